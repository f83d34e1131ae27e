// Small pieces shared by the model and shape records: the "none" record of
// an optional object and the growth of a bounding box.
#ifndef VX_SCENE_NONE_RECORD_H
#define VX_SCENE_NONE_RECORD_H

#include <algorithm>
#include <cstdint>

#include "base/file.h"
#include "base/vector.h"
#include "base/boundary.h"

namespace vx {

// A level-9 record holding only -1 between two trace labels: the "none"
// form of an optional object (a bare -1 in the version-8 stream).
inline void WriteNoneRecord(Vxc_File& f, const char* open, const char* close, bool v8) {
    if (v8) {
        f.writeInt32(-1);
        return;
    }
    f.trace(open);
    f.beginRecord(9);
    f.writeInt32(-1);
    f.endRecord(9);
    f.trace(close);
}

// Reads the "none" record: 0; anything else cannot be read without the
// object's class and is damaged (-2000).
inline int32_t ReadNoneRecord(Vxc_File& f) {
    if (f.passNoneRecord()) return 0;
    int32_t v = 0;
    f.syncRecord(1);
    int32_t rc = f.readInt32(v);
    f.syncRecord(1);
    if (rc != 0) return rc;
    return v == -1 ? 0 : SetLastErrorCode(VXE_DAMAGED);
}

// Grows the box lo..hi over a..b.
inline void GrowBounds(Vec3& lo, Vec3& hi, const Vec3& a, const Vec3& b) {
    lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
}

}  // namespace vx

#endif
