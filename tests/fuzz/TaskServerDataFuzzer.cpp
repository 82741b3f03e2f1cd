// The game server's task data and task notices: the input is three blocks (each a u16
// little-endian length and its bytes: the active list, the finished list, the task records)
// and then notices (each a u8 length and its bytes). The harness loads a small task pack once,
// hands the blocks to the task interface as the login does and applies the notices in order,
// with a Lua state whose player answers every question with a value of the right kind.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/Task/TaskLuaModule.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/taskpack/TaskPackWriter.h"

namespace
{
// Two tasks the blocks and notices can name, so the notices reach the per-task handlers.
const char* kPack = R"(pack key=0 subpacks=1 compress=1

task 1001 eager
  name "Items"
  field manualdeliver 1
  field method 2
  field awardmode 2
  field recordfinished 1
  finishitem 7001 3
  award s exp=120 bindMoney=30
end

task 1100 eager
  name "Parent"
  field method 3
  field recordfinished 1
end
)";

const char* kPlayer = R"(
local function zero() return 0 end
local function no() return false end
local function yes() return true end
LuaTaskInterface = {
  GetPlayerLevel = function() return 10 end, GetPlayerVipLevel = zero,
  GetVIPLevelValue = function() return false, 0 end, GetGoldNum = zero, GetCanTakeAwayTradeMoney = zero,
  GetItemCount = zero, GetCanTakeAwayItemCount = zero, GetItemPackByItemID = zero,
  GetTaskExpFactorByLevel = function() return -1 end, IsActivityEnable = yes, IsActivityOpen = yes,
  GetHejiuStateTid = zero, IsInFightState = no, GetFactionId = zero, IsInFaction = no, GetFactionLev = zero,
  GetFactionRole = zero, GetFactionType = zero, GetPlayerId = function() return "\1\0\0\0\0\0\0\0" end,
  GetBackpackEmptySlot = function() return 30 end, GetPlayerOccupation = zero, GetPlayerOccupationLev = zero,
  GetPos = function() return 0, 0, 0, 1, 0 end, GetReputation = zero, GetCorpsReputation = zero,
  CanDeliverItem = yes, GetPlayerNation = function() return 1 end, GetCurrentSceneNation = function() return 1 end,
  GetNationWarPhase = function() return 2 end, IsAllianceNation = no, GetBuffStateLevel = zero,
  GetBuffStateData = no, IsInNationEscort = no, CheckScriptContentPrerequisite = zero,
  OnServerNotifyByScriptContent = function() end,
}
)";

void QuietLog(int, const char*)
{
}
uint32_t Now()
{
    return 1700000000u;
}
int32_t Bias()
{
    return 0;
}
int Notify(const unsigned char*, uint32_t)
{
    return 1;
}

bool Setup()
{
    af_SetLogCallback(QuietLog);
    g_AFilePackMan.SetLayer(0, fuzzsupport::ScratchFolder().c_str(), true);
    task_SetCurTimeCallback(&Now);
    task_SetTimeZoneBiasCallback(&Bias);
    task_SetNotifyServerCallback(&Notify);
    TaskPackDescription description;
    std::string error;
    std::error_code made;
    std::filesystem::create_directories(fuzzsupport::ScratchFolder() + "/data", made);
    if (!ParseTaskPackText(kPack, description, error) ||
        !WriteTaskPack(description, fuzzsupport::ScratchFolder() + "/data/tasks.data", error) ||
        !LoadTasksFromPack(ATaskTemplStore::GetInstance(), "data/tasks.data"))
    {
        std::fprintf(stderr, "task server data: the pack does not load: %s\n", error.c_str());
        std::abort();
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_task(L);
    lua_pop(L, 1);
    if (luaL_dostring(L, kPlayer) != 0)
        std::abort();
    luahost_SetMainState(L);
    return true;
}

struct Input
{
    const uint8_t* p;
    size_t n;
    bool Take(size_t count, const uint8_t*& out)
    {
        if (count > n)
            return false;
        out = p;
        p += count;
        n -= count;
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    Input in{data, size};
    const uint8_t* blocks[3] = {};
    int lengths[3] = {};
    for (int i = 0; i < 3; i++)
    {
        const uint8_t* head = nullptr;
        if (!in.Take(2, head))
            return 0;
        lengths[i] = head[0] | head[1] << 8;
        if (!in.Take(size_t(lengths[i]), blocks[i]))
            return 0;
    }
    TaskInterface* task = TaskInterface::GetInstance();
    task->Release();
    const int taken = task_InitFromServer(blocks[0], lengths[0], blocks[1], lengths[1], blocks[2], lengths[2], Now());
    int notices = 0;
    const uint8_t* head = nullptr;
    while (in.Take(1, head))
    {
        const uint8_t* notice = nullptr;
        if (!in.Take(head[0], notice))
            break;
        task_OnServerNotify(notice, head[0]);
        ++notices;
    }
    if (std::getenv("FUZZ_VERBOSE") != nullptr)
        std::fprintf(stderr, "task server data: taken %d, %d notices\n", taken, notices);
    return 0;
}
