#pragma once
// Cache of particle collision results keyed by a coarse grid cell and the main direction of
// movement, so that particles moving alike through one cell share one collision query.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Memory/STLAllocator.h"

// The published 64-bit MurmurHash2 (little-endian words).
uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed);

// Collision result as the particle module keeps it; the cache only copies it.
struct CollisionPlaneCacheRecord
{
    float data[4];
};

class CollisionPlaneCache
{
public:
    static const uint64_t kSeed = 0xdeadbeef186726feull;

    struct Entry
    {
        CollisionPlaneCacheRecord record;
        int32_t first;
        int32_t second;
    };

    CollisionPlaneCache();

    // Stores under the key of the position's cell and the direction's face, replacing what is there.
    bool Store(const Vector3f& position, const Vector3f& direction, const CollisionPlaneCacheRecord& record,
               int32_t first, int32_t second, float voxelSize);
    // Copies out the stored entry of the cell and face; false (nothing written) when there is none.
    bool Find(const Vector3f& position, const Vector3f& direction, float voxelSize, CollisionPlaneCacheRecord& record,
              int32_t& first, int32_t& second) const;

    static uint64_t ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);
    // The face of the main axis of movement: 0/1 for +x/-x, 2/3 for y, 4/5 for z.
    static int DirectionFace(const Vector3f& direction);
    static uint64_t EmptyKey();

    size_t size() const { return m_Map.size(); }
    // The memory label the buckets are allocated under.
    MemoryLabel StorageLabel() const { return m_Map.get_allocator().GetLabel(); }
    size_t bucket_count() const { return m_Map.bucket_count(); }

private:
    // Keys are already hashes: the upper half picks the bucket.
    struct UpperHalfHash
    {
        size_t operator()(uint64_t key) const { return static_cast<size_t>(key >> 32); }
    };
    // The buckets are charged to the memory label of the standard containers ("STL").
    typedef DenseHashMap<uint64_t, Entry, UpperHalfHash, std::equal_to<uint64_t>,
                         STLAllocator<std::pair<const uint64_t, Entry>>>
        Map;
    Map m_Map;
};
