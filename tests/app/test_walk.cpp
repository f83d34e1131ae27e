/*
 * Drives walk-through, path recording and playback in a real main window, through commands, keys,
 * mouse events and controls. Each test gets a fresh window and scene from init; the window's timer
 * is stopped wherever a command starts it, and the test calls the timer's handler itself after
 * moving a manual clock. What a tick did is then read back from the engine's current view and from
 * the global walk state. Most expected values are worked out from clock steps or by repeating the
 * engine call from the same view, so a stray timer tick would upset them.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cmath>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cam_camera.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_clicks.h"
#include "mainwindow/mai_file.h"
#include "core/mai_menus.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "platform/modal_forms.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"
#include "walk/walk_palette_panel.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }
// QVERIFY returns only from this helper when the command fails; the test is marked as failed but
// its next lines still run.
void Run(const char* command, int index = -1) { QVERIFY(Ui().commands().run(QString::fromLatin1(command), index)); }
QAction* MenuAction(const char* name) { return MainWindow::instance()->findChild<QAction*>(QString::fromLatin1(name)); }

CamView Current() {
    CamView v;
    Cam_ReadView(0, 0, v);
    return v;
}

// Starts from the current view, so field of view, roll and distance keep their values and only eye
// and direction change.
void SetView(const float* eye, const float* dir) {
    CamView v = Current();
    for (int i = 0; i < 3; ++i) {
        v.eye[i] = eye[i];
        v.direction[i] = dir[i];
    }
    Cam_WriteCurrentView(v);
}

bool Near(float a, float b, float tolerance = 0.5f) { return std::fabs(a - b) <= tolerance; }

// The tolerance, in millimetres, applies to the eye alone; the direction has its own fixed limit
// of 1e-4. Field of view, roll and distance are not compared.
bool SameView(const CamView& a, const CamView& b, float tolerance = 0.01f) {
    for (int i = 0; i < 3; ++i)
        if (!Near(a.eye[i], b.eye[i], tolerance) || !Near(a.direction[i], b.direction[i], 1e-4f)) return false;
    return true;
}

}  // namespace

// Walk-through in a started main window over a floor (top at z 0) and a
// wall across x 4900..5100, in millimetres, on a clock the test moves.
class WalkTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;

    SettingsSandbox box_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<Plt::ManualClock> clock_;
    std::unique_ptr<MainWindow> w_;

    // Places a box by its centre without assuming where the engine puts a shape's own zero point:
    // it sets the size at location 0, reads the bounds back, and shifts by the difference. If the
    // floor came out at z 0..100, its middle would be 50, so a wanted centre of -50 gives an
    // offset of -100 and a top at 0.
    void AddBox(int32_t model, const float* centre, const float* size) {
        const int32_t shape = Vxi_CreateShape(model, 2);
        float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, s[3] = {size[0], size[1], size[2]}, lo[3], hi[3];
        Vxi_SetShapeOffset(model, shape, loc, rot, s);
        Vxi_GetShapeBoundary(model, shape, 0, lo);
        Vxi_GetShapeBoundary(model, shape, 1, hi);
        for (int i = 0; i < 3; ++i) loc[i] += centre[i] - (lo[i] + hi[i]) / 2;
        Vxi_SetShapeOffset(model, shape, loc, rot, s);
    }

    // Runs the timer's handler directly with the clock standing still; the overload below moves
    // the clock first, so the handler sees the new time.
    void Tick() { Mai_MainTimerTick(); }
    void Tick(qint64 ms) {
        clock_->advance(ms);
        Tick();
    }

    // Enters walk-through and lets the start transition end.
    void Enter() {
        Run("StartWalkThrough");
        // The command starts the timer at an interval of 1 ms. Left running, it would add ticks of
        // its own whenever the event loop runs.
        w_->mainTimer()->stop();
        Tick(1100);
        QCOMPARE(g_wlk.WarpInProgress, 0);
    }

    // Puts the eye on the x axis, looking level and straight at the wall, whose near face is at x
    // 4900.
    void Stand(float x, float z = 1500) {
        const float eye[3] = {x, 0, z}, dir[3] = {1, 0, 0};
        SetView(eye, dir);
    }

private slots:
    void init() {
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        clock_ = std::make_unique<Plt::ManualClock>();
        // The application's state is global and outlives the window of the previous test, so it is
        // reset before the new window is built.
        ResetAppState();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        // Cleared again after load, so that the dialog hooks are empty for the test whatever load
        // put there.
        FileDialogs() = {};
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        w_->mainTimer()->stop();
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(0, model);
        // The centres and sizes give a floor from z -100 to 0 and a wall from z 0 to 3000, high
        // enough to stand in the way of an eye at 1500.
        const float floorAt[3] = {0, 0, -50}, floorSize[3] = {20000, 20000, 100};
        const float wallAt[3] = {5000, 0, 1500}, wallSize[3] = {200, 20000, 3000};
        AddBox(model, floorAt, floorSize);
        AddBox(model, wallAt, wallSize);
        // Turns collision on and selects method 1 in the engine; the call after it brings the
        // menu's check marks in line.
        Vxi_SetWalkThroughMode(1, 1);
        Mai_WalkModeToMenu();
        // The eye is inside the scene's height but too high and looking down, so entering
        // walk-through has both a drop of 1000 mm and a tilt to take out.
        const float eye[3] = {0, 0, 2500}, dir[3] = {1, 0, -0.2f};
        SetView(eye, dir);
    }
    void cleanup() {
        // The window goes first, while the clock and the message boxes it was created under still
        // exist.
        w_.reset();
        // A test may have left a hook that refers to its own local variables, which are gone by
        // now.
        g_wlkHooks = {};
        clock_.reset();
        boxes_.reset();
    }

    void enteringWalksToTheStartViewAndLeavingCountsMinutesAgain() {
        Run("StartWalkThrough");
        QCOMPARE(g_cmd.g_editState, int16_t(15));
        QVERIFY(w_->mainTimer()->isActive());
        QCOMPARE(w_->mainTimer()->interval(), 1);
        w_->mainTimer()->stop();
        QVERIFY(WalkPalettePanel::instance()->isVisible());
        QCOMPARE(g_wlk.walkSpeed, -500.f);
        QCOMPARE(C("TallText").caption(), U("1500.0"));
        // Inside the scene's height: levelled, at eye height above the floor,
        // reached in one second of the clock however often it ticks.
        QCOMPARE(g_wlk.WarpInProgress, 1);
        // Half of the one-second transition: the eye has come half the way from 2500 down to 1500,
        // which is 2000. The next tick brings the total to 1100 ms, past the end.
        Tick(500);
        CamView v = Current();
        QVERIFY(Near(v.eye[2], 2000));
        Tick(600);
        v = Current();
        QCOMPARE(g_wlk.WarpInProgress, 0);
        QVERIFY(Near(v.eye[0], 0) && Near(v.eye[2], 1500));
        QVERIFY(Near(v.direction[0], 1, 1e-4f) && Near(v.direction[2], 0, 1e-4f));
        // Back to that start from anywhere.
        const float away[3] = {3000, 2000, 2600}, up[3] = {0, 1, 0.5f};
        // Moves to a place that differs in position, height and heading, so that returning home
        // has to restore all of them.
        SetView(away, up);
        Run("WalkHomeMenu");
        QVERIFY(SameView(Current(), v));

        Run("StopWalkThrough");
        QCOMPARE(g_cmd.g_editState, int16_t(0));
        QVERIFY(!WalkPalettePanel::instance()->isVisible());
        // Read before the first tick after leaving. That tick may not count, while the second adds
        // one although the clock stands still: minutes are counted by ticks at the 60000 ms
        // interval, not by elapsed time.
        const int32_t minutes = AutoSave().g_autoSaveMinutes;
        Tick();  // only ends the walk
        QCOMPARE(AutoSave().g_autoSaveMinutes, minutes);
        Tick();
        QCOMPARE(AutoSave().g_autoSaveMinutes, minutes + 1);
        QCOMPARE(w_->mainTimer()->interval(), 60000);
    }

    // The sample house's view stands outside and above it, with nothing
    // below the eye: the walk starts on the ground at eye height, looking
    // level in the view's heading, and the first steps keep that view
    // instead of dropping the eye while it still looks down.
    void walkOverEmptyGroundStartsLevelAtEyeHeight() {
        Mai_OpenFileByPath(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"), 0);
        Mai_WalkModeToMenu();
        const CamView from = Current();
        QVERIFY(from.eye[2] > 3800);  // above the roof's ridge
        // Read from the engine before entering, because the expected eye height depends on its
        // setting rather than on the scene.
        float tall = 0;
        Vxi_GetTall(&tall);
        Enter();
        CamView v = Current();
        const QString seen = QStringLiteral("eye %1 %2 %3 direction %4 %5 %6")
                                 .arg(v.eye[0]).arg(v.eye[1]).arg(v.eye[2])
                                 .arg(v.direction[0]).arg(v.direction[1]).arg(v.direction[2]);
        QVERIFY2(Near(v.eye[0], from.eye[0]) && Near(v.eye[1], from.eye[1]) && Near(v.eye[2], tall), qPrintable(seen));
        // The angle in the horizontal plane leaves the downward tilt out, so the view before and
        // the levelled view after can be compared.
        const float heading = std::atan2(from.direction[1], from.direction[0]);
        QVERIFY2(Near(v.direction[2], 0, 1e-4f) && Near(std::atan2(v.direction[1], v.direction[0]), heading, 1e-4f),
                 qPrintable(seen));
        QTest::keyPress(w_.get(), Qt::Key_Up);
        for (int tick = 0; tick < 3; ++tick) {
            QTest::qSleep(20);
            Tick(20);
        }
        QTest::keyRelease(w_.get(), Qt::Key_Up);
        v = Current();
        QVERIFY(Near(v.eye[2], tall) && Near(v.direction[2], 0, 1e-4f));
        // The house lies ahead: the level sight line from the eye meets it.
        int32_t parts, model, shape, face, sub1, sub2;
        float distance = 0;
        QCOMPARE(Vxi_Select(0, v.eye, v.direction, 0, &parts, &model, &shape, &face, &sub1, &sub2, &distance), 0);
        QVERIFY(distance > 0);
    }

    // The signs follow the engine's step: a negative advance goes forward and a positive turn goes
    // left.
    void heldWalkKeyStepsTheEyeEveryTick_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<float>("turn");
        QTest::addColumn<float>("advance");
        QTest::newRow("up: forward") << int(Qt::Key_Up) << 0.f << -500.f;
        QTest::newRow("down: backward") << int(Qt::Key_Down) << 0.f << 500.f;
        QTest::newRow("7: forward turning left") << int(Qt::Key_7) << 500.f << -500.f;
        QTest::newRow("9: forward turning right") << int(Qt::Key_9) << -500.f << -500.f;
        QTest::newRow("1: backward turning left") << int(Qt::Key_1) << 500.f << 500.f;
        QTest::newRow("3: backward turning right") << int(Qt::Key_3) << -500.f << 500.f;
    }
    void heldWalkKeyStepsTheEyeEveryTick() {
        QFETCH(int, key);
        QFETCH(float, turn);
        QFETCH(float, advance);
        Enter();
        Stand(0);
        QTest::keyPress(w_.get(), Qt::Key(key));
        for (int tick = 0; tick < 2; ++tick) {
            const CamView before = Current();
            // Tick moves only the manual clock; the sleep lets real time pass as well before the
            // engine's slice is checked to be above 0.
            QTest::qSleep(20);
            Tick(20);
            const CamView after = Current();
            double slice = 0;
            Vxi_GetWalkSlice(&slice);
            QVERIFY(slice > 0);
            // Checked before the replay, since two views that never moved would agree with each
            // other too.
            QVERIFY(!SameView(before, after, 1e-3f));
            // The engine's step from the same view with the values of the
            // walk kind gives the same view.
            Cam_WriteCurrentView(before);
            Vxi_WalkAlong(-3, before.eye, before.direction, before.fieldOfView, before.roll, before.distance, turn,
                          advance);
            QVERIFY(SameView(Current(), after, 1e-3f));
            // Puts the application's own result back, so the next round goes on from it and not
            // from the replay.
            Cam_WriteCurrentView(after);
        }
        QTest::keyRelease(w_.get(), Qt::Key(key));
        // -1 means that no walk operation is active; the tick after it must therefore leave the
        // view alone.
        QCOMPARE(g_maiClicks.walkOperation, int16_t(-1));
        const CamView still = Current();
        Tick(20);
        QVERIFY(SameView(Current(), still, 1e-4f));
    }

    void dragInThePerspectiveAreaWalksLikeAStick() {
        Enter();
        Stand(0);
        DrawArea* area = w_->drawArea(3);
        // Widget y grows downwards, so -40 is a drag upwards, which walks forward; 8 to the right
        // turns right.
        const QPoint press(area->width() / 2, area->height() / 2), to = press + QPoint(8, -40);
        QTest::mousePress(area, Qt::LeftButton, {}, press);
        // Built by hand to carry the held left button: for a move Qt reports no button as the
        // cause, but lists the ones that are down.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), area->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        const CamView before = Current();
        QTest::qSleep(20);
        Tick(20);
        const CamView after = Current();
        QVERIFY(after.eye[0] > before.eye[0]);
        const qreal ratio = area->devicePixelRatioF();
        Cam_WriteCurrentView(before);
        // The drag counts in device pixels, scaled by the walk speed of -500 over 200. At a ratio
        // of 1 the turn is 8 * -500 / 200 = -20 and the advance 40 * -500 / 200 = -100, with the
        // same signs as the key for forward turning right.
        Vxi_WalkAlong(-3, before.eye, before.direction, before.fieldOfView, before.roll, before.distance,
                      static_cast<float>(8 * ratio * -500 / 200), static_cast<float>(40 * ratio * -500 / 200));
        QVERIFY(SameView(Current(), after, 1e-3f));
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        QVERIFY(C("WalkUndoMenu").enabled());
    }

    void turnKeysTurnFiveDegreesPerTick() {
        Enter();
        Stand(0);
        // Three ticks of key 4 turn the heading from 0 to 15 degrees and three of key 6 bring it
        // back, so the difference of the angles never meets the jump at 180 degrees.
        for (const auto& [key, sign] : {std::pair{Qt::Key_4, 1.0}, std::pair{Qt::Key_6, -1.0}}) {
            QTest::keyPress(w_.get(), key);
            for (int tick = 0; tick < 3; ++tick) {
                const CamView before = Current();
                QTest::qSleep(5);
                Tick(5);
                const CamView after = Current();
                const double turned = (std::atan2(after.direction[1], after.direction[0]) -
                                       std::atan2(before.direction[1], before.direction[0])) * 180 / 3.14159265358979;
                QVERIFY2(std::fabs(turned - sign * 5) < 1e-3, qPrintable(QString::number(turned)));
                // Turning is on the spot: the eye may not drift while the direction changes.
                QVERIFY(Near(after.eye[0], before.eye[0], 1e-3f) && Near(after.eye[1], before.eye[1], 1e-3f));
            }
            QTest::keyRelease(w_.get(), key);
        }
    }

    // A held walk key at the fastest speed: with a margin of 100 mm the
    // first step from 200 mm before the wall (at x 4900) would end inside
    // the margin and stops 150 mm before it; the next step from there is
    // refused and backs off by the whole step.
    void collisionStopsTheWalkBeforeTheWall() {
        Enter();
        Run("SpeedSelectMenu", 1);  // the fastest level
        const float margin = 100;
        // The collision margin is set through the near clip distance. It puts the limit for the
        // eye at 4900 - 100 = 4800, so a step from 4700 has 100 mm of room.
        QCOMPARE(Vxi_SetFixedNearClip(&margin), 0);
        Stand(4700);
        QTest::keyPress(w_.get(), Qt::Key_Up);
        QTest::qSleep(40);
        Tick(40);
        QCOMPARE(Current().eye[0], 4750.0f);
        QCOMPARE(Current().eye[1], 0.0f);
        QVERIFY2(Near(Current().eye[2], 1500, 1e-2f), qPrintable(QString::number(Current().eye[2])));
        QTest::qSleep(40);
        Tick(40);
        double slice = 0;
        QCOMPARE(Vxi_GetWalkSlice(&slice), 0);
        QVERIFY(slice > 0);
        // The walk step of the key: eye height times (0.05 a)^2 times the
        // slice, a being the key's amount (-1000 at the fastest level, times
        // 0.005) as a fraction of the area's height times 3200.
        const double height = w_->drawArea(3)->height() * w_->drawArea(3)->devicePixelRatioF();
        // For an area 600 device pixels high, a is -5 / 600 * 3200 = -26.67, and 0.05 a squared is
        // 1.778. With a slice of 0.04 s the step is 1500 * 1.778 * 0.04, about 107 mm. Squaring
        // drops the sign, so the step is subtracted below to go backwards.
        const double a = -1000 * 0.005 / height * 3200;
        const double step = 1500 * (0.05 * a) * (0.05 * a) * slice;
        // A step of 100 mm or less would not reach into the margin from 4700, and the case would
        // then test no collision.
        QVERIFY2(step > 100, qPrintable(QString::number(step)));
        QVERIFY2(Near(Current().eye[0], static_cast<float>(4750 - step), 0.05f),
                 qPrintable(QStringLiteral("%1, wanted %2").arg(Current().eye[0]).arg(4750 - step)));
        QCOMPARE(Current().eye[1], 0.0f);
        QTest::keyRelease(w_.get(), Qt::Key_Up);
    }

    void padButtonWalksWhileHeld() {
        Enter();
        Stand(0);
        QWidget* pad = w_->findChild<QWidget*>(Ctl("WalkJoyBtn", 0));
        QVERIFY(pad && pad->isVisible());
        // Taken before the press, because this is the view the undo has to bring back.
        const CamView press = Current();
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(47, 10));
        // The position on the pad picks the kind of walk: 2 near the top middle, 12 after moving
        // to the left middle with the button still down, and -1 once released.
        QCOMPARE(g_wlk.padWalkKind, int16_t(2));
        const float x0 = Current().eye[0];
        QTest::qSleep(30);
        Tick(30);
        QVERIFY(Current().eye[0] > x0);
        QTest::mouseMove(pad, QPoint(10, 47));
        QCOMPARE(g_wlk.padWalkKind, int16_t(12));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(10, 47));
        QCOMPARE(g_wlk.padWalkKind, int16_t(-1));
        QVERIFY(C("WalkUndoMenu").enabled());
        // The undo goes back to the view of the press.
        Run("WalkUndoMenu");
        QVERIFY(SameView(Current(), press, 1e-3f));
        // One press, however often its kind changed, leaves a single undo step, which is used up
        // here.
        QVERIFY(!C("WalkUndoMenu").enabled());
    }

    // 開始 and 終了 from the menu as often as the user likes; starting gives
    // the perspective area the keys, ending takes the walk hint away, and a
    // library tab of the palette ends walk-through too.
    void walkMenuStartsAgainAfterStopAndHandsTheKeysToThePerspective() {
        QAction* start = MenuAction("StartWalkThrough");
        QAction* stop = MenuAction("StopWalkThrough");
        w_->activateWindow();
        // A widget reports focus only in the active window, so the focus check below depends on
        // this.
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        for (int round = 0; round < 2; ++round) {
            auto* views = w_->findChild<QComboBox*>(QStringLiteral("ViewNameCombo_1"));
            // Gives the focus to another widget first; otherwise the area might have had it
            // already and the check after the start would show nothing.
            views->setFocus();
            QVERIFY(start->isEnabled());
            start->trigger();
            w_->mainTimer()->stop();
            QCOMPARE(g_cmd.g_editState, int16_t(15));
            QVERIFY(WalkPalettePanel::instance()->isVisible());
            QVERIFY(w_->drawArea(3)->hasFocus());
            QCOMPARE(C("Message").caption(), U("ウォークスルーを実行"));
            stop->trigger();
            QCOMPARE(g_cmd.g_editState, int16_t(0));
            QVERIFY(!WalkPalettePanel::instance()->isVisible());
            QCOMPARE(g_pal.kind, int16_t(3));  // the palette is back on its first tab
            QVERIFY(C("Message").caption().isEmpty());
        }
        start->trigger();
        w_->mainTimer()->stop();
        auto* library = w_->findChild<QAbstractButton*>(QStringLiteral("TabStrip1_2"));
        QVERIFY(library);
        library->click();
        QCOMPARE(g_cmd.g_editState, int16_t(0));
        QVERIFY(!WalkPalettePanel::instance()->isVisible());
    }

    // 再生開始 shows the walk panel as the walk tab does, so a library tab
    // ends the playback's walk-through.
    void playFromTheMenuShowsTheWalkPanel() {
        const int32_t lead = Vxi_CreateLead();
        const float dir[3] = {1, 0, 0};
        // Two views 1000 mm apart, made by engine calls and not by recording, give the menu a path
        // to play.
        for (int k = 0; k < 2; ++k) {
            const float eye[3] = {1000.0f * float(k), 0, 1500};
            Vxi_SetViewWithTime(lead, Vxi_CreateView(lead), eye, dir, 40, 0, 3000, 2.0);
        }
        Cmd_SetEditState(0);
        QAction* play = MenuAction("PlayWalkThrough");
        QVERIFY(play->isEnabled());
        play->trigger();
        w_->mainTimer()->stop();
        QCOMPARE(g_cmd.g_editState, int16_t(15));
        // The flag is an int16_t that other tests here see as -1 while playing, so it is tested
        // against 0 and not against 1.
        QVERIFY(g_walk.g_walkPlaying != 0);
        QVERIFY(WalkPalettePanel::instance()->isVisible());
        auto* library = w_->findChild<QAbstractButton*>(QStringLiteral("TabStrip1_1"));
        library->click();
        QCOMPARE(g_cmd.g_editState, int16_t(0));
        QCOMPARE(g_walk.g_walkPlaying, int16_t(0));
    }

    // The sight line through the centre runs level along x and meets the wall at 4900, so the warp
    // ends near 0.8 * 4900 = 3920. Halving the area's size in whole pixels can miss the exact
    // centre, hence the wide tolerance in x.
    void warpEndsAtEightTenthsOfTheWayToTheWall() {
        Enter();
        Stand(0);
        DrawArea* area = w_->drawArea(3);
        const QPoint centre(area->width() / 2, area->height() / 2);
        QTest::mouseDClick(area, Qt::LeftButton, {}, centre);
        QCOMPARE(g_wlk.WarpInProgress, 1);
        Tick(1100);
        const CamView v = Current();
        QVERIFY2(Near(v.eye[0], 0.8f * 4900, 30) && Near(v.eye[2], 1500, 1), qPrintable(QString::number(v.eye[0])));
    }

    void recordedPathPlaysBackItsViewsAtTheirTimes() {
        int named = 0;
        // Answers the naming of the path at the end of the recording and counts how often it was
        // asked; the count must be 1.
        g_wlkHooks.nameWalkPath = [&named] {
            ++named;
            return true;
        };
        Enter();
        Stand(0);
        Run("RegisterWalkThrough");
        QCOMPARE(g_walk.g_walkRecording, int16_t(-1));
        const int32_t row = g_wlk.g_recordLead;
        QVERIFY(row >= 2);
        // A key at the first tick, then one every 0.2 s while the eye moves.
        Tick(10);
        // Each round lasts 0.2 s in two ticks. After the first key at 0.01 s, the tick at 0.11 s
        // records nothing and the one at 0.21 s stores x 1000; the next keys follow at 0.41 and
        // 0.61 s.
        for (float x : {1000.f, 2000.f, 3000.f}) {
            Stand(x);
            Tick(100);  // not yet
            // Set at 0.31 s, between two keys, but it is the tick at 0.41 s that records it, hence
            // the time expected below.
            if (x == 2000.f) g_maiClicks.g_pendingPathActionPart = 0;  // a click started an action
            Tick(100);
        }
        Run("StopRegister");
        QCOMPARE(named, 1);
        QCOMPARE(g_walk.g_walkRecording, int16_t(0));
        QCOMPARE(Vxi_GetLeadPointNum(row), 4);
        // A key holds the time since the key before it, not since the start of the recording.
        const double times[] = {0.01, 0.2, 0.2, 0.2};
        for (int k = 0; k < 4; ++k) {
            float eye[3], dir[3], fov, roll, distance;
            double time = 0;
            Vxi_GetViewWithTime(row, k, eye, dir, &fov, &roll, &distance, &time);
            QVERIFY(Near(eye[0], 1000.f * k, 1e-3f));
            QVERIFY(std::fabs(time - times[k]) < 1e-6);
        }
        // The action the click started, at the time it was recorded (free
        // entries of the engine's list have the parts -1).
        QStringList actions;
        for (int32_t i = 0; i < Vxi_GetPathActionNum(row); ++i) {
            double time = 0;
            int32_t parts = -1;
            Vxi_GetPathAction(row, i, &time, &parts);
            if (parts != -1) actions << QStringLiteral("%1 %2").arg(parts).arg(time, 0, 'f', 3);
        }
        QCOMPARE(actions, QStringList{QStringLiteral("0 0.410")});
        QVERIFY(C("PlayWalkThrough").shownEnabled());
        auto* names = w_->findChild<QComboBox*>(QStringLiteral("WalkNameCombo"));
        QCOMPARE(names->count(), 1);
        QVERIFY(Near(Current().eye[0], 0, 1e-3f));  // the view went to the first key

        Run("PlayWalkThrough");
        w_->mainTimer()->stop();
        QCOMPARE(g_walk.g_walkPlaying, int16_t(-1));
        QCOMPARE(g_wlk.PlayPauseMode, int16_t(-1));
        for (double t : {0.1, 0.3, 0.4}) {
            // Advances to an absolute point after the start of playback, in whole milliseconds, so
            // rounding does not add up from one round to the next.
            const qint64 target = static_cast<qint64>(std::lround((g_wlk.playRef + t) * 1000));
            clock_->advance(target - Plt::TheClock().elapsedMs());
            Tick();
            CamView want;
            Vxi_GetViewByTime(row, t, want.eye, want.direction, &want.fieldOfView, &want.roll, &want.distance);
            QVERIFY2(SameView(Current(), want, 0.5f), qPrintable(QString::number(t)));
            QVERIFY(Current().eye[0] > 0);
        }
        // The last position was 0.4 s, and the three gaps between the keys last 0.6 s.
        Tick(200);  // past the end: playback stops
        QCOMPARE(g_walk.g_walkPlaying, int16_t(0));
        QCOMPARE(C("PlayCmd").picture(), g_mai.g_bitmapDir + QStringLiteral("playdef.bmp"));
    }

    void playerWindsPausesAndRepeats() {
        // A path of ten keys one second apart along x.
        const int32_t row = Vxi_CreateLead();
        for (int k = 0; k < 10; ++k) {
            const int32_t c = Vxi_CreateView(row);
            const float eye[3] = {1000.f * k, 0, 1500}, dir[3] = {1, 0, 0};
            Vxi_SetViewWithTime(row, c, eye, dir, 40, 0, 1000, 1.0);
        }
        Run("PlayWalkThrough");
        w_->mainTimer()->stop();
        QCOMPARE(g_wlk.selectedPath, row);
        // Ten keys have nine gaps of one second; the time stored with the first key does not
        // count.
        QCOMPARE(g_wlk.pathTotal, 9.0);
        auto* cue = w_->findChild<QWidget*>(QStringLiteral("CueCmd"));
        auto* rew = w_->findChild<QWidget*>(QStringLiteral("RewCmd"));
        auto* play = w_->findChild<QWidget*>(QStringLiteral("PlayCmd"));
        auto* repeat = w_->findChild<QWidget*>(QStringLiteral("RepeatImage"));
        auto at = [](double t) { return std::fabs(g_wlk.playPos - t) < 1e-6; };

        Tick(500);
        QVERIFY(at(0.5));
        // Fast forward runs at six times; a short click latches it.
        QTest::mousePress(cue, Qt::LeftButton);
        // 0.1 s at six times adds 0.6 to 0.5. Latched, the five ticks after the release add
        // another 3.0 and reach 4.1.
        Tick(100);
        QVERIFY(at(1.1));
        QTest::mouseRelease(cue, Qt::LeftButton);
        QCOMPARE(g_wlk.playSpeedMode, int16_t(3));
        for (int i = 0; i < 5; ++i) Tick(100);
        QVERIFY(at(4.1));
        QTest::mouseClick(cue, Qt::LeftButton);  // normal speed again
        QCOMPARE(g_wlk.playSpeedMode, int16_t(0));
        Tick(100);
        QVERIFY(at(4.2));
        // Rewind runs backwards at five times while it is held.
        QTest::mousePress(rew, Qt::LeftButton);
        // Six ticks of 0.1 s at five times take 3.0 off 4.2. Unlike the fast forward above, the
        // release then ends the rewind and playback goes on at normal speed.
        for (int i = 0; i < 6; ++i) Tick(100);
        QVERIFY(at(1.2));
        QTest::mouseRelease(rew, Qt::LeftButton);
        QCOMPARE(g_wlk.playSpeedMode, int16_t(0));
        Tick(100);
        QVERIFY(at(1.3));
        // A pause keeps the time; the next click goes on from there.
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(g_wlk.PlayPauseMode, int16_t(0));
        // Time that passes during the pause is left out: after resuming, 0.1 s leads from 1.3 to
        // 1.4.
        Tick(700);
        QVERIFY(at(1.3));
        QTest::mouseClick(play, Qt::LeftButton);
        Tick(100);
        QVERIFY(at(1.4));
        // With repeat the end starts the path over.
        QTest::mouseClick(repeat, Qt::LeftButton);
        QCOMPARE(g_wlk.repeatOn, int16_t(-1));
        // 1.4 + 7.65 is 9.05, just past the end at 9.0. The path starts over at exactly 0; the
        // 0.05 s left over is not carried along.
        Tick(7650);
        QCOMPARE(g_walk.g_walkPlaying, int16_t(-1));
        QVERIFY(at(0));
        QVERIFY(Near(Current().eye[0], 0, 1e-3f));
        Run("ExitPlay");
        QCOMPARE(g_walk.g_walkPlaying, int16_t(0));
        QCOMPARE(g_wlk.playKnobLeft, g_wlk.playLeftEnd);
    }

    // The eye jumps once and then stands for four more ticks of 0.2 s, each of which stores a key:
    // 2 + 4 = 6. Stopping drops the four repeats and keeps the key of the arrival.
    void standingStillAtTheEndOfARecordingIsCut() {
        g_wlkHooks.nameWalkPath = [] { return true; };
        Enter();
        Stand(0);
        Run("RegisterWalkThrough");
        // Read while recording, so that the same path can still be counted after the stop.
        const int32_t row = g_wlk.g_recordLead;
        Tick(10);
        Stand(1000);
        Tick(200);
        for (int k = 0; k < 4; ++k) Tick(200);  // standing still
        QCOMPARE(Vxi_GetLeadPointNum(row), 6);
        Run("StopRegister");
        QCOMPARE(Vxi_GetLeadPointNum(row), 2);
    }

    // The panel's pictures follow their controls while the panel is
    // hidden: entering shows each control's picture of that moment.
    void panelShowsThePicturesSetWhileItWasHidden() {
        QVERIFY(!WalkPalettePanel::instance()->isVisible());
        auto* faster = w_->findChild<QLabel*>(Ctl("WalkPaletteBtn", 6));
        auto* slower = w_->findChild<QLabel*>(Ctl("WalkPaletteBtn", 5));
        QVERIFY(faster && slower);
        UiControl& c = Ui()[Ctl("WalkPaletteBtn", 6)];
        const QString before = c.picture();
        c.setPicture(g_mai.g_bitmapDir + "fastsel.bmp");
        // Makes sure the picture really changed while the panel was hidden; with the same picture
        // the comparison below would prove nothing.
        QVERIFY(c.picture() != before);
        Enter();
        QVERIFY(faster->isVisible());
        // The neighbour was left alone and has to show its own picture as well. Images are
        // compared because QPixmap has no equality operator.
        for (QLabel* label : {faster, slower}) {
            const QString picture = Ui()[label->objectName()].picture();
            QCOMPARE(label->pixmap().toImage(), Wlk_Picture(picture, label->size()).toImage());
        }
    }

    void panelSlidersAndBoxesSetTheWalk() {
        Enter();
        QTimer* repeat = w_->findChild<QTimer*>(QStringLiteral("SliderTimer"));
        QWidget* faster = w_->findChild<QWidget*>(Ctl("WalkPaletteBtn", 6));
        QVERIFY(repeat && faster);
        // Knob 3 sets the walk speed and stands in the middle of its track at the start.
        const int32_t middle = g_wlk.knobTop[3];
        QCOMPARE(middle, g_wlk.trackTop + Wlk_TrackLength() / 2);
        // The button shows its pressed picture while held.
        auto* fasterPicture = qobject_cast<QLabel*>(faster);
        QVERIFY(fasterPicture);
        const QImage released = fasterPicture->pixmap().toImage();
        QVERIFY(!released.isNull());
        QTest::mousePress(faster, Qt::LeftButton);
        QVERIFY(fasterPicture->pixmap().toImage() != released);
        QVERIFY(repeat->isActive());
        QCOMPARE(repeat->interval(), 50);
        // With the repeat timer stopped, the two calls below are the only steps: the press moves
        // nothing by itself, and each tick moves the knob up by one, which makes the walk faster.
        repeat->stop();
        Wlk_SliderTimerTick();
        Wlk_SliderTimerTick();
        QTest::mouseRelease(faster, Qt::LeftButton);
        QVERIFY(!repeat->isActive());
        QCOMPARE(fasterPicture->pixmap().toImage(), released);
        QCOMPARE(g_wlk.knobTop[3], middle - 2);
        QCOMPARE(g_wlk.walkSpeed, -10 * Wlk_KnobValue(3));
        QVERIFY(g_wlk.walkSpeed < -500);
        // The position lies 50 below the end of the track and is held to it; the bottom stands for
        // a speed of 0.
        Wlk_SetKnob(3, g_wlk.trackBottom + 50);  // held to the track
        QCOMPARE(g_wlk.knobTop[3], g_wlk.trackBottom);
        QCOMPARE(g_wlk.walkSpeed, 0.f);

        // A base eye height typed with the knob in the middle.
        const float z = Current().eye[2];
        auto* tall = w_->findChild<QLineEdit*>(QStringLiteral("TallText"));
        tall->setText(QStringLiteral("1800"));
        // setText does not emit editingFinished, so the signal is raised by hand to make the panel
        // take the value.
        QVERIFY(QMetaObject::invokeMethod(tall, "editingFinished"));
        float height = 0;
        Vxi_GetTall(&height);
        QCOMPARE(height, 1800.f);
        // The base height rose from 1500 to 1800, and the eye goes up by the same 300.
        QVERIFY(Near(Current().eye[2], z + 300));
        QCOMPARE(tall->text(), U("1800.0"));
        // A negative height is refused, and the box returns to the last accepted value.
        tall->setText(QStringLiteral("-5"));
        QVERIFY(QMetaObject::invokeMethod(tall, "editingFinished"));
        QCOMPARE(tall->text(), U("1800.0"));

        Run("FovySelectMenu", 6);
        QCOMPARE(Current().fieldOfView, 80.f);
        QCOMPARE(C("FovyMenu").caption(), U("画角(80.00°) (&Z)"));
    }

    void walkMenuChecksFollowTheEngine() {
        for (const auto& [collision, method] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{1, -1}}) {
            Vxi_SetWalkThroughMode(collision, method);
            Mai_WalkModeToMenu();
            // The engine's methods 1, 0 and -1 belong to the checks 0, 1 and 2, so the index is 1
            // - method and exactly one of the three is checked.
            for (int i = 0; i <= 2; ++i) QCOMPARE(C("MethodCheck", i).checked(), i == 1 - method);
            QCOMPARE(C("PollingCheck").checked(), collision == 1);
        }
        Enter();
        Run("MethodCheck", 1);
        // Starts at -1 so that the expected 0 can only have come from the engine.
        int32_t collision = -1, method = -1;
        Vxi_GetWalkThroughMode(&collision, &method);
        QCOMPARE(method, 0);
        QVERIFY(C("MethodCheck", 1).checked() && !C("MethodCheck", 2).checked());
        // The last pair of the loop left collision on, so running the command switches it off;
        // both controls that show it have to follow.
        Run("PollingCheck");
        Vxi_GetWalkThroughMode(&collision, &method);
        QCOMPARE(collision, 0);
        QVERIFY(!C("PollingChk").checked() && !C("PollingCheck").checked());
        Run("SpeedSelectMenu", 3);
        QCOMPARE(g_wlk.walkSpeed, -800.f);
        // The caption shows the speed without its sign and divided by 100: -800 reads as 8.
        QCOMPARE(C("SpeedMenu").caption(), U("速度(8) (&V)"));
    }
};

QTEST_MAIN(WalkTest)
#include "test_walk.moc"
