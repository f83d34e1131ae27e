#include "mainwindow/draw_area.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <QResizeEvent>

#include "core/vx_binding.h"
#include "vxeng_api.h"

DrawArea::DrawArea(int area, QWidget* parent)
    : QWidget(parent), area_(area), onWindow_(QGuiApplication::platformName() == QLatin1String("xcb")) {
    setObjectName(QStringLiteral("DrawAreaPicture_%1").arg(area));
    setMinimumSize(1, 1);
    if (onWindow_) {
        // The engine owns what the window shows.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
}

DrawArea::~DrawArea() { release(); }

QSize DrawArea::deviceSize() const {
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

QPaintEngine* DrawArea::paintEngine() const { return onWindow_ ? nullptr : QWidget::paintEngine(); }

void DrawArea::bind() {
    if (bound_) return;
    if (onWindow_) {
        if (!vxb::HandQtDisplayToEngine()) return;
        const WId id = winId();
        // Released before the window goes away.
        if (QWindow* w = windowHandle()) w->installEventFilter(this);
        bindResult_ = Vxi_InitDraw(static_cast<uint64_t>(id), area_);
    } else {
        const QSize size = deviceSize();
        if (size.width() < 1 || size.height() < 1) return;
        bindResult_ = Vxi_InitDrawOffscreen(area_, size.width(), size.height());
    }
    bound_ = bindResult_ >= 0;
}

void DrawArea::release() {
    if (!bound_) return;
    Vxi_ReleaseArea(area_);
    bound_ = false;
}

int32_t DrawArea::redraw() {
    bind();
    if (!bound_) return bindResult_ < 0 && bindResult_ != INT32_MIN ? bindResult_ : -1801;
    int32_t r = vxb::Draw(area_);
    if (!onWindow_) {
        readPicture();
        update();
    }
    return r;
}

void DrawArea::readPicture() {
    const QSize size = deviceSize();
    QImage image(size, QImage::Format_RGBA8888);
    VxArray pixels{4, size.width() * size.height(), image.bits()};
    if (image.isNull() || image.bytesPerLine() != size.width() * 4 ||
        Vxi_ReadPixels(area_, 0, 0, size.width(), size.height(), &pixels) < 0)
        return;
    image.setDevicePixelRatio(devicePixelRatioF());
    picture_ = image;
}

void DrawArea::paintEvent(QPaintEvent*) {
    if (onWindow_) {
        bind();
        if (bound_) vxb::Draw(area_);
        return;
    }
    if (picture_.isNull() || picture_.size() != deviceSize()) {
        bind();
        if (bound_) {
            vxb::Draw(area_);
            readPicture();
        }
    }
    QPainter p(this);
    if (picture_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(QPoint(0, 0), picture_);
}

void DrawArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = deviceSize();
    if (bound_ && size.width() >= 1 && size.height() >= 1) Vxi_ResizeArea(area_, size.width(), size.height());
    else bind();
}

void DrawArea::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    bind();
}

bool DrawArea::eventFilter(QObject* watched, QEvent* event) {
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
        if (isVisible()) bind();
    }
    return QWidget::event(event);
}
