// libFuzzer target for the serialized-file reader: the input is one file in memory; it is
// opened, and every object it lists is produced and read through the persistent manager.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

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
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    BuildMessageDispatchTables();
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The set-up is global to the process and runs for the first input only.
    static const bool initialized = Initialize();
    (void)initialized;
    // A private copy, since the input is const and the blocks are passed as writable pointers.
    // Declared before the manager, it is destroyed after it, so the blocks stay valid for the
    // manager's whole life.
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    // The last block may be shorter than the others; the byte count passed to the manager marks
    // the true end.
    for (size_t at = 0; at < bytes.size(); at += kSerializedFileMemoryBlockSize)
        blocks.push_back(bytes.data() + at);
    if (blocks.empty())
        return 0;
    PathNamePersistentManager manager(0, 2);
    SetPersistentManager(&manager);
    if (manager.AddSerializedFileFromMemory("fuzz.assets", blocks.data(), 0, bytes.size()))
    {
        SerializedFile* file = manager.GetSerializedFileForPath("fuzz.assets");
        std::vector<int32_t> pathIDs;
        if (file != nullptr)
            file->ListLoadableObjectIds(pathIDs);
        for (int32_t pathID : pathIDs)
        {
            // Each object is destroyed before the next is read, so they do not pile up over many
            // inputs.
            if (Object* object = manager.ReadObject(manager.GetInstanceIdForPath("fuzz.assets", pathID)))
                DestroyObjectNoChecks(object);
        }
    }
    // The manager is a local, so the global pointer is cleared before it goes out of scope.
    SetPersistentManager(nullptr);
    return 0;
}
