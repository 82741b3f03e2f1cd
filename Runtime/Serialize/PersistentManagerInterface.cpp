#include "Runtime/Serialize/PersistentManagerInterface.h"

#include "Runtime/Core/Logging.h"

namespace
{
IPersistentManager* g_PersistentManager = nullptr;

void ReportMissingPersistentManager()
{
    ErrorString("Object references in file form need the persistent manager, which is not installed");
}
}

void SetPersistentManager(IPersistentManager* manager)
{
    g_PersistentManager = manager;
}

IPersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

int32_t LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID)
{
    if (g_PersistentManager == nullptr)
    {
        ReportMissingPersistentManager();
        return 0;
    }
    return g_PersistentManager->LocalIdentifierToInstanceId(fileID, pathID);
}

void InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return;
    if (g_PersistentManager == nullptr)
    {
        ReportMissingPersistentManager();
        return;
    }
    if (!g_PersistentManager->InstanceIdToLocalIdentifier(instanceID, fileID, pathID))
    {
        fileID = 0;
        pathID = 0;
    }
}
