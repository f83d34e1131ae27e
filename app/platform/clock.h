// The clock of the main program. Timers and the auto-save ask it for the
// present moment, so tests can put in a clock they set themselves.
#ifndef DOMORA2_PLATFORM_CLOCK_H
#define DOMORA2_PLATFORM_CLOCK_H

#include <QDateTime>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;  // local time
};

// The installed clock; the system clock unless one was installed.
Clock& AppClock();
// Installs a clock (not owned); null puts the system clock back.
void SetAppClock(Clock* clock);

// A clock that stands still until it is set or advanced. Installs itself
// while it lives.
class ManualClock : public Clock {
public:
    explicit ManualClock(const QDateTime& start);
    ~ManualClock() override;
    QDateTime Now() const override { return now_; }
    void Set(const QDateTime& now) { now_ = now; }
    void AdvanceSeconds(qint64 seconds) { now_ = now_.addSecs(seconds); }

private:
    QDateTime now_;
};

}  // namespace plat

#endif
