// AVI video recording: one video stream, either full 24-bit frames (DIB rows
// bottom to top, blue, green, red, each row padded to a multiple of 4
// bytes, every frame a key frame) or frames compressed by an encoder of
// libavcodec. The encoding is done by the video module
// (platform/video_module.h), loaded when the first recording starts or the
// encoders are first listed.
//
// The file is written through a Vxc_File, so it goes to a temporary file
// and takes the target's name only when finish() completed it; a writer
// dropped or failed on the way leaves the target as it was.
#ifndef VX_RENDER_AVI_H
#define VX_RENDER_AVI_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vxeng_api.h"

class Vxc_File;
struct VxVideoMuxer;

namespace vx {

enum : int32_t {
    VXE_AVI_START = -2800,
    VXE_AVI_FRAME = -2801,
};

// The encoders offered for recordings on this machine: full frames first,
// then those of a fixed table of codecs common in AVI files whose encoder
// libavcodec has, the AVI muxer takes and that open here. Worked out once;
// empty while the video module cannot be loaded.
const std::vector<VxVideoCodec>& OfferedVideoCodecs();

class AviWriter {
public:
    AviWriter();
    ~AviWriter();  // an unfinished file is discarded
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file of a video of width x height frames at `rate` frames
    // a second: 0, or -2800 for a bad size or rate, a file that cannot be
    // created or a writer that is already created. Nothing is written yet.
    int32_t create(const char* path, int32_t width, int32_t height, int32_t rate);
    // Opens the encoder the options name (an empty codec: full frames) and
    // writes the file's header: 0, or -2800 without the video module, for
    // an encoder that is not offered or cannot be opened, or a header that
    // cannot be written.
    int32_t start(const VxVideoOptions& options);
    // create() and start() in one.
    int32_t open(const char* path, int32_t width, int32_t height, int32_t rate, const VxVideoOptions& options);
    // Appends one frame of width x height pixels, 3 bytes red, green, blue
    // each, top row first, no padding: 0, or -2801 when no video is started
    // or the size differs from the video's (the video stays as it was), or
    // when the frame cannot be encoded or written (the video is broken:
    // finish() discards it).
    int32_t addFrame(const uint8_t* rgb, int32_t width, int32_t height);
    // Writes the frames the encoder still holds, the index and the counts
    // and gives the file its name: 0, or -2801 when the file could not be
    // completed (the target is untouched). The writer is closed afterwards
    // either way.
    int32_t finish();
    // Closes without writing the target.
    void discard();

    bool isOpen() const { return file_ != nullptr; }
    bool isStarted() const { return muxer_ != nullptr; }
    int32_t frameCount() const { return frames_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    int32_t fail();

    std::unique_ptr<Vxc_File> file_;
    VxVideoMuxer* muxer_ = nullptr;  // the module's, while started
    int32_t width_ = 0, height_ = 0, rate_ = 0;
    int32_t frames_ = 0;
    bool broken_ = false;
};

// Reads the picture of a drawing area (0..3) as it was last drawn: its
// width and height in pixels and width x height x 3 bytes of red, green,
// blue, top row first, no padding. A window's picture is read from its back
// buffer before the swap (GlReadPixels): a recording asks the area to keep
// it. Nothing is drawn. 0, -1801 for an area that is not bound, -1 for a
// window frame that was not kept, or -16. Defined with the frame drawing
// (render/frame.cpp).
int32_t ReadAreaPixels(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb);

// Where the recording exports take their frames: ReadAreaPixels unless a
// test puts its own source here.
using AreaPixelSource = int32_t (*)(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb);
extern AreaPixelSource g_aviFrameSource;

}  // namespace vx

#endif
