// The tips of the main window's tool buttons: a small borderless window
// shown below the pointer once the pointer has rested on a button, hidden
// again after a while or when the pointer moves over a place that clears it.
#ifndef DOMORA2_DIALOGS_TOOL_TIP_FORM_H
#define DOMORA2_DIALOGS_TOOL_TIP_FORM_H

#include <QWidget>

class QLabel;
class QTimer;

class ToolTipForm : public QWidget {
    Q_OBJECT
public:
    // The form, made on first use.
    static ToolTipForm& instance();
    // Waits before a tip shows and how long it stays, milliseconds (tests
    // shorten them); 150 and 5000 unless set.
    static void setIntervals(int showMs, int hideMs);

    // Asks for a tip; an empty text hides the tip.
    void showToolTip(const QString& text);
    // Sets the tip state (0 idle, 1 waiting, 2 shown); 0 also clears and
    // parks the tip.
    void setShowFlag(int value);
    // Puts the tip window above all others and shows it where it is.
    void setWindowTopMost();

    int state() const { return state_; }
    QLabel* label() const { return label_; }
    QTimer* timer() const { return timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToolTipForm();
    void tick();

    QLabel* label_;
    QTimer* timer_;
    int state_ = 0;
    QString pending_;
};

// ShowToolTip of the tool buttons' pointer-move handlers.
void ShowToolTip(const QString& text);

#endif
