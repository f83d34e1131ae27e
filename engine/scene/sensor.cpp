/*
 * Keeps a named box fixed to a parts and tells when a tested point enters or leaves it. Changes of
 * centre and size only mark the box dirty; the outline and bounds are worked out at the next draw
 * or bound query, while the containment test uses centre and size directly. Parts nodes reach
 * their sensors through the function table that InstallSensorHooks fills. A target read from a
 * file is a save number, so ResolveLoadedSensorTargets has to run on a loaded subtree before the
 * targets are used as parts indices.
 */
#include "scene/sensor.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "base/file.h"
#include "geometry/handle_frame.h"
#include "platform/cp932.h"
#include "base/gl_draw.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

using vx::Vec3;

namespace {

// Longest stored name read; only the first 31 bytes are kept.
constexpr int32_t kMaxStoredName = 65535;

// Mark colours of the kinds (0x00BBGGRR).
constexpr uint32_t kKindColours[4] = {
    0x00222222u,  // off: dark grey (34, 34, 34)
    0x0022FFFFu,  // toggle: yellow (255, 255, 34)
    0x00FF2222u,  // show: blue (34, 34, 255)
    0x0022FF22u,  // hide: green (34, 255, 34)
};

constexpr uint16_t kSelectedHandleControl = 0x707;

// Converted once on first use and kept for the life of the program, so the c_str() that setName
// takes from it stays valid.
const std::string& DefaultName() {
    static const std::string name = vx::Sjis("センサー");
    return name;
}

// A size component below the minimum (or not a number) becomes the minimum.
float RaisedSize(float s) { return s >= Vxc_Sensor::kMinSize ? s : Vxc_Sensor::kMinSize; }

}  // namespace

// ---- fields ---------------------------------------------------------------------------------

void Vxc_Sensor::setName(const char* name) {
    vx::Cp932CopyBounded(m_name, name && *name ? name : DefaultName().c_str(), kNameSize);
}

// The inside flag is left alone: when the box moves over a resting point, the next crossed()
// reports that as a crossing.
void Vxc_Sensor::setCentre(float x, float y, float z) {
    m_centre = {x, y, z};
    m_dirty = 1;
}

// Stores the edges as given. The minimum size is applied by SensorSet and loadFile before the
// values get here or into the field.
void Vxc_Sensor::setSize(float x, float y, float z) {
    m_size = {x, y, z};
    m_dirty = 1;
}

// ---- the box --------------------------------------------------------------------------------

int32_t Vxc_Sensor::contains(const Vec3& p) const {
    // With centre x 10 and size x 4 the box runs from 8 to 12, both included. A coordinate that is
    // not a number fails the comparison and counts as outside.
    return std::fabs(p.x - m_centre.x) <= m_size.x * 0.5f && std::fabs(p.y - m_centre.y) <= m_size.y * 0.5f &&
                   std::fabs(p.z - m_centre.z) <= m_size.z * 0.5f
               ? 1
               : 0;
}

// The flag remembers the last answer, so one entry gives 1 once; asking again with the same point
// gives 0 until the point leaves.
int32_t Vxc_Sensor::crossed(const Vec3& point) {
    int32_t now = contains(point);
    if (now == m_inside) return 0;
    m_inside = now;
    return 1;
}

void Vxc_Sensor::rebuild() {
    if (!m_dirty) return;
    const Vec3 half = m_size * 0.5f;
    const Vec3 lo = m_centre - half, hi = m_centre + half;
    // Corner c takes the maximum x for bit 0, y for bit 1, z for bit 2.
    Vec3 corner[8];
    // Corner 5 has bits 0 and 2 set and is (hi.x, lo.y, hi.z).
    for (int c = 0; c < 8; ++c) corner[c] = {c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
    // Each edge joins two corners that differ in one bit.
    int n = 0;
    // Three bits with four corners each that lack the bit give 12 edges, 24 points, which fills
    // m_outline exactly. For bit 2 the pairs are 0-2, 1-3, 4-6 and 5-7.
    for (int bit : {1, 2, 4})
        for (int c = 0; c < 8; ++c)
            if (!(c & bit)) {
                m_outline[n++] = corner[c];
                m_outline[n++] = corner[c | bit];
            }
    m_bounds[0] = lo;
    m_bounds[1] = hi;
    m_dirty = 0;
}

Vec3 Vxc_Sensor::bound(int32_t selector) {
    rebuild();
    return m_bounds[selector == 0 ? 0 : 1];
}

// ---- drawing --------------------------------------------------------------------------------

void Vxc_Sensor::draw() {
    rebuild();
    // loadFile stores the kind as it was read, so a value outside the table can occur and must not
    // index it.
    if (m_kind >= 0 && m_kind < 4) vx::GlSetColor(kKindColours[m_kind]);
    // Hands the points over as one run of floats, which relies on Vec3 being three floats without
    // padding.
    vx::GlDrawLines(24, &m_outline[0].x);
}

// Works from centre and size, so it needs no rebuild first.
void Vxc_Sensor::select() {
    vx::CalcHandleFrameForBox(m_centre, m_size);
    vx::EngineState.handleControl = kSelectedHandleControl;
}

void Vxc_Sensor::drawSelected() {
    rebuild();
    // The frame is computed again every time: other selections drawn in the
    // same frame (parts, shapes) replace the one process-wide handle frame,
    // which later handle picks must answer for this box.
    select();
    if (vx::g_partsSeams.drawSelectionHandles) vx::g_partsSeams.drawSelectionHandles();
}

// ---- scene file -----------------------------------------------------------------------------

int32_t Vxc_Sensor::save(Vxc_File& f, bool v8) const {
    // The substitutes go into locals: saving is const and must leave the sensor's own target and
    // kind as they are.
    int32_t target = -1, kind = m_kind;
    if (m_target != -1) {
        target = g_partsIndex.saveNumber(m_target);
        if (target < 0 || !vx::PartsAt(m_target)) {
            // The target is not in this file: saved switched off.
            target = -1;
            kind = kKindOff;
        }
    }
    // Both forms carry the same fields in the same order; the older one merely lacks the record
    // frame and the trace marks, which lets one loadFile read either.
    if (!v8) {
        f.trace("Vxc_Sensor::saveFile1");
        f.beginRecord(9);
    }
    f.writeString(std::string_view(m_name));
    f.writeFloat3(m_centre.x, m_centre.y, m_centre.z);
    f.writeFloat3(m_size.x, m_size.y, m_size.z);
    f.writeInt32(target);
    f.writeInt32(kind);
    // loadFile reads these two words and ignores them, but they have to be there or the data
    // behind them would be read out of place.
    const int32_t reserved[2] = {-1, -1};
    f.writeInt32s(reserved, 2);
    if (!v8) {
        f.endRecord(9);
        f.trace("Vxc_Sensor::saveFile2");
    }
    return f.status();
}

int32_t Vxc_Sensor::saveFile(Vxc_File& f) const { return save(f, false); }

int32_t Vxc_Sensor::saveFileV8(Vxc_File& f) const { return save(f, true); }

int32_t Vxc_Sensor::loadFile(Vxc_File& f) {
    f.trace("Vxc_Sensor::loadFile1");
    f.syncRecord(1);
    // A code that is not negative would look like success to the caller, so it is replaced by
    // VXE_DAMAGED.
    auto fail = [&f](int32_t code) {
        f.syncRecord(1);
        return vx::SetLastErrorCode(code < 0 ? code : vx::VXE_DAMAGED);
    };
    // Everything is read into locals first; a record that breaks off leaves the sensor unchanged.
    std::string name;
    Vec3 c{}, s{};
    int32_t target = -1, kind = 0;
    int32_t reserved[2];
    int32_t rc = f.readString(name, kMaxStoredName);
    if (rc == 0) rc = f.readFloat3(c.x, c.y, c.z);
    if (rc == 0) rc = f.readFloat3(s.x, s.y, s.z);
    if (rc == 0) rc = f.readInt32(target);
    if (rc == 0) rc = f.readInt32(kind);
    if (rc == 0) rc = f.readInt32s(reserved, 2);
    if (rc != 0) return fail(rc);
    f.syncRecord(1);
    f.trace("Vxc_Sensor::loadFile2");

    const int32_t fileUnit = f.fileUnit(), unit = vx::EngineState.unit;
    if (f.convertUnits() && fileUnit >= 0 && fileUnit < vx::kUnitCount && unit >= 0 && unit < vx::kUnitCount) {
        // For a file unit of 100 cm and an engine unit of 1 cm the factor is 100, and a stored
        // edge of 2 becomes 200. This comes before the minimum is applied, so the minimum holds in
        // engine units.
        const float factor = vx::UnitCentimetres[fileUnit] / vx::UnitCentimetres[unit];
        c = c * factor;
        s = s * factor;
    }
    vx::Cp932CopyBounded(m_name, name.c_str(), kNameSize);
    m_centre = c;
    m_size = {RaisedSize(s.x), RaisedSize(s.y), RaisedSize(s.z)};
    m_target = target < 0 ? -1 : target;
    m_kind = kind;
    // If the viewer already stands in the box, the first test after loading reports an entry.
    m_inside = 0;
    m_dirty = 1;
    return 0;
}

// ---- hooks ----------------------------------------------------------------------------------

namespace vx {

namespace {

Vxc_Sensor* SensorCreate() {
    Vxc_Sensor* s = new (std::nothrow) Vxc_Sensor;
    if (!s) SetLastErrorCode(VXE_NOMEM);
    return s;
}

void SensorSet(Vxc_Sensor* s, const char* name, const Vec3& centre, const Vec3& size, int32_t kind,
               int32_t target) {
    s->setName(name);
    s->setCentre(centre.x, centre.y, centre.z);
    s->setSize(RaisedSize(size.x), RaisedSize(size.y), RaisedSize(size.z));
    s->setKind(kind);
    s->setTarget(target);
}

void SensorGet(const Vxc_Sensor* s, std::string& name, Vec3& centre, Vec3& size, int32_t& kind, int32_t& target) {
    name = s->name();
    centre = s->centre();
    size = s->size();
    kind = s->kind();
    target = s->target();
}

}  // namespace

void DrawSensorMarks(int32_t parts) {
    if (Vxc_Parts* p = PartsAt(parts)) p->drawSensors();
}

void RefreshSensorMarks(int32_t parts) {
    if (Vxc_Parts* p = PartsAt(parts)) p->resetSensorMarks();
}

void InstallSensorHooks() {
    PartsSeams& h = g_partsSeams;
    h.sensorCreate = SensorCreate;
    h.sensorDestroy = [](Vxc_Sensor* s) { delete s; };
    h.sensorSet = SensorSet;
    h.sensorGet = SensorGet;
    h.sensorKind = [](const Vxc_Sensor* s) { return s->kind(); };
    h.sensorSetKind = [](Vxc_Sensor* s, int32_t kind) { s->setKind(kind); };
    h.sensorTarget = [](const Vxc_Sensor* s) { return s->target(); };
    h.sensorSetTarget = [](Vxc_Sensor* s, int32_t target) { s->setTarget(target); };
    h.sensorInside = [](const Vxc_Sensor* s) { return s->inside(); };
    h.sensorClearInside = [](Vxc_Sensor* s) { s->clearInside(); };
    h.sensorCrossed = [](Vxc_Sensor* s, const Vec3& point) { return s->crossed(point); };
    h.sensorSave = [](const Vxc_Sensor* s, Vxc_File& f, int32_t v8) { return v8 ? s->saveFileV8(f) : s->saveFile(f); };
    h.sensorLoad = [](Vxc_Sensor* s, Vxc_File& f) { return s->loadFile(f); };
}

// Run it once per load: it overwrites the save numbers with parts indices, and a second pass would
// take those indices for save numbers.
void ResolveLoadedSensorTargets(int32_t top) {
    std::vector<int32_t> subtree;
    if (PartsAt(top)) subtree.push_back(top);
    // The list grows while it is walked, which is why it is indexed rather than iterated; parents
    // come before their children.
    for (std::size_t n = 0; n < subtree.size(); ++n)
        for (int32_t c : PartsAt(subtree[n])->children())
            if (PartsAt(c)) subtree.push_back(c);
    for (int32_t index : subtree) {
        Vxc_Parts* p = PartsAt(index);
        for (int32_t i = 0; i < p->sensorCount(); ++i) {
            Vxc_Sensor* s = p->sensorAt(i);
            // -1 stands for the sensor's own parts and is no save number, so it is left as it is.
            if (s->target() < 0) continue;
            int32_t t = g_partsIndex.saveNumber(s->target());
            if (PartsAt(t)) {
                s->setTarget(t);
            } else {
                s->setTarget(-1);
                s->setKind(Vxc_Sensor::kKindOff);
            }
        }
    }
}

}  // namespace vx
