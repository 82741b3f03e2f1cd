#pragma once
// Two small camera components: one keeps an orthographic camera one world unit per screen
// pixel under a unit-scaled parent, the other fits a camera's viewport to the screen
// rectangle two marker transforms span as another camera sees them.
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIOrthographicCamera : MovraEngine::MovraBehaviour
{
    MovraEngine::Camera* camera;
    MovraEngine::Transform* cachedTransform;

    void Start();
    // Every frame (update): the size that maps the viewport's pixel height to units.
    void Refresh();
    void Update() { Refresh(); }
};

struct UIViewportCamera : MovraEngine::MovraBehaviour
{
    MovraEngine::Camera* sourceCamera;
    MovraEngine::Transform* topLeftCorner;
    MovraEngine::Transform* bottomRightCorner;
    float fullSize;
    MovraEngine::Camera* camera;

    void Ctor();
    void Start();
    // Runs in late update, after the markers and the source camera moved this frame.
    void Refresh();
    void LateUpdate() { Refresh(); }
};

namespace detail
{
void LinkUICameraComponents();
}
} // namespace XUI
