// The exports of part actions: the action of a model (keys, play type,
// sounds), starting and stopping it on parts, the content-flag word, plain
// sounds and the engine clock.
#include <new>
#include <string>

#include "platform/sound.h"
#include "scene/action.h"
#include "base/boundary.h"
#include "scene/engine_clock.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// The model's action, or null with the code in `rc` (-2 no model, -2600
// no action).
Vxc_Action* ActionOf(int32_t model, int32_t& rc) {
    Vxc_Model* m = ModelAt(model);
    if (!m) {
        rc = VXE_BAD_INDEX;
        return nullptr;
    }
    if (!m->action()) {
        rc = VXE_NO_ACTION;
        return nullptr;
    }
    rc = 0;
    return m->action();
}

// Reads three floats without a null test, so the caller has to check the pointer first.
Vec3 ReadVec(const float* v) { return {v[0], v[1], v[2]}; }

void WriteVec(float* out, const Vec3& v) {
    // Skipping a null target lets callers of the getters ask for only some of the vectors.
    if (!out) return;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void WriteOffset(const Vxc_Offset& o, float* position, float* rotation, float* size) {
    WriteVec(position, o.position);
    WriteVec(rotation, o.rotation);
    WriteVec(size, o.size);
}

// Serves both sound exports. A file that is not found is no error here: the call still ends in
// ReturnOk, with the event switched off.
int32_t SetSound(int32_t model, int32_t event, int32_t on, const char* fileName) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    // The action's accessors index their arrays unchecked, so the range test has to come before
    // them.
    if (event < 0 || event >= Vxc_Action::kEventCount) return ReturnError(VXE_BAD_INDEX);
    // The switch goes first because setSoundFile clears it when the name is missing or does not
    // resolve. In the other order, on = 1 would leave an event without a usable file switched on.
    a->setEventSwitch(event, on);
    a->setSoundFile(event, fileName);
    return ReturnOk(0);
}

}  // namespace

extern "C" {

// ---- the action of a model ---------------------------------------------------------

VXEXPORT int32_t Vxi_CheckAction(int32_t model) {
    Vxc_Model* m = ModelAt(model);
    if (!m) return ReturnError(VXE_BAD_INDEX);
    // The result reads the opposite way to a yes or no: 0 means the model has an action, 1 that it
    // has none.
    return ReturnOk(m->action() ? 0 : 1);
}

VXEXPORT int32_t Vxi_CreateNewAction(int32_t model) {
    Vxc_Model* m = ModelAt(model);
    if (!m) return ReturnError(VXE_BAD_INDEX);
    if (!m->newAction()) return ReturnError(VXE_NOMEM);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DeleteAction(int32_t model) {
    int32_t rc = 0;
    if (!ActionOf(model, rc)) return ReturnError(rc);
    // ActionOf has already found the model, so this second lookup needs no null test.
    ModelAt(model)->deleteAction();
    return ReturnOk(0);
}

// Call this before setting offsets and play type: raising the count wipes all keys, and each
// success puts back kPlayStop with a repeat of 1. Going from 2 keys to 3 means setting all three
// offsets again.
VXEXPORT int32_t Vxi_SetActionNum(int32_t model, int32_t count) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    // A refused count returns before setType, so the play type and repeat stay as they were.
    if (int32_t r = a->setKeyCount(count); r != 0) return ReturnError(r);
    a->setType(kPlayStop, 1);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetActionNum(int32_t model) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    return ReturnOk(a->keyCount());
}

VXEXPORT int32_t Vxi_SetActionOffset(int32_t model, int32_t key, const float* time, const float* position,
                                     const float* rotation, const float* size) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    // All four inputs are required, unlike in the getter, where null skips an output. The test has
    // to precede the finite check, which already reads the time through its pointer.
    if (!time || !position || !rotation || !size) return ReturnError(VXE_NONE);
    // A NaN time would fail both comparisons in offsetAt, and blending onward from that key would
    // give NaN offsets.
    if (!AllFinite(*time, Floats(position), Floats(rotation), Floats(size))) return ReturnError(VXE_NOT_FINITE);
    Vxc_Offset o;
    o.position = ReadVec(position);
    o.rotation = ReadVec(rotation);
    o.size = ReadVec(size);
    // Once the action has keys, an index past the end overwrites the last one, so this call cannot
    // append; raise the count first.
    if (int32_t r = a->setKey(key, *time, o); r != 0) return ReturnError(r);
    return ReturnOk(0);
}

// A key number past the end reads the last key and reports no error, so a loop over the keys must
// take its limit from Vxi_GetActionNum.
VXEXPORT int32_t Vxi_GetActionOffset(int32_t model, int32_t key, float* time, float* position, float* rotation,
                                     float* size) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    float t = 0.0f;
    Vxc_Offset o;
    a->getKey(key, t, o);
    if (time) *time = t;
    WriteOffset(o, position, rotation, size);
    return ReturnOk(0);
}

// Samples the keys at a time counted from the start of the animation, whatever the clock, play
// type or state of a parts. The end flag from offsetAt is not passed on; a time past the last key
// gives that key's offset.
VXEXPORT int32_t Vxi_GetActionOffsetByTime(int32_t model, double time, float* position, float* rotation,
                                           float* size) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    if (!AllFinite(time)) return ReturnError(VXE_NOT_FINITE);
    Vxc_Offset o;
    a->offsetAt(static_cast<float>(time), o);
    WriteOffset(o, position, rotation, size);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetActionType(int32_t model, int32_t playType, int32_t repeat) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    // The play type is stored unchecked; evaluate singles out kPlayRoundTrip and kPlayStop and
    // plays other values like kPlayReturn. Only the low 16 bits of the repeat are kept.
    a->setType(playType, static_cast<uint16_t>(repeat));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetActionType(int32_t model, int32_t* playType, int16_t* repeat) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    if (playType) *playType = a->playType();
    // The count is unsigned inside but goes out as signed: 40000 arrives as -25536, and a cast
    // back to unsigned 16 bits restores it.
    if (repeat) *repeat = static_cast<int16_t>(a->repeat());
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetSoundSwitch(int32_t model, int32_t on) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    a->setSoundSwitch(on);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetSoundSwitch(int32_t model) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    return ReturnOk(a->soundSwitch());
}

VXEXPORT int32_t Vxi_SetSound(int32_t model, int32_t event, int32_t on, const char* fileName) {
    return SetSound(model, event, on, fileName);
}

VXEXPORT int32_t Vxi_SetSoundForC(int32_t model, int32_t event, int32_t on, const char* fileName) {
    return SetSound(model, event, on, fileName);
}

// The switch can read 0 after a set with 1, which shows that the file was not found or no name was
// given.
VXEXPORT int32_t Vxi_GetSound(int32_t model, int32_t event, int32_t* on, char** fileName) {
    int32_t rc = 0;
    Vxc_Action* a = ActionOf(model, rc);
    if (!a) return ReturnError(rc);
    if (event < 0 || event >= Vxc_Action::kEventCount) return ReturnError(VXE_BAD_INDEX);
    if (on) *on = a->eventSwitch(event);
    if (fileName) StrToCallerBstr(fileName, a->soundFile(event).c_str());
    return ReturnOk(0);
}

// ---- actions on parts --------------------------------------------------------------

VXEXPORT int32_t Vxi_QueAction(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->toggleAction();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_StopAction(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (parts == 0)
        p->stopAction();
    else
        p->setActionState(kActionStopped);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetActionStatus(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(p->actionStatus());
}

VXEXPORT int32_t Vxi_NeglectActionOffset(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->setActionOffsetSwitch(0);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_CheckProfile(int32_t parts, int32_t recompute) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    // Despite the export's name, the result is the parts' content-flag word.
    return ReturnOk(p->contentFlags(recompute));
}

// ---- sounds and the clock ----------------------------------------------------------

VXEXPORT int32_t Vxi_PlaySound(const char* fileName, int32_t wait) {
    // Goes straight to the sound layer, past the action switches and g_eventSoundPlayer. A failure
    // comes back as the value 1 through ReturnOk, not as an error code.
    return ReturnOk(SoundPlayFile(fileName, wait != 0) ? 0 : 1);
}

VXEXPORT int32_t Vxi_GetCurrentTime(double* now) {
    // This is the running clock; actions are timed by g_engineClock, which Vxi_GetDisplayTime
    // reads.
    if (now) *now = NowSeconds();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetCurrentTime(void) {
    // Actions read this copy and not the running clock, so parts evaluated between two updates are
    // all shown at the same moment.
    g_engineClock = NowSeconds();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetDisplayTime(double* clock) {
    if (clock) *clock = g_engineClock;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetDisplayTime(double clock) {
    // With a NaN clock no cycle would count as finished, and a repeating action would stay on its
    // last key without ending. Setting the clock back is accepted.
    if (!AllFinite(clock)) return ReturnError(VXE_NOT_FINITE);
    g_engineClock = clock;
    return ReturnOk(0);
}

}  // extern "C"
