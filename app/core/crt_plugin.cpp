// Plug-in shapes, the shape handle lock and opening the dialog of the
// selection.
#include <QDir>
#include <QFile>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/crt_create.h"
#include "core/edt_editors.h"
#include "core/mai_file_support.h"
#include "core/mai_shared.h"
#include "core/utl_fatal.h"
#include "core/sel_seam.h"
#include "core/sel_selection.h"
#include "core/mai_work_folder.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "platform/process_runner.h"
#include "vxeng_api.h"

namespace {

// Reads a plug-in's script into a shape (Vxi_LoadPluginScript); the parts
// files it names are read in as every parts file is.
int32_t LoadPluginScript(int32_t parts, int32_t model, int32_t shape, const QString& path) {
    using F = int32_t (*)(int32_t, int32_t, int32_t, const char*, int32_t);
    auto f = reinterpret_cast<F>(vxb::EngineProc("Vxi_LoadPluginScript"));
    const vxb::EnginePath file(path);
    if (!f || !file.ok()) return vxb::kNotInEngine;
    vxb::SceneLoadScope loading;
    const fil::ScriptPartsFiles partsFiles;
    return f(parts, model, shape, file.c_str(), 0);
}

// Makes the plug-in shape from a fresh script; false when it cannot be read
// (nothing is left behind then).
bool MakePluginShape(const CrtHooks::PluginChoice& choice, const QString& script, const QString& params) {
    const int32_t model = Crt_LevelModel();
    if (model < 0) return false;
    const int32_t shape = Vxi_CreateShape(model, 11);
    if (shape < 0 || LoadPluginScript(g_sel.g_levelParts, model, shape, script) < 0) {
        if (shape >= 0) Vxi_DeleteShape(model, shape);
        if (g_crt.g_modelPreexisted == 0) {
            Vxi_DivorceModel(g_sel.g_levelParts);
            Vxi_DeleteModel(model);
        }
        return false;
    }
    g_sel.g_currentModel = model;
    g_sel.g_currentShapeType = 11;
    g_sel.g_currentShape = shape;
    const vxb::EngineText name(choice.name), program(choice.program);
    const vxb::EnginePath paramFile(params);
    Vxi_SetPlugin(model, shape, choice.id, name.ok() ? name.c_str() : nullptr, program.ok() ? program.c_str() : nullptr,
                  paramFile.ok() ? paramFile.c_str() : nullptr);
    g_crt.g_shapeJustCreated = 1;
    Vxi_SelectShape(model, shape);
    Sel_ApplyShapeHandles(model, shape);
    g_sel.g_dragOperation = -1;
    g_mai.g_docModified = 1;
    return true;
}

}  // namespace

void Mai_PluginModelCreate() {
    const int16_t before = g_cmd.g_editState;
    bool unreadable = false;
    std::optional<CrtHooks::PluginChoice> choice;
    if (g_crtHooks.pluginSelect) choice = g_crtHooks.pluginSelect();
    const QString work = choice ? Mai_WorkFolder() : QString();
    if (choice && !work.isEmpty()) {
        const QString script = work + QStringLiteral("~QVPLG.QVS");
        const QString params = work + QStringLiteral("~QVPLG.QVP");
        const QString other = work + QStringLiteral("~QVPLG.QVO");
        // The files of an earlier run must not be taken for this run's
        // result: each is removed first, and the run is not made when one
        // cannot be.
        bool clean = true;
        for (const QString& f : {script, params, other})
            if (QFile::exists(f) && !QFile::remove(f)) clean = false;
        if (clean) {
            Plt::ProcessRequest request;
            request.program = choice->program;
            request.arguments = {QDir::toNativeSeparators(script), QDir::toNativeSeparators(params),
                                 QDir::toNativeSeparators(other)};
            request.workingDirectory = work;
            const Plt::ProcessResult result = Plt::Processes().runAndWait(request);
            if (result.ok() && QFile::exists(script)) {
                UtlEngineBoxesHeld engineSaid;
                unreadable = !MakePluginShape(*choice, script, params);
                if (!unreadable)
                    engineSaid.showKept();
                else
                    engineSaid.showKeptOr(QStringLiteral("プラグイン「") + choice->name +
                                          QStringLiteral("」が書いた形状のファイルは壊れているか途中で切れているため、"
                                                         "読み込めません。\n") +
                                          QDir::toNativeSeparators(script));
            }
        }
    }
    // A shape that could not be read leaves the program as it was.
    if (unreadable) {
        Cmd_ShowMessage(QString::fromUtf8(fil::kLoadFailed));
        Cmd_SetEditState(before);
        selseam::RedrawAll();
        return;
    }
    Cmd_SetEditState(4);
    selseam::RedrawAll();
}

void Mai_AllocateObject(int32_t, int32_t model, int32_t shape, int32_t shapeType) {
    // The placement and shape dialogs open through the hook; without them
    // the selection stays as it is.
    if (model == -1 || shape == -1) {
        const bool shown = g_crtHooks.showPartsDialog ? g_crtHooks.showPartsDialog()
                                                      : g_crtHooks.showShapeDialog && g_crtHooks.showShapeDialog(-1);
        if (shown) {
            Edt_Open(EdtEditor::Placement, 3);
            g_sel.g_openPartsDialog = 1;
        }
        return;
    }
    if (!g_crtHooks.showShapeDialog || !g_crtHooks.showShapeDialog(static_cast<int16_t>(shapeType))) return;
    Edt_Open(EdtEditor::Shape, 5);
    g_crt.g_shapeJustCreated = 0;
    g_crt.g_modelPreexisted = 1;
    g_sel.g_openShapeDialog = static_cast<int16_t>(shapeType);
}

int16_t Crt_IsShapeHandleLocked() {
    int32_t a = 7, b = 7, c = 7;
    if (Vxi_GetShapeHandleControlSW(g_sel.g_currentModel, g_sel.g_currentShape, &a, &b, &c) < 0) return 0;
    return a == 0 && b == 0 && c == 0 ? 1 : 0;
}

void Crt_SetShapeHandleLock(int16_t lock) {
    const int32_t v = lock == 1 ? 0 : 7;
    Vxi_SetShapeHandleControlSW(g_sel.g_currentModel, g_sel.g_currentShape, v, v, v);
    Sel_ApplyShapeHandles(g_sel.g_currentModel, g_sel.g_currentShape);
}
