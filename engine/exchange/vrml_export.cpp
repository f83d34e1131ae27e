// Vxi_SaveVRMLFile: a parts subtree, or the whole scene, as a VRML 2.0
// world. The document skeleton is written here; the scene classes write
// their own nodes (scene/scene_vrml.cpp, render/render_vrml.cpp).
#include <clocale>
#include <locale.h>

#include "base/used_files.h"
#include "exchange/vrml_file.h"
#include "platform/cp932.h"
#include "platform/path.h"
#include "render/draw_info.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Numbers in the "C" locale while the world is written, whatever the host
// program set.
class CNumbers {
public:
    CNumbers() : loc_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (loc_) old_ = uselocale(loc_);
    }
    ~CNumbers() {
        if (loc_) {
            uselocale(old_);
            freelocale(loc_);
        }
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t loc_;
    locale_t old_ = nullptr;
};

const char* ImageExtension(int32_t index) {
    static const char* const kExtensions[4] = {".jpg", ".bmp", ".gif", ".png"};
    return index >= 0 && index < 4 ? kExtensions[index] : ".bmp";
}

// The folder of a file name, without its trailing separator ("/" for a
// file in the root); "" for a name without one.
std::string FolderOf(const std::string& path) {
    std::size_t back = Cp932FindLast(path, '\\');
    std::size_t slash = Cp932FindLast(path, '/');
    std::size_t at = back == std::string::npos ? slash : slash == std::string::npos ? back : std::max(back, slash);
    if (at == std::string::npos) return {};
    return path.substr(0, at == 0 ? 1 : at);
}

// A resource folder as the export uses it: a relative one counts from the
// world's folder; trailing separators are dropped.
std::string ResourceFolder(const char* folder, const std::string& world) {
    std::string f = folder ? folder : "";
    while (f.size() > 1 && IsPathSeparator(f.back())) f.pop_back();
    if (f.empty()) return f;
    const bool absolute = IsPathSeparator(f[0]) || (f.size() >= 2 && f[1] == ':');
    return absolute || world.empty() ? f : world + "\\" + f;
}

int32_t SaveVrmlScene(int32_t parts, const char* fileName, int32_t flags, const char* textureFolder,
                      const char* soundFolder, const char* scriptFolder, int32_t imageExtension) {
    VrmlExport ex;
    ex.top = parts;
    ex.mainPath = fileName;
    // Urls are relative to the folder the world is written into.
    ex.worldFolder = FolderOf(ex.mainPath);
    if (ex.worldFolder.empty()) ex.worldFolder = ".";
    VrmlOptionWord |= flags;
    if (flags & kVrmlTextureFolder) ex.textureFolder = ResourceFolder(textureFolder, ex.worldFolder);
    if (flags & kVrmlSoundFolder) ex.soundFolder = ResourceFolder(soundFolder, ex.worldFolder);
    if (flags & kVrmlScriptFolder) ex.scriptFolder = ResourceFolder(scriptFolder, ex.worldFolder);
    ex.imageExtension = ImageExtension(imageExtension);
    // The pictures' and sounds' copies are named as the used-file list of
    // the output names them, from the same numbering of the subtree.
    if (g_usedFileSeams.numberSubtree) g_usedFileSeams.numberSubtree(parts);
    NameWorldPictures(ex.pictures, (VrmlOptionWord & kVrmlRenameTextures) != 0);
    NameWorldSounds(ex.sounds);

    CNumbers numbers;
    bool created = false;
    VrmlDocument& doc = ex.document(ex.mainPath, created);
    doc.folder = ex.worldFolder;
    doc.stream = std::make_unique<Vxc_VrmlFile>(fileName, "w", ex, doc);
    Vxc_VrmlFile& f = *doc.stream;
    if (!f.isOpen()) return VXE_CANNOT_OPEN;
    doc.busy = true;
    f.writeHeader();
    Vxc_DrawInfo::writeVrml(f);
    if (parts == 0)
        g_viewIndex.writeVrml(f);
    else
        g_viewIndex.writeVrmlCurrent(f);
    Vxc_Parts* top = PartsAt(parts);
    top->writeVrmlNodes(f);
    top->writeVrmlActions(f);
    top->writeVrmlRoutes(f);
    // All or nothing: the inline files first, the main file last; after a
    // failure the streams are dropped and no file of the world is left.
    if (ex.error != 0) return ex.error;
    for (auto& [path, d] : ex.documents)
        if (d.get() != &doc && d->stream && d->stream->finish() != 0) return ex.error;
    f.finish();
    return ex.error;
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_SaveVRMLFile(int32_t parts, const char* fileName, int32_t resourceFlags,
                                  const char* textureFolder, const char* soundFolder, const char* scriptFolder,
                                  int32_t imageExtension) {
    if (!IsPartsIndex(parts)) return ReturnError(VXE_BAD_INDEX);
    if (!fileName || !*fileName) return ReturnError(VXE_CANNOT_OPEN);
    int32_t rc = SaveVrmlScene(parts, fileName, resourceFlags, textureFolder, soundFolder, scriptFolder,
                               imageExtension);
    return rc < 0 ? ReturnError(rc) : ReturnOk();
}

VXEXPORT int32_t Vxi_SetIndentMode(int32_t mode) {
    g_vrmlIndentOn = mode == 1 ? 1 : 0;
    return ReturnOk();
}

}  // extern "C"
