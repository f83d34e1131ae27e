// The clock that timers and auto-save read, replaceable in tests.
#ifndef DOMORA2_PLATFORM_CLOCK_H
#define DOMORA2_PLATFORM_CLOCK_H

#include <QDateTime>

namespace Plt {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;         // local date and time
    virtual qint64 elapsedMs() const = 0;      // monotonic milliseconds
};

Clock& TheClock();
void SetClock(Clock* clock);  // null: the system clock again

// For tests: a clock that moves only when told. Installs itself while it
// lives.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    ~ManualClock() override;
    QDateTime now() const override { return now_; }
    qint64 elapsedMs() const override { return elapsed_; }
    void advance(qint64 ms) {
        elapsed_ += ms;
        now_ = now_.addMSecs(ms);
    }
    void set(const QDateTime& now) { now_ = now; }

private:
    QDateTime now_;
    qint64 elapsed_ = 0;
    Clock* previous_ = nullptr;
};

}  // namespace Plt

#endif
