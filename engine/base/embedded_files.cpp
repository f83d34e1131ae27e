#include "base/embedded_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>

#include "base/copy_names.h"
#include "base/file.h"
#include "base/file_owners.h"
#include "base/lha.h"
#include "base/search_path.h"
#include "base/used_files.h"
#include "platform/cp932.h"
#include "platform/open_file.h"
#include "platform/path.h"
#include "base/boundary.h"

namespace vx {

namespace {

constexpr int32_t kMaxEntryName = 1024;
constexpr std::size_t kMaxSafeName = 200;

// Valid second byte of a CP932 double-byte character.
bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

bool plainAscii(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '/' && c != '\\' && c != ':'; }

// A double-byte character that decodes and holds no separator once decoded.
bool decodes(const char* pair) {
    std::string utf8;
    return Cp932ToUtf8(std::string_view(pair, 2), utf8) && utf8.find_first_of("/\\") == std::string::npos &&
           !utf8.empty();
}

std::string foldName(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (Cp932IsLead(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
        else if (c == '/') out[i] = '\\';
    }
    return out;
}

// The name with "_k" before its extension.
std::string numberedName(const std::string& base, int k) {
    std::size_t dot = Cp932FindLast(base, '.');
    std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
    std::string suffix = "_" + std::to_string(k);
    stem.resize(Cp932FitLength(stem, kMaxSafeName - std::min(kMaxSafeName, suffix.size() + ext.size())));
    return stem + suffix + ext;
}

struct SourceFile {
    std::vector<uint8_t> data;
    uint32_t mtime = 0;
};

// Reads the whole file; its size is what the file really holds. A failure
// leaves the system's reason in `error` (EIO when it told none; 0 for a
// file whose size changed while it was read, which told none either).
int32_t readSource(const std::string& path, SourceFile& out, int& error) {
    errno = 0;
    const int fd = OpenRegularForReading(NativePath(path));
    error = errno != 0 ? errno : EIO;
    if (fd < 0) return VXE_CANNOT_OPEN;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = errno != 0 ? errno : EIO;
        return VXE_SHORT_READ;
    }
    error = EFBIG;
    if (st.st_size > INT32_MAX - 64) return VXE_SHORT_WRITE;  // cannot be carried in a 32-bit size
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    try {
        out.data.resize(size);
    } catch (const std::bad_alloc&) {
        return VXE_NOMEM;
    }
    if (g_beforeReadIntoMemory) g_beforeReadIntoMemory(fd);
    // Exactly the size taken, and nothing after it: a file that shrinks or
    // grows meanwhile is not whole.
    std::size_t got = 0;
    char extra = 0;
    for (;;) {
        const bool past = got == size;
        const ssize_t n = past ? ::read(fd, &extra, 1) : ::read(fd, out.data.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno != 0 ? errno : EIO;
            return VXE_SHORT_READ;
        }
        if (n == 0 && past) break;
        if (n == 0 || past) {
            error = 0;
            return VXE_SHORT_READ;
        }
        got += static_cast<std::size_t>(n);
    }
    error = 0;
    out.mtime = static_cast<uint32_t>(st.st_mtime);
    return 0;
}

// The file a name leads to as it stands (a whole path to a file there), as
// CopySource tells files apart; empty for any other name.
std::string SourceAsItStands(const std::string& name) {
    struct stat st;
    if (!IsAbsoluteName(name) || ::stat(NativePath(name).c_str(), &st) != 0) return std::string();
    return CopySource(name, true);
}

class BlockWriter {
public:
    BlockWriter(Vxc_File& f, bool pack, std::vector<std::string>* storedNames, const BlockNaming* naming,
                std::vector<bool>* withBytes)
        : m_f(f), m_pack(pack), m_storedNames(storedNames), m_naming(naming), m_withBytes(withBytes) {
        if (storedNames)
            for (const std::string& n : *storedNames) m_taken.push_back(foldName(n));
        if (naming)
            for (const std::string& n : naming->kept)
                m_kept.emplace_back(foldName(PathBaseName(n)), SourceAsItStands(n));
    }

    int32_t write(const std::vector<std::string>& names) {
        if (names.size() > static_cast<std::size_t>(INT32_MAX)) return VXE_SHORT_WRITE;
        if (m_f.writeInt32(static_cast<int32_t>(names.size())) < 0) return VXE_SHORT_WRITE;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool unread = flagAt(m_naming ? &m_naming->unread : nullptr, i);
            const bool ownedOnly = flagAt(m_naming ? &m_naming->ownedOnly : nullptr, i);
            bool bytes = false;
            int32_t r = unread ? emptyEntry(names[i]) : entry(names[i], ownedOnly, bytes);
            if (r < 0) return r;
            if (m_withBytes) m_withBytes->push_back(bytes);
        }
        return 0;
    }

private:
    static bool flagAt(const std::vector<bool>* flags, std::size_t i) { return flags && i < flags->size() && (*flags)[i]; }

    CarriedKind kind() const { return m_naming ? m_naming->kind : CarriedKind::Any; }

    // Whether the carried file `source` may not be named `candidate`: the
    // block has it already for another file, or a name the scene keeps
    // uncarried would find it there (but a name that is that file).
    bool refused(const std::string& candidate, const std::string& source) const {
        const std::string folded = foldName(candidate);
        if (std::find(m_taken.begin(), m_taken.end(), folded) != m_taken.end()) return true;
        for (const auto& [base, file] : m_kept)
            if (base == folded && (file.empty() || file != source)) return true;
        return false;
    }

    // A distinct stored name for the file; the same file named twice (by
    // another spelling too) keeps its first name. Files are told apart as
    // they lie on the disk: two names that differ only in letter case are
    // two files wherever the disk keeps both.
    std::string chooseName(const std::string& name, const std::string& source) {
        for (const auto& [src, stored] : m_sources)
            if (src == source) return stored;
        std::string base = EmbeddedSafeName(name);
        std::string candidate = base;
        for (int k = 2; refused(candidate, source); ++k) candidate = numberedName(base, k);
        m_taken.push_back(foldName(candidate));
        m_sources.emplace_back(source, candidate);
        return candidate;
    }

    // A file the scene holds unread: named, never looked up, carried empty.
    int32_t emptyEntry(const std::string& name) {
        const std::string stored = EmbeddedSafeName(name);
        if (m_storedNames) m_storedNames->push_back(stored);
        if (m_f.writeString(stored) < 0 || m_f.writeInt32(0) < 0) return VXE_SHORT_WRITE;
        return 0;
    }

    // The bytes of the file the scene names `name`: the file its name finds
    // on the disk (unless `ownedOnly`), else what its owners hold. True with
    // `resolved` the file found (the name itself when its owners gave it);
    // false when there is none (not noted), or after noting why it cannot
    // be carried.
    bool bytesOf(const std::string& name, bool ownedOnly, std::string& resolved, SourceFile& src, int32_t& fatal) {
        resolved = name;
        if (!ownedOnly && ResolveFilePath(resolved) != 0) {
            // A file that cannot be read whole is noted and carried empty:
            // the writer goes on, so that every such file is named, and the
            // scene writer fails at the end.
            int error = 0;
            if (int32_t r = readSource(resolved, src, error); r < 0) {
                if (r == VXE_NOMEM) fatal = r;
                NoteUncarriedFile(resolved, r, error);
                return false;
            }
        } else if (HasFileOwner(name)) {
            resolved = name;
            int error = 0;
            if (int32_t r = ReadOwnedFile(name, src.data, error); r < 0) {
                if (r == VXE_NOMEM) fatal = r;
                NoteUncarriedFile(name, r, error);
                return false;
            }
            src.mtime = 0;
        } else {
            return false;
        }
        // Bytes that are not the whole file of the block's kind (a sound cut
        // short) are not carried as if they were the file.
        if (!WholeFileOfKind(src.data.data(), src.data.size(), kind())) {
            NoteUncarriedFile(resolved, VXE_DAMAGED, 0);
            return false;
        }
        return true;
    }

    int32_t entry(const std::string& name, bool ownedOnly, bool& withBytes) {
        // What is only its owners' is told apart by its name: another file
        // of its base name is not its file.
        const std::string source = ownedOnly ? "=" + name : CopySource(name, false);
        const auto known = std::find_if(m_sources.begin(), m_sources.end(),
                                        [&source](const auto& s) { return s.first == source; });
        const bool named = known != m_sources.end();
        std::string stored = chooseName(name, source);
        if (m_storedNames) m_storedNames->push_back(stored);
        if (m_f.writeString(stored) < 0) return VXE_SHORT_WRITE;

        std::string resolved;
        SourceFile src;
        int32_t fatal = 0;
        bool found = bytesOf(name, ownedOnly, resolved, src, fatal);
        if (fatal < 0) return fatal;
        if (!found) src = SourceFile();
        const std::vector<uint8_t>* payload = &src.data;
        std::vector<uint8_t> archive;
        if (found && m_pack) {
            try {
                if (!LhaPackMember(archive, stored, src.data.data(), src.data.size(), src.mtime))
                    return VXE_SHORT_WRITE;
            } catch (const std::bad_alloc&) {
                return VXE_NOMEM;
            }
            payload = &archive;
        }
        if (payload->size() > static_cast<std::size_t>(INT32_MAX)) return VXE_SHORT_WRITE;
        int32_t size = static_cast<int32_t>(payload->size());
        if (m_f.writeInt32(size) < 0) return VXE_SHORT_WRITE;
        if (size > 0 && m_f.writeBytes(payload->data(), size) < 0) return VXE_SHORT_WRITE;
        withBytes = found;
        if (!found) return 0;
        std::vector<CarriedFile>& carried = CarriedFiles();
        if (!named) {
            carried.push_back({resolved, stored, kind(), {}, FileDigest(src.data.data(), src.data.size())});
            carried.back().held.push_back(name);
        } else {
            // The same file by another name: that name is its too.
            for (CarriedFile& c : carried)
                if (c.name == stored && std::find(c.held.begin(), c.held.end(), name) == c.held.end())
                    c.held.push_back(name);
        }
        return 0;
    }

    Vxc_File& m_f;
    bool m_pack;
    std::vector<std::string>* m_storedNames;
    const BlockNaming* m_naming;
    std::vector<bool>* m_withBytes;
    std::vector<std::string> m_taken;
    // The names kept uncarried: each one's base name folded, and the file it
    // leads to as it stands (empty: none).
    std::vector<std::pair<std::string, std::string>> m_kept;
    std::vector<std::pair<std::string, std::string>> m_sources;
};

uint32_t le32At(const uint8_t* d, std::size_t at) {
    return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

// A bitmap holds what its headers announce: the file size its file header
// gives (0 gives none) and the pixel data from the offset it gives on, as
// long as the picture's header (the plain kind or the old short kind)
// describes it: the rows of an uncompressed picture, the stated image size
// of a compressed one.
bool wholeBitmap(const uint8_t* d, uint64_t n) {
    if (n < 18 || d[0] != 'B' || d[1] != 'M') return false;
    if (le32At(d, 2) > n) return false;
    const uint64_t offset = le32At(d, 10), info = le32At(d, 14);
    if (14 + info > n) return false;
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0, imageSize = 0;
    if (info == 12) {
        width = int64_t{d[18]} | int64_t{d[19]} << 8;
        height = static_cast<int16_t>(d[20] | d[21] << 8);
        bits = d[24] | d[25] << 8;
    } else if (info >= 40) {
        width = static_cast<int32_t>(le32At(d, 18));
        height = static_cast<int32_t>(le32At(d, 22));
        bits = d[28] | d[29] << 8;
        compression = le32At(d, 30);
        imageSize = le32At(d, 34);
    } else {
        return false;
    }
    if (width <= 0 || height == 0) return false;
    constexpr uint32_t kPlain = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression == kPlain || compression == kBitFields || compression == kAlphaBitFields) {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
        const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
        const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
        return offset <= n && stride * rows <= n - offset;
    }
    // Run-length or other coded pixels: as many bytes as the header states.
    return imageSize > 0 && offset <= n && imageSize <= n - offset;
}

// A wave holds what its RIFF header announces, and every chunk in it what
// its own header announces. Bytes may follow the RIFF's end (tags some
// programs append); the pad byte after a last chunk of odd size may be
// left off, as many programs do.
bool wholeWave(const uint8_t* d, uint64_t n) {
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return false;
    const uint64_t end = uint64_t{le32At(d, 4)} + 8;
    if (end < 12) return false;
    uint64_t at = 12;
    while (at + 8 <= end && at + 8 <= n) {
        const uint64_t size = le32At(d, static_cast<std::size_t>(at) + 4);
        const uint64_t chunkEnd = at + 8 + size;
        if (chunkEnd > end || chunkEnd > n) return false;
        at = chunkEnd + (size & 1);
    }
    // Past the bytes only by the last chunk's pad byte.
    return end <= n || (end == n + 1 && at == end);
}

std::string joinFolder(const char* folder, const std::string& name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
    return out + name;
}

// Whether the folder (stored form) is there to take files out into.
bool folderThere(const char* folder) {
    struct stat st;
    return folder && *folder && ::stat(NativePath(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool WholeFileOfKind(const uint8_t* d, std::size_t n, CarriedKind kind) {
    switch (kind) {
    case CarriedKind::Any: return true;
    case CarriedKind::Picture: return wholeBitmap(d, n);
    case CarriedKind::Sound: return wholeWave(d, n);
    }
    return false;
}

int& CarriedWriteRefusal() {
    static int error = 0;
    return error;
}

std::vector<UncarriedFile>& UncarriedFiles() {
    static std::vector<UncarriedFile> files;
    return files;
}

std::vector<CarriedFile>& CarriedFiles() {
    static std::vector<CarriedFile> files;
    return files;
}

void NoteUncarriedFile(const std::string& file, int32_t code, int error) {
    for (const UncarriedFile& f : UncarriedFiles())
        if (f.file == file) return;
    UncarriedFiles().push_back({file, code, error});
}

bool EmbedPacking(int32_t flags) {
    return ((flags & kSaveEmbedImages) && (flags & kSavePackImages)) ||
           ((flags & kSaveEmbedSounds) && (flags & kSavePackSounds));
}

std::string EmbeddedSafeName(std::string_view name) {
    // The part after the last separator that is a character of its own.
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (Cp932IsLead(c) && i + 1 < name.size() && isTrail(static_cast<unsigned char>(name[i + 1]))) {
            i += 2;
            continue;
        }
        if (c == '\\' || c == '/') start = i + 1;
        ++i;
    }
    std::string out;
    for (std::size_t i = start; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (Cp932IsLead(c) && i + 1 < name.size() && isTrail(static_cast<unsigned char>(name[i + 1]))) {
            if (decodes(name.data() + i)) out.append(name.data() + i, 2);
            else out += "__";
            i += 2;
            continue;
        }
        bool keep = plainAscii(c) || (c >= 0xA1 && c <= 0xDF);  // half-width katakana
        out += keep ? static_cast<char>(c) : '_';
        ++i;
    }
    out.resize(Cp932FitLength(out, kMaxSafeName));
    if (out.find_first_not_of('.') == std::string::npos) std::replace(out.begin(), out.end(), '.', '_');
    if (out.empty()) out = "_";
    return out;
}

int32_t WriteEmbeddedFiles(Vxc_File& f, const std::vector<std::string>& names, int32_t saveFlags,
                           std::vector<std::string>* storedNames, const BlockNaming* naming,
                           std::vector<bool>* withBytes) {
    return BlockWriter(f, EmbedPacking(saveFlags), storedNames, naming, withBytes).write(names);
}

int32_t WriteEmbeddedFilesV8(Vxc_File& f, const std::vector<std::string>& names,
                             std::vector<std::string>* storedNames, const BlockNaming* naming,
                             std::vector<bool>* withBytes) {
    return BlockWriter(f, false, storedNames, naming, withBytes).write(names);
}

int32_t ReadEmbeddedFiles(Vxc_File& f, std::vector<std::string>* extracted, std::vector<DamagedEntry>* damaged,
                          CarriedKind kind, std::vector<CarriedEntry>* entries) {
    const char* folder = SearchPathGet(0, 0);
    // A folder that is not there is never made: nothing goes anywhere else.
    const bool into = folderThere(folder);
    int32_t count = 0;
    if (int32_t r = f.readInt32(count); r < 0) return r;
    if (count < 0) return VXE_DAMAGED;
    // Every entry takes at least its name length and its size.
    if (static_cast<int64_t>(count) * 8 > f.recordRemaining()) return VXE_SHORT_READ;
    // One whole file of the block: taken out when it can be, else passed
    // over and named (with `damaged`).
    const auto takeOut = [&](const std::string& name, const std::vector<uint8_t>& data, uint32_t mtime) -> int32_t {
        CarriedEntry met{name, FileDigest(data.data(), data.size()), false};
        int32_t r = VXE_CANNOT_OPEN;
        if (into) {
            // A file its disk refuses is named after the load, not by a box
            // of its own (without `damaged` the caller's code tells).
            std::optional<SilentReportScope> silent;
            if (damaged) silent.emplace();
            Vxc_File out(joinFolder(folder, name).c_str(), "wb");
            r = !out.isOpen() ? VXE_CANNOT_OPEN
                : (!data.empty() && out.writeBytes(data.data(), static_cast<int32_t>(data.size())) < 0) ||
                          out.close() < 0
                    ? VXE_SHORT_WRITE
                    : 0;
            // The member's time stamp, as archivers restore it (best effort).
            if (r == 0 && mtime) {
                struct timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
                ::utimensat(AT_FDCWD, out.nativePath().c_str(), times, 0);
            }
        }
        met.takenOut = r == 0;
        if (into && r < 0 && CarriedWriteRefusal() == 0) CarriedWriteRefusal() = LastWriteError();
        if (entries) entries->push_back(met);
        if (r == 0) {
            if (extracted) extracted->push_back(name);
            return 0;
        }
        // Not taken out (no folder, or none there, or its disk refused the
        // file: no part of it is left): never into another folder of the
        // search paths, where it would go over a file of the user's.
        if (!damaged) return r;
        damaged->push_back(DamagedEntry{name, VXE_CANNOT_OPEN});
        return 0;
    };
    for (int32_t i = 0; i < count; ++i) {
        int32_t len = 0;
        if (int32_t r = f.readInt32(len); r < 0) return r;
        if (len < 0 || len > kMaxEntryName) return VXE_DAMAGED;
        if (len + 4 > f.recordRemaining()) return VXE_SHORT_READ;
        std::string name(static_cast<std::size_t>(len), '\0');
        if (int32_t r = f.readBytes(name.data(), len); r < 0) return r;
        int32_t size = 0;
        if (int32_t r = f.readInt32(size); r < 0) return r;
        if (size < 0) return VXE_DAMAGED;
        if (size > f.recordRemaining()) return VXE_SHORT_READ;
        if (size == 0) continue;

        std::vector<uint8_t> data;
        try {
            data.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return VXE_NOMEM;
        }
        if (int32_t r = f.readBytes(data.data(), size); r < 0) return r;
        std::string safe = EmbeddedSafeName(name);
        if (!into && !damaged) return VXE_CANNOT_OPEN;

        // An entry that cannot be taken out as what it claims to be (a
        // damaged archive, or bytes that are neither an archive nor the
        // whole file) is never written out as if it were the file.
        if (LhaIsArchive(data.data(), data.size())) {
            // Each member, too, is taken out only when whole.
            int32_t failed = 0;
            int32_t r = LhaReadMembers(data.data(), data.size(),
                                       [&](const std::string& member, std::vector<uint8_t>& bytes, uint32_t mtime) {
                                           if (failed < 0) return;
                                           if (damaged && !WholeFileOfKind(bytes.data(), bytes.size(), kind)) {
                                               damaged->push_back(DamagedEntry{member, VXE_DAMAGED});
                                               return;
                                           }
                                           failed = takeOut(member, bytes, mtime);
                                       });
            if (failed < 0) return failed;
            if (r < 0) {
                if (r != VXE_SHORT_READ || !damaged) return r;
                damaged->push_back(DamagedEntry{safe, r});
            }
            continue;
        }
        if (!WholeFileOfKind(data.data(), data.size(), kind)) {
            if (!damaged) return VXE_DAMAGED;
            damaged->push_back(DamagedEntry{safe, VXE_DAMAGED});
            continue;
        }
        if (int32_t r = takeOut(safe, data, 0); r < 0) return r;
    }
    return 0;
}

int32_t CollectSoundFiles(std::vector<std::string>& out) {
    out.clear();
    if (!g_usedFileSeams.forEachUsedActionSound) return 0;
    g_usedFileSeams.forEachUsedActionSound(
        [](std::string& fileName, int32_t on, void* context) {
            auto& list = *static_cast<std::vector<std::string>*>(context);
            if (!on || fileName.empty()) return;
            std::string resolved = fileName;  // the action keeps its stored name
            if (!ResolveFilePath(resolved)) return;
            if (std::find(list.begin(), list.end(), resolved) == list.end()) list.push_back(resolved);
        },
        &out);
    return static_cast<int32_t>(out.size());
}

}  // namespace vx
