/*
 * Carries a load from request to finished scene in two steps: Perform reads objects on the loading
 * side, and IntegrateMainThread brings them into the running player. Requests are created with one
 * reference and queued at the preload manager. Reading a level takes the progress to 0.9, and
 * integration sets 1 and then the done flag; a load without a level path finishes in Perform. A
 * waiting script's callback is either fired or cancelled, and its user data is cleaned up in both
 * cases.
 */
#include "Runtime/Player/AsyncOperation.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"

namespace
{
enum { kLabelDynamicArray = 58 };
}

// The count starts at 1 for the creator, who gives that reference back with Release.
AsyncOperation::AsyncOperation() : m_RefCount(1)
{
}

AsyncOperation::~AsyncOperation()
{
}

bool AsyncOperation::IsDone() const
{
    return m_Done.load();
}

float AsyncOperation::GetProgress() const
{
    return m_Progress;
}

void AsyncOperation::Retain()
{
    m_RefCount.fetch_add(1);
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference; going
    // from 2 to 1 returns 2 and deletes nothing. Being one atomic step, it lets a single thread
    // see the 1.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(Callback callback, Cleanup cleanup, void* userData, int32_t ownerInstanceID)
{
    m_Callback = callback;
    m_Cleanup = cleanup;
    m_UserData = userData;
    // The owner is kept as an instance id, not a pointer, so an owner destroyed in the meantime is
    // noticed when the callback is due.
    m_CallbackOwner = ownerInstanceID;
}

void AsyncOperation::FireCompletion()
{
    // A null callback means nothing is pending, so a second call, or one after CancelCompletion,
    // cannot clean up the same user data twice.
    if (m_Callback == nullptr)
        return;
    if (Object* owner = FindObjectByInstanceId(m_CallbackOwner))
        m_Callback(owner, m_UserData);
    // Runs even when the owner is gone, since the user data must be released either way.
    if (m_Cleanup)
        m_Cleanup(m_UserData);
    m_Callback = nullptr;
    m_Cleanup = nullptr;
}

void AsyncOperation::CancelCompletion()
{
    if (m_Callback == nullptr)
        return;
    if (m_Cleanup)
        m_Cleanup(m_UserData);
    m_Callback = nullptr;
    m_Cleanup = nullptr;
}

// A thread that sees IsDone return true also sees the writes made before this call. Progress is a
// plain float, so set it first.
void AsyncOperation::SetDone()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_Done.store(true);
}

PreloadLevelOperation::PreloadLevelOperation() : m_AwakeQueue(kLabelDynamicArray)
{
}

PreloadLevelOperation* PreloadLevelOperation::Create(const std::string& levelPath, const std::string& sharedAssetsPath,
                                                     int levelIndex, int loadMode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_SharedAssetsPath = sharedAssetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadMode = loadMode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    return operation;
}

PreloadLevelOperation* PreloadLevelOperation::CreateCompleted()
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->SetProgress(1.0f);
    operation->SetDone();
    return operation;
}

// The procedural textures the loaded objects queued, counted into the load's progress.
static void WaitForProceduralTextures(PlayerLoadProgress& progress)
{
    if (auto wait = GetEngineModuleHooks().proctexWaitUntilProcessed)
        wait(progress.destination, progress.scale, &progress.total, &progress.done);
}

void PreloadLevelOperation::Perform()
{
    PlayerLoadProgress progress;
    CallHook(GetEngineModuleHooks().proctexBeginLoad);
    if (!m_SharedAssetsPath.empty())
    {
        // Object 1 of the shared-assets file supplies the preload entries if it is a PreloadData.
        // If it cannot be loaded or is of another class, the cast gives null and the list stays as
        // it was.
        const int32_t id = PersistenceGetInstanceIdForPath(m_SharedAssetsPath, 1);
        Object* object = FindObjectByInstanceId(id);
        if (object == nullptr)
            object = PersistenceLoadObjectFromAnyThread(id);
        if (PreloadData* preload = dynamic_cast<PreloadData*>(object))
        {
            for (const PPtr<Object>& asset : preload->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
        }
    }

    std::vector<int32_t> taken;
    // The level's objects are listed before the total is computed, so they count towards the
    // progress from the start.
    if (!m_LevelPath.empty())
        PersistenceListLevelObjects(m_LevelPath, m_LoadMode, taken);

    progress.destination = GetProgressField();
    // The scale leaves the last tenth for the main thread. With 30 preload entries and 70 level
    // objects the total is 100.
    progress.scale = 0.9f;
    progress.total = static_cast<float>(m_PreloadList.size() + taken.size());
    PersistenceLoadObjectsThreaded(m_PreloadList, &progress);

    if (!m_LevelPath.empty())
    {
        if (!m_SharedAssetsPath.empty())
            PersistenceLoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, &progress);
        PersistenceWaitForIntegration();
        PersistenceLoadFileCompletelyThreaded(m_LevelPath, &taken, &progress);
        // The queue is kept in the operation, which is how the level's objects reach
        // IntegrateMainThread.
        PersistenceExtractAwakeQueue(m_AwakeQueue);
        WaitForProceduralTextures(progress);
        SetProgress(0.9f);
    }
    else
    {
        // Without a level path HasIntegrateMainThread is false, so the load waits for integration
        // here and marks itself done.
        PersistenceWaitForIntegration();
        WaitForProceduralTextures(progress);
        SetProgress(1.0f);
        SetDone();
    }
}

void PreloadLevelOperation::IntegrateMainThread()
{
    CallHook(GetEngineModuleHooks().textureUploadStep);
    if (!m_LevelPath.empty())
    {
        switch (m_LoadMode)
        {
        case kLoadLevelSingle: PlayerLoadLevel(m_LevelIndex, m_LevelPath, m_AwakeQueue); break;
        case kLoadLevelAdditive: IntegrateAdditiveLevel(m_LevelPath, m_AwakeQueue); break;
        case kLoadMainData: IntegrateMainData(m_AwakeQueue); break;
        // A mode that activates no level, such as kLoadPreloadOnly, just integrates what was read.
        default: PersistenceIntegrateAllThreadedObjects(); break;
        }
    }
    else
    {
        PersistenceIntegrateAllThreadedObjects();
    }
    // A script can hold the operation long after the load, so its lists are emptied now and not at
    // deletion.
    m_PreloadList.clear();
    m_PreloadList.shrink_to_fit();
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
    SetDone();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    CollectUnusedAssets(true);
    SetProgress(1.0f);
    SetDone();
}

namespace ApplicationImpl
{
PreloadLevelOperation* LoadLevelAsync(const std::string& levelPath, const std::string& sharedAssetsPath,
                                      int levelIndex, int loadMode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation =
        PreloadLevelOperation::Create(levelPath, sharedAssetsPath, levelIndex, loadMode, mustCompleteNextFrame);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

AsyncOperation* LoadLevelAsyncByName(const std::string& name, int index, bool additive, bool mustCompleteNextFrame)
{
    std::string levelPath;
    std::string sharedAssetsPath;
    int resolvedIndex = -1;
    // Nothing has been created yet when the level cannot be resolved, so there is nothing to
    // release.
    if (!ResolveLevelFiles(name, index, levelPath, sharedAssetsPath, resolvedIndex))
        return nullptr;
    return LoadLevelAsync(levelPath, sharedAssetsPath, resolvedIndex, additive ? kLoadLevelAdditive : kLoadLevelSingle,
                          mustCompleteNextFrame);
}
}

namespace ResourcesImpl
{
AsyncOperation* UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
}

namespace
{
std::mutex g_WrappedOperationsMutex;
// Holds bare pointers and adds no reference. As a set, it lists an operation once however often it
// is inserted, and one erase removes it.
std::unordered_set<const AsyncOperation*> g_WrappedOperations;
} // namespace

void ListWrappedOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_WrappedOperationsMutex);
    g_WrappedOperations.insert(operation);
}

void UnlistWrappedOperation(AsyncOperation* operation)
{
    std::lock_guard<std::mutex> lock(g_WrappedOperationsMutex);
    // Erasing compares the pointer without following it, so null or an operation that was never
    // listed changes nothing.
    g_WrappedOperations.erase(operation);
}
