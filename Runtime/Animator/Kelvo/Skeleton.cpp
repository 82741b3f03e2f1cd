/*
 * Creates and frees skeletons and their poses, matches nodes of two skeletons by id, and converts
 * poses between parent-relative (local) and accumulated (global) transforms. A node's index is the
 * same in the node, id and transform arrays, and a parent index of -1 marks a root. The chain
 * conversions follow parent links from a node up to a stop node, which is included, and leave the
 * other nodes untouched. They read the global transform of the stop node's parent as it stands, so
 * it must be current beforehand.
 */
#include "Runtime/Animator/Kelvo/Skeleton.h"

#include <cstring>
#include <new>

#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace Kelvo
{
// Each array is attached to the skeleton only once it is allocated and filled, so Destroy can
// clean up at any stage of a failed creation. A zero count skips its arrays.
Skeleton* Skeleton::Create(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(Skeleton), 8);
    if (!storage)
        return nullptr;
    Skeleton* skeleton = new (storage) Skeleton();
    if (nodeCount)
    {
        Node* nodes = static_cast<Node*>(allocator.Allocate(sizeof(Node) * nodeCount, 4));
        uint32_t* ids = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * nodeCount, 4));
        if (!nodes || !ids)
        {
            // Neither array is attached yet, so Destroy frees the record alone and the two
            // pointers are released here.
            Destroy(skeleton, allocator);
            if (nodes)
                allocator.Deallocate(nodes);
            if (ids)
                allocator.Deallocate(ids);
            return nullptr;
        }
        for (uint32_t i = 0; i < nodeCount; ++i)
        {
            new (&nodes[i]) Node();
            // Until real ids are written, every node has id 0 and a search for 0 finds node 0.
            ids[i] = 0;
        }
        skeleton->m_Count = nodeCount;
        skeleton->m_Node.Set(nodes);
        skeleton->m_ID.Set(ids);
    }
    if (axesCount)
    {
        // The quaternions in Axes are read with aligned SSE loads, which need 16-byte addresses.
        Axes* axes = static_cast<Axes*>(allocator.Allocate(sizeof(Axes) * axesCount, 16));
        if (!axes)
        {
            Destroy(skeleton, allocator);
            return nullptr;
        }
        for (uint32_t i = 0; i < axesCount; ++i)
            new (&axes[i]) Axes();
        skeleton->m_AxesCount = axesCount;
        skeleton->m_AxesArray.Set(axes);
    }
    return skeleton;
}

// Needs the allocator that Create was given. The arrays go first, because their pointers are held
// in the record.
void Skeleton::Destroy(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (!skeleton)
        return;
    if (!skeleton->m_Node.IsNull())
        allocator.Deallocate(skeleton->m_Node.Get());
    if (!skeleton->m_ID.IsNull())
        allocator.Deallocate(skeleton->m_ID.Get());
    if (!skeleton->m_AxesArray.IsNull())
        allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton);
}

// Linear search; with duplicate ids the lowest index wins, and -1 means not found.
int32_t Skeleton::FindNodeByID(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

// The map needs room for one entry per source node. Source ids {5, 7, 9} against target ids {9, 5}
// give {1, -1, 0}.
void Skeleton::BuildNodeIndexMap(int32_t* map, const Skeleton& source, const Skeleton& target)
{
    const uint32_t* ids = source.m_ID.Get();
    for (uint32_t i = 0; i < source.m_Count; ++i)
        map[i] = FindNodeByID(target, ids[i]);
}

// The inverse needs one entry per target node. The map {1, -1, 0} onto two target nodes gives {2,
// 0}; if several source nodes share a target, the last one stays.
void Skeleton::InvertNodeIndexMap(int32_t* inverse, const int32_t* map, const Skeleton& source, const Skeleton& target)
{
    for (uint32_t i = 0; i < target.m_Count; ++i)
        inverse[i] = -1;
    for (uint32_t i = 0; i < source.m_Count; ++i)
        if (map[i] != -1)
            inverse[map[i]] = static_cast<int32_t>(i);
}

SkeletonPose* SkeletonPose::Create(const Skeleton& skeleton, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(SkeletonPose), 16);
    if (!storage)
        return nullptr;
    SkeletonPose* pose = new (storage) SkeletonPose();
    if (skeleton.m_Count == 0)
        return pose;
    xform* items = static_cast<xform*>(allocator.Allocate(sizeof(xform) * skeleton.m_Count, 16));
    if (!items)
        return pose;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        items[i] = xform::Identity();
    // Count and array are set together, after the identities are written. If the array could not
    // be allocated, the pose is returned without them, so a non-null result does not prove that it
    // has transforms.
    pose->m_Count = skeleton.m_Count;
    pose->m_X.Set(items);
    return pose;
}

void SkeletonPose::Destroy(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (!pose)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

// Copies as many transforms as both poses hold; further ones in the destination keep their values.
void SkeletonPose::Copy(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    if (count)
        memcpy(static_cast<void*>(destination.m_X.Get()), source.m_X.Get(), sizeof(xform) * count);
}

void SkeletonPose::CopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                                 const int32_t* indices)
{
    const xform* from = source.m_X.Get();
    xform* to = destination.m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Transform i of the source lands at indices[i]. The index is not checked, so a -1 from
        // BuildNodeIndexMap must not get here.
        xform& target = to[indices[i]];
        target.t = from[i].t;
        target.q = from[i].q;
        target.s = from[i].s;
    }
}

void SkeletonPose::LocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    // Node 0 is taken as the root. The single pass below works only if each parent is stored
    // before its children, since it reads the parent's finished global transform.
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        g[i] = XformMul(g[nodes[i].m_ParentId], l[i]);
}

void SkeletonPose::LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                      int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node.Get()[node].m_ParentId;
    xform* g = global.m_X.Get();
    if (parent == -1)
    {
        g[node] = local.m_X.Get()[node];
        return;
    }
    // The recursion climbs first and composes on the way back, so each parent is updated before
    // its child. With the chain 0-1-2-3, node 3 and stop node 2, it computes 2 from the existing
    // global of 1, then 3. A stop node that is not an ancestor lets it run to the root.
    if (node != stopNode)
        LocalToGlobalChain(skeleton, local, global, parent, stopNode);
    g[node] = XformMul(g[parent], local.m_X.Get()[node]);
}

// Same walk as LocalToGlobalChain, but global positions and scales stay as they were, and may no
// longer match the new rotations.
void SkeletonPose::LocalToGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                              int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node.Get()[node].m_ParentId;
    xform* g = global.m_X.Get();
    if (parent == -1)
    {
        g[node].q = local.m_X.Get()[node].q;
        return;
    }
    if (node != stopNode)
        LocalToGlobalRotationChain(skeleton, local, global, parent, stopNode);
    g[node].q = Normalize(QuatMul(g[parent].q, local.m_X.Get()[node].q));
}

void SkeletonPose::GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                      int32_t node, int32_t stopNode)
{
    const Node* nodes = skeleton.m_Node.Get();
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    for (;;)
    {
        const int32_t parent = nodes[node].m_ParentId;
        if (parent == -1)
        {
            l[node] = g[node];
            return;
        }
        // This divides by the parent's global scale, so a zero scale lane gives non-finite values.
        // Only globals are read, so climbing from child to parent needs no recursion.
        l[node] = XformInvMul(g[parent], g[node]);
        if (node == stopNode)
            return;
        node = parent;
    }
}

void SkeletonPose::GlobalToLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                              int32_t node, int32_t stopNode)
{
    const Node* nodes = skeleton.m_Node.Get();
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    for (;;)
    {
        const int32_t parent = nodes[node].m_ParentId;
        if (parent == -1)
        {
            l[node].q = g[node].q;
            return;
        }
        // The conjugate is the parent's inverse up to a length, which Normalize takes out. Local
        // translations and scales are kept, so bone offsets survive a change of rotation.
        l[node].q = Normalize(QuatMul(QuatConj(g[parent].q), g[node].q));
        if (node == stopNode)
            return;
        node = parent;
    }
}
} // namespace Kelvo
