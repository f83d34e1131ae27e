// Paper sizes a printer offers, as the usual Windows paper codes (DMPAPER_*
// numbers: 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5, 12 B4 (JIS), 13 B5 (JIS),
// ...), asked of CUPS.
#ifndef VX_PLATFORM_PRINTER_H
#define VX_PLATFORM_PRINTER_H

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {

// Fills `codes` with the paper codes of the printer `device` (a CUPS
// destination name; the port is not needed). A null or empty name asks for
// the default printer. When the printer is known but reports no paper this
// system has a code for, or when no name is given and there is no printer
// at all, the usual sizes are given (kCommonPaperCodes). False, with
// `codes` empty, for a named printer that CUPS does not know.
bool PrinterPaperCodes(const char* device, const char* port, std::vector<uint16_t>& codes);

// The paper code of a CUPS media size: by its PWG name ("iso_a4_210x297mm",
// "na_letter_8.5x11in"), else by its size in hundredths of millimetres
// within 1 mm (either orientation). 0 when none fits.
uint16_t PaperCodeOfMedia(std::string_view pwgName, int32_t width, int32_t length);

inline constexpr std::array<uint16_t, 7> kCommonPaperCodes = {1, 5, 8, 9, 11, 12, 13};

}  // namespace vx

#endif
