// The sound layer: plays wave files (RIFF WAVE, integer PCM) on the sound
// device through ALSA, or silently when no device can be opened (a machine
// without a sound card, a test run). One sound plays at a time: a new one
// cuts off the one playing. Nothing here runs an outside program.
//
// Asynchronous playing runs on one helper thread owned by this layer; every
// routine is called from the user-interface thread.
#ifndef VX_PLATFORM_SOUND_H
#define VX_PLATFORM_SOUND_H

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum class SoundBackendKind { Silent, Alsa };

// The wave data of a file, ready for the device.
struct WaveData {
    int32_t channels = 0;
    int32_t rate = 0;           // frames per second
    int32_t bitsPerSample = 0;  // 8 (unsigned), 16, 24 or 32 (signed)
    std::vector<uint8_t> frames;
};

// Reads a wave file (stored name); false when it cannot be opened or is not
// a wave file of integer PCM with 1 to 8 channels.
bool ReadWaveFile(const char* storedName, WaveData& out);

// True when the file (stored name) is a whole wave file that plays: it
// opens, is a wave file of integer PCM as above, and its data run no
// further than the file does (a file cut short plays only what it holds).
// Reads the heads of its chunks, not the sound.
bool WaveFileWhole(const char* storedName);

// Chooses the back end: ALSA on `device` (null: "default") when the device
// opens for playing, else the silent one. Stops a sound that is playing.
// Playing chooses with the default device the first time by itself.
SoundBackendKind SoundSelectBackend(const char* device = nullptr);
SoundBackendKind SoundBackend();

// Plays a wave file (stored name): with `wait` until it ends, else in the
// background, cutting off the sound that plays. True when it played (the
// silent back end: when the file is a wave file it could play).
bool SoundPlayFile(const char* storedName, bool wait);
// Stops the sound that plays, if any.
void SoundStop();
// True while a background sound plays.
bool SoundPlaying();

}  // namespace vx

#endif
