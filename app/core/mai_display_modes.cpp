// The display switches of the view menu: grid, guide grid, shading,
// textures and how the levels that are not being edited are shown.
#include "core/app_state.h"
#include "core/cmd_toolbar.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/set_store.h"
#include "core/mai_views.h"
#include "vxeng_api.h"

namespace {

QString S(const char* text) { return QString::fromLatin1(text); }

// Bit values of the engine's grid mode.
constexpr int32_t kGridSnap = 1, kGridShown = 2, kGuideGrid = 8;
// The automatic interval (bit value 4) is never kept by the main window.
constexpr int32_t kGridKept = kGridSnap | kGridShown | kGuideGrid;

int32_t GridMode() {
    const int32_t m = Vxi_GetGridMode();
    return m < 0 ? 0 : m;
}

// Inverts the check mark of a switch entry; the new state.
bool Toggle(const char* entry) {
    UiControl& c = Ui()[S(entry)];
    c.setChecked(!c.checked());
    return c.checked();
}

// Turns one grid bit with its menu entry (and tool button) and stores the
// mode.
void SwitchGrid(const char* entry, const char* button, int32_t bit) {
    const int32_t m = GridMode();
    if (button) g_cmd.g_suppressComboClick = 0;
    const bool on = Toggle(entry);
    if (button) Ui()[S(button)].setChecked(on);
    const int32_t mode = on ? (m | bit) & kGridKept : m & kGridKept & ~bit;
    Vxi_SetGridMode(mode);
    if (button) g_cmd.g_suppressComboClick = -1;
    setstore::Key env("Environment");
    env.setNumber("GridMode", mode);
    Drw_RefreshViews(5);
}

}  // namespace

void Mai_GridModeMenu() { SwitchGrid("GridModeMenu", "GridModeMenuTB", kGridShown); }

void Mai_GuideGridModeMenu() { SwitchGrid("GuideGridModeMenu", nullptr, kGuideGrid); }

void Mai_ShadingModeMenu() {
    Utl_ShowCommandHelp(S("ShadingMode"));
    g_cmd.g_suppressComboClick = 0;
    const bool on = Toggle("ShadingModeMenu");
    UiControl& shadingButton = Ui()[S("ShadingModeMenuTB")];
    UiControl& textureButton = Ui()[S("TextureModeMenuTB")];
    shadingButton.setChecked(on);
    Vxi_SetShadingMode(on ? 1 : 0);
    // Textures cannot be switched without shading.
    Ui()[S("TextureModeMenu")].setEnabled(on);
    textureButton.setEnabled(on);
    shadingButton.setPicture(
        Cmd_ToolbarPictureName(shadingButton.enabled() ? -1 : 0, g_mai.g_bitmapDir, S("shade")));
    textureButton.setPicture(
        Cmd_ToolbarPictureName(textureButton.enabled() ? -1 : 0, g_mai.g_bitmapDir, S("texture")));
    g_cmd.g_suppressComboClick = -1;
    Drw_RedrawView(3);
}

void Mai_TextureModeMenu() {
    Utl_ShowCommandHelp(S("TextureMode"));
    g_cmd.g_suppressComboClick = 0;
    const bool on = Toggle("TextureModeMenu");
    Ui()[S("TextureModeMenuTB")].setChecked(on);
    Vxi_SetTextureMode(on ? 1 : 0);
    g_cmd.g_suppressComboClick = -1;
    Drw_RedrawView(3);
}

void Mai_PartsDispModeSelect(int index) {
    if (index < 0) {
        // The tool button: springs back and steps to the next mode.
        g_cmd.g_suppressComboClick = 0;
        Ui()[S("PartsDispModeSelectTB")].setChecked(false);
        g_cmd.g_suppressComboClick = -1;
        index = g_mai.g_partsDispMode >= 2 ? 0 : g_mai.g_partsDispMode + 1;
    }
    if (index > 2 || index == g_mai.g_partsDispMode) return;
    if (UiControl* old = Ui().find(Ctl("PartsDispModeSelect", g_mai.g_partsDispMode))) old->setChecked(false);
    Ui()[Ctl("PartsDispModeSelect", index)].setChecked(true);
    g_mai.g_partsDispMode = index;
    static const char* const kPictures[] = {"selall.bmp", "smtrnsp.bmp", "selpart.bmp"};
    Ui()[S("PartsDispModeSelectTB")].setPicture(g_mai.g_bitmapDir + S(kPictures[index]));
    Vxi_SetPartsDispMode(g_mai.g_partsDispMode);
    Drw_RedrawView(3);
}
