// The program's main window: menus, the two tool bars, the four drawing
// areas and the status bar, built from the tables of main_window_tables.h.
// Every control is registered by name in Ui(); the edit state and the
// commands set them there.
#ifndef DOMORA2_MAINWINDOW_MAIN_WINDOW_H
#define DOMORA2_MAINWINDOW_MAIN_WINDOW_H

#include <QMainWindow>
#include <QPointer>

#include <QStringList>

#include <array>
#include <memory>

#include "core/drw_redraw.h"
#include "core/mai_shell.h"

class DrawArea;
class Split;
class OpenningForm;
class QMenu;
class QTimer;
class QToolBar;
class UiControl;

namespace Plt {
class BoxesRefused;
}

class MainWindow : public QMainWindow, public DrwAreaHost, public MaiShell {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The main window of the process (null before one is made).
    static MainWindow* instance();

    // The start-up: engine, settings, placement, showing, command line.
    // The splash (if any) shows the progress and is closed on the way.
    void load(const QStringList& arguments, OpenningForm* splash = nullptr);
    // The work folder of this run: made by Mai_InitSystem, removed at
    // shut-down. False when it could not be made.
    bool makeWorkFolder();
    void removeWorkFolder();
    // The quit command: asks, saves, stops the engine, writes the settings
    // back, removes the work folder, plays the closing sound. True when the
    // program has ended (programEnded was sent); false when the user
    // stayed.
    bool quitProgram();
    bool ended() const { return ended_; }
    // Why the program ends without its user: a termination signal
    // (SIGTERM, SIGINT, SIGHUP), a log-out of the desktop that may not ask,
    // the end of the session (its session manager tells the program to
    // die), or the X server gone (a log-out ends it before any signal
    // comes).
    enum class OutsideEnd { Signal, LogOut, SessionEnd, LostDisplay };
    // The one road of every end that is not the user's, decided once: the
    // end that comes first takes it, and an end that comes while it is
    // under way (a signal and the display gone at once) finds it taken and
    // changes nothing. From its first step no later start hands its file
    // over (endBegins) and no box waits. Unsaved changes go into a copy
    // with what can be carried (Utl_KeepCopy), one line on standard error
    // names it, what it lacks and what could not be kept; the mark of an
    // abnormal end is set when there was something unsaved, and stays set
    // when this run began with a copy on offer (the offer stays until the
    // user has had a normal run). The settings go back and the work folder
    // goes as at a normal end. While the display holds, the engine stops,
    // the window goes and programEnded is sent; with the display gone
    // nothing draws, plays or touches a window (the process is ended by
    // the caller).
    void endFromOutside(OutsideEnd why, int signalNumber = 0);
    // As endFromOutside on a termination signal.
    void endBySignal(int signalNumber) { endFromOutside(OutsideEnd::Signal, signalNumber); }
    // The end has begun (the user's or not).
    bool ending() const { return ended_ || endBegun_; }
    // The desktop's log-out (its session manager asks the program to save
    // itself for the end of the session). Where the desktop lets the
    // program ask (`mayAsk`), the quit command decides as it does for the
    // close button: it asks and ends the program; while an editor or a
    // dialog holds the scene, that comes to the front with the program's
    // window and the program stays. Where it may not ask, the program ends
    // on the road of endFromOutside. True when the program has ended; false
    // when it stays (the desktop's log-out is then to be cancelled).
    bool endForLogOut(bool mayAsk);
    // A checkpoint of the session (the desktop saves its session and goes
    // on): whether the program would ask the user about the changes (it
    // may, there are unsaved changes, and nothing holds the scene).
    bool checkpointAsks(bool mayAsk) const;
    // The checkpoint's save. Asked, the question comes (the program's
    // window in front), and yes saves as 上書き保存 does; otherwise the
    // changes go into a recovery copy that the next normal end removes
    // (Utl_SaveCheckpointCopy). The program runs on whatever the answer.
    // True when what was to be saved was.
    bool saveForCheckpoint(bool ask);
    // A file name handed over by a later start of the program. It is opened
    // at once, or queued while a modal dialog or a menu is open, an editor
    // holds the scene (an editor open, or an edit state without the File
    // menu), a scene is being loaded, another hand-over is being opened or
    // the start-up has not finished, and opened in turn when that is over.
    // The dialog or editor comes to the front; for an editor the status bar
    // says that the file waits for it.
    void receiveHandOver(const QString& fileName);
    // The handed-over files still waiting to be opened.
    const QStringList& pendingHandOvers() const { return pendingHandOvers_; }

    DrawArea* drawArea(int area) const;
    // Loads the pointer of the current state and mode on the four areas.
    void refreshAreaPointers();
    Split* split() const { return split_; }
    QTimer* mainTimer() const override { return mainTimer_; }
    QTimer* redrawTimer() const { return redrawTimer_; }

    // Layout of the drawing areas in the splitter for the split mode.
    void arrangeDrawArea() override;
    // Splitter and area visibility of a split mode (no layout).
    void applySplitMode(int16_t mode);

    // The drawing areas for the redraw road.
    bool areaVisible(int area) const override;
    QSize areaSize(int area) const override;
    bool windowMinimized() const override;
    QPoint windowPos() const override;
    void reshowArea(int area) override;
    int32_t renderArea(int area) override;
    Plt::OverlayPainter* overlay(int area) override;

    // The main window as the forms see it.
    QMainWindow* shellWindow() override { return this; }
    QWidget* areaWidget(int area) const override;
    int areaIndexOf(const QObject* object) const override;
    int splitBarWidth() const override;
    QPoint splitCross() const override;
    void setSplitCross(int x, int y) override;
    QToolBar* mainToolBar() const { return mainToolBar_; }
    // The viewpoint and parts-layer lists with their spin buttons.
    QToolBar* listToolBar() const { return listToolBar_; }
    // The height of the tool bars at the top: one row, or two when the
    // lists stand under the buttons.
    int toolBarBandHeight() const;
    // The lists right of the buttons when both fit the window's width,
    // else in a row of their own.
    void fitToolBars();
    QToolBar* modelingToolBar() const { return modelingToolBar_; }

signals:
    // The shut-down is complete; the process may end.
    void programEnded();
    // The program's end has begun (the user's, past its questions, or one
    // from outside): it takes no more files from later starts.
    void endBegins();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void bindFileMenus();
    void writeBackSettings();
    // The steps of the normal shut-down after the questions.
    void shutDown();
    // The program's window in front, given back when it was minimised.
    void bringToFront();
    void openHandedOver();
    // After every change of the edit state: the status bar's words about
    // waiting for the editors go once no editor holds the scene, and a
    // file handed over meanwhile is tried again.
    void editStateApplied();
    // A text of the program's own work (auto-save, print) in the status
    // bar: it stands there a while before the words about a waiting file
    // come back.
    void showCoreMessage(const QString& text);
    // Tries the queued hand-overs again after `ms`.
    void retryHandOver(int ms);
    // The program's other windows in front of this one, the one last
    // active among them foremost.
    void raiseOtherWindows();
    // An editor or a dialog holds the scene while the user or the desktop
    // asks the program to end: it comes to the front and the status bar
    // says why the program stays.
    void holdQuitForEditors();
    void bindSplitCommands();
    void buildToolBars();
    void buildStatusBar();
    void buildDrawAreas();
    void runMenuCommand(UiControl& control);
    void runToolCommand(UiControl& control);

    QToolBar* mainToolBar_ = nullptr;
    QToolBar* listToolBar_ = nullptr;
    QToolBar* modelingToolBar_ = nullptr;
    std::array<DrawArea*, 4> areas_{};
    Split* split_ = nullptr;
    QTimer* mainTimer_ = nullptr;
    QTimer* redrawTimer_ = nullptr;
    bool ended_ = false;
    bool endBegun_ = false;      // an end that is not the user's is under way
    std::unique_ptr<Plt::BoxesRefused> boxesRefused_;  // from the beginning of such an end
    bool started_ = false;       // load() has finished
    QStringList pendingHandOvers_;
    bool handingOver_ = false;   // a handed-over file is being opened
    QTimer* handOverTimer_ = nullptr;
    QString handOverWaitText_;   // what the status bar was told, while it may still show it
    bool quitWaitShown_ = false; // the status bar was told that the editors hold the program
    QString coreMessage_;        // the core's last text in the status bar, and when it came
    qint64 coreMessageAtMs_ = 0;
    QPointer<QWidget> lastOtherWindow_;  // the other window of the program active last
};

#endif
