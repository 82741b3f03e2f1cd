/*
 * Turns blend parameters into a weighted list of clips. EvaluateBlendTree gives node 0 the weight
 * 1 and walks the node array once; at an inner node ComputeBlendChildWeights picks the 1D or 2D
 * formula, and the child weights times the node's own weight become the weights of its children.
 * Leaves that end with a weight above 0 go to the output in node order. The workspace arrays are
 * shared scratch that each evaluation overwrites, so one workspace serves one evaluation at a
 * time. The counting functions at the end number the leaves in the same node order as the
 * evaluation.
 */
#include "Runtime/Animator/Kelvo/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Kelvo
{
namespace
{
// Returns null both for a count of 0 and for a failed allocation, so callers treat the two alike
// and record a capacity of 0. The zero fill stands in for constructors, which are not run here.
template <class T>
T* BlendTreeAllocArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* storage = allocator.Allocate(sizeof(T) * count, alignment);
    if (storage)
        memset(storage, 0, sizeof(T) * count);
    return static_cast<T*>(storage);
}

// Compares exactly, without a tolerance: a child close to the origin still counts as having a
// direction.
bool BlendAtOrigin(float x, float y)
{
    return x == 0.0f && y == 0.0f;
}

// The float value of the parameter `id`; false when the constant does not list it.
bool BlendParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    // The lookup takes two steps: the id finds an entry in the constant, and that entry's m_Index
    // is the slot among the float values. On failure `value` is left untouched.
    const int32_t index = ValueArrayConstant::FindValueIndex(input.m_ValuesConstant, id);
    if (index < 0 || !input.m_Values)
        return false;
    const uint32_t slot = input.m_ValuesConstant->m_ValueArray[static_cast<uint32_t>(index)].m_Index;
    if (slot >= input.m_Values->m_FloatCount)
        return false;
    value = input.m_Values->m_FloatValues.Get()[slot];
    return true;
}

// Counts the leaves under a node that can carry weight at the same time. A 1D node blends
// neighbouring children, so it takes the best neighbouring pair; a 2D node can weight all its
// children, so it takes their sum.
uint32_t BlendNodeMaxLeaves(const BlendTreeConstant& tree, uint32_t index, uint32_t depth)
{
    const BlendTreeNodeConstant* node = index < tree.NodeCount() ? tree.Node(index) : nullptr;
    // The depth bound keeps a tree whose children point back at their parents finite.
    if (!node || depth > tree.NodeCount())
        return 0;
    uint32_t count = node->IsLeaf() ? 1 : 0;
    const uint32_t children = node->m_ChildIndices.size();
    if (children == 0)
        return count;
    if (node->m_BlendType == Blend1D)
    {
        // `previous` holds the count of the left neighbour. Children with 1, 3 and 2 leaves give
        // max(1, 1 + 3, 3 + 2) = 5, where a 2D node would give 6.
        uint32_t best = BlendNodeMaxLeaves(tree, node->m_ChildIndices[0], depth + 1);
        uint32_t previous = best;
        for (uint32_t l = 1; l < children; ++l)
        {
            const uint32_t current = BlendNodeMaxLeaves(tree, node->m_ChildIndices[l], depth + 1);
            best = std::max(best, previous + current);
            previous = current;
        }
        return count + best;
    }
    // A node of an unknown type weights none of its children.
    if (node->m_BlendType != Blend2DDirectional && node->m_BlendType != Blend2DPolar &&
        node->m_BlendType != Blend2DCartesian)
        return count;
    for (uint32_t l = 0; l < children; ++l)
        count += BlendNodeMaxLeaves(tree, node->m_ChildIndices[l], depth + 1);
    return count;
}
} // namespace

// Returns null when the allocation fails. The record only refers to its values: Destroy frees the
// record and leaves what it points to alone.
BlendTreeInput* BlendTreeInput::Create(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(BlendTreeInput), alignof(BlendTreeInput));
    return storage ? new (storage) BlendTreeInput() : nullptr;
}

void BlendTreeInput::Destroy(BlendTreeInput* input, memory::Allocator& allocator)
{
    if (input)
        allocator.Deallocate(input);
}

// Returns null only when the record itself cannot be allocated. If just the leaf array fails, the
// output comes back with capacity 0, and an evaluation into it writes no leaves.
BlendTreeOutput* BlendTreeOutput::Create(uint32_t capacity, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(BlendTreeOutput), alignof(BlendTreeOutput));
    if (!storage)
        return nullptr;
    BlendTreeOutput* output = new (storage) BlendTreeOutput();
    output->m_Leaves = BlendTreeAllocArray<BlendTreeLeafOutput>(allocator, capacity, 4);
    output->m_Capacity = output->m_Leaves ? capacity : 0;
    return output;
}

void BlendTreeOutput::Destroy(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    // The array goes first because its pointer lives in the record freed next.
    if (output->m_Leaves)
        allocator.Deallocate(output->m_Leaves);
    allocator.Deallocate(output);
}

// Sizes every array by the node count, since a node's child list is cut to that length during an
// evaluation. The vectors take two floats per node.
BlendTreeWorkspace* BlendTreeWorkspace::Create(uint32_t nodeCount, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(BlendTreeWorkspace), alignof(BlendTreeWorkspace));
    if (!storage)
        return nullptr;
    BlendTreeWorkspace* workspace = new (storage) BlendTreeWorkspace();
    workspace->m_NodeWeights = BlendTreeAllocArray<float>(allocator, nodeCount, 4);
    workspace->m_ChildWeights = BlendTreeAllocArray<float>(allocator, nodeCount, 4);
    workspace->m_ChildMarks = BlendTreeAllocArray<int32_t>(allocator, nodeCount, 4);
    workspace->m_ChildVectors = BlendTreeAllocArray<float>(allocator, nodeCount * 2, 4);
    const bool complete = workspace->m_NodeWeights && workspace->m_ChildWeights && workspace->m_ChildMarks &&
                          workspace->m_ChildVectors;
    // One missing array sets the capacity to 0, which makes EvaluateBlendTree skip the walk. The
    // arrays that were allocated stay in the record for Destroy to free.
    workspace->m_NodeCapacity = complete ? nodeCount : 0;
    return workspace;
}

void BlendTreeWorkspace::Destroy(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    // After a partly failed Create some of these pointers are null, hence the test on each.
    for (void* array : {static_cast<void*>(workspace->m_NodeWeights), static_cast<void*>(workspace->m_ChildWeights),
                        static_cast<void*>(workspace->m_ChildMarks), static_cast<void*>(workspace->m_ChildVectors)})
        if (array)
            allocator.Deallocate(array);
    allocator.Deallocate(workspace);
}

// Linear blend between the two thresholds around x; the thresholds must ascend. With thresholds 0,
// 1, 2 and x = 0.25, child 0 gets (0.25 - 1) / (0 - 1) = 0.75, child 1 gets 0.25 and child 2 gets
// 0.
void Blend1DWeights(const Blend1dDataConstant& data, float x, float* weights, uint32_t count)
{
    const float* t = data.m_ChildThresholdArray.data();
    const uint32_t n = std::min(count, data.m_ChildThresholdArray.size());
    // Clears all `count` weights, so children without a threshold end at 0.
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (n == 0)
        return;
    // Outside the range the nearest end child takes full weight. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    x = std::clamp(x, t[0], std::max(t[0], t[n - 1]));
    for (uint32_t i = 0; i < n; ++i)
    {
        float w;
        if (x >= t[i])
        {
            // The last child has no upper neighbour to read, and x was clamped to its threshold,
            // so reaching it means full weight.
            if (i == n - 1)
                w = 1.0f;
            else if (x > t[i + 1])
                w = 0.0f;
            else if (t[i] == t[i + 1])
                w = 1.0f; // equal thresholds under x: the lower child takes it (see below)
            else
                w = (x - t[i + 1]) / (t[i] - t[i + 1]);
        }
        else
        {
            // Keeps the reads of t[i - 1] below inside the array.
            if (i == 0)
                w = 1.0f;
            else if (x < t[i - 1])
                w = 0.0f;
            else
                w = (x - t[i - 1]) / (t[i] - t[i - 1]);
        }
        weights[i] = w;
    }
    // Of children that share the threshold x lies on, only the lowest keeps its weight, so
    // the weights still sum to 1.
    for (uint32_t i = 1; i < n; ++i)
        if (t[i] == t[i - 1] && x == t[i] && weights[i - 1] > 0.0f)
            weights[i] = 0.0f;
}

// Finds the child nearest in direction on each side of the input and writes the input as a mix of
// these two positions and the origin. The origin's share goes to the child placed there or,
// without one, evenly to all children.
void Blend2DDirectionalWeights(const Blend2dDataConstant& data, float x, float y, float* weights, uint32_t count)
{
    const Vector2fBlob* p = data.m_ChildPositionArray.data();
    const uint32_t n = std::min(count, data.m_ChildPositionArray.size());
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (n == 0)
        return;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // An input at the origin has no direction, so the child at the origin takes everything, and
    // without one all children share evenly.
    if (BlendAtOrigin(x, y))
    {
        for (uint32_t i = 0; i < n; ++i)
            if (BlendAtOrigin(p[i].x, p[i].y))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / static_cast<float>(n);
        return;
    }
    int32_t centre = -1;
    int32_t a = -1;
    int32_t b = -1;
    float bestA = -100000.0f;
    float bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (BlendAtOrigin(p[i].x, p[i].y))
        {
            // A second child at the origin ends the calculation with every weight at 0.
            if (centre >= 0)
            {
                for (uint32_t k = 0; k < n; ++k)
                    weights[k] = 0.0f;
                return;
            }
            centre = static_cast<int32_t>(i);
            continue;
        }
        // Only the child's direction matters for the choice, so its position is scaled to length
        // 1. The dot product then grows as the angle to the input shrinks, and the sign of `side`
        // tells on which side of the child the input lies. An input exactly in line with a child
        // counts for b.
        const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float ux = p[i].x / length;
        const float uy = p[i].y / length;
        const float dot = ux * x + uy * y;
        const float side = ux * y - uy * x;
        if (side > 0.0f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = static_cast<int32_t>(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = static_cast<int32_t>(i);
        }
    }
    // Stays 1 when there is no child on one of the sides; the whole weight then goes to the
    // origin's share.
    float c = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const Vector2fBlob& pa = p[a];
        const Vector2fBlob& pb = p[b];
        // Solves wa * pa + wb * pb = (x, y) by Cramer's rule. With pa = (1, 0), pb = (0, 1) and
        // the input (0.25, 0.5), wa is 0.25, wb is 0.5 and the origin keeps c = 0.25.
        const float det = pa.x * pb.y - pa.y * pb.x;
        float wa = (pb.y * x - pb.x * y) / det;
        float wb = (pa.x * y - pa.y * x) / det;
        c = 1.0f - wa - wb;
        // The input lies beyond the line between the two children: the origin gets nothing and the
        // pair is scaled back to a sum of 1. In the example above an input of (1, 1) gives wa = wb
        // = 1 and c = -1, which becomes 0.5, 0.5 and 0.
        if (c < 0.0f)
        {
            c = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (c > 1.0f)
        {
            // wa + wb is negative, so the input points away from the pair and the origin takes
            // all.
            c = 1.0f;
            wa = wb = 0.0f;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    // Without a child at the origin its share is added to what a and b already hold, so the sum is
    // kept.
    if (centre >= 0)
        weights[centre] = c;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += c / static_cast<float>(n);
}

// Weights each child by angle and distance from the origin, then lowers the weight for each
// neighbour the input moves towards. `scratch` needs two floats per child. Without the pair or
// neighbour tables the angle alone decides.
void Blend2DPolarWeights(const Blend2dDataConstant& data, float x, float y, float* weights, float* scratch,
                         uint32_t count)
{
    const uint32_t n = std::min(count, data.m_ChildPositionArray.size());
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (n == 0)
        return;
    const Vector2fBlob* p = data.m_ChildPositionArray.data();
    const float* magnitudes = data.m_ChildMagnitudeArray.data();
    const bool hasMagnitudes = data.m_ChildMagnitudeArray.size() >= n;
    // The product is taken in 64 bits so that it cannot wrap and pass the size tests. Once they
    // pass, the pair index e below fits in 32 bits.
    const uint64_t pairs = static_cast<uint64_t>(n) * n;
    const bool hasPairs = data.m_ChildPairVectorArray.size() >= pairs && data.m_ChildPairAvgMagInvArray.size() >= pairs;
    const bool hasNeighbours = data.m_ChildNeighborListArray.size() >= n;
    const float r = std::sqrt(x * x + y * y);
    const bool inputAtOrigin = BlendAtOrigin(x, y);
    constexpr float kPi = 3.14159265358979323846f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float theta = 0.0f;
        // With the input or the child at the origin there is no angle to measure, and the division
        // by r * length would be by 0; theta stays 0.
        if (!inputAtOrigin && !BlendAtOrigin(p[i].x, p[i].y))
        {
            const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
            // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN, hence the
            // clamp. The cross product below adds the sign, positive when the input is
            // counter-clockwise of the child.
            theta = std::acos(std::clamp((p[i].x * x + p[i].y * y) / (r * length), -1.0f, 1.0f));
            if (p[i].x * y - p[i].y * x < 0.0f)
                theta = -theta;
        }
        // Each child keeps a pair: the signed angle to the input, then how much farther from the
        // origin the input is than the child.
        scratch[2 * i] = theta;
        scratch[2 * i + 1] = r - (hasMagnitudes ? magnitudes[i] : 0.0f);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // The angle sets the upper limit: 1 for a child in line with the input, 0.5 at a right
        // angle, 0 for one directly opposite.
        float w = 1.0f - std::fabs(scratch[2 * i]) / kPi;
        if (hasPairs && hasNeighbours)
        {
            const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[i];
            for (uint32_t k = 0; k < neighbours.m_NeighborArray.size(); ++k)
            {
                const uint32_t j = neighbours.m_NeighborArray[k];
                if (j >= n)
                    continue;
                const uint32_t e = i + j * n;
                float a = data.m_ChildPairVectorArray[e].x;
                const float b = data.m_ChildPairVectorArray[e].y;
                float u = scratch[2 * i];
                const float v = scratch[2 * i + 1] * data.m_ChildPairAvgMagInvArray[e];
                // A child at the origin has no direction of its own, so the stored pair angle is
                // replaced by the other child's angle to the input. In the last case u = a stops
                // the input's angle from counting against the pair.
                if (BlendAtOrigin(p[i].x, p[i].y))
                    a = scratch[2 * j];
                else if (BlendAtOrigin(p[j].x, p[j].y))
                    a = scratch[2 * i];
                else if (a == 0.0f || inputAtOrigin)
                    u = a;
                // Measures how far the input has moved from child i towards child j: 1 at i, 0 at
                // j. With a = 0, b = 0.5 and v = 0.25, h is 1 - 0.125 / 0.25 = 0.5.
                const float h = 1.0f - (a * u + b * v) / (a * a + b * b);
                // The input has reached or passed neighbour j, so child i gets nothing and its
                // other neighbours cannot change that.
                if (h <= 0.0f)
                {
                    w = 0.0f;
                    break;
                }
                w = std::min(w, h);
            }
        }
        weights[i] = w;
    }
    // The weights so far are independent limits, so they are scaled to a sum of 1; if every child
    // was cut to 0, they share evenly.
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] * (1.0f / sum) : 1.0f / static_cast<float>(n);
}

// The same neighbour scheme as the polar blend, but on plain x and y offsets and with each child
// starting from 1. Without the pair or neighbour tables all children therefore share evenly.
// `scratch` needs two floats per child.
void Blend2DCartesianWeights(const Blend2dDataConstant& data, float x, float y, float* weights, float* scratch,
                             uint32_t count)
{
    const uint32_t n = std::min(count, data.m_ChildPositionArray.size());
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (n == 0)
        return;
    const Vector2fBlob* p = data.m_ChildPositionArray.data();
    const uint64_t pairs = static_cast<uint64_t>(n) * n;
    const bool hasPairs = data.m_ChildPairVectorArray.size() >= pairs && data.m_ChildPairAvgMagInvArray.size() >= pairs;
    const bool hasNeighbours = data.m_ChildNeighborListArray.size() >= n;
    for (uint32_t i = 0; i < n; ++i)
    {
        scratch[2 * i] = x - p[i].x;
        scratch[2 * i + 1] = y - p[i].y;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f;
        if (hasPairs && hasNeighbours)
        {
            const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[i];
            for (uint32_t k = 0; k < neighbours.m_NeighborArray.size(); ++k)
            {
                const uint32_t j = neighbours.m_NeighborArray[k];
                if (j == i || j >= n)
                    continue;
                const uint32_t e = i + j * n;
                const Vector2fBlob& v = data.m_ChildPairVectorArray[e];
                // Projects the offset from child i to the input onto the pair vector. With the
                // vector (2, 0), the factor 0.25 and the offset (0.5, 0), h is 1 - 0.25 * 1 =
                // 0.75.
                const float h = 1.0f - data.m_ChildPairAvgMagInvArray[e] * (scratch[2 * i] * v.x + scratch[2 * i + 1] * v.y);
                if (h < 0.0f)
                {
                    w = 0.0f;
                    break;
                }
                // The closest competing neighbour decides, so the smallest h is kept.
                w = std::min(w, h);
            }
        }
        weights[i] = w;
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    // All children cut to 0: share evenly, as the polar blend does, rather than divide by 0.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] * (1.0f / sum) : 1.0f / static_cast<float>(n);
}

// An unknown type or a node without its data record leaves `childWeights` as it was, so the caller
// has to clear it first. The polar and Cartesian blends overwrite the workspace's child vectors.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y)
{
    // The child vectors hold two floats per unit of node capacity, so a longer child list is cut.
    const uint32_t count = std::min(node.m_ChildIndices.size(), workspace.m_NodeCapacity);
    switch (node.m_BlendType)
    {
        case Blend1D:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
                Blend1DWeights(*data, x, childWeights, count);
            break;
        case Blend2DDirectional:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2DDirectionalWeights(*data, x, y, childWeights, count);
            break;
        case Blend2DPolar:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2DPolarWeights(*data, x, y, childWeights, workspace.m_ChildVectors, count);
            break;
        case Blend2DCartesian:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2DCartesianWeights(*data, x, y, childWeights, workspace.m_ChildVectors, count);
            break;
        default:
            break;
    }
}

// A single forward pass, so a parent must stand before its children in the node array: a child met
// first is read with weight 0. Unless the leaf list is full, kNoClip follows its last entry; when
// it is full, only the returned count marks the end.
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                           BlendTreeWorkspace& workspace, const AnimationSetClip* clips, uint32_t clipCount,
                           uint32_t leafOffset)
{
    // The leaves are about to be replaced, so the result remembered by EvaluateFixedBlendTree no
    // longer holds.
    output.m_FixedTree = nullptr;
    for (uint32_t i = 0; i < output.m_Capacity; ++i)
        output.m_Leaves[i].m_ClipID = kNoClip;
    output.m_Duration = 0.0f;
    const uint32_t nodeCount = tree.NodeCount();
    uint32_t m = 0;
    if (nodeCount != 0 && nodeCount <= workspace.m_NodeCapacity)
    {
        float* nodeWeights = workspace.m_NodeWeights;
        for (uint32_t k = 0; k < nodeCount; ++k)
            nodeWeights[k] = 0.0f;
        nodeWeights[0] = 1.0f;
        // j counts the leaves passed, m the leaves written. They differ as soon as a leaf has no
        // weight, and the clip records go by j.
        uint32_t j = 0;
        for (uint32_t k = 0; k < nodeCount; ++k)
        {
            const BlendTreeNodeConstant* node = tree.Node(k);
            if (!node)
                continue;
            if (node->IsLeaf())
            {
                const float w = nodeWeights[k];
                // Leaves beyond the capacity are dropped, along with their share of the duration.
                if (w > 0.0f && m < output.m_Capacity)
                {
                    // Added in 64 bits, so a large offset cannot wrap round to a valid record.
                    const uint64_t record = static_cast<uint64_t>(leafOffset) + j;
                    const ClipMuscleConstant* clip = clips && record < clipCount ? clips[record].m_Clip : nullptr;
                    // The node's m_Duration scales the clip's length, and a negative result means
                    // playing in reverse. A clip from 1 to 3 with a scale of -1.5 gives -3: the
                    // leaf is marked reversed and, at weight 0.5, adds 1.5 to the duration. A leaf
                    // without a clip record keeps its weight and adds 0.
                    const float length = clip ? (clip->m_StopTime - clip->m_StartTime) * node->m_Duration : 0.0f;
                    output.m_Leaves[m] = {w, node->m_ClipID, length < 0.0f, node->m_Mirror, node->m_CycleOffset};
                    output.m_Duration += std::fabs(length) * w;
                    ++m;
                }
                // Counted even for an unweighted leaf, so that each leaf keeps the same record
                // whatever the parameters are.
                ++j;
                continue;
            }
            // The workspace holds at least nodeCount child weights, so the cut keeps the writes
            // below within the array.
            const uint32_t children = std::min(node->m_ChildIndices.size(), nodeCount);
            if (children == 0)
                continue;
            // All nodes share this scratch, which works because the weights are passed on before
            // the next node is visited.
            float* childWeights = workspace.m_ChildWeights;
            // A blend parameter the controller does not list leaves the children unweighted.
            for (uint32_t l = 0; l < children; ++l)
                childWeights[l] = 0.0f;
            float x = 0.0f;
            float y = 0.0f;
            const bool hasX = BlendParameter(input, node->m_BlendEventID, x);
            if (node->m_BlendType == Blend1D)
            {
                if (hasX)
                    ComputeBlendChildWeights(*node, workspace, childWeights, x, 0.0f);
            }
            else if (hasX && BlendParameter(input, node->m_BlendEventYID, y))
                ComputeBlendChildWeights(*node, workspace, childWeights, x, y);
            for (uint32_t l = 0; l < children; ++l)
            {
                const uint32_t c = node->m_ChildIndices[l];
                // The weight is set, not added: if two nodes list the same child, the later one
                // decides. A child weight of 0.4 under a node of weight 0.5 gives 0.2.
                if (c < nodeCount)
                    nodeWeights[c] = childWeights[l] * nodeWeights[k];
            }
        }
    }
    if (m != 0)
        return m;
    // Without a weighted leaf the duration is 1 rather than 0. An empty tree, or one larger than
    // the workspace, ends here too.
    output.m_Duration = 1.0f;
    return 0;
}

uint32_t EvaluateFixedBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                                BlendTreeWorkspace& workspace, const AnimationSetClip* clips, uint32_t clipCount,
                                uint32_t leafOffset)
{
    const BlendTreeNodeConstant* only = tree.NodeCount() == 1 ? tree.Node(0) : nullptr;
    const bool fixed = only != nullptr && only->IsLeaf();
    // The key compares addresses and counts, not contents. Changing a clip record or the tree in
    // place goes unnoticed until something else is evaluated into this output.
    if (fixed && output.m_FixedTree == &tree && output.m_FixedClips == clips && output.m_FixedClipCount == clipCount &&
        output.m_FixedOffset == leafOffset)
        return output.m_FixedProduced;
    const uint32_t produced = EvaluateBlendTree(tree, input, output, workspace, clips, clipCount, leafOffset);
    // Must follow the evaluation, which clears m_FixedTree. A tree that is not a single leaf
    // stores null, which never equals &tree, so it is evaluated afresh each time.
    output.m_FixedTree = fixed ? &tree : nullptr;
    output.m_FixedClips = clips;
    output.m_FixedClipCount = clipCount;
    output.m_FixedOffset = leafOffset;
    output.m_FixedProduced = produced;
    return produced;
}

// Gives the number of entries that BlendTreeLeafClipIDs writes, as both apply the same test.
uint32_t BlendTreeLeafCount(const BlendTreeConstant& tree)
{
    uint32_t count = 0;
    for (uint32_t k = 0; k < tree.NodeCount(); ++k)
        if (tree.Node(k) && tree.Node(k)->IsLeaf())
            ++count;
    return count;
}

// `out` must have room for BlendTreeLeafCount entries; nothing is checked here. Entry j belongs to
// the leaf that EvaluateBlendTree numbers j, so it matches the record leafOffset + j.
void BlendTreeLeafClipIDs(const BlendTreeConstant& tree, uint32_t* out)
{
    uint32_t n = 0;
    for (uint32_t k = 0; k < tree.NodeCount(); ++k)
        if (tree.Node(k) && tree.Node(k)->IsLeaf())
            out[n++] = tree.Node(k)->m_ClipID;
}

// Starts at the root, node 0, so leaves it does not reach are left out, unlike in
// BlendTreeLeafCount.
uint32_t BlendTreeMaxBlendedLeaves(const BlendTreeConstant& tree)
{
    return tree.NodeCount() == 0 ? 0 : BlendNodeMaxLeaves(tree, 0, 0);
}

// The caller can raise the alignment but not lower it below what the type needs. The member
// defaults are applied over the zero fill, so a new node has the clip id kNoClip and is no leaf
// until one is set.
BlendTreeNodeConstant* NewBlendTreeNodeConstant(memory::Allocator& allocator, size_t alignment)
{
    void* storage = allocator.Allocate(sizeof(BlendTreeNodeConstant), std::max(alignment, alignof(BlendTreeNodeConstant)));
    if (!storage)
        return nullptr;
    memset(storage, 0, sizeof(BlendTreeNodeConstant));
    return new (storage) BlendTreeNodeConstant();
}

// Builds a tree whose only node is a leaf, the form EvaluateFixedBlendTree can keep between calls.
// Returns null only if the tree record cannot be allocated; if the node or its array cannot, the
// tree comes back without nodes.
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipID, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(BlendTreeConstant), 8);
    if (!storage)
        return nullptr;
    memset(storage, 0, sizeof(BlendTreeConstant));
    BlendTreeConstant* tree = new (storage) BlendTreeConstant();
    OffsetPtr<BlendTreeNodeConstant>* nodes = OffsetPtr<BlendTreeNodeConstant>::NewArray(allocator, 1, 8);
    BlendTreeNodeConstant* node = NewBlendTreeNodeConstant(allocator, 8);
    if (!nodes || !node)
        return tree;
    node->m_ClipID = clipID;
    // A scale of 1 keeps the clip's own length and direction; the default of 0 would make the
    // tree's duration 0.
    node->m_Duration = 1.0f;
    nodes[0].Set(node);
    tree->m_NodeArray.m_Count = 1;
    tree->m_NodeArray.m_Data.Set(nodes);
    return tree;
}
} // namespace Kelvo
