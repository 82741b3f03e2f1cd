/*
 * Fills the player's table of hooks, so that the player loop can drive the renderer scene, the
 * cameras and the level-of-detail settings through function pointers. It has to run before the
 * player first uses these entries.
 */
#include "Runtime/Camera/RenderingPlayerHooks.h"

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModuleHooks.h"

void InstallRenderingPlayerHooks()
{
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.runGlobalCallbackList = &RunGlobalCallbackList;
    hooks.runModuleClassRegistration = &RunModuleClassRegistration;
    // The lambdas capture nothing and look up their manager when the hook runs, so installing them
    // does not touch the scene or the managers.
    hooks.rendererVisibilityPass = [] { GetRendererScene().NotifyBecameInvisible(); };
    hooks.rendererPendingSceneUpdates = &RenderManager::UpdateAllRenderers;
    hooks.renderOffscreenCameras = [] { GetRenderManager().RenderOffscreenCameras(); };
    hooks.renderCameras = [] { GetRenderManager().RenderCameras(); };
    hooks.rendererEndOfFramePass = [] { GetRendererScene().ClearIntermediateRenderers(); };
    // Passes both values on together: the bias first, then the maximum level.
    hooks.setLODGroupSettings = [](float bias, int maximumLevel) {
        LODGroupManager& lods = GetLODGroupManager();
        lods.SetLODBias(bias);
        lods.SetMaximumLODLevel(maximumLevel);
    };
    // A device's plugin event goes to the render plugins' event callbacks.
    SetPluginRenderCallback(&IssuePluginEventToPlugins);
}
