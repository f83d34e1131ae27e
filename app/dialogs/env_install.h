// Puts the environment settings dialog and the start panel at the main
// window's disposal: the handler of the settings command and the New
// command's start-panel slot; Uninstall takes them away again.
#ifndef DOMORA2_DIALOGS_ENV_INSTALL_H
#define DOMORA2_DIALOGS_ENV_INSTALL_H

void Env_InstallDialogs();
void Env_UninstallDialogs();

#endif
