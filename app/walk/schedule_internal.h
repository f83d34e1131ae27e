// Helpers shared by the timeline editor's source files: the view record of
// a walk-path key and the editor's question box.
#ifndef DOMORA2_WALK_SCHEDULE_INTERNAL_H
#define DOMORA2_WALK_SCHEDULE_INTERNAL_H

#include <QString>

#include <cstdint>

#include "platform/message_box.h"
#include "vxeng_api.h"

class QWidget;

namespace sch {

inline QString U(const char* s) { return QString::fromUtf8(s); }

inline constexpr char kCurrentView[] = "現在の視点";

struct ViewRecord {
    float eye[3] = {0, 0, 0}, dir[3] = {0, 1, 0};
    float fov = 40, roll = 0, distance = 0;
    double time = 0;
};

inline bool ReadKey(int32_t lead, int32_t key, ViewRecord& v) {
    return Vxi_GetViewWithTime(lead, key, v.eye, v.dir, &v.fov, &v.roll, &v.distance, &v.time) == 0;
}

inline void WriteKey(int32_t lead, int32_t key, const ViewRecord& v, double time) {
    Vxi_SetViewWithTime(lead, key, v.eye, v.dir, v.fov, v.roll, v.distance, time);
}

// The window the editor's own dialogs belong to.
QWidget* Owner();

// A question box of the editor.
inline Plt::MsgAnswer Ask(QWidget* parent, const QString& text, const QString& caption, Plt::MsgButtons buttons) {
    return Plt::ShowMessage(parent, caption, text, Plt::MsgIcon::Question, buttons,
                            buttons == Plt::MsgButtons::YesNoCancel ? Plt::MsgAnswer::Yes : Plt::MsgAnswer::No);
}

}  // namespace sch

#endif
