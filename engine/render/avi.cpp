#include "render/avi.h"

#include <algorithm>
#include <climits>

#include "files/file.h"
#include "render/bmp.h"
#include "scene/boundary.h"
#include "vxeng_api.h"

namespace vx {

namespace {

// Positions of the fields that finish() fills in.
constexpr int64_t kRiffSizeAt = 4;
constexpr int64_t kTotalFramesAt = 48;  // avih dwTotalFrames
constexpr int64_t kStreamLengthAt = 140;  // strh dwLength
constexpr int64_t kMoviSizeAt = 216;
constexpr int64_t kFirstChunkAt = 224;
constexpr uint32_t kHdrlBytes = 192;
constexpr uint32_t kStrlBytes = 116;
constexpr uint32_t kKeyFrame = 0x10;   // AVIIF_KEYFRAME
constexpr uint32_t kHasIndex = 0x10;   // AVIF_HASINDEX
// The whole file stays below 2 GiB.
constexpr int64_t kMaxFileBytes = INT32_MAX;

void fourcc(Vxc_File& f, const char* tag) { f.writeBytes(tag, 4); }
void u32(Vxc_File& f, uint32_t v) { f.writeInt32(static_cast<int32_t>(v)); }

}  // namespace

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() = default;

int32_t AviWriter::open(const char* path, int32_t width, int32_t height, int32_t rate) {
    if (file_ || width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide || rate <= 0)
        return VXE_AVI_START;
    int64_t bytes = BmpRowBytes(width, 24) * height;
    if (kFirstChunkAt + 8 + bytes + 32 > kMaxFileBytes) return VXE_AVI_START;
    auto f = std::make_unique<Vxc_File>(path, "wb");
    if (!f->isOpen()) return VXE_AVI_START;
    const uint32_t frameBytes = static_cast<uint32_t>(bytes);

    fourcc(*f, "RIFF");
    u32(*f, 0);  // filled in by finish()
    fourcc(*f, "AVI ");
    fourcc(*f, "LIST");
    u32(*f, kHdrlBytes);
    fourcc(*f, "hdrl");
    fourcc(*f, "avih");
    u32(*f, 56);
    u32(*f, static_cast<uint32_t>(1000000 / rate));  // microseconds per frame
    u32(*f, static_cast<uint32_t>(std::min<int64_t>(int64_t{frameBytes} * rate, UINT32_MAX)));
    u32(*f, 0);  // padding granularity
    u32(*f, kHasIndex);
    u32(*f, 0);  // total frames
    u32(*f, 0);  // initial frames
    u32(*f, 1);  // streams
    u32(*f, frameBytes);
    u32(*f, static_cast<uint32_t>(width));
    u32(*f, static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i) u32(*f, 0);

    fourcc(*f, "LIST");
    u32(*f, kStrlBytes);
    fourcc(*f, "strl");
    fourcc(*f, "strh");
    u32(*f, 56);
    fourcc(*f, "vids");
    u32(*f, 0);  // handler
    u32(*f, 0);  // flags
    f->writeUInt16(0);  // priority
    f->writeUInt16(0);  // language
    u32(*f, 0);  // initial frames
    u32(*f, 1);  // scale
    u32(*f, static_cast<uint32_t>(rate));
    u32(*f, 0);  // start
    u32(*f, 0);  // length: filled in by finish()
    u32(*f, frameBytes);  // suggested buffer size
    u32(*f, 0);  // quality
    u32(*f, 0);  // sample size
    f->writeUInt16(0);  // frame rectangle
    f->writeUInt16(0);
    f->writeUInt16(static_cast<uint16_t>(width));
    f->writeUInt16(static_cast<uint16_t>(height));
    fourcc(*f, "strf");
    u32(*f, kBmpInfoHeaderSize);
    WriteBmpInfoHeader(*f, width, height, 24, frameBytes, 0);

    fourcc(*f, "LIST");
    u32(*f, 0);  // filled in by finish()
    fourcc(*f, "movi");
    if (f->status() != 0) return VXE_AVI_START;

    file_ = std::move(f);
    width_ = width;
    height_ = height;
    frameBytes_ = frameBytes;
    frames_ = 0;
    moviBytes_ = 4;
    row_.assign(static_cast<std::size_t>(BmpRowBytes(width, 24)), 0);
    return 0;
}

int32_t AviWriter::addFrame(const uint8_t* rgb, int32_t width, int32_t height) {
    if (!file_ || !rgb || width != width_ || height != height_) return VXE_AVI_FRAME;
    // This chunk, the index entries so far and this one, and the index tag.
    int64_t after = kFirstChunkAt - 4 + int64_t{moviBytes_} + 8 + frameBytes_ + 16 * (int64_t{frames_} + 1) + 8;
    if (after > kMaxFileBytes) return VXE_AVI_FRAME;
    fourcc(*file_, "00db");
    u32(*file_, frameBytes_);
    const int64_t w = width_;
    for (int64_t y = height_ - 1; y >= 0; --y) {
        const uint8_t* p = rgb + y * w * 3;
        for (int64_t x = 0; x < w; ++x) {
            row_[x * 3] = p[x * 3 + 2];
            row_[x * 3 + 1] = p[x * 3 + 1];
            row_[x * 3 + 2] = p[x * 3];
        }
        file_->writeBytes(row_.data(), static_cast<int32_t>(row_.size()));
    }
    if (file_->status() != 0) return VXE_AVI_FRAME;
    ++frames_;
    moviBytes_ += 8 + frameBytes_;
    return 0;
}

int32_t AviWriter::finish() {
    if (!file_) return VXE_AVI_FRAME;
    Vxc_File& f = *file_;
    fourcc(f, "idx1");
    u32(f, 16 * frames_);
    for (uint32_t i = 0; i < frames_; ++i) {
        fourcc(f, "00db");
        u32(f, kKeyFrame);
        u32(f, 4 + i * (8 + frameBytes_));  // from the 'movi' tag
        u32(f, frameBytes_);
    }
    const uint32_t fileBytes = static_cast<uint32_t>(kFirstChunkAt - 4 + moviBytes_ + 8 + 16 * frames_);
    f.seek(kRiffSizeAt, SEEK_SET);
    u32(f, fileBytes - 8);
    f.seek(kTotalFramesAt, SEEK_SET);
    u32(f, frames_);
    f.seek(kStreamLengthAt, SEEK_SET);
    u32(f, frames_);
    f.seek(kMoviSizeAt, SEEK_SET);
    u32(f, moviBytes_);
    int32_t rc = f.close();
    discard();
    return rc == 0 ? 0 : VXE_AVI_FRAME;
}

void AviWriter::discard() {
    file_.reset();
    frames_ = 0;
    moviBytes_ = 4;
}

AreaPixelSource g_aviFrameSource = ReadAreaPixels;

}  // namespace vx

using namespace vx;

namespace {

// The one recording of the engine.
AviWriter g_recording;

// Reads a frame of the area; false when it could not be read whole.
bool readFrame(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb) {
    if (!g_aviFrameSource) return false;
    width = height = 0;
    if (g_aviFrameSource(area, width, height, rgb) != 0 || width <= 0 || height <= 0) return false;
    return rgb.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

}  // namespace

// ---- exports -------------------------------------------------------------------

int32_t Vxi_InitAVIRecording(const char* fileName, int32_t area, int32_t rate) {
    if (g_recording.isOpen()) return ReturnError(VXE_AVI_START);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!readFrame(area, w, h, rgb)) return ReturnError(VXE_AVI_START);
    if (g_recording.open(fileName, w, h, rate) != 0) return ReturnError(VXE_AVI_START);
    return ReturnOk();
}

int32_t Vxi_WriteAVIFrame(int32_t area, int32_t frame) {
    if (!g_recording.isOpen() || frame != g_recording.frameCount()) return ReturnError(VXE_AVI_FRAME);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!readFrame(area, w, h, rgb)) return ReturnError(VXE_AVI_FRAME);
    if (g_recording.addFrame(rgb.data(), w, h) != 0) return ReturnError(VXE_AVI_FRAME);
    return ReturnOk();
}

int32_t Vxi_TerminateAVIRecording(void) {
    if (g_recording.isOpen() && g_recording.finish() != 0) return ReturnError(VXE_AVI_FRAME);
    return ReturnOk();
}
