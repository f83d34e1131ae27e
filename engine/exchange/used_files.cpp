// Used-file lists of a parts subtree and moving its images and sounds to
// another folder.
//
// Lists are text files (lines end in LF):
//   "%d\n"            the number of entries
//   "%6d  %s\n"       per entry of the plain lists: a number, a file name
//   "\"%s\" \"%d\" \"%s\"\n"  per image of the VRML texture list: the image's
//                     file name, the texture's second switch, the name the
//                     VRML output gives its copy (the same, "qvtex_<image>.bmp",
//                     or a name made quotable and unique: VrmlPictureNames)
//   "\"%s\" \"%s\"\n"   per sound of the VRML sound list whose copy is named
//                     otherwise than the file (made unique: VrmlSoundNames)
//                     or whose name holds a control character: the file
//                     name, the name of its copy; the other sounds of that
//                     list are "%6d  %s\n" lines as in the plain one (the
//                     number is the entry's position among all entries,
//                     from 0)
//   "\"%s\"\n"         per sound of the VRML sound list that is switched on
//                     but found nowhere, after the others: its stored name
//                     alone (the world names a copy of it all the same, and
//                     the output tells that none was made)
// Within the quoted names of the VRML lists a '"' is written twice and a
// control character (a line break) as '"' and its code in two hexadecimal
// digits ("\"0A"), so that every entry stays on its line.
#include "base/used_files.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/embedded_files.h"
#include "base/file.h"
#include "base/file_owners.h"
#include "base/unread_files.h"
#include "base/search_path.h"
#include "base/boundary.h"
#include "exchange/vrml_file.h"
#include "platform/cp932.h"
#include "platform/path.h"
#include "render/bitmap.h"
#include "render/image.h"
#include "render/image_index.h"
#include "scene/action.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

namespace vx {

UsedFileSeams g_usedFileSeams;

namespace {

// True when the stored name ends in a separator of its own (not the second
// byte of a double-byte character).
bool EndsWithSeparator(std::string_view name) {
    bool separator = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        separator = IsPathSeparator(name[i]);
        if (Cp932IsLead(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) ++i;
    }
    return separator;
}

std::string WithClosingSeparator(std::string folder) {
    if (!EndsWithSeparator(folder)) folder += '\\';
    return folder;
}

// The length of the head of the stored name `name` that is the folder
// `folder` (stored form, with its closing separator; '\' and '/' alike), 0
// when the name does not lie in it.
std::size_t FolderHead(std::string_view name, std::string_view folder) {
    if (name.size() <= folder.size()) return 0;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const char a = folder[i], b = name[i];
        if (Cp932IsLead(static_cast<unsigned char>(a))) {
            if (a != b || i + 1 >= folder.size() || folder[i + 1] != name[i + 1]) return 0;
            ++i;
            continue;
        }
        if (a != b && !(IsPathSeparator(a) && IsPathSeparator(b))) return 0;
    }
    return folder.size();
}

}  // namespace

namespace {

using ImageList = std::vector<std::pair<int32_t, std::string>>;

// Whether the engine holds the name `name` (a picture of the image table,
// the background picture, an event sound of an action) and holds it
// nowhere read: a file it never had, which saves go without, keeping its
// name.
bool HeldOnlyUnread(const std::string& name) {
    if (name.empty()) return false;
    bool held = false;
    for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
        const Vxc_Image* image = g_imageIndex.image(i);
        if (!image || image->empty() || !image->fileName() || name != image->fileName()) continue;
        if (image->image()) return false;
        held = true;
    }
    if (g_backImage.fileName() == name) {
        if (!g_backImage.pixels(0).empty()) return false;
        held = true;
    }
    for (int32_t i = 0; i < g_modelIndex.size(); ++i) {
        const Vxc_Model* m = g_modelIndex.at(i);
        if (!m || !m->action()) continue;
        for (int32_t e = 0; e < Vxc_Action::kEventCount; ++e) {
            if (m->action()->soundFile(e) != name) continue;
            if (!m->action()->soundHeldUnread(e)) return false;
            held = true;
        }
    }
    return held;
}

// Rejects a parts index that is not in use, then numbers its subtree.
int32_t numberUsed(int32_t parts) {
    if (!IsPartsIndex(parts)) return VXE_BAD_INDEX;
    if (g_usedFileSeams.numberSubtree) g_usedFileSeams.numberSubtree(parts);
    return 0;
}

ImageList usedImages() {
    ImageList images;
    if (g_usedFileSeams.forEachUsedImage)
        g_usedFileSeams.forEachUsedImage(
            [](int32_t image, std::string& name, void* c) {
                static_cast<ImageList*>(c)->emplace_back(image, name);
            },
            &images);
    return images;
}

std::string numberedLine(int32_t n, const std::string& name) {
    char num[16];
    std::snprintf(num, sizeof num, "%6d", static_cast<int>(n));
    return std::string(num) + "  " + name + "\n";
}

// Writes a list file: the count line, then the lines.
int32_t writeList(const char* path, std::size_t count, const std::vector<std::string>& lines) {
    if (!path) return VXE_CANNOT_OPEN;
    Vxc_File f(path, "w");
    if (!f.isOpen()) return VXE_CANNOT_OPEN;
    std::string text = std::to_string(count) + "\n";
    for (const std::string& l : lines) text += l;
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return VXE_SHORT_WRITE;
    if (f.writeBytes(text.data(), static_cast<int32_t>(text.size())) < 0 || f.close() < 0) return VXE_SHORT_WRITE;
    return 0;
}

// The plain sound list: the files found, then the switched-on sounds found
// nowhere by their stored names (a copy takes them from their owners, or
// names them), each once.
int32_t writeSoundList(const char* path) {
    std::vector<std::string> sounds;
    CollectSoundFiles(sounds);
    if (g_usedFileSeams.forEachUsedActionSound)
        g_usedFileSeams.forEachUsedActionSound(
            [](std::string& fileName, int32_t on, void* c) {
                auto& list = *static_cast<std::vector<std::string>*>(c);
                std::string found = fileName;
                if (!on || fileName.empty() || ResolveFilePath(found)) return;
                if (std::find(list.begin(), list.end(), fileName) == list.end()) list.push_back(fileName);
            },
            &sounds);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < sounds.size(); ++i) lines.push_back(numberedLine(static_cast<int32_t>(i), sounds[i]));
    return writeList(path, sounds.size(), lines);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A control character (0x00-0x1F, 0x7F). Neither it nor '"' is ever the
// second byte of a double-byte character.
bool isControl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// A quoted field that holds any name: a '"' within it is written twice, a
// control character as '"' and its code in two hexadecimal digits.
std::string quotedName(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') {
            out += "\"\"";
        } else if (isControl(c)) {
            const unsigned char u = static_cast<unsigned char>(c);
            out += '"';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool holdsControl(const std::string& s) { return std::any_of(s.begin(), s.end(), isControl); }

// The sound list of a VRML output: the files of the plain list, each file
// once (one reached by two names is copied once), and with the name of its
// copy where that is not the file's own name or where a line of the plain
// form could not hold the file's name; then the names of the switched-on
// sounds that were found nowhere.
int32_t writeVrmlSoundList(const char* path) {
    VrmlSoundNames names;
    std::vector<VrmlSoundCopy> sounds;
    std::vector<std::string> missing;
    NameWorldSounds(names, &sounds, &missing);
    std::vector<std::string> lines;
    for (const VrmlSoundCopy& s : sounds)
        lines.push_back(s.copy == PathBaseName(s.file) && !holdsControl(s.file)
                            ? numberedLine(static_cast<int32_t>(lines.size()), s.file)
                            : quotedName(s.file) + " " + quotedName(s.copy) + "\n");
    for (const std::string& name : missing) lines.push_back(quotedName(name) + "\n");
    return writeList(path, lines.size(), lines);
}

struct VrmlListState {
    const ImageList* images;
    std::vector<int32_t> listed;
    VrmlPictureNames* names;
    bool rename;
    std::vector<std::string> lines;
};

}  // namespace

}  // namespace vx

using namespace vx;

extern "C" {

int32_t Vxi_GetUsingFileList(int32_t parts, const char* textureList, const char* soundList) {
    if (int32_t r = numberUsed(parts); r < 0) return ReturnError(r);
    ImageList images = usedImages();
    std::vector<std::string> lines;
    for (const auto& [image, name] : images) lines.push_back(numberedLine(image, name));
    if (int32_t r = writeList(textureList, images.size(), lines); r < 0) return ReturnError(r);
    if (int32_t r = writeSoundList(soundList); r < 0) return ReturnError(r);
    return ReturnOk(0);
}

int32_t Vxi_GetUsingFileListForVRML(int32_t parts, const char* textureList, const char* soundList,
                                             int32_t rename) {
    if (int32_t r = numberUsed(parts); r < 0) return ReturnError(r);
    ImageList images = usedImages();
    // The copies are named as the world's urls name them.
    VrmlPictureNames names;
    NameWorldPictures(names, rename == 1);
    VrmlListState state{&images, {}, &names, rename == 1, {}};
    if (g_usedFileSeams.forEachUsedTexture)
        g_usedFileSeams.forEachUsedTexture(
            [](int32_t image, int32_t secondSwitch, void* c) {
                auto& s = *static_cast<VrmlListState*>(c);
                auto it = std::find_if(s.images->begin(), s.images->end(),
                                       [&](const auto& e) { return e.first == image; });
                if (image < 0 || it == s.images->end()) return;
                if (std::find(s.listed.begin(), s.listed.end(), image) != s.listed.end()) return;
                s.listed.push_back(image);
                const std::string& name = it->second;
                // A copy under the file's own name is listed by the file's name.
                const std::string& copy = s.names->image(image, name, s.rename);
                const std::string& target = copy == LastComponent(name) ? name : copy;
                s.lines.push_back(quotedName(name) + " " + quoted(std::to_string(secondSwitch ? 1 : 0)) + " " +
                                  quotedName(target) + "\n");
            },
            &state);
    if (int32_t r = writeList(textureList, images.size(), state.lines); r < 0) return ReturnError(r);
    if (int32_t r = writeVrmlSoundList(soundList); r < 0) return ReturnError(r);
    return ReturnOk(0);
}

int32_t Vxi_ChangeTexturePath(int32_t parts, const char* folder) {
    if (int32_t r = numberUsed(parts); r < 0) return ReturnError(r);
    std::string dir = folder ? folder : "";
    if (g_usedFileSeams.forEachUsedImage)
        g_usedFileSeams.forEachUsedImage(
            [](int32_t, std::string& name, void* c) {
                if (name.empty()) return;
                name = *static_cast<const std::string*>(c) + std::string(PathBaseName(name));
            },
            &dir);
    return ReturnOk(0);
}

int32_t Vxi_ChangeSoundPath(int32_t parts, const char* folder) {
    if (int32_t r = numberUsed(parts); r < 0) return ReturnError(r);
    std::string dir = folder ? folder : "";
    if (g_usedFileSeams.forEachUsedActionSound)
        g_usedFileSeams.forEachUsedActionSound(
            [](std::string& name, int32_t, void* c) {
                if (name.empty()) return;
                std::string resolved = name;
                if (!ResolveFilePath(resolved)) return;
                name = *static_cast<const std::string*>(c) + std::string(PathBaseName(resolved));
            },
            &dir);
    return ReturnOk(0);
}

int32_t Vxi_ChangeTextureFile(int32_t parts, int32_t image, const char* fileName) {
    if (int32_t r = numberUsed(parts); r < 0) return ReturnError(r);
    struct Change {
        int32_t image;
        std::string name;
        bool done;
    } change{image, fileName ? fileName : "", false};
    if (g_usedFileSeams.forEachUsedImage)
        g_usedFileSeams.forEachUsedImage(
            [](int32_t index, std::string& name, void* c) {
                auto& change = *static_cast<Change*>(c);
                if (index != change.image) return;
                name = change.name;
                change.done = true;
            },
            &change);
    return change.done ? ReturnOk(0) : ReturnError(VXE_BAD_INDEX);
}

int32_t Vxi_ChangeSoundFile(int32_t parts, const char* file, const char* fileName) {
    if (int32_t r = numberUsed(parts); r < 0) return ReturnError(r);
    if (!file || !*file) return ReturnOk(0);
    std::pair<std::string, std::string> change{file, fileName ? fileName : ""};
    if (g_usedFileSeams.forEachUsedActionSound)
        g_usedFileSeams.forEachUsedActionSound(
            [](std::string& name, int32_t, void* c) {
                const auto& [from, to] = *static_cast<const std::pair<std::string, std::string>*>(c);
                if (name.empty()) return;
                std::string resolved = name;
                if (name == from || (ResolveFilePath(resolved) && resolved == from)) name = to;
            },
            &change);
    return ReturnOk(0);
}

int32_t Vxi_ChangeFileFolder(const char* from, const char* to) {
    if (!from || !*from || !to) return ReturnOk(0);
    const std::string head = WithClosingSeparator(from), into = WithClosingSeparator(to);
    int32_t changed = 0;
    const auto move = [&](std::string& name) {
        const std::size_t n = FolderHead(name, head);
        if (n == 0) return false;
        const std::string before = name;
        name = into + name.substr(n);
        // Its owners go with it.
        RenameFileOwners(before, name);
        ++changed;
        return true;
    };
    for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
        Vxc_Image* image = g_imageIndex.image(i);
        if (!image || image->empty()) continue;
        std::string name = image->fileName();
        if (move(name)) image->setFileName(name.c_str());
    }
    if (std::string back = g_backImage.fileName(); move(back)) g_backImage.setFileName(back.c_str());
    for (int32_t i = 0; i < g_modelIndex.size(); ++i) {
        const Vxc_Model* m = g_modelIndex.at(i);
        if (!m || !m->action()) continue;
        for (int32_t e = 0; e < Vxc_Action::kEventCount; ++e) move(m->action()->soundFileRef(e));
    }
    return ReturnOk(changed);
}

int32_t Vxi_TakeOutOwnedFiles(const char* carrier, const char* folder) {
    if (!carrier || !*carrier || !folder || !*folder) return ReturnOk(0);
    TakenOutFiles().clear();
    const std::string into = WithClosingSeparator(folder);
    int32_t taken = 0;
    for (const std::string& name : NamesOwnedBy(carrier)) {
        // Only a name the scene holds unread: what it has read is its own.
        std::vector<Vxc_Image*> images;
        for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
            Vxc_Image* image = g_imageIndex.image(i);
            if (image && !image->empty() && !image->image() && name == image->fileName()) images.push_back(image);
        }
        const bool back = g_backImage.fileName() == name && g_backImage.pixels(0).empty();
        std::vector<std::pair<Vxc_Action*, int32_t>> sounds;
        for (int32_t i = 0; i < g_modelIndex.size(); ++i) {
            Vxc_Model* m = g_modelIndex.at(i);
            if (!m || !m->action()) continue;
            for (int32_t e = 0; e < Vxc_Action::kEventCount; ++e)
                if (m->action()->soundHeldUnread(e) && m->action()->soundFile(e) == name)
                    sounds.emplace_back(m->action(), e);
        }
        if (images.empty() && !back && sounds.empty()) continue;
        std::vector<uint8_t> bytes;
        int error = 0;
        // Bytes its owners no longer have stay where they are: a save names it.
        if (int32_t r = ReadOwnedFile(name, bytes, error); r < 0) {
            if (r == VXE_NOMEM) return ReturnError(r);
            continue;
        }
        const std::string base(PathBaseName(name));
        const std::string file = into + base;
        {
            // A folder that cannot take it shows no box: the file stays to
            // be taken out later.
            const SilentReportScope silent;
            Vxc_File out(file.c_str(), "wb");
            if (!out.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
            if ((!bytes.empty() && out.writeBytes(bytes.data(), static_cast<int32_t>(bytes.size())) < 0) ||
                out.close() < 0)
                return ReturnError(VXE_SHORT_WRITE);
        }
        RenameFileOwners(name, file);
        for (Vxc_Image* image : images) {
            ErrorFileScope naming(file.c_str());
            if (image->reload(file.c_str()) != 0) image->setFileName(file.c_str());
        }
        if (back && file.size() < Vxc_Bitmap::kNameSize) {
            const int32_t mode = g_backImage.modeValue();
            if (g_backImage.load(file.c_str()) != 0) g_backImage.setFileName(file.c_str());
            g_backImage.setModeValue(mode);
        }
        for (auto& [action, e] : sounds) {
            // The switch stays as the file gave it.
            const int32_t on = action->eventSwitch(e);
            action->setSoundFile(e, file.c_str());
            action->setEventSwitch(e, on);
        }
        TakenOutFiles().push_back(TakenOutFile{base, sounds.empty() ? UnreadImage::Carried : UnreadImage::CarriedSound});
        ++taken;
    }
    return ReturnOk(taken);
}

int32_t Vxi_ForgetFileOwners(void) {
    ForgetFileOwners();
    return ReturnOk(0);
}

int32_t Vxi_ReadOwnedFile(const char* name, char** bytes, int32_t* unread) {
    if (unread) *unread = HeldOnlyUnread(name ? name : "") ? 1 : 0;
    if (!name || !*name) return ReturnError(VXE_CANNOT_OPEN);
    std::vector<uint8_t> read;
    int error = 0;
    if (int32_t r = ReadOwnedFile(name, read, error); r < 0) return ReturnError(r);
    if (!StrToCallerBstr(bytes, reinterpret_cast<const char*>(read.data()), read.size()) && bytes)
        return ReturnError(VXE_NOMEM);
    return ReturnOk(0);
}

int32_t Vxi_WriteOwnedFile(const char* name, const char* file) {
    if (!name || !*name || !file || !*file) return ReturnError(VXE_CANNOT_OPEN);
    std::vector<uint8_t> bytes;
    int error = 0;
    if (int32_t r = ReadOwnedFile(name, bytes, error); r < 0) return ReturnError(r);
    Vxc_File out(file, "wb");
    if (!out.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    if ((!bytes.empty() && out.writeBytes(bytes.data(), static_cast<int32_t>(bytes.size())) < 0) || out.close() < 0)
        return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

}  // extern "C"
