/*
 * Runs the preload manager on operations that do no work but record each step, and checks order,
 * activation, cancelling, callbacks and waiting. Operations go into the queue, their Perform step
 * runs on the loader thread, and their main-thread step runs while the test thread updates or
 * waits on the manager. Both threads write to one event list under a lock, and tests compare
 * copies of it. Operations are reference counted: the creator's reference must be released
 * separately from the queue's. The fixture destroys the manager after each test, so no operation
 * stays queued for the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "Runtime/Player/PreloadManager.h"

using namespace PlayerTestSupport;

namespace
{
// Guards g_Events, which the loader thread and the test thread both append to.
std::mutex g_Lock;
std::vector<std::string> g_Events;

void Event(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Events.push_back(text);
}

// Returns a copy made under the lock, so a test can walk through it while the loader thread goes
// on recording.
std::vector<std::string> Events()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Events;
}

class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(std::string name, bool mainThreadStep) : m_Name(std::move(name)), m_MainThread(mainThreadStep) {}
    // Recorded when the last reference is dropped, which lets a test see whether the queue let go
    // of the operation.
    ~RecordingOperation() override { Event("deleted " + m_Name); }

    void Perform() override { Event("perform " + m_Name); }
    // Called only for operations built with a main-thread step, so the absence of an "integrate"
    // event is meaningful as well.
    void IntegrateMainThread() override
    {
        Event("integrate " + m_Name);
        SetDone();
    }
    bool HasIntegrateMainThread() const override { return m_MainThread; }
    bool MustCompleteNextFrame() const override { return false; }
    bool GetAllowSceneActivation() const override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }

private:
    std::string m_Name;
    bool m_MainThread;
    // Atomic because the test thread changes it while the operation is already in the manager's
    // hands.
    std::atomic<bool> m_Allow{true};
};

// The user data must be a C string that lives until the operation completes, which is why the
// tests pass pointers to literals. The suffix tells a call with a living owner from one without.
void Completed(Object* owner, void* userData)
{
    Event(std::string("completed ") + static_cast<const char*>(userData) + (owner ? " with owner" : ""));
}

void CleanedUp(void* userData)
{
    Event(std::string("cleanup ") + static_cast<const char*>(userData));
}

// Compares whole entries, so "completed first" does not match "completed first with owner".
bool Contains(const std::vector<std::string>& events, const std::string& text)
{
    return std::find(events.begin(), events.end(), text) != events.end();
}

class PreloadManagerTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Events.clear();
    }
    void TearDown() override
    {
        // The manager goes first, so that its loader thread is gone before the console hook is
        // removed.
        DestroyPreloadManager();
        PlayerTest::TearDown();
    }
    // Steps the manager until the loader thread is idle with an empty queue.
    void Drain()
    {
        // The limit of 2000 rounds, each sleeping at least 1 ms, keeps a stuck queue from hanging
        // the test. Running out is not reported here; the caller's checks on the events then fail.
        for (int i = 0; i < 2000 && GetPreloadManager().IsLoadingOrQueued(); ++i)
        {
            // Sleeping alone would not be enough: an operation with a main-thread step finishes
            // only when this thread runs that step.
            GetPreloadManager().UpdateWithinBudget(false);
            Thread::Sleep(0.001);
        }
        // Delivers completions still waiting after the last update, so callbacks have run by the
        // time the caller reads the events.
        GetPreloadManager().ProcessCompletedOperations();
    }
};
}

TEST_F(PreloadManagerTest, HigherPriorityRunsFirstAndEqualOnesInQueueOrder)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* a = new RecordingOperation("a", false);
    RecordingOperation* b = new RecordingOperation("b", false);
    RecordingOperation* c = new RecordingOperation("c", false);
    // Set before queuing. The other two keep equal default priorities, so only their place in the
    // queue decides between them.
    c->SetPriority(5);
    manager.AddToQueue(a);
    manager.AddToQueue(b);
    manager.AddToQueue(c);
    // The queue holds references of its own, so the creator's can go at once. The pointers must
    // not be used after this, because an operation may be deleted as soon as it is finished.
    a->Release();
    b->Release();
    c->Release();
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    Drain();
    const std::vector<std::string> events = Events();
    std::vector<std::string> performed;
    for (const std::string& e : events)
    {
        // True only when the entry begins with "perform ". Deletions are recorded between the
        // steps and would otherwise upset the comparison.
        if (e.rfind("perform ", 0) == 0)
            performed.push_back(e);
    }
    EXPECT_EQ(performed, (std::vector<std::string>{"perform c", "perform a", "perform b"}));
    // The queue's references were the last ones.
    EXPECT_TRUE(Contains(events, "deleted a"));
    EXPECT_TRUE(Contains(events, "deleted c"));
}

TEST_F(PreloadManagerTest, DisallowedSceneActivationHoldsTheQueueUntilAllowed)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* level = new RecordingOperation("level", true);
    RecordingOperation* next = new RecordingOperation("next", false);
    // Must come before queuing, otherwise the level could be integrated before activation is
    // turned off.
    level->SetAllowSceneActivation(false);
    manager.AddToQueue(level);
    manager.AddToQueue(next);
    // Gives the loader time to perform the level and this thread fifty chances to integrate it, so
    // the missing "integrate" event shows that the step is being held back and was not merely
    // late.
    for (int i = 0; i < 50; ++i)
    {
        manager.UpdateWithinBudget(false);
        Thread::Sleep(0.001);
    }
    std::vector<std::string> events = Events();
    EXPECT_TRUE(Contains(events, "perform level"));
    EXPECT_FALSE(Contains(events, "integrate level"));
    // The held level blocks the operation behind it, even though that one needs no main-thread
    // step.
    EXPECT_FALSE(Contains(events, "perform next"));
    EXPECT_FALSE(level->IsDone());

    level->SetAllowSceneActivation(true);
    Drain();
    events = Events();
    EXPECT_TRUE(level->IsDone());
    EXPECT_TRUE(Contains(events, "integrate level"));
    EXPECT_TRUE(Contains(events, "perform next"));
    // Released only now, because IsDone is read after the queue has dropped its references.
    level->Release();
    next->Release();
}

TEST_F(PreloadManagerTest, ShutdownForcesAWaitingStepAndCancelsTheQueue)
{
    // The procedural step is told to flush only by the shut-down's steps.
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    // A copy by value, from which the whole hook table is restored once the manager has stopped.
    const EngineModuleHooks saved = hooks;
    hooks.proctexIsBusy = [] { return false; };
    hooks.proctexStep = [](bool flush) { Event(flush ? "proctex flush" : "proctex step"); };
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* level = new RecordingOperation("level", true);
    RecordingOperation* queued = new RecordingOperation("queued", false);
    level->SetAllowSceneActivation(false);
    static const char* kQueued = "queued";
    queued->SetCompletionCallback(&Completed, &CleanedUp, const_cast<char*>(kQueued), 0);
    manager.AddToQueue(level);
    // Waits until the level has been performed and is held at its main-thread step. Only then is
    // the second operation added, so it is certain to be still in the queue when Stop is called.
    for (int i = 0; i < 200 && !Contains(Events(), "perform level"); ++i)
    {
        manager.UpdateWithinBudget(false);
        Thread::Sleep(0.001);
    }
    manager.AddToQueue(queued);
    // Up to this point only ordinary updates have run, and they must pass false for the flush.
    EXPECT_TRUE(Contains(Events(), "proctex step"));
    EXPECT_FALSE(Contains(Events(), "proctex flush"));
    // Stop has to run the level's step although activation is still turned off, since waiting for
    // permission would never end. The operation behind it is dropped without being performed.
    manager.Stop();
    hooks = saved;
    const std::vector<std::string> events = Events();
    EXPECT_TRUE(Contains(events, "proctex flush"));
    EXPECT_TRUE(Contains(events, "integrate level"));
    EXPECT_FALSE(manager.IsRunning());
    // A queued operation that never ran gets its clean-up, not its callback.
    EXPECT_TRUE(Contains(events, "cleanup queued"));
    EXPECT_FALSE(Contains(events, "completed queued"));
    level->Release();
    queued->Release();
}

TEST_F(PreloadManagerTest, CompletionCallbackReachesALivingOwnerOnce)
{
    // Operations are given the owner's instance ID and not a pointer, so an owner that has gone by
    // completion time can be detected.
    Object* owner = ProduceObject(ClassNameToId("Texture2D"), 0, 40, kCreateObjectDefault);
    ASSERT_NE(owner, nullptr);
    static const char* kFirst = "first";
    static const char* kSecond = "second";
    RecordingOperation* first = new RecordingOperation("first", false);
    RecordingOperation* second = new RecordingOperation("second", false);
    first->SetCompletionCallback(&Completed, &CleanedUp, const_cast<char*>(kFirst), owner->GetInstanceID());
    // An ID that belongs to no object, standing in for an owner destroyed while the operation was
    // waiting.
    second->SetCompletionCallback(&Completed, &CleanedUp, const_cast<char*>(kSecond), -12345678);
    GetPreloadManager().AddToQueue(first);
    GetPreloadManager().AddToQueue(second);
    first->Release();
    second->Release();
    Drain();
    // Drain has already processed the completions. This extra call must not deliver them again,
    // which the counts of exactly 1 confirm.
    GetPreloadManager().ProcessCompletedOperations();
    const std::vector<std::string> events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "completed first with owner"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "cleanup first"), 1);
    // An owner that no longer exists is not called back; the clean-up still runs.
    EXPECT_FALSE(Contains(events, "completed second"));
    EXPECT_TRUE(Contains(events, "cleanup second"));
    DestroyObjectNoChecks(owner);
}

TEST_F(PreloadManagerTest, BudgetsAndPriorityRules)
{
    // Pairs of priority and expected budget. Priorities 3 and -1 are not among the known values
    // and fall back to 0.004, the same as priority 1.
    const std::pair<int, float> budgets[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.010f}, {4, 0.050f}, {3, 0.004f}, {-1, 0.004f}};
    for (const auto& b : budgets)
        EXPECT_FLOAT_EQ(PreloadManager::IntegrationBudgetForPriority(b.first), b.second) << b.first;

    // Before the loader thread runs, a priority request is ignored: the default stays 2.
    GetPreloadManager().SetThreadPriority(0);
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 2);
    // The script-facing getter must report the same unchanged value as the manager.
    EXPECT_EQ(ApplicationImpl::get_backgroundLoadingPriority(), 2);

    std::vector<PreloadManagerOperation*> none;
    // The result is an index into the list, so an empty list gives -1, which callers must check
    // before using it.
    EXPECT_EQ(PreloadManager::PickHighestPriority(none), -1);

    // Two device generations pause 1 ms before each main-thread step; the rest (and unknown, 0) do not.
    for (int generation = 0; generation <= 40; ++generation)
        EXPECT_EQ(PreloadManager::PausesBeforeStep(generation), generation == 3 || generation == 8) << generation;
}

TEST_F(PreloadManagerTest, CompletedOperationsNeedNoQueue)
{
    // Already done at progress 1 and never queued, so the caller's reference is the one to
    // release.
    PreloadLevelOperation* done = PreloadLevelOperation::CreateCompleted();
    EXPECT_TRUE(done->IsDone());
    EXPECT_FLOAT_EQ(done->GetProgress(), 1.0f);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    done->Release();
}

// With a persistent manager the main thread's waits end on the loading thread's reports
// instead of fixed sleeps: the order of the steps stays that of the queue.
TEST_F(PreloadManagerTest, WaitsFollowTheLoadingThreadsReports)
{
    // Remembered so that the test destroys the persistent manager only if it created it, and
    // leaves one that was already there alone.
    const bool ownPersistentManager = !IsPlayerPersistentManagerCreated();
    if (ownPersistentManager)
    {
        ASSERT_TRUE(CreatePlayerPersistentManager());
    }
    PreloadManager& manager = GetPreloadManager();
    static const char* kNames[] = {"a", "b", "c"};
    RecordingOperation* operations[] = {new RecordingOperation("a", true), new RecordingOperation("b", false),
                                        new RecordingOperation("c", true)};
    // The operations differ in their main-thread step: a and c have one, b does not. This mixes
    // both kinds of wait in a single queue.
    for (int i = 0; i < 3; ++i)
    {
        operations[i]->SetCompletionCallback(&Completed, &CleanedUp, const_cast<char*>(kNames[i]), 0);
        manager.AddToQueue(operations[i]);
    }
    // Runs the main-thread steps itself while waiting, so no Drain is needed.
    manager.WaitForAllOperations();
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    manager.ProcessCompletedOperations();
    // Completions may run between the steps of later operations; each list keeps its order.
    std::vector<std::string> steps, completions;
    for (const std::string& event : Events())
        (event.rfind("cleanup ", 0) == 0 ? completions : steps).push_back(event);
    // There is no "integrate b" because b has no such step. Owner ID 0 names no object, so no
    // "completed" entry appears, and the references still held by the test keep "deleted" entries
    // out.
    const std::vector<std::string> expectedSteps = {"perform a", "integrate a", "perform b", "perform c",
                                                    "integrate c"};
    const std::vector<std::string> expectedCompletions = {"cleanup a", "cleanup b", "cleanup c"};
    EXPECT_EQ(steps, expectedSteps);
    EXPECT_EQ(completions, expectedCompletions);

    // Locking waits for an operation in progress the same way; the queue then drains.
    RecordingOperation* late = new RecordingOperation("late", true);
    manager.AddToQueue(late);
    // Must return although the operation may still need a step on this very thread. The wait after
    // unlocking then finishes it, whether or not it had begun before the lock.
    manager.LockPreloading();
    manager.UnlockPreloading();
    manager.WaitForAllOperations();
    EXPECT_TRUE(Contains(Events(), "integrate late"));

    // The thread reports the end of its body: stopping does not wait out a pause.
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());
    for (RecordingOperation* operation : operations)
        operation->Release();
    late->Release();
    // Destroyed before the persistent manager, whose loading reports it relies on. The fixture's
    // TearDown calls this again, so a repeated call has to be harmless.
    DestroyPreloadManager();
    if (ownPersistentManager)
        DestroyPlayerPersistentManager();
}
