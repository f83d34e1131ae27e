#include <QtTest>

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/drw_redraw.h"
#include "core/sel_gravity.h"
#include "core/sel_selection.h"
#include "core/sel_wall.h"
#include "core/set_store.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_edit_menu.h"
#include "core/mai_levels.h"
#include "mainwindow/mai_popup.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "support/scene_selection.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool Near(float a, float b, float tolerance = 0.002f) { return std::fabs(a - b) <= tolerance; }

struct Box3 {
    float min[3], max[3];
};

// Corner 0 is the low and corner 1 the high end of the bounds. Unlike the offset, this tells where
// the shape really lies, whatever point its location refers to.
Box3 ShapeBox(int32_t model, int32_t shape) {
    Box3 b{};
    Vxi_GetShapeBoundary(model, shape, 0, b.min);
    Vxi_GetShapeBoundary(model, shape, 1, b.max);
    return b;
}

// A box shape whose bounds are lo..hi (unturned), whatever the box's own
// origin is.
int32_t AddBox(int32_t model, std::array<float, 3> lo, std::array<float, 3> hi) {
    // Works in two passes: the box is placed at zero with its final size, its bounds are measured,
    // and the location is shifted by the difference. If the low X comes out as -0.5 and 3 is
    // wanted, the location becomes 3.5. Size has to be set first because it affects the measured
    // bounds.
    const int32_t s = Vxi_CreateShape(model, 2);
    float loc[3] = {0, 0, 0}, size[3];
    const float rot[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) size[i] = hi[i] - lo[i];
    Vxi_SetShapeOffset(model, s, loc, rot, size);
    const Box3 b = ShapeBox(model, s);
    for (int i = 0; i < 3; ++i) loc[i] = lo[i] - b.min[i];
    Vxi_SetShapeOffset(model, s, loc, rot, size);
    return s;
}

// The engine returns all three parts of the offset together; turn and size are read into scratch
// arrays and dropped.
void Location(int32_t model, int32_t shape, float* loc) {
    float rot[3], size[3];
    Vxi_GetShapeOffset(model, shape, loc, rot, size);
}

// Reads the offset and writes it back with a new location, because the engine sets location, turn
// and size in one call and the last two must survive.
void MoveShapeTo(int32_t model, int32_t shape, const float* at) {
    float loc[3], rot[3], size[3];
    Vxi_GetShapeOffset(model, shape, loc, rot, size);
    Vxi_SetShapeOffset(model, shape, at, rot, size);
}

// A child parts item of `parent` holding one box with own bounds lo..hi.
int32_t PartsWithBox(int32_t parent, std::array<float, 3> lo, std::array<float, 3> hi) {
    // The item is not placed here, so lo..hi are bounds in its own coordinates; PlaceParts() moves
    // it. Passing another parts item as parent builds the nested levels of the level test.
    const int32_t p = Vxi_CreateChildParts(parent);
    const int32_t m = Vxi_CreateModel();
    Vxi_AddModel(p, m);
    AddBox(m, lo, hi);
    return p;
}

// `turn` is in degrees about Z, the other two angles are set to 0, and the size of 1 by default
// leaves the contents unscaled. Each call replaces the whole placement.
void PlaceParts(int32_t parts, std::array<float, 3> at, float turn = 0, std::array<float, 3> size = {1, 1, 1}) {
    const float rot[3] = {0, 0, turn};
    Vxi_SetPartsOffset(parts, at.data(), rot, size.data());
}

bool Run(const char* command, int index = -1) { return Ui().commands().run(QString::fromLatin1(command), index); }

// Returns the live control, so a caption or check mark read through it is the one at that moment
// and not a saved copy.
UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

// A wall 3.6 long, 0.15 thick and 2.4 high standing on the floor (its
// offset holds its centre), turned `turn` degrees.
int32_t AddWall(int32_t model, std::array<float, 3> centre = {0, 0, 1.2f}, float turn = 0) {
    // The default centre at 1.2 is half the height of 2.4, which puts the foot at 0. Lengthwise
    // the wall reaches 1.8 to either side of its centre, the figure the opening tests calculate
    // with.
    const int32_t s = Vxi_CreateShape(model, 9);
    const float rot[3] = {0, 0, turn}, size[3] = {3.6f, 0.15f, 2.4f};
    Vxi_SetShapeOffset(model, s, centre.data(), rot, size);
    return s;
}

}  // namespace

// Fixture for the edit menu. The sandbox is declared before the window and so outlives it even
// when members are destroyed automatically; cleanup() keeps the same order by hand.
class EditMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    QStringList othersRun_;  // commands of other modules run through stand-ins

    int32_t LevelModel() { return Crt_LevelModel(); }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    void init() {
        // The sandbox has to exist before the state is reset and the window is built, so that it
        // covers the window's whole life.
        sandbox_ = std::make_unique<SettingsSandbox>();
        ResetAppState();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_ = std::make_unique<MainWindow>();
        w_->resize(900, 700);
        w_->show();
        // Waits until the window is really on screen, since the pop-up tests ask whether a menu is
        // visible.
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        Vxi_SetUnit(2);
        Vxi_SetGridMode(1);
        Drw_SetClippingVolume();
        Cmd_SetEditState(1);
        // Stand-ins replace the commands other modules register, so that
        // what this menu offers and runs does not depend on them.
        othersRun_.clear();
        // Done after the window is built, because a handler set earlier could be replaced by the
        // regular registration.
        for (const char* c : {"PasteMenu", "CutMenu", "CopyMenu", "DeleteMenu", "BothViewChange",
                              "PerspectiveViewChange", "OrthogonalViewChange", "AllViewMenu", "StartWalkThrough",
                              "PollingCheck", "MethodCheck", "RegisterWalkThrough", "StopRegister",
                              "StopWalkThrough"}) {
            const QString name = QString::fromLatin1(c);
            // Notes the command and its index as text, for example "CutMenu -1" for a call without
            // an index. `name` is captured by value, as the loop variable is gone when the command
            // runs.
            Ui().commands().setHandler(name, [this, name](int i) { othersRun_ << QStringLiteral("%1 %2").arg(name).arg(i); });
        }
    }
    void cleanup() {
        w_.reset();
        // The hooks hold lambdas that refer to locals of the finished test, so they are emptied
        // before the next one starts.
        g_edmHooks = {};
        sandbox_.reset();
    }

    // ---- gravity, alignment, grid snap ------------------------------------------------

    void gravityRestsOnTheSurfaceBelow_data() {
        QTest::addColumn<bool>("parts");
        QTest::addColumn<float>("startZ");
        QTest::addColumn<float>("height");  // of the moved object
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("floor");
        QTest::addColumn<float>("restZ");
        QTest::newRow("onto the floor") << false << 1.5f << 0.5f << false << true << 0.f;
        QTest::newRow("onto a table below") << false << 1.5f << 0.5f << true << true << 0.75f;
        // The object reaches from 0.3 to 0.5 and the table board starts at 0.7. A surface above
        // the object does not count, so it drops to the floor instead of jumping onto the table.
        QTest::newRow("under the table top") << false << 0.3f << 0.2f << true << true << 0.f;
        // The underside at 0.745 is 0.005 below the table top at 0.75. So small an overlap counts
        // as resting on the table, and the object is lifted to 0.75.
        QTest::newRow("pushed into the top") << false << 0.745f << 0.05f << true << true << 0.75f;
        // With no surface underneath the height stays as it was; there is no built-in ground at 0.
        QTest::newRow("nothing below") << false << 1.5f << 0.5f << false << false << 1.5f;
        QTest::newRow("parts item onto the floor") << true << 1.5f << 0.5f << false << true << 0.f;
    }
    void gravityRestsOnTheSurfaceBelow() {
        QFETCH(bool, parts);
        QFETCH(float, startZ);
        QFETCH(float, height);
        QFETCH(bool, table);
        QFETCH(bool, floor);
        QFETCH(float, restZ);
        const int32_t m = LevelModel();
        if (floor) AddBox(m, {-5, -5, -0.1f}, {5, 5, 0});
        if (table) AddBox(m, {-1, -1, 0.7f}, {1, 1, 0.75f});
        float p[3] = {0.2f, 0.1f, startZ};
        if (parts) {
            const int32_t item = PartsWithBox(0, {-0.2f, -0.2f, 0}, {0.2f, 0.2f, height});
            PlaceParts(item, {p[0], p[1], p[2]});
            SelectParts(item);
        } else {
            const int32_t s = AddBox(m, {0, 0, 0}, {0.4f, 0.4f, height});
            MoveShapeTo(m, s, p);
            SelectShape(m, s);
        }
        // The location is passed in and corrected in place. X and Y are compared without tolerance
        // beyond QCOMPARE's own, since gravity may change Z alone.
        Sel_ApplyGravity(p);
        QVERIFY2(Near(p[2], restZ), qPrintable(QString::number(p[2])));
        QCOMPARE(p[0], 0.2f);
        QCOMPARE(p[1], 0.1f);
    }

    void gravityAndGridSnapToggleAndAreStored() {
        Run("GravityMenu");
        // On is -1 and off is 0. The stored value is read with 7 as fallback, a number neither
        // state uses, so a value that was not written cannot pass for one that was.
        QCOMPARE(g_mai.g_gravityMode, int16_t(-1));
        QVERIFY(C("GravityMenu").checked());
        QCOMPARE(setstore::Key("Environment").number("GravityMode", 7), -1);
        Run("GravityMenu");
        QCOMPARE(g_mai.g_gravityMode, int16_t(0));
        QVERIFY(!C("GravityMenu").checked());
        QCOMPARE(setstore::Key("Environment").number("GravityMode", 7), 0);

        // Snap off also drops the automatic interval; on again keeps it off.
        Vxi_SetGridMode(15);
        Run("AlignToGridMenu");
        // In bits, 15 is 1111: switching snap off clears 1 and 4 and leaves 10. Switching it on
        // sets 1 again and gives 11, so the flag worth 4 stays cleared while 8 and 2 are
        // untouched.
        QCOMPARE(Vxi_GetGridMode(), 10);
        QVERIFY(!C("AlignToGridMenu").checked());
        QCOMPARE(setstore::Key("Environment").number("GridMode", 0), 10);
        Run("AlignToGridMenu");
        QCOMPARE(Vxi_GetGridMode(), 11);
        QVERIFY(C("AlignToGridMenu").checked());
        QCOMPARE(setstore::Key("Environment").number("GridMode", 0), 11);
    }

    void alignmentTouchesTheNeighbour_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("axis");
        QTest::addColumn<float>("move");
        // The object spans 0..1 on every axis; a floor below at -0.5, a
        // wall at x 3, a ceiling at z 2.5, nothing at -X or along Y.
        QTest::newRow("down") << 5 << 2 << -0.5f;
        QTest::newRow("right") << 2 << 0 << 2.f;
        QTest::newRow("up") << 4 << 2 << 1.5f;
    }
    void alignmentTouchesTheNeighbour() {
        QFETCH(int, index);
        QFETCH(int, axis);
        QFETCH(float, move);
        const int32_t m = LevelModel();
        // Each neighbour covers the object's whole side facing it, so the gap along the tested
        // axis alone decides the distance. The ceiling ends at 2.9, short of the wall at 3.
        AddBox(m, {-5, -5, -1}, {5, 5, -0.5f});
        AddBox(m, {3, -5, -0.5f}, {3.2f, 5, 2.5f});
        AddBox(m, {-5, -5, 2.5f}, {2.9f, 5, 2.7f});
        const int32_t s = AddBox(m, {0, 0, 0}, {1, 1, 1});
        float before[3];
        Location(m, s, before);
        SelectShape(m, s);
        Run("AlignModelToMenu", index);
        float after[3];
        Location(m, s, after);
        // All three axes are checked, so a move along the right axis with a side effect on another
        // one fails too.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(Near(after[i], before[i] + (i == axis ? move : 0)),
                     qPrintable(QString("axis %1: %2 -> %3").arg(i).arg(before[i]).arg(after[i])));
        // Undo of a placement puts back the offsets kept here.
        QCOMPARE(g_cmd.g_undoKind, int16_t(3));
        // Row 0 of the press offsets is the location from before the alignment. Placement undo
        // works from these values, so the command has to save them before it moves the object.
        for (int i = 0; i < 3; ++i) QCOMPARE(g_sel.g_pressUndo[0][i], before[i]);
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        QCOMPARE(g_cmd.g_editState, int16_t(4));
    }

    void alignmentWithNothingThereChangesNothing() {
        // While this object lives, message boxes are answered by script and recorded; a real modal
        // box would stop the test run.
        Plt::ScriptedMessageBoxes boxes;
        const int32_t m = LevelModel();
        const int32_t s = AddBox(m, {0, 0, 0}, {1, 1, 1});
        float before[3], after[3];
        Location(m, s, before);
        SelectShape(m, s);
        Run("AlignModelToMenu", 3);
        Location(m, s, after);
        QCOMPARE(after[0], before[0]);
        // One notice and no more is expected, and the document must not count as modified, since
        // nothing was moved.
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("指定した方向にオブジェクトがありません"));
        QCOMPARE(boxes.asked()[0].title, U("確認"));
        QCOMPARE(boxes.asked()[0].icon, Plt::MsgIcon::Information);
        QCOMPARE(g_mai.g_docModified, int16_t(0));
    }

    // ---- wall openings ----------------------------------------------------------------

    void doorOnAWallBecomesItsOpening_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("turn");
        QTest::addColumn<float>("width");  // of the door
        QTest::addColumn<float>("height");
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("w");
        QTest::addColumn<float>("h");
        QTest::addColumn<float>("l");
        QTest::addColumn<float>("d");
        QTest::addColumn<float>("turned");
        // Sizes are fractions of the wall: 0.9 / 3.6 = 0.25 wide and 2 / 2.4 = 0.8333 high,
        // starting (1.8 - 0.45) / 3.6 = 0.375 from the wall's start. In the next row 0.65 of the
        // door remains on the wall, and 0.65 / 3.6 = 0.1806.
        QTest::newRow("middle") << 0.f << 0.f << 0.9f << 2.f << 2 << 0.25f << 0.8333f << 0.375f << 0.f << 0.f;
        // Door from -2.05 to -1.15 on a wall from -1.8: the overhang is cut.
        QTest::newRow("past the start") << -1.6f << 0.f << 0.9f << 2.f << 2 << 0.1806f << 0.8333f << 0.f << 0.f << 0.f;
        // The door is turned to whichever of the wall's two directions is nearer: 170 goes to 180,
        // while 10 goes to 0. 350 has to be treated as -10, so it goes to 0 as well and not to
        // 180.
        QTest::newRow("facing 170") << 0.f << 170.f << 0.9f << 2.f << 2 << 0.25f << 0.8333f << 0.375f << 0.f << 180.f;
        QTest::newRow("facing 10") << 0.f << 10.f << 0.9f << 2.f << 2 << 0.25f << 0.8333f << 0.375f << 0.f << 0.f;
        QTest::newRow("facing 350") << 0.f << 350.f << 0.9f << 2.f << 2 << 0.25f << 0.8333f << 0.375f << 0.f << 0.f;
        // An opening as large as the wall would leave nothing of it, so the type stays 0 and the
        // wall closed. The last columns are not compared in this case.
        QTest::newRow("as large as the wall") << 0.f << 0.f << 3.6f << 2.4f << 0 << 0.f << 0.f << 0.f << 0.f << 0.f;
    }
    void doorOnAWallBecomesItsOpening() {
        QFETCH(float, x);
        QFETCH(float, turn);
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(int, type);
        QFETCH(float, w);
        QFETCH(float, h);
        QFETCH(float, l);
        QFETCH(float, d);
        QFETCH(float, turned);
        const int32_t m = LevelModel();
        const int32_t wall = AddWall(m);
        const int32_t door = PartsWithBox(0, {-width / 2, -0.05f, 0}, {width / 2, 0.05f, height});
        PlaceParts(door, {x, 0, 0}, turn);
        SelectParts(door);
        // The arrays repeat the placement given to PlaceParts(), as the function takes the offsets
        // from its caller. It turns `rot` in place, and the engine's copy of the item is not read
        // again here.
        float loc[3] = {x, 0, 0}, rot[3] = {0, 0, turn}, size[3] = {1, 1, 1};
        QVERIFY(!Sel_OpenWallHole(loc, rot, size));  // no drag: the plane stays
        QVERIFY2(Near(rot[2], turned), qPrintable(QString::number(rot[2])));
        SelWallParameter p;
        QVERIFY(Sel_ReadWallParameter(m, wall, &p));
        QCOMPARE(p.type, type);
        if (type == 2) {
            QVERIFY2(Near(p.width, w) && Near(p.height, h) && Near(p.left, l) && Near(p.sill, d),
                     qPrintable(QString("W %1 H %2 L %3 D %4").arg(p.width).arg(p.height).arg(p.left).arg(p.sill)));
        }
        // Changed or not, the wall is cached once, and the cache closes it.
        Sel_OpenWallHole(loc, rot, size);
        QCOMPARE(g_sel.g_wallCacheCount, int16_t(1));
        // Restoring writes the cached parameters back, which closes the wall, and empties the
        // cache so that the next edit starts a new one.
        Sel_RestoreWallParameters();
        QVERIFY(Sel_ReadWallParameter(m, wall, &p));
        QCOMPARE(p.type, 0);
        QCOMPARE(g_sel.g_wallCacheCount, int16_t(0));
    }

    void wallAlongYSwitchesTheDragPlane() {
        const int32_t m = LevelModel();
        const int32_t wall = AddWall(m, {2, 0, 1.2f}, 90);
        AddWall(m, {0, 5, 1.2f}, 0);  // far away: untouched
        const int32_t window = PartsWithBox(0, {-0.3f, -0.05f, 0.8f}, {0.3f, 0.05f, 1.8f});
        PlaceParts(window, {2, 0.5f, 0});
        SelectParts(window);
        // Starting from plane 0 makes the switch visible: the wall runs along Y, so the plane has
        // to become 2 and the return value true. That happens with the drag mode on; the previous
        // test gets false without a drag.
        g_sel.g_persMovePlane = 0;
        Vxi_SetDragMode(1);
        float loc[3] = {2, 0.5f, 0}, rot[3] = {0, 0, 30}, size[3] = {1, 1, 1};
        QVERIFY(Sel_OpenWallHole(loc, rot, size));
        Vxi_SetDragMode(0);
        QCOMPARE(g_sel.g_persMovePlane, int16_t(2));
        // From 30 degrees the wall's direction at 90 is 60 away and the opposite one at 270 is 120
        // away, so 90 is taken.
        QVERIFY2(Near(rot[2], 90), qPrintable(QString::number(rot[2])));
        SelWallParameter p;
        Sel_ReadWallParameter(m, wall, &p);
        QCOMPARE(p.type, 2);
        // The window's centre lies 0.5 along the wall from its centre.
        QVERIFY2(Near(p.left, (1 - p.width) / 2 + 0.5f / 3.6f), qPrintable(QString::number(p.left)));
        // The window reaches from 0.8 to 1.8 above the floor, so its sill is 0.8 / 2.4 and its
        // height 1 / 2.4 of the wall.
        QVERIFY(Near(p.sill, 0.8f / 2.4f) && Near(p.height, 1.0f / 2.4f));
        // A count of 1 shows that the distant second wall was not cached.
        QCOMPARE(g_sel.g_wallCacheCount, int16_t(1));
    }

    void crossedWallsAreCachedAndAlignmentCutsInWallHoleMode() {
        const int32_t m = LevelModel();
        AddBox(m, {-5, -5, -0.1f}, {5, 5, 0});
        const int32_t wall = AddWall(m, {2.5f, 0, 1.2f}, 90);
        const int32_t door = PartsWithBox(0, {-0.45f, -0.05f, 0}, {0.45f, 0.05f, 2});
        PlaceParts(door, {2.5f, 0.3f, 0.5f}, 20);
        SelectParts(door);
        // The crossing check takes the place from these object fields and not from the engine's
        // offset, so the test fills them itself.
        g_sel.g_objLocation[0] = 2.5f;
        g_sel.g_objLocation[1] = 0.3f;
        g_sel.g_objLocation[2] = 0;
        Sel_CacheCrossedWalls();
        QCOMPARE(g_sel.g_wallCacheCount, int16_t(1));
        g_sel.g_objLocation[0] = 0;
        Sel_CacheCrossedWalls();
        // With X at 0 the door is 2.5 away from the wall. The call builds the cache afresh, so the
        // earlier entry disappears instead of staying beside the new result.
        QCOMPARE(g_sel.g_wallCacheCount, int16_t(0));

        // Let down onto the floor inside the wall with the mode on, the
        // door opens the wall.
        Run("OpenWindowMode");
        QVERIFY(C("OpenWindowMode").checked());
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        // Direction 5 is down: the door starts at 0.5 and comes to rest on the floor's top at 0.
        // Alignment thus cuts the opening just as a drag does.
        Run("AlignModelToMenu", 5);
        float loc[3], rot[3], size[3];
        Vxi_GetPartsOffset(door, loc, rot, size);
        QVERIFY2(Near(loc[2], 0), qPrintable(QString::number(loc[2])));
        QCOMPARE(rot[2], 20.f);  // alignment does not apply the turn
        SelWallParameter p;
        Sel_ReadWallParameter(m, wall, &p);
        QCOMPARE(p.type, 2);
        QVERIFY(Near(p.height, 2 / 2.4f) && Near(p.sill, 0));
        // Leaving the select states ends the mode.
        Cmd_SetEditState(0);
        QVERIFY(!C("OpenWindowMode").checked());
    }

    // ---- levels -------------------------------------------------------------------------

    void levelsChangeTheShownLevelAndItsSwitches() {
        QList<int32_t> selected, added;
        // Both hooks log the parts index they are given, so the order of the layer-list updates
        // can be checked as well as their number.
        g_edmHooks.selectPartsLayer = [&](int32_t p) { selected << p; };
        g_edmHooks.addPartsLayer = [&](int32_t p) { added << p; };
        const int32_t a = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        // Item b is a child of a, which gives three levels: the top level 0, then a, then b.
        const int32_t b = PartsWithBox(a, {2, 0, 0}, {3, 1, 1});

        SelectParts(a);
        Run("MoveDownMenu");
        QCOMPARE(g_sel.g_levelParts, a);
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QVERIFY(!Sel_SomethingSelected());
        QCOMPARE(selected, QList<int32_t>{a});
        QVERIFY(C("MoveUpMenu", 1).enabled());
        // The view the level is left with comes back on the next visit.
        const float centre[3] = {7, 8, 9};
        // The centre is changed while level a is shown, then b is entered. Coming back to a must
        // bring X 7 again, as the view belongs to the level.
        Vxi_SetTheCenter(centre);

        SelectParts(b);
        Run("MoveDownMenu");
        QCOMPARE(g_sel.g_levelParts, b);
        // One level up: the level left is the selection.
        Run("MoveUpMenu", 1);
        QCOMPARE(g_sel.g_levelParts, a);
        QCOMPARE(g_sel.g_currentParts, b);
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        float c[3];
        Vxi_GetTheCenter(c);
        QCOMPARE(c[0], 7.f);
        // To the top: nothing selected.
        Run("MoveUpMenu", 0);
        // Index 0 goes straight to the top and index 1 climbs a single level. Only the single step
        // selects the level that was left; at the top there is nowhere further to go, so the entry
        // is disabled.
        QCOMPARE(g_sel.g_levelParts, 0);
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QVERIFY(!Sel_SomethingSelected());
        QVERIFY(!C("MoveUpMenu", 0).enabled());

        // Display and layer-list switches of the selected parts item.
        SelectParts(a);
        // Opening the menu is what sets the check marks from the selected item, so it is run
        // before they are read.
        Run("LevelMenu");
        QVERIFY(C("SetTransparentToPartsMenu").checked());
        QVERIFY(!C("AddPartsToListMenu").checked());
        Run("SetTransparentToPartsMenu");
        int32_t on = -1;
        Vxi_GetPartsDisp(a, &on);
        QCOMPARE(on, 0);
        QVERIFY(!C("SetTransparentToPartsMenu").checked());
        Run("AddPartsToListMenu");
        Vxi_GetPartsLayerDispSW(a, &on);
        QCOMPARE(on, 1);
        QCOMPARE(added, QList<int32_t>{a});
        QCOMPARE(selected.mid(selected.size() - 2), (QList<int32_t>{a, 0}));  // then back to the shown level
        // The switches of another item, toggled without opening the menu,
        // follow that item's own state.
        SelectParts(b);
        // The check marks still show item a at this point. Toggling from them would give b the
        // wrong state, so the command has to ask the engine about b itself.
        Run("SetTransparentToPartsMenu");
        Vxi_GetPartsDisp(b, &on);
        QCOMPARE(on, 0);
        SelectParts(a);
        // Item a was put on the list earlier, so the same command now takes it off.
        Run("AddPartsToListMenu");
        Vxi_GetPartsLayerDispSW(a, &on);
        QCOMPARE(on, 0);
    }

    void layerListChoosesTheLevel() {
        const int32_t a = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        auto* combo = qobject_cast<QComboBox*>(C("PartsLayerCombo").object());
        QVERIFY(combo);
        // The parts index travels as the entry's item data; the handler takes the level from
        // there, not from the row number. Row 0 is the top level.
        combo->addItem(QStringLiteral("A"), a);
        combo->setCurrentIndex(1);
        QCOMPARE(g_sel.g_levelParts, a);
        // Set from code with the flag down it moves nothing.
        g_cmd.g_suppressComboClick = 0;
        combo->setCurrentIndex(0);
        g_cmd.g_suppressComboClick = -1;
        QCOMPARE(g_sel.g_levelParts, a);
        // The spin buttons step through it.
        Mai_LayerSpinBtnUp(1);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(g_sel.g_levelParts, a);
        Mai_LayerSpinBtnUp(0);
        QCOMPARE(g_sel.g_levelParts, 0);
        QCOMPARE(C("LayerSpinBtn", 0).picture(), g_mai.g_bitmapDir + QStringLiteral("spnupds.bmp"));
    }

    // ---- pop-up menu ------------------------------------------------------------------

    void popupEntriesFollowTheState_data() {
        // `entry` is the position counted from 1 with separators included, and `count` the length
        // of the whole list. Adding or removing an entry or a separator shifts the numbers of
        // those after it.
        QTest::addColumn<QString>("selection");  // nothing, parts, shape, create+shape, view, view-ortho, walk
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::newRow("nothing: paste without a buffer") << "nothing" << 17 << 1 << U("編集－貼り付け") << false << false;
        QTest::newRow("nothing: a wall") << "nothing" << 17 << 4 << U("         壁") << true << false;
        QTest::newRow("nothing: wall-hole mode") << "nothing" << 17 << 15 << U("壁穴あけモード") << true << false;
        QTest::newRow("parts: locked") << "parts" << 24 << 3 << U("ロック") << true << true;
        QTest::newRow("parts: shown") << "parts" << 24 << 4 << U("選択中の階層を表示") << true << true;
        QTest::newRow("parts: listed") << "parts" << 24 << 7 << U("選択中の階層をリストに表示") << true << false;
        QTest::newRow("parts: cut") << "parts" << 24 << 9 << U("切り取り") << true << false;
        QTest::newRow("parts: align -Z")
            << "parts" << 24 << 20 << QString(35, u' ') + U("Ｚ軸－方向") << true << false;
        QTest::newRow("parts: deselect") << "parts" << 24 << 24 << U("選択解除") << true << false;
        QTest::newRow("shape: lock") << "shape" << 23 << 3 << U("ロック") << true << false;
        QTest::newRow("shape: colour") << "shape" << 23 << 11 << U("色編集") << true << false;
        QTest::newRow("shape: paste") << "shape" << 23 << 7 << U("貼り付け") << false << false;
        QTest::newRow("creating with a shape") << "create+shape" << 23 << 12 << U("テクスチャ設定") << true << false;
        // The same edit state has two lists: area 3 offers 16 entries, the plan area 10, so the
        // row names tell them apart.
        QTest::newRow("view: rotate") << "view" << 16 << 11 << U("回転") << true << true;
        QTest::newRow("view, plan: scroll") << "view-ortho" << 10 << 6 << U("スクロール") << true << true;
        QTest::newRow("walk: record") << "walk" << 8 << 6 << U("記録開始") << true << false;
        QTest::newRow("walk: end") << "walk" << 8 << 8 << U("ウォークスルー－終了") << true << false;
    }
    void popupEntriesFollowTheState() {
        QFETCH(QString, selection);
        QFETCH(int, count);
        QFETCH(int, entry);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        const int32_t m = LevelModel();
        const int32_t s = AddBox(m, {0, 0, 0}, {1, 1, 1});
        const int32_t parts = PartsWithBox(0, {2, 0, 0}, {3, 1, 1});
        int16_t area = 2;
        if (selection == "parts") {
            SelectParts(parts);
            // Locks the item before the menu is built, which is what the row expecting a check
            // mark on the lock entry needs.
            Sel_SetPartsHandleLock(1);
        } else if (selection == "shape" || selection == "create+shape") {
            SelectShape(m, s);
            // Begins creating a shape while one is still selected; the list is then the shape's
            // own with its 23 entries.
            if (selection == "create+shape") Mai_ModelCreateClick(4);
        } else if (selection.startsWith("view")) {
            Cmd_SetEditState(0);
            if (selection == "view") area = 3;
        } else if (selection == "walk") {
            Cmd_SetEditState(15);
        }
        Mai_PopupMenu(area);
        auto* menu = qobject_cast<QMenu*>(C("DemandMenu").object());
        QVERIFY(menu && menu->isVisible());
        // Hidden at once so that the open pop-up does not hold the input; its entries keep their
        // captions and states for the checks below.
        menu->hide();
        // The 28 entries exist once and are reused for every list. Those beyond the current count
        // must be hidden, or leftovers of a longer list would show.
        for (int i = 1; i <= 28; ++i) QCOMPARE(C("DemandMenuEntry", i).visible(), i <= count);
        UiControl& e = C("DemandMenuEntry", entry);
        QCOMPARE(e.caption(), caption);
        QCOMPARE(e.shownEnabled(), enabled);
        QCOMPARE(e.checked(), checked);
        auto* action = qobject_cast<QAction*>(e.object());
        QVERIFY(action && action->isVisible() && !action->isSeparator());
        QCOMPARE(action->text(), caption);
        // The table's separators are separators of the menu, without a
        // text (a separator with one is drawn as a heading).
        const auto& list = Mai_PopupEntries(Mai_PopupListFor(g_cmd.g_editState, area == 3));
        // The length is compared before the loop, so indexing the list with i - 1 stays within
        // range; entries count from 1 and the list from 0.
        QCOMPARE(int(list.size()), count);
        for (int i = 1; i <= count; ++i) {
            auto* a = qobject_cast<QAction*>(C("DemandMenuEntry", i).object());
            const bool separator = list[std::size_t(i - 1)].act == PopupAct::Separator;
            QCOMPARE(a->isSeparator(), separator);
            if (separator) QVERIFY2(a->text().isEmpty(), qPrintable(a->text()));
        }
    }

    void popupEntriesRunTheirCommands() {
        const int32_t m = LevelModel();
        AddBox(m, {-5, -5, -1}, {5, 5, -0.5f});
        const int32_t s = AddBox(m, {0, 0, 0}, {1, 1, 1});
        SelectShape(m, s);
        // The menu made for this scene (its entries act on no other).
        Mai_PopupMenu(2);
        // The menu needs to be built but not to stay open, as the entries are then run by command
        // and not by clicks.
        qobject_cast<QMenu*>(C("DemandMenu").object())->hide();
        // Entry 19: align downwards.
        Run("DemandMenuEntry", 19);
        float loc[3];
        Location(m, s, loc);
        const Box3 b = ShapeBox(m, s);
        // The floor's top is at -0.5, so the underside of the box ends there. Bounds are compared
        // because the location may refer to another point of the box.
        QVERIFY(Near(b.min[2], -0.5f));
        Run("DemandMenuEntry", 5);  // cut: the other module's command
        QCOMPARE(othersRun_, QStringList{QStringLiteral("CutMenu -1")});
        Run("DemandMenuEntry", 4);  // a separator does nothing
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        // In state 12 with a shape selected the shape list applies:
        // "視点変更モードへ" goes to the view state.
        Mai_ModelCreateClick(4);
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        Run("DemandMenuEntry", 21);
        QCOMPARE(g_cmd.g_editState, int16_t(0));
        // The view state's list by the area of the last press.
        g_drw.g_dragView = 0;
        Run("DemandMenuEntry", 9);
        g_drw.g_dragView = 3;
        Run("DemandMenuEntry", 14);
        QCOMPARE(othersRun_.mid(1), (QStringList{QStringLiteral("AllViewMenu 2"), QStringLiteral("AllViewMenu 1")}));
    }

    void rightClickShowsTheMenuExceptWithADialogOpen() {
        auto* menu = qobject_cast<QMenu*>(C("DemandMenu").object());
        DrawArea* area = w_->drawArea(2);
        // A full right click, press and release, so the test holds whichever of the two events
        // opens the menu.
        auto click = [&] {
            const QPointF at(50, 50);
            QMouseEvent press(QEvent::MouseButtonPress, at, area->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                              Qt::NoModifier);
            QApplication::sendEvent(area, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, area->mapToGlobal(at), Qt::RightButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(area, &release);
        };
        click();
        QVERIFY(menu->isVisible());
        QCOMPARE(C("DemandMenuEntry", 17).caption(), U("視点変更モードへ"));
        // No separator of the shown menu carries a text.
        int separators = 0;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isSeparator()) {
                ++separators;
                QVERIFY2(a->text().isEmpty(), qPrintable(a->text()));
            }
        QCOMPARE(separators, 3);
        menu->hide();
        // In state 5 a dialog is open and the click must not bring up the menu. State 19,
        // measuring, refuses it even when Mai_PopupMenu() is called directly.
        Cmd_SetEditState(5);
        click();
        QVERIFY(!menu->isVisible());
        Cmd_SetEditState(19);
        Mai_PopupMenu(2);
        QVERIFY(!menu->isVisible());
    }

    // ---- lock, deselect, select mode, measure, move plane --------------------------------

    void lockFollowsTheSelection() {
        const int32_t m = LevelModel();
        const int32_t s = AddBox(m, {0, 0, 0}, {1, 1, 1});
        const int32_t parts = PartsWithBox(0, {2, 0, 0}, {3, 1, 1});
        SelectParts(parts);
        // The lock's check mark is refreshed when the menu opens, so the menu is opened again
        // before each look at it.
        Run("EditMenu");
        QVERIFY(!C("LockMenu").checked());
        Run("LockMenu");
        QCOMPARE(Sel_IsPartsHandleLocked(), int16_t(1));
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        Run("EditMenu");
        QVERIFY(C("LockMenu").checked());
        // Another object, locked by the shortcut without opening the menu.
        SelectShape(m, s);
        // The check mark still shows the parts item's lock. The command must go by the shape's own
        // state, which is unlocked, and therefore lock it.
        Run("LockMenu");
        QCOMPARE(Crt_IsShapeHandleLocked(), int16_t(1));
        Run("EditMenu");
        QVERIFY(C("LockMenu").checked());
        Run("LockMenu");
        QCOMPARE(Crt_IsShapeHandleLocked(), int16_t(0));
        SelectParts(parts);
        // Parts items and shapes are locked separately: unlocking the shape must not have released
        // the parts item.
        QCOMPARE(Sel_IsPartsHandleLocked(), int16_t(1));
    }

    void selectModeDeselectMeasureAndMovePlane() {
        const int32_t m = LevelModel();
        const int32_t s = AddBox(m, {0, 0, 0}, {1, 1, 1});
        const int32_t parts = PartsWithBox(0, {2, 0, 0}, {3, 1, 1});
        // Select mode by selection: parts 2, shape 4, nothing 1.
        SelectParts(parts);
        // State 0 keeps the selection, which is what lets the select command find its way back to
        // state 2, 4 or 1.
        Cmd_SetEditState(0);
        Run("EditModeMenu");
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        SelectShape(m, s);
        Cmd_SetEditState(0);
        Run("EditModeMenu");
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        // Measuring returns to the state it began in.
        g_mai.measureClickCount = 1;
        Run("MeasureMenu");
        QCOMPARE(g_cmd.g_editState, int16_t(19));
        QVERIFY(C("MeasureMenu").checked());
        QCOMPARE(g_mai.measureClickCount, int16_t(0));
        Run("MeasureMenu");
        // The command is a toggle: the second run leaves state 19 for state 4, where the
        // measurement was started, not for the neutral state 1.
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        QVERIFY(!C("MeasureMenu").checked());
        // Deselect.
        Run("DeselectMenu");
        QVERIFY(!Sel_SomethingSelected());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        Cmd_SetEditState(0);
        Run("EditModeMenu");
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        // The perspective move plane.
        QVERIFY(C("PersAxisSetMenu", 0).checked());
        Run("PersAxisSetMenu", 2);
        QCOMPARE(g_sel.g_persMovePlane, int16_t(2));
        QVERIFY(C("PersAxisSetMenu", 2).checked());
        QVERIFY(!C("PersAxisSetMenu", 0).checked());
        Run("PersAxisSetMenu", 1);
        QVERIFY(!C("PersAxisSetMenu", 2).checked());
        QCOMPARE(g_sel.g_persMovePlane, int16_t(1));
    }

    void dialogCommandsGoThroughTheirSlots() {
        const int32_t m = LevelModel();
        const int32_t s = AddBox(m, {0, 0, 0}, {1, 1, 1});
        Vxi_SetShapeColor(m, s, 3);
        SelectShape(m, s);
        // Without the colour editor nothing happens.
        g_edmHooks.editColor = nullptr;
        Run("SetColorMenu");
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        QList<int32_t> edited;
        int16_t stateInDialog = -1;
        g_edmHooks.editColor = [&](int32_t colour) {
            edited << colour;
            // The state is noted inside the hook because state 8 is expected while the editor
            // runs, not after it. The shape's colour 3 is handed over as the starting value.
            stateInDialog = g_cmd.g_editState;
        };
        Run("SetColorMenu");
        QCOMPARE(edited, QList<int32_t>{3});
        QCOMPARE(stateInDialog, int16_t(8));
        int texture = 0;
        g_edmHooks.showTextureDialog = [&] { ++texture; };
        Run("SetTextureMenu");
        QCOMPARE(texture, 1);
    }
};

QTEST_MAIN(EditMenuTest)
#include "test_edit_menu.moc"
