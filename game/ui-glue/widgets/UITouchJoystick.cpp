/*
 * Runs an on-screen stick: a press or drag puts the thumb under the pointer, holds it within
 * radius and derives direction, which is either zero or of length one. OnPress moves the thumb
 * first and then reports to the delegates and to a Lua global; while pressed stays set, Update
 * repeats the press report, timed by lastNotifyTime. A release centres the thumb, reports once and
 * starts JoystickFadeRoutine, which waits and then tweens the widgets to full alpha. The next
 * press stops that routine.
 */
#include "game/ui-glue/widgets/UITouchJoystick.h"

#include <cmath>

#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"

extern "C"
{
#include <lua.h>
}

namespace XUI
{
using MovraEngine::Vector3;

namespace
{
bool JoystickLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UITouchJoystick::JoystickEventHandler, tressel::MulticastDelegate>
    s_JoystickEventHandler(kToolkitImage, kToolkitNamespace, "UITouchJoystick/JoystickEventHandler");

tressel::ClassDef<UITouchJoystick, MovraEngine::MovraBehaviour> s_UITouchJoystick(
    kToolkitImage, kToolkitNamespace, "UITouchJoystick",
    [](tressel::ClassBuilder<UITouchJoystick>& c)
    {
        c.Constructor<&UITouchJoystick::Ctor>();
        c.Field("thumb", &UITouchJoystick::thumb);
        c.Field("arrow", &UITouchJoystick::arrow);
        c.Field("radius", &UITouchJoystick::radius);
        c.Field("origin", &UITouchJoystick::origin);
        c.Field("fadeDelay", &UITouchJoystick::fadeDelay);
        c.Field("widgets", &UITouchJoystick::widgets);
        c.Field("direction", &UITouchJoystick::direction);
        c.Field("pressed", &UITouchJoystick::pressed);
        c.Field("lastNotifyTime", &UITouchJoystick::lastNotifyTime);
        c.Field("onPressed", &UITouchJoystick::onPressed, tressel::kFieldPrivate);
        c.Field("onReleased", &UITouchJoystick::onReleased, tressel::kFieldPrivate);
        c.Method<&UITouchJoystick::add_onPressed>("add_onPressed");
        c.Method<&UITouchJoystick::remove_onPressed>("remove_onPressed");
        c.Method<&UITouchJoystick::add_onReleased>("add_onReleased");
        c.Method<&UITouchJoystick::remove_onReleased>("remove_onReleased");
        c.Method<&UITouchJoystick::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UITouchJoystick::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UITouchJoystick::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UITouchJoystick::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UITouchJoystick::SetShown>("SetShown");
        c.Method<&UITouchJoystick::Hide>("Hide");
        c.Method<&UITouchJoystick::ResetThumb>("ResetThumb");
    });

tressel::ClassDef<JoystickFadeRoutine> s_JoystickFadeRoutine(
    kToolkitImage, kToolkitNamespace, "JoystickFadeRoutine",
    [](tressel::ClassBuilder<JoystickFadeRoutine>& c)
    {
        c.Implements<tressel::IEnumerator>();
        c.Field("owner", &JoystickFadeRoutine::owner, tressel::kFieldPrivate);
        c.Field("current", &JoystickFadeRoutine::current, tressel::kFieldPrivate);
        c.Virtual<&JoystickFadeRoutine::MoveNext>("MoveNext");
        c.Virtual<&JoystickFadeRoutine::get_Current>("get_Current");
    });

// The Lua report: the global with one boolean, protected. Without a VM there is no script to
// tell, and raising here would abort the press and repeat the error every frame.
void ReportToLua(bool value)
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    if (vm == nullptr || vm->GetState() == nullptr)
        return;
    lua_State* L = vm->GetState();
    // The function goes on the stack before its one argument, as a Lua call needs. The global is
    // looked up for each report, so a script may define or replace it later.
    lua_getglobal(L, kJoystickLuaFunction);
    lua_pushboolean(L, value ? 1 : 0);
    vm->PCallNoResults(1);
}
} // namespace

void UITouchJoystick::Ctor()
{
    // Radius is in the thumb's local units, since FollowPointer compares it with the local
    // position; fadeDelay is in seconds.
    radius = 50.0f;
    fadeDelay = 0.2f;
}

void UITouchJoystick::add_onPressed(JoystickEventHandler* handler)
{
    // Combining yields the joined delegate, so the result must be stored back. The field is null
    // until a handler is added, which is why the Notify methods test it.
    onPressed = static_cast<JoystickEventHandler*>(tressel::DelegateCombine(onPressed, handler));
}
void UITouchJoystick::remove_onPressed(JoystickEventHandler* handler)
{
    onPressed = static_cast<JoystickEventHandler*>(tressel::DelegateRemove(onPressed, handler));
}
void UITouchJoystick::add_onReleased(JoystickEventHandler* handler)
{
    onReleased = static_cast<JoystickEventHandler*>(tressel::DelegateCombine(onReleased, handler));
}
void UITouchJoystick::remove_onReleased(JoystickEventHandler* handler)
{
    onReleased = static_cast<JoystickEventHandler*>(tressel::DelegateRemove(onReleased, handler));
}

void UITouchJoystick::NotifyPressed()
{
    if (onPressed != nullptr)
        tressel::InvokeDelegate(onPressed, nullptr);
    ReportToLua(true);
    // Restarts the interval that Update measures, so the first repeat counts from the press
    // itself. A release has nothing to repeat and leaves the time alone.
    lastNotifyTime = MovraEngine::Time::get_time();
}

void UITouchJoystick::NotifyReleased()
{
    if (onReleased != nullptr)
        tressel::InvokeDelegate(onReleased, nullptr);
    ReportToLua(false);
}

// Changes alpha at once and keeps each widget's red, green and blue. A missing array raises a
// null-reference error; an empty one does nothing.
void UITouchJoystick::SetWidgetAlpha(float alpha)
{
    if (widgets == nullptr)
        tressel::RaiseNullReferenceEmpty();
    for (uint32_t i = 0; i < widgets->length; ++i)
    {
        UIWidget* widget = widgets->Items()[i];
        MovraEngine::Color colour = widget->get_color();
        colour.a = alpha;
        widget->set_color(colour);
    }
}

void UITouchJoystick::TweenWidgetsOpaque(float seconds, int32_t easing)
{
    if (widgets == nullptr)
        tressel::RaiseNullReferenceEmpty();
    for (uint32_t i = 0; i < widgets->length; ++i)
    {
        UIWidget* widget = widgets->Items()[i];
        MovraEngine::Color colour = widget->get_color();
        colour.a = 1.0f;
        // The target is the widget's present colour with alpha 1, so only the opacity moves. The
        // easing can be set only afterwards, on the tween that StartOn returns.
        TweenColor* tween = TweenColor::StartOn(widget->get_gameObject(), seconds, colour);
        if (JoystickLive(tween))
            tween->easing = easing;
    }
}

void UITouchJoystick::OnPress(bool isPressed)
{
    // The flag follows the argument: a release clears it even without a thumb, or the press
    // report would repeat for ever.
    pressed = isPressed;
    if (JoystickLive(thumb))
    {
        if (isPressed)
        {
            // Cancels a fade still waiting from the last release; otherwise it would start its
            // slower tween in the middle of this press.
            StopAllCoroutines();
            TweenWidgetsOpaque(0.1f, UITweener::EaseIn);
            FollowPointer();
        }
        else
        {
            ReleaseThumb();
        }
    }
    // Reported after the thumb step, so with a live thumb and event camera a handler reads the new
    // direction on a press, and with a live thumb it reads zero on a release.
    if (isPressed)
        NotifyPressed();
    else
        NotifyReleased();
}

// The drag distance is ignored: the thumb is placed from the absolute pointer position each time,
// so errors cannot add up over a long drag.
void UITouchJoystick::OnDrag(MovraEngine::Vector2) { FollowPointer(); }

void UITouchJoystick::FollowPointer()
{
    // Without an event camera there is no pointer ray to follow.
    if (!JoystickLive(thumb) || !JoystickLive(UICamera::eventCamera))
        return;
    const MovraEngine::Vector2 screen = UICamera::lastPointerPosition;
    const MovraEngine::Ray ray = UICamera::eventCamera->ScreenPointToRay(Vector3(screen.x, screen.y, 0.0f));
    const Vector3 p = ray.get_origin();
    const Vector3 d = p - origin;
    // Origin cancels out, leaving the x and y of the ray's start. That matches the pointer under
    // an orthographic camera, whose rays start beneath it. The thumb keeps its own world z.
    thumb->set_position(Vector3(origin.x + d.x, origin.y + d.y, thumb->get_position().z));
    // Read back after the world position is set, so the parent's scale and rotation are accounted
    // for before the radius is applied.
    Vector3 local = thumb->get_localPosition();
    // Angle is unsigned, from 0 to 180 degrees, so the sign of local.y picks the side: a thumb at
    // (0, -30, 0) measures 90 and turns the arrow by -90.
    const float angle = Vector3::Angle(Vector3(1.0f, 0.0f, 0.0f), local);
    // The arrow is decoration: a stick without one still moves.
    if (JoystickLive(arrow))
        arrow->set_localRotation(
            MovraEngine::Quaternion::AngleAxis(local.y >= 0.0f ? angle : -angle, Vector3(0.0f, 0.0f, 1.0f)));
    if (Vector3::Magnitude(local) > radius)
    {
        // With radius 50, a thumb at (60, 80, 0) is 100 away and is pulled back to (30, 40, 0), on
        // the same line from the centre, so the arrow's angle still holds.
        local = Vector3::ClampLength(local, radius);
        thumb->set_localPosition(local);
    }
    // A zero radius would divide by zero: the stick then reports no direction.
    const Vector3 scaled = radius != 0.0f ? local / radius : Vector3(0.0f, 0.0f, 0.0f);
    // Normalizing drops how far the stick is pushed: with radius 50, (15, 20, 0) and (30, 40, 0)
    // both give (0.6, 0.8, 0). The small limit keeps a centred thumb from being normalized.
    direction = Vector3::Magnitude(scaled) > 1e-5f ? Vector3::Normalize(scaled) : Vector3(0.0f, 0.0f, 0.0f);
}

void UITouchJoystick::Update()
{
    // Repeats at the first frame more than 0.1 seconds after the last report. After a report at
    // 10.00, a frame at 10.05 is skipped and one at 10.12 reports; the next interval then runs
    // from 10.12.
    if (pressed && MovraEngine::Time::get_time() - lastNotifyTime > 0.1f)
        NotifyPressed();
}

// Sends no report of its own, because OnPress calls NotifyReleased right after it.
void UITouchJoystick::ReleaseThumb()
{
    if (!JoystickLive(thumb))
        return;
    thumb->set_localPosition(Vector3(0.0f, 0.0f, thumb->get_position().z));
    direction = Vector3(0.0f, 0.0f, 0.0f);
    pressed = false;
    StartFade();
}

void UITouchJoystick::ResetThumb()
{
    if (!JoystickLive(thumb))
        return;
    thumb->set_localPosition(Vector3(0.0f, 0.0f, thumb->get_position().z));
    direction = Vector3(0.0f, 0.0f, 0.0f);
    // Reached outside the normal release, so listeners are told here, but only if a press was
    // under way. No fade is started.
    if (pressed)
        NotifyReleased();
    pressed = false;
}

void UITouchJoystick::HideWidgets() { SetWidgetAlpha(0.0f); }

void UITouchJoystick::ShowIdle(bool show)
{
    if (!show)
        return;
    SetWidgetAlpha(0.5f);
    ResetThumb();
}

// Alpha drops to 0 first; showing then raises it to 0.5 and resets the thumb. The object stays
// active either way, unlike with Hide.
void UITouchJoystick::SetShown(bool shown)
{
    HideWidgets();
    ShowIdle(shown);
}

void UITouchJoystick::Hide() { get_gameObject()->SetActive(false); }

void UITouchJoystick::SetUpPlacement()
{
    get_transform()->set_localPosition(Vector3(75.0f, 75.0f, 0.0f));
    origin = Vector3(0.0f, 0.0f, 0.0f);
    pressed = false;
}

// The direct alpha writes end at 0.5 with the thumb centred. The routine started in between acts
// later: after fadeDelay it tweens the widgets from there to 1.
void UITouchJoystick::EnterIdle()
{
    UICamera::CastRay(Vector3(0.0f, 0.0f, 0.0f));
    SetWidgetAlpha(0.5f);
    StartFade();
    HideWidgets();
    ShowIdle(true);
}

void UITouchJoystick::StartFade()
{
    auto* routine = static_cast<JoystickFadeRoutine*>(tressel::NewObject(tressel::ClassOf<JoystickFadeRoutine>()));
    // Must be set before the routine starts, since its first step reads owner->fadeDelay.
    routine->owner = this;
    StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
}

// Each call runs one step: the first hands the engine a wait, the second starts the tween and ends
// the routine. With fadeDelay 0.2, a release at 5.0 starts the tween at about 5.2 and finishes it
// at about 5.7.
bool JoystickFadeRoutine::MoveNext()
{
    switch (step)
    {
    case 0:
        step = 1;
        current = MovraEngine::WaitForSeconds::New(owner->fadeDelay);
        return true;
    case 1:
        // Moved on before the tween call, so a further MoveNext falls to the default case and
        // cannot start the tween twice.
        step = 2;
        current = nullptr;
        owner->TweenWidgetsOpaque(0.5f, UITweener::EaseOut);
        return false;
    default: return false;
    }
}

void JoystickFadeRoutine::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
}

// A call to this from elsewhere keeps the object file in a static link, and with it the
// registrations made as the ClassDef statics are constructed.
void detail::LinkUITouchJoystick()
{
    (void)s_JoystickEventHandler;
    (void)s_UITouchJoystick;
    (void)s_JoystickFadeRoutine;
}
} // namespace XUI
