// The way out after an unexpected run-time error: a box naming the error
// and where it happened, the offer to save the scene under a new name, and
// the end of the process without the normal shut-down (so the next start
// reports the abnormal end and offers the auto-saved files).
#ifndef DOMORA2_CORE_UTL_FATAL_H
#define DOMORA2_CORE_UTL_FATAL_H

#include <QApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct UtlFatalHooks {
    // Ends the process at once; tests replace it (then Utl_FatalError
    // returns).
    std::function<void(int code)> endProcess;
    // The toolkit's connection to the X server broke (the server ended, as
    // a log-out ends it): what the program keeps of its work without a
    // window. The process then ends at once (through endProcess when set).
    std::function<void()> displayLost;
};
extern UtlFatalHooks g_utlFatalHooks;

// The fatal-error box text (CR-separated lines).
QString Utl_ErrorText(int32_t number, const QString& description, const QString& location);
// Shows the fatal-error box; 0 without showing when `number` is 0 (no error).
int32_t Utl_ErrorBox(int32_t number, const QString& description, const QString& location);
// `location`: form name, a full stop and the procedure's name. Shows the
// box, offers the scene as a recovery copy beside the auto-saved copies
// (the user's own file is never written here) and ends the process.
void Utl_FatalError(const QString& location, int32_t number, const QString& description);

// Error numbers of the errors the program catches itself.
inline constexpr int32_t kUtlOutOfMemory = 7;
inline constexpr int32_t kUtlInternalError = 51;

// The program's application object: an exception that escapes an event
// handler takes the fatal-error path instead of ending the program.
class UtlGuardedApplication : public QApplication {
public:
    UtlGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The toolkit's messages: a fatal one takes the fatal-error path; the
// others go on to the handler that was in force. The toolkit says that its
// connection to the X server broke before it ends the process: a message
// on the main thread while the connection is broken (said, whatever its
// kind, through the handler that was in force) runs displayLost once and
// ends the process with code 1.
void Utl_QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
// An engine message that reports a fatal code (out of memory) takes the
// fatal-error path; true then.
bool Utl_EngineMessage(const QString& caption, const QString& text);
// The engine's message boxes (its message hook): a fatal code takes the
// fatal-error path; any other message shows as the program's own warning,
// under the program's name, with the paths of this system in it.
void Utl_ShowEngineMessage(const char* caption, const char* text, void* user);
// While one lives, the engine's message boxes (through
// Utl_ShowEngineMessage) are kept instead of shown, for a caller that
// reports the fault in its own words; a fatal code still takes the
// fatal-error path. Holds nest; the innermost one keeps the boxes.
class UtlEngineBoxesHeld {
public:
    UtlEngineBoxesHeld();
    ~UtlEngineBoxesHeld();
    UtlEngineBoxesHeld(const UtlEngineBoxesHeld&) = delete;
    UtlEngineBoxesHeld& operator=(const UtlEngineBoxesHeld&) = delete;
    // The texts kept so far, with the paths of this system in them.
    const QStringList& texts() const { return texts_; }
    // Shows the kept boxes as they would have been shown, and forgets them.
    void showKept();
    // As showKept; when the engine said nothing, a box of the same kind
    // says `otherwise`.
    void showKeptOr(const QString& otherwise);

private:
    friend void Utl_ShowEngineMessage(const char*, const char*, void*);
    QStringList texts_;
    UtlEngineBoxesHeld* outer_ = nullptr;
};

// Installs the toolkit message handler and the crash-signal handlers
// (SIGSEGV, SIGBUS, SIGFPE, SIGABRT: one line to standard error, then the
// signal's own end; the settings store's abnormal-end mark that start-up
// wrote tells the next start).
void Utl_InstallFatalHandlers();

#endif
