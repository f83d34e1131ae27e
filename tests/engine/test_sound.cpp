#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void Put16(std::string& s, uint16_t v) { s.append({char(v & 0xff), char(v >> 8)}); }
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xffff));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// A wave file: an optional extra chunk before the data, `frames` frames of
// silence; `declared` overrides the data chunk's size.
std::string Wave(uint16_t format, uint16_t channels, uint16_t bits, uint32_t rate, uint32_t frames,
                 const std::string& extraChunk = "", int64_t declared = -1) {
    const uint32_t bytes = frames * channels * (bits / 8);
    std::string body = "WAVEfmt ";
    Put32(body, 16);
    Put16(body, format);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * channels * (bits / 8));
    Put16(body, static_cast<uint16_t>(channels * (bits / 8)));
    Put16(body, bits);
    body += extraChunk;
    body += "data";
    Put32(body, declared >= 0 ? static_cast<uint32_t>(declared) : bytes);
    body.append(bytes, bits == 8 ? '\x80' : '\0');
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// Each file read as a wave is played (`ok`, with its fields), and told
// whole or not by the look at its chunks' heads alone (`whole`): a file cut
// short plays what it holds but is no whole one.
TEST(Sound, WaveFilesAreReadFieldByField) {
    TempDir dir;
    std::string oddChunk = "LIST";
    Put32(oddChunk, 3);
    oddChunk += "abc";
    oddChunk += '\0';  // the pad byte of an odd chunk
    const std::string whole = Wave(1, 1, 16, 8000, 100);
    std::string dataFirst = "RIFF";
    Put32(dataFirst, 16);
    dataFirst += "WAVEdata";
    Put32(dataFirst, 4);
    dataFirst += std::string(4, '\0');
    struct {
        std::string bytes;
        bool ok, whole;
        int32_t channels, rate, bits;
        std::size_t frameBytes;
    } const cases[] = {
        {whole, true, true, 1, 8000, 16, 200},
        {Wave(1, 2, 8, 11025, 10), true, true, 2, 11025, 8, 20},
        {Wave(1, 2, 24, 44100, 4, oddChunk), true, true, 2, 44100, 24, 24},
        {Wave(1, 1, 16, 8000, 100, "", 1000), true, false, 1, 8000, 16, 200},  // cut off: what it holds
        {whole.substr(0, whole.size() - 1), true, false, 1, 8000, 16, 198},    // one byte short
        {Wave(1, 1, 16, 8000, 100, "", 0xFFFFFFFF), true, true, 1, 8000, 16, 200},  // size untold
        {Wave(3, 1, 32, 8000, 10), false, false, 0, 0, 0, 0},                   // floating point
        {Wave(1, 0, 16, 8000, 10), false, false, 0, 0, 0, 0},
        {Wave(1, 1, 12, 8000, 10), false, false, 0, 0, 0, 0},
        {whole.substr(0, 30), false, false, 0, 0, 0, 0},  // cut inside the format
        {dataFirst, false, false, 0, 0, 0, 0},
        {"RIFF\4\0\0\0WAVE", false, false, 0, 0, 0, 0},
        {"not a wave file at all", false, false, 0, 0, 0, 0},
        {"", false, false, 0, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.write("w" + std::to_string(n++) + ".wav", c.bytes);
        EXPECT_EQ(WaveFileWhole(path.c_str()), c.whole) << n;
        WaveData w;
        ASSERT_EQ(ReadWaveFile(path.c_str(), w), c.ok) << n;
        if (!c.ok) continue;
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.rate, c.rate);
        EXPECT_EQ(w.bitsPerSample, c.bits);
        EXPECT_EQ(w.frames.size(), c.frameBytes);
    }
    WaveData w;
    EXPECT_FALSE(ReadWaveFile((dir / "missing.wav").c_str(), w));
    EXPECT_FALSE(ReadWaveFile(nullptr, w));
    EXPECT_FALSE(WaveFileWhole((dir / "missing.wav").c_str()));
    EXPECT_FALSE(WaveFileWhole(dir.path().c_str()));  // a folder
    EXPECT_FALSE(WaveFileWhole(nullptr));
}

TEST(Sound, SilentWithoutADevice) {
    TempDir dir;
    const std::string wav = dir.write("chime.wav", Wave(1, 1, 16, 8000, 8000));
    const std::string junk = dir.write("junk.wav", "junk");
    EXPECT_EQ(SoundSelectBackend("hw:CARD=vx_no_such_card"), SoundBackendKind::Silent);
    EXPECT_EQ(SoundBackend(), SoundBackendKind::Silent);
    EXPECT_TRUE(SoundPlayFile(wav.c_str(), false));
    EXPECT_TRUE(SoundPlayFile(wav.c_str(), true));
    EXPECT_FALSE(SoundPlayFile(junk.c_str(), false));
    EXPECT_FALSE(SoundPlaying());
    SoundStop();

    Vxi_SetDisplayTime(0);  // any export: the last-error word is set below
    EXPECT_EQ(Vxi_PlaySound(wav.c_str(), 0), 0);
    EXPECT_EQ(Vxi_PlaySound(wav.c_str(), 1), 0);
    EXPECT_EQ(Vxi_PlaySound((dir / "missing.wav").c_str(), 0), 1);
    EXPECT_EQ(Vxi_PlaySound(nullptr, 0), 1);
    EXPECT_EQ(g_lastErrorCode, 0);
    ASSERT_EQ(Vxi_Initialize(), 0);
    EXPECT_EQ(Vxi_Terminate(), 0);
}

// ALSA's null device takes sound without hardware: the device back end's
// background play, cut-off and stop run for real.
TEST(Sound, NullDeviceThroughAlsa) {
    if (SoundSelectBackend("null") != SoundBackendKind::Alsa) GTEST_SKIP() << "no ALSA null device";
    TempDir dir;
    const std::string wav = dir.write("long.wav", Wave(1, 2, 16, 8000, 8000 * 30));
    const std::string shortWav = dir.write("short.wav", Wave(1, 1, 8, 8000, 80));
    EXPECT_TRUE(SoundPlayFile(wav.c_str(), false));
    EXPECT_TRUE(SoundPlayFile(wav.c_str(), false));  // cuts off the first
    SoundStop();
    EXPECT_FALSE(SoundPlaying());
    EXPECT_TRUE(SoundPlayFile(shortWav.c_str(), true));
    EXPECT_TRUE(SoundPlayFile(wav.c_str(), false));
    ASSERT_EQ(Vxi_Initialize(), 0);
    EXPECT_EQ(Vxi_Terminate(), 0);  // stops it
    EXPECT_FALSE(SoundPlaying());
    SoundSelectBackend("hw:CARD=vx_no_such_card");
}

}  // namespace
