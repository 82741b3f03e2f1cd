#pragma once
// Runs short, independent jobs on the "MovraWorker" threads. A caller opens a group,
// submits jobs into it and waits for it; the waiting thread runs what is left itself.
// Workers and waiting owners poll briefly before they sleep, and a thread whose jobs
// prove short claims several at once, so tiny jobs do not cost a cache miss each.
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

// The counters are written by different threads for every batch of jobs; each has a
// cache line of its own so that claiming, submitting and finishing do not collide.
struct JobGroup
{
    // -1 while free. While begun: the owner's reference, plus every job declared to
    // BeginGroup and not yet finished (counted up front, so submitting needs no
    // read-modify-write here; the owner's wait gives back the ones never submitted).
    alignas(64) std::atomic<int> refCount{-1};
    alignas(64) std::atomic<int> nextJob{0};
    // Written only by the owner; a store publishes the job below it.
    alignas(64) std::atomic<int> jobCount{0};
    // Read-mostly: the owner checks these on every submission.
    alignas(64) JobInfo* jobs = nullptr;
    int jobsSize = 0;     // the jobs declared to BeginGroup
    int jobsCapacity = 0; // kept across uses, in steps of 256
    std::atomic<bool> open{false}; // begun and not yet waited for
    // Workers drawing from this group; changed only under the scheduler lock.
    int activeWorkers = 0;
    alignas(64) Semaphore doneSemaphore;
};

class JobScheduler
{
public:
    // firstProcessor < 0 means no processor preference for the workers.
    JobScheduler(int workerCount, int groupCount, int firstProcessor);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // A group for up to maxJobs jobs, or -1 (reported) when none is free. With
    // workers, -1 is then refused by SubmitJob and WaitForGroup; without any, jobs
    // run at once on the calling thread whatever the group.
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
    bool FetchNextJobs(int& currentGroup, int& claimSize, int& first, int& count);
    // Claims up to claimSize jobs in submission order with one compare-and-swap.
    bool TakeJobs(JobGroup& group, int claimSize, int& first, int& count) const;
    // Runs claimed jobs and answers the size of the next claim.
    static int ExecuteJobs(JobGroup& group, int first, int count);
    bool HasUnclaimedJobs() const;
    bool SpinForWork() const;
    bool WithdrawIdle();
    bool LockScheduler();
    void WakeIdleWorkers(int count);
    bool ReserveJobs(JobGroup& group, int maxJobs);

    JobGroup* m_Groups = nullptr;
    int m_GroupCount = 0;
    int m_WorkerCount = 0;
    // Twice the threads that may draw from one group: a claim takes at most the
    // unclaimed jobs divided by this, so the last jobs of a batch are still shared
    // out one by one.
    int m_ClaimDivisor = 2;
    Thread* m_Workers = nullptr;
    // Read by every worker on every pass; written rarely.
    alignas(64) std::atomic<bool> m_Quit{false};
    // Workers that have entered their loop; the constructor waits for every one it started.
    std::atomic<int> m_StartedWorkers{0};
    std::atomic<int> m_ActiveGroup{0};
    alignas(64) std::atomic<int> m_IdleWorkers{0};
    alignas(64) SemaphoreLock m_Lock;
    alignas(64) Semaphore m_AwakeSemaphore;
};

// The process-wide scheduler: 16 groups and WorkerCountForProcessors workers.
// processorCount < 1 asks the system; tests pass their own.
void CreateJobScheduler(int processorCount = -1);
void DestroyJobScheduler();
JobScheduler* GetJobScheduler();
