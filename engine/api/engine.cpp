// Engine start-up and shut-down, and the small exports of the library as a
// whole: graphics library kind, printer paper sizes, folder dialog.
#include "api/engine.h"

#include <memory>
#include <string>
#include <vector>

#include "base/file_owners.h"
#include "exchange/scene_file.h"
#include "exchange/vrml_file.h"
#include "platform/printer.h"
#include "render/color_index.h"
#include "render/frame.h"
#include "render/image_index.h"
#include "render/light_index.h"
#include "render/render_links.h"
#include "base/state.h"
#include "render/state_reset.h"
#include "render/texture_index.h"
#include "render/view_index.h"
#include "scene/action.h"
#include "scene/anchor.h"
#include "scene/attribute_index.h"
#include "base/boundary.h"
#include "scene/dyn_lib.h"
#include "scene/hit_list.h"
#include "base/install_dir.h"
#include "scene/model_index.h"
#include "scene/parts_index.h"
#include "scene/sensor.h"
#include "base/settings_store.h"
#include "vxeng_api.h"

namespace vx {

bool CreateTables(std::span<const TableCreateStep> steps) {
    bool ok = true;
    for (const TableCreateStep& s : steps)
        if (s.create && s.create(s.capacity) != 0) ok = false;
    return ok;
}

void FreeTables(std::span<const TableFreeStep> steps) {
    for (const TableFreeStep& s : steps)
        if (s.free) s.free();
}

namespace {

// ---- the start-up order ------------------------------------------------------
// Adding a table: put its create routine into its slot of kCreateSteps and
// its free routine into its slot of kFreeSteps.

// First: the engine state block back to its defaults (the current parts
// becomes the root). Slot for ResetEngineState.
constexpr EngineStepFn kResetEngineState = ResetEngineState;

constexpr TableCreateStep kCreateSteps[] = {
    {"parts table, with the root parts 0", 20, CreatePartsTable},
    {"model table", 20, CreateModelTable},
    {"attribute table", 20, CreateAttributeTable},
    {"colour table, with the default colour", 10, CreateColorTable},
    {"view rows: current view and 5 registered views", 5, CreateViewIndex},
    {"light table, with the default light", 3, CreateLightTable},
    {"image table", 5, CreateImageTable},
    {"texture table", 5, CreateTextureTable},
};

// Last, after every table was made: the three lists of extra grid lines a
// wizard script can supply are emptied, and the owners of the files a scene
// named are forgotten. Slots for ClearScriptGridListX, ClearScriptGridListY
// and ClearScriptGridList3.
constexpr EngineStepFn kAfterCreateSteps[] = {ClearScriptGridListX, ClearScriptGridListY,
                                             ClearScriptGridList3, ForgetFileOwners};

// Shut-down order (textures before their images).
constexpr TableFreeStep kFreeSteps[] = {
    {"parts table", FreePartsTable},
    {"model table", FreeModelTable},
    {"attribute table", FreeAttributeTable},
    {"colour table", FreeColorTable},
    {"view rows", FreeViewIndex},
    {"light table", FreeLightTable},
    {"texture table", FreeTextureTable},
    {"image table", FreeImageTable},
    {"sound playing, stopped", StopActionSounds},
};

// The folder-dialog library: looked for in the installation folder, then on
// the loader's search path.
constexpr char kFolderDialogLibrary[] = "libvxdlg.so";
constexpr char kFolderDialogRoutine[] = "Vci_SelectFolderDialog";
using FolderDialogFn = int32_t (*)(uint32_t owner, int32_t flags, char* buffer, int32_t size);

}  // namespace
}  // namespace vx

using namespace vx;

extern "C" {

VXEXPORT int32_t Vxi_Initialize(void) {
    kResetEngineState();
    LinkRenderTables();
    LinkHitList();
    // Sensors, anchors and inlines live in the parts and model tables.
    InstallSensorHooks();
    g_drawSensorMarksHook = DrawSensorMarks;
    g_refreshSensorMarksHook = RefreshSensorMarks;
    InstallAnchorHooks();
    InstallSceneFileLinks();
    InstallVrmlSeams();
    if (!CreateTables(kCreateSteps)) {
        Vxi_Terminate();
        return ReturnError(VXE_NOMEM);
    }
    for (EngineStepFn step : kAfterCreateSteps)
        if (step) step();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_Terminate(void) {
    FreeTables(kFreeSteps);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetGraphicLibrary(void) { return ReturnOk(1); }

VXEXPORT int32_t Vxi_GetPaperSizeNum(const char* device, const char* port) {
    std::vector<uint16_t> codes;
    if (!PrinterPaperCodes(device, port, codes)) return ReturnError(VXE_NONE);
    return ReturnOk(static_cast<int32_t>(codes.size()));
}

VXEXPORT int32_t Vxi_GetPaperSizeIndex(const char* device, const char* port, int32_t n) {
    std::vector<uint16_t> codes;
    if (n < 0 || !PrinterPaperCodes(device, port, codes) || static_cast<std::size_t>(n) >= codes.size())
        return ReturnError(VXE_NONE);
    return ReturnOk(codes[static_cast<std::size_t>(n)]);
}

VXEXPORT int32_t Vxi_SelectFolderDialog(const uint32_t* owner, int32_t flags, char** folder) {
    // Finding the installation folder selects the user root; keep the
    // caller's choice.
    int32_t root = RegGetRoot();
    const std::string install = InstallFolderNative();
    RegSetRoot(root);

    std::vector<std::string> candidates;
    if (!install.empty()) candidates.push_back(install + "/" + kFolderDialogLibrary);
    candidates.push_back(kFolderDialogLibrary);
    std::unique_ptr<Vxc_DynLib> lib;
    FolderDialogFn routine = nullptr;
    for (const std::string& name : candidates) {
        lib = std::make_unique<Vxc_DynLib>(name.c_str());
        routine = reinterpret_cast<FolderDialogFn>(lib->getProc(kFolderDialogRoutine));
        if (routine) break;
    }
    // Without the library or its routine nothing is shown and the caller's
    // string stays as it was.
    if (!routine) return ReturnError(VXE_NONE);

    char buffer[260] = {0};
    int32_t result = routine(owner ? *owner : 0u, flags, buffer, 259);
    buffer[259] = 0;
    if (result == 1 && buffer[0]) StrToCallerBstr(folder, buffer);
    return ReturnOk(result);
}

}  // extern "C"
