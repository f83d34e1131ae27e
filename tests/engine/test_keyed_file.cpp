// The keyed record stream: byte layout of records, reading them back, and
// what a loader sees of damaged, truncated and newer files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace std::string_literals;

namespace {

// Error reports of the stream go to this handler instead of standard error.
void quietHandler(const char*, const char*, void*) {}

// Every test runs twice: with the reader's file in memory (as files up to
// the in-memory limit are read) and through the C library stream (as larger
// files and special files are), which has read paths of its own.
class KeyedFile : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        // A file of any size, even an empty one, is above -1, so every reader opened after this
        // takes the stream path.
        if (streamed()) vx::g_maxInMemoryRead = -1;
    }
    void TearDown() override {
        vx::g_maxInMemoryRead = savedLimit;
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    static bool streamed() { return GetParam(); }
    // Initialised when the fixture is constructed, before SetUp lowers the limit, so it holds the
    // value to go back to.
    const int64_t savedLimit = vx::g_maxInMemoryRead;

    // Writes a version-10 keyed file with the given body; returns its path.
    std::string writeKeyed(const std::function<void(Vxc_File&)>& body, const char* name = "f.vxs") {
        // The version is set before the body runs, because it decides whether records get markers
        // and padding. The file is closed here, so its bytes are complete when the caller opens it
        // to read.
        std::string p = dir / name;
        Vxc_KeyedFile f(p.c_str(), "wb", 10);
        EXPECT_TRUE(f.isOpen());
        f.setVersion(10);
        body(f);
        EXPECT_EQ(f.close(), 0);
        return p;
    }

    TempDir dir;
};

// ---- bytes written ----------------------------------------------------------

struct GoldenCase {
    const char* name;
    // Selects Vxc_KeyedFile at version 10, or the plain Vxc_File at version 8.
    bool keyed;
    std::function<void(Vxc_File&)> body;
    // The expected bytes use s literals where they hold zeros, since a plain literal turned into a
    // string would end at the first one.
    std::string bytes;
};

TEST_P(KeyedFile, WritesRecordsFieldByFieldWithMarkersAndPadding) {
    // A marker takes 8 bytes: %KEY or %YEK, the level in two digits and the depth in two letters,
    // AA being the outermost. Fields are filled up with '_' to a multiple of 4.
    const GoldenCase cases[] = {
        {"two nested records with a 2-byte field each", true,
         [](Vxc_File& f) {
             f.beginRecord(9);
             f.writeUInt16(0x0201);
             f.beginRecord(9);
             f.writeUInt16(0x0403);
             f.endRecord(9);
             f.endRecord(9);
         },
         "%KEY09AA\x01\x02__%KEY09AB\x03\x04__%YEK09AB%YEK09AA"s},
        {"header before the first record is not padded; padding counts from the record", true,
         [](Vxc_File& f) {
             // The record starts at offset 3. Marker, length and text take 8 + 4 + 5 = 17 bytes
             // from there, so three '_' bring the next field to 20.
             f.writeBytes("HDR", 3);
             f.beginRecord(10);
             f.writeString("abcde");
             f.writeFloat(1.0f);
             f.writeInt32(-1);
             f.endRecord(10);
         },
         "HDR%KEY10AA\x05\0\0\0abcde___\0\0\x80\x3f\xff\xff\xff\xff%YEK10AA"s},
        {"typed fields are little-endian", true,
         [](Vxc_File& f) {
             f.beginRecord(9);
             f.writeFloat3(1.0f, -2.0f, 0.5f);
             f.writeDouble(1.0);
             // An empty text is just its length, four zero bytes, and needs no padding.
             f.writeString("");
             f.writeUInt16(0xBEEF);
             f.writeInt32(0x12345678);
             f.endRecord(9);
         },
         "%KEY09AA\0\0\x80\x3f\0\0\0\xc0\0\0\0\x3f\0\0\0\0\0\0\xf0\x3f\0\0\0\0\xef\xbe__\x78\x56\x34\x12%YEK09AA"s},
        {"an empty record and a level-11 record", true,
         [](Vxc_File& f) {
             f.beginRecord(9);
             f.endRecord(9);
             // The first record is closed by now, so this one is at depth AA again.
             f.beginRecord(11);
             f.writeBytes("x", 1);
             f.endRecord(11);
         },
         "%KEY09AA%YEK09AA%KEY11AAx___%YEK11AA"s},
        {"text written as it stands in a record is padded before the next marker", true,
         [](Vxc_File& f) {
             f.beginRecord(9);
             // printText adds no padding of its own. The next marker does, be it an end marker as
             // here or a begin marker as after "de".
             f.printText("abc");
             f.endRecord(9);
             f.beginRecord(9);
             f.printText("de");
             f.beginRecord(10);
             f.endRecord(10);
             f.endRecord(9);
         },
         "%KEY09AAabc_%YEK09AA%KEY09AAde__%KEY10AB%YEK10AB%YEK09AA"s},
        {"a field larger than the write buffer stays one field, padded once", true,
         [](Vxc_File& f) {
             std::vector<int32_t> words(20000);
             // The product is unsigned so that it may wrap: i = 256 gives 0x01010100. Such values
             // make the four bytes of a word differ, which shows a wrong byte order or a piece
             // lost between two buffer loads.
             for (uint32_t i = 0; i < 20000; ++i) words[i] = static_cast<int32_t>(i * 0x01010101u);
             f.beginRecord(9);
             f.writeUInt16(7);
             f.writeInt32s(words.data(), 20000);
             f.writeBytes("xyz", 3);
             f.endRecord(9);
         },
         [] {
             std::string b = "%KEY09AA\x07\0__"s;
             // The expected bytes are built with shifts, low byte first, and so do not depend on
             // the byte order of the machine that runs the test.
             for (uint32_t i = 0; i < 20000; ++i)
                 for (int k = 0; k < 4; ++k) b += static_cast<char>(i * 0x01010101u >> (8 * k));
             return b + "xyz_%YEK09AA";
         }()},
        {"the plain stream writes no markers and no padding", false,
         [](Vxc_File& f) {
             // On the plain stream, beginning and ending a record leave no bytes behind, so one
             // body can serve both kinds of stream.
             f.beginRecord(9);
             f.writeUInt16(1);
             f.writeString("ab");
             f.endRecord(9);
         },
         "\x01\x00\x02\0\0\0ab"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = dir / "golden";
        {
            std::unique_ptr<Vxc_File> f = c.keyed ? std::make_unique<Vxc_KeyedFile>(p.c_str(), "wb", 10)
                                                  : std::make_unique<Vxc_File>(p.c_str(), "wb");
            f->setVersion(c.keyed ? 10 : 8);
            c.body(*f);
            // Closing comes before the file is read back, since written bytes may still sit in the
            // buffer, and its result reports a failed write.
            ASSERT_EQ(f->close(), 0);
        }
        EXPECT_EQ(ReadWholeFile(p), c.bytes);
    }
}

TEST_P(KeyedFile, DepthNamesCountInBaseTwentySix) {
    std::string p = dir / "deep";
    Vxc_KeyedFile f(p.c_str(), "wb", 10);
    // With no fields between them the begin markers follow each other directly, 8 bytes apiece, so
    // marker i stands at offset 8 * i.
    for (int i = 0; i < 26; ++i) f.beginRecord(9);
    // The name is the depth less one in base 26: 26 open records give 25, AZ, and 27 give 26, BA.
    // With none open it is -1, which wraps to 675, ZZ.
    EXPECT_STREQ(f.depthName(), "AZ");
    f.beginRecord(9);
    EXPECT_STREQ(f.depthName(), "BA");
    for (int i = 0; i < 27; ++i) f.endRecord(9);
    EXPECT_STREQ(f.depthName(), "ZZ");
    EXPECT_EQ(f.close(), 0);
    std::string bytes = ReadWholeFile(p);
    // The 27th begin marker is at offset 208 and its end marker comes right behind it, at 216.
    EXPECT_EQ(bytes.substr(26 * 8, 8), "%KEY09BA");
    EXPECT_EQ(bytes.substr(27 * 8, 8), "%YEK09BA");
}

// ---- reading ----------------------------------------------------------------

TEST_P(KeyedFile, ThumbnailOfOddSizeInFrontAndPaddingFromTheFirstRecord) {
    std::string p = dir / "scene.vxs";
    {
        Vxc_File thumb(p.c_str(), "wb");
        thumb.writeBytes("BMxyz", 5);
        ASSERT_EQ(thumb.close(), 0);
    }
    {
        Vxc_KeyedFile w(p.c_str(), "ab+", 10);
        // Goes behind the 5 bytes of the thumbnail. Six header bytes and the four of the version
        // then put the first record at 15.
        ASSERT_EQ(w.seek(5, SEEK_SET), 5);
        w.writeBytes("HEADR!", 6);
        w.writeInt32(10);
        // Set after the header, so that neither the 6 header bytes nor the version number are
        // padded. The reader below keeps the same order: header, version, setVersion, and then the
        // first syncRecord.
        w.setVersion(10);
        w.beginRecord(9);
        // These two bytes are followed by two '_', as the count starts at the record. Counted from
        // the start of the file they would end at 25 and need three.
        w.writeUInt16(7);
        w.writeString("ab");
        w.endRecord(9);
        ASSERT_EQ(w.close(), 0);
    }
    // The first record starts at 15: fields are padded to multiples of 4
    // from there, not from the start of the file.
    EXPECT_EQ(ReadWholeFile(p), "BMxyzHEADR!\x0a\0\0\0%KEY09AA\x07\0__\x02\0\0\0ab__%YEK09AA"s);

    Vxc_KeyedFile r(p.c_str(), "rb", 10);
    ASSERT_EQ(r.seek(5, SEEK_SET), 5);
    char header[6];
    int32_t version = 0;
    uint16_t small = 0;
    std::string text;
    ASSERT_EQ(r.readBytes(header, 6), 0);
    ASSERT_EQ(r.readInt32(version), 0);
    r.setVersion(version);
    // A loader calls syncRecord before its fields to get behind the begin marker, and again after
    // them to get past the end marker.
    r.syncRecord(1);
    EXPECT_EQ(r.readUInt16(small), 0);
    EXPECT_EQ(r.readString(text, 30), 0);
    r.syncRecord(1);
    EXPECT_EQ(small, 7);
    EXPECT_EQ(text, "ab");
    // Returns 0 if nothing went wrong in the whole read, so it catches failures of calls whose own
    // result was not looked at.
    EXPECT_EQ(r.finishRead(), 0);
}

// Record A (level 9) holding 1, record B (level 9) holding 2, and records of
// higher levels placed around them.
struct SkipCase {
    const char* name;
    std::function<void(Vxc_File&)> body;
};

void recordWithInt(Vxc_File& f, int32_t level, int32_t v) {
    f.beginRecord(level);
    f.writeInt32(v);
    f.endRecord(level);
}

// Level 11 is above the 10 that most readers here are opened with, so they have to pass over this
// record as a whole. Its three-letter text adds a padding byte to what is skipped.
void newerRecord(Vxc_File& f) {
    f.beginRecord(11);
    f.writeInt32(99);
    f.writeString("xyz");
    f.endRecord(11);
}

// The smallest loader: sync, one field, sync. The second sync leaves the record, which lets calls
// follow one another. The result is that of the field, and v keeps its value if the read fails.
int32_t loadInt(Vxc_File& f, int32_t& v) {
    f.syncRecord(1);
    int32_t r = f.readInt32(v);
    f.syncRecord(1);
    return r;
}

TEST_P(KeyedFile, ReaderPassesOverRecordsOfHigherLevels) {
    const SkipCase cases[] = {
        {"between two records",
         [](Vxc_File& f) {
             recordWithInt(f, 9, 1);
             newerRecord(f);
             recordWithInt(f, 9, 2);
         }},
        {"at the start of a record",
         [](Vxc_File& f) {
             f.beginRecord(9);
             // The skipped record stands where the loader expects its first field, so without
             // skipping, the 1 would not be found.
             recordWithInt(f, 12, 12);
             f.writeInt32(1);
             f.endRecord(9);
             recordWithInt(f, 9, 2);
         }},
        {"at the end of a record",
         [](Vxc_File& f) {
             f.beginRecord(9);
             f.writeInt32(1);
             newerRecord(f);
             f.endRecord(9);
             recordWithInt(f, 9, 2);
         }},
        {"level-11 record nested in a level-11 record with data behind it",
         [](Vxc_File& f) {
             recordWithInt(f, 9, 1);
             f.beginRecord(11);
             // The inner record has the same level as the one being skipped. Its end marker must
             // not end the skipping, or the 55 behind it would be taken for data.
             newerRecord(f);
             f.writeInt32(55);
             f.endRecord(11);
             recordWithInt(f, 9, 2);
         }},
        {"end marker text off the field boundary inside a skipped record",
         [](Vxc_File& f) {
             f.beginRecord(9);
             f.writeInt32(1);
             f.beginRecord(11);
             // The text holds the record's true end marker twice, as the record is at depth AB.
             // The "ab" in front moves both copies 2 bytes off a multiple of 4, where a marker
             // cannot stand.
             f.writeString("ab%YEK11AB%YEK11AB");
             f.writeInt32(55);
             f.endRecord(11);
             f.endRecord(9);
             recordWithInt(f, 9, 2);
         }},
        {"level-10 record nested in a skipped one",
         [](Vxc_File& f) {
             recordWithInt(f, 9, 1);
             f.beginRecord(11);
             // A reader of level 10 could read this record, but it belongs to the skipped one and
             // must go with it.
             recordWithInt(f, 10, 10);
             f.writeInt32(55);
             f.endRecord(11);
             recordWithInt(f, 9, 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = writeKeyed(c.body);
        Vxc_KeyedFile r(p.c_str(), "rb", 10);
        r.setVersion(10);
        // Both start at 0, which is neither expected value, so a field that was not read shows up.
        int32_t a = 0, b = 0;
        EXPECT_EQ(loadInt(r, a), 0);
        EXPECT_EQ(loadInt(r, b), 0);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(r.finishRead(), 0);
    }
}

// Records of one int32 each, some of them "none" (-1) records, as optional
// objects and texture records are stored: framed, or bare fields inside a
// record (the textures of a shape's faces).
struct NoneCase {
    const char* name;
    std::function<void(Vxc_File&)> body;
    // The values in reading order. Fields of records above level 10 do not appear here.
    std::vector<int32_t> values;
};

// Two tests share these cases and check two shortcuts for "none" records against the plain way of
// reading them.
std::vector<NoneCase> NoneCases() {
    return {
        {"none, then a value",
         [](Vxc_File& f) {
             recordWithInt(f, 9, -1);
             recordWithInt(f, 9, 2);
         },
         {-1, 2}},
        {"a value that is not none", [](Vxc_File& f) { recordWithInt(f, 9, 5); }, {5}},
        {"a newer record holding -1 in front",
         [](Vxc_File& f) {
             // This -1 is in a level-11 record. It must be skipped and not reported as a none, so
             // 7 is the one value expected.
             recordWithInt(f, 11, -1);
             recordWithInt(f, 9, 7);
         },
         {7}},
        {"none of a record at the start of another",
         [](Vxc_File& f) {
             f.beginRecord(9);
             recordWithInt(f, 10, -1);
             f.writeInt32(3);
             f.endRecord(9);
         },
         {-1, 3}},
        {"none closing two records at once",
         [](Vxc_File& f) {
             f.beginRecord(9);
             f.writeInt32(4);
             // The end markers of this record and of the one around it follow each other, so
             // leaving the none passes both.
             recordWithInt(f, 10, -1);
             f.endRecord(9);
             recordWithInt(f, 9, -1);
         },
         {4, -1, -1}},
        {"bare nones in a record, a value among them",
         [](Vxc_File& f) {
             f.beginRecord(9);
             // These nones have no markers between them, so a shortcut may not rely on each none
             // having its own record. The 6 has to stop a run in the middle.
             for (int32_t v : {-1, -1, -1, 6, -1, -1}) f.writeInt32(v);
             f.endRecord(9);
             recordWithInt(f, 9, -1);
         },
         {-1, -1, -1, 6, -1, -1, -1}},
        {"a run of framed nones, a value of all bits but one",
         [](Vxc_File& f) {
             // -2 is 0xfffffffe, with three of its four bytes equal to those of -1. A check for a
             // none must look at the whole field.
             for (int32_t v : {-1, -1, -1, -2, -1}) recordWithInt(f, 9, v);
         },
         {-1, -1, -1, -2, -1}},
        {"a newer record in front of the second none",
         [](Vxc_File& f) {
             recordWithInt(f, 9, -1);
             newerRecord(f);
             recordWithInt(f, 9, -1);
             recordWithInt(f, 9, -1);
         },
         {-1, -1, -1}},
        {"a none record holding a second field",
         [](Vxc_File& f) {
             f.beginRecord(9);
             f.writeInt32(-1);
             // A field is still waiting after the -1. The syncRecord between the two reads must
             // not skip it, and a shortcut must not close the record early.
             f.writeInt32(8);
             f.endRecord(9);
         },
         {-1, 8}},
        {"two begin markers in front of a none",
         [](Vxc_File& f) {
             f.beginRecord(9);
             // Both begin markers lie in front of the -1, and one syncRecord has to pass them
             // together.
             recordWithInt(f, 10, -1);
             f.endRecord(9);
             recordWithInt(f, 9, -1);
         },
         {-1, -1}},
    };
}

// Optional records are read with readNoneBehindMarker first; whatever it
// leaves, readInt32 reads. The values and the closing of every record must
// be those of readInt32 alone.
TEST_P(KeyedFile, NoneRecordsReadAsTheirFieldWouldBe) {
    for (const auto& c : NoneCases()) {
        SCOPED_TRACE(c.name);
        std::string p = writeKeyed(c.body);
        Vxc_KeyedFile r(p.c_str(), "rb", 10);
        r.setVersion(10);
        std::vector<int32_t> got;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            int32_t v = 0;
            r.syncRecord(1);
            // True means that the none has been read. False means that nothing was taken from the
            // stream, so the ordinary read can follow at the same place.
            if (!r.readNoneBehindMarker()) {
                EXPECT_EQ(r.readInt32(v), 0);
            } else {
                v = -1;
            }
            r.syncRecord(1);
            got.push_back(v);
        }
        EXPECT_EQ(got, c.values);
        EXPECT_EQ(r.status(), 0);
        EXPECT_EQ(r.finishRead(), 0);
    }
}

// Runs of "none" records are passed at once by passNoneRecords: each passed
// record must leave the stream where syncRecord(1), readInt32 and
// syncRecord(1) leave it, and the record where it stops must be read whole
// the long way.
TEST_P(KeyedFile, RunsOfNoneRecordsPassAsTheyWouldBeRead) {
    // Adds up over all cases, so the check at the end can tell whether the shortcut was taken at
    // all. Results alone would also be right if it passed nothing.
    std::size_t passedAtOnce = 0;
    for (const auto& c : NoneCases()) {
        SCOPED_TRACE(c.name);
        std::string p = writeKeyed(c.body);
        // Where each record leaves the stream, read one by one.
        std::vector<int64_t> after;
        {
            Vxc_KeyedFile r(p.c_str(), "rb", 10);
            r.setVersion(10);
            for (std::size_t i = 0; i < c.values.size(); ++i) {
                int32_t v = 0;
                EXPECT_EQ(loadInt(r, v), 0);
                // Positions are noted as well as values, because a wrong place in the stream may
                // not show until a later record.
                after.push_back(r.tell());
            }
        }
        Vxc_KeyedFile r(p.c_str(), "rb", 10);
        r.setVersion(10);
        r.syncRecord(1);  // where the first loader starts the stream
        std::vector<int32_t> got;
        const auto n = static_cast<int32_t>(c.values.size());
        for (int32_t i = 0; i < n;) {
            // Asks for no more than the records left. A result of 0 is no error: the next record
            // is then read the long way, so each turn of the loop handles at least one record.
            const int32_t k = r.passNoneRecords(n - i);
            ASSERT_GE(k, 0);
            ASSERT_LE(k, n - i);
            passedAtOnce += static_cast<std::size_t>(k);
            got.insert(got.end(), static_cast<std::size_t>(k), -1);
            i += k;
            if (k > 0) {
                // i has already moved past the run, so i - 1 is the last record in it.
                EXPECT_EQ(r.tell(), after[static_cast<std::size_t>(i - 1)]) << "after record " << i - 1;
            }
            // The run may have taken the last records, and a further read would go past the end of
            // the data.
            if (i == n) break;
            int32_t v = 0;
            EXPECT_EQ(loadInt(r, v), 0);
            got.push_back(v);
            EXPECT_EQ(r.tell(), after[static_cast<std::size_t>(i)]) << "after record " << i;
            ++i;
        }
        EXPECT_EQ(got, c.values);
        EXPECT_EQ(r.status(), 0);
        EXPECT_EQ(r.finishRead(), 0);
    }
    // In memory most of the nones go at once; through the stream none.
    if (streamed()) {
        EXPECT_EQ(passedAtOnce, 0u);
    } else {
        // The cases hold 20 nones altogether, of which at least 12 must go through the shortcut.
        // The others may be read one by one.
        EXPECT_GE(passedAtOnce, 12u);
    }
}

// A run of uint16 fields read in one call must give what as many
// readUInt16 calls give: the same values, the same place in the stream and
// the same status, with markers, a '%' byte and the file's end among them.
TEST_P(KeyedFile, RunsOfShortFieldsReadAsOneByOne) {
    // The values are copied: an initializer list's array ends with the
    // expression that made it.
    auto shorts = [](std::initializer_list<uint16_t> list) {
        return [v = std::vector<uint16_t>(list)](Vxc_File& f) {
            for (uint16_t x : v) f.writeUInt16(x);
        };
    };
    struct Case {
        const char* name;
        std::function<void(Vxc_File&)> body;  // inside one record
        // How many fields the reader asks for. In the last case this is 3 where the record holds
        // 2.
        int32_t count;
        bool recordEndsAfter;  // else the file ends right behind the fields
    };
    // The value 0x2525 is stored as two '%' bytes, the character with which a marker starts, and
    // must still come out as a number.
    const Case cases[] = {
        {"plain run", shorts({6, 4, 4, 4, 4, 4}), 6, true},
        {"newer record among them",
         [](Vxc_File& f) {
             f.writeUInt16(6);
             f.writeUInt16(4);
             newerRecord(f);
             f.writeUInt16(5);
             f.writeUInt16(3);
         },
         4, true},
        {"field starting with '%'", shorts({7, 0x2525, 9}), 3, true},
        {"run up to the file's end", shorts({1, 2, 3}), 3, false},
        {"run longer than the record", shorts({1, 2}), 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = writeKeyed([&](Vxc_File& f) {
            f.beginRecord(9);
            f.writeUInt16(static_cast<uint16_t>(c.count));  // the count in front, as loaders have it
            c.body(f);
            if (c.recordEndsAfter) f.endRecord(9);
            // A further record shows whether the reader left the fields at the right place.
            // Without it the last field ends the file, and a run must not fail by looking ahead
            // for more.
            if (c.recordEndsAfter) recordWithInt(f, 9, 77);
        });
        // Reads the same file either way and returns the place and status reached. Both ways go
        // through this one function, so the calls before and after the fields are the same.
        auto read = [&](bool atOnce, std::vector<uint16_t>& got, int32_t& rc) {
            Vxc_KeyedFile r(p.c_str(), "rb", 10);
            r.setVersion(10);
            r.syncRecord(1);
            uint16_t count = 0;
            EXPECT_EQ(r.readUInt16(count), 0);
            EXPECT_EQ(count, c.count);
            // Filled with a value that none of the cases contains, so a field left unread differs
            // from the one expected.
            got.assign(static_cast<std::size_t>(c.count), 0xbeef);
            if (atOnce) {
                rc = r.readUInt16Fields(got.data(), c.count);
            } else {
                rc = 0;
                for (uint16_t& v : got)
                    if ((rc = r.readUInt16(v)) != 0) break;
            }
            int32_t next = 0;
            if (rc == 0 && c.recordEndsAfter) {
                r.syncRecord(1);
                EXPECT_EQ(loadInt(r, next), 0);
                EXPECT_EQ(next, 77);
            }
            return std::pair{r.tell(), r.status()};
        };
        std::vector<uint16_t> one, run;
        int32_t rcOne = 0, rcRun = 0;
        const auto whereOne = read(false, one, rcOne);
        const auto whereRun = read(true, run, rcRun);
        EXPECT_EQ(rcRun, rcOne);
        EXPECT_EQ(whereRun, whereOne);
        // After a failure the code, place and status have to agree, but the values are not
        // compared.
        if (rcOne == 0) {
            EXPECT_EQ(run, one);
        }
    }
}

TEST_P(KeyedFile, ReaderOfTheNewerLevelReadsTheNewerRecord) {
    std::string p = writeKeyed([](Vxc_File& f) {
        recordWithInt(f, 9, 1);
        newerRecord(f);
        recordWithInt(f, 9, 2);
    });
    // The last argument is the highest level the reader takes. With 11 the same file gives 99 and
    // "xyz" between the 1 and the 2.
    Vxc_KeyedFile r(p.c_str(), "rb", 11);
    r.setVersion(10);
    int32_t a = 0, x = 0, b = 0;
    std::string text;
    EXPECT_EQ(loadInt(r, a), 0);
    r.syncRecord(1);
    EXPECT_EQ(r.readInt32(x), 0);
    EXPECT_EQ(r.readString(text, 10), 0);
    r.syncRecord(1);
    EXPECT_EQ(loadInt(r, b), 0);
    EXPECT_EQ(std::vector<int32_t>({a, x, b}), std::vector<int32_t>({1, 99, 2}));
    EXPECT_EQ(text, "xyz");
}

TEST_P(KeyedFile, LoaderAskingForOneFieldTooManyKeepsItsDefaultAndTheNextLoaderWorks) {
    std::string p = writeKeyed([](Vxc_File& f) {
        f.beginRecord(9);
        f.beginRecord(9);
        f.writeInt32(1);
        f.writeInt32(2);
        f.writeInt32(3);
        f.endRecord(9);
        recordWithInt(f, 9, 4);
        f.endRecord(9);
        recordWithInt(f, 9, 5);
    });
    Vxc_KeyedFile r(p.c_str(), "rb", 10);
    r.setVersion(10);
    int32_t v[5] = {0, 0, 0, 77, 88};
    // The inner record starts right at the beginning of the outer one, and each of these two calls
    // enters one record.
    r.syncRecord(1);  // outer record
    r.syncRecord(1);  // first inner record: a loader that knows four fields
    EXPECT_EQ(r.readInt32(v[0]), 0);
    EXPECT_EQ(r.readInt32(v[1]), 0);
    EXPECT_EQ(r.readInt32(v[2]), 0);
    // Set to 5 beforehand, so the 0 found after the failed read must have been written by it.
    vx::g_lastErrorCode = 5;
    // The first read past the record's last field gives -12 and a second one -2301. Both leave the
    // variable as it was, and neither makes the stream fail: the status is still 0 after the next
    // syncRecord.
    EXPECT_EQ(r.readInt32(v[3]), -12);
    EXPECT_EQ(vx::g_lastErrorCode, 0);
    EXPECT_EQ(r.readInt32(v[4]), -2301);
    EXPECT_EQ(vx::g_lastErrorCode, 0);
    r.syncRecord(1);
    EXPECT_EQ(std::vector<int32_t>(v, v + 5), std::vector<int32_t>({1, 2, 3, 77, 88}));
    EXPECT_EQ(r.status(), 0);
    int32_t second = 0, third = 0;
    EXPECT_EQ(loadInt(r, second), 0);
    // Leaves the outer record, so that the last value is read at the top level.
    r.syncRecord(1);
    EXPECT_EQ(loadInt(r, third), 0);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(third, 5);
    EXPECT_EQ(r.finishRead(), 0);
}

TEST_P(KeyedFile, VersionEightDataHasNoMarkersAndNoPadding) {
    std::string p = dir / "v8";
    {
        Vxc_File w(p.c_str(), "wb");
        w.setVersion(8);
        w.beginRecord(9);
        w.writeUInt16(3);
        w.writeInt32(4);
        w.endRecord(9);
        ASSERT_EQ(w.close(), 0);
    }
    EXPECT_EQ(ReadWholeFile(p).size(), 6u);
    Vxc_KeyedFile r(p.c_str(), "rb", 10);
    // At version 8 even the keyed reader looks for no markers. The syncRecord calls then move
    // nothing, and the same loader code works for both formats.
    r.setVersion(8);
    uint16_t a = 0;
    int32_t b = 0;
    r.syncRecord(1);
    EXPECT_EQ(r.readUInt16(a), 0);
    EXPECT_EQ(r.readInt32(b), 0);
    r.syncRecord(1);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
}

// ---- damaged counts and texts -------------------------------------------------

struct BoundCase {
    const char* name;
    // Versions above 8 get a record around the data, so the record's end sets the bound. At
    // version 8 there is no record to see, and the end of the file is the bound.
    int32_t version;  // 10 keyed, 8 plain
    std::function<void(Vxc_File&)> write;
    std::function<int32_t(Vxc_File&, std::string&)> read;  // describes what it read
    int32_t code;
    std::string got;
};

TEST_P(KeyedFile, CountsAndTextsAreBoundedByTheRecord) {
    // Returns a reader for the given maximum length. The length is captured by value, as the
    // parameter is gone by the time the reader runs.
    auto str = [](int32_t maxLen) {
        return [maxLen](Vxc_File& f, std::string& got) { return f.readString(got, maxLen); };
    };
    // Eight bytes hold seven characters and the closing zero, so "abcdefgh" does not fit. The
    // field then still says "keep".
    auto fixed8 = [](Vxc_File& f, std::string& got) {
        char field[8] = "keep";
        int32_t r = f.readString(field, sizeof field);
        got = field;
        return r;
    };
    auto count = [](Vxc_File& f, std::string& got) {
        int32_t n = -7;
        // The 4 is the least number of bytes one item takes, which is what the count is checked
        // against. On failure n stays at -7.
        int32_t r = f.readCount(n, 4);
        got = std::to_string(n);
        return r;
    };
    auto objects = [](Vxc_File& f, std::string& got) {
        int32_t n = -7;
        // Objects are checked against the rest of the file and not of the record. One object of 16
        // bytes passes although 12 bytes are left in this record, as 40 are left in the file; 1000
        // objects would need 16000.
        int32_t r = f.readObjectCount(n, 16);
        got = std::to_string(n);
        return r;
    };
    auto fakeText = [](Vxc_File& f) {
        f.writeInt32(1000);
        f.writeBytes("abcd", 4);
    };
    // A length that the file holds but the record does not: its end
    // marker and the next record would be taken as the text.
    auto textOverEnd = [](Vxc_File& f) {
        // The four letters and the 8 bytes of the end marker make exactly these 12.
        f.writeInt32(12);
        f.writeBytes("abcd", 4);
    };
    // Writes three items whatever count it claims, so the claim alone decides the result.
    auto ints = [](int32_t n) {
        return [n](Vxc_File& f) {
            const int32_t v[3] = {1, 2, 3};
            f.writeInt32(n);
            f.writeInt32s(v, 3);
        };
    };
    // Three items, then a record inside this one: its begin marker ends
    // what the count may claim.
    auto nested = [](int32_t n) {
        return [n](Vxc_File& f) {
            const int32_t v[3] = {1, 2, 3};
            f.writeInt32(n);
            f.writeInt32s(v, 3);
            f.beginRecord(9);
            f.writeInt32(4);
            f.endRecord(9);
        };
    };
    // The count 0x40000000 times 4 is 2^32, which becomes 0 in 32 bits, so a product formed that
    // way would pass the check. At version 8, a count of 5 needs 20 bytes where 16 are left: the
    // three items and the value written behind them. A negative text length reads as an empty
    // text, while a negative count is an error.
    const BoundCase cases[] = {
        {"text within its maximum", 10, [](Vxc_File& f) { f.writeString("abcdefgh"); }, str(8), 0, "abcdefgh"},
        {"text longer than its maximum", 10, [](Vxc_File& f) { f.writeString("abcdefgh"); }, str(7), -2000, ""},
        {"text filling a fixed field", 10, [](Vxc_File& f) { f.writeString("abcdefg"); }, fixed8, 0, "abcdefg"},
        {"text longer than a fixed field", 10, [](Vxc_File& f) { f.writeString("abcdefgh"); }, fixed8, -2000,
         "keep"},
        {"text length beyond the record", 10, fakeText, str(5000), -2000, ""},
        {"text length beyond the file", 8, fakeText, str(5000), -2000, ""},
        {"text running over the record's end", 10, textOverEnd, str(5000), -2000, ""},
        {"negative text length reads as empty", 10, [](Vxc_File& f) { f.writeInt32(-1); }, str(10), 0, ""},
        {"count that fits", 10, ints(3), count, 0, "3"},
        {"count beyond the record", 10, ints(4), count, -2000, "-7"},
        {"huge count", 10, ints(0x40000000), count, -2000, "-7"},
        {"negative count", 10, ints(-5), count, -2000, "-7"},
        {"count beyond the file", 8, ints(5), count, -2000, "-7"},
        {"count up to a nested record", 10, nested(3), count, 0, "3"},
        {"count running into a nested record", 10, nested(4), count, -2000, "-7"},
        {"object count beyond the file", 10, ints(1000), objects, -2000, "-7"},
        {"object count that may fit", 10, ints(1), objects, 0, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = dir / "bounds";
        {
            Vxc_KeyedFile w(p.c_str(), "wb", 10);
            w.setVersion(c.version);
            if (c.version > 8) w.beginRecord(9);
            c.write(w);
            if (c.version > 8) w.endRecord(9);
            // More data follows the damaged record, so checking against the end of the file is not
            // enough to refuse the text and count cases.
            recordWithInt(w, 9, 5);
            ASSERT_EQ(w.close(), 0);
        }
        Vxc_KeyedFile r(p.c_str(), "rb", 10);
        r.setVersion(c.version);
        r.syncRecord(1);
        std::string got;
        EXPECT_EQ(c.read(r, got), c.code);
        EXPECT_EQ(got, c.got);
        if (c.code < 0) {
            // The stream stays failed: nothing after the damage is read.
            int32_t v = 9;
            EXPECT_EQ(r.status(), c.code);
            // The first error sticks: later reads return the same code and do not touch their
            // output. A loader can therefore make several calls and check the status once.
            EXPECT_EQ(r.readInt32(v), c.code);
            EXPECT_EQ(v, 9);
        }
    }
}

// ---- truncated files ----------------------------------------------------------

struct Loaded {
    uint16_t kind = 0;
    std::string name;
    float pos[3] = {0, 0, 0};
    std::vector<int32_t> list;
    double scale = 0;
    int32_t trailing = 0;
    int32_t next = 0;
};

// Writes a file with every field type that loadSample reads, a nested record, and a newer record
// in front of the value 42. Header and version go in before setVersion and so have neither marker
// nor padding.
void saveSample(Vxc_File& f) {
    f.writeBytes("HDR!", 4);
    f.writeInt32(10);
    f.setVersion(10);
    f.beginRecord(9);
    f.writeUInt16(3);
    f.writeString("name");
    f.writeFloat3(1.5f, 2.5f, -3.0f);
    const int32_t list[3] = {7, 8, 9};
    f.writeInt32(3);
    f.writeInt32s(list, 3);
    f.beginRecord(9);
    f.writeDouble(0.25);
    f.endRecord(9);
    newerRecord(f);
    f.writeInt32(42);
    f.endRecord(9);
    recordWithInt(f, 10, 43);
}

int32_t loadSample(const std::string& path, Loaded& out) {
    Vxc_KeyedFile f(path.c_str(), "rb", 10);
    if (!f.isOpen()) return vx::VXE_CANNOT_OPEN;
    // The caller puts 3 thumbnail bytes in front, and the data starts behind them.
    if (f.seek(3, SEEK_SET) < 0) return f.status();
    char header[4];
    int32_t version = 0;
    f.readBytes(header, 4);
    f.readInt32(version);
    // Checked before the version is used, since a failed read leaves it at 0.
    if (f.status() < 0) return f.status();
    f.setVersion(version);
    f.syncRecord(1);
    // The results of these reads are not looked at one by one, because a failure stays in the
    // status and comes out of readCount or finishRead.
    f.readUInt16(out.kind);
    f.readString(out.name, 30);
    f.readFloat3(out.pos[0], out.pos[1], out.pos[2]);
    int32_t n = 0;
    // Must be checked before the resize. A good result also means that n is not negative and that
    // its items fit in the record, so a damaged count cannot ask for a huge list.
    if (f.readCount(n, 4) < 0) return f.status();
    out.list.resize(static_cast<std::size_t>(n));
    f.readInt32s(out.list.data(), n);
    f.syncRecord(1);
    f.readDouble(out.scale);
    // Leaves the nested record and passes over the newer one behind it, so that the next field is
    // the 42.
    f.syncRecord(1);
    f.readInt32(out.trailing);
    f.syncRecord(1);
    loadInt(f, out.next);
    return f.finishRead();
}

TEST_P(KeyedFile, EveryPrefixOfAValidFileGivesANegativeCode) {
    std::string p = dir / "whole";
    {
        Vxc_File thumb(p.c_str(), "wb");
        thumb.writeBytes("BMx", 3);
        ASSERT_EQ(thumb.close(), 0);
        Vxc_KeyedFile w(p.c_str(), "ab+", 10);
        saveSample(w);
        ASSERT_EQ(w.close(), 0);
    }
    const std::string whole = ReadWholeFile(p);
    {
        // The reader is on the path the test runs.
        struct Probe : Vxc_KeyedFile {
            using Vxc_KeyedFile::Vxc_KeyedFile;
            using Vxc_File::memory;
        } r(p.c_str(), "rb", 10);
        // The probe makes memory() callable from here. It returns null when the file is read
        // through the stream, which proves that both variants of the test really take different
        // paths.
        ASSERT_TRUE(r.isOpen());
        EXPECT_EQ(r.memory() == nullptr, streamed());
    }
    Loaded full;
    // The whole file has to load first. Otherwise a loader that fails on everything would pass the
    // loop below.
    ASSERT_EQ(loadSample(p, full), 0);
    EXPECT_EQ(full.kind, 3);
    EXPECT_EQ(full.name, "name");
    EXPECT_EQ(full.pos[2], -3.0f);
    EXPECT_EQ(full.list, std::vector<int32_t>({7, 8, 9}));
    EXPECT_EQ(full.scale, 0.25);
    EXPECT_EQ(full.trailing, 42);
    EXPECT_EQ(full.next, 43);

    std::string cut = dir / "cut";
    // Covers every length from 0 to one byte short of the whole, so cuts fall inside the header,
    // fields, padding and markers. Even a cut in the very last end marker must give an error and
    // not a partly filled result.
    for (std::size_t len = 0; len < whole.size(); ++len) {
        SCOPED_TRACE("prefix of " + std::to_string(len) + " bytes");
        dir.write("cut", std::string_view(whole).substr(0, len));
        Loaded got;
        EXPECT_LT(loadSample(cut, got), 0);
    }
}

// Bool() runs each test with false and then true, and the function turns these into the readable
// names InMemory and Streamed.
INSTANTIATE_TEST_SUITE_P(Reads, KeyedFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Streamed" : "InMemory"; });

}  // namespace
