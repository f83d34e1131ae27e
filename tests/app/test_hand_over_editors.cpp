#include <QtTest>

#include <QProcess>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/mai_pick.h"
#include "core/mai_shared.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "dialogs/file_select_form.h"
#include "dialogs/prn_printers.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "hierarchy/tre_tree.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "materials/clr_list_form.h"
#include "materials/lgt_light_table.h"
#include "materials/lit_main_form.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_shape_form.h"
#include "support/auto_saved_copy.h"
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

// A later start of the program hands a file over while an editor of the
// running program works on its scene: the file waits, the editor stays in
// front and its OK or Cancel acts on the scene it was opened on; then the
// file opens (asking about the changes first) and the program still quits
// cleanly.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

UiControl& C(const char* name) { return Ui()[QString::fromLatin1(name)]; }

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("no control %s", name);
    return w;
}

void Click(QWidget& form, const char* name) { Find<QAbstractButton>(form, name)->click(); }

// Types a value into a text box and leaves it.
void Type(QWidget& form, const char* name, const QString& text) {
    QLineEdit* box = Find<QLineEdit>(form, name);
    box->setText(text);
    emit box->editingFinished();
}

bool Run(const char* command, int index = -1) { return Ui().commands().run(QString::fromLatin1(command), index); }

// The view the drawing areas show: where the eye stands.
QString CurrentView() {
    float eye[3], dir[3], fov, roll, distance;
    vxb::EngineString name;
    Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, name.out());
    return Numbers({eye[0], eye[1], eye[2]});
}

// One editor of the program: how it is opened on the scene, the change made
// in it, its buttons, and the part of the scene it changes.
struct Editor {
    const char* name;
    // Opens the editor: its window, or null for a modal dialog, which is
    // handed to the step of the scripted modal forms meanwhile.
    std::function<QWidget*()> open;
    bool modal;
    std::function<void(QWidget&)> change;
    const char* ok;
    const char* cancel;
    std::function<QString()> fingerprint;
};

const std::vector<Editor>& Editors() {
    static const std::vector<Editor> editors = {
        {"light editor",
         [] {
             Run("LightMenu");
             return static_cast<QWidget*>(g_lgt.editor);
         },
         false, [](QWidget& w) { Type(w, "RGBValue_2", QStringLiteral("17")); }, "OKCmd", "CancelCmd",
         FirstLightColour},
        {"placement",
         [] {
             SelectFirstParts();
             Run("AllocateMenu");
             return static_cast<QWidget*>(Prt_AllocateForm::instance());
         },
         false, [](QWidget& w) { Type(w, "LocateText_2", QStringLiteral("750")); }, "OKCmd", "CancelCmd",
         FirstPartsOffset},
        {"shape editing",
         [] {
             SelectFirstShape();
             Run("AllocateMenu");
             return static_cast<QWidget*>(Mdl_OpenShapeForm());
         },
         false,
         [](QWidget& w) {
             QLineEdit* box = Find<QLineEdit>(w, "LocateText_2");
             box->setText(QStringLiteral("150"));
             QTest::keyClick(box, Qt::Key_Return);
         },
         "OKCmd", "CancelCmd", FirstShapeOffset},
        {"colour editing",
         [] {
             SelectFirstShape();
             Run("SetColorMenu");
             return static_cast<QWidget*>(nullptr);
         },
         true,
         [](QWidget& w) { Type(w, "ValueText_0", QStringLiteral("10")); }, "OKCmd", "CancelCmd", FirstShapeColour},
        {"timeline",
         [] {
             Run("NewPath");
             return static_cast<QWidget*>(ScheduleForm::instance());
         },
         false, nullptr, "OKCmd", "CancelCmd", [] { return QString::number(Vxi_GetPathNum()); }},
        {"action editor",
         [] {
             SelectFirstParts();
             Run("ModelAction");
             return static_cast<QWidget*>(ScheduleForm::instance());
         },
         false,
         [](QWidget& w) {
             auto& form = static_cast<ScheduleForm&>(w);
             form.trackPress(ScheduleForm::ActionTrack, 8);
             QVERIFY(form.menuAction(QStringLiteral("AddMenu"))->isEnabled());
             form.menuAction(QStringLiteral("AddMenu"))->trigger();
         },
         "OKCmd", "CancelCmd",
         [] { return QStringLiteral("%1 %2").arg(Vxi_CheckAction(FirstModel())).arg(Vxi_GetActionNum(FirstModel())); }},
        {"sensors",
         [] {
             Run("SensorSet");
             return static_cast<QWidget*>(SensorDefineForm::instance());
         },
         false, [](QWidget& w) { Click(w, "AddCommand"); }, "OKCommand", "CancelCommand",
         [] { return QString::number(Vxi_GetSensorNum(0)); }},
        {"viewpoints",
         [] {
             Run("ViewNumericSet");
             return static_cast<QWidget*>(g_viw.numericForm.data());
         },
         false,
         [](QWidget& w) {
             auto& form = static_cast<Viw_NumericForm&>(w);
             form.viewDataText(0)->setText(QString::number(form.viewDataText(0)->text().toDouble() + 2000));
         },
         "OKCmd", "CancelCmd", CurrentView},
        {"hierarchy window's light",
         [] {
             Run("PartsLevelViewMenu");
             Lev_WindowForm* tree = Lev_WindowForm::instance();
             QTreeWidgetItem* lights = Tre_FindNode(QStringLiteral("LT"));
             if (!tree || !lights || lights->childCount() == 0) return static_cast<QWidget*>(nullptr);
             tree->selectNode(lights->child(0));
             Tre_UpdateNodeMenus(0);
             tree->action(QStringLiteral("PartsAttri"))->trigger();
             return static_cast<QWidget*>(g_lgt.editor);
         },
         false, [](QWidget& w) { Type(w, "RGBValue_2", QStringLiteral("17")); }, "OKCmd", "CancelCmd",
         FirstLightColour},
    };
    return editors;
}

// An editor that the program lets open while the timeline editor works on
// a walk path, and how: the selection made before the timeline editor
// opens, the commands that open it there, the state it holds, the state
// the window is in when it closes while the timeline editor stays (the
// timeline editor's), whether the timeline editor can close while it is
// open, its change, its OK (none: its window is closed) and the part of the
// scene it changes. The commands of a modal dialog return when it has
// closed: its window is null then.
struct OverTimeline {
    const char* name;
    std::function<void()> before;
    std::function<QWidget*()> open;
    bool modal;
    int16_t holds;
    int16_t after;
    bool timelineClosesFirst;
    std::function<void(QWidget&)> change;
    const char* ok;
    std::function<QString()> fingerprint;
};

// Runs a command of the main window's menus as a user can: only while the
// menu and its item are on.
bool Choose(const char* menu, const char* item) {
    if (!C(menu).enabled() || !C(item).shownEnabled()) {
        qWarning("%s > %s is not offered", menu, item);
        return false;
    }
    return Run(item);
}

// The name of walk path `lead`: the name of its first view.
QString PathName(int32_t lead) {
    float eye[3], dir[3], fov, roll, distance;
    vxb::EngineString name;
    if (Vxi_GetView(lead, 0, eye, dir, &fov, &roll, &distance, name.out()) < 0) return {};
    return name.text();
}

const std::vector<OverTimeline>& OverTimelineEditors() {
    static const std::vector<OverTimeline> editors = {
        {"light editor", nullptr,
         []() -> QWidget* {
             if (!Choose("EnvironmentMenu", "LightMenu")) return nullptr;
             return g_lgt.editor;
         },
         false, 6, 14, true, [](QWidget& w) { Type(w, "RGBValue_2", QStringLiteral("17")); }, "OKCmd",
         FirstLightColour},
        {"easy viewpoint", nullptr,
         []() -> QWidget* {
             if (!Choose("EnvironmentMenu", "ViewEasySetMenu")) return nullptr;
             return g_viw.easyForm.data();
         },
         false, 7, 14, false, nullptr, "OKCmd", CurrentView},
    };
    return editors;
}

// Answers the program's boxes from a list and records each with what it
// was asked over.
class Boxes : public Plt::MessageBoxService {
public:
    Boxes() { Plt::SetMessages(this); }
    ~Boxes() override { Plt::SetMessages(nullptr); }
    Plt::MsgAnswer show(QWidget*, const Plt::MessageRequest& request) override {
        asked.append(request);
        if (onAsk) onAsk(request);
        return answers.isEmpty() ? request.defaultAnswer : answers.takeFirst();
    }
    QList<Plt::MessageRequest> asked;
    QList<Plt::MsgAnswer> answers;
    std::function<void(const Plt::MessageRequest&)> onAsk;
};

QStringList Texts(const QList<Plt::MessageRequest>& boxes) {
    QStringList out;
    for (const Plt::MessageRequest& r : boxes) out << r.text;
    return out;
}

// A right click in drawing area `area` of `w`: the menu it opens, or null.
QMenu* OpenMenuOfArea(MainWindow& w, int area) {
    DrawArea* widget = w.drawArea(area);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    auto* menu = qobject_cast<QMenu*>(Ui()[QStringLiteral("DemandMenu")].object());
    return menu && menu->isVisible() ? menu : nullptr;
}

// A later start of the program, handing `file` over.
class SecondStart {
public:
    explicit SecondStart(const QString& file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(DOMORA2_BINARY), {file});
    }
    bool started() { return process_.waitForStarted(); }
    bool ended() const { return process_.state() == QProcess::NotRunning; }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }

private:
    QProcess process_;
};

// A point of drawing area `area` at which the part of scene A lies, found
// through the program's own pick; null when none.
QPoint PartPoint(MainWindow& w, int area) {
    DrawArea* widget = w.drawArea(area);
    for (int y = widget->height() / 8; y < widget->height(); y += widget->height() / 8)
        for (int x = widget->width() / 8; x < widget->width(); x += widget->width() / 8) {
            PickHit hit;
            if (Mai_SelectAtPoint(int16_t(area), float(x), float(y), &hit, 0, 0, 0) == 0 && hit.parts == FirstParts())
                return {x, y};
        }
    return {};
}

// After a forced redraw a view takes presses again once it is drawn in the
// ordinary way (as when it is uncovered).
void AreasTakePresses(MainWindow& w, int area) {
    if (g_drw.g_forceRedraw == 1) Drw_RedrawView(int16_t(area));
    QVERIFY(w.drawArea(area)->isVisible());
    QVERIFY(!(g_drw.g_forceRedraw == 1 && g_drw.g_viewDirty[area] == 0));
}

// A click of the left button in drawing area `area` at `at`, as the
// window system delivers it.
void ClickArea(MainWindow& w, int area, QPoint at) {
    AreasTakePresses(w, area);
    QTest::mousePress(w.drawArea(area), Qt::LeftButton, {}, at);
    QTest::mouseRelease(w.drawArea(area), Qt::LeftButton, {}, at);
}

// The pointer moved over drawing area `area` with no button down.
void HoverArea(MainWindow& w, int area, QPoint at) {
    DrawArea* widget = w.drawArea(area);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace

class HandOverEditors : public QObject {
    Q_OBJECT
    Plt::ScriptedModalForms modalForms_;  // each start's start panel
    Plt::RecordedSounds sounds_;
    SettingsSandbox box_;
    QTemporaryDir install_;
    QTemporaryDir files_;
    std::unique_ptr<OpnStart> start_;

    QString SaveAs(const QString& path) {
        FileDialogs().qvFileInput = [path](QvFileRequest& r) {
            r.file = path;
            return int16_t(1);
        };
        Run("WriteMenu", 1);
        FileDialogs().qvFileInput = nullptr;
        return path;
    }

    // A first start of the program on scene A (one parts item with a box of
    // a colour of its own, saved through the program and opened from its
    // file, as a user has it) and B, a copy of A's file.
    void StartOnA(const QString& a, const QString& b) {
        for (const QString& f : {a, b}) QFile::remove(f);
        start_ = std::make_unique<OpnStart>(Opn_Start({}));
        QVERIFY(start_->window);
        AddGreyBox();
        SaveAs(a);
        QVERIFY(QFile::copy(a, b));
        g_maiHooks.openFileByPath(a, 0);
        QCOMPARE(g_mai.g_docPath, a);
        QCOMPARE(g_mai.g_docModified, int16_t(0));
    }

    QString A() const { return files_.filePath(QStringLiteral("A.vxs")); }
    QString B() const { return files_.filePath(QStringLiteral("B.vxs")); }

private slots:
    void initTestCase() {
        WriteClosingSounds(install_.path());
        WriteInstallation(box_, install_.path());
        // The engine's boxes are the program's boxes.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }

    // Every row is a first start of its own.
    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
    }
    // A row that failed half-way ends its program without a word.
    void cleanup() {
        if (start_ && start_->window && !start_->window->ended()) {
            Plt::ScriptedMessageBoxes quiet;
            g_mai.g_docModified = 0;
            start_->window->endBySignal(0);
        }
        start_.reset();
        FileDialogs().qvFileInput = nullptr;
    }

    // A file handed over while an editor is open waits for the editor's OK
    // or Cancel; the editor acts on scene A, then B opens (after the
    // question about A's changes, saved under a new name, or kept when the
    // question is cancelled), and the program quits without a word of its
    // own.
    void handedOverFileWaitsForTheEditor_data() {
        QTest::addColumn<int>("editor");
        QTest::addColumn<bool>("ok");       // OK, else Cancel of the editor
        QTest::addColumn<bool>("saveFirst");  // the question about A's changes: Yes, else Cancel
        for (int i = 0; i < int(Editors().size()); ++i)
            QTest::newRow(Editors()[std::size_t(i)].name) << i << true << true;
        QTest::newRow("light editor, cancelled") << 0 << false << true;
        QTest::newRow("placement, cancelled") << 1 << false << true;
        QTest::newRow("light editor, question cancelled") << 0 << true << false;
    }
    void handedOverFileWaitsForTheEditor() {
        QFETCH(int, editor);
        QFETCH(bool, ok);
        QFETCH(bool, saveFirst);
        const Editor& e = Editors()[std::size_t(editor)];
        const QString a = files_.filePath(QStringLiteral("A.vxs")), b = files_.filePath(QStringLiteral("B.vxs"));
        const QString kept = files_.filePath(QStringLiteral("kept.vxs"));
        for (const QString& f : {a, b, kept}) QFile::remove(f);

        Boxes boxes;
        StartOnA(a, b);
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        const QString original = e.fingerprint();
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));

        const QString told = U("編集を終えるとファイル「B.vxs」を開きます");
        struct AtQuestion {
            QString path, title, fingerprint;
            int16_t modified = -1;
            bool editorShown = true;
        } atQuestion;
        QPointer<QWidget> opened;
        auto whileOpen = [&](QWidget& window) {
            opened = &window;
            QVERIFY(window.isVisible());
            if (e.change) e.change(window);
            SecondStart second(b);
            QVERIFY(second.started());
            // Handed over: the file waits, named in the status bar; the
            // editor is in front and still on A.
            QTRY_VERIFY_WITH_TIMEOUT(!w.pendingHandOvers().isEmpty() || g_mai.g_docPath != a, 30000);
            QCOMPARE(g_mai.g_docPath, a);
            QCOMPARE(w.pendingHandOvers(), QStringList{b});
            QCOMPARE(C("Message").caption(), told);
            QTRY_VERIFY_WITH_TIMEOUT(second.ended(), 30000);
            QCOMPARE(second.exitCode(), 0);
            QVERIFY(window.isVisible());
            QTRY_COMPARE(QApplication::activeWindow(), &window);
            QVERIFY(!C("FileMenu").enabled() || g_drw.g_scheduleActive != 0);

            // The question about A's changes is answered (Yes with a new
            // name); what it was asked over is kept.
            boxes.answers = {saveFirst ? Plt::MsgAnswer::Yes : Plt::MsgAnswer::Cancel};
            boxes.onAsk = [&](const Plt::MessageRequest&) {
                if (atQuestion.modified >= 0) return;
                atQuestion = {g_mai.g_docPath, w.windowTitle(), e.fingerprint(), g_mai.g_docModified,
                              opened && opened->isVisible()};
            };
            FileDialogs().qvFileInput = [&](QvFileRequest& r) {
                r.file = kept;
                return int16_t(1);
            };
            Click(window, ok ? e.ok : e.cancel);
        };
        if (!e.modal) {
            QWidget* window = e.open();
            QVERIFY2(window, e.name);
            whileOpen(*window);
        } else {
            Plt::ScriptedModalForms dialog({[&](QDialog& d) { whileOpen(d); }});
            e.open();
            QCOMPARE(dialog.shown(), 1);
        }
        QVERIFY(!QTest::currentTestFailed());

        QTRY_VERIFY_WITH_TIMEOUT(w.pendingHandOvers().isEmpty(), 30000);
        FileDialogs().qvFileInput = nullptr;
        boxes.onAsk = nullptr;
        QVERIFY(!opened || !opened->isVisible());
        if (ok) {
            // OK changed A and marked it; the question came after the editor
            // had gone, over A.
            QCOMPARE(Texts(boxes.asked), QStringList{U("ファイルを開く前に、変更を保存しますか？")});
            QCOMPARE(atQuestion.path, a);
            QCOMPARE(atQuestion.modified, int16_t(1));
            QCOMPARE(atQuestion.title, Cmd_WindowCaption(a, 1, 0));
            QVERIFY(atQuestion.fingerprint != original);
            QVERIFY(!atQuestion.editorShown);
        } else {
            QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
        }
        // The waiting words are gone and files can be opened again.
        QVERIFY(C("Message").caption() != told);
        QVERIFY(C("FileMenu").enabled());
        if (saveFirst) {
            // B as its file holds it, unchanged.
            QCOMPARE(g_mai.g_docPath, b);
            QCOMPARE(g_mai.g_docModified, int16_t(0));
            QCOMPARE(w.windowTitle(), Cmd_WindowCaption(b, 0, 0));
            QCOMPARE(e.fingerprint(), original);
        } else {
            // A stays, changed and marked.
            QCOMPARE(g_mai.g_docPath, a);
            QCOMPARE(g_mai.g_docModified, int16_t(1));
            QCOMPARE(w.windowTitle(), Cmd_WindowCaption(a, 1, 0));
            QCOMPARE(e.fingerprint(), atQuestion.fingerprint);
        }
        // A's change went into the file saved at the question.
        if (ok && saveFirst) {
            g_maiHooks.openFileByPath(kept, 0);
            QCOMPARE(g_mai.g_docPath, kept);
            QCOMPARE(e.fingerprint(), atQuestion.fingerprint);
            QCOMPARE(boxes.asked.size(), 1);
        } else {
            QVERIFY(!QFileInfo::exists(kept));
        }

        // The program quits, with its question and nothing else.
        const int before = int(boxes.asked.size());
        boxes.answers = {saveFirst ? Plt::MsgAnswer::Yes : Plt::MsgAnswer::No};
        QVERIFY(C("QuitMenu").shownEnabled());
        QVERIFY(Run("QuitMenu"));
        QVERIFY(w.ended());
        // Whatever the quit left queued has run.
        QCoreApplication::processEvents();
        QCOMPARE(Texts(boxes.asked.mid(before)),
                 QStringList{saveFirst ? U("終了します。よろしいですか？") : U("終了する前に変更を保存しますか？")});
        QVERIFY(!opened || !opened->isVisible());
    }

    // While the timeline editor works on a walk path the File menu stays on
    // for saving, outputs and printing, but what would replace the scene the
    // editor works on is off: New, Open, the recent files, the auto-saved
    // copies. Run all the same (a key, an action left from before), such a
    // command does nothing. After the editor's Cancel they are back.
    void replacingCommandsWaitForTheTimeline_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("index");
        QTest::newRow("new") << QStringLiteral("InitMenu") << -1;
        QTest::newRow("open") << QStringLiteral("OpenMenu") << -1;
        QTest::newRow("recent file") << QStringLiteral("OpenFileName") << 1;
        QTest::newRow("auto-saved copy") << QStringLiteral("AutoSaveFile") << 0;
    }
    void replacingCommandsWaitForTheTimeline() {
        QFETCH(QString, item);
        QFETCH(int, index);
        const QByteArray name = item.toLatin1();
        const QString copy = files_.filePath(QStringLiteral("copy.vxs"));
        QFile::remove(copy);
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        // B among the recent files after A; an auto-saved copy of A's scene.
        g_maiHooks.openFileByPath(B(), 0);
        g_maiHooks.openFileByPath(A(), 0);
        QCOMPARE(g_mai.g_docPath, A());
        // (The copy is offered as after a run that ended abnormally.)
        QVERIFY(OfferAutoSavedCopy(copy));
        // New makes an empty scene without the start panel.
        setstore::Key("Environment").setNumber("WizardMenuShow", 0);
        int browsed = 0;
        FileDialogs().qvmFileSelect = [&](QvmFileChoice& choice, int16_t, int16_t) {
            ++browsed;
            choice.folder = files_.path() + u'/';
            choice.fileName = QStringLiteral("B.vxs");
            choice.dataOffset = fil::LeadingBitmapSize(B());
            return int16_t(1);
        };
        UiControl& control = Ui()[Ctl(name.constData(), index)];
        auto* action = qobject_cast<QAction*>(control.object());
        QVERIFY(action);
        QVERIFY(action->isEnabled());

        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        QPointer<ScheduleForm> timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(Vxi_GetPathNum(), 1);
        QVERIFY(C("FileMenu").enabled());
        for (const char* on : {"WriteMenu_0", "WriteMenu_1", "ImageWriteMenu", "OutputFileMenu", "CopyClipboardMenu",
                               "PrintMenu", "PrintPersMenu", "QuitMenu"})
            QVERIFY2(C(on).shownEnabled(), on);
        QVERIFY(!control.enabled());
        QVERIFY(!action->isEnabled());
        Run(name.constData(), index);
        QCOMPARE(g_mai.g_docPath, A());
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(Vxi_GetPathNum(), 1);
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(browsed, 0);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));

        // The editor's Cancel: the path goes, the command is back and acts.
        Click(*timeline, "CancelCmd");
        QVERIFY(!timeline || !timeline->isVisible());
        QCOMPARE(Vxi_GetPathNum(), 0);
        QVERIFY(control.enabled());
        QVERIFY(action->isEnabled());
        Run(name.constData(), index);
        if (item == QLatin1String("InitMenu")) {
            QCOMPARE(g_mai.g_docPath, QString());
            QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        } else if (item == QLatin1String("AutoSaveFile")) {
            QCOMPARE(g_mai.g_docPath, QString());
            QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        } else {
            QCOMPARE(g_mai.g_docPath, B());
        }
        QCOMPARE(browsed, item == QLatin1String("OpenMenu") ? 1 : 0);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
        FileDialogs().qvmFileSelect = nullptr;
        Q_UNUSED(w);
    }

    // Two editors open together, the timeline editor on a walk path and one
    // opened over it, closed in either order: a file handed over meanwhile
    // waits until both have closed, the File menu stays without its
    // replacing commands, and the editor that stays keeps its state. Then
    // the file opens, after the question about A's changes, and holds what
    // its own file holds.
    void editorsOpenTogetherHoldTheFile_data() {
        QTest::addColumn<int>("editor");
        QTest::addColumn<bool>("timelineFirst");
        for (int i = 0; i < int(OverTimelineEditors().size()); ++i) {
            const OverTimeline& e = OverTimelineEditors()[std::size_t(i)];
            QTest::addRow("%s closes first", e.name) << i << false;
            if (e.timelineClosesFirst) QTest::addRow("%s, the timeline editor closes first", e.name) << i << true;
        }
    }
    void editorsOpenTogetherHoldTheFile() {
        QFETCH(int, editor);
        QFETCH(bool, timelineFirst);
        const OverTimeline& e = OverTimelineEditors()[std::size_t(editor)];
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        const QString original = e.fingerprint();
        if (e.before) e.before();
        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        QPointer<ScheduleForm> timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        // The other editor opens, makes its change, and a file is handed
        // over; then one of the two closes with its OK. A modal dialog (one
        // whose window is null) does all of it while it is open.
        QPointer<QWidget> other;
        QPointer<QTimer> retries;
        std::unique_ptr<QSignalSpy> tries;
        auto whileBothOpen = [&](QWidget& window) {
            other = &window;
            QVERIFY2(window.isVisible(), e.name);
            QCOMPARE(g_cmd.g_editState, e.holds);
            if (e.change) e.change(window);
            SecondStart second(B());
            QVERIFY(second.started());
            QTRY_VERIFY_WITH_TIMEOUT(!w.pendingHandOvers().isEmpty() || g_mai.g_docPath != A(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(second.ended(), 30000);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(w.pendingHandOvers(), QStringList{B()});
            retries = w.findChild<QTimer*>(QStringLiteral("HandOverTimer"));
            QVERIFY(retries);
            tries = std::make_unique<QSignalSpy>(retries.data(), &QTimer::timeout);
            if (timelineFirst)
                Click(*timeline, "OKCmd");
            else if (e.ok)
                Click(window, e.ok);
            else
                window.close();
        };
        if (!e.modal) {
            QWidget* window = e.open();
            QVERIFY2(window, e.name);
            whileBothOpen(*window);
        } else {
            Plt::ScriptedModalForms dialog({[&](QDialog& d) { whileBothOpen(d); }});
            e.open();
            QCOMPARE(dialog.shown(), 1);
        }
        QVERIFY(!QTest::currentTestFailed());
        QPointer<QWidget> staying = timelineFirst ? other.data() : static_cast<QWidget*>(timeline.data());
        QVERIFY(staying && staying->isVisible());
        QVERIFY(timelineFirst ? (!timeline || !timeline->isVisible()) : (!other || !other->isVisible()));
        QCOMPARE(g_cmd.g_editState, timelineFirst ? e.holds : e.after);
        // The waiting file has been tried again meanwhile, and still waits.
        QTRY_VERIFY_WITH_TIMEOUT(tries->count() >= 2, 30000);
        QCOMPARE(w.pendingHandOvers(), QStringList{B()});
        QCOMPARE(g_mai.g_docPath, A());
        for (const char* item : {"InitMenu", "OpenMenu", "OpenFileName_0"}) QVERIFY2(!C(item).enabled(), item);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));

        // The other one closes: B opens after the question about A's changes.
        boxes.answers = {Plt::MsgAnswer::No};
        if (!timelineFirst)
            Click(*staying, "OKCmd");
        else if (e.ok)
            Click(*staying, e.ok);
        else
            staying->close();
        QVERIFY(!staying || !staying->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w.pendingHandOvers().isEmpty(), 30000);
        QCOMPARE(Texts(boxes.asked), QStringList{U("ファイルを開く前に、変更を保存しますか？")});
        QCOMPARE(g_mai.g_docPath, B());
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        // B as its file holds it: nothing of A's editors went into it.
        QCOMPARE(e.fingerprint(), original);
        QCOMPARE(Vxi_GetPathNum(), 0);
        QVERIFY(C("FileMenu").enabled());
        for (const char* item : {"InitMenu", "OpenMenu", "OpenFileName_0"}) QVERIFY2(C(item).enabled(), item);
    }

    // The editors of select mode and of the view state (placement, shape
    // editing, sensors, the numeric viewpoint, colour editing and picking)
    // are not offered while the timeline editor holds the window in its view
    // state, whatever was selected before it opened; nor is select mode.
    void selectModeEditorsWaitForTheTimeline_data() {
        QTest::addColumn<int>("selection");  // 0 none, 1 the parts item, 2 its shape
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::newRow("placement") << 1 << "EditMenu" << "AllocateMenu";
        QTest::newRow("shape editing") << 2 << "EditMenu" << "AllocateMenu";
        QTest::newRow("sensors") << 0 << "EditMenu" << "SensorSet";
        QTest::newRow("numeric viewpoint") << 0 << "ViewMenu" << "ViewNumericSet";
        QTest::newRow("colour editing") << 2 << "EditMenu" << "SetColorMenu";
        QTest::newRow("colour picking") << 0 << "EditMenu" << "ColorPickMenu";
    }
    void selectModeEditorsWaitForTheTimeline() {
        QFETCH(int, selection);
        QFETCH(QString, menu);
        QFETCH(QString, item);
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        if (selection == 1) SelectFirstParts();
        if (selection == 2) SelectFirstShape();
        QVERIFY(C(item.toLatin1().constData()).shownEnabled());
        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        QPointer<ScheduleForm> timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        QVERIFY(C(menu.toLatin1().constData()).enabled());
        QVERIFY(!C(item.toLatin1().constData()).shownEnabled());
        QVERIFY(!C("EditModeMenu").shownEnabled());
        Click(*timeline, "CancelCmd");
        QVERIFY(!timeline || !timeline->isVisible());
        QVERIFY(C("EditModeMenu").shownEnabled());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
    }

    // The timeline editor does not open over another editor, which holds the
    // window in its own state: the walk panel's edit button is off while one
    // is open, and the commands that open the timeline editor do nothing.
    void timelineWaitsForAnotherEditor_data() {
        QTest::addColumn<int>("editor");
        for (int i = 0; i < int(Editors().size()); ++i) {
            const Editor& e = Editors()[std::size_t(i)];
            if (!e.modal && QByteArray(e.name) != "timeline" && QByteArray(e.name) != "action editor")
                QTest::newRow(e.name) << i;
        }
    }
    void timelineWaitsForAnotherEditor() {
        QFETCH(int, editor);
        const Editor& e = Editors()[std::size_t(editor)];
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        // A walk path of A's.
        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        QVERIFY(ScheduleForm::instance());
        Click(*ScheduleForm::instance(), "OKCmd");
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(Vxi_GetPathNum(), 1);
        QVERIFY(C("PathEditCmd").shownEnabled());

        QPointer<QWidget> window = e.open();
        QVERIFY2(window && window->isVisible(), e.name);
        const int16_t state = g_cmd.g_editState;
        QVERIFY(!C("PathEditCmd").shownEnabled());
        Run("PathBy", 0);
        Run("Path");
        Run("NewPath");
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(g_cmd.g_editState, state);
        QVERIFY(window && window->isVisible());

        Click(*window, e.cancel);
        QVERIFY(!window || !window->isVisible());
        QVERIFY(C("PathEditCmd").shownEnabled());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
    }

    // The close button of the main window while an editor is open: the
    // program stays, the editor comes to the front and the status bar says
    // why. Once the editor has closed, the button quits as ever.
    void closeButtonWaitsForTheEditor_data() {
        QTest::addColumn<int>("editor");
        for (int i = 0; i < int(Editors().size()); ++i)
            if (!Editors()[std::size_t(i)].modal) QTest::newRow(Editors()[std::size_t(i)].name) << i;
    }
    void closeButtonWaitsForTheEditor() {
        QFETCH(int, editor);
        const Editor& e = Editors()[std::size_t(editor)];
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        QPointer<QWidget> window = e.open();
        QVERIFY2(window && window->isVisible(), e.name);
        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QVERIFY(!CloseButton(w));
        QVERIFY(!w.ended());
        QVERIFY(w.isVisible());
        QVERIFY(window && window->isVisible());
        QCOMPARE(C("Message").caption(), U("編集を終えてから終了してください"));
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));

        Click(*window, e.cancel);
        QVERIFY(!window || !window->isVisible());
        // The editor has gone, and with it the words that the program waits.
        QVERIFY(C("Message").caption() != U("編集を終えてから終了してください"));
        boxes.answers = {Plt::MsgAnswer::Yes};
        QVERIFY(CloseButton(w));
        QVERIFY(w.ended());
        QCOMPARE(Texts(boxes.asked), QStringList{U("終了します。よろしいですか？")});
    }

    // An auto-save while a handed-over file waits for the timeline editor:
    // its words stand in the status bar a while, then the words about the
    // waiting file come back; they go once the file opens.
    void waitingFileIsNamedAgainAfterAnAutoSave() {
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        Plt::ManualClock clock;
        QVERIFY(Run("NewPath"));
        QPointer<ScheduleForm> form = ScheduleForm::instance();
        QVERIFY(form && form->isVisible());
        w.receiveHandOver(B());
        const QString told = U("編集を終えるとファイル「B.vxs」を開きます");
        QCOMPARE(C("Message").caption(), told);

        // Unsaved changes and a due auto-save, which the next change of the
        // edit state runs.
        Cmd_MarkDocModified();
        AutoSave().g_autoSaveDue = 1;
        Cmd_SetEditState(g_cmd.g_editState);
        QCOMPARE(AutoSave().g_autoSaveDue, int16_t(0));
        QVERIFY2(C("Message").caption().startsWith(U("自動保存しました[")), qPrintable(C("Message").caption()));
        QCOMPARE(w.pendingHandOvers(), QStringList{B()});
        clock.advance(3000);
        QTRY_COMPARE_WITH_TIMEOUT(C("Message").caption(), told, 30000);
        QVERIFY(form && form->isVisible());

        // Cancel: the file opens (A's changes not saved) and the words go.
        boxes.answers = {Plt::MsgAnswer::No};
        Click(*form, "CancelCmd");
        QTRY_VERIFY_WITH_TIMEOUT(w.pendingHandOvers().isEmpty(), 30000);
        QCOMPARE(Texts(boxes.asked), QStringList{U("ファイルを開く前に、変更を保存しますか？")});
        QCOMPARE(g_mai.g_docPath, B());
        QVERIFY(C("Message").caption() != told);
    }

    // A print made while a handed-over file waits for the timeline editor,
    // carried out or cancelled: the print's last words stand in the status
    // bar a while, then the words about the waiting file come back.
    void waitingFileIsNamedAgainAfterAPrint_data() {
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }
    void waitingFileIsNamedAgainAfterAPrint() {
        QFETCH(bool, printed);
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        Plt::ManualClock clock;
        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        QPointer<ScheduleForm> form = ScheduleForm::instance();
        QVERIFY(form && form->isVisible());
        w.receiveHandOver(B());
        const QString told = U("編集を終えるとファイル「B.vxs」を開きます");
        QCOMPARE(C("Message").caption(), told);

        QTemporaryDir out;
        Prn::PdfPrinters printers({QStringLiteral("pdfA")}, out.path());
        {
            Plt::ScriptedModalForms print({[printed](QDialog& d) { Click(d, printed ? "OKCmd" : "CancelCmd"); }});
            QVERIFY(Choose("FileMenu", "PrintPersMenu"));
            QCOMPARE(print.shown(), 1);
        }
        QCOMPARE(printers.written().size(), printed ? 1 : 0);
        QCOMPARE(C("Message").caption(), printed ? U("印刷を終了しました") : U("印刷を中止しました"));
        QCOMPARE(w.pendingHandOvers(), QStringList{B()});
        QVERIFY(form && form->isVisible());
        clock.advance(3000);
        QTRY_COMPARE_WITH_TIMEOUT(C("Message").caption(), told, 30000);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));

        // Cancel: the file opens and the words go.
        Click(*form, "CancelCmd");
        QTRY_VERIFY_WITH_TIMEOUT(w.pendingHandOvers().isEmpty(), 30000);
        QCOMPARE(g_mai.g_docPath, B());
        QVERIFY(C("Message").caption() != told);
    }

    // A right-click menu open when a file is handed over: the file waits
    // until the menu has gone, and the entry chosen acts on the scene the
    // menu was made for.
    void handedOverFileWaitsForAnOpenMenu() {
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        SelectFirstParts();
        QMenu* menu = OpenMenuOfArea(w, 3);
        QVERIFY(menu);
        auto* remove = qobject_cast<QAction*>(C("DemandMenuEntry_13").object());
        QVERIFY(remove && remove->isVisible());
        QCOMPARE(remove->text(), U("削除"));

        SecondStart second(B());
        QVERIFY(second.started());
        QTRY_VERIFY_WITH_TIMEOUT(!w.pendingHandOvers().isEmpty() || g_mai.g_docPath != A(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), 30000);
        QCOMPARE(second.exitCode(), 0);
        auto* retries = w.findChild<QTimer*>(QStringLiteral("HandOverTimer"));
        QVERIFY(retries);
        QSignalSpy tries(retries, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(tries.count() >= 2, 30000);
        QCOMPARE(w.pendingHandOvers(), QStringList{B()});
        QCOMPARE(g_mai.g_docPath, A());
        QVERIFY(menu->isVisible());

        // The entry deletes A's parts item; then B opens (A, empty now, asks
        // nothing).
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        QVERIFY(!menu->isVisible());
        QCOMPARE(g_mai.g_docPath, A());
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(w.pendingHandOvers().isEmpty(), 30000);
        QCOMPARE(g_mai.g_docPath, B());
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QVERIFY(g_cmd.g_editState != 15);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
    }

    // A menu made for a scene that was replaced while it was open (by any
    // road): its entry does nothing to the scene now open.
    void menuOfAReplacedSceneDoesNothing() {
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        SelectFirstParts();
        QMenu* menu = OpenMenuOfArea(w, 3);
        QVERIFY(menu);
        auto* remove = qobject_cast<QAction*>(C("DemandMenuEntry_13").object());
        QVERIFY(remove && remove->isVisible());
        g_maiHooks.openFileByPath(B(), 0);
        QCOMPARE(g_mai.g_docPath, B());
        const int16_t state = g_cmd.g_editState;
        if (menu->isVisible())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        else
            remove->trigger();
        QCOMPARE(g_cmd.g_editState, state);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
    }

    // Under the timeline editor on a walk path the window stays in the
    // editor's view state: select mode is not offered, and a print (even a
    // cancelled one), a parts import and walk-through return to it when
    // they end. The Edit menu then offers no shape or sensor command, and a
    // click on a part asks the engine about no part: no box, no mark.
    void commandsUnderTheTimelineKeepItsState_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("select mode") << QStringLiteral("EditModeMenu");
        QTest::newRow("print, cancelled") << QStringLiteral("PrintPersMenu");
        QTest::newRow("parts import") << QStringLiteral("ReadQvMenu");
        QTest::newRow("parts import, cancelled") << QStringLiteral("ReadQvMenu, cancelled");
        QTest::newRow("parts import, Escape") << QStringLiteral("ReadQvMenu, Escape");
        QTest::newRow("walk-through") << QStringLiteral("StartWalkThrough");
    }
    void commandsUnderTheTimelineKeepItsState() {
        QFETCH(QString, command);
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        const QPoint part = PartPoint(w, 3);
        QVERIFY(!part.isNull());
        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        QPointer<ScheduleForm> timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        const int16_t modified = g_mai.g_docModified;

        if (command == QLatin1String("EditModeMenu")) {
            // Not offered (menu, tool button; the views have no menu in this
            // state); run all the same, it leaves the state alone.
            QVERIFY(C("EditMenu").enabled());
            QVERIFY(!C("EditModeMenu").shownEnabled());
            QVERIFY(!C("EditModeMenuTB").shownEnabled());
            AreasTakePresses(w, 3);
            QVERIFY(!OpenMenuOfArea(w, 3));
            Run("EditModeMenu");
        } else if (command == QLatin1String("PrintPersMenu")) {
            QVERIFY(C("FileMenu").enabled() && C("PrintPersMenu").shownEnabled());
            Plt::ScriptedModalForms print({[](QDialog& d) { d.reject(); }});
            Run("PrintPersMenu");
            QCOMPARE(print.shown(), 1);
        } else if (command.startsWith(QLatin1String("ReadQvMenu, "))) {
            // The parts browser, ended without a file.
            QVERIFY(C("FileMenu").enabled() && C("ReadQvMenu").shownEnabled());
            Run("ReadQvMenu");
            QPointer<FileSelectForm> browser = FileSelectForm::instance();
            QVERIFY(browser && browser->isVisible());
            QCOMPARE(g_cmd.g_editState, int16_t(11));
            if (command.endsWith(QLatin1String("cancelled"))) {
                Click(*browser, "CancelCommand");
            } else {
                browser->activateWindow();
                QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), browser.data(), 30000);
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == browser ? focus : browser.data(), Qt::Key_Escape);
            }
            QVERIFY(!browser || !browser->isVisible());
        } else if (command == QLatin1String("ReadQvMenu")) {
            QVERIFY(C("FileMenu").enabled() && C("ReadQvMenu").shownEnabled());
            FileDialogs().qvmFileSelect = [this](QvmFileChoice&, int16_t, int16_t) {
                Mai_ReadQvFile(files_.path() + u'/', QStringLiteral("B.vxs"), fil::LeadingBitmapSize(B()));
                return int16_t(2);
            };
            Run("ReadQvMenu");
            FileDialogs().qvmFileSelect = nullptr;
            QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        } else {
            QVERIFY(C("WalkThroughMenu").enabled() && C("StartWalkThrough").shownEnabled());
            Run("StartWalkThrough");
            QCOMPARE(g_cmd.g_editState, int16_t(15));
            QVERIFY(C("StopWalkThrough").shownEnabled());
            Run("StopWalkThrough");
        }
        QVERIFY(timeline && timeline->isVisible());
        const int16_t before = g_mai.g_docModified;
        QVERIFY(command == QLatin1String("ReadQvMenu") || before == modified);
        // The status bar says nothing of a select mode the window is not in.
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        QVERIFY2(C("Message").caption() != U("形状を選択可能なモードに設定しました"),
                 qPrintable(C("Message").caption()));
        const QString title = w.windowTitle();
        ClickArea(w, 3, part);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
        QCOMPARE(g_mai.g_docModified, before);
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        for (const char* item : {"ModelCreateMenu", "OpenWindowMode", "SetColorMenu", "SensorSet", "EditModeMenu"})
            QVERIFY2(!C(item).shownEnabled(), item);

        // The editor's OK ends it as ever: the window is free again.
        Click(*timeline, "OKCmd");
        QVERIFY(!timeline || !timeline->isVisible());
        QVERIFY(C("EditModeMenu").shownEnabled());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
    }

    // What the timeline editor works on is not deleted or renamed under it:
    // with the editor open on a walk path, the Walk-through menu's path
    // removal and the hierarchy window's Delete and Rename on that path are
    // off and do nothing, so the editor's OK or Cancel puts back no name
    // over one the user typed; with the editor on a part's action, the
    // hierarchy window's Cut and Delete on that part, on the group it lies
    // in and on that group's parent are off and do nothing. Once the editor
    // has closed they act again, and the editor opens on the new name.
    void whatTheTimelineHoldsIsNotDeleted_data() {
        QTest::addColumn<QString>("ending");  // how the editor on the path ends
        QTest::newRow("OK") << QStringLiteral("OKCmd");
        QTest::newRow("Cancel") << QStringLiteral("CancelCmd");
    }
    void whatTheTimelineHoldsIsNotDeleted() {
        QFETCH(QString, ending);
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        // The part whose action is edited lies in a group, in the part of A.
        const int32_t group = Vxi_CreateChildParts(FirstParts());
        const int32_t edited = Vxi_CreateChildParts(group);
        QVERIFY(group >= 0 && edited >= 0);
        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        Click(*ScheduleForm::instance(), "OKCmd");
        QCOMPARE(Vxi_GetPathNum(), 1);
        QVERIFY(C("RemoveLead").shownEnabled());

        // The walk path.
        QVERIFY(Choose("WalkThroughMenu", "Path"));
        QPointer<ScheduleForm> timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        const int32_t lead = timeline->lead();
        QVERIFY(lead >= 2);
        const QString named = PathName(lead);
        QVERIFY(!named.isEmpty());
        QVERIFY(C("WalkThroughMenu").enabled());
        QVERIFY(!C("RemoveLead").shownEnabled());
        {
            Plt::ScriptedModalForms removal({[](QDialog& d) { Click(d, "RemoveCmd"); }});
            Run("RemoveLead");
            QCOMPARE(removal.shown(), 0);
        }
        QVERIFY(Choose("LevelMenu", "PartsLevelViewMenu"));
        Lev_WindowForm* tree = Lev_WindowForm::instance();
        QVERIFY(tree);
        QTreeWidgetItem* path = Tre_FindNode(QStringLiteral("WP%1").arg(lead));
        QVERIFY(path);
        tree->selectNode(path);
        Tre_UpdateNodeMenus(0);
        const auto rename = [&](const QString& name) {
            return Plt::ScriptedModalForms({[name](QDialog& d) {
                Find<QLineEdit>(d, "NameText")->setText(name);
                Click(d, "OKCmd");
            }});
        };
        for (const char* entry : {"DeleteMenu", "NameEdit"}) {
            QVERIFY2(!tree->action(QString::fromLatin1(entry))->isEnabled(), entry);
            Plt::ScriptedModalForms forms = rename(U("玄関から"));
            tree->runCommand(QString::fromLatin1(entry));
            QCOMPARE(forms.shown(), 0);
            QCOMPARE(Vxi_GetPathNum(), 1);
            QCOMPARE(PathName(lead), named);
            QVERIFY(Tre_FindNode(QStringLiteral("WP%1").arg(lead)));
        }
        // The editor goes on with its path: its end asks nothing.
        Click(*timeline, qPrintable(ending));
        QVERIFY(!timeline || !timeline->isVisible());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
        QCOMPARE(Vxi_GetPathNum(), 1);
        QCOMPARE(PathName(lead), named);
        for (const char* entry : {"DeleteMenu", "NameEdit"})
            QVERIFY2(tree->action(QString::fromLatin1(entry))->isEnabled(), entry);
        // Free again: the rename takes, and the editor opens on the new name
        // and keeps it.
        {
            Plt::ScriptedModalForms forms = rename(U("玄関から"));
            tree->runCommand(QStringLiteral("NameEdit"));
            QCOMPARE(forms.shown(), 1);
        }
        QCOMPARE(PathName(lead), U("玄関から"));
        tree->runCommand(QStringLiteral("PartsEnd"));  // the Walk-through menu is off beside it
        QTRY_VERIFY(!Lev_WindowForm::instance());
        QVERIFY(Choose("WalkThroughMenu", "Path"));
        timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(Find<QComboBox>(*timeline, "WalkNameCombo")->currentText(), U("玄関から"));
        Click(*timeline, qPrintable(ending));
        QVERIFY(!timeline || !timeline->isVisible());
        QCOMPARE(PathName(lead), U("玄関から"));

        // The part's action, opened from the hierarchy window: the part, the
        // group it lies in and the group's parent.
        QVERIFY(Choose("LevelMenu", "PartsLevelViewMenu"));
        tree = Lev_WindowForm::instance();
        QVERIFY(tree);
        QTreeWidgetItem* editedNode = Tre_FindNode(QStringLiteral("P%1").arg(edited));
        QVERIFY(editedNode);
        tree->selectNode(editedNode);
        Tre_UpdateNodeMenus(0);
        QVERIFY(tree->action(QStringLiteral("ModelActionMenu"))->isEnabled());
        tree->runCommand(QStringLiteral("ModelActionMenu"));
        timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(timeline->part(), edited);
        for (const int32_t held : {edited, group, FirstParts()}) {
            QTreeWidgetItem* node = Tre_FindNode(QStringLiteral("P%1").arg(held));
            QVERIFY(node);
            tree->selectNode(node);
            Tre_UpdateNodeMenus(0);
            for (const char* entry : {"DeleteMenu", "PartsCut"}) {
                const QString what = QStringLiteral("%1 on part %2").arg(QString::fromLatin1(entry)).arg(held);
                QVERIFY2(!tree->action(QString::fromLatin1(entry))->isEnabled(), qPrintable(what));
                tree->runCommand(QString::fromLatin1(entry));
                QCOMPARE(Vxi_GetChildPartsNum(0), 1);
                QCOMPARE(Vxi_GetChildPartsNum(FirstParts()), 1);
                QCOMPARE(Vxi_GetChildPartsIndex(FirstParts(), 0), group);
                QCOMPARE(Vxi_GetChildPartsNum(group), 1);
                QCOMPARE(Vxi_GetChildPartsIndex(group, 0), edited);
                for (const int32_t p : {edited, group, FirstParts()}) {
                    int32_t shown = 0;
                    Vxi_GetPartsDisp(p, &shown);
                    QVERIFY2(shown == 1, qPrintable(what));
                }
            }
        }
        Click(*timeline, "OKCmd");
        QVERIFY(!timeline || !timeline->isVisible());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
        // Free again: the group goes.
        tree->selectNode(Tre_FindNode(QStringLiteral("P%1").arg(group)));
        Tre_UpdateNodeMenus(0);
        QVERIFY(tree->action(QStringLiteral("DeleteMenu"))->isEnabled());
        tree->runCommand(QStringLiteral("DeleteMenu"));
        QCOMPARE(Vxi_GetChildPartsNum(FirstParts()), 0);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
    }

    // A file handed over while a mouse button is held in a view waits for
    // the button's release, as it waits for an open menu: the drag belongs
    // to the scene it began on. And a scene that loads while a button is
    // down starts with no drag: moving the pointer over it afterwards flies
    // no camera and marks nothing.
    void handedOverFileWaitsForAHeldButton() {
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        DrawArea* perspective = w.drawArea(3);
        const QPoint from = perspective->rect().center();
        AreasTakePresses(w, 3);
        QTest::mousePress(perspective, Qt::LeftButton, {}, from);

        SecondStart second(B());
        QVERIFY(second.started());
        QTRY_VERIFY_WITH_TIMEOUT(!w.pendingHandOvers().isEmpty() || g_mai.g_docPath != A(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), 30000);
        auto* retries = w.findChild<QTimer*>(QStringLiteral("HandOverTimer"));
        QVERIFY(retries);
        QSignalSpy tries(retries, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(tries.count() >= 2, 30000);
        QCOMPARE(w.pendingHandOvers(), QStringList{B()});
        QCOMPARE(g_mai.g_docPath, A());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));

        // The drag flies A's camera; the release lets B in, after the
        // question about A's changes.
        QTest::mouseMove(perspective, from + QPoint(40, 25));
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        boxes.answers = {Plt::MsgAnswer::No};
        QTest::mouseRelease(perspective, Qt::LeftButton, {}, from + QPoint(40, 25));
        QTRY_VERIFY_WITH_TIMEOUT(w.pendingHandOvers().isEmpty(), 30000);
        QCOMPARE(Texts(boxes.asked), QStringList{U("ファイルを開く前に、変更を保存しますか？")});
        QCOMPARE(g_mai.g_docPath, B());
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        const QString view = CurrentView();
        HoverArea(w, 3, from + QPoint(-30, 10));
        HoverArea(w, 3, from + QPoint(20, -15));
        QCOMPARE(CurrentView(), view);
        QCOMPARE(g_mai.g_docModified, int16_t(0));

        // A scene opened (by a road that does not wait) while the button is
        // down: the press stays with the scene it was made on.
        AreasTakePresses(w, 3);
        QTest::mousePress(perspective, Qt::LeftButton, {}, from);
        QTest::mouseMove(perspective, from + QPoint(30, 0));
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        boxes.answers = {Plt::MsgAnswer::No};
        g_maiHooks.openFileByPath(A(), 0);
        QCOMPARE(g_mai.g_docPath, A());
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        const QString opened = CurrentView();
        QTest::mouseMove(perspective, from + QPoint(-30, 20));
        QTest::mouseRelease(perspective, Qt::LeftButton, {}, from + QPoint(-30, 20));
        HoverArea(w, 3, from + QPoint(10, 30));
        QCOMPARE(CurrentView(), opened);
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        QCOMPARE(w.windowTitle(), Cmd_WindowCaption(A(), 0, 0));
        QCOMPARE(boxes.asked.size(), 2);
    }

    // The timeline editor's page switched while another editor is open over
    // it: the window stays in the front editor's state (its menus), and
    // takes the page's state when that editor closes.
    void timelinePageSwitchUnderAnotherEditor() {
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        const int32_t lead = TwoKeyWalkPath();
        QVERIFY(lead >= 2);
        Vxi_SetPathAction(lead, Vxi_CreatePathAction(lead), 0.5, FirstParts());
        QVERIFY(C("WalkThroughMenu").enabled());
        Run("Path");
        QPointer<ScheduleForm> timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(timeline->partRows(), (std::vector<int32_t>{FirstParts()}));
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        QVERIFY(Choose("EnvironmentMenu", "LightMenu"));
        QPointer<QWidget> light = g_lgt.editor;
        QVERIFY(light && light->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(6));

        for (int page : {1, 0, 1}) {
            timeline->switchPage(page);
            QCOMPARE(timeline->page(), page);
            QCOMPARE(g_cmd.g_editState, int16_t(6));
            for (const char* menu : {"FileMenu", "EditMenu", "ViewMenu", "WalkThroughMenu"})
                QVERIFY2(!C(menu).enabled(), menu);
        }
        Click(*light, "OKCmd");
        QVERIFY(!light || !light->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(3));
        QVERIFY(!C("FileMenu").enabled());
        timeline->switchPage(0);
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        QVERIFY(C("FileMenu").enabled());
        Click(*timeline, "CancelCmd");
        QVERIFY(!timeline || !timeline->isVisible());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));
    }

    // The easy viewpoint opened from the timeline editor's key track twice
    // (its Edit command, then a double click on the key while it is open)
    // and closed once: the timeline editor still holds the scene (the
    // replacing commands stay off, a handed-over file waits, the close
    // button does not quit); its own OK then lets the file in.
    void viewpointOpenedTwiceOverTheTimeline() {
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        QVERIFY(Choose("WalkThroughMenu", "NewPath"));
        QPointer<ScheduleForm> timeline = ScheduleForm::instance();
        QVERIFY(timeline && timeline->isVisible());
        timeline->trackPress(ScheduleForm::KeyTrack, 0);
        QAction* edit = timeline->menuAction(QStringLiteral("ViewEditMenu"));
        QVERIFY(edit->isEnabled());
        edit->trigger();
        QPointer<Viw_EasyForm> easy = g_viw.easyForm.data();
        QVERIFY(easy && easy->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(7));
        auto* keys = timeline->findChild<QWidget*>(QStringLiteral("RoutePicture_0"));
        QVERIFY(keys);
        const QPoint key(timeline->cellWidth() / 2, timeline->cellHeight() / 2);
        // A double click as the window system delivers it: press, release,
        // the second press, release.
        QTest::mouseClick(keys, Qt::LeftButton, {}, key);
        QTest::mouseDClick(keys, Qt::LeftButton, {}, key);
        QTest::mouseRelease(keys, Qt::LeftButton, {}, key);
        QVERIFY(easy && easy->isVisible());
        QCOMPARE(g_viw.easyForm.data(), easy.data());
        QCOMPARE(g_cmd.g_editState, int16_t(7));

        Click(*easy, "OKCmd");
        QTRY_VERIFY(!easy || !easy->isVisible());
        QVERIFY(timeline && timeline->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(14));
        for (const char* item : {"InitMenu", "OpenMenu", "OpenFileName_0"}) QVERIFY2(!C(item).enabled(), item);
        SecondStart second(B());
        QVERIFY(second.started());
        QTRY_VERIFY_WITH_TIMEOUT(!w.pendingHandOvers().isEmpty() || g_mai.g_docPath != A(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), 30000);
        auto* retries = w.findChild<QTimer*>(QStringLiteral("HandOverTimer"));
        QVERIFY(retries);
        QSignalSpy tries(retries, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(tries.count() >= 2, 30000);
        QCOMPARE(w.pendingHandOvers(), QStringList{B()});
        QCOMPARE(g_mai.g_docPath, A());
        w.activateWindow();
        QVERIFY(!CloseButton(w));
        QVERIFY(!w.ended());
        QVERIFY(timeline && timeline->isVisible());
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(Texts(boxes.asked).join(u'\n')));

        boxes.answers = {Plt::MsgAnswer::No};
        Click(*timeline, "OKCmd");
        QVERIFY(!timeline || !timeline->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w.pendingHandOvers().isEmpty(), 30000);
        QCOMPARE(g_mai.g_docPath, B());
        for (const char* item : {"InitMenu", "OpenMenu", "OpenFileName_0"}) QVERIFY2(C(item).enabled(), item);
    }

    // Walk-through opens no files: a file handed over while a walk path is
    // being recorded (walk-through and the recording started by their
    // commands) is refused with the program's words and not kept waiting.
    void handOverDuringARecordingIsRefused() {
        Boxes boxes;
        StartOnA(A(), B());
        if (QTest::currentTestFailed()) return;
        MainWindow& w = *start_->window;
        QVERIFY(C("StartWalkThrough").shownEnabled());
        QVERIFY(Run("StartWalkThrough"));
        QCOMPARE(g_cmd.g_editState, int16_t(15));
        QVERIFY(C("RegisterWalkThrough").shownEnabled());
        QVERIFY(Run("RegisterWalkThrough"));
        QVERIFY(g_walk.g_walkRecording != 0);
        QVERIFY(!C("FileMenu").enabled());

        SecondStart second(B());
        QVERIFY(second.started());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.asked.size(), 1, 30000);
        QCOMPARE(boxes.asked[0].text, U("ウォークスルー中はファイル操作はできません"));
        QVERIFY(w.pendingHandOvers().isEmpty());
        QCOMPARE(g_mai.g_docPath, A());
        QCOMPARE(g_cmd.g_editState, int16_t(15));
        QVERIFY(g_walk.g_walkRecording != 0);
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), 30000);
        QCOMPARE(second.exitCode(), 0);
    }
};

QTEST_MAIN(HandOverEditors)
#include "test_hand_over_editors.moc"
