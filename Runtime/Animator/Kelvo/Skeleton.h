#pragma once
// Skeletons as the animation runtime sees a transform hierarchy (nodes in parent-first
// order, path hashes, optional limited rotation axes) and poses of them (one transform per
// node, local or global as the caller knows): creation, copies, node lookup and index maps,
// conversions between local and global form, rotations as axis values, and the limb
// solvers. Per-frame operations trust their indices and the parent order: skeletons are
// checked once, where they are loaded.
#include <cstdint>

#include "Runtime/Animator/Kelvo/KelvoBlob.h"

namespace Kelvo
{
// A blob array kept as a separate count and offset pointer: stored as the count and the
// items. A read takes storage from the transfer's allocator; a count the stream cannot
// hold marks the reader out of range and leaves the array empty.
// Kept out of line: inlined into the creation of an empty record, the compiler would see
// the loop index past an object it believes to be the array.
template <class TransferFunction, class T>
[[gnu::noinline]] void WriteBlobItems(TransferFunction& transfer, T* items, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        transfer.Transfer(items[i], "data");
}

template <class TransferFunction, class T>
void TransferBlobItems(TransferFunction& transfer, const char* name, uint32_t& count, OffsetPtr<T>& data)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, "vector", &count, 0);
        int32_t none = 0;
        transfer.BeginArrayField("Array", "Array", &none, 0);
        T item{};
        transfer.Transfer(item, "data");
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        uint32_t stored = count;
        transfer.TransferBasicData(stored);
        WriteBlobItems(transfer, data.Get(), stored);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        uint32_t stored = 0;
        transfer.TransferBasicData(stored);
        count = 0;
        data.Set(nullptr);
        if (stored == 0 || !StreamHolds(transfer, stored, StreamSizeOf<T>()))
            return;
        memory::Allocator* allocator = TransferAllocator(transfer);
        T* items = allocator ? static_cast<T*>(allocator->Allocate(sizeof(T) * stored, alignof(T))) : nullptr;
        if (!items)
        {
            transfer.GetReader().MarkOutOfRange();
            return;
        }
        for (uint32_t i = 0; i < stored; ++i)
        {
            new (&items[i]) T();
            transfer.Transfer(items[i], "data");
        }
        count = stored;
        data.Set(items);
    }
}

enum AxesType : uint32_t
{
    AxesTypeSwingTwist = 1,
    AxesTypeTwistSwing = 2,
    AxesTypeEuler = 3,
    AxesTypeTanHalf = 4,
};

struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static constexpr size_t kStreamSize = 8;
    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct alignas(16) Limit
{
    float4 m_Min = {1, 1, 1, 1};
    float4 m_Max = {-1, -1, -1, -1};

    static constexpr size_t kStreamSize = 32;
    static const char* GetTypeString() { return "Limit"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

// How a node's rotation reads as three limited angles: the parent-side and bone-side
// frames, the sign of each axis, the angles that map to -1 and +1, and the split.
struct alignas(16) Axes
{
    float4 m_PreQ = {0, 0, 0, 1};
    float4 m_PostQ = {0, 0, 0, 1};
    float4 m_Sgn = {1, 1, 1, 1};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = AxesTypeEuler;

    static constexpr size_t kStreamSize = 88;
    static const char* GetTypeString() { return "Axes"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

struct SkeletonPose;

struct alignas(8) Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    // Stored as three blob arrays; the node and id arrays share one count, so a stream
    // whose two counts differ is refused (the reader is marked out of range).
    static const char* GetTypeString() { return "Skeleton"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobItems(transfer, "m_Node", m_Count, m_Node);
        uint32_t idCount = m_Count;
        TransferBlobItems(transfer, "m_ID", idCount, m_ID);
        TransferBlobItems(transfer, "m_AxesArray", m_AxesCount, m_AxesArray);
        if constexpr (TransferFunction::kIsReading)
            if (idCount != m_Count)
            {
                transfer.GetReader().MarkOutOfRange();
                m_Count = 0;
                m_Node.Set(nullptr);
                m_ID.Set(nullptr);
            }
    }

    // A skeleton of `nodeCount` root-less nodes (parent -1, no axes, id 0) and `axesCount`
    // default axes, for the builders and loaders that fill it; null when out of memory.
    static Skeleton* Create(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
    static void Destroy(Skeleton* skeleton, memory::Allocator& allocator);

    static int32_t FindNodeByID(const Skeleton& skeleton, uint32_t id);
    static void BuildNodeIndexMap(int32_t* map, const Skeleton& source, const Skeleton& target);
    static void InvertNodeIndexMap(int32_t* inverse, const int32_t* map, const Skeleton& source, const Skeleton& target);

    // The node's rotation in `pose` as axis values (x twist, y and z swing; w 0) and back.
    static float4 GetNodeAxesValues(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
    static void SetNodeAxesValues(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node);

    // Bends and turns the limb top-middle-end so that the end reaches `goal` (skeleton
    // space); weight in lane x. `global` must hold the chain from the root to end.
    static void SolveTwoBoneIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal,
                               SkeletonPose& local, SkeletonPose& global, const float4& weight);
    // Turns `rotation` so that the node's bone axis points as under `reference`.
    static void AlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node);
};

struct alignas(16) SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobItems(transfer, "m_X", m_Count, m_X);
    }

    static SkeletonPose* Create(const Skeleton& skeleton, memory::Allocator& allocator);
    static void Destroy(SkeletonPose* pose, memory::Allocator& allocator);
    static void Copy(const SkeletonPose& source, SkeletonPose& destination);
    static void CopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                              const int32_t* indices);

    // Conversions: skeleton, source pose, destination pose; each may run in place.
    static void LocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
    static void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                   int32_t node, int32_t stopNode);
    static void LocalToGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                           int32_t node, int32_t stopNode);
    static void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t node, int32_t stopNode);
    static void GlobalToLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                           int32_t node, int32_t stopNode);

    // Lengthens the limb's two bones softly (h in every lane) as the goal nears or passes
    // its reach.
    static void StretchLimb(int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& h,
                            SkeletonPose& local, const SkeletonPose& global);
};

// tan(a / 2) on 32-bit floats by a rational approximation, the half angle quantised and
// clamped just inside +-pi/2.
float TanHalf(float a);
} // namespace Kelvo
