/*
 * Drives a TimeManager with a fake clock and checks game time, unscaled time and the number of
 * fixed steps. Frame stands for one turn of the player loop: it moves the clock, calls Update,
 * then drains StepFixedTime. The first two frames after a reset ignore the real time passed, so
 * several tests spend them with Frame(0.0) before measuring. The last tests write the stored
 * record and load damaged ones.
 */
#include <cmath>
#include <limits>

#include "Runtime/Scene/TimeManager.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
// Current time in seconds as FakeClock reports it. It lives outside the fixture because the clock
// is installed as a plain function pointer, so SetUp has to put it back to 1000 for each test.
double g_FakeNow = 1000.0;
double FakeClock()
{
    return g_FakeNow;
}

class TimeManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        g_FakeNow = 1000.0;
        // Installed before the manager is made, so that a clock reading taken during creation
        // already comes from the fake.
        SetMonotonicClock(&FakeClock);
        time = Make<TimeManager>(TimeManager::kClassId);
    }
    void TearDown() override
    {
        SetMonotonicClock(nullptr);
        SceneTest::TearDown();
    }
    // One frame of the player loop: the update, then every fixed step granted.
    int Frame(double realSeconds)
    {
        g_FakeNow += realSeconds;
        time->Update();
        int steps = 0;
        // Ends when the manager refuses another step, so a fixed step that is zero or NaN could
        // keep a frame from finishing.
        while (time->StepFixedTime())
            ++steps;
        return steps;
    }

    TimeManager* time = nullptr;
};
}

TEST_F(TimeManagerTest, FirstFramesAfterResetAndNominalStep)
{
    // The first frame stays at time 0 and still grants one fixed step. The second advances by the
    // nominal 0.02, although 0.5 seconds passed on the clock both times.
    EXPECT_EQ(Frame(0.5), 1);
    EXPECT_EQ(time->GetCurTime(), 0.0);
    EXPECT_EQ(time->GetFrameCount(), 1);
    EXPECT_EQ(time->GetFixedTime(), 0.0);
    Frame(0.5);
    EXPECT_NEAR(time->GetCurTime(), 0.02, 1e-6);
    EXPECT_FALSE(time->IsUsingFixedTimeStep());
}

TEST_F(TimeManagerTest, SlowFrameIsCappedAndRunsSixteenFixedSteps)
{
    // Two frames use up the start sequence and a third runs on real time, so the slow frame below
    // is an ordinary one.
    Frame(0.0);
    Frame(0.0);
    Frame(0.001);
    const double before = time->GetCurTime();
    const double fixedBefore = time->GetFixedTime();
    // The 2 seconds are cut to 0.33333334 of game time, and 0.33333334 / 0.02 = 16.7 gives 16
    // whole steps. The unscaled delta is not cut and stays 2.0.
    const int steps = Frame(2.0);
    EXPECT_NEAR(time->GetCurTime() - before, 0.33333334, 1e-6);
    // 16 steps of 0.02 plus whatever remainder was carried from before.
    const int carried = static_cast<int>(std::floor((before - fixedBefore) / 0.02 + 1e-9));
    EXPECT_EQ(steps, 16 + carried);
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 2.0, 1e-9);
}

TEST_F(TimeManagerTest, TimeScaleZeroFreezesGameTimeAndScaleTwoDoublesIt)
{
    Frame(0.0);
    Frame(0.0);
    ASSERT_TRUE(time->SetTimeScale(0.0f));
    const double frozen = time->GetCurTime();
    const double unscaled = time->GetUnscaledTime();
    // Five frames of 0.1 add 0.5 to unscaled time, while game time stands still and no fixed step
    // comes due.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Frame(0.1), 0);
    EXPECT_EQ(time->GetCurTime(), frozen);
    EXPECT_NEAR(time->GetUnscaledTime() - unscaled, 0.5, 1e-9);

    ASSERT_TRUE(time->SetTimeScale(2.0f));
    Frame(0.01);
    const double t = time->GetCurTime();
    Frame(0.01);
    EXPECT_NEAR(time->GetCurTime() - t, 0.02, 1e-6);
}

TEST_F(TimeManagerTest, CaptureFramerateAdvancesExactlyOneFramePerUpdate)
{
    // No start frames are spent here: in capture mode even the first update after creation
    // advances 1/30, whatever the clock says.
    time->SetCaptureFramerate(30);
    const double start = time->GetCurTime();
    Frame(0.5);
    Frame(0.001);
    EXPECT_NEAR(time->GetCurTime() - start, 2.0 / 30.0, 1e-9);
}

TEST_F(TimeManagerTest, CaptureFramerateStepsUnscaledTimeByOneFrameToo)
{
    time->SetCaptureFramerate(30);
    // The scale of 0.5 must not leak into unscaled time, which still moves a full 1/30 per update.
    ASSERT_TRUE(time->SetTimeScale(0.5f));
    const double start = time->GetUnscaledTime();
    Frame(0.5);
    Frame(0.001);
    EXPECT_NEAR(time->GetUnscaledTime() - start, 2.0 / 30.0, 1e-9);
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 1.0 / 30.0, 1e-9);
}

TEST_F(TimeManagerTest, LevelLoadRestartsTimeSinceLevelLoad)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.1);
    const double before = time->GetCurTime();
    // Restarts the same sequence as a reset without setting game time back: the next frame adds
    // nothing and the one after it adds 0.02.
    time->OnLevelLoaded();
    EXPECT_EQ(time->GetTimeSinceLevelLoad(), 0.0);
    Frame(0.1);
    EXPECT_EQ(time->GetCurTime(), before);
    Frame(0.1);
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.02, 1e-6);
}

TEST_F(TimeManagerTest, SettersClampAndRefuse)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct ScaleCase
    {
        float value;
        bool accepted;
    };
    // Both ends of the range, 0 and 100, are accepted. A refused value leaves the 0.5 set just
    // before in place and logs the message.
    for (const ScaleCase& c : {ScaleCase{100.0f, true}, ScaleCase{0.0f, true}, ScaleCase{100.5f, false},
                               ScaleCase{-1.0f, false}, ScaleCase{nan, false}})
    {
        Captured().clear();
        time->SetTimeScale(0.5f);
        EXPECT_EQ(time->SetTimeScale(c.value), c.accepted) << c.value;
        EXPECT_EQ(time->GetTimeScale(), c.accepted ? c.value : 0.5f);
        EXPECT_EQ(Output().find("Time.timeScale is out of range. Needs to be between 0 and 100.") != std::string::npos,
                  !c.accepted);
    }

    // The fixed step is clamped to 0.0001 to 10. The maximum delta may not be below it, so a step
    // of 50 becomes 10 and lifts the maximum to 10 as well.
    time->SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.0001f);
    time->SetFixedDeltaTime(50.0f);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 10.0f);
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 10.0f);
    // NaN is refused instead of clamped, and the previous step stays.
    EXPECT_FALSE(time->SetFixedDeltaTime(nan));
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 10.0f);
    time->SetFixedDeltaTime(0.02f);
    time->SetMaximumDeltaTime(0.001f);
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(GuardedReciprocal(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(GuardedReciprocal(0.5f), 2.0f);
}

TEST_F(TimeManagerTest, StoredRecordIsThreeFloats)
{
    time->SetFixedDeltaTime(0.05f);
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    time->VirtualWrite(write);
    write.GetWriter().Finish();
    // Must hold before the copy below, which takes 12 bytes from the buffer.
    ASSERT_EQ(bytes.size(), 12u);
    float values[3];
    memcpy(values, bytes.data(), 12);
    EXPECT_FLOAT_EQ(values[0], 0.05f);
    EXPECT_FLOAT_EQ(values[1], 0.33333334f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
}

// Damaged stored records are repaired after loading so that the frame loop always ends.
TEST_F(TimeManagerTest, DamagedStoredRecordIsRepairedAndFramesStillEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct RecordCase
    {
        // In the order in which the record stores them, since the three are copied out as raw
        // bytes.
        float fixed, maximum, scale;
        float expectedFixed, expectedScale;
        bool scaleError;
    };
    // A NaN step falls back to 0.02, while tiny or negative steps are clamped to 0.0001. A bad
    // scale becomes 1 and is reported. The maximum has no expected value, as it just has to be no
    // smaller than the step.
    for (const RecordCase& c : {RecordCase{nan, 0.33f, 1.0f, 0.02f, 1.0f, false},
                                RecordCase{1e-38f, 0.33f, 1.0f, 0.0001f, 1.0f, false},
                                RecordCase{-5.0f, 0.33f, 1.0f, 0.0001f, 1.0f, false},
                                RecordCase{0.02f, nan, 1.0f, 0.02f, 1.0f, false},
                                RecordCase{0.02f, 0.33f, nan, 0.02f, 1.0f, true},
                                RecordCase{0.02f, 0.33f, -2.0f, 0.02f, 1.0f, true},
                                RecordCase{0.02f, 0.33f, 1e30f, 0.02f, 1.0f, true}})
    {
        Captured().clear();
        const float record[3] = {c.fixed, c.maximum, c.scale};
        MemoryStreamBytes bytes;
        bytes.assign(reinterpret_cast<const uint8_t*>(record), reinterpret_cast<const uint8_t*>(record) + 12);
        MemoryCacheReader source(bytes);
        BinaryReadTransfer read(0);
        read.GetReader().InitRead(source, 0, bytes.size());
        time->VirtualRead(read);
        read.GetReader().End();
        time->CheckConsistency();
        time->OnAfterLoad(1);
        EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), c.expectedFixed) << c.fixed;
        EXPECT_GE(time->GetMaximumDeltaTime(), time->GetFixedDeltaTime());
        EXPECT_EQ(time->GetTimeScale(), c.expectedScale) << c.scale;
        EXPECT_EQ(Output().find("Time.timeScale is out of range.") != std::string::npos, c.scaleError);
        // Starts each case from the same clock state, without time left over from the case before.
        time->ResetTime();
        Frame(0.02);
        // The bound leaves room for a frame of a third of a second at the smallest step:
        // 0.33333334 / 0.0001 = 3333.3.
        EXPECT_LE(Frame(0.5), 3334);
    }
}
