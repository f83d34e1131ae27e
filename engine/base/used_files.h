// Which texture images and sound files a saved parts subtree uses.
//
// "Used" means: received a save number when the subtree was numbered as a
// version-10 save numbers it. The tables that know (images, textures,
// models with their actions, and the save numbering of scene files) fill in
// vx::g_usedFileSeams; an empty hook means the table has nothing to offer,
// so the lists come out empty.
//
// The used-file exports (Vxi_GetUsingFileList, Vxi_GetUsingFileListForVRML,
// Vxi_ChangeTexturePath, Vxi_ChangeSoundPath) and the sound block of scene
// files (CollectSoundFiles, embedded_files.h) read through these hooks.
#ifndef VX_FILES_USED_FILES_H
#define VX_FILES_USED_FILES_H

#include <cstdint>
#include <string>

namespace vx {

// One image: its image-table index and its file name as stored (the visitor
// may change the name).
using UsedImageVisitor = void (*)(int32_t image, std::string& fileName, void* context);
// One texture: the image it shows (-1 none) and its second switch (0 or 1).
using UsedTextureVisitor = void (*)(int32_t image, int32_t secondSwitch, void* context);
// One event sound of an action: its file name as stored (the visitor may
// change it) and its switch (1 on).
using UsedSoundVisitor = void (*)(std::string& fileName, int32_t on, void* context);
// One event sound that is set: its file name as stored (the visitor may
// change it), its switch (1 on) and whether the action holds it unread (not
// found when the action got it: at a load, a set, or copied with such a
// one).
using KeptSoundVisitor = void (*)(std::string& fileName, int32_t on, bool heldUnread, void* context);

struct UsedFileSeams {
    // Empties the save-number maps and numbers the subtree of `parts` as a
    // version-10 save does (the caller has checked the index).
    void (*numberSubtree)(int32_t parts) = nullptr;
    // Every image with a save number, in image-table order.
    void (*forEachUsedImage)(UsedImageVisitor visit, void* context) = nullptr;
    // Every texture with a save number, in texture-table order.
    void (*forEachUsedTexture)(UsedTextureVisitor visit, void* context) = nullptr;
    // For every model with a save number and an action, in model-table
    // order, the action's four event sounds in order (every one, set or
    // not).
    void (*forEachUsedActionSound)(UsedSoundVisitor visit, void* context) = nullptr;
    // In the same order, the event sounds that are set, each with whether
    // its action holds it unread: a save that carries sounds must find each
    // switched-on one the action got as a file it found, and keeps the
    // names of the others.
    void (*forEachKeptActionSound)(KeptSoundVisitor visit, void* context) = nullptr;
};

extern UsedFileSeams g_usedFileSeams;

}  // namespace vx

#endif
