/*
 * Draws one-pixel lines, circles and boxes, and text, over a picture through one interface with
 * two back ends: QPainter on a QImage, and Xlib requests on an X window. Points are rounded to
 * whole pixels and colours arrive with red in the low byte. Shapes either replace what is there or
 * are XORed with it, so the same shape drawn twice in Xor mode vanishes again; text always
 * replaces. The image painter reports each drawing through its callback, while the window
 * painter's requests may wait in Xlib's buffer until flush().
 */
#include "platform/overlay_painter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QVector>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

// Xlib's macros (None, Bool, Status ...) stay below every Qt header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Plt {

namespace {

// Red is the low byte: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor ColourOf(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// The pixels a text covers (its own ink, no background), relative to its
// top left corner.
QVector<QPoint> TextPixels(const QString& text, const QFont& font) {
    const QSize extent = TextExtent(text, font);
    QVector<QPoint> pixels;
    // An empty text has width 0; a painter could not open on the null image that size would make.
    if (extent.isEmpty()) return pixels;
    QImage ink(extent, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter p(&ink);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(0, 0), extent), Qt::AlignLeft | Qt::AlignTop, text);
    }
    for (int y = 0; y < ink.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        // Antialiased edges become on or off at half coverage, as the X points drawn from this
        // list share one solid colour.
        for (int x = 0; x < ink.width(); ++x)
            if (qAlpha(row[x]) >= 128) pixels.append(QPoint(x, y));
    }
    return pixels;
}

// Borrows the image, which must outlive the painter. With a null pointer or a null image nothing
// is drawn and the callback is not called.
class ImagePainter : public OverlayPainter {
public:
    ImagePainter(QImage* image, std::function<void()> changed) : image_(image), changed_(std::move(changed)) {}

    void line(QPointF a, QPointF b, uint32_t colour, PenMode mode) override {
        draw(colour, mode, [&](QPainter& p) {
            // A one-pixel line covers both its ends, each pixel once.
            if (a.toPoint() == b.toPoint())
                p.drawPoint(a.toPoint());
            else
                p.drawLine(a.toPoint(), b.toPoint());
        });
    }
    void circle(QPointF centre, double radius, uint32_t colour, PenMode mode) override {
        draw(colour, mode, [&](QPainter& p) { p.drawEllipse(centre.toPoint(), qRound(radius), qRound(radius)); });
    }
    void box(QPointF a, QPointF b, uint32_t colour, PenMode mode) override {
        const QPoint p0 = a.toPoint(), p1 = b.toPoint();
        draw(colour, mode, [&](QPainter& p) { p.drawRect(QRect(p0, QSize(p1.x() - p0.x(), p1.y() - p0.y())).normalized()); });
    }
    // `at` is the top left corner of the text, not its baseline.
    void text(QPointF at, const QString& text, uint32_t colour, const QFont& font) override {
        if (!Usable()) return;
        {
            QPainter p(image_);
            p.setFont(font);
            p.setPen(ColourOf(colour));
            p.drawText(QRect(at.toPoint(), TextExtent(text, font)), Qt::AlignLeft | Qt::AlignTop, text);
        }
        if (changed_) changed_();
    }

private:
    bool Usable() const { return image_ && !image_->isNull(); }

    // Runs `how` with the pen set up. The inner block ends the QPainter before the callback runs,
    // so the callback finds the drawing finished and may open a painter on the image itself.
    template <typename F>
    void draw(uint32_t colour, PenMode mode, F&& how) {
        if (!Usable()) return;
        {
            QPainter p(image_);
            p.setRenderHint(QPainter::Antialiasing, false);
            // A red byte of 0x12 under pure red turns into 0xED, and the same stroke again brings
            // back 0x12.
            if (mode == PenMode::Xor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            QPen pen(ColourOf(colour));
            pen.setWidth(0);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            how(p);
        }
        if (changed_) changed_();
    }

    QImage* image_;
    std::function<void()> changed_;
};

// Owns only its graphics context; the display connection and the window must outlive it. If the
// window's attributes can't be read, the 8-bit default masks stay.
class WindowPainter : public OverlayPainter {
public:
    WindowPainter(Display* display, ::Window window) : display_(display), window_(window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window_, &attributes) && attributes.visual) {
            redMask_ = attributes.visual->red_mask;
            greenMask_ = attributes.visual->green_mask;
            blueMask_ = attributes.visual->blue_mask;
        }
        // A new context has line width 0, which the one-pixel strokes below rely on.
        gc_ = XCreateGC(display_, window_, 0, nullptr);
    }
    ~WindowPainter() override {
        if (gc_) XFreeGC(display_, gc_);
    }

    void line(QPointF a, QPointF b, uint32_t colour, PenMode mode) override {
        if (!pen(colour, mode)) return;
        const QPoint p = a.toPoint(), q = b.toPoint();
        // X leaves out a line's last pixel only for wide lines; a zero-width
        // line covers both ends.
        XDrawLine(display_, window_, gc_, p.x(), p.y(), q.x(), q.y());
    }
    void circle(QPointF centre, double radius, uint32_t colour, PenMode mode) override {
        if (!pen(colour, mode)) return;
        const int r = qRound(radius);
        const QPoint c = centre.toPoint();
        // X takes the bounding square and angles in 64ths of a degree: centre (50, 50) with radius
        // 10 gives corner (40, 40) and size 20.
        XDrawArc(display_, window_, gc_, c.x() - r, c.y() - r, static_cast<unsigned>(2 * r),
                 static_cast<unsigned>(2 * r), 0, 360 * 64);
    }
    void box(QPointF a, QPointF b, uint32_t colour, PenMode mode) override {
        if (!pen(colour, mode)) return;
        const QPoint p0 = a.toPoint(), p1 = b.toPoint();
        // X needs the upper left corner and unsigned sizes, whichever way the corners were given:
        // (30, 10) to (10, 25) becomes corner (10, 10), 20 by 15.
        XDrawRectangle(display_, window_, gc_, qMin(p0.x(), p1.x()), qMin(p0.y(), p1.y()),
                       static_cast<unsigned>(qAbs(p1.x() - p0.x())), static_cast<unsigned>(qAbs(p1.y() - p0.y())));
    }
    void text(QPointF at, const QString& text, uint32_t colour, const QFont& font) override {
        if (!pen(colour, PenMode::Copy)) return;
        // Drawn as the pixels Qt's text engine inks, so that every script
        // the program's fonts hold shows without X core fonts.
        const QVector<QPoint> ink = TextPixels(text, font);
        std::vector<XPoint> points;
        points.reserve(static_cast<std::size_t>(ink.size()));
        const QPoint origin = at.toPoint();
        for (const QPoint& p : ink)
            points.push_back({static_cast<short>(origin.x() + p.x()), static_cast<short>(origin.y() + p.y())});
        if (!points.empty())
            XDrawPoints(display_, window_, gc_, points.data(), static_cast<int>(points.size()), CoordModeOrigin);
    }
    void flush() override { XFlush(display_); }

private:
    // Spreads an 8-bit value over the bits of a channel mask, rounding to nearest. With mask
    // 0xF800 the shift is 11 and the top value 31, so 128 becomes 16, placed as 0x8000. A zero
    // mask must leave early, since the search for its lowest set bit would not end.
    static unsigned long Scale(uint32_t value, unsigned long mask) {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long top = mask >> shift;
        return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
    }
    // Sets mode and colour before each drawing, because the context keeps those of the previous
    // call. False without a context, and the caller then draws nothing.
    bool pen(uint32_t colour, PenMode mode) {
        if (!gc_) return false;
        const unsigned long pixel = Scale(colour & 0xFF, redMask_) | Scale((colour >> 8) & 0xFF, greenMask_) |
                                    Scale((colour >> 16) & 0xFF, blueMask_);
        XSetFunction(display_, gc_, mode == PenMode::Xor ? GXxor : GXcopy);
        XSetForeground(display_, gc_, pixel);
        return true;
    }

    Display* display_;
    ::Window window_;
    GC gc_ = nullptr;
    unsigned long redMask_ = 0xFF0000, greenMask_ = 0x00FF00, blueMask_ = 0x0000FF;
};

}  // namespace

// The height depends on the font alone, so an empty text still has one but its width is 0.
QSize TextExtent(const QString& text, const QFont& font) {
    const QFontMetrics m(font);
    return QSize(m.horizontalAdvance(text), m.height());
}

QFont MarkFont(int points, bool bold) {
    QFont font(QGuiApplication::font());
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

std::unique_ptr<OverlayPainter> MakeImagePainter(QImage* image, std::function<void()> changed) {
    return std::make_unique<ImagePainter>(image, std::move(changed));
}

// Null unless Qt runs on X11 and the window id is not 0, so callers must check the result. The
// painter shares Qt's own display connection and must not be used after the application object is
// gone.
std::unique_ptr<OverlayPainter> MakeWindowPainter(uint64_t window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window) return nullptr;
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return nullptr;
    return std::make_unique<WindowPainter>(x11->display(), static_cast<::Window>(window));
#else
    return nullptr;
#endif
}

}  // namespace Plt
