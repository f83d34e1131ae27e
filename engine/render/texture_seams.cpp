/*
 * Keeps two live tables of function pointers, one towards images and one towards shapes and parts,
 * each starting as a copy of a constant default table. The image defaults look the index up in
 * g_imageIndex on each call and give a neutral answer or a failure code when no record is found;
 * the shape defaults answer as if nothing existed. Installing rewrites a live table member by
 * member and fills null members from the defaults, so callers can call through the getters without
 * testing for null. Resetting copies the default table back.
 */
#include "render/texture_seams.h"

#include "base/file.h"
#include "render/image_index.h"
#include "render/tex_image.h"
#include "base/boundary.h"

namespace vx {
namespace {

// ---- the image table ------------------------------------------------------------

int32_t Acquire(const char* name, int32_t nameOnly) { return g_imageIndex.acquire(name, nameOnly); }
// An index without a record is passed over silently, so textures without an image (-1) need no
// test before the call.
void AddReference(int32_t i) {
    if (Vxc_Image* e = g_imageIndex.image(i)) e->addReference();
}
void Release(int32_t i) { g_imageIndex.releaseImage(i); }
// A record that exists but is empty counts as no entry: the result is 0 whatever its counter
// holds.
int32_t References(int32_t i) {
    Vxc_Image* e = g_imageIndex.image(i);
    return e && !e->empty() ? e->count() : 0;
}
int32_t Reload(int32_t i, const char* name) {
    Vxc_Image* e = g_imageIndex.image(i);
    return e ? e->reload(name) : VXE_DAMAGED;
}
const char* FileName(int32_t i) {
    Vxc_Image* e = g_imageIndex.image(i);
    return e ? e->fileName() : nullptr;
}
// The order of the tests matters: the record, then its decoded image, then the image's loaded
// state, each reached through the one before.
int32_t IsLoaded(int32_t i) {
    Vxc_Image* e = g_imageIndex.image(i);
    return e && e->image() && e->image()->loaded() ? 1 : 0;
}
int32_t Slots() { return g_imageIndex.capacity(); }
// An image record that names no image.
int32_t SaveNoImage(Vxc_File& f) {
    f.trace("Vxc_Image::saveFile1");
    // The -1 gets a level-9 record of its own, so the place of the image record inside the texture
    // record is filled even without an image.
    f.beginRecord(9);
    f.writeInt32(-1);
    f.endRecord(9);
    f.trace("Vxc_Image::saveFile2");
    return f.status();
}
int32_t SaveRecord(Vxc_File& f, int32_t i) {
    Vxc_Image* e = g_imageIndex.image(i);
    return e ? e->saveFile(f) : SaveNoImage(f);
}
// This form has no record around its fields, so a missing image is a bare -1, unlike SaveNoImage.
int32_t SaveRecordV8(Vxc_File& f, int32_t i) {
    Vxc_Image* e = g_imageIndex.image(i);
    return e ? e->saveFileV8(f) : f.writeInt32(-1);
}
int32_t LoadRecord(Vxc_File& f) { return Vxc_Image::loadFile(f); }
Vxc_TexImage* TexImage(int32_t i) {
    Vxc_Image* e = g_imageIndex.image(i);
    return e ? e->image() : nullptr;
}

// Filled by position: the order must follow the members of TextureImageSeam. SaveRecord and
// SaveRecordV8 share one signature, so swapping them would still compile.
constexpr TextureImageSeam kImageDefaults = {Acquire,  AddReference, Release,    References,   Reload,
                                             FileName, IsLoaded,     Slots,      SaveRecord,   SaveRecordV8,
                                             LoadRecord, TexImage};

// ---- without models and parts ----------------------------------------------------

int32_t BadModel(int32_t, int32_t) { return VXE_BAD_INDEX; }
int32_t BadModel1(int32_t) { return VXE_BAD_INDEX; }
Vxc_FaceBase* NoFace(int32_t, int32_t, int32_t) { return nullptr; }
int32_t NoShapeTexture(int32_t, int32_t) { return -1; }
int32_t NotSelected(int32_t, int32_t) { return 0; }
void NoSet(int32_t, int32_t, int32_t, int32_t) {}
void NoShapeOp(int32_t, int32_t) {}
void NoRebuild(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void NoCalc(int32_t, int32_t, int32_t, const Matrix4&) {}
void NoRestore(int32_t, int32_t, int32_t) {}
int32_t NoModel(int32_t) { return -1; }
int32_t NoChildren(int32_t) { return 0; }
int32_t NoChild(int32_t, int32_t) { return -1; }
Matrix4 IdentityOf(int32_t) { return Matrix4Identity(); }
void NoClear() {}
int32_t NotVisited(int32_t) { return 0; }
void NoVisit(int32_t) {}
void NoDrop(int32_t) {}

// Also by position. Functions of equal signature serve several members: BadModel stands for
// checkShape and faceCount, BadModel1 for shapeCount and checkParts.
constexpr TextureShapeSeam kShapeDefaults = {
    BadModel,  BadModel1,  BadModel,   NoFace,     NoShapeTexture, NoSet,   NoShapeOp,  NoRebuild,
    NotSelected, NoShapeOp, NoCalc,     NoShapeOp,  NoRestore,      BadModel1, NoModel,  NoChildren,
    NoChild,   IdentityOf, NoClear,    NotVisited, NoVisit,        NoDrop};

TextureImageSeam g_image = kImageDefaults;
TextureShapeSeam g_shape = kShapeDefaults;

template <class T>
void Take(T& member, T given, T fallback) {
    member = given ? given : fallback;
}

}  // namespace

const TextureImageSeam& ImageSeam() { return g_image; }

// Members left null go back to the default, not to what an earlier install set: installing a table
// with just acquire filled resets the other eleven. A member added to the struct needs its own
// line here, or it keeps its old function.
void InstallTextureImageSeam(const TextureImageSeam& s) {
    const TextureImageSeam& d = kImageDefaults;
    Take(g_image.acquire, s.acquire, d.acquire);
    Take(g_image.addReference, s.addReference, d.addReference);
    Take(g_image.release, s.release, d.release);
    Take(g_image.referenceCount, s.referenceCount, d.referenceCount);
    Take(g_image.reload, s.reload, d.reload);
    Take(g_image.fileName, s.fileName, d.fileName);
    Take(g_image.isLoaded, s.isLoaded, d.isLoaded);
    Take(g_image.slotCount, s.slotCount, d.slotCount);
    Take(g_image.saveRecord, s.saveRecord, d.saveRecord);
    Take(g_image.saveRecordV8, s.saveRecordV8, d.saveRecordV8);
    Take(g_image.loadRecord, s.loadRecord, d.loadRecord);
    Take(g_image.texImage, s.texImage, d.texImage);
}

void ResetTextureImageSeam() { g_image = kImageDefaults; }

// Refers to the live table, so a reference held by a caller sees later installs and resets.
const TextureShapeSeam& ShapeSeam() { return g_shape; }

void InstallTextureShapeSeam(const TextureShapeSeam& s) {
    const TextureShapeSeam& d = kShapeDefaults;
    Take(g_shape.checkShape, s.checkShape, d.checkShape);
    Take(g_shape.shapeCount, s.shapeCount, d.shapeCount);
    Take(g_shape.faceCount, s.faceCount, d.faceCount);
    Take(g_shape.face, s.face, d.face);
    Take(g_shape.texture, s.texture, d.texture);
    Take(g_shape.setTexture, s.setTexture, d.setTexture);
    Take(g_shape.markRebuild, s.markRebuild, d.markRebuild);
    Take(g_shape.rebuild, s.rebuild, d.rebuild);
    Take(g_shape.selected, s.selected, d.selected);
    Take(g_shape.calcTextureInShape, s.calcTextureInShape, d.calcTextureInShape);
    Take(g_shape.calcTexture, s.calcTexture, d.calcTexture);
    Take(g_shape.backupTexture, s.backupTexture, d.backupTexture);
    Take(g_shape.restoreTexture, s.restoreTexture, d.restoreTexture);
    Take(g_shape.checkParts, s.checkParts, d.checkParts);
    Take(g_shape.partsModel, s.partsModel, d.partsModel);
    Take(g_shape.childCount, s.childCount, d.childCount);
    Take(g_shape.child, s.child, d.child);
    Take(g_shape.partsMatrix, s.partsMatrix, d.partsMatrix);
    Take(g_shape.clearVisited, s.clearVisited, d.clearVisited);
    Take(g_shape.visited, s.visited, d.visited);
    Take(g_shape.setVisited, s.setVisited, d.setVisited);
    Take(g_shape.dropTexture, s.dropTexture, d.dropTexture);
}

void ResetTextureShapeSeam() { g_shape = kShapeDefaults; }

}  // namespace vx
