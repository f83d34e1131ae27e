// The edit state of the main window and the routine that brings caption,
// menus, tool bar and status bar in step with it.
#ifndef DOMORA2_CORE_CMD_EDIT_STATE_H
#define DOMORA2_CORE_CMD_EDIT_STATE_H

#include <QString>

#include <cstdint>

// Moves the main window into `state` (passing g_cmd.g_editState re-applies
// the current one).
void Cmd_SetEditState(int16_t state);

// The window caption for the document path, its modified flag and the run
// mode.
QString Cmd_WindowCaption(const QString& docPath, int16_t docModified, int32_t runMode);
// The document part of the caption: "新規", the path, or a shortened path.
QString Cmd_CaptionDocumentPart(const QString& docPath);
// The caption of the undo item for an undo kind; empty for kinds that leave
// the item as it is.
QString Cmd_UndoCaption(int16_t undoKind);

// Marks the document changed and shows it in the window caption at once: the
// one road by which every edit, in the drawing areas or through a dialog,
// makes the program ask for a save before the scene is left.
void Cmd_MarkDocModified();

#endif
