// Opening scene files: the Open command with the thumbnail browser, the
// recent and auto-saved files, a path handed over, and the steps every
// open shares.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

#include <sys/stat.h>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_readable_file.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_file.h"
#include "core/mai_views.h"
#include "core/mai_file_support.h"
#include "mainwindow/mai_layout.h"
#include "core/mai_menus.h"
#include "core/mai_untaken_files.h"
#include "core/mai_work_folder.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

using fil::BusyCursor;
using fil::U;

namespace {

QString WithClosingSeparator(const QString& folder) {
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

bool SomethingOpen() {
    return !g_mai.g_docPath.isEmpty() || Vxi_GetChildPartsNum(0) > 0 || Vxi_GetPartsModelIndex(0) != -1;
}

// A file as it lay on the disk: the same file unchanged shows the same
// stamp (a save renames a new file into place, which changes it).
struct FileStamp {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileStamp of(const QString& path) {
        struct stat st {};
        FileStamp s;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
        s.valid = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
        return s;
    }
    bool operator==(const FileStamp& o) const {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

}  // namespace

void Mai_ReadFileView() { Mai_KeepFileView(); }

int16_t Mai_AskSaveBeforeOpen() {
    const bool empty = Vxi_GetChildPartsNum(0) == 0 && Vxi_GetPartsModelIndex(0) == -1;
    if (empty || g_mai.g_docModified <= 0) return 1;
    const Plt::MsgAnswer answer =
        Plt::ShowMessage(MainWindow::instance(), U("保存確認"), U("ファイルを開く前に、変更を保存しますか？"),
                         Plt::MsgIcon::Warning, Plt::MsgButtons::YesNoCancel, Plt::MsgAnswer::Yes);
    if (answer == Plt::MsgAnswer::Cancel) return 0;
    if (answer == Plt::MsgAnswer::Yes) {
        Mai_ShowPerspectiveForSave();
        if (Mai_WriteQvFile(1) == -1) return 0;
    }
    return 1;
}

void Mai_ClearWorkFolder() {
    // What the scene before had through the files it read, whatever the
    // temporary folder does: the scene to come names none of it.
    Mai_ReleaseWorkFiles();
    Mai_ReleaseUntakenFiles();
    Vxi_ForgetFileOwners();
    // Never without a work folder: an empty name would be the current one.
    if (g_mai.g_workDir.isEmpty()) return;
    QDir dir(g_mai.g_workDir);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(name);
    // With the folders of the loads and what they took out, which the
    // scene to come does not name.
    fil::RemoveLoadFolders();
}

int16_t Mai_LoadSceneFile(const QString& folder, const QString& fileName, int32_t dataOffset, bool loadsWhole) {
    MainWindow* w = MainWindow::instance();
    BusyCursor busy;
    if (w) w->repaint();
    Sel_Deselect();
    Cmd_ShowMessage(U(fil::kLoading));

    const QString path = folder + fileName;
    // Opened through a link, the scene finds what it names beside the file
    // the link leads to; the document keeps the name the user gave.
    const QString sceneFolder = fil::SceneFolderOf(path);
    if (!Utl_CheckReadableFile(w, path)) {
        Cmd_ShowMessage(U(fil::kLoadFailed));
        return 0;
    }
    // A scene that is open is given up only for a file that loads: the file
    // is read once beside it first. A file that does not load (its box has
    // named the fault) leaves the open scene and its title as they were.
    if (!loadsWhole && SomethingOpen() && fil::TrialLoad(sceneFolder, path, dataOffset) < 0) {
        Drw_RedrawAll();
        Cmd_ShowMessage(U(fil::kLoadFailed));
        return 0;
    }

    // The old scene goes from the views before the engine lets it go.
    Vxi_SetPartsDisp(0, 0);
    Vxi_OffAllLights();
    Drw_RedrawAll();
    Vxi_SetPartsDisp(0, 1);
    Mai_InitSystem(1);
    if (w) w->repaint();

    QString comment;
    int32_t flags = 0;
    int32_t r = 0;
    {
        // What the scene before took out goes first; this scene's files go
        // into a folder of its own.
        Mai_ClearWorkFolder();
        r = fil::ReadIn(sceneFolder, path, dataOffset,
                        [&] { return Mai_LoadSceneFile(-1, path, &comment, dataOffset, &flags); });
    }
    if (r < 0) {
        // Read once, but not a second time (the file changed or memory ran
        // out): the old scene is gone, and the title names no document.
        Mai_SceneReplaced();
        Cmd_SetEditState(0);
        Drw_RedrawAll();
        Cmd_ShowMessage(U(fil::kLoadFailed));
        return 0;
    }
    Cmd_SetEditState(0);
    g_mai.g_docPath = path;
    g_mai.g_docComment = comment;
    g_mai.g_docSaveFlags = flags;
    // A file without a thumbnail (an auto-saved copy) is not listed.
    if (dataOffset > 0) fil::AddRecentFile(path);
    if (g_mai.g_levWindowOpen) {
        if (g_filHooks.rebuildTree) g_filHooks.rebuildTree();
        if (g_selHooks.markCurrentNodes) g_selHooks.markCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    }
    Cmd_FillPartsLayerCombo();
    fil::SelectPartsLayer(g_sel.g_levelParts);
    Cmd_ShowMessage(U(fil::kLoadDone));
    return 1;
}

void Mai_SceneReplaced() {
    if (g_filHooks.reloadColorList) g_filHooks.reloadColorList();
    Mai_UpdatePalette();
}

void Mai_AfterOpen() {
    MainWindow* w = MainWindow::instance();
    {
        BusyCursor busy;
        if (w) w->repaint();
        Mai_QueryUnloadedTexture();
        Vxi_TurnLights(1);
        Mai_ArrangeDrawArea();
        Mai_PrintGridInterval();
        Mai_PrintBaseSize();
        Mai_ViewPointToMenu();
        Cam_FillViewNameCombo();
        Cmd_FillPartsLayerCombo();
        fil::SelectPartsLayer(0);
        Mai_ReadFileView();
        Mai_DisplayModesToMenu();
        Mai_WalkModeToMenu();
        Cmd_SetEditState(g_cmd.g_editState);
    }
    Mai_SceneReplaced();
    // The file keeps the plan views' zoom but not their centre: fit them to
    // the opened scene so that it shows in all four areas.
    Vxi_ViewWholeOrthogonal(1);
    Drw_RedrawAll();
}

void Mai_OpenMenuClick() {
    if (Edt_AnyOpen()) return;
    Utl_ShowCommandHelp(QStringLiteral("Open"));
    if (!Mai_AskSaveBeforeOpen()) return;
    QvmFileChoice choice;
    if (Fdl_QvmFileSelect(choice, 0, 0) != 1) return;
    if (!Mai_LoadSceneFile(WithClosingSeparator(choice.folder), choice.fileName, choice.dataOffset)) return;
    Mai_AfterOpen();
}

void Mai_OpenFileByPath(const QString& pathIn, int16_t kind) {
    // An open editor acts on the scene it was opened on until its OK or
    // Cancel: nothing replaces that scene meanwhile.
    if (Edt_AnyOpen()) return;
    const QString path = pathIn.trimmed();
    int32_t offset = 0;
    if (kind == kOpenHandedOverFile) {
        // What the start would refuse is refused with the start's message.
        offset = Mai_CheckStartFile(path);
        if (offset <= 0) return;
    } else {
        // Looked at, not opened (opening a pipe would wait for a writer):
        // the box says what is wrong with it.
        if (!Utl_CheckReadableFile(MainWindow::instance(), path)) return;
        if (kind != kOpenAutoSavedFile) offset = fil::LeadingBitmapSize(path);
    }
    const QString folder = fil::FolderOf(path);
    // A file handed over is read whole beside the open scene before
    // anything is asked: one that is damaged or cut short says so (the
    // engine's box) and asks nothing else.
    FileStamp tried;
    if (kind == kOpenHandedOverFile && SomethingOpen()) {
        BusyCursor busy;
        const FileStamp before = FileStamp::of(path);
        if (fil::TrialLoad(fil::SceneFolderOf(path), path, offset) < 0) {
            Drw_RedrawAll();
            Cmd_ShowMessage(U(fil::kLoadFailed));
            return;
        }
        tried = before;
    }
    if (!Mai_AskSaveBeforeOpen()) return;
    // Unchanged since (not saved over, say), it need not be read twice.
    const bool loadsWhole = tried.valid && FileStamp::of(path) == tried;
    if (!Mai_LoadSceneFile(folder, fil::NameOf(path), offset, loadsWhole)) return;
    // An auto-saved copy becomes an untitled document that holds unsaved
    // work: closing, New and Open ask to save it, as for any changed scene.
    if (kind == kOpenAutoSavedFile) {
        g_mai.g_docPath.clear();
        g_mai.g_docModified = 1;
    }
    Mai_AfterOpen();
}

void Mai_OpenListedFile(const char* stem, int index, int16_t kind) {
    QString path;
    {
        setstore::Key key("Files");
        path = key.path(setstore::IndexedName(stem, index));
    }
    Mai_OpenFileByPath(path, kind);
}
