#pragma once
// The root of every native engine object: its instance identifier, packed flags word,
// event callbacks and managed wrapper; the process-wide map from instance identifier
// to object with its lock; lookup, destruction and the managed layer's equality test.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/MemoryLabel.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;
class Object;

// Called with (user data, object, event number); event 2: the object is about to be destroyed.
typedef void (*ObjectEventCallback)(void* userData, Object* object, int eventNumber);
enum { kObjectEventWillDestroy = 2 };

struct ObjectEventEntry
{
    ObjectEventCallback callback;
    void* userData;
    ObjectEventEntry* next;
};

class Object
{
public:
    enum
    {
        kLabelMask = 0x1FFF,
        kOwnedByAllocatorBit = 13,
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xF << 15,
        kPersistentBit = 19,
        kClassIdShift = 20,
    };
    static constexpr int kClassId = 0;
    static const char* GetClassStringStatic() { return "Object"; }

    Object(MemoryLabel label, int mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Slots 0 to 18, in this order; subclasses append their own after them.
    virtual ~Object();
    virtual bool CleanupBeforeDestroy() { return false; }
    virtual void OnAfterLoad(int) {}
    virtual void OnAfterLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void SetDefaultValues() {}
    virtual void Reset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char*) {}
    virtual bool IsReferenceFree() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual int GetClassIdOfInstance() const { return kClassId; }
    virtual bool IsScriptComponent() const { return false; }
    virtual void VirtualWrite(BinaryWriteTransfer&) {}
    virtual void VirtualRead(BinaryReadTransfer&) {}
    virtual void VirtualRemapPPtrs(PPtrRemapTransfer&) {}
    virtual void VirtualBuildTypeTree(TypeTreeBuildTransfer&) {}

    // The class walk of Object: it stores nothing.
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    uint32_t GetFlagsWord() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Flags & kLabelMask); }
    bool IsAllocatorOwned() const { return (m_Flags >> kOwnedByAllocatorBit) & 1; }
    int GetHideFlags() const { return static_cast<int>((m_Flags >> kHideFlagsShift) & 0xF); }
    bool IsPersistent() const { return (m_Flags >> kPersistentBit) & 1; }
    void SetIsPersistent(bool persistent);
    // The class identifier stamped when the instance identifier was registered.
    int GetClassID() const { return static_cast<int>(m_Flags >> kClassIdShift); }
    const char* GetClassName() const;
    // The registered name of the class that slot 13 answers.
    const char* GetClassNameOfInstance() const;
    // Stamps the class identifier of slot 13 into bits 20-31.
    void StampClassId();

    // Instance identifiers and the map.
    static void AllocateInstanceId(Object* object);
    static void RegisterInstanceId(Object* object);
    static void InsertInInstanceIdMap(Object* object);
    static void InsertInInstanceIdMapLocked(Object* object);
    static int32_t TakeNextRuntimeInstanceId();

    // Destruction (the caller holds the object-map lock for these three).
    static void Unregister(Object* object);
    static void DeleteRaw(Object* object);
    static void DeleteUnregistered(Object* object);

    // Managed wrapper.
    void SetManagedWrapper(void* managed);
    void* GetManagedObject() const { return m_ManagedObject; }
    uint32_t GetManagedHandle() const { return m_ManagedHandle; }

    // Event callbacks.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool FindEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventNumber);

private:
    int32_t m_InstanceID;
    uint32_t m_Flags;
    ObjectEventEntry* m_EventList;
    uint32_t m_ManagedHandle;
    void* m_ManagedObject;
};

// Class walks: each serialized class declares this in its body and defines its
// four transfer slots with IMPLEMENT_OBJECT_SERIALIZE.
#define DECLARE_OBJECT_SERIALIZE()                                     \
    void VirtualWrite(BinaryWriteTransfer& transfer) override;         \
    void VirtualRead(BinaryReadTransfer& transfer) override;           \
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;      \
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;

#define IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                           \
    void ClassName::VirtualWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRead(BinaryReadTransfer& transfer) { Transfer(transfer); }   \
    void ClassName::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); } \
    void ClassName::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)               \
    {                                                                                   \
        transfer.BeginField("Base", GetClassNameOfInstance(), this, 0);                         \
        Transfer(transfer);                                                             \
        transfer.EndField();                                                            \
    }

// The object-map lock.
void LockObjectMap();
void UnlockObjectMap();

Object* FindObjectByInstanceId(int32_t id);
Object* FindObjectByInstanceIdLocked(int32_t id);
Object* InstanceIdToObject(int32_t id);
Object* ReadObjectFromPersistentManager(int32_t id);
bool IsObjectAvailable(int32_t id);
void ClearLoadedInstanceIds(int32_t* ids, int count);
void ReserveRuntimeInstanceIds();
// The next run-time identifier will be this value minus 2.
int32_t GetRuntimeInstanceIdCounter();
size_t GetLiveObjectCount();

void DestroyObjectNoChecks(Object* object);
void DeleteObjectLocked(Object* object);
void UnloadAndDeleteObjectById(int32_t id);
void SetDestroyImmediateDisallowed(bool disallowed);
bool IsDestroyImmediateDisallowed();

int FindAllObjectIdsOfClass(int classId, std::vector<int32_t>* out, bool sorted);
int FindAllObjectsOfClass(int classId, std::vector<Object*>* out, bool sorted);

// What the object model needs of the managed run time; the scripting layer installs it.
struct ScriptingObjectCallbacks
{
    uint32_t (*createHandle)(void* managed);
    void (*freeHandle)(uint32_t handle);
    void* (*getCachedPtr)(void* managed);
    void (*setCachedPtr)(void* managed, void* native);
    int32_t (*getInstanceId)(void* managed);
};
void SetScriptingObjectCallbacks(const ScriptingObjectCallbacks* callbacks);
const ScriptingObjectCallbacks* GetScriptingObjectCallbacks();
bool IsManagedObjectAlive(void* managed);
bool CompareBaseObjects(void* left, void* right);

// Start-up and shut-down of the object system (registered with the start-up callbacks;
// safe to call again).
void InitializeObjectSystem();
void CleanupObjectSystem();
