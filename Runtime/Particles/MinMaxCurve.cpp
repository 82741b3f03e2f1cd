/*
 * Evaluates particle curves and colour gradients that may run between a minimum and a maximum,
 * mixed by a random weight. A curve is read from its animation keys times scalar or, when
 * isOptimized is set, from the cubics upper and lower, which already contain scalar; a change to
 * keys, state or scalar therefore calls for BuildOptimizedCurves before the next optimized read.
 * Gradients work in integers: time becomes 0 to 65535, a segment weight 0 to 256, and colours are
 * blended two channels at a time, from the keys or from prebuilt caches.
 */
#include "Runtime/Particles/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Makes a flat curve: equal values and zero slopes at times 0 and 1, clamped outside. The keys are
// edited directly, hence the ResetCache at the end.
void SetTwoKeys(AnimationCurve& curve, float value)
{
    KeyframeArray<float>& keys = curve.GetKeys();
    keys.clear();
    Keyframe keysToSet[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    for (Keyframe& key : keysToSet)
        key.inSlope = key.outSlope = 0.0f;
    keys.InsertRange(keys.end(), keysToSet, keysToSet + 2);
    curve.SetPreInfinity(kCurveWrapModeClamp);
    curve.SetPostInfinity(kCurveWrapModeClamp);
    curve.ResetCache();
}

// Extremes of one curve over its keys, by the segments' derivative roots.
void CurveMinMax(const AnimationCurve& curve, float& low, float& high)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    ExpandRange(low, high, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        AnimationCurve::Cache cache;
        curve.CalculateCacheData(cache, i, i + 1, 0.0f);
        const float a = cache.coeff[0], b = cache.coeff[1], c = cache.coeff[2], d = cache.coeff[3];
        const float t0 = curve.GetKey(i).time;
        const float t1 = curve.GetKey(i + 1).time;
        auto value = [&](float h) { return d + h * (c + h * (b + a * h)); };
        ExpandRange(low, high, value(t1 - t0));
        float roots[2];
        int count = 0;
        // Within a segment the value is a cubic in h, the time since its first key, so turning
        // points solve 3a h^2 + 2b h + c = 0. With a = 0, b = -4, c = 4, d = 0 and length 1, the
        // linear branch gives h = 0.5 and the value 1, though both keys are at 0.
        const float qa = 3.0f * a, qb = 2.0f * b;
        // With a near-zero square term the quadratic formula would divide by about zero; if the
        // linear term vanishes too, the slope is constant and the keys already hold the extremes.
        if (std::fabs(qa) < 1e-5f)
        {
            if (std::fabs(qb) > 1e-5f)
                roots[count++] = -c / qb;
        }
        else
        {
            const float disc = qb * qb - 4.0f * qa * c;
            if (disc >= 0.0f)
            {
                const float sq = std::sqrt(disc);
                roots[count++] = (sq - qb) / (2.0f * qa);
                roots[count++] = (-sq - qb) / (2.0f * qa);
            }
        }
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && t0 + roots[r] < t1)
                ExpandRange(low, high, value(roots[r]));
    }
}

int Lane(uint32_t v, int shift)
{
    return static_cast<int>((v >> shift) & 0xFFu);
}

uint32_t Pack(ColorRGBA32 c)
{
    return c.GetUInt32();
}

uint32_t BlendLane(uint32_t lane, uint32_t other, uint32_t w)
{
    // Whole-word arithmetic: both 16-bit slots move at once; the shift is arithmetic.
    const int32_t scaled = static_cast<int32_t>((other - lane) * w);
    // The upper slot's fraction lands in the spare byte below it, and Lane later masks off that
    // and any wrap at the top. Going from 200 to 100 at w = 128: -12800 >> 8 = -50, which gives
    // 150.
    return lane + static_cast<uint32_t>(scaled >> 8);
}

ColorRGBA32 KeyColor(const Gradient& g, int i)
{
    const Gradient::ColorRGBA32& k = g.m_Keys[i];
    return ColorRGBA32(k.r, k.g, k.b, k.a);
}

// First i with time(i + 1) >= u among count keys, or -1.
int FindKey(const uint16_t* times, int count, uint32_t u)
{
    for (int i = 0; i + 1 < count; ++i)
        if (times[i + 1] >= u)
            return i;
    return -1;
}

uint32_t SegmentWeight(uint32_t u, uint32_t t0, uint32_t t1)
{
    // The result is a share of 256: between 0 and 65535, u = 32768 gives 32768 / 256 = 128, and u
    // = t1 gives the full 256. Keys at the same time count as length 1, which avoids a division by
    // zero.
    const uint32_t length = t1 > t0 ? t1 - t0 : 1;
    const uint32_t offset = u > t0 ? u - t0 : 0;
    // Keys out of order in stored data must not push the weight past a whole step.
    const uint64_t weight = ((static_cast<uint64_t>(offset) * 65536u) / length) / 256u;
    return weight < 256u ? static_cast<uint32_t>(weight) : 256u;
}
} // namespace

MinMaxCurve::MinMaxCurve()
{
    SetTwoKeys(maxCurve, 1.0f);
    SetTwoKeys(minCurve, 0.0f);
    TwoSegmentCubic::Build(upper, maxCurve, 1.0f);
    TwoSegmentCubic::Build(lower, minCurve, 0.0f);
}

bool MinMaxCurve::BuildOptimizedCurves()
{
    // scalar is baked into both cubics. isOptimized is not set here; the caller has the returned
    // result to go by.
    if (!TwoSegmentCubic::Build(upper, maxCurve, scalar))
        return false;
    // With a single curve, lower is built from maxCurve as well, so blending the pair by any r
    // gives that curve back.
    const bool twoCurves = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    return TwoSegmentCubic::Build(lower, twoCurves ? minCurve : maxCurve, scalar);
}

float MinMaxCurve::FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

float MinMaxCurve::EvaluateSlow(float t, float r)
{
    float v = scalar * maxCurve.Evaluate(t);
    // r weighs the maximum: scalar 2, max 1, min 0.5 and r 0.25 give 0.25 * 2 + 0.75 * 1 = 1.25.
    // Two constants stay on the maximum curve in this path.
    if (minMaxState == kMMCTwoCurves)
        v = r * v + (1.0f - r) * scalar * minCurve.Evaluate(t);
    return v;
}

float MinMaxCurve::EvaluateStart(float t, float r)
{
    // Constants are the first keys' values and need no curve evaluation, so they are settled
    // before the optimized test; an empty curve counts as 0.
    if (minMaxState == kMMCTwoConstants)
        return (1.0f - r) * scalar * FirstKeyValue(minCurve) + r * scalar * FirstKeyValue(maxCurve);
    if (minMaxState == kMMCScalar)
        return scalar;
    if (isOptimized)
        return (1.0f - r) * lower.Evaluate(t) + r * upper.Evaluate(t);
    return EvaluateSlow(t, r);
}

float MinMaxCurve::EvaluateLifetime(float t, float r)
{
    if (minMaxState == kMMCScalar)
        return scalar;
    if (!isOptimized)
        return EvaluateSlow(t, r);
    if (minMaxState == kMMCCurve)
        return upper.Evaluate(t);
    return (1.0f - r) * lower.Evaluate(t) + r * upper.Evaluate(t);
}

void MinMaxCurve::EvaluateLifetimeMany(const float* t, const float* r, float* out, size_t n)
{
    // The state is tested once, outside the loops. r may be null wherever LifetimeUsesRandom
    // returns false; the last loop reads it unchecked.
    if (minMaxState == kMMCScalar)
    {
        std::fill(out, out + n, scalar);
        return;
    }
    if (!isOptimized)
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = EvaluateSlow(t[i], r != nullptr ? r[i] : 0.0f);
        return;
    }
    if (minMaxState == kMMCCurve)
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = upper.Evaluate(t[i]);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = (1.0f - r[i]) * lower.Evaluate(t[i]) + r[i] * upper.Evaluate(t[i]);
}

bool MinMaxCurve::LifetimeUsesRandom() const
{
    if (minMaxState == kMMCScalar)
        return false;
    // This must agree with what EvaluateLifetime reads: without the cubics, two constants go
    // through EvaluateSlow, which uses r for two curves only.
    if (!isOptimized)
        return minMaxState == kMMCTwoCurves;
    return minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
}

bool MinMaxCurve::IsPolynomialPairPossible() const
{
    if (!PiecewiseCubic::IsPossible(maxCurve))
        return false;
    if (minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants)
        return PiecewiseCubic::IsPossible(minCurve);
    return true;
}

void MinMaxCurve::BuildPolynomialPair(PiecewiseCubic& upperOut, PiecewiseCubic& lowerOut) const
{
    PiecewiseCubic::Build(upperOut, maxCurve, scalar);
    const bool twoCurves = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    PiecewiseCubic::Build(lowerOut, twoCurves ? minCurve : maxCurve, scalar);
}

void MinMaxCurve::FindMinMax(float& low, float& high) const
{
    // Starting from an inverted range lets the first key value set both ends. scalar is applied at
    // the end because CurveMinMax works on the raw keys.
    low = std::numeric_limits<float>::infinity();
    high = -std::numeric_limits<float>::infinity();
    CurveMinMax(maxCurve, low, high);
    if (minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants)
        CurveMinMax(minCurve, low, high);
    low *= scalar;
    high *= scalar;
}

namespace
{
// The range of the integral (or, twice, of the double integral) of either of two cubics.
template <class Cubic>
void MinMaxOfCubicIntegrals(Cubic a, Cubic b, bool twice, float& low, float& high)
{
    float l0, h0, l1, h1;
    if (twice)
    {
        // a and b are copies, since integrating changes a cubic in place and the curve's own pair
        // must stay fit for Evaluate.
        a.DoubleIntegrate();
        b.DoubleIntegrate();
        a.FindMinMaxDoubleIntegrated(l0, h0);
        b.FindMinMaxDoubleIntegrated(l1, h1);
    }
    else
    {
        a.Integrate();
        b.Integrate();
        a.FindMinMaxIntegrated(l0, h0);
        b.FindMinMaxIntegrated(l1, h1);
    }
    low = std::min(l0, l1);
    high = std::max(h0, h1);
}
} // namespace

void MinMaxCurve::FindMinMaxIntegrated(float& low, float& high) const
{
    if (isOptimized)
        return MinMaxOfCubicIntegrals(upper, lower, false, low, high);
    PiecewiseCubic a, b;
    BuildPolynomialPair(a, b);
    MinMaxOfCubicIntegrals(a, b, false, low, high);
}

void MinMaxCurve::FindMinMaxDoubleIntegrated(float& low, float& high) const
{
    if (isOptimized)
        return MinMaxOfCubicIntegrals(upper, lower, true, low, high);
    PiecewiseCubic a, b;
    BuildPolynomialPair(a, b);
    MinMaxOfCubicIntegrals(a, b, true, low, high);
}

void MinMaxCurve::RepairKeysAfterRead()
{
    // Stored keys must be in ascending, finite, distinct times for the key search; damaged
    // data is put in order rather than trusted.
    for (AnimationCurve* curve : {&maxCurve, &minCurve})
    {
        KeyframeArray<float>& keys = curve->GetKeys();
        bool ordered = true;
        for (int i = 0; i < keys.size(); ++i)
            if (!std::isfinite(keys[i].time) || (i > 0 && !(keys[i - 1].time < keys[i].time)))
                ordered = false;
        if (ordered)
            continue;
        std::vector<Keyframe> kept;
        for (const Keyframe& key : keys)
            if (std::isfinite(key.time))
                kept.push_back(key);
        // Of keys at the same time the first stored survives, as the sort is stable and unique
        // keeps the first: times 0.5, 0, NaN, 0.5 end as 0 and the first 0.5. Non-finite times are
        // dropped beforehand because NaN breaks the ordering a sort relies on.
        std::stable_sort(kept.begin(), kept.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        kept.erase(std::unique(kept.begin(), kept.end(),
                               [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
                   kept.end());
        keys.clear();
        if (!kept.empty())
            keys.InsertRange(keys.end(), kept.data(), kept.data() + kept.size());
        curve->ResetCache();
    }
}

namespace
{
// The per-particle helpers below are kept inline here so that whole systems read at once
// stay within one loop.
inline uint32_t GradientTimeOf(float t)
{
    // The negated test also sends NaN to 0 instead of letting it reach the integer cast. In range,
    // 0.5 becomes 32767.5 + 0.5 = 32768.
    if (!(t >= 0.0f))
        return 0;
    if (t > 1.0f)
        return 65535;
    return static_cast<uint32_t>(t * 65535.0f + 0.5f);
}

inline ColorRGBA32 BlendColorWords(ColorRGBA32 a, ColorRGBA32 b, uint32_t w)
{
    const uint32_t ca = Pack(a), cb = Pack(b);
    const uint32_t rb = BlendLane(ca & 0x00FF00FFu, cb & 0x00FF00FFu, w);
    const uint32_t ga = BlendLane((ca >> 8) & 0x00FF00FFu, (cb >> 8) & 0x00FF00FFu, w);
    return ColorRGBA32(static_cast<uint8_t>(Lane(rb, 0)), static_cast<uint8_t>(Lane(ga, 0)),
                       static_cast<uint8_t>(Lane(rb, 16)), static_cast<uint8_t>(Lane(ga, 16)));
}

// A cache read at u; count is the cache's key count, already clamped.
inline ColorRGBA32 ReadGradientCache(const GradientEvaluationCache& cache, int count, uint32_t u)
{
    if (count < 2)
        return ColorRGBA32(255, 255, 255, 255);
    // std::clamp needs low <= high, so the upper bound is raised to the first time if the times
    // run backwards.
    u = std::clamp<uint32_t>(u, cache.times[0], std::max(cache.times[0], cache.times[count - 1]));
    for (int i = 0; i + 1 < count; ++i)
    {
        if (cache.times[i + 1] >= u)
        {
            // The clamp and the search for the first match keep u at or above times[i], so the
            // subtraction cannot wrap. For w to run from 0 to 256, reciprocals[i] has to be near
            // 2^24 divided by the segment's length.
            const uint32_t w = static_cast<uint32_t>(
                (static_cast<uint64_t>(cache.reciprocals[i]) * (u - cache.times[i])) >> 16);
            const uint8_t* a = cache.colors[i];
            const uint8_t* b = cache.colors[i + 1];
            return BlendColorWords(ColorRGBA32(a[0], a[1], a[2], a[3]), ColorRGBA32(b[0], b[1], b[2], b[3]),
                                   std::min<uint32_t>(w, 256u));
        }
    }
    return ColorRGBA32(255, 255, 255, 255);
}

inline int CacheKeyCount(const GradientEvaluationCache& cache)
{
    return std::clamp<int>(cache.count, 0, GradientEvaluationCache::kMaxKeys);
}
} // namespace

uint32_t QuantizeGradientTime(float t)
{
    return GradientTimeOf(t);
}

ColorRGBA32 BlendColorLanes(ColorRGBA32 a, ColorRGBA32 b, uint32_t w)
{
    return BlendColorWords(a, b, w);
}

ColorRGBA32 EvaluateGradient(const Gradient& g, uint32_t u)
{
    const int colorCount = std::min<int>(g.m_NumColorKeys, Gradient::kMaxKeys);
    const int alphaCount = std::min<int>(g.m_NumAlphaKeys, Gradient::kMaxKeys);
    ColorRGBA32 result(255, 255, 255, 255);
    if (colorCount >= 2)
    {
        const uint32_t cu = std::clamp<uint32_t>(u, g.m_ColorTimes[0], std::max<uint32_t>(g.m_ColorTimes[0], g.m_ColorTimes[colorCount - 1]));
        const int i = FindKey(g.m_ColorTimes, colorCount, cu);
        if (i >= 0)
        {
            const uint32_t w = SegmentWeight(cu, g.m_ColorTimes[i], g.m_ColorTimes[i + 1]);
            result = BlendColorLanes(KeyColor(g, i), KeyColor(g, i + 1), w);
        }
    }
    // Alpha has its own times but shares the key slots: the alpha of key i belongs to
    // m_AlphaTimes[i]. It replaces the alpha blended along with the colour, which stays if there
    // are fewer than two alpha keys.
    if (alphaCount >= 2)
    {
        const uint32_t au = std::clamp<uint32_t>(u, g.m_AlphaTimes[0], std::max<uint32_t>(g.m_AlphaTimes[0], g.m_AlphaTimes[alphaCount - 1]));
        const int i = FindKey(g.m_AlphaTimes, alphaCount, au);
        if (i >= 0)
        {
            const int w = static_cast<int>(SegmentWeight(au, g.m_AlphaTimes[i], g.m_AlphaTimes[i + 1]));
            const int a0 = g.m_Keys[i].a, a1 = g.m_Keys[i + 1].a;
            result.a = static_cast<uint8_t>(a0 + ((w * (a1 - a0)) >> 8));
        }
    }
    return result;
}

ColorRGBA32 EvaluateGradientCache(const GradientEvaluationCache& cache, uint32_t u)
{
    return ReadGradientCache(cache, CacheKeyCount(cache), u);
}

ColorRGBA32 MinMaxGradient::Evaluate(float t, uint8_t b) const
{
    switch (minMaxState)
    {
    case 0: return maxColor;
    case 1: return EvaluateGradient(maxGradient, QuantizeGradientTime(t));
    // b weighs the maximum but ends at 255, while a whole step is 256: a channel going from 0 to
    // 255 with b = 255 gives 65025 >> 8 = 254.
    case 2: return BlendColorLanes(minColor, maxColor, b);
    default:
    {
        const uint32_t u = QuantizeGradientTime(t);
        return BlendColorLanes(EvaluateGradient(minGradient, u), EvaluateGradient(maxGradient, u), b);
    }
    }
}

void MinMaxGradient::BuildEvaluationCaches(MinMaxGradientCaches& caches) const
{
    maxGradient.BuildEvaluationCache(caches.max);
    // caches.min is filled in state 3 alone, so after a switch to that state the caches must be
    // built again before EvaluateCached or EvaluateMany.
    if (minMaxState == 3)
        minGradient.BuildEvaluationCache(caches.min);
}

ColorRGBA32 MinMaxGradient::EvaluateCached(const MinMaxGradientCaches& caches, float t, uint8_t b) const
{
    const uint32_t u = GradientTimeOf(t);
    if (minMaxState == 3)
        return BlendColorWords(EvaluateGradientCache(caches.min, u), EvaluateGradientCache(caches.max, u), b);
    return EvaluateGradientCache(caches.max, u);
}

void MinMaxGradient::EvaluateMany(const MinMaxGradientCaches& caches, const float* t, const uint8_t* b,
                                  ColorRGBA32* out, size_t n) const
{
    // Key counts are clamped once per call, outside the loops. States 0 and 1 do not read b, and
    // state 2 does not read t.
    const int maxCount = CacheKeyCount(caches.max);
    switch (minMaxState)
    {
    case 0: std::fill(out, out + n, maxColor); return;
    case 1:
        for (size_t i = 0; i < n; ++i)
            out[i] = ReadGradientCache(caches.max, maxCount, GradientTimeOf(t[i]));
        return;
    case 2:
        for (size_t i = 0; i < n; ++i)
            out[i] = BlendColorWords(minColor, maxColor, b[i]);
        return;
    case 3:
    {
        const int minCount = CacheKeyCount(caches.min);
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t u = GradientTimeOf(t[i]);
            out[i] = BlendColorWords(ReadGradientCache(caches.min, minCount, u),
                                     ReadGradientCache(caches.max, maxCount, u), b[i]);
        }
        return;
    }
    default:
        // Any other state is handled as Evaluate does it, as two gradients read from their keys
        // without the caches.
        for (size_t i = 0; i < n; ++i)
            out[i] = Evaluate(t[i], b[i]);
        return;
    }
}
