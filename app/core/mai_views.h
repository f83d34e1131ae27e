// The main window's view commands (fits, fixed views, mouse view modes),
// its registered viewpoints (menu entries, the view-name combo with its spin
// buttons, the walk panel's path list and sliders) and its display modes.
#ifndef DOMORA2_CORE_MAI_VIEWS_H
#define DOMORA2_CORE_MAI_VIEWS_H

#include <cstdint>
#include <functional>

#include "core/cam_camera.h"

// The viewpoint dialogs. Without a slot its command has no handler, so the
// menu entry and its tool button show disabled.
struct MaiViewHooks {
    // The registering dialog, modal, with its overwrite button disabled; it
    // stores the current view as a registered viewpoint.
    std::function<void()> registerView;
    // The dialog of all fixed and registered viewpoints, modal; its OK
    // selects the chosen entry with Mai_SelectViewEntry.
    std::function<void()> otherViews;
    // The removal dialog in its viewpoint mode, modal; it refreshes the
    // viewpoint lists itself.
    std::function<void()> removeViews;
    // The easy viewpoint dialog, modeless.
    std::function<void()> showEasyViewDialog;
};
extern MaiViewHooks g_maiViewHooks;

struct MaiViewGlobals {
    CamView g_fileView;              // the view right after the document was opened or made
    int32_t viewDataIndex[10] = {};  // engine index of the viewpoint of ViewData 1..10
    // The walk panel's slider track in pixels (set by the walk panel's layout).
    int32_t walkSliderTop = 0;
    int32_t walkSliderLength = 0;
};
extern MaiViewGlobals g_maiViews;

// Handlers of the view, viewpoint and display-mode commands, and the
// signals of the view-name combo and its spin buttons of the current main
// window. Unregister removes them again.
void Mai_RegisterViewCommands();
void Mai_UnregisterViewCommands();
// (Un)registers the four dialog commands by whether their slot is filled.
void Mai_RefreshViewDialogCommands();

// Fixed view n (1..7): view 1 gives the document's view back, views 2..7
// look from their direction and fit the current parts.
void Mai_FixedViewChange(int16_t n);
// Selects an entry of the view-name combo and applies it as its Click does.
void Mai_SelectViewEntry(int entry);
// The combo's Click: applies the selected entry unless it is entry 0.
void Mai_ViewNameComboClick();
// The walk panel's elevation and field-of-view sliders from the current view.
void Mai_PlaceWalkSliders();
// Tops of the two sliders in a track (top, length): elevation in degrees
// (+80 at the top, -80 at the bottom) and field of view (140 at the top,
// 20 at the bottom).
int32_t Mai_ElevationSliderTop(double elevation, int32_t top, int32_t length);
int32_t Mai_FovSliderTop(double fieldOfView, int32_t top, int32_t length);
// Reads the current view into g_fileView.
void Mai_KeepFileView();

// Display modes: the menu commands of the grid, guide grid, shading,
// texture and parts-display switches (index -1 of the last: the tool button,
// which steps to the next mode).
void Mai_GridModeMenu();
void Mai_GuideGridModeMenu();
void Mai_ShadingModeMenu();
void Mai_TextureModeMenu();
void Mai_PartsDispModeSelect(int index);

#endif
