// What the fuzz targets share: a private temporary folder of the process
// (made with mkdtemp under $TMPDIR, or /tmp; removed with everything in it
// when the process ends normally), writing one input there, a leading word
// of the input taken as a number (a file offset), and libFuzzer's start-up
// (LLVMFuzzerInitialize: no leak check after each input).
#ifndef VX_FUZZ_SUPPORT_H
#define VX_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The folder, without a trailing '/'; made at the first call.
const std::string& Folder();
// Folder() + "/" + name.
std::string PathIn(const std::string& name);
// Writes the bytes to the file (replacing it); false when it cannot.
bool WriteFile(const std::string& path, const uint8_t* data, std::size_t size);
// Removes every entry of a folder (not the folder itself).
void EmptyFolder(const std::string& folder);
// The first four bytes as a little-endian signed number (0 when fewer),
// taken off the input.
int32_t TakeWord(const uint8_t*& data, std::size_t& size);
// The engine's message boxes go nowhere.
void QuietEngine();
// A short 8-bit mono PCM wave file.
std::string SmallWave();

}  // namespace fuzz

#endif
