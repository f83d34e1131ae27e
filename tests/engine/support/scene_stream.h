// A parts tree written to and read from a keyed stream of its own, numbered
// as the scene writer numbers it (parts depth first from the saved parts,
// their models and the models' attributes), for record tests of the classes
// that parts and models carry.
#ifndef VX_TEST_SCENE_STREAM_H
#define VX_TEST_SCENE_STREAM_H

#include <cstdint>
#include <string>

// Numbers the subtree of `top` for a save.
void NumberTreeForSave(int32_t top);
// Numbers the subtree and writes its parts records (version 8: the plain
// form); 0 or the first negative code.
int32_t SaveTree(const std::string& path, int32_t version, int32_t top = 0);
// Empties the load maps and reads a parts record with its subtree into the
// root (parent -1) or under the parent; the loader's result. References
// between parts (routes, sensor targets) are left for the caller to resolve.
int32_t LoadTree(const std::string& path, int32_t version, int32_t parent = -1);

#endif
