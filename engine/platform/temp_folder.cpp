/*
 * Picks the first usable folder for temporary files. TemporaryFolder lists the candidates in order
 * of preference, with TMPDIR first after CleanFolder has normalised it, and Unusable tests each in
 * turn, giving 0 or an errno value.
 */
#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/cp932.h"

namespace vx {

namespace {

// `path` made absolute and clean (no empty, "." or ".." components), with no
// closing '/'.
std::string CleanFolder(std::string path) {
    if (path.empty()) return path;
    if (path[0] != '/') {
        std::vector<char> here(4096);
        // An empty result is reported by Unusable as ENOENT, so the search moves on to the next
        // candidate.
        if (!::getcwd(here.data(), here.size())) return {};
        path = std::string(here.data()) + "/" + path;
    }
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + i, end - i);
        if (part == "..") {
            // Takes off the last component kept so far: "/a/b/../c" goes from "/a/b" to "/a" and
            // ends as "/a/c". At the root there is nothing to take off and the path stays empty.
            out.resize(out.rfind('/') == std::string::npos ? 0 : out.rfind('/'));
        } else if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = end + 1;
    }
    return out.empty() ? "/" : out;
}

// True when the engine keeps the name as it is: it decodes into CP932 and
// back unchanged, with no backslash.
bool EngineCanName(const std::string& native) {
    if (native.find('\\') != std::string::npos) return false;
    std::string stored, back;
    return Utf8ToCp932(native, stored) && Cp932ToUtf8(stored, back) && back == native;
}

// 0 when `folder` takes new files, else why not.
int Unusable(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    if (!EngineCanName(folder)) return EILSEQ;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return errno != 0 ? errno : ENOENT;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // Making a file in a folder needs both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno != 0 ? errno : EACCES;
    struct statvfs disk;
    // Some file systems report a total of 0 file entries because they have no fixed number, so the
    // free count matters only when the total is positive.
    if (::statvfs(folder.c_str(), &disk) == 0 && (disk.f_bavail == 0 || (disk.f_files > 0 && disk.f_favail == 0)))
        return ENOSPC;
    return 0;
}

}  // namespace

std::string TemporaryFolder(int* error) {
    std::vector<std::string> candidates;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) candidates.push_back(CleanFolder(tmp));
    candidates.push_back("/tmp");
    candidates.push_back("/var/tmp");
    int first = 0;
    for (const std::string& folder : candidates) {
        const int why = Unusable(folder);
        if (why == 0) {
            if (error) *error = 0;
            return folder;
        }
        if (first == 0) first = why;
    }
    if (error) *error = first;
    return {};
}

}  // namespace vx
