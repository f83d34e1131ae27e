// Module-level state of the main program: one object per module, fields
// under the names the rest of the program uses. Values are those the program
// starts with; ResetAppState puts them back (tests).
#ifndef DOMORA2_CORE_APP_STATE_H
#define DOMORA2_CORE_APP_STATE_H

#include <QString>

#include <cstdint>

// Edit state, menus and tool bar (Cmd_).
struct CmdGlobals {
    int16_t g_editState = 0;
    int16_t g_lastUndoKind = 0;   // kind of the last undoable edit, 0 none
    int16_t g_undoKind = 0;       // kind the undo command performs
    int16_t g_syncToolbar = -1;   // non-zero: Cmd_SetEditState ends with the tool-bar copy
    int16_t g_suppressComboClick = -1;  // 0 while code sets controls whose Click must not act
};

// Selection, shown level and the cut/copy buffer.
struct SelGlobals {
    int32_t g_currentParts = -1;
    int32_t g_currentModel = -1;
    int32_t g_currentShape = -1;
    int32_t g_currentShapeType = -1;
    int32_t g_levelParts = 0;     // parts whose level is shown, 0 the top
    int16_t g_cycleSelect = 0;    // cycling through selection candidates
    int16_t g_bufferKind = 0;     // cut/copy buffer: 1 shape, 2 parts
};

// The main window's document, run mode and display settings.
struct MaiGlobals {
    QString g_docPath;            // empty for a new document
    int16_t g_docModified = 0;    // 1 with unsaved changes
    int32_t g_runMode = 0;        // 0 normal, 1 walk-through only, 2 walk-through start
    int16_t g_splitMode = 4;      // 0..3 one area, 4 four areas, 5 top and perspective
    int32_t g_partsDispMode = 2;  // 0 all, 1 semi-transparent, 2 hidden
    float g_fieldOfView = 40.0f;  // perspective field of view, degrees
    int16_t g_gravityMode = 0;
    int16_t g_pluginMenuShow = 0; // the plug-in entry of the new-shape menu is offered
    int16_t g_levWindowOpen = 0;  // -1 while the hierarchy window is open
    QString g_bitmapDir;          // folder of the pictures, with a closing separator
    int16_t measureCount = 0;     // 1 while a measuring line is on screen
};

// View-operation modes.
struct ViewModeGlobals {
    int16_t g_zoomClickMode = 0;  // 0 off, 1 zoom in, 2 zoom out
    int16_t g_orthoDragMode = 1;  // 1 scroll, 2 camera drag
    int16_t g_persDragMode = 8;   // 1, 2, 4, 5, 6 or 8
    int16_t g_viewDialogMode = 0; // 0 none, 1 numeric, 2 easy viewpoint dialog
};

// Shape creation.
struct CrtGlobals {
    int16_t g_createKind = -1;       // armed new-shape kind, -1 none
    int16_t g_createShapeType = -1;  // type of the shape being created by dragging
};

// Walk-through sub-modes.
struct WalkGlobals {
    int16_t g_walkRecording = 0;
    int16_t g_walkPlaying = 0;
};

// Pointers of the drawing areas.
struct DrwGlobals {
    QString g_persCursorFile;
    QString g_orthoCursorFile;
    QString g_areaPointerKind = QStringLiteral("-1");  // "3", "4" or "-1"
};

extern CmdGlobals g_cmd;
extern SelGlobals g_sel;
extern MaiGlobals g_mai;
extern ViewModeGlobals g_viewModes;
extern CrtGlobals g_crt;
extern WalkGlobals g_walk;
extern DrwGlobals g_drw;

void ResetAppState();

#endif
