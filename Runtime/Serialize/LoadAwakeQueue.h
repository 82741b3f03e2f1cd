#pragma once
// Objects that were loaded, created or activated together and still need their
// after-load step, kept in eight buckets by kind of class so that managers wake
// before assets, assets before bodies and game objects, and scripts last.
#include <cstdint>
#include <vector>

#include "Runtime/Memory/STLAllocator.h"

class Object;

class LoadAwakeQueue
{
public:
    struct Item
    {
        Object* object;
        int32_t instanceID;
        int32_t classID;
    };
    typedef std::vector<Item, STLAllocator<Item>> Bucket;
    enum { kBucketCount = 8 };

    explicit LoadAwakeQueue(MemoryLabel label);

    static int BucketOfClass(int classId);
    void Add(Object* object);
    Bucket& GetBucket(int bucket) { return m_Buckets[bucket]; }
    // Sorts the bucket by instance identifier and wakes each object that still exists.
    void AwakeBucket(int bucket, int mode);
    void AwakeByInstanceId(int mode);
    void ClearBucket(int bucket);
    void Clear();
    bool Empty() const;

private:
    std::vector<Bucket> m_Buckets;
};
