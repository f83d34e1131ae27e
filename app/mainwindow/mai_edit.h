// The Edit menu's cut, copy, paste, delete and one-level undo, and the
// drag editing and base marks of the drawing areas.
#ifndef DOMORA2_MAINWINDOW_MAI_EDIT_H
#define DOMORA2_MAINWINDOW_MAI_EDIT_H

#include <cstdint>
#include <functional>
#include "core/mai_edit_hooks.h"


class MainWindow;

// The menu commands (CopyMenu index 0 copy, 1 link copy).
void Mai_CopyMenuClick(int16_t index);
void Mai_CutMenuClick();
void Mai_PasteMenuClick();
void Mai_DeleteMenuClick();
void Mai_UndoMenuClick();
// The undo tool button: the walk-through's undo in walk-through, else Undo.
void Mai_UndoMenuTBClick();

// Registers the commands above and fills the drawing areas' drag-editing
// and base-mark slots; undone when the window is destroyed.
void Mai_AttachEditing(MainWindow* window);

#endif
