// Stacking of the program's windows on the desktop. The editors and the
// floating dialogs that stay open beside the drawing areas are kept in
// front of the main window, never above every window of the desktop: each
// is owned by the main window (a tool or dialog window with the main window
// as parent), which the window manager keeps above its owner and beneath
// the program's modal dialogs, boxes and file and print dialogs. A window
// in the window manager's layer above all others would stand over those
// too, hiding a dialog that takes every click of the program.
#ifndef DOMORA2_PLATFORM_WINDOW_STACKING_H
#define DOMORA2_PLATFORM_WINDOW_STACKING_H

class QWidget;

namespace Plt {

// Keeps `window` in front of the program's other windows (`front`), or no
// longer: in front, a shown window is raised at once (a window shown later
// comes up in front as every new window does), and the program's boxes
// are owned by it (BoxOwner). Its place and size stay.
void KeepInFront(QWidget* window, bool front);

// Whether `window` is kept in front (KeepInFront).
bool IsKeptInFront(const QWidget* window);

}  // namespace Plt

#endif
