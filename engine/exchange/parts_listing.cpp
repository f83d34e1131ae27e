// The parts listing file: a text listing of a parts subtree (one line per
// parts and per model it shows) from which the main program's hierarchy
// window rebuilds its tree, and the test whether one parts lies below
// another.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr std::size_t kNameColumns = 30;

// "P<number>|<kind><number>|<name>|<below>\n": numbers left-aligned in ten
// columns, the name right-aligned in thirty and cut at thirty bytes (never
// inside a double-byte character).
void AppendLine(std::string& out, int32_t first, char kind, int32_t second, const char* name, int32_t below) {
    std::string_view n = name ? std::string_view(name) : std::string_view();
    n = n.substr(0, Cp932FitLength(n, kNameColumns));
    char numbers[64];
    int len = std::snprintf(numbers, sizeof numbers, "P%-10d|%c%-10d|", static_cast<int>(first), kind,
                            static_cast<int>(second));
    out.append(numbers, static_cast<std::size_t>(len));
    out.append(kNameColumns - n.size(), ' ');
    out.append(n);
    out.append(below ? "|1\n" : "|0\n");
}

// The lines of a parts listed under `parent`, then those of its children
// (each with the parts as its parent), depth first.
int32_t ListingText(int32_t parts, int32_t parent, std::string& out) {
    if (!PartsAt(parts)) return VXE_BAD_INDEX;
    struct Entry {
        int32_t parts, parent;
    };
    std::vector<Entry> stack{{parts, parent}};
    while (!stack.empty()) {
        Entry e = stack.back();
        stack.pop_back();
        const Vxc_Parts* p = PartsAt(e.parts);
        if (!p) continue;
        const Vxc_Model* m = ModelAt(p->modelIndex());
        AppendLine(out, e.parent, 'P', e.parts, p->name(), m || p->childCount() > 0);
        if (m) AppendLine(out, e.parts, 'M', p->modelIndex(), m->name(), 0);
        const std::vector<int32_t>& c = p->children();
        for (auto it = c.rbegin(); it != c.rend(); ++it) stack.push_back({*it, e.parts});
    }
    return 0;
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_PartsDirInfFileOut(int32_t parts, const char* fileName) {
    std::string text;
    if (int32_t rc = ListingText(parts, parts, text); rc != 0) return ReturnError(rc);
    if (!fileName || !*fileName) return ReturnError(VXE_CANNOT_OPEN);
    Vxc_File f(fileName, "w");
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    if (f.writeBytes(text.data(), static_cast<int32_t>(text.size())) != 0 || f.close() != 0)
        return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPartsDirectoryInf(int32_t parts, int32_t parent, FILE* stream) {
    std::string text;
    if (int32_t rc = ListingText(parts, parent, text); rc != 0) return ReturnError(rc);
    if (!stream) return ReturnError(VXE_CANNOT_OPEN);
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_PartsLevelChk(int32_t a, int32_t b) {
    if (!PartsAt(a) || !PartsAt(b)) return ReturnError(VXE_BAD_INDEX);
    // Up the parents of b: meeting a means b lies below it.
    int32_t up = g_partsIndex.parent(b);
    for (int32_t steps = g_partsIndex.size(); steps > 0 && up >= 0; --steps) {
        if (up == a) return ReturnOk(-1);
        up = g_partsIndex.parent(up);
    }
    return ReturnOk(1);
}

}  // extern "C"
