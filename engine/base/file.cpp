#include "base/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>

#include "platform/cp932.h"
#include "platform/open_file.h"
#include "platform/path.h"
#include "platform/temp_folder.h"
#include "base/boundary.h"
#include "base/work_pool.h"
#include "vxeng_api.h"

using namespace vx;

int64_t vx::g_maxInMemoryRead = int64_t{256} << 20;
void (*vx::g_beforeReadIntoMemory)(int fd) = nullptr;

namespace {

// The system's error number of the last write it refused (see
// Vxi_GetLastWriteError); cleared when a writer opens.
std::atomic<int> g_lastWriteError{0};

// Right after a system call that failed to write or make a file.
void NoteWriteError() { g_lastWriteError = errno != 0 ? errno : EIO; }

bool modeWrites(const char* mode) {
    return std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+');
}

// Mode bits a new file gets from the process's file-creation mask.
mode_t defaultFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool copyInto(int fd, const char* from) {
    int in = OpenRegularForReading(from);
    if (in < 0) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(fd, buf + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    return ok;
}

// Temporary files of writers: ".vxtmp-<pid>-XXXXXX" in the target's folder,
// held under an exclusive flock(2) lock by the writer for as long as it has
// the file open. The lock goes with the process, so a file found unlocked
// whose process is gone (or is this process, which holds every one of its
// own) belongs to a writer that was killed half way. The host names and
// locks the temporary files it makes beside its targets the same way.
constexpr char kTempPrefix[] = ".vxtmp-";
// The host's stand-in folders beside a target (an output written under a
// name of its own first, with the pictures beside it, then moved to the
// target's name): ".vxdir-<pid>-XXXXXX", made with mkdtemp and held under
// the same lock on the folder while in use.
constexpr char kStandInPrefix[] = ".vxdir-";

// The writer's process id in a name "<prefix><pid>-XXXXXX"; 0 when the name
// is not of that form.
pid_t WriterPid(const char* name, const char* prefixText) {
    const std::size_t prefix = std::strlen(prefixText);
    if (std::strncmp(name, prefixText, prefix) != 0) return 0;
    const char* p = name + prefix;
    long long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < INT32_MAX) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || std::strlen(p + 1) != 6 || pid <= 0 || pid > INT32_MAX) return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The mount a descriptor's file lies on: the system's mount id (statx, else
// the mnt_id line of /proc/self/fdinfo); false when neither tells.
bool MountOf(int fd, uint64_t& id) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
        id = sx.stx_mnt_id;
        return true;
    }
    const std::string info = "/proc/self/fdinfo/" + std::to_string(fd);
    const int in = ::open(info.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char text[1024];
    const ssize_t n = ::read(in, text, sizeof text - 1);
    ::close(in);
    if (n <= 0) return false;
    text[n] = 0;
    const char* at = std::strstr(text, "\nmnt_id:");
    if (!at) return false;
    char* end = nullptr;
    id = std::strtoull(at + 8, &end, 10);
    return end != at + 8;
}

// True when the folder open as `inner` lies on the same mount as the folder
// open as `outer`, so that it is no mount point (a bind mount of the same
// file system shares its device number with the folder it is mounted in,
// not its mount). False when either cannot be told.
bool SameMount(int outer, int inner) {
    uint64_t a = 0, b = 0;
    return MountOf(outer, a) && MountOf(inner, b) && a == b;
}

// Empties the folder open as `fd` (on the device `dev`) of what this user
// owns in it: files and links go (a link is removed, never followed),
// folders are emptied in turn, at most `depth` levels further down, and go
// when empty. Anything of another owner or another kind, and another file
// system or any mount point inside (a bind mount of the same file system
// too), stays. True when the folder is empty afterwards.
bool EmptyOwnFolder(int fd, dev_t dev, int depth) {
    const int scanFd = ::dup(fd);
    DIR* d = scanFd >= 0 ? ::fdopendir(scanFd) : nullptr;
    if (!d) {
        if (scanFd >= 0) ::close(scanFd);
        return false;
    }
    const uid_t me = ::geteuid();
    bool empty = true;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        bool gone = false;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == me && st.st_dev == dev) {
            if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
                gone = ::unlinkat(fd, e->d_name, 0) == 0;
            } else if (S_ISDIR(st.st_mode) && depth > 0) {
                const int sub = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                struct stat opened;
                gone = sub >= 0 && ::fstat(sub, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == dev &&
                       SameMount(fd, sub) && EmptyOwnFolder(sub, dev, depth - 1) &&
                       ::unlinkat(fd, e->d_name, AT_REMOVEDIR) == 0;
                if (sub >= 0) ::close(sub);
            }
        }
        if (!gone) empty = false;
    }
    ::closedir(d);
    return empty;
}

// Removes the temporary files in `folder` ("" the current one) that writers
// killed half way left behind: ours (same owner), unlocked, and of a process
// that no longer runs. A file whose writer may still be at work stays. The
// host's stand-in folders go likewise (a real folder of ours, unlocked, of
// a process that is gone) with what of ours is in them; one that holds
// anything else stays, with that.
void RemoveStaleTemporaries(const std::string& folder) {
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    const int scanFd = ::dup(dirFd);
    DIR* d = scanFd >= 0 ? ::fdopendir(scanFd) : nullptr;
    if (!d) {
        if (scanFd >= 0) ::close(scanFd);
        ::close(dirFd);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(d)) {
        const pid_t filePid = WriterPid(e->d_name, kTempPrefix);
        const pid_t folderPid = filePid == 0 ? WriterPid(e->d_name, kStandInPrefix) : 0;
        const pid_t pid = filePid != 0 ? filePid : folderPid;
        if (pid == 0 || (pid != self && !ProcessGone(pid))) continue;
        const int fd = ::openat(dirFd, e->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (folderPid ? O_DIRECTORY : 0));
        if (fd < 0) continue;
        struct stat st;
        // Held under the lock while it goes, so that no other sweeper
        // removes a file twice.
        if (::fstat(fd, &st) == 0 && (folderPid ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
            st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A stand-in folder holds the output and a folder of pictures.
            if (filePid != 0 || (SameMount(dirFd, fd) && EmptyOwnFolder(fd, st.st_dev, 2)))
                ::unlinkat(dirFd, e->d_name, folderPid ? AT_REMOVEDIR : 0);
        }
        ::close(fd);
    }
    ::closedir(d);
    ::close(dirFd);
}

void putLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t getLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}


// Turns n little-endian 32-bit words in place into host words.
void fromLE32InPlace(void* data, int32_t n) {
    auto* p = static_cast<unsigned char*>(data);
    for (int32_t i = 0; i < n; ++i, p += 4) {
        uint32_t v = getLE32(p);
        std::memcpy(p, &v, 4);
    }
}

// Where a writer of `path` puts a new file: the name a symbolic link there
// leads to (relative to the link's folder unless absolute, through any
// further links), else `path` itself.
std::string LinkedNewFile(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 8; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf - 1);
        if (n <= 0) break;
        std::string next(buf, static_cast<std::size_t>(n));
        if (next[0] != '/') {
            const std::size_t slash = at.rfind('/');
            if (slash != std::string::npos) next = at.substr(0, slash + 1) + next;
        }
        at = next;
    }
    return at;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Case folding (ASCII only, trail bytes kept) and '/' as '\'.
std::string foldForCompare(std::string_view s, int32_t caseMode) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (Cp932IsLead(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (out[i] == '/') out[i] = '\\';
        else if (caseMode == 1) out[i] = upperAscii(out[i]);
        else if (caseMode == 2) out[i] = lowerAscii(out[i]);
    }
    return out;
}

}  // namespace

Vxc_File::Vxc_File(const char* path, const char* mode) : m_errorScope(path) {
    if (!path || !mode) return;
    m_path = path;
    m_native = NativePath(m_path);
    if (m_native.empty()) return;
    if (!modeWrites(mode)) {
        // Never waits on a FIFO or a device: only regular files are read.
        m_handle = FopenRegularForReading(m_native, mode);
        if (m_handle) readIntoMemory();
        return;
    }
    // Writers work on a temporary file in the target's folder.
    g_lastWriteError = 0;
    std::string target = m_native;
    struct stat st;
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return;
    if (mode[0] == 'r' && !exists) return;
    if (char* real = exists ? ::realpath(target.c_str(), nullptr) : nullptr) {
        target = real;  // write through a link to the file it names
        std::free(real);
    } else if (!exists) {
        // A link to a file yet to be made (the host hands over names that
        // CP932 cannot hold this way): the file is made where it leads, and
        // the link stays a link.
        target = LinkedNewFile(target);
    }
    std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    RemoveStaleTemporaries(folder);
    std::string tmpl = folder + kTempPrefix + std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        NoteWriteError();
        return;
    }
    // The lock marks the file as being written; it lives as long as the
    // stream keeps the descriptor open. Where the file system has no locks
    // nobody can take one either, so no sweeper removes the file.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    bool keep = std::strchr(mode, 'a') || (mode[0] == 'r');
    // A file replaced keeps its group where the user may give it that
    // group (before the mode: a change of group clears the set-id bits),
    // and its mode; a new one gets what new files get.
    if (exists && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) { /* the user's own group then */ }
    bool ok = ::fchmod(fd, exists ? (st.st_mode & 07777) : defaultFileMode()) == 0;
    if (ok && keep && exists) ok = copyInto(fd, target.c_str()) && ::lseek(fd, 0, SEEK_SET) == 0;
    if (ok) m_handle = ::fdopen(fd, mode);
    // A plain writer's position is counted, so that asking for it (the keyed
    // stream does for every field) costs no system call.
    m_countWrites = mode[0] == 'w' && !std::strchr(mode, '+');
    // Without room for the buffer every write goes to the C stream at once.
    if (m_handle) m_writeBuffer.reset(new (std::nothrow) char[kWriteBufferBytes]);
    // With the buffer, a plain writer's C stream needs none of its own: each
    // full buffer then goes to the system in one write.
    if (m_handle && m_writeBuffer && m_countWrites) std::setvbuf(m_handle, nullptr, _IONBF, 0);
    if (!m_handle) {
        NoteWriteError();
        ::unlink(tmpl.c_str());
        ::close(fd);
        return;
    }
    m_native = target;
    m_temp = tmpl;
    updateFieldLimit();
}

Vxc_File::~Vxc_File() {
    // Removed before the close gives up the lock.
    discardTemp();
    if (m_handle) std::fclose(m_handle);
    m_handle = nullptr;
}

void Vxc_File::discardTemp() {
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

int32_t Vxc_File::close() {
    if (!m_handle) return m_status;
    m_readFields = 0;
    m_fieldLimit = 0;
    if (m_temp.empty()) {
        std::fclose(m_handle);
        m_handle = nullptr;
        return 0;
    }
    bool ok = m_status == 0 && flushStream();
#ifndef VX_FUZZ_BUILD
    if (ok && ::fsync(::fileno(m_handle)) != 0) {
        NoteWriteError();
        ok = false;
    }
#endif
    // Renamed while still open: the file keeps its lock until it has its
    // final name, so no other writer takes it for a stale one meanwhile.
    // Everything was flushed and synced before the rename: the target is
    // whole whatever the close says.
    const bool renamed = ok && std::rename(m_temp.c_str(), m_native.c_str()) == 0;
    if (ok && !renamed) NoteWriteError();
    if (renamed) m_temp.clear();
    else discardTemp();
    std::fclose(m_handle);
    m_handle = nullptr;
    if (renamed) return 0;
    if (m_status < 0) return m_status;
    return fail(VXE_SHORT_WRITE);
}

int32_t Vxc_File::fail(int32_t code) {
    if (m_status == 0) m_status = code;
    m_fieldLimit = 0;
    return SetLastErrorCode(code);
}

// ---- virtual operations -----------------------------------------------------

int32_t Vxc_File::plainRead(void* buffer, int32_t size, int32_t count, int32_t allowShort) {
    if (m_status < 0) return m_status;
    if (!m_handle) return VXE_STREAM_NOT_OPEN;
    if (size <= 0 || count <= 0) return 0;
    int64_t want = static_cast<int64_t>(size) * count;
    if (want > INT32_MAX) return fail(VXE_SHORT_READ);
    std::size_t got = rawRead(buffer, static_cast<std::size_t>(want));
    if (static_cast<int64_t>(got) == want || allowShort) return static_cast<int32_t>(got);
    return fail(VXE_SHORT_READ);
}

bool Vxc_File::handOverWrites() {
    if (m_writeFill == 0) return m_status == 0;
    const std::size_t n = m_writeFill;
    m_writeFill = 0;
    if (m_status < 0) return false;
    if (std::fwrite(m_writeBuffer.get(), 1, n, m_handle) != n) {
        NoteWriteError();
        fail(VXE_SHORT_WRITE);
        return false;
    }
    if (m_countWrites && m_writePos - m_writebackFrom >= kWritebackStep) startWriteback();
    return true;
}

// The disk starts on what was written so far while the writer makes the
// rest, so that the sync at close() waits for the last part only. Only a
// request: a failure here shows at the sync.
void Vxc_File::startWriteback() {
#ifndef VX_FUZZ_BUILD
    if (std::fflush(m_handle) != 0) return;
    (void)::sync_file_range(::fileno(m_handle), m_writebackFrom, m_writePos - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
#endif
    m_writebackFrom = m_writePos;
}

bool Vxc_File::flushStream() {
    if (!m_handle) return false;
    if (!handOverWrites()) return false;
    if (std::fflush(m_handle) == 0) return true;
    NoteWriteError();
    fail(VXE_SHORT_WRITE);
    return false;
}

int32_t Vxc_File::plainWrite(const void* buffer, int32_t size, int32_t count) {
    if (m_status < 0) return m_status;
    if (!m_handle) return VXE_STREAM_NOT_OPEN;
    if (size <= 0 || count <= 0) return 0;
    int64_t want = static_cast<int64_t>(size) * count;
    if (want > INT32_MAX) return fail(VXE_SHORT_WRITE);
    if (m_writeBuffer) {
        const std::size_t n = static_cast<std::size_t>(want);
        if (n > kWriteBufferBytes - m_writeFill && !handOverWrites()) return m_status;
        if (n <= kWriteBufferBytes - m_writeFill) {
            std::memcpy(m_writeBuffer.get() + m_writeFill, buffer, n);
            m_writeFill += n;
            m_writePos += want;
            return static_cast<int32_t>(want);
        }
        // A block larger than the buffer goes to the C stream as it is.
    }
    std::size_t put = std::fwrite(buffer, 1, static_cast<std::size_t>(want), m_handle);
    m_writePos += static_cast<int64_t>(put);
    if (static_cast<int64_t>(put) == want) return static_cast<int32_t>(put);
    NoteWriteError();
    return fail(VXE_SHORT_WRITE);
}

int32_t Vxc_File::read(void* buffer, int32_t size, int32_t count, int32_t allowShort) {
    return plainRead(buffer, size, count, allowShort);
}

int32_t Vxc_File::write(const void* buffer, int32_t size, int32_t count) { return plainWrite(buffer, size, count); }

int32_t Vxc_File::readContinuation(void* buffer, int32_t size) { return plainRead(buffer, 1, size, 0); }

int32_t Vxc_File::setVersion(int32_t version) {
    m_version = version;
    return version;
}

void Vxc_File::resync(int32_t) {}
void Vxc_File::beginRecord(int32_t) {}
void Vxc_File::endRecord(int32_t) {}
void Vxc_File::traced(const char*) {}

int64_t Vxc_File::recordRemaining() { return fileRemaining(); }

int32_t Vxc_File::finishRead() { return m_status; }

int32_t Vxc_File::nextRecordLevel() { return -1; }

// ---- plain operations -------------------------------------------------------

int32_t Vxc_File::seek(int64_t offset, int origin) {
    if (m_status < 0) return m_status;
    if (!rawSeek(offset, origin)) return fail(VXE_SEEK);
    return static_cast<int32_t>(offset);
}

int64_t Vxc_File::tellStream() {
    int64_t pos = rawTell();
    if (pos < 0) return fail(VXE_SEEK);
    return pos;
}

std::size_t Vxc_File::rawReadStream(void* buffer, std::size_t n) {
    if (!m_handle || !handOverWrites()) return 0;
    return std::fread(buffer, 1, n, m_handle);
}

bool Vxc_File::rawSeek(int64_t offset, int origin) {
    if (!m_handle) return false;
    if (!m_inMemory) {
        if (!handOverWrites()) return false;
        if (::fseeko(m_handle, static_cast<off_t>(offset), origin) != 0) return false;
        if (m_countWrites) m_writePos = ::ftello(m_handle);
        return true;
    }
    int64_t base = origin == SEEK_CUR ? static_cast<int64_t>(m_memPos)
                   : origin == SEEK_END ? static_cast<int64_t>(m_memory.size())
                                        : 0;
    if (base + offset < 0) return false;
    m_memPos = static_cast<std::size_t>(base + offset);  // past the end reads nothing, as on disk
    return true;
}

int64_t Vxc_File::rawTell() {
    if (!m_handle) return -1;
    if (m_inMemory) return static_cast<int64_t>(m_memPos);
    if (m_countWrites) return m_writePos;
    if (!handOverWrites()) return -1;
    return ::ftello(m_handle);
}

namespace {

// A large file is read into memory in pieces by the engine's thread and the
// threads of the work pool at once: copying the bytes out of the system's
// cache goes about as many times faster as threads copy, and the pool's
// threads have nothing else to do before the reading begins. Smaller files
// are read in one call.
constexpr std::size_t kReadPieceBytes = std::size_t{256} << 10;
constexpr std::size_t kLeastSplitReadBytes = 4 * kReadPieceBytes;

// `n` bytes at `offset` of `fd` into `to`; false when the file holds fewer
// (it was shortened meanwhile) or cannot be read.
bool ReadAt(int fd, char* to, std::size_t n, std::size_t offset) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, to, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        offset += static_cast<std::size_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The pieces of one read, claimed one by one by whichever thread comes.
struct PieceRead {
    int fd;
    char* to;
    std::size_t size;
    std::size_t pieces;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};

    void readPieces() {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
            if (failed.load(std::memory_order_relaxed)) continue;
            const std::size_t at = i * kReadPieceBytes;
            if (!ReadAt(fd, to + at, std::min(kReadPieceBytes, size - at), at))
                failed.store(true, std::memory_order_relaxed);
        }
    }
};

struct PieceReadTask final : vx::WorkPool::Task {
    PieceRead* read = nullptr;
    void run() override { read->readPieces(); }
};

// The file's first `size` bytes into `to`, from its start; false when it
// holds fewer or cannot be read. The stream's position is left alone.
bool ReadWholeInPieces(int fd, char* to, std::size_t size, vx::WorkPool& pool) {
    PieceRead read{fd, to, size, (size + kReadPieceBytes - 1) / kReadPieceBytes};
    PieceReadTask helpers[2];
    const std::size_t posted =
        std::min({std::size(helpers), static_cast<std::size_t>(pool.threadCount()), read.pieces - 1});
    for (std::size_t i = 0; i < posted; ++i) {
        helpers[i].read = &read;
        pool.post(&helpers[i]);
    }
    read.readPieces();
    // Every piece is claimed: a helper no thread has started yet is taken
    // back; one a thread has is waited for (its bytes are then all there).
    for (std::size_t i = 0; i < posted; ++i)
        if (!pool.withdraw(&helpers[i])) vx::WorkPool::wait(&helpers[i]);
    return !read.failed.load(std::memory_order_relaxed);
}

}  // namespace

// Readers hop back and forth over a few bytes for every field (record
// markers); a file read from memory makes those moves cost no system call.
// Files above g_maxInMemoryRead stay on the disk stream.
// The room is not cleared first: the read fills it whole, or it is
// given up (and the file is read through the stream, from its start).
void Vxc_File::readIntoMemory() {
    struct stat st;
    const int fd = ::fileno(m_handle);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > vx::g_maxInMemoryRead) return;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    vx::ByteRoom& room = m_memory.m_room;
    if (!room.take(size)) return;
    if (vx::g_beforeReadIntoMemory) vx::g_beforeReadIntoMemory(fd);
    vx::WorkPool* pool = size >= kLeastSplitReadBytes ? vx::WorkPool::shared() : nullptr;
    if (pool) {
        if (!ReadWholeInPieces(fd, room.data(), size, *pool)) {
            room.release();
            return;
        }
    } else if (std::fread(room.data(), 1, size, m_handle) != size) {
        room.release();
        std::rewind(m_handle);
        return;
    }
    m_inMemory = true;
    m_memPos = 0;
    m_readFields = 1;
}

int64_t Vxc_File::fileRemaining() {
    if (m_inMemory) return m_memPos < m_memory.size() ? static_cast<int64_t>(m_memory.size() - m_memPos) : 0;
    struct stat st;
    if (!m_handle || !handOverWrites() || ::fstat(::fileno(m_handle), &st) != 0) return 0;
    off_t pos = ::ftello(m_handle);
    return (pos < 0 || pos > st.st_size) ? 0 : static_cast<int64_t>(st.st_size - pos);
}

int32_t Vxc_File::printText(const char* text) {
    std::size_t len = text ? std::strlen(text) : 0;
    if (len > INT32_MAX) return fail(VXE_SHORT_WRITE);
    int32_t r = plainWrite(text, 1, static_cast<int32_t>(len));
    if (r < 0) return r;
    return ReturnOk(r);
}

int32_t Vxc_File::pathContains(const char* text, int32_t caseMode) const {
    if (!text) return 0;
    std::string_view path(m_path);
    std::size_t back = Cp932FindLast(path, '\\');
    std::size_t slash = Cp932FindLast(path, '/');
    std::size_t cut = back == std::string_view::npos ? slash
                      : slash == std::string_view::npos ? back
                                                        : std::max(back, slash);
    if (cut == std::string_view::npos) return 0;
    std::string folder = foldForCompare(path.substr(0, cut), caseMode);
    std::string needle = foldForCompare(text, 0);
    if (needle.empty()) return 1;
    // Matches start on character boundaries only.
    for (std::size_t i = 0; i + needle.size() <= folder.size();) {
        if (folder.compare(i, needle.size(), needle) == 0) return 1;
        i += (Cp932IsLead(static_cast<unsigned char>(folder[i])) && i + 1 < folder.size()) ? 2 : 1;
    }
    return 0;
}

// ---- typed fields -----------------------------------------------------------

int32_t Vxc_File::writeDouble(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    unsigned char b[8];
    putLE32(b, static_cast<uint32_t>(u));
    putLE32(b + 4, static_cast<uint32_t>(u >> 32));
    return writeBytes(b, 8);
}

int32_t Vxc_File::writeWordsSwapped(const int32_t* v, int32_t n) {
    // Written in pieces of whole words: the keyed stream adds no padding
    // between them, so the bytes are those of one field.
    constexpr int32_t kPiece = 1024;
    unsigned char buf[kPiece * 4];
    for (int32_t done = 0; done < n;) {
        int32_t k = std::min(kPiece, n - done);
        for (int32_t i = 0; i < k; ++i) {
            uint32_t u;
            std::memcpy(&u, v + done + i, 4);
            putLE32(buf + 4 * i, u);
        }
        int32_t r = writeBytes(buf, 4 * k);
        if (r < 0) return r;
        done += k;
    }
    return 0;
}

int32_t Vxc_File::writeBytesThroughStream(const void* data, int32_t n) {
    int32_t r = write(data, 1, n);
    return r < 0 ? r : 0;
}

int32_t Vxc_File::readField(void* data, int32_t n) {
    int32_t r = read(data, 1, n, 0);
    if (r == n) return 0;
    return r < 0 ? r : fail(VXE_SHORT_READ);
}

int32_t Vxc_File::readDouble(double& v) {
    unsigned char b[8];
    int32_t r = readField(b, 8);
    if (r == 0) {
        uint64_t u = getLE32(b) | static_cast<uint64_t>(getLE32(b + 4)) << 32;
        std::memcpy(&v, &u, 8);
    }
    return r;
}

int32_t Vxc_File::readFloat3(float& x, float& y, float& z) {
    float v[3];
    int32_t r = readFloats(v, 3);
    if (r == 0) {
        x = v[0];
        y = v[1];
        z = v[2];
    }
    return r;
}

int32_t Vxc_File::readFloats(float* v, int32_t n) { return readInt32s(reinterpret_cast<int32_t*>(v), n); }

int32_t Vxc_File::readInt32s(int32_t* v, int32_t n) {
    if (n <= 0) return 0;
    if (n > INT32_MAX / 4) return fail(VXE_DAMAGED);
    int32_t r = readBytes(v, 4 * n);
    if (r == 0) fromLE32InPlace(v, n);
    return r;
}

int32_t Vxc_File::readUInt16Fields(uint16_t* v, int32_t n) {
    if (n <= 0) return 0;
    const std::size_t size = m_memory.size();
    if (m_readFields == 2 && m_status == 0 && m_handle && m_memPos <= size &&
        ((m_fieldPadBase - static_cast<int64_t>(m_memPos)) & 3) == 0) {
        // From a field boundary each field is its two bytes and two of
        // padding; readBytes takes one from memory when the 8 bytes from
        // its start are there and it does not start with '%' (a marker).
        const std::size_t span = 4 * static_cast<std::size_t>(n);
        if (size - m_memPos >= span + 4) {
            const auto* p = reinterpret_cast<const unsigned char*>(m_memory.data() + m_memPos);
            std::size_t o = 0;
            while (o < span && p[o] != '%') o += 4;
            if (o >= span) {
                for (int32_t i = 0; i < n; ++i, p += 4) v[i] = static_cast<uint16_t>(p[0] | p[1] << 8);
                m_memPos += span;
                return 0;
            }
        }
    }
    for (int32_t i = 0; i < n; ++i)
        if (int32_t r = readUInt16(v[i]); r != 0) return r;
    return 0;
}

int32_t Vxc_File::readBytesThroughStream(void* data, int32_t n) { return n <= 0 ? 0 : readField(data, n); }

// A field of the keyed stream in memory that has a '%' in front: read as the
// cursor reads it (markers passed), or else through the stream's read()
// from where it started.
int32_t Vxc_File::readBehindMarkers(void* data, int32_t n) {
    Cursor c = cursorHere();
    if (!c.fieldBehindMarkers(data, static_cast<std::size_t>(n))) return readBytesThroughStream(data, n);
    takeCursor(c);
    return 0;
}

// ---- the cursor --------------------------------------------------------------------------

// A field that has a '%' in front (or too few bytes behind it): as the
// keyed stream's read() passes markers in memory, begin markers of records
// this reader reads are passed (the records counted as opened), records of
// a higher level are passed whole (to the end marker of the same level and
// depth name, at a 4-byte step), an end marker behind them closes a record
// passed, and the field behind them all is read with the rules of field().
// Anything else (an end marker first, a record to skip that never ends, a
// field that starts with '%' or runs out of bytes) is the stream's read()'s
// to judge: false, nothing read.
bool Vxc_File::Cursor::fieldBehindMarkers(void* out, std::size_t n) {
    const std::size_t size = m_size;
    const char* bytes = m_bytes;
    std::size_t at = m_at;
    int32_t opened = 0;
    bool passed = false;
    while (size - at >= 8 && bytes[at] == '%') {
        const char* b = bytes + at;
        if (!isMarkerTail(b)) break;
        if (passed && std::memcmp(b, "%YEK", 4) == 0) {
            at += 8;
            --opened;
            continue;
        }
        if (std::memcmp(b, "%KEY", 4) != 0) break;
        passed = true;
        at += 8;
        const int32_t level = (b[4] - '0') * 10 + (b[5] - '0');
        if (level <= m_readerLevel) {
            ++opened;
            continue;
        }
        std::size_t e = at;
        for (; e + 8 <= size; e += 4) {
            const char* m = bytes + e;
            if (m[0] == '%' && std::memcmp(m, "%YEK", 4) == 0 && std::memcmp(m + 4, b + 4, 4) == 0) break;
        }
        if (e + 8 > size) return false;
        at = e + 8;
    }
    const std::size_t pad = (n & 3) ? padAt(at + n) : 0;
    if (!passed || size - at < std::max<std::size_t>(n + pad, 8) || bytes[at] == '%') return false;
    std::memcpy(out, bytes + at, n);
    m_at = at + n + pad;
    m_depth += opened;
    return true;
}

void Vxc_File::Cursor::swapWords(float* v, int32_t n) { fromLE32InPlace(v, n); }

bool Vxc_File::Cursor::uint16Fields(uint16_t* v, std::size_t n) {
    // From a field boundary each field is its two bytes and two of padding;
    // the stream takes one from memory when the 8 bytes from its start are
    // there and it does not start with '%' (a marker). Then no marker starts
    // among the bytes the count claims either.
    if (n == 0) return true;
    if (padAt(m_at) != 0 || n > (m_size - m_at) / 4 || m_size - m_at - 4 * n < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(m_bytes + m_at);
    for (std::size_t o = 0; o < 4 * n; o += 4)
        if (p[o] == '%') return false;
    for (std::size_t i = 0; i < n; ++i, p += 4) v[i] = static_cast<uint16_t>(p[0] | p[1] << 8);
    m_at += 4 * n;
    return true;
}

// A text of n bytes behind its length: taken at once when all its bytes and
// its padding are there and no record marker starts among them at a field
// boundary (the record would end inside it).
bool Vxc_File::Cursor::textBytes(std::string_view& out, std::size_t n) {
    const std::size_t at = m_at, size = m_size;
    const char* bytes = m_bytes;
    const std::size_t pad = padAt(at + n);
    if (n + pad > size - at) return false;
    for (std::size_t a = at + padAt(at); a < at + n && a + 8 <= size; a += 4)
        if (bytes[a] == '%' && (std::memcmp(bytes + a, "%KEY", 4) == 0 || std::memcmp(bytes + a, "%YEK", 4) == 0) &&
            isMarkerTail(bytes + a))
            return false;
    out = std::string_view(bytes + at, n);
    m_at = at + n + pad;
    return true;
}

int32_t Vxc_File::readString(std::string& out, int32_t maxLen) { return readLengthPrefixed(out, maxLen, false); }

int32_t Vxc_File::readBlock(std::string& out, int32_t maxLen) { return readLengthPrefixed(out, maxLen, true); }

int32_t Vxc_File::readLengthPrefixed(std::string& out, int32_t maxLen, bool anyBytes) {
    int32_t len = 0;
    int32_t r = readInt32(len);
    if (r < 0) return r;
    if (len <= 0) {
        out.clear();
        return 0;
    }
    if (len > maxLen) return fail(VXE_DAMAGED);
    if (!anyBytes && m_readFields == 2 && m_status == 0 && m_memPos <= m_memory.size()) {
        // A text of a keyed file in memory: taken at once when all its bytes
        // and its padding are there and no record marker starts among them
        // at a field boundary (the record would end inside it). Anything
        // else takes the way below, which reports it.
        const std::size_t at = m_memPos, n = static_cast<std::size_t>(len), size = m_memory.size();
        const char* bytes = m_memory.data();
        const std::size_t pad = static_cast<std::size_t>((m_fieldPadBase - static_cast<int64_t>(at + n)) & 3);
        bool plain = n + pad <= size - at;
        for (std::size_t a = at + static_cast<std::size_t>((m_fieldPadBase - static_cast<int64_t>(at)) & 3);
             plain && a < at + n && a + 8 <= size; a += 4)
            plain = !(bytes[a] == '%' && (std::memcmp(bytes + a, "%KEY", 4) == 0 || std::memcmp(bytes + a, "%YEK", 4) == 0) &&
                      isMarkerTail(bytes + a));
        if (plain) {
            out.assign(bytes + at, n);
            m_memPos = at + n + pad;
            return 0;
        }
    }
    if (len > (anyBytes ? fileRemaining() : recordRemaining())) return fail(VXE_DAMAGED);
    std::string text(static_cast<std::size_t>(len), '\0');
    r = readContinuation(text.data(), len);
    if (r < 0) return r;
    if (r != len) return fail(VXE_SHORT_READ);
    out.swap(text);
    return 0;
}

int32_t Vxc_File::readString(char* dest, int32_t size) {
    if (!dest || size <= 0) return fail(VXE_DAMAGED);
    std::string text;
    int32_t r = readString(text, size - 1);
    if (r < 0) return r;
    std::memcpy(dest, text.data(), text.size());
    dest[text.size()] = 0;
    return 0;
}

int32_t Vxc_File::checkCount(int64_t n, int32_t itemBytes) {
    if (n < 0) return fail(VXE_DAMAGED);
    const std::size_t size = m_memory.size();
    if (m_readFields == 2 && m_status == 0 && m_memPos <= size && static_cast<uint64_t>(n) <= size - m_memPos) {
        // A keyed file in memory: the items fit when no record marker starts
        // at a field boundary among their bytes, which are all there (the
        // record ends at its first marker). Only the bytes the count claims
        // are looked at, not the rest of the record.
        const auto item = static_cast<std::size_t>(std::max(itemBytes, 1));
        if (static_cast<std::size_t>(n) > (size - m_memPos) / item) return fail(VXE_DAMAGED);
        const std::size_t need = static_cast<std::size_t>(n) * item;
        const char* bytes = m_memory.data();
        const std::size_t stop = m_memPos + need;
        std::size_t at = m_memPos + static_cast<std::size_t>((m_fieldPadBase - static_cast<int64_t>(m_memPos)) & 3);
        for (; at < stop && size - at >= 8; at += 4) {
            const char* b = bytes + at;
            if (b[0] == '%' && (std::memcmp(b, "%KEY", 4) == 0 || std::memcmp(b, "%YEK", 4) == 0) && isMarkerTail(b))
                return fail(VXE_DAMAGED);
        }
        return 0;
    }
    if (n * std::max(itemBytes, 1) > recordRemaining()) return fail(VXE_DAMAGED);
    return 0;
}

int32_t Vxc_File::readCount(int32_t& n, int32_t itemBytes) {
    int32_t v = 0;
    int32_t r = readInt32(v);
    if (r < 0) return r;
    r = checkCount(v, itemBytes);
    if (r == 0) n = v;
    return r;
}

int32_t Vxc_File::readObjectCount(int32_t& n, int32_t minItemBytes) {
    int32_t v = 0;
    int32_t r = readInt32(v);
    if (r < 0) return r;
    if (v < 0 || static_cast<int64_t>(v) * std::max(minItemBytes, 1) > fileRemaining()) return fail(VXE_DAMAGED);
    n = v;
    return 0;
}

int vx::LastWriteError() { return g_lastWriteError; }

void vx::SetLastWriteError(int error) { g_lastWriteError = error; }

extern "C" VXEXPORT int32_t Vxi_GetLastWriteError(void) { return g_lastWriteError; }

extern "C" VXEXPORT int32_t Vxi_GetTemporaryFolder(char** folder, int32_t* error) {
    int why = 0;
    const std::string native = vx::TemporaryFolder(&why);
    std::string stored;
    if (!native.empty() && !vx::Utf8ToCp932(native, stored)) why = EILSEQ;
    if (error) *error = why;
    if (why != 0) {
        vx::StrToCallerBstr(folder, "");
        return vx::ReturnOk(-1);
    }
    vx::StrToCallerBstr(folder, stored.c_str());
    return vx::ReturnOk(0);
}

extern "C" VXEXPORT void Vxi_RemoveLeftTemporaries(const char* folder) {
    if (!folder || !*folder) return;
    const std::string native = NativePath(folder);
    if (!native.empty()) RemoveStaleTemporaries(native);
}
