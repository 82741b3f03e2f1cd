#pragma once
// Keeps a HUD widget over a target in the world: every frame the target is tested against the
// world camera (in front, on screen, near enough, allowed), the widget's children are shown or
// hidden, and the widget is placed over the target in the UI (whole units, depth scaled into
// the root) or, without a UI camera, at the target in the world, scaled with distance. A
// shared quota lets only a few followers switch to shown per frame; the first show runs a
// one-shot Lua function.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Camera;
struct Transform;
} // namespace MovraEngine

namespace XUI
{
struct UIWorldFollower : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* target;
    bool requireOnScreen;
    bool allowShow;
    MovraEngine::Vector3 offset;
    MovraEngine::Transform* cachedTransform;
    bool shown;
    MovraEngine::Transform* rootTransform;
    int32_t showFunctionRef;

    static MovraEngine::Camera* worldCamera;
    static MovraEngine::Camera* uiCamera;
    static float maxDistance;
    static float extraScale;
    static float worldScale;
    static int32_t matrixFrame;
    static int32_t maxShowsPerFrame;
    static int32_t showsThisFrame;
    static MovraEngine::Matrix4x4 worldToCamera;
    static MovraEngine::Matrix4x4 projection;
    // The frame number the shared caches are keyed by (a test hook; the engine's frame count).
    static int32_t (*frameNumber)();

    void Ctor();
    void Awake();
    void Start();
    void SetVisible(bool show);
    // Takes a registry reference the caller made (luaL_ref on the registry); 0 is none. The
    // reference held before is released.
    void SetShowFunction(int32_t reference);
    void UpdatePlacement();
    void OnDestroy();
    // Called at the end of every placement that found its target and root; does nothing
    // here. Derived behaviours and tests watch it through placementHook.
    void OnPlacementUpdated(bool passed);
    static void (*placementHook)(UIWorldFollower* follower, bool passed);

    // A UI coordinate snapped to whole units, halves upward (10.5 gives 11, -10.5 gives -10).
    static float SnapToWholeUnit(float value);
    // The scale of world-space placement at a distance d in front of the camera.
    static float WorldPlacementScale(float distance);
    // Shared settings back to their defaults (start-up and tests).
    static void ResetShared();
};

// The error logged (with the follower as context) when Start finds no target.
inline constexpr const char* kWorldFollowerNoTarget = "UIWorldFollower: no target to follow; the follower is switched off";

namespace detail
{
void LinkUIWorldFollower();
}
} // namespace XUI
