// The engine's search paths: two rows of folders that turn the bare or
// relative file names stored in scenes into existing files, and that let
// writers store names relative to a known folder.
//
// Row 0: the engine's working folders (during a load the work folder is at
// position 0; embedded files are extracted there). Row 1: the user's library
// folders. An empty entry names no folder and holds no file (a load whose
// row 0 begins with one takes nothing out). Rows other than 0 and 1 are empty and ignore changes. Positions
// and counts are 16-bit (0..65535); a position at or past the end appends
// (insert, change) or does nothing (delete, swap, get).
#ifndef VX_FILES_SEARCH_PATH_H
#define VX_FILES_SEARCH_PATH_H

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Longest resolved name kept (bytes, without terminator).
constexpr std::size_t kMaxResolvedName = 255;

// Inserts folder at position (clamped to the count); returns the new count.
int32_t SearchPathInsert(int32_t row, int32_t position, const char* folder);
// Replaces the folder at position (appends past the end); returns the count.
int32_t SearchPathChange(int32_t row, int32_t position, const char* folder);
// Swaps two folders when both exist and differ.
void SearchPathSwap(int32_t row, int32_t a, int32_t b);
// Removes the folder at position; returns the new count.
int32_t SearchPathDelete(int32_t row, int32_t position);
// The folder at position, or null past the end.
const char* SearchPathGet(int32_t row, int32_t position);
int32_t SearchPathCount(int32_t row);
// Empties the row.
void SearchPathClear(int32_t row);

// The first folder (row 0 before row 1, each in order) that `path` lies in:
// the folder's name, without its closing separators, is followed in `path`
// by a separator or is the whole of `path` ("/x/tex" holds "/x/tex/a.bmp",
// not "/x/textures/a.bmp"). Names are compared byte for byte, letter case
// included (folders that differ only in case are different folders), except
// a drive letter ("c:" is "C:"); '\' and '/' are the same separator, and a
// double-byte character is never split. 1 with its row, position and the
// length of `path` the folder covers (its name and those of its closing
// separators that `path` has there too); else 0 with row -1, position
// 0xFFFF, length 0.
int32_t FindSearchPathPrefix(const char* path, int32_t* row, int32_t* position, int32_t* length);

// Folders that name what lies in them and are never searched: a name that
// lies in one is stored behind it (NameBehindSearchFolder, before any
// search folder), but ResolveFilePath never looks a name up in one (a file
// there is found only by its whole path). The host names so the folders it
// took carried files out into while a save writes their names. Each folder
// once; the count after the change.
int32_t NamingFolderAdd(const char* folder);
int32_t NamingFolderRemove(const char* folder);

// What a scene stores for the file `name`, so that the search paths find it
// again wherever the scene is opened: the part of `name` behind the first
// naming folder, else the first search folder, it lies in
// (FindSearchPathPrefix), from the separator behind the folder on (Keep) or
// without leading separators (Drop); the whole name when it lies in no such
// folder or nothing but separators is behind it.
enum class FolderSeparator { Keep, Drop };
std::string_view NameBehindSearchFolder(std::string_view name, FolderSeparator separator);

// Resolves a stored file name: the name itself when it begins at the root
// or with a drive and exists; else folder + name, then folder + base name,
// for each folder of row 0 then row 1. A relative name is never taken
// relative to the folder the process works in (which is no search folder).
// Found: 1, name replaced by the existing path (stored form), row and
// position set when a search folder held it.
// Not found: 0 and name replaced by its base name. Candidates longer than
// kMaxResolvedName bytes are not considered.
int32_t ResolveFilePath(std::string& name, int32_t* row = nullptr, int32_t* position = nullptr);

// As ResolveFilePath for the name of a file the user linked to a part (a
// document, never a picture or sound the scene may carry), which keeps the
// name it was given: a name that begins at the root or with a drive stands
// as it is, whether it exists or not (a file of its base name elsewhere is
// another file); any other was stored relative to a search folder and is
// sought in the search folders as ResolveFilePath seeks it, but never in
// `carried` (the folder a load takes what its file carries out into). 1
// when the file is there, `name` the path found; else 0 and `name` as given.
int32_t ResolveLinkedName(std::string& name, std::string_view carried);

// For a stored name that ResolveFilePath finds no file for: 1 with `name`
// replaced by the first of the same candidates where something of that name
// is there but cannot be read (no permission, a folder, a device); else 0
// and `name` as given.
int32_t FindUnreadableFile(std::string& name);

// 1 when the stored name is a file that opens for reading (not a folder).
int32_t FileExists(const char* name);

// The part after the last separator ('\' or '/'), the whole name without one.
std::string_view PathBaseName(std::string_view path);

// True when the stored name begins at the root or with a drive: it names
// the same file wherever it is looked up (ResolveFilePath takes it as it
// stands first).
bool IsAbsoluteName(std::string_view name);

}  // namespace vx

#endif
