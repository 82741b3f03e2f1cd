#pragma once
// The class registry: every native class's identifier, name, base and factory, the
// derivation matrix that answers IsDerivedFrom with one bit test, and object
// production by class identifier.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Memory/MemoryManager.h"

class Object;

typedef Object* (*ObjectFactory)(MemoryLabel label, int mode);
// Produces an object of a class that has no code of its own, answering that class's identifier.
typedef Object* (*PlaceholderFactory)(int classId, MemoryLabel label, int mode);
typedef void (*ClassCallback)();

// Production modes of ProduceObject.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,        // insert into the map under the lock
    kCreateObjectNoRegistration = 1, // the caller registers the identifier later
    kCreateObjectCallerHoldsLock = 2,
};

struct ClassRecord
{
    const ClassRecord* base;
    ObjectFactory factory;
    int32_t classID;
    std::string name;
    size_t size;
    bool isAbstract;
    // Set for a class without code of its own: ProduceObject builds it on the C++ type of its
    // nearest base that has code, so casts that the derivation test allows stay valid.
    PlaceholderFactory placeholderFactory = nullptr;
};

enum { kClassCount = 236 };

void AddClassRegistration(int classId, ClassCallback registerFunction, ClassCallback initFunction = nullptr,
                          ClassCallback postInitFunction = nullptr, ClassCallback cleanupFunction = nullptr);
bool HasClassRegistration(int classId);
void RegisterAllClasses();
void InitializeClasses();
void CallClassInitCallbacks();
void CallClassPostInitCallbacks();
void RunClassCleanupCallbacks();

void RegisterClass(int classId, int baseClassId, const char* name, size_t size, ObjectFactory factory, bool isAbstract);
// Calls the registration entry's register function of a class that has no record yet.
void EnsureClassRegistered(int classId);
const ClassRecord* FindClassRecord(int classId);
const char* ClassIdToName(int classId);
int ClassNameToId(const char* name);
int ClassNameToId(const std::string& name);
int GetBaseClassId(int classId);
bool IsDerivedFrom(int classId, int baseClassId);
bool IsClassRegistered(int classId);
void FindAllDerivedClasses(int baseClassId, std::vector<int>& out, bool onlyConcrete);
int GetRegisteredClassCount();
// Rows of the built-in class table, Object included (158).
int GetBuiltinClassCount();

Object* ProduceObject(int classId, int32_t instanceId, MemoryLabel label, int mode);
// Counting of the objects ProduceObject makes, per class (off unless asked for: a run that
// reports which classes it reached). The counts are by class name, ordered by it.
void SetCountingProducedObjects(bool counting);
std::vector<std::pair<std::string, uint64_t>> CountedProducedObjects();

// A unit whose class has code (possibly abstract) names the type that classes registered
// below it without code of their own are built on; see SetPlaceholderBase.
void SetPlaceholderFactory(int baseClassId, PlaceholderFactory factory, size_t size);
PlaceholderFactory GetPlaceholderFactory(int baseClassId, size_t* size);
// Makes a registered class produce its objects through a placeholder factory.
void SetClassPlaceholderFactory(int classId, PlaceholderFactory factory, size_t size);

// The registry's maps and bit sets, made by the object system's start-up callback.
void InitializeClassRegistryStorage();
void CleanupClassRegistryStorage();

// The factory every concrete class registers: memory of the class's size under the label,
// aligned to 16, then the object constructed with that label.
template <class T>
Object* ProduceObjectOf(MemoryLabel label, int mode)
{
    void* memory = AllocateWithLabel(sizeof(T), 16, label, 0, __FILE__, __LINE__);
    return memory ? new (memory) T(label, mode) : nullptr;
}

// An object of a registered class that has no code here, built on the type of its nearest
// base with code: the base's state and walks, the registered class's identifier.
template <class Base>
class ClassPlaceholderOf : public Base
{
public:
    ClassPlaceholderOf(MemoryLabel label, int mode, int classId) : Base(label, mode), m_PlaceholderClassId(classId) {}
    int GetClassIdOfInstance() const override { return m_PlaceholderClassId; }

private:
    int m_PlaceholderClassId;
};

template <class Base>
Object* ProducePlaceholderOf(int classId, MemoryLabel label, int mode)
{
    void* memory = AllocateWithLabel(sizeof(ClassPlaceholderOf<Base>), 16, label, 0, __FILE__, __LINE__);
    return memory ? new (memory) ClassPlaceholderOf<Base>(label, mode, classId) : nullptr;
}

// Called next to the base's AddClassRegistration, before RegisterAllClasses.
template <class Base>
void SetPlaceholderBase(int baseClassId)
{
    SetPlaceholderFactory(baseClassId, &ProducePlaceholderOf<Base>, sizeof(ClassPlaceholderOf<Base>));
}
