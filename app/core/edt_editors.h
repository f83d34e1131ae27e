// The editors that work on the open scene: which of them are open, in the
// order they opened, and the edit state each of them holds.
//
// An editor acts on the scene it was opened on until its OK or Cancel, so
// nothing may replace that scene meanwhile: while any editor is open the
// File menu's commands that replace the scene are off and a file handed
// over waits. Editors can be open together (the light editor over the
// timeline editor, say) and close in either order; the edit state the
// window returns to when one of them closes is the state of the editors
// still open, not the end state of the one that closed.
#ifndef DOMORA2_CORE_EDT_EDITORS_H
#define DOMORA2_CORE_EDT_EDITORS_H

#include <cstdint>
#include <functional>
#include <vector>

enum class EdtEditor {
    Light,       // the light editor
    Placement,   // the parts placement dialog
    Shape,       // a shape dialog
    Viewpoint,   // the numeric or the easy viewpoint dialog
    Sensors,     // the sensor definition
    ColourPick,  // the colour selector picking in the drawing areas
    Timeline,    // the timeline editor, on a walk path or a part's action
};

// `editor` opens (or comes to the front again) and puts the window into
// `state`.
void Edt_Open(EdtEditor editor, int16_t state);

// An open editor moves to another state of its own (the timeline editor's
// pages). The window takes it at once when that editor is the one opened
// last; otherwise the state waits until the editors opened over it have
// closed.
void Edt_SetState(EdtEditor editor, int16_t state);

// `editor` has closed. When it was the last one open, the window takes
// `endState`, the state the editor ends in on its own (a selection state,
// the view state). When others stay open the window takes the state of the
// one now in front, or keeps its state when an editor under that one
// closed.
void Edt_Close(EdtEditor editor, int16_t endState);

bool Edt_AnyOpen();
bool Edt_IsOpen(EdtEditor editor);

// The state the window takes when a command asks for `requested`. While an
// editor holds the window, a command that ends in the view state or a
// selection state (a print, an import, the end of walk-through, a pick in
// the hierarchy window) leaves the window in the state of the editor in
// front: the editor's menus and its mouse handling stay in force. The
// viewpoint dialogs have the view state as a state of their own (the
// camera not draggable). Any other state passes: the modes that end by
// themselves (measuring, walk-through, the file dialog) and the editors'
// own states.
int16_t Edt_StateFor(int16_t requested);

// What an open editor works on besides the scene as a whole, which nothing
// may delete while it is open: the walk paths (the timeline editor lists
// them all and edits one) and parts (the part whose action it edits, the
// parts its path actions start).
struct EdtHeldHooks {
    std::function<bool()> holdsPaths;
    std::function<std::vector<int32_t>()> heldParts;
    // An editor opened or closed: the commands that delete follow.
    std::function<void()> editorsChanged;
};
EdtHeldHooks& Edt_HeldHooks();

// Whether an open editor holds the walk paths.
bool Edt_HoldsPaths();
// Whether deleting `parts` would delete what an open editor holds: a part
// it holds, or one that such a part lies in.
bool Edt_HoldsParts(int32_t parts);

// No editor open any more (the window that held them has gone).
void Edt_Reset();

#endif
