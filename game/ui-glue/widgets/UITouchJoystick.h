#pragma once
// The on-screen movement stick: its thumb follows the finger inside a circle, an arrow turns
// along the thumb's offset, and `direction` holds the offset's unit vector for the movement
// code. Presses are reported to a global Lua function (true at the press and every 0.1 s while
// held, false at the release) and to two callbacks; the stick's images fade with the presses.
#include <cstdint>

#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIWidget;

// The Lua global the stick reports to, with one boolean.
inline constexpr const char* kJoystickLuaFunction = "OnTouchJoystick";
// The scene object whose stick the entities' joystick moves follow.
inline constexpr const char* kTouchJoystickObjectName = "Stick";

struct UITouchJoystick : MovraEngine::MovraBehaviour
{
    // Raised without arguments.
    struct JoystickEventHandler : tressel::MulticastDelegate
    {
    };

    MovraEngine::Transform* thumb;
    MovraEngine::Transform* arrow;
    float radius;
    MovraEngine::Vector3 origin;
    float fadeDelay;
    tressel::ArrayOf<UIWidget*>* widgets;
    MovraEngine::Vector3 direction;
    bool pressed;
    float lastNotifyTime;
    JoystickEventHandler* onPressed;
    JoystickEventHandler* onReleased;

    void Ctor();
    void add_onPressed(JoystickEventHandler* handler);
    void remove_onPressed(JoystickEventHandler* handler);
    void add_onReleased(JoystickEventHandler* handler);
    void remove_onReleased(JoystickEventHandler* handler);

    // Engine messages: the start-up places the stick, then shows it idle (both at start: the
    // demo data tool wakes scripts without the engine's bodies).
    void Start()
    {
        SetUpPlacement();
        EnterIdle();
    }
    void Update();
    // Event camera messages.
    void OnPress(bool isPressed);
    void OnDrag(MovraEngine::Vector2 delta);

    void SetUpPlacement();
    void EnterIdle();
    void FollowPointer();
    void ReleaseThumb();
    void ResetThumb();
    void HideWidgets();
    void ShowIdle(bool show);
    void SetShown(bool shown);
    void Hide();
    void NotifyPressed();
    void NotifyReleased();
    // Every widget to its colour with this alpha at once.
    void SetWidgetAlpha(float alpha);
    // Every widget tweens to alpha 1 over the seconds with the easing.
    void TweenWidgetsOpaque(float seconds, int32_t easing);
    void StartFade();
};

// Waits the stick's fade delay, then tweens its widgets to opaque.
struct JoystickFadeRoutine : tressel::Object
{
    UITouchJoystick* owner;
    int32_t step;
    tressel::Object* current;

    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Reset();
};

namespace detail
{
void LinkUITouchJoystick();
}
} // namespace XUI
