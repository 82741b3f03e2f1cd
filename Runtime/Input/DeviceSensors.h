#pragma once
// The device's physical inputs besides touches: game controllers as numbered joysticks,
// the accelerometer, gyroscope and fused device motion, and the location and compass
// readings, turned from the device's frame into the content orientation's frame while
// sensor compensation is on.
#include <cstddef>
#include <string>
#include <vector>

// Rotates (x, y) for a content orientation (1 portrait, 2 upside down, 3 landscape left,
// 4 landscape right) while compensation is on.
void CompensateSensorVector(float& x, float& y, int contentOrientation);
// The attitude multiplied by the orientation's quaternion (Hamilton product a * q) for
// orientations 2 to 4 while compensation is on.
void CompensateAttitude(float attitude[4], int contentOrientation);

// The gyroscope feature flag and the accelerometer frequency come from the shell.
void MovraStartMotionSensors(bool gyroscopeFeature, int accelerometerFrequency);
void MovraStopMotionSensors();
void MovraUpdateMotion();
bool MovraGyroAvailable();
void MovraLoadGameControllerFramework();
void MovraPollGameControllers();
int MovraGetJoystickCount();
void MovraGetJoystickName(int index, char* buffer, size_t size);

// Location and compass readings from the platform's location service.
struct LocationServiceDelegate
{
    static void didUpdateToLocation(double timestamp, double latitude, double longitude, double altitude,
                                    double horizontalAccuracy, double verticalAccuracy);
    static void didUpdateHeading(double magneticHeading, double trueHeading, double x, double y, double z,
                                 double timestamp);
    static bool shouldDisplayHeadingCalibration() { return false; }
    static void didFailWithError();
};
int GetLocationServiceStatus();
int GetHeadingServiceStatus();

// What a location service is set up with: fixes to within a kilometre, and a new one only
// after the device moved 500 metres.
struct LocationServiceSettings
{
    float desiredAccuracy;
    float distanceFilter;
};
const LocationServiceSettings& GetLocationServiceSettings();

namespace InputImpl
{
bool get_compensateSensors();
void set_compensateSensors(bool compensate);
std::vector<std::string> GetJoystickNames();
}
