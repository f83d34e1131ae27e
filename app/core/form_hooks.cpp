/*
 * Defines the two shared slot tables; every slot starts empty.
 */
#include "core/form_hooks.h"

LevHooks g_levHooks;
TreHooks g_treHooks;
