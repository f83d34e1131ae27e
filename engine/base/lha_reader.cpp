// The LHA reader: liblhasa over an archive held in memory.
#include <fcntl.h>
#include <lhasa.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/embedded_files.h"
#include "base/file.h"
#include "base/lha.h"
#include "platform/system_library.h"

namespace vx {

namespace {

// The liblhasa functions this reader calls. The code below reaches each one as a member of
// LhasaCalls, so a further function has to be named here first.
#define VX_LHASA_CALLS(X)                                                               \
    X(lha_input_stream_new) X(lha_input_stream_free) X(lha_reader_new) X(lha_reader_free) \
    X(lha_reader_set_dir_policy) X(lha_reader_next_file) X(lha_reader_read)
VX_SYSTEM_CALLS(LhasaCalls, Lhasa, "liblhasa.so.0", VX_LHASA_CALLS)

struct MemoryStream {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Copies at most what is left, so a request past the end is answered short: with size 100, at 96
// and len 24 it gives 4 bytes, and the next call gives 0. The position never passes size, which
// keeps size - at from wrapping.
int memoryRead(void* handle, void* buf, size_t len) {
    auto* m = static_cast<MemoryStream*>(handle);
    std::size_t k = std::min(len, m->size - m->at);
    // The count goes back as an int, so one call hands over no more than an int can hold.
    if (k > static_cast<std::size_t>(INT32_MAX)) k = INT32_MAX;
    std::memcpy(buf, m->data + m->at, k);
    m->at += k;
    return static_cast<int>(k);
}

int memorySkip(void* handle, size_t bytes) {
    auto* m = static_cast<MemoryStream*>(handle);
    // Compared with the rest and not as at + bytes, which could wrap. A refused skip leaves the
    // position where it was.
    if (bytes > m->size - m->at) return 0;
    m->at += bytes;
    return 1;
}

// The bytes belong to the caller, so closing has nothing to release.
void memoryClose(void*) {}

const LHAInputStreamType kMemoryStreamType = {memoryRead, memorySkip, memoryClose};

// A reader over the data; frees the stream and the reader with it.
class Reader {
public:
    // Without liblhasa there is no reader.
    Reader(const uint8_t* data, std::size_t n) : m_lha(Lhasa()), m_mem{data, n} {
        if (!m_lha) return;
        // The stream keeps the address of m_mem, so the Reader has to stay where it was built; the
        // data are not copied and must outlive it.
        m_stream = m_lha->lha_input_stream_new(&kMemoryStreamType, &m_mem);
        if (m_stream) m_reader = m_lha->lha_reader_new(m_stream);
        if (m_reader) m_lha->lha_reader_set_dir_policy(m_reader, LHA_READER_DIR_PLAIN);
    }
    ~Reader() {
        // The reader draws on the stream, so it is freed first.
        if (m_reader) m_lha->lha_reader_free(m_reader);
        if (m_stream) m_lha->lha_input_stream_free(m_stream);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    LHAReader* get() const { return m_reader; }
    // Call this only after get() gave a reader: without the library m_lha is null.
    const LhasaCalls& lha() const { return *m_lha; }

private:
    const LhasaCalls* m_lha;
    MemoryStream m_mem;
    LHAInputStream* m_stream = nullptr;
    LHAReader* m_reader = nullptr;
};

bool looksLikeHeader(const uint8_t* d, std::size_t n) {
    // Header size (never 0), then a method such as "-lh5-" or "-lz5-".
    return n >= 22 && d[0] != 0 && d[2] == '-' && d[3] == 'l' && d[6] == '-';
}

std::string joinFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
}

// Reads the current member whole into `out`; checks length and CRC.
int32_t readMember(const Reader& r, const LHAFileHeader* h, std::vector<uint8_t>& out) {
    // Checked before the reserve, so that a length field alone cannot ask for more than 1 GiB of
    // memory.
    if (h->length > kLhaMaxMember) return VXE_SHORT_READ;
    // LhaReadMembers passes the same vector for each member; clearing also makes it usable again
    // after a visitor has moved the bytes out.
    out.clear();
    out.reserve(static_cast<std::size_t>(h->length));
    std::vector<uint8_t> buf(64 * 1024);
    uint16_t crc = 0;
    for (;;) {
        std::size_t k = r.lha().lha_reader_read(r.get(), buf.data(), buf.size());
        if (k == 0) break;
        if (out.size() + k > h->length) return VXE_SHORT_READ;
        crc = LhaCrc16(buf.data(), k, crc);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // A read of 0 ends the loop whatever its cause, so a member whose decoding stopped early shows
    // here as a wrong length.
    if (out.size() != h->length || crc != h->crc) return VXE_SHORT_READ;
    return 0;
}

// Writes the current member to `path`; checks length and CRC.
int32_t extractMember(const Reader& r, const LHAFileHeader* h, const std::string& path) {
    // Comes before the open, so a member that is too large does not touch the target.
    if (h->length > kLhaMaxMember) return VXE_SHORT_READ;
    Vxc_File out(path.c_str(), "wb");
    if (!out.isOpen()) return VXE_CANNOT_OPEN;
    std::vector<uint8_t> buf(64 * 1024);
    uint64_t total = 0;
    uint16_t crc = 0;
    for (;;) {
        std::size_t k = r.lha().lha_reader_read(r.get(), buf.data(), buf.size());
        if (k == 0) break;
        total += k;
        // Tested before the write, so the file never grows past the length in the header.
        if (total > h->length) return VXE_SHORT_READ;
        crc = LhaCrc16(buf.data(), k, crc);
        if (out.writeBytes(buf.data(), static_cast<int32_t>(k)) < 0) return VXE_SHORT_WRITE;
    }
    if (total != h->length || crc != h->crc) return VXE_SHORT_READ;
    // The file is closed before its time is set, since data written later would change the time
    // again.
    if (out.close() < 0) return VXE_SHORT_WRITE;
    // The member's time stamp, as archivers restore it (best effort).
    struct timespec times[2] = {{static_cast<time_t>(h->timestamp), 0}, {static_cast<time_t>(h->timestamp), 0}};
    if (h->timestamp) ::utimensat(AT_FDCWD, out.nativePath().c_str(), times, 0);
    return 0;
}

bool isFileMember(const LHAFileHeader* h) {
    // Links are told by their target. The name must not be null, because the callers build the
    // safe name from it.
    return std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) != 0 && !h->symlink_target && h->filename;
}

}  // namespace

int32_t LhaIsArchive(const uint8_t* data, std::size_t n) {
    if (!data || !looksLikeHeader(data, n)) return 0;
    Reader r(data, n);
    // Only the first header is read here; the member's data are neither decoded nor checked.
    return (r.get() && r.lha().lha_reader_next_file(r.get())) ? 1 : 0;
}

int32_t LhaUnpack(const uint8_t* data, std::size_t n, const std::string& folder, std::vector<std::string>* names) {
    if (!data || !looksLikeHeader(data, n)) return VXE_SHORT_READ;
    Reader r(data, n);
    if (!r.get()) return VXE_SHORT_READ;
    int32_t members = 0;
    while (LHAFileHeader* h = r.lha().lha_reader_next_file(r.get())) {
        // Counted before the filter, so an archive that holds only directories gives 0 and not an
        // error.
        ++members;
        if (!isFileMember(h)) continue;
        std::string name = EmbeddedSafeName(h->filename);
        if (int32_t rc = extractMember(r, h, joinFolder(folder, name)); rc < 0) return rc;
        // Reached only after the member passed its checks, so the list holds no name of a failed
        // member.
        if (names) names->push_back(name);
    }
    return members ? 0 : VXE_SHORT_READ;
}

int32_t LhaReadMembers(const uint8_t* data, std::size_t n, const LhaMemberVisitor& visit) {
    if (!data || !looksLikeHeader(data, n)) return VXE_SHORT_READ;
    Reader r(data, n);
    if (!r.get()) return VXE_SHORT_READ;
    int32_t members = 0;
    std::vector<uint8_t> bytes;
    while (LHAFileHeader* h = r.lha().lha_reader_next_file(r.get())) {
        ++members;
        if (!isFileMember(h)) continue;
        if (int32_t rc = readMember(r, h, bytes); rc < 0) return rc;
        // The header belongs to the reader and lasts until the next lha_reader_next_file, so what
        // the visitor needs of it is passed on now.
        visit(EmbeddedSafeName(h->filename), bytes, static_cast<uint32_t>(h->timestamp));
    }
    return members ? 0 : VXE_SHORT_READ;
}

}  // namespace vx
