#include "Runtime/IMGUI/GUIElements/GUIObjectCache.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/SceneGeneration.h"

namespace
{
// Any class: the object as the table holds it.
constexpr int kAnyClass = -1;
// A repaint names a handful of IDs: a small direct-mapped table holds them.
constexpr uint32_t kEntries = 64;

struct Entry
{
    int32_t id = 0;
    int classID = kAnyClass;
    Object* object = nullptr;
};

struct ObjectCache
{
    // The scene generation the entries were resolved under; none yet.
    uint64_t generation = ~uint64_t(0);
    Entry entries[kEntries];
};

ObjectCache& TheCache()
{
    static ObjectCache cache;
    return cache;
}

Object* Resolve(int32_t id, int classID)
{
    Object* object = FindObjectByInstanceId(id);
    return classID == kAnyClass ? object : ObjectIfDerived(object, classID);
}
} // namespace

Object* FindGUIObject(int32_t id, int classID)
{
    ObjectCache& cache = TheCache();
    const uint64_t generation = SceneGeneration();
    if (generation != cache.generation)
    {
        for (Entry& entry : cache.entries)
            entry = Entry();
        cache.generation = generation;
    }
    // ID 0 marks an empty entry: it is resolved every time.
    if (id == 0)
        return Resolve(id, classID);
    const uint32_t key = static_cast<uint32_t>(id) * 0x9E3779B1u ^ static_cast<uint32_t>(classID) * 0x85EBCA6Bu;
    Entry& entry = cache.entries[(key >> 26) % kEntries];
    if (entry.id == id && entry.classID == classID)
        return entry.object;
    Object* object = Resolve(id, classID);
    // A lookup that registered an object (a load) moved the generation: the answer is not kept.
    if (SceneGeneration() == generation)
        entry = Entry{id, classID, object};
    return object;
}

Object* FindGUIObject(int32_t id)
{
    return FindGUIObject(id, kAnyClass);
}
