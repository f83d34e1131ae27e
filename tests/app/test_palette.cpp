#include <QtTest>
#include <QStyleOptionComboBox>

#include <QBuffer>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QToolButton>

#include <array>
#include <cmath>
#include <memory>

#include <QDrag>
#include <QTreeWidget>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/sel_wall.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "mainwindow/main_window.h"
#include "materials/clr_color_table.h"
#include "materials/color_sample.h"
#include "materials/pal_mdl_form.h"
#include "materials/pal_name_form.h"
#include "materials/pal_tex_form.h"
#include "materials/pal_palette.h"
#include "materials/pal_panel.h"
#include "platform/drag_pictures.h"
#include "platform/modal_forms.h"
#include "platform/message_box.h"
#include "platform/window_stacking.h"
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


// A box shape of `model` spanning lo..hi.
int32_t BoxIn(int32_t model, std::array<float, 3> lo, std::array<float, 3> hi) {
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float at[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, lo[2]}, turn[3] = {0, 0, 0},
                size[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    Vxi_SetShapeOffset(model, shape, at, turn, size);
    return shape;
}

// A colour of the scene with its name and material values.
int32_t SceneColour(const QString& name, std::array<float, 3> diffuse, float opacity,
                    std::array<float, 3> emissive = {0, 0, 0}, float shininess = 0) {
    const int32_t index = Vxi_CreateColor();
    ColorValues v{};
    vxb::EngineString old;
    Vxi_GetColor(index, &v, old.out());
    for (int i = 0; i < 3; ++i) {
        v.diffuse[i] = diffuse[i];
        v.ambient[i] = diffuse[i] * 0.5f;
        v.specular[i] = diffuse[i] * 0.3f;
        v.emissive[i] = emissive[i];
    }
    v.opacity = opacity;
    v.shininess = shininess;
    Vxi_SetColor(index, &v, vxb::EngineText(name).c_str());
    return index;
}

// The sample the colour drawer shows of a colour, its values sent in the
// drawer's order.
QImage DrawnSample(int32_t colour) {
    ColorValues v{};
    vxb::EngineString name;
    Vxi_GetColor(colour, &v, name.out());
    QLabel window;
    vxcol::Vxi_SetCheckerMode(1);
    vxcol::Vxi_InitColorSample(&window, 64, 64);
    vxcol::Vxi_SetColorSample(1, v.diffuse[0], v.diffuse[1], v.diffuse[2]);
    vxcol::Vxi_SetColorSample(0, v.ambient[0], v.ambient[1], v.ambient[2]);
    vxcol::Vxi_SetColorSample(2, v.specular[0], v.specular[1], v.specular[2]);
    vxcol::Vxi_SetColorSample(3, v.emissive[0], v.emissive[1], v.emissive[2]);
    vxcol::Vxi_SetColorSample(7, v.shininess, 0, 0);
    vxcol::Vxi_SetColorSample(4, v.opacity, 0, 0);
    const QImage image = window.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    vxcol::Vxi_TermColorSample(&window);
    return image;
}

// A colour file: a small sample bitmap, then the colour under `name`.
void WriteColourFile(const QString& path, const QString& name) {
    const QByteArray head = Bitmap(16, 16, QColor(180, 60, 60));
    WriteFile(path, head);
    ColorValues v{};
    v.diffuse[0] = 0.7f;
    v.opacity = 1;
    QCOMPARE(Vxi_SaveColorFile(QFile::encodeName(path).constData(), int32_t(head.size()), &v,
                               vxb::EngineText(name).c_str()),
             0);
}

bool Near(float a, float b) { return std::fabs(a - b) < 0.002f; }

void Put32(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}

// A bitmap of four colours (black, red, green, blue), 16 by 8 pixels, as
// 8-bit run-length code: each row one run of red, green or blue by turn,
// the third row from the bottom only half (the rest left out, so black),
// then the end mark.
QByteArray RunLengthBitmap() {
    QByteArray code;
    for (int row = 0; row < 8; ++row) {
        code += char(row == 2 ? 8 : 16);
        code += char(1 + row % 3);
        code += row == 7 ? QByteArray("\x00\x01", 2) : QByteArray("\x00\x00", 2);
    }
    QByteArray bytes(14 + 40, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 14, 40);
    Put32(bytes, 18, 16);
    Put32(bytes, 22, 8);
    bytes[26] = 1;  // planes
    bytes[28] = 8;  // bits
    Put32(bytes, 30, 1);  // run-length code of 8 bits
    Put32(bytes, 34, quint32(code.size()));
    Put32(bytes, 46, 4);  // colours
    bytes += QByteArray("\x00\x00\x00\x00\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00", 16);
    Put32(bytes, 10, quint32(bytes.size()));
    bytes += code;
    Put32(bytes, 2, quint32(bytes.size()));
    return bytes;
}

// A bitmap of 4 bits a pixel (a colour table of four), `width` by
// `height`, red with a blue left half.
QByteArray PaletteBitmap(int width, int height) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)});
    image.fill(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, 2);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A folder removed when the test ends, passed or not.
struct ScratchFolder {
    QString path;
    explicit ScratchFolder(const QString& p) : path(p) { QDir().mkpath(p); }
    ~ScratchFolder() { QDir(path).removeRecursively(); }
};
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

    // A preview whose picture the file holds only part of shows no picture,
    // never one drawn partly from memory the file did not fill: parts files
    // and texture pictures cut within the file header, the bitmap header,
    // the colour table or the rows, or one byte short, or whose bitmap's
    // size field says a byte less than it holds (with the parts behind it);
    // a large parts file, whose head is copied into the work folder first;
    // run-length code cut before its end mark. A whole picture beside each
    // shows, with its colours (what run-length code leaves out is black).
    void cutPreviewsShowNoPicture_data() {
        QTest::addColumn<int>("kind");  // 1 parts, 2 textures
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<int>("cut");  // the bytes kept; -1 the size field says a byte less
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");  // of the whole picture there
        struct Picture {
            const char* name;
            QByteArray bytes;
            int tableOrRows;  // where the colour table or the rows begin
            QPoint at;
            QColor colour;
        };
        const Picture pictures[] = {
            {"24-bit", Bitmap(40, 30, QColor(200, 40, 40)), 54, {5, 5}, QColor(200, 40, 40)},
            {"4-bit", PaletteBitmap(40, 30), 54, {30, 20}, QColor(255, 0, 0)},
            {"run-length", RunLengthBitmap(), 54, {12, 5}, QColor(0, 0, 0)},
        };
        for (const int kind : {1, 2}) {
            for (const Picture& p : pictures) {
                const int size = int(p.bytes.size());
                const std::pair<const char*, int> cuts[] = {{"in the file header", 10},
                                                             {"in the bitmap header", 30},
                                                             {"in the table or the rows", p.tableOrRows + 6},
                                                             {"half", size / 2},
                                                             {"a byte short", size - 1},
                                                             {"size field a byte less", -1}};
                for (const auto& [row, cut] : cuts)
                    QTest::addRow("%s, %s, %s", kind == 1 ? "parts" : "texture", p.name, row)
                        << kind << p.bytes << cut << p.at << p.colour;
            }
        }
        // More than 100 KB: the head is copied out of the file.
        const QByteArray large = Bitmap(200, 180, QColor(30, 160, 60));
        QVERIFY(large.size() > 102400);
        QTest::newRow("large parts, a byte short") << 1 << large << int(large.size() - 1) << QPoint(7, 9)
                                                   << QColor(30, 160, 60);
        QTest::newRow("large parts, size field a byte less")
            << 1 << large << -1 << QPoint(7, 9) << QColor(30, 160, 60);
    }
    void cutPreviewsShowNoPicture() {
        QFETCH(int, kind);
        QFETCH(QByteArray, picture);
        QFETCH(int, cut);
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        ScratchFolder library(lib_.path() + QStringLiteral("/cut"));
        // Textures are listed by the folders below the library's.
        const QString folder = library.path + (kind == 2 ? QStringLiteral("/pictures") : QString());
        const QString extension = kind == 1 ? QStringLiteral(".qvm") : QStringLiteral(".bmp");
        QByteArray cutBytes = picture;
        if (cut >= 0) {
            cutBytes.truncate(cut);
        } else {
            Put32(cutBytes, 2, quint32(picture.size() - 1));
            if (kind == 1) cutBytes += QByteArray(64, 'p');  // what a parts file holds behind its head
        }
        WriteFile(folder + QStringLiteral("/a_cut") + extension, cutBytes);
        WriteFile(folder + QStringLiteral("/b_whole") + extension, picture);
        w_.reset();
        {
            setstore::Key dirs("Directories");
            dirs.setText(kind == 1 ? "PartsLibDir0" : "TextureLibDir0", library.path);
        }
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        Find<QToolButton>(QStringLiteral("TabStrip1_%1").arg(kind == 1 ? 1 : 2))->click();
        Pal_TabStrip2Click(1);
        QCOMPARE(g_pal.currentFolder, folder + u'/');
        QCOMPARE(int(g_pal.items.size()), 2);
        QCOMPARE(g_pal.items[0].name, QStringLiteral("a_cut") + extension);
        QCOMPARE(g_pal.firstShown, 0);

        QLabel* cutShown = Find<QLabel>(QStringLiteral("Img_0"));
        QLabel* wholeShown = Find<QLabel>(QStringLiteral("Img_1"));
        QVERIFY(cutShown->isVisible() && wholeShown->isVisible());
        QVERIFY(cutShown->pixmap().isNull());
        const QImage whole = wholeShown->pixmap().toImage();
        const QImage expected = QImage::fromData(picture, "BMP");
        QCOMPARE(whole.size(), expected.size());
        QCOMPARE(QColor(whole.pixel(at)), colour);
        w_->removeWorkFolder();
    }

    // "コメント表示" shows the comment of the selected parts file in a
    // read-only pop-up, for which the hierarchy window steps back; a click
    // into the main window closes it and the hierarchy window is on top
    // again.
    void commentPopUpShowsThePartsFileComment() {
        // Both windows ask for a title and a close box only (no minimise or
        // maximise button); the pop-up is a fixed tool window.
        const auto closeBoxOnly = [](const QWidget* window) {
            const Qt::WindowFlags f = window->windowFlags();
            return (f & Qt::WindowTitleHint) && (f & Qt::WindowCloseButtonHint) &&
                   !(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        };
        // The hierarchy window lists the parts through the work folder.
        QTemporaryDir work;
        g_mai.g_workDir = work.path() + u'/';
        QVERIFY(Ui().commands().run(QStringLiteral("PartsLevelViewMenu"), -1));
        Lev_WindowForm* tree = Lev_WindowForm::instance();
        QVERIFY(tree);
        QVERIFY(Plt::IsKeptInFront(tree));
        QVERIFY(closeBoxOnly(tree));
        auto* button = Find<QPushButton>(QStringLiteral("CommentViewCmd"));
        QVERIFY(!button->isEnabled());
        QVERIFY(Pal_SelectCell(0, 0));  // the chair
        QVERIFY(button->isEnabled());
        button->click();
        QPointer<QWidget> popup = w_->findChild<QWidget*>(QStringLiteral("Pal_ComViewForm"));
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->windowTitle(), U("コメント"));
        QCOMPARE(popup->windowType(), Qt::Tool);
        QVERIFY(closeBoxOnly(popup));
        QCOMPARE(popup->minimumSize(), popup->maximumSize());
        QVERIFY(closeBoxOnly(tree));  // stepped back
        auto* text = popup->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QCOMPARE(text->toPlainText(), U("椅子のサンプル"));
        QVERIFY(text->isReadOnly());
        QVERIFY(!Plt::IsKeptInFront(tree));
        QTRY_VERIFY(QApplication::activeWindow() == popup);
        w_->activateWindow();
        QTRY_VERIFY(popup.isNull());
        QVERIFY(Plt::IsKeptInFront(tree));
        QVERIFY(closeBoxOnly(tree));
        tree->close();
    }

    // The red frame of the selected item lies around its picture as shown,
    // two pixels wide on all four sides, at every window size and after a
    // change of the palette's kind.
    void selectionFrameSurroundsThePicture() {
        auto* area = Find<QWidget>(QStringLiteral("Picture1"));
        QLabel* img = Find<QLabel>(QStringLiteral("Img_0"));
        const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
        for (QSize size : {QSize(900, 700), QSize(800, 600), QSize(1280, 900)}) {
            w_->resize(size);
            QTest::qWait(30);
            Find<QToolButton>(QStringLiteral("TabStrip1_2"))->click();
            Find<QToolButton>(QStringLiteral("TabStrip1_1"))->click();
            QTest::qWait(30);
            QVERIFY(img->isVisible());
            QTest::mouseClick(img, Qt::LeftButton, {}, QPoint(4, 4));
            QCOMPARE(g_pal.selected, 0);
            const QImage shot = area->grab().toImage();
            const QRect picture = img->geometry();
            QRect frame;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (red(shot.pixel(x, y))) frame |= QRect(x, y, 1, 1);
            const QString seen = QStringLiteral("%1x%2: picture %3,%4 %5x%6, frame %7,%8 %9x%10")
                                     .arg(size.width()).arg(size.height())
                                     .arg(picture.x()).arg(picture.y()).arg(picture.width()).arg(picture.height())
                                     .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
            QVERIFY2(frame == picture.adjusted(-2, -2, 2, 2), qPrintable(seen));
            const QPoint c = picture.center();
            for (QPoint at : {QPoint(picture.left() - 1, c.y()), QPoint(picture.right() + 1, c.y()),
                              QPoint(c.x(), picture.top() - 1), QPoint(c.x(), picture.bottom() + 1)})
                QVERIFY2(red(shot.pixel(at)), qPrintable(seen));
        }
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
        // The samples are named in Japanese, as the palette shows them, in
        // one sub-tab per folder of the library (the chair in the kitchen's).
        QCOMPARE(g_pal.tabCaptions.first(), U("ドア"));
        const int kitchen = int(g_pal.tabCaptions.indexOf(U("キッチン"))) + 1;
        QVERIFY(kitchen > 0);
        Pal_TabStrip2Click(kitchen);
        const int chair = ItemNamed(U("椅子.qvm"));
        QVERIFY(chair >= 0);
        QCOMPARE(g_pal.items[chair].width, 64);
        QCOMPARE(Find<QLabel>(QStringLiteral("fname_%1").arg(chair))->text(), U("椅子"));
        // The sample is a parts file the engine reads behind its thumbnail.
        vxb::EngineString header, comment;
        const QString path = Pal_InstallLibrary(3) + U("/05kitchen/椅子.qvm");
        QCOMPARE(g_pal.currentFolder + U("椅子.qvm"), path);
        QVERIFY(Vxi_GetFileComment(vxb::EngineText(path).c_str(), g_pal.items[chair].length, header.out(),
                                   comment.out()) >= 0);
        QVERIFY2(comment.text().startsWith(U("ダイニングチェア")), qPrintable(comment.text()));
        // Its list of file kinds reads whole.
        auto* kinds = Find<QComboBox>(QStringLiteral("CmbFileType"));
        QVERIFY(kinds->isVisible());
        for (int i = 0; i < kinds->count(); ++i) {
            QStyleOptionComboBox option;
            option.initFrom(kinds);
            option.currentText = kinds->itemText(i);
            const QRect field = kinds->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, kinds);
            QVERIFY2(kinds->fontMetrics().horizontalAdvance(kinds->itemText(i)) <= field.width(),
                     qPrintable(kinds->itemText(i)));
        }
        Find<QToolButton>(QStringLiteral("TabStrip1_2"))->click();
        QCOMPARE(g_pal.tabCaptions, (QStringList{U("床"), U("壁"), U("屋根")}));
        QVERIFY(ItemNamed(U("市松模様.bmp")) >= 0);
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

    // A parts library in a folder whose name the engine cannot take (a
    // home folder "/home/zoë"): the palette lists its parts and a dropped
    // one lands in the scene; the library's folder stays as it was.
    void partsFromAFolderNamedOutsideCp932_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("accent") << U("zoë");
        QTest::newRow("emoji") << U("😀 家");
    }
    void partsFromAFolderNamedOutsideCp932() {
        QFETCH(QString, folder);
        ScratchFolder odd(lib_.path() + u'/' + folder + QStringLiteral("/parts"));
        QVERIFY(QFile::copy(lib_.path() + QStringLiteral("/parts/chair.qvm"), odd.path + QStringLiteral("/chair.qvm")));
        w_.reset();
        QCOMPARE(setstore::Key("Directories").setPath("PartsLibDir0", odd.path), 0);
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        const float half = 5, centre[3] = {0, 0, 0}, factor = 1;
        Vxi_SetUnit(2);
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Drw_SetClippingVolume();
        Cmd_SetEditState(1);
        QCOMPARE(g_pal.kind, int16_t(3));
        QCOMPARE(g_pal.currentFolder, odd.path + u'/');
        QCOMPARE(int(g_pal.items.size()), 1);
        QCOMPARE(g_pal.items[0].name, QStringLiteral("chair.qvm"));
        QCOMPARE(g_pal.items[0].length, chairHead_);
        const int32_t before = Vxi_GetChildPartsNum(0);
        QVERIFY(Pal_SelectCell(0, 0));
        Drw_RedrawAll();
        Plt::ScriptedMessageBoxes boxes;
        Drop(Pixel(2, 3, -2, 0));
        QVERIFY(boxes.asked().isEmpty());
        QCOMPARE(Vxi_GetChildPartsNum(0), before + 1);
        QString name;
        vxb::GetPartsName(Vxi_GetChildPartsIndex(0, before), &name);
        QCOMPARE(name, QStringLiteral("chair"));
        QCOMPARE(QDir(odd.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("chair.qvm")});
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
        // Each dialog is wide enough for the window manager to show its
        // whole caption: the caption in bold and room for the frame's
        // buttons.
        QStringList narrow;
        const auto captionFits = [&narrow](QDialog& d) {
            QFont bold = d.font();
            bold.setBold(true);
            const QFontMetrics m(bold);
            d.adjustSize();
            if (d.width() < m.horizontalAdvance(d.windowTitle()) + 3 * m.height()) narrow << d.windowTitle();
        };
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
                                           captionFits(d);
                                           d.findChild<QRadioButton*>(QStringLiteral("SizeModeOption_1"))->click();
                                           d.findChild<QLineEdit*>(QStringLiteral("WidthText"))->setText(QStringLiteral("2.5"));
                                           d.findChild<QCheckBox*>(QStringLiteral("HorizontalCheck"))->setChecked(true);
                                           d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
                                       },
                                       [&](QDialog& d) {
                                           captionFits(d);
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
        QVERIFY2(narrow.isEmpty(), qPrintable(narrow.join(u',')));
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

    // The colours in use are drawn by the colour sample drawer with all
    // their values, so that a transparent or glowing colour looks so; the
    // current colour record is left as it was.
    void coloursInUseAreDrawnWithTheirMaterial() {
        const int32_t solid = SceneColour(U("赤"), {0.8f, 0.1f, 0.1f}, 1);
        const int32_t glass = SceneColour(U("赤ガラス"), {0.8f, 0.1f, 0.1f}, 0.3f);
        const int32_t glow = SceneColour(U("灯り"), {0.2f, 0.2f, 0.1f}, 1, {0.9f, 0.8f, 0.3f}, 0.6f);
        Find<QToolButton>(QStringLiteral("TabStrip1_3"))->click();
        QCOMPARE(g_pal.chosenTab, 1);
        g_clr.g_currentColor.diffuse[0] = 0.123f;
        Pal_TabStrip2Click(1);
        QCOMPARE(g_clr.g_currentColor.diffuse[0], 0.123f);
        QImage pictures[3];
        const int32_t colours[3] = {solid, glass, glow};
        for (int c = 0; c < 3; ++c) {
            int cell = -1;
            for (size_t i = 0; i < g_pal.items.size(); ++i)
                if (g_pal.items[i].length == -colours[c]) cell = int(i);
            QVERIFY(cell >= 0);
            pictures[c] = Find<QLabel>(QStringLiteral("Img_%1").arg(cell))->pixmap().toImage().convertToFormat(
                QImage::Format_RGB32);
            QCOMPARE(pictures[c], DrawnSample(colours[c]));
        }
        QVERIFY(pictures[0] != pictures[1]);
    }

    // A colour file's cell shows the colour name stored in the file (the
    // file name when it holds none); a caption too long for its cell ends
    // in an ellipsis and shows whole in the cell's tip.
    void colourFileCaptionsAndLongCaptions() {
        ScratchFolder folder(lib_.path() + QStringLiteral("/colours"));
        WriteColourFile(folder.path + QStringLiteral("/c1.qvc"), U("赤い壁"));
        WriteColourFile(folder.path + QStringLiteral("/c2.qvc"), QString());
        WriteColourFile(folder.path + QStringLiteral("/c3.qvc"), QStringLiteral("Wooden lamp shade"));
        WriteColourFile(folder.path + QStringLiteral("/c4.qvc"), QStringLiteral("Lamp shade"));
        {
            setstore::Key dirs("Directories");
            dirs.setText("ColorLibDir0", folder.path);
        }
        Find<QToolButton>(QStringLiteral("TabStrip1_3"))->click();
        Pal_TabStrip2Click(2);
        QCOMPARE(g_pal.filetype, int16_t(3));
        QCOMPARE(int(g_pal.items.size()), 4);
        auto label = [this](const char* file) {
            return Find<QLabel>(QStringLiteral("fname_%1").arg(ItemNamed(QString::fromLatin1(file))));
        };
        QCOMPARE(label("c1.qvc")->text(), U("赤い壁"));
        QCOMPARE(label("c1.qvc")->toolTip(), QString());
        QCOMPARE(label("c2.qvc")->text(), QStringLiteral("c2"));
        for (const char* file : {"c3.qvc", "c4.qvc"}) {
            QLabel* name = label(file);
            const QString whole = file[1] == '3' ? QStringLiteral("Wooden lamp shade") : QStringLiteral("Lamp shade");
            const QString shown = name->text();
            QVERIFY2(name->fontMetrics().horizontalAdvance(shown) <= name->width(), qPrintable(shown));
            if (shown == whole) {
                QCOMPARE(name->toolTip(), QString());
                continue;
            }
            // Cut at its end, never at its start.
            const QString kept = shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown;
            QVERIFY2(!kept.isEmpty() && whole.startsWith(kept), qPrintable(shown));
            QCOMPARE(name->toolTip(), whole);
            QCOMPARE(Find<QLabel>(QStringLiteral("Img_%1").arg(ItemNamed(QString::fromLatin1(file))))->toolTip(), whole);
        }
        QVERIFY(label("c3.qvc")->text() != QStringLiteral("Wooden lamp shade"));
    }

    // The drag of each kind shows its pointer where nothing takes it and
    // the one with the plus sign over a place that does.
    void dragsShowThePointersOfTheirKind() {
        QVERIFY(Pal_SelectCell(0, 0));  // the chair
        ShowTab(2, QStringLiteral("B"));
        QVERIFY(Pal_SelectCell(ItemNamed(QStringLiteral("checker.bmp")), 0));
        const struct {
            int kindTab;
            const char* stem;
        } kinds[] = {{1, "DragQVM"}, {2, "DragBMP"}, {3, "DragCOL"}};
        QList<QImage> seen;
        for (const auto& k : kinds) {
            Find<QToolButton>(QStringLiteral("TabStrip1_%1").arg(k.kindTab))->click();
            QVERIFY(!g_pal.items.empty());
            std::unique_ptr<QDrag> drag(Pal_Panel()->makeDrag(0));
            const QString stem = QString::fromLatin1(k.stem);
            const QImage outside = drag->dragCursor(Qt::IgnoreAction).toImage();
            const QImage over = drag->dragCursor(Qt::CopyAction).toImage();
            QVERIFY(!outside.isNull() && !over.isNull());
            QCOMPARE(outside, Plt::DragPicture(stem + QStringLiteral(".ico")).toImage());
            QCOMPARE(over, Plt::DragPicture(stem + QStringLiteral("2.ico")).toImage());
            QVERIFY(!seen.contains(outside) && !seen.contains(over) && outside != over);
            seen << outside << over;
        }
    }

    // In wall-hole mode a door dropped on a wall opens it and turns along
    // it.
    void doorDroppedInWallHoleModeOpensTheWall() {
        // The door: 0.9 wide, 0.1 deep, 2 high, its origin in the middle of
        // its sill.
        const QByteArray head = Bitmap(16, 16, Qt::darkYellow);
        const QString door = lib_.path() + QStringLiteral("/parts/door.qvm");
        WriteFile(door, head);
        struct Remove {
            QString file;
            ~Remove() { QFile::remove(file); }
        } remove{door};
        const int32_t parts = Vxi_CreateChildParts(0);
        const int32_t doorModel = Vxi_CreateModel();
        Vxi_AddModel(parts, doorModel);
        BoxIn(doorModel, {-0.45f, -0.05f, 0}, {0.45f, 0.05f, 2});
        QCOMPARE(Vxi_SaveFile(parts, QFile::encodeName(door).constData(), "", int32_t(head.size()), 0), 0);
        Vxi_DeleteParts(parts);
        // A wall along Y through the origin in the shown level's model.
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(0, model);
        const int32_t wall = Vxi_CreateShape(model, 9);
        const float centre[3] = {0, 0, 1.2f}, turn[3] = {0, 0, 90}, size[3] = {3.6f, 0.15f, 2.4f};
        Vxi_SetShapeOffset(model, wall, centre, turn, size);

        Find<QToolButton>(QStringLiteral("TabStrip1_1"))->click();
        QVERIFY(Ui().commands().run(QStringLiteral("OpenWindowMode"), -1));
        QVERIFY(Ui()[QStringLiteral("OpenWindowMode")].checked());
        g_crt.g_allocateType = 0;
        QVERIFY(Pal_SelectCell(ItemNamed(QStringLiteral("door.qvm")), 0));
        Drw_RedrawAll();
        Drop(Pixel(2, 0, 0, 0));
        const int32_t dropped = g_sel.g_currentParts;
        QVERIFY(dropped > 0);
        SelWallParameter p;
        QVERIFY(Sel_ReadWallParameter(model, wall, &p));
        QCOMPARE(p.type, 2);
        QVERIFY2(Near(p.width, 0.25f) && Near(p.height, 2 / 2.4f) && Near(p.left, 0.375f) && Near(p.sill, 0),
                 qPrintable(QString("W %1 H %2 L %3 D %4").arg(p.width).arg(p.height).arg(p.left).arg(p.sill)));
        float at[3], rotation[3], scale[3];
        Vxi_GetPartsOffset(dropped, at, rotation, scale);
        QVERIFY2(Near(rotation[2], -90), qPrintable(QString::number(rotation[2])));
    }

    // "要素" gives a dropped texture or colour to the element under the
    // pointer: on a shape of the child's own model that shape alone, on a
    // shape of a nested part that nested part.
    void elementDropsReachTheRightObject_data() {
        QTest::addColumn<bool>("texture");
        QTest::addColumn<bool>("nested");
        QTest::newRow("texture on the child's own shape") << true << false;
        QTest::newRow("colour on the child's own shape") << false << false;
        QTest::newRow("texture on a nested part") << true << true;
        QTest::newRow("colour on a nested part") << false << true;
    }
    void elementDropsReachTheRightObject() {
        QFETCH(bool, texture);
        QFETCH(bool, nested);
        const int32_t child = Vxi_CreateChildParts(0);
        const int32_t own = Vxi_CreateModel();
        Vxi_AddModel(child, own);
        const int32_t a = BoxIn(own, {-2, -2, 0}, {-1, -1, 1});
        const int32_t b = BoxIn(own, {1, -2, 0}, {2, -1, 1});
        const int32_t element = Vxi_CreateChildParts(child);
        const int32_t inner = Vxi_CreateModel();
        Vxi_AddModel(element, inner);
        const int32_t e = BoxIn(inner, {-0.5f, 1, 0}, {0.5f, 2, 1});
        const int32_t paint = SceneColour(U("塗料"), {0.1f, 0.6f, 0.2f}, 1);
        const int32_t before = Vxi_GetShapeColor(own, a);
        if (texture) {
            ShowTab(2, QStringLiteral("B"));
            Find<QComboBox>(QStringLiteral("CmbObjectLv"))->setCurrentIndex(1);
            QVERIFY(Pal_SelectCell(ItemNamed(QStringLiteral("checker.bmp")), 0));
        } else {
            Find<QToolButton>(QStringLiteral("TabStrip1_3"))->click();
            Find<QComboBox>(QStringLiteral("CmbColObject"))->setCurrentIndex(1);
            int cell = -1;
            for (size_t i = 0; i < g_pal.items.size(); ++i)
                if (g_pal.items[i].length == -paint) cell = int(i);
            QVERIFY(Pal_SelectCell(cell, 0));
        }
        Drw_RedrawAll();
        Drop(nested ? Pixel(2, 0, 1.5f, 1) : Pixel(2, -1.5f, -1.5f, 1));
        auto changed = [&](int32_t model, int32_t shape) {
            return texture ? Vxi_GetShapeTexture(model, shape) >= 0 : Vxi_GetShapeColor(model, shape) == paint;
        };
        QCOMPARE(changed(own, a), !nested);
        QVERIFY(!changed(own, b));
        QCOMPARE(changed(inner, e), nested);
        if (!texture && nested) QCOMPARE(Vxi_GetShapeColor(own, a), before);
        QCOMPARE(g_cmd.g_undoKind, int16_t(texture ? (nested ? 8 : 9) : (nested ? 12 : 13)));
    }

    // A palette texture dropped on the hierarchy window's nodes goes to the
    // part, shape or face the node names, by the object level; the undo
    // command takes it off again.
    void textureDroppedOnTreeNodes() {
        QVERIFY(w_->makeWorkFolder());
        const int32_t parts = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(parts, model);
        const int32_t first = BoxIn(model, {0, 0, 0}, {1, 1, 1});
        const int32_t second = BoxIn(model, {2, 0, 0}, {3, 1, 1});
        // A face of the second box already shows wood.
        ShowTab(2, QStringLiteral("X"));
        const int32_t wood = Mai_CreateDropTexture(g_pal.currentFolder + QStringLiteral("wood.bmp"));
        QVERIFY(wood >= 0);
        QCOMPARE(Vxi_SetPrimitiveTexture(model, second, 1, wood), 0);
        {
            setstore::Key env("Environment");
            env.setNumber("LevItemVisible8", -1);  // texture nodes shown
        }
        QVERIFY(Ui().commands().run(QStringLiteral("PartsLevelViewMenu"), -1));
        Lev_WindowForm* win = Lev_WindowForm::instance();
        QVERIFY(win);
        ShowTab(2, QStringLiteral("B"));
        QVERIFY(Pal_SelectCell(ItemNamed(QStringLiteral("checker.bmp")), 0));
        auto* level = Find<QComboBox>(QStringLiteral("CmbObjectLv"));
        auto dropOn = [&](const QString& key) {
            QTreeWidget* tv = win->tree();
            tv->expandAll();
            QTreeWidgetItem* node = Tre_FindNode(key);
            QVERIFY2(node, qPrintable(key));
            tv->scrollToItem(node);
            const QPoint at = tv->visualItemRect(node).center();
            QMimeData data;
            data.setData(QString::fromLatin1(kPalDragMime), "2");
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tv->viewport(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tv->viewport(), &drop);
        };
        auto file = [](int32_t texture) {
            vxb::EngineString name;
            Vxi_GetTextureFilename(texture, name.out());
            return QFileInfo(name.text()).fileName();
        };
        win->tree()->expandAll();
        const QString shapeKey = Tre_NodeKey(Tre_FindShapeNode(model, first));
        const QString secondKey = Tre_NodeKey(Tre_FindShapeNode(model, second));
        QVERIFY(shapeKey.startsWith(QLatin1String("SH")) && secondKey.startsWith(QLatin1String("SH")));

        // "面" on a shape node: no face named, nothing changes.
        level->setCurrentIndex(3);
        dropOn(shapeKey);
        QCOMPARE(Vxi_GetShapeTexture(model, first), -1);
        // "形状" on the shape node: that shape only; undone by Undo.
        level->setCurrentIndex(2);
        dropOn(shapeKey);
        QCOMPARE(file(Vxi_GetShapeTexture(model, first)), QStringLiteral("checker.bmp"));
        QCOMPARE(Vxi_GetShapeTexture(model, second), -1);
        QCOMPARE(g_cmd.g_undoKind, int16_t(9));
        QVERIFY(Tre_FindNode(QStringLiteral("ST0") + shapeKey));  // its texture node shows
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetShapeTexture(model, first), -1);
        // "面" on the face's texture node: that face.
        level->setCurrentIndex(3);
        dropOn(QStringLiteral("ST2") + secondKey);
        QCOMPARE(file(Vxi_GetPrimitiveTexture(model, second, 1)), QStringLiteral("checker.bmp"));
        QCOMPARE(Vxi_GetShapeTexture(model, second), -1);
        // "形状" on a part node: nothing; "全体" on it: the whole part.
        level->setCurrentIndex(2);
        dropOn(QStringLiteral("P%1").arg(parts));
        QCOMPARE(Vxi_GetShapeTexture(model, first), -1);
        level->setCurrentIndex(0);
        dropOn(QStringLiteral("P%1").arg(parts));
        QCOMPARE(file(Vxi_GetShapeTexture(model, first)), QStringLiteral("checker.bmp"));
        QCOMPARE(file(Vxi_GetShapeTexture(model, second)), QStringLiteral("checker.bmp"));
        QCOMPARE(g_cmd.g_undoKind, int16_t(8));
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetShapeTexture(model, first), -1);
        win->close();
    }
};

QTEST_MAIN(PaletteTest)
#include "test_palette.moc"
