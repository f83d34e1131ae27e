/*
 * Deletes a walk path or a registered viewpoint picked from a combo, previewing the choice first.
 * The mode fixed at construction selects the engine list and the tidying up. A path is previewed
 * by collecting its key positions in g_viw.previewKeys, which DrawPreviewPath() draws; a viewpoint
 * is previewed by making it the current view. Removing, closing and rejecting all end in
 * closeClicked().
 */
#include "walk/viw_remove_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/mai_menus.h"
#include "core/mai_shell.h"
#include "platform/modal_forms.h"
#include "platform/overlay_painter.h"
#include "walk/viw_views.h"
#include "vxeng_api.h"

namespace {

// Lines per segment of the previewed path.
constexpr int32_t kPreviewSteps = 5;

}  // namespace

Viw_RemoveForm::Viw_RemoveForm(Mode mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("Viw_RemoveForm"));
    setWindowTitle(mode == WalkPaths ? QStringLiteral("導線削除") : QStringLiteral("視点削除"));
    auto* top = new QVBoxLayout(this);
    walkNameCombo_ = new QComboBox(this);
    walkNameCombo_->setObjectName(QStringLiteral("WalkNameCombo"));
    walkNameCombo_->setMinimumWidth(200);
    top->addWidget(walkNameCombo_);
    auto* buttons = new QHBoxLayout;
    removeCmd_ = new QPushButton(QStringLiteral("削除"), this);
    removeCmd_->setObjectName(QStringLiteral("RemoveCmd"));
    closeCmd_ = new QPushButton(QStringLiteral("閉じる"), this);
    closeCmd_->setObjectName(QStringLiteral("CloseCmd"));
    for (QPushButton* b : {removeCmd_, closeCmd_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);

    // Keys left from an earlier preview must not be drawn for this dialog.
    g_viw.previewKeys.clear();
    vxb::EngineString text;
    const int32_t kind = mode == WalkPaths ? 2 : 1;
    // Both calls return an index and put the name into the same text object, so the name is added
    // to the combo before the next call. A negative index ends the list.
    for (int32_t i = Vxi_GetViewNameTop(kind, text.out()); i >= 0; i = Vxi_GetViewNameNext(kind, text.out()))
        walkNameCombo_->addItem(text.text(), i);
    if (walkNameCombo_->count() > 0) {
        walkNameCombo_->setCurrentIndex(0);
        entryClicked();
    }
    Fdl_LevWindowStacking(true);

    // activated reports only choices made by the user, which is why the first entry is previewed
    // by a direct call above.
    connect(walkNameCombo_, &QComboBox::activated, this, [this] { entryClicked(); });
    connect(removeCmd_, &QPushButton::clicked, this, [this] { removeClicked(); });
    connect(closeCmd_, &QPushButton::clicked, this, [this] { closeClicked(); });
}

void Viw_RemoveForm::RemoveWalk(QWidget* owner) {
    // Set before the form is built, because the constructor already previews the first path and
    // refreshes the views. closeClicked() puts it back to 0.
    g_drw.g_overlayKind = 4;
    Viw_RemoveForm form(WalkPaths, owner ? owner : Mai_Window());
    Plt::RunModal(form);
}

void Viw_RemoveForm::RemoveView(QWidget* owner) {
    Viw_RemoveForm form(Viewpoints, owner ? owner : Mai_Window());
    Plt::RunModal(form);
}

void Viw_RemoveForm::entryClicked() {
    const int at = walkNameCombo_->currentIndex();
    if (at < 0) return;
    const int32_t chosen = walkNameCombo_->itemData(at).toInt();
    if (mode_ == WalkPaths) {
        const int32_t keys = Vxi_GetLeadPointNum(chosen);
        std::vector<float>& points = g_viw.previewKeys;
        // Three floats per key, sized in full before the loop so that the addresses passed to the
        // engine stay valid. With 4 keys there are 12 floats and key 2 starts at element 6; a
        // negative count gives an empty list.
        points.assign(static_cast<std::size_t>(std::max(keys, 0)) * 3, 0.0f);
        for (int32_t k = 0; k < keys; ++k) {
            // The call fills all of these, but the preview needs only the position.
            float dir[3], fov = 0, roll = 0, distance = 0;
            double time = 0;
            Vxi_GetViewWithTime(chosen, k, &points[static_cast<std::size_t>(k) * 3], dir, &fov, &roll, &distance,
                                &time);
        }
        Drw_RefreshViews(4);
    } else {
        // The chosen viewpoint becomes the current view, and this dialog keeps no copy of the
        // earlier one.
        CamView v;
        if (Cam_ReadView(1, chosen, v) >= 0) Cam_WriteCurrentView(v);
        Drw_RefreshViews(3);
    }
}

void Viw_RemoveForm::DrawPreviewPath(int area) {
    const std::vector<float>& points = g_viw.previewKeys;
    const auto n = static_cast<int32_t>(points.size() / 3);
    if (area < 0 || area > 2) return;
    // n keys make n - 1 segments: 4 keys draw segments 0, 1 and 2, and fewer than two keys draw
    // none.
    for (int32_t i = 0; i + 1 < n; ++i)
        Drw_SegmentRubber(static_cast<int16_t>(area), kPreviewSteps, points.data(), n, i);
    if (Plt::OverlayPainter* p = Drw_AreaPainter(area)) p->flush();
}

void Viw_RemoveForm::removeClicked() {
    const int at = walkNameCombo_->currentIndex();
    if (at < 0) return;
    const int32_t chosen = walkNameCombo_->itemData(at).toInt();
    if (mode_ == WalkPaths) {
        // This is the combo found through Ui(), not the dialog's own of the same name. Its entry
        // is found by path index, since positions in the two lists need not agree.
        if (auto* walks = qobject_cast<QComboBox*>(Ui()[QStringLiteral("WalkNameCombo")].object())) {
            const int entry = walks->findData(chosen);
            if (entry >= 0) walks->removeItem(entry);
        }
        Vxi_DeleteLead(chosen);
        if (g_mai.g_levWindowOpen && g_viwHooks.removePathNode) g_viwHooks.removePathNode(chosen);
    } else {
        Vxi_DeleteView(1, chosen);
        Mai_ViewPointToMenu();
        Cam_FillViewNameCombo();
        if (g_mai.g_levWindowOpen && g_viwHooks.removeViewNode) g_viwHooks.removeViewNode(chosen);
    }
    Cmd_MarkDocModified();
    // The edit state is set again to its present value with the suppress flag at 0 for just that
    // call; afterwards the flag is -1, whatever it was before.
    g_cmd.g_suppressComboClick = 0;
    Cmd_SetEditState(g_cmd.g_editState);
    g_cmd.g_suppressComboClick = -1;
    closeClicked();
}

void Viw_RemoveForm::closeClicked() {
    // Lets the tidying up run once only, so the stacking call of the constructor is not undone
    // twice.
    if (closed_) return;
    closed_ = true;
    if (mode_ == WalkPaths) {
        // Counted after any deletion, so removing the last path also disables the playback
        // controls.
        const bool paths = Vxi_GetPathNum() > 0;
        for (const char* name : {"PlayWalkThrough", "PlayCmd", "RewCmd", "CueCmd"})
            Ui()[QString::fromLatin1(name)].setEnabled(paths);
        if (!paths) Ui()[QStringLiteral("RemoveLead")].setEnabled(false);
        g_drw.g_overlayKind = 0;
        for (int area = 0; area <= 2; ++area) DrawPreviewPath(area);
        // Cleared last, since DrawPreviewPath() reads these points.
        g_viw.previewKeys.clear();
    }
    Fdl_LevWindowStacking(false);
    // The base version is named explicitly; the override below would lead straight back here.
    QDialog::reject();
}

void Viw_RemoveForm::reject() { closeClicked(); }
