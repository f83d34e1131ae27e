// The pop-up menu of the drawing areas: one hidden menu DemandMenu whose
// entries DemandMenuEntry_1.._28 are filled from a list by edit state (and,
// in the view state, by area). Every entry runs an existing command.
#ifndef DOMORA2_MAINWINDOW_MAI_POPUP_H
#define DOMORA2_MAINWINDOW_MAI_POPUP_H

#include <QString>

#include <cstdint>
#include <vector>

// How an entry's check or enabled flag is found.
enum class PopupRule {
    None,         // check: unchecked; enabled: enabled
    ZoomClick,    // checked when g_zoomClickMode is `arg`
    PersDrag,     // checked when click zoom is off and g_persDragMode is `arg`
    OrthoDrag,    // checked when click zoom is off and g_orthoDragMode is `arg`
    As,           // copied from the menu item `item`
    PartsLocked,  // the parts item's handle lock; copied to LockMenu
    PartsDisp,    // its display switch; copied to SetTransparentToPartsMenu
    LayerDisp,    // its layer-list switch; copied to AddPartsToListMenu
    ShapeLocked,  // the shape's handle lock; copied to LockMenu
    WalkMethod,   // checked when the walk panel's method is `arg`
    Recording,    // the record entry: caption and command by recording state
};

enum class PopupAct { Separator, Command, ViewState };

struct PopupEntry {
    QString caption;       // "-" for a separator
    PopupAct act = PopupAct::Separator;
    QString command;       // the command an entry runs
    int index = -1;        // and its index
    PopupRule check = PopupRule::None;
    PopupRule enabled = PopupRule::None;
    int arg = 0;
    QString item;          // menu item of an As rule
};

enum class PopupList { None, PerspectiveView, OrthogonalView, NothingSelected, PartsSelected, ShapeSelected, Walk };

// The list for an edit state (12 counts as 1 without a selected shape, as 4
// with one); `perspective` picks the view state's list.
PopupList Mai_PopupListFor(int16_t editState, bool perspective);
const std::vector<PopupEntry>& Mai_PopupEntries(PopupList list);

// Fills the entries for the current state and area and shows the menu.
void Mai_PopupMenu(int16_t area);
// Entry 1..28 chosen: runs its command by the current state (the view
// state's list by the area of the last press, g_dragView).
void Mai_DemandMenuEntryClick(int16_t index);

#endif
