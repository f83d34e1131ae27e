// A canonical text listing of the scene, for comparing two scenes: every
// parts, model, shape (with its colour, texture and faces), and for a whole
// scene the lights, views, draw settings and unit, each with its values.
// Table indices never appear: parts and models are named by their order of
// appearance in the listing, colours and images by their content and base
// name, so two equal scenes in differently filled tables list the same.
// Floats are written with 9 significant digits (exact for float). The
// texture fit mode is left out: a shape read from a file always has the fit
// "from a file".
#ifndef VX_TESTS_SCENE_DUMP_H
#define VX_TESTS_SCENE_DUMP_H

#include <cstdint>
#include <string>

struct SceneDumpOptions {
    // Lights, views, draw settings and unit.
    bool whole = true;
    // The faces' vertices, normals and texture coordinates.
    bool faces = true;
    // Every slot of the colour, texture and image tables by its index, with
    // the images' reference counts: for telling that a table is exactly as
    // it was, not only that the scene's shapes see the same values.
    bool tables = false;
};

// The subtree of `top` (0: the whole scene), one item per line.
std::string DumpScene(int32_t top = 0, SceneDumpOptions options = {});

#endif
