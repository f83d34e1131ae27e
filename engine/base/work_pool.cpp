#include "base/work_pool.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vx {

WorkPool* WorkPool::shared() {
    // Two threads at most: the work handed over is a part of what the
    // caller does, and the processors are shared with the rest of the
    // program (and with the caller itself, which needs one).
    static WorkPool* const pool = []() -> WorkPool* {
        const int32_t processors = usableProcessors();
        if (processors < 2) return nullptr;
        static WorkPool made(std::min(processors - 1, 2));
        return made.threadCount() > 0 ? &made : nullptr;
    }();
    return pool;
}

int32_t WorkPool::usableProcessors() {
    // The set grows until it holds every processor the kernel numbers (a
    // fixed cpu_set_t stops at 1,024: larger machines answer EINVAL).
    for (int32_t count = CPU_SETSIZE; count <= (1 << 20); count *= 2) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (!set) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(count);
        CPU_ZERO_S(bytes, set);
        const bool got = ::sched_getaffinity(0, bytes, set) == 0;
        const int error = errno;
        const int32_t usable = got ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got) return std::max(usable, 1);
        if (error != EINVAL) break;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int32_t>(std::min(cores, 1u << 20)) : 1;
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
    task->m_pool = this;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.push_back(task);
        // One sleeper woken per queued task, as long as there are sleepers:
        // a thread that is awake takes the rest before it sleeps again.
        wake = static_cast<std::size_t>(m_idle) >= m_queue.size();
    }
    if (wake) m_wake.notify_one();
}

bool WorkPool::withdraw(Task* task) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = std::find(m_queue.begin(), m_queue.end(), task);
    if (it == m_queue.end()) return false;
    m_queue.erase(it);
    return true;
}

void WorkPool::wait(const Task* task) {
    if (task->done()) return;
    WorkPool& pool = *task->m_pool;
    std::unique_lock<std::mutex> hold(pool.m_lock);
    ++pool.m_waiting;
    pool.m_finished.wait(hold, [task] { return task->done(); });
    --pool.m_waiting;
}

void WorkPool::work() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        while (m_queue.empty() && !m_stop) {
            ++m_idle;
            m_wake.wait(hold);
            --m_idle;
        }
        if (m_stop) return;
        Task* task = m_queue.front();
        m_queue.pop_front();
        hold.unlock();
        task->run();
        // Marked done before the lock is taken: an owner that looks sees it
        // at once, and one that sleeps in wait() either saw it before it
        // slept or is counted by the time this thread holds the lock.
        task->m_done.store(true, std::memory_order_release);
        hold.lock();
        if (m_waiting > 0) m_finished.notify_all();
    }
}

}  // namespace vx
