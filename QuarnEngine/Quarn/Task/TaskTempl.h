#pragma once
// Task templates: the static description of one quest as it is stored in the task pack
// (a packed fixed block, variable arrays, award objects, texts, dialogues, sub-tasks), and
// the award records and scales that say what a finished task gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class AFileWrapper;
class TaskInterface;
struct ActiveTaskEntry;

// Checked reads over a record: every read must deliver all its bytes, and a count is only
// accepted when its items fit in what is left, so a truncated record fails instead of
// loading zeros and a forged count cannot ask for more memory than the record holds.
class TaskRecordReader
{
public:
    TaskRecordReader(AFileWrapper* pFile, size_t nLimit) : m_pFile(pFile), m_nRemain(nLimit) {}

    bool Read(void* p, size_t n);
    bool ReadU32(uint32_t& v) { return Read(&v, 4); }
    bool Fits(uint64_t count, uint64_t size);
    bool Fail(const char* szWhat);
    bool Ok() const { return m_bOk; }
    size_t Remain() const { return m_nRemain; }

private:
    AFileWrapper* m_pFile;
    size_t m_nRemain;
    bool m_bOk = true;
};

// Little-endian field access into packed blocks (fields lie at odd offsets).
inline uint32_t TaskU32(const unsigned char* p, size_t off)
{
    uint32_t v;
    std::memcpy(&v, p + off, 4);
    return v;
}
inline int32_t TaskI32(const unsigned char* p, size_t off) { return static_cast<int32_t>(TaskU32(p, off)); }
inline uint16_t TaskU16(const unsigned char* p, size_t off)
{
    uint16_t v;
    std::memcpy(&v, p + off, 2);
    return v;
}
inline float TaskF32(const unsigned char* p, size_t off)
{
    float v;
    std::memcpy(&v, p + off, 4);
    return v;
}
inline void TaskSetU32(unsigned char* p, size_t off, uint32_t v) { std::memcpy(p + off, &v, 4); }
inline void TaskSetU16(unsigned char* p, size_t off, uint16_t v) { std::memcpy(p + off, &v, 2); }

enum
{
    kTaskFixedSize = 2773,
    kAwardFixedSize = 592,
    kAwardItemSize = 53,
    kAwardListItemSize = 16,
    kAwardMaxItems = 32,
    kTaskTargetSlots = 8,
    kTaskMaxTimeSpans = 12,
    kTaskMaxSubTaskDepth = 32,
    kTaskDialogCount = 8,
    kTaskTextCount = 15,
    kTaskMaxTextUnits = 1 << 20,
};

// Fixed-block offsets read by name across the task system.
enum TaskFixedOffset : size_t
{
    TF_ID = 0,
    TF_NAME = 4,
    TF_HAS_EXTRA_TITLE = 64,
    TF_TYPE = 65,
    TF_KIND = 69,
    TF_QUALITY = 73,
    TF_ICON = 77,
    TF_TIME_LIMIT = 97,
    TF_SHOW_LEFT_TIME = 101,
    TF_ABS_DELIVER_TIME = 102,
    TF_TIME_SPAN_COUNT = 103,
    TF_TIME_SPAN_KIND = 107,
    TF_ACCEPT_PERIOD = 119,
    TF_ACCEPT_INTERVAL = 123,
    TF_NO_WAIT_QUERY = 129,
    TF_QUOTA = 130,
    TF_CHILD_MODE_A = 131,
    TF_CHILD_BY_CHOICE = 132,
    TF_ONE_CHILD = 133,
    TF_FAIL_PARENT = 134,
    TF_FINISH_PARENT = 135,
    TF_CAN_GIVEUP = 136,
    TF_REPEAT_AFTER_SUCCESS = 137,
    TF_REPEAT_AFTER_FAILURE = 138,
    TF_RECORD_FINISHED = 140,
    TF_ABS_SOURCE = 142,
    TF_185_COUNT = 268,
    TF_AWARD_NOTICE = 285,
    TF_CG_ON_DELIVER = 289,
    TF_AUTO_DELIVER = 301,
    TF_FLAG302 = 302,
    TF_MANUAL_DELIVER = 303,
    TF_LEVEL_FROM_PLAYER = 321,
    TF_ROOT_LEVEL = 317,
    TF_SHOW_PROMPT = 322,
    TF_POP_RECEIVE_PROMPT = 323,
    TF_KEY = 324,
    TF_DELIVER_NPC = 325,
    TF_AWARD_NPC = 329,
    TF_PROGRESS_RESET = 333,
    TF_U32LIST1_COUNT = 337,
    TF_FINISH_RESET = 341,
    TF_AT_NPC = 342,
    TF_AUTO_PROCESS = 345,
    TF_SHOW_RECEIVE_PANEL = 346,
    TF_SHOW_FINISH_PANEL = 347,
    TF_AUTO_GOTO_PERFORM = 348,
    TF_AUTO_GOTO_FINISH = 349,
    TF_HIDE_IN_LIST = 350,
    TF_FORBID_ON_CHARIOT = 353,
    TF_FORBID_HAS_CHARIOT = 354,
    TF_EMPTY_BACKPACK = 355,
    TF_TEAM_TASK = 367,
    TF_FACTION_ROLE = 369,
    TF_HIDDEN = 370,
    TF_DELIVER_LIMIT = 373,
    TF_PERIOD_DAY = 387,
    TF_PERIOD_HOUR = 391,
    TF_PERIOD_MINUTE = 395,
    TF_PERIOD_WEEKDAY = 399,
    TF_PERIOD_KIND = 403,
    TF_SHOW_AWARD_CONTENT = 407,
    TF_ITEM_INDEX = 665,
    TF_COUNTRY = 745,
    TF_LEVEL_EXEMPT = 751,
    TF_NATION_MODE0 = 756,
    TF_MIN_LEVEL = 772,
    TF_MAX_LEVEL = 776,
    TF_REQ_ITEM_COUNT = 789,
    TF_GIVEN_ITEM_COUNT = 796,
    TF_U16LIST1_COUNT = 800,
    TF_U16LIST2_COUNT = 804,
    TF_U16LIST3_COUNT = 809,
    TF_REC13_COUNT = 821,
    TF_REPU_COUNT = 829,
    TF_CORPS_REPU_COUNT = 833,
    TF_REPU3_COUNT = 837,
    TF_GENDER = 1346,
    TF_PREMISE_SPOUSE = 1873,
    TF_HAS_KILL_COND = 2277,
    TF_KILL_COND_COUNT = 2313,
    TF_RANGE20_COUNT = 2320,
    TF_METHOD = 2349,
    TF_PARENT_AWARD_MODE = 2353,
    TF_FINISH_MIN_LEVEL = 2357,
    TF_FINISH_ON_IDLE = 2361,
    TF_IDLE_TIME = 2362,
    TF_IDLE_COST = 2366,
    TF_TARGET_COUNT = 2379,
    TF_U64LIST1_COUNT = 2401,
    TF_FINISH_ITEM_COUNT = 2405,
    TF_U64LIST2_COUNT = 2418,
    TF_U32LIST2_COUNT = 2422,
    TF_U32LIST3_COUNT = 2426,
    TF_METHOD3_WORD = 2430,
    TF_METHOD8_KEY = 2434,
    TF_MARK_A = 2442,
    TF_MARK_B = 2446,
    TF_REC93_COUNT = 2462,
    TF_REC104_COUNT = 2487,
    TF_REC56_COUNT = 2495,
    TF_SUCCESS_AWARD_KIND = 2725,
    TF_FAILURE_AWARD_KIND = 2729,
    TF_PARENT_ID = 2737,
    TF_PREV_ID = 2741,
    TF_NEXT_ID = 2745,
    TF_CHILD_ID = 2749,
    TF_PREMISE_TASK = 2753,
    TF_PREMISE_LEVEL = 2757,
};

// The 592-byte fixed block of an award.
enum AwardFixedOffset : size_t
{
    AW_BIND_MONEY = 0,
    AW_TRADE_MONEY = 4,
    AW_EXP = 16,
    AW_PROF_EXP = 20,
    AW_CG_ID = 36,
    AW_NEW_TASK = 48,  // a task the award delivers
    AW_STORE_MARK = 61,
    AW_FACTION_MONEY = 80,
    AW_FACTION_CONTRIB = 84,
    AW_FACTION_AUCTION = 88,
    AW_LIST1_COUNT = 551,
    AW_LIST2_COUNT = 555,
    AW_ITEM_PACK = 559,
    AW_CAND_COUNT = 563,
    AW_REPU_COUNT = 567,
    AW_LIST24B_COUNT = 571,
    AW_LIST24C_COUNT = 575,
    AW_U16_COUNT = 579,
};

struct AwardCandidateList
{
    uint8_t bRandom = 0;  // the u8 of the record: the group picks at random
    uint32_t ulValue = 0;
    std::vector<unsigned char> items;  // 53-byte award items
    uint32_t ItemCount() const { return static_cast<uint32_t>(items.size() / kAwardItemSize); }
    const unsigned char* Item(uint32_t i) const { return items.data() + size_t(i) * kAwardItemSize; }
};

class AWARD_DATA_INTERFACE
{
public:
    virtual bool HasAward() const = 0;
    virtual ~AWARD_DATA_INTERFACE() = default;
};

class AWARD_DATA : public AWARD_DATA_INTERFACE
{
public:
    AWARD_DATA() { std::memset(m_Fixed, 0, sizeof(m_Fixed)); }
    AWARD_DATA(const AWARD_DATA& o) = default;
    AWARD_DATA& operator=(const AWARD_DATA& o) = default;

    bool HasAward() const override;
    bool Load(TaskRecordReader& r);
    // Empties the owned arrays (the fixed block stays as it is).
    void ClearArrays();

    uint32_t U32(size_t off) const { return TaskU32(m_Fixed, off); }

    unsigned char m_Fixed[kAwardFixedSize];
    std::vector<unsigned char> m_List1;  // 16-byte items, at most 32
    std::vector<unsigned char> m_List2;
    std::vector<AwardCandidateList> m_Candidates;
    std::vector<unsigned char> m_Lists24[3];
    std::vector<uint16_t> m_U16List;
    std::vector<std::pair<uint32_t, float>> m_Pairs;
};

// The scales that choose one of several awards by a measured value. Every scale begins
// with a count of alternatives bounded by its capacity, then its thresholds or ranges.
class AWARD_SCALE : public AWARD_DATA_INTERFACE
{
public:
    AWARD_SCALE(uint32_t capacity, size_t paramSize) : m_nCapacity(capacity), m_nParamSize(paramSize)
    {
        std::memset(m_Params, 0, sizeof(m_Params));
    }
    bool HasAward() const override;
    bool Load(TaskRecordReader& r);

    uint32_t m_ulCount = 0;
    uint32_t m_nCapacity;
    size_t m_nParamSize;
    unsigned char m_Params[1032];
    std::vector<AWARD_DATA> m_Awards;
};

struct AWARD_RATIO_SCALE : AWARD_SCALE
{
    AWARD_RATIO_SCALE() : AWARD_SCALE(5, 20) {}
    float Ratio(uint32_t i) const { return TaskF32(m_Params, 4 * i); }
};
struct AWARD_ITEMS_SCALE : AWARD_SCALE
{
    AWARD_ITEMS_SCALE() : AWARD_SCALE(5, 24) {}
    uint32_t ItemId() const { return TaskU32(m_Params, 0); }
    uint32_t Count(uint32_t i) const { return TaskU32(m_Params, 4 + 4 * i); }
};
struct AWARD_COUNT_SCALE : AWARD_SCALE
{
    AWARD_COUNT_SCALE() : AWARD_SCALE(256, 1024) {}
    uint32_t Count(uint32_t i) const { return TaskU32(m_Params, 4 * i); }
};
struct AWARD_RANGE_SCALE : AWARD_SCALE
{
    AWARD_RANGE_SCALE(uint32_t capacity) : AWARD_SCALE(capacity, 8 * capacity) {}
    int32_t Min(uint32_t i) const { return TaskI32(m_Params, 8 * i); }
    int32_t Max(uint32_t i) const { return TaskI32(m_Params, 8 * i + 4); }
};
struct AWARD_SCORE_SCALE : AWARD_RANGE_SCALE
{
    AWARD_SCORE_SCALE() : AWARD_RANGE_SCALE(10) {}
};
struct AWARD_LEVEL_SCALE : AWARD_RANGE_SCALE
{
    AWARD_LEVEL_SCALE() : AWARD_RANGE_SCALE(20) {}
};
struct AWARD_LUCK_SCALE : AWARD_RANGE_SCALE
{
    AWARD_LUCK_SCALE() : AWARD_RANGE_SCALE(10) {}
};
struct AWARD_TASK_SCORE_SCALE : AWARD_SCALE
{
    AWARD_TASK_SCORE_SCALE() : AWARD_SCALE(10, 88) {}
    uint32_t Mode() const { return TaskU32(m_Params, 0); }
    uint32_t StateId() const { return TaskU32(m_Params, 4); }
    float Min(uint32_t i) const { return TaskF32(m_Params, 8 + 8 * i); }
    float Max(uint32_t i) const { return TaskF32(m_Params, 12 + 8 * i); }
};

struct TalkOption
{
    uint32_t id = 0;
    char16_t text[64] = {};
    uint32_t param = 0;
};

struct TalkWindow
{
    uint32_t id = 0;
    uint32_t id_parent = 0;
    std::u16string text;
    std::vector<TalkOption> options;
};

struct TalkProc
{
    unsigned char head[128] = {};
    uint32_t id_talk = 0;
    std::vector<TalkWindow> windows;
    uint32_t talk_proc_type = 0;
    uint32_t id_path = 0;
};

struct TaskType7Entry
{
    uint32_t words[6] = {};
    AWARD_DATA award;
    std::vector<uint32_t> list;
};

class ATaskTemplFixedData
{
public:
    ATaskTemplFixedData() { std::memset(m_Fixed, 0, sizeof(m_Fixed)); }

    uint32_t U32(size_t off) const { return TaskU32(m_Fixed, off); }
    int32_t I32(size_t off) const { return TaskI32(m_Fixed, off); }
    uint16_t U16(size_t off) const { return TaskU16(m_Fixed, off); }
    float F32(size_t off) const { return TaskF32(m_Fixed, off); }
    uint8_t U8(size_t off) const { return m_Fixed[off]; }
    bool Flag(size_t off) const { return m_Fixed[off] != 0; }
    void SetU32(size_t off, uint32_t v) { TaskSetU32(m_Fixed, off, v); }

    uint32_t GetID() const { return U32(TF_ID); }
    uint32_t GetType() const { return U32(TF_TYPE); }
    uint32_t GetMethod() const { return U32(TF_METHOD); }

    unsigned char m_Fixed[kTaskFixedSize];
};

// One task template with its owned arrays and its sub-task tree.
class ATaskTempl : public ATaskTemplFixedData
{
public:
    ATaskTempl();
    virtual ~ATaskTempl();
    ATaskTempl(const ATaskTempl&) = delete;
    ATaskTempl& operator=(const ATaskTempl&) = delete;

    // Reads a whole record (fixed part, name, texts, dialogues, sub-tasks). False when any
    // read comes up short, a count does not fit, or a child does not belong to this task.
    bool LoadFromBinFile(AFileWrapper* pFile, size_t nLimit = SIZE_MAX);
    bool LoadFromRecord(TaskRecordReader& r, int depth);
    bool LoadFixedDataFromBinFile(TaskRecordReader& r);
    bool LoadName(TaskRecordReader& r);
    bool LoadTexts1(TaskRecordReader& r);
    bool LoadTexts2(TaskRecordReader& r);

    void SumSubTaskDepth();
    void SyncTreeIDs();
    void ReleaseOwnedObjects();

    const std::u16string* GetText(int i) const { return m_bTextPresent[i] ? &m_Texts[i] : nullptr; }
    const std::u16string* GetSeriesName() const { return GetText(0); }
    const std::u16string* GetNameSubfix() const { return GetText(1); }
    const std::u16string* GetDescription() const { return GetText(2); }
    const std::u16string* GetAcceptDescription() const { return GetText(3); }
    const std::u16string* GetFinishDescription() const { return GetText(4); }
    const std::u16string* GetTargetInfo() const { return GetText(10); }
    const std::u16string* GetFinishInfo() const { return GetText(11); }

    const ATaskTempl* GetRoot() const;
    bool IsHidden() const { return Flag(TF_HIDDEN); }
    uint32_t TargetCount() const { return U32(TF_TARGET_COUNT); }
    const unsigned char* Target(uint32_t i) const { return m_Targets.data() + size_t(i) * 59; }
    uint32_t FinishItemCount() const { return U32(TF_FINISH_ITEM_COUNT); }
    const unsigned char* FinishItem(uint32_t i) const { return m_FinishItems.data() + size_t(i) * kAwardItemSize; }
    const unsigned char* RequiredItem(uint32_t i) const { return m_ReqItems.data() + size_t(i) * kAwardItemSize; }
    const unsigned char* GivenItem(uint32_t i) const { return m_GivenItems.data() + size_t(i) * kAwardItemSize; }

    std::u16string m_ExtraTitle;
    std::vector<unsigned char> m_TimeStart;  // 24-byte time records
    std::vector<unsigned char> m_TimeEnd;
    std::vector<unsigned char> m_ReqItems;
    std::vector<unsigned char> m_GivenItems;
    std::vector<unsigned char> m_Rec185;
    std::vector<uint32_t> m_U32List1;
    std::vector<TaskType7Entry> m_Type7Entries;
    unsigned char m_Type7Head[21] = {};
    uint32_t m_Type7WeightValue = 0;
    std::vector<std::pair<uint32_t, float>> m_Type7Weights;
    std::vector<uint16_t> m_U16Lists[3];
    std::vector<unsigned char> m_Rec13;
    std::vector<unsigned char> m_Ranges[3];  // reputation, corps reputation, third
    std::vector<unsigned char> m_KillConds;
    std::vector<unsigned char> m_Targets;
    std::vector<unsigned char> m_FinishItems;
    unsigned char m_Method14[1100] = {};
    unsigned char m_Method18[64] = {};
    bool m_bHasMethod14 = false;
    bool m_bHasMethod18 = false;
    std::vector<uint64_t> m_U64Lists[2];
    std::vector<uint32_t> m_U32List2;
    std::vector<uint32_t> m_U32List3;
    std::vector<unsigned char> m_Ranges20;
    std::vector<unsigned char> m_Rec93;
    std::vector<unsigned char> m_Rec104;
    std::vector<unsigned char> m_Rec56;

    // Success and failure AWARD_DATA, then the scale pairs (success first): ratio, items,
    // count, alive NPC, score, level, luck, task score.
    AWARD_DATA* m_Award_S = nullptr;
    AWARD_DATA* m_Award_F = nullptr;
    AWARD_SCALE* m_Scales[16] = {};

    std::u16string m_Name;
    std::u16string m_Texts[kTaskTextCount];
    bool m_bTextPresent[kTaskTextCount] = {};

    ATaskTempl* m_pParent = nullptr;
    ATaskTempl* m_pPrevSibling = nullptr;
    ATaskTempl* m_pNextSibling = nullptr;
    ATaskTempl* m_pFirstChild = nullptr;

    uint8_t m_uDepth = 1;
    uint32_t m_nSubCount = 0;
    uint32_t m_ulStorageValue = 0;
    std::vector<int32_t> m_Exclusions;
    TalkProc m_Talks[kTaskDialogCount];
};

// The award object a template's award kind uses for one side, null for an unknown kind.
AWARD_DATA_INTERFACE* NeedAwardData(const ATaskTempl* pTempl, bool bSuccess);

// Chooses the award a task's completion gives (see the award kinds) and writes its key.
void CalcAwardData(const ATaskTempl* pTempl, TaskInterface* pTask, AWARD_DATA* pOut, const ActiveTaskEntry* pEntry,
                   uint32_t ulStart, uint32_t ulNow, bool bCountFlag, std::string* pKey);

// The award block of a server award notice decoded into its 800-byte record.
struct TaskServerAward
{
    uint32_t values[4];
    struct List
    {
        uint32_t n;
        uint32_t ids[kAwardMaxItems];
        uint32_t counts[kAwardMaxItems];
    } lists[3];
    unsigned char pad[800 - 16 - 3 * (4 + 8 * kAwardMaxItems)];
};
static_assert(sizeof(TaskServerAward) == 800, "server award record is 800 bytes");

// False for a block that ends early or names a list of more than 32 entries.
bool get_award(const unsigned char* pData, size_t nLength, uint32_t ulFlags, TaskServerAward* pOut);

// Whether an award item applies to a player of that occupation, level and gender.
bool AwardItemApplies(const unsigned char* pItem, uint32_t occupation, uint32_t occupationLevel, uint32_t gender);

// Orders and filters the second item list of an award for the player (award views).
void FilterAwardItemList(AWARD_DATA& award, TaskInterface* pTask);
