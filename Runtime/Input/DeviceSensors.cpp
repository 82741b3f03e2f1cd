/*
 * Brings motion, controller, location and heading readings into the engine's input state, turned
 * to match the content orientation. Accelerometer samples arrive through a callback on the sensor
 * queue and location data through delegate calls, while gyroscope, device motion and controllers
 * are read when the Update and Poll functions run. One switch turns compensation on or off for
 * vectors, attitude and headings alike. MovraStartMotionSensors has to run before motion data
 * appears, and MovraLoadGameControllerFramework before controllers are polled or counted.
 */
#include "Runtime/Input/DeviceSensors.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "platform/sensors/GameControllers.h"
#include "platform/sensors/LocationManager.h"
#include "platform/sensors/MotionManager.h"
#include "platform/sensors/SensorQueue.h"

namespace
{
// Read on the accelerometer's thread as well.
std::atomic<bool> g_CompensateSensors{true};
std::unique_ptr<CMMotionManager> g_MotionManager;
std::unique_ptr<SensorQueue> g_SensorQueue;
const double kGyroUpdateInterval = 0.0;
bool g_FrameworkChecked = false;
bool g_HaveControllers = false;
// Pause presses noted by PausedHandler for the first four controllers, consumed by the next
// MovraPollGameControllers.
bool g_PauseToggles[4] = {false, false, false, false};
// Both statuses start at 0, become 2 when their own kind of update arrives and 3 on a failure.
int g_LocationStatus = 0;
int g_HeadingStatus = 0;
const LocationServiceSettings kLocationServiceSettings = {static_cast<float>(kCLLocationAccuracyKilometer), 500.0f};

int ContentOrientation()
{
    return GetIPhoneScreenState().currentOrientation;
}

// Runs on the sensor queue rather than in the per-frame update. Only x and y are turned, because a
// change of content orientation is a rotation about z.
void AccelerometerHandler(const CMAccelerometerData& data)
{
    float x = static_cast<float>(data.acceleration.x);
    float y = static_cast<float>(data.acceleration.y);
    const float z = static_cast<float>(data.acceleration.z);
    CompensateSensorVector(x, y, ContentOrientation());
    AddAccelerationSample(x, y, z, data.timestamp);
}

void PausedHandler(GCController& controller)
{
    const std::vector<GCController*>& list = GCController::controllers();
    // The index in the controller list is the slot, the same index the poll uses; controllers past
    // the fourth have none.
    for (size_t i = 0; i < list.size() && i < 4; ++i)
        if (list[i] == &controller)
            g_PauseToggles[i] = !g_PauseToggles[i];
}

// Sets two keys per button: joystick 2 with button 14 drives both "joystick 2 button 14" and
// "joystick button 14", so scripts can ask for one controller or for any.
void ReportButton(int joystick, int button, bool pressed)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    char name[64];
    snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    input->SetKeyState(InputManager::KeyCodeForName(name), pressed);
    snprintf(name, sizeof(name), "joystick button %d", button);
    input->SetKeyState(InputManager::KeyCodeForName(name), pressed);
}
}

void CompensateSensorVector(float& x, float& y, int contentOrientation)
{
    if (!g_CompensateSensors)
        return;
    // Both inputs are saved first, since x is overwritten before y is computed. The vector (1, 0)
    // becomes (-1, 0) for orientation 2, (0, 1) for 3 and (0, -1) for 4; other values leave it
    // alone.
    const float ox = x, oy = y;
    switch (contentOrientation)
    {
    case 2: x = -ox; y = -oy; break;
    case 3: x = -oy; y = ox; break;
    case 4: x = oy; y = -ox; break;
    default: break;
    }
}

void CompensateAttitude(float a[4], int contentOrientation)
{
    // Indexed by orientation, components in x, y, z, w order. Entries 2, 3 and 4 are turns about z
    // by 180, 270 and 90 degrees, the same angles the heading code subtracts.
    static const float kQuaternions[5][4] = {{0, 0, 0, 1},
                                             {0, 0, 0, 1},
                                             {0, 0, 1, 0},
                                             {0, 0, 0.70710677f, -0.70710677f},
                                             {0, 0, -0.70710677f, -0.70710677f}};
    // The range check also keeps the table index in bounds; orientations 0 and 1 need no turn.
    if (!g_CompensateSensors || contentOrientation < 2 || contentOrientation > 4)
        return;
    const float* q = kQuaternions[contentOrientation];
    // Quaternion product a * q, with the correction on the right; swapping the operands would give
    // a different rotation. The identity (0, 0, 0, 1) in orientation 2 becomes (0, 0, 1, 0).
    // Results go to locals because each component needs all four old values.
    const float x = a[3] * q[0] + a[0] * q[3] + a[1] * q[2] - a[2] * q[1];
    const float y = a[3] * q[1] - a[0] * q[2] + a[1] * q[3] + a[2] * q[0];
    const float z = a[3] * q[2] + a[0] * q[1] - a[1] * q[0] + a[2] * q[3];
    const float w = a[3] * q[3] - a[0] * q[0] - a[1] * q[1] - a[2] * q[2];
    a[0] = x;
    a[1] = y;
    a[2] = z;
    a[3] = w;
}

void MovraStartMotionSensors(bool gyroscopeFeature, int accelerometerFrequency)
{
    if (!g_SensorQueue)
        g_SensorQueue = std::make_unique<SensorQueue>();
    // Remembered before creation, so that a repeated call may add the gyroscope but does not start
    // the accelerometer a second time. A new accelerometer frequency therefore takes effect only
    // after MovraStopMotionSensors.
    const bool existed = g_MotionManager != nullptr;
    if (!existed)
        g_MotionManager = std::make_unique<CMMotionManager>();
    if (gyroscopeFeature)
    {
        if (g_MotionManager->isGyroAvailable())
        {
            g_MotionManager->startGyroUpdates();
            g_MotionManager->setGyroUpdateInterval(kGyroUpdateInterval);
        }
        if (g_MotionManager->isDeviceMotionAvailable())
        {
            g_MotionManager->startDeviceMotionUpdates();
            g_MotionManager->setDeviceMotionUpdateInterval(kGyroUpdateInterval);
        }
    }
    // The frequency test also guards the division below: 60 gives an interval of 1/60 second,
    // while 0 or less leaves the accelerometer off.
    if (!existed && g_MotionManager->isAccelerometerAvailable() && accelerometerFrequency > 0)
    {
        g_MotionManager->startAccelerometerUpdatesToQueue(g_SensorQueue.get(), &AccelerometerHandler);
        g_MotionManager->setAccelerometerUpdateInterval(1.0 / accelerometerFrequency);
    }
}

void MovraStopMotionSensors()
{
    if (g_MotionManager)
    {
        g_MotionManager->stopGyroUpdates();
        g_MotionManager->stopDeviceMotionUpdates();
        g_MotionManager->stopAccelerometerUpdates();
    }
    // The manager was given a raw pointer to the queue, so it is destroyed first.
    g_MotionManager.reset();
    g_SensorQueue.reset();
}

void MovraUpdateMotion()
{
    const int orientation = ContentOrientation();
    // Zeros are published when there is no manager or no reading, so an old rate does not linger
    // after the sensors stop.
    float gyro[3] = {0, 0, 0};
    if (g_MotionManager)
        if (const std::optional<CMRotationRate> rate = g_MotionManager->gyroData())
        {
            gyro[0] = static_cast<float>(rate->x);
            gyro[1] = static_cast<float>(rate->y);
            gyro[2] = static_cast<float>(rate->z);
        }
    CompensateSensorVector(gyro[0], gyro[1], orientation);
    SetGyroRotationRate(gyro[0], gyro[1], gyro[2]);

    // Stays default-constructed without a reading; the setters below still run and replace the
    // previous values.
    CMDeviceMotion motion;
    if (g_MotionManager)
        if (const std::optional<CMDeviceMotion> current = g_MotionManager->deviceMotion())
            motion = *current;
    float rotation[3] = {float(motion.rotationRate.x), float(motion.rotationRate.y), float(motion.rotationRate.z)};
    float user[3] = {float(motion.userAcceleration.x), float(motion.userAcceleration.y), float(motion.userAcceleration.z)};
    float gravity[3] = {float(motion.gravity.x), float(motion.gravity.y), float(motion.gravity.z)};
    CompensateSensorVector(rotation[0], rotation[1], orientation);
    CompensateSensorVector(user[0], user[1], orientation);
    CompensateSensorVector(gravity[0], gravity[1], orientation);
    SetDeviceMotionRotationRate(rotation[0], rotation[1], rotation[2]);
    SetUserAcceleration(user[0], user[1], user[2]);
    SetGravity(gravity[0], gravity[1], gravity[2]);
    float attitude[4] = {float(motion.attitude.x), float(motion.attitude.y), float(motion.attitude.z),
                         float(motion.attitude.w)};
    // Attitude is a quaternion and needs its own correction; the vector version handles only an x,
    // y pair.
    CompensateAttitude(attitude, orientation);
    SetAttitude(attitude[0], attitude[1], attitude[2], attitude[3]);
}

bool MovraGyroAvailable()
{
    // False until MovraStartMotionSensors has made the manager, even on a device with a gyroscope.
    return g_MotionManager && g_MotionManager->isGyroAvailable();
}

void MovraLoadGameControllerFramework()
{
    if (g_FrameworkChecked)
        return;
    // Set before the attempt, so loading is tried once and a failure is not retried.
    g_FrameworkChecked = true;
    g_HaveControllers = GCController::LoadFramework();
}

void MovraPollGameControllers()
{
    if (!g_HaveControllers)
        return;
    GCController::Refresh();
    const std::vector<GCController*>& list = GCController::controllers();
    InputManager* input = GetInputManagerPtr();
    for (size_t i = 0; i < list.size(); ++i)
    {
        GCController& controller = *list[i];
        // Joystick numbers start at 1, list positions at 0.
        const int joystick = static_cast<int>(i) + 1;
        // Checked on each poll so that newly connected controllers get the handler, while one
        // already set is left in place.
        if (!controller.controllerPausedHandler)
            controller.controllerPausedHandler = &PausedHandler;
        const bool extended = controller.hasExtendedGamepad();
        if (input != nullptr)
        {
            if (extended)
            {
                input->SetJoystickPosition(joystick, 0, controller.leftThumbstickX());
                // Vertical axes change sign: a stick reading of 1 is stored as -1.
                input->SetJoystickPosition(joystick, 1, -controller.leftThumbstickY());
                input->SetJoystickPosition(joystick, 2, controller.rightThumbstickX());
                input->SetJoystickPosition(joystick, 3, -controller.rightThumbstickY());
            }
            else
            {
                // Without an extended gamepad the directional pad drives axes 0 and 1, and axes 2
                // and 3 are not written. The pad's four buttons are reported as well.
                input->SetJoystickPosition(joystick, 0, controller.dpadX());
                input->SetJoystickPosition(joystick, 1, -controller.dpadY());
            }
        }
        static const struct { int number; GCButton button; } kButtons[] = {
            {4, kGCButtonDpadUp}, {5, kGCButtonDpadRight}, {6, kGCButtonDpadDown}, {7, kGCButtonDpadLeft},
            {14, kGCButtonA}, {13, kGCButtonB}, {12, kGCButtonY}, {15, kGCButtonX},
            {8, kGCButtonLeftShoulder}, {9, kGCButtonRightShoulder}, {10, kGCButtonLeftTrigger},
            {11, kGCButtonRightTrigger}};
        for (const auto& entry : kButtons)
        {
            // The triggers are reported for extended gamepads only.
            if (!extended && (entry.number == 10 || entry.number == 11))
                continue;
            ReportButton(joystick, entry.number, controller.isPressed(entry.button));
        }
        bool paused = false;
        if (i < 4)
        {
            paused = g_PauseToggles[i];
            // Clearing the toggle makes a pause press show as button 0 down for one poll and up on
            // the next. Controllers past the fourth report it as up.
            g_PauseToggles[i] = false;
        }
        ReportButton(joystick, 0, paused);
    }
}

int MovraGetJoystickCount()
{
    return g_HaveControllers ? static_cast<int>(GCController::controllers().size()) : 0;
}

void MovraGetJoystickName(int index, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::vector<GCController*>& list = GCController::controllers();
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (!g_HaveControllers || index < 0 || static_cast<size_t>(index) >= list.size())
    {
        snprintf(buffer, size, "unknown");
        return;
    }
    const GCController& controller = *list[static_cast<size_t>(index)];
    const std::string vendor = controller.vendorName();
    // The index is zero-based but the text counts from 1, so index 0 reads "joystick 1". snprintf
    // cuts a long vendor name to fit and still terminates the buffer.
    snprintf(buffer, size, "[%s,%s] joystick %d by %s", controller.hasExtendedGamepad() ? "extended" : "basic",
             ControllerConnectionWord(vendor, controller.isAttachedToDevice()), index + 1, vendor.c_str());
}

void LocationServiceDelegate::didUpdateToLocation(double timestamp, double latitude, double longitude,
                                                  double altitude, double horizontalAccuracy,
                                                  double verticalAccuracy)
{
    g_LocationStatus = 2;
    // The platform's own location service hears the fix at full precision first.
    PostSimulatedLocation(timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy);
    SetLastLocation(timestamp, float(latitude), float(longitude), float(altitude), float(horizontalAccuracy),
                    float(verticalAccuracy));
}

void LocationServiceDelegate::didUpdateHeading(double magneticHeading, double trueHeading, double x, double y,
                                               double z, double timestamp)
{
    g_HeadingStatus = 2;
    const int orientation = ContentOrientation();
    float fx = float(x), fy = float(y);
    CompensateSensorVector(fx, fy, orientation);
    float magnetic = float(magneticHeading), trueNorth = float(trueHeading);
    if (g_CompensateSensors)
    {
        // Subtracts the content's turn. Adding 360 first keeps the sum from going negative for
        // headings from 0 up, since fmod keeps the sign of its first argument: heading 0 in
        // orientation 3 gives 0 + 360 - 270 = 90, and heading 90 in orientation 2 gives 270.
        const float offset = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
        magnetic = std::fmod(magnetic + 360.0f + offset, 360.0f);
        trueNorth = std::fmod(trueNorth + 360.0f + offset, 360.0f);
    }
    SetLastHeading(magnetic, trueNorth, fx, fy, float(z), timestamp);
}

void LocationServiceDelegate::didFailWithError()
{
    // One failure marks both services; each recovers separately with its next update.
    g_LocationStatus = 3;
    g_HeadingStatus = 3;
}

int GetLocationServiceStatus()
{
    return g_LocationStatus;
}

int GetHeadingServiceStatus()
{
    return g_HeadingStatus;
}

const LocationServiceSettings& GetLocationServiceSettings()
{
    return kLocationServiceSettings;
}

namespace InputImpl
{
bool get_compensateSensors()
{
    return g_CompensateSensors;
}

void set_compensateSensors(bool compensate)
{
    // Applies from the next reading on; values already published are not converted.
    g_CompensateSensors = compensate;
}

std::vector<std::string> GetJoystickNames()
{
    std::vector<std::string> names;
    // Zero until the controller framework has loaded, which gives an empty list. Entry i describes
    // joystick i + 1.
    const int count = MovraGetJoystickCount();
    for (int i = 0; i < count; ++i)
    {
        // A description is at most 127 characters.
        char buffer[128];
        MovraGetJoystickName(i, buffer, sizeof(buffer));
        names.push_back(buffer);
    }
    return names;
}
}
