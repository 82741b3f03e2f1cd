#pragma once
// Pans a camera over a large UI area by dragging: the camera moves against the finger, keeps
// momentum after the release and is held inside the bounds of the widgets under a root, at
// once or by springing back. It receives no touches itself: the forwarder on a touched widget
// hands it press, drag and scroll, and Lua can call the same handlers.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIRoot;

// Logged after the object's path when the camera has no bounds root.
inline constexpr const char* kDraggableCameraNoRootError = " needs a bounds root to keep the camera inside";

struct UIDraggableCamera : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* boundsRoot;
    MovraEngine::Vector2 dragScale;
    float scrollFactor;
    int32_t releaseEffect;
    bool skipFirstDragStep;
    float momentumStrength;
    MovraEngine::Camera* mCam;
    MovraEngine::Transform* mTrans;
    bool mPressed;
    MovraEngine::Vector2 momentum;
    MovraEngine::Bounds mBounds;
    float mScroll;
    UIRoot* mRoot;
    bool mDragStarted;

    void Ctor();
    MovraEngine::Vector2 get_momentum() { return momentum; }
    void set_momentum(MovraEngine::Vector2 value) { momentum = value; }

    void Start();
    void Update();
    // One frame over the toolkit's unscaled frame time.
    void Step(float deltaTime);
    MovraEngine::Vector3 OffsetToKeepInside();
    bool KeepInsideBounds(bool immediate);
    void Press(bool pressed);
    void Drag(MovraEngine::Vector2 delta);
    void Scroll(float delta);
};

// On a widget inside the area a draggable camera shows: forwards the widget's press, drag
// and scroll to it.
struct UIDragCamera : MovraEngine::MovraBehaviour
{
    UIDraggableCamera* draggableCamera;

    void FindCamera();
    void OnPress(bool pressed);
    void OnDrag(MovraEngine::Vector2 delta);
    void OnScroll(float delta);

private:
    bool CanForward();
};

namespace detail
{
void LinkUIDraggableCamera();
}
} // namespace XUI
