// VRML output: the shown level as a VRML 2.0 world, with the textures,
// sounds, background picture and action scripts it refers to copied beside
// it on request.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_copy_files.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_output.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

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

void MakeFolder(const QString& folder) {
    if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
}

void ReportCopyFailure(const char* label, const QString& folder) {
    Plt::ShowMessage(MainWindow::instance(), U("確認"),
                     U("いくつかのファイルを保存できませんでした。\n\n") + U(label) + QDir::toNativeSeparators(folder),
                     Plt::MsgIcon::Critical);
}

// Copies the files of the program folder's `from` that match `pattern`
// into `folder`; errors are passed over.
void CopyMatching(const QString& from, const QString& pattern, const QString& folder) {
    const QDir source(from);
    for (const QString& name : source.entryList({pattern}, QDir::Files)) {
        const QString target = folder + name;
        if (QFileInfo::exists(target)) QFile::remove(target);
        QFile::copy(source.filePath(name), target);
    }
}

// The VRML texture format as the dialog last stored it.
void ReadTextureFormat() {
    setstore::Key env("Environment");
    if (env.has("VRMLTextureFormat")) g_mai.g_vrmlTextureFormat = env.number("VRMLTextureFormat", 0);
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

void Mai_CopyBackImage(const QString& folder, int32_t ascNames) {
    int32_t on = 0, mode = 0;
    vxb::EngineString name;
    Vxi_GetBackInfo(&on, &mode, name.out());
    const QString picture = QDir::fromNativeSeparators(name.text());
    if (on != 1 || picture.isEmpty() || !QFileInfo(picture).isFile()) return;
    const QString base = ascNames != 0 ? QStringLiteral("qvtex_bk") : picture.section(u'/', -1).chopped(4);
    const QString target = WithSlash(folder) + base;
    switch (g_mai.g_vrmlTextureFormat) {
    case 0:
        Utl_ConvertToJpeg(picture, target + QStringLiteral(".jpg"));
        break;
    case 1:
        if (QFileInfo::exists(target + QStringLiteral(".bmp"))) QFile::remove(target + QStringLiteral(".bmp"));
        QFile::copy(picture, target + QStringLiteral(".bmp"));
        break;
    case 3:
        Utl_ConvertToPng(picture, target + QStringLiteral(".png"), 0);
        break;
    default:
        break;
    }
}

void Mai_WriteVrmlFile() {
    const QString work = g_mai.g_workDir;
    const QString temp = work + QStringLiteral("~tvlsave.tmp");
    Sel_Deselect();
    WrlFileRequest request;
    request.textureChoice = request.soundChoice = request.scriptChoice = 1;
    bool chosen = false;
    while (!work.isEmpty() && Fdl_WrlFileInput(request) == 1) {
        if (Mai_CheckTarget(request.file) == MaiTarget::Again) continue;
        chosen = true;
        break;
    }
    if (chosen) {
        ReadTextureFormat();
        const int32_t format = g_mai.g_vrmlTextureFormat;
        const QString targetFolder = WithSlash(QFileInfo(request.file).absolutePath());
        const QString textures = ChoiceFolder(request.textureChoice, targetFolder, request.textureFolder);
        const QString sounds = ChoiceFolder(request.soundChoice, targetFolder, request.soundFolder);
        const QString scripts = ChoiceFolder(request.scriptChoice, targetFolder, request.scriptFolder);

        if (!textures.isEmpty() || !sounds.isEmpty() || !scripts.isEmpty()) {
            const QString texList = work + QStringLiteral("texlist.txt"), soundList = work + QStringLiteral("soundlist.txt");
            const vxb::EngineText texListName(texList), soundListName(soundList);
            Vxi_GetUsingFileListForVRML(g_sel.g_levelParts, texListName.c_str(), soundListName.c_str(),
                                        request.autoNames);
            if (!textures.isEmpty()) {
                MakeFolder(textures);
                const int32_t copied = Utl_CopyImageFiles(textures, texList, format);
                Mai_CopyBackImage(textures, request.autoNames);
                if (copied < 0) ReportCopyFailure("テクスチャフォルダ：", textures);
            }
            if (!sounds.isEmpty()) {
                MakeFolder(sounds);
                if (Utl_CopyFiles(sounds, soundList) < 0) ReportCopyFailure("効果音フォルダ：", sounds);
            }
            if (!scripts.isEmpty()) {
                MakeFolder(scripts);
                const QString program = g_installInfo.ProgramDir();
                if (Mai_GetVRMLOption() & kClassScripts)
                    CopyMatching(program + QStringLiteral("script/java"), QStringLiteral("*.class"), scripts);
                else
                    CopyMatching(program + QStringLiteral("script/vs"), QStringLiteral("*PROTO*.wrl"), scripts);
            }
            QFile::remove(texList);
            QFile::remove(soundList);
        }

        const vxb::EngineText searchFolder(targetFolder);
        Vxi_SetSearchPath(0, 0, searchFolder.c_str());
        int32_t flags = kAlwaysFlag;
        if (request.textureChoice == 3) flags |= kTextureFolderFlag;
        if (request.soundChoice == 3) flags |= kSoundFolderFlag;
        if (request.scriptChoice == 3) flags |= kScriptFolderFlag;
        // The engine writes the world under its own name (through a
        // temporary file beside it, so a failure leaves an old file whole),
        // since its urls are relative to the folder it is written into. A
        // name the engine's text cannot hold is written in the work folder
        // and moved: right for resources beside the world.
        const vxb::EngineText target(request.file);
        const QString written = target.ok() ? request.file : temp;
        auto named = [flags](int32_t flag, const QString& folder) { return flags & flag ? folder : QString(); };
        const vxb::EngineText file(written), texName(named(kTextureFolderFlag, textures)),
            soundName(named(kSoundFolderFlag, sounds)), scriptName(named(kScriptFolderFlag, scripts));
        if (file.ok() && texName.ok() && soundName.ok() && scriptName.ok() &&
            Vxi_SaveVRMLFile(g_sel.g_levelParts, file.c_str(), flags, texName.c_str(), soundName.c_str(),
                             scriptName.c_str(), format) == 0 &&
            written == temp)
            Mai_MoveOver(temp, request.file);
        Vxi_DeleteSearchPath(0, 0);
    }
    if (!work.isEmpty() && QFileInfo::exists(temp)) QFile::remove(temp);
    Cmd_SetEditState(g_cmd.g_editState);
}
