// The scene files of the outside ray-tracing renderer: text (".qva") or
// binary (".qvb"), for the whole scene (parts 0) or one parts subtree.
#include <strings.h>

#include <cstring>
#include <string>

#include "exchange/exchange_output.h"
#include "base/copy_names.h"
#include "base/file.h"
#include "render/color_index.h"
#include "render/draw_info.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/state_reset.h"
#include "render/tex_shade_list.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

struct RayJob {
    Vxc_Parts& parts;
    int32_t index;
    bool wholeScene;  // parts 0: every view and every light that is on
    const std::string& stem;
    int32_t width, height;
};

// "#" and the section name, as the binary form marks its sections.
void BinarySection(Vxc_File& f, const char* name) {
    const int32_t len = static_cast<int32_t>(std::strlen(name));
    f.writeBytes("#", 1);
    f.writeInt32(len);
    f.writeBytes(name, len);
}

int32_t WriteRayText(Vxc_File& f, const RayJob& job) {
    ExchangeText out;
    if (job.wholeScene)
        g_viewIndex.writeRayText(out, job.width, job.height);
    else
        g_viewIndex.writeRayTextCurrent(out, job.width, job.height);
    Vxc_DrawInfo::writeRayText(out, job.stem.c_str());
    FlushText(f, out);
    Vxc_TexShadeList::instance().writeRayText(f, job.stem.c_str());
    g_colorIndex.writeRayText(out);
    if (job.wholeScene)
        g_lightIndex.writeRayText(out);
    else
        g_lightIndex.writeRayTextDefault(out);
    out << "#POLYGON\n";
    if (FlushText(f, out) < 0) return f.status();
    job.parts.writeRaytrace(f, job.index, 0, 1);
    f.printText("#POLYGON-END\n");
    return f.status();
}

int32_t WriteRayBinary(Vxc_File& f, const RayJob& job) {
    const Vxc_TexShadeList& list = Vxc_TexShadeList::instance();
    f.writeBytes("#RAY", 4);
    f.writeInt32(1);
    f.writeInt32(job.wholeScene ? g_viewIndex.countViews() : (g_viewIndex.currentView() ? 1 : 0));
    list.writeRayBinaryFiles(f);
    if (job.wholeScene)
        g_viewIndex.writeRayBinary(f, job.width, job.height);
    else
        g_viewIndex.writeRayBinaryCurrent(f, job.width, job.height);
    Vxc_DrawInfo::writeRayBinary(f);
    list.writeRayBinary(f);
    g_colorIndex.writeRayBinary(f);
    if (job.wholeScene)
        g_lightIndex.writeRayBinary(f);
    else
        g_lightIndex.writeRayBinaryDefault(f);
    BinarySection(f, "POLYGON");
    if (f.status() < 0) return f.status();
    job.parts.writeRaytraceBinary(f, job.index, 0, 1);
    BinarySection(f, "POLYGON-END");
    return f.status();
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_RaytraceFileOut(int32_t parts, const char* fileName, int32_t width, int32_t height) {
    // The pictures this output cannot copy are asked for afterwards.
    Vxc_TexShadeList::instance().forgetFailedCopies();
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    std::string stem, extension;
    if (!fileName || !OutputStem(fileName, stem, extension)) return ReturnError(VXE_CANNOT_OPEN);
    const bool binary = ::strcasecmp(extension.c_str(), ".qvb") == 0;
    Vxc_File f(fileName, binary ? "wb" : "w");
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);

    Vxc_TexShadeList& list = Vxc_TexShadeList::instance();
    list.clear();
    p->prepareShapesForExport();
    // The background picture's copy first, then the textures', as a VRML
    // world names them.
    list.nameCopies(true);
    // The text form names the images it copies into the folder beside it;
    // without the folder it would name images that are not there. Their
    // quoted names begin with the folder, which must fit in them.
    char back[256];
    GetActiveBackImageName(back);
    const bool hadFolder = IsFolder(stem.c_str());
    if (!binary && (!list.entries().empty() || back[0]) && (QuotableName(stem) != stem || !EnsureFolder(stem.c_str()))) {
        list.clear();
        return ReturnError(VXE_CANNOT_OPEN);
    }
    const RayJob job{*p, parts, parts == 0, stem, width, height};
    int32_t rc = binary ? WriteRayBinary(f, job) : WriteRayText(f, job);
    // The binary form carries its pictures: without one the scene holds,
    // it is not written, and the old file stays as it was (the stream is
    // dropped without committing).
    if (rc >= 0 && binary && list.lostHeldPicture()) {
        list.clear();
        return ReturnError(VXE_SHORT_READ);
    }
    // A failed write leaves the old file as it was (the stream is dropped
    // without committing), and nothing beside it: no copy, and no folder
    // this output made. The copies are made once the file is in place.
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
