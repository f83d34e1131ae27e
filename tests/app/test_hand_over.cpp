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
#include "support/installation.h"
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
    const QStringList& titles() const { return titles_; }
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
        titles_.append(box->windowTitle());
        answered_ = box;
        button->click();
    }

    QList<Plt::MsgAnswer> answers_;
    std::function<bool()> ready_;
    QTimer poll_;
    QStringList seen_, titles_;
    QPointer<QMessageBox> answered_;
    int open_ = 0;
};

QProcessEnvironment OffscreenEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A later start of the program, handing `file` over.
class SecondStart {
public:
    explicit SecondStart(const QString& file) {
        process_.setProcessEnvironment(OffscreenEnvironment());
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
        WriteClosingSounds(install_.path());
        WriteInstallation(box_, install_.path());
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

    // A file the start would refuse (a colour file, a scene without its
    // leading picture) is refused with the start's message, and one that is
    // cut short with its damage, before any question about the unsaved
    // changes: one box, and the scene and its changes stay.
    void refusedFileAsksNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("colour file") << QStringLiteral("colour") << U("起動ファイル");
        QTest::newRow("scene without its picture") << QStringLiteral("bare") << U("起動ファイル");
        QTest::newRow("cut scene") << QStringLiteral("cut") << U("ドモラ２");
    }
    void refusedFileAsksNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        OpenPlan();
        EditPlan();
        QString file;
        if (kind == QLatin1String("colour")) {
            // A colour file of the palette, as a file manager hands it over.
            file = files_.filePath(U("い草.qvc"));
            QFile::remove(file);
            QVERIFY(QFile::copy(qEnvironmentVariable("VX_RESOURCE_DIR") + U("/palette/color/い草.qvc"), file));
        } else if (kind == QLatin1String("bare")) {
            // The open scene as an auto-saved copy is written.
            file = files_.filePath(QStringLiteral("bare.vxs"));
            QCOMPARE(Vxi_SaveFile(0, QFile::encodeName(file).constData(), "", 0, 0), 0);
        } else {
            file = files_.filePath(QStringLiteral("cut.vxs"));
            QFile source(other_), cut(file);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const QByteArray whole = source.readAll();
            cut.write(whole.left(whole.size() * 2 / 3));
        }
        const QString caption = window().windowTitle();
        {
            std::unique_ptr<SecondStart> second;
            // A question about the changes would be cancelled.
            BoxAnswerer boxes({Plt::MsgAnswer::Cancel}, [&] { return second && second->endedSince(kLingerMs); });
            second = std::make_unique<SecondStart>(file);
            QVERIFY(second->started());
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 20000);
            QCOMPARE(boxes.titles()[0], title);
            if (title == U("起動ファイル")) QCOMPARE(boxes.seen()[0], U("不正なファイル名が渡されました ") + file);
            QCOMPARE(second->exitCode(), 0);
            QTRY_VERIFY(window().pendingHandOvers().isEmpty());
            QTest::qWait(kLingerMs);
            QCOMPARE(boxes.seen().size(), 1);
        }
        QCOMPARE(g_mai.g_docPath, plan_);
        QCOMPARE(g_mai.g_docModified, 1);
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(window().windowTitle(), caption);
        g_mai.g_docModified = 0;
    }

    // A file that was read whole before the question and is cut short while
    // the question is open is read again before the scene goes: the scene
    // stays.
    void fileCutWhileAskedKeepsTheScene() {
        OpenPlan();
        EditPlan();
        const QString file = files_.filePath(QStringLiteral("changing.vxs"));
        QFile::remove(file);
        QVERIFY(QFile::copy(other_, file));
        bool cut = false;
        std::unique_ptr<SecondStart> second;
        BoxAnswerer boxes({Plt::MsgAnswer::No, Plt::MsgAnswer::Ok}, [&] {
            if (!second || !second->endedSince(kLingerMs)) return false;
            if (!cut) {
                QFile f(file);
                cut = f.open(QIODevice::ReadWrite) && f.resize(f.size() * 2 / 3);
            }
            return cut;
        });
        second = std::make_unique<SecondStart>(file);
        QVERIFY(second->started());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 2, 20000);
        QCOMPARE(boxes.seen()[0], U("ファイルを開く前に、変更を保存しますか？"));
        QCOMPARE(boxes.titles()[1], U("ドモラ２"));
        QTRY_VERIFY(window().pendingHandOvers().isEmpty());
        QCOMPARE(g_mai.g_docPath, plan_);
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        g_mai.g_docModified = 0;
    }

    // The running program stopped (as a loaded machine or a long read holds
    // it) while a later start hands a file over: the later start ends on its
    // own with 0 meanwhile (offscreen nobody could answer a box of its), and
    // once the program goes on it opens the file, once.
    void stoppedProgramTakesTheFileLater() {
        OpenPlan();
        Plt::ScriptedMessageBoxes noBoxes;
        QStringList opened;
        struct CountOpens {
            std::function<void(const QString&, int16_t)> open = g_maiHooks.openFileByPath;
            ~CountOpens() { g_maiHooks.openFileByPath = open; }
        } count;
        g_maiHooks.openFileByPath = [&](const QString& path, int16_t kind) {
            opened.append(path);
            count.open(path, kind);
        };
        // A helper stops this process, runs the later start to its end (or
        // kills it after a minute) and lets this process go on.
        QProcess helper;
        helper.setProcessEnvironment(OffscreenEnvironment());
        helper.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("kill -STOP \"$1\" || exit 90\n"
                                     "until grep -q '^State:[[:space:]]*T' \"/proc/$1/status\"; do sleep 0.01; done\n"
                                     "timeout 60 \"$2\" \"$3\"; code=$?\n"
                                     "kill -CONT \"$1\"\n"
                                     "exit $code"),
                      QStringLiteral("sh"), QString::number(QCoreApplication::applicationPid()),
                      QStringLiteral(DOMORA2_BINARY), other_});
        QVERIFY(helper.waitForStarted());
        QVERIFY(helper.waitForFinished(120000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(g_mai.g_docPath, other_, 30000);
        // A start after it is opened after it: by then any second opening of
        // the first file would have come.
        SecondStart after(plan_);
        QVERIFY(after.started());
        QTRY_COMPARE_WITH_TIMEOUT(g_mai.g_docPath, plan_, 30000);
        QTRY_VERIFY(window().pendingHandOvers().isEmpty());
        QCOMPARE(opened, (QStringList{other_, plan_}));
        QVERIFY(noBoxes.asked().isEmpty());
        QVERIFY(!window().ended());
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
