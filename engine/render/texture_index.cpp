/*
 * Keeps one global table of textures addressed by slot index, with the save number and ownership
 * flag of each slot in parallel arrays. New textures take the first free slot or make the table
 * grow, and deleting one empties its slot without moving the others, so held indexes stay valid.
 * Saving hands out consecutive numbers to textures, while loading records which slot each saved
 * number landed in. The functions at the end adapt the table to the face seam; start-up links the
 * shapes, creates the table and only then installs that seam.
 */
#include "render/texture_index.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/file.h"
#include "geometry/face_texture.h"
#include "geometry/texture_projection.h"
#include "render/color_index.h"
#include "base/gl_draw.h"
#include "render/image_gl.h"
#include "base/state.h"
#include "render/tex_shade_list.h"
#include "render/texture_seams.h"
#include "base/boundary.h"
#include "platform/never_destroyed.h"

namespace {

// The slots, numbers and owned arrays share one index and must keep the same length, which is why
// they grow only in GrowSlots. loadMap is indexed by saved number instead and has a length of its
// own.
struct TextureTable {
    std::vector<std::unique_ptr<Vxc_Texture>> slots;
    std::vector<int32_t> numbers;   // save number per slot, -1 none
    std::vector<uint8_t> owned;     // 1 while a shape or face holds the slot
    std::vector<int32_t> loadMap;   // saved number -> slot, -1 none
    int32_t nextNumber = 0;
    int32_t cursor = 0;
};

// Never destroyed: its memory goes with the process.
[[gnu::always_inline]] inline TextureTable& Table() {
    static vx::NeverDestroyed<TextureTable> table;
    return *table;
}

bool InTable(int32_t i) { return i >= 0 && i < static_cast<int32_t>(Table().slots.size()); }

// Grows every per-slot array to n slots; false after reporting -16 (the
// arrays keep their size).
bool GrowSlots(std::size_t n) {
    TextureTable& t = Table();
    if (n > static_cast<std::size_t>(Vxc_TextureIndex::kMaxSlots)) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return false;
    }
    // All three reservations come before any resize: a failed allocation then leaves every length
    // unchanged, and the resizes below no longer need to allocate.
    try {
        t.slots.reserve(n);
        t.numbers.reserve(n);
        t.owned.reserve(n);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return false;
    }
    t.slots.resize(n);
    t.numbers.resize(n, -1);
    t.owned.resize(n, 0);
    return true;
}

// The texture table as the faces see it.
bool MappingOf(int32_t texture, vx::TextureMapping& m) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    // For an empty slot m is left untouched, so the caller must check the result before using it.
    if (!t) return false;
    m = {t->projection, t->axis, t->scaleX, t->scaleY, t->flip, t->rotation};
    return true;
}

}  // namespace

int32_t Vxc_TextureIndex::init(int32_t slots) {
    vx::SetTextureMappingLookup(MappingOf);
    // Textures of an earlier table are released first, so the new one starts with no slots,
    // numbers or load map.
    freeAll();
    if (slots < 0 || !GrowSlots(static_cast<std::size_t>(slots))) return vx::SetLastErrorCode(vx::VXE_NOMEM);
    return 0;
}

void Vxc_TextureIndex::freeAll() {
    for (int32_t i = 0; i < slotCount(); ++i) deleteSlot(i);
    // Assigning a fresh table also resets the counter, the cursor and the load map, which
    // deleteSlot leaves alone.
    Table() = TextureTable();
}

int32_t Vxc_TextureIndex::slotCount() { return static_cast<int32_t>(Table().slots.size()); }

Vxc_Texture* Vxc_TextureIndex::texture(int32_t i) {
    return InTable(i) ? Table().slots[static_cast<std::size_t>(i)].get() : nullptr;
}

int32_t Vxc_TextureIndex::newSlot(int32_t growth) {
    TextureTable& t = Table();
    auto it = std::find(t.slots.begin(), t.slots.end(), nullptr);
    // The index is taken before growing, because growth can invalidate the iterator. With 3 full
    // slots and a growth of 3, i is 3, the table grows to 6, and slot 3 is the first new one.
    std::size_t i = static_cast<std::size_t>(it - t.slots.begin());
    if (it == t.slots.end() && !GrowSlots(t.slots.size() + static_cast<std::size_t>(std::max(growth, 1))))
        return -1;
    try {
        // If this allocation fails the slot stays null and so still counts as free; any growth
        // done above is kept.
        t.slots[i] = std::make_unique<Vxc_Texture>();
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    t.slots[i]->index = static_cast<int32_t>(i);
    t.numbers[i] = -1;
    t.owned[i] = 0;
    return static_cast<int32_t>(i);
}

void Vxc_TextureIndex::deleteSlot(int32_t i) {
    Vxc_Texture* tex = texture(i);
    if (!tex) return;
    tex->release();
    std::size_t s = static_cast<std::size_t>(i);
    Table().slots[s].reset();
    Table().numbers[s] = -1;
    Table().owned[s] = 0;
}

int32_t Vxc_TextureIndex::copyTexture(int32_t i) {
    if (!texture(i)) return -1;
    int32_t slot = newSlot();
    if (slot < 0) return -1;
    // Both textures are looked up by index here, after newSlot, which may have moved the slot
    // array.
    texture(slot)->copyFrom(*texture(i));
    setOwned(slot);
    return slot;
}

void Vxc_TextureIndex::bind(int32_t i) {
    const Vxc_Texture* t = texture(i);
    if (!t || vx::EngineState.textureMode == 0) {
        vx::GlBindTextureImage(0, nullptr, 0, 0, 0);
        return;
    }
    // A texture without an image still binds with its shading and flags; only the image pointer is
    // null.
    vx::GlBindTextureImage(1, t->image >= 0 ? vx::ImageSeam().texImage(t->image) : nullptr, t->shading,
                           t->blackTransparent, t->decal);
}

// ---- ownership -------------------------------------------------------------------------

bool Vxc_TextureIndex::owned(int32_t i) { return texture(i) && Table().owned[static_cast<std::size_t>(i)] != 0; }

void Vxc_TextureIndex::setOwned(int32_t i) {
    if (texture(i)) Table().owned[static_cast<std::size_t>(i)] = 1;
}

// For example, slot 4 fresh from newSlot is unowned: the first call marks it and returns 4, the
// second returns the index of an owned copy, so no two holders share a slot.
int32_t Vxc_TextureIndex::handOver(int32_t i) {
    if (!texture(i)) return -1;
    if (!owned(i)) {
        setOwned(i);
        return i;
    }
    return copyTexture(i);
}

// ---- scene files -----------------------------------------------------------------------

void Vxc_TextureIndex::clearNumbers() {
    // Numbers and counter are reset together; with old numbers left in place, the restarted
    // counter would give out duplicates.
    std::fill(Table().numbers.begin(), Table().numbers.end(), -1);
    Table().nextNumber = 0;
    Table().loadMap.clear();
}

int32_t Vxc_TextureIndex::number(int32_t slot) {
    return texture(slot) ? Table().numbers[static_cast<std::size_t>(slot)] : -1;
}

int32_t Vxc_TextureIndex::assignSaveNumber(int32_t slot) {
    if (!texture(slot)) return -1;
    // Asking twice gives the same number. After a clear, saving slot 5, then 2, then 5 again
    // yields 0, 1 and 0.
    int32_t& n = Table().numbers[static_cast<std::size_t>(slot)];
    if (n == -1) n = Table().nextNumber++;
    return n;
}

int32_t Vxc_TextureIndex::setLoadId(int32_t n, int32_t slot) {
    // Checked before the resize, so a damaged number cannot make the map grow past kMaxSaveNumber
    // + 1 entries.
    if (n < 0 || n > kMaxSaveNumber) return vx::SetLastErrorCode(vx::VXE_DAMAGED);
    std::vector<int32_t>& map = Table().loadMap;
    if (static_cast<std::size_t>(n) >= map.size()) {
        try {
            // Numbers skipped over read as -1: n = 4 on an empty map makes five entries, with 0 to
            // 3 unset. A number given twice keeps the later slot.
            map.resize(static_cast<std::size_t>(n) + 1, -1);
        } catch (const std::bad_alloc&) {
            return vx::SetLastErrorCode(vx::VXE_NOMEM);
        }
    }
    map[static_cast<std::size_t>(n)] = slot;
    return 0;
}

int32_t Vxc_TextureIndex::loadSlot(int32_t n) {
    if (n < 0 || static_cast<std::size_t>(n) >= Table().loadMap.size()) return -1;
    return Table().loadMap[static_cast<std::size_t>(n)];
}

// ---- unloaded images ---------------------------------------------------------------------

int32_t Vxc_TextureIndex::nextUnloaded(int32_t from) {
    for (int32_t i = std::max(from, 0); i < slotCount(); ++i) {
        const Vxc_Texture* t = texture(i);
        if (t && t->image >= 0 && vx::ImageSeam().referenceCount(t->image) > 0 &&
            !vx::ImageSeam().isLoaded(t->image)) {
            // Passing cursor() as the next start resumes behind this texture instead of finding it
            // again.
            Table().cursor = i + 1;
            return i;
        }
    }
    Table().cursor = slotCount();
    return -1;
}

int32_t Vxc_TextureIndex::cursor() { return Table().cursor; }
void Vxc_TextureIndex::setCursor(int32_t position) { Table().cursor = position; }

// ---- start-up and the face seam -------------------------------------------------------------

namespace vx {
namespace {

int32_t SeamCopy(int32_t slot) { return Vxc_TextureIndex::copyTexture(slot); }
void SeamRelease(int32_t slot) { Vxc_TextureIndex::deleteSlot(slot); }
void SeamBind(int32_t slot) { Vxc_TextureIndex::bind(slot); }
int32_t SeamSave(Vxc_File& f, int32_t slot) {
    if (const Vxc_Texture* t = Vxc_TextureIndex::texture(slot)) return t->saveFile(f);
    // A face whose texture went away: a default texture record, so that the
    // coordinates that follow it are read back.
    int32_t keep = Vxc_TextureIndex::newSlot();
    if (keep < 0) return VXE_NOMEM;
    int32_t rc = Vxc_TextureIndex::texture(keep)->saveFile(f);
    // The result is held in rc so that the temporary slot is freed even when writing fails.
    Vxc_TextureIndex::deleteSlot(keep);
    return rc;
}
int32_t SeamLoad(Vxc_File& f, int32_t& slot) {
    int32_t r = Vxc_Texture::loadFile(f);
    // Only values below -1 count as errors: -2000 is returned and slot stays unchanged, while -1
    // is stored in slot as no texture and reported as success.
    if (r < -1) return r;
    slot = r;
    return 0;
}
int32_t SeamShadingId(int32_t slot) { return Vxc_TexShadeList::instance().find(slot); }
void SeamRegister(int32_t slot) { Vxc_TexShadeList::instance().indexOf(slot); }
int32_t SeamTransparent() { return g_colorIndex.rayMaterialCount(); }

}  // namespace

void InstallTextureTableSeam() {
    // The entries are matched by position. Several share a signature, so swapping two of them can
    // still compile.
    InstallTextureSeam({SeamCopy, SeamRelease, SeamBind, GlToggleTextureMaterial, SeamSave, SeamLoad,
                        SeamShadingId, SeamRegister, SeamTransparent});
}

int32_t CreateTextureTable(int32_t capacity) {
    LinkShapeTextures();
    if (Vxc_TextureIndex::init(capacity) != 0) return VXE_NOMEM;
    InstallTextureTableSeam();
    return 0;
}

void FreeTextureTable() {
    Vxc_TextureIndex::freeAll();
    ResetTextureSeam();
}

}  // namespace vx
