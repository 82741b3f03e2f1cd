/*
 * Builds a small fixed asset bundle in memory: a cube with its transform, a preload list and the
 * bundle object that names them. BuildAssetBundle gets the serialized file from
 * BuildAssetBundleSerializedFile, puts it ahead of the extra files and wraps them all in a web
 * stream container. Live objects are created for the purpose, written one by one and then
 * destroyed. While they are written, a temporary persistent manager replaces the global one, so
 * its identifier table must be full before the first write.
 */
#include "Runtime/Player/Web/AssetBundleWriter.h"

#include <map>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

namespace
{
// The base-object memory label.
constexpr int kWriterBaseObjectLabel = 40;

// References of the one file being written: every object lives in it (file identifier 0).
class BundleWritingManager : public IPersistentManager
{
public:
    // Instance ID to path identifier within the file. An object may refer to one written after it,
    // as the bundle does to the cube, so the entries can't be added during writing.
    std::map<int32_t, int32_t> pathIds;

    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    // An object not in the table gives path 0 and false; the lookup adds no entry.
    bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        auto found = pathIds.find(instanceID);
        pathID = found != pathIds.end() ? found->second : 0;
        return found != pathIds.end();
    }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}
};

// Serializes one object to its own byte block. References are remapped from instance IDs, so the
// writing manager must be installed before the call.
std::vector<uint8_t> WriteObject(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(kTransferNeedsInstanceIdRemapping);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

bool BuildAssetBundleSerializedFile(const AssetBundleWriterOptions& options, std::vector<uint8_t>& out,
                                    std::string& error)
{
    GameObject* cube = CreateGameObject("Cube", "Transform", nullptr);
    PreloadData* level =
        static_cast<PreloadData*>(ProduceObject(PreloadData::kClassId, 0, static_cast<MemoryLabel>(kWriterBaseObjectLabel), kCreateObjectDefault));
    AssetBundle* bundle =
        static_cast<AssetBundle*>(ProduceObject(AssetBundle::kClassId, 0, static_cast<MemoryLabel>(kWriterBaseObjectLabel), kCreateObjectDefault));
    if (cube == nullptr || level == nullptr || bundle == nullptr || cube->GetComponentCount() < 1)
    {
        error = "the engine's classes are not set up";
        if (cube != nullptr)
            DestroyObjectImmediately(cube);
        DestroyObjectNoChecks(level);
        DestroyObjectNoChecks(bundle);
        return false;
    }
    Object* transform = cube->GetComponentAtIndex(0);
    level->SetName("Level");
    level->m_Assets.push_back(PPtr<Object>(cube));
    bundle->SetName("demo");
    // The runs below index this table: the cube's run, start 0 and size 2, covers cube and
    // transform; the level's, start 2 and size 1, covers only the level. Reordering the table
    // means changing those numbers.
    bundle->m_PreloadTable = {PPtr<Object>(cube), PPtr<Object>(transform), PPtr<Object>(level)};
    AssetInfo cubeInfo;
    cubeInfo.preloadIndex = 0;
    cubeInfo.preloadSize = 2;
    cubeInfo.asset = PPtr<Object>(cube);
    AssetInfo levelInfo;
    levelInfo.preloadIndex = 2;
    levelInfo.preloadSize = 1;
    levelInfo.asset = PPtr<Object>(level);
    bundle->m_Container.entries = {{"cube", cubeInfo}, {"level", levelInfo}, {"Upper", levelInfo}};
    // Order is by key bytes, so the capital puts "Upper" first, then "cube" and "level".
    // GetContainerRange lowers the requested name, so it doesn't match the "Upper" key.
    bundle->SortContainer();
    bundle->m_MainAsset = cubeInfo;
    for (const auto& script : options.scripts)
    {
        AssetBundleScriptInfo info;
        info.className = script.className;
        info.nameSpace = script.nameSpace;
        info.assemblyName = script.assemblyName;
        info.hash = script.hash;
        bundle->m_ScriptCompatibility.push_back(info);
    }
    // Hashes and the runtime number are stored as the caller gave them, so a bundle can be built
    // that disagrees with the running engine.
    bundle->m_ClassCompatibility.entries = options.classHashes;
    bundle->m_RuntimeCompatibility = options.runtimeCompatibility;

    BundleWritingManager manager;
    // Path identifier 1 is the bundle object; without it the file starts at 2 with the cube
    // so neither 1 nor 2 holds an AssetBundle.
    const int32_t first = options.includeBundleObject ? 1 : 2;
    manager.pathIds[bundle->GetInstanceID()] = 1;
    // With the bundle object, cube, transform and level get 2, 3 and 4; without it, 3, 4 and 5.
    // The AddObject calls below must use the same numbers.
    manager.pathIds[cube->GetInstanceID()] = first + 1;
    manager.pathIds[transform->GetInstanceID()] = first + 2;
    manager.pathIds[level->GetInstanceID()] = first + 3;

    IPersistentManager* previous = GetPersistentManagerPtr();
    SetPersistentManager(&manager);
    SerializedFileWriter writer;
    if (options.includeBundleObject)
        writer.AddObject(1, AssetBundle::kClassId, WriteObject(*bundle));
    writer.AddObject(first + 1, cube->GetClassIdOfInstance(), WriteObject(*cube));
    writer.AddObject(first + 2, transform->GetClassIdOfInstance(), WriteObject(*transform));
    writer.AddObject(first + 3, PreloadData::kClassId, WriteObject(*level));
    // The manager is a local, so the global pointer must be put back before this function returns.
    SetPersistentManager(previous);
    const bool ok = writer.Write(out);
    if (!ok)
        error = "the serialized file cannot be written";
    // The objects are destroyed whether or not the write succeeded; their bytes are already in the
    // writer's output.
    DestroyObjectNoChecks(bundle);
    DestroyObjectNoChecks(level);
    DestroyObjectImmediately(cube);
    return ok;
}

bool BuildAssetBundle(const AssetBundleWriterOptions& options, std::vector<uint8_t>& out, std::string& error)
{
    WebStreamWriterFile main;
    main.name = options.mainFileName;
    if (!BuildAssetBundleSerializedFile(options, main.bytes, error))
        return false;
    // The serialized file must stay first, since a bundle is opened through its container's first
    // file. The extra files keep the caller's order.
    std::vector<WebStreamWriterFile> files{main};
    files.insert(files.end(), options.extraFiles.begin(), options.extraFiles.end());
    return BuildWebStreamContainer(files, options.container, out, error);
}
