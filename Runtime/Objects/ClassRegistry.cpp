#include "Runtime/Objects/ClassRegistry.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/Object.h"
#include "base/Logging.h"

namespace
{
struct ClassRegistration
{
    ClassCallback registerFunction = nullptr;
    ClassCallback initFunction = nullptr;
    ClassCallback postInitFunction = nullptr;
    ClassCallback cleanupFunction = nullptr;
};

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

// The registry's tables are charged to "BaseObject" and what they hold to "Permanent": they
// live for the whole run.
enum
{
    kRegistryLabelPermanent = 1,
    kRegistryLabelBaseObject = 40,
};

typedef std::map<int, ClassRecord, std::less<int>, STLAllocator<std::pair<const int, ClassRecord>>> RecordMap;
typedef std::map<const char*, int, NameLess, STLAllocator<std::pair<const char* const, int>>> NameMap;
typedef std::vector<ClassRegistration, STLAllocator<ClassRegistration>> RegistrationTable;

struct ClassRegistryStorage
{
    RecordMap records{STLAllocator<std::pair<const int, ClassRecord>>(kRegistryLabelPermanent)};
    NameMap nameToId{STLAllocator<std::pair<const char* const, int>>(kRegistryLabelPermanent)};
    std::vector<uint64_t> registeredBits;
    std::vector<uint64_t> derivation;
    int classCount = 0;
};

RegistrationTable* g_Registrations = nullptr;

struct PlaceholderBase
{
    PlaceholderFactory factory;
    size_t size;
};
PlaceholderBase g_PlaceholderBases[kClassCount] = {};
ClassRegistryStorage* g_Registry = nullptr;
const char g_EmptyName[] = "";

ClassRegistryStorage& Registry()
{
    InitializeClassRegistryStorage();
    return *g_Registry;
}

bool TestBit(const std::vector<uint64_t>& bits, size_t index)
{
    return index / 64 < bits.size() && ((bits[index / 64] >> (index % 64)) & 1) != 0;
}

void WriteBit(std::vector<uint64_t>& bits, size_t index, bool value)
{
    if (value)
        bits[index / 64] |= uint64_t(1) << (index % 64);
    else
        bits[index / 64] &= ~(uint64_t(1) << (index % 64));
}
}

void InitializeClassRegistryStorage()
{
    if (g_Registry == nullptr)
        g_Registry = NewWithLabel<ClassRegistryStorage>(kRegistryLabelBaseObject, __FILE__, __LINE__);
}

void CleanupClassRegistryStorage()
{
    DeleteWithLabel(g_Registry, kRegistryLabelBaseObject);
    g_Registry = nullptr;
}

void AddClassRegistration(int classId, ClassCallback registerFunction, ClassCallback initFunction,
                          ClassCallback postInitFunction, ClassCallback cleanupFunction)
{
    if (classId < 0)
    {
        ErrorStringMsg("ClassID: %d is not a valid class identifier", classId);
        return;
    }
    if (g_Registrations == nullptr)
        g_Registrations = NewWithLabel<RegistrationTable>(kRegistryLabelBaseObject, __FILE__, __LINE__,
                                                          STLAllocator<ClassRegistration>(kRegistryLabelPermanent));
    if (g_Registrations->size() < static_cast<size_t>(classId) + 1)
        g_Registrations->resize(static_cast<size_t>(classId) + 1);
    ClassRegistration& entry = (*g_Registrations)[static_cast<size_t>(classId)];
    if (entry.registerFunction || entry.initFunction || entry.postInitFunction || entry.cleanupFunction)
    {
        MOVRA_REPORT(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classId).c_str(),
                     kLogModeError | kLogModeFatal | kLogModeReportBug, 0);
    }
    entry.registerFunction = registerFunction;
    entry.initFunction = initFunction;
    entry.postInitFunction = postInitFunction;
    entry.cleanupFunction = cleanupFunction;
}

bool HasClassRegistration(int classId)
{
    return g_Registrations != nullptr && classId >= 0 && static_cast<size_t>(classId) < g_Registrations->size() &&
           (*g_Registrations)[static_cast<size_t>(classId)].registerFunction != nullptr;
}

void EnsureClassRegistered(int classId)
{
    if (FindClassRecord(classId) != nullptr || !HasClassRegistration(classId))
        return;
    (*g_Registrations)[static_cast<size_t>(classId)].registerFunction();
}

void InitializeClasses()
{
    ClassRegistryStorage& registry = Registry();
    if (g_Registrations != nullptr)
    {
        for (size_t id = 0; id < g_Registrations->size(); ++id)
        {
            if ((*g_Registrations)[id].registerFunction)
                (*g_Registrations)[id].registerFunction();
        }
    }
    const int n = kClassCount;
    registry.classCount = n;
    registry.registeredBits.assign((static_cast<size_t>(n) + 63) / 64, 0);
    registry.derivation.assign((static_cast<size_t>(n) * n + 63) / 64, 0);
    for (int k = 0; k < n; ++k)
    {
        const ClassRecord* derived = FindClassRecord(k);
        WriteBit(registry.registeredBits, static_cast<size_t>(k), derived != nullptr);
        if (derived == nullptr)
            continue;
        for (int l = 0; l < n; ++l)
        {
            const ClassRecord* base = FindClassRecord(l);
            if (base == nullptr)
                continue;
            bool found = false;
            for (const ClassRecord* walk = derived; walk != nullptr; walk = walk->base)
            {
                if (walk == base)
                {
                    found = true;
                    break;
                }
            }
            WriteBit(registry.derivation, static_cast<size_t>(k) * n + static_cast<size_t>(l), found);
        }
    }
}

namespace
{
void CallEachCallback(ClassCallback ClassRegistration::*member)
{
    // The table is re-read after every call: a callback may register further entries.
    for (size_t id = 0; g_Registrations != nullptr && id < g_Registrations->size(); ++id)
    {
        ClassCallback callback = (*g_Registrations)[id].*member;
        if (callback)
            callback();
    }
}
}

void CallClassInitCallbacks()
{
    CallEachCallback(&ClassRegistration::initFunction);
}

void CallClassPostInitCallbacks()
{
    CallEachCallback(&ClassRegistration::postInitFunction);
}

void RunClassCleanupCallbacks()
{
    CallEachCallback(&ClassRegistration::cleanupFunction);
    DeleteWithLabel(g_Registrations, kRegistryLabelBaseObject);
    g_Registrations = nullptr;
}

void RegisterClass(int classId, int baseClassId, const char* name, size_t size, ObjectFactory factory, bool isAbstract)
{
    ClassRegistryStorage& registry = Registry();
    if (registry.records.count(classId) != 0)
        return;
    ClassRecord& record = registry.records[classId];
    record.base = FindClassRecord(baseClassId);
    record.factory = factory;
    record.classID = classId;
    record.name = name;
    record.size = size;
    record.isAbstract = isAbstract;
    registry.nameToId[record.name.c_str()] = classId;
}

const ClassRecord* FindClassRecord(int classId)
{
    if (g_Registry == nullptr)
        return nullptr;
    RecordMap::const_iterator it = g_Registry->records.find(classId);
    return it == g_Registry->records.end() ? nullptr : &it->second;
}

const char* ClassIdToName(int classId)
{
    const ClassRecord* record = FindClassRecord(classId);
    return record ? record->name.c_str() : g_EmptyName;
}

int ClassNameToId(const char* name)
{
    if (g_Registry == nullptr || name == nullptr)
        return -1;
    NameMap::const_iterator it = g_Registry->nameToId.find(name);
    return it == g_Registry->nameToId.end() ? -1 : it->second;
}

int ClassNameToId(const std::string& name)
{
    // Names never hold a zero byte, so a text with one matches nothing.
    if (name.find('\0') != std::string::npos)
        return -1;
    return ClassNameToId(name.c_str());
}

int GetBaseClassId(int classId)
{
    const ClassRecord* record = FindClassRecord(classId);
    return record && record->base ? record->base->classID : 0;
}

bool IsDerivedFrom(int classId, int baseClassId)
{
    if (g_Registry == nullptr || classId < 0 || baseClassId < 0 || classId >= g_Registry->classCount ||
        baseClassId >= g_Registry->classCount)
        return false;
    return TestBit(g_Registry->derivation, static_cast<size_t>(classId) * g_Registry->classCount + baseClassId);
}

bool IsClassRegistered(int classId)
{
    return g_Registry != nullptr && classId >= 0 && TestBit(g_Registry->registeredBits, static_cast<size_t>(classId));
}

void FindAllDerivedClasses(int baseClassId, std::vector<int>& out, bool onlyConcrete)
{
    if (g_Registry == nullptr)
        return;
    for (const auto& entry : g_Registry->records)
    {
        if (!IsDerivedFrom(entry.first, baseClassId))
            continue;
        if (onlyConcrete && entry.second.isAbstract)
            continue;
        out.push_back(entry.first);
    }
}

int GetRegisteredClassCount()
{
    return g_Registry ? static_cast<int>(g_Registry->records.size()) : 0;
}

void SetPlaceholderFactory(int baseClassId, PlaceholderFactory factory, size_t size)
{
    if (baseClassId < 0 || baseClassId >= kClassCount)
    {
        ErrorStringMsg("ClassID: %d is not a valid class identifier", baseClassId);
        return;
    }
    g_PlaceholderBases[baseClassId] = PlaceholderBase{factory, size};
}

PlaceholderFactory GetPlaceholderFactory(int baseClassId, size_t* size)
{
    if (baseClassId < 0 || baseClassId >= kClassCount || g_PlaceholderBases[baseClassId].factory == nullptr)
        return nullptr;
    if (size != nullptr)
        *size = g_PlaceholderBases[baseClassId].size;
    return g_PlaceholderBases[baseClassId].factory;
}

void SetClassPlaceholderFactory(int classId, PlaceholderFactory factory, size_t size)
{
    if (g_Registry == nullptr)
        return;
    RecordMap::iterator it = g_Registry->records.find(classId);
    if (it == g_Registry->records.end())
        return;
    it->second.placeholderFactory = factory;
    it->second.size = size;
}

namespace
{
std::atomic<bool> g_CountingProduced{false};
std::mutex g_ProducedLock;
std::map<int, uint64_t>& ProducedCounts()
{
    static auto* counts = new std::map<int, uint64_t>();
    return *counts;
}
} // namespace

void SetCountingProducedObjects(bool counting) { g_CountingProduced.store(counting, std::memory_order_relaxed); }

std::vector<std::pair<std::string, uint64_t>> CountedProducedObjects()
{
    std::map<std::string, uint64_t> byName;
    std::lock_guard<std::mutex> hold(g_ProducedLock);
    for (const auto& [classId, count] : ProducedCounts())
    {
        const char* name = ClassIdToName(classId);
        byName[name != nullptr && *name != 0 ? name : "class " + std::to_string(classId)] += count;
    }
    return {byName.begin(), byName.end()};
}

Object* ProduceObject(int classId, int32_t instanceId, MemoryLabel label, int mode)
{
    const ClassRecord* record = FindClassRecord(classId);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->placeholderFactory ? record->placeholderFactory(classId, label, mode)
                                                : record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (g_CountingProduced.load(std::memory_order_relaxed))
    {
        std::lock_guard<std::mutex> hold(g_ProducedLock);
        ++ProducedCounts()[classId];
    }
    if (instanceId != 0)
    {
        object->SetInstanceID(instanceId);
        object->StampClassId();
        if (mode == kCreateObjectDefault)
            Object::InsertInInstanceIdMapLocked(object);
        else if (mode == kCreateObjectCallerHoldsLock)
            Object::InsertInInstanceIdMap(object);
    }
    else if (mode == kCreateObjectCallerHoldsLock)
    {
        object->SetInstanceID(Object::TakeNextRuntimeInstanceId());
        object->StampClassId();
        Object::InsertInInstanceIdMap(object);
    }
    else
    {
        Object::AllocateInstanceId(object);
    }
    return object;
}
