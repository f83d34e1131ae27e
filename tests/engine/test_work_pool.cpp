#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/work_pool.h"

using namespace vx;

namespace {

struct Count final : WorkPool::Task {
    std::atomic<int32_t> runs{0};
    void run() override { runs.fetch_add(1); }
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

}  // namespace
