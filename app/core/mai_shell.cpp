/*
 * Keeps one unowned pointer to the registered main window and answers each lookup through it,
 * giving null while none is registered.
 */
#include "core/mai_shell.h"

#include <QMainWindow>

namespace {
MaiShell* g_shell = nullptr;
}

void Mai_SetShell(MaiShell* shell) { g_shell = shell; }
MaiShell* Mai_Shell() { return g_shell; }
QWidget* Mai_Window() { return g_shell ? g_shell->shellWindow() : nullptr; }
QWidget* Mai_AreaWidget(int area) { return g_shell ? g_shell->areaWidget(area) : nullptr; }
QTimer* Mai_MainTimer() { return g_shell ? g_shell->mainTimer() : nullptr; }
