/*
 * Keeps the in-front mark on the window itself as a dynamic property, so a null or never marked
 * window reads as false.
 */
#include "platform/window_stacking.h"

#include <QVariant>
#include <QWidget>

namespace Plt {

namespace {
constexpr char kKeptInFront[] = "vxKeptInFront";
}  // namespace

void KeepInFront(QWidget* window, bool front) {
    if (!window) return;
    window->setProperty(kKeptInFront, front);
    if (front && window->isVisible()) window->raise();
}

bool IsKeptInFront(const QWidget* window) { return window && window->property(kKeptInFront).toBool(); }

}  // namespace Plt
