// The player's hot paths: one frame of an empty scene, and the load and integration of a
// level of 10,000 objects (2,500 game objects, each with a transform and two components).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"

namespace
{
// Drops the format and its arguments unread, so engine messages do not mix with the benchmark
// table. StartEngine installs it for the rest of the run.
int Quiet(int, const char*, va_list)
{
    return 0;
}

// Both benchmarks call this first, so either can run alone or after the other. Classes are set up
// before the message tables, and the managers come last because they are produced by class id.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    SetConsoleOutputHook(Quiet);
    RecordMainThreadAndArgs();
    InitializeEngine();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();
    for (const char* name : {"TimeManager", "DelayedCallManager"})
    {
        const int classId = ClassNameToId(name);
        Object* manager = ProduceObject(classId, 0, 40, kCreateObjectDefault);
        manager->SetDefaultValues();
        manager->OnAfterLoad(0);
        // The manager goes into every slot that holds its class id; with no matching slot the
        // table stays as it was.
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            if (GetManagerTable().classIds[slot] == classId)
                SetManagerInTable(slot, manager);
        }
    }
}

// Path identifiers of the objects being written, for their references.
class WritingIds : public IPersistentManager
{
public:
    // Filled for all objects before the first is written, because an object can refer to one that
    // comes later in the file.
    std::map<int32_t, int32_t> pathIds;
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    // Answers with file id 0 throughout. An id not in the map gives path id 0 and false; real path
    // ids start at 1, so the two cannot be confused.
    bool InstanceIdToLocalIdentifier(int32_t id, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        auto found = pathIds.find(id);
        pathID = found != pathIds.end() ? found->second : 0;
        return found != pathIds.end();
    }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}
};

// Builds the objects live, serialises each into its own buffer, then destroys them, so that later
// loads start without them. It takes over the global persistent manager and leaves it null.
std::string MakeLevelFile(int gameObjects)
{
    // The process id keeps simultaneous runs from writing over each other's level.
    const std::string folder = (std::filesystem::temp_directory_path() / ("movra-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    std::vector<Object*> objects;
    for (int i = 0; i < gameObjects; ++i)
    {
        GameObject* go = CreateGameObject("Crate " + std::to_string(i), "Transform", nullptr);
        objects.push_back(go);
        objects.push_back(go->GetTransform());
        objects.push_back(AddComponentByClassName(*go, "Light", nullptr));
        objects.push_back(AddComponentByClassName(*go, "MeshFilter", nullptr));
    }
    WritingIds ids;
    // Path ids follow list order: the first crate takes 1, its transform 2, light 3 and mesh
    // filter 4, and the second crate 5. AddObject below has to use the same i + 1, or references
    // would lead to the wrong objects.
    for (size_t i = 0; i < objects.size(); ++i)
        ids.pathIds[objects[i]->GetInstanceID()] = static_cast<int32_t>(i + 1);
    SetPersistentManager(&ids);
    SerializedFileWriter writer;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        MemoryStreamBytes bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(kTransferNeedsInstanceIdRemapping);
        transfer.GetWriter().InitWrite(sink);
        objects[i]->VirtualWrite(transfer);
        transfer.GetWriter().Finish();
        writer.AddObject(static_cast<int64_t>(i + 1), objects[i]->GetClassIdOfInstance(),
                         std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // ids is a local, so the global pointer to it must be cleared before this function returns.
    SetPersistentManager(nullptr);
    writer.WriteToFile(folder + "/benchlevel");
    DestroyWorld();
    return folder;
}

void BM_EmptySceneFrame(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop(false, true, nullptr));
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);

void BM_LoadAndIntegrate10000Objects(benchmark::State& state)
{
    StartEngine();
    static std::string folder;
    if (folder.empty())
    {
        folder = MakeLevelFile(2500);
        // Comes after MakeLevelFile, which ends with the persistent manager set to null. The base
        // directory lets the load find "benchlevel" by its bare name.
        CreatePersistentManager();
        SetBaseDirectory(folder);
    }
    for (auto _ : state)
    {
        PreloadLevelOperation* operation =
            ApplicationImpl::LoadLevelAsync("benchlevel", "", -1, kLoadLevelAdditive, true);
        // The load is asynchronous, so waiting here brings all of its work into the timing.
        GetPreloadManager().WaitForAllOperations();
        operation->Release();
        state.PauseTiming();
        // Counted before the world is destroyed; a complete load gives 2,500. Emptying the world
        // keeps one iteration's objects out of the next.
        state.counters["gameObjects"] = FindAllObjectsOfClass(GameObject::kClassId, nullptr, false);
        DestroyWorld();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LoadAndIntegrate10000Objects)->Unit(benchmark::kMillisecond)->Iterations(10);
}
