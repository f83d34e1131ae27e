// Exports of the view rows: views and walk paths with their keys and times,
// playback by time, the undo snapshot, key positions in the plan areas and
// the path actions.
#include "platform/fpflags.h"
#include "base/state.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// A null array reads as the zero vector: a null eye puts the camera at the origin, and a null
// direction is stored as (0, 0, 0).
Vec3 ToVec3(const float* v) { return v ? Vec3{v[0], v[1], v[2]} : Vec3{0.0f, 0.0f, 0.0f}; }

void Store(float* out, const Vec3& v) {
    // Output pointers are optional; a caller passes null for what it does not want.
    if (!out) return;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void Store(float* out, float v) {
    if (out) *out = v;
}

float Degrees(float radians) { return static_cast<float>(radians * kRadToDeg); }
float Radians(float degrees) { return static_cast<float>(degrees * kDegToRad); }

// Clears the floating-point flags the view arithmetic may have raised, then
// passes the result on.
int32_t FpClean(int32_t result) {
    // The argument is evaluated before this body runs, so in FpClean(ReturnOk(0)) the flags are
    // cleared after everything else.
    ClearFpFlags();
    return result;
}

// The view at (row, column). A missing one is reported with -2 for rows 0
// and 1; a walk-path row gives -1 with the last-error word cleared (the
// main program reads a path's keys until -1).
Vxc_View* ViewOrMiss(int32_t row, int32_t column, int32_t& code) {
    Vxc_View* v = g_viewIndex.view(row, column);
    if (v) return v;
    // The row number alone decides, so a row of 2 or more without any path also reads as the end
    // of a path. code is written just on a miss.
    code = row >= 2 ? ReturnOk(VXE_NONE) : ReturnError(VXE_BAD_INDEX);
    return nullptr;
}

// The view at (row, column), or null after reporting -2.
Vxc_View* ViewOrError(int32_t row, int32_t column) {
    // Used where a missing view is a mistake of the caller, so a walk-path row is reported here
    // too, unlike in ViewOrMiss.
    Vxc_View* v = g_viewIndex.view(row, column);
    if (!v) ReturnError(VXE_BAD_INDEX);
    return v;
}

// 0 for the row of an existing walk path, else -2 reported.
int32_t CheckPathRow(int32_t row) { return g_viewIndex.isLead(row) ? 0 : ReturnError(VXE_BAD_INDEX); }

// The path-action entry at (row, column): null after reporting -2 for a row
// without a walk path, -3 for a column outside the action list.
Vxc_ViewIndex::PathAction* PathActionAt(int32_t row, int32_t column) {
    if (CheckPathRow(row) < 0) return nullptr;
    Vxc_ViewIndex::PathAction* a = g_viewIndex.pathAction(row, column);
    if (!a) ReturnError(VXE_BAD_POSITION);
    return a;
}

// Field of view in degrees to radians; -1815 reported when a view cannot
// take it (the view is then left as it was).
int32_t CheckFieldOfView(float degrees, float& radians) {
    radians = Radians(degrees);
    // A throwaway view applies the same range rule as the real one, so callers can test the angle
    // before they change anything. 30 degrees gives 0.5235988 and passes; 180 degrees is refused.
    Vxc_View probe;
    return probe.setFieldOfView(radians);
}

// Field of view (checked), roll and distance.
void SetLens(Vxc_View& v, float fovRadians, float roll, float distance) {
    // The result is not looked at: callers must have passed the angle through CheckFieldOfView
    // first, otherwise a refused value would leave the old field of view beside the new roll and
    // distance.
    v.setFieldOfView(fovRadians);
    v.roll = Radians(roll);
    v.distance = distance;
}

// Eye, direction (normalised) and lens.
void SetCamera(Vxc_View& v, const float* eye, const float* direction, float fovRadians, float roll,
               float distance) {
    Vec3 d = ToVec3(direction);
    v.eye = ToVec3(eye);
    // Normalises the direction but leaves the remembered heading alone; an export that wants
    // another heading sets it itself.
    v.setDirection(d.x, d.y, d.z);
    SetLens(v, fovRadians, roll, distance);
}

// Every view but the current one (0, 0) takes the name.
void SetNameUnlessCurrent(Vxc_View& v, int32_t row, int32_t column, const char* name) {
    // Both numbers are tested, so the first registered view (1, 0) does take its name.
    if (!(row == 0 && column == 0)) v.setName(name);
}

void GetCamera(const Vxc_View& v, float* eye, float* direction, float* fieldOfView, float* roll, float* distance) {
    Store(eye, v.eye);
    Store(direction, v.direction);
    Store(fieldOfView, Degrees(v.fieldOfView));
    Store(roll, Degrees(v.roll));
    Store(distance, v.distance);
}

void ToggleParts(int32_t partsIndex) {
    // Called back for path actions. Their parts index is stored without a check, so one that finds
    // no parts is skipped here.
    if (Vxc_Parts* p = PartsAt(partsIndex)) p->toggleAction();
}

int32_t NameResult(int32_t found, const char* text, char** name) {
    // At the end of a listing the negative number goes back through ReturnOk, not as an error, and
    // *name is not written. The caller must look at the result before it uses the string.
    if (found >= 0) StrToCallerBstr(name, text);
    return ReturnOk(found);
}

}  // namespace

extern "C" {

// ---- views and walk paths -------------------------------------------------------

VXEXPORT int32_t Vxi_CreateView(int32_t row) {
    // The row chooses the kind of view: 0 the current views, 1 the registered ones, 2 and up the
    // keys of a walk path. The result is the column of the new view.
    int32_t c;
    if (row == 0)
        c = g_viewIndex.newCurrentView();
    else if (row == 1)
        c = g_viewIndex.newRegisteredView();
    else if (CheckPathRow(row) < 0)
        return VXE_BAD_INDEX;
    else
        c = g_viewIndex.appendKey(row);
    return c < 0 ? c : ReturnOk(c);  // failures are reported where they happen
}

VXEXPORT int32_t Vxi_CreateLead(void) {
    int32_t row = g_viewIndex.newLead();
    return row < 0 ? row : ReturnOk(row);
}

VXEXPORT int32_t Vxi_DeleteView(int32_t row, int32_t column) {
    // The current view is the camera of drawing, walking and the camera
    // moves: it stays.
    if (!g_viewIndex.isValid(row, column) || (row == 0 && column == 0)) return ReturnError(VXE_BAD_INDEX);
    int32_t r = row < 2 ? g_viewIndex.deleteView(row, column) : g_viewIndex.deleteKey(row, column);
    return r < 0 ? r : ReturnOk(0);
}

VXEXPORT int32_t Vxi_DeleteLead(int32_t row) {
    // Row r belongs to slot r - 2: with three slots, rows 2 to 4 pass and row 5 is refused. Just
    // the range is tested here, not whether the slot holds a path.
    if (row < 2 || row - 2 >= g_viewIndex.leadSlots()) return ReturnError(VXE_BAD_INDEX);
    g_viewIndex.deleteLead(row);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetViewNameTop(int32_t kind, char** name) {
    const char* text = nullptr;
    int32_t found = g_viewIndex.nameTop(kind, &text);
    return NameResult(found, text, name);
}

// Continues the listing begun by Vxi_GetViewNameTop. The caller passes no position, so it has to
// call that one first and then this one until the result is negative.
VXEXPORT int32_t Vxi_GetViewNameNext(int32_t kind, char** name) {
    const char* text = nullptr;
    int32_t found = g_viewIndex.nameNext(kind, &text);
    return NameResult(found, text, name);
}

VXEXPORT int32_t Vxi_GetView(int32_t row, int32_t column, float* eye, float* direction, float* fieldOfView,
                             float* roll, float* distance, char** name) {
    int32_t code = 0;
    const Vxc_View* v = ViewOrMiss(row, column, code);
    // On a miss none of the outputs is written; for a path row the -1 is the normal end of reading
    // its keys.
    if (!v) return FpClean(code);
    GetCamera(*v, eye, direction, fieldOfView, roll, distance);
    StrToCallerBstr(name, v->name);
    return FpClean(ReturnOk(0));
}

VXEXPORT int32_t Vxi_GetView2(int32_t row, int32_t column, float* pitch, float* yaw, float* target,
                              float* fieldOfView, float* roll, float* distance, char** name) {
    const Vxc_View* v = ViewOrError(row, column);
    if (!v) return FpClean(VXE_BAD_INDEX);
    float p = 0.0f, y = 0.0f;
    Vec3 t;
    // For a view straight up or down the yaw is the shared remembered heading, so the value can
    // differ after another view has been set or loaded.
    ViewAnglesOf(v->eye, v->direction, v->distance, p, y, t);
    Store(pitch, p);
    Store(yaw, y);
    Store(target, t);
    Store(fieldOfView, Degrees(v->fieldOfView));
    Store(roll, Degrees(v->roll));
    Store(distance, v->distance);
    StrToCallerBstr(name, v->name);
    return FpClean(ReturnOk(0));
}

VXEXPORT int32_t Vxi_SetView(int32_t row, int32_t column, const float* eye, const float* direction,
                             float fieldOfView, float roll, float distance, const char* name) {
    Vxc_View* v = ViewOrError(row, column);
    if (!v) return VXE_BAD_INDEX;
    // All checks come before the first write, so a refused call leaves both the view and the
    // heading unchanged.
    if (!AllFinite(Floats(eye), Floats(direction), fieldOfView, roll, distance)) return ReturnError(VXE_NOT_FINITE);
    float fov = 0.0f;
    if (int32_t bad = CheckFieldOfView(fieldOfView, fov)) return bad;
    // A direction vector carries no yaw when it is vertical, so the heading is put at a fixed -90
    // instead of depending on earlier calls. It applies to all views, not just this one.
    g_viewHeading = -90.0f;
    SetCamera(*v, eye, direction, fov, roll, distance);
    SetNameUnlessCurrent(*v, row, column, name);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetView2(int32_t row, int32_t column, float pitch, float yaw, const float* target,
                              float fieldOfView, float roll, float distance, const char* name) {
    Vxc_View* v = ViewOrError(row, column);
    if (!v) return FpClean(VXE_BAD_INDEX);
    if (!AllFinite(pitch, yaw, Floats(target), fieldOfView, roll, distance)) return ReturnError(VXE_NOT_FINITE);
    float fov = 0.0f;
    if (int32_t bad = CheckFieldOfView(fieldOfView, fov)) return FpClean(bad);
    Vec3 direction, eye;
    // Remembering the yaw is what lets a vertical view keep it: pitch 90 with yaw 30 has
    // practically no horizontal part, and Vxi_GetView2 then gets the 30 back from the heading.
    // This comes after the checks because it changes shared state.
    ViewFromAnglesSetHeading(pitch, yaw, ToVec3(target), distance, direction, eye);
    v->eye = eye;
    v->setDirection(direction.x, direction.y, direction.z);
    SetLens(*v, fov, roll, distance);
    SetNameUnlessCurrent(*v, row, column, name);
    return FpClean(ReturnOk(0));
}

VXEXPORT int32_t Vxi_GetViewWithTime(int32_t row, int32_t column, float* eye, float* direction,
                                     float* fieldOfView, float* roll, float* distance, double* time) {
    int32_t code = 0;
    const Vxc_View* v = ViewOrMiss(row, column, code);
    if (!v) return code;
    GetCamera(*v, eye, direction, fieldOfView, roll, distance);
    if (time) *time = v->segmentTime;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetViewWithTime(int32_t row, int32_t column, const float* eye, const float* direction,
                                     float fieldOfView, float roll, float distance, double time) {
    Vxc_View* v = ViewOrError(row, column);
    if (!v) return VXE_BAD_INDEX;
    if (!AllFinite(Floats(eye), Floats(direction), fieldOfView, roll, distance, time))
        return ReturnError(VXE_NOT_FINITE);
    float fov = 0.0f;
    if (int32_t bad = CheckFieldOfView(fieldOfView, fov)) return bad;
    // Unlike Vxi_SetView this touches neither the name nor the remembered heading, so writing path
    // keys does not disturb how vertical views are turned.
    SetCamera(*v, eye, direction, fov, roll, distance);
    v->segmentTime = time;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_InsertViewWithTime(int32_t row, int32_t column, const float* eye, const float* direction,
                                        float fieldOfView, float roll, float distance, double time) {
    // The checks all run before insertKey, so a refused call does not leave an unfilled key in the
    // path.
    if (row < 2 || !g_viewIndex.isValid(row, column)) return FpClean(ReturnError(VXE_BAD_INDEX));
    if (!AllFinite(Floats(eye), Floats(direction), fieldOfView, roll, distance, time))
        return ReturnError(VXE_NOT_FINITE);
    float fov = 0.0f;
    if (int32_t bad = CheckFieldOfView(fieldOfView, fov)) return FpClean(bad);
    int32_t c = g_viewIndex.insertKey(row, column);
    if (c < 0) return FpClean(c);
    // The key is looked up by the column insertKey returned, and after the insertion, rather than
    // by the column passed in. The caller gets 0, not the new column.
    Vxc_View& v = *g_viewIndex.view(row, c);
    SetCamera(v, eye, direction, fov, roll, distance);
    v.segmentTime = time;
    return FpClean(ReturnOk(0));
}

VXEXPORT int32_t Vxi_GetLeadPointNum(int32_t row) {
    if (CheckPathRow(row) < 0) return VXE_BAD_INDEX;
    return ReturnOk(g_viewIndex.keyCount(row));
}

VXEXPORT int32_t Vxi_GetPathNum(void) { return ReturnOk(g_viewIndex.pathCount()); }

VXEXPORT int32_t Vxi_GetPathTime(int32_t row, double* totalTime) {
    // CheckPathRow has already reported the error, so the code is returned directly and *totalTime
    // stays as it was.
    if (CheckPathRow(row) < 0) return FpClean(VXE_BAD_INDEX);
    if (totalTime) *totalTime = g_viewIndex.pathTime(row);
    return FpClean(ReturnOk(0));
}

VXEXPORT int32_t Vxi_GetViewByTime(int32_t row, double time, float* eye, float* direction, float* fieldOfView,
                                   float* roll, float* distance) {
    if (CheckPathRow(row) < 0) return FpClean(VXE_BAD_INDEX);
    if (!AllFinite(time)) return ReturnError(VXE_NOT_FINITE);
    // The camera for this time is built in a local view, so playback changes no stored view. The
    // result is the segment number.
    Vxc_View shown;
    int32_t segment = g_viewIndex.viewByTime(row, time, shown);
    // A path without keys has no camera to show.
    if (segment < 0) return FpClean(ReturnOk(VXE_NONE));
    GetCamera(shown, eye, direction, fieldOfView, roll, distance);
    return FpClean(ReturnOk(segment));
}

VXEXPORT int32_t Vxi_InsertViewByTime(int32_t row, double time) {
    if (CheckPathRow(row) < 0) return VXE_BAD_INDEX;
    if (!AllFinite(time)) return ReturnError(VXE_NOT_FINITE);
    int32_t c = g_viewIndex.insertByTime(row, time);
    // Tested before the general c < 0, because -1 here means an empty path and goes back through
    // ReturnOk, while other negative codes are failures passed on unchanged.
    if (c == VXE_NONE) return ReturnOk(VXE_NONE);  // no keys: nothing to reproduce
    return c < 0 ? c : ReturnOk(c);
}

VXEXPORT int32_t Vxi_SavePath(int32_t row) {
    if (CheckPathRow(row) < 0) return VXE_BAD_INDEX;
    int32_t r = g_viewIndex.savePath(row);
    return r < 0 ? r : ReturnOk(0);
}

VXEXPORT int32_t Vxi_RestorePath(int32_t row) {
    // The row is not checked here, unlike in Vxi_SavePath: restorePath decides, and its negative
    // code is passed on.
    int32_t r = g_viewIndex.restorePath(row);
    return r < 0 ? r : ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetLeadPoint(int32_t row, int32_t column, int32_t window, float* x, float* y) {
    const Vxc_View* key = g_viewIndex.view(row, column);
    if (!key) return ReturnOk(VXE_NONE);
    if (window < 0 || window > 3) return ReturnError(VXE_WINDOW_NUMBER);
    // A side effect beside the query: the window becomes the engine's current one, also for window
    // 3. A missing key or a bad window number returns earlier and leaves it alone.
    EngineState.currentWindow = window;
    // Window 3 has no plan position, so x and y are not written although the result is 0.
    if (window == 3) return ReturnOk(0);
    const EngineStateBlock& s = EngineState;
    const Vec3& p = key->eye;
    // Window 0 shows x across and z down, window 1 y across and z down, window 2 x across and y
    // down. The vertical difference is centre minus point because pixel rows grow downwards while
    // the scene axis grows upwards.
    const float across = window == 1 ? p.y - s.orthoCentre.y : p.x - s.orthoCentre.x;
    const float down = window == 2 ? s.orthoCentre.y - p.y : s.orthoCentre.z - p.z;
    const float z = s.orthoScale;
    // The offset is divided by the visible width, moved so that the centre is 0.5, and scaled to
    // pixels. With centre 0, scale 1, virtual width 10 and 800 pixels, an eye at x = 2.5 lands at
    // (0.25 + 0.5) * 800 = 600. Nothing is clipped: a key outside the area gives a value below 0
    // or above the pixel width.
    Store(x, (across / (s.virtualWidth[window] * z) + 0.5f) * static_cast<float>(s.pixelWidth[window]));
    Store(y, (down / (s.virtualHeight[window] * z) + 0.5f) * static_cast<float>(s.pixelHeight[window]));
    return ReturnOk(0);
}

// ---- path actions ---------------------------------------------------------------

VXEXPORT int32_t Vxi_CreatePathAction(int32_t row) {
    if (CheckPathRow(row) < 0) return VXE_BAD_INDEX;
    int32_t c = g_viewIndex.newPathAction(row);
    return c < 0 ? c : ReturnOk(c);
}

VXEXPORT int32_t Vxi_DeletePathAction(int32_t row, int32_t column) {
    Vxc_ViewIndex::PathAction* a = PathActionAt(row, column);
    // PathActionAt returns just a pointer, so the code it reported, for a bad row or a bad column,
    // is fetched from g_lastErrorCode. No call that changes that word may come between.
    if (!a) return g_lastErrorCode;
    // The entry is marked and not removed, so the columns of the other actions keep their numbers.
    // Vxi_GetPathAction still finds it, with parts -1, and Vxi_SetPathAction can fill it again.
    a->parts = -1;
    return ReturnOk(column);
}

VXEXPORT int32_t Vxi_GetPathActionNum(int32_t row) {
    if (CheckPathRow(row) < 0) return VXE_BAD_INDEX;
    return ReturnOk(g_viewIndex.pathActionCount(row));
}

VXEXPORT int32_t Vxi_GetPathAction(int32_t row, int32_t column, double* time, int32_t* parts) {
    const Vxc_ViewIndex::PathAction* a = PathActionAt(row, column);
    if (!a) return g_lastErrorCode;
    if (time) *time = a->time;
    if (parts) *parts = a->parts;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetPathAction(int32_t row, int32_t column, double time, int32_t parts) {
    Vxc_ViewIndex::PathAction* a = PathActionAt(row, column);
    if (!a) return g_lastErrorCode;
    // Tested before both writes, so a refused time leaves the old pair of time and parts together.
    if (!AllFinite(time)) return ReturnError(VXE_NOT_FINITE);
    a->time = time;
    a->parts = parts;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DealWithPathAction(int32_t row, double time) {
    if (CheckPathRow(row) < 0) return VXE_BAD_INDEX;
    if (!AllFinite(time)) return ReturnError(VXE_NOT_FINITE);
    // The view index works out which actions are due and calls ToggleParts for them; that keeps
    // the knowledge of parts on this side. Each call flips the parts' action, so calling twice for
    // one action would undo it.
    g_viewIndex.dealWithPathActions(row, time, ToggleParts);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetupPathAction(int32_t row) {
    if (CheckPathRow(row) < 0) return VXE_BAD_INDEX;
    // No callback is handed over here, unlike in Vxi_DealWithPathAction.
    g_viewIndex.setupPathActions(row);
    return ReturnOk(0);
}

}  // extern "C"
