// Vxc_ColorIndex - the engine's colour table: slots of colours (the default
// colour in slot 0 at start), the save-number map of scene files, the
// enumeration cursor, and the cache of 14 material display lists of the
// perspective window (cache entry k is list k + 1; list 15 holds the default
// material).
//
// Shapes refer to colours by slot. The shape code tells the table where
// those references are (ColorUserHooks), so that counting, recolouring and
// deleting reach them; a deleted colour's users move to the lowest colour
// left, so no shape keeps the index of an empty slot.
#ifndef VX_RENDER_COLOR_INDEX_H
#define VX_RENDER_COLOR_INDEX_H

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "base/file.h"
#include "render/color.h"

namespace vx {

// Called with one colour reference (a shape's colour field), which it may
// read or change.
using ColorRefVisitor = void (*)(int32_t& colour, void* context);

// Where shapes keep their colours; installed by the shape code.
struct ColorUserHooks {
    // Visits the colour of every shape of every model shown by `parts` and
    // its descendants, depth first, once per parts that shows a model;
    // 0, or -2 for a bad parts index.
    int32_t (*forEachInTree)(int32_t parts, ColorRefVisitor visit, void* context) = nullptr;
    // Visits the colour of every shape that exists (in the tree, in the cut
    // buffer, hidden), each once.
    void (*forEachShape)(ColorRefVisitor visit, void* context) = nullptr;
    // Colour of the first shape of the parts' own model; -1 when it shows
    // no model or the model has no shape, -2 for a bad parts index.
    int32_t (*firstShapeColour)(int32_t parts) = nullptr;
};
void SetColorUserHooks(const ColorUserHooks& hooks);
// Installs the shapes of the model table as the users (CreateColorTable
// does).
void InstallShapeColorUsers();

// Asks the GL layer whether the material bypass is on (a pass that draws
// everything in the default material); without it the bypass is off.
using MaterialBypassFn = bool (*)();
void SetMaterialBypassHook(MaterialBypassFn fn);

}  // namespace vx

class Vxc_ColorIndex {
public:
    static constexpr int32_t kCacheSize = 14;
    static constexpr int32_t kDefaultList = 14;  // entry number of list 15
    static constexpr int32_t kGrowth = 2;

    // Frees the old table, makes `slots` empty slots, the default colour in
    // slot 0 (made current) and an empty cache; -16 (reported) when memory
    // runs out, with no table left.
    int32_t init(int32_t slots);
    void freeAll();

    // A colour with the reset values in the first empty slot (the table
    // grows by 2 when full); its slot, -1 when no slot can be made.
    int32_t newColor();
    // Frees the colour and its cache entries; the number goes back to -1.
    void remove(int32_t slot);
    // Deletes a colour and moves its users (shapes and the current colour)
    // to the lowest colour left; when none is left a new default colour is
    // made in slot 0 for them. Nothing for an empty slot.
    void deleteColor(int32_t slot);

    // Makes the colour's material current in the perspective window, from
    // the cache; closed 1 culls back faces and lights one side.
    void apply(int32_t slot, int32_t closed);
    // After a change of the colour's values: rebuilds its cached list.
    void refresh(int32_t slot);
    // The diffuse colour as the flat colour of lines.
    void applyLineColor(int32_t slot) const;
    // Every cache entry free and every colour without its list: for a new
    // perspective context, whose lists are yet to be made.
    void forgetLists();

    // Used slots from 0 up to the first empty one.
    int32_t leadCount() const;
    // Another used slot whose colour equals `c` (not `except`), -1 none.
    int32_t findEqual(const Vxc_Color& c, int32_t except) const;

    Vxc_Color* color(int32_t slot) const;
    int32_t capacity() const { return static_cast<int32_t>(m_slots.size()); }

    // ---- scene files ---------------------------------------------------------
    // Every number to -1 and the last written number to -1: before a save
    // or a load.
    void clearNumbers();
    // The colour's save number, given in order of first use (the next one
    // for a colour that has none yet); -1 for a slot that holds no colour.
    int32_t assignSaveNumber(int32_t slot);
    int32_t number(int32_t slot) const;
    int32_t lastWritten() const { return m_lastWritten; }
    // A shape's colour reference: the save number, with the colour's fields
    // the first time the colour is written.
    int32_t saveColor(Vxc_File& f, int32_t slot);
    // Reads a colour reference; `slot` is the colour it names (a colour read
    // in full is merged with an equal one). Damaged records give a negative
    // code and slot 0.
    int32_t loadColor(Vxc_File& f, int32_t& slot);
    // The same for a record that names a colour the file gave before, read
    // through a cursor: false (nothing read) for any other record.
    bool loadKnownColor(Vxc_File::Cursor& c, int32_t& slot) const;

    // ---- ray-tracing renderer files ----------------------------------------------
    // The material sections: one material per slot up to the last colour
    // (an empty slot between colours gets the reset material, so that shapes
    // can name material slot + 1), then one extra translucent material for
    // shapes drawn transparent, whose number is rayMaterialCount().
    void writeRayText(std::ostream& out) const;
    void writeRayBinary(Vxc_File& f) const;
    int32_t rayMaterialCount() const;

    // ---- DirectX text meshes ------------------------------------------------------------
    // The "Material color<slot>" block of a slot (a slot without colour gets
    // the values of a new colour), numbers as the stream formats them:
    // diffuse and opacity, the specular power (shininess x 128 with
    // specularPower 1, else 0), specular, emissive.
    void writeXMaterial(std::ostream& out, int32_t slot, int32_t specularPower) const;

    // ---- cache state (for the drawing code and tests) ---------------------------
    int32_t cacheHolder(int32_t entry) const { return m_cache[static_cast<std::size_t>(entry)].slot; }
    int32_t cacheUses(int32_t entry) const { return m_cache[static_cast<std::size_t>(entry)].uses; }
    // Entry and closed flag of the last material list called (the texture
    // material toggle calls it again).
    int32_t lastList() const { return m_lastList; }
    int32_t lastListClosed() const { return m_lastListClosed; }

    int32_t cursor = 0;  // enumeration cursor

private:
    struct CacheEntry {
        int32_t slot = -1;
        int32_t uses = 0;
    };
    int32_t growTo(int32_t slots);
    void compileList(int32_t entry, const Vxc_Color& c);
    void callList(int32_t entry, int32_t closed);
    ColorValues rayValues(int32_t slot) const;

    std::vector<std::unique_ptr<Vxc_Color>> m_slots;
    std::vector<int32_t> m_numbers;
    int32_t m_lastWritten = -1;
    int32_t m_nextNumber = 0;
    std::array<CacheEntry, kCacheSize> m_cache{};
    int32_t m_lastSlot = -1;
    int32_t m_lastClosed = 0;
    int32_t m_lastList = -1;
    int32_t m_lastListClosed = 1;
};

namespace vx {

// The engine's colour table.
extern Vxc_ColorIndex& g_colorIndex;  // never destroyed: its memory goes with the process

// Start-up and shut-down steps of the colour table.
int32_t CreateColorTable(int32_t slots);
void FreeColorTable();

}  // namespace vx

#endif
