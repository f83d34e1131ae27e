// The New command: an empty scene, a scene made by a house wizard, or a
// sample file chosen in the start panel.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/command_help.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "core/wiz_script.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_file.h"
#include "core/mai_file_support.h"
#include "mainwindow/mai_layout.h"
#include "core/mai_menus.h"
#include "core/mai_untaken_files.h"
#include "core/mai_work_folder.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"
#include "vxeng_api.h"

namespace {

void ResetWalkRecorder() {
    if (g_filHooks.resetWalkRecorder) g_filHooks.resetWalkRecorder();
}

// The wizard's name as the user knows it: its own, else its program's.
QString WizardName(const WizSelection& wizard) {
    return wizard.wizardName.isEmpty() ? QFileInfo(wizard.path).fileName() : wizard.wizardName;
}

// Tells why a wizard gave no house: it could not start, it broke off, or it
// ended with an error. A wizard the user closed without a house, or a wait
// the user cancelled, says nothing.
void ReportWizardFailure(const WizSelection& wizard, const Plt::ProcessResult& run) {
    const QString name = WizardName(wizard);
    QString text;
    if (!run.started)
        text = QString::fromUtf8("ウィザード「%1」を起動できません。\nプログラム「%2」が見つからないか、実行できません。")
                   .arg(name, QDir::toNativeSeparators(wizard.path));
    else if (run.cancelled)
        return;
    else if (run.crashed)
        text = QString::fromUtf8("ウィザード「%1」が異常終了しました。").arg(name);
    else if (run.exitCode != 0)
        text = QString::fromUtf8("ウィザード「%1」がエラーで終了しました（終了コード %2）。").arg(name).arg(run.exitCode);
    else
        return;
    Plt::ShowMessage(MainWindow::instance(), QString::fromUtf8("ドモラ２"), text, Plt::MsgIcon::Warning);
}

// Runs the wizard; its script becomes the first parts of a new scene. A
// wizard that writes no script leaves the scene as it was. A script that
// cannot be read is checked before the scene goes and leaves the program
// as it was: false then.
bool RunWizard(const WizSelection& wizard) {
    if (!fil::WorkFolderAt(MainWindow::instance(), QStringLiteral("ウィザードを実行できませんでした。"))) return true;
    if (MainWindow* w = MainWindow::instance()) {
        setstore::Key env("Environment");
        env.setNumber("MainWindowTop", w->y());
        env.setNumber("MainWindowHeight", w->height());
        env.setNumber("MainWindowLeft", w->x());
        env.setNumber("MainWindowWidth", w->width());
    }
    const QString script = g_mai.g_workDir + QStringLiteral("~QVWIZ.QVS");
    const QString parameters = g_mai.g_workDir + QStringLiteral("~QVWIZ.QVP");
    if (QFile::exists(script)) {
        QDir work(g_mai.g_workDir);
        for (const QString& name : work.entryList({QStringLiteral("~QVWIZ.QV*")}, QDir::Files)) work.remove(name);
    }
    // The wizard runs in the program folder, as every outside program does.
    const Plt::ProcessResult run =
        Plt::Processes().runAndWait({wizard.path, {script, parameters}, g_installInfo.ProgramDir()});
    if (!QFile::exists(script)) {
        ReportWizardFailure(wizard, run);
        return true;
    }
    if (!Wiz_CheckScript(WizardName(wizard), script)) return false;

    g_cmd.g_syncToolbar = 0;
    Mai_NewFile();
    const int32_t parts = Vxi_CreateChildParts(0);
    const vxb::EnginePath parametersText(parameters);
    const vxb::EngineText name(wizard.wizardName), program(wizard.path);
    Wiz_LoadScript(WizardName(wizard), parts, script);
    Mai_CheckHouseParameter();
    Vxi_SetWizard(parts, wizard.wizardId, name.ok() ? name.c_str() : nullptr, program.c_str(),
                  parametersText.c_str());
    g_mai.g_docModified = 1;
    Mai_ReadFileView();
    Vxi_ViewWholeOrthogonal(0);
    Mai_PrintGridInterval();
    Mai_ViewPointToMenu();
    Cam_FillViewNameCombo();
    Cmd_FillPartsLayerCombo();
    g_cmd.g_syncToolbar = -1;
    return true;
}

}  // namespace

void Mai_NewFile() {
    // Blank the perspective view before the engine lets the scene go.
    Vxi_SetPartsDisp(0, 0);
    Vxi_OffAllLights();
    Drw_RedrawView(3);
    Vxi_SetPartsDisp(0, 1);
    Mai_InitSystem(1);
    // Nothing of the scene before is taken out any more, nor carried.
    Mai_ReleaseUntakenFiles();
    Vxi_ForgetFileOwners();
    vxb::ViewInitialize();
    Drw_SetClippingVolume();
    Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
    Vxi_ViewWholeOrthogonal(1);
    Vxi_TurnLights(0);
    Vxi_OnLight(0);
    Cmd_FillPartsLayerCombo();
    Cmd_SetEditState(g_cmd.g_editState);
    Mai_ArrangeDrawArea();
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
}

void Mai_InitMenuClick() {
    // Not under an open editor, which acts on the scene it was opened on.
    if (Edt_AnyOpen()) return;
    Utl_ShowCommandHelp(QStringLiteral("Init"));
    if (!Mai_AskSaveBeforeOpen()) return;
    g_cmd.g_syncToolbar = 0;

    WizSelection choice;
    int16_t result = 1;
    int32_t panel = 0;
    {
        setstore::Key env("Environment");
        panel = env.number("WizardMenuShow", 0);
    }
    // Without the start panel New makes an empty scene.
    if (panel != 0 && g_filHooks.wizardSelect) result = g_filHooks.wizardSelect(choice);

    if (result == 1 && choice.choice == 0) {
        Mai_NewFile();
        g_cmd.g_syncToolbar = -1;
        ResetWalkRecorder();
        Mai_SceneReplaced();
        Drw_RedrawAll();
    } else if (result == 1 && choice.choice == 1) {
        if (RunWizard(choice)) {
            ResetWalkRecorder();
            Mai_SceneReplaced();
        }
        Drw_RedrawAll();
    } else if (result == 1 && choice.choice == 2) {
        QString folder = choice.path;
        if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
        if (Mai_LoadSceneFile(folder, choice.fileName, choice.dataOffset)) Mai_AfterOpen();
    }
    g_cmd.g_syncToolbar = -1;
}
