// Puts the file dialogs, the folder dialogs and the thumbnail browser into
// the slots through which the main window's commands open them.
#ifndef DOMORA2_DIALOGS_FDL_INSTALL_H
#define DOMORA2_DIALOGS_FDL_INSTALL_H

void Fdl_InstallDialogs();

#endif
