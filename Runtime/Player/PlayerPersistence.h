#pragma once
// The persistent manager's operations that the player's loading, level and collection
// steps use, in one place: creation, path remaps, streamed files, identifiers, threaded
// loading and integration, unloading of files.
#include <cstdint>
#include <string>
#include <vector>

class LoadAwakeQueue;

// Progress of a threaded load: destination = done / total x scale (1 when total is 0).
struct PlayerLoadProgress
{
    float* destination = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
};

bool CreatePlayerPersistentManager();
void DestroyPlayerPersistentManager();
bool IsPlayerPersistentManagerCreated();

void PersistenceSetPathRemap(const std::string& path, const std::string& target);
bool PersistenceIsStreamedFile(const std::string& path);
// The path's file is present but could not be read (the persistent manager reported it once).
bool PersistenceIsFileRefused(const std::string& path);
int32_t PersistenceGetInstanceIdForPath(const std::string& path, int32_t pathID);
// Loads one object from any thread; none when it is unknown or its file cannot be read.
class Object;
Object* PersistenceLoadObjectFromAnyThread(int32_t instanceID);
// The path identifiers of a level file's objects that a load of the mode takes, in file
// order: global managers never, level managers only when the mode is not additive
// (except lightmap settings); false when the file cannot be opened.
bool PersistenceListLevelObjects(const std::string& path, int loadMode, std::vector<int32_t>& pathIDs);
void PersistenceLoadObjectsThreaded(const std::vector<int32_t>& instanceIDs, PlayerLoadProgress* progress);
// pathIDs null: every loadable object under its persistent identifier; the count joins the progress total.
void PersistenceLoadFileCompletelyThreaded(const std::string& path, const std::vector<int32_t>* pathIDs,
                                           PlayerLoadProgress* progress);
void PersistenceWaitForIntegration();
void PersistenceExtractAwakeQueue(LoadAwakeQueue& queue);
void PersistenceAwakeExtractedQueue(LoadAwakeQueue& queue);
void PersistenceIntegrateThreadedObjects(float seconds);
void PersistenceIntegrateAllThreadedObjects();
bool PersistenceHasThreadedObjectsToIntegrate();
// Progress of threaded loading (see PersistentManager): a count to read before looking at
// the loading state, and a wait that ends when it has changed. Without a persistent manager
// the count stays 0 and the wait is a plain sleep.
uint64_t PersistenceLoadingProgressCount();
void PersistenceNotifyLoadingProgress();
void PersistenceWaitForLoadingProgress(uint64_t seen, double seconds);
void PersistenceUnloadSerializedFile(const std::string& path);
void PersistenceUnloadUnusedSerializedFiles();
void PersistenceUnloadObject(int32_t instanceID);
void PersistenceRegisterInstanceIds(LoadAwakeQueue& queue);
