// Vxc_Action - the key-frame animation a model can carry: keys of a time
// and an offset, a play type, a repeat count and four event sounds. It is
// played on every parts that shows the model; the playing state (stopped,
// forward, held, back, with its start time) lives on the parts, and the
// engine clock (engine_clock.h) says where in the animation they are.
//
// Play types: 1 forward, then back to the parts' own offset; 2 forward and
// back; 3 forward and hold the last key, the next toggle plays it back once.
// A repeat of 0 plays until the next toggle.
#ifndef VX_SCENE_ACTION_H
#define VX_SCENE_ACTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/object.h"
#include "geometry/offset.h"

class Vxc_File;
class Vxc_VrmlFile;

namespace vx {

// The model has no action.
constexpr int32_t VXE_NO_ACTION = -2600;

enum : int32_t {
    kPlayReturn = 1,
    kPlayRoundTrip = 2,
    kPlayStop = 3,
};

// Plays an event sound (a stored file name that resolved) in the background.
// The sound layer by default; tests put a recorder in its place.
using EventSoundPlayer = void (*)(const char* fileName);
extern EventSoundPlayer g_eventSoundPlayer;

}  // namespace vx

class Vxc_Action : public Vxc_Object {
public:
    static constexpr int32_t kEventCount = 4;
    static constexpr int32_t kMaxKeys = 65535;  // 16-bit key count

    struct Key {
        float time = 0.0f;
        Vxc_Offset offset;
    };

    // Play type 3, repeat 1, one key at time 0 with the identity offset, no
    // sounds.
    Vxc_Action();
    ~Vxc_Action() override;
    Vxc_Action(const Vxc_Action&) = delete;
    Vxc_Action& operator=(const Vxc_Action&) = delete;

    int32_t playType() const { return m_playType; }
    uint16_t repeat() const { return m_repeat; }
    void setType(int32_t playType, uint16_t repeat) {
        m_playType = playType;
        m_repeat = repeat;
    }

    // ---- keys -------------------------------------------------------------------
    int32_t keyCount() const { return static_cast<int32_t>(m_keys.size()); }
    const std::vector<Key>& keys() const { return m_keys; }
    // 1..65535 keys: more than now replaces every key by a fresh one (time
    // 0, identity offset), fewer keeps the first ones. 0, or -16 with the
    // keys unchanged.
    int32_t setKeyCount(int32_t count);
    // Key min(key, count - 1) gets the time and offset; an action without
    // keys gets its first key. 0, or -16.
    int32_t setKey(int32_t key, float time, const Vxc_Offset& offset);
    // Time and offset of key min(key, count - 1); without keys time 0 and
    // the identity offset.
    void getKey(int32_t key, float& time, Vxc_Offset& offset) const;
    // The offset at a time: blended between the keys around it, the first
    // key's before the first, the last key's from the last on. 1 inside the
    // keys, 0 at or past the last key or without keys.
    int32_t offsetAt(float time, Vxc_Offset& offset) const;
    // One drawing step of a parts in `state` started at `startTime`, at the
    // engine clock: fills the offset to show and returns the new state,
    // playing the event sounds of the changes.
    int32_t evaluate(double startTime, int32_t state, Vxc_Offset& offset) const;

    // ---- sounds -------------------------------------------------------------------
    int32_t soundSwitch() const { return m_soundSwitch; }
    void setSoundSwitch(int32_t on) { m_soundSwitch = on ? 1 : 0; }
    int32_t eventSwitch(int32_t event) const { return m_eventSwitch[event]; }
    void setEventSwitch(int32_t event, int32_t on) { m_eventSwitch[event] = on ? 1 : 0; }
    // "" for none.
    const std::string& soundFile(int32_t event) const { return m_soundFile[event]; }
    // The stored name itself, for the used-file lists that rename it.
    std::string& soundFileRef(int32_t event) { return m_soundFile[event]; }
    // Drops the old file; stores the name resolved through the search paths
    // (the path found, else its base name). No name, or one that does not
    // resolve, switches the event off.
    void setSoundFile(int32_t event, const char* name);
    // True when the event's sound was not found (or could not be opened)
    // when the action got it: read so by a load, or set so. The action
    // holds it unread, by its name only; a save that carries sounds goes on
    // without it. Copies keep it with the name; a set that finds the file
    // clears it.
    bool soundHeldUnread(int32_t event) const { return m_soundUnread[event]; }
    bool hasSoundFile() const;
    // Plays the event's sound when the sound switch and the event's switch
    // are on and its file resolves; cuts off a sound that plays.
    void playEventSound(int32_t event) const;

    // ---- VRML output (scene_vrml.cpp) -------------------------------------------------
    // TouchSensor, TimeSensors, interpolators and sounds of the parts.
    void writeVrml(Vxc_VrmlFile& file, int32_t parts) const;
    // The action script and the ROUTE lines that play it.
    void writeVrmlRoutes(Vxc_VrmlFile& file, int32_t parts) const;

    // ---- copies -----------------------------------------------------------------------
    // Deep copy; the files are resolved again, and one that is not found
    // keeps its name and switch. 0, or -16 with this unchanged.
    int32_t copyFrom(const Vxc_Action& source);
    // A deep copy, null (-16 reported) when memory runs out.
    Vxc_Action* clone() const;

    // ---- scene file -------------------------------------------------------------------
    // The action's record (a level-9 record between the trace labels); an
    // action without keys, or with one key and no sound file, is written as
    // -1 alone. 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    // The version-8 form: the same fields without the frame; -1 only
    // without keys.
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form into a new action, or null for the "none" record
    // and for an action that holds nothing worth keeping. A sound found
    // nowhere or not to be opened keeps its stored name and its switch; one
    // switched on is noted (vx::UnreadImages, kind Sound). 0, -2000 for a
    // damaged record (times negative, not ascending, counts beyond the
    // file), -16, or the stream's code.
    static int32_t loadFile(Vxc_File& file, Vxc_Action*& action);

private:
    int32_t save(Vxc_File& file, bool v8) const;

    int32_t m_playType = vx::kPlayStop;
    uint16_t m_repeat = 1;
    std::vector<Key> m_keys;
    int32_t m_soundSwitch = 0;
    int32_t m_eventSwitch[kEventCount] = {0, 0, 0, 0};
    std::string m_soundFile[kEventCount];
    bool m_soundUnread[kEventCount] = {false, false, false, false};
};

namespace vx {

// Connects actions to the models, the parts and the used-file lists (part
// of the start-up).
void InstallActionHooks();
// Shut-down step: stops the sound that plays.
void StopActionSounds();

}  // namespace vx

#endif
