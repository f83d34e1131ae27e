// The render-file and DirectX outputs of the File menu: the shown level
// written by the engine straight into the chosen file (the engine writes
// beside it and replaces the old file only once the new one is whole); a
// write that fails is named with its cause.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/mai_work_folder.h"
#include "core/sel_selection.h"
#include "core/utl_failed_copies.h"
#include "core/utl_fatal.h"
#include "core/utl_stored_names.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_output.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The outside renderer: beside the program's resources, else on the PATH.
QString RendererProgram() {
    const QString beside = g_installInfo.ProgramDir() + QStringLiteral("vxrender");
    if (QFileInfo(beside).isExecutable()) return beside;
    return QStandardPaths::findExecutable(QStringLiteral("vxrender"));
}

void StartRenderer(const QString& file) {
    const QString program = RendererProgram();
    if (!program.isEmpty() &&
        Plt::Processes().startDetached({program, {file}, QFileInfo(file).absolutePath()}))
        return;
    Plt::ShowMessage(MainWindow::instance(), U("ドモラ２"),
                     U("レンダリングファイルを保存しました。") + u'\n' +
                         U("レンダラー（vxrender）がインストールされていないため、起動できません。"),
                     Plt::MsgIcon::Information);
}

// The perspective area's size in pixels (the picture size of the render).
void PerspectiveSize(int32_t& width, int32_t& height) {
    width = 640;
    height = 480;
    MainWindow* w = MainWindow::instance();
    if (!w) return;
    const QSize size = w->areaSize(3);
    if (size.width() > 0 && size.height() > 0) {
        width = size.width();
        height = size.height();
    }
}

// The pictures the engine's last ray-trace or DirectX output could not copy
// or pack; a copy that could not be written was to go into `folder`.
UtlFailedCopies EngineFailedCopies(const QString& folder) {
    UtlFailedCopies failed;
    for (int32_t i = 0;; ++i) {
        vxb::EngineString name;
        int32_t kind = 0, error = 0;
        if (Vxi_GetFailedCopy(i, name.out(), &kind, &error) != 0) break;
        const auto why = static_cast<UtlFailedCopy::Why>(kind);
        failed.append({QDir::fromNativeSeparators(vxb::PathFromEngine(name.bytes())), why, error,
                       why == UtlFailedCopy::Unwritten ? folder : QString()});
    }
    return failed;
}

// Has an engine writer write `target` (under the name it takes) and
// reports a failure by the file's name and the cause; true when the file
// was written. The pictures that could not be put beside it or into it are
// named afterwards in one box; the file is kept and so are the copies made.
template <typename Writer>
bool WriteThroughEngine(const QString& target, Writer write) {
    // The pictures a scene carries lie in the work folder: one a cleaner
    // took away is made anew with them before they are copied or packed.
    Mai_WorkFolder();
    MaiOutputName file(target);
    if (!file.ok()) {
        Utl_TargetWriteFailed(MainWindow::instance(), target, 0);
        return false;
    }
    {
        UtlEngineBoxesHeld held;
        if (const int32_t r = write(file.c_str()); r != 0) {
            // A file that cannot carry a picture it was to carry is not
            // written: the box names each picture it lacks.
            constexpr int32_t kPictureNotCarried = -12;
            const UtlFailedCopies failed = EngineFailedCopies(QString());
            if (r == kPictureNotCarried && !failed.isEmpty())
                Utl_ShowUncarriedOutput(MainWindow::instance(), target, failed);
            else
                Mai_OutputFailed(target, held);
            return false;
        }
    }
    const QFileInfo info(QFileInfo(target).absoluteFilePath());
    UtlFailedCopies failed = EngineFailedCopies(info.absolutePath() + u'/' + info.completeBaseName());
    int error = 0;
    if (!file.finish(error, failed)) {
        Utl_TargetWriteFailed(MainWindow::instance(), target, error);
        return false;
    }
    Utl_ShowFailedCopies(MainWindow::instance(), failed);
    return true;
}

}  // namespace

void Mai_WriteRayFile() {
    Sel_Deselect();
    RayFileRequest request;
    for (;;) {
        request.file.clear();
        if (Fdl_RayFileInput(request) != 1 || request.file.isEmpty()) break;
        if (Mai_CheckTarget(request.file) == UtlTarget::Again) continue;
        // The text form names the folder of its images with the whole
        // path: a path that cannot be kept there is refused.
        const bool text = !request.file.endsWith(QLatin1String(".qvb"), Qt::CaseInsensitive);
        if (text && !Utl_CheckStoredName(MainWindow::instance(), request.file)) continue;
        int32_t width = 0, height = 0;
        PerspectiveSize(width, height);
        if (WriteThroughEngine(request.file, [&](const char* name) {
                return Vxi_RaytraceFileOut(g_sel.g_levelParts, name, width, height);
            }) &&
            request.render == 1)
            StartRenderer(request.file);
        break;
    }
    Cmd_SetEditState(g_cmd.g_editState);
}

void Mai_WriteXFile() {
    Sel_Deselect();
    XFileRequest request;
    for (;;) {
        request.file.clear();
        if (Fdl_XFileInput(request) != 1 || request.file.isEmpty()) break;
        if (Mai_CheckTarget(request.file) == UtlTarget::Again) continue;
        WriteThroughEngine(request.file, [](const char* name) { return Vxi_XFileOut(g_sel.g_levelParts, name); });
        break;
    }
    Cmd_SetEditState(g_cmd.g_editState);
}
