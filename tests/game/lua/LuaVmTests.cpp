// The state owner: construction order and what it installs, libraries, chunks, the
// protected calls and their logging, describing values, closing and restarting.
#include "game/lua/LuaException.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/Exception.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace
{
class LuaVmTest : public LuaTest::Fixture
{
};

// This and ReturnTwo differ only in their result, which shows which function a library entry
// holds.
int ReturnOne(lua_State* L)
{
    lua_pushinteger(L, 1);
    return 1;
}

int ReturnTwo(lua_State* L)
{
    lua_pushinteger(L, 2);
    return 1;
}

TEST_F(LuaVmTest, ConstructionLeavesAnEmptyStackAndTheSearcherFirst)
{
    EXPECT_EQ(lua_gettop(L()), 0);
    lua_getfield(L(), LUA_REGISTRYINDEX, "managed_host");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
    // A plain state has four loaders; the searcher went in front of them.
    EXPECT_EQ(Eval("return #package.loaders"), "5");
    lua_getglobal(L(), "package");
    lua_getfield(L(), -1, "loaders");
    lua_rawgeti(L(), -1, 1);
    EXPECT_EQ(lua_type(L(), -1), LUA_TFUNCTION);
    lua_rawgeti(L(), -2, 2);
    // The stack now holds package, loaders and two loaders, so -4 is package. With preload on top
    // there are five values to pop.
    lua_getfield(L(), -4, "preload");
    lua_pop(L(), 5);
    EXPECT_EQ(Eval("return type(printlog) .. type(printwarn) .. type(safecall) .. type(loadscript) .. "
                   "type(runscript) .. type(LogLib.ObjectCount) .. type(SetupClassMeta) .. type(DescribeValue)"),
              "functionfunctionfunctionfunctionfunctionfunctionfunctionfunction");
    EXPECT_TRUE(Logs().empty());
}

TEST_F(LuaVmTest, FailingBootChunkStopsTheSetUpWithItsErrorOnTheStack)
{
    // The first chunk compiles and fails when run, the second fails to compile. Both must leave
    // the VM in the same half-built state.
    struct Case
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"error('boot broke')", "boot broke"},
        {"this is not lua", "'=' expected"},
    };
    for (const Case& c : cases)
    {
        ClearLogs();
        // Replaces the VM the fixture made, so L() and Vm() refer to the new one from here on.
        LuaVmHolder::Set(std::make_unique<LuaVm>(c.chunk));
        EXPECT_TRUE(LogsOfType(0).empty()) << c.chunk;
        EXPECT_EQ(LogsOfType(3).size(), 1u) << c.chunk;
        // The boot error is the single value on the stack. The failure shows up as one message
        // line, not as an error line.
        ASSERT_EQ(lua_gettop(L()), 1) << c.chunk;
        const char* error = lua_tostring(L(), -1);
        ASSERT_NE(error, nullptr) << c.chunk;
        EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
        // The globals and the traceback handler are in place; LogLib and the searcher are not.
        EXPECT_EQ(Eval("return type(printlog) .. ' ' .. type(LogLib) .. ' ' .. #package.loaders"), "function nil 4")
            << c.chunk;
        // The traceback handler must already work in this state, so a later script error is logged
        // with its stack.
        EXPECT_FALSE(Run("error('later')"));
        auto errors = LogsOfType(0);
        ASSERT_EQ(errors.size(), 1u) << c.chunk;
        EXPECT_NE(errors[0].text.find("stack traceback"), std::string::npos) << errors[0].text;
        // Eval and Run restore the stack to where they found it, so the boot error is still there.
        EXPECT_EQ(lua_gettop(L()), 1) << c.chunk;
    }
}

TEST_F(LuaVmTest, RegisterLibraryCreatesOrExtendsTheGlobal)
{
    LuaVm::RegisterLibrary(L(), "Lib", {{"one", &ReturnOne}});
    EXPECT_EQ(lua_gettop(L()), 0);
    ASSERT_TRUE(Run("Lib.keep = 'kept'"));
    // The second registration reuses the table: keep survives, two is added and one is replaced,
    // which gives "kept" followed by 2 and 2.
    LuaVm::RegisterLibrary(L(), "Lib", {{"two", &ReturnTwo}, {"one", &ReturnTwo}});
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_EQ(Eval("return Lib.keep .. Lib.one() .. Lib.two()"), "kept22");
}

TEST_F(LuaVmTest, ChunkFailures)
{
    // A chunk that does not compile only returns false. One that fails while running also logs a
    // single error with a traceback, and both leave the stack empty.
    EXPECT_FALSE(Vm().RunChunk("this is not lua"));
    EXPECT_TRUE(Logs().empty());
    EXPECT_EQ(lua_gettop(L()), 0);

    EXPECT_FALSE(Vm().RunChunk("local function inner() error('deep failure') end inner()"));
    auto errors = LogsOfType(0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("deep failure"), std::string::npos);
    EXPECT_NE(errors[0].text.find("stack traceback"), std::string::npos);
    EXPECT_NE(errors[0].text.find("inner"), std::string::npos);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaVmTest, PCallKeepsTheAskedResults)
{
    // A value below the call, to show that PCall leaves it alone. Of the three results two are
    // kept, so the stack is 99, 1, 2 and its top is 2.
    lua_pushinteger(L(), 99);
    luaL_loadstring(L(), "return 1, 2, 3");
    ASSERT_TRUE(Vm().PCall(0, 2));
    EXPECT_EQ(lua_gettop(L()), 3);
    EXPECT_EQ(lua_tointeger(L(), -1), 2);
    lua_settop(L(), 0);

    luaL_loadstring(L(), "error('x')");
    // The error is removed as well, so the caller has nothing to pop after a failure.
    Vm().PCallNoResults(0);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaVmTest, DescribeErrorUsesTheFormatterOrAFixedText)
{
    // DescribeError takes the value off the top of the stack and returns its description, with
    // quotes around a string.
    lua_pushstring(L(), "value");
    EXPECT_EQ(Vm().DescribeError(), "\"value\"");
    EXPECT_EQ(lua_gettop(L()), 0);
    // Without the global formatter a description must still come back and the value must still be
    // popped.
    ASSERT_TRUE(Run("DescribeValue = nil"));
    lua_pushinteger(L(), 1);
    std::string text = Vm().DescribeError();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaVmTest, PCallWithContextComposesMessageAndDescription)
{
    luaL_loadstring(L(), "return function() error('ctx failure') end");
    lua_call(L(), 0, 1);
    // The call consumes the function, so a copy is made first and the original stays below as the
    // context to describe.
    lua_pushvalue(L(), -1);
    EXPECT_FALSE(Vm().PCallWithContext(0, 0));
    // After the failure the stack holds the context function and, above it, the composed text.
    ASSERT_EQ(lua_gettop(L()), 2);
    std::string composed = lua_tostring(L(), -1);
    EXPECT_NE(composed.find("ctx failure"), std::string::npos);
    EXPECT_NE(composed.find("function"), std::string::npos);
    EXPECT_EQ(lua_type(L(), -2), LUA_TFUNCTION);
}

TEST_F(LuaVmTest, CloseTwiceIsHarmless)
{
    // Close sets L to null, and tear-down still resets the holder with this closed VM in it.
    Vm().Close();
    Vm().Close();
    EXPECT_EQ(Vm().L, nullptr);
}

TEST_F(LuaVmTest, RestartClosesTheOldStateAndDropsItsEntries)
{
    // Measured first because the count need not start at zero; only the difference matters.
    int32_t before = LuaMarshal::StoredObjectCount();
    // Userdata without a metatable have no finalizer: closing must still drop them.
    LuaMarshal::PushManaged(L(), tressel::NewString("kept by Lua"), "NoSuchBinding");
    // The global keeps the userdata reachable, so a garbage collection cannot drop the entry
    // before the restart does.
    lua_setglobal(L(), "held");
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before + 1);
    // The new VM is fully built before Set replaces the old one, so both states exist for a
    // moment.
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before);
    EXPECT_EQ(Eval("return tostring(held)"), "nil");
}

TEST_F(LuaVmTest, UnprotectedFailureComesBackAsLuaException)
{
    // Without this flag the test would also pass if nothing were thrown.
    bool caught = false;
    try
    {
        // With no pcall around it, luaL_error would reach Lua's panic handling. LuaProtected hands
        // it to C++ as a managed exception that IsLuaException recognises, and the stack ends up
        // empty.
        LuaProtected(L(), [](lua_State* S) { luaL_error(S, "outside any pcall"); });
    }
    catch (const tressel::ManagedException& e)
    {
        caught = true;
        EXPECT_TRUE(IsLuaException(e));
        EXPECT_NE(ManagedMessage(e).find("outside any pcall"), std::string::npos);
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(lua_gettop(L()), 0);
}
} // namespace
