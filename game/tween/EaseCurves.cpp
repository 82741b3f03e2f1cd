// The 28 easing curves and the shortest-way angle interpolation, in single precision with
// the single-precision library functions. Only Linear and SpringSettle clamp t; the others
// extrapolate their formulas outside 0 to 1.
#include <cmath>

#include "game/tween/ObjectTween.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"

namespace Game
{
namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// With this factor OvershootOut passes the end by about a tenth of the change, and OvershootIn
// dips as far below the start.
constexpr float kOvershoot = 1.70158f;
constexpr float kOvershootPlusOne = 2.70158f;
// 1.70158 * 1.525 rounded to single precision, and that plus one.
constexpr float kOvershootInOut = 2.5949094f;
constexpr float kOvershootInOutPlusOne = 3.5949094f;

float Power2(float x) { return std::exp2(x); }
} // namespace

// In these curves s is the start, e the end and t the fraction done. From 10 to 20 at t = 0.5 this
// one gives 10 * 0.25 + 10 = 12.5.
float ObjectTween::QuadraticIn(float s, float e, float t) { return (e - s) * t * t + s; }

float ObjectTween::QuadraticOut(float s, float e, float t) { return -(e - s) * t * (t - 2.0f) + s; }

// Doubling t lets each half cover half the change. From 10 to 20, t = 0.25 gives u = 0.5 and
// 11.25; t = 0.75 gives v = 0.5 and 18.75. The branches meet at 15.
float ObjectTween::QuadraticInOut(float s, float e, float t)
{
    const float c = e - s;
    float u = t + t;
    if (u < 1.0f)
        return c / 2.0f * u * u + s;
    const float v = u - 1.0f;
    return -c / 2.0f * (v * (v - 2.0f) - 1.0f) + s;
}

float ObjectTween::CubicIn(float s, float e, float t) { return (e - s) * t * t * t + s; }

// v runs from -1 to 0, so its cube plus one runs from 0 to 1.
float ObjectTween::CubicOut(float s, float e, float t)
{
    const float v = t - 1.0f;
    return (e - s) * (v * v * v + 1.0f) + s;
}

float ObjectTween::CubicInOut(float s, float e, float t)
{
    const float c = e - s;
    const float u = t + t;
    if (u < 1.0f)
        return c / 2.0f * u * u * u + s;
    const float v = u - 2.0f;
    return c / 2.0f * (v * v * v + 2.0f) + s;
}

float ObjectTween::QuarticIn(float s, float e, float t) { return (e - s) * t * t * t * t + s; }

// An even power loses the sign of v, hence the negated change: at t = 0.5 the bracket is 0.0625 -
// 1 = -0.9375, which puts the result 0.9375 of the way.
float ObjectTween::QuarticOut(float s, float e, float t)
{
    const float v = t - 1.0f;
    return -(e - s) * (v * v * v * v - 1.0f) + s;
}

float ObjectTween::QuarticInOut(float s, float e, float t)
{
    const float c = e - s;
    const float u = t + t;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u + s;
    const float v = u - 2.0f;
    return -c / 2.0f * (v * v * v * v - 2.0f) + s;
}

float ObjectTween::QuinticIn(float s, float e, float t) { return (e - s) * t * t * t * t * t + s; }

float ObjectTween::QuinticOut(float s, float e, float t)
{
    const float v = t - 1.0f;
    return (e - s) * (v * v * v * v * v + 1.0f) + s;
}

float ObjectTween::QuinticInOut(float s, float e, float t)
{
    const float c = e - s;
    const float u = t + t;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u * u + s;
    const float v = u - 2.0f;
    return c / 2.0f * (v * v * v * v * v + 2.0f) + s;
}

float ObjectTween::SineIn(float s, float e, float t)
{
    const float c = e - s;
    return c - c * std::cos(t * kHalfPi) + s;
}

float ObjectTween::SineOut(float s, float e, float t) { return (e - s) * std::sin(t * kHalfPi) + s; }

float ObjectTween::SineInOut(float s, float e, float t) { return -(e - s) / 2.0f * (std::cos(kPi * t) - 1.0f) + s; }

float ObjectTween::ExponentialIn(float s, float e, float t) { return (e - s) * Power2(10.0f * (t - 1.0f)) + s; }

// Stops 2^-10 of the change short of e: from 0 to 100 it gives about 99.9 at t = 1. ExponentialIn
// has the same gap at its start.
float ObjectTween::ExponentialOut(float s, float e, float t) { return (e - s) * (1.0f - Power2(-10.0f * t)) + s; }

float ObjectTween::ExponentialInOut(float s, float e, float t)
{
    const float c = e - s;
    const float u = t + t;
    if (u < 1.0f)
        return c / 2.0f * Power2(10.0f * (u - 1.0f)) + s;
    return c / 2.0f * (2.0f - Power2(-10.0f * (u - 1.0f))) + s;
}

// The root is real only for t from -1 to 1; beyond that the result is NaN.
float ObjectTween::CircularIn(float s, float e, float t) { return -(e - s) * (std::sqrt(1.0f - t * t) - 1.0f) + s; }

float ObjectTween::CircularOut(float s, float e, float t)
{
    const float v = t - 1.0f;
    return (e - s) * std::sqrt(1.0f - v * v) + s;
}

float ObjectTween::CircularInOut(float s, float e, float t)
{
    const float c = e - s;
    const float u = t + t;
    if (u < 1.0f)
        return -c / 2.0f * (std::sqrt(1.0f - u * u) - 1.0f) + s;
    const float v = u - 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - v * v) + 1.0f) + s;
}

float ObjectTween::Linear(float s, float e, float t) { return MovraEngine::Mathf::Lerp(s, e, t); }

// Passes the end and comes back: from 0 to 1 at t = 0.5, w is about 0.72 and the result about
// 1.05. At t = 1 rest is 0, which leaves exactly the end.
float ObjectTween::SpringSettle(float s, float e, float t)
{
    // The clamp keeps rest at 0 or above; pow of a negative base with the exponent 2.2 would be
    // NaN.
    const float clamped = MovraEngine::Mathf::Clamp01(t);
    const float w = std::sin(kPi * clamped * (0.2f + 2.5f * clamped * clamped * clamped));
    const float rest = 1.0f - clamped;
    const float r = (w * std::pow(rest, 2.2f) + clamped) * (1.0f + 1.2f * rest);
    return s + (e - s) * r;
}

// Four parabolas of equal steepness that meet at height 1, with low points at 0, 0.75, 0.9375 and
// 0.984375. For t = 0.5 the second applies: v is about -0.045 and r about 0.766.
float ObjectTween::BounceOut(float s, float e, float t)
{
    float r;
    if (t < 0.36363637f)
        r = 7.5625f * t * t;
    else if (t < 0.72727275f)
    {
        const float v = t - 0.54545456f;
        r = 7.5625f * v * v + 0.75f;
    }
    // The third threshold is compared in double precision: 0.9090909f lies just below it.
    else if (static_cast<double>(t) < 2.5 / 2.75)
    {
        const float v = t - 0.8181818f;
        r = 7.5625f * v * v + 0.9375f;
    }
    else
    {
        const float v = t - 0.95454544f;
        r = 7.5625f * v * v + 0.984375f;
    }
    return s + (e - s) * r;
}

float ObjectTween::OvershootIn(float s, float e, float t)
{
    return (e - s) * t * t * (kOvershootPlusOne * t - kOvershoot) + s;
}

float ObjectTween::OvershootOut(float s, float e, float t)
{
    const float v = t - 1.0f;
    return (e - s) * (v * v * (kOvershootPlusOne * v + kOvershoot) + 1.0f) + s;
}

float ObjectTween::OvershootInOut(float s, float e, float t)
{
    const float c = e - s;
    const float u = t + t;
    if (u < 1.0f)
        return c / 2.0f * (u * u * (kOvershootInOutPlusOne * u - kOvershootInOut)) + s;
    const float v = u - 2.0f;
    return c / 2.0f * (v * v * (kOvershootInOutPlusOne * v + kOvershootInOut) + 2.0f) + s;
}

float ObjectTween::ElasticOut(float s, float e, float t)
{
    const float c = e - s;
    // Both ends are returned directly; at t = 1 the formula would still carry a swing of 2^-10
    // times the sine.
    if (t == 0.0f)
        return s;
    if (t == 1.0f)
        return s + c;
    // Period 0.3, amplitude c, phase shifted by a quarter period.
    return s + c + c * Power2(-10.0f * t) * std::sin((t - 0.075f) * kTwoPi / 0.3f);
}

// Angles are in degrees. From 350 to 10 the difference is -340, so the way is 20 upwards and t =
// 0.5 gives 360; results are not wrapped back into one turn. A difference of exactly 180 takes the
// plain path. Only one turn is corrected for, so both angles should lie within the same turn.
float ObjectTween::AngleLerp(float s, float e, float t)
{
    const float d = e - s;
    if (d < -180.0f)
        return s + ((360.0f - s) + e) * t;
    if (d > 180.0f)
        return s - ((360.0f - e) + s) * t;
    return s + d * t;
}

// The position in the table is the curve's number, so an entry put in the middle renumbers those
// behind it. A number outside the table, negative ones included, gives null, which a caller has to
// test before calling through the result.
EaseCurveFunction ObjectTween::CurveFunction(int32_t number)
{
    static constexpr EaseCurveFunction kCurves[kEaseCurveCount] = {
        &QuadraticIn,  &QuadraticOut,  &QuadraticInOut,  &CubicIn,        &CubicOut,     &CubicInOut,
        &QuarticIn,    &QuarticOut,    &QuarticInOut,    &QuinticIn,      &QuinticOut,   &QuinticInOut,
        &SineIn,       &SineOut,       &SineInOut,       &ExponentialIn,  &ExponentialOut, &ExponentialInOut,
        &CircularIn,   &CircularOut,   &CircularInOut,   &Linear,         &SpringSettle, &BounceOut,
        &OvershootIn,  &OvershootOut,  &OvershootInOut,  &ElasticOut,
    };
    return number >= 0 && number < kEaseCurveCount ? kCurves[number] : nullptr;
}
} // namespace Game
