/*
 * Drives the status-bar panels through the keyed controls of Ui(). A message goes into the
 * "Message" panel at once, while Cmd_UpdateStatusPanels rebuilds the level caption and the three
 * mode pictures from the edit state passed in. It reads the view modes and the selection from
 * globals, so these have to be up to date before the call.
 */
#include "core/cmd_status.h"

#include <QWidget>

#include "core/app_state.h"
#include "core/control_set.h"
#include "platform/vx_binding.h"

void Cmd_ShowMessage(const QString& text) {
    // Without a bound widget the text is still stored in the control; only the repaint is left
    // out.
    UiControl& panel = Ui()[QStringLiteral("Message")];
    panel.setCaption(text);
    // Visible before a long operation that follows on this thread.
    if (auto* w = qobject_cast<QWidget*>(panel.object())) w->repaint();
}

namespace {

// The file name is joined directly to g_bitmapDir, so the folder has to end in its separator.
void Picture(const char* key, const char* file) { Ui()[QString::fromLatin1(key)].setPicture(g_mai.g_bitmapDir + file); }

void SelectionPicture() {
    Picture("Status1", Ui()[QStringLiteral("OpenWindowMode")].checked() ? "wallhol.bmp" : "select.bmp");
}

// A type outside the table gives nullptr, which the caller takes as "leave the picture alone".
const char* ShapeTypePicture(int32_t type) {
    switch (type) {
    case 0: return "polygon.bmp";
    case 1: return "sphere.bmp";
    case 2: return "cube.bmp";
    case 3: return "cylindr.bmp";
    case 4: return "pole.bmp";
    case 5: return "ring.bmp";
    case 6: return "revolve.bmp";
    case 7: return "pull.bmp";
    case 8: return "sweep.bmp";
    case 9: return "wall.bmp";
    case 10: return "roof.bmp";
    case 99: return "floor.bmp";
    default: return nullptr;
    }
}

}  // namespace

void Cmd_UpdateStatusPanels(int16_t state) {
    UiControl& current = Ui()[QStringLiteral("CurrentParts")];
    current.setAutoSize(true);
    QString levelName;
    // Before the engine has started there is no parts to name.
    if (g_mai.engineStarted) vxb::GetPartsName(g_sel.g_levelParts, &levelName);
    // The number is filled in before the name is appended, so a "%1" inside a name is not
    // replaced. Level 0 with no name gives "(0)".
    current.setCaption(QStringLiteral("(%1)").arg(g_sel.g_levelParts) + levelName);

    UiControl& status2 = Ui()[QStringLiteral("Status2")];
    // Cleared first, so that the name of an earlier selection does not stay in states that show
    // none.
    status2.setAutoSize(false);
    status2.setCaption(QString());

    switch (state) {
    case 0:
    case 15: {
        const int zoom = g_viewModes.g_zoomClickMode;
        if (zoom < 1) {
            if (g_viewModes.g_orthoDragMode == 1) Picture("Status2", "scrol.bmp");
            if (g_viewModes.g_orthoDragMode == 2) Picture("Status2", "camerDrg.bmp");
            if (state == 15) {
                Picture("Status3", "walk.bmp");
            } else {
                // Indexed by g_persDragMode: mode 6 gives zoom.bmp. The gaps at 0, 3 and 7, and
                // values outside the table, leave the Status3 picture as it was.
                static const char* const kPers[] = {nullptr,    "horzv.bmp", "vertv.bmp", nullptr,      "move.bmp",
                                                    "look.bmp", "zoom.bmp",  nullptr,     "rotate3.bmp"};
                int m = g_viewModes.g_persDragMode;
                if (m >= 1 && m <= 8 && kPers[m]) Picture("Status3", kPers[m]);
            }
        } else if (zoom == 1 || zoom == 2) {
            const char* file = zoom == 1 ? "zoomin.bmp" : "zoomout.bmp";
            Picture("Status2", file);
            Picture("Status3", file);
        }
        Picture("Status1", state == 15 ? "walk.bmp" : "Camera1.bmp");
        break;
    }
    case 1:
        SelectionPicture();
        Picture("Status2", "null.bmp");
        Picture("Status3", "null.bmp");
        break;
    case 2:
    case 3:
        SelectionPicture();
        if (g_sel.g_currentParts == -1) {
            Picture("Status2", "null.bmp");
        } else {
            Picture("Status2", "parts_m.bmp");
            status2.setAutoSize(true);
            QString name;
            vxb::GetPartsName(g_sel.g_currentParts, &name);
            status2.setCaption(QStringLiteral("(%1)").arg(g_sel.g_currentParts) + name);
        }
        Picture("Status3", "null.bmp");
        break;
    case 4:
    case 5:
        SelectionPicture();
        // A shape is named by model and shape index together, so one missing index counts as no
        // selection.
        if (g_sel.g_currentModel == -1 || g_sel.g_currentShape == -1) {
            Picture("Status2", "null.bmp");
            Picture("Status3", "null.bmp");
        } else {
            if (const char* file = ShapeTypePicture(g_sel.g_currentShapeType)) Picture("Status2", file);
            status2.setAutoSize(true);
            QString name;
            vxb::GetShapeName(g_sel.g_currentModel, g_sel.g_currentShape, &name);
            status2.setCaption(name);
            Picture("Status3", "null.bmp");
        }
        break;
    case 12:
        Picture("Status1", "select.bmp");
        Picture("Status2", "null.bmp");
        Picture("Status3", "null.bmp");
        break;
    // Other states keep their pictures; only the level caption and the emptied Status2 caption
    // have changed by then.
    default:
        break;
    }
}
