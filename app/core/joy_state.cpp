/*
 * Defines the one shared joystick state, which starts as no joystick with all buttons unassigned.
 */
#include "core/joy_state.h"

JoyGlobals g_joy;
