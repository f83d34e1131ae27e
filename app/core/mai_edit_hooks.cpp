/*
 * Defines the shared slots and edit state; slots start empty, and calling an empty one throws, so
 * test it first.
 */
#include "core/mai_edit_hooks.h"

MaiEditHooks g_maiEditHooks;
MaiEditGlobals g_maiEdit;
EdmHooks g_edmHooks;
EdmGlobals g_edm;
