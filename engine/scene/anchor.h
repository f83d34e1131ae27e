// Vxc_Anchor - a web link on a model or a shape for the VRML output: a url
// and a description, written as a VRML Anchor around the object so that a
// browser opens the url when the object is clicked. The engine only stores
// the url and writes it out; it never opens or runs it.
//
// An anchor counts only when its url is not empty.
#ifndef VX_SCENE_ANCHOR_H
#define VX_SCENE_ANCHOR_H

#include <cstdint>

class Vxc_File;

class Vxc_Anchor {
public:
    static constexpr int32_t kDescriptionSize = 31;  // at most 30 bytes kept
    static constexpr int32_t kUrlSize = 256;         // at most 255 bytes kept

    Vxc_Anchor() = default;

    // Null gives an empty text; longer texts are cut (never inside a
    // double-byte character).
    void setDescription(const char* text);
    void setUrl(const char* text);
    const char* description() const { return m_description; }
    const char* url() const { return m_url; }
    bool counts() const { return m_url[0] != 0; }
    // A copy (description and url), null (-16 reported) without memory.
    Vxc_Anchor* clone() const;

    // The record (a level-9 record between trace labels in the keyed
    // stream): description, url and three reserved -1 words; an anchor
    // with an empty url is written as -1 alone. 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form into a new anchor, or null for the "none" record.
    // Texts longer than their fields keep their beginning. 0, or a negative
    // code with `anchor` null.
    static int32_t loadFile(Vxc_File& file, Vxc_Anchor*& anchor);

private:
    int32_t save(Vxc_File& file, bool v8) const;

    char m_description[kDescriptionSize] = {0};
    char m_url[kUrlSize] = {0};
};

namespace vx {

// Connects anchors and inlines to the models and shapes (part of the
// start-up).
void InstallAnchorHooks();

}  // namespace vx

#endif
