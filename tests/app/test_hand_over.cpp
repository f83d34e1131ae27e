#include <QtTest>

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

// A later start of the program hands its file to the running window over
// the local socket while that window asks the user something in a real
// message box: the running program must come through the box, open what it
// should, and go on running.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QMessageBox::StandardButton ButtonOf(Plt::MsgAnswer answer) {
    switch (answer) {
    case Plt::MsgAnswer::Yes: return QMessageBox::Yes;
    case Plt::MsgAnswer::No: return QMessageBox::No;
    case Plt::MsgAnswer::Cancel: return QMessageBox::Cancel;
    case Plt::MsgAnswer::Retry: return QMessageBox::Retry;
    case Plt::MsgAnswer::Ok: break;
    }
    return QMessageBox::Ok;
}

// Answers the program's real message boxes (each runs its own event loop)
// as a person would: looks at the box on the screen and, once `ready` says
// so, presses the button of the next answer. Records the texts it saw.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QList<Plt::MsgAnswer> answers, std::function<bool()> ready = [] { return true; })
        : answers_(std::move(answers)), ready_(std::move(ready)) {
        connect(&poll_, &QTimer::timeout, this, &BoxAnswerer::look);
        poll_.start(20);
    }
    const QStringList& seen() const { return seen_; }
    // Boxes open at the moment (one inside another counts twice).
    int open() const { return open_; }

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered_) return;
        open_ = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++open_;
        if (!ready_()) return;
        const Plt::MsgAnswer answer = answers_.isEmpty() ? Plt::MsgAnswer::Ok : answers_.takeFirst();
        QAbstractButton* button = box->button(ButtonOf(answer));
        if (!button) return;
        seen_.append(box->text());
        answered_ = box;
        button->click();
    }

    QList<Plt::MsgAnswer> answers_;
    std::function<bool()> ready_;
    QTimer poll_;
    QStringList seen_;
    QPointer<QMessageBox> answered_;
    int open_ = 0;
};

// A later start of the program, handing `file` over.
class SecondStart {
public:
    explicit SecondStart(const QString& file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        QObject::connect(&process_, &QProcess::finished, [this] { ended_.start(); });
        process_.start(QStringLiteral(DOMORA2_BINARY), {file});
    }
    bool started() { return process_.waitForStarted(); }
    // Ended a while ago: the running program has seen the connection close.
    bool endedSince(int ms) const { return ended_.isValid() && ended_.hasExpired(ms); }
    bool ended() const { return process_.state() == QProcess::NotRunning; }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }

private:
    QProcess process_;
    QElapsedTimer ended_;
};

// How long the box stays after the second start ended: its connection is
// closed and its socket gone meanwhile.
constexpr int kLingerMs = 300;

}  // namespace

class HandOver : public QObject {
    Q_OBJECT
    Plt::ScriptedModalForms modalForms_;  // the first start's start panel
    Plt::RecordedSounds sounds_;
    SettingsSandbox box_;
    QTemporaryDir install_;
    QTemporaryDir files_;
    std::unique_ptr<OpnStart> first_;
    QString plan_;   // the scene the window has open
    QString other_;  // a second scene to hand over
    int32_t planModel_ = -1;

    MainWindow& window() { return *first_->window; }

    // A scene of one box saved through the program's Save As.
    QString SaveAs(const QString& name) {
        const QString path = files_.filePath(name);
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = path;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes quiet;
        Ui().commands().run(QStringLiteral("WriteMenu"), 1);
        FileDialogs().qvFileInput = nullptr;
        return path;
    }

    // The window shows `plan_` as saved, with one box in it.
    void OpenPlan() {
        Plt::ScriptedMessageBoxes quiet({Plt::MsgAnswer::No});
        g_maiHooks.openFileByPath(plan_, 0);
        QCOMPARE(g_mai.g_docPath, plan_);
        QCOMPARE(g_mai.g_docModified, 0);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        planModel_ = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
        QVERIFY(planModel_ >= 0);
    }

    // An edit of the open scene that is not saved yet: a second box.
    void EditPlan() {
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        g_mai.g_docModified = 1;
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
        {
            Plt::ScriptedMessageBoxes quiet;
            first_ = std::make_unique<OpnStart>(Opn_Start({}));
        }
        QVERIFY(first_->window);
        QCOMPARE(first_->link->role(), Plt::InstanceLink::Role::First);
        QVERIFY(g_maiHooks.openFileByPath);
        // Two scenes on disk: the plan with one box, the other with two.
        for (QString* scene : {&plan_, &other_}) {
            const int32_t model = Vxi_CreateModel();
            Vxi_CreateShape(model, 2);
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
            *scene = SaveAs(scene == &plan_ ? QStringLiteral("plan.vxs") : QStringLiteral("other.vxs"));
            QVERIFY(QFileInfo(*scene).size() > 0);
        }
        OpenPlan();
    }

    void cleanupTestCase() {
        if (!first_ || !first_->window) return;
        g_mai.g_docModified = 0;
        Plt::ScriptedMessageBoxes yes({Plt::MsgAnswer::Yes});
        QVERIFY(window().quitProgram());
    }

    // Unsaved changes: the open asks whether to save them first, and the box
    // is answered after the second start has gone.
    void unsavedChangesAsked_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("open");  // the document afterwards
        QTest::addColumn<bool>("saved");    // the changes went into a file
        QTest::newRow("no") << int(Plt::MsgAnswer::No) << QStringLiteral("other") << false;
        QTest::newRow("yes") << int(Plt::MsgAnswer::Yes) << QStringLiteral("other") << true;
        QTest::newRow("cancel") << int(Plt::MsgAnswer::Cancel) << QStringLiteral("plan") << false;
    }
    void unsavedChangesAsked() {
        QFETCH(int, answer);
        QFETCH(QString, open);
        QFETCH(bool, saved);
        OpenPlan();
        EditPlan();
        const QString keep = files_.filePath(QStringLiteral("kept-%1.vxs").arg(QTest::currentDataTag()));
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = keep;
            return int16_t(1);
        };
        {
            std::unique_ptr<SecondStart> second;
            BoxAnswerer boxes({Plt::MsgAnswer(answer)}, [&] { return second && second->endedSince(kLingerMs); });
            second = std::make_unique<SecondStart>(other_);
            QVERIFY(second->started());
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 20000);
            QCOMPARE(boxes.seen()[0], U("ファイルを開く前に、変更を保存しますか？"));
            QCOMPARE(second->exitCode(), 0);
            const QString expected = open == QLatin1String("other") ? other_ : plan_;
            QTRY_COMPARE(g_mai.g_docPath, expected);
            QTest::qWait(kLingerMs);
            QCOMPARE(boxes.seen().size(), 1);
        }
        FileDialogs().qvFileInput = nullptr;
        QVERIFY(!window().ended());
        QCOMPARE(QFileInfo::exists(keep), saved);
        // The changes are in the file saved, or still in the window.
        if (saved) {
            Plt::ScriptedMessageBoxes quiet;
            g_maiHooks.openFileByPath(keep, 0);
            QCOMPARE(g_mai.g_docPath, keep);
            QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        } else {
            QCOMPARE(Vxi_GetChildPartsNum(0), 2);
            QCOMPARE(g_mai.g_docModified, open == QLatin1String("plan") ? 1 : 0);
        }
    }

    // A file that cannot be read: its box is answered after the second
    // start has gone, and the open scene stays as it was.
    void unreadableFileKeepsTheScene_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("cut") << QStringLiteral("cut");
        QTest::newRow("random") << QStringLiteral("random");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void unreadableFileKeepsTheScene() {
        QFETCH(QString, kind);
        OpenPlan();
        const QString bad = files_.filePath(kind + QStringLiteral(".vxs"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(bad));
        } else if (kind != QLatin1String("missing")) {
            QFile source(other_);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QByteArray whole = source.readAll();
            QByteArray bytes;
            if (kind == QLatin1String("cut")) bytes = whole.left(whole.size() * 2 / 3);
            if (kind == QLatin1String("random")) {
                QRandomGenerator random(51);
                for (int i = 0; i < 4096; ++i) bytes.append(char(random.bounded(256)));
            }
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        const QString title = window().windowTitle();
        for (int round = 0; round < 3; ++round) {
            std::unique_ptr<SecondStart> second;
            BoxAnswerer boxes({Plt::MsgAnswer::Ok}, [&] { return second && second->endedSince(kLingerMs); });
            second = std::make_unique<SecondStart>(bad);
            QVERIFY(second->started());
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 20000);
            QCOMPARE(second->exitCode(), 0);
            QTest::qWait(kLingerMs);
            QCOMPARE(boxes.seen().size(), 1);
            QVERIFY(!window().ended());
            QCOMPARE(g_mai.g_docPath, plan_);
            QCOMPARE(window().windowTitle(), title);
            QCOMPARE(Vxi_GetChildPartsNum(0), 1);
            QCOMPARE(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), planModel_);
        }
    }

    // A second hand-over while the first one's box is open waits: no box
    // opens inside the other, and both files are opened in turn.
    void handOverDuringTheBoxWaits() {
        OpenPlan();
        EditPlan();
        std::unique_ptr<SecondStart> second, third;
        bool thirdSeen = false;
        BoxAnswerer boxes({Plt::MsgAnswer::No}, [&] {
            if (!third) {
                third = std::make_unique<SecondStart>(plan_);
                return false;
            }
            // The third start has handed its file over and ended meanwhile.
            thirdSeen = third->endedSince(kLingerMs) && second->endedSince(kLingerMs);
            return thirdSeen;
        });
        second = std::make_unique<SecondStart>(other_);
        QVERIFY(second->started());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 20000);
        QVERIFY(thirdSeen);
        QCOMPARE(boxes.open(), 1);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(third->exitCode(), 0);
        // The other scene, then the plan (unchanged by then: no question).
        QTRY_COMPARE(g_mai.g_docPath, plan_);
        QTRY_VERIFY(window().pendingHandOvers().isEmpty());
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QVERIFY(!window().ended());
    }
};

QTEST_MAIN(HandOver)
#include "test_hand_over.moc"
