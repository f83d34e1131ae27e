// Importing parts and DXF files as a new parts under the shown level.
#include <QDate>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/utl_readable_file.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_file.h"
#include "core/mai_file_support.h"
#include "core/mai_menus.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "vxeng_api.h"

using fil::BusyCursor;
using fil::U;

namespace {

// The new parts becomes the selection with its own handles.
void SelectNewParts(int32_t parts) {
    g_sel.g_currentParts = parts;
    Vxi_SelectParts(parts);
    Drw_ApplyPartsHandles(parts);
}

void ShowInTree() {
    if (!g_mai.g_levWindowOpen) return;
    if (g_filHooks.addCurrentPartsNodes) g_filHooks.addCurrentPartsNodes();
    if (g_selHooks.markCurrentNodes) g_selHooks.markCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
}

}  // namespace

void Mai_ReadQvFile(const QString& folder, const QString& fileName, int32_t dataOffset) {
    if (!Utl_CheckReadableFile(MainWindow::instance(), folder + fileName)) {
        Cmd_ShowMessage(U(fil::kLoadFailed));
        return;
    }
    BusyCursor busy;
    Cmd_ShowMessage(U(fil::kLoading));
    QString comment;
    int32_t flags = 0;
    int32_t parts = 0;
    parts = fil::ReadIn(fil::SceneFolderOf(folder + fileName), folder + fileName, dataOffset, [&] {
        return Mai_LoadSceneFile(g_sel.g_levelParts, folder + fileName, &comment, dataOffset, &flags);
    });
    if (parts < 0) {
        Drw_RedrawAll();
        Cmd_ShowMessage(U(fil::kLoadFailed));
        return;
    }
    Sel_Deselect();
    SelectNewParts(parts);

    float position[3], rotation[3], size[3];
    if (Vxi_GetPartsOffset(parts, position, rotation, size) == 0) {
        for (int i = 0; i < 3; ++i) position[i] += g_crt.g_allocBasePoint[i];
        Vxi_SetPartsOffset(parts, position, rotation, size);
    }
    // The root of an imported scene file is named after the file.
    QString name;
    if (vxb::GetPartsName(parts, &name) >= 0 && name == U("ルート")) {
        const vxb::EngineText fileStem(vxb::FittingText(fileName.left(qMax<qsizetype>(0, fileName.size() - 4))));
        if (fileStem.ok()) Vxi_SetPartsName(parts, fileStem.c_str());
    }
    g_mai.g_docModified = 1;
    Cmd_SetEditState(2);
    ShowInTree();
    Mai_QueryUnloadedTexture();

    g_sel.g_dragOperation = -1;
    // The file may have brought colours.
    if (g_filHooks.reloadColorList) g_filHooks.reloadColorList();
    Mai_UpdatePalette();
    Cmd_FillPartsLayerCombo();
    fil::SelectPartsLayer(g_sel.g_levelParts);
    Drw_RedrawAllForce();
    busy.release();
    Cmd_ShowMessage(U(fil::kLoadDone));
}

void Mai_ReadQvMenuClick() {
    g_fil.dragFromBrowser = 1;
    Utl_ShowCommandHelp(QStringLiteral("ReadQv"));
    // The browser stays open on top; its OK calls Mai_ReadQvFile.
    QvmFileChoice choice;
    Fdl_QvmFileSelect(choice, 1, 1);
}

void Mai_ReadDxfMenuClick() {
    g_fil.dragFromBrowser = 1;
    Utl_ShowCommandHelp(QStringLiteral("ReadDxf"));
    DxfFileChoice choice;
    if (Fdl_DxfFileSelect(choice) != 1) return;
    if (!Utl_CheckReadableFile(MainWindow::instance(), choice.file)) {
        Cmd_ShowMessage(U(fil::kLoadFailed));
        return;
    }
    Cmd_ShowMessage(U(fil::kLoading));
    BusyCursor busy;

    const vxb::EnginePath file(choice.file);
    int32_t parts = -2400;
    if (file.ok()) {
        vxb::SceneLoadScope loading;
        parts = Vxi_DXFRead(file.c_str(), choice.face, choice.polyline, choice.mesh, choice.unit, g_sel.g_levelParts);
    }
    QString status;
    if (parts < 0) {
        Drw_RedrawAll();
        status = U(fil::kLoadFailed);
    } else {
        // The engine names the parts and its model after the file it read:
        // a file reached through an alias is named as the user chose it.
        if (file.aliased()) Utl_NameAfterFile(parts, choice.file);
        // The selection ends only now: a drawing that cannot be read
        // leaves it as it was.
        Sel_Deselect();
        SelectNewParts(parts);
        // The drawing lands with its box centred on the views' centre,
        // wherever it lies in the file.
        float position[3], rotation[3], size[3], low[3], high[3], centre[3];
        if (Vxi_GetPartsOffset(parts, position, rotation, size) == 0 && Vxi_GetPartsBoundary(parts, 0, low) == 0 &&
            Vxi_GetPartsBoundary(parts, 1, high) == 0 && Vxi_GetTheCenter(centre) == 0) {
            for (int i = 0; i < 3; ++i) position[i] += centre[i] - (low[i] + high[i]) / 2;
            Vxi_SetPartsOffset(parts, position, rotation, size);
        }
        g_mai.g_docModified = 1;
        g_sel.g_dragOperation = -1;
        Cmd_SetEditState(2);
        Drw_RedrawAll();
        ShowInTree();
        status = U(fil::kLoadDone);
    }
    Cmd_ShowMessage(status);
}
