// Weighted blends, layer blends and additive deltas of value arrays: flat loops over the
// typed arrays with a one-byte flag test per value, four lanes per vector value.
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"

namespace Kelvo
{
namespace
{
// Per lane sum of weights[j] * inputs[j][i], topped up from the defaults while the weights
// sum below 1.
void BlendVectorValues(const float4* defaults, float4* output, const ValueArray* const* inputs,
                       OffsetPtr<float4> ValueArray::*values, const float* weights, uint32_t count, float sum,
                       const bool* flags, uint32_t valueCount)
{
    using namespace lanes;
    // Nothing divides by the sum: without defaults the missing weight is simply lost, and a sum
    // above 1 is used as it stands. With weights 0.25 and 0.5, inputs 4 and 8 and a default of 2,
    // a lane becomes 1 + 4 + 0.25 * 2 = 5.5.
    const bool topUp = defaults && sum < 1.0f;
    const Float4 rest = Float4Splat(1.0f - sum);
    for (uint32_t i = 0; i < valueCount; ++i)
    {
        if (!flags[i])
            continue;
        Float4 acc = Float4Splat(0.0f);
        for (uint32_t j = 0; j < count; ++j)
            acc = Float4Add(acc, Float4Mul(Load((inputs[j]->*values).Get()[i]), Float4Splat(weights[j])));
        if (topUp)
            acc = Float4Add(acc, Float4Mul(Load(defaults[i]), rest));
        output[i] = Store(acc);
    }
}

// Each rotation joins the sum in the hemisphere of what is summed so far.
inline Float4 AddInHemisphere(Float4 acc, Float4 q, float weight)
{
    using namespace lanes;
    // A quaternion and its negation are the same rotation, yet added together they cancel. On a
    // negative dot product the weight is negated, which adds -q. While the sum is still zero the
    // dot product is 0, so the first rotation joins unflipped.
    const Float4 flip = Less(Dot4(acc, q), Float4Splat(0.0f));
    const Float4 w = Float4Splat(weight);
    return Float4Add(acc, Float4Mul(q, Select(flip, Float4Neg(w), w)));
}

template <class T>
inline T LayerScalar(T layer, T base, float weight, bool additive)
{
    if (additive)
        return layer * weight + base;
    return weight < 1.0f ? layer * weight + (1.0f - weight) * base : layer;
}

// The untouched flags carry state from one layer to the next. While a flag is set, the default is
// the base and the output slot is not read; writing the slot clears the flag, so the next layer
// builds on this result. Values outside the layer's mask keep both their output and their flag.
void BlendLayerVectors(const float4* defaults, const float4* layer, const bool* flags, uint32_t count, bool additive,
                       float4* output, bool* untouched, float weight)
{
    using namespace lanes;
    const Float4 w = Float4Splat(weight);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!flags[i])
            continue;
        const Float4 base = Load(untouched[i] ? defaults[i] : output[i]);
        const Float4 value = Load(layer[i]);
        if (additive)
            output[i] = Store(Float4Add(base, Float4Mul(value, w)));
        else
            output[i] = weight < 1.0f ? Store(Float4Add(base, Float4Mul(Sub(value, base), w))) : layer[i];
        untouched[i] = false;
    }
}

void SubtractVectors(const float4* reference, float4* values, const bool* flags, uint32_t count)
{
    using namespace lanes;
    for (uint32_t i = 0; i < count; ++i)
        if (flags[i])
            values[i] = Store(Sub(Load(values[i]), Load(reference[i])));
}

void AddVectorDeltas(const float4* a, const float4* b, float4* target, const bool* flags, uint32_t count, float weight)
{
    using namespace lanes;
    const Float4 w = Float4Splat(weight);
    for (uint32_t i = 0; i < count; ++i)
        if (flags[i])
            target[i] = Store(Float4Add(Load(target[i]), Float4Mul(Sub(Load(a[i]), Load(b[i])), w)));
}

// (weight x, weight y, weight z, w): a rotation scaled towards the identity.
inline Float4 ScaleRotation(Float4 q, float weight)
{
    using namespace lanes;
    // The result is generally not of unit length, so callers normalise it before multiplying. At
    // weight 0 a non-zero w is all that remains, which normalises to no rotation; at weight 1 the
    // input is unchanged.
    return Float4Mul(q, Set(weight, weight, weight, 1.0f));
}
} // namespace

// Loops run over the output's counts, so the inputs, the mask and any defaults need at least as
// many entries of each blended type. Bools are not written, and values with a cleared flag keep
// what the output held before.
void ValueArray::Blend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                       const float* weights, uint32_t count, const ValueArrayMask& mask)
{
    using namespace lanes;
    float sum = 0.0f;
    // The strict comparison keeps the earlier input on a tie: weights 0.4, 0.4 and 0.2 leave index
    // 0.
    uint32_t heaviest = 0;
    for (uint32_t j = 0; j < count; ++j)
    {
        sum += weights[j];
        if (weights[j] > weights[heaviest])
            heaviest = j;
    }
    BlendVectorValues(defaults ? defaults->m_PositionValues.Get() : nullptr, output.m_PositionValues.Get(), inputs,
                      &ValueArray::m_PositionValues, weights, count, sum, mask.m_PositionValues.Get(),
                      output.m_PositionCount);

    const bool topUp = defaults && sum < 1.0f;
    const bool* rotationFlags = mask.m_QuaternionValues.Get();
    float4* rotations = output.m_QuaternionValues.Get();
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
    {
        if (!rotationFlags[i])
            continue;
        Float4 acc = Float4Splat(0.0f);
        for (uint32_t j = 0; j < count; ++j)
            acc = AddInHemisphere(acc, Load(inputs[j]->m_QuaternionValues.Get()[i]), weights[j]);
        if (topUp)
            acc = AddInHemisphere(acc, Load(defaults->m_QuaternionValues.Get()[i]), 1.0f - sum);
        // Normalising removes the effect of the weights' total. One input at weight 0.5 without
        // defaults keeps its full rotation, whereas its position comes out halved.
        rotations[i] = Store(QuatNormalize(acc));
    }

    BlendVectorValues(defaults ? defaults->m_ScaleValues.Get() : nullptr, output.m_ScaleValues.Get(), inputs,
                      &ValueArray::m_ScaleValues, weights, count, sum, mask.m_ScaleValues.Get(), output.m_ScaleCount);

    const bool* floatFlags = mask.m_FloatValues.Get();
    float* floats = output.m_FloatValues.Get();
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
    {
        if (!floatFlags[i])
            continue;
        float acc = 0.0f;
        for (uint32_t j = 0; j < count; ++j)
            acc += weights[j] * inputs[j]->m_FloatValues.Get()[i];
        if (topUp)
            acc += (1.0f - sum) * defaults->m_FloatValues.Get()[i];
        floats[i] = acc;
    }

    // Integers are not mixed: the input with the largest weight supplies them all, and the
    // defaults are not consulted even when the weights sum below 1.
    const bool* intFlags = mask.m_IntValues.Get();
    const int32_t* chosen = inputs[heaviest]->m_IntValues.Get();
    int32_t* ints = output.m_IntValues.Get();
    for (uint32_t i = 0; i < output.m_IntCount; ++i)
        if (intFlags[i])
            ints[i] = chosen[i];
}

// Applies one layer in place, so layers have to be passed in stacking order with the same output
// and untouched mask. The layer's counts bound the loops; the other arrays must be at least as
// long.
void ValueArray::BlendLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask,
                            bool additive, ValueArray& output, ValueArrayMask& untouched, float weight)
{
    using namespace lanes;
    BlendLayerVectors(defaults.m_PositionValues.Get(), layer.m_PositionValues.Get(), layerMask.m_PositionValues.Get(),
                      layer.m_PositionCount, additive, output.m_PositionValues.Get(), untouched.m_PositionValues.Get(),
                      weight);

    const bool* rotationFlags = layerMask.m_QuaternionValues.Get();
    bool* rotationUntouched = untouched.m_QuaternionValues.Get();
    const float4* layerRotations = layer.m_QuaternionValues.Get();
    float4* rotations = output.m_QuaternionValues.Get();
    const float4 w = {weight, weight, weight, weight};
    for (uint32_t i = 0; i < layer.m_QuaternionCount; ++i)
    {
        if (!rotationFlags[i])
            continue;
        const float4 base = rotationUntouched[i] ? defaults.m_QuaternionValues.Get()[i] : rotations[i];
        // The delta goes on the right of the base to match SubtractReference, which leaves
        // conj(reference) * value: with the reference as base and weight 1, the product gives the
        // value back.
        if (additive)
            rotations[i] = Store(QuatMul(Load(base), QuatNormalize(ScaleRotation(Load(layerRotations[i]), weight))));
        else
            rotations[i] = weight < 1.0f ? QuatLerpShortest(base, layerRotations[i], w) : layerRotations[i];
        rotationUntouched[i] = false;
    }

    BlendLayerVectors(defaults.m_ScaleValues.Get(), layer.m_ScaleValues.Get(), layerMask.m_ScaleValues.Get(),
                      layer.m_ScaleCount, additive, output.m_ScaleValues.Get(), untouched.m_ScaleValues.Get(), weight);

    const bool* floatFlags = layerMask.m_FloatValues.Get();
    bool* floatUntouched = untouched.m_FloatValues.Get();
    float* floats = output.m_FloatValues.Get();
    for (uint32_t i = 0; i < layer.m_FloatCount; ++i)
    {
        if (!floatFlags[i])
            continue;
        const float base = floatUntouched[i] ? defaults.m_FloatValues.Get()[i] : floats[i];
        floats[i] = LayerScalar(layer.m_FloatValues.Get()[i], base, weight, additive);
        floatUntouched[i] = false;
    }

    const bool* intFlags = layerMask.m_IntValues.Get();
    bool* intUntouched = untouched.m_IntValues.Get();
    int32_t* ints = output.m_IntValues.Get();
    for (uint32_t i = 0; i < layer.m_IntCount; ++i)
    {
        if (!intFlags[i])
            continue;
        const int32_t base = intUntouched[i] ? defaults.m_IntValues.Get()[i] : ints[i];
        // Integers switch over instead of blending, additive or not: weight 0.5 keeps the base,
        // 0.6 takes the layer. Storing the base matters for an untouched slot, because its flag is
        // cleared next and later layers then read the output.
        ints[i] = weight > 0.5f ? layer.m_IntValues.Get()[i] : base;
        intUntouched[i] = false;
    }
}

// Turns values into differences from the reference, in the form an additive BlendLayer adds back.
// A float of 5 with reference 2 becomes 3, and adding that at weight 0.5 to a base of 10 gives
// 11.5. Integers stay as they are.
void ValueArray::SubtractReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    using namespace lanes;
    SubtractVectors(reference.m_PositionValues.Get(), values.m_PositionValues.Get(), mask.m_PositionValues.Get(),
                    values.m_PositionCount);
    const bool* rotationFlags = mask.m_QuaternionValues.Get();
    float4* rotations = values.m_QuaternionValues.Get();
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (rotationFlags[i])
            rotations[i] = Store(QuatNormalize(QuatMul(QuatConj(Load(reference.m_QuaternionValues.Get()[i])),
                                                       Load(rotations[i]))));
    SubtractVectors(reference.m_ScaleValues.Get(), values.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
                    values.m_ScaleCount);
    const bool* floatFlags = mask.m_FloatValues.Get();
    float* floats = values.m_FloatValues.Get();
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (floatFlags[i])
            floats[i] -= reference.m_FloatValues.Get()[i];
}

// Moves the target by the weighted difference a - b: with a 5, b 3, target 10 and weight 0.5, a
// float ends at 11. Integers and bools are not changed.
void ValueArray::AddDelta(const ValueArray& a, const ValueArray& b, ValueArray& target, const ValueArrayMask& mask,
                          float weight)
{
    using namespace lanes;
    AddVectorDeltas(a.m_PositionValues.Get(), b.m_PositionValues.Get(), target.m_PositionValues.Get(),
                    mask.m_PositionValues.Get(), target.m_PositionCount, weight);
    const bool* rotationFlags = mask.m_QuaternionValues.Get();
    float4* rotations = target.m_QuaternionValues.Get();
    for (uint32_t i = 0; i < target.m_QuaternionCount; ++i)
    {
        if (!rotationFlags[i])
            continue;
        // This is the rotation that leads from b to a when multiplied on the right, so a target
        // equal to b ends at a when the weight is 1.
        const Float4 delta = QuatMul(QuatConj(Load(b.m_QuaternionValues.Get()[i])), Load(a.m_QuaternionValues.Get()[i]));
        rotations[i] = Store(QuatNormalize(QuatMul(Load(rotations[i]), QuatNormalize(ScaleRotation(delta, weight)))));
    }
    AddVectorDeltas(a.m_ScaleValues.Get(), b.m_ScaleValues.Get(), target.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
                    target.m_ScaleCount, weight);
    const bool* floatFlags = mask.m_FloatValues.Get();
    float* floats = target.m_FloatValues.Get();
    for (uint32_t i = 0; i < target.m_FloatCount; ++i)
        if (floatFlags[i])
            floats[i] += (a.m_FloatValues.Get()[i] - b.m_FloatValues.Get()[i]) * weight;
}
} // namespace Kelvo
