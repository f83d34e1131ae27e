// AVI recording of frames drawn offscreen (EGL), with full frames and with
// every encoder offered: the file is checked by ffprobe and decoded by
// ffmpeg, and its first and last frames are the pictures the engine drew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/avi.h"
#include "base/state.h"
#include "scene/shape.h"
#include "support/look_at.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// 90 pixels of 3 bytes: rows of 270 bytes, padded to 272 in the file.
constexpr int32_t kW = 90, kH = 60;

void Quiet(const char*, const char*, void*) {}

// Chooses the encoder named by `user` at a good quality.
int32_t ChooseEncoder(const VxVideoCodec*, int32_t, VxVideoOptions* options, void* user) {
    std::strncpy(options->codec, static_cast<const char*>(user), sizeof options->codec - 1);
    options->flags = VX_VIDEO_QUALITY;
    options->quality = 9000;
    return 1;
}

// Mean distance per byte, from 0 to 255: bytes 10, 20 against 13, 19 give (3 + 1) / 2 = 2.
// Pictures of unequal size, or empty ones, give 1e9, far above the limit of 6 used below.
double MeanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    // Each byte goes through uint8_t first, because char may be signed and 0xFF would then count
    // as -1 instead of 255.
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<int>(static_cast<uint8_t>(b[i])));
    return sum / static_cast<double>(a.size());
}

// The area's picture as R, G, B bytes, top row first.
std::string ReadRgb() {
    // 90 * 60 * 4 = 21600 bytes. The array only points at them, so the vector must outlive the
    // call.
    std::vector<uint8_t> rgba(static_cast<std::size_t>(kW * kH * 4));
    VxArray a{4, kW * kH, rgba.data()};
    EXPECT_EQ(Vxi_ReadPixels(3, 0, 0, kW, kH, &a), 0);
    std::string rgb;
    // Dropping the fourth byte of each pixel leaves 16200 bytes, the size of one rgb24 frame as
    // ffmpeg writes it.
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.append(reinterpret_cast<const char*>(&rgba[i]), 3);
    return rgb;
}

}  // namespace

TEST(AviFrames, ThreeDrawnFramesRecordedAndDecodedBack) {
    VX_REQUIRE_TOOL("ffprobe");
    VX_REQUIRE_TOOL("ffmpeg");
    unsetenv("DISPLAY");
    Vxi_SetMessageHandler(Quiet, nullptr);
    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Vxi_InitDrawOffscreen(3, kW, kH), 0);
    ASSERT_EQ(Vxi_SetClippingVolume(kW, kH, kW, kH, kW, kH, kW, kH), 0);
    EngineState.gridMode = 0;
    EngineState.perspBackColour = 0x00FF8040u;

    // A box that moves from frame to frame.
    int32_t parts = Vxi_CreateChildParts(0), model = Vxi_CreateModel();
    ASSERT_EQ(Vxi_AddModel(parts, model), 0);
    int32_t shape = Vxi_CreateShape(model, kShapeBox);
    ASSERT_GE(shape, 0);
    ASSERT_TRUE(LookAt({3.0f, -4.0f, 2.5f}, {0, 0, 0}));
    // Positions 0, 1 and 2 put the box at x = -0.4, 0 and 0.4, turned by 0, 30 and 60 degrees
    // about z.
    auto place = [&](int k) {
        const float p[3] = {0.4f * static_cast<float>(k - 1), 0, 0}, r[3] = {0, 0, 30.0f * static_cast<float>(k)},
                    z[3] = {1, 1, 1};
        ASSERT_EQ(Vxi_SetShapeOffset(model, shape, p, r, z), 0);
    };

    TempDir dir;
    std::vector<VxVideoCodec> codecs = vx::OfferedVideoCodecs();
    codecs.insert(codecs.begin(), VxVideoCodec{});  // no handler: full frames
    for (const VxVideoCodec& codec : codecs) {
        const std::string name = codec.name[0] ? codec.name : "no handler";
        SCOPED_TRACE(name);
        // The handler gets a pointer into codecs, so the vector must not change while it is set,
        // and the handler is cleared before the vector goes away.
        Vxi_SetVideoOptionsHandler(codec.name[0] ? ChooseEncoder : nullptr, const_cast<char*>(codec.name));
        const std::string path = dir / (name + ".avi");
        place(0);
        ASSERT_GE(Vxi_Draw(3), 0);
        ASSERT_EQ(Vxi_InitAVIRecording(path.c_str(), 3, 10), 0);
        std::vector<std::string> drawn;
        for (int k = 0; k < 3; ++k) {
            place(k);
            ASSERT_GE(Vxi_Draw(3), 0);
            // Read between drawing and writing, so the kept picture comes from the same draw as
            // the recorded frame.
            drawn.push_back(ReadRgb());
            ASSERT_EQ(Vxi_WriteAVIFrame(3, k), 0);
        }
        ASSERT_EQ(Vxi_TerminateAVIRecording(), 0);
        EXPECT_NE(drawn[0], drawn[2]);  // the frames differ

        const std::string format = codec.name[0] ? codec.codec : "rawvideo";
        std::string probe;
        EXPECT_EQ(0, RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                             "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 " +
                                 ShellQuote(path),
                             &probe));
        // For the entry without a handler this is rawvideo,90,60,10/1,3: the format, the size, the
        // 10 frames a second asked for above and the three frames counted.
        EXPECT_EQ(probe, format + "," + std::to_string(kW) + "," + std::to_string(kH) + ",10/1,3\n");
        std::string errors;
        EXPECT_EQ(0, RunTool("ffmpeg -v error -i " + ShellQuote(path) + " -f null -", &errors, true));
        EXPECT_EQ(errors, "");
        std::string decoded;
        EXPECT_EQ(0, RunTool("ffmpeg -v error -i " + ShellQuote(path) + " -f rawvideo -pix_fmt rgb24 -", &decoded));
        const std::size_t one = drawn[0].size();
        // Three frames of 16200 bytes make 48600; the test stops otherwise, since substr below
        // relies on that length.
        ASSERT_EQ(decoded.size(), 3 * one);
        // These formats lose nothing, so their frames must match byte for byte; the others are
        // held to a mean difference.
        const bool exact = format == "rawvideo" || format == "huffyuv" || format == "ffv1";
        for (int k : {0, 2}) {
            const std::string got = decoded.substr(static_cast<std::size_t>(k) * one, one);
            const std::string& want = drawn[static_cast<std::size_t>(k)];
            if (exact) {
                EXPECT_TRUE(got == want) << "frame " << k << " differs from the drawn picture";
            } else {
                EXPECT_LT(MeanDifference(got, want), 6.0) << "frame " << k;
                // 2 - k is the other end of the recording, so frames stored in reverse order would
                // fail here even if the box moved little.
                EXPECT_LT(MeanDifference(got, want), MeanDifference(got, drawn[static_cast<std::size_t>(2 - k)]))
                    << "frame " << k << " looks like frame " << 2 - k;
            }
        }
    }
    Vxi_SetVideoOptionsHandler(nullptr, nullptr);

    Vxi_TerminateDraw();
    Vxi_Terminate();
    Vxi_SetMessageHandler(nullptr, nullptr);
}
