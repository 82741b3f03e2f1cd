#include "QuarnEngine/Quarn/Task/TaskClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Net/OctetsStream.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

namespace
{
uint32_t LE32(const unsigned char* p)
{
    return TaskU32(p, 0);
}
uint16_t LE16(const unsigned char* p)
{
    return TaskU16(p, 0);
}
ATaskTemplStore* Store()
{
    return ATaskTemplStore::GetInstance();
}
} // namespace

// ---------------------------------------------------------------------------------------
// Task data

uint16_t ActiveTaskEntry::P16(size_t off) const
{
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

namespace
{
void ClearEntry(ActiveTaskEntry& e)
{
    std::memset(&e, 0, sizeof(e));
    e.parent = e.prev = e.next = e.child = kTaskNoIndex;
}
} // namespace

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
    for (int i = 0; i < entryCount && i < kTaskMaxActive; i++)
        if (entries[i].id == id && id)
            return &entries[i];
    return nullptr;
}

const ActiveTaskEntry* TaskData::FindEntry(uint32_t id) const
{
    return const_cast<TaskData*>(this)->FindEntry(id);
}

// ---------------------------------------------------------------------------------------
// Server blocks

namespace
{
using QNET::Marshal::OctetsStream;

uint32_t BE32(OctetsStream& s)
{
    return __builtin_bswap32(s.ReadUInt32());
}
uint16_t BE16(OctetsStream& s)
{
    return __builtin_bswap16(s.ReadUInt16());
}

// What the last refused field of a block was, for the reader's reason (main thread only).
std::string g_FieldFault;

// A length-prefixed field of at most max bytes copied into dst, the rest zeroed.
void ReadBounded(OctetsStream& s, void* dst, size_t max)
{
    QNET::Octets o;
    s.ReadOctets(o);
    if (o.size() > max)
    {
        std::printf("throw QNET::Marshal::Exception();\n");
        g_FieldFault = "a field of " + std::to_string(o.size()) + " bytes is above its bound of " + std::to_string(max);
        throw QNET::Marshal::Exception();
    }
    std::memset(dst, 0, max);
    if (o.size())
        std::memcpy(dst, o.begin(), o.size());
}

void ReadExtension(OctetsStream& s, TaskEntryExtension& ext)
{
    std::memset(&ext, 0, sizeof(ext));
    uint32_t count = BE32(s);
    QNET::Octets body;
    s.ReadOctets(body);
    OctetsStream f(body);
    for (uint32_t i = 0; i < count; i++)
    {
        int32_t tag = f.ReadCompactSInt();
        switch (tag)
        {
        case 1: ext.value1 = BE32(f); ext.has1 = true; break;
        case 2: ReadBounded(f, ext.text2, sizeof(ext.text2)); ext.has2 = true; break;
        case 3: ext.value3 = BE32(f); ext.has3 = true; break;
        case 4: ext.value4 = BE32(f); ext.has4 = true; break;
        case 5: break;
        case 6: ext.value6 = BE32(f); ext.has6 = true; break;
        case 7: ext.value7 = f.ReadByte() != 0; ext.has7 = true; break;
        case 8:
            for (int k = 0; k < 3; k++)
                ext.posInts[k] = static_cast<int32_t>(BE32(f));
            for (int k = 0; k < 3; k++)
            {
                uint32_t bits = BE32(f);
                std::memcpy(&ext.pos[k], &bits, 4);
            }
            ext.has8 = true;
            break;
        default:
            break;
        }
    }
}

bool ReadStorageSlot(OctetsStream& s, TaskStorageSlot& slot, uint32_t version)
{
    slot.refreshTime = BE32(s);
    slot.dayAccept = BE16(s);
    slot.secondDay = version >= 6 ? BE16(s) : 0;
    slot.weekAccept = BE16(s);
    slot.dayFreeRefreshed = BE16(s);
    slot.finishedOneDay = BE32(s);
    ReadBounded(s, slot.tasks, sizeof(slot.tasks));
    ReadBounded(s, slot.states, sizeof(slot.states));
    slot.valid = 1;
    return true;
}

// Links of a freshly read list must stay inside the list and follow its order (parent
// first, children and later siblings after), so every walk over the tree ends.
bool LinksAreSound(const TaskData& d)
{
    for (int i = 0; i < d.entryCount; i++)
    {
        const ActiveTaskEntry& e = d.entries[i];
        auto before = [&](uint8_t v) { return v == kTaskNoIndex || v < i; };
        auto after = [&](uint8_t v) { return v == kTaskNoIndex || (v > i && v < d.entryCount); };
        if (!before(e.parent) || !before(e.prev) || !after(e.next) || !after(e.child))
            return false;
    }
    return true;
}

void SetWhy(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

// The reason of a read that threw: a field above its bound, else the block ended early.
std::string CutReason(const std::string& at)
{
    std::string fault = g_FieldFault.empty() ? "it ends early" : g_FieldFault;
    g_FieldFault.clear();
    return fault + ", " + at;
}

std::string Of(const char* what, uint32_t i, uint32_t count)
{
    return std::string("in ") + what + " " + std::to_string(i + 1) + " of " + std::to_string(count);
}
} // namespace

bool TaskMarshal::ReadActiveList(TaskData& d, const void* p, size_t n, std::string* why)
{
    ClearActiveList(d);
    if (!p || n < 4 || std::memcmp(p, "TSK\n", 4) != 0)
        return true;
    g_FieldFault.clear();
    std::string at = "in the version";
    try
    {
        OctetsStream s(QNET::Octets(p, n));
        s.ReadUInt32();
        uint32_t version = BE32(s);
        if (version < 2 || version > 6)
        {
            SetWhy(why, "version " + std::to_string(version) + " is not one of 2 to 6");
            return false;
        }
        at = "in the entry count";
        uint32_t announced = s.ReadCompactUInt();
        uint32_t count = std::min<uint32_t>(announced & 0xFF, kTaskMaxActive);
        for (uint32_t i = 0; i < count; i++)
        {
            at = Of("entry", i, announced);
            ActiveTaskEntry& e = d.entries[i];
            ClearEntry(e);
            e.id = BE32(s);
            e.parent = s.ReadByte();
            e.prev = s.ReadByte();
            e.next = s.ReadByte();
            e.child = s.ReadByte();
            e.state = BE32(s);
            e.deliverTime = BE32(s);
            e.relatedId = BE32(s);
            e.startTime = version >= 6 ? BE32(s) : 0;
            e.unnamed = BE32(s);
            e.serial = version >= 3 ? BE32(s) : 0;
            ReadBounded(s, e.progress, kTaskProgressSize);
            ReadExtension(s, e.ext);
            d.entryCount = static_cast<uint8_t>(i + 1);
        }
        at = "in the quota count";
        d.quotaCount = static_cast<uint8_t>(s.ReadCompactUInt() & 0xFF);
        at = "in the storage count";
        uint32_t storages = s.ReadCompactUInt();
        for (uint32_t i = 0; i < storages; i++)
        {
            at = Of("storage", i, storages);
            uint32_t index = s.ReadCompactUInt();
            TaskStorageSlot scratch;
            std::memset(&scratch, 0, sizeof(scratch));
            ReadStorageSlot(s, index < kTaskStorageCount ? d.storages[index] : scratch, version);
        }
        at = "in the reset times";
        d.dayResetTime = BE32(s);
        d.weekResetTime = BE32(s);
        at = "in the entry serial";
        d.entrySerial = version >= 3 ? BE32(s) : 0;
        if (!LinksAreSound(d))
        {
            af_LogError("TaskMarshal::ReadActiveList, Task tree links out of order or out of range");
            SetWhy(why, "its task tree links are out of order or out of range");
            ClearActiveList(d);
            return false;
        }
        return true;
    }
    catch (const QNET::Marshal::Exception&)
    {
        SetWhy(why, CutReason(at));
        ClearActiveList(d);
        return false;
    }
}

bool TaskMarshal::ReadFinishedList(TaskData& d, const void* p, size_t n, std::string* why)
{
    TaskFinishedList& f = d.finished;
    std::memset(&f, 0, sizeof(f));
    f.version = 1;
    if (!p || n < 4 || std::memcmp(p, "TFNS", 4) != 0)
        return true;
    g_FieldFault.clear();
    std::string at = "in the version";
    try
    {
        OctetsStream s(QNET::Octets(p, n));
        s.ReadUInt32();
        f.version = BE32(s);
        if (f.version > 1)
        {
            SetWhy(why, "version " + std::to_string(f.version) + " is above 1");
            f.version = 1;
            return false;
        }
        at = "in the success bits";
        ReadBounded(s, f.success, sizeof(f.success));
        at = "in the failure bits";
        ReadBounded(s, f.failure, sizeof(f.failure));
        uint32_t count = 0;
        for (int i = 0; i < kTaskFinishedWords; i++)
            count += static_cast<uint32_t>(__builtin_popcount(f.success[i] | f.failure[i]));
        f.count = count;
        return true;
    }
    catch (const QNET::Marshal::Exception&)
    {
        SetWhy(why, CutReason(at));
        std::memset(&f, 0, sizeof(f));
        f.version = 1;
        return false;
    }
}

bool TaskMarshal::ReadStorage(TaskData& d, const void* p, size_t n, std::string* why)
{
    d.recordCount = 0;
    std::memset(d.records, 0, sizeof(d.records));
    if (!p || n < 4 || std::memcmp(p, "TFTM", 4) != 0)
        return true;
    g_FieldFault.clear();
    std::string at = "in the version";
    try
    {
        OctetsStream s(QNET::Octets(p, n));
        s.ReadUInt32();
        uint32_t version = BE32(s);
        if (version > 2)
        {
            SetWhy(why, "version " + std::to_string(version) + " is above 2");
            return false;
        }
        at = "in the record count";
        uint32_t announced = s.ReadCompactUInt();
        uint32_t count = std::min<uint32_t>(announced & 0xFFFF, kTaskMaxRecords);
        if (version == 2)
        {
            for (uint32_t i = 0; i < count; i++)
            {
                at = Of("record", i, announced);
                unsigned char raw[16];
                s.ReadBytes(raw, 16);
                TaskCountRecord& r = d.records[i];
                r.id = TaskU32(raw, 0);
                r.count = TaskU16(raw, 4);
                r.prevCount = TaskU16(raw, 6);
                r.lastAccept = TaskU32(raw, 8);
                r.periodEnd = TaskU32(raw, 12);
                d.recordCount = static_cast<uint16_t>(i + 1);
            }
        }
        else if (version == 1)
        {
            for (uint32_t i = 0; i < count; i++)
            {
                at = Of("record", i, announced);
                unsigned char raw[14];
                s.ReadBytes(raw, 14);
                TaskCountRecord& r = d.records[i];
                r.id = TaskU32(raw, 0);
                r.count = TaskU16(raw, 4);
                r.prevCount = 0;
                r.lastAccept = TaskU32(raw, 6);
                r.periodEnd = TaskU16(raw, 4);
                d.recordCount = static_cast<uint16_t>(i + 1);
            }
        }
        return true;
    }
    catch (const QNET::Marshal::Exception&)
    {
        SetWhy(why, CutReason(at));
        d.recordCount = 0;
        std::memset(d.records, 0, sizeof(d.records));
        return false;
    }
}

bool TaskInterface::InitFromServerBlocks(TaskData* pData, const void* pActive, size_t activeLen, const void* pFinished,
                                         size_t finishedLen, const void* pRecords, size_t recordsLen)
{
    if (!pData)
        return false;
    // Read into a copy: a refused block leaves the list as it was.
    std::unique_ptr<TaskData> read(new TaskData);
    TaskData::Clear(*read);
    std::string why;
    const char* block = nullptr;
    if (!TaskMarshal::ReadActiveList(*read, pActive, activeLen, &why))
        block = "active list";
    else if (!TaskMarshal::ReadFinishedList(*read, pFinished, finishedLen, &why))
        block = "finished list";
    else if (!TaskMarshal::ReadStorage(*read, pRecords, recordsLen, &why))
        block = "task records";
    if (block)
    {
        af_LogError("task data refused: the %s block: %s; the task list keeps what it had", block, why.c_str());
        return false;
    }
    *pData = *read;
    return true;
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
    int index = Store()->GetBitOrder(id);
    if (f.count >= kTaskFinishedBits || index < 0 || index >= kTaskFinishedBits)
        return;
    uint32_t* set = bSuccess ? f.success : f.failure;
    uint32_t bit = 1u << (index % 32);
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
    bool was = (f.success[index / 32] & bit) || (f.failure[index / 32] & bit);
    f.success[index / 32] &= ~bit;
    f.failure[index / 32] &= ~bit;
    if (was && f.count > 0)
        f.count--;
}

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
    return e && e->pTempl;
}

bool TaskInterface::IsTaskFinished(uint32_t id)
{
    const ActiveTaskEntry* e = m_pData ? m_pData->FindEntry(id) : nullptr;
    return e && e->IsFinished();
}

void TaskInterface::ClearTaskProgress(ActiveTaskEntry* e)
{
    if (!e || !e->pTempl || !e->pTempl->U32(TF_PROGRESS_RESET))
        return;
    switch (e->pTempl->GetMethod())
    {
    case 7:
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

namespace
{
ATaskTempl* ChildById(const ATaskTempl* parent, uint32_t id)
{
    if (!parent)
        return nullptr;
    for (ATaskTempl* c = parent->m_pFirstChild; c; c = c->m_pNextSibling)
        if (c->GetID() == id)
            return c;
    return nullptr;
}
} // namespace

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
        if (e.parent == kTaskNoIndex)
            t = store->GetTaskTemplByID(e.id);
        else
            t = ChildById(d.entries[e.parent].pTempl, e.id);
        if (!t)
        {
            af_LogError("task data: task %u of the active list is not in the task pack; dropped", e.id);
            RemoveEntry(&d, this, &e);
            CompactEntries(&d, i, 0);
            continue;
        }
        e.pTempl = t;
        e.pRelated = e.relatedId ? store->GetTaskTemplByID(e.relatedId) : nullptr;
        if (!e.pRelated)
            e.relatedId = 0;
        if (!t->Flag(TF_ABS_DELIVER_TIME))
            e.deliverTime = now - e.deliverTime;
        i++;
    }
    RecountSlots(&d);
}

// ---------------------------------------------------------------------------------------
// Server notices

void TaskInterface::OnServerNotify(const unsigned char* p, size_t n)
{
    if (!p || n < 5 || !m_pData)
        return;
    uint8_t kind = p[0];
    uint32_t id = LE32(p + 1);
    ATaskTemplStore* store = Store();
    if (kind == 2)
        OnTaskSimpleNotify(id, 24);
    bool runHandler = true;
    switch (kind)
    {
    case 6:
        if (n == 13)
        {
            if (ActiveTaskEntry* e = m_pData->FindEntry(id))
                e->state |= TASK_STATE_ERROR;
            OnTaskErrorMessage(id, LE32(p + 5), LE32(p + 9));
        }
        return;
    case 7:
        store->UpdateAlwaysCheckedTasks(this);
        return;
    case 9:
        if (n == 7)
        {
            ForgetFinished(m_pData->finished, id);
            if (p[5])
                RecordFinished(m_pData->finished, id, p[6] != 0);
        }
        return;
    case 10:
    {
        if (n != 13)
            return;
        if (TaskCountRecord* r = FindOrAddTaskRecord(*m_pData, id, LE32(p + 9)))
        {
            r->count = LE16(p + 5);
            r->prevCount = LE16(p + 7);
            r->periodEnd = LE32(p + 9);
        }
        break;
    }
    case 12:
        if (n >= 13 && n - 13 == LE32(p + 9))
        {
            TaskServerAward award;
            get_award(p + 13, n - 13, LE32(p + 5), &award);
        }
        return;
    case 14:
        return;
    case 16:
    {
        try
        {
            QNET::Marshal::OctetsStream s(QNET::Octets(p + 5, n - 5));
            uint32_t index = BE32(s);
            TaskStorageSlot slot;
            std::memset(&slot, 0, sizeof(slot));
            ReadStorageSlot(s, slot, 6);
            if (index < kTaskStorageCount)
                store->SetStorageRecord(this, index, slot);
            OnStorageUpdate(static_cast<int>(index));
        }
        catch (const QNET::Marshal::Exception&)
        {
        }
        break;
    }
    case 17:
    case 18:
        if (n != 12)
            return;
        if (kind == 17)
            store->SetStorageDayCount(this, p[5], LE16(p + 6), LE32(p + 8));
        else
            store->SetStorageWeekCount(this, p[5], LE16(p + 6), LE32(p + 8));
        break;
    case 22:
        if (n != 17)
            return;
        [[fallthrough]];
    case 21:
        if (ATaskTempl* t = store->GetTaskTemplByID(id))
        {
            store->ResetDeliverRetry(id);
            ApplyTaskNotice(this, t, nullptr, p, n);
            runHandler = false;
        }
        break;
    case 3:
        break;
    default:
        OnServerNotifyByScriptContent(store->m_ScriptContentKey, p, n);
        break;
    }
    if (runHandler)
    {
        ActiveTaskEntry* e = m_pData->FindEntry(id);
        if (e && e->pTempl)
        {
            store->ResetDeliverRetry(id);
            ApplyTaskNotice(this, e->pTempl, e, p, n);
        }
        else if (kind == 2)
            af_LogError("task notice: the completion of task %u, which is not active, changes nothing", id);
    }
    if (kind == 2 || kind == 3 || kind == 21)
        UpdateTasks(this, 0);
    OnTaskSimpleNotify(id, kind);
    OnTaskUpdate();
}

void ApplyTaskNotice(TaskInterface* pTask, const ATaskTempl* t, ActiveTaskEntry* e, const unsigned char* p, size_t n)
{
    TaskData* d = pTask ? pTask->GetData() : nullptr;
    if (!d || !t || n < 5)
        return;
    uint8_t kind = p[0];
    uint32_t id = LE32(p + 1);
    bool type8 = t->GetType() == 8;
    if (kind == 21)
    {
        DeliverTaskFromServer(t, pTask, p, n);
        return;
    }
    if (kind == 22)
    {
        ClearRecordAcceptTime(d, id);
        return;
    }
    if (kind == 13)
    {
        ActiveTaskEntry* target = d->FindEntry(id);
        if (n != 9 || !target || !target->pTempl || target->pTempl->GetMethod() != 14 || !target->pTempl->m_bHasMethod14)
            return;
        uint32_t i = LE32(p + 5);
        if (i > 3)
            return;
        const unsigned char* ev = target->pTempl->m_Method14 + 274 * i;
        if (!ev[0] || !ev[1])
            return;
        unsigned char& counter = target->progress[target->pTempl->GetType() == 8 ? 14 + i : i];
        if (counter < TaskU32(ev, 14))
            counter++;
        return;
    }
    if (!e)
        return;
    switch (kind)
    {
    case 2:
    {
        if (n < 14 || n != size_t(p[13]) + 15)
        {
            af_LogError("task notice: the completion of task %u has %zu bytes, not 15 and its choices; it changes nothing",
                        id, n);
            return;
        }
        uint32_t time = LE32(p + 5), state = LE32(p + 9);
        if (state & ~kTaskKnownStateBits)
        {
            af_LogError("task notice: the completion of task %u carries the state 0x%08X, with bits no task state has; "
                        "it changes nothing",
                        id, state);
            return;
        }
        unsigned char choices[38] = {};
        std::memcpy(choices, p + 9, std::min<size_t>(n - 9, sizeof(choices)));
        bool onlyState = !e->IsFinished() &&
                         ((t->GetMethod() == 3 && t->U32(TF_METHOD3_WORD)) || (type8 && e->P32(14)));
        uint32_t countingParent = type8 ? e->P32(0) : 0;
        e->state = state;
        bool succeeded = (state & TASK_STATE_SUCCESS) != 0;
        if (!onlyState)
            CompleteTask(t, pTask, d, e, time, choices);
        if (type8)
        {
            ActiveTaskEntry* parent = d->FindEntry(countingParent);
            if (parent && parent->pTempl)
            {
                if (succeeded)
                {
                    uint16_t count = static_cast<uint16_t>(parent->P16(4) + 1);
                    parent->SetP16(4, count);
                    std::memset(parent->progress + 6, 0, 16);
                    if (count >= parent->pTempl->m_Type7WeightValue)
                        SendTaskNotify(pTask, 1, parent->id);
                }
                else
                    parent->state &= ~TASK_STATE_SUCCESS;
            }
        }
        return;
    }
    case 3:
    {
        int index = d->IndexOf(e);
        RemoveEntry(d, pTask, e);
        CompactEntries(d, index, 0);
        RecountSlots(d);
        return;
    }
    case 4:
    {
        if (n != 11 || t->GetMethod() != 1)
            return;
        uint32_t index = LE32(p + 5);
        uint16_t value = LE16(p + 9);
        if (type8)
        {
            if (e->P16(18) >= value)
                e->SetP16(20, value);
        }
        else if (index < t->TargetCount() && index < kTaskTargetSlots)
            e->SetP16(2 * index, value);
        return;
    }
    case 5:
        if (n < 6)
            return;
        if (!p[5])
            e->state &= ~TASK_STATE_SUCCESS;
        e->state |= TASK_STATE_FINISHED;
        return;
    case 11:
        if (n < 35)
            return;
        std::memcpy(e->progress, p + 5, 16);
        std::memcpy(e->progress + 14, p + 19, 16);
        if (e->P32(6) == 0)
        {
            if (e->P32(10) != 0)
                e->state &= ~TASK_STATE_HIDDEN;
            else
                SendTaskNotify(pTask, 1, e->id);
        }
        return;
    case 15:
        if (n == 9)
            e->state = LE32(p + 5);
        return;
    case 19:
    {
        if (n < 9 || t->GetMethod() != 7)
            return;
        uint16_t a = LE16(p + 5), b = LE16(p + 7);
        if (a == t->U32(TF_MARK_A) && b == t->U32(TF_MARK_B))
        {
            size_t base = type8 ? 14 : 0;
            e->SetP16(base, a);
            e->SetP16(base + 2, b);
            e->SetP32(base + 4, pTask->GetCurTime());
            pTask->OnPositionMark(e->id, a, b);
        }
        return;
    }
    case 20:
        pTask->ClearTaskProgress(e);
        return;
    case 23:
        if (n >= 6 && t->GetMethod() == 21)
            e->progress[0] = p[5];
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Active task tree

void AddStorageAccept(TaskData* d, uint32_t id)
{
    int s = Store()->GetStorageOfTask(id);
    if (!d || s < 1 || s > kTaskStorageCount || !d->storages[s - 1].valid)
        return;
    d->storages[s - 1].dayAccept++;
    d->storages[s - 1].weekAccept++;
}

void RecordStorageFinished(TaskData* d, uint32_t id, bool bSuccess)
{
    int s = Store()->GetStorageOfTask(id);
    if (!d || s < 1 || s > kTaskStorageCount || !d->storages[s - 1].valid || !bSuccess)
        return;
    TaskStorageSlot& slot = d->storages[s - 1];
    for (int i = 0; i < kTaskStorageTasks; i++)
        if (slot.tasks[i] == id)
        {
            slot.states[i] = 2;
            break;
        }
    slot.finishedOneDay++;
}

void ClearRecordAcceptTime(TaskData* d, uint32_t id)
{
    if (TaskCountRecord* r = d ? FindTaskRecord(*d, id) : nullptr)
        r->lastAccept = 0;
}

namespace
{
uint8_t SubClamp(uint8_t v, int by)
{
    return static_cast<uint8_t>(std::max(0, int(v) - by));
}
uint8_t AddClamp(uint8_t v, int by)
{
    return static_cast<uint8_t>(std::min(255, int(v) + by));
}

void Unlink(TaskData* d, ActiveTaskEntry* e)
{
    if (e->parent == kTaskNoIndex)
        return;
    if (e->prev != kTaskNoIndex)
        d->entries[e->prev].next = e->next;
    else
        d->entries[e->parent].child = e->next;
    if (e->next != kTaskNoIndex)
        d->entries[e->next].prev = e->prev;
    e->prev = e->next = kTaskNoIndex;
}
} // namespace

int AddTask(const ATaskTempl* t, TaskInterface* pTask, TaskData* d, int slot, uint32_t relatedId,
            const void* pAwardContext, uint32_t deliverTime, const ATaskTempl* pSub, unsigned char* pChoices,
            int parentIndex, uint32_t countingParent, const TaskEntryExtension* pExt)
{
    if (!t || !pTask || !d)
        return -1;
    if (slot < 0)
        slot = d->entryCount;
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
    uint32_t serial = d->entrySerial + 1;
    if (serial == 0)
        serial = 1;
    e.serial = d->entrySerial = serial;
    e.state = (t->GetRoot()->IsHidden() ? uint32_t(TASK_STATE_HIDDEN) : 0u) | TASK_STATE_SUCCESS;
    if (relatedId)
    {
        if (ATaskTempl* r = Store()->GetTaskTemplByID(relatedId))
        {
            e.relatedId = relatedId;
            e.pRelated = r;
        }
    }
    d->entryCount = AddClamp(d->entryCount, 1);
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
            int last = parent.child;
            for (int guard = 0; d->entries[last].next != kTaskNoIndex && guard < kTaskMaxActive; guard++)
                last = d->entries[last].next;
            d->entries[last].next = static_cast<uint8_t>(slot);
            e.prev = static_cast<uint8_t>(last);
        }
    }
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
        e.SetP32(0, e.id);
        std::memset(e.progress + 4, 0, 20);
        e.state |= TASK_STATE_HIDDEN | TASK_STATE_SUCCESS;
    }
    if (pExt)
        e.ext = *pExt;
    int last = slot;
    if (pSub)
        last = AddTask(pSub, pTask, d, last + 1, 0, pAwardContext, deliverTime, nullptr, pChoices, slot, 0, nullptr);
    else if (t->Flag(TF_CHILD_BY_CHOICE) && pChoices)
    {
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
        for (const ATaskTempl* c = t->m_pFirstChild; c; c = c->m_pNextSibling)
        {
            last = AddTask(c, pTask, d, last + 1, 0, pAwardContext, deliverTime, nullptr, pChoices, slot, 0, nullptr);
            if (t->Flag(TF_ONE_CHILD))
                break;
        }
    }
    return last;
}

void DeliverTaskFromServer(const ATaskTempl* t, TaskInterface* pTask, const unsigned char* p, size_t n)
{
    TaskData* d = pTask ? pTask->GetData() : nullptr;
    if (!d || !t || n < 55)
        return;
    TaskEntryExtension ext;
    std::memset(&ext, 0, sizeof(ext));
    try
    {
        QNET::Marshal::OctetsStream s(QNET::Octets(p + 55, n - 55));
        ReadExtension(s, ext);
    }
    catch (const QNET::Marshal::Exception&)
    {
        return;
    }
    unsigned char choices[38];
    std::memcpy(choices, p + 17, sizeof(choices));
    Store()->MarkStorageTaskTaken(d, t->GetID());
    const ATaskTempl* sub = nullptr;
    if (uint32_t subId = LE32(choices))
    {
        sub = ChildById(t, subId);
        if (!sub)
            return;
    }
    if (CheckCapacity(t, pTask) != 0 || d->entryCount + t->m_uDepth > kTaskMaxActive)
        return;
    uint32_t time = LE32(p + 5);
    AddTask(t, pTask, d, -1, LE32(p + 9), pTask->GetAwardContext(), time, sub, choices, kTaskNoIndex, LE32(p + 13),
            &ext);
    if (t->U32(TF_ACCEPT_PERIOD))
        if (TaskCountRecord* r = FindOrAddTaskRecord(*d, t->GetID(), 0))
            r->lastAccept = time;
    if (uint32_t v = t->U32(TF_AWARD_NOTICE))
        pTask->OnAwardNotice(v);
}

void RemoveEntry(TaskData* d, TaskInterface* pTask, ActiveTaskEntry* e)
{
    if (!d || !e)
        return;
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
        for (int i = kTaskMaxActive + delta; i < kTaskMaxActive; i++)
            ClearEntry(d->entries[i]);
    }
    else
    {
        for (int i = position; i < to; i++)
            ClearEntry(d->entries[i]);
    }
    auto shift = [&](uint8_t& link) {
        if (link != kTaskNoIndex && link >= position)
        {
            int v = link + delta;
            link = (v >= 0 && v < kTaskMaxActive) ? static_cast<uint8_t>(v) : uint8_t(kTaskNoIndex);
        }
    };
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
void CompleteParent(TaskInterface* pTask, TaskData* d, int parentIndex, uint32_t time, unsigned char* pChoices)
{
    ActiveTaskEntry& parent = d->entries[parentIndex];
    if (parent.pTempl && parent.pTempl->U32(TF_PARENT_AWARD_MODE) == 0)
        CompleteTask(parent.pTempl, pTask, d, &parent, time, pChoices);
}
} // namespace

void CompleteTask(const ATaskTempl* t, TaskInterface* pTask, TaskData* d, ActiveTaskEntry* e, uint32_t time,
                  unsigned char* pChoices)
{
    if (!pTask || !d || !e)
        return;
    int idx = d->IndexOf(e);
    if (idx < 0 || idx >= kTaskMaxActive)
        return;
    for (int guard = 0; e->child != kTaskNoIndex && guard < kTaskMaxActive; guard++)
    {
        int child = e->child;
        RemoveEntry(d, pTask, &d->entries[child]);
        CompactEntries(d, child, 0);
    }
    uint32_t id = e->id;
    bool success = e->IsSuccess();
    if (!t)
        t = e->pTempl;
    if (e->pTempl)
    {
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
        int parentIndex = e->parent;
        Unlink(d, e);
        ActiveTaskEntry& parent = d->entries[parentIndex];
        const ATaskTempl* parentTempl = parent.pTempl;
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

// ---------------------------------------------------------------------------------------
// Checks

TaskCheckMask TaskCheckMask::Full()
{
    TaskCheckMask m;
    std::memset(m.on, 1, sizeof(m.on));
    return m;
}

TaskCheckMask TaskCheckMask::Quick()
{
    TaskCheckMask m = Full();
    m.on[1] = m.on[17] = m.on[21] = m.on[23] = 0;
    return m;
}

namespace
{
int g_DeliverDepth = 0;

struct DepthGuard
{
    DepthGuard() { g_DeliverDepth++; }
    ~DepthGuard() { g_DeliverDepth--; }
};
} // namespace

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
    DepthGuard guard;
    ATaskTemplStore* store = Store();
    uint32_t id = t->GetID();
    int first = 0;
    bool stop = false;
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
        int s = store->GetStorageOfTask(id);
        if (store->GetTaskTemplByID(id) && s >= 1 && s <= kTaskStorageCount)
        {
            const TaskStorageSlot& slot = d->storages[s - 1];
            const TaskStorageSettings& set = store->m_Storages[s - 1];
            if ((set.DailyLimit() && slot.dayAccept >= set.DailyLimit()) ||
                (set.WeeklyLimit() && slot.weekAccept >= set.WeeklyLimit()))
                fail(60, 0);
            if (!stop)
            {
                int active = 0;
                for (int i = 0; i < d->entryCount; i++)
                    if (d->entries[i].id && store->GetStorageOfTask(d->entries[i].id) == s)
                        active++;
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
    if (!stop && M(7) && !(M(0) && t->Flag(TF_LEVEL_EXEMPT)))
        fail(CheckLevel(t, p), 0);
    if (!stop)
        fail(CheckVipLevel(t, p), 0);
    if (!stop && M(18))
        fail(CheckNationState(t, p, 0), 0);
    if (!stop && M(14))
    {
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
        int8_t level = static_cast<int8_t>(t->U8(TF_PREMISE_LEVEL));
        if (!pt || (level > 0 && !DeliverCountTest(pt, p, static_cast<uint32_t>(level))))
            fail(78, premiseId);
        else
        {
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
        fail(CheckQuery42(t, p), 0);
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
            if (counted[pack])
                continue;
            counted[pack] = true;
        }
        counts[pack]++;
    }
}
} // namespace

int CheckAward(const ATaskTempl* t, TaskInterface* p, TaskData* d, const ActiveTaskEntry* e, uint32_t time, int choice,
               int* counts, int& quota, int& visible, int& hidden, int depth)
{
    if (!t || !p || !d || !e || depth > kTaskMaxActive)
        return 0;
    if (e->IsSuccess() && t->U32(TF_FINISH_MIN_LEVEL) && p->GetPlayerLevel() < t->I32(TF_FINISH_MIN_LEVEL))
        return 52;
    AWARD_DATA award;
    CalcAwardData(t, p, &award, e, e->deliverTime, time, true, nullptr);
    if (!award.m_Candidates.empty())
    {
        size_t g = (choice >= 0 && size_t(choice) < award.m_Candidates.size()) ? size_t(choice) : 0;
        CountAwardItems(p, award.m_Candidates[g], counts);
    }
    if (uint32_t newId = award.U32(AW_NEW_TASK))
    {
        if (const ATaskTempl* nt = Store()->GetTaskTemplByID(newId))
        {
            TaskCheckMask m = TaskCheckMask::Full();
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
    ActiveTaskEntry parent = d->entries[e->parent];
    if (!parent.pTempl)
        return 0;
    uint32_t parentAwardMode = parent.pTempl->U32(TF_PARENT_AWARD_MODE);
    if (e->IsSuccess() && t->Flag(TF_FINISH_PARENT))
    {
        parent.state |= TASK_STATE_FINISHED;
        return parentAwardMode ? 0 : CheckAward(parent.pTempl, p, d, &parent, time, -1, counts, quota, visible, hidden, depth + 1);
    }
    if (!e->IsSuccess() && t->Flag(TF_FAIL_PARENT))
    {
        parent.state = (parent.state | TASK_STATE_FINISHED) & ~TASK_STATE_SUCCESS;
        return CheckAward(parent.pTempl, p, d, &parent, time, -1, counts, quota, visible, hidden, depth + 1);
    }
    if ((parent.pTempl->Flag(TF_ONE_CHILD) && t->m_pNextSibling) || e->prev != kTaskNoIndex || e->next != kTaskNoIndex)
        return 0;
    parent.state |= TASK_STATE_FINISHED;
    return parentAwardMode ? 0 : CheckAward(parent.pTempl, p, d, &parent, time, -1, counts, quota, visible, hidden, depth + 1);
}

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
    if (CheckFinishTask(id) != 0)
        return false;
    const ActiveTaskEntry* e = p->GetData()->FindEntry(id);
    return e && e->pTempl && MatchesNationRule(p, nation, e->pTempl->I32(TF_COUNTRY));
}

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
        need = e->P16(18);
        if (need == 0)
            return true;
        item = e->P32(14);
    }
    else
    {
        item = TaskU32(t->FinishItem(0), 0);
        need = TaskU32(t->FinishItem(0), 4);
    }
    return p->GetCanTakeAwayItemCount(item) < int64_t(need);
}

bool MatchesNationRule(TaskInterface* p, int nation, int rule)
{
    if (rule >= 1)
        return nation == rule;
    if (rule == 0)
        return true;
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
    case -5:
        return !p->GetNationRelation(nation) && !p->IsAllianceNation(nation);
    case -6:
        return p->GetNationRelation(nation) && !p->IsAllianceNation(nation);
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
    return static_cast<int>((sum * 10 / n + 5) / 10);
}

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

void CheckShapeTargets(TaskInterface* p, const ATaskTempl* t, ActiveTaskEntry* e)
{
    // The areas of a shape task are tested by the host, which on this client answers every
    // hit test with false: a shape task never completes here, so nothing is sent.
    (void)p;
    (void)t;
    (void)e;
}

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
    SendTaskNotify(p, 2, e->pTempl->GetRoot()->GetID());
}

void UpdateTasks(TaskInterface* p, uint32_t filter)
{
    if (!p || !p->GetData())
        return;
    TaskData& d = *p->GetData();
    ATaskTemplStore* store = Store();
    uint32_t now = p->GetCurTime();
    if (filter == 0 && p->IsInitialised())
    {
        if (now >= d.weekResetTime)
            SendTaskNotify(p, 17, 0);
        for (int s = 0; s < kTaskStorageCount; s++)
        {
            const TaskStorageSettings& set = store->m_Storages[s];
            if (!IsStorageExpired(p, d.storages[s]) || !set.RoundSize() || !set.RoundCount())
                continue;
            for (int i = 0; i < d.entryCount; i++)
                if (d.entries[i].id && store->GetStorageOfTask(d.entries[i].id) == s + 1)
                {
                    SendStorageNotify(p, 8, static_cast<uint32_t>(s));
                    break;
                }
        }
    }
    p->m_SnapshotCur.assign(d.entryCount, {0u, 0u});
    bool passFlag = false;
    for (int i = 0; i < d.entryCount; i++)
    {
        ActiveTaskEntry& e = d.entries[i];
        const ATaskTempl* t = e.pTempl;
        if (!t)
            continue;
        auto& pair = p->m_SnapshotCur[i];
        pair.first = e.id;
        if (!store->CanRetryDeliver(e.id))
            continue;
        if (filter != 0 && filter != t->GetMethod())
            continue;
        if (!e.IsSuccess())
        {
            if (CheckAwardSpace(t, p, &d, &e, now, -1) == 0)
            {
                store->NoteDeliverRequest(e.id);
                SendTaskNotify(p, 1, e.id);
            }
            continue;
        }
        uint32_t limit = t->U32(TF_TIME_LIMIT);
        if (limit && uint64_t(e.deliverTime) + limit < now)
        {
            store->NoteDeliverRequest(e.id);
            SendTaskNotify(p, 1, e.id);
            continue;
        }
        pair.second = CheckFinishTaskWith(p, e.id) == 0 ? 1 : 0;
        if (t->GetType() == 7)
        {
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
            for (int k = 0; k < 3 && inside; k++)
                inside = t->F32(TF_AREA_MIN + 4 * k) <= v[k] && v[k] <= t->F32(TF_AREA_MAX + 4 * k);
            if (inside)
            {
                passFlag = true;
                if (p->m_bReachNotice && int64_t(now) - int64_t(TaskLastReachNotice()) < 60)
                    continue;
                store->NoteDeliverRequest(e.id);
                SendTaskNotify(p, 3, e.id);
                const TalkProc& talk = t->m_Talks[6];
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
    if (p->m_SnapshotCur != p->m_SnapshotPrev)
        p->OnTaskUpdate();
    std::swap(p->m_SnapshotCur, p->m_SnapshotPrev);
    p->m_bReachNotice = passFlag;
    store->AutoDeliverTasks(p);
}
