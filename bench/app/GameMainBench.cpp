// One frame's Update + LateUpdate with empty Lua globals against two bare protected calls,
// and FileLogger::WriteLine against appends to a file kept open.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/Logging.h"
#include "game/app/GameMain.h"
#include "game/app/services/LogServices.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/Runtime.h"

namespace
{
// Discards console output, which would otherwise be printed among the results.
int Quiet(int, const char*, va_list) { return 0; }

// Three benchmarks start with this, and the library may call a benchmark function several times
// while it settles the iteration count. Anything added here has to bear being repeated in one
// process.
void Prepare()
{
    tressel::Initialize("App Bench");
    SetConsoleOutputHook(&Quiet);
}

void BM_GameMainFrame(benchmark::State& state)
{
    Prepare();
    Game::GameMain main;
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RunChunk("function OnUpdate() end function OnLateUpdate() end");
    // Set by hand, as the normal start-up is not run here. The two Lua functions are empty, so
    // what is timed is the way into Lua and back.
    main.started = true;
    for (auto _ : state)
    {
        main.Update();
        main.LateUpdate();
    }
    Game::LuaVmHolder::Reset();
}
BENCHMARK(BM_GameMainFrame);

void BM_TwoBarePCalls(benchmark::State& state)
{
    Prepare();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    // Borrowed from the holder, so it is valid only until the Reset below.
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaVmHolder::Get()->RunChunk("function OnUpdate() end function OnLateUpdate() end");
    for (auto _ : state)
    {
        lua_getglobal(L, "OnUpdate");
        lua_pushnumber(L, 0.016);
        // One argument, no results and no message handler. The call pops the function and its
        // argument, so the Lua stack is level again for the next iteration.
        lua_pcall(L, 1, 0, 0);
        lua_getglobal(L, "OnLateUpdate");
        lua_pushnumber(L, 0.016);
        lua_pcall(L, 1, 0, 0);
    }
    Game::LuaVmHolder::Reset();
}
BENCHMARK(BM_TwoBarePCalls);

std::filesystem::path BenchRoot()
{
    return std::filesystem::temp_directory_path() / ("game_app_bench_" + std::to_string(getpid()));
}

void BM_FileLoggerWriteLine(benchmark::State& state)
{
    Prepare();
    Game::GameMain main;
    // The root and the instance pointer are set before the logger is first fetched.
    main.dataRoot = BenchRoot().string();
    Game::GameMain::instance = &main;
    Game::FileLogger& logger = Game::FileLogger::get_Instance();
    for (auto _ : state)
        logger.WriteLine("a line of the benchmark with some text in it");
    // The logger goes before its folder is deleted, so it is not left working in a folder that has
    // gone.
    Game::FileLogger::DestroyForTests();
    std::filesystem::remove_all(BenchRoot());
}
BENCHMARK(BM_FileLoggerWriteLine);

void BM_AppendToOpenFile(benchmark::State& state)
{
    std::filesystem::create_directories(BenchRoot());
    FILE* f = std::fopen((BenchRoot() / "open.log").c_str(), "a");
    // The time stamp is ready-made text and fputs writes to stdio's buffer, with no flush per
    // line. This is the floor for logging a line: no clock, no formatting, no reopening.
    for (auto _ : state)
        std::fputs("[2026-01-01 00:00:00.000] a line of the benchmark with some text in it\n", f);
    std::fclose(f);
    std::filesystem::remove_all(BenchRoot());
}
BENCHMARK(BM_AppendToOpenFile);
} // namespace
