// What the ray-trace and DirectX writers share: the output's name without
// extension (files written beside the output are named from it) and a text
// buffer that formats numbers in the "C" locale.
#ifndef VX_FILES_EXCHANGE_OUTPUT_H
#define VX_FILES_EXCHANGE_OUTPUT_H

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

class Vxc_File;

namespace vx {

// The stored file name up to the last period of its last component (its
// folder kept); false when the last component has no period. `extension`
// gets the rest, from the period on.
bool OutputStem(std::string_view fileName, std::string& stem, std::string& extension);

// Text sections are gathered here and written with FlushText; the buffer
// formats as printf's %g with six digits (or, with fixed, %.6f) in the "C"
// locale, whatever the process's locale is.
class ExchangeText : public std::ostringstream {
public:
    explicit ExchangeText(bool fixed = false);
};

// Writes the gathered text and empties the buffer; 0 or the stream's code.
int32_t FlushText(Vxc_File& file, ExchangeText& text);

}  // namespace vx

#endif
