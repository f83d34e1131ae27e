#include <QtTest>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/close_button.h"
#include "support/editor_scene.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/schedule_form.h"

// How the timeline editor leaves the document when it closes: the close box
// keeps what reached the scene and marks the document changed when anything
// stays edited; Cancel after a save made during the editing marks it, since
// the file then holds what Cancel took back.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

UiControl& C(const char* name) { return Ui()[QString::fromLatin1(name)]; }

bool Run(const char* command, int index = -1) { return Ui().commands().run(QString::fromLatin1(command), index); }

// Start times of the keys of walk path `lead`, rounded to milliseconds.
QList<int> Starts(int32_t lead) {
    QList<int> starts;
    float eye[3], dir[3], fov, roll, distance;
    double time = 0, start = 0;
    for (int32_t key = 0; Vxi_GetViewWithTime(lead, key, eye, dir, &fov, &roll, &distance, &time) == 0; ++key) {
        starts << int(std::lround(start * 1000));
        start += time;
    }
    return starts;
}

// The walk paths of the scene: name and key starts of each.
QStringList Paths() {
    QStringList out;
    vxb::EngineString name;
    for (int32_t row = Vxi_GetViewNameTop(2, name.out()); row != -1; row = Vxi_GetViewNameNext(2, name.out())) {
        QStringList starts;
        for (int s : Starts(row)) starts << QString::number(s);
        out << name.text() + u' ' + starts.join(u',');
    }
    return out;
}

// The action of the one parts item: its key times in milliseconds.
QString Action() {
    const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
    if (model < 0 || Vxi_CheckAction(model) != 0) return QStringLiteral("none");
    QStringList times;
    for (int32_t i = 0; i < Vxi_GetActionNum(model); ++i) {
        float t = 0, p[3], r[3], s[3];
        Vxi_GetActionOffset(model, i, &t, p, r, s);
        times << QString::number(std::lround(t * 1000));
    }
    return times.join(u',');
}

// Answers the questions about unsaved changes of the quit command with
// Cancel (so that the program stays) and every other box with No, and
// records what was asked.
class Boxes : public Plt::MessageBoxService {
public:
    Boxes() { Plt::SetMessages(this); }
    ~Boxes() override { Plt::SetMessages(nullptr); }
    Plt::MsgAnswer show(QWidget*, const Plt::MessageRequest& request) override {
        asked << request.text;
        return request.text == U("終了する前に変更を保存しますか？") ? Plt::MsgAnswer::Cancel : Plt::MsgAnswer::No;
    }
    QStringList asked;
};

using Step = std::function<void(ScheduleForm&)>;

}  // namespace

// A started main window over scene A, saved in its file: one parts item with
// a box and an action of two keys (0 s and 2 s), and the walk path "walk" of
// four keys 2 s apart.
class TimelineClosing : public QObject {
    Q_OBJECT
    Plt::ScriptedModalForms modalForms_;
    SettingsSandbox box_;
    QTemporaryDir install_;
    QTemporaryDir files_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<Boxes> boxes_;
    int32_t lead_ = -1;

    QString A() const { return files_.filePath(QStringLiteral("A.vxs")); }

    void Save(int index) {
        FileDialogs().qvFileInput = [this](QvFileRequest& r) {
            r.file = A();
            return int16_t(1);
        };
        QVERIFY(C("FileMenu").enabled());
        QVERIFY(Run("WriteMenu", index));
        FileDialogs().qvFileInput = nullptr;
        QCOMPARE(g_mai.g_docPath, A());
        QCOMPARE(g_mai.g_docModified, int16_t(0));
    }

    // The title and the flag say whether the document holds changes, and
    // the quit command asks accordingly (and stays, answered Cancel or No).
    bool Marked() {
        const bool marked = g_mai.g_docModified >= 1;
        if (w_->windowTitle() != Cmd_WindowCaption(A(), marked ? 1 : 0, 0)) {
            qWarning("title %s", qPrintable(w_->windowTitle()));
            return !marked;
        }
        const qsizetype before = boxes_->asked.size();
        Run("QuitMenu");
        if (w_->ended() || boxes_->asked.size() != before + 1) return !marked;
        const QString question = boxes_->asked.last();
        if (question != (marked ? U("終了する前に変更を保存しますか？") : U("終了します。よろしいですか？"))) {
            qWarning("asked %s", qPrintable(question));
            return !marked;
        }
        return marked;
    }

    // What file A holds: it is opened (its scene replacing the one shown,
    // after the question about the changes, answered No).
    QPair<QStringList, QString> FileA() {
        const qsizetype before = boxes_->asked.size();
        g_maiHooks.openFileByPath(A(), 0);
        const QStringList asked = boxes_->asked.mid(before);
        if (!asked.isEmpty() && asked != QStringList{U("ファイルを開く前に、変更を保存しますか？")}) {
            qWarning("asked %s", qPrintable(asked.join(u'\n')));
            return {};
        }
        if (g_mai.g_docPath != A() || g_mai.g_docModified != 0) return {};
        return {Paths(), Action()};
    }

    ScheduleForm* Open(const char* command) {
        if (QByteArray(command) == "ModelAction") SelectFirstParts();
        if (!Run(command)) return nullptr;
        ScheduleForm* form = ScheduleForm::instance();
        if (form) form->resize(640, 360);
        return form;
    }

private slots:
    void initTestCase() {
        WriteClosingSounds(install_.path());
        WriteInstallation(box_, install_.path());
        // The engine's boxes are the program's boxes.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }

    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        QFile::remove(A());
        ResetAppState();
        boxes_ = std::make_unique<Boxes>();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        const int32_t parts = Vxi_CreateChildParts(0), model = Vxi_CreateModel();
        Vxi_AddModel(parts, model);
        const int32_t shape = Vxi_CreateShape(model, 2);
        const float at[3] = {0, 0, 0}, size[3] = {500, 500, 500};
        Vxi_SetShapeOffset(model, shape, at, at, size);
        Vxi_CreateNewAction(model);
        Vxi_SetActionNum(model, 2);
        const float none[3] = {0, 0, 0}, one[3] = {1, 1, 1}, up[3] = {0, 0, 800};
        const float t0 = 0, t1 = 2;
        Vxi_SetActionOffset(model, 0, &t0, none, none, one);
        Vxi_SetActionOffset(model, 1, &t1, up, none, one);
        lead_ = Vxi_CreateLead();
        const float dir[3] = {0, 1, 0};
        for (int k = 0; k < 4; ++k) {
            const float eye[3] = {1000.0f * float(k), -5000, 1500};
            Vxi_SetViewWithTime(lead_, Vxi_CreateView(lead_), eye, dir, 40, 0, 3000, 2.0);
        }
        Vxi_SetView(lead_, 0, std::array<float, 3>{0, -5000, 1500}.data(), dir, 40, 0, 3000,
                    vxb::EngineText(QStringLiteral("walk")).c_str());
        Save(1);
        QCOMPARE(Paths(), QStringList{QStringLiteral("walk 0,2000,4000,6000")});
        QCOMPARE(Action(), QStringLiteral("0,2000"));
    }
    void cleanup() {
        if (w_ && !w_->ended()) {
            g_mai.g_docModified = 0;
            w_->endBySignal(0);
        }
        w_.reset();
        boxes_.reset();
        FileDialogs() = {};
    }

    // The close box keeps the edits that reached the scene; the document is
    // marked changed when any stay, and a new walk path keeps the name its
    // OK would give it.
    void closeBoxKeepsEditsAndMarksThem_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Step>("edit");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("action");
        const QString walk = QStringLiteral("walk 0,2000,4000,6000");
        const Step none = [](ScheduleForm&) {};
        QTest::newRow("walk path untouched") << "Path" << none << false << QStringList{walk} << "0,2000";
        QTest::newRow("key added at 5 s")
            << "Path"
            << Step([](ScheduleForm& f) {
                   f.trackPress(ScheduleForm::KeyTrack, 20);
                   QVERIFY(f.menuAction(QStringLiteral("AddMenu"))->isEnabled());
                   f.addCommand();
               })
            << true << QStringList{QStringLiteral("walk 0,2000,4000,5000,6000")} << "0,2000";
        QTest::newRow("key dragged and back")
            << "Path"
            << Step([](ScheduleForm& f) {
                   f.trackPress(ScheduleForm::KeyTrack, 16);
                   f.trackDrag(12, false);
                   f.trackDrag(16, false);
                   f.trackRelease(false);
               })
            << false << QStringList{walk} << "0,2000";
        QTest::newRow("new path") << "NewPath" << none << true
                                  << QStringList{walk, U("新規導線 0,2100")} << "0,2000";
        QTest::newRow("new path named")
            << "NewPath" << Step([](ScheduleForm& f) { f.walkNameCombo()->setEditText(U("玄関へ")); }) << true
            << QStringList{walk, U("玄関へ 0,2100")} << "0,2000";
        QTest::newRow("action untouched") << "ModelAction" << none << false << QStringList{walk} << "0,2000";
        QTest::newRow("action key dragged to 3 s")
            << "ModelAction"
            << Step([](ScheduleForm& f) {
                   f.trackPress(ScheduleForm::ActionTrack, 8);
                   f.trackDrag(12, false);
                   f.trackRelease(false);
               })
            << true << QStringList{walk} << "0,3000";
        QTest::newRow("action key added, not stored")
            << "ModelAction"
            << Step([](ScheduleForm& f) {
                   f.trackPress(ScheduleForm::ActionTrack, 4);
                   f.addCommand();
                   QCOMPARE(int(f.actionKeys().size()), 3);
               })
            << false << QStringList{walk} << "0,2000";
    }
    void closeBoxKeepsEditsAndMarksThem() {
        QFETCH(QString, command);
        QFETCH(Step, edit);
        QFETCH(bool, marked);
        QFETCH(QStringList, paths);
        QFETCH(QString, action);
        ScheduleForm* form = Open(command.toLatin1().constData());
        QVERIFY(form && form->isVisible());
        edit(*form);
        if (QTest::currentTestFailed()) return;
        CloseButton(*form);
        QVERIFY(!ScheduleForm::instance());
        QVERIFY(C("FileMenu").enabled());
        QCOMPARE(Paths(), paths);
        QCOMPARE(Action(), action);
        QCOMPARE(Marked(), marked);
        QVERIFY(!w_->ended());
        // A file written now holds what the scene holds.
        Save(0);
        QCOMPARE(FileA(), qMakePair(paths, action));
    }

    // A second new walk path, beside one of the same name: opening the path
    // list (which ends the naming in its field) and Enter in the field ask
    // nothing and switch nothing; only a path chosen from the list asks
    // whether to keep the new one, and the editor's Cancel then leaves no
    // new path, whatever the answer was.
    void newPathSwitchesOnlyByChoice_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");  // to the question about the new path
        QTest::newRow("list opened and closed") << "list" << -1;
        QTest::newRow("other path's name typed, Enter") << "enter" << -1;
        QTest::newRow("other path chosen, new one kept") << "choose" << int(Plt::MsgAnswer::Yes);
        QTest::newRow("other path chosen, new one dropped") << "choose" << int(Plt::MsgAnswer::No);
        QTest::newRow("other path chosen, question cancelled") << "choose" << int(Plt::MsgAnswer::Cancel);
    }
    void newPathSwitchesOnlyByChoice() {
        QFETCH(QString, how);
        QFETCH(int, answer);
        const QString walk = QStringLiteral("walk 0,2000,4000,6000"), made = U("新規導線 0,2100");
        const auto click = [](ScheduleForm& f, const char* button) {
            f.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        };
        // The first new path, kept by OK under the name it shows.
        ScheduleForm* form = Open("NewPath");
        QVERIFY(form && form->isVisible());
        click(*form, "OKCmd");
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(Paths(), (QStringList{walk, made}));

        form = Open("NewPath");
        QVERIFY(form && QTest::qWaitForWindowExposed(form));
        const int32_t created = form->lead();
        QVERIFY(created >= 0 && created != lead_);
        QComboBox* list = form->walkNameCombo();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentText(), U("新規導線"));
        const qsizetype asked = boxes_->asked.size();
        Plt::ScriptedMessageBoxes question;
        if (answer >= 0) question.push(Plt::MsgAnswer(answer));

        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = true;
        const QRect arrow =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
        if (how == QLatin1String("enter")) {
            list->lineEdit()->setFocus();
            list->lineEdit()->selectAll();
            QTest::keyClicks(list->lineEdit(), QStringLiteral("walk"));
            QTest::keyClick(list->lineEdit(), Qt::Key_Return);
            QCOMPARE(list->currentText(), QStringLiteral("walk"));
        } else {
            // A click on the arrow opens the list, and only that.
            QTest::mouseClick(list, Qt::LeftButton, {}, arrow.center());
            QTRY_VERIFY(list->view()->isVisible());
            QCOMPARE(list->currentText(), U("新規導線"));
        }
        QCOMPARE(question.asked().size(), 0);
        QCOMPARE(form->lead(), created);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentIndex(), -1);
        if (how == QLatin1String("list")) {
            QTest::keyClick(list->view(), Qt::Key_Escape);
            QTRY_VERIFY(!list->view()->isVisible());
        } else if (how == QLatin1String("choose")) {
            // "walk" chosen from the list, with the keys (the list takes no
            // click until the double-click time after the one that opened it).
            QCOMPARE(list->itemData(0).toInt(), lead_);
            QAbstractItemView* view = list->view();
            QTest::keyClick(view, Qt::Key_Up);
            QCOMPARE(view->currentIndex().row(), 0);
            QCOMPARE(question.asked().size(), 0);
            QTest::keyClick(view, Qt::Key_Return);
            QTRY_VERIFY(!view->isVisible());
            QCOMPARE(question.asked().size(), 1);
            QCOMPARE(question.asked()[0].text, U("導線は変更されています。変更を保存しますか？"));
            if (answer == int(Plt::MsgAnswer::Cancel)) {
                // The new path stays, under its name.
                QCOMPARE(form->lead(), created);
                QCOMPARE(list->currentIndex(), -1);
                QCOMPARE(list->currentText(), U("新規導線"));
            } else {
                QCOMPARE(form->lead(), lead_);
                QCOMPARE(list->currentText(), QStringLiteral("walk"));
                QCOMPARE(Paths(), answer == int(Plt::MsgAnswer::Yes) ? (QStringList{walk, made, made})
                                                                     : (QStringList{walk, made}));
            }
        }
        QCOMPARE(question.asked().size(), answer >= 0 ? 1 : 0);

        click(*form, "CancelCmd");
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(Paths(), (QStringList{walk, made}));
        QCOMPARE(boxes_->asked.size(), asked);
    }

    // The action of a part listed on the walk path, edited on the action
    // page: every way of closing keeps it (Cancel puts back the walk path
    // only), and the document is marked changed.
    void actionEditedBesideAWalkPathIsMarked_data() {
        QTest::addColumn<int>("close");  // 0 OK, 1 Cancel, 2 the close box
        QTest::newRow("OK") << 0;
        QTest::newRow("Cancel") << 1;
        QTest::newRow("close box") << 2;
    }
    void actionEditedBesideAWalkPathIsMarked() {
        QFETCH(int, close);
        const int32_t entry = Vxi_CreatePathAction(lead_);
        Vxi_SetPathAction(lead_, entry, 1.0, Vxi_GetChildPartsIndex(0, 0));
        Save(0);
        ScheduleForm* form = Open("Path");
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->partRows(), std::vector<int32_t>{Vxi_GetChildPartsIndex(0, 0)});
        form->switchPage(1);
        form->trackPress(ScheduleForm::ActionTrack, 8);
        form->trackDrag(12, false);
        form->trackRelease(false);
        form->switchPage(0);
        QCOMPARE(Action(), QStringLiteral("0,3000"));
        if (close == 0)
            form->ok();
        else if (close == 1)
            form->cancel();
        else
            CloseButton(*form);
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(Action(), QStringLiteral("0,3000"));
        QVERIFY(Marked());
    }

    // A save while the editor is open writes its edits; taking them back
    // afterwards (Cancel, or choosing the path again without keeping its
    // changes) leaves the scene other than the file: the document is marked
    // changed. Without a save in between, or with nothing to take back,
    // the mark stays as it was.
    void takingBackAfterASaveMarksTheDocument_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Step>("edit");
        QTest::addColumn<bool>("save");
        QTest::addColumn<Step>("takeBack");  // then Cancel
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QStringList>("file");
        const QString walk = QStringLiteral("walk 0,2000,4000,6000");
        const QString added = QStringLiteral("walk 0,2000,4000,5000,6000");
        const Step none = [](ScheduleForm&) {};
        const Step addKey = [](ScheduleForm& f) {
            f.trackPress(ScheduleForm::KeyTrack, 20);
            f.addCommand();
        };
        // The path chosen again, its changes not kept (answered No).
        const Step chooseAgain = [](ScheduleForm& f) {
            f.walkNameCombo()->setCurrentIndex(0);
            f.walkPathChosen();
        };
        QTest::newRow("key added, saved") << "Path" << addKey << true << none << true << QStringList{added};
        QTest::newRow("key added, not saved") << "Path" << addKey << false << none << false << QStringList{walk};
        QTest::newRow("nothing edited, saved") << "Path" << none << true << none << false << QStringList{walk};
        QTest::newRow("new path, saved") << "NewPath" << none << true << none << true
                                         << QStringList{walk, QStringLiteral(" 0,2100")};
        QTest::newRow("key added, saved, path chosen again")
            << "Path" << addKey << true << chooseAgain << true << QStringList{added};
        QTest::newRow("key added, path chosen again, saved")
            << "Path" << Step([addKey, chooseAgain](ScheduleForm& f) {
                   addKey(f);
                   chooseAgain(f);
               })
            << true << none << false << QStringList{walk};
    }
    void takingBackAfterASaveMarksTheDocument() {
        QFETCH(QString, command);
        QFETCH(Step, edit);
        QFETCH(bool, save);
        QFETCH(Step, takeBack);
        QFETCH(bool, marked);
        QFETCH(QStringList, file);
        ScheduleForm* form = Open(command.toLatin1().constData());
        QVERIFY(form && form->isVisible());
        edit(*form);
        if (QTest::currentTestFailed()) return;
        if (save) Save(0);
        if (QTest::currentTestFailed()) return;
        takeBack(*form);
        form->cancel();
        QVERIFY(!ScheduleForm::instance());
        // The scene as it was at open.
        QCOMPARE(Paths(), QStringList{QStringLiteral("walk 0,2000,4000,6000")});
        QCOMPARE(Marked(), marked);
        QVERIFY(!w_->ended());
        QCOMPARE(FileA(), qMakePair(file, QStringLiteral("0,2000")));
    }
};

QTEST_MAIN(TimelineClosing)
#include "test_timeline_closing.moc"
