// Vxc_Inline - a url of another VRML file that stands for a model or a
// shape in the VRML output, or into which the object is exported and then
// referenced (export flag 1). The engine only stores the url and writes it
// out; it never opens or runs it.
//
// An inline counts only when its url is not empty and the VRML option bit
// 0x80 is set (inForce).
#ifndef VX_SCENE_INLINE_H
#define VX_SCENE_INLINE_H

#include <cstdint>

class Vxc_File;

class Vxc_Inline {
public:
    static constexpr int32_t kUrlSize = 256;  // at most 255 bytes kept

    Vxc_Inline() = default;

    // Null gives an empty url; a longer url is cut (never inside a
    // double-byte character).
    void setUrl(const char* text);
    const char* url() const { return m_url; }
    // 1: the object goes into the inline's own file and is referenced; 0:
    // the inline file stands for the object, which is not written.
    int32_t exportFlag() const { return m_export; }
    void setExportFlag(int32_t flag) { m_export = flag; }
    // 1 when the url is not empty and the VRML option word has bit 0x80.
    int32_t inForce() const;
    // A copy (url and export flag), null (-16 reported) without memory.
    Vxc_Inline* clone() const;

    // The record: url, export flag and three reserved -1 words; an inline
    // with an empty url is written as -1 alone. 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form into a new inline, or null for the "none" record.
    // 0, or a negative code with `in` null.
    static int32_t loadFile(Vxc_File& file, Vxc_Inline*& in);

private:
    int32_t save(Vxc_File& file, bool v8) const;

    char m_url[kUrlSize] = {0};
    int32_t m_export = 1;
};

#endif
