/*
 * Opens the dialogs for viewpoints and walk paths, works their real fields and buttons, and
 * compares the result with the engine's views, the shared globals and the main window's lists. The
 * numeric and the easy dialog stay open after their command returns and are reached through g_viw.
 * The registering, choosing, removing and naming dialogs block their caller, so a slot first
 * pushes a function that will operate the dialog and then runs the command. Viewpoints made
 * directly in the engine show in the lists after the menu and combo fills are called.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/mai_clicks.h"
#include "core/mai_menus.h"
#include "core/mai_views.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/viw_easy_form.h"
#include "walk/viw_numeric_form.h"
#include "walk/viw_remove_form.h"
#include "walk/viw_views.h"
#include "walk/viw_walk_name_form.h"

using Plt::ScriptedModalForms;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Relative to b above 1 and absolute below, so b is the expected value. The default lets 9000 vary
// by 18, which leaves room for values rounded to the decimals shown in the fields.
bool Near(double a, double b, double tolerance = 2e-3) {
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

bool SameView(const CamView& a, const CamView& b) {
    for (int k = 0; k < 3; ++k)
        if (!Near(a.eye[k], b.eye[k]) || !Near(a.direction[k], b.direction[k])) return false;
    return Near(a.fieldOfView, b.fieldOfView) && Near(a.roll, b.roll) && Near(a.distance, b.distance);
}

CamView Current() {
    CamView v;
    Cam_ReadView(0, 0, v);
    return v;
}

// The plan areas' centre and zoom.
struct PlanFrame {
    // Compared by value within the tolerance of Near: Now takes a snapshot before a dialog opens,
    // and the operator tells whether closing it brought the plan areas back.
    float centre[3] = {0, 0, 0};
    float factor = 0;
    static PlanFrame Now() {
        PlanFrame f;
        Vxi_GetTheCenter(f.centre);
        Vxi_GetUnitFactor(&f.factor);
        return f;
    }
    bool operator==(const PlanFrame& o) const {
        return Near(centre[0], o.centre[0]) && Near(centre[1], o.centre[1]) && Near(centre[2], o.centre[2]) &&
               Near(factor, o.factor);
    }
};

// Row 1 holds the registered viewpoints; index is the column that Viw_FindRegisteredView or
// AddViewpoint returns.
CamView Registered(int32_t index) {
    CamView v;
    Cam_ReadView(1, index, v);
    return v;
}

UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

// Callers use the result without testing it, so the name has to exist in the dialog; the warning
// tells which one was missing.
template <typename T>
T* Find(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("no control %s", name);
    return w;
}

QPushButton* Button(QWidget& parent, const char* name) { return Find<QPushButton>(parent, name); }

// Types into a field and presses Enter there.
void Enter(QLineEdit* edit, const QString& text) {
    // Setting the text alone does not count as finished input; the Return key is what makes the
    // dialog take, check and reformat the value.
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Writes to the engine alone. Mai_ViewPointToMenu and Cam_FillViewNameCombo have to follow before
// the menus and the main combo box list the viewpoint.
int32_t AddViewpoint(const QString& name, const float* eye, const float* dir, float fieldOfView) {
    const int32_t index = Vxi_CreateView(1);
    Vxi_SetView(1, index, eye, dir, fieldOfView, 0, 3000, vxb::EngineText(name).c_str());
    return index;
}

// A walk path of two keys named `name`; its row.
int32_t AddWalkPath(const QString& name, float x0, float x1) {
    const int32_t row = Vxi_CreateLead();
    const float dir[3] = {0, 1, 0};
    // The keys differ in x and lie 4000 apart in y. The x of the first key is what the removal
    // test uses to tell two paths apart.
    const float eyes[2][3] = {{x0, 1000, 1500}, {x1, 5000, 1500}};
    for (const auto& eye : eyes) {
        const int32_t key = Vxi_CreateView(row);
        Vxi_SetViewWithTime(row, key, eye, dir, 40, 0, 3000, 2.0);
    }
    // The call that stores a key with its time takes no name, so key 0 is set once more with the
    // same view to attach the path's name.
    Vxi_SetView(row, 0, eyes[0], dir, 40, 0, 3000, vxb::EngineText(name).c_str());
    return row;
}

}  // namespace

// The viewpoint dialogs of a started main window over a scene of one box
// (1000 wide about x 5000, y 3000).
class ViewDialogsTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;

    SettingsSandbox box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;

    // The main window's list, with the current and the seven fixed views ahead of the viewpoints.
    // The easy dialog has a list of its own, with one entry ahead of them.
    QComboBox* MainViewCombo() { return w_->findChild<QComboBox*>(Ctl("ViewNameCombo", 1)); }

    void Run(const char* command, int index = -1) {
        QVERIFY(Ui().commands().run(QString::fromLatin1(command), index));
    }

    // The last message box shown; empty when none.
    QString LastMessage() const { return boxes_->asked().isEmpty() ? QString() : boxes_->asked().last().text; }

private slots:
    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(0, model);
        const int32_t shape = Vxi_CreateShape(model, 2);
        const float at[3] = {5000, 3000, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
        Vxi_SetShapeOffset(model, shape, at, turn, size);
        // The direction is not of unit length, and the values expected from the dialogs have to
        // allow for that: the slope is 0.3, but the unit vector's z is -0.287.
        const float eye[3] = {5000, -6000, 3000}, dir[3] = {0, 1, -0.3f};
        Cam_WriteCurrentView({{eye[0], eye[1], eye[2]}, {dir[0], dir[1], dir[2]}, 40, 0, 9000});
    }
    void cleanup() {
        w_.reset();
        boxes_.reset();
    }

    void numericDialogSetsTheTypedViewAndRefusesBadNumbers() {
        QVERIFY(C("ViewEasySetMenu").shownEnabled());
        // Both snapshots are taken before the command, because opening the dialog already moves
        // the plan areas.
        const CamView opening = Current();
        const PlanFrame frame = PlanFrame::Now();
        Run("ViewNumericSet");
        Viw_NumericForm* form = g_viw.numericForm;
        QVERIFY(form && form->isVisible());
        // The dialog mode is 1 for the numeric and 2 for the easy dialog, while both use edit
        // state 7. The menu entry of the other dialog is disabled meanwhile, so the two cannot be
        // opened together from it.
        QCOMPARE(int(g_viewModes.g_viewDialogMode), 1);
        QCOMPARE(int(g_cmd.g_editState), 7);
        QVERIFY(!C("ViewEasySetMenu").enabled());
        QVERIFY(!(PlanFrame::Now() == frame));  // the plan areas show the whole scene
        // Eye, target = eye + direction x distance, field of view, tilt.
        QCOMPARE(form->viewDataText(0)->text(), U("5000.0"));
        QCOMPARE(form->viewDataText(6)->text(), U("40.00"));
        // The direction is normalised before the distance is applied: 3000 - 0.2873 x 9000 is
        // about 413.9.
        QVERIFY(Near(form->viewDataText(5)->text().toDouble(), 3000 - 0.3 / std::hypot(1.0, 0.3) * 9000));

        // Only the target moves: the camera turns toward it from the same eye.
        Enter(form->viewDataText(3), QStringLiteral("8000"));
        Enter(form->viewDataText(4), QStringLiteral("2000"));
        Enter(form->viewDataText(5), QStringLiteral("0"));
        Button(*form, "PreviewCmd")->click();
        CamView v = Current();
        // From the eye (5000, -6000, 3000) to the target (8000, 2000, 0). The length, about 9055,
        // becomes the new distance.
        const double dx = 3000, dy = 8000, dz = -3000, d = std::hypot(dx, dy, dz);
        QVERIFY(Near(v.eye[0], 5000) && Near(v.eye[1], -6000) && Near(v.eye[2], 3000));
        QVERIFY(Near(v.direction[0], dx / d) && Near(v.direction[1], dy / d) && Near(v.direction[2], dz / d));
        QVERIFY(Near(v.distance, d));

        // Out of range: the message with the bounds and the nearer bound.
        Enter(form->viewDataText(6), QStringLiteral("0"));
        QCOMPARE(LastMessage(), U("入力値は 1～179 の範囲で指定してください"));
        QCOMPARE(boxes_->asked().last().title, U("入力値範囲オーバー"));
        // The field is corrected to 1, the bound nearer to 0, and shown with its own two decimals.
        QCOMPARE(form->viewDataText(6)->text(), U("1.00"));
        // Not a number: the previous value comes back.
        Enter(form->viewDataText(0), QStringLiteral("abc"));
        QCOMPARE(LastMessage(), U(" -1E+10～1E+10 の範囲で数値を入力してください"));
        QCOMPARE(form->viewDataText(0)->text(), U("5000.0"));

        // Cancel after previews: the opening view, centre and zoom.
        Enter(form->viewDataText(6), QStringLiteral("60"));
        Button(*form, "PreviewCmd")->click();
        QVERIFY(Near(Current().fieldOfView, 60));
        Button(*form, "CancelCmd")->click();
        QVERIFY(SameView(Current(), opening));
        QVERIFY(PlanFrame::Now() == frame);
        QCOMPARE(int(g_viewModes.g_viewDialogMode), 0);
        QCOMPARE(int(g_cmd.g_editState), 0);
        QVERIFY(C("ViewEasySetMenu").enabled());
        // Closing the dialog clears the pointer, so it has to be fetched again after the next
        // opening.
        QVERIFY(!g_viw.numericForm);

        // OK applies the typed view.
        Run("ViewNumericSet");
        form = g_viw.numericForm;
        Enter(form->viewDataText(7), QStringLiteral("10"));
        Button(*form, "OKCmd")->click();
        // Field 7 is the tilt, which the engine keeps as the view's roll.
        QVERIFY(Near(Current().roll, 10));
        QCOMPARE(int(g_viewModes.g_viewDialogMode), 0);
        QCOMPARE(int(g_mai.g_docModified), 1);
    }

    // The direction is brought into one turn around zero: 400 - 360 = 40 and 210 - 360 = -150. For
    // 1E+09 whole turns take away 999999720, and the remaining 280 is shown as -80.
    void easyDialogTurnsAndRaisesTheView_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("over a turn") << "400" << "40.00";
        QTest::newRow("negative") << "-30" << "-30.00";
        QTest::newRow("a whole turn") << "360" << "0.00";
        QTest::newRow("beyond half a turn") << "210" << "-150.00";
        QTest::newRow("huge") << "1E+09" << "-80.00";
    }
    void easyDialogTurnsAndRaisesTheView() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Run("ViewEasySetMenu");
        Viw_EasyForm* form = g_viw.easyForm;
        QVERIFY(form && form->isVisible());
        QCOMPARE(int(g_viewModes.g_viewDialogMode), 2);
        QCOMPARE(int(g_cmd.g_editState), 7);
        auto* direction = Find<QLineEdit>(*form, "DirectionText");
        Enter(direction, typed);
        QCOMPARE(direction->text(), shown);
        // The eye turns about the target at its horizontal distance.
        ViwAngleView a;
        form->getViewData(a);
        // The shown text, not the typed one, gives the expected angle, so the field and the
        // working eye are checked against each other.
        const double d = shown.toDouble() * M_PI / 180;
        const float* eye = form->workingEye();
        const double h = std::hypot(eye[0] - a.target[0], eye[1] - a.target[1]);
        // The angle is measured at the target toward the eye, with 0 along +X. An eye south of its
        // target and looking along +Y is therefore at -90.
        QVERIFY(Near(eye[0], a.target[0] + h * std::cos(d)) && Near(eye[1], a.target[1] + h * std::sin(d)));
        Button(*form, "PreviewCmd")->click();
        float pitch = 0, yaw = 0, target[3], fov, roll, distance;
        Vxi_GetView2(0, 0, &pitch, &yaw, target, &fov, &roll, &distance, nullptr);
        // The engine may report the same heading a whole turn away, such as 210 for -150; the
        // remainder by 360 makes both count as 0.
        QVERIFY(Near(std::remainder(yaw - shown.toDouble(), 360.0), 0, 1e-3));
        Button(*form, "OKCmd")->click();
    }

    void easyDialogFieldsDialsAndCancel() {
        const CamView opening = Current();
        const PlanFrame frame = PlanFrame::Now();
        Run("ViewEasySetMenu");
        Viw_EasyForm* form = g_viw.easyForm;
        auto* elevation = Find<QLineEdit>(*form, "ElevationText");
        // The opening view: 0.3 down from level, looking along +Y.
        QCOMPARE(elevation->text(), Utl_FormatNumber(std::atan(0.3) * 180 / M_PI, QStringLiteral("#####0.00")));
        QCOMPARE(Find<QLineEdit>(*form, "DirectionText")->text(), U("-90.00"));

        // Above 90: clamped, the eye straight above the target.
        Enter(elevation, QStringLiteral("120"));
        QCOMPARE(elevation->text(), U("90.00"));
        ViwAngleView a;
        form->getViewData(a);
        // Straight above, the horizontal distance is gone and the eye shares x and y with the
        // target.
        QVERIFY(Near(form->workingEye()[0], a.target[0]) && Near(form->workingEye()[1], a.target[1]));
        QVERIFY(form->workingEye()[2] > a.target[2]);

        // Dial presses: left of the centre gives +-90 on the elevation dial;
        // left and below on the direction dial an angle of -180..-90.
        auto* elevationDial = Find<QWidget>(*form, "ElevationPicture");
        // The expected angles fit a dial with its centre at (50, 50). This press lies left and
        // above, where the elevation is held at 90; the next lies left and below and is held at
        // -90.
        QTest::mouseClick(elevationDial, Qt::LeftButton, {}, QPoint(20, 30));
        QCOMPARE(elevation->text(), U("90.00"));
        QTest::mouseClick(elevationDial, Qt::LeftButton, {}, QPoint(20, 70));
        QCOMPARE(elevation->text(), U("-90.00"));
        // 30 right and 30 above the centre: 45 degrees.
        QTest::mouseClick(elevationDial, Qt::LeftButton, {}, QPoint(80, 20));
        QCOMPARE(elevation->text(), U("45.00"));
        // The direction dial covers the full circle: 30 left and 30 below the centre is -135.
        QTest::mouseClick(Find<QWidget>(*form, "DirectionPicture"), Qt::LeftButton, {}, QPoint(20, 80));
        QCOMPARE(Find<QLineEdit>(*form, "DirectionText")->text(), U("-135.00"));

        // The distance slides the eye along its line to the target.
        form->getViewData(a);
        // The three values are copied, since workingEye is read again after the edit and then
        // gives the moved eye.
        const float eye0[3] = {form->workingEye()[0], form->workingEye()[1], form->workingEye()[2]};
        Enter(form->viewDataText(3), QStringLiteral("4500"));
        for (int k = 0; k < 3; ++k)
            QVERIFY(Near(form->workingEye()[k] - a.target[k], (eye0[k] - a.target[k]) * 4500 / a.distance));
        // A new target leaves the eye where it is.
        const float eye1[3] = {form->workingEye()[0], form->workingEye()[1], form->workingEye()[2]};
        // The fields are numbered differently from the numeric dialog: 0 is the target's x, 3 the
        // distance and 4 the field of view.
        Enter(form->viewDataText(0), QString::number(a.target[0] + 1000));
        for (int k = 0; k < 3; ++k) QVERIFY(Near(form->workingEye()[k], eye1[k]));
        ViwAngleView b;
        form->getViewData(b);
        QVERIFY(Near(b.target[0], a.target[0] + 1000));
        // With the eye fixed and the target moved, the distance has to be worked out anew, or the
        // next edit of it would scale from a stale length.
        QVERIFY(Near(std::hypot(form->workingEye()[0] - b.target[0], form->workingEye()[1] - b.target[1],
                                form->workingEye()[2] - b.target[2]),
                     b.distance));
        // The field of view keeps to 20..140 here.
        Enter(form->viewDataText(4), QStringLiteral("10"));
        // A narrower range than in the numeric dialog, which accepts 1 to 179.
        QCOMPARE(LastMessage(), U("入力値は 20～140 の範囲で指定してください"));
        QCOMPARE(form->viewDataText(4)->text(), U("20.00"));

        Button(*form, "PreviewCmd")->click();
        // The preview must have changed the view, otherwise the comparison after Cancel would pass
        // without anything being restored.
        QVERIFY(!SameView(Current(), opening));
        Button(*form, "CancelCmd")->click();
        QVERIFY(SameView(Current(), opening));
        QVERIFY(PlanFrame::Now() == frame);
        QCOMPARE(int(g_viewModes.g_viewDialogMode), 0);
        QCOMPARE(int(g_cmd.g_editState), 0);
        // Previews that are cancelled do not count as a change of the document; OK in the numeric
        // dialog does set the mark.
        QCOMPARE(int(g_mai.g_docModified), 0);
    }

    void keyOfTheTimelineIsEditedAndHandedBack() {
        int taken = 0, closed = 0;
        g_maiClickHooks.scheduleSetView = [&taken] { ++taken; };
        g_viwHooks.keyEditClosed = [&closed] { ++closed; };
        // The form is opened directly and not by its command, so the test sets the dialog mode and
        // the edit state that the command would have set.
        g_viewModes.g_viewDialogMode = 2;
        Viw_EasyForm::Open()->ShowForm(2, 0);
        Cmd_SetEditState(7);
        Enter(Find<QLineEdit>(*g_viw.easyForm, "DirectionText"), QStringLiteral("30"));
        Button(*g_viw.easyForm, "OKCmd")->click();
        QCOMPARE(taken, 1);
        QCOMPARE(closed, 1);
        // A key edit goes back to state 14, whereas closing the dialog opened from the menu goes
        // back to 0.
        QCOMPARE(int(g_cmd.g_editState), 14);
        float pitch, yaw, target[3], fov, roll, distance;
        Vxi_GetView2(0, 0, &pitch, &yaw, target, &fov, &roll, &distance, nullptr);
        QVERIFY(Near(yaw, 30, 1e-3));
        // Both functions refer to locals of this slot, so they are taken out before it ends.
        g_maiClickHooks.scheduleSetView = nullptr;
        g_viwHooks = {};
    }

    void cameraDragInThePlanAreasRefreshesTheDialog() {
        Run("ViewEasySetMenu");
        Viw_EasyForm* form = g_viw.easyForm;
        auto* direction = Find<QLineEdit>(*form, "DirectionText");
        QCOMPARE(direction->text(), U("-90.00"));
        // Ctrl drag 10 pixels right in the top area: 0.1 radian about Z at
        // every move.
        Mai_AreaMouseDown(2, 1, 2, 100, 100);
        Mai_AreaMouseMove(2, 1, 2, 110, 100);
        const double turned = direction->text().toDouble();
        // 0.1 radian is about 5.73 degrees. The absolute value leaves the sense of rotation open.
        QVERIFY(Near(std::fabs(turned + 90), 0.1 * 180 / M_PI, 1e-2));
        Mai_AreaMouseMove(2, 1, 2, 110, 100);
        // The second move is at the same point and still turns by another 0.1 radian, to about
        // 11.46 degrees in all: a move is measured from the press point and not from the previous
        // move.
        QVERIFY(Near(std::fabs(direction->text().toDouble() + 90), 0.2 * 180 / M_PI, 1e-2));
        Mai_AreaMouseUp(2, 1, 2, 110, 100);
        // Releasing the button ends the drag but not the camera mode, so the next drag would move
        // the camera again.
        QCOMPARE(int(g_cmd.g_editState), 7);

        // Switched off, the drags are the view manipulation's again; the
        // state refresh clears the box.
        form->cameraModeCheck()->click();
        // The check box and the edit state go together: switching it off gives state 0, switching
        // it on gives 7. Setting the state from elsewhere has to clear the box too.
        QCOMPARE(int(g_cmd.g_editState), 0);
        form->cameraModeCheck()->click();
        QCOMPARE(int(g_cmd.g_editState), 7);
        Cmd_SetEditState(0);
        QVERIFY(!form->cameraModeCheck()->isChecked());
        Button(*form, "OKCmd")->click();
    }

    void registeringAddsOrOverwritesByName() {
        QComboBox* views = MainViewCombo();
        QCOMPARE(views->count(), 8);
        ScriptedModalForms forms;
        forms.push([](QDialog& d) {
            // Without a name there is nothing to add or overwrite, so both buttons start disabled.
            QVERIFY(!Button(d, "NewCmd")->isEnabled() && !Button(d, "OverwriteCmd")->isEnabled());
            auto* name = Find<QLineEdit>(d, "NameText");
            // This name is refused even though no viewpoint bears it.
            name->setText(U("現在の視点"));
            QVERIFY(!Button(d, "NewCmd")->isEnabled());
            name->setText(U("玄関"));
            QVERIFY(Button(d, "NewCmd")->isEnabled() && Button(d, "NewCmd")->isDefault());
            QVERIFY(!Button(d, "OverwriteCmd")->isEnabled());
            Button(d, "NewCmd")->click();
        });
        Run("RegisterView");
        const int32_t hall = Viw_FindRegisteredView(U("玄関"));
        QVERIFY(hall >= 0);
        QVERIFY(SameView(Registered(hall), Current()));
        QCOMPARE(views->count(), 9);
        QCOMPARE(views->itemText(8), U("玄関"));
        QCOMPARE(C("ViewData", 1).caption(), U("玄関"));
        QCOMPARE(int(g_mai.g_docModified), 1);

        // The same name again offers only the overwrite.
        const float eye[3] = {0, 0, 2000}, dir[3] = {1, 0, 0};
        // A clearly different view, with a field of view of 70, so that the overwrite can be told
        // from the view stored first.
        Cam_WriteCurrentView({{eye[0], eye[1], eye[2]}, {dir[0], dir[1], dir[2]}, 70, 0, 5000});
        forms.push([](QDialog& d) {
            Find<QLineEdit>(d, "NameText")->setText(U("玄関"));
            QVERIFY(!Button(d, "NewCmd")->isEnabled());
            QVERIFY(Button(d, "OverwriteCmd")->isEnabled());
            Button(d, "OverwriteCmd")->click();
        });
        Run("RegisterView");
        // Still one viewpoint, and hall still leads to it: overwriting keeps the index and
        // replaces the contents.
        QCOMPARE(Viw_RegisteredViews().size(), std::size_t(1));
        QVERIFY(SameView(Registered(hall), Current()));
        QCOMPARE(Registered(hall).fieldOfView, 70.f);

        // From the easy dialog with the viewpoint chosen: "上書き" at once,
        // and "追加" stores the dialog's working view, never previewed.
        Run("ViewEasySetMenu");
        Viw_EasyForm* form = g_viw.easyForm;
        form->viewNameCombo()->setCurrentIndex(1);
        // Selecting an entry in code does not emit activated, which Qt reserves for the user's
        // choice, so the signal is sent by hand.
        emit form->viewNameCombo()->activated(1);
        QVERIFY(Button(*form, "DeleteCmd")->isEnabled());
        Enter(Find<QLineEdit>(*form, "DirectionText"), QStringLiteral("45"));
        const CamView before = Current();
        forms.push([](QDialog& d) {
            auto* name = Find<QLineEdit>(d, "NameText");
            QCOMPARE(name->text(), U("玄関"));
            QVERIFY(Button(d, "OverwriteCmd")->isEnabled());
            name->setText(U("北東"));
            // Here a new name leaves the overwrite possible, because a viewpoint is chosen in the
            // easy dialog; without one, the same situation above disabled it.
            QVERIFY(Button(d, "OverwriteCmd")->isEnabled() && Button(d, "NewCmd")->isEnabled());
            Button(d, "NewCmd")->click();
        });
        Button(*form, "ResisterCmd")->click();
        const int32_t northEast = Viw_FindRegisteredView(U("北東"));
        QVERIFY(northEast >= 0);
        float pitch, yaw, target[3], fov, roll, distance;
        // Read from row 1, so it shows what was stored: 45 degrees from the dialog, while the view
        // on screen is still the one from before.
        Vxi_GetView2(1, northEast, &pitch, &yaw, target, &fov, &roll, &distance, nullptr);
        QVERIFY(Near(yaw, 45, 1e-3));
        QVERIFY(SameView(Current(), before));
        // One standing entry and two viewpoints here, against eight and two in the main list.
        QCOMPARE(form->viewNameCombo()->count(), 3);
        QCOMPARE(views->count(), 10);

        // Delete in the dialog: the viewpoint goes from every list.
        form->viewNameCombo()->setCurrentIndex(2);
        emit form->viewNameCombo()->activated(2);
        Button(*form, "DeleteCmd")->click();
        QCOMPARE(Viw_FindRegisteredView(U("北東")), -1);
        QCOMPARE(form->viewNameCombo()->count(), 2);
        QCOMPARE(views->count(), 9);
        Button(*form, "CancelCmd")->click();
    }

    void otherViewsPreviewAndSelect() {
        const float eyeA[3] = {0, -5000, 2000}, eyeB[3] = {9000, 3000, 2000}, dirA[3] = {0, 1, 0}, dirB[3] = {-1, 0, 0};
        // Made first and deleted again, so that the columns of the remaining viewpoints do not
        // match their rows in the list.
        const int32_t gone = AddViewpoint(U("削除済"), eyeA, dirA, 30);
        const int32_t a = AddViewpoint(U("南"), eyeA, dirA, 45);
        const int32_t b = AddViewpoint(U("東"), eyeB, dirB, 55);
        Vxi_DeleteView(1, gone);
        // The viewpoints were made directly in the engine, so the menu and the combo box are
        // filled by hand before the command is run.
        Mai_ViewPointToMenu();
        Cam_FillViewNameCombo();
        const CamView opening = Current();

        ScriptedModalForms forms;
        forms.push([&](QDialog& d) {
            auto* list = Find<QListWidget>(d, "ViewNameList");
            // The two remaining viewpoints come first and the seven fixed views after them.
            QCOMPARE(list->count(), 2 + 7);
            QCOMPARE(list->item(8)->text(), U("斜め右から45°"));
            // The first viewpoint is shown at once.
            QVERIFY(SameView(Current(), Registered(a)));
            Button(d, "CancelCmd")->click();
        });
        Run("OtherViewData");
        QVERIFY(SameView(Current(), opening));

        forms.push([&](QDialog& d) {
            auto* list = Find<QListWidget>(d, "ViewNameList");
            list->setCurrentRow(1);
            // Setting the row in code sends no click, and the preview follows the click, so the
            // signal is emitted here.
            emit list->itemClicked(list->item(1));
            QVERIFY(SameView(Current(), Registered(b)));
            Button(d, "OKCmd")->click();
        });
        Run("OtherViewData");
        QComboBox* views = MainViewCombo();
        // The main list is matched by the stored column, which holds even though the deleted
        // viewpoint left a gap.
        QCOMPARE(views->itemData(views->currentIndex()).toInt(), b);
        QVERIFY(SameView(Current(), Registered(b)));
        QCOMPARE(int(g_cmd.g_lastUndoKind), 6);

        // A fixed view: entry n of the main combo.
        forms.push([&](QDialog& d) {
            auto* list = Find<QListWidget>(d, "ViewNameList");
            // Rows 0 and 1 are the viewpoints, so row 3 is the second fixed view, entry 2 of the
            // main combo box. The double click closes the dialog without OK.
            list->setCurrentRow(3);
            emit list->itemDoubleClicked(list->item(3));
        });
        Run("OtherViewData");
        QCOMPARE(views->currentIndex(), 2);
    }

    void removalDeletesViewpointsAndWalkPaths() {
        const float eye[3] = {0, -5000, 2000}, dir[3] = {0, 1, 0};
        AddViewpoint(U("南"), eye, dir, 45);
        // Same eye and direction as the other viewpoint; the field of view of 65 against 45 is
        // what lets the preview check tell them apart.
        const int32_t east = AddViewpoint(U("東"), eye, dir, 65);
        Mai_ViewPointToMenu();
        Cam_FillViewNameCombo();
        ScriptedModalForms forms;
        forms.push([&](QDialog& d) {
            QCOMPARE(d.windowTitle(), U("視点削除"));
            auto* list = Find<QComboBox>(d, "WalkNameCombo");
            QCOMPARE(list->count(), 2);
            list->setCurrentIndex(1);
            emit list->activated(1);
            QVERIFY(SameView(Current(), Registered(east)));
            Button(d, "RemoveCmd")->click();
        });
        Run("DeleteViewMenu");
        QCOMPARE(Viw_FindRegisteredView(U("東")), -1);
        QCOMPARE(MainViewCombo()->count(), 9);
        QCOMPARE(C("ViewData", 1).caption(), U("南"));
        QCOMPARE(int(g_mai.g_docModified), 1);

        // Walk paths: the chosen one is drawn into the plan areas.
        const int32_t first = AddWalkPath(U("散歩"), 3000, 7000);
        const int32_t second = AddWalkPath(U("見学"), 6000, 4000);
        DrawArea* top = w_->drawArea(2);
        forms.push([&](QDialog& d) {
            QCOMPARE(d.windowTitle(), U("導線削除"));
            QCOMPARE(int(g_drw.g_overlayKind), 4);
            // Two keys with three coordinates; the first number is the x of the first key, 3000
            // for the first path and 6000 for the second.
            QCOMPARE(g_viw.previewKeys.size(), std::size_t(6));
            QCOMPARE(g_viw.previewKeys[0], 3000.f);
            // A deep copy, since the area's picture is painted on further while the dialog is
            // open.
            const QImage shown = top->picture().copy();
            // Drawing the preview twice restores the picture: this call takes the visible path
            // away and the next one puts it back. Calls therefore have to stay paired.
            Viw_RemoveForm::DrawPreviewPath(2);
            const QImage without = top->picture().copy();
            QVERIFY(shown != without);
            Viw_RemoveForm::DrawPreviewPath(2);
            QCOMPARE(top->picture(), shown);
            auto* list = Find<QComboBox>(d, "WalkNameCombo");
            list->setCurrentIndex(1);
            emit list->activated(1);
            QCOMPARE(g_viw.previewKeys[0], 6000.f);
            Button(d, "RemoveCmd")->click();
        });
        Viw_RemoveForm::RemoveWalk();
        QCOMPARE(Vxi_GetPathNum(), 1);
        // The second path was chosen and removed; the first one's row is still valid and has both
        // its keys.
        QCOMPARE(Vxi_GetLeadPointNum(first), 2);
        QCOMPARE(int(g_drw.g_overlayKind), 0);
        QVERIFY(C("PlayWalkThrough").enabled());
        Q_UNUSED(second);

        // Closing without removing leaves no preview behind; removing the
        // last path disables playback.
        QImage plain;
        forms.push([&](QDialog& d) {
            Viw_RemoveForm::DrawPreviewPath(2);
            plain = top->picture().copy();
            // Puts the preview back before closing, so that the closing dialog has a drawn path to
            // take away, as it would in use.
            Viw_RemoveForm::DrawPreviewPath(2);
            d.close();
        });
        Viw_RemoveForm::RemoveWalk();
        QCOMPARE(top->picture(), plain);
        QCOMPARE(Vxi_GetPathNum(), 1);
        forms.push([](QDialog& d) { Button(d, "RemoveCmd")->click(); });
        Viw_RemoveForm::RemoveWalk();
        QCOMPARE(Vxi_GetPathNum(), 0);
        QVERIFY(!C("PlayWalkThrough").enabled());
        QVERIFY(!C("RemoveLead").enabled());
        QVERIFY(!C("PlayCmd").enabled());
    }

    void walkPathNamingRenamesOrDeletes() {
        const int32_t path = AddWalkPath(U("仮"), 3000, 7000);
        ScriptedModalForms forms;
        forms.push([](QDialog& d) {
            QCOMPARE(d.windowTitle(), U("導線名称"));
            QVERIFY(!Button(d, "RegisterCmd")->isEnabled());
            Find<QLineEdit>(d, "NameText")->setText(QStringLiteral("  "));
            // Two blanks are enough to enable the button; the name is not trimmed for this test.
            QVERIFY(Button(d, "RegisterCmd")->isEnabled());
            Find<QLineEdit>(d, "NameText")->setText(U("朝の散歩"));
            Button(d, "RegisterCmd")->click();
        });
        // The form returns -1 after registering and 0 after cancelling. The cast matches its
        // return type, because QCOMPARE wants both sides of one type.
        QCOMPARE(Viw_WalkNameForm::showViewWalkNameForm(path), int16_t(-1));
        QString name;
        QCOMPARE(vxb::GetViewNameTop(2, &name), path);
        QCOMPARE(name, U("朝の散歩"));
        // Renaming changes the name alone, and the path keeps its two keys.
        QCOMPARE(Vxi_GetLeadPointNum(path), 2);

        forms.push([](QDialog& d) { Button(d, "CancelCmd")->click(); });
        // Cancel here does more than close: the path that was to be named is deleted, which the
        // path count of 0 confirms.
        QCOMPARE(Viw_WalkNameForm::showViewWalkNameForm(path), int16_t(0));
        QCOMPARE(Vxi_GetPathNum(), 0);
    }
};

QTEST_MAIN(ViewDialogsTest)
#include "test_view_dialogs.moc"
