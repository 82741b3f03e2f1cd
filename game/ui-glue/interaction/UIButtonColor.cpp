/*
 * Tints a target object according to a four-way control state, and builds on that a button with
 * sprite swaps, click lists and collider-based enabling. Hover, press, drag and select messages
 * pass through the `bvt` table and end in SetState, which stores the state and has UpdateColor
 * start a TweenColor on `tweenTarget`. The resting colour must be read before a tween changes it,
 * so entry points run OnInit on demand and `initialised` records that it found a colour source.
 * UIButton's overrides wrap the base bodies where they can, and all buttons share the static
 * `current` while a click list runs.
 */
#include "game/ui-glue/interaction/UIButtonColor.h"

#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/sprites/UI2DSprite.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Color;
using MovraEngine::GameObject;

// Holds the button whose click list is running and is null otherwise; callbacks can read it
// through the registered static field to learn who raised them.
UIButton* UIButton::current = nullptr;

namespace
{
// Leaves the decision to the engine's own conversion rather than a plain pointer test; the code
// below asks it before using a component or target.
bool ButtonLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
bool ButtonSame(MovraEngine::Object* a, MovraEngine::Object* b) { return MovraEngine::Object::op_Equality(a, b); }
bool EmptyName(const tressel::String* name) { return name == nullptr || name->length == 0; }
// Compares by content. Null matches only null, so a null name and an empty one count as different
// here, although EmptyName accepts both.
bool SameName(const tressel::String* a, const tressel::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Lengths are compared first, so the character compare cannot run past the shorter string:
    // names of 5 and 6 characters fail without being read.
    return a->length == b->length &&
           std::char_traits<char16_t>::compare(a->Chars(), b->Chars(), static_cast<size_t>(a->length)) == 0;
}

// The colour of the first source on the target: its widget, its renderer's material (the
// own instance while playing, the shared one otherwise) or its light.
bool ReadSourceColor(GameObject* target, UIWidget* widget, Color& colour)
{
    // The order of the tests decides which source wins: an object with both a widget and a
    // renderer yields the widget's colour. `colour` is written only when the result is true.
    if (ButtonLive(widget))
    {
        colour = widget->get_color();
        return true;
    }
    if (auto* renderer = target->GetComponent<MovraEngine::Renderer>(); ButtonLive(renderer))
    {
        MovraEngine::Material* material =
            MovraEngine::Application::get_isPlaying() ? renderer->get_material() : renderer->get_sharedMaterial();
        // A renderer without a live material does not end the search; the light is still tried.
        if (ButtonLive(material))
        {
            colour = material->get_color();
            return true;
        }
    }
    if (auto* light = target->GetComponent<MovraEngine::Light>(); ButtonLive(light))
    {
        colour = light->get_color();
        return true;
    }
    return false;
}

// The strings are the names under which members are found at run time. The event camera sends its
// messages by name, so changing a string such as "OnHover" disconnects that message even though
// the C++ still compiles.
tressel::ClassDef<UIButtonColor, UIWidgetContainer> s_UIButtonColor(
    kToolkitImage, kToolkitNamespace, "UIButtonColor",
    [](tressel::ClassBuilder<UIButtonColor>& c)
    {
        c.Constructor<&UIButtonColor::Ctor>();
        c.Field("tweenTarget", &UIButtonColor::tweenTarget);
        c.Field("hoverColor", &UIButtonColor::hoverColor);
        c.Field("pressedColor", &UIButtonColor::pressedColor);
        c.Field("disabledColor", &UIButtonColor::disabledColor);
        c.Field("duration", &UIButtonColor::duration);
        c.Field("startingColor", &UIButtonColor::startingColor, tressel::kFieldPrivate);
        c.Field("defaultColor", &UIButtonColor::defaultColor, tressel::kFieldPrivate);
        c.Field("initialised", &UIButtonColor::initialised, tressel::kFieldPrivate);
        c.Field("widget", &UIButtonColor::widget, tressel::kFieldPrivate);
        c.Field("state", &UIButtonColor::state, tressel::kFieldPrivate);
        c.Method<&UIButtonColor::get_state>("get_state");
        c.Method<&UIButtonColor::set_state>("set_state");
        c.Method<&UIButtonColor::get_defaultColor>("get_defaultColor");
        c.Method<&UIButtonColor::set_defaultColor>("set_defaultColor");
        c.Method<&UIButtonColor::get_isEnabled>("get_isEnabled");
        c.Method<&UIButtonColor::set_isEnabled>("set_isEnabled");
        c.Method<&UIButtonColor::ResetDefaultColor>("ResetDefaultColor");
        c.Method<&UIButtonColor::EnsureInitialised>("EnsureInitialised");
        c.Method<&UIButtonColor::UpdateColor>("UpdateColor");
        c.Method<&UIButtonColor::SetState>("SetState");
        c.Method<&UIButtonColor::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColor::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColor::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColor::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColor::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColor::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        // The wrapper is registered under the plain message name because it takes the argument the
        // message carries, then forwards to the table call.
        c.Method<&UIButtonColor::OnDragOverMessage>("OnDragOver", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColor::OnDragOutMessage>("OnDragOut", MovraEngine::kPrivateMethod);
    });

// OnClick is the only message added here. Hover, press, drag and select are registered on the base
// class and reach the button's behaviour through its table.
tressel::ClassDef<UIButton, UIButtonColor> s_UIButton(
    kToolkitImage, kToolkitNamespace, "UIButton",
    [](tressel::ClassBuilder<UIButton>& c)
    {
        c.Constructor<&UIButton::Ctor>();
        c.StaticField("current", &UIButton::current);
        c.Field("dragHighlight", &UIButton::dragHighlight);
        c.Field("hoverSprite", &UIButton::hoverSprite);
        c.Field("pressedSprite", &UIButton::pressedSprite);
        c.Field("disabledSprite", &UIButton::disabledSprite);
        c.Field("hoverSprite2D", &UIButton::hoverSprite2D);
        c.Field("pressedSprite2D", &UIButton::pressedSprite2D);
        c.Field("disabledSprite2D", &UIButton::disabledSprite2D);
        c.Field("pixelSnap", &UIButton::pixelSnap);
        c.Field("onClick", &UIButton::onClick);
        c.Field("sprite", &UIButton::sprite, tressel::kFieldPrivate);
        c.Field("sprite2D", &UIButton::sprite2D, tressel::kFieldPrivate);
        c.Field("normalSprite", &UIButton::normalSprite, tressel::kFieldPrivate);
        c.Field("normalSprite2D", &UIButton::normalSprite2D, tressel::kFieldPrivate);
        c.Field("lockSprite", &UIButton::lockSprite, tressel::kFieldPrivate);
        c.Method<&UIButton::get_normalSprite>("get_normalSprite");
        c.Method<&UIButton::set_normalSprite>("set_normalSprite");
        c.Method<&UIButton::get_normalSprite2D>("get_normalSprite2D");
        c.Method<&UIButton::set_normalSprite2D>("set_normalSprite2D");
        c.Method<&UIButton::get_lockSprite>("get_lockSprite");
        c.Method<&UIButton::set_lockSprite>("set_lockSprite");
        // Two overloads share this name, so the cast is needed to pick which one each registration
        // binds.
        c.Method<static_cast<void (UIButton::*)(tressel::String*)>(&UIButton::SetSprite)>("SetSprite");
        c.Method<static_cast<void (UIButton::*)(MovraEngine::Sprite*)>(&UIButton::SetSprite)>("SetSprite");
        c.Method<&UIButton::OnClick>("OnClick", MovraEngine::kPrivateMethod);
    });
} // namespace

// Entries are matched to the struct by position. Several slots have the same signature, OnHover
// and OnPress for example, so two swapped entries would still compile.
const ButtonColorVirtuals UIButtonColor::kButtonColorVirtuals = {
    &UIButtonColor::BaseGetIsEnabled, &UIButtonColor::BaseSetIsEnabled, &UIButtonColor::BaseOnInit,
    &UIButtonColor::BaseOnEnable,     &UIButtonColor::BaseOnDisable,    &UIButtonColor::BaseOnHover,
    &UIButtonColor::BaseOnPress,      &UIButtonColor::BaseOnDragOver,   &UIButtonColor::BaseOnDragOut,
    &UIButtonColor::BaseOnSelect,     &UIButtonColor::BaseSetState,
};

// Slots that name UIButtonColor keep the base body. Those bodies call get_isEnabled and SetState
// through `self`, so a hover on a button still tests its collider and swaps its sprite.
const ButtonColorVirtuals UIButton::kButtonVirtuals = {
    &UIButton::ButtonGetIsEnabled, &UIButton::ButtonSetIsEnabled, &UIButton::ButtonOnInit,
    &UIButton::ButtonOnEnable,     &UIButtonColor::BaseOnDisable, &UIButtonColor::BaseOnHover,
    &UIButtonColor::BaseOnPress,   &UIButton::ButtonOnDragOver,   &UIButton::ButtonOnDragOut,
    &UIButtonColor::BaseOnSelect,  &UIButton::ButtonSetState,
};

void UIButtonColor::ButtonColorCtor()
{
    ContainerCtor();
    bvt = &kButtonColorVirtuals;
    // Channels are byte values scaled to 0..1, so 225, 200 and 150 become about 0.88, 0.78 and
    // 0.59.
    hoverColor = Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f);
    pressedColor = Color(183.0f / 255.0f, 163.0f / 255.0f, 123.0f / 255.0f, 1.0f);
    disabledColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    duration = 0.2f;
    state = Normal;
}

void UIButtonColor::Ctor() { ButtonColorCtor(); }

Color UIButtonColor::get_defaultColor()
{
    if (!initialised)
        OnInit();
    return defaultColor;
}

void UIButtonColor::set_defaultColor(Color value)
{
    // OnInit writes defaultColor itself, so it has to run before the assignment or it would
    // overwrite the new value.
    if (!initialised)
        OnInit();
    defaultColor = value;
    // A disabled control keeps its colour; any other state is tweened to again.
    const int32_t remembered = state;
    // SetState ignores a value equal to the current state, so the state is moved to Disabled
    // first. From Hover (1), the state becomes 3, then SetState(1) sees a change and tweens. From
    // Disabled (3), it sees 3 again and starts no tween.
    state = Disabled;
    SetState(remembered, false);
}

void UIButtonColor::EnsureInitialised()
{
    if (!initialised)
        OnInit();
}

void UIButtonColor::UpdateColor(bool instant)
{
    // The target is null after an OnInit that found no colour source, which turns colour changes
    // into no-ops.
    if (!ButtonLive(tweenTarget))
        return;
    // Normal has no case of its own: it and any value outside the enum use defaultColor.
    Color colour = defaultColor;
    switch (state)
    {
    case Hover: colour = hoverColor; break;
    case Pressed: colour = pressedColor; break;
    case Disabled: colour = disabledColor; break;
    default: break;
    }
    TweenColor* tween = TweenColor::StartOn(tweenTarget, duration, colour);
    // Even an instant change starts a tween; it is then put at its end value and switched off, so
    // it does not go on animating over the result.
    if (instant && ButtonLive(tween))
    {
        tween->set_value(tween->to);
        tween->set_enabled(false);
    }
}

void UIButtonColor::Start()
{
    // A control that begins disabled takes its disabled colour at once instead of fading into it.
    // SetState also runs OnInit if nothing has done so yet.
    if (!get_isEnabled())
        SetState(Disabled, true);
}

// The plain control is enabled exactly when its component is; UIButton replaces this pair with a
// collider test.
bool UIButtonColor::BaseGetIsEnabled(UIButtonColor* self) { return self->get_enabled(); }
void UIButtonColor::BaseSetIsEnabled(UIButtonColor* self, bool value) { self->set_enabled(value); }

void UIButtonColor::BaseOnInit(UIButtonColor* self)
{
    self->initialised = true;
    // With no target assigned, the control tints its own object.
    if (!ButtonLive(self->tweenTarget))
        self->tweenTarget = self->get_gameObject();
    self->widget = self->tweenTarget->GetComponent<UIWidget>();
    Color colour;
    if (!ReadSourceColor(self->tweenTarget, self->widget, colour))
    {
        // Inert until a later event finds a source on the own object.
        self->tweenTarget = nullptr;
        self->initialised = false;
        return;
    }
    // Both start equal, but set_defaultColor changes only defaultColor, which is what lets
    // ResetDefaultColor return to the colour first read.
    self->defaultColor = colour;
    self->startingColor = colour;
}

void UIButtonColor::BaseOnEnable(UIButtonColor* self)
{
    // Skipped before initialisation, so merely enabling the component does not trigger OnInit at
    // this point.
    if (self->initialised)
        self->OnHover(UICamera::IsPointedAt(self->get_gameObject()));
    UICamera::PointerState* touch = UICamera::pointer;
    if (touch == nullptr)
        return;
    GameObject* own = self->get_gameObject();
    // The press is tested first, so an object that is both pressed and under the pointer ends up
    // Pressed, replacing the hover state set above.
    if (ButtonSame(touch->pressed, own))
        self->OnPress(true);
    else if (ButtonSame(touch->current, own))
        self->OnHover(true);
}

void UIButtonColor::BaseOnDisable(UIButtonColor* self)
{
    if (!self->initialised || !ButtonLive(self->tweenTarget))
        return;
    // Instant, so the target is not left in a hover or pressed colour while the component is off.
    self->SetState(Normal, true);
    if (!ButtonLive(self->tweenTarget))
        return;
    // SetState does nothing if the state was already Normal, yet a fade back from hover may still
    // be under way. Writing the colour and stopping the tween here finishes that case too.
    if (auto* tween = self->tweenTarget->GetComponent<TweenColor>(); ButtonLive(tween))
    {
        tween->set_value(self->defaultColor);
        tween->set_enabled(false);
    }
}

void UIButtonColor::BaseOnHover(UIButtonColor* self, bool over)
{
    // A disabled control ignores hover, so the pointer cannot pull it out of its Disabled look.
    if (!self->get_isEnabled())
        return;
    if (!self->initialised)
        self->OnInit();
    if (ButtonLive(self->tweenTarget))
        self->SetState(over ? Hover : Normal, false);
}

void UIButtonColor::BaseOnPress(UIButtonColor* self, bool pressed)
{
    UICamera::PointerState* touch = UICamera::pointer;
    // The pointer is required because the release path below reads the object it is currently
    // over.
    if (!self->get_isEnabled() || touch == nullptr)
        return;
    if (!self->initialised)
        self->OnInit();
    if (!ButtonLive(self->tweenTarget))
        return;
    if (pressed)
    {
        self->SetState(Pressed, false);
        return;
    }
    GameObject* own = self->get_gameObject();
    int32_t next = Normal;
    // A release away from this object gives Normal. Over it, a controller gives Hover, a mouse
    // gives Hover only if hoverTarget is this object too, and other input stays Normal.
    if (ButtonSame(touch->current, own))
    {
        if (UICamera::inputMode == UICamera::Controller)
            next = Hover;
        else if (UICamera::inputMode == UICamera::Mouse)
            next = ButtonSame(UICamera::hoverTarget, own) ? Hover : Normal;
    }
    self->SetState(next, false);
}

void UIButtonColor::BaseOnDragOver(UIButtonColor* self)
{
    if (!self->get_isEnabled())
        return;
    if (!self->initialised)
        self->OnInit();
    // Being dragged over looks the same as being pressed; dragging out returns to Normal, not
    // Hover.
    if (ButtonLive(self->tweenTarget))
        self->SetState(Pressed, false);
}

void UIButtonColor::BaseOnDragOut(UIButtonColor* self)
{
    if (!self->get_isEnabled())
        return;
    if (!self->initialised)
        self->OnInit();
    if (ButtonLive(self->tweenTarget))
        self->SetState(Normal, false);
}

void UIButtonColor::BaseOnSelect(UIButtonColor* self, bool selected)
{
    // Gaining selection highlights only under controller input, while losing it clears the
    // highlight in every input mode. The target must already be set, since this path does not run
    // OnInit itself.
    if (self->get_isEnabled() && (!selected || UICamera::inputMode == UICamera::Controller) &&
        ButtonLive(self->tweenTarget))
        self->OnHover(selected);
}

void UIButtonColor::BaseSetState(UIButtonColor* self, int32_t value, bool instant)
{
    if (!self->initialised)
    {
        // Raised before the call so that a SetState reached from within OnInit would not start it
        // again. BaseOnInit lowers it when no colour source is found, and a later event then
        // retries.
        self->initialised = true;
        self->OnInit();
    }
    if (self->state == value)
        return;
    // Stored first because UpdateColor picks its colour from `state`.
    self->state = value;
    self->UpdateColor(instant);
}

// ---- UIButton ----

void UIButton::Ctor()
{
    // The base constructor installs its own table, so the button's table has to be set after it.
    ButtonColorCtor();
    bvt = &kButtonVirtuals;
    onClick = tressel::NewList<EventDelegate*>();
}

tressel::String* UIButton::get_normalSprite()
{
    // ButtonOnInit fills normalSprite from the widget, so the first read must run it.
    if (!initialised)
        OnInit();
    return normalSprite;
}

void UIButton::set_normalSprite(tressel::String* value)
{
    // If the widget is showing the old normal sprite, it is swapped whatever the state. With an
    // empty hoverSprite, a hovered button still shows its normal sprite "a", so setting "b"
    // changes it at once. Otherwise the new name is only stored until the state is Normal.
    if (ButtonLive(sprite) && !EmptyName(normalSprite) &&
        SameName(normalSprite, sprite->get_atlasSpriteName()))
    {
        normalSprite = value;
        SetSprite(value);
        return;
    }
    normalSprite = value;
    if (state == Normal)
        SetSprite(value);
}

MovraEngine::Sprite* UIButton::get_normalSprite2D()
{
    if (!initialised)
        OnInit();
    return normalSprite2D;
}

void UIButton::set_normalSprite2D(MovraEngine::Sprite* value)
{
    // Same rule as for named sprites, decided by engine equality of the sprite objects.
    if (ButtonLive(sprite2D) && ButtonSame(normalSprite2D, sprite2D->get_sprite2D()))
    {
        normalSprite2D = value;
        SetSprite(value);
        return;
    }
    normalSprite2D = value;
    if (state == Normal)
        SetSprite(value);
}

void UIButton::SetSprite(tressel::String* name)
{
    // An empty name means "keep what is shown", which is how a state without a sprite of its own
    // works. An unchanged name also returns early, so pixel snapping does not resize the widget
    // for nothing.
    if (!ButtonLive(sprite) || EmptyName(name) || SameName(name, sprite->get_atlasSpriteName()))
        return;
    sprite->set_atlasSpriteName(name);
    if (pixelSnap)
        sprite->MakePixelPerfect();
}

void UIButton::SetSprite(MovraEngine::Sprite* value)
{
    // A missing sprite likewise keeps the one on display.
    if (!ButtonLive(value) || !ButtonLive(sprite2D) || ButtonSame(value, sprite2D->get_sprite2D()))
        return;
    sprite2D->set_sprite2D(value);
    if (pixelSnap)
        sprite2D->MakePixelPerfect();
}

void UIButton::OnClick()
{
    // A click raised by another button's list is dropped.
    if (current != nullptr || !get_isEnabled())
        return;
    // Set for the whole run of the list, so a click arriving during it, even on this same button,
    // meets the test above.
    current = this;
    // A callback that raises must not leave every later click dropped.
    try
    {
        EventDelegate::RunList(onClick);
    }
    catch (...)
    {
        current = nullptr;
        throw;
    }
    current = nullptr;
}

bool UIButton::ButtonGetIsEnabled(UIButtonColor* self)
{
    // Both flags count: the component must be enabled and the object must have an enabled
    // collider. The 2D collider is consulted when the first kind is absent or disabled.
    if (!self->get_enabled())
        return false;
    GameObject* own = self->get_gameObject();
    if (auto* collider = own->GetComponent<MovraEngine::Collider>(); ButtonLive(collider) && collider->get_enabled())
        return true;
    auto* collider2D = own->GetComponent<MovraEngine::Collider2D>();
    return ButtonLive(collider2D) && collider2D->get_enabled();
}

void UIButton::ButtonSetIsEnabled(UIButtonColor* self, bool value)
{
    // Compares with the combined answer of ButtonGetIsEnabled, not just the component's flag.
    if (self->get_isEnabled() == value)
        return;
    GameObject* own = self->get_gameObject();
    // The collider carries the flag and the component's own flag stays as it is. Only the first
    // kind found is switched, the 2D one being tried when the other is absent.
    if (auto* collider = own->GetComponent<MovraEngine::Collider>(); ButtonLive(collider))
        collider->set_enabled(value);
    else if (auto* collider2D = own->GetComponent<MovraEngine::Collider2D>(); ButtonLive(collider2D))
        collider2D->set_enabled(value);
    else
    {
        self->set_enabled(value);
        return;
    }
    self->SetState(value ? Normal : Disabled, false);
}

void UIButton::ButtonOnInit(UIButtonColor* self)
{
    // Must come first, since it finds the widget that the casts below examine.
    BaseOnInit(self);
    auto* button = static_cast<UIButton*>(self);
    // The widget's actual type decides whether sprites are swapped by name or by object; a widget
    // of neither type leaves the button with colour changes only.
    button->sprite = MovraEngine::AsInstance<UISprite>(self->widget);
    button->sprite2D = MovraEngine::AsInstance<UI2DSprite>(self->widget);
    if (ButtonLive(button->sprite))
        button->normalSprite = button->sprite->get_atlasSpriteName();
    if (ButtonLive(button->sprite2D))
        button->normalSprite2D = button->sprite2D->get_sprite2D();
}

void UIButton::ButtonOnEnable(UIButtonColor* self)
{
    if (!self->get_isEnabled())
    {
        // Instant, and it initialises the button if needed, because SetState runs OnInit.
        self->SetState(Disabled, true);
        return;
    }
    if (!self->initialised)
        return;
    GameObject* own = self->get_gameObject();
    // What counts as hovered depends on the input: the controller's target or the mouse's hover
    // target. Touch has no resting pointer, so the button goes back to Normal.
    if (UICamera::inputMode == UICamera::Controller)
        self->OnHover(ButtonSame(UICamera::get_controllerTarget(), own));
    else if (UICamera::inputMode == UICamera::Touch)
        self->SetState(Normal, false);
    else
        self->OnHover(ButtonSame(UICamera::hoverTarget, own));
}

namespace
{
// Decides whether a drag may change the button's look. With dragHighlight any drag does; without
// it only one whose press began on this button, so dragging another item across leaves it alone.
bool DragReaches(UIButton* button)
{
    if (!button->get_isEnabled())
        return false;
    if (button->dragHighlight)
        return true;
    UICamera::PointerState* touch = UICamera::pointer;
    return touch != nullptr && ButtonSame(touch->pressed, button->get_gameObject());
}
} // namespace

void UIButton::ButtonOnDragOver(UIButtonColor* self)
{
    if (DragReaches(static_cast<UIButton*>(self)))
        BaseOnDragOver(self);
}

void UIButton::ButtonOnDragOut(UIButtonColor* self)
{
    // The same test guards both directions, so a drag that was not allowed to highlight the button
    // does not reset its state on leaving either.
    if (DragReaches(static_cast<UIButton*>(self)))
        BaseOnDragOut(self);
}

void UIButton::ButtonSetState(UIButtonColor* self, int32_t value, bool instant)
{
    // Runs first, because it may initialise the sprite fields and it updates the state that the
    // switches read.
    BaseSetState(self, value, instant);
    auto* button = static_cast<UIButton*>(self);
    // The lock holds back the sprite only; the colour has already been handled above.
    if (button->lockSprite)
        return;
    // The sprite follows the state even when the state did not change.
    if (ButtonLive(button->sprite))
    {
        switch (button->state)
        {
        case Normal: button->SetSprite(button->normalSprite); break;
        case Hover: button->SetSprite(button->hoverSprite); break;
        case Pressed: button->SetSprite(button->pressedSprite); break;
        case Disabled: button->SetSprite(button->disabledSprite); break;
        default: break;
        }
    }
    else if (ButtonLive(button->sprite2D))
    {
        switch (button->state)
        {
        case Normal: button->SetSprite(button->normalSprite2D); break;
        case Hover: button->SetSprite(button->hoverSprite2D); break;
        case Pressed: button->SetSprite(button->pressedSprite2D); break;
        case Disabled: button->SetSprite(button->disabledSprite2D); break;
        default: break;
        }
    }
}

// Referring to this function from elsewhere makes the linker keep this object file when it sits in
// a static library, and with it the two registrations that run as static initialisers.
void detail::LinkUIButtonColor()
{
    (void)s_UIButtonColor;
    (void)s_UIButton;
}
} // namespace XUI
