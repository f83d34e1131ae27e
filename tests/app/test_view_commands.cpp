/*
 * Runs view commands by name on a live main window and checks the outcome in the engine, in the
 * shared globals and in the controls. Before a slot runs, init resets the application state,
 * builds a window, empties the view hooks and adds one box through the engine, so that a fit has a
 * known target; cleanup takes the window down again. Slots whose names end in _data supply the
 * rows for the slot of the same name. The view is read back through Current, while captions, check
 * marks and visibility are read through C.
 */
#include <QtTest>

#include <QComboBox>
#include <QFile>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/control_set.h"
#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "core/mai_menus.h"
#include "core/mai_views.h"
#include "mainwindow/main_window.h"
#include "platform/modal_forms.h"
#include "platform/message_box.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The tolerance is relative to b once b exceeds 1 in size and absolute below that, so the expected
// value belongs in b. With 0.01 and b = 5000 a difference of 50 passes; with the default and b = 0
// only 0.001 does.
bool Near(float a, float b, float tolerance = 1e-3f) { return std::fabs(a - b) <= tolerance * std::max(1.f, std::fabs(b)); }

// Compares within the tolerance of Near, because views go through float arithmetic: an eye
// coordinate of 4000 may differ by 4, a direction component by 0.001.
bool SameView(const CamView& a, const CamView& b) {
    for (int k = 0; k < 3; ++k)
        if (!Near(a.eye[k], b.eye[k]) || !Near(a.direction[k], b.direction[k])) return false;
    return Near(a.fieldOfView, b.fieldOfView) && Near(a.roll, b.roll) && Near(a.distance, b.distance);
}

// Row 0, column 0 is read as the view now shown. Registered viewpoints are in row 1, and a walk
// path uses the row that Vxi_CreateLead returns.
CamView Current() {
    CamView v;
    Cam_ReadView(0, 0, v);
    return v;
}

UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

// QVERIFY leaves only this helper when it fails, so the calling slot still runs its remaining
// lines after the failure is recorded.
void Run(const char* command, int index = -1) { QVERIFY(Ui().commands().run(QString::fromLatin1(command), index)); }

// The fallback of -1 differs from the modes 9 and 3 that the grid slot expects, so a missing entry
// cannot pass for a stored one.
int StoredGridMode() {
    setstore::Key env("Environment");
    return env.number("GridMode", -1);
}

// A registered viewpoint as the registering dialog stores it.
int32_t RegisterViewpoint(const QString& name, float fieldOfView) {
    // The engine hands out the column first and Vxi_SetView then fills it; the menus and lists
    // know nothing of it until the command that called the hook refreshes them.
    const int32_t column = Vxi_CreateView(1);
    const float eye[3] = {100, -4000, 1600}, dir[3] = {0, 1, -0.2f};
    const vxb::EngineText text(name);
    Vxi_SetView(1, column, eye, dir, fieldOfView, 0, 3000, text.c_str());
    return column;
}

}  // namespace

// The view, viewpoint and display-mode commands of a started main window
// over a scene of one box (1000 wide about x 5000, y 3000) made through the
// engine.
class ViewCommandsTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;

    SettingsSandbox box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;

    // Looked up again at each call because init builds a new window for each test; a pointer kept
    // from an earlier window would dangle.
    QComboBox* ViewCombo() { return w_->findChild<QComboBox*>(Ctl("ViewNameCombo", 1)); }
    QComboBox* LayerCombo() { return w_->findChild<QComboBox*>(QStringLiteral("PartsLayerCombo")); }

    // Engine handles of the box, written by init. QtTest uses one object for all slots, so they
    // are replaced before each test.
    int32_t model_ = -1, shape_ = -1;

    // Takes the midpoint of the engine's own bounds, with 0 asking for the lower and 1 for the
    // upper corner. This also yields the height of the centre, which the offset passed in init
    // does not state.
    void BoxCentre(float* c) {
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model_, shape_, 0, lo);
        Vxi_GetShapeBoundary(model_, shape_, 1, hi);
        for (int k = 0; k < 3; ++k) c[k] = (lo[k] + hi[k]) / 2;
    }

private slots:
    // The settings file and the globals are cleared before the window exists, so nothing an
    // earlier slot stored can reach its start-up. A failed check in here makes QtTest skip the
    // slot itself.
    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        w_ = std::make_unique<MainWindow>();
        // The commands are tested here with stand-ins for the dialogs.
        g_maiViewHooks = {};
        // Which dialog commands can be chosen depends on the hooks present at this call, so it has
        // to follow the emptying above. A slot that installs a hook must call it again.
        Mai_RefreshViewDialogCommands();
        w_->load({});
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        // The box is made after load, when the New of the first start has already run.
        model_ = Vxi_CreateModel();
        Vxi_AddModel(0, model_);
        shape_ = Vxi_CreateShape(model_, 2);
        const float at[3] = {5000, 3000, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
        Vxi_SetShapeOffset(model_, shape_, at, turn, size);
    }
    // The window goes first, so a message raised while it closes still meets the scripted boxes.
    // The hooks are emptied because registerView may hold a lambda that refers to a local of the
    // finished slot.
    void cleanup() {
        w_.reset();
        boxes_.reset();
        g_maiViewHooks = {};
    }

    void startUpFillsTheListsAndPanels() {
        QCOMPARE(C("GridInterval").caption(), U("1000mm"));
        QCOMPARE(C("BaseSize").caption(), U("1000mm"));
        // The current view, the seven fixed views, no viewpoint.
        QComboBox* views = ViewCombo();
        QCOMPARE(views->count(), 8);
        QCOMPARE(views->currentIndex(), 0);
        QCOMPARE(views->itemText(6), U("斜め 左から 45°"));
        // Fixed view 7 carries -7 as its data, while a registered viewpoint carries its column in
        // row 1; the sign tells the two kinds apart.
        QCOMPARE(views->itemData(7).toInt(), -7);
        QVERIFY(!C("DeleteViewMenu").enabled());
        QVERIFY(!C("ViewData", 1).visible());
        QCOMPARE(LayerCombo()->count(), 1);
        QCOMPARE(LayerCombo()->itemText(0), U("最上層"));
        // Kept for fixed view 1: the start's view at 40 degrees.
        QCOMPARE(g_maiViews.g_fileView.fieldOfView, 40.f);
        // Without the viewpoint dialogs their commands cannot be chosen.
        QVERIFY(!C("RegisterView").shownEnabled());
        QVERIFY(!C("ViewEasySetMenu").shownEnabled());
        // The counter-check: a command that needs no dialog stays available, so the two checks
        // above do not pass merely because everything is greyed.
        QVERIFY(C("AllViewMenu", 0).shownEnabled());
    }

    void statusPanelsShowTheValueWithItsUnit_data() {
        // The unit numbers are the engine's: 0 mm, 1 cm, 2 m, 3 inch. The texts carry no trailing
        // zeros, so 0.5 in metres prints as "0.5m" and its base size as "1.5m".
        QTest::addColumn<int>("unit");
        QTest::addColumn<float>("interval");
        QTest::addColumn<QString>("gridText");
        QTest::addColumn<QString>("baseText");
        QTest::newRow("cm") << 1 << 50.f << "50cm" << "150cm";
        QTest::newRow("m") << 2 << 0.5f << "0.5m" << "1.5m";
        QTest::newRow("mm") << 0 << 1250.f << "1250mm" << "3750mm";
        QTest::newRow("inch") << 3 << 12.f << "12inch" << "36inch";
    }
    void statusPanelsShowTheValueWithItsUnit() {
        QFETCH(int, unit);
        QFETCH(float, interval);
        QFETCH(QString, gridText);
        QFETCH(QString, baseText);
        Vxi_SetUnit(unit);
        Vxi_SetGridInterval(&interval);
        Vxi_SetBaseSizeMode(0);
        // Three times the interval, so that a panel printing the other panel's value would fail:
        // 1250 gives 3750.
        const float base = interval * 3;
        Vxi_SetBaseSize(&base);
        // The values were set directly in the engine, which does not touch the panels, so both are
        // printed by hand.
        Mai_PrintGridInterval();
        Mai_PrintBaseSize();
        QCOMPARE(C("GridInterval").caption(), gridText);
        QCOMPARE(C("BaseSize").caption(), baseText);
    }

    // Fit: 0 all areas, 1 perspective, 2 orthographic; the view undo kind
    // and what moved.
    void fitMovesTheViewsAndSetsTheUndoKind_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("undoKind");
        QTest::addColumn<bool>("orthoMoves");
        QTest::addColumn<bool>("persMoves");
        QTest::newRow("all") << 0 << 14 << true << true;
        QTest::newRow("perspective") << 1 << 6 << false << true;
        QTest::newRow("orthographic") << 2 << 7 << true << false;
    }
    void fitMovesTheViewsAndSetsTheUndoKind() {
        QFETCH(int, index);
        QFETCH(int, undoKind);
        QFETCH(bool, orthoMoves);
        QFETCH(bool, persMoves);
        // A centre far from the box and an odd zoom, so that a fit of the plan areas has to change
        // both, and leaving them alone is just as visible.
        const float far[3] = {-90000, -90000, 0}, zoom = 50;
        Vxi_SetTheCenter(far);
        Vxi_SetUnitFactor(&zoom);
        const CamView before = Current();
        Run("AllViewMenu", index);

        float centre[3], factor = 0;
        Vxi_GetTheCenter(centre);
        Vxi_GetUnitFactor(&factor);
        // Here 0.01 allows 50 around 5000 and 30 around 3000. When only the perspective view is
        // fitted the comparison must come out false, since the centre is still at -90000.
        QCOMPARE(Near(centre[0], 5000, 0.01f) && Near(centre[1], 3000, 0.01f), orthoMoves);
        QCOMPARE(factor != zoom, orthoMoves);
        const CamView after = Current();
        QCOMPARE(!SameView(before, after), persMoves);
        if (persMoves) {
            // The direction stays; the eye looks at the box.
            float box[3];
            BoxCentre(box);
            for (int k = 0; k < 3; ++k) QVERIFY(Near(after.direction[k], before.direction[k]));
            float toBox[3], length = 0;
            for (int k = 0; k < 3; ++k) {
                toBox[k] = box[k] - after.eye[k];
                length += toBox[k] * toBox[k];
            }
            length = std::sqrt(length);
            float along = 0;
            // The cosine of the angle between the line of sight and the line to the box centre,
            // given a direction of unit length. Above 0.999 the two are less than about 2.6
            // degrees apart.
            for (int k = 0; k < 3; ++k) along += toBox[k] / length * after.direction[k];
            QVERIFY2(along > 0.999f, qPrintable(QString::number(along)));
            // The press view is the view before, for the undo.
            QCOMPARE(g_sel.g_pressUndo[0][0], before.eye[0]);
            // The distance is kept along with the eye, since both are part of the view that undo
            // has to bring back.
            QCOMPARE(g_sel.g_pressDistance, before.distance);
        }
        // The state refresh handed the kind to the undo.
        QCOMPARE(int(g_cmd.g_undoKind), undoKind);
        QCOMPARE(C("UndoMenu").caption(), U("元に戻す(&U)視点変更"));
        if (orthoMoves) {
            // The kept centre and zoom give the view undo its way back.
            Cam_RestoreCenter();
            Vxi_GetTheCenter(centre);
            Vxi_GetUnitFactor(&factor);
            // Exact comparison is right here: the values are put back as they were kept, not
            // worked out again.
            QCOMPARE(centre[0], far[0]);
            QCOMPARE(factor, zoom);
        }
    }

    void fitInWalkThroughOffersTheWalkUndo() {
        // The walk-through state is written straight into the global, and the walk undo is
        // disabled first, so that its being enabled afterwards can only come from the command.
        g_cmd.g_editState = 15;
        Ui()[QStringLiteral("WalkUndoMenu")].setEnabled(false);
        Run("AllViewMenu", 0);
        QCOMPARE(int(g_cmd.g_editState), 15);
        QCOMPARE(int(g_cmd.g_undoKind), 14);
        QCOMPARE(int(g_cmd.g_lastUndoKind), 0);
        QVERIFY(C("WalkUndoMenu").enabled());
        QVERIFY(C("UndoMenuTB").picture().endsWith(QLatin1String("/undo.bmp")));
    }

    void fixedViewsLookFromTheirDirectionAndFit_data() {
        // Directions are given unnormalised and the test divides by their length. For "front 20"
        // the slope is 1.6581 / 4.5557 = 0.364, the tangent of 20 degrees. "from above" keeps 0.01
        // in y, so it is about 0.6 degrees off the vertical and still has a heading. Fixed view 1
        // is absent because it does not fit and has a slot of its own.
        QTest::addColumn<int>("n");
        QTest::addColumn<float>("dx");
        QTest::addColumn<float>("dy");
        QTest::addColumn<float>("dz");
        QTest::newRow("from above") << 2 << 0.f << 0.01f << -0.9f;
        QTest::newRow("front 20") << 3 << 0.f << 4.5557f << -1.6581f;
        QTest::newRow("left 20") << 4 << 4.5557f << 0.f << -1.6581f;
        QTest::newRow("right 20") << 5 << -4.5557f << 0.f << -1.6581f;
        QTest::newRow("left 45") << 6 << 2.424f << 2.4241f << -3.4281f;
        QTest::newRow("right 45") << 7 << -2.4241f << 2.424f << -3.4281f;
    }
    void fixedViewsLookFromTheirDirectionAndFit() {
        QFETCH(int, n);
        QFETCH(float, dx);
        QFETCH(float, dy);
        QFETCH(float, dz);
        // Read before the command, since a fixed view must change eye and direction but leave the
        // field of view alone.
        const float fov = Current().fieldOfView;
        Run("FixedViewMenu", n);
        QCOMPARE(ViewCombo()->currentIndex(), n);
        const CamView v = Current();
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        QVERIFY(Near(v.direction[0], dx / length) && Near(v.direction[1], dy / length) &&
                Near(v.direction[2], dz / length));
        QCOMPARE(v.fieldOfView, fov);
        // Fitted on the box: it lies ahead on the line of sight.
        float box[3], along = 0, distance = 0;
        BoxCentre(box);
        for (int k = 0; k < 3; ++k) distance += (box[k] - v.eye[k]) * (box[k] - v.eye[k]);
        distance = std::sqrt(distance);
        for (int k = 0; k < 3; ++k) along += (box[k] - v.eye[k]) / distance * v.direction[k];
        QVERIFY2(along > 0.999f, qPrintable(QString::number(along)));
        // Aiming at the box is not enough: the eye must also have come near it. The bound is
        // loose, twenty times the width of the box.
        QVERIFY(distance < 20000);
        QCOMPARE(int(g_cmd.g_lastUndoKind), 6);
    }

    void fixedViewOneGivesTheDocumentsViewBackWithoutFitting() {
        // Moves the view away from the one kept at start-up, so that Mai_KeepFileView has
        // something new to keep.
        Run("AllViewMenu", 1);
        Mai_KeepFileView();
        const CamView kept = g_maiViews.g_fileView;
        Run("FixedViewMenu", 2);
        // Makes sure view 2 really left the kept view; otherwise the last comparison would prove
        // nothing.
        QVERIFY(!SameView(Current(), kept));
        Run("FixedViewMenu", 1);
        QVERIFY(SameView(Current(), kept));
    }

    void modeCommandsSwitchTheChecksAndKeepTheState() {
        // Mode 2 is chosen first so that choosing 1 has a check mark to take away as well as one
        // to set.
        Run("BothViewChange", 2);
        Run("BothViewChange", 1);
        QCOMPARE(int(g_viewModes.g_zoomClickMode), 1);
        QVERIFY(C("BothViewChange", 1).checked());
        QVERIFY(!C("BothViewChange", 2).checked());
        QVERIFY(C("BothViewChangeTB", 1).checked());
        // A view dialog's state stays for zoom and orthographic modes.
        Cmd_SetEditState(14);
        Run("OrthogonalViewChange", 2);
        QCOMPARE(int(g_cmd.g_editState), 14);
        // Choosing an orthographic drag mode ends the zoom click mode, which was 1 until here.
        QCOMPARE(int(g_viewModes.g_zoomClickMode), 0);
        QCOMPARE(int(g_viewModes.g_orthoDragMode), 2);
        // A perspective mode returns to state 0 and marks the document.
        g_mai.g_docModified = 0;
        Run("PerspectiveViewChange", 4);
        QCOMPARE(int(g_cmd.g_editState), 0);
        QCOMPARE(int(g_viewModes.g_persDragMode), 4);
        QVERIFY(C("PerspectiveViewChange", 4).checked());
        QVERIFY(!C("PerspectiveViewChange", 8).checked());
        // The perspective and orthographic groups keep separate check marks: perspective mode 4
        // leaves orthographic mode 2 checked.
        QVERIFY(C("OrthogonalViewChange", 2).checked());
        QVERIFY(!C("OrthogonalViewChange", 1).checked());
        QVERIFY(C("MainWindow").caption().contains(U("（変更）")));
        // A tool-button click while code sets controls does nothing.
        g_cmd.g_suppressComboClick = 0;
        // With the flag at 0 the click must be ignored, so the zoom mode stays 0 and does not
        // become 2.
        w_->findChild<QToolButton*>(Ctl("BothViewChangeTB", 2))->click();
        g_cmd.g_suppressComboClick = -1;
        QCOMPARE(int(g_viewModes.g_zoomClickMode), 0);
    }

    void registeredViewpointsFillTheMenusAndApply() {
        int registered = 0;
        g_maiViewHooks.registerView = [&registered] {
            // The first name has no number and later ones count from 1, so the tenth viewpoint is
            // called "玄関9", which the end of this slot relies on.
            RegisterViewpoint(U("玄関") + (registered ? QString::number(registered) : QString()), 50);
            ++registered;
        };
        Mai_RefreshViewDialogCommands();
        QVERIFY(C("RegisterView").shownEnabled());
        Run("RegisterView");
        QVERIFY(C("ViewData", 1).visible());
        QCOMPARE(C("ViewData", 1).caption(), U("玄関"));
        QVERIFY(!C("ViewData", 2).visible());
        // The entry for further viewpoints stays hidden while the ten numbered menu entries are
        // enough.
        QVERIFY(!C("OtherViewData").visible());
        QVERIFY(C("DeleteViewMenu").enabled());
        QComboBox* views = ViewCombo();
        QCOMPARE(views->count(), 9);
        QCOMPARE(views->itemText(8), U("玄関"));

        Run("ViewData", 1);
        // Entries 0 to 7 are the current and the fixed views, so menu entry n of the viewpoints is
        // entry 7 + n of the combo box.
        QCOMPARE(views->currentIndex(), 8);
        CamView stored;
        // The item data is the column in row 1, which makes the stored view readable for the
        // comparison.
        Cam_ReadView(1, views->itemData(8).toInt(), stored);
        QVERIFY(SameView(Current(), stored));
        QCOMPARE(Current().fieldOfView, 50.f);
        QCOMPARE(int(g_cmd.g_lastUndoKind), 6);

        // Spin buttons: down on the last entry applies it again; up from
        // entry 1 selects entry 0 and changes no view.
        Run("FixedViewMenu", 2);
        Run("ViewSpinBtn", 1);
        QCOMPARE(views->currentIndex(), 3);
        views->setCurrentIndex(8);
        Run("ViewSpinBtn", 1);
        QCOMPARE(views->currentIndex(), 8);
        QVERIFY(C("ViewSpinBtn", 1).picture().endsWith(QLatin1String("spndwnds.bmp")));
        Run("FixedViewMenu", 1);
        const CamView atOne = Current();
        Run("ViewSpinBtn", 0);
        QCOMPARE(views->currentIndex(), 0);
        QVERIFY(SameView(Current(), atOne));

        // Eleven viewpoints: ten entries and "その他....".
        for (int i = 0; i < 10; ++i) Run("RegisterView");
        QVERIFY(C("ViewData", 10).visible());
        QCOMPARE(C("ViewData", 10).caption(), U("玄関9"));
        QVERIFY(C("OtherViewData").visible());
        // Eight standing entries and eleven viewpoints: the limit of ten applies to the menu, not
        // to the combo box.
        QCOMPARE(views->count(), 19);
    }

    void walkPanelFollowsTheViews() {
        QComboBox walks;
        QWidget slider;
        // Bare widgets are bound under the names of the walk panel's controls, so the panel code
        // fills and moves them without the real panel.
        Ui().bindWidget(QStringLiteral("WalkNameCombo"), &walks);
        Ui().bindWidget(Ctl("WalkSlider", 2), &slider);
        g_maiViews.walkSliderTop = 10;
        g_maiViews.walkSliderLength = 120;
        // A lead is a row of its own, and one view in it is enough for the path to be listed. The
        // list keeps the row number as item data.
        const int32_t row = Vxi_CreateLead();
        Vxi_CreateView(row);
        Mai_ViewPointToMenu();
        QCOMPARE(walks.count(), 1);
        QCOMPARE(walks.itemData(0).toInt(), row);
        for (float fov : {140.f, 20.f}) {
            CamView v = Current();
            v.fieldOfView = fov;
            Cam_WriteCurrentView(v);
            Mai_PlaceWalkSliders();
            // The slider spans the field of view from 140 at the top to 20 at the bottom: 140
            // gives y = 10, and 20 gives 10 + 120 = 130.
            QCOMPARE(slider.y(), fov == 140.f ? 10 : 130);
        }
        // The elevation runs from 80 at the top to -80 at the bottom of the track, so -80 lands at
        // 10 + 160 = 170.
        QCOMPARE(Mai_ElevationSliderTop(80, 10, 160), 10);
        QCOMPARE(Mai_ElevationSliderTop(-80, 10, 160), 170);
    }

    void gridSwitchesKeepBitFourOffAndAreStored() {
        Vxi_SetGridMode(15);
        Mai_DisplayModesToMenu();
        // The mode is a set of bits. Mai_DisplayModesToMenu also writes to the engine: 15 is 8 + 4
        // + 2 + 1, and without the 4 it becomes 11. The grid command then toggles 2 (11 to 9) and
        // the guide grid toggles 8 (11 to 3).
        QCOMPARE(Vxi_GetGridMode(), 11);
        QVERIFY(C("AlignToGridMenu").checked() && C("GridModeMenu").checked() && C("GuideGridModeMenu").checked());
        Run("GridModeMenu");
        QCOMPARE(Vxi_GetGridMode(), 9);
        QVERIFY(!C("GridModeMenu").checked());
        QVERIFY(!C("GridModeMenuTB").checked());
        QCOMPARE(StoredGridMode(), 9);
        Run("GridModeMenu");
        QCOMPARE(Vxi_GetGridMode(), 11);
        QVERIFY(C("GridModeMenuTB").checked());
        Run("GuideGridModeMenu");
        QCOMPARE(Vxi_GetGridMode(), 3);
        QCOMPARE(StoredGridMode(), 3);
    }

    void shadingAndTexturesToggleTheEngineAndMenus() {
        // Starts at -1, which is neither off nor on, so a call that left it unwritten would be
        // noticed.
        int32_t mode = -1;
        Run("ShadingModeMenu");
        Vxi_GetShadingMode(&mode);
        QCOMPARE(mode, 0);
        QVERIFY(!C("ShadingModeMenu").checked());
        // Textures need shading, so their menu is disabled but not unchecked; the mode in the
        // engine survives and is in force again once shading returns.
        QVERIFY(!C("TextureModeMenu").enabled());
        QVERIFY(!C("TextureModeMenuTB").enabled());
        QVERIFY(C("TextureModeMenuTB").picture().endsWith(QLatin1String("/textured.bmp")));
        // The texture mode itself stays.
        Vxi_GetTextureMode(&mode);
        QCOMPARE(mode, 1);
        Run("ShadingModeMenu");
        Vxi_GetShadingMode(&mode);
        QCOMPARE(mode, 1);
        QVERIFY(C("TextureModeMenu").enabled());
        QVERIFY(C("TextureModeMenuTB").picture().endsWith(QLatin1String("/texture.bmp")));

        Run("TextureModeMenu");
        Vxi_GetTextureMode(&mode);
        QCOMPARE(mode, 0);
        QVERIFY(!C("TextureModeMenu").checked());
        QVERIFY(!C("TextureModeMenuTB").checked());
        // The menus follow the engine after a document was opened.
        Vxi_SetShadingMode(0);
        Vxi_SetTextureMode(1);
        Mai_DisplayModesToMenu();
        QVERIFY(!C("ShadingModeMenu").checked());
        QVERIFY(!C("TextureModeMenu").enabled());
        // Checked and disabled at once: the check follows the engine's texture mode, the enabling
        // follows the shading.
        QVERIFY(C("TextureModeMenu").checked());
    }

    void partsDisplayButtonStepsThroughTheModes() {
        QCOMPARE(g_mai.g_partsDispMode, 2);
        // Index -1 means the next mode. From 2 it wraps to 0, and the fourth press wraps once
        // more.
        for (int expected : {0, 1, 2, 0}) {
            Run("PartsDispModeSelect", -1);
            QCOMPARE(g_mai.g_partsDispMode, expected);
            QCOMPARE(Vxi_GetPartsDispMode(), expected);
            QVERIFY(C("PartsDispModeSelect", expected).checked());
            QVERIFY(!C("PartsDispModeSelectTB").checked());
        }
        QVERIFY(C("PartsDispModeSelectTB").picture().endsWith(QLatin1String("/selall.bmp")));
        QVERIFY(!C("PartsDispModeSelect", 2).checked());
        // Choosing the mode in use changes nothing.
        Vxi_SetPartsDispMode(1);
        // The engine was moved to 1 behind the application's back while g_partsDispMode is still
        // 0. Choosing 0 therefore counts as no change, and the engine's 1 shows that nothing was
        // sent.
        Run("PartsDispModeSelect", 0);
        QCOMPARE(Vxi_GetPartsDispMode(), 1);
    }

    void partsLayerListFollowsTheSwitches() {
        QComboBox* list = LayerCombo();
        // The list's own handler sees every change made with the flag at 0.
        QList<int> flags;
        connect(list, &QComboBox::currentIndexChanged, this, [&flags] { flags.append(g_cmd.g_suppressComboClick); });
        int32_t parts[3];
        const char* names[] = {"居間", "寝室", "倉庫"};
        for (int i = 0; i < 3; ++i) {
            parts[i] = Vxi_CreateChildParts(0);
            Vxi_SetPartsName(parts[i], vxb::EngineText(U(names[i])).c_str());
        }
        Vxi_SetPartsLayerDispSW(parts[1], 1);
        Cmd_FillPartsLayerCombo();
        // The top layer and the one part whose switch is on; the other two exist but are not
        // listed.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(1), U("寝室"));
        QCOMPARE(list->itemData(1).toInt(), parts[1]);
        QCOMPARE(list->currentIndex(), 0);

        Vxi_SetPartsLayerDispSW(parts[0], 1);
        Cmd_AddPartsLayer(parts[0]);
        // Adding appends, so this part comes last although the engine made it first.
        QCOMPARE(list->itemText(2), U("居間"));
        Cmd_SelectPartsLayer(parts[0]);
        QCOMPARE(list->currentIndex(), 2);
        Cmd_SelectPartsLayer(parts[2]);
        // The third part has its switch off and is not in the list, so selecting it leaves no
        // entry selected.
        QCOMPARE(list->currentIndex(), -1);

        Vxi_SetPartsName(parts[0], vxb::EngineText(U("食堂")).c_str());
        Cmd_RenamePartsLayer(parts[0]);
        QCOMPARE(list->itemText(2), U("食堂"));

        // Switched off: the refill drops it and lists in engine order.
        Vxi_SetPartsLayerDispSW(parts[1], 0);
        Cmd_RemovePartsLayer(parts[1]);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemData(1).toInt(), parts[0]);
        QCOMPARE(list->currentIndex(), 0);

        // Hidden parts and the cut buffer are never listed.
        Vxi_SetPartsLayerDispSW(parts[2], 1);
        Vxi_HideParts(parts[2]);
        Vxi_CutPartsToBuffer(parts[0]);
        // Both parts still have their switch on, so only the hiding and the cutting can keep them
        // out of the refilled list.
        Cmd_FillPartsLayerCombo();
        QCOMPARE(list->count(), 1);
        // std::all_of is true for an empty range, so the next check counts only if changes were
        // recorded at all.
        QVERIFY(!flags.isEmpty());
        QVERIFY(std::all_of(flags.begin(), flags.end(), [](int f) { return f == 0; }));
        // The list functions must put the flag back to -1, or later clicks by the user would be
        // ignored.
        QCOMPARE(int(g_cmd.g_suppressComboClick), -1);
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included
// after it.
QTEST_MAIN(ViewCommandsTest)
#include "test_view_commands.moc"
