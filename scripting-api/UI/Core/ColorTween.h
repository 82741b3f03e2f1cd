#pragma once
// Colour fades: ColorTween describes one colour animation and applies it at a fraction;
// TweenDriver<T> runs at most one tween at a time as a coroutine on a host behaviour.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"

namespace MovraEngine::UI
{
enum class ColorTweenMode : int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

// A value record, copied by value.
struct ColorTween
{
    ColorEvent* target;
    Color startColor;
    Color targetColor;
    ColorTweenMode tweenMode;
    float duration;
    bool ignoreTimeScale;

    Color get_startColor() const { return startColor; }
    void set_startColor(Color value) { startColor = value; }
    Color get_targetColor() const { return targetColor; }
    void set_targetColor(Color value) { targetColor = value; }
    ColorTweenMode get_tweenMode() const { return tweenMode; }
    void set_tweenMode(ColorTweenMode value) { tweenMode = value; }
    float get_duration() const { return duration; }
    void set_duration(float value) { duration = value; }
    bool get_ignoreTimeScale() const { return ignoreTimeScale; }
    void set_ignoreTimeScale(bool value) { ignoreTimeScale = value; }

    void TweenValue(float fraction);
    void AddOnChangedCallback(Events::ActionOf<Color>* callback);
    bool ValidTarget() const { return target != nullptr; }
    float GetDuration() const { return duration; }
    bool GetIgnoreTimescale() const { return ignoreTimeScale; }
};

// The coroutine of one running tween: one step per frame.
template <class T>
struct TweenRoutine : tressel::IEnumerator
{
    T tween;
    float elapsed;
    int32_t state;

    bool MoveNext();
    tressel::Object* get_Current() { return nullptr; }
    [[noreturn]] void Reset();
};

template <class T>
struct TweenDriver : tressel::Object
{
    MovraBehaviour* coroutineContainer;
    tressel::IEnumerator* tween;

    static TweenDriver* New();
    void Init(MovraBehaviour* host) { coroutineContainer = host; }
    void StartTween(T value);
    static tressel::IEnumerator* Start(T value);
};

using ColorTweenDriver = TweenDriver<ColorTween>;

namespace detail
{
void LinkColorTween();
}
} // namespace MovraEngine::UI
