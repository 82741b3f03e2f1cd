/*
 * Turns curves into cubic pieces and integrates them in place, once or twice, with the results
 * evaluated in local time within each piece. Build fills plain coefficients; after that a form
 * takes either Integrate or DoubleIntegrate, and from then on only the evaluator and bounds method
 * that match the step give meaningful values. The integration overwrites the coefficients, so a
 * second call, or one after the other, divides values already divided. The bounds of a single
 * integral come from the roots SolveCubic finds for its derivative, those of a double integral
 * from sampling.
 */
#include "Runtime/Particles/PolynomialCurve.h"

#include <cmath>
#include <cstring>

namespace
{
// The Hermite cubic of keys left and right in the local time of the left key.
void SegmentCoefficients(const AnimationCurve& curve, int left, int right, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, left, right, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

// Coefficients run from the highest power down, and u is the time since the piece began, not the
// time on the curve.
float EvalCubic(const float* p, float u)
{
    return ((p[0] * u + p[1]) * u + p[2]) * u + p[3];
}

// The derivative of an integrated piece is the plain cubic: (4a, 3b, 2c, d).
int DerivativeRoots(const float* integrated, float roots[3])
{
    return SolveCubic(4.0f * integrated[0], 3.0f * integrated[1], 2.0f * integrated[2], integrated[3], roots);
}
} // namespace

// The form stores a single split and takes its pieces to begin at 0 and end at 1, so the outer
// keys must lie within 1e-4 of those times. A curve with no key or one key is constant, and its
// key time does not matter.
bool TwoSegmentCubic::IsPossible(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) < 1e-4f && std::fabs(curve.GetKey(n - 1).time - 1.0f) < 1e-4f;
}

bool TwoSegmentCubic::Build(TwoSegmentCubic& form, const AnimationCurve& curve, float scale)
{
    if (!IsPossible(curve))
        return false;
    std::memset(form.segments, 0, sizeof(form.segments));
    form.split = 1.0f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        // Both segments get the constant, so the value holds on either side of the split.
        form.segments[0][3] = form.segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    SegmentCoefficients(curve, 0, 1, form.segments[0]);
    if (n == 3)
    {
        SegmentCoefficients(curve, 1, 2, form.segments[1]);
        // The middle key's time becomes the split, and the second segment counts its time from
        // there.
        form.split = curve.GetKey(1).time;
    }
    else
    {
        // With two keys the split stays at 1, so Evaluate reaches this copy only for t above 1.
        std::memcpy(form.segments[1], form.segments[0], sizeof(form.segments[0]));
    }
    for (auto& segment : form.segments)
        for (float& c : segment)
            c *= scale;
    return true;
}

void TwoSegmentCubic::Integrate()
{
    // Each coefficient is divided by its new power, and the extra factor of u is left to
    // EvaluateIntegral. There is no constant term: the integral is 0 at time 0.
    for (auto& s : segments)
    {
        s[0] /= 4.0f;
        s[1] /= 3.0f;
        s[2] /= 2.0f;
    }
}

float TwoSegmentCubic::EvaluateIntegral(float t) const
{
    // p is the time spent in the first segment and q the time in the second, so the two areas add
    // up without a branch. With a constant 2, a split of 0.5 and t = 0.75, p = 0.5 gives 1 and q =
    // 0.25 gives 0.5, in total 1.5.
    const float p = t < split ? t : split;
    const float q = t - split > 0.0f ? t - split : 0.0f;
    const float* s0 = segments[0];
    const float* s1 = segments[1];
    return p * (s0[3] + p * (s0[2] + p * (s0[1] + p * s0[0]))) + q * (s1[3] + q * (s1[2] + q * (s1[1] + q * s1[0])));
}

void TwoSegmentCubic::DoubleIntegrate()
{
    // The area of the first segment has to be taken from the plain coefficients, before the loop
    // below overwrites them.
    const float* s0 = segments[0];
    integralAtSplit = split * (s0[3] + split * (s0[2] / 2.0f + split * (s0[1] / 3.0f + split * s0[0] / 4.0f)));
    for (auto& s : segments)
    {
        // Integrating u³, u², u and 1 twice gives u⁵/20, u⁴/12, u³/6 and u²/2; the evaluator
        // supplies the common factor u².
        s[0] /= 20.0f;
        s[1] /= 12.0f;
        s[2] /= 6.0f;
        s[3] /= 2.0f;
    }
}

float TwoSegmentCubic::EvaluateDoubleIntegral(float t) const
{
    const float p = t < split ? t : split;
    const float q = t - split > 0.0f ? t - split : 0.0f;
    const float* s0 = segments[0];
    const float* s1 = segments[1];
    // The first integral reached at the split keeps adding to the second one at a constant rate,
    // hence q · integralAtSplit. For a constant 2 split at 0.5 and t = 1 the terms are 0.5 · 1,
    // 0.25 · 1 and 0.25 · 1, which is 1, the same as t².
    return q * integralAtSplit + p * p * (s0[3] + p * (s0[2] + p * (s0[1] + p * s0[0]))) +
           q * q * (s1[3] + q * (s1[2] + q * (s1[1] + q * s1[0])));
}

void TwoSegmentCubic::FindMinMaxIntegrated(float& low, float& high) const
{
    // The integral starts at 0, so 0 belongs to the range even when every later value lies on one
    // side of it.
    low = high = 0.0f;
    const float starts[2] = {0.0f, split};
    const float ends[2] = {split, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        float roots[3];
        // An integral can turn only where the plain cubic is zero. The roots are in local time and
        // may lie outside the piece, so they are shifted by its start and filtered; the end is
        // tested separately because the largest value may sit there. With a split of 1 the second
        // piece is empty and takes no root.
        const int n = DerivativeRoots(segments[i], roots);
        for (int r = 0; r < n; ++r)
        {
            const float t = starts[i] + roots[r];
            if (starts[i] <= t && t < ends[i])
                ExpandRange(low, high, EvaluateIntegral(t));
        }
        ExpandRange(low, high, EvaluateIntegral(ends[i]));
    }
}

void TwoSegmentCubic::FindMinMaxDoubleIntegrated(float& low, float& high) const
{
    // The derivative of a double integral is a quartic, which SolveCubic does not handle, so the
    // range is sampled at 20 steps of 0.05 and is approximate.
    low = high = 0.0f;
    float t = 0.05f;
    for (int i = 0; i < 20; ++i)
    {
        ExpandRange(low, high, EvaluateDoubleIntegral(t));
        t += 0.05f;
    }
}

void PiecewiseCubic::Clear()
{
    std::memset(pieces, 0, sizeof(pieces));
    std::memset(firstIntegrals, 0, sizeof(firstIntegrals));
    std::memset(secondIntegrals, 0, sizeof(secondIntegrals));
    std::memset(ends, 0, sizeof(ends));
    count = 0;
}

bool PiecewiseCubic::IsPossible(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // n keys make n − 1 segments, plus a constant piece before a first key that is not at 0 and
    // after a last key that is not at 1. Keys at 0.25, 0.5 and 1 need 2 + 1 + 0 = 3 pieces.
    const int pieceCount =
        (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return pieceCount <= kMaxPieces;
}

bool PiecewiseCubic::Build(PiecewiseCubic& form, const AnimationCurve& curve, float scale)
{
    // Clearing first keeps integrals from an earlier use of the form out of the new one.
    form.Clear();
    form.count = 1;
    form.ends[0] = 1.01f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        form.pieces[0][3] = curve.GetKey(0).value * scale;
        return true;
    }
    // Callers check IsPossible first; a curve that does not fit is cut at 8 pieces all the same.
    int k = 0;
    auto addConstant = [&](float value, float end) {
        if (k >= kMaxPieces)
            return;
        form.pieces[k][0] = form.pieces[k][1] = form.pieces[k][2] = 0.0f;
        // The value is stored unscaled because the loop at the end of Build scales every piece,
        // these included.
        form.pieces[k][3] = value;
        form.ends[k] = end;
        ++k;
    };
    if (curve.GetKey(0).time != 0.0f)
        addConstant(curve.GetKey(0).value, curve.GetKey(0).time);
    for (int i = 0; i + 1 < n && k < kMaxPieces; ++i)
    {
        SegmentCoefficients(curve, i, i + 1, form.pieces[k]);
        form.ends[k] = curve.GetKey(i + 1).time;
        ++k;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
        addConstant(curve.GetKey(n - 1).value, 1.0f);
    form.count = k;
    // The last end is moved past 1 so that a t slightly above 1 from rounding still falls in the
    // last piece. The integral evaluators return a fixed 1 for a t beyond every end.
    form.ends[k - 1] = 1.01f;
    for (int i = 0; i < k; ++i)
        for (float& c : form.pieces[i])
            c *= scale;
    return true;
}

float PiecewiseCubic::Evaluate(float t) const
{
    for (int i = 0; i < count; ++i)
        if (t <= ends[i])
            return EvalCubic(pieces[i], t - GetStart(i));
    // Past the last end the last cubic is simply continued; a form without pieces gives 0.
    return count > 0 ? EvalCubic(pieces[count - 1], t - GetStart(count - 1)) : 0.0f;
}

void PiecewiseCubic::FillFirstIntegrals()
{
    // Each entry holds the area of all pieces before its own, which needs the plain coefficients:
    // both integration methods call this before they divide. The last piece's area is not added,
    // as no later piece would use it.
    float sum = 0.0f;
    float previousEnd = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        firstIntegrals[i] = sum;
        if (i == count - 1)
            break;
        const float l = ends[i] - previousEnd;
        const float* p = pieces[i];
        sum += l * (p[3] + l * (p[2] / 2.0f + l * (p[1] / 3.0f + l * p[0] / 4.0f)));
        previousEnd = ends[i];
    }
}

void PiecewiseCubic::Integrate()
{
    FillFirstIntegrals();
    for (int i = 0; i < count; ++i)
    {
        pieces[i][0] /= 4.0f;
        pieces[i][1] /= 3.0f;
        pieces[i][2] /= 2.0f;
    }
}

float PiecewiseCubic::EvaluateIntegral(float t) const
{
    for (int i = 0; i < count; ++i)
    {
        if (t <= ends[i])
        {
            const float u = t - GetStart(i);
            const float* p = pieces[i];
            return firstIntegrals[i] + u * (p[3] + u * (p[2] + u * (p[1] + u * p[0])));
        }
    }
    return 1.0f;
}

void PiecewiseCubic::DoubleIntegrate()
{
    // The first integrals are needed here as well: each is the rate at which the second integral
    // grows on entering its piece.
    FillFirstIntegrals();
    for (int i = 0; i < count; ++i)
    {
        pieces[i][0] /= 20.0f;
        pieces[i][1] /= 12.0f;
        pieces[i][2] /= 6.0f;
        pieces[i][3] /= 2.0f;
    }
    float sum = 0.0f;
    float previousEnd = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        secondIntegrals[i] = sum;
        const float l = ends[i] - previousEnd > 0.0f ? ends[i] - previousEnd : 0.0f;
        const float* p = pieces[i];
        // This uses the coefficients already divided above, so it matches the expression in
        // EvaluateDoubleIntegral at the end of the piece.
        sum += l * firstIntegrals[i] + l * l * (p[3] + l * (p[2] + l * (p[1] + l * p[0])));
        previousEnd = ends[i];
    }
}

float PiecewiseCubic::EvaluateDoubleIntegral(float t) const
{
    for (int i = 0; i < count; ++i)
    {
        if (t <= ends[i])
        {
            const float u = t - GetStart(i);
            const float* p = pieces[i];
            return secondIntegrals[i] + u * firstIntegrals[i] + u * u * (p[3] + u * (p[2] + u * (p[1] + u * p[0])));
        }
    }
    return 1.0f;
}

void PiecewiseCubic::FindMinMaxIntegrated(float& low, float& high) const
{
    low = high = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float start = GetStart(i);
        float roots[3];
        const int n = DerivativeRoots(pieces[i], roots);
        for (int r = 0; r < n; ++r)
        {
            // Roots count from the start of their piece; those outside it belong to a stretch
            // where another cubic applies.
            const float t = start + roots[r];
            if (start <= t && t < ends[i])
                ExpandRange(low, high, EvaluateIntegral(t));
        }
        ExpandRange(low, high, EvaluateIntegral(ends[i]));
    }
}

void PiecewiseCubic::FindMinMaxDoubleIntegrated(float& low, float& high) const
{
    low = high = 0.0f;
    float t = 0.05f;
    for (int i = 0; i < 20; ++i)
    {
        ExpandRange(low, high, EvaluateDoubleIntegral(t));
        t += 0.05f;
    }
}

bool SetCurveToConstant(AnimationCurve& curve, float value, TwoSegmentCubic& form)
{
    KeyframeArray<float>& keys = curve.GetKeys();
    keys.clear();
    Keyframe first(0.0f, value);
    Keyframe last(1.0f, value);
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = 0.0f;
    const Keyframe both[2] = {first, last};
    keys.InsertRange(keys.end(), both, both + 2);
    // The keys were replaced directly through the reference, so the curve's cache has to be reset
    // before Build reads it.
    curve.ResetCache();
    return TwoSegmentCubic::Build(form, curve, 1.0f);
}

// Only as many entries of roots are written as the count returned, and they are not sorted.
int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(a) >= 1e-4f)
    {
        const double A = a, B = b, C = c, D = d;
        // Substituting x = y − f removes the square term and leaves y³ + 3g·y + 2e = 0. A negative
        // disc = g³ + e² means three different real roots, which the cosine branch handles.
        const double f = B / (3.0 * A);
        const double g = C / (3.0 * A) - f * f;
        const double h = g * g * g;
        const double e = D / (2.0 * A) + f * f * f - (C / A) * f / 2.0;
        const double disc = h + e * e;
        double root;
        if (disc >= 0.0)
        {
            const double s = std::sqrt(disc) - e;
            const double l = s < 0.0 ? -std::pow(-s, 1.0 / 3.0) : std::pow(s, 1.0 / 3.0);
            // l = 0 (a triple root) would divide zero by zero: the root is then -f.
            root = l == 0.0 ? -f : l - f - g / l;
        }
        else
        {
            // disc can be negative only when g is, so −h is positive here. For x³ − 6x² + 11x − 6,
            // f = −2, g = −1/3 and e = 0: theta is a right angle, m − g/m is about 1.155, times
            // cos 30° gives 1, and minus f the root is 3.
            const double k = std::sqrt(-h);
            double ratio = -e / k;
            // Rounding can carry the ratio just past ±1, where acos gives no number.
            ratio = ratio < -1.0 ? -1.0 : (ratio > 1.0 ? 1.0 : ratio);
            const double theta = std::acos(ratio);
            const double m = std::cbrt(k);
            root = (m - g / m) * std::cos(theta / 3.0) - f;
        }
        const float first = static_cast<float>(root);
        roots[0] = first;
        // Dividing the cubic by (x − first) leaves a·x² + qb·x + qc. In the example above that is
        // x² − 3x + 2, which gives the other roots 2 and 1.
        const float qb = a * first + b;
        const float qc = first * b + c + first * first * a;
        const float quadDisc = qb * qb - 4.0f * a * qc;
        if (quadDisc < 0.0f)
            return 1;
        const float sq = std::sqrt(quadDisc);
        roots[1] = (sq - qb) / (2.0f * a);
        roots[2] = (-sq - qb) / (2.0f * a);
        return 3;
    }
    // With a and b both negligible the equation is linear, and with c negligible too it is a
    // constant, for which no root is reported.
    if (std::fabs(b) < 1e-5f)
    {
        if (std::fabs(c) > 1e-5f)
        {
            roots[0] = -d / c;
            return 1;
        }
        return 0;
    }
    const float disc = c * c - 4.0f * b * d;
    if (disc < 0.0f)
        return 0;
    const float sq = std::sqrt(disc);
    roots[0] = (sq - c) / (2.0f * b);
    roots[1] = (-sq - c) / (2.0f * b);
    return 2;
}
