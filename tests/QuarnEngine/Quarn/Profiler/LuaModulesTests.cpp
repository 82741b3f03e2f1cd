/*
 * Runs Lua scripts against the allocation profiler, snapshot and utility modules and checks their
 * results from C++. Scripts usually leave their results in globals of the fixture's state `L`,
 * which the C++ side reads back by name or from the stack; later scripts of a test build on
 * globals set by earlier ones. Chunk names and line breaks in the scripts are part of the tests,
 * since the reports quote source positions. The memory log test creates a Lua state of its own,
 * because it needs the allocation hook installed there and also checks what remains after the
 * state is closed.
 */
#include <cstring>

#include "tests/QuarnEngine/Quarn/Profiler/ProfilerTestUtil.h"

using namespace proftest;

class LuaModulesTest : public LuaStateTest
{
};

TEST_F(LuaModulesTest, AllocProfilerReportsByTraceback)
{
    // Shows that a global without a value reads as an empty text, so the same result after
    // `getinfo()` means that it returned nothing. Calling `getinfo` or `stop` before `start` must
    // raise no error.
    EXPECT_EQ(Global("none"), "");
    Run("none = LuaAllocProfiler.getinfo()");
    EXPECT_EQ(Global("none"), "");
    Run("LuaAllocProfiler.stop()");
    Run("function make() return {1, 2, 3, 4, 5, 6, 7, 8} end\n"
        "LuaAllocProfiler.start()\n"
        "keep = {}\n"
        "for i = 1, 10 do keep[i] = make() end\n"
        "report = LuaAllocProfiler.getinfo()\n"
        "LuaAllocProfiler.stop()\n"
        "after = LuaAllocProfiler.getinfo()",
        "@alloc_test.lua");
    std::string report = Global("report");
    // `rfind` with position 0 can match only at the start, which makes this a starts-with test.
    // The line checked below is 4, where the loop calls `make`: one script line stands in each
    // string literal before it.
    EXPECT_EQ(report.rfind("total (", 0), 0u) << report;
    EXPECT_NE(report.find(" in "), std::string::npos);
    EXPECT_NE(report.find("] @alloc_test.lua:4\n"), std::string::npos) << report;
    EXPECT_NE(report.find("[0] "), std::string::npos);
    EXPECT_EQ(Global("after"), "");
    // The state's own allocator is back.
    void* ud = nullptr;
    EXPECT_NE(lua_getallocf(L, &ud), nullptr);
}

TEST_F(LuaModulesTest, AllocProfilerKeepsTheLineOfALongChunkName)
{
    // A chunk loaded from a string is named by its whole text, here past a thousand bytes; the
    // two lines allocate from a library call, below which the chunk is level 1.
    const std::string chunk = "-- " + std::string(1500, 'x') +
                              "\n"
                              "LuaAllocProfiler.start() a = string.rep('a', 100)\n"
                              "b = string.rep('b', 200)\n"
                              "report = LuaAllocProfiler.getinfo() LuaAllocProfiler.stop()";
    Run(chunk, chunk.c_str());
    const std::string report = Global("report");
    for (const char* line : {":2\n", ":3\n"})
        EXPECT_NE(report.find("[1] " + chunk + line), std::string::npos) << line;
}

TEST_F(LuaModulesTest, SnapshotReferencesAndKeys)
{
    Run("shared = {} holder1 = {x = shared} holder2 = {y = shared, z = shared}\n"
        "weak = setmetatable({}, {__mode = 'k'}) weak[{}] = 1\n"
        "local up = {} function withup() return up end\n"
        "snap = snapshot.snapshot()",
        "@snap.lua");
    lua_getglobal(L, "snap");
    int snap = lua_gettop(L);
    // The snapshot is keyed by object address, as light userdata, with a description as value. The
    // lookup uses the absolute index `snap`, because the pushes here would shift a relative one.
    // The text is copied before the pop, since Lua may free the string once it has left the stack.
    auto textOf = [&](const char* global) {
        lua_getglobal(L, global);
        lua_pushlightuserdata(L, const_cast<void*>(lua_topointer(L, -1)));
        lua_rawget(L, snap);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        return text;
    };
    std::string shared = textOf("shared");
    EXPECT_EQ(shared.rfind("table\n", 0), 0u) << shared;
    EXPECT_NE(shared.find(" : x\n"), std::string::npos) << shared;
    // Two keys from one referrer: only the last description seen stays.
    EXPECT_EQ((shared.find(" : y\n") != std::string::npos) + (shared.find(" : z\n") != std::string::npos), 1);
    // `withup` is defined on the script's third line and holds `up` as an upvalue.
    EXPECT_NE(textOf("withup").find("snap.lua:3\n"), std::string::npos) << textOf("withup");
    // A native function without upvalues is not listed.
    EXPECT_EQ(textOf("print"), "");
    lua_getfield(L, LUA_REGISTRYINDEX, "mainthread");
    lua_pushlightuserdata(L, const_cast<void*>(lua_topointer(L, -1)));
    lua_rawget(L, snap);
    EXPECT_TRUE(lua_isstring(L, -1));
    lua_settop(L, 0);

    // A string key is shown bare; the other kinds tested here are put in brackets, so the number
    // 1.5 gives [1.5].
    Run("k1, k2, k3, k4 = snapshot.tokeystring(1.5), snapshot.tokeystring('name'), snapshot.tokeystring(nil),"
        "snapshot.tokeystring(true)");
    EXPECT_EQ(Global("k1"), "[1.5]");
    EXPECT_EQ(Global("k2"), "name");
    EXPECT_EQ(Global("k3"), "[nil]");
    EXPECT_EQ(Global("k4"), "[true]");
    // The argument is the smallest size to list. An empty table measures 1, so it appears for 0
    // and 1 but not for 2, while the table with 100 elements passes the limit of 50.
    Run("empty = {} big = {} for i = 1, 100 do big[i] = i end\n"
        "local function has(list, t) for _, v in ipairs(list) do if v == t then return true end end return false end\n"
        "all0, all1, all2 = has(snapshot.bigtable(0), empty), has(snapshot.bigtable(1), empty),"
        "has(snapshot.bigtable(2), empty) bigIn = has(snapshot.bigtable(50), big)");
    lua_getglobal(L, "all0");
    lua_getglobal(L, "all1");
    lua_getglobal(L, "all2");
    lua_getglobal(L, "bigIn");
    // The stack was emptied before, so positions 1 to 4 match the order of the four pushes above.
    EXPECT_TRUE(lua_toboolean(L, 1));
    EXPECT_TRUE(lua_toboolean(L, 2));
    EXPECT_FALSE(lua_toboolean(L, 3));
    EXPECT_TRUE(lua_toboolean(L, 4));
    lua_settop(L, 0);
    EXPECT_NE(RunError("snapshot.bigtable('x')").find("bad argument #1 to 'bigtable'"), std::string::npos);
}

// `bigtable` sees tables the registry cannot reach, sizes them by what they hold allocated
// and lists them newest first.
TEST_F(LuaModulesTest, BigTableFindsEveryLiveTable)
{
    // The collector is stopped so that the unreachable table still exists when the list is taken,
    // and restarted at the end. Tables that must not be kept alive by the test are recognised by
    // their `tostring` text instead of a reference. `emptied` counts although its 100 elements are
    // nil again, because the space stays allocated; `presized` gets its 40 places from the
    // constructor.
    Run("collectgarbage('stop')\n"
        "local function has(list, t) for _, v in ipairs(list) do if v == t then return true end end return false end\n"
        "local function index(list, t) for i, v in ipairs(list) do if v == t then return i end end end\n"
        "local localOnly = {}\n"
        "inLocal = has(snapshot.bigtable(0), localOnly)\n"
        "local co = coroutine.create(function() local inCo = {} marker = tostring(inCo) coroutine.yield() end)\n"
        "coroutine.resume(co)\n"
        "local found = false\n"
        "for _, t in ipairs(snapshot.bigtable(0)) do if tostring(t) == marker then found = true end end\n"
        "inCoroutine = found\n"
        "do local garbage = {} garbageText = tostring(garbage) end\n"
        "found = false\n"
        "for _, t in ipairs(snapshot.bigtable(0)) do if tostring(t) == garbageText then found = true end end\n"
        "inGarbage = found\n"
        "local emptied = {} for i = 1, 100 do emptied[i] = i end for i = 1, 100 do emptied[i] = nil end\n"
        "local sized = table.concat({'return {', string.rep('0,', 40), '}'})\n"
        "local presized = loadstring(sized)()\n"
        "local list = snapshot.bigtable(40)\n"
        "emptiedIn, presizedIn = has(list, emptied), has(list, presized)\n"
        "older, newer = {}, {}\n"
        "local all = snapshot.bigtable(0)\n"
        "newestFirst = index(all, newer) < index(all, older)\n"
        // The listing itself is the newest table and, still empty when first seen, measures 1.
        "local self1, self2 = snapshot.bigtable(1), snapshot.bigtable(2)\n"
        "listsItselfFirst = self1[1] == self1 and not has(self2, self2)\n"
        // A call leaves no table of its own behind for the next one to find.
        "local before = snapshot.bigtable(7)\n"
        "local after = snapshot.bigtable(7)\n"
        "local seen = {} for _, t in ipairs(before) do seen[t] = true end\n"
        "noLeftovers = true\n"
        "for _, t in ipairs(after) do if not seen[t] and t ~= before then noLeftovers = false end end\n"
        "collectgarbage('restart')");
    for (const char* name : {"inLocal", "inCoroutine", "inGarbage", "emptiedIn", "presizedIn", "newestFirst",
                             "listsItselfFirst", "noLeftovers"})
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_toboolean(L, -1)) << name;
        lua_pop(L, 1);
    }
}

// Tables found in the middle of a collection cycle are handed back safely: the collector may
// sit in any phase when the list is walked.
TEST_F(LuaModulesTest, BigTableDuringCollection)
{
    // Small collector steps between allocations let the calls meet the collector at different
    // points of its cycle. Each round keeps 10 of 50 new tables, and `keep` is dropped once it
    // passes 500, after round 51, so live and dead tables are mixed. Reading `t[1]` touches each
    // listed table, and the final full collection goes over what remains.
    Run("local keep = {}\n"
        "for round = 1, 200 do\n"
        "  for i = 1, 50 do local t = {i} if i % 5 == 0 then keep[#keep + 1] = t end end\n"
        "  collectgarbage('step', 1)\n"
        "  local list = snapshot.bigtable(1)\n"
        "  for _, t in ipairs(list) do local _ = t[1] end\n"
        "  if #keep > 500 then keep = {} end\n"
        "end\n"
        "collectgarbage('collect')\n"
        "survived = #snapshot.bigtable(0) > 0");
    lua_getglobal(L, "survived");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaModulesTest, UtilityFunctions)
{
    Run("n = utility.GetCppMem() utility.dumpmem() utility.dummy() utility.AFileSetLogOutput(true)"
        " utility.AFileSetMainThreadId(1)");
    EXPECT_EQ(Number("n"), 0);
    // `free(42)` passes without an error, being no pointer at all. The global `p` still holds the
    // old address afterwards, so the next call is a double free and must be refused, as must a
    // userdata that did not come from `utility.malloc`.
    Run("p = utility.malloc(64) utility.free(p) utility.free(42)");
    EXPECT_NE(RunError("utility.free(p)").find("not a live block"), std::string::npos);
    EXPECT_NE(RunError("utility.free(io.stdout)").find("not a live block"), std::string::npos);
    EXPECT_NE(RunError("utility.malloc('many')").find("bad argument"), std::string::npos);

    // The remembered brightness stays at 0.25 when 0.75 is set later, so a plain set does not
    // overwrite it.
    Run("utility.screenBright(0.25) utility.screenBright() saved = utility.oldScreenBright()"
        " utility.screenBright(0.75) kept = utility.oldScreenBright()");
    EXPECT_FLOAT_EQ(static_cast<float>(Number("saved")), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(Number("kept")), 0.25f);

    // 99 characters is the longest text that comes through. One more gives an empty result, not a
    // shortened text. The clipboard belongs to the device layer and not to the Lua state, which is
    // why it is cleared again below.
    std::string fits(99, 'a'), tooLong(100, 'b');
    device_SetClipboardText(fits.c_str());
    Run("c1 = utility.getClipboard()");
    device_SetClipboardText(tooLong.c_str());
    Run("c2 = utility.getClipboard()");
    device_SetClipboardText(nullptr);
    EXPECT_EQ(Global("c1"), fits);
    EXPECT_EQ(Global("c2"), "");

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script looks for it by its relative name.
    std::ofstream(folder + "/present.txt") << "x";
    Run("e1, e2 = utility.IsFileExist('present.txt'), utility.IsFileExist('absent.txt')");
    lua_getglobal(L, "e1");
    lua_getglobal(L, "e2");
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_settop(L, 0);
}

TEST_F(LuaModulesTest, MemoryLogAttributesLiveBlocks)
{
    lua_State* H = luaL_newstate();
    luaL_openlibs(H);
    luahost_InstallAllocHook(H);
    lua_pushcfunction(H, luaopen_utility);
    lua_call(H, 0, 0);
    const char* lplus = "function makeit() return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} end";
    ASSERT_EQ(luaL_loadbuffer(H, lplus, std::strlen(lplus), "@LPlus.lua"), 0);
    ASSERT_EQ(lua_pcall(H, 0, 0, 0), 0);
    const char* user = "kept = {}\nfor i = 1, 20 do kept[i] = makeit() end\nutility.dumpluamem()";
    ASSERT_EQ(luaL_loadbuffer(H, user, std::strlen(user), "@memtest.lua"), 0);
    ASSERT_EQ(lua_pcall(H, 0, 0, 0), 0) << lua_tostring(H, -1);
    LuaAllocStats stats = {};
    ASSERT_TRUE(luahost_GetAllocStats(H, &stats));
    // The loop keeps 20 tables, each at least one allocation, and loading the chunks adds more.
    EXPECT_GT(stats.allocations, 20u);
    lua_close(H);
    // Closing the state must also drop its statistics. `H` no longer points to a live state here
    // and serves merely to ask for the record, so the call has to return false.
    EXPECT_FALSE(luahost_GetAllocStats(H, nullptr));

    std::string log = ReadFile(folder + "/luamemlog.txt");
    EXPECT_EQ(log.rfind("lua total alloc ", 0), 0u) << log;
    EXPECT_NE(log.find("in file: @memtest.lua\n\n"), std::string::npos) << log;
    // The allocations inside the "lplus.lua" chunk are filed under its caller's line.
    EXPECT_NE(log.find("@memtest.lua:2\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("in file: @LPlus.lua"), std::string::npos) << log;
    EXPECT_NE(log.find("sub alloc "), std::string::npos);
}
