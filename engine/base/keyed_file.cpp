#include "base/keyed_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/boundary.h"

using namespace vx;

namespace {

constexpr int32_t kMarkerBytes = 8;

void stepNameUp(char* name) {
    if (++name[1] > 'Z') {
        name[1] = 'A';
        if (++name[0] > 'Z') name[0] = 'A';
    }
}

void stepNameDown(char* name) {
    if (--name[1] < 'A') {
        name[1] = 'Z';
        if (--name[0] < 'A') name[0] = 'Z';
    }
}

uint32_t load4(const char* b) {
    uint32_t v;
    std::memcpy(&v, b, 4);
    return v;
}

// Inlined: the readers ask at every record bracket.
[[gnu::always_inline]] inline bool isMarker(const char* b, char* kind, int32_t* level, char* name) {
    const uint32_t head = load4(b);
    char k;
    if (head == load4("%KEY")) k = 'K';
    else if (head == load4("%YEK")) k = 'Y';
    else return false;
    if (b[4] < '0' || b[4] > '9' || b[5] < '0' || b[5] > '9') return false;
    if (b[6] < 'A' || b[6] > 'Z' || b[7] < 'A' || b[7] > 'Z') return false;
    if (kind) *kind = k;
    if (level) *level = (b[4] - '0') * 10 + (b[5] - '0');
    if (name) {
        name[0] = b[6];
        name[1] = b[7];
        name[2] = 0;
    }
    return true;
}

// Two digits of each number 0..99.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859606162636465666768697071727374757677787980"
    "81828384858687888990919293949596979899";

// "%KEY" or "%YEK", the level as two digits, the depth name: the 8 bytes
// of a marker, as a word in the host's order (made in a register: built
// byte by byte in memory, it would be read back at a stall).
[[gnu::always_inline]] inline uint64_t MarkerWord(const char* tag, int32_t level, const char* name) {
    const int32_t l = static_cast<uint32_t>(level) < 100 ? level : level < 0 ? 0 : level % 100;
    const auto byte = [](char c, int at) { return static_cast<uint64_t>(static_cast<unsigned char>(c)) << (8 * at); };
    uint16_t digits;
    std::memcpy(&digits, kTwoDigits + 2 * l, 2);
    if constexpr (std::endian::native == std::endian::big) digits = __builtin_bswap16(digits);
    uint64_t w = byte(tag[0], 0) | byte(tag[1], 1) | byte(tag[2], 2) | byte(tag[3], 3) | uint64_t{digits} << 32 |
                 byte(name[0], 6) | byte(name[1], 7);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

int64_t padFrom(int64_t base, int64_t pos) { return (4 - ((pos - base) & 3)) & 3; }

}  // namespace

inline char Vxc_KeyedFile::markerKind(const char* buf, int32_t n, int32_t* level, char* name) const {
    char kind = 0;
    if (n == kMarkerBytes && isMarker(buf, &kind, level, name)) return kind;
    return 0;
}

Vxc_KeyedFile::Vxc_KeyedFile(const char* path, const char* mode, int32_t readerLevel)
    : Vxc_File(path, mode) {
    m_readerLevel = readerLevel;
}

Vxc_KeyedFile::~Vxc_KeyedFile() = default;

int32_t Vxc_KeyedFile::setVersion(int32_t version) {
    m_versionKnown = 1;
    return Vxc_File::setVersion(version);
}

// ---- writing ----------------------------------------------------------------

void Vxc_KeyedFile::writePadding() {
    int64_t pos = writePosition();
    if (pos < 0) return;
    static const char pad[3] = {'_', '_', '_'};
    if (int64_t n = padFrom(m_basePosition, pos)) writeRaw(pad, static_cast<std::size_t>(n));
}

int32_t Vxc_KeyedFile::write(const void* buffer, int32_t size, int32_t count) {
    // A field of bytes (the usual call) goes straight into the buffer.
    int32_t r = size == 1 && count > 0 ? writeRaw(buffer, static_cast<std::size_t>(count))
                                       : plainWrite(buffer, size, count);
    if (r >= 0 && !m_firstWrite) writePadding();
    return r;
}

bool Vxc_KeyedFile::writesPlain() const { return m_versionKnown && m_version <= 8; }

void Vxc_KeyedFile::beginRecord(int32_t level) {
    if (writesPlain()) return;
    if (m_firstWrite) {
        // Writes in append mode go to the end, whatever the position was.
        flushStream();
        m_basePosition = tell();
        m_firstWrite = 0;
        m_fieldPadBase = m_basePosition;
    }
    stepNameUp(m_depthName);
    const uint64_t marker = MarkerWord("%KEY", level, m_depthName);
    // Usually padding and marker go straight into the write buffer.
    if (putMarker(marker)) return;
    writePadding();
    writeRaw(&marker, kMarkerBytes);
}

void Vxc_KeyedFile::endRecord(int32_t level) {
    if (writesPlain() || m_firstWrite) return;
    const uint64_t marker = MarkerWord("%YEK", level, m_depthName);
    stepNameDown(m_depthName);
    if (putMarker(marker)) return;
    writePadding();
    writeRaw(&marker, kMarkerBytes);
}

// ---- reading ----------------------------------------------------------------

bool Vxc_KeyedFile::plainFieldNext() const {
    const char* p = peekMemory(kMarkerBytes);
    return p && *p != '%';
}

int32_t Vxc_KeyedFile::peek8(char* buf) {
    if (status() < 0 || !handle()) return 0;
    return static_cast<int32_t>(rawRead(buf, kMarkerBytes));
}

void Vxc_KeyedFile::stepBack(int32_t n) {
    if (n <= 0 || !handle()) return;
    if (memory() && memoryPosition() >= static_cast<std::size_t>(n)) {
        setMemoryPosition(memoryPosition() - static_cast<std::size_t>(n));
        return;
    }
    if (!rawSeek(-n, SEEK_CUR)) fail(VXE_SEEK);
}

void Vxc_KeyedFile::skipReadPadding() {
    int64_t pos = tell();
    if (pos < 0) return;
    char pad[3];
    if (int64_t n = padFrom(m_basePosition, pos)) {
        if (rawRead(pad, static_cast<std::size_t>(n)) != static_cast<std::size_t>(n))
            m_readEndedEarly = 1;
    }
}


// Passes over a record whose begin marker was just read: up to the end
// marker of the same level and depth name, so that records of that level
// nested in it are passed over as a whole.
void Vxc_KeyedFile::skipRecord(int32_t level, const char* name) {
    if (const Bytes* mem = status() < 0 ? nullptr : memory(); mem && handle()) {
        // The same walk over the bytes in memory: a marker may start at
        // any 4-byte step.
        const std::size_t size = mem->size();
        std::size_t at = memoryPosition();
        for (; at + kMarkerBytes <= size; at += 4) {
            const char* b = mem->data() + at;
            int32_t l = 0;
            char nm[3];
            if (*b == '%' && markerKind(b, kMarkerBytes, &l, nm) == 'Y' && l == level && std::strcmp(nm, name) == 0) {
                setMemoryPosition(at + kMarkerBytes);
                return;
            }
        }
        if (at <= size) setMemoryPosition(size);
        m_readEndedEarly = 1;
        return;
    }
    char buf[kMarkerBytes];
    for (;;) {
        int32_t n = peek8(buf);
        if (n < kMarkerBytes) {
            m_readEndedEarly = 1;
            return;
        }
        int32_t l = 0;
        char nm[3];
        if (markerKind(buf, n, &l, nm) == 'Y' && l == level && std::strcmp(nm, name) == 0) return;
        stepBack(4);
        if (status() < 0) return;
    }
}

void Vxc_KeyedFile::skipFurtherMarkers() {
    char buf[kMarkerBytes];
    for (;;) {
        if (plainFieldNext()) return;
        int32_t n = peek8(buf);
        int32_t level = 0;
        char name[3];
        char kind = markerKind(buf, n, &level, name);
        if (kind == 'Y') {
            --m_readDepth;
        } else if (kind == 'K') {
            if (level > m_readerLevel) skipRecord(level, name);
            else ++m_readDepth;
        } else {
            stepBack(n);
            return;
        }
    }
}

void Vxc_KeyedFile::updateReadFields() {
    if (!memory() || !handle() || !m_open)
        m_readFields = 0;
    else if (!markersHonoured() || m_atStart)
        m_readFields = 1;
    else
        m_readFields = 2;
    m_fieldPadBase = m_basePosition;
}

void Vxc_KeyedFile::resync(int32_t flag) {
    if (!markersHonoured() || !handle() || status() < 0) return;
    if (m_atStart) {
        m_basePosition = tell();
        m_atStart = 0;
    }
    m_open = 1;
    updateReadFields();
    if (const Bytes* mem = memory()) {
        // The padding and the end markers of the records that close here,
        // passed in memory.
        std::size_t at = memoryPosition();
        const std::size_t size = mem->size();
        if (const auto pad = static_cast<std::size_t>(padFrom(m_basePosition, static_cast<int64_t>(at)))) {
            const std::size_t passed = std::min(pad, at < size ? size - at : 0);
            at += passed;
            if (passed != pad) m_readEndedEarly = 1;
        }
        setMemoryPosition(at);
        if (flag != 1) return;
        m_markerChecked = 0;
        while (at <= size && size - at >= kMarkerBytes && mem->data()[at] == '%' &&
               markerKind(mem->data() + at, kMarkerBytes, nullptr, nullptr) == 'Y') {
            at += kMarkerBytes;
            --m_readDepth;
        }
        setMemoryPosition(at);
        return;
    }
    skipReadPadding();
    if (flag != 1) return;
    m_markerChecked = 0;
    char buf[kMarkerBytes];
    for (;;) {
        int32_t n = peek8(buf);
        if (markerKind(buf, n, nullptr, nullptr) != 'Y') {
            stepBack(n);
            return;
        }
        --m_readDepth;
    }
}

int32_t Vxc_KeyedFile::read(void* buffer, int32_t size, int32_t count, int32_t allowShort) {
    if (!m_open) {
        g_lastErrorCode = 0;
        return VXE_STREAM_NOT_OPEN;
    }
    if (!markersHonoured() || m_atStart) return plainRead(buffer, size, count, allowShort);
    if (status() < 0) return status();
    if (size > 0 && count > 0 && !m_markerChecked && static_cast<int64_t>(size) * count <= INT32_MAX) {
        if (const Bytes* mem = memory()) {
            // Begin markers (records of a level above this reader's passed
            // whole), then a field whose bytes are all there: passed and
            // copied at once. Anything else takes the way below.
            const std::size_t want = static_cast<std::size_t>(size) * static_cast<std::size_t>(count);
            const std::size_t total = mem->size();
            const char* bytes = mem->data();
            std::size_t at = memoryPosition();
            int32_t opened = 0;
            bool passed = false, plain = true;
            while (plain && at <= total && total - at >= kMarkerBytes && bytes[at] == '%') {
                int32_t level = 0;
                char name[3];
                const char kind = markerKind(bytes + at, kMarkerBytes, &level, name);
                // An end marker first means the record has no more fields;
                // behind a begin marker it closes a record passed over.
                if (kind == 'Y' && passed) {
                    at += kMarkerBytes;
                    --opened;
                    continue;
                }
                if (kind != 'K') break;
                passed = true;
                at += kMarkerBytes;
                if (level <= m_readerLevel) {
                    ++opened;
                    continue;
                }
                // To the end marker of the same level and name, at a 4-byte step.
                plain = false;
                for (std::size_t e = at; e + kMarkerBytes <= total; e += 4) {
                    int32_t l = 0;
                    char nm[3];
                    if (bytes[e] == '%' && markerKind(bytes + e, kMarkerBytes, &l, nm) == 'Y' && l == level &&
                        std::strcmp(nm, name) == 0) {
                        at = e + kMarkerBytes;
                        plain = true;
                        break;
                    }
                }
            }
            const std::size_t end = at + want;
            const std::size_t pad = (want & 3) ? static_cast<std::size_t>(padFrom(m_basePosition, static_cast<int64_t>(end))) : 0;
            if (passed && plain && at <= total && total - at >= std::max<std::size_t>(want + pad, kMarkerBytes) &&
                bytes[at] != '%') {
                m_readDepth += opened;
                std::memcpy(buffer, bytes + at, want);
                setMemoryPosition(end + pad);
                return static_cast<int32_t>(want);
            }
        }
    }
    if (size > 0 && count > 0) {
        // A field of a file in memory with no marker in front of it and
        // all its bytes there: copied at once.
        const int64_t want = static_cast<int64_t>(size) * count;
        if (const char* p = want <= INT32_MAX ? peekMemory(static_cast<std::size_t>(std::max<int64_t>(want, kMarkerBytes)))
                                              : nullptr;
            p && *p != '%') {
            std::memcpy(buffer, p, static_cast<std::size_t>(want));
            setMemoryPosition(memoryPosition() + static_cast<std::size_t>(want));
            if ((want & 3) != 0) skipReadPadding();
            return static_cast<int32_t>(want);
        }
    }
    // Every field read first looks for markers in front of the field (at
    // once passed when the file is in memory and no marker can start here).
    if (!m_markerChecked && !plainFieldNext()) {
        m_markerChecked = 1;
        char buf[kMarkerBytes];
        int32_t n = peek8(buf);
        int32_t level = 0;
        char name[3];
        char kind = markerKind(buf, n, &level, name);
        if (kind == 'K') {
            if (level > m_readerLevel) skipRecord(level, name);
            else ++m_readDepth;
            skipFurtherMarkers();
        } else if (kind == 'Y') {
            // The loader asks for more fields than this record holds.
            --m_readDepth;
            m_open = 0;
            updateReadFields();
            m_markerChecked = 0;
            g_lastErrorCode = 0;
            return VXE_SHORT_READ;
        } else {
            stepBack(n);
            // Every field of a record is followed at least by the record's
            // end marker: less than a marker left means the file was cut.
            if (n < kMarkerBytes && !allowShort) {
                m_readEndedEarly = 1;
                m_markerChecked = 0;
                return fail(VXE_SHORT_READ);
            }
        }
        m_markerChecked = 0;
    }
    int32_t r = plainRead(buffer, size, count, allowShort);
    if (r > 0 && (r & 3) != 0) skipReadPadding();
    return r;
}

int32_t Vxc_KeyedFile::readContinuation(void* buffer, int32_t size) {
    if (!m_open) {
        g_lastErrorCode = 0;
        return VXE_STREAM_NOT_OPEN;
    }
    int32_t r = plainRead(buffer, 1, size, 0);
    if (r > 0 && (r & 3) != 0 && markersHonoured() && !m_atStart) skipReadPadding();
    return r;
}

int64_t Vxc_KeyedFile::recordRemaining() {
    if (!m_open) return 0;
    if (!markersHonoured() || m_atStart || !handle()) return fileRemaining();
    int64_t pos = tell();
    if (pos < 0) return 0;
    if (m_scanFrom >= 0 && pos >= m_scanFrom && pos <= m_scanMarker) return m_scanMarker - pos;

    // Look for the next marker at a field boundary from here on.
    int64_t end = pos + fileRemaining();
    int64_t found = end;
    if (const Bytes* mem = memory()) {
        for (int64_t at = pos + padFrom(m_basePosition, pos); at + kMarkerBytes <= end; at += 4) {
            if (isMarker(mem->data() + at, nullptr, nullptr, nullptr)) {
                found = at;
                break;
            }
        }
        m_scanFrom = pos;
        m_scanMarker = found;
        return found - pos;
    }
    std::vector<char> buf(64 * 1024);
    int64_t at = pos + padFrom(m_basePosition, pos);
    while (at + kMarkerBytes <= end && status() == 0) {
        if (!rawSeek(at, SEEK_SET)) {
            fail(VXE_SEEK);
            break;
        }
        std::size_t got = rawRead(buf.data(), buf.size());
        std::size_t o = 0;
        for (; o + kMarkerBytes <= got; o += 4) {
            if (isMarker(buf.data() + o, nullptr, nullptr, nullptr)) break;
        }
        if (o + kMarkerBytes <= got) {
            found = at + static_cast<int64_t>(o);
            break;
        }
        if (got < buf.size()) break;
        at += static_cast<int64_t>(o);
    }
    if (!rawSeek(pos, SEEK_SET)) fail(VXE_SEEK);
    m_scanFrom = pos;
    m_scanMarker = found;
    return found - pos;
}

int32_t Vxc_KeyedFile::finishRead() {
    if (status() < 0) return status();
    if (m_readEndedEarly || m_readDepth > 0) return fail(VXE_SHORT_READ);
    return 0;
}

int32_t Vxc_KeyedFile::nextRecordLevel() {
    if (!markersHonoured() || m_atStart || !handle() || status() < 0) return -1;
    char buf[kMarkerBytes];
    int32_t n = peek8(buf);
    stepBack(n);
    int32_t level = -1;
    char name[3];
    return markerKind(buf, n, &level, name) == 'K' ? level : -1;
}
