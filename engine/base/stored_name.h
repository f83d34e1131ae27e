// File names that scene records store: a name that begins with a folder of
// the search paths is written without that folder, so that the search paths
// find it again wherever the scene is opened.
#ifndef VX_SCENE_STORED_NAME_H
#define VX_SCENE_STORED_NAME_H

#include <cstdint>
#include <string>
#include <string_view>

#include "base/search_path.h"
#include "platform/path.h"

namespace vx {

// Longest file name read back from a record (bytes).
constexpr int32_t kMaxRecordFileName = 1023;

// The name as a record stores it: without the search folder it lies in
// (and the separator behind it) when it lies in one.
inline std::string_view NameForRecord(const std::string& name) {
    return NameBehindSearchFolder(name, FolderSeparator::Drop);
}

}  // namespace vx

#endif
