#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/sensors/GameControllers.h"
#include "platform/sensors/MotionManager.h"
#include "platform/sensors/SensorQueue.h"

TEST(SensorQueueTest, RunsInOrderOnItsOwnThread)
{
    SensorQueue queue;
    std::vector<int> order;
    std::thread::id where;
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
    EXPECT_FALSE(manager.gyroData().has_value());
    manager.startGyroUpdates();
    ASSERT_TRUE(manager.gyroData().has_value());
    EXPECT_EQ(manager.gyroData()->y, 2.0);
    EXPECT_FALSE(manager.deviceMotion().has_value());
    manager.startDeviceMotionUpdates();
    EXPECT_FALSE(manager.deviceMotion().has_value());
    CMQuaternion attitude;
    attitude.w = 0.5;
    device.SetAttitude(attitude);
    ASSERT_TRUE(manager.deviceMotion().has_value());
    EXPECT_EQ(manager.deviceMotion()->attitude.w, 0.5);
    device.SetAvailable(false, true, true);
    EXPECT_FALSE(manager.isGyroAvailable());
    device.Reset();
}

TEST(MotionManagerTest, AccelerometerSamplesArriveOnTheQueue)
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    device.Reset();
    SensorQueue queue;
    std::atomic<int> samples{0};
    std::thread::id where;
    {
        CMMotionManager manager;
        device.PostAcceleration(1, 0, 0, 1.0);  // nobody listens yet
        manager.startAccelerometerUpdatesToQueue(&queue, [&](const CMAccelerometerData& data) {
            EXPECT_EQ(data.acceleration.x, 0.25);
            EXPECT_EQ(data.timestamp, 2.0);
            where = std::this_thread::get_id();
            ++samples;
        });
        manager.setAccelerometerUpdateInterval(1.0 / 60);
        EXPECT_TRUE(manager.isAccelerometerActive());
        device.PostAcceleration(0.25, 0, 0, 2.0);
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
    EXPECT_EQ(VirtualGamepad::AxisFromName("6"), -1);
    EXPECT_EQ(VirtualGamepad::AxisFromName("tilt"), -1);
    EXPECT_EQ(VirtualGamepad::ButtonFromName("start"), 6);
    EXPECT_EQ(VirtualGamepad::ButtonFromName("dpleft"), 13);
    EXPECT_EQ(VirtualGamepad::ButtonFromName("99"), -1);

    const size_t before = GCController::controllers().size();
    VirtualGamepad extended, basic;
    std::string error;
    ASSERT_TRUE(extended.Attach(true, "Big Pad", error)) << error;
    ASSERT_TRUE(basic.Attach(false, "Small Pad", error)) << error;
    GCController::Refresh();
    const std::vector<GCController*>& list = GCController::controllers();
    ASSERT_EQ(list.size(), before + 2);
    GCController& big = *list[before];
    GCController& small = *list[before + 1];
    EXPECT_TRUE(big.hasExtendedGamepad());
    EXPECT_FALSE(small.hasExtendedGamepad());
    EXPECT_EQ(big.vendorName(), "Big Pad");
    EXPECT_FALSE(big.isAttachedToDevice());
    EXPECT_FALSE(basic.SetAxis(0, 0.5f));  // the basic pad has no sticks

    int pauses = 0;
    big.controllerPausedHandler = [&pauses](GCController&) { ++pauses; };
    extended.SetAxis(3, -0.5f);
    extended.SetButton(VirtualGamepad::ButtonFromName("y"), true);
    extended.SetButton(VirtualGamepad::ButtonFromName("start"), true);
    basic.SetButton(VirtualGamepad::ButtonFromName("dpup"), true);
    GCController::Refresh();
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
