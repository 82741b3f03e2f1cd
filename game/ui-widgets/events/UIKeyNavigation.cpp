/*
 * Lets keys act on widgets, either by pressing, clicking or selecting one bound object, or by
 * moving the selection between objects. A binding polls its key each frame in Update and borrows
 * the camera's controller pointer while it sends messages. Enabled navigation components enter
 * themselves in one shared list, and a directional search scans that list for the nearest object
 * within a cone around the wanted direction. Arrow keys and Tab reach OnKey, which asks the
 * direction getters for a neighbour and hands it to UICamera as the new controller target. The
 * list is changed by OnEnable and OnDisable, so a search sees just the components enabled at that
 * moment.
 */
#include "game/ui-widgets/events/UIKeyNavigation.h"

#include <limits>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// These numbers go straight to Input::GetKey and are compared with the key OnKey receives, so they
// must match the engine's key numbering.
constexpr int32_t kNavTab = 9;
constexpr int32_t kNavUp = 273;
constexpr int32_t kNavDown = 274;
constexpr int32_t kNavRight = 275;
constexpr int32_t kNavLeft = 276;
constexpr int32_t kNavRightShift = 303;
constexpr int32_t kNavLeftShift = 304;
constexpr int32_t kNavRightControl = 305;
constexpr int32_t kNavLeftControl = 306;
constexpr int32_t kNavRightAlt = 307;
constexpr int32_t kNavLeftAlt = 308;

bool NavAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
bool NavEitherHeld(int32_t left, int32_t right)
{
    return MovraEngine::Input::GetKey(left) || MovraEngine::Input::GetKey(right);
}
// SendEvent takes its argument as an object, so a bool has to be boxed before it can travel with a
// message.
tressel::Object* BoxNavBool(bool value) { return tressel::Box(tressel::ClassOf<bool>(), &value); }

tressel::ClassDef<UIKeyBinding, MovraEngine::MovraBehaviour> s_UIKeyBinding(
    kToolkitImage, kToolkitNamespace, "UIKeyBinding",
    [](tressel::ClassBuilder<UIKeyBinding>& c)
    {
        c.Field("keyCode", &UIKeyBinding::keyCode);
        c.Field("modifier", &UIKeyBinding::modifier);
        c.Field("action", &UIKeyBinding::action);
        c.Field("mIgnoreUp", &UIKeyBinding::ignoreUp, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mIsInput", &UIKeyBinding::isInput, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mPress", &UIKeyBinding::pressed, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UIKeyBinding::IsModifierActive>("IsModifierActive");
        c.Method<&UIKeyBinding::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIKeyBinding::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIKeyBinding::OnBindingSubmit>("OnBindingSubmit");
    });

tressel::ClassDef<UIKeyNavigation, MovraEngine::MovraBehaviour> s_UIKeyNavigation(
    kToolkitImage, kToolkitNamespace, "UIKeyNavigation",
    [](tressel::ClassBuilder<UIKeyNavigation>& c)
    {
        GrowList<UIKeyNavigation*>::ListClass();
        c.Field("constraint", &UIKeyNavigation::constraint);
        c.Field("onUp", &UIKeyNavigation::onUp);
        c.Field("onDown", &UIKeyNavigation::onDown);
        c.Field("onLeft", &UIKeyNavigation::onLeft);
        c.Field("onRight", &UIKeyNavigation::onRight);
        c.Field("onClick", &UIKeyNavigation::onClick);
        c.Field("startsSelected", &UIKeyNavigation::startsSelected);
        c.StaticField("list", &UIKeyNavigation::list);
        c.Method<&UIKeyNavigation::GetLeft>("GetLeft");
        c.Method<&UIKeyNavigation::GetRight>("GetRight");
        c.Method<&UIKeyNavigation::GetUp>("GetUp");
        c.Method<&UIKeyNavigation::GetDown>("GetDown");
        c.Method<&UIKeyNavigation::Get>("Get");
        c.Method<&UIKeyNavigation::GetCenter>("GetCenter");
        c.Method<&UIKeyNavigation::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIKeyNavigation::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIKeyNavigation::OnKey>("OnKey", MovraEngine::kPrivateMethod);
        c.Method<&UIKeyNavigation::OnClick>("OnClick", MovraEngine::kPrivateMethod);
    });
} // namespace

GrowList<UIKeyNavigation*>* UIKeyNavigation::list = nullptr;
bool (*UIKeyNavigation::isDisabledButton)(GameObject*) = nullptr;

bool UIKeyBinding::IsModifierActive()
{
    switch (modifier)
    {
    case None:
        // None does not require the modifiers to be up: a binding without a modifier also fires
        // while Shift, Control or Alt is held.
        return true;
    case Shift:
        return NavEitherHeld(kNavLeftShift, kNavRightShift);
    case Control:
        return NavEitherHeld(kNavLeftControl, kNavRightControl);
    case Alt:
        return NavEitherHeld(kNavLeftAlt, kNavRightAlt);
    // An unknown modifier value keeps the binding inactive.
    default:
        return false;
    }
}

void UIKeyBinding::Start()
{
    // The text field on the same object is looked up once here, so one added after Start is not
    // noticed by this binding.
    UIInput* input = get_gameObject()->GetComponent<UIInput>();
    isInput = NavAlive(input);
    // The key that submits the text must not also select the field when it comes up.
    if (isInput)
        EventDelegate::Add(input->onSubmit,
                           EventDelegate::MakeHandler(
                               this, tressel::FindMethod(tressel::ClassOf<UIKeyBinding>(), "OnBindingSubmit", 0).method));
}

void UIKeyBinding::OnBindingSubmit()
{
    // This runs from the field's submit callbacks, so eventKey is the key being handled at that
    // moment. The flag stays set until Update sees that key released.
    if (UICamera::eventKey == keyCode && IsModifierActive())
        ignoreUp = true;
}

void UIKeyBinding::Update()
{
    // A key code of 0 means that no key is bound. The modifier is tested in each frame, for the
    // release as well as for the press.
    if (keyCode == 0 || !IsModifierActive())
        return;
    if (action == PressAndClick)
    {
        // While a text field has the focus the key belongs to typing, so no press or click is
        // sent.
        if (UICamera::textInputFocused)
            return;
        UICamera::EnsureState();
        // The controller pointer is made current and aimed at this object before any message goes
        // out, so handlers that read UICamera::pointer find this object rather than the one under
        // the mouse.
        UICamera::pointer = UICamera::controllerPointer;
        UICamera::inputMode = UICamera::Mouse;
        UICamera::pointer->current = get_gameObject();
        if (MovraEngine::Input::GetKeyDown(keyCode))
        {
            pressed = true;
            UICamera::SendEvent(get_gameObject(), kOnPress, BoxNavBool(true));
        }
        if (MovraEngine::Input::GetKeyUp(keyCode))
        {
            UICamera::SendEvent(get_gameObject(), kOnPress, BoxNavBool(false));
            // The click needs a press that this binding saw itself. A key already down when the
            // binding became active gives a release message but no click.
            if (pressed)
                UICamera::SendEvent(get_gameObject(), kOnClick, nullptr);
            pressed = false;
        }
        // The pointer is shared, so its target is cleared again; otherwise it would still name
        // this object after the frame's work is done.
        UICamera::controllerPointer->current = nullptr;
    }
    else if (action == Select && MovraEngine::Input::GetKeyUp(keyCode))
    {
        if (isInput)
        {
            // Releasing the key focuses the field unless that key has just submitted it or some
            // text field already has the focus.
            if (!ignoreUp && !UICamera::textInputFocused)
                UICamera::set_controllerTarget(get_gameObject());
            // The flag covers a single release, so the next press and release can select the field
            // again.
            ignoreUp = false;
        }
        else
            UICamera::set_controllerTarget(get_gameObject());
    }
}

GrowList<UIKeyNavigation*>* UIKeyNavigation::List()
{
    // Created on first use, so callers can rely on a list that is not null.
    if (list == nullptr)
        list = GrowList<UIKeyNavigation*>::New();
    return list;
}

GameObject* UIKeyNavigation::GetLeft()
{
    // An active named neighbour wins even when the constraint forbids this direction; the
    // constraint limits the search alone. The other three getters follow the same order.
    if (XUITools::GetActive(onLeft))
        return onLeft;
    if (constraint == Vertical || constraint == Explicit)
        return nullptr;
    return Get(Vector3(-1.0f, 0.0f, 0.0f), true);
}

GameObject* UIKeyNavigation::GetRight()
{
    if (XUITools::GetActive(onRight))
        return onRight;
    if (constraint == Vertical || constraint == Explicit)
        return nullptr;
    return Get(Vector3(1.0f, 0.0f, 0.0f), true);
}

GameObject* UIKeyNavigation::GetUp()
{
    if (XUITools::GetActive(onUp))
        return onUp;
    if (constraint == Horizontal || constraint == Explicit)
        return nullptr;
    return Get(Vector3(0.0f, 1.0f, 0.0f), false);
}

GameObject* UIKeyNavigation::GetDown()
{
    if (XUITools::GetActive(onDown))
        return onDown;
    if (constraint == Horizontal || constraint == Explicit)
        return nullptr;
    return Get(Vector3(0.0f, -1.0f, 0.0f), false);
}

Vector3 UIKeyNavigation::GetCenter(GameObject* gameObject)
{
    // A widget's visual middle can differ from its transform position, so the middle is taken from
    // two opposite world corners: (0, 0) and (100, 40) give (50, 20). An object without a widget
    // falls back to its position.
    UIWidget* widget = gameObject->GetComponent<UIWidget>();
    if (NavAlive(widget))
    {
        tressel::ArrayOf<Vector3>* corners = widget->get_worldCorners();
        const Vector3 a = (*corners)[0];
        const Vector3 b = (*corners)[2];
        return Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    }
    return gameObject->get_transform()->get_position();
}

GameObject* UIKeyNavigation::Get(Vector3 direction, bool horizontal)
{
    MovraEngine::Transform* transform = get_transform();
    // The direction is given in this object's own axes, so on a rotated panel "right" follows the
    // panel and not the world.
    const Vector3 d = transform->TransformDirection(direction);
    const Vector3 centre = GetCenter(get_gameObject());
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    GrowList<UIKeyNavigation*>* all = List();
    for (int32_t i = 0; i < all->count; ++i)
    {
        UIKeyNavigation* other = all->items->Items()[i];
        // The list includes this component itself, which must not become its own neighbour.
        if (other == this || !NavAlive(other))
            continue;
        GameObject* candidate = other->get_gameObject();
        // The hook may be null, and then no object is skipped as disabled.
        if (isDisabledButton != nullptr && isDisabledButton(candidate))
            continue;
        const Vector3 at = GetCenter(candidate);
        Vector3 v(at.x - centre.x, at.y - centre.y, at.z - centre.z);
        const Vector3 unit = Vector3::Normalize(v);
        // 0.707 is about the cosine of 45 degrees, so candidates outside a 45 degree cone are
        // dropped. Going right, an offset of (100, 50) scores 0.89 and stays, while (50, 100)
        // scores 0.45 and goes.
        if (d.x * unit.x + d.y * unit.y + d.z * unit.z < 0.707f)
            continue;
        // Back in local axes, the sideways part is doubled so that objects in line are preferred.
        // Going right, (100, 50) counts as (100, 100) with a squared length of 20000 and loses to
        // (140, 0) with 19600, although it is nearer.
        v = transform->InverseTransformDirection(v);
        if (horizontal)
            v.y *= 2.0f;
        else
            v.x *= 2.0f;
        const float distance = Vector3::SqrMagnitude(v);
        // On equal distances the later list entry wins.
        if (distance <= bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void UIKeyNavigation::OnEnable()
{
    List()->Add(this);
    // The starting selection is taken only when no active object holds it, so of several
    // components with this flag the first to be enabled normally keeps it.
    if (startsSelected && !XUITools::GetActive(UICamera::get_controllerTarget()))
    {
        UICamera::inputMode = UICamera::Controller;
        UICamera::set_controllerTarget(get_gameObject());
    }
}

void UIKeyNavigation::OnDisable() { List()->Remove(this); }

void UIKeyNavigation::OnKey(int32_t key)
{
    // A message can still arrive while the component is switched off, hence the test.
    if (!XUITools::GetActive(static_cast<MovraEngine::Behaviour*>(this)))
        return;
    GameObject* next = nullptr;
    switch (key)
    {
    case kNavUp:
        next = GetUp();
        break;
    case kNavDown:
        next = GetDown();
        break;
    case kNavRight:
        next = GetRight();
        break;
    case kNavLeft:
        next = GetLeft();
        break;
    case kNavTab:
        if (NavEitherHeld(kNavLeftShift, kNavRightShift))
        {
            // Shift and Tab go backwards: left, up, then down and right as a last resort. Plain
            // Tab tries the exact reverse, so Tab still moves on in a layout that has a single row
            // or column.
            next = GetLeft();
            if (next == nullptr)
                next = GetUp();
            if (next == nullptr)
                next = GetDown();
            if (next == nullptr)
                next = GetRight();
        }
        else
        {
            next = GetRight();
            if (next == nullptr)
                next = GetDown();
            if (next == nullptr)
                next = GetUp();
            if (next == nullptr)
                next = GetLeft();
        }
        break;
    default:
        return;
    }
    // With no neighbour found the selection stays where it is.
    if (NavAlive(next))
        UICamera::set_controllerTarget(next);
}

void UIKeyNavigation::OnClick()
{
    // A click passes the selection on to the named object, and does nothing when that object is
    // unset or inactive.
    if (XUITools::GetActive(static_cast<MovraEngine::Behaviour*>(this)) && XUITools::GetActive(onClick))
        UICamera::set_controllerTarget(onClick);
}

// Calling this from other code ties this file into the program, so the static class definitions
// above are kept by the linker and get to run.
void detail::LinkUIKeyNavigation()
{
    (void)s_UIKeyBinding;
    (void)s_UIKeyNavigation;
}
} // namespace XUI
