// The player's task state on the client: the task data and its active list, the counted records
// and the finished list, the interface's base operations, and the notifications and update
// pass of the task runtime.
#include "QuarnEngine/Quarn/Task/TaskClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Task/TaskClientInternal.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

// ---------------------------------------------------------------------------------------
// Task data

uint16_t ActiveTaskEntry::P16(size_t off) const
{
    // The whole value must fit in the 30 progress bytes, so 28 is the last usable offset here and
    // 26 for the 32-bit accessors. Reads past that give 0 and writes are dropped.
    return off + 2 <= kTaskProgressSize ? TaskU16(progress, off) : 0;
}
uint32_t ActiveTaskEntry::P32(size_t off) const
{
    return off + 4 <= kTaskProgressSize ? TaskU32(progress, off) : 0;
}
void ActiveTaskEntry::SetP16(size_t off, uint16_t v)
{
    if (off + 2 <= kTaskProgressSize)
        TaskSetU16(progress, off, v);
}
void ActiveTaskEntry::SetP32(size_t off, uint32_t v)
{
    if (off + 4 <= kTaskProgressSize)
        TaskSetU32(progress, off, v);
}

// Resets what belongs to the active list, including storages and reset times. The finished list
// and the count records stay untouched; TaskData::Clear wipes those as well.
void TaskMarshal::ClearActiveList(TaskData& d)
{
    d.entryCount = 0;
    for (auto& e : d.entries)
        ClearEntry(e);
    d.quotaCount = d.visibleSlots = d.hiddenSlots = 0;
    std::memset(d.storages, 0, sizeof(d.storages));
    d.dayResetTime = d.weekResetTime = d.entrySerial = 0;
}

void TaskData::Clear(TaskData& d)
{
    TaskMarshal::ClearActiveList(d);
    std::memset(&d.finished, 0, sizeof(d.finished));
    d.recordCount = 0;
    std::memset(d.records, 0, sizeof(d.records));
}

ActiveTaskEntry* TaskData::FindEntry(uint32_t id)
{
    // Bounded by the array size as well as by entryCount, so an excessive count cannot run off the
    // array. An id of 0 matches nothing.
    for (int i = 0; i < entryCount && i < kTaskMaxActive; i++)
        if (entries[i].id == id && id)
            return &entries[i];
    return nullptr;
}

const ActiveTaskEntry* TaskData::FindEntry(uint32_t id) const
{
    // Casting const away is harmless because the lookup writes nothing, and the result is const
    // again.
    return const_cast<TaskData*>(this)->FindEntry(id);
}

// ---------------------------------------------------------------------------------------
// Task records and the finished list

TaskCountRecord* FindTaskRecord(TaskData& d, uint32_t id)
{
    for (int i = 0; i < d.recordCount && i < kTaskMaxRecords; i++)
        if (d.records[i].id == id)
            return &d.records[i];
    return nullptr;
}

const TaskCountRecord* FindTaskRecord(const TaskData& d, uint32_t id)
{
    return FindTaskRecord(const_cast<TaskData&>(d), id);
}

// An existing record comes back unchanged and periodEnd is ignored; it is stored only in a new
// record. Returns null once all 1700 records are in use, so callers must test the result.
TaskCountRecord* FindOrAddTaskRecord(TaskData& d, uint32_t id, uint32_t periodEnd)
{
    if (TaskCountRecord* r = FindTaskRecord(d, id))
        return r;
    if (d.recordCount >= kTaskMaxRecords)
        return nullptr;
    TaskCountRecord& r = d.records[d.recordCount++];
    r = TaskCountRecord{id, 0, 0, 0, periodEnd};
    return &r;
}

void RecordFinished(TaskFinishedList& f, uint32_t id, bool bSuccess)
{
    // The store maps the id to a bit position; a task without one in range is not recorded.
    // Position 70, for example, is bit 6 of word 2.
    int index = Store()->GetBitOrder(id);
    if (f.count >= kTaskFinishedBits || index < 0 || index >= kTaskFinishedBits)
        return;
    uint32_t* set = bSuccess ? f.success : f.failure;
    uint32_t bit = 1u << (index % 32);
    // Recording the same outcome again changes neither the bitmap nor count.
    if (!(set[index / 32] & bit))
    {
        set[index / 32] |= bit;
        f.count++;
    }
}

void ForgetFinished(TaskFinishedList& f, uint32_t id)
{
    int index = Store()->GetBitOrder(id);
    if (index < 0 || index >= kTaskFinishedBits)
        return;
    uint32_t bit = 1u << (index % 32);
    // Sampled before the bits are cleared, so that forgetting a task that was never recorded
    // leaves count alone.
    bool was = (f.success[index / 32] & bit) || (f.failure[index / 32] & bit);
    f.success[index / 32] &= ~bit;
    f.failure[index / 32] &= ~bit;
    if (was && f.count > 0)
        f.count--;
}

// Answers 0 for success, 1 for failure and -1 for neither, which includes tasks without a bit
// position. Success wins if both bits are set.
int QueryFinished(const TaskFinishedList& f, uint32_t id)
{
    int index = Store()->GetBitOrder(id);
    if (index < 0 || index >= kTaskFinishedBits)
        return -1;
    uint32_t bit = 1u << (index % 32);
    if (f.success[index / 32] & bit)
        return 0;
    if (f.failure[index / 32] & bit)
        return 1;
    return -1;
}

// ---------------------------------------------------------------------------------------
// Base operations of the interface

bool TaskInterface::HasTask(uint32_t id)
{
    const ActiveTaskEntry* e = m_pData ? m_pData->FindEntry(id) : nullptr;
    // An entry counts only once InitActiveTaskList has resolved its template; IsTaskFinished looks
    // at the state bit alone.
    return e && e->pTempl;
}

bool TaskInterface::IsTaskFinished(uint32_t id)
{
    const ActiveTaskEntry* e = m_pData ? m_pData->FindEntry(id) : nullptr;
    return e && e->IsFinished();
}

// Clears only the progress bytes that the task's method uses, and only for templates with
// TF_PROGRESS_RESET set. Other methods keep their progress.
void TaskInterface::ClearTaskProgress(ActiveTaskEntry* e)
{
    if (!e || !e->pTempl || !e->pTempl->U32(TF_PROGRESS_RESET))
        return;
    switch (e->pTempl->GetMethod())
    {
    case 7:
        // For type 8 the eight bytes start at offset 14, so the first 14 bytes survive.
        std::memset(e->progress + (e->pTempl->GetType() == 8 ? 14 : 0), 0, 8);
        break;
    case 13:
        std::memset(e->progress, 0, 28);
        break;
    case 12:
        std::memset(e->progress, 0, 6);
        break;
    default:
        break;
    }
}

// Turns freshly loaded data into usable entries: marks storage states, resolves templates, drops
// unknown tasks and converts times. m_pData must be set, as it is used without a test.
void TaskInterface::InitActiveTaskList(uint32_t now)
{
    TaskData& d = *m_pData;
    ATaskTemplStore* store = Store();
    for (auto& slot : d.storages)
    {
        if (!slot.valid)
            continue;
        for (int i = 0; i < kTaskStorageTasks; i++)
        {
            uint32_t id = slot.tasks[i];
            if (!id || !store->GetTaskTemplByID(id))
                continue;
            // State 1 means active and 2 means finished with success; active is tested first. A
            // slot that is neither keeps the state it was loaded with.
            if (d.FindEntry(id))
                slot.states[i] = 1;
            else if (QueryFinished(d.finished, id) == 0)
                slot.states[i] = 2;
        }
    }
    int i = 0;
    while (i < d.entryCount)
    {
        ActiveTaskEntry& e = d.entries[i];
        ATaskTempl* t = nullptr;
        // A child is looked up in its parent's template, so the parent has to stand earlier in the
        // array, where this loop has already resolved it.
        if (e.parent == kTaskNoIndex)
            t = store->GetTaskTemplByID(e.id);
        else
            t = ChildById(d.entries[e.parent].pTempl, e.id);
        if (!t)
        {
            af_LogError("task data: task %u of the active list is not in the task pack; dropped", e.id);
            RemoveEntry(&d, this, &e);
            // i is not advanced after a drop, so the entry that now stands at this index is
            // examined next.
            CompactEntries(&d, i, 0);
            continue;
        }
        e.pTempl = t;
        e.pRelated = e.relatedId ? store->GetTaskTemplByID(e.relatedId) : nullptr;
        if (!e.pRelated)
            e.relatedId = 0;
        // The loaded value is an elapsed time and becomes a point in time: with now = 1000 and 300
        // stored, the result is 700. A second run over the same list would turn it back into 300,
        // so each loaded list must pass here once.
        if (!t->Flag(TF_ABS_DELIVER_TIME))
            e.deliverTime = now - e.deliverTime;
        i++;
    }
    RecountSlots(&d);
}

// ---------------------------------------------------------------------------------------
// Notifications and the update pass

void SendTaskNotify(TaskInterface* p, uint8_t kind, uint32_t id)
{
    if (!p)
        return;
    unsigned char buf[5];
    buf[0] = kind;
    TaskSetU32(buf, 1, id);
    p->NotifyServer(buf, sizeof(buf));
}

void SendTaskNotifyFlag(TaskInterface* p, uint8_t kind, uint32_t id, bool flag)
{
    if (!p)
        return;
    unsigned char buf[6];
    buf[0] = kind;
    TaskSetU32(buf, 1, id);
    buf[5] = flag ? 1 : 0;
    p->NotifyServer(buf, sizeof(buf));
}

void SendStorageNotify(TaskInterface* p, uint8_t kind, uint32_t index)
{
    if (!p)
        return;
    unsigned char buf[9];
    buf[0] = kind;
    // The four bytes that hold the task id in the other packets are zero here; the storage index
    // follows them.
    TaskSetU32(buf, 1, 0);
    TaskSetU32(buf, 5, index);
    p->NotifyServer(buf, sizeof(buf));
}

void SendTinyGameNotify(TaskInterface* p, uint32_t id, uint16_t a, uint16_t b, bool flag)
{
    if (!p)
        return;
    unsigned char buf[10];
    buf[0] = 18;
    TaskSetU32(buf, 1, id);
    // Layout: kind at 0, id at 1 to 4, a at 5 and 6, b at 7 and 8, flag at 9.
    TaskSetU16(buf, 5, a);
    TaskSetU16(buf, 7, b);
    buf[9] = flag ? 1 : 0;
    p->NotifyServer(buf, sizeof(buf));
}

void GiveUpTask(TaskInterface* p, uint32_t id)
{
    const ActiveTaskEntry* e = p && p->GetData() ? p->GetData()->FindEntry(id) : nullptr;
    if (!e || !e->pTempl)
        return;
    // Sends the id of the root, so giving up a child task asks the server about the whole tree.
    // The local entry is left as it is.
    SendTaskNotify(p, 2, e->pTempl->GetRoot()->GetID());
}

// A filter of 0 runs the full pass, including reset times and storages; any other value limits the
// entry checks to tasks of that method.
void UpdateTasks(TaskInterface* p, uint32_t filter)
{
    if (!p || !p->GetData())
        return;
    TaskData& d = *p->GetData();
    ATaskTemplStore* store = Store();
    uint32_t now = p->GetCurTime();
    if (filter == 0 && p->IsInitialised())
    {
        // Nothing here moves weekResetTime, so the notice repeats on every full pass until that
        // time lies in the future again.
        if (now >= d.weekResetTime)
            SendTaskNotify(p, 17, 0);
        for (int s = 0; s < kTaskStorageCount; s++)
        {
            const TaskStorageSettings& set = store->m_Storages[s];
            if (!IsStorageExpired(p, d.storages[s]) || !set.RoundSize() || !set.RoundCount())
                continue;
            // Storages are numbered from 1 in the store but from 0 in this loop. The first
            // matching entry is enough, so an expired storage sends one notice per pass.
            for (int i = 0; i < d.entryCount; i++)
                if (d.entries[i].id && store->GetStorageOfTask(d.entries[i].id) == s + 1)
                {
                    SendStorageNotify(p, 8, static_cast<uint32_t>(s));
                    break;
                }
        }
    }
    // Holds one pair per entry: the id and whether the task can be finished now. Entries without a
    // template stay at zero.
    p->m_SnapshotCur.assign(d.entryCount, {0u, 0u});
    bool passFlag = false;
    for (int i = 0; i < d.entryCount; i++)
    {
        ActiveTaskEntry& e = d.entries[i];
        const ATaskTempl* t = e.pTempl;
        if (!t)
            continue;
        auto& pair = p->m_SnapshotCur[i];
        // Set before the skips below, so that a skipped entry still shows up in the comparison at
        // the end.
        pair.first = e.id;
        if (!store->CanRetryDeliver(e.id))
            continue;
        if (filter != 0 && filter != t->GetMethod())
            continue;
        if (!e.IsSuccess())
        {
            // An entry without the success bit is only reported once its award would fit; none of
            // the later checks apply to it.
            if (CheckAwardSpace(t, p, &d, &e, now, -1) == 0)
            {
                store->NoteDeliverRequest(e.id);
                SendTaskNotify(p, 1, e.id);
            }
            continue;
        }
        uint32_t limit = t->U32(TF_TIME_LIMIT);
        // The sum is taken in 64 bits because 4294967000 + 600 would wrap to 304 in 32 bits and
        // expire at once. With a start of 1000 and a limit of 60, expiry begins at 1061.
        if (limit && uint64_t(e.deliverTime) + limit < now)
        {
            store->NoteDeliverRequest(e.id);
            SendTaskNotify(p, 1, e.id);
            continue;
        }
        pair.second = CheckFinishTaskWith(p, e.id) == 0 ? 1 : 0;
        if (t->GetType() == 7)
        {
            // The notice goes out when the weight is reached, or when the two values are both zero
            // or both non-zero.
            bool a = e.P32(6) != 0, b = e.P32(10) != 0;
            if (e.P16(4) >= t->m_Type7WeightValue || a == b)
                SendTaskNotify(p, 1, e.id);
        }
        if (t->GetMethod() == 3 || t->Flag(TF_TEAM_TASK))
            continue;
        if (!e.IsFinished() && t->GetMethod() == 4)
        {
            TaskPosition pos;
            int sceneId = 0, sceneInstance = 0;
            p->GetPos(pos, sceneId, sceneInstance);
            float v[3] = {pos.x, pos.y, pos.z};
            bool inside = sceneId == t->I32(TF_AREA_SCENE_ID) && sceneInstance == t->I32(TF_AREA_SCENE_INSTANCE);
            // The bounds are inclusive on all three axes, read as consecutive floats from the
            // minimum and maximum corners.
            for (int k = 0; k < 3 && inside; k++)
                inside = t->F32(TF_AREA_MIN + 4 * k) <= v[k] && v[k] <= t->F32(TF_AREA_MAX + 4 * k);
            if (inside)
            {
                // Set even when the throttle below holds the notice back, since it records
                // presence in the area rather than sending.
                passFlag = true;
                if (p->m_bReachNotice && int64_t(now) - int64_t(TaskLastReachNotice()) < 60)
                    continue;
                store->NoteDeliverRequest(e.id);
                SendTaskNotify(p, 3, e.id);
                const TalkProc& talk = t->m_Talks[6];
                // The throttle clock restarts only when the talk has several windows, or a single
                // one with options.
                if (talk.windows.size() > 1 || (talk.windows.size() == 1 && !talk.windows[0].options.empty()))
                    TaskSetLastReachNotice(now);
            }
        }
        uint32_t remain = 0, cost = 0;
        if (t->Flag(TF_FINISH_ON_IDLE) && !e.IsFinished() && FinishOnIdleCost(t, &e, now, &remain, &cost) &&
            remain == 0 && cost == 0)
        {
            store->NoteDeliverRequest(e.id);
            SendTaskNotify(p, 21, e.id);
        }
        // Only an entry without an active child is reported here, and both the finish test and the
        // award space must pass.
        if (t->U32(TF_PARENT_AWARD_MODE) == 0 && e.child == kTaskNoIndex && TaskFinishTest(t, p, &e, now) == 0 &&
            CheckAwardSpace(t, p, &d, &e, now, -1) == 0)
        {
            store->NoteDeliverRequest(e.id);
            SendTaskNotify(p, 1, e.id);
        }
        if (t->GetMethod() == 12 && e.P16(2) == 0)
        {
            store->NoteDeliverRequest(e.id);
            SendTaskNotify(p, 1, e.id);
        }
        if (t->GetMethod() == 13 && !e.IsFinished())
            CheckShapeTargets(p, t, &e);
        if (t->GetType() == 6 && t->Flag(757) && CheckNationState(t, p, 1) != 0)
            SendTaskNotify(p, 1, e.id);
    }
    // Listeners are called only when an id or a finishable flag differs from the previous pass;
    // the swap then makes this pass the next one's reference.
    if (p->m_SnapshotCur != p->m_SnapshotPrev)
        p->OnTaskUpdate();
    std::swap(p->m_SnapshotCur, p->m_SnapshotPrev);
    // Written after the loop, so that all entries of one pass are throttled by the result of the
    // pass before.
    p->m_bReachNotice = passFlag;
    store->AutoDeliverTasks(p);
}
