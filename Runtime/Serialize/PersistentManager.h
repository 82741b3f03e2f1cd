#pragma once
// The one place that knows which objects come from which serialized file: file indexes
// by path, files opened on demand, the two-way map between instance identifiers and
// (file index, path ID) keys, reading on the main thread, reading on the loading thread
// and the hand-over of those objects to the main thread within a time budget.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"

class Object;
class LoadAwakeQueue;

struct FileObjectKey
{
    int32_t serializedFileIndex;
    int32_t pathID;
    bool operator<(const FileObjectKey& other) const
    {
        return serializedFileIndex != other.serializedFileIndex ? serializedFileIndex < other.serializedFileIndex
                                                                : pathID < other.pathID;
    }
    bool operator==(const FileObjectKey& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && pathID == other.pathID;
    }
};

class InstanceIdRemapper
{
public:
    struct Range
    {
        int32_t begin = 0;
        int32_t end = 0;
        int32_t fileIndex = -1;
    };

    bool Lookup(int32_t instanceID, FileObjectKey& key) const;
    int32_t GetOrCreate(const FileObjectKey& key);
    // True (and the identifier) when the key is known or lies in the preallocated range.
    bool Find(const FileObjectKey& key, int32_t& instanceID) const;
    // True for a key of the range's file whose path ID has no identifier in the range
    // (negative, or past its end); such keys resolve to no object.
    bool IsOutsideRange(const FileObjectKey& key) const;
    std::vector<int32_t> RemoveFile(int32_t fileIndex);
    void Remove(int32_t instanceID);
    void CollectLoaded(int32_t fileIndex, std::set<int32_t>& out) const;
    size_t Count() const { return m_IdToKey.size(); }

    int32_t highest = 0;
    Range range;

private:
    std::map<FileObjectKey, int32_t> m_KeyToId;
    std::map<int32_t, FileObjectKey> m_IdToKey;
};

// Progress of a load: a tick counts one object, done or skipped.
struct LoadProgress
{
    float* destination = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    void Tick();
};

class PersistentManager : public IPersistentManager
{
public:
    typedef double (*TimeFunction)();

    PersistentManager(int options, size_t maxCachedBlocks);
    ~PersistentManager() override;

    // Files.
    virtual int FindOrAddExternalRef(const ExternalFileRef& ref, bool create) = 0;
    virtual int FindOrAddPath(const std::string& path, bool create) = 0;
    virtual std::string FileIndexToPath(int index) const = 0;
    virtual ExternalFileRef FileIndexToExternalRef(int index) const = 0;

    SerializedFile* GetStream(int index);
    SerializedFile* GetSerializedFileForPath(const std::string& path);
    bool IsFileLoaded(const std::string& path);
    // The path's file is present but was refused when opened (damaged or foreign; reported once).
    bool IsFileRefused(const std::string& path);
    bool AddSerializedFileFromMemory(const std::string& path, uint8_t** blocks, uint32_t baseOffset, size_t streamLength);
    bool AddSerializedFileFromPath(const std::string& path, const std::string& realPath, int options, uint32_t baseOffset);
    void UnloadSerializedFile(const std::string& path);
    void UnloadUnusedSerializedFiles();
    bool IsStreamedFile(const std::string& path);
    void SetPathRemap(const std::string& path, const std::string& target);
    std::string RemapPath(const std::string& path);
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Identifiers.
    int32_t GetInstanceIdForPath(const std::string& path, int32_t pathID);
    int ClassIdForPathAndPathId(const std::string& path, int32_t pathID);
    // The path of the file the object is stored in; empty for an object of no file.
    std::string PathOfInstanceId(int32_t instanceID);
    bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) override;
    int32_t LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID) override;
    void PushActiveFile(int index) { m_ActiveFiles.push_back(index); }
    void PopActiveFile()
    {
        if (!m_ActiveFiles.empty())
            m_ActiveFiles.pop_back();
    }
    bool ForgetFileInstanceIds(const std::string& path);
    void CollectLoadedInstanceIdsOfFile(const std::string& path, std::set<int32_t>& out);
    bool IsObjectAvailable(int32_t instanceID) override;
    void ReserveLowInstanceIds() override;
    void CollectGlobalManagers(const char* path, std::vector<std::pair<int32_t, int32_t>>& out) override;
    InstanceIdRemapper& GetRemapper() { return m_Remapper; }

    // Objects on the main thread.
    Object* ReadObject(int32_t instanceID) override;
    bool ReloadFromDisk(Object* object);
    void UnloadObject(int32_t instanceID, bool markDestroyed) override;

    // Threaded loading and integration.
    Object* LoadObjectFromAnyThread(int32_t instanceID) override;
    void LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress* progress);
    void LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs, int32_t* instanceIDsOut, int count,
                                    bool preallocate, LoadProgress* progress);
    void WaitForIntegration();
    void IntegrateThreadedObjects(double budgetSeconds);
    void IntegrateAllThreadedObjects();
    void ExtractAwakeQueue(LoadAwakeQueue& queue);
    void AwakeExtractedQueue(LoadAwakeQueue& queue);
    Object* IntegratePendingNow(int32_t instanceID);
    Object* FindPendingObject(int32_t instanceID);
    bool IsPendingOrLoading(int32_t instanceID);
    bool HasThreadedObjectsToIntegrate();

    // The integration switch that WaitForIntegration turns on while it waits.
    void SetIntegrationAllowed(bool allowed);
    bool IsIntegrationAllowed() const { return m_IntegrationAllowed.load(); }
    // The monotonic clock of the per-frame budget, in seconds (replaceable for tests).
    void SetTimeFunction(TimeFunction function) { m_Time = function; }
    // The longest WaitForIntegration waits between looks at the pending list; it looks
    // again as soon as the list changes.
    void SetWaitInterval(double seconds) { m_WaitInterval = seconds; }

    // Threaded loading progress: a count that rises whenever the pending list is emptied,
    // the integration switch is turned or NotifyLoadingProgress is called, so that a
    // thread waiting for the other side's work wakes when it is done instead of polling.
    uint64_t GetLoadingProgressCount();
    void NotifyLoadingProgress();
    // Returns once the count differs from seen, or after the given time at the latest.
    void WaitForLoadingProgress(uint64_t seen, double seconds);

    // New keys a file may add to the remapper through its references: past this many the
    // references read as none (a crafted file must not grow the maps without bound).
    static size_t MaxReferenceKeysForFile(size_t objectCount);

protected:
    struct FileSlot
    {
        SerializedFile* file = nullptr;
        int32_t highestPathID = 0;
        std::unique_ptr<ResourceImage> images[3];
        bool imagesMade = false;
        size_t referenceKeysAdded = 0;
        bool referenceCapReported = false;
        // The file was present but refused when last opened.
        bool refused = false;
    };
    struct PendingRecord
    {
        int32_t instanceID;
        Object* object;
        bool fullyLoaded;
    };
    typedef std::list<PendingRecord> PendingList;

    // Grows the file slots and both maps by one entry (a new file index).
    void GrowFileTables();
    void RegisterFileExternals(int index);
    void DestroyFile(int index);
    bool LookupInstanceId(int32_t instanceID, FileObjectKey& key);
    SerializedFile* FileForKey(const FileObjectKey& key);
    void AddPendingRecord(int32_t instanceID);
    // Stores the object read for a pending record and marks it fully loaded.
    void SetPendingObject(int32_t instanceID, Object* object);
    void DropLoadedIds(int32_t* instanceIDs, int count);
    // Called with the integration lock held; releases it.
    void FinishIntegration(PendingRecord record);
    Object* ReadPendingObject(const FileObjectKey& key, int32_t instanceID, bool persistent);
    static bool IsBuiltinResourcePath(const std::string& path);

    std::vector<FileSlot> m_Files;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;
    InstanceIdRemapper m_Remapper;
    std::map<std::string, std::string, bool (*)(const std::string&, const std::string&)> m_PathRemap;
    size_t m_MaxCachedBlocks;
    std::vector<int> m_ActiveFiles;
    int m_Options;
    std::set<std::string> m_StreamedPaths;
    // Files (as opened) whose refusal has been reported, so each is named once.
    std::set<std::string> m_RefusedFiles;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_StreamedMutex;
    std::atomic<bool> m_IntegrationAllowed{false};
    PendingList m_Pending;
    std::map<int32_t, PendingList::iterator> m_PendingMap;
    std::set<int32_t> m_Loading;
    TimeFunction m_Time;
    double m_WaitInterval = 0.1;
    std::mutex m_ProgressMutex;
    std::condition_variable m_ProgressChanged;
    uint64_t m_ProgressCount = 0;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int options, size_t maxCachedBlocks) : PersistentManager(options, maxCachedBlocks) {}
    ~PathNamePersistentManager() override;

    int FindOrAddExternalRef(const ExternalFileRef& ref, bool create) override;
    int FindOrAddPath(const std::string& path, bool create) override;
    std::string FileIndexToPath(int index) const override;
    ExternalFileRef FileIndexToExternalRef(int index) const override;

private:
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_Paths;
};

// The global manager: made at start-up and installed for the object model.
void CreatePersistentManager();
void DestroyPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerIfExists();

// Machine time units to nanoseconds (the monotonic clock counts nanoseconds here).
uint64_t TimeToNanoseconds(uint64_t units);
// The monotonic clock in seconds.
double GetMonotonicTimeSeconds();
