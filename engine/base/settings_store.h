// The settings store: the product folder and root in force, and the keys
// below "SoftWare\<company>\<product>" (platform/keytree.h keeps them).
#ifndef VX_SCENE_SETTINGS_STORE_H
#define VX_SCENE_SETTINGS_STORE_H

#include <cstdint>
#include <string>

namespace vx {

struct ProductRow {
    int32_t code;         // product code that selects the row
    const char* company;  // company folder
    const char* product;  // product folder, also the product name of file headers
    const char* version;  // version text of file headers
};

// Selects the row of the product code; 0, or 1 for an unknown code (row 0
// is selected then). Before any call row 4 is in force.
int32_t RegSelectProductRow(int32_t code);
int32_t RegGetProductRow();
const ProductRow& RegCurrentProduct();

// The root of later calls: 0 machine (read only), 1 user; clamped to 0..1.
// Root 0 until chosen.
void RegSetRoot(int32_t root);
int32_t RegGetRoot();

// "SoftWare\<company>\<product>", with "\<subKey>" when a sub-key is given.
std::string RegProductPath(const char* subKey);

// Opens (and in the user root creates) the key of the product path under
// the current root; the key handle, 0 when it cannot be opened. Close it
// with keytree::CloseKey.
uint32_t RegOpenProductKey(const char* subKey);
// 0 when the key exists under the current root, 1 when not. Never creates.
int32_t RegCheckProductKey(const char* subKey);
// Reads a text value (at most 255 bytes, never half a character); false
// when the key has no such value.
bool RegReadString(uint32_t key, const char* name, std::string& out);

// Tool bar layouts written by Vxi_RegSetDefaultToolbar / Vxi_RegSetWalkToolbar.
extern const int32_t kDefaultToolbarLayout[32];
extern const int32_t kWalkToolbarLayout[31];

}  // namespace vx

#endif
