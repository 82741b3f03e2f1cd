#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "tests/Runtime/Concurrency/ErrorCapture.h"

namespace
{
std::atomic<int> g_Executed{0};

void* CountAndEcho(void* data)
{
    g_Executed.fetch_add(1);
    return data;
}

void* Square(void* data)
{
    intptr_t value = reinterpret_cast<intptr_t>(data);
    return reinterpret_cast<void*>(value * value);
}

class JobSchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Executed = 0; }
    void TearDown() override { DestroyJobScheduler(); }
};
}

TEST_F(JobSchedulerTest, WorkerCountFollowsTheProcessorCount)
{
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {8, 7}, {129, 128}, {130, 128}, {1000, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(JobScheduler::WorkerCountForProcessors(c[0]), c[1]) << c[0] << " processors";
    EXPECT_GE(GetProcessorCount(), 1);
}

TEST_F(JobSchedulerTest, GlobalInstanceLivesBetweenCreateAndDestroy)
{
    EXPECT_EQ(GetJobScheduler(), nullptr);
    CreateJobScheduler(3);
    ASSERT_NE(GetJobScheduler(), nullptr);
    EXPECT_EQ(GetJobScheduler()->GetWorkerCount(), 2);
    EXPECT_EQ(GetJobScheduler()->GetGroupCount(), 16);
    DestroyJobScheduler();
    EXPECT_EQ(GetJobScheduler(), nullptr);
}

TEST_F(JobSchedulerTest, SingleProcessorRunsEachJobInsideSubmit)
{
    CreateJobScheduler(1);
    JobScheduler* scheduler = GetJobScheduler();
    ASSERT_EQ(scheduler->GetWorkerCount(), 0);
    JobGroupID group = scheduler->BeginGroup(2);
    EXPECT_EQ(group, 0);
    void* result = nullptr;
    ASSERT_TRUE(scheduler->SubmitJob(group, Square, reinterpret_cast<void*>(7), &result));
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 49); // stored before SubmitJob returned
    // The group ID is not even looked at without workers.
    ASSERT_TRUE(scheduler->SubmitJob(99, Square, reinterpret_cast<void*>(3), &result));
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 9);
    EXPECT_TRUE(scheduler->WaitForGroup(group));
    EXPECT_EQ(scheduler->BeginGroup(1), 0); // free again
}

TEST_F(JobSchedulerTest, HundredThousandJobsOnTheWorkers)
{
    const int kJobs = 100000;
    JobScheduler scheduler(4, 16, -1);
    std::vector<void*> results(kJobs, nullptr);
    JobGroupID group = scheduler.BeginGroup(kJobs);
    ASSERT_GE(group, 0);
    for (int i = 0; i < kJobs; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, CountAndEcho, reinterpret_cast<void*>(intptr_t(i + 1)), &results[i]));
    ASSERT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_EQ(g_Executed.load(), kJobs);
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(reinterpret_cast<intptr_t>(results[i]), i + 1) << "job " << i;
}

TEST_F(JobSchedulerTest, WorkersTakeJobsAndCarryTheirName)
{
    JobScheduler scheduler(3, 16, -1);
    Thread::Sleep(0.02); // let the workers go to sleep, so the submissions wake them
    struct Probe
    {
        std::atomic<bool>* release;
        std::atomic<int>* onWorkers;
    };
    std::atomic<bool> release{false};
    std::atomic<int> onWorkers{0};
    Probe probe = {&release, &onWorkers};
    JobGroupID group = scheduler.BeginGroup(3);
    // Each job holds its thread until released, so those the workers take run there.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(scheduler.SubmitJob(
            group,
            [](void* data) -> void*
            {
                Probe* p = static_cast<Probe*>(data);
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof(name));
                if (std::string(name) == "MovraWorker")
                    p->onWorkers->fetch_add(1);
                while (!p->release->load())
                    sched_yield();
                return nullptr;
            },
            &probe, nullptr));
    }
    // Bounded: a worker that went idle just as a job was counted sleeps until the
    // next submission, and the owner's wait runs what is left.
    for (int i = 0; i < 5000 && onWorkers.load() < 1; ++i)
        Thread::Sleep(0.001);
    release = true;
    ASSERT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_GE(onWorkers.load(), 1);
}

TEST_F(JobSchedulerTest, SixteenGroupsOpenAndTheNextBatchRunsInline)
{
    ErrorCapture errors;
    JobScheduler scheduler(2, 16, -1);
    std::vector<JobGroupID> groups;
    for (int i = 0; i < 16; ++i)
        groups.push_back(scheduler.BeginGroup(4));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(groups[i], i);
    EXPECT_TRUE(errors.Empty());

    JobGroupID none = scheduler.BeginGroup(4);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(errors.Take(), std::vector<std::string>{"JobScheduler: too many job groups"});

    // The job is not lost: it runs on the calling thread.
    void* result = nullptr;
    EXPECT_TRUE(scheduler.SubmitJob(none, Square, reinterpret_cast<void*>(5), &result));
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 25);
    EXPECT_TRUE(scheduler.WaitForGroup(none));
    EXPECT_TRUE(errors.Empty());

    // Freeing one group makes exactly that one available again.
    EXPECT_TRUE(scheduler.WaitForGroup(5));
    EXPECT_EQ(scheduler.BeginGroup(1), 5);
    for (JobGroupID group : groups)
        EXPECT_TRUE(scheduler.WaitForGroup(group));
}

TEST_F(JobSchedulerTest, BadGroupIDsAreReportedAndIgnored)
{
    ErrorCapture errors;
    JobScheduler scheduler(2, 16, -1);
    JobGroupID open = scheduler.BeginGroup(1);
    ASSERT_EQ(open, 0);
    const JobGroupID bad[] = {16, -2, 1000, 3 /* never begun */};
    for (JobGroupID id : bad)
    {
        EXPECT_FALSE(scheduler.SubmitJob(id, CountAndEcho, nullptr, nullptr)) << id;
        EXPECT_FALSE(scheduler.WaitForGroup(id)) << id;
        EXPECT_EQ(errors.Count("Invalid job group ID"), 2u) << id;
        errors.Take();
    }
    EXPECT_EQ(g_Executed.load(), 0);
    EXPECT_FALSE(scheduler.SubmitJob(open, nullptr, nullptr, nullptr));
    EXPECT_EQ(errors.Take(), std::vector<std::string>{"JobScheduler: a job needs a function"});
    EXPECT_TRUE(scheduler.WaitForGroup(open));
    // Waiting twice for the same batch is a bad ID too: the group is free.
    EXPECT_FALSE(scheduler.WaitForGroup(open));
    EXPECT_EQ(errors.Count("Invalid job group ID"), 1u);
}

TEST_F(JobSchedulerTest, SubmittingPastTheDeclaredCountIsRefused)
{
    ErrorCapture errors;
    JobScheduler scheduler(2, 16, -1);
    JobGroupID group = scheduler.BeginGroup(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(scheduler.SubmitJob(group, CountAndEcho, nullptr, nullptr));
    EXPECT_FALSE(scheduler.SubmitJob(group, CountAndEcho, nullptr, nullptr));
    EXPECT_EQ(errors.Take(),
              std::vector<std::string>{"JobScheduler: job group 0 already holds the 3 jobs it was begun for"});
    EXPECT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_EQ(g_Executed.load(), 3);

    // A group begun for 0 jobs accepts none and still waits cleanly.
    group = scheduler.BeginGroup(0);
    EXPECT_FALSE(scheduler.SubmitJob(group, CountAndEcho, nullptr, nullptr));
    EXPECT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_EQ(scheduler.BeginGroup(-1), -1);
    EXPECT_EQ(errors.Count("JobScheduler: invalid job count -1"), 1u);
}

TEST_F(JobSchedulerTest, WaitAfterEveryJobFinishedDoesNotBlockAndTheGroupIsReused)
{
    JobScheduler scheduler(2, 16, -1);
    for (int round = 0; round < 50; ++round)
    {
        const int kJobs = 8;
        JobGroupID group = scheduler.BeginGroup(kJobs);
        ASSERT_GE(group, 0);
        int before = g_Executed.load();
        for (int i = 0; i < kJobs; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, CountAndEcho, nullptr, nullptr));
        // The workers finish everything before the owner asks.
        while (g_Executed.load() < before + kJobs)
            sched_yield();
        ASSERT_TRUE(scheduler.WaitForGroup(group));
    }
    EXPECT_EQ(g_Executed.load(), 50 * 8);
}

TEST_F(JobSchedulerTest, WaitReturnsOnlyAfterASlowJobHasStoredItsResult)
{
    JobScheduler scheduler(2, 16, -1);
    struct Slow
    {
        std::atomic<bool> started{false};
    } slow;
    void* result = nullptr;
    JobGroupID group = scheduler.BeginGroup(1);
    ASSERT_TRUE(scheduler.SubmitJob(
        group,
        [](void* data) -> void*
        {
            static_cast<Slow*>(data)->started = true;
            Thread::Sleep(0.02);
            return reinterpret_cast<void*>(intptr_t(1234));
        },
        &slow, &result));
    // Let a worker claim it, so the owner has to wait for another thread.
    while (!slow.started.load())
        sched_yield();
    ASSERT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 1234);
}

TEST_F(JobSchedulerTest, OwnersOnSeveralThreadsUseTheirOwnGroups)
{
    JobScheduler scheduler(3, 16, -1);
    const int kOwners = 4;
    const int kRounds = 200;
    const int kJobs = 64;
    struct Owner
    {
        JobScheduler* scheduler;
        bool ok = true;
    };
    Owner owners[kOwners];
    Thread threads[kOwners];
    for (int i = 0; i < kOwners; ++i)
    {
        owners[i].scheduler = &scheduler;
        ASSERT_TRUE(threads[i].Run(
            [](void* data) -> void*
            {
                Owner* owner = static_cast<Owner*>(data);
                for (int round = 0; round < kRounds; ++round)
                {
                    void* results[kJobs] = {};
                    JobGroupID group = owner->scheduler->BeginGroup(kJobs);
                    for (intptr_t j = 0; j < kJobs; ++j)
                        owner->scheduler->SubmitJob(group, Square, reinterpret_cast<void*>(j + round), &results[j]);
                    owner->scheduler->WaitForGroup(group);
                    for (intptr_t j = 0; j < kJobs; ++j)
                        if (reinterpret_cast<intptr_t>(results[j]) != (j + round) * (j + round))
                            owner->ok = false;
                }
                return nullptr;
            },
            &owners[i]));
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    for (const Owner& owner : owners)
        EXPECT_TRUE(owner.ok);
}

TEST_F(JobSchedulerTest, NullResultSlotRunsTheJob)
{
    JobScheduler scheduler(2, 16, -1);
    JobGroupID group = scheduler.BeginGroup(1);
    ASSERT_TRUE(scheduler.SubmitJob(group, CountAndEcho, reinterpret_cast<void*>(1), nullptr));
    ASSERT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_EQ(g_Executed.load(), 1);
}
