// Opening the shape dialogs: one dialog per shape type, made anew at each
// opening through a factory registered for the type, and at most one open
// at a time. Mdl_InstallShapeDialogs fills the main window's slots
// (g_crtHooks.showShapeDialog, g_selHooks.refreshShapeDialog) and the
// new-shape defaults command; the dialogs of types 0..5, 9, 10 and 2/99 are
// registered there. Dialogs of other types (surface of revolution,
// extrusion, sweep) register their factory with Mdl_RegisterShapeForm.
#ifndef DOMORA2_SHAPES_MDL_DIALOGS_H
#define DOMORA2_SHAPES_MDL_DIALOGS_H

#include <cstdint>
#include <functional>

class QWidget;
class Mdl_ShapeForm;

// Steps of other forms that the shape dialogs call; an empty slot leaves
// the step out.
struct MdlHooks {
    // OK of a shape dialog while the hierarchy window is open: the tree
    // brought up to date with the current shape (nodes of a model made
    // together with it added, current-level marks redone, the shape nodes
    // under the selected model rebuilt so that a new name shows).
    std::function<void()> syncCurrentShape;
};
extern MdlHooks g_mdlHooks;

using Mdl_FormFactory = std::function<Mdl_ShapeForm*(QWidget* parent)>;
// The dialog of a shape type (99 shares the box's); null removes it.
void Mdl_RegisterShapeForm(int16_t shapeType, Mdl_FormFactory factory);
// Makes, loads and shows the dialog of the type for the current shape
// (g_currentModel, g_currentShape); false when the type has none.
bool Mdl_ShowShapeForm(int16_t shapeType);
// The open shape dialog, null when none (or while it closes).
Mdl_ShapeForm* Mdl_OpenShapeForm();

// Installs the slots and the commands; the window is the dialogs' owner.
void Mdl_InstallShapeDialogs(QWidget* mainWindow);
void Mdl_RemoveShapeDialogs();

#endif
