#pragma once
// OrbitCamera: keeps the main view camera's rig circling the player's character. It follows
// at an offset, pulls in when the ground blocks the view, swings behind the character once
// it stops turning, and turns, tilts, zooms and pans on gestures and keys. The rig is the
// view camera's parent; it never rolls, so its pose is a position and a forward direction.
#include <cstdint>
#include <string>

#include "Runtime/Maths/Vector3.h"
#include "platform/tressel/Object.h"

namespace Game
{
struct CameraRigPose
{
    Vector3f position{0, 0, 0};
    Vector3f forward{0, 0, 1};
    Vector3f Right() const;
    // Turns to face the point (world up); a point on the rig keeps the forward.
    void LookAt(const Vector3f& point);
    // Rotates position and forward about an axis through a point, degrees (left-handed).
    void RotateAround(const Vector3f& point, const Vector3f& axis, float degrees);
};

// Where the rig and the target are; installed by the engine side, replaced in tests.
struct OrbitCameraWorld
{
    // The view camera's rig; false when the camera or its parent is missing.
    bool (*getRig)(CameraRigPose& pose) = nullptr;
    void (*setRig)(const CameraRigPose& pose) = nullptr;
    // The followed object's position and forward; false when there is none.
    bool (*getTarget)(Vector3f& position, Vector3f& forward) = nullptr;
    // A ray against the ground layer; the hit point on a hit.
    bool (*groundRay)(const Vector3f& origin, const Vector3f& direction, float length, Vector3f& hit) = nullptr;
};

class OrbitCamera
{
public:
    // The command names of gestures and keys, and the Lua global that hears gestures.
    static constexpr const char* kZoom = "zoom";
    static constexpr const char* kStrafe = "strafe";
    static constexpr const char* kAdvance = "advance";
    static constexpr const char* kOrbit = "orbit";
    static constexpr const char* kPitch = "pitch";
    static constexpr const char* kGestureReport = "OnCameraGesture";
    // The followed object's name when none is set.
    static constexpr const char* kTargetName = "Hero";

    static float MaxDistance;
    // The camera (or its game object) whose parent is the rig; set from Lua, none at start.
    // Held through a GC handle; null clears it.
    static void SetViewCamera(tressel::Object* camera);
    static tressel::Object* GetViewCamera();
    // The followed object as stored (set from Lua, or cached by the engine side's lookup of
    // kTargetName); held through a GC handle, null clears it. It may since have been destroyed.
    static void SetTarget(tressel::Object* target);
    static tressel::Object* GetTarget();
    static void SetWorld(const OrbitCameraWorld& world);
    static const OrbitCameraWorld& World();

    void LateFollow(float deltaTime);
    void Command(const std::string& name, float amount);
    void SetBehindMode(bool value);
    void SetUserMoved(bool value);
    void SetFollowDisabled(bool value);
    void SetSpherical(float r, float yaw, float pitch);
    void GetSpherical(float& r, float& yaw, float& pitch) const;

    bool behindMode = false;
    float behindHeight = 0;
    float behindDistance = 0;
    bool snapAlways = true;
    bool zoomed = false, panned = false, orbited = false, pitched = false;
    bool userMoved = false;
    float defaultDistance = 5.15f;
    float defaultHeight = 1.0f;
    float focusHeight = 1.45f;
    Vector3f offset{5.15f, 0, 1};
    float distance = 5.7f;
    bool locked = false;
    bool followDisabled = false;
    bool easing = false;
    bool resetRequested = false;
    Vector3f lastTargetForward{0, 0, 0};

private:
    bool Fetch(CameraRigPose& rig, Vector3f& targetPosition, Vector3f& targetForward) const;
};
} // namespace Game
