/*
 * Lets the user choose per axis where the origin of the selected part lies and shifts the shapes
 * and child parts of that part to suit. ShowOriginForm controls the whole run: it loads the stored
 * types, backs the part up, runs the dialog and then either applies the choice or undoes a
 * standing preview. Preview and OK share AdjustOrigin, which works on the global selection fields
 * in g_sel. The backup must come before the dialog runs, since Restore and Cancel both rely on it.
 */
#include "hierarchy/prt_origin_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/sel_wall.h"
#include "core/set_store.h"
#include "core/utl_input.h"
#include "dialogs/prt_common.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

bool WallHoleMode() { return Ui()[Ctl("OpenWindowMode")].checked(); }

// Setting names, indexed by axis in the order X, Y, Z like the types and the combo boxes.
const char* const kValueNames[3] = {"OriginAdjustTypeX", "OriginAdjustTypeY", "OriginAdjustTypeZ"};

}  // namespace

std::array<int16_t, 3>& Prt_OriginForm::AdjustTypes() {
    static std::array<int16_t, 3> types{0, 0, 0};
    return types;
}

Prt_OriginForm::Prt_OriginForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Prt_OriginForm"));
    setWindowTitle(QStringLiteral("パーツ原点調整"));
    auto* grid = new QGridLayout(this);
    auto* note = new QLabel(QStringLiteral("パーツの原点の位置を調整します"), this);
    note->setObjectName(QStringLiteral("Label4"));
    grid->addWidget(note, 0, 0, 1, 2);
    static const char* const kLabels[3] = {"左右方向(Ｘ軸)：", "前後方向(Ｙ軸)：", "上下方向(Ｚ軸)："};
    static const char* const kItems[3][3] = {{"中心", "右端（Ｘ軸＋）", "左端（Ｘ軸－）"},
                                             {"中心", "奥（Ｙ軸＋）", "手前（Ｙ軸－）"},
                                             {"中心", "上端（Ｚ軸＋）", "下端（Ｚ軸－）"}};
    for (int i = 0; i < 3; ++i) {
        combo_[i] = new QComboBox(this);
        combo_[i]->setObjectName(QStringLiteral("AdjustCombo_%1").arg(i));
        for (const char* item : kItems[i]) combo_[i]->addItem(QString::fromUtf8(item));
        grid->addWidget(new QLabel(QString::fromUtf8(kLabels[i]), this), i + 1, 0);
        grid->addWidget(combo_[i], i + 1, 1);
        // activated fires on a user's choice and not on setCurrentIndex, so filling the boxes does
        // not write back. A choice reaches the shared types at once, but the settings only after
        // OK.
        connect(combo_[i], &QComboBox::activated, this, [i](int index) { AdjustTypes()[i] = int16_t(index); });
    }
    okCmd_ = Prt_Button(this, "ＯＫ", "OKCmd", true);
    previewCmd_ = Prt_Button(this, "ﾌﾟﾚﾋﾞｭｰ", "PreviewCmd");
    restoreCmd_ = Prt_Button(this, "元に戻す", "RestoreCmd");
    cancelCmd_ = Prt_Button(this, "ｷｬﾝｾﾙ", "CancelCmd");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {okCmd_, previewCmd_, restoreCmd_, cancelCmd_}) buttons->addWidget(b);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(okCmd_, &QPushButton::clicked, this, [this] {
        okPressed_ = true;
        accept();
    });
    connect(cancelCmd_, &QPushButton::clicked, this, &QDialog::reject);
    connect(previewCmd_, &QPushButton::clicked, this, &Prt_OriginForm::preview);
    connect(restoreCmd_, &QPushButton::clicked, this, &Prt_OriginForm::restore);
}

// An empty selection has index -1 and counts as 0, the centre.
int16_t Prt_OriginForm::type(int axis) const { return int16_t(std::max(0, combo_[axis]->currentIndex())); }

void Prt_OriginForm::LoadAdjustTypes() {
    setstore::Key env("Environment");
    for (int i = 0; i < 3; ++i) {
        // A missing value is written as 0, so the setting exists from the first use on.
        if (env.isOpen() && !env.has(kValueNames[i])) env.setNumber(kValueNames[i], 0);
        const int32_t v = env.isOpen() ? env.number(kValueNames[i], 0) : 0;
        // Values outside 0 to 2 fall back to the centre: a stored 5 gives 0.
        AdjustTypes()[i] = int16_t(v >= 0 && v <= 2 ? v : 0);
    }
}

void Prt_OriginForm::SaveAdjustTypes() {
    setstore::Key env("Environment");
    if (!env.isOpen()) return;
    for (int i = 0; i < 3; ++i) env.setNumber(kValueNames[i], AdjustTypes()[i]);
}

void Prt_OriginForm::SnapScaleToShownSize() {
    float extent[3];
    Prt_PartsExtent(g_sel.g_currentParts, extent);
    for (int i = 0; i < 3; ++i) {
        const float e = extent[i] == 0 ? 1.0f : extent[i];
        // g_objSize holds a scale, so scale times extent is the size shown to the user. With
        // extent 3, scale 0.3333 and two decimals, 0.9999 is shown as 1.00 and the scale becomes 1
        // / 3. Text that does not parse leaves the scale alone.
        const QString shown = Utl_FormatNumber(g_sel.g_objSize[i] * extent[i], g_mai.g_numberFormat);
        const std::optional<double> v = Utl_ParseNumber(shown);
        if (v) g_sel.g_objSize[i] = float(*v) / e;
    }
}

namespace {

// The offsets the origin adjustment writes: the parts item's own, its
// shapes' and its children's.
QList<float> OriginState(int32_t parts) {
    // One flat list, so two states can be compared with a plain !=. Offsets the engine cannot
    // deliver are left out.
    QList<float> out;
    float loc[3], rot[3], size[3];
    const auto add = [&] {
        for (int i = 0; i < 3; ++i) out << loc[i] << rot[i] << size[i];
    };
    if (Vxi_GetPartsOffset(parts, loc, rot, size) >= 0) add();
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    const int32_t shapes = model >= 0 ? Vxi_GetShapeNum(model) : 0;
    for (int32_t s = 0; s < shapes; ++s)
        if (Vxi_GetShapeOffset(model, s, loc, rot, size) >= 0) add();
    const int32_t children = Vxi_GetChildPartsNum(parts);
    for (int32_t n = 0; n < children; ++n) {
        const int32_t child = Vxi_GetChildPartsIndex(parts, n);
        if (child >= 0 && Vxi_GetPartsOffset(child, loc, rot, size) >= 0) add();
    }
    return out;
}

}  // namespace

void Prt_OriginForm::AdjustOrigin(int16_t typeX, int16_t typeY, int16_t typeZ) {
    const int32_t parts = g_sel.g_currentParts;
    Sel_LoadObjectFields();
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    Vxi_GetPartsBoundary(parts, 2, lo);
    Vxi_GetPartsBoundary(parts, 3, hi);
    const int16_t types[3] = {typeX, typeY, typeZ};
    float o[3];
    // The origin point per axis. With bounds 0 and 4, type 0 gives 2, type 1 gives 4 and type 2
    // gives 0; with type 0 a shape at 1 then moves to -1. The bounds are read anew on each call,
    // so an OK after a preview starts from the contents already moved.
    for (int i = 0; i < 3; ++i) o[i] = types[i] == 1 ? hi[i] : types[i] == 2 ? lo[i] : (lo[i] + hi[i]) / 2;
    float loc[3], rot[3], size[3];
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Vxi_GetShapeNum(model);
        for (int32_t s = 0; s < shapes; ++s) {
            if (Vxi_GetShapeOffset(model, s, loc, rot, size) < 0) continue;
            for (int i = 0; i < 3; ++i) loc[i] -= o[i];
            Vxi_SetShapeOffset(model, s, loc, rot, size);
        }
    }
    // Child parts take the same shift as the shapes, which keeps the contents together relative to
    // one another.
    const int32_t children = Vxi_GetChildPartsNum(parts);
    for (int32_t n = 0; n < children; ++n) {
        const int32_t child = Vxi_GetChildPartsIndex(parts, n);
        if (child < 0 || Vxi_GetPartsOffset(child, loc, rot, size) < 0) continue;
        for (int i = 0; i < 3; ++i) loc[i] -= o[i];
        Vxi_SetPartsOffset(child, loc, rot, size);
    }
    // The fields were loaded at the top; their scale is rounded here and must be stored afterwards
    // to reach the part.
    SnapScaleToShownSize();
    Sel_StoreObjectFields();
    if (WallHoleMode()) Sel_OpenWallHole(g_sel.g_objLocation, g_sel.g_objRotation, g_sel.g_objSize);
    Drw_RedrawAll();
}

void Prt_OriginForm::preview() {
    // The enabled Restore button doubles as the flag that a preview stands; ShowOriginForm reads
    // it after Cancel.
    restoreCmd_->setEnabled(true);
    AdjustOrigin(type(0), type(1), type(2));
}

void Prt_OriginForm::restore() {
    restoreCmd_->setEnabled(false);
    Vxi_RestoreParts(1);
    SnapScaleToShownSize();
    Sel_StoreObjectFields();
    if (WallHoleMode()) Sel_RestoreWallParameters();
    Drw_RedrawAll();
}

void Prt_OriginForm::ShowOriginForm(QWidget* owner) {
    // The dialog works on the selected parts item; there is nothing to
    // adjust without one.
    if (g_sel.g_currentParts < 0) return;
    Prt_OriginForm form(owner);
    form.restoreCmd_->setEnabled(false);
    LoadAdjustTypes();
    for (int i = 0; i < 3; ++i) form.combo_[i]->setCurrentIndex(AdjustTypes()[i]);
    // Taken before the dialog runs, so that previews can be undone however many were made.
    Vxi_BackupParts(g_sel.g_currentParts);
    Prt_LevWindowStacking(true);
    if (WallHoleMode()) Sel_CacheCrossedWalls();
    // Recorded before any preview. If a preview already made the whole change and OK adds nothing,
    // the comparison still finds the document modified.
    const QList<float> before = OriginState(g_sel.g_currentParts);
    Plt::RunModal(form);
    if (form.okPressed_) {
        SaveAdjustTypes();
        AdjustOrigin(form.type(0), form.type(1), form.type(2));
        if (OriginState(g_sel.g_currentParts) != before) Cmd_MarkDocModified();
    } else {
        if (WallHoleMode()) Sel_RestoreWallParameters();
        // Still enabled means previewed and not restored, so the part has to be put back here.
        // Otherwise it already stands as it was backed up.
        if (form.restoreCmd_->isEnabled()) {
            Vxi_RestoreParts(1);
            SnapScaleToShownSize();
            Sel_StoreObjectFields();
            if (WallHoleMode()) Sel_RestoreWallParameters();
        }
    }
    Prt_LevWindowStacking(false);
    Drw_RedrawAllForce();
}
