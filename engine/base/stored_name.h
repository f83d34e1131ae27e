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

// The name as a record stores it: without the leading search folder (and
// the separator behind it) when it begins with one.
inline std::string_view NameForRecord(const std::string& name) {
    int32_t prefix = 0;
    if (!FindSearchPathPrefix(name.c_str(), nullptr, nullptr, &prefix)) return name;
    std::string_view rest = std::string_view(name).substr(static_cast<std::size_t>(prefix));
    while (!rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
    return rest.empty() ? std::string_view(name) : rest;
}

}  // namespace vx

#endif
