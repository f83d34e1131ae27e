/*
 * Keeps one in-memory table from a file's name to the carriers that hold its bytes, and reads
 * those bytes back from the carrier on demand. Loads and saves register owners through
 * AddFileOwner, which keeps each list ordered from oldest to newest. ReadOwnedFile walks that list
 * backwards, opens each carrier and lets ReadEntry step through its layout to the wanted entry.
 * The bytes count only when their FileDigest equals the one stored with the owner, so a carrier
 * rewritten since then is passed over for an older one.
 */
#include "base/file_owners.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>

#include "base/boundary.h"
#include "base/file.h"
#include "base/file_header.h"
#include "base/lha.h"
#include "platform/never_destroyed.h"
#include "platform/open_file.h"
#include "platform/path.h"

namespace vx {

namespace {

// The owners of each name, the newest last.
using OwnerTable = std::map<std::string, std::vector<FileOwner>>;

OwnerTable& Owners() {
    static NeverDestroyed<OwnerTable> table;
    return *table;
}

constexpr int32_t kFirstFlagsVersion = 3;
constexpr int32_t kLastVersion = 10;
constexpr int32_t kMaxEntryName = 1024;

// Closes the descriptor on every way out of a scope, the `continue` and early returns of
// ReadOwnedFile included. It can't be copied, as two copies would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads exactly `n` bytes at `at`: 0, -12 when the file ends first, -11
// when the system refuses (errno in `error`).
int32_t ReadAt(int fd, int64_t at, void* into, std::size_t n, int& error) {
    auto* p = static_cast<uint8_t*>(into);
    while (n > 0) {
        // pread may give fewer bytes than asked, so the loop goes on from where it stopped: with
        // 40 of 64 bytes read, the next call asks for 24 at `at` + 40.
        const ssize_t k = ::pread(fd, p, n, static_cast<off_t>(at));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            error = errno != 0 ? errno : EIO;
            return VXE_CANNOT_OPEN;
        }
        if (k == 0) return VXE_SHORT_READ;
        p += k;
        at += k;
        n -= static_cast<std::size_t>(k);
    }
    return 0;
}

// Puts the value together from little-endian bytes whatever the machine's own order: 0A 00 00 00
// gives 10. `at` moves on only after a full read.
int32_t ReadInt32At(int fd, int64_t& at, int32_t& value, int& error) {
    uint8_t b[4];
    if (int32_t r = ReadAt(fd, at, b, 4, error); r < 0) return r;
    at += 4;
    value = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
    return 0;
}

// Finds in the file open as `fd` (data from `offset` on) the entry `entry`
// of the block of `kind` and reads the bytes it takes out as: 0; -12 the
// file ends early; -2000 no such entry, or not a file header there.
int32_t ReadEntry(int fd, int32_t offset, const std::string& entry, CarriedKind kind, std::vector<uint8_t>& bytes,
                  int& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno != 0 ? errno : EIO;
        return VXE_CANNOT_OPEN;
    }
    // No entry reaches past the end of the file.
    const int64_t end = st.st_size;
    // 64 bits wide, since the offset and the lengths added to it can together exceed an int32_t.
    int64_t at = offset;
    char head[kFileHeaderSize];
    if (int32_t r = ReadAt(fd, at, head, kFileHeaderSize, error); r < 0) return r;
    if (!IsFileHeader(head)) return VXE_DAMAGED;
    at += kFileHeaderSize;
    int32_t length = 0, version = 0, flags = 0;
    if (int32_t r = ReadInt32At(fd, at, length, error); r < 0) return r;
    // A negative length would move `at` backwards. One that leads past the end is caught by the
    // next read, which returns VXE_SHORT_READ.
    if (length < 0) return VXE_DAMAGED;
    at += length;
    if (int32_t r = ReadInt32At(fd, at, version, error); r < 0) return r;
    if (version < kFirstFlagsVersion || version > kLastVersion) return VXE_DAMAGED;
    if (int32_t r = ReadInt32At(fd, at, flags, error); r < 0) return r;
    // The blocks follow each other in this order, each present only if its flag is set. A picture
    // block must be walked even when a sound is wanted, because only its entries' sizes tell where
    // the sound block starts.
    for (const auto& [flag, block] : {std::pair{kSaveEmbedImages, CarriedKind::Picture},
                                      std::pair{kSaveEmbedSounds, CarriedKind::Sound}}) {
        if (!(flags & flag)) continue;
        int32_t count = 0;
        if (int32_t r = ReadInt32At(fd, at, count, error); r < 0) return r;
        if (count < 0) return VXE_DAMAGED;
        for (int32_t i = 0; i < count; ++i) {
            int32_t nameLength = 0, size = 0;
            if (int32_t r = ReadInt32At(fd, at, nameLength, error); r < 0) return r;
            // Checked before the string is made, so a damaged length can't ask for a huge
            // allocation.
            if (nameLength < 0 || nameLength > kMaxEntryName) return VXE_DAMAGED;
            std::string name(static_cast<std::size_t>(nameLength), '\0');
            if (int32_t r = ReadAt(fd, at, name.data(), name.size(), error); r < 0) return r;
            at += nameLength;
            if (int32_t r = ReadInt32At(fd, at, size, error); r < 0) return r;
            if (size < 0) return VXE_DAMAGED;
            // Also bounds the allocation below by the file's size. With `end` 1000 and `at` 900, a
            // size of 200 is refused.
            if (size > end - at) return VXE_SHORT_READ;
            const int64_t data = at;
            at += size;
            // Entries of size 0 are passed over. The first other entry that matches decides the
            // result: later duplicates are not tried, even if this one turns out to be an archive
            // without the member.
            if (block != kind || size == 0 || EmbeddedSafeName(name) != entry) continue;
            std::vector<uint8_t> stored;
            try {
                stored.resize(static_cast<std::size_t>(size));
            } catch (const std::bad_alloc&) {
                return VXE_NOMEM;
            }
            if (int32_t r = ReadAt(fd, data, stored.data(), stored.size(), error); r < 0) return r;
            if (!LhaIsArchive(stored.data(), stored.size())) {
                bytes.swap(stored);
                return 0;
            }
            // An archive: the member of that name.
            bool found = false;
            const int32_t r = LhaReadMembers(stored.data(), stored.size(),
                                             [&](const std::string& member, std::vector<uint8_t>& b, uint32_t) {
                                                 // `found` keeps the first of several members with
                                                 // the same name; without it a later one would
                                                 // replace the bytes.
                                                 if (found || member != entry) return;
                                                 bytes.swap(b);
                                                 found = true;
                                             });
            // Tested before `r`: once the member is out, an error further on in the archive
            // doesn't matter.
            if (found) return 0;
            return r < 0 ? r : VXE_DAMAGED;
        }
    }
    return VXE_DAMAGED;
}

}  // namespace

uint64_t FileDigest(const uint8_t* data, std::size_t n) {
    // Eight bytes at a time, each word mixed in by a multiplication.
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    // The length is part of the start value because the tail is filled up with zeros: otherwise 01
    // and 01 00 would give the same digest.
    uint64_t h = kMul ^ (static_cast<uint64_t>(n) * 0xC2B2AE3D27D4EB4Full);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // memcpy, as `data` need not be aligned for a 64-bit read. The word has the machine's byte
        // order, and so the digest depends on it.
        std::memcpy(&w, data + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    // Gathers the last 0 to 7 bytes, lowest first: of 11 bytes, one word is mixed above and a rest
    // of 01 02 03 becomes 0x030201.
    for (std::size_t k = 0; i < n; ++i, ++k) tail |= uint64_t{data[i]} << (8 * k);
    h = (h ^ tail) * kMul;
    h ^= h >> 32;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

void AddFileOwner(const std::string& name, FileOwner owner) {
    if (name.empty()) return;
    try {
        std::vector<FileOwner>& list = Owners()[name];
        // The digest is left out of the comparison, so adding the same entry again replaces its
        // old digest and makes it the newest.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&owner](const FileOwner& o) {
                                      return o.carrier == owner.carrier && o.offset == owner.offset &&
                                             o.kind == owner.kind && o.entry == owner.entry;
                                  }),
                   list.end());
        list.push_back(std::move(owner));
    } catch (const std::bad_alloc&) {
        // The name goes without this owner: a save names it if it needs it.
    }
}

bool HasFileOwner(const std::string& name) { return Owners().count(name) > 0; }

void RenameFileOwners(const std::string& from, const std::string& to) {
    OwnerTable& table = Owners();
    const auto it = table.find(from);
    if (it == table.end() || from == to) return;
    // The list is taken out before its owners are added again one by one in their old order. If
    // `to` has A and `from` has B, C, the result is A, B, C, and C is tried first.
    std::vector<FileOwner> moved = std::move(it->second);
    table.erase(it);
    for (FileOwner& o : moved) AddFileOwner(to, std::move(o));
}

std::vector<std::string> NamesOwnedBy(const std::string& carrier) {
    std::vector<std::string> names;
    // A name is listed once even if the carrier owns it through several entries, and the names
    // come out in the map's sorted order.
    for (const auto& [name, owners] : Owners())
        if (std::any_of(owners.begin(), owners.end(), [&carrier](const FileOwner& o) { return o.carrier == carrier; }))
            names.push_back(name);
    return names;
}

void ForgetFileOwners() { Owners().clear(); }

int32_t ReadOwnedFile(const std::string& name, std::vector<uint8_t>& bytes, int& error) {
    error = ENOENT;
    const auto it = Owners().find(name);
    if (it == Owners().end()) return VXE_CANNOT_OPEN;
    // Stays so if no carrier opens; otherwise it ends as the failure of the last one that did.
    // `bytes` is touched only on success.
    int32_t result = VXE_CANNOT_OPEN;
    for (auto o = it->second.rbegin(); o != it->second.rend(); ++o) {
        // Cleared so that a refusal that sets no errno is reported as ENOENT and not as some
        // earlier call's error.
        errno = 0;
        const Descriptor fd(OpenRegularForReading(NativePath(o->carrier)));
        if (fd.get() < 0) {
            error = errno != 0 ? errno : ENOENT;
            continue;
        }
        int readError = 0;
        std::vector<uint8_t> got;
        const int32_t r = ReadEntry(fd.get(), o->offset, o->entry, o->kind, got, readError);
        // Running out of memory says nothing about this owner, so the search ends here instead of
        // falling back to older bytes.
        if (r == VXE_NOMEM) return r;
        if (r == 0 && FileDigest(got.data(), got.size()) == o->digest) {
            bytes.swap(got);
            error = 0;
            return 0;
        }
        // Changed since: not the bytes it owned.
        result = r == 0 ? VXE_DAMAGED : r;
        error = r == VXE_CANNOT_OPEN ? readError : 0;
    }
    return result;
}

}  // namespace vx
