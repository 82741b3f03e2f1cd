/*
 * Checks when delayed calls run, repeat, wait, or are dropped and cancelled. Time is simulated:
 * the managers read Clock, which answers g_Now, and Advance moves g_Now and then updates the
 * TimeManager. A test queues calls, advances if needed, and runs a pass with Update and a mask of
 * mode bits. Callbacks leave their traces in Calls() and g_Cleanups, which SetUp resets for each
 * test.
 */
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
double g_Now = 0.0;
double Clock()
{
    return g_Now;
}

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The user data must be a C string and not null, because a std::string is built from it.
void Record(Object*, void* userData)
{
    Calls().push_back(static_cast<const char*>(userData));
}

// Gives DelayedDestroyAndCancelAll a second callback, distinct from Record, to cancel.
void Nothing(Object*, void*)
{
}

int g_Cleanups = 0;
void CountCleanup(void*)
{
    ++g_Cleanups;
}

class DelayedCallTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Calls().clear();
        g_Cleanups = 0;
        g_Now = 100.0;
        SetMonotonicClock(&Clock);
        time = Make<TimeManager>(TimeManager::kClassId);
        calls = Make<DelayedCallManager>(DelayedCallManager::kClassId);
        SetManagerInTable(kTimeManager, time);
        SetManagerInTable(kDelayedCallManager, calls);
        owner = NewGameObject("Owner");
        // Past the first and reset frames, game time follows the clock.
        Advance(0.0);
        Advance(0.0);
    }
    void TearDown() override
    {
        // Both table entries are emptied before the base TearDown destroys the managers, so the
        // table never points at freed objects.
        SetManagerInTable(kTimeManager, nullptr);
        SetManagerInTable(kDelayedCallManager, nullptr);
        SetMonotonicClock(nullptr);
        SceneTest::TearDown();
    }
    void Advance(double seconds)
    {
        g_Now += seconds;
        time->Update();
    }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    GameObject* owner = nullptr;
};
}

TEST_F(DelayedCallTest, ModeBitsChooseThePasses)
{
    struct Case
    {
        const char* name;
        int mode;
    };
    const Case cases[] = {{"fixed", 0x01}, {"dynamic", 0x02}, {"start", 0x04}, {"loaded", 0x10}, {"end", 0x20},
                          {"startup", 0x07}};
    // The negative delay makes these calls due at once, which leaves the mode bits alone to decide
    // the pass. "startup" has 0x07, that is 0x01, 0x02 and 0x04 together, yet it runs once, in the
    // 0x04 pass that comes first, and is then gone from the queue.
    for (const Case& c : cases)
        calls->CallDelayed(&Record, owner, -10.0f, const_cast<char*>(c.name), 0.0f, nullptr, c.mode);
    const int masks[] = {0x04, 0x01, 0x02, 0x02, 0x20, 0x10};
    for (int mask : masks)
        calls->Update(mask);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"start", "startup", "fixed", "dynamic", "end", "loaded"}));
    EXPECT_EQ(calls->GetCallCount(), 0);
}

TEST_F(DelayedCallTest, DueTimesOrderAndCallsQueuedDuringAPass)
{
    calls->CallDelayed(&Record, owner, 0.0f, const_cast<char*>("zero"), 0.0f, nullptr, 0x02);
    calls->CallDelayed(&Record, owner, -1.0f, const_cast<char*>("negative"), 0.0f, nullptr, 0x02);
    calls->CallDelayed(&Record, owner, 0.5f, const_cast<char*>("later"), 0.0f, nullptr, 0x02);
    calls->Update(0x02);
    // A negative delay counts as due but doesn't jump ahead of a zero delay queued earlier.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"zero", "negative"}));

    // Same time: queue order. A call queued inside a pass waits for the next pass.
    Calls().clear();
    // CallDelayed takes a plain function, and a lambda converts to one only if it captures
    // nothing, so the manager is reached through a static that is set again on each run.
    static DelayedCallManager* s_Calls;
    s_Calls = calls;
    auto queueMore = [](Object* object, void*) {
        Calls().push_back("first");
        s_Calls->CallDelayed(&Record, object, 0.0f, const_cast<char*>("queued"), 0.0f, nullptr, 0x02);
    };
    calls->CallDelayed(queueMore, owner, 0.0f, nullptr, 0.0f, nullptr, 0x02);
    calls->CallDelayed(&Record, owner, 0.0f, const_cast<char*>("second"), 0.0f, nullptr, 0x02);
    calls->Update(0x02);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first", "second"}));
    calls->Update(0x02);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first", "second", "queued"}));
    // Two steps, because one frame moves game time by at most 1/3 s: a single step of 0.6 would
    // stop short of the 0.5 at which "later" is due.
    Advance(0.3);
    Advance(0.3);
    calls->Update(0x02);
    EXPECT_EQ(Calls().back(), "later");
}

TEST_F(DelayedCallTest, RepeatingCallCatchesUpOverLaterPasses)
{
    calls->CallDelayed(&Record, owner, 0.1f, const_cast<char*>("tick"), 0.1f, nullptr, 0x02);
    Advance(0.35);
    int passes = 0;
    // Ends at the first pass that runs nothing. The limit of 10 keeps a call that never stops
    // being due from hanging the test.
    while (passes < 10)
    {
        const size_t before = Calls().size();
        calls->Update(0x02);
        if (Calls().size() == before)
            break;
        ++passes;
    }
    // Due at 0.1, 0.2 and 0.3 of the 0.33 s advanced (the frame is capped at 1/3 s).
    EXPECT_EQ(Calls().size(), 3u);
    // The repeating call stays queued for its next time, 0.4.
    EXPECT_EQ(calls->GetCallCount(), 1);
}

TEST_F(DelayedCallTest, DeadObjectDropsTheCallButRunsItsCleanup)
{
    GameObject* doomed = NewGameObject("Doomed");
    static char data[] = "data";
    calls->CallDelayed(&Record, doomed, 0.1f, data, 0.0f, &CountCleanup, 0x02);
    calls->CallDelayed(&Record, owner, 0.0f, data, 0.0f, &CountCleanup, 0x02);
    DestroyObjectImmediately(doomed);
    Advance(0.2);
    calls->Update(0x02);
    EXPECT_EQ(Calls().size(), 1u);
    // Two cleanups for one recorded call: the owner's call ran and was cleaned up, while the call
    // for the destroyed object was cleaned up without running.
    EXPECT_EQ(g_Cleanups, 2);
}

TEST_F(DelayedCallTest, CallbackCancellingTheNextRecordKeepsThePassSound)
{
    static DelayedCallManager* s_Calls;
    static GameObject* s_Other;
    s_Calls = calls;
    s_Other = NewGameObject("Other");
    auto cancelNext = [](Object*, void*) {
        Calls().push_back("canceller");
        s_Calls->CancelCallInvoke(s_Other, &Record, nullptr, nullptr);
    };
    // All three are due in the same pass, and their order puts the cancelled record right behind
    // the running one, where a pass that remembered its next record would step onto a removed one.
    calls->CallDelayed(cancelNext, owner, -3.0f, nullptr, 0.0f, nullptr, 0x02);
    calls->CallDelayed(&Record, s_Other, -2.0f, const_cast<char*>("cancelled"), 0.0f, &CountCleanup, 0x02);
    calls->CallDelayed(&Record, owner, -1.0f, const_cast<char*>("after"), 0.0f, nullptr, 0x02);
    calls->Update(0x02);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"canceller", "after"}));
    EXPECT_EQ(g_Cleanups, 1);
    EXPECT_FALSE(calls->HasDelayedCall(s_Other, &Record, nullptr, nullptr));
}

TEST_F(DelayedCallTest, NextFrameModeWaitsForTheFollowingFrame)
{
    while (time->GetFrameCount() < 10)
        Advance(0.01);
    // 0x0A is 0x02 plus 0x08: the first bit picks the pass, the second holds the call back until
    // the frame has changed.
    calls->CallDelayed(&Record, owner, 0.0f, const_cast<char*>("next"), 0.0f, nullptr, 0x0A);
    calls->Update(0x02);
    EXPECT_TRUE(Calls().empty());
    Advance(0.01);
    calls->Update(0x02);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(DelayedCallTest, DelayedDestroyAndCancelAll)
{
    GameObject* doomed = NewGameObject("Doomed");
    const int32_t id = doomed->GetInstanceID();
    QueueDelayedDestroy(doomed, 0.5f);
    calls->CallDelayed(&Record, owner, 5.0f, const_cast<char*>("x"), 0.0f, &CountCleanup, 0x02);
    calls->CallDelayed(&Nothing, owner, 5.0f, nullptr, 0.0f, nullptr, 0x02);
    calls->CancelAllCallDelayed(owner, &Record, &Nothing);
    // The one call left is the delayed destroy, which sits in the same queue but belongs to
    // another object.
    EXPECT_EQ(calls->GetCallCount(), 1);
    // The delayed destroy runs in the 0x01 pass; here it is not due yet.
    calls->Update(0x01);
    EXPECT_NE(FindObjectByInstanceId(id), nullptr);
    Advance(0.3);
    Advance(0.3);
    calls->Update(0x01);
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
}
