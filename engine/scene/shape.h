// Vxc_Shape - one solid or surface of a model: a primitive of one of twelve
// kinds (its placement and parameters) plus what the shape adds around it:
// a name, a colour, a texture with its projection, the faces and outlines
// last built from the primitive, their bounds, an optional VRML anchor and
// inline, and the switches of its selection handles. Shapes are held by
// value in their model's array and addressed across the boundary as
// (model index, shape index).
//
// The shape decides when its geometry is built and in which frame: while it
// is selected, faces and outlines are built in the primitive's local frame
// and drawn through its transform, so moving, turning and sizing costs no
// rebuild; fixed, they are built placed in the model's frame, which picking,
// texturing, bounds and the outputs use. Parameter exports only set the
// rebuild mark; the offset export and the fix rebuild.
//
// Textures are reached through the face texture seam (geometry/
// face_texture.h) and the few texture hooks below, which the texture code
// fills in.
#ifndef VX_SCENE_SHAPE_H
#define VX_SCENE_SHAPE_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/object.h"
#include "geometry/primitive_kind.h"
#include "base/file.h"
#include "geometry/small_array.h"
#include "base/vector.h"
#include "base/block_pool.h"
#include "base/draw_list_cache.h"

class Vxc_File;
class Vxc_Shape;
class Vxc_FaceBase;
class Vxc_PointList;
class Vxc_ShapeDef;
class Vxc_Anchor;
class Vxc_Inline;
class Vxc_Model;
class Vxc_VrmlFile;

namespace vx {

struct LitGeometry;
class PackedGeometry;
class ShapeBuildBatch;
struct AsideBuild;

// Shape kinds.
enum : int32_t {
    kShapePolygon = 0,
    kShapeSphere = 1,
    kShapeBox = 2,
    kShapeCylinder = 3,
    kShapePole = 4,
    kShapeRing = 5,
    kShapeRevolve = 6,
    kShapePull = 7,
    kShapeSweep = 8,
    kShapeWall = 9,
    kShapeRoof = 10,
    kShapePolygonEx = 11,
};

// The primitive of a kind comes from the kind factory
// (geometry/primitive_kind.h: CreatePrimitiveOfKind); a kind whose class
// does not exist yet gives -1401.
// The default shape name of a kind (CP932), "" outside 0..11.
const char* DefaultShapeName(int32_t kind);

// What a shape needs of the texture code beyond the face texture seam.
struct ShapeTextureHooks {
    // Projects texture `texture` onto the face over the box, with a frame
    // matrix or none (texture-coordinate projection).
    void (*projectFace)(Vxc_FaceBase& face, int32_t texture, const Vec3& boxMin, const Vec3& boxMax,
                        const Matrix4* frame) = nullptr;
    // Writes the texture's record with the sizes of projections 4 and 7
    // divided by `unitScale` (the texture keeps its values).
    int32_t (*saveScaled)(Vxc_File& file, int32_t texture, float unitScale) = nullptr;
    // After a load: the sizes of projections 4 and 7 multiplied by `unitScale`.
    void (*scaleLoaded)(int32_t texture, float unitScale) = nullptr;
    // 1 when the texture shows black as transparent (never in decal mode).
    int32_t (*blackTransparent)(int32_t texture) = nullptr;
};
extern ShapeTextureHooks g_shapeTextureHooks;

// What a shape needs of the colour table (render/color_index.h), which
// installs these when it is made.
struct ShapeColorHooks {
    // Makes colour slot `colour` the current material (perspective window).
    void (*apply)(int32_t colour, int32_t closed) = nullptr;
    // Makes the slot's colour the line colour.
    void (*applyLine)(int32_t colour) = nullptr;
    // Writes the colour's record; 0 or the stream's code.
    int32_t (*save)(Vxc_File& file, int32_t colour) = nullptr;
    // Reads a colour record into a slot; the slot, or a negative code.
    int32_t (*load)(Vxc_File& file, int32_t& colour) = nullptr;
    // True when the slot holds a colour that draws opaque.
    bool (*opaque)(int32_t colour) = nullptr;
    // Reads a colour record that names a colour the file gave before (the
    // usual case) through a cursor, as load reads it: false for any other
    // record, which load then reads.
    bool (*loadKnown)(Vxc_File::Cursor& c, int32_t& colour) = nullptr;
};
extern ShapeColorHooks g_shapeColorHooks;

// Enters one ray hit in the hit list of selection and picking; none: hits
// are not kept.
using HitListInsertFn = void (*)(int32_t parts, int32_t model, int32_t shape, int32_t face, int32_t part,
                                 int32_t corner, float distance);
extern HitListInsertFn g_hitListInsert;

// Counts builds of faces (for tests and benchmarks of rebuild decisions).
extern uint64_t g_shapeFaceBuilds;

// The common frame of the shape exports: the shape (model, shape), or null
// after reporting -2 (not a model) or -3 (not a shape of it).
Vxc_Shape* ShapeForExport(int32_t model, int32_t shape);
// The parameter exports of the kinds reach shapes through
// geometry/shape_lookup.h (LookupPrimitive, MarkShapeRebuild), defined with
// the shapes.

}  // namespace vx

class Vxc_Shape : public Vxc_Object, public vx::PooledObject {
public:
    static constexpr int32_t kNameSize = 32;
    static constexpr int32_t kDefaultHandleControl = 0x777;

    // Face and outline frames.
    enum : int32_t { kFrameNone = 0, kFrameLocal = 1, kFramePlaced = 3 };
    // Bounds states.
    enum : int32_t { kBoundsUnknown = 0, kBoundsEstimated = 2, kBoundsExact = 3 };

    Vxc_Shape();
    ~Vxc_Shape() override;
    Vxc_Shape(const Vxc_Shape&) = delete;
    Vxc_Shape& operator=(const Vxc_Shape&) = delete;

    // ---- lifecycle and copies ---------------------------------------------------
    // Selected 0, texture -1, the current colour, the kind's primitive and
    // default name (or the name stored in a file, at most kNameSize - 1
    // bytes of it), no faces. 0, -1401 for a kind without class, -16.
    int32_t createPrimitive(int32_t kind, const char* storedName = nullptr);
    // The same with the name as a reader has it in the file's bytes.
    int32_t createPrimitive(int32_t kind, std::string_view storedName);
    // Copies at most 30 bytes; null gives "形状".
    void setName(const char* name);
    const char* name() const { return m_name; }
    // Takes over the other shape's content (array rebuilds of the model).
    void moveFrom(Vxc_Shape& other);
    // Deep copy; 0, or -16 (reported) with the copy stopped there.
    int32_t copyFrom(const Vxc_Shape& other);
    // A new deep copy, or null (-16 reported).
    Vxc_Shape* clone() const;

    // ---- geometry, drawing, picking -----------------------------------------------
    // Bit 1 of parts: faces, bit 2: outlines. Frame mode 1 local, other
    // placed. Discard 1 drops the faces' texture data in a placed build.
    void rebuild(int32_t parts, int32_t frameMode, int32_t discard);
    // 0 placed minimum, 1 placed maximum, 2 local minimum, 3 local maximum;
    // flag 0 exact (builds placed faces when needed), other an estimate.
    vx::Vec3 getBoundVector(int32_t selector, int32_t flag);
    // Selected 1, faces and outlines local.
    void markSelected();
    void prepareHandleFrame();
    void draw(int32_t translucent);
    // For the merged lists of a model's shapes: whether the shaded faces may
    // join other shapes' (built placed, nothing textured), their back-face
    // mode and the key of what they show.
    bool batchable(int32_t& closed, uint64_t& key) const;
    // Appends the shaded faces to what a batch draws.
    void appendLitGeometry(vx::LitGeometry& out) const;
    // Lets go of the shape's own list (its faces are drawn elsewhere).
    void dropFaceList() { m_faceList.drop(); }
    // 1 when the ray (model frame) hits a face; the nearest face, part,
    // corner and distance. Every hit goes to the hit list hook.
    int32_t pick(const vx::Vec3& origin, const vx::Vec3& direction, int32_t parts, int32_t model,
                 int32_t shapeIndex, int32_t& face, int32_t& part, int32_t& corner, float& distance);
    // 8 with an inline, 0x10 with an anchor.
    int32_t contentFlags() const;
    void collectLines(std::vector<vx::Vec3>& points, const vx::Matrix4& world) const;

    // ---- textures ----------------------------------------------------------------
    // Takes over `texture`; the old one is released first unless keep is 1.
    void setTexture(int32_t texture, int32_t keep);
    void clearTextureCache();
    // Lets go of texture slot t wherever the shape holds it (own, kept, a
    // face's own or kept texture), releasing it.
    void dropTexture(int32_t t);
    void backupTexture();
    void restoreTexture(int32_t on);
    void calcTextureInShape();
    void calcTexture(const vx::Vec3& boxMin, const vx::Vec3& boxMax, const vx::Matrix4& frame);
    int32_t hasTransparentTexture() const;
    int32_t faceTextureCount() const;

    // ---- anchor and inline -------------------------------------------------------
    Vxc_Anchor* newAnchor();
    Vxc_Inline* newInline();
    void deleteAnchor();
    void deleteInline();
    Vxc_Anchor* anchor() const { return m_anchor; }
    Vxc_Inline* inlineNode() const { return m_inline; }

    // ---- VRML output (scene_vrml.cpp) ---------------------------------------------
    // The shape's nodes (with its anchor and inline) into the file.
    void writeVrml(Vxc_VrmlFile& file);

    // ---- ray-trace and DirectX outputs ------------------------------------------------
    // Hand the shape to its primitive's writers (geometry/shape_def.h) with
    // the world matrix (null: identity) and this shape's faces, whose own
    // textures and coordinates the primitive takes; its colour and texture.
    // 0 or the stream's code; a shape without primitive writes nothing.
    int32_t writeRaytrace(Vxc_File& file, const vx::Matrix4* world, int32_t transparent);
    int32_t writeRaytraceBinary(Vxc_File& file, const vx::Matrix4* world, int32_t transparent);
    int32_t writeX(Vxc_File& file, const vx::Matrix4* world);
    // Enters the textures of the faces in the texture shading list.
    void registerTextures();

    // ---- records ------------------------------------------------------------------
    int32_t saveFile(Vxc_File& file);
    int32_t saveFileV8(Vxc_File& file);
    // Reads a shape record into a new shape at the end of the model: its
    // index, or a negative code (-2000 damaged) with the shape removed.
    static int32_t loadFile(Vxc_File& file, int32_t model);

    // ---- access ------------------------------------------------------------------------
    Vxc_ShapeDef* primitive() const { return m_primitive; }
    int32_t kind() const;  // -1 without primitive
    // The faces and outline lists as objects: a shape whose geometry is
    // packed (below) gets its objects back first, for good.
    int32_t faceCount() const { return m_faceCount; }
    Vxc_FaceBase* face(int32_t i) const {
        unpackGeometry();
        return m_faces[i];
    }
    Vxc_FaceBase* const* faces() const {
        unpackGeometry();
        return m_faces;
    }
    int32_t outlineCount() const { return m_outlineCount; }
    Vxc_PointList* outline(int32_t i) const {
        unpackGeometry();
        return m_outlines[i];
    }
    // Face i for reading, without unpacking: the object, or while the
    // geometry is packed a view of it that holds until the next view of any
    // packed face is taken.
    const Vxc_FaceBase& faceView(int32_t i) const;
    // What is read of a face without its object.
    int32_t faceVertexCount(int32_t i) const;
    int32_t faceTexture(int32_t i) const;  // -1 for none
    const char* faceName(int32_t i) const;
    // The face objects, or null while the geometry is packed (which holds no
    // textures or coordinates).
    Vxc_FaceBase* const* unpackedFaces() const { return m_faces; }

    // A shape built placed keeps plain faces and outlines (nothing textured)
    // packed into one block of flat arrays (geometry/packed_geometry.h):
    // drawing, picking, bounds and the scene file read them there. True
    // when the geometry was packed and is objects now.
    bool unpackGeometry() const;
    // Packs the geometry when it is built placed and plain; true if packed.
    bool packGeometry();
    bool geometryPacked() const { return m_packed != nullptr; }
    // Asks the processor for what a save or an export of the shape reads
    // besides the shape itself: its primitive and the head of its packed
    // block (a small solid's whole block). The shapes of a large scene are
    // far more than its caches hold; a writer that asks a shape or two ahead
    // finds them there.
    // (Always inlined and written out: the compiler drops a call to a
    // function that does nothing but prefetch, and a loop of them.)
    [[gnu::always_inline]] void prefetchForWrite() const {
        __builtin_prefetch(m_primitive);
        if (const char* b = reinterpret_cast<const char*>(m_packed)) {
            __builtin_prefetch(b);
            __builtin_prefetch(b + 64);
            __builtin_prefetch(b + 128);
            __builtin_prefetch(b + 192);
            __builtin_prefetch(b + 256);
            __builtin_prefetch(b + 320);
            __builtin_prefetch(b + 384);
            __builtin_prefetch(b + 448);
        }
    }
    int32_t faceFrame() const { return m_faceFrame; }
    int32_t outlineFrame() const { return m_outlineFrame; }
    int32_t boundsState() const { return m_boundsState; }
    void setBoundsState(int32_t state) { m_boundsState = state; }
    const vx::Matrix4* textureMatrix() const { return m_textureMatrix; }

    // Plain fields that the exports of this shape read and write.
    int32_t selected = 0;
    int32_t keptTexture = -1;
    int32_t colour = 0;
    int32_t texture = -1;
    vx::Vec3 textureBox[2] = {};
    int32_t textureFit = 0;  // 0 own bounds, 1 over parts with a frame, 2 from a file
    int32_t rebuildMark = 0;
    int32_t wallChanged = 0;
    int32_t handleControl = kDefaultHandleControl;

private:
    // The long way of loadFile, from behind its first syncRecord(1): the
    // face counts, kind, name, colour, primitive and texture records into
    // a new shape of the model; its index, or a negative code with the
    // shape removed. `faces` is the count of face records that follow when
    // the shape was handed to a batch of builds, else -1.
    static int32_t loadHead(Vxc_File& f, Vxc_Model& m, vx::SmallArray<uint16_t, 16>& stored, bool& haveStored,
                            int32_t& faces);
    // Builds a freshly loaded shape without texture: handed to the batch of
    // builds when there is one and its kind knows its faces before it
    // builds them (the count of faces then), else built here (-1).
    int32_t buildWithoutTexture(vx::ShapeBuildBatch* batch, bool haveStored);
    void freeFaces();
    // Gives the faces' own and backup textures back to the texture table.
    void releaseFaceTextures();
    void freeOutlines();
    void setTextureMatrix(const vx::Matrix4* m);
    void projectFaces(bool ownTexturesToo, const vx::Matrix4* frame);
    // The lit faces of the perspective area, each with its texture.
    void drawLitFaces() const;
    // The same faces without texture calls, as the face list keeps them
    // (nothing is textured; the caller set the texture state).
    void drawPlainFaces() const;
    // Whether the lit faces may be kept in the face list (nothing textured:
    // a textured face switches materials, which lists cannot nest), and the
    // key of what the list then shows (faces, their data, the transform).
    bool litFacesKey(uint64_t& key) const;

    char m_name[kNameSize] = {0};
    vx::Matrix4* m_textureMatrix = nullptr;  // owned
    Vxc_ShapeDef* m_primitive = nullptr;     // owned
    uint16_t m_faceCount = 0;
    uint16_t m_outlineCount = 0;
    int32_t m_faceFrame = kFrameNone;
    int32_t m_outlineFrame = kFrameNone;
    int32_t m_boundsState = kBoundsUnknown;
    vx::Vec3 m_placed[2] = {};
    vx::Vec3 m_local[2] = {};
    Vxc_Anchor* m_anchor = nullptr;  // owned
    Vxc_Inline* m_inline = nullptr;  // owned
    // Owned; while the geometry is packed both arrays are null and
    // m_packed holds the faces and outlines (their counts stay above).
    mutable Vxc_FaceBase** m_faces = nullptr;
    mutable Vxc_PointList** m_outlines = nullptr;
    mutable vx::PackedGeometry* m_packed = nullptr;
    vx::DrawListCache m_faceList;           // the lit faces between changes
    // The faces' part of the face list's key, kept while no face changed.
    struct FaceKey {
        uint64_t epoch = ~0ull;
        uint64_t hash = 0;
        int32_t textureMode = -1;
        bool listable = false;
    };
    mutable FaceKey m_faceKey;
    // The build of the geometry handed to another thread while the file is
    // read on, until it is put in (scene/shape_build_batch.h); null else.
    friend class vx::ShapeBuildBatch;
    vx::AsideBuild* m_aside = nullptr;
    // Waits for that build and puts it in (every shape's of the batch).
    void finishAsideBuild() const;
    void dropAsideBuild();
    // Puts in the block built aside for this fresh shape, as rebuild(3,
    // kFramePlaced, 0) would have built it; null: that rebuild, here.
    void takeAsideBuild(const vx::AsideBuild& build);
    // The packed block as the placed faces and outlines, with its bounds
    // (and its counts, when known without reading it).
    void putPacked(vx::PackedGeometry* block, const vx::Vec3& lo, const vx::Vec3& hi);
    void putPacked(vx::PackedGeometry* block, const vx::Vec3& lo, const vx::Vec3& hi, uint16_t faces,
                   uint16_t lists);
    // createPrimitive but the name.
    int32_t replacePrimitive(int32_t kind);
    // Drops the packed block (the counts become 0).
    void dropPacked();
    // The placed faces and outlines built straight into a packed block by
    // the primitive (no face objects); false when the kind does not, or
    // failed (nothing changed then).
    bool buildPackedDirect();
};

#endif
