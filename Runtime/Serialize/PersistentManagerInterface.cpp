/*
 * Keeps the one installed manager pointer and forwards reference conversions to it, so reference
 * transfers need no knowledge of the concrete manager.
 */
#include "Runtime/Serialize/PersistentManagerInterface.h"

#include "base/Logging.h"

namespace
{
IPersistentManager* g_InstalledPersistentManager = nullptr;

void ReportMissingPersistentManager()
{
    ErrorString("Object references in file form need the persistent manager, which is not installed");
}
}

void SetPersistentManager(IPersistentManager* manager)
{
    g_InstalledPersistentManager = manager;
}

IPersistentManager* GetPersistentManagerPtr()
{
    return g_InstalledPersistentManager;
}

int32_t LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID)
{
    if (g_InstalledPersistentManager == nullptr)
    {
        ReportMissingPersistentManager();
        return 0;
    }
    return g_InstalledPersistentManager->LocalIdentifierToInstanceId(fileID, pathID);
}

void InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    // Cleared before the early returns, so identifier 0 and a missing manager both come out as the
    // pair (0, 0), meaning no object.
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return;
    if (g_InstalledPersistentManager == nullptr)
    {
        ReportMissingPersistentManager();
        return;
    }
    if (!g_InstalledPersistentManager->InstanceIdToLocalIdentifier(instanceID, fileID, pathID))
    {
        // Whatever a failed conversion left in the outputs is wiped, so callers get a full key or
        // none.
        fileID = 0;
        pathID = 0;
    }
}
