// AVI recording: files checked by ffprobe and decoded back by ffmpeg, for
// full frames and for every encoder the engine offers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/video_module.h"
#include "render/avi.h"
#include "base/boundary.h"
#include "support/run_tool.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

void quietHandler(const char*, const char*, void*) {}

// Frame k of a synthetic video: smooth ramps of red across, green down and
// blue along the diagonal, green rising from frame to frame, with a dark
// block that moves.
std::vector<uint8_t> frame(int w, int h, int k) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool block = x >= 2 + 5 * k && x < 10 + 5 * k && y >= 3 && y < 11;
            px.push_back(static_cast<uint8_t>(block ? 20 : 30 + x * 200 / w));
            px.push_back(static_cast<uint8_t>(block ? 20 : 10 + y * 100 / h + (k % 6) * 25));
            px.push_back(static_cast<uint8_t>(block ? 90 : 60 + (x + y) * 150 / (w + h)));
        }
    return px;
}

// Noise that no encoder can squeeze much.
std::vector<uint8_t> noise(int w, int h, unsigned seed) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w * h * 3));
    for (uint8_t& b : px) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return px;
}

// A frame source for the exports: the frames of a table, one per read.
struct FakeArea {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::pair<int, int>> sizes;
    std::size_t next = 0;
};
FakeArea g_area;

int32_t fakeSource(int32_t area, int32_t& w, int32_t& h, std::vector<uint8_t>& rgb) {
    if (area != 3 || g_area.next >= g_area.frames.size()) return -1;
    w = g_area.sizes[g_area.next].first;
    h = g_area.sizes[g_area.next].second;
    rgb = g_area.frames[g_area.next++];
    return 0;
}

// The options handler of the tests: records what it was handed and
// answers as told.
struct Chooser {
    int32_t answer = 1;
    VxVideoOptions choice{};
    int calls = 0;
    bool handedCleared = true;
    std::vector<VxVideoCodec> offered;
};
Chooser g_chooser;

int32_t choose(const VxVideoCodec* codecs, int32_t count, VxVideoOptions* options, void* user) {
    auto* c = static_cast<Chooser*>(user);
    ++c->calls;
    const VxVideoOptions cleared{};
    c->handedCleared = std::memcmp(options, &cleared, sizeof cleared) == 0;
    c->offered.assign(codecs, codecs + count);
    *options = c->choice;
    return c->answer;
}

VxVideoOptions Options(const char* codec, int32_t flags = 0, int32_t quality = 0, int32_t bytesPerSecond = 0,
                       int32_t keyFrameEvery = 0) {
    VxVideoOptions o{};
    std::strncpy(o.codec, codec, sizeof o.codec - 1);
    o.flags = flags;
    o.quality = quality;
    o.bytesPerSecond = bytesPerSecond;
    o.keyFrameEvery = keyFrameEvery;
    return o;
}

bool Lossless(const std::string& codec) { return codec == "rawvideo" || codec == "huffyuv" || codec == "ffv1"; }

// Mean difference per byte of two pictures of the same size.
double MeanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<int>(static_cast<uint8_t>(b[i])));
    return sum / static_cast<double>(a.size());
}

// The same for column x of two pictures w pixels wide.
double ColumnDifference(const std::string& a, const std::string& b, int w, int x) {
    std::string ca, cb;
    for (std::size_t at = static_cast<std::size_t>(x) * 3; at + 3 <= a.size() && at + 3 <= b.size();
         at += static_cast<std::size_t>(w) * 3) {
        ca.append(a, at, 3);
        cb.append(b, at, 3);
    }
    return MeanDifference(ca, cb);
}

std::string Chars(const std::vector<uint8_t>& px) { return std::string(px.begin(), px.end()); }

std::string Trimmed(std::string out) {
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class Avi : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        g_area = FakeArea{};
        g_chooser = Chooser{};
        vx::g_aviFrameSource = fakeSource;
    }
    void TearDown() override {
        Vxi_TerminateAVIRecording();
        Vxi_SetVideoOptionsHandler(nullptr, nullptr);
        vx::g_aviFrameSource = vx::ReadAreaPixels;
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Plays the area's picture for the next read.
    void show(int w, int h, int k) { show(w, h, frame(w, h, k)); }
    void show(int w, int h, std::vector<uint8_t> px) {
        g_area.frames.push_back(std::move(px));
        g_area.sizes.emplace_back(w, h);
    }

    // Records `count` frames of w x h at `rate` through the exports with the
    // handler choosing `options`; the pictures written, one after the other.
    std::string record(const std::string& path, int w, int h, int rate, int count, const VxVideoOptions& options,
                       bool noisy = false) {
        g_area = FakeArea{};
        g_chooser.choice = options;
        g_chooser.answer = 1;
        Vxi_SetVideoOptionsHandler(choose, &g_chooser);
        auto picture = [&](int k) { return noisy ? noise(w, h, static_cast<unsigned>(k + 1)) : frame(w, h, k); };
        show(w, h, picture(0));  // read by the start for the size
        std::string all;
        for (int k = 0; k < count; ++k) {
            show(w, h, picture(k));
            all += Chars(picture(k));
        }
        EXPECT_EQ(0, Vxi_InitAVIRecording(path.c_str(), 3, rate));
        for (int k = 0; k < count; ++k) EXPECT_EQ(0, Vxi_WriteAVIFrame(3, k)) << "frame " << k;
        EXPECT_EQ(0, Vxi_TerminateAVIRecording());
        return all;
    }

    // ffprobe's view of the video stream: "codec,width,height,rate,frames".
    static std::string probe(const std::string& path) {
        std::string out;
        EXPECT_EQ(0, RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                             "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 " +
                                 ShellQuote(path),
                             &out));
        return Trimmed(out);
    }

    // What a full decode of the file says (nothing when it is sound).
    static std::string decodeErrors(const std::string& path) {
        std::string errors;
        EXPECT_EQ(0, RunTool("ffmpeg -v error -i " + ShellQuote(path) + " -f null -", &errors, true));
        return errors;
    }

    // Every frame decoded by ffmpeg as RGB, one after the other.
    static std::string decodeAll(const std::string& path) {
        std::string out;
        EXPECT_EQ(0, RunTool("ffmpeg -v error -i " + ShellQuote(path) + " -f rawvideo -pix_fmt rgb24 -", &out));
        return out;
    }

    // The key-frame flags of the decoded frames ("1,0,0,1,...").
    static std::string keyFrames(const std::string& path) {
        std::string out;
        EXPECT_EQ(0, RunTool("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 " +
                                 ShellQuote(path),
                             &out));
        std::string flags;
        for (char c : out)
            if (c == '0' || c == '1') flags += flags.empty() ? std::string(1, c) : std::string(",") + c;
        return flags;
    }

    TempDir dir;
};

// The handler is handed the offered encoders and a cleared record: full
// frames first, Motion JPEG and MPEG-4 Part 2 always, H.264 when this
// machine's libavcodec has an encoder for it.
TEST_F(Avi, TheHandlerIsOfferedTheEncodersOfThisMachine) {
    VX_REQUIRE_TOOL("ffmpeg");
    g_chooser.answer = 0;
    g_chooser.choice = Options("mjpeg", VX_VIDEO_QUALITY, 5000);  // what the handler wrote must not matter
    Vxi_SetVideoOptionsHandler(choose, &g_chooser);
    show(16, 16, 0);
    ASSERT_EQ(1, Vxi_InitAVIRecording((dir / "a.avi").c_str(), 3, 10));
    ASSERT_EQ(1, g_chooser.calls);
    EXPECT_TRUE(g_chooser.handedCleared);
    ASSERT_FALSE(g_chooser.offered.empty());
    EXPECT_STREQ("rawvideo", g_chooser.offered[0].name);
    std::set<std::string> codecs;
    for (const VxVideoCodec& c : g_chooser.offered) codecs.insert(c.codec);
    EXPECT_EQ(g_chooser.offered.size(), codecs.size()) << "one encoder per format";
    EXPECT_TRUE(codecs.count("mjpeg"));
    EXPECT_TRUE(codecs.count("mpeg4"));
    std::string encoders;
    ASSERT_EQ(0, RunTool("ffmpeg -hide_banner -encoders", &encoders));
    EXPECT_EQ(encoders.find(" libx264 ") != std::string::npos, codecs.count("h264") == 1);
    for (const VxVideoCodec& c : g_chooser.offered) {
        const bool lossy = !Lossless(c.codec);
        EXPECT_EQ(lossy, (c.features & VX_VIDEO_QUALITY) != 0) << c.name;
    }
}

// The picture cut to its first w x h pixels.
std::string Cut(const std::string& picture, int width, int w, int h) {
    std::string out;
    for (int y = 0; y < h; ++y) out.append(picture, static_cast<std::size_t>(y) * width * 3, static_cast<std::size_t>(w) * 3);
    return out;
}

// ffprobe's pixel format of the video stream.
std::string PixelFormat(const std::string& path) {
    std::string out;
    EXPECT_EQ(0, RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt -of csv=p=0 " +
                             ShellQuote(path),
                         &out));
    return Trimmed(out);
}

// Every offered encoder, at an even and an odd size: the video decodes
// without a complaint, ffprobe reads its format, size, rate and frame
// count, and its first and last frames are the pictures written (exactly
// for the lossless formats). The lossy formats are 4:2:0, which common
// players take: a picture of odd width or height loses its last column or
// row.
TEST_F(Avi, EveryOfferedEncoderWritesAVideoFfmpegReadsBack) {
    VX_REQUIRE_TOOL("ffprobe");
    VX_REQUIRE_TOOL("ffmpeg");
    const int kFrames = 6;
    struct Size {
        int w, h;
    } sizes[] = {{48, 32}, {33, 17}, {48, 17}, {33, 32}};
    for (const VxVideoCodec& codec : vx::OfferedVideoCodecs()) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::string(codec.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
            const std::string path =
                dir / (std::string(codec.name) + std::to_string(s.w) + "x" + std::to_string(s.h) + ".avi");
            const std::string all =
                record(path, s.w, s.h, 12, kFrames, Options(codec.name, VX_VIDEO_QUALITY, 9000));
            const bool exact = Lossless(codec.codec);
            const int w = exact ? s.w : s.w & ~1, h = exact ? s.h : s.h & ~1;
            EXPECT_EQ(std::string(codec.codec) + "," + std::to_string(w) + "," + std::to_string(h) + ",12/1," +
                          std::to_string(kFrames),
                      probe(path));
            if (!exact) {
                EXPECT_EQ(std::strcmp(codec.codec, "mjpeg") == 0 ? "yuvj420p" : "yuv420p", PixelFormat(path));
            }
            EXPECT_EQ("", decodeErrors(path));
            const std::string decoded = decodeAll(path);
            const std::size_t whole = all.size() / kFrames, one = static_cast<std::size_t>(w) * h * 3;
            ASSERT_EQ(one * kFrames, decoded.size());
            auto written = [&](int k) { return Cut(all.substr(static_cast<std::size_t>(k) * whole, whole), s.w, w, h); };
            const std::string first = decoded.substr(0, one), last = decoded.substr(decoded.size() - one);
            if (exact) {
                EXPECT_TRUE(first == written(0)) << "frame 0 differs";
                EXPECT_TRUE(last == written(kFrames - 1)) << "the last frame differs";
            } else {
                // Close to the picture written, and closer to it than to any
                // other frame of the video.
                for (const auto& [k, decodedFrame] : {std::pair{0, first}, std::pair{kFrames - 1, last}}) {
                    const double own = MeanDifference(decodedFrame, written(k));
                    EXPECT_LT(own, 8.0) << "frame " << k;
                    EXPECT_LT(ColumnDifference(decodedFrame, written(k), w, w - 1), 12.0)
                        << "the last column of frame " << k;
                    for (int j = 0; j < kFrames; ++j) {
                        if (j == k) continue;
                        EXPECT_LT(own, MeanDifference(decodedFrame, written(j)))
                            << "frame " << k << " looks like frame " << j;
                    }
                }
            }
        }
    }
}

// Without a handler the recording is made of full frames: 24-bit DIB rows
// bottom to top (a header of positive height), every frame exact.
TEST_F(Avi, WithoutAHandlerFullFramesAreRecorded) {
    VX_REQUIRE_TOOL("ffprobe");
    VX_REQUIRE_TOOL("ffmpeg");
    const std::string path = dir / "rec.avi";
    show(33, 10, 0);  // read by the start for the size
    std::string all;
    for (int k = 0; k < 3; ++k) {
        show(33, 10, k);
        all += Chars(frame(33, 10, k));
    }
    ASSERT_EQ(0, Vxi_InitAVIRecording(path.c_str(), 3, 5));
    for (int k = 0; k < 3; ++k) ASSERT_EQ(0, Vxi_WriteAVIFrame(3, k));
    ASSERT_EQ(0, Vxi_TerminateAVIRecording());
    EXPECT_EQ("rawvideo,33,10,5/1,3", probe(path));
    EXPECT_EQ("", decodeErrors(path));
    EXPECT_TRUE(decodeAll(path) == all) << "a frame differs";
    EXPECT_EQ(0, Vxi_TerminateAVIRecording());  // nothing running: nothing to do

    const std::string file = ReadWholeFile(path);
    const std::size_t strf = file.find("strf");
    ASSERT_NE(std::string::npos, strf);
    auto field = [&](std::size_t at, int bytes) {
        int32_t v = 0;
        std::memcpy(&v, file.data() + strf + 8 + at, static_cast<std::size_t>(bytes));
        return v;
    };
    EXPECT_EQ(33, field(4, 4));   // width
    EXPECT_EQ(10, field(8, 4));   // height: positive, rows bottom to top
    EXPECT_EQ(24, field(14, 2));  // bits per pixel
    EXPECT_EQ(0, field(16, 4));   // no compression
    // Rows padded to 100 bytes: the chunk of a frame holds 1000.
    const std::size_t chunk = file.find("00dc", file.find("movi"));
    ASSERT_NE(std::string::npos, chunk);
    int32_t bytes = 0;
    std::memcpy(&bytes, file.data() + chunk + 4, 4);
    EXPECT_EQ(1000, bytes);
}

// Cancel in the choice gives 1 with the last-error word cleared and creates
// nothing; a failed choice or an encoder that is not offered gives -2800;
// either way an existing file stays whole and a new start works.
TEST_F(Avi, ACancelledOrFailedChoiceLeavesNoFile) {
    struct Case {
        const char* what;
        int32_t answer;
        const char* codec;
        int32_t result;
    } cases[] = {{"cancel", 0, "mjpeg", 1},
                 {"failed dialog", -1, "mjpeg", -2800},
                 {"unknown encoder", 1, "nosuch", -2800},
                 {"encoder not offered", 1, "wmv2", -2800}};
    const std::string old = dir.write("old.avi", "old video");
    Vxi_SetVideoOptionsHandler(choose, &g_chooser);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& path : {dir / "new.avi", old}) {
            g_area = FakeArea{};
            show(16, 16, 0);
            g_chooser.answer = c.answer;
            g_chooser.choice = Options(c.codec);
            vx::g_lastErrorCode = -99;
            EXPECT_EQ(c.result, Vxi_InitAVIRecording(path.c_str(), 3, 10));
            EXPECT_EQ(c.result == 1 ? 0 : c.result, vx::g_lastErrorCode);
            show(16, 16, 0);
            EXPECT_EQ(-2801, Vxi_WriteAVIFrame(3, 0));
            EXPECT_EQ(0, Vxi_TerminateAVIRecording());
            EXPECT_EQ("old.avi", ListFolder(dir.path()));
            EXPECT_EQ("old video", ReadWholeFile(old));
        }
    }
    g_chooser.answer = 1;
    g_chooser.choice = Options("");
    g_area = FakeArea{};
    show(16, 16, 0);
    show(16, 16, 0);
    ASSERT_EQ(0, Vxi_InitAVIRecording((dir / "new.avi").c_str(), 3, 10));
    EXPECT_EQ(0, Vxi_WriteAVIFrame(3, 0));
    EXPECT_EQ(0, Vxi_TerminateAVIRecording());
    EXPECT_EQ("new.avi old.avi", ListFolder(dir.path()));
}

// A key frame every n frames where the encoder takes the choice.
TEST_F(Avi, KeyFramesComeAtTheChosenInterval) {
    VX_REQUIRE_TOOL("ffprobe");
    for (const char* codec : {"mpeg4", "ffv1"}) {
        SCOPED_TRACE(codec);
        const std::string path = dir / (std::string(codec) + ".avi");
        record(path, 48, 32, 10, 10, Options(codec, VX_VIDEO_KEYFRAMES | VX_VIDEO_QUALITY, 8000, 0, 4));
        EXPECT_EQ("1,0,0,0,1,0,0,0,1,0", keyFrames(path));
        record(path, 48, 32, 10, 10, Options(codec, VX_VIDEO_KEYFRAMES | VX_VIDEO_QUALITY, 8000, 0, 3));
        EXPECT_EQ("1,0,0,1,0,0,1,0,0,1", keyFrames(path));
    }
}

// A better quality gives a larger file closer to the pictures; a lower data
// rate a smaller file.
TEST_F(Avi, QualityAndDataRateSteerTheEncoder) {
    VX_REQUIRE_TOOL("ffmpeg");
    for (const char* codec : {"mjpeg", "mpeg4", "libx264"}) {
        const bool offered = [&] {
            for (const VxVideoCodec& c : vx::OfferedVideoCodecs())
                if (std::strcmp(c.name, codec) == 0) return true;
            return false;
        }();
        if (!offered) continue;
        SCOPED_TRACE(codec);
        const std::string low = dir / "low.avi", high = dir / "high.avi";
        const std::string all = record(low, 96, 64, 10, 4, Options(codec, VX_VIDEO_QUALITY, 500));
        record(high, 96, 64, 10, 4, Options(codec, VX_VIDEO_QUALITY, 9500));
        EXPECT_LT(ReadWholeFile(low).size(), ReadWholeFile(high).size());
        EXPECT_GT(MeanDifference(decodeAll(low), all), MeanDifference(decodeAll(high), all));

        record(low, 96, 64, 10, 20, Options(codec, VX_VIDEO_DATARATE | VX_VIDEO_QUALITY, 9500, 2000), true);
        record(high, 96, 64, 10, 20, Options(codec, VX_VIDEO_DATARATE | VX_VIDEO_QUALITY, 9500, 100000), true);
        EXPECT_LT(ReadWholeFile(low).size() * 2, ReadWholeFile(high).size());
    }
}

TEST_F(Avi, RefusedStartsAndFrames) {
    std::string path = dir / "r.avi";
    // Starting.
    EXPECT_EQ(-2801, Vxi_WriteAVIFrame(3, 0));  // no recording
    EXPECT_EQ(-2801, vx::g_lastErrorCode);
    show(8, 8, 0);
    EXPECT_EQ(-2800, Vxi_InitAVIRecording(path.c_str(), 3, 0));  // rate
    EXPECT_EQ(-2800, Vxi_InitAVIRecording(path.c_str(), 1, 25));  // no picture in that area
    EXPECT_EQ(-2800, Vxi_InitAVIRecording((dir / "no/folder/r.avi").c_str(), 3, 25));
    vx::g_aviFrameSource = vx::ReadAreaPixels;  // area 3 is not bound
    EXPECT_EQ(-2800, Vxi_InitAVIRecording(path.c_str(), 3, 25));
    vx::g_aviFrameSource = fakeSource;
    g_area = FakeArea{};
    show(8, 8, 0);
    ASSERT_EQ(0, Vxi_InitAVIRecording(path.c_str(), 3, 25));
    EXPECT_EQ(-2800, Vxi_InitAVIRecording(path.c_str(), 3, 25));  // one at a time
    // Frames.
    show(9, 8, 0);
    EXPECT_EQ(-2801, Vxi_WriteAVIFrame(3, 0));  // another size
    show(8, 8, 0);
    EXPECT_EQ(-2801, Vxi_WriteAVIFrame(3, 1));  // out of order
    EXPECT_EQ(0, Vxi_WriteAVIFrame(3, 0));
    EXPECT_EQ(-2801, Vxi_WriteAVIFrame(3, 1));  // the area has no picture
    EXPECT_EQ(0, Vxi_TerminateAVIRecording());
    if (HaveReader("ffprobe")) {
        EXPECT_EQ("rawvideo,8,8,25/1,1", probe(path));
    }
}

// A file that cannot be written whole leaves no new file and an existing
// one as it was, for full and for compressed frames.
TEST_F(Avi, AnExistingFileStaysWholeUntilTheRecordingIsComplete) {
    std::string path = dir.write("old.avi", "old video");
    for (const char* codec : {"", "mjpeg"}) {
        SCOPED_TRACE(codec);
        const VxVideoOptions options = Options(codec, VX_VIDEO_QUALITY, 10000);
        const std::vector<uint8_t> px = noise(64, 64, 7);
        {
            vx::AviWriter avi;
            ASSERT_EQ(0, avi.open(path.c_str(), 64, 64, 10, options));
            ASSERT_EQ(0, avi.addFrame(px.data(), 64, 64));
            EXPECT_EQ("old video", ReadWholeFile(path));
        }  // dropped unfinished
        EXPECT_EQ("old video", ReadWholeFile(path));
        {
            vx::AviWriter avi;
            ASSERT_EQ(0, avi.open(path.c_str(), 64, 64, 10, options));
            ScopedFileSizeLimit limit(40000);  // room for a few frames
            int32_t rc = 0;
            for (int k = 0; k < 10 && rc == 0; ++k) rc = avi.addFrame(px.data(), 64, 64);
            EXPECT_TRUE(rc == 0 || rc == -2801) << rc;
            EXPECT_EQ(-2801, avi.finish());
        }
        EXPECT_EQ("old video", ReadWholeFile(path));
        EXPECT_EQ("old.avi", ListFolder(dir.path()));
    }
    // Through the exports: the failed frame, then the end, report it.
    Vxi_SetVideoOptionsHandler(choose, &g_chooser);
    g_chooser.choice = Options("mpeg4", VX_VIDEO_QUALITY, 10000);
    show(64, 64, noise(64, 64, 1));
    for (int k = 0; k < 10; ++k) show(64, 64, noise(64, 64, static_cast<unsigned>(k + 2)));
    ASSERT_EQ(0, Vxi_InitAVIRecording(path.c_str(), 3, 10));
    {
        ScopedFileSizeLimit limit(40000);
        int32_t rc = 0;
        for (int k = 0; k < 10 && rc == 0; ++k) rc = Vxi_WriteAVIFrame(3, k);
        EXPECT_TRUE(rc == 0 || rc == -2801) << rc;
        EXPECT_EQ(-2801, Vxi_TerminateAVIRecording());
    }
    EXPECT_EQ("old video", ReadWholeFile(path));
    EXPECT_EQ("old.avi", ListFolder(dir.path()));
}

// A recording still going when the process ends is dropped then: the file
// it replaces stays as it was and no part-written file is left beside it.
TEST_F(Avi, ARecordingUnfinishedAtExitLeavesTheOldFileAlone) {
    const std::string path = dir.write("old.avi", "old video");
    for (int k = 0; k < 3; ++k) show(16, 16, k);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (Vxi_InitAVIRecording(path.c_str(), 3, 10) != 0 || Vxi_WriteAVIFrame(3, 0) != 0) _exit(2);
        std::exit(0);  // the process's end, the recording not terminated
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("old video", ReadWholeFile(path));
    EXPECT_EQ("old.avi", ListFolder(dir.path()));
}

// The shared libraries mapped into this process whose names contain
// `part`, one per line.
std::string Mapped(const std::string& part) {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> names;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(part, slash) != std::string::npos) names.insert(line.substr(slash + 1));
    }
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    return out;
}

// The video libraries come into the process with the video module, when
// the encoders are first listed (or a recording starts), not before.
TEST(VideoModule, TheVideoLibrariesAreLoadedOnlyWhenRecordingNeedsThem) {
    Vxi_SetMessageHandler(quietHandler, nullptr);
    ASSERT_EQ(0, Vxi_Initialize());
    ASSERT_EQ(0, Vxi_InitDrawOffscreen(3, 16, 16));
    EXPECT_GE(Vxi_Draw(3), 0);
    EXPECT_EQ("", Mapped("libavcodec"));
    EXPECT_EQ("", Mapped("libvxeng_video"));
    ASSERT_FALSE(vx::OfferedVideoCodecs().empty());
    EXPECT_NE("", Mapped("libavcodec"));
    EXPECT_NE("", Mapped("libvxeng_video"));
    Vxi_TerminateDraw();
    Vxi_Terminate();
    Vxi_SetMessageHandler(nullptr, nullptr);
}

// Without the module (or the libraries it needs) the start of a recording
// is refused with -2800 and a message that names what is missing; nothing
// is created and the compression is not asked for. Once the module is
// there again, recording works.
TEST_F(Avi, WithoutTheVideoModuleARecordingSaysItCannotStart) {
    ScopedSettings settings;  // the messages of the program's installation folder
    const char* resources = std::getenv("VX_RESOURCE_DIR");
    ASSERT_TRUE(resources);
    settings.setInstallFolder(resources);
    std::vector<std::string> boxes;
    Vxi_SetMessageHandler([](const char*, const char* text, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(text);
    }, &boxes);
    Vxi_SetVideoOptionsHandler(choose, &g_chooser);
    g_chooser.choice = Options("");
    ASSERT_EQ(0, setenv("VXENG_VIDEO_MODULE", (dir / (std::string("lib/") + vx::kVideoModuleName)).c_str(), 1));
    show(16, 16, 0);
    const std::string path = dir / "walk.avi";
    EXPECT_EQ(-2800, Vxi_InitAVIRecording(path.c_str(), 3, 10));
    EXPECT_EQ(-2800, vx::g_lastErrorCode);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(vx::Sjis("AVIの記録を開始できません") + "\n" + vx::kVideoModuleName +
                  ": cannot open shared object file: No such file or directory",
              boxes[0]);
    EXPECT_EQ(0, g_chooser.calls);
    EXPECT_EQ(-2801, Vxi_WriteAVIFrame(3, 0));
    EXPECT_EQ(0, Vxi_TerminateAVIRecording());
    EXPECT_EQ("", ListFolder(dir.path()));

    unsetenv("VXENG_VIDEO_MODULE");
    g_area = FakeArea{};
    show(16, 16, 0);
    show(16, 16, 0);
    ASSERT_EQ(0, Vxi_InitAVIRecording(path.c_str(), 3, 10));
    EXPECT_EQ(0, Vxi_WriteAVIFrame(3, 0));
    EXPECT_EQ(0, Vxi_TerminateAVIRecording());
    EXPECT_EQ("walk.avi", ListFolder(dir.path()));
}

}  // namespace
