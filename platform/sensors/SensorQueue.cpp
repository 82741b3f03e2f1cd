/*
 * Runs operations one at a time, in the order added, on a thread the queue owns. m_Mutex guards
 * the deque and both flags. m_Wake signals work or stop to that thread, and m_Idle tells waiters
 * that nothing is queued or running.
 */
#include "platform/sensors/SensorQueue.h"

#include <pthread.h>

SensorQueue::SensorQueue() : m_Thread([this] { Run(); }) {}

SensorQueue::~SensorQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void SensorQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Operations.push_back(std::move(operation));
    }
    m_Wake.notify_all();
}

void SensorQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Operations.empty() && !m_Running; });
}

void SensorQueue::Run()
{
    pthread_setname_np(pthread_self(), "MovraSensors");
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Operations.empty(); });
        // Stop takes effect only on an empty deque, so the destructor's join waits for queued
        // operations too.
        if (m_Operations.empty() && m_Stop)
            break;
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        m_Running = true;
        // Unlocked so that an operation can itself add more.
        lock.unlock();
        operation();
        lock.lock();
        m_Running = false;
        if (m_Operations.empty())
            m_Idle.notify_all();
    }
    m_Idle.notify_all();
}
