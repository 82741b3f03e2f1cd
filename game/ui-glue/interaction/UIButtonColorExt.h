#pragma once
// The simple colour button over several targets: when the control on the own object is hovered
// or pressed, every target tweens to the same hover, pressed or resting colour. No disabled
// state and no state machine; the resting colour is read from the own object.
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIButtonColorExt;

struct ButtonColorExtVirtuals
{
    void (*OnEnable)(UIButtonColorExt* self);
    void (*OnPress)(UIButtonColorExt* self, bool pressed);
    void (*OnHover)(UIButtonColorExt* self, bool over);
};

struct UIButtonColorExt : MovraEngine::MovraBehaviour
{
    const ButtonColorExtVirtuals* evt;
    tressel::List<MovraEngine::GameObject*>* targets;
    MovraEngine::Color hoverColor;
    MovraEngine::Color pressedColor;
    float duration;
    MovraEngine::Color defaultColor;
    bool started;
    bool highlighted;

    static const ButtonColorExtVirtuals kVirtuals;

    void Ctor();
    MovraEngine::Color get_defaultColor();
    void set_defaultColor(MovraEngine::Color value);
    void Start();
    void Init();
    void OnEnable() { evt->OnEnable(this); }
    void OnDisable();
    void OnPress(bool pressed) { evt->OnPress(this, pressed); }
    void OnHover(bool over) { evt->OnHover(this, over); }

    static void BaseOnEnable(UIButtonColorExt* self);
    static void BaseOnPress(UIButtonColorExt* self, bool pressed);
    static void BaseOnHover(UIButtonColorExt* self, bool over);

    // Tweens every live target towards the colour; dead entries are dropped in the same pass.
    void TweenTargets(MovraEngine::Color colour);
};

// The text after the hierarchy path of an object without a colour source.
inline constexpr const char* kButtonColorExtNoSource = " has nothing for UIButtonColorExt to color";

namespace detail
{
void LinkUIButtonColorExt();
}
} // namespace XUI
