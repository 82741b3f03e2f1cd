#include "Runtime/Concurrency/JobScheduler.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Runtime/Memory/MemoryManager.h"
#include "base/Logging.h"

namespace
{
const int kMaxWorkers = 128;
const int kDefaultGroupCount = 16;
const int kJobCapacityStep = 256;
// A thread claims one job at a time until its jobs prove short: then each claim may
// take twice as many as the last, up to this many. Claims of long or blocking jobs
// stay single, so no job waits behind another on a thread that could not start it.
const int kMaxJobsPerClaim = 32;
const std::chrono::nanoseconds kShortClaim(2000);
// Workers and owners poll this long before they sleep: back-to-back batches then
// cost no wake-ups, and an idle scheduler still gives the processors back quickly.
// Past the first part, each poll yields the processor, so that on a busy machine a
// thread that holds claimed jobs gets to run instead of a thread waiting for them.
const std::chrono::microseconds kWorkerSpin(50);
const std::chrono::microseconds kOwnerSpin(50);
const std::chrono::microseconds kSpinBeforeYield(10);
const int kLockSpins = 256;

inline int NextClaimSize(int claimed, std::chrono::steady_clock::duration elapsed)
{
    if (elapsed >= kShortClaim)
        return 1;
    return claimed * 2 > kMaxJobsPerClaim ? kMaxJobsPerClaim : claimed * 2;
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

JobScheduler* g_JobScheduler = nullptr;

const MemoryLabel kLabelDynamicArray = 58;

JobInfo* AllocateJobArray(size_t count)
{
    // Quiet: the scheduler reports the failure in its own words.
    return static_cast<JobInfo*>(AllocateWithLabel(count * sizeof(JobInfo), 16, kLabelDynamicArray,
                                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void FreeJobArray(JobInfo* jobs)
{
    if (jobs != nullptr)
        FreeWithLabel(jobs, kLabelDynamicArray);
}

void ReportInvalidGroup()
{
    ErrorString("Invalid job group ID");
}
}

int JobScheduler::WorkerCountForProcessors(int processorCount)
{
    int workers = processorCount - 1;
    if (workers < 0)
        return 0;
    return workers > kMaxWorkers ? kMaxWorkers : workers;
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
{
    m_WorkerCount = workerCount > 0 ? workerCount : 0;
    m_GroupCount = groupCount > 0 ? groupCount : 0;
    m_ClaimDivisor = 2 * (m_WorkerCount + 1);
    m_Groups = new JobGroup[m_GroupCount > 0 ? m_GroupCount : 1];

    if (m_WorkerCount > 0)
    {
        m_Workers = new Thread[m_WorkerCount];
        int started = 0;
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Workers[i].SetName("MovraWorker");
            // A worker the system refuses is reported by Run; the owners' waits
            // run the jobs it would have taken.
            if (m_Workers[i].Run(WorkerEntry, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i))
                ++started;
        }
        // Every worker has attached to the memory manager before the scheduler is handed
        // out: a thread still starting while the process exits would attach to a manager
        // the exit has already torn down.
        while (m_StartedWorkers.load(std::memory_order_acquire) < started)
            std::this_thread::yield();
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        m_Quit = true;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_AwakeSemaphore.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        delete[] m_Workers;
        m_Workers = nullptr;
    }
    for (int i = 0; i < m_GroupCount; ++i)
        FreeJobArray(m_Groups[i].jobs);
    delete[] m_Groups;
    m_Groups = nullptr;
}

void* JobScheduler::WorkerEntry(void* scheduler)
{
    JobScheduler* self = static_cast<JobScheduler*>(scheduler);
    self->m_StartedWorkers.fetch_add(1, std::memory_order_release);
    return self->WorkerLoop();
}

void* JobScheduler::WorkerLoop()
{
    int currentGroup = -1;
    int claimSize = 1;
    while (!m_Quit.load(std::memory_order_relaxed))
    {
        int first = 0;
        int count = 0;
        if (FetchNextJobs(currentGroup, claimSize, first, count))
        {
            claimSize = ExecuteJobs(m_Groups[currentGroup], first, count);
            continue;
        }
        if (SpinForWork())
            continue;
        m_IdleWorkers.fetch_add(1);
        // Work published while this worker announced itself would otherwise wait
        // for the next submission or the owner; take the announcement back if nobody
        // has counted on it yet.
        if (HasUnclaimedJobs() && WithdrawIdle())
            continue;
        if (!m_AwakeSemaphore.WaitForSignal())
            Thread::Sleep(0.001); // reported by the semaphore; do not spin on it
    }
    return nullptr;
}

bool JobScheduler::HasUnclaimedJobs() const
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const JobGroup& group = m_Groups[i];
        if (group.nextJob.load(std::memory_order_relaxed) < group.jobCount.load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool JobScheduler::SpinForWork() const
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (m_Quit.load(std::memory_order_relaxed) || HasUnclaimedJobs())
            return true;
        // Polls are spaced out so that they do not keep stealing the cache line
        // of a job count that its owner is writing.
        for (int i = 0; i < 32; ++i)
            CpuRelax();
        const auto spun = std::chrono::steady_clock::now() - start;
        if (spun >= kWorkerSpin)
            return false;
        if (spun >= kSpinBeforeYield)
            sched_yield();
    }
}

bool JobScheduler::WithdrawIdle()
{
    int idle = m_IdleWorkers.load();
    while (idle > 0)
    {
        if (m_IdleWorkers.compare_exchange_weak(idle, idle - 1))
            return true;
    }
    // A submitter already took this worker's place and signals it.
    return false;
}

bool JobScheduler::LockScheduler()
{
    // Holders keep the lock for a short scan; waiting on the semaphore would cost
    // a sleep and a wake-up.
    for (int i = 0; i < kLockSpins; ++i)
    {
        if (m_Lock.TryLock())
            return true;
        CpuRelax();
    }
    return m_Lock.Lock();
}

bool JobScheduler::TakeJobs(JobGroup& group, int claimSize, int& first, int& count) const
{
    int index = group.nextJob.load(std::memory_order_relaxed);
    for (;;)
    {
        int available = group.jobCount.load(std::memory_order_acquire) - index;
        if (available <= 0)
            return false;
        int take = available / m_ClaimDivisor;
        take = take < 1 ? 1 : (take > claimSize ? claimSize : take);
        if (group.nextJob.compare_exchange_weak(index, index + take, std::memory_order_acq_rel,
                                                std::memory_order_relaxed))
        {
            first = index;
            count = take;
            return true;
        }
    }
}

int JobScheduler::ExecuteJobs(JobGroup& group, int first, int count)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = first; i < first + count; ++i)
    {
        const JobInfo job = group.jobs[i];
        void* result = job.function(job.userData);
        if (job.result != nullptr)
        {
            // Whoever sees the result sees the job's writes before it.
            std::atomic_thread_fence(std::memory_order_release);
            *job.result = result;
        }
    }
    int next = NextClaimSize(count, std::chrono::steady_clock::now() - start);
    if (group.refCount.fetch_sub(count, std::memory_order_acq_rel) == count)
        group.doneSemaphore.Signal();
    return next;
}

bool JobScheduler::FetchNextJobs(int& currentGroup, int& claimSize, int& first, int& count)
{
    if (currentGroup != -1 && currentGroup == m_ActiveGroup.load(std::memory_order_relaxed))
    {
        if (TakeJobs(m_Groups[currentGroup], claimSize, first, count))
            return true;
    }

    // Jobs met in another group say nothing about the ones to come.
    claimSize = 1;
    if (!LockScheduler())
        return false;
    if (currentGroup != -1)
        m_Groups[currentGroup].activeWorkers--;
    int start = m_ActiveGroup.load(std::memory_order_relaxed);
    if (start < 0 || start >= m_GroupCount)
        start = 0;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        int index = (start + i) % m_GroupCount;
        JobGroup& group = m_Groups[index];
        if (TakeJobs(group, claimSize, first, count))
        {
            group.activeWorkers++;
            m_ActiveGroup.store(index, std::memory_order_relaxed);
            currentGroup = index;
            m_Lock.Unlock();
            return true;
        }
    }
    currentGroup = -1;
    m_Lock.Unlock();
    return false;
}

void JobScheduler::WakeIdleWorkers(int count)
{
    for (int i = 0; i < count && m_IdleWorkers.load() > 0; ++i)
    {
        if (m_IdleWorkers.fetch_sub(1) - 1 < 0)
        {
            m_IdleWorkers.fetch_add(1);
            break;
        }
        m_AwakeSemaphore.Signal();
    }
}

bool JobScheduler::ReserveJobs(JobGroup& group, int maxJobs)
{
    long long wanted = (static_cast<long long>(maxJobs) + kJobCapacityStep - 1) / kJobCapacityStep * kJobCapacityStep;
    if (wanted > group.jobsCapacity)
    {
        if (wanted > 0x7FFFFFFF)
            return false;
        JobInfo* jobs = AllocateJobArray(static_cast<size_t>(wanted));
        if (jobs == nullptr)
            return false;
        // Nothing in the old array is pending: the group was free and no worker is in it.
        FreeJobArray(group.jobs);
        group.jobs = jobs;
        group.jobsCapacity = static_cast<int>(wanted);
    }
    group.jobsSize = maxJobs;
    return true;
}

JobGroupID JobScheduler::BeginGroup(int maxJobs)
{
    if (maxJobs < 0)
    {
        ErrorString(FormatString("JobScheduler: invalid job count %d", maxJobs));
        return -1;
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        if (!LockScheduler())
            break;
        for (int index = 0; index < m_GroupCount; ++index)
        {
            JobGroup& group = m_Groups[index];
            if (group.refCount.load(std::memory_order_acquire) != -1 || (pass == 0 && group.activeWorkers != 0))
                continue;
            group.refCount.store(1, std::memory_order_relaxed);
            // Workers leave a group under the lock the next time they look for work.
            while (group.activeWorkers != 0)
            {
                m_Lock.Unlock();
                sched_yield();
                while (!LockScheduler())
                    Thread::Sleep(0.001);
            }
            group.nextJob.store(0, std::memory_order_relaxed);
            group.jobCount.store(0, std::memory_order_relaxed);
            if (!ReserveJobs(group, maxJobs))
            {
                group.jobsSize = 0;
                group.refCount.store(-1, std::memory_order_relaxed);
                m_Lock.Unlock();
                ErrorString(FormatString("JobScheduler: cannot hold %d jobs in a group", maxJobs));
                return -1;
            }
            // ReserveJobs keeps maxJobs below 2^31 - 256, so this cannot overflow.
            group.refCount.store(1 + maxJobs, std::memory_order_relaxed);
            group.open.store(true, std::memory_order_relaxed);
            m_Lock.Unlock();
            return index;
        }
        m_Lock.Unlock();
    }
    ErrorString("JobScheduler: too many job groups");
    return -1;
}

bool JobScheduler::SubmitJob(JobGroupID groupID, JobFunction function, void* userData, void** result)
{
    if (function == nullptr)
    {
        ErrorString("JobScheduler: a job needs a function");
        return false;
    }
    // Without workers the caller does the work now; the group ID is not examined.
    if (m_WorkerCount < 1)
    {
        void* value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }
    if (groupID < 0 || groupID >= m_GroupCount || !m_Groups[groupID].open.load(std::memory_order_relaxed))
    {
        ReportInvalidGroup();
        return false;
    }
    JobGroup& group = m_Groups[groupID];
    int index = group.jobCount.load(std::memory_order_relaxed);
    if (index >= group.jobsSize)
    {
        ErrorString(FormatString("JobScheduler: job group %d already holds the %d jobs it was begun for", groupID,
                                 group.jobsSize));
        return false;
    }
    // The group's reference for this job was taken by BeginGroup.
    JobInfo& job = group.jobs[index];
    job.function = function;
    job.userData = userData;
    job.result = result;
    group.jobCount.store(index + 1, std::memory_order_release);
    // Busy and spinning workers need no wake-up; skip reading the claim counter they
    // are hammering.
    if (m_IdleWorkers.load(std::memory_order_relaxed) > 0)
        WakeIdleWorkers(index + 1 - group.nextJob.load(std::memory_order_relaxed));
    return true;
}

bool JobScheduler::WaitForGroup(JobGroupID groupID)
{
    if (groupID < 0 || groupID >= m_GroupCount || !m_Groups[groupID].open.load(std::memory_order_relaxed))
    {
        ReportInvalidGroup();
        return false;
    }
    JobGroup& group = m_Groups[groupID];
    group.open.store(false, std::memory_order_relaxed);
    // The owner's reference and the declared jobs that were never submitted.
    int release = 1 + group.jobsSize - group.jobCount.load(std::memory_order_relaxed);
    if (group.refCount.fetch_sub(release, std::memory_order_acq_rel) != release)
    {
        m_ActiveGroup.store(groupID, std::memory_order_relaxed);
        int first = 0;
        int count = 0;
        int claimSize = 1;
        while (TakeJobs(group, claimSize, first, count))
            claimSize = ExecuteJobs(group, first, count);
        // Jobs other threads still run are usually short: watch for the last one
        // before paying for a sleep and a wake-up.
        const auto start = std::chrono::steady_clock::now();
        while (group.refCount.load(std::memory_order_acquire) != 0)
        {
            for (int i = 0; i < 16; ++i)
                CpuRelax();
            const auto spun = std::chrono::steady_clock::now() - start;
            if (spun >= kOwnerSpin)
                break;
            if (spun >= kSpinBeforeYield)
                sched_yield();
        }
        // The thread that finishes the last job signals, also when the owner saw the
        // count reach 0 first, so the signal is always taken here. The count is
        // checked as well, so neither a failed wait nor a signal left from an earlier
        // use of the group lets the owner read results before they exist.
        for (;;)
        {
            bool signalled = group.doneSemaphore.WaitForSignal();
            if (group.refCount.load(std::memory_order_acquire) == 0)
                break;
            if (!signalled)
                sched_yield();
        }
    }
    group.refCount.fetch_sub(1, std::memory_order_release);
    return true;
}

void CreateJobScheduler(int processorCount)
{
    if (g_JobScheduler != nullptr)
    {
        ErrorString("JobScheduler: already created");
        return;
    }
    if (processorCount < 1)
        processorCount = GetProcessorCount();
    g_JobScheduler = new JobScheduler(JobScheduler::WorkerCountForProcessors(processorCount), kDefaultGroupCount, -1);
}

void DestroyJobScheduler()
{
    delete g_JobScheduler;
    g_JobScheduler = nullptr;
}

JobScheduler* GetJobScheduler()
{
    return g_JobScheduler;
}
