// The profiler hooks: bound Lua functions called when the remote profiler starts, stops
// and ticks.
#include "QuarnEngine/Quarn/Profiler/ProfilerTunnel.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/lua/native/ProfilerHooks.h"
#include "tests/TestTempDir.h"
#include "tests/game/lua/LuaTestSupport.h"

using Game::ProfilerHooks;

namespace
{
class ProfilerHooksTest : public LuaTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The hooks are one object for the whole process. Assigning a new one drops the functions
        // bound by an earlier test and the last reported running state, on which NotifyRunning
        // depends.
        ProfilerHooks::get_Instance() = ProfilerHooks();
    }
    // ProfilerHooks reads the table from the top of the stack and must leave it there, so this
    // helper takes it off itself. A failed ASSERT_TRUE leaves only the helper, not the test that
    // called it.
    void Bind(const std::string& tableChunk)
    {
        ASSERT_TRUE(Run("hookTable = " + tableChunk));
        lua_getglobal(L(), "hookTable");
        int top = lua_gettop(L());
        ProfilerHooks::get_Instance().Bind(L());
        EXPECT_EQ(lua_gettop(L()), top);
        lua_pop(L(), 1);
    }
};
} // namespace

TEST_F(ProfilerHooksTest, RunningChangesAreReportedOnce)
{
    Bind("{onRunningChanged = function(on) calls = (calls or '') .. tostring(on) .. ';' end,"
         " onUpdate = function() updates = (updates or 0) + 1 end}");
    ProfilerHooks& hooks = ProfilerHooks::get_Instance();
    // The first "not running" after creation calls nothing.
    hooks.NotifyRunning(L(), false);
    // The calls are false, true, true, false. The first matches the starting state and the second
    // true repeats the last one, so just two changes reach Lua: "true;false;".
    hooks.NotifyRunning(L(), true);
    hooks.NotifyRunning(L(), true);
    hooks.NotifyRunning(L(), false);
    EXPECT_EQ(Eval("return calls"), "true;false;");
    hooks.CallUpdate(L());
    hooks.CallUpdate(L());
    EXPECT_EQ(Eval("return updates"), "2");
}

TEST_F(ProfilerHooksTest, MissingHookLogsAnErrorEachCall)
{
    Bind("{}");
    ClearLogs();
    int top = lua_gettop(L());
    // The error is not limited to the first call: two calls give two lines, and the stack must
    // stay level each time.
    ProfilerHooks::get_Instance().CallLateUpdate(L());
    ProfilerHooks::get_Instance().CallLateUpdate(L());
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(LogsOfType(0).size(), 2u);
}

TEST_F(ProfilerHooksTest, InstalledIntoTheProfilerBridge)
{
    Bind("{onLateUpdate = function() late = (late or 0) + 1 end}");
    ProfilerHooks::Install();
    // The variable is static because a lambda without captures cannot read an ordinary local.
    static bool s_Enabled = true;
    Game::LuaProfiler::SetEnabledSource([] { return s_Enabled; });
    Game::LuaProfiler& profiler = Game::LuaProfiler::get_Instance();
    // The profiler is shared by the process, so it is put back to its not running state before the
    // first check.
    profiler.ResetForTests();
    profiler.OnLateUpdate(); // not running: no hook
    EXPECT_EQ(Eval("return tostring(late)"), "nil");
    // Local mode: the native run starts without a client.
    ProfilerLog::SetPath((TestProcessTempDir() / "LuaProfiler.log").string());
    profiler.SetLocalMode(true);
    ASSERT_TRUE(profiler.Start(false, 4000));
    profiler.OnLateUpdate();
    EXPECT_EQ(Eval("return tostring(late)"), "1");
    profiler.Stop();
    profiler.SetLocalMode(false);
    EXPECT_EQ(ProfilerHooks::GetLuaObjectCount(), 0);
    // The third source feeds the Lua object count. Without one the count is 0, as checked just
    // above.
    ProfilerHooks::SetCountSources(nullptr, nullptr, [] { return 7; }, nullptr);
    EXPECT_EQ(ProfilerHooks::GetLuaObjectCount(), 7);
    ProfilerHooks::SetCountSources(nullptr, nullptr, nullptr, nullptr);
    // The enabled source and the hooks outlive the test, so both are cleared to keep later tests
    // from calling into this one.
    Game::LuaProfiler::SetEnabledSource(nullptr);
    Game::LuaProfiler::SetLuaHooks({});
}
