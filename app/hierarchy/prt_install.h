// Connects the parts, attribute and texture dialogs to the main window:
// the hook slots that open them and the commands of the main window that
// show them.
#ifndef DOMORA2_HIERARCHY_PRT_INSTALL_H
#define DOMORA2_HIERARCHY_PRT_INSTALL_H

class QMainWindow;

void Prt_InstallForms(QMainWindow* window);
void Prt_RemoveForms();

#endif
