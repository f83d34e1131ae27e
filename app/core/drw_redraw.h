// The redraw road of the four drawing areas (0 front, 1 side, 2 top, 3
// perspective): the engine is told the four area sizes, draws each area that
// a change needs, and the main program's marks go on top.
#ifndef DOMORA2_CORE_DRW_REDRAW_H
#define DOMORA2_CORE_DRW_REDRAW_H

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <functional>

namespace Plt {
class OverlayPainter;
}

// What the redraw road needs of the window that holds the areas.
class DrwAreaHost {
public:
    virtual ~DrwAreaHost() = default;
    virtual bool areaVisible(int area) const = 0;
    // Size of the area in pixels (0 x 0 for an area without one).
    virtual QSize areaSize(int area) const = 0;
    virtual bool windowMinimized() const = 0;
    // Position of the main window on the screen.
    virtual QPoint windowPos() const = 0;
    // Puts the area's rendering surface in its place again after the main
    // window moved.
    virtual void reshowArea(int area) = 0;
    // Has the engine draw one frame of the area and shows it; the engine's
    // result.
    virtual int32_t renderArea(int area) = 0;
    // Draws over the area's current picture; null while it has none.
    virtual Plt::OverlayPainter* overlay(int area) = 0;
};

// The window whose areas are drawn (null: nothing is drawn, sizes are 0).
void Drw_SetHost(DrwAreaHost* host);
DrwAreaHost* Drw_Host();

// Marks of other forms drawn into each drawn orthographic area, in this
// order, and the walk target cross of the perspective area; a form sets its
// slot while it is open.
struct DrwOverlayHooks {
    std::function<void(int area)> sweepRoute;      // overlay kind 1: the route being edited
    std::function<void(int area)> removalPath;     // overlay kind 4: the walk path chosen for removal
    std::function<void(int area)> recordedPath;    // walk-through: the path being recorded
    std::function<void(int area)> schedulePaths;   // the timeline panel's routes
    std::function<void(int area)> baseMarks;       // allocation-base marks
    std::function<void()> targetCross;             // walk target in the perspective area
};
extern DrwOverlayHooks g_drwOverlayHooks;

// Redraws by change kind: 3 perspective, 4 orthographic areas, 5 all areas,
// 0/1/2 an orthographic area. A drag redraws only the dragged area (phase 1)
// and the other areas once when the pointer rests (phase 2).
void Drw_RefreshViews(int16_t kind);
void Drw_RedrawView(int16_t area);
void Drw_RedrawOrtho();   // visible areas 0, 1, 2
void Drw_RedrawAll();     // visible areas 3, 0, 1, 2
// As Drw_RedrawAll, marking every area dirty and leaving g_forceRedraw at 1.
void Drw_RedrawAllForce();
// One area with its marks; used by the operations above.
void Drw_DrawView(int16_t area);
// True when the area is visible with a width and height above 0.
bool Drw_ViewUsable(int32_t area);
// Tells the engine the four area sizes.
void Drw_SetClippingVolume();

// The drag road: a drag move in `area` redraws that area only and arms the
// redraw timer; a press or release ends the drag phases; the timer's tick
// lets the other areas catch up once.
inline constexpr int kDragRestMs = 500;
inline constexpr int kCameraClickRestMs = 200;
struct DrwRedrawTimer {
    std::function<void(int ms)> start;
    std::function<void()> stop;
};
extern DrwRedrawTimer g_drwRedrawTimer;
void Drw_DragMoved(int16_t area);
void Drw_PressOrRelease(int16_t area);
void Drw_CameraClickReleased();
void Drw_RedrawTimerTick();

#endif
