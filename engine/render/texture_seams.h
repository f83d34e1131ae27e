// The two narrow seams of the texture table: towards the image table (the
// shared images that textures point at) and towards the shapes, models and
// parts that hold textures.
//
// Each seam is a table of functions. The image seam's defaults are the
// engine's image table (image_index.h); tests may install stand-ins. The
// shape seam's defaults know no model or parts (every index is bad) until
// the shape code installs its functions. A null member keeps its default.
#ifndef VX_RENDER_TEXTURE_SEAMS_H
#define VX_RENDER_TEXTURE_SEAMS_H

#include <cstdint>

#include "geometry/matrix.h"

class Vxc_File;
class Vxc_FaceBase;
class Vxc_TexImage;

namespace vx {

// ---- the image table ---------------------------------------------------------
struct TextureImageSeam {
    // Acquires the image of file `name` (nameOnly 1: the name alone, not
    // loaded): its index with one reference taken; -2000 when the file
    // cannot be loaded, -16 when the table cannot grow.
    int32_t (*acquire)(const char* name, int32_t nameOnly);
    // One more reference on image `image`.
    void (*addReference)(int32_t image);
    // Drops one reference; the entry goes when none is left.
    void (*release)(int32_t image);
    // References held on the entry; 0 when there is no entry.
    int32_t (*referenceCount)(int32_t image);
    // Reloads the entry in place from `name`: 0, or -2000 with the entry as it was.
    int32_t (*reload)(int32_t image, const char* name);
    // The entry's file name; null when there is no entry.
    const char* (*fileName)(int32_t image);
    // 1 when the entry holds a loaded image.
    int32_t (*isLoaded)(int32_t image);
    // Slots of the image table.
    int32_t (*slotCount)();
    // The image's record inside a texture record (keyed stream / version 8);
    // `image` may be -1.
    int32_t (*saveRecord)(Vxc_File& f, int32_t image);
    int32_t (*saveRecordV8)(Vxc_File& f, int32_t image);
    // Reads an image record: the image index (-1 none) or a negative code.
    // The index carries no reference: the caller takes its own.
    int32_t (*loadRecord)(Vxc_File& f);
    // The decoded image of the entry (for binding), null when not loaded.
    Vxc_TexImage* (*texImage)(int32_t image);
};

const TextureImageSeam& ImageSeam();
void InstallTextureImageSeam(const TextureImageSeam& seam);
void ResetTextureImageSeam();

// ---- shapes, models and parts ---------------------------------------------------
// A shape is addressed by (model, shape), a face by its position in the
// shape's current face list.
struct TextureShapeSeam {
    // 0 when the shape exists; -2 bad model, -3 bad shape.
    int32_t (*checkShape)(int32_t model, int32_t shape);
    // Number of shapes of a model; -2 bad model.
    int32_t (*shapeCount)(int32_t model);
    // Faces of the shape's current face list, and face i (null outside).
    int32_t (*faceCount)(int32_t model, int32_t shape);
    Vxc_FaceBase* (*face)(int32_t model, int32_t shape, int32_t face);
    // The shape's texture index (-1 none).
    int32_t (*texture)(int32_t model, int32_t shape);
    // The shape takes `texture`; with keep 0 a different previous texture is
    // deleted with the texture coordinates and projection frame.
    void (*setTexture)(int32_t model, int32_t shape, int32_t texture, int32_t keep);
    // Sets the shape's rebuild mark to 1.
    void (*markRebuild)(int32_t model, int32_t shape);
    // Rebuilds faces / outlines (parts bits 1 and 2) in frame mode 1 (local)
    // or placed, discard 1 dropping the faces' texture data.
    void (*rebuild)(int32_t model, int32_t shape, int32_t parts, int32_t frameMode, int32_t discard);
    // 1 while the shape is selected.
    int32_t (*selected)(int32_t model, int32_t shape);
    // Projects the shape's texture over its own placed bounds.
    void (*calcTextureInShape)(int32_t model, int32_t shape);
    // Projects it over the bounds of parts `parts` with the frame matrix.
    void (*calcTexture)(int32_t model, int32_t shape, int32_t parts, const Matrix4& frame);
    // Keeps a copy of the shape's and its faces' textures / brings them back.
    void (*backupTexture)(int32_t model, int32_t shape);
    void (*restoreTexture)(int32_t model, int32_t shape, int32_t restore);

    // 0 when the parts exists, -2 otherwise.
    int32_t (*checkParts)(int32_t parts);
    // The model the parts shows, -1 none.
    int32_t (*partsModel)(int32_t parts);
    int32_t (*childCount)(int32_t parts);
    int32_t (*child)(int32_t parts, int32_t i);
    // The matrix of the parts' offset (its point in the parent's frame).
    Matrix4 (*partsMatrix)(int32_t parts);
    // Visited flags of the models, for walks that meet a model twice.
    void (*clearVisited)();
    int32_t (*visited)(int32_t model);
    void (*setVisited)(int32_t model);
    // Every shape and face that holds texture slot `texture` (as its own or
    // kept texture) lets go of it, releasing it: the slot is about to be
    // deleted and may be reused.
    void (*dropTexture)(int32_t texture);
};

const TextureShapeSeam& ShapeSeam();
void InstallTextureShapeSeam(const TextureShapeSeam& seam);
void ResetTextureShapeSeam();

}  // namespace vx

#endif
