/*
 * Crosses a table of ways into the program with a table of sample files, using Qt Test data rows.
 * The files are written once into a temporary library, while the engine, the main window, the
 * scripted message boxes and a one-shape scene are rebuilt for each row. A row carries an index
 * into TextureRoads() or ColourRoads(); the lambda found there works the user interface and checks
 * its own results, then the test slot compares the recorded boxes and the scene with what the row
 * expects. The background picture has a single way in, so its slot drives the dialog itself.
 */
#include <QtTest>

#include <QBuffer>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QtEndian>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/crt_create.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "dialogs/fdl_common.h"
#include "dialogs/file_select_form.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "platform/drag_pictures.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

using Plt::ScriptedModalForms;

// The expected texts are Japanese literals in UTF-8, so they must be decoded as such; fromLatin1
// would garble them.
QString U(const char* s) { return QString::fromUtf8(s); }

// Qt saves an RGB32 image as a 24-bit BMP, so side 64 gives 54 header bytes plus 64 rows of 192
// bytes, 12342 in all.
QByteArray Bitmap(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Bytes of no kind of file (they do not begin with "BM").
QByteArray Noise(int size) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(51);
    QByteArray bytes(size, '\0');
    for (char& b : bytes) b = char(random.bounded(256));
    // Forces the first byte away from 'B', which the random bytes could otherwise hit. It also
    // means `size` must be at least 1.
    bytes[0] = 0x17;
    return bytes;
}

// A picture of 2 x 1 pixels in the BMP form, laid out byte by byte:
// `bits` per pixel, with a palette of two colours below 16 bits, its rows
// stored as `compression` says (0 none, 1 run lengths of bytes).
QByteArray HandMadeBmp(int bits, int compression) {
    // A BMP row is padded to 4 bytes: two pixels take 2 bytes at 8 bits and exactly 4 at 16 bits.
    // A depth of 24 would need 8, so this builder serves no more than 16 bits per pixel.
    const int palette = bits < 16 ? 2 * 4 : 0, rows = 4;
    QByteArray b(14 + 40 + palette + rows, '\0');
    auto* p = reinterpret_cast<uchar*>(b.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(b.size()), p + 2);
    // Offset of the pixels from the start of the file: 62 with the palette (8 bits), 54 without it
    // (16 bits).
    qToLittleEndian<quint32>(quint32(14 + 40 + palette), p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(2, p + 18);
    qToLittleEndian<qint32>(1, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(quint16(bits), p + 28);
    qToLittleEndian<quint32>(quint32(compression), p + 30);
    qToLittleEndian<quint32>(rows, p + 34);
    // Makes the second palette entry white; the first stays black from the zero fill.
    if (palette) p[14 + 40 + 4] = p[14 + 40 + 5] = p[14 + 40 + 6] = 0xFF;
    return b;
}

// Creates missing folders on the way. A failed QVERIFY returns from this helper alone, so the
// caller carries on with the failure recorded.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, the same result as a file of 0 bytes.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks a control up by object name and type. A miss, or a null form, gives a warning and null;
// many callers use the result at once, so a renamed control ends the run there, with the warning
// as the clue.
template <typename T>
T* Find(QWidget* form, const QString& name) {
    T* w = form ? form->findChild<T*>(name) : nullptr;
    if (!w) qWarning("control %s not found", qPrintable(name));
    return w;
}

// A missing button is passed over with a warning; the failure then shows in the checks that follow
// the click.
void Click(QWidget* form, const char* name) {
    if (auto* b = Find<QAbstractButton>(form, QString::fromLatin1(name))) b->click();
}

}  // namespace

// Pictures and colour files that cannot be read, taken in by each road a
// texture, the background picture or a colour comes in by: a box says what
// is wrong with the file (not a picture, one of a kind not taken, cut
// short, empty, no colour file) and the scene stays as it was. A readable file goes the same roads as before. All through a
// started main window over a library made by the test.
class DamagedMaterialsTest : public QObject {
    Q_OBJECT

    SettingsSandbox sandbox_;
    // Shared by all rows, so a road that adds a file here has to take it away again.
    QTemporaryDir lib_;
    std::unique_ptr<MainWindow> w_;
    // Records the boxes the program asks for. It is made after the window in init(), so boxes of
    // the start-up are not counted.
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    // Engine numbers of the model and its box shape, made anew by init() for each row.
    int32_t model_ = -1, shape_ = -1;

public:
    // Ends in a slash, so file names can be appended directly and the result can be compared with
    // g_pal.currentFolder.
    QString Textures() const { return lib_.path() + QStringLiteral("/tex/D/"); }
    QString Colours() const { return lib_.path() + QStringLiteral("/colours/"); }

    // Index of a cell in the folder the palette shows now, or -1. The tab must be shown first, and
    // a file written since then is not found until the palette lists the folder again.
    int ItemNamed(const QString& name) {
        for (std::size_t i = 0; i < g_pal.items.size(); ++i)
            if (g_pal.items[i].name == name) return int(i);
        return -1;
    }
    // The kind tab (1 parts, 2 textures, 3 colours) and its sub-tab.
    void ShowTab(int kindTab, int subTab) {
        Find<QToolButton>(w_.get(), QStringLiteral("TabStrip1_%1").arg(kindTab))->click();
        Pal_TabStrip2Click(int16_t(subTab));
    }
    // The box shape picked, as a click on it picks it.
    void PickShape() {
        // Sets the program's own selection and the engine's, since they are held apart. Type 2 is
        // the one init() passes to Vxi_CreateShape and has to match it.
        g_sel.g_currentModel = model_;
        g_sel.g_currentShape = shape_;
        g_sel.g_currentShapeType = 2;
        Vxi_SelectShape(model_, shape_);
        Sel_ApplyShapeHandles(model_, shape_);
        Cmd_SetEditState(4);
    }
    // Triggers a menu action by object name. A modal dialog runs inside trigger(), so its scripted
    // steps must be in place before this call, and the dialog has ended when it returns.
    void Choose(const char* name) {
        auto* a = w_->findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY2(a && a->isEnabled(), name);
        a->trigger();
    }
    // A palette drop on the middle of the box's top in the plan view.
    void DropOnShape() {
        // The point is the midpoint of the bounds in x and y at the upper z, so it follows the
        // shape's real extent instead of assuming where its origin lies.
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model_, shape_, 0, lo);
        Vxi_GetShapeBoundary(model_, shape_, 1, hi);
        const float p[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, hi[2]};
        int32_t x = 0, y = 0;
        // Window 2 here and drawArea(2) below must stay the same view, or the pixel position would
        // belong to another projection.
        Vxi_GetPosInWindow(2, p, &x, &y);
        QMimeData data;
        // The data carries no file name, just a mark of the palette's kind. What is dropped is the
        // cell picked before, so a road calls Pal_SelectCell first.
        data.setData(QString::fromLatin1(kPalDragMime), "1");
        // The enter has to come before the drop: Qt hands a drop to the widget that accepted the
        // drag's enter event.
        QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &enter);
        QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &drop);
    }
    // The boxes shown: every one over the file named, none with a size.
    QStringList Asked() const {
        QStringList texts;
        for (const Plt::MessageRequest& r : boxes_->asked()) texts << r.text;
        return texts;
    }
    // init() clears the mark after building the scene, so a set mark comes from the road.
    bool Marked() const { return g_mai.g_docModified != 0; }

    // Takes `file` of the library in by one road.
    using Road = std::function<void(DamagedMaterialsTest&, const QString& file, bool readable)>;
    // The path the box names, when a road takes the file under another.
    QString named_;
    // `name` becomes the first half of the row's name, as in "palette drop, cut.bmp".
    struct Case {
        const char* name;
        Road road;
    };
    // A member function, so that the lambdas inside it may use the private fixture. Rows hold an
    // index into this list, which is built once and keeps its order.
    static const std::vector<Case>& TextureRoads();
    static const std::vector<Case>& ColourRoads();

private slots:
    // Writes the library once for all rows. The engine is needed here just to save the colour
    // record, and is ended again because init() starts it for each row.
    void initTestCase() {
        QCOMPARE(Vxi_Initialize(), 0);
        WriteFile(Textures() + QStringLiteral("good.bmp"), Bitmap(64));
        WriteFile(Textures() + QStringLiteral("noise.bmp"), Noise(3000));
        // 3000 of 12342 bytes: the headers are whole and promise 64 rows, but the pixels stop in
        // the 16th.
        WriteFile(Textures() + QStringLiteral("cut.bmp"), Bitmap(64).left(3000));
        WriteFile(Textures() + QStringLiteral("empty.bmp"), QByteArray());
        // Both handmade files are complete and well formed; they are refused for their kind, run
        // lengths in one and 16 bits in the other.
        WriteFile(Textures() + QStringLiteral("runs.bmp"), HandMadeBmp(8, 1));
        WriteFile(Textures() + QStringLiteral("16 bits.bmp"), HandMadeBmp(16, 0));
        // A colour file: a small picture, then the colour.
        const QByteArray head = Bitmap(16);
        const QString good = Colours() + QStringLiteral("good.qvc");
        // The picture must be on the disk first: Vxi_SaveColorFile is then given its length as the
        // place where the colour goes.
        WriteFile(good, head);
        ColorValues v{};
        // This value and the name given below are what the colour roads expect to read back;
        // change them together.
        v.diffuse[0] = 0.7f;
        v.opacity = 1;
        QCOMPARE(Vxi_SaveColorFile(QFile::encodeName(good).constData(), int32_t(head.size()), &v,
                                   vxb::EngineText(U("赤い壁")).c_str()),
                 0);
        WriteFile(Colours() + QStringLiteral("noise.qvc"), Noise(600));
        // Cut inside the colour record.
        WriteFile(Colours() + QStringLiteral("cut.qvc"), ReadFile(good).left(head.size() + 64 + 4 + 20));
        WriteFile(Colours() + QStringLiteral("empty.qvc"), QByteArray());
        // Zeros only, as a disk that lost the file's blocks leaves it.
        WriteFile(Colours() + QStringLiteral("zeros.qvc"), QByteArray(12484, '\0'));
        // Balances the Vxi_Initialize above.
        Vxi_Terminate();
    }
    void cleanupTestCase() { Vxi_TerminateDraw(); }

    // Runs before each data row, so no row sees the scene or window of another; the library folder
    // and the settings sandbox carry over.
    void init() {
        QCOMPARE(Vxi_Initialize(), 0);
        {
            // The library folders are stored, and the key's scope closed, before the window is
            // made, so the window starts with them in place.
            setstore::Key dirs("Directories");
            dirs.setText("TextureLibDir0", lib_.path() + QStringLiteral("/tex"));
            dirs.setText("ColorLibDir0", lib_.path() + QStringLiteral("/colours"));
        }
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        // Drops dialog hooks a former row may have installed, such as imgFileSelect.
        FileDialogs() = {};
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        Vxi_SetUnit(2);
        const float half = 5, centre[3] = {0, 0, 0}, factor = 1;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Drw_SetClippingVolume();
        model_ = Vxi_CreateModel();
        Vxi_AddModel(0, model_);
        shape_ = Vxi_CreateShape(model_, 2);
        const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {2, 2, 1};
        Vxi_SetShapeOffset(model_, shape_, loc, rot, size);
        Cmd_SetEditState(1);
        // Cleared after the scene is built, so that Marked() does not report the setup itself.
        g_mai.g_docModified = 0;
        Drw_RedrawAll();
    }
    // The window goes before the scripted boxes, so a box shown while it closes is still answered
    // by the script, and the engine ends last.
    void cleanup() {
        w_.reset();
        boxes_.reset();
        FileDialogs() = {};
        Vxi_Terminate();
    }

    // Four roads by four files give 16 rows. An empty fault marks the file as readable; otherwise
    // it is the text that follows the quoted path in the box.
    void damagedPicturesSayWhatIsWrong_data() {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fault");
        const std::pair<const char*, const char*> files[] = {
            {"good.bmp", ""},
            {"noise.bmp", "は BMP 形式の画像ではないため、テクスチャに使えません。"},
            {"cut.bmp", "は壊れているか途中で切れているため、画像として読み込めません。"},
            {"empty.bmp", "は空のファイル（0 バイト）のため、開けません。"},
        };
        for (std::size_t r = 0; r < TextureRoads().size(); ++r)
            for (const auto& [file, fault] : files)
                QTest::addRow("%s, %s", TextureRoads()[r].name, file) << int(r) << QString::fromLatin1(file) << U(fault);
    }
    void damagedPicturesSayWhatIsWrong() {
        QFETCH(int, road);
        QFETCH(QString, file);
        QFETCH(QString, fault);
        const bool readable = fault.isEmpty();
        // Set before the road runs, because a road that works on a copy replaces it with the
        // copy's path.
        named_ = Textures() + file;
        TextureRoads()[std::size_t(road)].road(*this, file, readable);
        // A failed check inside the road returns from its lambda alone; without this line the slot
        // would go on and report follow-up failures.
        if (QTest::currentTestFailed()) return;
        const QStringList asked = Asked();
        if (readable) {
            QCOMPARE(asked, QStringList());
            return;
        }
        // Exactly one box: a second report of the same fault fails the row just as silence does.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.front(), U("「") + named_ + u'」' + fault);
        // -1 means the shape has no texture, the state init() leaves it in.
        QCOMPARE(Vxi_GetShapeTexture(model_, shape_), -1);
        QVERIFY(!Marked());
    }

    // A background picture chosen in the environment dialog is read when
    // the dialog's OK is pressed: one that cannot be says what is wrong
    // with it, and the dialog stays with the background as it was.
    void damagedBackgroundPicturesSayWhatIsWrong_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fault");
        const std::pair<const char*, const char*> files[] = {
            {"good.bmp", ""},
            {"noise.bmp", "は BMP 形式の画像ではないため、背景画像に使えません。"},
            {"cut.bmp", "は壊れているか途中で切れているため、画像として読み込めません。"},
            {"empty.bmp", "は空のファイル（0 バイト）のため、開けません。"},
            {"runs.bmp", "は圧縮された BMP 画像のため、背景画像に使えません。"},
            {"16 bits.bmp",
             "は 16 ビットの BMP 画像のため、背景画像に使えません（使えるのは 1、4、8、24 ビットの画像です）。"},
        };
        for (const auto& [file, fault] : files) QTest::newRow(file) << QString::fromLatin1(file) << U(fault);
    }
    // The step given to `forms` runs while Choose() is still inside the menu action, so `stayed`
    // is filled in by the time the checks below read it.
    void damagedBackgroundPicturesSayWhatIsWrong() {
        QFETCH(QString, file);
        QFETCH(QString, fault);
        const bool readable = fault.isEmpty();
        bool stayed = false;
        ScriptedModalForms forms({[&](QDialog& d) {
            Find<QRadioButton>(&d, QStringLiteral("BackTypeOption_1"))->setChecked(true);
            Find<QLineEdit>(&d, QStringLiteral("FilenameText"))->setText(Textures() + file);
            Click(&d, "OKCmd");
            // Still visible after OK means the dialog refused the picture. It must then be
            // cancelled, or its modal loop would not end and Choose() would not return.
            stayed = d.isVisible();
            if (stayed) Click(&d, "CancelCmd");
        }});
        Choose("EnvMenu");
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(stayed, !readable);
        int32_t on = 0, mode = 0;
        vxb::EngineString name;
        Vxi_GetBackInfo(&on, &mode, name.out());
        int16_t width = 0, height = 0;
        // A loaded picture reports its real width, 64 for good.bmp; 0 shows that none was taken
        // in, even if the switch alone were off.
        Vxi_GetBackImageSize(&width, &height);
        if (readable) {
            QCOMPARE(Asked(), QStringList());
            QCOMPARE(on, 1);
            QCOMPARE(vxb::PathFromEngine(name.bytes()), Textures() + file);
            QCOMPARE(width, int16_t(64));
            return;
        }
        QCOMPARE(Asked(), QStringList{U("「") + Textures() + file + u'」' + fault});
        QCOMPARE(on, 0);
        QCOMPARE(width, int16_t(0));
        QVERIFY(!Marked());
    }

    // Two roads by five files give 10 rows, with the fault column read as for the pictures.
    void damagedColourFilesSayWhatIsWrong_data() {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fault");
        const std::pair<const char*, const char*> files[] = {
            {"good.qvc", ""},
            {"noise.qvc", "は壊れているか色ファイルではないため、色として読み込めません。"},
            {"cut.qvc", "は壊れているか色ファイルではないため、色として読み込めません。"},
            {"zeros.qvc", "は壊れているか色ファイルではないため、色として読み込めません。"},
            {"empty.qvc", "は空のファイル（0 バイト）のため、開けません。"},
        };
        for (std::size_t r = 0; r < ColourRoads().size(); ++r)
            for (const auto& [file, fault] : files)
                QTest::addRow("%s, %s", ColourRoads()[r].name, file) << int(r) << QString::fromLatin1(file) << U(fault);
    }
    void damagedColourFilesSayWhatIsWrong() {
        QFETCH(int, road);
        QFETCH(QString, file);
        QFETCH(QString, fault);
        const bool readable = fault.isEmpty();
        // Kept to show at the end that a refused file is not rewritten on the disk.
        const QByteArray before = ReadFile(Colours() + file);
        // The shape's colour number is compared with its own former value, so the test does not
        // depend on what a new shape starts with.
        const int32_t colour = Vxi_GetShapeColor(model_, shape_);
        named_ = Colours() + file;
        ColourRoads()[std::size_t(road)].road(*this, file, readable);
        if (QTest::currentTestFailed()) return;
        const QStringList asked = Asked();
        if (readable) {
            QCOMPARE(asked, QStringList());
            return;
        }
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.front(), U("「") + named_ + u'」' + fault);
        QCOMPARE(Vxi_GetShapeColor(model_, shape_), colour);
        QCOMPARE(ReadFile(Colours() + file), before);
        QVERIFY(!Marked());
    }
};

// The ways a texture reaches the shape or a dialog. Each lambda checks what its way does with a
// readable file; the calling slot checks the box for a damaged one.
const std::vector<DamagedMaterialsTest::Case>& DamagedMaterialsTest::TextureRoads() {
    using T = DamagedMaterialsTest;
    static const std::vector<Case> roads = {
        {"palette cell",
         [](T& t, const QString& file, bool readable) {
             t.ShowTab(2, 1);
             // ItemNamed searches the folder on show, so the tab must have landed in the test's
             // library.
             QCOMPARE(g_pal.currentFolder, t.Textures());
             // Picking a texture cell already reads the picture: the pick succeeds for good.bmp
             // and fails for the others.
             QCOMPARE(Pal_SelectCell(t.ItemNamed(file), 0), readable);
         }},
        // The picture spoilt on the disk after its cell was picked.
        {"palette drop",
         [](T& t, const QString& file, bool readable) {
             t.ShowTab(2, 1);
             const QString spoilt = t.Textures() + QStringLiteral("spoilt.bmp");
             // Starts as a copy of the good picture, since a damaged one could not be picked at
             // all.
             WriteFile(spoilt, ReadFile(t.Textures() + QStringLiteral("good.bmp")));
             // Shows the sub-tab again so that the palette lists the file just written.
             Pal_TabStrip2Click(1);
             QVERIFY(Pal_SelectCell(t.ItemNamed(QStringLiteral("spoilt.bmp")), 0));
             // QFile::copy does not overwrite, so the old file has to go first.
             QFile::remove(spoilt);
             QVERIFY(QFile::copy(t.Textures() + file, spoilt));
             t.DropOnShape();
             // Removed before the checks, so that later rows find the library as initTestCase()
             // left it.
             QFile::remove(spoilt);
             t.named_ = spoilt;
             if (!readable) return;
             QVERIFY(Vxi_GetShapeTexture(t.model_, t.shape_) >= 0);
             QVERIFY(t.Marked());
         }},
        {"texture dialog, name typed",
         [](T& t, const QString& file, bool readable) {
             t.PickShape();
             bool stayed = false;
             ScriptedModalForms forms({[&](QDialog& d) {
                 Find<QLineEdit>(&d, QStringLiteral("filenameText"))->setText(t.Textures() + file);
                 Click(&d, "OKCmd");
                 stayed = d.isVisible();
                 // As the dialog is modal, a refused OK has to be followed by Cancel for the menu
                 // action to return.
                 if (stayed) Click(&d, "CancelCmd");
             }});
             t.Choose("SetTextureMenu");
             QCOMPARE(forms.shown(), 1);
             QCOMPARE(stayed, !readable);
             QCOMPARE(Vxi_GetShapeTexture(t.model_, t.shape_) >= 0, readable);
             QCOMPARE(t.Marked(), readable);
         }},
        {"texture dialog, browsed",
         [](T& t, const QString& file, bool readable) {
             // init() empties the dialog hooks, so the real file browser is put back here for the
             // texture dialog to open.
             FileDialogs().imgFileSelect = [](ImgFileChoice& c, int16_t sizeOnly) {
                 return FileSelectForm::ImgFileSelect(c.file, c.width, c.height, c.length, c.format, 0, 0, sizeOnly);
             };
             g_fdl.g_lastImageFolder = t.lib_.path() + QStringLiteral("/tex/D");
             t.PickShape();
             QString chosen;
             bool browserStayed = false;
             // Two steps in the order the dialogs open: the texture dialog, then the browser. The
             // second runs inside the first one's click on ReferenceCmd.
             ScriptedModalForms forms;
             forms.push([&](QDialog& d) {
                 Click(&d, "ReferenceCmd");
                 chosen = Find<QLineEdit>(&d, QStringLiteral("filenameText"))->text();
                 // The texture dialog is cancelled for a readable file too; this road tests the
                 // name the browser hands back, not the shape.
                 Click(&d, "CancelCmd");
             });
             forms.push([&](QDialog& d) {
                 auto* browser = static_cast<FileSelectForm*>(&d);
                 // Labels are matched by the start of the name without its extension. This works
                 // while no picture's stem begins another's: "good", "noise", "cut", "empty",
                 // "runs", "16 bits".
                 const QString stem = QFileInfo(file).completeBaseName();
                 for (int i = 0; i < browser->fileCount(); ++i) {
                     auto* name = Find<QLabel>(&d, QStringLiteral("FName_%1").arg(i));
                     if (name && name->isVisible() && name->text().startsWith(stem))
                         QTest::mouseClick(Find<QLabel>(&d, QStringLiteral("Img_%1").arg(i)), Qt::LeftButton);
                 }
                 QVERIFY(browser->selectedIndex() >= 0);
                 Click(&d, "OKCommand");
                 browserStayed = d.isVisible();
                 if (browserStayed) Click(&d, "CancelCommand");
             });
             t.Choose("SetTextureMenu");
             QCOMPARE(forms.shown(), 2);
             QCOMPARE(browserStayed, !readable);
             // A refused file leaves the name box empty, as it was when the dialog opened.
             QCOMPARE(chosen, readable ? t.Textures() + file : QString());
         }},
    };
    return roads;
}

// The ways a colour file is taken in, with the same split of checks as for the textures.
const std::vector<DamagedMaterialsTest::Case>& DamagedMaterialsTest::ColourRoads() {
    using T = DamagedMaterialsTest;
    static const std::vector<Case> roads = {
        {"palette drop",
         [](T& t, const QString& file, bool readable) {
             t.ShowTab(3, 2);
             QCOMPARE(g_pal.currentFolder, t.Colours());
             // Unlike a texture's, the cell of a damaged colour file can be picked.
             QVERIFY(Pal_SelectCell(t.ItemNamed(file), 0));
             const int32_t colour = Vxi_GetShapeColor(t.model_, t.shape_);
             t.DropOnShape();
             if (!readable) return;
             QVERIFY(Vxi_GetShapeColor(t.model_, t.shape_) != colour);
             // Reads the new colour back from the engine, to show that the file's own record
             // arrived and not just some other colour.
             ColorValues v{};
             vxb::EngineString name;
             Vxi_GetColor(Vxi_GetShapeColor(t.model_, t.shape_), &v, name.out());
             QCOMPARE(name.text(), U("赤い壁"));
             QCOMPARE(v.diffuse[0], 0.7f);
             QVERIFY(t.Marked());
         }},
        {"colour editor",
         [](T& t, const QString& file, bool readable) {
             t.ShowTab(3, 2);
             QVERIFY(Pal_SelectCell(t.ItemNamed(file), 0));
             QString name;
             ScriptedModalForms forms({[&](QDialog& d) {
                 name = Find<QLineEdit>(&d, QStringLiteral("ColorNameText"))->text();
                 Click(&d, "CancelCmd");
             }});
             // The edit button is expected to be on for a damaged file as well; the refusal comes
             // after the click.
             auto* edit = Find<QPushButton>(t.w_.get(), QStringLiteral("CmdColMak_1"));
             QVERIFY(edit && edit->isEnabled());
             edit->click();
             // For a damaged file the editor must not open at all, so the scripted step stays
             // unused.
             QCOMPARE(forms.shown(), readable ? 1 : 0);
             if (readable) QCOMPARE(name, U("赤い壁"));
         }},
    };
    return roads;
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so its moc code has to be included after it.
QTEST_MAIN(DamagedMaterialsTest)
#include "test_damaged_materials.moc"
