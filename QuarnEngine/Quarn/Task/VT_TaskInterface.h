#pragma once
// The task runtime's host interface: every question about the player and the world, and
// every message to the server, goes through TaskInterface. CVTTaskInterface answers the
// player questions from the scripts' table "LuaTaskInterface", takes the time and the
// server link from three host callbacks and reports task events to Lua globals.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/Task/TaskClient.h"

struct lua_State;

struct TaskPosition
{
    float x = 0, y = 0, z = 0;
};

struct TaskTeamMemberInfo
{
    int level = 0;
    int kind = 0;
    bool flag = false;
    bool sameTeam = false;
    int scene = 0;
    float x = 0, y = 0, z = 0;
};

class TaskInterface
{
public:
    TaskInterface();
    virtual ~TaskInterface();
    TaskInterface(const TaskInterface&) = delete;
    TaskInterface& operator=(const TaskInterface&) = delete;

    // The single client interface, built on first use.
    static TaskInterface* GetInstance();

    TaskData* GetData() { return m_pData; }

    // Player questions answered by the scripts.
    virtual int GetPlayerLevel() = 0;
    virtual int GetPlayerVipLevel() = 0;
    virtual bool GetVIPLevelValue(int key, int* pValue) = 0;
    virtual int GetGoldNum() = 0;
    virtual int GetTotalGoldNum() { return GetGoldNum(); }
    virtual int GetCanTakeAwayTradeMoney() = 0;
    virtual int GetItemCount(uint32_t itemId) = 0;
    virtual int GetCanTakeAwayItemCount(uint32_t itemId) = 0;
    virtual int GetItemPackByItemID(uint32_t itemId) = 0;
    virtual float GetTaskExpFactorByLevel(uint32_t id, int level) = 0;
    virtual bool IsActivityEnable(uint32_t activityId) = 0;
    virtual bool IsActivityOpen(uint32_t activityId) = 0;
    virtual int GetHejiuStateTid() = 0;
    virtual bool IsInFightState() = 0;
    virtual int GetFactionId() = 0;
    virtual bool IsInFaction() = 0;
    virtual int GetFactionLev() = 0;
    virtual int GetFactionRole() = 0;
    virtual int GetFactionType() = 0;
    virtual uint64_t GetPlayerId() = 0;
    virtual int GetBackpackEmptySlot() = 0;
    virtual int GetPlayerOccupation() = 0;
    virtual int GetPlayerOccupationLev() = 0;
    virtual bool GetPos(TaskPosition& pos, int& sceneId, int& sceneInstance) = 0;
    virtual int GetReputation(int kind) = 0;
    virtual int GetCorpsReputation(int kind) = 0;
    virtual bool CanDeliverItem(const int* pCounts) = 0;
    virtual int GetPlayerNation() = 0;
    virtual int GetCurrentSceneNation() = 0;
    virtual int GetNationWarPhase() = 0;
    virtual bool IsAllianceNation(int nation) = 0;
    virtual int GetBuffStateLevel(int buffId) = 0;
    virtual bool GetBuffStateData(int buffId, float* pValues) = 0;
    virtual bool IsInNationEscort() = 0;
    virtual int CheckScriptContentPrerequisite(uint32_t handle, uint32_t taskId) { (void)handle; (void)taskId; return 0; }
    virtual int NotifyServer(const void* pBuf, uint32_t length) = 0;
    virtual uint32_t GetCurTime() = 0;
    virtual int GetTimeZoneBias() = 0;

    // Questions about features this client does not track: fixed answers.
    virtual int GetLuckValue(uint32_t taskId) { (void)taskId; return 0; }
    virtual void GetAwardPackItems(uint32_t packId, std::vector<uint32_t>& out) { (void)packId; out.clear(); }
    virtual bool HasActivityPermission(uint32_t taskId) { (void)taskId; return true; }
    virtual bool HasTaskPermission(uint32_t taskId) { (void)taskId; return true; }
    virtual const void* GetAwardContext() { return nullptr; }
    virtual int GetPremiseQuery(int code, uint32_t a, uint32_t b) { (void)code; (void)a; (void)b; return 0; }
    // The nation state of a type-6 task's id, alone (0, 0) or against a pair of values.
    virtual int QueryNationState(uint32_t id, uint32_t a, uint32_t b) { (void)id; (void)a; (void)b; return 0; }
    virtual int GetThirdReputation(int kind) { (void)kind; return 0; }
    virtual int GetTeamMemberCount() { return 0; }
    virtual void GetTeamMemberInfo(int index, TaskTeamMemberInfo& info) { (void)index; (void)info; }
    virtual bool IsTeamLeader() { return false; }
    virtual bool IsInTeam() { return false; }
    virtual int GetPlayerGender() { return 0; }
    virtual bool HasSpouse() { return false; }
    virtual bool HasChariot() { return false; }
    virtual bool IsOnChariot() { return false; }
    virtual int GetFirstNationRelation() { return 0; }
    virtual bool GetNationRelation(int nation) { (void)nation; return false; }
    // Whether the point (x, z) lies in a shape task's area: the shape kind (0 to 3) and the
    // parameters that follow it in the area record.
    virtual bool AreaHitTest(int shapeKind, const unsigned char* pArea, float x, float z)
    {
        (void)shapeKind; (void)pArea; (void)x; (void)z;
        return false;
    }
    virtual int GetFinishState(uint32_t taskId) { (void)taskId; return 0; }
    virtual void OnPositionMark(uint32_t taskId, uint16_t a, uint16_t b) { (void)taskId; (void)a; (void)b; }
    virtual void OnAwardNotice(uint32_t value) { (void)value; }

    // Events of the task state, reported to the scripts.
    virtual void OnTaskUpdate() {}
    virtual void OnStorageUpdate(int storageIndex) { (void)storageIndex; }
    virtual void OnTaskSimpleNotify(uint32_t taskId, int reason) { (void)taskId; (void)reason; }
    virtual void OnTaskErrorMessage(uint32_t taskId, uint32_t a, uint32_t b) { (void)taskId; (void)a; (void)b; }
    virtual void OnServerNotifyByScriptContent(uint32_t key, const void* pPacket, size_t length)
    {
        (void)key; (void)pPacket; (void)length;
    }

    // Base operations on the task state.
    bool HasTask(uint32_t id);
    bool IsTaskFinished(uint32_t id);
    void ClearTaskProgress(ActiveTaskEntry* pEntry);
    void InitActiveTaskList(uint32_t now);
    static bool InitFromServerBlocks(TaskData* pData, const void* pActive, size_t activeLen, const void* pFinished,
                                     size_t finishedLen, const void* pRecords, size_t recordsLen);
    void OnServerNotify(const unsigned char* pPacket, size_t length);

    int InitFromServer(const void* pActive, size_t activeLen, const void* pFinished, size_t finishedLen,
                       const void* pRecords, size_t recordsLen, uint32_t now);
    void Release();
    int Tick(float seconds);

    bool IsInitialised() const { return m_bInitialised; }
    bool m_bReachNotice = false;
    float m_fTickAccum = 0.0f;
    std::vector<std::pair<uint32_t, uint32_t>> m_SnapshotPrev, m_SnapshotCur;

protected:
    TaskData* m_pData = nullptr;
    bool m_bInitialised = false;
};

typedef uint32_t (*TaskCurTimeFunc)();
typedef int32_t (*TaskTimeZoneBiasFunc)();
typedef int (*TaskNotifyServerFunc)(const unsigned char* pBuf, uint32_t length);

class CVTTaskInterface : public TaskInterface
{
public:
    int GetPlayerLevel() override;
    int GetPlayerVipLevel() override;
    bool GetVIPLevelValue(int key, int* pValue) override;
    int GetGoldNum() override;
    int GetCanTakeAwayTradeMoney() override;
    int GetItemCount(uint32_t itemId) override;
    int GetCanTakeAwayItemCount(uint32_t itemId) override;
    int GetItemPackByItemID(uint32_t itemId) override;
    float GetTaskExpFactorByLevel(uint32_t id, int level) override;
    bool IsActivityEnable(uint32_t activityId) override;
    bool IsActivityOpen(uint32_t activityId) override;
    int GetHejiuStateTid() override;
    bool IsInFightState() override;
    int GetFactionId() override;
    bool IsInFaction() override;
    int GetFactionLev() override;
    int GetFactionRole() override;
    int GetFactionType() override;
    uint64_t GetPlayerId() override;
    int GetBackpackEmptySlot() override;
    int GetPlayerOccupation() override;
    int GetPlayerOccupationLev() override;
    bool GetPos(TaskPosition& pos, int& sceneId, int& sceneInstance) override;
    int GetReputation(int kind) override;
    int GetCorpsReputation(int kind) override;
    bool CanDeliverItem(const int* pCounts) override;
    int GetPlayerNation() override;
    int GetCurrentSceneNation() override;
    int GetNationWarPhase() override;
    bool IsAllianceNation(int nation) override;
    int GetBuffStateLevel(int buffId) override;
    bool GetBuffStateData(int buffId, float* pValues) override;
    bool IsInNationEscort() override;
    int CheckScriptContentPrerequisite(uint32_t handle, uint32_t taskId) override;
    int NotifyServer(const void* pBuf, uint32_t length) override;
    uint32_t GetCurTime() override;
    int GetTimeZoneBias() override;

    void OnTaskUpdate() override;
    void OnStorageUpdate(int storageIndex) override;
    void OnTaskSimpleNotify(uint32_t taskId, int reason) override;
    void OnTaskErrorMessage(uint32_t taskId, uint32_t a, uint32_t b) override;
    void OnServerNotifyByScriptContent(uint32_t key, const void* pPacket, size_t length) override;

    TaskCurTimeFunc f_GetCurTime = nullptr;
    TaskTimeZoneBiasFunc f_GetTimeZoneBias = nullptr;
    TaskNotifyServerFunc f_NotifyServer = nullptr;

    // A query of the scripts that failed while the runtime was working: the task module
    // raises it as a Lua error when it returns to its caller; a host entry logs it.
    static void SetPendingError(const std::string& text);
    static bool TakePendingError(std::string& text);
};

// The elapsed clock (sum of all tick times) and the time of the last target-area notice.
double TaskElapsedClock();
uint32_t TaskLastReachNotice();
void TaskSetLastReachNotice(uint32_t t);

// Flat entries of the managed host.
extern "C"
{
void task_SetCurTimeCallback(TaskCurTimeFunc f);
void task_SetTimeZoneBiasCallback(TaskTimeZoneBiasFunc f);
void task_SetNotifyServerCallback(TaskNotifyServerFunc f);
TaskCurTimeFunc task_GetCurTimeCallback();
TaskTimeZoneBiasFunc task_GetTimeZoneBiasCallback();
TaskNotifyServerFunc task_GetNotifyServerCallback();
int task_InitFromServer(const unsigned char* pActive, int activeLen, const unsigned char* pFinished, int finishedLen,
                        const unsigned char* pRecords, int recordsLen, uint32_t now);
void task_OnServerNotify(const unsigned char* pPacket, int length);
int luaopen_task(lua_State* L);
}
