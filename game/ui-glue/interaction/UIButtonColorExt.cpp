/*
 * Tints a whole list of objects together on hover and press, using one resting colour read from
 * the component's own object. Start runs Init once, on the engine's message or on the first event
 * or colour access, and `started` guards it. Hover and press pick a colour and hand it to
 * TweenTargets, while OnDisable puts the resting colour back. Both loops over the list drop
 * entries that are no longer live, so `targets` can shrink as it is used.
 */
#include "game/ui-glue/interaction/UIButtonColorExt.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Color;
using MovraEngine::GameObject;

namespace
{
bool ExtLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Removes the entry; the ones after it move down a place.
void RemoveTargetAt(tressel::List<GameObject*>* list, int32_t index)
{
    GameObject** items = list->items->Items();
    for (int32_t k = index + 1; k < list->size; ++k)
        items[k - 1] = items[k];
    items[--list->size] = nullptr;
    // Marks the list as changed for code that compares versions, since this edit bypasses the
    // list's own methods.
    ++list->version;
}

tressel::ClassDef<UIButtonColorExt, MovraEngine::MovraBehaviour> s_UIButtonColorExt(
    kToolkitImage, kToolkitNamespace, "UIButtonColorExt",
    [](tressel::ClassBuilder<UIButtonColorExt>& c)
    {
        c.Constructor<&UIButtonColorExt::Ctor>();
        c.Field("targets", &UIButtonColorExt::targets);
        c.Field("hoverColor", &UIButtonColorExt::hoverColor);
        c.Field("pressedColor", &UIButtonColorExt::pressedColor);
        c.Field("duration", &UIButtonColorExt::duration);
        c.Field("defaultColor", &UIButtonColorExt::defaultColor, tressel::kFieldPrivate);
        c.Field("started", &UIButtonColorExt::started, tressel::kFieldPrivate);
        c.Field("highlighted", &UIButtonColorExt::highlighted, tressel::kFieldPrivate);
        c.Method<&UIButtonColorExt::get_defaultColor>("get_defaultColor");
        c.Method<&UIButtonColorExt::set_defaultColor>("set_defaultColor");
        c.Method<&UIButtonColorExt::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColorExt::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColorExt::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColorExt::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonColorExt::OnHover>("OnHover", MovraEngine::kPrivateMethod);
    });
} // namespace

// Matched to the struct by position, so the order here must follow its declaration.
const ButtonColorExtVirtuals UIButtonColorExt::kVirtuals = {&UIButtonColorExt::BaseOnEnable, &UIButtonColorExt::BaseOnPress,
                                                           &UIButtonColorExt::BaseOnHover};

void UIButtonColorExt::Ctor()
{
    evt = &kVirtuals;
    targets = tressel::NewList<GameObject*>();
    hoverColor = Color(0.6f, 1.0f, 0.2f, 1.0f);
    pressedColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    duration = 0.2f;
}

Color UIButtonColorExt::get_defaultColor()
{
    Start();
    return defaultColor;
}

void UIButtonColorExt::set_defaultColor(Color value)
{
    // Start comes first because Init would otherwise overwrite the value later. No tween is
    // started; the new colour shows from the next hover or press change that uses it.
    Start();
    defaultColor = value;
}

void UIButtonColorExt::Start()
{
    if (started)
        return;
    Init();
    // Raised only after Init, so the OnEnable call inside Init finds it false and the base body
    // does nothing.
    started = true;
}

void UIButtonColorExt::Init()
{
    if (targets == nullptr)
        targets = tressel::NewList<GameObject*>();
    GameObject* own = get_gameObject();
    // An empty list means the component tints its own object.
    if (targets->size == 0)
        tressel::ListAdd(targets, own);
    bool found = false;
    // The colour comes from the own object even when the targets are others, and they all return
    // to it. Widget, renderer material and light are tried in that order, and a renderer without a
    // live material falls through to the light.
    if (auto* widget = own->GetComponent<UIWidget>(); ExtLive(widget))
    {
        defaultColor = widget->get_color();
        found = true;
    }
    else if (auto* renderer = own->GetComponent<MovraEngine::Renderer>(); ExtLive(renderer) && ExtLive(renderer->get_material()))
    {
        defaultColor = renderer->get_material()->get_color();
        found = true;
    }
    else if (auto* light = own->GetComponent<MovraEngine::Light>(); ExtLive(light))
    {
        defaultColor = light->get_color();
        found = true;
    }
    // With no source there is no resting colour to return to, so the component warns and switches
    // itself off.
    if (!found)
    {
        const std::string text = XUITools::HierarchyPath(own) + kButtonColorExtNoSource;
        MovraEngine::Debug::LogWarning(tressel::NewString(text.c_str()), this);
        set_enabled(false);
    }
    OnEnable();
}

void UIButtonColorExt::TweenTargets(Color colour)
{
    // The index advances only past live entries. For [dead, A], the first pass removes the dead
    // entry at 0 and the second finds A at 0. The size is read again on each pass because removal
    // changes it.
    for (int32_t i = 0; targets != nullptr && i < targets->size;)
    {
        GameObject* target = targets->items->Items()[i];
        if (!ExtLive(target))
        {
            // The entry that moves into this place is visited next.
            RemoveTargetAt(targets, i);
            continue;
        }
        TweenColor::StartOn(target, duration, colour);
        ++i;
    }
}

void UIButtonColorExt::BaseOnEnable(UIButtonColorExt* self)
{
    // Only a component last left highlighted asks about the pointer again. OnDisable does not
    // clear the flag, so it survives being switched off and on.
    if (self->started && self->highlighted)
        self->OnHover(UICamera::IsPointedAt(self->get_gameObject()));
}

void UIButtonColorExt::OnDisable()
{
    if (!started || targets == nullptr || targets->size == 0)
        return;
    for (int32_t i = 0; i < targets->size;)
    {
        GameObject* target = targets->items->Items()[i];
        if (!ExtLive(target))
        {
            RemoveTargetAt(targets, i);
            continue;
        }
        // Only targets that already have a tween are reset; one without it has not been tinted by
        // this component. Stopping the tween keeps it from running on past the restored colour.
        if (auto* tween = target->GetComponent<TweenColor>(); ExtLive(tween))
        {
            tween->set_value(defaultColor);
            tween->set_enabled(false);
        }
        ++i;
    }
}

void UIButtonColorExt::BaseOnPress(UIButtonColorExt* self, bool pressed)
{
    if (!self->get_enabled())
        return;
    if (!self->started)
        self->Start();
    // A release goes to the hover colour if the pointer is still on this object and to the resting
    // colour otherwise. `highlighted` is left to OnHover.
    Color colour = self->defaultColor;
    if (pressed)
        colour = self->pressedColor;
    else if (UICamera::IsPointedAt(self->get_gameObject()))
        colour = self->hoverColor;
    self->TweenTargets(colour);
}

void UIButtonColorExt::BaseOnHover(UIButtonColorExt* self, bool over)
{
    if (!self->get_enabled())
        return;
    if (!self->started)
        self->Start();
    self->TweenTargets(over ? self->hoverColor : self->defaultColor);
    // Remembered for BaseOnEnable, which uses it to decide whether hover needs checking again.
    self->highlighted = over;
}

// Gives other files a symbol to refer to, so that a static library link keeps this object file and
// its registration.
void detail::LinkUIButtonColorExt() { (void)s_UIButtonColorExt; }
} // namespace XUI
