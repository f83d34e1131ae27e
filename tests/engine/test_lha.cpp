// LHA archives: ours pass the archivers nobody here wrote (lhasa, jLHA) and
// unpack to the same bytes; theirs unpack through our reader; member names
// never leave the target folder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/lha.h"
#include "platform/cp932.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

using namespace vx;

namespace {

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::vector<uint8_t> toBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A 24-bit bitmap-like picture: header, smooth gradients, some noise.
std::string bmpLike(std::size_t size, unsigned seed) {
    std::string s = "BM";
    std::mt19937 rng(seed);
    while (s.size() < size) {
        std::size_t i = s.size();
        unsigned x = static_cast<unsigned>(i / 3 % 512), y = static_cast<unsigned>(i / 1536);
        unsigned char c = static_cast<unsigned char>((i % 3 == 0 ? x : i % 3 == 1 ? y : x + y) / 2);
        if (rng() % 16 == 0) c = static_cast<unsigned char>(c + rng() % 5);
        s += static_cast<char>(c);
    }
    return s;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string textLike(std::size_t n) {
    std::string s;
    // The line numbers jump about (0, 919, 838, 757) and repeat after 1000 lines, because 7919 and
    // 1000 share no factor; the text therefore has both short and long repeats. The product is an
    // int, so n has to stay below about 8 MB before i * 7919 overflows.
    for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i * 7919 % 1000) + " of the walls and roofs\n";
    // The loop stops after a whole line, so the surplus is cut here to make the length exactly n.
    s.resize(n);
    return s;
}

// The name serves both as the member name in the archive and as the file name looked up after
// unpacking. It is a bare pointer, so it has to outlive the sample; the lists here use literals.
struct Sample {
    const char* name;
    std::string data;
};

// Cases that reach the encoder's corners: nothing, one symbol, runs beyond
// the longest match, distances at the window's edge, incompressible data,
// many blocks.
std::vector<Sample> samples() {
    // Random bytes offer hardly any other match, so the 300 copied bytes can be coded only from
    // the start: byte 8192 + k repeats byte k.
    std::string edge = randomBytes(8192, 7);
    edge += edge.substr(0, 300);  // a match exactly 8192 back
    return {
        {"empty.bin", ""},
        {"one.bin", "x"},
        {"abc.txt", "abc"},
        {"zeros.bin", std::string(100000, '\0')},
        {"same_byte.bin", std::string(70000, 'q')},
        {"random.bin", randomBytes(70000, 3)},
        {"text.txt", textLike(200000)},
        {"picture.bmp", bmpLike(300000, 1)},
        {"window_edge.bin", edge},
        {"short_runs.bin", [] {
             // Run lengths cycle through 1 to 7 while the letter changes at every step, so
             // neighbouring runs do not merge: a, bb, ccc, up to ggggggg, then a single h. This
             // mixes runs below and above lh5's shortest match of 3 bytes.
             std::string s;
             for (int i = 0; i < 5000; ++i) s += std::string(static_cast<std::size_t>(i % 7 + 1), static_cast<char>('a' + i % 26));
             return s;
         }()},
    };
}

// Builds a whole archive in memory: the members are appended in list order and LhaFinish closes it
// once, after the last one. The check is EXPECT_TRUE because the ASSERT macros cannot be used in a
// function that returns a value.
std::vector<uint8_t> archiveOf(const std::vector<Sample>& list, LhaMethod method) {
    std::vector<uint8_t> a;
    for (const Sample& s : list) {
        auto d = toBytes(s.data);
        EXPECT_TRUE(LhaAppendMember(a, s.name, d.data(), d.size(), 1700000000u, method));
    }
    LhaFinish(a);
    return a;
}

void expectUnpacksTo(const std::string& folder, const std::vector<Sample>& list) {
    for (const Sample& s : list) {
        std::string got = ReadWholeFile(folder + "/" + s.name);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole files, up to 300000
        // bytes; the two sizes are reported instead.
        EXPECT_TRUE(got == s.data) << s.name << ": " << got.size() << " bytes unpacked of " << s.data.size();
    }
}

TEST(Lha, Lh5CompressesAndFallsBackToStoring) {
    std::string picture = bmpLike(300000, 2);
    std::vector<uint8_t> a;
    ASSERT_TRUE(LhaPackMember(a, "p.bmp", reinterpret_cast<const uint8_t*>(picture.data()), picture.size(), 0));
    // The five-character method id starts at byte 2 of the member header.
    EXPECT_EQ(std::string(a.begin() + 2, a.begin() + 7), "-lh5-");
    EXPECT_LT(a.size(), picture.size() * 3 / 4);

    // Random bytes do not shrink when coded, so the same default call has to choose -lh0- here.
    // The vector still holds the first member, and finding the new id at offset 2 shows that
    // LhaPackMember replaces the contents instead of appending.
    std::string noise = randomBytes(5000, 9);
    ASSERT_TRUE(LhaPackMember(a, "n.bin", reinterpret_cast<const uint8_t*>(noise.data()), noise.size(), 0));
    EXPECT_EQ(std::string(a.begin() + 2, a.begin() + 7), "-lh0-");
}

// Our archives against the outside tools and our own reader, for both
// methods.
TEST(Lha, OurArchivesPassOutsideToolsAndUnpackToTheSameBytes) {
    VX_REQUIRE_TOOL("lhasa");
    auto list = samples();
    // Stored members exercise the headers and checksums without the coder, so a failure under lh5
    // alone points at the compressed data.
    for (LhaMethod method : {LhaMethod::Stored, LhaMethod::Lh5}) {
        SCOPED_TRACE(method == LhaMethod::Lh5 ? "lh5" : "lh0");
        TempDir dir;
        std::string archive = dir.write("ours.lzh", bytesOf(archiveOf(list, method)));
        std::string out;
        EXPECT_EQ(RunTool("lhasa t " + ShellQuote(archive), &out, true), 0) << out;
        // The output is searched as well as the exit status, so a reported CRC problem fails the
        // test even if the tool returns 0.
        EXPECT_EQ(out.find("CRC"), std::string::npos) << out;
        std::string x = dir.mkdirs("lhasa");
        EXPECT_EQ(RunTool("lhasa xqw=" + ShellQuote(x) + " " + ShellQuote(archive), &out, true), 0) << out;
        expectUnpacksTo(x, list);

        if (HaveReader("jlha")) {
            out.clear();
            EXPECT_EQ(RunTool("jlha t " + ShellQuote(archive), &out, true), 0) << out;
            // The missing first letter lets this match both "Error" and "error".
            EXPECT_EQ(out.find("rror"), std::string::npos) << out;
            std::string j = dir.mkdirs("jlha");
            // The files are unpacked into the current folder, hence the cd; the archive lies one
            // level above it.
            EXPECT_EQ(RunTool("cd " + ShellQuote(j) + " && jlha x ../ours.lzh", &out, true), 0) << out;
            expectUnpacksTo(j, list);
        }

        std::string mine = dir.mkdirs("mine");
        std::vector<uint8_t> bytes = toBytes(ReadWholeFile(archive));
        EXPECT_EQ(LhaIsArchive(bytes.data(), bytes.size()), 1);
        std::vector<std::string> names;
        EXPECT_EQ(LhaUnpack(bytes.data(), bytes.size(), mine, &names), 0);
        EXPECT_EQ(names.size(), list.size());
        expectUnpacksTo(mine, list);
    }
}

// Archives made by jLHA (methods -lh5-, -lh6-, -lh7-, header levels 0, 1, 2)
// unpack through our reader.
TEST(Lha, ArchivesOfAnOutsideArchiverUnpackThroughOurReader) {
    VX_REQUIRE_TOOL("jlha");
    TempDir dir;
    std::vector<Sample> list = {{"picture.bmp", bmpLike(120000, 4)}, {"text.txt", textLike(30000)},
                                {"random.bin", randomBytes(3000, 5)}};
    std::string src = dir.mkdirs("src");
    // The file names are spelled out again in the jlha command below, so a sample added to the
    // list has to be added there too. Running jlha inside src stores the bare names that
    // expectUnpacksTo looks for.
    for (const Sample& s : list) dir.write("src/" + std::string(s.name), s.data);
    for (const char* opts : {"o5", "o6", "o7", "o50", "o51", "o52"}) {
        SCOPED_TRACE(opts);
        std::string archive = dir / (std::string(opts) + ".lzh");
        std::string out;
        ASSERT_EQ(RunTool("cd " + ShellQuote(src) + " && jlha a" + opts + " " + ShellQuote(archive) +
                              " picture.bmp text.txt random.bin",
                          &out, true),
                  0)
            << out;
        std::vector<uint8_t> bytes = toBytes(ReadWholeFile(archive));
        ASSERT_EQ(LhaIsArchive(bytes.data(), bytes.size()), 1);
        std::string target = dir.mkdirs(std::string("out_") + opts);
        EXPECT_EQ(LhaUnpack(bytes.data(), bytes.size(), target), 0);
        expectUnpacksTo(target, list);
    }
}

TEST(Lha, DamagedArchivesGiveNegativeCodes) {
    std::string data = textLike(20000);
    std::vector<uint8_t> a;
    ASSERT_TRUE(LhaPackMember(a, "t.txt", reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0));
    TempDir dir;
    // A flipped bit in the coded data fails the CRC (or the decoder).
    std::vector<uint8_t> bad = a;
    // The middle of the member lies far behind its short header, so the flip hits coded data and
    // leaves the header readable.
    bad[bad.size() / 2] ^= 0x10;
    EXPECT_LT(LhaUnpack(bad.data(), bad.size(), dir.path()), 0);
    // Every prefix: a negative code or a clean "not an archive", never a crash.
    for (std::size_t n = 0; n + 3 < a.size(); n += (n < 200 ? 1 : 97)) {
        int32_t is = LhaIsArchive(a.data(), n);
        int32_t rc = LhaUnpack(a.data(), n, dir.path());
        EXPECT_LT(rc, 0) << "prefix " << n << " (archive test " << is << ")";
    }
    // Data that is no archive.
    std::string bmp = bmpLike(1000, 3);
    EXPECT_EQ(LhaIsArchive(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()), 0);
}

// A level-0 member (MS-DOS style: the name with its folders in the base
// header, '\\' between them), stored.
std::vector<uint8_t> level0Archive(const std::string& name, const std::string& data) {
    std::vector<uint8_t> h;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The count is 5 for the method, 12 for two sizes and the date, 3 for attribute, level and
    // name length, and 2 for the CRC, which makes 22 plus the name. For ".." that is 24. One byte
    // holds it, so a name may have at most 233 bytes.
    h.push_back(static_cast<uint8_t>(22 + name.size()));  // bytes after the first two
    h.push_back(0);                                       // checksum, below
    for (char c : std::string("-lh0-")) h.push_back(static_cast<uint8_t>(c));
    put32(static_cast<uint32_t>(data.size()));
    put32(static_cast<uint32_t>(data.size()));
    put32(0x00210000);  // 1980-01-01
    h.push_back(0x20);
    h.push_back(0);
    h.push_back(static_cast<uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    uint16_t crc = LhaCrc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    h.push_back(static_cast<uint8_t>(crc));
    h.push_back(static_cast<uint8_t>(crc >> 8));
    // The checksum is the low byte of the sum from offset 2 to the end of the header. It has to be
    // taken after the CRC is in place and before the data is appended.
    unsigned sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) sum += h[i];
    h[1] = static_cast<uint8_t>(sum);
    h.insert(h.end(), data.begin(), data.end());
    // A header size of zero marks the end of the archive.
    h.push_back(0);
    return h;
}

// Member names, whatever folders they carry, land in the target folder.
TEST(Lha, HostileMemberNamesStayInTheFolder) {
    struct Case {
        std::string member;
        int level;
    };
    // In CP932 the second byte of both ソ and 表 is 0x5C, the code of the backslash, so a reader
    // that split names byte by byte would cut these characters in half. Level 2 cases go through
    // our packer; level 0 headers are built by hand.
    const std::vector<Case> cases = {
        {"../evil.bmp", 2},          {"/tmp/absolute.bmp", 2}, {"a\\..\\..\\back.bmp", 2},
        {"dir/sub/deep.bmp", 2},     {"..", 2},                {Sjis("ソ.bmp"), 2},
        {"..\\..\\evil.bmp", 0},   {"\\etc\\x.bmp", 0},      {"C:\\abs\\x.bmp", 0},
        {Sjis("表\\ソ.bmp"), 0},     {"..", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member + " level " + std::to_string(c.level));
        TempDir parent;
        std::string work = parent.mkdirs("work");
        std::vector<uint8_t> a;
        if (c.level == 2) {
            const uint8_t data[] = {'d', 'a', 't', 'a'};
            ASSERT_TRUE(LhaPackMember(a, c.member, data, sizeof data, 0, LhaMethod::Stored));
        } else {
            a = level0Archive(c.member, "data");
        }
        std::vector<std::string> names;
        EXPECT_EQ(LhaUnpack(a.data(), a.size(), work, &names), 0);
        // This has to stop the case on failure, because names[0] is read below.
        ASSERT_EQ(names.size(), 1u);
        // Listing the parent shows that nothing appeared beside the work folder. The name reported
        // by the reader, converted from CP932, then has to be the sole entry inside it, so even
        // ".." must yield an ordinary file and "dir/sub/deep.bmp" leaves no subfolders.
        EXPECT_EQ(ListFolder(parent.path()), "work");
        std::string utf8;
        Cp932ToUtf8(names[0], utf8);
        EXPECT_EQ(ListFolder(work), utf8);
        EXPECT_EQ(ReadWholeFile(work + "/" + utf8), "data");
    }
}

}  // namespace
