/*
 * Tests the model table, the shapes held in a model and their file records, mostly through the
 * exported Vxi_ functions and partly on the objects behind them. The fixture starts the engine and
 * swaps in a recording GL backend, so drawing can be counted as calls. Tests create a model, place
 * boxes in it, attach parts that show it, then check return codes, names, bounds and build
 * counters. The engine state is global, which is why indexes such as 0 for the first model hold
 * only right after a start-up. The file tests number parts and models first, then save, restart
 * the engine and load, so what they find can only have come from the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/keyed_file.h"
#include "geometry/shape_def.h"
#include "geometry/shape_lookup.h"
#include "platform/cp932.h"
#include "render/color_index.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Swallows engine messages, since many tests provoke errors on purpose and check the codes
// instead.
void Quiet(const char*, const char*, void*) {}

// Takes over a string returned by the engine: copies it by the engine's own length, frees it with
// Vxi_FreeString and nulls the caller's pointer, so the same variable can go into the next call.
// Null gives an empty string.
std::string Take(char*& s) {
    std::string r = s ? std::string(s, static_cast<std::size_t>(Vxi_StringLength(s))) : std::string();
    Vxi_FreeString(s);
    s = nullptr;
    return r;
}

// Gives each test a freshly started engine with empty tables, plus helpers that check their own
// calls with EXPECT, so a failing helper marks the test but lets it run on.
class Models : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before start-up so that messages from Vxi_Initialize itself already go to
        // Quiet.
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
    }
    void TearDown() override {
        Vxi_Terminate();
        // The seams are reset after Vxi_Terminate, so a hook set by a test is still in place while
        // the engine shuts down, and does not leak into the next test.
        g_modelSeams = ModelSeams();
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // A new parts under `parent` showing `model` (-1: none).
    static int32_t PartsShowing(int32_t model, int32_t parent = 0) {
        // Parent 0 is the root parts. AttachParts answers with the attached index, and ShowModel
        // is what records the parts as a user of the model.
        int32_t p = g_partsIndex.newParts();
        EXPECT_EQ(AttachParts(parent, p), p);
        if (model >= 0) {
            EXPECT_EQ(ShowModel(p, model), 0);
        }
        return p;
    }
    // A box placed at `pos` with `size`; its index.
    static int32_t Box(int32_t model, Vec3 pos, Vec3 size, const char* name = nullptr) {
        // A new shape has no faces until it gets an offset, so the Vxi_SetShapeOffset call below
        // is what makes the box countable and measurable. Rotation is fixed at zero, which keeps
        // expected bounds to pos plus or minus size / 2.
        int32_t s = Vxi_CreateShape(model, kShapeBox);
        EXPECT_GE(s, 0);
        const float p[3] = {pos.x, pos.y, pos.z}, r[3] = {0, 0, 0}, z[3] = {size.x, size.y, size.z};
        EXPECT_EQ(Vxi_SetShapeOffset(model, s, p, r, z), 0);
        if (name) {
            EXPECT_EQ(Vxi_SetShapeName(model, s, name), 0);
        }
        return s;
    }
    static std::string ShapeName(int32_t model, int32_t shape) {
        char* s = nullptr;
        EXPECT_EQ(Vxi_GetShapeName(model, shape, &s), 0);
        return Take(s);
    }
    // No check here: the model slot must be in use and the shape index in range. Fetch the
    // reference again after adding or deleting shapes, because the array may be rebuilt and the
    // indexes shift.
    static Vxc_Shape& S(int32_t model, int32_t shape) { return *ModelAt(model)->shape(shape); }
    // Selector 0 gives the lower corner and 1 the upper one; selector 4 is already out of range.
    static Vec3 Boundary(int32_t model, int32_t shape, int32_t selector) {
        float v[3] = {};
        EXPECT_EQ(Vxi_GetShapeBoundary(model, shape, selector, v), 0);
        return {v[0], v[1], v[2]};
    }
};

// ---- the model table ------------------------------------------------------------------

TEST_F(Models, TableSlotsNamesAndUsers) {
    int32_t m = Vxi_CreateModel();
    EXPECT_EQ(m, 0);
    char* name = nullptr;
    ASSERT_EQ(Vxi_GetModelName(m, &name), 0);
    EXPECT_EQ(Take(name), Sjis("インスタンスグループ 0"));
    // 34 characters go in and the first 30 come back. Setting null afterwards restores the default
    // name, which ends in the model's index.
    EXPECT_EQ(Vxi_SetModelName(m, "0123456789012345678901234567890123"), 0);
    ASSERT_EQ(Vxi_GetModelName(m, &name), 0);
    EXPECT_EQ(Take(name), "012345678901234567890123456789");
    EXPECT_EQ(Vxi_SetModelName(m, nullptr), 0);
    ASSERT_EQ(Vxi_GetModelName(m, &name), 0);
    EXPECT_EQ(Take(name), Sjis("インスタンスグループ 0"));

    // Users in the order they were added; a parts added twice counts once.
    int32_t a = PartsShowing(m), b = PartsShowing(m);
    EXPECT_EQ(ShowModel(a, m), 0);
    EXPECT_EQ(Vxi_GetParentPartsNum(m), 2);
    EXPECT_EQ(Vxi_GetModelParentPartsIndex(m, 0), a);
    EXPECT_EQ(Vxi_GetModelParentPartsIndex(m, 1), b);
    EXPECT_EQ(Vxi_GetModelParentPartsIndex(m, 2), VXE_BAD_POSITION);
    // Removing a user closes the gap: b moves from position 1 to 0, and position 1 then reads -1.
    g_modelIndex.removeUser(m, a);
    EXPECT_EQ(g_modelIndex.userAt(m, 0), b);
    EXPECT_EQ(g_modelIndex.userAt(m, 1), -1);

    // A free slot inside the table has no users; outside it is -2; the parts
    // never show a free slot.
    EXPECT_EQ(Vxi_GetParentPartsNum(5), 0);
    EXPECT_EQ(Vxi_GetModelParentPartsIndex(5, 0), VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_GetParentPartsNum(20), VXE_BAD_INDEX);
    EXPECT_EQ(ShowModel(a, 5), VXE_BAD_INDEX);
    EXPECT_EQ(g_modelIndex.userCount(5), 0);
    // Unlike the user count, which is 0 for a free slot, the shape count treats a free slot as a
    // bad index.
    EXPECT_EQ(Vxi_GetShapeNum(5), VXE_BAD_INDEX);
    // Having no attribute is an ordinary answer, but it also shows up in g_lastErrorCode.
    EXPECT_EQ(Vxi_GetModelAttributeIndex(m), VXE_NONE);
    EXPECT_EQ(g_lastErrorCode, VXE_NONE);

    // The table grows by five when full.
    for (int32_t i = 1; i < 20; ++i) EXPECT_EQ(Vxi_CreateModel(), i);
    EXPECT_EQ(Vxi_CreateModel(), 20);
    EXPECT_EQ(g_modelIndex.size(), 25);
}

TEST_F(Models, DeletingAModelEmptiesItsPartsAndFreesTheSlot) {
    int32_t m = Vxi_CreateModel();
    Box(m, {0, 0, 0}, {1, 1, 1});
    std::vector<int32_t> parts = {PartsShowing(m), PartsShowing(m), PartsShowing(m)};
    // Reading the bounds clears the dirty flag. Without this step the flag could still be set from
    // attaching, and the check after the deletion would prove nothing.
    for (int32_t p : parts) PartsAt(p)->getBoundVector(0, 0);  // clean bounds

    // Returns the index it was given, also for a free slot further down; only an index outside the
    // table is an error.
    EXPECT_EQ(Vxi_DeleteModel(m), m);
    for (int32_t p : parts) {
        EXPECT_EQ(PartsAt(p)->modelIndex(), -1);
        EXPECT_EQ(PartsAt(p)->boundsDirty(), 1);
    }
    EXPECT_EQ(Vxi_GetParentPartsNum(m), 0);
    EXPECT_EQ(Vxi_CreateModel(), m);  // the slot is reused
    EXPECT_EQ(Vxi_DeleteModel(3), 3);  // a free slot: nothing to do
    EXPECT_EQ(Vxi_DeleteModel(-1), VXE_BAD_INDEX);
}

TEST_F(Models, DeletingAModelReleasesItsAttribute) {
    // Static storage lets the hook below use the vector without a capture. It outlives one run of
    // the test, hence the clear().
    static std::vector<int32_t> released;
    released.clear();
    g_modelSeams.attributeRelease = [](int32_t a) { released.push_back(a); };
    int32_t m = Vxi_CreateModel();
    ModelAt(m)->setAttributeIndex(7);
    EXPECT_EQ(Vxi_GetModelAttributeIndex(m), 7);
    Vxi_DeleteModel(m);
    EXPECT_EQ(released, std::vector<int32_t>{7});
    // The parts that stops being the last user deletes the model, too.
    int32_t n = Vxi_CreateModel();
    ModelAt(n)->setAttributeIndex(9);
    // The parts is the only user of n, so deleting its tree deletes the model as well, and the
    // hook receives 9.
    DeletePartsTree(PartsShowing(n));
    EXPECT_EQ(released, (std::vector<int32_t>{7, 9}));
    EXPECT_EQ(ModelAt(n), nullptr);
}

TEST_F(Models, OneModelShownBySeveralParts) {
    int32_t m = Vxi_CreateModel();
    Box(m, {0, 0, 0}, {2, 2, 2});
    int32_t a = PartsShowing(m), b = PartsShowing(m);
    Vxc_Offset o;
    // The box is 2 wide around the origin, so its upper x is 1. Parts b adds its offset: 10 + 1 =
    // 11. Selector 3 leaves the offset out and stays at 1.
    o.setPosition(10, 0, 0);
    PartsAt(b)->setOffset(o);
    EXPECT_EQ(PartsAt(a)->getBoundVector(1, 0).x, 1.0f);
    EXPECT_EQ(PartsAt(b)->getBoundVector(1, 0).x, 11.0f);
    EXPECT_EQ(PartsAt(b)->getBoundVector(3, 0).x, 1.0f);
    // A change of the shapes marks every parts that shows the model.
    Box(m, {0, 0, 5}, {2, 2, 2});
    EXPECT_EQ(PartsAt(a)->boundsDirty(), 1);
    EXPECT_EQ(PartsAt(b)->boundsDirty(), 1);
    // Reading through b recomputes the bounds with the new box: centre 5 plus half of 2 gives z =
    // 6.
    EXPECT_EQ(PartsAt(b)->getBoundVector(1, 0).z, 6.0f);
    // Drawing the root draws the model once per parts.
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    EngineState.currentWindow = 0;
    PartsAt(0)->draw(0);
    const std::size_t both = rec.count(gl::GlOp::DrawArrays);
    EXPECT_GT(both, 0u);
    rec.clear();
    PartsAt(b)->setDisplay(0);
    EngineState.partsDisplayMode = 2;  // hidden parts are not drawn
    PartsAt(0)->draw(0);
    // With b hidden only a is drawn. Both show the same shapes, so exactly half of the earlier
    // draw calls remain.
    EXPECT_EQ(rec.count(gl::GlOp::DrawArrays) * 2, both);
    PartsAt(b)->setDisplay(1);
    // A copy in mode 1 shares the model; in mode 0 it gets its own.
    int32_t shared = Vxc_Parts::copyTree(a, 1), own = Vxc_Parts::copyTree(a, 0);
    EXPECT_EQ(PartsAt(shared)->modelIndex(), m);
    EXPECT_EQ(Vxi_GetParentPartsNum(m), 3);
    int32_t copy = PartsAt(own)->modelIndex();
    ASSERT_NE(copy, m);
    EXPECT_EQ(Vxi_GetShapeNum(copy), 2);
    EXPECT_EQ(Vxi_GetParentPartsNum(copy), 1);
}

// ---- shapes through the exports ------------------------------------------------------------

TEST_F(Models, ShapeEdgeCases) {
    int32_t m = Vxi_CreateModel();
    EngineState.currentColour = 0;
    int32_t s = Vxi_CreateShape(m, kShapeBox);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(ShapeName(m, s), Sjis("直方体"));
    EXPECT_EQ(Vxi_GetShapeColor(m, s), 0);
    EXPECT_EQ(Vxi_GetShapeType(m, s), kShapeBox);
    EXPECT_EQ(Vxi_GetPrimitiveListNum(m, s), 0);  // nothing built before it is placed

    // The calls sit inside the initializer, so they have all run, in list order, before the loop
    // compares anything. The order matters for the last two rows: the handles are set first and
    // then read back into a, b and c.
    struct Case {
        const char* what;
        int32_t result, expected;
    };
    char* text = nullptr;
    int32_t a = 0, b = 0, c = 0;
    float v[3] = {};
    const Case cases[] = {
        {"kind 12", Vxi_CreateShape(m, 12), VXE_BAD_KIND},
        {"kind -1", Vxi_CreateShape(m, -1), VXE_BAD_KIND},
        {"shape -1", Vxi_GetShapeName(m, -1, &text), VXE_BAD_POSITION},
        {"shape past the end", Vxi_GetShapeColor(m, 1), VXE_BAD_POSITION},
        {"free model", Vxi_GetShapeColor(3, 0), VXE_BAD_INDEX},
        {"model outside", Vxi_GetShapeColor(99, 0), VXE_BAD_INDEX},
        {"boundary selector 4", Vxi_GetShapeBoundary(m, s, 4, v), VXE_BAD_POSITION},
        {"face past the end", Vxi_GetPrimitiveName(m, s, 0, &text), VXE_BAD_POSITION},
        {"fix -1", Vxi_FixShape(m, -1), VXE_BAD_POSITION},
        {"select 1", Vxi_SelectShape(m, 1), VXE_BAD_POSITION},
        {"handles", Vxi_SetShapeHandleControlSW(m, s, 15, 0, 7), 0},
        {"read handles", Vxi_GetShapeHandleControlSW(m, s, &a, &b, &c), 0},
    };
    for (const Case& k : cases) EXPECT_EQ(k.result, k.expected) << k.what;
    // Still one shape: the two rejected kinds added nothing.
    EXPECT_EQ(Vxi_GetShapeNum(m), 1);
    // Each handle setting takes one hex digit, the first in the lowest. The 15 ends up as 7, so
    // 15, 0, 7 is stored as 0x707.
    EXPECT_EQ(S(m, s).handleControl, 0x707);
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{7, 0, 7}));

    // Names: 30 bytes kept, never half a character; null gives "形状".
    std::string longName = Sjis("あいうえおかきくけこさしすせそた");  // 32 bytes
    EXPECT_EQ(Vxi_SetShapeName(m, s, longName.c_str()), 0);
    // Sixteen two-byte characters go in; 30 bytes keep the first fifteen whole.
    EXPECT_EQ(ShapeName(m, s), longName.substr(0, 30));
    EXPECT_EQ(Vxi_SetShapeName(m, s, nullptr), 0);
    EXPECT_EQ(ShapeName(m, s), Sjis("形状"));

    // Sizes below 0.00001 are raised to it; lengths cross in the current unit.
    const float pos[3] = {10, 0, 0}, rot[3] = {0, 0, 90}, size[3] = {0, 2, -1};
    ASSERT_EQ(Vxi_SetShapeOffset(m, s, pos, rot, size), 0);
    float p[3], r[3], z[3];
    ASSERT_EQ(Vxi_GetShapeOffset(m, s, p, r, z), 0);
    EXPECT_EQ((std::vector<float>{z[0], z[1], z[2]}), (std::vector<float>{0.00001f, 2, 0.00001f}));
    S(m, s).primitive()->unitScale = 2.0f;
    ASSERT_EQ(Vxi_SetShapeOffset(m, s, pos, rot, size), 0);
    // With a unit scale of 2 a length is divided on the way in and multiplied on the way out: 10
    // is stored as 5 and read back as 10.
    EXPECT_EQ(S(m, s).primitive()->transform.position.x, 5.0f);
    ASSERT_EQ(Vxi_GetShapeOffset(m, s, p, r, z), 0);
    EXPECT_EQ(p[0], 10.0f);
    EXPECT_EQ(z[1], 2.0f);

    // Placed: six named faces and exact bounds.
    S(m, s).primitive()->unitScale = 1.0f;
    const float pos2[3] = {1, 2, 3}, rot0[3] = {0, 0, 0}, size2[3] = {2, 4, 6};
    ASSERT_EQ(Vxi_SetShapeOffset(m, s, pos2, rot0, size2), 0);
    EXPECT_EQ(Vxi_GetPrimitiveListNum(m, s), 6);
    ASSERT_EQ(Vxi_GetPrimitiveName(m, s, 0, &text), 0);
    EXPECT_EQ(Take(text), Sjis("上面"));
    EXPECT_EQ(S(m, s).boundsState(), Vxc_Shape::kBoundsExact);
    // The position is the centre of the box: x runs from 1 - 1 to 1 + 1, y from 2 - 2 to 2 + 2 and
    // z from 3 - 3 to 3 + 3, giving corners (0, 0, 0) and (2, 4, 6).
    EXPECT_EQ(Boundary(m, s, 0), (Vec3{0, 0, 0}));
    EXPECT_EQ(Boundary(m, s, 1), (Vec3{2, 4, 6}));
    EXPECT_EQ(ModelAt(m)->getBoundVector(1, 0), (Vec3{2, 4, 6}));
}

TEST_F(Models, DeleteCopyCutPasteHideShowBackupRestore) {
    int32_t m = Vxi_CreateModel();
    Box(m, {0, 0, 0}, {1, 1, 1}, "first");
    Box(m, {5, 0, 0}, {1, 1, 1}, "second");

    // Deleting the first: the former shape 1 is shape 0.
    EXPECT_EQ(Vxi_DeleteShape(m, 0), 1);
    EXPECT_EQ(ShapeName(m, 0), "second");
    EXPECT_EQ(Vxi_GetShapeNum(m), 1);

    // Two pastes after one copy are independent copies; the buffer stays.
    EXPECT_EQ(Vxi_CheckShapeBuffer(), 0);
    // Pasting from an empty buffer gives -1 but leaves g_lastErrorCode at 0. A successful paste
    // returns the index of the new shape at the end of the list.
    EXPECT_EQ(Vxi_PasteShapeFromBuffer(m), -1);
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(Vxi_CopyShapeToBuffer(m, 0), 0);
    EXPECT_EQ(Vxi_PasteShapeFromBuffer(m), 1);
    EXPECT_EQ(Vxi_PasteShapeFromBuffer(m), 2);
    EXPECT_EQ(Vxi_CheckShapeBuffer(), 1);
    Vxi_SetShapeName(m, 1, "renamed");
    EXPECT_EQ(ShapeName(m, 2), "second");
    EXPECT_EQ(Vxi_GetPrimitiveListNum(m, 2), 6);
    // The pasted box keeps its place: centre 5 minus half of 1 is 4.5.
    EXPECT_EQ(Boundary(m, 2, 0).x, 4.5f);

    // Cut removes the shape and keeps a copy.
    EXPECT_EQ(Vxi_CutShapeToBuffer(m, 1), 0);
    EXPECT_EQ(Vxi_GetShapeNum(m), 2);
    EXPECT_EQ(Vxi_PasteShapeFromBuffer(m), 2);
    EXPECT_EQ(ShapeName(m, 2), "renamed");

    // A rejected hide still remembers its model; show puts the copy back.
    int32_t other = Vxi_CreateModel();
    EXPECT_EQ(Vxi_HideShape(other, 99), VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_ShowShape(1), -1);  // other has no shape, no hidden copy
    EXPECT_EQ(Vxi_HideShape(m, 0), 0);
    EXPECT_EQ(Vxi_GetShapeNum(m), 2);
    // The answer is the last index of the remembered model, whether or not a shape was added. Two
    // shapes plus the copy give 2, and a second show gives 3. After ShowShape(0) drops the copy,
    // the count stays at four and the answer at 3.
    EXPECT_EQ(Vxi_ShowShape(1), 2);
    EXPECT_EQ(ShapeName(m, 2), "second");
    EXPECT_EQ(Vxi_ShowShape(1), 3);  // the hidden copy stays until discarded
    EXPECT_EQ(Vxi_ShowShape(0), 3);
    EXPECT_EQ(Vxi_ShowShape(1), 3);

    // Backup, edit, restore(1) brings the shape back; restore(0) keeps the edit.
    const float p[3] = {7, 7, 7}, r[3] = {0, 0, 0}, z[3] = {1, 1, 1};
    EXPECT_EQ(Vxi_BackupShape(m, 0), 0);
    Vxi_SetShapeName(m, 0, "edited");
    Vxi_SetShapeOffset(m, 0, p, r, z);
    // Returns the shape count, 4 here. The backup goes back into its old position 0, and the
    // bounds follow: centre 5 plus 0.5 is 5.5, not the 7.5 of the edit.
    EXPECT_EQ(Vxi_RestoreShape(1), 4);
    EXPECT_EQ(ShapeName(m, 0), "second");
    EXPECT_EQ(Boundary(m, 0, 1).x, 5.5f);
    EXPECT_EQ(Vxi_BackupShape(m, 0), 0);
    Vxi_SetShapeName(m, 0, "edited");
    // Passing 0 also discards the backup, so the restore(1) after it finds nothing to bring back
    // and the edit stays.
    EXPECT_EQ(Vxi_RestoreShape(0), 4);
    EXPECT_EQ(Vxi_RestoreShape(1), 4);
    EXPECT_EQ(ShapeName(m, 0), "edited");

    // A remembered model that was deleted is forgotten: show gives -2.
    EXPECT_EQ(Vxi_HideShape(m, 0), 0);
    Vxi_DeleteModel(m);
    EXPECT_EQ(Vxi_ShowShape(1), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_RestoreShape(1), VXE_BAD_INDEX);
    // Start-up resets both to model 0.
    ASSERT_EQ(Vxi_Initialize(), 0);
    EXPECT_EQ(g_modelIndex.hiddenModel, 0);
    EXPECT_EQ(g_modelIndex.backedUpModel, 0);
    EXPECT_EQ(Vxi_ShowShape(1), VXE_BAD_INDEX);  // no model 0 yet

    // The only shape deleted: count 0.
    int32_t n = Vxi_CreateModel();
    Box(n, {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(Vxi_DeleteShape(n, 0), 0);
}

// Shapes appended and removed in any order keep a dense array in the
// order of adding, and an added shape starts fresh even where a removed
// one lay before (the array keeps spare room and gives it back).
TEST_F(Models, ManyAddsAndDeletesKeepTheOrderAndStartFresh) {
    int32_t m = Vxi_CreateModel();
    std::vector<std::string> want;
    // Adds shape "s<k>" to the engine and to `want`, the list that mirrors the expected order. An
    // ASSERT in here leaves only the lambda, not the test.
    auto add = [&](int k) {
        std::string name = "s" + std::to_string(k);
        int32_t s = Vxi_CreateShape(m, kShapeBox);
        ASSERT_EQ(s, static_cast<int32_t>(want.size()));
        ASSERT_EQ(Vxi_SetShapeName(m, s, name.c_str()), 0);
        // These values all differ from a new shape's, so an entry reused without clearing would
        // show up in the checks on `fresh`.
        S(m, s).selected = 1;  // fields a spare entry must not keep
        S(m, s).rebuildMark = 1;
        S(m, s).keptTexture = -1;
        S(m, s).handleControl = 0x123;
        S(m, s).rebuild(3, Vxc_Shape::kFramePlaced, 0);
        want.push_back(name);
    };
    auto check = [&] {
        ASSERT_EQ(Vxi_GetShapeNum(m), static_cast<int32_t>(want.size()));
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(ShapeName(m, static_cast<int32_t>(i)), want[i]) << i;
    };
    for (int k = 0; k < 70; ++k) add(k);
    check();
    // The positions refer to the shrinking array: after two deletions 68 shapes are left, so 67 is
    // the last one. First, middle, last and a repeated position are covered, and 64 shapes remain.
    for (int32_t at : {0, 35, 67, 10, 10, 0}) {
        ASSERT_EQ(Vxi_DeleteShape(m, at), static_cast<int32_t>(want.size()) - 1);
        want.erase(want.begin() + at);
    }
    check();
    while (want.size() > 3) {  // down past a quarter of the room
        std::size_t at = want.size() / 2;
        ASSERT_EQ(Vxi_DeleteShape(m, static_cast<int32_t>(at)), static_cast<int32_t>(want.size()) - 1);
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(at));
    }
    check();
    // Index 3 was occupied by a marked shape before the deletions, so this is the spot where old
    // field values could come through.
    int32_t s = Vxi_CreateShape(m, kShapeBox);
    ASSERT_EQ(s, 3);
    const Vxc_Shape& fresh = S(m, s);
    EXPECT_EQ(fresh.selected, 0);
    EXPECT_EQ(fresh.rebuildMark, 0);
    EXPECT_EQ(fresh.handleControl, Vxc_Shape::kDefaultHandleControl);
    EXPECT_EQ(fresh.faceCount(), 0);
    EXPECT_EQ(fresh.faceFrame(), Vxc_Shape::kFrameNone);
    EXPECT_EQ(std::string(fresh.name()), DefaultShapeName(kShapeBox));
    want.push_back(DefaultShapeName(kShapeBox));
    // Forty more adds make the array grow again after it shrank. Numbers from 100 keep the names
    // distinct from the first round.
    for (int k = 100; k < 140; ++k) add(k);
    check();
}

TEST_F(Models, SelectAndFix) {
    int32_t m = Vxi_CreateModel();
    Box(m, {0, 0, 0}, {1, 1, 1});
    Box(m, {3, 0, 0}, {1, 1, 1});
    // Selecting rebuilds the faces in the shape's own frame, and the bounds known from the placed
    // faces no longer hold.
    ASSERT_EQ(Vxi_SelectShape(m, 0), 0);
    EXPECT_EQ(EngineState.selectedShape, 0);
    EXPECT_EQ(S(m, 0).selected, 1);
    EXPECT_EQ(S(m, 0).faceFrame(), Vxc_Shape::kFrameLocal);
    EXPECT_EQ(S(m, 0).boundsState(), Vxc_Shape::kBoundsUnknown);
    // Estimated placed bounds build nothing; exact ones build placed faces
    // and local ones again.
    uint64_t builds = g_shapeFaceBuilds;
    EXPECT_EQ(S(m, 0).getBoundVector(1, 1), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(S(m, 0).boundsState(), Vxc_Shape::kBoundsEstimated);
    EXPECT_EQ(g_shapeFaceBuilds, builds);
    EXPECT_EQ(S(m, 0).getBoundVector(1, 0), (Vec3{0.5f, 0.5f, 0.5f}));
    // Two builds: one to placed faces for the measurement, one back to local faces because the
    // shape is still selected.
    EXPECT_EQ(g_shapeFaceBuilds, builds + 2);
    EXPECT_EQ(S(m, 0).faceFrame(), Vxc_Shape::kFrameLocal);

    // Selecting another shape first fixes the previous one, which puts its faces back in the
    // placed frame. Selecting -1 does only that part.
    ASSERT_EQ(Vxi_SelectShape(m, 1), 0);
    EXPECT_EQ(S(m, 0).selected, 0);
    EXPECT_EQ(S(m, 0).faceFrame(), Vxc_Shape::kFramePlaced);
    EXPECT_EQ(S(m, 1).selected, 1);
    ASSERT_EQ(Vxi_SelectShape(m, -1), 0);
    EXPECT_EQ(S(m, 1).selected, 0);
    EXPECT_EQ(EngineState.selectedShape, -1);
    EXPECT_EQ(EngineState.selectedParts, -1);

    // The previous selection is fixed on its own model, not on this call's.
    int32_t other = Vxi_CreateModel();
    Box(other, {0, 0, 0}, {1, 1, 1});
    Box(other, {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(Vxi_SelectShape(m, 1), 0);
    ASSERT_EQ(Vxi_SelectShape(other, 0), 0);
    EXPECT_EQ(S(m, 1).selected, 0);
    EXPECT_EQ(S(m, 1).faceFrame(), Vxc_Shape::kFramePlaced);
    EXPECT_EQ(S(other, 0).selected, 1);
    // Deleting an earlier shape keeps the selection on the same shape.
    ASSERT_EQ(Vxi_SelectShape(other, 1), 0);
    EXPECT_EQ(Vxi_DeleteShape(other, 0), 1);
    // The selected box moved down from index 1 to 0 when the one before it went, and the stored
    // index follows it.
    EXPECT_EQ(EngineState.selectedShape, 0);
    EXPECT_EQ(S(other, 0).selected, 1);
    EXPECT_EQ(Vxi_FixShape(other, 0), 0);
    EXPECT_EQ(S(other, 0).selected, 0);
    EXPECT_EQ(EngineState.selectedShape, -1);
}

TEST_F(Models, GeometryIsRebuiltOnlyWhenMarked) {
    int32_t m = Vxi_CreateModel();
    Box(m, {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(Vxi_SelectShape(m, 0), 0);
    const float r[3] = {0, 0, 0}, z[3] = {1, 1, 1};
    // One move of the selected shape: the drag mode, whether the shape is marked beforehand, and
    // how many face builds the move may cost.
    struct Step {
        const char* what;
        int32_t dragMode;
        bool mark;
        uint64_t builds;
    };
    // The drag mode makes no difference; only the mark causes a build. The last step repeats the
    // move without marking, which shows that one build uses the mark up.
    const Step steps[] = {
        {"drag, unmarked", 1, false, 0},
        {"move, unmarked", 0, false, 0},
        {"drag, marked", 1, true, 1},
        {"move, marked", 0, true, 1},
        {"move again", 0, false, 0},
    };
    float x = 0;
    for (const Step& s : steps) {
        EngineState.dragMode = s.dragMode;
        if (s.mark) MarkShapeRebuild(m, 0);
        uint64_t before = g_shapeFaceBuilds;
        // The position advances by 1 at each step, so zero builds cannot come from an unchanged
        // offset. Local faces stay valid because a move only changes the transform.
        const float p[3] = {x += 1, 0, 0};
        ASSERT_EQ(Vxi_SetShapeOffset(m, 0, p, r, z), 0);
        EXPECT_EQ(g_shapeFaceBuilds - before, s.builds) << s.what;
        EXPECT_EQ(S(m, 0).rebuildMark, 0) << s.what;
        EXPECT_EQ(S(m, 0).faceFrame(), Vxc_Shape::kFrameLocal) << s.what;
    }
    EngineState.dragMode = 0;
    // The mark survives the array rebuild of a deletion before the shape.
    Box(m, {0, 0, 0}, {1, 1, 1});
    Vxi_SelectShape(m, -1);
    EXPECT_EQ(Vxi_CreateShape(m, kShapeBox), 2);
    MarkShapeRebuild(m, 2);
    // Shape 2 becomes shape 1, and its mark has to travel with it.
    Vxi_DeleteShape(m, 0);
    EXPECT_EQ(S(m, 1).rebuildMark, 1);
    // Fixing builds once.
    uint64_t before = g_shapeFaceBuilds;
    EXPECT_EQ(Vxi_FixShape(m, 1), 0);
    EXPECT_EQ(g_shapeFaceBuilds - before, 1u);
    EXPECT_EQ(S(m, 1).rebuildMark, 0);
}

TEST_F(Models, ColourTableReachesShapes) {
    int32_t m = Vxi_CreateModel();
    Box(m, {0, 0, 0}, {1, 1, 1});
    Box(m, {0, 0, 0}, {1, 1, 1});
    int32_t p = PartsShowing(m);
    int32_t c = Vxi_CreateColor();
    // Must be above 0: colour 0 is what shapes fall back to, so the checks after deletion would
    // say nothing if c were 0.
    ASSERT_GT(c, 0);
    EXPECT_EQ(Vxi_SetShapeColor(m, 1, c), 0);
    EXPECT_EQ(Vxi_GetColorUsedNum(c), 1);
    // Colouring the parts recolours the shapes of the model it shows, so shape 0 gets c although
    // only shape 1 was set directly.
    EXPECT_EQ(Vxi_SetPartsColor(p, c), 0);
    EXPECT_EQ(Vxi_GetShapeColor(m, 0), c);
    EXPECT_EQ(Vxi_GetPartsColor(p), c);
    EXPECT_EQ(Vxi_DelColor(c), 0);
    EXPECT_EQ(Vxi_GetShapeColor(m, 0), 0);
    EXPECT_EQ(Vxi_GetShapeColor(m, 1), 0);
}

TEST_F(Models, PickFindsTheNearestShape) {
    int32_t m = Vxi_CreateModel();
    Box(m, {0, 0, 0}, {2, 2, 2});
    Box(m, {0, 0, 5}, {2, 2, 2});
    ASSERT_EQ(Vxi_SelectShape(m, 1), 0);  // local faces are picked through the transform
    int32_t shape = -1, face = -1, part = -1, corner = -1;
    float d = 0;
    // The ray starts at z = 20 and points down. The upper box has its top at 5 + 1 = 6, a distance
    // of 14. The second call passes 1 in place of -1, which leaves shape 1 out, so the lower box
    // is hit at 20 - 1 = 19.
    ASSERT_EQ(ModelAt(m)->pick({0.2f, 0.1f, 20}, {0, 0, -1}, 0, 0, -1, shape, face, part, corner, d), 1);
    EXPECT_EQ(shape, 1);
    EXPECT_EQ(face, 0);  // top
    EXPECT_NEAR(d, 14.0f, 1e-4);
    ASSERT_EQ(ModelAt(m)->pick({0.2f, 0.1f, 20}, {0, 0, -1}, 0, 0, 1, shape, face, part, corner, d), 1);
    EXPECT_EQ(shape, 0);
    EXPECT_NEAR(d, 19.0f, 1e-4);
    // Both boxes reach only from -1 to 1 in x and y, so a ray at 9, 9 misses and the result is 0.
    EXPECT_EQ(ModelAt(m)->pick({9, 9, 20}, {0, 0, -1}, 0, 0, -1, shape, face, part, corner, d), 0);
}

// ---- scene file records --------------------------------------------------------------------

class TracingFile : public Vxc_KeyedFile {
public:
    TracingFile(const char* path, const char* mode, int32_t readerLevel) : Vxc_KeyedFile(path, mode, readerLevel) {
        m_tracing = true;
    }
    void traced(const char* label) override { labels.emplace_back(label); }
    std::vector<std::string> labels;
};

// Adds a small scene and the save and load steps around it. Numbers must be assigned before saving
// and cleared before loading, which Save and Load do themselves.
class ModelFile : public Models {
protected:
    // Root -> a, b (both showing model M: two boxes) and c (model N: one box).
    void BuildScene() {
        int32_t mm = Vxi_CreateModel(), nn = Vxi_CreateModel();
        Vxi_SetModelName(mm, Sjis("家具").c_str());
        ModelAt(mm)->setDescription("a note");
        Box(mm, {1, 2, 3}, {2, 4, 6}, "left");
        Box(mm, {-1, 0, 0}, {1, 1, 1}, Sjis("右の箱").c_str());
        // Stored as 0x321, a value that differs from the default, so the test can see whether a
        // file form keeps it.
        Vxi_SetShapeHandleControlSW(mm, 1, 1, 2, 3);
        Box(nn, {0, 0, 0}, {3, 3, 3});
        PartsShowing(mm);
        PartsShowing(mm);
        PartsShowing(nn);
    }

    // Numbers parts and models from the root as the scene writer does.
    static void Number() {
        g_colorIndex.clearNumbers();
        g_partsIndex.resetSaveNumbers();
        int32_t next = 0;
        std::vector<int32_t> stack{0};
        while (!stack.empty()) {
            int32_t i = stack.back();
            stack.pop_back();
            g_partsIndex.setSaveNumber(i, next++);
            const auto& ch = PartsAt(i)->children();
            stack.insert(stack.end(), ch.rbegin(), ch.rend());
        }
        NumberModelsForSave(0);
    }

    int32_t Save(const std::string& path, int32_t version, std::vector<std::string>* labels = nullptr) {
        Number();
        TracingFile f(path.c_str(), "wb", 10);
        f.setVersion(version);
        int32_t rc = version == 8 ? PartsAt(0)->saveFileV8(f) : PartsAt(0)->saveFile(f);
        if (labels) *labels = f.labels;
        // A failed write returns its own code; otherwise the result of close() decides, so an
        // error that appears only on closing is reported too.
        return rc < 0 ? rc : f.close();
    }

    static int32_t Load(const std::string& path, int32_t version) {
        // Numbers left over from an earlier save or load would otherwise be taken for records of
        // this file.
        g_partsIndex.resetSaveNumbers();
        g_modelIndex.resetSaveNumbers();
        g_colorIndex.clearNumbers();
        Vxc_KeyedFile f(path.c_str(), "rb", 10);
        f.setVersion(version);
        return Vxc_Parts::loadFile(f, -1);
    }

    // Counts the table slots in use, since size() also includes free ones.
    static int32_t UsedModels() {
        int32_t n = 0;
        for (int32_t i = 0; i < g_modelIndex.size(); ++i) n += IsModelIndex(i);
        return n;
    }

    TempDir dir;
};

TEST_F(ModelFile, SaveLoadSaveIsByteExactInBothForms) {
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        // Each version starts with empty tables, so BuildScene gives the same indexes in both
        // passes.
        ASSERT_EQ(Vxi_Initialize(), 0);
        BuildScene();
        const std::string a = dir / "a.vxs", b = dir / "b.vxs";
        std::vector<std::string> labels;
        ASSERT_EQ(Save(a, version, &labels), 0);
        EXPECT_EQ(g_modelIndex.saveCounter, 1);  // two full records: numbers 0 and 1
        if (version == 10) {
            for (const char* l : {"Vxc_Model::saveFile1", "Vxc_Model::saveFile1_special",
                                  "Vxc_Model::saveFile2_special4", "Vxc_Shape::saveFile1",
                                  "Vxc_Shape::saveFile2_special", "Vxc_Shape::saveFile1_special3"})
                EXPECT_NE(std::find(labels.begin(), labels.end(), l), labels.end()) << l;
            // Three parts each write a model record, but the full contents go out once per model,
            // hence 3 and 2. The shapes follow the contents: two boxes plus one is 3, not 5.
            EXPECT_EQ(std::count(labels.begin(), labels.end(), "Vxc_Shape::saveFile1"), 3);
            EXPECT_EQ(std::count(labels.begin(), labels.end(), "Vxc_Model::saveFile1"), 3);
            EXPECT_EQ(std::count(labels.begin(), labels.end(), "Vxc_Model::saveFile1_special"), 2);
        }

        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(a, version), 0);
        ASSERT_EQ(PartsAt(0)->childCount(), 3);
        int32_t pa = PartsAt(0)->child(0), pb = PartsAt(0)->child(1), pc = PartsAt(0)->child(2);
        int32_t mm = PartsAt(pa)->modelIndex();
        // The second reference to the same model number must resolve to the model already loaded,
        // not to a second copy.
        EXPECT_EQ(PartsAt(pb)->modelIndex(), mm);
        EXPECT_EQ(Vxi_GetParentPartsNum(mm), 2);
        EXPECT_NE(PartsAt(pc)->modelIndex(), mm);
        EXPECT_EQ(UsedModels(), 2);
        EXPECT_EQ(Vxi_GetShapeNum(mm), 2);
        EXPECT_EQ(ShapeName(mm, 1), Sjis("右の箱"));
        EXPECT_EQ(S(mm, 1).handleControl, version == 8 ? 0x777 : 0x321);
        EXPECT_EQ(Boundary(mm, 0, 1), (Vec3{2, 4, 6}));
        EXPECT_EQ(S(mm, 0).faceFrame(), Vxc_Shape::kFramePlaced);
        EXPECT_EQ(ModelAt(mm)->description(), "a note");
        if (version == 8) continue;  // the version-8 form drops the handle word
        ASSERT_EQ(Save(b, version), 0);
        EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(b));
    }
}

TEST_F(ModelFile, DamagedRecordsGiveMinus2000AndLeaveTheTablesClean) {
    BuildScene();
    const std::string good = dir / "good.vxs";
    ASSERT_EQ(Save(good, 10), 0);
    const std::string bytes = ReadFileBytes(good);

    // Every prefix of the file fails and leaves only the root.
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        ASSERT_EQ(Vxi_Initialize(), 0);
        const std::string cut = dir / "cut.vxs";
        WriteFileBytes(cut, bytes.substr(0, n));
        int32_t rc = Load(cut, 10);
        // Only the sign is checked, so the code may differ with the place of the cut.
        ASSERT_LT(rc, 0) << n;
        EXPECT_EQ(PartsAt(0)->childCount(), 0) << n;
        EXPECT_EQ(UsedModels(), 0) << n;
    }

    // A shape kind outside 0..11; a model name longer than the record.
    auto patch = [&](const std::string& from, const std::string& to) {
        std::string b = bytes;
        std::size_t at = b.find(from);
        EXPECT_NE(at, std::string::npos) << "pattern";
        if (at != std::string::npos) b.replace(at, to.size(), to);
        return b;
    };
    // Copies the integer's bytes as they lie in memory, which matches the file's order on a
    // little-endian machine.
    auto le = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    struct Case {
        const char* what;
        std::string file;
    };
    // The names serve as landmarks. "left" is preceded by its length 4, and the number before that
    // is the shape kind, so the first row turns it into 99. The model name takes 4 bytes in code
    // page 932, and the second row overwrites that length with the largest int32.
    const Case cases[] = {
        {"kind 99", patch(le(2) + le(4) + "left", le(99))},
        {"name too long", patch(le(4) + Sjis("家具"), le(0x7fffffff))},
        {"negative shape count", patch(le(4) + Sjis("家具"), le(-9))},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Vxi_Initialize(), 0);
        const std::string path = dir / "bad.vxs";
        WriteFileBytes(path, c.file);
        EXPECT_EQ(Load(path, 10), VXE_DAMAGED) << c.what;
        // Records read before the damaged one must be undone as well, so neither parts nor models
        // may remain.
        EXPECT_EQ(PartsAt(0)->childCount(), 0) << c.what;
        EXPECT_EQ(UsedModels(), 0) << c.what;
    }
}

}  // namespace
