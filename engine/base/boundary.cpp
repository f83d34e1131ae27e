/*
 * Stores an error code in the last-error word and, when its severity asks for it, shows a box with
 * text from ret_code.dat. SetLastErrorCode passes the code to ShowErrorMessage, which looks up the
 * text, lets the silent and one-report scopes hold it back, and adds the file named by the
 * innermost ErrorFileScope that has a name. These scopes work through process-wide counters and
 * one list, so each must end for normal reporting to return. The remaining functions copy, compare
 * and allocate strings for callers.
 */
#include "base/boundary.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/message.h"
#include "platform/open_file.h"
#include "platform/vxstr.h"
#include "base/install_dir.h"

namespace vx {

int32_t g_lastErrorCode = 0;
int32_t g_messageLevel = 2;

static const char kCaption[] = "vxeng32.dll";

int32_t SetLastErrorCode(int32_t code) {
    g_lastErrorCode = code;
    ShowErrorMessage(code, g_messageLevel);
    return code;
}

namespace {

struct ErrorFile {
    // Serves only as an identity to find the entry again; it is not read through.
    const ErrorFileScope* scope;
    std::string name;
};

std::vector<ErrorFile>& ErrorFiles() {
    static std::vector<ErrorFile> files;
    return files;
}

}  // namespace

ErrorFileScope::ErrorFileScope(const char* storedName) {
    try {
        // A null name is kept as an empty entry, which ErrorFileName passes over in favour of an
        // outer scope's name.
        ErrorFiles().push_back({this, storedName ? storedName : ""});
    } catch (...) {
        // Without memory the name stays out of the messages.
    }
}

ErrorFileScope::~ErrorFileScope() {
    auto& files = ErrorFiles();
    // The entry is matched by address, not simply popped: the constructor may have failed to add
    // one, and a blind pop would then remove an outer scope's name.
    for (std::size_t i = files.size(); i-- > 0;)
        if (files[i].scope == this) {
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

const char* ErrorFileName() {
    const auto& files = ErrorFiles();
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (!it->name.empty()) return it->name.c_str();
    // A name returned above points into the list, so it must be used before another ErrorFileScope
    // begins or ends.
    return "";
}

namespace {
int g_oneReportDepth = 0;
bool g_oneReportShown = false;
int g_silentDepth = 0;
}  // namespace

OneReportScope::OneReportScope() {
    // Only the outermost scope resets the flag; a nested one must not allow a second box for the
    // same fault.
    if (g_oneReportDepth++ == 0) g_oneReportShown = false;
}

OneReportScope::~OneReportScope() { --g_oneReportDepth; }

SilentReportScope::SilentReportScope() { ++g_silentDepth; }

SilentReportScope::~SilentReportScope() { --g_silentDepth; }

void ShowErrorMessage(int32_t code, int32_t level) {
    char text[256] = {0};
    int32_t severity = LookupErrorText(code, text);
    // At level 2 the threshold is 1, so severities 2 and 3 show and 0 and 1 do not. This comes
    // before the one-report check so that a message held back here does not use up the one box.
    if (severity <= 3 - level || g_silentDepth > 0) return;
    if (g_oneReportDepth > 0) {
        if (g_oneReportShown) return;
        g_oneReportShown = true;
    }
    const char* file = ErrorFileName();
    if (!*file) {
        PlatformMessageBox(kCaption, text);
        return;
    }
    std::string shown = std::string(text) + "\n" + file;
    PlatformMessageBox(kCaption, shown.c_str());
}

// Reads one blank-separated word starting at p into out (bounded); returns
// the position after it.
static const char* readWord(const char* p, char* out, std::size_t size) {
    while (*p == ' ' || *p == '\t') ++p;
    std::size_t n = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
        // Keeps one byte for the terminator. A word too long for the buffer is cut but still
        // consumed whole, so the next call starts at the following word.
        if (n + 1 < size) out[n++] = *p;
        ++p;
    }
    out[n] = 0;
    return p;
}

int32_t LookupErrorText(int32_t code, char* text) {
    std::string folder;
    const bool stored = FindInstallFolder(folder);  // also leaves the user root selected
    std::string path = folder + "\\ret_code.dat";
    if (path.size() > 259) path.resize(Cp932FitLength(path, 259));
    std::string native = InstallPathToNative(path);
    // An installed engine whose folder CP932 cannot hold reads its own.
    if (!stored) {
        const std::string installed = InstallFolderNative();
        if (!installed.empty()) native = installed + "/ret_code.dat";
    }
    FILE* f = FopenRegularForReading(native, "rb");
    if (!f) {
        std::string fmt = Sjis("エラーが発生しました。%cエラーコードデータ[%s]が見つかりません。%cエラーコードは(%ld)です。");
        char msg[1024];
        std::snprintf(msg, sizeof msg, fmt.c_str(), '\n', path.c_str(), '\n', static_cast<long>(code));
        PlatformMessageBox("error", msg);
        // With severity 0, ShowErrorMessage at level 2 adds no second box to the one just shown.
        return 0;
    }
    char line[256];
    int32_t severity = 0;
    while (std::fgets(line, sizeof line, f)) {
        // A full buffer holds 255 bytes. Of a 300-byte line the first 255 are used and the rest is
        // read away, or the next fgets would take the tail for a line of its own.
        std::size_t len = std::strlen(line);
        // A line longer than the buffer: drop its rest.
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        if (std::strncmp(line, "#define", 7) != 0) continue;
        char symbol[256];
        char number[256];
        const char* p = readWord(line + 7, symbol, sizeof symbol);
        p = readWord(p, number, sizeof number);
        char* end = nullptr;
        long value = std::strtol(number, &end, 10);
        // Without the end check a line with no number would read as 0 and match code 0.
        if (end == number || value != code) continue;
        // Severity and message are the two words after the first blank that follows the slash:
        // "#define X -16 // ERR Memory" gives severity 3 and the text "Memory". The message ends
        // at its first blank.
        const char* slash = std::strchr(line, '/');
        if (slash) {
            const char* blank = std::strchr(slash, ' ');
            if (blank) {
                char sev[256];
                const char* q = readWord(blank, sev, sizeof sev);
                char msg[256];
                readWord(q, msg, sizeof msg);
                Cp932CopyBounded(text, msg, 256);
                if (std::strncmp(sev, "ERR", 3) == 0) severity = 3;
                else if (std::strncmp(sev, "WRN", 3) == 0) severity = 2;
                else if (std::strncmp(sev, "INF", 3) == 0) severity = 1;
            }
        }
        // The first line with the code decides, even when it has no message; text then stays as
        // the caller set it.
        break;
    }
    std::fclose(f);
    return severity;
}

void DebugMessage(unsigned level, const char* format, ...) {
    if (level > 1) return;
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    PlatformMessageBox(kCaption, buf);
}

void StrCopyBounded(char* dest, const char* src, std::size_t n) { Cp932CopyBounded(dest, src, n); }

void StrCopyNumbered(char* dest, const std::string& prefix, int32_t number, std::size_t n) {
    // Put together on the stack where it fits (a model and a parts are
    // named so at every load of them).
    char text[128];
    // The 16 spare bytes cover the longest number, 11 characters with its sign, and the
    // terminator, so prefixes of up to 112 bytes take this path.
    if (prefix.size() + 16 <= sizeof text) {
        char digits[12];
        char* d = digits + sizeof digits;
        // Negating as unsigned also works for -2147483648, whose positive value does not fit an
        // int32_t.
        uint32_t u = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
        // Digits are written from the back of the buffer, so 12 stores '2' and then '1'. The loop
        // runs at least once, so 0 gives "0".
        do {
            *--d = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (number < 0) *--d = '-';
        const std::size_t k = static_cast<std::size_t>(digits + sizeof digits - d);
        std::memcpy(text, prefix.data(), prefix.size());
        std::memcpy(text + prefix.size(), d, k);
        text[prefix.size() + k] = 0;
        Cp932CopyBounded(dest, text, n);
        return;
    }
    std::string joined = prefix;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    joined.append(digits, end);
    Cp932CopyBounded(dest, joined.c_str(), n);
}

int32_t StrStartsWithNoCase(const char* prefix, const char* text) {
    // A null argument never matches, while an empty prefix matches every text that is not null.
    if (!prefix || !text) return 0;
    for (; *prefix; ++prefix, ++text) {
        if (!*text) return 0;
        unsigned char a = static_cast<unsigned char>(*prefix);
        unsigned char b = static_cast<unsigned char>(*text);
        if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
        if (a != b) return 0;
    }
    return 1;
}

int32_t StrToCallerBstr(char** callerVar, const char* bytes, std::size_t len) {
    if (!callerVar) return 0;
    char* old = *callerVar;
    // The new string is made before the old one is freed, so a failure leaves the caller's string
    // intact and bytes may point into the old string.
    char* fresh = VxStrAlloc(bytes, bytes ? len : 0);
    if (!fresh) {
        SetLastErrorCode(VXE_NOMEM);
        *callerVar = old;
        return 0;
    }
    *callerVar = fresh;
    if (old) VxStrFree(old);
    return 1;
}

int32_t StrToCallerBstr(char** callerVar, const char* text) {
    return StrToCallerBstr(callerVar, text, text ? std::strlen(text) : 0);
}

char* StrDuplicate(const char* text) {
    if (!text) return nullptr;
    std::size_t n = std::strlen(text) + 1;
    // Comes from malloc, so that the caller can release it with std::free; the result is null when
    // memory runs out.
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

}  // namespace vx
