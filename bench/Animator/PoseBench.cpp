// Value-array blending and pose conversion against their plain baselines: the blend of four
// 300-value arrays against copying the same bytes, and a 60-node local-to-global conversion
// against the same chain of 4x4 matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"

namespace
{
constexpr uint32_t kBlendValues = 300;
constexpr uint32_t kBlendInputs = 4;
constexpr uint32_t kPoseNodes = 60;

// 75 each of positions, rotations, scales and floats.
struct BlendSet
{
    // The arrays below are carved from this allocator and nothing here frees them one by one, so
    // none may be used after the set is gone.
    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::ValueArrayConstant* constant = nullptr;
    Kelvo::ValueArray* inputs[kBlendInputs] = {};
    Kelvo::ValueArray* output = nullptr;
    Kelvo::ValueArray* defaults = nullptr;
    Kelvo::ValueArrayMask* mask = nullptr;

    BlendSet()
    {
        std::vector<uint32_t> types;
        // Types are interleaved by index, so values 0, 4, 8 share one type and 1, 5, 9 the next.
        // The count must stay a multiple of four for the types to be equally many.
        for (uint32_t i = 0; i < kBlendValues; ++i)
            types.push_back(std::vector<uint32_t>{6, 7, 8, 1}[i % 4]);
        constant = Kelvo::ValueArrayConstant::CreateFromTypes(types.data(), kBlendValues, allocator);
        for (uint32_t j = 0; j < kBlendInputs; ++j)
        {
            inputs[j] = Kelvo::ValueArray::CreateDefault(*constant, allocator);
            // The quaternion count also bounds the position writes, which holds only while both
            // types are equally many. Scales and floats keep their default values.
            for (uint32_t i = 0; i < inputs[j]->m_QuaternionCount; ++i)
            {
                const float a = 0.01f * static_cast<float>(i + j);
                // With sine and cosine of the same a this is a unit rotation about x by 2a. The
                // last value of the last input has a = 0.01 * (74 + 3) = 0.77, so the inputs
                // differ from each other.
                inputs[j]->m_QuaternionValues.Get()[i] = {std::sin(a), 0, 0, std::cos(a)};
                inputs[j]->m_PositionValues.Get()[i] = {a, 2 * a, 3 * a, 0};
            }
        }
        output = Kelvo::ValueArray::CreateDefault(*constant, allocator);
        defaults = Kelvo::ValueArray::CreateDefault(*constant, allocator);
        mask = Kelvo::ValueArrayMask::Create(*constant, allocator);
        Kelvo::ValueArrayMask::Fill(*mask, true);
    }
    size_t BytesPerArray() const
    {
        // Positions, rotations and scales take four floats each, a plain float one: 16 * 225 + 4 *
        // 75 = 3900 bytes.
        return 16u * (output->m_PositionCount + output->m_QuaternionCount + output->m_ScaleCount) + 4u * output->m_FloatCount;
    }
};

void BM_ValueArrayBlend4x300(benchmark::State& state)
{
    BlendSet set;
    // The weights add up to 0.85 rather than one.
    const float weights[kBlendInputs] = {0.1f, 0.2f, 0.3f, 0.25f};
    for (auto _ : state)
    {
        Kelvo::ValueArray::Blend(set.defaults, *set.output, set.inputs, weights, kBlendInputs, *set.mask);
        // The compiler must assume that the output is read and memory is touched, so it cannot
        // drop the blend or move it out of the loop.
        benchmark::DoNotOptimize(set.output->m_QuaternionValues.Get()[7]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayBlend4x300);

// The bytes the blend reads from its four inputs, copied into one buffer.
void BM_MemcpyBlendInputs4x300(benchmark::State& state)
{
    BlendSet set;
    const size_t bytes = set.BytesPerArray();
    // Each source is its own buffer, filled before timing starts. One iteration copies 4 * 3900 =
    // 15600 bytes.
    std::vector<std::vector<unsigned char>> sources(kBlendInputs, std::vector<unsigned char>(bytes, 1));
    std::vector<unsigned char> destination(bytes * kBlendInputs);
    for (auto _ : state)
    {
        for (uint32_t j = 0; j < kBlendInputs; ++j)
            memcpy(destination.data() + j * bytes, sources[j].data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBlendInputs4x300);

// A 60-node tree: a spine of 10, four limbs of 10 and two branches of 5 off the spine.
std::vector<int32_t> PoseParents()
{
    std::vector<int32_t> parents(kPoseNodes);
    parents[0] = -1;
    // Every tenth node starts a new chain: 10, 20, 30, 40 and 50 hang from 2, 4, 6, 8 and 0, and
    // any other node from the one before it. A parent's index is below its child's, which the
    // single forward pass of the matrix chain needs.
    for (uint32_t i = 1; i < kPoseNodes; ++i)
        parents[i] = (i % 10 == 0) ? static_cast<int32_t>(i / 10 * 2 % 10) : static_cast<int32_t>(i - 1);
    return parents;
}

Kelvo::xform PoseLocal(uint32_t i)
{
    const float a = 0.1f * static_cast<float>(i % 7), b = 0.05f * static_cast<float>(i % 5);
    // The glm constructor takes w first, while the xform below stores x, y, z, w. Both conversions
    // get their input from here, so they work on equal poses.
    const glm::quat q = glm::normalize(glm::quat(std::cos(a), std::sin(a), std::sin(b), 0.2f));
    return {{0.1f, 0.2f + 0.01f * static_cast<float>(i), 0.05f, 0}, {q.x, q.y, q.z, q.w}, {1, 1, 1, 1}};
}

void BM_LocalToGlobal60(benchmark::State& state)
{
    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::Skeleton* skeleton = Kelvo::Skeleton::Create(kPoseNodes, 0, allocator);
    const std::vector<int32_t> parents = PoseParents();
    for (uint32_t i = 0; i < kPoseNodes; ++i)
        skeleton->m_Node.Get()[i].m_ParentId = parents[i];
    Kelvo::SkeletonPose* local = Kelvo::SkeletonPose::Create(*skeleton, allocator);
    Kelvo::SkeletonPose* global = Kelvo::SkeletonPose::Create(*skeleton, allocator);
    for (uint32_t i = 0; i < kPoseNodes; ++i)
        local->m_X.Get()[i] = PoseLocal(i);
    for (auto _ : state)
    {
        Kelvo::SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
        benchmark::DoNotOptimize(global->m_X.Get()[kPoseNodes - 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LocalToGlobal60);

void BM_GlmMatrixChain60(benchmark::State& state)
{
    const std::vector<int32_t> parents = PoseParents();
    std::vector<glm::mat4> local(kPoseNodes), global(kPoseNodes);
    for (uint32_t i = 0; i < kPoseNodes; ++i)
    {
        const Kelvo::xform x = PoseLocal(i);
        // The scale is one for each node, so rotation and translation are the whole matrix. The w
        // component moves back to the front for glm.
        glm::mat4 m = glm::mat4_cast(glm::quat(x.q.w, x.q.x, x.q.y, x.q.z));
        m[3] = glm::vec4(x.t.x, x.t.y, x.t.z, 1.0f);
        local[i] = m;
    }
    for (auto _ : state)
    {
        // The root's parent is -1, which must not be used as an index, so it is copied and the
        // loop starts at node 1.
        global[0] = local[0];
        for (uint32_t i = 1; i < kPoseNodes; ++i)
            global[i] = global[static_cast<size_t>(parents[i])] * local[i];
        benchmark::DoNotOptimize(global[kPoseNodes - 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlmMatrixChain60);
} // namespace
