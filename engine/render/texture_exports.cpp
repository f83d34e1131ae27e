// The texture exports: creating and setting textures, putting them on
// shapes, faces and parts subtrees, projecting, backing up and restoring.
#include "geometry/face_base.h"
#include "platform/fpflags.h"
#include "base/state.h"
#include "render/image_index.h"
#include "render/tex_shade_list.h"
#include "render/texture_index.h"
#include "render/texture_seams.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using vx::ImageSeam;
using vx::ShapeSeam;
using vx::ReturnError;
using vx::ReturnOk;

namespace {

bool LiveTexture(int32_t t) { return Vxc_TextureIndex::texture(t) != nullptr; }

// 0 and the face, or -2 / -3.
int32_t FaceOf(int32_t model, int32_t shape, int32_t face, Vxc_FaceBase*& out) {
    // The face is null on each failing path. The shape is checked first because faceCount and face
    // are asked with the same numbers, and the face index must lie in 0 to faceCount - 1.
    out = nullptr;
    int32_t rc = ShapeSeam().checkShape(model, shape);
    if (rc < 0) return rc;
    if (face < 0 || face >= ShapeSeam().faceCount(model, shape)) return vx::VXE_BAD_POSITION;
    out = ShapeSeam().face(model, shape, face);
    return out ? 0 : vx::VXE_BAD_POSITION;
}

// Rebuild of a shape after a change of its texture: faces placed, then local
// again for a selected shape.
void RebuildAfterRemoval(int32_t model, int32_t shape) {
    ShapeSeam().rebuild(model, shape, 1, ShapeSeam().selected(model, shape) == 1 ? 1 : 3, 0);
}

// Hands `texture` to the first shape of the parts' model (the others and the
// child parts get copies). `mine`: the texture is a copy made here, which
// the first shape may take without further copying. True when a shape took
// `texture` itself.
bool PlaceInParts(int32_t parts, int32_t texture, bool mine) {
    // Children come first, while `texture` is still as the caller gave it, and each child subtree
    // gets a copy of its own. A copy that no shape took as it is gets deleted again, so a child
    // without shapes leaves no unused slot. When a copy cannot be made, that child's subtree is
    // skipped and the others go on.
    const vx::TextureShapeSeam& s = ShapeSeam();
    for (int32_t i = 0, n = s.childCount(parts); i < n; ++i) {
        int32_t copy = Vxc_TextureIndex::copyTexture(texture);
        if (copy >= 0 && !PlaceInParts(s.child(parts, i), copy, true)) Vxc_TextureIndex::deleteSlot(copy);
    }
    bool taken = false;
    int32_t model = s.partsModel(parts);
    // Without a model nothing here can hold `texture`; false lets the calling level delete its
    // copy. The children have been served by then.
    if (model < 0) return false;
    for (int32_t k = 0, n = s.shapeCount(model); k < n; ++k) {
        int32_t give;
        if (k == 0) {
            // The first shape already holds this very slot, so it is left alone and counts as
            // taken; the remaining shapes still get copies.
            if (s.texture(model, 0) == texture) {
                taken = true;
                continue;
            }
            // With a copy numbered 7 and three shapes, shape 0 takes 7 itself and shapes 1 and 2
            // get new slots, so the result is true. A caller's own texture goes through handOver
            // instead, and the number that comes back is compared with `texture` below rather than
            // assumed equal.
            give = mine ? texture : Vxc_TextureIndex::handOver(texture);
        } else {
            give = Vxc_TextureIndex::copyTexture(texture);
        }
        // A slot that could not be made leaves this shape with the texture it had, and the loop
        // goes on with the next one.
        if (give < 0) continue;
        Vxc_TextureIndex::setOwned(give);
        s.setTexture(model, k, give, 0);
        if (give == texture) taken = true;
    }
    return taken;
}

// `frame` is the product of the matrices from the current parts up to `start`, while `start`
// itself is passed down unchanged. For A with child B and grandchild C the frames are A, then B*A,
// then C*(B*A), so the child's matrix must stay the left factor. Shapes without a texture are
// skipped.
void CalcInParts(int32_t start, int32_t parts, const vx::Matrix4& frame) {
    const vx::TextureShapeSeam& s = ShapeSeam();
    int32_t model = s.partsModel(parts);
    if (model >= 0)
        for (int32_t k = 0, n = s.shapeCount(model); k < n; ++k)
            if (s.texture(model, k) != -1) s.calcTexture(model, k, start, frame);
    for (int32_t i = 0, n = s.childCount(parts); i < n; ++i) {
        int32_t c = s.child(parts, i);
        CalcInParts(start, c, vx::Matrix4Multiply(s.partsMatrix(c), frame));
    }
}

// Every shape of the subtree, each parts's model once per parts.
template <class Fn>
void ForEachShapeInTree(int32_t parts, Fn fn) {
    // The parts's own model comes before its children. A model used by two parts is visited twice,
    // so `fn` must bear a second call for the same shape; the callbacks used here do, as they find
    // -1 the second time.
    const vx::TextureShapeSeam& s = ShapeSeam();
    int32_t model = s.partsModel(parts);
    if (model >= 0)
        for (int32_t k = 0, n = s.shapeCount(model); k < n; ++k) fn(model, k);
    for (int32_t i = 0, n = s.childCount(parts); i < n; ++i) ForEachShapeInTree(s.child(parts, i), fn);
}

// Backup (restore < 0) or restore of every shape of each model once.
int32_t BackupOrRestore(int32_t parts, int32_t restore) {
    // The visited marks are not cleared here, because the recursion relies on them: a model
    // hanging under two parts is handled at the first and passed over at the second, though the
    // children of both are still walked. The results of the children are not looked at, so the
    // return value speaks only for `parts` itself.
    const vx::TextureShapeSeam& s = ShapeSeam();
    if (s.checkParts(parts) < 0) return ReturnError(vx::VXE_BAD_INDEX);
    int32_t model = s.partsModel(parts);
    if (model >= 0 && !s.visited(model)) {
        s.setVisited(model);
        for (int32_t k = 0, n = s.shapeCount(model); k < n; ++k) {
            if (restore < 0)
                s.backupTexture(model, k);
            else
                s.restoreTexture(model, k, restore);
        }
    }
    for (int32_t i = 0, n = s.childCount(parts); i < n; ++i) BackupOrRestore(s.child(parts, i), restore);
    return ReturnOk();
}

// The search begins at slot `from`. A hit returns the slot number and the file name of its image;
// at the end the name is set to an empty string and the call returns an error, which is how a
// caller's loop knows to stop.
int32_t UnloadedFrom(int32_t from, char** name) {
    int32_t t = Vxc_TextureIndex::nextUnloaded(from);
    if (t < 0) {
        vx::StrToCallerBstr(name, "");
        return ReturnError(vx::VXE_NONE);
    }
    vx::StrToCallerBstr(name, ImageSeam().fileName(Vxc_TextureIndex::texture(t)->image));
    return ReturnOk(t);
}

}  // namespace

extern "C" {

// ---- the texture table -------------------------------------------------------------

int32_t Vxi_CreateTexture(const char* fileName) {
    if (!fileName || !*fileName) return ReturnError(vx::VXE_DAMAGED);  // no file to load
    vx::ErrorFileScope naming(fileName);
    // The slot is taken before the image, so running out of slots leaves no image reference to
    // give back. When the image fails, the empty slot is deleted again.
    int32_t slot = Vxc_TextureIndex::newSlot(Vxc_TextureIndex::kCreateGrowth);
    if (slot < 0) return ReturnError(vx::VXE_NOMEM);
    int32_t image = ImageSeam().acquire(fileName, 0);
    if (image < 0) {
        Vxc_TextureIndex::deleteSlot(slot);
        // Only lack of memory keeps its own code; each other failure of the image is reported as
        // damaged.
        return ReturnError(image == vx::VXE_NOMEM ? vx::VXE_NOMEM : vx::VXE_DAMAGED);
    }
    // acquire has already taken the reference that the texture now holds, so none is added here,
    // unlike in Vxc_Texture::loadFile.
    Vxc_TextureIndex::texture(slot)->image = image;
    return ReturnOk(slot);
}

// Only a number outside the table is an error. A slot within it that holds no texture skips the
// holders, and the call still succeeds.
int32_t Vxi_DeleteTexture(int32_t texture) {
    if (texture < 0 || texture >= Vxc_TextureIndex::slotCount()) return ReturnError(vx::VXE_BAD_INDEX);
    // A shape or face holding the slot would keep a stale index that a
    // later texture in the same slot would share: its holder lets go first.
    if (Vxc_TextureIndex::texture(texture)) ShapeSeam().dropTexture(texture);
    Vxc_TextureIndex::deleteSlot(texture);
    return ReturnOk();
}

// Each check stands before the first assignment, so a refused call leaves the texture exactly as
// it was. Sizes of 0 are accepted and negative ones are not; for projection 4 the same test
// reports a different code.
int32_t Vxi_SetTextureInfo(int32_t texture, int32_t projection, int32_t axis, float scaleX, float scaleY,
                           int32_t switches, int32_t flip, float rotation) {
    Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    if (!t) return ReturnError(vx::VXE_BAD_INDEX);
    if (projection < 0 || projection > 7) return ReturnError(vx::VXE_TEX_PROJECTION);
    if (axis < 0 || axis > 3) return ReturnError(vx::VXE_TEX_AXIS);
    if (!vx::AllFinite(scaleX, scaleY, rotation)) return ReturnError(vx::VXE_NOT_FINITE);
    if (!(scaleX >= 0.0f) || !(scaleY >= 0.0f)) return ReturnError(projection == 4 ? vx::VXE_TEX_SCALE : vx::VXE_TEX_SIZE);
    t->projection = projection;
    t->axis = axis;
    t->scaleX = scaleX;
    t->scaleY = scaleY;
    // Bit 0 is shading, bit 1 black as transparent and bit 2 decal, so 5 turns on shading and
    // decal. Higher bits are ignored.
    t->shading = switches & 1;
    t->blackTransparent = (switches >> 1) & 1;
    t->decal = (switches >> 2) & 1;
    t->flip = flip;
    t->rotation = rotation;
    return ReturnOk();
}

// Each output pointer may be null when the caller does not want that value. The switches are
// packed as Vxi_SetTextureInfo takes them apart: shading 1, blackTransparent 0 and decal 1 give 1
// + 0 + 4 = 5.
int32_t Vxi_GetTextureInfo(int32_t texture, int32_t* projection, int32_t* axis, float* scaleX, float* scaleY,
                           int32_t* switches, int32_t* flip, float* rotation) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    if (!t) return ReturnError(vx::VXE_BAD_INDEX);
    if (projection) *projection = t->projection;
    if (axis) *axis = t->axis;
    if (scaleX) *scaleX = t->scaleX;
    if (scaleY) *scaleY = t->scaleY;
    if (switches) *switches = t->shading + 2 * t->blackTransparent + 4 * t->decal;
    if (flip) *flip = t->flip;
    if (rotation) *rotation = t->rotation;
    return ReturnOk();
}

// The mode belongs to the engine's state and not to a single texture; values other than 0 and 1
// are refused and leave it unchanged.
int32_t Vxi_SetTextureMode(int32_t mode) {
    if (mode != 0 && mode != 1) return ReturnError(vx::VXE_TEX_MODE);
    vx::EngineState.textureMode = mode;
    return ReturnOk();
}

int32_t Vxi_GetTextureMode(int32_t* mode) {
    if (mode) *mode = vx::EngineState.textureMode;
    return ReturnOk();
}

int32_t Vxi_GetTextureFilename(int32_t texture, char** fileName) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    if (!t) return ReturnError(vx::VXE_BAD_INDEX);
    vx::StrToCallerBstr(fileName, t->image >= 0 ? ImageSeam().fileName(t->image) : nullptr);
    return ReturnOk();
}

int32_t Vxi_ChangeTextureImage(int32_t texture, const char* fileName) {
    Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    if (!t) return ReturnError(vx::VXE_BAD_INDEX);
    const char* name = fileName ? fileName : "";
    vx::ErrorFileScope naming(name);
    // With a single reference no other holder can be affected, so the image is reloaded under its
    // own number. A shared image must stay as it is for the others: with 3 references, this
    // texture moves to another image and the old one keeps 2.
    if (t->image >= 0 && ImageSeam().referenceCount(t->image) == 1) {
        if (ImageSeam().reload(t->image, name) < 0) return ReturnError(vx::VXE_DAMAGED);
        return ReturnOk();
    }
    int32_t image = ImageSeam().acquire(name, 0);
    // The new image is acquired before the old one is given up, so a failure here leaves the
    // texture showing what it did.
    if (image < 0) return ReturnError(image == vx::VXE_NOMEM ? vx::VXE_NOMEM : vx::VXE_DAMAGED);
    t->setImage(image);
    // This path returns the number of the image now shown, whereas the reload above returns plain
    // success.
    return ReturnOk(image);
}

int32_t Vxi_GetUnloadedImageTop(char** fileName) { return UnloadedFrom(0, fileName); }

// The position is kept by the texture table and not by the caller, so a walk starts with
// Vxi_GetUnloadedImageTop.
int32_t Vxi_GetUnloadedImageNext(char** fileName) { return UnloadedFrom(Vxc_TextureIndex::cursor(), fileName); }

int32_t Vxi_GetUnreadImage(int32_t position, char** fileName, int32_t* kind, int32_t* error) {
    const std::vector<vx::UnreadImage>& unread = vx::UnreadImages();
    // Past the end of the list is no error: the list has been read.
    if (position < 0 || static_cast<std::size_t>(position) >= unread.size()) return ReturnOk(-1);
    const vx::UnreadImage& u = unread[static_cast<std::size_t>(position)];
    vx::StrToCallerBstr(fileName, u.file.c_str());
    if (kind) *kind = static_cast<int32_t>(u.kind);
    if (error) *error = u.error;
    return ReturnOk();
}

int32_t Vxi_GetUnreadImageStandIn(int32_t position, char** fileName) {
    const std::vector<vx::UnreadImage>& unread = vx::UnreadImages();
    if (position < 0 || static_cast<std::size_t>(position) >= unread.size()) return ReturnOk(-1);
    vx::StrToCallerBstr(fileName, unread[static_cast<std::size_t>(position)].standIn.c_str());
    return ReturnOk();
}

// The list is that of the last output and is forgotten when the next one starts, so it has to be
// read in between. `kind` is the number of a vx::CopyFailure, 1 to 3.
int32_t Vxi_GetFailedCopy(int32_t position, char** fileName, int32_t* kind, int32_t* error) {
    const std::vector<vx::FailedCopy>& failed = Vxc_TexShadeList::instance().failedCopies();
    // Past the end of the list is no error: the list has been read.
    if (position < 0 || static_cast<std::size_t>(position) >= failed.size()) return ReturnOk(-1);
    const vx::FailedCopy& f = failed[static_cast<std::size_t>(position)];
    vx::StrToCallerBstr(fileName, f.file.c_str());
    if (kind) *kind = static_cast<int32_t>(f.why);
    if (error) *error = f.error;
    return ReturnOk();
}

// ---- shapes ----------------------------------------------------------------------------

int32_t Vxi_GetShapeTexture(int32_t model, int32_t shape) {
    int32_t rc = ShapeSeam().checkShape(model, shape);
    if (rc < 0) return ReturnError(rc);
    return ReturnOk(ShapeSeam().texture(model, shape));
}

int32_t Vxi_SetShapeTexture(int32_t model, int32_t shape, int32_t texture) {
    int32_t rc = ShapeSeam().checkShape(model, shape);
    if (rc < 0) return ReturnError(rc);
    if (!LiveTexture(texture)) return ReturnError(vx::VXE_BAD_INDEX);
    // A texture the shape already holds needs no handing over, only the rebuild mark. Otherwise
    // the shape gets the slot that handOver answers with, so Vxi_GetShapeTexture is the way to
    // learn which number it holds.
    if (ShapeSeam().texture(model, shape) != texture) {
        int32_t held = Vxc_TextureIndex::handOver(texture);
        if (held < 0) return ReturnError(vx::VXE_NOMEM);
        ShapeSeam().setTexture(model, shape, held, 0);
    }
    ShapeSeam().markRebuild(model, shape);
    return ReturnOk();
}

// The order matters: the faces are rebuilt first, the coordinates are calculated on them, and a
// selected shape is then rebuilt once more to bring it back to its local form. A shape without a
// texture skips all three steps.
int32_t Vxi_CalcShapeTexture(int32_t model, int32_t shape) {
    int32_t rc = ShapeSeam().checkShape(model, shape);
    if (rc < 0) return ReturnError(rc);
    if (ShapeSeam().texture(model, shape) != -1) {
        ShapeSeam().rebuild(model, shape, 3, 3, 0);
        ShapeSeam().calcTextureInShape(model, shape);
        if (ShapeSeam().selected(model, shape) == 1) ShapeSeam().rebuild(model, shape, 1, 1, 0);
    }
    vx::ClearFpFlags();
    return ReturnOk();
}

int32_t Vxi_RemoveShapeTexture(int32_t model, int32_t shape) {
    int32_t rc = ShapeSeam().checkShape(model, shape);
    if (rc < 0) return ReturnError(rc);
    if (ShapeSeam().texture(model, shape) != -1) {
        ShapeSeam().setTexture(model, shape, -1, 0);
        RebuildAfterRemoval(model, shape);
    }
    return ReturnOk();
}

int32_t Vxi_BackupShapeTexture(int32_t model, int32_t shape) {
    int32_t rc = ShapeSeam().checkShape(model, shape);
    if (rc < 0) return ReturnError(rc);
    ShapeSeam().backupTexture(model, shape);
    return ReturnOk();
}

int32_t Vxi_RestoreShapeTexture(int32_t model, int32_t shape, int32_t restore) {
    int32_t rc = ShapeSeam().checkShape(model, shape);
    if (rc < 0) return ReturnError(rc);
    ShapeSeam().restoreTexture(model, shape, restore);
    return ReturnOk();
}

// ---- parts subtrees ---------------------------------------------------------------------

int32_t Vxi_SetPartsTexture(int32_t parts, int32_t texture) {
    if (!LiveTexture(texture) || ShapeSeam().checkParts(parts) < 0) return ReturnError(vx::VXE_BAD_INDEX);
    // The result is not needed: false would only mean that no shape took `texture` itself, and the
    // slot is the caller's, so it is not deleted here.
    PlaceInParts(parts, texture, false);
    return ReturnOk();
}

int32_t Vxi_CalcPartsTexture(int32_t parts) {
    if (ShapeSeam().checkParts(parts) < 0) return ReturnError(vx::VXE_BAD_INDEX);
    // The walk starts with the top parts's own matrix as the frame, so that matrix is part of the
    // product for each parts below it.
    CalcInParts(parts, parts, ShapeSeam().partsMatrix(parts));
    vx::ClearFpFlags();
    return ReturnOk();
}

int32_t Vxi_RemovePartsTexture(int32_t parts) {
    if (ShapeSeam().checkParts(parts) < 0) return ReturnError(vx::VXE_BAD_INDEX);
    ForEachShapeInTree(parts, [](int32_t model, int32_t shape) {
        if (ShapeSeam().texture(model, shape) != -1) ShapeSeam().setTexture(model, shape, -1, 0);
    });
    return ReturnOk();
}

// The test is on the slot and not on the image: a shape loses its number when the table has no
// texture there, while a texture that exists keeps its place even if its picture was not read.
int32_t Vxi_ClearUnloadedTexture(int32_t parts) {
    if (ShapeSeam().checkParts(parts) < 0) return ReturnError(vx::VXE_BAD_INDEX);
    ForEachShapeInTree(parts, [](int32_t model, int32_t shape) {
        int32_t t = ShapeSeam().texture(model, shape);
        if (t != -1 && !LiveTexture(t)) ShapeSeam().setTexture(model, shape, -1, 0);
    });
    return ReturnOk();
}

// The marks are cleared once, before the walk. BackupPartsTexture leaves them alone, so several
// calls of it in a row share the marks and still back up a common model only once.
int32_t Vxi_BackupPartsTexture(int32_t parts) {
    ShapeSeam().clearVisited();
    return BackupPartsTexture(parts);
}

int32_t BackupPartsTexture(int32_t parts) { return BackupOrRestore(parts, -1); }

int32_t Vxi_RestorePartsTexture(int32_t parts, int32_t restore) {
    ShapeSeam().clearVisited();
    return RestorePartsTexture(parts, restore);
}

// `restore` is narrowed to 0 or 1 because BackupOrRestore takes a negative value as a request to
// back up; a caller's -1 thus restores with 1.
int32_t RestorePartsTexture(int32_t parts, int32_t restore) { return BackupOrRestore(parts, restore != 0 ? 1 : 0); }

// ---- faces ---------------------------------------------------------------------------------

int32_t Vxi_SetPrimitiveTexture(int32_t model, int32_t shape, int32_t face, int32_t texture) {
    Vxc_FaceBase* f;
    int32_t rc = FaceOf(model, shape, face, f);
    if (rc < 0) return ReturnError(rc);
    if (!LiveTexture(texture)) return ReturnError(vx::VXE_BAD_INDEX);
    // As with a shape, setting the texture the face already has changes nothing, and otherwise the
    // face keeps the slot handOver returned.
    if (f->texture() != texture) {
        int32_t held = Vxc_TextureIndex::handOver(texture);
        if (held < 0) return ReturnError(vx::VXE_NOMEM);
        f->setTexture(held);
    }
    return ReturnOk();
}

int32_t Vxi_GetPrimitiveTexture(int32_t model, int32_t shape, int32_t face) {
    Vxc_FaceBase* f;
    int32_t rc = FaceOf(model, shape, face, f);
    if (rc < 0) return ReturnError(rc);
    return ReturnOk(f->texture());
}

// The face found first serves only to check the numbers. The rebuild replaces the faces, so `f`
// must not be used after it; the face is fetched again by its index and skipped when there is
// none.
int32_t Vxi_CalcPrimitiveTexture(int32_t model, int32_t shape, int32_t face) {
    Vxc_FaceBase* f;
    int32_t rc = FaceOf(model, shape, face, f);
    if (rc < 0) return ReturnError(rc);
    ShapeSeam().rebuild(model, shape, 3, 3, 0);
    // The rebuild made new faces (with the own textures carried over).
    if (Vxc_FaceBase* built = ShapeSeam().face(model, shape, face)) built->recalcTexture();
    if (ShapeSeam().selected(model, shape) == 1) ShapeSeam().rebuild(model, shape, 3, 1, 0);
    vx::ClearFpFlags();
    return ReturnOk();
}

// The texture is taken off before the rebuild, since the rebuild carries the faces' own textures
// over to the new faces. After it `f` no longer belongs to the shape.
int32_t Vxi_RemovePrimitiveTexture(int32_t model, int32_t shape, int32_t face) {
    Vxc_FaceBase* f;
    int32_t rc = FaceOf(model, shape, face, f);
    if (rc < 0) return ReturnError(rc);
    if (f->texture() != -1) {
        f->setTexture(-1);
        RebuildAfterRemoval(model, shape);
    }
    return ReturnOk();
}

int32_t Vxi_BackupPrimitiveTexture(int32_t model, int32_t shape, int32_t face) {
    Vxc_FaceBase* f;
    int32_t rc = FaceOf(model, shape, face, f);
    if (rc < 0) return ReturnError(rc);
    f->backupTexture();
    return ReturnOk();
}

int32_t Vxi_RestorePrimitiveTexture(int32_t model, int32_t shape, int32_t face, int32_t restore) {
    Vxc_FaceBase* f;
    int32_t rc = FaceOf(model, shape, face, f);
    if (rc < 0) return ReturnError(rc);
    f->restoreTexture(restore != 0 ? 1 : 0);
    return ReturnOk();
}

}  // extern "C"
