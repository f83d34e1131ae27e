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
    // The end on a termination signal (SIGTERM, SIGINT, SIGHUP), where no
    // one can be asked: unsaved changes go into an auto-saved copy (and the
    // next start says that one is there), then the shut-down of the quit
    // command runs without the closing sound. Nothing when already ended.
    void endBySignal(int signalNumber);
    // The desktop's log-out (its session manager asks the program to commit
    // its data). Where the desktop lets the program ask (`mayAsk`), the quit
    // command decides as it does for the close button: it asks and ends the
    // program; while an editor or a dialog holds the scene, that comes to
    // the front and the program stays. Where it may not ask, the program
    // ends as on a termination signal. True when the program has ended;
    // false when it stays (the desktop's log-out is then to be cancelled).
    bool endForLogOut(bool mayAsk);
    // The X server went away (the toolkit's connection to it broke, as a
    // log-out ends it before any signal comes): nothing can be shown or
    // asked any more. Unsaved changes go into the auto-saved copy a
    // termination signal makes, written without a window, and the mark of
    // an abnormal end stays, so that the next start offers the copy; one
    // line on standard error names the copy, or the file that could not be
    // written and why. The settings go back and the work folder goes as at
    // a normal end; nothing draws, plays or touches a window (the engine and
    // its drawing contexts are left to the end of the process).
    void endByLostDisplay();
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

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void bindFileMenus();
    void writeBackSettings();
    // The steps of the shut-down after the questions.
    void shutDown(bool keepAbnormalEndMark, bool playSound);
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
