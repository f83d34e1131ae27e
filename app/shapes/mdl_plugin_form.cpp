/*
 * Lets the user choose a registered plug-in for a new shape, and runs the plug-in of an existing
 * shape again. The table in g_plg is filled from the settings and serves both the list and the
 * lookup by id. A re-edit clears the exchange files, asks the engine for the shape's plug-in,
 * looks it up in the table and waits for the program to end. Mdl_InstallPlugins connects both ways
 * in to g_crtHooks and keeps the earlier dialog handler for the other shape types.
 */
#include "shapes/mdl_plugin_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/crt_create.h"
#include "core/drw_redraw.h"
#include "core/set_store.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "core/mai_shared.h"
#include "core/mai_work_folder.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "vxeng_api.h"

MdlPluginState g_plg;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
// Joins without adding a separator, so g_workDir has to end with one for the file to lie inside
// the folder.
QString WorkFile(const char* name) { return g_mai.g_workDir + QString::fromLatin1(name); }

// State between install and removal. The owner is a guarded pointer that turns null when the
// widget is destroyed, so the hooks then pass a null parent and not a dangling one.
struct PluginHooks {
    QPointer<QWidget> owner;
    std::function<bool(int16_t)> otherDialogs;
    bool installed = false;
};
PluginHooks& Hooks() {
    static PluginHooks hooks;
    return hooks;
}

// Removes the exchange files of an earlier run.
void RemoveExchangeFiles() {
    for (const char* f : {kPluginScript, kPluginParams, kPluginOther}) {
        const QString path = WorkFile(f);
        if (QFile::exists(path)) QFile::remove(path);
    }
}

}  // namespace

// The order script, parameters, other is the same as in the argument list built by runAgain; keep
// the two in step.
QString Mdl_PluginCommandLine(const QString& exePath) {
    return exePath + u' ' + QDir::toNativeSeparators(WorkFile(kPluginScript)) + u' ' +
           QDir::toNativeSeparators(WorkFile(kPluginParams)) + u' ' + QDir::toNativeSeparators(WorkFile(kPluginOther));
}

Mdl_PluginForm::Mdl_PluginForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Mdl_PluginForm"));
    setWindowTitle(U("プラグイン選択"));
    auto* outer = new QHBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("PluginNameList"));
    outer->addWidget(list_);
    auto* buttons = new QVBoxLayout;
    outer->addLayout(buttons);
    auto* ok = new QPushButton(U("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(U("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    // result_ starts at 0 and becomes 1 only here, so closing the window by its title bar counts
    // as Cancel.
    connect(ok, &QPushButton::clicked, this, [this] {
        result_ = 1;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        result_ = 0;
        reject();
    });
    // The table has to be loaded before the list is filled from it.
    Mdl_LoadPluginInfo();
    Mdl_SetPluginList();
}

// The loaded flag is set only after a table was read. With no plug-ins registered it stays false,
// so the settings are looked at again on the next call, while a filled table is kept for the rest
// of the run.
bool Mdl_PluginForm::Mdl_LoadPluginInfo() {
    if (g_plg.g_pluginInfoLoaded) return true;
    setstore::Key root("PLUGIN");
    // A missing count is written back as 0, so the setting exists from then on.
    if (!root.has("PluginNum")) root.setNumber("PluginNum", 0);
    g_plg.g_pluginCount = root.number("PluginNum", 0);
    if (g_plg.g_pluginCount <= 0) return false;
    g_plg.g_pluginTable.clear();
    for (int32_t i = 0; i < g_plg.g_pluginCount; ++i) {
        MdlPluginEntry e;
        vxb::EngineString name;
        // Sub-keys are found by index and then opened by name for their values. An index that
        // yields no name still adds an entry with empty texts and id 0, so the table always has
        // g_pluginCount entries.
        if (Vxi_RegEnumKeyString(root.handle(), i, name.out()) == 0) {
            e.key = name.text();
            const QByteArray path = QByteArray("PLUGIN\\") + name.bytes();
            setstore::Key sub(path.constData());
            e.id = sub.number("PluginID", 0);
            e.exePath = sub.text("ExePath");
            e.iconPath = sub.text("IconPath");
            e.name = sub.text("PluginName");
        }
        g_plg.g_pluginTable.append(e);
    }
    g_plg.g_pluginInfoLoaded = true;
    return true;
}

void Mdl_PluginForm::Mdl_SetPluginList() {
    list_->clear();
    for (const MdlPluginEntry& e : g_plg.g_pluginTable) list_->addItem(e.name);
    if (list_->count() > 0) list_->setCurrentRow(0);
}

// The first entry with the id wins if ids repeat. Without a match both texts keep what the caller
// put in them.
bool Mdl_PluginForm::Mdl_CheckPluginExist(int32_t pid, QString& name, QString& exeName) {
    for (const MdlPluginEntry& e : g_plg.g_pluginTable) {
        if (e.id != pid) continue;
        name = e.name;
        exeName = e.exePath;
        return true;
    }
    return false;
}

// On an empty table only scriptName is set and the result is 0, even if OK was pressed. Otherwise
// the outputs are filled after Cancel too, so callers must test the result and not the outputs.
int Mdl_PluginForm::PluginSelect(QWidget* parent, QString& exeName, QString& scriptName, int32_t& pid,
                                 QString& pname, QString& cmdline) {
    Mdl_PluginForm form(parent);
    Plt::RunModal(form);
    const int result = form.result_;
    scriptName = QString::fromLatin1(kPluginScript);
    // An empty table has no entry to hand out (the menu entry is off then).
    if (g_plg.g_pluginTable.isEmpty()) return 0;
    const int last = static_cast<int>(g_plg.g_pluginTable.size()) - 1;
    // Rows were added in table order, so the row is the table index. With nothing selected
    // currentRow is -1, which the clamp turns into 0.
    const int i = std::clamp(form.list_->currentRow(), 0, last);
    const MdlPluginEntry& e = g_plg.g_pluginTable[i];
    exeName = e.exePath;
    pid = e.id;
    pname = e.name;
    cmdline = Mdl_PluginCommandLine(e.exePath);
    return result;
}

// Edit state 4, the cleared open-dialog marker and the redraw follow in every case, also when the
// run was skipped or the plug-in is not registered. They come last because the run blocks until
// the program has ended.
void Mdl_PluginForm::PluginShowPanel(QWidget* parent) {
    Mdl_LoadPluginInfo();
    // Without a work folder there is nowhere to exchange files: nothing runs.
    if (!Mai_WorkFolder().isEmpty()) runAgain(parent);
    Cmd_SetEditState(4);
    g_sel.g_openShapeDialog = -1;
    Drw_RedrawAllForce();
}

void Mdl_PluginForm::runAgain(QWidget* parent) {
    // Has to come before Vxi_GetPlugin is handed the parameter path; done later, it would delete
    // anything that call put there.
    RemoveExchangeFiles();
    int32_t id = 0;
    vxb::EngineString name, program;
    const vxb::EnginePath params(WorkFile(kPluginParams));
    Vxi_GetPlugin(g_sel.g_currentModel, g_sel.g_currentShape, &id, name.out(), program.out(),
                  params.ok() ? params.c_str() : nullptr);
    // The engine's texts are only starting values. When the id is registered, the lookup replaces
    // them, so the program that runs is the one in the settings and not the one stored with the
    // shape.
    QString pname = name.text(), exe = program.text();
    if (!Mdl_CheckPluginExist(id, pname, exe)) {
        Plt::ShowMessage(parent, QString::fromUtf8(kProductName),
                         U("このパーツを作成したプラグインがインストールされていないため、編集は行えません。"));
    } else {
        Plt::ProcessRequest request;
        request.program = exe;
        request.arguments = {QDir::toNativeSeparators(WorkFile(kPluginScript)),
                             QDir::toNativeSeparators(WorkFile(kPluginParams)),
                             QDir::toNativeSeparators(WorkFile(kPluginOther))};
        // The program starts in the application's folder, not in the work folder, so the exchange
        // files are passed with their folder and not by bare name.
        request.workingDirectory = QCoreApplication::applicationDirPath();
        Plt::Processes().runAndWait(request);
        // The shape keeps its geometry and parameter file whatever came back.
    }
}

void Mdl_InstallPlugins(QWidget* owner) {
    PluginHooks& h = Hooks();
    h.owner = owner;
    g_crtHooks.pluginSelect = []() -> std::optional<CrtHooks::PluginChoice> {
        QString exe, script, pname, cmdline;
        int32_t pid = 0;
        // Any result but 1 becomes an empty choice, which drops the outputs that Cancel also
        // fills.
        if (Mdl_PluginForm::PluginSelect(Hooks().owner.data(), exe, script, pid, pname, cmdline) != 1)
            return std::nullopt;
        return CrtHooks::PluginChoice{exe, pid, pname};
    };
    // Saved before the slot is replaced, since shape types other than 11 are still passed to this
    // handler. pluginSelect is not saved, so removal leaves that slot empty.
    h.otherDialogs = g_crtHooks.showShapeDialog;
    g_crtHooks.showShapeDialog = [](int16_t shapeType) {
        if (shapeType == 11) {
            // No dialog stays open: the re-edit runs to its end and leaves
            // edit state 4 behind.
            Mdl_PluginForm::PluginShowPanel(Hooks().owner.data());
            return false;
        }
        const auto& other = Hooks().otherDialogs;
        return other ? other(shapeType) : false;
    };
    h.installed = true;
}

void Mdl_RemovePlugins() {
    PluginHooks& h = Hooks();
    // Without this test, a removal with no install before it would overwrite a working
    // showShapeDialog handler with the empty saved one.
    if (!h.installed) return;
    g_crtHooks.pluginSelect = nullptr;
    g_crtHooks.showShapeDialog = h.otherDialogs;
    h.otherDialogs = nullptr;
    h.owner = nullptr;
    h.installed = false;
}
