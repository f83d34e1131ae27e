// Wall-hole mode: a parts item (a door or window) moved into a wall of the
// shown level's model cuts an opening of its own size there, and is turned
// to lie along the wall. Every wall an editing episode changes is cached
// with its old parameters first, so that Cancel, Restore and undo can close
// the openings again.
//
// The cache's record count and saved-selection mark are g_sel.g_wallCacheCount
// and g_sel.g_wallCacheSaved (Sel_ClearWallCache empties them); the records
// and the saved offsets live here.
#ifndef DOMORA2_CORE_SEL_WALL_H
#define DOMORA2_CORE_SEL_WALL_H

#include <cstdint>
#include <vector>

// A wall's opening parameters: type 0 none, 1 door, 2 window; width and
// height as fractions of the wall's length and height, left edge from the
// wall's start and sill from its bottom as fractions too; section and
// offset switches carried as read.
struct SelWallParameter {
    int32_t type = 0;
    float width = 0, height = 0, left = 0, sill = 0;
    int32_t section = 0, offsetSwitch = 0;
};

struct SelWallRecord {
    int32_t model = -1, shape = -1;
    SelWallParameter param;
};

struct SelWallCache {
    // Records 0 .. g_sel.g_wallCacheCount - 1 are in force.
    std::vector<SelWallRecord> records;
    // g_pressUndo before a drag was re-based at a wall (valid while
    // g_sel.g_wallCacheSaved is -1).
    float savedOffsets[3][3] = {};
};
extern SelWallCache g_wallCache;

// Reads / writes a wall's parameters; false when the shape is not a wall.
bool Sel_ReadWallParameter(int32_t model, int32_t shape, SelWallParameter* out);

// True when an object at v (X and Y relative to the wall's centre, Z
// absolute) stands in a wall turned `theta` degrees about Z whose box spans
// `bottom`..`top` in height; wallSize is the wall's length, thickness and
// height.
bool Sel_IsInsideWall(float theta, float top, float bottom, const float* v, const float* wallSize);

// Cuts the openings for the selected parts item standing at the given
// offsets in the walls of the shown level's model. `rotation` may be turned
// to lie along a wall; the caller decides whether the turn is applied. True
// only when the drag's move plane of the perspective area was switched.
bool Sel_OpenWallHole(const float* location, float* rotation, const float* size);

// Appends the wall's current parameters unless (model, shape) is cached.
void Sel_CacheWallParameter(int32_t model, int32_t shape);
// Empties the cache, then caches every wall the object at g_objLocation
// stands in.
void Sel_CacheCrossedWalls();
// Puts every cached wall back and empties the cache; a saved selection
// offset goes back into g_pressUndo.
void Sel_RestoreWallParameters();
// The first re-base of a drag at a wall since the cache was emptied keeps
// g_pressUndo, so that undoing the openings also puts the object back.
void Sel_KeepPressUndoForWalls();

#endif
