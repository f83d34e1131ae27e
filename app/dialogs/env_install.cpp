#include "dialogs/env_install.h"

#include "core/command_help.h"
#include "core/control_set.h"
#include "dialogs/env_main_form.h"
#include "dialogs/wiz_open_form.h"
#include "mainwindow/mai_file.h"

void Env_InstallDialogs() {
    Ui().commands().setHandler(QStringLiteral("EnvMenu"), [](int) {
        Utl_ShowCommandHelp(QStringLiteral("GeneralProperty"));
        Env_MainForm::ShowModal();
    });
    g_filHooks.wizardSelect = [](WizSelection& s) {
        return Wiz_OpenForm::Wiz_Select(s.path, s.fileName, s.dataOffset, s.choice, s.wizardId, s.wizardName);
    };
}

void Env_UninstallDialogs() {
    Ui().commands().setHandler(QStringLiteral("EnvMenu"), nullptr);
    g_filHooks.wizardSelect = nullptr;
}
