/*
 * Keeps a table from shape type to dialog factory, and the one dialog now about, in a state that
 * the functions share. Installing registers the factories and puts a function into the creation
 * hook that tries Mdl_ShowShapeForm first and then the function found there before. Removing
 * deletes the dialog and puts that earlier function back, while the factories stay registered.
 */
#include "shapes/mdl_dialogs.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/sel_selection.h"
#include "shapes/mdl_cube_form.h"
#include "shapes/mdl_cylinder_form.h"
#include "shapes/mdl_polygon_form.h"
#include "shapes/mdl_pole_form.h"
#include "shapes/mdl_ring_form.h"
#include "shapes/mdl_roof_form.h"
#include "shapes/mdl_sphere_form.h"
#include "shapes/mdl_wall_form.h"
#include "shapes/model_create_default_form.h"

MdlHooks g_mdlHooks;

namespace {

struct MdlDialogState {
    QMap<int16_t, Mdl_FormFactory> factories;
    QPointer<QWidget> owner;
    // Turns null by itself when the dialog is deleted, so no stale pointer is left.
    QPointer<Mdl_ShapeForm> open;
    // The slot's filler before ours (the parts placement dialog, -1).
    std::function<bool(int16_t)> otherDialogs;
};
// Built on first use, so a factory can be registered during static initialisation, whatever its
// order.
MdlDialogState& State() {
    static MdlDialogState state;
    return state;
}

template <class Form>
Mdl_FormFactory Make() {
    return [](QWidget* parent) -> Mdl_ShapeForm* { return new Form(parent); };
}

}  // namespace

void Mdl_RegisterShapeForm(int16_t shapeType, Mdl_FormFactory factory) {
    if (factory)
        State().factories.insert(shapeType, std::move(factory));
    else
        State().factories.remove(shapeType);
}

Mdl_ShapeForm* Mdl_OpenShapeForm() {
    Mdl_ShapeForm* form = State().open.data();
    // Visibility decides, since a closed dialog still exists.
    return form && form->isVisible() ? form : nullptr;
}

bool Mdl_ShowShapeForm(int16_t shapeType) {
    MdlDialogState& s = State();
    const auto it = s.factories.constFind(shapeType == 99 ? int16_t{2} : shapeType);
    // Looked up before the open dialog is dropped: a type without a factory leaves that dialog as
    // it is.
    if (it == s.factories.constEnd()) return false;
    // One shape dialog at a time: an earlier one still about goes without
    // touching the shape.
    if (s.open) delete s.open.data();
    Mdl_ShapeForm* form = (*it)(s.owner.data());
    s.open = form;
    // Closing leaves the object alive; the next opening or Mdl_RemoveShapeDialogs deletes it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->load();
    form->show();
    return true;
}

void Mdl_InstallShapeDialogs(QWidget* mainWindow) {
    MdlDialogState& s = State();
    s.owner = mainWindow;
    Mdl_RegisterShapeForm(0, Make<Mdl_PolygonForm>());
    Mdl_RegisterShapeForm(1, Make<Mdl_SphereForm>());
    Mdl_RegisterShapeForm(2, Make<Mdl_CubeForm>());
    Mdl_RegisterShapeForm(3, Make<Mdl_CylinderForm>());
    Mdl_RegisterShapeForm(4, Make<Mdl_PoleForm>());
    Mdl_RegisterShapeForm(5, Make<Mdl_RingForm>());
    Mdl_RegisterShapeForm(9, Make<Mdl_WallForm>());
    Mdl_RegisterShapeForm(10, Make<Mdl_RoofForm>());
    // Saved before the slot is overwritten. Install once between removals, for a second run would
    // save our own function as the earlier one.
    s.otherDialogs = g_crtHooks.showShapeDialog;
    g_crtHooks.showShapeDialog = [](int16_t shapeType) {
        if (Mdl_ShowShapeForm(shapeType)) return true;
        const auto& other = State().otherDialogs;
        return other ? other(shapeType) : false;
    };
    g_selHooks.refreshShapeDialog = [](int16_t) {
        if (Mdl_ShapeForm* form = Mdl_OpenShapeForm()) form->Mdl_SetData();
    };
    Ui().commands().setHandler(QStringLiteral("ModelCreateDefaultMenu"),
                               [](int) { Mdl_ShowCreateDefaults(State().owner.data()); });
}

void Mdl_RemoveShapeDialogs() {
    MdlDialogState& s = State();
    if (s.open) delete s.open.data();
    g_crtHooks.showShapeDialog = s.otherDialogs;
    s.otherDialogs = nullptr;
    g_selHooks.refreshShapeDialog = nullptr;
    Ui().commands().setHandler(QStringLiteral("ModelCreateDefaultMenu"), nullptr);
    s.owner = nullptr;
}
