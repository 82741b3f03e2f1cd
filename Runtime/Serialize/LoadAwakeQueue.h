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
    // Room for n entries in each of buckets 1 to 7 (bucket 0 grows on demand).
    void Reserve(size_t count);
    void Add(Object* object);
    // Objects read on the loading thread become visible in the instance-ID map.
    void RegisterInstanceIds();
    Bucket& GetBucket(int bucket) { return m_Buckets[bucket]; }
    // Sorts the bucket by instance identifier and wakes each object that still exists.
    void AwakeBucket(int bucket, int mode);
    // The after-load repair (CheckConsistency) of every object, then each bucket as above.
    void AwakeByInstanceId(int mode);
    // Bucket 7 sorted by script execution order (equal orders: higher instance ID first),
    // the other buckets in the order their entries were added.
    void AwakeInScriptOrder(int mode);
    static int32_t ScriptExecutionOrder(int32_t instanceID);
    // The scripting layer answers a script component's execution order (0 when it has no script).
    typedef int32_t (*ScriptOrderFunction)(Object* scriptComponent);
    static void SetScriptExecutionOrderFunction(ScriptOrderFunction function);
    static ScriptOrderFunction GetScriptExecutionOrderFunction();
    void ClearBucket(int bucket);
    void Clear();
    bool Empty() const;

private:
    void AwakeItems(const Bucket& items, int mode);

    std::vector<Bucket> m_Buckets;
};
