// The bundled sample house, built through the engine's exports alone: a
// two-room ground floor on a slab under a hip roof, furnished, coloured,
// lit, with a registered viewpoint and a walk path through the front door.
// Lengths in millimetres (the engine's default unit), z up.
#ifndef VX_TOOLS_SAMPLE_HOUSE_H
#define VX_TOOLS_SAMPLE_HOUSE_H

#include <cstdint>

namespace sample_house {

// What the scene holds (the test checks a loaded file against these).
inline constexpr int32_t kParts = 10;          // parts below the root
inline constexpr int32_t kModels = 9;           // the two chairs share one
inline constexpr int32_t kBoxes = 13;          // slab, table top and legs, chair seat and back, shelf
inline constexpr int32_t kWalls = 6;
inline constexpr int32_t kRoofs = 1;
inline constexpr int32_t kCylinders = 2;       // lamp pole and shade (a cone)
inline constexpr int32_t kRevolves = 1;        // vase
inline constexpr int32_t kSweeps = 1;          // handrail
inline constexpr int32_t kLights = 2;
inline constexpr int32_t kRegisteredViews = 1;
inline constexpr int32_t kWalkKeys = 4;
inline constexpr int32_t kThumbWidth = 160, kThumbHeight = 120;

// The house's extent and the wall height.
inline constexpr float kLength = 8000.0f, kDepth = 3000.0f, kWallHeight = 2400.0f, kWallThickness = 120.0f;
inline constexpr float kRoofHeight = 1400.0f, kRoofOverhang = 300.0f;

// The registered viewpoint (outside, in front of the house to the left).
inline constexpr float kViewEye[3] = {-3500.0f, -9000.0f, 5200.0f};
inline constexpr float kViewTarget[3] = {4000.0f, 1500.0f, 1400.0f};

// The scene file's comment and the walk path's name (UTF-8; the file holds
// them in CP932).
inline constexpr const char* kComment = "サンプルハウス：寄棟屋根の下に二部屋";
inline constexpr const char* kWalkPathName = "玄関から";

// Colours of the walls and the roof (diffuse, 0..1).
inline constexpr float kWallColour[3] = {0.92f, 0.88f, 0.78f};
inline constexpr float kRoofColour[3] = {0.70f, 0.18f, 0.12f};

// Builds the scene into an initialised engine with an empty scene. 0, or
// the first engine code that failed.
int32_t Build();

// Initialised engine with an empty scene: builds the house, draws the
// perspective view offscreen into a 24-bit BMP thumbnail written to `path`
// and saves the scene behind it. 0, or the first code that failed.
int32_t Write(const char* path);

}  // namespace sample_house

#endif
