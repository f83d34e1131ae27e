// Embedded files of scene and parts files: the image block and the sound
// block that carry copies of the texture images and sound files a file
// uses, so that it opens on another machine.
//
// Block layout (integers 32-bit little-endian, no padding; written before
// the keyed framing begins):
//   count N
//   N times: name length L, L name bytes (a base name, no terminator),
//            size S, S data bytes (the file, or an LHA archive of it)
// A file that cannot be found is carried with size 0; the scene writer
// tells a file it was to carry and could not (UncarriedFiles).
//
// Names: every entry carries a safe base name (EmbeddedSafeName). Two
// different files with the same base name get distinct names ("wood.bmp",
// "wood_2.bmp"), and no carried file takes the base name of a name the
// scene file keeps for a file it does not carry (BlockNaming); the writer
// hands back the name it chose for each file, so that the scene writer can
// refer to the file by it.
//
// Reading extracts every entry into the first folder of search-path row 0
// (the work folder during a load); entries that are LHA archives are
// unpacked there instead, each member under its safe base name. An empty
// first folder, or one that is not there, takes nothing: no file is written
// anywhere (a folder is never made). A file that cannot be written there is
// not taken out, and the reading goes on.
#ifndef VX_FILES_EMBEDDED_FILES_H
#define VX_FILES_EMBEDDED_FILES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Vxc_File;

namespace vx {

// Save flags of scene and parts files.
enum : int32_t {
    kSaveEmbedImages = 0x01,
    kSaveEmbedSounds = 0x02,
    kSavePackImages = 0x04,  // with kSaveEmbedImages
    kSavePackSounds = 0x08,  // with kSaveEmbedSounds
    kSaveVersion8 = 0x10,
    // Writes the file even when a file to carry is not found or cannot be
    // read: it goes empty (a sound not found goes not at all) and is named
    // all the same (UncarriedFiles). Never written into the file.
    kSaveDespiteUncarried = 0x20,
};

// True when the save flags ask for packing: either pair packs the files of
// both blocks.
bool EmbedPacking(int32_t saveFlags);

// The name a carried file gets in the work folder: the part after the last
// separator ('\' or '/', CP932 aware) with every character that is not a
// plain file-name character on both systems (control bytes, '/', '\', ':',
// bytes that are no CP932 character) replaced by '_', cut to 200 bytes; ""
// ".", ".." and other names of dots only become "_" and so on.
std::string EmbeddedSafeName(std::string_view name);

// A file a scene write was to carry and could not: its name (the file it
// was found as, else the name the scene holds), the engine's code (-11 not
// found or not opened, -12 not read whole, -13 too large for the block) and
// the system's reason (ENOENT when it was not found; 0 when its size
// changed while it was read).
struct UncarriedFile {
    std::string file;
    int32_t code = 0;
    int error = 0;
};
// The files the scene write going on (or the last one) could not carry, in
// the order they were met, each once; the scene writer empties it as it
// begins and fails when it is not empty at the end.
std::vector<UncarriedFile>& UncarriedFiles();
void NoteUncarriedFile(const std::string& file, int32_t code, int error);

// What a block carries: an entry (or a member of an entry that is an LHA
// archive) must be the whole file of this kind, as its own size fields
// announce it. A picture begins with "BM" and holds the file size its file
// header announces (0 announces none) and the pixel data its headers
// describe from the data offset on; a sound begins with "RIFF", holds
// "WAVE" at byte 8 and the bytes its RIFF size announces, and each chunk
// in it holds the bytes its own header announces (the pad byte of a last
// chunk of odd size may be missing). Any takes every entry as it is.
enum class CarriedKind { Any, Picture, Sound };

// How the scene writer has one block named. A reader takes out what the
// file carries into a folder it looks every name of the scene up in first,
// by the name and then by its base name: a carried file under the base
// name of another name of the scene would be found for it.
struct BlockNaming {
    // The names the scene file keeps for files it carries in neither block
    // (one it holds unread, one of a kind it does not carry, a sound
    // switched off): no carried file takes the base name of one (ASCII
    // letter case aside), unless that name, as it stands (a whole path),
    // leads to that very file.
    std::vector<std::string> kept;
    // Per name given to the writer (none when empty): true when the scene
    // holds that file unread (not found, or not whole, when it got it) and
    // no owner has its bytes (file_owners.h). It goes as an empty entry
    // under its safe base name, is never looked up (another file of that
    // name is not its file) and keeps its name, which is one of `kept`.
    std::vector<bool> unread;
    // Per name given to the writer (none when empty): true when the scene
    // holds that file unread and an owner has its bytes: they come from its
    // owners alone, never from a file looked up by its name.
    std::vector<bool> ownedOnly;
    // The kind CarriedFiles tells for the block's files.
    CarriedKind kind = CarriedKind::Any;
};

// Writes the version-10 block of the files (stored names, resolved through
// the search paths; a name found nowhere on the disk is had from its
// owners, file_owners.h). Packs each found file into an LHA archive (-lh5-)
// when `saveFlags` ask for it. storedNames (may be null): names already
// taken in this scene file on entry (the other block's); the name chosen
// for each file is appended in order. withBytes (may be null): per file,
// whether it went with its bytes. A found file that cannot be opened or
// read whole, that is not a whole file of the block's kind, or that is too
// large for the block, is carried with size 0 and noted (UncarriedFiles),
// as is a file its owners cannot give. Each file carried with its bytes is
// noted once (CarriedFiles). 0; -13 a write failed; -16 out of memory.
int32_t WriteEmbeddedFiles(Vxc_File& f, const std::vector<std::string>& names, int32_t saveFlags,
                           std::vector<std::string>* storedNames = nullptr, const BlockNaming* naming = nullptr,
                           std::vector<bool>* withBytes = nullptr);
// The version-8 block: never packed.
int32_t WriteEmbeddedFilesV8(Vxc_File& f, const std::vector<std::string>& names,
                             std::vector<std::string>* storedNames = nullptr, const BlockNaming* naming = nullptr,
                             std::vector<bool>* withBytes = nullptr);

// A file a scene write carried with its bytes: the file as it was found
// (its name as the scene holds it when its owners gave it), the name the
// scene file carries it under, the block's kind, every name the scene holds
// it by, and the digest of its bytes (FileDigest).
struct CarriedFile {
    std::string file;
    std::string name;
    CarriedKind kind = CarriedKind::Any;
    std::vector<std::string> held;
    uint64_t digest = 0;
};
// The files the scene write going on (or the last one) carried, each once,
// in the order of the file; the scene writer empties it as it begins.
std::vector<CarriedFile>& CarriedFiles();

// A carried entry that was passed over: its carried (safe) name and why:
// -12 an archive that cannot be unpacked (a damaged member), -2000 neither
// an archive nor a whole file of the block's kind, -11 not taken out: the
// first folder of row 0 is empty or not there, or the file could not be
// written there (Vxi_GetLastWriteError tells why).
struct DamagedEntry {
    std::string name;
    int32_t error = 0;
};

// A whole file of its block's kind that a block carries (an entry, or a
// member of an entry that is an LHA archive): its name as it is taken out
// (its safe name), the digest of its bytes (FileDigest), and whether it was
// taken out.
struct CarriedEntry {
    std::string name;
    uint64_t digest = 0;
    bool takenOut = false;
};

// Reads one block and extracts its files. extracted (may be null): the
// names of the files written, in order. damaged (may be null): a carried
// entry that is neither an archive that unpacks nor a whole file of `kind`
// is then passed over, leaving no file for it, and noted here, as is a
// member of an archive that is not a whole file of `kind` (by its name in
// the archive), and every whole file that is not taken out (the first
// folder of row 0 empty or not there, or the file not written there: no
// part of it is left). entries (may be null): every whole file met. 0; -11
// no row-0 folder (without `damaged`) or a target cannot be created; -12
// the block ends early, or (without `damaged`) a carried archive cannot be
// unpacked; -13 a target cannot be written; -2000 a negative count, length
// or size, a name above 1,024 bytes, or (without `damaged`) an entry that
// is not of `kind`.
int32_t ReadEmbeddedFiles(Vxc_File& f, std::vector<std::string>* extracted = nullptr,
                          std::vector<DamagedEntry>* damaged = nullptr, CarriedKind kind = CarriedKind::Any,
                          std::vector<CarriedEntry>* entries = nullptr);

// The system's reason why the first file that ReadEmbeddedFiles could not
// write was refused since this was last set to 0 (0: none was).
int& CarriedWriteRefusal();

// Whether `data` is a whole file of `kind` (see CarriedKind).
bool WholeFileOfKind(const uint8_t* data, std::size_t n, CarriedKind kind);

// The distinct sound files of the saved models (resolved paths, in model
// order, each once), as the sound block and the sound list carry them.
// Returns the count.
int32_t CollectSoundFiles(std::vector<std::string>& out);

}  // namespace vx

#endif
