// The installed services and script loading: require from a file package, printing to
// the engine log, safecall, loadscript and runscript, LogLib and the call operations.
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace
{
class LuaServicesTest : public LuaTest::Fixture
{
protected:
    // Packs four scripts and mounts them under "game", so scripts/main.lua is opened as
    // game/scripts/main.lua. A test must call this before it requires or loads any of them.
    void MountScripts()
    {
        MountPackage(
            {
                {"scripts/a/b/c.lua", "return { name = 'abc', arg = ... }"},
                {"scripts/broken.lua", "local = 1"},
                {"scripts/main.lua", "local m = require 'a.b.c' "
                                     "printlog('main', m.name, type(iPhone.get_generation())) started = true"},
                {"tools/echo.lua", "local a, b = ... return a, b, 'done'"},
            },
            "game");
        // A module name is resolved below this root with its dots turned into slashes: a.b.c
        // becomes game/scripts/a/b/c.lua. Tear-down sets the root back to empty.
        LuaMarshal::SetScriptRoot("game/scripts");
    }
};

TEST_F(LuaServicesTest, RequireReadsModulesFromThePackages)
{
    MountScripts();
    // The second word comes from the module's own "...", which shows that require passes the
    // module name to the chunk.
    EXPECT_EQ(Eval("local m = require 'a.b.c' return m.name .. ' ' .. m.arg"), "abc a.b.c");
    // Only the packages are searched: the same module is not on disk.
    std::string error = Eval("local ok, e = pcall(require, 'missing.module') return e");
    EXPECT_NE(error.find("game/scripts/missing/module.lua"), std::string::npos);
}

TEST_F(LuaServicesTest, RequireOfABrokenModuleCarriesTheCompileError)
{
    MountScripts();
    // The module holds "local = 1", which cannot compile. The error must carry both the file name
    // and Lua's syntax message, or a script author could not find the mistake.
    std::string error = Eval("local ok, e = pcall(require, 'broken') return e");
    EXPECT_NE(error.find("broken.lua"), std::string::npos);
    EXPECT_NE(error.find("expected near"), std::string::npos);
}

TEST_F(LuaServicesTest, PrintLogJoinsTheTextsOnOneLine)
{
    ASSERT_TRUE(Run("printlog(1, nil, true)"));
    auto infos = LogsOfType(3);
    ASSERT_EQ(infos.size(), 1u);
    // The values are joined by tabs, and nil and booleans are turned into text as well.
    EXPECT_EQ(infos[0].text, "[Lua] 1\tnil\ttrue");
    ClearLogs();
    ASSERT_TRUE(Run("printwarn('careful')"));
    auto warnings = LogsOfType(2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "[Lua] careful");
}

TEST_F(LuaServicesTest, PrintLogSkipsANonStringTostring)
{
    ASSERT_TRUE(Run("local t = setmetatable({}, {__tostring = function() return {} end}) printlog('a', t, 'b')"));
    // A __tostring that returns a table costs one error line, but the call goes on. The slot of
    // that value stays empty, which leaves two tabs in a row between a and b.
    EXPECT_EQ(LogsOfType(0).size(), 1u);
    auto infos = LogsOfType(3);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text, "[Lua] a\t\tb");
    ClearLogs();
    // A tostring that raises propagates as the script's error; nothing leaks on the way.
    EXPECT_FALSE(Run("printlog(setmetatable({}, {__tostring = function() error('no text') end}))"));
}

TEST_F(LuaServicesTest, SafecallReturnsStatusAndResults)
{
    // The message arrives as given, without a position in front, because error is called directly
    // by safecall and not from a line of Lua.
    EXPECT_EQ(Eval("local ok, e = safecall(error, 'plain') return tostring(ok) .. '|' .. e"), "false|plain");
    // tostring takes just the first value, the status, since table.concat rejects booleans. The
    // second select is last in the table, so it expands to both results, 1 and 2.
    EXPECT_EQ(Eval("return table.concat({tostring(select(1, safecall(function() return 1, 2 end))), "
                   "select(2, safecall(function() return 1, 2 end))}, ',')"),
              "true,1,2");
    // A call without a function also reports through the status instead of raising an error.
    EXPECT_EQ(Eval("local ok, e = safecall() return tostring(ok) .. ' ' .. type(e)"), "false string");
}

TEST_F(LuaServicesTest, LoadscriptAndRunscript)
{
    MountScripts();
    // loadscript returns nil and a message, whereas runscript raises the same text and therefore
    // needs the pcall. Both take the whole path with the mount folder, not a module name.
    EXPECT_EQ(Eval("local f, e = loadscript('game/nothing.lua') return tostring(f) .. '|' .. e"),
              "nil|cannot open script in the packages: game/nothing.lua");
    std::string error = Eval("local ok, e = pcall(runscript, 'game/nothing.lua') return e");
    EXPECT_NE(error.find("cannot open script in the packages: game/nothing.lua"), std::string::npos);
    // echo.lua receives 5 and nothing else, so b is nil and needs tostring before it can be
    // joined.
    EXPECT_EQ(Eval("local a, b, c = runscript('game/tools/echo.lua', 5) return a .. tostring(b) .. c"), "5nildone");
    EXPECT_EQ(Eval("local f = loadscript('game/tools/echo.lua') return select(3, f())"), "done");
    error = Eval("local ok, e = pcall(runscript) return e");
    EXPECT_NE(error.find("path"), std::string::npos);
}

TEST_F(LuaServicesTest, LogLibLogsTextsOnly)
{
    // A table or nil is dropped without a log line and without an error, while the number 2 below
    // is accepted as text.
    ASSERT_TRUE(Run("LogLib.LogError({}) LogLib.LogWarning(nil)"));
    EXPECT_TRUE(Logs().empty());
    ASSERT_TRUE(Run("LogLib.LogError('bad') LogLib.LogWarning(2) LogLib.Log('fine')"));
    ASSERT_EQ(Logs().size(), 3u);
    EXPECT_EQ(Logs()[0].type, 0);
    EXPECT_EQ(Logs()[1].type, 2);
    EXPECT_EQ(Logs()[2].type, 3);
    EXPECT_NE(Logs()[0].text.find("bad"), std::string::npos);
}

// Argument callback for the call operations: it pushes the arguments and returns how many it
// pushed.
int PushSeven(lua_State* L, void*)
{
    lua_pushinteger(L, 7);
    return 1;
}

TEST_F(LuaServicesTest, CallOperations)
{
    // A missing global and a failing function both return -1 and leave the stack empty. Only the
    // failing one logs an error, so the log tells them apart.
    EXPECT_EQ(LuaMarshal::CallGlobal(L(), "NoSuchFunction", nullptr), -1);
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_TRUE(Logs().empty());
    ASSERT_TRUE(Run("function Twice(x) return x * 2 end function Fails() error('fails') end"));
    // On success the result stays on the stack, here 7 * 2 = 14, and the caller has to clear it.
    EXPECT_EQ(LuaMarshal::CallGlobal(L(), "Twice", &PushSeven), 0);
    EXPECT_EQ(lua_tointeger(L(), -1), 14);
    lua_settop(L(), 0);
    EXPECT_EQ(LuaMarshal::CallGlobal(L(), "Fails", nullptr), -1);
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_EQ(LogsOfType(0).size(), 1u);
    EXPECT_EQ(LuaMarshal::DoString(L(), "return ...", &PushSeven), 0);
    EXPECT_EQ(lua_tointeger(L(), -1), 7);
}

TEST_F(LuaServicesTest, PackageChunkRequiresAModuleCallsTheDeviceAndLogs)
{
    MountScripts();
    // The fixture's set-up does not make this call, so the test makes it before running chunks
    // that use iPhone.
    Vm().RegisterWrapClasses();
    ASSERT_TRUE(Vm().RunChunk("local m = require 'a.b.c' "
                              "printlog('module', m.name, 'generation', type(iPhone.get_generation()), "
                              "'tracking', iPhone.advertisingTrackingEnabled)"));
    auto infos = LogsOfType(3);
    ASSERT_EQ(infos.size(), 1u);
    // rfind with position 0 is a starts-with test. The tracking value after the last tab is left
    // out of the comparison.
    EXPECT_EQ(infos[0].text.rfind("[Lua] module\tabc\tgeneration\tnumber\ttracking\t", 0), 0u);
    // The built-in start chunk runs the start module of the package, which requires a
    // module, calls the device class and logs.
    ClearLogs();
    ASSERT_TRUE(Vm().RunStartChunk());
    // main.lua sets this global as its last step, so it shows that the module ran to its end.
    EXPECT_EQ(Eval("return tostring(started)"), "true");
    ASSERT_EQ(LogsOfType(3).size(), 1u);
    EXPECT_EQ(LogsOfType(3)[0].text, "[Lua] main\tabc\tnumber");
}
} // namespace
