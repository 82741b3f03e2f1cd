#pragma once
// Touch processing: the table of live touches that the main view's events update
// between frames, the per-frame snapshot scripts read, the mouse simulated from the
// touches, and the latest accelerometer, motion and location readings.
#include <cstdint>
#include <vector>

struct UITouch;
class UIView;
struct InputEvent;

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4,
};

// The script-visible part of a touch (40 bytes).
struct Touch
{
    int32_t fingerId;
    float position[2];
    float rawPosition[2];
    float deltaPosition[2];
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
};
static_assert(sizeof(Touch) == 40, "the script-visible touch is 40 bytes");

struct TouchRecord
{
    Touch touch;
    const void* nativeTouch;
    uint32_t frame;
    float timestamp;
    int32_t pendingPhase;
};

struct AccelerationSample
{
    float x, y, z;
    float deltaTime;
};

enum { kMaxTouchCount = 128, kMaxAccelerationSamples = 120 };

void InitializeTouchInput();
void ShutdownTouchInput();
void ResetTouches();
void ProcessTouchEvent(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
void UpdateTouchFrame();
// Mode 0: the view's touches are ignored; 1: they are measured in the main view.
void SetViewTouchMode(const UIView* view, int mode);
void ClearViewTouchMode(const UIView* view);

uint32_t GetInputFrameNumber();
int GetActiveTouchCount();
int GetPressedTouchCount();
int GetAccelerationEventCount();

// The step that polls the game controllers at the end of the touch frame step.
void SetGameControllerPoll(void (*poll)());
bool HasGameControllerPoll();

void AddAccelerationSample(float x, float y, float z, double timestamp);
void ClearAccelerationSamples();
void SetGyroRotationRate(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetDeviceMotionRotationRate(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
void SetJoystickAxisValue(int joystick, int axis, float value);
void SetKeyStateFromPlatform(int code, bool down);
void SetLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                     float verticalAccuracy);
void SetLastHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp);

struct MotionReadings
{
    float gyroRotationRate[3];
    float gravity[3];
    float deviceMotionRotationRate[3];
    float userAcceleration[3];
    float attitude[4];
};
const MotionReadings& GetMotionReadings();

struct LastLocation
{
    double timestamp;
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};
struct LastHeading
{
    float magneticHeading, trueHeading;
    float x, y, z;
    double timestamp;
};
const LastLocation& GetLastLocation();
const LastHeading& GetLastHeading();

namespace InputImpl
{
bool GetTouch(int index, Touch& out);
// Checked form for scripts: an index outside the count raises "Index out of bounds.".
Touch GetTouchChecked(int index);
bool GetAccelerationEvent(int index, AccelerationSample& out);
AccelerationSample GetAccelerationEventChecked(int index);
void acceleration(float& x, float& y, float& z);
int get_deviceOrientation();
bool get_multiTouchEnabled();
void set_multiTouchEnabled(bool enabled);
}
