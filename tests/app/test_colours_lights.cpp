/*
 * Drives the colour list, the colour editor, the palette tab and the light panel of a shown main
 * window, and checks the outcome mostly by reading the engine back instead of believing the forms.
 * Scripts for modal dialogs and answers for message boxes are queued before the command or click
 * that needs them, and run while that call is still going on. The colours live twice, in the
 * engine and in the mirror g_clr, and the helpers here make colours in the engine alone, so a test
 * loads or refreshes the list before it looks up a position. The engine is restarted and a new
 * window shown before each test, so no test builds on another.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/main_window.h"
#include "materials/clr_color_table.h"
#include "materials/clr_list_form.h"
#include "materials/col_main_form.h"
#include "materials/lgt_light_table.h"
#include "materials/lit_main_form.h"
#include "materials/pal_palette.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/mai_start.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "support/scene_selection.h"
#include "support/shown_main_window.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The default tolerance is about half of one 8-bit colour step (1/255 = 0.0039), so a channel that
// is off by a whole step fails while rounding passes. Angles and positions pass a wider one. A NaN
// on either side compares false and fails as well.
bool Near(float a, float b, float tolerance = 0.002f) { return std::fabs(a - b) <= tolerance; }

template <typename T>
T* Find(QWidget& form, const char* name) {
    // The search goes through the whole tree of children by object name, so a control inside a
    // frame is found too. A wrong name or a wrong type gives null; the callers use the result at
    // once, and the warning is then the last hint of which control it was.
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("no control %s", name);
    return w;
}

// Types a value into a text box and leaves it.
void Type(QWidget& form, const char* name, const QString& text) {
    QLineEdit* box = Find<QLineEdit>(form, name);
    box->setText(text);
    // setText() does not emit editingFinished, which a user's Return or loss of focus would, so it
    // is emitted by hand. Without it the form would not take over the value, and the clamped text
    // the tests read afterwards would not appear.
    emit box->editingFinished();
}

// click() runs the connected slots before it returns, so a button that opens a modal dialog comes
// back after that dialog's script has closed it. On a disabled button it does nothing.
void Click(QWidget& form, const char* name) { Find<QPushButton>(form, name)->click(); }

// Values and name come out of the same engine call; the name is converted just for callers that
// pass `name`. The return code is not looked at, so `index` must be one the engine knows.
ColorValues EngineColor(int32_t index, QString* name = nullptr) {
    ColorValues v{};
    vxb::EngineString n;
    Vxi_GetColor(index, &v, n.out());
    if (name) *name = n.text();
    return v;
}

int32_t NamedColor(const char* name, float r, float g, float b) {
    const int32_t i = Vxi_CreateColor();
    // Starts from the values the engine gives a new colour, so ambient, specular and the other
    // fields not set below keep what the engine chose. The result is an engine index, not a
    // position in g_clr.g_colorList.
    ColorValues v = EngineColor(i);
    v.diffuse[0] = r;
    v.diffuse[1] = g;
    v.diffuse[2] = b;
    v.opacity = 1;
    vxb::EngineText text(U(name));
    Vxi_SetColor(i, &v, text.c_str());
    return i;
}

// Walks the colours in the engine's own order until a negative index ends the walk. The next-call
// takes no index, so the position is kept in the engine: begin with the top-call and do not nest
// two walks.
QList<int32_t> EngineColours() {
    QList<int32_t> out;
    vxb::EngineString name;
    for (int32_t i = Vxi_GetTopColorIndex(name.out()); i >= 0; i = Vxi_GetNextColorIndex(name.out())) out << i;
    return out;
}

// The same kind of walk as EngineColours(), over the lights: the top-call starts it, a negative
// index ends it, and no lights give an empty list.
QList<int32_t> EngineLights() {
    QList<int32_t> out;
    vxb::EngineString name;
    for (int32_t i = Vxi_GetTopLightIndex(name.out()); i >= 0; i = Vxi_GetNextLightIndex(name.out())) out << i;
    return out;
}

LightValues EngineLight(int32_t index) {
    LightValues v{};
    vxb::EngineString n;
    Vxi_GetLight(index, &v, n.out());
    return v;
}

// A box in a model of a child parts item of the top level.
void MakeBox(int32_t* model, int32_t* shape) {
    // Parent 0 is the top level, so each call adds one more item beside those already there. Both
    // out parameters are overwritten, and callers need the pair, because a shape index is used
    // together with its model.
    const int32_t p = Vxi_CreateChildParts(0);
    *model = Vxi_CreateModel();
    Vxi_AddModel(p, *model);
    *shape = Vxi_CreateShape(*model, 2);
    // Unit size at the origin without rotation: two boxes made in one test lie in the same place,
    // so tests tell them apart by model and shape index and select them that way, not by a point
    // on the screen.
    const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    Vxi_SetShapeOffset(*model, *shape, loc, rot, size);
}

// The length of the bitmap at the head of the file is also the offset at which the scene data
// begins, since SaveColourScene() saves the scene right behind it. `size` starts at 0, the offset
// of a file without a thumbnail.
int32_t FileBitmapSize(const QString& path) {
    int32_t w = 0, h = 0, bits = 0, size = 0;
    Vxi_GetBmpSize(QFile::encodeName(path).constData(), &w, &h, &bits, &size);
    return size;
}

// Translates an engine index into a row of the mirror; the two differ in general, for instance
// once colours were deleted. A colour the mirror has not been loaded with gives -1, which must not
// be cast and used as a subscript.
int ListPosition(int32_t engineIndex) {
    for (int i = 0; i < g_clr.g_colorCount; ++i)
        if (g_clr.g_colorList[static_cast<std::size_t>(i)].index == engineIndex) return i;
    return -1;
}


// The names of the engine's colours in its order.
QStringList EngineColourNames() {
    // Same walk as EngineColours(), so entry i of both lists is the same colour as long as nothing
    // changes between the two calls. A position found by name here therefore serves as a position
    // there.
    QStringList out;
    vxb::EngineString name;
    for (int32_t i = Vxi_GetTopColorIndex(name.out()); i >= 0; i = Vxi_GetNextColorIndex(name.out()))
        out << name.text();
    return out;
}

// Replaces the scene by one of `count` colours named stem-1 .. stem-count,
// each on a box, and saves it to `path` behind a small thumbnail (or,
// without one, as the auto-save writer does).
void SaveColourScene(const QString& path, const char* stem, int count, bool thumbnail) {
    // A failing QVERIFY in this helper returns from the helper alone; the calling test is marked
    // as failed but runs on.
    QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
    int32_t model, shape;
    MakeBox(&model, &shape);
    for (int i = 1; i <= count; ++i) {
        // The red part is 0.1 times the number, so colour 1 has 0.1 and colour 5 has 0.5. The reds
        // all differ, which lets a test see which colour an edit reached.
        const int32_t colour = NamedColor(qPrintable(U(stem) + QStringLiteral("-%1").arg(i)), 0.1f * i, 0.5f, 0.2f);
        // MakeBox() has already made the shape for the first colour; from the second on a further
        // shape is added to the same model, so that no two colours share one.
        if (i > 1) shape = Vxi_CreateShape(model, 2);
        Vxi_SetShapeColor(model, shape, colour);
    }
    int32_t head = 0;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (thumbnail) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QVERIFY(picture.save(&f, "BMP"));
        // QFile::size() flushes what is buffered first, so this is the full length of the bitmap.
        // It becomes the offset handed to Vxi_SaveFile; with no thumbnail the offset stays 0.
        head = static_cast<int32_t>(f.size());
    }
    // Closed before the engine opens the same path, so that the bitmap is completely on disk and
    // no later flush can write over the scene data.
    f.close();
    QCOMPARE(Vxi_SaveFile(0, QFile::encodeName(path).constData(), "", head, 0), 0);
    // The scene was saved by a direct engine call, past the program's own save command, so the
    // modified flag is cleared by hand; otherwise the next replacement of the scene would start
    // from a document marked as changed.
    g_mai.g_docModified = 0;
}
}  // namespace

class ColoursLightsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    // Declared after sandbox_, so C++ destroys the window first even if cleanup() did not run, and
    // the window does not outlive the settings it was started with.
    std::unique_ptr<MainWindow> w_;

private slots:
    // Gives init() a running engine to terminate: it shuts the engine down and starts it again
    // before each test, the first one included.
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    // The order matters: the sandbox stands before anything reads settings, and the engine is
    // terminated and started again, dropping the last test's scene, colours and lights, before the
    // window is built on it.
    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        ResetAppState();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        Vxi_SetUnit(2);
    }
    // The window goes first, while its sandboxed settings still exist.
    void cleanup() {
        w_.reset();
        sandbox_.reset();
    }

    // ---- colour list ------------------------------------------------------------------

    void strengthScaling() {
        // The colour is scaled so that its largest channel equals the strength. With 0.4 as the
        // largest and 0.5 wanted, the factor is 1.25: 0.2 becomes 0.25, 0.4 becomes 0.5 and 0.1
        // becomes 0.125. Black has no largest channel to divide by and must give zeros; a NaN
        // would fail the comparison too.
        const float grey[3] = {0.2f, 0.4f, 0.1f}, black[3] = {0, 0, 0};
        float out[3];
        Clr_ScaleToMax(grey, 0.5f, out);
        QVERIFY(Near(out[0], 0.25f) && Near(out[1], 0.5f) && Near(out[2], 0.125f));
        Clr_ScaleToMax(black, 0.8f, out);
        QCOMPARE(out[0] + out[1] + out[2], 0.0f);
    }

    void listMirrorsEngineAndDeletes() {
        const int32_t a = NamedColor("赤い色", 1, 0, 0);
        const int32_t b = NamedColor("青い色", 0, 0, 1);
        const int32_t c = NamedColor("緑の色", 0, 1, 0);
        for (int round = 0; round < 2; ++round) {  // a second load gives the same list, not a longer one
            Clr_LoadColorList();
            QCOMPARE(g_clr.g_colorCount, EngineColours().size());
            for (int i = 0; i < g_clr.g_colorCount; ++i) {
                QString name;
                EngineColor(EngineColours()[i], &name);
                QCOMPARE(g_clr.g_colorList[static_cast<std::size_t>(i)].index, EngineColours()[i]);
                QCOMPARE(g_clr.g_colorList[static_cast<std::size_t>(i)].name, name);
            }
        }
        QCOMPARE(g_clr.g_colorList[static_cast<std::size_t>(ListPosition(b))].name, U("青い色"));

        // A colour in use stays; a free one goes and the later entries move up.
        int32_t model, shape;
        MakeBox(&model, &shape);
        Vxi_SetShapeColor(model, shape, a);
        // The answers are used in the order the boxes come: Yes and Ok belong to the attempt on
        // the colour in use, whose last box is the refusal, and the second Yes to the deletion
        // that goes through.
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes, Plt::MsgAnswer::Ok, Plt::MsgAnswer::Yes});
        const int count = g_clr.g_colorCount;
        // 0 means the colour was kept, -1 that it was deleted.
        QCOMPARE(Clr_DeleteColor(static_cast<int16_t>(ListPosition(a))), 0);
        QCOMPARE(boxes.asked().last().text, U("この色は使用中なので削除できません。"));
        const int pb = ListPosition(b);
        QCOMPARE(Clr_DeleteColor(static_cast<int16_t>(pb)), -1);
        QCOMPARE(g_clr.g_colorCount, count - 1);
        // c was made right after b, so once b is gone the entry at b's old position must be c.
        QCOMPARE(g_clr.g_colorList[static_cast<std::size_t>(pb)].index, static_cast<int16_t>(c));
        QVERIFY(!EngineColours().contains(b));

        // The list window shows the mirror and is refreshed after the editor.
        Clr_ListForm* list = Clr_ShowColorListForm();
        QCOMPARE(Find<QListWidget>(*list, "ColorList")->count(), g_clr.g_colorCount);
    }


    // Every replacement of the scene reloads the colour list: after a scene
    // of three colours one of five shows its five (in the list window, the
    // mirror and the palette's tab of colours in use), and editing its
    // fourth colour from the list window changes that colour only. New, a
    // wizard's scene and a failed open leave the list of the scene they
    // leave behind.
    void colourListFollowsEveryReplacementOfTheScene_data() {
        // The number picks the way the scene is replaced. 0 to 4 load the five-colour file, 5 and
        // 6 put a scene without its colours in place, and 7 fails and must keep the three-colour
        // scene. The test compares against these ranges, so a new way cannot simply be added at
        // the end.
        QTest::addColumn<int>("road");
        QTest::newRow("Open command") << 0;
        QTest::newRow("recent file") << 1;
        QTest::newRow("auto-saved file") << 2;
        QTest::newRow("hand-over of a second start") << 3;
        QTest::newRow("start panel's file") << 4;
        QTest::newRow("New") << 5;
        QTest::newRow("wizard") << 6;
        QTest::newRow("failed open") << 7;
    }
    void colourListFollowsEveryReplacementOfTheScene() {
        QFETCH(int, road);
        QVERIFY(w_->makeWorkFolder());
        QTemporaryDir dir;
        // The auto-saved file is written without a thumbnail, so its scene data starts at offset
        // 0; the other ways read files with a bitmap in front.
        const bool thumbnails = road != 2;
        const QString three = dir.filePath(QStringLiteral("three.vxs")), five = dir.filePath(QStringLiteral("five.vxs"));
        SaveColourScene(three, "三色", 3, thumbnails);
        SaveColourScene(five, "五色", 5, thumbnails);
        const QString broken = dir.filePath(QStringLiteral("broken.vxs"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(200, 'x'));
        }
        Plt::ScriptedMessageBoxes boxes;
        Plt::FakeProcessRunner runner;
        runner.onRun = [](const Plt::ProcessRequest& r) {
            // Each argument is taken as a path and created, or emptied if it exists. The script
            // must be written after this loop, because opening with WriteOnly truncates and would
            // wipe it again.
            for (const QString& file : r.arguments) QFile(file).open(QIODevice::WriteOnly);
            // The wizard's house: a script that holds nothing.
            QFile script(r.arguments.value(0));
            if (script.open(QIODevice::WriteOnly)) script.write("2\nEXIT\n");
        };
        // Puts the old hook back on every way out, also when a failing QVERIFY returns early. The
        // replacement captures locals of this test by reference and would be left dangling.
        struct KeepSlot {
            std::function<int16_t(WizSelection&)> kept = g_filHooks.wizardSelect;
            ~KeepSlot() { g_filHooks.wizardSelect = kept; }
        } keep;
        QString startPanelFile;
        int16_t startPanelChoice = 0;
        // Answers for the start panel without showing it: choice 0 is New, 1 the wizard with its
        // program path, 2 an existing file. `open` below sets the choice and the file name before
        // it runs a command, and the lambda reads them by reference at that time.
        g_filHooks.wizardSelect = [&](WizSelection& s) {
            s.choice = startPanelChoice;
            s.path = startPanelChoice == 1 ? QStringLiteral("/opt/wizard/house") : dir.path();
            s.fileName = startPanelFile;
            s.dataOffset = thumbnails ? FileBitmapSize(dir.filePath(startPanelFile)) : 0;
            return int16_t(1);
        };
        {
            setstore::Key env("Environment");
            // The start panel is switched on for ways 4 to 6 alone, those that go through it. The
            // inner scope gives up the settings key before any command runs.
            env.setNumber("WizardMenuShow", road >= 4 && road <= 6 ? 1 : 0);
        }
        FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t drag, int16_t) {
            // A call with `drag` set is turned down with 0; the plain call gets the folder with
            // its trailing slash, the file name and the offset behind the thumbnail.
            if (drag != 0) return int16_t(0);
            c.folder = dir.path() + u'/';
            c.fileName = startPanelFile;
            c.dataOffset = FileBitmapSize(dir.filePath(startPanelFile));
            return int16_t(1);
        };
        // Replaces the scene in the way `how`. `path` counts for 0 to 4; New and the wizard put no
        // file in, and 7 opens the broken one whatever path is passed. A QVERIFY failing here
        // leaves just the lambda.
        auto open = [&](int how, const QString& path) {
            startPanelFile = QFileInfo(path).fileName();
            startPanelChoice = 2;
            g_mai.g_docModified = 0;
            switch (how) {
            case 0: QVERIFY(Ui().commands().run(QStringLiteral("OpenMenu"), -1)); break;
            case 1:
            case 2: {
                {
                    // The path is stored as entry 0 of the recent or the auto-saved files, and the
                    // command below is run with index 0 to pick that entry.
                    setstore::Key files("Files");
                    files.setText(how == 1 ? "OpenFile0" : "AutoSaveFile0", path);
                }
                QVERIFY(Ui().commands().run(how == 1 ? QStringLiteral("OpenFileName") : QStringLiteral("AutoSaveFile"), 0));
                break;
            }
            // A hand-over waits until the window has started; this window
            // never ran its start-up, so the file takes the hand-over's road
            // from there on.
            case 3: g_maiHooks.openFileByPath(path, 0); break;
            case 4: QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1)); break;
            case 5:
            case 6:
                // 5 gives choice 0 (New) and 6 gives choice 1 (the wizard), replacing the 2 set
                // above.
                startPanelChoice = int16_t(how - 5);
                QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
                break;
            default: g_maiHooks.openFileByPath(broken, 0); break;
            }
        };

        Clr_ListForm* list = Clr_ShowColorListForm();
        auto* rows = Find<QListWidget>(*list, "ColorList");
        Find<QToolButton>(*w_, "TabStrip1_3")->click();  // the palette shows the colours in use
        QCOMPARE(g_pal.chosenTab, 1);
        // This and the next two lambdas read the names from the list window, from g_clr and from
        // the palette, in their order. Comparing whole lists with the engine's also catches a
        // wrong order, a leftover entry or a missing one.
        auto shown = [&] {
            QStringList names;
            for (int i = 0; i < rows->count(); ++i) names << rows->item(i)->text();
            return names;
        };
        auto mirror = [] {
            QStringList names;
            for (int i = 0; i < g_clr.g_colorCount; ++i) names << g_clr.g_colorList[static_cast<std::size_t>(i)].name;
            return names;
        };
        auto palette = [] {
            QStringList names;
            for (const PalItem& item : g_pal.items) names << item.name;
            return names;
        };

        // Ways 5 to 7 cannot bring in the three-colour scene, so it is opened with the Open
        // command there. The check on the last colour makes sure there is an old list that could
        // be left standing.
        open(road <= 4 ? road : 0, three);
        QVERIFY(EngineColourNames().contains(U("三色-3")));
        QCOMPARE(shown(), EngineColourNames());
        open(road, five);
        const QStringList engine = EngineColourNames();
        // A failed open keeps the scene that was open, and its colours.
        QCOMPARE(engine.join(u' ').contains(U("三色")), road == 7);
        QCOMPARE(engine.contains(U("五色-5")), road <= 4);
        QCOMPARE(mirror(), engine);
        QCOMPARE(shown(), engine);
        QCOMPARE(palette(), engine);
        // The edit below needs the fourth colour of the five-colour scene, which is loaded on ways
        // 0 to 4 alone.
        if (road > 4) return;

        // The list window's edit of the fourth colour reaches that colour.
        QList<ColorValues> before;
        for (int32_t i : EngineColours()) before << EngineColor(i);
        // The position among the engine's names serves as the row, which holds because the window
        // was just found to list the same names in the same order.
        const int fourth = int(engine.indexOf(U("五色-4")));
        rows->setCurrentRow(fourth);
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            QCOMPARE(Find<QLineEdit>(d, "ColorNameText")->text(), U("五色-4"));
            Type(d, "ValueText_0", QStringLiteral("10"));
            Click(d, "OKCmd");
        }});
        Click(*list, "EditCmd");
        QCOMPARE(forms.shown(), 1);
        // `before` and `after` are matched by position, so this also relies on the edit not
        // reordering the colours. The fourth goes from 0.4 to 10/255, about 0.039; the others must
        // keep their own reds of 0.1, 0.2, 0.3 and 0.5.
        const QList<int32_t> after = EngineColours();
        for (int i = 0; i < after.size(); ++i) {
            QString name;
            const ColorValues v = EngineColor(after[i], &name);
            if (name == U("五色-4")) {
                QVERIFY(Near(v.diffuse[0], 10 / 255.0f));
            } else {
                QCOMPARE(v.diffuse[0], before[i].diffuse[0]);
            }
        }
    }

    // ---- colour editor ------------------------------------------------------------------

    void editorRowsAndOkWriteTheEngine() {
        int32_t model, shape;
        MakeBox(&model, &shape);
        const int32_t colour = NamedColor("壁", 0.5f, 0.5f, 0.5f);
        Vxi_SetShapeColor(model, shape, colour);
        SelectShape(model, shape);
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("Col_MainForm"));
            // Opened for the colour of the selected shape, the editor is bound to that colour, so
            // its chooser is disabled; opened on the whole list it is enabled.
            QVERIFY(!Find<QComboBox>(d, "ColorName")->isEnabled());
            Type(d, "ValueText_0", QStringLiteral("300"));  // clamped to 255
            Type(d, "ValueText_1", QStringLiteral("128"));
            Type(d, "ValueText_2", QStringLiteral("abc"));  // not a number: 0
            QCOMPARE(Find<QLineEdit>(d, "ValueText_0")->text(), QStringLiteral("255"));
            QCOMPARE(Find<QLineEdit>(d, "ValueText_2")->text(), QStringLiteral("0"));
            QCOMPARE(Find<QSlider>(d, "ValueSlider_0")->value(), 255);
            Type(d, "ValueText_3", QStringLiteral("50"));
            Type(d, "ValueText_4", QStringLiteral("20"));
            Type(d, "ValueText_6", QStringLiteral("-5"));
            QCOMPARE(Find<QLineEdit>(d, "ValueText_6")->text(), QStringLiteral("0"));
            Type(d, "ValueText_5", QStringLiteral("40"));
            // The opacity slider carries number 9 but its text box number 10, so names of sliders
            // and boxes cannot be paired by number throughout.
            Find<QSlider>(d, "ValueSlider_9")->setValue(70);  // opacity through its slider
            QCOMPARE(Find<QLineEdit>(d, "ValueText_10")->text(), QStringLiteral("70"));
            Find<QLineEdit>(d, "ColorNameText")->setText(U("新しい壁"));
            Click(d, "OKCmd");
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("SetColorMenu"), -1));
        QCOMPARE(forms.shown(), 1);
        QString name;
        const ColorValues v = EngineColor(colour, &name);
        QCOMPARE(name, U("新しい壁"));
        QVERIFY(Near(v.diffuse[0], 1) && Near(v.diffuse[1], 128 / 255.0f) && Near(v.diffuse[2], 0));
        // Ambient is the colour scaled to the strength in row 3: with red at 1 and 50 typed, red
        // gets 0.5 and green 128/255 * 0.5 = 0.251. Specular follows row 4 in the same way: 0.2
        // and 128/255 * 0.2 = 0.1004.
        QVERIFY(Near(v.ambient[0], 0.5f) && Near(v.ambient[1], 0.251f) && Near(v.ambient[2], 0));
        QVERIFY(Near(v.specular[0], 0.2f) && Near(v.specular[1], 0.1004f));
        QCOMPARE(v.emissive[0] + v.emissive[1] + v.emissive[2], 0.0f);
        QVERIFY(Near(v.shininess, 0.4f));
        QVERIFY(Near(v.opacity, 0.7f));
        QCOMPARE(g_cmd.g_editState, static_cast<int16_t>(4));  // back from the dialog's state
    }

    // OK in the colour editor on the selected shape's colour is undone like
    // a colour given from the list: the colour gets its values and name
    // back and no older backup is put back. Once a later colour edit is
    // the one undone, the editor's values stay.
    void colourEditorOkIsUndoable() {
        int32_t model, shape, otherModel, otherShape;
        MakeBox(&model, &shape);
        MakeBox(&otherModel, &otherShape);
        const int32_t wall = NamedColor("壁", 0.5f, 0.5f, 0.5f);
        const int32_t brick = NamedColor("煉瓦", 0.7f, 0.3f, 0.2f);
        Vxi_SetShapeColor(model, shape, wall);
        // Kept to show later that the undo of the editor did not go on to take back this older
        // change.
        const int32_t otherBefore = Vxi_GetShapeColor(otherModel, otherShape);
        // An older backup: the other box given brick from the list.
        Clr_ListForm* list = Clr_ShowColorListForm();
        // Gives brick to a shape the way the list does: row first, then the selection, then the
        // hook, called directly without mouse events. The refresh comes before ListPosition() so
        // that the row is looked up in a current list.
        auto applyBrick = [&](int32_t m, int32_t s) {
            list->refresh();
            Find<QListWidget>(*list, "ColorList")->setCurrentRow(ListPosition(brick));
            SelectShape(m, s);
            g_maiMouseHooks.applyColor();
        };
        applyBrick(otherModel, otherShape);
        QCOMPARE(Vxi_GetShapeColor(otherModel, otherShape), brick);

        const ColorValues before = EngineColor(wall);
        // Builds the script for one run of the editor. The strings are captured by value because
        // the script runs long after this call has returned. An empty name leaves the name box
        // alone.
        auto edit = [](const QString& red, const QString& name) {
            return [red, name](QDialog& d) {
                Type(d, "ValueText_0", red);
                if (!name.isEmpty()) Find<QLineEdit>(d, "ColorNameText")->setText(name);
                Click(d, "OKCmd");
            };
        };
        SelectShape(model, shape);
        Plt::ScriptedModalForms forms({edit(QStringLiteral("10"), U("白壁"))});
        QVERIFY(Ui().commands().run(QStringLiteral("SetColorMenu"), -1));
        // 13 is the same undo kind that giving a colour from the list sets, so both edits share
        // one way back.
        QCOMPARE(g_cmd.g_undoKind, static_cast<int16_t>(13));
        QVERIFY(Near(EngineColor(wall).diffuse[0], 10 / 255.0f));
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QString name;
        const ColorValues undone = EngineColor(wall, &name);
        QCOMPARE(name, U("壁"));
        QCOMPARE(undone.diffuse[0], before.diffuse[0]);
        QCOMPARE(undone.ambient[0], before.ambient[0]);
        // The undo has to reach the mirror too, or the list would go on showing the edited name.
        QCOMPARE(g_clr.g_colorList[static_cast<std::size_t>(ListPosition(wall))].name, U("壁"));
        QCOMPARE(Vxi_GetShapeColor(model, shape), wall);
        QCOMPARE(Vxi_GetShapeColor(otherModel, otherShape), brick);  // the older backup stays unused
        QVERIFY(Vxi_GetShapeColor(otherModel, otherShape) != otherBefore);

        // The editor's edit, then brick given to the box: the undo takes
        // brick off and leaves the edited values.
        SelectShape(model, shape);
        // Two edits in a row: red 30 in the editor, then brick. One undo takes back the later one,
        // so the box shows the wall colour again, and that colour still has 30/255 instead of its
        // earlier 0.5.
        forms.push(edit(QStringLiteral("30"), QString()));
        QVERIFY(Ui().commands().run(QStringLiteral("SetColorMenu"), -1));
        applyBrick(model, shape);
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetShapeColor(model, shape), wall);
        QVERIFY(Near(EngineColor(wall).diffuse[0], 30 / 255.0f));

        // A colour file edited with a shape selected leaves nothing to undo.
        QTemporaryDir dir;
        SelectShape(model, shape);
        forms.push(edit(QStringLiteral("40"), U("ファイルの色")));
        QVERIFY(Col_MainForm::OpenFilePalette(0, dir.path(), QStringLiteral("f.qvc")));
        // Kind 0 means no backup is held: editing a file also drops the backup from before it,
        // although a shape was selected.
        QCOMPARE(g_cmd.g_undoKind, static_cast<int16_t>(0));
    }

    void blackKeepsTheStrengths() {
        const int32_t colour = NamedColor("黒", 0.5f, 0.5f, 0.5f);
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            Type(d, "ValueText_3", QStringLiteral("60"));
            // With all channels at 0, ambient, specular and emissive are 0 as well, and the
            // strength can no longer be worked out from the colour. The editor must remember the
            // 60 typed before, so that red at 255 gives an ambient of 0.6 again.
            for (const char* rgb : {"ValueText_0", "ValueText_1", "ValueText_2"}) Type(d, rgb, QStringLiteral("0"));
            const ColorValues& c = g_clr.g_currentColor;
            QCOMPARE(c.ambient[0] + c.ambient[1] + c.ambient[2] + c.specular[0] + c.emissive[0], 0.0f);
            QCOMPARE(Find<QLineEdit>(d, "ValueText_3")->text(), QStringLiteral("60"));
            Type(d, "ValueText_0", QStringLiteral("255"));  // red again: ambient at its strength
            QVERIFY(Near(g_clr.g_currentColor.ambient[0], 0.6f));
            Click(d, "OKCmd");
        }});
        // The editor returns true after OK and false after Cancel, as the next test shows.
        QVERIFY(Col_MainForm::OpenUsingPaletteFromMenu(colour));
        QVERIFY(Near(EngineColor(colour).ambient[0], 0.6f));
    }

    void previewThenCancelPutsTheColourBack() {
        const int32_t colour = NamedColor("床", 0.2f, 0.4f, 0.6f);
        const ColorValues before = EngineColor(colour);
        Plt::ScriptedModalForms forms({[colour](QDialog& d) {
            // Preview writes to the engine while the dialog is still open, so Cancel has to
            // restore the old value actively: red goes from 0.2 to 10/255 and back to 0.2.
            Type(d, "ValueText_0", QStringLiteral("10"));
            Click(d, "PreviewCmd");
            QVERIFY(Near(EngineColor(colour).diffuse[0], 10 / 255.0f));
            Click(d, "CancelCmd");
        }});
        QVERIFY(!Col_MainForm::OpenUsingPaletteFromMenu(colour));
        QVERIFY(Near(EngineColor(colour).diffuse[0], before.diffuse[0]));
    }

    void newAndDeleteInTheWholeList() {
        Clr_LoadColorList();
        const int count = g_clr.g_colorCount;
        // Ok answers the refusal of the empty name, Yes the question before deleting. The order is
        // that of the clicks in the two scripts below.
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Ok, Plt::MsgAnswer::Yes});
        int32_t created = -1;
        Plt::ScriptedModalForms forms;
        // The first script is for the editor, the second for the name dialog. They nest: the click
        // on NewCmd in the first does not return until the second has closed its dialog.
        forms.push([&](QDialog& d) {
            QVERIFY(Find<QComboBox>(d, "ColorName")->isEnabled());
            Click(d, "NewCmd");  // the name dialog takes the next step
            QCOMPARE(g_clr.g_colorCount, count + 1);
            // A new colour is added at the end of the mirror, so the old count is its position.
            // The engine index is kept to check after the deletion that the engine lost it too.
            created = g_clr.g_colorList[static_cast<std::size_t>(count)].index;
            QCOMPARE(Find<QComboBox>(d, "ColorName")->currentText(), U("空色"));
            Click(d, "DeleteCmd");  // answered Yes
            QCOMPARE(g_clr.g_colorCount, count);
            QCOMPARE(Find<QComboBox>(d, "ColorName")->count(), count);
            Click(d, "CancelCmd");
        });
        forms.push([](QDialog& d) {
            Find<QLineEdit>(d, "NewColorName")->setText(QString());
            Click(d, "OkCmd");  // refused, the dialog stays
            QVERIFY(d.isVisible());
            Find<QLineEdit>(d, "NewColorName")->setText(U("空色"));
            Click(d, "OkCmd");
        });
        // -1 names no colour and opens the editor on the whole list, which is what enables
        // choosing, New and Delete.
        Col_MainForm::OpenUsingPaletteFromMenu(-1);
        QVERIFY(created >= 0);
        QVERIFY(!EngineColours().contains(created));
        QCOMPARE(boxes.asked().first().text, U("新規色名を入力してください"));

        // A colour added from the list window and cancelled is taken out again.
        Plt::ScriptedModalForms cancelled({[](QDialog& d) { Click(d, "CancelCmd"); }});
        // Cancelling returns 0, and the colour made for the editor must leave both the engine and
        // the mirror, so the two counts are checked separately.
        QCOMPARE(Clr_OpenColorEditor(0, 1, -1, QString(), QString()), 0);
        QCOMPARE(EngineColours().size(), count);
        QCOMPARE(g_clr.g_colorCount, count);
        QCOMPARE(g_clr.g_colorListPos, 0);
    }

    void applyingTheChosenColour() {
        int32_t model, shape;
        MakeBox(&model, &shape);
        const int32_t colour = NamedColor("屋根", 0.6f, 0.2f, 0.1f);
        Clr_ListForm* list = Clr_ShowColorListForm();
        Clr_LoadColorList();  // the colour was made in the engine, past the list
        list->refresh();
        Find<QListWidget>(*list, "ColorList")->setCurrentRow(ListPosition(colour));
        const int32_t before = Vxi_GetShapeColor(model, shape);
        // Makes the checks below mean something: had the box worn this colour already, an apply
        // that did nothing would pass.
        QVERIFY(before != colour);
        SelectShape(model, shape);
        QVERIFY(g_maiMouseHooks.applyColor);
        g_maiMouseHooks.applyColor();
        QCOMPARE(Vxi_GetShapeColor(model, shape), colour);
        QCOMPARE(g_cmd.g_undoKind, static_cast<int16_t>(13));
        // Applying a colour lets go of the selection, which is why the shape is selected anew
        // before each further apply.
        QVERIFY(!Sel_SomethingSelected());
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));  // the shape's colour comes back
        QCOMPARE(Vxi_GetShapeColor(model, shape), before);
        Find<QListWidget>(*list, "ColorList")->setCurrentRow(ListPosition(colour));
        SelectShape(model, shape);
        g_maiMouseHooks.applyColor();
        QCOMPARE(Vxi_GetShapeColor(model, shape), colour);

        // With "確認あり" a No leaves the shape as it is.
        const int32_t other = NamedColor("煉瓦", 0.7f, 0.3f, 0.2f);
        // The new colour was made straight in the engine, so the list is refreshed before its row
        // is looked up.
        list->refresh();
        Find<QCheckBox>(*list, "ConfirmCheck")->setChecked(true);
        Find<QListWidget>(*list, "ColorList")->setCurrentRow(ListPosition(other));
        SelectShape(model, shape);
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::No});
        Clr_ApplySelectedColor();
        QCOMPARE(Vxi_GetShapeColor(model, shape), colour);
    }

    // ---- colour files -------------------------------------------------------------------

    void colourFileNames_data() {
        // A dot does not by itself mark an extension to drop: "wood.bmp" loses its ending and
        // becomes "wood.qvc", while "a.b" is kept whole and becomes "a.b.qvc". An empty name stays
        // empty instead of turning into a bare ".qvc".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("bmp") << "wood.bmp" << "wood.qvc";
        QTest::newRow("none") << "wood" << "wood.qvc";
        QTest::newRow("early dot") << "a.b" << "a.b.qvc";
        QTest::newRow("empty") << "" << "";
    }
    void colourFileNames() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(Col_MainForm::NormaliseColorFileName(typed), stored);
    }

    void colourFileSavedAndLoaded() {
        QTemporaryDir dir;
        const int32_t colour = NamedColor("木目", 0.6f, 0.4f, 0.2f);
        Clr_LoadColorList();
        const int position = ListPosition(colour);
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            // The suggested name is the picture's whole name with the ending added,
            // "wood.bmp.qvc". Typing "wood.bmp" and leaving the box normalises it, so the file
            // lands as "wood.qvc".
            QCOMPARE(Find<QLineEdit>(d, "SaveFileName")->text(), QStringLiteral("wood.bmp.qvc"));
            QCOMPARE(Find<QLineEdit>(d, "ColorNameText")->text(), QStringLiteral("wood.bmp"));
            Find<QLineEdit>(d, "SaveFileName")->setText(QStringLiteral("wood.bmp"));
            emit Find<QLineEdit>(d, "SaveFileName")->editingFinished();
            Find<QLineEdit>(d, "ColorNameText")->setText(U("木目"));
            Click(d, "OKCmd");
        }});
        // The position in the mirror is passed, not the engine index, so the list was loaded after
        // the colour was made. -1 is the result after OK, where a cancelled editor gives 0.
        QCOMPARE(Clr_OpenColorEditor(0, 2, static_cast<int16_t>(position), dir.path(), QStringLiteral("wood.bmp")), -1);
        const QString file = dir.filePath(QStringLiteral("wood.qvc"));
        // The format is named because the ending .qvc tells an image reader nothing.
        QImage thumb(file, "BMP");  // an image reader sees the leading sample
        QCOMPARE(thumb.size(), QSize(64, 64));
        int32_t w, h, bits = 0, length = 0;
        vxb::EngineText path(file);
        // `length` is the size of the leading bitmap and so the offset of the colour values;
        // Vxi_LoadColorFile needs it to skip the sample.
        QCOMPARE(Vxi_GetBmpSize(path.c_str(), &w, &h, &bits, &length), 0);
        ColorValues read{};
        vxb::EngineString comment;
        QCOMPARE(Vxi_LoadColorFile(path.c_str(), length, &read, comment.out()), 0);
        QCOMPARE(comment.text(), U("木目"));
        QVERIFY(Near(read.diffuse[0], 0.6f) && Near(read.diffuse[2], 0.2f));

        // Edited and confirmed, the file is written anew.
        Plt::ScriptedModalForms again({[](QDialog& d) {
            QCOMPARE(Find<QLineEdit>(d, "ColorNameText")->text(), U("木目"));
            Type(d, "ValueText_0", QStringLiteral("51"));
            Click(d, "OKCmd");
        }});
        QVERIFY(Col_MainForm::OpenFilePalette(1, dir.path() + QLatin1Char('/'), QStringLiteral("wood.qvc")));
        // The length is read again since the file was rewritten. The 51 typed into the red row is
        // 51/255 = 0.2.
        QCOMPARE(Vxi_GetBmpSize(path.c_str(), &w, &h, &bits, &length), 0);
        QCOMPARE(Vxi_LoadColorFile(path.c_str(), length, &read, comment.out()), 0);
        QVERIFY(Near(read.diffuse[0], 0.2f));
        QVERIFY(Near(EngineColor(colour).diffuse[0], 0.6f));  // the scene's colour is untouched
    }

    // ---- light table and editor -----------------------------------------------------------

    void lightTableNewOnOffDelete() {
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        QVERIFY(Ui().commands().run(QStringLiteral("LightMenu"), -1));
        QCOMPARE(g_cmd.g_editState, static_cast<int16_t>(6));
        Lit_MainForm* form = g_lgt.editor;
        QVERIFY(form && form->isVisible());
        auto* names = Find<QComboBox>(*form, "LightName");
        const QList<int32_t> lights = EngineLights();
        QCOMPARE(names->count(), lights.size());
        QCOMPARE(g_lgt.g_lightCount, lights.size());
        QVERIFY(!Find<QPushButton>(*form, "DeleteCmd")->isEnabled());  // the first light stays

        // The name dialog is accepted untouched, so the light gets the suggested name checked
        // below.
        Plt::ScriptedModalForms forms({[](QDialog& d) { Click(d, "OkCmd"); }});
        Click(*form, "NewCmd");
        QCOMPARE(EngineLights().size(), lights.size() + 1);
        QCOMPARE(names->currentText(), U("新規光源"));
        const LightTableEntry& entry = g_lgt.g_lightTable[static_cast<std::size_t>(g_lgt.g_currentLight)];
        // Copied out of the table before the deletion: `entry` is a reference into the table and
        // must not be used to identify the light once the entries have changed.
        const int32_t index = entry.index;
        // A new light starts with 204 of 255, that is 0.8, and the ambient row is in percent. It
        // also starts switched off; Switch_0 turns it on and Switch_1 off, at once and without OK.
        QCOMPARE(Find<QLineEdit>(*form, "RGBValue_0")->text(), QStringLiteral("204"));
        QCOMPARE(Find<QLineEdit>(*form, "RGBValue_3")->text(), QStringLiteral("80"));
        QVERIFY(Near(EngineLight(index).elevation, 45, 0.01f) && Near(EngineLight(index).azimuth, 45, 0.01f));
        QCOMPARE(Vxi_GetLightSwitch(index), 0);
        Find<QRadioButton>(*form, "Switch_0")->click();
        QCOMPARE(Vxi_GetLightSwitch(index), 1);
        Find<QRadioButton>(*form, "Switch_1")->click();
        QCOMPARE(Vxi_GetLightSwitch(index), 0);

        QVERIFY(Find<QPushButton>(*form, "DeleteCmd")->isEnabled());
        Click(*form, "DeleteCmd");
        QVERIFY(!EngineLights().contains(index));
        QCOMPARE(names->count(), lights.size());
        // The deleted light was the last in the table, so the current position has to move back by
        // one to stay inside it.
        QCOMPARE(g_lgt.g_currentLight, lights.size() - 1);  // the new last light

        Click(*form, "CancelCmd");
        QVERIFY(!g_lgt.g_lightPanelOpen);
        QCOMPARE(g_cmd.g_editState, static_cast<int16_t>(0));
    }

    void partsLevelAndCancelAfterPreview() {
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[](QDialog& d) { Click(d, "OkCmd"); }});
        Lgt_OpenLightPanel(0);
        // The added light makes the later count of 1 telling: a parts level shows a single light
        // although the scene has more.
        Click(*g_lgt.editor, "NewCmd");  // two lights at least
        Click(*g_lgt.editor, "OKCmd");

        // Inside a parts level only the first light is edited.
        Lgt_OpenLightPanel(Vxi_CreateChildParts(0));
        Lit_MainForm* form = g_lgt.editor;
        QCOMPARE(Find<QComboBox>(*form, "LightName")->count(), 1);
        for (const char* name : {"NewCmd", "DeleteCmd"}) QVERIFY(!Find<QPushButton>(*form, name)->isEnabled());
        QVERIFY(!Find<QComboBox>(*form, "LightType")->isEnabled());

        // A previewed edit is taken back by Cancel.
        const int32_t index = g_lgt.g_lightTable[0].index;
        // Taken before the preview, because PreviewCmd writes into the engine and the old blue
        // would be gone. Cancel must bring back this value, not just close the panel.
        const LightValues before = EngineLight(index);
        Type(*form, "RGBValue_2", QStringLiteral("17"));
        Click(*form, "PreviewCmd");
        QVERIFY(Near(EngineLight(index).colour[2], 17 / 255.0f));
        Click(*form, "CancelCmd");
        QVERIFY(Near(EngineLight(index).colour[2], before.colour[2]));
    }

    void lightEditorValuesAndClamps() {
        Plt::ScriptedMessageBoxes boxes;
        Lgt_OpenLightPanel(0);
        Lit_MainForm* form = g_lgt.editor;
        Plt::ScriptedModalForms forms({[](QDialog& d) { Click(d, "OkCmd"); }});
        Click(*form, "NewCmd");
        const int32_t index = g_lgt.g_lightTable[static_cast<std::size_t>(g_lgt.g_currentLight)].index;

        auto* kind = Find<QComboBox>(*form, "LightType");
        kind->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice by the user, so
        // the signal is sent by hand. The position in the box is also the engine's kind: 1 for a
        // point light, 2 for a spot light.
        emit kind->activated(1);  // point light: no dials
        QVERIFY(!Find<QLineEdit>(*form, "ElevationValue")->isEnabled());
        QVERIFY(!Find<QLineEdit>(*form, "AngleValue")->isEnabled());
        QCOMPARE(EngineLight(index).kind, 1);
        kind->setCurrentIndex(2);
        emit kind->activated(2);  // spot light
        QVERIFY(Find<QLineEdit>(*form, "AngleValue")->isEnabled());

        // Directions wrap around into the range from -180 to 180 instead of being clamped: 400 -
        // 360 = 40, 270 - 360 = -90 and 190 - 360 = -170. For 1000000000 the remainder by 360 is
        // 280, which is shown as -80.
        const struct {
            const char* typed;
            const char* shown;
        } directions[] = {{"400", "40.00"}, {"-90", "-90.00"}, {"270", "-90.00"},
                          {"1000000000", "-80.00"}, {"190", "-170.00"}};
        for (const auto& c : directions) {
            Type(*form, "DirectionValue", QString::fromLatin1(c.typed));
            QCOMPARE(Find<QLineEdit>(*form, "DirectionValue")->text(), QString::fromLatin1(c.shown));
        }
        // Elevation and cut-off angle are clamped, unlike the direction: 120 becomes 90 in both.
        // Text that is no number counts as 0 in the angle box.
        Type(*form, "ElevationValue", QStringLiteral("120"));
        QCOMPARE(Find<QLineEdit>(*form, "ElevationValue")->text(), QStringLiteral("90.00"));
        Type(*form, "ElevationValue", QStringLiteral("30"));
        Type(*form, "AngleValue", QStringLiteral("120"));
        QCOMPARE(Find<QLineEdit>(*form, "AngleValue")->text(), QStringLiteral("90.00"));
        Type(*form, "AngleValue", QStringLiteral("a"));
        QCOMPARE(Find<QLineEdit>(*form, "AngleValue")->text(), QStringLiteral("0.00"));
        Type(*form, "AngleValue", QStringLiteral("25"));
        // Counted here because earlier input may already have raised boxes. Text that is no number
        // adds none, while a number beyond 255 adds exactly one.
        const int asked = boxes.asked().size();
        Type(*form, "RGBValue_1", QStringLiteral("x"));  // silently 0
        QCOMPARE(boxes.asked().size(), asked);
        QCOMPARE(Find<QLineEdit>(*form, "RGBValue_1")->text(), QStringLiteral("0"));
        Type(*form, "RGBValue_0", QStringLiteral("300"));  // range message, 255
        QCOMPARE(boxes.asked().size(), asked + 1);
        QCOMPARE(Find<QLineEdit>(*form, "RGBValue_0")->text(), QStringLiteral("255"));
        Find<QSlider>(*form, "RGBScroll_3")->setValue(40);
        QCOMPARE(Find<QLineEdit>(*form, "RGBValue_3")->text(), QStringLiteral("40"));
        Type(*form, "XYZValue_0", QStringLiteral("1.5"));
        Type(*form, "XYZValue_2", QStringLiteral("2.5"));

        Click(*form, "OKCmd");
        QVERIFY(!g_lgt.g_lightPanelOpen);
        const LightValues v = EngineLight(index);
        QCOMPARE(v.kind, 2);
        QVERIFY(Near(v.colour[0], 1) && Near(v.colour[1], 0));
        QVERIFY(Near(v.ambientIntensity, 0.4f));
        QVERIFY(Near(v.elevation, 30, 0.01f));
        // The last direction typed was 190, shown as -170, and the engine may hold either form.
        // Adding 360 and taking the remainder maps both to 190: -170 + 360 = 190, and 550 - 360 =
        // 190.
        QVERIFY(Near(std::fmod(v.azimuth + 360.0f, 360.0f), 190, 0.01f));
        QVERIFY(Near(v.cutOff, 25, 0.01f));
        QVERIFY(Near(v.location[0], 1.5f) && Near(v.location[2], 2.5f));
    }

    void draggingMovesTheCurrentLight() {
        Plt::ScriptedMessageBoxes boxes;
        Lgt_OpenLightPanel(0);
        Lit_MainForm* form = g_lgt.editor;
        Plt::ScriptedModalForms forms({[](QDialog& d) { Click(d, "OkCmd"); }});
        Click(*form, "NewCmd");
        const int32_t index = g_lgt.g_lightTable[static_cast<std::size_t>(g_lgt.g_currentLight)].index;
        auto* kind = Find<QComboBox>(*form, "LightType");
        kind->setCurrentIndex(1);
        emit kind->activated(1);  // a point light follows the mouse
        // The panel's edit state must still be in force after the change of kind, before the mouse
        // events are sent.
        QCOMPARE(g_cmd.g_editState, static_cast<int16_t>(6));

        // The top view (area 2): the light lands under the release point.
        const float x0 = 100, y0 = 100, x1 = 160, y1 = 130;
        // A full drag with the left button: the first move stops on the way and the second reaches
        // the release point, so the light has to follow to the end and not stay where the drag
        // began or first moved.
        Mai_AreaMouseDown(2, 1, 0, x0, y0);
        Mai_AreaMouseMove(2, 1, 0, x0 + 20, y0 + 10);
        Mai_AreaMouseMove(2, 1, 0, x1, y1);
        Mai_AreaMouseUp(2, 1, 0, x1, y1);
        // The engine takes the screen point by pointer, so copies are passed. The third coordinate
        // is left out of the check below, as a point in the top view says nothing about height.
        float px = x1, py = y1, at[3] = {0, 0, 0};
        Vxi_GetVirtualCoordinates(2, &px, &py, at);
        const LightValues v = EngineLight(index);
        QVERIFY2(Near(v.location[0], at[0], 0.01f) && Near(v.location[1], at[1], 0.01f),
                 qPrintable(QStringLiteral("%1 %2 / %3 %4").arg(v.location[0]).arg(v.location[1]).arg(at[0]).arg(at[1])));
        // The editor follows the moved light.
        const LightTableEntry& entry = g_lgt.g_lightTable[static_cast<std::size_t>(g_lgt.g_currentLight)];
        // The drag must update the panel's own record as well as the engine; otherwise OK could
        // write the old place back over the new one.
        QVERIFY(Near(entry.record.location[0], at[0], 0.01f));
        QCOMPARE(g_lgt.g_lightsApplied, static_cast<int16_t>(1));
        Click(*form, "OKCmd");
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after the
// definition for the program to link.
QTEST_MAIN(ColoursLightsTest)
#include "test_colours_lights.moc"
