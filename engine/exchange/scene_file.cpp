// Scene and parts files: the save numbering, the writer and the comment
// reader (the loader is in scene_load.cpp).
#include "exchange/scene_file.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/embedded_files.h"
#include "base/file_header.h"
#include "base/file_owners.h"
#include "base/keyed_file.h"
#include "base/search_path.h"
#include "base/used_files.h"
#include "geometry/face_base.h"
#include "render/bitmap.h"
#include "render/color_index.h"
#include "render/draw_info.h"
#include "render/image_index.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/texture_index.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "scene/attribute_index.h"
#include <climits>

#include "exchange/script_reader.h"
#include "vxeng_api.h"

namespace vx {

namespace {

// A texture and its image take their numbers (each unless it has one).
void NumberTexture(int32_t texture) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    if (!t) return;
    Vxc_TextureIndex::assignSaveNumber(texture);
    if (t->image >= 0) g_imageIndex.numberImage(t->image);
}

void NumberModel(int32_t model, int32_t& nextModel, bool version8) {
    Vxc_Model* m = ModelAt(model);
    if (!m) return;
    if (g_modelIndex.saveNumber(model) == -1) g_modelIndex.setSaveNumber(model, nextModel++);
    NumberAttributeForSave(m->attributeIndex());
    for (int32_t i = 0; i < m->shapeCount(); ++i) {
        const Vxc_Shape* s = m->shape(i);
        g_colorIndex.assignSaveNumber(s->colour);
        NumberTexture(s->texture);
        // The older layout carries no face textures; packed faces have none.
        if (version8 || !s->unpackedFaces()) continue;
        for (int32_t k = 0; k < s->faceCount(); ++k) NumberTexture(s->faceTexture(k));
    }
}

}  // namespace

void NumberSceneForSave(int32_t top, bool version8) {
    g_partsIndex.resetSaveNumbers();
    g_modelIndex.resetSaveNumbers();
    g_colorIndex.clearNumbers();
    g_imageIndex.resetSaveNumbers();
    Vxc_TextureIndex::clearNumbers();
    g_attributeIndex.resetSaveNumbers();

    int32_t nextParts = 0, nextModel = 0;
    std::vector<int32_t> stack{top};
    while (!stack.empty()) {
        const int32_t index = stack.back();
        stack.pop_back();
        const Vxc_Parts* p = PartsAt(index);
        if (!p) continue;
        g_partsIndex.setSaveNumber(index, nextParts++);
        NumberModel(p->modelIndex(), nextModel, version8);
        const std::vector<int32_t>& c = p->children();
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    g_partsIndex.saveCounter = nextParts;
    // Models and images are written in full while their number is above
    // the counter; colours keep their own "last written" mark (-1 now).
    g_modelIndex.saveCounter = -1;
    g_imageIndex.setCounter(-1);
}

namespace {

// ---- used-file seams ---------------------------------------------------------------

void SeamNumberSubtree(int32_t parts) { NumberSceneForSave(parts, false); }

void SeamForEachUsedImage(UsedImageVisitor visit, void* context) {
    for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
        Vxc_Image* image = g_imageIndex.image(i);
        if (!image || image->empty() || g_imageIndex.saveNumber(i) < 0) continue;
        std::string name = image->fileName();
        const std::string before = name;
        visit(i, name, context);
        if (name != before) image->setFileName(name.c_str());
    }
}

void SeamForEachUsedTexture(UsedTextureVisitor visit, void* context) {
    for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) {
        const Vxc_Texture* t = Vxc_TextureIndex::texture(i);
        if (!t || Vxc_TextureIndex::number(i) < 0) continue;
        visit(t->image, t->blackTransparent ? 1 : 0, context);
    }
}

int32_t PartsSaveNumber(int32_t parts) { return g_partsIndex.saveNumber(parts); }

}  // namespace

// Parts files named by a script are read as children of the script's parts.
int32_t ScriptPartsFile(int32_t parent, const char* fileName, int64_t offset) {
    if (offset < 0 || offset > INT32_MAX) return VXE_DAMAGED;
    char* comment = nullptr;
    int32_t flags = 0;
    const int32_t rc = Vxi_LoadFile(parent, fileName, &comment, static_cast<int32_t>(offset), &flags);
    Vxi_FreeString(comment);
    return rc;
}

void InstallSceneFileLinks() {
    g_scriptPartsFileLoader = ScriptPartsFile;
    g_usedFileSeams.numberSubtree = SeamNumberSubtree;
    g_usedFileSeams.forEachUsedImage = SeamForEachUsedImage;
    g_usedFileSeams.forEachUsedTexture = SeamForEachUsedTexture;
    g_partsSaveNumber = PartsSaveNumber;
}

namespace {

// ---- writing ---------------------------------------------------------------------------

// Whether a file that carries sounds carries the event sound `fileName`
// (switched `on`, held unread or not): one of an event switched on that the
// action got found and that is found now (as `resolved`; the action keeps
// its stored name), or whose owners have it (file_owners.h; `resolved` is
// its name then).
bool CarriesSound(const std::string& fileName, int32_t on, bool heldUnread, std::string& resolved) {
    resolved = fileName;
    if (!on) return false;
    if (!heldUnread && ResolveFilePath(resolved)) return true;
    resolved = fileName;
    return HasFileOwner(fileName);
}

// A sound whose bytes come from its owners alone: held unread, or found
// nowhere on the disk.
bool OwnedSound(const std::string& resolved, bool heldUnread) {
    std::string found = resolved;
    return HasFileOwner(resolved) && (heldUnread || !ResolveFilePath(found));
}

// While the tree is written, images and sounds carried in the file's
// blocks under a name other than their own base name (two files of the
// same base name, a name another name of the scene keeps, or a name that
// had to be made safe) are recorded under the carried name, so that a
// reader finds the extracted file. The names come back after. A file the
// scene holds unread keeps its name.
class CarriedNames {
public:
    ~CarriedNames() {
        for (auto& [image, name] : m_images)
            if (Vxc_Image* e = g_imageIndex.image(image)) e->setFileName(name.c_str());
        if (m_backImage) g_backImage.setFileName(m_backName.c_str());
        for (auto& [sound, name] : m_sounds) sound->swap(name);
    }
    void image(int32_t index, const std::string& carried) {
        Vxc_Image* e = g_imageIndex.image(index);
        if (!e || !e->fileName() || PathBaseName(e->fileName()) == carried) return;
        m_images.emplace_back(index, e->fileName());
        e->setFileName(carried.c_str());
    }
    void backImage(const std::string& carried) {
        if (PathBaseName(g_backImage.fileName()) == carried) return;
        m_backImage = true;
        m_backName = g_backImage.fileName();
        g_backImage.setFileName(carried.c_str());
    }

    // The action sounds carried: `files` as the sound block was given them
    // (CarriedSounds), the name of file k there `carried[first + k]`, and
    // whether it went with its bytes `withBytes[k]` (one that did not keeps
    // its name).
    void sounds(const std::vector<std::string>& files, const std::vector<std::string>& carried, std::size_t first,
                const std::vector<bool>& withBytes) {
        if (!g_usedFileSeams.forEachKeptActionSound) return;
        struct Visit {
            CarriedNames* self;
            const std::vector<std::string>* files;
            const std::vector<std::string>* carried;
            std::size_t first;
            const std::vector<bool>* withBytes;
        } visit{this, &files, &carried, first, &withBytes};
        // As CarriedSounds picks them: switched on, read and found.
        g_usedFileSeams.forEachKeptActionSound(
            [](std::string& fileName, int32_t on, bool heldUnread, void* c) {
                auto& v = *static_cast<Visit*>(c);
                std::string resolved;
                if (!CarriesSound(fileName, on, heldUnread, resolved)) return;
                const auto at = std::find(v.files->begin(), v.files->end(), resolved);
                if (at == v.files->end()) return;
                const std::size_t k = static_cast<std::size_t>(at - v.files->begin());
                if (k >= v.withBytes->size() || !(*v.withBytes)[k]) return;
                const std::string& name = (*v.carried)[v.first + k];
                if (PathBaseName(resolved) == name) return;
                v.self->m_sounds.emplace_back(&fileName, name);
                fileName.swap(v.self->m_sounds.back().second);
            },
            &visit);
    }

private:
    std::vector<std::pair<int32_t, std::string>> m_images;
    bool m_backImage = false;
    std::string m_backName;
    // Each renamed sound's name in its action and the name it had.
    std::vector<std::pair<std::string*, std::string>> m_sounds;
};

// The sounds a file that carries sounds (`carry`) carries: those of
// switched-on events that the actions hold read and that are found, or
// whose owners have them, each found file once, in model order: as
// CollectSoundFiles lists them, but that a sound held unread is never
// looked up (a file found under its name now may be another's, one a file
// read in since carried under that name). `ownedOnly`: per sound carried,
// whether its bytes come from its owners alone. The names of the other
// sounds set (of all, when it carries none) are added to `kept`.
std::vector<std::string> CarriedSounds(bool carry, std::vector<std::string>& kept, std::vector<bool>& ownedOnly) {
    struct Sounds {
        bool carry;
        std::vector<std::string> carried;
        std::vector<std::string>* kept;
        std::vector<bool>* ownedOnly;
    } sounds{carry, {}, &kept, &ownedOnly};
    if (!g_usedFileSeams.forEachKeptActionSound) return {};
    g_usedFileSeams.forEachKeptActionSound(
        [](std::string& fileName, int32_t on, bool heldUnread, void* c) {
            auto& s = *static_cast<Sounds*>(c);
            std::string resolved;
            if (!s.carry || !CarriesSound(fileName, on, heldUnread, resolved)) {
                s.kept->push_back(fileName);
                return;
            }
            if (std::find(s.carried.begin(), s.carried.end(), resolved) != s.carried.end()) return;
            s.carried.push_back(resolved);
            s.ownedOnly->push_back(OwnedSound(resolved, heldUnread));
        },
        &sounds);
    return std::move(sounds.carried);
}

class SceneWriter {
public:
    // `flags` as the file's flags word holds them; `despiteUncarried`: the
    // file is written even when a file to carry is missing (still noted).
    SceneWriter(Vxc_File& f, int32_t parts, int32_t flags, bool v8, bool despiteUncarried)
        : m_f(f), m_parts(parts), m_flags(flags), m_v8(v8), m_despiteUncarried(despiteUncarried) {}

    int32_t write(const std::vector<char>& thumbnail, const char* comment) {
        if (!thumbnail.empty()) m_f.writeBytes(thumbnail.data(), static_cast<int32_t>(thumbnail.size()));
        const std::string header = FileHeaderText();
        m_f.writeBytes(header.data(), kFileHeaderSize);
        m_f.writeString(comment);
        const int32_t version = m_v8 ? kSceneFileVersionOld : kSceneFileVersion;
        m_f.writeInt32(version);
        m_f.setVersion(version);
        m_f.writeInt32(m_v8 ? (m_flags & (kSaveEmbedImages | kSaveEmbedSounds)) : m_flags);
        if (m_f.status() < 0) return VXE_SHORT_WRITE;

        // Every name the file keeps for a file it does not carry is known
        // before either block names what it carries.
        BlockNaming pictures, sounds;
        pictures.kind = CarriedKind::Picture;
        sounds.kind = CarriedKind::Sound;
        std::vector<int32_t> images;
        const std::vector<std::string> imageNames = pictureNames(images, pictures);
        const std::vector<std::string> soundFiles =
            CarriedSounds((m_flags & kSaveEmbedSounds) != 0, pictures.kept, sounds.ownedOnly);
        sounds.kept = pictures.kept;

        CarriedNames carried;
        std::vector<std::string> stored;
        if (m_flags & kSaveEmbedImages) {
            if (int32_t r = writeImages(images, imageNames, pictures, carried, stored); r < 0) return r;
        }
        if (m_flags & kSaveEmbedSounds) {
            noteMissingSounds();
            const std::size_t first = stored.size();
            std::vector<bool> withBytes;
            int32_t r = m_v8 ? WriteEmbeddedFilesV8(m_f, soundFiles, &stored, &sounds, &withBytes)
                             : WriteEmbeddedFiles(m_f, soundFiles, m_flags, &stored, &sounds, &withBytes);
            if (r < 0) return r;
            carried.sounds(soundFiles, stored, first, withBytes);
        }
        // A file to carry that is missing fails the save, after every such
        // file was noted (unless the caller takes the file without them).
        if (!UncarriedFiles().empty() && !m_despiteUncarried) return UncarriedFiles().front().code;
        if (int32_t r = writeData(); r < 0) return r;
        return m_f.status() < 0 ? VXE_SHORT_WRITE : 0;
    }

private:
    bool withBack() const { return !m_v8 && EngineState.backImageOn && g_backImage.fileName()[0]; }

    // The images the file names (`images`, in the order of their save
    // numbers: their first appearance in the tree, so that the same tree
    // gives the same file whatever slots its images hold) and, in the
    // current layout, the background picture shown: the names of the image
    // block when the file carries pictures, with those the scene holds
    // unread marked in `naming` (as had from their owners alone when they
    // have owners). The names of the pictures the file does not carry go to
    // its kept names.
    std::vector<std::string> pictureNames(std::vector<int32_t>& images, BlockNaming& naming) const {
        for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
            const Vxc_Image* e = g_imageIndex.image(i);
            if (e && e->fileName() && g_imageIndex.saveNumber(i) >= 0) images.push_back(i);
        }
        std::sort(images.begin(), images.end(),
                  [](int32_t a, int32_t b) { return g_imageIndex.saveNumber(a) < g_imageIndex.saveNumber(b); });
        const bool carry = (m_flags & kSaveEmbedImages) != 0;
        std::vector<std::string> names;
        const auto add = [&](const char* name, bool read) {
            const bool owned = !read && HasFileOwner(name);
            names.emplace_back(name);
            naming.unread.push_back(!read && !owned);
            naming.ownedOnly.push_back(owned);
            if (!carry || (!read && !owned)) naming.kept.emplace_back(name);
        };
        for (int32_t i : images) add(g_imageIndex.image(i)->fileName(), g_imageIndex.image(i)->image() != nullptr);
        if (withBack()) add(g_backImage.fileName(), !g_backImage.pixels(0).empty());
        else if (g_backImage.fileName()[0]) naming.kept.emplace_back(g_backImage.fileName());
        return names;
    }

    int32_t writeImages(const std::vector<int32_t>& images, const std::vector<std::string>& names,
                        const BlockNaming& naming, CarriedNames& carried, std::vector<std::string>& stored) {
        // A picture the scene holds read is one it has: it must be there (or
        // with its owners) to be carried. One held unread (not found, or not
        // a picture, when the scene got it) goes as an empty entry and keeps
        // its name, unless its owners have it.
        for (std::size_t k = 0; k < names.size(); ++k)
            if (!naming.unread[k] && !naming.ownedOnly[k]) noteIfMissing(names[k]);
        std::vector<bool> withBytes;
        int32_t r = m_v8 ? WriteEmbeddedFilesV8(m_f, names, &stored, &naming, &withBytes)
                         : WriteEmbeddedFiles(m_f, names, m_flags, &stored, &naming, &withBytes);
        if (r < 0) return r;
        // Named by what the file carries them under; one that went without
        // its bytes keeps its name.
        for (std::size_t k = 0; k < images.size(); ++k)
            if (withBytes[k]) carried.image(images[k], stored[k]);
        if (names.size() > images.size() && withBytes[images.size()]) carried.backImage(stored[images.size()]);
        return 0;
    }

    // A file to carry that neither the disk nor its owners have.
    static void noteIfMissing(const std::string& name) {
        std::string resolved = name;
        if (!ResolveFilePath(resolved) && !HasFileOwner(name)) NoteUncarriedFile(name, VXE_CANNOT_OPEN, ENOENT);
    }

    // The sounds of switched-on events that the actions got found and that
    // are not found now, nor with their owners: each went away since. One an
    // action holds unread (not found when it got it) is not carried and is
    // no such sound.
    static void noteMissingSounds() {
        if (!g_usedFileSeams.forEachKeptActionSound) return;
        g_usedFileSeams.forEachKeptActionSound(
            [](std::string& fileName, int32_t on, bool heldUnread, void*) {
                if (on == 1 && !heldUnread) noteIfMissing(fileName);
            },
            nullptr);
    }

    int32_t writeData() {
        const Vxc_Parts* top = PartsAt(m_parts);
        const bool scene = m_parts == 0;
        const int32_t reserved[3] = {-1, -1, -1};
        if (!m_v8) m_f.beginRecord(9);
        m_f.trace("::SaveData1");
        m_f.writeInt32(EngineState.unit);
        int32_t r = m_v8 ? top->saveFileV8(m_f) : top->saveFile(m_f);
        if (r < 0) return r;
        m_f.writeInt32s(reserved, 3);
        if (m_v8) {
            scene ? g_lightIndex.saveFileV8(m_f) : g_lightIndex.defaultSaveFileV8(m_f);
            scene ? g_viewIndex.saveFileV8(m_f) : g_viewIndex.currentSaveFileV8(m_f);
        } else {
            scene ? g_lightIndex.saveFile(m_f) : g_lightIndex.defaultSaveFile(m_f);
            scene ? g_viewIndex.saveFile(m_f) : g_viewIndex.currentSaveFile(m_f);
        }
        m_f.writeInt32s(reserved, 2);
        m_v8 ? Vxc_DrawInfo::saveFileV8(m_f) : Vxc_DrawInfo::saveFile(m_f);
        m_f.trace("::SaveData2");
        if (!m_v8) m_f.endRecord(9);
        return 0;
    }

    Vxc_File& m_f;
    int32_t m_parts;
    int32_t m_flags;
    bool m_v8;
    bool m_despiteUncarried;
};

}  // namespace

}  // namespace vx

using namespace vx;

extern "C" {

int32_t Vxi_SaveFile(int32_t parts, const char* fileName, const char* comment, int32_t offset, int32_t flags) {
    if (!IsPartsIndex(parts)) return ReturnError(VXE_BAD_INDEX);
    if (!fileName) return ReturnError(VXE_CANNOT_OPEN);
    if (offset < 0) return ReturnError(VXE_SEEK);
    // The new file is written whole into a temporary file beside the target
    // and renamed over it at the end: the thumbnail in front is carried
    // over, nothing else of the old file stays, and a failed save leaves
    // the old file as it was.
    UncarriedFiles().clear();
    CarriedFiles().clear();
    std::vector<char> thumbnail;
    if (int32_t r = ReadFilePrefix(fileName, offset, thumbnail); r < 0) return ReturnError(r);
    const bool v8 = (flags & kSaveVersion8) != 0, despite = (flags & kSaveDespiteUncarried) != 0;
    NumberSceneForSave(parts, v8);

    Vxc_KeyedFile f(fileName, "wb", kSceneFileVersion);
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    const int32_t stored = flags & ~(kSaveVersion8 | kSaveDespiteUncarried);
    if (int32_t r = SceneWriter(f, parts, stored, v8, despite).write(thumbnail, comment); r < 0)
        return ReturnError(r);
    if (f.close() < 0) return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

int32_t Vxi_GetUncarriedFile(int32_t position, char** fileName, int32_t* error, int32_t* code) {
    const std::vector<UncarriedFile>& files = UncarriedFiles();
    // Past the end of the list is no error: the list has been read.
    if (position < 0 || static_cast<std::size_t>(position) >= files.size()) return ReturnOk(-1);
    const UncarriedFile& f = files[static_cast<std::size_t>(position)];
    StrToCallerBstr(fileName, f.file.c_str());
    if (error) *error = f.error;
    if (code) *code = f.code;
    return ReturnOk();
}

int32_t Vxi_GetCarriedFile(int32_t position, char** fileName, char** carriedName, int32_t* kind) {
    const std::vector<CarriedFile>& files = CarriedFiles();
    if (position < 0 || static_cast<std::size_t>(position) >= files.size()) return ReturnOk(-1);
    const CarriedFile& f = files[static_cast<std::size_t>(position)];
    StrToCallerBstr(fileName, f.file.c_str());
    StrToCallerBstr(carriedName, f.name.c_str());
    if (kind) *kind = f.kind == CarriedKind::Sound ? 1 : 0;
    return ReturnOk();
}

int32_t Vxi_OwnCarriedFiles(const char* carrier, int32_t offset) {
    if (!carrier || !*carrier) return ReturnOk(0);
    if (offset < 0) return ReturnError(VXE_SEEK);
    int32_t owned = 0;
    for (const CarriedFile& f : CarriedFiles()) {
        if (f.kind == CarriedKind::Any) continue;
        for (const std::string& name : f.held) {
            AddFileOwner(name, FileOwner{carrier, offset, f.name, f.kind, f.digest});
            ++owned;
        }
    }
    return ReturnOk(owned);
}

int32_t Vxi_GetFileComment(const char* fileName, int32_t offset, char** header, char** comment) {
    Vxc_File f(fileName, "rb");
    if (!fileName || !f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    if (offset < 0 || f.seek(offset, SEEK_SET) < 0) return ReturnError(VXE_SEEK);
    char head[kFileHeaderSize];
    if (f.readBytes(head, kFileHeaderSize) < 0) return ReturnError(VXE_SHORT_READ);
    if (!IsFileHeader(head)) return ReturnError(VXE_NOT_DATA_FILE);
    std::string text;
    if (int32_t r = f.readString(text, INT32_MAX); r < 0) return ReturnError(f.status() < 0 ? f.status() : r);
    int32_t version = 0;
    if (f.readInt32(version) < 0) return ReturnError(VXE_SHORT_READ);
    if (header) StrToCallerBstr(header, head, kFileHeaderSize);
    // An empty comment comes back empty, never as the caller's old text.
    if (comment) StrToCallerBstr(comment, text.data(), text.size());
    if (static_cast<uint32_t>(version) > static_cast<uint32_t>(kSceneFileVersion))
        return ReturnError(VXE_VERSION_TOO_NEW);
    return ReturnOk(version);
}

}  // extern "C"
