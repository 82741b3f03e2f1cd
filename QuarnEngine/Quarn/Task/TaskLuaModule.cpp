/*
 * Exposes the task system to Lua as the module "task". Each registered function runs through
 * Wrapped, which calls it and then lets FinishCall turn a pending script error into a Lua error.
 * The functions convert their arguments, look up the active entry or the template through the two
 * singletons, and push plain values or tables; requests that change state are mostly handed on as
 * notifications. Storage records arrive as Base64 text and are decoded before the store sees them.
 * Tables pushed here are fresh copies, so a script cannot alter task data through them.
 */
#include "QuarnEngine/Quarn/Task/TaskLuaModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The Lua headers declare C functions without C++ guards of their own, so the linkage has to be
// given here.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

// ---------------------------------------------------------------------------------------
// Text routines

static const char kBase64AltAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";

// Fills the reverse table: a symbol's position in the alphabet, or 255 for a character outside it.
// This alphabet ends in '+' and '-', so '-' decodes to 63 and '/' is refused.
void Base64Alt_BuildDecodeTable(unsigned char table[256])
{
    std::memset(table, 255, 256);
    for (int i = 0; i < 64; i++)
        table[static_cast<unsigned char>(kBase64AltAlphabet[i])] = static_cast<unsigned char>(i);
    // The padding sign gets 0 rather than 255, so Base64Alt_IsValid accepts it; where it may stand
    // is checked by the decoder.
    table[static_cast<unsigned char>('=')] = 0;
}

bool Base64Alt_IsValid(const unsigned char table[256], unsigned char c)
{
    return table[c] != 255;
}

// Refuses text that is not whole groups of the alphabet, and leaves the padding out of the
// bytes and the count it answers, so a caller never takes pad zeros or unread bytes for data.
int Base64Alt_Decode(const unsigned char table[256], const char* text, size_t length, unsigned char* out)
{
    // The upper limit keeps the byte count well inside an int. Empty text passes and decodes to 0
    // bytes.
    if (!text || length % 4 != 0 || length > (1u << 28))
        return -1;
    // Counts up to three signs, one more than is legal, so that "A===" can be told from "AA==" and
    // refused.
    size_t pad = 0;
    while (pad < length && pad < 3 && text[length - 1 - pad] == '=')
        pad++;
    if (pad > 2)
        return -1;
    size_t n = 0;
    for (size_t g = 0; g < length; g += 4)
    {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; k++)
        {
            unsigned char c = static_cast<unsigned char>(text[g + k]);
            bool isPad = c == '=';
            // Padding is legal only in the trailing positions counted above, so "A=BC" fails here.
            if (isPad ? (g + k < length - pad) : !Base64Alt_IsValid(table, c))
                return -1;
            // Four symbols of 6 bits each make the 24 bits that are split into three bytes below.
            v = (v << 6) | (isPad ? 0u : table[c]);
        }
        unsigned char bytes[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v)};
        // The last group gives up one byte per padding sign: "QUI=" yields the two bytes of "AB".
        size_t take = (g + 4 == length) ? 3 - pad : 3;
        for (size_t k = 0; k < take; k++)
            out[n++] = bytes[k];
    }
    // A zero follows the data without being counted, so out needs room for length / 4 * 3 + 1
    // bytes.
    out[n] = 0;
    return static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------
// Module helpers

namespace
{
TaskInterface* Task()
{
    return TaskInterface::GetInstance();
}
ATaskTemplStore* TaskTemplStore()
{
    return ATaskTemplStore::GetInstance();
}

// Converts without undefined behaviour: NaN and values beyond the 64-bit range become 0. The step
// through int64 keeps the low 32 bits, so 4294967295 becomes -1 and turns back into 4294967295
// when ArgTask casts it to unsigned.
int32_t LuaNumberToInt32(double v)
{
    if (!(v > -9.2e18 && v < 9.2e18))
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(v));
}

// Lenient reading: a missing or non-numeric argument counts as 0, while a string such as "12" is
// accepted, as lua_isnumber allows it.
int ArgInt(lua_State* L, int i)
{
    return lua_isnumber(L, i) ? LuaNumberToInt32(lua_tonumber(L, i)) : 0;
}

// Strict reading: luaL_checknumber raises a Lua error and does not return. That jump can skip C++
// destructors, so call this before creating strings, vectors or views.
int ArgStrict(lua_State* L, int i)
{
    return LuaNumberToInt32(luaL_checknumber(L, i));
}

// Goes through the signed conversion, which preserves ids above 2147483647 bit for bit.
uint32_t ArgTask(lua_State* L, int i)
{
    return static_cast<uint32_t>(ArgInt(L, i));
}

uint32_t ArgTaskStrict(lua_State* L, int i)
{
    return static_cast<uint32_t>(ArgStrict(L, i));
}

// Pushes UTF-8, cut at the first zero unit. A null pointer gives an empty string, so the field is
// present in the table either way.
void PushText(lua_State* L, const std::u16string* s)
{
    std::string out;
    if (s)
    {
        const char16_t* b = s->data();
        const char16_t* e = b + s->size();
        const char16_t* z = std::find(b, e, u'\0');
        Utf16ToUtf8Append(b, z, out);
    }
    lua_pushlstring(L, out.data(), out.size());
}

// Reads a fixed-size text buffer that ends at a zero unit or, if it is full, at max; a terminator
// is not required.
void PushUnits(lua_State* L, const char16_t* p, size_t max)
{
    std::u16string s(p, std::find(p, p + max, u'\0'));
    PushText(L, &s);
}

// Expects the target table on top of the stack and leaves it there. lua_Integer may be only 32
// bits wide, so a full unsigned value belongs in SetNumber.
void SetInt(lua_State* L, const char* key, int64_t v)
{
    lua_pushinteger(L, static_cast<lua_Integer>(v));
    lua_setfield(L, -2, key);
}
// A double holds every 32-bit unsigned value exactly, which is why many ids and raw fields go this
// way.
void SetNumber(lua_State* L, const char* key, double v)
{
    lua_pushnumber(L, v);
    lua_setfield(L, -2, key);
}
void SetBool(lua_State* L, const char* key, bool v)
{
    lua_pushboolean(L, v);
    lua_setfield(L, -2, key);
}
void SetText(lua_State* L, const char* key, const std::u16string* s)
{
    PushText(L, s);
    lua_setfield(L, -2, key);
}

// Writes a Lua array, counted from 1, in the order of the list. The pointers must not be null.
void PushIdArray(lua_State* L, const std::vector<ATaskTempl*>& list)
{
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); i++)
    {
        lua_pushinteger(L, static_cast<lua_Integer>(list[i]->GetID()));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// Builds the nested dialogue table: windows inside the talk, options inside each window. Every
// lua_rawseti or lua_setfield pops the finished inner table, which brings the outer one back to
// the top.
void PushTalk(lua_State* L, const TalkProc& talk)
{
    lua_newtable(L);
    SetNumber(L, "id_talk", talk.id_talk);
    SetInt(L, "num_window", static_cast<int64_t>(talk.windows.size()));
    lua_createtable(L, static_cast<int>(talk.windows.size()), 0);
    for (size_t w = 0; w < talk.windows.size(); w++)
    {
        const TalkWindow& win = talk.windows[w];
        lua_newtable(L);
        SetNumber(L, "id", win.id);
        SetNumber(L, "id_parent", win.id_parent);
        // This length counts UTF-16 units, not the bytes of the UTF-8 string that the script
        // receives in talk_text.
        SetInt(L, "talk_text_len", static_cast<int64_t>(win.text.size()));
        SetText(L, "talk_text", &win.text);
        SetInt(L, "num_option", static_cast<int64_t>(win.options.size()));
        lua_createtable(L, static_cast<int>(win.options.size()), 0);
        for (size_t o = 0; o < win.options.size(); o++)
        {
            lua_newtable(L);
            SetNumber(L, "id", win.options[o].id);
            PushUnits(L, win.options[o].text, 64);
            lua_setfield(L, -2, "text");
            SetNumber(L, "param", win.options[o].param);
            lua_rawseti(L, -2, static_cast<int>(o + 1));
        }
        lua_setfield(L, -2, "options");
        lua_rawseti(L, -2, static_cast<int>(w + 1));
    }
    lua_setfield(L, -2, "windows");
    // The key contains the cast text literally, so scripts have to index the table with exactly
    // this string.
    SetInt(L, "(int)talk_proc_type", talk.talk_proc_type);
    SetNumber(L, "id_path", talk.id_path);
}

// A talk without windows and with id 0 counts as absent. Storing the nil under a key leaves that
// key out of the table.
void PushTalkOrNil(lua_State* L, const TalkProc& talk)
{
    if (talk.windows.empty() && talk.id_talk == 0)
        lua_pushnil(L);
    else
        PushTalk(L, talk);
}

// Carries one award to PushAward together with the label of the rule that picked it. A
// default-made view stands for "no award".
struct AwardView
{
    AWARD_DATA award;
    std::string label;
    bool filled = false;
};

// Turns a view into a table of fixed shape: three item groups with four items each and four
// reputation rows, whatever the award holds. Scripts can index without testing, and should take
// the real amounts from the count fields.
void PushAward(lua_State* L, const AwardView& v)
{
    const AWARD_DATA& a = v.award;
    lua_newtable(L);
    lua_pushlstring(L, v.label.data(), v.label.size());
    lua_setfield(L, -2, "whichAward");
    SetInt(L, "bindMoney", a.U32(AW_BIND_MONEY));
    SetInt(L, "tradeMoney", a.U32(AW_TRADE_MONEY));
    SetInt(L, "exp", a.U32(AW_EXP));
    SetInt(L, "profExp", a.U32(AW_PROF_EXP));
    // Real totals, which may be larger than the number of rows written below. A reputation record
    // takes 24 bytes, so 72 bytes count as 3.
    SetInt(L, "canItemNum", static_cast<int64_t>(a.m_Candidates.size()));
    SetInt(L, "repuCount", static_cast<int64_t>(a.m_Lists24[0].size() / 24));
    SetInt(L, "factionMoney", a.U32(AW_FACTION_MONEY));
    SetInt(L, "factionContribution", a.U32(AW_FACTION_CONTRIB));
    SetInt(L, "factionAuctionPoint", a.U32(AW_FACTION_AUCTION));
    SetNumber(L, "ulCgID", a.U32(AW_CG_ID));
    lua_createtable(L, 3, 0);
    for (int g = 0; g < 3; g++)
    {
        // A group the award lacks is null and comes out as count 0 with four zero items.
        const AwardCandidateList* group = size_t(g) < a.m_Candidates.size() ? &a.m_Candidates[g] : nullptr;
        lua_newtable(L);
        SetInt(L, "awardItemNum", group ? group->ItemCount() : 0);
        lua_createtable(L, 4, 0);
        for (uint32_t i = 0; i < 4; i++)
        {
            // Items past the end of the group read from this zero block, so the field reads below
            // need no separate case.
            static const unsigned char kZero[kAwardItemSize] = {};
            const unsigned char* item = (group && i < group->ItemCount()) ? group->Item(i) : kZero;
            lua_newtable(L);
            SetInt(L, "tid", TaskU32(item, 0));
            SetInt(L, "count", TaskU32(item, 4));
            SetInt(L, "period", TaskU32(item, 13));
            SetBool(L, "bind", item[12] != 0);
            SetNumber(L, "produceTemplate", TaskU32(item, 33));
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, "award_itemArr");
        lua_rawseti(L, -2, g + 1);
    }
    lua_setfield(L, -2, "canItem");
    lua_createtable(L, 4, 0);
    for (uint32_t i = 0; i < 4; i++)
    {
        unsigned char r[24] = {};
        // A row is copied only if all of its 24 bytes exist: row 1 needs at least 48 bytes in the
        // list. Otherwise it stays zero.
        if (size_t(i + 1) * 24 <= a.m_Lists24[0].size())
            std::memcpy(r, a.m_Lists24[0].data() + size_t(i) * 24, 24);
        lua_newtable(L);
        SetNumber(L, "id", TaskI32(r, 0));
        SetNumber(L, "mode", TaskI32(r, 4));
        SetNumber(L, "min_val", TaskI32(r, 8));
        SetNumber(L, "max_val", TaskI32(r, 12));
        SetNumber(L, "value", TaskI32(r, 16));
        SetNumber(L, "limit_val", TaskI32(r, 20));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "repuData");
}

// Copies the base award into the view, multiplies its amounts by n and applies the
// level factors and the occupation filters.
void ScaleAwardView(AwardView& view, uint32_t n, const AWARD_DATA& base, const std::string& label,
                    const ATaskTempl* t)
{
    // The base is copied first and all changes are made on the copy, so the award stored in the
    // template keeps its original amounts.
    TaskInterface* p = Task();
    view.award = base;
    view.label = label.substr(0, 32);
    view.filled = true;
    AWARD_DATA& a = view.award;
    // These are byte offsets of 32-bit amounts in the fixed block.
    for (size_t off : {0, 4, 8, 16, 20, 24, 28})
        TaskSetU32(a.m_Fixed, off, static_cast<uint32_t>(uint64_t(a.U32(off)) * n));
    // Each entry is the offset of a factor id, paired by index with the amounts it scales. A pair
    // of equal offsets means a single target: the first factor covers the amounts at 0 and 4, the
    // others one each.
    static const size_t kFactorIds[] = {485, 491, 496, 502};
    static const size_t kTargets[][2] = {{0, 4}, {16, 16}, {20, 20}, {24, 24}};
    int level = TaskLevel(t, p);
    for (int f = 0; f < 4; f++)
    {
        uint32_t id = a.U32(kFactorIds[f]);
        if (!id)
            continue;
        float factor = p->GetTaskExpFactorByLevel(id, level);
        // Written as a negated comparison so that NaN is skipped along with negative factors.
        if (!(factor >= 0.0f))
            continue;
        for (size_t off : {kTargets[f][0], kTargets[f][1]})
        {
            // Rounds down, so 101 at factor 1.5 gives 151. Results past the 32-bit range stop at
            // 0xFFFFFFFF, as converting such a double directly would be undefined.
            double v = std::floor(double(a.U32(off)) * factor);
            TaskSetU32(a.m_Fixed, off, v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v));
            // Without this break a single target would be scaled twice: 100 at factor 2 would end
            // as 400.
            if (kTargets[f][0] == kTargets[f][1])
                break;
        }
    }
    int occupation = p->GetPlayerOccupation();
    std::vector<unsigned char> kept;
    // Records take 16 bytes. Byte 12 is 0 for any occupation, otherwise the occupation plus one,
    // so a player of occupation 3 keeps records marked 0 or 4. Records with id 0 are dropped.
    for (size_t i = 0; i + 16 <= a.m_List1.size(); i += 16)
    {
        const unsigned char* item = a.m_List1.data() + i;
        if (TaskU32(item, 0) && (item[12] == 0 || item[12] == static_cast<uint32_t>(occupation + 1)))
            kept.insert(kept.end(), item, item + 16);
    }
    a.m_List1 = kept;
    // The count in the fixed block has to follow the shortened list.
    TaskSetU32(a.m_Fixed, AW_LIST1_COUNT, static_cast<uint32_t>(kept.size() / 16));
    FilterAwardItemList(a, p);
    // Only a single, non-random group is narrowed further to the items that match occupation,
    // level and gender. Several groups, or a random one, stay as FilterAwardItemList left them.
    if (a.m_Candidates.size() == 1 && !a.m_Candidates[0].bRandom)
    {
        AwardCandidateList& g = a.m_Candidates[0];
        std::vector<unsigned char> fit;
        int level2 = p->GetPlayerOccupationLev(), gender = p->GetPlayerGender();
        for (uint32_t i = 0; i < g.ItemCount(); i++)
            if (AwardItemApplies(g.Item(i), static_cast<uint32_t>(occupation), static_cast<uint32_t>(level2),
                                 static_cast<uint32_t>(gender)))
                fit.insert(fit.end(), g.Item(i), g.Item(i) + kAwardItemSize);
        g.items = fit;
    }
}

// How many times a finished entry's award is given: a template whose side chooses its award
// by a count scale gives it once per completion counted this period, this one included; any
// other award is given once.
uint32_t AwardCountForEntry(const ATaskTempl* t, TaskInterface* p, const ActiveTaskEntry* e)
{
    bool bSuccess = e->IsSuccess();
    // Kind 4 is the count scale. A side with another kind, or without scale data, gives the award
    // once.
    if (t->U32(bSuccess ? TF_SUCCESS_AWARD_KIND : TF_FAILURE_AWARD_KIND) != 4 || !NeedAwardData(t, bSuccess))
        return 1;
    const TaskCountRecord* rec = p->GetData() ? FindTaskRecord(*p->GetData(), t->GetID()) : nullptr;
    uint32_t c = rec ? rec->count : 0;
    // A success adds the completion now being rewarded: 2 on record gives 3. A count of 65535 is
    // kept as it is. A failure uses the recorded number unchanged, which may be 0, and the caller
    // then shows no award.
    if (bSuccess && c != 65535)
        c++;
    return c;
}

// Finds the award to display. An active task that can be finished gets the award its current state
// earns; otherwise the plain success award serves as a preview. Returns false when there is
// nothing to show, and then leaves the view unset.
bool GetTaskAwardView(uint32_t id, AwardView& view, bool bCannotFinishYet)
{
    TaskInterface* p = Task();
    ATaskTempl* t = TaskTemplStore()->GetTaskTemplByID(id);
    const ActiveTaskEntry* e = p->GetData()->FindEntry(id);
    // The active entry's own template wins over the one the store returns for the same id.
    if (e && e->pTempl)
        t = e->pTempl;
    if (!t)
        return false;
    if (!e || bCannotFinishYet)
    {
        if (!t->m_Award_S)
            return false;
        ScaleAwardView(view, 1, *t->m_Award_S, "normal_s", t);
        return true;
    }
    uint32_t n = AwardCountForEntry(t, p, e);
    if (n == 0)
        return false;
    AWARD_DATA base;
    std::string key;
    // CalcAwardData reports the chosen award through key; an empty key means that none applies.
    CalcAwardData(t, p, &base, e, e->deliverTime, p->GetCurTime(), false, &key);
    if (key.empty())
        return false;
    ScaleAwardView(view, n, base, key, t);
    return true;
}

// Answers which award a given number of completions would reach, without needing an active entry.
bool GetTaskAwardOnFinishCount(uint32_t id, uint32_t count, AwardView& view)
{
    ATaskTempl* t = TaskTemplStore()->GetTaskTemplByID(id);
    if (!t)
        return false;
    const AWARD_COUNT_SCALE* s = static_cast<const AWARD_COUNT_SCALE*>(t->m_Scales[4]);
    if (!s)
        return false;
    // Uses the smaller of the declared count and the awards present, so the index stays inside
    // m_Awards.
    int n = static_cast<int>(std::min<size_t>(s->m_ulCount, s->m_Awards.size()));
    // Searches from the top down, so with thresholds 1, 5 and 10 a count of 7 stops at index 1 and
    // is labelled "count_s_1". This relies on thresholds that rise with the index; a count below
    // them all gives false.
    for (int i = n - 1; i >= 0; i--)
        if (count >= s->Count(i))
        {
            char key[32];
            std::snprintf(key, sizeof(key), "count_s_%d", i);
            ScaleAwardView(view, 1, s->m_Awards[i], key, t);
            return true;
        }
    return false;
}

// Storage records reach the module as Base64Alt text: the decoded record carries its own
// size, so the store never reads beyond what the scripts handed in.
bool DecodeRecordArg(lua_State* L, int i, std::vector<unsigned char>& out, const char* szFunc)
{
    // Tests the exact type, because lua_tolstring would otherwise accept a number and convert it
    // to text.
    if (lua_type(L, i) != LUA_TSTRING)
    {
        af_LogError("%s, The record must be given as Base64 text, got %s", szFunc, luaL_typename(L, i));
        return false;
    }
    size_t len = 0;
    const char* text = lua_tolstring(L, i, &len);
    unsigned char table[256];
    Base64Alt_BuildDecodeTable(table);
    // Room for the full groups plus the decoder's closing zero: 8 characters need 7 bytes.
    out.assign(len / 4 * 3 + 1, 0);
    int n = Base64Alt_Decode(table, text, len, out.data());
    if (n < 0)
    {
        af_LogError("%s, The record text is not valid Base64", szFunc);
        return false;
    }
    // Cuts the buffer to the decoded bytes, so the size handed to the store contains neither
    // padding nor the closing zero.
    out.resize(size_t(n));
    return true;
}

// Reads the last argument on the stack, so the storage index is found whatever a script passes
// ahead of it.
int StorageIndexArg(lua_State* L)
{
    return ArgInt(L, lua_gettop(L));
}

// ---------------------------------------------------------------------------------------
// Module functions

int task_Load(lua_State* L)
{
    // Released before loading, so a repeated call does not load on top of the earlier templates.
    TaskTemplStore()->Release();
    lua_pushboolean(L, LoadTasksFromPack(TaskTemplStore(), "data/tasks.data"));
    return 1;
}

int task_Tick(lua_State* L)
{
    double s = luaL_checknumber(L, 1);
    Task()->Tick(static_cast<float>(s));
    return 0;
}

// Active entries hold raw pointers to templates, so the interface goes first and the store that
// hands those templates out goes second.
int task_Release(lua_State*)
{
    Task()->Release();
    TaskTemplStore()->Release();
    return 0;
}

int task_InitStorage(lua_State* L)
{
    std::vector<unsigned char> rec;
    // The store is called only if decoding succeeded. Bad text is logged and reported to the
    // script as false, not raised as an error.
    bool ok = DecodeRecordArg(L, 1, rec, "task_InitStorage") && TaskTemplStore()->InitStorages(rec.data(), rec.size());
    lua_pushboolean(L, ok);
    return 1;
}

int task_AddOneStorageTaskOutService(lua_State* L)
{
    std::vector<unsigned char> rec;
    bool ok = DecodeRecordArg(L, 1, rec, "task_AddOneStorageTaskOutService") &&
              TaskTemplStore()->SetStorageTasks(rec.data(), rec.size());
    lua_pushboolean(L, ok);
    return 1;
}

// Shared result layout of the two deliver checks: code, task id, then the second code and its task
// id. Scripts depend on this order.
int PushDeliverResult(lua_State* L, int code, uint32_t id, const TaskSecondError& second)
{
    lua_pushinteger(L, code);
    lua_pushinteger(L, static_cast<lua_Integer>(id));
    lua_pushinteger(L, second.code);
    lua_pushinteger(L, static_cast<lua_Integer>(second.id));
    return 4;
}

// Runs the check with the full mask, while the "try" variant below leaves the choice of checks to
// CanTryDeliverTaskById.
int TaskInterface_CanDeliverTask(lua_State* L)
{
    uint32_t task = ArgTask(L, 1), id = 0;
    TaskSecondError second;
    int code = CanDeliverTaskById(task, TaskCheckMask::Full(), &id, &second);
    return PushDeliverResult(L, code, id, second);
}

int TaskInterface_CanTryDeliverTask(lua_State* L)
{
    uint32_t task = ArgTask(L, 1), id = 0;
    TaskSecondError second;
    int code = CanTryDeliverTaskById(task, &id, &second);
    return PushDeliverResult(L, code, id, second);
}

int TaskInterface_CanShowTask(lua_State* L)
{
    ATaskTempl* t = TaskTemplStore()->GetTaskTemplByID(ArgTask(L, 1));
    // The null test comes first, so an unknown id answers false.
    lua_pushboolean(L, t && IsVisibleTask(t, Task()));
    return 1;
}

int TaskInterface_CanFinishTask(lua_State* L)
{
    lua_pushboolean(L, CanFinishTask(ArgTask(L, 1)));
    return 1;
}

int TaskInterface_CheckFinishTask(lua_State* L)
{
    lua_pushinteger(L, CheckFinishTask(ArgTask(L, 1)));
    return 1;
}

int TaskInterface_CanFinishTaskAtNpc(lua_State* L)
{
    uint32_t task = ArgTask(L, 1);
    // Called only for its check: the value goes unused, but a script that leaves out the second
    // argument gets an error.
    ArgStrict(L, 2);
    int nation = ArgStrict(L, 3);
    lua_pushboolean(L, CanFinishTaskAtNpc(task, nation));
    return 1;
}

// Answers -1 for a task that is not active, otherwise the code from CheckAwardSpace for the given
// choice.
int TaskInterface_CheckAward(lua_State* L)
{
    uint32_t task = ArgTaskStrict(L, 1);
    int choice = ArgStrict(L, 2);
    TaskInterface* p = Task();
    const ActiveTaskEntry* e = p->GetData()->FindEntry(task);
    if (!e || !e->pTempl)
        lua_pushinteger(L, -1);
    else
        lua_pushinteger(L, CheckAwardSpace(e->pTempl, p, p->GetData(), e, p->GetCurTime(), choice));
    return 1;
}

int TaskInterface_HasTask(lua_State* L)
{
    lua_pushboolean(L, Task()->HasTask(ArgTask(L, 1)));
    return 1;
}

int TaskInterface_CanDoMining(lua_State* L)
{
    lua_pushboolean(L, CanDoMining(ArgTask(L, 1)));
    return 1;
}

int TaskInterface_GiveUpTask(lua_State* L)
{
    GiveUpTask(Task(), ArgTask(L, 1));
    return 0;
}

int TaskInterface_IsManualDeliverTask(lua_State* L)
{
    ATaskTempl* t = TaskTemplStore()->GetTaskTemplByID(ArgTaskStrict(L, 1));
    lua_pushboolean(L, t && t->Flag(TF_MANUAL_DELIVER));
    return 1;
}

int TaskInterface_ManualDeliverTask(lua_State* L)
{
    TaskTemplStore()->SendManualDeliverRequest(Task(), ArgTaskStrict(L, 1));
    return 0;
}

int TaskInterface_IsManualGetAwardTask(lua_State* L)
{
    ATaskTempl* t = TaskTemplStore()->GetTaskTemplByID(ArgTaskStrict(L, 1));
    // Mode 2 is one of the non-zero modes in which CompleteParent leaves a finished parent in the
    // list.
    lua_pushboolean(L, t && t->U32(TF_PARENT_AWARD_MODE) == 2);
    return 1;
}

// Sends notice 1 with the task id. The script receives no result here; a change shows only in
// later queries.
int TaskInterface_ManualGetAward(lua_State* L)
{
    SendTaskNotify(Task(), 1, ArgTaskStrict(L, 1));
    return 0;
}

int TaskInterface_FinishOnIdle(lua_State* L)
{
    SendTaskNotify(Task(), 21, ArgTaskStrict(L, 1));
    return 0;
}

// The second argument travels as a flag, where Lua truth applies: a missing value or nil is false,
// and the number 0 is true.
int TaskInterface_FinishByPay(lua_State* L)
{
    uint32_t task = ArgTaskStrict(L, 1);
    SendTaskNotifyFlag(Task(), 22, task, lua_toboolean(L, 2) != 0);
    return 0;
}

// Returns a flag and the remaining wait. An unknown task gives false and -1, and -1 also stands
// for a next time of 0.
int TaskInterface_GetTaskDeliverWaitTime(lua_State* L)
{
    TaskInterface* p = Task();
    ATaskTempl* t = TaskTemplStore()->GetTaskTemplByID(ArgTask(L, 1));
    if (!t)
    {
        lua_pushboolean(L, false);
        lua_pushinteger(L, -1);
        return 2;
    }
    uint32_t now = p->GetCurTime();
    uint32_t next = NextAcceptTime(t, p, now, FindTaskRecord(*p->GetData(), t->GetID()));
    lua_pushboolean(L, !t->Flag(TF_NO_WAIT_QUERY));
    // Subtracted as signed 64-bit values, so a time already past comes out negative instead of
    // huge. Next 1000 at now 940 gives 60.
    lua_pushinteger(L, next ? static_cast<lua_Integer>(int64_t(next) - int64_t(now)) : -1);
    return 2;
}

int TaskInterface_GetTaskFinishState(lua_State* L)
{
    int q = QueryFinished(Task()->GetData()->finished, ArgTaskStrict(L, 1));
    // A negative answer means there is no finished record. The second boolean singles out the
    // answer 0.
    lua_pushboolean(L, q >= 0);
    lua_pushboolean(L, q == 0);
    return 2;
}

int TaskInterface_GetTaskFinishCount(lua_State* L)
{
    const TaskCountRecord* r = FindTaskRecord(*Task()->GetData(), ArgTaskStrict(L, 1));
    lua_pushinteger(L, r ? r->count : 0);
    return 1;
}

// Returns the count of the current period, the period kind, the limit, and the count of the period
// before.
int TaskInterface_GetTaskFinishCountInfo(lua_State* L)
{
    TaskInterface* p = Task();
    uint32_t id = ArgTask(L, 1);
    ATaskTempl* t = TaskTemplStore()->GetTaskTemplByID(id);
    const TaskCountRecord* r = FindTaskRecord(*p->GetData(), id);
    uint32_t now = p->GetCurTime();
    // A record is not reset when its period ends, so it is interpreted by time. With periodEnd
    // 1000, count 3 and prevCount 5: at 900 the results are 3 and 5; at 1100, with the next end at
    // 2000, they are 0 and 3; at 2500 both are 0.
    int64_t count = (r && now < r->periodEnd) ? r->count : 0;
    int64_t shown = 0;
    if (r && now < r->periodEnd)
        shown = r->prevCount;
    else if (r && t && now < NextPeriodEnd(t, p, r->periodEnd))
        shown = r->count;
    lua_pushinteger(L, static_cast<lua_Integer>(count));
    lua_pushinteger(L, t ? static_cast<lua_Integer>(t->U32(TF_PERIOD_KIND)) : 0);
    lua_pushinteger(L, t ? static_cast<lua_Integer>(t->U32(TF_DELIVER_LIMIT)) : 0);
    lua_pushinteger(L, static_cast<lua_Integer>(shown));
    return 4;
}

// The storage counterpart of the count query, with an index from 0. An index out of range still
// yields four values, all 0, so the script can unpack them as usual.
int TaskInterface_GetStorageFinishCountInfo(lua_State* L)
{
    int index = ArgInt(L, 1);
    TaskInterface* p = Task();
    if (index < 0 || index >= kTaskStorageCount)
    {
        for (int i = 0; i < 4; i++)
            lua_pushinteger(L, 0);
        return 4;
    }
    const TaskStorageSlot& s = p->GetData()->storages[index];
    uint32_t now = p->GetCurTime();
    // Same reading by time as for task records: once refreshTime has passed, today's count is 0
    // and the stored one counts as the day before, until the following refresh.
    int64_t day = now < s.refreshTime ? s.dayAccept : 0;
    int64_t shown = 0;
    if (now < s.refreshTime)
        shown = s.secondDay;
    else if (now < TaskTemplStore()->GetNextRefreshTime(s.refreshTime, p))
        shown = s.dayAccept;
    lua_pushinteger(L, static_cast<lua_Integer>(day));
    lua_pushinteger(L, 1);
    lua_pushinteger(L, TaskTemplStore()->m_Storages[index].DailyLimit());
    lua_pushinteger(L, static_cast<lua_Integer>(shown));
    return 4;
}

// Copies a template into one flat table for the script side. Most fields come from the template
// itself; bKey and the icon rule look at the root, so a sub-task shows the key state of its tree.
void PushTemplateView(lua_State* L, const ATaskTempl* t)
{
    const ATaskTempl* root = t->GetRoot();
    lua_newtable(L);
    SetInt(L, "id", t->GetID());
    // The name is a fixed field of 30 UTF-16 units and may fill it without a terminator.
    PushUnits(L, reinterpret_cast<const char16_t*>(t->m_Fixed + TF_NAME), 30);
    lua_setfield(L, -2, "name");
    SetText(L, "serialName", t->GetSeriesName());
    SetText(L, "nameSubfix", t->GetNameSubfix());
    SetInt(L, "quality", t->U32(TF_QUALITY));
    // Storage numbers count from 1 in the store and from 0 in Lua: 3 becomes 2, and 0, for no
    // storage, becomes -1.
    SetInt(L, "storageIndex", TaskTemplStore()->GetStorageOfTask(t->GetID()) - 1);
    SetBool(L, "bKey", root->Flag(TF_KEY));
    SetBool(L, "bHidden", t->Flag(TF_HIDDEN));
    SetBool(L, "bShowPrompt", t->Flag(TF_SHOW_PROMPT));
    SetBool(L, "bManualDeliver", t->Flag(TF_MANUAL_DELIVER));
    SetBool(L, "bShowReceivePanel", t->Flag(TF_SHOW_RECEIVE_PANEL));
    SetBool(L, "bShowFinishPanel", t->Flag(TF_SHOW_FINISH_PANEL));
    SetBool(L, "bPopReceivePrompt", t->Flag(TF_POP_RECEIVE_PROMPT));
    SetBool(L, "bAutoProcess", t->Flag(TF_AUTO_PROCESS));
    SetBool(L, "bAutoGotoPerformTask", t->Flag(TF_AUTO_GOTO_PERFORM));
    SetBool(L, "bAutoGotoFinishTask", t->Flag(TF_AUTO_GOTO_FINISH));
    SetBool(L, "bCanGiveup", t->Flag(TF_CAN_GIVEUP));
    SetInt(L, "belongToCountry", t->I32(TF_COUNTRY));
    SetBool(L, "bShowAwardContent", t->Flag(TF_SHOW_AWARD_CONTENT));
    SetInt(L, "deliverNPC", t->U32(TF_DELIVER_NPC));
    SetInt(L, "awardNPC", t->U32(TF_AWARD_NPC));
    SetInt(L, "method", t->GetMethod());
    // Key trees report icon 0 in place of their own value.
    SetInt(L, "icon", root->Flag(TF_KEY) ? 0 : t->U32(TF_ICON));
    SetNumber(L, "ulCgIdOnDeliver", t->U32(TF_CG_ON_DELIVER));
    SetBool(L, "bShowLeftTime", t->Flag(TF_SHOW_LEFT_TIME));
    SetNumber(L, "ulTimeLimit", t->U32(TF_TIME_LIMIT));
    SetBool(L, "bCanFinishOnIdle", t->Flag(TF_FINISH_ON_IDLE));
    PushTalkOrNil(L, t->m_Talks[0]);
    lua_setfield(L, -2, "acceptTalk");
    PushTalkOrNil(L, t->m_Talks[6]);
    lua_setfield(L, -2, "awardTalk");
    SetText(L, "description", t->GetDescription());
    SetText(L, "acceptDescription", t->GetAcceptDescription());
    // The key is part of the script interface, so its spelling must stay as it is, as must that of
    // nameSubfix.
    SetText(L, "finishDescrption", t->GetFinishDescription());
    SetText(L, "target", t->GetTargetInfo());
    SetText(L, "finishInfo", t->GetFinishInfo());
    SetText(L, "awardContent", t->GetText(9));
    SetInt(L, "require_minLevel", t->I32(TF_MIN_LEVEL));
    SetNumber(L, "ulGender", t->U32(TF_GENDER));
    SetBool(L, "bHideTaskInListView", t->Flag(TF_HIDE_IN_LIST));
    SetBool(L, "bForbidWhenOnChariot", t->Flag(TF_FORBID_ON_CHARIOT));
    SetBool(L, "bForbidWhenHasChariot", t->Flag(TF_FORBID_HAS_CHARIOT));
    SetBool(L, "bPremiseSpouse", t->Flag(TF_PREMISE_SPOUSE));
    SetNumber(L, "ulEmptyBackPackCount", t->U32(TF_EMPTY_BACKPACK));
    lua_createtable(L, kTaskTargetSlots, 0);
    // Writes kTaskTargetSlots rows in any case; unused ones hold zeros, so the script sees a
    // constant length.
    for (uint32_t i = 0; i < kTaskTargetSlots; i++)
    {
        lua_newtable(L);
        bool used = i < t->TargetCount();
        const unsigned char* tg = used ? t->Target(i) : nullptr;
        uint32_t itemTid = used ? TaskU32(tg, 37) : 0;
        SetInt(L, "monsterTid", used ? TaskU32(tg, 5) : 0);
        SetInt(L, "itemTid", itemTid);
        // Two counts exist in a target. The one at offset 41 applies when the target names an item
        // and its first byte is 0; otherwise the one at offset 1 is used.
        SetInt(L, "count", !used ? 0 : (itemTid && !tg[0]) ? TaskU32(tg, 41) : TaskU32(tg, 1));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "target_monsterArr");
    lua_createtable(L, kTaskTargetSlots, 0);
    for (uint32_t i = 0; i < kTaskTargetSlots; i++)
    {
        lua_newtable(L);
        bool used = i < t->FinishItemCount();
        SetInt(L, "tid", used ? TaskU32(t->FinishItem(i), 0) : 0);
        SetInt(L, "count", used ? TaskU32(t->FinishItem(i), 4) : 0);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "target_itemArr");
    lua_createtable(L, 4, 0);
    for (int i = 0; i < 4; i++)
    {
        // An event record takes 274 bytes: 18 bytes of fields, then 128 UTF-16 units, which is 256
        // bytes.
        const unsigned char* ev = t->m_Method14 + 274 * i;
        lua_newtable(L);
        SetBool(L, "bValid", ev[0] != 0);
        SetInt(L, "type", ev[1]);
        SetInt(L, "count", TaskU32(ev, 14));
        // The text is copied into an aligned buffer first, since its place inside the packed bytes
        // need not suit char16_t.
        char16_t desc[128];
        std::memcpy(desc, ev + 18, sizeof(desc));
        PushUnits(L, desc, 128);
        lua_setfield(L, -2, "desc");
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "target_eventArr");
    lua_createtable(L, 4, 0);
    for (int i = 0; i < 4; i++)
    {
        // Each record takes 16 bytes: a type, then three 32-bit parameters at 4, 8 and 12.
        const unsigned char* ev = t->m_Method18 + 16 * i;
        lua_newtable(L);
        SetInt(L, "type", TaskU32(ev, 0));
        lua_createtable(L, 3, 0);
        for (int k = 0; k < 3; k++)
        {
            lua_pushinteger(L, TaskU32(ev, 4 + 4 * k));
            lua_rawseti(L, -2, k + 1);
        }
        lua_setfield(L, -2, "params");
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "client_eventArr");
}

// Prefers the template bound to the active entry and falls back to the store, so views also work
// for tasks the player has not taken. Null when neither knows the id.
const ATaskTempl* ViewTemplate(uint32_t id)
{
    const ActiveTaskEntry* e = Task()->GetData()->FindEntry(id);
    if (e && e->pTempl)
        return e->pTempl;
    return TaskTemplStore()->GetTaskTemplByID(id);
}

int Task_GetTaskView(lua_State* L)
{
    const ATaskTempl* t = ViewTemplate(ArgTask(L, 1));
    // Returning 0 pushes no value, so a script that assigns the result gets nil for an unknown
    // task.
    if (!t)
        return 0;
    PushTemplateView(L, t);
    return 1;
}

int Task_GetScriptContent(lua_State* L)
{
    const ATaskTempl* t = ViewTemplate(ArgTask(L, 1));
    if (!t)
        return 0;
    PushText(L, t->GetText(14));
    return 1;
}

int Task_GetTaskDynamicView(lua_State* L)
{
    uint32_t id = ArgTaskStrict(L, 1);
    const ATaskTempl* t = ViewTemplate(id);
    if (!t)
        return 0;
    AwardView view;
    // The negated check selects the preview award for a task that cannot be finished yet.
    bool filled = GetTaskAwardView(id, view, !CanFinishTask(id));
    lua_newtable(L);
    SetInt(L, "level", TaskLevel(t, Task()));
    // A default view still produces an award table of the usual shape, so scripts need no nil test
    // for it.
    if (!filled)
        view = AwardView{};
    PushAward(L, view);
    lua_setfield(L, -2, "award");
    return 1;
}

int Task_GetTaskAwardOnFinishCount(lua_State* L)
{
    uint32_t id = ArgTaskStrict(L, 1);
    uint32_t count = static_cast<uint32_t>(ArgStrict(L, 2));
    AwardView view;
    // An unknown task returns nothing, while a known one without a matching count returns a table
    // made from a default view.
    if (!TaskTemplStore()->GetTaskTemplByID(id))
        return 0;
    if (!GetTaskAwardOnFinishCount(id, count, view))
        view = AwardView{};
    PushAward(L, view);
    return 1;
}

// Lists the first entryCount entries, sub-tasks included. This depends on the list having no gaps,
// which CompactEntries takes care of after removals.
int Task_GetActiveTaskList(lua_State* L)
{
    const TaskData& d = *Task()->GetData();
    lua_createtable(L, d.entryCount, 0);
    for (int i = 0; i < d.entryCount; i++)
    {
        lua_pushinteger(L, static_cast<lua_Integer>(d.entries[i].id));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Progress bytes mean different things per method, so each array is filled only for its own: eight
// 16-bit counters for method 1, four single bytes for method 14. For other methods, or an entry
// without template, both arrays hold zeros.
int Task_GetTaskActiveEntry(lua_State* L)
{
    const ActiveTaskEntry* e = Task()->GetData()->FindEntry(ArgTask(L, 1));
    if (!e)
        return 0;
    uint32_t method = e->pTempl ? e->pTempl->GetMethod() : 0;
    lua_newtable(L);
    SetBool(L, "bIsFinished", e->IsFinished());
    SetBool(L, "bIsSuccess", e->IsSuccess());
    SetNumber(L, "taskTime", e->deliverTime);
    lua_createtable(L, 8, 0);
    for (int i = 0; i < 8; i++)
    {
        lua_pushinteger(L, method == 1 ? e->P16(2 * i) : 0);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "killedMonsterCountArr");
    lua_createtable(L, 4, 0);
    for (int i = 0; i < 4; i++)
    {
        lua_pushinteger(L, method == 14 ? e->progress[i] : 0);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "eventCountArr");
    return 1;
}

int Task_GetCanAcceptTaskList(lua_State* L)
{
    std::vector<ATaskTempl*> list;
    TaskTemplStore()->GetCanDeliverTasks(Task(), list);
    PushIdArray(L, list);
    return 1;
}

// The range test stands first, as it protects the array access in the expiry test. Task_GetStorage
// gives no result for a storage that fails here.
bool StorageReady(int index)
{
    TaskInterface* p = Task();
    return index >= 0 && index < kTaskStorageCount && !IsStorageExpired(p, p->GetData()->storages[index]);
}

int Task_IsStorageReady(lua_State* L)
{
    lua_pushboolean(L, StorageReady(ArgInt(L, 1)));
    return 1;
}

int Task_GetStorage(lua_State* L)
{
    int index = ArgInt(L, 1);
    if (!StorageReady(index))
        return 0;
    const TaskStorageSlot& s = Task()->GetData()->storages[index];
    lua_newtable(L);
    SetNumber(L, "dayAccept", s.dayAccept);
    SetNumber(L, "weekAccept", s.weekAccept);
    SetNumber(L, "dayFreeRefreshedCount", s.dayFreeRefreshed);
    SetNumber(L, "totalFinishedOneDay", s.finishedOneDay);
    lua_createtable(L, kTaskStorageTasks, 0);
    for (int i = 0; i < kTaskStorageTasks; i++)
    {
        // Pushed as a number, so that a large unsigned id keeps its value.
        lua_pushnumber(L, s.tasks[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "tasks");
    lua_createtable(L, kTaskStorageTasks, 0);
    for (int i = 0; i < kTaskStorageTasks; i++)
    {
        // State 2 is the one RecordStorageFinished sets after a success; the position matches the
        // tasks array.
        lua_pushinteger(L, s.states[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "states");
    return 1;
}

int Task_GetTaskStorageIndex(lua_State* L)
{
    lua_pushinteger(L, TaskTemplStore()->GetStorageOfTask(ArgTask(L, 1)) - 1);
    return 1;
}

int Task_IsBelongToCurrentSceneNation(lua_State* L)
{
    const ATaskTempl* t = ViewTemplate(ArgTaskStrict(L, 1));
    // CheckSceneNation answers 0 when the check passes, so 0 is turned into true.
    lua_pushboolean(L, t && CheckSceneNation(t, Task()) == 0);
    return 1;
}

int Task_GetNationEscortInfo(lua_State* L)
{
    const ATaskTempl* t = ViewTemplate(ArgTaskStrict(L, 1));
    lua_pushinteger(L, t ? t->I32(TF_ESCORT_VALUE) : 0);
    lua_pushinteger(L, t ? t->I32(TF_ESCORT_SCENE) : 0);
    // Coordinates lose their fraction toward zero: 12.9 gives 12 and -3.7 gives -3.
    lua_pushinteger(L, t ? LuaNumberToInt32(t->F32(TF_ESCORT_X)) : 0);
    lua_pushinteger(L, t ? LuaNumberToInt32(t->F32(TF_ESCORT_Z)) : 0);
    return 4;
}

// Returns a single false if the task cannot be finished this way, otherwise true, the remaining
// time and the cost.
int Task_GetFinishOnIdleInfo(lua_State* L)
{
    uint32_t id = ArgTaskStrict(L, 1);
    const ATaskTempl* t = ViewTemplate(id);
    if (!t || !t->Flag(TF_FINISH_ON_IDLE))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    TaskInterface* p = Task();
    const ActiveTaskEntry* e = p->GetData()->FindEntry(id);
    uint32_t remain = 0, cost = 0;
    if (e)
        FinishOnIdleCost(t, e, p->GetCurTime(), &remain, &cost);
    else
    {
        remain = t->U32(TF_IDLE_TIME);
        // For a task not yet taken the full time is charged, in started blocks of 60: a time of 61
        // gives (61 + 59) / 60 = 2 blocks. The 64-bit sum keeps the added 59 from overflowing.
        cost = static_cast<uint32_t>((uint64_t(remain) + 59) / 60 * t->U32(TF_IDLE_COST));
    }
    lua_pushboolean(L, true);
    lua_pushinteger(L, remain);
    lua_pushinteger(L, cost);
    return 3;
}

int Task_GetFinishByPayInfo(lua_State* L)
{
    const ATaskTempl* t = ViewTemplate(ArgTaskStrict(L, 1));
    lua_pushboolean(L, t && t->Flag(TF_PAY_FINISH));
    lua_pushinteger(L, t ? t->I32(TF_PAY_VALUE_A) : 0);
    lua_pushinteger(L, t ? t->I32(TF_PAY_VALUE_B) : 0);
    return 3;
}

// Returns the score, its band and the upper end of the last band. Nothing is returned unless the
// task is active and its success award is a score scale with entries.
int Task_CalcTaskScore(lua_State* L)
{
    TaskInterface* p = Task();
    const ActiveTaskEntry* e = p->GetData()->FindEntry(ArgTaskStrict(L, 1));
    if (!e || !e->pTempl)
        return 0;
    const ATaskTempl* t = e->pTempl;
    const AWARD_SCALE* s = static_cast<const AWARD_SCALE*>(NeedAwardData(t, true));
    // Kind 9 must be confirmed before the cast below. An empty scale is refused too, since
    // m_ulCount - 1 would wrap.
    if (t->U32(TF_SUCCESS_AWARD_KIND) != 9 || !s || s->m_ulCount == 0)
        return 0;
    const AWARD_TASK_SCORE_SCALE* ts = static_cast<const AWARD_TASK_SCORE_SCALE*>(s);
    float score = static_cast<float>(TaskScoreSum(t, p, e));
    // The lower bound belongs to the band and the upper does not. With bands 0 to 50 and 50 to
    // 100, a score of 50 gives index 1 and 100 gives -1. If bands overlap, the last match wins.
    int band = -1;
    for (uint32_t i = 0; i < ts->m_ulCount; i++)
        if (ts->Min(i) <= score && score < ts->Max(i))
            band = static_cast<int>(i);
    lua_pushnumber(L, score);
    lua_pushinteger(L, band);
    lua_pushnumber(L, ts->Max(ts->m_ulCount - 1));
    return 3;
}

int Task_GetTimeLimit(lua_State* L)
{
    TaskInterface* p = Task();
    const ActiveTaskEntry* e = p->GetData()->FindEntry(ArgTaskStrict(L, 1));
    if (!e || !e->pTempl || !e->pTempl->U32(TF_TIME_LIMIT))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    // Worked out in 64 bits and held at 0: delivered at 1000 with limit 300, 50 remain at 1250 and
    // 0 at 1400.
    int64_t left = int64_t(e->deliverTime) + e->pTempl->U32(TF_TIME_LIMIT) - int64_t(p->GetCurTime());
    lua_pushboolean(L, true);
    lua_pushinteger(L, static_cast<lua_Integer>(std::max<int64_t>(0, left)));
    return 2;
}

// Returns six values, three integers and then three floats, only if the entry's extension data has
// has8 set; otherwise nothing.
int Task_GetDeliverPos(lua_State* L)
{
    const ActiveTaskEntry* e = Task()->GetData()->FindEntry(ArgTaskStrict(L, 1));
    if (!e || !e->ext.has8)
        return 0;
    for (int i = 0; i < 3; i++)
        lua_pushinteger(L, e->ext.posInts[i]);
    for (int i = 0; i < 3; i++)
        lua_pushnumber(L, e->ext.pos[i]);
    return 6;
}

int Task_GetAvailableKeyTasks(lua_State* L)
{
    std::vector<ATaskTempl*> list;
    TaskTemplStore()->GetAvailableKeyTasks(Task(), list);
    PushIdArray(L, list);
    return 1;
}

int Task_GetCanManualDeliverTasks(lua_State* L)
{
    std::vector<ATaskTempl*> list;
    TaskTemplStore()->GetCanManualDeliverTasks(Task(), list);
    PushIdArray(L, list);
    return 1;
}

// The storage functions differ only in the notice number they send. The index is not range-checked
// here before it goes out.
int Task_RequestOneStorageData(lua_State* L)
{
    SendStorageNotify(Task(), 8, static_cast<uint32_t>(StorageIndexArg(L)));
    return 0;
}

int Task_RefreshOneStorageWithMoney(lua_State* L)
{
    SendStorageNotify(Task(), 10, static_cast<uint32_t>(StorageIndexArg(L)));
    return 0;
}

int Task_RefreshOneStorageWithCash(lua_State* L)
{
    SendStorageNotify(Task(), 11, static_cast<uint32_t>(StorageIndexArg(L)));
    return 0;
}

int Task_RefreshOneStorageForFree(lua_State* L)
{
    SendStorageNotify(Task(), 9, static_cast<uint32_t>(StorageIndexArg(L)));
    return 0;
}

// Sends notice 20 with the script's flag; the local entry is not marked finished by this function.
int TaskInterface_NotifyServerSetFinished(lua_State* L)
{
    SendTaskNotifyFlag(Task(), 20, ArgTask(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
}

int TaskInterface_NotifyTinyGameFinish(lua_State* L)
{
    // Both values are cut to 16 bits, so 65537 arrives as 1, and a missing one counts as 0.
    SendTinyGameNotify(Task(), ArgTask(L, 1), static_cast<uint16_t>(ArgInt(L, 2)), static_cast<uint16_t>(ArgInt(L, 3)),
                       lua_toboolean(L, 4) != 0);
    return 0;
}

// Reads the first progress byte of an active method 21 task whose TF_ESCORT_VALUE is 0. Without
// such a task the answer is -1; with several, the last in the list decides.
int Task_GetNationEscortQuality(lua_State* L)
{
    const TaskData& d = *Task()->GetData();
    int quality = -1;
    for (int i = 0; i < d.entryCount; i++)
    {
        const ATaskTempl* t = d.entries[i].pTempl;
        if (t && t->GetMethod() == 21 && t->U32(TF_ESCORT_VALUE) == 0)
            quality = d.entries[i].progress[0];
    }
    lua_pushinteger(L, quality);
    return 1;
}

// A script query that failed while a function worked is raised to the caller here, after
// every native object of the call is gone.
int FinishCall(lua_State* L, int n)
{
    bool failed = false;
    {
        // The block ends the string's life before lua_error, which may leave by a long jump
        // without running destructors. Lua keeps its own copy of the text, and that copy on top of
        // the stack becomes the error value.
        std::string text;
        failed = CVTTaskInterface::TakePendingError(text);
        if (failed)
            lua_pushlstring(L, text.data(), text.size());
    }
    if (failed)
        return lua_error(L);
    return n;
}

// Taking the function as a template argument gives each one its own plain lua_CFunction. F has
// returned, and its locals are destroyed, before FinishCall can raise.
template <lua_CFunction F>
int Wrapped(lua_State* L)
{
    return FinishCall(L, F(L));
}

// The Lua name is the C++ identifier itself, so renaming a function also renames it for scripts.
#define TASK_FN(name) {#name, Wrapped<name>}

// luaL_register reads up to the null pair, which therefore has to stay last.
const luaL_Reg kTaskFunctions[] = {
    TASK_FN(task_Load),
    TASK_FN(task_Tick),
    TASK_FN(task_Release),
    TASK_FN(task_InitStorage),
    TASK_FN(task_AddOneStorageTaskOutService),
    TASK_FN(TaskInterface_CanDeliverTask),
    TASK_FN(TaskInterface_CanTryDeliverTask),
    TASK_FN(TaskInterface_CanShowTask),
    TASK_FN(TaskInterface_CanFinishTask),
    TASK_FN(TaskInterface_CheckFinishTask),
    TASK_FN(TaskInterface_CanFinishTaskAtNpc),
    TASK_FN(TaskInterface_CheckAward),
    TASK_FN(TaskInterface_HasTask),
    TASK_FN(TaskInterface_CanDoMining),
    TASK_FN(TaskInterface_GiveUpTask),
    TASK_FN(TaskInterface_IsManualDeliverTask),
    TASK_FN(TaskInterface_ManualDeliverTask),
    TASK_FN(TaskInterface_IsManualGetAwardTask),
    TASK_FN(TaskInterface_ManualGetAward),
    TASK_FN(TaskInterface_FinishOnIdle),
    TASK_FN(TaskInterface_FinishByPay),
    TASK_FN(TaskInterface_GetTaskDeliverWaitTime),
    TASK_FN(TaskInterface_GetTaskFinishState),
    TASK_FN(TaskInterface_GetTaskFinishCount),
    TASK_FN(TaskInterface_GetTaskFinishCountInfo),
    TASK_FN(TaskInterface_GetStorageFinishCountInfo),
    TASK_FN(Task_GetTaskView),
    TASK_FN(Task_GetScriptContent),
    TASK_FN(Task_GetTaskDynamicView),
    TASK_FN(Task_GetTaskAwardOnFinishCount),
    TASK_FN(Task_GetActiveTaskList),
    TASK_FN(Task_GetTaskActiveEntry),
    TASK_FN(Task_GetCanAcceptTaskList),
    TASK_FN(Task_IsStorageReady),
    TASK_FN(Task_GetStorage),
    TASK_FN(Task_GetTaskStorageIndex),
    TASK_FN(Task_IsBelongToCurrentSceneNation),
    TASK_FN(Task_GetNationEscortInfo),
    TASK_FN(Task_GetFinishOnIdleInfo),
    TASK_FN(Task_GetFinishByPayInfo),
    TASK_FN(Task_CalcTaskScore),
    TASK_FN(Task_GetTimeLimit),
    TASK_FN(Task_GetDeliverPos),
    TASK_FN(Task_GetAvailableKeyTasks),
    TASK_FN(Task_GetCanManualDeliverTasks),
    TASK_FN(Task_RequestOneStorageData),
    TASK_FN(Task_RefreshOneStorageWithMoney),
    TASK_FN(Task_RefreshOneStorageWithCash),
    TASK_FN(Task_RefreshOneStorageForFree),
    TASK_FN(TaskInterface_NotifyServerSetFinished),
    TASK_FN(TaskInterface_NotifyTinyGameFinish),
    TASK_FN(Task_GetNationEscortQuality),
    {nullptr, nullptr},
};
// The 53 rows are the 52 functions plus the closing pair; adding or dropping a row means changing
// this number with it.
static_assert(sizeof(kTaskFunctions) / sizeof(kTaskFunctions[0]) == 53, "the module has 52 functions");
} // namespace

// C linkage keeps the name unmangled, so Lua's loader can find it by the luaopen_ rule.
// luaL_register leaves the module table on the stack, and that is the one value returned.
extern "C" int luaopen_task(lua_State* L)
{
    luaL_register(L, "task", kTaskFunctions);
    return 1;
}
