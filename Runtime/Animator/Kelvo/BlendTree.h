#pragma once
// Blend trees: a tree of nodes in which every leaf names a clip and every inner node spreads
// its weight over its children by one or two float parameters (1D thresholds or three 2D
// placements). The constant records are blob records; the input, output and workspace are
// scratch records sized once, so that an evaluation allocates nothing.
#include <cstdint>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"

namespace Kelvo
{
enum BlendTreeType : uint32_t
{
    Blend1D = 0,
    Blend2DDirectional = 1,
    Blend2DPolar = 2,
    Blend2DCartesian = 3,
};

constexpr uint32_t kNoClip = 0xFFFFFFFFu;
// Meta flag of the 2D vector items in the stored type tree.
constexpr uint32_t kMetaFlagVectorItem = 0x200000;

struct Vector2fBlob
{
    float x = 0.0f;
    float y = 0.0f;

    static constexpr size_t kStreamSize = 8;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct MotionNeighborList
{
    OffsetPtrArray<uint32_t> m_NeighborArray;

    static constexpr size_t kStreamSize = 4;
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NeighborArray, "m_NeighborArray");
    }
};

// Stored under the 2D record's type name: the stored type trees name it so.
struct Blend1dDataConstant
{
    OffsetPtrArray<float> m_ChildThresholdArray;

    static constexpr size_t kStreamSize = 4;
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

struct Blend2dDataConstant
{
    OffsetPtrArray<Vector2fBlob, kMetaFlagVectorItem> m_ChildPositionArray;
    OffsetPtrArray<float> m_ChildMagnitudeArray;
    OffsetPtrArray<Vector2fBlob, kMetaFlagVectorItem> m_ChildPairVectorArray;
    OffsetPtrArray<float> m_ChildPairAvgMagInvArray;
    OffsetPtrArray<MotionNeighborList> m_ChildNeighborListArray;

    static constexpr size_t kStreamSize = 20;
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ChildPositionArray, "m_ChildPositionArray");
        transfer.Transfer(m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        transfer.Transfer(m_ChildPairVectorArray, "m_ChildPairVectorArray");
        transfer.Transfer(m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        transfer.Transfer(m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct alignas(8) BlendTreeNodeConstant
{
    uint32_t m_BlendType = Blend1D;
    uint32_t m_BlendEventID = kNoClip;
    uint32_t m_BlendEventYID = kNoClip;
    OffsetPtrArray<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    uint32_t m_ClipID = kNoClip;
    uint32_t m_ClipIndex = kNoClip;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static constexpr int kVersion = 2;
    static constexpr size_t kStreamSize = 64;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    bool IsLeaf() const { return m_ClipID != kNoClip; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.SetVersion(kVersion);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        transfer.Transfer(m_ChildIndices, "m_ChildIndices");
        transfer.Transfer(m_Blend1dData, "m_Blend1dData");
        transfer.Transfer(m_Blend2dData, "m_Blend2dData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_ClipIndex, "m_ClipIndex");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror", kMetaFlagAlignBytes);
        transfer.Align();
    }
};

struct alignas(8) BlendTreeConstant
{
    OffsetPtrArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static constexpr size_t kStreamSize = 4;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NodeArray, "m_NodeArray");
    }
    uint32_t NodeCount() const { return m_NodeArray.size(); }
    const BlendTreeNodeConstant* Node(uint32_t index) const { return m_NodeArray[index].Get(); }
};

// What a blend tree reads of the animation set's per-clip record: its muscle clip, or null.
struct AnimationSetClip
{
    const ClipMuscleConstant* m_Clip = nullptr;
};

struct alignas(8) BlendTreeInput
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;

    static BlendTreeInput* Create(memory::Allocator& allocator);
    static void Destroy(BlendTreeInput* input, memory::Allocator& allocator);
};

struct BlendTreeLeafOutput
{
    float m_Weight;
    uint32_t m_ClipID;
    bool m_Reverse;
    bool m_Mirror;
    float m_CycleOffset;
};

struct alignas(8) BlendTreeOutput
{
    BlendTreeLeafOutput* m_Leaves = nullptr;
    uint32_t m_Capacity = 0;
    float m_Duration = 0.0f;
    // What a parameterless tree last produced here, for EvaluateFixedBlendTree.
    const BlendTreeConstant* m_FixedTree = nullptr;
    const AnimationSetClip* m_FixedClips = nullptr;
    uint32_t m_FixedClipCount = 0;
    uint32_t m_FixedOffset = 0;
    uint32_t m_FixedProduced = 0;

    static BlendTreeOutput* Create(uint32_t capacity, memory::Allocator& allocator);
    static void Destroy(BlendTreeOutput* output, memory::Allocator& allocator);
};

struct alignas(8) BlendTreeWorkspace
{
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_ChildMarks = nullptr;
    float* m_ChildVectors = nullptr; // two floats per node
    uint32_t m_NodeCapacity = 0;

    static BlendTreeWorkspace* Create(uint32_t nodeCount, memory::Allocator& allocator);
    static void Destroy(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
};

// Fills `output` with the tree's weighted leaves in node order (a clip id of kNoClip ends
// the list) and the blended duration; returns the number of leaves. `clips` holds
// `clipCount` records; leaf j of the tree reads record leafOffset + j (none past the end).
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                           BlendTreeWorkspace& workspace, const AnimationSetClip* clips, uint32_t clipCount,
                           uint32_t leafOffset);

// A tree of one leaf reads no parameter: its output depends on the tree and its clip records
// only. Evaluated into the same `output` with the same records as last time, the output
// already holds the answer and is kept; any other tree is evaluated as EvaluateBlendTree does.
uint32_t EvaluateFixedBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                                BlendTreeWorkspace& workspace, const AnimationSetClip* clips, uint32_t clipCount,
                                uint32_t leafOffset);

void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y);
void Blend1DWeights(const Blend1dDataConstant& data, float x, float* weights, uint32_t count);
void Blend2DDirectionalWeights(const Blend2dDataConstant& data, float x, float y, float* weights, uint32_t count);
void Blend2DPolarWeights(const Blend2dDataConstant& data, float x, float y, float* weights, float* scratch,
                         uint32_t count);
void Blend2DCartesianWeights(const Blend2dDataConstant& data, float x, float y, float* weights, float* scratch,
                             uint32_t count);

uint32_t BlendTreeLeafCount(const BlendTreeConstant& tree);
void BlendTreeLeafClipIDs(const BlendTreeConstant& tree, uint32_t* out);
uint32_t BlendTreeMaxBlendedLeaves(const BlendTreeConstant& tree);

BlendTreeNodeConstant* NewBlendTreeNodeConstant(memory::Allocator& allocator, size_t alignment);
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipID, memory::Allocator& allocator);
} // namespace Kelvo
