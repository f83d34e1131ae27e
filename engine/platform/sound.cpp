/*
 * Reads integer PCM wave files and plays them through ALSA, or plays nothing when the device does
 * not open. SoundPlayFile loads the file with ReadWaveFile, then AlsaPlay writes the frames in
 * short pieces, on the calling thread or on one worker thread. The back end, the device name and
 * the worker live in one static Player; the routines that choose, start or stop hold its mutex,
 * and the worker is joined before the device name or the sound changes. The worker itself never
 * takes the mutex, so joining it under the lock cannot deadlock.
 */
#include "platform/sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/open_file.h"
#include "platform/path.h"
#include "platform/system_library.h"

namespace vx {

namespace {

// Largest wave file played (bytes).
constexpr long kMaxWaveBytes = 512L * 1024 * 1024;
constexpr uint16_t kFormatPcm = 1;
// With this format word the real format stands further on, in the first word of the sub-format at
// byte 24 of the chunk.
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow
// an int. The bytes 44 AC 00 00 give 0xAC44, a rate of 44100.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ReadAll(const std::string& path, std::vector<uint8_t>& out) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(FopenRegularForReading(path, "rb"), std::fclose);
    if (!f) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(f.get());
    // The lower bound also catches ftell's -1, and lets ReadWaveFile compare the 12 bytes of the
    // RIFF head without a check of its own.
    if (size < 12 || size > kMaxWaveBytes || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    out.resize(static_cast<std::size_t>(size));
    return std::fread(out.data(), 1, out.size(), f.get()) == out.size();
}

// ---- ALSA --------------------------------------------------------------------------

#define VX_ALSA_CALLS(X)                                                                      \
    X(snd_lib_error_set_handler) X(snd_pcm_open) X(snd_pcm_close) X(snd_pcm_set_params) \
    X(snd_pcm_writei) X(snd_pcm_recover) X(snd_pcm_delay) X(snd_pcm_drop)
VX_SYSTEM_CALLS(AlsaCalls, Alsa, "libasound.so.2", VX_ALSA_CALLS)

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The default stands for 32 bits alone, because TakeFormat lets no other size through. Samples of
// 24 bits are packed in three bytes, not padded to four.
snd_pcm_format_t AlsaFormat(int32_t bits) {
    switch (bits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    default: return SND_PCM_FORMAT_S32_LE;
    }
}

// Plays the frames on the device until they end or `stop` is set; true
// when the device took them.
bool AlsaPlay(const std::string& device, const WaveData& w, const std::atomic<bool>& stop) {
    const AlsaCalls* alsa = Alsa();
    snd_pcm_t* pcm = nullptr;
    if (!alsa || alsa->snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    std::unique_ptr<snd_pcm_t, int (*)(snd_pcm_t*)> guard(pcm, alsa->snd_pcm_close);
    // The last two arguments let ALSA resample when the device lacks the wave's rate, and ask for
    // a latency of 200000 microseconds (0.2 s).
    if (alsa->snd_pcm_set_params(pcm, AlsaFormat(w.bitsPerSample), SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(w.channels), static_cast<unsigned>(w.rate), 1, 200000) < 0)
        return false;
    const std::size_t frameBytes = static_cast<std::size_t>(w.channels) * static_cast<std::size_t>(w.bitsPerSample / 8);
    const std::size_t total = w.frames.size() / frameBytes;
    // Short pieces let the loop look at `stop` between writes: at 44100 frames per second a piece
    // is 2205 frames. The lower bound of 1 keeps rates under 20 from giving an empty piece.
    const std::size_t chunk = std::max<std::size_t>(1, static_cast<std::size_t>(w.rate) / 20);  // 50 ms
    std::size_t done = 0;
    while (done < total && !stop.load()) {
        snd_pcm_uframes_t n = std::min(chunk, total - done);
        snd_pcm_sframes_t r = alsa->snd_pcm_writei(pcm, w.frames.data() + done * frameBytes, n);
        if (r < 0) {
            // After an underrun or a suspend the device is made ready again and the same frames
            // are offered once more, since `done` has not moved.
            if (alsa->snd_pcm_recover(pcm, static_cast<int>(r), 1) < 0) return false;
            continue;
        }
        // The device may take fewer frames than offered, so the count it returns is what moves the
        // position.
        done += static_cast<std::size_t>(r);
    }
    // Waits for the device to play what it holds, still answering a stop.
    while (!stop.load()) {
        snd_pcm_sframes_t delay = 0;
        if (alsa->snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After a stop this discards the frames still queued in the device instead of letting them
    // sound.
    alsa->snd_pcm_drop(pcm);
    return true;
}

// ---- the player ----------------------------------------------------------------------

struct Player {
    std::mutex mutex;
    bool chosen = false;
    SoundBackendKind kind = SoundBackendKind::Silent;
    std::string device;
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> playing{false};

    // The flag is cleared only after the join: cleared earlier, the worker could miss it and play
    // on, and left set it would end the next sound at once. Harmless when no worker was started.
    void stopWorker() {
        stop = true;
        if (worker.joinable()) worker.join();
        stop = false;
        playing = false;
    }
    // Destroying a thread that is still joinable would end the program, so the worker is joined
    // first.
    ~Player() { stopWorker(); }
};

Player& ThePlayer() {
    static Player player;
    return player;
}

// Needs the player's mutex held. The worker is stopped before `device` is assigned, because
// AlsaPlay reads that string on the worker thread.
SoundBackendKind Choose(Player& p, const char* device) {
    p.stopWorker();
    p.device = device && *device ? device : "default";
    // Without ALSA the sounds are silent.
    const AlsaCalls* alsa = Alsa();
    if (alsa) alsa->snd_lib_error_set_handler(QuietAlsa);
    snd_pcm_t* pcm = nullptr;
    // A trial opening only: the device is closed again at once and AlsaPlay opens it anew for each
    // sound. Non-blocking mode makes a busy device fail here instead of holding up the caller.
    if (alsa && alsa->snd_pcm_open(&pcm, p.device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0) {
        alsa->snd_pcm_close(pcm);
        p.kind = SoundBackendKind::Alsa;
    } else {
        p.kind = SoundBackendKind::Silent;
    }
    p.chosen = true;
    return p.kind;
}

}  // namespace

namespace {

// Takes the fields of a "fmt " chunk of `size` bytes into `w`: false when
// they name no wave this layer plays (not integer PCM, 1 to 8 channels and
// 8, 16, 24 or 32 bits).
bool TakeFormat(const uint8_t* f, std::size_t size, WaveData& w) {
    if (size < 16) return false;
    uint16_t format = Le16(f);
    if (format == kFormatExtensible && size >= 26) format = Le16(f + 24);  // the sub-format's first word
    w.channels = Le16(f + 2);
    // The cap keeps a huge rate from turning negative in the signed field; a rate of 0 is refused
    // below.
    w.rate = static_cast<int32_t>(std::min<uint32_t>(Le32(f + 4), 1000000));
    w.bitsPerSample = Le16(f + 14);
    if (format != kFormatPcm || w.channels < 1 || w.channels > 8 || w.rate < 1) return false;
    return w.bitsPerSample == 8 || w.bitsPerSample == 16 || w.bitsPerSample == 24 || w.bitsPerSample == 32;
}

// The size a data chunk states when its writer could not tell it (a wave
// written to a pipe): its frames run to the end of the file.
constexpr uint32_t kSizeToTheEnd = 0xFFFFFFFF;

}  // namespace

bool ReadWaveFile(const char* storedName, WaveData& out) {
    if (!storedName || !*storedName) return false;
    std::vector<uint8_t> b;
    if (!ReadAll(NativePath(storedName), b)) return false;
    if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
    bool haveFormat = false;
    WaveData w;
    std::size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* h = b.data() + pos;
        std::size_t size = Le32(h + 4);
        std::size_t body = pos + 8;
        std::size_t avail = b.size() - body;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size > avail || !TakeFormat(b.data() + body, size, w)) return false;
            haveFormat = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            if (!haveFormat) return false;
            // Cannot be 0, which the remainder below relies on: TakeFormat has accepted at least
            // one channel and 8 bits.
            std::size_t frameBytes = static_cast<std::size_t>(w.channels * (w.bitsPerSample / 8));
            std::size_t n = std::min(size, avail);  // a cut-off file plays what it holds
            // Drops an incomplete last frame: with 16-bit stereo a frame is 4 bytes, so 1003 bytes
            // become 1000.
            n -= n % frameBytes;
            w.frames.assign(b.begin() + static_cast<std::ptrdiff_t>(body),
                            b.begin() + static_cast<std::ptrdiff_t>(body + n));
            out = std::move(w);
            return true;
        }
        if (size > avail) return false;
        // Chunks start at even offsets, so an odd size is followed by a pad byte: 17 bytes of body
        // move the position by 18.
        pos = body + size + (size & 1);
    }
    return false;
}

bool WaveFileWhole(const char* storedName) {
    if (!storedName || !*storedName) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(FopenRegularForReading(NativePath(storedName), "rb"),
                                                      std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    if (size < 12 || size > kMaxWaveBytes) return false;
    // Only the chunks' heads and the format are read, never the frames.
    const auto readAt = [&](long at, uint8_t* into, std::size_t n) {
        return std::fseek(f.get(), at, SEEK_SET) == 0 && std::fread(into, 1, n, f.get()) == n;
    };
    uint8_t head[12];
    if (!readAt(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    WaveData w;
    long pos = 12;
    while (pos + 8 <= size) {
        uint8_t h[8];
        if (!readAt(pos, h, sizeof h)) return false;
        const uint32_t chunk = Le32(h + 4);
        const long body = pos + 8;
        const uint64_t avail = static_cast<uint64_t>(size - body);
        // Tested before the general size check, which would refuse the size that means "to the end
        // of the file".
        if (std::memcmp(h, "data", 4) == 0) return haveFormat && (chunk == kSizeToTheEnd || chunk <= avail);
        if (chunk > avail) return false;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            // TakeFormat reads no further than byte 25, so 40 bytes are enough even when a longer
            // chunk size is passed to it.
            uint8_t format[40] = {};
            const std::size_t n = std::min<std::size_t>(chunk, sizeof format);
            if (!readAt(body, format, n) || !TakeFormat(format, chunk, w)) return false;
            haveFormat = true;
        }
        pos = body + static_cast<long>(chunk) + static_cast<long>(chunk & 1);
    }
    return false;
}

SoundBackendKind SoundSelectBackend(const char* device) {
    Player& p = ThePlayer();
    std::lock_guard<std::mutex> lock(p.mutex);
    return Choose(p, device);
}

SoundBackendKind SoundBackend() {
    Player& p = ThePlayer();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.chosen ? p.kind : Choose(p, nullptr);
}

bool SoundPlayFile(const char* storedName, bool wait) {
    Player& p = ThePlayer();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.chosen) Choose(p, nullptr);
    // Done before the file is read, so the old sound is cut off even when the new file turns out
    // unusable.
    p.stopWorker();
    std::unique_ptr<WaveData> wave(new (std::nothrow) WaveData);
    if (!wave || !ReadWaveFile(storedName, *wave)) return false;
    if (p.kind == SoundBackendKind::Silent) return true;
    if (wait) return AlsaPlay(p.device, *wave, p.stop);
    // Set before the thread starts; set afterwards, it could overwrite the false of a worker that
    // had already finished.
    p.playing = true;
    try {
        p.worker = std::thread([&p, w = std::move(wave)] {
            AlsaPlay(p.device, *w, p.stop);
            p.playing = false;
        });
    } catch (const std::system_error&) {
        p.playing = false;
        return false;
    }
    return true;
}

void SoundStop() {
    Player& p = ThePlayer();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.stopWorker();
}

// Reads the atomic without the mutex, so it does not wait behind a routine that holds it.
bool SoundPlaying() { return ThePlayer().playing.load(); }

}  // namespace vx
