#pragma once
// The base of the toolkit's tweens: a behaviour that moves a factor from 0 to 1 over a
// duration after an optional delay, shapes it with an easing formula and a curve and hands
// the result to the concrete tween. It plays once, in a loop or back and forth, on the
// toolkit's real-time clock or the engine's scaled time, and on reaching its end runs its
// finish list and sends an optional message.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct UITweener;

// The overridable operations of a tween, one table per concrete class (managed objects
// carry no C++ virtual table).
struct TweenVirtuals
{
    void (*OnUpdate)(UITweener* self, float factor, bool isFinished);
    void (*SetStartToCurrentValue)(UITweener* self);
    void (*SetEndToCurrentValue)(UITweener* self);
};

struct UITweener : MovraEngine::MovraBehaviour
{
    enum Easing : int32_t
    {
        Linear = 0,
        EaseIn = 1,
        EaseOut = 2,
        EaseInOut = 3,
        BounceIn = 4,
        BounceOut = 5,
    };
    enum Style : int32_t
    {
        Once = 0,
        Loop = 1,
        PingPong = 2,
    };

    int32_t easing;
    int32_t style;
    MovraEngine::AnimationCurve* curve;
    bool ignoreTimeScale;
    float delay;
    float duration;
    bool steeperCurves;
    int32_t group;
    EventDelegate::List* onFinished;
    MovraEngine::GameObject* finishReceiver;
    tressel::String* finishMessage;
    bool started;
    float startTime;
    float cachedDuration;
    float amountPerSecond;
    float factor;
    bool skipped;
    EventDelegate::List* running;
    const TweenVirtuals* tvt;

    static UITweener* current;

    // The base defaults; concrete constructors run it first and then set `tvt`.
    void TweenerCtor();
    // A new curve with the default keys (0, 0, 0, 1) and (1, 1, 1, 0).
    static MovraEngine::AnimationCurve* DefaultCurve();

    float get_amountPerDelta();
    void set_amountPerDelta(float value);
    float get_tweenFactor() { return factor; }
    void set_tweenFactor(float value);
    int32_t get_direction() { return get_amountPerDelta() < 0.0f ? -1 : 1; }

    void Play() { Play(true); }
    void Play(bool forward);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void ResetToBeginning();
    void Toggle();
    void Sample(float value, bool isFinished);

    void SetOnFinished(EventDelegate::Handler* handler);
    void SetOnFinished(EventDelegate* entry);
    void AddOnFinished(EventDelegate::Handler* handler);
    void AddOnFinished(EventDelegate* entry);
    void RemoveOnFinished(EventDelegate* entry);

    static float BounceLogic(float x);
    // The factor after easing (before the curve), the same formulas as Sample.
    static float Ease(int32_t easing, bool steeperCurves, float value);

    void OnUpdate(float value, bool isFinished) { tvt->OnUpdate(this, value, isFinished); }
    void SetStartToCurrentValue() { tvt->SetStartToCurrentValue(this); }
    void SetEndToCurrentValue() { tvt->SetEndToCurrentValue(this); }

    // Engine messages.
    void Reset();
    void Start();
    void Update();
    void OnDisable();

    // Reuses the object's group-0 tween of type T or adds one, and restarts it with the
    // duration (settings as the generic start leaves them).
    template <class T> static T* StartOn(MovraEngine::GameObject* gameObject, float seconds);

    // The part of StartOn that does not depend on the type.
    void Restart(float seconds);
    static void NothingToUpdate(UITweener*) {}

private:
    void Finish();
};

template <class T> T* UITweener::StartOn(MovraEngine::GameObject* gameObject, float seconds)
{
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return nullptr;
    T* tween = gameObject->template GetComponent<T>();
    if (MovraEngine::Object::op_Implicit(tween) && tween->group != 0)
    {
        tween = nullptr;
        tressel::ArrayOf<T*>* all = gameObject->template GetComponents<T>();
        for (uint32_t i = 0; all != nullptr && i < all->length; ++i)
            if (MovraEngine::Object::op_Implicit(all->Items()[i]) && all->Items()[i]->group == 0)
            {
                tween = all->Items()[i];
                break;
            }
    }
    if (!MovraEngine::Object::op_Implicit(tween))
        tween = gameObject->template AddComponent<T>();
    if (!MovraEngine::Object::op_Implicit(tween))
        return nullptr;
    tween->Restart(seconds);
    return tween;
}

namespace detail
{
void LinkUITweener();
}
} // namespace XUI
