// Printing of the perspective and top areas, clipboard copies of the four
// areas, the dialog commands of the Settings menu that no other module
// registers, and the run-mode menu.
#ifndef DOMORA2_MAINWINDOW_MAI_PRINT_H
#define DOMORA2_MAINWINDOW_MAI_PRINT_H

#include <cstdint>
#include <functional>
#include "core/mai_shared.h"


class MainWindow;

// Prints area 3 (perspective) or 2 (top) through the print dialog.
void Mai_ExecPrint(int16_t area);
// Puts the area's picture on the clipboard.
void Mai_CopyClipboard(int16_t area);
// Stores the run option of a file given without a switch and checks its
// menu entry.
void Mai_SetRunOption(int32_t option);

void Mai_AttachPrint(MainWindow* window);
void Mai_DetachPrint();

#endif
