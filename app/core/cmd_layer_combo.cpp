/*
 * Keeps the combo box of parts layers in step with the engine. An entry shows a parts name and
 * carries the parts index as item data; rename and select find it through that number, so equal
 * names do no harm. The spin-button pictures depend on position and count and are therefore
 * reloaded after a fill or an append.
 */
#include "core/cmd_layer_combo.h"

#include <QComboBox>

#include "core/app_state.h"
#include "core/cmd_toolbar.h"
#include "core/control_set.h"
#include "platform/vx_binding.h"

namespace {

QComboBox* LayerCombo() { return qobject_cast<QComboBox*>(Ui()[QStringLiteral("PartsLayerCombo")].object()); }

QString PartsName(int32_t parts) {
    QString name;
    vxb::GetPartsName(parts, &name);
    return name;
}

}  // namespace

void Cmd_FillPartsLayerCombo() {
    g_cmd.g_suppressComboClick = 0;
    if (QComboBox* combo = LayerCombo()) {
        combo->clear();
        combo->addItem(QString::fromUtf8("最上層"), 0);
        // Parts of the cut/copy buffer, hidden parts and the backup copy are
        // not in the engine's enumeration.
        for (int32_t p = Vxi_GetTopPartsIndex(); p >= 0; p = Vxi_GetNextPartsIndex()) {
            // A failed query drops the parts item from the list just as a switch that is off does.
            int32_t on = 0;
            if (Vxi_GetPartsLayerDispSW(p, &on) >= 0 && on == 1) combo->addItem(PartsName(p), p);
        }
        combo->setCurrentIndex(0);
    }
    Cmd_LoadSpinPictures();
    g_cmd.g_suppressComboClick = -1;
}

void Cmd_AddPartsLayer(int32_t parts) {
    g_cmd.g_suppressComboClick = 0;
    if (QComboBox* combo = LayerCombo()) combo->addItem(PartsName(parts), parts);
    Cmd_LoadSpinPictures();
    g_cmd.g_suppressComboClick = -1;
}

void Cmd_RenamePartsLayer(int32_t parts) {
    QComboBox* combo = LayerCombo();
    if (!combo) return;
    QString name;
    // If the engine gives no name, the entry keeps its old text.
    if (vxb::GetPartsName(parts, &name) < 0) return;
    const int at = combo->findData(parts);
    if (at >= 0 && combo->itemText(at) != name) combo->setItemText(at, name);
}

void Cmd_SelectPartsLayer(int32_t parts) {
    g_cmd.g_suppressComboClick = 0;
    QComboBox* combo = LayerCombo();
    const int at = combo ? combo->findData(parts) : -1;
    // An index of -1 leaves the combo box without a selection.
    if (combo) combo->setCurrentIndex(at);
    if (at < 0) Cmd_LoadSpinPictures();
    g_cmd.g_suppressComboClick = -1;
}

void Cmd_RemovePartsLayer(int32_t) {
    g_cmd.g_suppressComboClick = 0;
    // The refill selects the top entry, whatever was selected before.
    Cmd_FillPartsLayerCombo();
    g_cmd.g_suppressComboClick = -1;
}
