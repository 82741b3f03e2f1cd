#pragma once
// Drags a target transform with a finger on a plane through the touched point; after the
// release the target glides on with momentum and can be kept inside its panel's clip area at
// once or by springing back. Lua changes the per-axis dragAxisScale and stops the movement.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIAnchoredRect;
struct UIPanel;

struct UIDragObject : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* dragTarget;
    MovraEngine::Vector3 scrollStep;
    bool keepInsidePanel;
    UIAnchoredRect* contentArea;
    int32_t releaseEffect;
    float momentumStrength;
    MovraEngine::Vector3 dragAxisScale;
    float legacyScrollFactor;
    MovraEngine::Plane mPlane;
    MovraEngine::Vector3 mTargetPos;
    MovraEngine::Vector3 mLastPos;
    UIPanel* mPanel;
    MovraEngine::Vector3 mMomentum;
    MovraEngine::Vector3 mScroll;
    MovraEngine::Bounds mBounds;
    int32_t mTouchID;
    bool mStarted;
    bool mPressed;

    void Ctor();
    MovraEngine::Vector3 get_dragAxisScale() { return dragAxisScale; }
    void set_dragAxisScale(MovraEngine::Vector3 value) { dragAxisScale = value; }
    void CancelMovement();
    void CancelSpring();
    void FindPanel();
    void UpdateBounds();
    void Move(MovraEngine::Vector3 worldDelta);

    // Engine and event camera messages.
    void OnEnable();
    void OnDisable() { mStarted = false; }
    void OnPress(bool pressed);
    void OnDrag(MovraEngine::Vector2 delta);
    void OnScroll(float delta);
    void Update();
    // One frame of gliding over the toolkit's unscaled frame time.
    void Step(float deltaTime);
};

namespace detail
{
void LinkUIDragObject();
}
} // namespace XUI
