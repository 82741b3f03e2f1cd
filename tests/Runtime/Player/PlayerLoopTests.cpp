/*
 * Checks the order in which PlayerLoop calls its hooks, the conditions that skip some of them, and
 * the number of fixed steps a frame takes. The order tests swap both hook tables for recorders
 * that append their names to one shared list, while a few globals steer the fake time and graphics
 * device. A test sets those globals, runs frames and compares the list. The last test leaves the
 * hooks alone and drives the demo world's time manager with a fake clock instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"

using namespace PlayerTestSupport;

namespace
{
// The list lives as long as the process, so SetUp empties it for each order test, and a test that
// counts calls in several stages has to clear it between them.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A hook is a plain function pointer and carries no data, so the name to record has to be part of
// the function itself. Each name therefore gets its own instance of this template.
template <const char* Name>
void Record()
{
    Calls().push_back(Name);
}

// RECORDER(input) defines the array k_input holding "input" and a hook constant called input that
// points to Record<k_input>. The named array is needed because a string literal cannot be a
// template argument.
#define RECORDER(name)                    \
    constexpr char k_##name[] = #name;    \
    constexpr PlayerLoopHook name = &Record<k_##name>;

RECORDER(time)
RECORDER(webStreams)
RECORDER(visibility)
RECORDER(textGC)
RECORDER(canvasPreInput)
RECORDER(input)
RECORDER(zeroTimeScale)
RECORDER(screenEvents)
RECORDER(physicsBefore)
RECORDER(audioFixed)
RECORDER(fixedBehaviours)
RECORDER(animatorFixed1)
RECORDER(legacyAnimation)
RECORDER(physicsFixed)
RECORDER(physics2DFixed)
RECORDER(animatorFixed2)
RECORDER(physicsAfter)
RECORDER(physics2DAfter)
RECORDER(guiInput)
RECORDER(navigation)
RECORDER(update)
RECORDER(animator1)
RECORDER(animator2)
RECORDER(particlesBegin)
RECORDER(lateUpdate)
RECORDER(audio)
RECORDER(emitters)
RECORDER(physicsBeforeRendering)
RECORDER(particlesEnd)
RECORDER(particleJobs)
RECORDER(sceneUpdates)
RECORDER(skinning)
RECORDER(sendMessages)
RECORDER(updateManager)
RECORDER(videoTextures)
RECORDER(canvas1)
RECORDER(canvas2)
RECORDER(canvas3)
RECORDER(canvas4)
RECORDER(offscreenCameras)
RECORDER(cameras)
RECORDER(overlays)
RECORDER(imguiRepaint)
RECORDER(endFrame)
RECORDER(present)
RECORDER(endOfFramePass)
RECORDER(inputEndFrame)
RECORDER(eventQueueClear)
RECORDER(gameCenter)
RECORDER(resetStats)

int g_FixedStepsLeft = 0;
// Handed to the loop by FakeTimeScale; zero is the value that brings in the zeroTimeScale hook.
float g_TimeScale = 1.0f;
bool g_DeviceValid = true;
// Decides whether DeviceRecover succeeds; it matters only while g_DeviceValid is false.
bool g_CanRecover = false;
bool g_Reenter = false;

// The frame's material property data goes after the frame counter moved on.
uint32_t g_FrameAtMaterialRelease = 0;
// Notes the frame counter at the moment of the call, so that a test can tell whether the counter
// had already moved on.
void MaterialRelease()
{
    Calls().push_back("materialRelease");
    g_FrameAtMaterialRelease = GetGlobalFrameCount();
}

// The loop takes a fixed step for each true answer and stops at the first false one. With
// g_FixedStepsLeft at 2 the answers are true, true, false, which gives two steps.
bool FakeStepFixed()
{
    if (g_FixedStepsLeft == 0)
        return false;
    --g_FixedStepsLeft;
    return true;
}
float FakeTimeScale()
{
    return g_TimeScale;
}
// The mask becomes part of the recorded name, so calls made at different points of the frame can
// be told apart: mask 4 is recorded as "delayed4", mask 32 as "delayed32".
void FakeDelayedCalls(int mask)
{
    Calls().push_back("delayed" + std::to_string(mask));
}
bool DeviceValid()
{
    return g_DeviceValid;
}
// The outcome is also stored as the device state, so a recovered device answers as valid from then
// on, and a failed attempt leaves it invalid for the next frame to try again.
bool DeviceRecover()
{
    Calls().push_back("recover");
    g_DeviceValid = g_CanRecover;
    return g_CanRecover;
}
bool TrueAnswer()
{
    return true;
}
// Takes the place of the update recorder, so it has to record "update" itself. The nested
// PlayerLoop call is refused but still returns true.
void Reenter()
{
    Calls().push_back("update");
    if (g_Reenter)
    {
        EXPECT_TRUE(PlayerLoop(true, false, nullptr));
    }
}

// Installs the recorders and fakes for one test and puts the previous hook tables back afterwards.
class PlayerLoopOrderTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // The tables are global, so full copies are taken before anything is overwritten.
        m_SavedLoop = GetPlayerLoopModuleHooks();
        m_SavedEngine = GetEngineModuleHooks();
        // The list and the switches outlive a test; without this reset, a lost device or a zero
        // time scale would carry over into the next one.
        Calls().clear();
        g_FixedStepsLeft = 0;
        g_TimeScale = 1.0f;
        g_DeviceValid = true;
        g_CanRecover = false;
        g_Reenter = false;

        PlayerLoopModuleHooks& loop = GetPlayerLoopModuleHooks();
        // Assigning a fresh table drops every hook installed before, so only what is set below can
        // answer the loop.
        loop = PlayerLoopModuleHooks();
        loop.animatorFixedPass1 = animatorFixed1;
        loop.animatorFixedPass2 = animatorFixed2;
        loop.animatorPass1 = animator1;
        loop.animatorPass2 = animator2;
        // One hook with two places in the frame: "legacyAnimation" shows up in each fixed step and
        // once more between the two animator passes.
        loop.legacyAnimationUpdate = legacyAnimation;
        loop.physicsBeforeFixedSteps = physicsBefore;
        loop.physicsFixedStep = physicsFixed;
        loop.physicsAfterFixedSteps = physicsAfter;
        loop.physicsZeroTimeScale = zeroTimeScale;
        loop.physicsBeforeRendering = physicsBeforeRendering;
        loop.physics2DFixedStep = physics2DFixed;
        loop.physics2DAfterFixedSteps = physics2DAfter;
        loop.navigationUpdate = navigation;
        loop.canvasPreInputUpdate = canvasPreInput;
        loop.canvasUpdate1 = canvas1;
        loop.canvasUpdate2 = canvas2;
        loop.canvasUpdate3 = canvas3;
        loop.canvasUpdate4 = canvas4;
        loop.canvasRenderOverlays = overlays;

        EngineModuleHooks& hooks = GetEngineModuleHooks();
        hooks = EngineModuleHooks();
        hooks.timeUpdate = time;
        // The hooks that return a value or take an argument cannot use a RECORDER constant and get
        // hand-written fakes.
        hooks.timeStepFixed = &FakeStepFixed;
        hooks.timeScale = &FakeTimeScale;
        hooks.delayedCallUpdate = &FakeDelayedCalls;
        hooks.updateWebStreams = webStreams;
        hooks.rendererVisibilityPass = visibility;
        hooks.textMeshGarbageCollect = textGC;
        hooks.inputProcess = input;
        hooks.dispatchPendingScreenEvents = screenEvents;
        hooks.audioFixedUpdate = audioFixed;
        hooks.fixedBehaviourUpdate = fixedBehaviours;
        hooks.imguiProcessInputEvents = guiInput;
        hooks.behaviourUpdate = update;
        hooks.particlesBeginUpdateAll = particlesBegin;
        hooks.lateBehaviourUpdate = lateUpdate;
        hooks.audioUpdate = audio;
        hooks.particleEmittersUpdateAll = emitters;
        hooks.particlesEndUpdateAll = particlesEnd;
        hooks.particlesSyncJobs = particleJobs;
        hooks.rendererPendingSceneUpdates = sceneUpdates;
        hooks.skinnedMeshUpdateAll = skinning;
        hooks.deliverSendMessageQueue = sendMessages;
        hooks.updateManagerUpdate = updateManager;
        hooks.audioUpdateVideoTextures = videoTextures;
        hooks.renderOffscreenCameras = offscreenCameras;
        hooks.renderCameras = cameras;
        hooks.imguiRepaint = imguiRepaint;
        hooks.gfxIsValidState = &DeviceValid;
        hooks.gfxHandleInvalidState = &DeviceRecover;
        hooks.gfxIsFrameActive = &TrueAnswer;
        hooks.gfxEndFrame = endFrame;
        hooks.gfxPresentFrame = present;
        hooks.rendererEndOfFramePass = endOfFramePass;
        hooks.inputEndFrame = inputEndFrame;
        hooks.inputEventQueueClear = eventQueueClear;
        hooks.materialPropertyFrameRelease = &MaterialRelease;
        hooks.gameCenterDispatch = gameCenter;
        hooks.gfxResetFrameStats = resetStats;
    }
    void TearDown() override
    {
        // The saved tables go back before the base class tears down, so that its work no longer
        // meets the recorders.
        GetPlayerLoopModuleHooks() = m_SavedLoop;
        GetEngineModuleHooks() = m_SavedEngine;
        PlayerTest::TearDown();
    }

    PlayerLoopModuleHooks m_SavedLoop;
    EngineModuleHooks m_SavedEngine;
};

// The names expected from one fixed step. "physicsBefore" comes once per frame, ahead of the first
// step only, so a first step gives nine names and a later one eight.
std::vector<std::string> FixedStep(bool first)
{
    std::vector<std::string> calls;
    if (first)
        calls.push_back("physicsBefore");
    for (const char* name : {"audioFixed", "fixedBehaviours", "animatorFixed1", "legacyAnimation", "physicsFixed",
                             "physics2DFixed", "animatorFixed2", "delayed1"})
        calls.push_back(name);
    return calls;
}

// Flattens the parts in the given order into one list that can be compared with Calls().
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
}

TEST_F(PlayerLoopOrderTest, OneFrameRunsEveryStepInOrder)
{
    // Two steps are the fewest that show the difference between a first and a following step.
    g_FixedStepsLeft = 2;
    const uint32_t frames = GetGlobalFrameCount();
    EXPECT_TRUE(PlayerLoop(false, true, nullptr));
    // "zeroTimeScale" and "recover" are missing here because the time scale is 1 and the device is
    // valid.
    const std::vector<std::string> expected = Join({
        {"time", "webStreams", "visibility", "textGC", "canvasPreInput", "input", "delayed4", "screenEvents"},
        FixedStep(true),
        FixedStep(false),
        {"physicsAfter", "physics2DAfter", "guiInput", "navigation", "update", "delayed2", "animator1",
         "legacyAnimation", "animator2", "particlesBegin", "lateUpdate", "delayed2", "audio", "emitters",
         "physicsBeforeRendering", "particlesEnd", "particleJobs", "sceneUpdates", "skinning", "sendMessages",
         "updateManager", "videoTextures", "canvas1", "canvas2", "canvas3", "canvas4", "offscreenCameras", "cameras",
         "overlays", "imguiRepaint", "delayed32", "endFrame", "present", "endOfFramePass", "inputEndFrame",
         "eventQueueClear", "materialRelease", "gameCenter", "resetStats"},
    });
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(g_FrameAtMaterialRelease, frames + 1);
}

// No step is granted, so the hooks that belong to a step stay silent, "physicsBefore" among them,
// while the two after-step hooks still run once each.
TEST_F(PlayerLoopOrderTest, FrameWithoutFixedStepStillRunsTheAfterStepHooks)
{
    EXPECT_TRUE(PlayerLoop(true, false, nullptr));
    const std::vector<std::string>& calls = Calls();
    for (const char* absent : {"physicsBefore", "physicsFixed", "fixedBehaviours", "delayed1"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), absent), 0) << absent;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "physicsAfter"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "physics2DAfter"), 1);
    EXPECT_EQ(GetFrameTimingStats().fixedStepCount, 0);
}

// With the first argument true nothing is drawn or presented, yet the delayed calls for the end of
// the frame, mask 32, still run.
TEST_F(PlayerLoopOrderTest, BatchModeRunsEndOfFrameCallsWithoutRendering)
{
    EXPECT_TRUE(PlayerLoop(true, true, nullptr));
    const std::vector<std::string>& calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "delayed32"), 1);
    for (const char* absent : {"cameras", "offscreenCameras", "present", "endFrame", "imguiRepaint"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), absent), 0) << absent;
}

TEST_F(PlayerLoopOrderTest, ZeroTimeScaleRunsItsHookEveryFrame)
{
    g_TimeScale = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop(true, false, nullptr);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "zeroTimeScale"), 3);
    Calls().clear();
    // A very small scale that is not zero must not count as zero. The list was cleared just
    // before, so the three earlier calls do not blur the result.
    g_TimeScale = 1e-5f;
    PlayerLoop(true, false, nullptr);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "zeroTimeScale"), 0);
}

TEST_F(PlayerLoopOrderTest, LostDeviceSkipsTheWholeFrame)
{
    g_DeviceValid = false;
    const uint32_t frames = GetGlobalFrameCount();
    EXPECT_FALSE(PlayerLoop(false, true, nullptr));
    // The single entry shows that the frame stopped before its first step: not even "time" was
    // recorded.
    EXPECT_EQ(Calls(), std::vector<std::string>{"recover"});
    EXPECT_NE(Output().find("Skipped frame because GfxDevice is in invalid state (device lost)"), std::string::npos);
    EXPECT_EQ(GetGlobalFrameCount(), frames);

    // A device that recovers runs the frame after all.
    Calls().clear();
    // The device is still marked invalid from the first half, so the loop tries the recovery
    // again, and this time it succeeds.
    g_CanRecover = true;
    EXPECT_TRUE(PlayerLoop(false, true, nullptr));
    EXPECT_EQ(Calls().front(), "recover");
    // Only one of the two calls counts as a frame, since the skipped one left the counter alone.
    EXPECT_EQ(GetGlobalFrameCount(), frames + 1);
}

TEST_F(PlayerLoopOrderTest, RecursiveCallIsRefusedAndTheLoopStaysUsable)
{
    // The hook is replaced after SetUp; TearDown restores the whole table, so no separate clean-up
    // is needed.
    GetEngineModuleHooks().behaviourUpdate = &Reenter;
    g_Reenter = true;
    EXPECT_TRUE(PlayerLoop(true, false, nullptr));
    EXPECT_EQ(CountOccurrences(Output(), "PlayerLoop called recursively!"), 1);
    // The nested call ran nothing: one "update" only.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "update"), 1);

    // The second frame, now without nesting, shows that the refused call did not leave the loop
    // marked as running.
    g_Reenter = false;
    Captured().clear();
    EXPECT_TRUE(PlayerLoop(true, false, nullptr));
    EXPECT_EQ(Output().find("recursively"), std::string::npos);
}

namespace
{
double g_Clock = 100.0;
double FakeClock()
{
    return g_Clock;
}
}

// The fixed steps of consecutive frames with the demo world's time manager (fixed delta 0.02 s).
TEST_F(PlayerTest, FixedStepsFollowTheFrameClock)
{
    // This test uses the plain fixture, because the fake step hook would hide the time manager's
    // own arithmetic.
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    SetMonotonicClock(&FakeClock);
    // The reset follows the change of clock, so that no time from the real clock enters the first
    // frames.
    time->ResetTime();

    // The seconds the clock moves before a frame, paired with the fixed steps expected from it.
    // Without the clamp the last frame would reach 0.59 and take 25 steps (0.10 to 0.58) instead
    // of 17.
    struct Frame
    {
        double advance;
        int steps;
    };
    // First frame: one step without advancing; reset frame: one nominal 0.02 s step; then by the
    // clock: 0.07 (steps at 0.04, 0.06), 0.085 (0.08), 0.09 (none), and a long frame clamped to
    // one third of a second (0.10 to 0.42: 17 steps).
    const Frame frames[] = {{0.0, 1}, {0.0, 1}, {0.05, 2}, {0.015, 1}, {0.005, 0}, {0.5, 17}};
    std::vector<int> counts;
    for (const Frame& frame : frames)
    {
        g_Clock += frame.advance;
        PlayerLoop(true, false, nullptr);
        // Read right after each frame, because the next one brings its own count.
        counts.push_back(GetFrameTimingStats().fixedStepCount);
    }
    SetMonotonicClock(nullptr);
    std::vector<int> expected;
    for (const Frame& frame : frames)
        expected.push_back(frame.steps);
    EXPECT_EQ(counts, expected);
}
