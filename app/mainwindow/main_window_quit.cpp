// Shut-down of the main window and the hand-over from a later start.
#include <QApplication>
#include <QCloseEvent>

#include "core/app_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "core/vx_binding.h"
#include "core/drw_redraw.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/split.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool SceneIsEmpty() { return Vxi_GetChildPartsNum(0) == 0 && Vxi_GetPartsModelIndex(0) == -1; }

}  // namespace

bool MainWindow::quitProgram() {
    if (ended_) return true;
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

    Vxi_Terminate();
    g_mai.engineStarted = false;
    writeBackSettings();
    const QString sound = g_installInfo.InstallDir() +
                          (Mai_DayNumber(Plt::TheClock().now().date()) % 2 == 0 ? QStringLiteral("close1.wav")
                                                                                 : QStringLiteral("close2.wav"));
    removeWorkFolder();
    Plt::Sounds().play(sound, true);
    Vxi_TerminateDraw();
    ended_ = true;
    hide();
    emit programEnded();
    return true;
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
    if (ended_) {
        event->accept();
        return;
    }
    const bool fileMenu = Ui()[QStringLiteral("FileMenu")].enabled();
    // Closed by the user (close button, window menu, session end): the
    // quit command decides. Closed by the program itself: let it happen.
    if (fileMenu && event->spontaneous()) {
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
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    // A dialog of the program is open: it keeps the front, nothing is opened.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    if (g_cmd.g_editState == 15) {
        Plt::ShowMessage(this, U(kProductName), U("ウォークスルー中はファイル操作はできません"));
        return;
    }
    if (fileName.isEmpty()) return;
    if (g_maiHooks.openFileByPath)
        g_maiHooks.openFileByPath(fileName, 0);
    else
        Mai_OpenStartFile(fileName);
}
