// The background picture of the perspective window: its file name, the
// value the main program keeps with it, and its pixels (full and half size).
#ifndef VX_RENDER_BITMAP_H
#define VX_RENDER_BITMAP_H

#include <cstdint>
#include <string>
#include <vector>

class Vxc_File;

class Vxc_Bitmap {
public:
    static constexpr int kNameSize = 256;  // 255 characters and a terminator

    // Empty name, mode value 0, no half image in use, no pixels.
    void clear();
    // Copies at most 255 characters of the name.
    void setFileName(const char* name);
    const char* fileName() const { return fileName_; }
    int32_t modeValue() const { return modeValue_; }
    void setModeValue(int32_t value) { modeValue_ = value; }
    // Takes the picture from a file (stored name form): -1 for an empty
    // name or a file that cannot be opened, else 0. A non-empty name is
    // stored either way.
    int32_t load(const char* name);

    // The picture's record inside the draw settings: the name relative to
    // the search folder it lies in (int32 length and bytes) and the mode
    // value; saveFile frames it as a record of level 9, saveFileV8 does not.
    // 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form into `name` (resolved through the search paths,
    // empty when it cannot be found) and `mode`: 0, or the stream's code
    // for a damaged record, with nothing of the picture changed.
    static int32_t readRecord(Vxc_File& file, std::string& name, int32_t& mode);
    // readRecord, then the picture is taken from the name and the mode value
    // cleared: the result of load, or the stream's code.
    int32_t loadFile(Vxc_File& file);
    // Takes a record read by readRecord: name, mode value 0, the picture
    // loaded; the result of load.
    int32_t takeRecord(const std::string& name);

    uint16_t width(int which) const { return width_[which]; }
    uint16_t height(int which) const { return height_[which]; }
    const std::vector<uint8_t>& pixels(int which) const { return pixels_[which]; }
    int32_t useHalf() const { return useHalf_; }

private:
    char fileName_[kNameSize] = {0};
    uint16_t width_[2] = {0, 0};
    uint16_t height_[2] = {0, 0};
    std::vector<uint8_t> pixels_[2];  // RGBA rows top to bottom
    int32_t modeValue_ = 0;
    int32_t useHalf_ = 0;
};

namespace vx {
extern Vxc_Bitmap g_backImage;
}

#endif
