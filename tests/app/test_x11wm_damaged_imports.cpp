#include <QtTest>

#include <QAbstractButton>
#include <QBuffer>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "core/wzl_wizards.h"
#include "dialogs/fdl_common.h"
#include "dialogs/fdl_install.h"
#include "dialogs/file_select_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"
#include "platform/vx_binding.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/x_desk.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Bitmap(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A drawing of two 3D faces, as a CAD program writes it.
QByteArray Drawing() {
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < 2; ++k) {
        dxf += "0\n3DFACE\n8\n0\n";
        const double z = k * 500.0;
        const double p[4][3] = {{0, 0, z}, {1000, 0, z}, {1000, 1000, z}, {0, 1000, z}};
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 3; ++a)
                dxf += QByteArray::number(10 * (a + 1) + i) + "\n" + QByteArray::number(p[i][a], 'f', 1) + "\n";
    }
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

// A house as a wizard writes it: a part holding a box, wall sizes and a
// lamp.
const QByteArray kHouseScript = "2\nPART 5 house 1 2 3 0 0 0 1 1 1 1"
                                "\nCUBE 3 box 0 0 0 0 0 0 1 1 1 65535 65535 C Z S 1000 500 M A H 90 0"
                                "\nTHCK 0.2 2.4 3"
                                "\nLIGT 1 P 4 lamp 255 255 255 25 25 25 1 0 0 100 200 300 Y"
                                "\nEXIT\n";
// The same, cut inside the lamp.
const QByteArray kCutHouseScript = kHouseScript.left(kHouseScript.indexOf("lamp") + 10);

// The wizards installed here, in the order of the start panel's icons.
struct InstalledWizard {
    const char* key;
    int32_t id;
    const char* name;
};
constexpr InstalledWizard kWizards[] = {{"Shelf", 21, "棚作り"}, {"House", 22, "家作り"}};

QString Describe(const QList<QWidget*>& windows) {
    QStringList names;
    for (QWidget* w : windows)
        names << QString::fromLatin1(w->metaObject()->className()) + u':' + w->objectName() + u':' + w->windowTitle();
    return names.join(QStringLiteral(" < "));
}

// Answers the program's real message boxes as a person does: only once the
// box stands in front of every other window of the program (a box behind
// the browser cannot be seen, let alone answered), then with Yes or OK.
// A box that stays behind another window is noted and answered all the
// same, so that the test goes on.
class Person : public QObject {
public:
    explicit Person(const XDesk& desk) : desk_(desk) {
        connect(&poll_, &QTimer::timeout, this, &Person::look);
        poll_.start(20);
    }
    QStringList seen;    // texts of the boxes answered
    QStringList hidden;  // boxes that never came in front, with the stacking

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (modal && !box) {
            // A dialog the command should not have opened is closed after a
            // while, so that the test ends.
            if (modal != dialog_) {
                dialog_ = modal;
                dialogSince_.start();
            } else if (dialogSince_.hasExpired(20000)) {
                hidden << U("a dialog stayed open: ") + modal->windowTitle();
                modal->close();
            }
            return;
        }
        if (!box || !box->isVisible() || box == answered_) return;
        if (box != waiting_) {
            waiting_ = box;
            since_.start();
        }
        const QList<QWidget*> stacked = StackedWindows(desk_);
        if (stacked.isEmpty() || stacked.back() != box) {
            // The window manager stacks a new window at once; ten seconds
            // leave room for a busy machine.
            if (!since_.hasExpired(10000)) return;
            hidden << box->text() + U(" / ") + Describe(stacked);
        }
        seen << box->text();
        answered_ = box;
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (QAbstractButton* b = yes ? yes : ok ? ok : box->buttons().value(0)) b->click();
    }

    const XDesk& desk_;
    QTimer poll_;
    QPointer<QMessageBox> answered_, waiting_;
    QPointer<QWidget> dialog_;
    QElapsedTimer since_, dialogSince_;
};

// What a user sees of the program: the edit state, which menu items and
// tool buttons can be used, the scene and its background picture, the
// selection and the title.
struct Seen {
    int16_t state = 0;
    QStringList usable;
    int32_t children = 0, rootModel = -1, colours = 0;
    int32_t shapeColour = -1, shapeTexture = -1, selectedParts = -1;
    int16_t modified = 0;
    QString title, background;
    bool operator==(const Seen&) const = default;
};

// The fields in which `a` and `b` differ.
QString Differences(const Seen& a, const Seen& b) {
    QStringList d;
    auto field = [&d](const char* name, auto x, auto y) {
        if (x != y) d << QStringLiteral("%1 %2 -> %3").arg(QString::fromLatin1(name)).arg(x).arg(y);
    };
    field("state", a.state, b.state);
    field("parts", a.children, b.children);
    field("root model", a.rootModel, b.rootModel);
    field("colours", a.colours, b.colours);
    field("shape colour", a.shapeColour, b.shapeColour);
    field("shape texture", a.shapeTexture, b.shapeTexture);
    field("selected parts", a.selectedParts, b.selectedParts);
    field("modified", a.modified, b.modified);
    if (a.title != b.title) d << QStringLiteral("title %1 -> %2").arg(a.title, b.title);
    if (a.background != b.background) d << QStringLiteral("background %1 -> %2").arg(a.background, b.background);
    for (const QString& n : a.usable)
        if (!b.usable.contains(n)) d << n + QStringLiteral(" no longer usable");
    for (const QString& n : b.usable)
        if (!a.usable.contains(n)) d << n + QStringLiteral(" usable now");
    return d.join(QStringLiteral("; "));
}

}  // namespace

// A file that cannot be read, taken in by each road of the program's
// imports (parts through the browser's OK, dragged from the browser or
// dropped from the palette; DXF; colour files; pictures of textures and the
// background; a plug-in's shape script; a house wizard's script) on a
// desktop with a window manager: every box stands in front of whatever
// window is open, and once the boxes are answered the program is as it was
// before the command (edit state, menus and tool buttons, scene,
// background, selection, title), and it saves with Ctrl+S and closes from
// the window manager.
class DamagedImportsTest : public QObject {
    Q_OBJECT

    SettingsSandbox sandbox_;
    QTemporaryDir files_;
    std::unique_ptr<XDesk> desk_;
    std::unique_ptr<MainWindow> w_;
    int32_t parts_ = -1, model_ = -1, shape_ = -1;

    QString Lib(const char* sub) const { return files_.filePath(QString::fromLatin1(sub)); }
    QString Plan() const { return files_.filePath(QStringLiteral("plan.vxs")); }

    Seen Look() const {
        Seen s;
        s.state = g_cmd.g_editState;
        for (QAction* a : w_->findChildren<QAction*>())
            if (!a->objectName().isEmpty() && a->isEnabled() && a->isVisible()) s.usable << a->objectName();
        // The tool buttons of the window; the palette's own buttons follow
        // the cell picked in it.
        auto inPalette = [](QWidget* b) {
            for (QWidget* p = b; p; p = p->parentWidget())
                if (p->inherits("PalettePanel")) return true;
            return false;
        };
        for (QAbstractButton* b : w_->findChildren<QAbstractButton*>())
            if (!b->objectName().isEmpty() && b->isEnabled() && b->isVisible() && !inPalette(b))
                s.usable << b->objectName();
        s.usable.sort();
        // Looking asks the engine for nothing it would say a word about.
        const vxb::QuietScope quiet;
        s.children = Vxi_GetChildPartsNum(0);
        s.rootModel = Vxi_GetPartsModelIndex(0);
        vxb::EngineString name;
        for (int32_t i = Vxi_GetTopColorIndex(name.out()); i >= 0; i = Vxi_GetNextColorIndex(name.out())) ++s.colours;
        s.shapeColour = Vxi_GetShapeColor(model_, shape_);
        s.shapeTexture = Vxi_GetShapeTexture(model_, shape_);
        s.selectedParts = g_sel.g_currentParts;
        s.modified = g_mai.g_docModified;
        s.title = w_->windowTitle();
        int32_t on = 0, mode = 0;
        Vxi_GetBackInfo(&on, &mode, name.out());
        int16_t width = 0, height = 0;
        Vxi_GetBackImageSize(&width, &height);
        s.background = QStringLiteral("%1 %2 %3x%4").arg(on).arg(name.text()).arg(width).arg(height);
        return s;
    }

    // A palette drag of the selected cell, dropped on the middle of the box
    // in the top view.
    void Drop(const char* mime) {
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model_, shape_, 0, lo);
        Vxi_GetShapeBoundary(model_, shape_, 1, hi);
        float p[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, hi[2]};
        float offset[9];
        Vxi_GetPartsOffset(parts_, offset, offset + 3, offset + 6);
        for (int i = 0; i < 3; ++i) p[i] += offset[i];
        int32_t x = 0, y = 0;
        Vxi_GetPosInWindow(2, p, &x, &y);
        const qreal ratio = w_->drawArea(2)->devicePixelRatioF();
        const QPointF at(x / ratio, y / ratio);
        QMimeData data;
        data.setData(QString::fromLatin1(mime), "1");
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &drop);
    }
    void ShowTab(int kindTab, int subTab, const QString& folder) {
        w_->findChild<QToolButton*>(QStringLiteral("TabStrip1_%1").arg(kindTab))->click();
        Pal_TabStrip2Click(int16_t(subTab));
        QCOMPARE(g_pal.currentFolder, folder);
    }
    void SelectCell(const QString& name) {
        int item = -1;
        for (std::size_t i = 0; i < g_pal.items.size(); ++i)
            if (g_pal.items[i].name == name) item = int(i);
        QVERIFY2(item >= 0, qPrintable(name));
        Pal_SelectCell(item, 0);
    }
    // The parts browser of the parts import, open on the damaged file's
    // folder (which holds that file alone) with the file chosen.
    FileSelectForm* OpenBrowser() {
        setstore::Key dirs("Directories");
        dirs.setPath("LastQvmPath", Lib("parts/D"));
        dirs.setPath("LastQvmDrive", Fdl_DriveOf(Lib("parts/D")));
        Ui().commands().run(QStringLiteral("ReadQvMenu"), -1);
        FileSelectForm* browser = FileSelectForm::instance();
        if (!browser || !QTest::qWaitForWindowExposed(browser) || browser->fileCount() != 1) return nullptr;
        QTest::mouseClick(browser->findChild<QLabel*>(QStringLiteral("Img_0")), Qt::LeftButton);
        return browser->selectedIndex() == 0 ? browser : nullptr;
    }
    // Once the command's modal dialog that holds the control `control`
    // stands shown, `act` works it as a person does.
    static void AtDialog(const char* control, std::function<void(QDialog&)> act) {
        QTimer::singleShot(0, [control, act] {
            QDialog* dialog = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    return dialog && dialog->findChild<QWidget*>(QString::fromLatin1(control));
                },
                30000));
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            act(*dialog);
        });
    }
    // The wizard program of an installed wizard.
    QString WizardProgram(const InstalledWizard& wizard) const {
        return Lib("wizards/") + QString::fromLatin1(wizard.key) + QStringLiteral(".sh");
    }

    struct Road {
        const char* name;
        std::function<void(DamagedImportsTest&)> prepare;  // the state the command starts from
        std::function<void(DamagedImportsTest&)> run;
        const char* said = nullptr;  // what a box says, where the command asks a question too
    };
    static const std::vector<Road>& Roads();

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QGuiApplication::setQuitOnLastWindowClosed(false);
        desk_ = std::make_unique<XDesk>();
        QVERIFY(desk_->ok());
        // The installation folder is the source tree's: the engine finds
        // its message texts there.
        sandbox_.WriteMachine({{QStringLiteral("Directories"),
                                {QStringLiteral("\"InstallDir\"=sz:\"%1\"").arg(QStringLiteral(VX_RESOURCE_DIR))}}});
        // The engine's boxes come through the program's, as in the program.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        // A palette part cut after 12,000 bytes.
        const QByteArray part = ReadFile(QStringLiteral(VX_RESOURCE_DIR) + U("/palette/parts/01doors/片開きドア.qvm"));
        QVERIFY(part.size() > 12000);
        WriteFile(Lib("parts/D/") + U("cut.qvm"), part.left(12000));
        WriteFile(Lib("dxf/cut.dxf"), Drawing().left(Drawing().size() * 2 / 3));
        // A colour file of zeros only, and one cut inside its colour.
        WriteFile(Lib("colours/zeros.qvc"), QByteArray(12484, '\0'));
        WriteFile(Lib("tex/D/cut.bmp"), Bitmap(64).left(3000));
        // Two installed wizards, so that the start panel offers its page of
        // wizards; their programs are never run here.
        {
            setstore::Key list("WIZARD");
            list.setNumber("WizardNum", int(std::size(kWizards)));
        }
        for (const InstalledWizard& wizard : kWizards) {
            WriteFile(WizardProgram(wizard), "#!/bin/sh\n");
            QFile program(WizardProgram(wizard));
            QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
            setstore::Key entry(QByteArray("WIZARD\\") + wizard.key);
            entry.setNumber("WizardID", wizard.id);
            entry.setText("WizardName", U(wizard.name));
            entry.setText("ExePath", WizardProgram(wizard));
        }
        setstore::Key dirs("Directories");
        dirs.setText("PartsLibDir0", Lib("parts"));
        dirs.setText("TextureLibDir0", Lib("tex"));
        dirs.setText("ColorLibDir0", Lib("colours"));
    }
    void cleanupTestCase() { Vxi_TerminateDraw(); }

    void init() {
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(1000, 760)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        Fdl_InstallDialogs();
        // A box in a parts item of its own, saved as the document, then
        // changed.
        Vxi_SetUnit(2);
        const float half = 5, centre[3] = {0, 0, 0}, factor = 1;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        parts_ = Vxi_CreateChildParts(0);
        model_ = Vxi_CreateModel();
        Vxi_AddModel(parts_, model_);
        shape_ = Vxi_CreateShape(model_, 2);
        const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {2, 2, 1};
        Vxi_SetShapeOffset(model_, shape_, loc, rot, size);
        Cmd_SetEditState(1);
        FileDialogs().qvFileInput = [this](QvFileRequest& r) {
            r.file = Plan();
            return int16_t(1);
        };
        QFile::remove(Plan());
        {
            Plt::ScriptedMessageBoxes none;
            Ui().commands().run(QStringLiteral("WriteMenu"), 1);
            QCOMPARE(none.asked().size(), 0);
        }
        FileDialogs().qvFileInput = nullptr;
        QCOMPARE(g_mai.g_docPath, Plan());
        Cmd_MarkDocModified();
        QVERIFY(w_->windowTitle().contains(U("（変更）")));
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Vxi_Terminate();
    }

    // A box of the engine while the parts browser stands open (it is kept
    // over the other windows) stands in front of the browser.
    void engineBoxStandsInFrontOfTheBrowser() {
        FileSelectForm* browser = OpenBrowser();
        QVERIFY(browser);
        {
            Person person(*desk_);
            Utl_ShowEngineMessage("vxeng", "damaged file", nullptr);
            QCOMPARE(person.seen, QStringList{QStringLiteral("damaged file")});
            QVERIFY2(person.hidden.isEmpty(), qPrintable(person.hidden.join(u'\n')));
        }
        browser->findChild<QPushButton*>(QStringLiteral("CancelCommand"))->click();
    }

    // While a modal dialog is open, a box raised for the main window (as
    // the engine's boxes are) or for no window belongs to the dialog: the
    // window manager is told to keep it in front of the dialog (some keep a
    // modal box in front of its whole program anyway, openbox among them,
    // others only in front of the window it belongs to), and it stays there
    // when the dialog is brought forward, as a click on the dialog does.
    void boxStandsInFrontOfTheModalDialog_data() {
        QTest::addColumn<int>("raiser");
        QTest::newRow("engine") << 0;
        QTest::newRow("for the main window") << 1;
        QTest::newRow("for no window") << 2;
    }
    void boxStandsInFrontOfTheModalDialog() {
        QFETCH(int, raiser);
        QPointer<QDialog> dialog;
        bool boxSeen = false;
        // What the person sees of the box, from inside the box's own loop.
        auto look = [&](QMessageBox* box) {
            const bool inFront = QTest::qWaitFor([&] { return StackedWindows(*desk_).back() == box; }, 10000);
            QVERIFY2(inFront, qPrintable(Describe(StackedWindows(*desk_))));
            QCOMPARE(desk_->transientFor(XWindowOf(box)), XWindowOf(dialog));
            desk_->activate(XWindowOf(dialog));
            QVERIFY(desk_->settle());
            QVERIFY2(StackedWindows(*desk_).back() == box, qPrintable(Describe(StackedWindows(*desk_))));
        };
        QTimer::singleShot(0, [&] {
            const bool opened = QTest::qWaitFor(
                [&] {
                    dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    return dialog && dialog->windowTitle() == U("環境設定");
                },
                30000);
            if (!opened || !QTest::qWaitForWindowActive(dialog)) {
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                QFAIL("the environment dialog did not open");
            }
            QTimer::singleShot(0, [&] {
                QMessageBox* box = nullptr;
                const bool shown = QTest::qWaitFor(
                    [&] {
                        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                        return box && box->isVisible() && StackedWindows(*desk_).contains(box);
                    },
                    30000);
                if (shown) {
                    boxSeen = true;
                    look(box);
                    box->button(QMessageBox::Ok)->click();
                } else if (QWidget* modal = QApplication::activeModalWidget()) {
                    modal->close();
                }
            });
            switch (raiser) {
            case 0: Utl_ShowEngineMessage("vxeng", "engine box", nullptr); break;
            case 1: Plt::ShowMessage(w_.get(), U("ドモラ２"), U("main window box")); break;
            default: Plt::ShowMessage(nullptr, U("ドモラ２"), U("box of no window")); break;
            }
            // The dialog goes on after the box.
            const bool goesOn = dialog && dialog->isVisible();
            if (dialog) dialog->reject();
            QVERIFY(goesOn);
        });
        Ui().commands().run(QStringLiteral("EnvMenu"), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
        QVERIFY(boxSeen);
    }

    void damagedFileLeavesTheProgramAsItWas_data() {
        QTest::addColumn<int>("road");
        for (std::size_t r = 0; r < Roads().size(); ++r) QTest::newRow(Roads()[r].name) << int(r);
    }
    void damagedFileLeavesTheProgramAsItWas() {
        QFETCH(int, road);
        const Road& r = Roads()[std::size_t(road)];
        if (r.prepare) {
            Person quiet(*desk_);
            r.prepare(*this);
            QVERIFY2(quiet.seen.isEmpty(), qPrintable(quiet.seen.join(u'\n')));
        }
        if (QTest::currentTestFailed()) return;
        Drw_RedrawAll();
        const Seen before = Look();
        {
            Person person(*desk_);
            r.run(*this);
            if (QTest::currentTestFailed()) return;
            // Every box is answered and every dialog of the command gone.
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
            QVERIFY2(!person.seen.isEmpty(), "the damaged file went by without a word");
            if (r.said)
                QVERIFY2(!person.seen.filter(QString::fromUtf8(r.said)).isEmpty(), qPrintable(person.seen.join(u'\n')));
            QVERIFY2(person.hidden.isEmpty(), qPrintable(person.hidden.join(u'\n')));
        }
        for (QWidget* t : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<QDialog*>(t) && t->isVisible()), qPrintable(Describe(QList<QWidget*>{t})));
        const Seen after = Look();
        QVERIFY2(after == before, qPrintable(Differences(before, after)));

        // Ctrl+S saves the document.
        const QDateTime old = QDateTime::currentDateTime().addDays(-2);
        {
            QFile plan(Plan());
            QVERIFY(plan.open(QIODevice::ReadWrite) && plan.setFileTime(old, QFileDevice::FileModificationTime));
        }
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClick(w_.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(int(g_mai.g_docModified), 0);
        QVERIFY(!w_->windowTitle().contains(U("（変更）")));
        QVERIFY(QFileInfo(Plan()).lastModified() > old.addDays(1));

        // The window manager's close ends the program, after its question.
        Person person(*desk_);
        desk_->closeByManager(XWindowOf(w_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!w_->isVisible(), 30000);
        QCOMPARE(person.seen, QStringList{U("終了します。よろしいですか？")});
        QVERIFY2(person.hidden.isEmpty(), qPrintable(person.hidden.join(u'\n')));
    }
};

const std::vector<DamagedImportsTest::Road>& DamagedImportsTest::Roads() {
    using T = DamagedImportsTest;
    // A parts item selected: the state every parts and DXF import starts
    // from here.
    auto selectParts = [](T& t) {
        g_sel.g_currentParts = t.parts_;
        Vxi_SelectParts(t.parts_);
        Cmd_SetEditState(2);
    };
    static const std::vector<Road> roads = {
        {"parts, browser OK", selectParts,
         [](T& t) {
             FileSelectForm* browser = t.OpenBrowser();
             QVERIFY(browser);
             browser->findChild<QPushButton*>(QStringLiteral("OKCommand"))->click();
         }},
        {"parts, dragged from the browser", selectParts,
         [](T& t) {
             QVERIFY(t.OpenBrowser());
             t.Drop(kBrowserDragMime);
         }},
        {"parts, palette drop",
         [selectParts](T& t) {
             t.ShowTab(1, 1, t.Lib("parts/D/"));
             t.SelectCell(QStringLiteral("cut.qvm"));
             selectParts(t);
         },
         [](T& t) { t.Drop(kPalDragMime); }},
        {"DXF", selectParts,
         [](T& t) {
             FileDialogs().dxfFileSelect = [&t](DxfFileChoice& c) {
                 c.file = t.Lib("dxf/cut.dxf");
                 c.face = c.polyline = c.mesh = 1;
                 c.unit = 0;
                 return int16_t(1);
             };
             Ui().commands().run(QStringLiteral("ReadDxfMenu"), -1);
         }},
        // The palette shows the file's tab with the file's cell picked.
        {"colour file of zeros, palette drop",
         [](T& t) {
             t.ShowTab(3, 2, t.Lib("colours/"));
             t.SelectCell(QStringLiteral("zeros.qvc"));
         },
         [](T& t) { t.Drop(kPalDragMime); }},
        {"colour file of zeros, colour editor",
         [](T& t) {
             t.ShowTab(3, 2, t.Lib("colours/"));
             t.SelectCell(QStringLiteral("zeros.qvc"));
         },
         [](T& t) { t.w_->findChild<QPushButton*>(QStringLiteral("CmdColMak_1"))->click(); }},
        {"picture, palette cell", [](T& t) { t.ShowTab(2, 1, t.Lib("tex/D/")); },
         [](T& t) { t.SelectCell(QStringLiteral("cut.bmp")); }},
        // The picture spoilt on the disk after its cell was picked.
        {"picture, palette drop",
         [](T& t) {
             const QString spoilt = t.Lib("tex/D/spoilt.bmp");
             WriteFile(spoilt, Bitmap(64));
             t.ShowTab(2, 1, t.Lib("tex/D/"));
             t.SelectCell(QStringLiteral("spoilt.bmp"));
             WriteFile(spoilt, ReadFile(t.Lib("tex/D/cut.bmp")));
         },
         [](T& t) {
             t.Drop(kPalDragMime);
             QFile::remove(t.Lib("tex/D/spoilt.bmp"));
         }},
        // The box of the texture dialog stands over that dialog.
        {"picture, texture dialog",
         [](T& t) {
             g_sel.g_currentModel = t.model_;
             g_sel.g_currentShape = t.shape_;
             g_sel.g_currentShapeType = 2;
             Vxi_SelectShape(t.model_, t.shape_);
             Sel_ApplyShapeHandles(t.model_, t.shape_);
             Cmd_SetEditState(4);
         },
         [](T& t) {
             AtDialog("filenameText", [&t](QDialog& dialog) {
                 dialog.findChild<QLineEdit*>(QStringLiteral("filenameText"))->setText(t.Lib("tex/D/cut.bmp"));
                 dialog.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
                 if (dialog.isVisible()) dialog.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
             });
             t.w_->findChild<QAction*>(QStringLiteral("SetTextureMenu"))->trigger();
         }},
        // The box of the environment dialog stands over that dialog, which
        // stays open until it is cancelled.
        {"background picture, environment dialog", nullptr,
         [](T& t) {
             AtDialog("FilenameText", [&t](QDialog& dialog) {
                 dialog.findChild<QRadioButton*>(QStringLiteral("BackTypeOption_1"))->setChecked(true);
                 dialog.findChild<QLineEdit*>(QStringLiteral("FilenameText"))->setText(t.Lib("tex/D/cut.bmp"));
                 dialog.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
                 QVERIFY(dialog.isVisible());
                 dialog.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
             });
             t.w_->findChild<QAction*>(QStringLiteral("EnvMenu"))->trigger();
         }},
        // A plug-in whose shape file is damaged.
        {"script of a plug-in shape", nullptr,
         [](T&) {
             const auto chooser = std::exchange(g_crtHooks.pluginSelect, [] {
                 return std::optional<CrtHooks::PluginChoice>(CrtHooks::PluginChoice{
                     QStringLiteral("/usr/lib/domora2-test/plugin"), 7, U("棚メーカー")});
             });
             Plt::FakeProcessRunner plugin;
             plugin.onRun = [](const Plt::ProcessRequest& r) {
                 QByteArray noise(900, '\0');
                 for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
                 WriteFile(r.arguments.value(0), noise);
             };
             Mai_PluginModelCreate();
             g_crtHooks.pluginSelect = chooser;
         }},
        // New with the start panel on, the second installed wizard chosen
        // on its page of wizards; the wizard writes its house cut short.
        // The document is saved first, so that New asks nothing.
        {"house wizard of the start panel",
         [](T& t) {
             // Whole, the house reads.
             WriteFile(t.Lib("wizards/whole.qvs"), kHouseScript);
             QCOMPARE(Vxi_CheckWizardScript(vxb::EnginePath(t.Lib("wizards/whole.qvs")).c_str(), 0), 0);
             Ui().commands().run(QStringLiteral("WriteMenu"), 0);
         },
         [](T& t) {
             setstore::Key("Environment").setNumber("WizardMenuShow", 1);
             setstore::Key("Environment").setNumber("WizardTabIndex", 1);
             Plt::FakeProcessRunner wizard;
             wizard.onRun = [](const Plt::ProcessRequest& r) { WriteFile(r.arguments.value(0), kCutHouseScript); };
             AtDialog("NewOKCmd", [](QDialog& panel) {
                 for (int k = 1; k <= int(std::size(kWizards)); ++k)
                     if (panel.findChild<QLabel*>(QStringLiteral("NewLabel_%1").arg(k))->text() == U(kWizards[1].name))
                         QTest::mousePress(panel.findChild<QLabel*>(QStringLiteral("NewImg_%1").arg(k)), Qt::LeftButton);
                 panel.findChild<QPushButton*>(QStringLiteral("NewOKCmd"))->click();
             });
             Ui().commands().run(QStringLiteral("InitMenu"), -1);
             setstore::Key("Environment").setNumber("WizardMenuShow", 0);
             QCOMPARE(wizard.requests().size(), 1);
             QCOMPARE(wizard.requests()[0].program, t.WizardProgram(kWizards[1]));
         }},
        // The house of a wizard handed back to it from the parts placement
        // dialog, in a run that has not read the list of wizards yet; the
        // dialog stays open on the old house until it is cancelled.
        {"house wizard, re-edit from the parts placement dialog",
         [selectParts](T& t) {
             const QString parameters = t.Lib("wizards/house.qvp");
             WriteFile(parameters, "rooms=3\n");
             const vxb::EngineText name(U(kWizards[1].name)), program(t.WizardProgram(kWizards[1]));
             const vxb::EnginePath parametersName(parameters);
             QCOMPARE(Vxi_SetWizard(t.parts_, kWizards[1].id, name.c_str(), program.c_str(), parametersName.c_str()),
                      0);
             selectParts(t);
             g_wzl = {};
         },
         [](T&) {
             Plt::FakeProcessRunner wizard;
             wizard.onRun = [](const Plt::ProcessRequest& r) { WriteFile(r.arguments.value(0), kCutHouseScript); };
             Ui().commands().run(QStringLiteral("AllocateMenu"), -1);
             Prt_AllocateForm* form = Prt_AllocateForm::instance();
             QVERIFY(form && QTest::qWaitForWindowExposed(form));
             form->findChild<QPushButton*>(QStringLiteral("WizardCmd"))->click();
             QCOMPARE(wizard.requests().size(), 1);
             QVERIFY(form->isVisible());
             form->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
         },
         "~QVWIZ.QVS"},
    };
    return roads;
}

QTEST_MAIN(DamagedImportsTest)
#include "test_x11wm_damaged_imports.moc"
