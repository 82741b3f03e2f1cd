/*
 * Answers the task runtime's questions by calling functions of a Lua table and passes task events
 * to Lua globals, while the time, the zone bias and outgoing packets go through three host
 * callbacks. A query builds a LuaQuery, pushes its arguments, calls, and reads the results before
 * the object's destructor restores the Lua stack. Failures inside a LuaQuery go into one
 * pending-error slot shared by the whole process; event calls and script-content calls log theirs
 * instead. The flat entries at the end work on the single instance, and the two that feed it
 * server data log any pending error before they return. Ticking has no effect until the server
 * blocks have been loaded.
 */
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// The Lua headers declare plain C functions without a C++ guard, so they are wrapped here to link
// by their C names.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"

namespace
{
// These belong to the process, not to an interface object, and Release leaves them as they are.
// The clock sums the seconds of the ticks accepted after initialisation.
double g_ElapsedClock = 0.0;
uint32_t g_LastReachNotice = 0;
bool g_bPendingError = false;
std::string g_PendingError;

// Truncates toward zero, then keeps the low 32 bits: 3.9 gives 3 and 4294967295 gives -1. Going
// through int64_t matters because converting an out-of-range double straight to int32_t is
// undefined.
int32_t QueryNumberToInt32(double v)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also ends in the
    // 0 branch. The bounds lie just inside the int64_t range.
    if (!(v > -9.2e18 && v < 9.2e18))
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(v));
}

// One call of a function of the scripts' table "LuaTaskInterface". Calls are protected so
// that a failing script never unwinds through native frames; the failure is kept as the
// pending error and the query answers 0.
class LuaQuery
{
public:
    // Leaves the table and the function on the stack, ready for the arguments. The room must cover
    // those two slots, the arguments and the results; the default of 10 suits queries with few of
    // each.
    LuaQuery(const char* szFunc, int room = 10) : m_szFunc(szFunc)
    {
        L = luahost_GetMainState();
        if (!L)
        {
            Fail("no Lua state for the task interface");
            return;
        }
        // Recorded before anything is pushed, so the destructor can drop the table, arguments,
        // results or error message on every way out, including a failed construction.
        m_nTop = lua_gettop(L);
        lua_checkstack(L, room);
        lua_getglobal(L, "LuaTaskInterface");
        if (!lua_istable(L, -1))
        {
            Fail("attempt to index global 'LuaTaskInterface' (a nil value)");
            return;
        }
        // The field is not checked here: if it is nil, the protected call fails and its message
        // becomes the pending error.
        lua_getfield(L, -1, szFunc);
        m_bOk = true;
    }
    ~LuaQuery()
    {
        if (L)
            lua_settop(L, m_nTop);
    }
    // A copy would restore the same stack top a second time, possibly cutting off values pushed
    // since.
    LuaQuery(const LuaQuery&) = delete;
    LuaQuery& operator=(const LuaQuery&) = delete;

    bool Ok() const { return m_bOk; }
    void PushInt(int64_t v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    void PushNumber(double v) { lua_pushnumber(L, v); }

    // The nArgs arguments must already be pushed, and results may be read only after this returns
    // true. On failure m_nBase is not set, so Index would point at unrelated slots.
    bool Call(int nArgs, int nResults)
    {
        if (!m_bOk)
            return false;
        if (lua_pcall(L, nArgs, nResults, 0) != 0)
        {
            const char* msg = lua_tostring(L, -1);
            Fail(msg ? msg : "error in LuaTaskInterface");
            return false;
        }
        // The results are the topmost nResults values. With a starting top of 5, the table sits at
        // 6 and two results at 7 and 8, so the base is 8 - 2 = 6 and Index(0) is 7.
        m_nBase = lua_gettop(L) - nResults;
        return true;
    }
    int Index(int i) const { return m_nBase + 1 + i; }
    // Any answer that is not a number counts as 0 without an error. lua_isnumber also accepts
    // numeric strings, so "12" gives 12.
    int LenientInt(int i) const { return lua_isnumber(L, Index(i)) ? QueryNumberToInt32(lua_tonumber(L, Index(i))) : 0; }
    double LenientNumber(int i) const { return lua_isnumber(L, Index(i)) ? lua_tonumber(L, Index(i)) : 0.0; }
    bool Bool(int i) const { return lua_toboolean(L, Index(i)) != 0; }
    // A non-number records an error and clears Ok but still returns 0, so a caller reading several
    // values can go on and test Ok once at the end.
    double StrictNumber(int i)
    {
        if (!lua_isnumber(L, Index(i)))
        {
            char buf[160];
            std::snprintf(buf, sizeof(buf), "bad argument #%d to '%s' (number expected, got %s)", i + 1, m_szFunc,
                          luaL_typename(L, Index(i)));
            Fail(buf);
            return 0.0;
        }
        return lua_tonumber(L, Index(i));
    }
    int StrictInt(int i) { return QueryNumberToInt32(StrictNumber(i)); }
    void Fail(const char* text)
    {
        m_bOk = false;
        CVTTaskInterface::SetPendingError(text);
    }

    lua_State* L = nullptr;

private:
    // Kept as a pointer for error texts, so the name must outlive the query; the callers here pass
    // string literals.
    const char* m_szFunc;
    int m_nTop = 0;
    int m_nBase = 0;
    bool m_bOk = false;
};

// Protected call of a Lua global with no results; an error is logged and dropped.
void CallEventGlobal(const char* szName, const int64_t* args, int nArgs, int room)
{
    lua_State* L = luahost_GetMainState();
    if (!L)
        return;
    // Restored at the end on both paths, which also removes the error message a failed call leaves
    // behind.
    int top = lua_gettop(L);
    lua_checkstack(L, room + nArgs);
    lua_getglobal(L, szName);
    for (int i = 0; i < nArgs; i++)
        lua_pushinteger(L, static_cast<lua_Integer>(args[i]));
    // A global the scripts have not defined is nil; calling it fails here and is logged, so an
    // absent handler does not stop the runtime.
    if (lua_pcall(L, nArgs, 0, 0) != 0)
    {
        const char* msg = lua_tostring(L, -1);
        af_LogText(msg ? msg : szName);
    }
    lua_settop(L, top);
}
} // namespace

double TaskElapsedClock()
{
    return g_ElapsedClock;
}

uint32_t TaskLastReachNotice()
{
    return g_LastReachNotice;
}

void TaskSetLastReachNotice(uint32_t t)
{
    g_LastReachNotice = t;
}

void CVTTaskInterface::SetPendingError(const std::string& text)
{
    // The first error wins until it is taken. Later ones are often consequences of it, such as the
    // remaining values of a position after the first bad one.
    if (!g_bPendingError)
        g_PendingError = text;
    g_bPendingError = true;
}

bool CVTTaskInterface::TakePendingError(std::string& text)
{
    if (!g_bPendingError)
        return false;
    // After the swap the slot holds the caller's old text, so it is cleared as well as the flag.
    text.swap(g_PendingError);
    g_PendingError.clear();
    g_bPendingError = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// The interface object

TaskInterface::TaskInterface()
{
    // The allocation can fail and leave m_pData null, which is why InitFromServer and Release test
    // it.
    m_pData = static_cast<TaskData*>(std::malloc(sizeof(TaskData)));
    if (m_pData)
        TaskData::Clear(*m_pData);
}

TaskInterface::~TaskInterface()
{
    std::free(m_pData);
    m_pData = nullptr;
}

// The object is built on the first call and lives until the process exits. Its type is
// CVTTaskInterface, which the downcast in Instance() relies on.
TaskInterface* TaskInterface::GetInstance()
{
    static CVTTaskInterface s_Instance;
    return &s_Instance;
}

int TaskInterface::InitFromServer(const void* pActive, size_t activeLen, const void* pFinished, size_t finishedLen,
                                  const void* pRecords, size_t recordsLen, uint32_t now)
{
    // When the blocks are rejected, the initialised flag keeps its earlier value, and neither the
    // update nor the event runs.
    if (!m_pData || !InitFromServerBlocks(m_pData, pActive, activeLen, pFinished, finishedLen, pRecords, recordsLen))
        return 0;
    // The active list is prepared before the first update walks the tasks, and the scripts are
    // told last, so they see the state after that update.
    InitActiveTaskList(now);
    m_bInitialised = true;
    m_fTickAccum = 0.0f;
    UpdateTasks(this, 0);
    OnTaskUpdate();
    return 1;
}

// Empties the state but keeps the buffer, so InitFromServer can be called again on the same
// object.
void TaskInterface::Release()
{
    if (m_pData)
    {
        TaskMarshal::ClearActiveList(*m_pData);
        std::memset(&m_pData->finished, 0, sizeof(m_pData->finished));
        // The version is set again because the memset just cleared it along with the rest of the
        // finished block.
        m_pData->finished.version = 1;
        m_pData->recordCount = 0;
        std::memset(m_pData->records, 0, sizeof(m_pData->records));
    }
    m_bInitialised = false;
}

int TaskInterface::Tick(float seconds)
{
    // A NaN or infinite step is dropped whole; once added, it would stay in both sums for good.
    if (!m_bInitialised || !std::isfinite(seconds))
        return 1;
    g_ElapsedClock += seconds;
    m_fTickAccum += seconds;
    // Tasks are updated about every three seconds, not each frame. The excess is discarded: with
    // steps of 0.7 the fifth reaches 3.5, runs the update and starts again from 0.
    if (m_fTickAccum >= 3.0f)
    {
        m_fTickAccum = 0.0f;
        UpdateTasks(this, 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Questions for the scripts

#define TASK_QUERY_INT(Name, Strict)            \
    int CVTTaskInterface::Name()                \
    {                                           \
        LuaQuery q(#Name);                      \
        if (!q.Call(0, 1))                      \
            return 0;                           \
        return Strict ? q.StrictInt(0) : q.LenientInt(0); \
    }
// A failed call answers false, the same as a script's own false or nil; only the pending error
// tells them apart.
#define TASK_QUERY_BOOL(Name)                   \
    bool CVTTaskInterface::Name()               \
    {                                           \
        LuaQuery q(#Name);                      \
        if (!q.Call(0, 1))                      \
            return false;                       \
        return q.Bool(0);                       \
    }
// The argument is widened to 64 bits first, so an unsigned id of 3000000000 does not turn negative
// on the way to PushInt.
#define TASK_QUERY_INT_ARG(Name, ArgType, Strict) \
    int CVTTaskInterface::Name(ArgType a)       \
    {                                           \
        LuaQuery q(#Name);                      \
        q.PushInt(static_cast<int64_t>(a));     \
        if (!q.Call(1, 1))                      \
            return 0;                           \
        return Strict ? q.StrictInt(0) : q.LenientInt(0); \
    }
#define TASK_QUERY_BOOL_ARG(Name, ArgType)      \
    bool CVTTaskInterface::Name(ArgType a)      \
    {                                           \
        LuaQuery q(#Name);                      \
        q.PushInt(static_cast<int64_t>(a));     \
        if (!q.Call(1, 1))                      \
            return false;                       \
        return q.Bool(0);                       \
    }

// The second parameter picks how a non-number answer is treated: false takes it silently as 0,
// true also records a pending error. The name is both the method and the Lua field, so renaming
// one breaks the query unless the scripts follow.
TASK_QUERY_INT(GetPlayerLevel, false)
TASK_QUERY_INT(GetPlayerVipLevel, false)
TASK_QUERY_INT(GetHejiuStateTid, false)
TASK_QUERY_INT(GetFactionId, true)
TASK_QUERY_INT(GetFactionLev, true)
TASK_QUERY_INT(GetFactionRole, true)
TASK_QUERY_INT(GetFactionType, true)
TASK_QUERY_INT(GetBackpackEmptySlot, true)
TASK_QUERY_INT(GetPlayerOccupation, false)
TASK_QUERY_INT(GetPlayerOccupationLev, false)
TASK_QUERY_INT(GetPlayerNation, true)
TASK_QUERY_INT(GetCurrentSceneNation, true)
TASK_QUERY_INT(GetNationWarPhase, true)
TASK_QUERY_BOOL(IsInFightState)
TASK_QUERY_BOOL(IsInFaction)
TASK_QUERY_BOOL(IsInNationEscort)
TASK_QUERY_INT_ARG(GetItemCount, uint32_t, false)
TASK_QUERY_INT_ARG(GetItemPackByItemID, uint32_t, true)
TASK_QUERY_INT_ARG(GetReputation, int, true)
TASK_QUERY_INT_ARG(GetCorpsReputation, int, true)
TASK_QUERY_INT_ARG(GetBuffStateLevel, int, true)
TASK_QUERY_BOOL_ARG(IsActivityEnable, uint32_t)
TASK_QUERY_BOOL_ARG(IsActivityOpen, uint32_t)
TASK_QUERY_BOOL_ARG(IsAllianceNation, int)

int CVTTaskInterface::GetGoldNum()
{
    LuaQuery q("GetGoldNum");
    if (!q.Call(0, 1))
        return 0;
    return QueryNumberToInt32(q.LenientNumber(0));
}

int CVTTaskInterface::GetCanTakeAwayTradeMoney()
{
    LuaQuery q("GetCanTakeAwayTradeMoney");
    if (!q.Call(0, 1))
        return 0;
    return QueryNumberToInt32(q.LenientNumber(0));
}

bool CVTTaskInterface::GetVIPLevelValue(int key, int* pValue)
{
    LuaQuery q("GetVIPLevelValue");
    q.PushInt(key);
    if (!q.Call(1, 2))
        return false;
    // The value is the second result and the verdict the first. The value is written even when the
    // verdict is false, so callers must go by the return value.
    if (pValue)
        *pValue = q.LenientInt(1);
    return q.Bool(0);
}

int CVTTaskInterface::GetCanTakeAwayItemCount(uint32_t itemId)
{
    // This first pass only looks up the table and the function to log which one is nil, then puts
    // the stack back. The query below does the actual call.
    lua_State* L = luahost_GetMainState();
    if (L)
    {
        int top = lua_gettop(L);
        lua_getglobal(L, "LuaTaskInterface");
        if (lua_isnil(L, -1))
            af_LogText("LuaTaskInterface is nil");
        else if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "GetCanTakeAwayItemCount");
            if (lua_isnil(L, -1))
                af_LogText("GetCanTakeAwayItemCount is nil");
        }
        lua_settop(L, top);
    }
    LuaQuery q("GetCanTakeAwayItemCount");
    q.PushNumber(static_cast<double>(itemId));
    if (!q.Call(1, 1))
        return 0;
    return q.LenientInt(0);
}

float CVTTaskInterface::GetTaskExpFactorByLevel(uint32_t id, int level)
{
    LuaQuery q("GetTaskExpFactorByLevel");
    q.PushNumber(static_cast<double>(id));
    q.PushNumber(static_cast<double>(level));
    // A failed call gives -1, while a script answer that is not a number gives 0, so the two cases
    // can be told apart.
    if (!q.Call(2, 1))
        return -1.0f;
    return static_cast<float>(q.LenientNumber(0));
}

// The id comes as an 8-byte Lua string holding the raw integer, because a Lua number kept as a
// double is exact only up to 2^53. Each failure answers 0 and leaves a pending error.
uint64_t CVTTaskInterface::GetPlayerId()
{
    LuaQuery q("GetPlayerId");
    if (!q.Call(0, 1))
        return 0;
    int idx = q.Index(0);
    int type = lua_type(q.L, idx);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        char buf[128];
        std::snprintf(buf, sizeof(buf), "invalid argument #1 to GetPlayerId (number expected, got %s)",
                      lua_typename(q.L, type));
        q.Fail(buf);
        return 0;
    }
    size_t len = 0;
    // A number is accepted by the type test but is turned into its decimal text here, so 12345 has
    // length 5 and is refused below.
    const char* s = lua_tolstring(q.L, idx, &len);
    if (!s || len != 8)
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "invalid int64 str with len: %d", static_cast<int>(len));
        q.Fail(buf);
        return 0;
    }
    uint64_t v = 0;
    // Copied while the string is still on the stack, since the pointer is not guaranteed once the
    // query's destructor pops it. The bytes are taken in the machine's own order.
    std::memcpy(&v, s, 8);
    return v;
}

bool CVTTaskInterface::GetPos(TaskPosition& pos, int& sceneId, int& sceneInstance)
{
    LuaQuery q("GetPos");
    if (!q.Call(0, 5))
        return false;
    // The outputs are written as they are read, with 0 for a bad value, so they mean something
    // only when this returns true.
    pos.x = static_cast<float>(q.StrictNumber(0));
    pos.y = static_cast<float>(q.StrictNumber(1));
    pos.z = static_cast<float>(q.StrictNumber(2));
    sceneId = q.StrictInt(3);
    sceneInstance = q.StrictInt(4);
    return q.Ok();
}

bool CVTTaskInterface::CanDeliverItem(const int* pCounts)
{
    // Sixteen arguments plus the table and the function need 18 slots, more than the default room.
    // The array must hold 16 counts; null sends 16 zeros.
    LuaQuery q("CanDeliverItem", 21);
    for (int i = 0; i < 16; i++)
        q.PushInt(pCounts ? pCounts[i] : 0);
    if (!q.Call(16, 1))
        return false;
    return q.Bool(0);
}

bool CVTTaskInterface::GetBuffStateData(int buffId, float* pValues)
{
    LuaQuery q("GetBuffStateData");
    q.PushInt(buffId);
    if (!q.Call(1, 6))
        return false;
    // The first result says whether there is data, and five numbers follow it. pValues needs room
    // for five floats and stays untouched when the first result is false.
    bool ok = q.Bool(0);
    if (ok && pValues)
        for (int i = 0; i < 5; i++)
            pValues[i] = static_cast<float>(q.StrictNumber(1 + i));
    return ok && q.Ok();
}

// Unlike the LuaQuery methods, this logs a failure and answers 0 without leaving a pending error,
// so a faulty content script does not surface as an error in the runtime's caller.
int CVTTaskInterface::CheckScriptContentPrerequisite(uint32_t handle, uint32_t taskId)
{
    lua_State* L = luahost_GetMainState();
    if (!L)
        return 0;
    int top = lua_gettop(L);
    lua_checkstack(L, 20);
    int result = 0;
    lua_getglobal(L, "LuaTaskInterface");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "CheckScriptContentPrerequisite");
        lua_pushinteger(L, static_cast<lua_Integer>(handle));
        lua_pushinteger(L, static_cast<lua_Integer>(taskId));
        if (lua_pcall(L, 2, 1, 0) != 0)
        {
            const char* msg = lua_tostring(L, -1);
            af_LogText(msg ? msg : "CheckScriptContentPrerequisite failed");
        }
        else
            result = lua_isnumber(L, -1) ? QueryNumberToInt32(lua_tonumber(L, -1)) : 0;
    }
    else
        af_LogText("LuaTaskInterface is nil");
    lua_settop(L, top);
    return result;
}

void CVTTaskInterface::OnServerNotifyByScriptContent(uint32_t key, const void* pPacket, size_t length)
{
    lua_State* L = luahost_GetMainState();
    if (!L)
        return;
    int top = lua_gettop(L);
    lua_checkstack(L, 20);
    lua_getglobal(L, "LuaTaskInterface");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "OnServerNotifyByScriptContent");
        lua_pushnumber(L, static_cast<double>(key));
        // The notice goes to the scripts as a string, which carries its own length.
        lua_pushlstring(L, static_cast<const char*>(pPacket), length);
        lua_pushnumber(L, static_cast<double>(length));
        if (lua_pcall(L, 3, 0, 0) != 0)
        {
            const char* msg = lua_tostring(L, -1);
            af_LogText(msg ? msg : "OnServerNotifyByScriptContent failed");
        }
    }
    lua_settop(L, top);
}

int CVTTaskInterface::NotifyServer(const void* pBuf, uint32_t length)
{
    // A missing callback trips the assertion where assertions are active; otherwise the packet is
    // not sent and 0 is returned.
    A_ASSERT(f_NotifyServer);
    if (!f_NotifyServer)
        return 0;
    return f_NotifyServer(static_cast<const unsigned char*>(pBuf), length);
}

uint32_t CVTTaskInterface::GetCurTime()
{
    A_ASSERT(f_GetCurTime);
    return f_GetCurTime ? f_GetCurTime() : 0;
}

int CVTTaskInterface::GetTimeZoneBias()
{
    A_ASSERT(f_GetTimeZoneBias);
    // Without a callback the bias is 0, which makes local time equal to UTC.
    return f_GetTimeZoneBias ? f_GetTimeZoneBias() : 0;
}

void CVTTaskInterface::OnTaskUpdate()
{
    CallEventGlobal("OnTaskUpdate", nullptr, 0, 1);
}

void CVTTaskInterface::OnStorageUpdate(int storageIndex)
{
    // The arguments are widened to 64 bits, so unsigned task ids in these events keep their value.
    int64_t a[1] = {storageIndex};
    CallEventGlobal("OnStorageUpdate", a, 1, 2);
}

void CVTTaskInterface::OnTaskSimpleNotify(uint32_t taskId, int reason)
{
    int64_t a[2] = {taskId, reason};
    CallEventGlobal("OnTaskSimpleNotify", a, 2, 3);
}

void CVTTaskInterface::OnTaskErrorMessage(uint32_t taskId, uint32_t a, uint32_t b)
{
    int64_t v[3] = {taskId, a, b};
    CallEventGlobal("OnTaskErrorMessage", v, 3, 4);
}

// ---------------------------------------------------------------------------------------
// Flat entries

namespace
{
CVTTaskInterface* Instance()
{
    return static_cast<CVTTaskInterface*>(TaskInterface::GetInstance());
}

// A host entry has no Lua caller to raise a script failure to: it is logged.
void LogPendingError()
{
    std::string text;
    if (CVTTaskInterface::TakePendingError(text))
        af_LogText(text.c_str());
}
} // namespace

// Replaces any earlier callback. It should be set before the runtime asks for the time, since
// without it GetCurTime answers 0.
extern "C" void task_SetCurTimeCallback(TaskCurTimeFunc f)
{
    Instance()->f_GetCurTime = f;
}

extern "C" void task_SetTimeZoneBiasCallback(TaskTimeZoneBiasFunc f)
{
    Instance()->f_GetTimeZoneBias = f;
}

extern "C" void task_SetNotifyServerCallback(TaskNotifyServerFunc f)
{
    Instance()->f_NotifyServer = f;
}

extern "C" TaskCurTimeFunc task_GetCurTimeCallback() { return Instance()->f_GetCurTime; }
extern "C" TaskTimeZoneBiasFunc task_GetTimeZoneBiasCallback() { return Instance()->f_GetTimeZoneBias; }
extern "C" TaskNotifyServerFunc task_GetNotifyServerCallback() { return Instance()->f_NotifyServer; }

extern "C" int task_InitFromServer(const unsigned char* pActive, int activeLen, const unsigned char* pFinished,
                                   int finishedLen, const unsigned char* pRecords, int recordsLen, uint32_t now)
{
    // A negative length from the host is taken as 0; cast directly to size_t it would become a
    // huge size.
    auto len = [](int n) { return n > 0 ? static_cast<size_t>(n) : size_t(0); };
    int r = Instance()->InitFromServer(pActive, len(activeLen), pFinished, len(finishedLen), pRecords, len(recordsLen),
                                       now);
    // Runs whether or not loading succeeded, so a script error from the first update is not left
    // for a later, unrelated caller to pick up.
    LogPendingError();
    return r;
}

extern "C" void task_OnServerNotify(const unsigned char* pPacket, int length)
{
    // Empty or negative lengths are dropped before the cast, so OnServerNotify sees at least one
    // byte.
    if (length > 0)
        Instance()->OnServerNotify(pPacket, static_cast<size_t>(length));
    LogPendingError();
}
