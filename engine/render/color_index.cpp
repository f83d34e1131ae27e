/*
 * Keeps the slots of the colour table and turns them into GL materials, scene file records,
 * material text and exported calls. Shape code reaches the table through the hooks that init
 * installs, while the table reaches the shapes' colour fields through g_userHooks. Drawing goes
 * through apply, which compiles a material list on a cache miss and skips the GL calls when slot
 * and closed flag repeat. Saving and loading share m_numbers and m_lastWritten, so clearNumbers
 * has to run before either one. Drawing lists and renderer output take drawnValues, whereas files
 * and the get export keep the raw values.
 */
#include "render/color_index.h"

#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "render/light.h"
#include "scene/shape.h"
#include "render/light_color_gl.h"
#include "base/state.h"
#include "base/boundary.h"

using namespace vx;

namespace vx {

namespace {
// The members are null until SetColorUserHooks runs, so each use tests its pointer first.
ColorUserHooks g_userHooks;
MaterialBypassFn g_materialBypass = nullptr;
}  // namespace

void SetColorUserHooks(const ColorUserHooks& hooks) { g_userHooks = hooks; }
void SetMaterialBypassHook(MaterialBypassFn fn) { g_materialBypass = fn; }

}  // namespace vx

namespace {

constexpr int32_t kMaxSlots = 0xFFFF;  // the slot count is a 16-bit value
constexpr int32_t kDefaultSlot = 0;

bool MaterialBypass() { return g_materialBypass != nullptr && g_materialBypass(); }

// A colour component as a byte: x 255, truncated, kept in 0..255.
int ColourByte(float v) {
    // The negated test also sends a NaN to 0, since converting one to int is undefined. In range,
    // 0.5 gives 127.5 and truncates to 127.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<int>(v * 255.0f);
}

}  // namespace

// ---- the table ------------------------------------------------------------------

int32_t Vxc_ColorIndex::growTo(int32_t slots) {
    // The table only grows here. m_slots and m_numbers must keep the same length, because code
    // that has checked a slot against capacity() indexes both.
    if (slots <= capacity()) return 0;
    if (slots > kMaxSlots) return -1;
    try {
        m_numbers.resize(static_cast<std::size_t>(slots), -1);
        m_slots.resize(static_cast<std::size_t>(slots));
    } catch (const std::bad_alloc&) {
        // If the second resize threw, m_numbers is already longer; cutting it back restores equal
        // lengths.
        m_numbers.resize(m_slots.size());
        return -1;
    }
    return 0;
}

int32_t Vxc_ColorIndex::init(int32_t slots) {
    // The lambdas capture nothing, so they go through g_colorIndex rather than this table object.
    vx::g_shapeColorHooks = {
        [](int32_t colour, int32_t closed) { g_colorIndex.apply(colour, closed); },
        [](int32_t colour) { g_colorIndex.applyLineColor(colour); },
        [](Vxc_File& file, int32_t colour) { return g_colorIndex.saveColor(file, colour); },
        [](Vxc_File& file, int32_t& colour) { return g_colorIndex.loadColor(file, colour); },
        [](int32_t colour) {
            const Vxc_Color* c = g_colorIndex.color(colour);
            return c && c->drawnValues().opacity >= 1.0f;
        },
        [](Vxc_File::Cursor& c, int32_t& colour) { return g_colorIndex.loadKnownColor(c, colour); },
    };
    freeAll();
    // After freeAll the table is empty, so the first newColor has to land in slot 0. At least one
    // slot is made even when zero or fewer are asked for.
    if (growTo(slots < 1 ? 1 : slots) != 0 || newColor() != kDefaultSlot) {
        freeAll();
        return SetLastErrorCode(VXE_NOMEM);
    }
    m_slots[kDefaultSlot]->setName(Sjis("デフォルト色").c_str());
    EngineState.currentColour = kDefaultSlot;
    return 0;
}

// Resets the cache, the numbering and the last applied slot together with the colours, since all
// of them refer to slots that no longer exist.
void Vxc_ColorIndex::freeAll() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_numbers.clear();
    m_numbers.shrink_to_fit();
    m_cache.fill(CacheEntry{});
    m_lastWritten = -1;
    m_nextNumber = 0;
    cursor = 0;
    m_lastSlot = -1;
    m_lastClosed = 0;
}

int32_t Vxc_ColorIndex::newColor() {
    int32_t slot = 0;
    while (slot < capacity() && m_slots[static_cast<std::size_t>(slot)]) ++slot;
    // Reached only when no slot is empty: a full table of 16 grows to 18 and the new colour takes
    // slot 16.
    if (slot == capacity() && growTo(capacity() + kGrowth) != 0) return -1;
    try {
        auto c = std::make_unique<Vxc_Color>();
        c->reset(slot);
        m_slots[static_cast<std::size_t>(slot)] = std::move(c);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return slot;
}

Vxc_Color* Vxc_ColorIndex::color(int32_t slot) const {
    if (slot < 0 || slot >= capacity()) return nullptr;
    return m_slots[static_cast<std::size_t>(slot)].get();
}

void Vxc_ColorIndex::remove(int32_t slot) {
    if (slot < 0 || slot >= capacity()) return;
    m_slots[static_cast<std::size_t>(slot)].reset();
    m_numbers[static_cast<std::size_t>(slot)] = -1;
    // A freed entry must not keep the slot number, or a new colour in that slot would appear to
    // hold the old list.
    for (CacheEntry& e : m_cache)
        if (e.slot == slot) e = CacheEntry{};
    // Without this, a new colour in the same slot would be taken as already applied and apply
    // would return early.
    if (m_lastSlot == slot) m_lastSlot = -1;
}

// The colour is removed before the search, so the search cannot pick it as its own replacement.
// Deleting slot 0 while slot 1 is used moves the users to 1; deleting slot 3 while 0 is used moves
// them to 0.
void Vxc_ColorIndex::deleteColor(int32_t slot) {
    if (!color(slot)) return;
    remove(slot);
    int32_t to = 0;
    while (to < capacity() && !color(to)) ++to;
    if (to == capacity()) {
        // The last colour went: its users get a new default colour.
        to = newColor();
        if (Vxc_Color* c = color(to)) c->setName(Sjis("デフォルト色").c_str());
    }
    struct Remap {
        int32_t from, to;
    } remap{slot, to};
    // This visits every existing shape, including those in the cut buffer and hidden ones, so that
    // a shape put back later does not name the emptied slot.
    if (g_userHooks.forEachShape)
        g_userHooks.forEachShape(
            [](int32_t& colour, void* ctx) {
                auto* r = static_cast<Remap*>(ctx);
                if (colour == r->from) colour = r->to;
            },
            &remap);
    if (EngineState.currentColour == slot) EngineState.currentColour = to;
}

int32_t Vxc_ColorIndex::leadCount() const {
    int32_t n = 0;
    while (n < capacity() && color(n)) ++n;
    return n;
}

// The caller passes the colour's own slot as `except`, otherwise the colour would match itself.
int32_t Vxc_ColorIndex::findEqual(const Vxc_Color& c, int32_t except) const {
    for (int32_t s = 0; s < capacity(); ++s)
        if (s != except && color(s) && color(s)->equals(c)) return s;
    return -1;
}

// ---- material cache -------------------------------------------------------------

void Vxc_ColorIndex::compileList(int32_t entry, const Vxc_Color& c) {
    // List commands need a current GL context; without one nothing is compiled.
    if (!MaterialContextCurrent()) return;
    const ColorValues v = c.drawnValues();
    const GLfloat ambient[4] = {v.ambient[0], v.ambient[1], v.ambient[2], 0.0f};
    // GL takes the alpha of a lit surface from the diffuse material, so opacity goes here and the
    // other alphas stay 0.
    const GLfloat diffuse[4] = {v.diffuse[0], v.diffuse[1], v.diffuse[2], v.opacity};
    const GLfloat specular[4] = {v.specular[0], v.specular[1], v.specular[2], 0.0f};
    const GLfloat emission[4] = {v.emissive[0], v.emissive[1], v.emissive[2], 0.0f};
    // GL takes shininess exponents 0..128 only.
    float shininess = v.shininess * 100.0f;
    // The negated test also turns a NaN into 0. A stored shininess of 0.5 becomes an exponent of
    // 50.
    if (!(shininess > 0.0f)) shininess = 0.0f;
    if (shininess > 128.0f) shininess = 128.0f;

    // List names are the entry plus one because GL does not accept 0 as a list name.
    gl::NewList(static_cast<GLuint>(entry + 1), GL_COMPILE_AND_EXECUTE);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    gl::Materialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    // Both cases are recorded: an opaque list must switch blending off, or it would inherit it
    // from a translucent material drawn before.
    if (v.opacity < 1.0f)
        gl::Enable(GL_BLEND);
    else
        gl::Disable(GL_BLEND);
    gl::EndList();
}

// Culling and two-sided lighting stay outside the list because `closed` belongs to the shape. One
// cached list thus serves open and closed shapes of the same colour. Any value but 1 counts as
// open.
void Vxc_ColorIndex::callList(int32_t entry, int32_t closed) {
    if (closed == 1) {
        gl::CullFace(GL_BACK);
        gl::Enable(GL_CULL_FACE);
        gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    } else {
        gl::Disable(GL_CULL_FACE);
        gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    }
    gl::CallList(static_cast<GLuint>(entry + 1));
    m_lastList = entry;
    m_lastListClosed = closed;
}

// Works in three steps: the default list for a bypass or a missing colour, nothing for a repeat,
// and otherwise the cached list, made first if the colour has none.
void Vxc_ColorIndex::apply(int32_t slot, int32_t closed) {
    Vxc_Color* c = color(slot);
    if (MaterialBypass() || !c) {
        // The default material; also for a colour that does not exist.
        callList(kDefaultList, MaterialBypass() ? m_lastClosed : closed);
        // The default material is now current, so the next ordinary call must not be skipped as a
        // repeat.
        m_lastSlot = -1;
        return;
    }
    // Both values must match: the same colour on a shape with another closed flag still needs its
    // culling and lighting changed.
    if (slot == m_lastSlot && closed == m_lastClosed) return;
    m_lastSlot = slot;
    m_lastClosed = closed;
    if (c->cacheSlot >= 0) {
        ++m_cache[static_cast<std::size_t>(c->cacheSlot)].uses;
        callList(c->cacheSlot, closed);
        return;
    }
    // An entry is free when its slot is -1; its use count is then 0, so the increment below starts
    // it at 1.
    int32_t k = 0;
    while (k < kCacheSize && m_cache[static_cast<std::size_t>(k)].slot != -1) ++k;
    if (k < kCacheSize) {
        ++m_cache[static_cast<std::size_t>(k)].uses;
    } else {
        // Replace the least used entry (the lowest among equals).
        k = 0;
        // The strict comparison keeps the lower entry on a tie: with counts 5, 2, 2 and higher
        // ones after them, entry 1 is replaced.
        for (int32_t e = 1; e < kCacheSize; ++e)
            if (m_cache[static_cast<std::size_t>(e)].uses < m_cache[static_cast<std::size_t>(k)].uses) k = e;
        // The former holder must lose its entry number, or its next apply would call a list that
        // now holds another colour's material.
        for (auto& other : m_slots)
            if (other && other->cacheSlot == k) other->cacheSlot = -1;
        m_cache[static_cast<std::size_t>(k)].uses = 1;
    }
    m_cache[static_cast<std::size_t>(k)].slot = slot;
    // The link runs both ways: the entry names the slot and the colour names the entry. The two
    // must change together.
    c->cacheSlot = k;
    compileList(k, *c);
    callList(k, closed);
}

// A colour without a cached list needs no rebuild, because its next apply compiles from the
// current values. Clearing m_lastSlot makes that apply run even if the colour was the last one
// used.
void Vxc_ColorIndex::refresh(int32_t slot) {
    Vxc_Color* c = color(slot);
    if (!c) return;
    if (c->cacheSlot >= 0) {
        ++m_cache[static_cast<std::size_t>(c->cacheSlot)].uses;
        compileList(c->cacheSlot, *c);
    }
    if (m_lastSlot == slot) m_lastSlot = -1;
}

// Only the bookkeeping is cleared; no GL list is deleted here. Each colour is compiled again at
// its next apply.
void Vxc_ColorIndex::forgetLists() {
    m_cache.fill(CacheEntry{});
    for (auto& c : m_slots)
        if (c) c->cacheSlot = -1;
    m_lastSlot = -1;
}

void Vxc_ColorIndex::applyLineColor(int32_t slot) const {
    const Vxc_Color* c = color(slot);
    if (!c) return;
    // Reads the raw values, so ColourByte does the clamping. Red is in the low byte, and a
    // component of 0.5 reaches GL as 127/255.
    const uint32_t packed = static_cast<uint32_t>(ColourByte(c->values.diffuse[0])) |
                            static_cast<uint32_t>(ColourByte(c->values.diffuse[1])) << 8 |
                            static_cast<uint32_t>(ColourByte(c->values.diffuse[2])) << 16;
    gl::Color3f(static_cast<float>(packed & 0xFF) / 255.0f, static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                static_cast<float>((packed >> 16) & 0xFF) / 255.0f);
}

// ---- scene files ------------------------------------------------------------------

void Vxc_ColorIndex::clearNumbers() {
    std::fill(m_numbers.begin(), m_numbers.end(), -1);
    m_lastWritten = -1;
    m_nextNumber = 0;
}

// The same vector serves two directions: while saving it maps a slot to its save number, while
// loading it maps a file's number to a slot. An index out of range gives -1, which color() in turn
// answers with null.
int32_t Vxc_ColorIndex::number(int32_t slot) const {
    if (slot < 0 || slot >= static_cast<int32_t>(m_numbers.size())) return -1;
    return m_numbers[static_cast<std::size_t>(slot)];
}

// Numbers follow first use, not slot order: saving slots 5, 2, 5 gives 0, 1, 0.
int32_t Vxc_ColorIndex::assignSaveNumber(int32_t slot) {
    if (!color(slot)) return -1;
    int32_t& n = m_numbers[static_cast<std::size_t>(slot)];
    if (n == -1) n = m_nextNumber++;
    return n;
}

int32_t Vxc_ColorIndex::saveColor(Vxc_File& f, int32_t slot) {
    const Vxc_Color* c = color(slot);
    if (!c) {
        // No colour to name: a bare -1, which readers take as the default.
        Vxc_Color none;
        return none.saveFile(f, -1, false);
    }
    int32_t n = assignSaveNumber(slot);
    // Numbers rise by one, so a number above the last written one is new to the file. For slots 5,
    // 2, 5 the first two references carry the fields and the third, 0 against 1, only the number.
    // This relies on colours being written in the order they were numbered.
    bool full = n > m_lastWritten;
    if (full) ++m_lastWritten;
    return c->saveFile(f, n, full);
}

// The failing branches set `result` instead of returning, so the closing trace and record
// synchronisation run in every case. The caller has a fallback slot even on failure.
int32_t Vxc_ColorIndex::loadColor(Vxc_File& f, int32_t& slot) {
    slot = kDefaultSlot;
    while (slot < capacity() && !color(slot)) ++slot;  // lowest colour, for damaged records
    if (slot == capacity()) slot = kDefaultSlot;

    f.syncRecord(1);
    f.trace("Vxc_Color::loadFile1");
    int32_t n = -1;
    int32_t r = f.readInt32(n);
    int32_t result = 0;
    if (r < 0) {
        result = r;
    } else if (n < 0) {
        // Written for a shape without a colour: nothing follows.
    } else if (color(number(n))) {
        slot = number(n);
    } else if (n >= kMaxSlots) {
        result = SetLastErrorCode(VXE_DAMAGED);
    } else {
        int32_t s = newColor();
        if (s < 0) {
            result = SetLastErrorCode(VXE_NOMEM);
        } else if ((r = color(s)->loadFields(f)) < 0) {
            // Drops the partly read colour, so a damaged record leaves no colour behind.
            remove(s);
            result = r;
        } else {
            // An equal colour already in the table is used instead, so several file numbers may
            // lead to one slot.
            if (int32_t same = findEqual(*color(s), s); same >= 0) {
                remove(s);
                s = same;
            }
            // The map is indexed by the file's number, which can exceed the slots in use: number
            // 40 in a table of 16 grows it to 41.
            if (growTo(n + 1) != 0) {
                result = SetLastErrorCode(VXE_NOMEM);
            } else {
                m_numbers[static_cast<std::size_t>(n)] = s;
                ++m_lastWritten;
                slot = s;
            }
        }
    }
    f.trace("Vxc_Color::loadFile2");
    f.syncRecord(1);
    // A stream failure is reported only when no more specific error was found above.
    if (result == 0) result = f.status();
    return result;
}

bool Vxc_ColorIndex::loadKnownColor(Vxc_File::Cursor& c, int32_t& slot) const {
    int32_t n = -1;
    // The checks run in order and stop at the first failure. `slot` is written only after all have
    // passed, and the table is never changed.
    if (!c.sync() || !c.begin() || !c.int32(n) || n < 0 || !color(number(n)) || !c.sync()) return false;
    slot = number(n);
    return true;
}

// ---- ray-tracing renderer files ---------------------------------------------------

namespace {

enum class RayKind { Normal, Trans, Mirror };

// Mirror takes precedence over opacity. The comparison is exact, so an opacity of 0.99 already
// makes the material TRANS.
RayKind RayKindOf(const ColorValues& v) {
    if (v.kind == kColorMirror) return RayKind::Mirror;
    return v.opacity != 1.0f ? RayKind::Trans : RayKind::Normal;
}

const char* RayWord(RayKind k) { return k == RayKind::Mirror ? "MIRROR" : k == RayKind::Trans ? "TRANS" : "NORMAL"; }

void TextLine(std::ostream& out, const float* v) { out << v[0] << ' ' << v[1] << ' ' << v[2] << '\n'; }

// The kind word decides which values follow the emissive line: reflectance for a mirror, opacity
// and refraction for TRANS, none for NORMAL. Shininess is written as a whole number, 0.5 as 64.
void TextEntry(std::ostream& out, const ColorValues& v, RayKind k) {
    out << RayWord(k) << '\n';
    TextLine(out, v.diffuse);
    TextLine(out, v.ambient);
    TextLine(out, v.specular);
    out << TruncateToInt(v.shininess * 128.0f) << '\n';
    TextLine(out, v.emissive);
    if (k == RayKind::Mirror) out << v.reflectance << '\n';
    if (k == RayKind::Trans) out << v.opacity << ' ' << v.refraction << '\n';
}

// Same field order as TextEntry and must stay in step with it. The word is written as its length
// and then its letters without a terminator, so MIRROR is 6 and six bytes.
void BinaryEntry(Vxc_File& f, const ColorValues& v, RayKind k) {
    const char* word = RayWord(k);
    const int32_t len = static_cast<int32_t>(std::strlen(word));
    f.writeInt32(len);
    f.writeBytes(word, len);
    f.writeFloats(v.diffuse, 3);
    f.writeFloats(v.ambient, 3);
    f.writeFloats(v.specular, 3);
    f.writeInt32(TruncateToInt(v.shininess * 128.0f));
    f.writeFloats(v.emissive, 3);
    if (k == RayKind::Mirror) f.writeFloat(v.reflectance);
    if (k == RayKind::Trans) {
        f.writeFloat(v.opacity);
        f.writeFloat(v.refraction);
    }
}

// The extra translucent material; the text and binary files have always
// differed in its diffuse and ambient grey.
const ColorValues kTextExtra{{0.8f, 0.8f, 0.8f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f, 0, 0, 0};
const ColorValues kBinaryExtra{{0.5f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f, 0, 0, 0};

}  // namespace

int32_t Vxc_ColorIndex::rayMaterialCount() const {
    int32_t last = capacity() - 1;
    while (last >= 0 && !color(last)) --last;
    // One more than the last used slot, plus the extra material. With slot 3 the last used, the
    // count is 5: materials 1 to 4 for the slots and 5 the extra one. An empty table gives 1.
    return last + 2;
}

ColorValues Vxc_ColorIndex::rayValues(int32_t slot) const {
    static const Vxc_Color placeholder;
    const Vxc_Color* c = color(slot);
    return c ? c->drawnValues() : placeholder.values;
}

void Vxc_ColorIndex::writeRayText(std::ostream& out) const {
    const int32_t count = rayMaterialCount();
    out << "#MATERIAL " << count << '\n';
    // Stops one short of the count, since the last material is the extra one written after the
    // loop.
    for (int32_t s = 0; s + 1 < count; ++s) {
        const ColorValues v = rayValues(s);
        TextEntry(out, v, RayKindOf(v));
    }
    TextEntry(out, kTextExtra, RayKind::Trans);
}

void Vxc_ColorIndex::writeRayBinary(Vxc_File& f) const {
    f.writeBytes("#", 1);
    f.writeInt32(8);
    f.writeBytes("MATERIAL", 8);
    const int32_t count = rayMaterialCount();
    f.writeInt32(count);
    for (int32_t s = 0; s + 1 < count; ++s) {
        const ColorValues v = rayValues(s);
        BinaryEntry(f, v, RayKindOf(v));
    }
    BinaryEntry(f, kBinaryExtra, RayKind::Trans);
}

// `triple` leaves off the closing separator because it differs by field: diffuse runs on into
// opacity, as in "1;0;0;1;;". The power is not truncated here, unlike in the ray files.
void Vxc_ColorIndex::writeXMaterial(std::ostream& out, int32_t slot, int32_t specularPower) const {
    auto triple = [&out](const float* v) { out << v[0] << ';' << v[1] << ';' << v[2]; };
    const ColorValues v = rayValues(slot);
    out << "Material color" << slot << " {\n";
    triple(v.diffuse);
    out << ';' << v.opacity << ";;\n";
    out << (specularPower ? v.shininess * 128.0f : 0.0f) << ";\n";
    triple(v.specular);
    out << ";;\n";
    triple(v.emissive);
    out << ";;\n}\n";
}

// ---- start-up -----------------------------------------------------------------------

namespace vx {

// Reduces the outcome to 0 or 1; init has already reported the error code.
int32_t CreateColorTable(int32_t slots) {
    InstallShapeColorUsers();
    return g_colorIndex.init(slots) == 0 ? 0 : 1;
}
void FreeColorTable() { g_colorIndex.freeAll(); }

}  // namespace vx

// ---- exports --------------------------------------------------------------------------

namespace {

// The colour of an export's index, or null after reporting -2.
Vxc_Color* ColorOf(int32_t index) {
    Vxc_Color* c = g_colorIndex.color(index);
    if (!c) SetLastErrorCode(VXE_BAD_INDEX);
    return c;
}

// Checks the range only, so an empty slot passes, unlike with ColorOf.
bool InsideTable(int32_t index) { return index >= 0 && index < g_colorIndex.capacity(); }

int32_t EnumerateFrom(int32_t from, char** name) {
    return EnumerateNamedSlots(from, g_colorIndex.capacity(), g_colorIndex.cursor, name,
                               [](int32_t s) { return g_colorIndex.color(s); });
}

}  // namespace

extern "C" {

// Counts slots, empty ones included, and rises when newColor grows the table.
VXEXPORT int32_t Vxi_GetMaxColorNum(void) { return ReturnOk(g_colorIndex.capacity()); }

VXEXPORT int32_t Vxi_GetTopColorIndex(char** name) {
    g_colorIndex.cursor = 0;
    return EnumerateFrom(0, name);
}

VXEXPORT int32_t Vxi_GetNextColorIndex(char** name) { return EnumerateFrom(g_colorIndex.cursor + 1, name); }

VXEXPORT int32_t Vxi_CreateColor(void) {
    int32_t slot = g_colorIndex.newColor();
    if (slot < 0) return ReturnError(VXE_NO_MODEL_SLOT);
    return ReturnOk(slot);
}

VXEXPORT int32_t Vxi_SetColor(int32_t index, const ColorValues* values, const char* name) {
    Vxc_Color* c = ColorOf(index);
    if (!c) return VXE_BAD_INDEX;
    if (!values) return ReturnError(VXE_NONE);
    c->set(*values, name);
    // Needed because a cached list would go on drawing the old values.
    g_colorIndex.refresh(index);
    return ReturnOk(0);
}

// Returns the stored values, not the drawn ones, so a caller gets back out-of-range values as they
// were set.
VXEXPORT int32_t Vxi_GetColor(int32_t index, ColorValues* values, char** name) {
    const Vxc_Color* c = ColorOf(index);
    if (!c) return VXE_BAD_INDEX;
    if (!values) return ReturnError(VXE_NONE);
    *values = c->values;
    StrToCallerBstr(name, c->name);
    return ReturnOk(0);
}

// An empty slot inside the table is accepted and nothing changes.
VXEXPORT int32_t Vxi_DelColor(int32_t index) {
    if (!InsideTable(index)) return ReturnError(VXE_BAD_INDEX);
    g_colorIndex.deleteColor(index);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetCurrentColor(int32_t index) {
    // New shapes take the current colour: it must name a colour.
    if (!ColorOf(index)) return VXE_BAD_INDEX;
    EngineState.currentColour = index;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetCurrentColor(void) {
    if (EngineState.currentColour < 0) return ReturnError(VXE_NONE);
    return ReturnOk(EngineState.currentColour);
}

// Counts through the parts tree from parts 0, so a shape shown by two parts counts twice and one
// in the cut buffer not at all.
VXEXPORT int32_t Vxi_GetColorUsedNum(int32_t index) {
    // Leaves the last-error word alone unless it fails.
    if (!InsideTable(index)) return SetLastErrorCode(VXE_BAD_INDEX);
    struct Count {
        int32_t slot, n;
    } count{index, 0};
    if (g_userHooks.forEachInTree)
        g_userHooks.forEachInTree(
            0,
            [](int32_t& colour, void* ctx) {
                auto* c = static_cast<Count*>(ctx);
                if (colour == c->slot) ++c->n;
            },
            &count);
    return count.n;
}

// The colour is stored in the shapes of the model, so other parts that show the same model change
// too.
VXEXPORT int32_t Vxi_SetPartsColor(int32_t parts, int32_t colour) {
    if (!ColorOf(colour)) return VXE_BAD_INDEX;
    if (parts < 0) return ReturnError(VXE_BAD_INDEX);
    if (g_userHooks.forEachInTree) {
        int32_t r = g_userHooks.forEachInTree(
            parts, [](int32_t& c, void* ctx) { c = *static_cast<int32_t*>(ctx); }, &colour);
        if (r < 0) return ReturnError(r);
    }
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPartsColor(int32_t parts) {
    if (parts < 0) return ReturnError(VXE_BAD_INDEX);
    int32_t r = g_userHooks.firstShapeColour ? g_userHooks.firstShapeColour(parts) : VXE_NONE;
    // A negative result is an error code and a result of 0 or more is a colour slot.
    return r < 0 ? ReturnError(r) : ReturnOk(r);
}

}  // extern "C"
