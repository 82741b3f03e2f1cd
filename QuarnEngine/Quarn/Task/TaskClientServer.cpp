// What the server sends the task runtime: the active list, finished list and storage blocks
// read with their bounds checked, the notices that change tasks, and tasks it hands out.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Net/OctetsStream.h"
#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/TaskClientInternal.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

// ---------------------------------------------------------------------------------------
// Server blocks

namespace
{
using QNET::Marshal::OctetsStream;

// Single numbers in the blocks and in slot and extension data pass through these swaps, whereas
// notice headers and the raw task records are read with the little-endian helpers. Using the wrong
// one reverses the bytes, so that 1 reads as 16777216.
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
    // The field is taken from the stream whole and measured afterwards. One that is too long is
    // refused, not cut to fit, and the exception ends the read of the entire block.
    QNET::Octets o;
    s.ReadOctets(o);
    if (o.size() > max)
    {
        std::printf("throw QNET::Marshal::Exception();\n");
        // Set before the throw because CutReason picks it up in the reader's catch. An empty text
        // there means the block ended early.
        g_FieldFault = "a field of " + std::to_string(o.size()) + " bytes is above its bound of " + std::to_string(max);
        throw QNET::Marshal::Exception();
    }
    // Clearing the whole target first leaves nothing of an older value behind a shorter field, and
    // an empty field leaves all zeros.
    std::memset(dst, 0, max);
    if (o.size())
        std::memcpy(dst, o.begin(), o.size());
}

// Reads a field count and then a length-prefixed body holding tagged fields. The body gets its own
// stream, so s stands right behind it afterwards, however many of its bytes the tags used. The has
// flags tell a field that was sent with value 0 from one that was absent.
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
                // The coordinate arrives as the bit pattern of a float, so the bits are copied; a
                // conversion of the number would give a different value.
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

// Fills a slot in exactly the order sent, so the lines cannot be rearranged. Damage shows as an
// exception and not as a false result, which is why callers do not look at the return value.
bool ReadStorageSlot(OctetsStream& s, TaskStorageSlot& slot, uint32_t version)
{
    slot.refreshTime = BE32(s);
    slot.dayAccept = BE16(s);
    // The second day's count exists from version 6 on. Reading it from an older block would shift
    // every field after it by two bytes.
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
    // In a list of four, entry 2 may have 0, 1 or no entry as its parent and previous sibling, and
    // 3 or none as its next sibling and child. An entry that links to itself is refused as well.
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
    // Emptied once used, so that the next failure is not explained with this one's fault.
    g_FieldFault.clear();
    return fault + ", " + at;
}

std::string Of(const char* what, uint32_t i, uint32_t count)
{
    // Counts from 1 for the reader of the log: index 0 of 3 entries gives "in entry 1 of 3", when
    // what is "entry".
    return std::string("in ") + what + " " + std::to_string(i + 1) + " of " + std::to_string(count);
}
} // namespace

// Starts by emptying the list. Data without the leading tag is taken as having no active tasks and
// counts as success; a wrong version, an early end or bad links give false with the reason in why.
bool TaskMarshal::ReadActiveList(TaskData& d, const void* p, size_t n, std::string* why)
{
    ClearActiveList(d);
    if (!p || n < 4 || std::memcmp(p, "TSK\n", 4) != 0)
        return true;
    g_FieldFault.clear();
    // Names the part being read and is moved on before each one, so the catch below can tell where
    // the block broke off.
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
        // Whatever number the block announces, no more than kTaskMaxActive entries are written,
        // which keeps the loop inside d.entries.
        uint32_t count = std::min<uint32_t>(announced & 0xFF, kTaskMaxActive);
        for (uint32_t i = 0; i < count; i++)
        {
            at = Of("entry", i, announced);
            ActiveTaskEntry& e = d.entries[i];
            // The block carries no template pointer, so pTempl is null after this read. It has to
            // be filled in before functions such as ApplyTaskNotice can work with the entry.
            ClearEntry(e);
            e.id = BE32(s);
            e.parent = s.ReadByte();
            e.prev = s.ReadByte();
            e.next = s.ReadByte();
            e.child = s.ReadByte();
            e.state = BE32(s);
            e.deliverTime = BE32(s);
            e.relatedId = BE32(s);
            // Start times came with version 6 and serials with version 3. For older blocks they
            // are set to 0 without reading, which keeps the stream in step.
            e.startTime = version >= 6 ? BE32(s) : 0;
            e.unnamed = BE32(s);
            e.serial = version >= 3 ? BE32(s) : 0;
            ReadBounded(s, e.progress, kTaskProgressSize);
            ReadExtension(s, e.ext);
            // Raised after the entry has been read to its end, so the count does not include a
            // half-read one.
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
            // A storage index beyond the known ones is still read, into this throwaway slot, so
            // that the stream moves past it and the next storage starts at the right byte.
            TaskStorageSlot scratch;
            std::memset(&scratch, 0, sizeof(scratch));
            ReadStorageSlot(s, index < kTaskStorageCount ? d.storages[index] : scratch, version);
        }
        at = "in the reset times";
        d.dayResetTime = BE32(s);
        d.weekResetTime = BE32(s);
        at = "in the entry serial";
        d.entrySerial = version >= 3 ? BE32(s) : 0;
        // Possible only now, since links may point to entries further down the list.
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

// Replaces the finished list with the one in the block. Data without the tag leaves an empty list
// of version 1 and succeeds, while versions above 1 are refused.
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
        // Joins the two bit sets before counting, so a task marked in both counts once: success
        // bits 0011 and failure bits 0110 give 3.
        for (int i = 0; i < kTaskFinishedWords; i++)
            count += static_cast<uint32_t>(__builtin_popcount(f.success[i] | f.failure[i]));
        f.count = count;
        return true;
    }
    catch (const QNET::Marshal::Exception&)
    {
        SetWhy(why, CutReason(at));
        // The success bits may already be filled when the failure bits break off, so the list is
        // wiped and not left half read.
        std::memset(&f, 0, sizeof(f));
        f.version = 1;
        return false;
    }
}

// Fills d.records, the accept counts per task, after clearing them. Versions above 2 are refused;
// version 0 passes as a block without records.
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
                // Version 2 records are 16 raw bytes: the id at 0, two 16-bit counts at 4 and 6,
                // the last accept time at 8 and the period end at 12.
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
                // Version 1 records are two bytes shorter, having no previous count: the last
                // accept time sits at byte 6 instead of 8, and prevCount is set to 0.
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

// Reads the three blocks one after another and stops at the first refusal, which it logs by name.
// The player's data is replaced in one step after all three were accepted, so it cannot end up
// with new tasks beside old records.
bool TaskInterface::InitFromServerBlocks(TaskData* pData, const void* pActive, size_t activeLen, const void* pFinished,
                                         size_t finishedLen, const void* pRecords, size_t recordsLen)
{
    if (!pData)
        return false;
    // Read into a copy: a refused block leaves the list as it was.
    std::unique_ptr<TaskData> read(new TaskData);
    // The readers reset just their own parts, so the rest needs this to have defined values. It
    // also means that a successful read replaces everything in pData, including what no block
    // carries.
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
// Server notices

void TaskInterface::OnServerNotify(const unsigned char* p, size_t n)
{
    // The kind takes one byte and the task id four, so anything below 5 bytes has no complete
    // header.
    if (!p || n < 5 || !m_pData)
        return;
    uint8_t kind = p[0];
    uint32_t id = LE32(p + 1);
    ATaskTemplStore* store = Store();
    // Sent before the entry changes. The notification with kind 2 itself follows at the end, once
    // the completion has been applied.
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
            // The old result is removed first and a new one is recorded only if p[5] is set. A
            // notice with p[5] at 0 therefore just makes the task count as not finished, and p[6]
            // tells success from failure.
            ForgetFinished(m_pData->finished, id);
            if (p[5])
                RecordFinished(m_pData->finished, id, p[6] != 0);
        }
        return;
    case 10:
    {
        // The header's 5 bytes, two 16-bit counts and a 32-bit period end make 13. Unlike a notice
        // of the wrong length, a good one leaves by break, so the notifications at the end still
        // go out.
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
        // The length test comes first because n is unsigned: with n below 13, n - 13 would wrap
        // round to a huge number. The stated award size must then match the remaining bytes
        // exactly.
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
            // Notices use the version 6 slot layout. The slot is read into a local first, so one
            // that breaks off throws before anything reaches the store.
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
        // 12 bytes are the header, the storage number in one byte, a 16-bit count and a 32-bit
        // time word.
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
        // A delivery concerns a task that is not in the list yet, so the template is looked up
        // instead of the entry, and a null entry is passed on. runHandler is cleared to keep the
        // notice from being applied a second time below, when the new entry can be found.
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
        // Looked up here and not at the top, because the cases above may have changed the list.
        ActiveTaskEntry* e = m_pData->FindEntry(id);
        if (e && e->pTempl)
        {
            store->ResetDeliverRetry(id);
            ApplyTaskNotice(this, e->pTempl, e, p, n);
        }
        else if (kind == 2)
            af_LogError("task notice: the completion of task %u, which is not active, changes nothing", id);
    }
    // Completion, removal and delivery change which tasks are in the list or how they stand, so
    // the tasks are updated before anyone is notified.
    if (kind == 2 || kind == 3 || kind == 21)
        UpdateTasks(this, 0);
    OnTaskSimpleNotify(id, kind);
    OnTaskUpdate();
}

// Applies one notice to the player's data. Kinds 21, 22 and 13 work without e, and the others need
// the active entry. A notice of the wrong length or for the wrong task method is dropped without a
// change.
void ApplyTaskNotice(TaskInterface* pTask, const ATaskTempl* t, ActiveTaskEntry* e, const unsigned char* p, size_t n)
{
    TaskData* d = pTask ? pTask->GetData() : nullptr;
    if (!d || !t || n < 5)
        return;
    uint8_t kind = p[0];
    uint32_t id = LE32(p + 1);
    // Type 8 entries use the front of their progress data for other values and keep the task's own
    // progress from byte 14 on, so the cases below choose their offsets by this.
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
        // There are four event records of 274 bytes, 0 to 3; a higher index would read past them.
        if (i > 3)
            return;
        const unsigned char* ev = target->pTempl->m_Method14 + 274 * i;
        if (!ev[0] || !ev[1])
            return;
        // Event 2 has its counter at byte 16 in a type 8 entry and at byte 2 in others. The
        // counter stops at the number in the event record: with 3 there, a fourth notice changes
        // nothing.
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
        // Byte 13 states the size of the choices, and 15 more bytes surround them, so with 2 there
        // the notice must have 17. Testing for 14 first makes sure that byte 13 can be read at
        // all.
        if (n < 14 || n != size_t(p[13]) + 15)
        {
            af_LogError("task notice: the completion of task %u has %zu bytes, not 15 and its choices; it changes nothing",
                        id, n);
            return;
        }
        // The state word is the server's: every bit of it is kept.
        uint32_t time = LE32(p + 5), state = LE32(p + 9);
        unsigned char choices[38] = {};
        // Copies from byte 9, so the first four bytes of choices are the state word again. A short
        // notice leaves the rest zero, and a long one is cut at 38.
        std::memcpy(choices, p + 9, std::min<size_t>(n - 9, sizeof(choices)));
        // Has to be worked out before the state is overwritten below, since IsFinished must see
        // the old one. When it is true, the notice changes the state word and CompleteTask is not
        // run.
        bool onlyState = !e->IsFinished() &&
                         ((t->GetMethod() == 3 && t->U32(TF_METHOD3_WORD)) || (type8 && e->P32(14)));
        // Fetched ahead of CompleteTask, which is given both the entry and the list and may change
        // them. For the same reason the parent is looked up by id afterwards and e is no longer
        // used.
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
                    // Each success adds one to the parent's counter and clears bytes 6 to 21 of
                    // its progress. With a weight value of 3, the third success sends notice 1 for
                    // the parent. A failed child takes the parent's success bit away instead.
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
        // Taken while e is still in place, because CompactEntries needs the position. Afterwards
        // entries may have moved, so e must not be used again.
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
            // A type 8 entry has one target, so the index in the notice plays no part; a value
            // above the amount needed is ignored. For other types, index 3 writes the 16-bit count
            // at byte 6.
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
        // The success bit is only ever taken away here: a non-zero p[5] leaves it as it was and
        // does not set it.
        if (!p[5])
            e->state &= ~TASK_STATE_SUCCESS;
        e->state |= TASK_STATE_FINISHED;
        return;
    case 11:
        if (n < 35)
            return;
        // The two copies overlap by two bytes and carry the same values there. Together they put
        // bytes 5 to 34 of the notice into progress bytes 0 to 29, which is why 35 bytes are
        // required.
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
        // The mark is accepted only if both numbers are the template's own. It is stored with the
        // client's current time, as the notice carries none.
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

// Adds a task the server has handed out. The fixed part is 55 bytes: time at 5, two more words at
// 9 and 13, and 38 bytes of choices from 17 to 54. The extension takes up the rest.
void DeliverTaskFromServer(const ATaskTempl* t, TaskInterface* pTask, const unsigned char* p, size_t n)
{
    TaskData* d = pTask ? pTask->GetData() : nullptr;
    if (!d || !t || n < 55)
        return;
    // A repeated delivery would add a second entry, which the completion of the first leaves
    // behind as active.
    if (d->FindEntry(t->GetID()))
    {
        af_LogError("task notice: the delivery of task %u, which is already active, changes nothing", t->GetID());
        return;
    }
    TaskEntryExtension ext;
    std::memset(&ext, 0, sizeof(ext));
    try
    {
        // Parsed before the player's data is touched, so a damaged extension drops the delivery
        // and leaves the list as it was.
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
    // The first four bytes of the choices can name the child to begin with. 0 means none is named,
    // and an id that is not a direct child of this template ends the delivery.
    if (uint32_t subId = LE32(choices))
    {
        sub = ChildById(t, subId);
        if (!sub)
            return;
    }
    // The tree must also fit the 80 entries, or adding it would write past the list.
    if (CheckCapacity(t, pTask) != 0 || d->entryCount + t->m_uDepth > kTaskMaxActive)
        return;
    uint32_t time = LE32(p + 5);
    AddTask(t, pTask, d, -1, LE32(p + 9), pTask->GetAwardContext(), time, sub, choices, kTaskNoIndex, LE32(p + 13),
            &ext);
    // A task with an accept period needs to know when it was last taken, so its record, added if
    // there is none, gets the server's time and not the local clock.
    if (t->U32(TF_ACCEPT_PERIOD))
        if (TaskCountRecord* r = FindOrAddTaskRecord(*d, t->GetID(), 0))
            r->lastAccept = time;
    if (uint32_t v = t->U32(TF_AWARD_NOTICE))
        pTask->OnAwardNotice(v);
}
