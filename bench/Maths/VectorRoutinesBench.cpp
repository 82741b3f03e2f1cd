// Vector vertex and matrix routines against plain scalar loops over the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Maths/VectorRoutines.h"

namespace
{
const int kVertexCount = 4096;
// Number of matrices in a bone palette, and also the batch size of the matrix product benchmarks.
const int kBoneCount = 64;

// The seed is fixed, so a longer request begins with the same values as a shorter one. MakeMatrix
// relies on this.
std::vector<float> MakeFloats(size_t count)
{
    std::vector<float> v(count);
    uint32_t state = 12345;
    for (float& f : v)
    {
        state = state * 1664525u + 1013904223u;
        f = static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
    }
    return v;
}

// Takes 16 floats starting at position seed of the one sequence, so MakeMatrix(3) uses values 3 to
// 18 and neighbouring seeds share 15 values. The seed must not be negative.
Matrix4x4f MakeMatrix(int seed)
{
    Matrix4x4f m;
    std::vector<float> f = MakeFloats(16 + seed);
    m.CopyFrom(f.data() + seed);
    // With column-major storage these four elements are the bottom row. Setting them to 0, 0, 0, 1
    // makes the matrix affine, which the scalar loops count on when they work out three rows only.
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return m;
}

// Treats the point as having w = 1, so the translation in elements 12 to 14 is added. For r = 0 it
// is m[12] + p[0] * m[0] + p[1] * m[4] + p[2] * m[8]. The output must not overlap the input, which
// is read again for each row.
void ScalarPosition(const float* m, const float* p, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[12 + r] + p[0] * m[r] + p[1] * m[4 + r] + p[2] * m[8 + r];
}

// Leaves the translation out, as a direction has no position. The result isn't normalised.
void ScalarDirection(const float* m, const float* d, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = d[0] * m[r] + d[1] * m[4 + r] + d[2] * m[8 + r];
}

// Position, normal, two extra words (colour and one coordinate pair would be three).
void BM_TransformVerticesPN2_Vector(benchmark::State& state)
{
    // In bytes: eight floats, of which three are position, three normal and two the extra words.
    const int stride = 32;
    std::vector<float> src = MakeFloats(kVertexCount * stride / 4);
    std::vector<float> dst(kVertexCount * 8);
    Matrix4x4f m = MakeMatrix(0);
    // The table holds six entries for each variant, and the 2 picks the entry for two extra words.
    TransformVerticesStridedFunc f = kTransformVerticesStridedRoutines[6 * kTransformVerticesVariantPN + 2];
    for (auto _ : state)
    {
        // The source is given as a begin and end pair, and the third pointer starts at float 6,
        // the first extra word of the first vertex.
        f(src.data(), src.data() + src.size(), src.data() + 6, &m, dst.data(), stride, nullptr);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_TransformVerticesPN2_Scalar(benchmark::State& state)
{
    const int stride = 32;
    std::vector<float> src = MakeFloats(kVertexCount * stride / 4);
    std::vector<float> dst(kVertexCount * 8);
    Matrix4x4f m = MakeMatrix(0);
    for (auto _ : state)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            // The stride is in bytes and the pointer counts floats: vertex 2 starts at 2 * 32 / 4
            // = 16.
            const float* in = src.data() + i * stride / 4;
            float* out = dst.data() + i * 8;
            ScalarPosition(m.m_Data, in, out);
            ScalarDirection(m.m_Data, in + 3, out + 3);
            // Copies the two extra words, 8 bytes, unchanged.
            std::memcpy(out + 6, in + 6, 8);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// Four weights followed by four bone indices, 32 bytes. The array goes straight to the vector
// routine, so the layout has to match what that routine reads.
struct Influence4
{
    float weight[4];
    int32_t boneIndex[4];
};

std::vector<Influence4> MakeInfluences()
{
    std::vector<Influence4> v(kVertexCount);
    for (int i = 0; i < kVertexCount; ++i)
        for (int k = 0; k < 4; ++k)
        {
            // Four equal weights add up to 1, so the blended matrix stays affine.
            v[i].weight[k] = 0.25f;
            // Spreads each vertex over four different bones: vertex 10 gets 6, 19, 32 and 45. The
            // remainder keeps each index inside the palette.
            v[i].boneIndex[k] = (i * 7 + k * 13) % kBoneCount;
        }
    return v;
}

std::vector<Matrix4x4f> MakeBones()
{
    std::vector<Matrix4x4f> bones;
    for (int i = 0; i < kBoneCount; ++i)
        bones.push_back(MakeMatrix(i));
    return bones;
}

void BM_Skin4PNT_Vector(benchmark::State& state)
{
    // Ten floats a vertex: three for position, three for normal and four for tangent.
    std::vector<float> src = MakeFloats(kVertexCount * 10);
    std::vector<float> dst(kVertexCount * 10);
    std::vector<Influence4> influences = MakeInfluences();
    std::vector<Matrix4x4f> bones = MakeBones();
    for (auto _ : state)
    {
        SkinVerticesPositionsNormalsTangents4(bones.data(), src.data(), src.data() + src.size(), influences.data(),
                                              dst.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// Blends the matrices first and then transforms once, instead of transforming by each bone and
// adding up the results.
void BM_Skin4PNT_Scalar(benchmark::State& state)
{
    std::vector<float> src = MakeFloats(kVertexCount * 10);
    std::vector<float> dst(kVertexCount * 10);
    std::vector<Influence4> influences = MakeInfluences();
    std::vector<Matrix4x4f> bones = MakeBones();
    for (auto _ : state)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            float blended[16];
            for (int e = 0; e < 16; ++e)
            {
                // Starts with the first bone's share, so the inner loop adds only the other three.
                float sum = bones[influences[i].boneIndex[0]][e] * influences[i].weight[0];
                for (int k = 1; k < 4; ++k)
                    sum += bones[influences[i].boneIndex[k]][e] * influences[i].weight[k];
                blended[e] = sum;
            }
            const float* in = src.data() + i * 10;
            float* out = dst.data() + i * 10;
            ScalarPosition(blended, in, out);
            ScalarDirection(blended, in + 3, out + 3);
            ScalarDirection(blended, in + 6, out + 6);
            // The fourth tangent component isn't part of the direction, so it passes through
            // untouched.
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_MultiplyMatrices4x4_Vector(benchmark::State& state)
{
    std::vector<Matrix4x4f> b = MakeBones();
    std::vector<Matrix4x4f> f = MakeBones();
    std::vector<Matrix4x4f> out(kBoneCount);
    // The left factor is one matrix for the whole batch, while the other two change with each
    // element.
    Matrix4x4f a = MakeMatrix(3);
    for (auto _ : state)
    {
        MultiplyMatrices4x4(&a, b.data(), f.data(), out.data(), kBoneCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBoneCount);
}

// Column c of the result is a applied to column c of b. For c = 1 and r = 2, out[6] = a[2] * b[4]
// + a[6] * b[5] + a[10] * b[6] + a[14] * b[7]. The output must not be one of the inputs, as they
// are still read after the first write.
void ScalarProduct(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[r + 4 * c] = a[r] * b[4 * c] + a[r + 4] * b[4 * c + 1] + a[r + 8] * b[4 * c + 2] + a[r + 12] * b[4 * c + 3];
}

void BM_MultiplyMatrices4x4_Scalar(benchmark::State& state)
{
    std::vector<Matrix4x4f> b = MakeBones();
    std::vector<Matrix4x4f> f = MakeBones();
    std::vector<Matrix4x4f> out(kBoneCount);
    Matrix4x4f a = MakeMatrix(3);
    for (auto _ : state)
    {
        for (int i = 0; i < kBoneCount; ++i)
        {
            // Holds a * b[i], which is then multiplied by f[i] on the right; the order matters
            // because matrix products don't commute.
            float ab[16];
            ScalarProduct(a.m_Data, b[i].m_Data, ab);
            ScalarProduct(ab, f[i].m_Data, out[i].m_Data);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One item is a full three-matrix product, in this version and in the vector one, so the item
    // rates can be compared.
    state.SetItemsProcessed(state.iterations() * kBoneCount);
}
}

// Each vector routine is registered just before its scalar counterpart, so the report shows them
// together.
BENCHMARK(BM_TransformVerticesPN2_Vector);
BENCHMARK(BM_TransformVerticesPN2_Scalar);
BENCHMARK(BM_Skin4PNT_Vector);
BENCHMARK(BM_Skin4PNT_Scalar);
BENCHMARK(BM_MultiplyMatrices4x4_Vector);
BENCHMARK(BM_MultiplyMatrices4x4_Scalar);
