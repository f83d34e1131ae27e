/*
 * Keeps one shared folder string, which a scope sets from the search path and puts back when it
 * ends.
 */
#include "base/carried_folder.h"

#include "base/search_path.h"
#include "platform/never_destroyed.h"

namespace vx {

namespace {

std::string& Folder() {
    static NeverDestroyed<std::string> folder;
    return *folder;
}

}  // namespace

const std::string& CarriedFolderOfLoad() { return Folder(); }

CarriedFolderScope::CarriedFolderScope() : m_before(Folder()) {
    const char* first = SearchPathGet(0, 0);
    Folder() = first ? first : "";
}

// Swapping gives an outer load its folder back without allocating.
CarriedFolderScope::~CarriedFolderScope() { Folder().swap(m_before); }

}  // namespace vx
