/*
 * Splits an output's file name for the files written beside it, and gathers text in a stream that
 * FlushText passes to the file and empties for the next section.
 */
#include "exchange/exchange_output.h"

#include <iomanip>
#include <locale>

#include "base/file.h"
#include "base/search_path.h"
#include "platform/cp932.h"

namespace vx {

bool OutputStem(std::string_view fileName, std::string& stem, std::string& extension) {
    std::string_view base = PathBaseName(fileName);
    std::size_t dot = Cp932FindLast(base, '.');
    if (dot == std::string_view::npos) return false;
    // Counts from the start of the whole name: for "out/a.b.qva" it is 11 - 7 + 3 = 7, giving
    // "out/a.b" and ".qva".
    std::size_t cut = fileName.size() - base.size() + dot;
    stem.assign(fileName.substr(0, cut));
    extension.assign(fileName.substr(cut));
    return true;
}

ExchangeText::ExchangeText(bool fixed) {
    imbue(std::locale::classic());
    if (fixed) *this << std::fixed;
    *this << std::setprecision(6);
}

int32_t FlushText(Vxc_File& file, ExchangeText& text) {
    std::string s = text.str();
    text.str(std::string());
    if (s.empty()) return file.status();
    return file.writeBytes(s.data(), static_cast<int32_t>(s.size())) < 0 ? file.status() : 0;
}

}  // namespace vx
