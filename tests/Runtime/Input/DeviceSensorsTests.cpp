
/*
 * Feeds simulated motion samples, heading and location callbacks and virtual gamepads into the
 * input layer, then checks what game code reads back. Motion results depend on two shared
 * settings, the screen orientation and the compensation flag, which the tests set before posting a
 * sample or calling MovraUpdateMotion. Gamepad changes are checked after MovraPollGameControllers,
 * which turns them into joystick names, axis positions and key states. The fixture stops the
 * sensors and restores the compensation flag after a test, so a later one starts with compensation
 * on.
 */
#include <cmath>
#include <string>

#include "Runtime/Input/DeviceSensors.h"
#include "platform/sensors/GameControllers.h"
#include "platform/sensors/MotionManager.h"
#include "tests/Runtime/Input/InputTestSupport.h"

using namespace InputTestSupport;

namespace
{
class DeviceSensorsTest : public InputTest
{
protected:
    void TearDown() override
    {
        // The sensors are stopped before the simulated device is reset, and both happen before the
        // base fixture takes down the input state.
        MovraStopMotionSensors();
        SimulatedMotionDevice::Get().Reset();
        InputImpl::set_compensateSensors(true);
        InputTest::TearDown();
    }
    void Orientation(int orientation) { GetIPhoneScreenState().currentOrientation = orientation; }
    // KeyCodeForName gives 0 for a name it does not know, so the exact spelling matters here.
    bool Held(const char* name) { return input->GetKey(InputManager::KeyCodeForName(name)); }
};
}

TEST_F(DeviceSensorsTest, AccelerationIsCompensatedOnTheSensorThread)
{
    MovraStartMotionSensors(true, 60);
    // The posted sample has x = 1 and y = 0. Orientation 2 negates it, 3 turns it to y = 1 and 4
    // to y = -1, while z stays 0.5. The last row repeats orientation 3 with compensation off and
    // expects the sample unturned.
    const struct
    {
        int orientation;
        bool compensate;
        float x, y;
    } cases[] = {{1, true, 1, 0}, {2, true, -1, 0}, {3, true, 0, 1}, {4, true, 0, -1}, {3, false, 1, 0}};
    for (const auto& c : cases)
    {
        Orientation(c.orientation);
        InputImpl::set_compensateSensors(c.compensate);
        // Orientation and flag are set before the sample is posted, so a conversion made on
        // arrival sees this case's values.
        SimulatedMotionDevice::Get().PostAcceleration(1.0, 0.0, 0.5, 1.0);
        float x, y, z;
        InputImpl::acceleration(x, y, z);
        EXPECT_FLOAT_EQ(x, c.x) << c.orientation;
        EXPECT_FLOAT_EQ(y, c.y) << c.orientation;
        EXPECT_FLOAT_EQ(z, 0.5f);
    }
}

TEST_F(DeviceSensorsTest, AccelerometerFrequencyZeroLeavesItOff)
{
    MovraStartMotionSensors(true, 0);
    // Clearing first makes the count below depend on this one sample. A frequency of 0 drops it
    // but does not affect whether the gyro is reported as available.
    ClearAccelerationSamples();
    SimulatedMotionDevice::Get().PostAcceleration(1.0, 2.0, 3.0, 1.0);
    EXPECT_EQ(GetAccelerationEventCount(), 0);
    EXPECT_TRUE(MovraGyroAvailable());
}

TEST_F(DeviceSensorsTest, AttitudeIsMultipliedByTheOrientationQuaternion)
{
    MovraStartMotionSensors(true, 60);
    CMQuaternion attitude;
    attitude.x = 0.1;
    attitude.y = 0.2;
    attitude.z = 0.3;
    attitude.w = 0.9;
    SimulatedMotionDevice::Get().SetAttitude(attitude);
    SimulatedMotionDevice::Get().SetGyro(1.0, 2.0, 3.0);
    const float h = 0.70710677f;
    // Quaternions are stored x, y, z, w, and h is the square root of one half. The signs matter: a
    // quaternion and its negative are the same rotation, but the components are compared one by
    // one.
    const struct
    {
        int orientation;
        float q[4];
    } cases[] = {{2, {0, 0, 1, 0}}, {3, {0, 0, h, -h}}, {4, {0, 0, -h, -h}}, {1, {0, 0, 0, 1}}};
    for (const auto& c : cases)
    {
        Orientation(c.orientation);
        MovraUpdateMotion();
        const float a[4] = {0.1f, 0.2f, 0.3f, 0.9f};
        const float* q = c.q;
        // This is the product attitude * q, in that order; swapping the factors would flip the
        // cross terms. For orientation 2, q = (0, 0, 1, 0) turns (0.1, 0.2, 0.3, 0.9) into (0.2,
        // -0.1, 0.9, -0.3).
        const float expected[4] = {a[3] * q[0] + a[0] * q[3] + a[1] * q[2] - a[2] * q[1],
                                   a[3] * q[1] - a[0] * q[2] + a[1] * q[3] + a[2] * q[0],
                                   a[3] * q[2] + a[0] * q[1] - a[1] * q[0] + a[2] * q[3],
                                   a[3] * q[3] - a[0] * q[0] - a[1] * q[1] - a[2] * q[2]};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(GetMotionReadings().attitude[i], expected[i], 1e-6) << c.orientation << " " << i;
    }
    // The rotation rate takes the same quarter turn as the acceleration, (x, y) to (-y, x), so (1,
    // 2) becomes (-2, 1).
    Orientation(3);
    MovraUpdateMotion();
    EXPECT_FLOAT_EQ(GetMotionReadings().gyroRotationRate[0], -2.0f);
    EXPECT_FLOAT_EQ(GetMotionReadings().gyroRotationRate[1], 1.0f);
    // The orientation is still 3, yet with the flag off the next update gives the raw attitude.
    InputImpl::set_compensateSensors(false);
    MovraUpdateMotion();
    EXPECT_FLOAT_EQ(GetMotionReadings().attitude[0], 0.1f);
    EXPECT_FLOAT_EQ(GetMotionReadings().attitude[3], 0.9f);
}

TEST_F(DeviceSensorsTest, HeadingAndLocation)
{
    Orientation(3);
    LocationServiceDelegate::didUpdateHeading(10.0, 20.0, 1.0, 0.0, 5.0, 3.0);
    // Orientation 3 adds 90 degrees to both headings: 10 becomes 100 and 20 becomes 110. The field
    // vector turns too, so the 1.0 passed in third place comes out as y.
    EXPECT_FLOAT_EQ(GetLastHeading().magneticHeading, 100.0f);
    EXPECT_FLOAT_EQ(GetLastHeading().trueHeading, 110.0f);
    EXPECT_FLOAT_EQ(GetLastHeading().y, 1.0f);
    EXPECT_EQ(GetHeadingServiceStatus(), 2);
    LocationServiceDelegate::didUpdateToLocation(4.0, 52.5, 13.4, 30.0, 5.0, 6.0);
    EXPECT_FLOAT_EQ(GetLastLocation().latitude, 52.5f);
    EXPECT_EQ(GetLocationServiceStatus(), 2);
    EXPECT_FALSE(LocationServiceDelegate::shouldDisplayHeadingCalibration());
    // A failure replaces the status 2 left by the successful fix with 3.
    LocationServiceDelegate::didFailWithError();
    EXPECT_EQ(GetLocationServiceStatus(), 3);
}

// A location service is set up for fixes to within a kilometre, renewed every 500 metres.
TEST_F(DeviceSensorsTest, LocationServiceSettingsAskForAKilometreEvery500Metres)
{
    EXPECT_FLOAT_EQ(GetLocationServiceSettings().desiredAccuracy, 1000.0f);
    EXPECT_FLOAT_EQ(GetLocationServiceSettings().distanceFilter, 500.0f);
}

TEST_F(DeviceSensorsTest, VirtualControllersBecomeJoysticks)
{
    MovraLoadGameControllerFramework();
    ASSERT_TRUE(GCController::IsFrameworkLoaded()) << "SDL game controllers did not start";
    VirtualGamepad extended, basic;
    std::string error;
    ASSERT_TRUE(extended.Attach(true, "Test Pad", error)) << error;
    ASSERT_TRUE(basic.Attach(false, "Little Pad", error)) << error;
    // The joysticks are counted after this poll. The first argument of Attach picks extended or
    // basic, and the numbers in the names start at 1.
    MovraPollGameControllers();
    ASSERT_EQ(MovraGetJoystickCount(), 2);
    const std::vector<std::string> names = InputImpl::GetJoystickNames();
    EXPECT_EQ(names[0], "[extended,wireless] joystick 1 by Test Pad");
    EXPECT_EQ(names[1], "[basic,wireless] joystick 2 by Little Pad");

    extended.SetAxis(VirtualGamepad::AxisFromName("leftx"), 0.5f);
    extended.SetAxis(VirtualGamepad::AxisFromName("lefty"), -1.0f);
    extended.SetAxis(VirtualGamepad::AxisFromName("righttrigger"), 1.0f);
    extended.SetButton(VirtualGamepad::ButtonFromName("a"), true);
    basic.SetButton(VirtualGamepad::ButtonFromName("dpright"), true);
    basic.SetButton(VirtualGamepad::ButtonFromName("x"), true);
    MovraPollGameControllers();
    // SDL keeps axis values as 16-bit integers, so 0.5 need not come back exactly; hence the
    // tolerance.
    EXPECT_NEAR(input->GetJoystickPosition(1, 0), 0.5f, 1e-4);
    EXPECT_NEAR(input->GetJoystickPosition(1, 1), -1.0f, 1e-4);
    // No axis was set on the basic pad, so this full deflection comes from its buttons: the
    // direction pad drives the axis as well as a key.
    EXPECT_FLOAT_EQ(input->GetJoystickPosition(2, 0), 1.0f);
    EXPECT_TRUE(Held("joystick 1 button 14"));
    EXPECT_TRUE(Held("joystick 1 button 11"));
    // The name without a joystick number answers for a button held on a numbered joystick, here
    // joystick 1.
    EXPECT_TRUE(Held("joystick button 14"));
    EXPECT_TRUE(Held("joystick 2 button 5"));
    EXPECT_TRUE(Held("joystick 2 button 15"));
    EXPECT_FALSE(Held("joystick 2 button 11"));

    // Pause: button 0 down for one poll; two presses before a poll cancel out.
    const int start = VirtualGamepad::ButtonFromName("start");
    extended.SetButton(start, true);
    MovraPollGameControllers();
    EXPECT_TRUE(Held("joystick 1 button 0"));
    EXPECT_TRUE(Held("joystick button 0"));
    // Ending the frame clears the press edge, so the key-up seen after the next poll belongs to
    // the release alone.
    EndFrame();
    extended.SetButton(start, false);
    MovraPollGameControllers();
    EXPECT_FALSE(Held("joystick 1 button 0"));
    EXPECT_TRUE(input->GetKeyUp(InputManager::KeyCodeForName("joystick 1 button 0")));
    EndFrame();
    extended.SetButton(start, true);
    MovraPollGameControllers();
    EXPECT_TRUE(Held("joystick 1 button 0"));
    EndFrame();
    // Start is still held on the pad, yet button 0 drops at this poll: a new press sets it, not
    // the hold.
    MovraPollGameControllers();
    EXPECT_FALSE(Held("joystick 1 button 0"));
    extended.SetButton(start, false);

    basic.Detach();
    MovraPollGameControllers();
    EXPECT_EQ(MovraGetJoystickCount(), 1);
    extended.Detach();
    // The prefix "[extended,wireless] joystick 1 by " has 34 characters, so the full name would
    // need 184. It is cut to 127, which leaves 93 of the 150 letters.
    const std::string vendor(150, 'v');
    ASSERT_TRUE(extended.Attach(true, vendor.c_str(), error)) << error;
    MovraPollGameControllers();
    ASSERT_EQ(MovraGetJoystickCount(), 1);
    const std::string longName = InputImpl::GetJoystickNames().at(0);
    EXPECT_EQ(longName.size(), 127u);
    EXPECT_EQ(longName.rfind("[extended,wireless] joystick 1 by vvv", 0), 0u) << longName;
    char buffer[12];
    // A short buffer gets a cut name that is still terminated: 11 characters and the zero fill the
    // 12 bytes.
    MovraGetJoystickName(0, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "[extended,w");
    // The name "Forwarded Pad" overrides the flag, which gives "wired" for another name.
    EXPECT_STREQ(ControllerConnectionWord("Forwarded Pad", true), "unknown");
    EXPECT_STREQ(ControllerConnectionWord("Pad", true), "wired");
}
