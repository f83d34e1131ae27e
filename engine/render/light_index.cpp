/*
 * Keeps a table of lights and decides which of them OpenGL's eight fixed-function units show.
 * Callers name a light by its slot; a light that is switched on holds one of 16 units, and
 * m_unitMap leads from the unit back to the slot. Switching changes the table and, for units 0..7,
 * GL at once, while applyUnits rebuilds the whole GL side from the table. Scene, parts and
 * ray-tracing files are written from the same slots, and the C exports work on g_lightIndex. init
 * must come first, because it marks the units free with -1.
 */
#include "render/light_index.h"

#include <cmath>
#include <new>
#include <ostream>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "render/light_color_gl.h"
#include "base/state.h"
#include "base/boundary.h"

using namespace vx;

namespace vx {
}

namespace {

// Smallest size of one stored light: name length, five vectors, exponent,
// cut-off, on, kind and the reserved words.
constexpr int32_t kMinLightRecordBytes = 4 + 5 * 12 + 4 * 4 + 4 * 4;
constexpr int32_t kMaxSlots = 0xFFFF;  // the slot count is a 16-bit value
// newLight fills the first empty slot, so the first light made in a fresh table lands here.
constexpr int32_t kDefaultSlot = 0;

// With INFINITY as hi only the lower bound acts. Clamped(200, 0, 128) gives 128, and Clamped(-1,
// 0, INFINITY) gives 0.
float Clamped(float v, float lo, float hi) {
    if (!(v > lo)) return lo;  // also for a value that is not a number
    return v > hi ? hi : v;
}

GLenum UnitId(int32_t unit) { return static_cast<GLenum>(GL_LIGHT0 + unit); }

// Units 0..7 are GL's; the others have no GL unit of their own.
bool GlUnit(int32_t unit) { return unit >= 0 && unit < Vxc_LightIndex::kGlUnitCount && LightUnitsReachable(); }

// Programs one GL light unit from a light. GL refuses spot cut-offs outside
// 0..90 (180 means no cone), exponents outside 0..128 and negative
// attenuations, so the values are kept inside those ranges.
void ProgramUnit(int32_t unit, const Vxc_Light& l) {
    // Callers may pass any table unit. For units 8..15 this does nothing, and such a light reaches
    // GL only through applyUnits, which programs it under a GL unit's number.
    if (!GlUnit(unit)) return;
    const GLenum id = UnitId(unit);
    const GLfloat ambient[4] = {l.ambient.x, l.ambient.y, l.ambient.z, 1.0f};
    const GLfloat colour[4] = {l.colour.x, l.colour.y, l.colour.z, 1.0f};
    gl::Lightfv(id, GL_AMBIENT, ambient);
    gl::Lightfv(id, GL_DIFFUSE, colour);
    gl::Lightfv(id, GL_SPECULAR, colour);
    if (l.kind == kLightParallel) {
        // A w of 0 makes GL treat the position as a direction towards the light, hence the minus
        // signs. GL transforms positions and spot directions by the modelview matrix current at
        // the call, so the view must be in place before a unit is programmed.
        const GLfloat position[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
        gl::Lightfv(id, GL_POSITION, position);
    } else {
        const GLfloat position[4] = {l.location.x, l.location.y, l.location.z, 1.0f};
        gl::Lightfv(id, GL_POSITION, position);
    }
    if (l.kind == kLightSpot) {
        const GLfloat direction[3] = {l.direction.x, l.direction.y, l.direction.z};
        gl::Lightfv(id, GL_SPOT_DIRECTION, direction);
        gl::Lightf(id, GL_SPOT_EXPONENT, Clamped(l.exponent, 0.0f, 128.0f));
        gl::Lightf(id, GL_SPOT_CUTOFF, ClampSpotCutOff(l.cutOff));
        gl::Lightf(id, GL_CONSTANT_ATTENUATION, Clamped(l.attenuation.x, 0.0f, INFINITY));
        gl::Lightf(id, GL_LINEAR_ATTENUATION, Clamped(l.attenuation.y, 0.0f, INFINITY));
        gl::Lightf(id, GL_QUADRATIC_ATTENUATION, Clamped(l.attenuation.z, 0.0f, INFINITY));
    } else {
        // A unit passes from light to light, so what an earlier spot left behind has to be undone.
        // Attenuation 1, 0, 0 gives the factor 1 / (1 + 0 + 0) = 1 at every distance. The exponent
        // can stay, as GL ignores it when the cut-off is 180.
        gl::Lightf(id, GL_SPOT_CUTOFF, 180.0f);
        gl::Lightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
        gl::Lightf(id, GL_LINEAR_ATTENUATION, 0.0f);
        gl::Lightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
    }
}

void EnableUnit(int32_t unit) {
    if (GlUnit(unit)) gl::Enable(UnitId(unit));
}

void DisableUnit(int32_t unit) {
    if (GlUnit(unit)) gl::Disable(UnitId(unit));
}

}  // namespace

// ---- the table ------------------------------------------------------------------

int32_t Vxc_LightIndex::init(int32_t capacity) {
    freeAll();
    try {
        // At least one slot is made, even for a capacity of 0 or less, so that the default light
        // has its place.
        m_slots.resize(static_cast<std::size_t>(capacity < 1 ? 1 : capacity));
    } catch (const std::bad_alloc&) {
        freeAll();
        return SetLastErrorCode(VXE_NOMEM);
    }
    m_unitMap.fill(-1);
    m_lightsOn = 0;
    currentLight = -1;
    // The table is empty here, so a result other than slot 0 means that the light could not be
    // made.
    if (newLight() != kDefaultSlot) {
        freeAll();
        return SetLastErrorCode(VXE_NOMEM);
    }
    m_slots[kDefaultSlot]->setName(Sjis("デフォルト光源").c_str());
    return 0;
}

void Vxc_LightIndex::freeAll() {
    // Going through deleteLight darkens the GL units of lights that are on, which clearing the
    // vector alone would not do. currentLight is not touched; init and FreeLightTable reset it
    // themselves.
    for (int32_t s = 0; s < capacity(); ++s) deleteLight(s);
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_unitMap.fill(-1);
    m_lightsOn = 0;
}

// With slots 0, 1 and 3 taken out of 4 the new light gets slot 2; with all 4 taken the table grows
// to 6 and it gets slot 4. Growing moves only the owning pointers, so a Vxc_Light* taken earlier
// stays valid.
int32_t Vxc_LightIndex::newLight() {
    try {
        int32_t slot = 0;
        while (slot < capacity() && m_slots[static_cast<std::size_t>(slot)]) ++slot;
        if (slot == capacity()) {
            // Growth stops while the capacity still fits the limit: 65533 may grow to 65535, but
            // 65534 may not grow.
            if (capacity() + kGrowth > kMaxSlots) return -1;
            m_slots.resize(m_slots.size() + kGrowth);
        }
        auto l = std::make_unique<Vxc_Light>();
        l->reset(slot);
        m_slots[static_cast<std::size_t>(slot)] = std::move(l);
        return slot;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void Vxc_LightIndex::deleteLight(int32_t slot) {
    Vxc_Light* l = light(slot);
    if (!l) return;
    // This must come before the slot is emptied, because switchOff needs the light to find its
    // unit and lower the count.
    switchOff(slot);
    // The unit is free again, so that no unit names a slot that a later
    // light may take.
    if (l->unit >= 0 && m_unitMap[static_cast<std::size_t>(l->unit)] == slot)
        m_unitMap[static_cast<std::size_t>(l->unit)] = -1;
    m_slots[static_cast<std::size_t>(slot)].reset();
}

Vxc_Light* Vxc_LightIndex::light(int32_t slot) const {
    // The range test also takes -1, so entries of m_unitMap and currentLight can be passed in
    // without a check of their own.
    if (slot < 0 || slot >= capacity()) return nullptr;
    return m_slots[static_cast<std::size_t>(slot)].get();
}

int32_t Vxc_LightIndex::unitHolder(int32_t unit) const {
    if (unit < 0 || unit >= kUnitCount) return -1;
    return m_unitMap[static_cast<std::size_t>(unit)];
}

// Checks nothing itself: the slot must hold a light that is off, and the unit must be in 0..15 and
// no longer belong to another light. A light that is already on would be counted twice.
void Vxc_LightIndex::takeUnit(int32_t slot, int32_t unit) {
    Vxc_Light& l = *light(slot);
    m_unitMap[static_cast<std::size_t>(unit)] = slot;
    l.unit = unit;
    l.on = 1;
    ++m_lightsOn;
    // The values go in before the unit is enabled, so that it does not light up with those of its
    // previous holder.
    ProgramUnit(unit, l);
    EnableUnit(unit);
}

int32_t Vxc_LightIndex::switchOn(int32_t slot) {
    Vxc_Light* l = light(slot);
    if (!l) return 0;
    // Tested before the count, so that a light already on still reports 1 when all 16 units are in
    // use.
    if (l->unit >= 0 && l->on) return 1;
    if (m_lightsOn >= kUnitCount) return 0;
    // The light kept its unit while it was off, so it only needs enabling. Its values are not sent
    // here.
    if (l->unit >= 0) {
        l->on = 1;
        ++m_lightsOn;
        EnableUnit(l->unit);
        return 1;
    }
    // The search runs upwards, so the units that GL has are given out before 8..15.
    for (int32_t u = 0; u < kUnitCount; ++u) {
        if (m_unitMap[static_cast<std::size_t>(u)] == -1) {
            takeUnit(slot, u);
            return 1;
        }
    }
    // Every unit is held: take over the unit of a light that is off.
    for (int32_t u = kUnitCount - 1; u >= 0; --u) {
        // The search runs downwards, so a light that is off in a GL unit keeps it longest: with
        // units 3 and 15 both held by lights that are off, 15 is taken. The old holder's unit
        // becomes -1, and it has to find another when it is switched on again. A unit whose slot
        // is empty counts as free.
        Vxc_Light* holder = light(m_unitMap[static_cast<std::size_t>(u)]);
        if (holder && holder->on) continue;
        if (holder) holder->unit = -1;
        DisableUnit(u);
        takeUnit(slot, u);
        return 1;
    }
    return 0;
}

void Vxc_LightIndex::switchOff(int32_t slot) {
    Vxc_Light* l = light(slot);
    if (!l || !l->on) return;
    // The unit and its map entry stay with the light, so switching it on again normally finds the
    // same unit.
    l->on = 0;
    if (l->unit >= 0) {
        DisableUnit(l->unit);
        // Lowered only for a light with a unit, matching takeUnit and switchOn. The count is
        // unsigned, so lowering it from 0 would wrap to 65535 and block every later switchOn.
        --m_lightsOn;
    }
}

void Vxc_LightIndex::updateUnit(int32_t slot) {
    Vxc_Light* l = light(slot);
    // A light that is off but holds a unit is programmed too; this does not enable the unit.
    if (l && l->unit >= 0) ProgramUnit(l->unit, *l);
}

void Vxc_LightIndex::disableAllUnits() {
    // Only GL changes. The lights keep their switches and units, so applyUnits(1) can bring the
    // picture back.
    for (int32_t u = 0; u < kGlUnitCount; ++u) DisableUnit(u);
}

std::array<int32_t, Vxc_LightIndex::kGlUnitCount> Vxc_LightIndex::drawnLights() const {
    // Gives -1 alike for a free unit, an empty slot and a light that is off, so all three leave a
    // GL unit open to a light from 8..15.
    auto lit = [this](int32_t unit) {
        const int32_t slot = m_unitMap[static_cast<std::size_t>(unit)];
        const Vxc_Light* l = light(slot);
        return l && l->on ? slot : -1;
    };
    std::array<int32_t, kGlUnitCount> drawn{};
    // Shared by the whole loop and never set back, so no light from 8..15 is shown twice. With
    // units 2 and 5 idle and lights on in units 9 and 12, unit 2 shows the light of 9 and unit 5
    // that of 12.
    int32_t next = kGlUnitCount;  // the next unit beyond GL's to look at
    for (std::size_t u = 0; u < drawn.size(); ++u) {
        int32_t& slot = drawn[u];
        slot = lit(static_cast<int32_t>(u));
        while (slot < 0 && next < kUnitCount) slot = lit(next++);
    }
    return drawn;
}

void Vxc_LightIndex::applyUnits(int32_t mode) {
    if (EngineState.currentParts > 0) {
        // A parts edited alone is lit by the default light only (in unit 0
        // when its own unit has no GL unit).
        disableAllUnits();
        const Vxc_Light* d = light(kDefaultSlot);
        if (d && d->unit >= 0 && d->on && mode == 1) {
            // The default light in unit 11, for example, is shown in GL unit 0. That unit is open
            // because all of them were darkened just before; the table still says 11.
            const int32_t u = d->unit < kGlUnitCount ? d->unit : 0;
            ProgramUnit(u, *d);
            EnableUnit(u);
        }
        return;
    }
    if (mode != 1) {
        disableAllUnits();
        return;
    }
    // Entries naming an empty slot are freed first, so that switchOn can give those units out
    // again.
    for (int32_t& holder : m_unitMap)
        if (holder != -1 && !light(holder)) holder = -1;
    const std::array<int32_t, kGlUnitCount> drawn = drawnLights();
    for (int32_t u = 0; u < kGlUnitCount; ++u) {
        if (const Vxc_Light* l = light(drawn[static_cast<std::size_t>(u)])) {
            // Programmed anew on each call, since the unit may have shown a different light before
            // and the view matrix may have changed.
            ProgramUnit(u, *l);
            EnableUnit(u);
        } else {
            DisableUnit(u);
        }
    }
}

void Vxc_LightIndex::switchAllOff() {
    for (int32_t s = 0; s < capacity(); ++s) switchOff(s);
    // Still needed after the loop: a light holding unit 9 may be showing in GL unit 2, and
    // switching it off disables nothing in GL because 9 is not a GL unit.
    disableAllUnits();
}

Vxc_LightIndex::Copy Vxc_LightIndex::copy() const {
    Copy c;
    // Empty slots are copied as nulls, because the unit map and currentLight refer to lights by
    // position.
    for (const auto& l : m_slots) c.slots.push_back(l ? std::make_unique<Vxc_Light>(*l) : nullptr);
    c.unitMap = m_unitMap;
    c.lightsOn = m_lightsOn;
    c.currentLight = currentLight;
    return c;
}

void Vxc_LightIndex::restore(const Copy& saved) {
    // The new lights are built completely before the table is touched, so running out of memory
    // leaves the table as it was. The copy is not used up and can be restored again. Pointers to
    // the replaced lights are dangling afterwards.
    std::vector<std::unique_ptr<Vxc_Light>> slots;
    for (const auto& l : saved.slots) slots.push_back(l ? std::make_unique<Vxc_Light>(*l) : nullptr);
    m_slots = std::move(slots);
    m_unitMap = saved.unitMap;
    m_lightsOn = saved.lightsOn;
    currentLight = saved.currentLight;
}

// ---- files ------------------------------------------------------------------------

int32_t Vxc_LightIndex::writeAll(Vxc_File& f, bool keyed, bool defaultOnly) const {
    const char* label1 = defaultOnly ? "Vxc_LightIndex::defaultSaveFile1" : "Vxc_LightIndex::saveFile1";
    const char* label2 = defaultOnly ? "Vxc_LightIndex::defaultSaveFile2" : "Vxc_LightIndex::saveFile2";
    std::vector<const Vxc_Light*> lights;
    for (int32_t s = 0; s < capacity(); ++s)
        if (const Vxc_Light* l = light(s); l && (!defaultOnly || s == kDefaultSlot)) lights.push_back(l);
    // A table without its default light still writes one (default) light,
    // so that a reader finds the light it replaces.
    Vxc_Light fallback;
    if (defaultOnly && lights.empty()) lights.push_back(&fallback);

    if (keyed) {
        f.beginRecord(9);
        f.trace(label1);
    }
    // Counted from the collected list, not from the capacity, so empty slots leave no gap in the
    // file and lights may get other slot numbers when read back.
    f.writeInt32(static_cast<int32_t>(lights.size()));
    for (const Vxc_Light* l : lights) keyed ? l->saveFile(f) : l->saveFileV8(f);
    // loadFile reads these two words back after the last light, so both sides must keep the same
    // number.
    const int32_t reserved[2] = {-1, -1};
    f.writeInt32s(reserved, 2);
    if (keyed) {
        f.trace(label2);
        f.endRecord(9);
    }
    return f.status();
}

int32_t Vxc_LightIndex::saveFile(Vxc_File& f) const { return writeAll(f, true, false); }
int32_t Vxc_LightIndex::saveFileV8(Vxc_File& f) const { return writeAll(f, false, false); }
int32_t Vxc_LightIndex::defaultSaveFile(Vxc_File& f) const { return writeAll(f, true, true); }
int32_t Vxc_LightIndex::defaultSaveFileV8(Vxc_File& f) const { return writeAll(f, false, true); }

int32_t Vxc_LightIndex::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_LightIndex::loadFile1");
    int32_t n = 0;
    if (int32_t r = f.readObjectCount(n, kMinLightRecordBytes); r < 0) return r;
    for (int32_t i = 0; i < n; ++i) {
        int32_t slot = kDefaultSlot;
        // The first stored light is read into the existing default light; a new slot is made only
        // for later lights or when slot 0 is empty.
        if (i > 0 || !light(kDefaultSlot)) slot = newLight();
        if (slot < 0) return SetLastErrorCode(VXE_NOMEM);
        Vxc_Light* l = light(slot);
        // The stored switch is kept apart and applied through switchOn or switchOff, so that the
        // light's state, the unit map and the count change together.
        int32_t storedOn = 0;
        int32_t r = l->loadFile(f, &storedOn);
        if (r < 0) {
            // Only the light added for the failed record is removed. Slot 0 and the lights of
            // earlier records stay, so a caller that wants the old table back needs copy()
            // beforehand and restore() afterwards.
            if (i > 0) deleteLight(slot);
            return r;
        }
        // The result of switchOn is not used: when all 16 units hold lights that are on, it
        // returns 0 and the read goes on without an error.
        if (storedOn == 1)
            switchOn(slot);
        else
            switchOff(slot);
    }
    int32_t reserved[2];
    f.readInt32s(reserved, 2);
    f.trace("Vxc_LightIndex::loadFile2");
    f.syncRecord(1);
    return f.status();
}

// ---- ray-tracing renderer files ---------------------------------------------------

std::vector<const Vxc_Light*> Vxc_LightIndex::rayLights(bool defaultOnly) const {
    std::vector<const Vxc_Light*> lights;
    // The default light is written whether it is on or off, unlike the lights of a scene below.
    // Without one the list is empty and the section has a count of 0.
    if (defaultOnly) {
        if (const Vxc_Light* d = light(kDefaultSlot)) lights.push_back(d);
        return lights;
    }
    for (int32_t s = 0; s < capacity(); ++s)
        if (const Vxc_Light* l = light(s); l && l->on) lights.push_back(l);
    return lights;
}

void Vxc_LightIndex::rayText(std::ostream& out, bool defaultOnly) const {
    std::vector<const Vxc_Light*> lights = rayLights(defaultOnly);
    out << "#LIGHT " << lights.size() << '\n';
    for (const Vxc_Light* l : lights) l->writeRayText(out);
}

void Vxc_LightIndex::rayBinary(Vxc_File& f, bool defaultOnly) const {
    std::vector<const Vxc_Light*> lights = rayLights(defaultOnly);
    f.writeBytes("#", 1);
    // The length of the tag that follows, which is written without a terminating zero. Both must
    // change together.
    f.writeInt32(5);
    f.writeBytes("LIGHT", 5);
    f.writeInt32(static_cast<int32_t>(lights.size()));
    for (const Vxc_Light* l : lights) l->writeRayBinary(f);
}

void Vxc_LightIndex::writeRayText(std::ostream& out) const { rayText(out, false); }
void Vxc_LightIndex::writeRayTextDefault(std::ostream& out) const { rayText(out, true); }
void Vxc_LightIndex::writeRayBinary(Vxc_File& f) const { rayBinary(f, false); }
void Vxc_LightIndex::writeRayBinaryDefault(Vxc_File& f) const { rayBinary(f, true); }

// ---- start-up -----------------------------------------------------------------------

namespace vx {

// Turns init's negative error code into a plain 1; the code itself has already been recorded
// there.
int32_t CreateLightTable(int32_t capacity) { return g_lightIndex.init(capacity) == 0 ? 0 : 1; }

void FreeLightTable() {
    g_lightIndex.freeAll();
    g_lightIndex.currentLight = -1;
}

}  // namespace vx

// ---- exports --------------------------------------------------------------------------

namespace {

Vec3 ToVec3(const float* v) { return {v[0], v[1], v[2]}; }

void FromVec3(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The light of an export's index, or null after reporting -2.
Vxc_Light* LightOf(int32_t index) {
    Vxc_Light* l = g_lightIndex.light(index);
    if (!l) SetLastErrorCode(VXE_BAD_INDEX);
    return l;
}

int32_t EnumerateFrom(int32_t from, char** name) {
    return EnumerateNamedSlots(from, g_lightIndex.capacity(), g_lightIndex.currentLight, name,
                               [](int32_t s) { return g_lightIndex.light(s); });
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_GetMaxLightNum(void) { return ReturnOk(g_lightIndex.capacity()); }

VXEXPORT int32_t Vxi_GetTopLightIndex(char** name) {
    g_lightIndex.currentLight = 0;
    return EnumerateFrom(0, name);
}

// Starts one past the current light, so Vxi_SetCurrentLight(4) makes the next search begin at slot
// 5.
VXEXPORT int32_t Vxi_GetNextLightIndex(char** name) { return EnumerateFrom(g_lightIndex.currentLight + 1, name); }

VXEXPORT int32_t Vxi_CreateLight(void) {
    int32_t slot = g_lightIndex.newLight();
    if (slot < 0) return ReturnError(VXE_NO_MODEL_SLOT);
    return ReturnOk(slot);
}

VXEXPORT int32_t Vxi_DelLight(int32_t index) {
    // The default light stays: parts files, the parts-alone lighting and
    // the scene reader rely on it.
    if (index == kDefaultSlot || !LightOf(index)) return ReturnError(VXE_BAD_INDEX);
    g_lightIndex.deleteLight(index);
    return ReturnOk(0);
}

// values serves as input and output: the light's direction comes from the two angles and its
// ambient from the colour and intensity, and both results are written back to the caller.
VXEXPORT int32_t Vxi_SetLight(int32_t index, LightValues* values, const char* name) {
    Vxc_Light* l = LightOf(index);
    // LightOf has already recorded the error, so the code is returned as it is.
    if (!l) return VXE_BAD_INDEX;
    if (!values) return ReturnError(VXE_NONE);
    // ambient and direction are only written back.
    const LightValues& v = *values;
    // Checked before anything is written, so a refused call changes neither the light nor the
    // caller's values.
    if (!AllFinite(Floats(v.colour), Floats(v.location), v.ambientIntensity, v.elevation, v.azimuth, v.exponent,
                   v.cutOff, Floats(v.attenuation)))
        return ReturnError(VXE_NOT_FINITE);
    Vec3 direction = LightDirectionFromAngles(values->elevation, values->azimuth);
    Vec3 ambient = ScaleColourToMax(ToVec3(values->colour), values->ambientIntensity);
    FromVec3(values->direction, direction);
    FromVec3(values->ambient, ambient);
    l->set(ToVec3(values->colour), ambient, direction, ToVec3(values->location), values->exponent, values->cutOff,
           ToVec3(values->attenuation), values->kind, name);
    // A light in units 8..15 gets nothing sent here; its new values show after the next
    // applyUnits(1).
    g_lightIndex.updateUnit(index);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetLight(int32_t index, LightValues* values, char** name) {
    const Vxc_Light* l = LightOf(index);
    if (!l) return VXE_BAD_INDEX;
    if (!values) return ReturnError(VXE_NONE);
    StrToCallerBstr(name, l->name);
    FromVec3(values->colour, l->colour);
    FromVec3(values->ambient, l->ambient);
    FromVec3(values->direction, l->direction);
    FromVec3(values->location, l->location);
    values->exponent = l->exponent;
    values->cutOff = l->cutOff;
    FromVec3(values->attenuation, l->attenuation);
    values->kind = l->kind;
    LightAnglesOf(l->direction, values->elevation, values->azimuth);
    // The intensity is not stored with the light but taken from the ambient colour: (0.1, 0.3,
    // 0.2) gives 0.3.
    values->ambientIntensity = Max3(l->ambient.x, l->ambient.y, l->ambient.z);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_OnLight(int32_t index) {
    if (!LightOf(index)) return VXE_BAD_INDEX;
    int32_t r = g_lightIndex.switchOn(index);
    // switchOn merely enables a unit the light already held, and applyUnits may have filled that
    // unit with a light from 8..15, so the light's own values are sent again.
    g_lightIndex.updateUnit(index);
    return ReturnOk(r);
}

VXEXPORT int32_t Vxi_OffLight(int32_t index) {
    if (!LightOf(index)) return VXE_BAD_INDEX;
    g_lightIndex.switchOff(index);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_OffAllLights(void) {
    g_lightIndex.switchAllOff();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_TurnLights(int32_t mode) {
    g_lightIndex.applyUnits(mode);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetLightSwitch(int32_t index) {
    const Vxc_Light* l = LightOf(index);
    if (!l) return VXE_BAD_INDEX;
    return ReturnOk(l->on == 1 ? 1 : 0);
}

VXEXPORT int32_t Vxi_SetCurrentLight(int32_t index) {
    // -1 is accepted and means no current light. Only the range is checked, so an empty slot can
    // be current too; drawCurrentMark then draws nothing.
    if (index < -1 || index >= g_lightIndex.capacity()) return ReturnError(VXE_BAD_INDEX);
    g_lightIndex.currentLight = index;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetCurrentLight(void) { return ReturnOk(g_lightIndex.currentLight); }

VXEXPORT int32_t Vxi_GetLightView(int32_t index, float* eye, float* direction, float* fieldOfView, float* roll,
                                  float* distance) {
    const Vxc_Light* l = LightOf(index);
    if (!l) return VXE_BAD_INDEX;
    Vec3 e = l->location;
    Vec3 d = l->direction;
    // A parallel light's location is not used, so the eye is set back against its direction: (0,
    // 0, -1) puts it at (0, 0, 3). A point light at (2, 0, 0) gives the direction (-2, 0, 0),
    // which is not of unit length.
    if (l->kind == kLightParallel)
        e = l->direction * -3.0f;
    else if (l->kind == kLightPoint)
        d = -l->location;  // looks at the origin
    if (eye) FromVec3(eye, e);
    if (direction) FromVec3(direction, d);
    if (fieldOfView) *fieldOfView = 60.0f;
    if (roll) *roll = 0.0f;
    // Measured from the origin to the eye, also for a spot light, whichever way it points.
    if (distance) *distance = Vec3Length(e);
    return ReturnOk(0);
}

}  // extern "C"
