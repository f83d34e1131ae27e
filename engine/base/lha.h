// LHA archives (.lzh): our own writer and a reader on liblhasa.
//
// Writer: level-2 headers (Unix time stamp, OS 'U', file name and header
// CRC in extended headers), members stored ("-lh0-") or compressed
// ("-lh5-": LZSS over an 8 KiB window, matches of 3 to 256 bytes, blocks of
// static Huffman codes). A member whose compressed form would not be
// smaller is stored. The archive ends with a zero byte.
//
// Reader: liblhasa decodes the members from memory; every member is checked
// against its length and CRC, and is written under a safe base name (see
// EmbeddedSafeName) into the given folder, whatever path the archive gives
// it. Directories and links in an archive are passed over.
#ifndef VX_FILES_LHA_H
#define VX_FILES_LHA_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class LhaMethod { Stored, Lh5 };

// CRC-16 of LHA (polynomial 0xA001, reflected, start 0), continued from crc.
uint16_t LhaCrc16(const uint8_t* data, std::size_t n, uint16_t crc = 0);

// The "-lh5-" coded form of the data (no header).
std::vector<uint8_t> LhaCompressLh5(const uint8_t* data, std::size_t n);

// Appends one member with a level-2 header to `archive`: Lh5 falls back to
// stored data when compressing does not pay. The name is written as given
// (CP932 bytes, at most 1,024 of them). false when the name or the data are
// too long for the header's fields.
bool LhaAppendMember(std::vector<uint8_t>& archive, std::string_view name, const uint8_t* data, std::size_t n,
                     uint32_t mtime, LhaMethod method);
// Appends the end mark of the archive.
void LhaFinish(std::vector<uint8_t>& archive);

// A whole archive of one member.
bool LhaPackMember(std::vector<uint8_t>& archive, std::string_view name, const uint8_t* data, std::size_t n,
                   uint32_t mtime, LhaMethod method = LhaMethod::Lh5);

// Packs one file (stored names) into a new archive of one -lh5- member named
// `member` (the file's base name when null). 0; -11 the source cannot be
// opened; -12 it cannot be read whole; -13 the archive cannot be written
// (the old archive file is then left as it was).
int32_t LhaPackFile(const char* archive, const char* source, const char* member = nullptr);
// The archive LhaPackFile writes, made in `bytes` only: 0; -11 the source
// cannot be opened; -12 it cannot be read whole; -13 the name or the data
// are too long for the header's fields.
int32_t LhaPackFileBytes(std::vector<uint8_t>& bytes, const char* source, const char* member = nullptr);

// 1 when the data begin with an LHA header that liblhasa reads (the test an
// archiver makes before unpacking), else 0.
int32_t LhaIsArchive(const uint8_t* data, std::size_t n);

// Unpacks every file member into `folder` (stored form) under its safe base
// name; the names written are appended to `names`. 0; -11 a target cannot
// be created; -12 no member, a damaged member (length or CRC), an unknown
// method or a member above 1 GiB; -13 a target cannot be written. Files
// unpacked before a failure stay; the member that failed leaves no file.
int32_t LhaUnpack(const uint8_t* data, std::size_t n, const std::string& folder,
                  std::vector<std::string>* names = nullptr);

// Reads every file member into memory, each checked against its length and
// CRC, and hands it to `visit` with its safe base name and its time stamp
// (0 when it has none); `visit` may take the bytes. 0; -12 as LhaUnpack
// (the members before a damaged one were handed over).
using LhaMemberVisitor = std::function<void(const std::string& name, std::vector<uint8_t>& bytes, uint32_t mtime)>;
int32_t LhaReadMembers(const uint8_t* data, std::size_t n, const LhaMemberVisitor& visit);

// Largest member LhaUnpack writes.
constexpr uint64_t kLhaMaxMember = uint64_t{1} << 30;

}  // namespace vx

#endif
