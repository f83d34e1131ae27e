/*
 * Checks the services that stand between the program and the desktop: window placement, message
 * boxes, modal dialogs, the clock, outside programs and the Exec lines of desktop entries.
 * Scripted and fake services are local objects: from construction to the end of their scope, free
 * functions such as ShowMessage, RunModal, TheClock and Processes are answered by them, so scope
 * decides which service a call reaches. The table-driven tests feed rows from a _data function
 * into the test of the same name. For dialogs, the same handler runs once under a real exec() and
 * once under scripted forms, and both must leave the same Ending.
 */
#include <QtTest>

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include "platform/clock.h"
#include "platform/desktop_apps.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "platform/window_place.h"

namespace {

// A dialog with a button whose handler is the row's way of ending it (or
// not), a text box and an OK button that counts its clicks.
struct EndingDialog {
    // Must stay the first member: the controls below take it as their parent while they are
    // initialised, and it deletes them when it goes.
    QDialog dialog;
    QPushButton* go = new QPushButton(QStringLiteral("Go"), &dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QLineEdit* text = new QLineEdit(&dialog);
    int okClicks = 0;
    // The handler is copied into the connection, so the caller's object need not outlive this one.
    // The lambdas hold this, so the struct has to stay where it was built.
    explicit EndingDialog(const std::function<void(QDialog&)>& handler) {
        QObject::connect(go, &QPushButton::clicked, &dialog, [this, handler] { handler(dialog); });
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this] {
            ++okClicks;
            dialog.accept();
        });
    }
    // What a user does: Go, then a word typed and OK, as far as the dialog
    // still takes them.
    void goTypeAndOk() {
        // The three actions run straight through without asking whether the handler has ended the
        // dialog. How much of the rest still arrives is what the okClicks and text fields of
        // Ending record.
        go->click();
        QTest::keyClicks(text, QStringLiteral("late"));
        ok->click();
    }
};

// What a modal run leaves behind. The defaulted comparison lets one QCOMPARE check all four fields
// together.
struct Ending {
    int result;
    int okClicks;
    QString text;
    bool visible;
    bool operator==(const Ending&) const = default;
};

// QCOMPARE finds this overload through the namespace of Ending, so it has to stay beside the
// struct. The returned buffer is allocated by QTest::toString and released by the test library.
char* toString(const Ending& e) {
    return QTest::toString(QStringLiteral("result %1, OK clicks %2, text \"%3\", %4")
                               .arg(e.result).arg(e.okClicks).arg(e.text)
                               .arg(e.visible ? QStringLiteral("shown") : QStringLiteral("hidden")));
}

using DialogHandler = std::function<void(QDialog&)>;

}  // namespace

// Needed for both types to travel through addColumn and QFETCH, and only valid outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(DialogHandler)

// The replaceable services: message boxes, the clock and outside programs.
class PlatformServices : public QObject {
    Q_OBJECT
private slots:
    // Places of a 300 x 200 frame on two screens side by side (the right
    // one lower), and the title-bar rule of the main window's restore.
    void windowPlacesStayOnAScreen_data() {
        QTest::addColumn<QPoint>("place");
        // Two rules are compared per place: onScreen wants the whole frame on one screen,
        // reachable moves it only when the title bar could not be grasped. A frame partly below
        // the screen is therefore raised by the first (768 - 200 = 568) and left alone by the
        // second.
        QTest::addColumn<QPoint>("onScreen");
        QTest::addColumn<QPoint>("reachable");
        QTest::newRow("inside") << QPoint(100, 100) << QPoint(100, 100) << QPoint(100, 100);
        QTest::newRow("above the top") << QPoint(100, -30) << QPoint(100, 0) << QPoint(100, 0);
        QTest::newRow("partly off the left") << QPoint(-100, 50) << QPoint(0, 50) << QPoint(-100, 50);
        QTest::newRow("partly below") << QPoint(500, 700) << QPoint(500, 568) << QPoint(500, 700);
        // The frame covers x 1000 to 1299: 24 columns on the left screen and 276 on the right, so
        // the right one is chosen and x goes up to 1024.
        QTest::newRow("mostly on the right screen") << QPoint(1000, 500) << QPoint(1024, 500) << QPoint(1000, 500);
        // The far corner of the right screen less the frame: 1024 + 896 - 300 = 1620 and 1200 -
        // 200 = 1000. With nothing left to grasp, both rules agree.
        QTest::newRow("beyond both") << QPoint(5000, 5000) << QPoint(1620, 1000) << QPoint(1620, 1000);
        QTest::newRow("far left") << QPoint(-4000, 300) << QPoint(0, 300) << QPoint(0, 300);
    }
    void windowPlacesStayOnAScreen() {
        QFETCH(QPoint, place);
        QFETCH(QPoint, onScreen);
        QFETCH(QPoint, reachable);
        const QList<QRect> rooms = {QRect(0, 0, 1024, 768), QRect(1024, 0, 896, 1200)};
        QCOMPARE(Plt::PlaceOnScreen(place, QSize(300, 200), rooms), onScreen);
        QCOMPARE(Plt::ReachablePlace(place, QSize(300, 200), rooms), reachable);
        // Without a list of screens there is nothing to fit into, and the place comes back
        // unchanged.
        QCOMPARE(Plt::PlaceOnScreen(place, QSize(300, 200), {}), place);
    }
    // A frame larger than its screen keeps its title bar on it.
    void largeFrameKeepsItsTitleBarOnTheScreen() {
        // Fitting the right and bottom edges would give (-176, -132); the left and top edges win
        // instead.
        QCOMPARE(Plt::PlaceOnScreen(QPoint(-50, -40), QSize(1200, 900), {QRect(0, 0, 1024, 768)}), QPoint(0, 0));
    }
    void scriptedMessageBoxes() {
        using namespace Plt;
        ScriptedMessageBoxes boxes({MsgAnswer::No});
        QCOMPARE(ShowMessage(nullptr, "確認", "a", MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::Yes),
                 MsgAnswer::No);
        {
            ScriptedMessageBoxes inner({MsgAnswer::Cancel});
            QCOMPARE(ShowMessage(nullptr, "t", "b", MsgIcon::Warning, MsgButtons::YesNoCancel), MsgAnswer::Cancel);
            // The inner script records its own question alone; the outer one sees neither the
            // question nor the answer.
            QCOMPARE(inner.asked().size(), 1);
        }
        // The outer script is back in force; used up, boxes get their default.
        QCOMPARE(ShowMessage(nullptr, "t", "c", MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No), MsgAnswer::No);
        // Questions "a" and "c" are recorded here, the second although no scripted answer was left
        // for it.
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[0].title, QString("確認"));
        QCOMPARE(boxes.asked()[1].text, QString("c"));
        QCOMPARE(boxes.asked()[0].buttons, MsgButtons::YesNo);
    }

    // A scripted dialog ends where exec() ends: on being hidden, with the
    // result exec() gives, and what the step does after that no longer
    // reaches it. Each row runs the same user actions through exec() (from
    // the dialog's event loop) and through the scripted forms.
    void scriptedDialogsEndAsExecEnds_data() {
        using Handler = DialogHandler;
        QTest::addColumn<Handler>("handler");
        QTest::addColumn<Ending>("ending");
        const auto row = [](const char* name, Handler h, Ending e) { QTest::newRow(name) << h << e; };
        // The expected fields are result, OK clicks, typed text and visibility. Where the handler
        // ends the dialog, the later typing and OK must leave no trace: 0 clicks and no text.
        row("accept", [](QDialog& d) { d.accept(); }, {QDialog::Accepted, 0, QString(), false});
        row("reject", [](QDialog& d) { d.reject(); }, {QDialog::Rejected, 0, QString(), false});
        row("done with a code", [](QDialog& d) { d.done(7); }, {7, 0, QString(), false});
        row("close", [](QDialog& d) { d.close(); }, {QDialog::Rejected, 0, QString(), false});
        row("hide", [](QDialog& d) { d.hide(); }, {QDialog::Rejected, 0, QString(), false});
        row("result, then hide",
            [](QDialog& d) {
                d.setResult(QDialog::Accepted);
                d.hide();
            },
            {QDialog::Accepted, 0, QString(), false});
        // Hiding ends the run, but the result is read only after the handler has returned, so the
        // later done() still counts.
        row("hide, then done",
            [](QDialog& d) {
                d.hide();
                d.done(QDialog::Accepted);
            },
            {QDialog::Accepted, 0, QString(), false});
        // The first hide() already ends the run. Showing the dialog again does not revive it: the
        // result stays Rejected, although the dialog is left visible.
        row("hide and show again",
            [](QDialog& d) {
                d.hide();
                d.show();
            },
            {QDialog::Rejected, 0, QString(), true});
        // The one row where the dialog is still running when the user types, so the word arrives
        // and OK ends it.
        row("stays open", [](QDialog&) {}, {QDialog::Accepted, 1, QStringLiteral("late"), false});
    }
    void scriptedDialogsEndAsExecEnds() {
        QFETCH(DialogHandler, handler);
        QFETCH(Ending, ending);
        {
            EndingDialog real(handler);
            bool running = true;
            // Queued before exec() blocks, so it fires inside the dialog's own loop. With the
            // dialog as context, a turn still pending is dropped when the dialog is destroyed.
            QTimer::singleShot(0, &real.dialog, [&] {
                real.go->click();
                // The user's next actions come from the event loop, if
                // exec() still runs one.
                QTimer::singleShot(0, &real.dialog, [&] {
                    // Bars a turn delivered after exec() has returned, which no user could have
                    // made in that dialog.
                    if (!running) return;
                    QTest::keyClicks(real.text, QStringLiteral("late"));
                    real.ok->click();
                });
            });
            const int result = real.dialog.exec();
            running = false;
            QCOMPARE((Ending{result, real.okClicks, real.text->text(), real.dialog.isVisible()}), ending);
        }
        EndingDialog scripted(handler);
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            QCOMPARE(&d, &scripted.dialog);
            // All actions come in one call here, not in separate turns of an event loop, so the
            // scripted run itself has to keep late input from the ended dialog.
            scripted.goTypeAndOk();
        }});
        const int result = Plt::RunModal(scripted.dialog);
        QCOMPARE(forms.shown(), 1);
        QCOMPARE((Ending{result, scripted.okClicks, scripted.text->text(), scripted.dialog.isVisible()}), ending);
        // Its controls take input again in a later run.
        scripted.text->clear();
        forms.push([&](QDialog&) {
            QTest::keyClicks(scripted.text, QStringLiteral("again"));
            scripted.ok->click();
        });
        // The row that shows its dialog again leaves it visible; hiding it gives each row the same
        // start for the second run.
        scripted.dialog.hide();
        QCOMPARE(Plt::RunModal(scripted.dialog), int(QDialog::Accepted));
        QCOMPARE(scripted.text->text(), QStringLiteral("again"));
    }

    void manualClock() {
        Plt::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 30)));
        // Constructing the clock is enough to put it in force. The cast gives both pointers the
        // same type for the comparison.
        QCOMPARE(&Plt::TheClock(), static_cast<Plt::Clock*>(&clock));
        // The step is in milliseconds: 23:59:30 plus 60 seconds crosses midnight to 00:00:30 of
        // the next day, and the elapsed time moves by the same 60,000.
        clock.advance(60'000);
        QCOMPARE(Plt::TheClock().now(), QDateTime(QDate(2024, 3, 2), QTime(0, 0, 30)));
        QCOMPARE(Plt::TheClock().elapsedMs(), 60'000);
    }

    void processRunners() {
        {
            Plt::FakeProcessRunner fake;
            Plt::ProcessResult failed;
            failed.started = true;
            // A program that started but returned a non-zero code must not count as ok().
            failed.exitCode = 2;
            fake.push(failed);
            QString seen;
            fake.onRun = [&](const Plt::ProcessRequest& r) { seen = r.arguments.join(','); };
            QVERIFY(!Plt::Processes().runAndWait({"wizard", {"a b", "c"}, "/tmp"}).ok());
            // The one pushed result is used up, and a run without one reports success.
            QVERIFY(Plt::Processes().runAndWait({"wizard", {}, {}}).ok());
            QCOMPARE(fake.requests().size(), 2);
            QCOMPARE(seen, QString());
            QCOMPARE(fake.requests()[0].arguments, (QStringList{"a b", "c"}));
        }
        // The real runner: an argument list, never a shell string.
        Plt::ProcessResult r = Plt::Processes().runAndWait({"/bin/sh", {"-c", "exit 3"}, {}});
        // A non-zero exit code is neither a failed start nor a crash; the three are reported
        // apart.
        QVERIFY(r.started && !r.crashed);
        QCOMPARE(r.exitCode, 3);
        QVERIFY(!Plt::Processes().runAndWait({"/nonexistent/program", {}, {}}).started);
    }

    // A desktop entry's Exec line gives a program and an argument list: the
    // quoting rules of desktop entries, field codes replaced, no shell.
    void execLinesBecomeArgumentLists_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("command");  // program first
        const QString f = QStringLiteral("/home/u/plan one.txt");
        QTest::newRow("file code") << "viewer %f" << f << true << QStringList{"viewer", f};
        QTest::newRow("quoted program, url list") << "\"/opt/my app/run\" --x %U" << f << true
                                                  << QStringList{"/opt/my app/run", "--x", f};
        QTest::newRow("codes inside words") << "app --name=%c --entry=%k --file=%f" << f << true
                                            << QStringList{"app", "--name=Viewer", "--entry=/apps/v.desktop",
                                                           "--file=" + f};
        // One code becomes two arguments, the option and the icon's name.
        QTest::newRow("icon") << "app %i %F" << f << true << QStringList{"app", "--icon", "view", f};
        QTest::newRow("no file code: the file goes last") << "app --new" << f << true
                                                          << QStringList{"app", "--new", f};
        QTest::newRow("deprecated codes vanish") << "app %d %m %f" << f << true << QStringList{"app", f};
        // Unescaped, the line reads app "say \"hi\" $x" 100%%. The escaped quotes become plain
        // ones, $x passes through unexpanded and the double percent becomes one. Having no file
        // code, it gets the file last.
        QTest::newRow("escapes in quotes, percent") << "app \"say \\\"hi\\\" $x\" 100%%" << f << true
                                                   << QStringList{"app", "say \"hi\" $x", "100%", f};
        QTest::newRow("a shell line stays one word") << "app \"a; rm -rf ~\" %f" << f << true
                                                     << QStringList{"app", "a; rm -rf ~", f};
        QTest::newRow("a dash name is no option") << "app %f" << "-rf" << true << QStringList{"app", "./-rf"};
        QTest::newRow("unbalanced quote") << "app \"open %f" << f << false << QStringList{};
        QTest::newRow("unknown code") << "app %z" << f << false << QStringList{};
        // The single-file code is accepted inside a word above; a list code can stand for several
        // arguments and is refused there.
        QTest::newRow("list code inside a word") << "app --files=%F" << f << false << QStringList{};
        QTest::newRow("empty") << "" << f << false << QStringList{};
    }
    void execLinesBecomeArgumentLists() {
        QFETCH(QString, exec);
        QFETCH(QString, file);
        Plt::DesktopApp app;
        app.exec = exec;
        app.name = QStringLiteral("Viewer");
        app.icon = QStringLiteral("view");
        app.path = QStringLiteral("/apps/v.desktop");
        QString program;
        QStringList arguments;
        QFETCH(bool, ok);
        QFETCH(QStringList, command);
        QCOMPARE(Plt::ExpandExec(app, file, program, arguments), ok);
        // A refused line has no defined program or arguments to compare, so only the return value
        // counts for it.
        if (ok) QCOMPARE(QStringList{program} + arguments, command);
    }
};

QTEST_MAIN(PlatformServices)
#include "test_platform_services.moc"
