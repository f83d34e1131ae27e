// The settings store and its exports.
#include "base/settings_store.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/cp932.h"
#include "platform/keytree.h"
#include "base/boundary.h"
#include "vxeng_api.h"

namespace vx {
namespace {

// Row 1 is this program's; the others belong to the makers' other products
// and are kept so that their codes select what they always selected.
constexpr ProductRow kProducts[6] = {
    {6604, "Orvane", "Domora", "1.00"},
    {6702, "Orvane", "Domora2", "2.00"},
    {6801, "Orvane", "DomoraKit", "1.00"},
    {6903, "Orvane", "DomoraRoom", "1.00"},
    {7019, "Orvane", "DomoraPlan", "1.00"},
    {7115, "Orvane", "DomoraView", "1.00"},
};

// Index into kProducts, not a product code: it starts at the row with code 7019.
// RegSelectProductRow stores only 0 to 5 here, so RegCurrentProduct can index the table unchecked.
int32_t g_productRow = 4;
// 0 selects the machine root and 1 the user root. RegSetRoot keeps it to these two, and
// CurrentRoot reads it afresh on each path lookup, so a change reaches later lookups but not calls
// that take an open key.
int32_t g_root = 0;

// Both limits count bytes, not characters, so a name of double-byte characters holds at most 31 of
// them.
constexpr std::size_t kNameMax = 63;   // names handed back by enumeration
constexpr std::size_t kTextMax = 255;  // texts handed back

keytree::Root CurrentRoot() { return g_root == 1 ? keytree::kUserRoot : keytree::kMachineRoot; }

// A string_view must not be built from a null pointer, so null becomes the empty name or text, the
// same as "".
std::string_view Name(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// A stored value as text: texts and binary data up to their first zero
// byte, 32-bit values in decimal; cut to `max` bytes, never inside a
// double-byte character.
std::string ValueText(uint32_t type, const std::string& data, std::size_t max) {
    std::string text;
    // The size test guards DwordValue: a value typed as 32-bit but not four bytes long falls
    // through and is read as text.
    if (type == keytree::kTypeDword && data.size() == 4) {
        text = std::to_string(keytree::DwordValue(data));
    } else {
        // Without a zero byte, find gives npos and substr takes the whole data.
        text = data.substr(0, data.find('\0'));
    }
    // A 300-byte text cut to 255 comes back with 254 bytes when byte 255 is the first half of a
    // double-byte character.
    text.resize(Cp932FitLength(text, max));
    return text;
}

// A key or value name longer than kNameMax comes back shortened and no longer spells the stored
// name, so it cannot be used to look the entry up again.
std::string CutName(const std::string& name) { return name.substr(0, Cp932FitLength(name, kNameMax)); }

// Creates the sub-key and writes the layout only when the key is new, so a
// layout the user changed survives.
void WriteToolbarOnce(const char* subKey, const int32_t* layout, std::size_t count) {
    keytree::Handle key = 0;
    bool created = false;
    if (keytree::OpenKey(CurrentRoot(), RegProductPath(subKey), true, &key, &created) != keytree::kStatusOk)
        return;
    // Only the key's existence counts: a key that is there without a "True" value is left as it is
    // too.
    if (created) {
        std::string bytes;
        // The entries go end to end into one binary value, in array order and with no count
        // stored, so a reader must derive the count from the length.
        for (std::size_t i = 0; i < count; ++i) bytes += keytree::DwordData(static_cast<uint32_t>(layout[i]));
        keytree::SetValue(key, "True", keytree::kTypeBinary, bytes);
    }
    keytree::CloseKey(key);
}

}  // namespace

// The order of the entries is the order stored. Vxi_RegSetDefaultToolbar repeats the length 32 as
// a literal, so the two must change together.
const int32_t kDefaultToolbarLayout[32] = {114, 115, 116, -1,  118, 119, 120, 121, 122, 123, 124,
                                           125, 126, 127, 128, -1,  165, 166, -1,  148, -1,  172,
                                           175, 173, 174, -1,  177, 178, 180, 181, 184, 188};
// Its length, 31, is likewise repeated in Vxi_RegSetWalkToolbar.
const int32_t kWalkToolbarLayout[31] = {101, -1,  159, 160, 161, 162, 163, -1,  165, 166, -1,
                                        172, 175, 173, 174, -1,  168, 169, -1,  177, 178, 180,
                                        181, 184, 182, 183, -1,  188, -1,  185, 186};

// Code 6801 selects row 2 and returns 0. An unknown code returns 1 but still changes the
// selection, to row 0, rather than keeping the previous row.
int32_t RegSelectProductRow(int32_t code) {
    for (int32_t row = 0; row < 6; ++row) {
        if (kProducts[row].code == code) {
            g_productRow = row;
            return 0;
        }
    }
    g_productRow = 0;
    return 1;
}

int32_t RegGetProductRow() { return g_productRow; }
const ProductRow& RegCurrentProduct() { return kProducts[g_productRow]; }

// Out-of-range values are clamped, not refused: -5 becomes 0 and 7 becomes 1.
void RegSetRoot(int32_t root) { g_root = root < 0 ? 0 : (root > 1 ? 1 : root); }
int32_t RegGetRoot() { return g_root; }

// The path is relative to a root and follows the product row selected at the time of the call.
// Null gives the product's own key; "Toolbar" adds one more level below it.
std::string RegProductPath(const char* subKey) {
    const ProductRow& row = RegCurrentProduct();
    std::string path = std::string("SoftWare\\") + row.company + "\\" + row.product;
    if (subKey) {
        path += '\\';
        path += subKey;
    }
    return path;
}

// Creates the key when it is missing, so use RegCheckProductKey to ask without creating. The
// status is dropped; the caller has only the handle, which starts as 0, to judge by.
uint32_t RegOpenProductKey(const char* subKey) {
    keytree::Handle key = 0;
    keytree::OpenKey(CurrentRoot(), RegProductPath(subKey), true, &key);
    return key;
}

// The result is inverted: 0 means the key exists, 1 that it does not.
int32_t RegCheckProductKey(const char* subKey) {
    return keytree::KeyExists(CurrentRoot(), RegProductPath(subKey)) ? 0 : 1;
}

// On failure `out` keeps what it held, so a caller can put a default there first. Numbers are
// accepted too and arrive as decimal text.
bool RegReadString(uint32_t key, const char* name, std::string& out) {
    uint32_t type = 0;
    std::string data;
    if (keytree::GetValue(key, Name(name), &type, &data) != keytree::kStatusOk) return false;
    out = ValueText(type, data, kTextMax);
    return true;
}

}  // namespace vx

using namespace vx;

extern "C" {

VXEXPORT int32_t Vxi_RegSetProductCode(int32_t code) { return ReturnOk(RegSelectProductRow(code)); }

VXEXPORT int32_t Vxi_RegSetDefaultRoot(int32_t root) {
    RegSetRoot(root);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_RegOpenKey(const char* subKey) {
    return ReturnOk(static_cast<int32_t>(RegOpenProductKey(subKey)));
}

VXEXPORT int32_t Vxi_RegCheckKey(const char* subKey) { return ReturnOk(RegCheckProductKey(subKey)); }

VXEXPORT int32_t Vxi_RegCloseKey(int32_t key) { return ReturnOk(keytree::CloseKey(static_cast<uint32_t>(key))); }

// Works by path under the current root, not by handle. A null subKey therefore names the product's
// own key, not one below it.
VXEXPORT int32_t Vxi_RegDeleteKey(const char* subKey) {
    return ReturnOk(keytree::DeleteKey(CurrentRoot(), RegProductPath(subKey)) == keytree::kStatusOk ? 0 : 1);
}

// Hands back the store's own status, unlike the delete and check exports, which reduce it to 0 or
// 1.
VXEXPORT int32_t Vxi_RegSetValueLong(int32_t key, const char* name, int32_t value) {
    return ReturnOk(keytree::SetValue(static_cast<uint32_t>(key), Name(name), keytree::kTypeDword,
                                      keytree::DwordData(static_cast<uint32_t>(value))));
}

VXEXPORT int32_t Vxi_RegSetValueString(int32_t key, const char* name, const char* text) {
    return ReturnOk(keytree::SetValue(static_cast<uint32_t>(key), Name(name), keytree::kTypeString, Name(text)));
}

// `value` is written only on success. It may be null, in which case the status alone tells whether
// the value reads as a number.
VXEXPORT int32_t Vxi_RegGetValueLong(int32_t key, const char* name, int32_t* value) {
    uint32_t type = 0;
    std::string data;
    int32_t status = keytree::GetValue(static_cast<uint32_t>(key), Name(name), &type, &data);
    if (status == keytree::kStatusOk) {
        // A 32-bit value, or four bytes of binary data, reads as a number.
        if (data.size() != 4 || (type != keytree::kTypeDword && type != keytree::kTypeBinary)) {
            // Both tests matter: a text is refused by its type even when it is four bytes long,
            // and binary data of three bytes by its size.
            status = keytree::kStatusInvalidData;
        } else if (value) {
            *value = static_cast<int32_t>(keytree::DwordValue(data));
        }
    }
    return ReturnOk(status);
}

// Unlike RegReadString, a failed read still hands back a text, the empty one, so the status is
// needed to tell a missing value from an empty one.
VXEXPORT int32_t Vxi_RegGetValueString(int32_t key, const char* name, char** text) {
    uint32_t type = 0;
    std::string data;
    int32_t status = keytree::GetValue(static_cast<uint32_t>(key), Name(name), &type, &data);
    std::string out = status == keytree::kStatusOk ? ValueText(type, data, kTextMax) : std::string();
    StrToCallerBstr(text, out.data(), out.size());
    return ReturnOk(status);
}

// Null type and data ask for the status alone; as with the key check, 0 means present.
VXEXPORT int32_t Vxi_RegCheckValue(int32_t key, const char* name) {
    return ReturnOk(keytree::GetValue(static_cast<uint32_t>(key), Name(name), nullptr, nullptr) ==
                            keytree::kStatusOk
                        ? 0
                        : 1);
}

// Any failure returns 1 and leaves `name` unset, so a caller counting up from index 0 stops at the
// first 1.
VXEXPORT int32_t Vxi_RegEnumKeyString(int32_t key, int32_t index, char** name) {
    std::string found;
    if (keytree::EnumKey(static_cast<uint32_t>(key), index, &found) != keytree::kStatusOk) return ReturnOk(1);
    std::string cut = CutName(found);
    StrToCallerBstr(name, cut.data(), cut.size());
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_RegEnumValueString(int32_t key, int32_t index, char** name, char** data) {
    std::string found;
    std::string bytes;
    uint32_t type = 0;
    if (keytree::EnumValue(static_cast<uint32_t>(key), index, &found, &type, &bytes) != keytree::kStatusOk)
        return ReturnOk(1);
    // Name and data have separate limits, 63 and 255 bytes, and the outputs are set only once the
    // entry has been read.
    std::string cut = CutName(found);
    std::string text = ValueText(type, bytes, kTextMax);
    StrToCallerBstr(name, cut.data(), cut.size());
    StrToCallerBstr(data, text.data(), text.size());
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_RegDeleteValue(int32_t key, const char* name) {
    return ReturnOk(keytree::DeleteValue(static_cast<uint32_t>(key), Name(name)) == keytree::kStatusOk ? 0 : 1);
}

VXEXPORT int32_t Vxi_RegGetSubKey(char** path) {
    std::string p = RegProductPath(nullptr);
    StrToCallerBstr(path, p.data(), p.size());
    return ReturnOk(0);
}

// A fixed handle: neither the selected root nor the product row affects it.
VXEXPORT int32_t Vxi_RegGetKey(void) { return static_cast<int32_t>(keytree::kUserRootHandle); }

VXEXPORT int32_t Vxi_RegSetDefaultToolbar(void) {
    WriteToolbarOnce("Toolbar", kDefaultToolbarLayout, 32);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_RegSetWalkToolbar(void) {
    WriteToolbarOnce("Toolbar2", kWalkToolbarLayout, 31);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_RegBeginBatch(void) {
    keytree::BeginBatch();
    return ReturnOk(0);
}

// The status of the whole batch comes back here; Vxi_RegBeginBatch always passes 0.
VXEXPORT int32_t Vxi_RegEndBatch(void) { return ReturnOk(keytree::EndBatch()); }

VXEXPORT int32_t Vxi_RegGetDamagedStore(char** file, char** kept) {
    // Both strings start empty and are handed over whatever the state, so the caller receives two
    // texts even when there is nothing to report.
    std::string damaged, keptAs;
    const int32_t state = keytree::TakeDamageReport(&damaged, &keptAs);
    StrToCallerBstr(file, damaged.data(), damaged.size());
    StrToCallerBstr(kept, keptAs.data(), keptAs.size());
    return ReturnOk(state);
}

}  // extern "C"
