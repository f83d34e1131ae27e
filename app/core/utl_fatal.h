// The way out after an unexpected run-time error: a box naming the error
// and where it happened, the offer to save the scene under a new name, and
// the end of the process without the normal shut-down (so the next start
// reports the abnormal end and offers the auto-saved files).
#ifndef DOMORA2_CORE_UTL_FATAL_H
#define DOMORA2_CORE_UTL_FATAL_H

#include <QString>

#include <cstdint>
#include <functional>

struct UtlFatalHooks {
    // Ends the process at once; tests replace it (then Utl_FatalError
    // returns).
    std::function<void(int code)> endProcess;
};
extern UtlFatalHooks g_utlFatalHooks;

// The fatal-error box text (CR-separated lines).
QString Utl_ErrorText(int32_t number, const QString& description, const QString& location);
// Shows the fatal-error box; 0 without showing when `number` is 0 (no error).
int32_t Utl_ErrorBox(int32_t number, const QString& description, const QString& location);
// `location`: form name, a full stop and the procedure's name.
void Utl_FatalError(const QString& location, int32_t number, const QString& description);

#endif
