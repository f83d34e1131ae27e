// Numbers that are not finite: every export that takes a position, size,
// angle, offset, distance or time refuses NaN and both infinities with the
// parameter error (-4, or the code a setting has of its own for a bad
// value) and changes nothing. Each float the export reads is made bad in
// turn; what the engine holds is compared before and after: the scene file
// it writes, the state block, and what the getters give.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/boundary.h"
#include "base/state.h"
#include "scene/shape.h"
#include "support/bmp_make.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// One export with its float arguments laid out in a row: `good` holds
// usable values, `call` passes them (v[0], v[1], ...) where the export
// takes them.
struct Export {
    // Goes into the failure text only, as the first part of messages such as "SetTall argument 0 =
    // nan"; nothing is looked up by it.
    const char* name;
    std::vector<float> good;
    // Reads as many floats as `good` holds, since the test passes a copy of that vector and makes
    // one element after the other bad. A row whose call reads past its `good` would read beyond
    // the vector, and a value not read would make the refusal check fail. Where an export takes a
    // wider number, NaN and the infinities survive the conversion from float.
    std::function<int32_t(const float* v)> call;
    // Both the return value and the last error word are held against this code. Rows for settings
    // with a code of their own name it; the others leave the default.
    int32_t code = VXE_NOT_FINITE;
    bool keepsLastError = false;  // the export never touches the word
};

// Wraps memory of the caller without copying it, so `data` has to outlive the call that gets the
// array. The element size is in bytes: 8 is a point of two floats, 12 a point of three, 4 one
// int32_t flag. The cast is there because VxArray carries a plain void pointer while the rows hold
// const floats.
VxArray Array(const void* data, int32_t elemSize, int32_t count) {
    return VxArray{elemSize, count, const_cast<void*>(data)};
}

// Builds one scene that has a target for each row: a shape of every kind the table sets, a light,
// a registered view, a walk path with an action, a sensor, a model action and a texture. The ids
// are kept in members, which Exports() copies or reads when it builds its rows. State() then turns
// what the engine holds into one string that can be compared.
class FiniteInput : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Vxi_Initialize, so that messages from start-up on, and from the many refusals
        // that follow, end in a handler that does nothing.
        Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Vxi_SetDragMode(1), 0);
        ASSERT_EQ(Vxi_SetClippingVolume(200, 200, 200, 200, 200, 200, 200, 200), 0);
        parts = Vxi_CreateChildParts(0);
        model = Vxi_CreateModel();
        ASSERT_EQ(Vxi_AddModel(parts, model), 0);
        // These are the ten kinds the table asks for through s(kind). A new row for another kind
        // needs its kind here too, or it would work on whatever shape has index 0.
        for (int32_t kind : {kShapeBox, kShapeWall, kShapePole, kShapeRing, kShapeRoof, kShapeSphere, kShapeCylinder,
                             kShapePull, kShapeRevolve, kShapeSweep}) {
            const int32_t s = Vxi_CreateShape(model, kind);
            ASSERT_GE(s, 0);
            // Shapes stand 300 apart along x and are 200 wide, so 100 stays free between
            // neighbours: index 0 sits at x = 0, index 1 at x = 300. The height of 100 is also
            // that of the picking rays below and in the table, which start at x = 0 and so meet
            // the first shape.
            const float at[3] = {float(s) * 300, 0, 100}, turn[3] = {0, 0, 0}, size[3] = {200, 200, 200};
            ASSERT_EQ(Vxi_SetShapeOffset(model, s, at, turn, size), 0);
            ASSERT_EQ(Vxi_FixShape(model, s), 0);
            // Stored by kind, not by creation order, so a row can find its shape whatever index
            // the engine gave it.
            shape[kind] = s;
        }
        light = Vxi_CreateLight();
        LightValues l{{1, 1, 1}, {0, 0, 0}, {0, 0, -1}, {0, 0, 2000}, 0.2f, 45, 30, 5, 40, {1, 0, 0}, 2};
        ASSERT_EQ(Vxi_SetLight(light, &l, "lamp"), 0);
        // Success is 1 here, as it is for Vxi_AddSensor below, while the setters around them
        // answer 0.
        ASSERT_EQ(Vxi_OnLight(light), 1);
        view = Vxi_CreateView(1);
        const float eye[3] = {0, -3000, 1500}, dir[3] = {0, 1, 0};
        ASSERT_EQ(Vxi_SetView(1, view, eye, dir, 45, 0, 3000, "front"), 0);
        path = Vxi_CreateLead();
        // The path gets two views before the table is used, because the rows set the view at index
        // 0, insert one at index 1 and ask for the view at time 1.
        for (int k = 0; k < 2; ++k) {
            const int32_t c = Vxi_CreateView(path);
            ASSERT_EQ(Vxi_SetViewWithTime(path, c, eye, dir, 45, 0, 3000, 2.0), 0);
        }
        // The new action's index goes straight into the setter. State() and the SetPathAction row
        // both use index 0, which is this first action of the path.
        ASSERT_EQ(Vxi_SetPathAction(path, Vxi_CreatePathAction(path), 1.0, parts), 0);
        const float centre[3] = {0, 0, 100}, box[3] = {500, 500, 500};
        ASSERT_EQ(Vxi_AddSensor(parts, 0, "near", centre, box, 1, -1), 1);
        ASSERT_EQ(Vxi_CreateNewAction(model), 0);
        // Two entries are needed because index 1 is the one set next and the one the
        // SetActionOffset row sets again. It gets time 2 and a move of 500 along x, while the
        // GetActionOffsetByTime row asks for time 1.
        ASSERT_EQ(Vxi_SetActionNum(model, 2), 0);
        const float t = 2, moved[3] = {500, 0, 0}, still[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        ASSERT_EQ(Vxi_SetActionOffset(model, 1, &t, moved, still, one), 0);
        // The picture is written into the temporary folder first, as the texture is created from a
        // file name. The folder is a member of the fixture, so it is still there while the test
        // runs and during TearDown.
        texture = Vxi_CreateTexture(dir_.write("wood.bmp", MakeBmpFilled(4, 4, 0x996633)).c_str());
        ASSERT_GE(texture, 0);
        ASSERT_EQ(Vxi_SetTextureInfo(texture, 0, 0, 1, 1, 0, 0, 0), 0);
        // A hit list to keep.
        const float origin[3] = {0, -5000, 100}, ahead[3] = {0, 1, 0};
        // The ray starts at y = -5000 and runs along +y through the first shape. A list that
        // already has hits is what gives the picking rows meaning: a refused pick that emptied the
        // list first would change the count State() records, whereas with an empty list nothing
        // would show.
        ASSERT_EQ(Vxi_Select(0, origin, ahead, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_GT(Vxi_SelectNum(), 0);
    }
    void TearDown() override {
        // The engine is shut down while the quiet handler is still set; only then is the handler
        // taken away, so messages from the shutdown stay quiet as well.
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // What the engine holds, as bytes.
    std::string State() {
        // Each call writes the same file name again, so it always reads back the scene of this
        // moment. If saving fails, a fixed text stands in its place, and a save that works only
        // before or only after the tested call still shows as a difference.
        const std::string file = dir_ / "state.vxs";
        std::string s = Vxi_SaveFile(0, file.c_str(), "", 0, 0) == 0 ? ReadWholeFile(file) : "no scene file";
        // The raw bytes of the block are taken, which is fine as the same object is compared with
        // itself. The last error word has to live outside this block: the test overwrites it after
        // the first reading, and the comparison would otherwise differ on each call.
        s.append(reinterpret_cast<const char*>(&EngineState), sizeof EngineState);
        auto put = [&s](const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); };
        // All of these start at zero so that a getter that fails leaves known values behind.
        // Uninitialised locals could differ between two readings and report a change that did not
        // happen.
        int32_t projection = 0, axis = 0, switches = 0, flip = 0, actionParts = 0;
        float texture4[3] = {}, eye[3] = {}, direction[3] = {}, lens[3] = {};
        double times[2] = {};
        // The three floats come back in the places where the SetTextureInfo row puts v[0], v[1]
        // and v[2], so a bad number that was stored would be seen here.
        Vxi_GetTextureInfo(texture, &projection, &axis, &texture4[0], &texture4[1], &switches, &flip, &texture4[2]);
        Vxi_GetPathAction(path, 0, &times[0], &actionParts);
        Vxi_GetDisplayTime(&times[1]);
        char* name = nullptr;
        Vxi_GetView(0, 0, eye, direction, &lens[0], &lens[1], &lens[2], &name);
        // The name comes from the engine and is given back through Vxi_FreeString. State() runs
        // twice for each bad value, so a string kept here would add up quickly.
        Vxi_FreeString(name);
        const int32_t hits = Vxi_SelectNum();
        // Only the first pair spells out its type; the braces after it are converted to the same
        // one. The sizes are fixed, so two readings line up byte for byte behind the scene file.
        // `out` is part of it, which is how a computing export that writes a result despite
        // refusing is caught.
        for (auto [p, n] : {std::pair<const void*, std::size_t>{texture4, sizeof texture4}, {eye, sizeof eye},
                            {direction, sizeof direction}, {lens, sizeof lens}, {times, sizeof times},
                            {&actionParts, 4}, {&hits, 4}, {out, sizeof out}})
            put(p, n);
        return s;
    }

    std::vector<Export> Exports();

    TempDir dir_;
    int32_t parts = -1, model = -1, light = -1, view = -1, path = -1, texture = -1;
    // Indexed by shape kind, so a kind must stay below 12. Entries not filled in SetUp are 0,
    // which is a valid shape index and not a mark for "none".
    int32_t shape[12] = {};
    // Where the exports that compute write; it must stay as it is.
    float out[16] = {};
};

// Has to run after SetUp, since the ids are copied into the rows while the table is built. Rows
// that use `s` or `o` also refer to the fixture itself and may be called only while it lives.
std::vector<Export> FiniteInput::Exports() {
    // Copies of members are made as locals so that the lambdas capture plain values by [=].
    float* o = out;
    const int32_t m = model, p = parts;
    // Looks the shape up when the row is called, not when the table is built; what a row copies is
    // the fixture pointer inside this lambda.
    auto s = [this](int32_t kind) { return shape[kind]; };
    int32_t* none = nullptr;
    // A row is name, good values, call, then optionally the code and the error-word flag. The
    // order is positional: SetLODInfo has to spell out the default code just to reach the flag
    // behind it.
    return {
        // offsets
        {"SetPartsOffset", {10, 20, 30, 0, 0, 45, 1, 2, 3},
         [=](const float* v) { return Vxi_SetPartsOffset(p, v, v + 3, v + 6); }},
        {"SetShapeOffset", {100, 200, 300, 0, 0, 30, 50, 60, 70},
         [=](const float* v) { return Vxi_SetShapeOffset(m, s(kShapeBox), v, v + 3, v + 6); }},
        // drawing and view settings
        {"SetZoomFactor", {2, 2}, [](const float* v) { return Vxi_SetZoomFactor(v, v + 1); }},
        {"SetFogDensity", {0.5f}, [](const float* v) { return Vxi_SetFogDensity(v[0]); }},
        {"SetFogExpParam", {1, 1}, [](const float* v) { return Vxi_SetFogExpParam(v[0], v[1]); }},
        {"GetVirtualCoordinates", {10, 10},
         [=](const float* v) { return Vxi_GetVirtualCoordinates(1, v, v + 1, o); }},
        {"GetPosInWindow", {1, 2, 3},
         [=](const float* v) {
             int32_t x = 0, y = 0;
             return Vxi_GetPosInWindow(1, v, &x, &y);
         }},
        {"SetTheCenter", {1, 2, 3}, [](const float* v) { return Vxi_SetTheCenter(v); }},
        {"SetUnitLength", {500}, [](const float* v) { return Vxi_SetUnitLength(v); }},
        {"SetUnitFactor", {2}, [](const float* v) { return Vxi_SetUnitFactor(v); }},
        {"SetFixedNearClip", {1}, [](const float* v) { return Vxi_SetFixedNearClip(v); }},
        {"SetFixedFarClip", {100}, [](const float* v) { return Vxi_SetFixedFarClip(v); }},
        {"SetPanning", {5, 5}, [](const float* v) { return Vxi_SetPanning(v[0], v[1]); }},
        {"SetTall", {1.6f}, [](const float* v) { return Vxi_SetTall(v); }, VXE_EYE_HEIGHT},
        {"SetThreshold", {0.3f}, [](const float* v) { return Vxi_SetThreshold(v[0]); }, VXE_EYE_HEIGHT},
        {"SetBaseSize", {500}, [](const float* v) { return Vxi_SetBaseSize(v); }, VXE_BASE_SIZE},
        {"SetGridInterval", {10}, [](const float* v) { return Vxi_SetGridInterval(v); }, VXE_GRID_INTERVAL},
        {"SetUnitDegree", {15}, [](const float* v) { return Vxi_SetUnitDegree(v); }, VXE_ANGLE_STEP},
        // lights
        {"SetLight", {1, 1, 1, 10, 20, 30, 0.3f, 40, 50, 2, 30, 1, 0, 0},
         [=, l = light](const float* v) {
             // The 14 values of the row fill the struct by position: v[0] to v[2] the first
             // triple, v[3] to v[5] the fourth, v[6] to v[10] the five single numbers, v[11] to
             // v[13] the last triple. The other members are constants. A change in the member
             // order of LightValues would shift them silently where the types still fit.
             LightValues x{{v[0], v[1], v[2]}, {0, 0, 0}, {0, 0, -1}, {v[3], v[4], v[5]}, v[6], v[7], v[8], v[9],
                           v[10], {v[11], v[12], v[13]}, 2};
             return Vxi_SetLight(l, &x, "lamp");
         }},
        {"MoveLight", {10, 10, 10, 0, 0, 0},
         [l = light](const float* v) { return Vxi_MoveLight(3, l, v, v + 3); }},
        // views and walk paths
        {"SetView", {0, -100, 10, 0, 1, 0, 40, 0, 100},
         [=, c = view](const float* v) { return Vxi_SetView(1, c, v, v + 3, v[6], v[7], v[8], "x"); }},
        {"SetView2", {10, 20, 0, 0, 0, 40, 0, 100},
         [=, c = view](const float* v) { return Vxi_SetView2(1, c, v[0], v[1], v + 2, v[5], v[6], v[7], "x"); }},
        {"SetViewWithTime", {0, -100, 10, 0, 1, 0, 40, 0, 100, 3},
         [r = path](const float* v) { return Vxi_SetViewWithTime(r, 0, v, v + 3, v[6], v[7], v[8], v[9]); }},
        {"InsertViewWithTime", {0, -100, 10, 0, 1, 0, 40, 0, 100, 3},
         [r = path](const float* v) { return Vxi_InsertViewWithTime(r, 1, v, v + 3, v[6], v[7], v[8], v[9]); }},
        {"GetViewByTime", {1},
         [=, r = path](const float* v) { return Vxi_GetViewByTime(r, v[0], o, o + 3, o + 6, o + 7, o + 8); }},
        {"InsertViewByTime", {1}, [r = path](const float* v) { return Vxi_InsertViewByTime(r, v[0]); }},
        {"SetPathAction", {3}, [=, r = path](const float* v) { return Vxi_SetPathAction(r, 0, v[0], p); }},
        {"DealWithPathAction", {5}, [r = path](const float* v) { return Vxi_DealWithPathAction(r, v[0]); }},
        // picking
        {"Select", {0, -5000, 100, 0, 1, 0},
         [=](const float* v) { return Vxi_Select(0, v, v + 3, 0, none, none, none, none, none, none, o); }},
        {"SelectWithin", {0, -5000, 100, 0, 1, 0},
         [=](const float* v) { return Vxi_SelectWithin(p, v, v + 3, 0, none, none, none, none, none, none, o); }},
        {"SelectWithout", {0, -5000, 100, 0, 1, 0},
         [=](const float* v) { return Vxi_SelectWithout(p, v, v + 3, 0, none, none, none, none, none, none, o); }},
        {"SelectWithoutShape", {0, -5000, 100, 0, 1, 0},
         [=](const float* v) {
             return Vxi_SelectWithoutShape(m, 0, v, v + 3, 0, none, none, none, none, none, none, o);
         }},
        {"SelectHandle", {0, -5000, 100, 0, 1, 0},
         [=](const float* v) { return Vxi_SelectHandle(v, v + 3, 0, none, none); }},
        {"SelectSensor", {0, -5000, 100, 0, 1, 0},
         [=](const float* v) { return Vxi_SelectSensor(v, v + 3, none); }},
        // walking and camera moves
        {"WalkAlong", {0, -3000, 1500, 0, 1, 0, 45, 0, 3000, 5, 5},
         [](const float* v) { return Vxi_WalkAlong(0, v, v + 3, v[6], v[7], v[8], v[9], v[10]); }},
        {"WalkAlongWithin", {0, -3000, 1500, 0, 1, 0, 45, 0, 3000, 5, 5},
         [=](const float* v) { return Vxi_WalkAlongWithin(p, 4, v, v + 3, v[6], v[7], v[8], v[9], v[10]); }},
        {"WalkOrthogonal", {0, -3000, 1500, 100, -3000, 1500},
         [](const float* v) { return Vxi_WalkOrthogonal(2, v, v + 3); }},
        {"TurnAround", {30}, [](const float* v) { return Vxi_TurnAround(v[0]); }},
        {"RotateViewAgainstSelection", {0, -3000, 1500, 0, 1, 0, 3000, 0, 0, 0, 10, 10},
         [](const float* v) { return Vxi_RotateViewAgainstSelection(v, v + 3, v[6], v + 7, v[10], v[11]); }},
        {"MoveCamera", {10, 10, 0, 0, 0, 0}, [](const float* v) { return Vxi_MoveCamera(2, v, v + 3); }},
        {"RotateCamera", {5}, [](const float* v) { return Vxi_RotateCamera(2, v); }},
        {"ViewWholePerspective", {40, 0.8f},
         [](const float* v) { return Vxi_ViewWholePerspective(1, v[0], v[1]); }},
        // shape kinds
        {"SetPoleParameter", {0.5f}, [=](const float* v) { return Vxi_SetPoleParameter(m, s(kShapePole), v, 6, 1); }},
        {"SetRingParameter", {0.5f, 0, 270, 0, 180},
         [=](const float* v) {
             return Vxi_SetRingParameter(m, s(kShapeRing), v, 8, 16, v + 1, v + 2, v + 3, v + 4, 1);
         }},
        {"SetWallParameter", {0.3f, 0.6f, 0.2f, 0.1f},
         [=](const float* v) { return Vxi_SetWallParameter(m, s(kShapeWall), 2, v, v + 1, v + 2, v + 3, 1, 0); }},
        {"SetRoofParameter", {0.5f, 0.5f, 0.1f},
         [=](const float* v) { return Vxi_SetRoofParameter(m, s(kShapeRoof), 1, v, v + 1, v + 2, 0); }},
        {"SetSphereParameter", {60, -60, 0, 270},
         [=](const float* v) {
             return Vxi_SetSphereParameter(m, s(kShapeSphere), 8, 16, v, v + 1, v + 2, v + 3, 1);
         }},
        {"SetCylinderParameter", {0.5f, 0, 270},
         [=](const float* v) { return Vxi_SetCylinderParameter(m, s(kShapeCylinder), v, 12, v + 1, v + 2, 1); }},
        {"SetPullParameter", {0, 0, 1, 0, 0, 1},
         [=](const float* v) {
             // Three flags for three points: the six floats are read in pairs as the triangle
             // (0,0), (1,0), (0,1). The flags and both array headers are locals, which is enough
             // because they are needed only until the export returns.
             const int32_t flags[3] = {0, 0, 0};
             VxArray points = Array(v, 8, 3), f = Array(flags, 4, 3);
             return Vxi_SetPullParameter(m, s(kShapePull), 1, 3, &points, &f);
         }},
        {"SetRevolveParameter", {0, 270, 0.2f, 0, 0.5f, 0.5f, 0.2f, 1},
         [=](const float* v) {
             const int32_t flags[3] = {0, 0, 0};
             // The first two of the eight values, 0 and 270, are passed on their own, so the
             // points begin at v + 2: (0.2, 0), (0.5, 0.5) and (0.2, 1).
             VxArray points = Array(v + 2, 8, 3), f = Array(flags, 4, 3);
             return Vxi_SetRevolveParameter(m, s(kShapeRevolve), 12, v, v + 1, 0, 1, 3, &points, &f);
         }},
        {"SetSweepParameter", {0, 0, 0, 500, 0, 0, 0, 0, 1, 0, 0, 1},
         [=](const float* v) {
             const int32_t flags[3] = {0, 0, 0};
             // The twelve values split in half: two route points of three floats, (0,0,0) and
             // (500,0,0), then from v + 6 three section points of two floats. Both flag arrays
             // share `flags`; the route uses only its first two entries.
             VxArray route = Array(v, 12, 2), smooth = Array(flags, 4, 2), section = Array(v + 6, 8, 3),
                     sectionFlags = Array(flags, 4, 3);
             return Vxi_SetSweepParameter(m, s(kShapeSweep), 1, 2, &route, &smooth, 3, &section, &sectionFlags);
         }},
        {"SetSweepPoint", {0, 0, 0, 500, 0, 0},
         [=](const float* v) {
             const int32_t flags[2] = {0, 0};
             // Only the route is given here, two points of 12 bytes from the row's six values,
             // with one flag for each point.
             VxArray route = Array(v, 12, 2), smooth = Array(flags, 4, 2);
             return Vxi_SetSweepPoint(m, s(kShapeSweep), 2, &route, &smooth);
         }},
        // textures
        {"SetTextureInfo", {2, 2, 90},
         [t = texture](const float* v) { return Vxi_SetTextureInfo(t, 0, 0, v[0], v[1], 0, 0, v[2]); }},
        // actions and sensors
        {"SetActionOffset", {1, 10, 20, 30, 0, 0, 90, 2, 2, 2},
         [=](const float* v) { return Vxi_SetActionOffset(m, 1, v, v + 1, v + 4, v + 7); }},
        {"GetActionOffsetByTime", {1},
         [=](const float* v) { return Vxi_GetActionOffsetByTime(m, v[0], o, o + 3, o + 6); }},
        {"SetDisplayTime", {7}, [](const float* v) { return Vxi_SetDisplayTime(v[0]); }},
        {"AddSensor", {0, 0, 0, 100, 100, 100},
         [=](const float* v) { return Vxi_AddSensor(p, 0, "s", v, v + 3, 1, -1); }},
        {"AddSensorForC", {0, 0, 0, 100, 100, 100},
         [=](const float* v) { return Vxi_AddSensorForC(p, 0, "s", v, v + 3, 1, -1); }},
        {"SetSensor", {0, 0, 0, 100, 100, 100},
         [=](const float* v) { return Vxi_SetSensor(p, 0, "s", v, v + 3, 2, -1); }},
        {"CheckSensor", {0, 0, 100}, [=](const float* v) { return Vxi_CheckSensor(p, v, 0); }},
        {"SetLODInfo", {10, 20}, [](const float* v) { return Vxi_SetLODInfo(1, v[0], v[1]); }, VXE_NOT_FINITE,
         true},
        // geometry helpers
        {"LineLineIntersect", {0, 0, 0, 1, 0, 0, 5, -5, 0, 0, 1, 0},
         [=](const float* v) { return Vxi_LineLineIntersect(v, v + 3, v + 6, v + 9, o); }},
        {"LinePlaneIntersect", {0, 0, 0, 1, 1, 1, 5, 5, 5},
         [=](const float* v) { return Vxi_LinePlaneIntersect(v, v + 3, v + 6, 2, o); }},
        {"LinePlaneIntersectEx", {0, 0, 5, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1, 0},
         [=](const float* v) { return Vxi_LinePlaneIntersectEx(v, v + 3, v + 6, v + 9, v + 12, o); }},
        {"GetAngle", {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0},
         [=](const float* v) { return Vxi_GetAngle(v, v + 3, v + 6, v + 9, o); }},
        {"AdjustToGrid", {12, 17, 23, 5}, [=](const float* v) { return Vxi_AdjustToGrid(v, v[3], o); }},
        {"RelocateBySize", {0, 0, 0, 100, 100, 100, 1, 0, 0, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 80, 0, 0, 10,
                            100, 100, 100},
         [=](const float* v) {
             // size is read and written: a copy of it is handed over.
             float size[3] = {v[19], v[20], v[21]};
             // The row's 22 values are used up in order: five triples, the triple at v + 15, the
             // single number v[18], and the size in v[19] to v[21].
             return Vxi_RelocateBySize(v, v + 3, v + 6, v + 9, v + 12, 1, v + 15, v[18], o, size);
         }},
        {"CalcRotAngle", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 30, 5},
         [=](const float* v) { return Vxi_CalcRotAngle(v, v + 3, v + 6, v + 9, 1, v[12], v[13], o); }},
        {"Complete", {0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 1, 0, 0.5f},
         [=](const float* v) { return Vxi_Complete(v, v + 3, v + 6, v + 9, v[12], o); }},
        {"GetRotatedVector", {0, 0, 90, 1, 0, 0},
         [=](const float* v) {
             // The export reads its vector from the place it writes to, so the row's vector is put
             // into `out` first. With a bad number in v[3] to v[5], that number is then in `out`
             // as well.
             o[0] = v[3], o[1] = v[4], o[2] = v[5];
             const int32_t rc = Vxi_GetRotatedVector(v, o);
             // The vector is turned in place: a refusal leaves it as given.
             const bool kept = std::memcmp(o, v + 3, 3 * sizeof(float)) == 0;
             // State() includes `out`, so the zeros have to be back before the second reading, or
             // the row's own preparation would look like a change made by the export.
             std::fill(o, o + 3, 0.0f);
             // A vector that was altered yields 0 in place of the export's answer. In the refusal
             // test 0 is not the expected code, so the row fails; in the test with finite numbers
             // it is simply another value than the refusal code, and the row passes.
             return kept ? rc : 0;
         }},
    };
}

TEST_F(FiniteInput, EveryExportRefusesNumbersThatAreNotFinite) {
    // Saving and reading must themselves change nothing, or every comparison below would fail for
    // reasons of its own. The strings are compared inside ASSERT_TRUE so that a failure does not
    // print two whole scene files.
    ASSERT_TRUE(State() == State()) << "the state read twice differs";
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const Export& e : Exports()) {
        for (std::size_t i = 0; i < e.good.size(); ++i) {
            for (float b : bad) {
                // A fresh copy for each bad value, so exactly one number is bad at a time. A row
                // of nine values such as SetShapeOffset makes 27 calls: nine places by three bad
                // numbers.
                std::vector<float> v = e.good;
                v[i] = b;
                const std::string before = State();
                const std::string at = std::string(e.name) + " argument " + std::to_string(i) + " = " + std::to_string(b);
                // The marker is set after State(), whose own engine calls may write the error
                // word. For the same reason the word is checked before State() runs again. It
                // differs from the refusal codes, so it shows whether the export wrote the word,
                // and for SetLODInfo that it left it alone.
                g_lastErrorCode = 12345;
                EXPECT_EQ(e.call(v.data()), e.code) << at;
                EXPECT_EQ(g_lastErrorCode, e.keepsLastError ? 12345 : e.code) << at;
                EXPECT_TRUE(State() == before) << at << " changed what the engine holds";
            }
        }
    }
}

// The values the table calls good are taken (so that each refusal above
// comes from the one bad number).
TEST_F(FiniteInput, TheSameExportsTakeFiniteNumbers) {
    // Asks only that the answer is not the refusal code, not that the export succeeds. Here the
    // calls do take effect and all rows share one scene, so a row runs on what the rows before it
    // left: the order of the table matters in this test.
    for (const Export& e : Exports()) EXPECT_NE(e.call(e.good.data()), e.code) << e.name;
}

}  // namespace
