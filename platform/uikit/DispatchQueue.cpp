/*
 * Runs queued blocks on a fixed set of threads that share one deque, guarded by one mutex and
 * signalled by a condition variable.
 */
#include "platform/uikit/DispatchQueue.h"

#include <pthread.h>

WorkerPool::WorkerPool(std::string threadName, unsigned threads) : m_Name(std::move(threadName))
{
    if (threads == 0)
        threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i)
        m_Threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    for (std::thread& t : m_Threads)
        t.join();
}

void WorkerPool::Dispatch(std::function<void()> block)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Blocks.push_back(std::move(block));
    }
    m_Wake.notify_one();
}

size_t WorkerPool::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Blocks.size() + m_Running;
}

void WorkerPool::Work()
{
    // The kernel keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), m_Name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stopping || !m_Blocks.empty(); });
        // Reached with an empty queue only when stopping, so blocks queued before the stop still
        // run.
        if (m_Blocks.empty())
            return;
        std::function<void()> block = std::move(m_Blocks.front());
        m_Blocks.pop_front();
        ++m_Running;
        // Blocks run unlocked, so they can dispatch more work to the same pool.
        lock.unlock();
        block();
        // Destroys the captures outside the lock and before the block stops counting as pending.
        block = nullptr;
        lock.lock();
        --m_Running;
    }
}

WorkerPool& GlobalDispatchQueue()
{
    // Work() cuts this 16-character name to 15.
    static WorkerPool s_pool("MovraGlobalQueue");
    return s_pool;
}

void DispatchGlobalAsync(std::function<void()> block)
{
    GlobalDispatchQueue().Dispatch(std::move(block));
}
