/*
 * Builds two-key curves through the managed curve class and reads key counts and times straight
 * from the native curve behind one. The readers share a null-tolerant lookup, so callers may pass
 * a curve that was not set.
 */
#include "game/ui-glue/hud/FloatingTextTiming.h"

#include <algorithm>

#include "Runtime/Maths/AnimationCurve.h"

namespace XUI
{
namespace
{
// The engine curve behind a managed one (the managed object owns it); null when there is none.
const ::AnimationCurve* NativeCurveOf(MovraEngine::AnimationCurve* curve)
{
    return curve != nullptr ? reinterpret_cast<const ::AnimationCurve*>(curve->m_Ptr) : nullptr;
}
} // namespace

MovraEngine::AnimationCurve* FloatingTextTiming::TwoKeyCurve(float time0, float value0, float time1, float value1)
{
    auto* keys = tressel::NewArrayOf<MovraEngine::Keyframe>(tressel::ClassOf<MovraEngine::Keyframe>(), 2);
    keys->Items()[0] = MovraEngine::Keyframe{time0, value0, 0.0f, 0.0f};
    keys->Items()[1] = MovraEngine::Keyframe{time1, value1, 0.0f, 0.0f};
    return MovraEngine::AnimationCurve::New(keys);
}

float FloatingTextTiming::LastKeyTime(MovraEngine::AnimationCurve* curve)
{
    const ::AnimationCurve* native = NativeCurveOf(curve);
    if (native == nullptr || native->GetKeyCount() == 0)
        return 0.0f;
    return native->GetKey(native->GetKeyCount() - 1).time;
}

float FloatingTextTiming::Evaluate(MovraEngine::AnimationCurve* curve, float time)
{
    const ::AnimationCurve* native = NativeCurveOf(curve);
    if (native == nullptr || native->GetKeyCount() == 0)
        return 0.0f;
    // The native curve serves for the key count; the value comes from the managed object, which
    // cannot be null here because the lookup gives null for a null curve.
    return curve->Evaluate(time);
}

float FloatingTextTiming::TotalEndTime(MovraEngine::AnimationCurve* offset, MovraEngine::AnimationCurve* alpha,
                                       MovraEngine::AnimationCurve* scale)
{
    // Last keys at 0.25 (scale), 1.0 (offset) and 0.5 (alpha) give 1.0; with all three curves
    // missing the result is 0.
    return std::max(LastKeyTime(scale), std::max(LastKeyTime(offset), LastKeyTime(alpha)));
}
} // namespace XUI
