/*
 * Holds a background picture as RGBA pixels, draws it behind the perspective view and reads and
 * writes its record. Index 0 of the size and pixel arrays is the full image, index 1 a half-size
 * copy made on demand, and useHalf_ selects the one drawn. Both are always freed together, so the
 * half image cannot outlive the picture it was made from. The exported calls work on the shared
 * g_backImage and on EngineState.backImageOn, a separate switch that draw() itself does not
 * consult.
 */
#include "render/bitmap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/file.h"
#include "base/search_path.h"
#include "base/unread_files.h"
#include "base/vector.h"
#include "platform/vxstr.h"
#include "render/bmp.h"
#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "vxeng_api.h"

namespace vx {
}

void Vxc_Bitmap::clear() {
    fileName_[0] = '\0';
    modeValue_ = 0;
    useHalf_ = 0;
    freePixels();
}

void Vxc_Bitmap::freePixels() {
    for (int i = 0; i < 2; ++i) {
        width_[i] = height_[i] = 0;
        // Swapping with an empty temporary gives the memory back; clear() on the vector would keep
        // its capacity.
        std::vector<uint8_t>().swap(pixels_[i]);
    }
}

void Vxc_Bitmap::setFileName(const char* name) { vx::StrCopyBounded(fileName_, name, kNameSize); }

int32_t Vxc_Bitmap::load(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    // Compares addresses, not text: a caller may pass this object's own fileName(), which must not
    // be copied onto itself.
    if (name != fileName_) setFileName(name);
    // The old picture goes before the new file is opened, so each failure below leaves no pixels
    // under the new name.
    freePixels();
    Vxc_File f(vx::BmpFileToRead(fileName_).c_str(), "rb");
    if (!f.isOpen()) return -1;
    vx::BmpHeader h;
    int32_t rc = vx::ReadBmpHeader(f, h);
    // Nothing is allocated for rows the file does not hold, nor for more
    // than the drawing can use.
    if (rc == 0) rc = vx::CheckBmpPixels(f, h, 0);
    if (rc != 0) return rc;
    // Both limits are needed: 16384 x 16384 passes the side check but has four times the pixels
    // allowed, while 8192 x 8192 is exactly at the limit. The side limit also lets the sizes fit
    // their 16-bit fields.
    if (h.width > kMaxSide || h.height > kMaxSide || int64_t{h.width} * h.height > kMaxPixels)
        return vx::VXE_IMAGE_SIZE;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * 4);
    } catch (const std::bad_alloc&) {
        return vx::VXE_NOMEM;
    }
    // ReadBmpPixels takes the current position as the start of the file and parses the header
    // again, so the stream must be rewound.
    if (f.seek(0, SEEK_SET) < 0) return vx::VXE_SEEK;
    rc = vx::ReadBmpPixels(f, h, pixels.data(), pixels.size());
    if (rc != 0) return rc;
    width_[0] = static_cast<uint16_t>(h.width);
    height_[0] = static_cast<uint16_t>(h.height);
    pixels_[0] = std::move(pixels);
    // A new picture loaded while zoomed in is drawn at half size at once.
    if (useHalf_) buildHalf();
    return 0;
}

void Vxc_Bitmap::makeHalf(float zoom) {
    // Written as a negation so that a NaN zoom also selects the full image. The half image is kept
    // for the next time the zoom rises above 1.
    if (!(zoom > 1.0f)) {
        useHalf_ = 0;
        return;
    }
    useHalf_ = 1;
    if (pixels_[1].empty() && !pixels_[0].empty()) buildHalf();
}

void Vxc_Bitmap::buildHalf() {
    // An odd last column or row is dropped: 5 x 3 pixels give 2 x 1.
    const std::size_t w = width_[0], hw = w / 2, hh = height_[0] / 2;
    std::vector<uint8_t> half;
    try {
        half.resize(hw * hh * 4);
    } catch (const std::bad_alloc&) {
        // Without memory the half image stays empty, and draw() shows nothing while it is in use.
        return;
    }
    const uint8_t* full = pixels_[0].data();
    for (std::size_t y = 0; y < hh; ++y)
        for (std::size_t x = 0; x < hw; ++x)
            for (std::size_t c = 0; c < 4; ++c) {
                // Points at channel c of the block's upper left pixel; 4 bytes on is its right
                // neighbour, w * 4 bytes on the pixel below.
                const uint8_t* p = full + ((2 * y) * w + 2 * x) * 4 + c;
                // Values 10, 11, 12 and 14 add up to 47 and give 11.
                unsigned sum = p[0] + p[4] + p[w * 4] + p[w * 4 + 4];
                half[(y * hw + x) * 4 + c] = static_cast<uint8_t>(sum / 4);
            }
    width_[1] = static_cast<uint16_t>(hw);
    height_[1] = static_cast<uint16_t>(hh);
    pixels_[1] = std::move(half);
}

namespace {

// A zoom that is not a positive finite number counts as 1.
float UsableZoom(float zoom) { return std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0f; }

}  // namespace

void Vxc_Bitmap::draw() const {
    using namespace vx;
    const int k = drawn();
    const int64_t W = width_[k], H = height_[k];
    const int32_t area = EngineState.currentWindow;
    if (W == 0 || H == 0 || pixels_[k].empty() || area < 0 || area >= kDrawAreaCount) return;
    if (!GlMakeCurrentWindowCurrent()) return;

    // The visible part: the middle of an image larger than the viewport.
    const int64_t VW = static_cast<int64_t>(EngineState.pixelWidth[area] / UsableZoom(EngineState.zoomX));
    const int64_t VH = static_cast<int64_t>(EngineState.pixelHeight[area] / UsableZoom(EngineState.zoomY));
    // Sizes are in image pixels: an 800 pixel viewport at zoom 2 has room for 400, so an image
    // 1000 wide shows 400 columns and skips 300 on the left.
    const int64_t visW = W > VW ? VW : W, visH = H > VH ? VH : H;
    const int64_t skipX = W > VW ? (W - VW) / 2 : 0, skipY = H > VH ? (H - VH) / 2 : 0;
    const GlLayerState& L = g_glLayer;
    // The near distance and the viewport sizes are divisors below and must be positive.
    if (visW <= 0 || visH <= 0 || L.frustumNear <= 0.0f || L.viewportWidth <= 0.0f || L.viewportHeight <= 0.0f)
        return;

    // Rows bottom to top, as glDrawPixels takes them.
    std::vector<uint8_t> block;
    try {
        block.resize(static_cast<std::size_t>(visW * visH * 4));
    } catch (const std::bad_alloc&) {
        return;
    }
    // With 100 rows of which 40 are visible, skipY is 30: r = 0 copies row 69 and r = 39 copies
    // row 30.
    for (int64_t r = 0; r < visH; ++r) {
        const uint8_t* src = pixels_[k].data() + ((skipY + visH - 1 - r) * W + skipX) * 4;
        std::memcpy(block.data() + r * visW * 4, src, static_cast<std::size_t>(visW * 4));
    }

    // Lower-left corner of the centred picture, almost on the far plane.
    const Vec3 D = Vec3Normalized(L.direction), U = Vec3Normalized(L.up);
    const Vec3 R = Vec3Normalized(Vec3Cross(U, D));  // to the left
    const float farD = L.frustumFar, nearD = L.frustumNear;
    // The frustum's width scaled by far / near is its width at the far distance, and the picture
    // takes its share of the viewport. 401 columns in a viewport of 800 cover half of it, so halfW
    // is a quarter of that width.
    const float halfW = static_cast<float>(visW - 1) / (L.viewportWidth * nearD) * farD * L.frustumWidth / 2.0f;
    const float halfH = static_cast<float>(visH - 1) / (L.viewportHeight * nearD) * farD * L.frustumHeight / 2.0f;
    // OpenGL draws no pixels from a raster position that was clipped, so the depth stays just
    // short of the far plane.
    const Vec3 P = L.eye + 0.999f * farD * D - halfH * U + halfW * R;

    gl::RasterPos3f(P.x, P.y, P.z);
    // The picture must leave no depth values, or it could hide geometry drawn later. Writes are
    // switched on again afterwards, not set back to an earlier state.
    gl::DepthMask(GL_FALSE);
    gl::PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    gl::DrawPixels(static_cast<GLsizei>(visW), static_cast<GLsizei>(visH), GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    gl::DepthMask(GL_TRUE);
}

// The name as stored: relative to the search folder it lies in.
static void writeBody(Vxc_File& f, const char* fileName, int32_t modeValue) {
    f.writeString(vx::NameBehindSearchFolder(fileName ? fileName : "", vx::FolderSeparator::Keep));
    f.writeInt32(modeValue);
}

int32_t Vxc_Bitmap::saveFile(Vxc_File& f) const {
    f.trace("Vxc_Bitmap::saveFile1");
    // The level given here has to match the one in endRecord.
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
    // Runs even when a field could not be read; the error is returned after it.
    f.syncRecord(1);
    f.trace("Vxc_Bitmap::loadFile2");
    if (rc != 0) return rc;
    // The outputs are assigned only after both fields were read, so a damaged record leaves the
    // caller's values alone.
    name = stored;
    mode = m;
    return 0;
}

int32_t Vxc_Bitmap::takeRecord(const std::string& stored) {
    modeValue_ = 0;
    std::string found = stored;
    // load() stores the path in fileName_, so one of 256 characters or more would be cut; it is
    // treated as not found instead.
    if (!found.empty() && vx::ResolveFilePath(found) == 1 && found.size() < kNameSize) return load(found.c_str());
    // Found nowhere, or there but not to be opened: the name stays as the
    // record gives it, without a picture; one the file carries that was not
    // taken out is named as it would lie where it was to be taken out (the
    // owners of that name have it).
    const std::string carried = vx::NotTakenOutFile(vx::UnreadImage::Carried, stored);
    setFileName(!carried.empty() && carried.size() < kNameSize ? carried.c_str() : stored.c_str());
    // load() was not called on this path, so an earlier picture's pixels have to be dropped here.
    freePixels();
    return -1;
}

int32_t Vxc_Bitmap::loadFile(Vxc_File& f) {
    std::string name;
    int32_t mode = 0;
    int32_t rc = readRecord(f, name, mode);
    if (rc != 0) return rc;
    // The mode read from the record is not passed on; takeRecord sets the mode value to 0.
    return takeRecord(name);
}

// ---- exports -------------------------------------------------------------------

using namespace vx;

extern "C" {

VXEXPORT int32_t Vxi_SetBackImage(const char* fileName) {
    const char* name = fileName ? fileName : "";
    ErrorFileScope naming(name);
    int32_t rc = 0;
    // The name already stored is not loaded again. The background is switched on below even if
    // loading fails.
    if (std::strcmp(name, g_backImage.fileName()) != 0) rc = g_backImage.load(name);
    EngineState.backImageOn = 1;
    if (rc < 0) return ReturnError(rc == VXE_NONE ? VXE_CANNOT_OPEN : rc);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_CheckBackImage(const char* fileName) {
    const char* name = fileName ? fileName : "";
    ErrorFileScope naming(name);
    // The file is loaded completely into a temporary, so the check covers the pixel rows too and
    // g_backImage stays as it is.
    Vxc_Bitmap probe;
    const int32_t rc = probe.load(name);
    if (rc < 0) return ReturnError(rc == VXE_NONE ? VXE_CANNOT_OPEN : rc);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DrawBackImage(void) {
    g_backImage.draw();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_ClearBackImage(void) {
    EngineState.backImageOn = 0;
    g_backImage.clear();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetBackInfo(const int32_t* on, const int32_t* mode, const char* fileName) {
    // A null on or mode leaves that value unchanged, but a null file name stores an empty one.
    // Only the name is set: pixels are neither loaded nor freed.
    if (on) EngineState.backImageOn = *on;
    if (mode) g_backImage.setModeValue(*mode);
    g_backImage.setFileName(fileName ? fileName : "");
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetBackInfo(int32_t* on, int32_t* mode, char** fileName) {
    // While the background is off the caller gets zeros and a placeholder name, although
    // g_backImage keeps its own values.
    const bool shown = EngineState.backImageOn != 0;
    if (on) *on = shown ? EngineState.backImageOn : 0;
    if (mode) *mode = shown ? g_backImage.modeValue() : 0;
    StrToCallerBstr(fileName, shown ? g_backImage.fileName() : "NONAME.BMP");
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetBackImageSize(int16_t* width, int16_t* height) {
    const bool shown = EngineState.backImageOn != 0;
    // Reports the image being drawn, so the sizes are halved while the half image is in use. The
    // side limit of 16384 fits the 16-bit results.
    const int k = g_backImage.drawn();
    if (width) *width = shown ? static_cast<int16_t>(g_backImage.width(k)) : 0;
    if (height) *height = shown ? static_cast<int16_t>(g_backImage.height(k)) : 0;
    return ReturnOk(0);
}

}  // extern "C"
