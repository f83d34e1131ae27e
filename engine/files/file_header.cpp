/*
 * Builds the fixed-size product header, cut by Cp932FitLength when too long and filled with spaces
 * when too short.
 */
#include "files/file_header.h"

#include "platform/cp932.h"
#include "scene/settings_store.h"

namespace vx {

std::string FileHeaderText() {
    const ProductRow& row = RegCurrentProduct();
    std::string text = std::string(row.product) + " Version " + row.version;
    text.resize(Cp932FitLength(text, kFileHeaderSize));
    text.resize(kFileHeaderSize, ' ');
    return text;
}

}  // namespace vx
