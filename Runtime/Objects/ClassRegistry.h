#pragma once
// The class registry: every native class's identifier, name, base and factory, the
// derivation matrix that answers IsDerivedFrom with one bit test, and object
// production by class identifier.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Memory/MemoryManager.h"

class Object;

typedef Object* (*ObjectFactory)(MemoryLabel label, int mode);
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
