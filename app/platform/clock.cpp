#include "platform/clock.h"

namespace plat {
namespace {

class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

SystemClock g_systemClock;
Clock* g_clock = nullptr;

}  // namespace

Clock& AppClock() { return g_clock ? *g_clock : g_systemClock; }

void SetAppClock(Clock* clock) { g_clock = clock; }

ManualClock::ManualClock(const QDateTime& start) : now_(start) { SetAppClock(this); }

ManualClock::~ManualClock() {
    if (&AppClock() == this) SetAppClock(nullptr);
}

}  // namespace plat
