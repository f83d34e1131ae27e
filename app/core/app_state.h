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
    // Counts the edits whose kind became g_undoKind, so that a record kept
    // beside an undo kind can tell that it still belongs to the undo.
    int32_t g_undoSerial = 0;
};

// Selection, shown level and the cut/copy buffer.
struct SelGlobals {
    int32_t g_currentParts = -1;
    int32_t g_currentModel = -1;
    int32_t g_currentShape = -1;
    int32_t g_currentShapeType = -1;
    int32_t g_dragOperation = -1; // -1 none, 0 and 3 move, 1 resize, 2 rotate
    int32_t g_dragHandle = 0;     // resize: +-axis 1..3; rotate: axis 1..3
    float g_handleAxes[3][3] = {};     // handle axes as the engine last drew them
    float g_handleCorners[2][3] = {};  // corners of the handle box
    float g_pressUndo[3][3] = {};      // location, rotation, size at the press
    float g_pressDir[3] = {};
    float g_pressBank = 0, g_pressDistance = 0;
    // Object fields shared by the drawing areas and the open dialog.
    QString g_objName;
    float g_objLocation[3] = {}, g_objRotation[3] = {}, g_objSize[3] = {};
    struct ObjFields {
        QString name;
        float location[3] = {}, rotation[3] = {}, size[3] = {};
    } g_objBackup;
    int16_t g_openShapeDialog = -1;  // kind whose dialog is open, -1 none
    int16_t g_openPartsDialog = 0;   // 1 placement dialog, 2 timeline editor
    int32_t g_pickedPrimitive = -1;  // polygon group of the last pick
    int32_t g_dropElement = -1;      // parts below the picked child, -1 none
    int16_t g_pasteOffsetState = 0;
    int16_t g_wallCacheCount = 0, g_wallCacheSaved = 0;
    int32_t g_levelParts = 0;     // parts whose level is shown, 0 the top
    int16_t g_cycleSelect = 0;    // cycling through selection candidates
    int16_t g_bufferKind = 0;     // cut/copy buffer: 1 shape, 2 parts
    int16_t g_persMovePlane = 0;  // plane of moves in the perspective area: 0 X-Y, 1 X-Z, 2 Y-Z
    int16_t g_partsSizeChange = 0;  // 1: parts items offer resize handles
};

// The main window's document, run mode and display settings.
struct MaiGlobals {
    bool engineStarted = false;   // between Vxi_Initialize and Vxi_Terminate
    QString g_docPath;            // empty for a new document
    int16_t g_docModified = 0;    // 1 with unsaved changes
    uint32_t docSaves = 0;        // how often the document was written to its file
    int32_t g_runMode = 0;        // 0 normal, 1 walk-through only, 2 walk-through start
    int16_t g_splitMode = 4;      // 0..3 one area, 4 four areas, 5 top and perspective
    int32_t g_partsDispMode = 2;  // 0 all, 1 semi-transparent, 2 hidden
    float g_fieldOfView = 40.0f;  // perspective field of view, degrees
    int16_t g_gravityMode = 0;
    int16_t g_pluginMenuShow = 0; // the plug-in entry of the new-shape menu is offered
    int16_t g_levWindowOpen = 0;  // -1 while the hierarchy window is open
    QString g_bitmapDir;          // folder of the pictures, with a closing separator
    int16_t measureCount = 0;     // 1 while a measuring line is on screen
    // Measuring: points clicked (0, 1) and their area, the first point and
    // the pointer's last position (pixels of the area).
    int16_t measureClickCount = 0;
    int16_t measureClickPane = -1;
    float oldMeasureX = 0, oldMeasureY = 0, MeasureX = 0, MeasureY = 0;
    int16_t arrangingAreas = 0;   // 1 while the drawing areas are laid out
    int16_t loadingStartFile = 0; // 1 while the start file loads: the areas draw its scene first

    // Start-up and shut-down.
    QString g_docComment;
    int32_t g_docSaveFlags = 0;
    QString g_workDir;            // private work folder, with a closing separator; empty when none
    int16_t g_colorDepth = 32;    // bits per pixel of the screen; saving needs 16 or more
    int16_t g_shadingFlags = 3;
    int16_t g_walkClickMode = 1;
    QString g_numberFormat = QStringLiteral("####0.0");
    float g_unitStep = 0.1f;
    int32_t g_fixPersSize = 0;    // the perspective area keeps a fixed size
    int32_t g_fixPersWidth = 0, g_fixPersHeight = 0;
    int32_t splitCrossX = 0, splitCrossY = 0;  // stored splitter cross, percent; 0 when not applied
    int32_t normalTop = 0, normalLeft = 0, normalWidth = 0, normalHeight = 0;  // last normal placement
    int32_t g_runOption = 0;      // run mode of a file given without a switch
    int32_t g_vrmlTextureFormat = 0;
    int16_t toolbarHeight = 0;
};

// Remembered settings of the palette panel, read at start-up and written
// back at shut-down ("Palette" and "Environment" "PalettePosition").
struct PalSettingsGlobals {
    int32_t paletteType = 1;          // kind shown at the last shut-down
    int32_t palettePos[3] = {1, 1, 1};  // library tab of palette kinds 1..3
    int32_t colCfg0 = 2;              // CmbColObject
    int32_t texCfg[3] = {2, 0, 3};    // CmbObjectLv, CmbDirection, CmbMethod
    int32_t mdlCfg0 = 0;              // CmbFileType
    int32_t dxf[4] = {1, 1, 1, 1};    // face, poly, mesh, unit options of the DXF import
    int32_t palettePosition = 1;      // 0..3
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
    int16_t g_createMethod = 1;      // 1 by mouse drag, 0 at the view centre
    int16_t g_createConstruction = 1;  // 0 line, 1 rectangle, 2 circle, 3 polygon
    int16_t g_createSegments = 24;
    int16_t g_createHasTopRatio = 0;
    int16_t g_createPhase = 0;       // 0 armed, 1 base, 2..5 height and top ratio
    int16_t g_createArea = -1;
    float g_createCorners[4][3] = {};
    int16_t g_shapeJustCreated = 0;
    int16_t g_modelPreexisted = 0;
    float g_createMeasure[2] = {};   // ellipse radius and aspect; height and top ratio
    float g_createHeightSign = 1;
    int16_t g_bandKind = -1;         // -1 none, 0 line, 1 rectangle, 2 ellipse, 3 polygon
    int32_t g_bandPoints[32][2] = {};
    int16_t g_bandPointCount = 0;
    int32_t g_baseBandPoints[32][2] = {};
    // Creation defaults (lengths in the current unit) and allocation base.
    int32_t g_defaultHeightMode = 4;
    float g_defaultHeight = 1.0f;
    float g_wallDefaultHeight = 2.7f;
    float g_wallDefaultThickness = 0.1f;
    float g_floorDefaultHeight = 0.1f;
    int32_t g_useDefaultOnPers[2] = {1, 1};
    int32_t g_allocateType = 1;
    float g_allocBasePoint[3] = {};
    int32_t g_allocBaseDir[3] = {1, -1, 1};
    int32_t g_dialogLeft = 67, g_dialogTop = 133;  // pixels of the shape dialogs' place
};

// Walk-through sub-modes.
struct WalkGlobals {
    int16_t g_walkRecording = 0;
    int16_t g_walkPlaying = 0;
};

// Redraw of the drawing areas, their marks and pointers.
struct DrwGlobals {
    QString g_persCursorFile;
    QString g_orthoCursorFile;
    QString g_createCursorFile;  // pointer of the shape kind being created; empty: none
    QString g_areaPointerKind = QStringLiteral("-1");  // "3", "4" or "-1"

    int16_t g_viewDirty[4] = {0, 0, 0, 0};   // 1: drawn by a forced redraw
    int16_t g_forceRedraw = 0;     // 1 from a forced redraw until the next redraw
    int16_t g_dragView = 0;        // area of the last press or release; the area a drag redraws
    int16_t g_dragRedrawPhase = 0; // 0 no drag, 1 only g_dragView, 2 the others once
    int16_t g_areaReshow[4] = {0, 0, 0, 0};  // 1: re-place the area before its next draw
    int32_t g_lastWindowPos[2] = {0, 0};     // main window left and top at the last area draw
    int32_t ActionInProgress = 0;  // parts whose action still ran at the last frame
    int16_t g_overlayKind = 0;     // 1 sweep route being edited, 4 walk path chosen for removal
    int16_t g_scheduleActive = 0;  // the timeline panel draws its routes
    int16_t g_showAxes = 1;        // titles, axis names and axis marks drawn
    int16_t g_buttonHeld = 0;      // a mouse button is held in an area: paints wait
    // Per orthographic area: eye mark centre, arrow tip, first and second
    // wing end (x, y each).
    float g_eyeMarks[3][8] = {};
};

extern CmdGlobals g_cmd;
extern SelGlobals g_sel;
extern MaiGlobals g_mai;
extern ViewModeGlobals g_viewModes;
extern CrtGlobals g_crt;
extern WalkGlobals g_walk;
extern DrwGlobals g_drw;
extern PalSettingsGlobals g_palSettings;

void ResetAppState();

#endif
