/*
 * Finds the engine objects that managed memory refers to and hands their instance IDs to the
 * collector. The collector's hooks drive one scan: BeginScan allocates its state, ScanStatics and
 * ScanBehaviour feed roots to the runtime, and EndScan releases it. Objects found come back
 * through ReportFound. Native holders of managed objects take part through a list of registered
 * root sources.
 */
#include "Runtime/Scripting/ScriptingLiveness.h"

#include <algorithm>
#include <vector>

#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
// The list is built on first use, so a source can be added from another file's static
// initialisation whatever the order.
std::vector<ManagedLivenessRootSource>& RootSources()
{
    static std::vector<ManagedLivenessRootSource> sources;
    return sources;
}

struct LivenessScan
{
    tressel::LivenessState* state;
    void (*mark)(void* collector, int32_t instanceID);
    void* collector;
};

void ReportFound(tressel::Object** objects, int32_t count, void* userData)
{
    LivenessScan* scan = static_cast<LivenessScan*>(userData);
    for (int32_t i = 0; i < count; ++i)
        scan->mark(scan->collector, ScriptApi::GetInstanceID(objects[i]));
}

// Adapts the runtime call to the visit signature of a root source; context is the running scan.
void WalkFromRoot(ScriptingObjectPtr root, void* context)
{
    ScriptApi::LivenessFromRoot(root, static_cast<LivenessScan*>(context)->state);
}

void* BeginScan(int maxObjects, void (*mark)(void* collector, int32_t instanceID), void* collector)
{
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr engineObject = manager != nullptr ? manager->GetCommonClasses().engineObject : nullptr;
    // Null means that no scan was started. The other scan hooks dereference their argument, so
    // they must not be called with it.
    if (engineObject == nullptr || mark == nullptr)
        return nullptr;
    // Allocated before the state exists, because LivenessBegin needs its address as the user data
    // for ReportFound.
    LivenessScan* scan = new LivenessScan{nullptr, mark, collector};
    scan->state = ScriptApi::LivenessBegin(engineObject, maxObjects, &ReportFound, scan, nullptr, nullptr);
    return scan;
}

void ScanStatics(void* scan)
{
    LivenessScan* live = static_cast<LivenessScan*>(scan);
    ScriptApi::LivenessFromStatics(live->state);
    // A source may drop itself while reporting: the walk goes over a copy.
    const std::vector<ManagedLivenessRootSource> sources = RootSources();
    for (ManagedLivenessRootSource source : sources)
        source(&WalkFromRoot, live);
}

void ScanBehaviour(void* scan, Object* object)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(object);
    if (behaviour == nullptr)
        return;
    LivenessScan* live = static_cast<LivenessScan*>(scan);
    ScriptApi::LivenessFromRoot(behaviour->GetInstance(), live->state);
    CoroutineListNode& list = behaviour->GetCoroutineList();
    // The list is circular and its head is not a coroutine, so the walk starts at next and stops
    // on coming back to the head. The null test ends it for links that were not set.
    for (CoroutineListNode* node = list.next; node != nullptr && node != &list; node = node->next)
        ScriptApi::LivenessFromRoot(static_cast<NativeCoroutine*>(node)->enumerator, live->state);
}

void EndScan(void* scan)
{
    LivenessScan* live = static_cast<LivenessScan*>(scan);
    // Ended before the delete, since the runtime was given this record as callback data.
    ScriptApi::LivenessEnd(live->state);
    delete live;
}

void TeardownBehaviour(Object* object)
{
    if (MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(object))
        behaviour->CallDisableBeforeUnload();
}
} // namespace

void AddManagedLivenessRootSource(ManagedLivenessRootSource source)
{
    std::vector<ManagedLivenessRootSource>& sources = RootSources();
    if (source != nullptr && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void RemoveManagedLivenessRootSource(ManagedLivenessRootSource source)
{
    std::vector<ManagedLivenessRootSource>& sources = RootSources();
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

void InstallManagedLivenessHooks()
{
    ManagedLivenessHooks& hooks = GetManagedLivenessHooks();
    hooks.begin = &BeginScan;
    hooks.fromStatics = &ScanStatics;
    hooks.fromBehaviour = &ScanBehaviour;
    hooks.end = &EndScan;
    hooks.teardownBehaviour = &TeardownBehaviour;
}
