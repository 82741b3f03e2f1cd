#pragma once
// Concurrent dispatch queues: a pool of worker threads that runs queued blocks in any order,
// several at once. The global queue of default priority is one such pool, made on first use.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WorkerPool
{
public:
    // threads 0: one per processor, at least two.
    WorkerPool(std::string threadName, unsigned threads = 0);
    // Runs the blocks still queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Dispatch(std::function<void()> block);
    // Blocks queued or running.
    size_t PendingCount() const;

private:
    void Work();

    std::string m_Name;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Blocks;
    size_t m_Running = 0;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};

// The global queue of default priority.
WorkerPool& GlobalDispatchQueue();
// Queues a block on the global queue of default priority.
void DispatchGlobalAsync(std::function<void()> block);
