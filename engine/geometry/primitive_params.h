// The frame of the parameter exports of the primitive kinds.
//
// A get export writes the stored values through the caller's pointers. A
// set export first compares every argument with the stored value (integers
// exactly, floats as floats: a pair that compares neither less nor greater
// counts as equal) and, when any differs, sets the shape's rebuild mark;
// then it stores every argument through the kind's setters (which may clamp
// or normalise); it builds nothing. The comparison comes before clamping,
// so a value that clamps to the stored one still marks the shape.
//
//   int32_t Vxi_SetFooParameter(int32_t model, int32_t shape, int32_t n, float* r) {
//       return vx::SetKindParameters<Vxc_Foo>(model, shape,
//           [&](const Vxc_Foo& p, vx::ParamCompare& c) { c(p.divisions, n); c(p.radius, *r); },
//           [&](Vxc_Foo& p) { p.setDivisions(n); p.setRadius(*r); });
//   }
//
// Both frames refuse a shape whose primitive is of another kind with -1401
// without touching the primitive. Exports check the caller's pointers with
// CheckPointers and the values behind them with CheckFinite first.
#ifndef VX_GEOMETRY_PRIMITIVE_PARAMS_H
#define VX_GEOMETRY_PRIMITIVE_PARAMS_H

#include <cstdint>

#include "geometry/shape_def.h"
#include "geometry/shape_lookup.h"
#include "base/boundary.h"

namespace vx {

// Collects whether any argument differs from its stored value.
class ParamCompare {
public:
    void operator()(int32_t stored, int32_t given) {
        if (stored != given) m_changed = true;
    }
    void operator()(float stored, float given) {
        if (stored < given || stored > given) m_changed = true;
    }
    bool changed() const { return m_changed; }

private:
    bool m_changed = false;
};

// -3 reported when any of the caller's pointers is null; else 0.
template <class... P>
int32_t CheckPointers(const P*... p) {
    return ((p == nullptr) || ...) ? SetLastErrorCode(VXE_BAD_POSITION) : 0;
}

// -4 reported when a value read through the caller's pointers (checked
// with CheckPointers before) is not finite; else 0.
template <class... P>
int32_t CheckFinite(const P*... p) {
    return AllFinite(Floats(p, 1)...) ? 0 : SetLastErrorCode(VXE_NOT_FINITE);
}

// Compares, then stores: true when any argument differed.
template <class Kind, class Compare, class Store>
bool UpdateParameters(Kind& primitive, Compare compare, Store store) {
    ParamCompare c;
    compare(static_cast<const Kind&>(primitive), c);
    store(primitive);
    return c.changed();
}

// The primitive of kind Kind (Kind::kTypeId) of the shape, or null after
// reporting -2, -3, -1 or -1401.
template <class Kind>
Kind* LookupKind(int32_t model, int32_t shape) {
    int32_t code = VXE_BAD_INDEX;
    Vxc_ShapeDef* p = LookupPrimitive(model, shape, &code);
    if (!p) {
        SetLastErrorCode(code < 0 ? code : VXE_BAD_INDEX);
        return nullptr;
    }
    if (p->typeId() != Kind::kTypeId) {
        SetLastErrorCode(VXE_BAD_KIND);
        return nullptr;
    }
    return static_cast<Kind*>(p);
}

template <class Kind, class Compare, class Store>
int32_t SetKindParameters(int32_t model, int32_t shape, Compare compare, Store store) {
    Kind* p = LookupKind<Kind>(model, shape);
    if (!p) return g_lastErrorCode;
    if (UpdateParameters(*p, compare, store)) MarkShapeRebuild(model, shape);
    return ReturnOk();
}

template <class Kind, class Read>
int32_t GetKindParameters(int32_t model, int32_t shape, Read read) {
    const Kind* p = LookupKind<Kind>(model, shape);
    if (!p) return g_lastErrorCode;
    read(*p);
    return ReturnOk();
}

}  // namespace vx

#endif
