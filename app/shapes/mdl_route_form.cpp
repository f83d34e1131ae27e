/*
 * Edits the points of the shared route g_route in place while the sweep dialog, which holds the
 * index of the selected point, is hidden. load has to run before any edit, because it takes the
 * copy that restore and cancel go back to. Typed values, the smooth switch and deletion change
 * g_route at once, but the route is written to the shape only by preview, restore, OK and cancel.
 * OK and cancel both end in finish, which shows the sweep dialog again and disposes of this one.
 */
#include "shapes/mdl_route_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/utl_input.h"
#include "platform/window_stacking.h"
#include "shapes/mdl_sweep_form.h"
#include "vxeng_api.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

Mdl_RouteForm::Mdl_RouteForm(Mdl_SweepForm* sweep, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sweep_(sweep) {
    setObjectName(QStringLiteral("Mdl_RouteForm"));
    Plt::KeepInFront(this, true);
    setWindowTitle(U("経路編集"));
    setModal(false);
    auto* outer = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    const char* const captions[4] = {"点", "Ｘ", "Ｙ", "Ｚ"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(U(captions[i]), this);
        label->setObjectName(Ctl("CaptionLabel", i));
        auto* box = new QLineEdit(this);
        box->setObjectName(Ctl("PointText", i));
        box->setAlignment(Qt::AlignRight);
        box->setMaximumWidth(100);
        box->installEventFilter(this);
        pointText_[i] = box;
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
    }
    auto* buttons = new QVBoxLayout;
    outer->addLayout(buttons);
    struct Button {
        const char* name;
        const char* caption;
        void (Mdl_RouteForm::*click)();
    };
    const Button table[] = {
        {"SmoothCmd", "ｽﾑｰｽﾞ", &Mdl_RouteForm::smoothClick},  {"DeleteCmd", "削除", &Mdl_RouteForm::deleteClick},
        {"OKCmd", "ＯＫ", &Mdl_RouteForm::okClick},             {"PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ", &Mdl_RouteForm::previewClick},
        {"RestoreCmd", "元に戻す", &Mdl_RouteForm::restoreClick}, {"CancelCmd", "ｷｬﾝｾﾙ", &Mdl_RouteForm::cancelClick},
    };
    for (const Button& b : table) {
        auto* button = new QPushButton(U(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Push buttons in a QDialog are autoDefault, which lets Enter press one of them; switching
        // that off leaves Enter to the point boxes.
        button->setAutoDefault(false);
        button->setDefault(false);
        // The member pointer is copied because table ends with the constructor, while the lambda
        // lives on with the button.
        const auto click = b.click;
        connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
}

// The boxes are children and are destroyed later, by the QWidget destructor. Taking the filter off
// first keeps their last events away from a half destroyed dialog.
Mdl_RouteForm::~Mdl_RouteForm() {
    for (QLineEdit* box : pointText_) box->removeEventFilter(this);
}

void Mdl_RouteForm::load() {
    Vxi_SetHandleSW(0);
    if (sweep_) sweep_->hide();
    Drw_RedrawAllForce();
    backup_ = g_route.g_routePoints;
    backupFlags_ = g_route.g_routeFlags;
    Mdl_ShowRoutePoint();
}

void Mdl_RouteForm::Mdl_ShowRoutePoint() {
    const int16_t s = sweep_ ? sweep_->SelectedRoutePoint : int16_t(-1);
    // Points count from 1 on screen and from 0 inside, so a selection of -1, meaning none, shows
    // as 0.
    pointText_[0]->setText(QString::number(s + 1));
    if (s < 0 || s >= g_route.count()) return;
    for (int i = 0; i < 3; ++i)
        pointText_[i + 1]->setText(Utl_FormatNumber(g_route.point(s)[i], g_mai.g_numberFormat));
}

// Draws the route as it stands, so callers run this before they change a point, a flag or the
// selection.
void Mdl_RouteForm::eraseOverlay() {
    if (!sweep_) return;
    for (int a = 0; a < 3; ++a) sweep_->drawRoute(a);
}

void Mdl_RouteForm::pointNumberEntered() {
    if (!sweep_) return;
    eraseOverlay();
    const int32_t shown = sweep_->SelectedRoutePoint >= 0 ? sweep_->SelectedRoutePoint + 1 : 1;
    const int32_t n = Utl_CheckIntText(pointText_[0], shown, 1, g_route.count());
    sweep_->SelectedRoutePoint = static_cast<int16_t>(n - 1);
    drawOverlay();
    Mdl_ShowRoutePoint();
}

void Mdl_RouteForm::coordinateEntered(int axis) {
    // Without a selected point the coordinate boxes take nothing.
    if (!sweep_ || sweep_->SelectedRoutePoint < 0 || sweep_->SelectedRoutePoint >= g_route.count()) return;
    eraseOverlay();
    // v refers into g_route itself, so the assignment changes the shared route directly; nothing
    // is written to the shape here.
    float& v = g_route.point(sweep_->SelectedRoutePoint)[axis];
    v = Utl_CheckRealText(pointText_[axis + 1], v, -1e10f, 1e6f, g_mai.g_numberFormat);
    drawOverlay();
}

void Mdl_RouteForm::smoothClick() {
    if (!sweep_ || sweep_->SelectedRoutePoint < 0 || sweep_->SelectedRoutePoint >= g_route.count()) return;
    eraseOverlay();
    int32_t& flag = g_route.g_routeFlags[sweep_->SelectedRoutePoint];
    flag = flag == 0 ? 1 : 0;
    drawOverlay();
}

void Mdl_RouteForm::deleteClick() {
    if (!sweep_) return;
    const int16_t s = sweep_->SelectedRoutePoint;
    // Deletion needs three points or more, so a route keeps at least two.
    if (g_route.count() < 3 || s < 0 || s >= g_route.count()) return;
    // A point takes three floats but one flag: deleting index 2 removes floats 6 to 8 and flag 2,
    // which keeps the two arrays in step.
    g_route.g_routePoints.remove(3 * s, 3);
    g_route.g_routeFlags.remove(s);
    if (s > 0) sweep_->SelectedRoutePoint = static_cast<int16_t>(s - 1);
    Mdl_ShowRoutePoint();
    Drw_RefreshViews(4);
}

void Mdl_RouteForm::previewClick() {
    Mdl_WriteSweepRoute(g_sel.g_currentModel, g_sel.g_currentShape);
    Sel_StoreObjectFields();
    Drw_RefreshViews(5);
}

void Mdl_RouteForm::restoreRoute() {
    eraseOverlay();
    g_route.g_routePoints = backup_;
    g_route.g_routeFlags = backupFlags_;
    Mdl_WriteSweepRoute(g_sel.g_currentModel, g_sel.g_currentShape);
    if (sweep_) sweep_->SelectedRoutePoint = 0;
    Mdl_ShowRoutePoint();
    drawOverlay();
}

void Mdl_RouteForm::restoreClick() { restoreRoute(); }

// finished_ is set first because show and hide can move the focus, and a FocusOut from that must
// not be taken as input. Deletion waits for the event loop, since this can run inside a click of
// one of the dialog's own buttons. Until then the flag makes further OK or cancel calls do
// nothing.
void Mdl_RouteForm::finish() {
    finished_ = true;
    if (sweep_) sweep_->show();
    hide();
    deleteLater();
}

void Mdl_RouteForm::okClick() {
    if (finished_) return;
    Mdl_WriteSweepRoute(g_sel.g_currentModel, g_sel.g_currentShape);
    Sel_StoreObjectFields();
    Vxi_SetHandleSW(1);
    finish();
    g_drw.g_overlayKind = 0;
    Drw_RedrawAll();
}

void Mdl_RouteForm::cancelClick() {
    if (finished_) return;
    g_drw.g_overlayKind = 0;
    Vxi_SetHandleSW(1);
    // The overlay is already off: the route goes back without drawing.
    g_route.g_routePoints = backup_;
    g_route.g_routeFlags = backupFlags_;
    Mdl_WriteSweepRoute(g_sel.g_currentModel, g_sel.g_currentShape);
    if (sweep_) sweep_->SelectedRoutePoint = 0;
    Mdl_ShowRoutePoint();
    finish();
    Drw_RedrawAll();
}

// QDialog calls this for Escape and for the window's close button, so both undo the edits as the
// cancel button does.
void Mdl_RouteForm::reject() { cancelClick(); }

bool Mdl_RouteForm::eventFilter(QObject* watched, QEvent* event) {
    if (finished_) return QDialog::eventFilter(watched, event);
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (pointText_[i] == watched) index = i;
    if (index >= 0) {
        bool act = false;
        bool swallow = false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            act = swallow = key == Qt::Key_Return || key == Qt::Key_Enter;
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a popup does not count as the end of an
            // entry.
            act = why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
        }
        if (act) {
            if (index == 0)
                pointNumberEntered();
            else
                coordinateEntered(index - 1);
        }
        // Enter stops here once it is used, but a FocusOut has to go on to the line edit, which
        // must still handle losing the focus.
        if (swallow) return true;
    }
    return QDialog::eventFilter(watched, event);
}
