/*
 * Collects work from any thread in mutex-guarded pending lists and runs it on the main thread from
 * a coroutine on a hidden ServiceFrame object. A drain moves pending work into the running lists,
 * then runs it until a budget is spent; what is left keeps its place for the next drain.
 * RunOrQueue bypasses the pending list but spends the same time and action budgets.
 */
#include "game/app/services/MainThreadQueue.h"

#include "game/app/AppLog.h"
#include "game/app/GameHost.h"

namespace Game
{
namespace
{
double Realtime() { return GameHost::Get().RealtimeSinceStartup(); }

// The behaviour's drain coroutine: yields once, then drains on every later resumption.
class DrainRoutine : public Routine
{
public:
    DrainRoutine(MainThreadQueue* queue, std::shared_ptr<bool> alive) : m_Queue(queue), m_Alive(std::move(alive)) {}
    bool MoveNext() override
    {
        // The queue's destructor clears this shared flag, so a step that comes after the queue is
        // gone ends without touching m_Queue.
        if (!*m_Alive)
            return false;
        // ServiceFrame::StartCoroutine runs the first step at once; without this skip,
        // EnsureBehaviour would drain the queue inside its own call.
        if (m_First)
            m_First = false;
        else
            m_Queue->Drain();
        return true;
    }

private:
    MainThreadQueue* m_Queue;
    std::shared_ptr<bool> m_Alive;
    bool m_First = true;
};
} // namespace

MainThreadQueue::MainThreadQueue(std::string name) : m_Name(std::move(name)), m_Alive(std::make_shared<bool>(true)) {}

MainThreadQueue::~MainThreadQueue()
{
    *m_Alive = false;
    if (m_Behaviour != 0)
        ServiceFrame::DestroyObject(m_Behaviour);
}

bool MainThreadQueue::HasBehaviour() const { return m_Behaviour != 0 && ServiceFrame::Exists(m_Behaviour); }

void MainThreadQueue::EnsureBehaviour()
{
    if (HasBehaviour())
        return;
    m_Behaviour = ServiceFrame::CreateObject(m_Name.empty() ? kDefaultName : m_Name, nullptr);
    ServiceFrame::StartCoroutine(m_Behaviour, std::make_unique<DrainRoutine>(this, m_Alive));
}

// Posting comes from any thread, so it never creates the behaviour (an engine object): the
// queue's owner ensures it on the main thread before work is posted.
void MainThreadQueue::Post(Action action)
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    m_Pending.push_back(std::move(action));
}

void MainThreadQueue::PostRoutine(std::unique_ptr<Routine> routine)
{
    std::lock_guard<std::mutex> lock(m_PendingRoutinesLock);
    m_PendingRoutines.push_back(std::move(routine));
}

void MainThreadQueue::RunOrQueue(Action action)
{
    EnsureBehaviour();
    if (!TryRunNow(action))
        m_Running.push_back(std::move(action));
}

// Returns false, with nothing run or counted, when a budget is spent; a budget of zero or less
// sets no limit. Budgets are checked before a run and do not interrupt one, so a long action can
// overrun.
bool MainThreadQueue::TryRunNow(const Action& action)
{
    double now = 0.0;
    if (m_TimeBudget > 0.0f)
    {
        now = Realtime();
        // Above depth 0 the call comes from inside a running action whose time is not in
        // m_TimeUsed yet, so the time since m_RunStart is added. With a budget of 0.010, 0.004
        // used and the outer action 0.007 in, 0.011 is over and the nested action is refused.
        if (m_Depth == 0)
        {
            if (m_TimeUsed >= m_TimeBudget)
                return false;
            m_RunStart = now;
        }
        else if (now + m_TimeUsed - m_RunStart >= m_TimeBudget)
            return false;
    }
    if (m_ActionBudget >= 1 && m_ActionsThisFrame >= m_ActionBudget)
        return false;
    ++m_ActionsThisFrame;
    ++m_Depth;
    // A throwing action is logged and dropped; it must not stall the queue.
    try
    {
        if (action)
            action();
    }
    catch (const std::exception& e)
    {
        AppLog::Exception(std::string("Queued action failed: ") + e.what());
    }
    --m_Depth;
    // The outermost action's span already covers the actions nested in it; adding theirs too would
    // count that time twice.
    if (m_Depth == 0 && m_TimeBudget > 0.0f)
        m_TimeUsed += Realtime() - now;
    return true;
}

void MainThreadQueue::StartCoroutine(std::unique_ptr<Routine> routine)
{
    EnsureBehaviour();
    ServiceFrame::StartCoroutine(m_Behaviour, std::move(routine));
}

void MainThreadQueue::Drain()
{
    DrainActions();
    DrainRoutines();
}

void MainThreadQueue::DrainActions()
{
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        for (auto& action : m_Pending)
            m_Running.push_back(std::move(action));
        m_Pending.clear();
    }
    for (size_t i = 0; i < m_Running.size(); ++i)
    {
        Action action = m_Running[i]; // the list may grow while the action runs
        if (!TryRunNow(action))
            break;
        // Emptied rather than erased, so the index stays right while the loop runs; the erase
        // below drops the empty slots together.
        m_Running[i] = nullptr;
    }
    std::erase_if(m_Running, [](const Action& a) { return !a; });
    // RunOrQueue calls from here on spend the next drain's allowance.
    m_TimeUsed = 0.0;
    m_ActionsThisFrame = 0;
}

void MainThreadQueue::DrainRoutines()
{
    {
        std::lock_guard<std::mutex> lock(m_PendingRoutinesLock);
        for (auto& routine : m_PendingRoutines)
            m_RunningRoutines.push_back(std::move(routine));
        m_PendingRoutines.clear();
    }
    // Only the routines at the front are stepped, once each. With five routines and a budget of 2,
    // the third gets its first step in the drain after one of the first two ends.
    size_t limit = m_RunningRoutines.size();
    if (m_RoutineBudget >= 1 && static_cast<size_t>(m_RoutineBudget) < limit)
        limit = static_cast<size_t>(m_RoutineBudget);
    for (size_t i = 0; i < limit; ++i)
    {
        Routine* routine = m_RunningRoutines[i].get();
        // Stays false for an empty slot or a routine that throws, so both are dropped below.
        bool more = false;
        if (routine)
        {
            try
            {
                more = routine->MoveNext();
            }
            catch (const std::exception& e)
            {
                AppLog::Exception(std::string("Queued routine failed: ") + e.what());
            }
        }
        if (!more)
            m_RunningRoutines[i].reset();
    }
    std::erase_if(m_RunningRoutines, [](const std::unique_ptr<Routine>& r) { return !r; });
}

void MainThreadQueue::Clear()
{
    // Taken out under the locks, destroyed outside them: what a dropped action or routine
    // holds may post to this queue as it goes.
    std::vector<Action> pending;
    std::vector<std::unique_ptr<Routine>> pendingRoutines;
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        pending.swap(m_Pending);
    }
    {
        std::lock_guard<std::mutex> lock(m_PendingRoutinesLock);
        pendingRoutines.swap(m_PendingRoutines);
    }
    std::vector<Action> running;
    running.swap(m_Running);
    std::vector<std::unique_ptr<Routine>> runningRoutines;
    runningRoutines.swap(m_RunningRoutines);
    m_TimeUsed = 0.0;
    m_ActionsThisFrame = 0;
    m_Depth = 0;
}

size_t MainThreadQueue::PendingActionCount()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    return m_Pending.size();
}

size_t MainThreadQueue::RoutineCount()
{
    std::lock_guard<std::mutex> lock(m_PendingRoutinesLock);
    return m_PendingRoutines.size() + m_RunningRoutines.size();
}
} // namespace Game
