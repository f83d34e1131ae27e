/*
 * Hands out one shared time source: a replaceable pointer, with the system clock standing in while
 * it is null.
 */
#include "platform/clock.h"

#include <QElapsedTimer>

namespace Plt {

namespace {

class SystemClock : public Clock {
public:
    SystemClock() { timer_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 elapsedMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

Clock* g_clock = nullptr;

}  // namespace

Clock& TheClock() {
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

void SetClock(Clock* clock) { g_clock = clock; }

ManualClock::ManualClock(QDateTime start) : now_(std::move(start)), previous_(g_clock) { SetClock(this); }

// Nested manual clocks must end in reverse order, as each restores the one it found.
ManualClock::~ManualClock() { SetClock(previous_); }

}  // namespace Plt
