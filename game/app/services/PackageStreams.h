#pragma once
// PackageStreams opens files of the native file packages as streams, at once or on the
// background job thread (the callback then runs on that thread), and can time each open.
// BackgroundJobThread is that worker: a queue of actions drained by one thread that sleeps
// on a wake event while the queue is empty.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "game/lua/native/NativeFiles.h"

namespace Game
{
typedef std::unique_ptr<NativeFiles::PackageBufferStream> PackageStream;

class BackgroundJobThread
{
public:
    BackgroundJobThread();
    // Stops and joins: no teardown leaves the thread behind.
    ~BackgroundJobThread();
    BackgroundJobThread(const BackgroundJobThread&) = delete;
    BackgroundJobThread& operator=(const BackgroundJobThread&) = delete;

    // A null action throws std::invalid_argument.
    void Enqueue(std::function<void()> action);
    template <class T>
    void EnqueueJob(std::function<T()> job, std::function<void(T)> done, std::function<void()> failed)
    {
        if (!job)
            throw std::invalid_argument(kNullActionMessage);
        Enqueue([job = std::move(job), done = std::move(done), failed = std::move(failed)]() mutable {
            bool ok = false;
            T value{};
            try
            {
                value = job();
                ok = true;
            }
            catch (...)
            {
            }
            if (ok)
            {
                if (done)
                    done(std::move(value));
            }
            else if (failed)
                failed();
        });
    }
    // Sets the stop flag, wakes the thread and joins it. A thread that is draining finishes
    // the queue first. Safe to call twice; not from the worker itself.
    void Stop();
    bool IsRunning() const;
    std::thread::id ThreadId() const { return m_Thread.get_id(); }
    // 1 below normal, 2 normal (a nice value on Linux).
    void SetPriority(int priority);

    inline static const char* const kNullActionMessage = "BackgroundJobThread: action must not be null";

private:
    void Run();

    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Running{true};
    std::mutex m_Lock;
    std::deque<std::function<void()>> m_Queue;
    std::condition_variable m_Wake;
    bool m_Signalled = false; // auto-reset event
    std::atomic<int> m_Tid{0};
    // The priority asked for (0: none yet), applied by the thread itself when it starts and by
    // the call once the thread's id is known.
    std::atomic<int> m_Priority{0};
};

namespace PackageStreams
{
inline constexpr const char* kHostName = "BackgroundJobHost";

PackageStream Open(const std::string& name);
void OpenAsync(const std::string& name, std::function<void(PackageStream)> callback);
void SetTiming(bool on);
// Null when building the report failed.
std::unique_ptr<std::string> TimingReport();
// The host's worker, created (and started) on first use.
BackgroundJobThread& GetHost();
bool HasHost();
void SetWorkerPriority(int priority);
// The host's teardown: stops and joins the worker.
void DestroyHost();
} // namespace PackageStreams
} // namespace Game
