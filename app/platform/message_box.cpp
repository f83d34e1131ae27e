#include "platform/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <cstdio>

#include "platform/window_stacking.h"

namespace Plt {

QWidget* BoxOwner(QWidget* asked);

namespace {

QMessageBox::Icon ToQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQt(MsgAnswer answer) {
    switch (answer) {
    case MsgAnswer::Ok: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

// The program speaks Japanese whatever the desktop's language is.
void SetJapaneseCaptions(QMessageBox& box) {
    static const struct {
        QMessageBox::StandardButton button;
        const char* caption;
    } kCaptions[] = {{QMessageBox::Ok, "OK"},
                     {QMessageBox::Cancel, "キャンセル"},
                     {QMessageBox::Yes, "はい"},
                     {QMessageBox::No, "いいえ"},
                     {QMessageBox::Retry, "再試行"}};
    for (const auto& c : kCaptions)
        if (QAbstractButton* b = box.button(c.button)) b->setText(QString::fromUtf8(c.caption));
}

// Room kept for the title bar and borders that a window manager puts
// around a box when no window of the program shows how much they take.
constexpr int kAssumedFrameHeight = 40;

// How much height a window manager adds to a window of the program: what
// it adds to the program's other windows shown now.
int FrameHeight(const QWidget* box) {
    int frame = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != box && w->isVisible()) frame = std::max(frame, w->frameGeometry().height() - w->height());
    return frame > 0 ? frame : kAssumedFrameHeight;
}

// A message box that stays on its screen with its buttons: a text too tall
// for the screen (a list of hundreds of files) shows its first lines, as
// many as fit, and the whole text below them in a field that scrolls. The
// box is fitted as it is shown, with the frame the program's other windows
// have; once the window manager has framed the box itself (a dialog's frame
// can be lower than a main window's), it is fitted again to its own.
class FittingMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override {
        // Sizes the box for its text and places it.
        QMessageBox::showEvent(e);
        if (!shown_) {
            shown_ = true;
            whole_ = text();
            if (QWindow* w = windowHandle()) w->installEventFilter(this);
            fit(FrameHeight(this));
        }
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == windowHandle() &&
            (e->type() == QEvent::Expose || e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
            const int frame = frameGeometry().height() - height();
            if (frame > 0 && frame != frame_) fit(frame);
        }
        return QMessageBox::eventFilter(watched, e);
    }

private:
    bool shown_ = false;
    QString whole_;  // the text asked for
    int frame_ = 0;  // the height of the frame the box is fitted in
    bool cut_ = false;

    // The button that shows and hides the whole text, once there is one.
    QAbstractButton* detailsButton() const {
        for (QAbstractButton* b : buttons())
            if (buttonRole(b) == QMessageBox::ActionRole) return b;
        return nullptr;
    }

    static QString Head(const QStringList& lines, qsizetype kept) {
        return QStringList(lines.mid(0, kept)).join(u'\n') + u'\n' +
               QString::fromUtf8("…（ほか %1 行。全文は下の欄にあります）").arg(lines.size() - kept);
    }

    // Fits the box on its screen inside a frame `frame` high.
    void fit(int frame) {
        frame_ = frame;
        QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!on) return;
        const int room = on->availableGeometry().height() - frame;
        if (!cut_ && height() <= room) return;
        const QStringList lines = whole_.split(u'\n');
        if (!cut_) {
            cut_ = true;
            setDetailedText(whole_);
            if (QAbstractButton* details = detailsButton()) {
                // Shown at once, with the box's own Japanese captions (the
                // toolkit's handler of the click runs first and sets its own).
                const auto caption = [this, details] {
                    const QTextEdit* field = findChild<QTextEdit*>();
                    const bool shown = field && field->isVisibleTo(this);
                    details->setText(QString::fromUtf8(shown ? "詳細を隠す..." : "詳細を表示..."));
                };
                connect(details, &QAbstractButton::clicked, this, caption);
                details->click();
            }
        }
        // The most first lines with which the box fits.
        qsizetype fits = 0, tooMany = lines.size();
        while (tooMany - fits > 1) {
            const qsizetype kept = (fits + tooMany) / 2;
            setText(Head(lines, kept));
            if (height() <= room) fits = kept;
            else tooMany = kept;
        }
        setText(Head(lines, fits));
        adjustPosition(parentWidget());
    }
};

int g_boxesRefused = 0;  // BoxesRefused living now

class QtMessageBoxes : public MessageBoxService {
public:
    MsgAnswer show(QWidget* parent, const MessageRequest& r) override {
        if (g_boxesRefused > 0) {
            QString line = QStringLiteral("domora2: ") + r.title + QStringLiteral(": ") + r.text;
            line.replace(u'\n', u' ');
            std::fputs((line + u'\n').toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
            return r.defaultAnswer;
        }
        parent = BoxOwner(parent);
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        switch (r.buttons) {
        case MsgButtons::Ok: buttons = QMessageBox::Ok; break;
        case MsgButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MsgButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
        case MsgButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MsgButtons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
        }
        // On the heap: the owner may go away while the box waits, and takes
        // the box with it.
        QPointer<QMessageBox> box = new FittingMessageBox(ToQt(r.icon), r.title, r.text, buttons, parent);
        SetJapaneseCaptions(*box);
        box->setDefaultButton(ToQt(r.defaultAnswer));
        const int answer = box->exec();
        const bool clicked = box && box->clickedButton() != nullptr;
        delete box;
        switch (answer) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        case QMessageBox::Retry: return MsgAnswer::Retry;
        default: break;
        }
        // Closing a box without Cancel counts as its escape answer.
        if (r.buttons == MsgButtons::YesNo && !clicked) return MsgAnswer::No;
        if (r.buttons == MsgButtons::RetryCancel) return MsgAnswer::Cancel;
        return MsgAnswer::Ok;
    }
};

MessageBoxService* g_service = nullptr;

}  // namespace

// The window a box shown for `asked` belongs to, so that it stands in front
// of every window of the program: the modal dialog that takes the input,
// else a dialog kept in front of the others (the parts browser, a shape
// dialog: KeepInFront), else the window of `asked` while it is shown, else
// the active window.
QWidget* BoxOwner(QWidget* asked) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible() && IsKeptInFront(w))
            return w;
    QWidget* window = asked ? asked->window() : nullptr;
    return window && window->isVisible() ? window : QApplication::activeWindow();
}

bool InstallJapaneseTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char* name : {"qtbase_ja", "qt_ja"}) {
        auto* t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(name), folder) && QCoreApplication::installTranslator(t)) {
            any = true;
            break;  // qt_ja only gathers qtbase_ja and the other modules
        }
        delete t;
    }
    return any;
}

BoxesRefused::BoxesRefused() { ++g_boxesRefused; }

BoxesRefused::~BoxesRefused() { --g_boxesRefused; }

MessageBoxService& Messages() {
    static QtMessageBoxes qtBoxes;
    return g_service ? *g_service : qtBoxes;
}

void SetMessages(MessageBoxService* service) { g_service = service; }

MsgAnswer ShowMessage(QWidget* parent, const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                      MsgAnswer defaultAnswer) {
    return Messages().show(parent, MessageRequest{title, text, icon, buttons, defaultAnswer});
}

ScriptedMessageBoxes::ScriptedMessageBoxes(QList<MsgAnswer> answers)
    : answers_(std::move(answers)), previous_(g_service) {
    SetMessages(this);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { SetMessages(previous_); }

MsgAnswer ScriptedMessageBoxes::show(QWidget*, const MessageRequest& request) {
    asked_.append(request);
    return answers_.isEmpty() ? request.defaultAnswer : answers_.takeFirst();
}

}  // namespace Plt
