/*
 * Chooses pointer files from the view modes and the edit state and puts them on the area widgets.
 * Drw_SetViewCursor stores the files in g_drw and marks the shown pointers as out of date;
 * Drw_ApplyAreaPointer later asks Drw_AreaPointerFile for the right one and loads it only when
 * needed. The check marks of the new-shape menu are handled separately from the shape code.
 */
#include "core/drw_mode_menu.h"

#include "core/app_state.h"
#include "core/control_set.h"
#include "platform/pictures.h"

#include <QWidget>

void Drw_SetViewCursor() {
    const QString& dir = g_mai.g_bitmapDir;
    // A zoom click mode outranks the drag modes and gives both kinds of area the same pointer.
    if (g_viewModes.g_zoomClickMode == 1 || g_viewModes.g_zoomClickMode == 2) {
        QString file = dir + (g_viewModes.g_zoomClickMode == 1 ? "Zoomin.ico" : "Zoomout.ico");
        g_drw.g_orthoCursorFile = file;
        g_drw.g_persCursorFile = file;
    } else if (g_viewModes.g_zoomClickMode == 0) {
        switch (g_viewModes.g_orthoDragMode) {
        case 1: g_drw.g_orthoCursorFile = dir + "scroll.ico"; break;
        case 2: g_drw.g_orthoCursorFile = dir + "camerdrg.ico"; break;
        // A drag mode without a pointer of its own keeps the file chosen before.
        default: break;
        }
        static const char* const kPers[] = {nullptr,    "HorzV.ico", "VertV.ico", "Rotate.ico", "Move.ico",
                                            "Look.ico", "Zoom.ico",  "Bank.ico",  "Rotate3.ico"};
        int m = g_viewModes.g_persDragMode;
        // Entry 0 is null and must not be appended, hence the lower bound.
        if (m >= 1 && m <= 8) g_drw.g_persCursorFile = dir + kPers[m];
    }
    // Makes the next Drw_ApplyAreaPointer load its pointer even if the file name is unchanged.
    g_drw.g_areaPointerKind = QStringLiteral("-1");
}

void Drw_CheckModeMenu(int32_t shapeCode) {
    // Entry 11 is only enabled or disabled here, so clearing stops at 10.
    for (int i = 0; i <= 10; ++i) Ui()[Ctl("ModelCreate", i)].setChecked(false);
    Ui()[Ctl("ModelCreate", 11)].setEnabled(g_mai.g_pluginMenuShow != 0);
    int entry = -1;
    switch (shapeCode) {
    case 99: entry = 0; break;
    case 9: entry = 1; break;
    case 10: entry = 2; break;
    // Shape kinds follow slab, wall and roof in the menu: code 1 is entry 3 and code 8 is entry
    // 10.
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: entry = shapeCode + 2; break;
    default: break;
    }
    if (entry >= 0) Ui()[Ctl("ModelCreate", entry)].setChecked(true);
}

QString Drw_AreaPointerFile(int area, bool overAction) {
    const int16_t state = g_cmd.g_editState;
    const QString& dir = g_mai.g_bitmapDir;
    const bool pers = area == 3;
    // Measuring is tested first, so it wins when the wall-hole mode is checked too.
    if (state == 19) return dir + QStringLiteral("dragmesr.ico");
    if (Ui()[QStringLiteral("OpenWindowMode")].checked()) return dir + QStringLiteral("dragwlhl.ico");
    switch (state) {
    case 0:
    case 14: return pers ? g_drw.g_persCursorFile : g_drw.g_orthoCursorFile;
    case 15:
        if (!pers) return g_drw.g_orthoCursorFile;
        return overAction ? dir + QStringLiteral("select.cur") : QString();
    case 12: return g_drw.g_createCursorFile;
    default: return QString();
    }
}

void Drw_ApplyAreaPointer(int area, QWidget* widget, bool overAction) {
    if (!widget) return;
    const QString file = Drw_AreaPointerFile(area, overAction);
    // Each area remembers the file it shows, so that a new choice reaches
    // every area at its next move, the one under the pointer too.
    if (g_drw.g_areaPointerKind != QLatin1String("-1") && widget->property("vxPointerFile").toString() == file &&
        widget->property("vxPointerSet").toBool())
        return;
    if (file.isEmpty())
        widget->unsetCursor();
    else
        widget->setCursor(Plt::LoadPointer(file));
    widget->setProperty("vxPointerFile", file);
    // An empty file name is a valid choice, so this flag tells a widget already given the standard
    // arrow from one not handled yet.
    widget->setProperty("vxPointerSet", true);
    g_drw.g_areaPointerKind = area == 3 ? QStringLiteral("3") : QStringLiteral("4");
}
