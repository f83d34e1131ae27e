// Layout of the four drawing areas in the splitter by split mode: 0..3 one
// area (front, side, top, perspective), 4 all four, 5 top and perspective
// side by side.
#ifndef DOMORA2_MAINWINDOW_MAI_LAYOUT_H
#define DOMORA2_MAINWINDOW_MAI_LAYOUT_H

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>

// The least height of the main window in its normal state.
inline constexpr int kMainWindowMinHeight = 480;

// The area rectangles (in splitter coordinates) for a pane count, split
// mode, splitter size, cross and bar width. Areas the layout does not
// place keep the rectangles they come in with.
void Mai_LayoutRects(int paneCount, int mode, QSize split, QPoint cross, int bar, std::array<QRect, 4>& rects);

// Lays the areas out and gives the engine their sizes.
void Mai_ArrangeDrawArea();
// Switches the split mode (the menus and tool buttons of the modes).
void Mai_SetSplitMode(int16_t mode);
// Makes the perspective area width x height pixels by moving the cross or,
// with one area shown, by resizing the main window.
void Drw_LayoutViews(int width, int height);

#endif
