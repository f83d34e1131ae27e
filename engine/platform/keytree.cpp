#include "platform/keytree.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/cp932.h"
#include "platform/never_destroyed.h"
#include "platform/open_file.h"

namespace vx::keytree {
namespace {

constexpr char kStoreFileName[] = "settings.txt";

// ---- the tree ---------------------------------------------------------------

struct Value {
    std::string name;
    uint32_t type;
    std::string data;
};

struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> keys;  // in FoldName order
};

// Upper-cases the ASCII letters, stepping over double-byte characters so
// that their trail bytes stay as they are.
std::string FoldName(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (Cp932IsLead(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
    }
    return out;
}

bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && FoldName(a) == FoldName(b); }

Key* FindChild(Key& key, std::string_view name) {
    for (auto& k : key.keys)
        if (SameName(k->name, name)) return k.get();
    return nullptr;
}

Key* AddChild(Key& key, std::string_view name) {
    auto child = std::make_unique<Key>();
    child->name = std::string(name);
    std::string folded = FoldName(name);
    auto pos = std::find_if(key.keys.begin(), key.keys.end(),
                            [&](const std::unique_ptr<Key>& k) { return FoldName(k->name) > folded; });
    return key.keys.insert(pos, std::move(child))->get();
}

Value* FindValue(Key& key, std::string_view name) {
    for (auto& v : key.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

// Splits a CP932 path at its '\' separators (never at a trail byte);
// empty components are dropped.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        std::size_t sep = Cp932FindFirst(path, '\\');
        std::string_view part = path.substr(0, sep);
        if (!part.empty()) parts.emplace_back(part);
        if (sep == std::string_view::npos) break;
        path.remove_prefix(sep + 1);
    }
    return parts;
}

Key* FindPath(Key& root, const std::vector<std::string>& parts) {
    Key* k = &root;
    for (const auto& p : parts) {
        k = FindChild(*k, p);
        if (!k) return nullptr;
    }
    return k;
}

// ---- text encoding of the file ------------------------------------------------

void AppendEscaped(std::string& out, unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// CP932 text to the file's UTF-8 form; `special` lists further ASCII bytes
// that must be escaped.
std::string EncodeText(std::string_view text, std::string_view special) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f || c == '%' || c == '"' || special.find(char(c)) != std::string_view::npos)
                AppendEscaped(out, c);
            else
                out += char(c);
            ++i;
            continue;
        }
        // A run of non-ASCII characters (double-byte ones may hold ASCII
        // trail bytes): written as UTF-8 when it converts both ways exactly.
        std::size_t j = i;
        while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x80) {
            j += (Cp932IsLead(static_cast<unsigned char>(text[j])) && j + 1 < text.size()) ? 2 : 1;
        }
        std::string_view run = text.substr(i, j - i);
        std::string utf8, back;
        if (Cp932ToUtf8(run, utf8) && Utf8ToCp932(utf8, back) && back == run) {
            out += utf8;
        } else {
            for (char b : run) AppendEscaped(out, static_cast<unsigned char>(b));
        }
        i = j;
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file's form back to CP932; false for a bad escape or UTF-8 that does
// not convert.
bool DecodeText(std::string_view in, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '%') {
            if (i + 2 >= in.size()) return false;
            int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += char(hi * 16 + lo);
            i += 3;
        } else if (c >= 0x80) {
            std::size_t j = i;
            while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x80) ++j;
            std::string cp;
            if (!Utf8ToCp932(in.substr(i, j - i), cp)) return false;
            out += cp;
            i = j;
        } else {
            out += char(c);
            ++i;
        }
    }
    return true;
}

// Reads a quoted text at p (which must start with '"'); advances p past the
// closing quote.
bool ReadQuoted(std::string_view& p, std::string& out) {
    if (p.empty() || p[0] != '"') return false;
    std::size_t end = p.find('"', 1);
    if (end == std::string_view::npos) return false;
    if (!DecodeText(p.substr(1, end - 1), out)) return false;
    p.remove_prefix(end + 1);
    return true;
}

void TrimLeft(std::string_view& p) {
    while (!p.empty() && (p[0] == ' ' || p[0] == '\t')) p.remove_prefix(1);
}

bool ParseHexBytes(std::string_view p, std::string& out) {
    out.clear();
    while (!p.empty()) {
        TrimLeft(p);
        if (p.size() < 2) return false;
        int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        p.remove_prefix(2);
        TrimLeft(p);
        if (p.empty()) break;
        if (p[0] != ',') return false;
        p.remove_prefix(1);
    }
    return true;
}

// `"name"=type:data`; false for a line that cannot be read.
bool ParseValueLine(std::string_view p, Value& v) {
    if (!ReadQuoted(p, v.name)) return false;
    TrimLeft(p);
    if (p.empty() || p[0] != '=') return false;
    p.remove_prefix(1);
    TrimLeft(p);
    if (p.substr(0, 3) == "sz:") {
        p.remove_prefix(3);
        v.type = kTypeString;
        if (!ReadQuoted(p, v.data)) return false;
        TrimLeft(p);
        return p.empty();
    }
    if (p.substr(0, 6) == "dword:") {
        p.remove_prefix(6);
        if (p.empty() || p.size() > 8) return false;
        uint32_t n = 0;
        for (char c : p) {
            int d = HexDigit(c);
            if (d < 0) return false;
            n = n * 16 + uint32_t(d);
        }
        v.type = kTypeDword;
        v.data = DwordData(n);
        return true;
    }
    if (p.substr(0, 4) == "hex:") {
        v.type = kTypeBinary;
        return ParseHexBytes(p.substr(4), v.data);
    }
    if (p.substr(0, 4) == "hex(") {
        std::size_t close = p.find("):");
        if (close == std::string_view::npos || close == 4 || close > 14) return false;
        uint32_t t = 0;
        for (char c : p.substr(4, close - 4)) {
            int d = HexDigit(c);
            if (d < 0) return false;
            t = t * 16 + uint32_t(d);
        }
        v.type = t;
        return ParseHexBytes(p.substr(close + 2), v.data);
    }
    return false;
}

// Fills `root` from the file text; returns false when a line was skipped.
bool ParseStore(std::string_view text, Key& root) {
    bool clean = true;
    Key* current = nullptr;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        TrimLeft(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            current = nullptr;
            if (line.back() != ']') {
                clean = false;
                continue;
            }
            std::string_view inner = line.substr(1, line.size() - 2);
            Key* k = &root;
            bool ok = true;
            while (!inner.empty()) {
                std::size_t sep = inner.find('\\');
                std::string name;
                if (!DecodeText(inner.substr(0, sep), name) || name.empty()) {
                    ok = false;
                    break;
                }
                Key* child = FindChild(*k, name);
                k = child ? child : AddChild(*k, name);
                if (sep == std::string_view::npos) break;
                inner.remove_prefix(sep + 1);
            }
            if (!ok) {
                clean = false;
                continue;
            }
            current = k;
            continue;
        }
        Value v;
        if (!current || !ParseValueLine(line, v)) {
            clean = false;
            continue;
        }
        if (Value* old = FindValue(*current, v.name)) {
            old->type = v.type;
            old->data = std::move(v.data);
        } else {
            current->values.push_back(std::move(v));
        }
    }
    return clean;
}

void WriteHexBytes(std::string& out, std::string_view data) {
    char buf[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
        if (i) out += ',';
        out += buf;
    }
}

void SerializeKey(const Key& key, std::string& path, std::string& out, bool isRoot) {
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
    }
    for (const auto& v : key.values) {
        out += '"';
        out += EncodeText(v.name, "");
        out += "\"=";
        if (v.type == kTypeString) {
            out += "sz:\"";
            out += EncodeText(v.data, "");
            out += '"';
        } else if (v.type == kTypeDword && v.data.size() == 4) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", DwordValue(v.data));
            out += buf;
        } else if (v.type == kTypeBinary) {
            out += "hex:";
            WriteHexBytes(out, v.data);
        } else {
            char buf[24];
            std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
            out += buf;
            WriteHexBytes(out, v.data);
        }
        out += '\n';
    }
    for (const auto& k : key.keys) {
        std::size_t mark = path.size();
        if (!isRoot) path += '\\';
        path += EncodeText(k->name, "\\[]");
        SerializeKey(*k, path, out, false);
        path.resize(mark);
    }
}

std::string SerializeStore(const Key& root) {
    std::string out = "# Settings of domora2 (vxeng settings store, UTF-8)\n";
    std::string path;
    SerializeKey(root, path, out, true);
    return out;
}

// ---- where the files are ------------------------------------------------------

std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file of the loaded object that holds `address`, from the list of
// loaded objects; empty for the program itself (the list names it so).
// dladdr waits for the loader's lock, which a library loading on another
// thread (the GLX driver, the printer library) holds for its whole load;
// the list is only locked while an object is added to it.
std::string LoadedObjectFile(uintptr_t address) {
    struct Search {
        uintptr_t address;
        std::string file;
    } search{address, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && s->address >= start && s->address - start < segment.p_memsz) {
                    s->file = info->dlpi_name ? info->dlpi_name : "";
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.file;
}

std::string ModuleFolder() {
    // The engine's file does not change while it is loaded.
    static const std::string folder = [] {
        const auto self = reinterpret_cast<uintptr_t>(&ModuleFolder);
        std::string file = LoadedObjectFile(self);
        if (file.empty()) {  // linked into the program: dladdr names the program
            Dl_info info{};
            if (!dladdr(reinterpret_cast<void*>(self), &info) || !info.dli_fname) return std::string();
            file = info.dli_fname;
        }
        const std::size_t slash = file.rfind('/');
        return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    }();
    return folder;
}

std::string UserFolder() {
    std::string dir = EnvValue("VXENG_USER_SETTINGS");
    if (!dir.empty()) return dir;
    std::string xdg = EnvValue("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/domora2";
    std::string home = EnvValue("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
    }
    return home + "/.config/domora2";
}

std::string MachineFile() {
    std::string dir = EnvValue("VXENG_MACHINE_SETTINGS");
    if (!dir.empty()) return dir + "/" + kStoreFileName;
    return MachineFileFor(ModuleFolder());
}

// ---- the loaded stores ---------------------------------------------------------

struct FileId {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0;
    long mtimeNsec = 0;
    bool operator==(const FileId&) const = default;
};

FileId IdOf(const std::string& file) {
    FileId id;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0) {
        id.present = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtimeSec = st.st_mtim.tv_sec;
        id.mtimeNsec = st.st_mtim.tv_nsec;
    }
    return id;
}

// One change of the user root, kept while a batch is open so that it can be
// made again on a tree read anew from the file.
struct Change {
    enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
    std::vector<std::string> path;
    std::string name;
    uint32_t type = 0;
    std::string data;
};

struct Store {
    bool loaded = false;
    std::string file;
    FileId id;
    bool damaged = false;  // lines were skipped while reading, or the file could not be read
    Key tree;
    // Changes of the open batch not written yet (user root only).
    std::vector<Change> pending;
};

// The machine root's store and the user root's. Never destroyed: a batch
// written at exit still finds them.
Store& StoreOf(Root root) {
    static NeverDestroyed<std::array<Store, 2>> stores;
    return (*stores)[root == kUserRoot ? 1 : 0];
}
int g_batchDepth = 0;
uint64_t g_storeWrites = 0;

// What became of the last user store found damaged, until it is told.
struct DamageReport {
    int32_t state = kStoreWhole;
    std::string file, kept;
};
DamageReport& Damage() {
    static NeverDestroyed<DamageReport> report;
    return *report;
}

int32_t Apply(Key& tree, const Change& c, bool& changed, bool* created);

bool ReadWholeFile(const std::string& file, std::string& text) {
    text.clear();
    int fd = OpenRegularForReading(file);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    ::close(fd);
    return true;
}

// Brings the root's tree up to date with its file.
Store& Refresh(Root root) {
    Store& s = StoreOf(root);
    std::string file = StoreFile(root);
    FileId id = IdOf(file);
    if (s.loaded && s.file == file && s.id == id) return s;
    s.file = file;
    s.tree = Key{};
    s.damaged = false;
    std::string text;
    if (id.present) {
        // A file that is there but cannot be read counts as damaged as a
        // whole: it is kept aside before the first write replaces it.
        const bool read = ReadWholeFile(file, text);
        s.damaged = !read || !ParseStore(text, s.tree);
    }
    if (root == kUserRoot && s.damaged) {
        Damage() = DamageReport{s.tree.keys.empty() && s.tree.values.empty() ? kStoreUnreadable : kStorePartly,
                                file, {}};
    } else if (root == kUserRoot && Damage().kept.empty()) {
        Damage() = DamageReport{};  // whole again before anything was kept: nothing to tell
    }
    s.id = id;
    s.loaded = true;
    // The open batch's changes stay in force over what another writer saved.
    for (const Change& c : s.pending) {
        bool changed = false;
        Apply(s.tree, c, changed, nullptr);
    }
    return s;
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// Keeps the damaged store file `file` under the first of settings.txt.bad,
// settings.txt.bad.2, settings.txt.bad.3, ... that is free: a file kept at
// an earlier damage is never replaced. The file takes the name as a second
// one (the store's own name is replaced in a moment); a file that takes no
// second name (a file system without links, a folder) is moved there, never
// over another file. The name it is kept under; empty when it could not be
// kept.
std::string KeepDamagedFile(const std::string& file) {
    constexpr int kNames = 1000;
    for (int n = 1; n <= kNames; ++n) {
        const std::string kept = file + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (::link(file.c_str(), kept.c_str()) == 0) return kept;
        if (errno == EEXIST) continue;
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::string();
        // A file system that cannot refuse to replace: the name is looked
        // at first.
        struct stat st;
        if (::lstat(kept.c_str(), &st) == 0) continue;
        if (errno == ENOENT && ::rename(file.c_str(), kept.c_str()) == 0) return kept;
        return std::string();
    }
    return std::string();
}

// Writes the store's tree to a temporary file beside it and renames it over
// the store file.
bool SaveStore(Store& s, int dirFd) {
    std::string text = SerializeStore(s.tree);
    std::string tmp = s.file + ".tmpXXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    std::string kept;
    // Keep the old file, with what could not be read, beside the new one.
    if (ok && s.damaged && s.id.present) kept = KeepDamagedFile(s.file);
    if (ok) ok = ::rename(tmp.c_str(), s.file.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (!kept.empty() && Damage().state != kStoreWhole && Damage().file == s.file) Damage().kept = kept;
    ::fsync(dirFd);
    ++g_storeWrites;
    s.id = IdOf(s.file);
    s.damaged = false;
    return true;
}

// Removes temporary files of writers that died before their rename; only
// called under the folder lock, when no writer can be at work.
void RemoveStaleTemporaries(int dirFd) {
    int fd = ::dup(dirFd);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) ::close(fd);
        return;
    }
    const std::string prefix = std::string(kStoreFileName) + ".tmp";
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(d);
}

// Makes one change on a tree: the status, and whether anything changed
// (and, creating a key, whether the key was new).
int32_t Apply(Key& tree, const Change& c, bool& changed, bool* created) {
    switch (c.kind) {
    case Change::kCreateKey: {
        Key* k = &tree;
        for (const auto& p : c.path) {
            Key* child = FindChild(*k, p);
            if (!child) {
                child = AddChild(*k, p);
                changed = true;
                if (created) *created = true;
            }
            k = child;
        }
        return kStatusOk;
    }
    case Change::kDeleteKey: {
        if (c.path.empty()) return kStatusAccessDenied;
        std::vector<std::string> parentPath(c.path.begin(), c.path.end() - 1);
        Key* parent = FindPath(tree, parentPath);
        Key* k = parent ? FindChild(*parent, c.path.back()) : nullptr;
        if (!k) return kStatusNotFound;
        if (!k->keys.empty()) return kStatusAccessDenied;
        std::erase_if(parent->keys, [&](const std::unique_ptr<Key>& p) { return p.get() == k; });
        changed = true;
        return kStatusOk;
    }
    case Change::kSetValue: {
        Key* k = FindPath(tree, c.path);
        if (!k) return kStatusKeyDeleted;
        Value* v = FindValue(*k, c.name);
        if (v && v->type == c.type && v->data == c.data) return kStatusOk;
        if (v) {
            v->type = c.type;
            v->data = c.data;
        } else {
            k->values.push_back(Value{c.name, c.type, c.data});
        }
        changed = true;
        return kStatusOk;
    }
    case Change::kDeleteValue: {
        Key* k = FindPath(tree, c.path);
        if (!k) return kStatusKeyDeleted;
        auto before = k->values.size();
        std::erase_if(k->values, [&](const Value& v) { return SameName(v.name, c.name); });
        if (k->values.size() == before) return kStatusNotFound;
        changed = true;
        return kStatusOk;
    }
    }
    return kStatusInvalidParameter;
}

// Runs `work(store)` under the lock of the user root's folder (the store
// read anew when another writer changed the file); false when the folder
// cannot be made or opened.
template <class F>
bool UnderFolderLock(F&& work) {
    std::string file = StoreFile(kUserRoot);
    std::string dir = file.substr(0, file.rfind('/'));
    if (!MakeFolders(dir)) return false;
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    while (::flock(dirFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    RemoveStaleTemporaries(dirFd);
    work(Refresh(kUserRoot), dirFd);
    ::flock(dirFd, LOCK_UN);
    ::close(dirFd);
    return true;
}

// Makes the change on the user root's tree. Outside a batch the tree is
// saved at once under the folder lock when the change changed anything;
// inside one the change waits in the batch for its end.
int32_t Modify(Root root, const Change& change, bool* created = nullptr) {
    if (root != kUserRoot) return kStatusAccessDenied;
    bool changed = false;
    if (g_batchDepth > 0) {
        Store& s = Refresh(root);
        int32_t status = Apply(s.tree, change, changed, created);
        if (status == kStatusOk && changed) {
            try {
                s.pending.push_back(change);
            } catch (const std::bad_alloc&) {
                s.loaded = false;  // the tree is read again without the change
                return kStatusCantWrite;
            }
        }
        return status;
    }
    int32_t status = kStatusCantWrite;
    if (!UnderFolderLock([&](Store& s, int dirFd) {
            status = Apply(s.tree, change, changed, created);
            if (status == kStatusOk && changed && !SaveStore(s, dirFd)) {
                s.loaded = false;  // the tree no longer matches the file: read it again
                status = kStatusCantWrite;
            }
        }))
        return kStatusCantWrite;
    return status;
}

// Writes what the batch changed, once; the status.
int32_t WritePending() {
    Store& user = StoreOf(kUserRoot);
    if (user.pending.empty()) return kStatusOk;
    int32_t status = kStatusCantWrite;
    UnderFolderLock([&](Store& s, int dirFd) {
        // Refresh made the batch's changes again over a file another writer
        // saved meanwhile.
        if (SaveStore(s, dirFd)) status = kStatusOk;
    });
    user.pending.clear();
    if (status != kStatusOk) user.loaded = false;  // what was not written is dropped
    return status;
}

// A batch still open when the process ends is written then. Registered by the
// first batch, so a process that never opens one runs nothing at exit.
void WriteBatchAtExit() {
    if (g_batchDepth > 0) {
        g_batchDepth = 0;
        WritePending();
    }
}

// ---- handles -------------------------------------------------------------------

struct OpenKeyEntry {
    Root root;
    std::vector<std::string> path;
};

std::unordered_map<Handle, OpenKeyEntry>& Handles() {
    static NeverDestroyed<std::unordered_map<Handle, OpenKeyEntry>> handles;
    return *handles;
}
Handle g_nextHandle = 0x100;

const OpenKeyEntry* Lookup(Handle h, OpenKeyEntry& scratch) {
    if (h == kUserRootHandle || h == kMachineRootHandle) {
        scratch.root = h == kUserRootHandle ? kUserRoot : kMachineRoot;
        scratch.path.clear();
        return &scratch;
    }
    auto it = Handles().find(h);
    return it == Handles().end() ? nullptr : &it->second;
}

Handle NewHandle() {
    for (;;) {
        Handle h = g_nextHandle;
        g_nextHandle += 4;
        if (g_nextHandle >= 0x7ffffff0u) g_nextHandle = 0x100;
        if (!Handles().count(h)) return h;
    }
}

// Runs `read` on the key of an open handle.
template <class F>
int32_t ReadKey(Handle h, F&& read) {
    OpenKeyEntry scratch;
    const OpenKeyEntry* e = Lookup(h, scratch);
    if (!e) return kStatusInvalidHandle;
    Store& s = Refresh(e->root);
    Key* k = FindPath(s.tree, e->path);
    if (!k) return kStatusKeyDeleted;
    return read(*k);
}

// Makes a change of the key of an open handle (path filled in), in the
// user root only.
int32_t ChangeKey(Handle h, Change change) {
    OpenKeyEntry scratch;
    const OpenKeyEntry* e = Lookup(h, scratch);
    if (!e) return kStatusInvalidHandle;
    if (e->root != kUserRoot) return kStatusAccessDenied;
    change.path = e->path;
    return Modify(kUserRoot, change);
}

}  // namespace

std::string DwordData(uint32_t value) {
    std::string bytes(4, '\0');
    for (int b = 0; b < 4; ++b) bytes[b] = char((value >> (8 * b)) & 0xff);
    return bytes;
}

uint32_t DwordValue(std::string_view data) {
    if (data.size() < 4) return 0;
    uint32_t n = 0;
    for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(data[b]);
    return n;
}

std::string InstalledDataFolderFor(const std::string& moduleFolder) {
    if (moduleFolder.empty()) return {};
    // The module's folder is <prefix>/lib/domora2 (the program's private
    // library folder) or <prefix>/lib: step up over it by name, so that a
    // symbolic link in the path still leads to the prefix it names.
    std::string prefix = moduleFolder;
    auto up = [&prefix] {
        while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
        const std::size_t slash = prefix.rfind('/');
        const std::string last = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
        if (slash == std::string::npos) prefix = ".";
        else prefix.resize(slash == 0 ? 1 : slash);
        return last;
    };
    if (up() == "domora2") up();
    std::string folder = (prefix == "/" ? std::string() : prefix) + "/share/domora2";
    return FileExists(folder + "/ret_code.dat") ? folder : std::string();
}

std::string InstalledDataFolder() { return InstalledDataFolderFor(ModuleFolder()); }

std::string EngineModuleFolder() { return ModuleFolder(); }

std::string MachineFileFor(const std::string& moduleFolder) {
    std::string beside = moduleFolder + "/machine-settings/" + kStoreFileName;
    if (FileExists(beside)) return beside;
    // An installed engine keeps to its own installation, even while the
    // build it was made from is still on the disk.
    const std::string installed = InstalledDataFolderFor(moduleFolder);
    if (!installed.empty()) return installed + "/machine-settings/" + kStoreFileName;
#ifdef VX_BUILD_DIR
    return std::string(VX_BUILD_DIR) + "/machine-settings/" + kStoreFileName;
#else
    return beside;
#endif
}

std::string StoreFile(Root root) {
    if (root == kUserRoot) return UserFolder() + "/" + kStoreFileName;
    return MachineFile();
}

int32_t OpenKey(Root root, std::string_view path, bool create, Handle* out, bool* created) {
    if (created) *created = false;
    if (!out) return kStatusInvalidParameter;
    *out = 0;
    std::vector<std::string> parts = SplitPath(path);
    bool isNew = false;
    Store& s = Refresh(root);
    if (!FindPath(s.tree, parts)) {
        if (!create) return kStatusNotFound;
        Change c{Change::kCreateKey, parts, {}, 0, {}};
        int32_t status = Modify(root, c, &isNew);
        if (status != kStatusOk) return status;
    }
    Handle h = NewHandle();
    Handles()[h] = OpenKeyEntry{root, std::move(parts)};
    *out = h;
    if (created) *created = isNew;
    return kStatusOk;
}

int32_t CloseKey(Handle key) {
    if (key == kUserRootHandle || key == kMachineRootHandle) return kStatusOk;
    return Handles().erase(key) ? kStatusOk : kStatusInvalidHandle;
}

bool KeyExists(Root root, std::string_view path) { return FindPath(Refresh(root).tree, SplitPath(path)) != nullptr; }

int32_t DeleteKey(Root root, std::string_view path) {
    std::vector<std::string> parts = SplitPath(path);
    if (parts.empty()) return kStatusAccessDenied;  // never the root itself
    if (!FindPath(Refresh(root).tree, parts)) return kStatusNotFound;
    return Modify(root, Change{Change::kDeleteKey, std::move(parts), {}, 0, {}});
}

int32_t SetValue(Handle key, std::string_view name, uint32_t type, std::string_view data) {
    return ChangeKey(key, Change{Change::kSetValue, {}, std::string(name), type, std::string(data)});
}

int32_t GetValue(Handle key, std::string_view name, uint32_t* type, std::string* data) {
    return ReadKey(key, [&](Key& k) -> int32_t {
        Value* v = FindValue(k, name);
        if (!v) return kStatusNotFound;
        if (type) *type = v->type;
        if (data) *data = v->data;
        return kStatusOk;
    });
}

int32_t DeleteValue(Handle key, std::string_view name) {
    return ChangeKey(key, Change{Change::kDeleteValue, {}, std::string(name), 0, {}});
}

int32_t EnumKey(Handle key, int32_t index, std::string* name) {
    return ReadKey(key, [&](Key& k) -> int32_t {
        if (index < 0 || std::size_t(index) >= k.keys.size()) return kStatusNoMoreItems;
        if (name) *name = k.keys[std::size_t(index)]->name;
        return kStatusOk;
    });
}

int32_t EnumValue(Handle key, int32_t index, std::string* name, uint32_t* type, std::string* data) {
    return ReadKey(key, [&](Key& k) -> int32_t {
        if (index < 0 || std::size_t(index) >= k.values.size()) return kStatusNoMoreItems;
        const Value& v = k.values[std::size_t(index)];
        if (name) *name = v.name;
        if (type) *type = v.type;
        if (data) *data = v.data;
        return kStatusOk;
    });
}

std::size_t OpenHandleCount() { return Handles().size(); }

void BeginBatch() {
    [[maybe_unused]] static const bool registered = std::atexit(WriteBatchAtExit) == 0;
    ++g_batchDepth;
}

int32_t EndBatch() {
    if (g_batchDepth == 0) return kStatusOk;
    if (--g_batchDepth > 0) return kStatusOk;
    return WritePending();
}

bool InBatch() { return g_batchDepth > 0; }

uint64_t StoreWriteCount() { return g_storeWrites; }

int32_t TakeDamageReport(std::string* file, std::string* kept) {
    DamageReport& d = Damage();
    const int32_t state = d.state;
    if (file) *file = d.file;
    if (kept) *kept = d.kept;
    if (!d.kept.empty()) d = DamageReport{};
    return state;
}

}  // namespace vx::keytree
