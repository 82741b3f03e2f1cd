/*
 * Turns a clip and a time into curve values, for the whole clip or for one curve. A ClipMemory
 * keeps the streamed cursor and segment caches between calls, while dense and constant values come
 * straight from the clip. Both entry points move that same cursor, so a step backwards in time
 * through either one replays the stream from its start. The caller supplies the output array and
 * must pass the memory created for that same clip.
 */
#include "Runtime/Animator/Kelvo/ClipEvaluation.h"

#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace Kelvo
{
ClipMemory* ClipMemory::Create(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    // The sum is taken in 64 bits because two 32-bit counts could wrap to a small number and pass
    // the test below.
    const uint64_t encoded = static_cast<uint64_t>(streamed) + clip.m_DenseClip.m_CurveCount;
    // An evaluation always writes every streamed and dense value: an output sized by a smaller
    // total would be overrun.
    if (totalCurveCount < encoded)
        return nullptr;
    void* storage = allocator.Allocate(sizeof(ClipMemory), alignof(ClipMemory));
    if (!storage)
        return nullptr;
    ClipMemory* memory = static_cast<ClipMemory*>(storage);
    // With a total of 10, 4 streamed and 3 dense curves, 3 values are left for constants; a clip
    // that holds only 2 brings the count to 2, and the last output value is not written.
    const uint32_t constants = static_cast<uint32_t>(totalCurveCount - encoded);
    // Never more values than the clip holds constants for.
    memory->m_ConstantCount = std::min(constants, clip.m_ConstantClip.data.size());
    memory->m_Caches = nullptr;
    if (streamed)
    {
        const size_t bytes = sizeof(float) * kCacheFloats * streamed;
        memory->m_Caches = static_cast<float*>(allocator.Allocate(bytes, 4));
        if (!memory->m_Caches)
        {
            allocator.Deallocate(memory);
            return nullptr;
        }
        // Every curve is keyed in the first frame; before that frame's time the caches read
        // as zero segments rather than stale memory.
        memset(memory->m_Caches, 0, bytes);
    }
    memory->m_CacheCount = streamed;
    // No finite time equals or lies before this one, so the first seek neither returns early nor
    // rewinds and starts reading at offset 0.
    memory->m_Time = -INFINITY;
    memory->m_ReadOffset = 0;
    return memory;
}

void ClipMemory::Destroy(ClipMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    if (memory->m_Caches)
        allocator.Deallocate(memory->m_Caches);
    allocator.Deallocate(memory);
}

ClipOutput* ClipOutput::Create(uint32_t count, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(ClipOutput), alignof(ClipOutput));
    if (!storage)
        return nullptr;
    ClipOutput* output = static_cast<ClipOutput*>(storage);
    output->m_Values = count ? static_cast<float*>(allocator.Allocate(sizeof(float) * count, 4)) : nullptr;
    if (count && !output->m_Values)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    return output;
}

void ClipOutput::Destroy(ClipOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    if (output->m_Values)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

namespace StreamedClipOps
{
float EvaluateCurve(const StreamedClip& streamed, ClipMemory& memory, uint32_t curve, float t)
{
    Seek(streamed, memory, t);
    return EvaluateCached(memory.m_Caches + ClipMemory::kCacheFloats * static_cast<size_t>(curve), t);
}

void EvaluateAll(const StreamedClip& streamed, ClipMemory& memory, float* values, float t)
{
    Seek(streamed, memory, t);
    const uint32_t count = streamed.curveCount;
    const float* c = memory.m_Caches;
    uint32_t i = 0;
    // Four curves at a time, in the same operation order as the one-curve formula.
    const Float4 time = Float4Splat(t);
    for (; i + 4 <= count; i += 4, c += 4 * ClipMemory::kCacheFloats)
    {
        using lanes::Set;
        // A cache is 5 floats long, so the same field of four neighbouring curves lies 5 apart. A
        // cache of {1, 0, 2, 3, 4} at time 3 gives d = 2 and ((0 * 2 + 2) * 2 + 3) * 2 + 4 = 18.
        const Float4 d = lanes::Sub(time, Set(c[0], c[5], c[10], c[15]));
        Float4 v = Set(c[1], c[6], c[11], c[16]);
        v = Float4Add(Float4Mul(v, d), Set(c[2], c[7], c[12], c[17]));
        v = Float4Add(Float4Mul(v, d), Set(c[3], c[8], c[13], c[18]));
        v = Float4Add(Float4Mul(v, d), Set(c[4], c[9], c[14], c[19]));
        Float4Store(values + i, v);
    }
    for (; i < count; ++i, c += ClipMemory::kCacheFloats)
        values[i] = EvaluateCached(c, t);
}
} // namespace StreamedClipOps

namespace DenseClipOps
{
Frames FrameLookup(const DenseClip& dense, float t)
{
    // Begin time 1 and rate 10 put time 1.25 at 2.5: frames 2 and 3 with r = 0.5. If the clip has
    // just 3 frames, both indices clamp to 2 and the blend returns that frame's value.
    const float f = (t - dense.m_BeginTime) * dense.m_SampleRate;
    float whole;
    float r = std::modf(f, &whole);
    const int32_t last = std::max(dense.m_FrameCount - 1, 0);
    // Past either end the index is clamped anyway; bounding it first keeps the conversion
    // defined for huge and non-number times.
    if (!(whole >= -2.0f))
        whole = -2.0f;
    if (whole > static_cast<float>(last) + 1.0f)
        whole = static_cast<float>(last) + 1.0f;
    // Only a non-number position leaves a non-number fraction; with r at 0 and the index at its
    // lower bound, such a time reads frame 0.
    if (std::isnan(r))
        r = 0.0f;
    const int32_t n = static_cast<int32_t>(whole);
    return {std::clamp(n, 0, last), std::clamp(n + 1, 0, last), r};
}

float EvaluateCurve(const DenseClip& dense, uint32_t curve, float t)
{
    return EvaluateCurveAt(dense, FrameLookup(dense, t), curve);
}

void EvaluateAll(const DenseClip& dense, float* values, float t)
{
    const Frames frames = FrameLookup(dense, t);
    const uint32_t count = dense.m_CurveCount;
    // Samples are stored frame after frame, one value per curve: with 3 curves, frame 2 starts at
    // sample 6.
    const float* a = dense.m_SampleArray.data() + static_cast<size_t>(frames.i0) * count;
    const float* b = dense.m_SampleArray.data() + static_cast<size_t>(frames.i1) * count;
    const Float4 r = Float4Splat(frames.r);
    uint32_t j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const Float4 va = Float4Load(a + j);
        Float4Store(values + j, Float4Add(va, Float4Mul(r, lanes::Sub(Float4Load(b + j), va))));
    }
    for (; j < count; ++j)
        values[j] = a[j] + frames.r * (b[j] - a[j]);
}
} // namespace DenseClipOps

void KelvoEvaluateClip(const Clip& clip, float t, ClipMemory& memory, float* values)
{
    // Seek reads a first word before any test, and a clip without streamed curves may hold no
    // words at all.
    if (clip.m_StreamedClip.curveCount > 0)
    {
        StreamedClipOps::EvaluateAll(clip.m_StreamedClip, memory, values, t);
        values += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount > 0)
    {
        DenseClipOps::EvaluateAll(clip.m_DenseClip, values, t);
        values += clip.m_DenseClip.m_CurveCount;
    }
    if (memory.m_ConstantCount > 0)
        ConstantClipOps::EvaluateAll(clip.m_ConstantClip, memory.m_ConstantCount, values);
}

float KelvoEvaluateClipCurve(const Clip& clip, float t, ClipMemory& memory, uint32_t index)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (index < streamed)
        return StreamedClipOps::EvaluateCurve(clip.m_StreamedClip, memory, index, t);
    // With 4 streamed and 3 dense curves, index 5 is dense curve 1 and index 8 is constant 1. The
    // constant read has no bound check, so index must be below the clip's CurveCount.
    const uint32_t j = index - streamed;
    if (j < clip.m_DenseClip.m_CurveCount)
        return DenseClipOps::EvaluateCurve(clip.m_DenseClip, j, t);
    return ConstantClipOps::EvaluateCurve(clip.m_ConstantClip, j - clip.m_DenseClip.m_CurveCount);
}
} // namespace Kelvo
