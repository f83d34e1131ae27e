// The splash form: the program's start. It selects the settings store,
// decides whether this process only hands its file to a running instance,
// checks the screen's colour depth, shows the start-up progress, plays the
// opening sound and loads the main window.
#ifndef DOMORA2_MAINWINDOW_OPENNING_FORM_H
#define DOMORA2_MAINWINDOW_OPENNING_FORM_H

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <memory>

class MainWindow;
class QLabel;
class QProgressBar;

namespace Plt {
class InstanceLink;
}

class OpenningForm : public QWidget {
    Q_OBJECT
public:
    explicit OpenningForm(QWidget* parent = nullptr);
    ~OpenningForm() override;

    // Progress (0..100) and the text of the current start-up step, painted
    // at once (the start-up keeps the event loop waiting), in one paint of
    // the form and no more often than a screen shows frames: a step that
    // the next one follows within a frame's time is set but not painted
    // (the last step, 100, always is).
    void Opn_LoadStatus(int value, const QString& text);

    // The splash while it is shown, else null.
    static OpenningForm* current();

private:
    QLabel* image_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* loadingInfo_ = nullptr;
    QElapsedTimer painted_;  // since the status was last painted
};

// What the start left running. Without a window the process ends with
// exitCode.
struct OpnStart {
    std::unique_ptr<Plt::InstanceLink> link;
    std::unique_ptr<OpenningForm> splash;
    std::unique_ptr<MainWindow> window;
    int exitCode = 0;
    OpnStart();
    OpnStart(OpnStart&&) noexcept;
    ~OpnStart();
};

// Connects to the session bus on a thread of its own; the accessibility
// bridge of the first shown window asks for that connection (Opn_Start
// waits for it then). Called once the application object exists.
void Opn_ConnectSessionBus();

// The start of the program with its arguments (an optional switch and a
// file name, Utl_ParseArguments).
OpnStart Opn_Start(const QStringList& arguments);

// The question asked below 16 bits per pixel; true when the user goes on.
bool Opn_ColorDepthDialogue();

// The picture of the splash when the installation has none.
QPixmap Opn_DrawSplashPicture(const QSize& size);
QIcon Opn_ProgramIcon();
// The program's house picture on a transparent square of `side` pixels (the
// window icon, and the desktop icon made from it at build time).
QImage Opn_ProgramPicture(int side);

#endif
