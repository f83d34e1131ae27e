// AVI video recording: an AVI 1.0 RIFF file with one video stream of
// uncompressed 24-bit DIB frames, every frame a key frame, with an index.
//
// File layout:
//   RIFF 'AVI '
//     LIST 'hdrl'  'avih' main header; LIST 'strl' ('strh' stream header,
//                  'strf' BITMAPINFOHEADER)
//     LIST 'movi'  one '00db' chunk per frame: rows bottom to top, blue,
//                  green, red, each row padded to a multiple of 4 bytes
//     'idx1'       per frame: '00db', key-frame flag, offset from the 'movi'
//                  tag, size
// The file is written to a temporary file and takes the target's name only
// when finish() completed it.
#ifndef VX_RENDER_AVI_H
#define VX_RENDER_AVI_H

#include <cstdint>
#include <memory>
#include <vector>

class Vxc_File;

namespace vx {

enum : int32_t {
    VXE_AVI_START = -2800,
    VXE_AVI_FRAME = -2801,
};

class AviWriter {
public:
    AviWriter();
    ~AviWriter();  // an unfinished file is discarded
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Starts a video of width x height frames at `rate` frames per second:
    // 0, or -2800 for a bad size or rate, a file that cannot be created or
    // a writer that is already open.
    int32_t open(const char* path, int32_t width, int32_t height, int32_t rate);
    // Appends one frame of width x height pixels, 3 bytes red, green, blue
    // each, top row first, no padding: 0, or -2801 when no video is open,
    // the size differs from the video's or the file cannot take it.
    int32_t addFrame(const uint8_t* rgb, int32_t width, int32_t height);
    // Writes the index and the counts and gives the file its name: 0, or
    // -2801 when the file could not be completed (the target is untouched).
    // The writer is closed afterwards either way.
    int32_t finish();
    // Closes without writing the target.
    void discard();

    bool isOpen() const { return file_ != nullptr; }
    int32_t frameCount() const { return static_cast<int32_t>(frames_); }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    std::unique_ptr<Vxc_File> file_;
    int32_t width_ = 0, height_ = 0;
    uint32_t frameBytes_ = 0;
    uint32_t frames_ = 0;
    uint32_t moviBytes_ = 4;  // the 'movi' tag and the chunks after it
    std::vector<uint8_t> row_;
};

// Reads the picture of a drawing area (0..3) as it was last drawn: its
// width and height in pixels and width x height x 3 bytes of red, green,
// blue, top row first, no padding; a window's picture is the one its last
// swap showed. Nothing is drawn. 0, -1801 for an area that is not bound, or
// -16. Defined with the frame drawing (render/frame.cpp).
int32_t ReadAreaPixels(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb);

// Where the recording exports take their frames: ReadAreaPixels unless a
// test puts its own source here.
using AreaPixelSource = int32_t (*)(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb);
extern AreaPixelSource g_aviFrameSource;

}  // namespace vx

#endif
