#include <QtTest>

#include <QFile>
#include <QTimer>

#include <linux/joystick.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/joy_state.h"
#include "core/mai_input_hooks.h"
#include "core/set_store.h"
#include "mainwindow/main_window.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"

namespace {

void Run(const char* command) { QVERIFY(Ui().commands().run(QString::fromLatin1(command), -1)); }

CamView Current() {
    CamView v;
    Cam_ReadView(0, 0, v);
    return v;
}

void Stand(float x) {
    CamView v = Current();
    const float eye[3] = {x, 0, 1500}, dir[3] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        v.eye[i] = eye[i];
        v.direction[i] = dir[i];
    }
    Cam_WriteCurrentView(v);
}

// The stored calibration: centre at 16000 on both axes with a dead band of
// 1024, travel 0 to 65535; the look-up button is the third button alone,
// turning right the first.
constexpr int32_t kOrigin = 16000, kThreshold = 1024;
constexpr int32_t kLookUp = 4, kTurnRight = 1;

// A driver value of an axis for a raw position (0..65535).
int16_t Driver(int32_t raw) { return int16_t(raw - 32768); }

}  // namespace

// Walking with a joystick in a started main window. The joystick is a file
// of the driver's event records in the folder that VXENG_JOYSTICK_DIR names;
// the calibration and button assignment stored in the settings are what the
// start hands to the engine and to the walk.
class JoystickWalkTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;

    SettingsSandbox box_;
    QTemporaryDir devices_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<Plt::ManualClock> clock_;
    std::unique_ptr<MainWindow> w_;

    // Appends events to the joystick's file; the engine reads them at the
    // next tick.
    void Send(const std::vector<js_event>& events) {
        QFile device(devices_.filePath(QStringLiteral("js0")));
        QVERIFY(device.open(QIODevice::Append));
        device.write(reinterpret_cast<const char*>(events.data()), qint64(events.size() * sizeof(js_event)));
    }
    static js_event Axis(uint8_t axis, int32_t raw) { return js_event{0, Driver(raw), JS_EVENT_AXIS, axis}; }
    static js_event Button(uint8_t button, bool down) {
        return js_event{0, int16_t(down ? 1 : 0), JS_EVENT_BUTTON, button};
    }
    void Tick() {
        QTest::qSleep(20);  // the walk moves by the time between ticks
        clock_->advance(20);
        Mai_MainTimerTick();
    }

private slots:
    void initTestCase() {
        QVERIFY(devices_.isValid());
        QFile device(devices_.filePath(QStringLiteral("js0")));
        QVERIFY(device.open(QIODevice::WriteOnly));
        qputenv("VXENG_JOYSTICK_DIR", QFile::encodeName(devices_.path()));
    }
    void cleanupTestCase() { qunsetenv("VXENG_JOYSTICK_DIR"); }

    void init() {
        {
            setstore::Key key("Joystick");
            key.setText("Calibrate", QStringLiteral(" Yes "));
            for (const char* axis : {"X", "Y", "Z"}) {
                key.setNumber(QByteArray("Min") + axis, 0);
                key.setNumber(QByteArray("Max") + axis, 65535);
                key.setNumber(QByteArray("Orgine") + axis, kOrigin);
                key.setNumber(QByteArray("Threshold") + axis, kThreshold);
            }
            key.setNumber("Throttle", 0);
            key.setNumber("ButtonUp", kLookUp);
            key.setNumber("ButtonRight", kTurnRight);
        }
        ResetAppState();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        clock_ = std::make_unique<Plt::ManualClock>();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load(QString());
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        w_->mainTimer()->stop();
        // The stick at its centre, no button held.
        Send({Axis(0, kOrigin), Axis(1, kOrigin), Button(0, false), Button(2, false)});
        Vxi_SetWalkThroughMode(1, 0);
    }
    void cleanup() {
        w_.reset();
        clock_.reset();
        boxes_.reset();
        setstore::DeleteKeyTree("Joystick");
    }

    void storedCalibrationReachesTheEngine() {
        QCOMPARE(int(g_joy.g_joystickState), 2);
        int32_t low[3], high[3], origin[3], threshold[3], throttle = -1;
        QCOMPARE(Vxi_GetJoyCalibrate(low, high, origin, threshold, &throttle), 0);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(low[i], 0);
            QCOMPARE(high[i], 65535);
            QCOMPARE(origin[i], kOrigin);
            QCOMPARE(threshold[i], kThreshold);
        }
        QCOMPARE(throttle, 0);
        QCOMPARE(g_joy.g_joystickButtons[2], kLookUp);
        QCOMPARE(g_joy.g_joystickButtons[5], kTurnRight);
        // Values not stored keep their assignment.
        QCOMPARE(g_joy.g_joystickButtons[3], -1);
    }

    // The stick pushed forward walks along the view; inside the stored dead
    // band (which a centred default calibration would read as half travel)
    // it does nothing; the turn button turns.
    void stickWalksByTheStoredCalibration() {
        Run("StartWalkThrough");
        for (int i = 0; i < 60 && g_wlk.WarpInProgress != 0; ++i) Tick();
        QCOMPARE(int(g_wlk.WarpInProgress), 0);
        QCOMPARE(int(g_wlk.joyWalkEnabled), 1);

        Stand(0);
        Send({Axis(1, 1000)});  // far forward: -0.93 of the travel
        Tick();                 // the first step only stamps the walk clock
        Tick();
        Tick();
        CamView v = Current();
        QVERIFY2(v.eye[0] > 1, qPrintable(QString::number(v.eye[0])));
        QVERIFY(std::fabs(v.eye[1]) < 1e-3f);
        QVERIFY(std::fabs(v.direction[1]) < 1e-4f);

        Send({Axis(1, kOrigin - kThreshold + 200)});  // inside the dead band
        Tick();
        Stand(0);
        Tick();
        Tick();
        v = Current();
        QVERIFY(std::fabs(v.eye[0]) < 1e-3f);

        // The first button turns right (to -y) on its own.
        Send({Button(0, true)});
        for (int i = 0; i < 4; ++i) Tick();
        v = Current();
        QVERIFY2(v.direction[1] < -1e-4f, qPrintable(QString::number(v.direction[1])));
        Send({Button(0, false)});
        Run("StopWalkThrough");
    }

    // The stored look-up button lowers the look by 5 degrees a tick; other
    // buttons (the defaults' combinations included) do not look.
    void lookButtonOfTheStoredAssignment() {
        Run("StartWalkThrough");
        for (int i = 0; i < 60 && g_wlk.WarpInProgress != 0; ++i) Tick();
        const float start = g_maiClicks.panning[0];
        Send({Button(2, true)});
        Tick();
        Tick();
        Tick();
        QCOMPARE(g_maiClicks.panning[0], start - 15);
        Send({Button(2, false), Button(0, true), Button(1, true), Button(2, true), Button(3, true)});  // 15
        Tick();
        QCOMPARE(g_maiClicks.panning[0], start - 15);
        Send({Button(0, false), Button(1, false), Button(2, false), Button(3, false)});
        Run("StopWalkThrough");
    }
};

QTEST_MAIN(JoystickWalkTest)
#include "test_joystick_walk.moc"
