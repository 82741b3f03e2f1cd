// The active task tree: storage acceptance records, adding a task with its sub-tasks, removing
// and compacting entries, slot counts and the completion of a task up its parents.
#include <algorithm>
#include <cstring>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/TaskClientInternal.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

// ---------------------------------------------------------------------------------------
// Active task tree

void AddStorageAccept(TaskData* d, uint32_t id)
{
    // GetStorageOfTask answers a storage number counted from 1, so anything below 1 means the task
    // belongs to no storage, and storage 1 lives in storages[0].
    int s = Store()->GetStorageOfTask(id);
    if (!d || s < 1 || s > kTaskStorageCount || !d->storages[s - 1].valid)
        return;
    d->storages[s - 1].dayAccept++;
    d->storages[s - 1].weekAccept++;
}

// Counts a successful completion against the task's storage. A failure returns early and leaves
// the slot as it was.
void RecordStorageFinished(TaskData* d, uint32_t id, bool bSuccess)
{
    int s = Store()->GetStorageOfTask(id);
    if (!d || s < 1 || s > kTaskStorageCount || !d->storages[s - 1].valid || !bSuccess)
        return;
    TaskStorageSlot& slot = d->storages[s - 1];
    // Marks the first position holding this id with state 2 and stops. The daily total below grows
    // even when the id is no longer among the listed tasks.
    for (int i = 0; i < kTaskStorageTasks; i++)
        if (slot.tasks[i] == id)
        {
            slot.states[i] = 2;
            break;
        }
    slot.finishedOneDay++;
}

// Resets the accept time alone; the record's counts stay. A null d or a task without a record is
// left without effect.
void ClearRecordAcceptTime(TaskData* d, uint32_t id)
{
    if (TaskCountRecord* r = d ? FindTaskRecord(*d, id) : nullptr)
        r->lastAccept = 0;
}

namespace
{
// Lowers a byte counter without wrapping: 2 minus 5 gives 0, where plain byte arithmetic would
// give 253.
uint8_t SubClamp(uint8_t v, int by)
{
    return static_cast<uint8_t>(std::max(0, int(v) - by));
}
// Raises a byte counter and stops at 255, so 250 plus 10 gives 255 instead of 4.
uint8_t AddClamp(uint8_t v, int by)
{
    return static_cast<uint8_t>(std::min(255, int(v) + by));
}

// Takes an entry out of its sibling chain and joins its neighbours. Root entries return at once,
// as they hang in no chain. The entry keeps its own parent and child links.
void Unlink(TaskData* d, ActiveTaskEntry* e)
{
    if (e->parent == kTaskNoIndex)
        return;
    // Without a previous sibling the entry is the parent's first child, so the parent's child link
    // has to move on to the next one.
    if (e->prev != kTaskNoIndex)
        d->entries[e->prev].next = e->next;
    else
        d->entries[e->parent].child = e->next;
    if (e->next != kTaskNoIndex)
        d->entries[e->next].prev = e->prev;
    e->prev = e->next = kTaskNoIndex;
}
} // namespace

// Writes the task at slot and its sub-tasks straight after it, depth first, and returns the last
// index used, so the next sibling goes to that index plus one. Existing entries are not moved: the
// caller must pass a free slot, or a negative one to append. Answers -1 on a null template,
// interface or data.
int AddTask(const ATaskTempl* t, TaskInterface* pTask, TaskData* d, int slot, uint32_t relatedId,
            const void* pAwardContext, uint32_t deliverTime, const ATaskTempl* pSub, unsigned char* pChoices,
            int parentIndex, uint32_t countingParent, const TaskEntryExtension* pExt)
{
    if (!t || !pTask || !d)
        return -1;
    if (slot < 0)
        slot = d->entryCount;
    // With the list full, slot - 1 goes back, so a calling loop that tries last + 1 arrives at the
    // same full slot and is refused again.
    if (slot >= kTaskMaxActive)
    {
        af_LogError("AddTask, No room for task %u in the active list", t->GetID());
        return slot - 1;
    }
    AddStorageAccept(d, t->GetID());
    ActiveTaskEntry& e = d->entries[slot];
    ClearEntry(e);
    e.id = t->GetID();
    e.pTempl = const_cast<ATaskTempl*>(t);
    e.parent = static_cast<uint8_t>(parentIndex);
    e.deliverTime = e.startTime = deliverTime;
    // Serial 0 is skipped when the counter wraps: after 0xFFFFFFFF the next entry gets 1.
    uint32_t serial = d->entrySerial + 1;
    if (serial == 0)
        serial = 1;
    e.serial = d->entrySerial = serial;
    // Hidden is decided by the root, so a sub-task follows its tree. An entry starts out as
    // successful, and failing means clearing that bit later.
    e.state = (t->GetRoot()->IsHidden() ? uint32_t(TASK_STATE_HIDDEN) : 0u) | TASK_STATE_SUCCESS;
    // The related id and pointer are set together, and only if the store knows the template.
    if (relatedId)
    {
        if (ATaskTempl* r = Store()->GetTaskTemplByID(relatedId))
        {
            e.relatedId = relatedId;
            e.pRelated = r;
        }
    }
    d->entryCount = AddClamp(d->entryCount, 1);
    // Only a root template is charged, with its m_uDepth standing for the tree; sub-tasks added by
    // the recursion below add nothing to the slot counts.
    if (!t->m_pParent)
    {
        if (t->IsHidden())
            d->hiddenSlots = AddClamp(d->hiddenSlots, t->m_uDepth);
        else
            d->visibleSlots = AddClamp(d->visibleSlots, t->m_uDepth);
        if (t->Flag(TF_QUOTA))
            d->quotaCount = AddClamp(d->quotaCount, 1);
    }
    if (parentIndex != kTaskNoIndex && parentIndex >= 0 && parentIndex < kTaskMaxActive)
    {
        ActiveTaskEntry& parent = d->entries[parentIndex];
        if (parent.child == kTaskNoIndex)
            parent.child = static_cast<uint8_t>(slot);
        else
        {
            // Walks to the end of the sibling chain and appends there, which keeps children in the
            // order they were added. The guard ends the walk should the links ever form a ring.
            int last = parent.child;
            for (int guard = 0; d->entries[last].next != kTaskNoIndex && guard < kTaskMaxActive; guard++)
                last = d->entries[last].next;
            d->entries[last].next = static_cast<uint8_t>(slot);
            e.prev = static_cast<uint8_t>(last);
        }
    }
    // An entry of type 8 takes its starting values from the type 7 entry named by countingParent.
    // Progress bytes 0 to 3 hold that id in both; bytes 4 and 5 hold a running number, one above
    // the parent's, so a parent still at 0 gives 1. The parent notes the new id in bytes 6 to 9
    // and becomes hidden.
    if (t->GetType() == 8)
    {
        e.SetP32(0, countingParent);
        ActiveTaskEntry* cp = d->FindEntry(countingParent);
        if (cp && cp != &e && cp->pTempl && cp->pTempl->GetType() == 7)
        {
            e.SetP16(4, static_cast<uint16_t>(cp->P16(4) + 1));
            cp->SetP32(6, e.id);
            cp->SetP32(10, 0);
            e.SetP32(10, cp->P32(18));
            e.SetP32(6, cp->P32(14));
            cp->state |= TASK_STATE_HIDDEN;
            // The method decides how much further state is carried over: 1, 2, 3 and 15 take the
            // value at 24, 1 and 2 also the one at 28, and 1 starts its field at 20 from zero.
            uint32_t m = t->GetMethod();
            if (m == 1 || m == 2 || m == 3 || m == 15)
                e.SetP32(14, cp->P32(24));
            if (m == 1 || m == 2)
                e.SetP16(18, cp->P16(28));
            if (m == 1)
                e.SetP16(20, 0);
        }
    }
    else if (t->GetType() == 7)
    {
        // A type 7 entry names itself as counting parent and clears progress bytes 4 to 23, which
        // hold the running number and the values that a type 8 entry copies from 14 and 18.
        e.SetP32(0, e.id);
        std::memset(e.progress + 4, 0, 20);
        e.state |= TASK_STATE_HIDDEN | TASK_STATE_SUCCESS;
    }
    if (pExt)
        e.ext = *pExt;
    int last = slot;
    // A given pSub replaces the normal choice of children. It is passed on as null, so the levels
    // below follow their own flags.
    if (pSub)
        last = AddTask(pSub, pTask, d, last + 1, 0, pAwardContext, deliverTime, nullptr, pChoices, slot, 0, nullptr);
    else if (t->Flag(TF_CHILD_BY_CHOICE) && pChoices)
    {
        // The choice buffer holds the number of choices in byte 4, positions from byte 5 and a
        // cursor in byte 37; the cap of 32 keeps positions clear of the cursor. The cursor stays
        // in the buffer between calls: with positions 2 and 0, the first choosing template takes
        // its third child and the next one its first.
        uint8_t number = std::min<uint8_t>(pChoices[4], 32);
        uint8_t& cursor = pChoices[37];
        if (cursor < number)
        {
            int position = pChoices[5 + cursor];
            cursor++;
            const ATaskTempl* c = t->m_pFirstChild;
            for (int i = 0; c && i < position; i++)
                c = c->m_pNextSibling;
            if (c)
                last = AddTask(c, pTask, d, last + 1, 0, pAwardContext, deliverTime, nullptr, pChoices, slot, 0,
                               nullptr);
        }
    }
    else
    {
        // Adds the children in template order. With TF_ONE_CHILD only the first enters now, and
        // CompleteTask brings in each following sibling.
        for (const ATaskTempl* c = t->m_pFirstChild; c; c = c->m_pNextSibling)
        {
            last = AddTask(c, pTask, d, last + 1, 0, pAwardContext, deliverTime, nullptr, pChoices, slot, 0, nullptr);
            if (t->Flag(TF_ONE_CHILD))
                break;
        }
    }
    return last;
}

// Removes an entry after its children, giving back counts and links. The array itself is not
// shifted: the slots stay behind with id 0, and the caller closes them with CompactEntries.
void RemoveEntry(TaskData* d, TaskInterface* pTask, ActiveTaskEntry* e)
{
    if (!d || !e)
        return;
    // Each nested call unlinks the first child, which moves e->child on to the next one.
    for (int guard = 0; e->child != kTaskNoIndex && guard < kTaskMaxActive; guard++)
        RemoveEntry(d, pTask, &d->entries[e->child]);
    const ATaskTempl* t = e->pTempl;
    e->pTempl = nullptr;
    e->id = 0;
    d->entryCount = SubClamp(d->entryCount, 1);
    if (e->parent == kTaskNoIndex)
    {
        if (t)
        {
            if (e->state & TASK_STATE_HIDDEN)
                d->hiddenSlots = SubClamp(d->hiddenSlots, t->m_uDepth);
            else
                d->visibleSlots = SubClamp(d->visibleSlots, t->m_uDepth);
        }
        if (!(e->state & TASK_STATE_HIDDEN) && (!t || t->Flag(TF_QUOTA)))
            d->quotaCount = SubClamp(d->quotaCount, 1);
    }
    else
        Unlink(d, e);
}

// Makes the run of empty entries at position exactly reserve long, moving everything behind it and
// correcting links. Two empty entries at 3 with reserve 0 pull entry 5 down to 3; one empty entry
// at 3 with reserve 4 pushes entry 4 up to 7. Pointers to entries behind position refer to other
// tasks afterwards.
void CompactEntries(TaskData* d, int position, int reserve)
{
    if (!d || position < 0 || position >= kTaskMaxActive || position == d->entryCount)
        return;
    int freed = 0;
    while (position + freed < kTaskMaxActive && d->entries[position + freed].id == 0)
        freed++;
    if (freed == reserve)
        return;
    int delta = reserve - freed;
    int from = position + freed, to = position + reserve;
    int moved = kTaskMaxActive - std::max(from, to);
    if (moved > 0)
        std::memmove(&d->entries[to], &d->entries[from], sizeof(ActiveTaskEntry) * size_t(moved));
    if (delta < 0)
    {
        // Moving down leaves stale copies in the last -delta entries, which would otherwise look
        // like live tasks.
        for (int i = kTaskMaxActive + delta; i < kTaskMaxActive; i++)
            ClearEntry(d->entries[i]);
    }
    else
    {
        for (int i = position; i < to; i++)
            ClearEntry(d->entries[i]);
    }
    // A link at or behind position moves by delta; one pushed past the end of the array becomes
    // kTaskNoIndex.
    auto shift = [&](uint8_t& link) {
        if (link != kTaskNoIndex && link >= position)
        {
            int v = link + delta;
            link = (v >= 0 && v < kTaskMaxActive) ? static_cast<uint8_t>(v) : uint8_t(kTaskNoIndex);
        }
    };
    // A parent or previous sibling sits at a lower index than the entry itself, so entries ahead
    // of position can only point across the gap through next and child.
    for (int i = 0; i < position; i++)
    {
        shift(d->entries[i].next);
        shift(d->entries[i].child);
    }
    for (int i = to; i < to + std::max(moved, 0) && i < kTaskMaxActive; i++)
    {
        ActiveTaskEntry& e = d->entries[i];
        shift(e.parent);
        shift(e.prev);
        shift(e.next);
        shift(e.child);
    }
}

// Rebuilds both slot counts from the root entries in the list, for when the running counts can't
// be relied on. quotaCount is not touched.
void RecountSlots(TaskData* d)
{
    if (!d)
        return;
    int visible = 0, hidden = 0;
    for (int i = 0; i < d->entryCount; i++)
    {
        const ATaskTempl* t = d->entries[i].pTempl;
        if (!t || t->m_pParent)
            continue;
        (t->IsHidden() ? hidden : visible) += t->m_uDepth;
    }
    d->visibleSlots = static_cast<uint8_t>(std::min(visible, 255));
    d->hiddenSlots = static_cast<uint8_t>(std::min(hidden, 255));
}

namespace
{
// Completes the parent only in award mode 0. In other modes the parent stays in the list, marked
// finished.
void CompleteParent(TaskInterface* pTask, TaskData* d, int parentIndex, uint32_t time, unsigned char* pChoices)
{
    ActiveTaskEntry& parent = d->entries[parentIndex];
    if (parent.pTempl && parent.pTempl->U32(TF_PARENT_AWARD_MODE) == 0)
        CompleteTask(parent.pTempl, pTask, d, &parent, time, pChoices);
}
} // namespace

// Ends a task: drops its children, frees its entry, then lets the result climb to the parent,
// which may finish, fail, or receive the next sibling. The climb is recursive, so one call can
// close a whole tree.
void CompleteTask(const ATaskTempl* t, TaskInterface* pTask, TaskData* d, ActiveTaskEntry* e, uint32_t time,
                  unsigned char* pChoices)
{
    if (!pTask || !d || !e)
        return;
    int idx = d->IndexOf(e);
    if (idx < 0 || idx >= kTaskMaxActive)
        return;
    // Children lie behind their parent, so closing their gaps leaves e and idx valid.
    for (int guard = 0; e->child != kTaskNoIndex && guard < kTaskMaxActive; guard++)
    {
        int child = e->child;
        RemoveEntry(d, pTask, &d->entries[child]);
        CompactEntries(d, child, 0);
    }
    // Both values are saved because the entry is cleared and its slot may be taken over by another
    // task before they are used at the end.
    uint32_t id = e->id;
    bool success = e->IsSuccess();
    if (!t)
        t = e->pTempl;
    if (e->pTempl)
    {
        // Only root tasks enter the finished list, whether they succeeded or failed.
        if (e->parent == kTaskNoIndex && t && t->Flag(TF_RECORD_FINISHED))
            RecordFinished(d->finished, id, success);
        e->state |= TASK_STATE_CLOSED;
        e->pTempl = nullptr;
        e->id = 0;
        d->entryCount = SubClamp(d->entryCount, 1);
    }
    if (e->parent == kTaskNoIndex)
    {
        CompactEntries(d, idx, 0);
        if (t)
        {
            if (t->IsHidden())
                d->hiddenSlots = SubClamp(d->hiddenSlots, t->m_uDepth);
            else
            {
                d->visibleSlots = SubClamp(d->visibleSlots, t->m_uDepth);
                if (t->Flag(TF_QUOTA))
                    d->quotaCount = SubClamp(d->quotaCount, 1);
            }
        }
    }
    else if (t)
    {
        // The parent index must be read and the entry unlinked before CompactEntries, which puts
        // another entry's data where e points. The parent has a lower index, so its reference
        // survives the move.
        int parentIndex = e->parent;
        Unlink(d, e);
        ActiveTaskEntry& parent = d->entries[parentIndex];
        const ATaskTempl* parentTempl = parent.pTempl;
        // One success is enough here: the remaining siblings are removed and the parent finishes.
        if (success && t->Flag(TF_FINISH_PARENT))
        {
            CompactEntries(d, idx, 0);
            parent.state |= TASK_STATE_FINISHED;
            for (int guard = 0; parent.child != kTaskNoIndex && guard < kTaskMaxActive; guard++)
            {
                int child = parent.child;
                RemoveEntry(d, pTask, &d->entries[child]);
                CompactEntries(d, child, 0);
            }
            CompleteParent(pTask, d, parentIndex, time, pChoices);
        }
        else if (!success && t->Flag(TF_FAIL_PARENT))
        {
            CompactEntries(d, idx, 0);
            // Failure clears the parent's success bit and completes it directly, past the award
            // mode test in CompleteParent. If the parent also has TF_FAIL_PARENT, its own parent
            // fails in turn.
            parent.state = (parent.state | TASK_STATE_FINISHED) & ~TASK_STATE_SUCCESS;
            CompleteTask(parent.pTempl, pTask, d, &parent, time, pChoices);
        }
        else if (!(parentTempl && parentTempl->Flag(TF_ONE_CHILD)) || !t->m_pNextSibling)
        {
            CompactEntries(d, idx, 0);
            if (parent.child == kTaskNoIndex)
            {
                parent.state |= TASK_STATE_FINISHED;
                CompleteParent(pTask, d, parentIndex, time, pChoices);
            }
        }
        else if (parent.child == kTaskNoIndex)
        {
            const ATaskTempl* next = t->m_pNextSibling;
            int need = next->m_uDepth;
            if (d->FindEntry(next->GetID()))
                CompactEntries(d, idx, 0);
            else if (d->entryCount + need > kTaskMaxActive)
            {
                // The sibling's tree does not fit: the server's next list corrects the state.
                af_LogError("CompleteTask, No room for the next sub-task %u", next->GetID());
                CompactEntries(d, idx, 0);
            }
            else
            {
                // AddTask overwrites whatever stands at idx and after, so a gap of the sibling's
                // m_uDepth is opened first.
                CompactEntries(d, idx, need);
                AddTask(next, pTask, d, idx, 0, pTask->GetAwardContext(), time, nullptr, pChoices, parentIndex, 0,
                        nullptr);
            }
        }
        else
            CompactEntries(d, idx, 0);
    }
    RecordStorageFinished(d, id, success);
}
