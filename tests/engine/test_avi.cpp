// AVI recording: files checked by ffprobe and decoded back by ffmpeg.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/avi.h"
#include "scene/boundary.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

void quietHandler(const char*, const char*, void*) {}

// Frame k of a synthetic video: a gradient that changes from frame to frame.
std::vector<uint8_t> frame(int w, int h, int k) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            px.push_back(static_cast<uint8_t>(x * 7 + k * 40));
            px.push_back(static_cast<uint8_t>(y * 11 + k * 20));
            px.push_back(static_cast<uint8_t>((x + y) * 3 + k * 90));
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

class Avi : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        g_area = FakeArea{};
        vx::g_aviFrameSource = fakeSource;
    }
    void TearDown() override {
        Vxi_TerminateAVIRecording();
        vx::g_aviFrameSource = vx::ReadAreaPixels;
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Plays the area's picture for the next read.
    void show(int w, int h, int k) {
        g_area.frames.push_back(frame(w, h, k));
        g_area.sizes.emplace_back(w, h);
    }

    // ffprobe's view of the video stream: "width,height,rate,frames".
    static std::string probe(const std::string& path) {
        std::string out;
        EXPECT_EQ(0, RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                             "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 " +
                                 ShellQuote(path),
                             &out));
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // Every frame decoded by ffmpeg as RGB, one after the other.
    static std::string decodeAll(const std::string& path) {
        std::string out;
        EXPECT_EQ(0, RunTool("ffmpeg -v error -i " + ShellQuote(path) + " -f rawvideo -pix_fmt rgb24 -", &out));
        return out;
    }

    TempDir dir;
};

TEST_F(Avi, ThreeFramesReadBackByFfmpeg) {
    VX_REQUIRE_TOOL("ffprobe");
    VX_REQUIRE_TOOL("ffmpeg");
    struct Case {
        int w, h, rate;
    } cases[] = {{33, 17, 12}, {64, 48, 30}};  // 33: rows padded to a multiple of 4
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string path = dir / "walk.avi";
        vx::AviWriter avi;
        ASSERT_EQ(0, avi.open(path.c_str(), c.w, c.h, c.rate));
        std::string all;
        for (int k = 0; k < 3; ++k) {
            std::vector<uint8_t> px = frame(c.w, c.h, k);
            ASSERT_EQ(0, avi.addFrame(px.data(), c.w, c.h));
            all.append(px.begin(), px.end());
        }
        ASSERT_EQ(0, avi.finish());
        EXPECT_EQ(std::to_string(c.w) + "," + std::to_string(c.h) + "," + std::to_string(c.rate) + "/1,3",
                  probe(path));
        std::string errors;
        EXPECT_EQ(0, RunTool("ffmpeg -v error -i " + ShellQuote(path) + " -f null -", &errors, true));
        EXPECT_EQ("", errors);
        std::string decoded = decodeAll(path);
        ASSERT_EQ(all.size(), decoded.size());
        EXPECT_TRUE(decoded.substr(0, all.size() / 3) == all.substr(0, all.size() / 3)) << "frame 0 differs";
        EXPECT_TRUE(decoded == all) << "a later frame differs";
    }
}

TEST_F(Avi, RecordingThroughTheExports) {
    VX_REQUIRE_TOOL("ffprobe");
    std::string path = dir / "rec.avi";
    show(20, 10, 0);  // read by the start for the size
    for (int k = 0; k < 3; ++k) show(20, 10, k);
    ASSERT_EQ(0, Vxi_InitAVIRecording(path.c_str(), 3, 5));
    for (int k = 0; k < 3; ++k) ASSERT_EQ(0, Vxi_WriteAVIFrame(3, k));
    ASSERT_EQ(0, Vxi_TerminateAVIRecording());
    EXPECT_EQ("20,10,5/1,3", probe(path));
    EXPECT_EQ(0, Vxi_TerminateAVIRecording());  // nothing running: nothing to do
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
    if (HaveTool("ffprobe")) {
        EXPECT_EQ("8,8,25/1,1", probe(path));
    }
}

TEST_F(Avi, AnExistingFileStaysWholeUntilTheRecordingIsComplete) {
    std::string path = dir.write("old.avi", "old video");
    std::vector<uint8_t> px = frame(64, 64, 0);
    {
        vx::AviWriter avi;
        ASSERT_EQ(0, avi.open(path.c_str(), 64, 64, 10));
        ASSERT_EQ(0, avi.addFrame(px.data(), 64, 64));
        EXPECT_EQ("old video", ReadWholeFile(path));
    }  // dropped unfinished
    EXPECT_EQ("old video", ReadWholeFile(path));
    {
        vx::AviWriter avi;
        ASSERT_EQ(0, avi.open(path.c_str(), 64, 64, 10));
        ScopedFileSizeLimit limit(20000);  // room for one frame, not two
        EXPECT_EQ(0, avi.addFrame(px.data(), 64, 64));
        avi.addFrame(px.data(), 64, 64);
        EXPECT_EQ(-2801, avi.finish());
    }
    EXPECT_EQ("old video", ReadWholeFile(path));
    EXPECT_EQ("old.avi", ListFolder(dir.path()));
}

}  // namespace
