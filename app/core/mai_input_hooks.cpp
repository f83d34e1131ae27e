/*
 * Holds the single shared instances of the hook slots, click state and press record.
 */
#include "core/mai_input_hooks.h"

MaiMouseHooks g_maiMouseHooks;
MaiClickHooks g_maiClickHooks;
MaiClickState g_maiClicks;

MaiPressRecord& Mai_PressRecord() {
    static MaiPressRecord record;
    return record;
}
