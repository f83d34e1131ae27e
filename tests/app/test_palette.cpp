#include <QtTest>

#include <QBuffer>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTabBar>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QToolButton>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "materials/pal_mdl_form.h"
#include "materials/pal_name_form.h"
#include "materials/pal_tex_form.h"
#include "materials/pal_palette.h"
#include "platform/modal_forms.h"
#include "platform/message_box.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"
#include "walk/walk_palette_panel.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QByteArray Bitmap(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A parts item holding one box model: the chair of the library.
int32_t PartsWithBox(float sx, float sy, float sz) {
    const int32_t parts = Vxi_CreateChildParts(0);
    const int32_t model = Vxi_CreateModel();
    Vxi_AddModel(parts, model);
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float zero[3] = {0, 0, 0}, size[3] = {sx, sy, sz};
    Vxi_SetShapeOffset(model, shape, zero, zero, size);
    return parts;
}

}  // namespace

// The palette of a started main window over a library made by the test: a
// parts folder with a chair saved through the engine behind a thumbnail,
// and a texture library of nested folders with generated images.
class PaletteTest : public QObject {
    Q_OBJECT

    SettingsSandbox sandbox_;
    QTemporaryDir lib_;
    std::unique_ptr<MainWindow> w_;
    int32_t chairHead_ = 0;

    template <typename T>
    T* Find(const QString& name) {
        return w_->findChild<T*>(name);
    }

    QPointF Pixel(int area, float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t px = 0, py = 0;
        Vxi_GetPosInWindow(area, p, &px, &py);
        return QPointF(px, py);
    }

    void Drop(QPointF at, const char* mime = kPalDragMime) {
        QMimeData data;
        data.setData(QString::fromLatin1(mime), "1");
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &enter);
        QDropEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &e);
    }

    // Chooses the kind tab and the sub-tab whose caption is `caption`.
    void ShowTab(int kindTab, const QString& caption) {
        Find<QToolButton>(QStringLiteral("TabStrip1_%1").arg(kindTab))->click();
        const int tab = int(g_pal.tabCaptions.indexOf(caption)) + 1;
        QVERIFY(tab > 0);
        Pal_TabStrip2Click(tab);
    }

    int ItemNamed(const QString& name) {
        for (size_t i = 0; i < g_pal.items.size(); ++i)
            if (g_pal.items[i].name == name) return int(i);
        return -1;
    }

private slots:
    void initTestCase() {
        QCOMPARE(Vxi_Initialize(), 0);
        // The chair: a named parts item saved as a parts file behind its
        // thumbnail.
        const QByteArray head = Bitmap(32, 16, QColor(200, 40, 40));
        chairHead_ = int32_t(head.size());
        const QString chair = lib_.path() + QStringLiteral("/parts/chair.qvm");
        WriteFile(chair, head);
        const int32_t parts = PartsWithBox(1, 1, 2);
        Vxi_SetPartsName(parts, vxb::EngineText(U("ルート")).c_str());
        QCOMPARE(Vxi_SaveFile(parts, QFile::encodeName(chair).constData(), vxb::EngineText(U("椅子のサンプル")).c_str(), chairHead_, 0), 0);
        WriteFile(lib_.path() + QStringLiteral("/parts/tabname.txt"), vxb::ToCp932(U("家具,椅子")).value() + "\r\n");
        // Textures: the library holds B and A, A holds X.
        WriteFile(lib_.path() + QStringLiteral("/tex/B/checker.bmp"), Bitmap(64, 64, QColor(20, 90, 200)));
        WriteFile(lib_.path() + QStringLiteral("/tex/B/odd.bmp"), Bitmap(100, 64, Qt::green));
        WriteFile(lib_.path() + QStringLiteral("/tex/A/X/wood.bmp"), Bitmap(32, 32, QColor(150, 100, 40)));
        WriteFile(lib_.path() + QStringLiteral("/tex/A/tabname.txt"), QByteArray("\"Stone, grey\"\r\n"));
        Vxi_Terminate();
    }
    void cleanupTestCase() { Vxi_TerminateDraw(); }

    void init() {
        QCOMPARE(Vxi_Initialize(), 0);
        {
            setstore::Key dirs("Directories");
            dirs.setText("PartsLibDir0", lib_.path() + QStringLiteral("/parts"));
            dirs.setText("TextureLibDir0", lib_.path() + QStringLiteral("/tex"));
            setstore::Key pal("Palette");
            pal.setNumber("DefaultPalettePos2", 1);
        }
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        FileDialogs() = {};
        Vxi_SetUnit(2);
        const float half = 5, centre[3] = {0, 0, 0}, factor = 1;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Drw_SetClippingVolume();
        Cmd_SetEditState(1);
    }
    void cleanup() {
        w_.reset();
        Vxi_Terminate();
    }

    void listsPartsWithThumbnailsFromTheFileHead() {
        QCOMPARE(g_pal.kind, int16_t(3));
        QCOMPARE(g_pal.tabCaptions, QStringList{U("家具")});
        QCOMPARE(Find<QTabBar>(QStringLiteral("TabStrip2"))->tabText(0), U("家具"));
        QCOMPARE(int(g_pal.items.size()), 1);
        const PalItem& chair = g_pal.items[0];
        QCOMPARE(chair.name, QStringLiteral("chair.qvm"));
        QCOMPARE(chair.format, int16_t(1));
        QCOMPARE(chair.width, 32);
        QCOMPARE(chair.height, 16);
        QCOMPARE(chair.length, chairHead_);
        QCOMPARE(Find<QLabel>(QStringLiteral("fname_0"))->text(), QStringLiteral("chair"));
        QLabel* img = Find<QLabel>(QStringLiteral("Img_0"));
        QVERIFY(img->isVisible());
        const QImage shown = img->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(32, 16));
        QCOMPARE(QColor(shown.pixel(5, 5)), QColor(200, 40, 40));
        // Wider than tall: the full cell width, at the top of the cell.
        QCOMPARE(img->size(), QSize(64, 32));
        QVERIFY(!Find<QLabel>(QStringLiteral("Img_1"))->isVisible());
        // Nothing selected: nothing to drag.
        QString folder, name;
        int32_t w = -7, h = 0, len = 0;
        int16_t format = 0;
        QCOMPARE(DragFileInfo(folder, name, w, h, len, format), int16_t(0));
        QCOMPARE(w, -7);
    }

    void withoutLibrarySettingTheInstallationSamplesAreCopied() {
        w_.reset();
        setstore::DeleteKeyTree("Directories");
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        {
            setstore::Key dirs("Directories");
            QCOMPARE(dirs.text("PartsLibDir0"), Pal_InstallLibrary(3));
        }
        QCOMPARE(g_pal.tabCaptions, QStringList{U("家具")});
        const int chair = ItemNamed(QStringLiteral("chair.qvm"));
        QVERIFY(chair >= 0);
        QCOMPARE(g_pal.items[chair].width, 64);
        // The sample is a parts file the engine reads behind its thumbnail.
        vxb::EngineString header, comment;
        const QString path = Pal_InstallLibrary(3) + QStringLiteral("/chair.qvm");
        QVERIFY(Vxi_GetFileComment(QFile::encodeName(path).constData(), g_pal.items[chair].length, header.out(),
                                   comment.out()) >= 0);
        QCOMPARE(comment.text(), QStringLiteral("Sample chair"));
    }

    void kindTabsShowTheirPagesAndSubTabs() {
        Find<QToolButton>(QStringLiteral("TabStrip1_2"))->click();
        QCOMPARE(g_pal.kind, int16_t(2));
        QCOMPARE(g_pal.filetype, int16_t(2));
        // Nested folders at every depth, sorted by path; no tab for the
        // library folder itself; a quoted tab name keeps its comma.
        QCOMPARE(g_pal.tabCaptions, (QStringList{QStringLiteral("Stone, grey"), QStringLiteral("X"), QStringLiteral("B")}));
        QVERIFY(Find<QWidget>(QStringLiteral("Pic_SEL_1"))->isVisible());
        QVERIFY(!Find<QWidget>(QStringLiteral("Pic_SEL_2"))->isVisible());
        Pal_TabStrip2Click(3);
        QCOMPARE(int(g_pal.items.size()), 2);
        {
            setstore::Key pal("Palette");
            QCOMPARE(pal.number("DefaultPalettePos2", 0), 3);
        }
        // A texture whose sides are not powers of two is selected but not
        // offered as a drag.
        Plt::ScriptedMessageBoxes boxes;
        const int odd = ItemNamed(QStringLiteral("odd.bmp"));
        QVERIFY(!Pal_SelectCell(odd, 0));
        QCOMPARE(g_pal.selected, odd);
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(boxes.asked()[0].text.contains(U("100×64")));

        // The fourth tab is walk-through with its panel in the palette.
        Find<QToolButton>(QStringLiteral("TabStrip1_4"))->click();
        QCOMPARE(g_cmd.g_editState, int16_t(15));
        QCOMPARE(g_pal.kind, int16_t(4));
        QVERIFY(WalkPalettePanel::instance()->isVisible());
        QVERIFY(!Find<QTabBar>(QStringLiteral("TabStrip2"))->isVisible());
        Find<QToolButton>(QStringLiteral("TabStrip1_1"))->click();
        QVERIFY(g_cmd.g_editState != 15);
        QCOMPARE(g_pal.kind, int16_t(3));
        QVERIFY(!WalkPalettePanel::instance()->isVisible());
        QVERIFY(Find<QTabBar>(QStringLiteral("TabStrip2"))->isVisible());
        QVERIFY(Find<QWidget>(QStringLiteral("Pic_SEL_2"))->isVisible());
    }

    void droppedPartsFileLandsAtTheDropPoint() {
        const int32_t before = Vxi_GetChildPartsNum(0);
        QVERIFY(Pal_SelectCell(0, 0));
        Drw_RedrawAll();
        Drop(Pixel(2, 3, -2, 0));
        QCOMPARE(Vxi_GetChildPartsNum(0), before + 1);
        const int32_t parts = Vxi_GetChildPartsIndex(0, before);
        QCOMPARE(g_sel.g_currentParts, parts);
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QString name;
        vxb::GetPartsName(parts, &name);
        QCOMPARE(name, QStringLiteral("chair"));
        float lo[3], hi[3];
        Vxi_GetPartsBoundary(parts, 0, lo);
        Vxi_GetPartsBoundary(parts, 1, hi);
        QVERIFY(qAbs((lo[0] + hi[0]) / 2 - 3) < 0.1f);
        QVERIFY(qAbs((lo[1] + hi[1]) / 2 + 2) < 0.1f);
        // Seen from above the base plane takes the box's near face.
        QVERIFY(qAbs(lo[2]) < 0.001f);
    }

    void droppedTextureGoesOntoTheShapeUnderThePointer() {
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(0, model);
        const int32_t shape = Vxi_CreateShape(model, 2);
        const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {2, 2, 1};
        Vxi_SetShapeOffset(model, shape, loc, rot, size);
        ShowTab(2, QStringLiteral("B"));
        QVERIFY(Pal_SelectCell(ItemNamed(QStringLiteral("checker.bmp")), 0));
        Drw_RedrawAll();
        // Empty space: nothing changes.
        Drop(Pixel(2, 4, 4, 0));
        QCOMPARE(Vxi_GetShapeTexture(model, shape), -1);
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model, shape, 0, lo);
        Vxi_GetShapeBoundary(model, shape, 1, hi);
        Drop(Pixel(2, (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, hi[2]));
        const int32_t texture = Vxi_GetShapeTexture(model, shape);
        QVERIFY(texture >= 0);
        QCOMPARE(g_cmd.g_undoKind, int16_t(9));
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        // Projection "直方体" of the option panel with repeat counts.
        int32_t projection = -1, axis = -1, switches = -1, flip = -1;
        float sx = 0, sy = 0, rotation = -1;
        Vxi_GetTextureInfo(texture, &projection, &axis, &sx, &sy, &switches, &flip, &rotation);
        QCOMPARE(projection, 3);
        QCOMPARE(sx, 1.f);
    }

    void settingsDialogsShapeTheDroppedItems() {
        Plt::ScriptedModalForms forms({[](QDialog& d) {
                                           d.findChild<QRadioButton*>(QStringLiteral("SizeModeOption_1"))->click();
                                           d.findChild<QLineEdit*>(QStringLiteral("WidthText"))->setText(QStringLiteral("2.5"));
                                           d.findChild<QCheckBox*>(QStringLiteral("HorizontalCheck"))->setChecked(true);
                                           d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
                                       },
                                       [](QDialog& d) {
                                           d.findChild<QCheckBox*>(QStringLiteral("DxfType_1"))->setChecked(false);
                                           d.findChild<QComboBox*>(QStringLiteral("DXFUnit"))->setCurrentIndex(2);
                                           d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
                                       }});
        QCOMPARE(Pal_TexForm::Execute(), int16_t(1));
        QCOMPARE(g_palTex.Pal_method, 4);
        QCOMPARE(g_palTex.Pal_HDiv, 2.5f);
        QCOMPARE(g_palTex.Pal_reverse, 1);
        {
            setstore::Key pal("Palette");
            QCOMPARE(pal.number("method", -1), 4);
            QCOMPARE(pal.text("HDiv"), QStringLiteral("2.5"));
        }
        // Sizes with a cylinder projection make projection type 5; the
        // image swap keeps 3 whatever the size mode.
        ShowTab(2, QStringLiteral("B"));
        const QString checker = g_pal.currentFolder + QStringLiteral("checker.bmp");
        auto* method = Find<QComboBox>(QStringLiteral("CmbMethod"));
        for (const auto& [entry, expected] : {std::pair{1, 5}, std::pair{4, 3}}) {
            method->setCurrentIndex(entry);
            const int32_t texture = Mai_CreateDropTexture(checker);
            QVERIFY(texture >= 0);
            int32_t projection = -1, axis, switches, flip;
            float sx, sy, rotation;
            Vxi_GetTextureInfo(texture, &projection, &axis, &sx, &sy, &switches, &flip, &rotation);
            QCOMPARE(projection, expected);
        }
        QCOMPARE(g_palTex.Pal_UseDefalut, int16_t(1));

        int16_t result = -1;
        Pal_MdlForm::SetPaletteMdl(result);
        QCOMPARE(result, int16_t(1));
        QCOMPARE(g_palSettings.dxf[0], 1);
        QCOMPARE(g_palSettings.dxf[1], 0);
        QCOMPARE(g_palSettings.dxf[3], 2);
    }

    void subTabFolderCommandsAddAndDeleteFolders() {
        ShowTab(2, QStringLiteral("B"));
        g_pal.rightClickedTab = g_pal.chosenTab;
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("DirName"))->text(), QStringLiteral("01user"));
            d.findChild<QLineEdit*>(QStringLiteral("TabName"))->setText(U("新規,タブ"));
            d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
        }});
        Mai_TabEdit(1);
        const QString added = lib_.path() + QStringLiteral("/tex/01user");
        QVERIFY(QFileInfo(added).isDir());
        // The name is written whole and read back up to the comma.
        QCOMPARE(Pal_NameForm::GetTabName(added), U("新規"));
        QCOMPARE(g_pal.tabCaptions.size(), 4);
        QVERIFY(g_pal.tabCaptions.contains(U("新規")));
        QCOMPARE(Pal_NameForm::MakeNewDirName(lib_.path() + QStringLiteral("/tex")), QStringLiteral("02user"));

        g_pal.rightClickedTab = int32_t(g_pal.tabFolders.indexOf(added)) + 1;
        forms.push([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click(); });
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        Mai_TabEdit(3);
        QVERIFY(!QFileInfo::exists(added));
        QCOMPARE(g_pal.tabCaptions.size(), 3);
    }
};

QTEST_MAIN(PaletteTest)
#include "test_palette.moc"
