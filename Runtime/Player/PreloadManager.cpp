/*
 * Runs a loading thread and the main-thread half of its work as a handshake. The loader takes an
 * operation from the queue, performs it and, if it has a main-thread step, publishes it and sleeps
 * until UpdateWithinBudget has run that step. Finished operations pass to a completed list, whose
 * callbacks fire on the thread that calls the update. The queue mutex guards the lists and the
 * current operation; the integration mutex is held while an operation performs, which lets
 * LockPreloading keep the loader out. Waiting callers must keep stepping the update, since the
 * loader may be waiting for them.
 */
#include "Runtime/Player/PreloadManager.h"

#include <errno.h>

#include <atomic>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "base/Logging.h"

namespace
{
PreloadManager* g_PreloadManager = nullptr;

enum
{
    kPreloadThreadStackSize = 512 * 1024,
    kPreloadThreadTempBlockSize = 256 * 1024,
};
}

PreloadManager::PreloadManager()
{
    SetName("MovraPreload");
}

PreloadManager::~PreloadManager()
{
    // The loader uses this object's members, so it has to be joined before they are destroyed.
    // After DestroyPreloadManager this is a second call, which finds the queue already emptied.
    Stop();
}

void PreloadManager::ReportSemaphoreFailure(const char* action)
{
    // Reads errno, so it must be called directly after the failing semaphore call.
    ErrorString(FormatString("Failed to %s a semaphore (errno:%d)\n", action, errno));
}

float PreloadManager::IntegrationBudgetForPriority(int priority)
{
    switch (priority)
    {
    case 0: return 0.002f;
    case 1: return 0.004f;
    case 2: return 0.010f;
    case 4: return 0.050f;
    // A priority without its own case, such as 3, gets the same 4 ms as priority 1.
    default: return 0.004f;
    }
}

bool PreloadManager::PausesBeforeStep(int deviceGeneration)
{
    return deviceGeneration == 3 || deviceGeneration == 8;
}

int PreloadManager::PickHighestPriority(const std::vector<PreloadManagerOperation*>& queue)
{
    int best = -1;
    for (size_t i = 0; i < queue.size(); ++i)
    {
        // The strict comparison keeps the earlier entry on a tie: priorities 1, 3, 3 give index 1,
        // so equal operations run in the order they were queued.
        if (best < 0 || queue[i]->GetPriority() > queue[static_cast<size_t>(best)]->GetPriority())
            best = static_cast<int>(i);
    }
    return best;
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    MutexLocker lock(m_QueueMutex);
    // The queue holds its own reference, released after the completion has fired or when Stop
    // cancels the operation.
    operation->Retain();
    m_Queue.push_back(operation);
    // Signalled under the queue mutex, because the loader recreates this semaphore under the same
    // mutex; the signal therefore cannot hit a semaphore that is being replaced.
    if (!m_WorkSemaphore.Signal())
        ReportSemaphoreFailure("post to");
}

void PreloadManager::SetThreadPriority(int priority)
{
    // Before the loader thread runs the request is ignored.
    if (!IsRunning())
        return;
    // The value also selects the integration budget, so raising it to 4 gives each step 50 ms
    // instead of the 10 ms of the initial 2.
    m_ThreadPriority = priority;
    SetPriority(static_cast<ThreadPriority>(priority));
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (m_IntegrationMutex.IsLocked())
        return true;
    MutexLocker lock(m_QueueMutex);
    // The loader moves an operation from the queue to m_Current under this mutex, so it cannot be
    // missed between the two.
    return m_Current != nullptr || !m_Queue.empty();
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        // The lock ends with this block: the calls below take it again, and the loader needs it to
        // make progress.
        MutexLocker lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_Current != nullptr)
            mustComplete = mustComplete || m_Current->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllOperations();
    else
        UpdateWithinBudget(false);
}

void PreloadManager::UpdateWithinBudget(bool force)
{
    if (const auto generation = GetEngineModuleHooks().deviceGeneration)
    {
        if (PausesBeforeStep(generation()))
            Thread::Sleep(0.001);
    }
    bool start = false;
    {
        MutexLocker lock(m_QueueMutex);
        // The thread starts with the first queued operation. After Stop has set m_Quit it is not
        // started again.
        start = !IsRunning() && !m_Queue.empty() && !m_Quit.load();
    }
    if (start)
    {
        const EngineModuleHooks& hooks = GetEngineModuleHooks();
        m_Domain = hooks.scriptingRootDomain ? hooks.scriptingRootDomain() : nullptr;
        // Cleared before the thread starts; clearing it afterwards could wipe out the mark of a
        // thread that ended quickly.
        m_ThreadFinished.store(false);
        Run(&PreloadManager::ThreadEntry, this, kPreloadThreadStackSize);
    }

    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    CallHook(hooks.textureUploadStep);
    // Only the shut-down's forced steps flush the procedural worker's queue.
    if (hooks.proctexStep && !(hooks.proctexIsBusy && hooks.proctexIsBusy()))
        hooks.proctexStep(force);

    // Objects already read are integrated before the waiting operation's main-thread step below.
    if (IsPlayerPersistentManagerCreated())
        PersistenceIntegrateThreadedObjects(IntegrationBudgetForPriority(m_ThreadPriority));

    PreloadManagerOperation* awaiting = m_AwaitingMainThread.load();
    // An operation that does not allow activation yet stays published, and the loader stays
    // blocked on it, until a later step finds it allowed or a forced step runs it.
    if (awaiting != nullptr && (awaiting->GetAllowSceneActivation() || force))
    {
        // Cleared before the step runs, so a nested update does not run it twice. Clearing after
        // the signal could erase the next operation the loader publishes.
        m_AwaitingMainThread.store(nullptr);
        awaiting->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!m_IntegrationDone.Signal())
            ReportSemaphoreFailure("post to");
    }
    ProcessCompletedOperations();
}

void PreloadManager::ProcessCompletedOperations()
{
    std::vector<PreloadManagerOperation*> completed;
    {
        MutexLocker lock(m_QueueMutex);
        // The list is taken out under the lock and the callbacks run without it, so a completion
        // may queue another operation.
        completed.swap(m_Completed);
    }
    for (PreloadManagerOperation* operation : completed)
    {
        operation->FireCompletion();
        operation->Release();
    }
}

// The pauses below end early when the loading thread reports progress; their lengths
// stay the longest a look at the loading state is put off. The progress count is read
// before each look, so that progress made during the look is not slept through.

void PreloadManager::WaitForAllOperations()
{
    for (;;)
    {
        const uint64_t seen = PersistenceLoadingProgressCount();
        if (!IsLoadingOrQueued())
            break;
        UpdateWithinBudget(false);
        // Pauses only if nothing is ready to integrate; otherwise the next step follows at once.
        if (!IsPlayerPersistentManagerCreated() || !PersistenceHasThreadedObjectsToIntegrate())
            PersistenceWaitForLoadingProgress(seen, 0.02);
    }
}

void PreloadManager::LockPreloading()
{
    for (;;)
    {
        const uint64_t seen = PersistenceLoadingProgressCount();
        // Blocking here could deadlock, as the loader holds this mutex while it performs an
        // operation that may need the main thread. Trying and stepping in turn lets it finish.
        if (m_IntegrationMutex.TryLock())
            break;
        UpdateWithinBudget(false);
        PersistenceWaitForLoadingProgress(seen, 0.004);
    }
}

void PreloadManager::UnlockPreloading()
{
    m_IntegrationMutex.Unlock();
}

void* PreloadManager::ThreadEntry(void* self)
{
    // The thread wrapper gave this thread its memory; loading wants a larger temporary block.
    MemoryManager::GetInstance().ResizeThreadTempBlock(kPreloadThreadTempBlockSize);
    PreloadManager* manager = static_cast<PreloadManager*>(self);
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (hooks.attachThreadToDomain && manager->m_Domain)
        hooks.attachThreadToDomain(manager->m_Domain);
    manager->ThreadBody();
    if (hooks.detachThreadFromDomain && manager->m_Domain)
        hooks.detachThreadFromDomain();
    // Set last, so that Stop keeps stepping the update until the loader needs nothing more from
    // it.
    manager->m_ThreadFinished.store(true);
    PersistenceNotifyLoadingProgress();
    return nullptr;
}

void PreloadManager::ThreadBody()
{
    while (!m_Quit.load())
    {
        m_QueueMutex.Lock();
        if (m_Queue.empty())
        {
            // Back to a count of 0: signals of operations already taken are dropped.
            m_WorkSemaphore.Destroy();
            if (!m_WorkSemaphore.Create())
                ReportSemaphoreFailure("open");
            // The reset and this unlock are ordered so that an operation queued from here on
            // signals the new semaphore, and the wait below returns.
            m_QueueMutex.Unlock();
            if (!m_WorkSemaphore.WaitForSignal())
                ReportSemaphoreFailure("wait on");
            continue;
        }
        const int index = PickHighestPriority(m_Queue);
        PreloadManagerOperation* operation = m_Queue[static_cast<size_t>(index)];
        m_Queue.erase(m_Queue.begin() + index);
        // Set under the same lock that removed the operation from the queue, so it is visible in
        // one place or the other.
        m_Current = operation;
        m_QueueMutex.Unlock();

        m_IntegrationMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            m_AwaitingMainThread.store(operation);
            // Released during the wait so that the main thread can take it through LockPreloading
            // meanwhile.
            m_IntegrationMutex.Unlock();
            PersistenceNotifyLoadingProgress();
            if (!m_IntegrationDone.WaitForSignal())
                ReportSemaphoreFailure("wait on");
            m_IntegrationMutex.Lock();
        }

        m_QueueMutex.Lock();
        // Listed as completed before m_Current is cleared, both under one lock, so the operation
        // is not lost from view.
        m_Completed.push_back(operation);
        m_Current = nullptr;
        m_QueueMutex.Unlock();
        m_IntegrationMutex.Unlock();
        PersistenceNotifyLoadingProgress();
    }
}

void PreloadManager::Stop()
{
    m_Quit.store(true);
    // Once the thread's body has returned only the join is left.
    for (;;)
    {
        const uint64_t seen = PersistenceLoadingProgressCount();
        if (!IsRunning() || m_ThreadFinished.load())
            break;
        // The loader may be blocked on a main-thread step, even one whose activation is not
        // allowed; a forced step releases it.
        UpdateWithinBudget(true);
        {
            MutexLocker lock(m_QueueMutex);
            // Repeated on each pass, since the loader can discard an earlier signal when it
            // recreates the semaphore.
            if (!m_WorkSemaphore.Signal())
                ReportSemaphoreFailure("post to");
        }
        PersistenceWaitForLoadingProgress(seen, 0.01);
    }
    WaitForExit(true);
    // With the loader joined, operations it finished still get their completion; those left in the
    // queue are cancelled below.
    ProcessCompletedOperations();
    std::vector<PreloadManagerOperation*> cancelled;
    {
        MutexLocker lock(m_QueueMutex);
        cancelled.swap(m_Queue);
        m_Completed.clear();
    }
    for (PreloadManagerOperation* operation : cancelled)
    {
        operation->CancelCompletion();
        operation->Release();
    }
    m_Domain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = new PreloadManager();
    return *g_PreloadManager;
}

bool IsPreloadManagerCreated()
{
    return g_PreloadManager != nullptr;
}

void DestroyPreloadManager()
{
    if (g_PreloadManager == nullptr)
        return;
    // The global pointer stays set while stopping, so a callback that asks for the manager gets
    // this one rather than creating another.
    g_PreloadManager->Stop();
    delete g_PreloadManager;
    g_PreloadManager = nullptr;
}
