// Vxc_LightIndex - the engine's light table: slots of lights (the default
// light in slot 0), the map of the 16 light units to the lights that hold
// them, the count of lights switched on and the current light.
//
// Up to 16 lights are on at once, each holding a unit; any number of lights
// can exist, and files keep every light with its switch. A light keeps its
// unit while it is switched off, until another light needs the unit;
// deleting a light frees its unit.
//
// OpenGL gives 8 light units (GL 1.1's minimum, and all Mesa has): units
// 0..7 are GL's. The picture shows the lights that are on in those units,
// and in a GL unit whose own light is off (or that no light holds) the next
// light that is on in units 8..15, in unit order; so up to 8 lights are
// drawn, and the lights beyond stay on in the table and in files.
#ifndef VX_RENDER_LIGHT_INDEX_H
#define VX_RENDER_LIGHT_INDEX_H

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "render/light.h"

class Vxc_File;
class Vxc_VrmlFile;

class Vxc_LightIndex {
public:
    static constexpr int32_t kUnitCount = 16;
    static constexpr int32_t kGlUnitCount = 8;
    static constexpr int32_t kGrowth = 2;

    // Frees the old table, makes `capacity` empty slots and the default
    // light (off) in slot 0. -16 (reported) when memory runs out, with no
    // table left.
    int32_t init(int32_t capacity);
    // Deletes every light and the slots.
    void freeAll();

    // A default light in the first empty slot (the table grows by 2 when
    // full); its slot, or -1 when no slot can be made.
    int32_t newLight();
    // Switches the light off and destroys it; nothing for an empty slot.
    void deleteLight(int32_t slot);
    // 1 when the light is on afterwards, 0 when no unit can be had.
    int32_t switchOn(int32_t slot);
    void switchOff(int32_t slot);
    // Sends the light's values to its unit when it holds one.
    void updateUnit(int32_t slot);
    // Brings the GL units in line with the table: mode 1 lights the lights
    // that are on (only the default light while a parts other than the root
    // is edited alone), any other mode darkens every unit.
    void applyUnits(int32_t mode);
    // Every light off and every unit dark.
    void switchAllOff();

    // The whole table as it stands (its lights, the units they hold, the
    // count of lights on and the current light), for a read that may have
    // to be taken back; restore() puts it back as it was. The GL units
    // follow at the next frame (applyUnits).
    struct Copy {
        std::vector<std::unique_ptr<Vxc_Light>> slots;
        std::array<int32_t, kUnitCount> unitMap{};
        uint16_t lightsOn = 0;
        int32_t currentLight = -1;
    };
    Copy copy() const;
    void restore(const Copy& saved);

    // Light records of scene files (all lights) and parts files (the
    // default light only), in keyed and version-8 form.
    int32_t saveFile(Vxc_File& f) const;
    // Every light's VRML node, slot order.
    void writeVrml(Vxc_VrmlFile& f) const;
    int32_t saveFileV8(Vxc_File& f) const;
    int32_t defaultSaveFile(Vxc_File& f) const;
    int32_t defaultSaveFileV8(Vxc_File& f) const;
    // The first stored light replaces the default light, the others are
    // added; each is switched to its stored state through the units.
    int32_t loadFile(Vxc_File& f);

    // The light sections of the ray-tracing renderer's files: the lights
    // that are on (scenes), or the default light alone (parts).
    void writeRayText(std::ostream& out) const;
    void writeRayTextDefault(std::ostream& out) const;
    void writeRayBinary(Vxc_File& f) const;
    void writeRayBinaryDefault(Vxc_File& f) const;

    // The mark of the current light, when it is a light; the frame drawing
    // calls it after the scene.
    void drawCurrentMark() const;

    // The light in a slot, null for a slot outside the table or empty.
    Vxc_Light* light(int32_t slot) const;
    int32_t capacity() const { return static_cast<int32_t>(m_slots.size()); }
    int32_t lightsOn() const { return m_lightsOn; }
    // Slot of the light that holds a unit, -1 for a free unit.
    int32_t unitHolder(int32_t unit) const;
    // The slot of the light each GL unit shows when the lights are drawn
    // (applyUnits(1) with the whole scene), -1 for a dark unit.
    std::array<int32_t, kGlUnitCount> drawnLights() const;

    // The light whose mark is drawn; also the cursor of the enumeration.
    int32_t currentLight = -1;

private:
    void takeUnit(int32_t slot, int32_t unit);
    void disableAllUnits();
    int32_t writeAll(Vxc_File& f, bool keyed, bool defaultOnly) const;
    std::vector<const Vxc_Light*> rayLights(bool defaultOnly) const;
    void rayText(std::ostream& out, bool defaultOnly) const;
    void rayBinary(Vxc_File& f, bool defaultOnly) const;

    std::vector<std::unique_ptr<Vxc_Light>> m_slots;
    std::array<int32_t, kUnitCount> m_unitMap{};
    uint16_t m_lightsOn = 0;
};

namespace vx {

// The engine's light table.
extern Vxc_LightIndex& g_lightIndex;  // never destroyed: its memory goes with the process

// Start-up and shut-down steps of the light table.
int32_t CreateLightTable(int32_t capacity);
void FreeLightTable();

}  // namespace vx

#endif
