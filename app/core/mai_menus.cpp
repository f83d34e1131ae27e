// Refreshes of the main window's menus and status-bar panels from the
// engine. The walk-method menu and the palette are not built yet: their
// refreshes have nothing to show.
#include "core/mai_menus.h"

#include <QComboBox>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "core/main_window_tables.h"
#include "core/mai_views.h"
#include "vxeng_api.h"

namespace {

QString S(const char* text) { return QString::fromLatin1(text); }

// The unit word shown after a length; none for an unknown unit.
QString UnitWord(int32_t unit) {
    static const char* const kWords[] = {"mm", "cm", "m", "inch", "尺"};
    return unit >= 0 && unit <= 4 ? QString::fromUtf8(kWords[unit]) : QString();
}

QString LengthWithUnit(float value) {
    int32_t unit = -1;
    if (Vxi_GetUnit(&unit) < 0) unit = -1;
    return Utl_GeneralSingle(value) + UnitWord(unit);
}

// The separator right above the viewpoint entries of the viewpoint menu.
QString ViewDataSeparator() {
    const auto& table = MainMenuTable();
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i].name == QLatin1String("ViewData") && table[i].index == 1 && (table[i - 1].flags & kMenuSeparator))
            return ControlName(table[i - 1].name, table[i - 1].index);
    return QString();
}

}  // namespace

void Mai_PrintGridInterval() {
    float interval = 0;
    Vxi_GetGridInterval(&interval);
    Ui()[S("GridInterval")].setCaption(LengthWithUnit(interval));
}

void Mai_PrintBaseSize() {
    float size = 0;
    Vxi_GetBaseSize(&size);
    Ui()[S("BaseSize")].setCaption(LengthWithUnit(size));
}

void Mai_DisplayModesToMenu() {
    const int32_t grid = Vxi_GetGridMode();
    if (grid >= 0) {
        Ui()[S("AlignToGridMenu")].setChecked((grid & 1) != 0);
        Ui()[S("GridModeMenu")].setChecked((grid & 2) != 0);
        Ui()[S("GuideGridModeMenu")].setChecked((grid & 8) != 0);
        Vxi_SetGridMode(grid & 11);
    }
    int32_t shading = 0, texture = 0;
    if (Vxi_GetShadingMode(&shading) < 0) shading = 0;
    Ui()[S("ShadingModeMenu")].setChecked(shading == 1);
    Ui()[S("TextureModeMenu")].setEnabled(shading == 1);
    if (Vxi_GetTextureMode(&texture) < 0) texture = 0;
    Ui()[S("TextureModeMenu")].setChecked(texture == 1);
}

void Mai_ViewPointToMenu() {
    const QString separator = ViewDataSeparator();
    if (!separator.isEmpty()) Ui()[separator].setVisible(false);
    Ui()[S("DeleteViewMenu")].setEnabled(false);
    for (int i = 1; i <= 10; ++i) Ui()[Ctl("ViewData", i)].setVisible(false);
    Ui()[S("OtherViewData")].setVisible(false);

    vxb::EngineString name;
    int32_t view = Vxi_GetViewNameTop(1, name.out());
    if (view >= 0) {
        for (int i = 1; i <= 10 && view >= 0; ++i) {
            UiControl& entry = Ui()[Ctl("ViewData", i)];
            entry.setCaption(name.text());
            entry.setVisible(true);
            g_maiViews.viewDataIndex[i - 1] = view;
            view = Vxi_GetViewNameNext(1, name.out());
        }
        if (view >= 0) Ui()[S("OtherViewData")].setVisible(true);
        if (!separator.isEmpty()) Ui()[separator].setVisible(true);
        Ui()[S("DeleteViewMenu")].setEnabled(true);
    }

    // The walk panel's list of walk paths, once the panel has bound it.
    if (auto* walks = qobject_cast<QComboBox*>(Ui()[S("WalkNameCombo")].object())) {
        walks->clear();
        for (int32_t row = Vxi_GetViewNameTop(2, name.out()); row >= 0; row = Vxi_GetViewNameNext(2, name.out()))
            walks->addItem(name.text(), row);
    }
}

