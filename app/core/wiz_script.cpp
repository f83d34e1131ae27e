#include "core/wiz_script.h"

#include <QDir>

#include "core/mai_file_support.h"
#include "core/utl_fatal.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

// Reads a parts file that the script names as every parts file is read
// into the scene: what it carries goes into a load folder of its own (into
// the folder of trial loads while the script is only checked), and the
// file's own folder is searched for what it names beside it.
int32_t ReadNamedPartsFile(int32_t parent, const char* name, int32_t offset, void* trial) {
    const QString path = vxb::PathFromEngine(QByteArray(name));
    const QString folder = fil::SceneFolderOf(path);
    const auto read = [&] { return vxb::LoadFile(parent, path, nullptr, offset, nullptr); };
    return *static_cast<const bool*>(trial) ? fil::TrialRead(folder, read) : fil::ReadIn(folder, read);
}

// The parts files of the scripts read while this lives go through
// ReadNamedPartsFile.
class NamedPartsReader {
public:
    explicit NamedPartsReader(bool trial) : trial_(trial) { Vxi_SetScriptPartsReader(ReadNamedPartsFile, &trial_); }
    ~NamedPartsReader() { Vxi_SetScriptPartsReader(nullptr, nullptr); }
    NamedPartsReader(const NamedPartsReader&) = delete;
    NamedPartsReader& operator=(const NamedPartsReader&) = delete;

private:
    bool trial_;
};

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
        const NamedPartsReader partsFiles(trial);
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
