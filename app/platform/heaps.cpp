/*
 * Caps malloc's arenas at the processor count, or eight when that is lower or unknown.
 */
#include "platform/heaps.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace Plt {

int HeapLimit() { return std::max(8, static_cast<int>(std::thread::hardware_concurrency())); }

void LimitHeaps() { mallopt(M_ARENA_MAX, HeapLimit()); }

}  // namespace Plt
