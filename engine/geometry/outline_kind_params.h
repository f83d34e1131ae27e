// The parameter work of the kinds built on outlines with per-point flags
// (surface of revolution, extrusion, sweep), shared by their exports and
// the script reader. Each checks the model and shape (-2, -3; -1401 for a
// shape of another kind, nothing touched), sets the shape's rebuild mark
// when any requested value differs from the stored one (compared before
// the setters clamp or normalise), stores everything through the kind's
// setters and returns 0. A negative count, or null arrays with a positive
// count, give -3 and change nothing; -16 when the copies cannot be made.
#ifndef VX_GEOMETRY_OUTLINE_KIND_PARAMS_H
#define VX_GEOMETRY_OUTLINE_KIND_PARAMS_H

#include <cstdint>

#include "geometry/flagged_outline.h"

namespace vx {

int32_t SetPullParameterArrays(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t count,
                               const OutlinePoint* points, const int32_t* flags);

// The angles in degrees; the divisions are stored last, limited by the new
// profile's point count.
int32_t SetRevolveParameterArrays(int32_t model, int32_t shape, int32_t divisions, float startAngle, float endAngle,
                                  int32_t smoothTurn, int32_t sectionSwitch, int32_t count,
                                  const OutlinePoint* points, const int32_t* flags);

// Route points in the parent frame, in the current unit; converted to the
// shape's local frame by its offset at the time of the call.
int32_t SetSweepParameterArrays(int32_t model, int32_t shape, int32_t sectionSwitch, int32_t routeCount,
                                const Vec3* routePoints, const int32_t* routeSmooth, int32_t sectionCount,
                                const OutlinePoint* sectionPoints, const int32_t* sectionFlags);

}  // namespace vx

#endif
