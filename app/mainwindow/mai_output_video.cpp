// Video output: a walk path played frame by frame into an AVI file. The
// perspective area is made the video's size for the recording (by moving
// the splitter's cross or resizing the main window) and everything is put
// back afterwards.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cmath>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/utl_fatal.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_layout.h"
#include "mainwindow/mai_output.h"
#include "mainwindow/main_window.h"
#include "mainwindow/split.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Watches the Esc key while the frames are written: every other input is
// held back, and the key's presses are counted between two polls.
class EscapeWatch : public QObject {
public:
    EscapeWatch() { qApp->installEventFilter(this); }
    ~EscapeWatch() override { qApp->removeEventFilter(this); }

    // Lets the pending events through the filter; true when Esc went down
    // since the last poll (the first poll only clears).
    bool poll() {
        QCoreApplication::processEvents();
        const bool was = pressed_;
        pressed_ = false;
        return was;
    }
    // Waits until the key is up again (a window that loses the focus gets
    // no release: the wait ends then too).
    void waitForRelease() {
        while (down_ && QGuiApplication::focusWindow()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
                down_ = event->type() == QEvent::KeyPress;
                if (down_) pressed_ = true;
            }
            return true;
        }
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

private:
    bool pressed_ = false;
    bool down_ = false;
};

// The main window's layout as it was before the area was made the video's
// size.
struct SavedLayout {
    bool changed = false;
    int16_t splitMode = 4;
    QPoint place;  // of the window's frame, as move() takes it
    QSize size;    // of the window's client area, as resize() takes it
    int crossX = 0, crossY = 0;
};

void SetMode(MainWindow& w, int16_t mode) {
    g_mai.g_splitMode = mode;
    w.applySplitMode(mode);
}

void Settle() { QCoreApplication::processEvents(); }

void ResizeWindow(MainWindow& w, int width, int height) {
    w.resize(width, height);
    Settle();
}

// Cross of the four-area layout that gives the perspective area (the
// upper right pane) w by h pixels.
QPoint FourAreaCross(const Split& s, int w, int h) {
    return QPoint(s.width() - w - s.barWidth() - 1, h + s.barWidth());
}

void ArrangeWithCross(MainWindow& w, QPoint cross) {
    w.split()->setCross(cross.x(), cross.y());
    w.arrangeDrawArea();
}

void KeepOnScreen(MainWindow& w) {
    QScreen* screen = w.screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QRect frame = w.frameGeometry();
    QPoint at = w.pos();
    if (frame.bottom() > room.bottom()) at.ry() -= frame.bottom() - room.bottom();
    if (frame.right() > room.right()) at.rx() -= frame.right() - room.right();
    if (at != w.pos()) w.move(at);
}

// Makes the perspective area w by h pixels: the four-area layout with the
// cross moved when the window has room, else the two-area layout with the
// window's height fitted, else the perspective area alone in a window of
// its size.
void MakeAreaSize(MainWindow& w, int vw, int vh, int overheadW, int overheadV, SavedLayout& saved) {
    DrawArea* pers = w.drawArea(3);
    if (pers->width() == vw && pers->height() == vh) return;
    Split& s = *w.split();
    saved.changed = true;
    saved.splitMode = g_mai.g_splitMode;
    saved.place = w.pos();
    saved.size = w.size();
    saved.crossX = s.crossX();
    saved.crossY = s.crossY();
    const int bar = s.barWidth();
    const bool special = w.isMinimized() || w.isMaximized() || w.isFullScreen();

    if (vw + overheadW < 640 || vh + overheadV < 480) SetMode(w, 4);
    if (g_mai.g_splitMode == 4) {
        const QPoint cross = FourAreaCross(s, vw, vh);
        if (cross.x() - bar > 0 && s.height() - cross.y() - bar - 1 > 0) {
            ArrangeWithCross(w, cross);
            Drw_RedrawView(3);
            return;
        }
        SetMode(w, 5);
    }
    if (g_mai.g_splitMode == 5) {
        const int g = s.width() - vw - bar - 1;
        if (g < bar) {
            SetMode(w, 3);
        } else {
            if (special) {
                SetMode(w, 4);
                ArrangeWithCross(w, FourAreaCross(s, vw, vh));
            } else {
                ResizeWindow(w, w.width(), w.height() + vh - s.height());
                if (s.height() > vh) {
                    SetMode(w, 4);
                    ArrangeWithCross(w, QPoint(g, vh + bar));
                } else {
                    ArrangeWithCross(w, QPoint(g, s.crossY()));
                }
            }
            Drw_RedrawView(3);
            return;
        }
    }
    // The perspective area alone.
    if (special) {
        SetMode(w, 4);
        ArrangeWithCross(w, FourAreaCross(s, vw, vh));
    } else {
        w.arrangeDrawArea();
        ResizeWindow(w, w.width() + vw - s.width(), w.height() + vh - s.height());
        w.arrangeDrawArea();
        if (s.height() > vh) {
            // The window cannot be that low: four areas, the left column
            // reduced to nothing.
            SetMode(w, 4);
            ResizeWindow(w, w.width() + vw + 2 * bar + 1 - s.width(), w.height());
            ArrangeWithCross(w, QPoint(bar, vh + bar));
        }
        KeepOnScreen(w);
    }
    Drw_RedrawView(3);
}

void RestoreLayout(MainWindow& w, const SavedLayout& saved) {
    if (!saved.changed) return;
    SetMode(w, saved.splitMode);
    w.move(saved.place);
    w.split()->setCross(saved.crossX, saved.crossY);
    ResizeWindow(w, saved.size.width(), saved.size.height());
    w.split()->setCross(saved.crossX, saved.crossY);
    w.arrangeDrawArea();
}

// How a recording ended.
enum class Recorded { Whole, NotStarted, Failed };

// Records frames 0..n of the walk path into `temp`: Whole when the
// recording was completed (also after Esc), NotStarted when it was not
// begun (the compression was cancelled, or the engine said why it could
// not start), Failed when a write failed, with the system's reason in
// `error` (0 when it gave none).
Recorded RecordFrames(const AviFileRequest& r, const QString& temp, int& error) {
    error = 0;
    const int32_t rate = static_cast<int32_t>(std::lround(r.framesPerSecond));
    Drw_RedrawView(3);
    const vxb::EnginePath tempName(temp);
    if (!tempName.ok() || rate < 1) return Recorded::Failed;
    if (Vxi_InitAVIRecording(tempName.c_str(), 3, rate) != 0) {
        error = Vxi_GetLastWriteError();
        Vxi_TerminateAVIRecording();
        return error != 0 ? Recorded::Failed : Recorded::NotStarted;
    }
    const long n = std::lround((r.endTime - r.startTime) * r.framesPerSecond);
    const vxb::EngineText viewName(U("現在の視点"));
    EscapeWatch escape;
    escape.poll();
    Vxi_SetupPathAction(r.walkPath);
    for (long i = 0; i <= n; ++i) {
        Cmd_ShowMessage(U("ビデオ出力中 [") + QDir::toNativeSeparators(r.file) + U("] ") + QString::number(i) +
                        u'/' + QString::number(n) + U("フレーム   (ESC で中断)"));
        const double t = r.startTime + static_cast<double>(i) / r.framesPerSecond;
        Vxi_SetDisplayTime(t);
        float eye[3] = {}, dir[3] = {0, 1, 0}, fov = g_mai.g_fieldOfView, roll = 0, distance = 1;
        vxb::EngineString currentName;
        Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, currentName.out());
        Vxi_GetViewByTime(r.walkPath, t, eye, dir, &fov, &roll, &distance);
        Vxi_SetView(0, 0, eye, dir, fov, roll, distance, viewName.c_str());
        if (i == 0) {
            Vxi_CheckProfile(0, 1);
            Vxi_StopAction(0);
        }
        Vxi_CheckSensor(g_sel.g_levelParts, eye, i == 0 ? 1 : 0);
        Vxi_DealWithPathAction(r.walkPath, t);
        Drw_RedrawView(3);
        if (Vxi_WriteAVIFrame(3, static_cast<int32_t>(i)) != 0) {
            error = Vxi_GetLastWriteError();
            Vxi_TerminateAVIRecording();
            return Recorded::Failed;
        }
        if (escape.poll()) {
            escape.waitForRelease();
            break;
        }
    }
    if (Vxi_TerminateAVIRecording() == 0) return Recorded::Whole;
    error = Vxi_GetLastWriteError();
    return Recorded::Failed;
}

}  // namespace

void Mai_WriteAviFile() {
    MainWindow* w = MainWindow::instance();
    if (!w) return;
    const int16_t state = g_cmd.g_editState;
    Cmd_SetEditState(10);
    Utl_ShowCommandHelp(QStringLiteral("AviOutput"));
    if (!Drw_ViewUsable(3)) {
        Plt::ShowMessage(w, U("確認"), U("パース図が表示されていないのでビデオ出力できません。"),
                         Plt::MsgIcon::Critical);
        Cmd_SetEditState(state);
        return;
    }
    Sel_Deselect();
    // What the window needs around the areas, and the largest video that
    // fits on the screen.
    const int toolBar = w->toolBarBandHeight();
    const int modelingBar = w->modelingToolBar() ? w->modelingToolBar()->width() : 0;
    const int overheadV = w->frameGeometry().height() - w->height() + toolBar + w->statusBar()->height();
    const int overheadW = w->frameGeometry().width() - w->width() + modelingBar;
    const QRect screen = w->screen() ? w->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize current = Drw_Host() ? Drw_Host()->areaSize(3) : QSize();

    AviFileRequest request;
    for (;;) {
        request.largestWidth = screen.width() - overheadW;
        request.largestHeight = screen.height() - overheadV;
        request.width = current.width();
        request.height = current.height();
        if (Fdl_AviFileInput(request) != 1 || request.file.isEmpty()) {
            Cmd_SetEditState(state);
            return;
        }
        if (Mai_CheckTarget(request.file) != UtlTarget::Again) break;
    }
    const int16_t showAxes = g_drw.g_showAxes;
    g_drw.g_showAxes = 0;
    Cam_GetView();

    SavedLayout saved;
    MakeAreaSize(*w, request.width, request.height, overheadW, overheadV, saved);

    {
        // The recording goes to a new file beside the video, named and
        // locked as the temporary files that a later write into the folder
        // sweeps when this run is killed on its way; it is removed when it
        // does not become the video.
        UtlFileBeside temp(request.file);
        // A write the system refused is told by the video's name and the
        // cause; the engine's words on anything else.
        UtlEngineBoxesHeld held;
        int error = temp.error();
        const Recorded recorded = temp.path().isEmpty() ? Recorded::Failed : RecordFrames(request, temp.path(), error);
        // The engine's file now stands under the name: held as the one made
        // there was.
        if (recorded == Recorded::Whole) temp.hold();
        // The old video is replaced only by a whole new one.
        if (recorded == Recorded::Whole && temp.commit(error)) {
            held.showKept();
            Plt::ShowMessage(w, U("確認"), U("ビデオ出力が終了しました。"), Plt::MsgIcon::Information);
            Drw_RedrawView(3);
        } else if (recorded != Recorded::NotStarted && (error != 0 || held.texts().isEmpty())) {
            Utl_TargetWriteFailed(w, request.file, error);
        } else {
            held.showKept();
        }
    }

    // The end steps, whatever happened above (the recording's file is gone).
    Cmd_ShowMessage(U("ビデオ出力が終了しました。"));
    Vxi_StopAction(0);
    Cam_SetView();
    g_drw.g_showAxes = showAxes;
    RestoreLayout(*w, saved);
    Cmd_SetEditState(state);
    if (state == 15) w->mainTimer()->start(1);
    Drw_RedrawView(3);
}
