/*
 * Forwards the player's loading work to one persistent manager, which most functions look up
 * afresh at each call, so that without a manager they do nothing or give a neutral answer. The two
 * threaded loads lend the manager a progress record of its own type through ProgressScope and copy
 * the counts back afterwards. Awake queues pass through by reference: one call has the manager
 * fill the queue, a later one has it awaken the contents.
 */
#include "Runtime/Player/PlayerPersistence.h"

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
enum
{
    kPersistenceLevelGameManagerClass = 3,
    kGlobalGameManagerClass = 6,
    kPersistenceLightmapSettingsClass = 157,
    kAdditiveLoadMode = 1,
};

// The load progress of the persistent manager, mirrored into the player's record.
class ProgressScope
{
public:
    // Copies the counts in as well as the destination, so a load continues from what earlier loads
    // left in the same record. By the header's formula, scale 0.5 with 4 done of 10 gives 0.2.
    explicit ProgressScope(PlayerLoadProgress* progress) : m_Progress(progress)
    {
        if (progress)
        {
            m_Record.destination = progress->destination;
            m_Record.scale = progress->scale;
            m_Record.total = progress->total;
            m_Record.done = progress->done;
        }
    }
    // The counts reach the caller's record only here, when the load call has returned; until then
    // the caller's total and done keep their old values. The destination pointer is shared, so a
    // write through it shows at once.
    ~ProgressScope()
    {
        if (m_Progress)
        {
            m_Progress->total = m_Record.total;
            m_Progress->done = m_Record.done;
        }
    }
    // A caller without a record gives the manager null, not an empty record. The pointer refers
    // into this scope, so it must not be kept beyond it.
    LoadProgress* Get() { return m_Progress ? &m_Record : nullptr; }

private:
    PlayerLoadProgress* m_Progress;
    LoadProgress m_Record;
};
}

// Success is judged by looking the manager up after creation.
bool CreatePlayerPersistentManager()
{
    CreatePersistentManager();
    return GetPersistentManagerIfExists() != nullptr;
}

void DestroyPlayerPersistentManager()
{
    DestroyPersistentManager();
}

bool IsPlayerPersistentManagerCreated()
{
    return GetPersistentManagerIfExists() != nullptr;
}

void PersistenceSetPathRemap(const std::string& path, const std::string& target)
{
    GetPersistentManager().SetPathRemap(path, target);
}

bool PersistenceIsStreamedFile(const std::string& path)
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    return manager != nullptr && manager->IsStreamedFile(path);
}

bool PersistenceIsFileRefused(const std::string& path)
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    return manager != nullptr && manager->IsFileRefused(path);
}

// Answers 0 without a manager, which PersistenceLoadObjectFromAnyThread takes as no object, so the
// result can be passed on unchecked.
int32_t PersistenceGetInstanceIdForPath(const std::string& path, int32_t pathID)
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    return manager != nullptr ? manager->GetInstanceIdForPath(path, pathID) : 0;
}

Object* PersistenceLoadObjectFromAnyThread(int32_t instanceID)
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    return manager != nullptr && instanceID != 0 ? manager->LoadObjectFromAnyThread(instanceID) : nullptr;
}

// Appends to pathIDs without clearing it, so a caller that reuses the vector must empty it first.
// False means no manager or no file; a file in which nothing qualifies still gives true.
bool PersistenceListLevelObjects(const std::string& path, int loadMode, std::vector<int32_t>& pathIDs)
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    if (manager == nullptr)
        return false;
    // The lock spans the file lookup and every query on the file. Both outcomes run down to the
    // one Unlock, so an early return added in between would leave the manager locked.
    manager->Lock();
    SerializedFile* file = manager->GetSerializedFileForPath(path);
    if (file != nullptr)
    {
        std::vector<int32_t> all;
        file->ListLoadableObjectIds(all);
        for (int32_t pathID : all)
        {
            const int classId = file->ClassIdOfObject(pathID);
            // This test comes first and ignores the mode, so a global manager is dropped even in a
            // full load.
            if (IsDerivedFrom(classId, kGlobalGameManagerClass))
                continue;
            // With loadMode 1, a class derived from 3 is skipped but 157 passes; with any other
            // mode both are kept.
            if (IsDerivedFrom(classId, kPersistenceLevelGameManagerClass) && loadMode == kAdditiveLoadMode &&
                classId != kPersistenceLightmapSettingsClass)
                continue;
            pathIDs.push_back(pathID);
        }
    }
    manager->Unlock();
    return file != nullptr;
}

void PersistenceLoadObjectsThreaded(const std::vector<int32_t>& instanceIDs, PlayerLoadProgress* progress)
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    // An empty list ends here, so the progress record stays untouched.
    if (manager == nullptr || instanceIDs.empty())
        return;
    ProgressScope scope(progress);
    manager->LoadObjectsThreaded(instanceIDs.data(), static_cast<int>(instanceIDs.size()), scope.Get());
}

void PersistenceLoadFileCompletelyThreaded(const std::string& path, const std::vector<int32_t>* pathIDs,
                                           PlayerLoadProgress* progress)
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    if (manager == nullptr)
        return;
    ProgressScope scope(progress);
    // Null and empty lists differ: null asks for the whole file, with -1 in place of a count,
    // while an empty list loads nothing. Merging the two cases would turn an empty selection into
    // a full load.
    if (pathIDs == nullptr)
        manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, scope.Get());
    else if (!pathIDs->empty())
        manager->LoadFileCompletelyThreaded(path, pathIDs->data(), nullptr, static_cast<int>(pathIDs->size()), true,
                                            scope.Get());
}

void PersistenceWaitForIntegration()
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->WaitForIntegration();
}

// Without a manager the queue is left as it was.
void PersistenceExtractAwakeQueue(LoadAwakeQueue& queue)
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->ExtractAwakeQueue(queue);
}

// The queue belongs to the caller and may already hold objects, so without a manager it is
// awakened directly instead of being dropped.
void PersistenceAwakeExtractedQueue(LoadAwakeQueue& queue)
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->AwakeExtractedQueue(queue);
    else
        queue.AwakeByInstanceId(3);
}

void PersistenceIntegrateThreadedObjects(float seconds)
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->IntegrateThreadedObjects(seconds);
}

void PersistenceIntegrateAllThreadedObjects()
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->IntegrateAllThreadedObjects();
}

bool PersistenceHasThreadedObjectsToIntegrate()
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    return manager != nullptr && manager->HasThreadedObjectsToIntegrate();
}

// Read this before checking the loading state and pass it as seen to
// PersistenceWaitForLoadingProgress; progress made between the check and the wait then ends the
// wait instead of being missed.
uint64_t PersistenceLoadingProgressCount()
{
    PersistentManager* manager = GetPersistentManagerIfExists();
    return manager != nullptr ? manager->GetLoadingProgressCount() : 0;
}

void PersistenceNotifyLoadingProgress()
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->NotifyLoadingProgress();
}

// The sleep keeps a caller that polls in a loop from spinning when there is no manager.
void PersistenceWaitForLoadingProgress(uint64_t seen, double seconds)
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->WaitForLoadingProgress(seen, seconds);
    else
        Thread::Sleep(seconds);
}

void PersistenceUnloadSerializedFile(const std::string& path)
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->UnloadSerializedFile(path);
}

void PersistenceUnloadUnusedSerializedFiles()
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->UnloadUnusedSerializedFiles();
}

void PersistenceUnloadObject(int32_t instanceID)
{
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->UnloadObject(instanceID, false);
}

// Works on the queue alone, so it needs no manager.
void PersistenceRegisterInstanceIds(LoadAwakeQueue& queue)
{
    queue.RegisterInstanceIds();
}
