/*
 * Runs colour fades as coroutines and registers their types with the tressel runtime. StartTween
 * stops the routine that the driver still holds, then either applies the end value at once when
 * the host is inactive, or has Start wrap the value in a routine that the host runs. Each MoveNext
 * turns elapsed time into a fraction, which TweenValue maps to a colour and sends to the target
 * event.
 */
#include "scripting-api/UI/Core/ColorTween.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<ColorTweenMode> s_ColorTweenMode(kUIImageName, kUINamespace, "ColorTween/ColorTweenMode");

ClassDef<ColorTween> s_ColorTween(kUIImageName, kUINamespace, "ColorTween", [](ClassBuilder<ColorTween>& c) {
    c.Field("m_Target", &ColorTween::target, tressel::kFieldPrivate);
    c.Field("m_StartColor", &ColorTween::startColor, tressel::kFieldPrivate);
    c.Field("m_TargetColor", &ColorTween::targetColor, tressel::kFieldPrivate);
    c.Field("m_TweenMode", &ColorTween::tweenMode, tressel::kFieldPrivate);
    c.Field("m_Duration", &ColorTween::duration, tressel::kFieldPrivate);
    c.Field("m_IgnoreTimeScale", &ColorTween::ignoreTimeScale, tressel::kFieldPrivate);
    c.Method<&ColorTween::get_startColor>("get_startColor");
    c.Method<&ColorTween::set_startColor>("set_startColor");
    c.Method<&ColorTween::get_targetColor>("get_targetColor");
    c.Method<&ColorTween::set_targetColor>("set_targetColor");
    c.Method<&ColorTween::get_tweenMode>("get_tweenMode");
    c.Method<&ColorTween::set_tweenMode>("set_tweenMode");
    c.Method<&ColorTween::get_duration>("get_duration");
    c.Method<&ColorTween::set_duration>("set_duration");
    c.Method<&ColorTween::get_ignoreTimeScale>("get_ignoreTimeScale");
    c.Method<&ColorTween::set_ignoreTimeScale>("set_ignoreTimeScale");
    c.Method<&ColorTween::TweenValue>("TweenValue");
    c.Method<&ColorTween::AddOnChangedCallback>("AddOnChangedCallback");
    c.Method<&ColorTween::ValidTarget>("ValidTarget");
    c.Method<&ColorTween::GetDuration>("GetDuration");
    c.Method<&ColorTween::GetIgnoreTimescale>("GetIgnoreTimescale");
});

// Generic instances are registered by their closed name, so another tween type needs its own
// routine and driver registration besides its own template instantiation.
ClassDef<TweenRoutine<ColorTween>, tressel::IEnumerator> s_ColorTweenRoutine(
    kUIImageName, kUINamespace, "TweenDriver`1/Routine[MovraEngine.UI.ColorTween]",
    [](ClassBuilder<TweenRoutine<ColorTween>>& c) {
        using Routine = TweenRoutine<ColorTween>;
        c.Implements<tressel::IEnumerator>();
        c.Field("tween", &Routine::tween, tressel::kFieldPrivate);
        c.Field("elapsed", &Routine::elapsed, tressel::kFieldPrivate);
        c.Field("state", &Routine::state, tressel::kFieldPrivate);
        c.Virtual<&Routine::MoveNext>("MoveNext");
        c.Virtual<&Routine::get_Current>("get_Current");
        c.Virtual<&Routine::Reset>("Reset");
    }, tressel::kTypeSealed);

ClassDef<ColorTweenDriver> s_ColorTweenDriver(kUIImageName, kUINamespace, "TweenDriver`1[MovraEngine.UI.ColorTween]",
                                              [](ClassBuilder<ColorTweenDriver>& c) {
    c.Field("m_CoroutineContainer", &ColorTweenDriver::coroutineContainer, tressel::kFieldPrivate);
    c.Field("m_Tween", &ColorTweenDriver::tween, tressel::kFieldPrivate);
    c.Method<&ColorTweenDriver::Init>("Init");
    c.Method<&ColorTweenDriver::StartTween>("StartTween");
    c.Method<&ColorTweenDriver::Start>("Start");
});
} // namespace

// Interpolates all four channels, then puts back the start values of those the mode leaves out.
// From (1, 1, 1, 1) to (0, 0, 0, 0) at 0.5, RGB sends (0.5, 0.5, 0.5, 1) and Alpha sends (1, 1, 1,
// 0.5).
void ColorTween::TweenValue(float fraction)
{
    if (!ValidTarget())
        return;
    Color c = Color::Lerp(startColor, targetColor, fraction);
    if (tweenMode == ColorTweenMode::RGB)
        c.a = startColor.a;
    else if (tweenMode == ColorTweenMode::Alpha)
    {
        c.r = startColor.r;
        c.g = startColor.g;
        c.b = startColor.b;
    }
    target->Invoke(c);
}

// The event is made on first use, so a tween without callbacks keeps a null target and fails
// ValidTarget. Copies of the record made afterwards share the event, as they copy the pointer.
void ColorTween::AddOnChangedCallback(Events::ActionOf<Color>* callback)
{
    if (target == nullptr)
    {
        target = static_cast<ColorEvent*>(tressel::NewObject(tressel::ClassOf<ColorEvent>()));
        target->Construct();
    }
    target->AddAction(callback);
}

// State 0 is not started, 1 running, -1 finished. With a duration of 0.25 and frames of 0.1, the
// fractions sent are 0.4, 0.8 and 1 (clamped from 1.2); the next call sends 1 again and ends. A
// duration of zero or less goes straight to the end value and never divides.
template <class T>
bool TweenRoutine<T>::MoveNext()
{
    switch (state)
    {
    case 0:
        if (!tween.ValidTarget())
        {
            state = -1;
            return false;
        }
        elapsed = 0.0f;
        state = 1;
        // The first call also advances time, so fraction 0 is not sent separately.
        [[fallthrough]];
    case 1:
        if (elapsed < tween.GetDuration())
        {
            elapsed += tween.GetIgnoreTimescale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
            tween.TweenValue(Mathf::Clamp01(elapsed / tween.GetDuration()));
            return true; // one frame
        }
        tween.TweenValue(1.0f);
        state = -1;
        return false;
    default:
        return false;
    }
}

template <class T>
void TweenRoutine<T>::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "A tween cannot be reset.");
}

template <class T>
TweenDriver<T>* TweenDriver<T>::New()
{
    auto* driver = static_cast<TweenDriver*>(tressel::NewObject(tressel::ClassOf<TweenDriver>()));
    driver->coroutineContainer = nullptr;
    driver->tween = nullptr;
    return driver;
}

// Only builds the routine; no colour changes until something calls MoveNext.
template <class T>
tressel::IEnumerator* TweenDriver<T>::Start(T value)
{
    auto* routine = static_cast<TweenRoutine<T>*>(tressel::NewObject(tressel::ClassOf<TweenRoutine<T>>()));
    routine->tween = value;
    routine->elapsed = 0.0f;
    routine->state = 0;
    return routine;
}

template <class T>
void TweenDriver<T>::StartTween(T value)
{
    if (!MovraEngine::Object::op_Implicit(coroutineContainer))
    {
        Debug::LogWarning(tressel::NewString("A tween needs a live host behaviour to run on."));
        return;
    }
    // The field is not cleared when a routine finishes, so this may also stop one that has already
    // ended. Stopping comes before the activity check, so an old fade cannot overwrite the end
    // value applied below.
    if (tween != nullptr)
    {
        coroutineContainer->StopCoroutineViaEnumerator_Auto(tween);
        tween = nullptr;
    }
    GameObject* host = coroutineContainer->get_gameObject();
    if (host == nullptr || !host->get_activeInHierarchy())
    {
        value.TweenValue(1.0f);
        return;
    }
    tween = Start(value);
    coroutineContainer->StartCoroutine_Auto(tween);
}

// The member templates are defined in this file, so other files can link against them only through
// these instantiations.
template struct TweenRoutine<ColorTween>;
template struct TweenDriver<ColorTween>;

namespace detail
{
// A call to this empty function makes the linker keep this object file, and with it the static
// registrations above.
void LinkColorTween() {}
} // namespace detail
} // namespace MovraEngine::UI
