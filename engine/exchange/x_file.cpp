// DirectX text meshes (".x") of a parts subtree.
#include <string>

#include "exchange/exchange_output.h"
#include "base/copy_names.h"
#include "base/file.h"
#include "base/search_path.h"
#include "geometry/x_materials.h"
#include "render/color_index.h"
#include "render/tex_shade_list.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

int32_t WriteX(Vxc_File& f, Vxc_Parts& parts, const std::string& stem) {
    ExchangeText out(true);
    out << "xof 0302txt 0064\nHeader {\n1;\n0;\n1;\n}\n";
    if (FlushText(f, out) < 0) return f.status();
    // The meshes carry their materials themselves (see x_materials.h).
    XMaterials materials;
    for (int32_t slot = 0; slot < g_colorIndex.capacity(); ++slot) {
        g_colorIndex.writeXMaterial(out, slot, 1);
        materials.colours.push_back(out.str());
        out.str(std::string());
    }
    Vxc_TexShadeList::instance().writeXMaterials(f, stem.c_str(), materials.textures);
    XMaterialsInForce inForce(materials);
    parts.writeXFrame(f);
    return f.status();
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_XFileOut(int32_t parts, const char* fileName) {
    // The pictures this output cannot copy are asked for afterwards.
    Vxc_TexShadeList::instance().forgetFailedCopies();
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    std::string stem, extension;
    if (!fileName || !OutputStem(fileName, stem, extension)) return ReturnError(VXE_CANNOT_OPEN);
    Vxc_File f(fileName, "w");
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);

    Vxc_TexShadeList& list = Vxc_TexShadeList::instance();
    list.clear();
    p->prepareShapesForExport();
    // The texture materials name images copied into the folder beside the
    // file; without it they would name images that are not there. Their
    // quoted names begin with the folder's name, which must fit in them.
    const std::string_view folderName = PathBaseName(stem);
    const bool hadFolder = IsFolder(stem.c_str());
    if (!list.entries().empty() && (QuotableName(folderName) != folderName || !EnsureFolder(stem.c_str()))) {
        list.clear();
        return ReturnError(VXE_CANNOT_OPEN);
    }
    int32_t rc = WriteX(f, *p, stem);
    // As the ray-trace files: the copies only beside a file in place.
    if (rc < 0 || f.close() != 0) {
        list.clear();
        if (!hadFolder) RemoveEmptyFolder(stem.c_str());
        return ReturnError(VXE_SHORT_WRITE);
    }
    list.makeCopies();
    list.clear();
    return ReturnOk(0);
}

}  // extern "C"
