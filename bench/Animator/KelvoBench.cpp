// The animation runtime's hot paths against their baselines: dense clip evaluation of 200
// curves against copying one frame, streamed forward play against the legacy curves'
// cached evaluation of the same curves, and the estimated normalisation against 1/sqrt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Maths/AnimationCurve.h"

namespace
{
// Generates sine-shaped curves in several storage forms and times their evaluation, then times two
// ways of normalising quaternions. BenchClip builds either a dense or a streamed clip from the
// same key formulas, and the legacy curves use them too, so the results can be compared. The
// evaluation loops step a time through one second and wrap, carrying the clip memory from call to
// call. The quaternion benchmarks share one repeatable input set, and one of them also reports its
// accuracy.
constexpr uint32_t kCurveCount = 200;
constexpr int kKeyCount = 31; // one second at 30 keys a second
constexpr float kFrameStep = 1.0f / 60.0f;

float KeyValue(uint32_t curve, int key) { return std::sin(0.37f * curve + 0.21f * key); }
float KeySlope(uint32_t curve, int key) { return std::cos(0.37f * curve + 0.21f * key); }

// memcpy keeps the float's bit pattern instead of converting its value, so 1.0f becomes
// 0x3F800000. The stream mixes such words with plain integers.
uint32_t WordOf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

template <class T>
void FillArray(Kelvo::memory::Allocator& allocator, Kelvo::OffsetPtrArray<T>& array, const std::vector<T>& items)
{
    T* storage = static_cast<T*>(allocator.Allocate(sizeof(T) * items.size(), alignof(T)));
    // The bytes are copied raw, so T must be trivially copyable; here it is float or uint32_t. The
    // array's data belongs to the allocator.
    memcpy(storage, items.data(), sizeof(T) * items.size());
    array.m_Count = static_cast<uint32_t>(items.size());
    array.m_Data.Set(storage);
}

struct BenchClip
{
    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::Clip* clip = nullptr;
    Kelvo::ClipMemory* memory = nullptr;
    std::vector<float> values;

    BenchClip(bool streamed)
    {
        clip = static_cast<Kelvo::Clip*>(allocator.Allocate(sizeof(Kelvo::Clip), alignof(Kelvo::Clip)));
        // Zeroing leaves the form that is not built, streamed or dense, with no curves.
        memset(static_cast<void*>(clip), 0, sizeof(Kelvo::Clip));
        const float dt = 1.0f / (kKeyCount - 1);
        if (streamed)
        {
            std::vector<uint32_t> words;
            for (int k = 0; k < kKeyCount; ++k)
            {
                // A stream frame is its time, its curve count and then five words per curve, so
                // each frame here takes 2 + 200 * 5 = 1002 words.
                words.push_back(WordOf(k * dt));
                words.push_back(kCurveCount);
                for (uint32_t c = 0; c < kCurveCount; ++c)
                {
                    // The last key has no successor and is paired with itself: p1 - p0 is 0, and
                    // the value at the key is still p0.
                    const int n = std::min(k + 1, kKeyCount - 1);
                    const float p0 = KeyValue(c, k), p1 = KeyValue(c, n), m0 = KeySlope(c, k), m1 = KeySlope(c, n);
                    words.push_back(c);
                    // Hermite segment in powers of the time since the key: cubic, quadratic,
                    // slope, value. With p0 = 0, p1 = 1, both slopes 0 and dt = 1 the factors are
                    // -2, 3, 0, 0, which give 1 at the end of the segment.
                    words.push_back(WordOf((m0 + m1 - 2 * (p1 - p0) / dt) / (dt * dt)));
                    words.push_back(WordOf((3 * (p1 - p0) / dt - 2 * m0 - m1) / dt));
                    words.push_back(WordOf(m0));
                    words.push_back(WordOf(p0));
                }
            }
            // A closing frame at infinity with no curves marks the end, since no finite time
            // reaches it.
            words.push_back(WordOf(INFINITY));
            words.push_back(0);
            FillArray(allocator, clip->m_StreamedClip.data, words);
            clip->m_StreamedClip.curveCount = kCurveCount;
        }
        else
        {
            std::vector<float> samples;
            for (int k = 0; k < kKeyCount; ++k)
                for (uint32_t c = 0; c < kCurveCount; ++c)
                    samples.push_back(KeyValue(c, k));
            // 31 frames at a rate of 30 span one second from time 0, the same span as the streamed
            // keys.
            clip->m_DenseClip = {kKeyCount, kCurveCount, static_cast<float>(kKeyCount - 1), 0.0f, {}};
            FillArray(allocator, clip->m_DenseClip.m_SampleArray, samples);
        }
        memory = Kelvo::ClipMemory::Create(*clip, kCurveCount, allocator);
        values.resize(kCurveCount);
    }
};

void BM_KelvoDenseEvaluate200(benchmark::State& state)
{
    BenchClip bench(false);
    float t = 0;
    for (auto _ : state)
    {
        Kelvo::KelvoEvaluateClip(*bench.clip, t, *bench.memory, bench.values.data());
        benchmark::DoNotOptimize(bench.values.data());
        t += kFrameStep;
        // Subtracting 1 keeps the fraction past the end. About 60 steps make a pass, so the time
        // jumps backwards roughly once in 60 calls and moves forward otherwise.
        if (t > 1.0f)
            t -= 1.0f;
    }
}
BENCHMARK(BM_KelvoDenseEvaluate200);

void BM_MemcpyDenseFrame200(benchmark::State& state)
{
    BenchClip bench(false);
    const float* samples = bench.clip->m_DenseClip.m_SampleArray.data();
    int frame = 0;
    for (auto _ : state)
    {
        // Each iteration copies the next frame's row of 200 floats and starts again after frame
        // 30, so the source changes as it does in playback.
        memcpy(bench.values.data(), samples + frame * kCurveCount, sizeof(float) * kCurveCount);
        benchmark::DoNotOptimize(bench.values.data());
        benchmark::ClobberMemory();
        frame = (frame + 1) % kKeyCount;
    }
}
BENCHMARK(BM_MemcpyDenseFrame200);

void BM_KelvoStreamedForward200(benchmark::State& state)
{
    BenchClip bench(true);
    float t = 0;
    for (auto _ : state)
    {
        Kelvo::KelvoEvaluateClip(*bench.clip, t, *bench.memory, bench.values.data());
        benchmark::DoNotOptimize(bench.values.data());
        t += kFrameStep;
        if (t > 1.0f)
            t -= 1.0f;
    }
}
BENCHMARK(BM_KelvoStreamedForward200);

void BM_AnimationCurveEvaluate200(benchmark::State& state)
{
    std::vector<AnimationCurve> curves(kCurveCount);
    const float dt = 1.0f / (kKeyCount - 1);
    for (uint32_t c = 0; c < kCurveCount; ++c)
        for (int k = 0; k < kKeyCount; ++k)
        {
            // Times, values and slopes come from the same formulas as the streamed clip, so both
            // benchmarks evaluate matching segments.
            Keyframe key(k * dt, KeyValue(c, k));
            key.inSlope = key.outSlope = KeySlope(c, k);
            curves[c].AddKey(key);
        }
    std::vector<float> values(kCurveCount);
    float t = 0;
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < kCurveCount; ++c)
            values[c] = curves[c].Evaluate(t);
        benchmark::DoNotOptimize(values.data());
        t += kFrameStep;
        if (t > 1.0f)
            t -= 1.0f;
    }
}
BENCHMARK(BM_AnimationCurveEvaluate200);

constexpr int kQuatCount = 1024;

std::vector<Kelvo::float4> Quaternions()
{
    std::vector<Kelvo::float4> quats(kQuatCount);
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 gives 0
        // up to but not including 1, and scaling makes that -2 up to but not including 2.
        return static_cast<float>(seed >> 8) / 16777216.0f * 4.0f - 2.0f;
    };
    for (Kelvo::float4& q : quats)
        q = {next(), next(), next(), next()};
    return quats;
}

void BM_KelvoNormalize(benchmark::State& state)
{
    const std::vector<Kelvo::float4> quats = Quaternions();
    std::vector<Kelvo::float4> out(kQuatCount);
    // The largest component error is found before the timed loop, against a length computed in
    // double, so the check does not affect the timing.
    double largest = 0;
    for (int i = 0; i < kQuatCount; ++i)
    {
        const Kelvo::float4 n = Kelvo::Normalize(quats[i]);
        const Kelvo::float4& q = quats[i];
        const double length = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        const double exact[4] = {q.x / length, q.y / length, q.z / length, q.w / length};
        const float got[4] = {n.x, n.y, n.z, n.w};
        for (int k = 0; k < 4; ++k)
            largest = std::max(largest, std::fabs(got[k] - exact[k]));
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = Kelvo::Normalize(quats[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["max_error"] = largest;
}
BENCHMARK(BM_KelvoNormalize);

void BM_InverseSqrtNormalize(benchmark::State& state)
{
    const std::vector<Kelvo::float4> quats = Quaternions();
    std::vector<Kelvo::float4> out(kQuatCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kQuatCount; ++i)
        {
            const Kelvo::float4& q = quats[i];
            // The baseline uses the full square root and division on the same 1024 quaternions. A
            // zero quaternion would divide by zero, so the input must not contain one.
            const float r = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            out[i] = {q.x * r, q.y * r, q.z * r, q.w * r};
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_InverseSqrtNormalize);
} // namespace
