// Skinned vertices per second: the packed-layout routines split over 1 and 4 "MovraWorker"
// jobs, against the single-threaded generic strided loop on the same data, for 1, 2 and 4
// bones per vertex (10,000 vertices with normals and tangents, 32 bones).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinMeshInfo.h"

namespace
{
// Builds deterministic vertex, influence and bone arrays, cuts them into records that point into
// those arrays, and times two skinning routines over them. One benchmark gives a record per worker
// to a job scheduler and waits for the group; the other passes a single record covering all the
// vertices straight to the generic loop. The records own nothing, so the data must outlive them
// and its vectors must not be resized while they are in use.
constexpr int kVertexCount = 10000;
constexpr int kBoneCount = 32;
constexpr int kStride = 40; // position, normal, tangent

// Owns the buffers that the records from Slice point into. influenceSize is the byte size of one
// vertex's influence record and depends on the bone count.
struct SkinData
{
    std::vector<float> vertices;
    std::vector<uint8_t> influences;
    std::vector<Matrix4x4f> bones;
    std::vector<float> output;
    int influenceSize = 0;
};

SkinData MakeData(int bonesPerVertex)
{
    SkinData data;
    data.vertices.resize(size_t(kVertexCount) * kStride / 4);
    for (int v = 0; v < kVertexCount; ++v)
    {
        // The stride is in bytes but the vector holds floats, hence the division by 4: vertex 3
        // starts at float 3 * 40 / 4 = 30.
        float* p = &data.vertices[size_t(v) * kStride / 4];
        const float a = 0.001f * static_cast<float>(v);
        // The normal (cos a, sin a, 0) and the tangent (-sin a, cos a, 0) are unit length and
        // perpendicular to each other; the final 1 is the tangent's fourth component.
        const float values[10] = {std::cos(a), std::sin(a), 0.01f * static_cast<float>(v % 100), std::cos(a), std::sin(a), 0.0f,
                                  -std::sin(a), std::cos(a), 0.0f, 1.0f};
        for (int k = 0; k < 10; ++k)
            p[k] = values[k];
    }
    // One bone needs just a 4-byte index and no weight. Otherwise a record holds a float and an
    // int32 per bone, so 2 bones take 16 bytes and 4 bones take 32.
    data.influenceSize = bonesPerVertex == 1 ? 4 : bonesPerVertex * 8;
    data.influences.resize(size_t(kVertexCount) * size_t(data.influenceSize));
    for (int v = 0; v < kVertexCount; ++v)
    {
        uint8_t* record = &data.influences[size_t(v) * size_t(data.influenceSize)];
        if (bonesPerVertex == 1)
        {
            const int32_t index = v % kBoneCount;
            std::memcpy(record, &index, 4);
            continue;
        }
        float* weights = reinterpret_cast<float*>(record);
        // All weights come first and the indices follow them: with 4 bones the indices begin at
        // byte 16 of the record.
        int32_t* indices = reinterpret_cast<int32_t*>(record + bonesPerVertex * 4);
        for (int b = 0; b < bonesPerVertex; ++b)
        {
            weights[b] = 1.0f / static_cast<float>(bonesPerVertex);
            // Steps of 7 modulo 32 keep a vertex's bones distinct. Vertex 30 with 4 bones gets 30,
            // 5, 12 and 19.
            indices[b] = (v + b * 7) % kBoneCount;
        }
    }
    data.bones.resize(kBoneCount);
    for (int b = 0; b < kBoneCount; ++b)
    {
        Matrix4x4f m;
        m.SetIdentity();
        // Column 3 holds the translation, so bones differ by offset alone; bone 10 moves a vertex
        // by (1, -0.5, 0).
        m.Get(0, 3) = 0.1f * static_cast<float>(b);
        m.Get(1, 3) = -0.05f * static_cast<float>(b);
        data.bones[size_t(b)] = m;
    }
    data.output.resize(size_t(kVertexCount) * kStride / 4);
    return data;
}

// A record for vertices [first, first + count) of the data.
SkinMeshInfo Slice(SkinData& data, int bonesPerVertex, int first, int count)
{
    SkinMeshInfo info;
    info.inVertices = &data.vertices[size_t(first) * kStride / 4];
    info.inStride = kStride;
    info.vertexCount = count;
    info.hasNormals = true;
    info.hasTangents = true;
    info.influences = &data.influences[size_t(first) * size_t(data.influenceSize)];
    info.bonesPerVertex = bonesPerVertex;
    info.cachedPose = data.bones.data();
    info.boneCount = kBoneCount;
    info.outVertices = &data.output[size_t(first) * kStride / 4];
    info.outStride = kStride;
    return info;
}

void BM_SkinPackedJobs(benchmark::State& state)
{
    const int bonesPerVertex = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    SkinData data = MakeData(bonesPerVertex);
    JobScheduler scheduler(workers, 2, -1);
    std::vector<SkinMeshInfo> slices;
    for (int w = 0; w < workers; ++w)
    {
        // Both ends use the same formula, so one slice ends where the next begins and rounding can
        // neither drop nor repeat a vertex. With 4 workers, the slice for w = 1 covers 2500 to
        // 4999.
        const int first = kVertexCount * w / workers;
        const int last = kVertexCount * (w + 1) / workers;
        slices.push_back(Slice(data, bonesPerVertex, first, last - first));
    }
    for (auto _ : state)
    {
        // The group is opened for as many jobs as there are slices, since the loop above pushed
        // one slice per worker.
        const JobGroupID group = scheduler.BeginGroup(workers);
        // Iterates by reference because the job receives the slice's address; a loop copy would be
        // gone before a worker had finished with it.
        for (SkinMeshInfo& slice : slices)
            scheduler.SubmitJob(group, &DeformSkinnedMeshJob, &slice, nullptr);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(data.output.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
// Wall-clock time is needed here, as the skinning may run on worker threads whose CPU time the
// calling thread's clock doesn't count.
BENCHMARK(BM_SkinPackedJobs)->ArgsProduct({{1, 2, 4}, {1, 4}})->UseRealTime();

void BM_SkinGenericLoop(benchmark::State& state)
{
    const int bonesPerVertex = static_cast<int>(state.range(0));
    SkinData data = MakeData(bonesPerVertex);
    SkinMeshInfo info = Slice(data, bonesPerVertex, 0, kVertexCount);
    for (auto _ : state)
    {
        SkinVerticesGeneric(info);
        benchmark::DoNotOptimize(data.output.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_SkinGenericLoop)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
