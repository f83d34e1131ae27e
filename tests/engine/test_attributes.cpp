/*
 * Checks the text, flag and linked file names that a model can carry as an attribute, through the
 * exports and through the slot table and records beneath them. A helper builds a parts, a model
 * and a filled attribute, and the tests follow the links from model or parts to the slot and from
 * the slot back to its owner. Later tests write attributes out, as quoted lines of a listing or as
 * records loaded onto a new model. Slots must be numbered before a record is saved, and search
 * folders must be in place before one is read, because stored names are looked up there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/carried_folder.h"
#include "base/keyed_file.h"
#include "base/search_path.h"
#include "platform/cp932.h"
#include "scene/attribute.h"
#include "scene/attribute_index.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts_index.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Drops the engine's messages; failures are judged by return codes and g_lastErrorCode.
void Quiet(const char*, const char*, void*) {}

// Copies by the length the engine reports, not up to the first zero byte, then frees the string
// and clears the caller's pointer so it can be passed to the next getter. A null pointer gives an
// empty result.
std::string Take(char*& s) {
    std::string r = s ? std::string(s, static_cast<std::size_t>(Vxi_StringLength(s))) : std::string();
    Vxi_FreeString(s);
    s = nullptr;
    return r;
}

// The main program's four space-padded fields: 48 + 48 + 16 + 144 bytes.
std::string Fields(const std::string& name, const std::string& number, const std::string& amount,
                   const std::string& remarks) {
    // Counts bytes, not characters, so a double-byte character fills two columns. The text must
    // fit its field: a longer one would make the unsigned difference wrap to a huge count, and
    // append would throw.
    auto pad = [](std::string s, std::size_t n) { return s.append(n - s.size(), ' '); };
    return pad(name, 48) + pad(number, 48) + pad(amount, 16) + pad(remarks, 144);
}

class Attributes : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    // Empties the search list that the record tests fill, so that their temporary folders are not
    // searched by the next test.
    void TearDown() override {
        Vxi_Terminate();
        SearchPathClear(0);
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // A model under a new parts of the root, with a linked attribute.
    static int32_t ModelWithAttribute(const std::string& text, int32_t flag, int32_t& parts) {
        int32_t m = Vxi_CreateModel(), a = Vxi_CreateAttribute();
        parts = Vxi_CreateChildParts(0);
        EXPECT_EQ(Vxi_AddModel(parts, m), 0);
        EXPECT_EQ(Vxi_AddAttribute(m, a), 0);
        EXPECT_EQ(Vxi_SetAttribute(a, text.c_str(), flag), 0);
        return m;
    }

    TempDir dir;
};

TEST_F(Attributes, TableGrowsByThreeAndEmptiedSlotsStayTaken) {
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Vxi_CreateAttribute(), i);
    EXPECT_EQ(g_attributeIndex.size(), 20);
    // The first 20 attributes fill slots 0 to 19 without growth. The next one takes slot 20 and
    // enlarges the table by three, to 23.
    EXPECT_EQ(Vxi_CreateAttribute(), 20);
    EXPECT_EQ(g_attributeIndex.size(), 23);
    int32_t m = Vxi_CreateModel();
    ASSERT_EQ(Vxi_AddAttribute(m, 3), 0);
    // Deleting answers with the slot number and also breaks the link from the model, which then
    // reports -1.
    EXPECT_EQ(Vxi_DeleteAttribute(3), 3);
    EXPECT_EQ(Vxi_GetAttributeIndex(m), -1);
    EXPECT_EQ(Vxi_CreateAttribute(), 21);  // slot 3 is not reused
    // Slots run from 0 to 22 here, so 23 is the first number past the end.
    EXPECT_EQ(Vxi_GetAttribute(23, nullptr, nullptr), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_GetAttribute(-1, nullptr, nullptr), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_AddAttribute(99, 0), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_GetAttributeIndex(99), VXE_BAD_INDEX);
}

TEST_F(Attributes, TextKeepsAllFieldsAndNeverHalfACharacter) {
    int32_t a = Vxi_CreateAttribute();
    const std::string full = Fields(Sjis("椅子"), "C-100", "4", "x");
    ASSERT_EQ(full.size(), 256u);
    // The text handed in is 264 bytes long; the 256 bytes of the four fields are kept and
    // "overflow" is dropped.
    ASSERT_EQ(Vxi_SetAttribute(a, (full + "overflow").c_str(), 1), 0);
    char* text = nullptr;
    int32_t flag = 0;
    EXPECT_EQ(Vxi_GetAttribute(a, &text, &flag), a);
    EXPECT_EQ(Take(text), full);
    EXPECT_EQ(flag, 1);

    // 255 bytes and a double-byte character: the character goes whole.
    const std::string cut = std::string(255, 'a') + Sjis("机");
    ASSERT_EQ(Vxi_SetAttribute(a, cut.c_str(), 0), 0);
    EXPECT_EQ(Vxi_GetAttribute(a, &text, &flag), a);
    // The text was 257 bytes long, and a cut at 256 would have kept half of the last character.
    EXPECT_EQ(Take(text), std::string(255, 'a'));
}

TEST_F(Attributes, LinksAndClearingFollowTheirOwner) {
    int32_t parts = 0;
    int32_t m = ModelWithAttribute("lamp", 1, parts);
    int32_t a = Vxi_GetAttributeIndex(m);
    EXPECT_EQ(Vxi_GetPartsAttributeIndex(parts), a);
    EXPECT_EQ(Vxi_SetObject(a, 7, "/docs/manual.pdf"), 0);
    EXPECT_EQ(Vxi_SetObject(a, 0, "/docs/photo.jpg"), 0);  // appended whatever the position
    // Two names are held although positions 7 and 0 were asked for, and the second one sits at
    // position 1 as the next check shows.
    EXPECT_EQ(Vxi_GetObjectNum(a), 2);
    char* name = nullptr;
    EXPECT_EQ(Vxi_GetObject(a, 1, &name), 0);
    EXPECT_EQ(Take(name), "/docs/photo.jpg");
    EXPECT_EQ(Vxi_GetObject(a, 2, &name), VXE_BAD_POSITION);

    // Text cleared, the names keep the link; names cleared too: unlinked.
    EXPECT_EQ(Vxi_DelAttributeInf(a), a);
    EXPECT_EQ(Vxi_GetAttributeIndex(m), a);
    EXPECT_EQ(Vxi_GetObjectNum(a), 2);
    EXPECT_EQ(AttributeAt(a)->flag(), 0);
    EXPECT_EQ(Vxi_DelObejectInf(a), a);
    EXPECT_EQ(Vxi_GetAttributeIndex(m), -1);
    EXPECT_EQ(Vxi_GetObjectNum(a), 0);
    // Only the link is gone, not the slot: the same attribute is linked to a model again just
    // below.
    EXPECT_EQ(AttributeAt(a)->index(), -1);

    // Linking moves an attribute: its former model lets go of it.
    int32_t other = Vxi_CreateModel();
    ASSERT_EQ(Vxi_AddAttribute(m, a), 0);
    ASSERT_EQ(Vxi_AddAttribute(other, a), 0);
    EXPECT_EQ(Vxi_GetAttributeIndex(m), -1);
    EXPECT_EQ(g_attributeIndex.owner(a), other);

    // A deleted model releases its attribute; a copied model copies it.
    ASSERT_EQ(Vxi_SetAttribute(a, "kept?", 1), 0);
    int32_t copy = Vxi_CreateModel();
    // Copying a model creates a second attribute in a slot of its own, owned by the copy. Sharing
    // the slot would break the rule that an attribute has one owner.
    ASSERT_EQ(ModelAt(copy)->copyFrom(*ModelAt(other)), 0);
    int32_t b = Vxi_GetAttributeIndex(copy);
    ASSERT_GE(b, 0);
    EXPECT_NE(b, a);
    EXPECT_STREQ(AttributeAt(b)->text(), "kept?");
    EXPECT_EQ(g_attributeIndex.owner(b), copy);
    EXPECT_EQ(Vxi_DeleteModel(other), other);
    EXPECT_EQ(g_attributeIndex.owner(a), -1);
    // The slot outlives the model: it can still be looked up, but its owner is -1 and its text has
    // been emptied.
    EXPECT_STREQ(AttributeAt(a)->text(), "");
}

// ---- the attribute file -------------------------------------------------------------------

TEST_F(Attributes, FileListsFlaggedAttributesOncePerShowingParts) {
    int32_t chairParts = 0, tableParts = 0;
    const std::string chair = Fields("chair", "C-1", "1", "");
    int32_t m = ModelWithAttribute(chair, 1, chairParts);
    ModelWithAttribute("table", 0, tableParts);
    // The chair model ends up shown by two parts, this one and chairParts. The table's flag is 0,
    // so the listing must leave it out and still go on to the parts below it.
    int32_t second = Vxi_CreateChildParts(tableParts);  // below a parts without a flagged attribute
    ASSERT_EQ(Vxi_AddModel(second, m), 0);
    const std::string path = dir / "attr.txt";
    ASSERT_EQ(Vxi_AttributeInfFileOut(0, path.c_str()), 0);
    const std::string line = "\"" + chair + "\"\n";
    // Starting at the root, the chair is met twice and gives two equal lines, one for each parts
    // that shows it.
    EXPECT_EQ(ReadWholeFile(path), line + line);

    // A short text is right-aligned in 256 columns.
    ASSERT_EQ(Vxi_SetAttribute(Vxi_GetAttributeIndex(m), "chair", 1), 0);
    ASSERT_EQ(Vxi_AttributeInfFileOut(second, path.c_str()), 0);
    // The text has 5 bytes, so 251 spaces go in front to make 256. Starting at the second parts
    // leaves the other showing of the chair out, hence one line.
    EXPECT_EQ(ReadWholeFile(path), "\"" + std::string(251, ' ') + "chair\"\n");

    // The open-stream form writes the same lines.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Vxi_GetPartsToAttributeInf(second, f), 0);
    // One line takes 256 columns, two quotes and a newline: 259 bytes.
    EXPECT_EQ(std::ftell(f), 259);
    std::fclose(f);
}

TEST_F(Attributes, FileFailuresAreReported) {
    int32_t parts = 0;
    ModelWithAttribute(std::string(200, 'z'), 1, parts);
    EXPECT_EQ(Vxi_AttributeInfFileOut(99, (dir / "x.txt").c_str()), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_AttributeInfFileOut(0, ""), VXE_CANNOT_OPEN);
    EXPECT_EQ(Vxi_AttributeInfFileOut(0, (dir / "no/such/folder/x.txt").c_str()), VXE_CANNOT_OPEN);
    EXPECT_EQ(g_lastErrorCode, VXE_CANNOT_OPEN);
    const std::string path = dir.write("old.txt", "old");
    {
        // A single line needs 259 bytes, so the limit of 100 stops the write part way. The limit
        // ends with this block, before the old file is checked for being untouched.
        ScopedFileSizeLimit limit(100);
        EXPECT_EQ(Vxi_AttributeInfFileOut(0, path.c_str()), VXE_SHORT_WRITE);
    }
    EXPECT_EQ(ReadWholeFile(path), "old");
}

// ---- records ---------------------------------------------------------------------------------

TEST_F(Attributes, RecordsRoundTripByteExactWithNamesBehindSearchFolders) {
    const std::string lib = dir.mkdirs("lib");
    // The folder is given with its closing slash, and the names found through it are later
    // compared as folder plus file name.
    SearchPathInsert(0, 0, (lib + "/").c_str());
    dir.write("lib/plan.pdf", "%PDF");
    int32_t parts = 0;
    int32_t m = ModelWithAttribute(Fields(Sjis("本棚"), "B-7", "2", Sjis("壁付け")), 1, parts);
    int32_t a = Vxi_GetAttributeIndex(m);
    ASSERT_EQ(Vxi_SetObject(a, 0, (lib + "/plan.pdf").c_str()), 0);
    ASSERT_EQ(Vxi_SetObject(a, 0, "gone.txt"), 0);

    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        // Numbering starts afresh for each record, so a number left from an earlier save cannot
        // make the two files differ. A failed ASSERT in here leaves only the lambda, not the test.
        auto save = [&](int32_t slot, const std::string& path) {
            g_attributeIndex.resetSaveNumbers();
            NumberAttributeForSave(slot);
            Vxc_KeyedFile f(path.c_str(), "wb", 10);
            f.setVersion(version);
            const Vxc_Attribute* at = AttributeAt(slot);
            ASSERT_EQ(version == 8 ? at->saveFileV8(f) : at->saveFile(f), 0);
            ASSERT_EQ(f.close(), 0);
        };
        const std::string first = dir / "a.rec", second = dir / "b.rec";
        save(a, first);
        const std::string bytes = ReadWholeFile(first);
        // The linked file was given with its full path, but the record holds just the length 8,
        // lowest byte first, and the 8 letters of the name. The size 12 is spelled out because the
        // literal contains zero bytes.
        EXPECT_NE(bytes.find(std::string("\x08\0\0\0plan.pdf", 12)), std::string::npos);

        int32_t target = Vxi_CreateModel(), back = -1;
        {
            Vxc_KeyedFile f(first.c_str(), "rb", 10);
            f.setVersion(version);
            ASSERT_EQ(Vxc_Attribute::loadFile(f, target, back), 0);
        }
        ASSERT_GE(back, 0);
        EXPECT_EQ(g_attributeIndex.owner(back), target);
        EXPECT_STREQ(AttributeAt(back)->text(), AttributeAt(a)->text());
        EXPECT_EQ(AttributeAt(back)->flag(), 1);
        ASSERT_EQ(AttributeAt(back)->objectCount(), 2);
        EXPECT_EQ(*AttributeAt(back)->object(0), lib + "/plan.pdf");  // found again
        EXPECT_EQ(*AttributeAt(back)->object(1), "gone.txt");         // not found
        save(back, second);
        EXPECT_EQ(ReadWholeFile(second), bytes);

        // Every prefix that cuts a field is refused and leaves no attribute.
        const int32_t slots = g_attributeIndex.size();
        for (std::size_t n = 0; n + (version == 10 ? 8 : 0) < bytes.size(); n += 5) {
            dir.write("cut.rec", bytes.substr(0, n));
            Vxc_KeyedFile f((dir / "cut.rec").c_str(), "rb", 10);
            f.setVersion(version);
            // Starts at 7 so that -1 afterwards shows the refused load resetting it.
            int32_t cut = 7;
            EXPECT_LT(Vxc_Attribute::loadFile(f, target, cut), 0) << n;
            EXPECT_EQ(cut, -1);
        }
        EXPECT_EQ(g_attributeIndex.size(), slots);
    }

    // The "none" record reads as no attribute; a damaged count is refused.
    for (const std::string& rec : {std::string("\xff\xff\xff\xff", 4), std::string("\0\0\0\0\0\1\0\0", 8)}) {
        // The first record is a lone -1. In the second, the last four bytes are 00 01 00 00, which
        // is 256 with the lowest byte first, and nothing follows them.
        dir.write("n.rec", rec);
        Vxc_File f((dir / "n.rec").c_str(), "rb");
        int32_t back = 5;
        int32_t rc = Vxc_Attribute::loadFile(f, 0, back);
        EXPECT_EQ(back, -1);
        EXPECT_EQ(rc, rec.size() == 4 ? 0 : VXE_DAMAGED);
    }
}

// A linked file keeps the name it was given. Read by a load whose carried
// files lie in the first search folder: a name from the root stays as it
// is, found or not; a name stored relative to a search folder is found in
// the others, never in the carried folder, and stays as stored when none
// holds it. Read outside a load, that folder is a search folder as any.
TEST_F(Attributes, LinkedNamesKeepTheirNamesAndNeverComeFromTheCarriedFolder) {
    const std::string carried = dir.mkdirs("load") + "/", lib = dir.mkdirs("lib") + "/";
    // The file plan.pdf lies in both folders, back.bmp and only.txt just in the carried one, and
    // gone.txt in neither.
    for (const char* name : {"load/back.bmp", "load/plan.pdf", "load/only.txt", "lib/plan.pdf"}) dir.write(name, "x");
    // A full path to a file that is not created. A file of the same name lies in the carried
    // folder and must not be taken in its place.
    const std::string docs = dir / "docs/back.bmp";
    int32_t parts = 0;
    const int32_t a = Vxi_GetAttributeIndex(ModelWithAttribute("lamp", 0, parts));
    for (const std::string& name : {docs, std::string("plan.pdf"), std::string("only.txt"), std::string("gone.txt")})
        ASSERT_EQ(Vxi_SetObject(a, 0, name.c_str()), 0);
    g_attributeIndex.resetSaveNumbers();
    NumberAttributeForSave(a);
    const std::string record = dir / "links.rec";
    {
        Vxc_KeyedFile f(record.c_str(), "wb", 10);
        f.setVersion(10);
        ASSERT_EQ(AttributeAt(a)->saveFile(f), 0);
        ASSERT_EQ(f.close(), 0);
    }
    SearchPathInsert(0, 0, lib.c_str());
    // Both folders go in at position 0, so this second insertion moves lib back and the carried
    // folder is searched first.
    SearchPathInsert(0, 0, carried.c_str());
    // Loads the same record onto a new model and returns the names it ends up with. The scope
    // object marks a load in progress; it is created before the file is opened and lasts until the
    // lambda returns.
    const auto read = [&](bool inLoad) {
        std::vector<std::string> names;
        std::optional<CarriedFolderScope> load;
        if (inLoad) load.emplace();
        Vxc_KeyedFile f(record.c_str(), "rb", 10);
        f.setVersion(10);
        int32_t back = -1;
        EXPECT_EQ(Vxc_Attribute::loadFile(f, Vxi_CreateModel(), back), 0);
        for (int32_t i = 0; back >= 0 && i < AttributeAt(back)->objectCount(); ++i)
            names.push_back(*AttributeAt(back)->object(i));
        return names;
    };
    // During a load the carried folder is passed over, so plan.pdf comes from lib and only.txt,
    // which lib lacks, stays as stored.
    EXPECT_EQ(read(true), (std::vector<std::string>{docs, lib + "plan.pdf", "only.txt", "gone.txt"}));
    EXPECT_EQ(CarriedFolderOfLoad(), "");
    // Outside a load the carried folder counts like the other one. Being first, it now supplies
    // plan.pdf as well as only.txt.
    EXPECT_EQ(read(false), (std::vector<std::string>{docs, carried + "plan.pdf", carried + "only.txt", "gone.txt"}));
}

}  // namespace
