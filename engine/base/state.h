// The engine's drawing, view, unit, clipping, grid, fog and walk settings:
// one process-wide record that the drawing, picking and walking code reads
// directly, the unit table, and the extra grid lines a house script brings.
#ifndef VX_RENDER_STATE_H
#define VX_RENDER_STATE_H

#include <cstdint>
#include <vector>

namespace vx {

// Centimetres of one length unit, by unit number: 0 mm, 1 cm, 2 m, 3 inch,
// 4 shaku (only reachable through a unit number stored in a file).
inline constexpr int32_t kUnitCount = 5;
inline constexpr float UnitCentimetres[kUnitCount] = {0.1f, 1.0f, 100.0f, 2.54f, 30.3f};

struct EngineStateBlock {
    struct Point3 {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    // Lengths are in the current unit of the boundary (`unit`), except
    // eyeHeight and stepHeight, which are in metres. Colours are 0x00BBGGRR.
    int32_t initialised = 0;        // 1 once ResetEngineState ran; never cleared
    int32_t currentColour = 0;      // colour table index of new shapes
    int32_t shadingMode = 1;        // 0: perspective window drawn unlit
    int32_t textureMode = 1;        // textures displayed
    int32_t baseSizeMode = 0;       // base size rounds to 5 grid intervals
    int32_t currentWindow = -1;     // window (0..3) whose context GL calls address
    int32_t currentParts = -1;      // subtree that is drawn, clipped and walked in
    int32_t selectedParts = -1;
    int32_t drawingSelectedParts = 0;  // 1 while the selected subtree is drawn
    int32_t selectedShape = -1;
    float baseSize = 1000.0f;
    float orthoDepthNear[3] = {0.0f, 0.0f, 0.0f};  // windows 0..2, viewer's side
    float fixedNear = 0.085f;                      // clipping mode 1
    float orthoDepthFar[3] = {0.0f, 0.0f, 0.0f};   // windows 0..2, far side
    float fixedFar = 42.5f;                        // clipping mode 1
    Point3 orthoCentre;                            // centre of windows 0..2
    float virtualWidth[4] = {2.0f, 2.0f, 2.0f, 2.0f};  // world units at scale 1
    int32_t pixelWidth[4] = {0, 0, 0, 0};
    float virtualHeight[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    int32_t pixelHeight[4] = {0, 0, 0, 0};
    float baseExtent = 2.0f;   // twice the unit length
    float orthoScale = 1.0f;   // visible extent = virtual size x orthoScale
    int32_t clippingMode = 0;  // 0 from the scene, 1 fixedNear/fixedFar
    int32_t cameraMode = 0;    // 1: plan views show the perspective camera
    float panPitch = 0.0f;     // degrees added to the camera's pitch
    float panYawNeg = 0.0f;    // degrees subtracted from the camera's yaw
    float eyeHeight = 1.5f;    // metres
    float stepHeight = 0.45f;  // metres
    int32_t collision = 1;
    int32_t gravity = 1;
    int32_t unit = 0;                  // index into UnitCentimetres
    float walkFallbackSize = 1000.0f;  // walk step size for an empty box
    int32_t backImageOn = 0;           // background picture shown
    uint32_t perspBackColour = 0x00FF8080u;  // also the fog colour
    uint32_t orthoBackColour = 0xFFA0A0A0u;
    int32_t dragMode = 0;
    float zoomX = 1.0f, zoomY = 1.0f;  // zoom of the background picture
    float gridInterval = 50.0f;
    int32_t gridMode = 7;  // 2 grid and axes, 4 auto interval, 8 script lines, 1 kept
    float angleSnap = 5.0f;
    int32_t fogMode = 0;  // 0 off, 1 linear, 2 exp, 3 exp2
    float fogDensity = 0.0f;
    float fogParamA = 3.0f;
    float fogParamB = 2.0f;
    int32_t sensorDefineMode = 0;
    int32_t selectedSensor = -1;
    int32_t partsDisplayMode = 0;  // 0..2

    // Kept across resets: they hold their load-time values until a setter
    // changes them.
    int32_t handleSwitch = 1;
    uint16_t handleControl = 0x777;  // three 3-bit groups of usable handles
    int32_t lodSwitch = 0;
    float lodDistance1 = 50.0f;
    float lodDistance2 = 100.0f;
    float houseInfo[3] = {-1.0f, -1.0f, -1.0f};
    uint32_t gridColour = 0xFFB0B0B0u;
    uint32_t axisColour = 0xFFFFFFFFu;
    uint32_t orthoLineColour = 0xFFFFFFFFu;
    int32_t forceModulation = 0;  // stored only
    int32_t useDrawFactor = 0;    // stored only
    int32_t forceTrueColor = 0;   // selects the texture image loader
};

// The engine state. Holds the defaults (with initialised 0) until the first
// ResetEngineState.
extern EngineStateBlock EngineState;

// Stores every default except the kept fields and sets initialised. The
// engine's reset (ResetEngineState, render/state_reset.h) also empties the
// background picture.
void ResetEngineStateBlock();

// Rounded grid interval for a visible extent: 150 gives 5, 300 gives 10,
// 700 gives 25, 15 gives 0.5. A size that is not positive and finite gives
// the current gridInterval.
float AutoGridInterval(float size);

// Extra grid lines of a house script, in the current unit: list X (x of
// vertical lines), list Y (y of horizontal lines) and a third list that is
// kept and cleared but never drawn. A value takes the first empty slot, the
// list grows by one slot when none is free; a clear empties every slot and
// keeps the slots. Counts and capacities are 16-bit.
class ScriptGridList {
public:
    // Appends a value; its position, or -16 when no slot can be made.
    int32_t add(float value);
    // Number of slots in use.
    int32_t count() const { return static_cast<int32_t>(used_); }
    // Number of slots (1 at start; that one is allocated by the first add).
    int32_t capacity() const { return slots_.empty() ? 1 : static_cast<int32_t>(slots_.size()); }
    // Value at a position, or 0 outside 0..count-1.
    float at(int32_t position) const;
    void clear();

private:
    std::vector<float> slots_;
    uint16_t used_ = 0;
};

// Never destroyed: their memory goes with the process.
extern ScriptGridList& g_scriptGridX;
extern ScriptGridList& g_scriptGridY;
extern ScriptGridList& g_scriptGrid3;

inline float ScriptGridX(int32_t position) { return g_scriptGridX.at(position); }
inline float ScriptGridY(int32_t position) { return g_scriptGridY.at(position); }
void ClearScriptGridListX();
void ClearScriptGridListY();
void ClearScriptGridList3();

}  // namespace vx

#endif
