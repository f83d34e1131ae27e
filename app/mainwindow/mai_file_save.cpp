// Saving scene and parts files: a thumbnail of the perspective area
// followed by the engine's scene data, written beside the target and
// renamed over it only once it is whole. The picture and the thumbnail are
// made in the work folder, or beside the target where its disk has no room
// for them.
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
#include "core/mai_scratch_folder.h"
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
    // The engine's boxes would name the temporary files.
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

// Has the engine write the texture and sound lists of the subtree of
// `parts` into the files `texList` and `soundList`: 0, or the system's
// reason why they could not be written (EIO when it gave none).
int UsedFileListsError(int32_t parts, const QString& texList, const QString& soundList) {
    const vxb::EnginePath textures(texList), sounds(soundList);
    if (!textures.ok() || !sounds.ok()) return EIO;
    // The engine's box would name the temporary files.
    UtlEngineBoxesHeld held;
    if (Vxi_GetUsingFileList(parts, textures.c_str(), sounds.c_str()) == 0) return 0;
    const int error = Vxi_GetLastWriteError();
    return error != 0 ? error : EIO;
}

// The texture and sound lists of the saved subtree, written by the engine
// into the work folder, or beside the target (in `folder`) where the work
// folder has no room for them; removed when this goes.
class UsedFileLists {
public:
    QString files[2];
    explicit UsedFileLists(const QString& folder) { scratch_.setTargetFolder(folder); }
    ~UsedFileLists() { remove(); }
    UsedFileLists(const UsedFileLists&) = delete;
    UsedFileLists& operator=(const UsedFileLists&) = delete;
    // False after the box naming `file` and why the lists could not be
    // written.
    bool make(int32_t parts, const QString& file) {
        return !scratch_.write(Parent(), file, [this, parts](const QString& into, int& error) {
                            files[0] = into + QStringLiteral("texlist.txt");
                            files[1] = into + QStringLiteral("soundlist.txt");
                            error = UsedFileListsError(parts, files[0], files[1]);
                            if (error == 0) return true;
                            remove();
                            return false;
                        }).isEmpty();
    }

private:
    void remove() {
        for (const QString& list : files)
            if (!list.isEmpty()) QFile::remove(list);
    }
    MaiScratchFolder scratch_;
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

// Whether the file `name` is one only this run has: it lies in the work
// folder (a file carried it in), is named where what a load could not take
// out is named (the file that carried it still holds it), or is gone from
// the disk and the file that carries it has it (its owner).
bool OnlyTheRunHas(const QString& name) {
    if (fil::InWorkFolder(name) || Mai_UntakenFolders().contains(fil::FolderOf(name))) return true;
    QByteArray bytes;
    return !name.isEmpty() && !QFileInfo::exists(name) && !QFileInfo(name).isSymLink() &&
           Utl_OwnedBytes(name, bytes) == UtlOwned::Had;
}

// The background picture when it is shown and only this run has it (a
// file carried it in); empty otherwise.
QString BackgroundOnlyInWorkFolder() {
    int32_t on = 0, mode = 0;
    vxb::EngineString back;
    if (Vxi_GetBackInfo(&on, &mode, back.out()) != 0 || on == 0) return QString();
    const QString name = QDir::fromNativeSeparators(vxb::PathFromEngine(back.bytes()));
    return OnlyTheRunHas(name) ? name : QString();
}

// What lies only in the work folder (a file carried it in) is carried by a
// save whose choice for its kind names the files where they lie: that
// kind is carried. The background picture, which no copy takes, is carried
// with the pictures whatever their choice (`carryPictures`). `carriedNow`:
// the kinds (pictures, sounds) the file carries for that reason only.
void CarryWhatOnlyTheRunHas(const UsedFileLists& lists, SaveTarget& t, bool& carryPictures, bool carriedNow[2]) {
    int16_t* choices[2] = {&t.textureChoice, &t.soundChoice};
    bool only[2] = {false, false};
    // Copies into a folder take the listed files.
    for (int kind = 0; kind < 2; ++kind)
        for (const QString& name : Utl_ListedFiles(lists.files[kind]))
            if (*choices[kind] < 2 && !name.isEmpty() && OnlyTheRunHas(name)) only[kind] = true;
    // No copy takes the background.
    if (t.textureChoice != 1 && !BackgroundOnlyInWorkFolder().isEmpty()) only[0] = true;
    for (int kind = 0; kind < 2; ++kind) {
        carriedNow[kind] = *choices[kind] != 1 && only[kind];
        if (carriedNow[kind] && *choices[kind] == 0) *choices[kind] = 1;
    }
    carryPictures = t.textureChoice == 1 || (t.textureChoice >= 2 && only[0]);
}

// A file the last save carried: the file as it was found, the name the
// saved file carries it under, and whether it is a sound.
struct CarriedFile {
    QString file, name;
    bool sound = false;
};

QList<CarriedFile> CarriedFiles() {
    QList<CarriedFile> files;
    for (int32_t i = 0;; ++i) {
        vxb::EngineString file, name;
        int32_t kind = 0;
        if (Vxi_GetCarriedFile(i, file.out(), name.out(), &kind) != 0) break;
        files.append({QDir::fromNativeSeparators(vxb::PathFromEngine(file.bytes())), vxb::PathFromEngine(name.bytes()),
                      kind == 1});
    }
    return files;
}

// The box after a save that carries a kind of file only because files read
// in brought some that lie nowhere but in the work folder (`carriedNow`):
// those files by the names `file` carries them under, that the document
// carries that kind from now on (`mode` 0 and 1) and the files of its own
// it carries with them. Nothing when none lay only in the work folder.
void TellWhatTheFileCarriesNow(const QString& file, int16_t mode, const bool carriedNow[2],
                               const QList<CarriedFile>& carried) {
    QStringList readIn, own;
    for (const CarriedFile& f : carried)
        if (carriedNow[f.sound ? 1 : 0]) (OnlyTheRunHas(f.file) ? readIn : own) << f.name;
    if (readIn.isEmpty()) return;
    const QString target = U("「") + QDir::toNativeSeparators(file) + U("」");
    QString text = U("次のファイルは、読み込んだファイルに埋め込まれていたもので、ディスク上にはないため、") + target +
                   U("に埋め込みました。\n\n") + readIn.join(u'\n');
    QString more;
    if (mode != 2) {
        const QString kinds = carriedNow[0] && carriedNow[1] ? U("テクスチャと効果音")
                              : carriedNow[0]                ? U("テクスチャ")
                                                             : U("効果音");
        more = target + U("は、これからは") + kinds + U("を埋め込んで保存します。");
    }
    if (!own.isEmpty()) more += U("ディスク上にある次のファイルも埋め込みました。\n\n") + own.join(u'\n');
    if (!more.isEmpty()) text += U("\n\n") + more;
    Refuse(U("確認"), text, Plt::MsgIcon::Information);
}

// The box of a save that cannot carry every file it is to carry
// (`uncarried`: each file and why): whether to write `file` without them
// all the same. Their names stay in the scene and in the file, so that the
// files are found again once they are back.
bool SaveWithoutThem(const QString& file, const QString& uncarried) {
    // The question first: a long list is read below it.
    return Plt::ShowMessage(Parent(), U("確認"),
                            U("「") + QDir::toNativeSeparators(file) +
                                U("」に埋め込む次のファイルを読み込めません。これらを埋め込まずに保存しますか？\n"
                                  "ファイル名はそのまま残るので、ファイルが元の場所に戻れば、また使えます。\n") +
                                uncarried,
                            Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) == Plt::MsgAnswer::Yes;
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

// The thumbnail of one save: the picture of the perspective area reduced,
// both made in the work folder (beside the target where the work folder
// has no room for them). Its bytes begin the saved file; its file stays
// as the save dialog's preview while this lives.
class SaveThumbnail {
public:
    QByteArray bytes;  // empty while none is made
    SaveThumbnail() = default;
    SaveThumbnail(const SaveThumbnail&) = delete;
    SaveThumbnail& operator=(const SaveThumbnail&) = delete;
    ~SaveThumbnail() { remove(); }
    // The thumbnail's file; empty while none is made.
    QString preview() const { return bytes.isEmpty() ? QString() : thumbnail_; }
    // The folder of the target, beside which the files go where the work
    // folder has no room for them.
    void setTargetFolder(const QString& folder) { scratch_.setTargetFolder(folder); }
    // The thumbnail of the perspective area as it is shown now. False after
    // the box naming `file` (when one is chosen yet) and the cause, or
    // without a box when the work folder has no room for it and no target
    // is chosen yet (waitsForTarget()).
    bool make(const QString& file) {
        remove();
        bytes.clear();
        const QString made = scratch_.write(Parent(), file, [this](const QString& into, int& error) {
            picture_ = into + QStringLiteral("~tvlimg.tmp");
            thumbnail_ = into + QStringLiteral("~tvlsave.tmp");
            remove();
            if (MakeThumbnail(picture_, thumbnail_, error)) {
                QFile in(thumbnail_);
                errno = 0;
                if (in.open(QIODevice::ReadOnly)) bytes = in.readAll();
                if (!bytes.isEmpty() && bytes.size() == in.size()) return true;
                error = errno != 0 ? errno : EIO;
                bytes.clear();
            }
            remove();
            return false;
        });
        if (made.isEmpty()) return false;
        QFile::remove(picture_);
        return true;
    }
    bool waitsForTarget() const { return scratch_.waitsForTarget(); }

private:
    void remove() {
        for (const QString& f : {picture_, thumbnail_})
            if (!f.isEmpty()) QFile::remove(f);
    }
    MaiScratchFolder scratch_;
    QString picture_, thumbnail_;
};

// The save steps from the picture to the rename; the result of the save.
int16_t SaveSteps(int16_t mode, int32_t parts, SaveThumbnail& thumbnail, BusyCursor& busy) {
    // A document of the installation folder (a sample) is saved as a new
    // file: over-writing it asks for a name as save-as does.
    const bool overWrite = mode == 0 && !g_mai.g_docPath.isEmpty() && !Inst_IsInstallPath(g_mai.g_docPath);
    const bool asNew = mode == 1 || (mode == 0 && !g_mai.g_docPath.isEmpty() && !overWrite);
    // What loads left in their files is taken out of them first, where it
    // can be, before anything is written; the saves carry the rest from
    // those files.
    Mai_TakeOutUntakenFiles();
    if (overWrite) thumbnail.setTargetFolder(fil::SceneFolderOf(g_mai.g_docPath));
    // Before the dialog it is the dialog's preview; where the work folder
    // has no room for it, it is made beside the target once one is chosen.
    if (!thumbnail.make(overWrite ? g_mai.g_docPath : QString()) && !thumbnail.waitsForTarget()) {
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
        request.preview = thumbnail.preview();
        if (asNew) {
            request.file = g_mai.g_docPath;
            request.comment = g_mai.g_docComment;
        }
        request.textureChoice = request.soundChoice = 1;
    }
    int32_t flags = 0, dataOffset = 0;
    bool carriedNow[2] = {false, false};
    QList<CarriedFile> carriedFiles;
    for (;;) {
        if (!overWrite) {
            if (!AskTarget(request)) return -1;
            t = {request.file,          request.comment,     request.textureChoice,
                 request.textureFolder, request.soundChoice, request.soundFolder};
        }
        busy.again();

        // Saved through a link, the file written is the one the link leads
        // to: its names are relative to that file's folder, where the copies
        // beside it go too, so that it finds them when opened through the
        // link or directly.
        const QString folder = fil::SceneFolderOf(t.file);
        if (thumbnail.bytes.isEmpty()) {
            thumbnail.setTargetFolder(folder);
            if (!thumbnail.make(t.file)) return -1;
            request.preview = thumbnail.preview();
        }
        const vxb::EngineText comment(t.comment);
        if (!comment.ok()) {
            busy.release();
            Refuse(U("確認"), U("コメントの文字「") + vxb::UnfitCharacter(t.comment) + U("」はデータに記録できません。"));
            if (overWrite) return -1;
            continue;
        }
        QStringList carried;
        bool carryPictures = false;
        // Until the scene takes its place: what is copied is put back when
        // the save fails.
        MaiSaveCopies copies(Parent(), parts, t.file);
        {
            UsedFileLists lists(folder);
            if (!lists.make(parts, t.file)) return -1;
            CarryWhatOnlyTheRunHas(lists, t, carryPictures, carriedNow);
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
        // A file that carries its pictures (the background makes it) while
        // they are copied reads them where the copies are: the copies take
        // their names first (the old files of those names kept aside, put
        // back when the save fails).
        const bool copiesFirst = carryPictures && t.textureChoice >= 2;
        int copyError = 0;
        if (QString into; copiesFirst && !copies.commit(copyError, into)) {
            busy.release();
            Utl_WriteFailed(Parent(), t.file, into, false, copyError);
            return -1;
        }

        flags = (carryPictures ? 1 : 0) | (t.soundChoice == 1 ? 2 : 0);
        // The new file beside the target: the thumbnail, then the scene the
        // engine writes behind it (into a file of its own beside that one,
        // which it renames over it once the scene is whole).
        UtlFileBeside saved(t.file);
        saved.write(thumbnail.bytes);
        int error = saved.error();
        if (error == 0) {
            const vxb::EnginePath file(saved.path());
            if (!file.ok()) {
                WriteFailed();
                return -1;
            }
            const int32_t offset = fil::LeadingBitmapSize(saved.path());
            dataOffset = offset;
            int32_t r = 0;
            QString uncarried;
            // The engine writes the scene; `extra` save flags beside the
            // document's.
            const auto write = [&](int32_t extra) {
                uncarried.clear();
                // The target's folder first; what files carried in is named
                // by its own name, as the file carries it.
                const ExtraSearchFolders targetFolder(QStringList{folder});
                const fil::LoadFoldersNamed loads;
                const ExtraSearchFolders carriedFrom(carried);
                // The engine's box would name the temporary file.
                UtlEngineBoxesHeld held;
                r = Vxi_SaveFile(parts, file.c_str(), comment.c_str(), offset, flags | extra);
                if (r == 0) carriedFiles = CarriedFiles();
                if (r != 0) error = Vxi_GetLastWriteError();
                if (r != 0 && error == 0) uncarried = Utl_UncarriedFilesLines();
                // Any other fault in the engine's own words.
                if (r != 0 && error == 0 && uncarried.isEmpty()) held.showKept();
            };
            write(0);
            // The files the scene was to carry and cannot, each named: the
            // scene goes without them when the user says so.
            if (r != 0 && error == 0 && !uncarried.isEmpty()) {
                busy.release();
                if (!SaveWithoutThem(t.file, uncarried)) return -1;
                busy.again();
                constexpr int32_t kDespiteUncarried = 32;
                write(kDespiteUncarried);
            }
            if (r != 0 && error == 0) {
                busy.release();
                return -1;
            }
            // The engine's file now stands under that name: held as the one
            // made there was until it takes the target's name.
            if (r == 0) saved.hold();
        }
        if (QString into; error == 0 && !copiesFirst && !copies.commit(error, into)) {
            busy.release();
            Utl_WriteFailed(Parent(), t.file, into, false, error);
            return -1;
        }
        if (error == 0 && saved.commit(error)) {
            copies.keep();
            break;
        }
        busy.release();
        // The copies' folders as they were before the box; the cause is
        // named; a target chosen in the dialog may be chosen again.
        copies.putBack();
        Utl_WriteFailed(Parent(), t.file, folder, false, error);
        if (overWrite) return -1;
    }
    if (mode != 2) {
        g_mai.g_docPath = t.file;
        g_mai.g_docComment = t.comment;
        g_mai.g_docSaveFlags = flags;
        g_mai.g_docModified = 0;
        ++g_mai.docSaves;
        // The file carries what it carries from now on, should those files
        // leave the disk: by its entry for exactly each name.
        if (const vxb::EnginePath carrier(QFileInfo(t.file).canonicalFilePath()); carrier.ok())
            Vxi_OwnCarriedFiles(carrier.c_str(), dataOffset);
    }
    fil::AddRecentFile(t.file);
    busy.release();
    // Once: the file carries them from now on.
    TellWhatTheFileCarriesNow(t.file, mode, carriedNow, carriedFiles);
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
    const int16_t result = [&] {
        SaveThumbnail thumbnail;
        return SaveSteps(mode, parts, thumbnail, busy);
    }();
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
        const fil::LoadFoldersNamed carried;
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
