/*
 * Turns input messages into animation plays and sounds, each component filtering the messages by
 * its own trigger code. The function pointers at the top supply the input state, and a null one
 * yields a neutral answer. For animations, a handler checks its trigger and calls Play, which
 * picks a direction, starts an ActiveAnimation and hooks OnFinished to it; OnFinished then runs
 * the component's own callbacks. For sounds, hover and press handlers share isOver to drop
 * repeated states before they reach Play. Static ClassDef objects register both classes under the
 * names by which messages find their handlers.
 */
#include "game/ui-toolkit/UIPlayTriggers.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/ListOps.h"

namespace XUI
{
// Non-null only while OnFinished runs its callbacks, which can read it to learn which component
// finished. It doubles as the guard against nested runs.
UIPlayAnimation* UIPlayAnimation::current = nullptr;

// All of these start null and each use below tests for that first, so a component can receive
// messages before anything is installed.
bool (*TriggerInput::isPointedAt)(MovraEngine::GameObject*) = nullptr;
MovraEngine::GameObject* (*TriggerInput::hoveredObject)() = nullptr;
bool (*TriggerInput::hasTouch)() = nullptr;
MovraEngine::GameObject* (*TriggerInput::touchPressed)() = nullptr;
MovraEngine::GameObject* (*TriggerInput::touchCurrent)() = nullptr;
MovraEngine::GameObject* (*TriggerInput::touchDragged)() = nullptr;
MovraEngine::GameObject* (*TriggerInput::selectedObject)() = nullptr;
void (*TriggerInput::clearSelection)() = nullptr;
EventDelegate::List* (*TriggerInput::toggleChangeList)(MovraEngine::GameObject*) = nullptr;
int32_t (*TriggerInput::reportingToggleValue)() = nullptr;

void TriggerInput::WatchToggle(MovraEngine::MovraBehaviour* target, const char* method)
{
    if (toggleChangeList == nullptr)
        return;
    if (EventDelegate::List* list = toggleChangeList(target->get_gameObject()))
        EventDelegate::Add(list, EventDelegate::New(target, tressel::NewString(method)));
}

// Builds a new delegate instead of keeping the one WatchToggle added, so removal depends on target
// and method name matching. Both calls must pass the same pair.
void TriggerInput::UnwatchToggle(MovraEngine::MovraBehaviour* target, const char* method)
{
    if (toggleChangeList == nullptr)
        return;
    if (EventDelegate::List* list = toggleChangeList(target->get_gameObject()))
        EventDelegate::Remove(list, EventDelegate::New(target, tressel::NewString(method)));
}

// Value 1 means on and 0 means off. Trigger 9 with value 0 fires and returns 0, while trigger 9
// with value 1 returns -1, so callers must test for >= 0 and not for non-zero.
int32_t TriggerInput::ToggleTriggerValue(int32_t trigger)
{
    const int32_t value = reportingToggleValue != nullptr ? reportingToggleValue() : -1;
    if (value < 0)
        return -1;
    const bool fires = trigger == kTriggerOnActivate || (trigger == kTriggerOnActivateTrue && value == 1) ||
                       (trigger == kTriggerOnActivateFalse && value == 0);
    return fires ? value : -1;
}
int32_t (*TriggerInput::controlScheme)() = nullptr;
bool (*TriggerInput::buttonOf)(MovraEngine::GameObject*, bool&, bool&) = nullptr;

namespace
{
// The strings are the names by which messages and scripts reach the members, so renaming a C++
// method must leave its string unchanged.
tressel::ClassDef<UIPlayAnimation, MovraEngine::MovraBehaviour> s_UIPlayAnimation(
    kToolkitImage, kToolkitNamespace, "UIPlayAnimation",
    [](tressel::ClassBuilder<UIPlayAnimation>& c)
    {
        c.Constructor<&UIPlayAnimation::Ctor>();
        c.StaticField("current", &UIPlayAnimation::current);
        c.Field("target", &UIPlayAnimation::target);
        c.Field("animator", &UIPlayAnimation::animator);
        c.Field("clipName", &UIPlayAnimation::clipName);
        c.Field("trigger", &UIPlayAnimation::trigger);
        c.Field("playDirection", &UIPlayAnimation::playDirection);
        c.Field("resetOnPlay", &UIPlayAnimation::resetOnPlay);
        c.Field("clearSelection", &UIPlayAnimation::clearSelection);
        c.Field("ifDisabledOnPlay", &UIPlayAnimation::ifDisabledOnPlay);
        c.Field("disableWhenFinished", &UIPlayAnimation::disableWhenFinished);
        c.Field("onFinished", &UIPlayAnimation::onFinished);
        c.Field("eventReceiver", &UIPlayAnimation::eventReceiver);
        c.Field("callWhenFinished", &UIPlayAnimation::callWhenFinished);
        c.Field("started", &UIPlayAnimation::started, tressel::kFieldPrivate);
        c.Field("activated", &UIPlayAnimation::activated, tressel::kFieldPrivate);
        c.Field("dragHighlight", &UIPlayAnimation::dragHighlight, tressel::kFieldPrivate);
        c.Method<&UIPlayAnimation::get_dualState>("get_dualState");
        // The casts select one overload each; both share the name Play and differ in parameter
        // count.
        c.Method<static_cast<void (UIPlayAnimation::*)(bool)>(&UIPlayAnimation::Play)>("Play");
        c.Method<static_cast<void (UIPlayAnimation::*)(bool, bool)>(&UIPlayAnimation::Play)>("Play");
        c.Method<&UIPlayAnimation::OnFinished>("OnFinished", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnDoubleClick>("OnDoubleClick", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnToggle>("OnToggle", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnDragOver>("OnDragOver", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnDragOut>("OnDragOut", MovraEngine::kPrivateMethod);
        c.Method<&UIPlayAnimation::OnDrop>("OnDrop", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIPlaySound, MovraEngine::MovraBehaviour> s_UIPlaySound(
    kToolkitImage, kToolkitNamespace, "UIPlaySound",
    [](tressel::ClassBuilder<UIPlaySound>& c)
    {
        c.Constructor<&UIPlaySound::Ctor>();
        c.Field("audioClip", &UIPlaySound::audioClip);
        c.Field("trigger", &UIPlaySound::trigger);
        c.Field("isOver", &UIPlaySound::isOver, tressel::kFieldPrivate);
        c.Field("volume", &UIPlaySound::volume);
        c.Field("pitch", &UIPlaySound::pitch);
        c.Method<&UIPlaySound::get_canPlay>("get_canPlay");
        c.Method<&UIPlaySound::Play>("Play");
        // The C++ names carry a Message suffix, but the engine's messages are OnEnable and
        // OnDisable, so those are the names registered.
        c.Method<&UIPlaySound::OnEnableMessage>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIPlaySound::OnDisableMessage>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIPlaySound::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIPlaySound::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIPlaySound::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIPlaySound::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
    });

bool TriggerLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Testing a first means that two nulls do not count as the same object. A query that finds nothing
// therefore never matches.
bool SameObject(MovraEngine::GameObject* a, MovraEngine::GameObject* b)
{
    return TriggerLive(a) && MovraEngine::Object::op_Equality(a, b);
}

// A missing query gives null, which SameObject then turns into false.
MovraEngine::GameObject* Ask(MovraEngine::GameObject* (*query)()) { return query != nullptr ? query() : nullptr; }
} // namespace

// --- UIPlayAnimation ---

void UIPlayAnimation::Ctor()
{
    playDirection = 1;
    onFinished = tressel::NewList<EventDelegate*>();
}

// Copies the button's drag highlight setting once, so a later change on the button does not reach
// dragHighlight.
void UIPlayAnimation::Awake()
{
    bool buttonEnabled = false;
    bool buttonHighlight = false;
    if (TriggerInput::buttonOf != nullptr && TriggerInput::buttonOf(get_gameObject(), buttonEnabled, buttonHighlight))
        dragHighlight = buttonHighlight;
    // The receiver and method name are an alternative to the delegate list. When both are set up,
    // the list wins and the pair is cleared, so one finish is not reported twice.
    if (TriggerLive(eventReceiver) && EventDelegate::AnyValid(onFinished))
    {
        eventReceiver = nullptr;
        callWhenFinished = nullptr;
    }
}

// Finds something to play when neither field was assigned. An Animator among the children is tried
// first, and a legacy Animation is searched for only if no live animator results.
void UIPlayAnimation::Start()
{
    started = true;
    if (!TriggerLive(target) && !TriggerLive(animator))
        animator = GetComponentInChildren<MovraEngine::Animator>();
    if (TriggerLive(animator))
    {
        // The trigger drives the animator.
        if (animator->get_enabled())
            animator->set_enabled(false);
        // With a live animator the legacy target is neither searched for nor switched off.
        return;
    }
    if (!TriggerLive(target))
        target = GetComponentInChildren<MovraEngine::Animation>();
    if (TriggerLive(target) && target->get_enabled())
        target->set_enabled(false);
}

void UIPlayAnimation::OnEnable()
{
    // Before Start has run there is no state to correct. On a later enable this brings the
    // animation back in step: if the object was disabled while hovered and the pointer has since
    // left, OnHover(false) plays a hover trigger in reverse.
    if (started)
        OnHover(TriggerInput::isPointedAt != nullptr && TriggerInput::isPointedAt(get_gameObject()));
    // Sets activated from the current touch without playing anything, so the next two-state
    // message is compared with the touch as it stands now. Only the press and hover triggers, in
    // their both-ways and true-only forms, are covered.
    if (TriggerInput::hasTouch != nullptr && TriggerInput::hasTouch())
    {
        if (trigger == kTriggerOnPress || trigger == kTriggerOnPressTrue)
            activated = SameObject(Ask(TriggerInput::touchPressed), get_gameObject());
        else if (trigger == kTriggerOnHover || trigger == kTriggerOnHoverTrue)
            activated = SameObject(Ask(TriggerInput::touchCurrent), get_gameObject());
    }
    // Paired with the removal in OnDisable, so a disabled component does not stay on the toggle's
    // change list.
    TriggerInput::WatchToggle(this, "OnToggle");
}

void UIPlayAnimation::OnDisable() { TriggerInput::UnwatchToggle(this, "OnToggle"); }

// Starts the animation forward or backward. With onlyIfDifferent, activated remembers the last
// requested state and a repeat is ignored: Play(true, true) twice starts one animation, and
// Play(false, true) then reverses it. Without it, every call plays and activated is left as it
// was.
void UIPlayAnimation::Play(bool forward, bool onlyIfDifferent)
{
    if (!TriggerLive(target) && !TriggerLive(animator))
        return;
    if (onlyIfDifferent)
    {
        if (activated == forward)
            return;
        // Recorded before the animation starts, so the new state stands even if
        // ActiveAnimation::Play returns nothing below.
        activated = forward;
    }
    // Clears the selection only if this very object holds it; a selection elsewhere is left alone.
    if (clearSelection && SameObject(Ask(TriggerInput::selectedObject), get_gameObject()) &&
        TriggerInput::clearSelection != nullptr)
        TriggerInput::clearSelection();
    // Going backward flips the configured direction. With playDirection 1 a false state gives -1,
    // with playDirection -1 it gives 1, and 0 stays 0 both ways.
    const int32_t direction = forward ? playDirection : -playDirection;
    // The legacy target takes precedence when both are live; the early return above ensures that
    // at least one of them is.
    ActiveAnimation* animation =
        TriggerLive(target) ? ActiveAnimation::Play(target, clipName, direction, ifDisabledOnPlay, disableWhenFinished)
                            : ActiveAnimation::Play(animator, clipName, direction, ifDisabledOnPlay, disableWhenFinished);
    if (!TriggerLive(animation))
        return;
    if (resetOnPlay)
        animation->Reset();
    // Looked up by its registered name with zero parameters, so the registration of OnFinished
    // must stay in place for the handler to be made.
    const tressel::Method* method =
        tressel::FindMethod(tressel::ClassOf<UIPlayAnimation>(), "OnFinished", 0).method;
    for (int32_t i = 0; onFinished != nullptr && i < onFinished->size; ++i)
        EventDelegate::Add(animation->onFinished, EventDelegate::MakeHandler(this, method), true);
}

// Runs the delegate list first, then sends the message to the receiver if there is one.
void UIPlayAnimation::OnFinished()
{
    // The guard is static, so while one component's callbacks run, a finish reported by any other
    // UIPlayAnimation returns here without running its own.
    if (current != nullptr)
        return;
    current = this;
    try
    {
        EventDelegate::RunList(onFinished);
        if (TriggerLive(eventReceiver) && callWhenFinished != nullptr && callWhenFinished->length > 0)
            eventReceiver->SendMessage(callWhenFinished, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
        // The receiver is dropped after one finish, so later finishes run only the delegate list.
        eventReceiver = nullptr;
    }
    catch (...)
    {
        // Without this reset, an exception from a callback would leave the guard set and block
        // every later finish.
        current = nullptr;
        throw;
    }
    current = nullptr;
}

// The hover state also becomes the play direction. Trigger 1 plays forward on entry and backward
// on exit, each once per change; trigger 4 reacts to the exit alone and plays it backward, since
// Play receives false.
void UIPlayAnimation::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (trigger == kTriggerOnHover || (trigger == kTriggerOnHoverTrue && isOver) ||
        (trigger == kTriggerOnHoverFalse && !isOver))
        Play(isOver, get_dualState());
}

void UIPlayAnimation::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (trigger == kTriggerOnPress || (trigger == kTriggerOnPressTrue && isPressed) ||
        (trigger == kTriggerOnPressFalse && !isPressed))
        Play(isPressed, get_dualState());
}

// Passes false for onlyIfDifferent because a click has no opposite state to wait for; each click
// plays again.
void UIPlayAnimation::OnClick()
{
    if (get_enabled() && trigger == kTriggerOnClick)
        Play(true, false);
}

void UIPlayAnimation::OnDoubleClick()
{
    if (get_enabled() && trigger == kTriggerOnDoubleClick)
        Play(true, false);
}

// A disabled component is treated like a trigger that does not fire. For example, trigger 7 with
// the toggle switched off yields 0, so the animation plays backward.
void UIPlayAnimation::OnToggle()
{
    const int32_t value = get_enabled() ? TriggerInput::ToggleTriggerValue(trigger) : -1;
    if (value >= 0)
        Play(value == 1, get_dualState());
}

void UIPlayAnimation::OnSelect(bool isSelected)
{
    if (!get_enabled())
        return;
    if (trigger == kTriggerOnSelect || (trigger == kTriggerOnSelectTrue && isSelected) ||
        (trigger == kTriggerOnSelectFalse && !isSelected))
        Play(isSelected, get_dualState());
}

// Drag messages matter only to the two-state triggers, press and hover, as only those have a state
// to restore when the drag leaves.
void UIPlayAnimation::OnDragOver(MovraEngine::GameObject*)
{
    if (!get_enabled() || !get_dualState())
        return;
    // Plays forward when the dragged object is this one coming back over itself. An object dragged
    // in from elsewhere counts only with a press trigger and drag highlight on.
    if (SameObject(Ask(TriggerInput::touchDragged), get_gameObject()) ||
        (dragHighlight && trigger == kTriggerOnPress))
        Play(true, true);
}

void UIPlayAnimation::OnDragOut(MovraEngine::GameObject*)
{
    if (!get_enabled() || !get_dualState())
        return;
    // If the pointer is still over this object the drag has not really left, so the forward state
    // is kept.
    if (!SameObject(Ask(TriggerInput::hoveredObject), get_gameObject()))
        Play(false, true);
}

// Ends the highlight that OnDragOver may have started for a foreign object. Dropping the object on
// itself is left out.
void UIPlayAnimation::OnDrop(MovraEngine::GameObject*)
{
    if (!get_enabled() || trigger != kTriggerOnPress)
        return;
    if (!SameObject(Ask(TriggerInput::touchDragged), get_gameObject()))
        Play(false, true);
}

// --- UIPlaySound ---

void UIPlaySound::Ctor()
{
    volume = 1.0f;
    pitch = 1.0f;
}

// False when the component is disabled or its button is; an object with no button can play.
bool UIPlaySound::get_canPlay()
{
    if (!get_enabled())
        return false;
    bool buttonEnabled = true;
    bool buttonHighlight = false;
    return TriggerInput::buttonOf == nullptr || !TriggerInput::buttonOf(get_gameObject(), buttonEnabled, buttonHighlight) ||
           buttonEnabled;
}

void UIPlaySound::Play() { XUITools::PlaySound(audioClip, volume, pitch); }

// Plays without asking get_canPlay, so a disabled button on the object does not silence it.
void UIPlaySound::OnEnableMessage()
{
    if (trigger == kSoundOnEnable)
        Play();
}

void UIPlaySound::OnDisableMessage()
{
    if (trigger == kSoundOnDisable)
        Play();
}

// For the mouse-over trigger, isOver filters repeats. Messages true, true, false, true give two
// sounds: the second is dropped, the third only resets the state, and the fourth plays again.
void UIPlaySound::OnHover(bool over)
{
    if (trigger == kSoundOnMouseOver)
    {
        if (isOver == over)
            return;
        // Updated ahead of the get_canPlay test, so an entry that could not sound still counts,
        // and the pointer must leave before the next one plays.
        isOver = over;
    }
    if (get_canPlay() && trigger == (over ? kSoundOnMouseOver : kSoundOnMouseOut))
        Play();
}

// Uses isOver to hold the pressed state when the trigger is press. The release trigger has no such
// filter and sounds on each release message.
void UIPlaySound::OnPress(bool pressed)
{
    if (trigger == kSoundOnPress)
    {
        if (isOver == pressed)
            return;
        isOver = pressed;
    }
    if (get_canPlay() && trigger == (pressed ? kSoundOnPress : kSoundOnRelease))
        Play();
}

void UIPlaySound::OnClick()
{
    if (get_canPlay() && trigger == kSoundOnClick)
        Play();
}

void UIPlaySound::OnSelect(bool selected)
{
    // The controller scheme is 2.
    const int32_t scheme = TriggerInput::controlScheme != nullptr ? TriggerInput::controlScheme() : 0;
    // Gaining selection counts as hover only under the controller scheme, while losing it is
    // passed on under any scheme. With no scheme query installed the value is 0, so only the loss
    // passes.
    if (get_canPlay() && (!selected || scheme == 2))
        OnHover(selected);
}

namespace detail
{
// Gives other code a symbol to call, so that a static library link keeps this object file and its
// registrations.
void LinkPlayTriggers()
{
    (void)s_UIPlayAnimation;
    (void)s_UIPlaySound;
}
} // namespace detail
} // namespace XUI
