// The main window as the forms see it: the widget that owns their dialogs,
// its four drawing areas, its main timer and the cross of the splitter the
// areas sit in. The main window registers itself here while it exists;
// before that (and in tests without one) the owner and the areas are null
// and nothing is arranged.
#ifndef DOMORA2_CORE_MAI_SHELL_H
#define DOMORA2_CORE_MAI_SHELL_H

class QMainWindow;
class QObject;
class QPoint;
class QTimer;
class QWidget;

class MaiShell {
public:
    virtual ~MaiShell() = default;
    virtual QMainWindow* shellWindow() = 0;
    // Drawing area 0..3 (front, side, top, perspective); null for another.
    virtual QWidget* areaWidget(int area) const = 0;
    // The index of a drawing area's widget; -1 for any other object.
    virtual int areaIndexOf(const QObject* object) const = 0;
    virtual QTimer* mainTimer() const = 0;
    // The splitter's bar width and cross (in its own pixels); setting the
    // cross moves the bars without laying the areas out again.
    virtual int splitBarWidth() const = 0;
    virtual QPoint splitCross() const = 0;
    virtual void setSplitCross(int x, int y) = 0;
    // Lays the areas out for the split mode and gives the engine their sizes.
    virtual void arrangeDrawArea() = 0;
};

// The main window registers (and at its end unregisters) itself.
void Mai_SetShell(MaiShell* shell);
MaiShell* Mai_Shell();
// The main window as the owner of dialogs; null while there is none.
QWidget* Mai_Window();
// Drawing area `area` of the main window; null without one.
QWidget* Mai_AreaWidget(int area);
// The main timer; null without a main window.
QTimer* Mai_MainTimer();

#endif
