#include "render/image.h"

#include "base/file.h"
#include "base/search_path.h"
#include "base/unread_files.h"
#include "render/bmp.h"
#include "render/image_gl.h"
#include "render/image_index.h"
#include "render/tex_image.h"
#include "base/boundary.h"

using namespace vx;

namespace {

// Longest stored image name read from a file.
constexpr int32_t kMaxStoredName = 1023;

// Failures of a file that is missing or cannot be read whole count as an
// unreadable image; a damaged or unsupported picture keeps its own code.
int32_t LoadFailure(int32_t code) {
    return code == VXE_CANNOT_OPEN || code == VXE_SHORT_READ || code == VXE_SEEK ? VXE_DAMAGED : code;
}

}  // namespace

Vxc_Image::~Vxc_Image() { GlFreeTextureImage(image_); }

void Vxc_Image::discardImage() {
    delete image_;
    image_ = nullptr;
}

void Vxc_Image::setFileName(const char* name) {
    named_ = name != nullptr;
    name_ = name ? std::string(name) : std::string();
}

int32_t Vxc_Image::reload(const char* name) {
    const std::string newName = name ? name : "";
    int32_t code = 0;
    Vxc_TexImage* fresh = GlCreateTextureImage(newName.c_str(), &code);
    if (!fresh) return LoadFailure(code);
    GlFreeTextureImage(image_);
    image_ = fresh;
    setFileName(newName.c_str());
    return ReturnOk(0);
}

int32_t Vxc_Image::release() {
    if (!named_) return 0;
    if (count_ > 1) {
        --count_;
        return 0;
    }
    count_ = 0;
    index_ = -1;
    setFileName(nullptr);
    GlFreeTextureImage(image_);
    image_ = nullptr;
    return 1;
}

int32_t Vxc_Image::addReference() {
    if (count_ == UINT16_MAX) return VXE_COUNT_LIMIT;
    ++count_;
    return 0;
}

std::string Vxc_Image::vrmlName() const {
    if (!named_) return {};
    return std::string(NameBehindSearchFolder(name_, FolderSeparator::Drop));
}

// ---- records -----------------------------------------------------------------

int32_t Vxc_Image::writeBody(Vxc_File& f) const {
    const int32_t number = g_imageIndex.saveNumber(index_);
    f.writeInt32(number);
    if (g_imageIndex.counter() < number) {
        g_imageIndex.setCounter(g_imageIndex.counter() + 1);
        f.writeString(named_ ? NameBehindSearchFolder(name_, FolderSeparator::Keep) : std::string_view());
        for (int i = 0; i < 3; ++i) f.writeInt32(-1);
    }
    return f.status();
}

int32_t Vxc_Image::saveFile(Vxc_File& f) const {
    f.trace("Vxc_Image::saveFile1");
    f.beginRecord(9);
    writeBody(f);
    f.endRecord(9);
    f.trace("Vxc_Image::saveFile2");
    return f.status();
}

int32_t Vxc_Image::saveFileV8(Vxc_File& f) const { return writeBody(f); }

// The fields behind the save number; the image index, or a negative code.
int32_t Vxc_Image::readBody(Vxc_File& f, int32_t number) {
    if (number < 0) return -1;  // a texture without an image
    int32_t known = g_imageIndex.loadedIndex(number);
    if (known >= 0) return known;
    if (number >= Vxc_ImageIndex::kMaxSlots) return VXE_DAMAGED;
    std::string name;
    int32_t reserved[3];
    if (f.readString(name, kMaxStoredName) != 0 || f.readInt32s(reserved, 3) != 0)
        return f.status() ? f.status() : VXE_DAMAGED;
    // An image that cannot be found keeps its base name, unloaded; one that
    // is there but cannot be read keeps its path, so that the question about
    // it can tell the two apart.
    std::string unreadable = name;
    const bool found = ResolveFilePath(name) == 1;
    if (found) NoteFoundFile(UnreadImage::Carried, unreadable, name);
    // One the file carries and that was not taken out is named as it would
    // lie where it was to be taken out: the owners of that name have it, and
    // no picture of the same name that another file carried is taken for it.
    const std::string notTakenOut = found ? std::string() : NotTakenOutFile(UnreadImage::Carried, unreadable);
    if (!notTakenOut.empty()) {
        name = notTakenOut;
    } else if (!found && FindUnreadableFile(unreadable) == 1) {
        // There but not to be opened (a folder, a pipe or device, no
        // permission): named after the load with its cause, as a damaged
        // picture is.
        name = unreadable;
        NoteUnreadImage(UnreadImage::Texture, name, VXE_CANNOT_OPEN);
    }
    int32_t index = g_imageIndex.acquire(name.c_str(), found ? 0 : 1);
    if (index < 0 && found && index != VXE_COUNT_LIMIT) {
        // A file that is there but cannot be read as a picture (empty, cut
        // short, no BMP) costs the scene only that picture: it is kept
        // unloaded under its path, as one without read permission is, and
        // named after the load.
        NoteUnreadImage(UnreadImage::Texture, name, index);
        index = g_imageIndex.acquire(name.c_str(), 1);
    } else if (index >= 0 && found && !g_imageIndex.image(index)->image()) {
        // Already in the table unloaded, and still not readable.
        NoteUnreadImage(UnreadImage::Texture, name, VXE_DAMAGED);
    }
    if (index < 0) return index;
    int32_t rc = g_imageIndex.setSaveIndex(number, index);
    // The caller takes the reference itself.
    if (rc == 0) g_imageIndex.image(index)->count_--;
    else g_imageIndex.releaseImage(index);
    return rc == 0 ? index : rc;
}

int32_t Vxc_Image::loadFile(Vxc_File& f) {
    f.trace("Vxc_Image::loadFile1");
    f.syncRecord(1);
    int32_t number = 0;
    int32_t result = f.readInt32(number) == 0 ? readBody(f, number) : (f.status() ? f.status() : VXE_DAMAGED);
    f.syncRecord(1);
    f.trace("Vxc_Image::loadFile2");
    return result;
}
