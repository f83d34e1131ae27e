// vxeng_api.h - the exported routines of the vxeng engine library.
//
// This is the only engine header the main program includes. Every routine
// returns a non-negative value on success and a negative error code on
// failure; the code of the last failing call is kept in the engine's
// last-error word (0 after a call that succeeds).
//
// Text in: const char* in CP932 (null allowed). Text out: the engine stores
// a new VxStr through a char** and frees the one that was there; the caller
// frees the last one with Vxi_FreeString. Arrays: caller-owned VxArray.
#ifndef VXENG_API_H
#define VXENG_API_H

#include <stdint.h>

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

// ---- search paths -----------------------------------------------------------
// Two rows of folders that resolve stored file names: row 0 the engine's
// working folders (position 0 is the work folder during a load), row 1 the
// user's library folders. Positions and counts are 16-bit values; a position
// at or past the end appends (set, change) or does nothing (swap, delete,
// get). Other rows are empty and ignore changes. Each call clears the
// last-error word.
VXEXPORT int32_t Vxi_SetSearchPath(int32_t row, int32_t position, const char* folder);     // insert; new count
VXEXPORT int32_t Vxi_ChangeSearchPath(int32_t row, int32_t position, const char* folder);  // replace; count
VXEXPORT int32_t Vxi_SwapSearchPath(int32_t row, int32_t a, int32_t b);                    // 0
VXEXPORT int32_t Vxi_DeleteSearchPath(int32_t row, int32_t position);                      // new count
VXEXPORT int32_t Vxi_GetSearchPathNum(int32_t row);                                        // count
VXEXPORT int32_t Vxi_GetSearchPath(int32_t row, int32_t position, char** folder);          // 0; "" past the end
VXEXPORT int32_t Vxi_ClearSearchPath(int32_t row);                                         // 0
// There are no short (8.3) names here: hands back the path itself, cut to at
// most 255 bytes (never inside a double-byte character). 0.
VXEXPORT int32_t Vxi_GetShortPathName(const char* path, char** shortPath);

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
// top left) of the picture last drawn: a window's back buffer before its
// swap, an offscreen area's picture. pixels: elemSize 4, count >= w * h;
// each element one pixel as R, G, B, A bytes, top row first, rows left to
// right. 0.
VXEXPORT int32_t Vxi_ReadPixels(int32_t area, int32_t x, int32_t y, int32_t w, int32_t h, VxArray* pixels);
// Releases the area's context; call before its window goes away. 0.
VXEXPORT int32_t Vxi_ReleaseArea(int32_t area);
// Releases all four areas (and the X connection the engine opened); 0.
VXEXPORT int32_t Vxi_TerminateDraw(void);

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
// deleted. At most 8 lights (the light units of the drawing) are on at once.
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

#ifdef __cplusplus
}
#endif

#endif
