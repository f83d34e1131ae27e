// Shut-down of the main window and the hand-over from a later start.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/edt_editors.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "core/drw_redraw.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/split.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/main_window.h"
#include "platform/clock.h"
#include "platform/display_connection.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool SceneIsEmpty() { return Vxi_GetChildPartsNum(0) == 0 && Vxi_GetPartsModelIndex(0) == -1; }

// How often a queued hand-over looks whether the program is free again.
constexpr int kHandOverRetryMs = 200;
// How long a text of the program's own work (auto-save, print) stands in
// the status bar before the words about a waiting file come back.
constexpr qint64 kCoreMessageMs = 3000;

constexpr char kQuitWaitText[] = "編集を終えてから終了してください";

// An editor of the program works on the open scene: one of the editors
// open (the light, placement, shape, viewpoint, sensor and timeline
// editors, colour picking), or a state without the File menu (the colour
// and texture dialogs, new-shape creation, video output, the file
// browser). Walk-through is no editor: it says itself that it opens no
// files.
bool EditorHoldsScene() {
    if (Edt_AnyOpen()) return true;
    if (g_cmd.g_editState == 15) return false;
    return !Ui()[QStringLiteral("FileMenu")].enabled();
}

// Windows that can stand in front of the main window.
bool IsOtherWindow(const QWidget* w, const QWidget* main) {
    if (w == main || !w->isWindow() || !w->isVisible() || w->isMinimized()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

}  // namespace

bool MainWindow::quitProgram() {
    if (ending()) return true;
    Utl_ShowCommandHelp(QStringLiteral("Quit"));
    if (!(g_mai.g_docModified >= 1) || SceneIsEmpty()) {
        if (Plt::ShowMessage(this, U("確認"), U("終了します。よろしいですか？"), Plt::MsgIcon::Warning,
                             Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) == Plt::MsgAnswer::No) {
            Drw_RedrawAll();
            return false;
        }
    } else {
        const Plt::MsgAnswer answer =
            Plt::ShowMessage(this, U("保存確認"), U("終了する前に変更を保存しますか？"), Plt::MsgIcon::Warning,
                             Plt::MsgButtons::YesNoCancel, Plt::MsgAnswer::Yes);
        if (answer == Plt::MsgAnswer::Cancel) {
            Drw_RedrawAll();
            return false;
        }
        if (answer == Plt::MsgAnswer::Yes) {
            // The save takes its picture from the perspective area.
            Mai_ShowPerspectiveForSave();
            if (isMinimized()) showNormal();
            // Without the save road nothing can be saved: the program stays.
            const int16_t saved = g_maiHooks.writeQvFile ? g_maiHooks.writeQvFile(1) : int16_t(-1);
            if (saved == -1) return false;
        }
    }

    shutDown();
    return true;
}

void MainWindow::shutDown() {
    // A later start opens its own window from here.
    emit endBegins();
    // Nothing may step the walk or save once the engine has stopped.
    mainTimer_->stop();
    if (handOverTimer_) handOverTimer_->stop();
    pendingHandOvers_.clear();
    Vxi_Terminate();
    g_mai.engineStarted = false;
    {
        // One write of the store for everything the shut-down keeps.
        setstore::Batch settingsBatch;
        writeBackSettings();
        // The user had the last word about the changes: a checkpoint's
        // copy has nothing more to keep.
        Utl_DropCheckpointCopies();
    }
    // Ended inside the start-up (the quit command from a box of the start),
    // the start's own batch still holds it all, and the process may end
    // before that batch does: the mark of a normal end must reach the file.
    setstore::Batch::WriteHeld();
    const QString sound = g_installInfo.InstallDir() +
                          (Mai_DayNumber(Plt::TheClock().now().date()) % 2 == 0 ? QStringLiteral("close1.wav")
                                                                                 : QStringLiteral("close2.wav"));
    removeWorkFolder();
    // The engine keeps no names any more.
    vxb::RemoveAliases();
    Plt::Sounds().play(sound, true);
    Vxi_TerminateDraw();
    ended_ = true;
    hide();
    emit programEnded();
}

namespace {

// The first words of the line an end that is not the user's says on
// standard error.
QString OutsideEndWords(MainWindow::OutsideEnd why, int signalNumber) {
    switch (why) {
    case MainWindow::OutsideEnd::LostDisplay: return U("画面との接続が切れたため終了します。");
    case MainWindow::OutsideEnd::SessionEnd: return U("セッションが終了したため終了します。");
    case MainWindow::OutsideEnd::LogOut: return U("ログアウトのため終了します。");
    case MainWindow::OutsideEnd::Signal: break;
    }
    const char* name = signalNumber == SIGHUP ? "SIGHUP" : signalNumber == SIGINT ? "SIGINT" : "SIGTERM";
    return U("終了のシグナル（") + QLatin1String(name) + U("）を受けたため終了します。");
}

// What the copy of an end came to, on standard error: where it went and
// what it lacks, or each place that could not take it.
void TellKeptCopy(const QString& head, const UtlKeptCopy& kept) {
    QString text = U("domora2: ") + head;
    if (!kept.path.isEmpty()) {
        text += U("変更は自動保存ファイル「") + QDir::toNativeSeparators(kept.path) + U("」に保存しました。") +
                U("次回の起動後、[ファイル]メニューの自動保存ファイルから開けます。");
        if (!kept.lacking.isEmpty()) text += u'\n' + U("ただし、次のファイルは含まれていません。") + kept.lacking;
    } else {
        text += U("変更を保存できませんでした。");
    }
    // The places that could not take it, the first of them also when the
    // next one did.
    for (const QString& failure : kept.failures) text += u'\n' + U("保存できなかった自動保存ファイル") + failure;
    std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

void MainWindow::endFromOutside(OutsideEnd why, int signalNumber) {
    if (ended_ || endBegun_) return;
    endBegun_ = true;
    // From here no later start hands its file to this program, and nothing
    // waits for a user who is not there.
    emit endBegins();
    boxesRefused_ = std::make_unique<Plt::BoxesRefused>();
    mainTimer_->stop();
    if (handOverTimer_) handOverTimer_->stop();
    pendingHandOvers_.clear();
    // Only what a window is drawn with needs the display; with it gone,
    // nothing touches it (its first failed call would end the process).
    const bool display = why != OutsideEnd::LostDisplay && !Plt::DisplayConnectionBroken();

    // The work first, with what can be kept of it, then the mark that has
    // the next start offer it: a failed call to the display in the steps
    // after them ends the process with both on the disk.
    const bool unsaved = g_mai.engineStarted && g_mai.g_docModified >= 1 && !SceneIsEmpty();
    UtlKeptCopy kept;
    if (unsaved) kept = Utl_KeepCopy(U("自動保存ファイル"), false);
    {
        setstore::Batch settingsBatch;
        writeBackSettings();
        // Changes the user did not save, or the copy of an earlier abnormal
        // end still on offer (this run may have ended before the user had
        // it): the next start says that the run ended abnormally and offers
        // the copies.
        if (unsaved || AutoSave().g_systemAbend == 1) setstore::Key("Environment").setNumber("SystemAbend", 1);
    }
    setstore::Batch::WriteHeld();
    if (unsaved) TellKeptCopy(OutsideEndWords(why, signalNumber), kept);
    removeWorkFolder();
    vxb::RemoveAliases();
    if (display) {
        Vxi_Terminate();
        g_mai.engineStarted = false;
        Vxi_TerminateDraw();
    }
    ended_ = true;
    if (!display) return;
    hide();
    emit programEnded();
}

bool MainWindow::endForLogOut(bool mayAsk) {
    if (ending()) return true;
    if (!mayAsk) {
        endFromOutside(OutsideEnd::LogOut);
        return true;
    }
    // As the close button: the quit command decides, once nothing holds the
    // scene; what holds it comes to the front, in front of the program's
    // window, so that the user sees why the log-out waits.
    if (QApplication::activeModalWidget() || (started_ && EditorHoldsScene())) {
        bringToFront();
        holdQuitForEditors();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return false;
    }
    return Ui()[QStringLiteral("FileMenu")].enabled() && quitProgram();
}

bool MainWindow::checkpointAsks(bool mayAsk) const {
    return mayAsk && !ending() && started_ && g_mai.engineStarted && g_mai.g_docModified >= 1 &&
           !SceneIsEmpty() && !QApplication::activeModalWidget() && !EditorHoldsScene() &&
           Ui()[QStringLiteral("FileMenu")].enabled();
}

bool MainWindow::saveForCheckpoint(bool ask) {
    if (ending() || !g_mai.engineStarted) return true;
    if (!ask || !checkpointAsks(true)) return Utl_SaveCheckpointCopy();
    bringToFront();
    if (Plt::ShowMessage(this, U("保存確認"), U("デスクトップがセッションを保存しています。") + u'\n' + U("変更を保存しますか？"),
                         Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, Plt::MsgAnswer::Yes) != Plt::MsgAnswer::Yes) {
        Drw_RedrawAll();
        return true;
    }
    // As 上書き保存: over the file, or where the user chooses for a scene
    // without one.
    Mai_ShowPerspectiveForSave();
    return g_maiHooks.writeQvFile && g_maiHooks.writeQvFile(0) == 0;
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::writeBackSettings() {
    {
        setstore::Key env("Environment");
        env.setNumber("SystemAbend", 0);
        const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        env.setNumber("MainWindowTop", normal ? y() : g_mai.normalTop);
        env.setNumber("MainWindowLeft", normal ? x() : g_mai.normalLeft);
        env.setNumber("MainWindowWidth", normal ? width() : g_mai.normalWidth);
        env.setNumber("MainWindowHeight", normal ? height() : g_mai.normalHeight);
        env.setNumber("WindowState", (windowState() & Qt::WindowMaximized) ? 2 : 0);
        // The cross in percent of the splitter, written when it moved by
        // more than one.
        if (split_->width() > 0 && split_->height() > 0) {
            const int32_t px = qRound(100.0 * split_->crossX() / split_->width());
            const int32_t py = qRound(100.0 * split_->crossY() / split_->height());
            if (qAbs(px - env.number("SplitCrossX", -100)) > 1) env.setNumber("SplitCrossX", px);
            if (qAbs(py - env.number("SplitCrossY", -100)) > 1) env.setNumber("SplitCrossY", py);
        }
        env.setNumber("SplitMode", g_mai.g_splitMode);
        env.setNumber("PartsDispMode", g_mai.g_partsDispMode);
    }
    setstore::Key pal("Palette");
    const PalSettingsGlobals& p = g_palSettings;
    pal.setNumber("DefaultPaletteType", p.paletteType);
    pal.setNumber("DefaultPaletteColCfg0", p.colCfg0);
    for (int i = 0; i < 3; ++i) pal.setNumber(setstore::IndexedName("DefaultPaletteTexCfg", i), p.texCfg[i]);
    pal.setNumber("DefaultPaletteMdlCfg0", p.mdlCfg0);
    const char* const dxf[4] = {"DefaultDXFFace", "DefaultDXFPoly", "DefaultDXFMesh", "DefaultDXFUnit"};
    for (int i = 0; i < 4; ++i) pal.setNumber(dxf[i], p.dxf[i]);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (ending()) {
        event->accept();
        return;
    }
    const bool fileMenu = Ui()[QStringLiteral("FileMenu")].enabled();
    // Closed by the user (close button, window menu, session end): the
    // quit command decides, once no editor holds the scene; until then the
    // editor comes to the front and the status bar says why the program
    // stays. Closed by the program itself: let it happen.
    if (event->spontaneous() && started_ && EditorHoldsScene()) {
        holdQuitForEditors();
    } else if (fileMenu && event->spontaneous()) {
        if (quitProgram()) {
            event->accept();
            return;
        }
    } else if (fileMenu) {
        event->accept();
        return;
    }
    event->ignore();
}

void MainWindow::receiveHandOver(const QString& fileName) {
    if (ending()) return;
    // An open menu keeps the front; the window is in front with it.
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu) {
        if (isMinimized()) showNormal();
        show();
        raise();
        activateWindow();
    }
    // A file waits its turn; without one the window only comes to the front
    // (and says so during walk-through, when it is free to).
    if (!fileName.isEmpty()) {
        pendingHandOvers_.append(fileName);
        // Named anew in the status bar if it has to wait.
        handOverWaitText_.clear();
    } else if (pendingHandOvers_.isEmpty() && started_ && !handingOver_ && !QApplication::activeModalWidget() &&
               !menu && !vxb::SceneLoading() && g_cmd.g_editState == 15) {
        Plt::ShowMessage(this, U(kProductName), U("ウォークスルー中はファイル操作はできません"));
    }
    // What holds the window stays in front of it (an open menu is there
    // already).
    QWidget* modal = QApplication::activeModalWidget();
    if (!menu && modal) {
        modal->raise();
        modal->activateWindow();
    } else if (!menu && started_ && EditorHoldsScene()) {
        raiseOtherWindows();
    }
    openHandedOver();
}

void MainWindow::holdQuitForEditors() {
    raiseOtherWindows();
    Cmd_ShowMessage(U(kQuitWaitText));
    quitWaitShown_ = true;
}

void MainWindow::raiseOtherWindows() {
    QWidget* last = lastOtherWindow_;
    if (last && !IsOtherWindow(last, this)) last = nullptr;
    QWidget* front = last;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == last || !IsOtherWindow(w, this)) continue;
        w->raise();
        if (!last) front = w;
    }
    if (!front) return;
    front->raise();
    front->activateWindow();
}

void MainWindow::retryHandOver(int ms) {
    if (ending()) return;
    if (!handOverTimer_) {
        handOverTimer_ = new QTimer(this);
        handOverTimer_->setObjectName(QStringLiteral("HandOverTimer"));
        handOverTimer_->setSingleShot(true);
        connect(handOverTimer_, &QTimer::timeout, this, [this] { openHandedOver(); });
    }
    handOverTimer_->start(ms);
}

void MainWindow::openHandedOver() {
    if (ending() || handingOver_ || pendingHandOvers_.isEmpty()) return;
    // While a dialog of the program is open it keeps the front, and while an
    // editor holds the scene the file waits for its OK or Cancel, which act
    // on the scene it was opened on; the status bar says so. While a menu
    // is open (its entries act on the scene they were made for), a mouse
    // button is held in a drawing area, the start-up runs or a load runs,
    // the file waits as well. Tried again
    // shortly, and at once when the edit state lets files be opened again.
    QWidget* modal = QApplication::activeModalWidget();
    // A button held in a drawing area is a press under way on this scene:
    // its drag and release belong to it.
    const bool menu = QApplication::activePopupWidget() != nullptr || Mai_AreaButtonHeld();
    const bool editor = started_ && EditorHoldsScene();
    if (modal || menu || editor || !started_ || vxb::SceneLoading()) {
        if (modal) {
            modal->raise();
            modal->activateWindow();
        }
        if (editor && handOverWaitText_.isEmpty()) {
            handOverWaitText_ = U("編集を終えるとファイル「") + QFileInfo(pendingHandOvers_.first()).fileName() +
                                U("」を開きます");
            Cmd_ShowMessage(handOverWaitText_);
        } else if (editor) {
            // The file still waits: its words come back once the status bar
            // has nothing else to say, and after a text of the program's own
            // work (an auto-save, a print) has stood a while.
            const QString shown = Ui()[QStringLiteral("Message")].caption();
            const bool passed = !coreMessage_.isEmpty() && shown == coreMessage_ &&
                                Plt::TheClock().elapsedMs() - coreMessageAtMs_ >= kCoreMessageMs;
            if (shown.isEmpty() || passed) {
                coreMessage_.clear();
                Cmd_ShowMessage(handOverWaitText_);
            }
        }
        retryHandOver(kHandOverRetryMs);
        return;
    }
    // The waiting is over: its words go from the status bar.
    if (!handOverWaitText_.isEmpty()) {
        if (Ui()[QStringLiteral("Message")].caption() == handOverWaitText_) Cmd_ShowMessage(QString());
        handOverWaitText_.clear();
    }
    handingOver_ = true;
    while (!pendingHandOvers_.isEmpty() && !ended_) {
        const QString file = pendingHandOvers_.takeFirst();
        if (g_cmd.g_editState == 15) {
            Plt::ShowMessage(this, U(kProductName), U("ウォークスルー中はファイル操作はできません"));
        } else if (g_maiHooks.openFileByPath) {
            g_maiHooks.openFileByPath(file, kOpenHandedOverFile);
        } else {
            Mai_OpenStartFile(file);
        }
    }
    handingOver_ = false;
    if (!pendingHandOvers_.isEmpty()) openHandedOver();
}

void MainWindow::editStateApplied() {
    if (quitWaitShown_ && !(started_ && EditorHoldsScene())) {
        // The editors have let the program go: the words that it waits for
        // them go with them.
        if (Ui()[QStringLiteral("Message")].caption() == U(kQuitWaitText)) Cmd_ShowMessage(QString());
        quitWaitShown_ = false;
    }
    // A file handed over while an editor held the scene is tried again once
    // the state lets files be opened (after the handler that closed the
    // editor has finished).
    if (!pendingHandOvers_.isEmpty()) retryHandOver(0);
}

void MainWindow::showCoreMessage(const QString& text) {
    Cmd_ShowMessage(text);
    coreMessage_ = text;
    coreMessageAtMs_ = Plt::TheClock().elapsedMs();
}
