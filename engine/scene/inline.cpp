/*
 * Stores an inline's url and export flag and moves them to and from scene files. Both save forms
 * share save(), and loadFile() reads the fields back in the same order.
 */
#include "scene/inline.h"

#include <new>
#include <string_view>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/boundary.h"
#include "scene/optional_record.h"
#include "scene/vrml_settings.h"

void Vxc_Inline::setUrl(const char* text) { vx::Cp932CopyBounded(m_url, text ? text : "", kUrlSize); }

int32_t Vxc_Inline::inForce() const { return m_url[0] != 0 && (vx::VrmlOptionWord & vx::kVrmlInlines) ? 1 : 0; }

Vxc_Inline* Vxc_Inline::clone() const {
    // The url is an array inside the object, so the default copy constructor gives the clone its
    // own text.
    Vxc_Inline* in = new (std::nothrow) Vxc_Inline(*this);
    if (!in) vx::SetLastErrorCode(vx::VXE_NOMEM);
    return in;
}

int32_t Vxc_Inline::save(Vxc_File& f, bool v8) const {
    return vx::WriteOptionalRecord(f, v8, "Vxc_Inline::saveFile1", "Vxc_Inline::saveFile2", [&] {
        if (m_url[0] == 0) {
            // This -1 stands where the url's length would, which is how a reader tells an absent
            // inline.
            f.writeInt32(-1);
            return;
        }
        f.writeString(std::string_view(m_url));
        f.writeInt32(m_export);
        const int32_t reserved[3] = {-1, -1, -1};
        f.writeInt32s(reserved, 3);
    });
}

int32_t Vxc_Inline::saveFile(Vxc_File& f) const { return save(f, false); }

int32_t Vxc_Inline::saveFileV8(Vxc_File& f) const { return save(f, true); }

int32_t Vxc_Inline::loadFile(Vxc_File& f, Vxc_Inline*& in) {
    return vx::ReadOptionalRecord(f, "Vxc_Inline::loadFile1", "Vxc_Inline::loadFile2", in,
                                  [&f](Vxc_Inline& a, int32_t urlLength) {
                                      int32_t reserved[3];
                                      // The length has already been read by the helper and arrives
                                      // as urlLength. Each later read runs only while rc is 0, so
                                      // the first failure is the code returned.
                                      int32_t rc = vx::ReadBoundedText(f, urlLength, a.m_url, kUrlSize);
                                      if (rc == 0) rc = f.readInt32(a.m_export);
                                      // The reserved words are read only to move past them.
                                      if (rc == 0) rc = f.readInt32s(reserved, 3);
                                      return rc;
                                  });
}
