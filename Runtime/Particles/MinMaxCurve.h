#pragma once
// The animatable numbers and colours of particle systems: MinMaxCurve (a constant, a curve,
// or a random blend between two curves or two constants) and MinMaxGradient (a colour, a
// gradient, or a random blend of two of either). A value is read from a time in 0..1 and a
// per-particle random value; curves keep fast cubic forms of themselves for that.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Gradient.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Particles/PolynomialCurve.h"

enum MinMaxState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3,
};

struct MinMaxCurve
{
    TwoSegmentCubic upper;
    TwoSegmentCubic lower;
    float scalar = 1.0f;
    int16_t minMaxState = kMMCScalar;
    bool isOptimized = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    MinMaxCurve();

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Rebuilds both fast forms with the current scalar; false when a curve does not fit.
    bool BuildOptimizedCurves();
    // The first key value of a curve, 0 for an empty one.
    static float FirstKeyValue(const AnimationCurve& curve);

    // Start values (initial and texture sheet modules).
    float EvaluateStart(float t, float r);
    // Lifetime values (size, rotation and the other lifetime modules).
    float EvaluateLifetime(float t, float r);
    // Lifetime values at n times (and random values r, read only when LifetimeUsesRandom) at once.
    void EvaluateLifetimeMany(const float* t, const float* r, float* out, size_t n);
    // Whether a lifetime value depends on its random value.
    bool LifetimeUsesRandom() const;
    // Through the keys, without the fast forms.
    float EvaluateSlow(float t, float r);

    bool IsPolynomialPairPossible() const;
    void BuildPolynomialPair(PiecewiseCubic& upperOut, PiecewiseCubic& lowerOut) const;
    // Extremes of the value over t in 0..1 and both random choices (scalar × low, scalar × high).
    void FindMinMax(float& low, float& high) const;
    void FindMinMaxIntegrated(float& low, float& high) const;
    void FindMinMaxDoubleIntegrated(float& low, float& high) const;

private:
    void RepairKeysAfterRead();
};

// A float curve as a field of a stored class.
struct AnimationCurveField
{
    AnimationCurve& curve;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAnimationCurve(curve, transfer);
    }
};

// A ColorRGBA stored as one unsigned 32-bit "rgba" value.
struct ParticleColorField
{
    ColorRGBA32& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t rgba = color.GetUInt32();
        transfer.Transfer(rgba, "rgba");
        if constexpr (TransferFunction::kIsReading)
            color = ColorRGBA32(rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF, rgba >> 24);
    }
};

// The stored gradient of particle colours.
struct GradientField
{
    Gradient& gradient;
    static const char* GetTypeString() { return "GradientNEW"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MinMaxGradientCaches
{
    GradientEvaluationCache max;
    GradientEvaluationCache min;
};

struct MinMaxGradient
{
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    int16_t minMaxState = 0;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBA32 Evaluate(float t, uint8_t b) const;
    void BuildEvaluationCaches(MinMaxGradientCaches& caches) const;
    ColorRGBA32 EvaluateCached(const MinMaxGradientCaches& caches, float t, uint8_t b) const;
    // Colours at n times at once, as EvaluateCached in modes 1 and 3 and Evaluate otherwise;
    // the random bytes b are read only when UsesRandom.
    void EvaluateMany(const MinMaxGradientCaches& caches, const float* t, const uint8_t* b, ColorRGBA32* out,
                      size_t n) const;
    bool UsesRandom() const { return minMaxState != 0 && minMaxState != 1; }
};

// The 16-bit gradient time of t: 0 below 0, 65535 above 1.
uint32_t QuantizeGradientTime(float t);
// Blends a towards b by w in 0..256 in two 32-bit lane words of two channels each.
ColorRGBA32 BlendColorLanes(ColorRGBA32 a, ColorRGBA32 b, uint32_t w);
// A gradient at the 16-bit time u.
ColorRGBA32 EvaluateGradient(const Gradient& gradient, uint32_t u);
ColorRGBA32 EvaluateGradientCache(const GradientEvaluationCache& cache, uint32_t u);

template <class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    AnimationCurveField maxField{maxCurve};
    AnimationCurveField minField{minCurve};
    transfer.Transfer(maxField, "maxCurve");
    transfer.Transfer(minField, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        RepairKeysAfterRead();
        isOptimized = BuildOptimizedCurves();
    }
}

template <class TransferFunction>
void GradientField::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemap)
    {
        return;
    }
    else if constexpr (TransferFunction::kIsTypeTree)
    {
        struct Builder
        {
            TransferFunction& t;
            void BeginField(const char* name, const char* type, const void* data, uint32_t meta)
            {
                t.BeginField(name, type, data, meta);
            }
            void SetByteSize(int32_t size) { t.SetCurrentByteSize(size); }
            void SetVersion(int version) { t.SetVersion(version); }
            void EndField() { t.EndField(); }
            void Align() { t.Align(); }
        } builder{transfer};
        gradient.TransferTypeTree(builder);
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        struct Writer
        {
            TransferFunction& t;
            void Write(const void* data, size_t size) { t.WriteRaw(data, size); }
            void Align() { t.Align(); }
        } writer{transfer};
        gradient.TransferWrite(writer);
    }
    else
    {
        struct Reader
        {
            TransferFunction& t;
            void Read(void* data, size_t size) { t.ReadRaw(data, size); }
            void Align() { t.Align(); }
        } reader{transfer};
        gradient.TransferRead(reader);
    }
}

template <class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    GradientField maxField{maxGradient};
    GradientField minField{minGradient};
    transfer.Transfer(maxField, "maxGradient");
    transfer.Transfer(minField, "minGradient");
    ParticleColorField minColorField{minColor};
    ParticleColorField maxColorField{maxColor};
    transfer.Transfer(minColorField, "minColor");
    transfer.Transfer(maxColorField, "maxColor");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
}
