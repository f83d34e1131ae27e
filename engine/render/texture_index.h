// Vxc_TextureIndex - the texture table: slots of textures addressed by index
// (a free slot is null), the save numbers of scene files and the load map
// from saved numbers to slots.
//
// A texture index belongs to the one shape or face that holds it. The table
// remembers which slots are held ("owned"): a slot handed to a holder a
// second time is copied instead (copies and loaded textures are owned from
// the start; a texture made by Vxi_CreateTexture is owned once a shape or
// face takes it).
#ifndef VX_RENDER_TEXTURE_INDEX_H
#define VX_RENDER_TEXTURE_INDEX_H

#include <cstdint>

#include "render/texture.h"

class Vxc_TextureIndex {
public:
    static constexpr int32_t kGrowth = 3;         // newSlot
    static constexpr int32_t kCreateGrowth = 2;   // Vxi_CreateTexture
    static constexpr int32_t kMaxSlots = 65535;   // 16-bit slot count
    // Highest save number a file may name (the load map grows to it at most).
    static constexpr int32_t kMaxSaveNumber = kMaxSlots - 1;

    // A table of `slots` empty slots: 0, or -16 (reported) with no table.
    static int32_t init(int32_t slots);
    // Deletes every texture (releasing its image) and the table.
    static void freeAll();

    // The first free slot with a new default texture (the table grows by
    // `growth` slots when full): the slot, or -1 after reporting -16.
    static int32_t newSlot(int32_t growth = kGrowth);
    // Releases and frees the texture of slot i; nothing for an empty slot
    // or one outside the table.
    static void deleteSlot(int32_t i);
    // A new slot holding a copy of texture i (owned): the slot, -1 for an
    // empty slot i or after -16.
    static int32_t copyTexture(int32_t i);
    // Binds texture i for drawing (-1, an empty slot or textureMode 0:
    // texturing off).
    static void bind(int32_t i);

    static Vxc_Texture* texture(int32_t i);
    static int32_t slotCount();

    // ---- ownership -------------------------------------------------------------
    static bool owned(int32_t i);
    static void setOwned(int32_t i);
    // The index a new holder may keep: `i` itself when nobody holds it yet
    // (it becomes owned), else a copy; -1 when no copy could be made.
    static int32_t handOver(int32_t i);

    // ---- scene files ---------------------------------------------------------------
    // Every save number -1, the counter 0, the load map emptied.
    static void clearNumbers();
    // The texture's save number; the next one when it has none yet; -1 for
    // an empty slot.
    static int32_t assignSaveNumber(int32_t slot);
    static int32_t number(int32_t slot);
    // While loading: saved number n is now `slot`. 0, or -2000 for a number
    // beyond kMaxSaveNumber or a negative one, -16 when the map cannot grow.
    static int32_t setLoadId(int32_t n, int32_t slot);
    // The slot of saved number n, -1 when none.
    static int32_t loadSlot(int32_t n);

    // ---- unloaded images ---------------------------------------------------------
    // From texture `from` on: the first texture whose image entry exists but
    // holds no loaded image; -1 when none. The cursor stays after it.
    static int32_t nextUnloaded(int32_t from);
    static int32_t cursor();
    static void setCursor(int32_t position);
};

namespace vx {

// Error codes of the texture settings.
enum : int32_t {
    VXE_TEX_MODE = -2001,        // texture mode other than 0 and 1
    VXE_TEX_PROJECTION = -2002,  // projection outside 0..7
    VXE_TEX_AXIS = -2003,        // axis outside 0..3
    VXE_TEX_SIZE = -2004,        // negative size or repeat count
    VXE_TEX_SCALE = -2006,       // negative size of the planar projection by size
};

// Start-up / shut-down steps: 0 or nonzero after reporting -16. The start
// also links the shapes to the texture table (LinkShapeTextures).
int32_t CreateTextureTable(int32_t capacity);
// Installs the texture shape seam, the shapes' texture hooks and the
// used-image and used-texture hooks (texture_links.cpp).
void LinkShapeTextures();
void FreeTextureTable();

// The face seam functions of the texture table (copy, release, bind, the
// texture material, records, shading list, transparent material).
void InstallTextureTableSeam();

}  // namespace vx

#endif
