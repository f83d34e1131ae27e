// The sensor, action-route, linked-file and VRML anchor/inline dialogs: their
// commands, the hierarchy window's slots and the drawing areas' edit state 13.
#ifndef DOMORA2_WALK_SEN_INSTALL_H
#define DOMORA2_WALK_SEN_INSTALL_H

#include <cstdint>

#include "core/mai_input_hooks.h"

class QMainWindow;

void Sen_InstallForms(QMainWindow* window);
void Sen_RemoveForms();

// The drawing areas' mouse in edit state 13; other states go on to the
// handler that was there before.
void Sen_EditStateMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y);

#endif
