// The background picture of the perspective window: its file name, the
// value the main program keeps with it, and its pixels (full and half size),
// drawn centred behind everything else of the perspective view.
#ifndef VX_RENDER_BITMAP_H
#define VX_RENDER_BITMAP_H

#include <cstdint>
#include <string>
#include <vector>

class Vxc_File;
class Vxc_VrmlFile;

class Vxc_Bitmap {
public:
    static constexpr int kNameSize = 256;  // 255 characters and a terminator
    // The largest picture taken: no side beyond the largest viewport GL
    // drawing offers (16384 in Mesa and most drivers), so that the middle of
    // the picture can fill any window, and at most 64 Mi pixels (256 MB of
    // RGBA, with 64 MB more for the half image).
    static constexpr int32_t kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t{1} << 26;

    // Empty name, mode value 0, no half image in use, no pixels.
    void clear();
    // Copies at most 255 characters of the name.
    void setFileName(const char* name);
    const char* fileName() const { return fileName_; }
    int32_t modeValue() const { return modeValue_; }
    void setModeValue(int32_t value) { modeValue_ = value; }
    // Takes the picture from a BMP file (stored name form; uncompressed 1-,
    // 4-, 8- or 24-bit). A non-empty name is stored either way. 0; -1 for an
    // empty name or a file that cannot be opened; the BMP reader's codes
    // (-12, -2200 .. -2203, -16) for a file it cannot read, -12 before any
    // allocation when the file does not hold the rows its header announces,
    // -2203 for a picture beyond kMaxSide or kMaxPixels. A picture that
    // fails holds no pixels. While the half image is in use it is made anew.
    int32_t load(const char* name);
    // Zoom at most 1: the full image is drawn. Above 1: the half image
    // (each pixel the average of a 2 x 2 block, rounded down) is drawn,
    // made once per loaded picture.
    void makeHalf(float zoom);
    // Draws the picture (half or full image) into the current window's
    // context, centred in the viewport of the window's pixel size divided by
    // the zoom, at 0.999 of the far distance of the perspective camera and
    // projection last set; an image larger than the viewport shows its
    // middle. Depth writes are off while it is drawn. Nothing without pixels.
    void draw() const;

    // The picture's record inside the draw settings: the name relative to
    // the search folder it lies in (int32 length and bytes) and the mode
    // value; saveFile frames it as a record of level 9, saveFileV8 does not.
    // 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    // The picture's url fields of the VRML Background.
    void writeVrml(Vxc_VrmlFile& file) const;
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form into `name` (as the record stores it) and `mode`:
    // 0, or the stream's code for a damaged record, with nothing of the
    // picture changed.
    static int32_t readRecord(Vxc_File& file, std::string& name, int32_t& mode);
    // readRecord, then the picture is taken from the name and the mode value
    // cleared: the result of takeRecord, or the stream's code.
    int32_t loadFile(Vxc_File& file);
    // Takes a name read by readRecord, mode value 0: resolved through the
    // search paths, the picture is loaded from the path found (the result of
    // load). A name found nowhere, or there but not to be opened, is kept as
    // given, without pixels: -1 (an empty name too).
    int32_t takeRecord(const std::string& name);

    uint16_t width(int which) const { return width_[which]; }
    uint16_t height(int which) const { return height_[which]; }
    const std::vector<uint8_t>& pixels(int which) const { return pixels_[which]; }
    int32_t useHalf() const { return useHalf_; }
    // The image being drawn: 1 the half image while it is in use, else 0.
    int drawn() const { return useHalf_ ? 1 : 0; }

private:
    void freePixels();
    void buildHalf();

    char fileName_[kNameSize] = {0};
    uint16_t width_[2] = {0, 0};
    uint16_t height_[2] = {0, 0};
    std::vector<uint8_t> pixels_[2];  // RGBA rows top to bottom
    int32_t modeValue_ = 0;
    int32_t useHalf_ = 0;
};

namespace vx {
extern Vxc_Bitmap& g_backImage;  // never destroyed: its memory goes with the process
}

#endif
