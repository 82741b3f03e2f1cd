/*
 * Opens package files as streams, either on the calling thread or as a job on one lazily created
 * worker thread. OpenAsync wraps Open in a job, the worker takes jobs in order and runs them
 * without holding its lock, and the callback gets the stream there, or null on failure. One lock
 * guards the timing state and another guards the worker's holder, so a job may itself open files
 * or ask for the worker.
 */
#include "game/app/services/PackageStreams.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "game/app/AppLog.h"

namespace Game
{
BackgroundJobThread::BackgroundJobThread()
{
    // Started in the body, when all members are initialised: m_Thread is declared first, so
    // starting it in the initialiser list would let Run use the lock and queue before they exist.
    m_Thread = std::thread([this] { Run(); });
}

BackgroundJobThread::~BackgroundJobThread() { Stop(); }

void BackgroundJobThread::Enqueue(std::function<void()> action)
{
    if (!action)
        throw std::invalid_argument(kNullActionMessage);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queue.push_back(std::move(action));
        m_Signalled = true;
    }
    m_Wake.notify_one();
}

namespace
{
// 1 below normal (nice 5), 2 normal (nice 0).
void ApplyThreadPriority(int tid, int priority)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), priority <= 1 ? 5 : 0);
}
} // namespace

void BackgroundJobThread::Run()
{
    pthread_setname_np(pthread_self(), "BackgroundJobs");
    // The id is stored before m_Priority is read, while SetPriority stores the priority before it
    // reads the id. Whichever thread comes second sees the other's value, so a request made during
    // start-up is not lost.
    m_Tid = static_cast<int>(syscall(SYS_gettid));
    // A priority asked for before the thread knew its id.
    if (const int priority = m_Priority.load())
        ApplyThreadPriority(m_Tid.load(), priority);
    for (;;)
    {
        // Read only between drains, so a drain in progress empties the queue before the thread
        // ends.
        if (m_Stop.load(std::memory_order_seq_cst))
            break;
        for (;;)
        {
            std::function<void()> action;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                if (m_Queue.empty())
                    break;
                // Moved out so that the job runs with the lock released and can call Enqueue
                // itself.
                action = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
            try
            {
                action();
            }
            catch (const std::exception& e)
            {
                AppLog::Exception(std::string("Background job failed: ") + e.what());
            }
            catch (...)
            {
                AppLog::Exception("Background job failed");
            }
        }
        std::unique_lock<std::mutex> lock(m_Lock);
        // A job added after the queue was found empty but before this wait has already set
        // m_Signalled, so the wait returns at once. Several signals merge into one, which is
        // enough because the loop above takes every queued job.
        m_Wake.wait(lock, [this] { return m_Signalled || m_Stop.load(); });
        m_Signalled = false;
    }
    m_Running = false;
}

void BackgroundJobThread::Stop()
{
    // The worker is woken so it ends now: left waiting, it would outlive its owner and the
    // join below would never return.
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop.store(true, std::memory_order_seq_cst);
        m_Signalled = true;
    }
    m_Wake.notify_one();
    // After the first join the thread is no longer joinable, so the destructor can call Stop again
    // after an explicit one.
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
        m_Thread.join();
}

bool BackgroundJobThread::IsRunning() const { return m_Running.load(); }

void BackgroundJobThread::SetPriority(int priority)
{
    m_Priority.store(priority);
    const int tid = m_Tid.load();
    // An id of 0 would make setpriority act on the calling thread, so before the worker has its id
    // the request is only stored.
    if (tid != 0)
        ApplyThreadPriority(tid, priority);
}

namespace PackageStreams
{
namespace
{
struct TimingEntry
{
    std::string name;
    double seconds;
};
// Guards the timing state below. While timing is on, it is held for the whole open, so timed opens
// run one at a time.
std::mutex g_TimingLock;
std::vector<TimingEntry> g_Timings;
bool g_TimingOn = false;
std::chrono::steady_clock::time_point g_Stopwatch;
// Never destroyed: the engine's shut-down stops the worker (DestroyHost), and the exit handlers
// may run it after a static made later than this holder is gone.
std::unique_ptr<BackgroundJobThread>& Host()
{
    static auto* host = new std::unique_ptr<BackgroundJobThread>();
    return *host;
}
std::mutex& g_HostLock = *new std::mutex;

PackageStream OpenRaw(const std::string& name)
{
    try
    {
        return NativeFiles::OpenPackageStream(name);
    }
    catch (const std::runtime_error&) // a missing file
    {
        return nullptr;
    }
}
} // namespace

PackageStream Open(const std::string& name)
{
    std::unique_lock<std::mutex> lock(g_TimingLock);
    if (!g_TimingOn)
    {
        lock.unlock(); // untimed opens do not serialise
        return OpenRaw(name);
    }
    const auto t0 = std::chrono::steady_clock::now();
    PackageStream stream = OpenRaw(name);
    const auto t1 = std::chrono::steady_clock::now();
    // Failed opens are left out of the report.
    if (stream)
        g_Timings.push_back({name, std::chrono::duration<double>(t1 - t0).count()});
    return stream;
}

void OpenAsync(const std::string& name, std::function<void(PackageStream)> callback)
{
    // Shared because both handlers below need the callback and only one of them runs. A missing
    // file arrives as a null stream through the first; any other exception from Open leads to the
    // second, which also passes null.
    auto shared = std::make_shared<std::function<void(PackageStream)>>(std::move(callback));
    GetHost().EnqueueJob<PackageStream>([name] { return Open(name); },
                                        [shared](PackageStream s) {
                                            if (*shared)
                                                (*shared)(std::move(s));
                                        },
                                        [shared] {
                                            if (*shared)
                                                (*shared)(nullptr);
                                        });
}

void SetTiming(bool on)
{
    std::lock_guard<std::mutex> lock(g_TimingLock);
    g_TimingOn = on;
    // Switching on starts a fresh list; switching off keeps the entries so that they can still be
    // reported.
    if (on)
    {
        g_Stopwatch = std::chrono::steady_clock::now();
        g_Timings.clear();
    }
}

std::unique_ptr<std::string> TimingReport()
{
    std::lock_guard<std::mutex> lock(g_TimingLock);
    try
    {
        auto text = std::make_unique<std::string>("Package stream opens:\n");
        double total = 0.0;
        char line[64];
        for (const TimingEntry& entry : g_Timings)
        {
            total += entry.seconds;
            // The buffer holds only the figure, so a long name is not cut. Entries of 0.002 and
            // 0.0035 seconds print as 2.000 ms and 3.500 ms, with a total of 5.500 ms.
            std::snprintf(line, sizeof line, ": %.3f ms\n", entry.seconds * 1000.0);
            *text += entry.name + line;
        }
        std::snprintf(line, sizeof line, "total: %.3f ms\n", total * 1000.0);
        *text += line;
        return text;
    }
    catch (...)
    {
        return nullptr;
    }
}

BackgroundJobThread& GetHost()
{
    std::lock_guard<std::mutex> lock(g_HostLock);
    // The reference returned is valid until DestroyHost; a call after that starts a new worker.
    if (!Host())
        Host() = std::make_unique<BackgroundJobThread>();
    return *Host();
}

bool HasHost()
{
    std::lock_guard<std::mutex> lock(g_HostLock);
    return Host() != nullptr;
}

void SetWorkerPriority(int priority) { GetHost().SetPriority(priority); }

void DestroyHost()
{
    std::unique_ptr<BackgroundJobThread> host;
    {
        std::lock_guard<std::mutex> lock(g_HostLock);
        // The holder is null from here on. Joining under the lock would deadlock with a job that
        // calls GetHost or HasHost.
        host = std::move(Host());
    }
    host.reset(); // stops and joins outside the lock
}
} // namespace PackageStreams
} // namespace Game
