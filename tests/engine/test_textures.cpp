// The texture table and its exports against stand-in images and shapes:
// records read back byte for byte, references of shared images, the
// texture shading list, failure codes, ownership of handed-over indices,
// and binding on the recording GL back end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/mount.h>
#include <unistd.h>

#include "base/keyed_file.h"
#include "base/lha.h"
#include "geometry/face_mesh.h"
#include "platform/vxstr.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "render/tex_shade_list.h"
#include "render/image_index.h"
#include "render/tex_image.h"
#include "render/texture_index.h"
#include "render/texture_seams.h"
#include "base/boundary.h"
#include "support/bmp_make.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void quietHandler(const char*, const char*, void*) {}

// ---- stand-in image table ---------------------------------------------------------
struct FakeImage {
    std::string name;
    // At 0 the entry counts as dead: Live() refuses it and FakeAcquire no longer shares it.
    int32_t refs = 0;
    // False for an entry acquired by name alone; tests also clear it by hand to imitate a picture
    // that could not be loaded.
    bool loaded = true;
};
// The position in this list is the image index. Entries are not erased when their count reaches 0,
// so indices held by textures stay put during a test.
std::vector<FakeImage> g_images;

bool Live(int32_t i) { return i >= 0 && i < static_cast<int32_t>(g_images.size()) && g_images[i].refs > 0; }

// Shares a live entry of the same name and raises its count, otherwise appends a new one with one
// reference. A name containing "missing" fails as damaged unless only the name is wanted, which is
// how tests ask for an unloadable file.
int32_t FakeAcquire(const char* name, int32_t nameOnly) {
    for (std::size_t i = 0; i < g_images.size(); ++i)
        if (g_images[i].refs > 0 && g_images[i].name == name) return ++g_images[i].refs, static_cast<int32_t>(i);
    if (std::string(name).find("missing") != std::string::npos && !nameOnly) return VXE_DAMAGED;
    g_images.push_back({name, 1, !nameOnly});
    return static_cast<int32_t>(g_images.size()) - 1;
}
// at() throws for an index outside the list, so a reference to an image that was never made ends
// the test instead of writing past the vector.
void FakeAddRef(int32_t i) { ++g_images.at(i).refs; }
void FakeRelease(int32_t i) {
    // Releasing a dead or invalid index does nothing, so the count cannot fall below 0.
    if (Live(i)) --g_images[i].refs;
}
int32_t FakeRefs(int32_t i) { return Live(i) ? g_images[i].refs : 0; }
// Changes the name in place and keeps index and count. A failing name returns before the entry is
// touched, which the failure table checks later.
int32_t FakeReload(int32_t i, const char* name) {
    if (std::string(name).find("missing") != std::string::npos) return VXE_DAMAGED;
    g_images.at(i).name = name;
    return 0;
}
const char* FakeName(int32_t i) { return Live(i) ? g_images[i].name.c_str() : nullptr; }
int32_t FakeLoaded(int32_t i) { return Live(i) && g_images[i].loaded; }
int32_t FakeSlots() { return static_cast<int32_t>(g_images.size()); }
// Writes the bare list index in a record of its own, -1 included. FakeLoad reads the same number
// back as the image index, so saved and loaded textures can be compared by index.
int32_t FakeSave(Vxc_File& f, int32_t i) {
    f.beginRecord(9);
    f.writeInt32(i);
    f.endRecord(9);
    return f.status();
}
// The version 8 form is the number alone, without the record framing of FakeSave.
int32_t FakeSaveV8(Vxc_File& f, int32_t i) { return f.writeInt32(i); }
// Number n stands for image n, handed back without a reference.
int32_t FakeLoad(Vxc_File& f) {
    // Starts at -1 so that a read that delivers nothing ends as "no image", the same as a stored
    // negative number.
    int32_t n = -1;
    f.syncRecord(1);
    f.readInt32(n);
    f.syncRecord(1);
    return n < 0 ? -1 : n;
}
Vxc_TexImage* NoTexImage(int32_t) { return nullptr; }

// ---- stand-in models and parts -------------------------------------------------------
struct FakeShape {
    // A slot of the texture table, or -1 for none.
    int32_t texture = -1;
    int32_t mark = 0;
    int32_t selected = 0;
    // One line of text for each logged call, in order of arrival, so tests can compare sequence
    // and arguments together.
    std::vector<std::string> calls;
    // The shape owns its faces. They outlive the test body, which is why TearDown has to detach
    // their textures.
    std::vector<std::unique_ptr<Vxc_FaceMesh>> faces;
};
// Indexed by model, then by shape.
std::vector<std::vector<FakeShape>> g_models;
struct FakeParts {
    // -1 marks parts that hold no model and so no shapes, though they may still have children.
    int32_t model = -1;
    // Indices into g_parts, which make the list a tree.
    std::vector<int32_t> children;
};
std::vector<FakeParts> g_parts;

bool ModelOk(int32_t m) { return m >= 0 && m < static_cast<int32_t>(g_models.size()); }
FakeShape& S(int32_t m, int32_t s) { return g_models[m][s]; }
// The model is checked before the shape, so a bad model gives VXE_BAD_INDEX and a bad shape in a
// good model VXE_BAD_POSITION. The failure table depends on telling the two apart.
int32_t CheckShape(int32_t m, int32_t s) {
    if (!ModelOk(m)) return VXE_BAD_INDEX;
    return s >= 0 && s < static_cast<int32_t>(g_models[m].size()) ? 0 : VXE_BAD_POSITION;
}
int32_t ShapeCount(int32_t m) { return ModelOk(m) ? static_cast<int32_t>(g_models[m].size()) : VXE_BAD_INDEX; }
int32_t FaceCount(int32_t m, int32_t s) { return static_cast<int32_t>(S(m, s).faces.size()); }
Vxc_FaceBase* Face(int32_t m, int32_t s, int32_t f) { return S(m, s).faces.at(f).get(); }
int32_t Texture(int32_t m, int32_t s) { return S(m, s).texture; }
void SetTexture(int32_t m, int32_t s, int32_t t, int32_t keep) {
    int32_t& cur = S(m, s).texture;
    // Without keep the shape gives up its old slot. The test against t matters when the same
    // texture is set again: deleting it would leave the shape holding an emptied slot.
    if (!keep && cur != -1 && cur != t) Vxc_TextureIndex::deleteSlot(cur);
    cur = t;
}
void Mark(int32_t m, int32_t s) { S(m, s).mark = 1; }
// Logs the three arguments in call order, for example "rebuild 1 3 0", and rebuilds nothing.
void Rebuild(int32_t m, int32_t s, int32_t parts, int32_t frame, int32_t discard) {
    S(m, s).calls.push_back("rebuild " + std::to_string(parts) + " " + std::to_string(frame) + " " +
                            std::to_string(discard));
}
int32_t Selected(int32_t m, int32_t s) { return S(m, s).selected; }
void CalcInShape(int32_t m, int32_t s) { S(m, s).calls.push_back("calcInShape"); }
void CalcOver(int32_t m, int32_t s, int32_t parts, const Matrix4& frame) {
    // Element 12 of the matrix carries the x translation. That one number shows which parts frames
    // were multiplied together.
    S(m, s).calls.push_back("calc " + std::to_string(parts) + " " + std::to_string(frame.m[12]));
}
void Backup(int32_t m, int32_t s) { S(m, s).calls.push_back("backup"); }
void Restore(int32_t m, int32_t s, int32_t r) { S(m, s).calls.push_back("restore " + std::to_string(r)); }
int32_t CheckParts(int32_t p) { return p >= 0 && p < static_cast<int32_t>(g_parts.size()) ? 0 : VXE_BAD_INDEX; }
int32_t PartsModel(int32_t p) { return g_parts.at(p).model; }
int32_t ChildCount(int32_t p) { return static_cast<int32_t>(g_parts.at(p).children.size()); }
int32_t Child(int32_t p, int32_t i) { return g_parts.at(p).children.at(i); }
// Parts p sits at x = p.
Matrix4 PartsMatrix(int32_t p) { return TransformToMatrix4({float(p), 0, 0}, {0, 0, 0}, {1, 1, 1}); }
// Models marked during a walk over parts, so that a model reached through two parts can be handled
// once.
std::vector<int32_t> g_visited;
void ClearVisited() { g_visited.clear(); }
int32_t Visited(int32_t m) { return std::find(g_visited.begin(), g_visited.end(), m) != g_visited.end(); }
void SetVisited(int32_t m) { g_visited.push_back(m); }
// Clears the slot from the shapes that hold it; textures set on faces are not touched.
void DropHeld(int32_t t) {
    for (auto& m : g_models)
        for (auto& s : m)
            if (s.texture == t) s.texture = -1;  // the export deletes the slot
}

// A 2 x 2 square at z = 0 with its normal along +Z. Its corner 2 is (2, 2, 0), the far end of its
// bounds, so with one repeat its u comes out as 1.
std::unique_ptr<Vxc_FaceMesh> Square() {
    auto f = std::make_unique<Vxc_FaceMesh>(4, 5);
    const Vec3 pts[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (const Vec3& p : pts) f->addVertexN(p, {0, 0, 1});
    f->shrink();
    return f;
}

// Counts filled slots. A deleted texture leaves a null slot inside slotCount(), so comparing two
// counts reveals leaked or lost textures.
int32_t LiveTextures() {
    int32_t n = 0;
    for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) n += Vxc_TextureIndex::texture(i) != nullptr;
    return n;
}

// A record after the texture's, read back to show the stream is in step.
void WriteTail(Vxc_File& f) {
    f.beginRecord(9);
    f.writeInt32(0x55AA55AA);
    f.endRecord(9);
}
void ExpectTail(Vxc_File& f) {
    // Starts at 0 so that a read that delivers nothing fails the comparison.
    int32_t tail = 0;
    f.syncRecord(1);
    f.readInt32(tail);
    f.syncRecord(1);
    EXPECT_EQ(tail, 0x55AA55AA);
}

class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        // A fatal failure here makes the framework skip the test body, so no test runs on an
        // engine that did not start.
        ASSERT_EQ(Vxi_Initialize(), 0);
        g_images.clear();
        g_models.clear();
        g_parts.clear();
        // The functions are matched by position. FakeAddRef and FakeRelease share a signature, so
        // exchanging them would compile and only upset the counts.
        InstallTextureImageSeam({FakeAcquire, FakeAddRef, FakeRelease, FakeRefs, FakeReload, FakeName, FakeLoaded,
                                 FakeSlots, FakeSave, FakeSaveV8, FakeLoad, NoTexImage});
        // Also by position: Mark, CalcInShape and Backup have the same signature and must keep
        // their places.
        InstallTextureShapeSeam({CheckShape, ShapeCount, FaceCount, Face, Texture, SetTexture, Mark, Rebuild,
                                 Selected, CalcInShape, CalcOver, Backup, Restore, CheckParts, PartsModel,
                                 ChildCount, Child, PartsMatrix, ClearVisited, Visited, SetVisited, DropHeld});
    }
    void TearDown() override {
        // The faces stay in g_models until the next SetUp, beyond the life of the texture table,
        // so they let go of their slots while the engine is still up.
        for (auto& m : g_models)
            for (auto& s : m)
                for (auto& f : s.faces) f->setTexture(-1);
        Vxi_Terminate();
        ResetTextureImageSeam();
        ResetTextureShapeSeam();
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // Model 0 with `shapes` shapes of one square face each.
    void makeModel(int32_t shapes) {
        // Appends, so a second call makes model 1 and leaves model 0 as it is.
        g_models.emplace_back();
        for (int32_t i = 0; i < shapes; ++i) {
            g_models.back().emplace_back();
            g_models.back().back().faces.push_back(Square());
        }
    }
    // Saves one texture in a file of its own and returns the path. It checks with EXPECT because
    // the fatal ASSERT forms need a function returning void.
    std::string saveTexture(int32_t slot, bool v8, const char* name) {
        std::string p = dir / name;
        Vxc_KeyedFile f(p.c_str(), "wb", 10);
        f.setVersion(v8 ? 8 : 10);
        // Save numbers left from an earlier save are dropped, so saving equal textures twice can
        // give equal files.
        Vxc_TextureIndex::clearNumbers();
        const Vxc_Texture* t = Vxc_TextureIndex::texture(slot);
        EXPECT_EQ(v8 ? t->saveFileV8(f) : t->saveFile(f), 0);
        WriteTail(f);  // what follows the record is still read
        EXPECT_EQ(f.close(), 0);
        return p;
    }
    // Reads count texture records and then the tail, returning what the last load gave: a slot, or
    // an error code if it failed. The version must be the one the file was saved with.
    int32_t loadTexture(const std::string& p, bool v8, int32_t count = 1) {
        Vxc_KeyedFile f(p.c_str(), "rb", 10);
        f.setVersion(v8 ? 8 : 10);
        Vxc_TextureIndex::clearNumbers();
        int32_t slot = -1;
        for (int32_t i = 0; i < count; ++i) slot = Vxc_Texture::loadFile(f);
        ExpectTail(f);
        return slot;
    }
    TempDir dir;
};

// ---- records ------------------------------------------------------------------------------

TEST_F(Textures, RecordsReadBackByteForByte) {
    int32_t t = Vxi_CreateTexture("wood.bmp");
    ASSERT_GE(t, 0);
    // The switch value 7 sets three switches at once: 1 for shading, 2 for black as transparent, 4
    // for decal.
    ASSERT_EQ(Vxi_SetTextureInfo(t, 7, 2, 0.5f, 2.5f, 7, 3, 270.0f), 0);
    for (bool v8 : {false, true}) {
        SCOPED_TRACE(v8 ? "version 8" : "keyed");
        std::string first = saveTexture(t, v8, "a.bin");
        int32_t back = loadTexture(first, v8);
        ASSERT_GE(back, 0);
        // Loading makes a new texture even though the saved one is still in the table.
        ASSERT_NE(back, t);
        const Vxc_Texture& a = *Vxc_TextureIndex::texture(t);
        const Vxc_Texture& b = *Vxc_TextureIndex::texture(back);
        EXPECT_EQ(b.image, a.image);
        EXPECT_EQ(b.projection, 7);
        EXPECT_EQ(b.axis, 2);
        EXPECT_EQ(b.scaleX, 0.5f);
        EXPECT_EQ(b.scaleY, 2.5f);
        // Both switches must come back as 1 for the sum to be 2.
        EXPECT_EQ(b.shading + b.blackTransparent, 2);
        EXPECT_EQ(b.decal, v8 ? 0 : 1);  // version 8 keeps no decal
        EXPECT_EQ(b.flip, 3);
        EXPECT_EQ(b.rotation, 270.0f);
        if (!v8) {
            // Saving the loaded copy again shows that nothing the record holds was lost or altered
            // on the way through memory.
            EXPECT_EQ(ReadWholeFile(saveTexture(back, v8, "b.bin")), ReadWholeFile(first));
        }
        Vxi_DeleteTexture(back);
    }
}

TEST_F(Textures, RecordsWithTheImageTable) {
    ResetTextureImageSeam();
    std::string bmp = dir.write("w.bmp", MakeBmpFilled(2, 2, 0x808080));
    int32_t t = Vxi_CreateTexture(bmp.c_str());
    ASSERT_GE(t, 0);
    int32_t image = Vxc_TextureIndex::texture(t)->image;
    // Gives the image the same save number before each of the two saves. The record refers to the
    // image by number, so a different numbering could make equal textures differ in their bytes.
    auto numbered = [&] {
        g_imageIndex.resetSaveNumbers();
        g_imageIndex.numberImage(image);
        g_imageIndex.setCounter(-1);
    };
    numbered();
    std::string first = saveTexture(t, false, "a.bin");
    // The load must not see the numbers of the save just made.
    g_imageIndex.resetSaveNumbers();
    int32_t back = loadTexture(first, false);
    ASSERT_GE(back, 0);
    EXPECT_EQ(Vxc_TextureIndex::texture(back)->image, image);  // the same file shares the entry
    EXPECT_EQ(g_imageIndex.image(image)->count(), 2);
    numbered();
    EXPECT_EQ(ReadWholeFile(saveTexture(back, false, "b.bin")), ReadWholeFile(first));
    Vxi_DeleteTexture(back);
    Vxi_DeleteTexture(t);
    // Each texture held one of the two references, so the entry disappears with the second
    // deletion.
    EXPECT_EQ(g_imageIndex.image(image), nullptr);
}

TEST_F(Textures, LoadedValuesOutOfRangeAreTamedOrRefused) {
    int32_t t = Vxi_CreateTexture("wood.bmp");
    // Writing through this reference goes round the range checks of Vxi_SetTextureInfo, so that
    // bad values get into a file.
    Vxc_Texture& raw = *Vxc_TextureIndex::texture(t);
    // Bad rotation, flip and decal values are replaced by 0 and the texture still loads; a bad
    // projection or axis refuses the whole record. Refused rows have no check function, as there
    // is no slot to look at.
    struct Row {
        const char* name;
        std::function<void(Vxc_Texture&)> set;
        std::function<void(const Vxc_Texture&)> check;
        int32_t result;  // 0: a slot
    } rows[] = {
        {"rotation 300", [](Vxc_Texture& x) { x.rotation = 300; }, [](auto& x) { EXPECT_EQ(x.rotation, 0); }, 0},
        {"rotation -90", [](Vxc_Texture& x) { x.rotation = -90; }, [](auto& x) { EXPECT_EQ(x.rotation, 0); }, 0},
        {"flip -1", [](Vxc_Texture& x) { x.flip = -1; }, [](auto& x) { EXPECT_EQ(x.flip, 0); }, 0},
        {"decal 5", [](Vxc_Texture& x) { x.decal = 5; }, [](auto& x) { EXPECT_EQ(x.decal, 0); }, 0},
        {"projection 9", [](Vxc_Texture& x) { x.projection = 9; }, nullptr, VXE_DAMAGED},
        {"axis -1", [](Vxc_Texture& x) { x.axis = -1; }, nullptr, VXE_DAMAGED},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Vxc_Texture keep = raw;
        r.set(raw);
        std::string p = saveTexture(t, false, "r.bin");
        // The good values go back before the load, so the next row starts from a valid texture and
        // alters one field alone.
        raw = keep;
        int32_t before = LiveTextures();
        int32_t back = loadTexture(p, false);
        if (r.result == 0) {
            ASSERT_GE(back, 0);
            r.check(*Vxc_TextureIndex::texture(back));
            Vxi_DeleteTexture(back);
        } else {
            EXPECT_EQ(back, r.result);
            EXPECT_EQ(LiveTextures(), before);  // nothing left behind
        }
    }
    // Only the first texture's reference is left: the loads that succeeded were deleted again and
    // the refused ones must have kept none.
    EXPECT_EQ(g_images[0].refs, 1);
}

TEST_F(Textures, LoadMapCoversLargeNumbersWithABound) {
    // The first two numbers lie within the bound, the third is one past it and the last is
    // negative.
    for (int32_t number : {40, 1000, Vxc_TextureIndex::kMaxSaveNumber + 1, -5}) {
        SCOPED_TRACE(number);
        std::string p = dir / "n.bin";
        {
            Vxc_KeyedFile f(p.c_str(), "wb", 10);
            f.setVersion(10);
            f.beginRecord(9);
            f.writeInt32(number);
            FakeSave(f, -1);
            // Zeros for the fields after the image. 0 is in range for projection and axis, so only
            // the number at the front can make the load fail.
            for (int32_t i = 0; i < 9; ++i) f.writeInt32(0);
            f.endRecord(9);
            WriteTail(f);
            ASSERT_EQ(f.close(), 0);
        }
        if (number < 0 || number > Vxc_TextureIndex::kMaxSaveNumber) {
            // A damaged record ends the load: the stream is not read on.
            Vxc_KeyedFile f(p.c_str(), "rb", 10);
            f.setVersion(10);
            EXPECT_EQ(Vxc_Texture::loadFile(f), VXE_DAMAGED);
            continue;
        }
        int32_t slot = loadTexture(p, false);
        if (number >= 0 && number <= Vxc_TextureIndex::kMaxSaveNumber) {
            ASSERT_GE(slot, 0);
            // The map filled by the load leads from the number in the file to the new slot, which
            // need not be equal to it.
            EXPECT_EQ(Vxc_TextureIndex::loadSlot(number), slot);
            Vxi_DeleteTexture(slot);
        } else {
            EXPECT_EQ(slot, VXE_DAMAGED);
        }
    }
}

TEST_F(Textures, TexturesLoadedOnOneImageHoldOneReferenceEach) {
    int32_t t = Vxi_CreateTexture("wood.bmp");
    int32_t u = Vxi_CreateTexture("wood.bmp");
    EXPECT_EQ(g_images.size(), 1u);
    EXPECT_EQ(g_images[0].refs, 2);
    // One save of both; the image is acquired once by the load and met again.
    std::string p = dir / "two.bin";
    {
        Vxc_KeyedFile f(p.c_str(), "wb", 10);
        f.setVersion(10);
        // Cleared once for both textures, which is why saveTexture, clearing for every file, is
        // not used here.
        Vxc_TextureIndex::clearNumbers();
        Vxc_TextureIndex::texture(t)->saveFile(f);
        Vxc_TextureIndex::texture(u)->saveFile(f);
        WriteTail(f);
        ASSERT_EQ(f.close(), 0);
    }
    g_images[0].refs = 2;
    Vxc_KeyedFile f(p.c_str(), "rb", 10);
    f.setVersion(10);
    Vxc_TextureIndex::clearNumbers();
    int32_t a = Vxc_Texture::loadFile(f), b = Vxc_Texture::loadFile(f);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Two references from the created textures and one for each loaded one, although both records
    // name the same image.
    EXPECT_EQ(g_images[0].refs, 4);
    Vxi_DeleteTexture(a);
    Vxi_DeleteTexture(b);
    EXPECT_EQ(g_images[0].refs, 2);
    Vxi_DeleteTexture(t);
    EXPECT_EQ(g_images[0].refs, 1);  // the other texture keeps the image
}

// ---- texture shading list -------------------------------------------------------------------

TEST_F(Textures, ShadingListNumbersDistinctImageAndSwitchCombinations) {
    // The list is one shared instance, so it is emptied here and again at the end to keep other
    // tests apart from this one.
    Vxc_TexShadeList& list = Vxc_TexShadeList::instance();
    list.clear();
    int32_t a = Vxi_CreateTexture("a.bmp"), a2 = Vxi_CreateTexture("a.bmp");
    int32_t aShaded = Vxi_CreateTexture("a.bmp");
    int32_t bDecal = Vxi_CreateTexture("dir\\b.bmp");
    int32_t bBlack = Vxi_CreateTexture("dir\\b.bmp");
    Vxi_SetTextureInfo(aShaded, 0, 0, 1, 1, 1, 0, 0);
    Vxi_SetTextureInfo(bDecal, 0, 0, 1, 1, 6, 0, 0);  // decal wins over black
    Vxi_SetTextureInfo(bBlack, 0, 0, 1, 1, 2, 0, 0);
    // A slot without an image, which indexOf must refuse with -1 below.
    int32_t noImage = Vxc_TextureIndex::newSlot();

    // find only looks: it gives 0 for a texture not listed yet, while indexOf adds it and counts
    // from 1.
    EXPECT_EQ(list.find(a), 0);
    EXPECT_EQ(list.indexOf(a), 1);
    // Another texture, but the same image and switches, so it shares entry 1.
    EXPECT_EQ(list.indexOf(a2), 1);
    EXPECT_EQ(list.indexOf(aShaded), 2);
    EXPECT_EQ(list.indexOf(bDecal), 3);
    EXPECT_EQ(list.indexOf(bBlack), 4);
    EXPECT_EQ(list.indexOf(a), 1);
    EXPECT_EQ(list.indexOf(-1), -1);
    EXPECT_EQ(list.indexOf(noImage), -1);
    EXPECT_EQ(list.indexOf(99), -1);
    EXPECT_EQ(list.find(aShaded), 2);
    // Five textures with an image gave four entries, because a and a2 share one.
    EXPECT_EQ(list.entries().size(), 4u);

    // The text sections; the image files land in the folder when the
    // copies are made (the output does once its file is in place).
    dir.write("a.bmp", "A");
    // The image now names a file that exists, so the copy made later has a source. The entries
    // keep their numbers.
    g_images[0].name = dir / "a.bmp";
    std::string out = dir / "scene.txt";
    std::string folder = dir / "maps";
    {
        Vxc_File f(out.c_str(), "wb");
        ASSERT_EQ(list.writeRayText(f, folder.c_str()), 0);
        ASSERT_EQ(f.close(), 0);
    }
    // The first two lines are equal although entry 2 is shaded; shading appears only in the last
    // section, which says one entry follows and names entry 2. The decal entry has M where the
    // black one has B. The backslash in dir\b.bmp counts as a folder separator, leaving b.bmp.
    EXPECT_EQ(ReadWholeFile(out), "#IMAGE 4\n"
                                  "\"" + folder + "/a.bmp\" BMP T M D F\n"
                                  "\"" + folder + "/a.bmp\" BMP T M D F\n"
                                  "\"" + folder + "/b.bmp\" BMP T M M S 0 0 1 255\n"
                                  "\"" + folder + "/b.bmp\" BMP T M B S 0 0 1 255\n"
                                  "#TEXSHADE 1\n2\n");
    // Writing the text only names the copies; makeCopies puts them there.
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.bmp"));
    list.makeCopies();
    EXPECT_EQ(ReadWholeFile(folder + "/a.bmp"), "A");

    // Binary twin: the image section of the first entry.
    {
        Vxc_File f(out.c_str(), "wb");
        ASSERT_EQ(list.writeRayBinary(f), 0);
        ASSERT_EQ(f.close(), 0);
    }
    std::string bin = ReadWholeFile(out);
    // Each text is preceded by its length in four bytes, low byte first: 5 for IMAGE, 5 for a.bmp,
    // 3 for BMP. The explicit size is needed because a plain C string would end at the first zero
    // byte.
    std::string head = std::string("#\5\0\0\0IMAGE\4\0\0\0\5\0\0\0a.bmp\3\0\0\0BMPTMDF", 32);
    EXPECT_EQ(bin.substr(0, head.size()), head);
    std::string tail = std::string("#\x08\0\0\0TEXSHADE\1\0\0\0\2\0\0\0", 21);
    EXPECT_EQ(bin.substr(bin.size() - tail.size()), tail);

    // Without shaded entries no shading section.
    list.clear();
    list.indexOf(a);
    {
        Vxc_File f(out.c_str(), "wb");
        list.writeRayText(f, folder.c_str());
        f.close();
    }
    EXPECT_EQ(ReadWholeFile(out).find("#TEXSHADE"), std::string::npos);
    std::string archive;
    EXPECT_EQ(Vxc_TexShadeList::packFile(archive, "noextension"), -1);
    list.clear();
}

// The folder of a picture's archive is named after the process, so that
// the folder of a run killed while it packed can be told from one in use.
TEST_F(Textures, PackingFolderNamesTheProcess) {
    TempDir tmp;
    const std::string picture = tmp.write("pictures/brick.bmp", std::string(600, 'b'));
    const char* before = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    SetLhaPacker(LhaPackFile);
    std::string archive;
    const int32_t packed = Vxc_TexShadeList::packFile(archive, picture.c_str());
    // The variable is put back before the first ASSERT, so a failure cannot leave later tests with
    // a deleted temporary folder.
    if (before) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_EQ(packed, 0);
    const std::filesystem::path folder = std::filesystem::path(archive).parent_path();
    EXPECT_EQ(folder.parent_path().string(), tmp.path());
    const std::string name = folder.filename().string();
    const std::string stem = "vxpack-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(name.substr(0, stem.size()), stem);
    // Six characters follow the stem. With process 1234 the stem "vxpack-1234-" has 12 characters
    // and the whole name 18.
    EXPECT_EQ(name.size(), stem.size() + 6);
    EXPECT_TRUE(std::filesystem::is_regular_file(archive));
    // packFile leaves its folder to the caller, so the test removes it.
    std::filesystem::remove_all(folder);
}

// One rule for the temporary folder, which the host follows too
// (Vxi_GetTemporaryFolder): $TMPDIR where it is a folder the engine can
// name, that this user may write in and whose disk has room, else /tmp,
// else /var/tmp. The archives of pictures are made there.
TEST_F(Textures, PicturesArePackedInTheTemporaryFolderOfTheOneRule) {
    TempDir tmp;
    const std::string picture = tmp.write("pictures/brick.bmp", std::string(600, 'b'));
    // Works out the fallback as the rule does, so the test also runs where /tmp cannot be written.
    const std::string system = ::access("/tmp", W_OK | X_OK) == 0 ? "/tmp" : "/var/tmp";
    // A folder mounted read-only over itself, and a small disk filled up
    // (where mounting is allowed).
    struct Mounts {
        // Mount points to undo, one entry for each mount that succeeded.
        std::vector<std::string> points;
        ~Mounts() {
            // Runs on early returns from ASSERT as well. As the object is declared after tmp it is
            // destroyed first, so the folders are unmounted before tmp goes. MNT_DETACH unmounts
            // even while something still uses the mount.
            for (const std::string& p : points) ::umount2(p.c_str(), MNT_DETACH);
        }
    } mounts;
    const std::string readOnly = tmp.mkdirs("read-only"), full = tmp.mkdirs("full");
    // Binding the folder onto itself makes it a mount of its own. The read-only flag takes effect
    // with the remount that follows, and on this folder alone.
    bool mounted = ::mount(readOnly.c_str(), readOnly.c_str(), nullptr, MS_BIND, nullptr) == 0;
    // Noted at once, so this mount is undone even if one of the next two fails.
    if (mounted) mounts.points.push_back(readOnly);
    mounted = mounted && ::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    mounted = mounted && ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (mounted) {
        mounts.points.push_back(full);
        FILE* filler = std::fopen((full + "/filler").c_str(), "wb");
        const std::string block(4096, 'f');
        // Writes until the disk is full. The flush after each block matters: stdio would otherwise
        // buffer the data and report success after space had run out.
        while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        if (filler) std::fclose(filler);
    }
    struct Row {
        const char* what;
        std::string tmpdir;  // empty: unset
        std::string folder;
    };
    // A usable folder comes back in tidy form, so "//own/./" under tmp becomes "/own". The
    // unusable ones, missing, a plain file or not expressible in CP932, fall back to the system
    // folder.
    std::vector<Row> rows = {{"unset", "", system},
                             {"a folder", tmp.mkdirs("own"), tmp / "own"},
                             {"a folder named untidily", tmp.path() + "//own/./", tmp / "own"},
                             {"missing", tmp / "gone", system},
                             {"a file", tmp.write("file", "x"), system},
                             {"a name CP932 lacks", tmp.mkdirs("t\xC3\xABmp"), system}};
    if (mounted) {
        rows.push_back({"read-only", readOnly, system});
        rows.push_back({"full", full, system});
    }
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    SetLhaPacker(LhaPackFile);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.tmpdir.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", row.tmpdir.c_str(), 1);
        char* name = nullptr;
        int32_t error = -1;
        const int32_t found = Vxi_GetTemporaryFolder(&name, &error);
        // Copied before the string is freed; the null test keeps a failed call from building a
        // std::string from null.
        const std::string folder = name ? name : "";
        Vxi_FreeString(name);
        std::string archive;
        const int32_t packed = Vxc_TexShadeList::packFile(archive, picture.c_str());
        // Put back on every pass and ahead of the checks, since ASSERT_EQ may leave the test in
        // the middle of the loop.
        if (before) ::setenv("TMPDIR", kept.c_str(), 1);
        else ::unsetenv("TMPDIR");
        EXPECT_EQ(found, 0);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(folder, row.folder);
        ASSERT_EQ(packed, 0);
        const std::filesystem::path made = std::filesystem::path(archive).parent_path();
        // The packer must choose the same folder that the API call reported for this row.
        EXPECT_EQ(made.parent_path().string(), row.folder);
        EXPECT_TRUE(std::filesystem::is_regular_file(archive));
        std::filesystem::remove_all(made);
    }
    // Comes after the loop, so the rows that need no mount have been checked even when the test is
    // reported as skipped.
    if (!mounted) GTEST_SKIP() << "no folder can be mounted here (needs root): read-only and full not tried";
}

// ---- exports --------------------------------------------------------------------------------

TEST_F(Textures, ExportFailureCodes) {
    makeModel(2);
    g_parts.push_back({0, {}});
    int32_t t = Vxi_CreateTexture("a.bmp");
    // The last slot serves as a valid index without a texture. The next line makes sure it is
    // empty, as the table might have been filled up to its end.
    int32_t empty = Vxc_TextureIndex::slotCount() - 1;
    ASSERT_EQ(Vxc_TextureIndex::texture(empty), nullptr);
    char* text = nullptr;
    int32_t i = 0;
    float x = 0;
    // The rows run in order on shared state. Those expecting 0 do change it: "zero size" leaves
    // projection 4 with sizes of 0, and "mode 0" turns the mode off, as the checks after the loop
    // expect.
    struct Row {
        const char* name;
        std::function<int32_t()> call;
        int32_t code;
    } rows[] = {
        {"create, file not loadable", [] { return Vxi_CreateTexture("missing.bmp"); }, VXE_DAMAGED},
        {"create, no name", [] { return Vxi_CreateTexture(nullptr); }, VXE_DAMAGED},
        {"delete -1", [] { return Vxi_DeleteTexture(-1); }, VXE_BAD_INDEX},
        {"delete beyond", [] { return Vxi_DeleteTexture(1000); }, VXE_BAD_INDEX},
        {"delete empty slot", [=] { return Vxi_DeleteTexture(empty); }, 0},
        {"info of an empty slot", [=] { return Vxi_SetTextureInfo(empty, 0, 0, 1, 1, 0, 0, 0); }, VXE_BAD_INDEX},
        {"projection 8", [=] { return Vxi_SetTextureInfo(t, 8, 0, 1, 1, 0, 0, 0); }, -2002},
        {"projection -1", [=] { return Vxi_SetTextureInfo(t, -1, 0, 1, 1, 0, 0, 0); }, -2002},
        {"axis 4", [=] { return Vxi_SetTextureInfo(t, 0, 4, 1, 1, 0, 0, 0); }, -2003},
        {"axis 3", [=] { return Vxi_SetTextureInfo(t, 0, 3, 1, 1, 0, 0, 0); }, 0},
        {"negative repeat", [=] { return Vxi_SetTextureInfo(t, 0, 0, -1, 1, 0, 0, 0); }, -2004},
        {"negative size, planar", [=] { return Vxi_SetTextureInfo(t, 4, 0, 1, -1, 0, 0, 0); }, -2006},
        {"negative size, box", [=] { return Vxi_SetTextureInfo(t, 7, 0, -1, 1, 0, 0, 0); }, -2004},
        {"zero size", [=] { return Vxi_SetTextureInfo(t, 4, 0, 0, 0, 0, 0, 0); }, 0},
        {"mode 2", [] { return Vxi_SetTextureMode(2); }, -2001},
        {"mode 0", [] { return Vxi_SetTextureMode(0); }, 0},
        {"get info, empty", [&] { return Vxi_GetTextureInfo(empty, &i, &i, &x, &x, &i, &i, &x); }, VXE_BAD_INDEX},
        {"file name, empty", [&] { return Vxi_GetTextureFilename(empty, &text); }, VXE_BAD_INDEX},
        {"change image, bad", [] { return Vxi_ChangeTextureImage(-1, "b.bmp"); }, VXE_BAD_INDEX},
        {"change image, unloadable", [=] { return Vxi_ChangeTextureImage(t, "missing.bmp"); }, VXE_DAMAGED},
        {"shape texture, model", [] { return Vxi_GetShapeTexture(1, 0); }, VXE_BAD_INDEX},
        {"shape texture, shape", [] { return Vxi_GetShapeTexture(0, 2); }, VXE_BAD_POSITION},
        {"set shape, texture", [=] { return Vxi_SetShapeTexture(0, 0, empty); }, VXE_BAD_INDEX},
        {"set shape, model", [=] { return Vxi_SetShapeTexture(-1, 0, t); }, VXE_BAD_INDEX},
        {"calc shape, shape", [] { return Vxi_CalcShapeTexture(0, -1); }, VXE_BAD_POSITION},
        {"remove shape, model", [] { return Vxi_RemoveShapeTexture(3, 0); }, VXE_BAD_INDEX},
        {"backup shape, shape", [] { return Vxi_BackupShapeTexture(0, 5); }, VXE_BAD_POSITION},
        {"restore shape, model", [] { return Vxi_RestoreShapeTexture(7, 0, 1); }, VXE_BAD_INDEX},
        {"face, position", [=] { return Vxi_SetPrimitiveTexture(0, 0, 1, t); }, VXE_BAD_POSITION},
        {"face, texture", [=] { return Vxi_SetPrimitiveTexture(0, 0, 0, empty); }, VXE_BAD_INDEX},
        {"face get, shape", [] { return Vxi_GetPrimitiveTexture(0, 9, 0); }, VXE_BAD_POSITION},
        {"face calc, model", [] { return Vxi_CalcPrimitiveTexture(-1, 0, 0); }, VXE_BAD_INDEX},
        {"face remove, face", [] { return Vxi_RemovePrimitiveTexture(0, 0, -1); }, VXE_BAD_POSITION},
        {"face backup, face", [] { return Vxi_BackupPrimitiveTexture(0, 0, 3); }, VXE_BAD_POSITION},
        {"face restore, face", [] { return Vxi_RestorePrimitiveTexture(0, 0, 3, 0); }, VXE_BAD_POSITION},
        {"parts, bad", [=] { return Vxi_SetPartsTexture(5, t); }, VXE_BAD_INDEX},
        {"parts, texture", [=] { return Vxi_SetPartsTexture(0, empty); }, VXE_BAD_INDEX},
        {"calc parts", [] { return Vxi_CalcPartsTexture(-1); }, VXE_BAD_INDEX},
        {"remove parts", [] { return Vxi_RemovePartsTexture(1); }, VXE_BAD_INDEX},
        {"clear unloaded", [] { return Vxi_ClearUnloadedTexture(1); }, VXE_BAD_INDEX},
        {"backup parts", [] { return Vxi_BackupPartsTexture(1); }, VXE_BAD_INDEX},
        {"restore parts", [] { return RestorePartsTexture(-3, 1); }, VXE_BAD_INDEX},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A value none of the rows expects, so a call that fails to set the error code is noticed,
        // even where the code should be 0.
        g_lastErrorCode = 12345;
        EXPECT_EQ(r.call(), r.code);
        EXPECT_EQ(g_lastErrorCode, r.code);
    }
    // Failing calls changed nothing.
    int32_t proj = -1, axis = -1, sw = -1, flip = -1, mode = -1;
    float sx = 0, sy = 0, rot = -1;
    ASSERT_EQ(Vxi_GetTextureInfo(t, &proj, &axis, &sx, &sy, &sw, &flip, &rot), 0);
    // Left by "zero size", the last row that set the texture's values successfully; the refused
    // rows must not show.
    EXPECT_EQ(proj, 4);
    EXPECT_EQ(sx, 0.0f);
    EXPECT_EQ(S(0, 0).texture, -1);
    Vxi_GetTextureMode(&mode);
    EXPECT_EQ(mode, 0);
    // The refused change to missing.bmp kept the old image name.
    EXPECT_EQ(g_images[0].name, "a.bmp");
    VxStrFree(text);
}

TEST_F(Textures, HandedOverIndicesAreNeverHeldTwice) {
    makeModel(3);
    int32_t t = Vxi_CreateTexture("a.bmp");
    ASSERT_EQ(Vxi_SetShapeTexture(0, 0, t), 0);
    EXPECT_EQ(S(0, 0).texture, t);
    EXPECT_EQ(S(0, 0).mark, 1);
    // The same texture again: kept.
    ASSERT_EQ(Vxi_SetShapeTexture(0, 0, t), 0);
    // Setting the held texture again must neither copy nor delete it.
    EXPECT_EQ(S(0, 0).texture, t);
    // Another shape and a face get copies of the held texture.
    ASSERT_EQ(Vxi_SetShapeTexture(0, 1, t), 0);
    ASSERT_EQ(Vxi_SetPrimitiveTexture(0, 2, 0, t), 0);
    int32_t copy = S(0, 1).texture, faceCopy = Vxi_GetPrimitiveTexture(0, 2, 0);
    EXPECT_NE(copy, t);
    EXPECT_NE(faceCopy, t);
    EXPECT_NE(faceCopy, copy);
    // The original and its two copies each hold a reference to the one image.
    EXPECT_EQ(g_images[0].refs, 3);
    ASSERT_EQ(Vxi_RemoveShapeTexture(0, 0), 0);
    // Removing frees the shape's own slot only. The copy on the other shape is independent and
    // stays.
    EXPECT_EQ(Vxc_TextureIndex::texture(t), nullptr);
    EXPECT_NE(Vxc_TextureIndex::texture(copy), nullptr);
    EXPECT_EQ(S(0, 0).calls.back(), "rebuild 1 3 0");
    ASSERT_EQ(Vxi_RemovePrimitiveTexture(0, 2, 0), 0);
    EXPECT_EQ(Vxc_TextureIndex::texture(faceCopy), nullptr);
    EXPECT_EQ(g_images[0].refs, 1);
}

TEST_F(Textures, PartsTextureGoesToTheFirstShapeWithCopiesForTheRest) {
    makeModel(3);  // model 0 on parts 0
    makeModel(1);  // model 1 on parts 2, a grandchild
    // Parts 0 holds model 0 and has children 1 and 3. Parts 1 has no model but leads to parts 2
    // with model 1; parts 3 has neither model nor children.
    g_parts = {{0, {1, 3}}, {-1, {2}}, {1, {}}, {-1, {}}};
    int32_t t = Vxi_CreateTexture("a.bmp");
    ASSERT_EQ(Vxi_SetPartsTexture(0, t), 0);
    EXPECT_EQ(S(0, 0).texture, t);
    std::vector<int32_t> held = {S(0, 0).texture, S(0, 1).texture, S(0, 2).texture, S(1, 0).texture};
    std::sort(held.begin(), held.end());
    // Once sorted, equal neighbours would make unique return an earlier end, so this holds only if
    // the four slots differ.
    EXPECT_EQ(std::unique(held.begin(), held.end()), held.end());
    EXPECT_GE(held.front(), 0);
    // Copies made for parts that hold no shape do not stay behind.
    EXPECT_EQ(LiveTextures(), 4);
    // Again: the first shape keeps its texture, the others get new copies.
    ASSERT_EQ(Vxi_SetPartsTexture(0, t), 0);
    EXPECT_EQ(S(0, 0).texture, t);
    // Still four, so the copies from the first call were deleted when the new ones replaced them.
    EXPECT_EQ(LiveTextures(), 4);

    // Projection over the subtree: frames accumulated down to each model.
    ASSERT_EQ(Vxi_CalcPartsTexture(0), 0);
    EXPECT_EQ(S(0, 1).calls.back(), "calc 0 0.000000");
    EXPECT_EQ(S(1, 0).calls.back(), "calc 0 3.000000");  // parts 1 at x 1, parts 2 at x 2

    // Backup visits each model once; restore passes the switch on.
    g_parts[3].model = 0;
    // Model 0 now hangs from parts 0 and parts 3, so a walk that did not mark visited models would
    // back it up twice.
    ASSERT_EQ(Vxi_BackupPartsTexture(0), 0);
    EXPECT_EQ(std::count(S(0, 0).calls.begin(), S(0, 0).calls.end(), "backup"), 1);
    ASSERT_EQ(Vxi_RestorePartsTexture(0, 5), 0);
    // Any switch other than 0 arrives as 1: 5 was passed in.
    EXPECT_EQ(S(1, 0).calls.back(), "restore 1");

    // A texture slot emptied behind the shapes' backs is dropped from them.
    Vxi_DeleteTexture(S(1, 0).texture);
    ASSERT_EQ(Vxi_ClearUnloadedTexture(0), 0);
    EXPECT_EQ(S(1, 0).texture, -1);
    EXPECT_EQ(S(0, 1).texture >= 0, true);
    ASSERT_EQ(Vxi_RemovePartsTexture(0), 0);
    EXPECT_EQ(LiveTextures(), 0);
    // With every slot gone the image must have no references left either.
    EXPECT_EQ(g_images[0].refs, 0);
}

TEST_F(Textures, ShapeAndFaceProjectionRebuildInOrder) {
    makeModel(1);
    int32_t t = Vxi_CreateTexture("a.bmp");
    ASSERT_EQ(Vxi_CalcShapeTexture(0, 0), 0);
    EXPECT_TRUE(S(0, 0).calls.empty());  // no texture: nothing to do
    Vxi_SetShapeTexture(0, 0, t);
    S(0, 0).selected = 1;
    ASSERT_EQ(Vxi_CalcShapeTexture(0, 0), 0);
    // The whole log is compared, so order counts: one rebuild before the projection and another,
    // with different arguments, after it.
    EXPECT_EQ(S(0, 0).calls, (std::vector<std::string>{"rebuild 3 3 0", "calcInShape", "rebuild 1 1 0"}));

    int32_t f = Vxi_CreateTexture("b.bmp");
    Vxi_SetTextureInfo(f, 0, 0, 2, 2, 0, 2, 0);
    ASSERT_EQ(Vxi_SetPrimitiveTexture(0, 0, 0, f), 0);
    ASSERT_EQ(Vxi_CalcPrimitiveTexture(0, 0, 0), 0);
    // Corner 2 lies at the far end of the face's bounds, so u is 1 times the two repeats.
    EXPECT_NEAR(S(0, 0).faces[0]->texCoord(2).x, 2.0f, 1e-6);  // two repeats over its own bounds
    ASSERT_EQ(Vxi_BackupPrimitiveTexture(0, 0, 0), 0);
    // The backup is a slot of its own, so later changes to the face's texture do not reach it.
    int32_t kept = S(0, 0).faces[0]->backupTextureIndex();
    EXPECT_NE(kept, f);
    ASSERT_EQ(Vxi_RestorePrimitiveTexture(0, 0, 0, 0), 0);
    // Restoring with switch 0 drops the backup slot and leaves the face with its current texture
    // f.
    EXPECT_EQ(Vxc_TextureIndex::texture(kept), nullptr);
    EXPECT_EQ(Vxi_GetPrimitiveTexture(0, 0, 0), f);
}

TEST_F(Textures, ImageFileNamesAndUnloadedImages) {
    int32_t a = Vxi_CreateTexture("a.bmp");
    int32_t b = Vxi_CreateTexture("b.bmp");
    int32_t c = Vxi_CreateTexture("c.bmp");
    // Images are numbered in order of creation, so 1 and 2 belong to textures b and c.
    g_images[1].loaded = false;
    g_images[2].loaded = false;
    char* name = nullptr;
    EXPECT_EQ(Vxi_GetTextureFilename(a, &name), 0);
    EXPECT_STREQ(name, "a.bmp");
    // The walk returns the texture slot and hands out the image name. At the end it gives -1 and
    // an empty name, and calling the first function again starts over.
    EXPECT_EQ(Vxi_GetUnloadedImageTop(&name), b);
    EXPECT_STREQ(name, "b.bmp");
    EXPECT_EQ(Vxi_GetUnloadedImageNext(&name), c);
    EXPECT_EQ(Vxi_GetUnloadedImageNext(&name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(Vxi_GetUnloadedImageTop(&name), b);
    VxStrFree(name);

    // One reference: the image is reloaded in place; shared: the texture moves.
    EXPECT_EQ(Vxi_ChangeTextureImage(a, "a2.bmp"), 0);
    EXPECT_EQ(g_images[0].name, "a2.bmp");
    int32_t d = Vxi_CreateTexture("a2.bmp");
    // Texture d shares image 0 with a, so renaming in place would change a as well. It moves to a
    // new entry, index 3 after a, b and c, and that index is the result.
    EXPECT_EQ(Vxi_ChangeTextureImage(d, "e.bmp"), 3);
    EXPECT_EQ(Vxc_TextureIndex::texture(d)->image, 3);
    EXPECT_EQ(g_images[0].refs, 1);
}

// ---- drawing ------------------------------------------------------------------------------------

TEST_F(Textures, BindingATexturedFaceOnTheRecordingBackEnd) {
    // The engine's own image table with a 2 x 2 colour-index picture.
    ResetTextureImageSeam();
    // Installed before the texture is created, so the calls of the first upload are recorded too.
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    std::string bmp = dir.write("p.bmp", MakeBmpIndexed(2, 2, 8, {0x000000, 0xFF8000}, {0, 1, 1, 0}));
    int32_t t = Vxi_CreateTexture(bmp.c_str());
    ASSERT_GE(t, 0);
    const Vxc_TexImage* img = ImageSeam().texImage(Vxc_TextureIndex::texture(t)->image);
    ASSERT_NE(img, nullptr);
    // Every colour-index upload leaves colour mapping off behind it.
    std::vector<std::string> maps = rec.lines(gl::GlOp::PixelTransferi);
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.back(), "PixelTransferi MAP_COLOR 0");

    Vxi_SetTextureInfo(t, 0, 0, 1, 1, 2, 0, 0);  // black as transparent, unlit
    auto face = Square();
    face->setTexture(t);
    face->recalcTexture();
    EngineState.currentWindow = 3;
    // Drops the calls made by loading, so that the positions searched below belong to drawing.
    rec.clear();
    face->bindForDraw(0, -1);
    face->drawFill();
    face->bindForDraw(1, -1);
    std::vector<std::string> l = rec.lines();
    // Gives the position of a recorded line, or l.size() if it is absent. Being below l.size()
    // therefore means the call was made.
    auto at = [&](const std::string& s) { return static_cast<std::size_t>(std::find(l.begin(), l.end(), s) - l.begin()); };
    std::size_t bind = 0;
    while (bind < rec.size() && rec[bind].op != gl::GlOp::BindTexture) ++bind;
    ASSERT_LT(bind, rec.size());
    EXPECT_EQ(rec[bind].args, (std::vector<double>{GL_TEXTURE_2D, double(img->textureName())}));
    EXPECT_LT(at("TexEnvi TEXTURE_ENV TEXTURE_ENV_MODE MODULATE"), l.size());
    EXPECT_LT(at("AlphaFunc GREATER 0"), l.size());
    EXPECT_LT(at("Enable TEXTURE_2D"), l.size());
    EXPECT_LT(at("Hint PERSPECTIVE_CORRECTION_HINT NICEST"), l.size());
    EXPECT_LT(at("TexParameteri TEXTURE_2D TEXTURE_WRAP_S REPEAT"), l.size());  // uploaded again with alpha
    EXPECT_EQ(rec.lines(gl::GlOp::PixelTransferi).back(), "PixelTransferi MAP_COLOR 0");
    EXPECT_EQ(rec.lines(gl::GlOp::CallList).front(), "CallList 1001");  // the unlit texture material
    std::size_t draw = 0;
    while (draw < l.size() && l[draw].rfind("DrawElements", 0) != 0) ++draw;
    // The texture must be bound before the elements are drawn, or the face would be drawn with
    // whatever was bound earlier.
    EXPECT_LT(bind, draw);
    EXPECT_LT(at("EnableClientState TEXTURE_COORD_ARRAY"), draw);

    // Decal only: the decal environment.
    Vxi_SetTextureInfo(t, 0, 0, 1, 1, 4, 0, 0);
    rec.clear();
    Vxc_TextureIndex::bind(t);
    EXPECT_EQ(rec.lines(gl::GlOp::TexEnvi), (std::vector<std::string>{"TexEnvi TEXTURE_ENV TEXTURE_ENV_MODE DECAL"}));

    // Texturing off: mode 0, no texture, an image without pixels.
    int32_t unloaded = Vxc_TextureIndex::newSlot();
    // An index one past the only image, so the slot names an image that is not there.
    Vxc_TextureIndex::texture(unloaded)->image = Vxc_TextureIndex::texture(t)->image + 1;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        int32_t which = step == 0 ? t : step == 1 ? -1 : unloaded;
        Vxi_SetTextureMode(1);
        // Puts texturing in force first, so that the next bind has something to turn off;
        // otherwise it would issue nothing.
        Vxc_TextureIndex::bind(t);  // a texture in force before
        Vxi_SetTextureMode(step == 0 ? 0 : 1);
        rec.clear();
        Vxc_TextureIndex::bind(which);
        EXPECT_EQ(rec.count(gl::GlOp::BindTexture), 0u);
        EXPECT_EQ(rec.lines(gl::GlOp::Disable), (std::vector<std::string>{"Disable TEXTURE_2D", "Disable ALPHA_TEST"}));
        // Untextured after untextured: the state is in force, nothing is issued.
        rec.clear();
        Vxc_TextureIndex::bind(-1);
        EXPECT_EQ(rec.size(), 0u);
    }
    // This index was written by hand without taking a reference, so it is cleared before the slot
    // is disposed of.
    Vxc_TextureIndex::texture(unloaded)->image = -1;
    // TearDown detaches only faces kept in g_models; this one is local and has to let go of the
    // texture here.
    face->setTexture(-1);
}

}  // namespace
