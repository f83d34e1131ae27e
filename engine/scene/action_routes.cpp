// Action routes between parts: the loop test, the translation of routes read
// from a file, and the route exports.
#include "scene/action_routes.h"

#include <algorithm>
#include <vector>

#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

namespace vx {

// Walks the routes with a stack of its own instead of recursion, so a long chain costs heap and
// not call depth. Equal indices answer 1 before either is looked up, even when no parts has that
// index. With routes 1 to 2 and 2 to 3, a call for 1 and 3 pops 1, pushes 2, pops 2, meets 3 and
// returns 1.
int32_t RouteReaches(int32_t from, int32_t to) {
    if (from == to) return 1;
    if (!PartsAt(from)) return 0;
    std::vector<char> seen(static_cast<std::size_t>(g_partsIndex.size()), 0);
    std::vector<int32_t> stack{from};
    seen[static_cast<std::size_t>(from)] = 1;
    while (!stack.empty()) {
        const Vxc_Parts* p = PartsAt(stack.back());
        stack.pop_back();
        // Pushed in reverse so that targets are visited in list order.
        for (int32_t i = p->routeCount() - 1; i >= 0; --i) {
            int32_t t = p->getRouteTarget(i);
            // Compared before the PartsAt test, so a route whose target is no longer in use still
            // counts as reaching it.
            if (t == to) return 1;
            if (!PartsAt(t) || seen[static_cast<std::size_t>(t)]) continue;
            // Marked when pushed, not when popped: a parts reached by two routes is stacked once,
            // and the walk ends even if the graph held a loop.
            seen[static_cast<std::size_t>(t)] = 1;
            stack.push_back(t);
        }
    }
    return 0;
}

// Works in three passes: collect the subtree, translate and clear each list, then add the routes
// back one by one against a graph that holds only real indices.
void ResolveLoadedRoutes(int32_t top) {
    std::vector<int32_t> subtree;
    if (PartsAt(top)) subtree.push_back(top);
    // The list grows while it is walked, so it is read by position; an iterator would not survive
    // a reallocation in push_back.
    for (std::size_t n = 0; n < subtree.size(); ++n)
        for (int32_t c : PartsAt(subtree[n])->children())
            if (PartsAt(c)) subtree.push_back(c);

    std::vector<std::vector<int32_t>> targets(subtree.size());
    for (std::size_t n = 0; n < subtree.size(); ++n) {
        Vxc_Parts* p = PartsAt(subtree[n]);
        for (int32_t i = 0; i < p->routeCount(); ++i) {
            int32_t number = p->getRouteTarget(i);
            int32_t t = number >= 0 ? g_partsIndex.saveNumber(number) : -1;
            std::vector<int32_t>& list = targets[n];
            if (!PartsAt(t) || t == subtree[n] || std::find(list.begin(), list.end(), t) != list.end()) continue;
            list.push_back(t);
        }
        // Every list must be empty before the first route is added back. Otherwise RouteReaches
        // would follow file numbers as if they were parts indices.
        p->clearRoutes();
    }
    for (std::size_t n = 0; n < subtree.size(); ++n) {
        Vxc_Parts* p = PartsAt(subtree[n]);
        // If 3 leads to 4 and 4 leads to 3, with 3 earlier in the subtree, 3 to 4 is added because
        // 4 has no routes yet; 4 to 3 is then dropped because 3 already reaches 4.
        for (int32_t t : targets[n])
            if (!RouteReaches(t, subtree[n])) p->addRoute(t);
    }
}

}  // namespace vx

using namespace vx;

extern "C" {

VXEXPORT int32_t Vxi_GetActionRouteNum(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(p->routeCount() & 0xFFFF);
}

VXEXPORT int32_t Vxi_GetActionRoute(int32_t parts, int32_t position) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (position < 0 || position >= p->routeCount()) return ReturnError(VXE_NONE);
    return ReturnOk(p->getRouteTarget(position));
}

VXEXPORT int32_t Vxi_clearActionRoute(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->clearRoutes();
    return ReturnOk(0);
}

// A target already in the list is a success with the count unchanged, decided before the loop and
// limit tests.
VXEXPORT int32_t Vxi_addActionRoute(int32_t parts, int32_t target) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p || !PartsAt(target)) return ReturnError(VXE_BAD_INDEX);
    const int32_t before = p->routeCount();
    for (int32_t i = 0; i < before; ++i)
        if (p->getRouteTarget(i) == target) return ReturnOk(before & 0xFFFF);
    // A route back to itself, directly or around a loop, is refused.
    if (RouteReaches(target, parts)) return ReturnError(VXE_BAD_INDEX);
    if (before >= 0xFFFF) return ReturnError(VXE_COUNT_LIMIT);
    // An unchanged count from addRoute means nothing was appended, which is reported as lack of
    // memory.
    if (p->addRoute(target) == before) return ReturnError(VXE_NOMEM);
    return ReturnOk(p->routeCount() & 0xFFFF);
}

// The second argument is the target's parts index, not a place in the list;
// Vxi_delActionRouteByPosition takes the place.
VXEXPORT int32_t Vxi_delActionRouteByIndex(int32_t parts, int32_t target) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p || !PartsAt(target)) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(p->removeRoute(target) & 0xFFFF);
}

VXEXPORT int32_t Vxi_delActionRouteByPosition(int32_t parts, int32_t position) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (position < 0 || position >= p->routeCount()) return ReturnError(VXE_NONE);
    return ReturnOk(p->removeRouteAt(position) & 0xFFFF);
}

VXEXPORT int32_t Vxi_checkLoopActionRoute(int32_t a, int32_t b) {
    if (!PartsAt(a) || !PartsAt(b)) return ReturnError(VXE_BAD_INDEX);
    // Asks whether a new route from a to b would close a loop, hence the swapped arguments. With a
    // route 2 to 1 in place, a = 1 and b = 2 give 1, as does a equal to b.
    return ReturnOk(RouteReaches(b, a));
}

}  // extern "C"
