// Vxc_Attribute - what a model tells a bill of quantities: one fixed-width
// text (the main program fills four space-padded fields: name 48, part
// number 48, amount 16 and remarks 144 characters; the engine keeps it as
// one opaque text of up to 256 bytes), a totals flag that lists it in the
// attribute file, and the names of files linked to the model. The engine
// only records the linked names; the main program opens them.
//
// Attributes live in the attribute table (attribute_index.h), linked to
// their model both ways.
#ifndef VX_SCENE_ATTRIBUTE_H
#define VX_SCENE_ATTRIBUTE_H

#include <cstdint>
#include <string>
#include <vector>

class Vxc_File;

class Vxc_Attribute {
public:
    static constexpr int32_t kTextBytes = 256;    // the text field, all of it usable
    static constexpr int32_t kMaxObjects = 65535;  // 16-bit count

    explicit Vxc_Attribute(int32_t slot);

    // Its slot in the table; -1 once emptied (no text and no object names).
    int32_t index() const { return m_index; }

    // ---- text and flag ---------------------------------------------------------------
    const char* text() const { return m_text; }
    bool hasText() const { return m_text[0] != 0; }
    // At most 256 bytes, cut before a double-byte character that would not
    // fit; null empties it.
    void setText(const char* text);
    int32_t flag() const { return m_flag; }
    void setFlag(int32_t flag) { m_flag = flag; }
    // Text empty and flag 0 (emptied when no object names are left).
    void clearText();

    // ---- linked object files -------------------------------------------------------------
    int32_t objectCount() const { return static_cast<int32_t>(m_objects.size()); }
    // The name at a position, null outside 0..count-1.
    const std::string* object(int32_t position) const;
    // Appends a copy: 0, -16 when memory runs out, -18 when 65535 names
    // are held already.
    int32_t addObject(const char* name);
    // No object names (emptied when the text is empty too).
    void clearObjects();

    // Deep copy of text, flag and object names: 0, or -16 with this
    // unchanged.
    int32_t copyFrom(const Vxc_Attribute& source);

    // ---- scene file --------------------------------------------------------------------------
    // The record: save number, the 256 bytes of the text field, the flag,
    // the object names (without a leading search folder), reserved words;
    // a level-9 record between trace labels. Advances the table's written
    // count. 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads an attribute record (the "none" record -1 too) for `model`: a
    // new attribute in the first empty slot, linked to the model both ways,
    // its slot in `attribute` (-1 for none). 0, -2000 damaged, -16/-17 no
    // slot, or the stream's code; nothing is left behind on failure.
    static int32_t loadFile(Vxc_File& file, int32_t model, int32_t& attribute);

private:
    int32_t save(Vxc_File& file, bool v8) const;
    void updateIndex();

    int32_t m_slot;
    int32_t m_index;
    char m_text[kTextBytes + 1] = {0};  // zero behind the text
    int32_t m_flag = 0;
    std::vector<std::string> m_objects;
};

#endif
