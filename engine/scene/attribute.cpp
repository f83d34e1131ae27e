/*
 * Keeps an attribute's text, flag and linked file names, and moves them to and from the scene
 * file. m_slot is fixed for life, while m_index shows whether the attribute is in use: adding
 * content sets it to the slot, and removing the last content sets it to -1. Saving and loading
 * share the attribute table, which maps slots to save numbers and counts the records written or
 * read. Loading takes a slot only after the whole record has been read.
 */
#include "scene/attribute.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/carried_folder.h"
#include "base/file.h"
#include "base/search_path.h"
#include "platform/cp932.h"
#include "scene/attribute_index.h"
#include "base/boundary.h"
#include "base/stored_name.h"

namespace {

// A failed read: the stream's hard failure, else a damaged record.
int32_t Failed(Vxc_File& f) { return f.status() < 0 ? f.status() : vx::VXE_DAMAGED; }

}  // namespace

// A new attribute counts as in use although it is still empty; only the clear methods or a copy
// from an emptied source set the index to -1.
Vxc_Attribute::Vxc_Attribute(int32_t slot) : m_slot(slot), m_index(slot) {}

// At most 256 of the 257 bytes are filled, so a zero always follows the text. With 255 single-byte
// characters and then a double-byte one, 255 bytes are kept.
void Vxc_Attribute::setText(const char* text) {
    std::string_view t = text ? std::string_view(text) : std::string_view();
    std::size_t n = vx::Cp932FitLength(t, kTextBytes);
    std::memset(m_text, 0, sizeof m_text);
    std::memcpy(m_text, t.data(), n);
    // An empty text leaves the index as it was: it neither revives an emptied attribute nor
    // empties one in use.
    if (n > 0) m_index = m_slot;
}

void Vxc_Attribute::clearText() {
    std::memset(m_text, 0, sizeof m_text);
    m_flag = 0;
    if (m_objects.empty()) m_index = -1;
}

const std::string* Vxc_Attribute::object(int32_t position) const {
    if (position < 0 || position >= objectCount()) return nullptr;
    return &m_objects[static_cast<std::size_t>(position)];
}

int32_t Vxc_Attribute::addObject(const char* name) {
    if (objectCount() >= kMaxObjects) return vx::VXE_COUNT_LIMIT;
    try {
        m_objects.emplace_back(name ? name : "");
    } catch (const std::bad_alloc&) {
        return vx::VXE_NOMEM;
    }
    m_index = m_slot;
    return 0;
}

void Vxc_Attribute::clearObjects() {
    m_objects.clear();
    m_objects.shrink_to_fit();
    if (!hasText()) m_index = -1;
}

int32_t Vxc_Attribute::copyFrom(const Vxc_Attribute& source) {
    if (&source == this) return 0;
    try {
        // Copied into a local first and then swapped, because only the copy can run out of memory;
        // nothing of this object has changed at that point.
        std::vector<std::string> objects = source.m_objects;
        m_objects.swap(objects);
    } catch (const std::bad_alloc&) {
        return vx::VXE_NOMEM;
    }
    std::memcpy(m_text, source.m_text, sizeof m_text);
    m_flag = source.m_flag;
    // Takes over whether the source is in use, but never its slot number: copying slot 3 into slot
    // 8 gives index 8, or -1 if the source was emptied.
    m_index = source.m_index < 0 ? -1 : m_slot;
    return 0;
}

// ---- scene file ------------------------------------------------------------------------

int32_t Vxc_Attribute::save(Vxc_File& f, bool v8) const {
    Vxc_AttributeIndex& table = g_attributeIndex;
    int32_t number = table.saveNumber(m_slot);
    if (number < 0) {
        // Missed by the save numbering: a number of its own, since -1 would
        // read back as "no attribute".
        number = table.writtenCount;
        table.setSaveNumber(m_slot, number);
    }
    // The two forms differ only in the trace labels and record marks; the fields between them are
    // the same.
    if (!v8) {
        f.trace("Vxc_Attribute::saveFile1");
        f.beginRecord(9);
    }
    f.writeInt32(number);
    f.writeInt32(kTextBytes);
    f.writeBytes(m_text, kTextBytes);
    f.writeInt32(m_flag);
    // The cast loses nothing, since addObject stops at 65535 names and a loaded count is 16 bits
    // wide.
    f.writeUInt16(static_cast<uint16_t>(m_objects.size()));
    for (const std::string& name : m_objects) f.writeString(vx::NameForRecord(name));
    const int32_t reserved[3] = {-1, -1, -1};
    f.writeInt32s(reserved, 3);
    if (!v8) {
        f.endRecord(9);
        f.trace("Vxc_Attribute::saveFile2");
    }
    ++table.writtenCount;
    return f.status();
}

int32_t Vxc_Attribute::saveFile(Vxc_File& f) const { return save(f, false); }

int32_t Vxc_Attribute::saveFileV8(Vxc_File& f) const { return save(f, true); }

// The output is -1 from the start, so each early return leaves the caller with no attribute.
int32_t Vxc_Attribute::loadFile(Vxc_File& f, int32_t model, int32_t& attribute) {
    attribute = -1;
    f.trace("Vxc_Attribute::loadFile1");
    f.syncRecord(1);
    auto fail = [&f](int32_t code) {
        f.syncRecord(1);
        return vx::SetLastErrorCode(code);
    };
    int32_t number = -1;
    if (f.readInt32(number) != 0) return fail(Failed(f));
    if (number == -1) {
        f.syncRecord(1);
        f.trace("Vxc_Attribute::loadFile2");
        return 0;
    }
    // The number later becomes a key of the table's save-number map, so it has to lie within the
    // table's size.
    if (number < 0 || number >= Vxc_AttributeIndex::kMaxSize) return fail(vx::VXE_DAMAGED);

    int32_t length = 0;
    if (f.readCount(length, 1) != 0) return fail(Failed(f));
    std::string raw(static_cast<std::size_t>(length), '\0');
    if (length > 0 && f.readBytes(raw.data(), length) != 0) return fail(Failed(f));
    // The file's length is read in full before the cut, so the stream stands at the flag whatever
    // the length. For a length of 300, all 300 bytes are consumed and 256 kept.
    raw.resize(std::min<std::size_t>(raw.size(), kTextBytes));
    int32_t flag = 0;
    uint16_t count = 0;
    if (f.readInt32(flag) != 0 || f.readUInt16(count) != 0) return fail(Failed(f));
    if (f.checkCount(count, 4) != 0) return fail(Failed(f));
    std::vector<std::string> objects;
    try {
        objects.resize(count);
    } catch (const std::bad_alloc&) {
        return fail(vx::VXE_NOMEM);
    }
    for (std::string& name : objects) {
        if (f.readString(name, vx::kMaxRecordFileName) != 0) return fail(Failed(f));
        // A linked file keeps the name the user gave it: found where it was
        // stored relative to, else left as stored, never answered by a file
        // the scene carries.
        vx::ResolveLinkedName(name, vx::CarriedFolderOfLoad());
    }
    int32_t reserved[3];
    if (f.readInt32s(reserved, 3) != 0) return fail(Failed(f));
    f.syncRecord(1);
    f.trace("Vxc_Attribute::loadFile2");

    Vxc_AttributeIndex& table = g_attributeIndex;
    // Taken only now, so a damaged or short record leaves no half-filled attribute in the table.
    int32_t slot = table.newAttribute();
    if (slot < 0) return vx::VXE_NOMEM;
    Vxc_Attribute* a = table.at(slot);
    a->setText(raw.c_str());  // up to its terminator, never half a character
    a->m_flag = flag;
    a->m_objects.swap(objects);
    table.setOwner(slot, model);
    // While loading, the map runs from file number to slot, the reverse of saving: a record
    // numbered 7 that lands in slot 2 is entered as 7 to 2.
    table.setSaveNumber(number, slot);
    ++table.writtenCount;
    attribute = slot;
    return 0;
}
