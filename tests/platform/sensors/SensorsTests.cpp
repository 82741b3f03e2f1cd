/*
 * Checks that motion samples reach a manager only after it has started updates, that queued work
 * runs on the queue's own thread, and that SDL is brought in only once something needs it. The
 * motion tests push values into one simulated device shared by the process and read them back
 * through a manager or a queued handler. The gamepad tests write to virtual pads and then call
 * GCController::Refresh, which carries the changes into the controller list, the button state and
 * the pause handler, so a change is checked only after a Refresh. The load tests reset the
 * framework and the SDL loader around each case.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/SDLLibrary.h"
#include "platform/sensors/GameControllers.h"
#include "platform/sensors/MotionManager.h"
#include "platform/sensors/SensorQueue.h"

TEST(SensorQueueTest, RunsInOrderOnItsOwnThread)
{
    SensorQueue queue;
    std::vector<int> order;
    std::thread::id where;
    // The operations write plain locals from another thread without a lock. This holds only
    // because the test reads them after the wait below, and because operations of one queue do not
    // overlap.
    for (int i = 0; i < 50; ++i)
        queue.AddOperation([&order, &where, i] {
            order.push_back(i);
            where = std::this_thread::get_id();
        });
    queue.WaitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_NE(where, std::this_thread::get_id());
}

TEST(MotionManagerTest, ReadingsOnlyWhileUpdatesRun)
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    device.Reset();
    CMMotionManager manager;
    device.SetGyro(1, 2, 3);
    // A value set on the device before the start is kept but not readable yet. Once gyro updates
    // start, that same value can be read without a new sample.
    EXPECT_FALSE(manager.gyroData().has_value());
    manager.startGyroUpdates();
    ASSERT_TRUE(manager.gyroData().has_value());
    EXPECT_EQ(manager.gyroData()->y, 2.0);
    EXPECT_FALSE(manager.deviceMotion().has_value());
    manager.startDeviceMotionUpdates();
    // Starting is not enough for device motion: no attitude has been set since the reset, so there
    // is still no reading. Starting gyro updates did not turn this reading on either.
    EXPECT_FALSE(manager.deviceMotion().has_value());
    CMQuaternion attitude;
    attitude.w = 0.5;
    device.SetAttitude(attitude);
    ASSERT_TRUE(manager.deviceMotion().has_value());
    EXPECT_EQ(manager.deviceMotion()->attitude.w, 0.5);
    // The first flag is the gyro's. The reset at the end undoes this for later tests, which share
    // the device.
    device.SetAvailable(false, true, true);
    EXPECT_FALSE(manager.isGyroAvailable());
    device.Reset();
}

TEST(MotionManagerTest, AccelerometerSamplesArriveOnTheQueue)
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    device.Reset();
    // The queue is declared outside the manager's scope, so it outlives the manager that holds a
    // pointer to it.
    SensorQueue queue;
    std::atomic<int> samples{0};
    std::thread::id where;
    {
        CMMotionManager manager;
        // If the start repeated this sample, as a location start repeats the last fix, the
        // handler's checks for 0.25 and 2.0 would fail and the count would be 2.
        device.PostAcceleration(1, 0, 0, 1.0);  // nobody listens yet
        manager.startAccelerometerUpdatesToQueue(&queue, [&](const CMAccelerometerData& data) {
            EXPECT_EQ(data.acceleration.x, 0.25);
            EXPECT_EQ(data.timestamp, 2.0);
            where = std::this_thread::get_id();
            ++samples;
        });
        // Changing the interval after the start must leave the updates running.
        manager.setAccelerometerUpdateInterval(1.0 / 60);
        EXPECT_TRUE(manager.isAccelerometerActive());
        device.PostAcceleration(0.25, 0, 0, 2.0);
        // Nothing waits between the post and this check, so PostAcceleration has to return only
        // after the handler has run on the queue's thread. The plain read of the thread id below
        // relies on the same order.
        EXPECT_EQ(samples.load(), 1);
        EXPECT_NE(where, std::this_thread::get_id());
    }
    // The manager is gone: its handler no longer runs.
    device.PostAcceleration(0.25, 0, 0, 2.0);
    EXPECT_EQ(samples.load(), 1);
}

TEST(VirtualGamepadTest, ProfilesNamesAndIndices)
{
    ASSERT_TRUE(GCController::LoadFramework()) << "SDL game controllers did not start";
    EXPECT_EQ(VirtualGamepad::AxisFromName("leftx"), 0);
    EXPECT_EQ(VirtualGamepad::AxisFromName("righttrigger"), 5);
    EXPECT_EQ(VirtualGamepad::AxisFromName("3"), 3);
    // Axis numbers run from 0 to 5, so 6 is the first number refused. A digit string in range is
    // taken as the index itself.
    EXPECT_EQ(VirtualGamepad::AxisFromName("6"), -1);
    EXPECT_EQ(VirtualGamepad::AxisFromName("tilt"), -1);
    EXPECT_EQ(VirtualGamepad::ButtonFromName("start"), 6);
    EXPECT_EQ(VirtualGamepad::ButtonFromName("dpleft"), 13);
    EXPECT_EQ(VirtualGamepad::ButtonFromName("99"), -1);

    // The machine may have controllers of its own, so the test counts from what is already there
    // and expects the two pads at the end of the list, in the order they were attached.
    const size_t before = GCController::controllers().size();
    VirtualGamepad extended, basic;
    std::string error;
    ASSERT_TRUE(extended.Attach(true, "Big Pad", error)) << error;
    ASSERT_TRUE(basic.Attach(false, "Small Pad", error)) << error;
    GCController::Refresh();
    const std::vector<GCController*>& list = GCController::controllers();
    ASSERT_EQ(list.size(), before + 2);
    // These references point into the framework's controllers, so they are used only while both
    // pads are attached.
    GCController& big = *list[before];
    GCController& small = *list[before + 1];
    EXPECT_TRUE(big.hasExtendedGamepad());
    EXPECT_FALSE(small.hasExtendedGamepad());
    EXPECT_EQ(big.vendorName(), "Big Pad");
    EXPECT_FALSE(big.isAttachedToDevice());
    EXPECT_FALSE(basic.SetAxis(0, 0.5f));  // the basic pad has no sticks

    int pauses = 0;
    big.controllerPausedHandler = [&pauses](GCController&) { ++pauses; };
    // Axis 3 is the right stick's vertical axis. SDL counts down as positive and the controller
    // counts up as positive, so -0.5 here is read back as 0.5. The tolerance covers SDL's 16-bit
    // axis values.
    extended.SetAxis(3, -0.5f);
    extended.SetButton(VirtualGamepad::ButtonFromName("y"), true);
    extended.SetButton(VirtualGamepad::ButtonFromName("start"), true);
    basic.SetButton(VirtualGamepad::ButtonFromName("dpup"), true);
    GCController::Refresh();
    // The start button is still held at this second poll. The count of 1 shows that the pause
    // handler runs on the press and not at each poll while the button is down.
    GCController::Refresh();
    EXPECT_EQ(pauses, 1);
    EXPECT_NEAR(big.rightThumbstickY(), 0.5f, 1e-3);
    EXPECT_TRUE(big.isPressed(kGCButtonY));
    EXPECT_FALSE(big.isPressed(kGCButtonX));
    EXPECT_EQ(small.dpadY(), 1.0f);
    EXPECT_TRUE(small.isPressed(kGCButtonDpadUp));
    basic.Detach();
    extended.Detach();
    GCController::Refresh();
    EXPECT_EQ(GCController::controllers().size(), before);
}

namespace
{
// The loader as a process that has not loaded SDL yet sees it (name: the library it will try),
// and the framework off; both back to that state afterwards.
class GameControllerLoadTest : public ::testing::Test
{
protected:
    void SetUp() override { Fresh(nullptr); }
    void TearDown() override { Fresh(nullptr); }
    static void Fresh(const char* name)
    {
        // The framework goes off first, so its controllers are closed while the loader still knows
        // the library they came from.
        GCController::ShutdownFramework();
        sdl::ResetForTests(name);
    }
    static int CountNamed(const std::string& vendor)
    {
        int count = 0;
        // Counting by name keeps real controllers on the machine out of the result.
        for (const GCController* controller : GCController::controllers())
            count += controller->vendorName() == vendor ? 1 : 0;
        return count;
    }
};
}

// Input files name axes and buttons as SDL does (any case, an axis with a sign), without it.
TEST_F(GameControllerLoadTest, ControlNamesAreSDLsWithoutLoadingIt)
{
    // The list mixes case, one sign, two signs, stray spaces, an empty name and unknown names.
    // SDL's own answer is the expected value for each, so this test holds no table of its own.
    std::vector<std::string> names = {"LeftX", "+leftx", "-righty", "+-leftx", " leftx", "leftx ",
                                      "START", "Dpup", "+a", "", "tilt"};
    // The loop stops before the MAX value, for which SDL returns a null name that cannot be made
    // into a string.
    for (int i = 0; i < SDL_CONTROLLER_AXIS_MAX; ++i)
        names.push_back(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(i)));
    for (int i = 0; i < SDL_CONTROLLER_BUTTON_MAX; ++i)
        names.push_back(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(i)));
    for (const std::string& name : names)
    {
        EXPECT_EQ(VirtualGamepad::AxisFromName(name), SDL_GameControllerGetAxisFromString(name.c_str())) << name;
        EXPECT_EQ(VirtualGamepad::ButtonFromName(name), SDL_GameControllerGetButtonFromString(name.c_str()))
            << name;
    }
    // The direct SDL calls above do not go through the loader, so a null here shows that reading
    // names did not load the library.
    EXPECT_EQ(sdl::IfLoaded(), nullptr);
}

// A process without SDL (the headless player) turns the framework on and polls it without
// loading the library; the first virtual pad loads it and starts the controllers.
TEST_F(GameControllerLoadTest, APadBringsSDLIn)
{
    ASSERT_TRUE(GCController::LoadFramework());
    EXPECT_TRUE(GCController::IsFrameworkLoaded());
    // Polling with no library must do nothing: no controllers, no load and no SDL start.
    GCController::Refresh();
    EXPECT_TRUE(GCController::controllers().empty());
    EXPECT_EQ(sdl::IfLoaded(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);

    VirtualGamepad pad;
    std::string error;
    ASSERT_TRUE(pad.Attach(true, "Late Pad", error)) << error;
    EXPECT_NE(sdl::IfLoaded(), nullptr);
    // Attaching has already loaded SDL, but the controller list changes at a poll, and so does the
    // removal after Detach.
    GCController::Refresh();
    EXPECT_EQ(CountNamed("Late Pad"), 1);
    pad.Detach();
    GCController::Refresh();
    EXPECT_EQ(CountNamed("Late Pad"), 0);
    GCController::ShutdownFramework();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

// SDL brought in by another layer (a window's open) starts the controllers at the next poll;
// with the library already in, the framework starts them at once.
TEST_F(GameControllerLoadTest, SDLLoadedByAWindowStartsTheControllers)
{
    ASSERT_TRUE(GCController::LoadFramework());
    std::string error;
    ASSERT_NE(sdl::Load(&error), nullptr) << error;
    // Loading the library does not start its controller part by itself; the framework does that at
    // its next Refresh.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    GCController::Refresh();
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);

    GCController::ShutdownFramework();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    // The shutdown stopped the controllers but left the library loaded, so this call starts them
    // with no Refresh.
    ASSERT_TRUE(GCController::LoadFramework());
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

// Without the library a pad fails with the loader's one-line reason; the framework stays on,
// with no controllers, and names still read.
TEST_F(GameControllerLoadTest, WithoutTheLibraryAPadFailsWithTheReason)
{
    // This replaces the state from SetUp with a library name that cannot be found. TearDown puts
    // the default back.
    Fresh("libmovra-no-such-sdl.so.0");
    ASSERT_TRUE(GCController::LoadFramework());
    VirtualGamepad pad;
    std::string error;
    EXPECT_FALSE(pad.Attach(true, "Pad", error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("cannot load libmovra-no-such-sdl.so.0: ", 0), 0u) << error;
    // This wording comes from the system's dynamic loader, so the reason it gave is passed on to
    // the caller.
    EXPECT_NE(error.find("cannot open shared object file"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(pad.IsAttached());
    // The button name is still resolved, so the refusal comes from the pad not being attached.
    EXPECT_FALSE(pad.SetButton(VirtualGamepad::ButtonFromName("a"), true));
    GCController::Refresh();
    EXPECT_TRUE(GCController::IsFrameworkLoaded());
    EXPECT_TRUE(GCController::controllers().empty());
    EXPECT_EQ(VirtualGamepad::AxisFromName("righttrigger"), 5);
    // A second pad is told the same.
    std::string again;
    EXPECT_FALSE(VirtualGamepad().Attach(false, "Pad", again));
    EXPECT_EQ(again, error);
}
