// Saving scene and parts files: a thumbnail of the perspective area
// followed by the engine's scene data, written in the work folder and moved
// over the target only once it is whole.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_picture.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/sel_selection.h"
#include "core/utl_copy_files.h"
#include "core/utl_failed_copies.h"
#include "core/utl_fatal.h"
#include "core/utl_stored_names.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/mai_save_copies.h"
#include "core/mai_file_support.h"
#include "core/mai_untaken_files.h"
#include "core/mai_work_folder.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "mainwindow/split.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

using fil::BusyCursor;
using fil::U;

namespace {

// Target, comment and the storage of textures and sounds of one save.
struct SaveTarget {
    QString file;
    QString comment;
    int16_t textureChoice = 0;
    QString textureFolder;
    int16_t soundChoice = 0;
    QString soundFolder;
};

QWidget* Parent() { return MainWindow::instance(); }

void Refuse(const QString& title, const QString& text, Plt::MsgIcon icon = Plt::MsgIcon::Warning) {
    Plt::ShowMessage(Parent(), title, text, icon);
}

void WriteFailed() {
    Refuse(U("確認"),
           U("書き込みができません。書き込み禁止になっていないか、") + u'\n' +
               U("ディスクが一杯でないか確認してください。"),
           Plt::MsgIcon::Critical);
}

// The perspective picture reduced to the thumbnail in `thumbnail`. False
// with the system's error in `error` (0 when it gave none).
bool MakeThumbnail(const QString& picture, const QString& thumbnail, int& error) {
    error = 0;
    // The engine's boxes would name the work folder's files.
    UtlEngineBoxesHeld held;
    errno = 0;
    if (Drw_SavePersBmp(picture) != 0) {
        error = errno;
        return false;
    }
    const vxb::EnginePath source(picture), target(thumbnail);
    int32_t width = 0, height = 0, bits = 0, size = 0;
    if (!source.ok() || !target.ok() || Vxi_GetBmpSize(source.c_str(), &width, &height, &bits, &size) < 0)
        return false;
    const int32_t k = Mai_ThumbnailFactor(width, height);
    if (k < 2) {
        QFile::remove(thumbnail);
        errno = 0;
        if (QFile::rename(picture, thumbnail)) return true;
        error = errno;
        return false;
    }
    if (Vxi_ThinningBMP(source.c_str(), target.c_str(), static_cast<int16_t>(k)) == 0) return true;
    error = Vxi_GetLastWriteError();
    // Not a write the system refused: the engine's own words.
    if (error == 0) held.showKept();
    return false;
}

// The save dialog until it gives a target the user accepts; false after
// Cancel.
bool AskTarget(QvFileRequest& request) {
    for (;;) {
        if (Fdl_QvFileInput(request) != 1 || request.file.isEmpty()) return false;
        request.file = QFileInfo(request.file).absoluteFilePath();
        if (Utl_CheckTarget(Parent(), request.file) != UtlTarget::Again) return true;
    }
}

// The texture and sound lists of the saved subtree, written by the engine
// into the work folder; removed when this goes.
struct UsedFileLists {
    QString files[2];
    explicit UsedFileLists(int32_t parts)
        : files{g_mai.g_workDir + QStringLiteral("texlist.txt"), g_mai.g_workDir + QStringLiteral("soundlist.txt")} {
        const vxb::EnginePath texList(files[0]), soundList(files[1]);
        Vxi_GetUsingFileList(parts, texList.c_str(), soundList.c_str());
    }
    ~UsedFileLists() {
        for (const QString& list : files) QFile::remove(list);
    }
    UsedFileLists(const UsedFileLists&) = delete;
    UsedFileLists& operator=(const UsedFileLists&) = delete;
};

// Textures and sounds the engine reached through an alias (a folder whose
// name CP932 cannot hold) keep their names in the file only where they lie
// in the target's folder (named relative to it) or among the files taken
// in (named relative to that search folder), where the file carries them
// (named by their own names: their folders join the search folders of the
// save, `carried`) or where they are copied. Any other stops the save
// before anything is written, with the box naming the character.
bool AliasedNamesKept(const UsedFileLists& lists, const SaveTarget& t, const QString& folder, QStringList& carried) {
    const QByteArray target = vxb::EnginePath(folder).bytes();
    const int16_t choices[2] = {t.textureChoice, t.soundChoice};
    for (int kind = 0; kind < 2; ++kind) {
        if (choices[kind] >= 2) continue;
        for (const QString& name : Utl_ListedFiles(lists.files[kind])) {
            if (!vxb::IsAliasName(name)) continue;
            const QByteArray engineName = vxb::ToCp932(name).value_or(QByteArray());
            if (!target.isEmpty() && engineName.startsWith(target)) continue;
            // Files taken in are named behind their search folder.
            if (Utl_IsTakenIn(vxb::PathFromEngine(engineName))) continue;
            if (choices[kind] == 1) {
                carried << fil::FolderOf(QDir::fromNativeSeparators(name));
                continue;
            }
            Utl_CheckStoredName(Parent(), vxb::PathFromEngine(engineName));
            return false;
        }
    }
    carried.removeDuplicates();
    return true;
}

// The background picture when it is shown and lies only in the work
// folder (a file carried it in); empty otherwise.
QString BackgroundOnlyInWorkFolder() {
    int32_t on = 0, mode = 0;
    vxb::EngineString back;
    if (Vxi_GetBackInfo(&on, &mode, back.out()) != 0 || on == 0) return QString();
    const QString name = QDir::fromNativeSeparators(vxb::PathFromEngine(back.bytes()));
    return fil::InWorkFolder(name) ? name : QString();
}

// What lies only in the work folder (a file carried it in) is carried by a
// save whose choice for its kind names the files where they lie: that
// kind is carried. The background picture, which no copy takes, is carried
// with the pictures whatever their choice (`carryPictures`). Their names
// are added to `carried`.
void CarryWhatOnlyTheRunHas(const UsedFileLists& lists, SaveTarget& t, bool& carryPictures, QStringList& carried) {
    int16_t* choices[2] = {&t.textureChoice, &t.soundChoice};
    QStringList only[2];
    // Copies into a folder take the listed files.
    for (int kind = 0; kind < 2; ++kind)
        for (const QString& name : Utl_ListedFiles(lists.files[kind]))
            if (*choices[kind] < 2 && !name.isEmpty() && fil::InWorkFolder(name)) only[kind] << name;
    // No copy takes the background.
    const QString back = BackgroundOnlyInWorkFolder();
    if (!back.isEmpty() && t.textureChoice != 1) only[0] << back;
    for (int kind = 0; kind < 2; ++kind) {
        if (*choices[kind] == 1 || only[kind].isEmpty()) continue;
        if (*choices[kind] == 0) *choices[kind] = 1;
        only[kind].removeDuplicates();
        for (const QString& name : only[kind]) carried << name.mid(name.lastIndexOf(u'/') + 1);
    }
    carryPictures = t.textureChoice == 1 || (t.textureChoice >= 2 && !only[0].isEmpty());
}

// Plans and writes the copies of the textures and sounds whose choice is a
// folder (they take their names only once the scene is written). Again
// after a box when a copy cannot be named so that the file finds it (the
// dialog may be answered otherwise); Failed after the box when a copy
// failed or a folder's name cannot be kept.
MaiSaveCopies::Result CopyUsedFiles(MaiSaveCopies& copies, const UsedFileLists& lists, const SaveTarget& t,
                                    const QString& folder) {
    const int16_t choices[2] = {t.textureChoice, t.soundChoice};
    const QString named[2] = {t.textureFolder, t.soundFolder};
    for (int kind = 0; kind < 2; ++kind) {
        if (choices[kind] < 2) continue;
        // The file names the copies relative to its own folder.
        if (choices[kind] == 3 && !Utl_CheckStoredName(Parent(), named[kind])) return MaiSaveCopies::Result::Failed;
        QString into = choices[kind] == 2 ? folder : QDir(folder).filePath(named[kind]);
        if (!into.endsWith(u'/')) into += u'/';
        if (!Utl_OutsideInstallation(Parent(), into)) return MaiSaveCopies::Result::Failed;
        const vxb::EnginePath engineFolder(into);
        if (!engineFolder.ok()) {
            WriteFailed();
            return MaiSaveCopies::Result::Failed;
        }
        if (const auto r = copies.plan(kind, lists.files[kind], into, engineFolder.bytes());
            r != MaiSaveCopies::Result::Done)
            return r;
    }
    return copies.write();
}

// Extra folders at the head of the engine's first search row while this
// lives.
class ExtraSearchFolders {
public:
    explicit ExtraSearchFolders(const QStringList& folders) {
        for (const QString& f : folders) {
            const vxb::EnginePath name(f);
            if (!name.ok()) continue;
            Vxi_SetSearchPath(0, 0, name.c_str());
            ++pushed_;
        }
    }
    ~ExtraSearchFolders() {
        for (int i = 0; i < pushed_; ++i) Vxi_DeleteSearchPath(0, 0);
    }
    ExtraSearchFolders(const ExtraSearchFolders&) = delete;
    ExtraSearchFolders& operator=(const ExtraSearchFolders&) = delete;

private:
    int pushed_ = 0;
};

// The files of one save in the work folder: the picture of the
// perspective area, the thumbnail the engine writes the scene behind, and
// the thumbnail alone for a second try after a target that would not take
// the file.
struct SaveFiles {
    QString work, picture, thumbnail, bare;
    SaveFiles() = default;
    SaveFiles(const SaveFiles&) = delete;
    SaveFiles& operator=(const SaveFiles&) = delete;
    ~SaveFiles() { remove(); }
    void remove() {
        for (const QString& f : {picture, thumbnail, bare})
            if (!f.isEmpty()) QFile::remove(f);
    }
    // The thumbnail of the perspective area as it is shown now, in the work
    // folder (made anew when it is gone), and its bare copy when `bareCopy`.
    // False after the box naming `file` (when one is chosen yet) and the
    // cause.
    bool make(const QString& file, bool bareCopy) {
        remove();
        int error = 0;
        work = Mai_WorkFolder(&error);
        if (work.isEmpty()) {
            Mai_WorkFolderFailed(Parent(), file, error);
            return false;
        }
        picture = work + QStringLiteral("~tvlimg.tmp");
        thumbnail = work + QStringLiteral("~tvlsave.tmp");
        bare = thumbnail + QStringLiteral(".bare");
        remove();
        if (!MakeThumbnail(picture, thumbnail, error)) {
            Utl_WriteFailed(Parent(), file, work, true, error);
            return false;
        }
        errno = 0;
        if (bareCopy && !Utl_CopyFileWhole(thumbnail, bare)) {
            Utl_WriteFailed(Parent(), file, work, true, errno);
            return false;
        }
        return true;
    }
};

// The save steps from the picture to the move; the result of the save.
int16_t SaveSteps(int16_t mode, int32_t parts, SaveFiles& files, BusyCursor& busy) {
    // A document of the installation folder (a sample) is saved as a new
    // file: over-writing it asks for a name as save-as does.
    const bool overWrite = mode == 0 && !g_mai.g_docPath.isEmpty() && !Inst_IsInstallPath(g_mai.g_docPath);
    const bool asNew = mode == 1 || (mode == 0 && !g_mai.g_docPath.isEmpty() && !overWrite);
    // What loads left in their files is taken out of them first, before
    // anything is written; a file that still carries some is not replaced.
    Mai_TakeOutUntakenFiles();
    if (overWrite && !Mai_UntakenFilesLetSave(Parent(), g_mai.g_docPath)) {
        busy.release();
        return -1;
    }
    if (!files.make(overWrite ? g_mai.g_docPath : QString(), !overWrite)) {
        busy.release();
        return -1;
    }
    busy.release();

    SaveTarget t;
    QvFileRequest request;
    if (overWrite) {
        Utl_ShowCommandHelp(QStringLiteral("OverWrite"));
        t.file = g_mai.g_docPath;
        t.comment = g_mai.g_docComment;
        t.textureChoice = static_cast<int16_t>(g_mai.g_docSaveFlags & 1);
        t.soundChoice = static_cast<int16_t>((g_mai.g_docSaveFlags >> 1) & 1);
    } else {
        Utl_ShowCommandHelp(asNew ? QStringLiteral("Write") : QStringLiteral("PartsWrite"));
        request.preview = files.thumbnail;
        if (asNew) {
            request.file = g_mai.g_docPath;
            request.comment = g_mai.g_docComment;
        }
        request.textureChoice = request.soundChoice = 1;
    }
    int32_t flags = 0;
    QStringList onlyInWorkFolder;
    for (;;) {
        if (!overWrite) {
            if (!AskTarget(request)) return -1;
            t = {request.file,          request.comment,     request.textureChoice,
                 request.textureFolder, request.soundChoice, request.soundFolder};
            if (!Mai_UntakenFilesLetSave(Parent(), t.file)) continue;
            // The dialog may have been open for long: a work folder removed
            // meanwhile is made anew, with the thumbnail in it.
            if (Mai_WorkFolder() != files.work || !QFileInfo::exists(files.bare)) {
                busy.again();
                const bool made = files.make(t.file, true);
                busy.release();
                if (!made) return -1;
                request.preview = files.thumbnail;
            }
            QFile::remove(files.thumbnail);
            errno = 0;
            if (!Utl_CopyFileWhole(files.bare, files.thumbnail)) {
                Utl_WriteFailed(Parent(), t.file, files.work, true, errno);
                return -1;
            }
        }
        busy.again();

        // Saved through a link, the file written is the one the link leads
        // to: its names are relative to that file's folder, where the copies
        // beside it go too, so that it finds them when opened through the
        // link or directly.
        const QString folder = fil::SceneFolderOf(t.file);
        const vxb::EngineText comment(t.comment);
        if (!comment.ok()) {
            busy.release();
            Refuse(U("確認"), U("コメントの文字「") + vxb::UnfitCharacter(t.comment) + U("」はデータに記録できません。"));
            if (overWrite) return -1;
            continue;
        }
        QStringList carried;
        onlyInWorkFolder.clear();
        bool carryPictures = false;
        // Until the scene takes its place: what is copied is put back when
        // the save fails.
        MaiSaveCopies copies(Parent(), parts, t.file);
        {
            const UsedFileLists lists(parts);
            CarryWhatOnlyTheRunHas(lists, t, carryPictures, onlyInWorkFolder);
            if (!AliasedNamesKept(lists, t, folder, carried)) {
                busy.release();
                if (overWrite) return -1;
                continue;
            }
            const MaiSaveCopies::Result copied = CopyUsedFiles(copies, lists, t, folder);
            if (copied == MaiSaveCopies::Result::Again) {
                busy.release();
                if (overWrite) return -1;
                continue;
            }
            if (copied == MaiSaveCopies::Result::Failed) return -1;
            copies.repoint();
        }

        flags = (carryPictures ? 1 : 0) | (t.soundChoice == 1 ? 2 : 0);
        const vxb::EnginePath file(files.thumbnail);
        if (!file.ok()) {
            WriteFailed();
            return -1;
        }
        int32_t r = 0;
        int writeError = 0;
        QString uncarried;
        {
            // The target's folder first; what files carried in is named by
            // its own name, as the file carries it.
            const ExtraSearchFolders targetFolder(QStringList{folder});
            const fil::LoadFoldersSearched loads;
            const ExtraSearchFolders carriedFrom(carried);
            // The engine writes into the work folder: its box would name
            // the temporary file there.
            UtlEngineBoxesHeld held;
            r = Vxi_SaveFile(parts, file.c_str(), comment.c_str(), fil::LeadingBitmapSize(files.thumbnail), flags);
            if (r != 0) writeError = Vxi_GetLastWriteError();
            if (r != 0 && writeError == 0) uncarried = Utl_UncarriedFilesText();
            // Any other fault in the engine's own words.
            if (r != 0 && writeError == 0 && uncarried.isEmpty()) held.showKept();
        }
        if (r != 0) {
            busy.release();
            if (writeError != 0) Utl_WriteFailed(Parent(), t.file, files.work, true, writeError);
            // The files the scene was to carry and could not, each named.
            if (!uncarried.isEmpty())
                Refuse(U("確認"),
                       U("「") + QDir::toNativeSeparators(t.file) + U("」を保存できませんでした。\n") + uncarried,
                       Plt::MsgIcon::Critical);
            return -1;
        }
        int error = 0;
        if (QString into; !copies.commit(error, into)) {
            busy.release();
            Utl_WriteFailed(Parent(), t.file, into, false, error);
            return -1;
        }
        if (Utl_MoveIntoPlace(files.thumbnail, t.file, error)) {
            copies.keep();
            break;
        }
        busy.release();
        // The copies' folders as they were before the box; the cause is
        // named; a target chosen in the dialog may be chosen again.
        copies.putBack();
        Utl_WriteFailed(Parent(), t.file, QFileInfo(t.file).absolutePath(), false, error);
        if (overWrite) return -1;
    }
    if (mode != 2) {
        g_mai.g_docPath = t.file;
        g_mai.g_docComment = t.comment;
        g_mai.g_docSaveFlags = flags;
        g_mai.g_docModified = 0;
        ++g_mai.docSaves;
    }
    fil::AddRecentFile(t.file);
    busy.release();
    Mai_TellUntakenFilesNotCarried(Parent(), t.file);
    if (!onlyInWorkFolder.isEmpty()) {
        // Once: the file carries them from now on.
        Refuse(U("確認"), U("次のファイルは、読み込んだファイルに埋め込まれていたもので、ディスク上にはないため、「") +
                              QDir::toNativeSeparators(t.file) + U("」に埋め込みました。\n\n") +
                              onlyInWorkFolder.join(u'\n'),
               Plt::MsgIcon::Information);
    }
    return 0;
}

}  // namespace

int32_t Mai_ThumbnailFactor(int32_t width, int32_t height) {
    const int32_t longest = qMax(width, height);
    const int32_t whole = longest / 100, rest = longest % 100;
    return whole + (rest > 50 || (rest == 50 && whole % 2 == 1) ? 1 : 0);
}

void Mai_ShowPerspectiveForSave() {
    MainWindow* w = MainWindow::instance();
    if (!w || w->areaVisible(3)) return;
    for (int i = 0; i < 4; ++i) Ui()[Ctl("SplitBMenu", i)].setChecked(false);
    Ui()[Ctl("SplitAMenu", 0)].setChecked(false);
    Ui()[Ctl("SplitAMenu", 1)].setChecked(true);
    g_mai.g_splitMode = 4;
    w->applySplitMode(4);
    w->split()->setCross(w->split()->width() / 2, w->split()->height() / 2);
    w->arrangeDrawArea();
}

int16_t Mai_WriteQvFile(int16_t mode) {
    if (mode == 0 && !g_mai.g_docPath.isEmpty() && !Inst_IsInstallPath(g_mai.g_docPath) &&
        Utl_ReadOnlyFile(QFileInfo(g_mai.g_docPath))) {
        Refuse(U(kProductName), U("「") + g_mai.g_docPath + U("」は、") + u'\n' +
                                    U("読み取り専用ファイルのため、上書き保存ができません。"));
        return -1;
    }
    if (g_mai.g_colorDepth <= 15) {
        Refuse(U(kProductName), U("２５６色モードでは、ファイルの保存ができません。"));
        return -1;
    }
    if (!Drw_ViewUsable(3)) {
        Refuse(U("確認"), U("パース図が表示されていないので保存できません。"), Plt::MsgIcon::Critical);
        return -1;
    }

    BusyCursor busy;
    Sel_Deselect();
    int32_t parts = g_sel.g_levelParts;
    if (mode != 2) {
        if (g_sel.g_levelParts != 0) {
            g_sel.g_levelParts = 0;
            Vxi_SetCurrentParts(0);
            fil::SelectPartsLayer(0);
        }
        parts = 0;
    }
    SaveFiles files;
    const int16_t result = SaveSteps(mode, parts, files, busy);
    files.remove();
    busy.release();
    Cmd_SetEditState(g_cmd.g_editState);
    Drw_RedrawAll();
    return result;
}

int32_t Mai_AutoSaveScene(const QString& path, const QString& comment, QString& why, QString* lacking) {
    why.clear();
    if (lacking) lacking->clear();
    const QString folder = QFileInfo(path).absolutePath();
    const vxb::EnginePath file(path);
    const vxb::EngineText text(comment);
    if (!file.ok() || !text.ok()) {
        why = Utl_WriteFailureCause(folder, false, errno);
        return -11;
    }
    // What loads left in their files goes with the copy where it can be
    // taken out now; the files still carry the rest.
    Mai_TakeOutUntakenFiles();
    // The engine's boxes are kept: the caller tells the failure once, with
    // its cause, however often the engine said it.
    UtlEngineBoxesHeld held;
    int32_t r = 0;
    {
        // The pictures and sounds the scene carries lie in the work folder
        // (made anew, with them, when a cleaner took it away): found there
        // as a save finds them. What the run holds of them stays held.
        const fil::LoadFoldersSearched carried;
        // Textures and sounds carried; with `lacking`, the file is written
        // without the ones that cannot be.
        constexpr int32_t kCarryAll = 3, kDespiteUncarried = 32;
        r = Vxi_SaveFile(0, file.c_str(), text.c_str(), 0, lacking ? kCarryAll | kDespiteUncarried : kCarryAll);
    }
    if (r == 0) {
        if (lacking) *lacking = Utl_UncarriedFilesText();
        return 0;
    }
    if (const int error = Vxi_GetLastWriteError(); error != 0) {
        why = Utl_WriteFailureCause(folder, false, error);
        return r;
    }
    // Not a write the system refused: the files it was to carry and could
    // not, each named; any other fault in the engine's own words, each once.
    why = Utl_UncarriedFilesText();
    if (why.isEmpty()) {
        QStringList said = held.texts();
        said.removeDuplicates();
        why = said.join(u'\n');
    }
    return r;
}
