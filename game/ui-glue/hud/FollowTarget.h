#pragma once
// Keeps a UI object over a world object: every frame the target is projected into the
// viewport of the camera that renders it and the object moves to the same viewport point of
// the UI camera, snapped to whole units; its children show while the target is in front of
// the camera (and, optionally, inside the view).
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Camera;
struct Transform;
} // namespace MovraEngine

namespace XUI
{
struct FollowTarget : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* target;
    MovraEngine::Camera* gameCamera;
    MovraEngine::Camera* uiCamera;
    bool disableIfInvisible;
    MovraEngine::Transform* cachedTransform;
    bool isVisible;

    void Ctor() { disableIfInvisible = true; }
    void Awake();
    void Start();
    void Update();
    void SetVisible(bool visible);
    // Virtual: called through its slot at the end of every per-frame step with the visibility
    // computed, for derived components; does nothing here.
    void OnUpdate(bool) {}
};

// The error logged (with the component as context) when Start finds no target.
inline constexpr const char* kFollowTargetNoTarget = "FollowTarget: no target set; the component is switched off";

namespace detail
{
void LinkFollowTarget();
}
} // namespace XUI
