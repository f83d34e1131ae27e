// A tree of keys holding typed values, kept in one text file per root. It
// stands in for the system registry below the settings store.
//
// Roots and their files:
//   user root (1):    $VXENG_USER_SETTINGS/settings.txt when that variable is
//                     set, else $XDG_CONFIG_HOME/domora2/settings.txt, else
//                     ~/.config/domora2/settings.txt. Read and written.
//   machine root (0): $VXENG_MACHINE_SETTINGS/settings.txt when set, else
//                     machine-settings/settings.txt next to the module that
//                     holds the engine, else, for an installed engine,
//                     machine-settings/settings.txt in its installation
//                     folder (see InstalledDataFolder), else the one the
//                     build generated (<build>/machine-settings/settings.txt).
//                     Read only. An installed engine never reads the build's.
// A missing file is an empty tree. The paths are worked out on every call,
// so a changed environment takes effect at once.
//
// File format (UTF-8 text, LF or CRLF lines):
//   # comment
//   [SoftWare\Orvane\Domora2\Directories]     a key: its path from the root
//   "ProgramDir"=sz:"/usr/share/domora2"      a text value
//   "GridMode"=dword:00000001                 a 32-bit value, 8 hex digits
//   "True"=hex:72,00,00,00                    binary bytes
//   "Other"=hex(7):41,00                      any other type number
// Every key has its own section (an empty section keeps an empty key); the
// keys above it exist implicitly. `[]` holds values of the root itself.
// Names and texts are CP932 inside the engine and stored as UTF-8; a byte
// that is not printable ASCII and not part of a character that converts
// both ways is written %HH, as are '%' and '"' (and '\', '[' and ']' inside
// a section's names). A line that cannot be read is skipped; a file with
// skipped lines, or one that cannot be read at all, is kept as
// settings.txt.bad before it is first rewritten, or under the first free
// name of settings.txt.bad.2, .3, ... when a file of an earlier damage is
// kept there (see TakeDamageReport).
//
// Names of keys and values compare without regard to the case of the ASCII
// letters and keep the spelling they were created with. Sub-keys enumerate
// in case-folded name order, values in the order they were first written.
//
// A change rewrites the file: a temporary file in the same folder, fsync,
// rename over the old one, so an interrupted write leaves the old store
// whole. Inside a batch (BeginBatch .. EndBatch) changes are made on the
// tree in memory, where this process reads them at once, and written
// together by one such write when the outermost batch ends (or when the
// process ends with a batch open). Writers of several processes are
// serialised by a lock on the folder; readers see the latest complete file,
// and a batch's changes are made again over whatever another process wrote
// before its end.
#ifndef VX_PLATFORM_KEYTREE_H
#define VX_PLATFORM_KEYTREE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace vx::keytree {

enum Root : int32_t { kMachineRoot = 0, kUserRoot = 1 };

// Value types, numbered as the registry numbers them.
enum : uint32_t { kTypeString = 1, kTypeBinary = 3, kTypeDword = 4 };

// Status codes, numbered as the registry's status codes.
enum : int32_t {
    kStatusOk = 0,
    kStatusNotFound = 2,         // no such key or value
    kStatusAccessDenied = 5,     // a write to the machine root or a read-only key,
                                 // or deleting a key that has sub-keys
    kStatusInvalidHandle = 6,    // not an open key
    kStatusInvalidData = 13,     // a value of the wrong type or size
    kStatusInvalidParameter = 87,
    kStatusNoMoreItems = 259,    // enumeration past the end
    kStatusCantWrite = 1013,     // the store file could not be written
    kStatusKeyDeleted = 1018,    // the key of an open handle was deleted
};

// A key handle: a 32-bit value handed out by OpenKey (never 0), or one of
// the two predefined root handles.
using Handle = uint32_t;
constexpr Handle kUserRootHandle = 0x80000001u;     // the current-user root
constexpr Handle kMachineRootHandle = 0x80000002u;  // the local-machine root

// Opens the key at `path` (CP932 names joined by '\'; empty components are
// ignored) under the root. With `create`, missing keys are made (the user
// root only; the machine root answers kStatusAccessDenied). Keys of the user
// root open writable, of the machine root read-only. `created` (optional)
// tells whether the key was new.
int32_t OpenKey(Root root, std::string_view path, bool create, Handle* out, bool* created = nullptr);
int32_t CloseKey(Handle key);
bool KeyExists(Root root, std::string_view path);
// Deletes a key with its values; a key that has sub-keys is refused.
int32_t DeleteKey(Root root, std::string_view path);

// Values; `name` may be empty (the key's own value).
int32_t SetValue(Handle key, std::string_view name, uint32_t type, std::string_view data);
int32_t GetValue(Handle key, std::string_view name, uint32_t* type, std::string* data);
int32_t DeleteValue(Handle key, std::string_view name);

// Enumeration by position from 0; kStatusNoMoreItems past the end.
int32_t EnumKey(Handle key, int32_t index, std::string* name);
int32_t EnumValue(Handle key, int32_t index, std::string* name, uint32_t* type, std::string* data);

// The four little-endian bytes of a 32-bit value, and back (data shorter
// than four bytes reads as 0).
std::string DwordData(uint32_t value);
uint32_t DwordValue(std::string_view data);

// The store file of a root as resolved now.
std::string StoreFile(Root root);

// The folder of the module (shared library or program) that holds the
// engine; empty when it cannot be found.
std::string EngineModuleFolder();

// The installation folder of an installed engine: <prefix>/share/domora2
// for a module in <prefix>/lib/domora2 or <prefix>/lib, when that folder
// holds ret_code.dat; else empty. The ...For form takes the module's folder.
std::string InstalledDataFolder();
std::string InstalledDataFolderFor(const std::string& moduleFolder);

// The machine root's file when $VXENG_MACHINE_SETTINGS is not set, for a
// module in the given folder.
std::string MachineFileFor(const std::string& moduleFolder);

// Number of handles open (for leak checks).
std::size_t OpenHandleCount();

// Batches nest; the outermost EndBatch writes the changes made since the
// outermost BeginBatch (if any) and gives the status of that write
// (kStatusCantWrite: the file stays as it was and the changes are dropped).
void BeginBatch();
int32_t EndBatch();
bool InBatch();

// Writes of the user root's file so far (tests count them).
uint64_t StoreWriteCount();

// The user root's file as last read: whole, partly read (lines that could
// not be read were skipped) or unreadable (nothing in it could be read, or
// it could not be read at all). A damaged file is kept beside the new one
// by the first write that replaces it, as settings.txt.bad or, with that
// name taken, settings.txt.bad.2, .3, ...; a kept file is never replaced.
enum : int32_t { kStoreWhole = 0, kStorePartly = 1, kStoreUnreadable = 2 };

// The state of the last user file found damaged, with that file and the
// name it was kept under (empty while no write has replaced it);
// kStoreWhole when none was found damaged. Once handed back with the name
// it was kept under, a damage is forgotten (it is told once).
int32_t TakeDamageReport(std::string* file, std::string* kept);

}  // namespace vx::keytree

#endif
