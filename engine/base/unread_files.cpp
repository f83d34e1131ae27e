#include "base/unread_files.h"

#include <new>

#include "base/boundary.h"
#include "base/embedded_files.h"
#include "base/file.h"
#include "base/search_path.h"
#include "platform/never_destroyed.h"

namespace vx {

std::vector<UnreadImage>& UnreadImages() {
    static NeverDestroyed<std::vector<UnreadImage>> list;
    return *list;
}

void NoteUnreadImage(UnreadImage::Kind kind, const std::string& file, int32_t error) {
    std::vector<UnreadImage>& list = UnreadImages();
    for (const UnreadImage& u : list)
        if (u.kind == kind && u.file == file) return;
    try {
        list.push_back(UnreadImage{file, kind, error, {}});
    } catch (const std::bad_alloc&) {
        // The file stays unread; it only goes unnamed.
    }
}

void NoteFoundFile(UnreadImage::Kind carried, const std::string& stored, const std::string& found) {
    const std::string_view base = PathBaseName(stored);
    for (UnreadImage& u : UnreadImages())
        if (u.kind == carried && u.standIn.empty() && u.file == base) u.standIn = found;
}

std::vector<TakenOutFile>& TakenOutFiles() {
    static NeverDestroyed<std::vector<TakenOutFile>> list;
    return *list;
}

std::vector<LoadedEntry>& LoadedEntries() {
    static NeverDestroyed<std::vector<LoadedEntry>> list;
    return *list;
}

std::string NotTakenOutFile(UnreadImage::Kind kind, std::string_view stored) {
    const std::string name = EmbeddedSafeName(stored);
    for (const LoadedEntry& e : LoadedEntries())
        if (e.kind == kind && !e.takenOut && !e.file.empty() && e.name == name) return e.file;
    return {};
}

void NoteUnfoundFile(UnreadImage::Kind kind, const std::string& stored) {
    std::string present = stored;
    if (FindUnreadableFile(present) == 1) NoteUnreadImage(kind, present, VXE_CANNOT_OPEN);
    else NoteUnreadImage(kind, stored, VXE_NONE);
}

}  // namespace vx
