#include "Runtime/Camera/RenderingPlayerHooks.h"

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Player/PlayerModuleHooks.h"

void InstallRenderingPlayerHooks()
{
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.runGlobalCallbackList = &RunGlobalCallbackList;
    hooks.runModuleClassRegistration = &RunModuleClassRegistration;
}
