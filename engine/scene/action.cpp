/*
 * Stores a model's key-frame animation, works out the offset a parts shows at a given moment, and
 * reads and writes the animation as a scene record. The centre is evaluate: it turns the engine
 * clock and a start time into a time inside the animation, lets offsetAt blend the keys around it,
 * and returns the next state, while playEventSound announces an ending. No playing state is kept
 * here, so several parts can share one action. Event sounds are held by name and resolved again
 * when played or copied. Models and the used-file lists reach all this through the function
 * pointers that InstallActionHooks fills in.
 */
#include "scene/action.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "base/file.h"
#include "base/search_path.h"
#include "base/used_files.h"
#include "platform/sound.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/engine_clock.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "base/stored_name.h"
#include "base/unread_files.h"

using vx::Vec3;

namespace vx {

namespace {

// The false asks for no waiting, so a drawing step that starts a sound is not held up until the
// sound ends.
void PlayInBackground(const char* fileName) { SoundPlayFile(fileName, false); }

}  // namespace

// playEventSound tests this pointer before the call, so null silences the event sounds.
EventSoundPlayer g_eventSoundPlayer = PlayInBackground;

}  // namespace vx

namespace {

// Fewest bytes a key takes in a record: its time and the offset's nine
// floats and two reserved words.
constexpr int64_t kMinKeyBytes = 4 + 44;

Vec3 Blend(const Vec3& a, const Vec3& b, float w) {
    return {a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w};
}

// A failed read: the stream's hard failure, else a damaged record.
int32_t Failed(Vxc_File& f) { return f.status() < 0 ? f.status() : vx::VXE_DAMAGED; }

}  // namespace

Vxc_Action::Vxc_Action() : m_keys(1) {}

Vxc_Action::~Vxc_Action() = default;

// ---- keys ---------------------------------------------------------------------------

int32_t Vxc_Action::setKeyCount(int32_t count) {
    // The upper limit lets save write the count in 16 bits; the lower one keeps this call from
    // emptying the list.
    if (count < 1 || count > kMaxKeys) return vx::VXE_BAD_POSITION;
    try {
        if (count > keyCount())
            m_keys.assign(static_cast<std::size_t>(count), Key());
        else
            m_keys.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return vx::VXE_NOMEM;
    }
    return 0;
}

int32_t Vxc_Action::setKey(int32_t key, float time, const Vxc_Offset& offset) {
    // An action loaded with a sound file but no keys gets here; its first key is added whatever
    // index was given.
    if (m_keys.empty()) {
        try {
            m_keys.push_back({time, offset});
        } catch (const std::bad_alloc&) {
            return vx::VXE_NOMEM;
        }
        return 0;
    }
    // An index out of range lands on the nearest key: with 4 keys, -2 writes key 0 and 9 writes
    // key 3.
    Key& k = m_keys[static_cast<std::size_t>(std::clamp(key, 0, keyCount() - 1))];
    k.time = time;
    k.offset = offset;
    return 0;
}

void Vxc_Action::getKey(int32_t key, float& time, Vxc_Offset& offset) const {
    if (m_keys.empty()) {
        time = 0.0f;
        offset = Vxc_Offset();
        return;
    }
    const Key& k = m_keys[static_cast<std::size_t>(std::clamp(key, 0, keyCount() - 1))];
    time = k.time;
    offset = k.offset;
}

// Scans in order and stops at the first key at or after t, so the times must ascend for the right
// pair to be found. Where two keys share a time, t equal to it takes the first of them and a
// slightly later t blends from the second, which makes a jump.
int32_t Vxc_Action::offsetAt(float t, Vxc_Offset& out) const {
    if (m_keys.empty()) {
        out = Vxc_Offset();
        return 0;
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const Key& k = m_keys[i];
        if (t < k.time) {
            if (i == 0) {
                out = k.offset;
                return 1;
            }
            const Key& a = m_keys[i - 1];
            // The key before failed both tests, so a.time < t < k.time and the divisor is above
            // zero even where keys share a time. With keys at 2 and 6, t = 3 gives w = 0.25.
            float w = (t - a.time) / (k.time - a.time);
            out.position = Blend(a.offset.position, k.offset.position, w);
            out.rotation = Blend(a.offset.rotation, k.offset.rotation, w);
            out.size = Blend(a.offset.size, k.offset.size, w);
            return 1;
        }
        if (t == k.time) {
            out = k.offset;
            return 1;
        }
    }
    out = m_keys.back().offset;
    return 0;
}

// Works from the clock and the start time alone, with no progress stored, so a slow frame only
// skips poses. The caller has to keep the returned state: passing kActionForward again after the
// end would play the end sound a second time.
int32_t Vxc_Action::evaluate(double startTime, int32_t state, Vxc_Offset& out) const {
    if (state == vx::kActionHeld) {
        out = m_keys.empty() ? Vxc_Offset() : m_keys.back().offset;
        return state;
    }
    // Times ascend, so the last key's time is the length of one pass. If it were 0, the cycle
    // below would be 0 and the division by it meaningless, hence the early exit. A new action,
    // with its single key at time 0, ends this way and plays no end sound.
    const float last = m_keys.empty() ? 0.0f : m_keys.back().time;
    // Nothing to play: the first key, and the action is over at once.
    if (!(last > 0.0f)) {
        out = m_keys.empty() ? Vxc_Offset() : m_keys.front().offset;
        return vx::kActionStopped;
    }
    // A round trip counts out and back as one cycle, so the repeat count means whole trips.
    const double cycle = m_playType == vx::kPlayRoundTrip ? 2.0 * last : last;
    // The absolute value keeps a clock set to before the start usable: start 10 and clock 7 count
    // as 3 seconds elapsed.
    const double elapsed = std::fabs(vx::g_engineClock - startTime);
    const double done = std::floor(elapsed / cycle);
    // done is the number of finished cycles. With the last key at 4, kPlayReturn and a repeat of
    // 2, 9 seconds elapsed give done = 2 and the action is over. A repeat of 0 skips the test and
    // loops.
    if (m_repeat != 0 && done >= m_repeat) {
        // Only the forward pass of kPlayStop ends on the last key; its backward pass goes on below
        // and stops at the first.
        if (state == vx::kActionForward && m_playType == vx::kPlayStop) {
            out = m_keys.back().offset;
            playEventSound(vx::kEventForwardEnd);
            return vx::kActionHeld;
        }
        out = m_keys.front().offset;
        playEventSound(vx::kEventReturnEnd);
        return vx::kActionStopped;
    }
    double local = elapsed - done * cycle;
    // The second half of a round trip runs through the keys backwards: with the last key at 4 and
    // a cycle of 8, local 5 is mirrored to 3.
    if (state == vx::kActionForward && m_playType == vx::kPlayRoundTrip && local > last) local = cycle - local;
    // The backward pass starts from the held pose: with a cycle of 4, elapsed 0 maps to 4, the
    // last key, and elapsed 1 to 3.
    if (state == vx::kActionBack && m_playType == vx::kPlayStop) local = cycle - local;
    // The result of offsetAt is not needed, as the end was settled above by counting cycles.
    offsetAt(static_cast<float>(local), out);
    return state;
}

// ---- sounds -------------------------------------------------------------------------------

void Vxc_Action::setSoundFile(int32_t event, const char* name) {
    std::string& file = m_soundFile[event];
    file.clear();
    m_soundUnread[event] = false;
    if (!name || !*name) {
        m_eventSwitch[event] = 0;
        return;
    }
    file = name;
    // The name stays stored after a failed search, so the event can sound later, once the file
    // exists and the switch is on again.
    if (!vx::ResolveFilePath(file)) {
        m_eventSwitch[event] = 0;
        m_soundUnread[event] = true;
    }
}

bool Vxc_Action::hasSoundFile() const {
    for (const std::string& f : m_soundFile)
        if (!f.empty()) return true;
    return false;
}

void Vxc_Action::playEventSound(int32_t event) const {
    if (event < 0 || event >= kEventCount) return;
    // Switches loaded from a scene file are stored as read; a value other than 1 counts as off.
    if (m_soundSwitch != 1 || m_eventSwitch[event] != 1 || m_soundFile[event].empty()) return;
    // The search rewrites its argument, so it runs on a copy. Repeating it at each play lets a
    // file that was missing at load be heard once it is back.
    std::string file = m_soundFile[event];
    if (!vx::ResolveFilePath(file)) return;
    if (vx::g_eventSoundPlayer) vx::g_eventSoundPlayer(file.c_str());
}

// ---- copies ---------------------------------------------------------------------------------

int32_t Vxc_Action::copyFrom(const Vxc_Action& src) {
    if (&src == this) return 0;
    try {
        std::vector<Key> keys = src.m_keys;
        std::string files[kEventCount];
        for (int32_t e = 0; e < kEventCount; ++e) files[e] = src.m_soundFile[e];
        m_keys.swap(keys);
        for (int32_t e = 0; e < kEventCount; ++e) {
            m_soundFile[e].swap(files[e]);
            m_eventSwitch[e] = src.m_eventSwitch[e];
            m_soundUnread[e] = src.m_soundUnread[e];
            // A sound found again takes its path; one that is not keeps its
            // name and switch, as the original does.
            std::string resolved = m_soundFile[e];
            if (!resolved.empty() && vx::ResolveFilePath(resolved)) m_soundFile[e].swap(resolved);
        }
    } catch (const std::bad_alloc&) {
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    m_playType = src.m_playType;
    m_repeat = src.m_repeat;
    m_soundSwitch = src.m_soundSwitch;
    return 0;
}

Vxc_Action* Vxc_Action::clone() const {
    Vxc_Action* a = nullptr;
    try {
        a = new Vxc_Action;
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // A failed copy is deleted here and not handed out; on success the caller owns the new action.
    if (a->copyFrom(*this) != 0) {
        delete a;
        return nullptr;
    }
    return a;
}

// ---- scene file -------------------------------------------------------------------------------

int32_t Vxc_Action::save(Vxc_File& f, bool v8) const {
    // One key without a sound gives no motion, so only the version-8 form writes it out.
    const bool none = m_keys.empty() || (!v8 && m_keys.size() == 1 && !hasSoundFile());
    if (!v8) {
        f.trace("Vxc_Action::saveFile1");
        f.beginRecord(9);
    }
    if (none) {
        // The -1 stands where the play type would, which is how loadFile tells an absent action
        // from a real one.
        f.writeInt32(-1);
    } else {
        f.writeInt32(m_playType);
        f.writeUInt16(m_repeat);
        f.writeUInt16(static_cast<uint16_t>(m_keys.size()));
        for (const Key& k : m_keys) {
            f.writeFloat(k.time);
            if (v8)
                k.offset.saveFileV8(f);
            else
                k.offset.saveFile(f);
        }
        f.writeInt32(m_soundSwitch);
        f.writeInt32s(m_eventSwitch, kEventCount);
        for (const std::string& file : m_soundFile) {
            if (file.empty())
                f.writeInt32(-1);
            else
                f.writeString(vx::NameForRecord(file));
        }
        const int32_t reserved[3] = {-1, -1, -1};
        f.writeInt32s(reserved, 3);
    }
    if (!v8) {
        f.endRecord(9);
        f.trace("Vxc_Action::saveFile2");
    }
    return f.status();
}

int32_t Vxc_Action::saveFile(Vxc_File& f) const { return save(f, false); }

int32_t Vxc_Action::saveFileV8(Vxc_File& f) const { return save(f, true); }

// The new action sits in a unique_ptr until the last step, so an early return frees it and leaves
// the caller's pointer null. The reads must follow the order of the writes in save.
int32_t Vxc_Action::loadFile(Vxc_File& f, Vxc_Action*& action) {
    action = nullptr;
    f.trace("Vxc_Action::loadFile1");
    f.syncRecord(1);
    auto fail = [&f](int32_t code) {
        f.syncRecord(1);
        return vx::SetLastErrorCode(code);
    };
    int32_t type = 0;
    if (f.readInt32(type) != 0) return fail(Failed(f));
    if (type == -1) {
        f.syncRecord(1);
        f.trace("Vxc_Action::loadFile2");
        return 0;
    }
    uint16_t repeat = 0, count = 0;
    if (f.readUInt16(repeat) != 0 || f.readUInt16(count) != 0) return fail(Failed(f));
    // Tested before the keys are allocated, so a damaged count cannot claim memory the file could
    // not fill: 1000 keys need at least 48000 bytes to remain.
    if (int64_t{count} * kMinKeyBytes > f.fileRemaining()) return fail(vx::VXE_DAMAGED);

    std::unique_ptr<Vxc_Action> a(new (std::nothrow) Vxc_Action);
    if (!a) return fail(vx::VXE_NOMEM);
    a->m_playType = type;
    a->m_repeat = repeat;
    try {
        // This replaces the constructor's single key. A count of 0 is accepted and leaves no keys,
        // which is why other methods test for an empty list.
        a->m_keys.assign(count, Key());
    } catch (const std::bad_alloc&) {
        return fail(vx::VXE_NOMEM);
    }
    // Converts through centimetres: a file unit of 100 cm and an engine unit of 10 cm give 10, so
    // position 2 becomes 20. A unit outside the table leaves the factor at 1.
    float factor = 1.0f;
    const int32_t fileUnit = f.fileUnit(), unit = vx::EngineState.unit;
    if (f.convertUnits() && fileUnit >= 0 && fileUnit < vx::kUnitCount && unit >= 0 && unit < vx::kUnitCount)
        factor = vx::UnitCentimetres[fileUnit] / vx::UnitCentimetres[unit];
    // Starting from 0 makes the test below refuse a negative first time; equal times pass.
    float previous = 0.0f;
    for (Key& k : a->m_keys) {
        if (f.readFloat(k.time) != 0 || k.offset.loadFile(f) != 0) return fail(Failed(f));
        // Evaluation relies on times that start at 0 or later and never go back.
        if (!std::isfinite(k.time) || k.time < previous) return fail(vx::VXE_DAMAGED);
        previous = k.time;
        k.offset.position = k.offset.position * factor;
    }
    if (f.readInt32(a->m_soundSwitch) != 0 || f.readInt32s(a->m_eventSwitch, kEventCount) != 0)
        return fail(Failed(f));
    bool anyFile = false;
    for (int32_t e = 0; e < kEventCount; ++e) {
        std::string name;
        if (f.readString(name, vx::kMaxRecordFileName) != 0) return fail(Failed(f));
        if (name.empty()) {
            a->m_eventSwitch[e] = 0;
            continue;
        }
        anyFile = true;
        // A sound found nowhere, or there but not to be opened, keeps the
        // name the file gives it and its switch (it plays nothing until it
        // is put back), and one that should play is named after the load;
        // so is one found that is no whole wave file (empty, cut short,
        // text), which keeps its path and its switch.
        std::string resolved = name;
        // Resolving a copy keeps the name from the file for the branches below, and NoteFoundFile
        // needs both names before the swap.
        if (vx::ResolveFilePath(resolved)) {
            vx::NoteFoundFile(vx::UnreadImage::CarriedSound, name, resolved);
            name.swap(resolved);
            if (a->m_eventSwitch[e] == 1 && !vx::WaveFileWhole(name.c_str()))
                vx::NoteUnreadImage(vx::UnreadImage::Sound, name, vx::VXE_DAMAGED);
        } else if (std::string carried = vx::NotTakenOutFile(vx::UnreadImage::CarriedSound, name); !carried.empty()) {
            // Carried by the file and not taken out: named as it would lie
            // where it was to be taken out, held unread (the owners of that
            // name have it); the box after the load names it as carried.
            a->m_soundUnread[e] = true;
            name.swap(carried);
        } else {
            a->m_soundUnread[e] = true;
            if (a->m_eventSwitch[e] == 1) vx::NoteUnfoundFile(vx::UnreadImage::Sound, name);
        }
        a->m_soundFile[e].swap(name);
    }
    int32_t reserved[3];
    if (f.readInt32s(reserved, 3) != 0) return fail(Failed(f));
    f.syncRecord(1);
    f.trace("Vxc_Action::loadFile2");
    // A well-formed record with at most one key and no sound name yields no action; a version-8
    // record can hold such a lone key.
    if (count > 1 || anyFile) action = a.release();
    return 0;
}

// ---- hooks ------------------------------------------------------------------------------------

namespace vx {

namespace {

Vxc_Action* ActionCreate() {
    try {
        return new Vxc_Action;
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
        return nullptr;
    }
}

Vxc_Action* ActionClone(const Vxc_Action* a) { return a ? a->clone() : nullptr; }

void ActionDestroy(Vxc_Action* a) { delete a; }

// Unlike ActionClone, this needs an action that is not null.
int32_t ActionSave(const Vxc_Action* a, Vxc_File& f, int32_t v8) { return v8 ? a->saveFileV8(f) : a->saveFile(f); }

int32_t ActionEvaluate(Vxc_Action* a, double startTime, int32_t state, Vxc_Offset& offset) {
    return a->evaluate(startTime, state, offset);
}

void ActionPlaySound(Vxc_Action* a, int32_t event) { a->playEventSound(event); }

// Models with save number -1 are passed over. The visitor gets the stored name by reference, so a
// rename takes effect in the action. It also gets empty names and has to cope with them.
void ForEachUsedActionSound(UsedSoundVisitor visit, void* context) {
    for (int32_t i = 0; i < g_modelIndex.size(); ++i) {
        Vxc_Model* m = g_modelIndex.at(i);
        if (!m || !m->action() || g_modelIndex.saveNumber(i) == -1) continue;
        for (int32_t e = 0; e < Vxc_Action::kEventCount; ++e)
            visit(m->action()->soundFileRef(e), m->action()->eventSwitch(e), context);
    }
}

// Unlike the walk above, this leaves out events without a name and tells the visitor whether the
// sound is held unread.
void ForEachKeptActionSound(KeptSoundVisitor visit, void* context) {
    for (int32_t i = 0; i < g_modelIndex.size(); ++i) {
        Vxc_Model* m = g_modelIndex.at(i);
        if (!m || !m->action() || g_modelIndex.saveNumber(i) == -1) continue;
        Vxc_Action& a = *m->action();
        for (int32_t e = 0; e < Vxc_Action::kEventCount; ++e)
            if (!a.soundFile(e).empty()) visit(a.soundFileRef(e), a.eventSwitch(e), a.soundHeldUnread(e), context);
    }
}

}  // namespace

// The model code calls actions through these pointers, so they must be set before a model creates,
// loads or evaluates one.
void InstallActionHooks() {
    ModelSeams& s = g_modelSeams;
    s.actionCreate = ActionCreate;
    s.actionClone = ActionClone;
    s.actionDestroy = ActionDestroy;
    s.actionSave = ActionSave;
    s.actionLoad = Vxc_Action::loadFile;
    s.actionEvaluate = ActionEvaluate;
    s.actionPlaySound = ActionPlaySound;
    g_usedFileSeams.forEachUsedActionSound = ForEachUsedActionSound;
    g_usedFileSeams.forEachKeptActionSound = ForEachKeptActionSound;
}

void StopActionSounds() { SoundStop(); }

}  // namespace vx
