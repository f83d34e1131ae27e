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

#ifdef __cplusplus
}
#endif

#endif
