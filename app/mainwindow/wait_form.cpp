#include "mainwindow/wait_form.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

#include "mainwindow/openning_form.h"

namespace {

QPointer<WaitForm> g_waitForm;

// 3345 x 765 twips at 15 twips a pixel.
constexpr QSize kFormSize(223, 51);

}  // namespace

WaitForm::WaitForm()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("WaitForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString::fromUtf8("ドモラ２"));
    setWindowIcon(Opn_ProgramIcon());
    auto* label = new QLabel(QString::fromUtf8("ファイルを読み込んでいます。しばらくお待ちください。"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    font.setPointSize(12);
    label->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(label);
    // The box is as small as the text allows.
    setFixedSize(sizeHint().expandedTo(kFormSize));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->geometry();
        move(room.x() + (room.width() - width()) / 2, room.y() + (room.height() - height()) / 2);
    }
    qApp->installEventFilter(this);
}

bool WaitForm::eventFilter(QObject* watched, QEvent* event) {
    // The program's own showing and hiding of its modal windows; those the
    // window system does (with a minimised owner) change nothing here.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous() &&
        watched != this && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->isModal()) modalWindow(w, event->type() == QEvent::Show);
    }
    return false;
}

void WaitForm::modalWindow(QWidget* window, bool shown) {
    over_.removeAll(nullptr);
    over_.removeAll(window);
    if (shown) {
        over_.append(window);
        // Under a box it would stand cut and covered, telling of a read
        // that waits for the user.
        if (isVisible()) {
            aside_ = true;
            hide();
        }
        return;
    }
    for (const QPointer<QWidget>& w : std::as_const(over_))
        if (w->isVisible()) return;
    over_.clear();
    if (aside_) {
        aside_ = false;
        show();
        raise();
    }
}

WaitForm* WaitForm::showWait() {
    if (!g_waitForm) g_waitForm = new WaitForm;
    g_waitForm->show();
    g_waitForm->raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return g_waitForm;
}

void WaitForm::unloadWait() {
    if (!g_waitForm) return;
    g_waitForm->close();
    delete g_waitForm;
}

WaitForm* WaitForm::current() { return g_waitForm; }
