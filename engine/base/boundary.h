// What every export has in common: the last-error word, error reports with
// their messages from ret_code.dat, and the small text routines.
#ifndef VX_SCENE_BOUNDARY_H
#define VX_SCENE_BOUNDARY_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

extern int32_t g_lastErrorCode;
extern int32_t g_messageLevel;  // fixed at 2

// Stores the code in the last-error word, shows its message when its
// severity asks for one, and returns the code.
int32_t SetLastErrorCode(int32_t code);
void ShowErrorMessage(int32_t code, int32_t level);
// Looks the code up in ret_code.dat; fills `text` (256 bytes) with its
// message word and returns the severity 0..3.
int32_t LookupErrorText(int32_t code, char* text);
void DebugMessage(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// While one lives, the message boxes of error codes name its file (stored
// form) on a line of its own below the message; the innermost one counts.
// Every file stream holds one, and so do the exports that report after
// their streams have closed.
class ErrorFileScope {
public:
    explicit ErrorFileScope(const char* storedName);
    ~ErrorFileScope();
    ErrorFileScope(const ErrorFileScope&) = delete;
    ErrorFileScope& operator=(const ErrorFileScope&) = delete;
};
// The file the current error messages name ("" when none).
const char* ErrorFileName();

// While one lives, one fault is one box: the first error that shows its
// message does, the ones that follow from it (a failed read reported again
// on the way out) only set the last-error word. Scopes nest; the outermost
// one counts.
class OneReportScope {
public:
    OneReportScope();
    ~OneReportScope();
    OneReportScope(const OneReportScope&) = delete;
    OneReportScope& operator=(const OneReportScope&) = delete;
};

// While one lives, errors only set the last-error word and show no box: a
// fault the caller names itself (a carried file a load could not write out,
// named after the load). Scopes nest.
class SilentReportScope {
public:
    SilentReportScope();
    ~SilentReportScope();
    SilentReportScope(const SilentReportScope&) = delete;
    SilentReportScope& operator=(const SilentReportScope&) = delete;
};

// Success of an export: clears the last-error word and passes `value` on.
inline int32_t ReturnOk(int32_t value = 0) {
    g_lastErrorCode = 0;
    return value;
}
// Failure of an export: SetLastErrorCode(code).
inline int32_t ReturnError(int32_t code) { return SetLastErrorCode(code); }

void StrCopyBounded(char* dest, const char* src, std::size_t n);
// StrCopyBounded of `prefix` followed by `number` in decimal (a default
// name such as "... 12").
void StrCopyNumbered(char* dest, const std::string& prefix, int32_t number, std::size_t n);
int32_t StrStartsWithNoCase(const char* prefix, const char* text);
// Replaces the caller's string with a new VxStr copy of `text` (null gives
// an empty string). On allocation failure reports -16, keeps the old string
// and returns 0; otherwise frees the old one and returns 1.
int32_t StrToCallerBstr(char** callerVar, const char* text);
int32_t StrToCallerBstr(char** callerVar, const char* bytes, std::size_t len);
char* StrDuplicate(const char* text);  // free with std::free

// Error codes shared by the scene exports.
enum : int32_t {
    VXE_NONE = -1,
    VXE_BAD_INDEX = -2,
    VXE_BAD_POSITION = -3,
    VXE_NOT_FINITE = -4,  // a number handed in is infinite or not a number
    VXE_NOMEM = -16,
    VXE_NO_MODEL_SLOT = -17,
    VXE_COUNT_LIMIT = -18,  // a 16-bit count of a face or point list is full
    VXE_BAD_KIND = -1401,
    // drawing areas and settings
    VXE_WINDOW_NUMBER = -1801,
    VXE_CLIP_MODE = -1802,
    VXE_EYE_HEIGHT = -1803,  // negative eye or step height
    VXE_WIDTH = -1804,       // a width below 1 (negative, or 0 where it divides)
    VXE_HEIGHT = -1805,
    VXE_BASE_SIZE = -1806,
    VXE_CAMERA_MODE = -1807,
    VXE_DRAG_MODE = -1808,
    VXE_GRID_INTERVAL = -1809,
    VXE_GRID_MODE = -1810,
    VXE_ANGLE_STEP = -1811,
    VXE_NO_INTERSECTION = -1812,  // the line does not meet the plane or line
    VXE_INTERSECTION_BEHIND = -1813,  // the point lies behind the viewer
    VXE_UNIT = -1814,
    VXE_DAMAGED = -2000,
};

// Numbers handed to an export. A position, size, angle, offset, distance or
// time that is infinite or not a number is refused before anything changes:
//     if (!AllFinite(pitch, yaw, Floats(target))) return ReturnError(VXE_NOT_FINITE);
// Floats(p, n) stands for n floats read through p; a null p passes (the
// export answers a missing argument in its own way).
struct FloatsAt {
    const float* p;
    int n;
};
inline FloatsAt Floats(const float* p, int n = 3) { return {p, n}; }
inline bool IsFiniteArg(double v) { return std::isfinite(v); }
inline bool IsFiniteArg(FloatsAt f) {
    for (int i = 0; f.p && i < f.n; ++i)
        if (!std::isfinite(f.p[i])) return false;
    return true;
}
template <class... Args>
bool AllFinite(const Args&... args) {
    return (IsFiniteArg(args) && ...);
}

}  // namespace vx

#endif
