/*
 * Turns input messages, toggle changes and enable events into plays of one group of tweens on a
 * target object, and reports when that batch has finished. The input handlers filter by trigger
 * and end in Play, which collects the tweens, counts those it starts in activeCount and hooks
 * OnFinished to each as a one-shot callback. OnFinished counts back down and runs the finish
 * callbacks at zero. Separately, Update polls the array Play left in tweens and may deactivate the
 * target once they have stopped.
 */
#include "game/ui-widgets/tweens/UIPlayTween.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"

namespace XUI
{
// Set while OnFinished runs callbacks; being static, it holds back the reports of other instances
// during that time.
UIPlayTween* UIPlayTween::current = nullptr;

namespace
{
tressel::ClassDef<UIPlayTween, MovraEngine::MovraBehaviour> s_UIPlayTween(
    kToolkitImage, kToolkitNamespace, "UIPlayTween",
    [](tressel::ClassBuilder<UIPlayTween>& c)
    {
        c.Constructor<&UIPlayTween::Ctor>();
        c.StaticField("current", &UIPlayTween::current);
        c.Field("tweenTarget", &UIPlayTween::tweenTarget);
        c.Field("tweenGroup", &UIPlayTween::tweenGroup);
        c.Field("trigger", &UIPlayTween::trigger);
        c.Field("playDirection", &UIPlayTween::playDirection);
        c.Field("resetOnPlay", &UIPlayTween::resetOnPlay);
        c.Field("resetIfDisabled", &UIPlayTween::resetIfDisabled);
        c.Field("ifDisabledOnPlay", &UIPlayTween::ifDisabledOnPlay);
        c.Field("disableWhenFinished", &UIPlayTween::disableWhenFinished);
        c.Field("includeChildren", &UIPlayTween::includeChildren);
        c.Field("onFinished", &UIPlayTween::onFinished);
        c.Field("eventReceiver", &UIPlayTween::eventReceiver);
        c.Field("callWhenFinished", &UIPlayTween::callWhenFinished);
        c.Field("tweens", &UIPlayTween::tweens, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("started", &UIPlayTween::started, tressel::kFieldPrivate);
        c.Field("activeCount", &UIPlayTween::activeCount, tressel::kFieldPrivate);
        c.Field("activated", &UIPlayTween::activated, tressel::kFieldPrivate);
        c.Method<&UIPlayTween::Play>("Play");
        c.Method<&UIPlayTween::ResetAndPlayForward>("ResetAndPlayForward");
        // Play looks this method up by name with zero parameters, so the registered name and the
        // signature have to stay in step with that lookup.
        c.Method<&UIPlayTween::OnFinished>("OnFinished", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnDoubleClick>("OnDoubleClick", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnToggle>("OnToggle", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayTween::OnDragOut>("OnDragOut", MovraEngine::kPrivateMethod);
    });

bool PlayLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

bool PlaySame(MovraEngine::GameObject* a, MovraEngine::GameObject* b)
{
    // The live test comes first, so having no touched object gives false rather than a comparison
    // against null.
    return PlayLive(a) && MovraEngine::Object::op_Equality(a, b);
}
} // namespace

void UIPlayTween::Ctor()
{
    playDirection = 1;
    onFinished = tressel::NewList<EventDelegate*>();
}

void UIPlayTween::Awake()
{
    // With a live receiver and a valid delegate both set, the delegates win and the receiver is
    // dropped, so one finish is not reported by both routes.
    if (PlayLive(eventReceiver) && EventDelegate::AnyValid(onFinished))
    {
        eventReceiver = nullptr;
        callWhenFinished = nullptr;
    }
}

void UIPlayTween::Start()
{
    // An OnEnable that comes before Start skips the hover replay because this flag is still false.
    started = true;
    if (!PlayLive(tweenTarget))
        tweenTarget = get_gameObject();
}

void UIPlayTween::OnEnable()
{
    // Brings hover tweens in line with the pointer after a re-enable. Without an isPointedAt hook
    // the object counts as not hovered, so OnHover gets false.
    if (started)
        OnHover(TriggerInput::isPointedAt != nullptr && TriggerInput::isPointedAt(get_gameObject()));
    // The touch hooks are optional function pointers, hence the null tests. Setting activated
    // without a Play lets OnDragOut run the tweens back if a touch already on this object leaves
    // it.
    if (TriggerInput::hasTouch != nullptr && TriggerInput::hasTouch())
    {
        if (trigger == kTriggerOnPress || trigger == kTriggerOnPressTrue)
            activated =
                TriggerInput::touchPressed != nullptr && PlaySame(TriggerInput::touchPressed(), get_gameObject());
        else if (trigger == kTriggerOnHover || trigger == kTriggerOnHoverTrue)
            activated =
                TriggerInput::touchCurrent != nullptr && PlaySame(TriggerInput::touchCurrent(), get_gameObject());
    }
    TriggerInput::WatchToggle(this, "OnToggle");
}

// Must name the same object and method as the WatchToggle call in OnEnable, so that the pair
// cancels out.
void UIPlayTween::OnDisable() { TriggerInput::UnwatchToggle(this, "OnToggle"); }

void UIPlayTween::Update()
{
    if (disableWhenFinished == 0 || tweens == nullptr)
        return;
    // Both flags start true, so a target whose tweens all belong to other groups is deactivated as
    // well.
    bool isFinished = true;
    bool properDirection = true;
    for (uint32_t i = 0; i < tweens->length; ++i)
    {
        UITweener* tween = tweens->Items()[i];
        if (!PlayLive(tween) || tween->group != tweenGroup)
            continue;
        if (tween->get_enabled())
        {
            isFinished = false;
            break;
        }
        // One stopped tween whose direction differs from disableWhenFinished is enough to keep the
        // target active.
        if (tween->get_direction() != disableWhenFinished)
            properDirection = false;
    }
    if (!isFinished)
        return;
    if (properDirection || tweens->length == 0)
        XUITools::SetActiveTree(tweenTarget, false);
    // Dropping the array ends the polling until the next Play fills it again.
    tweens = nullptr;
}

void UIPlayTween::Play(bool forward)
{
    activeCount = 0;
    MovraEngine::GameObject* go = PlayLive(tweenTarget) ? tweenTarget : get_gameObject();
    if (!XUITools::GetActive(go))
    {
        // Only the value 1 lets Play wake an inactive target; with any other value the call ends
        // here and starts nothing.
        if (ifDisabledOnPlay != 1)
            return;
        XUITools::SetActiveTree(go, true);
    }
    tweens = includeChildren ? go->GetComponentsInChildren<UITweener>(true) : go->GetComponents<UITweener>();
    if (tweens == nullptr || tweens->length == 0)
    {
        // With no tweens there is nothing to wait for, so the target goes inactive right away,
        // whichever direction disableWhenFinished asks for.
        if (disableWhenFinished != 0)
            XUITools::SetActiveTree(tweenTarget, false);
        return;
    }
    bool activatedHere = false;
    const tressel::Method* method = tressel::FindMethod(tressel::ClassOf<UIPlayTween>(), "OnFinished", 0).method;
    // With playDirection -1, a hover in (forward true) gives false here and the hover out gives
    // true. With 0 the result goes unused, since each tween toggles instead.
    const bool forwards = playDirection == -1 ? !forward : forward;
    for (uint32_t i = 0; i < tweens->length; ++i)
    {
        UITweener* tween = tweens->Items()[i];
        if (!PlayLive(tween) || tween->group != tweenGroup)
            continue;
        if (!activatedHere && !XUITools::GetActive(go))
        {
            activatedHere = true;
            XUITools::SetActiveTree(go, true);
        }
        // Count and hook come before the tween starts, because UITweener::Play steps it at once
        // and may finish it, calling OnFinished, before returning.
        ++activeCount;
        EventDelegate::Add(tween->onFinished, EventDelegate::MakeHandler(this, method), true);
        if (playDirection == 0)
            tween->Toggle();
        else
        {
            // resetIfDisabled touches idle tweens only; one still running carries on from its
            // present factor, so a quick reversal does not jump.
            if (resetOnPlay || (resetIfDisabled && !tween->get_enabled()))
                tween->ResetToBeginning();
            tween->Play(forwards);
        }
    }
}

// Forces resetOnPlay for a single Play and then puts the configured value back. playDirection
// still applies: -1 runs the tweens in reverse, and 0 toggles them without reading the flag.
void UIPlayTween::ResetAndPlayForward()
{
    const bool kept = resetOnPlay;
    resetOnPlay = true;
    Play(true);
    resetOnPlay = kept;
}

void UIPlayTween::OnFinished()
{
    // The decrement runs even when current is set, so a finish nested in another report still
    // lowers the count but reports nothing.
    if (--activeCount != 0 || current != nullptr)
        return;
    current = this;
    try
    {
        EventDelegate::RunList(onFinished);
        if (PlayLive(eventReceiver) && callWhenFinished != nullptr && callWhenFinished->length > 0)
            eventReceiver->SendMessage(callWhenFinished, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
        // The receiver is messaged for one completed batch at most, while entries in onFinished
        // can serve later ones.
        eventReceiver = nullptr;
    }
    catch (...)
    {
        // Left set, the static would silence the finish reports of every UIPlayTween from here on.
        current = nullptr;
        throw;
    }
    current = nullptr;
}

void UIPlayTween::Handle(bool state)
{
    // Only the two-way triggers arm OnDragOut, and only on the "in" state; the True and False
    // variants leave activated false.
    activated = state && (trigger == kTriggerOnHover || trigger == kTriggerOnPress || trigger == kTriggerOnSelect);
    Play(state);
}

void UIPlayTween::OnHover(bool isOver)
{
    if (get_enabled() && (trigger == kTriggerOnHover || (trigger == kTriggerOnHoverTrue && isOver) ||
                          (trigger == kTriggerOnHoverFalse && !isOver)))
        Handle(isOver);
}

void UIPlayTween::OnPress(bool isPressed)
{
    if (get_enabled() && (trigger == kTriggerOnPress || (trigger == kTriggerOnPressTrue && isPressed) ||
                          (trigger == kTriggerOnPressFalse && !isPressed)))
        Handle(isPressed);
}

void UIPlayTween::OnClick()
{
    if (get_enabled() && trigger == kTriggerOnClick)
        Play(true);
}

void UIPlayTween::OnDoubleClick()
{
    if (get_enabled() && trigger == kTriggerOnDoubleClick)
        Play(true);
}

void UIPlayTween::OnToggle()
{
    // A negative value means this toggle change does not concern the trigger, or the component is
    // disabled; 1 plays forward and other values play in reverse.
    const int32_t value = get_enabled() ? TriggerInput::ToggleTriggerValue(trigger) : -1;
    if (value >= 0)
        Play(value == 1);
}

void UIPlayTween::OnSelect(bool isSelected)
{
    if (get_enabled() && (trigger == kTriggerOnSelect || (trigger == kTriggerOnSelectTrue && isSelected) ||
                          (trigger == kTriggerOnSelectFalse && !isSelected)))
        Handle(isSelected);
}

void UIPlayTween::OnDragOut(MovraEngine::GameObject*)
{
    if (get_enabled() && activated)
    {
        // Cleared first, so a second drag out without a new hover, press or select does not play
        // again.
        activated = false;
        Play(false);
    }
}

namespace detail
{
// Calling this from another source file makes a static-library link take in this object file, and
// with it the registration done by s_UIPlayTween.
void LinkUIPlayTween() { (void)s_UIPlayTween; }
} // namespace detail
} // namespace XUI
