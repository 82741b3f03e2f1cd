/*
 * Carries work from any thread to the main thread: Post appends to a locked queue, and the object
 * made by Create has Drain as its callback, which starts each queued routine as a coroutine.
 * RunAndWait wraps the routine so that its end sets a shared signal, then polls that signal, the
 * cancel signal and the quitting flag. Create must be called on the main thread, because it marks
 * the calling thread as such.
 */
#include "game/app/services/MainThreadDispatcher.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "game/app/AppLog.h"

namespace Game::MainThreadDispatcher
{
namespace
{
std::mutex g_Lock;
std::deque<std::unique_ptr<Routine>>& Queue()
{
    static std::deque<std::unique_ptr<Routine>> queue;
    return queue;
}
std::atomic<bool> g_Quitting{false};
int32_t g_Behaviour = 0;

class ActionRoutine : public Routine
{
public:
    explicit ActionRoutine(std::function<void()> action) : m_Action(std::move(action)) {}
    bool MoveNext() override
    {
        if (m_Action)
            m_Action();
        return false;
    }

private:
    std::function<void()> m_Action;
};

// Forwards the inner routine and sets the signal when it ends, throws or is dropped.
class SignalRoutine : public Routine
{
public:
    SignalRoutine(std::unique_ptr<Routine> inner, std::shared_ptr<WaitSignal> done)
        : m_Inner(std::move(inner)), m_Done(std::move(done))
    {
    }
    // Covers a routine dropped before its end, as when ResetForTests clears the queue; without it
    // the worker would go on polling.
    ~SignalRoutine() override { m_Done->Set(); }
    bool MoveNext() override
    {
        bool more = false;
        try
        {
            more = m_Inner && m_Inner->MoveNext();
        }
        catch (...)
        {
            m_Done->Set();
            throw;
        }
        // The wrapper is what gets scheduled, so the inner routine's wait has to be copied onto it
        // after each step.
        if (!more)
            m_Done->Set();
        else
            waitSeconds = m_Inner->waitSeconds;
        return more;
    }

private:
    std::unique_ptr<Routine> m_Inner;
    std::shared_ptr<WaitSignal> m_Done;
};
} // namespace

void Create()
{
    ServiceFrame::MarkMainThread();
    if (Exists())
        return;
    g_Behaviour = ServiceFrame::CreateObject(kObjectName, [] { Drain(); });
    g_Quitting = false;
}

bool Exists() { return g_Behaviour != 0 && ServiceFrame::Exists(g_Behaviour); }

void Destroy()
{
    g_Quitting = true;
    if (g_Behaviour != 0)
        ServiceFrame::DestroyObject(g_Behaviour);
    g_Behaviour = 0;
}

bool IsQuitting() { return g_Quitting.load(); }

void Post(std::unique_ptr<Routine> routine)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    Queue().push_back(std::move(routine));
}

void RunAction(std::function<void()> action) { Post(std::make_unique<ActionRoutine>(std::move(action))); }

bool RunAndWait(std::unique_ptr<Routine> routine, const WaitSignal* cancel)
{
    if (ServiceFrame::IsMainThread())
    {
        AppLog::Error("MainThreadDispatcher: RunAndWait called on the main thread; refused");
        return false;
    }
    // Shared, because a cancelled worker may leave while the routine is still queued and will set
    // the signal later.
    auto done = std::make_shared<WaitSignal>();
    Post(std::make_unique<SignalRoutine>(std::move(routine), done));
    for (;;)
    {
        if (cancel && cancel->IsSet())
            break;
        if (done->IsSet())
            break;
        if (g_Quitting.load())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    // Also reached after a cancel or a quit, so true does not prove that the routine ran. It may
    // still run later, and whatever it captures must stay valid until then.
    return true;
}

bool RunActionAndWait(std::function<void()> action, const WaitSignal* cancel)
{
    return RunAndWait(std::make_unique<ActionRoutine>(std::move(action)), cancel);
}

void Drain()
{
    for (;;)
    {
        std::unique_ptr<Routine> routine;
        {
            // The lock covers only the removal. The routine starts outside it, since g_Lock is not
            // recursive and a routine that posts more work would deadlock.
            std::lock_guard<std::mutex> lock(g_Lock);
            if (Queue().empty())
                return;
            routine = std::move(Queue().front());
            Queue().pop_front();
        }
        ServiceFrame::StartCoroutine(g_Behaviour, std::move(routine));
    }
}

size_t QueuedCount()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return Queue().size();
}

void ResetForTests()
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        Queue().clear();
    }
    g_Quitting = false;
    g_Behaviour = 0;
}
} // namespace Game::MainThreadDispatcher
