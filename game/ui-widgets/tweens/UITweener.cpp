/*
 * Advances a factor between 0 and 1 over time and hands the eased result to the derived tween's
 * OnUpdate. Update is the engine-driven step: it waits out the delay, moves factor by the signed
 * amountPerSecond, wraps or ends it by style, and calls Sample, which applies Ease and then the
 * curve. A negative rate means running backward, so Play and Toggle steer by sign alone. When a
 * Once tween passes an end, Finish runs the callbacks under the static current, which all tweens
 * share.
 */
#include "game/ui-widgets/tweens/UITweener.h"

#include <algorithm>
#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
// Doubles as a lock: while it is set, Finish on any tween returns without running callbacks.
UITweener* UITweener::current = nullptr;

namespace
{
// Single-precision constants, so eased values match the documented tables bit for bit.
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

tressel::ClassDef<UITweener, MovraEngine::MovraBehaviour> s_UITweener(
    kToolkitImage, kToolkitNamespace, "UITweener",
    [](tressel::ClassBuilder<UITweener>& c)
    {
        c.StaticField("current", &UITweener::current);
        c.Field("easing", &UITweener::easing);
        c.Field("style", &UITweener::style);
        c.Field("curve", &UITweener::curve);
        c.Field("ignoreTimeScale", &UITweener::ignoreTimeScale);
        c.Field("delay", &UITweener::delay);
        c.Field("duration", &UITweener::duration);
        c.Field("steeperCurves", &UITweener::steeperCurves);
        c.Field("group", &UITweener::group);
        c.Field("onFinished", &UITweener::onFinished);
        c.Field("finishReceiver", &UITweener::finishReceiver);
        c.Field("finishMessage", &UITweener::finishMessage);
        c.Field("started", &UITweener::started, tressel::kFieldPrivate);
        c.Field("startTime", &UITweener::startTime, tressel::kFieldPrivate);
        c.Field("cachedDuration", &UITweener::cachedDuration, tressel::kFieldPrivate);
        c.Field("amountPerSecond", &UITweener::amountPerSecond, tressel::kFieldPrivate);
        c.Field("factor", &UITweener::factor, tressel::kFieldPrivate);
        c.Field("skipped", &UITweener::skipped, tressel::kFieldPrivate);
        // Non-null only while Finish is walking the callbacks, so there is nothing in it worth
        // saving.
        c.Field("running", &UITweener::running, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UITweener::get_amountPerDelta>("get_amountPerDelta");
        c.Method<&UITweener::set_amountPerDelta>("set_amountPerDelta");
        c.Method<&UITweener::get_tweenFactor>("get_tweenFactor");
        c.Method<&UITweener::set_tweenFactor>("set_tweenFactor");
        c.Method<&UITweener::get_direction>("get_direction");
        // Play has two overloads, so each cast picks one; the obsolete mark below goes to the one
        // without parameters, by its signature.
        c.Method<static_cast<void (UITweener::*)()>(&UITweener::Play)>("Play");
        c.Method<static_cast<void (UITweener::*)(bool)>(&UITweener::Play)>("Play");
        MovraEngine::DeclareObsolete(c.GetClass(), "Play()", "Use PlayForward() instead");
        c.Method<&UITweener::PlayForward>("PlayForward");
        c.Method<&UITweener::PlayReverse>("PlayReverse");
        c.Method<&UITweener::ResetToBeginning>("ResetToBeginning");
        c.Method<&UITweener::Toggle>("Toggle");
        c.Method<&UITweener::Sample>("Sample");
        c.Method<static_cast<void (UITweener::*)(EventDelegate*)>(&UITweener::SetOnFinished)>("SetOnFinished");
        c.Method<static_cast<void (UITweener::*)(EventDelegate*)>(&UITweener::AddOnFinished)>("AddOnFinished");
        c.Method<&UITweener::RemoveOnFinished>("RemoveOnFinished");
        c.Method<&UITweener::BounceLogic>("BounceLogic");
        c.Method<&UITweener::SetStartToCurrentValue>("SetStartToCurrentValue");
        c.Method<&UITweener::SetEndToCurrentValue>("SetEndToCurrentValue");
        c.Method<&UITweener::Reset>("Reset", MovraEngine::kPrivateMethod);
        c.Method<&UITweener::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UITweener::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UITweener::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
    });

bool TweenAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
} // namespace

void UITweener::TweenerCtor()
{
    easing = Linear;
    style = Once;
    ignoreTimeScale = true;
    delay = 0.0f;
    duration = 1.0f;
    steeperCurves = false;
    group = 0;
    onFinished = tressel::NewList<EventDelegate*>();
    // Differs from duration on purpose of the cache test: the first get_amountPerDelta sees 1
    // against 0 and replaces the 1000 below with 1 / 1 = 1.
    cachedDuration = 0.0f;
    amountPerSecond = 1000.0f;
    factor = 0.0f;
    // Last: the curve needs the engine's curve bodies, and a failure must not leave the
    // settings above unset.
    curve = DefaultCurve();
}

// Two keys, (0, 0) and (1, 1), joined with slope 1, make a straight line that leaves the eased
// value unchanged. Each call builds a new curve, so tweens do not share one.
MovraEngine::AnimationCurve* UITweener::DefaultCurve()
{
    using MovraEngine::Keyframe;
    auto* keys = tressel::NewArrayOf<Keyframe>(tressel::ClassOf<Keyframe>(), 2);
    keys->Items()[0] = Keyframe{0.0f, 0.0f, 0.0f, 1.0f};
    keys->Items()[1] = Keyframe{1.0f, 1.0f, 1.0f, 0.0f};
    return MovraEngine::AnimationCurve::New(keys);
}

float UITweener::get_amountPerDelta()
{
    // Recomputes only when duration has changed: 0.5 seconds gives 2 per second, while zero or a
    // negative duration gives 1000. The recomputed rate is positive; Play puts the direction's
    // sign on after reading it.
    if (duration != cachedDuration)
    {
        cachedDuration = duration;
        amountPerSecond = std::fabs(duration > 0.0f ? 1.0f / duration : 1000.0f);
    }
    return amountPerSecond;
}

// The value holds until duration next changes, when get_amountPerDelta computes the rate anew.
void UITweener::set_amountPerDelta(float value) { amountPerSecond = std::clamp(value, 0.0f, 1000.0f); }

// Moves the position only; nothing reaches the target until the next Update or Sample.
void UITweener::set_tweenFactor(float value) { factor = std::clamp(value, 0.0f, 1.0f); }

void UITweener::Reset()
{
    // While a run is under way the ends are left alone.
    if (!started)
    {
        SetStartToCurrentValue();
        SetEndToCurrentValue();
    }
}

// Normally uses up the idle first step. If Play was called earlier, that call has already used it
// and this one is a real step.
void UITweener::Start() { Update(); }

void UITweener::Update()
{
    // The first step of a component's life does nothing, even when Play asks for it.
    if (!skipped)
    {
        skipped = true;
        return;
    }
    // Both readings come from the same clock; mixing them would measure the delay in one time and
    // the movement in the other.
    const float delta = ignoreTimeScale ? UIRealTimeClock::get_deltaTime() : MovraEngine::Time::get_deltaTime();
    const float time = ignoreTimeScale ? UIRealTimeClock::get_time() : MovraEngine::Time::get_time();
    // The delay counts from the first real step rather than from the call that enabled the tween.
    // OnDisable and ResetToBeginning clear started, so the delay then applies again.
    if (!started)
    {
        started = true;
        startTime = time + delay;
    }
    if (time < startTime)
        return;

    // With a duration of 2 seconds and a delta of 0.1, factor grows by 0.5 * 0.1 = 0.05.
    factor += get_amountPerDelta() * delta;
    if (style == Loop)
    {
        // 1.25 wraps to 0.25, keeping the overshoot so the loop's timing does not drift; exactly 1
        // is left for one sample at the end value.
        if (factor > 1.0f)
            factor -= std::floor(factor);
    }
    else if (style == PingPong)
    {
        if (factor > 1.0f)
        {
            // The overshoot is reflected: 1.25 becomes 0.75 and the rate turns negative.
            factor = 1.0f - (factor - std::floor(factor));
            amountPerSecond = -amountPerSecond;
        }
        else if (factor < 0.0f)
        {
            // The same reflection at the lower end: -0.25 becomes 0.25 and the rate turns positive
            // again.
            factor = -factor;
            factor -= std::floor(factor);
            amountPerSecond = -amountPerSecond;
        }
    }

    // The tests are strict, so landing exactly on 1 gives an ordinary sample and the finish comes
    // a step later. A zero duration finishes on this step whatever the delta.
    if (style == Once && (duration == 0.0f || factor > 1.0f || factor < 0.0f))
    {
        factor = std::clamp(factor, 0.0f, 1.0f);
        Sample(factor, true);
        // Disabling comes before Finish, so a callback that plays this tween again leaves it
        // enabled.
        if (duration == 0.0f || (factor == 1.0f && amountPerSecond > 0.0f) ||
            (factor == 0.0f && amountPerSecond < 0.0f))
            set_enabled(false);
        Finish();
    }
    else
        Sample(factor, false);
}

void UITweener::Finish()
{
    // A finish inside another tween's finish callbacks reports nothing.
    if (current != nullptr)
        return;
    current = this;
    try
    {
        if (onFinished != nullptr)
        {
            // The list is swapped out before it runs, so callbacks can add entries to onFinished
            // without changing the list being walked.
            running = onFinished;
            onFinished = tressel::NewList<EventDelegate*>();
            EventDelegate::RunList(running);
            // What the callbacks left (one-shot entries that ran are gone) goes back behind
            // whatever they added.
            for (int32_t i = 0; running != nullptr && i < running->size; ++i)
            {
                // Null entries are dropped, and oneShot is passed on so that each entry keeps its
                // kind.
                EventDelegate* entry = running->items->Items()[i];
                if (entry != nullptr)
                    EventDelegate::Add(onFinished, entry, entry->oneShot);
            }
            running = nullptr;
        }
        // Checked after the delegates have run, since one of them may have destroyed the receiver.
        if (TweenAlive(finishReceiver) && finishMessage != nullptr && finishMessage->length > 0)
            finishReceiver->SendMessage(finishMessage, this, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
    catch (...)
    {
        // Without this cleanup the static would stay set and no tween could report a finish again.
        running = nullptr;
        current = nullptr;
        throw;
    }
    current = nullptr;
}

// Four pieces of one parabola, each shifted so that neighbours meet at about 1, with low points at
// 0, 0.75, 0.9375 and 0.984375. For x = 0.5 the second piece gives 7.5625 * 0.045454 squared +
// 0.75, about 0.766. Expects x within 0 to 1.
float UITweener::BounceLogic(float x)
{
    if (x < 0.363636f)
        return 7.5625f * x * x;
    if (x < 0.727272f)
    {
        x -= 0.545454f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 0.90909f)
    {
        x -= 0.818181f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 0.9545454f;
    return 7.5625f * x * x + 0.984375f;
}

float UITweener::Ease(int32_t easing, bool steeperCurves, float value)
{
    // Clamping keeps the formulas below in the range they are built for. Linear and unknown easing
    // codes fall to the default and return this value as it is.
    float v = std::clamp(value, 0.0f, 1.0f);
    switch (easing)
    {
    case EaseIn:
        // 0.5 gives 1 - sin(pi / 4), about 0.293; the steeper form squares that to about 0.086.
        v = 1.0f - std::sin(kHalfPi * (1.0f - v));
        if (steeperCurves)
            v *= v;
        break;
    case EaseOut:
        // 0.5 gives about 0.707; the steeper form squares the remaining distance to 1, for about
        // 0.914.
        v = std::sin(kHalfPi * v);
        if (steeperCurves)
        {
            v = 1.0f - v;
            v = 1.0f - v * v;
        }
        break;
    case EaseInOut:
        v -= std::sin(v * kTwoPi) / kTwoPi;
        if (steeperCurves)
        {
            // Maps to -1..1, steepens the distance from the middle and maps back, with the sign
            // kept apart so both halves mirror each other. An input of 0.25 is about 0.091 before
            // this and 0.017 after.
            v = v * 2.0f - 1.0f;
            const float sign = v < 0.0f ? -1.0f : 1.0f;
            v = 1.0f - std::fabs(v);
            v = 1.0f - v * v;
            v = sign * v * 0.5f + 0.5f;
        }
        break;
    // Here the bounces fall at the end of the run; BounceOut mirrors the curve and has them at the
    // start.
    case BounceIn: v = BounceLogic(v); break;
    case BounceOut: v = 1.0f - BounceLogic(1.0f - v); break;
    default: break;
    }
    return v;
}

void UITweener::Sample(float value, bool isFinished)
{
    float v = Ease(easing, steeperCurves, value);
    // The curve's result is not clamped, so a curve that leaves 0..1 passes values beyond the ends
    // to OnUpdate.
    if (curve != nullptr)
        v = curve->Evaluate(v);
    OnUpdate(v, isFinished);
}

void UITweener::Play(bool forward)
{
    // Taking the absolute value first makes repeated calls agree: Play(false) twice still runs
    // backward. factor is untouched, so a change of direction continues from the present position.
    amountPerSecond = std::fabs(get_amountPerDelta());
    if (!forward)
        amountPerSecond = -amountPerSecond;
    // Enabling must precede Update, which may finish the tween and disable it; the other order
    // would switch a finished tween back on.
    set_enabled(true);
    Update();
}

void UITweener::ResetToBeginning()
{
    started = false;
    // The beginning depends on the present direction: a tween set to run backward starts from 1.
    // Whether it is enabled does not change.
    factor = get_amountPerDelta() < 0.0f ? 1.0f : 0.0f;
    Sample(factor, false);
}

void UITweener::Toggle()
{
    // At 0 the only way is forward; anywhere else the direction flips, so a rate of 2 at factor
    // 0.4 becomes -2. Unlike Play, this leaves the first step to the next Update.
    if (factor > 0.0f)
        amountPerSecond = -get_amountPerDelta();
    else
        amountPerSecond = std::fabs(get_amountPerDelta());
    set_enabled(true);
}

void UITweener::OnDisable() { started = false; }

void UITweener::SetOnFinished(EventDelegate::Handler* handler) { EventDelegate::Assign(onFinished, handler); }

void UITweener::SetOnFinished(EventDelegate* entry) { EventDelegate::Assign(onFinished, entry); }

// Add keeps one entry per handler.
void UITweener::AddOnFinished(EventDelegate::Handler* handler) { EventDelegate::Add(onFinished, handler); }

void UITweener::AddOnFinished(EventDelegate* entry) { EventDelegate::Add(onFinished, entry); }

void UITweener::RemoveOnFinished(EventDelegate* entry)
{
    if (onFinished != nullptr)
        EventDelegate::Remove(onFinished, entry);
    // During Finish the entries sit in running, and one removed only from onFinished would be put
    // back afterwards.
    if (running != nullptr)
        EventDelegate::Remove(running, entry);
}

// Readies an existing tween for a new forward run. easing, delay, group and the onFinished entries
// carry over, while style, curve and the receiver are set back.
void UITweener::Restart(float seconds)
{
    started = false;
    duration = seconds;
    factor = 0.0f;
    amountPerSecond = std::fabs(amountPerSecond);
    style = Once;
    curve = DefaultCurve();
    finishReceiver = nullptr;
    finishMessage = nullptr;
    set_enabled(true);
    // Nothing to animate: the end value is applied at once and the tween switched off, without
    // going through Finish, so no callbacks run.
    if (seconds <= 0.0f)
    {
        Sample(1.0f, true);
        set_enabled(false);
    }
}

namespace detail
{
// Gives other source files something to call, so a static-library link keeps this object file and
// its registration.
void LinkUITweener() { (void)s_UITweener; }
} // namespace detail
} // namespace XUI
