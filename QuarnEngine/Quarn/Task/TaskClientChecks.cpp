// The task runtime's checks: whether a task may be delivered (with the second error a refusal
// names), award and award-space checks, finishing, mining, nation rules, target areas and the
// host states a finish needs.
#include <algorithm>
#include <cstring>

#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/TaskClientInternal.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

// ---------------------------------------------------------------------------------------
// Checks

TaskCheckMask TaskCheckMask::Full()
{
    TaskCheckMask m;
    // Sets every byte to 1, so each switch reads as non-zero, which is all that M in
    // CanDeliverTask tests for.
    std::memset(m.on, 1, sizeof(m.on));
    return m;
}

// The full mask less four switches: CheckFightState (1), CheckMethod64 (17), CheckCapacity (21)
// and CheckDeliverSpace (23). Checks that CanDeliverTask runs without consulting a switch still
// apply under this mask.
TaskCheckMask TaskCheckMask::Quick()
{
    TaskCheckMask m = Full();
    m.on[1] = m.on[17] = m.on[21] = m.on[23] = 0;
    return m;
}

namespace
{
// How many CanDeliverTask calls are nested right now. It is a plain int without a lock, so the
// count holds only while the checks stay on one thread.
int g_DeliverDepth = 0;

// Ties the count to a scope, so every return from CanDeliverTask, the early one in the storage
// block included, lowers it again. A raise left behind would bring later calls closer to the limit
// of 8.
struct DepthGuard
{
    DepthGuard() { g_DeliverDepth++; }
    ~DepthGuard() { g_DeliverDepth--; }
};
} // namespace

// Returns -1 for a missing argument, 0 when nothing refuses, and otherwise the code of the first
// check that does. The order of the checks therefore decides which reason the caller sees, and
// moving one changes the reported code. pId gets the id that belongs to the first refusal, or 0.
// pSecond is written on a second refusal and left alone otherwise, so the caller has to clear it
// beforehand.
int CanDeliverTask(const ATaskTempl* t, TaskInterface* p, TaskData* d, uint32_t now, const TaskCheckMask& mask,
                   uint32_t* pId, TaskSecondError* pSecond)
{
    if (pId)
        *pId = 0;
    if (!p || !d || !t)
        return -1;
    // Premise tasks name each other; a chain of them is followed only so far.
    if (g_DeliverDepth >= 8)
        return 78;
    // Counted after the limit test: the outermost call sees 0, the eighth nested one sees 7 and
    // still runs, and the ninth sees 8 and gets 78.
    DepthGuard guard;
    ATaskTemplStore* store = Store();
    uint32_t id = t->GetID();
    int first = 0;
    bool stop = false;
    // Collects the refusals; code 0 means a check passed. Without pSecond the first refusal sets
    // stop and the remaining checks are skipped. With it they run on until a second one refuses:
    // an active task whose storage has also reached its daily limit returns 3 and leaves 60 in
    // pSecond->code.
    auto fail = [&](int code, uint32_t what) {
        if (code == 0 || stop)
            return;
        if (first == 0)
        {
            first = code;
            if (pId)
                *pId = what;
            if (!pSecond)
                stop = true;
        }
        else
        {
            pSecond->code = code;
            pSecond->id = what;
            stop = true;
        }
    };
    auto M = [&](int i) { return mask.on[i] != 0; };
    uint32_t what = 0;

    if (d->FindEntry(id))
        fail(3, 0);
    if (!stop && M(24))
    {
        // Storage numbers count from 1, while the slot and settings arrays count from 0, hence the
        // range test and the s - 1 below.
        int s = store->GetStorageOfTask(id);
        if (store->GetTaskTemplByID(id) && s >= 1 && s <= kTaskStorageCount)
        {
            const TaskStorageSlot& slot = d->storages[s - 1];
            const TaskStorageSettings& set = store->m_Storages[s - 1];
            // A limit of 0 means no limit, so each limit is tested for being set before the count
            // is compared with it.
            if ((set.DailyLimit() && slot.dayAccept >= set.DailyLimit()) ||
                (set.WeeklyLimit() && slot.weekAccept >= set.WeeklyLimit()))
                fail(60, 0);
            if (!stop)
            {
                // Tasks of this storage that are still active take up room in the current round
                // along with those finished today.
                int active = 0;
                for (int i = 0; i < d->entryCount; i++)
                    if (d->entries[i].id && store->GetStorageOfTask(d->entries[i].id) == s)
                        active++;
                // With 10 tasks a round and 2 rounds, 13 finished today are 3 into the second
                // round, and 7 active ones fill it: 3 + 7 >= 10. At 20 finished the round test no
                // longer applies. The product is taken in 64 bits so that large settings cannot
                // overflow it.
                int r = set.RoundSize(), c = set.RoundCount();
                int64_t done = GetStorageDayFinished(p, slot);
                if ((set.ActiveLimit() && active >= set.ActiveLimit()) ||
                    (r > 0 && c > 0 && done < int64_t(r) * c && (done % r) + active >= r))
                    return first;
            }
        }
    }
    if (!stop)
        fail(p->CheckScriptContentPrerequisite(store->m_ScriptContentKey, id), 0);
    if (!stop && !p->IsActivityEnable(id))
        fail(74, 0);
    if (!stop && !p->HasActivityPermission(id))
        fail(74, 0);
    // A template with a parent is refused with 2: child tasks come into the list through their
    // parent's tree, not by a delivery of their own.
    if (!stop && t->m_pParent)
        fail(2, 0);
    if (!stop && M(21))
        fail(CheckCapacity(t, p), 0);
    if (!stop && M(1))
        fail(CheckFightState(t, p), 0);
    if (!stop && id == 0)
        fail(76, 0);
    if (!stop && M(23))
        fail(CheckDeliverSpace(t, p), 0);
    if (!stop && M(2))
        fail(CheckTimeSpans(t, p, now), 0);
    if (!stop && M(3))
        fail(CheckAcceptPeriod(t, p, now), 0);
    if (!stop)
        fail(CheckRepeat(t, p), 0);
    // The exemption flag of the template counts only while switch 0 is on. With switch 0 off, the
    // level is checked for exempt tasks too.
    if (!stop && M(7) && !(M(0) && t->Flag(TF_LEVEL_EXEMPT)))
        fail(CheckLevel(t, p), 0);
    if (!stop)
        fail(CheckVipLevel(t, p), 0);
    if (!stop && M(18))
        fail(CheckNationState(t, p, 0), 0);
    if (!stop && M(14))
    {
        // Reset before each check that can name an id, so that an id left by an earlier check is
        // not reported with this code.
        what = 0;
        int c = CheckReputation(t, p, &what);
        fail(c, what);
    }
    if (!stop)
        fail(CheckQuery68(t, p), 0);
    if (!stop && M(4))
        fail(CheckMoney(t, p), 0);
    if (!stop)
        fail(CheckEmptySlots(t, p), 0);
    if (!stop && M(6))
    {
        what = 0;
        int c = CheckItems(t, p, &what);
        fail(c, what);
    }
    // Either switch is enough to run the faction check; a mask that is to skip it must clear both
    // 12 and 13.
    if (!stop && (M(12) || M(13)))
        fail(CheckFaction(t, p), 0);
    if (!stop && M(5))
        fail(CheckGender(t, p), 0);
    if (!stop && M(8))
        fail(CheckOccupation(t, p), 0);
    if (!stop)
        fail(CheckQuery73(t, p), 0);
    if (!stop && M(9))
    {
        what = 0;
        int c = CheckPrerequisites(t, p, &what);
        fail(c, what);
    }
    if (!stop)
    {
        what = 0;
        int c = CheckLinkedTask(t, p, &what);
        fail(c, what);
    }
    if (!stop)
    {
        // A listed task blocks the delivery when it is active, has no template, or fails its own
        // accept period or repeat check. The loop ends at the first such task, so one list yields
        // at most one refusal and cannot also fill pSecond.
        for (int32_t ex : t->m_Exclusions)
        {
            uint32_t exId = static_cast<uint32_t>(ex);
            ATaskTempl* et = store->GetTaskTemplByID(exId);
            if (d->FindEntry(exId) || !et || CheckAcceptPeriod(et, p, now) != 0 || CheckRepeat(et, p) != 0)
            {
                fail(23, exId);
                break;
            }
        }
    }
    if (!stop && t->U32(TF_PREMISE_TASK))
    {
        uint32_t premiseId = t->U32(TF_PREMISE_TASK);
        ATaskTempl* pt = store->GetTaskTemplByID(premiseId);
        // Read as a signed byte: a stored 200 becomes -56, and like 0 it asks for no delivery
        // count.
        int8_t level = static_cast<int8_t>(t->U8(TF_PREMISE_LEVEL));
        if (!pt || (level > 0 && !DeliverCountTest(pt, p, static_cast<uint32_t>(level))))
            fail(78, premiseId);
        else
        {
            // The premise is judged with every switch but 22 on, whatever mask the caller passed,
            // so CheckDeliverCount does not run for it. Its own refusal code becomes this task's:
            // a premise refused with 60 returns 60 here, with the premise's id in pId.
            TaskCheckMask pm = TaskCheckMask::Full();
            pm.on[22] = 0;
            fail(CanDeliverTask(pt, p, d, now, pm, nullptr, nullptr), premiseId);
        }
    }
    if (!stop)
        fail(CheckArea(t, p), 0);
    if (!stop)
        fail(CheckQuery82(t, p), 0);
    if (!stop && M(11))
        fail(CheckParty(t, p), 0);
    if (!stop && M(19))
        fail(CheckSpouse(t, p), 0);
    if (!stop && M(20))
        fail(CheckQuery75(t, p), 0);
    if (!stop)
        fail(CheckCouple(t, p), 0);
    if (!stop)
        fail(CheckQuery30(t, p), 0);
    if (!stop)
        fail(CheckQuery31(t, p), 0);
    if (!stop)
        fail(CheckQuery43(t, p), 0);
    if (!stop)
        fail(CheckQuery33(t, p), 0);
    if (!stop)
        fail(CheckQuery42Required(t, p), 0);
    if (!stop)
        fail(CheckQuery42Forbidden(t, p), 0);
    if (!stop)
        fail(CheckQuery44(t, p), 0);
    if (!stop)
        fail(CheckQuery84(t, p), 0);
    if (!stop)
        fail(CheckQuery49(t, p), 0);
    if (!stop)
        fail(CheckQuery35To39(t, p), 0);
    if (!stop)
        fail(CheckSceneNation(t, p), 0);
    if (!stop)
        fail(CheckNationChoice(t, p, now), 0);
    if (!stop)
        fail(CheckWarPhase(t, p), 0);
    if (!stop && M(22))
        fail(CheckDeliverCount(t, p), 0);
    if (!stop && M(10))
        fail(CheckRecordCounts(t, p), 0);
    if (!stop)
        fail(CheckStorageFinished(t, p), 0);
    if (!stop && M(16))
        fail(CheckQuery45(t, p), 0);
    if (!stop && M(15))
        fail(CheckBuff(t, p), 0);
    if (!stop)
        fail(CheckQuery46(t, p), 0);
    if (!stop)
        fail(CheckBuffList(t, p, 2168), 0);
    if (!stop)
        fail(CheckHejiu(t, p), 0);
    if (!stop && M(17))
    {
        what = 0;
        int c = CheckMethod64(t, p, &what);
        fail(c, what);
    }
    if (!stop)
        fail(CheckChariot(t, p), 0);
    return first;
}

int CanDeliverTaskWithAll(const ATaskTempl* t, TaskInterface* p, TaskData* d, uint32_t now)
{
    return CanDeliverTask(t, p, d, now, TaskCheckMask::Full(), nullptr, nullptr);
}

// Looks the task up and checks it against the current player's data and time. An id without a
// template gives 18, which is kept apart from the -1 for missing arguments.
int CanDeliverTaskById(uint32_t id, const TaskCheckMask& mask, uint32_t* pId, TaskSecondError* pSecond)
{
    if (pId)
        *pId = 0;
    ATaskTempl* t = Store()->GetTaskTemplByID(id);
    if (!t)
        return 18;
    TaskInterface* p = TaskInterface::GetInstance();
    return CanDeliverTask(t, p, p->GetData(), p->GetCurTime(), mask, pId, pSecond);
}

// Applies the same mask as CanDeliverTaskQuick, but hands back the id and the second refusal,
// which that one drops.
int CanTryDeliverTaskById(uint32_t id, uint32_t* pId, TaskSecondError* pSecond)
{
    return CanDeliverTaskById(id, TaskCheckMask::Quick(), pId, pSecond);
}

int CanDeliverTaskQuick(uint32_t id)
{
    return CanDeliverTaskById(id, TaskCheckMask::Quick(), nullptr, nullptr);
}

namespace
{
// Adds to counts, which must hold 16 numbers, and does not clear it, so CheckAward can sum several
// awards into one array. Entries with an id of 0 or less, those that do not apply to this player,
// and those whose pack lies outside 0 to 15 are left out.
void CountAwardItems(TaskInterface* p, const AwardCandidateList& group, int* counts)
{
    int occupation = p->GetPlayerOccupation(), level = p->GetPlayerOccupationLev(), gender = p->GetPlayerGender();
    bool counted[16] = {};
    for (uint32_t i = 0; i < group.ItemCount(); i++)
    {
        const unsigned char* item = group.Item(i);
        int32_t tid = TaskI32(item, 0);
        if (tid <= 0 ||
            !AwardItemApplies(item, static_cast<uint32_t>(occupation), static_cast<uint32_t>(level),
                              static_cast<uint32_t>(gender)))
            continue;
        int pack = p->GetItemPackByItemID(static_cast<uint32_t>(tid));
        if (pack < 0 || pack >= 16)
            continue;
        // In a group that picks at random, an item that may not come counts once per pack.
        if (group.bRandom && TaskF32(item, 8) < 1.0f)
        {
            // Three items of one pack with values below 1.0 add 1 to it, not 3, while items at 1.0
            // or above add 1 each.
            if (counted[pack])
                continue;
            counted[pack] = true;
        }
        counts[pack]++;
    }
}
} // namespace

// Plays through finishing e and then the parents that would finish with it, adding up what all
// their awards need. It returns the first refusal, or 0. The sums are not compared with any limit
// here; CheckAwardSpace does that once the whole chain is in, so the arrays and counters must
// start at zero.
int CheckAward(const ATaskTempl* t, TaskInterface* p, TaskData* d, const ActiveTaskEntry* e, uint32_t time, int choice,
               int* counts, int& quota, int& visible, int& hidden, int depth)
{
    // The depth bound ends the climb even if parent links should form a loop.
    if (!t || !p || !d || !e || depth > kTaskMaxActive)
        return 0;
    if (e->IsSuccess() && t->U32(TF_FINISH_MIN_LEVEL) && p->GetPlayerLevel() < t->I32(TF_FINISH_MIN_LEVEL))
        return 52;
    AWARD_DATA award;
    CalcAwardData(t, p, &award, e, e->deliverTime, time, true, nullptr);
    if (!award.m_Candidates.empty())
    {
        // A choice outside the groups falls back to the first: -1, or 5 with three groups, both
        // give group 0. The parents below are checked with -1, because the choice belongs to the
        // task being finished.
        size_t g = (choice >= 0 && size_t(choice) < award.m_Candidates.size()) ? size_t(choice) : 0;
        CountAwardItems(p, award.m_Candidates[g], counts);
    }
    // An award can start another task. That task must pass the delivery checks itself, and its
    // given items and the depth of its tree are added to the same sums.
    if (uint32_t newId = award.U32(AW_NEW_TASK))
    {
        if (const ATaskTempl* nt = Store()->GetTaskTemplByID(newId))
        {
            TaskCheckMask m = TaskCheckMask::Full();
            // Leaves out CheckPrerequisites: this runs while the finishing task is still in the
            // active list and its completion is not yet recorded.
            m.on[9] = 0;
            int code = CanDeliverTask(nt, p, d, time, m, nullptr, nullptr);
            if (code)
                return code;
            for (uint32_t i = 0; i < nt->U32(TF_GIVEN_ITEM_COUNT); i++)
            {
                int32_t tid = TaskI32(nt->GivenItem(i), 0);
                int pack = tid > 0 ? p->GetItemPackByItemID(static_cast<uint32_t>(tid)) : -1;
                if (pack >= 0 && pack < 16)
                    counts[pack]++;
            }
            (nt->IsHidden() ? hidden : visible) += nt->m_uDepth;
            if (nt->Flag(TF_QUOTA))
                quota++;
        }
    }
    if (e->parent == kTaskNoIndex)
        return 0;
    // A copy, so the states set below stay out of the real list. The parent index is used as it
    // stands and must lie inside the list, as LinksAreSound demands of a list read from the
    // server.
    ActiveTaskEntry parent = d->entries[e->parent];
    if (!parent.pTempl)
        return 0;
    uint32_t parentAwardMode = parent.pTempl->U32(TF_PARENT_AWARD_MODE);
    if (e->IsSuccess() && t->Flag(TF_FINISH_PARENT))
    {
        // The child's success ends the parent too, whatever siblings remain. A non-zero award mode
        // means the parent's award is not counted here, and the climb stops.
        parent.state |= TASK_STATE_FINISHED;
        return parentAwardMode ? 0 : CheckAward(parent.pTempl, p, d, &parent, time, -1, counts, quota, visible, hidden, depth + 1);
    }
    if (!e->IsSuccess() && t->Flag(TF_FAIL_PARENT))
    {
        // A failure passed upwards takes the success bit off the copy, so the next round judges
        // the parent as failed. The award mode is not asked on this path.
        parent.state = (parent.state | TASK_STATE_FINISHED) & ~TASK_STATE_SUCCESS;
        return CheckAward(parent.pTempl, p, d, &parent, time, -1, counts, quota, visible, hidden, depth + 1);
    }
    // The parent goes on while this child has active siblings, or, when it runs one child at a
    // time, while its template lists another child after this one. In those cases nothing above
    // can finish yet.
    if ((parent.pTempl->Flag(TF_ONE_CHILD) && t->m_pNextSibling) || e->prev != kTaskNoIndex || e->next != kTaskNoIndex)
        return 0;
    parent.state |= TASK_STATE_FINISHED;
    return parentAwardMode ? 0 : CheckAward(parent.pTempl, p, d, &parent, time, -1, counts, quota, visible, hidden, depth + 1);
}

// Gives 0 when the awards fit, 9999 for missing data, the code from CheckAward if that refuses, 5
// for the quota, 4 for visible or hidden slots and 50 for item space. CheckFightStateAward has the
// last word.
int CheckAwardSpace(const ATaskTempl* t, TaskInterface* p, TaskData* d, const ActiveTaskEntry* e, uint32_t now,
                    int choice)
{
    if (!p || !d || !e)
        return 9999;
    int counts[16] = {};
    int quota = 0, visible = 0, hidden = 0;
    int r = CheckAward(t, p, d, e, now, choice, counts, quota, visible, hidden);
    if (r)
        return r;
    // The limits are tested only when the awards add something, so a player already at a limit can
    // still finish a task that brings no new one.
    if (quota > 0 && quota + d->quotaCount > kTaskQuotaLimit)
        return 5;
    if (visible > 0 && visible + d->visibleSlots > kTaskVisibleLimit)
        return 4;
    if (hidden > 0 && hidden + d->hiddenSlots > kTaskHiddenLimit)
        return 4;
    if (!p->CanDeliverItem(counts))
        return 50;
    return CheckFightStateAward(t, p);
}

int CheckFinishTask(uint32_t id)
{
    return CheckFinishTaskWith(TaskInterface::GetInstance(), id);
}

// Gives -1 when the task is not active, a team task is asked for by someone other than the leader,
// or the faction role is outside 2 to 5. Otherwise TaskFinishTest answers, with 0 meaning the task
// can be finished.
int CheckFinishTaskWith(TaskInterface* p, uint32_t id)
{
    TaskData* d = p ? p->GetData() : nullptr;
    ActiveTaskEntry* e = d ? d->FindEntry(id) : nullptr;
    if (!e || !e->pTempl)
        return -1;
    const ATaskTempl* t = e->pTempl;
    if (t->Flag(TF_TEAM_TASK) && !p->IsTeamLeader())
        return -1;
    if (t->Flag(TF_FACTION_ROLE))
    {
        int role = p->GetFactionRole();
        if (role < 2 || role > 5)
            return -1;
    }
    return TaskFinishTest(t, p, e, p->GetCurTime());
}

bool CanFinishTask(uint32_t id)
{
    return CheckFinishTask(id) == 0;
}

bool CanFinishTaskAtNpc(uint32_t id, int nation)
{
    TaskInterface* p = TaskInterface::GetInstance();
    // Must come first: a missing player or entry already ends here with -1, so p can be used
    // below.
    if (CheckFinishTask(id) != 0)
        return false;
    const ActiveTaskEntry* e = p->GetData()->FindEntry(id);
    return e && e->pTempl && MatchesNationRule(p, nation, e->pTempl->I32(TF_COUNTRY));
}

// True while gathering still serves the task: for method 2 with finish items, as long as the
// player holds fewer than needed. Active tasks with another method or without finish items put no
// limit on it.
bool CanDoMining(uint32_t id)
{
    TaskInterface* p = TaskInterface::GetInstance();
    if (id == 0 || !p->HasTaskPermission(id))
        return false;
    const ActiveTaskEntry* e = p->GetData()->FindEntry(id);
    if (!e || !e->pTempl)
        return false;
    const ATaskTempl* t = e->pTempl;
    if (t->GetMethod() != 2 || t->FinishItemCount() == 0)
        return true;
    uint32_t item = 0, need = 0;
    if (t->GetType() == 8)
    {
        // A type 8 entry carries its own item and amount, so these come from the entry and not
        // from the template. An amount of 0 sets no limit.
        need = e->P16(18);
        if (need == 0)
            return true;
        item = e->P32(14);
    }
    else
    {
        // The first finish item alone decides, even if the template lists more.
        item = TaskU32(t->FinishItem(0), 0);
        need = TaskU32(t->FinishItem(0), 4);
    }
    // With 5 needed, a player holding 4 may go on and one holding 5 may not.
    return p->GetCanTakeAwayItemCount(item) < int64_t(need);
}

// A positive rule names one nation, 0 admits any, and a negative rule is judged against the
// player's own nation. So rule 3 matches nation 3 alone, and rule -1 the player's.
bool MatchesNationRule(TaskInterface* p, int nation, int rule)
{
    if (rule >= 1)
        return nation == rule;
    if (rule == 0)
        return true;
    // Placed after the positive and zero rules, which need no player. From here on nation 0
    // matches nothing, not even the rules for foreign nations.
    if (!p || nation == 0)
        return false;
    switch (rule)
    {
    case -1:
        return nation == p->GetPlayerNation();
    case -2:
        return nation != p->GetPlayerNation();
    case -3:
        return nation != p->GetPlayerNation() && !p->IsAllianceNation(nation);
    case -4:
        return nation == p->GetFirstNationRelation();
    // Rules -5 and -6 differ in whether a nation relation exists; both turn allied nations away.
    case -5:
        return !p->GetNationRelation(nation) && !p->IsAllianceNation(nation);
    case -6:
        return p->GetNationRelation(nation) && !p->IsAllianceNation(nation);
    // A negative rule without a case, such as -7, matches nothing.
    default:
        return false;
    }
}

bool IsInTargetArea(TaskInterface* p, const ATaskTempl* t)
{
    if (!p || !t)
        return false;
    TaskPosition pos;
    int sceneId = 0, sceneInstance = 0;
    p->GetPos(pos, sceneId, sceneInstance);
    float v[3] = {pos.x, pos.y, pos.z};
    // The bounds belong to the box. Because the in-range test is negated, a coordinate that is not
    // a number also counts as outside.
    for (int i = 0; i < 3; i++)
        if (!(t->F32(TF_AREA_MIN + 4 * i) <= v[i] && v[i] <= t->F32(TF_AREA_MAX + 4 * i)))
            return false;
    return sceneId == t->I32(TF_AREA_SCENE_ID) && sceneInstance == t->I32(TF_AREA_SCENE_INSTANCE) &&
           MatchesNationRule(p, p->GetCurrentSceneNation(), t->I32(TF_AREA_NATION_RULE));
}

bool IsCurrentSceneNation(TaskInterface* p, int rule)
{
    return p && MatchesNationRule(p, p->GetCurrentSceneNation(), rule);
}

// The team's mean level, rounded to the nearest whole number, or -1 when the template does not
// have both flags or there is no team to average.
int GetTeamAverageLevel(TaskInterface* p, const ATaskTempl* t)
{
    if (!p || !t || !(t->Flag(TF_HAS_KILL_COND) && t->Flag(2278)) || !p->IsInTeam())
        return -1;
    int n = p->GetTeamMemberCount();
    if (n < 1)
        return -1;
    int64_t sum = 0;
    for (int i = 0; i < n; i++)
    {
        TaskTeamMemberInfo info;
        p->GetTeamMemberInfo(i, info);
        sum += info.level;
    }
    // Works in tenths with whole numbers: levels 50, 51 and 51 sum to 152, 1520 / 3 is 506, and
    // (506 + 5) / 10 gives 51. For 50, 50 and 51 it is 503, which gives 50.
    return static_cast<int>((sum * 10 / n + 5) / 10);
}

// Finds the first match in list order. pId is not touched when there is none, so the caller must
// go by the result.
bool HasActiveTaskOfMethod(const TaskData& d, uint32_t method, uint32_t* pId)
{
    for (int i = 0; i < d.entryCount; i++)
        if (d.entries[i].pTempl && d.entries[i].pTempl->GetMethod() == method)
        {
            if (pId)
                *pId = d.entries[i].id;
            return true;
        }
    return false;
}

// Tests the target positions held in the entry's progress against the template's areas, and once
// the condition is met notes the request and sends notice 16. Mode 1 visits the areas in order,
// one step per call; modes 0 and 2 want every target inside some area at once; other modes do not
// complete.
void CheckShapeTargets(TaskInterface* p, const ATaskTempl* t, ActiveTaskEntry* e)
{
    if (!p || !t || !e)
        return;
    // The progress data holds a position (x, z) for each target from byte 12 on: two fit.
    uint32_t targets = std::min<uint32_t>(t->TargetCount(), (uint32_t(kTaskProgressSize) - uint32_t(kShapeTargetPos)) / 8);
    // Takes the smallest of the stated count, the 56-byte records really present and the fixed
    // maximum, so a count larger than the data cannot lead to a read past its end.
    uint32_t areas = std::min<uint32_t>({t->U32(TF_REC56_COUNT), static_cast<uint32_t>(t->m_Rec56.size() / 56),
                                         uint32_t(kShapeMaxAreas)});
    auto inArea = [&](uint32_t a, uint32_t target) {
        const unsigned char* area = t->m_Rec56.data() + size_t(a) * 56;
        const unsigned char* pos = e->progress + kShapeTargetPos + 8 * target;
        return p->AreaHitTest(static_cast<int>(TaskU32(area, 0)), area + 4, TaskF32(pos, 0), TaskF32(pos, 4));
    };
    uint8_t mode = t->U8(TF_SHAPE_SEQUENCE_MODE);
    bool complete = false;
    if (mode == 1)
    {
        // The step is kept in the progress data and so lasts between calls. With two areas it goes
        // 0, 1, 2; the call that reaches 2 completes, and later calls return here without sending
        // the notice again.
        uint8_t index = e->progress[kShapeAreaIndex];
        if (index > kShapeMaxAreas - 1 || index >= areas)
            return;
        for (uint32_t i = 0; i < targets; i++)
            if (!inArea(index, i))
                return;
        e->progress[kShapeAreaIndex] = ++index;
        complete = index >= areas;
    }
    else if (mode == 0 || mode == 2)
    {
        // Starts as true and is lost at the first target outside all areas. Without targets it
        // stays true; with targets but no areas it becomes false.
        complete = true;
        for (uint32_t i = 0; i < targets && complete; i++)
        {
            bool any = false;
            for (uint32_t a = 0; a < areas && !any; a++)
                any = inArea(a, i);
            complete = any;
        }
    }
    if (!complete)
        return;
    ATaskTemplStore::GetInstance()->NoteDeliverRequest(e->id);
    SendTaskNotify(p, 16, e->id);
}

// Refuses only if all of this holds: a value is set, the entry lacks the host state bit, the
// switch flag is on, the host's answer differs from the value, and the mode fits the entry. Mode 0
// refuses finished entries, mode 1 unfinished ones, and other modes none.
bool CheckFinishHostState(TaskInterface* p, const ActiveTaskEntry* e)
{
    if (!e || !e->pTempl || !p)
        return false;
    const ATaskTempl* t = e->pTempl;
    uint32_t value = t->U32(TF_HOST_STATE_VALUE);
    if (value == 0 || (e->state & TASK_STATE_HOST))
        return true;
    int answer = p->GetFinishState(t->GetID());
    if (!t->Flag(TF_HOST_STATE_SWITCH) || answer == static_cast<int>(value))
        return true;
    uint32_t mode = t->U8(TF_HOST_STATE_MODE);
    if (e->IsFinished() && mode == 0)
        return false;
    if (!e->IsFinished() && mode == 1)
        return false;
    return true;
}
