// The "TKUtil" module on a plain Lua state: members before and after init, brightness,
// battery reports from a sysfs fixture, network kinds, quick actions with and without force
// touch, browser parameters and the crash member.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"
#include "QuarnEngine/SDK/TKUtil/TKUtility.h"
#include "platform/services/DeviceStatus.h"
#include "tests/TestTempDir.h"

namespace
{
namespace fs = std::filesystem;

// Parent folders are made first, because an ofstream creates no directories and would fail
// quietly. The stream is a temporary, so the file is closed before the function returns, and a
// second call for the same path replaces the old text.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Each case gets its own Lua state, while the module's state, the registered main state and the
// power supply root belong to the process; SetUp sets those and TearDown puts them back.
class TKUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TKUtil_ResetForTests();
        TKUtil_SetForceTouchAvailable(false);
        ASSERT_FALSE(m_Dir.Path().empty());
        DeviceStatus::SetPowerSupplyRoot(m_Dir.Path().string());
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_TKUtil_module(L);
        // Whatever loading left on the stack is dropped, because some tests end by checking that
        // the top is 0.
        lua_settop(L, 0);
        luahost_SetMainState(L);
    }
    void TearDown() override
    {
        // The module lets go of its callbacks and the host forgets L while the state is still
        // open; closing it first would leave them with a dead pointer.
        TKUtil_ResetForTests();
        luahost_SetMainState(nullptr);
        lua_close(L);
        DeviceStatus::SetPowerSupplyRoot("/sys/class/power_supply");
    }
    // Runs the chunk and answers its first result as text ("error: ..." on failure).
    std::string Run(const std::string& chunk)
    {
        // lua_pcall is asked for exactly one result, so a chunk without a return gives "nil". That
        // result or an error message sits above the remembered top, and one settop removes either.
        const int top = lua_gettop(L);
        std::string out;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            out = std::string("error: ") + lua_tostring(L, -1);
        else if (lua_isnil(L, -1))
            out = "nil";
        else if (lua_isboolean(L, -1))
            out = lua_toboolean(L, -1) ? "true" : "false";
        else
            out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, top);
        EXPECT_EQ(lua_gettop(L), top);
        return out;
    }
    // Lays out one battery as sysfs does, with one newline-ended value per file. Calling it again
    // overwrites the reading, which is how a test makes the battery change between polls.
    void Battery(const std::string& capacity, const std::string& status)
    {
        WriteFile(m_Dir.Path() / "BAT0" / "capacity", capacity + "\n");
        WriteFile(m_Dir.Path() / "BAT0" / "status", status + "\n");
    }

    TestTempDir m_Dir{"tkutil"};
    lua_State* L = nullptr;
};

TEST_F(TKUtilTest, MembersBeforeInitDoNothingButTheLastFour)
{
    // select('#', ...) counts results, so "0" proves that nothing at all is returned; a returned
    // nil would count as "1".
    EXPECT_EQ(Run("return select('#', TKUtil.oldScreenBright())"), "0");
    EXPECT_EQ(Run("return select('#', TKUtil.getNetworkState())"), "0");
    EXPECT_EQ(Run("return select('#', TKUtil.getNetworkProviderID())"), "0");
    EXPECT_EQ(Run("TKUtil.crash() return 'still here'"), "still here");
    // Before init even a number passes here without an error; once init has run, an argument that
    // is no table raises one.
    EXPECT_EQ(Run("TKUtil.OpenUrlWithParameters(5) return 'ignored'"), "ignored");
    EXPECT_EQ(Run("return TKUtil.getQuickAction()"), "");
    EXPECT_EQ(Run("return TKUtil.isSupport3DTouch()"), "false");
    EXPECT_EQ(Run("TKUtil.setQuickActionCallback(nil) return 'ok'"), "ok");
    EXPECT_EQ(TKUtil_GetService(), nullptr);
    EXPECT_EQ(Run("TKUtil.init(3)"), "error: [string \"TKUtil.init(3)\"]:1: TKUtil.init #1 must be table");
}

TEST_F(TKUtilTest, BrightnessIsSavedBeforeAChange)
{
    // 0.75 has an exact binary form, so it comes back from float as "0.75"; a saved 0.2 would
    // print as 0.20000000298023.
    device_SetScreenBrightness(0.75f);
    EXPECT_EQ(Run("TKUtil.init({}) return TKUtil.oldScreenBright()"), "-1");
    EXPECT_EQ(Run("TKUtil.screenBright() TKUtil.screenBright(0.2) return TKUtil.oldScreenBright()"), "0.75");
    EXPECT_FLOAT_EQ(device_GetScreenBrightness(), 0.2f);
    EXPECT_EQ(Run("return TKUtil.getNetworkProviderID()"), "");
    device_SetScreenBrightness(1.0f);
}

TEST_F(TKUtilTest, BatteryReportsAtOnceThenOnlyChanges)
{
    Battery("57", "Charging");
    // One report joins the three arguments: "57,-1,2" is the capacity from the file, -1, and a
    // number that follows the status, 2 for "Charging" and 5 for "Full".
    Run("reports = {} TKUtil.init({onBattery = function(l, r, s) reports[#reports + 1] = l .. ',' .. r .. ',' .. s end})");
    EXPECT_EQ(Run("TKUtil.getBattery() return table.concat(reports, ';')"), "57,-1,2");
    EXPECT_EQ(Run("TKUtil.getBattery() return table.concat(reports, ';')"), "57,-1,2");
    // The concrete type gives access to PollBattery, so the test decides when a reading happens.
    // The pointer is fetched after init because TKUtil_GetService answers null before it.
    auto* service = static_cast<TKUtilityIOS*>(TKUtil_GetService());
    service->PollBattery(false);
    EXPECT_EQ(Run("return #reports"), "1");
    Battery("100", "Full");
    service->PollBattery(false);
    EXPECT_EQ(Run("return reports[2]"), "100,-1,5");
    // A handler that raises is dropped and the stack is kept.
    Run("TKUtil.init({onBattery = function() error('boom') end})");
    Battery("99", "Discharging");
    service->PollBattery(false);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(TKUtilTest, NetworkStateIsAKnownCode)
{
    const std::string code = Run("TKUtil.init({}) return TKUtil.getNetworkState()");
    EXPECT_TRUE(code == "0" || code == "100" || code == "204") << code;
}

TEST_F(TKUtilTest, QuickActionsWithAndWithoutForceTouch)
{
    // The first row has a callback yet expects both texts empty: without force touch an action is
    // neither stored nor passed on.
    struct Row
    {
        bool forceTouch;
        bool callback;
        const char* stored;
        const char* heard;
    } const rows[] = {
        {false, true, "", ""},
        {true, false, "shop", ""},
        {true, true, "shop", "shop"},
    };
    for (const Row& row : rows)
    {
        // A callback left from the row before would still be heard, and isSupport3DTouch would
        // keep its earlier answer, so each row starts from a reset module.
        TKUtil_ResetForTests();
        TKUtil_SetForceTouchAvailable(row.forceTouch);
        Run("heard = ''");
        if (row.callback)
            Run("TKUtil.setQuickActionCallback(function(t) heard = heard .. t end)");
        TKUtil_HandleQuickAction("shop");
        // A null action must change nothing: the stored text stays "shop" and heard does not grow.
        TKUtil_HandleQuickAction(nullptr);
        EXPECT_EQ(Run("return TKUtil.getQuickAction()"), row.stored) << row.forceTouch << row.callback;
        EXPECT_EQ(Run("return heard"), row.heard) << row.forceTouch << row.callback;
        EXPECT_EQ(Run("return TKUtil.isSupport3DTouch()"), row.forceTouch ? "true" : "false");
    }
    // Removing the callback leaves the next action only stored.
    Run("TKUtil.setQuickActionCallback(nil)");
    TKUtil_HandleQuickAction("bag");
    EXPECT_EQ(Run("return TKUtil.getQuickAction() .. '/' .. heard"), "bag/shop");
    // The answer is fixed once asked.
    TKUtil_SetForceTouchAvailable(false);
    EXPECT_EQ(Run("return TKUtil.isSupport3DTouch()"), "true");
}

TEST_F(TKUtilTest, CallbacksSetInACoroutineRunOnTheMainState)
{
    TKUtil_SetForceTouchAvailable(true);
    Battery("40", "Discharging");
    // Each callback notes whether it ran on the main state (no running coroutine there); the
    // coroutine that set them is collected before anything is delivered.
    ASSERT_EQ(Run(R"(
        heard = {}
        local function where() return coroutine.running() == nil and "main" or "coroutine" end
        local co = coroutine.create(function()
          TKUtil.init({onBattery = function(l) heard[#heard + 1] = "battery " .. where() end})
          TKUtil.setQuickActionCallback(function(t) heard[#heard + 1] = t .. " " .. where() end)
          TKUtil.setForceCallback(function(v) heard[#heard + 1] = "force " .. where() end)
        end)
        assert(coroutine.resume(co))
        co = nil
        collectgarbage() collectgarbage())"),
              "nil");
    TKUtil_HandleQuickAction("shop");
    static_cast<TKUtilityIOS*>(TKUtil_GetService())->PollBattery(true);
    EXPECT_EQ(Run("return table.concat(heard, '; ')"), "shop main; battery main");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(TKUtilTest, ForceCallbackTakesAFunctionOrNil)
{
    Run("forces = '' TKUtil.setForceCallback(function(v, m) forces = forces .. v .. '/' .. m .. ' ' end)");
    EXPECT_EQ(Run("TKUtil.setForceCallback(7)"),
              "error: [string \"TKUtil.setForceCallback(7)\"]:1: TKUtil.setForceCallback #1 must be function");
    EXPECT_EQ(Run("return forces"), "");
    EXPECT_EQ(Run("TKUtil.setForceCallback(nil) TKUtil.setForceCallback() return 'cleared'"), "cleared");
}

TEST_F(TKUtilTest, BrowserParametersAndTheirChecks)
{
    PVCustomBrowser::DestroyInstance();
    Run("TKUtil.init({})");
    Run("TKUtil.setBrowserParameters({border = 7.9, bar_height = 50})");
    // Without true as the second argument the table is ignored and a fresh browser keeps its
    // border of 12; with it, 7.9 is cut to 7, not rounded to 8.
    EXPECT_EQ(PVCustomBrowser::Instance().params().border, 12);
    Run("TKUtil.setBrowserParameters({border = 7.9, bar_height = 50}, true)");
    EXPECT_EQ(PVCustomBrowser::Instance().params().border, 7);
    EXPECT_EQ(PVCustomBrowser::Instance().params().barHeight, 50);
    EXPECT_EQ(Run("TKUtil.OpenUrlWithParameters('x')"),
              "error: [string \"TKUtil.OpenUrlWithParameters('x')\"]:1: TKUtil.OpenUrlWithParameters #1 must be table");
    EXPECT_EQ(Run("TKUtil.sharePicture(nil)"),
              "error: [string \"TKUtil.sharePicture(nil)\"]:1: TKUtil.sharePicture #1 must be table");
    EXPECT_NE(Run("TKUtil.setBrowserParameters(1)").find("must be table"), std::string::npos);
    PVCustomBrowser::DestroyInstance();
}

TEST_F(TKUtilTest, OpenUrlWithParametersPicksTheBrowserByIsWindow)
{
    PVCustomBrowser::DestroyInstance();
    PVEmbeddedBrowser::DestroyInstance();
    Run("TKUtil.init({})");
    // The flag travels as the text 'true' or 'false', not as a Lua boolean, and a relative path
    // comes out with "file:" in front.
    Run("TKUtil.OpenUrlWithParameters({url = 'Data/page.html', isWindow = 'true', a = '1'})");
    EXPECT_EQ(PVCustomBrowser::Instance().webView().url(), "file:Data/page.html");
    EXPECT_EQ(PVEmbeddedBrowser::Instance().webView().url(), "");
    Run("TKUtil.OpenUrlWithParameters({url = 'Data/other.html', isWindow = 'false', a = '1'})");
    EXPECT_EQ(PVEmbeddedBrowser::Instance().webView().url(), "file:Data/other.html");
    PVCustomBrowser::DestroyInstance();
    PVEmbeddedBrowser::DestroyInstance();
}

// _exit ends the child at once, without exit handlers or static destructors, so the flush is done
// by hand. Status 3 tells this handler apart from the default's 134.
void QuietCrash()
{
    std::fputs("crash handler ran\n", stderr);
    std::fflush(stderr);
    _exit(3);
}

TEST_F(TKUtilTest, CrashEndsTheProcessAfterInit)
{
    // The block runs in a child process, so its init does not reach the test itself and the second
    // block has to repeat it. ExitedWithCode matches a normal exit; death by a signal would fail
    // the check.
    EXPECT_EXIT(
        {
            Run("TKUtil.init({})");
            Run("TKUtil.crash()");
        },
        ::testing::ExitedWithCode(134), "");
    TKUtil_SetCrashHandler(&QuietCrash);
    EXPECT_EXIT(
        {
            Run("TKUtil.init({})");
            Run("TKUtil.crash()");
        },
        ::testing::ExitedWithCode(3), "crash handler ran");
    TKUtil_SetCrashHandler(nullptr);
}
} // namespace
