#pragma once
// Unloading of unused assets: finds every engine object that nothing alive references
// (scene objects, global managers, the managed heap and kept objects are the roots)
// and deletes it, then closes the serialized files opened from disk.
#include <cstdint>
#include <vector>

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

class Object;

// The managed heap's liveness scan, installed by the scripting layer: it calls mark for
// every engine object that a managed object or static field references.
struct ManagedLivenessHooks
{
    void* (*begin)(int maxObjects, void (*mark)(void* collector, int32_t instanceID), void* collector) = nullptr;
    void (*fromStatics)(void* scan) = nullptr;
    // The managed instance of a behaviour and its coroutines.
    void (*fromBehaviour)(void* scan, Object* behaviour) = nullptr;
    void (*end)(void* scan) = nullptr;
    // Runs the script teardown of a behaviour about to be unloaded.
    void (*teardownBehaviour)(Object* behaviour) = nullptr;
};
ManagedLivenessHooks& GetManagedLivenessHooks();

// Engine classes whose objects hold references outside their stored fields (set at run time
// and never serialised, so the remap transfer does not see them) report them here: the
// reporter hands each instance identifier to the functor. The collector follows them after
// the object's stored references, for the class and every class derived from it. Registering
// a class again replaces its reporter; a null one stops the reports.
typedef void (*CollectorReferenceReporter)(Object* object, GenerateIDFunctor& functor);
void RegisterCollectorReferences(int classId, CollectorReferenceReporter reporter);

// A class whose objects keep alive fewer references than they store names the ones to follow
// here: the traversal replaces the remap transfer for objects of exactly that class (derived
// classes keep theirs). Registering again replaces it; a null one restores the remap transfer.
void RegisterCollectorTraversal(int classId, CollectorReferenceReporter traversal);

// Native holders of engine objects that no engine object stands for (an instance ID kept in a
// module's own record) report them as roots of every collection. Adding one twice keeps one.
typedef void (*CollectorRootReporter)(GenerateIDFunctor& functor);
void AddCollectorRoots(CollectorRootReporter reporter);
void RemoveCollectorRoots(CollectorRootReporter reporter);

class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(bool managedScan);
    ~GenericSlowGarbageCollector() override;

    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;
    virtual int32_t MarkInstanceID(int32_t instanceID);
    void Collect();

    // Counts of the last collection (tests and the console line).
    int GetUnloadedCount() const { return m_Unloaded; }

private:
    struct Entry
    {
        Object* object;
        uint32_t word;
    };
    enum
    {
        kClassMask = (1u << 29) - 1,
        kMarkedBit = 1u << 29,
        kPersistentBit = 1u << 30,
    };

    static bool IsLeafClass(int classId);
    static void MarkFromManaged(void* collector, int32_t instanceID);
    void FindLiveObjects();
    void FindRoots();
    void CreateObjectMapping();
    void MarkObjects();
    void MarkReferences(size_t entry);
    void MarkObject(Object* object);
    void MarkEntry(int index);
    int FindEntry(int32_t instanceID) const;
    void DeleteObjects();

    bool m_ManagedScan;
    void* m_Scan = nullptr;
    std::vector<Entry> m_Entries;
    std::vector<int> m_MarkStack;
    std::vector<int> m_Direct;
    // Identifiers beyond the direct table's reach, and run-time (negative) identifiers.
    DenseHashMap<int32_t, int> m_HashMap;
    int m_Unloaded = 0;
};

void CollectUnusedAssets(bool includeManagedScan);
// Deletes each identifier's object that is in memory (nothing is loaded), under the map lock.
void UnloadObjects(const int32_t* instanceIDs, int count);
