#include <QtTest>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"

// The replaceable services: message boxes, the clock and outside programs.
class PlatformServices : public QObject {
    Q_OBJECT
private slots:
    void scriptedMessageBoxes() {
        using namespace Plt;
        ScriptedMessageBoxes boxes({MsgAnswer::No});
        QCOMPARE(ShowMessage(nullptr, "確認", "a", MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::Yes),
                 MsgAnswer::No);
        {
            ScriptedMessageBoxes inner({MsgAnswer::Cancel});
            QCOMPARE(ShowMessage(nullptr, "t", "b", MsgIcon::Warning, MsgButtons::YesNoCancel), MsgAnswer::Cancel);
            QCOMPARE(inner.asked().size(), 1);
        }
        // The outer script is back in force; used up, boxes get their default.
        QCOMPARE(ShowMessage(nullptr, "t", "c", MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No), MsgAnswer::No);
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[0].title, QString("確認"));
        QCOMPARE(boxes.asked()[1].text, QString("c"));
        QCOMPARE(boxes.asked()[0].buttons, MsgButtons::YesNo);
    }

    void manualClock() {
        Plt::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 30)));
        QCOMPARE(&Plt::TheClock(), static_cast<Plt::Clock*>(&clock));
        clock.advance(60'000);
        QCOMPARE(Plt::TheClock().now(), QDateTime(QDate(2024, 3, 2), QTime(0, 0, 30)));
        QCOMPARE(Plt::TheClock().elapsedMs(), 60'000);
    }

    void processRunners() {
        {
            Plt::FakeProcessRunner fake;
            Plt::ProcessResult failed;
            failed.started = true;
            failed.exitCode = 2;
            fake.push(failed);
            QString seen;
            fake.onRun = [&](const Plt::ProcessRequest& r) { seen = r.arguments.join(','); };
            QVERIFY(!Plt::Processes().runAndWait({"wizard", {"a b", "c"}, "/tmp"}).ok());
            QVERIFY(Plt::Processes().runAndWait({"wizard", {}, {}}).ok());
            QCOMPARE(fake.requests().size(), 2);
            QCOMPARE(seen, QString());
            QCOMPARE(fake.requests()[0].arguments, (QStringList{"a b", "c"}));
        }
        // The real runner: an argument list, never a shell string.
        Plt::ProcessResult r = Plt::Processes().runAndWait({"/bin/sh", {"-c", "exit 3"}, {}});
        QVERIFY(r.started && !r.crashed);
        QCOMPARE(r.exitCode, 3);
        QVERIFY(!Plt::Processes().runAndWait({"/nonexistent/program", {}, {}}).started);
    }
};

QTEST_MAIN(PlatformServices)
#include "test_platform_services.moc"
