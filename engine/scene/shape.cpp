/*
 * Holds one shape of a model: a primitive definition and the faces and outlines built from it,
 * with their textures, drawing, picking and file records. The geometry is kept either as arrays of
 * objects or as one packed block; rebuild() makes it and tries to pack it, and unpackGeometry()
 * turns it back into objects when single faces must change. Faces and outlines are either placed
 * or local, that is, still to be put through the primitive's transform. While a build is pending
 * in m_aside, it has to be finished or dropped before the geometry is touched.
 */
#include "scene/shape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <string>

#include "base/file.h"
#include "geometry/face_base.h"
#include "geometry/face_texture.h"
#include "geometry/intersect.h"
#include "geometry/packed_geometry.h"
#include "geometry/point_list.h"
#include "geometry/shape_lookup.h"
#include "geometry/shape_def.h"
#include "geometry/small_array.h"
#include "platform/cp932.h"
#include "base/gl_draw.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/none_record.h"
#include "scene/parts.h"
#include "scene/shape_batches.h"
#include "scene/shape_build_batch.h"

using vx::Matrix4;
using vx::Vec3;

namespace vx {

// Other code fills these hooks; each use here tests the pointer first and does without the feature
// when it is null.
ShapeTextureHooks g_shapeTextureHooks;
ShapeColorHooks g_shapeColorHooks;
HitListInsertFn g_hitListInsert = nullptr;
// Counts builds of faces, whichever way they were made; a rebuild of the outlines alone does not
// raise it.
uint64_t g_shapeFaceBuilds = 0;

namespace {

// Entry k belongs to kind k, so the order may not change. Kinds 0 and 11 share one text.
constexpr const char* kDefaultNamesUtf8[kShapeKindCount] = {
    "多角形パッチ", "球体", "直方体", "円柱／円錐", "角柱／角錐", "輪",
    "回転体",       "押し出し", "掃引体", "壁",     "屋根",     "多角形パッチ",
};

const std::string& ShapeNameWithout() {
    static const std::string name = Sjis("形状");
    return name;
}

}  // namespace

const char* DefaultShapeName(int32_t kind) {
    // All names are converted at the first call and kept, so the returned pointers stay valid. A
    // kind out of range gives "" rather than null.
    static const std::array<std::string, kShapeKindCount> names = [] {
        std::array<std::string, kShapeKindCount> n;
        for (int32_t k = 0; k < kShapeKindCount; ++k) n[static_cast<std::size_t>(k)] = Sjis(kDefaultNamesUtf8[k]);
        return n;
    }();
    return kind >= 0 && kind < kShapeKindCount ? names[static_cast<std::size_t>(kind)].c_str() : "";
}

// The code tells which index was wrong: VXE_BAD_INDEX for the model, VXE_BAD_POSITION for the
// shape within it.
Vxc_Shape* ShapeForExport(int32_t model, int32_t shape) {
    Vxc_Model* m = ModelAt(model);
    if (!m) {
        SetLastErrorCode(VXE_BAD_INDEX);
        return nullptr;
    }
    Vxc_Shape* s = m->shape(shape);
    if (!s) SetLastErrorCode(VXE_BAD_POSITION);
    return s;
}

}  // namespace vx

namespace {

// What packed faces and outlines are drawn and picked through.
vx::FaceScratch& Scratch() {
    // One scratch serves all packed shapes. A face or list obtained through it is to be used up
    // before the next one is asked for.
    static vx::FaceScratch scratch;
    return scratch;
}

// Takes the slot by reference and sets it to -1, so releasing the same variable twice does nothing
// the second time.
void ReleaseTexture(int32_t& slot) {
    if (slot >= 0) vx::TextureSeam().releaseTexture(slot);
    slot = -1;
}

// A failed copy comes back as -1, which the shape treats as having no texture.
int32_t CopyTexture(int32_t slot) {
    if (slot < 0) return -1;
    int32_t c = vx::TextureSeam().copyTexture(slot);
    return c < 0 ? -1 : c;
}

}  // namespace

// ---- lifecycle ---------------------------------------------------------------------

Vxc_Shape::Vxc_Shape() : colour(vx::EngineState.currentColour) {}

Vxc_Shape::~Vxc_Shape() {
    // Dropped first: freeFaces() and freeOutlines() go through unpackGeometry(), which would
    // otherwise finish the pending build only for it to be deleted.
    if (m_aside) dropAsideBuild();
    // Every texture index of the shape and of its faces is its own.
    releaseFaceTextures();
    // Goes before the two calls below, which would unpack the block into objects just to free
    // them.
    dropPacked();
    freeFaces();
    freeOutlines();
    delete m_primitive;
    ReleaseTexture(texture);
    ReleaseTexture(keptTexture);
    delete m_textureMatrix;
    deleteAnchor();
    deleteInline();
}

// Must run while the face objects still exist; freeFaces() afterwards does not look after their
// texture indices. The kept index is released by hand and then cleared in the face.
void Vxc_Shape::releaseFaceTextures() {
    if (m_packed) return;  // nothing textured
    for (int32_t i = 0; i < m_faceCount; ++i) {
        if (!m_faces[i]) continue;
        m_faces[i]->setTexture(-1);
        int32_t b = m_faces[i]->backupTextureIndex();
        ReleaseTexture(b);
        m_faces[i]->setBackupTexture(-1);
    }
}

// Faces and outlines share one packed block, so freeing one half means unpacking both and deleting
// the faces only.
void Vxc_Shape::freeFaces() {
    m_faceList.drop();
    unpackGeometry();  // the outlines stay
    vx::DeleteFaces(m_faceCount, m_faces);
}

void Vxc_Shape::freeOutlines() {
    unpackGeometry();  // the faces stay
    vx::DeletePointLists(m_outlineCount, m_outlines);
}

// Throws away faces and outlines together but leaves the frame and bounds marks; callers set those
// to match what they put in place.
void Vxc_Shape::dropPacked() {
    if (!m_packed) return;
    m_faceList.drop();
    vx::PackedGeometry::destroy(m_packed);
    m_packed = nullptr;
    m_faceCount = m_outlineCount = 0;
}

// True means that a block was taken apart, also when memory ran out and the shape ended up with no
// geometry. It is const because the content stays the same and only its storage changes, hence the
// casts on the counts.
bool Vxc_Shape::unpackGeometry() const {
    if (m_aside) finishAsideBuild();
    if (!m_packed) return false;
    uint16_t faces = 0, lists = 0;
    Vxc_FaceBase** f = nullptr;
    Vxc_PointList** l = nullptr;
    // If the faces unpack but the lists do not, the faces just made are deleted again before the
    // block goes.
    if (!m_packed->unpackFaces(faces, f) || !m_packed->unpackLists(lists, l)) {
        vx::DeleteFaces(faces, f);
        faces = 0;  // out of memory: the geometry is lost, never half there
    }
    vx::PackedGeometry::destroy(m_packed);
    m_packed = nullptr;
    m_faces = f;
    m_outlines = l;
    const_cast<Vxc_Shape*>(this)->m_faceCount = faces;
    const_cast<Vxc_Shape*>(this)->m_outlineCount = lists;
    const_cast<Vxc_Shape*>(this)->m_faceList.drop();
    return true;
}

bool Vxc_Shape::packGeometry() {
    // Only placed faces can be packed, together with outlines that are placed or not built yet.
    // Local geometry has to stay as objects because the primitive draws it from the arrays.
    if (m_packed || m_faceFrame != kFramePlaced || m_outlineFrame == kFrameLocal) return false;
    vx::PackedGeometry* p = vx::PackedGeometry::pack(m_faceCount, m_faces, m_outlineCount, m_outlines);
    // When packing is refused, the object arrays are still in place and remain in use.
    if (!p) return false;
    // The counts are passed to the delete calls as copies: m_faceCount and m_outlineCount must
    // keep their values, since they now describe the block.
    uint16_t faces = m_faceCount, lists = m_outlineCount;
    m_faceList.drop();
    vx::DeleteFaces(faces, m_faces);
    vx::DeletePointLists(lists, m_outlines);
    m_packed = p;
    return true;
}

// For a packed shape the reference points into the shared scratch, not into the shape.
const Vxc_FaceBase& Vxc_Shape::faceView(int32_t i) const {
    return m_packed ? m_packed->face(i, Scratch()) : *m_faces[i];
}

int32_t Vxc_Shape::faceVertexCount(int32_t i) const {
    return m_packed ? m_packed->faceVertexCount(i) : m_faces[i]->vertexCount();
}

int32_t Vxc_Shape::faceTexture(int32_t i) const { return m_packed ? -1 : m_faces[i]->texture(); }

const char* Vxc_Shape::faceName(int32_t i) const { return m_packed ? m_packed->faceName(i) : m_faces[i]->name(); }

int32_t Vxc_Shape::kind() const { return m_primitive ? m_primitive->typeId() : -1; }

int32_t Vxc_Shape::createPrimitive(int32_t k, const char* storedName) {
    // The name is set only after the primitive was made, so a failure leaves the old name.
    if (int32_t r = replacePrimitive(k); r != 0) return r;
    if (storedName)
        vx::StrCopyBounded(m_name, storedName, kNameSize);
    else
        setName(vx::DefaultShapeName(k));
    return 0;
}

int32_t Vxc_Shape::createPrimitive(int32_t k, std::string_view storedName) {
    if (int32_t r = replacePrimitive(k); r != 0) return r;
    // The name as the C string it stands for: up to its first zero byte.
    storedName = storedName.substr(0, storedName.find('\0'));
    // One byte is held back for the closing zero written below.
    const std::size_t n = vx::Cp932FitLength(storedName, kNameSize - 1);
    std::copy_n(storedName.data(), n, m_name);
    m_name[n] = 0;
    return 0;
}

int32_t Vxc_Shape::replacePrimitive(int32_t k) {
    if (m_aside) dropAsideBuild();
    selected = 0;
    ReleaseTexture(texture);
    colour = vx::EngineState.currentColour;
    // Made before the old one is deleted, so a failure keeps the old primitive and its geometry;
    // selection, colour and texture have been reset by then.
    Vxc_ShapeDef* p = vx::CreatePrimitiveOfKind(k);
    if (!p) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::SetLastErrorCode(vx::VXE_NOMEM);
    delete m_primitive;
    m_primitive = p;
    if (m_packed || m_faces || m_outlines) {
        dropPacked();
        freeFaces();
        freeOutlines();
    } else {
        // A fresh shape (as a file's reader makes them): nothing to free.
        m_faceList.drop();
        m_faceCount = m_outlineCount = 0;
    }
    // kFrameNone marks a shape without built geometry: SaveShape looks for it and builds before it
    // writes.
    m_faceFrame = m_outlineFrame = kFrameNone;
    m_boundsState = kBoundsUnknown;
    return 0;
}

void Vxc_Shape::setName(const char* name) {
    vx::StrCopyBounded(m_name, name ? name : vx::ShapeNameWithout().c_str(), kNameSize - 1);
}

// What the shape owns is swapped rather than copied, so each object keeps exactly one owner and
// the other shape's destructor frees what this one held before. Plain values are simply copied
// over.
void Vxc_Shape::moveFrom(Vxc_Shape& o) {
    std::copy(std::begin(o.m_name), std::end(o.m_name), std::begin(m_name));
    selected = o.selected;
    colour = o.colour;
    std::swap(texture, o.texture);
    std::swap(keptTexture, o.keptTexture);
    // Kept whatever the texture: a shape must not lose a pending rebuild
    // because an earlier shape of its model went away.
    textureBox[0] = o.textureBox[0];
    textureBox[1] = o.textureBox[1];
    std::swap(m_textureMatrix, o.m_textureMatrix);
    textureFit = o.textureFit;
    rebuildMark = o.rebuildMark;
    wallChanged = o.wallChanged;
    std::swap(m_primitive, o.m_primitive);
    // A build in flight goes with the primitive it builds.
    std::swap(m_aside, o.m_aside);
    // The pending build refers back to its shape, so after the swap each side's build has to name
    // its new owner.
    if (m_aside) m_aside->owner = this;
    if (o.m_aside) o.m_aside->owner = &o;
    std::swap(m_faces, o.m_faces);
    std::swap(m_packed, o.m_packed);
    std::swap(m_faceCount, o.m_faceCount);
    m_faceList.swap(o.m_faceList);
    // The cached hash is keyed by a global change count, which a swap of arrays does not raise.
    // Without the reset both shapes could go on using the key of the faces they gave away.
    m_faceKey = FaceKey{};
    o.m_faceKey = FaceKey{};
    std::swap(m_outlines, o.m_outlines);
    std::swap(m_outlineCount, o.m_outlineCount);
    m_faceFrame = o.m_faceFrame;
    m_outlineFrame = o.m_outlineFrame;
    m_boundsState = o.m_boundsState;
    m_placed[0] = o.m_placed[0];
    m_placed[1] = o.m_placed[1];
    m_local[0] = o.m_local[0];
    m_local[1] = o.m_local[1];
    std::swap(m_anchor, o.m_anchor);
    std::swap(m_inline, o.m_inline);
    handleControl = o.handleControl;
}

// Keeps a copy of its own and reuses the memory of an earlier matrix. Null removes the matrix;
// when memory runs out there is none and the error code is set.
void Vxc_Shape::setTextureMatrix(const Matrix4* m) {
    if (!m) {
        delete m_textureMatrix;
        m_textureMatrix = nullptr;
        return;
    }
    if (!m_textureMatrix) m_textureMatrix = new (std::nothrow) Matrix4;
    if (!m_textureMatrix) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return;
    }
    *m_textureMatrix = *m;
}

int32_t Vxc_Shape::copyFrom(const Vxc_Shape& o) {
    if (&o == this) return 0;
    // The source has to own finished geometry before it is copied. This shape's own pending build
    // is about to be replaced, so it is dropped instead.
    if (o.m_aside) o.finishAsideBuild();
    if (m_aside) dropAsideBuild();
    std::copy(std::begin(o.m_name), std::end(o.m_name), std::begin(m_name));
    selected = 0;
    colour = o.colour;
    ReleaseTexture(texture);
    texture = CopyTexture(o.texture);
    textureBox[0] = o.textureBox[0];
    textureBox[1] = o.textureBox[1];
    wallChanged = o.wallChanged;
    rebuildMark = o.rebuildMark;
    setTextureMatrix(o.m_textureMatrix);
    textureFit = o.textureFit;
    // Cloned before the old primitive is deleted, so that running out of memory leaves this shape
    // with a valid one.
    Vxc_ShapeDef* p = o.m_primitive ? o.m_primitive->clone() : nullptr;
    if (o.m_primitive && !p) return vx::SetLastErrorCode(vx::VXE_NOMEM);
    delete m_primitive;
    m_primitive = p;

    releaseFaceTextures();
    dropPacked();
    freeFaces();
    freeOutlines();
    m_faceFrame = m_outlineFrame = kFrameNone;
    m_boundsState = kBoundsUnknown;
    if (o.m_packed) {
        m_packed = o.m_packed->clone();
        if (!m_packed) return vx::VXE_NOMEM;
        m_faceCount = o.m_faceCount;
        m_outlineCount = o.m_outlineCount;
    } else if (o.m_faceCount > 0) {
        m_faces = vx::NewFaceArray(o.m_faceCount);
        if (!m_faces) return vx::VXE_NOMEM;
        for (int32_t i = 0; i < o.m_faceCount; ++i) {
            Vxc_FaceBase* c = o.m_faces[i]->clone();
            if (!c) return vx::SetLastErrorCode(vx::VXE_NOMEM);
            m_faces[i] = c;
            // The count goes up with each face stored, so after a failed clone it covers exactly
            // the faces that exist and the destructor frees those. The outlines below follow the
            // same rule.
            ++m_faceCount;
        }
    }
    if (!o.m_packed && o.m_outlineCount > 0) {
        m_outlines = vx::NewPointListArray(o.m_outlineCount);
        if (!m_outlines) return vx::VXE_NOMEM;
        for (int32_t i = 0; i < o.m_outlineCount; ++i) {
            Vxc_PointList* c = o.m_outlines[i]->clone();
            if (!c) return vx::SetLastErrorCode(vx::VXE_NOMEM);
            m_outlines[i] = c;
            ++m_outlineCount;
        }
    }
    // Set last: a copy that failed above still says kFrameNone and unknown bounds, not the state
    // of the source.
    m_faceFrame = o.m_faceFrame;
    m_outlineFrame = o.m_outlineFrame;
    m_boundsState = o.m_boundsState;
    m_placed[0] = o.m_placed[0];
    m_placed[1] = o.m_placed[1];
    m_local[0] = o.m_local[0];
    m_local[1] = o.m_local[1];
    deleteAnchor();
    deleteInline();
    const vx::ModelSeams& h = vx::g_modelSeams;
    // Without a clone hook the copy simply gets no anchor; the inline node below is treated
    // likewise.
    if (o.m_anchor && h.anchorClone) m_anchor = h.anchorClone(o.m_anchor);
    if (o.m_inline && h.inlineClone) m_inline = h.inlineClone(o.m_inline);
    handleControl = o.handleControl;
    return 0;
}

Vxc_Shape* Vxc_Shape::clone() const {
    Vxc_Shape* s = new (std::nothrow) Vxc_Shape;
    if (!s) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // A copy that stopped halfway is still consistent enough to be deleted, which frees the parts
    // it already took.
    if (s->copyFrom(*this) != 0) {
        delete s;
        return nullptr;
    }
    return s;
}

// ---- geometry ----------------------------------------------------------------------

bool Vxc_Shape::buildPackedDirect() {
    // One builder for every shape: its arrays are kept from build to build.
    static vx::PackedBuilder builder;
    // False sends rebuild() on to the object arrays. Nothing of the shape has been changed up to
    // here, so that path starts from the same state.
    if (!m_primitive->buildPacked(builder, m_primitive->transform)) return false;
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    vx::PackedGeometry* p = builder.finish(lo, hi);
    if (!p) return false;
    putPacked(p, lo, hi);
    return true;
}

void Vxc_Shape::takeAsideBuild(const vx::AsideBuild& b) {
    // The pool could not make the block, so the shape is built here in the ordinary way; rebuild()
    // does the counting in that case.
    if (!b.block) {
        rebuild(3, kFramePlaced, 0);
        return;
    }
    // What rebuild does around a build that worked.
    dropPacked();
    ++vx::g_shapeFaceBuilds;
    putPacked(b.block, b.lo, b.hi, b.faceCount, b.listCount);
}

void Vxc_Shape::putPacked(vx::PackedGeometry* p, const Vec3& lo, const Vec3& hi) {
    putPacked(p, lo, hi, p->faceCount(), p->listCount());
}

void Vxc_Shape::putPacked(vx::PackedGeometry* p, const Vec3& lo, const Vec3& hi, uint16_t faces, uint16_t lists) {
    if (m_aside || m_packed || m_outlines)
        freeOutlines();
    else
        m_outlineCount = 0;  // nothing to free
    m_faceList.drop();
    // The shape owns the block from here on and destroys it in dropPacked() or unpackGeometry().
    m_packed = p;
    m_faceCount = faces;
    m_outlineCount = lists;
    // Without faces there is no box to take over, so m_placed keeps its earlier values.
    if (m_faceCount > 0) {
        m_placed[0] = lo;
        m_placed[1] = hi;
    }
    m_faceFrame = m_outlineFrame = kFramePlaced;
    m_boundsState = kBoundsExact;
}

// Bit 1 of parts asks for the faces, bit 2 for the outlines, 3 for both. A nonzero discard throws
// away the faces' own textures in a placed build; a local build tries to carry them over whatever
// discard says.
void Vxc_Shape::rebuild(int32_t parts, int32_t frameMode, int32_t discard) {
    if (m_aside) finishAsideBuild();
    if (!m_primitive) return;
    // Packed geometry holds nothing textured to hand over: dropped when all
    // of it is made anew, else the part that stays becomes objects.
    if ((parts & 3) == 3)
        dropPacked();
    else
        unpackGeometry();
    const bool local = frameMode == 1;
    // A local build uses a default offset in place of the transform, so changing the transform
    // later does not need new vertices.
    const Vxc_Offset t = local ? Vxc_Offset() : m_primitive->transform;
    const float scale = m_primitive->unitScale;

    // Faces and outlines built placed, and no face of the old build whose
    // texture would go to the new one: the kind may pack them straight away.
    const bool direct = (parts & 3) == 3 && !local && m_faceCount == 0;
    if (direct) {
        ++vx::g_shapeFaceBuilds;
        m_primitive->hasTransparentTexture = hasTransparentTexture();
        if (buildPackedDirect()) return;
    }

    if (parts & 1) {
        if (!direct) ++vx::g_shapeFaceBuilds;  // else counted above
        // Asked while the old faces are still there, because their own textures count too; after
        // freeFaces() only the shape's texture would be seen.
        m_primitive->hasTransparentTexture = hasTransparentTexture();
        // What each face carries of its own texture, to hand it to the
        // same face of the new build.
        struct Note {
            int32_t texture = -1;
            int32_t backup = -1;
            std::vector<Vec3> coords;
            std::vector<Vec3> backupCoords;
        };
        // From here the notes carry the texture indices across freeFaces(), which deletes the
        // faces without releasing them. Each index must end up in a new face or be released below.
        std::vector<Note> notes;
        if ((local || discard == 0) && m_faceCount > 0) {
            try {
                notes.resize(m_faceCount);
                for (int32_t i = 0; i < m_faceCount; ++i) {
                    Note& n = notes[static_cast<std::size_t>(i)];
                    n.texture = m_faces[i]->texture();
                    n.backup = m_faces[i]->backupTextureIndex();
                    n.coords = m_faces[i]->copyTexCoords();
                    n.backupCoords = m_faces[i]->copyTexBackup();
                }
            } catch (const std::bad_alloc&) {
                // Running out of memory costs the faces' textures but not the rebuild: the notes
                // are emptied, and the textures are released while the old faces still hold them.
                vx::SetLastErrorCode(vx::VXE_NOMEM);
                notes.clear();
            }
            if (notes.empty()) {
                releaseFaceTextures();  // nothing could be noted: dropped
            }
        } else {
            releaseFaceTextures();
        }
        // freeFaces() clears m_faceCount, and the comparison below needs the old number.
        const uint16_t oldCount = m_faceCount;
        freeFaces();

        uint16_t count = 0;
        Vxc_FaceBase** faces = nullptr;
        m_primitive->buildFaces(count, faces, t);
        if (!faces) count = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Scaling comes before the bounds, so that the box encloses the vertices as they are
            // finally stored.
            faces[i]->applyUnitScale(t.position, scale);
            faces[i]->calcBounds();
        }
        if (!notes.empty()) {
            // Notes are matched by face number, which makes sense only when the number of faces is
            // unchanged. If 18 faces become 14, no match is tried and the textures of all 18 notes
            // are released.
            if (count == oldCount) {
                for (int32_t i = 0; i < count; ++i) {
                    Note& n = notes[static_cast<std::size_t>(i)];
                    faces[i]->setTexture(n.texture);
                    faces[i]->setBackupTexture(n.backup);
                    faces[i]->setTexCoords(std::move(n.coords));
                    faces[i]->setTexBackup(std::move(n.backupCoords));
                }
            } else {
                for (Note& n : notes) {
                    ReleaseTexture(n.texture);
                    ReleaseTexture(n.backup);
                }
            }
        }
        m_faces = faces;
        m_faceCount = count;
        if (count > 0) {
            Vec3 lo = faces[0]->boundsMin(), hi = faces[0]->boundsMax();
            for (int32_t i = 1; i < count; ++i) vx::GrowBounds(lo, hi, faces[i]->boundsMin(), faces[i]->boundsMax());
            // Each frame has its own box, so a local build leaves the last placed one available.
            Vec3* b = local ? m_local : m_placed;
            b[0] = lo;
            b[1] = hi;
        }
        m_faceFrame = local ? kFrameLocal : kFramePlaced;
        // A local build says nothing about the placed box; getBoundVector() derives it again when
        // asked.
        m_boundsState = local ? kBoundsUnknown : kBoundsExact;
    }

    if (parts & 2) {
        freeOutlines();
        uint16_t count = 0;
        Vxc_PointList** lists = nullptr;
        m_primitive->buildLines(count, lists, t);
        if (!lists) count = 0;
        // Scaled just like the faces, otherwise the outlines would not lie on their edges.
        for (int32_t i = 0; i < count; ++i) lists[i]->applyUnitScale(t.position, scale);
        m_outlines = lists;
        m_outlineCount = count;
        m_outlineFrame = local ? kFrameLocal : kFramePlaced;
    }
    // Refused for local geometry, and then the objects stay in use.
    packGeometry();
}

// Selector 0 and 1 give the placed minimum and maximum, 2 the local minimum, any other the local
// maximum. Flag 0 wants the exact placed box and rebuilds the faces for it; another flag accepts
// an estimate from the local box.
Vec3 Vxc_Shape::getBoundVector(int32_t selector, int32_t flag) {
    if (m_boundsState != kBoundsExact && m_primitive) {
        if (flag == 0) {
            rebuild(1, kFramePlaced, 0);
        } else if (m_boundsState != kBoundsEstimated) {
            const Vxc_Offset& t = m_primitive->transform;
            // Puts the local box through scaled position, rotation and size instead of visiting
            // any vertex. The state then says estimated, not exact, so a later call with flag 0
            // still does the real build.
            vx::TransformBoxBounds(m_local[0], m_local[1], t.position * m_primitive->unitScale, t.rotation, t.size,
                                   m_placed[0], m_placed[1]);
            m_boundsState = kBoundsEstimated;
        }
        // A selected shape works with local faces, so they are made again after a placed build.
        // The placed box just found survives, because a local build writes m_local; the bounds
        // state however returns to unknown.
        if (m_faceFrame != kFrameLocal && selected) rebuild(1, kFrameLocal, 0);
    }
    switch (selector) {
        case 0: return m_placed[0];
        case 1: return m_placed[1];
        case 2: return m_local[0];
        default: return m_local[1];
    }
}

void Vxc_Shape::markSelected() {
    selected = 1;
    // Local geometry is drawn through the primitive's current transform, so a selected shape can
    // follow changes of it without a build for each.
    rebuild(3, kFrameLocal, 0);
}

void Vxc_Shape::prepareHandleFrame() {
    if (!m_primitive || !vx::g_partsSeams.calcHandleFrame) return;
    const float s = m_primitive->unitScale;
    // m_local already includes the unit scale. It is divided out of the box here and multiplied
    // into size and position instead: with scale 10, a corner at 5 and size 2, the frame gets 0.5
    // and 20, which is 10 as before. A zero scale counts as 1 for the division.
    const float inv = s != 0.0f ? 1.0f / s : 1.0f;
    Vxc_Offset o = m_primitive->transform;
    o.position = o.position * s;
    o.size = o.size * s;
    vx::g_partsSeams.calcHandleFrame(m_local[0] * inv, m_local[1] * inv, o);
}

void Vxc_Shape::draw(int32_t translucent) {
    if (!m_primitive) return;
    const vx::EngineStateBlock& st = vx::EngineState;
    if (st.currentWindow == 3 && st.shadingMode == 1) {
        vx::SetMaterialListBypass(translucent);
        // Untextured after untextured issues nothing.
        vx::TextureSeam().bindTexture(texture);
        if (vx::g_shapeColorHooks.apply) vx::g_shapeColorHooks.apply(colour, m_primitive->cullBackFaces);
        // The material and the texture state stay outside the face list: a
        // colour change needs no new list, and the list holds the faces'
        // geometry only.
        uint64_t key = 0;
        // No key means that a texture is involved and the faces cannot come from a list; the old
        // list is dropped and the faces are drawn directly.
        if (!litFacesKey(key)) {
            m_faceList.drop();
            drawLitFaces();
        } else if (!m_faceList.replay(key)) {
            // Reached when the list does not match the key. The lambda captures nothing, so it can
            // be passed as a plain function, and gets the shape through the pointer argument.
            m_faceList.record(key, [](const void* s) { static_cast<const Vxc_Shape*>(s)->drawPlainFaces(); }, this);
        }
        return;
    }
    if (st.currentWindow == 3) {
        if (vx::g_shapeColorHooks.applyLine) vx::g_shapeColorHooks.applyLine(colour);
    } else
        vx::GlSetColor(selected == 1 || st.drawingSelectedParts == 1 ? 0xFF0000FFu : st.orthoLineColour);
    // Local outlines need the primitive's transform, so the primitive draws them; placed ones are
    // drawn as they are from either storage.
    if (m_outlineFrame == kFrameLocal) {
        m_primitive->drawLines(m_outlineCount, m_outlines);
    } else if (m_packed) {
        for (int32_t i = 0; i < m_outlineCount; ++i) m_packed->list(i, Scratch()).draw();
    } else {
        for (int32_t i = 0; i < m_outlineCount; ++i) m_outlines[i]->draw();
    }
}

void Vxc_Shape::drawLitFaces() const {
    if (m_faceFrame == kFrameLocal) {
        m_primitive->drawFaces(m_faceCount, m_faces, texture);
        return;
    }
    for (int32_t i = 0; i < m_faceCount; ++i) {
        const Vxc_FaceBase& f = m_packed ? m_packed->face(i, Scratch()) : *m_faces[i];
        // Bound again for each face, since bindForDraw may have put the face's own texture in its
        // place.
        vx::TextureSeam().bindTexture(texture);
        f.bindForDraw(0, texture);
        f.drawFill();
        f.bindForDraw(1, texture);
    }
}

// Issues geometry only, with no texture calls, because draw() records this into the face list.
void Vxc_Shape::drawPlainFaces() const {
    if (m_faceFrame == kFrameLocal) {
        m_primitive->drawPlainFaces(m_faceCount, m_faces);
        return;
    }
    for (int32_t i = 0; i < m_faceCount; ++i) (m_packed ? m_packed->face(i, Scratch()) : *m_faces[i]).drawFill();
}

// Gives a number that changes whenever the untextured faces would draw differently, or false when
// textures play a part. Both the face list and the batches rely on it to notice changes.
bool Vxc_Shape::litFacesKey(uint64_t& key) const {
    if (texture != -1) return false;
    if (m_packed) {
        // Nothing textured; the block is what is drawn.
        key = vx::HashMix(vx::HashMix(m_packed->serial(), 0x9AC4u), static_cast<uint32_t>(m_faceFrame));
        return true;
    }
    const int32_t textureMode = vx::EngineState.textureMode;
    // The faces' part of the key is worked out again only after a face of
    // any shape changed.
    FaceKey& k = m_faceKey;
    // Texture mode belongs to the cached state because it decides below whether a face with
    // coordinates can be listed.
    if (k.epoch != Vxc_FaceBase::changeEpoch() || k.textureMode != textureMode) {
        k.epoch = Vxc_FaceBase::changeEpoch();
        k.textureMode = textureMode;
        k.listable = true;
        uint64_t h = vx::HashMix(reinterpret_cast<uintptr_t>(m_faces), m_faceCount);
        h = vx::HashMix(h, static_cast<uint32_t>(m_faceFrame));
        for (int32_t i = 0; i < m_faceCount && k.listable; ++i) {
            const Vxc_FaceBase* f = m_faces[i];
            if (!f) continue;
            if (f->texture() != -1 || (textureMode != 0 && f->texCoordArray())) k.listable = false;
            // Addresses alone are not enough: a new face may get the memory of a deleted one, and
            // a face may change in place. The data generation goes in for that reason.
            h = vx::HashMix(h, reinterpret_cast<uintptr_t>(f));
            h = vx::HashMix(h, f->dataGeneration());
        }
        k.hash = h;
    }
    if (!k.listable) return false;
    uint64_t h = k.hash;
    // Local faces are drawn through the transform, so its nine numbers and the unit scale belong
    // to the key. They are mixed in at each call, outside the cached part, because moving a shape
    // changes no face.
    if (m_faceFrame == kFrameLocal) {
        const Vxc_Offset& t = m_primitive->transform;
        for (const Vec3* v : {&t.position, &t.rotation, &t.size})
            for (float c : {v->x, v->y, v->z}) h = vx::HashMix(h, std::bit_cast<uint32_t>(c));
        h = vx::HashMix(h, std::bit_cast<uint32_t>(m_primitive->unitScale));
    }
    key = h;
    return true;
}

bool Vxc_Shape::batchable(int32_t& closed, uint64_t& key) const {
    // A batch takes vertices as stored, so local faces, which still need the transform, cannot
    // join one. Both outputs are set only when the answer is true.
    if (!m_primitive || m_faceFrame != kFramePlaced || !litFacesKey(key)) return false;
    closed = m_primitive->cullBackFaces;
    return true;
}

void Vxc_Shape::appendLitGeometry(vx::LitGeometry& out) const {
    if (m_packed) {
        m_packed->appendTriangles(out.vertices, out.normals);
        return;
    }
    vx::SmallArray<uint16_t, 16> run;
    for (int32_t i = 0; i < m_faceCount; ++i) {
        const Vxc_FaceBase* f = m_faces[i];
        if (!f) continue;
        // The index array is a sequence of runs, each a count followed by that many vertex
        // numbers: 4, 0, 1, 2, 3 is one run of four.
        const int32_t count = f->indexCount();
        for (int32_t pos = 0; pos < count;) {
            const int32_t n = f->indexAt(pos++);
            // A count that reaches past the end of the array ends this face instead of reading
            // beyond it.
            if (n > count - pos) break;
            run.resize(static_cast<std::size_t>(n));
            for (int32_t k = 0; k < n; ++k) run[static_cast<std::size_t>(k)] = f->indexAt(pos + k);
            pos += n;
            auto put = [&](uint16_t v) {
                const Vec3 p = f->vertex(v), d = f->normal(v);
                out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
                out.normals.insert(out.normals.end(), {d.x, d.y, d.z});
            };
            // Splits the run into a fan around its first vertex: 0, 1, 2, 3 gives the triangles 1,
            // 2, 0 and 2, 3, 0. Runs of fewer than three vertices give none.
            for (int32_t k = 0; k + 2 < n; ++k) {
                put(run[static_cast<std::size_t>(k + 1)]);
                put(run[static_cast<std::size_t>(k + 2)]);
                put(run[0]);
            }
        }
    }
}

// Tests the box first and the faces only when the ray meets it. The outputs describe the nearest
// face and are written on a hit only, so the caller's distance need not be set beforehand.
int32_t Vxc_Shape::pick(const Vec3& origin, const Vec3& direction, int32_t parts, int32_t model, int32_t shapeIndex,
                        int32_t& face, int32_t& part, int32_t& corner, float& distance) {
    if (!m_primitive) return 0;
    // Flag 1 accepts an estimated box, which spares an exact placed build just for a pick.
    Vec3 lo = getBoundVector(0, 1), hi = getBoundVector(1, 1);
    float boxDistance = 0.0f;
    if (!vx::RayHitBox(origin, direction, lo, hi, boxDistance)) return 0;

    Vec3 o = origin, d = direction;
    float distanceScale = 1.0f;
    if (m_faceFrame == kFrameLocal) {
        const Vxc_Offset& t = m_primitive->transform;
        // The faces are local, so the ray is taken back to them. The transpose of a rotation
        // matrix is its inverse; afterwards each axis is divided by the size.
        vx::Matrix3 rt = vx::Matrix3Transpose(vx::MakeRotationMatrix(t.rotation));
        Vec3 lo2 = vx::Vec3RotateByMatrix(origin - t.position, rt);
        Vec3 ld = vx::Vec3RotateByMatrix(direction, rt);
        o = {lo2.x / t.size.x, lo2.y / t.size.y, lo2.z / t.size.z};
        d = {ld.x / t.size.x, ld.y / t.size.y, ld.z / t.size.z};
        // Turns a distance along the local ray into one along the given ray. With size 2 on all
        // axes and direction (0, 0, 1) the local direction has length 0.5, is normalised to 1 and
        // scaled to 2, so a local distance of 3 becomes 6.
        distanceScale = vx::Vec3Length(vx::Vec3Scale(vx::Vec3Normalized(d), t.size));
    }
    bool hit = false;
    for (int32_t i = 0; i < m_faceCount; ++i) {
        int32_t p = 0, c = 0;
        float dist = 0.0f;
        Vxc_FaceBase& f = m_packed ? m_packed->face(i, Scratch()) : *m_faces[i];
        if (!f.pick(o, d, p, c, dist)) continue;
        dist *= distanceScale;
        // Each face hit is reported, not just the nearest, and with the distance already scaled.
        // On equal distances the lower face number stays the result.
        if (vx::g_hitListInsert) vx::g_hitListInsert(parts, model, shapeIndex, i, p, c, dist);
        if (!hit || dist < distance) {
            hit = true;
            face = i;
            part = p;
            corner = c;
            distance = dist;
        }
    }
    return hit ? 1 : 0;
}

int32_t Vxc_Shape::contentFlags() const {
    return (m_inline ? vx::kContentInline : 0) | (m_anchor ? vx::kContentAnchor : 0);
}

void Vxc_Shape::collectLines(std::vector<Vec3>& points, const Matrix4& world) const {
    for (int32_t i = 0; i < m_outlineCount; ++i)
        (m_packed ? m_packed->list(i, Scratch()) : *m_outlines[i]).collect(points, world);
}

// ---- textures ----------------------------------------------------------------------------

void Vxc_Shape::setTexture(int32_t t, int32_t keep) {
    if (texture != -1 && texture != t && keep == 0) {
        // Has to come before the release: clearTextureCache() returns at once when the texture is
        // already -1, and stale coordinates would remain. With keep set, the old index is neither
        // cleared nor released here.
        clearTextureCache();
        ReleaseTexture(texture);
    }
    texture = t;
}

void Vxc_Shape::dropTexture(int32_t t) {
    // -1 marks "no texture" and would match each untextured field below.
    if (t < 0) return;
    if (texture == t) setTexture(-1, 0);
    if (keptTexture == t) ReleaseTexture(keptTexture);
    if (m_packed) return;  // nothing textured
    for (int32_t i = 0; i < m_faceCount; ++i) {
        Vxc_FaceBase* f = m_faces[i];
        if (!f) continue;
        if (f->texture() == t) f->setTexture(-1);
        if (f->backupTextureIndex() == t) {
            int32_t b = t;
            ReleaseTexture(b);
            f->setBackupTexture(-1);
        }
    }
}

// Forgets the coordinates and the matrix that were worked out for the present texture; the texture
// itself stays.
void Vxc_Shape::clearTextureCache() {
    if (texture == -1) return;
    if (!m_packed)
        for (int32_t i = 0; i < m_faceCount; ++i) m_faces[i]->freeTexCoords();
    setTextureMatrix(nullptr);
}

void Vxc_Shape::backupTexture() {
    ReleaseTexture(keptTexture);
    // Keeps a copy, not the same index, so the current texture can be replaced or released without
    // touching the kept one.
    keptTexture = CopyTexture(texture);
    if (m_packed) return;  // faces without textures or coordinates keep none
    for (int32_t i = 0; i < m_faceCount; ++i) m_faces[i]->backupTexture();
}

// A nonzero argument puts the kept texture back, zero gives it up and stays with the current one.
// Either way nothing is kept afterwards.
void Vxc_Shape::restoreTexture(int32_t on) {
    if (on != 0) {
        ReleaseTexture(texture);
        texture = keptTexture;
    } else {
        ReleaseTexture(keptTexture);
    }
    // After a restore the index belongs to texture, so it is only forgotten here, not released.
    keptTexture = -1;
    if (m_packed) return;  // their kept state is none, as it is
    for (int32_t i = 0; i < m_faceCount; ++i) m_faces[i]->restoreTexture(on);
}

void Vxc_Shape::projectFaces(bool ownTexturesToo, const Matrix4* frame) {
    auto project = vx::g_shapeTextureHooks.projectFace;
    if (!project) return;
    // The hook writes coordinates into the faces, and a packed block has no place for them.
    unpackGeometry();
    for (int32_t i = 0; i < m_faceCount; ++i)
        if (ownTexturesToo || m_faces[i]->texture() == -1)
            project(*m_faces[i], texture, textureBox[0], textureBox[1], frame);
}

void Vxc_Shape::calcTextureInShape() {
    if (texture == -1 || !m_primitive) return;
    // The shape's own placed box is the area the texture is fitted to, and faces with a texture of
    // their own are left out. calcTexture() differs in both: box and frame come from the caller,
    // and all faces take part.
    textureBox[0] = m_placed[0];
    textureBox[1] = m_placed[1];
    const Vxc_Offset& t = m_primitive->transform;
    Matrix4 m = t.matrix();
    setTextureMatrix(&m);
    projectFaces(false, nullptr);
    textureFit = 0;
}

void Vxc_Shape::calcTexture(const Vec3& boxMin, const Vec3& boxMax, const Matrix4& frame) {
    if (texture == -1) return;
    setTextureMatrix(&frame);
    // Records which of the two ways was used; loadHead() puts the mode it read into the same
    // field.
    textureFit = 1;
    textureBox[0] = boxMin;
    textureBox[1] = boxMax;
    projectFaces(true, &frame);
}

int32_t Vxc_Shape::hasTransparentTexture() const {
    auto black = vx::g_shapeTextureHooks.blackTransparent;
    if (!black) return 0;
    // A packed shape has no textured faces, so only the shape's own texture can decide.
    if (!m_packed)
        for (int32_t i = 0; i < m_faceCount; ++i)
        if (m_faces[i]->texture() != -1 && black(m_faces[i]->texture())) return 1;
    return texture != -1 && black(texture) ? 1 : 0;
}

int32_t Vxc_Shape::faceTextureCount() const {
    int32_t n = 0;
    if (!m_packed)
        for (int32_t i = 0; i < m_faceCount; ++i)
        if (m_faces[i]->texture() != -1) ++n;
    return n;
}

// ---- anchor and inline ---------------------------------------------------------------------

Vxc_Anchor* Vxc_Shape::newAnchor() {
    // A shape holds at most one anchor, so the old one goes first. Without a create hook the
    // result is null.
    deleteAnchor();
    if (vx::g_modelSeams.anchorCreate) m_anchor = vx::g_modelSeams.anchorCreate();
    return m_anchor;
}

Vxc_Inline* Vxc_Shape::newInline() {
    deleteInline();
    if (vx::g_modelSeams.inlineCreate) m_inline = vx::g_modelSeams.inlineCreate();
    return m_inline;
}

void Vxc_Shape::deleteAnchor() {
    if (m_anchor && vx::g_modelSeams.anchorDestroy) vx::g_modelSeams.anchorDestroy(m_anchor);
    m_anchor = nullptr;
}

void Vxc_Shape::deleteInline() {
    if (m_inline && vx::g_modelSeams.inlineDestroy) vx::g_modelSeams.inlineDestroy(m_inline);
    m_inline = nullptr;
}

// ---- records -----------------------------------------------------------------------------------

namespace {

// The order written here is the one loadHead() and loadFile() read: vertex counts, kind, name,
// colour, primitive, texture, anchor, inline, the faces' textures and the handle word. The older
// form leaves out the counts and the faces' textures.
int32_t SaveShape(Vxc_Shape& s, Vxc_File& f, bool v8) {
    Vxc_ShapeDef* prim = s.primitive();
    if (!prim) return vx::SetLastErrorCode(vx::VXE_DAMAGED);
    const vx::ModelSeams& h = vx::g_modelSeams;
    // The reader builds the faces and reads one texture record per face: a
    // shape never built yet (created, not placed) is built now so that the
    // record holds as many.
    if (s.faceFrame() == Vxc_Shape::kFrameNone) s.rebuild(3, Vxc_Shape::kFramePlaced, 0);
    if (!v8) {
        f.beginRecord(10);
        // These counts let the reader step through the texture coordinates as written, even if its
        // own build gives a face a different number of vertices.
        f.writeUInt16(static_cast<uint16_t>(s.faceCount()));
        for (int32_t i = 0; i < s.faceCount(); ++i) f.writeUInt16(static_cast<uint16_t>(s.faceVertexCount(i)));
        f.endRecord(10);
        f.beginRecord(9);
        f.trace("Vxc_Shape::saveFile1");
    }
    f.writeInt32(prim->typeId());
    f.writeString(s.name());
    if (vx::g_shapeColorHooks.save) vx::g_shapeColorHooks.save(f, s.colour);
    if (v8)
        prim->saveFileV8(f);
    else
        prim->saveFile(f);
    if (s.texture == -1) {
        vx::WriteNoneRecord(f, "Vxc_Shape::saveFile1_special", "Vxc_Shape::saveFile2_special", v8);
    } else {
        if (!v8 && vx::g_shapeTextureHooks.saveScaled)
            vx::g_shapeTextureHooks.saveScaled(f, s.texture, prim->unitScale);
        else
            vx::TextureSeam().saveTexture(f, s.texture);
        // Mode 2 announces one coordinate for each vertex of each face and then the box, so what
        // follows has to agree with the counts written above.
        f.writeInt32(2);
        // Faces without coordinates (packed ones too) write zeros.
        for (int32_t i = 0; i < s.faceCount(); ++i) {
            if (s.unpackedFaces()) {
                s.face(i)->writeTexCoords(f);
            } else {
                for (int32_t v = 0; v < s.faceVertexCount(i); ++v) f.writeFloat3(0.0f, 0.0f, 0.0f);
            }
        }
        const float box[6] = {s.textureBox[0].x, s.textureBox[0].y, s.textureBox[0].z,
                              s.textureBox[1].x, s.textureBox[1].y, s.textureBox[1].z};
        f.writeFloats(box, 6);
    }
    if (s.anchor() && h.anchorSave)
        h.anchorSave(s.anchor(), f, v8 ? 1 : 0);
    else
        vx::WriteNoneRecord(f, "Vxc_Shape::saveFile1_special2", "Vxc_Shape::saveFile2_special2", v8);
    if (s.inlineNode() && h.inlineSave)
        h.inlineSave(s.inlineNode(), f, v8 ? 1 : 0);
    else
        vx::WriteNoneRecord(f, "Vxc_Shape::saveFile1_special3", "Vxc_Shape::saveFile2_special3", v8);
    if (v8) {
        // Stands where the newer form has the handle word. loadFile() takes over only values of
        // zero or more, so -1 leaves the shape's default.
        f.writeInt32(-1);
        return f.status();
    }
    for (int32_t i = 0; i < s.faceCount(); ++i) {
        if (s.unpackedFaces())
            s.face(i)->saveTexture(f);
        else
            f.writeInt32(-1);  // no texture
    }
    f.writeInt32(s.handleControl);
    f.trace("Vxc_Shape::saveFile2");
    f.endRecord(9);
    return f.status();
}

}  // namespace

int32_t Vxc_Shape::saveFile(Vxc_File& f) { return SaveShape(*this, f, false); }

int32_t Vxc_Shape::saveFileV8(Vxc_File& f) { return SaveShape(*this, f, true); }

namespace {

// A shape record of the usual layout (a kind with a PlainRecordReader, a
// colour the file gave before, no texture, anchor or inline) as it is read
// in one pass through a cursor.
struct PlainShapeRecord {
    // A record with more faces than this is read the long way; the limit restricts the quick path
    // only.
    static constexpr std::size_t kMaxFaces = 16;
    static constexpr int32_t kMaxName = 255;
    uint16_t faceCounts[kMaxFaces];
    uint16_t faceCount = 0;
    int32_t kind = -1;
    // A view, not a copy; loadFile() hands it to addShape before it moves the stream on.
    std::string_view name;
    int32_t colour = 0;
    vx::PlainPrimitiveRecord primitive;
};

// Reads the record from behind its first syncRecord(1) up to the records of
// the faces' textures, as Vxc_Shape::loadFile reads it (version 10 and
// above): false when it must be read the long way.
bool ReadPlainShape(Vxc_File::Cursor& c, PlainShapeRecord& r) {
    // Works on the cursor alone. The stream has not moved when this answers false, so the long way
    // can start again from the same place.
    uint16_t n = 0;
    if (!c.begin() || !c.uint16(n) || n > PlainShapeRecord::kMaxFaces || !c.uint16Fields(r.faceCounts, n) ||
        !c.sync() || !c.begin() || !c.int32(r.kind))
        return false;
    r.faceCount = n;
    const vx::PlainRecordReader readPrimitive = vx::PlainRecordReaderOfKind(r.kind);
    const auto loadColour = vx::g_shapeColorHooks.loadKnown;
    // The hooks are tested before the name is read, and the three records behind the primitive
    // (texture, anchor, inline) must all be empty.
    return readPrimitive && loadColour && vx::g_shapeColorHooks.load && c.text(r.name, PlainShapeRecord::kMaxName) &&
           loadColour(c, r.colour) && readPrimitive(c, r.primitive) &&
           (c.layout<"KNYKNYKNY">() || c.noneRecords(3) == 3);
}

// The faces' records (none with a texture of its own), the handle word and
// the record's end, as Vxc_Shape::loadFile reads them: false when they
// must be read the long way.
bool ReadPlainTail(Vxc_File::Cursor& c, int32_t faces, int32_t& word) {
    // The quick match runs on a copy, so if it fails partway, the slower check below still begins
    // at the first face.
    Vxc_File::Cursor at = c;
    int32_t i = 0;
    while (i < faces && at.layout<"N">()) ++i;
    if (i == faces && at.layout<"WY">(&word) && at.sync()) {
        c = at;
        return true;
    }
    return c.noneRecords(faces) == faces && c.int32(word) && c.sync();
}

}  // namespace

int32_t Vxc_Shape::loadHead(Vxc_File& f, Vxc_Model& m, vx::SmallArray<uint16_t, 16>& stored, bool& haveStored,
                            int32_t& faces) {
    // Version 10 always carries them; some version-9 writers did too, which
    // the reader sees from the level-10 record that comes first.
    if (f.version() > 9 || (f.version() == 9 && f.nextRecordLevel() == 10)) {
        uint16_t n = 0;
        if (f.readUInt16(n) != 0) return f.status() ? f.status() : vx::VXE_DAMAGED;
        if (f.checkCount(n, 2) != 0) return vx::VXE_DAMAGED;
        stored.resize(n);
        if (f.readUInt16Fields(stored.data(), n) != 0) return vx::VXE_DAMAGED;
        haveStored = true;
    }
    f.syncRecord(1);
    f.trace("Vxc_Shape::loadFile1");

    int32_t k = -1;
    if (f.readInt32(k) != 0) return vx::VXE_DAMAGED;
    // Tested before the shape is added, so nothing has to be taken back for a kind that does not
    // exist.
    if (k < 0 || k >= vx::kShapeKindCount) return vx::SetLastErrorCode(vx::VXE_DAMAGED);
    std::string name;
    if (f.readString(name, 65535) != 0) return vx::VXE_DAMAGED;
    int32_t index = m.addShape(k, name.c_str());
    if (index < 0) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::VXE_NOMEM;
    Vxc_Shape& s = *m.shape(index);
    // From here on the shape is in the model, so each failure has to remove it again. Codes of -1
    // and above turn into VXE_DAMAGED, because the caller takes any negative result as the
    // failure.
    auto fail = [&](int32_t code) {
        m.deleteShape(index);
        return code < -1 ? code : vx::VXE_DAMAGED;
    };

    int32_t slot = 0;
    if (!vx::g_shapeColorHooks.load) return fail(vx::VXE_DAMAGED);
    if (int32_t rc = vx::g_shapeColorHooks.load(f, slot); rc < 0) return fail(rc);
    s.colour = slot;
    if (int32_t rc = s.m_primitive->loadFile(f); rc < 0) return fail(rc);

    // The records of "none" (no texture, no anchor, no inline: the usual
    // case) are passed here at once. A shape without texture whose kind
    // knows its faces before it builds them is built by the work pool
    // while the file is read on (scene/shape_build_batch.h): the records
    // that follow need only their count.
    int32_t tex = -1;
    if (f.passNoneRecord()) {
        faces = s.buildWithoutTexture(vx::ShapeBuildBatch::current(), haveStored);
    } else {
        // Built at once here, since the coordinates that follow in the file go into the face
        // objects.
        s.rebuild(3, kFramePlaced, 0);
        if (int32_t rc = vx::TextureSeam().loadTexture(f, tex); rc < 0) return fail(rc);
    }
    // Stored before more is read: if a later step fails, deleting the shape releases the texture
    // with it.
    s.texture = tex;
    if (tex != -1) {
        const float unitScale = s.m_primitive->unitScale;
        if (vx::g_shapeTextureHooks.scaleLoaded) vx::g_shapeTextureHooks.scaleLoaded(tex, unitScale);
        const float ratio = vx::StreamUnitRatio(f);
        int32_t mode = 0;
        if (f.readInt32(mode) != 0) return fail(vx::VXE_DAMAGED);
        float box[6] = {};
        auto readBox = [&](bool convert) {
            if (f.readFloats(box, 6) != 0) return false;
            float r = convert ? ratio : 1.0f;
            s.textureBox[0] = Vec3{box[0], box[1], box[2]} * r;
            s.textureBox[1] = Vec3{box[3], box[4], box[5]} * r;
            return true;
        };
        if (mode == 2) {
            s.unpackGeometry();
            for (int32_t i = 0; i < s.m_faceCount; ++i) {
                int32_t rc = haveStored && static_cast<std::size_t>(i) < stored.size()
                                 ? s.m_faces[i]->readTexCoordsN(f, stored[static_cast<std::size_t>(i)])
                                 : s.m_faces[i]->readTexCoords(f);
                if (rc < 0) return fail(rc);
            }
            if (!readBox(true)) return fail(vx::VXE_DAMAGED);
        } else if (mode == 0 || mode == 1) {
            Matrix4 frame;
            // The box must be read before projectFaces(), which takes it from textureBox.
            if (f.readFloats(frame.m, 16) != 0 || !readBox(true)) return fail(vx::VXE_DAMAGED);
            s.projectFaces(true, &frame);
            if (mode == 1) {
                s.setTextureMatrix(&frame);
            } else {
                // In mode 0 the kept matrix includes the shape's transform, while the projection
                // above used the frame as read.
                Matrix4 placed = vx::Matrix4Multiply(frame, s.m_primitive->transform.matrix());
                s.setTextureMatrix(&placed);
            }
        } else {
            if (!readBox(false)) return fail(vx::VXE_DAMAGED);
            s.projectFaces(true, nullptr);
        }
        s.textureFit = mode;
    }

    const vx::ModelSeams& h = vx::g_modelSeams;
    int32_t rc = 0;
    // An empty record is passed at once. Otherwise the hook loads the anchor, or, without a hook,
    // only another form of the empty record is accepted.
    if (!f.passNoneRecord()) rc = h.anchorLoad ? h.anchorLoad(f, s.m_anchor) : vx::ReadNoneRecord(f);
    if (rc < 0) return fail(rc);
    if (!f.passNoneRecord()) rc = h.inlineLoad ? h.inlineLoad(f, s.m_inline) : vx::ReadNoneRecord(f);
    if (rc < 0) return fail(rc);
    return index;
}

int32_t Vxc_Shape::buildWithoutTexture(vx::ShapeBuildBatch* batch, bool haveStored) {
    // Building aside needs a running batch, stored vertex counts and a kind that knows its number
    // of faces beforehand.
    const int32_t known = batch && haveStored ? m_primitive->facesBuiltAside() : -1;
    // The returned count stands in for m_faceCount, which is not filled until the pending build is
    // taken over. After a build made here the result is -1 and callers read m_faceCount.
    if (known >= 0 && batch->add(*this, known)) return known;
    rebuild(3, kFramePlaced, 0);
    return -1;
}

int32_t Vxc_Shape::loadFile(Vxc_File& f, int32_t model) {
    Vxc_Model* m = vx::ModelAt(model);
    if (!m) return vx::SetLastErrorCode(vx::VXE_BAD_INDEX);

    // Vertex counts of the faces as they were written (level 10).
    vx::SmallArray<uint16_t, 16> stored;
    bool haveStored = false;
    f.syncRecord(1);
    int32_t faces = -1;
    int32_t index = -1;
    // Usually the whole record up to the faces' textures is read at once
    // (see ReadPlainShape); anything else the long way below.
    Vxc_File::Cursor cursor;
    PlainShapeRecord plain;
    if (f.version() > 9 && f.openCursor(cursor) && ReadPlainShape(cursor, plain)) {
        index = m->addShape(plain.kind, plain.name);
        if (index < 0) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::VXE_NOMEM;
        // Only now does the stream move past the head, after the shape was added.
        f.takeCursor(cursor);
        Vxc_Shape& s = *m->shape(index);
        s.colour = plain.colour;
        s.m_primitive->takePlainRecord(plain.primitive, f);
        // Kept even on the quick path: a face with its own texture may still turn up below and
        // needs its count.
        stored.resize(plain.faceCount);
        std::copy_n(plain.faceCounts, plain.faceCount, stored.data());
        haveStored = true;
        faces = s.buildWithoutTexture(vx::ShapeBuildBatch::current(), haveStored);
        s.texture = -1;
        // The faces' records (none with a texture of its own, as a rule),
        // the handle word and the record's end, as the way below reads them.
        if (faces < 0) faces = s.m_faceCount;
        int32_t word = -1;
        // If the tail does not match, the stream still stands at the first face's record and the
        // general loop below goes on from there.
        if (ReadPlainTail(cursor, faces, word)) {
            f.takeCursor(cursor);
            if (word >= 0) s.handleControl = word;
            return index;
        }
    } else {
        index = loadHead(f, *m, stored, haveStored, faces);
        if (index < 0) return index;
    }
    Vxc_Shape& s = *m->shape(index);
    auto fail = [&](int32_t code) {
        m->deleteShape(index);
        return code < -1 ? code : vx::VXE_DAMAGED;
    };
    if (faces < 0) faces = s.m_faceCount;
    int32_t rc = 0;
    // Files up to version 8 have no textures for single faces, so the handle word comes next.
    if (f.version() > 8) {
        for (int32_t i = 0; i < faces; ++i) {
            // Faces without a texture of their own (nearly all) are passed
            // at once.
            i += f.passNoneRecords(faces - i);
            if (i >= faces) break;
            int32_t slot = -1;
            rc = vx::TextureSeam().loadTexture(f, slot);
            if (rc < 0) return fail(rc);
            // The record was read in full but held no texture, so the faces can stay packed or
            // pending.
            if (slot == -1) continue;
            // A face with its own texture: the faces become objects (built
            // first when they are built aside).
            s.unpackGeometry();
            if (i >= s.m_faceCount) {
                vx::TextureSeam().releaseTexture(slot);
                return fail(vx::VXE_NOMEM);  // fewer faces than counted: memory short
            }
            const int32_t count = haveStored && static_cast<std::size_t>(i) < stored.size()
                                      ? stored[static_cast<std::size_t>(i)]
                                      : s.faceVertexCount(i);
            rc = s.m_faces[i]->takeLoadedTexture(f, slot, count);
            if (rc < 0) return fail(rc);
        }
    }
    int32_t word = -1;
    if (f.readInt32(word) != 0) return fail(vx::VXE_DAMAGED);
    if (word >= 0) s.handleControl = word;
    f.trace("Vxc_Shape::loadFile2");
    f.syncRecord(1);
    // Catches a stream error that the steps above did not report; the shape is then removed as
    // well.
    if (f.status() != 0) return fail(f.status());
    return index;
}

namespace vx {

// Reports the failure through code, not through the last error: no such model, no such shape in
// it, or a shape without a primitive. On success the code is 0, and code may be null.
Vxc_ShapeDef* LookupPrimitive(int32_t model, int32_t shape, int32_t* code) {
    int32_t c = 0;
    Vxc_ShapeDef* p = nullptr;
    if (Vxc_Model* m = ModelAt(model); !m)
        c = VXE_BAD_INDEX;
    else if (Vxc_Shape* s = m->shape(shape); !s)
        c = VXE_BAD_POSITION;
    else if (!(p = s->primitive()))
        c = VXE_NONE;
    if (code) *code = c;
    return p;
}

// Only leaves a mark; nothing is rebuilt here. Walls have a mark of their own, and a wrong index
// is passed over silently.
void MarkShapeRebuild(int32_t model, int32_t shape) {
    Vxc_Model* m = ModelAt(model);
    Vxc_Shape* s = m ? m->shape(shape) : nullptr;
    if (!s) return;
    if (s->kind() == kShapeWall)
        s->wallChanged = 1;
    else
        s->rebuildMark = 1;
}

}  // namespace vx
