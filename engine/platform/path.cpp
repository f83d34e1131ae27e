/*
 * Maps stored names to paths that exist on a case-sensitive file system. StoredToPosix does the
 * text conversion, and NativePath then walks the result one component at a time, correcting the
 * case against the folder entries found so far. The two presence tests resolve a name through
 * NativePath first, so they look at the same path a caller would get from it. Nothing is cached:
 * each call looks at the disk again.
 */
#include "platform/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp932.h"

namespace vx {

std::string StoredToPosix(std::string_view stored) {
    std::string text;
    if (!Cp932ToUtf8(stored, text)) text.assign(stored);
    // A drive letter counts from the root.
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
        // "C:\lib" and "C:lib" both end as "/lib", and "C:" alone as "/".
        text.erase(0, 2);
        if (text.empty() || !IsPathSeparator(text[0])) text.insert(0, 1, '/');
    }
    // In UTF-8 a '\' byte is always the character itself.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

static bool pathExists(const std::string& p) {
    // lstat does not follow links, so a dangling link counts as an existing name and keeps its
    // spelling.
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

static bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded; the bytes of multi-byte UTF-8 characters must match
        // exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of `folder` that equals `name` without case ("" when none).
static std::string findNoCase(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    while (dirent* e = ::readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        // readdir gives no fixed order, so the smallest matching name is kept to make the choice
        // repeatable.
        if (equalNoCase(entry, name) && (best.empty() || entry < best)) best.assign(entry);
    }
    ::closedir(dir);
    return best;
}

std::string NativePath(std::string_view stored) {
    std::string posix = StoredToPosix(stored);
    // A path that exists exactly as written wins, without any folder being read.
    if (posix.empty() || pathExists(posix)) return posix;

    std::string out;
    std::size_t i = 0;
    if (posix[0] == '/') {
        out = "/";
        i = 1;
    }
    // Cleared at the first component without a match: nothing below a missing folder can exist, so
    // the rest is copied as spelled.
    bool matching = true;
    while (i <= posix.size()) {
        std::size_t end = posix.find('/', i);
        if (end == std::string::npos) end = posix.size();
        std::string_view comp(posix.data() + i, end - i);
        bool last = end == posix.size();
        if (!comp.empty()) {
            std::string folder = out;
            std::string candidate = out + std::string(comp);
            // With lib/wood.bmp on disk, "/Lib/Wood.bmp" first becomes "/lib", and "Wood.bmp" is
            // then looked up in "/lib/", giving "/lib/wood.bmp".
            if (matching && comp != "." && comp != ".." && !pathExists(candidate)) {
                std::string found = findNoCase(folder.empty() ? std::string() : folder, comp);
                if (!found.empty()) candidate = out + found;
                else matching = false;
            }
            out = candidate;
        }
        if (!last && (out.empty() || out.back() != '/')) out += '/';
        i = end + 1;
    }
    return out;
}

bool NativeFileExists(std::string_view stored) {
    struct stat st;
    std::string p = NativePath(stored);
    if (p.empty() || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Opened as the reader will open it: access() asks for the real user,
    // whose rights may differ from the process's own.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool NativePathPresent(std::string_view stored) {
    struct stat st;
    std::string p = NativePath(stored);
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

}  // namespace vx
