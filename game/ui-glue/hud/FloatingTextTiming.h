#pragma once
// The timing model the floating texts share: a piece scales in over the seconds since it
// appeared, holds for its stay, then rises and fades over the seconds since it started to
// move. Curves come from the engine; these helpers make the default two-key curves and read
// a curve's extent, treating a missing or keyless curve as flat 0.
#include "scripting-api/MovraEngine/Animation/Animation.h"

namespace XUI
{
struct FloatingTextTiming
{
    // A curve through (time0, value0) and (time1, value1) with flat tangents.
    static MovraEngine::AnimationCurve* TwoKeyCurve(float time0, float value0, float time1, float value1);
    // The time of the curve's last key; 0 without keys.
    static float LastKeyTime(MovraEngine::AnimationCurve* curve);
    static float Evaluate(MovraEngine::AnimationCurve* curve, float time);
    // Seconds after the start of its movement at which a piece is over: the latest last key.
    static float TotalEndTime(MovraEngine::AnimationCurve* offset, MovraEngine::AnimationCurve* alpha,
                              MovraEngine::AnimationCurve* scale);
};

// Shown before a positive number.
inline constexpr const char* kFloatingPositivePrefix = "+";
} // namespace XUI
