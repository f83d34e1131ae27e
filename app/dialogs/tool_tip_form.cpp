/*
 * Shows one shared tip window after a delay and hides it again, driven by a single timer.
 * showToolTip stores the text and starts the wait; tick then moves the state from 1 to 2 and later
 * to 0, reading the pointer position only when the tip appears. A pointer move over the tip clears
 * it through the event filter.
 */
#include "dialogs/tool_tip_form.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace {

int g_showMs = 150;
int g_hideMs = 5000;

// Where the tip waits while it is not used (-1000, -2000 twips).
constexpr QPoint kParked(-67, -133);

}  // namespace

ToolTipForm& ToolTipForm::instance() {
    static QPointer<ToolTipForm> form;
    // The QPointer turns null if the form is deleted, so the next call builds a new one.
    if (!form) form = new ToolTipForm;
    return *form;
}

void ToolTipForm::setIntervals(int showMs, int hideMs) {
    g_showMs = showMs;
    g_hideMs = hideMs;
}

ToolTipForm::ToolTipForm() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ToolTipForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("ToolTipLabel"));
    label_->setFrameStyle(QFrame::Box | QFrame::Plain);
    label_->setAutoFillBackground(true);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    label_->setPalette(palette);
    label_->move(0, 0);
    label_->setMouseTracking(true);
    label_->installEventFilter(this);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("DisplayTimer"));
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    move(kParked);
    hide();
}

void ToolTipForm::showToolTip(const QString& text) {
    // The label keeps its text after the tip times out, so the same tip does not return until
    // setShowFlag(0) clears it or another text has been shown. During the wait the label still
    // holds the older text, so repeated requests restart the delay.
    if (text == label_->text()) return;
    if (!text.isEmpty()) {
        timer_->stop();
        pending_ = text;
        timer_->setInterval(g_showMs);
        state_ = 1;
        timer_->start();
        hide();
        return;
    }
    hide();
    timer_->stop();
}

void ToolTipForm::tick() {
    if (state_ == 1) {
        const QPoint at = QCursor::pos();
        label_->setText(pending_);
        label_->adjustSize();
        setFixedSize(label_->size());
        move(at.x(), at.y() + 16);
        show();
        state_ = 2;
        timer_->start(g_hideMs);
    } else if (state_ == 2) {
        hide();
        timer_->stop();
        state_ = 0;
    }
}

void ToolTipForm::setShowFlag(int value) {
    state_ = value;
    // Only the low 16 bits count here: 1 and 2 just set the state, while 0 goes on to clear the
    // tip.
    if ((value & 0xFFFF) != 0) return;
    timer_->stop();
    label_->setText(QString());
    move(kParked);
    hide();
}

void ToolTipForm::setWindowTopMost() {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
}

bool ToolTipForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::MouseMove) setShowFlag(0);
    return QWidget::eventFilter(watched, event);
}

void ShowToolTip(const QString& text) { ToolTipForm::instance().showToolTip(text); }
