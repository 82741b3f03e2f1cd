#pragma once
// The premise and finish tests of a task template against what the task interface answers
// about the player and what the player's task state holds, and the calendar rules they use.
// Each premise answers 0 when it passes, its error code when it fails, -1 without interface.
#include <cstdint>

#include "QuarnEngine/Quarn/Task/TaskClient.h"

class ATaskTempl;
class TaskInterface;

// Fixed-block fields that no listed offset names: the target area of finish method 4, the
// escort value, the host finish state, the nation-choice setting and the pay-finish settings,
// placed in the gaps the record leaves for them.
enum TaskFixedOffsetExtra : size_t
{
    TF_HOST_STATE_VALUE = 2450,
    TF_HOST_STATE_SWITCH = 2454,
    TF_HOST_STATE_MODE = 2455,
    // Finish method 13: how its targets visit the areas (0 and 2 any area, 1 one after another).
    TF_SHAPE_SEQUENCE_MODE = 2456,
    TF_AREA_SCENE_INSTANCE = 2499,
    TF_AREA_SCENE_ID = 2503,
    TF_AREA_MIN = 2507,
    TF_AREA_MAX = 2519,
    TF_AREA_NATION_RULE = 2531,
    TF_WAIT_SECONDS = 2536,
    TF_ESCORT_VALUE = 2689,
    TF_ESCORT_SCENE = 2693,
    TF_ESCORT_X = 2697,
    TF_ESCORT_Z = 2701,
    // The nation-choice setting runs from its first rule word up to the success award kind.
    TF_NATION_CHOICE = 2705,
    TF_NATION_CHOICE_RULE = 2706,
    TF_NATION_CHOICE_MATCH = 2710,
    TF_NATION_CHOICE_BY_NATION = 2714,
    TF_NATION_CHOICE_BY_PLAYER = 2715,
    TF_NATION_CHOICE_BY_FACTION = 2716,
    TF_NATION_CHOICE_TASK = 2717,
    TF_NATION_CHOICE_MODE = 2721,
    TF_PAY_FINISH = 2758,
    TF_PAY_VALUE_A = 2759,
    TF_PAY_VALUE_B = 2763,
};

// A shape task (finish method 13) keeps its areas in the 56-byte records, each a u32 shape
// kind followed by the parameters the host's hit test reads; its progress data holds the area
// index of sequence mode 1 and the targets' positions.
enum
{
    kShapeMaxAreas = 4,
    kShapeAreaIndex = 10,
    kShapeTargetPos = 12,
};

struct TaskLocalTime
{
    int year, month, day, hour, minute, second, weekday;  // weekday 1 Monday .. 7 Sunday
};

// Local calendar fields of server time t in the player's zone (UTC minus the bias).
TaskLocalTime LocalTimeOf(TaskInterface* pTask, uint32_t t);
uint32_t NextPeriodEnd(const ATaskTempl* pTempl, TaskInterface* pTask, uint32_t t);
bool IsStorageExpired(TaskInterface* pTask, const TaskStorageSlot& slot);
uint32_t GetStorageDayFinished(TaskInterface* pTask, const TaskStorageSlot& slot);
bool TimeSpanOpen(const unsigned char* pStart, const unsigned char* pEnd, const TaskLocalTime& now, int kind);
bool SameWeek(TaskInterface* pTask, uint32_t a, uint32_t b);
bool DeliverCountTest(const ATaskTempl* pTempl, TaskInterface* pTask, uint32_t n);
uint32_t NextAcceptTime(const ATaskTempl* pTempl, TaskInterface* pTask, uint32_t t, const TaskCountRecord* pRecord);
int TaskLevel(const ATaskTempl* pTempl, TaskInterface* pTask);
bool FinishOnIdleCost(const ATaskTempl* pTempl, const ActiveTaskEntry* pEntry, uint32_t now, uint32_t* pRemain,
                      uint32_t* pCost);
bool IsVisibleTask(const ATaskTempl* pTempl, TaskInterface* pTask);
uint32_t TaskScoreSum(const ATaskTempl* pTempl, TaskInterface* pTask, const ActiveTaskEntry* pEntry);
uint32_t TaskHashWord(const uint32_t* k, size_t length, uint32_t initval);

// Premises, named by their codes.
int CheckCapacity(const ATaskTempl* t, TaskInterface* p);  // 4, 5
int CheckRepeat(const ATaskTempl* t, TaskInterface* p);  // 6
int CheckLevel(const ATaskTempl* t, TaskInterface* p);  // 7, 8
int CheckItems(const ATaskTempl* t, TaskInterface* p, uint32_t* pId);  // 9
int CheckReputation(const ATaskTempl* t, TaskInterface* p, uint32_t* pId);  // 10
int CheckFaction(const ATaskTempl* t, TaskInterface* p);  // 11
int CheckGender(const ATaskTempl* t, TaskInterface* p);  // 12
int CheckOccupation(const ATaskTempl* t, TaskInterface* p);  // 13
int CheckPrerequisites(const ATaskTempl* t, TaskInterface* p, uint32_t* pId);  // 15
int CheckLinkedTask(const ATaskTempl* t, TaskInterface* p, uint32_t* pId);  // 15, 85
int CheckMoney(const ATaskTempl* t, TaskInterface* p);  // 17
int CheckParty(const ATaskTempl* t, TaskInterface* p);  // 19, 77, 20, 26
int CheckCouple(const ATaskTempl* t, TaskInterface* p);  // 20, 1
int CheckTimeSpans(const ATaskTempl* t, TaskInterface* p, uint32_t now);  // 21
int CheckArea(const ATaskTempl* t, TaskInterface* p);  // 24
int CheckDeliverSpace(const ATaskTempl* t, TaskInterface* p);  // 27
int CheckBuff(const ATaskTempl* t, TaskInterface* p);  // 28
int CheckHejiu(const ATaskTempl* t, TaskInterface* p);  // 29
int CheckQuery30(const ATaskTempl* t, TaskInterface* p);
int CheckQuery31(const ATaskTempl* t, TaskInterface* p);
int CheckQuery33(const ATaskTempl* t, TaskInterface* p);
int CheckQuery35To39(const ATaskTempl* t, TaskInterface* p);
int CheckQuery42(const ATaskTempl* t, TaskInterface* p);  // both lists below
int CheckQuery42Required(const ATaskTempl* t, TaskInterface* p);  // second u16 list
int CheckQuery42Forbidden(const ATaskTempl* t, TaskInterface* p);  // third u16 list
int CheckQuery43(const ATaskTempl* t, TaskInterface* p);
int CheckQuery44(const ATaskTempl* t, TaskInterface* p);
int CheckQuery45(const ATaskTempl* t, TaskInterface* p);
int CheckQuery46(const ATaskTempl* t, TaskInterface* p);
int CheckQuery49(const ATaskTempl* t, TaskInterface* p);
int CheckNationState(const ATaskTempl* t, TaskInterface* p, int mode);  // 53, 54
int CheckMethod64(const ATaskTempl* t, TaskInterface* p, uint32_t* pId);
int CheckQuery68(const ATaskTempl* t, TaskInterface* p);
int CheckBuffList(const ATaskTempl* t, TaskInterface* p, size_t offset);  // 72
int CheckQuery73(const ATaskTempl* t, TaskInterface* p);
int CheckQuery75(const ATaskTempl* t, TaskInterface* p);
int CheckAcceptPeriod(const ATaskTempl* t, TaskInterface* p, uint32_t now);  // 80
int CheckQuery82(const ATaskTempl* t, TaskInterface* p);
int CheckStorageFinished(const ATaskTempl* t, TaskInterface* p);  // 83
int CheckQuery84(const ATaskTempl* t, TaskInterface* p);
int CheckSceneNation(const ATaskTempl* t, TaskInterface* p);  // 86
int CheckNationChoice(const ATaskTempl* t, TaskInterface* p, uint32_t now);  // 87
int CheckFightState(const ATaskTempl* t, TaskInterface* p);  // 89
int CheckFightStateAward(const ATaskTempl* t, TaskInterface* p);  // 90
int CheckWarPhase(const ATaskTempl* t, TaskInterface* p);  // 91
int CheckVipLevel(const ATaskTempl* t, TaskInterface* p);  // 93, 94
int CheckRecordCounts(const ATaskTempl* t, TaskInterface* p);  // 95
int CheckChariot(const ATaskTempl* t, TaskInterface* p);  // 97, 98
int CheckEmptySlots(const ATaskTempl* t, TaskInterface* p);  // 99
int CheckSpouse(const ATaskTempl* t, TaskInterface* p);  // 100
int CheckDeliverCount(const ATaskTempl* t, TaskInterface* p);  // 41

// Finish test: 0 when the entry is finished by its template's method, -1 when not (72 and
// 9999 for the buff and escort methods).
int TaskFinishTest(const ATaskTempl* t, TaskInterface* p, const ActiveTaskEntry* pEntry, uint32_t now);

// Premise-query codes of the second questions asked by a few premises.
enum
{
    kQuery28Second = 2801,
    kQuery39Second = 3901,
    kQuery46Values = 4601,
    kQuery46Group = 4602,
    kQueryMethod15 = 1500,
    kQueryMethod17 = 1700,
};
