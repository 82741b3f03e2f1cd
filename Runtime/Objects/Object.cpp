/*
 * Keeps the process-wide table from instance identifier to object, and beside it one list per
 * class so class queries need not scan the table. An object is constructed, given an identifier,
 * stamped with its class and inserted; from then on lookups and queries can find it. Destruction
 * runs the other way: event callbacks, removal from list and table, then the destructor and the
 * release of memory. The table and the lists must change together under the object-map mutex.
 * Changes to registration or to managed wrappers also call NoteSceneChanged.
 */
#include "Runtime/Objects/Object.h"

#include <algorithm>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/FixedSizeAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/SceneGeneration.h"
#include "Runtime/Objects/WrapperChangedHook.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "base/Logging.h"
#include "base/ThreadId.h"

namespace SceneGenerationDetail
{
std::atomic<uint64_t> g_SceneGeneration{1};
} // namespace SceneGenerationDetail

namespace
{
enum
{
    kLabelManagerRecord = 6,
    kObjectLabelBaseObject = 40,
    kLabelSTL = 55,
    kLabelPoolAlloc = 62,
    kObjectScriptComponentClassId = 114,
};

// Each live object's entry: the object and its place in its class's list.
struct InstanceEntry
{
    Object* object;
    // Index in the class list, kept so that removal needs no search.
    uint32_t slot;
};

typedef DenseHashMap<int32_t, InstanceEntry, DenseHashMapIntHash, std::equal_to<int32_t>,
                     STLAllocator<std::pair<const int32_t, InstanceEntry>>>
    InstanceIdMap;

InstanceIdMap* g_InstanceIdMap = nullptr;
// The same objects filed by class id: class queries walk the lists of the classes derived from
// the one asked for instead of every bucket of the instance table, which is sized for far more
// objects than a scene holds. Guarded like the table.
std::vector<std::vector<Object*>>* g_ObjectsByClass = nullptr;

// The class bits must be stamped before this runs and stay the same while the object is filed,
// because UnfileFromClass picks the list from them again.
void FileUnderClass(Object* object, InstanceEntry& entry)
{
    if (g_ObjectsByClass == nullptr)
        g_ObjectsByClass = new std::vector<std::vector<Object*>>();
    const size_t classId = static_cast<size_t>(std::max(object->GetClassID(), 0));
    // The outer vector is indexed by class id, so filing class 130 into an empty table grows it to
    // 131 lists, most of them empty.
    if (classId >= g_ObjectsByClass->size())
        g_ObjectsByClass->resize(classId + 1);
    std::vector<Object*>& list = (*g_ObjectsByClass)[classId];
    entry.slot = static_cast<uint32_t>(list.size());
    list.push_back(object);
}

void UnfileFromClass(Object* object, uint32_t slot)
{
    const size_t classId = static_cast<size_t>(std::max(object->GetClassID(), 0));
    if (g_ObjectsByClass == nullptr || classId >= g_ObjectsByClass->size())
        return;
    std::vector<Object*>& list = (*g_ObjectsByClass)[classId];
    if (slot >= list.size() || list[slot] != object)
        return;
    // Removal swaps the last object into the gap, so list order is not registration order. Taking
    // A from [A, B, C] gives [C, B], and C's table entry must change from slot 2 to slot 0, or C's
    // own removal would fail the check above and leave a dangling pointer. When the object is
    // itself the last one, nothing moved and no entry needs the update.
    Object* moved = list.back();
    list[slot] = moved;
    list.pop_back();
    if (moved != object)
    {
        InstanceIdMap::iterator it = g_InstanceIdMap->find(moved->GetInstanceID());
        if (it != g_InstanceIdMap->end() && it->second.object == moved)
            it->second.slot = slot;
    }
}

// The visitor must not register or remove objects: either can resize the vectors being walked
// here.
template <class Visit> void ForEachObjectOfClass(int classId, Visit visit)
{
    if (g_ObjectsByClass == nullptr)
        return;
    for (size_t c = 0; c < g_ObjectsByClass->size(); ++c)
    {
        const std::vector<Object*>& list = (*g_ObjectsByClass)[c];
        if (list.empty() || !IsDerivedFrom(static_cast<int>(c), classId))
            continue;
        for (Object* object : list)
            visit(object);
    }
}
Mutex g_ObjectMapMutex;
// Counts down in steps of two, so the first run-time identifier is -12, then -14. They stay even,
// which leaves the low bit free for ImmediatePtr to use as its tag.
int32_t g_RuntimeInstanceIdCounter = -10;
FixedSizeAllocator* g_EventManager = nullptr;
bool g_DestroyImmediateDisallowed = false;
const ScriptingObjectCallbacks* g_ScriptingCallbacks = nullptr;
WrapperChangedHook g_WrapperChangedHook = nullptr;

void CreateInstanceIdMap()
{
    if (g_InstanceIdMap != nullptr)
        return;
    g_InstanceIdMap = NewWithLabel<InstanceIdMap>(kObjectLabelBaseObject, __FILE__, __LINE__, 131072, DenseHashMapIntHash(),
                                                  std::equal_to<int32_t>(),
                                                  STLAllocator<std::pair<const int32_t, Object*>>(kLabelSTL));
    // The hash table reserves these two keys to mark empty and erased buckets, so no object may
    // carry -1 or -2 as its identifier. The run-time counter starts below both.
    g_InstanceIdMap->set_empty_key(-1);
    g_InstanceIdMap->set_deleted_key(-2);
}

void CreateEventManager()
{
    if (g_EventManager != nullptr)
        return;
    g_EventManager = NewWithLabel<FixedSizeAllocator>(kLabelManagerRecord, __FILE__, __LINE__, "EventManager",
                                                      static_cast<int>(sizeof(ObjectEventEntry)), 4096, kLabelPoolAlloc);
}

// Runs during static initialization, which hooks the start-up and shut-down functions in without
// an explicit call from elsewhere.
void* s_ObjectSystemCallbacks = RegisterStartupCallbacks(&s_ObjectSystemCallbacks, InitializeObjectSystem,
                                                         CleanupObjectSystem, 0);
}

void InitializeObjectSystem()
{
    InitializeClassRegistryStorage();
    CreateInstanceIdMap();
    CreateEventManager();
}

void CleanupObjectSystem()
{
    // The pointers go back to null so that later lookups find nothing and a later initialization
    // builds new tables.
    DeleteWithLabel(g_InstanceIdMap, kObjectLabelBaseObject);
    g_InstanceIdMap = nullptr;
    delete g_ObjectsByClass;
    g_ObjectsByClass = nullptr;
    CleanupClassRegistryStorage();
    DeleteWithLabel(g_EventManager, kLabelManagerRecord);
    g_EventManager = nullptr;
}

// Construction and flags.

Object::Object(MemoryLabel label, int)
    : m_InstanceID(0), m_Flags(0), m_EventList(nullptr), m_ManagedHandle(0), m_ManagedObject(nullptr)
{
    // The class bits read 0 until registration stamps them, rather than whatever the memory held.
    m_Flags = static_cast<uint32_t>(label) & kLabelMask;
    // This must follow the assignment above, which overwrites the whole flags word and would wipe
    // the ownership bit.
    BaseAllocator* allocator = MemoryManager::GetInstance().AllocatorForLabel(label);
    if (allocator != nullptr && allocator->Contains(this))
        m_Flags |= 1u << kOwnedByAllocatorBit;
}

Object::~Object()
{
    // Detaches the wrapper while the object still exists, so the managed side does not keep a
    // cached pointer to freed memory.
    SetManagedWrapper(nullptr);
}

void Object::SetHideFlags(int flags)
{
    // Only the low four bits of the argument are kept, in bits 15 to 18: a value of 0x12 is stored
    // as 2, which sets 0x10000 in the word.
    m_Flags = (m_Flags & ~static_cast<uint32_t>(kHideFlagsMask)) | ((static_cast<uint32_t>(flags) & 0xF) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Flags |= 1u << kPersistentBit;
    else
        m_Flags &= ~(1u << kPersistentBit);
}

const char* Object::GetClassName() const
{
    return ClassIdToName(GetClassID());
}

const char* Object::GetClassNameOfInstance() const
{
    return ClassIdToName(GetClassIdOfInstance());
}

void Object::StampClassId()
{
    // Keeps the low 20 bits and replaces the rest: class 130 becomes 0x08200000. Twelve bits are
    // left for the class, so identifiers up to 4095 fit.
    m_Flags = (m_Flags & ((1u << kClassIdShift) - 1)) | (static_cast<uint32_t>(GetClassIdOfInstance()) << kClassIdShift);
}

// Instance identifiers and the map.

void LockObjectMap()
{
    g_ObjectMapMutex.Lock();
}

void UnlockObjectMap()
{
    g_ObjectMapMutex.Unlock();
}

int32_t Object::TakeNextRuntimeInstanceId()
{
    // The counter has no lock of its own; AllocateInstanceId calls this with the object-map mutex
    // held.
    g_RuntimeInstanceIdCounter -= 2;
    return g_RuntimeInstanceIdCounter;
}

void Object::AllocateInstanceId(Object* object)
{
    // One lock spans taking the identifier and inserting the object, so two threads cannot draw
    // the same number.
    MutexLocker lock(g_ObjectMapMutex);
    object->m_InstanceID = TakeNextRuntimeInstanceId();
    object->StampClassId();
    InsertInInstanceIdMap(object);
}

// For an object whose identifier was set beforehand. It takes no lock, so the caller must provide
// the exclusion.
void Object::RegisterInstanceId(Object* object)
{
    object->StampClassId();
    InsertInInstanceIdMap(object);
}

void Object::InsertInInstanceIdMap(Object* object)
{
    CreateInstanceIdMap();
    // An id already taken keeps its first object, as the table always did.
    std::pair<InstanceIdMap::iterator, bool> inserted =
        g_InstanceIdMap->insert(object->m_InstanceID, InstanceEntry{object, 0});
    // An object that loses to an earlier holder of its identifier is not filed under its class
    // either, so neither lookups nor class queries return it.
    if (inserted.second)
    {
        FileUnderClass(object, inserted.first->second);
        // A reference left unresolved by an earlier walk may resolve to it now.
        NoteSceneChanged();
    }
}

void Object::InsertInInstanceIdMapLocked(Object* object)
{
    MutexLocker lock(g_ObjectMapMutex);
    InsertInInstanceIdMap(object);
}

Object* FindObjectByInstanceId(int32_t id)
{
    if (g_InstanceIdMap == nullptr)
        return nullptr;
    InstanceIdMap::iterator it = g_InstanceIdMap->find(id);
    return it == g_InstanceIdMap->end() ? nullptr : it->second.object;
}

Object* FindObjectByInstanceIdLocked(int32_t id)
{
    MutexLocker lock(g_ObjectMapMutex);
    return FindObjectByInstanceId(id);
}

Object* ReadObjectFromPersistentManager(int32_t id)
{
    // Run-time identifiers are negative and zero means no object, so only positive ones are worth
    // asking the persistent manager for.
    if (id <= 0)
        return nullptr;
    IPersistentManager* manager = GetPersistentManagerPtr();
    return manager ? manager->ReadObject(id) : nullptr;
}

Object* InstanceIdToObject(int32_t id)
{
    // The main thread reads the table without the mutex; other threads take it for the lookup and
    // release it before asking the manager to load.
    if (CurrentThreadIsMainThread())
    {
        // The reference resolution, with the map lookup inline: this is the engine's hottest lookup.
        if (g_InstanceIdMap != nullptr)
        {
            InstanceIdMap::iterator it = g_InstanceIdMap->find(id);
            if (it != g_InstanceIdMap->end())
                return it->second.object;
        }
        return ReadObjectFromPersistentManager(id);
    }
    Object* object = FindObjectByInstanceIdLocked(id);
    if (object != nullptr || id == 0)
        return object;
    IPersistentManager* manager = GetPersistentManagerPtr();
    return manager ? manager->LoadObjectFromAnyThread(id) : nullptr;
}

bool IsObjectAvailable(int32_t id)
{
    if (FindObjectByInstanceId(id) != nullptr)
        return true;
    IPersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && id != 0 && manager->IsObjectAvailable(id);
}

void ClearLoadedInstanceIds(int32_t* ids, int count)
{
    if (g_InstanceIdMap == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Loaded identifiers are zeroed in place and the array keeps its length: with 5 loaded and
        // 7 not, [5, 7] becomes [0, 7].
        if (g_InstanceIdMap->find(ids[i]) != g_InstanceIdMap->end())
            ids[i] = 0;
    }
}

void ReserveRuntimeInstanceIds()
{
    // Moves the counter only downwards, so identifiers already handed out are not repeated. From
    // -10 it jumps to -10000 and the next identifier is -10002; a counter already at or below
    // -10000 stays put.
    if (g_RuntimeInstanceIdCounter >= -9999)
        g_RuntimeInstanceIdCounter = -10000;
}

int32_t GetRuntimeInstanceIdCounter()
{
    return g_RuntimeInstanceIdCounter;
}

size_t GetLiveObjectCount()
{
    return g_InstanceIdMap ? g_InstanceIdMap->size() : 0;
}

// Destruction.

void Object::Unregister(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        // Callbacks run first, while the object still has its identifier and can be found in the
        // table.
        object->InvokeEvent(kObjectEventWillDestroy);
        ObjectEventEntry* entry = object->m_EventList;
        while (entry != nullptr)
        {
            // The link is read before the entry goes back to the pool, since it lives inside that
            // entry.
            ObjectEventEntry* next = entry->next;
            if (g_EventManager)
                g_EventManager->Deallocate(entry);
            entry = next;
        }
        object->m_EventList = nullptr;
    }
    if (g_InstanceIdMap != nullptr)
    {
        InstanceIdMap::iterator it = g_InstanceIdMap->find(object->m_InstanceID);
        // Only its own entry: an object given an identifier already taken must not take the
        // first object's entry away with it.
        if (it != g_InstanceIdMap->end() && it->second.object == object)
        {
            // The slot is read from the table entry, so the class list must be updated before the
            // entry is erased.
            UnfileFromClass(object, it->second.slot);
            g_InstanceIdMap->erase(it);
        }
    }
    object->m_InstanceID = 0;
    NoteSceneChanged();
}

void Object::DeleteUnregistered(Object* object)
{
    if (object == nullptr)
        return;
    // The label is stored in the object's own flags, so it has to be read before the destructor
    // ends the object's life.
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void Object::DeleteRaw(Object* object)
{
    if (object == nullptr)
        return;
    Unregister(object);
    DeleteUnregistered(object);
}

void DestroyObjectNoChecks(Object* object)
{
    if (object == nullptr)
        return;
    // The manager is told first because it needs the identifier, which Unregister resets to zero.
    // The mutex is taken only after that call.
    if (object->IsPersistent())
    {
        if (IPersistentManager* manager = GetPersistentManagerPtr())
            manager->UnloadObject(object->GetInstanceID(), true);
    }
    MutexLocker lock(g_ObjectMapMutex);
    Object::DeleteRaw(object);
}

void DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    MutexLocker lock(g_ObjectMapMutex);
    Object::DeleteRaw(object);
}

void UnloadAndDeleteObjectById(int32_t id)
{
    if (IPersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadObject(id, false);
    // Looked up after the unload, so only an object that is still registered gets deleted.
    if (Object* object = FindObjectByInstanceId(id))
        DeleteObjectLocked(object);
}

void SetDestroyImmediateDisallowed(bool disallowed)
{
    g_DestroyImmediateDisallowed = disallowed;
}

bool IsDestroyImmediateDisallowed()
{
    return g_DestroyImmediateDisallowed;
}

// Managed wrapper.

void SetWrapperChangedHook(WrapperChangedHook hook)
{
    g_WrapperChangedHook = hook;
}

WrapperChangedHook GetWrapperChangedHook()
{
    return g_WrapperChangedHook;
}

void SetScriptingObjectCallbacks(const ScriptingObjectCallbacks* callbacks)
{
    g_ScriptingCallbacks = callbacks;
}

const ScriptingObjectCallbacks* GetScriptingObjectCallbacks()
{
    return g_ScriptingCallbacks;
}

void Object::SetManagedWrapper(void* managed)
{
    if (managed != nullptr)
    {
        NoteSceneChanged();
        void* previous = m_ManagedObject;
        m_ManagedHandle = g_ScriptingCallbacks ? g_ScriptingCallbacks->createHandle(managed) : 0;
        m_ManagedObject = managed;
        // The hook runs after the new wrapper is in place, and also receives the one it replaces.
        if (g_WrapperChangedHook != nullptr)
            g_WrapperChangedHook(this, previous, managed);
        return;
    }
    // Clearing twice is harmless: the destructor can call this again after an earlier clear
    // without a second hook call or handle release.
    if (m_ManagedObject == nullptr)
        return;
    NoteSceneChanged();
    // On clearing, the hook runs before the cached pointer is reset and the handle freed, so it
    // still sees the old wrapper attached.
    if (g_WrapperChangedHook != nullptr)
        g_WrapperChangedHook(this, m_ManagedObject, nullptr);
    if (g_ScriptingCallbacks)
    {
        g_ScriptingCallbacks->setCachedPtr(m_ManagedObject, nullptr);
        g_ScriptingCallbacks->freeHandle(m_ManagedHandle);
    }
    m_ManagedHandle = 0;
    m_ManagedObject = nullptr;
}

bool IsManagedObjectAlive(void* managed)
{
    if (managed == nullptr || g_ScriptingCallbacks == nullptr)
        return false;
    if (g_ScriptingCallbacks->getCachedPtr(managed) != nullptr)
        return true;
    // A wrapper without a cached native pointer still counts as alive if its identifier resolves,
    // which may load the object. Script components are excepted: for them a missing pointer means
    // dead.
    Object* object = PPtrResolve(g_ScriptingCallbacks->getInstanceId(managed));
    return object != nullptr && object->GetClassID() != kObjectScriptComponentClassId;
}

bool CompareBaseObjects(void* left, void* right)
{
    // A wrapper whose object is gone compares equal to null and to any other dead wrapper. Two
    // live ones are equal when their identifiers match, even if the wrappers are different
    // instances.
    const bool leftIsNull = left == nullptr || !IsManagedObjectAlive(left);
    if (right == nullptr)
        return leftIsNull;
    const bool rightIsNull = !IsManagedObjectAlive(right);
    if (leftIsNull || rightIsNull)
        return leftIsNull && rightIsNull;
    // Reached only when both are alive, which also proves that the scripting callbacks are
    // installed.
    return g_ScriptingCallbacks->getInstanceId(left) == g_ScriptingCallbacks->getInstanceId(right);
}

// Events.

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    CreateEventManager();
    ObjectEventEntry* entry = static_cast<ObjectEventEntry*>(g_EventManager->AllocateBlock());
    if (entry == nullptr)
    {
        ErrorString("Could not add an event callback: out of memory");
        return;
    }
    entry->callback = callback;
    entry->userData = userData;
    // New entries go to the front, so InvokeEvent calls the latest addition first.
    entry->next = m_EventList;
    m_EventList = entry;
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    // Walking by the address of the link lets the head be unlinked like any other entry. Only the
    // first match goes, so a pair added twice must be removed twice.
    ObjectEventEntry** link = &m_EventList;
    while (*link != nullptr)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            g_EventManager->Deallocate(entry);
            return;
        }
        link = &entry->next;
    }
}

bool Object::FindEvent(ObjectEventCallback callback, void* userData) const
{
    for (const ObjectEventEntry* entry = m_EventList; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int eventNumber)
{
    ObjectEventEntry* entry = m_EventList;
    while (entry != nullptr)
    {
        // Read before the call, so a callback may remove its own entry.
        ObjectEventEntry* next = entry->next;
        entry->callback(entry->userData, this, eventNumber);
        entry = next;
    }
}

// Queries.

int FindAllObjectIdsOfClass(int classId, std::vector<int32_t>* out, bool sorted)
{
    if (g_InstanceIdMap == nullptr)
        return 0;
    int count = 0;
    // Results are appended and only the new tail is sorted, so what the caller already had keeps
    // its place. A null out gives just the count.
    const size_t first = out ? out->size() : 0;
    ForEachObjectOfClass(classId, [&](Object* object) {
        ++count;
        if (out)
            out->push_back(object->GetInstanceID());
    });
    if (out && sorted)
        std::sort(out->begin() + static_cast<std::ptrdiff_t>(first), out->end());
    return count;
}

int FindAllObjectsOfClass(int classId, std::vector<Object*>* out, bool sorted)
{
    if (g_InstanceIdMap == nullptr)
        return 0;
    int count = 0;
    const size_t first = out ? out->size() : 0;
    ForEachObjectOfClass(classId, [&](Object* object) {
        ++count;
        if (out)
            out->push_back(object);
    });
    // Sorting by identifier puts later run-time objects first, as their numbers are lower: -14
    // comes before -12.
    if (out && sorted)
        std::sort(out->begin() + static_cast<std::ptrdiff_t>(first), out->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return count;
}
