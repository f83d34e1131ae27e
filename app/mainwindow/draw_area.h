// One of the four drawing areas (0 front, 1 side, 2 top, 3 perspective).
// On X11 it is a native window that the engine draws into with GLX; on any
// other platform (the offscreen one of the tests) the engine draws an
// offscreen picture that the area paints. Either way a paint of the toolkit
// draws a frame only when the area has none to show: on a window after the
// window system exposed it or its size changed, offscreen while the picture
// is missing or of another size. Changes of the scene are drawn by the
// redraw road (core/drw_redraw.h).
#ifndef DOMORA2_MAINWINDOW_DRAW_AREA_H
#define DOMORA2_MAINWINDOW_DRAW_AREA_H

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Plt {
class OverlayPainter;
}

class DrawArea : public QWidget {
    Q_OBJECT
public:
    DrawArea(int area, QWidget* parent = nullptr);
    ~DrawArea() override;

    int area() const { return area_; }
    bool onWindow() const { return onWindow_; }
    // The result of binding the area to the engine (the window id on X11, 0
    // offscreen), a negative code when that failed, INT32_MIN before.
    int32_t bindResult() const { return bindResult_; }
    bool bound() const { return bound_; }
    // Size in device pixels.
    QSize deviceSize() const;
    // Draws one frame now and shows it; the engine's result.
    int32_t redraw();
    // Asks for a paint when the area shows no frame of the engine's: its
    // window was exposed while nothing could be drawn.
    void repaintIfLost();
    // Draws over the frame on show (null before the area has one).
    Plt::OverlayPainter* overlay();
    // The picture last painted offscreen, with the marks drawn over it.
    const QImage& picture() const { return picture_; }

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind();
    bool bindWaits() const;
    void release();
    void readPicture();

    int area_;
    bool onWindow_;
    bool bound_ = false;
    bool everBound_ = false;
    bool everDrawn_ = false;
    int32_t bindResult_ = INT32_MIN;
    QImage picture_;
    bool painting_ = false;
    // On a window: it shows the engine's last frame of the area whole (no
    // exposure by the window system and no new size since), so that a
    // repaint of the toolkit needs no new frame.
    bool frameShown_ = false;
    std::unique_ptr<Plt::OverlayPainter> overlay_;
};

#endif
