/*
 * Hooks the three outline-based shape dialogs into the program and unhooks them again. Installing
 * registers a factory for each of the shape types 6, 7 and 8, fills the route overlay slot and
 * puts RouteMouse in front of the mouse handler already in its slot. Removal puts that handler
 * back, so a handler chained in later has to be taken out first.
 */
#include "shapes/mdl_outline_dialogs.h"

#include <functional>

#include "core/app_state.h"
#include "core/drw_redraw.h"
#include "core/mai_input_hooks.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_plugin_form.h"
#include "shapes/mdl_pull_form.h"
#include "shapes/mdl_revolve_form.h"
#include "shapes/mdl_sweep_form.h"

namespace {

using OtherState = std::function<void(MaiMousePhase, int16_t, int16_t, int16_t, float, float)>;
OtherState g_previousOtherState;

// The event goes to the sweep form alone while overlay kind 1 is set and a sweep form is open. If
// either is missing, it passes unchanged to the saved handler, or is dropped when there was none.
void RouteMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y) {
    Mdl_SweepForm* sweep = Mdl_SweepForm::openForm();
    if (g_drw.g_overlayKind != 1 || !sweep) {
        if (g_previousOtherState) g_previousOtherState(phase, area, button, shift, x, y);
        return;
    }
    const int p = phase == MaiMousePhase::Down ? 0 : phase == MaiMousePhase::Move ? 1 : 2;
    sweep->routeMouse(p, area, button, x, y);
}

}  // namespace

void Mdl_InstallOutlineDialogs(QWidget* owner) {
    Mdl_RegisterShapeForm(6, [](QWidget* parent) -> Mdl_ShapeForm* { return new Mdl_RevolveForm(parent); });
    Mdl_RegisterShapeForm(7, [](QWidget* parent) -> Mdl_ShapeForm* { return new Mdl_PullForm(parent); });
    Mdl_RegisterShapeForm(8, [](QWidget* parent) -> Mdl_ShapeForm* { return new Mdl_SweepForm(parent); });
    g_route.g_routeSteps = 1;
    g_drwOverlayHooks.sweepRoute = [](int area) {
        if (Mdl_SweepForm* sweep = Mdl_SweepForm::openForm()) sweep->drawRoute(area);
    };
    // Must be saved before the slot is overwritten. Install once per removal: a second install
    // would save RouteMouse as its own predecessor, and the pass-on would call itself without end.
    g_previousOtherState = g_maiClickHooks.otherState;
    g_maiClickHooks.otherState = RouteMouse;
    Mdl_InstallPlugins(owner);
}

void Mdl_RemoveOutlineDialogs() {
    Mdl_RemovePlugins();
    for (int16_t type : {int16_t(6), int16_t(7), int16_t(8)}) Mdl_RegisterShapeForm(type, nullptr);
    g_drwOverlayHooks.sweepRoute = nullptr;
    g_maiClickHooks.otherState = g_previousOtherState;
    g_previousOtherState = nullptr;
}
