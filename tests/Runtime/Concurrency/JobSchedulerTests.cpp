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

TEST_F(JobSchedulerTest, SixteenGroupsOpenAndTheNextBatchIsRefused)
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

    // With workers, the batch that got no group is refused and its job never runs.
    void* result = reinterpret_cast<void*>(7);
    EXPECT_FALSE(scheduler.SubmitJob(none, Square, reinterpret_cast<void*>(5), &result));
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 7);
    EXPECT_FALSE(scheduler.WaitForGroup(none));
    EXPECT_EQ(errors.Take(), (std::vector<std::string>{"Invalid job group ID", "Invalid job group ID"}));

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

namespace
{
// One slot per job: how often it ran. A claim that overlaps or skips another shows
// up as a 2 or a 0.
struct RunCounter
{
    std::atomic<int>* runs;
    intptr_t index;
};

void* CountRun(void* data)
{
    RunCounter* counter = static_cast<RunCounter*>(data);
    counter->runs[counter->index].fetch_add(1);
    return reinterpret_cast<void*>(counter->index * 3 + 1);
}
}

TEST_F(JobSchedulerTest, EveryJobRunsExactlyOnceWhateverTheBatchSize)
{
    const int workerCounts[] = {1, 3, 7};
    // Around the claim sizes and the job array's growth step.
    const int sizes[] = {1, 2, 3, 7, 8, 9, 31, 32, 33, 64, 255, 256, 257, 1000, 4099};
    for (int workers : workerCounts)
    {
        JobScheduler scheduler(workers, 16, -1);
        for (int size : sizes)
        {
            std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[size]);
            std::vector<RunCounter> counters(size);
            std::vector<void*> results(size, nullptr);
            for (int i = 0; i < size; ++i)
            {
                runs[i] = 0;
                counters[i] = {runs.get(), i};
            }
            // Declaring more than is submitted must not hold up the wait.
            JobGroupID group = scheduler.BeginGroup(size + (size % 3));
            ASSERT_GE(group, 0);
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE(scheduler.SubmitJob(group, CountRun, &counters[i], &results[i]));
            ASSERT_TRUE(scheduler.WaitForGroup(group));
            for (int i = 0; i < size; ++i)
            {
                ASSERT_EQ(runs[i].load(), 1) << workers << " workers, batch " << size << ", job " << i;
                ASSERT_EQ(reinterpret_cast<intptr_t>(results[i]), i * 3 + 1) << workers << " workers, job " << i;
            }
        }
    }
}

TEST_F(JobSchedulerTest, DeclaredJobsThatWereNeverSubmittedDoNotHoldTheWait)
{
    JobScheduler scheduler(3, 16, -1);
    for (int round = 0; round < 20; ++round)
    {
        JobGroupID group = scheduler.BeginGroup(1000);
        ASSERT_GE(group, 0);
        int before = g_Executed.load();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, CountAndEcho, nullptr, nullptr));
        if (round % 2 == 0)
        {
            // Every submitted job finished first: the wait has nothing to block on.
            while (g_Executed.load() < before + 10)
                sched_yield();
        }
        ASSERT_TRUE(scheduler.WaitForGroup(group));
        EXPECT_EQ(g_Executed.load(), before + 10);
    }
    // A group with nothing submitted at all.
    JobGroupID group = scheduler.BeginGroup(500);
    ASSERT_GE(group, 0);
    ASSERT_TRUE(scheduler.WaitForGroup(group));
    // The next batch gets a group and runs there.
    group = scheduler.BeginGroup(1);
    ASSERT_GE(group, 0);
    ASSERT_TRUE(scheduler.SubmitJob(group, CountAndEcho, nullptr, nullptr));
    EXPECT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_EQ(g_Executed.load(), 20 * 10 + 1);
}

TEST_F(JobSchedulerTest, ALongFirstJobDoesNotHoldBackTheJobsQueuedBehindIt)
{
    // The first job of a batch is claimed on its own, so the others go to other
    // threads while it runs; here it runs until they all have.
    const int kJobs = 2000;
    JobScheduler scheduler(2, 16, -1);
    struct Batch
    {
        std::atomic<int> done{0};
        std::atomic<bool> gaveUp{false};
    } batch;
    JobGroupID group = scheduler.BeginGroup(kJobs);
    ASSERT_TRUE(scheduler.SubmitJob(
        group,
        [](void* data) -> void*
        {
            Batch* b = static_cast<Batch*>(data);
            // Bounded, so a regression fails instead of hanging the suite.
            for (int i = 0; i < 10000 && b->done.load() < kJobs - 1; ++i)
                Thread::Sleep(0.001);
            b->gaveUp = b->done.load() < kJobs - 1;
            return nullptr;
        },
        &batch, nullptr));
    for (int i = 1; i < kJobs; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(
            group,
            [](void* data) -> void*
            {
                static_cast<Batch*>(data)->done.fetch_add(1);
                return nullptr;
            },
            &batch, nullptr));
    ASSERT_TRUE(scheduler.WaitForGroup(group));
    EXPECT_FALSE(batch.gaveUp.load());
    EXPECT_EQ(batch.done.load(), kJobs - 1);
}

TEST_F(JobSchedulerTest, SleepingWorkersAreWokenBySubmissionsAlone)
{
    JobScheduler scheduler(3, 16, -1);
    for (int round = 0; round < 10; ++round)
    {
        // Long enough for every worker to stop polling and sleep.
        Thread::Sleep(0.005);
        JobGroupID group = scheduler.BeginGroup(4);
        int before = g_Executed.load();
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, CountAndEcho, nullptr, nullptr));
        // The owner does not help before its wait: the workers must run them.
        for (int i = 0; i < 5000 && g_Executed.load() < before + 4; ++i)
            Thread::Sleep(0.001);
        EXPECT_EQ(g_Executed.load(), before + 4) << "round " << round;
        ASSERT_TRUE(scheduler.WaitForGroup(group));
    }
}

TEST_F(JobSchedulerTest, GroupsFinishWhileTheOwnerSleepsInItsWait)
{
    // Jobs far longer than any polling, so the owner's wait goes to sleep and is
    // woken by whichever worker finishes last.
    JobScheduler scheduler(3, 16, -1);
    for (int round = 0; round < 5; ++round)
    {
        std::vector<void*> results(6, nullptr);
        JobGroupID group = scheduler.BeginGroup(6);
        for (intptr_t i = 0; i < 6; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(
                group,
                [](void* data) -> void*
                {
                    Thread::Sleep(0.003);
                    return data;
                },
                reinterpret_cast<void*>(i + 10), &results[i]));
        ASSERT_TRUE(scheduler.WaitForGroup(group));
        for (intptr_t i = 0; i < 6; ++i)
            EXPECT_EQ(reinterpret_cast<intptr_t>(results[i]), i + 10);
    }
}

TEST_F(JobSchedulerTest, ABatchBuiltOnThePreviousOneSeesItsResults)
{
    // The owner waits for one batch and feeds its results to the next: the wait
    // must publish every job's writes, and a submission the owner's writes before it.
    JobScheduler scheduler(3, 16, -1);
    const int kJobs = 300;
    std::vector<intptr_t> values(kJobs);
    for (int i = 0; i < kJobs; ++i)
        values[i] = i;
    struct Step
    {
        intptr_t* value;
    };
    std::vector<Step> steps(kJobs);
    for (int i = 0; i < kJobs; ++i)
        steps[i].value = &values[i];
    for (int round = 0; round < 30; ++round)
    {
        JobGroupID group = scheduler.BeginGroup(kJobs);
        for (int i = 0; i < kJobs; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(
                group,
                [](void* data) -> void*
                {
                    intptr_t* value = static_cast<Step*>(data)->value;
                    *value = *value * 2 + 1;
                    return nullptr;
                },
                &steps[i], nullptr));
        ASSERT_TRUE(scheduler.WaitForGroup(group));
        // Between batches the owner changes the inputs itself.
        for (int i = 0; i < kJobs; ++i)
            values[i] -= 1;
    }
    for (int i = 0; i < kJobs; ++i)
    {
        // x -> 2x + 1 - 1 = 2x, thirty times.
        EXPECT_EQ(values[i], static_cast<intptr_t>(i) << 30) << "job " << i;
    }
}

TEST_F(JobSchedulerTest, ManyOwnersShareTheGroupsAndLoseNoJob)
{
    // More owners than groups: a batch that gets no group is refused and its owner
    // runs it instead, the others share the workers; every job runs once and every
    // result reaches its owner.
    ErrorCapture errors;
    JobScheduler scheduler(3, 16, -1);
    const int kOwners = 24;
    const int kRounds = 40;
    const int kJobs = 100;
    struct Owner
    {
        JobScheduler* scheduler;
        int index;
        int wrong = 0;
        int ranInline = 0;
    };
    std::vector<Owner> owners(kOwners);
    std::vector<Thread> threads(kOwners);
    for (int i = 0; i < kOwners; ++i)
    {
        owners[i].scheduler = &scheduler;
        owners[i].index = i;
        ASSERT_TRUE(threads[i].Run(
            [](void* data) -> void*
            {
                Owner* owner = static_cast<Owner*>(data);
                for (int round = 0; round < kRounds; ++round)
                {
                    void* results[kJobs] = {};
                    JobGroupID group = owner->scheduler->BeginGroup(kJobs);
                    if (group == -1)
                        owner->ranInline++;
                    for (intptr_t j = 0; j < kJobs; ++j)
                    {
                        void* input = reinterpret_cast<void*>(j + owner->index + round);
                        if (!owner->scheduler->SubmitJob(group, Square, input, &results[j]))
                            results[j] = Square(input);
                    }
                    owner->scheduler->WaitForGroup(group);
                    for (intptr_t j = 0; j < kJobs; ++j)
                    {
                        intptr_t input = j + owner->index + round;
                        if (reinterpret_cast<intptr_t>(results[j]) != input * input)
                            owner->wrong++;
                    }
                }
                return nullptr;
            },
            &owners[i]));
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    int ranInline = 0;
    for (const Owner& owner : owners)
    {
        EXPECT_EQ(owner.wrong, 0) << "owner " << owner.index;
        ranInline += owner.ranInline;
    }
    // Batches that found every group taken are reported, and so is each of their
    // submits and their wait.
    const size_t refused = static_cast<size_t>(ranInline);
    EXPECT_EQ(errors.Count("JobScheduler: too many job groups"), refused);
    EXPECT_EQ(errors.Count("Invalid job group ID"), refused * (kJobs + 1));
    EXPECT_EQ(errors.Take().size(), refused * (kJobs + 2));
}
