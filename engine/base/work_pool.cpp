#include "base/work_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace vx {

WorkPool* WorkPool::shared() {
    // Two threads at most: the work handed over is a part of what the
    // caller does, and the machine is shared with the rest of the program.
    static WorkPool* const pool = []() -> WorkPool* {
        const unsigned cores = std::thread::hardware_concurrency();
        if (cores < 2) return nullptr;
        static WorkPool made(static_cast<int32_t>(std::min(cores - 1, 2u)));
        return made.threadCount() > 0 ? &made : nullptr;
    }();
    return pool;
}

WorkPool::WorkPool(int32_t threads) {
    for (int32_t i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // the ones that started serve
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

WorkPool::~WorkPool() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void WorkPool::post(Task* task) {
    task->m_done.store(false, std::memory_order_relaxed);
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.push_back(task);
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
        wake = m_idle > 0;
    }
    if (wake) m_wake.notify_one();
}

bool WorkPool::withdraw(Task* task) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = std::find(m_queue.begin(), m_queue.end(), task);
    if (it == m_queue.end()) return false;
    m_queue.erase(it);
    m_queued.store(m_queue.size(), std::memory_order_relaxed);
    return true;
}

void WorkPool::wait(const Task* task) {
    // Tasks are short: the wait gives the processor away rather than sleep.
    while (!task->done()) std::this_thread::yield();
}

namespace {

// Tells the processor that this thread waits in a loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

// The lock is held only to queue or take a task: a thread of the pool tries
// for it a moment before it blocks, which costs a system call to it and to
// the thread that lets go (the reader handing over its next piece).
void WorkPool::acquire(std::unique_lock<std::mutex>& hold) {
    for (int32_t i = 0; i < 100; ++i) {
        if (hold.try_lock()) return;
        Pause();
    }
    hold.lock();
    ++m_lockWaits;
}

bool WorkPool::lookForWork() const {
    using Clock = std::chrono::steady_clock;
    // First without a break, longer than a reader takes to fill the next
    // piece of work; then now and then, for as long as a user takes to
    // start the next load.
    constexpr auto kLooking = std::chrono::microseconds(300);
    constexpr auto kGlancing = std::chrono::milliseconds(50);
    constexpr auto kGlance = std::chrono::microseconds(50);
    const auto start = Clock::now();
    while (m_queued.load(std::memory_order_relaxed) == 0) {
        for (int32_t i = 0; i < 32; ++i) Pause();
        const auto now = Clock::now();
        if (now - start >= kGlancing) return false;
        if (now - start >= kLooking) std::this_thread::sleep_for(kGlance);
    }
    return true;
}

void WorkPool::work() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        if (m_stop) return;
        if (m_queue.empty()) {
            hold.unlock();
            const bool seen = lookForWork();
            acquire(hold);
            // Work that another thread took first: more is likely to come,
            // so this one looks on rather than sleep.
            if (seen || !m_queue.empty() || m_stop) continue;
            ++m_idle;
            ++m_sleeps;
            m_wake.wait(hold, [this] { return m_stop || !m_queue.empty(); });
            --m_idle;
            continue;
        }
        Task* task = m_queue.front();
        m_queue.pop_front();
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
        hold.unlock();
        task->run();
        task->m_done.store(true, std::memory_order_release);
        acquire(hold);
    }
}

}  // namespace vx
