// The status-bar texts of the main window's commands, by command key.
#ifndef DOMORA2_CORE_COMMAND_HELP_H
#define DOMORA2_CORE_COMMAND_HELP_H

#include <QString>

// The text of a command key (exact match, case included); empty for a key
// without a text.
QString Utl_CommandHelpText(const QString& key);
// Shows that text in the status bar's message panel.
void Utl_ShowCommandHelp(const QString& key);

#endif
