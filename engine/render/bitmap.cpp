#include "render/bitmap.h"

#include <cstring>

#include "files/file.h"
#include "files/search_path.h"
#include "scene/boundary.h"

namespace vx {
Vxc_Bitmap g_backImage;
}

void Vxc_Bitmap::clear() {
    fileName_[0] = '\0';
    modeValue_ = 0;
    useHalf_ = 0;
    for (int i = 0; i < 2; ++i) {
        width_[i] = height_[i] = 0;
        std::vector<uint8_t>().swap(pixels_[i]);
    }
}

void Vxc_Bitmap::setFileName(const char* name) { vx::StrCopyBounded(fileName_, name, kNameSize); }

int32_t Vxc_Bitmap::load(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    if (name != fileName_) setFileName(name);
    if (!vx::FileExists(fileName_)) return -1;
    return 0;
}

// The name as stored: relative to the search folder it begins with.
static void writeBody(Vxc_File& f, const char* fileName, int32_t modeValue) {
    int32_t row = -1, position = 0, prefix = 0;
    vx::FindSearchPathPrefix(fileName, &row, &position, &prefix);
    f.writeString(fileName + prefix);
    f.writeInt32(modeValue);
}

int32_t Vxc_Bitmap::saveFile(Vxc_File& f) const {
    f.trace("Vxc_Bitmap::saveFile1");
    f.beginRecord(9);
    writeBody(f, fileName_, modeValue_);
    f.endRecord(9);
    f.trace("Vxc_Bitmap::saveFile2");
    return f.status();
}

int32_t Vxc_Bitmap::saveFileV8(Vxc_File& f) const {
    writeBody(f, fileName_, modeValue_);
    return f.status();
}

int32_t Vxc_Bitmap::readRecord(Vxc_File& f, std::string& name, int32_t& mode) {
    f.trace("Vxc_Bitmap::loadFile1");
    f.syncRecord(1);
    std::string stored;
    int32_t m = 0;
    int32_t rc = f.readString(stored, kNameSize - 1);
    if (rc == 0) rc = f.readInt32(m);
    f.syncRecord(1);
    f.trace("Vxc_Bitmap::loadFile2");
    if (rc != 0) return rc;
    if (stored.empty() || vx::ResolveFilePath(stored) != 1 || stored.size() >= kNameSize) stored.clear();
    name = stored;
    mode = m;
    return 0;
}

int32_t Vxc_Bitmap::takeRecord(const std::string& name) {
    setFileName(name.c_str());
    modeValue_ = 0;
    return load(fileName_);
}

int32_t Vxc_Bitmap::loadFile(Vxc_File& f) {
    std::string name;
    int32_t mode = 0;
    int32_t rc = readRecord(f, name, mode);
    if (rc != 0) return rc;
    return takeRecord(name);
}
