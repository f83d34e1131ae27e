/*
 * Edits the current view as an eye point and a target point. The working members stand between the
 * text boxes and the engine: readWorking() fills them from a camera view, showFields() writes them
 * to the boxes, takeAll() reads the boxes back, and getViewData() turns them into eye, direction
 * and distance. Open() keeps one instance in g_viw.numericForm until finish(), the common end of
 * ok() and cancel(), lets go of it.
 */
#include "walk/viw_numeric_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "core/app_state.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shell.h"
#include "walk/viw_views.h"
#include "vxeng_api.h"

namespace {

constexpr float kFieldLimit = 1e10f;

QString AngleText(double v) { return Utl_FormatNumber(v, QStringLiteral("#####0.00")); }
QString LengthText(float v) { return Utl_FormatNumber(v, g_mai.g_numberFormat); }

}  // namespace

Viw_NumericForm::Viw_NumericForm(QWidget* parent) : ViwViewDialog(QStringLiteral("Viw_NumericForm"), parent) {
    setWindowTitle(QStringLiteral("視点数値設定"));
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    const char* const axes[] = {"Ｘ", "Ｙ", "Ｚ"};
    const char* const groups[] = {"視点", "注視点"};
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(QString::fromUtf8(groups[g]), fields);
        auto* boxGrid = new QGridLayout(box);
        for (int i = 0; i < 3; ++i) {
            boxGrid->addWidget(new QLabel(QString::fromUtf8(axes[i]), box), i, 0);
            // Boxes 0 to 2 hold the eye and 3 to 5 the target, so g = 1, i = 2 gives box 5, the
            // target's Z. Boxes 6 and 7 are field of view and tilt. showFields(), takeAll() and
            // fieldTexts() depend on this numbering.
            boxGrid->addWidget(addField(3 * g + i), i, 1);
        }
        grid->addWidget(box, 0, g);
    }
    auto* lens = new QGridLayout;
    lens->addWidget(new QLabel(QStringLiteral("画角"), fields), 0, 0);
    lens->addWidget(addField(6), 0, 1);
    lens->addWidget(new QLabel(QStringLiteral("傾き"), fields), 0, 2);
    lens->addWidget(addField(7), 0, 3);
    grid->addLayout(lens, 1, 0, 1, 2);
    buildFrame("視点名", "RegisterCmd", fields);
    // The register button stores the typed values.
    disconnect(registerCmd_, nullptr, this, nullptr);
    // Viw_NameForm::storeView() gets its values from getViewData(), which reads the working
    // members and not the boxes, so the boxes have to be taken first.
    connect(registerCmd_, &QPushButton::clicked, this, [this] {
        takeAll();
        registerView();
    });
}

Viw_NumericForm* Viw_NumericForm::Open() {
    if (Viw_NumericForm* open = g_viw.numericForm) {
        open->raise();
        return open;
    }
    auto* form = new Viw_NumericForm(Mai_Window());
    g_viw.numericForm = form;
    // The lambda captures nothing, so the hook holds no pointer to this form and can outlive it.
    g_camDragHooks.refreshViewDialog = [] { Cam_RefreshViewDialog(); };
    form->load();
    form->show();
    return form;
}

void Viw_NumericForm::load() {
    Utl_SetTopMost(this, HWND_TOPMOST);
    keepCenter();
    fillCombo();
    // The untouched view is kept for cancel(). The texts for ok() can be recorded only after
    // showFields() has filled the boxes.
    Cam_ReadView(0, 0, opening_);
    readWorking(0, 0);
    showFields();
    openingTexts_ = fieldTexts();
    deleteCmd_->setEnabled(false);
    // Viewpoints belong to the top level.
    const bool top = g_sel.g_levelParts < 1;
    registerCmd_->setEnabled(top);
    combo_->setEnabled(top);
}

void Viw_NumericForm::readWorking(int32_t row, int32_t column) {
    CamView v;
    // A failed read leaves the working values as they were.
    if (Cam_ReadView(row, column, v) < 0) return;
    setViewData(v.eye[0], v.eye[1], v.eye[2], v.direction[0], v.direction[1], v.direction[2], v.fieldOfView, v.roll,
                v.distance);
}

void Viw_NumericForm::setViewData(float cameraX, float cameraY, float cameraZ, float dirX, float dirY, float dirZ,
                                  float fieldOfView, float tilt, float distance) {
    const float eye[3] = {cameraX, cameraY, cameraZ}, dir[3] = {dirX, dirY, dirZ};
    // The engine's direction and distance become a point: eye (0, 0, 10), direction (0, 1, 0) and
    // distance 5 give the target (0, 5, 10). getViewData() reverses this.
    for (int k = 0; k < 3; ++k) {
        eye_[k] = eye[k];
        target_[k] = eye[k] + dir[k] * distance;
    }
    fieldOfView_ = fieldOfView;
    tilt_ = tilt;
    distance_ = distance;
}

void Viw_NumericForm::getViewData(CamView& view) const {
    // The distance is measured anew instead of taken from distance_, since eye or target may have
    // been typed since. When the two coincide, both direction and distance come out as 0, which
    // apply() refuses to write.
    const float d = static_cast<float>(
        std::hypot(target_[0] - eye_[0], target_[1] - eye_[1], target_[2] - eye_[2]));
    for (int k = 0; k < 3; ++k) {
        view.eye[k] = eye_[k];
        view.direction[k] = d > 0 ? (target_[k] - eye_[k]) / d : 0;
    }
    view.fieldOfView = fieldOfView_;
    view.roll = tilt_;
    view.distance = d;
}

void Viw_NumericForm::showFields() {
    for (int k = 0; k < 3; ++k) {
        viewDataText(k)->setText(LengthText(eye_[k]));
        viewDataText(3 + k)->setText(LengthText(target_[k]));
    }
    viewDataText(6)->setText(AngleText(fieldOfView_));
    viewDataText(7)->setText(AngleText(tilt_));
}

// Whichever box was edited, all eight are taken.
void Viw_NumericForm::takeField(int) { takeAll(); }

void Viw_NumericForm::takeAll() {
    const QString& length = g_mai.g_numberFormat;
    for (int k = 0; k < 3; ++k) {
        eye_[k] = Utl_CheckRealText(viewDataText(k), eye_[k], -kFieldLimit, kFieldLimit, length);
        target_[k] = Utl_CheckRealText(viewDataText(3 + k), target_[k], -kFieldLimit, kFieldLimit, length);
    }
    const QString angle = QStringLiteral("####0.00");
    // The field of view is checked against 1 to 179 and the tilt against -90 to 90, both in
    // degrees.
    fieldOfView_ = Utl_CheckRealText(viewDataText(6), fieldOfView_, 1, 179, angle);
    tilt_ = Utl_CheckRealText(viewDataText(7), tilt_, -90, 90, angle);
}

void Viw_NumericForm::apply() {
    takeAll();
    CamView v;
    getViewData(v);
    // An eye on the target gives no direction: the view stays.
    if (v.distance <= 0) return;
    Cam_WriteCurrentView(v);
}

void Viw_NumericForm::comboClick() {
    const int at = combo_->currentIndex();
    if (at < 0) return;
    // Entry 0 is the current view: it is only read again, and there is nothing to delete. The
    // other entries carry a viewpoint index as item data, and that viewpoint becomes the current
    // view at once.
    if (at == 0) {
        readWorking(0, 0);
        deleteCmd_->setEnabled(false);
    } else {
        readWorking(1, combo_->itemData(at).toInt());
        CamView v;
        // apply() would not do here: its takeAll() would read the boxes, which show the previous
        // view until showFields() runs below.
        getViewData(v);
        Cam_WriteCurrentView(v);
        Drw_RedrawAll();
        deleteCmd_->setEnabled(true);
    }
    showFields();
}

void Viw_NumericForm::preview() {
    apply();
    Vxi_ViewWholeOrthogonal(1);
    Drw_RedrawAll();
}

QStringList Viw_NumericForm::fieldTexts() {
    QStringList texts;
    for (int i = 0; i < 8; ++i) texts << viewDataText(i)->text();
    return texts;
}

void Viw_NumericForm::ok() {
    if (unloading_) return;
    // Typing, choosing a viewpoint and dragging the camera all show in the
    // boxes; boxes as they were at the opening give the opening view back.
    const bool changed = fieldTexts() != openingTexts_;
    apply();
    // The mark depends on the texts, not on the values behind them: OK with the same eight texts
    // as at the opening leaves the document unmarked.
    if (changed) Cmd_MarkDocModified();
    finish();
}

void Viw_NumericForm::cancel() {
    if (unloading_) return;
    // opening_ never went through the boxes, so it returns without their rounding. This also
    // undoes views written by preview() and comboClick().
    Cam_WriteCurrentView(opening_);
    finish();
}

// Clearing the pointer lets the next Open() build a new form, and mode 0 makes Viw_NameForm store
// the current view again.
void Viw_NumericForm::finish() {
    if (g_viw.numericForm == this) g_viw.numericForm = nullptr;
    unload();
    g_viewModes.g_viewDialogMode = 0;
    Vxi_SetCameraMode(0);
    Ui()[QStringLiteral("ViewEasySetMenu")].setEnabled(true);
    restoreCenter();
    Edt_Close(EdtEditor::Viewpoint, 0);
    Fdl_LevWindowStacking(false);
    Drw_RedrawAllForce();
}
