// Connects the texture table to the shapes, models and parts that hold
// textures: the texture exports reach shapes through the texture shape seam,
// shapes reach texture settings through their texture hooks, and the
// used-file lists read the image and texture tables' save numbers.
#include <string>
#include <vector>

#include "base/file.h"
#include "base/used_files.h"
#include "geometry/face_base.h"
#include "geometry/face_texture.h"
#include "render/image_index.h"
#include "render/texture_index.h"
#include "render/texture_seams.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "platform/never_destroyed.h"

namespace vx {
namespace {

// Gives null when either the model or the shape cannot be found. The functions below rely on this:
// with a bad index the setters do nothing and the getters return a neutral value.
Vxc_Shape* ShapeAt(int32_t model, int32_t shape) {
    Vxc_Model* m = ModelAt(model);
    return m ? m->shape(shape) : nullptr;
}

// ---- shapes -----------------------------------------------------------------------------

int32_t CheckShape(int32_t model, int32_t shape) {
    // Looks up the two steps separately, unlike ShapeAt, so that a missing model and a missing
    // shape give different error codes.
    Vxc_Model* m = ModelAt(model);
    if (!m) return VXE_BAD_INDEX;
    return m->shape(shape) ? 0 : VXE_BAD_POSITION;
}

int32_t ShapeCount(int32_t model) {
    Vxc_Model* m = ModelAt(model);
    // A missing model gives an error code here, not 0 as in FaceCount, so callers must check the
    // result before using it as a loop limit.
    return m ? m->shapeCount() : VXE_BAD_INDEX;
}

int32_t FaceCount(int32_t model, int32_t shape) {
    Vxc_Shape* s = ShapeAt(model, shape);
    return s ? s->faceCount() : 0;
}

Vxc_FaceBase* Face(int32_t model, int32_t shape, int32_t face) {
    Vxc_Shape* s = ShapeAt(model, shape);
    // The face index is tested against the count first, so s->face is reached only with an index
    // in range.
    return s && face >= 0 && face < s->faceCount() ? s->face(face) : nullptr;
}

int32_t Texture(int32_t model, int32_t shape) {
    Vxc_Shape* s = ShapeAt(model, shape);
    // A missing shape reads the same as one without a texture, since -1 names no slot.
    return s ? s->texture : -1;
}

void SetTexture(int32_t model, int32_t shape, int32_t texture, int32_t keep) {
    if (Vxc_Shape* s = ShapeAt(model, shape)) s->setTexture(texture, keep);
}

void MarkRebuild(int32_t model, int32_t shape) {
    // Only sets the mark; the rebuilding itself is the separate Rebuild call.
    if (Vxc_Shape* s = ShapeAt(model, shape)) s->rebuildMark = 1;
}

void Rebuild(int32_t model, int32_t shape, int32_t parts, int32_t frameMode, int32_t discard) {
    if (Vxc_Shape* s = ShapeAt(model, shape)) s->rebuild(parts, frameMode, discard);
}

int32_t Selected(int32_t model, int32_t shape) {
    Vxc_Shape* s = ShapeAt(model, shape);
    return s ? s->selected : 0;
}

void CalcTextureInShape(int32_t model, int32_t shape) {
    if (Vxc_Shape* s = ShapeAt(model, shape)) s->calcTextureInShape();
}

// Over the outer bounds of parts `parts` (its parent's frame), the face
// vertices carried there by `frame`.
void CalcTexture(int32_t model, int32_t shape, int32_t parts, const Matrix4& frame) {
    Vxc_Shape* s = ShapeAt(model, shape);
    Vxc_Parts* p = PartsAt(parts);
    // Both the shape and the parts must exist, as the parts supply the box to project over;
    // otherwise the coordinates stay as they are.
    if (!s || !p) return;
    const Vec3 lo = p->getBoundVector(0, 0), hi = p->getBoundVector(1, 0);
    s->calcTexture(lo, hi, frame);
}

void BackupTexture(int32_t model, int32_t shape) {
    if (Vxc_Shape* s = ShapeAt(model, shape)) s->backupTexture();
}

void RestoreTexture(int32_t model, int32_t shape, int32_t restore) {
    if (Vxc_Shape* s = ShapeAt(model, shape)) s->restoreTexture(restore);
}

// Every shape of the models and the model table's shape slots.
void DropTexture(int32_t texture) {
    for (int32_t m = 0; m < g_modelIndex.size(); ++m) {
        const Vxc_Model* model = ModelAt(m);
        // The model is tested in the loop condition, so an index without a model is passed over
        // and the outer loop goes on.
        for (int32_t i = 0; model && i < model->shapeCount(); ++i)
            if (Vxc_Shape* s = model->shape(i)) s->dropTexture(texture);
    }
    // These shapes hang on the model table itself, not on a model, so the loop above does not
    // reach them. Each pointer may be null. Missing one would leave a shape still naming the
    // dropped texture.
    for (auto* slot : {&g_modelIndex.shapeBuffer, &g_modelIndex.hiddenShape, &g_modelIndex.backedUpShape})
        if (*slot) (*slot)->dropTexture(texture);
}

// ---- parts ----------------------------------------------------------------------------------

int32_t CheckParts(int32_t parts) { return PartsAt(parts) ? 0 : VXE_BAD_INDEX; }

int32_t PartsModel(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    // The index is returned only if a model is found there, so a result of 0 or more can be used
    // for a lookup at once.
    return p && ModelAt(p->modelIndex()) ? p->modelIndex() : -1;
}

int32_t ChildCount(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    return p ? p->childCount() : 0;
}

int32_t Child(int32_t parts, int32_t i) {
    Vxc_Parts* p = PartsAt(parts);
    return p && i >= 0 && i < p->childCount() ? p->child(i) : -1;
}

Matrix4 PartsMatrix(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    // The identity lets a caller multiply matrices along a chain without a special case for
    // missing parts.
    return p ? p->offset().matrix() : Matrix4Identity();
}

// Visited flags of the model table, by model index; never destroyed.
std::vector<uint8_t>& VisitedFlags() {
    static NeverDestroyed<std::vector<uint8_t>> visited;
    return *visited;
}

// Sets the length to the present model count and zeroes every flag, so marks from an earlier walk
// do not carry over.
void ClearVisited() { VisitedFlags().assign(static_cast<std::size_t>(g_modelIndex.size()), 0); }

int32_t Visited(int32_t model) {
    const std::vector<uint8_t>& visited = VisitedFlags();
    // An index beyond the flags counts as not visited, which agrees with SetVisited growing the
    // array only when needed.
    return model >= 0 && static_cast<std::size_t>(model) < visited.size() && visited[static_cast<std::size_t>(model)]
               ? 1
               : 0;
}

void SetVisited(int32_t model) {
    if (model < 0) return;
    std::vector<uint8_t>& visited = VisitedFlags();
    // Covers a model index past the length set by ClearVisited: with 3 flags, marking model 5
    // grows the array to 6, leaving 3 and 4 at 0.
    if (static_cast<std::size_t>(model) >= visited.size()) visited.resize(static_cast<std::size_t>(model) + 1, 0);
    visited[static_cast<std::size_t>(model)] = 1;
}

// ---- the shapes' texture hooks -----------------------------------------------------------

void ProjectFace(Vxc_FaceBase& face, int32_t texture, const Vec3& boxMin, const Vec3& boxMax,
                 const Matrix4* frame) {
    face.calcTextureCoords(texture, boxMin, boxMax, frame);
}

// The projections whose sizes are lengths in model units.
bool SizedProjection(const Vxc_Texture& t) { return t.projection == 4 || t.projection == 7; }

int32_t SaveScaled(Vxc_File& file, int32_t texture, float unitScale) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    // An empty slot goes through the face seam, where SeamSave writes a default record so that the
    // file layout stays readable.
    if (!t) return TextureSeam().saveTexture(file, texture);
    // Projections without model-unit sizes are written as they stand, and so is everything at a
    // unit scale of 0, which would otherwise be a divisor.
    if (!SizedProjection(*t) || unitScale == 0.0f) return t->saveFile(file);
    Vxc_Texture written = *t;  // same slot (save number) and image; no reference taken
    // ScaleLoaded is the inverse. At a unit scale of 0.5 a scaleX of 10 is written as 20, and
    // loading multiplies it back to 10. Dividing in the copy leaves the texture in the table
    // unchanged.
    written.scaleX = t->scaleX / unitScale;
    written.scaleY = t->scaleY / unitScale;
    return written.saveFile(file);
}

void ScaleLoaded(int32_t texture, float unitScale) {
    Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    if (!t || !SizedProjection(*t)) return;
    // Changes the texture in the table directly, so it must run just once per loaded texture; a
    // second call would scale it again.
    t->scaleX *= unitScale;
    t->scaleY *= unitScale;
}

int32_t BlackTransparent(int32_t texture) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    return t && t->blackTransparent && t->decal != 1 ? 1 : 0;  // decal ignores it
}

// ---- used images and textures ----------------------------------------------------------------

void ForEachUsedImage(UsedImageVisitor visit, void* context) {
    for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
        Vxc_Image* image = g_imageIndex.image(i);
        // A negative save number means the image has not been numbered for the file, so it is left
        // out of the list.
        if (!image || image->empty() || g_imageIndex.saveNumber(i) < 0) continue;
        std::string name = image->fileName();
        const std::string before = name;
        visit(i, name, context);
        // The visitor receives the name by reference and may rewrite it; the image is touched only
        // when the text really differs.
        if (name != before) image->setFileName(name.c_str());
    }
}

void ForEachUsedTexture(UsedTextureVisitor visit, void* context) {
    for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) {
        const Vxc_Texture* t = Vxc_TextureIndex::texture(i);
        if (!t || Vxc_TextureIndex::number(i) < 0) continue;
        // Called once per numbered texture, so an image used by two of them is reported twice. The
        // image index is passed on unchecked and can be negative for a texture without an image.
        visit(t->image, t->blackTransparent ? 1 : 0, context);
    }
}

}  // namespace

void LinkShapeTextures() {
    // The list is matched by position and must follow the seam's field order. CheckShape and
    // FaceCount, for instance, have the same signature, so exchanging them would still compile.
    InstallTextureShapeSeam({CheckShape, ShapeCount, FaceCount, Face, Texture, SetTexture, MarkRebuild, Rebuild,
                             Selected, CalcTextureInShape, CalcTexture, BackupTexture, RestoreTexture, CheckParts,
                             PartsModel, ChildCount, Child, PartsMatrix, ClearVisited, Visited, SetVisited, DropTexture});
    g_shapeTextureHooks.projectFace = ProjectFace;
    g_shapeTextureHooks.saveScaled = SaveScaled;
    g_shapeTextureHooks.scaleLoaded = ScaleLoaded;
    g_shapeTextureHooks.blackTransparent = BlackTransparent;
    g_usedFileSeams.forEachUsedImage = ForEachUsedImage;
    g_usedFileSeams.forEachUsedTexture = ForEachUsedTexture;
}

}  // namespace vx
