// VRML anchors and inlines of models and shapes, their records, and the
// VRML setting exports.
#include <gtest/gtest.h>

#include <string>

#include "base/file.h"
#include "base/keyed_file.h"
#include "platform/cp932.h"
#include "base/state.h"
#include "scene/anchor.h"
#include "base/boundary.h"
#include "scene/inline.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/shape.h"
#include "scene/vrml_settings.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Drops every message it is handed. The tests read return codes and g_lastErrorCode instead, so
// the refusals they provoke on purpose need no reader.
void Quiet(const char*, const char*, void*) {}

// Gives each test one parts under the root that shows one model holding a single box. Shape
// position 0 is therefore the only valid one until a test pastes another. The members a and b
// receive the strings that the getters hand out.
class Anchors : public ::testing::Test {
protected:
    // The handler goes in before the engine starts, so messages raised during the start are
    // dropped too. The parts must show the model, because the parts calls reach an anchor or
    // inline through it.
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        parts = Vxi_CreateChildParts(0);
        model = Vxi_CreateModel();
        ASSERT_EQ(Vxi_AddModel(parts, model), 0);
        ASSERT_EQ(Vxi_CreateShape(model, kShapeBox), 0);
    }
    // The strings go back while the engine is still running, and the handler is removed last so
    // that messages raised while it shuts down are still dropped.
    void TearDown() override {
        Vxi_FreeString(a);
        Vxi_FreeString(b);
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    int32_t parts = -1, model = -1;
    char* a = nullptr;
    char* b = nullptr;
};

TEST_F(Anchors, SetGetAndDeleteThroughPartsAndShapes) {
    const std::string desc40(40, 'd');
    EXPECT_EQ(Vxi_SetPartsAnchor(parts, desc40.c_str(), "http://example.org/"), 0);
    ASSERT_EQ(Vxi_GetPartsAnchor(parts, &a, &b), 0);
    // The description keeps 30 of its 40 bytes. The second argument passes through uncut, being
    // well under its own limit.
    EXPECT_EQ(std::string(a), desc40.substr(0, 30));
    EXPECT_EQ(std::string(b), "http://example.org/");
    // An anchor set through the parts lands on the model that the parts shows. The mask keeps
    // other content bits out of the comparison.
    EXPECT_EQ(ModelAt(model)->contentFlags(1) & kContentAnchor, kContentAnchor);
    // Missing texts become empty; the anchor stays the same object.
    EXPECT_EQ(Vxi_SetPartsAnchor(parts, nullptr, nullptr), 0);
    // The result is 0, not -1: an anchor whose two texts are empty still exists for the getter.
    // Only the deletion below makes it report -1.
    ASSERT_EQ(Vxi_GetPartsAnchor(parts, &a, &b), 0);
    EXPECT_EQ(std::string(a) + std::string(b), "");
    EXPECT_EQ(Vxi_DeletePartsAnchor(parts), 0);
    EXPECT_EQ(Vxi_GetPartsAnchor(parts, &a, &b), -1);
    EXPECT_EQ(g_lastErrorCode, -1);

    // A url of 300 bytes keeps 255, never half a character.
    const std::string url = std::string(254, 'u') + Sjis("扉") + std::string(44, 'v');
    EXPECT_EQ(Vxi_SetShapeAnchor(model, 0, "", url.c_str()), 0);
    ASSERT_EQ(Vxi_GetShapeAnchor(model, 0, &a, &b), 0);
    // The u's fill 254 bytes and the character takes bytes 255 and 256. Cutting at 255 would keep
    // only its first byte, so the whole character goes and 254 bytes remain.
    EXPECT_EQ(std::string(b), std::string(254, 'u'));
    EXPECT_EQ(Vxi_DeleteShapeAnchor(model, 0), 0);
    EXPECT_EQ(Vxi_GetShapeAnchor(model, 0, &a, &b), -1);

    // Starts at 7 so that the 0 afterwards shows the failing getter writing the flag itself.
    int32_t flag = 7;
    EXPECT_EQ(Vxi_GetShapeInline(model, 0, &a, &flag), -1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Vxi_SetShapeInline(model, 0, "knob.wrl", 0), 0);
    ASSERT_EQ(Vxi_GetShapeInline(model, 0, &a, &flag), 0);
    EXPECT_EQ(std::string(a), "knob.wrl");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Vxi_DeleteShapeInline(model, 0), 0);
    EXPECT_EQ(Vxi_SetPartsInline(parts, "door.wrl", 1), 0);
    ASSERT_EQ(Vxi_GetPartsInline(parts, &a, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Vxi_DeletePartsInline(parts), 0);
    EXPECT_EQ(Vxi_GetPartsInline(parts, &a, &flag), -1);
    // A new inline has its export flag at 1. The 0 read back from the shape above can therefore
    // only come from the value that was set.
    EXPECT_EQ(Vxc_Inline().exportFlag(), 1);

    // This parts is never given a model, so an anchor set through it has nowhere to go and is
    // refused like a bad index.
    int32_t bare = Vxi_CreateChildParts(0);
    // The calls run while the array is being built, from top to bottom. Here -3 answers a bad
    // shape position (the box is at 0, so 1 is one past the end) and -2 a parts or model that
    // cannot be used.
    struct {
        int32_t got, want;
    } const failures[] = {
        {Vxi_SetShapeAnchor(model, -1, "d", "u"), -3},
        {Vxi_SetShapeAnchor(model, 1, "d", "u"), -3},
        {Vxi_SetShapeInline(99, 0, "u", 1), -2},
        {Vxi_SetPartsAnchor(bare, "d", "u"), -2},  // shows no model
        {Vxi_GetPartsInline(99, &a, &flag), -2},
        {Vxi_DeletePartsAnchor(-1), -2},
    };
    for (const auto& f : failures) EXPECT_EQ(f.got, f.want);
}

TEST_F(Anchors, CopiesOfModelsAndShapesCarryTheirOwnAnchorsAndInlines) {
    ASSERT_EQ(Vxi_SetShapeAnchor(model, 0, "knob", "http://example.org/knob"), 0);
    ASSERT_EQ(Vxi_SetPartsInline(parts, "door.wrl", 0), 0);
    ASSERT_EQ(Vxi_CopyShapeToBuffer(model, 0), 0);
    // The paste answers with the position of the new shape, 1, behind the box at 0.
    ASSERT_EQ(Vxi_PasteShapeFromBuffer(model), 1);
    // Changes the pasted shape only. If both shapes shared one anchor, the read of shape 0 below
    // would give "copy" instead of "knob".
    ASSERT_EQ(Vxi_SetShapeAnchor(model, 1, "copy", "x"), 0);
    ASSERT_EQ(Vxi_GetShapeAnchor(model, 0, &a, &b), 0);
    EXPECT_EQ(std::string(a), "knob");

    Vxc_Model copy;
    ASSERT_EQ(copy.copyFrom(*ModelAt(model)), 0);
    ASSERT_NE(copy.inlineNode(), nullptr);
    EXPECT_NE(copy.inlineNode(), ModelAt(model)->inlineNode());
    EXPECT_EQ(std::string(copy.inlineNode()->url()), "door.wrl");
    // The source was given 0 and a new inline starts at 1, so 0 here shows that the flag was
    // copied and not left at its default.
    EXPECT_EQ(copy.inlineNode()->exportFlag(), 0);
}

TEST_F(Anchors, InlinesCountOnlyWithAUrlAndTheOptionBit) {
    Vxc_Inline in;
    // The option word is global, so it is kept here and put back at the end. The checks in between
    // are all EXPECT, which lets a failing test still reach that line.
    const int32_t saved = VrmlOptionWord;
    EXPECT_EQ(VrmlOptionWord, 0xBBEE);  // the initial word has the inline bit
    EXPECT_EQ(in.inForce(), 0);
    in.setUrl("a.wrl");
    EXPECT_EQ(in.inForce(), 1);
    // Clears one bit and leaves the others: 0xBBEE becomes 0xBB6E. The url is still set, so the
    // bit alone decides the result.
    VrmlOptionWord = 0xBBEE & ~0x80;
    EXPECT_EQ(in.inForce(), 0);
    VrmlOptionWord = saved;
}

// ---- records ---------------------------------------------------------------------------------

class AnchorRecords : public Anchors {
protected:
    // Writes one object as a record of the given version, with version 8 going through its own
    // save method. A negative result of the save is returned at once; otherwise the result of
    // close counts, so a failure on closing is seen too.
    template <class T>
    int32_t Save(const T& object, int32_t version, const std::string& name = "r.rec") {
        Vxc_KeyedFile f((dir / name).c_str(), "wb", 10);
        f.setVersion(version);
        int32_t rc = version == 8 ? object.saveFileV8(f) : object.saveFile(f);
        return rc < 0 ? rc : f.close();
    }
    // Puts the bytes into a file and reads them back as a T. One loadFile serves both layouts and
    // is told which by the version set on the file. On success the caller owns the object in out
    // and deletes it.
    template <class T>
    int32_t Load(const std::string& bytes, int32_t version, T*& out) {
        dir.write("in.rec", bytes);
        Vxc_KeyedFile f((dir / "in.rec").c_str(), "rb", 10);
        f.setVersion(version);
        return T::loadFile(f, out);
    }
    TempDir dir;
};

TEST_F(AnchorRecords, EmptyUrlsAreSavedAsNoneAndEveryCutIsRefused) {
    Vxc_Anchor noUrl;
    noUrl.setDescription("only a description");
    Vxc_Inline noInline;
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(Save(noUrl, version), 0);
        // A non-null address that is never followed. Null afterwards shows that the load cleared
        // the pointer itself.
        Vxc_Anchor* anchor = reinterpret_cast<Vxc_Anchor*>(1);
        ASSERT_EQ(Load(ReadWholeFile(dir / "r.rec"), version, anchor), 0);
        EXPECT_EQ(anchor, nullptr);
        ASSERT_EQ(Save(noInline, version), 0);
        Vxc_Inline* in = reinterpret_cast<Vxc_Inline*>(1);
        ASSERT_EQ(Load(ReadWholeFile(dir / "r.rec"), version, in), 0);
        EXPECT_EQ(in, nullptr);
    }
    // The loop ends with version 8 and saves the inline after the anchor, so r.rec now holds the
    // empty inline in that layout.
    EXPECT_EQ(ReadWholeFile(dir / "r.rec"), std::string("\xff\xff\xff\xff", 4));  // version 8: -1 alone

    Vxc_Anchor full;
    full.setDescription("door");
    full.setUrl("http://example.org/door");
    ASSERT_EQ(Save(full, 10), 0);
    const std::string whole = ReadWholeFile(dir / "r.rec");
    // Tries every third length from the empty file upwards. The bound leaves out cuts that lose 8
    // bytes or fewer, so each one tried loses more than that.
    for (std::size_t n = 0; n + 8 < whole.size(); n += 3) {
        Vxc_Anchor* anchor = nullptr;
        EXPECT_LT(Load(whole.substr(0, n), 10, anchor), 0) << n;
        EXPECT_EQ(anchor, nullptr);
    }
}

// Texts longer than their fields (written by another program) keep their
// beginning; lengths beyond the record are damaged.
TEST_F(AnchorRecords, LongStoredTextsAreCutAndImpossibleLengthsRefused) {
    {
        // The record is written by hand because the setters would already shorten these texts.
        // Each string carries its length in front, and three reserved numbers close the record.
        Vxc_File f((dir / "long.rec").c_str(), "wb");
        f.writeString(std::string(40, 'd'));
        f.writeString(std::string(300, 'u'));
        const int32_t reserved[3] = {-1, -1, -1};
        f.writeInt32s(reserved, 3);
        ASSERT_EQ(f.close(), 0);
    }
    std::string bytes = ReadWholeFile(dir / "long.rec");
    Vxc_Anchor* anchor = nullptr;
    ASSERT_EQ(Load(bytes, 8, anchor), 0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(std::string(anchor->description()), std::string(30, 'd'));
    EXPECT_EQ(std::string(anchor->url()), std::string(255, 'u'));
    delete anchor;
    // The length is stored lowest byte first, so 40 is 28 00 00 00 and the fourth byte is the
    // highest. The pointer still holds the deleted address here; the refused load has to replace
    // it with null.
    bytes[3] = 0x40;  // description length 0x40000028
    EXPECT_EQ(Load(bytes, 8, anchor), VXE_DAMAGED);
    EXPECT_EQ(anchor, nullptr);

    Vxc_Inline in;
    in.setUrl("file:///C|/house/door.wrl");
    in.setExportFlag(0);
    ASSERT_EQ(Save(in, 10), 0);
    const std::string whole = ReadWholeFile(dir / "r.rec");
    Vxc_Inline* back = nullptr;
    ASSERT_EQ(Load(whole, 10, back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->exportFlag(), 0);
    // Saving the loaded object again and comparing the files byte for byte also covers fields that
    // have no getter checked here.
    ASSERT_EQ(Save(*back, 10, "again.rec"), 0);
    EXPECT_EQ(ReadWholeFile(dir / "again.rec"), whole);
    delete back;
    for (std::size_t n = 0; n + 8 < whole.size(); n += 3) {
        Vxc_Inline* cut = nullptr;
        EXPECT_LT(Load(whole.substr(0, n), 10, cut), 0) << n;
        EXPECT_EQ(cut, nullptr);
    }
}

// ---- settings ---------------------------------------------------------------------------------

std::string g_urlCalls;
// Stands in for the hook that turns file names into urls. The fixed prefix makes it plain in the
// result that the export went through the hook.
int32_t FakeToUrl(const char* name, std::string& url) {
    url = std::string("file:///") + name;
    return 1;
}
// Logs each call as a word, so that both the number of calls and their order can be compared at
// the end.
void FakeIndent(int32_t on) { g_urlCalls += on ? "on " : "off "; }

TEST_F(Anchors, VrmlSettingExports) {
    const int32_t saved = VrmlOptionWord;
    g_urlCalls.clear();
    // The hooks are global too, so the whole set is kept and put back after the last check.
    VrmlSettingSeams old = g_vrmlSettingSeams;
    g_vrmlSettingSeams.setIndent = FakeIndent;
    g_vrmlSettingSeams.fileNameToUrl = FakeToUrl;
    g_lastErrorCode = -5;  // the option and level-of-detail setters keep it
    int32_t word = 0;
    // Option number 0 is accepted but changes nothing. The value 0x1234 contains 0x0200, so had it
    // been applied, the log checked below would start with one more "on ".
    EXPECT_EQ(Vxi_SetVRMLOption(0, 0x1234), 0);
    EXPECT_EQ(Vxi_GetVRMLOption(1, &word), 0);
    EXPECT_EQ(word, saved);
    EXPECT_EQ(Vxi_SetVRMLOption(1, 0x0200), 0);
    EXPECT_EQ(Vxi_SetVRMLOption(1, 0x0100), 0);
    word = -1;
    EXPECT_EQ(Vxi_GetVRMLOption(0, &word), 0);
    EXPECT_EQ(word, -1);
    EXPECT_EQ(Vxi_GetVRMLOption(1, &word), 0);
    // Setting replaces the whole word: 0x0200 from the call before is gone. That bit is also what
    // the indent hook follows, which gives "on " for the first value and "off " for the second.
    EXPECT_EQ(word, 0x0100);
    EXPECT_EQ(g_urlCalls, "on off ");
    EXPECT_EQ(Vxi_SetLODInfo(1, 20.0f, 80.0f), 0);
    EXPECT_EQ(g_lastErrorCode, -5);
    int32_t lod = 0;
    float d1 = 0, d2 = 0;
    EXPECT_EQ(Vxi_GetLODInfo(&lod, &d1, &d2), 0);
    EXPECT_EQ(lod, 1);
    EXPECT_EQ(d1, 20.0f);
    EXPECT_EQ(d2, 80.0f);

    EXPECT_EQ(Vxi_GetURLFromFile("a.wrl", &a), 0);
    EXPECT_EQ(std::string(a), "file:///a.wrl");
    EXPECT_EQ(Vxi_GetFileFromURL("b.wrl", &b), 0);  // no writer hook: unchanged
    EXPECT_EQ(std::string(b), "b.wrl");
    // Urls are never looked up, whether they name an existing file or not.
    TempDir dir;
    const std::string here = dir.write("x.wrl", "#VRML V2.0 utf8\n");
    EXPECT_EQ(Vxi_CheckExistURL(here.c_str()), 0);
    EXPECT_EQ(Vxi_CheckExistURL("http://example.invalid/"), 0);

    g_vrmlSettingSeams = old;
    VrmlOptionWord = saved;
    // No copy of the level-of-detail values was taken, so fixed numbers are written back for the
    // tests that follow.
    EngineState.lodSwitch = 0;
    EngineState.lodDistance1 = 50.0f;
    EngineState.lodDistance2 = 100.0f;
}

}  // namespace
