/*
 * Collects loaded objects into buckets by class and runs their after-load step bucket by bucket,
 * from 0 upwards, so a bucket's number is its place in the wake order. Items keep both a pointer
 * and an instance id: registration uses the pointer, while waking looks the id up again because
 * objects may vanish in between. Waking does not empty the queue; that takes a separate clear.
 */
#include "Runtime/Serialize/LoadAwakeQueue.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"

LoadAwakeQueue::LoadAwakeQueue(MemoryLabel label)
{
    m_Buckets.reserve(kBucketCount);
    for (int i = 0; i < kBucketCount; ++i)
        m_Buckets.emplace_back(STLAllocator<Item>(label));
}

// Exact ids are tested before the base-class tests, so an id listed here gets its own bucket
// whatever it derives from. Ids that match nothing go to bucket 1.
int LoadAwakeQueue::BucketOfClass(int classId)
{
    if (classId == 95)
        return 5;
    if (classId == 114)
        return 7;
    if (classId == 156)
        return 6;
    if (classId == 50 || classId == 54)
        return 2;
    if (classId == 1)
        return 4;
    if (classId == 223)
        return 3;
    if (IsDerivedFrom(classId, 2))
        return 4;
    if (IsDerivedFrom(classId, 9))
        return 0;
    return 1;
}

namespace
{
enum { kScriptComponentClassId = 114 };
LoadAwakeQueue::ScriptOrderFunction g_ScriptOrder = nullptr;
}

void LoadAwakeQueue::SetScriptExecutionOrderFunction(ScriptOrderFunction function)
{
    g_ScriptOrder = function;
}

LoadAwakeQueue::ScriptOrderFunction LoadAwakeQueue::GetScriptExecutionOrderFunction()
{
    return g_ScriptOrder;
}

int32_t LoadAwakeQueue::ScriptExecutionOrder(int32_t instanceID)
{
    Object* object = PPtrResolve(instanceID);
    // Objects that are gone or are not script components sort as order 0, as does everything while
    // no order function is set.
    if (object == nullptr || !IsDerivedFrom(object->GetClassID(), kScriptComponentClassId) || g_ScriptOrder == nullptr)
        return 0;
    return g_ScriptOrder(object);
}

void LoadAwakeQueue::Reserve(size_t count)
{
    // Each bucket from 1 up gets room for the full count, as the split between classes is not
    // known beforehand; bucket 0 is left out.
    for (int bucket = 1; bucket < kBucketCount; ++bucket)
        m_Buckets[static_cast<size_t>(bucket)].reserve(count);
}

void LoadAwakeQueue::RegisterInstanceIds()
{
    // One lock covers the whole batch. The stored pointers are used directly, so this must run
    // while the queued objects are still alive.
    LockObjectMap();
    for (const Bucket& bucket : m_Buckets)
    {
        for (const Item& item : bucket)
        {
            if (item.object != nullptr)
                Object::RegisterInstanceId(item.object);
        }
    }
    UnlockObjectMap();
}

void LoadAwakeQueue::AwakeItems(const Bucket& items, int mode)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        // An object destroyed by an earlier after-load step is skipped.
        if (Object* object = PPtrResolve(items[i].instanceID))
            object->OnAfterLoad(mode);
    }
}

void LoadAwakeQueue::AwakeInScriptOrder(int mode)
{
    // Only bucket 7, which holds class 114, is sorted here; the other buckets wake in the order
    // they were added.
    Bucket& scripts = m_Buckets[7];
    std::vector<std::pair<int32_t, size_t>> order;
    order.reserve(scripts.size());
    // Orders are looked up once, before sorting, so the comparison works on fixed values.
    for (size_t i = 0; i < scripts.size(); ++i)
        order.push_back(std::make_pair(ScriptExecutionOrder(scripts[i].instanceID), i));
    std::sort(order.begin(), order.end(), [&scripts](const std::pair<int32_t, size_t>& a, const std::pair<int32_t, size_t>& b) {
        if (a.first != b.first)
            return a.first < b.first;
        // Equal orders put the higher id first, the reverse of AwakeBucket. Ids 10 and 12 with
        // order 0 and id 20 with order -5 wake as 20, 12, 10.
        return scripts[a.second].instanceID > scripts[b.second].instanceID;
    });
    // Uses the same allocator as the bucket, which the swap below relies on.
    Bucket sorted(scripts.get_allocator());
    sorted.reserve(scripts.size());
    for (const auto& entry : order)
        sorted.push_back(scripts[entry.second]);
    scripts.swap(sorted);
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        AwakeItems(m_Buckets[static_cast<size_t>(bucket)], mode);
}

// The object must not be null. Nothing filters duplicates, so an object added twice is queued
// twice.
void LoadAwakeQueue::Add(Object* object)
{
    const int classId = object->GetClassID();
    m_Buckets[static_cast<size_t>(BucketOfClass(classId))].push_back(Item{object, object->GetInstanceID(), classId});
}

void LoadAwakeQueue::AwakeBucket(int bucket, int mode)
{
    Bucket& items = m_Buckets[static_cast<size_t>(bucket)];
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
    AwakeItems(items, mode);
}

void LoadAwakeQueue::AwakeByInstanceId(int mode)
{
    // Every object read from a file is repaired before any of them wakes: the after-load step
    // of one object walks links (a transform's parent and children) that another one repairs.
    for (const Bucket& bucket : m_Buckets)
    {
        for (const Item& item : bucket)
        {
            if (Object* object = PPtrResolve(item.instanceID))
                object->CheckConsistency();
        }
    }
    // Scripts also wake by ascending id here; the execution order plays no part.
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        AwakeBucket(bucket, mode);
}

void LoadAwakeQueue::ClearBucket(int bucket)
{
    m_Buckets[static_cast<size_t>(bucket)].clear();
    // clear() alone would keep the capacity; this asks for the memory to be given back.
    m_Buckets[static_cast<size_t>(bucket)].shrink_to_fit();
}

void LoadAwakeQueue::Clear()
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        ClearBucket(bucket);
}

bool LoadAwakeQueue::Empty() const
{
    for (const Bucket& bucket : m_Buckets)
    {
        if (!bucket.empty())
            return false;
    }
    return true;
}
