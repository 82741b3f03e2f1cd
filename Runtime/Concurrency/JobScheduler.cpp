#include "Runtime/Concurrency/JobScheduler.h"

#include <sched.h>
#include <unistd.h>

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
const int kMaxWorkers = 128;
const int kDefaultGroupCount = 16;
const int kJobCapacityStep = 256;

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
    m_Groups = new JobGroup[m_GroupCount > 0 ? m_GroupCount : 1];

    if (m_WorkerCount > 0)
    {
        m_Workers = new Thread[m_WorkerCount];
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Workers[i].SetName("MovraWorker");
            // A worker the system refuses is reported by Run; the owners' waits
            // run the jobs it would have taken.
            m_Workers[i].Run(WorkerEntry, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i);
        }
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
    return static_cast<JobScheduler*>(scheduler)->WorkerLoop();
}

void* JobScheduler::WorkerLoop()
{
    int currentGroup = -1;
    while (!m_Quit.load())
    {
        JobInfo job;
        if (FetchNextJob(currentGroup, job))
        {
            ExecuteJob(m_Groups[currentGroup], job);
            continue;
        }
        m_IdleWorkers.fetch_add(1);
        if (!m_AwakeSemaphore.WaitForSignal())
            Thread::Sleep(0.001); // reported by the semaphore; do not spin on it
    }
    return nullptr;
}

bool JobScheduler::TakeJob(JobGroup& group, JobInfo& job)
{
    int index = group.nextJob.load();
    for (;;)
    {
        if (index >= group.jobCount.load())
            return false;
        if (group.nextJob.compare_exchange_weak(index, index + 1))
        {
            job = group.jobs[index];
            return true;
        }
    }
}

void JobScheduler::ExecuteJob(JobGroup& group, const JobInfo& job)
{
    void* result = job.function(job.userData);
    if (job.result != nullptr)
    {
        // The owner reads the result once it sees the group finish: publish the job's writes first.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *job.result = result;
    }
    if (group.refCount.fetch_sub(1) - 1 == 0)
        group.doneSemaphore.Signal();
}

bool JobScheduler::FetchNextJob(int& currentGroup, JobInfo& job)
{
    if (currentGroup != -1 && currentGroup == m_ActiveGroup.load(std::memory_order_relaxed))
    {
        if (TakeJob(m_Groups[currentGroup], job))
            return true;
    }

    if (!m_Lock.Lock())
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
        if (TakeJob(group, job))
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
        if (!m_Lock.Lock())
            break;
        for (int index = 0; index < m_GroupCount; ++index)
        {
            JobGroup& group = m_Groups[index];
            if (group.refCount.load() != -1 || (pass == 0 && group.activeWorkers != 0))
                continue;
            group.refCount.store(1);
            // Workers leave a group under the lock the next time they look for work.
            while (group.activeWorkers != 0)
            {
                m_Lock.Unlock();
                sched_yield();
                while (!m_Lock.Lock())
                    Thread::Sleep(0.001);
            }
            group.nextJob.store(0);
            group.jobCount.store(0);
            if (!ReserveJobs(group, maxJobs))
            {
                group.jobsSize = 0;
                group.refCount.store(-1);
                m_Lock.Unlock();
                ErrorString(FormatString("JobScheduler: cannot hold %d jobs in a group", maxJobs));
                return -1;
            }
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
    // Without workers, and for a batch that got no group, the caller does the work
    // now rather than lose it.
    if (m_WorkerCount < 1 || groupID == -1)
    {
        void* value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }
    if (groupID < 0 || groupID >= m_GroupCount || m_Groups[groupID].refCount.load() < 1)
    {
        ReportInvalidGroup();
        return false;
    }
    JobGroup& group = m_Groups[groupID];
    int index = group.jobCount.load();
    if (index >= group.jobsSize)
    {
        ErrorString(FormatString("JobScheduler: job group %d already holds the %d jobs it was begun for", groupID,
                                 group.jobsSize));
        return false;
    }
    group.refCount.fetch_add(1);
    group.jobs[index].function = function;
    group.jobs[index].userData = userData;
    group.jobs[index].result = result;
    int newCount = group.jobCount.fetch_add(1) + 1;
    // Busy workers need no wake-up; skip reading the claim counter they are hammering.
    if (m_IdleWorkers.load() > 0)
        WakeIdleWorkers(newCount - group.nextJob.load());
    return true;
}

bool JobScheduler::WaitForGroup(JobGroupID groupID)
{
    // BeginGroup found no group: the batch's jobs already ran inside SubmitJob.
    if (groupID == -1)
        return true;
    if (groupID < 0 || groupID >= m_GroupCount || m_Groups[groupID].refCount.load() < 1)
    {
        ReportInvalidGroup();
        return false;
    }
    JobGroup& group = m_Groups[groupID];
    if (group.refCount.fetch_sub(1) - 1 != 0)
    {
        m_ActiveGroup.store(groupID, std::memory_order_relaxed);
        JobInfo job;
        while (TakeJob(group, job))
            ExecuteJob(group, job);
        // The thread that finishes the last job signals. The count is checked as well,
        // so neither a failed wait nor a signal left from an earlier use of the group
        // lets the owner read results before they exist.
        for (;;)
        {
            bool signalled = group.doneSemaphore.WaitForSignal();
            if (group.refCount.load() == 0)
                break;
            if (!signalled)
                sched_yield();
        }
    }
    group.refCount.fetch_sub(1);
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
