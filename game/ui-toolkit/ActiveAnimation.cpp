/*
 * Plays a legacy animation or an animator state forwards or backwards and moves it on by hand, by
 * the seconds UIRealTimeClock reports. A static Play gets the component from Prepare, stores the
 * target and calls PlayInstance, which fixes the direction (1 forwards, -1 backwards) and the
 * starting point. Update then advances the time until the end for that direction, and Report
 * switches the component off, runs the callbacks and may deactivate the object. When both kinds of
 * target are set, the legacy one is used.
 */
#include "game/ui-toolkit/ActiveAnimation.h"

#include <cmath>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/Object.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"

namespace XUI
{
ActiveAnimation* ActiveAnimation::current = nullptr;
void (*ActiveAnimation::refreshPanels)(MovraEngine::GameObject*) = nullptr;

namespace
{
tressel::ClassDef<ActiveAnimation, MovraEngine::MovraBehaviour> s_ActiveAnimation(
    kToolkitImage, kToolkitNamespace, "ActiveAnimation",
    [](tressel::ClassBuilder<ActiveAnimation>& c)
    {
        c.Constructor<&ActiveAnimation::Ctor>();
        c.StaticField("current", &ActiveAnimation::current);
        c.Field("onFinished", &ActiveAnimation::onFinished);
        c.Field("finishReceiver", &ActiveAnimation::finishReceiver);
        c.Field("finishMessage", &ActiveAnimation::finishMessage);
        c.Field("animation", &ActiveAnimation::animation, tressel::kFieldPrivate);
        c.Field("lastDirection", &ActiveAnimation::lastDirection, tressel::kFieldPrivate);
        c.Field("disableDirection", &ActiveAnimation::disableDirection, tressel::kFieldPrivate);
        c.Field("notifyPending", &ActiveAnimation::notifyPending, tressel::kFieldPrivate);
        c.Field("animator", &ActiveAnimation::animator, tressel::kFieldPrivate);
        c.Field("clipName", &ActiveAnimation::clipName, tressel::kFieldPrivate);
        c.Method<static_cast<ActiveAnimation* (*)(MovraEngine::Animation*, tressel::String*, int32_t, int32_t,
                                                  int32_t)>(&ActiveAnimation::Play)>("Play");
        c.Method<static_cast<ActiveAnimation* (*)(MovraEngine::Animation*, tressel::String*, int32_t)>(
            &ActiveAnimation::Play)>("Play");
        c.Method<static_cast<ActiveAnimation* (*)(MovraEngine::Animation*, int32_t)>(&ActiveAnimation::Play)>("Play");
        c.Method<static_cast<ActiveAnimation* (*)(MovraEngine::Animator*, tressel::String*, int32_t, int32_t,
                                                  int32_t)>(&ActiveAnimation::Play)>("Play");
        c.Method<&ActiveAnimation::get_playbackTime>("get_playbackTime");
        c.Method<&ActiveAnimation::get_isPlaying>("get_isPlaying");
        c.Method<&ActiveAnimation::Finish>("Finish");
        c.Method<&ActiveAnimation::Reset>("Reset");
        c.Method<&ActiveAnimation::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&ActiveAnimation::Update>("Update", MovraEngine::kPrivateMethod);
    });

bool ActiveLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

std::string ClipText(tressel::String* clip) { return clip != nullptr ? tressel::StringToUtf8(clip) : std::string(); }
} // namespace

void ActiveAnimation::Ctor() { onFinished = tressel::NewList<EventDelegate*>(); }

::Animation* ActiveAnimation::Native()
{
    // The native object is looked up by ID on each call instead of being kept. PlayInstance and
    // Update read nullptr as no legacy animation and turn to the animator.
    if (!ActiveLive(animation))
        return nullptr;
    return dynamic_cast<::Animation*>(FindObjectByInstanceId(animation->GetInstanceID()));
}

// Steps 1 and 2 of a play: the target's object made active when asked (else none), and its
// component, added when missing.
ActiveAnimation* ActiveAnimation::Prepare(MovraEngine::Component* target, int32_t enableCondition)
{
    if (!ActiveLive(target))
        return nullptr;
    MovraEngine::GameObject* owner = target->get_gameObject();
    if (!XUITools::GetActive(owner))
    {
        // Only 1 lets a play wake an inactive object; with other values nothing is played and Play
        // returns nullptr.
        if (enableCondition != 1)
            return nullptr;
        XUITools::SetActiveTree(owner, true);
        // The panels below are brought up to date now, so no frame shows them stale.
        if (refreshPanels != nullptr)
            refreshPanels(owner);
    }
    ActiveAnimation* active = owner->GetComponent<ActiveAnimation>();
    if (!ActiveLive(active))
        active = owner->AddComponent<ActiveAnimation>();
    if (!ActiveLive(active))
        return nullptr;
    // Callbacks left from an earlier play are dropped, so a caller must add its own after Play
    // returns. finishReceiver and finishMessage stay.
    if (active->onFinished != nullptr)
        tressel::ListClear(active->onFinished);
    else
        active->onFinished = tressel::NewList<EventDelegate*>();
    return active;
}

ActiveAnimation* ActiveAnimation::Play(MovraEngine::Animation* target, tressel::String* clip, int32_t direction,
                                       int32_t enableCondition, int32_t disableCondition)
{
    ActiveAnimation* active = Prepare(target, enableCondition);
    if (active == nullptr)
        return nullptr;
    // The target must be stored first: PlayInstance finds the native animation through this field.
    active->animation = target;
    active->disableDirection = disableCondition;
    active->PlayInstance(clip, direction);
    if (::Animation* native = active->Native())
        native->Sample();
    return active;
}

ActiveAnimation* ActiveAnimation::Play(MovraEngine::Animator* target, tressel::String* stateName, int32_t direction,
                                       int32_t enableCondition, int32_t disableCondition)
{
    ActiveAnimation* active = Prepare(target, enableCondition);
    if (active == nullptr)
        return nullptr;
    active->animator = target;
    active->disableDirection = disableCondition;
    active->PlayInstance(stateName, direction);
    // A step of zero seconds moves no time but lets the animator evaluate the state just
    // requested.
    if (ActiveLive(active->animator))
        active->animator->Update(0.0f);
    return active;
}

// Covers the animator's layer 0 alone and reads 0 without an animator. The clamp matters to
// get_isPlaying, which compares with exactly 0 and 1: a normalized time of 1.25 becomes 1 and
// counts as ended.
float ActiveAnimation::get_playbackTime()
{
    if (!ActiveLive(animator))
        return 0.0f;
    const float time = animator->GetCurrentAnimatorStateInfo(0).get_normalizedTime();
    return time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
}

void ActiveAnimation::PlayInstance(tressel::String* clip, int32_t direction)
{
    // 0 asks for a turn: after a forward play it gives -1, otherwise 1.
    if (direction == 0)
        direction = lastDirection == 1 ? -1 : 1;
    ::Animation* native = Native();
    if (native == nullptr)
    {
        if (!ActiveLive(animator))
            return;
        // The same state again while it plays only changes the direction.
        if (get_enabled() && get_isPlaying() && ClipText(clipName) == ClipText(clip))
        {
            lastDirection = direction;
            return;
        }
        set_enabled(true);
        notifyPending = true;
        lastDirection = direction;
        clipName = clip;
        animator->Play(clip, 0, direction > 0 ? 0.0f : 1.0f);
        return;
    }
    set_enabled(true);
    // This component advances the animation by hand.
    native->SetEnabled(false);
    const std::string name = ClipText(clip);
    if (name.empty())
    {
        if (!native->IsPlaying())
            native->PlayDefault(kStopSameLayer);
    }
    else if (!native->IsPlayingState(name))
        native->Play(name, kStopSameLayer);
    for (int i = 0; i < native->GetStateCount(); ++i)
    {
        AnimationState* state = native->GetStateAtIndex(i);
        if (state == nullptr || (!name.empty() && state->GetName() != name))
            continue;
        // fabs removes the sign left by the last play, so a speed of -2 played forwards becomes 2.
        state->SetSpeed(std::fabs(state->GetSpeed()) * static_cast<float>(direction));
        // Only a state resting at the wrong end is moved to its start. One caught midway keeps its
        // time, so a clip reversed at 0.3 s runs back for 0.3 s at speed 1. The exact comparison
        // works since Update stops states exactly at 0 or at their length.
        if (direction < 0 && state->GetTime() == 0.0)
            state->SetTime(state->GetLength());
        else if (direction > 0 && state->GetTime() == state->GetLength())
            state->SetTime(0.0f);
    }
    lastDirection = direction;
    notifyPending = true;
    native->Sample();
}

// Playing means not yet at the end for the last direction: a state the engine still lists as
// playing doesn't count once its time has reached that end.
bool ActiveAnimation::get_isPlaying()
{
    ::Animation* native = Native();
    if (native == nullptr)
    {
        if (!ActiveLive(animator))
            return false;
        return lastDirection == -1 ? get_playbackTime() != 0.0f : get_playbackTime() != 1.0f;
    }
    for (int i = 0; i < native->GetStateCount(); ++i)
    {
        AnimationState* state = native->GetStateAtIndex(i);
        if (state == nullptr || !native->IsPlayingState(state->GetName()))
            continue;
        if (lastDirection == 1 && state->GetTime() < state->GetLength())
            return true;
        if (lastDirection == -1 && state->GetTime() > 0.0)
            return true;
        if (lastDirection == 0)
            return true;
    }
    return false;
}

// Jumps to the end for the last direction but reports nothing itself: while the component is
// enabled, the next Update with time to move finds the end reached and calls Report.
void ActiveAnimation::Finish()
{
    if (::Animation* native = Native())
    {
        for (int i = 0; i < native->GetStateCount(); ++i)
            if (AnimationState* state = native->GetStateAtIndex(i))
                state->SetTime(lastDirection == -1 ? 0.0f : state->GetLength());
    }
    else if (ActiveLive(animator))
        animator->Play(clipName, 0, lastDirection == 1 ? 1.0f : 0.0f);
}

// The mirror of Finish: back to the start for the last direction. Neither the enabled flag nor
// notifyPending changes, so a play that has ended isn't restarted by this.
void ActiveAnimation::Reset()
{
    if (::Animation* native = Native())
    {
        for (int i = 0; i < native->GetStateCount(); ++i)
            if (AnimationState* state = native->GetStateAtIndex(i))
                state->SetTime(lastDirection == -1 ? state->GetLength() : 0.0f);
    }
    else if (ActiveLive(animator))
        animator->Play(clipName, 0, lastDirection == -1 ? 1.0f : 0.0f);
}

void ActiveAnimation::Start()
{
    // Report would call both the delegates and the receiver, so a valid delegate in the list makes
    // the receiver give way.
    if (ActiveLive(finishReceiver) && EventDelegate::AnyValid(onFinished))
    {
        finishReceiver = nullptr;
        finishMessage = nullptr;
    }
}

void ActiveAnimation::Update()
{
    const float dt = UIRealTimeClock::get_deltaTime();
    // Without this return a backward play could end at once: a movement of -0.0 isn't below zero,
    // so a state at its full length would take the forward branch and count as finished.
    if (dt == 0.0f)
        return;
    ::Animation* native = Native();
    // The legacy animation comes first, as in the play and the playing test: advancing the
    // animator instead when both are set would leave the play running forever, never reported.
    if (native == nullptr && ActiveLive(animator))
    {
        animator->Update(lastDirection == -1 ? -dt : dt);
        if (get_isPlaying())
            return;
        animator->set_enabled(false);
        Report();
        return;
    }
    if (native == nullptr)
    {
        // Neither target is left, so the component stops without running the callbacks.
        set_enabled(false);
        return;
    }
    bool playing = false;
    for (int i = 0; i < native->GetStateCount(); ++i)
    {
        AnimationState* state = native->GetStateAtIndex(i);
        if (state == nullptr || !native->IsPlayingState(state->GetName()))
            continue;
        // The sign of the speed gives the way: speed -2 and 0.02 s move by -0.04, so a state at
        // 0.03 passes 0, is set to 0 and no longer counts as playing.
        const float movement = state->GetSpeed() * dt;
        const float time = static_cast<float>(state->GetTime()) + movement;
        state->SetTime(time);
        if (movement < 0.0f)
        {
            if (time > 0.0f)
                playing = true;
            else
                state->SetTime(0.0f);
        }
        else if (time < state->GetLength())
            playing = true;
        else
            state->SetTime(state->GetLength());
    }
    // PlayInstance disabled the native component, so this call applies the pose; it comes before
    // Report so that callbacks meet the final one.
    native->Sample();
    if (playing)
        return;
    Report();
}

void ActiveAnimation::Report()
{
    // Component and flag are switched off before the callbacks, because a callback may start a new
    // play, which turns both on again; the other order would stop that play.
    set_enabled(false);
    if (!notifyPending)
        return;
    notifyPending = false;
    // current also guards against nesting: while one component's callbacks run, another Report
    // skips this block.
    if (current == nullptr)
    {
        current = this;
        try
        {
            EventDelegate::RunList(onFinished);
            if (ActiveLive(finishReceiver) && finishMessage != nullptr && finishMessage->length > 0)
                finishReceiver->SendMessage(finishMessage, nullptr,
                                            MovraEngine::SendMessageOptions::DontRequireReceiver);
        }
        catch (...)
        {
            // Were current left set after an exception, later reports would skip their callbacks.
            current = nullptr;
            throw;
        }
        current = nullptr;
    }
    // 0 keeps the object active; 1 deactivates it after a forward play, -1 after a backward one.
    if (disableDirection != 0 && lastDirection == disableDirection)
        XUITools::SetActiveTree(get_gameObject(), false);
}

namespace detail
{
void LinkActiveAnimation() { (void)s_ActiveAnimation; }
} // namespace detail
} // namespace XUI
