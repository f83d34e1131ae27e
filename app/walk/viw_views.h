// The viewpoint dialogs: the easy and the numeric view dialog (modeless,
// camera dragging in the plan areas while open), the registering dialog,
// the list of other views, the removal of viewpoints and walk paths and the
// naming of a recorded walk path. Their module state, the slots through
// which they reach forms that live elsewhere, and their installation into
// the main window.
#ifndef DOMORA2_WALK_VIW_VIEWS_H
#define DOMORA2_WALK_VIW_VIEWS_H

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/mai_input_hooks.h"

class Viw_EasyForm;
class Viw_NumericForm;

// Steps of other forms; an empty slot leaves the step out.
struct ViwHooks {
    // The hierarchy window drops the node of a deleted viewpoint / walk path
    // (called only while it is open).
    std::function<void(int32_t view)> removeViewNode;
    std::function<void(int32_t path)> removePathNode;
    // The timeline editor's OKCmd, CancelCmd and DeleteAll are enabled again
    // after the easy view dialog edited one of its keys.
    std::function<void()> keyEditClosed;
};
extern ViwHooks g_viwHooks;

struct ViwGlobals {
    QPointer<Viw_EasyForm> easyForm;        // the open easy view dialog
    QPointer<Viw_NumericForm> numericForm;  // the open numeric view dialog
    // Eye points (three floats each) of the walk path chosen in the removal
    // dialog; drawn into the plan areas while g_overlayKind is 4.
    std::vector<float> previewKeys;
    // What held the click hooks' otherState slot before the view dialogs.
    std::function<void(MaiMousePhase, int16_t, int16_t, int16_t, float, float)> previousOtherState;
};
extern ViwGlobals g_viw;

// Fills the main window's slots of these dialogs and registers the numeric
// view dialog's command "ViewNumericSet"; Uninstall takes them out again and
// closes an open view dialog.
void Viw_InstallDialogs();
void Viw_UninstallDialogs();

// Mouse work of edit state 7 (a view dialog lets the camera be dragged);
// other states go to the slot's previous holder.
void Viw_EditStateMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y);

// The main window's command "ViewNumericSet": opens the numeric view dialog.
void Viw_ViewNumericSet();

// The registered viewpoints (view list 1) as (index, name), engine order.
struct ViwNamedView {
    int32_t index;
    QString name;
};
std::vector<ViwNamedView> Viw_RegisteredViews();
// Index of the registered viewpoint named exactly `name`, -1 none.
int32_t Viw_FindRegisteredView(const QString& name);

// Shows the current view in the open viewpoint dialog (g_viewDialogMode 1
// numeric, 2 easy); nothing without one. An opening dialog hands it to the
// camera drags (g_camDragHooks.refreshViewDialog).
void Cam_RefreshViewDialog();

#endif
