/*
 * Stores a link's url and description, writes and reads them as an optional scene record, and
 * connects anchors and inlines to the model code. The two save forms share one body, and loading
 * reverses it field by field. InstallAnchorHooks fills the table g_modelSeams with functions that
 * create, clone, destroy, save and load both kinds of object, so code that goes through the table
 * needs it to have run first.
 */
#include "scene/anchor.h"

#include <new>
#include <string>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/boundary.h"
#include "scene/inline.h"
#include "scene/model.h"
#include "scene/optional_record.h"

void Vxc_Anchor::setDescription(const char* text) { vx::Cp932CopyBounded(m_description, text ? text : "", kDescriptionSize); }

void Vxc_Anchor::setUrl(const char* text) { vx::Cp932CopyBounded(m_url, text ? text : "", kUrlSize); }

Vxc_Anchor* Vxc_Anchor::clone() const {
    Vxc_Anchor* a = new (std::nothrow) Vxc_Anchor(*this);
    if (!a) vx::SetLastErrorCode(vx::VXE_NOMEM);
    return a;
}

int32_t Vxc_Anchor::save(Vxc_File& f, bool v8) const {
    return vx::WriteOptionalRecord(f, v8, "Vxc_Anchor::saveFile1", "Vxc_Anchor::saveFile2", [&] {
        // The url alone decides: an anchor with a description but no url is written as -1, and its
        // description is not kept in the file.
        if (!counts()) {
            f.writeInt32(-1);
            return;
        }
        f.writeString(std::string_view(m_description));
        f.writeString(std::string_view(m_url));
        const int32_t reserved[3] = {-1, -1, -1};
        f.writeInt32s(reserved, 3);
    });
}

int32_t Vxc_Anchor::saveFile(Vxc_File& f) const { return save(f, false); }

int32_t Vxc_Anchor::saveFileV8(Vxc_File& f) const { return save(f, true); }

int32_t Vxc_Anchor::loadFile(Vxc_File& f, Vxc_Anchor*& anchor) {
    return vx::ReadOptionalRecord(f, "Vxc_Anchor::loadFile1", "Vxc_Anchor::loadFile2", anchor,
                                  [&f](Vxc_Anchor& a, int32_t descriptionLength) {
                                      int32_t reserved[3];
                                      // The first word of the record has already been read, since
                                      // it tells a "none" record from a description length. It is
                                      // passed in here, while the url below reads its own length.
                                      int32_t rc = vx::ReadBoundedText(f, descriptionLength, a.m_description,
                                                                       kDescriptionSize);
                                      if (rc == 0) rc = vx::ReadBoundedText(f, a.m_url, kUrlSize);
                                      // The reserved words are read only to move past them; their
                                      // values are not checked.
                                      if (rc == 0) rc = f.readInt32s(reserved, 3);
                                      return rc;
                                  });
}

namespace vx {

void InstallAnchorHooks() {
    ModelSeams& h = g_modelSeams;
    h.anchorCreate = []() -> Vxc_Anchor* {
        Vxc_Anchor* a = new (std::nothrow) Vxc_Anchor;
        if (!a) SetLastErrorCode(VXE_NOMEM);
        return a;
    };
    // Cloning accepts null, so an owner without an anchor can be copied without a test of its own.
    // The save hooks call through the pointer at once and need a real object.
    h.anchorClone = [](const Vxc_Anchor* a) { return a ? a->clone() : nullptr; };
    h.anchorDestroy = [](Vxc_Anchor* a) { delete a; };
    h.anchorSave = [](const Vxc_Anchor* a, Vxc_File& f, int32_t v8) { return v8 ? a->saveFileV8(f) : a->saveFile(f); };
    h.anchorLoad = Vxc_Anchor::loadFile;
    h.inlineCreate = []() -> Vxc_Inline* {
        Vxc_Inline* in = new (std::nothrow) Vxc_Inline;
        if (!in) SetLastErrorCode(VXE_NOMEM);
        return in;
    };
    h.inlineClone = [](const Vxc_Inline* in) { return in ? in->clone() : nullptr; };
    h.inlineDestroy = [](Vxc_Inline* in) { delete in; };
    h.inlineSave = [](const Vxc_Inline* in, Vxc_File& f, int32_t v8) {
        return v8 ? in->saveFileV8(f) : in->saveFile(f);
    };
    h.inlineLoad = Vxc_Inline::loadFile;
}

}  // namespace vx
