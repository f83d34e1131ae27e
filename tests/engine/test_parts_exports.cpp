/*
 * Exercises the exported calls that build, move, copy, cut, hide, back up and display a tree of
 * parts, and the models those parts show. A fixture starts the engine before each test and stops
 * it afterwards, so slot numbers begin again from the root at 0. Tests act through the Vxi_ calls
 * and then read the shared tables g_partsIndex and g_modelIndex to confirm the effect. Refusals
 * are proved by snapshotting the hierarchy before a call and comparing it afterwards. The last
 * test runs thousands of random edits, predicts each result from the table state and rechecks all
 * links after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

class PartsExports : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler is a captureless lambda, which converts to a plain function pointer, so the
        // counter has to travel through the user pointer. It is set before the start so that a
        // message raised during Vxi_Initialize is counted as well.
        Vxi_SetMessageHandler([](const char*, const char*, void* user) { ++*static_cast<int*>(user); }, &m_boxes);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        // The engine stops while the handler and its counter are still valid. The handler is then
        // removed because it points into this fixture object, which is destroyed after the test.
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Creates a child and expects an index of at least 1, since 0 is the root. Without a name the
    // engine's default name stays in place.
    static int32_t New(int32_t parent, const char* name = nullptr) {
        int32_t c = Vxi_CreateChildParts(parent);
        EXPECT_GE(c, 1);
        if (name) Vxi_SetPartsName(c, name);
        return c;
    }
    // Gives the children in their stored order, which many expectations depend on. For a bad index
    // the count is a negative code, so the loop does not run and the result is empty.
    static std::vector<int32_t> Children(int32_t p) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < Vxi_GetChildPartsNum(p); ++i) out.push_back(Vxi_GetChildPartsIndex(p, i));
        return out;
    }
    static std::string Name(int32_t p) {
        char* s = nullptr;
        EXPECT_EQ(Vxi_GetPartsName(p, &s), 0);
        // The text is copied before the engine's buffer is released, because n must outlive s.
        std::string n = s ? s : "";
        Vxi_FreeString(s);
        return n;
    }
    // Collects the walk until a negative index. The next call takes no argument, so the position
    // is kept inside the engine and two walks cannot be interleaved.
    static std::vector<int32_t> Walk() {
        std::vector<int32_t> out;
        for (int32_t i = Vxi_GetTopPartsIndex(); i >= 0; i = Vxi_GetNextPartsIndex()) out.push_back(i);
        return out;
    }
    // The parent array and every child list, to tell that a refused call
    // changed nothing.
    static std::vector<std::vector<int32_t>> Shape() {
        std::vector<std::vector<int32_t>> s;
        for (int32_t i = 0; i < g_partsIndex.size(); ++i) {
            // A row is the used flag, the parent, then the children in order. The random test
            // reads the old parent as element 1 of a row, so this layout must not change without
            // it.
            std::vector<int32_t> row{IsPartsIndex(i), g_partsIndex.parent(i)};
            if (Vxc_Parts* p = PartsAt(i)) row.insert(row.end(), p->children().begin(), p->children().end());
            s.push_back(row);
        }
        // One extra row after the slots holds the special slots, so a refused call that only
        // disturbed the buffer or the hidden parts is noticed too. A grown table also shows up, as
        // additional rows.
        s.push_back({g_partsIndex.buffer, g_partsIndex.hidden, g_partsIndex.hiddenParent, g_partsIndex.backup});
        return s;
    }

    int m_boxes = 0;
};

}  // namespace

TEST_F(PartsExports, HierarchyQueriesAndBadIndices) {
    // Declarators are initialised from left to right, so the slots are a = 1, b = 2, a1 = 3 and a2
    // = 4. The default names checked below contain these numbers.
    int32_t a = New(0, "a"), b = New(0, "b"), a1 = New(a, "x"), a2 = New(a, "x");
    EXPECT_EQ(Children(0), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(Vxi_GetParentPartsIndex(a2), a);
    EXPECT_EQ(Vxi_GetParentPartsIndex(0), -1);
    EXPECT_EQ(Vxi_SearchPartsName(a, "x"), a1);  // the first of two
    EXPECT_EQ(Vxi_SearchPartsName(0, "x"), -1);   // children only
    // A name that is not found gives -1 without being an error, so the error word is still 0.
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(Name(0), Sjis("ルート"));
    EXPECT_EQ(Name(New(b)), Sjis("パーツ階層 5"));
    // A null name brings back the default one, which is built from the parts' own slot, here 2.
    EXPECT_EQ(Vxi_SetPartsName(b, nullptr), 0);
    EXPECT_EQ(Name(b), Sjis("パーツ階層 2"));
    // Forty characters go in and the first thirty are kept.
    EXPECT_EQ(Vxi_SetPartsName(b, "0123456789012345678901234567890123456789"), 0);
    EXPECT_EQ(Name(b), "012345678901234567890123456789");

    // The first argument is the possible descendant and the second the possible ancestor: a1 lies
    // below a, but a does not lie below a1.
    EXPECT_EQ(Vxi_DoesContainParts(a1, a), 1);
    EXPECT_EQ(Vxi_DoesContainParts(a1, 0), 1);
    EXPECT_EQ(Vxi_DoesContainParts(a, a1), 0);
    EXPECT_EQ(Vxi_DoesContainParts(a, -1), 0);  // below the root: not detached
    EXPECT_EQ(Vxi_DoesContainParts(7, 7), 1);   // no index check

    struct Case {
        const char* what;
        int32_t result;
        int32_t code;
    };
    // The calls run while this array is being built, in the order written. The loop below only
    // compares the stored results, so no case can depend on the loop.
    const Case cases[] = {
        {"child position -1", Vxi_GetChildPartsIndex(a, -1), -3},
        {"child position = count", Vxi_GetChildPartsIndex(a, 2), -3},
        {"free slot", Vxi_GetChildPartsNum(9), -2},
        {"negative", Vxi_GetParentPartsIndex(-1), -2},
        {"past the table", Vxi_SetPartsName(20, "n"), -2},
        {"bound selector", Vxi_GetPartsBoundary(a, 4, nullptr), -3},
        {"select a free slot", Vxi_SelectParts(12), -2},
        {"offset without vectors", Vxi_SetPartsOffset(a, nullptr, nullptr, nullptr), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.code) << c.what;
    EXPECT_EQ(Vxi_CheckPartsIndex(9), -1);  // never -2
    EXPECT_EQ(Vxi_CheckPartsIndex(-5), -1);
    EXPECT_EQ(Vxi_CheckPartsIndex(a), 0);
}

TEST_F(PartsExports, AttachRefusesAnythingButAFreeDetachedParts) {
    // The slots are a = 1, a1 = 2, a11 = 3 and b = 4. The copy and the cut parts take two more,
    // which leaves 15 free for the cases below.
    int32_t a = New(0), a1 = New(a), a11 = New(a1), b = New(0);
    int32_t loose = Vxi_CopyParts(b, 0);
    int32_t cut = New(0);
    ASSERT_EQ(Vxi_CutPartsToBuffer(cut), 0);
    // Taken after the cut, so the buffered parts belong to the state that each refused call must
    // preserve.
    const auto before = Shape();
    struct Case {
        const char* what;
        int32_t parent, child;
    };
    const Case add[] = {
        {"child still attached", b, a1},
        {"the root", loose, 0},
        {"onto itself", loose, loose},
        {"the buffered parts", b, cut},
        {"a free parent", 15, loose},
        {"a free child", b, 15},
    };
    for (const Case& c : add) {
        // Reset for each case, so that the -2 found afterwards was written by this call and not
        // left over from the previous one.
        g_lastErrorCode = 0;
        EXPECT_EQ(Vxi_AddChildParts(c.parent, c.child), -2) << c.what;
        EXPECT_EQ(g_lastErrorCode, -2) << c.what;
        EXPECT_EQ(Shape(), before) << c.what;
    }
    const Case move[] = {
        {"under its own child", a11, a},
        {"under itself", a, a},
        {"the root", b, 0},
        {"the buffered parts", b, cut},
        {"under a free slot", 15, a1},
    };
    for (const Case& c : move) {
        // Vxi_MoveParts takes the child first while Vxi_AddChildParts takes the parent first,
        // hence the swapped fields.
        EXPECT_EQ(Vxi_MoveParts(c.child, c.parent), -2) << c.what;
        EXPECT_EQ(Shape(), before) << c.what;
    }
    EXPECT_EQ(Vxi_DeleteParts(0), -2);
    EXPECT_EQ(Vxi_CutPartsToBuffer(0), -2);
    EXPECT_EQ(Vxi_HideParts(0), -2);
    EXPECT_EQ(Vxi_CutPartsToBuffer(cut), -2);  // it would delete itself
    EXPECT_EQ(Vxi_HideParts(cut), -2);
    EXPECT_EQ(Shape(), before);

    // What is allowed: a detached copy anywhere, a move under a cousin, a
    // move under a parts of the buffered subtree.
    EXPECT_EQ(Vxi_AddChildParts(a11, loose), loose);
    // The whole subtree moves: a11 and the copy just attached below it go along with a1.
    EXPECT_EQ(Vxi_MoveParts(a1, b), a1);
    EXPECT_EQ(Children(b), (std::vector<int32_t>{a1}));
    EXPECT_TRUE(Children(a).empty());
    // The target is the top of the buffer, so b is now part of the buffered subtree. That is
    // allowed, while moving the buffered top itself was refused above.
    EXPECT_EQ(Vxi_MoveParts(b, cut), b);
    EXPECT_EQ(Vxi_DivorceParts(b), 0);
    EXPECT_EQ(Vxi_GetParentPartsIndex(b), -1);
    // An arbitrary marker. It is still there after the second divorce, which shows that a call
    // with nothing to do succeeds without touching the error word.
    g_lastErrorCode = 5;
    EXPECT_EQ(Vxi_DivorceParts(b), 0);  // already detached: nothing changes
    EXPECT_EQ(g_lastErrorCode, 5);
}

TEST_F(PartsExports, BufferPasteRestoreAndTheWalk) {
    int32_t a = New(0), a1 = New(a), a2 = New(a), b = New(0);
    EXPECT_EQ(Vxi_GetPartsNum(), 5);
    // The walk is depth first with a parent before its children, and siblings come in child order.
    EXPECT_EQ(Walk(), (std::vector<int32_t>{0, a, a1, a2, b}));
    EXPECT_EQ(Vxi_CheckPartsBuffer(), 0);
    // An empty buffer is reported as -1, which tells it apart from the -2 given for a bad index.
    EXPECT_EQ(Vxi_PastePartsFromBuffer(b), -1);
    EXPECT_EQ(g_lastErrorCode, -1);

    ASSERT_EQ(Vxi_CutPartsToBuffer(a), 0);
    EXPECT_EQ(Vxi_GetPartsNum(), 2);  // three less
    EXPECT_EQ(Walk(), (std::vector<int32_t>{0, b}));
    EXPECT_EQ(Vxi_CheckPartsBuffer(), 1);
    // A buffered parts is still a used slot, but the check answers 1 for it instead of the 0 given
    // for one in the tree.
    EXPECT_EQ(Vxi_CheckPartsIndex(a), 1);

    // Two pastes: two independent copies of the three parts.
    int32_t p1 = Vxi_PastePartsFromBuffer(b), p2 = Vxi_PastePartsFromBuffer(b);
    EXPECT_EQ(Children(b), (std::vector<int32_t>{p1, p2}));
    EXPECT_EQ(Children(p1).size(), 2u);
    EXPECT_NE(Children(p1), Children(p2));
    // Two parts were left in the tree and each paste adds three: 2 + 3 + 3 = 8. The buffered
    // originals are not counted.
    EXPECT_EQ(Vxi_GetPartsNum(), 8);
    // The buffered subtree itself, not under its own descendant.
    EXPECT_EQ(Vxi_RestorePartsFromBuffer(a1), -2);
    // Restoring moves the buffered parts back instead of copying them, so the old index a returns
    // and the buffer ends up empty. It is appended last, after b.
    EXPECT_EQ(Vxi_RestorePartsFromBuffer(0), a);
    EXPECT_EQ(Vxi_CheckPartsBuffer(), 0);
    EXPECT_EQ(Children(0), (std::vector<int32_t>{b, a}));
    EXPECT_EQ(Vxi_RestorePartsFromBuffer(0), -1);

    // A detached copy is never walked, whatever the slots hold.
    int32_t loose = Vxi_CopyParts(b, 0);
    // From here the buffer, the hidden slot and the backup are all occupied and a loose copy
    // exists as well, so the walk is checked with each kind of detached subtree present.
    ASSERT_EQ(Vxi_CopyPartsToBuffer(a1, 0) >= 0, true);
    ASSERT_EQ(Vxi_HideParts(a2), 0);
    ASSERT_EQ(Vxi_BackupParts(b), 0);
    std::vector<int32_t> walk = Walk();
    EXPECT_EQ(std::count(walk.begin(), walk.end(), loose), 0);
    EXPECT_EQ(Vxi_GetPartsNum(), static_cast<int32_t>(walk.size()));
    EXPECT_EQ(Vxi_GetLastPartsIndex(), g_partsIndex.lastUsedIndex());
}

TEST_F(PartsExports, HideShowAndTheRememberedParent) {
    int32_t a = New(0), a1 = New(a), a2 = New(a), b = New(0);
    ASSERT_EQ(Vxi_HideParts(a1), 0);
    EXPECT_EQ(Children(a), (std::vector<int32_t>{a2}));
    // There is room for one hidden subtree only, so hiding a second one discards the first.
    ASSERT_EQ(Vxi_HideParts(b), 0);  // the first hidden one is deleted
    EXPECT_FALSE(IsPartsIndex(a1));
    EXPECT_EQ(Vxi_ShowParts(0), b);
    EXPECT_EQ(Children(0), (std::vector<int32_t>{a, b}));

    // Back as the last child of its old parent.
    ASSERT_EQ(Vxi_HideParts(a), 0);
    int32_t c = New(0);
    EXPECT_EQ(Vxi_ShowParts(0), a);
    EXPECT_EQ(Children(0), (std::vector<int32_t>{b, c, a}));

    // Nothing hidden: -1, and the refused attach stays in the error word.
    EXPECT_EQ(Vxi_ShowParts(0), -1);
    EXPECT_EQ(g_lastErrorCode, -2);

    // A remembered parent that was deleted (and its slot reused) or moved
    // into the hidden subtree gives way to the root.
    ASSERT_EQ(Vxi_HideParts(a2), 0);
    // Deleting a does not take a2 with it, because a hidden parts is already detached from its old
    // parent. Only the remembered parent has to be cleared.
    ASSERT_EQ(Vxi_DeleteParts(a), 0);
    EXPECT_EQ(g_partsIndex.hiddenParent, -1);
    // This is why the remembered parent must be cleared on deletion: the same number now names an
    // unrelated parts, and a2 would otherwise reappear below it.
    EXPECT_EQ(New(c), a);  // the slot comes back for another parts
    EXPECT_EQ(Vxi_ShowParts(0), a2);
    EXPECT_EQ(Vxi_GetParentPartsIndex(a2), 0);
    int32_t d = New(b), e = New(0);
    ASSERT_EQ(Vxi_HideParts(d), 0);
    // The remembered parent b now lies inside the hidden subtree of d. Attaching d to b again
    // would close a loop, so showing d has to fall back to the root.
    ASSERT_EQ(Vxi_MoveParts(b, Vxi_CreateChildParts(d)), b);
    EXPECT_EQ(Vxi_ShowParts(0), d);
    EXPECT_EQ(Vxi_GetParentPartsIndex(d), 0);
    EXPECT_EQ(Vxi_DoesContainParts(b, d), 1);

    // A new start forgets every slot.
    ASSERT_EQ(Vxi_HideParts(e), 0);
    ASSERT_EQ(Vxi_Initialize(), 0);
    // No slot holds less than -1, so a sum of -4 means that all four are -1.
    EXPECT_EQ(g_partsIndex.hidden + g_partsIndex.hiddenParent + g_partsIndex.backup + g_partsIndex.buffer, -4);
    EXPECT_EQ(Vxi_ShowParts(0), -1);
}

TEST_F(PartsExports, BackupRestoresItsSourcesAndSurvivesRepeats) {
    int32_t a = New(0, "a"), a1 = New(a, "a1");
    // The zero in the size is deliberate: setting it stores 0.00001 instead, while the negative
    // component is kept as given.
    const float pos[3] = {1, 2, 3}, rot[3] = {0, 0, 90}, size[3] = {1, 0, -2};
    ASSERT_EQ(Vxi_SetPartsOffset(a1, pos, rot, size), 0);
    // The route is added to the object directly and before the backup, so the backup is taken from
    // a parts that has one.
    PartsAt(a)->addRoute(a1);
    ASSERT_EQ(Vxi_BackupParts(a), 0);
    int32_t bk = g_partsIndex.backup;
    EXPECT_EQ(PartsAt(bk)->copySource(), a);

    // Two rounds show that restoring with 1 keeps the backup for further use. Everything changed
    // here must return to the values from before the backup each time.
    for (int round = 0; round < 2; ++round) {
        Vxi_SetPartsName(a, "changed");
        Vxi_SetPartsName(a1, "changed");
        const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        Vxi_SetPartsOffset(a1, zero, zero, one);
        Vxi_SetPartsDisp(a, 0);
        EXPECT_EQ(Vxi_RestoreParts(1), bk) << round;
        EXPECT_EQ(Name(a), "a") << round;
        EXPECT_EQ(Name(a1), "a1") << round;
        int32_t d = -1;
        Vxi_GetPartsDisp(a, &d);
        EXPECT_EQ(d, 1);
        float p[3], r[3], s[3];
        Vxi_GetPartsOffset(a1, p, r, s);
        EXPECT_EQ(std::vector<float>(p, p + 3), std::vector<float>(pos, pos + 3));
        EXPECT_EQ(std::vector<float>(s, s + 3), (std::vector<float>{1, 0.00001f, -2}));
        // Still exactly one route: the restore neither drops the source's route nor appends
        // another in either round.
        EXPECT_EQ(PartsAt(a)->routeCount(), 1);  // its own routes stay
    }

    // A source that was deleted is skipped, also when its slot is reused.
    ASSERT_EQ(Vxi_DeleteParts(a1), 0);
    // The new parts gets the number that a1 had. The backup finds its sources by index, so
    // deleting a1 must also clear the link to it, or the restore would rename this unrelated
    // parts.
    int32_t other = New(0, "other");
    EXPECT_EQ(other, a1);
    EXPECT_EQ(Vxi_RestoreParts(1), bk);
    EXPECT_EQ(Name(other), "other");

    EXPECT_EQ(Vxi_RestoreParts(0), bk);  // discards the backup
    EXPECT_EQ(g_partsIndex.backup, -1);
    EXPECT_FALSE(IsPartsIndex(bk));
    EXPECT_EQ(Vxi_RestoreParts(1), -1);
}

TEST_F(PartsExports, SwitchesOffsetsAndSelection) {
    int32_t a = New(0), a1 = New(a);
    int32_t x = 0, y = 0, z = 0;
    EXPECT_EQ(Vxi_GetPartsHandleControlSW(a, &x, &y, &z), 0);
    EXPECT_EQ(std::vector<int32_t>({x, y, z}), std::vector<int32_t>({7, 7, 7}));
    // Each axis keeps three bits, so 9 is stored as 9 & 7 = 1. The axes are packed four bits apart
    // with x lowest: 5 + 3 * 16 + 1 * 256 = 0x135.
    EXPECT_EQ(Vxi_SetPartsHandleControlSW(a, 5, 3, 9), 0);
    EXPECT_EQ(PartsAt(a)->handleControl(), 0x135);
    Vxi_GetPartsHandleControlSW(a, &x, &y, &z);
    EXPECT_EQ(std::vector<int32_t>({x, y, z}), std::vector<int32_t>({5, 3, 1}));

    EXPECT_EQ(Vxi_SetPartsLayerDispSW(a, 5), 0);
    Vxi_GetPartsLayerDispSW(a, &x);
    EXPECT_EQ(x, 5);

    // Display: one parts, every parts below the root, and a re-apply.
    Vxi_SetPartsDisp(a1, 0);
    // Puts the effective state out of step with the parts' own switch, which is 0. Passing -1 then
    // applies the own value again and brings the effective state back to 0.
    PartsAt(a1)->setEffectiveDisplay(1);
    Vxi_SetPartsDisp(a1, -1);
    EXPECT_EQ(PartsAt(a1)->effectiveDisplay(), 0);
    int32_t loose = Vxi_CopyParts(a, 0);
    // Index -1 addresses the whole tree, root included. The loose copy is not below the root and
    // keeps its 1.
    Vxi_SetPartsDisp(-1, 0);
    for (int32_t i : {0, a, a1}) EXPECT_EQ(PartsAt(i)->display(), 0) << i;
    EXPECT_EQ(PartsAt(loose)->display(), 1);

    // Offsets; selection clears the selected shape.
    const float p[3] = {1, 2, 3}, r[3] = {10, 20, 30}, s[3] = {-0.0f, 2, 3};
    ASSERT_EQ(Vxi_SetPartsOffset(a1, p, r, s), 0);
    EXPECT_EQ(PartsAt(a1)->offset().size.x, 0.00001f);
    float out[3] = {9, 9, 9};
    // Null outputs are skipped. The array held 9s, so the rotation found in it was written by this
    // call.
    Vxi_GetPartsOffset(a1, nullptr, out, nullptr);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(r, r + 3));
    // The array still holds the rotation from the previous query, so the zeros prove that an empty
    // parts writes a result.
    Vxi_GetPartsBoundary(a1, 1, out);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>({0, 0, 0}));  // nothing inside

    EngineState.selectedShape = 4;
    EXPECT_EQ(Vxi_SelectParts(a1), 0);
    EXPECT_EQ(EngineState.selectedParts, a1);
    EXPECT_EQ(EngineState.selectedShape, -1);
    // The selected parts is a1, a child of the one deleted, so the selection has to be cleared for
    // the whole removed subtree and not just for its top.
    ASSERT_EQ(Vxi_DeleteParts(a), 0);  // a deleted selection is forgotten
    EXPECT_EQ(EngineState.selectedParts, -1);
    EXPECT_EQ(Vxi_SelectParts(-1), 0);
}

TEST_F(PartsExports, CreatingInAFullTableKeepsTheCode) {
    while (g_partsIndex.size() < Vxc_PartsIndex::kMaxSize) ASSERT_GE(g_partsIndex.grow(), 0);
    int32_t made = 0;
    while (Vxi_CreateChildParts(0) >= 0) ++made;
    // The root already occupies one slot of the full table.
    EXPECT_EQ(made, Vxc_PartsIndex::kMaxSize - 1);
    EXPECT_EQ(g_lastErrorCode, -16);
    // A failed copy returns -1, but the reason stays readable in the error word as -16, just as
    // for a failed creation.
    EXPECT_EQ(Vxi_CopyParts(1, 0), -1);
    EXPECT_EQ(g_lastErrorCode, -16);
    EXPECT_EQ(Vxi_GetPartsNum(), Vxc_PartsIndex::kMaxSize);
}

// ---- models in parts ------------------------------------------------------------------

namespace {

constexpr int32_t kBox = 2;

// The parents of a model are the parts that show it, so this is the model's user count.
int32_t Users(int32_t model) { return Vxi_GetParentPartsNum(model); }

// A new model holding one box of the size at the position; shown by `parts`.
int32_t BoxModel(int32_t parts, Vec3 pos = {0, 0, 0}, Vec3 size = {1, 1, 1}) {
    int32_t m = Vxi_CreateModel();
    EXPECT_GE(m, 0);
    int32_t s = Vxi_CreateShape(m, kBox);
    const float p[3] = {pos.x, pos.y, pos.z}, r[3] = {0, 0, 0}, z[3] = {size.x, size.y, size.z};
    EXPECT_EQ(Vxi_SetShapeOffset(m, s, p, r, z), 0);
    // A negative index leaves the model in the table without a user.
    if (parts >= 0) {
        EXPECT_EQ(Vxi_AddModel(parts, m), 0);
    }
    return m;
}

}  // namespace

TEST_F(PartsExports, CopyModesShareOrCopyModels) {
    int32_t a = New(0), b = New(0), b1 = New(b);
    int32_t ma = BoxModel(a), mb = BoxModel(b);
    ASSERT_EQ(Vxi_AddModel(b1, mb), 0);  // mb: two users

    struct Case {
        int32_t source, mode;
        bool newModel;
    };
    // Mode 0 gives the copy a model of its own, mode 1 shares the source's model, and mode 2
    // copies only when nobody outside the copied parts shows it. For b1 mode 2 therefore shares,
    // because b shows mb too.
    const Case cases[] = {
        {a, 0, true}, {a, 1, false}, {a, 2, true},    // a alone shows ma
        {b1, 0, true}, {b1, 1, false}, {b1, 2, false},  // mb has other users
    };
    for (const Case& c : cases) {
        int32_t m = Vxi_GetPartsModelIndex(c.source);
        int32_t usersBefore = Users(m);
        int32_t copy = Vxi_CopyParts(c.source, c.mode);
        ASSERT_GE(copy, 0);
        int32_t cm = Vxi_GetPartsModelIndex(copy);
        EXPECT_EQ(cm != m, c.newModel) << c.source << " mode " << c.mode;
        EXPECT_EQ(Users(m), usersBefore + (c.newModel ? 0 : 1));
        if (c.newModel) {
            EXPECT_EQ(Users(cm), 1);
            EXPECT_EQ(Vxi_GetShapeNum(cm), 1);
        }
        ASSERT_EQ(Vxi_DeleteParts(copy), 0);  // a shared model loses one user
        EXPECT_EQ(Users(m), usersBefore);
        if (c.newModel) {
            // Deleting the last parts that shows a model deletes the model as well, and queries on
            // the free slot then answer -2. Vxi_DivorceModel differs: it leaves the model in the
            // table.
            EXPECT_EQ(Vxi_GetShapeNum(cm), -2);  // deleted with its only user
        }
    }

    // Mode 1: either parts may go, the model stays for the other.
    int32_t twin = Vxi_CopyParts(a, 1);
    Vxi_AddChildParts(0, twin);
    EXPECT_EQ(Users(ma), 2);
    ASSERT_EQ(Vxi_DeleteParts(a), 0);
    EXPECT_EQ(Users(ma), 1);
    EXPECT_EQ(Vxi_GetModelParentPartsIndex(ma, 0), twin);
    ASSERT_EQ(Vxi_DeleteParts(twin), 0);
    EXPECT_EQ(Vxi_GetShapeNum(ma), -2);

    // Paste copies in mode 2: the buffer's own models are copied, models
    // that other parts show too are shared.
    int32_t own = Vxi_CopyPartsToBuffer(b, 0);
    ASSERT_GE(own, 0);
    int32_t pasted = Vxi_PastePartsFromBuffer(0);
    EXPECT_NE(Vxi_GetPartsModelIndex(pasted), Vxi_GetPartsModelIndex(own));
    ASSERT_GE(Vxi_CopyPartsToBuffer(b, 1), 0);
    // b and b1 already show mb, and their two shared copies in the buffer make four. The paste
    // below finds users outside the buffer, shares again and adds two more, giving six.
    EXPECT_EQ(Users(mb), 4);
    pasted = Vxi_PastePartsFromBuffer(0);
    EXPECT_EQ(Vxi_GetPartsModelIndex(pasted), mb);
    EXPECT_EQ(Users(mb), 6);
}

TEST_F(PartsExports, ShowingAndDivorcingModels) {
    int32_t a = New(0), b = New(0);
    int32_t m1 = BoxModel(a), m2 = BoxModel(-1);
    struct Case {
        const char* what;
        int32_t result, code;
    };
    // Creating a model and deleting it again yields an index that is certainly inside the table
    // and free.
    int32_t freeSlot = Vxi_CreateModel();
    Vxi_DeleteModel(freeSlot);
    // The order matters: the divorce expects b to show nothing, which holds only because the
    // additions to b before it were refused.
    const Case cases[] = {
        {"free model slot", Vxi_AddModel(b, freeSlot), -2},
        {"past the model table", Vxi_AddModel(b, g_modelIndex.size()), -2},
        {"negative model", Vxi_AddModel(b, -1), -2},
        {"free parts", Vxi_AddModel(17, m1), -2},
        {"divorce without a model", Vxi_DivorceModel(b), -1},
        {"attribute of a free parts", Vxi_GetPartsAttributeIndex(17), -2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.code) << c.what;
    EXPECT_EQ(Vxi_GetPartsModelIndex(b), -1);
    EXPECT_EQ(Vxi_GetPartsAttributeIndex(a), -1);

    // Showing another model leaves the users of the first.
    ASSERT_EQ(Vxi_AddModel(a, m2), 0);
    EXPECT_EQ(Users(m1), 0);
    EXPECT_EQ(Users(m2), 1);
    // Showing the same model twice must not enter the parts a second time among its users.
    ASSERT_EQ(Vxi_AddModel(a, m2), 0);  // again: nothing changes
    EXPECT_EQ(Users(m2), 1);

    // Divorce keeps the model in the table.
    EXPECT_EQ(Vxi_DivorceModel(a), m2);
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(Users(m2), 0);
    EXPECT_EQ(Vxi_GetShapeNum(m2), 1);
    EXPECT_EQ(Vxi_GetPartsModelIndex(a), -1);
}

TEST_F(PartsExports, BoundsAndLinesFollowOffsetsDownTheTree) {
    int32_t a = New(0), a1 = New(a);
    BoxModel(a1, {0, 0, 0}, {2, 2, 2});
    const float pa[3] = {0, 5, 0}, p1[3] = {10, 0, 0}, r0[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    ASSERT_EQ(Vxi_SetPartsOffset(a, pa, r0, one), 0);
    ASSERT_EQ(Vxi_SetPartsOffset(a1, p1, r0, one), 0);

    float v[3];
    // Selector 2 reads the lower corner of the inner box. The box of size 2 reaches 1 to each side
    // of a1 at x = 10, so the corner is (10 - 1, 0 - 1, 0 - 1).
    Vxi_GetPartsBoundary(a, 2, v);  // inner: a1's box in a's frame
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{9, -1, -1}));
    // Selector 1 reads the upper corner of the outer box, where a's own offset of 5 in y is added:
    // (10 + 1, 5 + 1, 0 + 1).
    Vxi_GetPartsBoundary(a, 1, v);  // outer: moved by a's own offset
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{11, 6, 1}));

    int32_t count = -1;
    float* pts = nullptr;
    ASSERT_EQ(Vxi_GetLines(a, &count, &pts), 0);
    ASSERT_GT(count, 0);
    ASSERT_NE(pts, nullptr);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    // The count is in points and each point has three floats. The extent of the points must match
    // the outer box, so the line positions include a's own offset too.
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], pts[3 * i + k]);
            hi[k] = std::max(hi[k], pts[3 * i + k]);
        }
    EXPECT_EQ(std::vector<float>(lo, lo + 3), (std::vector<float>{9, 4, -1}));
    EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{11, 6, 1}));
    EXPECT_EQ(Vxi_ReleaseLines(0, pts), 0);

    // A subtree without shapes: no points, no array.
    pts = reinterpret_cast<float*>(&count);
    ASSERT_EQ(Vxi_GetLines(New(0), &count, &pts), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pts, nullptr);
    EXPECT_EQ(Vxi_ReleaseLines(0, nullptr), 0);
    EXPECT_EQ(Vxi_GetLines(40, &count, &pts), -2);
}

TEST_F(PartsExports, RestoreBringsBackModelContents) {
    int32_t a = New(0), a1 = New(a), b = New(0);
    int32_t ma = BoxModel(a), m1 = BoxModel(a1);
    ASSERT_EQ(Vxi_BackupParts(a), 0);
    // ma now has two shapes. The restore must bring it back to the one it had when the backup was
    // made.
    Vxi_CreateShape(ma, kBox);           // edited after the backup
    ASSERT_EQ(Vxi_DeleteModel(m1), m1);  // a1 shows none by now
    ASSERT_EQ(Vxi_AddModel(b, ma), 0);   // shared by now
    // Reading the backup index next to the call is fine in either evaluation order, since
    // restoring with 1 keeps the backup.
    ASSERT_EQ(Vxi_RestoreParts(1), g_partsIndex.backup);
    EXPECT_EQ(Vxi_GetShapeNum(ma), 1);
    EXPECT_EQ(Vxi_GetPartsModelIndex(b), ma);  // every user sees the restore
    // The model of a1 no longer exists, so the restore has to give a1 a new one instead of
    // refilling the old index.
    int32_t restored = Vxi_GetPartsModelIndex(a1);
    ASSERT_GE(restored, 0);
    EXPECT_EQ(Vxi_GetShapeNum(restored), 1);
    EXPECT_EQ(Vxi_GetModelParentPartsIndex(restored, 0), a1);
    // The first child of the backup is the copy of a1. If both showed the same model, later edits
    // through a1 would change the backup too.
    EXPECT_NE(restored, Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(g_partsIndex.backup, 0)));
}

// ---- randomized invariant test ------------------------------------------------------

namespace {

bool Used(int32_t i) { return IsPartsIndex(i) != 0; }

// i is a or lies below a, following the parent array.
bool Below(int32_t i, int32_t a) {
    // The parts itself counts as below itself, which also rules out attaching something to itself.
    // The step limit ends the search even if the parent links form a loop.
    for (int32_t n = 0; n <= g_partsIndex.size() && i >= 0; ++n, i = g_partsIndex.parent(i))
        if (i == a) return true;
    return false;
}

bool SlotTop(int32_t i) {
    // Empty special slots hold -1, so without the test for a negative index -1 would match them.
    return i >= 0 && (i == g_partsIndex.buffer || i == g_partsIndex.hidden || i == g_partsIndex.backup);
}

// Every link of the table leads to a used slot and agrees with its other
// side; "" when it holds, else what broke.
std::string Invariants() {
    auto fail = [](const std::string& what, int32_t i) { return what + " at " + std::to_string(i); };
    const int32_t size = g_partsIndex.size();
    if (!Used(0) || g_partsIndex.parent(0) != -1) return fail("root", 0);
    for (int32_t i = 0; i < size; ++i) {
        const Vxc_Parts* p = PartsAt(i);
        if (!p) {
            if (g_partsIndex.parent(i) != -1) return fail("free slot with a parent", i);
            continue;
        }
        if (p->ownIndex() != i) return fail("own index", i);
        int32_t parent = g_partsIndex.parent(i);
        if (parent >= 0) {
            if (!Used(parent)) return fail("parent is a free slot", i);
            const auto& ch = PartsAt(parent)->children();
            // Exactly one entry is required, so a duplicate in the list is caught as well as a
            // missing one.
            if (std::count(ch.begin(), ch.end(), i) != 1) return fail("not once in its parent's children", i);
        }
        // The opposite direction of the check above: a list may not name a parts whose parent
        // entry points elsewhere.
        for (int32_t c : p->children())
            if (!Used(c) || g_partsIndex.parent(c) != i) return fail("child " + std::to_string(c) + " disowned", i);
        for (int32_t r = 0; r < p->routeCount(); ++r)
            if (!Used(p->getRouteTarget(r))) return fail("route to a free slot", i);
        if (p->copySource() != -1 && !Used(p->copySource())) return fail("copy source is a free slot", i);
        // A valid chain has fewer links than the table has slots. In a loop the counter runs past
        // the table size, which ends the climb and marks the failure.
        int32_t top = i, steps = 0;
        while (g_partsIndex.parent(top) >= 0 && steps++ <= size) top = g_partsIndex.parent(top);
        if (steps > size) return fail("cycle", i);
        if (SlotTop(i) && parent != -1) return fail("slot parts with a parent", i);
    }
    const int32_t slots[] = {g_partsIndex.buffer, g_partsIndex.hidden, g_partsIndex.backup};
    for (int k = 0; k < 3; ++k) {
        // The number reported here is the position in the array above (0 buffer, 1 hidden, 2
        // backup), not a parts index.
        if (slots[k] != -1 && !Used(slots[k])) return fail("special slot holds a free slot", k);
        for (int j = 0; j < k; ++j)
            if (slots[k] != -1 && slots[k] == slots[j]) return fail("two special slots share", slots[k]);
    }
    if (g_partsIndex.hiddenParent != -1 && !Used(g_partsIndex.hiddenParent))
        return fail("hidden parent is a free slot", g_partsIndex.hiddenParent);
    // Every model's users are exactly the parts that show it.
    std::vector<std::vector<int32_t>> showing(static_cast<std::size_t>(g_modelIndex.size()));
    for (int32_t i = 0; i < size; ++i) {
        int32_t m = Used(i) ? PartsAt(i)->modelIndex() : -1;
        if (m == -1) continue;
        // Checked before m is used as a subscript below.
        if (!ModelAt(m)) return fail("shows a free model slot", i);
        showing[static_cast<std::size_t>(m)].push_back(i);
    }
    for (int32_t m = 0; m < g_modelIndex.size(); ++m) {
        std::vector<int32_t> users;
        for (int32_t n = 0; n < g_modelIndex.userCount(m); ++n) users.push_back(g_modelIndex.userAt(m, n));
        // The lists in showing are filled in ascending order of parts, while a model's users may
        // be stored in another order. Only the set and the number of entries matter. A free model
        // slot must come out with no users.
        std::sort(users.begin(), users.end());
        if (users != showing[static_cast<std::size_t>(m)]) return fail("users of model", m);
    }
    // No selection is valid, but there must be a current parts at any time.
    if (EngineState.selectedParts != -1 && !Used(EngineState.selectedParts)) return fail("selected parts", 0);
    if (!Used(EngineState.currentParts)) return fail("current parts", 0);
    return "";
}

}  // namespace

TEST_F(PartsExports, RandomEditsKeepTheTableConsistent) {
    // A fixed seed repeats the same edits on each run, so the step number in a failure message
    // leads back to the same state. The plain modulo in pick avoids library distributions, whose
    // results differ between implementations.
    std::mt19937 rng(20240611);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    // Mostly a used slot, now and then anything near the table.
    auto any = [&]() -> int32_t {
        // The range is -2 up to size + 1, so it covers invalid numbers on both sides of the table
        // and free slots within it. The other branch cannot run dry, because the root is always
        // used.
        if (pick(10) == 0) return pick(g_partsIndex.size() + 4) - 2;
        std::vector<int32_t> used;
        for (int32_t i = 0; i < g_partsIndex.size(); ++i)
            if (Used(i)) used.push_back(i);
        return used[static_cast<std::size_t>(pick(static_cast<int32_t>(used.size())))];
    };
    // A detached parts outside the special slots (a copy or a divorced
    // parts waiting to be attached), or any parts when there is none.
    auto loose = [&]() -> int32_t {
        std::vector<int32_t> out;
        // Starts at 1 because the root has no parent either but may not be attached anywhere.
        for (int32_t i = 1; i < g_partsIndex.size(); ++i)
            if (Used(i) && g_partsIndex.parent(i) == -1 && !SlotTop(i)) out.push_back(i);
        return out.empty() ? any() : out[static_cast<std::size_t>(pick(static_cast<int32_t>(out.size())))];
    };
    auto model = [&]() -> int32_t {
        std::vector<int32_t> used;
        for (int32_t m = 0; m < g_modelIndex.size(); ++m)
            if (ModelAt(m)) used.push_back(m);
        // The empty case must take this branch, as pick cannot divide by zero. With an empty table
        // it still yields -2 to 1.
        if (used.empty() || pick(10) == 0) return pick(g_modelIndex.size() + 4) - 2;
        return used[static_cast<std::size_t>(pick(static_cast<int32_t>(used.size())))];
    };
    auto models = [] {
        int32_t n = 0;
        for (int32_t m = 0; m < g_modelIndex.size(); ++m) n += ModelAt(m) ? 1 : 0;
        return n;
    };
    constexpr int kOps = 23;
    int counts[kOps] = {};
    for (int step = 0; step < 4000; ++step) {
        const auto before = Shape();
        int32_t x = any(), y = any();
        int32_t m = model();
        int op = pick(kOps);
        // Keep the tables from growing without end.
        if (Vxi_GetPartsNum() > 120 && op < 2) op = 2;
        if (models() > 60 && op == 18) op = 21;
        if (op == 4) y = loose();                  // attach a waiting parts
        if (op == 2 && pick(3) == 0) x = loose();  // or delete one
        // Saved before the call because the operation may free x. Making a new backup of a parts
        // inside the old one, for example, succeeds and then discards x with the old backup.
        const bool usedX = Used(x);
        // Means that the hierarchy must come out unchanged. Successful operations that only touch
        // models, routes or the selection set it too.
        bool refused = false;
        std::string what = "op " + std::to_string(op) + " x " + std::to_string(x) + " y " + std::to_string(y) +
                           " model " + std::to_string(m);
        switch (op) {
        case 0:
        case 1: {
            int32_t r = Vxi_CreateChildParts(x);
            refused = r < 0;
            ASSERT_EQ(refused, !Used(x)) << what;
            if (!refused) {
                ASSERT_EQ(Children(x).back(), r) << what;
                if (ModelAt(m) && pick(2)) {
                    ASSERT_EQ(Vxi_AddModel(r, m), 0) << what;
                }
            }
            break;
        }
        case 2: {
            // Tops of the special slots may be deleted, unlike being moved, cut or hidden; only
            // the root is exempt.
            bool ok = Used(x) && x != 0;
            ASSERT_EQ(Vxi_DeleteParts(x), ok ? 0 : -2) << what;
            refused = !ok;
            if (ok) {
                ASSERT_FALSE(Used(x)) << what;
            }
            break;
        }
        case 3: {
            int32_t r = Vxi_CopyParts(x, pick(3));
            ASSERT_EQ(r >= 0, usedX) << what;
            refused = r < 0;
            if (r >= 0) {
                ASSERT_EQ(g_partsIndex.parent(r), -1) << what;
            }
            break;
        }
        case 4: {
            // The parent may not be y or lie below it, which would close a loop. Below covers both
            // cases.
            bool ok = Used(x) && Used(y) && y != 0 && g_partsIndex.parent(y) == -1 && !SlotTop(y) && !Below(x, y);
            ASSERT_EQ(Vxi_AddChildParts(x, y), ok ? y : -2) << what;
            refused = !ok;
            break;
        }
        case 5:
        case 6: {
            // Unlike attaching, a move accepts an x that still has a parent. It only has to stay
            // out of its own subtree.
            bool ok = Used(x) && Used(y) && x != 0 && !SlotTop(x) && !Below(y, x);
            ASSERT_EQ(Vxi_MoveParts(x, y), ok ? x : -2) << what;
            refused = !ok;
            if (ok) {
                ASSERT_EQ(Children(y).back(), x) << what;
            }
            break;
        }
        case 7: {
            bool ok = Used(x) && x != 0 && !SlotTop(x);
            ASSERT_EQ(Vxi_CutPartsToBuffer(x), ok ? 0 : -2) << what;
            refused = !ok;
            if (ok) {
                // x may come from inside the previous buffer content, which the cut discards. It
                // has to be taken out first to survive as the new top.
                ASSERT_EQ(g_partsIndex.buffer, x) << what;
            }
            break;
        }
        case 8: {
            int32_t r = Vxi_CopyPartsToBuffer(x, pick(3));
            ASSERT_EQ(r >= 0, usedX) << what;
            refused = r < 0;
            if (r >= 0) {
                ASSERT_EQ(g_partsIndex.buffer, r) << what;
            }
            break;
        }
        case 9: {
            bool ok = Used(x) && g_partsIndex.buffer >= 0;
            int32_t r = Vxi_PastePartsFromBuffer(x);
            ASSERT_EQ(r >= 0, ok) << what;
            refused = !ok;
            break;
        }
        case 10: {
            int32_t b = g_partsIndex.buffer;
            bool ok = b >= 0 && Used(x) && !Below(x, b);
            // The empty buffer is reported before the target is looked at, so a bad target still
            // gives -1 when there is nothing to restore.
            ASSERT_EQ(Vxi_RestorePartsFromBuffer(x), ok ? b : (b < 0 ? -1 : -2)) << what;
            refused = !ok;
            break;
        }
        case 11: {
            bool ok = Used(x) && x != 0 && !SlotTop(x);
            int32_t parent = g_partsIndex.parent(x);
            ASSERT_EQ(Vxi_HideParts(x), ok ? 0 : -2) << what;
            refused = !ok;
            if (ok) {
                // Used is asked after the call on purpose. Hiding discards the previously hidden
                // subtree, and the old parent of x may have been in it; then nothing is
                // remembered.
                ASSERT_EQ(g_partsIndex.hiddenParent, Used(parent) ? parent : -1) << what;
            }
            break;
        }
        case 12: {
            // Both values are read first, because showing the parts empties the slots.
            int32_t h = g_partsIndex.hidden, hp = g_partsIndex.hiddenParent;
            int32_t expectParent = Used(hp) && !Below(hp, h) ? hp : 0;
            ASSERT_EQ(Vxi_ShowParts(0), h) << what;
            refused = h < 0;
            if (h >= 0) {
                ASSERT_EQ(g_partsIndex.parent(h), expectParent) << what;
            }
            break;
        }
        case 13:
            ASSERT_EQ(Vxi_BackupParts(x), usedX ? 0 : -2) << what;
            refused = !usedX;
            break;
        case 14: {
            // Read first, since a restore with 0 discards the backup but still returns its index.
            int32_t b = g_partsIndex.backup;
            ASSERT_EQ(Vxi_RestoreParts(pick(3)), b) << what;
            refused = b < 0;
            break;
        }
        case 15:
            if (Used(x) && Used(y)) PartsAt(x)->addRoute(y);
            refused = true;  // the hierarchy stays as it was
            break;
        case 16:
            ASSERT_EQ(Vxi_DivorceParts(x), Used(x) ? 0 : -2) << what;
            // Takes the parent from the snapshot, as the call has already cleared it. A parts that
            // was detached before, the root included, must stay exactly as it was.
            refused = !Used(x) || before[static_cast<std::size_t>(x)][1] == -1;
            break;
        case 17:
            ASSERT_EQ(Vxi_SelectParts(x), Used(x) || x == -1 ? 0 : -2) << what;
            refused = true;
            break;
        case 18: {
            int32_t made = Vxi_CreateModel();
            ASSERT_GE(made, 0) << what;
            if (pick(2)) {
                ASSERT_EQ(Vxi_CreateShape(made, kBox), 0) << what;
            }
            refused = true;
            break;
        }
        case 19: {
            bool ok = Used(x) && ModelAt(m);
            ASSERT_EQ(Vxi_AddModel(x, m), ok ? 0 : -2) << what;
            refused = true;
            if (ok) {
                ASSERT_EQ(Vxi_GetPartsModelIndex(x), m) << what;
            }
            break;
        }
        case 20: {
            // The expected results are -2 for a bad parts and -1 for one that shows nothing;
            // otherwise it is the model's index.
            int32_t shown = Used(x) ? PartsAt(x)->modelIndex() : -2;
            ASSERT_EQ(Vxi_DivorceModel(x), shown) << what;
            refused = true;
            break;
        }
        case 21:
            // Deletes only while more than eight models exist, so the other model operations keep
            // finding something to work on.
            if (ModelAt(m) && models() > 8) {
                ASSERT_EQ(Vxi_DeleteModel(m), m) << what;
            }
            refused = true;
            break;
        case 22:
            if (ModelAt(m)) {
                if (pick(2)) {
                    ASSERT_GE(Vxi_CreateShape(m, kBox), 0) << what;
                } else {
                    int32_t n = Vxi_GetShapeNum(m);
                    // Deletion returns the number of shapes left. An empty model refuses with -3,
                    // and n is tested first because pick(0) would divide by zero.
                    ASSERT_EQ(Vxi_DeleteShape(m, n > 0 ? pick(n) : 0), n > 0 ? n - 1 : -3) << what;
                }
            }
            refused = true;
            break;
        }
        if (refused) {
            ASSERT_EQ(Shape(), before) << what;
        }
        // Counted after the redirections above, so the tally shows what really ran.
        ++counts[op];
        std::string broken = Invariants();
        ASSERT_EQ(broken, "") << "step " << step << ": " << what;
        // Two independent routes to the same number: the engine's own count and the length of a
        // full walk.
        ASSERT_EQ(Vxi_GetPartsNum(), static_cast<int32_t>(Walk().size()));
    }
    // 4000 steps over 23 operations give about 174 each, so the bound of 100 fails only if an
    // operation is largely starved, for instance by a redirection.
    for (int op = 0; op < kOps; ++op) EXPECT_GT(counts[op], 100) << op;
}
