#include "platform/modal_forms.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace Plt {

namespace {
ScriptedModalForms* g_scripted = nullptr;

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Watches one scripted dialog for the end of its run. exec() returns once
// the dialog has been hidden (hide(), done(), accept(), reject(), close())
// and the handler that hid it has returned; whatever the user does after
// that no longer reaches the dialog. The step, though, is one call that may
// go on acting on the dialog: from the dialog's end on, its controls take
// no input and send no signals until the step has returned.
class EndWatch : public QObject {
public:
    explicit EndWatch(QDialog& dialog) : dialog_(&dialog) { dialog.installEventFilter(this); }
    ~EndWatch() override {
        if (ended_) qApp->removeEventFilter(this);
        for (const Blocked& b : blocked_)
            if (b.widget) b.widget->blockSignals(b.wasBlocked);
        if (dialog_) dialog_->removeEventFilter(this);
    }
    bool ended() const { return ended_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!ended_) {
            // A window minimised or unmapped by the window system stays in
            // its run; only the program's own hiding ends it.
            if (watched == dialog_ && event->type() == QEvent::Hide && !event->spontaneous() && dialog_->isHidden())
                end();
            return false;
        }
        if (IsInput(event->type())) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && dialog_ && widget->window() == dialog_) return true;
        }
        return false;
    }

private:
    struct Blocked {
        QPointer<QWidget> widget;
        bool wasBlocked;
    };

    void end() {
        ended_ = true;
        // The dialog's own signals (finished, accepted) still go out: the
        // call that ended it sends them. Its controls, and nothing in a
        // window of its own (a nested dialog), fall silent.
        const QList<QWidget*> controls = dialog_->findChildren<QWidget*>();
        for (QWidget* w : controls) {
            if (w->window() != dialog_) continue;
            blocked_.push_back({w, w->signalsBlocked()});
            w->blockSignals(true);
        }
        qApp->installEventFilter(this);
    }

    QPointer<QDialog> dialog_;
    bool ended_ = false;
    std::vector<Blocked> blocked_;
};

}  // namespace

int RunModal(QDialog& dialog) {
    if (g_scripted) return g_scripted->run(dialog);
    return dialog.exec();
}

ScriptedModalForms::ScriptedModalForms(QList<Step> steps) : steps_(std::move(steps)), previous_(g_scripted) {
    g_scripted = this;
}

ScriptedModalForms::~ScriptedModalForms() { g_scripted = previous_; }

int ScriptedModalForms::run(QDialog& dialog) {
    ++shown_;
    QPointer<QDialog> alive(&dialog);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    {
        EndWatch watch(dialog);
        if (!steps_.isEmpty()) {
            const Step step = steps_.takeFirst();
            step(dialog);
        }
        if (!alive) return QDialog::Rejected;
        // A dialog the step leaves in its run is closed as by its close box.
        if (!watch.ended() && dialog.isVisible()) dialog.close();
    }
    return alive ? dialog.result() : int(QDialog::Rejected);
}

}  // namespace Plt
