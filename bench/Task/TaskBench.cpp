// Task system hot paths: loading a pack of 10,000 templates (records stay compressed, and
// with every record decoded eagerly), and one update pass over a full list of 80 tasks
// whose player questions go to Lua.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// The Lua headers declare plain C functions, so they are included with C linkage to match a
// library built as C.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "tools/taskpack/TaskPackWriter.h"

namespace
{
namespace fs = std::filesystem;

// The clock handed to the task system. Nothing advances it, so all update passes see the same
// second.
uint32_t g_Now = 1700000000;
// Counts calls of Notify. It is never reset, so the reported figure includes the setup and earlier
// runs of the benchmark function in this process.
size_t g_Sent = 0;
uint32_t CurTime()
{
    return g_Now;
}
int32_t Bias()
{
    return 0;
}
// Drops the message and returns 1, so no network cost enters the update pass.
int Notify(const unsigned char*, uint32_t)
{
    g_Sent++;
    return 1;
}

// The exit handler uses this copy and not the static inside BenchDir. That static finishes
// construction after the handler is registered, so it is destroyed before the handler runs; this
// one is constructed earlier and outlives it.
fs::path g_Dir;

void RemoveBenchDir()
{
    // With an error code, a failed removal does not throw during process exit.
    std::error_code ec;
    if (!g_Dir.empty())
        fs::remove_all(g_Dir, ec);
}

// Writes the packs once per process into a private folder served as layer 0.
const fs::path& BenchDir()
{
    static fs::path dir = [] {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/taskbench-XXXXXX";
        fs::path d = mkdtemp(tmpl);
        g_Dir = d;
        std::atexit(&RemoveBenchDir);
        fs::create_directories(d / "lazy");
        fs::create_directories(d / "eager");
        // The two packs differ only in the eager flag, so the gap between the two load benchmarks
        // comes from that flag.
        for (bool eager : {false, true})
        {
            TaskPackDescription desc;
            desc.subpacks = 4;
            for (uint32_t i = 0; i < 10000; i++)
            {
                TaskPackTemplate t;
                t.id = 10000 + i;
                t.eager = eager;
                t.name = u"Benchmark quest";
                t.texts[2] = u"Defeat the creatures that gather near the old mill and report back.";
                uint32_t v = 10;
                // The fixed part of a record is addressed by byte offset, and memcpy writes the
                // four bytes without assuming alignment.
                std::memcpy(t.fixed.data() + TF_DELIVER_NPC, &v, 4);
                t.fixed[TF_AT_NPC] = 1;
                v = 1;
                std::memcpy(t.fixed.data() + TF_METHOD, &v, 4);
                t.targets.resize(2);
                t.awards[0].fixed[AW_EXP] = 100;
                t.awards[0].groups.resize(1);
                t.awards[0].groups[0].items.resize(3);
                t.talks[0].id = 1;
                t.talks[0].windows.resize(1);
                t.talks[0].windows[0].text = u"Will you help us?";
                // One template in ten gets three children, 3,000 in total. The step of 4 keeps
                // their ids apart: i = 10 gives 100040 to 100042, i = 20 gives 100080 to 100082.
                // They start above the highest top-level id, 19999.
                if (i % 10 == 0)
                    for (uint32_t c = 0; c < 3; c++)
                    {
                        TaskPackTemplate child;
                        child.id = 100000 + i * 4 + c;
                        t.children.push_back(child);
                    }
                desc.tasks.push_back(std::move(t));
                // Both casts fit in 16 bits: the largest pair is 9999 and 19999.
                if (i < 16000)
                    desc.orders.emplace_back(static_cast<uint16_t>(i), static_cast<uint16_t>(10000 + i));
            }
            desc.autoOrder = false;
            std::string err;
            WriteTaskPack(desc, (d / (eager ? "eager" : "lazy") / "tasks.data").string(), err);
        }
        return d;
    }();
    return dir;
}

void LoadPack(benchmark::State& state, const char* sub)
{
    // The first call of BenchDir writes both packs, here before the timed loop.
    g_AFilePackMan.SetLayer(0, BenchDir().string().c_str(), true);
    std::string path = std::string(sub) + "/tasks.data";
    ATaskTemplStore* store = ATaskTemplStore::GetInstance();
    for (auto _ : state)
    {
        // Empties the shared store so that an iteration does not load on top of the previous one.
        // The time of this release is part of the result.
        store->Release();
        bool ok = LoadTasksFromPack(store, path.c_str());
        if (!ok)
            state.SkipWithError("pack did not load");
        benchmark::DoNotOptimize(ok);
    }
    // Taken while the last loaded pack is still in the store, before the final release.
    state.counters["templates"] = static_cast<double>(store->m_AllRecords.size());
    store->Release();
}

void BM_LoadPack10000Lazy(benchmark::State& state)
{
    LoadPack(state, "lazy");
}
BENCHMARK(BM_LoadPack10000Lazy)->Unit(benchmark::kMillisecond);

void BM_LoadPack10000Eager(benchmark::State& state)
{
    LoadPack(state, "eager");
}
BENCHMARK(BM_LoadPack10000Eager)->Unit(benchmark::kMillisecond);

void BM_UpdatePass80Tasks(benchmark::State& state)
{
    g_AFilePackMan.SetLayer(0, BenchDir().string().c_str(), true);
    ATaskTemplStore* store = ATaskTemplStore::GetInstance();
    store->Release();
    LoadTasksFromPack(store, "lazy/tasks.data");
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luahost_SetMainState(L);
    // The stubs return constants, so the pass measures the calls into Lua and not game logic
    // behind them.
    luaL_dostring(L, R"(
LuaTaskInterface = {
  GetPlayerLevel = function() return 30 end,
  GetCanTakeAwayItemCount = function(id) return 0 end,
  GetItemCount = function(id) return 0 end,
  CanDeliverItem = function(...) return true end,
  GetPos = function() return 0, 0, 0, 1, 0 end,
  GetItemPackByItemID = function(id) return 0 end,
  GetPlayerOccupation = function() return 0 end,
  GetPlayerOccupationLev = function() return 0 end,
  IsInFightState = function() return false end,
  IsActivityEnable = function() return true end,
}
function OnTaskUpdate() end
)");
    // The callbacks are in place before the task data is set up and tasks are added, so both
    // already run on the fixed clock.
    task_SetCurTimeCallback(&CurTime);
    task_SetTimeZoneBiasCallback(&Bias);
    task_SetNotifyServerCallback(&Notify);
    TaskInterface* task = TaskInterface::GetInstance();
    task->Release();
    task_InitFromServer(nullptr, 0, nullptr, 0, nullptr, 0, g_Now);
    // A reference into the task interface's own data, used until the Release at the end.
    TaskData& d = *task->GetData();
    // Ends on the entry count, not on an id. Templates with children, such as 10010, are passed
    // over; if the others are all accepted, 80 entries are reached at id 10088.
    for (uint32_t i = 0; d.entryCount < kTaskMaxActive; i++)
    {
        ATaskTempl* t = store->GetTaskTemplByID(10001 + i);
        if (t && !t->m_pFirstChild)
            AddTask(t, task, &d, -1, 0, nullptr, g_Now, nullptr, nullptr, kTaskNoIndex, 0, nullptr);
    }
    for (auto _ : state)
        UpdateTasks(task, 0);
    state.counters["entries"] = d.entryCount;
    state.counters["sent"] = static_cast<double>(g_Sent);
    task->Release();
    store->Release();
    // The host lets go of the state before it is closed, so it is not left with a dangling
    // pointer.
    luahost_SetMainState(nullptr);
    lua_close(L);
}
BENCHMARK(BM_UpdatePass80Tasks)->Unit(benchmark::kMicrosecond);
} // namespace
