/*
 * A mark-and-sweep collector over all live engine objects. Collect lists them as entries, marks
 * the roots, maps the remaining identifiers to entry indices, follows references from the mark
 * stack until it is empty, and deletes what stayed unmarked. Each reference, whether from a remap
 * transfer, a reporter or the managed scan, ends in MarkInstanceID. Root finding reorders the
 * entries, so the mapping has to be made after it. Hooks, reporters and traversals live in
 * file-level registries shared by all collectors.
 */
#include "Runtime/Player/GarbageCollector.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "base/Logging.h"

namespace
{
enum
{
    kCollectorGameObjectClass = 1,
    kComponentClass = 2,
    kTransformClass = 4,
    kCollectorMovraBehaviourClass = 114,
    kAssetBundleClass = 142,
    kCollectorDontUnloadHideFlag = 4,
    kDirectMappingLimitShifted = 125, // largest identifier >> 9; 64000 and above use the hash map
};

ManagedLivenessHooks g_LivenessHooks;

struct ReferenceReporter
{
    int classId;
    CollectorReferenceReporter reporter;
};
std::vector<ReferenceReporter>& ReferenceReporters()
{
    static std::vector<ReferenceReporter> reporters;
    return reporters;
}

// Classes whose collection follows fewer references than they store (exact class, no derived).
std::vector<ReferenceReporter>& Traversals()
{
    static std::vector<ReferenceReporter> traversals;
    return traversals;
}

// Null means that the class has no traversal, or that a null one was registered; either way
// MarkReferences falls back to the remap transfer.
CollectorReferenceReporter FindTraversal(int classId)
{
    for (const ReferenceReporter& entry : Traversals())
        if (entry.classId == classId)
            return entry.reporter;
    return nullptr;
}

// A null reporter is stored like any other instead of removing the entry, so readers of these
// lists have to expect null.
void SetReporter(std::vector<ReferenceReporter>& list, int classId, CollectorReferenceReporter reporter)
{
    for (ReferenceReporter& entry : list)
    {
        if (entry.classId == classId)
        {
            entry.reporter = reporter;
            return;
        }
    }
    list.push_back(ReferenceReporter{classId, reporter});
}

std::vector<CollectorRootReporter>& RootReporters()
{
    static std::vector<CollectorRootReporter> reporters;
    return reporters;
}

float TicksToMilliseconds(uint64_t ticks)
{
    // Ticks are taken as nanoseconds: 2,500,000 ticks give 2.5 ms. Working in double keeps the
    // precision until the final narrowing.
    return static_cast<float>(static_cast<double>(ticks) * 1e-9 * 1000.0);
}
}

ManagedLivenessHooks& GetManagedLivenessHooks()
{
    return g_LivenessHooks;
}

void RegisterCollectorReferences(int classId, CollectorReferenceReporter reporter)
{
    SetReporter(ReferenceReporters(), classId, reporter);
}

void RegisterCollectorTraversal(int classId, CollectorReferenceReporter traversal)
{
    SetReporter(Traversals(), classId, traversal);
}

void AddCollectorRoots(CollectorRootReporter reporter)
{
    std::vector<CollectorRootReporter>& reporters = RootReporters();
    if (reporter != nullptr && std::find(reporters.begin(), reporters.end(), reporter) == reporters.end())
        reporters.push_back(reporter);
}

void RemoveCollectorRoots(CollectorRootReporter reporter)
{
    std::vector<CollectorRootReporter>& reporters = RootReporters();
    // Removing a reporter that was never added changes nothing.
    reporters.erase(std::remove(reporters.begin(), reporters.end(), reporter), reporters.end());
}

GenericSlowGarbageCollector::GenericSlowGarbageCollector(bool managedScan) : m_ManagedScan(managedScan)
{
    // Instance identifier 0 names no object, so it can mark free buckets.
    m_HashMap.set_empty_key(0);
}

GenericSlowGarbageCollector::~GenericSlowGarbageCollector() = default;

// Objects of these classes are marked but never pushed, so neither their stored references nor any
// reporter for them is followed. A class belongs here only if its references need keep nothing
// alive. 142, kAssetBundleClass, is listed, so a bundle can be a root without keeping its contents
// loaded.
bool GenericSlowGarbageCollector::IsLeafClass(int classId)
{
    switch (classId)
    {
    case 27: case 28: case 43: case 78: case 84: case 89: case 94: case 115:
    case 117: case 142: case 147: case 149: case 150: case 158: case 171:
        return true;
    default:
        return false;
    }
}

// Called by the remap transfer for each reference it meets. The identifier is returned unchanged,
// so marking substitutes no other reference.
int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, uint32_t)
{
    return MarkInstanceID(instanceID);
}

int32_t GenericSlowGarbageCollector::MarkInstanceID(int32_t instanceID)
{
    if (instanceID != 0)
        MarkEntry(FindEntry(instanceID));
    return instanceID;
}

// Static and taking a void pointer to fit the mark callback that the begin hook receives.
void GenericSlowGarbageCollector::MarkFromManaged(void* collector, int32_t instanceID)
{
    static_cast<GenericSlowGarbageCollector*>(collector)->MarkInstanceID(instanceID);
}

// Gives the entry index, or -1 when the identifier is not a candidate: a root marked before the
// mapping, a dropped scene object, or nothing in memory. With a largest identifier of 300 the
// direct table has 301 slots, so 300 is read from it and 301 yields -1.
int GenericSlowGarbageCollector::FindEntry(int32_t instanceID) const
{
    if (instanceID > 0 && !m_Direct.empty())
        return static_cast<size_t>(instanceID) < m_Direct.size() ? m_Direct[static_cast<size_t>(instanceID)] : -1;
    const auto found = m_HashMap.find(instanceID);
    return found != m_HashMap.end() ? found->second : -1;
}

void GenericSlowGarbageCollector::MarkEntry(int index)
{
    if (index < 0)
        return;
    Entry& entry = m_Entries[static_cast<size_t>(index)];
    if (entry.word & kMarkedBit)
        return;
    // Set before the push, so an entry reaches the stack at most once and cycles of references
    // come to an end.
    entry.word |= kMarkedBit;
    if (!IsLeafClass(static_cast<int>(entry.word & kClassMask)))
        m_MarkStack.push_back(index);
}

void GenericSlowGarbageCollector::MarkObject(Object* object)
{
    if (object != nullptr)
        MarkInstanceID(object->GetInstanceID());
}

void GenericSlowGarbageCollector::FindLiveObjects()
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Object::kClassId, &objects, false);
    m_Entries.reserve(objects.size());
    for (Object* object : objects)
    {
        // Class ID and flags share one word: a persistent object of class 114 becomes 0x40000072,
        // which is bit 30 plus 114, and bit 29 is still free for the mark.
        uint32_t word = static_cast<uint32_t>(object->GetClassID()) & kClassMask;
        if (object->IsPersistent())
            word |= kPersistentBit;
        m_Entries.push_back(Entry{object, word});
    }
}

void GenericSlowGarbageCollector::FindRoots()
{
    // The index advances only at the bottom of the loop, because dropping an entry puts a
    // different one at the same position.
    for (size_t i = 0; i < m_Entries.size();)
    {
        Object* object = m_Entries[i].object;
        const int classId = static_cast<int>(m_Entries[i].word & kClassMask);
        const bool kept = (object->GetHideFlags() & kCollectorDontUnloadHideFlag) != 0;
        bool root = false;
        if (m_Entries[i].word & kPersistentBit)
        {
            // Objects from files are not roots for being components or game objects; apart from
            // bundles and kept objects, they survive only when something references them.
            root = classId == kAssetBundleClass || kept;
        }
        else if (classId == kCollectorGameObjectClass || classId == kTransformClass)
        {
            // Scene objects are never unloaded here: drop them from the candidates.
            m_Entries[i] = m_Entries.back();
            // The last entry has taken this one's place: with A, T, C and T dropped, C moves to
            // index 1 and is examined next. Indices already on the mark stack are lower than i, so
            // they still point at the right entries.
            m_Entries.pop_back();
            continue;
        }
        else if (classId == kCollectorMovraBehaviourClass)
        {
            Component* component = dynamic_cast<Component*>(object);
            // A behaviour attached to a game object is a root. One without a game object lives
            // only through the keep flag or a reference.
            root = (component != nullptr && component->GetGameObject() != nullptr) || kept;
        }
        else
        {
            root = IsDerivedFrom(classId, kComponentClass) || classId == kAssetBundleClass || kept;
        }
        if (root)
        {
            m_Entries[i].word |= kMarkedBit;
            if (!IsLeafClass(classId))
                m_MarkStack.push_back(static_cast<int>(i));
        }
        ++i;
    }
}

void GenericSlowGarbageCollector::CreateObjectMapping()
{
    int32_t largest = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Marked roots need no index, since finding them again would change nothing.
        if (m_Entries[i].word & kMarkedBit)
            continue;
        const int32_t id = m_Entries[i].object->GetInstanceID();
        if (id < 1)
            m_HashMap.insert(id, static_cast<int>(i));
        else if (id > largest)
            largest = id;
    }
    // The limit caps the direct table: a largest identifier of 63999 gives 124 and is mapped
    // directly, while 64000 gives 125 and sends all positive identifiers to the hash map. With no
    // positive identifier the table stays empty.
    const bool direct = (largest >> 9) < kDirectMappingLimitShifted;
    if (direct && largest > 0)
        m_Direct.assign(static_cast<size_t>(largest) + 1, -1);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].word & kMarkedBit)
            continue;
        const int32_t id = m_Entries[i].object->GetInstanceID();
        if (id < 1)
            continue;
        if (direct)
            m_Direct[static_cast<size_t>(id)] = static_cast<int>(i);
        else
            m_HashMap.insert(id, static_cast<int>(i));
    }
}

void GenericSlowGarbageCollector::MarkReferences(size_t index)
{
    Object* object = m_Entries[index].object;
    const int classId = static_cast<int>(m_Entries[index].word & kClassMask);
    // A class's own traversal, else every stored reference, walked by its remap transfer with
    // this collector as functor.
    if (CollectorReferenceReporter traversal = FindTraversal(classId))
    {
        traversal(object, *this);
    }
    else
    {
        // The transfer serves only to enumerate the references; this collector receives each one
        // through GenerateInstanceID.
        PPtrRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRemapPPtrs(transfer);
    }
    // Runs after either branch above, so a class with its own traversal still has its run-time
    // references reported.
    for (const ReferenceReporter& entry : ReferenceReporters())
        if (entry.reporter != nullptr && IsDerivedFrom(classId, entry.classId))
            entry.reporter(object, *this);
    if (classId == kCollectorMovraBehaviourClass && m_Scan != nullptr && g_LivenessHooks.fromBehaviour)
        g_LivenessHooks.fromBehaviour(m_Scan, object);
}

void GenericSlowGarbageCollector::MarkObjects()
{
    // Must follow CreateObjectMapping, because managers are marked by identifier. Empty slots are
    // ignored by MarkObject.
    for (int slot = 0; slot < kManagerCount; ++slot)
        MarkObject(GetManagerFromTable(slot));
    for (CollectorRootReporter reporter : RootReporters())
        reporter(*this);
    if (m_ManagedScan && g_LivenessHooks.begin)
    {
        // Passes twice the number of entries as the object limit, so 500 entries give 1000. The
        // scan handle may come back null, and the later managed steps are then skipped.
        m_Scan = g_LivenessHooks.begin(static_cast<int>(m_Entries.size() * 2), &MarkFromManaged, this);
        if (m_Scan != nullptr && g_LivenessHooks.fromStatics)
            g_LivenessHooks.fromStatics(m_Scan);
    }
    // An explicit stack replaces recursion, so a long chain of references cannot exhaust the call
    // stack. MarkReferences may push more entries while the loop runs.
    while (!m_MarkStack.empty())
    {
        const int index = m_MarkStack.back();
        m_MarkStack.pop_back();
        MarkReferences(static_cast<size_t>(index));
    }
    // The scan stays open through the loop above because MarkReferences feeds behaviours into it.
    if (m_Scan != nullptr && g_LivenessHooks.end)
        g_LivenessHooks.end(m_Scan);
    m_Scan = nullptr;
}

void GenericSlowGarbageCollector::DeleteObjects()
{
    std::vector<int32_t> ids;
    std::vector<int32_t> behaviours;
    for (const Entry& entry : m_Entries)
    {
        if (entry.word & kMarkedBit)
            continue;
        // Identifiers are collected before any teardown runs, since script code may destroy
        // objects and leave the entries' pointers dangling.
        const int32_t id = entry.object->GetInstanceID();
        ids.push_back(id);
        if ((entry.word & kClassMask) == kCollectorMovraBehaviourClass && (entry.word & kPersistentBit) == 0)
            behaviours.push_back(id);
    }
    for (int32_t id : behaviours)
    {
        // Looked up afresh because the teardown of an earlier behaviour may have destroyed this
        // one.
        if (Object* behaviour = FindObjectByInstanceId(id))
        {
            if (g_LivenessHooks.teardownBehaviour)
                g_LivenessHooks.teardownBehaviour(behaviour);
        }
    }
    // Dropped before the deletion, so no entry is left pointing at a freed object.
    m_Entries.clear();
    UnloadObjects(ids.data(), static_cast<int>(ids.size()));
    // Counts the identifiers handed over, including those whose object was already gone by then.
    m_Unloaded = static_cast<int>(ids.size());
}

void GenericSlowGarbageCollector::Collect()
{
    const uint64_t start = GetHostTicks();
    const size_t liveBefore = GetLiveObjectCount();

    FindLiveObjects();
    const uint64_t afterFind = GetHostTicks();
    FindRoots();
    CreateObjectMapping();
    const uint64_t afterMapping = GetHostTicks();
    MarkObjects();
    const uint64_t afterMark = GetHostTicks();

    // Marking should only read, so a changed count shows that following references created or
    // removed objects. The message is a report only; the collection goes on.
    if (GetLiveObjectCount() != liveBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    DeleteObjects();
    const uint64_t afterDelete = GetHostTicks();
    // Comes after the deletion, when the unloaded objects no longer need their files.
    if (IsPlayerPersistentManagerCreated())
        PersistenceUnloadUnusedSerializedFiles();
    const uint64_t end = GetHostTicks();

    const size_t liveNow = GetLiveObjectCount();
    // The figure is the drop in the live count, not m_Unloaded: 1200 before and 950 after prints
    // 250.
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(liveBefore) - static_cast<int>(liveNow), static_cast<int>(liveNow));
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                  TicksToMilliseconds(end - start), TicksToMilliseconds(afterFind - start),
                  TicksToMilliseconds(afterMapping - afterFind), TicksToMilliseconds(afterMark - afterMapping),
                  TicksToMilliseconds(afterDelete - afterMark));
}

void CollectUnusedAssets(bool includeManagedScan)
{
    // A new collector for each collection, because the identifier maps are not emptied when
    // Collect ends.
    GenericSlowGarbageCollector collector(includeManagedScan);
    collector.Collect();
}

void UnloadObjects(const int32_t* instanceIDs, int count)
{
    // An empty list returns before the lock is taken; DeleteObjects relies on this when nothing
    // was left unmarked.
    if (instanceIDs == nullptr || count <= 0)
        return;
    LockObjectMap();
    for (int i = 0; i < count; ++i)
    {
        if (Object* object = FindObjectByInstanceIdLocked(instanceIDs[i]))
            Object::DeleteRaw(object);
    }
    UnlockObjectMap();
}
