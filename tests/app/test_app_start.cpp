#include <QtTest>

#include "vxeng_api.h"

// The main program links the engine library and starts it.
class AppStart : public QObject {
    Q_OBJECT
private slots:
    void engineStarts() {
        QCOMPARE(Vxi_Initialize(), 0);
        QCOMPARE(Vxi_Terminate(), 0);
    }
};

QTEST_MAIN(AppStart)
#include "test_app_start.moc"
