#pragma once
// The one queue of asynchronous loading: a thread named "MovraPreload" takes the queued
// operations one at a time by priority and reads their objects; the main thread
// integrates what was read within a per-frame budget and runs each operation's
// main-thread step, then fires its completion.
#include <atomic>
#include <vector>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Concurrency/Semaphore.h"
#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Player/AsyncOperation.h"

class PreloadManager : public Thread
{
public:
    PreloadManager();
    ~PreloadManager();

    void AddToQueue(PreloadManagerOperation* operation);
    void UpdatePreloading();
    void UpdateWithinBudget(bool force);
    void WaitForAllOperations();
    bool IsLoadingOrQueued();
    void LockPreloading();
    void UnlockPreloading();
    int GetThreadPriority() const { return m_ThreadPriority; }
    void SetThreadPriority(int priority);
    void ProcessCompletedOperations();
    void Stop();

    // Budget in seconds of one frame's integration for a background loading priority.
    static float IntegrationBudgetForPriority(int priority);
    // Whether a main-thread step on a device of this generation first sleeps 1 ms.
    static bool PausesBeforeStep(int deviceGeneration);
    // Index of the first operation of the highest priority; -1 for an empty list.
    static int PickHighestPriority(const std::vector<PreloadManagerOperation*>& queue);

private:
    static void* ThreadEntry(void* self);
    void ThreadBody();
    void ReportSemaphoreFailure(const char* action);

    int m_ThreadPriority = 2;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegrationDone;
    Mutex m_QueueMutex;
    Mutex m_IntegrationMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    PreloadManagerOperation* m_Current = nullptr;
    std::atomic<PreloadManagerOperation*> m_AwaitingMainThread{nullptr};
    std::vector<PreloadManagerOperation*> m_Completed;
    void* m_Domain = nullptr;
    std::atomic<bool> m_Quit{false};
    // Set by the loading thread when its body has returned.
    std::atomic<bool> m_ThreadFinished{false};
};

PreloadManager& GetPreloadManager();
bool IsPreloadManagerCreated();
void DestroyPreloadManager();
