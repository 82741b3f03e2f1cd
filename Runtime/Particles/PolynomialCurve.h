#pragma once
// Cubic polynomial forms of particle curves: evaluated with a handful of multiplications and
// integrated in closed form. TwoSegmentCubic (at most two pieces, curves of up to three keys
// from 0 to 1) lives in every MinMaxCurve; PiecewiseCubic (up to 8 pieces) is built on the
// stack for integration and bounds. Neither allocates.
#include "Runtime/Maths/AnimationCurve.h"

struct TwoSegmentCubic
{
    // (a, b, c, d) of each piece: ((a·u + b)·u + c)·u + d.
    float segments[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    float split = 1.0f;
    float integralAtSplit = 0.0f;

    static bool IsPossible(const AnimationCurve& curve);
    // False, leaving the form alone, when the curve does not fit.
    static bool Build(TwoSegmentCubic& form, const AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        const float* s = t <= split ? segments[0] : segments[1];
        const float u = t <= split ? t : t - split;
        return ((s[0] * u + s[1]) * u + s[2]) * u + s[3];
    }

    void Integrate();
    float EvaluateIntegral(float t) const;
    void DoubleIntegrate();
    float EvaluateDoubleIntegral(float t) const;
    // Extremes over 0..1; the form holds integrated (double integrated) coefficients.
    void FindMinMaxIntegrated(float& low, float& high) const;
    void FindMinMaxDoubleIntegrated(float& low, float& high) const;
};

struct PiecewiseCubic
{
    enum { kMaxPieces = 8 };
    float pieces[kMaxPieces][4];
    float firstIntegrals[kMaxPieces];
    float secondIntegrals[kMaxPieces];
    float ends[kMaxPieces];
    int count;

    PiecewiseCubic() { Clear(); }
    void Clear();

    static bool IsPossible(const AnimationCurve& curve);
    static bool Build(PiecewiseCubic& form, const AnimationCurve& curve, float scale);

    float GetStart(int i) const { return i == 0 ? 0.0f : ends[i - 1]; }
    float Evaluate(float t) const;
    void Integrate();
    float EvaluateIntegral(float t) const;
    void DoubleIntegrate();
    float EvaluateDoubleIntegral(float t) const;
    void FindMinMaxIntegrated(float& low, float& high) const;
    void FindMinMaxDoubleIntegrated(float& low, float& high) const;

private:
    void FillFirstIntegrals();
};

// The curve becomes the two keys (0, value) and (1, value) with zero slopes; form is built from it.
bool SetCurveToConstant(AnimationCurve& curve, float value, TwoSegmentCubic& form);

inline void ExpandRange(float& low, float& high, float value)
{
    low = value < low ? value : low;
    high = value > high ? value : high;
}

// Real roots of a·x³ + b·x² + c·x + d (a quadratic or linear equation when a is tiny); the
// count found. Roots may repeat.
int SolveCubic(float a, float b, float c, float d, float roots[3]);
