// Reading scene and parts files (layout in scene_file.h).
//
// A load either succeeds whole or leaves the scene as it was: the parts
// loader removes what it read itself; SceneLoadGuard (load_guard.h) takes
// back everything else a failed load made or changed (parts read before the
// failure, colours, textures and images, lights, views, draw settings and
// unit).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/carried_folder.h"
#include "base/embedded_files.h"
#include "base/file_header.h"
#include "base/file_owners.h"
#include "base/search_path.h"
#include "base/keyed_file.h"
#include "base/unread_files.h"
#include "exchange/load_guard.h"
#include "exchange/scene_file.h"
#include "platform/cp932.h"
#include "platform/fpflags.h"
#include "render/bitmap.h"
#include "render/color_index.h"
#include "render/draw_info.h"
#include "render/image_index.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/texture_index.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape_build_batch.h"
#include "vxeng_api.h"

namespace vx {

namespace {

constexpr int32_t kFirstMappedVersion = 4;  // parts references are save numbers from here on
constexpr int32_t kFirstFlagsVersion = 3;

// The code of a failed read: the stream's hard failure, else -2000 (a
// record that ended before its fields did).
int32_t ReadFailure(Vxc_File& f) { return f.status() < 0 ? f.status() : VXE_DAMAGED; }

// A parts number read from the file as the index of the parts loaded for
// it; -1 for none.
int32_t MapParts(int32_t number) { return number >= 0 ? g_partsIndex.saveNumber(number) : -1; }

// Translates the route targets and sensor targets of the parts read from
// the file: the subtree of `top`, and for the root only the children from
// `firstChild` on (those it had before are not the file's).
void MapPartsReferences(int32_t top, int32_t firstChild) {
    std::vector<int32_t> stack;
    const Vxc_Parts* t = PartsAt(top);
    for (int32_t i = t->childCount() - 1; i >= firstChild; --i) stack.push_back(t->child(i));
    stack.push_back(top);
    while (!stack.empty()) {
        Vxc_Parts* p = PartsAt(stack.back());
        stack.pop_back();
        if (!p) continue;
        for (int32_t i = 0; i < p->routeCount(); ++i) p->setRouteTarget(i, MapParts(p->getRouteTarget(i)));
        if (g_partsSeams.sensorTarget && g_partsSeams.sensorSetTarget) {
            for (int32_t i = 0; i < p->sensorCount(); ++i) {
                Vxc_Sensor* s = p->sensorAt(i);
                int32_t target = g_partsSeams.sensorTarget(s);
                if (target >= 0) g_partsSeams.sensorSetTarget(s, MapParts(target));
            }
        }
        if (p->ownIndex() == top) continue;
        const std::vector<int32_t>& c = p->children();
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
}

// Path actions name parts by their numbers in the file as well; only the
// walk paths read from the file (rows that held none before) are mapped.
void MapPathActions(const std::vector<char>& leadsBefore) {
    for (int32_t row = 2; row < 2 + g_viewIndex.leadSlots(); ++row) {
        if (!g_viewIndex.isLead(row) || WasUsed(leadsBefore, row - 2)) continue;
        for (int32_t c = 0; c < g_viewIndex.pathActionCount(row); ++c)
            if (Vxc_ViewIndex::PathAction* a = g_viewIndex.pathAction(row, c); a && a->parts != -1)
                a->parts = MapParts(a->parts);
    }
}

// Reads the lights record of a parts file, whose lights are not taken.
int32_t SkipLights(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_LightIndex::loadFile1");
    int32_t n = 0;
    if (int32_t r = f.readObjectCount(n, 4); r < 0) return r;
    for (int32_t i = 0; i < n; ++i) {
        Vxc_Light scratch;
        int32_t on = 0;
        if (int32_t r = scratch.loadFile(f, &on); r < 0) return r;
    }
    int32_t reserved[2];
    if (f.readInt32s(reserved, 2) < 0) return ReadFailure(f);
    f.trace("Vxc_LightIndex::loadFile2");
    f.syncRecord(1);
    return f.status();
}

// The file `name` in `folder` (stored form), as the search paths name a
// file they find there.
std::string InFolder(const std::string& folder, const std::string& name) {
    // A closing '\\' may be the second byte of a double-byte character.
    const std::size_t back = Cp932FindLast(folder, '\\');
    if (folder.back() == '/' || (back != std::string::npos && back == folder.size() - 1)) return folder + name;
    const bool slashes = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    return folder + (slashes ? '/' : '\\') + name;
}

// Reads the head of a scene or parts file from `offset` on (its header,
// comment, version and flags word) and takes out what it carries into the
// first folder of search-path row 0, each file listed in TakenOutFiles and
// every whole file met in LoadedEntries. A carried picture or sound that
// cannot be taken out (a damaged archive, bytes that are not the file, no
// folder to take it into, a disk that refuses it) costs the scene only
// that file: it is named (UnreadImages), and whatever names it keeps the
// name. 0 or a negative code.
int32_t ReadHead(Vxc_File& f, int32_t offset, std::string& comment, int32_t& flags) {
    if (f.seek(int64_t{offset}, SEEK_SET) < 0) return VXE_SEEK;
    // Bytes of anything else where the header belongs are no scene or
    // parts file (their "version" would be any number).
    char head[kFileHeaderSize];
    if (f.readBytes(head, kFileHeaderSize) < 0) return ReadFailure(f);
    if (!IsFileHeader(head)) return VXE_NOT_DATA_FILE;
    if (f.readString(comment, INT32_MAX) < 0) return ReadFailure(f);
    int32_t version = 0;
    if (f.readInt32(version) < 0) return ReadFailure(f);
    if (static_cast<uint32_t>(version) > static_cast<uint32_t>(kSceneFileVersion)) return VXE_VERSION_TOO_NEW;
    f.setVersion(version);
    if (version < kFirstFlagsVersion) return 0;
    if (f.readInt32(flags) < 0) return ReadFailure(f);
    const struct {
        int32_t flag;
        CarriedKind kind;
        UnreadImage::Kind noted;
    } blocks[] = {{kSaveEmbedImages, CarriedKind::Picture, UnreadImage::Carried},
                  {kSaveEmbedSounds, CarriedKind::Sound, UnreadImage::CarriedSound}};
    const char* first = SearchPathGet(0, 0);
    const std::string folder = first ? first : "";
    for (const auto& block : blocks) {
        if (!(flags & block.flag)) continue;
        std::vector<DamagedEntry> damaged;
        std::vector<std::string> extracted;
        std::vector<CarriedEntry> entries;
        const int32_t r = ReadEmbeddedFiles(f, &extracted, &damaged, block.kind, &entries);
        for (std::string& name : extracted) TakenOutFiles().push_back(TakenOutFile{std::move(name), block.noted});
        for (CarriedEntry& e : entries)
            LoadedEntries().push_back(
                LoadedEntry{e.name, block.noted, e.digest, e.takenOut, folder.empty() ? std::string() : InFolder(folder, e.name)});
        if (r < 0) return r;
        for (const DamagedEntry& e : damaged) NoteUnreadImage(block.noted, e.name, e.error);
    }
    return 0;
}

class SceneReader {
public:
    SceneReader(Vxc_File& f, int32_t parts, SceneLoadGuard& guard) : m_f(f), m_parts(parts), m_guard(guard) {}

    std::string comment;
    int32_t flags = 0;

    // The index of the loaded top parts, or a negative code.
    int32_t read(int32_t offset) {
        Vxc_File& f = m_f;
        if (int32_t r = ReadHead(f, offset, comment, flags); r < 0) return r;
        const int32_t version = f.version();

        f.syncRecord(1);
        f.trace("::LoadData1");
        int32_t unit = 0;
        if (f.readInt32(unit) < 0) return ReadFailure(f);
        if (unit < 0 || unit >= kUnitCount) return SetLastErrorCode(VXE_DAMAGED);
        f.setFileUnit(unit);
        f.setConvertUnits(m_parts == -1 ? 0 : 1);

        const int32_t firstChild = m_parts == -1 ? PartsAt(0)->childCount() : 0;
        int32_t top = 0;
        {
            // The shapes' geometry is built beside the reading of the tree
            // and is all there when the tree is.
            ShapeBuildBatch builds;
            top = Vxc_Parts::loadFile(f, m_parts);
            if (int32_t r = builds.finish(); r < 0 && top >= 0) {
                m_guard.treeRead(top);
                return r;
            }
        }
        if (top < 0) return top;
        m_guard.treeRead(top);
        if (version >= kFirstMappedVersion) MapPartsReferences(top, firstChild);
        int32_t reserved[3];
        if (f.readInt32s(reserved, 3) < 0) return ReadFailure(f);

        int32_t r = m_parts == -1 ? readSceneTail(unit) : readPartsTail();
        if (r < 0) return r;
        // The draw settings' loader leaves their reserved word, which ends
        // the file's data (and the settings' record): read here, so that the
        // records close. Writers of version 8 and above always store it.
        if ((version >= kSceneFileVersionOld || f.recordRemaining() >= 4) && f.readInt32(reserved[0]) < 0)
            return ReadFailure(f);
        f.trace("::LoadData2");
        f.syncRecord(1);
        if ((r = f.finishRead()) < 0) return r;
        return top;
    }

private:
    int32_t readSceneTail(int32_t unit) {
        Vxc_File& f = m_f;
        EngineState.unit = unit;
        if (int32_t r = g_lightIndex.loadFile(f); r < 0) return r;
        std::vector<char> leads;
        for (int32_t r = 2; r < 2 + g_viewIndex.leadSlots(); ++r) leads.push_back(g_viewIndex.isLead(r) ? 1 : 0);
        if (int32_t r = g_viewIndex.loadFile(f); r < 0) return r;
        MapPathActions(leads);
        int32_t reserved[2];
        if (f.readInt32s(reserved, 2) < 0) return ReadFailure(f);
        const int32_t r = Vxc_DrawInfo::loadFile(f);
        // A background picture found stands in for a carried one of its
        // name that was not taken out.
        if (r == 0 && !g_backImage.pixels(0).empty())
            NoteFoundFile(UnreadImage::Carried, g_backImage.fileName(), g_backImage.fileName());
        return r;
    }

    // A parts file's lights, view and draw settings are read (so that a
    // damaged file is known) but the scene keeps its own.
    int32_t readPartsTail() {
        Vxc_File& f = m_f;
        if (int32_t r = SkipLights(f); r < 0) return r;
        Vxc_ViewIndex views;
        if (views.init(0, 1) != 0) return VXE_NOMEM;
        if (int32_t r = views.loadFile(f); r < 0) return r;
        int32_t reserved[2];
        if (f.readInt32s(reserved, 2) < 0) return ReadFailure(f);
        const EngineStateBlock state = EngineState;
        const Vxc_Bitmap picture = g_backImage;
        const std::size_t unread = UnreadImages().size();
        int32_t r = Vxc_DrawInfo::loadFile(f);
        EngineState = state;
        g_backImage = picture;
        // Nor does it take the file's background picture, read or not.
        UnreadImages().resize(unread);
        return r;
    }

    Vxc_File& m_f;
    int32_t m_parts;
    SceneLoadGuard& m_guard;
};

void ResetLoadNumbers() {
    g_partsIndex.resetSaveNumbers();
    g_modelIndex.resetSaveNumbers();
    g_colorIndex.clearNumbers();
    g_imageIndex.resetSaveNumbers();
    Vxc_TextureIndex::clearNumbers();
}

}  // namespace

}  // namespace vx

using namespace vx;

extern "C" {

int32_t Vxi_LoadFile(int32_t parts, const char* fileName, char** comment, int32_t offset, int32_t* flags) {
    if (parts != -1 && !IsPartsIndex(parts)) return ReturnError(VXE_BAD_INDEX);
    if (!PartsAt(0)) return ReturnError(VXE_BAD_INDEX);
    if (!fileName) return ReturnError(VXE_CANNOT_OPEN);
    // A read that fails reports its fault where it happens, and only that.
    OneReportScope oneReport;
    Vxc_KeyedFile f(fileName, "rb", kSceneFileVersion);
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    if (offset < 0) return ReturnError(VXE_SEEK);
    // What the file carries goes into the first folder of search row 0.
    const CarriedFolderScope carried;
    ResetLoadNumbers();
    UnreadImages().clear();
    TakenOutFiles().clear();
    LoadedEntries().clear();
    CarriedWriteRefusal() = 0;

    int32_t top = 0;
    std::string text;
    int32_t word = 0;
    {
        SceneLoadGuard guard(parts == -1 ? LoadReach::Scene : LoadReach::PartsFile);
        SceneReader reader(f, parts, guard);
        top = reader.read(offset);
        if (top < 0) guard.undo();
        text.swap(reader.comment);
        word = reader.flags;
    }
    ClearFpFlags();
    if (top < 0) {
        UnreadImages().clear();
        TakenOutFiles().clear();
        LoadedEntries().clear();
        return ReturnError(top);
    }
    if (comment) StrToCallerBstr(comment, text.data(), text.size());
    if (flags) *flags = word;
    // Why a carried file was not taken out, as the writes that followed
    // would hide it.
    if (CarriedWriteRefusal() != 0) SetLastWriteError(CarriedWriteRefusal());
    return ReturnOk(top);
}

int32_t Vxi_OwnTakenOutFiles(const char* carrier, int32_t offset) {
    if (!carrier || !*carrier) return ReturnOk(0);
    if (offset < 0) return ReturnError(VXE_SEEK);
    int32_t owned = 0;
    for (const LoadedEntry& e : LoadedEntries()) {
        if (e.file.empty()) continue;
        const CarriedKind kind = e.kind == UnreadImage::CarriedSound ? CarriedKind::Sound : CarriedKind::Picture;
        AddFileOwner(e.file, FileOwner{carrier, offset, e.name, kind, e.digest});
        ++owned;
    }
    return ReturnOk(owned);
}

int32_t Vxi_GetTakenOutFile(int32_t position, char** fileName, int32_t* kind) {
    const std::vector<TakenOutFile>& files = TakenOutFiles();
    // Past the end of the list is no error: the list has been read.
    if (position < 0 || static_cast<std::size_t>(position) >= files.size()) return ReturnOk(-1);
    const TakenOutFile& t = files[static_cast<std::size_t>(position)];
    StrToCallerBstr(fileName, t.name.c_str());
    if (kind) *kind = static_cast<int32_t>(t.kind);
    return ReturnOk(0);
}

}  // extern "C"
