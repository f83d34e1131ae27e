// The status bar: messages, the shown level, mode pictures and the selected
// object.
#ifndef DOMORA2_CORE_CMD_STATUS_H
#define DOMORA2_CORE_CMD_STATUS_H

#include <QString>

#include <cstdint>

// Status-bar panels are controls named by their keys.
void Cmd_ShowMessage(const QString& text);
void Cmd_UpdateStatusPanels(int16_t state);

#endif
