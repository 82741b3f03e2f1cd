/*
 * Turns a binary task record into a tree of ATaskTempl nodes and later works out which award a
 * finished task earns. Loading runs through one TaskRecordReader shared by a task and its
 * sub-tasks, so the stream order is fixed by the order of the Load calls and the first failed read
 * makes the rest fail too. Each node starts with a plain award and eight kinds of tiered award for
 * both success and failure, because the record stores them all. CalcAwardData then reads the kind
 * from the fixed block, gets the matching object through NeedAwardData and copies one tier out.
 * SumSubTaskDepth and ReleaseOwnedObjects work on a tree that is already loaded.
 */
#include "QuarnEngine/Quarn/Task/TaskTempl.h"

#include <algorithm>
#include <cstdio>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFileWrapper.h"
#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

// ---------------------------------------------------------------------------------------
// Checked record reads

bool TaskRecordReader::Read(void* p, size_t n)
{
    // The failure state is sticky: after one bad read nothing more is taken from the file, so
    // callers may chain reads and test the result once.
    if (!m_bOk)
        return false;
    if (n == 0)
        return true;
    // The budget is compared before the file is touched, so a record cannot read into the data
    // behind its own limit. The file call asks for one element of n bytes, hence the comparison
    // with 1.
    if (n > m_nRemain || m_pFile->Read(p, n, 1) != 1)
    {
        m_bOk = false;
        return false;
    }
    m_nRemain -= n;
    return true;
}

// Checks that count elements of size bytes can still follow, without consuming anything. It
// divides instead of multiplying so that a huge count cannot overflow: with 100 bytes left and a
// size of 24, 100 / 24 gives 4, so a count of 5 is refused.
bool TaskRecordReader::Fits(uint64_t count, uint64_t size)
{
    if (!m_bOk)
        return false;
    if (size != 0 && count > m_nRemain / size)
    {
        m_bOk = false;
        return false;
    }
    return true;
}

// Marks the reader as failed and answers false, so a loader can reject a value and return in one
// statement.
bool TaskRecordReader::Fail(const char* szWhat)
{
    (void)szWhat;
    m_bOk = false;
    return false;
}

namespace
{
// Reads count packed records of size bytes as raw bytes. Fits must come before the resize, or a
// corrupt count could ask for gigabytes of memory. A count of 0 leaves an empty list and succeeds,
// since Read accepts zero bytes.
bool ReadBlock(TaskRecordReader& r, std::vector<unsigned char>& out, uint32_t count, size_t size)
{
    out.clear();
    if (!r.Fits(count, size))
        return false;
    out.resize(size_t(count) * size);
    return r.Read(out.data(), out.size());
}

// As ReadBlock, but the bytes are copied straight over the elements, so T must be trivially
// copyable and laid out as in the file.
template <class T>
bool ReadList(TaskRecordReader& r, std::vector<T>& out, uint32_t count)
{
    out.clear();
    if (!r.Fits(count, sizeof(T)))
        return false;
    out.resize(count);
    return r.Read(out.data(), size_t(count) * sizeof(T));
}

bool ReadWide(TaskRecordReader& r, std::u16string& out, bool* pPresent)
{
    // The length is counted in 16-bit units, not bytes: 5 units take 10 bytes after the count. A
    // text of length 0 is valid and still sets the presence flag.
    uint32_t n = 0;
    if (!r.ReadU32(n) || !r.Fits(n, 2) || n > kTaskMaxTextUnits)
        return r.Fail("text");
    out.assign(n, u'\0');
    if (pPresent)
        *pPresent = true;
    return r.Read(out.data(), size_t(n) * 2);
}

// Each pair is 8 bytes in the stream, read as two separate fields so that the result does not
// depend on the layout of std::pair.
bool ReadPairs(TaskRecordReader& r, std::vector<std::pair<uint32_t, float>>& out, uint32_t count)
{
    out.clear();
    if (!r.Fits(count, 8))
        return false;
    out.assign(count, {0u, 1.0f});
    for (auto& p : out)
    {
        if (!r.Read(&p.first, 4) || !r.Read(&p.second, 4))
            return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Awards

bool AWARD_DATA::HasAward() const
{
    // True as soon as one of the tested fields is non-zero. The fields are packed, many at odd
    // offsets, so they are addressed by byte offset in the block, and a field added to the block
    // must be added here to count as an award.
    const unsigned char* b = m_Fixed;
    for (int i = 0; i < 24; i++)
        if (b[i])
            return true;
    static const size_t kWords[] = {24,  28,  32,  48,  53,  57,  61,  66,  92,  273, 281, 285,
                                    293, 301, 310, 506, 551, 555, 563, 567, 571, 575, 579, 588};
    for (size_t off : kWords)
        if (TaskU32(b, off))
            return true;
    if (TaskU16(b, 70))
        return true;
    // Eight-byte fields, tested byte by byte: 40 to 47, 72 to 79 and 96 to 103.
    for (size_t off : {size_t(40), size_t(72), size_t(96)})
        for (int i = 0; i < 8; i++)
            if (b[off + i])
                return true;
    for (size_t off : {108, 305, 442, 447, 460, 469, 478, 480, 587})
        if (b[off])
            return true;
    // The number of pairs is not part of the fixed block but follows later in the stream, so the
    // list itself is asked.
    return !m_Pairs.empty();
}

// Empties the variable-length parts only. The fixed block, with the counts in it, stays as it was.
void AWARD_DATA::ClearArrays()
{
    m_List1.clear();
    m_List2.clear();
    m_Candidates.clear();
    for (auto& l : m_Lists24)
        l.clear();
    m_U16List.clear();
    m_Pairs.clear();
}

bool AWARD_DATA::Load(TaskRecordReader& r)
{
    ClearArrays();
    if (!r.Read(m_Fixed, sizeof(m_Fixed)))
        return false;
    // Both item counts are checked here, although their items come near the end of the award, so
    // that an impossible count is refused before the lists in between are read.
    uint32_t nList1 = U32(AW_LIST1_COUNT), nList2 = U32(AW_LIST2_COUNT);
    if (nList1 > kAwardMaxItems || nList2 > kAwardMaxItems)
        return r.Fail("award item count");
    uint32_t nCand = U32(AW_CAND_COUNT);
    // The smallest candidate takes 9 bytes: a flag byte, a 4-byte value and a 4-byte item count.
    // Ten candidates therefore need at least 90 bytes, which bounds the resize below.
    if (!r.Fits(nCand, 9))
        return false;
    m_Candidates.resize(nCand);
    for (auto& c : m_Candidates)
    {
        uint32_t n = 0;
        if (!r.Read(&c.bRandom, 1) || !r.ReadU32(c.ulValue) || !r.ReadU32(n))
            return false;
        if (!ReadBlock(r, c.items, n, kAwardItemSize))
            return false;
    }
    // The three counts are neighbouring 32-bit words in the fixed block, hence the step of 4
    // bytes.
    for (int i = 0; i < 3; i++)
        if (!ReadBlock(r, m_Lists24[i], U32(AW_REPU_COUNT + 4 * i), 24))
            return false;
    if (!ReadList(r, m_U16List, U32(AW_U16_COUNT)))
        return false;
    if (!ReadBlock(r, m_List1, nList1, kAwardListItemSize) || !ReadBlock(r, m_List2, nList2, kAwardListItemSize))
        return false;
    uint32_t nPairs = 0;
    if (!r.ReadU32(nPairs))
        return false;
    return ReadPairs(r, m_Pairs, nPairs);
}

bool AWARD_SCALE::HasAward() const
{
    for (const auto& a : m_Awards)
        if (a.HasAward())
            return true;
    return false;
}

// Reads the tier count, the parameter block and then one full award for each tier. The parameter
// block is read in its full size whatever the count is, so even a scale with 0 tiers takes up 4 +
// m_nParamSize bytes.
bool AWARD_SCALE::Load(TaskRecordReader& r)
{
    m_Awards.clear();
    if (!r.ReadU32(m_ulCount))
        return false;
    // The limit keeps tier indexes within what the scale can hold. After a refusal m_ulCount still
    // has the bad number while m_Awards is empty, so readers should go by the smaller of the two.
    if (m_ulCount > m_nCapacity)
        return r.Fail("award scale count");
    if (!r.Read(m_Params, m_nParamSize))
        return false;
    m_Awards.resize(m_ulCount);
    for (auto& a : m_Awards)
        if (!a.Load(r))
            return false;
    return true;
}

// Finds the award object that the task's kind selects for one outcome. Kinds 0 and 1 mean the
// plain award, kinds 2 to 9 a scale, and higher ones give null. The result can be null for valid
// kinds as well once ReleaseOwnedObjects has run and the kind was changed afterwards.
AWARD_DATA_INTERFACE* NeedAwardData(const ATaskTempl* pTempl, bool bSuccess)
{
    if (!pTempl)
        return nullptr;
    uint32_t kind = pTempl->U32(bSuccess ? TF_SUCCESS_AWARD_KIND : TF_FAILURE_AWARD_KIND);
    int side = bSuccess ? 0 : 1;
    if (kind <= 1)
        return bSuccess ? pTempl->m_Award_S : pTempl->m_Award_F;
    if (kind > 9)
        return nullptr;
    // Success sits at even slots and failure at odd ones: kind 4 on failure gives (4 - 2) * 2 + 1
    // = 5. This must match the order in which the constructor fills m_Scales.
    return pTempl->m_Scales[(kind - 2) * 2 + side];
}

namespace
{
void WriteKey(std::string* pKey, const char* szPrefix, bool bSuccess, int index)
{
    if (!pKey)
        return;
    char buf[64];
    // A negative index stands for an award without tiers. Examples of keys are "normal_s" and
    // "ratio_f_2".
    if (index < 0)
        std::snprintf(buf, sizeof(buf), "%s_%s", szPrefix, bSuccess ? "s" : "f");
    else
        std::snprintf(buf, sizeof(buf), "%s_%s_%d", szPrefix, bSuccess ? "s" : "f", index);
    *pKey = buf;
}

void TakeAward(AWARD_DATA* pOut, const AWARD_SCALE* pScale, int index, const char* szPrefix, bool bSuccess,
               std::string* pKey)
{
    // An index of -1 means that no tier matched; output and key are then left alone.
    if (index < 0 || index >= static_cast<int>(pScale->m_Awards.size()))
        return;
    *pOut = pScale->m_Awards[index];
    WriteKey(pKey, szPrefix, bSuccess, index);
}
} // namespace

void CalcAwardData(const ATaskTempl* pTempl, TaskInterface* pTask, AWARD_DATA* pOut, const ActiveTaskEntry* pEntry,
                   uint32_t ulStart, uint32_t ulNow, bool bCountFlag, std::string* pKey)
{
    if (!pTempl || !pTask || !pOut || !pEntry)
        return;
    // Clearing comes before the choice, so lists from an earlier use of pOut do not survive when
    // no tier matches.
    pOut->ClearArrays();
    bool bSuccess = (pEntry->state & TASK_STATE_SUCCESS) != 0;
    uint32_t kind = pTempl->U32(bSuccess ? TF_SUCCESS_AWARD_KIND : TF_FAILURE_AWARD_KIND);
    if (kind <= 1)
    {
        const AWARD_DATA* a = bSuccess ? pTempl->m_Award_S : pTempl->m_Award_F;
        if (a)
        {
            *pOut = *a;
            WriteKey(pKey, "normal", bSuccess, -1);
        }
        return;
    }
    // The cast holds because the plain kinds 0 and 1 have already returned, and for the other
    // kinds NeedAwardData answers either a scale or null.
    const AWARD_SCALE* s = static_cast<const AWARD_SCALE*>(NeedAwardData(pTempl, bSuccess));
    if (!s)
        return;
    // Never looks past the awards that were really loaded, even if the stored count is larger.
    int n = static_cast<int>(std::min<size_t>(s->m_ulCount, s->m_Awards.size()));
    int chosen = -1;
    switch (kind)
    {
    case 2:
    {
        uint32_t limit = pTempl->U32(TF_TIME_LIMIT);
        // Without a time limit there is no ratio, and the division below would be by zero.
        if (!limit)
            return;
        // The times are widened to double before subtracting. Unsigned arithmetic would wrap if
        // ulNow were below ulStart, and float cannot hold large time stamps to the second.
        float ratio = static_cast<float>(static_cast<double>(ulNow) - static_cast<double>(ulStart)) /
                      static_cast<float>(limit);
        auto* rs = static_cast<const AWARD_RATIO_SCALE*>(s);
        // The first tier whose ratio is not exceeded wins, so ratios must ascend. With tiers 0.5
        // and 1.0, 300 used out of a limit of 400 gives 0.75 and picks index 1; a ratio of 1.2
        // picks none.
        for (int i = 0; i < n && chosen < 0; i++)
            if (ratio <= rs->Ratio(i))
                chosen = i;
        TakeAward(pOut, s, chosen, "ratio", bSuccess, pKey);
        return;
    }
    case 3:
    {
        auto* is = static_cast<const AWARD_ITEMS_SCALE*>(s);
        uint32_t c = static_cast<uint32_t>(pTask->GetCanTakeAwayItemCount(is->ItemId()));
        // Scans upwards for the first count that is met, so counts must descend here. With tiers
        // 10, 5 and 1, holding 7 items picks index 1.
        for (int i = 0; i < n && chosen < 0; i++)
            if (c >= is->Count(i))
                chosen = i;
        TakeAward(pOut, s, chosen, "ratio", bSuccess, pKey);
        return;
    }
    case 4:
    case 5:
    {
        auto* cs = static_cast<const AWARD_COUNT_SCALE*>(s);
        uint32_t c = 0;
        // Kind 4 counts from the player's stored record for this task, with 0 if there is none.
        // Kind 5 takes a 16-bit number from byte 2 of the entry's progress data instead.
        if (kind == 4)
        {
            const TaskCountRecord* rec = pTask->GetData() ? FindTaskRecord(*pTask->GetData(), pTempl->GetID()) : nullptr;
            c = rec ? rec->count : 0;
            // With bCountFlag set, the success being rewarded is added to the stored count, except
            // at 65535, where the count stays put.
            if (bCountFlag && bSuccess && c != 65535)
                c++;
        }
        else
            c = TaskU16(pEntry->progress, 2);
        // Scans downwards, so counts must ascend, the reverse of kind 3. With tiers 1, 5 and 10, a
        // count of 7 picks index 1.
        for (int i = n - 1; i >= 0 && chosen < 0; i--)
            if (c >= cs->Count(i))
                chosen = i;
        TakeAward(pOut, s, chosen, kind == 4 ? "count" : "npcalive", bSuccess, pKey);
        return;
    }
    case 6:
    case 7:
    case 8:
    {
        auto* rs = static_cast<const AWARD_RANGE_SCALE*>(s);
        int32_t v = 0;
        if (kind == 6)
            v = TaskI32(pEntry->progress, 6);
        else if (kind == 7)
            v = pTask->GetPlayerLevel();
        else
            v = pTask->GetLuckValue(pTempl->GetID());
        // Both ends belong to the range and the highest index is tried first. With ranges 0 to 10
        // and 10 to 20, a value of 10 picks index 1.
        for (int i = n - 1; i >= 0 && chosen < 0; i--)
            if (rs->Min(i) <= v && v <= rs->Max(i))
                chosen = i;
        TakeAward(pOut, s, chosen, kind == 6 ? "score" : kind == 7 ? "level" : "luck", bSuccess, pKey);
        return;
    }
    case 9:
    {
        auto* ts = static_cast<const AWARD_TASK_SCORE_SCALE*>(s);
        // Stays 0 if neither mode applies or the buff state is not found, and 0 can still match a
        // tier.
        float x = 0.0f;
        if (ts->Mode() == 2 && pTempl->GetMethod() == 21)
            x = TaskF32(pEntry->progress, 0);
        else if (ts->Mode() == 1)
        {
            float values[5] = {};
            x = pTask->GetBuffStateData(static_cast<int>(ts->StateId()), values) ? values[0] : 0.0f;
        }
        // Here the upper end is excluded, unlike in kinds 6 to 8. With ranges 0 to 60 and 60 to
        // 100, a score of 60 picks index 1 and a score of 100 picks none.
        for (int i = n - 1; i >= 0 && chosen < 0; i--)
            if (ts->Min(i) <= x && x < ts->Max(i))
                chosen = i;
        TakeAward(pOut, s, chosen, "taskscore", bSuccess, pKey);
        return;
    }
    default:
        return;
    }
}

// Unpacks an award whose parts are present only if their flag is set: bits 0 to 3 for single
// values, bits 4 to 6 for lists. Flags 0x11 with a list of 2 take 4 + 4 + 8 + 8 = 24 bytes. False
// means the data ended early or a list was too long, and pOut may then be partly filled. Bytes
// left over are not an error.
bool get_award(const unsigned char* pData, size_t nLength, uint32_t ulFlags, TaskServerAward* pOut)
{
    std::memset(pOut, 0, sizeof(*pOut));
    size_t pos = 0;
    auto take = [&](uint32_t& v) {
        // pos never passes nLength, so this subtraction cannot wrap, whereas pos + 4 could in
        // principle overflow.
        if (nLength - pos < 4)
            return false;
        std::memcpy(&v, pData + pos, 4);
        pos += 4;
        return true;
    };
    for (int bit = 0; bit < 4; bit++)
        if ((ulFlags >> bit) & 1)
            if (!take(pOut->values[bit]))
                return false;
    for (int l = 0; l < 3; l++)
    {
        if (!((ulFlags >> (4 + l)) & 1))
            continue;
        TaskServerAward::List& list = pOut->lists[l];
        if (!take(list.n))
            return false;
        // Must be tested before the loops, which write list.n entries into both arrays.
        if (list.n > kAwardMaxItems)
        {
            list.n = 0;
            return false;
        }
        for (uint32_t i = 0; i < list.n; i++)
            if (!take(list.ids[i]))
                return false;
        // The counts form a second run after all the ids; they are not interleaved with them.
        for (uint32_t i = 0; i < list.n; i++)
            if (!take(list.counts[i]))
                return false;
    }
    return true;
}

bool AwardItemApplies(const unsigned char* pItem, uint32_t occupation, uint32_t occupationLevel, uint32_t gender)
{
    // Occupation and level matter only if this byte is set.
    if (pItem[21])
    {
        if (TaskU32(pItem, 22) != occupation)
            return false;
        uint16_t lo = TaskU16(pItem, 26), hi = TaskU16(pItem, 28);
        // A bound of 0 means no bound: with lo 10 and hi 0, each level from 10 upwards passes.
        if ((lo && occupationLevel < lo) || (hi && occupationLevel > hi))
            return false;
    }
    // Value 1 demands gender 1, value 2 accepts any other gender, and the remaining values do not
    // restrict.
    switch (pItem[30])
    {
    case 0:
        return true;
    case 1:
        return gender == 1;
    case 2:
        return gender != 1;
    default:
        return true;
    }
}

// Reorders the second item list to follow the award pack, drops entries that are empty or meant
// for another occupation, and writes the list back. Records are 16 bytes, with the item id at
// offset 0 and the occupation at offset 12.
void FilterAwardItemList(AWARD_DATA& award, TaskInterface* pTask)
{
    // Takes the smaller of the stored count and the records present, so the reads below stay
    // inside the list.
    uint32_t n = std::min<uint32_t>(award.U32(AW_LIST2_COUNT), static_cast<uint32_t>(award.m_List2.size() / 16));
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; i++)
        order[i] = i;
    uint32_t pack = award.U32(AW_ITEM_PACK);
    if (pack && pTask)
    {
        std::vector<uint32_t> packItems;
        pTask->GetAwardPackItems(pack, packItems);
        std::vector<size_t> pos(n);
        for (uint32_t i = 0; i < n; i++)
        {
            uint32_t id = TaskU32(award.m_List2.data(), size_t(i) * 16);
            auto it = std::find(packItems.begin(), packItems.end(), id);
            // Ids that the pack does not name get a position behind all of its items. With a pack
            // of 7, 9 and a list of 5, 9, 7 the positions are 2, 1, 0, so the order becomes 7, 9,
            // 5. The stable sort keeps equal positions in list order.
            pos[i] = it == packItems.end() ? packItems.size() : size_t(it - packItems.begin());
        }
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return pos[a] < pos[b]; });
    }
    uint32_t occupation = pTask ? static_cast<uint32_t>(pTask->GetPlayerOccupation()) : 0;
    std::vector<unsigned char> kept;
    for (uint32_t i : order)
    {
        const unsigned char* item = award.m_List2.data() + size_t(i) * 16;
        uint32_t itemOcc = TaskU32(item, 12);
        // The occupation is stored plus one, so that 0 can mean everyone: a stored 3 fits
        // occupation 2. AwardItemApplies compares its occupation field without this shift.
        if (TaskU32(item, 0) && (itemOcc == 0 || itemOcc == occupation + 1))
            kept.insert(kept.end(), item, item + 16);
    }
    award.m_List2 = kept;
    // The count in the fixed block has to follow the shortened list, since other code reads the
    // count from there.
    TaskSetU32(award.m_Fixed, AW_LIST2_COUNT, static_cast<uint32_t>(kept.size() / 16));
}

// ---------------------------------------------------------------------------------------
// Templates

ATaskTempl::ATaskTempl()
{
    // All objects are created up front because the loader reads both plain awards and all sixteen
    // scales, whichever kind the task uses.
    m_Award_S = new AWARD_DATA();
    m_Award_F = new AWARD_DATA();
    for (int side = 0; side < 2; side++)
    {
        // The slot order is also the order in the stream and the one NeedAwardData computes with,
        // and the types must match the casts in CalcAwardData. Kinds 4 and 5 share one type.
        m_Scales[0 + side] = new AWARD_RATIO_SCALE();
        m_Scales[2 + side] = new AWARD_ITEMS_SCALE();
        m_Scales[4 + side] = new AWARD_COUNT_SCALE();
        m_Scales[6 + side] = new AWARD_COUNT_SCALE();
        m_Scales[8 + side] = new AWARD_SCORE_SCALE();
        m_Scales[10 + side] = new AWARD_LEVEL_SCALE();
        m_Scales[12 + side] = new AWARD_LUCK_SCALE();
        m_Scales[14 + side] = new AWARD_TASK_SCORE_SCALE();
    }
}

// Deletes the whole subtree, each child removing its own children. The next sibling is fetched
// before the delete, as the link dies with the child. Award pointers already released are null,
// which delete ignores.
ATaskTempl::~ATaskTempl()
{
    ATaskTempl* child = m_pFirstChild;
    while (child)
    {
        ATaskTempl* next = child->m_pNextSibling;
        delete child;
        child = next;
    }
    delete m_Award_S;
    delete m_Award_F;
    for (auto* s : m_Scales)
        delete s;
}

const ATaskTempl* ATaskTempl::GetRoot() const
{
    const ATaskTempl* t = this;
    while (t->m_pParent)
        t = t->m_pParent;
    return t;
}

// Reads the fixed block first, since it holds most of the counts and flags that tell which lists
// follow and how long they are. The order of reads below is the file format; moving one shifts
// everything after it.
bool ATaskTempl::LoadFixedDataFromBinFile(TaskRecordReader& r)
{
    if (!r.Read(m_Fixed, sizeof(m_Fixed)))
        return false;
    if (GetID() == 0)
        return r.Fail("zero id");
    if (Flag(TF_HAS_EXTRA_TITLE))
    {
        m_ExtraTitle.assign(30, u'\0');
        if (!r.Read(m_ExtraTitle.data(), 60))
            return false;
    }
    uint32_t nSpans = U32(TF_TIME_SPAN_COUNT);
    // The block holds the kinds of twelve spans only; more would read kinds from other fields.
    if (nSpans > kTaskMaxTimeSpans)
        return r.Fail("time span count");
    // In the stream the start and end of a span alternate, 24 bytes each, while in memory they go
    // to two parallel arrays with the same index.
    m_TimeStart.assign(size_t(nSpans) * 24, 0);
    m_TimeEnd.assign(size_t(nSpans) * 24, 0);
    for (uint32_t i = 0; i < nSpans; i++)
        if (!r.Read(&m_TimeStart[i * 24], 24) || !r.Read(&m_TimeEnd[i * 24], 24))
            return false;
    if (!ReadBlock(r, m_ReqItems, U32(TF_REQ_ITEM_COUNT), kAwardItemSize) ||
        !ReadBlock(r, m_Rec13, U32(TF_REC13_COUNT), 13))
        return false;
    for (int i = 0; i < 3; i++)
        if (!ReadBlock(r, m_Ranges[i], U32(TF_REPU_COUNT + 4 * i), 24))
            return false;
    if (!ReadList(r, m_U16Lists[0], U32(TF_U16LIST1_COUNT)) || !ReadList(r, m_U16Lists[1], U32(TF_U16LIST2_COUNT)) ||
        !ReadList(r, m_U16Lists[2], U32(TF_U16LIST3_COUNT)))
        return false;
    // This count stands in the stream right before its list, not in the fixed block.
    uint32_t nExcl = 0;
    if (!r.ReadU32(nExcl) || !ReadList(r, m_Exclusions, nExcl))
        return false;
    if (!ReadBlock(r, m_GivenItems, U32(TF_GIVEN_ITEM_COUNT), kAwardItemSize) ||
        !ReadBlock(r, m_Rec185, U32(TF_185_COUNT), 185))
        return false;
    // The flag decides whether the list exists at all; without it nothing is read, even if the
    // count is not 0.
    if (Flag(TF_HAS_KILL_COND) && !ReadBlock(r, m_KillConds, U32(TF_KILL_COND_COUNT), 34))
        return false;
    if (!ReadBlock(r, m_Ranges20, U32(TF_RANGE20_COUNT), 20))
        return false;
    // The entry keeps eight kill counts, so more targets cannot be tracked.
    if (TargetCount() > kTaskTargetSlots)
        return r.Fail("target count");
    if (!ReadBlock(r, m_Targets, TargetCount(), 59) || !ReadList(r, m_U64Lists[0], U32(TF_U64LIST1_COUNT)) ||
        !ReadBlock(r, m_FinishItems, FinishItemCount(), kAwardItemSize))
        return false;
    if (GetMethod() == 14)
    {
        m_bHasMethod14 = true;
        if (!r.Read(m_Method14, sizeof(m_Method14)))
            return false;
    }
    else if (GetMethod() == 18)
    {
        m_bHasMethod18 = true;
        if (!r.Read(m_Method18, sizeof(m_Method18)))
            return false;
    }
    if (!ReadList(r, m_U64Lists[1], U32(TF_U64LIST2_COUNT)) || !ReadList(r, m_U32List1, U32(TF_U32LIST1_COUNT)) ||
        !ReadList(r, m_U32List2, U32(TF_U32LIST2_COUNT)) || !ReadList(r, m_U32List3, U32(TF_U32LIST3_COUNT)))
        return false;
    if (GetType() == 7)
    {
        uint32_t nEntries = 0;
        // Gives a lower bound for one entry: its words, the fixed part of its award and its list
        // count. This keeps the resize within reason before the entries are read one by one.
        if (!r.ReadU32(nEntries) || !r.Read(m_Type7Head, 21) || !r.Fits(nEntries, 24 + kAwardFixedSize + 4))
            return false;
        m_Type7Entries.resize(nEntries);
        for (auto& e : m_Type7Entries)
        {
            uint32_t k = 0;
            if (!r.Read(e.words, sizeof(e.words)) || !e.award.Load(r) || !r.ReadU32(k) || !ReadList(r, e.list, k))
                return false;
        }
        uint32_t nWeights = 0;
        if (!r.ReadU32(nWeights) || !r.ReadU32(m_Type7WeightValue) || !ReadPairs(r, m_Type7Weights, nWeights))
            return false;
    }
    if (!ReadBlock(r, m_Rec93, U32(TF_REC93_COUNT), 93) || !ReadBlock(r, m_Rec104, U32(TF_REC104_COUNT), 104) ||
        !ReadBlock(r, m_Rec56, U32(TF_REC56_COUNT), 56))
        return false;
    if (!m_Award_S->Load(r) || !m_Award_F->Load(r))
        return false;
    // Unused scales are read as well, because their bytes lie in the stream between this task's
    // data and its texts.
    for (auto* s : m_Scales)
        if (!s->Load(r))
            return false;
    // Sources of the derived time-stamp flag.
    m_Fixed[TF_ABS_DELIVER_TIME] = (U32(TF_ABS_SOURCE) != 0 || GetMethod() == 8 || Flag(TF_FACTION_ROLE)) ? 1 : 0;
    return true;
}

bool ATaskTempl::LoadName(TaskRecordReader& r)
{
    return ReadWide(r, m_Name, nullptr);
}

// Loads the first ten texts; LoadTexts2 must follow directly, as it continues with the tenth index
// at the same stream position.
bool ATaskTempl::LoadTexts1(TaskRecordReader& r)
{
    for (int i = 0; i < 10; i++)
        if (!ReadWide(r, m_Texts[i], &m_bTextPresent[i]))
            return false;
    return true;
}

bool ATaskTempl::LoadTexts2(TaskRecordReader& r)
{
    for (int i = 10; i < kTaskTextCount; i++)
        if (!ReadWide(r, m_Texts[i], &m_bTextPresent[i]))
            return false;
    return true;
}

namespace
{
bool LoadTalk(TaskRecordReader& r, TalkProc& talk)
{
    uint32_t nWindows = 0;
    // The 16 bytes are the least a window can take: id, parent id, text length and option count.
    if (!r.ReadU32(talk.id_talk) || !r.Read(talk.head, sizeof(talk.head)) || !r.ReadU32(nWindows) ||
        !r.Fits(nWindows, 16))
        return false;
    talk.windows.resize(nWindows);
    for (auto& w : talk.windows)
    {
        uint32_t nOptions = 0;
        if (!r.ReadU32(w.id) || !r.ReadU32(w.id_parent) || !ReadWide(r, w.text, nullptr) || !r.ReadU32(nOptions) ||
            !r.Fits(nOptions, sizeof(TalkOption)))
            return false;
        w.options.resize(nOptions);
        for (auto& o : w.options)
            if (!r.ReadU32(o.id) || !r.Read(o.text, sizeof(o.text)) || !r.ReadU32(o.param))
                return false;
    }
    return r.ReadU32(talk.talk_proc_type) && r.ReadU32(talk.id_path);
}
} // namespace

// Loads a task with all its sub-tasks, nLimit being the byte budget for the whole tree. On failure
// the object may be half filled, but children read so far are linked and go away with it.
bool ATaskTempl::LoadFromBinFile(AFileWrapper* pFile, size_t nLimit)
{
    if (!pFile)
        return false;
    TaskRecordReader r(pFile, nLimit);
    if (LoadFromRecord(r, 0))
        return true;
    af_LogError("ATaskTempl::LoadFromBinFile, Broken task record [%u]: it ends early or holds a count beyond its data",
                GetID());
    return false;
}

bool ATaskTempl::LoadFromRecord(TaskRecordReader& r, int depth)
{
    // The root has depth 0. The limit bounds the recursion, so a record with endless nesting
    // cannot exhaust the stack.
    if (depth >= kTaskMaxSubTaskDepth)
        return r.Fail("sub-task depth");
    if (!LoadFixedDataFromBinFile(r) || !LoadName(r) || !LoadTexts1(r) || !LoadTexts2(r))
        return false;
    for (auto& t : m_Talks)
        if (!LoadTalk(r, t))
            return false;
    // Each child needs at least its fixed block, which bounds the count before any child is
    // created.
    if (!r.ReadU32(m_nSubCount) || !r.Fits(m_nSubCount, kTaskFixedSize))
        return false;
    ATaskTempl* last = nullptr;
    for (uint32_t i = 0; i < m_nSubCount; i++)
    {
        ATaskTempl* child = new ATaskTempl();
        // The child is linked before it is loaded: its own SyncTreeIDs needs the parent and
        // previous pointers, and if loading fails the destructor can still reach it.
        child->m_pParent = this;
        child->m_pPrevSibling = last;
        if (last)
            last->m_pNextSibling = child;
        else
            m_pFirstChild = child;
        last = child;
        if (!child->LoadFromRecord(r, depth + 1) || child->U32(TF_PARENT_ID) != GetID())
        {
            SyncTreeIDs();
            return r.Fail("child");
        }
        // A child syncs its ids before its next sibling exists; record that sibling now, so
        // only the last child keeps a next-sibling id of 0.
        if (ATaskTempl* prev = child->m_pPrevSibling)
            prev->SetU32(TF_NEXT_ID, child->GetID());
    }
    SyncTreeIDs();
    return true;
}

// Rewrites the ids of the neighbours in the fixed block from the pointers, which are the
// authority. A missing neighbour gives 0. The neighbours must have read their fixed blocks before,
// or their ids would not be known yet.
void ATaskTempl::SyncTreeIDs()
{
    SetU32(TF_PARENT_ID, m_pParent ? m_pParent->GetID() : 0);
    SetU32(TF_PREV_ID, m_pPrevSibling ? m_pPrevSibling->GetID() : 0);
    SetU32(TF_NEXT_ID, m_pNextSibling ? m_pNextSibling->GetID() : 0);
    if (m_pFirstChild)
    {
        SetU32(TF_CHILD_ID, m_pFirstChild->GetID());
        // A task with sub-tasks has no method of its own, whatever the record said.
        SetU32(TF_METHOD, 0);
    }
    else
        SetU32(TF_CHILD_ID, 0);
}

// Adds the depth of the sub-tasks to that of each node, children first. Call it once on the root
// of a loaded tree: it adds to m_uDepth in place, so a second call would count the children again.
void ATaskTempl::SumSubTaskDepth()
{
    if (!m_pFirstChild)
        return;
    // With any of these flags only the deepest child counts, otherwise all are added up. For a
    // node of depth 1 with children of 2 and 3, that gives 1 + 3 = 4 or 1 + 5 = 6.
    bool byMax = Flag(TF_ONE_CHILD) || Flag(TF_CHILD_MODE_A) || Flag(TF_CHILD_BY_CHOICE);
    unsigned result = 0;
    for (ATaskTempl* c = m_pFirstChild; c; c = c->m_pNextSibling)
    {
        c->SumSubTaskDepth();
        result = byMax ? std::max<unsigned>(result, c->m_uDepth) : result + c->m_uDepth;
    }
    // Saturates: a wrapped counter would let a deep tree take fewer slots than it fills.
    m_uDepth = static_cast<uint8_t>(std::min<unsigned>(255, m_uDepth + result));
}

void ATaskTempl::ReleaseOwnedObjects()
{
    // The objects to keep are looked up before anything is deleted, since NeedAwardData reads the
    // very pointers that are cleared below.
    AWARD_DATA_INTERFACE* keepS = NeedAwardData(this, true);
    AWARD_DATA_INTERFACE* keepF = NeedAwardData(this, false);
    if (m_Award_F != keepF)
    {
        delete m_Award_F;
        // Null marks the object as gone, so neither the destructor nor a repeated call deletes it
        // twice.
        m_Award_F = nullptr;
    }
    for (int i = 0; i < 16; i++)
    {
        // Even slots belong to success and odd ones to failure, as in the constructor. For a plain
        // kind the kept object is not a scale, so all the scales on that side are freed.
        AWARD_DATA_INTERFACE* keep = (i % 2 == 0) ? keepS : keepF;
        if (m_Scales[i] && m_Scales[i] != keep)
        {
            delete m_Scales[i];
            m_Scales[i] = nullptr;
        }
    }
    for (ATaskTempl* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->ReleaseOwnedObjects();
}
