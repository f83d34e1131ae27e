// The draw settings that travel with a scene: the part of the engine state
// (render/state.h) that the scene file stores. The class has no fields of
// its own; it reads and writes vx::EngineState.
#ifndef VX_RENDER_DRAW_INFO_H
#define VX_RENDER_DRAW_INFO_H

#include <cstdint>
#include <iosfwd>

class Vxc_File;
class Vxc_VrmlFile;

class Vxc_DrawInfo {
public:
    // Keyed stream: a level-10 record with baseSizeMode, then a level-9
    // record with the settings, the background picture's record and one
    // reserved -1. Returns 0 or the stream's code.
    static int32_t saveFile(Vxc_File& file);
    // Background, navigation, world information and fog of a VRML world.
    static void writeVrml(Vxc_VrmlFile& file);
    // Version-8 stream: the level-9 values as a plain run, gridMode cut to
    // its low three bits.
    static int32_t saveFileV8(Vxc_File& file);
    // Reads either form by the stream's version: baseSizeMode from version
    // 10, baseSize from version 4 (else 5 grid intervals), fixedNear and
    // fixedFar from version 8, these three only when the record holds them.
    // A picture that cannot be loaded keeps its name and backImageOn as
    // read (no name switches it off); one in use is noted
    // (vx::UnreadImages). Returns 0, or
    // the stream's code for a damaged record, leaving the state and the
    // picture as they were.
    static int32_t loadFile(Vxc_File& file);

    // The "#BACKCOLOR", "#BACKIMAGE" (picture on and named) and "#FOG" (fog
    // on) sections of the ray-tracing renderer's files. The text form copies
    // the picture into `folder` and names it there; when the folder cannot
    // be made the picture's section is left out.
    static void writeRayText(std::ostream& out, const char* folder);
    static void writeRayBinary(Vxc_File& file);
};

#endif
