#pragma once
// An operation queue with its own thread, on which sensor samples are handed to the
// handlers that asked for them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SensorQueue
{
public:
    SensorQueue();
    ~SensorQueue();
    SensorQueue(const SensorQueue&) = delete;
    SensorQueue& operator=(const SensorQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    // Returns once every operation added before the call has run.
    void WaitUntilAllOperationsAreFinished();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Operations;
    bool m_Running = false;
    bool m_Stop = false;
    std::thread m_Thread;
};
