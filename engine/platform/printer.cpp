/*
 * Asks CUPS which paper sizes a printer offers and translates them into DMPAPER numbers.
 * PrinterPaperCodes finds the destination, walks its media list and passes each entry to
 * PaperCodeOfMedia, which looks it up in kPapers by name and then by size. The CUPS functions are
 * called through the table that Cups() returns, and a null table is handled like a destination
 * that was not found.
 */
#include "platform/printer.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>

#include "platform/system_library.h"

namespace vx {
namespace {

// A CUPS function called through the `cups` pointer below has to be listed here.
#define VX_CUPS_CALLS(X)                                                                          \
    X(cupsGetNamedDest) X(cupsCopyDestInfo) X(cupsGetDestMediaCount) X(cupsGetDestMediaByIndex) \
    X(cupsFreeDestInfo) X(cupsFreeDests)
VX_SYSTEM_CALLS(CupsCalls, Cups, "libcups.so.2", VX_CUPS_CALLS)

struct PaperSize {
    uint16_t code;        // DMPAPER_* number
    const char* pwg;      // PWG class and size name, without the dimensions
    int32_t width;        // hundredths of a millimetre
    int32_t length;
};

constexpr PaperSize kPapers[] = {
    {1, "na_letter", 21590, 27940},      {3, "na_ledger", 27940, 43180},
    {5, "na_legal", 21590, 35560},       {6, "na_invoice", 13970, 21590},
    {7, "na_executive", 18415, 26670},   {8, "iso_a3", 29700, 42000},
    {9, "iso_a4", 21000, 29700},         {11, "iso_a5", 14800, 21000},
    {12, "jis_b4", 25700, 36400},        {13, "jis_b5", 18200, 25700},
    {20, "na_number-10", 10477, 24130},  {27, "iso_dl", 11000, 22000},
    {28, "iso_c5", 16200, 22900},        {42, "iso_b4", 25000, 35300},
    {43, "jpn_hagaki", 10000, 14800},    {70, "iso_a6", 10500, 14800},
};

// Allows a difference of up to one millimetre, as the sizes are in hundredths of a millimetre.
bool Near(int32_t a, int32_t b) { return std::abs(a - b) <= 100; }

}  // namespace

uint16_t PaperCodeOfMedia(std::string_view pwgName, int32_t width, int32_t length) {
    for (const PaperSize& p : kPapers) {
        std::string_view prefix(p.pwg);
        // The underscore must follow the prefix directly: "iso_a4_210x297mm" gives 9, while a
        // longer size name that merely starts with "iso_a4" does not match here.
        if (pwgName.size() > prefix.size() && pwgName.substr(0, prefix.size()) == prefix &&
            pwgName[prefix.size()] == '_')
            return p.code;
    }
    for (const PaperSize& p : kPapers) {
        // Either orientation matches, so 29700 by 21000 is also code 9. The first fitting row of
        // the table wins.
        if ((Near(width, p.width) && Near(length, p.length)) || (Near(width, p.length) && Near(length, p.width)))
            return p.code;
    }
    return 0;
}

bool PrinterPaperCodes(const char* device, const char* /*port*/, std::vector<uint16_t>& codes) {
    codes.clear();
    bool named = device && *device;
    // Without CUPS there is no printer to ask.
    const CupsCalls* cups = Cups();
    // A null name asks CUPS for the default destination.
    cups_dest_t* dest = cups ? cups->cupsGetNamedDest(CUPS_HTTP_DEFAULT, named ? device : nullptr, nullptr) : nullptr;
    if (!dest) {
        // A named printer that is not found fails with `codes` empty; only the default printer
        // falls back to the common list.
        if (named) return false;
        codes.assign(kCommonPaperCodes.begin(), kCommonPaperCodes.end());
        return true;
    }
    if (cups_dinfo_t* info = cups->cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        int count = cups->cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
        for (int i = 0; i < count; ++i) {
            cups_size_t size{};
            if (!cups->cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
                continue;
            uint16_t code = PaperCodeOfMedia(size.media, size.width, size.length);
            // Several media can map to one code, and each code is listed once, in the order CUPS
            // first gives it. Code 0 means no known paper and is dropped.
            if (code && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        }
        cups->cupsFreeDestInfo(info);
    }
    cups->cupsFreeDests(1, dest);
    // Also reached when the destination's details could not be read, so a printer that was found
    // still succeeds.
    if (codes.empty()) codes.assign(kCommonPaperCodes.begin(), kCommonPaperCodes.end());
    return true;
}

}  // namespace vx
