#include "dialogs/env_install.h"

#include "dialogs/env_main_form.h"
#include "dialogs/wiz_open_form.h"
#include "core/mai_shared.h"

void Env_InstallDialogs() {
    // The main window's EnvMenu command shows the help text and opens this.
    g_maiDialogHooks.showEnvironmentDialog = [] { Env_MainForm::ShowModal(); };
    Mai_RefreshDialogCommands();
    g_filHooks.wizardSelect = [](WizSelection& s) {
        return Wiz_OpenForm::Wiz_Select(s.path, s.fileName, s.dataOffset, s.choice, s.wizardId, s.wizardName);
    };
}

void Env_UninstallDialogs() {
    g_maiDialogHooks.showEnvironmentDialog = nullptr;
    Mai_RefreshDialogCommands();
    g_filHooks.wizardSelect = nullptr;
}
