#include "mainwindow/draw_area.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <QResizeEvent>

#include "core/app_state.h"
#include "core/drw_mode_menu.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_clicks.h"
#include "dialogs/tool_tip_form.h"
#include "platform/overlay_painter.h"
#include "vxeng_api.h"

namespace {
// The perspective area of the main window, while it exists.
DrawArea* g_perspectiveArea = nullptr;
}  // namespace

DrawArea::DrawArea(int area, QWidget* parent)
    : QWidget(parent), area_(area), onWindow_(QGuiApplication::platformName() == QLatin1String("xcb")) {
    setObjectName(QStringLiteral("DrawAreaPicture_%1").arg(area));
    if (area == 3) g_perspectiveArea = this;
    setMinimumSize(1, 1);
    setMouseTracking(true);
    if (onWindow_) {
        // The engine owns what the window shows.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
}

DrawArea::~DrawArea() {
    release();
    if (g_perspectiveArea == this) g_perspectiveArea = nullptr;
}

QSize DrawArea::deviceSize() const {
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

QPaintEngine* DrawArea::paintEngine() const { return onWindow_ ? nullptr : QWidget::paintEngine(); }

void DrawArea::bind() {
    if (bound_) return;
    // Binding an area sets the engine's shading mode for it (the
    // perspective shaded, the others not), as when all four were bound at
    // start-up with the perspective last. An area bound once the
    // perspective is (an area first shown later, a new window) keeps the
    // mode the menu shows.
    int32_t kept = -1;
    if (everBound_ || (g_perspectiveArea && g_perspectiveArea->bound_)) Vxi_GetShadingMode(&kept);
    if (onWindow_) {
        if (!vxb::HandQtDisplayToEngine()) return;
        const WId id = winId();
        // Released before the window goes away.
        if (QWindow* w = windowHandle()) w->installEventFilter(this);
        bindResult_ = Vxi_InitDraw(static_cast<uint64_t>(id), area_);
        // The engine takes the size the X window has now, which lags behind
        // the widget's until Qt configures the window; resizes that came
        // before the bind were not passed on, so pass the size here.
        const QSize size = deviceSize();
        if (bindResult_ >= 0 && size.width() >= 1 && size.height() >= 1)
            Vxi_ResizeArea(area_, size.width(), size.height());
    } else {
        const QSize size = deviceSize();
        if (size.width() < 1 || size.height() < 1) return;
        bindResult_ = Vxi_InitDrawOffscreen(area_, size.width(), size.height());
    }
    bound_ = bindResult_ >= 0;
    if (bound_) {
        everBound_ = true;
        if (kept >= 0) Vxi_SetShadingMode(kept);
    }
    frameShown_ = false;
}

// On a window, an area other than the perspective binds at its first frame
// while the shown perspective area has not drawn its first one: the
// perspective's context is the one the first frame waits for.
bool DrawArea::bindWaits() const {
    return onWindow_ && area_ != 3 && !everBound_ && g_perspectiveArea && !g_perspectiveArea->isHidden() &&
           !g_perspectiveArea->everDrawn_;
}

void DrawArea::release() {
    overlay_.reset();
    if (!bound_) return;
    Vxi_ReleaseArea(area_);
    bound_ = false;
}

int32_t DrawArea::redraw() {
    bind();
    if (!bound_) return bindResult_ < 0 && bindResult_ != INT32_MIN ? bindResult_ : -1801;
    const int32_t r = vxb::Draw(area_);
    frameShown_ = onWindow_;
    everDrawn_ = true;
    if (!onWindow_) {
        readPicture();
        if (!painting_) update();
    }
    return r;
}

void DrawArea::repaintIfLost() {
    if (onWindow_ ? !frameShown_ : picture_.isNull()) update();
}

Plt::OverlayPainter* DrawArea::overlay() {
    if (!overlay_) {
        if (onWindow_) {
            if (bound_) overlay_ = Plt::MakeWindowPainter(static_cast<uint64_t>(winId()));
        } else {
            overlay_ = Plt::MakeImagePainter(&picture_, [this] {
                if (!painting_) update();
            });
        }
    }
    return overlay_.get();
}

void DrawArea::readPicture() {
    const QSize size = deviceSize();
    QImage image(size, QImage::Format_RGBA8888);
    VxArray pixels{4, size.width() * size.height(), image.bits()};
    if (image.isNull() || image.bytesPerLine() != size.width() * 4 ||
        Vxi_ReadPixels(area_, 0, 0, size.width(), size.height(), &pixels) < 0)
        return;
    // Marks combine with the picture by raster operations, which want a
    // 32-bit RGB picture.
    picture_ = image.convertToFormat(QImage::Format_RGB32);
}

void DrawArea::paintEvent(QPaintEvent*) {
    // Paints wait while the areas are laid out, a button is held in one or
    // the file the program was started with loads (its scene is the first
    // frame the areas show, not the empty one before it).
    const bool held = g_mai.arrangingAreas != 0 || g_drw.g_buttonHeld != 0 || g_mai.loadingStartFile != 0;
    painting_ = true;
    if (onWindow_) {
        if (!held && !frameShown_) Drw_RedrawView(static_cast<int16_t>(area_));
        painting_ = false;
        return;
    }
    if (!held && (picture_.isNull() || picture_.size() != deviceSize())) Drw_RedrawView(static_cast<int16_t>(area_));
    painting_ = false;
    QPainter p(this);
    if (picture_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    QImage shown = picture_;
    shown.setDevicePixelRatio(devicePixelRatioF());
    p.drawImage(QPoint(0, 0), shown);
}

void DrawArea::mouseMoveEvent(QMouseEvent* event) {
    // The pointer over an area clears a tool tip and takes the pointer of
    // the current view operation.
    ToolTipForm::instance().setShowFlag(0);
    // In walk-through the perspective area shows the action pointer over
    // an object that starts an action or opens a linked file.
    bool overAction = false;
    if (area_ == 3 && g_cmd.g_editState == 15 && !(event->buttons() & Qt::RightButton)) {
        const qreal ratio = devicePixelRatioF();
        overAction = Mai_HoverAction(static_cast<float>(event->position().x() * ratio),
                                     static_cast<float>(event->position().y() * ratio));
    }
    Drw_ApplyAreaPointer(area_, this, overAction);
    QWidget::mouseMoveEvent(event);
}

void DrawArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frameShown_ = false;
    const QSize size = deviceSize();
    if (bound_ && size.width() >= 1 && size.height() >= 1) Vxi_ResizeArea(area_, size.width(), size.height());
    else if (!bindWaits()) bind();
}

void DrawArea::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!bindWaits()) bind();
}

bool DrawArea::eventFilter(QObject* watched, QEvent* event) {
    // The window system lost (part of) the window's picture.
    if (event->type() == QEvent::Expose) frameShown_ = false;
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        release();
    return QWidget::eventFilter(watched, event);
}

bool DrawArea::event(QEvent* event) {
    // A new native window: the old one is gone, bind the new one.
    if (event->type() == QEvent::WinIdChange && onWindow_) {
        release();
        if (isVisible() && !bindWaits()) bind();
    }
    return QWidget::event(event);
}
