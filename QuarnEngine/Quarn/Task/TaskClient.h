/*
 * Keeps the state in fixed arrays and works on it through free functions, most of which take the
 * interface, the data or a template as arguments. TaskData holds the active entries, storages,
 * finished bitmaps and count records. Active entries form trees through byte indices into the
 * entries array, so moving an entry means rewriting the links that point at it. Loading comes
 * first: the TaskMarshal readers fill the data, InitActiveTaskList resolves the templates, and
 * UpdateTasks can then examine the entries.
 */
#pragma once
// The client's mirror of the player's quest state (TaskData) and the task runtime that
// works on it: the server's task blocks and notices, the update pass with its
// notifications to the server, the deliver, award and finish checks, and the maintenance
// of the active task tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ATaskTempl;
class TaskInterface;

enum
{
    kTaskMaxActive = 80,
    // Marks an absent link. It lies well above the highest entry index, 79, and still fits the
    // uint8_t link fields.
    kTaskNoIndex = 255,
    kTaskProgressSize = 30,
    kTaskStorageCount = 32,
    kTaskStorageTasks = 10,
    kTaskFinishedWords = 500,
    // Equals kTaskFinishedWords * 32, one bit per position; the two must change together or the
    // bitmaps are indexed out of bounds.
    kTaskFinishedBits = 16000,
    kTaskMaxRecords = 1700,
    kTaskQuotaLimit = 30,
    kTaskVisibleLimit = 50,
    kTaskHiddenLimit = 30,
};

// Bits of ActiveTaskEntry::state, combined freely. Finished and success are separate: UpdateTasks
// treats a missing success bit as a case of its own, whatever the finished bit says.
enum TaskStateBits : uint32_t
{
    TASK_STATE_FINISHED = 0x01,
    TASK_STATE_SUCCESS = 0x02,
    TASK_STATE_HOST = 0x04,
    TASK_STATE_ERROR = 0x08,
    TASK_STATE_HIDDEN = 0x40,
    TASK_STATE_CLOSED = 0x100,
};

// Optional values of an entry's extension record, each with its present flag.
struct TaskEntryExtension
{
    bool has1, has2, has3, has4, has6, has7, has8;
    uint32_t value1;
    char text2[24];
    uint32_t value3, value4, value6;
    bool value7;
    int32_t posInts[3];
    float pos[3];
};

// One active task. The meaning of the progress bytes depends on the template's type and method, so
// they are reached by offset through P16, P32 and their setters.
struct ActiveTaskEntry
{
    unsigned char progress[kTaskProgressSize];
    uint32_t id;
    // Indices into TaskData::entries, with kTaskNoIndex for none.
    uint8_t parent, prev, next, child;
    uint32_t state;
    // Loaded as an elapsed time and converted by InitActiveTaskList into a point in time, except
    // for templates with TF_ABS_DELIVER_TIME.
    uint32_t deliverTime;
    uint32_t relatedId;
    uint32_t startTime;
    uint32_t unnamed;
    uint32_t serial;
    // Null until InitActiveTaskList has looked it up; the store supplies the template, so code
    // reading an entry has to test it first.
    ATaskTempl* pTempl;
    // Stays null when relatedId is 0 or unknown to the store; relatedId is then reset to 0 too.
    ATaskTempl* pRelated;
    TaskEntryExtension ext;

    bool IsFinished() const { return (state & TASK_STATE_FINISHED) != 0; }
    bool IsSuccess() const { return (state & TASK_STATE_SUCCESS) != 0; }
    // Offsets that do not fit read as 0, so a zero does not prove that the offset was valid.
    uint16_t P16(size_t off) const;
    uint32_t P32(size_t off) const;
    void SetP16(size_t off, uint16_t v);
    void SetP32(size_t off, uint32_t v);
};

// One storage of offered tasks. tasks and states run in parallel, and an id of 0 marks an unused
// place.
struct TaskStorageSlot
{
    uint8_t valid;
    uint32_t refreshTime;
    uint16_t dayAccept;
    uint16_t secondDay;
    uint16_t weekAccept;
    uint32_t finishedOneDay;
    uint16_t dayFreeRefreshed;
    uint32_t tasks[kTaskStorageTasks];
    uint8_t states[kTaskStorageTasks];
};

// Two bitmaps, one per outcome, indexed by the bit position the store assigns to a task rather
// than by its id.
struct TaskFinishedList
{
    uint32_t version;
    uint32_t count;
    uint32_t success[kTaskFinishedWords];
    uint32_t failure[kTaskFinishedWords];
};

// Counts kept per task id, apart from the finished list; a new record starts with all values zero
// except id and periodEnd.
struct TaskCountRecord
{
    uint32_t id;
    uint16_t count;
    uint16_t prevCount;
    uint32_t lastAccept;
    uint32_t periodEnd;
};

struct TaskData
{
    // Entries from 0 up to this count are in use; loops over the list stop here.
    uint8_t entryCount;
    ActiveTaskEntry entries[kTaskMaxActive];
    uint8_t quotaCount;
    uint8_t visibleSlots;
    uint8_t hiddenSlots;
    TaskStorageSlot storages[kTaskStorageCount];
    uint32_t dayResetTime;
    uint32_t weekResetTime;
    uint32_t entrySerial;

    TaskFinishedList finished;

    // Needs 16 bits, since kTaskMaxRecords exceeds what a byte can hold.
    uint16_t recordCount;
    TaskCountRecord records[kTaskMaxRecords];

    static void Clear(TaskData& d);
    ActiveTaskEntry* FindEntry(uint32_t id);
    const ActiveTaskEntry* FindEntry(uint32_t id) const;
    // e must point into this object's entries array; for any other pointer the subtraction has no
    // meaning.
    int IndexOf(const ActiveTaskEntry* e) const { return static_cast<int>(e - entries); }
};

namespace TaskMarshal
{
void ClearActiveList(TaskData& d);
// Each answers false for a block it refuses, with what is wrong in why when given.
bool ReadActiveList(TaskData& d, const void* p, size_t n, std::string* why = nullptr);
bool ReadFinishedList(TaskData& d, const void* p, size_t n, std::string* why = nullptr);
bool ReadStorage(TaskData& d, const void* p, size_t n, std::string* why = nullptr);
} // namespace TaskMarshal

// Task records, matched on the whole 32-bit identifier.
TaskCountRecord* FindTaskRecord(TaskData& d, uint32_t id);
const TaskCountRecord* FindTaskRecord(const TaskData& d, uint32_t id);
// Null when the record is missing and the table is full.
TaskCountRecord* FindOrAddTaskRecord(TaskData& d, uint32_t id, uint32_t periodEnd);

// Finished list.
void RecordFinished(TaskFinishedList& f, uint32_t id, bool bSuccess);
void ForgetFinished(TaskFinishedList& f, uint32_t id);
// 0 for success, 1 for failure, -1 when nothing is recorded, so the result must not be used as a
// plain truth value.
int QueryFinished(const TaskFinishedList& f, uint32_t id);

// Active task tree.
int AddTask(const ATaskTempl* pTempl, TaskInterface* pTask, TaskData* pData, int slot, uint32_t relatedId,
            const void* pAwardContext, uint32_t deliverTime, const ATaskTempl* pSubTempl, unsigned char* pChoices,
            int parentIndex, uint32_t countingParent, const TaskEntryExtension* pExt);
void DeliverTaskFromServer(const ATaskTempl* pTempl, TaskInterface* pTask, const unsigned char* pPacket, size_t n);
void CompleteTask(const ATaskTempl* pTempl, TaskInterface* pTask, TaskData* pData, ActiveTaskEntry* pEntry,
                  uint32_t time, unsigned char* pChoices);
void RemoveEntry(TaskData* pData, TaskInterface* pTask, ActiveTaskEntry* pEntry);
void CompactEntries(TaskData* pData, int position, int reserve);
void RecountSlots(TaskData* pData);
void AddStorageAccept(TaskData* pData, uint32_t id);
void RecordStorageFinished(TaskData* pData, uint32_t id, bool bSuccess);
void ClearRecordAcceptTime(TaskData* pData, uint32_t id);

// Checks (0 = success, otherwise the failing premise's code).
enum { kTaskMaskSize = 25 };
struct TaskCheckMask
{
    unsigned char on[kTaskMaskSize];
    static TaskCheckMask Full();
    static TaskCheckMask Quick();  // positions 1, 17, 21 and 23 off
};
// Starts as code 0 with no task id, which reads as no error until a check fills it in.
struct TaskSecondError
{
    int code = 0;
    uint32_t id = 0;
};
int CanDeliverTask(const ATaskTempl* pTempl, TaskInterface* pTask, TaskData* pData, uint32_t now,
                   const TaskCheckMask& mask, uint32_t* pId, TaskSecondError* pSecond);
int CanDeliverTaskWithAll(const ATaskTempl* pTempl, TaskInterface* pTask, TaskData* pData, uint32_t now);
int CanDeliverTaskById(uint32_t id, const TaskCheckMask& mask, uint32_t* pId, TaskSecondError* pSecond);
int CanTryDeliverTaskById(uint32_t id, uint32_t* pId, TaskSecondError* pSecond);
int CanDeliverTaskQuick(uint32_t id);
int CheckAward(const ATaskTempl* pTempl, TaskInterface* pTask, TaskData* pData, const ActiveTaskEntry* pEntry,
               uint32_t time, int choice, int* pCounts, int& quota, int& visible, int& hidden, int depth = 0);
int CheckAwardSpace(const ATaskTempl* pTempl, TaskInterface* pTask, TaskData* pData, const ActiveTaskEntry* pEntry,
                    uint32_t now, int choice);
int CheckFinishTask(uint32_t id);
// Returns 0 when the task can be finished; UpdateTasks stores that answer in its snapshot as 1.
int CheckFinishTaskWith(TaskInterface* pTask, uint32_t id);
bool CanFinishTask(uint32_t id);
bool CanFinishTaskAtNpc(uint32_t id, int nation);
bool CanDoMining(uint32_t id);
bool MatchesNationRule(TaskInterface* pTask, int nation, int rule);
bool IsInTargetArea(TaskInterface* pTask, const ATaskTempl* pTempl);
bool IsCurrentSceneNation(TaskInterface* pTask, int rule);
int GetTeamAverageLevel(TaskInterface* pTask, const ATaskTempl* pTempl);
bool HasActiveTaskOfMethod(const TaskData& d, uint32_t method, uint32_t* pId);
void CheckShapeTargets(TaskInterface* pTask, const ATaskTempl* pTempl, ActiveTaskEntry* pEntry);
bool CheckFinishHostState(TaskInterface* pTask, const ActiveTaskEntry* pEntry);

// Server notices and the update pass.
void ApplyTaskNotice(TaskInterface* pTask, const ATaskTempl* pTempl, ActiveTaskEntry* pEntry,
                     const unsigned char* pPacket, size_t n);
void UpdateTasks(TaskInterface* pTask, uint32_t methodFilter);
// Only sends a request; the entry remains in the list afterwards.
void GiveUpTask(TaskInterface* pTask, uint32_t id);

// Client notification packets (little-endian, packed).
void SendTaskNotify(TaskInterface* pTask, uint8_t kind, uint32_t id);
void SendTaskNotifyFlag(TaskInterface* pTask, uint8_t kind, uint32_t id, bool flag);
// index counts storages from 0, unlike the store's GetStorageOfTask, which UpdateTasks compares
// with the index plus 1.
void SendStorageNotify(TaskInterface* pTask, uint8_t kind, uint32_t index);
void SendTinyGameNotify(TaskInterface* pTask, uint32_t id, uint16_t a, uint16_t b, bool flag);
