// Marks the main program draws over the engine's picture of a drawing area
// (rubber bands, eye marks, routes, titles, the measuring line). Colours are
// 0x00BBGGRR. The exclusive-or pen combines the colour with what is there,
// so a mark drawn twice is gone again; the copy pen paints over.
//
// On X11 the marks go straight onto the area's window with an X graphics
// context (after the engine's swap, on the display connection the engine
// shares); elsewhere (the offscreen platform) into the picture the area
// shows.
#ifndef DOMORA2_PLATFORM_OVERLAY_PAINTER_H
#define DOMORA2_PLATFORM_OVERLAY_PAINTER_H

#include <QFont>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QImage;

namespace Plt {

enum class PenMode { Copy, Xor };

class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
    // One-pixel line from a to b, both ends included.
    virtual void line(QPointF a, QPointF b, uint32_t colour, PenMode mode) = 0;
    virtual void circle(QPointF centre, double radius, uint32_t colour, PenMode mode) = 0;
    // The outline of the rectangle with corners a and b.
    virtual void box(QPointF a, QPointF b, uint32_t colour, PenMode mode) = 0;
    // Text with its top left corner at `at`, copy pen, no background.
    virtual void text(QPointF at, const QString& text, uint32_t colour, const QFont& font) = 0;
    // Makes what was drawn visible.
    virtual void flush() {}
};

// Width and height of a text in a font, pixels.
QSize TextExtent(const QString& text, const QFont& font);
// The font of the area marks: the program's sans serif in `points`.
QFont MarkFont(int points, bool bold);

// Into an image (format RGB32); `changed` runs after each mark.
std::unique_ptr<OverlayPainter> MakeImagePainter(QImage* image, std::function<void()> changed);
// Onto an X11 window of Qt's display; null when the platform is not X11.
std::unique_ptr<OverlayPainter> MakeWindowPainter(uint64_t window);

}  // namespace Plt

#endif
