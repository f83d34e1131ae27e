// VRML output: the shown level as a VRML 2.0 world, with the textures,
// sounds, background picture and action scripts it refers to copied beside
// it on request.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/mai_scratch_folder.h"
#include "core/mai_work_folder.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_copy_files.h"
#include "core/utl_failed_copies.h"
#include "core/utl_fatal.h"
#include "core/utl_stored_names.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_output.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

// Bits of the flags word of the engine's VRML writer.
constexpr int32_t kTextureFolderFlag = 0x800;
constexpr int32_t kSoundFolderFlag = 0x1000;
constexpr int32_t kScriptFolderFlag = 0x2000;
constexpr int32_t kAlwaysFlag = 0x4000;
// Option word: compiled script classes instead of script prototypes.
constexpr int32_t kClassScripts = 1024;

QString WithSlash(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

// The folder a storage choice names: 2 the target's own folder, 3 the
// named folder (relative to the target's folder unless absolute); empty
// for the other choices.
QString ChoiceFolder(int16_t choice, const QString& targetFolder, const QString& named) {
    if (choice == 2) return targetFolder;
    if (choice != 3) return QString();
    const QString folder = QDir::fromNativeSeparators(named);
    return WithSlash(QDir::isAbsolutePath(folder) ? folder : QDir::cleanPath(targetFolder + folder));
}

// Copies the files of the program folder's `from` that match `pattern`
// into `folder` (made when there is one); errors are passed over.
void CopyMatching(const QString& from, const QString& pattern, const QString& folder) {
    const QDir source(from);
    for (const QString& name : source.entryList({pattern}, QDir::Files)) {
        if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
        Utl_CopyFileWhole(source.filePath(name), folder + name);
    }
}

// The engine's name of a resource folder of a world in `world` (the
// engine's name of the world's folder): the world's urls lead from that
// folder to this one, so a folder inside it keeps the world's name in
// front, and one elsewhere goes as it is. Nothing (after the box naming
// the character) when the way from the world to it cannot be kept so.
std::optional<QByteArray> ResourceFolderName(const QString& targetFolder, const QString& folder,
                                             const vxb::EnginePath& world) {
    if (folder.isEmpty()) return QByteArray();
    const QString way = QDir(targetFolder).relativeFilePath(folder);
    if (!Utl_CheckStoredName(MainWindow::instance(), way)) return std::nullopt;
    if (way == QLatin1String(".")) return world.bytes();
    if (!way.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(way))
        return world.bytes() + vxb::ToCp932(way + u'/').value_or(QByteArray());
    const vxb::EnginePath elsewhere(folder);
    if (world.aliased() || elsewhere.aliased()) {
        Utl_CheckStoredName(MainWindow::instance(), world.aliased() ? targetFolder : folder);
        return std::nullopt;
    }
    return elsewhere.bytes();
}

// The VRML texture format as the dialog last stored it.
void ReadTextureFormat() {
    setstore::Key env("Environment");
    if (env.has("VRMLTextureFormat")) g_mai.g_vrmlTextureFormat = env.number("VRMLTextureFormat", 0);
}

// The engine's flags for the folders the dialog chose.
int32_t VrmlFlags(const WrlFileRequest& request) {
    int32_t flags = kAlwaysFlag;
    if (request.textureChoice == 3) flags |= kTextureFolderFlag;
    if (request.soundChoice == 3) flags |= kSoundFolderFlag;
    if (request.scriptChoice == 3) flags |= kScriptFolderFlag;
    return flags;
}

// Writes the world under the engine's `file`; false (after the box naming
// the world and the cause) when the engine did not write it.
bool WriteWorld(const QString& world, int32_t format, int32_t flags, const vxb::EnginePath& searchFolder,
                const vxb::EnginePath& file, const QByteArray& texName, const QByteArray& soundName,
                const QByteArray& scriptName) {
    // The pictures and sounds a scene carries lie in the work folder: one a
    // cleaner took away is made anew with them before the world names them.
    Mai_WorkFolder();
    Vxi_SetSearchPath(0, 0, searchFolder.c_str());
    UtlEngineBoxesHeld held;
    const bool written = Vxi_SaveVRMLFile(g_sel.g_levelParts, file.c_str(), flags, texName.constData(),
                                          soundName.constData(), scriptName.constData(), format) == 0;
    Vxi_DeleteSearchPath(0, 0);
    if (!written) Mai_OutputFailed(world, held);
    return written;
}

// Copies what the world refers to into its folders (none for an empty
// folder name), named as its urls name them. Only once the world is in
// place: an output that fails leaves no copies behind, and the files that
// were in the folders before stay as they were. The pictures and sounds
// that could not be copied are named, with why, in one box at the end; the
// copies made stay.
void CopyResources(const WrlFileRequest& request, int32_t format, const QString& textures, const QString& sounds,
                   const QString& scripts) {
    if (textures.isEmpty() && sounds.isEmpty() && scripts.isEmpty()) return;
    // The engine's lists go into the work folder (made anew when it is
    // gone), or beside the world where the work folder has no room for
    // them.
    MaiScratchFolder scratch;
    scratch.setTargetFolder(QFileInfo(request.file).absolutePath());
    QString texList, soundList;
    const auto removeLists = [&texList, &soundList] {
        for (const QString& list : {texList, soundList})
            if (!list.isEmpty()) QFile::remove(list);
    };
    const QString lists = scratch.write(MainWindow::instance(), request.file, [&](const QString& into, int& error) {
        texList = into + QStringLiteral("texlist.txt");
        soundList = into + QStringLiteral("soundlist.txt");
        const vxb::EnginePath texListName(texList), soundListName(soundList);
        error = EIO;
        if (!texListName.ok() || !soundListName.ok()) return false;
        // The engine's box would name the lists.
        UtlEngineBoxesHeld held;
        if (Vxi_GetUsingFileListForVRML(g_sel.g_levelParts, texListName.c_str(), soundListName.c_str(),
                                        request.autoNames) == 0)
            return true;
        if (const int told = Vxi_GetLastWriteError(); told != 0) error = told;
        removeLists();
        return false;
    });
    if (lists.isEmpty()) return;
    for (const QString& folder : {textures, sounds, scripts})
        if (!folder.isEmpty()) Utl_SweepLeftTemporaries(folder);
    // Each folder is made only when a file goes into it.
    UtlFailedCopies failed;
    if (!textures.isEmpty()) {
        Utl_CopyImageFiles(textures, texList, format, &failed);
        Mai_CopyBackImage(textures, request.autoNames, &failed);
    }
    if (!sounds.isEmpty()) Utl_CopyFiles(sounds, soundList, &failed);
    if (!scripts.isEmpty()) {
        const QString program = g_installInfo.ProgramDir();
        if (Mai_GetVRMLOption() & kClassScripts)
            CopyMatching(program + QStringLiteral("script/java"), QStringLiteral("*.class"), scripts);
        else
            CopyMatching(program + QStringLiteral("script/vs"), QStringLiteral("*PROTO*.wrl"), scripts);
    }
    removeLists();
    Utl_ShowFailedCopies(MainWindow::instance(), failed);
}

}  // namespace

int32_t Mai_GetVRMLOption() {
    {
        setstore::Key env("Environment");
        if (env.has("VRMLOutput")) return env.number("VRMLOutput", 0);
    }
    int32_t option = 0;
    Vxi_GetVRMLOption(1, &option);
    return option;
}

void Mai_CopyBackImage(const QString& folder, int32_t ascNames, UtlFailedCopies* failed) {
    int32_t on = 0, mode = 0;
    vxb::EngineString name;
    Vxi_GetBackInfo(&on, &mode, name.out());
    const QString picture = QDir::fromNativeSeparators(vxb::PathFromEngine(name.bytes()));
    if (on != 1 || picture.isEmpty()) return;
    const int32_t format = g_mai.g_vrmlTextureFormat;
    if (format != 0 && format != 1 && format != 3) return;
    // Named as the world's urls name it: "qvtex_bk" stands for a name with
    // a byte outside ASCII when generated names were asked for; any other
    // keeps its own name, made quotable, with its last extension replaced
    // by the format's.
    const QByteArray stored = name.bytes();
    const bool ascii = std::all_of(stored.cbegin(), stored.cend(),
                                   [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    const QString copy = ascNames != 0 && !ascii ? QStringLiteral("qvtex_bk.bmp")
                                                 : Utl_QuotableName(QFileInfo(picture).fileName());
    const QString target = WithSlash(folder) + Utl_ConvertedImageName(copy, format);
    // Gone from the disk: from the files that carry it, by exactly its name.
    UtlFailedCopies lost;
    if (Utl_CopyOwnedFile(picture, target, format == 1 ? -1 : format, lost)) {
        if (failed) failed->append(lost);
        return;
    }
    // The world names the picture all the same: one that cannot be read is
    // told, and never opened when it would wait (a FIFO).
    if (const int error = Utl_ReadError(picture); error != 0) {
        if (failed) failed->append({picture, UtlFailedCopy::Unreadable, error, {}});
        return;
    }
    errno = 0;
    bool copied = QFileInfo(folder).isDir() || QDir().mkpath(folder);
    if (copied) {
        switch (format) {
        case 0: copied = Utl_ConvertToJpeg(picture, target); break;
        case 1: copied = Utl_CopyFileWhole(picture, target); break;
        default: copied = Utl_ConvertToPng(picture, target, 0); break;
        }
    }
    if (!copied && failed)
        failed->append({picture, UtlFailedCopy::Unwritten, Utl_CopyWriteError(errno, picture, target), folder});
}

void Mai_WriteVrmlFile() {
    // The work folder holds the lists of what is copied beside the world
    // (CopyResources) and the pictures and sounds the scene carries.
    Sel_Deselect();
    WrlFileRequest request;
    request.textureChoice = request.soundChoice = request.scriptChoice = 1;
    bool chosen = false;
    QString targetFolder, textures, sounds, scripts;
    while (Fdl_WrlFileInput(request) == 1 && !request.file.isEmpty()) {
        if (Mai_CheckTarget(request.file) == UtlTarget::Again) continue;
        targetFolder = WithSlash(QFileInfo(request.file).absolutePath());
        textures = ChoiceFolder(request.textureChoice, targetFolder, request.textureFolder);
        sounds = ChoiceFolder(request.soundChoice, targetFolder, request.soundFolder);
        scripts = ChoiceFolder(request.scriptChoice, targetFolder, request.scriptFolder);
        // What is copied beside the world goes where the world may go.
        bool refused = false;
        for (const QString& folder : {textures, sounds, scripts})
            if (!refused && !folder.isEmpty()) refused = !Utl_OutsideInstallation(MainWindow::instance(), folder);
        if (refused) continue;
        chosen = true;
        break;
    }
    if (chosen) {
        ReadTextureFormat();
        const int32_t format = g_mai.g_vrmlTextureFormat;
        // The engine writes the world under its own name (through a
        // temporary file beside it, so a failure leaves an old file whole),
        // since its urls are relative to the folder it is written into. A
        // file name the engine cannot take is written beside it under one it
        // can and moved over; a folder above it goes through an alias. The
        // names the world keeps are looked at before anything is written.
        const int32_t flags = VrmlFlags(request);
        auto named = [flags](int32_t flag, const QString& folder) { return flags & flag ? folder : QString(); };
        // The stand-in is named and locked as the temporary files that a
        // later write into the folder sweeps when this run is killed on its
        // way; it goes when it does not become the world.
        const bool nameFits = vxb::UnfitCharacter(QFileInfo(request.file).fileName()).isEmpty();
        std::optional<UtlFileBeside> standIn;
        if (!nameFits) standIn.emplace(request.file);
        const QString written = nameFits ? request.file : standIn->path();
        const vxb::EnginePath searchFolder(targetFolder);
        const vxb::EnginePath file(written);
        const auto texName = ResourceFolderName(targetFolder, named(kTextureFolderFlag, textures), searchFolder);
        const auto soundName =
            texName ? ResourceFolderName(targetFolder, named(kSoundFolderFlag, sounds), searchFolder) : std::nullopt;
        const auto scriptName =
            soundName ? ResourceFolderName(targetFolder, named(kScriptFolderFlag, scripts), searchFolder) : std::nullopt;
        int error = standIn ? standIn->error() : 0;
        if (scriptName && (written.isEmpty() || !file.ok() || !searchFolder.ok())) {
            Utl_TargetWriteFailed(MainWindow::instance(), request.file, error);
        } else if (scriptName &&
                   WriteWorld(request.file, format, flags, searchFolder, file, *texName, *soundName, *scriptName)) {
            // The engine's file now stands under the stand-in's name: held
            // as the one made there was until it takes the world's name.
            if (standIn) standIn->hold();
            if (!standIn || standIn->commit(error))
                CopyResources(request, format, textures, sounds, scripts);
            else
                Utl_TargetWriteFailed(MainWindow::instance(), request.file, error);
        }
    }
    Cmd_SetEditState(g_cmd.g_editState);
}
