#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/work_pool.h"

using namespace vx;

namespace {

struct Count final : WorkPool::Task {
    std::atomic<int32_t> runs{0};
    std::chrono::microseconds busy{0};  // how long it works
    void run() override {
        const auto until = std::chrono::steady_clock::now() + busy;
        while (std::chrono::steady_clock::now() < until) {
        }
        runs.fetch_add(1);
    }
};

// True once the task is done, false after a few seconds without.
bool DoneSoon(const Count& task) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!task.done())
        if (std::chrono::steady_clock::now() > until) return false;
    return true;
}

// Tasks handed over at any pace run once each: at once one after the other,
// while the threads look for more work, and after they have gone to sleep
// (and must be woken).
TEST(WorkPoolPace, TasksHandedOverAtAnyPaceRunOnceEach) {
    WorkPool* pool = WorkPool::shared();
    if (!pool) GTEST_SKIP() << "one processor: no pool";
    using std::chrono::microseconds;
    for (microseconds gap : {microseconds(0), microseconds(100), microseconds(2000), microseconds(120000)}) {
        SCOPED_TRACE(gap.count());
        Count tasks[5];
        for (Count& t : tasks) {
            std::this_thread::sleep_for(gap);
            pool->post(&t);
        }
        for (Count& t : tasks) {
            ASSERT_TRUE(DoneSoon(t));
            EXPECT_EQ(t.runs.load(), 1);
        }
    }
}

// A stream of tasks handed over one by one, faster than the threads stop
// looking for work, finds them awake: the thread that finds a task taken by
// another looks on rather than sleep (waking a sleeping thread costs the one
// that hands over a system call), and the threads seldom block on the lock
// around the queue (which costs a system call to both sides too).
TEST(WorkPoolPace, ThreadsLookingForWorkStayAwakeThroughAStream) {
    WorkPool* pool = WorkPool::shared();
    if (!pool) GTEST_SKIP() << "one processor: no pool";
    if (pool->threadCount() < 2) GTEST_SKIP() << "one thread: no other to take a task first";
    Count warm;
    pool->post(&warm);
    ASSERT_TRUE(DoneSoon(warm));
    const uint64_t before = pool->sleeps(), waitsBefore = pool->lockWaits();
    // Short tasks, as a reader hands over its pieces: one every few
    // microseconds, without waiting for them.
    Count tasks[2000];
    for (Count& t : tasks) {
        t.busy = std::chrono::microseconds(5);
        pool->post(&t);
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    for (Count& t : tasks) ASSERT_TRUE(DoneSoon(t));
    // A few for a machine that stops the test for longer than the threads
    // look; a hundred and more when the thread that loses a race for a task
    // sleeps.
    EXPECT_LT(pool->sleeps() - before, 20u);
    // Each task is taken under the lock after a look for it; a thread that
    // blocks at once on the lock held by the other (or by this thread,
    // handing over the next) does so a few thousand times.
    EXPECT_LT(pool->lockWaits() - waitsBefore, 400u);
}

}  // namespace
