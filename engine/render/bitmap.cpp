#include "render/bitmap.h"

#include <cstdio>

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
    std::FILE* f = std::fopen(fileName_, "rb");
    if (f == nullptr) return -1;
    std::fclose(f);
    return 0;
}
