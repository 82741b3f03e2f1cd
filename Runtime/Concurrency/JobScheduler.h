#pragma once
// Runs short, independent jobs on the "MovraWorker" threads. A caller opens a group,
// submits jobs into it and waits for it; the waiting thread runs what is left itself.
#include <atomic>

#include "Runtime/Concurrency/Semaphore.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Concurrency/Thread.h"

typedef void* (*JobFunction)(void* userData);
typedef int JobGroupID;

struct JobInfo
{
    JobFunction function;
    void* userData;
    void** result; // may be null
};

// The three counters are written by different threads for every job; each has a
// cache line of its own so that claiming, submitting and finishing do not collide.
struct JobGroup
{
    // -1 while free; otherwise the owner's reference plus the unfinished jobs.
    alignas(64) std::atomic<int> refCount{-1};
    alignas(64) std::atomic<int> nextJob{0};
    alignas(64) std::atomic<int> jobCount{0};
    // Workers drawing from this group; changed only under the scheduler lock.
    alignas(64) int activeWorkers = 0;
    JobInfo* jobs = nullptr;
    int jobsSize = 0;     // the jobs declared to BeginGroup
    int jobsCapacity = 0; // kept across uses, in steps of 256
    Semaphore doneSemaphore;
};

class JobScheduler
{
public:
    // firstProcessor < 0 means no processor preference for the workers.
    JobScheduler(int workerCount, int groupCount, int firstProcessor);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // A group for up to maxJobs jobs, or -1 (reported) when none is free. Jobs
    // submitted to -1 run at once on the calling thread.
    JobGroupID BeginGroup(int maxJobs);
    // True when the job was queued or has already run; false (reported) for an
    // unknown or unopened group or one that already holds the jobs it declared.
    bool SubmitJob(JobGroupID group, JobFunction function, void* userData, void** result);
    // Returns once every job of the group has finished and frees the group. True
    // when that is so; false (reported) for an unknown or unopened group.
    bool WaitForGroup(JobGroupID group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

    // One worker fewer than processors (the submitting thread works too), at most 128.
    static int WorkerCountForProcessors(int processorCount);

private:
    static void* WorkerEntry(void* scheduler);
    void* WorkerLoop();
    bool FetchNextJob(int& currentGroup, JobInfo& job);
    static bool TakeJob(JobGroup& group, JobInfo& job);
    static void ExecuteJob(JobGroup& group, const JobInfo& job);
    void WakeIdleWorkers(int count);
    bool ReserveJobs(JobGroup& group, int maxJobs);

    JobGroup* m_Groups = nullptr;
    int m_GroupCount = 0;
    int m_WorkerCount = 0;
    Thread* m_Workers = nullptr;
    // Read by every worker on every pass; written rarely.
    alignas(64) std::atomic<bool> m_Quit{false};
    std::atomic<int> m_ActiveGroup{0};
    alignas(64) std::atomic<int> m_IdleWorkers{0};
    alignas(64) SemaphoreLock m_Lock;
    Semaphore m_AwakeSemaphore;
};

// The process-wide scheduler: 16 groups and WorkerCountForProcessors workers.
// processorCount < 1 asks the system; tests pass their own.
void CreateJobScheduler(int processorCount = -1);
void DestroyJobScheduler();
JobScheduler* GetJobScheduler();
