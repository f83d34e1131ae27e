// Start-up, shut-down and hand-over routines of the main window, and the
// steps that later work supplies through hooks (without one the step is
// left out, or refused where leaving it out would lose the user's data).
#ifndef DOMORA2_MAINWINDOW_MAI_START_H
#define DOMORA2_MAINWINDOW_MAI_START_H

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include "core/mai_shared.h"


// Engine start and settings; mode 0 at start-up (with the splash's
// progress), 1 again for a new or opened scene.
void Mai_InitSystem(int16_t mode);
// Grows with every scene the window starts (each Mai_InitSystem): what was
// made for one scene can tell that another has replaced it.
int32_t Mai_SceneSerial();
// Auto-save values, placement and window state of the main window.
void Mai_LoadWindowSetting();

// The placement written on first start: (0, 0), 800 x 600, or 640 / 480 on
// a screen narrower / lower than that.
QRect Mai_DefaultPlacement(const QSize& screen);

// Run mode of a command line: "/w" with a file 2, without 0; "/v" 1; any
// other switch (or none) the stored run option.
int32_t Mai_RunModeOf(const QString& switchText, const QString& fileName, int32_t runOption);

// True when the name ends in ".qvm" or ".vxs" (any case).
bool Mai_HasSceneExtension(const QString& fileName);

// Reads a scene file (parts -1) or parts file through the engine. The one
// place that reaches the engine's reader; while the engine has none it
// tells the user and answers the engine's "not there" code.
int32_t Mai_LoadSceneFile(int32_t parts, const QString& path, QString* comment, int32_t offset, int32_t* flags);

// The check of a file given to the program (its command line, a
// hand-over): one that cannot be read, or that is no scene or parts file by
// its name and its head (a leading bitmap), is refused with a box that says
// so. The size of its leading bitmap (where its data begin) when it
// passes, else 0.
int32_t Mai_CheckStartFile(const QString& path);

// Opens the file of the command line; false when it was refused (with a
// message) or could not be read.
bool Mai_OpenStartFile(const QString& path);

// The day number of a date (days since 30 December 1899).
int64_t Mai_DayNumber(const QDate& date);

#endif
