// The record frame of the primitive kinds with their own fields: one level-9
// record holding the base record of Vxc_ShapeDef and then the kind's fields
// (the version-8 form: the base's version-8 form followed by the same
// fields, without markers).
//
// A loader reads the kind's fields into locals and hands back a negative
// code when one is missing or damaged; it applies them only after every
// field was read, so a failed load leaves the fields as they were.
#ifndef VX_GEOMETRY_KIND_RECORD_H
#define VX_GEOMETRY_KIND_RECORD_H

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "base/file.h"
#include "geometry/shape_def.h"
#include "base/boundary.h"

namespace vx {

// Labels of a kind's records: "<class>::saveFile1" ... "<class>::loadFile2".
struct KindRecordLabels {
    const char* save1;
    const char* save2;
    const char* load1;
    const char* load2;
};

template <class Fields>
int32_t SaveKindRecord(Vxc_File& f, Vxc_ShapeDef& p, const KindRecordLabels& labels, Fields fields) {
    f.beginRecord(9);
    f.trace(labels.save1);
    p.Vxc_ShapeDef::saveFile(f);
    fields(f);
    f.trace(labels.save2);
    f.endRecord(9);
    return f.status();
}

template <class Fields>
int32_t SaveKindRecordV8(Vxc_File& f, Vxc_ShapeDef& p, Fields fields) {
    p.Vxc_ShapeDef::saveFileV8(f);
    fields(f);
    return f.status();
}

// fields(f) reads and applies the kind's fields: 0 or a negative code.
template <class Fields>
int32_t LoadKindRecord(Vxc_File& f, Vxc_ShapeDef& p, const KindRecordLabels& labels, Fields fields) {
    f.syncRecord(1);
    f.trace(labels.load1);
    int32_t rc = p.Vxc_ShapeDef::loadFile(f);
    if (rc >= 0) rc = fields(f);
    f.trace(labels.load2);
    f.syncRecord(1);
    return rc < 0 ? rc : f.status();
}

// Reads 32-bit integers, then floats, in record order; the first failure's
// code, or -2000 (reported) when a float is not finite.
inline int32_t ReadKindInts(Vxc_File& f, std::initializer_list<int32_t*> ints) {
    for (int32_t* v : ints)
        if (int32_t rc = f.readInt32(*v); rc < 0) return rc;
    return 0;
}

inline int32_t ReadKindFloats(Vxc_File& f, std::initializer_list<float*> floats) {
    for (float* v : floats) {
        if (int32_t rc = f.readFloat(*v); rc < 0) return rc;
        if (!std::isfinite(*v)) return SetLastErrorCode(VXE_DAMAGED);
    }
    return 0;
}

// Two reserved words, read and ignored whatever they hold.
inline int32_t ReadReservedWords(Vxc_File& f) {
    int32_t a = 0, b = 0;
    return ReadKindInts(f, {&a, &b});
}

inline void WriteReservedWords(Vxc_File& f) {
    f.writeInt32(-1);
    f.writeInt32(-1);
}

}  // namespace vx

#endif
