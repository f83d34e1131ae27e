// Vxc_TexShadeList - the distinct combinations of image and texture switches
// that the shapes of one ray-trace or DirectX output use, numbered from 1 in
// order of first use, and their sections in those outputs.
#ifndef VX_RENDER_TEX_SHADE_LIST_H
#define VX_RENDER_TEX_SHADE_LIST_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/copy_names.h"

class Vxc_File;

namespace vx {

// Packs one file into an LHA archive at `archive`, as a member named
// `member`: 0, or nonzero when no archive was made. Installed by the
// archive code; without one nothing is packed.
using LhaPackFn = int32_t (*)(const char* archive, const char* file, const char* member);
void SetLhaPacker(LhaPackFn fn);

// Files written beside an output (stored names). The folder exists as a
// folder, or was made now.
bool EnsureFolder(const char* folder);
// The folder exists as a folder.
bool IsFolder(const char* folder);
// Removes the folder when it is empty.
void RemoveEmptyFolder(const char* folder);
// Why a picture of an output was not copied beside it or packed into it.
enum class CopyFailure : int32_t {
    Unreadable = 1,  // the picture could not be read
    Unwritten = 2,   // its copy could not be written into the folder
    Unpacked = 3,    // it could not be packed into the file
};
// A picture an output could not copy: its stored name, why, and the
// system's error number (0 when none told).
struct FailedCopy {
    std::string file;
    CopyFailure why = CopyFailure::Unreadable;
    int32_t error = 0;
};

// Copies the file into the folder under `name` (replacing a file of that
// name): the path of the copy on this system, or "" when the file could not
// be copied; `failed` (when given) then says why.
std::string CopyIntoFolder(const char* file, const char* folder, std::string_view name, FailedCopy* failed = nullptr);
// folder, its own kind of separator ('\\' unless it only has '/'), base name.
std::string JoinStored(const char* folder, std::string_view base);

}  // namespace vx

class Vxc_TexShadeList {
public:
    struct Entry {
        int32_t image = -1;
        int32_t blackTransparent = 0;
        int32_t shading = 0;
        int32_t decal = 0;
        bool operator==(const Entry&) const = default;
    };

    // The one list of the process.
    static Vxc_TexShadeList& instance();

    // The number of texture `texture`'s combination, appended when new; -1
    // for a texture that is not in the table or whose image is not in the
    // image table.
    int32_t indexOf(int32_t texture);
    // The number of its combination without appending; 0 when not listed.
    int32_t find(int32_t texture) const;
    void clear();
    const std::vector<Entry>& entries() const { return m_entries; }

    // The names of the copies of this output's pictures, which its image
    // sections, copies and packed files use: each file its base name made
    // quotable (QuotableName), a name that another file already has with
    // "_2", "_3"... before its extension (CopyNames, extensions left out
    // of the comparison); one file reached by several images or names has
    // one copy. With `background` the active background picture is named
    // first (the ray-trace outputs carry it), then the entries' images in
    // order; pictures asked for later are named then.
    void nameCopies(bool background) const;
    // The name of the copy of image `image` (an entry's).
    const std::string& copyName(int32_t image) const;
    // The name of the copy of the active background picture; "" when none.
    const std::string& backCopyName() const;

    // The copies of this output's pictures are made only once the output
    // itself is written whole: the writers below queue them, makeCopies()
    // makes them (each into its folder under its name), clear() drops them.
    // An output that fails thus leaves no copy, and a file of a copy's name
    // stays as it was.
    void queueCopy(const char* file, const char* folder, const std::string& name) const;
    void makeCopies() const;

    // The pictures of the last output that could not be copied beside it or
    // packed into it, in the order they were tried, each once. An output
    // forgets those of the one before when it starts; clear() keeps them,
    // so that the caller can ask once the output is done.
    const std::vector<vx::FailedCopy>& failedCopies() const { return m_failed; }
    void forgetFailedCopies() { m_failed.clear(); }

    // The "#IMAGE" and "#TEXSHADE" sections of the ray-trace text file; the
    // image files are queued for copying into `folder` (made when missing).
    // Nothing without entries or when the folder cannot be made. 0 or -13.
    int32_t writeRayText(Vxc_File& f, const char* folder) const;
    // Their binary twins.
    int32_t writeRayBinary(Vxc_File& f) const;
    // The image files (and the active background picture) packed as LHA
    // archives for the binary ray-trace file: the count of files that
    // could be packed, then per file its base name and its archive. A file
    // that cannot be read or packed is left out and noted among the failed
    // copies; lostHeldPicture() then tells whether one of them is a picture
    // the scene holds read (not one held unread, and not one whose name has
    // no extension, which is never packed): the file is not whole without it.
    int32_t writeRayBinaryFiles(Vxc_File& f) const;
    bool lostHeldPicture() const { return m_lostHeld; }
    // The DirectX Material block of each entry, in order, for the meshes of
    // the file `f` to carry; the image files are queued for copying into
    // `folder` and named by the path of the copy from the folder of `f`, in
    // UTF-8. None without entries or when the folder cannot be made.
    void writeXMaterials(const Vxc_File& f, const char* folder, std::vector<std::string>& blocks) const;
    // Packs `file` as a member `name` (its base name when empty) into
    // "<packing folder>/<name without extension>.lzh", the folder a fresh
    // private one in the temporary folder (platform/temp_folder.h): 0 and
    // the archive's path (both stored names; the caller removes the archive
    // and its folder); kTemporaryFolderFailed when no folder could be made
    // there or the archive could not be written into it; else -1 (no dot in
    // the name, no packer, the file could not be packed). errno then holds
    // the system's reason, 0 for a name without a dot.
    static constexpr int32_t kTemporaryFolderFailed = -2;
    static int32_t packFile(std::string& archive, const char* file, std::string_view name = {});

private:
    Vxc_TexShadeList() = default;
    static bool entryOf(int32_t texture, Entry& e);
    const std::string& claimCopy(const char* file) const;

    std::vector<Entry> m_entries;
    // The copies' names of this output (made as they are asked for).
    mutable vx::CopyNames m_copies{vx::CopyNames::kWithoutExtensions};
    mutable std::map<int32_t, std::string, vx::CopyKeyOrder> m_imageCopies;
    mutable bool m_backNamed = false;
    mutable std::string m_backCopy;
    // The copies to make: file, folder, name (stored forms).
    struct PendingCopy {
        std::string file, folder, name;
    };
    mutable std::vector<PendingCopy> m_pending;
    mutable std::vector<vx::FailedCopy> m_failed;
    mutable bool m_lostHeld = false;
    void noteFailure(vx::FailedCopy failure) const;
};

#endif
