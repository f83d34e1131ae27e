// Scene files (.vxs) and parts files (.qvm): the container around the
// records that every scene class writes itself.
//
// Layout (integers 32-bit little-endian), behind an optional thumbnail that
// fills the first `offset` bytes:
//   header      64 bytes (files/file_header.h)
//   comment     length L (0 for none), L bytes without terminator
//   version     10 (8 for the older layout; readers take 0..10)
//   flags       the save flags (embedded_files.h); from version 3 on; the
//               version-8 writer keeps only bits 0 and 1
//   image block when flags bit 0 (embedded_files.h)
//   sound block when flags bit 1
//   ---- version 10: one level-9 keyed record from here on (keyed_file.h)
//   unit        of every length in the file: 0 mm, 1 cm, 2 m, 3 inch, 4 shaku
//   parts tree  Vxc_Parts records, depth first from the saved parts
//   reserved    -1, -1, -1
//   lights      all lights (scene file) or the default light (parts file)
//   views       registered, current and walk paths (scene file) or the
//               current view (parts file)
//   reserved    -1, -1
//   draw        Vxc_DrawInfo
//
// Records refer to parts, models, colours, textures and images by save
// numbers given in order of first appearance (NumberSceneForSave); loaders
// map them back to the live indices they create.
#ifndef VX_FILES_SCENE_FILE_H
#define VX_FILES_SCENE_FILE_H

#include <cstdint>

namespace vx {

constexpr int32_t kSceneFileVersion = 10;
constexpr int32_t kSceneFileVersionOld = 8;

// Empties the save-number maps of parts, models, colours, images and
// textures, then numbers the subtree of `top` depth first in the order in
// which its records are written: the parts, its model, each shape's colour,
// texture and the texture's image, and (not for version 8) the textures of
// the shape's faces with their images. The counters of models and images
// are set to -1 afterwards, so each is written in full at its first
// appearance. The caller has checked the index.
void NumberSceneForSave(int32_t top, bool version8);

// Fills the used-file seams (numbering, used images and textures) and the
// parts save-number hook of the view rows; called by the engine's start-up.
void InstallSceneFileLinks();

}  // namespace vx

#endif
