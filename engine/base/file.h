// Vxc_File - the engine's file stream.
//
// Every file the engine reads or writes goes through this class: a thin layer
// over a C library stream. Scene classes save and load themselves through its
// virtual operations; the plain stream ignores the record brackets, the keyed
// stream (keyed_file.h) turns them into record markers with padding.
//
// Stored names: the path given to the constructor is the engine's stored form
// (CP932, '\' or '/' separators, maybe a drive letter); it is turned into a
// path of this system by vx::NativePath (platform/path.h).
//
// Writing is all-or-nothing: a stream opened for writing ("w", "a" or "+"
// modes) writes into a temporary file in the target's folder (an existing
// target is copied into it first for "a"/"+" modes). close() renames it over
// the target when every write succeeded; destroying the stream without
// close(), or a failed write, leaves the old target as it was. Writes are
// gathered in a buffer of the stream's own (fields are small and many) and
// handed to the C library stream in large blocks; every operation that
// looks at the C stream (seek, tell, read, close) hands the buffer over
// first, so the buffer is never seen from outside. A write the system
// refuses is thus reported at the next hand-over at the latest: status()
// and close() report it, and the target stays as it was.
// The temporary file is named ".vxtmp-<process id>-XXXXXX" and locked
// (flock) while the stream has it; a writer that opens in the same folder
// removes the ones whose writer was killed half way (unlocked, of a process
// that is gone), never one that may still be written. The host's own
// temporary files beside its targets take the same form and lock, and it
// sweeps a folder it writes into by Vxi_RemoveLeftTemporaries. The host's
// stand-in folders (".vxdir-<process id>-XXXXXX", locked likewise) go by
// the same sweep.
//
// Readers open only regular files (platform/open_file.h): a FIFO, a folder
// or a device reads as a file that is not there, and never blocks.
//
// Errors are sticky: the first hard failure (-12 short read at the end of the
// file, -13 short write, -14 seek failure, -2000 damaged count or text) is
// kept in status(); afterwards every read and write fails with that code
// without touching the file. Running out of a record's fields in the keyed
// stream (-12, then -2301) is no hard failure: the loader's closing
// syncRecord(1) reopens the stream and status() stays 0.
//
// Typical class code:
//
//   int32_t Vxc_Foo::saveFile(Vxc_File& f) {
//       f.trace("Vxc_Foo::saveFile1");
//       f.beginRecord(9);
//       f.writeInt32(m_kind);
//       f.writeFloat3(m_pos.x, m_pos.y, m_pos.z);
//       f.writeString(m_name);
//       f.endRecord(9);
//       f.trace("Vxc_Foo::saveFile2");
//       return f.status();
//   }
//   int32_t Vxc_Foo::loadFile(Vxc_File& f) {
//       f.trace("Vxc_Foo::loadFile1");
//       f.syncRecord(1);
//       f.readInt32(m_kind);
//       f.readFloat3(m_pos.x, m_pos.y, m_pos.z);
//       f.readString(m_name, sizeof m_name);   // char[31]: -2000 when longer
//       f.readInt32(m_added);                  // missing in older records: keeps its default
//       f.syncRecord(1);
//       f.trace("Vxc_Foo::loadFile2");
//       return f.status();
//   }
#ifndef VX_FILES_FILE_H
#define VX_FILES_FILE_H

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/boundary.h"
#include "base/large_pages.h"

namespace vx {

// Error codes of the file layer.
enum : int32_t {
    VXE_CANNOT_OPEN = -11,
    VXE_SHORT_READ = -12,
    VXE_SHORT_WRITE = -13,
    VXE_SEEK = -14,
    VXE_VERSION_TOO_NEW = -2300,
    VXE_STREAM_NOT_OPEN = -2301,
    VXE_NOT_DATA_FILE = -2302,
    VXE_NOT_COLOR_FILE = -2303,
};

// Readers of regular files up to this many bytes read the whole file into
// memory when they open it; larger files (and anything else) are read
// through the C library stream. Tests lower it to run small files through
// the stream.
extern int64_t g_maxInMemoryRead;
// Called, when set, after a reader has taken its file's size and before it
// reads the bytes into memory (a stream's reader, and the reader of a file
// a scene file carries), with the file's descriptor (tests change the file
// there).
extern void (*g_beforeReadIntoMemory)(int fd);

// The system's error number of the last write it refused (what
// Vxi_GetLastWriteError answers); a reader that wrote on after a refusal
// puts back the refusal it names.
int LastWriteError();
void SetLastWriteError(int error);

}  // namespace vx

class Vxc_File {
public:
    // Opens `path` (stored form) at once with a C library mode ("rb", "wb",
    // "ab+", "r", "w", ...). Test isOpen(): a stream that failed to open may
    // only be destroyed.
    Vxc_File(const char* path, const char* mode);
    // Closes the file; uncommitted writes are discarded (the target stays).
    virtual ~Vxc_File();

    Vxc_File(const Vxc_File&) = delete;
    Vxc_File& operator=(const Vxc_File&) = delete;

    // ---- the stream's virtual operations ----------------------------------
    // Reads size*count bytes; returns size*count, or with allowShort != 0 what
    // came; otherwise -12 (reported through the last-error word).
    virtual int32_t read(void* buffer, int32_t size, int32_t count, int32_t allowShort = 0);
    // Writes size*count bytes; returns size*count, or reports and returns -13.
    virtual int32_t write(const void* buffer, int32_t size, int32_t count);
    // Sets the format version of the data (call before any record); returns it.
    virtual int32_t setVersion(int32_t version);
    // Reader: realigns to the next record (flag 1 around a loader's fields).
    // Inside the records of a keyed file in memory the padding and the end
    // markers are passed here at once; anything else goes to resync().
    void syncRecord(int32_t flag) {
        if (flag == 1 && m_readFields == 2 && m_status == 0 && m_memPos <= m_memory.size()) {
            std::size_t at = m_memPos;
            const std::size_t pad = static_cast<std::size_t>((m_fieldPadBase - static_cast<int64_t>(at)) & 3);
            if (m_memory.size() - at >= pad) {
                at += pad;
                while (m_memory.size() - at >= 8 && isEndMarker(m_memory.data() + at)) {
                    at += 8;
                    --m_readDepth;
                }
                m_memPos = at;
                return;
            }
        }
        resync(flag);
    }
    // Writer: opens a record of the given level (the format version that
    // introduced it: 9, 10 or 11).
    virtual void beginRecord(int32_t level);
    // Writer: closes the record opened by the matching beginRecord.
    virtual void endRecord(int32_t level);
    // Marks entry and exit of a class's save or load ("Vxc_Parts::saveFile1"):
    // handed to traced() when the stream keeps the labels (m_tracing), else
    // nothing (the loaders mark every record).
    void trace(const char* label) {
        if (m_tracing) traced(label);
    }
    // Bytes a loader may still read from the current record: up to the next
    // record marker in the keyed stream, else up to the end of the file.
    virtual int64_t recordRemaining();
    // Reader: after the last loader, 0 when every record that was opened has
    // been closed again, -12 when the file ended inside a record.
    virtual int32_t finishRead();
    // Reader: the level of the record whose begin marker comes next, with
    // nothing consumed; -1 when a field or the end of the file comes next
    // (always for the plain stream).
    virtual int32_t nextRecordLevel();

    // ---- plain operations --------------------------------------------------
    bool isOpen() const { return m_handle != nullptr; }
    // Moves to offset from origin (SEEK_SET/SEEK_CUR/SEEK_END); returns the
    // offset, or reports and returns -14.
    int32_t seek(int64_t offset, int origin);
    // Current position, or -14.
    int64_t tell() {
        if (m_inMemory && m_handle) return static_cast<int64_t>(m_memPos);
        return tellStream();
    }
    // Bytes from the current position to the end of the file (0 when unknown).
    int64_t fileRemaining();
    // Writes the text as it stands (no terminator); clears the last-error
    // word; returns its length or -13.
    int32_t printText(const char* text);
    // 1 when the folder part of the path (before its last separator) contains
    // `text`; caseMode 1 compares upper-cased, 2 lower-cased, else as is.
    // '\' and '/' count as the same character.
    int32_t pathContains(const char* text, int32_t caseMode) const;
    // Finishes the stream: a writer flushes, syncs and renames its temporary
    // file over the target (0, or -13 and the target untouched when any write
    // failed); a reader just closes (0). Safe to call twice.
    int32_t close();
    // 0, or the first hard failure of this stream (see above).
    int32_t status() const { return m_status; }

    int32_t version() const { return m_version; }
    const std::string& path() const { return m_path; }          // stored form
    const std::string& nativePath() const { return m_native; }  // path opened on this system
    // Loaders scale lengths by the file's unit over the current one when set.
    int32_t convertUnits() const { return m_convertUnits; }
    void setConvertUnits(int32_t on) { m_convertUnits = on; }
    // Unit the file was written in (0 mm, 1 cm, 2 m, 3 inch).
    int32_t fileUnit() const { return m_fileUnit; }
    void setFileUnit(int32_t unit) { m_fileUnit = unit; }

    // ---- typed fields (little-endian; each call is one field) -------------
    // Writers return 0 or a negative code; readers return 0, or a negative
    // code and leave the target as it was.
    int32_t writeInt32(int32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        return writeBytes(b, 4);
    }
    int32_t writeUInt16(uint16_t v) {  // a 2-byte field (padded to 4 in the keyed stream)
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        return writeBytes(b, 2);
    }
    int32_t writeFloat(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return writeInt32(static_cast<int32_t>(u));
    }
    int32_t writeDouble(double v);
    int32_t writeFloat3(float x, float y, float z) {  // one 12-byte field
        const float v[3] = {x, y, z};
        return writeFloats(v, 3);
    }
    int32_t writeFloats(const float* v, int32_t n) {  // one field of n floats
        static_assert(sizeof(float) == 4);
        return writeInt32s(reinterpret_cast<const int32_t*>(v), n);
    }
    int32_t writeInt32s(const int32_t* v, int32_t n) {
        // On a little-endian host the words are the bytes of the field.
        if (n <= 0) return 0;
        if (n > INT32_MAX / 4) return fail(vx::VXE_SHORT_WRITE);
        if constexpr (kLittleEndianHost) return writeBytes(v, 4 * n);
        else return writeWordsSwapped(v, n);
    }
    // n raw bytes. A field that fits the write buffer is copied there at
    // once, with the keyed stream's padding behind it (see m_fieldPadBase);
    // anything else goes through write().
    int32_t writeBytes(const void* data, int32_t n) {
        if (n > 0 && fieldFits(static_cast<std::size_t>(n))) {
            putField(data, static_cast<std::size_t>(n));
            return 0;
        }
        return writeBytesThroughStream(data, n);
    }
    // int32 length, then the bytes without terminator (no bytes for "").
    int32_t writeString(std::string_view text) {
        if (text.size() > INT32_MAX) return fail(vx::VXE_SHORT_WRITE);
        const auto len = static_cast<int32_t>(text.size());
        const int32_t r = writeInt32(len);
        if (r < 0 || len == 0) return r;
        return writeBytes(text.data(), len);
    }
    int32_t writeString(const char* text) { return writeString(std::string_view(text ? text : "")); }

    int32_t readInt32(int32_t& v) {
        unsigned char b[4];
        const int32_t r = readBytes(b, 4);
        if (r == 0) v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        return r;
    }
    int32_t readUInt16(uint16_t& v) {
        unsigned char b[2];
        const int32_t r = readBytes(b, 2);
        if (r == 0) v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return r;
    }
    int32_t readFloat(float& v) {
        int32_t bits = 0;
        const int32_t r = readInt32(bits);
        if (r == 0) std::memcpy(&v, &bits, 4);
        return r;
    }
    int32_t readDouble(double& v);
    int32_t readFloat3(float& x, float& y, float& z);
    int32_t readFloats(float* v, int32_t n);
    int32_t readInt32s(int32_t* v, int32_t n);
    // n uint16 fields, as n readUInt16 calls in a row read them (in a keyed
    // file each is a field of its own, padded to 4 bytes).
    int32_t readUInt16Fields(uint16_t* v, int32_t n);
    // Reader: true when the next field of a keyed file in memory is the
    // int32 -1 (the "none" of an optional record) behind a single begin
    // marker of a record this reader knows; the marker and the field are
    // then passed as readInt32 passes them. Otherwise false, with nothing
    // read (readInt32 then takes the field whatever it is).
    bool readNoneBehindMarker() {
        if (m_readFields != 2 || m_status != 0 || m_memPos > m_memory.size() || m_memory.size() - m_memPos < 20)
            return false;
        const char* b = m_memory.data() + m_memPos;
        if (std::memcmp(b, "%KEY", 4) != 0 || !isMarkerTail(b) || (b[4] - '0') * 10 + (b[5] - '0') > m_readerLevel ||
            std::memcmp(b + 8, "\xff\xff\xff\xff", 4) != 0)
            return false;
        m_memPos += 12;
        ++m_readDepth;
        return true;
    }
    // Reader: passes whole "none" records of a keyed file in memory at
    // once - the int32 -1 alone, bare or behind a single begin marker of a
    // record this reader knows - with the padding and end markers around
    // each, as syncRecord(1), readInt32 and syncRecord(1) pass them: up to
    // `count` of them, while they come; returns how many it passed. The
    // record where it stops is read the long way, with nothing of it read.
    int32_t passNoneRecords(int32_t count) {
        Cursor c;
        if (!openCursor(c)) return 0;
        const int32_t passed = c.noneRecords(count);
        takeCursor(c);
        return passed;
    }
    bool passNoneRecord() { return passNoneRecords(1) == 1; }
    // n raw bytes. A field whose bytes are in memory is copied from there
    // at once, with the keyed stream's rules (see m_readFields); anything
    // else goes through read().
    int32_t readBytes(void* data, int32_t n) {
        if (n > 0 && m_readFields && m_status == 0 && m_handle && m_memPos <= m_memory.size()) {
            const std::size_t k = static_cast<std::size_t>(n);
            std::size_t need = k;
            std::size_t pad = 0;
            if (m_readFields == 2) {
                if (k & 3) pad = static_cast<std::size_t>((m_fieldPadBase - static_cast<int64_t>(m_memPos + k)) & 3);
                need = k + pad < 8 ? 8 : k + pad;
            }
            const char* p = m_memory.data() + m_memPos;
            if (m_memory.size() - m_memPos >= need && (m_readFields == 1 || *p != '%')) {
                std::memcpy(data, p, k);
                m_memPos += k + pad;
                return 0;
            }
            if (m_readFields == 2) return readBehindMarkers(data, n);
        }
        return readBytesThroughStream(data, n);
    }
    // A length-prefixed text of at most maxLen bytes. A negative length reads
    // as "" (writers of some records store -1 or 0 for none); a length above
    // maxLen or above the bytes left in the record gives -2000.
    int32_t readString(std::string& out, int32_t maxLen);
    // The same for a block of any bytes (an embedded file), whose length is
    // checked against the bytes left in the file: its contents may look
    // like record markers, which must not end the record early.
    int32_t readBlock(std::string& out, int32_t maxLen);
    // The same into a fixed field of `size` bytes (text + terminator): a
    // stored text of size bytes or more gives -2000, never an overflow.
    int32_t readString(char* dest, int32_t size);
    // Checks a count just read: -2000 unless 0 <= n and n * itemBytes fit in
    // the bytes left in the current record.
    int32_t checkCount(int64_t n, int32_t itemBytes);
    // Reads an int32 count of items of itemBytes each that follow in this
    // record, checked as above; n is left untouched on failure.
    int32_t readCount(int32_t& n, int32_t itemBytes);
    // Reads an int32 count of nested objects (each at least minItemBytes
    // long) checked against the bytes left in the file: -2000 when they
    // cannot all be there.
    int32_t readObjectCount(int32_t& n, int32_t minItemBytes);

    // ---- a whole record of a keyed file in memory at once -----------------
    // A Cursor reads fields by the rules the stream itself follows for a
    // keyed file in memory (syncRecord(1), readBytes with the begin markers
    // and passed records in front of a field, readString, readUInt16Fields,
    // passNoneRecords), on a copy of the stream's place and depth of
    // records. A loader reads a record of the usual layout through it and
    // hands it back with takeCursor() once every step went that way; a step
    // the stream would take another way (a cut file, a marker where a field
    // should be, a record passed over that never ends, a count or text that
    // runs into a marker) returns false with the stream untouched, and the
    // loader reads the record the long way from where it started, which
    // reports what is wrong as before. The stream keeps no labels while a
    // cursor reads (openCursor refuses a tracing stream).
    class Cursor {
    public:
        // syncRecord(1): the padding, then the end markers that follow.
        bool sync() { return syncInMemory(m_bytes, m_size, m_at, m_depth, m_padBase); }
        // One field of n bytes (readBytes), begin markers in front of it
        // passed as the stream passes them.
        bool field(void* out, std::size_t n) {
            return plainFieldInMemory(m_bytes, m_size, m_at, m_padBase, out, n) || fieldBehindMarkers(out, n);
        }
        // A begin marker of a record this reader reads, passed as a field
        // behind it passes it. (A loader that knows a record begins here
        // says so: the field behind it is then read at once.)
        bool begin() {
            const char* b = m_bytes + m_at;
            if (m_size - m_at < 8 || std::memcmp(b, "%KEY", 4) != 0 || !isMarkerTail(b) ||
                (b[4] - '0') * 10 + (b[5] - '0') > m_readerLevel)
                return false;
            m_at += 8;
            ++m_depth;
            return true;
        }
        // A record of a level above this reader's, passed whole as a field
        // behind it passes it: to the end marker of the same level and
        // depth name at a 4-byte step (false when there is none).
        bool passNewerRecord() {
            const char* b = m_bytes + m_at;
            if (m_size - m_at < 8 || std::memcmp(b, "%KEY", 4) != 0 || !isMarkerTail(b) ||
                (b[4] - '0') * 10 + (b[5] - '0') <= m_readerLevel)
                return false;
            char end[8];
            std::memcpy(end, "%YEK", 4);
            std::memcpy(end + 4, b + 4, 4);
            for (std::size_t e = m_at + 8; m_size - e >= 8; e += 4) {
                if (m_bytes[e] == '%' && std::memcmp(m_bytes + e, end, 8) == 0) {
                    m_at = e + 8;
                    return true;
                }
            }
            return false;
        }
        bool int32(int32_t& v) {
            unsigned char b[4];
            if (!field(b, 4)) return false;
            v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
            return true;
        }
        bool uint16(uint16_t& v) {
            unsigned char b[2];
            if (!field(b, 2)) return false;
            v = static_cast<uint16_t>(b[0] | b[1] << 8);
            return true;
        }
        // One field of n floats (readFloats).
        bool floats(float* v, int32_t n) {
            if (n <= 0) return true;
            if (n > INT32_MAX / 4 || !field(v, 4 * static_cast<std::size_t>(n))) return false;
            if constexpr (!kLittleEndianHost) swapWords(v, n);
            return true;
        }
        // n uint16 fields of a count just read: checkCount(n, 2), then
        // readUInt16Fields from a field boundary with no '%' in front of
        // any of them.
        bool uint16Fields(uint16_t* v, std::size_t n);
        // readString(text, maxLen) of a text of 1..maxLen bytes taken from
        // memory (out views the file's bytes); an empty or negative length
        // gives an empty view.
        bool text(std::string_view& out, int32_t maxLen) {
            int32_t len = 0;
            if (!int32(len)) return false;
            if (len <= 0) {
                out = {};
                return true;
            }
            return len <= maxLen && textBytes(out, static_cast<std::size_t>(len));
        }
        // A run of fields and markers in the usual layout of a record, taken
        // at once from a field boundary: `Items` lists them, each checked as
        // the stream's own reading takes it where its loader reads it - 'K'
        // a begin marker of a record this reader reads, 'Y' an end marker,
        // 'W' a field of 4 bytes (no '%' first), 'w' 4 more bytes of the
        // field before, 'N' the int32 -1 of a "none" field. The words of 'W'
        // and 'w' go to `words` in order. False, nothing read, when anything
        // else comes (a second end marker where one was listed too).
        template <std::size_t N>
        struct Items {
            char c[N];
            consteval Items(const char (&s)[N]) {
                for (std::size_t i = 0; i < N; ++i) c[i] = s[i];
            }
            // Every item is a multiple of 4 bytes long, and 8 bytes are left
            // behind the last (a field is read only so).
            consteval std::size_t need() const {
                std::size_t n = 8;
                for (std::size_t i = 0; i + 1 < N; ++i) n += c[i] == 'K' || c[i] == 'Y' ? 8 : 4;
                return n;
            }
        };
        template <Items L>
        bool layout(int32_t* words = nullptr) {
            if (padAt(m_at) != 0 || m_size - m_at < L.need()) return false;
            const char* p = m_bytes + m_at;
            int32_t depth = m_depth;
            const bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
                return (item<L.c[I]>(p, depth, words) && ...);
            }(std::make_index_sequence<sizeof(L.c) - 1>{});
            if (!ok) return false;
            m_at = static_cast<std::size_t>(p - m_bytes);
            m_depth = depth;
            return true;
        }
        // passNoneRecords(count): how many "none" records it passed.
        // (The members are read into locals: the compiler would read them
        // again behind every byte compared.)
        int32_t noneRecords(int32_t count) {
            const std::size_t size = m_size;
            const char* const bytes = m_bytes;
            std::size_t at = m_at;
            int32_t depth = m_depth;
            if (!syncInMemory(bytes, size, at, depth, m_padBase)) return 0;
            int32_t passed = 0;
            for (; passed < count; ++passed) {
                const char* b = bytes + at;
                const std::size_t left = size - at;
                int32_t opened = 0;
                if (left >= 20 && std::memcmp(b, "%KEY", 4) == 0 && isMarkerTail(b) &&
                    (b[4] - '0') * 10 + (b[5] - '0') <= m_readerLevel) {
                    b += 8;
                    opened = 1;
                } else if (left < 8 || *b == '%') {
                    break;
                }
                if (std::memcmp(b, "\xff\xff\xff\xff", 4) != 0) break;
                // The field ends on a 4-byte step: no padding behind it.
                at = static_cast<std::size_t>(b - bytes) + 4;
                depth += opened;
                while (size - at >= 8 && isEndMarker(bytes + at)) {
                    at += 8;
                    --depth;
                }
                // Stop at the record's start when nothing was passed (the
                // padding and end markers in front of it are its own loader's).
                m_at = at;
                m_depth = depth;
            }
            return passed;
        }

    private:
        friend class Vxc_File;
        std::size_t padAt(std::size_t pos) const {
            return static_cast<std::size_t>((m_padBase - static_cast<int64_t>(pos)) & 3);
        }
        bool fieldBehindMarkers(void* out, std::size_t n);
        template <char C>
        [[gnu::always_inline]] bool item(const char*& p, int32_t& depth, int32_t*& words) const {
            if constexpr (C == 'K') {
                if (std::memcmp(p, "%KEY", 4) != 0 || !isMarkerTail(p) || (p[4] - '0') * 10 + (p[5] - '0') > m_readerLevel)
                    return false;
                ++depth;
                p += 8;
            } else if constexpr (C == 'Y') {
                if (!isEndMarker(p)) return false;
                --depth;
                p += 8;
            } else if constexpr (C == 'N') {
                if (std::memcmp(p, "\xff\xff\xff\xff", 4) != 0) return false;
                p += 4;
            } else {
                static_assert(C == 'W' || C == 'w');
                if (C == 'W' && *p == '%') return false;
                const auto* b = reinterpret_cast<const unsigned char*>(p);
                *words++ = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
                p += 4;
            }
            return true;
        }
        static void swapWords(float* v, int32_t n);
        bool textBytes(std::string_view& out, std::size_t n);
        const char* m_bytes = nullptr;
        std::size_t m_size = 0;
        std::size_t m_at = 0;
        int64_t m_padBase = 0;
        int32_t m_depth = 0;
        int32_t m_readerLevel = 0;
    };
    // Sets c to this stream's place: false (c unusable) unless this is a
    // keyed file in memory whose fields are read from there, with no
    // failure and no labels kept.
    bool openCursor(Cursor& c) const {
        if (m_readFields != 2 || m_status != 0 || !m_handle || m_tracing || m_memPos > m_memory.size()) return false;
        c = cursorHere();
        return true;
    }
    // Moves the stream to where the cursor has read.
    void takeCursor(const Cursor& c) {
        m_memPos = c.m_at;
        m_readDepth = c.m_depth;
    }

protected:
    // What syncRecord does where it has no way of its own (the plain
    // stream: nothing).
    virtual void resync(int32_t flag);
    // A label of trace() on a stream that set m_tracing.
    virtual void traced(const char* label);
    bool m_tracing = false;
    // Plain read/write of the C library stream with the rules of read/write.
    int32_t plainRead(void* buffer, int32_t size, int32_t count, int32_t allowShort);
    int32_t plainWrite(const void* buffer, int32_t size, int32_t count);
    // Reads the continuation of a field (the bytes of a text behind its
    // length): no marker check. The plain stream reads plainly.
    virtual int32_t readContinuation(void* buffer, int32_t size);
    // Records a hard failure (the first one sticks) and returns the code.
    int32_t fail(int32_t code);
    std::FILE* handle() const { return m_handle; }
    // A reader's whole file, read into memory when it was opened.
    class Bytes {
    public:
        const char* data() const { return m_room.data(); }
        std::size_t size() const { return m_room.size(); }

    private:
        friend class Vxc_File;
        vx::ByteRoom m_room;
    };
    // Hands the bytes gathered by writes to the C library stream and
    // flushes it; false (and status() set) when the system refused them.
    bool flushStream();
    // plainWrite of n bytes, copied straight into the write buffer when
    // they fit (the usual case); the count written or a negative code.
    int32_t writeRaw(const void* data, std::size_t n) {
        if (m_writeBuffer && m_status == 0 && n <= kWriteBufferBytes - m_writeFill && m_handle) {
            std::memcpy(m_writeBuffer.get() + m_writeFill, data, n);
            m_writeFill += n;
            m_writePos += static_cast<int64_t>(n);
            return static_cast<int32_t>(n);
        }
        return n > INT32_MAX ? fail(vx::VXE_SHORT_WRITE) : plainWrite(data, 1, static_cast<int32_t>(n));
    }
    // Appends an 8-byte record marker (its bytes as a word in the host's
    // order), after the padding of the field before it, when both fit the
    // write buffer; false (nothing written) when it must go the long way.
    bool putMarker(uint64_t marker) {
        if (!fieldFits(8)) return false;
        const std::size_t fill = m_writeFill;
        const int64_t pos = m_writePos;
        const std::size_t pad = padAt(pos);
        char* p = m_writeBuffer.get() + fill;
        std::memcpy(p, "___", 3);
        std::memcpy(p + pad, &marker, 8);
        m_writeFill = fill + pad + 8;
        m_writePos = pos + static_cast<int64_t>(pad + 8);
        return true;
    }
    // The position where the next write goes (tell() of a writer).
    int64_t writePosition() { return m_countWrites && m_handle ? m_writePos : tell(); }
    // The bytes of the stream without any rule: a reader's file is read
    // from memory (see memory()), anything else through the C stream.
    std::size_t rawRead(void* buffer, std::size_t n) {
        if (!m_inMemory || !m_handle) return rawReadStream(buffer, n);
        std::size_t left = m_memPos < m_memory.size() ? m_memory.size() - m_memPos : 0;
        std::size_t k = n < left ? n : left;
        if (k) std::memcpy(buffer, m_memory.data() + m_memPos, k);
        m_memPos += k;
        return k;
    }
    bool rawSeek(int64_t offset, int origin);
    int64_t rawTell();
    // A reader's whole file when it was read into memory, else null.
    const Bytes* memory() const { return m_inMemory ? &m_memory : nullptr; }
    // The next n bytes of a reader's file in memory, without consuming them;
    // null when the file is not in memory (or closed) or fewer are left.
    const char* peekMemory(std::size_t n) const {
        if (!m_inMemory || !m_handle || m_memPos > m_memory.size() || m_memory.size() - m_memPos < n) return nullptr;
        return m_memory.data() + m_memPos;
    }
    // Moves the position of a reader's file in memory (see peekMemory).
    std::size_t memoryPosition() const { return m_memPos; }
    void setMemoryPosition(std::size_t pos) { m_memPos = pos; }

    // How fields are read from a file in memory by readBytes: 0 through
    // read() (not in memory, or the stream's rules say so), 1 as they are
    // (the plain stream), 2 as the keyed stream reads a field inside a
    // record when no marker stands in front of it: its first byte is no
    // '%' (the first byte of every marker), 8 bytes at least are left from
    // its start (every field is followed by its record's end marker), and
    // the padding to a multiple of 4 bytes from m_fieldPadBase follows it.
    // The keyed stream keeps it up to date. Those fields are read by a
    // Cursor (above), which also passes begin markers of records up to
    // m_readerLevel in front of a field as the keyed stream's read() does.
    int8_t m_readFields = 0;
    int32_t m_readerLevel = 0;
    int32_t m_readDepth = 0;  // records opened minus closed while reading (keyed stream)
    // The keyed stream's ways in memory from `at` (of `size` bytes), padding
    // counted from padBase: syncRecord(1) passes the padding and then the
    // end markers that follow (false, nothing passed, when the padding is
    // cut); a field of n bytes with no marker in front of it is copied with
    // its padding when its first byte is no '%' and 8 bytes at least, and
    // its padding, are there (false, nothing read, otherwise).
    static bool syncInMemory(const char* bytes, std::size_t size, std::size_t& at, int32_t& depth, int64_t padBase) {
        std::size_t pos = at;
        const std::size_t pad = static_cast<std::size_t>((padBase - static_cast<int64_t>(pos)) & 3);
        if (size - pos < pad) return false;
        pos += pad;
        while (size - pos >= 8 && isEndMarker(bytes + pos)) {
            pos += 8;
            --depth;
        }
        at = pos;
        return true;
    }
    static bool plainFieldInMemory(const char* bytes, std::size_t size, std::size_t& at, int64_t padBase, void* out,
                                   std::size_t n) {
        const std::size_t pad = (n & 3) ? static_cast<std::size_t>((padBase - static_cast<int64_t>(at + n)) & 3) : 0;
        const std::size_t need = n + pad < 8 ? 8 : n + pad;
        const char* p = bytes + at;
        if (size - at < need || *p == '%') return false;
        std::memcpy(out, p, n);
        at += n + pad;
        return true;
    }
    // The 8 bytes at b are an end marker ("%YEK", two digits, two capitals).
    static bool isEndMarker(const char* b) {
        return std::memcmp(b, "%YEK", 4) == 0 && isMarkerTail(b);
    }
    // (The four bytes at once: each byte b, with its top bit set, less the
    // lowest allowed has its top bit set when b is not below it, less one
    // above the highest allowed has it set when b is not above it; no byte
    // borrows from the next. Bytes of 0x80 and above are never allowed.)
    static bool isMarkerTail(const char* b) {
        uint32_t x;
        std::memcpy(&x, b + 4, 4);
        const auto word = [](unsigned c0, unsigned c1, unsigned c2, unsigned c3) {
            return kLittleEndianHost ? c0 | c1 << 8 | c2 << 16 | c3 << 24 : c0 << 24 | c1 << 16 | c2 << 8 | c3;
        };
        constexpr uint32_t kTop = 0x80808080u;
        const uint32_t lowest = word('0', '0', 'A', 'A'), above = word('9' + 1, '9' + 1, 'Z' + 1, 'Z' + 1);
        const uint32_t t = x | kTop;
        return ((x & kTop) | (~(t - lowest) & kTop) | ((t - above) & kTop)) == 0;
    }
    // Where the padding of fields is counted from: every field written is
    // padded with '_' to a multiple of 4 bytes from here; -1 none. (Only a
    // writer that counts its position pads in the buffer; others ask the
    // C stream for the position, in write().) The
    // keyed stream sets it once its first record begins (its write() pads
    // the same way). A stream whose write() does anything else calls
    // sendFieldsThroughWrite(): its fields then all go through write().
    int64_t m_fieldPadBase = -1;
    void sendFieldsThroughWrite() {
        m_fieldsThroughWrite = true;
        updateFieldLimit();
    }
    int32_t m_version = 0;
    int32_t m_indentLevel = 0;   // indentation depth of the VRML writer
    std::string m_indentText;    // written once per indent level (VRML writer)

private:
    static constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;
    int32_t writeWordsSwapped(const int32_t* v, int32_t n);
    // True when a field of n bytes and the padding behind it go straight
    // into the write buffer (see writeBytes).
    bool fieldFits(std::size_t n) const { return m_writeFill + n <= m_fieldLimit; }
    // Sets m_fieldLimit from the stream's state; called wherever that changes.
    void updateFieldLimit() {
        m_fieldLimit = m_writeBuffer && m_status == 0 && m_handle && !m_fieldsThroughWrite && m_countWrites
                           ? kWriteBufferBytes - 3
                           : 0;
    }
    // Bytes of padding that a field ending at `pos` gets.
    std::size_t padAt(int64_t pos) const {
        return m_fieldPadBase < 0 ? 0 : static_cast<std::size_t>((m_fieldPadBase - pos) & 3);
    }
    // Appends a field that fieldFits, then its padding: three '_' are
    // stored whatever the padding, and the fill moves over those it needs.
    // (The members are read before the bytes are stored: stores through a
    // char pointer would make the compiler read them again.)
    void putField(const void* data, std::size_t n) {
        const std::size_t fill = m_writeFill;
        const int64_t end = m_writePos + static_cast<int64_t>(n);
        const std::size_t pad = padAt(end);
        char* p = m_writeBuffer.get() + fill;
        std::memcpy(p, data, n);
        std::memcpy(p + n, "___", 3);
        m_writeFill = fill + n + pad;
        m_writePos = end + static_cast<int64_t>(pad);
    }
    int32_t readField(void* data, int32_t n);
    int32_t readBehindMarkers(void* data, int32_t n);
    // The cursor at the stream's place (see openCursor).
    Cursor cursorHere() const {
        Cursor c;
        c.m_bytes = m_memory.data();
        c.m_size = m_memory.size();
        c.m_at = m_memPos;
        c.m_padBase = m_fieldPadBase;
        c.m_depth = m_readDepth;
        c.m_readerLevel = m_readerLevel;
        return c;
    }
    int32_t writeBytesThroughStream(const void* data, int32_t n);
    int32_t readBytesThroughStream(void* data, int32_t n);
    std::size_t rawReadStream(void* buffer, std::size_t n);
    int64_t tellStream();
    int32_t readLengthPrefixed(std::string& out, int32_t maxLen, bool anyBytes);
    void discardTemp();
    void readIntoMemory();
    // Hands the gathered writes to the C stream; false after a failure.
    bool handOverWrites();
    // Asks the system to start writing the file's bytes so far to the disk.
    void startWriteback();

    vx::ErrorFileScope m_errorScope;  // error messages meanwhile name this file
    std::string m_path;
    std::string m_native;
    std::string m_temp;          // temporary file of a writer, "" for readers
    std::FILE* m_handle = nullptr;
    Bytes m_memory;  // a reader's whole file
    bool m_inMemory = false;
    // A writer's bytes not yet handed to the C stream (kWriteBufferBytes).
    static constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 16;
    std::unique_ptr<char[]> m_writeBuffer;
    std::size_t m_writeFill = 0;
    // Fields go straight into the write buffer while they end at or before
    // this fill (room is kept for three bytes of padding); 0 while the
    // stream is not a plain writer with a buffer and no failure, whose
    // position m_writePos counts.
    std::size_t m_fieldLimit = 0;
    std::size_t m_memPos = 0;
    bool m_countWrites = false;  // a writer without reads: its position is m_writePos
    bool m_fieldsThroughWrite = false;
    int64_t m_writePos = 0;
    // A writer asks for the disk to start on its bytes every
    // kWritebackStep bytes (startWriteback); it has up to m_writebackFrom.
    static constexpr int64_t kWritebackStep = int64_t{1} << 20;
    int64_t m_writebackFrom = 0;
    int32_t m_status = 0;
    int32_t m_convertUnits = 0;
    int32_t m_fileUnit = 0;
};

#endif
