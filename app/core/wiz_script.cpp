#include "core/wiz_script.h"

#include <QDir>

#include "core/mai_file_support.h"
#include "core/utl_fatal.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

// Runs `read` on the engine's name of `script` while no area draws, with
// the engine's boxes kept, and says why when it fails. `trial`: the script
// is only checked.
template <typename Read>
bool ReadScript(const QString& wizardName, const QString& script, bool trial, Read read) {
    UtlEngineBoxesHeld engineSaid;
    const vxb::EnginePath name(script);
    bool whole = false;
    if (name.ok()) {
        vxb::SceneLoadScope loading;
        const fil::ScriptPartsFiles partsFiles(trial);
        whole = read(name.c_str()) >= 0;
    }
    if (whole)
        engineSaid.showKept();
    else
        engineSaid.showKeptOr(QStringLiteral("ウィザード「") + wizardName +
                              QStringLiteral("」が書いた家のファイルは壊れているか途中で切れているため、"
                                             "読み込めません。\n") +
                              QDir::toNativeSeparators(script));
    return whole;
}

}  // namespace

bool Wiz_CheckScript(const QString& wizardName, const QString& script) {
    return ReadScript(wizardName, script, true, [](const char* name) { return Vxi_CheckWizardScript(name, 0); });
}

void Wiz_LoadScript(const QString& wizardName, int32_t parts, const QString& script) {
    ReadScript(wizardName, script, false,
               [parts](const char* name) { return Vxi_LoadWizardScript(parts, name, 0); });
}
