#pragma once
// Evaluation of a muscle clip's curves at a time: streamed curves through a forward
// cursor and per-curve segment caches (a clip played forward reads each key frame once),
// dense curves by linear interpolation of the two frames around the time, constants by
// copy. Values come out in curve order: streamed, dense, constant. The clip was checked
// when it was read (ValidateClip), so nothing here checks it again.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"

namespace Kelvo
{
struct alignas(8) ClipMemory
{
    // Per streamed curve: key frame time, c0, c1, c2, c3 of the segment it is on.
    float* m_Caches;
    uint32_t m_CacheCount;
    float m_Time;
    int32_t m_ReadOffset;
    uint32_t m_ConstantCount;

    static constexpr int kCacheFloats = 5;
    // Null when out of memory or when the total is below the clip's streamed and dense
    // curves, which every evaluation writes.
    static ClipMemory* Create(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
    static void Destroy(ClipMemory* memory, memory::Allocator& allocator);
};

struct alignas(8) ClipOutput
{
    float* m_Values;

    static ClipOutput* Create(uint32_t count, memory::Allocator& allocator);
    static void Destroy(ClipOutput* output, memory::Allocator& allocator);
};

// Reads one word of the streamed data; tests pass one that counts what a seek reads.
struct StreamWordReader
{
    uint32_t operator()(const uint32_t* words, size_t index) const { return words[index]; }
};

namespace StreamedClipOps
{
// Moves the cursor to time t: forward over the frames passed since the last seek, from the
// first frame after a jump backwards, not at all for the same time.
template <class Reader>
inline void Seek(const StreamedClip& streamed, ClipMemory& memory, float t, const Reader& read)
{
    if (t == memory.m_Time)
        return;
    if (memory.m_Time > t)
    {
        memory.m_ReadOffset = 0;
        memory.m_Time = -INFINITY;
    }
    const uint32_t* words = streamed.data.data();
    // The closing frame lies at +infinity: an evaluation at +infinity stops before it too.
    const float limit = std::min(t, FLT_MAX);
    size_t at = static_cast<size_t>(memory.m_ReadOffset) / 4;
    for (;;)
    {
        const uint32_t timeBits = read(words, at);
        float frameTime;
        memcpy(&frameTime, &timeBits, 4);
        if (!(frameTime <= limit))
            break;
        const uint32_t keys = read(words, at + 1);
        size_t key = at + 2;
        for (uint32_t k = 0; k < keys; ++k, key += 5)
        {
            float* cache = memory.m_Caches + ClipMemory::kCacheFloats * static_cast<size_t>(read(words, key));
            cache[0] = frameTime;
            for (int c = 1; c < 5; ++c)
            {
                const uint32_t bits = read(words, key + c);
                memcpy(&cache[c], &bits, 4);
            }
        }
        at = key;
    }
    memory.m_ReadOffset = static_cast<int32_t>(at * 4);
    memory.m_Time = t;
}
inline void Seek(const StreamedClip& streamed, ClipMemory& memory, float t) { Seek(streamed, memory, t, StreamWordReader()); }

inline float EvaluateCached(const float* cache, float t)
{
    const float d = t - cache[0];
    return ((cache[1] * d + cache[2]) * d + cache[3]) * d + cache[4];
}
float EvaluateCurve(const StreamedClip& streamed, ClipMemory& memory, uint32_t curve, float t);
void EvaluateAll(const StreamedClip& streamed, ClipMemory& memory, float* values, float t);
} // namespace StreamedClipOps

namespace DenseClipOps
{
struct Frames
{
    int32_t i0;
    int32_t i1;
    float r;
};
Frames FrameLookup(const DenseClip& dense, float t);
// One curve between the frames a lookup found: several curves at one time share the lookup.
inline float EvaluateCurveAt(const DenseClip& dense, const Frames& frames, uint32_t curve)
{
    const float* samples = dense.m_SampleArray.data();
    const float a = samples[static_cast<size_t>(frames.i0) * dense.m_CurveCount + curve];
    const float b = samples[static_cast<size_t>(frames.i1) * dense.m_CurveCount + curve];
    return a + frames.r * (b - a);
}
float EvaluateCurve(const DenseClip& dense, uint32_t curve, float t);
void EvaluateAll(const DenseClip& dense, float* values, float t);
} // namespace DenseClipOps

namespace ConstantClipOps
{
inline float EvaluateCurve(const ConstantClip& constant, uint32_t curve) { return constant.data[curve]; }
inline void EvaluateAll(const ConstantClip& constant, uint32_t count, float* values)
{
    memcpy(values, constant.data.data(), sizeof(float) * count);
}
} // namespace ConstantClipOps

// All streamed, dense and constant values of the clip at time t.
void KelvoEvaluateClip(const Clip& clip, float t, ClipMemory& memory, float* values);
// The value of curve `index` (streamed, dense, then constant indices) at time t.
float KelvoEvaluateClipCurve(const Clip& clip, float t, ClipMemory& memory, uint32_t index);
} // namespace Kelvo
