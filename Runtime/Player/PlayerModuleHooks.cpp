/*
 * Holds the two hook tables, whose slots start out null, and reads three of the slots with a
 * fallback for when none is installed.
 */
#include "Runtime/Player/PlayerModuleHooks.h"

#include "Runtime/Objects/Object.h"

namespace
{
PlayerLoopModuleHooks g_LoopHooks;
EngineModuleHooks g_EngineHooks;
}

PlayerLoopModuleHooks& GetPlayerLoopModuleHooks()
{
    return g_LoopHooks;
}

EngineModuleHooks& GetEngineModuleHooks()
{
    return g_EngineHooks;
}

bool IsGfxDeviceCreated()
{
    return g_EngineHooks.isGfxDeviceCreated != nullptr && g_EngineHooks.isGfxDeviceCreated();
}

bool GfxDeviceIsValidState()
{
    return g_EngineHooks.gfxIsValidState == nullptr || g_EngineHooks.gfxIsValidState();
}

// The slot is read at each call, so the route changes once it is filled.
void DestroyObjectWithRules(Object* object)
{
    if (object == nullptr)
        return;
    if (g_EngineHooks.destroyObjectImmediately)
        g_EngineHooks.destroyObjectImmediately(object);
    else
        DestroyObjectNoChecks(object);
}
