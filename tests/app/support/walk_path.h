// A walk path for the tests that record or play one.
#ifndef DOMORA2_TESTS_WALK_PATH_H
#define DOMORA2_TESTS_WALK_PATH_H

#include <cstdint>

// A walk path of two keys a second apart, moving from (0, -6000, 1500)
// towards the origin; its row, or -1 when it could not be made.
int32_t TwoKeyWalkPath();

#endif
