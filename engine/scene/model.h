// Vxc_Model - a group of shapes (an "instance group") that one or more parts
// show. The parts differ in placement; the model and its shapes exist once.
// A model also carries an optional attribute, a key-frame action and an
// optional VRML anchor and inline; those classes are reached through the
// narrow hooks of vx::ModelSeams, which their owners fill in (an empty hook:
// the feature is absent, its records read only as "none").
//
// Shapes are held by value in an array with room to spare: adding a shape
// takes the next spare entry (the array doubles when full, moving the
// shapes into the new one), removing one moves the later shapes down, so
// shape indices stay dense. Spare entries hold fresh, empty shapes.
#ifndef VX_SCENE_MODEL_H
#define VX_SCENE_MODEL_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/matrix.h"
#include "base/block_pool.h"
#include "base/vector.h"

class Vxc_File;
class Vxc_Shape;
class Vxc_Offset;
class Vxc_Action;
class Vxc_Anchor;
class Vxc_Inline;
class Vxc_VrmlFile;

namespace vx {
class ShapeBatches;

// What models and shapes need of attributes, actions, anchors and inlines.
struct ModelSeams {
    // ---- attributes (by attribute index) ----
    // The attribute table's owner entry of the attribute becomes -1.
    void (*attributeRelease)(int32_t attribute) = nullptr;
    // A new attribute with the content of `attribute`, owned by `model`; its
    // index, or -1 on failure.
    int32_t (*attributeCopy)(int32_t attribute, int32_t model) = nullptr;
    // Writes the attribute's record (v8 != 0: the version-8 form).
    int32_t (*attributeSave)(int32_t attribute, Vxc_File& file, int32_t v8) = nullptr;
    // Reads an attribute record (the "none" record too) for `model`: the
    // attribute index or -1 in `attribute`; 0 or a negative code.
    int32_t (*attributeLoad)(Vxc_File& file, int32_t model, int32_t& attribute) = nullptr;
    // 1 when the attribute's text is not empty.
    int32_t (*attributeHasText)(int32_t attribute) = nullptr;

    // ---- actions ----
    Vxc_Action* (*actionCreate)() = nullptr;  // with its defaults; null on failure
    Vxc_Action* (*actionClone)(const Vxc_Action* action) = nullptr;
    void (*actionDestroy)(Vxc_Action* action) = nullptr;
    int32_t (*actionSave)(const Vxc_Action* action, Vxc_File& file, int32_t v8) = nullptr;
    // Reads an action record (the "none" record gives null); 0 or a code.
    int32_t (*actionLoad)(Vxc_File& file, Vxc_Action*& action) = nullptr;
    // The action's state at the engine clock; fills `offset`.
    int32_t (*actionEvaluate)(Vxc_Action* action, double startTime, int32_t state, Vxc_Offset& offset) = nullptr;
    void (*actionPlaySound)(Vxc_Action* action, int32_t event) = nullptr;

    // ---- anchors and inlines (of models and shapes) ----
    Vxc_Anchor* (*anchorCreate)() = nullptr;
    Vxc_Anchor* (*anchorClone)(const Vxc_Anchor* anchor) = nullptr;
    void (*anchorDestroy)(Vxc_Anchor* anchor) = nullptr;
    int32_t (*anchorSave)(const Vxc_Anchor* anchor, Vxc_File& file, int32_t v8) = nullptr;
    int32_t (*anchorLoad)(Vxc_File& file, Vxc_Anchor*& anchor) = nullptr;
    Vxc_Inline* (*inlineCreate)() = nullptr;
    Vxc_Inline* (*inlineClone)(const Vxc_Inline* in) = nullptr;
    void (*inlineDestroy)(Vxc_Inline* in) = nullptr;
    int32_t (*inlineSave)(const Vxc_Inline* in, Vxc_File& file, int32_t v8) = nullptr;
    int32_t (*inlineLoad)(Vxc_File& file, Vxc_Inline*& in) = nullptr;
};

extern ModelSeams g_modelSeams;

}  // namespace vx

// A scene's models come and go by the thousand: kept in the block pool.
class Vxc_Model : public vx::PooledObject {
public:
    static constexpr int32_t kNameSize = 32;
    static constexpr int32_t kMaxShapes = 65535;  // 16-bit shape count

    Vxc_Model();
    ~Vxc_Model();
    Vxc_Model(const Vxc_Model&) = delete;
    Vxc_Model& operator=(const Vxc_Model&) = delete;

    // ---- lifecycle and plain fields -------------------------------------------
    // Name empty, own index set, description, attribute (released), action,
    // anchor, inline and every shape gone, content flags 0.
    void reset(int32_t ownIndex);
    // Copies at most 30 bytes; null gives "インスタンスグループ %d" with the
    // own index.
    void setName(const char* name);
    const char* name() const { return m_name; }
    int32_t ownIndex() const { return m_index; }
    const std::string& description() const { return m_description; }
    bool hasDescription() const { return m_hasDescription; }
    void setDescription(const char* text);
    int32_t attributeIndex() const { return m_attribute; }
    void setAttributeIndex(int32_t attribute) { m_attribute = attribute; }
    // Releases the attribute through the attribute hook; index -1.
    void releaseAttribute();

    // Deep copy of the source (own index, dirty flag and content flags
    // stay). 0, or -16 (reported) when the copy stopped.
    int32_t copyFrom(const Vxc_Model& source);

    // ---- shapes ---------------------------------------------------------------
    int32_t shapeCount() const { return m_shapeCount; }
    // The shape at a position; null outside 0..count-1.
    Vxc_Shape* shape(int32_t n) const;
    // Appends a shape with the kind's primitive (named as createPrimitive
    // names it); its index, or -1 (-16 reported, the array kept) when the
    // array cannot grow, -18 when the model already holds kMaxShapes shapes.
    int32_t addShape(int32_t kind, const char* storedName = nullptr);
    // The same with the name as a reader has it in the file's bytes.
    int32_t addShape(int32_t kind, std::string_view storedName);
    // Appends a deep copy of `source`; its index, or -1 (-16 or -18 reported).
    int32_t appendCopy(const Vxc_Shape& source);
    // Removes shape n (later shapes move down); the new count. n outside
    // the shapes changes nothing and gives the count.
    int32_t deleteShape(int32_t n);
    // Bounds dirty here and in every parts that shows the model (and their
    // ancestors).
    void markChanged();
    int32_t boundsDirty() const { return m_boundsDirty; }
    // 0 minimum, 1 maximum; recomputed when dirty.
    vx::Vec3 getBoundVector(int32_t selector, int32_t flag);
    // The shape count; with shapes, the bounds over theirs (dirty flag
    // cleared); without, nothing changes.
    int32_t computeBounds(int32_t flag);
    // With 1 recomputed from attribute, action, inline, anchor and shapes.
    int32_t contentFlags(int32_t recompute);

    // ---- drawing and picking ----------------------------------------------------
    void draw(int32_t translucent);
    // The handles of the engine's selected shape.
    void drawShapeHandles();
    // Group filter g (0: every shape), excluded shape or -1; 1 and the
    // nearest hit's shape, face, part, corner and distance, else 0.
    int32_t pick(const vx::Vec3& origin, const vx::Vec3& direction, int32_t group, int32_t parts,
                 int32_t excludedShape, int32_t& shape, int32_t& face, int32_t& part, int32_t& corner,
                 float& distance);
    void collectLines(std::vector<vx::Vec3>& points, const vx::Matrix4& world) const;

    // ---- action, anchor, inline ---------------------------------------------------
    Vxc_Action* action() const { return m_action; }
    // The new state; 0 without an action. A running state applies the
    // offset to the current GL matrix.
    int32_t evaluateAction(double startTime, int32_t state, Vxc_Offset& offset);
    void playEventSound(int32_t event);
    Vxc_Action* newAction();
    void deleteAction();
    Vxc_Anchor* anchor() const { return m_anchor; }
    Vxc_Inline* inlineNode() const { return m_inline; }
    Vxc_Anchor* newAnchor();
    void deleteAnchor();
    Vxc_Inline* newInline();
    void deleteInline();

    // ---- VRML output (scene_vrml.cpp) ---------------------------------------------
    // "DEF MODEL_n Transform" with the shapes the first time in this file,
    // "USE MODEL_n" afterwards.
    void writeVrml(Vxc_VrmlFile& file);
    // The action's script and ROUTE lines for the parts that shows it.
    void writeVrmlRoutes(Vxc_VrmlFile& file, int32_t parts);

    // ---- the shape slots --------------------------------------------------------
    void copyShapeToBuffer(int32_t n);
    int32_t cutShapeToBuffer(int32_t n);
    int32_t pasteShape();
    int32_t hideShape(int32_t n);
    int32_t showShape(int32_t mode);
    void backupShape(int32_t n);
    int32_t restoreShape(int32_t mode);
    static int32_t hasShapeInBuffer();

    // ---- ray-trace and DirectX outputs ------------------------------------------------
    // Every shape's output in order, with the world matrix of the parts that
    // shows the model (null: identity); stops at a failing write.
    int32_t writeRaytrace(Vxc_File& file, const vx::Matrix4* world, int32_t translucent);
    int32_t writeRaytraceBinary(Vxc_File& file, const vx::Matrix4* world, int32_t translucent);
    int32_t writeX(Vxc_File& file, const vx::Matrix4* world);
    // Every shape enters its textures in the texture shading list.
    void prepareExport();

    // ---- scene file ------------------------------------------------------------------
    // The model record (level 9): the save number, and the full content the
    // first time the model is written in this file. 0 or the stream's code.
    int32_t saveFile(Vxc_File& file);
    int32_t saveFileV8(Vxc_File& file);
    // Reads a model record of either version for `parts` and makes the parts
    // show the model: the model index, -1 for none, or a negative code
    // (-2000 damaged) with nothing left behind.
    static int32_t loadFile(Vxc_File& file, int32_t parts);

private:
    template <class Name>
    int32_t addShapeNamed(int32_t kind, Name storedName);
    friend class Vxc_ModelIndex;
    struct FileIo;

    void freeShapes();
    void freeOwned();
    // Room for one more shape (the array grows geometrically, up to
    // kMaxShapes entries); false (-16 reported) keeps the array.
    bool reserveOneMore();
    // Replaces the array by one of `capacity` entries holding the shapes in
    // order; false (-16 reported when `report`) keeps the old.
    bool reallocate(int32_t capacity, bool report);
    // Removes shape n: the later shapes move down and the removed one is
    // destroyed in the freed last entry, which becomes spare again.
    void removeAt(int32_t n);

    char m_name[kNameSize] = {0};
    int32_t m_index = -1;
    std::string m_description;
    bool m_hasDescription = false;
    int32_t m_attribute = -1;
    Vxc_Action* m_action = nullptr;  // owned
    uint16_t m_shapeCount = 0;
    int32_t m_shapeCapacity = 0;  // entries of m_shapes
    std::unique_ptr<Vxc_Shape[]> m_shapes;
    int32_t m_boundsDirty = 1;
    vx::Vec3 m_bounds[2] = {};
    Vxc_Anchor* m_anchor = nullptr;  // owned
    Vxc_Inline* m_inline = nullptr;  // owned
    int32_t m_contentFlags = 0;
    // The shaded shapes' merged display lists (made at the first frame).
    std::unique_ptr<vx::ShapeBatches> m_batches;
};

#endif
