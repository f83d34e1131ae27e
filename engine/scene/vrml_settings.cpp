// The VRML setting exports: option word, level-of-detail values, and the
// conversions between file names and urls.
#include "scene/vrml_settings.h"

#include <string>

#include "base/state.h"
#include "base/boundary.h"
#include "vxeng_api.h"

namespace vx {

int32_t VrmlOptionWord = kVrmlOptionInitial;
VrmlSettingSeams g_vrmlSettingSeams;

}  // namespace vx

using namespace vx;

extern "C" {

VXEXPORT int32_t Vxi_SetVRMLOption(int32_t set, int32_t option) {
    if (set != 0) {
        VrmlOptionWord = option;
        if (g_vrmlSettingSeams.setIndent) g_vrmlSettingSeams.setIndent(option & kVrmlIndent ? 1 : 0);
    }
    return 0;
}

VXEXPORT int32_t Vxi_GetVRMLOption(int32_t get, int32_t* option) {
    if (get != 0 && option) *option = VrmlOptionWord;
    return 0;
}

VXEXPORT int32_t Vxi_SetLODInfo(int32_t lodSwitch, float distance1, float distance2) {
    // Refused as the others are, the last-error word left as this export
    // always leaves it.
    if (!AllFinite(distance1, distance2)) return VXE_NOT_FINITE;
    EngineState.lodSwitch = lodSwitch;
    EngineState.lodDistance1 = distance1;
    EngineState.lodDistance2 = distance2;
    return 0;
}

VXEXPORT int32_t Vxi_GetLODInfo(int32_t* lodSwitch, float* distance1, float* distance2) {
    if (lodSwitch) *lodSwitch = EngineState.lodSwitch;
    if (distance1) *distance1 = EngineState.lodDistance1;
    if (distance2) *distance2 = EngineState.lodDistance2;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetURLFromFile(const char* fileName, char** url) {
    std::string text = fileName ? fileName : "";
    if (g_vrmlSettingSeams.fileNameToUrl) g_vrmlSettingSeams.fileNameToUrl(fileName ? fileName : "", text);
    StrToCallerBstr(url, text.c_str());
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetFileFromURL(const char* url, char** fileName) {
    std::string text = url ? url : "";
    if (g_vrmlSettingSeams.urlToFileName) g_vrmlSettingSeams.urlToFileName(url ? url : "", text);
    StrToCallerBstr(fileName, text.c_str());
    return ReturnOk(0);
}

// Urls are only stored and written out; the engine never opens one.
VXEXPORT int32_t Vxi_CheckExistURL(const char*) { return 0; }

}  // extern "C"
