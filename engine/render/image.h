// Vxc_Image - one entry of the image table: a texture image file shared by
// every texture made from the same file name, with a reference count.
//
// An entry holds the file name (stored form) and, when the file could be
// read, the decoded image with its GL texture object. An entry without a
// name is empty. Entries are made, shared and destroyed by the image table
// (image_index.h).
#ifndef VX_RENDER_IMAGE_H
#define VX_RENDER_IMAGE_H

#include <cstdint>
#include <string>

class Vxc_File;
class Vxc_VrmlFile;
class Vxc_TexImage;

class Vxc_Image {
public:
    Vxc_Image() = default;
    ~Vxc_Image();
    Vxc_Image(const Vxc_Image&) = delete;
    Vxc_Image& operator=(const Vxc_Image&) = delete;

    // Replaces the name (null empties the entry's name).
    void setFileName(const char* name);
    // Sets the name and decodes and uploads the file anew. 0: the new image
    // replaces the old one. Failure: the entry keeps its name and image;
    // -2000 when the file cannot be opened or read, the decoder's -2200 ..
    // -2203 for a damaged or unsupported image, -16 out of memory.
    int32_t reload(const char* name);
    // Gives up one reference. Nothing for an empty entry (0). When it was
    // the last one the index becomes -1 and the name and image are freed: 1.
    int32_t release();
    // One more reference: 0, or -18 when the count is full (65535).
    int32_t addReference();

    bool empty() const { return !named_; }
    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    // The name, or null for an empty entry.
    const char* fileName() const { return named_ ? name_.c_str() : nullptr; }
    // The decoded image, null when the file was not read.
    Vxc_TexImage* image() const { return image_; }
    int32_t count() const { return count_; }

    // The name relative to the search folder it lies in, without a leading
    // separator (the whole name when it lies in none): the name the VRML
    // writer gives the texture.
    std::string vrmlName() const;

    // The image's record inside a texture's record: int32 the image's save
    // number; at the image's first appearance in this save (the table's
    // counter is below the number, and is stepped) also the name relative
    // to its search folder (int32 length and bytes) and three reserved -1.
    // saveFile frames it as a record of level 9, saveFileV8 does not. 0 or
    // the stream's code.
    int32_t saveFile(Vxc_File& f) const;
    // The texture node of the image in a VRML file.
    void writeVrmlName(Vxc_VrmlFile& f) const;
    int32_t saveFileV8(Vxc_File& f) const;
    // Reads either form: the image index for the record's save number (an
    // image already read for that number, else one acquired from the name:
    // loaded when the name resolves through the search paths, by its base
    // name and unloaded otherwise), or -1 for a record without an image.
    // A file that is there but cannot be read as a picture is acquired
    // unloaded under its path and noted (vx::UnreadImages). The index
    // carries no reference: the caller takes its own (addReference).
    // Failure: the stream's code, -2000 for a damaged record, -16.
    static int32_t loadFile(Vxc_File& f);

private:
    friend class Vxc_ImageIndex;
    int32_t writeBody(Vxc_File& f) const;
    static int32_t readBody(Vxc_File& f, int32_t number);
    // Frees the decoded image without touching GL (the contexts may be gone).
    void discardImage();

    int32_t index_ = -1;
    std::string name_;
    bool named_ = false;
    Vxc_TexImage* image_ = nullptr;
    uint16_t count_ = 0;
};

#endif
