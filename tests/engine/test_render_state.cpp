/*
 * Checks the engine's global render state: the defaults that a reset stores, the fields it leaves
 * alone, and the unit table, grid, back image and script grid list helpers that sit beside it. Two
 * tables turn an EngineStateBlock into name, actual and expected rows, and expectDefaults compares
 * them, so the same rows serve the global record after a reset and a freshly constructed block.
 * The tests work on process-wide globals, so those that change EngineState reset it before they
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "render/bitmap.h"
#include "base/state.h"
#include "render/state_reset.h"

using namespace vx;

namespace {

// One row of a comparison table. Both values are held as double, which represents 32-bit integers,
// colours and floats exactly, so one exact comparison serves every field type.
struct Field {
    std::string name;
    double actual;
    double expected;
};

// Every field that the reset stores, with its default.
std::vector<Field> resetFields(const EngineStateBlock& s) {
    // The row for initialised must stay first, because the load-time test drops the first row.
    // Expected values such as 0.085f need the f suffix: the field is a float widened to double,
    // and a plain 0.085 would not equal it, while 42.5 and 1.5 are exact in both types.
    std::vector<Field> f = {
        {"initialised", double(s.initialised), 1},
        {"currentColour", double(s.currentColour), 0},
        {"shadingMode", double(s.shadingMode), 1},
        {"textureMode", double(s.textureMode), 1},
        {"baseSizeMode", double(s.baseSizeMode), 0},
        {"currentWindow", double(s.currentWindow), -1},
        {"currentParts", double(s.currentParts), -1},
        {"selectedParts", double(s.selectedParts), -1},
        {"drawingSelectedParts", double(s.drawingSelectedParts), 0},
        {"selectedShape", double(s.selectedShape), -1},
        {"baseSize", s.baseSize, 1000},
        {"fixedNear", s.fixedNear, 0.085f},
        {"fixedFar", s.fixedFar, 42.5},
        {"orthoCentre.x", s.orthoCentre.x, 0},
        {"orthoCentre.y", s.orthoCentre.y, 0},
        {"orthoCentre.z", s.orthoCentre.z, 0},
        {"baseExtent", s.baseExtent, 2},
        {"orthoScale", s.orthoScale, 1},
        {"clippingMode", double(s.clippingMode), 0},
        {"cameraMode", double(s.cameraMode), 0},
        {"panPitch", s.panPitch, 0},
        {"panYawNeg", s.panYawNeg, 0},
        {"eyeHeight", s.eyeHeight, 1.5},
        {"stepHeight", s.stepHeight, 0.45f},
        {"collision", double(s.collision), 1},
        {"gravity", double(s.gravity), 1},
        {"unit", double(s.unit), 0},
        {"walkFallbackSize", s.walkFallbackSize, 1000},
        {"backImageOn", double(s.backImageOn), 0},
        {"perspBackColour", double(s.perspBackColour), double(0x00FF8080u)},
        {"orthoBackColour", double(s.orthoBackColour), double(0xFFA0A0A0u)},
        {"dragMode", double(s.dragMode), 0},
        {"zoomX", s.zoomX, 1},
        {"zoomY", s.zoomY, 1},
        {"gridInterval", s.gridInterval, 50},
        {"gridMode", double(s.gridMode), 7},
        {"angleSnap", s.angleSnap, 5},
        {"fogMode", double(s.fogMode), 0},
        {"fogDensity", s.fogDensity, 0},
        {"fogParamA", s.fogParamA, 3},
        {"fogParamB", s.fogParamB, 2},
        {"sensorDefineMode", double(s.sensorDefineMode), 0},
        {"selectedSensor", double(s.selectedSensor), -1},
        {"partsDisplayMode", double(s.partsDisplayMode), 0},
    };
    for (int i = 0; i < 3; ++i) {
        f.push_back({"orthoDepthNear" + std::to_string(i), s.orthoDepthNear[i], 0});
        f.push_back({"orthoDepthFar" + std::to_string(i), s.orthoDepthFar[i], 0});
    }
    for (int i = 0; i < 4; ++i) {
        f.push_back({"virtualWidth" + std::to_string(i), s.virtualWidth[i], 2});
        f.push_back({"virtualHeight" + std::to_string(i), s.virtualHeight[i], 2});
        f.push_back({"pixelWidth" + std::to_string(i), double(s.pixelWidth[i]), 0});
        f.push_back({"pixelHeight" + std::to_string(i), double(s.pixelHeight[i]), 0});
    }
    return f;
}

// The fields a reset keeps, with their load-time values.
std::vector<Field> keptFields(const EngineStateBlock& s) {
    // The reset test pairs two of these lists by index, so the rows must come in the same order on
    // each call.
    return {
        {"handleSwitch", double(s.handleSwitch), 1},
        {"handleControl", double(s.handleControl), 0x777},
        {"lodSwitch", double(s.lodSwitch), 0},
        {"lodDistance1", s.lodDistance1, 50},
        {"lodDistance2", s.lodDistance2, 100},
        {"houseInfo0", s.houseInfo[0], -1},
        {"houseInfo1", s.houseInfo[1], -1},
        {"houseInfo2", s.houseInfo[2], -1},
        {"gridColour", double(s.gridColour), double(0xFFB0B0B0u)},
        {"axisColour", double(s.axisColour), double(0xFFFFFFFFu)},
        {"orthoLineColour", double(s.orthoLineColour), double(0xFFFFFFFFu)},
        {"forceModulation", double(s.forceModulation), 0},
        {"useDrawFactor", double(s.useDrawFactor), 0},
        {"forceTrueColor", double(s.forceTrueColor), 0},
    };
}

// The comparison is exact, with no tolerance, and does not stop at a mismatch, so one run names
// every field that differs.
void expectDefaults(const std::vector<Field>& fields) {
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
}

}  // namespace

TEST(EngineState, ResetStoresEveryDefault) {
    ResetEngineState();
    expectDefaults(resetFields(EngineState));
    expectDefaults(keptFields(EngineState));
}

TEST(EngineState, LoadTimeValuesAreTheDefaultsNotYetInitialised) {
    EngineStateBlock fresh;
    EXPECT_EQ(fresh.initialised, 0);
    std::vector<Field> f = resetFields(fresh);
    // A block that was never reset holds 0 here while the table expects 1, so this row is checked
    // separately above.
    f.erase(f.begin());  // initialised
    expectDefaults(f);
    expectDefaults(keptFields(fresh));
}

TEST(EngineState, ResetAfterChangesRestoresDefaultsAndKeepsStaticFields) {
    ResetEngineState();
    // Every byte of the record changed, so a field the reset forgets shows.
    std::memset(static_cast<void*>(&EngineState), 0x5A, sizeof EngineState);
    // Taken before the second reset, this copy is the reference for the fields that must survive
    // it unchanged.
    const EngineStateBlock scrambled = EngineState;
    // The picture lives outside the record, so the memset does not reach it; it needs its own
    // non-default values to show that the reset clears it too.
    g_backImage.setFileName("site.bmp");
    g_backImage.setModeValue(3);

    ResetEngineState();
    expectDefaults(resetFields(EngineState));
    std::vector<Field> kept = keptFields(EngineState);
    std::vector<Field> before = keptFields(scrambled);
    // The bytes are compared instead of the values, so a fill pattern that reads as NaN in some
    // field would still count as unchanged.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(std::memcmp(&kept[i].actual, &before[i].actual, sizeof(double)), 0) << kept[i].name;
    EXPECT_STREQ(g_backImage.fileName(), "");
    EXPECT_EQ(g_backImage.modeValue(), 0);

    // Put the kept fields back for the other tests of this process.
    EngineState = EngineStateBlock();
    // The assignment leaves initialised at 0, its load-time value; this reset sets it to 1 again.
    ResetEngineState();
}

TEST(EngineState, UnitCentimetres) {
    const float expected[] = {0.1f, 1.0f, 100.0f, 2.54f, 30.3f};
    // Stops the test here if the table changes length, since the loop below indexes expected by
    // the same count.
    ASSERT_EQ(kUnitCount, 5);
    // Each entry is the length of one unit in centimetres, so a length converts from unit a to
    // unit b by multiplying by entry a and dividing by entry b.
    for (int u = 0; u < kUnitCount; ++u) EXPECT_EQ(UnitCentimetres[u], expected[u]) << u;
    // 1500 mm in metres, and a length in inches used in centimetres.
    EXPECT_FLOAT_EQ(1500 * UnitCentimetres[0] / UnitCentimetres[2], 1.5f);
    EXPECT_FLOAT_EQ(10 * UnitCentimetres[3] / UnitCentimetres[1], 25.4f);
}

TEST(EngineState, AutoGridInterval) {
    ResetEngineState();
    const struct {
        float size, interval;
    } cases[] = {{150, 5}, {300, 10}, {700, 25}, {1500, 50}, {15, 0.5f}, {3000, 100}, {40, 1}};
    // In these cases the interval divides the size into 28 to 40 steps: 700 / 25 is 28 and 40 / 1
    // is 40.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(AutoGridInterval(c.size), c.interval) << c.size;
    // No extent: the current interval stays.
    EngineState.gridInterval = 40;
    for (float bad : {0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()})
        EXPECT_EQ(AutoGridInterval(bad), 40.0f) << bad;
    ResetEngineState();
}

TEST(EngineState, ActiveBackImageName) {
    ResetEngineState();
    // The junk text shows that the call overwrites the buffer even when the picture is off.
    char text[Vxc_Bitmap::kNameSize] = "junk";
    g_backImage.setFileName("C:\\pics\\site.bmp");
    GetActiveBackImageName(text);
    EXPECT_STREQ(text, "");  // picture off
    EngineState.backImageOn = 1;
    GetActiveBackImageName(text);
    EXPECT_STREQ(text, "C:\\pics\\site.bmp");
    g_backImage.setFileName("");
    GetActiveBackImageName(text);
    EXPECT_STREQ(text, "");
    ResetEngineState();
}

TEST(ScriptGridLists, AppendGrowClearAndReuse) {
    // The lists are globals, so they are emptied first. Clearing keeps the slots, so the capacity
    // of 1 expected below also needs a list that nothing in this process has grown yet.
    ClearScriptGridListX();
    ClearScriptGridListY();
    ClearScriptGridList3();
    EXPECT_EQ(g_scriptGridX.capacity(), 1);
    EXPECT_EQ(g_scriptGridX.count(), 0);

    // add returns the index of the new entry. The first append fills the existing slot; the second
    // and third each find the list full and grow it, from 1 to 2 to 3.
    EXPECT_EQ(g_scriptGridX.add(100.0f), 0);
    EXPECT_EQ(g_scriptGridX.capacity(), 1);
    EXPECT_EQ(g_scriptGridX.add(250.5f), 1);
    EXPECT_EQ(g_scriptGridX.add(-30.0f), 2);
    EXPECT_EQ(g_scriptGridX.capacity(), 3);  // one slot more per full append
    EXPECT_EQ(g_scriptGridY.add(7.0f), 0);
    EXPECT_EQ(g_scriptGrid3.add(9.0f), 0);

    EXPECT_EQ(ScriptGridX(0), 100.0f);
    EXPECT_EQ(ScriptGridX(1), 250.5f);
    EXPECT_EQ(ScriptGridX(2), -30.0f);
    EXPECT_EQ(ScriptGridY(0), 7.0f);
    // With three entries, index 3 is the first one past the end; reads outside the list give 0 on
    // either side.
    for (int32_t bad : {-1, 3, 1000}) EXPECT_EQ(ScriptGridX(bad), 0.0f) << bad;

    // Each clear empties only its own list and keeps the slots.
    ClearScriptGridListX();
    EXPECT_EQ(g_scriptGridX.count(), 0);
    EXPECT_EQ(g_scriptGridX.capacity(), 3);
    EXPECT_EQ(ScriptGridX(0), 0.0f);
    EXPECT_EQ(g_scriptGridY.count(), 1);
    EXPECT_EQ(g_scriptGrid3.count(), 1);
    EXPECT_EQ(g_scriptGridX.add(5.0f), 0);  // first empty slot again
    EXPECT_EQ(g_scriptGridX.capacity(), 3);
    ClearScriptGridListY();
    ClearScriptGridList3();
    EXPECT_EQ(g_scriptGridY.count(), 0);
    EXPECT_EQ(g_scriptGrid3.count(), 0);
    ClearScriptGridListX();
}
