// The open viewpoint dialog follows the camera: after a camera drag in the
// drawing areas its fields show the current view.
#include <QLineEdit>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cam_drag.h"
#include "core/utl_input.h"
#include "walk/viw_easy_form.h"
#include "walk/viw_numeric_form.h"
#include "walk/viw_views.h"
#include "vxeng_api.h"

// Serves whichever of the two dialogs the mode names, provided its form exists. If the view cannot
// be read, the function returns before it touches a field.
void Cam_RefreshViewDialog() {
    const QString angle = QStringLiteral("#####0.00");
    const QString& length = g_mai.g_numberFormat;
    if (g_viewModes.g_viewDialogMode == 1 && g_viw.numericForm) {
        Viw_NumericForm* form = g_viw.numericForm;
        CamView v;
        if (Cam_ReadView(0, 0, v) < 0) return;
        form->setViewData(v.eye[0], v.eye[1], v.eye[2], v.direction[0], v.direction[1], v.direction[2],
                          v.fieldOfView, v.roll, v.distance);
        for (int k = 0; k < 3; ++k) {
            form->viewDataText(k)->setText(Utl_FormatNumber(v.eye[k], length));
            // Boxes 3 to 5 show the point looked at, not the direction: eye 100, direction 0.6 and
            // distance 50 give 130.
            form->viewDataText(3 + k)->setText(Utl_FormatNumber(v.eye[k] + v.direction[k] * v.distance, length));
        }
        form->viewDataText(6)->setText(Utl_FormatNumber(v.fieldOfView, angle));
        form->viewDataText(7)->setText(Utl_FormatNumber(v.roll, angle));
    } else if (g_viewModes.g_viewDialogMode == 2 && g_viw.easyForm) {
        Viw_EasyForm* form = g_viw.easyForm;
        ViwAngleView a;
        if (Vxi_GetView2(0, 0, &a.elevation, &a.direction, a.target, &a.fieldOfView, &a.tilt, &a.distance,
                         nullptr) < 0)
            return;
        // The form gets the unrounded numbers; the boxes below get formatted text, lengths in the
        // user's number format and angles with two decimals.
        form->setViewData(a.elevation, a.direction, a.target[0], a.target[1], a.target[2], a.fieldOfView, a.tilt,
                          a.distance);
        form->drawElevation(a.elevation);
        // The drawing takes directions above 180 as negative angles, so 270 becomes -90 while 180
        // stays. setViewData above gets the angle as it was read.
        form->drawDirection(a.direction > 180 ? a.direction - 360 : a.direction);
        for (int k = 0; k < 3; ++k) form->viewDataText(k)->setText(Utl_FormatNumber(a.target[k], length));
        form->viewDataText(3)->setText(Utl_FormatNumber(a.distance, length));
        form->viewDataText(4)->setText(Utl_FormatNumber(a.fieldOfView, angle));
        form->viewDataText(5)->setText(Utl_FormatNumber(a.tilt, angle));
    }
}
