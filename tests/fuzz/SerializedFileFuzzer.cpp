// Serialized-file reader: the input is one file in memory, loaded the two ways the player
// loads files. As an asset file, every object it lists is read on the main thread (checked
// and woken as on load); as a level, its objects are read in one pass with preallocated
// identifiers, then registered and woken from the awake queue. Each time everything then goes
// the way the player lets go of it: the objects are deleted together, as the unused-asset
// collection does, and the file is unloaded through the persistent manager.
#include <cstdarg>
#include <set>
#include <vector>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "base/Logging.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}

bool Initialize()
{
    SetConsoleOutputHook(Quiet);
    InitializeObjectSystem();
    // Meshes have code of their own: their records are read, checked and cut as the player does.
    RegisterMeshClass();
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    BuildMessageDispatchTables();
    return true;
}

const char kPath[] = "fuzz.assets";

void DeleteLoaded(PersistentManager& manager, const std::vector<int32_t>& extra)
{
    std::set<int32_t> loaded(extra.begin(), extra.end());
    manager.CollectLoadedInstanceIdsOfFile(kPath, loaded);
    LockObjectMap();
    for (int32_t id : loaded)
    {
        if (Object* object = FindObjectByInstanceIdLocked(id))
            Object::DeleteRaw(object);
    }
    UnlockObjectMap();
    manager.UnloadSerializedFile(kPath);
}

// The manager keeps the block table of a file in memory: it must outlive the file.
bool AddFile(PersistentManager& manager, std::vector<uint8_t*>& blocks, size_t size, std::vector<int32_t>& pathIDs)
{
    if (!manager.AddSerializedFileFromMemory(kPath, blocks.data(), 0, size))
        return false;
    pathIDs.clear();
    if (SerializedFile* file = manager.GetSerializedFileForPath(kPath))
        file->ListLoadableObjectIds(pathIDs);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += kSerializedFileMemoryBlockSize)
        blocks.push_back(bytes.data() + at);
    std::vector<int32_t> pathIDs;

    PathNamePersistentManager manager(0, 2);
    SetPersistentManager(&manager);
    // As an asset file.
    if (AddFile(manager, blocks, bytes.size(), pathIDs))
    {
        for (int32_t pathID : pathIDs)
            manager.ReadObject(manager.GetInstanceIdForPath(kPath, pathID));
        DeleteLoaded(manager, {});
    }
    // As a level.
    if (AddFile(manager, blocks, bytes.size(), pathIDs) && !pathIDs.empty())
    {
        std::vector<int32_t> ids(pathIDs.size(), 0);
        manager.LoadFileCompletelyThreaded(kPath, pathIDs.data(), ids.data(), static_cast<int>(pathIDs.size()), true,
                                           nullptr);
        LoadAwakeQueue queue(MEMORY_LABEL_TEMP_THREAD);
        manager.ExtractAwakeQueue(queue);
        queue.RegisterInstanceIds();
        queue.AwakeByInstanceId(3);
        queue.Clear();
        DeleteLoaded(manager, ids);
    }
    SetPersistentManager(nullptr);
    return 0;
}
