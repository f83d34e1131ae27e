// vxeng_api.h - the exported routines of the vxeng engine library.
//
// This is the only engine header the main program includes. Every routine
// returns a non-negative value on success and a negative error code on
// failure; the code of the last failing call is kept in the engine's
// last-error word (0 after a call that succeeds).
//
// Numbers in: a position, size, angle, offset, distance or time that is
// infinite or not a number is refused with -4 and changes nothing (a
// setting that has a code of its own for a bad value gives that code).
//
// Text in: const char* in CP932 (null allowed). Text out: the engine stores
// a new VxStr through a char** and frees the one that was there; the caller
// frees the last one with Vxi_FreeString. Arrays: caller-owned VxArray.
#ifndef VXENG_API_H
#define VXENG_API_H

#include <stdint.h>
#include <stdio.h>

#if defined(__GNUC__)
#define VXEXPORT __attribute__((visibility("default")))
#else
#define VXEXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A caller-owned array of fixed-size elements, read and written by the
// engine element by element with bounds checks (a bad position gives -3).
typedef struct VxArray {
    int32_t elemSize;  // bytes per element
    int32_t count;     // number of elements
    void*   data;      // elemSize * count bytes, owned by the caller
} VxArray;

// Receives the engine's message boxes (caption and text in CP932). Without a
// handler they go to standard error.
typedef void (*VxMessageHandler)(const char* caption, const char* text, void* user);

// ---- platform hooks --------------------------------------------------------
VXEXPORT void    Vxi_FreeString(char* str);
VXEXPORT int32_t Vxi_StringLength(const char* str);
VXEXPORT void    Vxi_SetMessageHandler(VxMessageHandler handler, void* user);

// ---- engine start-up and shut-down ------------------------------------------
VXEXPORT int32_t Vxi_Initialize(void);
VXEXPORT int32_t Vxi_Terminate(void);
// 1: the engine draws with OpenGL.
VXEXPORT int32_t Vxi_GetGraphicLibrary(void);
// Paper sizes of a printer (a CUPS destination name; null or empty: the
// default printer): the count, -1 for a printer that is not known.
VXEXPORT int32_t Vxi_GetPaperSizeNum(const char* device, const char* port);
// The paper code (Windows DMPAPER_* number, e.g. 9 A4) at position n; -1
// for n outside 0..count-1 or an unknown printer.
VXEXPORT int32_t Vxi_GetPaperSizeIndex(const char* device, const char* port, int32_t n);
// Shows the folder dialog of the library libvxdlg.so (looked for in the
// installation folder, then on the loader's path), which exports
//   int32_t Vci_SelectFolderDialog(uint32_t owner, int32_t flags,
//                                  char* buffer, int32_t size);
// filling buffer (size 259 characters plus the terminator) with the chosen
// folder and answering 1. The folder is handed back only for 1 and a
// non-empty buffer; the routine's result is returned. Without the library
// or its routine: -1, the caller's string unchanged.
VXEXPORT int32_t Vxi_SelectFolderDialog(const uint32_t* owner, int32_t flags, char** folder);

// ---- settings store ----------------------------------------------------------
// Keys below "SoftWare\<company>\<product>" of the root in force (0 the
// machine root, read only; 1 the user root). Key handles are 32-bit values,
// 0 for none. Statuses are the registry's numbers: 0 success, 2 not found,
// 5 access denied, 6 invalid handle, 13 invalid data, 1013 cannot write.
// Every routine but Vxi_RegGetKey clears the last-error word.
VXEXPORT int32_t Vxi_RegSetProductCode(int32_t code);  // 0, 1 for an unknown code
VXEXPORT int32_t Vxi_RegSetDefaultRoot(int32_t root);  // clamped to 0..1; 0
VXEXPORT int32_t Vxi_RegOpenKey(const char* subKey);   // handle (created when missing), 0
VXEXPORT int32_t Vxi_RegCheckKey(const char* subKey);  // 0 exists, 1 not
VXEXPORT int32_t Vxi_RegCloseKey(int32_t key);         // status
VXEXPORT int32_t Vxi_RegDeleteKey(const char* subKey); // 0, 1 on failure
VXEXPORT int32_t Vxi_RegSetValueLong(int32_t key, const char* name, int32_t value);     // status
VXEXPORT int32_t Vxi_RegSetValueString(int32_t key, const char* name, const char* text); // status
// status; *value changes only when a 32-bit value was read
VXEXPORT int32_t Vxi_RegGetValueLong(int32_t key, const char* name, int32_t* value);
// status; the text (at most 255 bytes; empty when missing) handed back
VXEXPORT int32_t Vxi_RegGetValueString(int32_t key, const char* name, char** text);
VXEXPORT int32_t Vxi_RegCheckValue(int32_t key, const char* name);  // 0 exists, 1 not
// 0 and the name (at most 63 bytes) at that position, 1 past the end
VXEXPORT int32_t Vxi_RegEnumKeyString(int32_t key, int32_t index, char** name);
// 0, the name and the data as text (at most 255 bytes; 32-bit values in
// decimal) at that position; 1 past the end
VXEXPORT int32_t Vxi_RegEnumValueString(int32_t key, int32_t index, char** name, char** data);
VXEXPORT int32_t Vxi_RegDeleteValue(int32_t key, const char* name);  // 0, 1 on failure
VXEXPORT int32_t Vxi_RegGetSubKey(char** path);                      // product path; 0
// The handle of the user root (0x80000001, so negative as int32_t); usable
// as a key handle. Leaves the last-error word alone.
VXEXPORT int32_t Vxi_RegGetKey(void);
// Write the default tool bar layouts ("Toolbar" / "Toolbar2", binary value
// "True") only when the key is new; 0.
VXEXPORT int32_t Vxi_RegSetDefaultToolbar(void);
VXEXPORT int32_t Vxi_RegSetWalkToolbar(void);
// A batch of changes: the user root's changes made between the two calls
// are read back at once but written to the store file together, by one
// atomic replace, when the outermost batch ends (batches nest). End: 0, or
// 1013 when the file could not be written (it stays as it was). Begin: 0.
VXEXPORT int32_t Vxi_RegBeginBatch(void);
VXEXPORT int32_t Vxi_RegEndBatch(void);
// The user's settings file as last read: 0 it was whole (or its damage was
// told already); 1 some of its lines could not be read and were left out;
// 2 nothing in it could be read (or it could not be read at all), so the
// settings start afresh. For 1 and 2, `file` receives the file and `kept`
// the name the damaged file was kept under beside it once a write has
// replaced it (empty before that); handed back with that name, the damage
// is told and forgotten. Both are the system's own file names (the bytes
// the file system holds, not CP932).
VXEXPORT int32_t Vxi_RegGetDamagedStore(char** file, char** kept);

// ---- search paths -----------------------------------------------------------
// Two rows of folders that resolve stored file names: row 0 the engine's
// working folders (position 0 is the work folder during a load), row 1 the
// user's library folders. Positions and counts are 16-bit values; a position
// at or past the end appends (set, change) or does nothing (swap, delete,
// get). Other rows are empty and ignore changes. An empty folder holds no
// file; at position 0 of row 0 during a load it takes out nothing the file
// carries (Vxi_LoadFile). A relative name is sought in these folders alone,
// never in the folder the process works in. Each call clears the last-error
// word.
VXEXPORT int32_t Vxi_SetSearchPath(int32_t row, int32_t position, const char* folder);     // insert; new count
VXEXPORT int32_t Vxi_ChangeSearchPath(int32_t row, int32_t position, const char* folder);  // replace; count
VXEXPORT int32_t Vxi_SwapSearchPath(int32_t row, int32_t a, int32_t b);                    // 0
VXEXPORT int32_t Vxi_DeleteSearchPath(int32_t row, int32_t position);                      // new count
VXEXPORT int32_t Vxi_GetSearchPathNum(int32_t row);                                        // count
VXEXPORT int32_t Vxi_GetSearchPath(int32_t row, int32_t position, char** folder);          // 0; "" past the end
VXEXPORT int32_t Vxi_ClearSearchPath(int32_t row);                                         // 0
// A folder that names the files lying in it (a scene stores such a file's
// name behind the folder, before any search folder is looked at) and is
// never searched: a file there is found only by its whole path. Each folder
// once; the number of such folders.
VXEXPORT int32_t Vxi_AddNamingFolder(const char* folder);
VXEXPORT int32_t Vxi_RemoveNamingFolder(const char* folder);
// There are no short (8.3) names here: hands back the path itself, cut to at
// most 255 bytes (never inside a double-byte character). 0.
VXEXPORT int32_t Vxi_GetShortPathName(const char* path, char** shortPath);

// ---- parts hierarchy -------------------------------------------------------------
// Parts are nodes of the scene tree, known by their slot (parts 0 the root).
// Every routine that takes a parts gives -2 for a free or out-of-range slot.
// A parts is attached only when it has no parent, is not the root, is not
// held in the buffer, hidden or backup slot, and is not an ancestor of the
// new parent; otherwise -2. Vectors are three floats (x, y, z).
VXEXPORT int32_t Vxi_CreateChildParts(int32_t parent);              // new last child; -1 (-16)
VXEXPORT int32_t Vxi_AddChildParts(int32_t parent, int32_t child);  // child
VXEXPORT int32_t Vxi_DivorceParts(int32_t parts);                   // 0; detached
VXEXPORT int32_t Vxi_MoveParts(int32_t parts, int32_t newParent);   // parts; last child of newParent
// Deletes the subtree with the models only it showed; the root: -2. 0.
VXEXPORT int32_t Vxi_DeleteParts(int32_t parts);
VXEXPORT int32_t Vxi_GetParentPartsIndex(int32_t parts);            // parent, -1 none
VXEXPORT int32_t Vxi_GetChildPartsNum(int32_t parts);
VXEXPORT int32_t Vxi_GetChildPartsIndex(int32_t parts, int32_t n);  // n-th child; -3
// 1 when a is b or lies below b; with b -1: 1 for every detached parts.
VXEXPORT int32_t Vxi_DoesContainParts(int32_t a, int32_t b);
// First child named exactly `name`, -1 none.
VXEXPORT int32_t Vxi_SearchPartsName(int32_t parent, const char* name);
// The parts shows the model (a used model slot, else -2), leaving the users
// of the model it showed before. 0.
VXEXPORT int32_t Vxi_AddModel(int32_t parts, int32_t model);
// The parts shows no model; the model stays. The model it showed, -1 none.
VXEXPORT int32_t Vxi_DivorceModel(int32_t parts);
VXEXPORT int32_t Vxi_GetPartsModelIndex(int32_t parts);      // model, -1 none
VXEXPORT int32_t Vxi_GetPartsAttributeIndex(int32_t parts);  // the model's attribute, -1 none
VXEXPORT int32_t Vxi_GetPartsName(int32_t parts, char** name);
VXEXPORT int32_t Vxi_SetPartsName(int32_t parts, const char* name);  // <= 30 bytes; null: default
// Rotation in degrees; a size component of 0 is stored as 0.00001.
VXEXPORT int32_t Vxi_GetPartsOffset(int32_t parts, float* position, float* rotation, float* size);
VXEXPORT int32_t Vxi_SetPartsOffset(int32_t parts, const float* position, const float* rotation,
                                    const float* size);
VXEXPORT int32_t Vxi_GetPartsDisp(int32_t parts, int32_t* value);
// value -1 re-applies the stored switch; parts -1: the root and all below.
VXEXPORT int32_t Vxi_SetPartsDisp(int32_t parts, int32_t value);
// Move, rotate and resize handle switches, three bits each.
VXEXPORT int32_t Vxi_SetPartsHandleControlSW(int32_t parts, int32_t a, int32_t b, int32_t c);
VXEXPORT int32_t Vxi_GetPartsHandleControlSW(int32_t parts, int32_t* a, int32_t* b, int32_t* c);
VXEXPORT int32_t Vxi_SetPartsLayerDispSW(int32_t parts, int32_t value);
VXEXPORT int32_t Vxi_GetPartsLayerDispSW(int32_t parts, int32_t* value);
// selector 0 outer minimum, 1 outer maximum (parent's frame), 2 inner
// minimum, 3 inner maximum (own frame); -3 for another selector.
VXEXPORT int32_t Vxi_GetPartsBoundary(int32_t parts, int32_t selector, float* vector);
VXEXPORT int32_t Vxi_SelectParts(int32_t parts);            // -1: none; clears the selected shape
VXEXPORT int32_t Vxi_CalcPartsOffsetMatrix(int32_t parts);  // world matrices of the subtree
// The outline points of the subtree's shapes in the parts' parent frame:
// *count points of three floats in *points (null for none), given back with
// Vxi_ReleaseLines.
VXEXPORT int32_t Vxi_GetLines(int32_t parts, int32_t* count, float** points);
VXEXPORT int32_t Vxi_ReleaseLines(int32_t unused, float* points);
// Wizard data: an id (-1 none), a name (null: the default), a text, and
// the whole content of a file, written back out by Vxi_GetWizard.
VXEXPORT int32_t Vxi_SetWizard(int32_t parts, int32_t id, const char* name, const char* text,
                               const char* fileName);
VXEXPORT int32_t Vxi_GetWizard(int32_t parts, int32_t* id, char** name, char** text, const char* fileName);
VXEXPORT int32_t Vxi_GetWizardID(int32_t parts);
// Copies a subtree into detached parts: mode 0 copies every model, 1
// shares them, 2 copies those that only the subtree shows. The copy; -1.
VXEXPORT int32_t Vxi_CopyParts(int32_t parts, int32_t mode);
// The buffer, hidden and backup slots hold one detached subtree each; a new
// one deletes the old. The root and a subtree already in a slot cannot be
// cut or hidden (-2).
VXEXPORT int32_t Vxi_CutPartsToBuffer(int32_t parts);               // 0
VXEXPORT int32_t Vxi_CopyPartsToBuffer(int32_t parts, int32_t mode);  // the copy
VXEXPORT int32_t Vxi_PastePartsFromBuffer(int32_t parent);   // a new copy (mode 2); -1 empty
VXEXPORT int32_t Vxi_RestorePartsFromBuffer(int32_t parent); // the buffered subtree itself; -1 empty
VXEXPORT int32_t Vxi_CheckPartsBuffer(void);                 // 1 full, 0 empty
VXEXPORT int32_t Vxi_HideParts(int32_t parts);               // 0
// Puts the hidden subtree back as the last child of its old parent (the
// root when that is gone); the hidden parts, -1 (-2) when none.
VXEXPORT int32_t Vxi_ShowParts(int32_t unused);
VXEXPORT int32_t Vxi_BackupParts(int32_t parts);             // 0; a copy in mode 0
// mode 1: the backed-up parts take back the backup's names, offsets,
// switches and model contents, the backup is kept; else the backup is
// deleted. The backup's index; -1 none.
VXEXPORT int32_t Vxi_RestoreParts(int32_t mode);
// The parts of the scene: the root and every parts attached below it; the
// subtrees in the buffer, hidden and backup slots are not among them. The
// count includes the root. The table walk visits them in slot order, the
// root (0) first, with one cursor for the whole process (walks do not nest).
VXEXPORT int32_t Vxi_GetPartsNum(void);
VXEXPORT int32_t Vxi_GetTopPartsIndex(void);   // starts the walk: 0, -1 with no scene
VXEXPORT int32_t Vxi_GetNextPartsIndex(void);  // next, -1 at the end (the cursor stays)
VXEXPORT int32_t Vxi_GetLastPartsIndex(void);  // highest used slot above 0, -1 none
VXEXPORT int32_t Vxi_CheckPartsIndex(int32_t index);  // 1 the buffer's parts, 0 used, -1 free

// ---- drawing areas -------------------------------------------------------------
// Areas: 0 front, 1 side, 2 top, 3 perspective. An area is bound to an X11
// window (GLX) or to an offscreen picture (EGL, no X server needed). Sizes
// are device pixels. Codes: -1801 bad area number, area without a context or
// no usable window; -1804 / -1805 width / height below 1; -3 bad rectangle
// or array; -16 out of memory.
//
// The X display connection (a Display*) of the windows bound later; null:
// the engine opens one from $DISPLAY. Call before binding windows; 0, -1801
// while a window is bound.
VXEXPORT int32_t Vxi_SetXDisplay(void* display);
// Starts loading the X display's GLX driver ($DISPLAY) in the background,
// on a connection of its own, so that the first window bound later finds it
// loaded; a program calls it before it binds its first window (Xlib must
// be thread-safe: libX11 1.8 is, or XInitThreads first). 0, or -1801
// without $DISPLAY or without X11 / GLX.
VXEXPORT int32_t Vxi_PrepareWindowDraw(void);
// Binds the area to the X11 window (its id): the context is made with the
// window's visual and made current at the area's first frame. Area 3 becomes
// shaded with the default light on; the area becomes the current window.
// The window id (X ids fit in 29 bits), or a negative code.
VXEXPORT int32_t Vxi_InitDraw(uint64_t window, int32_t area);
// Binds the area to an offscreen picture of width x height pixels, as
// Vxi_InitDraw otherwise does; 0.
VXEXPORT int32_t Vxi_InitDrawOffscreen(int32_t area, int32_t width, int32_t height);
// The area's new size (an offscreen picture is made anew, its contents
// lost); 0.
VXEXPORT int32_t Vxi_ResizeArea(int32_t area, int32_t width, int32_t height);
// Reads the w x h pixels whose top left corner is (x, y) (from the area's
// top left) of the picture last drawn: an offscreen area's picture, or the
// copy a window keeps of its last frame (Vxi_KeepAreaPicture). pixels:
// elemSize 4, count >= w * h; each element one pixel as R, G, B, A bytes,
// top row first, rows left to right. 0; -1 for a window whose last frame
// was not kept.
VXEXPORT int32_t Vxi_ReadPixels(int32_t area, int32_t x, int32_t y, int32_t w, int32_t h, VxArray* pixels);
// While on (not 0), each frame drawn on the area's window is copied from its
// back buffer before the swap, for Vxi_ReadPixels (what a window shows
// after the swap belongs to the window system and cannot be read back). A
// recording keeps its area's frames by itself. 0.
VXEXPORT int32_t Vxi_KeepAreaPicture(int32_t area, int32_t on);
// Releases the area's context; call before its window goes away. 0.
VXEXPORT int32_t Vxi_ReleaseArea(int32_t area);
// Releases all four areas (and the X connection the engine opened); 0.
VXEXPORT int32_t Vxi_TerminateDraw(void);

// ---- frame drawing and drawing settings ------------------------------------------
// One frame of an area (0..3; 4 counts as 2): camera and projection, clear,
// lights, grid and axes, the perspective camera's marks in the plan views
// (camera mode 1), background picture, selection handles, sensor and light
// marks, fog, then the current parts' subtree; the picture is swapped onto
// the window. The number of parts whose action runs; 0 before
// Vxi_Initialize (nothing drawn); -1801 for a number outside 0..4 or an
// area that is not bound (nothing drawn). Until Vxi_SetClippingVolume gives
// the area a size, the size of its picture or window is used.
VXEXPORT int32_t Vxi_Draw(int32_t area);
// Asks the window system to repaint the perspective area's window; 0.
VXEXPORT int32_t Vxi_JustifyWindow(void);
// Zoom of the perspective area's background picture: the perspective
// viewport is the area's size divided by it while the picture is on; 0.
VXEXPORT int32_t Vxi_SetZoomFactor(const float* zoomX, const float* zoomY);
VXEXPORT int32_t Vxi_GetZoomFactor(float* zoomX, float* zoomY);
// Selection handles drawn: 1 on, any other value off; 0.
VXEXPORT int32_t Vxi_SetHandleSW(int32_t on);
// Usable handles: the low three bits of each value (move, rotate, resize)
// as the groups of the handle-control word; 0.
VXEXPORT int32_t Vxi_SetHandleControlSW(int32_t move, int32_t rotate, int32_t resize);
// Sensor marks drawn and pickable while not 0; 0.
VXEXPORT int32_t Vxi_SetSensorDefineMode(int32_t on);
// Fog: 0 off, 1 linear, 2 exponential, 3 exponential squared (stored as
// given). Vxi_GetFogMode returns the mode and leaves the last-error word.
VXEXPORT int32_t Vxi_SetFogMode(int32_t mode);
VXEXPORT int32_t Vxi_GetFogMode(void);
VXEXPORT int32_t Vxi_SetFogDensity(float density);
VXEXPORT int32_t Vxi_GetFogDensity(float* density);
VXEXPORT int32_t Vxi_SetFogExpParam(float a, float b);
// Colours are 0x00BBGGRR. Background kind 5: both, 4: the plan views, any
// other: the perspective area (also the fog colour). The getter gives the
// plan views' colour for kind 4, else the perspective one.
VXEXPORT int32_t Vxi_SetBackColor(int32_t kind, uint32_t colour);
VXEXPORT int32_t Vxi_GetBackColor(int32_t kind, uint32_t* colour);
VXEXPORT int32_t Vxi_SetGridColor(uint32_t colour);
VXEXPORT int32_t Vxi_GetGridColor(uint32_t* colour);
VXEXPORT int32_t Vxi_SetAxisColor(uint32_t colour);
VXEXPORT int32_t Vxi_GetAxisColor(uint32_t* colour);
// Line colour of the shapes in the plan views.
VXEXPORT int32_t Vxi_SetOrthoForeColor(uint32_t colour);
VXEXPORT int32_t Vxi_GetOrthoForeColor(uint32_t* colour);
// Stored switches: the first two are read by nothing; the third selects
// the texture image loader.
VXEXPORT int32_t Vxi_SetForceModulation(int32_t value);
VXEXPORT int32_t Vxi_UseDrawFactor(int32_t value);
VXEXPORT int32_t Vxi_SetForceTrueColor(int32_t value);
// Parts display mode 0..2 (any other value stores 0).
VXEXPORT int32_t Vxi_SetPartsDispMode(int32_t mode);
VXEXPORT int32_t Vxi_GetPartsDispMode(void);

// ---- view, unit, clipping and mode settings -------------------------------------
// Settings of the drawing areas, the units, the perspective clipping, the
// grid, walking and the current parts. Windows: 0 front (X-Z), 1 side (Y-Z),
// 2 top (X-Y), 3 perspective. Lengths are in the current unit unless said;
// points are three floats. A required pointer that is null gives -1.
// Codes: -1801 window number, -1802 clipping mode, -1803 negative eye or
// step height, -1804 / -1805 width / height below 1 (a window without a
// size), -1806 base size not positive, -1807 camera mode, -1808 drag mode,
// -1809 negative grid interval, -1810 grid mode, -1811 angle step not
// positive, -1813 a point behind the perspective camera, -1814 unit, -2
// parts index. Float settings with such a code refuse values that are not
// finite with it, the others with -4; -0.0 counts as not negative.
//
// Pixel positions are device pixels of the area's drawing surface (no frame
// or border), origin at its top left, y downwards, against the sizes the last
// Vxi_SetClippingVolume gave.
//
// The scene point under pixel (px, py): on the near plane of an orthographic
// window, on the far plane of the perspective camera. The window becomes the
// current window. 0.
VXEXPORT int32_t Vxi_GetVirtualCoordinates(int32_t window, const float* px, const float* py, float* point);
// The pixel of a scene point (truncated toward zero); the window becomes the
// current window. 0; -1813 for a point on or behind the eye plane of the
// perspective camera (x and y unchanged).
VXEXPORT int32_t Vxi_GetPosInWindow(int32_t window, const float* point, int32_t* x, int32_t* y);
// The extent the window shows (virtual size x unit factor). 0, -1801.
VXEXPORT int32_t Vxi_GetVirtualWindowSize(int32_t window, float* width, float* height);
// Right and up axes of the perspective camera: S.x, U.x, S.y, U.y, S.z, U.z.
VXEXPORT int32_t Vxi_GetAxisOnPersView(float* sx, float* ux, float* sy, float* uy, float* sz, float* uz);
// Centre of the orthographic windows.
VXEXPORT int32_t Vxi_GetTheCenter(float* centre);
VXEXPORT int32_t Vxi_SetTheCenter(const float* centre);
// Half the extent that the shorter side of the front window spans at unit
// factor 1.
VXEXPORT int32_t Vxi_SetUnitLength(const float* length);
VXEXPORT int32_t Vxi_GetUnitLength(float* length);
// Scale of the orthographic windows (larger shows more); with grid-mode bit
// value 4 the grid interval follows it.
VXEXPORT int32_t Vxi_SetUnitFactor(const float* factor);
VXEXPORT int32_t Vxi_GetUnitFactor(float* factor);
// Pixel sizes of areas 0..3 (each at least 1). Derives the orthographic
// extents and depth ranges; the top window becomes the current window. 0
// (nothing done before Vxi_Initialize), -1804, -1805.
VXEXPORT int32_t Vxi_SetClippingVolume(int32_t w0, int32_t h0, int32_t w1, int32_t h1, int32_t w2, int32_t h2,
                                       int32_t w3, int32_t h3);
// Fixed near and far distances of clipping mode 1; values that are not
// positive are ignored. 0; -4 for a value that is not finite.
VXEXPORT int32_t Vxi_SetFixedNearClip(const float* distance);
VXEXPORT int32_t Vxi_SetFixedFarClip(const float* distance);
// useFixed != 0: the fixed distance; else the one computed from the scene.
VXEXPORT int32_t Vxi_GetNearClip(int32_t useFixed, float* distance);
VXEXPORT int32_t Vxi_GetFarClip(int32_t useFixed, float* distance);
VXEXPORT int32_t Vxi_SetClippingMode(int32_t mode);  // 0 from the scene, 1 fixed
VXEXPORT int32_t Vxi_GetClippingMode(void);          // the mode
// Eye height and climbable step of walking, in the current unit (kept in
// metres, so they follow a unit change).
VXEXPORT int32_t Vxi_SetTall(const float* height);
VXEXPORT int32_t Vxi_GetTall(float* height);
VXEXPORT int32_t Vxi_SetThreshold(float height);
VXEXPORT int32_t Vxi_GetThreshold(float* height);
// Collision and gravity switches, stored as given.
VXEXPORT int32_t Vxi_SetWalkThroughMode(int32_t collision, int32_t gravity);
VXEXPORT int32_t Vxi_GetWalkThroughMode(int32_t* collision, int32_t* gravity);
// Degrees added to the perspective camera's pitch and to its yaw.
VXEXPORT int32_t Vxi_SetPanning(float pitch, float yaw);
// Makes a parts current. The parts left keeps the current view, centre and
// unit factor; 1 when the new one had kept them (restored) or was current
// already, 0 when it had none (nothing restored), -2.
VXEXPORT int32_t Vxi_SetCurrentParts(int32_t parts);
// Base plate size; with the base-size mode on it rounds to the nearest
// multiple of 5 grid intervals. The getter gives the grid interval while the
// size is not positive.
VXEXPORT int32_t Vxi_SetBaseSize(const float* size);
VXEXPORT int32_t Vxi_GetBaseSize(float* size);
VXEXPORT int32_t Vxi_SetBaseSizeMode(int32_t mode);
VXEXPORT int32_t Vxi_GetBaseSizeMode(int32_t* mode);
VXEXPORT int32_t Vxi_SetGridInterval(const float* interval);
VXEXPORT int32_t Vxi_GetGridInterval(float* interval);
// Grid-mode bits: 1 snap (kept for the host), 2 grid and axes drawn, 4 the
// interval follows the unit factor, 8 script grid lines. 0..15.
VXEXPORT int32_t Vxi_SetGridMode(int32_t mode);
VXEXPORT int32_t Vxi_GetGridMode(void);  // the mode
// Angle step in degrees for rotations.
VXEXPORT int32_t Vxi_SetUnitDegree(const float* degrees);
VXEXPORT int32_t Vxi_GetUnitDegree(float* degrees);
// Length unit: 0 mm, 1 cm, 2 m, 3 inch (the getter may give 4, shaku, after
// a file in that unit).
VXEXPORT int32_t Vxi_SetUnit(int32_t unit);
VXEXPORT int32_t Vxi_GetUnit(int32_t* unit);
// 1: the plan views show the perspective camera.
VXEXPORT int32_t Vxi_SetCameraMode(int32_t mode);
VXEXPORT int32_t Vxi_SetDragMode(int32_t mode);  // 0 or 1
VXEXPORT int32_t Vxi_GetDragMode(void);          // the mode
// 0: the perspective window is drawn unlit (any value stored).
VXEXPORT int32_t Vxi_SetShadingMode(int32_t mode);
VXEXPORT int32_t Vxi_GetShadingMode(int32_t* mode);
// The three values a house-wizard script delivered (-1 each when none).
VXEXPORT int32_t Vxi_GetHouseInfo(float* a, float* b, float* c);

// ---- lights -------------------------------------------------------------------
// The 84-byte light record of Vxi_SetLight and Vxi_GetLight. Angles are in
// degrees; kind 0 parallel, 1 point, 2 spot.
typedef struct LightValues {
    float   colour[3];       // red, green, blue 0..1
    float   ambient[3];      // out: rewritten by Vxi_SetLight
    float   direction[3];    // out: rewritten by Vxi_SetLight from the angles
    float   location[3];
    float   ambientIntensity;
    float   elevation;       // positive when the light shines downwards
    float   azimuth;
    float   exponent;        // spot exponent
    float   cutOff;          // spot cut-off, 0..90
    float   attenuation[3];  // constant, linear, quadratic
    int32_t kind;
} LightValues;

// Lights live in slots; slot 0 holds the default light, which cannot be
// deleted. At most 16 lights are on at once (Vxi_OnLight gives 0 for one
// more); the drawing shows 8 of them (the light units GL has), the others
// stay on and are kept in files and outputs.
VXEXPORT int32_t Vxi_GetMaxLightNum(void);
VXEXPORT int32_t Vxi_GetTopLightIndex(char** name);   // first light, -1 none
VXEXPORT int32_t Vxi_GetNextLightIndex(char** name);  // next light, -1 at the end
VXEXPORT int32_t Vxi_CreateLight(void);               // slot, -17
VXEXPORT int32_t Vxi_DelLight(int32_t index);          // 0, -2 (also for slot 0)
VXEXPORT int32_t Vxi_SetLight(int32_t index, LightValues* values, const char* name);
VXEXPORT int32_t Vxi_GetLight(int32_t index, LightValues* values, char** name);
// 1 on; 0 when every light unit is held by a light that is on (the light
// stays off); -2.
VXEXPORT int32_t Vxi_OnLight(int32_t index);
VXEXPORT int32_t Vxi_OffLight(int32_t index);
VXEXPORT int32_t Vxi_OffAllLights(void);
VXEXPORT int32_t Vxi_TurnLights(int32_t mode);        // 1 lights on, else all dark
VXEXPORT int32_t Vxi_GetLightSwitch(int32_t index);   // 1 on, 0 off, -2
VXEXPORT int32_t Vxi_SetCurrentLight(int32_t index);  // -1 .. slots - 1
VXEXPORT int32_t Vxi_GetCurrentLight(void);
// The view from a light: eye and direction (3 floats each), field of view
// and roll in degrees, distance; 0, -2.
VXEXPORT int32_t Vxi_GetLightView(int32_t index, float* eye, float* direction, float* fieldOfView,
                                  float* roll, float* distance);

// ---- light marks and light dragging ---------------------------------------------
// Draws the mark of the current light (none for -1) into the current drawing
// area; 0.
VXEXPORT int32_t Vxi_DrawCurrentLight(void);
// One mouse step of a light drag in area `window` (0..3): p1 the current and
// p0 the previous mouse point in scene coordinates (3 floats each). A point
// light follows the mouse, a parallel light turns, a spot light is moved,
// turned or has its cut-off changed by what the press hit. A call whose p0
// differs from the p1 of the call before starts a new drag. 0; -1801 bad
// area; -2 bad or empty light slot; -3 a null point.
VXEXPORT int32_t Vxi_MoveLight(int32_t window, int32_t index, const float* p1, const float* p0);

// ---- views and walk paths ---------------------------------------------------------
// Views are addressed by (row, column): row 0 the current views (column 0 is
// the camera of the perspective area, named "現在の視点"), row 1 the
// registered viewpoints, row r >= 2 walk path r with its keys. A key's
// segment time is the duration of the segment that follows it. Points and
// directions are 3 floats; angles at the boundary are degrees. Codes: -2 a
// bad row, column or empty slot; -3 a path-action column outside its list;
// -1815 a field of view outside (0, 180) degrees; -16 out of memory. Where
// noted a walk-path row gives -1 without an error (last-error word 0).
//
// A new view in row 0 or 1, or a new key at the end of walk path `row`;
// the new column.
VXEXPORT int32_t Vxi_CreateView(int32_t row);
// A new walk path; its row.
VXEXPORT int32_t Vxi_CreateLead(void);
// Deletes a view (rows 0, 1) or a walk-path key (the keys after it move
// down). The current view (0, 0) is not deleted (-2). 0.
VXEXPORT int32_t Vxi_DeleteView(int32_t row, int32_t column);
// Deletes walk path `row` with its keys. 0.
VXEXPORT int32_t Vxi_DeleteLead(int32_t row);
// Name enumeration of kind 0 (current views), 1 (registered views) or any
// other value (walk paths; a path's name is its key 0's): the column (for
// walk paths the row) of the first / next entry and its name; -1 when none
// is left (name untouched). Both kinds share one cursor.
VXEXPORT int32_t Vxi_GetViewNameTop(int32_t kind, char** name);
VXEXPORT int32_t Vxi_GetViewNameNext(int32_t kind, char** name);
// Eye, unit direction, field of view and roll (degrees), distance and name.
// 0; -2 for rows 0 and 1, -1 without an error for walk-path rows.
VXEXPORT int32_t Vxi_GetView(int32_t row, int32_t column, float* eye, float* direction, float* fieldOfView,
                             float* roll, float* distance, char** name);
// The view as pitch (positive looking down) and yaw in degrees and the
// target eye + distance x direction. 0.
VXEXPORT int32_t Vxi_GetView2(int32_t row, int32_t column, float* pitch, float* yaw, float* target,
                              float* fieldOfView, float* roll, float* distance, char** name);
// Sets eye, direction (normalised), field of view, roll, distance and the
// name (not for the current view (0, 0), which keeps its name); the segment
// time stays. A vertical direction afterwards has the yaw -90. 0.
VXEXPORT int32_t Vxi_SetView(int32_t row, int32_t column, const float* eye, const float* direction,
                             float fieldOfView, float roll, float distance, const char* name);
// The same from pitch, yaw, target and distance; the yaw is remembered for
// vertical directions. 0.
VXEXPORT int32_t Vxi_SetView2(int32_t row, int32_t column, float pitch, float yaw, const float* target,
                              float fieldOfView, float roll, float distance, const char* name);
// As Vxi_GetView without the name, with the key's segment time. 0; -2 for
// rows 0 and 1, -1 without an error for walk-path rows (the first column
// past a path's keys ends a read loop).
VXEXPORT int32_t Vxi_GetViewWithTime(int32_t row, int32_t column, float* eye, float* direction,
                                     float* fieldOfView, float* roll, float* distance, double* time);
// Sets the view and its segment time; the name stays. 0.
VXEXPORT int32_t Vxi_SetViewWithTime(int32_t row, int32_t column, const float* eye, const float* direction,
                                     float fieldOfView, float roll, float distance, double time);
// A new key at `column` of walk path `row` (the keys from there move up)
// holding the values given. 0.
VXEXPORT int32_t Vxi_InsertViewWithTime(int32_t row, int32_t column, const float* eye, const float* direction,
                                        float fieldOfView, float roll, float distance, double time);
// Number of keys of walk path `row`.
VXEXPORT int32_t Vxi_GetLeadPointNum(int32_t row);
// Number of walk paths.
VXEXPORT int32_t Vxi_GetPathNum(void);
// Total time of walk path `row`: the segment times of all keys but the
// last (0 with fewer than two keys). 0.
VXEXPORT int32_t Vxi_GetPathTime(int32_t row, double* totalTime);
// The camera playback shows at `time` (a negative time counts as 0): the
// eye on a smooth curve through the keys, direction, field of view and roll
// blended within the segment, the distance of the segment's first key; at
// or past the end the last key. The segment's index (keys - 2 past the end,
// 0 for one key); -1 without an error for a path without keys (outputs
// untouched).
VXEXPORT int32_t Vxi_GetViewByTime(int32_t row, double time, float* eye, float* direction, float* fieldOfView,
                                   float* roll, float* distance);
// A new key that reproduces the camera at `time`; later keys keep their
// arrival times (past the end a key is appended and the last key's time
// stretched to reach it). Its column; -1 without an error for a path
// without keys (nothing inserted).
VXEXPORT int32_t Vxi_InsertViewByTime(int32_t row, double time);
// Undo snapshot of walk path `row`'s keys; Vxi_RestorePath gives them to
// walk path `row` and drops the snapshot (nothing without one; a row that
// holds no walk-path slot only drops it). 0.
VXEXPORT int32_t Vxi_SavePath(int32_t row);
VXEXPORT int32_t Vxi_RestorePath(int32_t row);
// Pixel position (from the top left) of a key's eye in plan area `window`
// (0 front, 1 side, 2 top), which becomes the current area; area 3 leaves
// x and y untouched. 0; -1 without an error for a bad row or column; -1801
// for an area outside 0..3.
VXEXPORT int32_t Vxi_GetLeadPoint(int32_t row, int32_t column, int32_t window, float* x, float* y);

// Path actions of walk path `row`: entries of a time on the path, a parts
// index (-1: free entry) and an armed flag. Playback toggles the parts'
// action once when it passes the entry's time.
VXEXPORT int32_t Vxi_CreatePathAction(int32_t row);                 // the entry's column
VXEXPORT int32_t Vxi_DeletePathAction(int32_t row, int32_t column);  // frees it; the column
VXEXPORT int32_t Vxi_GetPathActionNum(int32_t row);                 // entries, free ones included
VXEXPORT int32_t Vxi_GetPathAction(int32_t row, int32_t column, double* time, int32_t* parts);  // 0
VXEXPORT int32_t Vxi_SetPathAction(int32_t row, int32_t column, double time, int32_t parts);    // 0
// Every tick of playback: each armed entry whose time (not negative) is at
// or before `time` is disarmed and toggles its parts' action. 0.
VXEXPORT int32_t Vxi_DealWithPathAction(int32_t row, double time);
// Before playback: arms every entry when the path has two keys or more. 0.
VXEXPORT int32_t Vxi_SetupPathAction(int32_t row);

// ---- selection and picking ---------------------------------------------------
// A ray (origin and direction, 3 floats each, in the coordinates of the
// starting parts) is cast into the scene; every face it meets goes to the
// hit list, sorted by distance, and the nearest comes back as seven values:
// parts, model, shape, face, two sub-indices of the face's own pick and the
// distance (out-pointers may be null; they are written only on a hit).
// mask: content-flag bits (1 attribute text, 2 attribute, 4 action, 8
// inline, 0x10 anchor, 0x20 action routes, 0x40 sensors) the picked parts
// must carry as last computed by Vxi_CheckProfile; 0 for any. With parts
// display mode 2 only parts whose display switch is on are searched.
// 0 hit; -1 nothing hit (or refused by the mask or display); -2 a parts
// that is not in use (the hit list of the previous pick stays).
//
// The subtree of `parts`.
VXEXPORT int32_t Vxi_Select(int32_t parts, const float* origin, const float* direction, int32_t mask,
                            int32_t* hitParts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                            int32_t* sub2, float* distance);
// The current parts' own model and, when `parts` is a child of the current
// parts, that child's subtree.
VXEXPORT int32_t Vxi_SelectWithin(int32_t parts, const float* origin, const float* direction, int32_t mask,
                                  int32_t* hitParts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                  int32_t* sub2, float* distance);
// The current parts' own model and every child subtree but that of `parts`.
VXEXPORT int32_t Vxi_SelectWithout(int32_t parts, const float* origin, const float* direction, int32_t mask,
                                   int32_t* hitParts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                   int32_t* sub2, float* distance);
// The current parts' whole subtree, leaving out shape `shape` when the
// current parts' own model is `model`. 0 hit, -1 none.
VXEXPORT int32_t Vxi_SelectWithoutShape(int32_t model, int32_t shape, const float* origin, const float* direction,
                                        int32_t mask, int32_t* hitParts, int32_t* hitModel, int32_t* hitShape,
                                        int32_t* face, int32_t* sub1, int32_t* sub2, float* distance);
// Number of hits in the list.
VXEXPORT int32_t Vxi_SelectNum(void);
// The next (after the farthest: the nearest) / previous (before the
// nearest: the farthest) hit of the list; 0, -1 for an empty list.
VXEXPORT int32_t Vxi_NextSelection(int32_t* parts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                   int32_t* sub2, float* distance);
VXEXPORT int32_t Vxi_PrevSelection(int32_t* parts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                   int32_t* sub2, float* distance);
// The selection handle the ray meets, of the handles last drawn. kinds 0
// every handle; else 1 the centre, 2 rotation, 4 resize handles. kind: 0
// centre, 1 resize (index -axis / +axis), 2 rotation (index axis), 3 inside
// the box. 0, -1 none (outputs unchanged). The hit list is not touched.
VXEXPORT int32_t Vxi_SelectHandle(const float* origin, const float* direction, int32_t kinds, int32_t* kind,
                                  int32_t* index);
// The handle box last drawn: minimum, maximum (own coordinates), the three
// rows of its rotation matrix. 0.
VXEXPORT int32_t Vxi_GetHandleInfo(float* boxMin, float* boxMax, float* row0, float* row1, float* row2);
// The sensor boxes of the current parts (the ray untransformed): every box
// hit goes to the hit list as (sensor, 0, 0, 0, 0, 0, distance); *sensor
// the nearest, -1 none. 0 hit, -1 none.
VXEXPORT int32_t Vxi_SelectSensor(const float* origin, const float* direction, int32_t* sensor);

// ---- walking ------------------------------------------------------------------
// Moves the current view (row 0, column 0) from the given eye and direction
// (3 floats each) by a mouse movement d, e in pixels. kind: -3 the last
// walk again with its time slice, -2 up/down, -1 sideways, 0 turn and walk,
// 1 horizontal along the heading, 2 up/down and sideways, 3 orbit the
// target at `distance`, 4 along the line of sight, 5 look around, 6 zoom
// (fieldOfView in degrees), 7 bank (roll in degrees). Kinds -2..0 keep out
// of the geometry and at eye height above the floor (collision and gravity
// switches) and scale by the time since the last call (a monotonic clock,
// at most half a second); while the drag mode is 0 a call only restarts
// that time. 0; 1 when a walk of kind 0 or -1 was blocked and stepped back;
// -1702 another kind.
VXEXPORT int32_t Vxi_WalkAlong(int32_t kind, const float* eye, const float* direction, float fieldOfView,
                               float roll, float distance, float d, float e);
// The same, colliding only with the current parts' own model and the
// subtree of `parts` (a child of it), without scaling by the window size.
VXEXPORT int32_t Vxi_WalkAlongWithin(int32_t parts, int32_t kind, const float* eye, const float* direction,
                                     float fieldOfView, float roll, float distance, float d, float e);
// The eye moves from `from` towards `to`, stopping before obstacles and
// keeping eye height above the floor; `window` is not used. 0.
VXEXPORT int32_t Vxi_WalkOrthogonal(int32_t window, const float* from, const float* to);
// The time slice (seconds) of the last timed Vxi_WalkAlong. 0.
VXEXPORT int32_t Vxi_GetWalkSlice(double* slice);
// Turns the current view's direction about the vertical axis by degrees. 0.
VXEXPORT int32_t Vxi_TurnAround(float degrees);

// ---- camera moves and whole-scene fits ---------------------------------------
// Turns the given view (eye, direction, distance to its target) about the
// pivot by dx * 0.005 and -dy * 0.005 radians; the pitch stops 0.02
// degrees short of vertical. 0.
VXEXPORT int32_t Vxi_RotateViewAgainstSelection(const float* eye, const float* direction, float distance,
                                                const float* pivot, float dx, float dy);
// One mouse step of dragging the camera mark in plan window 0, 1 or 2:
// point and previous in scene coordinates. A previous point other than the
// last point handled starts a new drag, which grabs the target, the eye or
// both by what lies near the previous point. 0; -1801 another window.
VXEXPORT int32_t Vxi_MoveCamera(int32_t window, const float* point, const float* previous);
// Turns the current view's direction by *amount * 0.01 radians about the
// axis normal to plan window `kind` (0 Y, 1 X, 2 Z; 3 no turn). 0; -1801.
VXEXPORT int32_t Vxi_RotateCamera(int32_t kind, const float* amount);
// The current view looks down 45 degrees with yaw -45. 0.
VXEXPORT int32_t Vxi_ViewInitialize(void);
// Fits the box (whole 1: the current parts; 0: the selected parts, else
// the selected shape, else the current parts) into the perspective window:
// the view keeps its direction and takes the field of view (degrees; 0
// keeps the current one) and the eye that shows the box, moved closer by a
// factor below 1. 0; -1815 a field of view outside (0, 180).
VXEXPORT int32_t Vxi_ViewWholePerspective(int32_t whole, float fieldOfView, float factor);
// Fits the same box into the three plan windows (centre and unit factor);
// the top window becomes the current window. 0.
VXEXPORT int32_t Vxi_ViewWholeOrthogonal(int32_t whole);
// The box a fit with whole 0 uses (unchanged when there is none). 0.
VXEXPORT int32_t Vxi_GetCurrentBoundary(float* minimum, float* maximum);

// ---- colours ------------------------------------------------------------------
// The 68-byte colour (material) record of Vxi_SetColor and Vxi_GetColor;
// components are fractions 0..1; kind 1 is a mirror.
typedef struct ColorValues {
    float   ambient[3];
    float   diffuse[3];
    float   specular[3];
    float   emissive[3];
    float   opacity;
    float   refraction;
    float   reflectance;
    float   shininess;
    int32_t kind;
} ColorValues;

// Colours live in slots; slot 0 holds the default colour at start. Deleting
// a colour moves the shapes that used it, and the current colour, to the
// lowest colour left (a new default colour when none is left).
VXEXPORT int32_t Vxi_GetMaxColorNum(void);
VXEXPORT int32_t Vxi_GetTopColorIndex(char** name);   // first colour, -1 none
VXEXPORT int32_t Vxi_GetNextColorIndex(char** name);  // next colour, -1 at the end
VXEXPORT int32_t Vxi_CreateColor(void);               // slot, -17
VXEXPORT int32_t Vxi_SetColor(int32_t index, const ColorValues* values, const char* name);
VXEXPORT int32_t Vxi_GetColor(int32_t index, ColorValues* values, char** name);
VXEXPORT int32_t Vxi_DelColor(int32_t index);          // 0, -2 outside the table
VXEXPORT int32_t Vxi_SetCurrentColor(int32_t index);   // 0, -2 not a colour
VXEXPORT int32_t Vxi_GetCurrentColor(void);            // colour, -1 none
VXEXPORT int32_t Vxi_GetColorUsedNum(int32_t index);   // shapes in the tree, -2
VXEXPORT int32_t Vxi_SetPartsColor(int32_t parts, int32_t colour);  // 0, -2
VXEXPORT int32_t Vxi_GetPartsColor(int32_t parts);     // colour, -1 no shape, -2

// ---- models ----------------------------------------------------------------------
// A model (instance group) is a set of shapes that one or more parts show.
// Model exports give -2 for an index that is not a model (DeleteModel and
// the two user queries accept a free slot inside the table), -3 for a shape
// or position outside its list.
VXEXPORT int32_t Vxi_CreateModel(void);                        // index, -17
VXEXPORT int32_t Vxi_DeleteModel(int32_t model);               // the index; its parts show none
VXEXPORT int32_t Vxi_GetParentPartsNum(int32_t model);         // parts that show it
VXEXPORT int32_t Vxi_GetModelParentPartsIndex(int32_t model, int32_t n);  // in the order added
VXEXPORT int32_t Vxi_GetModelAttributeIndex(int32_t model);    // attribute, -1 none
VXEXPORT int32_t Vxi_GetModelName(int32_t model, char** name);
VXEXPORT int32_t Vxi_SetModelName(int32_t model, const char* name);  // 30 bytes; null: default
VXEXPORT int32_t Vxi_GetShapeNum(int32_t model);
// Kind 0..11 (-1401 otherwise or while the kind is not available); the new
// shape's index, -1 with -16 in the last-error word when out of memory.
VXEXPORT int32_t Vxi_CreateShape(int32_t model, int32_t kind);
// Fixes the selected shape (on the model it was selected in), then selects
// the shape (-1: none), whose geometry is then built in its own frame.
VXEXPORT int32_t Vxi_SelectShape(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_FixShape(int32_t model, int32_t shape);   // rebuilt placed, no selection
VXEXPORT int32_t Vxi_DeleteShape(int32_t model, int32_t shape);  // the new count
VXEXPORT int32_t Vxi_CutShapeToBuffer(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_CopyShapeToBuffer(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_PasteShapeFromBuffer(int32_t model);      // new index, -1 empty buffer
VXEXPORT int32_t Vxi_CheckShapeBuffer(void);                    // 1 holds a shape
// Hide / show and back up / restore one shape; show and restore work on the
// model remembered by the last hide or backup (-2 when it was deleted).
// Mode 1 puts the copy back, other modes discard it.
VXEXPORT int32_t Vxi_HideShape(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_ShowShape(int32_t mode);                  // index of the last shape
VXEXPORT int32_t Vxi_BackupShape(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_RestoreShape(int32_t mode);               // the shape count

// ---- shapes ------------------------------------------------------------------------
// Addressed by (model, shape): -2 not a model, -3 not a shape of it. Lengths
// in the current unit; rotations in degrees; vectors are three floats.
VXEXPORT int32_t Vxi_GetShapeName(int32_t model, int32_t shape, char** name);
VXEXPORT int32_t Vxi_SetShapeName(int32_t model, int32_t shape, const char* name);  // null: default
VXEXPORT int32_t Vxi_GetShapeType(int32_t model, int32_t shape);  // kind 0..11
VXEXPORT int32_t Vxi_GetShapeOffset(int32_t model, int32_t shape, float* position, float* rotation, float* size);
// Places the shape (size components below 0.00001 raised to it) and builds
// what its changes ask for.
VXEXPORT int32_t Vxi_SetShapeOffset(int32_t model, int32_t shape, const float* position, const float* rotation,
                                    const float* size);
VXEXPORT int32_t Vxi_GetShapeColor(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_SetShapeColor(int32_t model, int32_t shape, int32_t colour);
// Selector 0/1 placed minimum/maximum, 2/3 local minimum/maximum; -3 other.
VXEXPORT int32_t Vxi_GetShapeBoundary(int32_t model, int32_t shape, int32_t selector, float* vector);
VXEXPORT int32_t Vxi_GetPrimitiveListNum(int32_t model, int32_t shape);  // face count
VXEXPORT int32_t Vxi_GetPrimitiveName(int32_t model, int32_t shape, int32_t face, char** name);
// Three 3-bit switches: word = a | b << 4 | c << 8.
VXEXPORT int32_t Vxi_SetShapeHandleControlSW(int32_t model, int32_t shape, int32_t a, int32_t b, int32_t c);
VXEXPORT int32_t Vxi_GetShapeHandleControlSW(int32_t model, int32_t shape, int32_t* a, int32_t* b, int32_t* c);

// ---- outline kinds: surface of revolution, extrusion, sweep -----------------------------
// Common frame of the shape exports; -1401 for a shape of another kind.
// Point arrays: an outline point is two floats (x, y), a route point three
// floats (x, y, z) in the parent frame and the current unit, a flag or
// smooth value one int32 (1 smooth). Getters write elements 0 .. count - 1
// (never more than stored); an array too short for the count or of another
// element size, or a negative count, gives -3 and nothing is changed.
// Setters compare every value with the stored one and set the shape's
// rebuild mark on any difference; the faces follow on Vxi_SetShapeOffset or
// Vxi_FixShape.
VXEXPORT int32_t Vxi_GetPullPointNum(int32_t model, int32_t shape, int32_t* count);
VXEXPORT int32_t Vxi_GetPullParameter(int32_t model, int32_t shape, int32_t* sectionSwitch, int32_t count,
                                      VxArray* points, VxArray* flags);
VXEXPORT int32_t Vxi_SetPullParameter(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t count,
                                      const VxArray* points, const VxArray* flags);
// Divisions 2..80 and at most 4096 / profile points (never below 2); angles
// in degrees, normalised to start in (-360, 360], start <= end <= start + 360.
VXEXPORT int32_t Vxi_GetRevolvePointNum(int32_t model, int32_t shape, int32_t* count);
VXEXPORT int32_t Vxi_GetRevolveParameter(int32_t model, int32_t shape, int32_t* divisions, float* startAngle,
                                         float* endAngle, int32_t* smoothTurn, int32_t* sectionSwitch, int32_t count,
                                         VxArray* points, VxArray* flags);
VXEXPORT int32_t Vxi_SetRevolveParameter(int32_t model, int32_t shape, int32_t divisions, const float* startAngle,
                                         const float* endAngle, int32_t smoothTurn, int32_t sectionSwitch,
                                         int32_t count, const VxArray* points, const VxArray* flags);
// Set the shape's offset before its route: route points are converted by
// the offset at the time of the call and then move with the shape.
VXEXPORT int32_t Vxi_GetSweepPointNum(int32_t model, int32_t shape, int32_t* routeCount, int32_t* sectionCount);
VXEXPORT int32_t Vxi_GetSweepParameter(int32_t model, int32_t shape, int32_t* sectionSwitch, int32_t routeCount,
                                       VxArray* routePoints, VxArray* routeSmooth, int32_t sectionCount,
                                       VxArray* sectionPoints, VxArray* sectionFlags);
VXEXPORT int32_t Vxi_SetSweepParameter(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t routeCount,
                                       const VxArray* routePoints, const VxArray* routeSmooth, int32_t sectionCount,
                                       const VxArray* sectionPoints, const VxArray* sectionFlags);
VXEXPORT int32_t Vxi_GetSweepPoint(int32_t model, int32_t shape, int32_t count, VxArray* routePoints,
                                   VxArray* routeSmooth);
VXEXPORT int32_t Vxi_SetSweepPoint(int32_t model, int32_t shape, int32_t count, const VxArray* routePoints,
                                   const VxArray* routeSmooth);
// ---- shape-kind parameters: prism, ring, wall, roof ------------------------------
// (model, shape) as the shape exports: -2, -3, -1 without primitive, -1401
// for a shape of another kind, -3 for a null pointer. Set compares with the
// stored values first and marks the shape for rebuild (walls: their
// wall-changed flag) only when one differs; floats travel by address.
// Prism: top ratio 0..1, sides 3..100, cap switch 1 closes it.
VXEXPORT int32_t Vxi_GetPoleParameter(int32_t model, int32_t shape, float* topRatio, int32_t* sides,
                                      int32_t* capSwitch);
VXEXPORT int32_t Vxi_SetPoleParameter(int32_t model, int32_t shape, const float* topRatio, int32_t sides,
                                      int32_t capSwitch);
// Ring: inner ratio 0..0.99, divisions 2..40 and 2..80, tube and axis
// angle ranges in degrees (normalised), section switch 1 closes the cuts.
VXEXPORT int32_t Vxi_GetRingParameter(int32_t model, int32_t shape, float* innerRatio, int32_t* tubeDivisions,
                                      int32_t* axisDivisions, float* tubeStart, float* tubeEnd, float* axisStart,
                                      float* axisEnd, int32_t* sectionSwitch);
VXEXPORT int32_t Vxi_SetRingParameter(int32_t model, int32_t shape, const float* innerRatio, int32_t tubeDivisions,
                                      int32_t axisDivisions, const float* tubeStart, const float* tubeEnd,
                                      const float* axisStart, const float* axisEnd, int32_t sectionSwitch);
// Wall: opening type 0 none, 1 door, 2 window; width, height, left edge and
// sill as fractions of the wall (stored as given, clamped by the next
// build); section switch; inner-offset switch.
VXEXPORT int32_t Vxi_GetWallParameter(int32_t model, int32_t shape, int32_t* openingType, float* width,
                                      float* height, float* left, float* sill, int32_t* sectionSwitch,
                                      int32_t* innerOffsetSwitch);
VXEXPORT int32_t Vxi_SetWallParameter(int32_t model, int32_t shape, int32_t openingType, const float* width,
                                      const float* height, const float* left, const float* sill,
                                      int32_t sectionSwitch, int32_t innerOffsetSwitch);
// Roof: type 0 hip, other gable; W, H, thickness, direction switch; stored
// unchanged.
VXEXPORT int32_t Vxi_GetRoofParameter(int32_t model, int32_t shape, int32_t* roofType, float* width, float* depth,
                                      float* thickness, int32_t* directionSwitch);
VXEXPORT int32_t Vxi_SetRoofParameter(int32_t model, int32_t shape, int32_t roofType, const float* width,
                                      const float* depth, const float* thickness, int32_t directionSwitch);
// ---- polygon patch and plug-in polygon ---------------------------------------
// Shapes of kind 0 and 11; -1401 for a shape of another kind. Set marks the
// shape for rebuild when a value differs from the stored one.
VXEXPORT int32_t Vxi_GetPolygonParameter(int32_t model, int32_t shape, int32_t* smoothing, int32_t* backFaces);
VXEXPORT int32_t Vxi_SetPolygonParameter(int32_t model, int32_t shape, int32_t smoothing, int32_t backFaces);
// The plug-in items of a kind-11 shape; a shape of another kind is left as
// it is (0). Set: name null gives the default name, text null none, the
// file at path (null, missing: none) is kept whole in the shape.
VXEXPORT int32_t Vxi_SetPlugin(int32_t model, int32_t shape, int32_t kind, const char* name, const char* text,
                               const char* path);
// Hands back kind, name and text (empty when none, or for another kind) and
// writes the kept file to path: 0, or the file's error (-11, -13) with an
// existing file at path left whole.
VXEXPORT int32_t Vxi_GetPlugin(int32_t model, int32_t shape, int32_t* kind, char** name, char** text,
                               const char* path);
// The plug-in number, -1 without one (or for another kind).
VXEXPORT int32_t Vxi_GetPluginID(int32_t model, int32_t shape);

// ---- sphere ------------------------------------------------------------------
// Divisions 2..50 (latitude) and 2..80 (longitude); latitudes in either
// order, kept within -90..90; longitudes normalised to a range of at most a
// turn. -1401 for a shape of another kind.
VXEXPORT int32_t Vxi_GetSphereParameter(int32_t model, int32_t shape, int32_t* latitudeDivisions,
                                        int32_t* longitudeDivisions, float* upper, float* lower, float* start,
                                        float* end, int32_t* section);
VXEXPORT int32_t Vxi_SetSphereParameter(int32_t model, int32_t shape, int32_t latitudeDivisions,
                                        int32_t longitudeDivisions, const float* latitude1, const float* latitude2,
                                        const float* start, const float* end, int32_t section);

// ---- cylinder and cone ----------------------------------------------------------
// Top ratio 0..1 (0: cone), divisions 2..80, angles normalised; -1401 for a
// shape of another kind.
VXEXPORT int32_t Vxi_GetCylinderParameter(int32_t model, int32_t shape, float* topRatio, int32_t* divisions,
                                          float* start, float* end, int32_t* section);
VXEXPORT int32_t Vxi_SetCylinderParameter(int32_t model, int32_t shape, const float* topRatio, int32_t divisions,
                                          const float* start, const float* end, int32_t section);

// ---- bitmaps (BMP) -------------------------------------------------------------
// An engine file stream (engine-internal; the main program has none to pass).
#ifdef __cplusplus
class Vxc_File;
#else
typedef struct Vxc_File Vxc_File;
#endif
// Width, height, bit count and the file size stated in the header of a BMP
// file (width, height and size are 0 unless read). 0; -11 cannot open, -19
// not a bitmap, -12 short file, -14 seek failure.
VXEXPORT int32_t Vxi_GetBmpSize(const char* fileName, int32_t* width, int32_t* height, int32_t* bitCount,
                                int32_t* fileSize);
// Reads both headers from the stream's position and leaves it at the
// palette. Outputs are 0 unless read; the colour count is the palette's
// (colours used, or 2^bits) below 24 bits. 0; -12 no stream, at its end or
// ends in the headers; -2200 not a bitmap or inconsistent headers; -2203
// width or height not within 1..32767.
VXEXPORT int32_t Vxi_GetBmpHeader(Vxc_File* stream, int16_t* width, int16_t* height, int16_t* bitCount,
                                  int32_t* colorCount, int32_t* compression);
// Reads an uncompressed 1-, 4-, 8- or 24-bit picture from the stream's
// position into `pixels` (bufferBytes of room): width x height x 4 bytes of
// red, green, blue, 255, top row first. 0; the header's codes; -2201
// compressed; -2202 another bit count; -16 no buffer; -2203 buffer too
// small; -2200 a palette index beyond the palette; -12 the file ends early.
VXEXPORT int32_t Vxi_GetBmpData(Vxc_File* stream, int16_t* width, int16_t* height, uint8_t* pixels,
                                int32_t bufferBytes);
// Writes an 8- or 24-bit BMP reduced by `factor` (ceil(width / factor) by
// ceil(height / factor)): 8-bit pictures sample every factor-th pixel of
// every factor-th row, 24-bit pictures average each block. The destination
// is replaced only when the whole copy was written. 0; -11 cannot open or
// create; -12 not a bitmap or short; -2201 compressed; -2202 another bit
// count; -2203 factor below 1 or a bad size.
VXEXPORT int32_t Vxi_ThinningBMP(const char* source, const char* destination, int16_t factor);

// ---- background picture ------------------------------------------------------------
// One BMP picture drawn centred behind the perspective view (area 3) while
// the background switch is on; above a zoom of 1 a half-size copy is drawn.
// Loads the picture when the name differs from the current one and switches
// the picture on. 0; a picture that cannot be read is kept switched on
// without pixels and gives -11 (cannot open), -12, -2200 .. -2203 or -16.
VXEXPORT int32_t Vxi_SetBackImage(const char* fileName);
// Reads the picture as SetBackImage would, into a picture of its own: the
// background stays as it is. 0, or the code SetBackImage would give.
VXEXPORT int32_t Vxi_CheckBackImage(const char* fileName);
// Draws the picture into the current area now; 0.
VXEXPORT int32_t Vxi_DrawBackImage(void);
// Switches the picture off and forgets it; 0.
VXEXPORT int32_t Vxi_ClearBackImage(void);
// Sets the switch and the mode value (a value kept for the main program;
// null pointers leave them) and the name, without loading it; 0.
VXEXPORT int32_t Vxi_SetBackInfo(const int32_t* on, const int32_t* mode, const char* fileName);
// The switch, the mode value and the name; with the picture off 0, 0 and
// "NONAME.BMP"; 0.
VXEXPORT int32_t Vxi_GetBackInfo(int32_t* on, int32_t* mode, char** fileName);
// Width and height of the image being drawn (the half-size copy while
// zoomed in); 0 and 0 while the picture is off; 0.
VXEXPORT int32_t Vxi_GetBackImageSize(int16_t* width, int16_t* height);

// ---- GIF images ----------------------------------------------------------------
// 0 for a GIF87a file, 1 for GIF89a; -11 cannot open, -12 fewer than six
// bytes, -2200 another signature or version. Every result, 0 and 1 too, is
// stored in the last-error word.
VXEXPORT int32_t Vxi_CheckGIFFormat(const char* fileName);
// Rewrites a GIF file (onto itself too) with its transparent colour chosen
// by mode: 0 none; 1 with option 1 the last pure black palette entry (the
// source's own when there is none); otherwise the source's own. Written as
// GIF87a without a transparent colour, else GIF89a. The destination is
// replaced only when the whole file was written. 0; -11 cannot open or
// create, -2200 the source is no readable GIF.
VXEXPORT int32_t Vxi_ConvertGIFFormat(const char* source, const char* destination, int32_t mode, int32_t option);

// ---- joystick ------------------------------------------------------------------
// Joystick 0 is /dev/input/js0 (or js0 in the folder that the environment
// variable VXENG_JOYSTICK_DIR names). Raw axis values run from 0 to 65535 (centre
// 32768); triples are x, y, z. The reading routines give -2700 when the
// joystick cannot be opened or read, with the outputs left as they were.
VXEXPORT int32_t Vxi_GetJoystickNum(void);  // joysticks counted from 0 to the first missing
VXEXPORT int32_t Vxi_GetJoystickCaps(int32_t* min, int32_t* max, int16_t* buttonCount);  // min[3], max[3]
VXEXPORT int32_t Vxi_GetJoystickVal(int32_t* position, int32_t* buttons);                // position[3]
// Stores the calibration (each a triple; null reads as zeros); throttle is
// stored as 1 when non-zero. 0.
VXEXPORT int32_t Vxi_SetJoyCalibrate(const int32_t* min, const int32_t* max, const int32_t* origin,
                                     const int32_t* threshold, int32_t throttle);
VXEXPORT int32_t Vxi_GetJoyCalibrate(int32_t* min, int32_t* max, int32_t* origin, int32_t* threshold,
                                     int32_t* throttle);
// Calibrates from the joystick: its ranges, its present position as the
// origin, dead bands of 1024 on x and y (z's kept), throttle off. Without
// a joystick the calibration stays. 0.
VXEXPORT int32_t Vxi_ResetJoyCalibrate(void);
// The normalised position: x and y from -1 to 1, 0 inside the dead band
// round the origin (edges included), below it (raw - low edge) / low edge,
// above it (raw - high edge) / (max - high edge); a side without a span
// reads 0. z with the throttle on: 1 below min, 0 above max, else
// (max - raw) / max; with it off 0.5. Buttons as read. 0 or -2700.
VXEXPORT int32_t Vxi_GetJoystickPos(float* x, float* y, float* z, int32_t* buttons);

// ---- AVI recording ---------------------------------------------------------------
// One recording at a time, written as an AVI file through libavformat: full
// 24-bit frames (bottom-up DIB rows) or frames compressed by an encoder of
// libavcodec (in 4:2:0, an odd last column or row left out). The video
// libraries are loaded with the engine's video module (libvxeng_video.so.2,
// beside the engine) when the first recording starts, never before. Frames
// are the pictures of a drawing area (0..3) as last drawn; the first one
// fixes the video's size. The file takes its name when
// the recording ends complete, so an unfinished or failed recording leaves
// an existing file as it was and no new one.

// Features of an encoder, and the choices of an options record made.
#define VX_VIDEO_QUALITY   1  // a quality from 0 to 10000
#define VX_VIDEO_DATARATE  2  // a data rate in bytes a second
#define VX_VIDEO_KEYFRAMES 4  // a key frame every n frames

// An encoder offered for recordings.
typedef struct VxVideoCodec {
    char    name[32];          // encoder name ("rawvideo", "mjpeg", "mpeg4", "libx264", ...)
    char    codec[32];         // the format it writes ("rawvideo", "mjpeg", "mpeg4", "h264", ...)
    char    description[128];  // the encoder's own long name
    int32_t features;          // VX_VIDEO_* the encoder takes
} VxVideoCodec;

// The compression of a recording. Handed to the options handler cleared to
// zero. An empty codec records full frames.
typedef struct VxVideoOptions {
    char    codec[32];       // an encoder name of the offered list
    int32_t flags;           // VX_VIDEO_* chosen
    int32_t quality;         // 0 (smallest) to 10000 (best)
    int32_t bytesPerSecond;  // data rate
    int32_t keyFrameEvery;   // a key frame every n frames (n >= 1)
} VxVideoOptions;

// Asks the user for the compression of a recording about to start, from the
// `count` encoders offered: 1 after a choice (written into `options`), 0
// when the user cancelled; anything else is a failure.
typedef int32_t (*VxVideoOptionsHandler)(const VxVideoCodec* codecs, int32_t count, VxVideoOptions* options,
                                         void* user);
// Installs the handler that the start of a recording asks (null removes
// it; without one every recording is made of full frames).
VXEXPORT void    Vxi_SetVideoOptionsHandler(VxVideoOptionsHandler handler, void* user);

// 0 when recording can start; 1 when the user cancelled the compression
// choice (no failure: nothing is created); -2800 when a recording is
// running, the rate is not positive, the video libraries cannot be loaded
// (the message names the missing library), the area's picture cannot be
// read, the file cannot be created, the choice failed or names no offered
// encoder, or the encoder cannot be opened. A window area keeps its frames
// for the recording until it ends (see Vxi_KeepAreaPicture).
VXEXPORT int32_t Vxi_InitAVIRecording(const char* fileName, int32_t area, int32_t rate);
// Appends the area's picture as frame `frame` (0, 1, 2, ... in order). 0;
// -2801 without a recording, for another frame number, a picture of another
// size, or one that cannot be read, encoded or written (after the last two
// the recording ends without a file).
VXEXPORT int32_t Vxi_WriteAVIFrame(int32_t area, int32_t frame);
// Ends the recording (none running: nothing to do). 0; -2801 when the file
// could not be completed.
VXEXPORT int32_t Vxi_TerminateAVIRecording(void);


// ---- textures -------------------------------------------------------------------
// A texture is an index into the texture table: an image (shared by every
// texture made from the same file) and its mapping. Projections: 0 planar,
// 1 cylinder, 2 sphere, 3 box with scaleX/scaleY as repeat counts; 4..7 the
// same with them as the size of one image. Axis 0 Z, 1 Y, 2 X. Switch bits:
// 1 shading, 2 black as transparent, 4 decal. Flip bits: 1 horizontal,
// 2 vertical. Rotation 0, 90, 180 or 270 degrees.
// A texture index given to a shape or face belongs to it; handing one that
// another shape or face holds gives that one a copy.
// Model, shape and face exports: -2 bad model, -3 bad shape or face.
// A new texture on the image of the file: its index; -2000 the image cannot
// be loaded, -16 no memory.
VXEXPORT int32_t Vxi_CreateTexture(const char* fileName);
VXEXPORT int32_t Vxi_DeleteTexture(int32_t texture);  // 0, -2
// 0; -2 no texture, -2002 projection, -2003 axis, -2004 negative size
// (-2006 for projection 4).
VXEXPORT int32_t Vxi_SetTextureInfo(int32_t texture, int32_t projection, int32_t axis, float scaleX, float scaleY,
                                    int32_t switches, int32_t flip, float rotation);
VXEXPORT int32_t Vxi_GetTextureInfo(int32_t texture, int32_t* projection, int32_t* axis, float* scaleX,
                                    float* scaleY, int32_t* switches, int32_t* flip, float* rotation);
VXEXPORT int32_t Vxi_SetTextureMode(int32_t mode);  // 0 or 1; -2001 otherwise
VXEXPORT int32_t Vxi_GetTextureMode(int32_t* mode);
VXEXPORT int32_t Vxi_GetTextureFilename(int32_t texture, char** fileName);  // 0, -2
// Another image file for the texture: reloaded in place when no other
// texture shares the image (0), else the texture moves to the file's image
// (its index). -2, -2000, -16.
VXEXPORT int32_t Vxi_ChangeTextureImage(int32_t texture, const char* fileName);
// Textures whose image file was not found: the first / next texture index
// and the image's file name; -1 and an empty text when there is none.
VXEXPORT int32_t Vxi_GetUnloadedImageTop(char** fileName);
VXEXPORT int32_t Vxi_GetUnloadedImageNext(char** fileName);
// The file at `position` (from 0) among the pictures and sounds the last
// Vxi_LoadFile could not read, in the order they were met: its path (stored
// form), what it was for (`kind`) and the reader's code (`error`). Kinds:
// 1 a texture's image found but not readable as a picture (empty, cut
// short, no BMP the reader takes), or there but not to be opened (a folder,
// a pipe or device, no permission: -11), which stays unloaded under that
// path;
// 2 the background picture, found but not readable as a picture, or found
// nowhere (`fileName` the name the scene stores, `error` -1) or there but
// not to be opened (a folder, a pipe or device, no permission: -11), which
// keeps its name and its switch and draws nothing; 3 a picture the file
// carries that cannot be taken out of it: its archive is damaged (-12) or
// its bytes are neither an archive nor the whole picture (-2000), or there
// was no folder to take it out into or it could not be written there (-11:
// the first folder of search-path row 0 was empty or not there, or its disk
// refused the file): `fileName` is its carried name, and no file is written
// for it; 4 a sound
// the file carries that cannot be taken out of it, as 3; 5 a sound of a
// part's action found nowhere (-1), not to be opened (-11) or found but no
// whole wave file that plays (empty, cut short, no wave: -2000), which
// keeps its name and its event switch (the last plays what it can). Only
// sounds whose event is switched on are named. Other codes: -2000,
// -2200 .. -2203, -16, -12. The load went on without it. 0; -1 no file at
// that position (the end of the list, no error).
VXEXPORT int32_t Vxi_GetUnreadImage(int32_t position, char** fileName, int32_t* kind, int32_t* error);
// For the carried picture or sound (kind 3 or 4) at `position` of the list
// above: the file the scene uses in its place, one of the same name that
// the search paths found while the scene was read (stored form); an empty
// text when it found none. 0; -1 no file at that position.
VXEXPORT int32_t Vxi_GetUnreadImageStandIn(int32_t position, char** fileName);
VXEXPORT int32_t Vxi_GetShapeTexture(int32_t model, int32_t shape);  // texture, -1 none
VXEXPORT int32_t Vxi_SetShapeTexture(int32_t model, int32_t shape, int32_t texture);
VXEXPORT int32_t Vxi_CalcShapeTexture(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_RemoveShapeTexture(int32_t model, int32_t shape);
VXEXPORT int32_t Vxi_BackupShapeTexture(int32_t model, int32_t shape);
// restore 1: the backed-up textures come back; 0: the backup is dropped.
VXEXPORT int32_t Vxi_RestoreShapeTexture(int32_t model, int32_t shape, int32_t restore);
// Parts exports: -2 bad parts (or texture).
VXEXPORT int32_t Vxi_SetPartsTexture(int32_t parts, int32_t texture);
VXEXPORT int32_t Vxi_CalcPartsTexture(int32_t parts);
VXEXPORT int32_t Vxi_RemovePartsTexture(int32_t parts);
VXEXPORT int32_t Vxi_ClearUnloadedTexture(int32_t parts);
VXEXPORT int32_t Vxi_BackupPartsTexture(int32_t parts);
VXEXPORT int32_t BackupPartsTexture(int32_t parts);
VXEXPORT int32_t Vxi_RestorePartsTexture(int32_t parts, int32_t restore);
VXEXPORT int32_t RestorePartsTexture(int32_t parts, int32_t restore);
VXEXPORT int32_t Vxi_SetPrimitiveTexture(int32_t model, int32_t shape, int32_t face, int32_t texture);
VXEXPORT int32_t Vxi_GetPrimitiveTexture(int32_t model, int32_t shape, int32_t face);  // texture, -1 none
VXEXPORT int32_t Vxi_CalcPrimitiveTexture(int32_t model, int32_t shape, int32_t face);
VXEXPORT int32_t Vxi_RemovePrimitiveTexture(int32_t model, int32_t shape, int32_t face);
VXEXPORT int32_t Vxi_BackupPrimitiveTexture(int32_t model, int32_t shape, int32_t face);
VXEXPORT int32_t Vxi_RestorePrimitiveTexture(int32_t model, int32_t shape, int32_t face, int32_t restore);

// ---- colour files, thumbnails and used-file lists -------------------------------
// A colour file (.qvc) holds one colour behind an optional thumbnail: the
// data begin at byte `offset` (the thumbnail's size, 0 without one).
// Saving keeps the first `offset` bytes of the file (the thumbnail written
// before) and replaces the rest with the 64-byte header, the version 10,
// the 68-byte record and the name (cut to 31 bytes as the colour table
// keeps it). 0; -3 no record; -11 cannot open; -14 the file holds fewer
// than `offset` bytes; -13 cannot write (the old file stays whole).
VXEXPORT int32_t Vxi_SaveColorFile(const char* fileName, int32_t offset, const ColorValues* values, const char* name);
// Reads the record and the name (an empty name gives ""). 0; -3 no record;
// -11; -14; -12 short file; -2303 the data do not begin with a file header
// (text without control characters: a file of zeros, a picture read from
// its start); -2000 a damaged name. The outputs change only on success.
VXEXPORT int32_t Vxi_LoadColorFile(const char* fileName, int32_t offset, ColorValues* values, char** name);
// Starts `target` with a copy of the bitmap: exactly as many bytes as the
// bitmap's file-size field (offset 2) says; the scene, parts or colour
// writer then appends behind it with that size as the offset. 0; -11
// either file cannot be opened; -12 the bitmap is shorter than its field;
// -13 cannot write (the old target stays whole).
VXEXPORT int32_t Vxi_SaveThumbnail(const char* bitmap, const char* target);
// Writes the texture and sound lists of the parts' subtree: "%d\n" the
// count, then per file "%6d  %s\n" (image index and stored name; position
// and resolved path, then the switched-on sounds found nowhere by their
// stored names). 0; -2 parts not in use; -11; -13.
VXEXPORT int32_t Vxi_GetUsingFileList(int32_t parts, const char* textureList, const char* soundList);
// The same with a texture list for VRML output: each used image once, in
// texture order, as "\"name\" \"switch\" \"copy\"\n", the third column the
// name the world's urls give the image's copy: the image's name, or with
// rename 1 "qvtex_<image>.bmp" for a name holding a byte of 0x80 or above
// (behind its search folder); a file name that another picture of the
// world (or the shown background picture) already has is listed with
// "_2", "_3"... before its extension, and a file shown twice by one name.
// Its sound list names each file once (one reached by two names too); a
// file whose copy the world's urls name otherwise than the file (a name
// that another sound file of the world already has, with "_2", "_3"...
// before its last period) is listed as "\"file\" \"copy\"\n", a '"' within
// either written twice; the others as in the plain list. A switched-on
// sound found nowhere, which the world names all the same, follows them as
// "\"name\"\n" (its stored name alone): no copy is made of it.
VXEXPORT int32_t Vxi_GetUsingFileListForVRML(int32_t parts, const char* textureList, const char* soundList,
                                             int32_t rename);
// Points every used image (sound file of a used action that resolves) of
// the subtree at the folder (ending in a backslash) + its base name. 0, -2.
VXEXPORT int32_t Vxi_ChangeTexturePath(int32_t parts, const char* folder);
VXEXPORT int32_t Vxi_ChangeSoundPath(int32_t parts, const char* folder);
// Points the used image `image` of the subtree (its number in the texture
// list) at fileName, as it stands and without reading it. 0; -2 parts not
// in use or an image the subtree does not use.
VXEXPORT int32_t Vxi_ChangeTextureFile(int32_t parts, int32_t image, const char* fileName);
// Points every event sound of a used action of the subtree that is named
// `file` or resolves to it (a path of the sound list) at fileName. 0; -2.
VXEXPORT int32_t Vxi_ChangeSoundFile(int32_t parts, const char* file, const char* fileName);
// Points every file name the engine holds that lies in the folder `from`
// (stored form: the pictures of the image table, read or not, the
// background picture, the sounds of every action, also of what is cut or
// copied) at the same name in the folder `to`, as it stands and without
// reading it: for files moved into another folder (the host's work folder
// made anew under another name). The number of names changed.
VXEXPORT int32_t Vxi_ChangeFileFolder(const char* from, const char* to);
// The owners of the pictures and sounds the scene names: where a file's
// bytes are had when no file of its name is on the disk. A scene or parts
// file owns, by its entry for exactly that name, each file a load took out
// of it or named without taking it out (Vxi_OwnTakenOutFiles), and each
// file a save carried in it (Vxi_OwnCarriedFiles), as long as it holds the
// bytes it held then; a save carries a file found nowhere on the disk, or
// one the scene holds unread, from its owners (the newest first), and the
// name finds nothing else. `carrier` is the file (stored form; a path that
// leads to a descriptor the host holds open will do) and `offset` where
// its data begin. The number of names owned.
VXEXPORT int32_t Vxi_OwnTakenOutFiles(const char* carrier, int32_t offset);
VXEXPORT int32_t Vxi_OwnCarriedFiles(const char* carrier, int32_t offset);
// Forgets every owner (the scene that named the files goes). 0.
VXEXPORT int32_t Vxi_ForgetFileOwners(void);
// Every picture of the image table, the background picture and every event
// sound of an action that the engine holds unread under a name that
// `carrier` owns: its bytes are written into `folder` under the name's own
// last part, the name (everywhere the engine holds it, and its owners) is
// pointed at that file, and the picture is read. A name whose owners no
// longer have its bytes stays as it is. The number taken out, each listed
// by Vxi_GetTakenOutFile; -11 or -13 when a file cannot be written in
// `folder` (Vxi_GetLastWriteError tells why; what was taken out before
// stays taken out).
VXEXPORT int32_t Vxi_TakeOutOwnedFiles(const char* carrier, const char* folder);
// The bytes the owners of the name `name` have, handed back in `bytes`
// (for a copy of a file gone from the disk); `unread` (when given) is set
// to 1 when the engine holds that name and holds it nowhere read (a
// picture, the background picture or a sound it never had: saves go
// without it and keep its name), else 0. 0; -11 no owner, or no owner's
// file can be opened; -12, -2000 no owner has the bytes it had; -16 no
// memory.
VXEXPORT int32_t Vxi_ReadOwnedFile(const char* name, char** bytes, int32_t* unread);
// Writes the bytes the owners of the name `name` have into the file `file`
// (written beside it and renamed over it). 0; -11 no owner, or `file`
// cannot be made; -12, -2000 no owner has the bytes it had; -13 a write
// failed.
VXEXPORT int32_t Vxi_WriteOwnedFile(const char* name, const char* file);


// ---- DXF import ---------------------------------------------------------------------
// Reads the 3DFACE entities (faces 1), closed 3D polylines (polylines 1),
// polygon and polyface meshes (meshes 1) of a DXF file's ENTITIES section
// into a new child parts of `parts` showing one new model, both named after
// the file name's last component. The triangles go into polygon-patch
// shapes, one per run of entities of one kind and layer (named after the
// layer), a run split when its shape holds more than 1,000 faces; each shape
// is fitted to the unit box. Lengths are in `unit` (0 mm, 1 cm, 2 m, 3 inch),
// converted to the current unit. The new parts; -2400 the file cannot be
// opened, has no ENTITIES section ended by ENDSEC, or holds a cut-off or
// damaged entity (a mesh whose counts do not match its vertices, a face
// record naming a vertex it does not have); -2401 no entity of the chosen
// kinds (nothing is created); -1814 a unit outside 0..3; -2 a bad parts;
// -16. Lines may end in LF, CR LF or CR and be of any length.
VXEXPORT int32_t Vxi_DXFRead(const char* fileName, int32_t faces, int32_t polylines, int32_t meshes, int32_t unit,
                             int32_t parts);

// ---- attributes ------------------------------------------------------------------
// An attribute: a text of up to 256 bytes (the main program's four fixed
// fields), a totals flag and the names of linked object files, linked to
// one model. Attributes are known by their slot; a slot outside the table
// or without an attribute gives -2, a bad model -2.
VXEXPORT int32_t Vxi_CreateAttribute(void);  // the new slot; -17 when none can be made
// Links model and attribute both ways (earlier links of either go); 0.
VXEXPORT int32_t Vxi_AddAttribute(int32_t model, int32_t attribute);
// When linked: unlinked, text, flag and object names cleared (the slot
// stays taken). The attribute.
VXEXPORT int32_t Vxi_DeleteAttribute(int32_t attribute);
VXEXPORT int32_t Vxi_GetAttribute(int32_t attribute, char** text, int32_t* flag);  // the attribute
VXEXPORT int32_t Vxi_SetAttribute(int32_t attribute, const char* text, int32_t flag);  // 0
// When linked: text and flag cleared; unlinked when no object name is left.
VXEXPORT int32_t Vxi_DelAttributeInf(int32_t attribute);
VXEXPORT int32_t Vxi_GetObjectNum(int32_t attribute);
VXEXPORT int32_t Vxi_GetObject(int32_t attribute, int32_t position, char** name);  // 0; -3
// Appends the name (position unused); 0; -16; -18 when 65535 are held.
VXEXPORT int32_t Vxi_SetObject(int32_t attribute, int32_t position, const char* name);
// When linked: object names removed; unlinked when the text is empty.
VXEXPORT int32_t Vxi_DelObejectInf(int32_t attribute);
VXEXPORT int32_t Vxi_GetAttributeIndex(int32_t model);  // the model's attribute, -1 none
// The attribute file of a parts subtree: per parts whose model's attribute
// has the totals flag 1, the line "\"%256.256s\"\n". 0; -2 bad parts; -11
// the file cannot be made (also for an empty name); -13 a write failed.
VXEXPORT int32_t Vxi_AttributeInfFileOut(int32_t parts, const char* fileName);
VXEXPORT int32_t Vxi_GetPartsToAttributeInf(int32_t parts, FILE* stream);

// ---- part actions, sounds and the engine clock --------------------------------------
// The action of a model: -2 bad model, -2600 the model has no action.
// Events: 0 forward start, 1 forward end, 2 return start, 3 return end.
VXEXPORT int32_t Vxi_CheckAction(int32_t model);      // 1 no action, 0 one
// A new action (play type 3, repeat 1, one key at 0), replacing any; 0.
VXEXPORT int32_t Vxi_CreateNewAction(int32_t model);
VXEXPORT int32_t Vxi_DeleteAction(int32_t model);     // 0
// 1..65535 keys (more: all fresh, fewer: the first kept); play type 3,
// repeat 1. 0; -3 for a count outside 1..65535.
VXEXPORT int32_t Vxi_SetActionNum(int32_t model, int32_t count);
VXEXPORT int32_t Vxi_GetActionNum(int32_t model);
// Key min(key, count - 1) (the first key of an action without keys); 0.
VXEXPORT int32_t Vxi_SetActionOffset(int32_t model, int32_t key, const float* time, const float* position,
                                     const float* rotation, const float* size);
VXEXPORT int32_t Vxi_GetActionOffset(int32_t model, int32_t key, float* time, float* position, float* rotation,
                                     float* size);
// The offset blended between the keys around the time; 0.
VXEXPORT int32_t Vxi_GetActionOffsetByTime(int32_t model, double time, float* position, float* rotation,
                                           float* size);
// Play type 1 return, 2 round trip, 3 stop; repeat 0 endless (16 bits).
VXEXPORT int32_t Vxi_SetActionType(int32_t model, int32_t playType, int32_t repeat);
VXEXPORT int32_t Vxi_GetActionType(int32_t model, int32_t* playType, int16_t* repeat);
VXEXPORT int32_t Vxi_SetSoundSwitch(int32_t model, int32_t on);  // 0
VXEXPORT int32_t Vxi_GetSoundSwitch(int32_t model);              // 1 or 0
// The event's switch and wave file (resolved through the search paths; a
// file that is not found switches the event off). 0; -2 event not 0..3.
VXEXPORT int32_t Vxi_SetSound(int32_t model, int32_t event, int32_t on, const char* fileName);
VXEXPORT int32_t Vxi_SetSoundForC(int32_t model, int32_t event, int32_t on, const char* fileName);
VXEXPORT int32_t Vxi_GetSound(int32_t model, int32_t event, int32_t* on, char** fileName);
// Toggles the action of the parts after those of its route targets; 0.
VXEXPORT int32_t Vxi_QueAction(int32_t parts);
// Parts 0: every parts stops, action offsets on again; else the parts stops.
VXEXPORT int32_t Vxi_StopAction(int32_t parts);
// 0 stopped, 1 forward, 2 held, 3 back; -1 no model or no action.
VXEXPORT int32_t Vxi_GetActionStatus(int32_t parts);
VXEXPORT int32_t Vxi_NeglectActionOffset(int32_t parts);  // drawn at its own offset; 0
// The content-flag word (1 attribute text, 2 attribute, 4 action, 8 inline,
// 0x10 anchor, 0x20 routes, 0x40 sensors) of the subtree; recompute 1
// computes the words of the subtree afresh.
VXEXPORT int32_t Vxi_CheckProfile(int32_t parts, int32_t recompute);
// Plays a wave file (with wait until it ends); 0 played, 1 not. Without a
// sound device the engine plays silently.
VXEXPORT int32_t Vxi_PlaySound(const char* fileName, int32_t wait);
VXEXPORT int32_t Vxi_GetCurrentTime(double* now);  // wall clock in seconds; 0
VXEXPORT int32_t Vxi_SetCurrentTime(void);         // engine clock = wall clock; 0
VXEXPORT int32_t Vxi_GetDisplayTime(double* clock);
VXEXPORT int32_t Vxi_SetDisplayTime(double clock);

// ---- action routes -------------------------------------------------------------------
// A parts toggles the actions of its route targets with its own. Every parts
// argument must be in use (-2). Counts are 16-bit.
VXEXPORT int32_t Vxi_GetActionRouteNum(int32_t parts);
VXEXPORT int32_t Vxi_GetActionRoute(int32_t parts, int32_t position);  // target; -1 bad position
VXEXPORT int32_t Vxi_clearActionRoute(int32_t parts);                  // 0
// Appends the target unless listed; the count. -2 when the route would lead
// back to the parts (itself or around a loop).
VXEXPORT int32_t Vxi_addActionRoute(int32_t parts, int32_t target);
VXEXPORT int32_t Vxi_delActionRouteByIndex(int32_t parts, int32_t target);       // the count
VXEXPORT int32_t Vxi_delActionRouteByPosition(int32_t parts, int32_t position);  // the count; -1
// 1 when a is b or a can be reached from b along routes, else 0.
VXEXPORT int32_t Vxi_checkLoopActionRoute(int32_t a, int32_t b);

// ---- parts listing -------------------------------------------------------------------
// Writes the listing of the subtree: per parts "P%-10d|P%-10d|%30.30s|%d\n"
// (parent, parts, name, 1 when lines follow below it), and for a parts
// with a model "P%-10d|M%-10d|%30.30s|0\n" (parts, model, model name);
// the listed parts is its own parent. 0; -2; -11 the file cannot be made
// (also for an empty name); -13 a write failed.
VXEXPORT int32_t Vxi_PartsDirInfFileOut(int32_t parts, const char* fileName);
VXEXPORT int32_t Vxi_GetPartsDirectoryInf(int32_t parts, int32_t parent, FILE* stream);
// -1 when b lies below a, 1 otherwise (b == a too); -2.
VXEXPORT int32_t Vxi_PartsLevelChk(int32_t a, int32_t b);

// ---- VRML 2.0 output ---------------------------------------------------------------
// Writes the subtree of a parts (the whole scene for parts 0, with every
// registered viewpoint) as a VRML 2.0 world. The world's folder is the folder
// of fileName (the current folder for a name without one); the search paths
// play no part.
// resourceFlags: 0x800 a texture folder, 0x1000 a sound folder, 0x2000 a
// script folder is given (a relative folder counts from the world's folder;
// inline files go into the script folder); they are also ORed into the VRML
// option word. Without a folder a resource lies in the world's folder. Every
// url leads from the file that names it to the resource, with "../" steps
// where needed. imageExtension: 0 ".jpg", 1 ".bmp", 2 ".gif", 3 ".png" in
// texture urls. Script nodes (option 0x400) are written only for classes
// whose file exists where the url leads, else the prototypes. All or
// nothing: 0; -2 a parts not in use; -11 a file (also an inline file)
// cannot be created; -13 a write failed; -2900 an action script's text is
// missing from the installation. After a failure no file of the world is
// written and an earlier file of the same name stays as it was.
VXEXPORT int32_t Vxi_SaveVRMLFile(int32_t parts, const char* fileName, int32_t resourceFlags,
                                  const char* textureFolder, const char* soundFolder, const char* scriptFolder,
                                  int32_t imageExtension);
// Indentation of VRML output on with 1, off otherwise (initially on). 0.
VXEXPORT int32_t Vxi_SetIndentMode(int32_t mode);

// ---- ray-trace and DirectX outputs ----------------------------------------------
// The subtree of a parts (parts 0: the whole scene, with every view and every
// light that is on; else the current view and the default light) as a scene
// file of the outside ray-tracing renderer: binary when the name ends in
// ".qvb" (any case), else text. Texture images (and the background picture)
// are copied into a folder named like the file without its extension; the
// binary form packs them into the file. The file is replaced only when
// every write succeeded and, in the binary form, every picture the scene
// holds read was packed. 0; -2 bad parts; -11 the file, or the folder for
// the images its text form names, cannot be made, or its name has no
// extension; -12 a picture the scene holds read (a texture's, or the
// background picture shown) cannot be read or packed into the binary form
// (named by Vxi_GetFailedCopy; the old file stays whole); -13 a write
// failed.
VXEXPORT int32_t Vxi_RaytraceFileOut(int32_t parts, const char* fileName, int32_t width, int32_t height);
// The subtree as a DirectX text file: header, the colours' and textures'
// materials, and nested frames with one mesh per face. Results as above.
VXEXPORT int32_t Vxi_XFileOut(int32_t parts, const char* fileName);
// The picture at `position` (from 0) among those the last ray-trace or
// DirectX output could not copy into the folder beside it or pack into its
// file, in the order they were tried: its file name (stored form), why
// (`kind` 1 it could not be read, 2 its copy could not be written, 3 it
// could not be packed: a picture whose archive the temporary folder has no
// room for is packed in memory) and the system's error number (`error`, 0
// when none told).
// The file is written all the same and names the picture, but for a binary
// ray-trace file that lacks a picture the scene holds read (-12). 0; -1 no picture
// at that position (the end of the list, no error).
VXEXPORT int32_t Vxi_GetFailedCopy(int32_t position, char** fileName, int32_t* kind, int32_t* error);
// ---- proximity sensors ---------------------------------------------------------------
// A sensor is a named box (centre and size, in the coordinates of its parts)
// that reacts to the viewer: kind 0 off, 1 toggles the target's action when
// the eye enters or leaves the box, 2 shows the target while the eye is
// inside, 3 hides it while the eye is inside. Target: a parts, or -1 for the
// sensor's own parts. Sensors are addressed by position in their parts'
// list; every parts argument must be in use (-2). Counts go out as unsigned
// 16-bit values. Sizes below 0.00001 are raised to 0.00001; a null or empty
// name gives the default name.
VXEXPORT int32_t Vxi_GetSensorNum(int32_t parts);
// Inserts a sensor at the position (clamped to 0..count) and sets it; the count.
VXEXPORT int32_t Vxi_AddSensor(int32_t parts, int32_t position, const char* name, const float* centre,
                               const float* size, int32_t kind, int32_t target);
VXEXPORT int32_t Vxi_AddSensorForC(int32_t parts, int32_t position, const char* name, const float* centre,
                                   const float* size, int32_t kind, int32_t target);
// Sets the sensor at the position (at or past the end: appends one); the
// count; a negative position changes nothing and gives 0.
VXEXPORT int32_t Vxi_SetSensor(int32_t parts, int32_t position, const char* name, const float* centre,
                               const float* size, int32_t kind, int32_t target);
VXEXPORT int32_t Vxi_GetSensor(int32_t parts, int32_t position, char** name, float* centre, float* size,
                               int32_t* kind, int32_t* target);  // 0; -1 bad position
// The new count; 65535 (nothing deleted) for a position outside the list.
VXEXPORT int32_t Vxi_DelSensor(int32_t parts, int32_t position);
VXEXPORT int32_t Vxi_SwapSensor(int32_t parts, int32_t a, int32_t b);  // 0; -1 bad position
// Tests the viewer's point (in the parts' coordinates) against the sensors
// of the subtree: mode 0 checks, mode 1 resets (every action stopped, every
// sensor outside, show and hide targets put in their outside state). Reads
// the content flags of the last Vxi_CheckProfile with recomputation. 0.
VXEXPORT int32_t Vxi_CheckSensor(int32_t parts, const float* point, int32_t mode);
// Selects a sensor of the current parts (-1 none); -1 for a position below
// -1 or not below the count. 0.
VXEXPORT int32_t Vxi_SetSelectSensor(int32_t position);
// The minimum (selector 0) or maximum (other) corner; 0; -1 bad position.
VXEXPORT int32_t Vxi_GetSensorBoundary(int32_t parts, int32_t position, int32_t selector, float* corner);

// ---- VRML anchors, inlines and settings ---------------------------------------------------
// Anchors (a url and a description, at most 255 and 30 bytes) and inlines
// (a url and an export flag) of models and shapes, for the VRML output. The
// engine stores urls and writes them out; it never opens them. Parts
// routines use the model the parts shows: -2 for a parts not in use or
// showing no model; model routines: -2 not a model, -3 not a shape of it.
VXEXPORT int32_t Vxi_SetPartsAnchor(int32_t parts, const char* description, const char* url);  // 0
VXEXPORT int32_t Vxi_GetPartsAnchor(int32_t parts, char** description, char** url);  // 0; -1 none
VXEXPORT int32_t Vxi_DeletePartsAnchor(int32_t parts);                                // 0
VXEXPORT int32_t Vxi_SetShapeAnchor(int32_t model, int32_t shape, const char* description, const char* url);
VXEXPORT int32_t Vxi_GetShapeAnchor(int32_t model, int32_t shape, char** description, char** url);
VXEXPORT int32_t Vxi_DeleteShapeAnchor(int32_t model, int32_t shape);
// Export flag 1: the object is written into the inline's file and
// referenced; 0: the inline's file stands for the object.
VXEXPORT int32_t Vxi_SetPartsInline(int32_t parts, const char* url, int32_t exportFlag);  // 0
// 0; -1 with the flag 0 when there is no inline.
VXEXPORT int32_t Vxi_GetPartsInline(int32_t parts, char** url, int32_t* exportFlag);
VXEXPORT int32_t Vxi_DeletePartsInline(int32_t parts);  // 0
VXEXPORT int32_t Vxi_SetShapeInline(int32_t model, int32_t shape, const char* url, int32_t exportFlag);
VXEXPORT int32_t Vxi_GetShapeInline(int32_t model, int32_t shape, char** url, int32_t* exportFlag);
VXEXPORT int32_t Vxi_DeleteShapeInline(int32_t model, int32_t shape);
// The VRML option word (initial 0xBBEE; bit 0x200 indentation): stored or
// handed out only when the switch is not 0. 0; the last-error word is kept.
VXEXPORT int32_t Vxi_SetVRMLOption(int32_t set, int32_t option);
VXEXPORT int32_t Vxi_GetVRMLOption(int32_t get, int32_t* option);
// Level-of-detail switch and two distances (initial 0, 50, 100), only kept.
VXEXPORT int32_t Vxi_SetLODInfo(int32_t lodSwitch, float distance1, float distance2);  // last error kept
VXEXPORT int32_t Vxi_GetLODInfo(int32_t* lodSwitch, float* distance1, float* distance2);
// A file name as a url and back (the VRML output's conversions). 0.
VXEXPORT int32_t Vxi_GetURLFromFile(const char* fileName, char** url);
VXEXPORT int32_t Vxi_GetFileFromURL(const char* url, char** fileName);
// Always 0: no url is looked up.
VXEXPORT int32_t Vxi_CheckExistURL(const char* url);

// ---- geometry helpers ------------------------------------------------------------------
// Points, directions and angles are three floats. Each clears the pending
// floating-point flags; 0, or -1812 when the line does not meet the plane or
// line. Pointers are not checked.
// The crossing of line 1 (p1, d1) with line 2, on line 1 (behind p1 too).
VXEXPORT int32_t Vxi_LineLineIntersect(const float* p1, const float* d1, const float* p2, const float* d2,
                                       float* out);
// The line meets the plane through q across axis 0, 1 or 2 (x = q.x, ...).
// Parallel: -1812, out is q with one coordinate moved onto the line.
VXEXPORT int32_t Vxi_LinePlaneIntersect(const float* p, const float* d, const float* q, int32_t axis, float* out);
// The line meets the plane q + s a1 + t a2.
VXEXPORT int32_t Vxi_LinePlaneIntersectEx(const float* p, const float* d, const float* q, const float* a1,
                                          const float* a2, float* out);
// Signed angle in degrees from a to b about n, both seen from o.
VXEXPORT int32_t Vxi_GetAngle(const float* o, const float* n, const float* a, const float* b, float* angle);
// Each coordinate to the nearest multiple of g (halves away from 0); g 0 copies.
VXEXPORT int32_t Vxi_AdjustToGrid(const float* p, float grid, float* out);
// Resizes a box along axis |k| (1 x, 2 y, 3 z) by dragging its high (k > 0)
// or low (k < 0) face to the point; the other face stays. Position out,
// size in and out; the new extent is snapped to the grid when it is not 0.
VXEXPORT int32_t Vxi_RelocateBySize(const float* position, const float* size, const float* axis,
                                    const float* lowFactors, const float* highFactors, int32_t k,
                                    const float* point, float grid, float* positionOut, float* sizeInOut);
// The rotation (degrees) after turning an object with rotation r0 and axes
// a0, a1, a2 by `angle` about its own axis k (0, 1, 2), snapped to `unit`
// degrees when that is not 0.
VXEXPORT int32_t Vxi_CalcRotAngle(const float* r0, const float* a0, const float* a1, const float* a2, int32_t k,
                                  float angle, float unit, float* out);
// The point at t between p1 and p2 on the smooth curve through p0..p3.
VXEXPORT int32_t Vxi_Complete(const float* p0, const float* p1, const float* p2, const float* p3, float t,
                              float* out);
// The vector turned by the rotation (degrees), in place.
VXEXPORT int32_t Vxi_GetRotatedVector(const float* rotation, float* vector);
// The zero-terminated text at block + offset handed to the caller.
VXEXPORT int32_t Vxi_GetStringFromLPSTR(const char* block, char** text, int32_t offset);
// 1 while the outside renderer runs (it holds an exclusive flock on
// $XDG_RUNTIME_DIR/TarvellaRender.lock, or without an absolute
// XDG_RUNTIME_DIR on TarvellaRender.lock in the user's private folder
// ${TMPDIR:-/tmp}/TarvellaRender-<uid>/), else 0. The last-error word is kept.
VXEXPORT int32_t Vxi_IsRenderRunning(void);
// ---- scene and parts files -------------------------------------------------------
// A scene file (.vxs, parts 0) or parts file (.qvm, any other parts) holds
// the subtree with its models, shapes, colours and textures, and the lights,
// views and draw settings (a parts file: the default light and the current
// view only). Its data begin at byte `offset`, behind an optional thumbnail.
// Save flags: 1 carry the used texture images (and the background picture),
// 2 carry the used sound files, 4 or 8 pack the carried files (LHA), 16
// write the older layout (version 8), 32 write the file even when a file to
// carry cannot be (it goes empty, a sound not found not at all, and is
// named by Vxi_GetUncarriedFile all the same; 0 is returned). Flags 16 and
// 32 are not written into the file.
// A carried file goes under its base name, numbered ("wood_2.bmp") when
// another file carried has that name or another name the scene keeps for a
// file the file does not carry (one it holds unread, one of a kind not
// carried, a sound switched off) has that base name: a reader looks every
// name up among the carried files first, so that each finds only its own
// file. The scene names the carried file by that name.
// Saving keeps the first `offset` bytes of the file (the thumbnail written
// before) and replaces the rest; the file is renamed into place only when
// everything was written. A file to carry that is found nowhere on the
// disk, or that the scene holds unread, is carried from its owners (the
// file that carries it, Vxi_OwnCarriedFiles), and a file that is no whole
// picture or wave (a sound cut short) is not carried. 0; -2 parts not in
// use; -11 cannot open, or a file to carry is not found (nor with its
// owners) or cannot be opened; -14 the file holds fewer than `offset`
// bytes; -13 cannot write (the old file stays whole); -12 a carried file
// cannot be read whole; -2000 a file to carry is no whole file of its kind,
// or its owners hold it no more as they did. A file to carry that fails is
// named by Vxi_GetUncarriedFile.
VXEXPORT int32_t Vxi_SaveFile(int32_t parts, const char* fileName, const char* comment, int32_t offset,
                              int32_t flags);
// The file at `position` (from 0) among those the last Vxi_SaveFile was to
// carry and could not, in the order they were met: a texture's picture that
// the scene holds read, the background picture shown or the sound of an
// event switched on, that is not found on the disk nor with its owners
// (`error` 2, ENOENT: its name as the scene holds it), cannot be opened or
// read whole, is no whole file of its kind (a picture or a wave cut short:
// `code` -2000, `error` 0), or is too large for the file (`error` the
// system's error number, 0 for a file whose size changed while it was read:
// its path); one its owners hold no more as they did (`code` -2000 or -12,
// its name as the scene holds it); or one the scene holds unread whose
// owners hold it no more. `code` is the engine's code (-11, -12, -13,
// -2000). The save failed and the old file stays whole (without save flag
// 32: then it went empty, and keeps its name); a picture or a sound the
// scene holds unread (not found, or not a picture, when it got it: at a
// load, a set, or copied with such a one) that no owner has is no such
// file: a picture is carried empty, a sound not at all, and its name stays
// in the scene. 0; -1 no file at that position (the end of the list, no
// error).
VXEXPORT int32_t Vxi_GetUncarriedFile(int32_t position, char** fileName, int32_t* error, int32_t* code);
// The file at `position` (from 0) among those the last Vxi_SaveFile carried
// with their bytes, each once, in the order the file carries them: the
// file as it was found (`fileName`), the name the file carries it under
// and names it by (`carriedName`: its base name, or that name numbered,
// "wood_2.bmp", where another file carried, or another name the scene
// keeps, has it) and its kind (`kind` 0 a picture, 1 a sound). 0; -1 no
// file at that position (the end of the list, no error).
VXEXPORT int32_t Vxi_GetCarriedFile(int32_t position, char** fileName, char** carriedName, int32_t* kind);
// The system's error number (errno: 28 for a full disk, 122 over the quota,
// 30 a read-only file system, 5 an input/output error) of the last file the
// engine wrote or made that the system refused; 0 when the last file opened
// for writing was refused nothing. Read right after a failed save or output,
// it names the cause.
VXEXPORT int32_t Vxi_GetLastWriteError(void);
// The folder for temporary files that the engine and its host share (the
// engine packs pictures there; the host makes its work folders there): the
// first of $TMPDIR (when it is set), /tmp and /var/tmp that is a folder,
// whose name CP932 holds, where this user may make files and whose disk has
// room. 0 with its name (stored form, no closing separator) and `error` 0;
// -1 when none is, with an empty text and the system's reason why the first
// of them is not in `error` (no box).
VXEXPORT int32_t Vxi_GetTemporaryFolder(char** folder, int32_t* error);
// Removes from `folder` the temporary files that writers killed half way
// left there (".vxtmp-<process id>-XXXXXX", unlocked, of this user, of a
// process that no longer runs or of this one), and the host's stand-in
// folders left likewise (".vxdir-<process id>-XXXXXX", a real folder under
// the same rule) with the files, links and folders of this user in them; a
// folder that holds anything else, or a mount point (a bind mount too),
// stays with it, and a mount point is never entered. The engine's writers do so
// for the folder they write into; the host does so before it writes a file
// of its own there. A file that may still be written, or of another name,
// stays.
VXEXPORT void Vxi_RemoveLeftTemporaries(const char* folder);
// Loads a whole scene into the root (parts -1: lights, views, draw settings
// and unit are taken from the file) or a parts file as a new child of
// `parts` (its lengths converted to the current unit). Carried files are
// extracted into the first folder of search-path row 0; while that is
// empty or not there, none is, nor one that cannot be written there: each
// such file is named by Vxi_GetUnreadImage and the load goes on; the scene
// names it as it would lie in that folder (when it is not empty) and holds
// it unread, so that its owners have it (Vxi_OwnTakenOutFiles), and
// Vxi_GetLastWriteError names why the first one its disk refused was
// refused. The index of the
// loaded top parts (0 for a scene), with the comment and the flags word
// handed back; -2 parts not in use; -11; -14; -12 the file ends early;
// -2000 a damaged record; -2300 a version above 10. A failed load leaves the
// scene as it was.
VXEXPORT int32_t Vxi_LoadFile(int32_t parts, const char* fileName, char** comment, int32_t offset, int32_t* flags);
// The file at `position` (from 0) among those the last Vxi_LoadFile or
// Vxi_TakeOutOwnedFiles took out, in order: its name in the folder it went
// into and its kind (3 a picture, 4 a sound, as Vxi_GetUnreadImage names
// them). 0; -1 no file at that position (the end of the list, no
// error).
VXEXPORT int32_t Vxi_GetTakenOutFile(int32_t position, char** fileName, int32_t* kind);
// The 64-byte header text and the comment (empty when there is none) of a
// scene or parts file; the file's version 0..10, -2300 above 10 (both texts
// handed back), -11, -14, -12.
VXEXPORT int32_t Vxi_GetFileComment(const char* fileName, int32_t offset, char** header, char** comment);

// ---- scripts ------------------------------------------------------------------------
// Reads a script file (.qvs, text or binary) from byte `offset`: 0, or a
// negative code (-1402 bad outline or polygon, -1403 image file missing,
// -1405 parts file missing, else -12) with the objects made so far kept.
// LoadScript gives every shape group a new child parts of `parts` (-1: the
// root); LoadWizardScript fills `parts` itself after resetting the house
// values and the grid interval to -1; LoadPluginScript fills the given
// parts, model and shape without creating any.
VXEXPORT int32_t Vxi_LoadScript(int32_t parts, const char* name, int32_t offset);
VXEXPORT int32_t Vxi_LoadWizardScript(int32_t parts, const char* name, int32_t offset);
// Reads a script as LoadWizardScript would, into a parts of its own below
// the root, and takes back everything the read made or changed (parts,
// colours, textures, lights, views, draw settings, background, grid lines,
// house values): the scene stays as it was. 0 when the script reads whole,
// else the code LoadWizardScript would give, its first fault reported.
VXEXPORT int32_t Vxi_CheckWizardScript(const char* name, int32_t offset);
// Reads a parts file that a script names as a new child of `parent`: the
// file's name and the byte offset of its data; the new parts' index, or a
// negative code.
typedef int32_t (*VxScriptPartsReader)(int32_t parent, const char* fileName, int32_t offset, void* user);
// While a reader is set, the parts files of every script read are read
// through it (a caller that decides where what they carry is taken out);
// null: the engine reads them itself with Vxi_LoadFile.
VXEXPORT void    Vxi_SetScriptPartsReader(VxScriptPartsReader reader, void* user);
VXEXPORT int32_t Vxi_LoadPluginScript(int32_t parts, int32_t model, int32_t shape, const char* name,
                                      int32_t offset);

#ifdef __cplusplus
}
#endif

#endif
