/*
 * Takes pictures of drawing areas for paper or the clipboard, and stores the chosen run option.
 * Mai_AttachPrint ties these jobs to menu commands and Mai_DetachPrint unties them by name. A
 * print first changes shared display state (axes hidden, selection dropped, edit state 1, paper
 * colours for the top area), takes the picture, hands it to the print dialog, and then puts the
 * colours and the axes switch back.
 */
#include "mainwindow/mai_print.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_picture.h"
#include "core/drw_redraw.h"
#include "core/prc_process.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "dialogs/print_set_form.h"
#include "mainwindow/mai_clicks.h"
#include "mainwindow/main_window.h"
#include "platform/status_sink.h"
#include "vxeng_api.h"

namespace {

// Mai_DetachPrint clears handlers by this list alone, so a command registered in Mai_AttachPrint
// has to be named here too, or its handler outlives the detach.
const char* const kCommands[] = {"PrintPersMenu", "PrintTopMenu", "CopyClipboard", "RunModeTypeMenu", "EnvMenu"};

// Colours of the top area while its picture is taken for paper.
struct OrthoColours {
    uint32_t back = 0, axis = 0, grid = 0, fore = 0;
};

OrthoColours ReadColours() {
    OrthoColours c;
    Vxi_GetBackColor(4, &c.back);
    Vxi_GetAxisColor(&c.axis);
    Vxi_GetGridColor(&c.grid);
    Vxi_GetOrthoForeColor(&c.fore);
    return c;
}

void WriteColours(const OrthoColours& c) {
    Vxi_SetBackColor(4, c.back);
    Vxi_SetAxisColor(c.axis);
    Vxi_SetGridColor(c.grid);
    Vxi_SetOrthoForeColor(c.fore);
}

// White paper, black outlines, pale cyan grid and axes.
constexpr OrthoColours kPrintColours{0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFFC0u, 0xFF000000u};

}  // namespace

void Mai_ExecPrint(int16_t area) {
    const int16_t showAxes = g_drw.g_showAxes;
    g_drw.g_showAxes = 0;
    Sel_Deselect();
    Cmd_SetEditState(1);
    OrthoColours screen;
    if (area == 2) {
        // The screen's colours are read before the paper's overwrite them; `screen` is the only
        // copy to restore from after the dialog.
        screen = ReadColours();
        WriteColours(kPrintColours);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Cmd_ShowMessage(QStringLiteral("画面イメージを取得中．．．しばらくお待ちください"));
    Drw_RedrawView(area);
    // Taken while the paper colours and hidden axes are still in force; the dialog is given this
    // image.
    const QImage picture = Drw_CopyPicture(area);
    QApplication::restoreOverrideCursor();
    PrintSetForm::Execute(area, picture, MainWindow::instance());
    if (area == 2) {
        WriteColours(screen);
        Drw_RedrawView(area);
    }
    g_drw.g_showAxes = showAxes;
    // A text of work under way does not outlive the work.
    for (const char* progress : {"画面イメージを取得中．．．しばらくお待ちください", "印刷を開始します",
                                 "印刷を実行中．．．しばらくお待ちください"})
        if (Ui()[QStringLiteral("Message")].caption() == QString::fromUtf8(progress)) Cmd_ShowMessage(QString());
    // The print's last word is a text of the program's own work: a file that
    // waits for an editor is named again once the word has stood a while.
    Plt::ShowStatusMessage(Ui()[QStringLiteral("Message")].caption());
}

void Mai_CopyClipboard(int16_t area) {
    Utl_ShowCommandHelp(QStringLiteral("CopyClipboard"));
    const QImage picture = Drw_CopyPicture(area);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture);
}

// An option outside 0..2 changes nothing. The old entry is unchecked while g_runOption still names
// it: going from 0 to 2 unchecks entry 0, then checks entry 2, and choosing 2 again leaves it
// checked.
void Mai_SetRunOption(int32_t option) {
    if (option < 0 || option > 2) return;
    Ui()[Ctl("RunModeTypeMenu", g_mai.g_runOption)].setChecked(false);
    g_mai.g_runOption = option;
    Ui()[Ctl("RunModeTypeMenu", option)].setChecked(true);
    setstore::Key env("Environment");
    env.setNumber("RunOption", option);
}

void Mai_AttachPrint(MainWindow*) {
    CommandRegistry& c = Ui().commands();
    c.setHandler(QStringLiteral("PrintPersMenu"), [](int) { Mai_ExecPrint(3); });
    c.setHandler(QStringLiteral("PrintTopMenu"), [](int) { Mai_ExecPrint(2); });
    c.setHandler(QStringLiteral("CopyClipboard"), [](int index) {
        // The range is tested on the int, because 65536 cast to int16_t would become 0 and pass
        // for an area.
        if (index >= 0 && index <= 3) Mai_CopyClipboard(static_cast<int16_t>(index));
    });
    c.setHandler(QStringLiteral("RunModeTypeMenu"), [](int index) { Mai_SetRunOption(index); });
    Mai_RefreshDialogCommands();
}

void Mai_DetachPrint() {
    for (const char* name : kCommands) Ui().commands().setHandler(QString::fromLatin1(name), nullptr);
}
