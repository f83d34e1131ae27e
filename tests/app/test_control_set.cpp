#include <QAction>
#include <QtTest>

#include "core/control_set.h"

// A control that runs a command shows itself enabled exactly while the
// command has a handler; a change of one command's handler shows again only
// the controls of that command.
class ControlSetTest : public QObject {
    Q_OBJECT
private slots:
    void enabledFollowsTheHandler();
    void otherCommandsAreNotShownAgain();
};

void ControlSetTest::enabledFollowsTheHandler() {
    ControlSet set;
    QAction first(QStringLiteral("first")), second(QStringLiteral("second")), plain(QStringLiteral("plain"));
    set.bindAction(QStringLiteral("First"), &first).setCommand(QStringLiteral("RunFirst"), -1);
    set.bindAction(QStringLiteral("Second"), &second).setCommand(QStringLiteral("RunSecond"), -1);
    set.bindAction(QStringLiteral("Plain"), &plain);
    QVERIFY(!first.isEnabled());
    QVERIFY(!second.isEnabled());
    QVERIFY(plain.isEnabled());

    set.commands().setHandler(QStringLiteral("RunFirst"), [](int) {});
    QVERIFY(first.isEnabled());
    QVERIFY(!second.isEnabled());
    set.commands().setHandler(QStringLiteral("RunFirst"), [](int) {});  // replaced
    QVERIFY(first.isEnabled());
    set.commands().setHandler(QStringLiteral("RunSecond"), [](int) {});
    QVERIFY(second.isEnabled());

    set.commands().setHandler(QStringLiteral("RunFirst"), nullptr);
    QVERIFY(!first.isEnabled());
    QVERIFY(second.isEnabled());
    set.commands().setHandler(QStringLiteral("RunFirst"), nullptr);  // none to remove
    QVERIFY(!first.isEnabled());

    // A control's state set while its command has no handler is shown once
    // the handler comes.
    set[QStringLiteral("First")].setEnabled(false);
    set.commands().setHandler(QStringLiteral("RunFirst"), [](int) {});
    QVERIFY(!first.isEnabled());
    set[QStringLiteral("First")].setEnabled(true);
    QVERIFY(first.isEnabled());

    set.commands().clear();
    QVERIFY(!first.isEnabled());
    QVERIFY(!second.isEnabled());
    QVERIFY(plain.isEnabled());
}

void ControlSetTest::otherCommandsAreNotShownAgain() {
    ControlSet set;
    int firstShown = 0, secondShown = 0;
    QAction first, second;
    set[QStringLiteral("First")].setCommand(QStringLiteral("RunFirst"), -1);
    set[QStringLiteral("First")].bind(&first, [&firstShown](UiControl&) { ++firstShown; });
    set[QStringLiteral("Second")].setCommand(QStringLiteral("RunSecond"), -1);
    set[QStringLiteral("Second")].bind(&second, [&secondShown](UiControl&) { ++secondShown; });
    firstShown = secondShown = 0;

    set.commands().setHandler(QStringLiteral("RunFirst"), [](int) {});
    QCOMPARE(firstShown, 1);
    QCOMPARE(secondShown, 0);
    set.commands().setHandler(QStringLiteral("RunFirst"), [](int) {});  // enabled state unchanged
    QCOMPARE(firstShown, 1);
    set.commands().setHandler(QStringLiteral("RunFirst"), nullptr);
    QCOMPARE(firstShown, 2);
    QCOMPARE(secondShown, 0);
}

QTEST_MAIN(ControlSetTest)
#include "test_control_set.moc"
