#pragma once
// The process-wide store of task templates, filled from the task pack and its sub-packs:
// records stay compressed until first asked for, decoded templates are sorted into lookup
// tables by their flags; the store also keeps the bit orders of the finished list, the
// settings of the 32 task storages and the back-off of automatic deliver requests.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/HashTable.h"
#include "QuarnEngine/Quarn/Task/TaskClient.h"

class ATaskTempl;
class TaskInterface;

enum
{
    kTaskPackMagic = 0x96834863u,
    kTaskPackVersion = 259,
    kTaskSubPackMagic = 0x59348923u,
    kTaskMaxRawRecord = 64 << 20,
    kTaskStorageListIds = 256,
};

struct TaskU32Hash
{
    uint64_t operator()(uint32_t v) const { return v * 2654435761u; }
};

struct TaskTemplRecord
{
    ATaskTempl* pTempl = nullptr;
    unsigned char* pStored = nullptr;
    int32_t storedSize = 0;
    int32_t rawSize = 0;

    // Decodes the stored bytes into a template (once); a record that fails stays without one.
    void Load();
};

struct TaskStorageSettings
{
    int32_t words[12];
    std::vector<uint32_t> ids;
    int DailyLimit() const { return words[2]; }
    int WeeklyLimit() const { return words[3]; }
    int ActiveLimit() const { return words[4]; }
    int RoundSize() const { return words[5]; }
    int RoundCount() const { return words[6]; }
};

class ATaskTemplStore
{
public:
    typedef HashTable<uint32_t, ATaskTempl*, TaskU32Hash> TemplTable;

    static ATaskTemplStore* GetInstance();
    ATaskTemplStore();
    ~ATaskTemplStore();

    ATaskTempl* GetTaskTemplByID(uint32_t id);
    int GetBitOrder(uint32_t id);
    void Categorize(ATaskTempl* pTempl);
    void Release();
    uint32_t GetNextRefreshTime(uint32_t t, TaskInterface* pTask);

    void AutoDeliverTasks(TaskInterface* pTask);
    bool CanRetryDeliver(uint32_t id);
    void NoteDeliverRequest(uint32_t id);
    void ResetDeliverRetry(uint32_t id);

    void GetCanDeliverTasks(TaskInterface* pTask, std::vector<ATaskTempl*>& out);
    void GetAvailableKeyTasks(TaskInterface* pTask, std::vector<ATaskTempl*>& out);
    void GetCanManualDeliverTasks(TaskInterface* pTask, std::vector<ATaskTempl*>& out);
    void UpdateAlwaysCheckedTasks(TaskInterface* pTask);

    // The settings record is read at fixed offsets up to byte 3160.
    enum { kStorageSettingsSize = 3160, kStorageListSize = 80 + 4 * kTaskStorageListIds };
    bool InitStorages(const unsigned char* pSettings, size_t size);
    bool SetStorageTasks(const unsigned char* pList, size_t size);
    void MarkStorageTaskTaken(TaskData* pData, uint32_t id);
    void SetStorageRecord(TaskInterface* pTask, uint32_t index, const TaskStorageSlot& slot);
    void SetStorageDayCount(TaskInterface* pTask, uint32_t index, uint16_t value, uint32_t stamp);
    void SetStorageWeekCount(TaskInterface* pTask, uint32_t index, uint16_t value, uint32_t stamp);
    void SendStorageRequest(TaskInterface* pTask, uint32_t index);
    void SendManualDeliverRequest(TaskInterface* pTask, uint32_t id);
    // The storage number (1 .. 32) of a task, 0 for none.
    int GetStorageOfTask(uint32_t id);

    HashTable<uint32_t, TaskTemplRecord*, TaskU32Hash> m_AllRecords{100};
    TemplTable m_DeliverableTops{100};
    TemplTable m_AutoDeliver{100};
    TemplTable m_KeyTasks{100};
    TemplTable m_ManualDeliver{100};
    TemplTable m_Flag302{100};
    TemplTable m_Method8{100};
    TemplTable m_SuccessAward{100};
    std::vector<ATaskTempl*> m_FinishReset;
    TaskStorageSettings m_Storages[kTaskStorageCount] = {};
    HashTable<uint32_t, int, TaskU32Hash> m_StorageOfTask{100};
    int32_t m_StorageValues[kTaskStorageCount] = {};
    HashTable<uint32_t, int, TaskU32Hash> m_BitOrder{100};
    HashTable<uint32_t, uint32_t, TaskU32Hash> m_BitOrderOwner{100};
    int32_t m_DailyRefresh = 0;
    int32_t m_WeeklyRefresh = 0;
    std::multimap<uint32_t, std::pair<uint32_t, uint32_t>> m_ItemIndex;
    struct Backoff
    {
        int32_t count;
        double time;
    };
    HashTable<uint32_t, Backoff, TaskU32Hash> m_Backoff{100};
    double m_LastAutoDeliver = 0.0;
    uint32_t m_ScriptContentKey = 0;
    uint32_t m_Unread = 0;
    // Records that lost to an earlier one with the same id: owned here until Release.
    std::vector<TaskTemplRecord*> m_Duplicates;
};

// Fills the store from the main pack file and its numbered sub-packs.
bool LoadTasksFromPack(ATaskTemplStore* pStore, const char* szPath);
void AddOneTaskTempl(ATaskTemplStore* pStore, uint32_t id, TaskTemplRecord* pRecord);
// MD5 of a whole file found through the package layers; false when unreadable or empty.
bool TaskPackDigestOfFile(const char* szPath, unsigned char digest[16]);
