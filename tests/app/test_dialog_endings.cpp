#include <QtTest>

#include <QAbstractButton>
#include <QPointer>
#include <QTabBar>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/edt_editors.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "dialogs/file_select_form.h"
#include "dialogs/prn_printers.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "materials/lgt_light_table.h"
#include "materials/lit_main_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_shape_form.h"
#include "support/close_button.h"
#include "support/editor_scene.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/walk_path.h"
#include "vxeng_api.h"
#include "walk/schedule_form.h"
#include "walk/sensor_define_form.h"
#include "walk/viw_easy_form.h"
#include "walk/viw_numeric_form.h"
#include "walk/viw_views.h"

// Every dialog and editor window of the program that changes the main
// window's state, its menus or the scene while it is open ends alike
// whichever way the user ends it: its Cancel button, the Escape key or the
// window's close box. Each way leaves the edit state, the menus and tool
// buttons, the status bar and what the dialog changed at once as Cancel
// does; then Ctrl+S saves the document and the close button asks the usual
// question before the program quits.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

UiControl& C(const char* name) { return Ui()[QString::fromLatin1(name)]; }

bool Run(const char* command, int index = -1) { return Ui().commands().run(QString::fromLatin1(command), index); }

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("no control %s", name);
    return w;
}

// Types a value into a text box and leaves it.
void Type(QWidget& form, const char* name, const QString& text) {
    QLineEdit* box = Find<QLineEdit>(form, name);
    if (!box) return;
    box->setText(text);
    emit box->editingFinished();
}

QString CurrentView() {
    float eye[3], dir[3], fov, roll, distance;
    vxb::EngineString name;
    Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, name.out());
    return Numbers({eye[0], eye[1], eye[2], dir[0], dir[1], dir[2]});
}

// The printers of every row write PDF files into a folder of their own;
// what they have written.
Prn::PdfPrinters* g_printers = nullptr;

QString Printed() { return g_printers ? g_printers->written().join(u',') : QStringLiteral("no printers"); }

// The ways a person ends a dialog.
enum Way { CancelButton = 1, EscapeKey = 2, CloseBox = 4 };

const char* WayName(int way) {
    switch (way) {
    case CancelButton: return "Cancel";
    case EscapeKey: return "Escape";
    default: return "close box";
    }
}

// Ends `window` as a person does: a click on its Cancel button, the Escape
// key pressed where the keyboard's focus is in it, or the close box (the
// window system's close of its window, which the toolkit delivers as a
// close event). The window is gone then.
void End(QWidget& window, int way, const char* cancel) {
    const QPointer<QWidget> alive(&window);
    switch (way) {
    case CancelButton: {
        auto* button = Find<QAbstractButton>(window, cancel);
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
    case EscapeKey: {
        window.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &window, 30000);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &window ? focus : &window, Qt::Key_Escape);
        break;
    }
    default:
        QVERIFY(window.windowHandle());
        window.windowHandle()->close();
        break;
    }
    QVERIFY2(!alive || !alive->isVisible(), "the window is still open");
}

// One window of the program that changes the main window or the scene
// while it is open: what it needs selected, how it opens (its window, or
// null for a modal dialog, which is handed to the scripted step meanwhile),
// a change made in it, its Cancel button, the ways it can be ended, and
// what its Cancel puts back (null: nothing of the scene) and the status
// bar's text after Cancel (null: whatever the window said before).
struct Dialog {
    const char* name;
    std::function<void()> before;
    std::function<QWidget*()> open;
    bool modal;
    std::function<void(QWidget&)> change;
    const char* cancel;
    int ways;
    std::function<QString()> fingerprint;
    const char* said = nullptr;
};

constexpr int kAllWays = CancelButton | EscapeKey | CloseBox;

const std::vector<Dialog>& Dialogs() {
    static const std::vector<Dialog> dialogs = {
        {"parts browser", SelectFirstParts,
         [] {
             Run("ReadQvMenu");
             return static_cast<QWidget*>(FileSelectForm::instance());
         },
         false, nullptr, "CancelCommand", kAllWays, nullptr},
        {"placement", SelectFirstParts,
         [] {
             Run("AllocateMenu");
             return static_cast<QWidget*>(Prt_AllocateForm::instance());
         },
         false,
         [](QWidget& w) {
             Type(w, "LocateText_2", QStringLiteral("750"));
             Find<QAbstractButton>(w, "PreviewCmd")->click();
         },
         "CancelCmd", kAllWays, FirstPartsOffset},
        {"shape", SelectFirstShape,
         [] {
             Run("AllocateMenu");
             return static_cast<QWidget*>(Mdl_OpenShapeForm());
         },
         false,
         [](QWidget& w) {
             QLineEdit* box = Find<QLineEdit>(w, "LocateText_2");
             box->setText(QStringLiteral("150"));
             QTest::keyClick(box, Qt::Key_Return);
         },
         "CancelCmd", kAllWays, FirstShapeOffset},
        {"light editor", nullptr,
         [] {
             Run("LightMenu");
             return static_cast<QWidget*>(g_lgt.editor);
         },
         false,
         [](QWidget& w) {
             Type(w, "RGBValue_2", QStringLiteral("17"));
             Find<QAbstractButton>(w, "PreviewCmd")->click();
         },
         "CancelCmd", kAllWays, FirstLightColour},
        {"numeric viewpoint", nullptr,
         [] {
             Run("ViewNumericSet");
             return static_cast<QWidget*>(g_viw.numericForm.data());
         },
         false, nullptr, "CancelCmd", kAllWays, CurrentView},
        {"easy viewpoint", nullptr,
         [] {
             Run("ViewEasySetMenu");
             return static_cast<QWidget*>(g_viw.easyForm.data());
         },
         false, nullptr, "CancelCmd", kAllWays, CurrentView},
        {"sensors", nullptr,
         [] {
             Run("SensorSet");
             return static_cast<QWidget*>(SensorDefineForm::instance());
         },
         false, [](QWidget& w) { Find<QAbstractButton>(w, "AddCommand")->click(); }, "CancelCommand", kAllWays,
         [] { return QString::number(Vxi_GetSensorNum(0)); }},
        // The timeline editor on a walk path already there; a window of its
        // own, not a dialog, it has no Escape.
        {"timeline",
         [] {
             if (Vxi_GetPathNum() == 0) QVERIFY(TwoKeyWalkPath() >= 0);
         },
         [] {
             Run("Path");
             return static_cast<QWidget*>(ScheduleForm::instance());
         },
         false, nullptr, "CancelCmd", CancelButton | CloseBox, [] { return QString::number(Vxi_GetPathNum()); }},
        // Colour picking and the hierarchy window have no Cancel: their close
        // box ends them, as the command that opened them was never chosen.
        {"colour picking", nullptr,
         [] {
             Run("ColorPickMenu");
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->objectName() == QLatin1String("Clr_ListForm") && w->isVisible()) return w;
             return static_cast<QWidget*>(nullptr);
         },
         false, nullptr, nullptr, CloseBox, nullptr},
        {"hierarchy window", nullptr,
         [] {
             Run("PartsLevelViewMenu");
             return static_cast<QWidget*>(Lev_WindowForm::instance());
         },
         false, nullptr, nullptr, CloseBox, nullptr},
        {"colour editor", SelectFirstShape, [] { Run("SetColorMenu"); return static_cast<QWidget*>(nullptr); }, true,
         [](QWidget& w) {
             Type(w, "ValueText_0", QStringLiteral("10"));
             Find<QAbstractButton>(w, "PreviewCmd")->click();
         },
         "CancelCmd", kAllWays, FirstShapeColour},
        {"texture", SelectFirstShape, [] { Run("SetTextureMenu"); return static_cast<QWidget*>(nullptr); }, true,
         nullptr, "CancelCmd", kAllWays, [] { return QString::number(Vxi_GetShapeTexture(FirstModel(), 0)); }},
        // The environment dialog takes a search path off at once; its Cancel
        // puts the stored ones back.
        {"environment", nullptr, [] { Run("EnvMenu"); return static_cast<QWidget*>(nullptr); }, true,
         [](QWidget& w) {
             auto* list = Find<QListWidget>(w, "PathList");
             QVERIFY(list && list->count() == 1);
             list->setCurrentRow(0);
             QTest::mouseClick(Find<QAbstractButton>(w, "PathCommand_2"), Qt::LeftButton);
             QCOMPARE(Vxi_GetSearchPathNum(1), 0);
         },
         "CancelCmd", kAllWays, [] { return QString::number(Vxi_GetSearchPathNum(1)); }},
        // The other viewpoints show each chosen view at once; Cancel goes
        // back to the view the dialog opened on.
        {"other viewpoints", nullptr, [] { Run("OtherViewData"); return static_cast<QWidget*>(nullptr); }, true,
         [](QWidget& w) {
             // The view from straight above.
             auto* list = Find<QListWidget>(w, "ViewNameList");
             const QList<QListWidgetItem*> above = list->findItems(U("真上から"), Qt::MatchExactly);
             QCOMPARE(above.size(), 1);
             const QString before = CurrentView();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(above[0]).center());
             QVERIFY(CurrentView() != before);
         },
         "CancelCmd", kAllWays, CurrentView},
        // The start panel of New remembers the page its Cancel left.
        {"start panel",
         [] {
             setstore::Key env("Environment");
             env.setNumber("WizardMenuShow", 1);
             env.setNumber("WizardTabIndex", 3);
         },
         [] { Run("InitMenu"); return static_cast<QWidget*>(nullptr); }, true,
         [](QWidget& w) { QTest::mouseClick(Find<QWidget>(w, "SelTabImg_2"), Qt::LeftButton); }, "CancelCommand",
         kAllWays, [] { return QString::number(setstore::Key("Environment").number("WizardTabIndex", 0)); }},
        // The print dialog prints nothing and says so. The keyboard's focus
        // is left in a title box, which takes digits only: Escape goes on to
        // the dialog all the same.
        {"print", SelectFirstParts, [] { Run("PrintPersMenu"); return static_cast<QWidget*>(nullptr); }, true,
         [](QWidget& w) {
             auto* box = Find<QLineEdit>(w, "TitleMarginText_0");
             QTest::mouseClick(box, Qt::LeftButton);
             QTest::keyClick(box, Qt::Key_2);
             QCOMPARE(box->text(), QStringLiteral("02"));
         },
         "CancelCmd", kAllWays, Printed, "印刷を中止しました"},
    };
    return dialogs;
}

// Answers the program's boxes from a list and records each.
class Boxes : public Plt::MessageBoxService {
public:
    Boxes() { Plt::SetMessages(this); }
    ~Boxes() override { Plt::SetMessages(nullptr); }
    Plt::MsgAnswer show(QWidget*, const Plt::MessageRequest& request) override {
        asked.append(request.text);
        return answers.isEmpty() ? request.defaultAnswer : answers.takeFirst();
    }
    QStringList asked;
    QList<Plt::MsgAnswer> answers;
};

// What a person sees of the main window and the scene.
struct Seen {
    int16_t state = -1;
    QStringList usable;  // menu items and tool buttons that are on
    QString message, title, fingerprint;
    bool editors = false;
    QStringList windows;  // the program's other windows shown
    bool operator==(const Seen&) const = default;
};

QString Differences(const Seen& a, const Seen& b) {
    QStringList d;
    if (a.state != b.state) d << QStringLiteral("state %1 -> %2").arg(a.state).arg(b.state);
    if (a.message != b.message) d << QStringLiteral("message \"%1\" -> \"%2\"").arg(a.message, b.message);
    if (a.title != b.title) d << QStringLiteral("title %1 -> %2").arg(a.title, b.title);
    if (a.fingerprint != b.fingerprint) d << QStringLiteral("scene %1 -> %2").arg(a.fingerprint, b.fingerprint);
    if (a.editors != b.editors) d << QStringLiteral("editors open %1 -> %2").arg(a.editors).arg(b.editors);
    if (a.windows != b.windows) d << QStringLiteral("windows %1 -> %2").arg(a.windows.join(u','), b.windows.join(u','));
    for (const QString& n : a.usable)
        if (!b.usable.contains(n)) d << n + QStringLiteral(" no longer on");
    for (const QString& n : b.usable)
        if (!a.usable.contains(n)) d << n + QStringLiteral(" on now");
    return d.join(QStringLiteral("; "));
}

}  // namespace

class DialogEndings : public QObject {
    Q_OBJECT
    Plt::ScriptedModalForms modalForms_;  // each start's start panel
    Plt::RecordedSounds sounds_;
    SettingsSandbox box_;
    QTemporaryDir install_;
    QTemporaryDir files_;
    std::unique_ptr<OpnStart> start_;
    QTemporaryDir prints_;
    std::unique_ptr<Prn::PdfPrinters> printers_;

    QString A() const { return files_.filePath(QStringLiteral("A.vxs")); }

    Seen Look(const Dialog& d) const {
        MainWindow& w = *start_->window;
        Seen s;
        s.state = g_cmd.g_editState;
        for (QAction* a : w.findChildren<QAction*>())
            if (!a->objectName().isEmpty() && a->isEnabled() && a->isVisible()) s.usable << a->objectName();
        // The window's own buttons; a tab bar's scroll arrows follow its room.
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
            if (!b->objectName().isEmpty() && b->isEnabled() && b->isVisible() &&
                !qobject_cast<QTabBar*>(b->parentWidget()))
                s.usable << b->objectName();
        s.usable.sort();
        s.message = C("Message").caption();
        s.title = w.windowTitle();
        s.editors = Edt_AnyOpen();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != &w && t->isVisible() && t->isWindow() &&
                (t->windowType() == Qt::Window || t->windowType() == Qt::Dialog || t->windowType() == Qt::Tool))
                s.windows << t->objectName();
        s.windows.sort();
        if (d.fingerprint) {
            const vxb::QuietScope quiet;
            s.fingerprint = d.fingerprint();
        }
        return s;
    }

    // Opens dialog `d` from the state its row starts in, checks that it
    // holds the window while it is open, makes its change and ends it the
    // way given; what the window then shows.
    Seen OpenAndEnd(const Dialog& d, int way) {
        if (d.before) d.before();
        if (QTest::currentTestFailed()) return {};
        const Seen closed = Look(d);
        bool opened = false;
        auto whileOpen = [&](QWidget& window) {
            opened = true;
            QVERIFY(window.isVisible());
            const Seen open = Look(d);
            QVERIFY2(open.state != closed.state || open.usable != closed.usable || d.fingerprint,
                     "the window is the same while the dialog is open");
            if (d.change) d.change(window);
            if (QTest::currentTestFailed()) return;
            End(window, way, d.cancel);
        };
        if (d.modal) {
            Plt::ScriptedModalForms forms({[&](QDialog& dialog) { whileOpen(dialog); }});
            d.open();
            if (forms.shown() != 1) {
                QTest::qFail("not one modal window", __FILE__, __LINE__);
                return {};
            }
        } else {
            QWidget* window = d.open();
            if (!window) {
                QTest::qFail("the window did not open", __FILE__, __LINE__);
                return {};
            }
            whileOpen(*window);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!opened) {
            QTest::qFail("the dialog did not open", __FILE__, __LINE__);
            return {};
        }
        return Look(d);
    }

private slots:
    void initTestCase() {
        WriteClosingSounds(install_.path());
        WriteInstallation(box_, install_.path());
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }

    // Every row is a first start of its own, with one search path stored.
    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
        setstore::Key dirs("Directories");
        dirs.setNumber("SearchPathNum", 1);
        dirs.setPath("SearchPath0", files_.path());
        printers_ = std::make_unique<Prn::PdfPrinters>(QStringList{QStringLiteral("pdfA")}, prints_.path());
        g_printers = printers_.get();
    }
    void cleanup() {
        if (start_ && start_->window && !start_->window->ended()) {
            Plt::ScriptedMessageBoxes quiet;
            g_mai.g_docModified = 0;
            start_->window->endBySignal(0);
        }
        start_.reset();
        FileDialogs().qvFileInput = nullptr;
        g_printers = nullptr;
        printers_.reset();
    }

    void everyWayEndsAsCancel_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("way");
        for (int i = 0; i < int(Dialogs().size()); ++i)
            for (int way : {CancelButton, EscapeKey, CloseBox})
                if (Dialogs()[std::size_t(i)].ways & way)
                    QTest::addRow("%s, %s", Dialogs()[std::size_t(i)].name, WayName(way)) << i << way;
    }
    void everyWayEndsAsCancel() {
        QFETCH(int, dialog);
        QFETCH(int, way);
        const Dialog& d = Dialogs()[std::size_t(dialog)];
        Boxes boxes;
        // Scene A: a box in a parts item of its own, saved, then changed.
        QFile::remove(A());
        start_ = std::make_unique<OpnStart>(Opn_Start({}));
        QVERIFY(start_->window);
        MainWindow& w = *start_->window;
        AddGreyBox();
        {
            const float eye[3] = {0, -6000, 1500}, dir[3] = {0, 1, -0.2f};
            QCOMPARE(Vxi_SetView(1, Vxi_CreateView(1), eye, dir, 40, 0, 1000, "v1"), 0);
        }
        FileDialogs().qvFileInput = [this](QvFileRequest& r) {
            r.file = A();
            return int16_t(1);
        };
        QVERIFY(Run("WriteMenu", 1));
        FileDialogs().qvFileInput = nullptr;
        g_maiHooks.openFileByPath(A(), 0);
        QCOMPARE(g_mai.g_docPath, A());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(boxes.asked.join(u'\n')));
        Cmd_MarkDocModified();
        // New asks about the changes first; they are not saved there.
        if (QLatin1String(d.name) == QLatin1String("start panel"))
            boxes.answers = {Plt::MsgAnswer::No, Plt::MsgAnswer::No};

        // What Cancel leaves (the close box of a window without one), then
        // what the way under test leaves.
        const int reference = d.cancel ? CancelButton : CloseBox;
        const Seen cancelled = OpenAndEnd(d, reference);
        if (QTest::currentTestFailed()) return;
        const Seen ended = way == reference ? cancelled : OpenAndEnd(d, way);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(ended == cancelled, qPrintable(Differences(cancelled, ended)));
        if (d.said) QCOMPARE(cancelled.message, U(d.said));
        QVERIFY2(Printed().isEmpty(), qPrintable(Printed()));
        QVERIFY2(ended.windows.isEmpty(), qPrintable(ended.windows.join(u',')));
        QVERIFY(!ended.editors);
        QVERIFY2(ended.state != 11, "the window is still in the file browser's state");
        const QStringList before = boxes.asked;
        for (const QString& text : before) QVERIFY2(text.contains(U("保存しますか")), qPrintable(text));

        // Ctrl+S saves the document.
        const QDateTime old = QDateTime::currentDateTime().addDays(-2);
        {
            QFile file(A());
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        Cmd_MarkDocModified();
        w.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &w, 30000);
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        QVERIFY(QFileInfo(A()).lastModified() > old.addDays(1));

        // The close button asks the usual question, and the program quits.
        boxes.answers = {Plt::MsgAnswer::Yes};
        QVERIFY(CloseButton(w));
        QVERIFY(w.ended());
        QCOMPARE(boxes.asked.mid(before.size()), QStringList{U("終了します。よろしいですか？")});
    }
};

QTEST_MAIN(DialogEndings)
#include "test_dialog_endings.moc"
