#pragma once
// TouchTracker: polls the touches once a frame, drops those the UI holds, keeps up to five
// fingers' current, previous, start and end samples and whether each moved past the tap
// distance, tells Lua when the first finger goes down, counts idle time, then lets the
// input mode interpret the frame. TouchGestures, the one mode: a one-finger drag turns and
// tilts the camera, a pinch zooms, a tap on the ground tells Lua where to go, a tap on an
// entity calls its click handler; two keys zoom, one widens the zoom range.
#include <cstdint>
#include <memory>

#include "Runtime/Maths/Vector3.h"
#include "game/systems/input/InputUtil.h"
#include "platform/tressel/Object.h"

namespace Game
{
class TouchSlot
{
public:
    TouchSample current, previous, start, end;
    bool moved = false;
    void Update();
    bool PhaseChanged() const;
    static bool IsTap(float ax, float ay, float bx, float by);
};

class TouchTracker;

class InputMode
{
public:
    explicit InputMode(int32_t kind, TouchTracker* owner) : kind(kind), owner(owner) {}
    virtual ~InputMode() = default;
    virtual bool Update(float deltaTime)
    {
        (void)deltaTime;
        return true;
    }
    int32_t kind;
    TouchTracker* owner;
};

// What a tap hits: the point, the hit object's layer and the object.
struct TouchHit
{
    Vector3f point{0, 0, 0};
    int32_t layer = 0;
    tressel::Object* gameObject = nullptr;
};

// What the gestures need of the engine and the UI; tests install their own.
struct GestureWorld
{
    // Whether a UI widget holds the touch of a finger (-1: any touch).
    bool (*touchHeld)(int32_t fingerId) = nullptr;
    // A ray from the main camera through a screen point against every layer; false when the
    // camera is missing or nothing is hit (`cameraExists` tells which).
    bool (*pick)(float x, float y, TouchHit& hit, bool& cameraExists) = nullptr;
    double (*time)() = nullptr;
    // The start behaviour's input-activity check, when it tracks activity.
    void (*inputActivity)() = nullptr;
};
void SetGestureWorld(const GestureWorld& world);
const GestureWorld& GetGestureWorld();

class TouchGestures : public InputMode
{
public:
    // The Lua globals the scripts define.
    static constexpr const char* kGroundTap = "OnGroundTap";
    static constexpr const char* kGroundDoubleTap = "OnGroundDoubleTap";
    static constexpr const char* kZoomRange = "OnZoomRangeChanged";

    explicit TouchGestures(TouchTracker* owner) : InputMode(1, owner) {}
    bool Update(float deltaTime) override;
    void HandleTouches();
    void HandleKeys();
    static int32_t Quadrant(float x, float y);

    double lastGroundTapTime = 0;
    bool pinching = false;
    float keyStep = 0.05f;
};

class TouchTracker
{
public:
    static constexpr const char* kFirstTouch = "OnFirstTouchDown";

    TouchTracker();
    bool Init();
    bool Update(float deltaTime);
    bool SetMode(int32_t kind);
    bool EnsureMode1();
    int32_t get_Mode() const { return mode ? mode->kind : 0; }
    int32_t get_TouchCount() const { return touchCount; }
    void set_TouchCount(int32_t n) { touchCount = n >= 6 ? 5 : n; }
    void ResumeMode() { modePaused = false; }
    // A sample from the mouse; false when no button is held or released or the UI holds a touch.
    bool FillMouseSample(TouchSample& target) const;
    TouchSlot& Slot(int32_t i) { return *slots[i]; }

    int32_t touchCount = 0;
    std::unique_ptr<TouchSlot> slots[5];
    std::unique_ptr<InputMode> mode;
    bool modePaused = false;
    float idleTime = 0;
    bool idleFrozen = false;

private:
    void Poll(float deltaTime);
};
} // namespace Game
