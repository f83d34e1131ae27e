// Search paths and their exports.
#include "base/search_path.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/never_destroyed.h"
#include "platform/path.h"
#include "base/boundary.h"
#include "vxeng_api.h"

namespace vx {

namespace {

constexpr std::size_t kMaxEntries = 0xFFFF;

std::array<std::vector<std::string>, 2>& Rows() {
    static NeverDestroyed<std::array<std::vector<std::string>, 2>> rows;
    return *rows;
}

std::vector<std::string>& NamingFolders() {
    static NeverDestroyed<std::vector<std::string>> folders;
    return *folders;
}

std::vector<std::string>* rowOf(int32_t row) { return (row == 0 || row == 1) ? &Rows()[row] : nullptr; }

// Positions travel as 16-bit values inside 32-bit arguments.
std::size_t pos16(int32_t position) { return static_cast<uint16_t>(position); }

bool endsWithSeparator(std::string_view s) {
    if (s.empty()) return false;
    // A trailing '\' may be the second byte of a double-byte character.
    std::size_t back = Cp932FindLast(s, '\\');
    return s.back() == '/' || back == s.size() - 1;
}

// The separator a folder uses itself: '/' for a folder written with '/' only.
char separatorOf(std::string_view folder) {
    return (Cp932FindFirst(folder, '\\') == std::string_view::npos && folder.find('/') != std::string_view::npos)
               ? '/'
               : '\\';
}

bool startsWithSeparator(std::string_view s) { return !s.empty() && IsPathSeparator(s[0]); }

}  // namespace

int32_t SearchPathCount(int32_t row) {
    auto* r = rowOf(row);
    return r ? static_cast<int32_t>(r->size()) : 0;
}

int32_t SearchPathInsert(int32_t row, int32_t position, const char* folder) {
    auto* r = rowOf(row);
    if (!r) return 0;
    if (r->size() >= kMaxEntries) return static_cast<int32_t>(r->size());
    std::size_t at = std::min(pos16(position), r->size());
    try {
        r->insert(r->begin() + static_cast<std::ptrdiff_t>(at), std::string(folder ? folder : ""));
        r->shrink_to_fit();
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
    }
    return static_cast<int32_t>(r->size());
}

int32_t SearchPathChange(int32_t row, int32_t position, const char* folder) {
    auto* r = rowOf(row);
    if (!r) return 0;
    std::size_t at = pos16(position);
    if (at >= r->size()) return SearchPathInsert(row, position, folder);
    try {
        (*r)[at] = folder ? folder : "";
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
    }
    return static_cast<int32_t>(r->size());
}

void SearchPathSwap(int32_t row, int32_t a, int32_t b) {
    auto* r = rowOf(row);
    std::size_t i = pos16(a), j = pos16(b);
    if (r && i != j && i < r->size() && j < r->size()) (*r)[i].swap((*r)[j]);
}

int32_t SearchPathDelete(int32_t row, int32_t position) {
    auto* r = rowOf(row);
    if (!r) return 0;
    std::size_t at = pos16(position);
    if (at < r->size()) {
        r->erase(r->begin() + static_cast<std::ptrdiff_t>(at));
        r->shrink_to_fit();
    }
    return static_cast<int32_t>(r->size());
}

const char* SearchPathGet(int32_t row, int32_t position) {
    auto* r = rowOf(row);
    std::size_t at = pos16(position);
    return (r && at < r->size()) ? (*r)[at].c_str() : nullptr;
}

void SearchPathClear(int32_t row) {
    if (auto* r = rowOf(row)) std::vector<std::string>().swap(*r);
}

namespace {

bool isDriveLetter(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

bool sameChar(char a, char b, bool drive) {
    if (a == b) return true;
    if (IsPathSeparator(a) && IsPathSeparator(b)) return true;
    return drive && (a | 0x20) == (b | 0x20);
}

// How much of `name` the search folder `folder` covers when the name lies
// in it (see FindSearchPathPrefix); npos when it does not.
std::size_t folderCover(std::string_view folder, std::string_view name) {
    constexpr std::size_t kNone = std::string_view::npos;
    if (folder.empty() || name.empty()) return kNone;
    // The folder's name without its closing separators (a '\' that is the
    // second byte of a double-byte character is none).
    std::size_t end = folder.size();
    while (end > 0 && endsWithSeparator(folder.substr(0, end))) --end;
    if (name.size() < end) return kNone;
    const bool drive = isDriveLetter(folder.substr(0, end));
    for (std::size_t i = 0; i < end; ++i) {
        if (Cp932IsLead(static_cast<unsigned char>(folder[i]))) {
            // The same lead byte in the name starts a double-byte character
            // there too: both bytes must be the same (a folder name cut
            // inside a character holds nothing).
            if (i + 1 == end || folder[i] != name[i] || folder[i + 1] != name[i + 1]) return kNone;
            ++i;
        } else if (!sameChar(folder[i], name[i], drive && i == 0)) {
            return kNone;
        }
    }
    // Both names part at a character boundary: the folder is the whole name
    // or a separator follows it.
    if (name.size() == end) return end;
    if (!IsPathSeparator(name[end])) return kNone;
    std::size_t cover = end;
    for (std::size_t j = end; j < folder.size() && cover < name.size() && IsPathSeparator(name[cover]); ++j) ++cover;
    return cover;
}

// The first search folder `name` lies in: 1 with its row, position and
// cover; else 0.
int32_t findFolderOf(std::string_view name, int32_t* row, int32_t* position, std::size_t* cover) {
    for (int32_t rw = 0; rw < 2; ++rw) {
        const std::vector<std::string>& folders = Rows()[rw];
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::size_t n = folderCover(folders[i], name);
            if (n == std::string_view::npos) continue;
            if (row) *row = rw;
            if (position) *position = static_cast<int32_t>(i);
            if (cover) *cover = n;
            return 1;
        }
    }
    return 0;
}

}  // namespace

int32_t FindSearchPathPrefix(const char* path, int32_t* row, int32_t* position, int32_t* length) {
    std::size_t cover = 0;
    if (path && findFolderOf(path, row, position, &cover)) {
        if (length) *length = static_cast<int32_t>(std::min<std::size_t>(cover, INT32_MAX));
        return 1;
    }
    if (row) *row = -1;
    if (position) *position = 0xFFFF;
    if (length) *length = 0;
    return 0;
}

int32_t NamingFolderAdd(const char* folder) {
    std::vector<std::string>& folders = NamingFolders();
    if (!folder || !*folder) return static_cast<int32_t>(folders.size());
    try {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.emplace_back(folder);
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
    }
    return static_cast<int32_t>(folders.size());
}

int32_t NamingFolderRemove(const char* folder) {
    std::vector<std::string>& folders = NamingFolders();
    if (folder) folders.erase(std::remove(folders.begin(), folders.end(), std::string(folder)), folders.end());
    return static_cast<int32_t>(folders.size());
}

std::string_view NameBehindSearchFolder(std::string_view name, FolderSeparator separator) {
    std::size_t cover = std::string_view::npos;
    for (const std::string& folder : NamingFolders()) {
        cover = folderCover(folder, name);
        if (cover != std::string_view::npos) break;
    }
    if (cover == std::string_view::npos && !findFolderOf(name, nullptr, nullptr, &cover)) return name;
    std::string_view rest = name.substr(cover);
    std::size_t skip = 0;
    while (skip < rest.size() && IsPathSeparator(rest[skip])) ++skip;
    if (skip == rest.size()) return name;
    if (separator == FolderSeparator::Drop) rest.remove_prefix(skip);
    return rest;
}

std::string_view PathBaseName(std::string_view path) {
    std::size_t back = Cp932FindLast(path, '\\');
    std::size_t slash = Cp932FindLast(path, '/');
    std::size_t at = back == std::string_view::npos ? slash
                     : slash == std::string_view::npos ? back
                                                       : std::max(back, slash);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

int32_t FileExists(const char* name) { return (name && *name && NativeFileExists(name)) ? 1 : 0; }

// A name that begins at the root or with a drive names the same file
// whatever folder the process works in. Any other name is sought in the
// search folders alone, never in the folder the process works in: a scene
// opened by a program started in another project's folder would take that
// project's files for its own without a word.
bool IsAbsoluteName(std::string_view name) {
    return startsWithSeparator(name) || Cp932FindFirst(name, ':') != std::string_view::npos;
}

namespace {

bool existingCandidate(const std::string& candidate) {
    return candidate.size() <= kMaxResolvedName && FileExists(candidate.c_str());
}

bool presentCandidate(const std::string& candidate) {
    return candidate.size() <= kMaxResolvedName && !candidate.empty() && NativePathPresent(candidate);
}

// The candidates of ResolveFilePath in their order, the first that `fits`:
// 1 with `name` replaced by it, row and position set (not for a name taken
// as it is); else 0, name as given. The folder `skip` is passed over.
template <typename Fits>
int32_t FirstCandidate(std::string& name, int32_t* row, int32_t* position, Fits fits, std::string_view skip = {}) {
    if (name.empty()) return 0;
    std::string base(PathBaseName(name));
    const bool absolute = IsAbsoluteName(name);
    if (absolute && fits(name)) return 1;
    for (int32_t rw = 0; rw < 2; ++rw) {
        const std::vector<std::string>& folders = Rows()[rw];
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::string& folder = folders[i];
            // An empty entry names no folder (one the host keeps at the
            // head of row 0 while a load has nowhere to take files out to).
            if (folder.empty() || folder == skip) continue;
            bool folderEnds = endsWithSeparator(folder);
            // Exactly one separator between folder and name (a folder
            // without one must not run into the name: "lib" + "2\x").
            std::string candidate = folder;
            if (folderEnds && startsWithSeparator(name)) candidate.pop_back();
            else if (!folderEnds && !startsWithSeparator(name)) candidate += separatorOf(folder);
            candidate += name;
            if (!fits(candidate)) {
                candidate = folder;
                if (!folderEnds) candidate += separatorOf(folder);
                candidate += base;
                if (!fits(candidate)) continue;
            }
            name = candidate;
            if (row) *row = rw;
            if (position) *position = static_cast<int32_t>(i);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int32_t ResolveFilePath(std::string& name, int32_t* row, int32_t* position) {
    if (FirstCandidate(name, row, position, existingCandidate)) return 1;
    name = std::string(PathBaseName(name));
    return 0;
}

int32_t ResolveLinkedName(std::string& name, std::string_view carried) {
    if (IsAbsoluteName(name)) return FileExists(name.c_str());
    return FirstCandidate(name, nullptr, nullptr, existingCandidate, carried);
}

int32_t FindUnreadableFile(std::string& name) {
    if (FirstCandidate(name, nullptr, nullptr, existingCandidate)) return 0;
    return FirstCandidate(name, nullptr, nullptr, presentCandidate);
}

}  // namespace vx

using namespace vx;

extern "C" {

VXEXPORT int32_t Vxi_SetSearchPath(int32_t row, int32_t position, const char* folder) {
    return ReturnOk(SearchPathInsert(row, position, folder));
}

VXEXPORT int32_t Vxi_ChangeSearchPath(int32_t row, int32_t position, const char* folder) {
    return ReturnOk(SearchPathChange(row, position, folder));
}

VXEXPORT int32_t Vxi_SwapSearchPath(int32_t row, int32_t a, int32_t b) {
    SearchPathSwap(row, a, b);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DeleteSearchPath(int32_t row, int32_t position) {
    return ReturnOk(SearchPathDelete(row, position));
}

VXEXPORT int32_t Vxi_GetSearchPathNum(int32_t row) { return ReturnOk(SearchPathCount(row)); }

VXEXPORT int32_t Vxi_GetSearchPath(int32_t row, int32_t position, char** folder) {
    StrToCallerBstr(folder, SearchPathGet(row, position));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_ClearSearchPath(int32_t row) {
    SearchPathClear(row);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_AddNamingFolder(const char* folder) { return ReturnOk(NamingFolderAdd(folder)); }

VXEXPORT int32_t Vxi_RemoveNamingFolder(const char* folder) { return ReturnOk(NamingFolderRemove(folder)); }

VXEXPORT int32_t Vxi_GetShortPathName(const char* path, char** shortPath) {
    std::string_view text(path ? path : "");
    std::size_t n = Cp932FitLength(text, kMaxResolvedName);
    StrToCallerBstr(shortPath, text.data(), n);
    return ReturnOk(0);
}

}
