// vx::WorkPool - a few threads kept for the life of the process that run
// pieces of work handed to them while the thread that handed them over
// goes on (a file's reader hands over the geometry of its shapes).
//
// The pool is made the first time it is asked for and its threads stay
// (asleep) until the process ends: making threads for each piece of work
// costs more than the work. Its size follows the processors the process may
// run on (its affinity, as `taskset` sets it), not the machine's: on one
// processor, or when its threads cannot start, there is no pool, and
// callers do the work themselves.
//
// A thread out of work sleeps until work is handed over: it uses no
// processor time while the program waits for its user. Work comes in chunks
// large enough (a few hundred microseconds) that the wake-up costs little
// beside it.
//
// A task handed over is run once, by a thread of the pool, unless its owner
// takes it back first (withdraw) to run it itself. The owner keeps the task
// alive until it is done or taken back: the pool does not touch a task after
// it marked it done.
#ifndef VX_BASE_WORK_POOL_H
#define VX_BASE_WORK_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vx {

class WorkPool {
public:
    class Task {
    public:
        virtual void run() = 0;
        // True once run() returned on a thread of the pool.
        bool done() const { return m_done.load(std::memory_order_acquire); }

    protected:
        ~Task() = default;

    private:
        friend class WorkPool;
        std::atomic<bool> m_done{false};
        WorkPool* m_pool = nullptr;  // the pool it was last handed to
    };

    // The process's pool; null on one processor or when no thread could be
    // started.
    static WorkPool* shared();
    // Processors the calling thread may run on (at least 1).
    static int32_t usableProcessors();

    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues the task for the next free thread (its done flag cleared).
    void post(Task* task);
    // Takes the task back when no thread has started it yet: true, and the
    // pool never touches it again. False when a thread has it (or had it):
    // wait for done().
    bool withdraw(Task* task);
    // Sleeps until the task is done (after a failed withdraw).
    static void wait(const Task* task);

    int32_t threadCount() const { return static_cast<int32_t>(m_threads.size()); }

private:
    explicit WorkPool(int32_t threads);
    void work();

    std::mutex m_lock;
    // Threads of the pool sleep on m_wake, owners waiting for a task on
    // m_finished.
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<Task*> m_queue;
    // Threads asleep on m_wake, and owners asleep on m_finished.
    int32_t m_idle = 0;
    int32_t m_waiting = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace vx

#endif
