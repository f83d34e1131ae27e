#include <QtTest>

#include <QProcess>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/sel_selection.h"
#include "core/utl_fatal.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "hierarchy/tre_tree.h"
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
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/schedule_form.h"
#include "walk/sensor_define_form.h"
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

QString Numbers(std::initializer_list<float> values) {
    QStringList out;
    for (float v : values) out << QString::number(double(v), 'f', 3);
    return out.join(u' ');
}

// The scene every row starts from: one parts item of the top level with a
// box of a colour of its own.
int32_t Parts() { return Vxi_GetChildPartsIndex(0, 0); }
int32_t Model() { return Vxi_GetPartsModelIndex(Parts()); }

void SelectParts() {
    Sel_Deselect();
    g_sel.g_currentParts = Parts();
    Vxi_SelectParts(g_sel.g_currentParts);
    Cmd_SetEditState(2);
}

void SelectShape() {
    Sel_Deselect();
    g_sel.g_currentModel = Model();
    g_sel.g_currentShape = 0;
    g_sel.g_currentShapeType = Vxi_GetShapeType(Model(), 0);
    Vxi_SelectShape(Model(), 0);
    Cmd_SetEditState(4);
}

QString FirstLight() {
    vxb::EngineString name;
    const int32_t index = Vxi_GetTopLightIndex(name.out());
    LightValues v{};
    if (index < 0 || Vxi_GetLight(index, &v, name.out()) != 0) return QStringLiteral("none");
    return Numbers({v.colour[0], v.colour[1], v.colour[2]});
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
         false, [](QWidget& w) { Type(w, "RGBValue_2", QStringLiteral("17")); }, "OKCmd", "CancelCmd", FirstLight},
        {"placement",
         [] {
             SelectParts();
             Run("AllocateMenu");
             return static_cast<QWidget*>(Prt_AllocateForm::instance());
         },
         false, [](QWidget& w) { Type(w, "LocateText_2", QStringLiteral("750")); }, "OKCmd", "CancelCmd",
         [] {
             float p[3], r[3], s[3];
             Vxi_GetPartsOffset(Parts(), p, r, s);
             return Numbers({p[0], p[1], p[2], r[2], s[0]});
         }},
        {"shape editing",
         [] {
             SelectShape();
             Run("AllocateMenu");
             return static_cast<QWidget*>(Mdl_OpenShapeForm());
         },
         false,
         [](QWidget& w) {
             QLineEdit* box = Find<QLineEdit>(w, "LocateText_2");
             box->setText(QStringLiteral("150"));
             QTest::keyClick(box, Qt::Key_Return);
         },
         "OKCmd", "CancelCmd",
         [] {
             float p[3], r[3], s[3];
             Vxi_GetShapeOffset(Model(), 0, p, r, s);
             return Numbers({p[0], p[1], p[2], s[0]});
         }},
        {"colour editing",
         [] {
             SelectShape();
             Run("SetColorMenu");
             return static_cast<QWidget*>(nullptr);
         },
         true,
         [](QWidget& w) { Type(w, "ValueText_0", QStringLiteral("10")); }, "OKCmd", "CancelCmd",
         [] {
             ColorValues v{};
             vxb::EngineString name;
             Vxi_GetColor(Vxi_GetShapeColor(Model(), 0), &v, name.out());
             return Numbers({v.diffuse[0], v.diffuse[1], v.diffuse[2]});
         }},
        {"timeline",
         [] {
             Run("NewPath");
             return static_cast<QWidget*>(ScheduleForm::instance());
         },
         false, nullptr, "OKCmd", "CancelCmd", [] { return QString::number(Vxi_GetPathNum()); }},
        {"action editor",
         [] {
             SelectParts();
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
         [] { return QStringLiteral("%1 %2").arg(Vxi_CheckAction(Model())).arg(Vxi_GetActionNum(Model())); }},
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
         "OKCmd", "CancelCmd",
         [] {
             float eye[3], dir[3], fov, roll, distance;
             vxb::EngineString name;
             Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, name.out());
             return Numbers({eye[0], eye[1], eye[2]});
         }},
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
         false, [](QWidget& w) { Type(w, "RGBValue_2", QStringLiteral("17")); }, "OKCmd", "CancelCmd", FirstLight},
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

private slots:
    void initTestCase() {
        QFile(install_.filePath("close1.wav")).open(QIODevice::WriteOnly);
        QFile(install_.filePath("close2.wav")).open(QIODevice::WriteOnly);
        box_.WriteMachine({{"Directories",
                            {QStringLiteral("\"InstallDir\"=sz:\"%1\"").arg(install_.path()),
                             QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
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
        start_ = std::make_unique<OpnStart>(Opn_Start({}));
        QVERIFY(start_->window);
        MainWindow& w = *start_->window;
        {
            const int32_t parts = Vxi_CreateChildParts(0), model = Vxi_CreateModel();
            Vxi_AddModel(parts, model);
            const int32_t shape = Vxi_CreateShape(model, 2);
            const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
            Vxi_SetShapeOffset(model, shape, at, turn, size);
            const int32_t colour = Vxi_CreateColor();
            ColorValues v{};
            vxb::EngineString none;
            Vxi_GetColor(colour, &v, none.out());
            v.diffuse[0] = v.diffuse[1] = v.diffuse[2] = 0.5f;
            v.opacity = 1;
            Vxi_SetColor(colour, &v, vxb::EngineText(U("壁")).c_str());
            Vxi_SetShapeColor(model, shape, colour);
        }
        SaveAs(a);
        QVERIFY(QFile::copy(a, b));
        // A opened from its file, as a user has it.
        g_maiHooks.openFileByPath(a, 0);
        QCOMPARE(g_mai.g_docPath, a);
        QCOMPARE(g_mai.g_docModified, int16_t(0));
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
};

QTEST_MAIN(HandOverEditors)
#include "test_hand_over_editors.moc"
