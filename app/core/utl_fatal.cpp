#include "core/utl_fatal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaEnum>
#include <QThread>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include <unistd.h>

#include "core/autosave.h"
#include "core/install_info.h"
#include "core/mai_shared.h"
#include "core/mai_shell.h"
#include "platform/display_connection.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "platform/message_box.h"

UtlFatalHooks g_utlFatalHooks;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool g_inFatalPath = false;

[[noreturn]] void EndNow(int code) {
    // No shut-down step runs: the abnormal-end marker stays set.
    std::_Exit(code);
}

// Offers the scene as a recovery copy beside the auto-saved ones; the
// user's own file stays as it was.
void OfferRecoveryCopy() {
    const AutoSaveState& st = AutoSave();
    if (!st.hooks.saveScene) return;
    if (st.hooks.docModified && !st.hooks.docModified()) return;
    if (Plt::ShowMessage(nullptr, U("エラー"),
                         U("作業中のシーンを復旧用ファイルに保存しますか？") + u'\n' +
                             U("（開いているファイルはそのまま残ります）"),
                         Plt::MsgIcon::Question, Plt::MsgButtons::YesNo, Plt::MsgAnswer::Yes) != Plt::MsgAnswer::Yes)
        return;
    QString why, lacking;
    const QString path = Utl_SaveRecoveryCopy(&why, &lacking);
    if (path.isEmpty())
        Plt::ShowMessage(nullptr, U("エラー"),
                         U("復旧用ファイルを保存できませんでした。") + (why.isEmpty() ? QString() : u'\n' + why),
                         Plt::MsgIcon::Warning);
    else
        // The files it could not carry are named: the copy goes without them.
        Plt::ShowMessage(nullptr, U("エラー"),
                         U("復旧用ファイルを保存しました。") + u'\n' + QDir::toNativeSeparators(path) + u'\n' +
                             U("次回の起動後、[ファイル]メニューの自動保存ファイルから開けます。") +
                             (lacking.isEmpty() ? QString() : u'\n' + lacking),
                         lacking.isEmpty() ? Plt::MsgIcon::Information : Plt::MsgIcon::Warning);
}

// ---- crash signals --------------------------------------------------------------

// Only async-signal-safe work here: one line to standard error, then the
// signal's own end. "Environment" "SystemAbend" = 1, written at start-up,
// stays in the settings store and tells the next start.
extern "C" void CrashSignal(int sig) {
    // The GL driver on a thread of its own, failing on the X server gone, is
    // no crash of the program's.
    Plt::EndIfDisplayGoneOnOtherThread();
    const char* name = sig == SIGSEGV  ? "SIGSEGV"
                       : sig == SIGBUS ? "SIGBUS"
                       : sig == SIGFPE ? "SIGFPE"
                                       : "SIGABRT";
    char line[96] = "domora2: ";
    std::size_t n = std::strlen(line);
    for (const char* p = name; *p && n < sizeof line - 2; ++p) line[n++] = *p;
    const char tail[] = " - abnormal end; the next start offers the auto-saved copies\n";
    for (const char* p = tail; *p && n < sizeof line - 1; ++p) line[n++] = *p;
    ssize_t ignored = ::write(STDERR_FILENO, line, n);
    (void)ignored;
    // The handler was reset on entry (SA_RESETHAND): the signal ends the
    // process as it would have.
    std::raise(sig);
}

// ---- engine messages --------------------------------------------------------------

// Result codes after which the engine cannot go on safely.
const int32_t kEngineFatalCodes[] = {-16};  // VXE_NOMEM

// The engine's message text of each fatal code, from ret_code.dat.
QHash<QString, int32_t> EngineFatalTexts() {
    QHash<QString, int32_t> texts;
    QFile f(g_installInfo.InstallDir() + QStringLiteral("ret_code.dat"));
    if (!f.open(QIODevice::ReadOnly)) return texts;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (!line.startsWith("#define")) continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 3) continue;
        bool ok = false;
        const int32_t code = words[2].toInt(&ok);
        if (!ok || std::find(std::begin(kEngineFatalCodes), std::end(kEngineFatalCodes), code) ==
                       std::end(kEngineFatalCodes))
            continue;
        // After the first "/": the severity word and the message.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) continue;
        const QList<QByteArray> rest = line.mid(slash).simplified().split(' ');
        if (rest.size() >= 3) texts.insert(vxb::FromCp932(rest[2].constData()), code);
    }
    return texts;
}

}  // namespace

QString Utl_ErrorText(int32_t number, const QString& description, const QString& location) {
    const QChar cr(13);
    // The full number, with a blank in front of zero and positive numbers.
    const QString n = (number >= 0 ? QStringLiteral(" ") : QString()) + QString::number(number);
    return QStringLiteral("エラー番号 ") + n + QStringLiteral(" でエラーが発生しました。 ") + cr + description +
           QLatin1Char('[') + location + QLatin1Char(']') + cr + cr +
           QStringLiteral("現在作業中のファイルを保存後、強制終了します。") + cr +
           QStringLiteral("(致命的なエラーの場合は保存できない場合があります)");
}

int32_t Utl_ErrorBox(int32_t number, const QString& description, const QString& location) {
    if (number == 0) return 0;
    return static_cast<int32_t>(Plt::ShowMessage(nullptr, QStringLiteral("エラー"),
                                                 Utl_ErrorText(number, description, location),
                                                 Plt::MsgIcon::Warning));
}

void Utl_FatalError(const QString& location, int32_t number, const QString& description) {
    // An error inside the fatal path itself ends at once.
    if (g_inFatalPath) {
        if (g_utlFatalHooks.endProcess) {
            g_utlFatalHooks.endProcess(1);
            return;
        }
        EndNow(1);
    }
    g_inFatalPath = true;
    Utl_ErrorBox(number, description, location);
    OfferRecoveryCopy();
    g_inFatalPath = false;
    if (g_utlFatalHooks.endProcess) {
        g_utlFatalHooks.endProcess(1);
        return;
    }
    EndNow(1);
}

// ---- where the path is reached ------------------------------------------------------

UtlGuardedApplication::UtlGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool UtlGuardedApplication::notify(QObject* receiver, QEvent* event) {
    // Where the error surfaced: the receiving class and the event.
    auto where = [&] {
        const char* cls = receiver ? receiver->metaObject()->className() : "QObject";
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event ? event->type() : 0);
        return QString::fromLatin1(cls) + u'.' + QString::fromLatin1(type ? type : "Event");
    };
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        Utl_FatalError(where(), kUtlOutOfMemory, U("メモリが不足しています。"));
    } catch (const std::exception& e) {
        Utl_FatalError(where(), kUtlInternalError, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Utl_FatalError(where(), kUtlInternalError, U("予期しないエラーです。"));
    }
    return false;
}

namespace {
QtMessageHandler g_previousQtHandler = nullptr;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_previousQtHandler)
        g_previousQtHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}
}  // namespace

void Utl_QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The toolkit ends the process once it has said that the display is
    // gone: the program keeps what it can first. Messages said meanwhile
    // only go on.
    static bool displayLost = false;
    if (!displayLost && qApp && QThread::currentThread() == qApp->thread() && Plt::DisplayConnectionBroken()) {
        displayLost = true;
        // Said, never ended on: the process ends here.
        PassOn(type == QtFatalMsg ? QtCriticalMsg : type, context, message);
        if (g_utlFatalHooks.displayLost) g_utlFatalHooks.displayLost();
        if (g_utlFatalHooks.endProcess) {
            g_utlFatalHooks.endProcess(1);
            return;
        }
        EndNow(1);
    }
    if (type == QtFatalMsg) {
        Utl_FatalError(QStringLiteral("Qt.") + QString::fromLatin1(context.function ? context.function : "qFatal"),
                       kUtlInternalError, message);
        return;
    }
    PassOn(type, context, message);
}

bool Utl_EngineMessage(const QString& caption, const QString& text) {
    static const QHash<QString, int32_t> fatal = EngineFatalTexts();
    const auto it = fatal.find(text.trimmed());
    if (it == fatal.end()) return false;
    Utl_FatalError(QStringLiteral("vxeng.") + caption, it.value(), text);
    return true;
}

namespace {
UtlEngineBoxesHeld* g_engineBoxesHeld = nullptr;

void ShowEngineBox(const QString& message) {
    // Every box of the engine reports a fault.
    Plt::ShowMessage(Mai_Window(), QString::fromUtf8(kProductName), message, Plt::MsgIcon::Warning);
}
}  // namespace

UtlEngineBoxesHeld::UtlEngineBoxesHeld() : outer_(g_engineBoxesHeld) { g_engineBoxesHeld = this; }

UtlEngineBoxesHeld::~UtlEngineBoxesHeld() { g_engineBoxesHeld = outer_; }

void UtlEngineBoxesHeld::showKept() {
    const QStringList kept = std::exchange(texts_, {});
    for (const QString& text : kept) ShowEngineBox(text);
}

void UtlEngineBoxesHeld::showKeptOr(const QString& otherwise) {
    if (texts_.isEmpty()) texts_.append(otherwise);
    showKept();
}

void Utl_ShowEngineMessage(const char* caption, const char* text, void*) {
    // A preview's read: its failure shows as a missing picture or comment.
    if (vxb::EngineQuiet()) return;
    const QString title = vxb::FromCp932(caption), message = vxb::RealPathsIn(vxb::FromCp932(text));
    if (Utl_EngineMessage(title, message)) return;
    if (g_engineBoxesHeld) {
        g_engineBoxesHeld->texts_.append(message);
        return;
    }
    ShowEngineBox(message);
}

void Utl_InstallFatalHandlers() {
    g_previousQtHandler = qInstallMessageHandler(Utl_QtMessage);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
        struct sigaction action {};
        action.sa_handler = CrashSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(sig, &action, nullptr);
    }
}
