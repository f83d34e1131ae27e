// The drawing areas in the splitter: split modes, layout, the splitter's
// notifications, the main window's resize and the area host of the redraw
// road.
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_toolbar.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_mode_menu.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_layout.h"
#include "mainwindow/main_window.h"
#include "mainwindow/split.h"
#include "vxeng_api.h"

namespace {

// Ties a split mode to the menu entry that stands for it. The position in kModes is the mode
// number, while index is the entry's place in its menu, and the two differ: mode 0 is entry 1 of
// SplitBMenu, mode 3 is entry 0.
struct SplitModeEntry {
    const char* menu;
    int index;
    const char* hint;
};

// Menu item and command hint of modes 0..5.
constexpr SplitModeEntry kModes[6] = {
    {"SplitBMenu", 1, "FrontView"}, {"SplitBMenu", 2, "SideView"},  {"SplitBMenu", 3, "TopView"},
    {"SplitBMenu", 0, "PersView"},  {"SplitAMenu", 1, "AllView"},   {"SplitAMenu", 0, "TwoSideView"},
};

bool ValidMode(int mode) { return mode >= 0 && mode <= 5; }

// Indexes kModes unchecked, so the mode has to pass ValidMode first.
UiControl& ModeItem(int mode) { return Ui()[Ctl(kModes[mode].menu, kModes[mode].index)]; }

}  // namespace

// The bar covers 2 * bar + 1 pixels centred on the cross. With width 800, x 400 and bar 2, the
// left pane is 398 wide, the bar takes 398 to 402, and the right pane starts at 403 with 397.
// Entries of rects that the chosen layout does not use keep what the caller put in. Two panes take
// precedence over the mode.
void Mai_LayoutRects(int paneCount, int mode, QSize split, QPoint cross, int bar, std::array<QRect, 4>& rects) {
    const int sw = split.width(), sh = split.height(), x = cross.x(), y = cross.y(), b = bar;
    // A cross near the edge would give a negative size; such a pane becomes empty instead.
    auto cut = [](int v) { return qMax(0, v); };
    if (paneCount == 2) {
        rects[2] = QRect(0, 0, cut(x - b), sh);
        rects[3] = QRect(x + b + 1, 0, cut(sw - x - b - 1), sh);
        // Areas 0 and 1 get the same places as 2 and 3; arrangeDrawArea keeps them hidden in this
        // layout.
        rects[0] = rects[2];
        rects[1] = rects[3];
    } else if (mode == 4) {
        const int top = y + b + 1, left = x + b + 1;
        rects[0] = QRect(0, top, cut(x - b), cut(sh - top));
        rects[1] = QRect(left, top, cut(sw - left), cut(sh - top));
        rects[2] = QRect(0, 0, cut(x - b), cut(y - b));
        rects[3] = QRect(left, 0, cut(sw - left), cut(y - b));
    } else if (mode >= 0 && mode <= 3) {
        rects[static_cast<std::size_t>(mode)] = QRect(0, 0, sw, sh);
    }
}

void Mai_ArrangeDrawArea() {
    if (MainWindow* w = MainWindow::instance()) w->arrangeDrawArea();
}

// Reads the mode from g_mai and the pane count from the splitter, so both must be set before the
// call.
void MainWindow::arrangeDrawArea() {
    g_mai.arrangingAreas = 1;
    Split& s = *split_;
    // The stored cross is in percent, cut to whole pixels: 50 of 801 gives 400. If either value is
    // 0, the splitter keeps its present cross.
    if (g_mai.splitCrossX != 0 && g_mai.splitCrossY != 0)
        s.setCross(g_mai.splitCrossX * s.width() / 100, g_mai.splitCrossY * s.height() / 100);
    std::array<QRect, 4> rects;
    // Starting from the present geometry makes an area that the layout leaves out count as
    // unmoved.
    for (std::size_t i = 0; i < 4; ++i) rects[i] = areas_[i]->geometry();
    Mai_LayoutRects(s.paneCount(), g_mai.g_splitMode, s.size(), QPoint(s.crossX(), s.crossY()), s.barWidth(), rects);
    const bool several = s.paneCount() == 2 || g_mai.g_splitMode == 4;
    // Areas that keep their place and visibility stay up: hiding a window
    // loses its picture, which then has to be drawn again.
    bool moved = false;
    for (std::size_t i = 0; i < 4; ++i) moved = moved || areas_[i]->geometry() != rects[i];
    const bool shown[4] = {s.paneCount() != 2 && g_mai.g_splitMode == 4, s.paneCount() != 2 && g_mai.g_splitMode == 4,
                           true, true};
    // isHidden() equal to the wanted visibility means that the area is in the wrong state. After a
    // change to mode 5 this catches areas 0 and 1, which applySplitMode has just shown.
    for (std::size_t i = 0; several && !moved && i < 4; ++i) moved = areas_[i]->isHidden() == shown[i];
    if (several && moved)
        for (DrawArea* a : areas_) a->hide();
    for (std::size_t i = 0; i < 4; ++i) areas_[i]->setGeometry(rects[i]);
    if (s.paneCount() == 2) {
        areas_[2]->show();
        areas_[3]->show();
    } else if (g_mai.g_splitMode == 4) {
        for (DrawArea* a : areas_) a->show();
    }
    Cmd_EnableViewMenus();
    Drw_SetClippingVolume();
    g_mai.arrangingAreas = 0;
}

// Sets panes and visibility but no geometry; arrangeDrawArea has to follow.
void MainWindow::applySplitMode(int16_t mode) {
    if (!ValidMode(mode)) return;
    if (mode == 5 || mode == 4) {
        split_->setSplitting(true);
        split_->setPaneCount(mode == 5 ? 2 : 4);
        for (DrawArea* a : areas_) a->show();
    } else {
        split_->setSplitting(false);
        split_->setPaneCount(1);
        for (std::size_t i = 0; i < 4; ++i) areas_[i]->setVisible(static_cast<int>(i) == mode);
    }
}

// Choosing the current mode again still shows its hint, but leaves zoom, areas and edit state
// alone.
void Mai_SetSplitMode(int16_t mode) {
    if (!ValidMode(mode)) return;
    Utl_ShowCommandHelp(QString::fromLatin1(kModes[mode].hint));
    if (mode == g_mai.g_splitMode) return;
    // The stored mode may lie outside 0 to 5, and then there is no old item to uncheck.
    if (ValidMode(g_mai.g_splitMode)) ModeItem(g_mai.g_splitMode).setChecked(false);
    ModeItem(mode).setChecked(true);
    // Must come before arrangeDrawArea, which lays out by this global and not by an argument.
    g_mai.g_splitMode = mode;
    const float one = 1.0f;
    Vxi_SetZoomFactor(&one, &one);
    if (MainWindow* w = MainWindow::instance()) {
        w->applySplitMode(mode);
        w->arrangeDrawArea();
    }
    Cmd_SetEditState(g_cmd.g_editState);
}

void MainWindow::bindSplitCommands() {
    CommandRegistry& commands = Ui().commands();
    commands.setHandler(QStringLiteral("SplitAMenu"), [](int index) {
        if (index == 0) Mai_SetSplitMode(5);
        if (index == 1) Mai_SetSplitMode(4);
    });
    commands.setHandler(QStringLiteral("SplitBMenu"), [](int index) {
        // The inverse of the SplitBMenu rows in kModes: entry 0 gives mode 3, entry 1 gives mode
        // 0. Change both together.
        static constexpr int16_t kMode[4] = {3, 0, 1, 2};
        if (index >= 0 && index <= 3) Mai_SetSplitMode(kMode[index]);
    });
    commands.setHandler(QStringLiteral("ResetSplitMenu"), [this](int) {
        split_->resetCross();
        arrangeDrawArea();
    });
    // A bar move hides the areas; its end lays them out again, all marked
    // for the next forced redraw.
    connect(split_, &Split::moveStarted, this, [this](int) {
        for (DrawArea* a : areas_) a->hide();
    });
    connect(split_, &Split::crossMoved, this, [this](int, int) {
        for (int16_t& dirty : g_drw.g_viewDirty) dirty = 1;
        arrangeDrawArea();
    });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A resize can arrive before the splitter exists, and a minimised window has no useful size to
    // lay out.
    if (isMinimized() || !split_) return;
    fitToolBars();
    // Keeps the last unmaximised place and size, which writeBackSettings stores when the window
    // ends in another state.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        g_mai.normalTop = y();
        g_mai.normalLeft = x();
        g_mai.normalWidth = width();
        g_mai.normalHeight = height();
    }
    arrangeDrawArea();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The window system may show the areas again before it tells the window
    // that it is no longer minimised (fluxbox does, while a dialog of the
    // program is open): the paints that came meanwhile drew nothing.
    if (event->type() == QEvent::WindowStateChange &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) && !isMinimized())
        for (DrawArea* a : areas_) a->repaintIfLost();
}

// Brings area 3 to the given size: by moving the cross in mode 4 if the window has room, otherwise
// by resizing the window in mode 3. Other modes are left as they are.
void Drw_LayoutViews(int width, int height) {
    MainWindow* w = MainWindow::instance();
    if (!w) return;
    DrawArea* pers = w->drawArea(3);
    if (pers->width() == width && pers->height() == height) return;
    Split& s = *w->split();
    const int b = s.barWidth();
    const int toolbar = w->toolBarBandHeight();
    const int vertical = w->frameGeometry().height() - w->height() + toolbar + w->statusBar()->height();
    const int horizontal = w->frameGeometry().width() - w->width();
    const int windowWidth = w->frameGeometry().width(), windowHeight = w->frameGeometry().height();
    if (g_mai.g_splitMode == 4) {
        // The four panes stay only if more than 50 pixels remain beside and below area 3 for the
        // others.
        if (windowWidth - horizontal - b - 50 > width && windowHeight - vertical - b - 50 > height) {
            // Solves the four-pane formulas of Mai_LayoutRects for area 3. With splitter width
            // 1000, wanted width 640 and bar 2, x is 357, so the pane starts at 360 and is 640
            // wide.
            s.setCross(s.width() - width - b - 1, height + b);
            w->arrangeDrawArea();
            return;
        }
        s.setSplitting(false);
        Mai_SetSplitMode(3);
    }
    // Not an else: the fallback above has just switched to mode 3 and continues here.
    if (g_mai.g_splitMode == 3) {
        // The window grows or shrinks by what the area lacks.
        QRect frame = w->frameGeometry();
        // Worked out before the resize, which can lay the areas out again and so change the size
        // of pers.
        frame.setWidth(frame.width() + width - pers->width());
        frame.setHeight(frame.height() + height - pers->height());
        w->resize(w->width() + width - pers->width(), w->height() + height - pers->height());
        if (QScreen* screen = w->screen()) {
            const QRect room = screen->availableGeometry();
            QPoint at = w->pos();
            // Shifts the window up by what hangs below the usable screen: bottom 1100 against 1079
            // moves it 21 pixels.
            if (frame.bottom() > room.bottom()) at.setY(at.y() - (frame.bottom() - room.bottom()));
            if (frame.right() > room.right()) at.setX(at.x() - (frame.right() - room.right()));
            w->move(at);
        }
    }
}

// ---- the areas for the redraw road ------------------------------------------------

bool MainWindow::areaVisible(int area) const {
    const DrawArea* a = drawArea(area);
    // isHidden() looks at the area's own state, so an area still counts as visible while the main
    // window itself is hidden.
    return a && !a->isHidden();
}

void MainWindow::refreshAreaPointers() {
    g_drw.g_areaPointerKind = QStringLiteral("-1");
    for (int i = 0; i < 4; ++i) Drw_ApplyAreaPointer(i, drawArea(i));
}

QSize MainWindow::areaSize(int area) const {
    const DrawArea* a = drawArea(area);
    // Without such an area the size is invalid (-1 by -1), not 0 by 0.
    return a ? a->deviceSize() : QSize();
}

bool MainWindow::windowMinimized() const { return isMinimized(); }

QPoint MainWindow::windowPos() const { return pos(); }

void MainWindow::reshowArea(int) {
    // The toolkit moves the areas' native windows with the main window;
    // nothing needs to be placed again.
}

int32_t MainWindow::renderArea(int area) {
    DrawArea* a = drawArea(area);
    // Passes on the result of the redraw; -1801 is returned when there is no such area.
    return a ? a->redraw() : -1801;
}

Plt::OverlayPainter* MainWindow::overlay(int area) {
    DrawArea* a = drawArea(area);
    // Can be null, so callers have to check before drawing.
    return a ? a->overlay() : nullptr;
}
