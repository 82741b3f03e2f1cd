/*
 * Clips are built by hand in memory and evaluated, and the tests compare curve values, the number
 * of stream words read and the cursor left behind. ClipBuilder fills the streamed, dense and
 * constant sections, and its Memory() gives the evaluator the state it keeps between calls. That
 * state remembers the last time and read offset, so the order of the seeks and evaluations within
 * a test is part of what it checks. Output values run streamed curves first, then dense, then
 * constant.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animator/Kelvo/ClipEvaluation.h"

using namespace Kelvo;

namespace
{
// Copies the bit pattern rather than converting the number, since a streamed clip keeps times and
// coefficients as raw words beside integer counts.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// A Clip carved from its own allocator, filled field by field.
class ClipBuilder
{
public:
    // The zeroed bytes stand in for a constructor: a section that a test never fills keeps a count
    // of 0 and adds no curves.
    ClipBuilder()
    {
        clip = static_cast<Clip*>(m_Allocator.Allocate(sizeof(Clip), alignof(Clip)));
        memset(static_cast<void*>(clip), 0, sizeof(Clip));
    }
    template <class T>
    void Fill(OffsetPtrArray<T>& array, const std::vector<T>& items)
    {
        array.m_Count = static_cast<uint32_t>(items.size());
        // The extra byte keeps the request above zero for an empty list; the array's pointer is
        // then set to null instead of to this storage.
        T* storage = static_cast<T*>(m_Allocator.Allocate(sizeof(T) * items.size() + 1, alignof(T)));
        memcpy(storage, items.data(), sizeof(T) * items.size());
        array.m_Data.Set(items.empty() ? nullptr : storage);
    }
    // Frames of (time, keys of (curve, c0, c1, c2, c3)), closed at +infinity.
    struct StreamKey
    {
        uint32_t curve;
        float c[4];
    };
    // Every key takes five words, its curve and four coefficients, behind a two-word frame head.
    // The clip of TwoStreamedCurves thus takes 12 + 7 + 7 words plus 2 for the closing frame, 28
    // in all.
    void Streamed(uint32_t curves, const std::vector<std::pair<float, std::vector<StreamKey>>>& frames)
    {
        std::vector<uint32_t> words;
        for (const auto& [time, keys] : frames)
        {
            words.push_back(Bits(time));
            words.push_back(static_cast<uint32_t>(keys.size()));
            for (const StreamKey& key : keys)
            {
                words.push_back(key.curve);
                for (float c : key.c)
                    words.push_back(Bits(c));
            }
        }
        words.push_back(Bits(INFINITY));
        words.push_back(0);
        Fill(clip->m_StreamedClip.data, words);
        clip->m_StreamedClip.curveCount = curves;
    }
    // Samples lie frame by frame, and curve j of frame f holds f x 10 + j. Values are therefore
    // linear in the frame position: position 1.5 on curve 2 gives 17, halfway between 12 and 22.
    void Dense(int32_t frames, uint32_t curves, float rate, float begin)
    {
        std::vector<float> samples;
        for (int32_t f = 0; f < frames; ++f)
            for (uint32_t j = 0; j < curves; ++j)
                samples.push_back(static_cast<float>(f * 10 + j));
        // This assignment replaces the whole section, sample array included, so it has to come
        // before Fill.
        clip->m_DenseClip = {frames, curves, rate, begin, {}};
        Fill(clip->m_DenseClip.m_SampleArray, samples);
    }
    void Constants(const std::vector<float>& values) { Fill(clip->m_ConstantClip.data, values); }

    ClipMemory* Memory()
    {
        return ClipMemory::Create(*clip, clip->CurveCount(), m_Allocator);
    }

    // Assigned in the constructor body because m_Allocator is declared after it, and members are
    // constructed in declaration order.
    Clip* clip;

private:
    memory::ChainedAllocator m_Allocator;
};

// Holds a pointer to the count, so that copies of the reader made during a seek still add to the
// same total.
struct CountingReader
{
    size_t* count;
    uint32_t operator()(const uint32_t* words, size_t index) const
    {
        ++*count;
        return words[index];
    }
};

// Curve 0 follows t from 0, then holds 5 from 0.5; curve 1 holds 10, then 20 + d^3 from 1.
void TwoStreamedCurves(ClipBuilder& builder)
{
    // The coefficients run from the cubic term down to the constant, over the time since the key's
    // own frame. Both curves have a key in the first frame; after that a frame lists just the
    // curves that change.
    builder.Streamed(2, {{0.0f, {{0, {0, 0, 1, 0}}, {1, {0, 0, 0, 10}}}},
                         {0.5f, {{0, {0, 0, 0, 5}}}},
                         {1.0f, {{1, {1, 0, 0, 20}}}}});
}

// Measuring is not passive: the seek moves the memory to t, and the next call starts from there.
size_t SeekWords(const Clip& clip, ClipMemory& memory, float t)
{
    size_t count = 0;
    StreamedClipOps::Seek(clip.m_StreamedClip, memory, t, CountingReader{&count});
    return count;
}
} // namespace

TEST(KelvoClipEvaluation, ForwardPlayReadsOnlyTheFramesItPasses)
{
    ClipBuilder builder;
    TwoStreamedCurves(builder);
    ASSERT_EQ(ValidateClip(*builder.clip), "");
    ClipMemory* memory = builder.Memory();
    // The first frame (2 + 2 x 5 words) and the time of the next.
    EXPECT_EQ(SeekWords(*builder.clip, *memory, 0.25f), 13u);
    // Seeking to the time the memory already holds reads nothing, not even the time of the next
    // frame.
    EXPECT_EQ(SeekWords(*builder.clip, *memory, 0.25f), 0u);
    float values[2];
    KelvoEvaluateClip(*builder.clip, 0.25f, *memory, values);
    EXPECT_EQ(values[0], 0.25f);
    EXPECT_EQ(values[1], 10.0f);
    // Forward: the frame at 0.5 (2 + 5 words) and the time of the one at 1.
    EXPECT_EQ(SeekWords(*builder.clip, *memory, 0.75f), 8u);
    EXPECT_EQ(KelvoEvaluateClipCurve(*builder.clip, 0.75f, *memory, 0), 5.0f);
    // Curve 1 was last keyed at 1, so d is 0.5 and the value 20 + 0.125. Both terms are exact in
    // binary, which allows the exact comparison.
    EXPECT_EQ(KelvoEvaluateClipCurve(*builder.clip, 1.5f, *memory, 1), 20.125f);
}

TEST(KelvoClipEvaluation, GoingBackRestartsTheStreamFromItsFirstFrame)
{
    ClipBuilder builder;
    TwoStreamedCurves(builder);
    ClipMemory* memory = builder.Memory();
    SeekWords(*builder.clip, *memory, 1.0f);
    // The offset counts bytes. A frame whose time equals the sought time is consumed, so the
    // cursor stands behind all three frames at 104, where the closing frame begins.
    EXPECT_EQ(memory->m_ReadOffset, 4 * (12 + 7 + 7));
    // 0.5 after 1.0: frames at 0 and 0.5 again, and the time of the one at 1.
    EXPECT_EQ(SeekWords(*builder.clip, *memory, 0.5f), 12u + 7u + 1u);
    EXPECT_EQ(memory->m_ReadOffset, 4 * (12 + 7));
    EXPECT_EQ(memory->m_Time, 0.5f);
    EXPECT_EQ(KelvoEvaluateClipCurve(*builder.clip, 0.5f, *memory, 0), 5.0f);
    // One more step back, to before the frame at 0.5: curve 0 has to return from the held 5 to
    // following t.
    EXPECT_EQ(KelvoEvaluateClipCurve(*builder.clip, 0.1f, *memory, 0), 0.1f);
    // Times beyond every frame, +infinity too, stop before the closing frame.
    SeekWords(*builder.clip, *memory, INFINITY);
    EXPECT_EQ(memory->m_ReadOffset, 4 * (12 + 7 + 7));
}

TEST(KelvoClipEvaluation, DenseFramesInterpolateAndClamp)
{
    ClipBuilder builder;
    builder.Dense(10, 5, 30.0f, 0.0f);
    ClipMemory* memory = builder.Memory();
    float values[5];
    const struct
    {
        float t;
        float frame; // frame position the values follow (f x 10 + curve)
        float tolerance;
    } cases[] = {
        {1.0f, 9.0f, 0.0f},      // f = 30: the last frame
        {0.05f, 1.5f, 1e-4f},    // f = 1.5: the mean of frames 1 and 2
        {0.2f, 6.0f, 1e-4f},     // on a frame
        {-0.01f, -0.3f, 1e-4f},  // just before the start: frames 0 and 1 extrapolated
        {-1.0f, 0.0f, 0.0f},     // long before: frame 0
        {100.0f, 9.0f, 0.0f},    // long after: the last frame
    };
    // A tolerance of 0 asks for the exact sample, which the clamped cases must give. The others go
    // through a computed fraction: t = -0.01 is position -0.3, so curve 0 is expected near -3
    // instead of clamped to 0.
    for (const auto& c : cases)
    {
        KelvoEvaluateClip(*builder.clip, c.t, *memory, values);
        for (uint32_t j = 0; j < 5; ++j)
        {
            EXPECT_NEAR(values[j], c.frame * 10 + j, c.tolerance) << "t " << c.t << " curve " << j;
            // The single-curve path must agree with the full evaluation to the last bit, even
            // where the value itself has a tolerance.
            EXPECT_EQ(KelvoEvaluateClipCurve(*builder.clip, c.t, *memory, j), values[j]) << "t " << c.t;
        }
    }
}

TEST(KelvoClipEvaluation, ConstantsAloneAndCurveIndicesPastStreamedAndDense)
{
    {
        ClipBuilder builder;
        builder.Constants({1.5f, 2.5f, 3.5f});
        ClipMemory* memory = builder.Memory();
        EXPECT_EQ(memory->m_ConstantCount, 3u);
        float values[3] = {0, 0, 0};
        KelvoEvaluateClip(*builder.clip, 0.3f, *memory, values);
        EXPECT_EQ(values[0], 1.5f);
        EXPECT_EQ(values[2], 3.5f);
    }
    ClipBuilder builder;
    TwoStreamedCurves(builder);
    builder.Dense(2, 3, 1.0f, 0.0f);
    builder.Constants({7.0f, 8.0f, 9.0f});
    ClipMemory* memory = builder.Memory();
    const uint32_t s = 2, d = 3;
    // Curve 7 lies behind the 2 streamed and 3 dense curves, so it is constant number 2.
    EXPECT_EQ(KelvoEvaluateClipCurve(*builder.clip, 0.0f, *memory, s + d + 2), 9.0f);
    float values[8];
    KelvoEvaluateClip(*builder.clip, 0.5f, *memory, values);
    // At 0.5 the streamed curves give 5 and 10. The dense clip, at one frame per second, stands
    // halfway between 0, 1, 2 and 10, 11, 12, giving 5, 6, 7, and the constants follow unchanged.
    const float expected[8] = {5, 10, 5, 6, 7, 7, 8, 9};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
}

TEST(KelvoClipEvaluation, FourCurvesAtATimeGiveTheOneCurveFormula)
{
    ClipBuilder builder;
    std::vector<ClipBuilder::StreamKey> keys;
    // Seven curves make one group of four and a remainder of three, so both ways through the
    // evaluation are compared.
    for (uint32_t c = 0; c < 7; ++c)
        keys.push_back({c, {0.3f * c - 1.0f, 1.7f / (c + 1.0f), -0.25f * c, 0.1f + c}});
    // The second frame has no keys and lies beyond the tested times, so the keys at 0 stay in
    // force and d equals t.
    builder.Streamed(7, {{0.0f, keys}, {2.0f, {}}});
    ClipMemory* memory = builder.Memory();
    for (float t : {0.0f, 0.37f, 1.9f})
    {
        float values[7];
        KelvoEvaluateClip(*builder.clip, t, *memory, values);
        for (uint32_t c = 0; c < 7; ++c)
        {
            const float* k = keys[c].c;
            // The comparison is exact, so the order of these operations matters: another
            // arrangement of the same cubic could round differently.
            const float expected = ((k[0] * t + k[1]) * t + k[2]) * t + k[3];
            EXPECT_EQ(values[c], expected) << "t " << t << " curve " << c;
        }
    }
}

TEST(KelvoClipEvaluation, MemoryAndOutputGoThroughTheirAllocator)
{
    ClipBuilder builder;
    TwoStreamedCurves(builder);
    memory::KelvoAllocator allocator(memory::kAnimationLabel);
    ClipMemory* memory = ClipMemory::Create(*builder.clip, 2, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_CacheCount, 2u);
    EXPECT_EQ(memory->m_ConstantCount, 0u);
    // A fresh memory stands before every finite time, so its first seek goes forward.
    EXPECT_EQ(memory->m_Time, -INFINITY);
    ClipOutput* output = ClipOutput::Create(2, allocator);
    ASSERT_NE(output, nullptr);
    KelvoEvaluateClip(*builder.clip, 0.0f, *memory, output->m_Values);
    EXPECT_EQ(output->m_Values[1], 10.0f);
    // A size of zero still gives an output object to destroy; it just has no value array.
    ClipOutput* empty = ClipOutput::Create(0, allocator);
    EXPECT_EQ(empty->m_Values, nullptr);
    ClipOutput::Destroy(empty, allocator);
    ClipOutput::Destroy(output, allocator);
    ClipMemory::Destroy(memory, allocator);
    ClipMemory::Destroy(nullptr, allocator);
    ClipOutput::Destroy(nullptr, allocator);
}

TEST(KelvoClipEvaluation, ATotalBelowTheStreamedAndDenseCurvesIsRefused)
{
    // Two streamed and three dense curves: every evaluation writes five values.
    ClipBuilder builder;
    TwoStreamedCurves(builder);
    builder.Dense(2, 3, 10.0f, 0.0f);
    memory::ChainedAllocator allocator;
    // 0 and 1 do not even cover the streamed curves, while 4 covers them and falls one short of
    // the dense ones.
    for (uint32_t total : {0u, 1u, 4u})
        EXPECT_EQ(ClipMemory::Create(*builder.clip, total, allocator), nullptr) << "total " << total;
    // Five is the smallest total accepted, and 5 - 2 - 3 leaves no constants.
    ClipMemory* memory = ClipMemory::Create(*builder.clip, 5, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_ConstantCount, 0u);
}
