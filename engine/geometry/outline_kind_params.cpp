// Parameter exports of the surface of revolution, the extrusion and the
// sweep. Point arrays cross the boundary as caller-owned VxArrays: an
// outline point is two floats (x, y), a route point three floats (x, y, z),
// a flag or smooth value one 32-bit integer. An array that is missing, too
// short for the count or of another element size gives -3, and nothing is
// read or written.
#include "geometry/outline_kind_params.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <vector>

#include "geometry/primitive_params.h"
#include "geometry/pull.h"
#include "geometry/revolve.h"
#include "geometry/sweep.h"
#include "platform/vxstr.h"
#include "vxeng_api.h"

// Carries outlines, profiles and routes between caller arrays and the shapes of three kinds. A
// setter export copies the arrays into local vectors, rejects non-finite floats, and ends in
// SetWithStatus with two lambdas: one compares the new values with the stored ones, the other
// stores them. A getter export that fills arrays looks up the shape, tests the arrays in a dry run
// and only then writes. Route points pass through toParent both when compared and when returned,
// so callers deal in parent-frame coordinates. The size check matters because sizeof(Vec3) is the
// element size given to VxArrayGet and VxArrayPut.
static_assert(sizeof(vx::Vec3) == 12, "a route point is three floats");

namespace vx {

namespace {

// count elements of each array compared with the stored outline.
void CompareOutline(ParamCompare& c, const std::vector<OutlinePoint>& stored, const std::vector<int32_t>& storedFlags,
                    int32_t count, const OutlinePoint* points, const int32_t* flags) {
    // Bounded by both stored vectors as well as by count, so no index runs past the shorter one:
    // count 6 against 5 points and 4 flags compares 4 elements. A difference in length goes
    // unnoticed here, so the callers compare the counts first.
    const int32_t n = std::min(count, static_cast<int32_t>(std::min(stored.size(), storedFlags.size())));
    for (int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        c(stored[k].x, points[i].x);
        c(stored[k].y, points[i].y);
        c(storedFlags[k], flags[i]);
    }
}

// The route compared in the parent frame.
void CompareRoute(ParamCompare& c, const Vxc_Sweep& s, int32_t count, const Vec3* points, const int32_t* smooth) {
    // The same bound as in CompareOutline; here too the caller has to compare the counts itself.
    const int32_t n = std::min(count, static_cast<int32_t>(std::min(s.routePoints.size(), s.routeSmooth.size())));
    for (int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The stored point is in the sweep's own frame while points[i] is in the parent frame.
        // Compared without this conversion, an unchanged route would look different whenever the
        // two frames differ.
        const Vec3 q = s.toParent(s.routePoints[k]);
        c(q.x, points[i].x);
        c(q.y, points[i].y);
        c(q.z, points[i].z);
        c(s.routeSmooth[k], smooth[i]);
    }
}

// Null pointers pass when count is 0, since no element is read then. The exports rely on this:
// data() of an empty vector may be null.
bool BadArrays(int32_t count, const void* a, const void* b) { return count < 0 || (count > 0 && (!a || !b)); }

// SetKindParameters, and the first failure of the stores (-16) as the result.
template <class Kind, class Compare, class Store>
int32_t SetWithStatus(int32_t model, int32_t shape, Compare compare, Store store) {
    // Stays 0 when SetKindParameters does not call the store lambda, so rc alone decides the
    // result in that case.
    int32_t status = 0;
    // The wrapper lambda returns nothing, so the result of store can leave it only through the
    // captured status.
    int32_t rc = SetKindParameters<Kind>(model, shape, compare, [&](Kind& p) { status = store(p); });
    // A failure of SetKindParameters itself goes before the status of the store.
    if (rc < 0) return rc;
    // A store failure would be lost behind a non-negative rc, so it is recorded as the last error
    // and replaces rc: rc 0 with status -16 takes the SetLastErrorCode(-16) path. Otherwise rc is
    // passed on unchanged.
    return status < 0 ? SetLastErrorCode(status) : rc;
}

}  // namespace

int32_t SetPullParameterArrays(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t count,
                               const OutlinePoint* points, const int32_t* flags) {
    // Has to come before SetWithStatus, because the compare lambda indexes points and flags
    // without any test of its own.
    if (BadArrays(count, points, flags)) return SetLastErrorCode(VXE_BAD_POSITION);
    return SetWithStatus<Vxc_Pull>(
        model, shape,
        [&](const Vxc_Pull& p, ParamCompare& c) {
            c(p.sectionSwitch, sectionSwitch);
            c(p.outlineCount, count);
            // Once the switch or the count differs the change is established, and the element loop
            // is skipped.
            if (!c.changed()) CompareOutline(c, p.outlinePoints, p.outlineFlags, count, points, flags);
        },
        [&](Vxc_Pull& p) {
            p.sectionSwitch = sectionSwitch;
            // This result becomes status in SetWithStatus, which is how a failed store reaches the
            // caller.
            return p.setOutline(count, points, flags);
        });
}

int32_t SetRevolveParameterArrays(int32_t model, int32_t shape, int32_t divisions, float startAngle, float endAngle,
                                  int32_t smoothTurn, int32_t sectionSwitch, int32_t count,
                                  const OutlinePoint* points, const int32_t* flags) {
    if (BadArrays(count, points, flags)) return SetLastErrorCode(VXE_BAD_POSITION);
    return SetWithStatus<Vxc_Revolve>(
        model, shape,
        [&](const Vxc_Revolve& p, ParamCompare& c) {
            c(p.divisions, divisions);
            c(p.startAngle, startAngle);
            c(p.endAngle, endAngle);
            c(p.smoothTurn, smoothTurn);
            c(p.sectionSwitch, sectionSwitch);
            c(p.profileCount, count);
            // Runs only when the five scalars and the count agree with the stored values.
            if (!c.changed()) CompareOutline(c, p.profilePoints, p.profileFlags, count, points, flags);
        },
        [&](Vxc_Revolve& p) {
            p.setAngleRange(startAngle, endAngle);
            p.smoothTurn = smoothTurn;
            p.sectionSwitch = sectionSwitch;
            // The result is kept instead of returned at once because setDivisions still has to
            // follow. It depends on the point count, so calling it before setProfile would limit
            // the divisions by the old profile.
            int32_t rc = p.setProfile(count, points, flags);
            p.setDivisions(divisions);  // limited by the new point count
            return rc;
        });
}

int32_t SetSweepParameterArrays(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t routeCount,
                                const Vec3* routePoints, const int32_t* routeSmooth, int32_t sectionCount,
                                const OutlinePoint* sectionPoints, const int32_t* sectionFlags) {
    // Each pair is judged by its own count, so an empty route with null pointers is accepted
    // beside a filled section, and the reverse.
    if (BadArrays(routeCount, routePoints, routeSmooth) || BadArrays(sectionCount, sectionPoints, sectionFlags))
        return SetLastErrorCode(VXE_BAD_POSITION);
    return SetWithStatus<Vxc_Sweep>(
        model, shape,
        [&](const Vxc_Sweep& p, ParamCompare& c) {
            c(p.sectionSwitch, sectionSwitch);
            c(p.routeCount, routeCount);
            c(p.sectionCount, sectionCount);
            // With both counts equal from here on, the two element comparisons cover the full
            // lists given.
            if (c.changed()) return;
            CompareRoute(c, p, routeCount, routePoints, routeSmooth);
            CompareOutline(c, p.sectionPoints, p.sectionFlags, sectionCount, sectionPoints, sectionFlags);
        },
        [&](Vxc_Sweep& p) {
            p.sectionSwitch = sectionSwitch;
            // The route and the section are both stored before either result is looked at, so a
            // failed route does not keep the section from being set. If both fail, the route's
            // code is returned.
            int32_t rc = p.setRoute(routeCount, routePoints, routeSmooth);
            int32_t rs = p.setSection(sectionCount, sectionPoints, sectionFlags);
            return rc < 0 ? rc : rs;
        });
}

namespace {

// n elements of a caller's array: -3 for a negative n, an array too short
// or of another element size (nothing is read), -16 without memory.
template <class T>
int32_t ReadArray(const VxArray* arr, int32_t n, std::vector<T>& out) {
    // The negative test also protects the resize below, where -1 cast to size_t would become a
    // huge number. For n = 0 the array is not looked at, so a null one is accepted and out ends up
    // empty.
    if (n < 0 || (n > 0 && VxArrayCount(arr) < n)) return VXE_BAD_POSITION;
    try {
        // Caught here so that the exception does not leave through the extern "C" exports; the
        // caller gets a code instead.
        out.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return VXE_NOMEM;
    }
    // sizeof(T) goes along with each read, so an array of another element size is refused by
    // VxArrayGet. After a failure out is only partly filled, and the exports return without using
    // it.
    for (int32_t i = 0; i < n; ++i)
        if (VxArrayGet(arr, i, &out[static_cast<std::size_t>(i)], sizeof(T)) < 0) return VXE_BAD_POSITION;
    return 0;
}

// Every coordinate of the points read is finite.
bool IsFinitePoint(const OutlinePoint& p) { return AllFinite(p.x, p.y); }
bool IsFinitePoint(const Vec3& p) { return AllFinite(p.x, p.y, p.z); }
// The overload of IsFinitePoint follows from the element type, so one template serves both outline
// and route lists. A new point type needs its own overload.
template <class T>
bool PointsFinite(const std::vector<T>& points) {
    // An empty list counts as finite, which lets a count of 0 through.
    return std::all_of(points.begin(), points.end(), [](const T& p) { return IsFinitePoint(p); });
}

// The array can take elements 0 .. n - 1 of T.
template <class T>
bool ArrayHolds(const VxArray* arr, int32_t n) {
    T probe;
    // Reading the last element tests length and element size without changing the caller's array.
    // The n == 0 case comes first, so index -1 is not tried and a null array is accepted. A
    // negative n must be ruled out by the caller.
    return n == 0 || (VxArrayCount(arr) >= n && VxArrayGet(arr, n - 1, &probe, sizeof(T)) == 0);
}

// Writes n elements (the array was checked with ArrayHolds).
template <class T>
void WriteArray(VxArray* arr, int32_t n, const T* values) {
    // With n = 0 neither arr nor values is touched, so both may be null then.
    for (int32_t i = 0; i < n; ++i) VxArrayPut(arr, i, &values[i], sizeof(T));
}

// The first negative code of the reads, or 0.
int32_t FirstFailure(std::initializer_list<int32_t> codes) {
    // The codes are in argument order, and every read in the braced list has already run by now:
    // {0, -16, -3} gives -16.
    for (int32_t c : codes)
        if (c < 0) return c;
    return 0;
}

// How many elements a getter writes: the count asked for, never more than
// stored; -1 for a negative count.
int32_t ElementsToWrite(int32_t asked, int32_t stored) { return asked < 0 ? -1 : std::min(asked, std::max(stored, 0)); }

// Checks an outline getter's request and writes the outline.
int32_t WriteOutline(const std::vector<OutlinePoint>& points, const std::vector<int32_t>& flags, int32_t count,
                     VxArray* pointArray, VxArray* flagArray, bool write) {
    // With 4 elements stored, asking for 10 gives k = 4, asking for 2 gives 2, and asking for -1
    // gives -1. The arrays therefore need room only for k elements, not for the count asked.
    const int32_t k = ElementsToWrite(count, static_cast<int32_t>(std::min(points.size(), flags.size())));
    // k < 0 is tested first because ArrayHolds would otherwise probe with a negative count.
    if (k < 0 || !ArrayHolds<OutlinePoint>(pointArray, k) || !ArrayHolds<int32_t>(flagArray, k)) return VXE_BAD_POSITION;
    // With write false this is a dry run, which lets a getter check several arrays before it
    // changes the first one.
    if (write) {
        WriteArray(pointArray, k, points.data());
        WriteArray(flagArray, k, flags.data());
    }
    return 0;
}

}  // namespace

}  // namespace vx

using vx::OutlinePoint;
using vx::Vec3;

extern "C" {

// ---- extrusion ------------------------------------------------------------------------------

VXEXPORT int32_t Vxi_GetPullPointNum(int32_t model, int32_t shape, int32_t* count) {
    if (vx::CheckPointers(count) < 0) return vx::g_lastErrorCode;
    return vx::GetKindParameters<Vxc_Pull>(model, shape, [&](const Vxc_Pull& p) { *count = p.outlineCount; });
}

VXEXPORT int32_t Vxi_GetPullParameter(int32_t model, int32_t shape, int32_t* sectionSwitch, int32_t count,
                                      VxArray* points, VxArray* flags) {
    if (vx::CheckPointers(sectionSwitch) < 0) return vx::g_lastErrorCode;
    const Vxc_Pull* p = vx::LookupKind<Vxc_Pull>(model, shape);
    if (!p) return vx::g_lastErrorCode;
    // The dry run comes before the first output is assigned, so a refused request leaves
    // sectionSwitch and both arrays as they were.
    if (vx::WriteOutline(p->outlinePoints, p->outlineFlags, count, points, flags, false) < 0)
        return vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
    *sectionSwitch = p->sectionSwitch;
    // The result can be ignored: the same arguments have just passed the same checks.
    vx::WriteOutline(p->outlinePoints, p->outlineFlags, count, points, flags, true);
    return vx::ReturnOk();
}

VXEXPORT int32_t Vxi_SetPullParameter(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t count,
                                      const VxArray* points, const VxArray* flags) {
    std::vector<OutlinePoint> pts;
    std::vector<int32_t> fl;
    if (int32_t rc = vx::FirstFailure({vx::ReadArray(points, count, pts), vx::ReadArray(flags, count, fl)}); rc < 0)
        return vx::SetLastErrorCode(rc);
    // SetPullParameterArrays contains no such test, so code that calls it directly has to check
    // its own coordinates.
    if (!vx::PointsFinite(pts)) return vx::SetLastErrorCode(vx::VXE_NOT_FINITE);
    return vx::SetPullParameterArrays(model, shape, sectionSwitch, count, pts.data(), fl.data());
}

// ---- surface of revolution ------------------------------------------------------------------

VXEXPORT int32_t Vxi_GetRevolvePointNum(int32_t model, int32_t shape, int32_t* count) {
    if (vx::CheckPointers(count) < 0) return vx::g_lastErrorCode;
    return vx::GetKindParameters<Vxc_Revolve>(model, shape, [&](const Vxc_Revolve& p) { *count = p.profileCount; });
}

VXEXPORT int32_t Vxi_GetRevolveParameter(int32_t model, int32_t shape, int32_t* divisions, float* startAngle,
                                         float* endAngle, int32_t* smoothTurn, int32_t* sectionSwitch, int32_t count,
                                         VxArray* points, VxArray* flags) {
    // The five output pointers are tested together before the lookup, since they are written
    // through without further tests below.
    if (vx::CheckPointers(divisions, startAngle, endAngle, smoothTurn, sectionSwitch) < 0) return vx::g_lastErrorCode;
    const Vxc_Revolve* p = vx::LookupKind<Vxc_Revolve>(model, shape);
    if (!p) return vx::g_lastErrorCode;
    if (vx::WriteOutline(p->profilePoints, p->profileFlags, count, points, flags, false) < 0)
        return vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
    *divisions = p->divisions;
    *startAngle = p->startAngle;
    *endAngle = p->endAngle;
    *smoothTurn = p->smoothTurn;
    *sectionSwitch = p->sectionSwitch;
    vx::WriteOutline(p->profilePoints, p->profileFlags, count, points, flags, true);
    return vx::ReturnOk();
}

VXEXPORT int32_t Vxi_SetRevolveParameter(int32_t model, int32_t shape, int32_t divisions, const float* startAngle,
                                         const float* endAngle, int32_t smoothTurn, int32_t sectionSwitch,
                                         int32_t count, const VxArray* points, const VxArray* flags) {
    // The angles arrive by pointer, unlike the other scalars, and are dereferenced further down,
    // so null is ruled out first.
    if (vx::CheckPointers(startAngle, endAngle) < 0) return vx::g_lastErrorCode;
    std::vector<OutlinePoint> pts;
    std::vector<int32_t> fl;
    if (int32_t rc = vx::FirstFailure({vx::ReadArray(points, count, pts), vx::ReadArray(flags, count, fl)}); rc < 0)
        return vx::SetLastErrorCode(rc);
    // Only finiteness is tested here; the range of the angles is left to setAngleRange.
    if (!vx::AllFinite(*startAngle, *endAngle) || !vx::PointsFinite(pts))
        return vx::SetLastErrorCode(vx::VXE_NOT_FINITE);
    return vx::SetRevolveParameterArrays(model, shape, divisions, *startAngle, *endAngle, smoothTurn, sectionSwitch,
                                         count, pts.data(), fl.data());
}

// ---- sweep ----------------------------------------------------------------------------------

namespace {

// Checks a route getter's request; writes the route in the parent frame.
int32_t WriteRoute(const Vxc_Sweep& s, int32_t count, VxArray* points, VxArray* smooth, bool write) {
    // Limited by the shorter of the two stored vectors, so point i and smooth value i both exist
    // for each i below k.
    const int32_t k = vx::ElementsToWrite(count, static_cast<int32_t>(std::min(s.routePoints.size(), s.routeSmooth.size())));
    if (k < 0 || !vx::ArrayHolds<Vec3>(points, k) || !vx::ArrayHolds<int32_t>(smooth, k)) return vx::VXE_BAD_POSITION;
    // The write flag sits in the loop condition, so a dry run ends before the first element is
    // converted.
    for (int32_t i = 0; write && i < k; ++i) {
        const Vec3 q = s.toParent(s.routePoints[static_cast<std::size_t>(i)]);
        // Each point is converted into a local first, which is why the route cannot go through
        // WriteArray like the outline does.
        vx::VxArrayPut(points, i, &q, sizeof q);
        vx::VxArrayPut(smooth, i, &s.routeSmooth[static_cast<std::size_t>(i)], sizeof(int32_t));
    }
    return 0;
}

}  // namespace

VXEXPORT int32_t Vxi_GetSweepPointNum(int32_t model, int32_t shape, int32_t* routeCount, int32_t* sectionCount) {
    if (vx::CheckPointers(routeCount, sectionCount) < 0) return vx::g_lastErrorCode;
    return vx::GetKindParameters<Vxc_Sweep>(model, shape, [&](const Vxc_Sweep& p) {
        *routeCount = p.routeCount;
        *sectionCount = p.sectionCount;
    });
}

VXEXPORT int32_t Vxi_GetSweepParameter(int32_t model, int32_t shape, int32_t* sectionSwitch, int32_t routeCount,
                                       VxArray* routePoints, VxArray* routeSmooth, int32_t sectionCount,
                                       VxArray* sectionPoints, VxArray* sectionFlags) {
    if (vx::CheckPointers(sectionSwitch) < 0) return vx::g_lastErrorCode;
    const Vxc_Sweep* p = vx::LookupKind<Vxc_Sweep>(model, shape);
    if (!p) return vx::g_lastErrorCode;
    // Both pairs are checked before anything is written; otherwise a section array that is too
    // short would be found only after the route had been delivered. A count of 0 skips its pair,
    // even with null arrays.
    if (WriteRoute(*p, routeCount, routePoints, routeSmooth, false) < 0 ||
        vx::WriteOutline(p->sectionPoints, p->sectionFlags, sectionCount, sectionPoints, sectionFlags, false) < 0)
        return vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
    *sectionSwitch = p->sectionSwitch;
    WriteRoute(*p, routeCount, routePoints, routeSmooth, true);
    vx::WriteOutline(p->sectionPoints, p->sectionFlags, sectionCount, sectionPoints, sectionFlags, true);
    return vx::ReturnOk();
}

VXEXPORT int32_t Vxi_SetSweepParameter(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t routeCount,
                                       const VxArray* routePoints, const VxArray* routeSmooth, int32_t sectionCount,
                                       const VxArray* sectionPoints, const VxArray* sectionFlags) {
    std::vector<Vec3> route;
    std::vector<int32_t> smooth, flags;
    std::vector<OutlinePoint> section;
    // When several arrays are bad, the code comes from the first failed one in this order: route
    // points, smooth values, section points, section flags.
    if (int32_t rc = vx::FirstFailure({vx::ReadArray(routePoints, routeCount, route),
                                       vx::ReadArray(routeSmooth, routeCount, smooth),
                                       vx::ReadArray(sectionPoints, sectionCount, section),
                                       vx::ReadArray(sectionFlags, sectionCount, flags)});
        rc < 0)
        return vx::SetLastErrorCode(rc);
    if (!vx::PointsFinite(route) || !vx::PointsFinite(section)) return vx::SetLastErrorCode(vx::VXE_NOT_FINITE);
    return vx::SetSweepParameterArrays(model, shape, sectionSwitch, routeCount, route.data(), smooth.data(),
                                       sectionCount, section.data(), flags.data());
}

VXEXPORT int32_t Vxi_GetSweepPoint(int32_t model, int32_t shape, int32_t count, VxArray* routePoints,
                                   VxArray* routeSmooth) {
    const Vxc_Sweep* p = vx::LookupKind<Vxc_Sweep>(model, shape);
    if (!p) return vx::g_lastErrorCode;
    // Same dry run and then write as in Vxi_GetSweepParameter, limited to the route.
    if (WriteRoute(*p, count, routePoints, routeSmooth, false) < 0) return vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
    WriteRoute(*p, count, routePoints, routeSmooth, true);
    return vx::ReturnOk();
}

VXEXPORT int32_t Vxi_SetSweepPoint(int32_t model, int32_t shape, int32_t count, const VxArray* routePoints,
                                   const VxArray* routeSmooth) {
    std::vector<Vec3> route;
    std::vector<int32_t> smooth;
    if (int32_t rc = vx::FirstFailure({vx::ReadArray(routePoints, count, route), vx::ReadArray(routeSmooth, count, smooth)});
        rc < 0)
        return vx::SetLastErrorCode(rc);
    if (!vx::PointsFinite(route)) return vx::SetLastErrorCode(vx::VXE_NOT_FINITE);
    // Goes to SetWithStatus directly instead of through SetSweepParameterArrays, so the section
    // and its switch are neither compared nor set. BadArrays is not needed, because ReadArray has
    // already sized both vectors to count.
    return vx::SetWithStatus<Vxc_Sweep>(
        model, shape,
        [&](const Vxc_Sweep& p, vx::ParamCompare& c) {
            c(p.routeCount, count);
            // CompareRoute stops at the shorter list, so it is of use only once the counts have
            // been found equal.
            if (!c.changed()) vx::CompareRoute(c, p, count, route.data(), smooth.data());
        },
        [&](Vxc_Sweep& p) { return p.setRoute(count, route.data(), smooth.data()); });
}

}  // extern "C"
