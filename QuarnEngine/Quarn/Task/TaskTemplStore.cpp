/*
 * Loads task templates from a checksummed main pack and its numbered sub-packs, keeps them by id
 * and answers which tasks can be delivered to a player. Records marked in the pack or listed in a
 * storage are decoded while loading and sorted into the flag tables; the rest wait in stored form
 * until GetTaskTemplByID asks for them. The delivery queries walk those tables, which hold bare
 * pointers to templates owned by the records. Storage lists therefore have to be set before the
 * pack is loaded, or unmarked storage tasks stay out of the tables.
 */
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFileImage.h"
#include "QuarnEngine/Quarn/AFile/AFileWrapper.h"
#include "QuarnEngine/Quarn/Net/MD5Hash.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

ATaskTemplStore* ATaskTemplStore::GetInstance()
{
    static ATaskTemplStore s_Store;
    return &s_Store;
}

ATaskTemplStore::ATaskTemplStore() = default;

ATaskTemplStore::~ATaskTemplStore()
{
    Release();
}

// The stored bytes are dropped whether decoding succeeds or fails, so a null pStored marks the
// record as settled and a second call returns at once. After a failure pTempl stays null for good.
void TaskTemplRecord::Load()
{
    if (!pStored)
        return;
    unsigned char* pInflated = nullptr;
    const unsigned char* pBytes = pStored;
    // Equal sizes mean the bytes were stored uncompressed and are parsed in place, so pInflated
    // stays null and no pool buffer has to be returned.
    if (storedSize != rawSize)
    {
        pInflated = static_cast<unsigned char*>(af_PoolAlloc(static_cast<size_t>(rawSize)));
        uLongf destLen = static_cast<uLongf>(rawSize);
        int rc = uncompress(pInflated, &destLen, pStored, static_cast<uLong>(storedSize));
        // uncompress sets destLen to the bytes it really wrote. Z_OK with a shorter result is
        // refused too, because LoadFromBinFile is told rawSize and could read on into unset
        // memory.
        if (rc != Z_OK || destLen != static_cast<uLongf>(rawSize))
        {
            af_LogError("TaskTemplRecord::Load, Task record does not inflate to its stated size (zlib %d)", rc);
            af_PoolFree(pInflated);
            delete[] pStored;
            pStored = nullptr;
            return;
        }
        pBytes = pInflated;
    }
    AMemoryFileWrapper file(pBytes, rawSize);
    ATaskTempl* t = new ATaskTempl();
    if (t->LoadFromBinFile(&file, static_cast<size_t>(rawSize)))
    {
        t->SumSubTaskDepth();
        t->ReleaseOwnedObjects();
        pTempl = t;
    }
    else
        delete t;  // a broken record is refused whole rather than kept half-read
    if (pInflated)
        af_PoolFree(pInflated);
    delete[] pStored;
    pStored = nullptr;
}

// Takes ownership of pRecord in either case. A later record with a known id can't simply be
// deleted here, since LoadSubPack goes on using the pointer and may put its template into the
// lookup tables.
void AddOneTaskTempl(ATaskTemplStore* pStore, uint32_t id, TaskTemplRecord* pRecord)
{
    bool bAdded = false;
    pStore->m_AllRecords.FindOrAdd(id, pRecord, &bAdded);
    if (!bAdded)
        pStore->m_Duplicates.push_back(pRecord);
}

// The first request for an id may inflate and parse the record. A template decoded this way isn't
// passed to Categorize, so it's found by id but not through the flag tables. Null means an unknown
// id or a record that failed to decode.
ATaskTempl* ATaskTemplStore::GetTaskTemplByID(uint32_t id)
{
    TaskTemplRecord** pp = m_AllRecords.Find(id);
    if (!pp || !*pp)
        return nullptr;
    (*pp)->Load();
    return (*pp)->pTempl;
}

int ATaskTemplStore::GetBitOrder(uint32_t id)
{
    int* p = m_BitOrder.Find(id);
    return p ? *p : -1;
}

int ATaskTemplStore::GetStorageOfTask(uint32_t id)
{
    int* p = m_StorageOfTask.Find(id);
    return p ? *p : 0;
}

// Call it once per template: a repeat would give m_FinishReset and m_ItemIndex second entries. The
// storage value is copied into the template here, so a later SetStorageTasks doesn't reach
// templates already sorted.
void ATaskTemplStore::Categorize(ATaskTempl* t)
{
    uint32_t id = t->GetID();
    // The chain makes these four groups exclusive, and its order is the priority: a task with both
    // the auto and the manual flag lands only in m_AutoDeliver.
    if (t->Flag(TF_FLAG302))
        m_Flag302.FindOrAdd(id, t);
    else if (t->Flag(TF_AUTO_DELIVER))
        m_AutoDeliver.FindOrAdd(id, t);
    else if (t->Flag(TF_MANUAL_DELIVER))
        m_ManualDeliver.FindOrAdd(id, t);
    else if (t->Flag(TF_KEY) && t->Flag(TF_AT_NPC))
        m_KeyTasks.FindOrAdd(id, t);
    if (t->m_Award_S && t->m_Award_S->U32(AW_STORE_MARK))
        m_SuccessAward.FindOrAdd(id, t);
    if (t->Flag(TF_FINISH_RESET))
        m_FinishReset.push_back(t);
    int s = GetStorageOfTask(id);
    if (s >= 1 && s <= kTaskStorageCount)
        t->m_ulStorageValue = static_cast<uint32_t>(m_StorageValues[s - 1]);
    if (t->GetMethod() == 8 && t->U32(TF_METHOD8_KEY))
        m_Method8.FindOrAdd(t->U32(TF_METHOD8_KEY), t);
    // Ten pairs of eight bytes, the key first and its companion word four bytes later. A zero key
    // is skipped and doesn't end the scan. Several tasks may share a key, hence the multimap.
    for (int i = 0; i < 10; i++)
    {
        uint32_t key = t->U32(TF_ITEM_INDEX + 8 * i);
        if (key)
            m_ItemIndex.emplace(key, std::make_pair(id, t->U32(TF_ITEM_INDEX + 8 * i + 4)));
    }
}

// Templates are freed through their records; the lookup tables point at the same objects and are
// just emptied. Template pointers handed out earlier dangle after this call.
void ATaskTemplStore::Release()
{
    for (auto& n : m_AllRecords)
    {
        delete n.value->pTempl;
        delete[] n.value->pStored;
        delete n.value;
    }
    for (TaskTemplRecord* r : m_Duplicates)
    {
        delete r->pTempl;
        delete[] r->pStored;
        delete r;
    }
    m_Duplicates.clear();
    m_AllRecords.Clear();
    m_DeliverableTops.Clear();
    m_AutoDeliver.Clear();
    m_KeyTasks.Clear();
    m_ManualDeliver.Clear();
    m_Flag302.Clear();
    m_Method8.Clear();
    m_SuccessAward.Clear();
    m_FinishReset.clear();
    m_StorageOfTask.Clear();
    m_BitOrder.Clear();
    m_BitOrderOwner.Clear();
    TaskSetLastReachNotice(0);
}

// Gives the next daily refresh that lies more than three seconds after t, in the machine's local
// time. With tm_isdst at -1, mktime works out daylight saving itself.
uint32_t ATaskTemplStore::GetNextRefreshTime(uint32_t t, TaskInterface* pTask)
{
    (void)pTask;
    time_t tt = static_cast<time_t>(t);
    struct tm lt;
    localtime_r(&tt, &lt);
    lt.tm_hour = m_DailyRefresh / 3600;
    lt.tm_min = (m_DailyRefresh / 60) % 60;
    lt.tm_sec = m_DailyRefresh % 60;
    lt.tm_isdst = -1;
    int64_t r = static_cast<int64_t>(mktime(&lt));
    int64_t a = static_cast<int64_t>(t) + 3;
    if (a >= r)
        r += 86400;
    // A second step is needed near midnight. With a refresh at 00:00 and t at 23:59:59, a is
    // tomorrow 00:00:02; the first step moves r to tomorrow 00:00:00, still not after a, so the
    // second moves it one day further.
    if (a >= r)
        r += 86400;
    return static_cast<uint32_t>(r);
}

bool ATaskTemplStore::CanRetryDeliver(uint32_t id)
{
    if (!GetTaskTemplByID(id))
        return false;
    Backoff* b = m_Backoff.Find(id);
    if (!b)
        return true;
    static const double kDelays[] = {0.0, 0.5, 1.0, 1.5, 3.0, 10.0};
    // The wait grows with the requests counted since the last reset: 0.5 after the first, then
    // 1.0, 1.5, 3.0, 10.0, and 24.0 from the sixth on. After four requests, the last at clock
    // 100.0, the next may go from 103.0.
    double delay = b->count < 1 ? 0.0 : b->count > 5 ? 24.0 : kDelays[b->count];
    return TaskElapsedClock() >= b->time + delay;
}

void ATaskTemplStore::NoteDeliverRequest(uint32_t id)
{
    Backoff& b = m_Backoff.FindOrAdd(id, Backoff{0, 0.0});
    b.count++;
    b.time = TaskElapsedClock();
}

void ATaskTemplStore::ResetDeliverRetry(uint32_t id)
{
    if (Backoff* b = m_Backoff.Find(id))
    {
        b->count = 0;
        b->time = 0.0;
    }
}

// Sends at most one request per call, so several ready tasks go out over successive calls. A task
// just requested is held back by its own back-off, which gives later entries in the table their
// turn.
void ATaskTemplStore::AutoDeliverTasks(TaskInterface* pTask)
{
    if (!pTask)
        return;
    uint32_t now = pTask->GetCurTime();
    for (auto& n : m_AutoDeliver)
    {
        ATaskTempl* t = n.value;
        uint32_t id = t->GetID();
        if (!CanRetryDeliver(id) || t->U32(TF_KIND) == 2)
            continue;
        if (CanDeliverTaskWithAll(t, pTask, pTask->GetData(), now) != 0)
            continue;
        if (TaskElapsedClock() - m_LastAutoDeliver <= 0.5)
            continue;
        m_LastAutoDeliver = TaskElapsedClock();
        NoteDeliverRequest(id);
        SendTaskNotify(pTask, 4, id);
        return;
    }
}

void ATaskTemplStore::GetCanDeliverTasks(TaskInterface* pTask, std::vector<ATaskTempl*>& out)
{
    out.reserve(256);
    if (!pTask)
        return;
    for (auto& n : m_DeliverableTops)
    {
        ATaskTempl* t = n.value;
        uint32_t type = t->GetType();
        if (type == 8)
            continue;
        uint32_t candidate = t->GetID();
        // A type 7 task is offered through the subtask id at offset 10 of its active entry. The
        // quick test then runs on that subtask, yet the list receives the type 7 task itself.
        if (type == 7)
        {
            const ActiveTaskEntry* e = pTask->GetData()->FindEntry(t->GetID());
            if (!e || e->P32(6) != 0)
                continue;
            uint32_t sub = e->P32(10);
            if (!sub || !GetTaskTemplByID(sub))
                continue;
            if (!DeliverCountTest(t, pTask, 1))
                continue;
            candidate = sub;
        }
        else if (!(t->U32(TF_DELIVER_NPC) && t->Flag(TF_AT_NPC) && !t->IsHidden()))
            continue;
        if (CanDeliverTaskQuick(candidate) == 0)
            out.push_back(t);
    }
}

void ATaskTemplStore::GetAvailableKeyTasks(TaskInterface* pTask, std::vector<ATaskTempl*>& out)
{
    (void)pTask;
    for (auto& n : m_KeyTasks)
        if (n.value->Flag(TF_AT_NPC) && !n.value->IsHidden() && CanDeliverTaskQuick(n.value->GetID()) == 0)
            out.push_back(n.value);
}

void ATaskTemplStore::GetCanManualDeliverTasks(TaskInterface* pTask, std::vector<ATaskTempl*>& out)
{
    (void)pTask;
    for (auto& n : m_ManualDeliver)
        if (!n.value->IsHidden() && CanDeliverTaskQuick(n.value->GetID()) == 0)
            out.push_back(n.value);
}

void ATaskTemplStore::UpdateAlwaysCheckedTasks(TaskInterface* pTask)
{
    if (!pTask || !pTask->GetData())
        return;
    for (ATaskTempl* t : m_FinishReset)
        ForgetFinished(pTask->GetData()->finished, t->GetID());
}

// Empties the id lists and the task-to-storage table, so SetStorageTasks has to follow for each
// storage. A null or short record is refused before anything changes.
bool ATaskTemplStore::InitStorages(const unsigned char* p, size_t size)
{
    if (!p || size < kStorageSettingsSize)
        return false;
    m_StorageOfTask.Clear();
    for (auto& s : m_Storages)
        s.ids.clear();
    // The record comes from the server through the scripts: wild hours or minutes wrap
    // instead of overflowing.
    m_DailyRefresh = static_cast<int32_t>(TaskU32(p, 3140) * 3600u + TaskU32(p, 3144) * 60u);
    m_WeeklyRefresh =
        static_cast<int32_t>(TaskU32(p, 3148) * 86400u + TaskU32(p, 3152) * 3600u + TaskU32(p, 3156) * 60u);
    for (int s = 0; s < kTaskStorageCount; s++)
    {
        std::memcpy(m_Storages[s].words, p + 68 + s * 48, 48);
        if (m_Storages[s].words[1] > 10)
            m_Storages[s].words[1] = 10;
    }
    return true;
}

// Adds to the storage's id list without replacing it; InitStorages does the emptying. Number 0 is
// accepted and changes nothing, while a number above the storage count is refused.
bool ATaskTemplStore::SetStorageTasks(const unsigned char* p, size_t size)
{
    if (!p || size < kStorageListSize)
        return false;
    uint32_t number = TaskU32(p, 68);
    if (number > kTaskStorageCount)
        return false;
    if (number == 0)
        return true;
    TaskStorageSettings& s = m_Storages[number - 1];
    for (int i = 0; i < int(kTaskStorageListIds); i++)
    {
        uint32_t id = TaskU32(p, 80 + 4 * i);
        if (!id)
            continue;
        if (std::find(s.ids.begin(), s.ids.end(), id) == s.ids.end())
            s.ids.push_back(id);
        m_StorageOfTask.FindOrAdd(id, 0) = static_cast<int>(number);
    }
    m_StorageValues[number - 1] = TaskI32(p, 72);
    return true;
}

void ATaskTemplStore::MarkStorageTaskTaken(TaskData* pData, uint32_t id)
{
    int s = GetStorageOfTask(id);
    if (!pData || s < 1 || s > kTaskStorageCount)
        return;
    TaskStorageSlot& slot = pData->storages[s - 1];
    for (int i = 0; i < kTaskStorageTasks; i++)
        if (slot.tasks[i] == id)
        {
            slot.states[i] = 1;
            return;
        }
}

// index counts from 0 here, unlike in the day and week count setters, where storages count from 1
// and 0 addresses them all.
void ATaskTemplStore::SetStorageRecord(TaskInterface* pTask, uint32_t index, const TaskStorageSlot& slot)
{
    if (!pTask || !pTask->GetData() || index >= kTaskStorageCount)
        return;
    pTask->GetData()->storages[index] = slot;
}

namespace
{
void SetStorageCount(TaskInterface* pTask, uint32_t index, uint16_t value, uint32_t stamp, bool bWeek)
{
    TaskData* d = pTask ? pTask->GetData() : nullptr;
    if (!d)
        return;
    // A zero stamp leaves the reset time as it is, so counts can be set without moving it. The
    // player has one day stamp and one week stamp, shared by the storages.
    if (stamp)
        (bWeek ? d->weekResetTime : d->dayResetTime) = stamp;
    for (int s = 0; s < kTaskStorageCount; s++)
        if (index == 0 || index == static_cast<uint32_t>(s + 1))
            (bWeek ? d->storages[s].weekAccept : d->storages[s].dayAccept) = value;
}
} // namespace

void ATaskTemplStore::SetStorageDayCount(TaskInterface* pTask, uint32_t index, uint16_t value, uint32_t stamp)
{
    SetStorageCount(pTask, index, value, stamp, false);
}

void ATaskTemplStore::SetStorageWeekCount(TaskInterface* pTask, uint32_t index, uint16_t value, uint32_t stamp)
{
    SetStorageCount(pTask, index, value, stamp, true);
}

void ATaskTemplStore::SendStorageRequest(TaskInterface* pTask, uint32_t index)
{
    SendStorageNotify(pTask, 8, index);
}

void ATaskTemplStore::SendManualDeliverRequest(TaskInterface* pTask, uint32_t id)
{
    SendTaskNotify(pTask, 5, id);
}

// ---------------------------------------------------------------------------------------
// Pack loading

bool TaskPackDigestOfFile(const char* szPath, unsigned char digest[16])
{
    AFileImage image;
    if (!image.Open(szPath, AFILE_OPENEXIST | AFILE_BINARY))
        return false;
    uint32_t n = image.GetFileLength();
    if (n == 0 || !image.GetFileBuffer())
        return false;
    QNET::MD5Hash md5;
    md5.Update(image.GetFileBuffer(), n);
    QNET::Octets out;
    md5.Final(out);
    if (out.size() != 16)
        return false;
    std::memcpy(digest, out.begin(), 16);
    return true;
}

namespace
{
struct WrapperCloser
{
    void operator()(AFileImageWrapper* p) const { delete p; }
};
typedef std::unique_ptr<AFileImageWrapper, WrapperCloser> WrapperPtr;

bool ReadExact(AFileWrapper* f, void* p, size_t n)
{
    return f->Read(p, n, 1) == 1;
}

// Size of the file behind a wrapper; the position is put back at the start.
long FileSizeOf(AFileWrapper* f)
{
    if (f->Seek(0, AFILE_SEEK_END) != 0)
        return -1;
    long n = f->Tell();
    f->Seek(0, AFILE_SEEK_SET);
    return n;
}

// A sub-pack is a magic and a record count, one 4-byte offset per record, and records with a
// 13-byte head: id, stored size, raw size and a flag byte. On failure the records already added
// stay in the store, where Release frees them.
bool LoadSubPack(ATaskTemplStore* pStore, const std::string& path, uint32_t& total)
{
    WrapperPtr f(AFileImageWrapper::Open(path.c_str(), "rb"));
    if (!f)
    {
        std::printf("task, can't open file! path=%s\n", path.c_str());
        return false;
    }
    long fileSize = FileSizeOf(f.get());
    uint32_t head[2];
    if (!ReadExact(f.get(), head, 8) || head[0] != kTaskSubPackMagic)
    {
        af_LogError("LoadTasksFromPack, Bad sub-pack header [%s]", path.c_str());
        return false;
    }
    uint32_t m = head[1];
    // The count comes from the file and sizes the vector below, so it's bounded first. The product
    // is taken in 64 bits: 0x40000001 records times 4 would wrap to 4 in 32 bits and pass.
    if (fileSize < 0 || uint64_t(m) * 4 > uint64_t(fileSize))
    {
        af_LogError("LoadTasksFromPack, Sub-pack [%s] names more records than it can hold", path.c_str());
        return false;
    }
    std::vector<int32_t> offsets(m);
    if (m && !ReadExact(f.get(), offsets.data(), size_t(m) * 4))
    {
        af_LogError("LoadTasksFromPack, Sub-pack [%s] ends inside its offsets", path.c_str());
        return false;
    }
    total += m;
    for (uint32_t i = 0; i < m; i++)
    {
        if (offsets[i] < 0 || f->Seek(offsets[i], AFILE_SEEK_SET) != 0)
        {
            af_LogError("LoadTasksFromPack, Bad record offset %d in [%s]", offsets[i], path.c_str());
            return false;
        }
        uint32_t id = 0, rawSize = 0;
        int32_t storedSize = 0;
        uint8_t flag = 0;
        if (!ReadExact(f.get(), &id, 4) || !ReadExact(f.get(), &storedSize, 4) || !ReadExact(f.get(), &rawSize, 4) ||
            !ReadExact(f.get(), &flag, 1))
        {
            af_LogError("LoadTasksFromPack, Record head %u of [%s] ends early", i, path.c_str());
            return false;
        }
        // The 13 bytes are the head just read, and the stored bytes have to end inside the file.
        // The raw size is capped because Load allocates that much before inflating.
        if (storedSize <= 0 || long(offsets[i]) + 13 + long(storedSize) > fileSize || rawSize == 0 ||
            rawSize > kTaskMaxRawRecord)
        {
            af_LogError("LoadTasksFromPack, Record of task %u in [%s] has bad sizes (%d stored, %u raw)", id,
                        path.c_str(), storedSize, rawSize);
            return false;
        }
        TaskTemplRecord* rec = new TaskTemplRecord();
        rec->pStored = new unsigned char[size_t(storedSize)];
        rec->storedSize = storedSize;
        rec->rawSize = static_cast<int32_t>(rawSize);
        if (!ReadExact(f.get(), rec->pStored, size_t(storedSize)))
        {
            delete[] rec->pStored;
            delete rec;
            af_LogError("LoadTasksFromPack, Record of task %u in [%s] ends early", id, path.c_str());
            return false;
        }
        // From here on the store owns rec, so the paths below must not delete it.
        AddOneTaskTempl(pStore, id, rec);
        if (flag || pStore->GetStorageOfTask(id))
        {
            rec->Load();
            ATaskTempl* t = rec->pTempl;
            if (!t)
                continue;
            pStore->Categorize(t);
            if (t->U32(TF_DELIVER_NPC) && t->Flag(TF_AT_NPC) && !t->IsHidden())
                pStore->m_DeliverableTops.FindOrAdd(t->GetID(), t);
        }
    }
    return true;
}
} // namespace

bool LoadTasksFromPack(ATaskTemplStore* pStore, const char* szPath)
{
    if (!pStore || !szPath)
        return false;
    // Seven words: magic, version, script content key, the word kept in m_Unread, the expected
    // record total, the sub-pack count and the bit order pair count. Behind them come 16 digest
    // bytes per sub-pack and 4 bytes per pair.
    uint32_t header[7];
    {
        WrapperPtr f(AFileImageWrapper::Open(szPath, "rb"));
        if (!f)
        {
            std::printf("open task pack file : %s error\r\n", szPath);
            return false;
        }
        if (!ReadExact(f.get(), header, sizeof(header)))
        {
            std::puts("read packinfo error\r");
            return false;
        }
        if (header[0] != kTaskPackMagic || header[1] != kTaskPackVersion)
        {
            std::printf("task version error, code version: %d, data version: %d\r\n", kTaskPackVersion,
                        static_cast<int>(header[1]));
            return false;
        }
        pStore->m_ScriptContentKey = header[2];
        pStore->m_Unread = header[3];
        long fileSize = FileSizeOf(f.get());
        f->Seek(28, AFILE_SEEK_SET);
        uint32_t n = header[5], pairs = header[6];
        if (fileSize < 0 || uint64_t(n) * 16 + uint64_t(pairs) * 4 > uint64_t(fileSize))
        {
            af_LogError("LoadTasksFromPack, Pack header names more sub-packs or pairs than the file holds [%s]",
                        szPath);
            return false;
        }
        std::vector<unsigned char> digests(size_t(n) * 16);
        if (n && !ReadExact(f.get(), digests.data(), digests.size()))
            return false;
        for (uint32_t i = 0; i < pairs; i++)
        {
            uint16_t pair[2];
            if (!ReadExact(f.get(), pair, 4))
                return false;
            int order = pair[0];
            uint32_t id = pair[1];
            // Orders and ids have to pair one to one: two tasks on one bit would share their place
            // in the finished list. A repeat of either ends the load.
            if (pStore->m_BitOrderOwner.Find(static_cast<uint32_t>(order)) || pStore->m_BitOrder.Find(id))
            {
                std::printf("task, wrong id bit order, id = %d, bit order = %d\n", static_cast<int>(id), order);
                return false;
            }
            pStore->m_BitOrder.FindOrAdd(id, order);
            pStore->m_BitOrderOwner.FindOrAdd(static_cast<uint32_t>(order), id);
        }
        f.reset();

        uint32_t total = 0;
        for (uint32_t k = 1; k <= n; k++)
        {
            // Sub-packs are named by appending a number from 1 to the path, so tasks.data is
            // followed by tasks.data1. The digest of sub-pack k sits at (k - 1) * 16, and a file
            // is parsed only after its digest matches.
            std::string path = std::string(szPath) + std::to_string(k);
            unsigned char digest[16];
            if (!TaskPackDigestOfFile(path.c_str(), digest) || std::memcmp(digest, &digests[(k - 1) * 16], 16) != 0)
            {
                std::printf("task, md5 error! path=%s\n", path.c_str());
                return false;
            }
            if (!LoadSubPack(pStore, path, total))
                return false;
        }
        return total == header[4];
    }
}
