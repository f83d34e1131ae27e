// Action routes: a parts passes its toggles on to the parts its routes lead
// to (parts.h holds the lists). The route graph is kept free of loops: a
// route that would close one is refused, and loops in a file are dropped
// when it is read.
#ifndef VX_SCENE_ACTION_ROUTES_H
#define VX_SCENE_ACTION_ROUTES_H

#include <cstdint>

namespace vx {

// 1 when `to` equals `from` or can be reached from `from` by following
// routes (depth first, each parts visited once); else 0.
int32_t RouteReaches(int32_t from, int32_t to);

// After a parts subtree was read from a file: turns the route targets of
// every parts of the subtree from the file's save numbers into parts
// indices through the parts table's load-number map, dropping targets with
// no entry, routes of a parts to itself, repeated targets and, in list
// order, every route that would close a loop.
void ResolveLoadedRoutes(int32_t top);

}  // namespace vx

#endif
