// Slots through which one form folder reaches a form of a folder above it:
// the hierarchy window opens the walk-through and light dialogs, and the
// palette asks whether a drag came out of the hierarchy window's tree. The
// upper form fills its slots while it can serve them; an empty slot leaves
// the step out.
#ifndef DOMORA2_CORE_FORM_HOOKS_H
#define DOMORA2_CORE_FORM_HOOKS_H

#include <cstdint>
#include <functional>

// Forms of other subsystems that the window's commands open; an empty slot
// leaves that step out.
struct LevHooks {
    // The new-part dialog creating a child of `parts`, modal.
    std::function<void(int32_t parts)> createChildPartsIn;
    // The attribute dialog of the model that `parts` shows, modal.
    std::function<void(int32_t parts)> showAttributeDialog;
    // The light editor opened at `light` for the shown level.
    std::function<void(int32_t levelParts, int32_t light)> openLightPanelAt;
    // The easy view dialog on a view column (-1 the current view).
    std::function<void(int32_t column)> editView;
    // The dialogs of the shared selection (g_currentParts, g_currentModel,
    // g_currentShape as the window sets them): sensor definition
    // (modeless), action routes, model action, VRML anchor and inline, and
    // linked files (modal).
    std::function<void()> showSensorDialog;
    std::function<void()> showRouteDialog;
    std::function<void()> showActionDialog;
    std::function<void()> showAnchorDialog;
    std::function<void()> showInlineDialog;
    std::function<void()> showLinkedFileDialog;
    // True while the sensor dialog or the light editor is open.
    std::function<bool()> sensorDialogOpen;
    std::function<bool()> lightPanelOpen;
};
extern LevHooks g_levHooks;

// The rest of the tree's part in a drop goes through g_selHooks and
// g_filHooks, which the window fills for the main window's commands too.
struct TreHooks {
    // True while a node dragged out of the hierarchy window is on its way.
    std::function<bool()> dragging;
};
extern TreHooks g_treHooks;

#endif
