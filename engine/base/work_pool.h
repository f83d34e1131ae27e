// vx::WorkPool - a few threads kept for the life of the process that run
// pieces of work handed to them while the thread that handed them over
// goes on (a file's reader hands over the geometry of its shapes).
//
// The pool is made the first time it is asked for and its threads stay
// (waiting) until the process ends: making threads for each piece of work
// costs more than the work. On a machine of one processor, or when its
// threads cannot start, there is no pool: callers then do the work
// themselves.
//
// A thread out of work looks for more for a while before it sleeps until
// woken: work often comes in a stream (a file's reader hands over piece
// after piece, a load follows a load), and waking a sleeping thread costs
// the one that hands over a system call (and, on a virtual machine, far
// more than the call).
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
    };

    // The process's pool; null on a machine of one processor or when no
    // thread could be started.
    static WorkPool* shared();

    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues the task for the next free thread (its done flag cleared).
    void post(Task* task);
    // Takes the task back when no thread has started it yet: true, and the
    // pool never touches it again. False when a thread has it (or had it):
    // wait for done().
    bool withdraw(Task* task);
    // Waits until the task is done (after a failed withdraw).
    static void wait(const Task* task);

    int32_t threadCount() const { return static_cast<int32_t>(m_threads.size()); }
    // Times a thread of the pool went to sleep until woken, and times one
    // blocked on the lock around the queue (tests).
    uint64_t sleeps() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sleeps;
    }
    uint64_t lockWaits() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lockWaits;
    }

private:
    explicit WorkPool(int32_t threads);
    void work();
    // Returns true once work is queued, false after a while without.
    bool lookForWork() const;
    // Locks `hold` (of m_lock) for a thread of the pool.
    void acquire(std::unique_lock<std::mutex>& hold);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Task*> m_queue;
    // The queue's length, for threads that look for work without the lock.
    std::atomic<std::size_t> m_queued{0};
    // Threads asleep on m_wake (a thread looking for work is not).
    int32_t m_idle = 0;
    uint64_t m_sleeps = 0;
    uint64_t m_lockWaits = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace vx

#endif
