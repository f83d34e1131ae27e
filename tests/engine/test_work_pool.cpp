#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// Processor time of the whole process (every thread), in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The processors this process may run on.
std::vector<int> AllowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    return cpus;
}

// The pool of the pace tests; in the process that runs them on two
// processors (below) it must have the one thread that size gives.
WorkPool* PacePool() {
    WorkPool* pool = WorkPool::shared();
    if (const char* want = std::getenv("VX_PACE_POOL_THREADS")) {
        EXPECT_NE(pool, nullptr);
        if (pool) {
            EXPECT_EQ(pool->threadCount(), std::atoi(want));
        }
    }
    return pool;
}

// Tasks handed over at any pace run once each: at once one after the other,
// while the threads are still busy, and after they have gone to sleep (and
// must be woken).
TEST(WorkPoolPace, TasksHandedOverAtAnyPaceRunOnceEach) {
    WorkPool* pool = PacePool();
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

// Owners on several threads hand tasks over at uneven paces, take some back
// and sleep until the others are done: no wake-up is lost (a task left
// queued, or an owner left asleep, hangs the test), every task handed over
// runs once unless it was taken back, and one taken back never runs.
TEST(WorkPoolPace, OwnersHandingOverTakingBackAndWaitingAreNeverLeftHanging) {
    WorkPool* pool = PacePool();
    if (!pool) GTEST_SKIP() << "one processor: no pool";
    constexpr int kOwners = 3, kTasks = 600;
    std::vector<std::thread> owners;
    std::atomic<int32_t> wrong{0};
    for (int o = 0; o < kOwners; ++o) {
        owners.emplace_back([pool, o, &wrong] {
            std::mt19937 random(static_cast<uint32_t>(o) + 1);
            std::vector<Count> tasks(kTasks);
            std::vector<bool> takenBack(kTasks, false);
            for (int i = 0; i < kTasks; ++i) {
                tasks[i].busy = std::chrono::microseconds(random() % 20);
                pool->post(&tasks[i]);
                const uint32_t pace = random() % 8;
                if (pace == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                if (pace == 1) takenBack[i] = pool->withdraw(&tasks[i]);
                // Now and then the owner sleeps until all so far are done,
                // as a reader does at the end of a file.
                if (pace == 2 || i + 1 == kTasks) {
                    for (int j = 0; j <= i; ++j) {
                        if (takenBack[j]) continue;
                        if (pool->withdraw(&tasks[j]))
                            takenBack[j] = true;
                        else
                            WorkPool::wait(&tasks[j]);
                    }
                }
            }
            for (int i = 0; i < kTasks; ++i)
                if (tasks[i].runs.load() != (takenBack[i] ? 0 : 1)) wrong.fetch_add(1);
        });
    }
    for (std::thread& t : owners) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The pace tests above once more in a process of their own, started afresh
// and limited to two processors (as `taskset -c` would): its pool then has
// one thread, and a wake-up that thread misses leaves the task to its owner
// (with two threads the other one takes it, and such a fault goes unseen).
TEST(WorkPoolPace, HoldOnTwoProcessors) {
    const std::vector<int> cpus = AllowedProcessors();
    if (cpus.size() < 2) GTEST_SKIP() << "fewer than two processors";
    // Made before the fork: the child only sets its processors and starts.
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(cpus[cpus.size() - 1], &two);
    CPU_SET(cpus[cpus.size() - 2], &two);
    std::string filter = "--gtest_filter=WorkPoolPace.*:-WorkPoolPace.HoldOnTwoProcessors";
    std::string name = "engine_test_work_pool", expect = "VX_PACE_POOL_THREADS=1";
    char* argv[] = {name.data(), filter.data(), nullptr};
    std::vector<char*> env{expect.data()};
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (sched_setaffinity(0, sizeof two, &two) == 0) execve("/proc/self/exe", argv, env.data());
        _exit(100);
    }
    // A lost wake-up may leave the other process asleep for good: it is
    // ended after a bound far beyond what the tests take on a busy machine.
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the tests on two processors did not end";
    }
    ASSERT_EQ(done, child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the pace tests failed on two processors (output above)";
}

// The pool is as large as the processors the process may run on allow (one
// less, for the thread that hands work over, and two at most), whatever the
// machine holds: on one processor there is none. Each size is made in a
// process of its own, started afresh, whose affinity is set before the pool
// is first asked for.
TEST(WorkPoolSize, FollowsTheProcessorsTheProcessMayRunOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<int> cpus = AllowedProcessors();
    ASSERT_FALSE(cpus.empty());
    ASSERT_EQ(WorkPool::usableProcessors(), static_cast<int32_t>(cpus.size()));
    struct Case {
        int processors;  // the last ones allowed now, as `taskset -c 7` would
        int threads;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{8, 2}}) {
        if (c.processors > static_cast<int>(cpus.size())) continue;
        SCOPED_TRACE(c.processors);
        EXPECT_EXIT(
            {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int i = 0; i < c.processors; ++i) CPU_SET(cpus[cpus.size() - 1 - i], &set);
                if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(100);
                if (WorkPool::usableProcessors() != c.processors) _exit(101);
                WorkPool* pool = WorkPool::shared();
                _exit(pool ? pool->threadCount() : 0);
            },
            testing::ExitedWithCode(c.threads), "");
    }
}

// Threads of the pool out of work use no processor time: neither right after
// a piece of work nor between pieces handed over now and then (as a user
// opens one file after another). The bound is a tenth of what one thread
// that kept looking for work would use, generous for a loaded machine and
// the sanitizers.
TEST(WorkPoolIdle, ThreadsOutOfWorkUseNoProcessorTime) {
    WorkPool* pool = WorkPool::shared();
    if (!pool) GTEST_SKIP() << "one processor: no pool";
    using std::chrono::milliseconds;
    struct Case {
        milliseconds gap;  // between tasks
        int tasks;
    };
    for (const Case c : {Case{milliseconds(400), 1}, Case{milliseconds(20), 20}}) {
        SCOPED_TRACE(c.gap.count());
        Count warm;
        warm.busy = std::chrono::microseconds(200);
        pool->post(&warm);
        ASSERT_TRUE(DoneSoon(warm));
        const double cpu0 = ProcessCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<Count> tasks(static_cast<std::size_t>(c.tasks));
        for (Count& t : tasks) {
            pool->post(&t);
            std::this_thread::sleep_for(c.gap);
            WorkPool::wait(&t);
        }
        const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const double cpuMs = ProcessCpuMs() - cpu0;
        EXPECT_LT(cpuMs, wallMs / 10) << "processor time over " << wallMs << " ms asleep";
    }
}

}  // namespace
