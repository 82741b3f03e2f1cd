#pragma once
// The main-thread end of a level load: a single level replaces the world, an additive
// level joins it (merging its lightmaps), "mainData" starts it; each registers the
// loaded objects, wakes them in bucket order, closes the level's file and re-applies
// the world-wide state (unused assets, render textures, particles, physics, delayed
// calls, the quality level).
#include <string>

class LoadAwakeQueue;

void DestroyWorld();
void IntegrateLevel(const std::string& path, LoadAwakeQueue& queue);
void IntegrateAdditiveLevel(const std::string& path, LoadAwakeQueue& queue);
void IntegrateMainData(LoadAwakeQueue& queue);
void FinishLevelIntegration(const std::string& path, LoadAwakeQueue& queue);
void AfterLevelLoad();
void MergeLoadedLightmapSettings(LoadAwakeQueue& queue);

// What additive loads need of the lightmap settings and renderers, installed by their
// modules: the settings' by InstallTexturePlayerHooks, the renderers' by InstallCameraRendering,
// the scripts' by the shell glue's scripting start-up. Without them the merge only destroys the
// loaded settings.
struct LightmapMergeHooks
{
    int (*lightmapCount)(class Object* settings) = nullptr;
    int (*lightmapsMode)(class Object* settings) = nullptr;
    void (*appendLightmaps)(class Object* current, class Object* loaded) = nullptr;
    int (*rendererLightmapIndex)(class Object* renderer) = nullptr;
    void (*setRendererLightmapIndex)(class Object* renderer, int index) = nullptr;
    // Instance identifier of the built-in "Terrain" script, 0 when absent.
    int (*terrainScriptInstanceId)() = nullptr;
    // The script of a behaviour, 0 when none.
    int (*behaviourScriptInstanceId)(class Object* behaviour) = nullptr;
};
LightmapMergeHooks& GetLightmapMergeHooks();
