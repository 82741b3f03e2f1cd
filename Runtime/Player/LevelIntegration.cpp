/*
 * Closes a level load on the main thread, once the loaded objects sit in a LoadAwakeQueue. The
 * three Integrate functions share one path: register the queue's instance ids, let
 * FinishLevelIntegration release the file and wake the queue, then bring world-wide state up to
 * date or merge lightmaps. DestroyWorld is the separate step that must come before IntegrateLevel,
 * because nothing in IntegrateLevel removes the old game objects. The lightmap merge works through
 * a table of hooks that other modules fill in, and it reads the queue's buckets after they were
 * woken, so the queue must still list its items then.
 */
#include "Runtime/Player/LevelIntegration.h"

#include <algorithm>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "base/Logging.h"

namespace
{
enum
{
    kIntegrationGameObjectClass = 1,
    kIntegrationLevelGameManagerClass = 3,
    kRendererClass = 25,
    kIntegrationMovraBehaviourClass = 114,
    kIntegrationLightmapSettingsClass = 157,
    // The same bit as kPlayerDontUnloadHideFlag in Player.cpp. PlayerLoadLevel sets it on objects
    // to carry over and DestroyWorld tests it, so the two values must stay equal.
    kIntegrationDontUnloadHideFlag = 4,
    kPhysicsAfterLoadMode = 0,
    kAfterLevelLoadedCallbacks = 0,
    kWorldUnloadedCallbacks = 2,
    kAfterLevelLoadDelayedCalls = 16,
    kNoLightmap = 254,
};

// Indexed by the mode number. LightmapsModeName checks against a fixed 4, so a new name needs that
// bound raised as well.
const char* const kLightmapsModeNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};

LightmapMergeHooks g_LightmapHooks;

// A mode outside 0 to 3 gives an empty string, so the warning text can be built from any value.
const char* LightmapsModeName(int mode)
{
    return mode >= 0 && mode < 4 ? kLightmapsModeNames[mode] : "";
}

void RunGlobalCallbacks(int list)
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (hooks.runGlobalCallbackList)
        hooks.runGlobalCallbackList(list);
}

void DelayedCallUpdate(int mask)
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (hooks.delayedCallUpdate)
        hooks.delayedCallUpdate(mask);
}

void PhysicsAfterLoad()
{
    if (Object* physics = GetManagerFromTable(kPhysicsManager))
        physics->OnAfterLoad(kPhysicsAfterLoadMode);
}

void ApplyQualityLevel()
{
    if (QualitySettings* quality = GetQualitySettings())
        quality->ApplySettings(-1, false);
}

// Moves the loaded level's lightmap indices past those already in use. With 3 current lightmaps, a
// loaded renderer's index 0 becomes 3 and index 1 becomes 4. Renderers are changed directly, while
// terrain behaviours are sent a message carrying the shift and have to apply it themselves.
void ShiftLoadedLightmapIndices(LoadAwakeQueue& queue, int shift)
{
    if (shift == 0)
        return;
    const LightmapMergeHooks& hooks = g_LightmapHooks;
    if (hooks.rendererLightmapIndex && hooks.setRendererLightmapIndex)
    {
        for (const LoadAwakeQueue::Item& item : queue.GetBucket(4))
        {
            Object* object = FindObjectByInstanceId(item.instanceID);
            if (object == nullptr || !IsDerivedFrom(object->GetClassID(), kRendererClass))
                continue;
            const int index = hooks.rendererLightmapIndex(object);
            // Only 0 to 253 are real indices here. Negative values, 254 and anything above are
            // left as they are, since adding the shift would turn a special value into a different
            // one.
            if (index >= 0 && index < kNoLightmap)
                hooks.setRendererLightmapIndex(object, index + shift);
        }
    }
    const int terrain = hooks.terrainScriptInstanceId ? hooks.terrainScriptInstanceId() : 0;
    if (terrain == 0 || hooks.behaviourScriptInstanceId == nullptr)
        return;
    for (const LoadAwakeQueue::Item& item : queue.GetBucket(7))
    {
        Object* object = FindObjectByInstanceId(item.instanceID);
        // The class must match exactly, unlike the renderer test above, which also accepts derived
        // classes.
        if (object == nullptr || object->GetClassID() != kIntegrationMovraBehaviourClass)
            continue;
        if (hooks.behaviourScriptInstanceId(object) != terrain)
            continue;
        MessageData data = MessageData::Int(shift);
        SendMessageToObject(object, kShiftLightmapIndex, data);
    }
}
}

LightmapMergeHooks& GetLightmapMergeHooks()
{
    return g_LightmapHooks;
}

// Destroys the non-persistent game objects that lack the keep flag, then the level managers, then
// runs the world-unloaded callbacks. Ids are gathered first and each is looked up again before
// use, because destroying one object can take others in the list with it and a stored pointer
// would then dangle.
void DestroyWorld()
{
    const uint64_t start = GetHostTicks();
    const EngineModuleHooks& hooks = GetEngineModuleHooks();

    std::vector<Object*> gameObjects;
    FindAllObjectsOfClass(kIntegrationGameObjectClass, &gameObjects, false);
    std::vector<int32_t> ids;
    for (Object* object : gameObjects)
    {
        if ((object->GetHideFlags() & kIntegrationDontUnloadHideFlag) == 0 && !object->IsPersistent())
            ids.push_back(object->GetInstanceID());
    }
    // Roots first: destroying a root takes its whole hierarchy with it.
    for (int32_t id : ids)
    {
        Object* object = FindObjectByInstanceId(id);
        if (object == nullptr || object->GetClassID() != kIntegrationGameObjectClass)
            continue;
        // Without the hook each object counts as a root. The second pass then finds only what the
        // first one left alive.
        const bool hasParent = hooks.gameObjectHasParent != nullptr && hooks.gameObjectHasParent(object);
        if (!hasParent)
            DestroyObjectWithRules(object);
    }
    // Then what is left, such as children of kept or persistent parents.
    if (!ids.empty())
    {
        for (int32_t id : ids)
        {
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectWithRules(object);
        }
    }

    std::vector<int32_t> levelManagers;
    CollectLevelManagerIds(levelManagers);
    for (int32_t id : levelManagers)
    {
        if (Object* manager = FindObjectByInstanceId(id))
            DestroyObjectWithRules(manager);
    }
    RunGlobalCallbacks(kWorldUnloadedCallbacks);

    // Ticks are nanoseconds: 2500000 of them become 0.0025 seconds and then 2.5 ms.
    const float elapsed = static_cast<float>(static_cast<double>(GetHostTicks() - start) * 1e-9) * 1000.0f;
    ConsolePrintf("UnloadTime: %f ms\n", elapsed);
}

// The file is released before the objects wake, so waking has to work from the queue alone. A
// streamed file stays loaded.
void FinishLevelIntegration(const std::string& path, LoadAwakeQueue& queue)
{
    if (!PersistenceIsStreamedFile(path))
        PersistenceUnloadSerializedFile(path);
    PersistenceAwakeExtractedQueue(queue);
}

// Runs after the new level's objects are awake. The particle calls repeat the order used in
// PlayerLoop: begin, end, emitters and job sync are followed by the pending renderer updates.
void AfterLevelLoad()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    CollectUnusedAssets(true);
    CallHook(hooks.textMeshFlush);
    // The new scene's cameras ask for their own temporaries: none of the old ones is kept.
    if (hooks.renderTexturePoolGarbageCollect)
        hooks.renderTexturePoolGarbageCollect(0);
    CallHook(hooks.gfxInvalidateState);
    CallHook(hooks.collectManagedGarbage);
    CallHook(hooks.particlesBeginUpdateAll);
    CallHook(hooks.particlesEndUpdateAll);
    CallHook(hooks.particleEmittersUpdateAll);
    CallHook(hooks.particlesSyncJobs);
    CallHook(hooks.rendererPendingSceneUpdates);
    PhysicsAfterLoad();
    DelayedCallUpdate(kAfterLevelLoadDelayedCalls);
    ApplyQualityLevel();
}

void IntegrateLevel(const std::string& path, LoadAwakeQueue& queue)
{
    PersistenceRegisterInstanceIds(queue);
    AwakeLoadedManagers(queue);
    FinishLevelIntegration(path, queue);
    AfterLevelLoad();
}

// Adds to the current world, so neither the loaded managers are woken as replacements nor
// AfterLevelLoad run. The merge comes last because it looks up the registered objects by id.
void IntegrateAdditiveLevel(const std::string& path, LoadAwakeQueue& queue)
{
    PersistenceRegisterInstanceIds(queue);
    FinishLevelIntegration(path, queue);
    MergeLoadedLightmapSettings(queue);
}

void MergeLoadedLightmapSettings(LoadAwakeQueue& queue)
{
    const LightmapMergeHooks& hooks = g_LightmapHooks;
    for (const LoadAwakeQueue::Item& item : queue.GetBucket(0))
    {
        Object* loaded = FindObjectByInstanceId(item.instanceID);
        if (loaded == nullptr || !IsDerivedFrom(loaded->GetClassID(), kIntegrationLightmapSettingsClass))
            continue;
        Object* current = GetManagerFromTable(kLightmapSettings);
        const int loadedCount = hooks.lightmapCount ? hooks.lightmapCount(loaded) : 0;
        // Nothing is shifted when the loaded settings hold no lightmaps or are themselves the
        // registered manager.
        if (loadedCount > 0 && current != nullptr && current != loaded)
        {
            const int currentMode = hooks.lightmapsMode ? hooks.lightmapsMode(current) : 0;
            const int loadedMode = hooks.lightmapsMode ? hooks.lightmapsMode(loaded) : 0;
            if (currentMode != loadedMode)
            {
                WarningString(FormatString("The loaded level has a different lightmaps mode than the current one. "
                                           "Current: %s. Loaded: %s. Will use: %s.",
                                           LightmapsModeName(currentMode), LightmapsModeName(loadedMode),
                                           LightmapsModeName(currentMode)));
            }
            // The current count must be read before the append. With 3 current and 2 loaded
            // lightmaps, reading it afterwards would shift by 5 instead of 3.
            ShiftLoadedLightmapIndices(queue, hooks.lightmapCount ? hooks.lightmapCount(current) : 0);
            if (hooks.appendLightmaps)
                hooks.appendLightmaps(current, loaded);
        }
        // The loaded settings go only after their lightmaps were handed over, and stay when they
        // are the registered manager.
        if (loaded != current)
            DestroyObjectWithRules(loaded);
        // Only the first settings object is merged, and the bucket is not walked further after the
        // destroy.
        break;
    }
}

void IntegrateMainData(LoadAwakeQueue& queue)
{
    // The old level managers go first, so that those from the queue can take their place when
    // woken.
    DestroyLevelManagers();
    PersistenceRegisterInstanceIds(queue);
    AwakeLoadedManagers(queue);
    FinishLevelIntegration("mainData", queue);
    PhysicsAfterLoad();
    DelayedCallUpdate(kAfterLevelLoadDelayedCalls);
    ApplyQualityLevel();
}
