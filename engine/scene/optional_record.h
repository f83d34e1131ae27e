// Records of the optional objects that models and shapes carry (anchors,
// inlines): a level-9 record between trace labels in the keyed stream, the
// plain fields in the version-8 form, and a first int32 below 0 for "none".
#ifndef VX_SCENE_OPTIONAL_RECORD_H
#define VX_SCENE_OPTIONAL_RECORD_H

#include <cstdint>
#include <memory>
#include <new>

#include "base/file.h"
#include "base/boundary.h"

namespace vx {

// Writes the record: `body` between the trace labels (framed unless v8).
template <class Body>
int32_t WriteOptionalRecord(Vxc_File& f, bool v8, const char* open, const char* close, Body&& body) {
    if (!v8) {
        f.trace(open);
        f.beginRecord(9);
    }
    body();
    if (!v8) {
        f.endRecord(9);
        f.trace(close);
    }
    return f.status();
}

// Reads the record of either form: null for "none", else a new object whose
// remaining fields read(object, first int32) reads. 0, or a negative code
// (reported) with `out` null.
template <class T, class Read>
int32_t ReadOptionalRecord(Vxc_File& f, const char* open, const char* close, T*& out, Read&& read) {
    out = nullptr;
    if (f.passNoneRecord()) return 0;
    f.trace(open);
    f.syncRecord(1);
    int32_t first = -1;
    int32_t rc = f.readNoneBehindMarker() ? 0 : f.readInt32(first);
    std::unique_ptr<T> object;
    if (rc == 0 && first >= 0) {
        object.reset(new (std::nothrow) T);
        rc = object ? read(*object, first) : VXE_NOMEM;
    }
    f.syncRecord(1);
    if (rc != 0) return SetLastErrorCode(rc);
    f.trace(close);
    out = object.release();
    return 0;
}

// Reads `length` bytes of a text whose length was read already (checked
// against the record first) and keeps its first size - 1 bytes, never half a
// character, in `dest`. 0 or a negative code.
int32_t ReadBoundedText(Vxc_File& file, int32_t length, char* dest, int32_t size);
// The same for a length-prefixed text.
int32_t ReadBoundedText(Vxc_File& file, char* dest, int32_t size);

}  // namespace vx

#endif
