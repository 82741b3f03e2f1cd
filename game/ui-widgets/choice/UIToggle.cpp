/*
 * Runs on/off controls for two classes through one set of templates, so most UIToggle and
 * UIToggleEx members are thin calls into them. A click goes through set_value, which applies the
 * group rule, to Set, which switches siblings off, stores the state, updates the widgets, reports
 * the change and plays the animation. Each class has its own registry, filled by OnEnable and
 * trimmed by OnDisable, and its own current pointer, set while a report runs. The followers
 * subscribe in Awake and read UIToggle::current inside that report. Until Start has run, Set
 * merely records the starting state.
 */
#include "game/ui-widgets/choice/UIToggle.h"

#include <type_traits>

#include "game/ui-toolkit/ActiveAnimation.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
// Stays null until ToggleRegistry first needs it, so code goes through that function or Registry()
// and does not read the pointer directly.
GrowList<UIToggle*>* UIToggle::registry = nullptr;
UIToggle* UIToggle::current = nullptr;
GrowList<UIToggleEx*>* UIToggleEx::registry = nullptr;
UIToggleEx* UIToggleEx::current = nullptr;

namespace
{
// The fade of a state widget between on and off.
constexpr float kToggleFadeSeconds = 0.15f;

bool ToggleLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Serves both classes, so a field added outside the constexpr branch has to exist in UIToggle and
// UIToggleEx alike.
template <class T> void RegisterToggleFields(tressel::ClassBuilder<T>& c)
{
    c.template Constructor<&T::Ctor>();
    c.StaticField("current", &T::current);
    c.Field("group", &T::group);
    c.Field("stateWidget", &T::stateWidget);
    c.Field("stateAnimation", &T::stateAnimation);
    // UIToggle has no off members; the discarded branch is not instantiated for it, where naming
    // them would not compile.
    if constexpr (std::is_same_v<T, UIToggleEx>)
    {
        c.Field("offWidget", &T::offWidget);
        c.Field("offAnimation", &T::offAnimation);
    }
    c.Field("initiallyOn", &T::initiallyOn);
    c.Field("instantTransition", &T::instantTransition);
    c.Field("allowNoneInGroup", &T::allowNoneInGroup);
    c.Field("onChange", &T::onChange);
    c.Field("legacyWidget", &T::legacyWidget, tressel::kFieldPrivate);
    c.Field("legacyAnimation", &T::legacyAnimation, tressel::kFieldPrivate);
    c.Field("messageReceiver", &T::messageReceiver, tressel::kFieldPrivate);
    c.Field("messageName", &T::messageName, tressel::kFieldPrivate);
    c.Field("legacyInitiallyOn", &T::legacyInitiallyOn, tressel::kFieldPrivate);
    // Run-time state, kept out of the serialized data: initiallyOn is what persists, and
    // StartToggle derives isOn from it.
    c.Field("isOn", &T::isOn, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("started", &T::started, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.template Method<&T::get_value>("get_value");
    c.template Method<&T::set_value>("set_value");
    // The obsolete state property is bound to the same two functions as value, so both names obey
    // the same group rule.
    c.template Method<&T::get_value>("get_state");
    c.template Method<&T::set_value>("set_state");
    MovraEngine::DeclareObsolete(c.GetClass(), "state", "Use 'value' instead");
    c.template Method<&T::GetActiveToggle>("GetActiveToggle");
    c.template Method<&T::Set>("Set");
    c.template Method<&T::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
    c.template Method<&T::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
    c.template Method<&T::Start>("Start", MovraEngine::kPrivateMethod);
    c.template Method<&T::OnClick>("OnClick", MovraEngine::kPrivateMethod);
}

tressel::ClassDef<UIToggle, MovraEngine::MovraBehaviour> s_UIToggle(kToolkitImage, kToolkitNamespace, "UIToggle",
                                                                    [](tressel::ClassBuilder<UIToggle>& c)
                                                                    { RegisterToggleFields(c); });
tressel::ClassDef<UIToggleEx, MovraEngine::MovraBehaviour> s_UIToggleEx(kToolkitImage, kToolkitNamespace,
                                                                        "UIToggleEx",
                                                                        [](tressel::ClassBuilder<UIToggleEx>& c)
                                                                        { RegisterToggleFields(c); });

tressel::ClassDef<UIToggledComponents, MovraEngine::MovraBehaviour> s_UIToggledComponents(
    kToolkitImage, kToolkitNamespace, "UIToggledComponents",
    [](tressel::ClassBuilder<UIToggledComponents>& c)
    {
        c.Constructor<&UIToggledComponents::Ctor>();
        c.Field("activate", &UIToggledComponents::activate);
        c.Field("deactivate", &UIToggledComponents::deactivate);
        c.Field("legacyTarget", &UIToggledComponents::legacyTarget, tressel::kFieldPrivate);
        c.Field("legacyInverse", &UIToggledComponents::legacyInverse, tressel::kFieldPrivate);
        c.Method<&UIToggledComponents::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UIToggledComponents::Toggle>("Toggle");
    });

tressel::ClassDef<UIToggledObjects, MovraEngine::MovraBehaviour> s_UIToggledObjects(
    kToolkitImage, kToolkitNamespace, "UIToggledObjects",
    [](tressel::ClassBuilder<UIToggledObjects>& c)
    {
        c.Constructor<&UIToggledObjects::Ctor>();
        c.Field("activate", &UIToggledObjects::activate);
        c.Field("deactivate", &UIToggledObjects::deactivate);
        c.Field("legacyTarget", &UIToggledObjects::legacyTarget, tressel::kFieldPrivate);
        c.Field("legacyInverse", &UIToggledObjects::legacyInverse, tressel::kFieldPrivate);
        c.Method<&UIToggledObjects::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UIToggledObjects::Toggle>("Toggle");
    });

// Creates the list on first use, whether the constructor, OnEnable or a lookup comes first, so
// callers need no null check.
template <class T> GrowList<T*>* ToggleRegistry()
{
    if (T::registry == nullptr)
        T::registry = GrowList<T*>::New();
    return T::registry;
}

template <class T> void ToggleCtor(T* self)
{
    self->onChange = tressel::NewList<EventDelegate*>();
    self->messageName = tressel::NewString(kToggleMessageName);
    // Has no visible effect yet: get_value answers with initiallyOn until started is set, and
    // StartToggle overwrites isOn in play.
    self->isOn = true;
    ToggleRegistry<T>();
}

// Returns the first match in registry order, or null when none is on. It asks get_value, so a
// toggle that has not started counts with its initiallyOn. Group 0 is matched like any other
// number here, although SetToggle and UIToggle::OnEnable treat it as no group.
template <class T> T* FindActiveToggle(int32_t group)
{
    GrowList<T*>* list = ToggleRegistry<T>();
    for (int32_t i = 0; i < list->count; ++i)
    {
        T* toggle = list->items->Items()[i];
        if (ToggleLive(toggle) && toggle->group == group && toggle->get_value())
            return toggle;
    }
    return nullptr;
}

// Shows a state at once, or fades to it.
void ShowToggleWidget(UIWidget* widget, float alpha, bool instant)
{
    if (!ToggleLive(widget))
        return;
    if (instant)
        widget->set_alpha(alpha);
    else
        TweenAlpha::StartOn(widget->get_gameObject(), kToggleFadeSeconds, alpha);
}

template <class T> void SetToggle(T* self, bool state)
{
    // Before Start the state only becomes the starting state: it is shown without a fade, siblings
    // are left alone and nothing is reported. StartToggle later sends initiallyOn through the full
    // path below.
    if (!self->started)
    {
        self->isOn = self->initiallyOn = state;
        if (ToggleLive(self->stateWidget))
            self->stateWidget->set_alpha(state ? 1.0f : 0.0f);
        if constexpr (std::is_same_v<T, UIToggleEx>)
            if (ToggleLive(self->offWidget))
                self->offWidget->set_alpha(state ? 0.0f : 1.0f);
        return;
    }
    // Setting the present state again ends here, so it causes no second report or animation.
    if (state == self->isOn)
        return;
    if (self->group != 0 && state)
    {
        GrowList<T*>* list = ToggleRegistry<T>();
        // Set(false) on a sibling can run listeners that enable or disable toggles and so change
        // this list during the walk. A changed count restarts it: if handling index 2 of 4 entries
        // leaves 3, size becomes 3 and i goes back to 0. Siblings that are already off return
        // early, so a second visit does not report them again.
        for (int32_t i = 0, size = list->count; i < size;)
        {
            T* other = list->items->Items()[i];
            if (other != self && ToggleLive(other) && other->group == self->group)
                other->Set(false);
            if (list->count != size)
            {
                size = list->count;
                i = 0;
            }
            else
                ++i;
        }
    }
    // Stored after the siblings have gone off and before the report, because listeners such as the
    // followers read the new state through get_value.
    self->isOn = state;
    ShowToggleWidget(self->stateWidget, state ? 1.0f : 0.0f, self->instantTransition);
    if constexpr (std::is_same_v<T, UIToggleEx>)
        ShowToggleWidget(self->offWidget, state ? 0.0f : 1.0f, self->instantTransition);
    // While one report runs, no other starts for this class: a toggle flipped by a listener still
    // changes its state, widgets and animation, but silently. The sibling loop runs before current
    // is claimed, so siblings switched off there can still report.
    if (T::current == nullptr)
    {
        T::current = self;
        try
        {
            // A valid handler in onChange takes precedence; the message, with the new state as a
            // boxed bool, is the fallback for toggles without one.
            if (EventDelegate::AnyValid(self->onChange))
                EventDelegate::RunList(self->onChange);
            else if (ToggleLive(self->messageReceiver) && self->messageName != nullptr &&
                     self->messageName->length > 0)
                self->messageReceiver->SendMessage(self->messageName, tressel::Box(tressel::ClassOf<bool>(), &state),
                                                   MovraEngine::SendMessageOptions::DontRequireReceiver);
        }
        catch (...)
        {
            // Must be cleared before the exception leaves, since a pointer left here would block
            // later reports of this class.
            T::current = nullptr;
            throw;
        }
        T::current = nullptr;
    }
    // Reached for unreported changes too. Direction 1 plays towards on and -1 towards off, so one
    // animation serves both; an instant toggle finishes it straight away.
    if (ToggleLive(self->stateAnimation))
    {
        ActiveAnimation* playing = ActiveAnimation::Play(self->stateAnimation, nullptr, state ? 1 : -1, 0, 0);
        if (self->instantTransition && ToggleLive(playing))
            playing->Finish();
    }
}

// Applies the rule that a group keeps one toggle on. With group 2, allowNoneInGroup false and this
// toggle on, a click asks for false and is ignored; the toggle goes off when a sibling is switched
// on and calls Set(false) on it directly. Before Start the value is recorded without touching the
// widget, unlike in Set.
template <class T> void SetToggleValue(T* self, bool state)
{
    if (!self->started)
        self->initiallyOn = state;
    else if (self->group == 0 || state || self->allowNoneInGroup)
        self->Set(state);
}

template <class T> void StartToggle(T* self)
{
    // Carries the older flag over into initiallyOn and clears it, so that it cannot override a
    // later choice.
    if (self->legacyInitiallyOn)
    {
        self->legacyInitiallyOn = false;
        self->initiallyOn = true;
    }
    if (MovraEngine::Application::get_isPlaying())
    {
        // Set returns early on an unchanged state, so isOn is first made the opposite of the
        // wanted one: with initiallyOn true it becomes false, and Set(true) then runs in full,
        // including siblings, report and animation. The started flag has to be set before the
        // call, or Set would take its unstarted branch.
        self->isOn = !self->initiallyOn;
        self->started = true;
        const bool instant = self->instantTransition;
        // The first state appears without a fade. The configured value is put back on both ways
        // out, even if a listener throws.
        self->instantTransition = true;
        try
        {
            self->Set(self->initiallyOn);
        }
        catch (...)
        {
            self->instantTransition = instant;
            throw;
        }
        self->instantTransition = instant;
        return;
    }
    // Outside play the older references move into the newer fields, but only where the newer one
    // is empty, so a configured widget or animation is not replaced.
    if (!ToggleLive(self->stateWidget) && ToggleLive(self->legacyWidget))
    {
        self->stateWidget = self->legacyWidget;
        self->legacyWidget = nullptr;
    }
    if (!ToggleLive(self->stateAnimation) && ToggleLive(self->legacyAnimation))
    {
        self->stateAnimation = self->legacyAnimation;
        self->legacyAnimation = nullptr;
    }
    // Matches the precedence in SetToggle: with a valid handler the message would not be sent, so
    // its settings are dropped.
    if (EventDelegate::AnyValid(self->onChange))
    {
        self->messageReceiver = nullptr;
        self->messageName = nullptr;
    }
}

// Leaves the list alone if the toggle is not in it, and returns right after the removal because
// the indices have shifted. The lower count is what makes a sibling walk in SetToggle start over.
template <class T> void RemoveFromRegistry(T* self)
{
    GrowList<T*>* list = ToggleRegistry<T>();
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items->Items()[i] == self)
        {
            list->RemoveAt(i);
            return;
        }
}

// The toggle on the same game object, for the followers.
template <class List, class Item> void AppendLegacyTarget(List*& activate, List*& deactivate, Item*& target,
                                                          bool inverse)
{
    if (!ToggleLive(target))
        return;
    // The single older target is adopted only while both lists are empty: with inverse true it
    // lands in deactivate, otherwise in activate. The field keeps its value then; a later call
    // finds a filled list and clears the field, so the target is not added twice.
    if (tressel::ListCount(activate) == 0 && tressel::ListCount(deactivate) == 0)
        tressel::ListAdd(inverse ? deactivate : activate, target);
    else
        target = nullptr;
}

// Looks for a UIToggle only, so beside a lone UIToggleEx the follower stays unsubscribed. The
// handler is found by name, which means "Toggle" without parameters has to stay registered in both
// follower classes.
template <class Follower> void FollowToggle(Follower* self)
{
    UIToggle* toggle = self->get_gameObject()->template GetComponent<UIToggle>();
    if (!ToggleLive(toggle))
        return;
    const tressel::Method* method = tressel::FindMethod(tressel::ClassOf<Follower>(), "Toggle", 0).method;
    EventDelegate::Add(toggle->onChange, EventDelegate::MakeHandler(self, method));
}
} // namespace

void UIToggle::Ctor() { ToggleCtor(this); }
GrowList<UIToggle*>* UIToggle::Registry() { return ToggleRegistry<UIToggle>(); }
UIToggle* UIToggle::GetActiveToggle(int32_t group) { return FindActiveToggle<UIToggle>(group); }
void UIToggle::set_value(bool state) { SetToggleValue(this, state); }
void UIToggle::Set(bool state) { SetToggle(this, state); }
void UIToggle::Start() { StartToggle(this); }
void UIToggle::OnDisable() { RemoveFromRegistry(this); }

void UIToggle::OnEnable()
{
    // While disabled, this toggle is missing from the registry, so a sibling can be switched on
    // without switching it off. Here it gives way to that sibling, using Set because set_value may
    // refuse to go off in a group. The search comes before Add, so that it looks at the others.
    if (started && group != 0 && isOn)
    {
        UIToggle* other = GetActiveToggle(group);
        if (other != nullptr && other != this)
            Set(false);
    }
    Registry()->Add(this);
}

void UIToggle::OnClick()
{
    // A disabled toggle ignores clicks; set_value is used so that the group rule applies to them.
    if (get_enabled())
        set_value(!get_value());
}

void UIToggleEx::Ctor() { ToggleCtor(this); }
GrowList<UIToggleEx*>* UIToggleEx::Registry() { return ToggleRegistry<UIToggleEx>(); }
UIToggleEx* UIToggleEx::GetActiveToggle(int32_t group) { return FindActiveToggle<UIToggleEx>(group); }
void UIToggleEx::set_value(bool state) { SetToggleValue(this, state); }
void UIToggleEx::Set(bool state) { SetToggle(this, state); }
void UIToggleEx::Start() { StartToggle(this); }
void UIToggleEx::OnDisable() { RemoveFromRegistry(this); }
void UIToggleEx::OnEnable() { Registry()->Add(this); }

void UIToggleEx::OnClick()
{
    if (get_enabled())
        set_value(!get_value());
}

void UIToggledComponents::Ctor()
{
    activate = tressel::NewList<MovraEngine::MovraBehaviour*>();
    deactivate = tressel::NewList<MovraEngine::MovraBehaviour*>();
}

void UIToggledComponents::Awake()
{
    AppendLegacyTarget(activate, deactivate, legacyTarget, legacyInverse);
    // Subscribing in Awake lets the follower receive the first state, which the toggle reports
    // from its Start.
    FollowToggle(this);
}

void UIToggledComponents::Toggle()
{
    // The state comes from the toggle being reported, so a call outside a UIToggle report does
    // nothing.
    if (!get_enabled() || UIToggle::current == nullptr)
        return;
    const bool state = UIToggle::current->get_value();
    for (int32_t i = 0; i < tressel::ListCount(activate); ++i)
        if (MovraEngine::MovraBehaviour* component = tressel::ListAt(activate, i); ToggleLive(component))
            component->set_enabled(state);
    // Runs second, so a component in both lists ends with the inverse state: disabled when the
    // toggle is on.
    for (int32_t i = 0; i < tressel::ListCount(deactivate); ++i)
        if (MovraEngine::MovraBehaviour* component = tressel::ListAt(deactivate, i); ToggleLive(component))
            component->set_enabled(!state);
}

void UIToggledObjects::Ctor()
{
    activate = tressel::NewList<MovraEngine::GameObject*>();
    deactivate = tressel::NewList<MovraEngine::GameObject*>();
}

void UIToggledObjects::Awake()
{
    AppendLegacyTarget(activate, deactivate, legacyTarget, legacyInverse);
    FollowToggle(this);
}

void UIToggledObjects::Toggle()
{
    // Only ever run from a toggle's change report.
    if (UIToggle::current == nullptr)
        return;
    const bool state = UIToggle::current->get_value();
    // A disabled follower keeps its subscription, and this check is what stops it from acting on
    // reports.
    if (!get_enabled())
        return;
    for (int32_t i = 0; i < tressel::ListCount(activate); ++i)
        if (MovraEngine::GameObject* target = tressel::ListAt(activate, i); ToggleLive(target))
            XUITools::SetActiveTree(target, state);
    for (int32_t i = 0; i < tressel::ListCount(deactivate); ++i)
        if (MovraEngine::GameObject* target = tressel::ListAt(deactivate, i); ToggleLive(target))
            XUITools::SetActiveTree(target, !state);
}

namespace detail
{
// Gives other code something to call here: a linker may leave out a library's object file that
// nothing refers to, and the class registrations would go with it.
void LinkUIToggle()
{
    (void)s_UIToggle;
    (void)s_UIToggleEx;
    (void)s_UIToggledComponents;
    (void)s_UIToggledObjects;
}
} // namespace detail
} // namespace XUI
