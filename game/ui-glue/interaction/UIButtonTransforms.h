#pragma once
// The hover and press transform tweens of the XUI toolkit: a control's target moves, turns or
// grows while pointed at or pressed, tweening between its resting value (recorded once) and
// that value combined with the hover or press amount. One family with the same fields and rules;
// the members differ only in the property, the tween and how the amount combines.
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIButtonOffset : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* tweenTarget;
    MovraEngine::Vector3 hover;
    MovraEngine::Vector3 pressed;
    float duration;
    MovraEngine::Vector3 startPosition;
    bool started;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool over);
    void OnPress(bool isPressed);
    void OnSelect(bool selected);
};

struct UIButtonRotation : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* tweenTarget;
    MovraEngine::Vector3 hover;
    MovraEngine::Vector3 pressed;
    float duration;
    MovraEngine::Quaternion startRotation;
    bool started;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool over);
    void OnPress(bool isPressed);
    void OnSelect(bool selected);
};

struct UIButtonScale : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* tweenTarget;
    MovraEngine::Vector3 hover;
    MovraEngine::Vector3 pressed;
    float duration;
    MovraEngine::Vector3 startScale;
    bool started;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool over);
    void OnPress(bool isPressed);
    void OnSelect(bool selected);
};

namespace detail
{
void LinkUIButtonTransforms();
}
} // namespace XUI
