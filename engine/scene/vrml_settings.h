// The VRML settings that the engine keeps for the main program between
// outputs: the option word (which parts of a scene the VRML output writes;
// its bits are the VRML writer's) and, through the writer's seams, the
// indentation switch and the conversions between file names and urls.
// The three level-of-detail values live in the engine state block
// (lodSwitch, lodDistance1, lodDistance2).
#ifndef VX_SCENE_VRML_SETTINGS_H
#define VX_SCENE_VRML_SETTINGS_H

#include <cstdint>
#include <string>

namespace vx {

// Option bits read outside the VRML writer.
enum : int32_t {
    kVrmlAnchors = 0x0040,
    kVrmlInlines = 0x0080,
    kVrmlSensors = 0x0100,
    kVrmlIndent = 0x0200,
};

inline constexpr int32_t kVrmlOptionInitial = 0xBBEE;

// The VRML option word; set by Vxi_SetVRMLOption.
extern int32_t VrmlOptionWord;

// What the settings exports need of the VRML writer, which fills them in.
// Without a hook, names and urls are handed back unchanged and the
// indentation switch is not passed on.
struct VrmlSettingSeams {
    // FileNameToUrl: 1 and the url, or 0 and the name unchanged.
    int32_t (*fileNameToUrl)(const char* name, std::string& url) = nullptr;
    // UrlToFileName: the file name of a url.
    int32_t (*urlToFileName)(const char* url, std::string& name) = nullptr;
    // Indentation of the VRML output on (1) or off (0).
    void (*setIndent)(int32_t on) = nullptr;
};

extern VrmlSettingSeams g_vrmlSettingSeams;

}  // namespace vx

#endif
