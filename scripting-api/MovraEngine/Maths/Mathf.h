/*
 * Supplies the scalar maths behind the managed Mathf class, mostly as small inline static
 * functions. The angle functions build on Repeat, which AngleDifference folds into a signed turn
 * for LerpDegrees and SmoothDampAngle. The integer roundings share one saturating conversion, and
 * the full SmoothDamp does the work for its three other forms. Nothing is remembered between calls
 * apart from the velocity that the caller of the smoothing functions owns; frame time and
 * colour-space conversion come from internal calls.
 */
#pragma once
// The managed float maths class: clamping, interpolation, angle arithmetic, rounding
// with ties to even, and the critically damped smoothing of camera and UI motion.
// The comparisons, precisions and tie-breaks here are what game code depends on
// frame by frame; trigonometry and powers go through the C library's doubles.
#include <cmath>
#include <cstdint>
#include <limits>

#include "scripting-api/MovraEngine/Maths/MathsCommon.h"

namespace tressel
{
// A declaration is enough, as this header only passes pointers to arrays.
template <class T>
struct ArrayOf;
}

namespace MovraEngine
{
namespace detail
{
// Time.deltaTime through its internal call; the short forms of SmoothDamp read it.
float TimeDeltaTime();

// Truncation to int32 that saturates, with NaN giving 0.
inline int32_t SaturatingToInt(double value)
{
    // Only NaN differs from itself. It has to be caught here because it would fail both range
    // tests and reach the cast.
    if (value != value)
        return 0;
    // Casting an out-of-range double to int32 is undefined in C++, so both limits are tested
    // first: 3e9 gives 2147483647.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

typedef float (*ColourSpaceFunction)(float);
// An inline variable, so all units that include this header share one slot.
inline InternalCallSlot<ColourSpaceFunction> g_Mathf_GammaToLinearSpace{
    "MovraEngine.Mathf::GammaToLinearSpace(System.Single)"};
inline InternalCallSlot<ColourSpaceFunction> g_Mathf_LinearToGammaSpace{
    "MovraEngine.Mathf::LinearToGammaSpace(System.Single)"};
} // namespace detail

struct Mathf
{
    // Smallest difference Approximately accepts: 8 times the smallest normal float.
    static constexpr float kApproximatelyFloor = 9.4039548e-38f;

    static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
    static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
    static float Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
    static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
    static float Atan2(float y, float x)
    {
        return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    }
    static float Pow(float f, float p)
    {
        return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
    }
    static float Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
    // A zero quotient of either sign is +0.
    static float Log(float f, float p)
    {
        double quotient = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
        // True for -0 as well. Log(1, 0.5) divides 0 by a negative logarithm, which is -0, and
        // returns +0.
        if (quotient == 0.0)
            return 0.0f;
        return static_cast<float>(quotient);
    }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    // The most negative integer stays itself.
    static int32_t Abs(int32_t i)
    {
        // Negating as unsigned avoids signed overflow, which is undefined, for -2147483648.
        return i < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(i)) : i;
    }
    // With a NaN on either side the test fails and b is returned, so the order of arguments
    // matters: Min(NaN, 1) is 1, Min(1, NaN) is NaN. Max behaves the same way.
    static float Min(float a, float b) { return a < b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // Empty gives 0; a null array raises NullReferenceException.
    static float Min(tressel::ArrayOf<float>* values);
    static float Max(tressel::ArrayOf<float>* values);
    static float Ceil(float f) { return std::ceil(f); }
    static float Floor(float f) { return std::floor(f); }
    static int32_t CeilToInt(float f) { return detail::SaturatingToInt(std::ceil(f)); }
    static int32_t FloorToInt(float f) { return detail::SaturatingToInt(std::floor(f)); }
    static float Round(float f) { return static_cast<float>(RoundToEven(f)); }
    static int32_t RoundToInt(float f) { return detail::SaturatingToInt(RoundToEven(f)); }
    // Zero of either sign gives 1; NaN gives -1.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    // The low test wins when min > max; a NaN value stays NaN.
    static float Clamp(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static float Clamp01(float value) { return Clamp01Value(value); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    // Takes the short way round: from 350 to 10 the difference is 20, so t = 0.5 gives 360. The
    // result is not wrapped back.
    static float LerpDegrees(float a, float b, float t) { return a + AngleDifference(a, b) * Clamp01(t); }
    // Floor rounds towards negative infinity, so negative input wraps upwards: Repeat(-30, 360) is
    // -30 + 360 = 330, where a C remainder would give -30.
    static float Repeat(float t, float length) { return t - Floor(t / length) * length; }
    // In (-180, 180].
    static float AngleDifference(float current, float target)
    {
        float d = Repeat(target - current, 360.0f);
        // Repeat gives the turn in the positive direction; more than half a circle is shorter the
        // other way, so 270 becomes -90. Exactly 180 stays positive.
        if (d > 180.0f)
            d = d + -360.0f;
        return d;
    }
    static float InverseLerp(float a, float b, float value)
    {
        if (a < b)
        {
            if (value < a)
                return 0.0f;
            if (value > b)
                return 1.0f;
            return (value - a) / (b - a);
        }
        if (a > b)
        {
            if (value < b)
                return 1.0f;
            if (value > a)
                return 0.0f;
            // Measured from the lower bound b and flipped: a = 10, b = 0, value = 7.5 gives 1 -
            // 0.75 = 0.25.
            return 1.0f - (value - b) / (a - b);
        }
        // Reached when a equals b, which would otherwise divide by zero, or when a bound is NaN.
        return 0.0f;
    }
    static float SmoothStep(float from, float to, float t)
    {
        t = Clamp01(t);
        // The cubic 3t² - 2t³, flat at both ends: t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
        t = t * (t * 3.0f) + t * (t * (t * -2.0f));
        return to * t + (1.0f - t) * from;
    }
    static bool Approximately(float a, float b)
    {
        float absA = std::fabs(a);
        float absB = std::fabs(b);
        float larger = absA > absB ? absA : absB;
        float relative = 1e-6f * larger;
        // The outer maximum ignores NaN; the comparison below is then false anyway.
        float limit = relative > kApproximatelyFloor ? relative : kApproximatelyFloor;
        // The floor keeps the limit above zero, so 0 matches 0 despite the strict comparison. Near
        // 1 the limit is about 1e-6.
        return std::fabs(b - a) < limit;
    }

    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime)
    {
        // The lower bound prevents a division by zero in omega and keeps smoothTime times an
        // infinite maxSpeed from being NaN.
        smoothTime = 0.0001f > smoothTime ? 0.0001f : smoothTime;
        float omega = 2.0f / smoothTime;
        float x = omega * deltaTime;
        // A rational approximation of exp(-x). From 0 to 10 at rest with smoothTime 1 and
        // deltaTime 0.5, x is 1 and decay about 0.368; temp is -10, so output is 10 - 20 * 0.368,
        // about 2.63.
        float decay = 1.0f / (1.0f + x + x * (x * 0.48f) + x * (x * (x * 0.235f)));
        float change = current - target;
        // Kept because target is moved below when the distance is clamped, and the overshoot test
        // needs the real one.
        float goal = target;
        float maxChange = smoothTime * maxSpeed;
        change = Clamp(change, -maxChange, maxChange);
        target = current - change;
        float temp = (currentVelocity + omega * change) * deltaTime;
        float output = target + (change + temp) * decay;
        // Equal answers mean the goal is reached or passed: rising and above it, or not rising and
        // not above it. The output then snaps to the goal.
        if ((goal - current > 0.0f) == (output > goal))
        {
            output = goal;
            currentVelocity = (output - goal) / deltaTime;
        }
        else
        {
            currentVelocity = (currentVelocity - omega * temp) * decay;
        }
        return output;
    }
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime)
    {
        // An infinite maxSpeed makes the clamp on the distance ineffective.
        return SmoothDamp(current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(),
                          detail::TimeDeltaTime());
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                                 float deltaTime)
    {
        // Restates the target as the nearest equivalent angle, so 350 to 10 is smoothed towards
        // 370. The result may therefore leave the 0 to 360 range.
        target = current + AngleDifference(current, target);
        return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime)
    {
        return SmoothDampAngle(current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(),
                               detail::TimeDeltaTime());
    }

    static float GammaToLinearSpace(float value) { return detail::g_Mathf_GammaToLinearSpace.Get()(value); }
    static float LinearToGammaSpace(float value) { return detail::g_Mathf_LinearToGammaSpace.Get()(value); }

private:
    // Nearest whole number in double precision, exact halves to the even neighbour.
    static double RoundToEven(float f)
    {
        double d = f;
        double whole;
        double fraction = std::modf(d, &whole);
        if (f >= 0.0f)
        {
            // Halves are decided by the parity of the whole part: 2.5 gives 2, 3.5 gives 4. A
            // float with a fraction is small enough for the int64 cast.
            if (fraction == 0.5)
                return (static_cast<int64_t>(whole) & 1) != 0 ? whole + 1.0 : whole;
            // The sum needs double: in float, 0.49999997 + 0.5 rounds up to 1 and the result would
            // be 1 instead of 0.
            return std::floor(d + 0.5);
        }
        // modf gives the fraction the sign of its input, so negatives mirror the branch above:
        // -2.5 gives -2, -3.5 gives -4. NaN also comes this way and leaves as NaN.
        if (fraction == -0.5)
            return (static_cast<int64_t>(whole) & 1) != 0 ? whole - 1.0 : whole;
        return std::ceil(d - 0.5);
    }
};
} // namespace MovraEngine
