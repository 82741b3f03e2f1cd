/*
 * Resolves an identifier among loaded objects first, then through the persistent manager; zero
 * gives null.
 */
#include "Runtime/Objects/PPtr.h"

Object* PPtrResolve(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectByInstanceId(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}
