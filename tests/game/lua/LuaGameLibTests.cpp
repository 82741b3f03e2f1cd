// GameLib's registration and the coroutine contract of the Lua callbacks.
#include "game/lua/LuaMarshal.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/gamelib/LuaRoutines.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace
{
// Exercises the GameLib table that Register puts into a Lua state, the member entries behind it,
// the delayed-invoke routine and the helper that finishes a Lua callback. The fixture supplies the
// state as L(), and Eval runs a chunk and hands its result back as text. Member entries are
// changed through static calls that take no Lua state, so a test that installs a function puts the
// old one back. The delegate's target records its calls in statics, which a test resets before
// counting.
class LuaGameLibTest : public LuaTest::Fixture
{
};

TEST_F(LuaGameLibTest, RegistersAll204MembersInOrder)
{
    LuaGameLib::Register(L());
    EXPECT_EQ(lua_gettop(L()), 0);
    ASSERT_EQ(LuaGameLib::Entries().size(), 204u);
    EXPECT_EQ(LuaGameLib::Entries().front().name, "IsSameObject");
    EXPECT_EQ(LuaGameLib::Entries()[100].name, "SetPathPoints");
    EXPECT_EQ(LuaGameLib::Entries().back().name, "SetPinchNotify");
    EXPECT_EQ(Eval("local n = 0 for k, v in pairs(GameLib) do if type(v) == 'function' then n = n + 1 end end "
                   "return n"),
              "204");
    // The three names above only sample the order; this loop compares the function at each index,
    // so the list and MemberFunction must agree throughout.
    for (int i = 0; i < LuaGameLib::kMemberCount; ++i)
        EXPECT_EQ(LuaGameLib::Entries()[size_t(i)].function, LuaGameLib::MemberFunction(i));
}

TEST_F(LuaGameLibTest, MembersWithoutABodyRaiseAnErrorNamingThemselves)
{
    LuaGameLib::Register(L());
    std::string error = Eval("local ok, e = pcall(GameLib.ConnectServer, 'host', 1) return e");
    // The member's name and the fixed text must be adjacent, so the message tells a script writer
    // which function has no body.
    EXPECT_NE(error.find(std::string("GameLib.ConnectServer") + LuaGameLib::kNotInstalled), std::string::npos) << error;
    error = Eval("local ok, e = pcall(GameLib.Md5Hex, 'x') return e");
    EXPECT_NE(error.find("GameLib.Md5Hex"), std::string::npos);
    EXPECT_FALSE(LuaGameLib::IsImplemented(LuaGameLib::MemberIndex("ConnectServer")));
    // These are the two indexes just outside the range 0 to kMemberCount - 1; both must be
    // answered with false.
    EXPECT_FALSE(LuaGameLib::IsImplemented(-1));
    EXPECT_FALSE(LuaGameLib::IsImplemented(LuaGameLib::kMemberCount));
}

int Answer(lua_State* L)
{
    lua_pushinteger(L, 42);
    return 1;
}

TEST_F(LuaGameLibTest, KeepsAnExistingTableAndInstalledMembers)
{
    // The table exists before Register runs, so the test shows that registration adds to it: a
    // replaced table would lose mine.
    ASSERT_TRUE(Run("GameLib = { mine = 'kept' }"));
    // Fetched before Implement overwrites the entry, as it is needed for the restore at the end.
    LuaCFunction previous = LuaGameLib::MemberFunction(LuaGameLib::MemberIndex("ReturnFalse"));
    ASSERT_TRUE(LuaGameLib::Implement("ReturnFalse", &Answer));
    EXPECT_FALSE(LuaGameLib::Implement("NoSuchMember", &Answer));
    EXPECT_TRUE(LuaGameLib::IsImplemented(LuaGameLib::MemberIndex("ReturnFalse")));
    LuaGameLib::Register(L());
    EXPECT_EQ(Eval("return GameLib.mine .. ' ' .. GameLib.ReturnFalse()"), "kept 42");
    // Without this, Answer would stay installed for whatever runs later in the same process.
    LuaGameLib::Implement("ReturnFalse", previous);
}

// A one-argument delegate type and a target that records its argument.
struct TestAction : tressel::MulticastDelegate
{
};
struct ActionTarget : tressel::Object
{
    static inline tressel::Object* s_Seen = nullptr;
    static inline int s_Calls = 0;
    static void Record(tressel::Object* argument)
    {
        s_Seen = argument;
        ++s_Calls;
    }
};
tressel::ClassDef<TestAction, tressel::MulticastDelegate> s_TestAction("Game.dll", "LuaTests", "TestAction");
tressel::ClassDef<ActionTarget> s_ActionTarget("Game.dll", "LuaTests", "ActionTarget",
                                               [](tressel::ClassBuilder<ActionTarget>& c)
                                               { c.Method<&ActionTarget::Record>("Record"); });

TEST_F(LuaGameLibTest, DelayedInvokeWaitsThenInvokesOnce)
{
    // The lookup goes by name and parameter count, here the single argument of Record.
    tressel::MethodHandle record = tressel::FindMethod(tressel::ClassOf<ActionTarget>(), "Record", 1);
    ASSERT_TRUE(record);
    // Record is static, so the delegate carries no target object.
    auto* action = tressel::CreateDelegate(tressel::ClassOf<TestAction>(), nullptr, record.method);
    tressel::String* argument = tressel::NewString("payload");
    ActionTarget::s_Calls = 0;
    // Expected steps: the first MoveNext yields a 1.5 second wait with no call made, the second
    // invokes the action and ends, and a third changes nothing.
    DelayedInvokeRoutine* routine = LuaGameLib::MakeDelayedInvoke(action, argument, 1.5f);
    ASSERT_TRUE(routine->MoveNext());
    ASSERT_NE(routine->get_Current(), nullptr);
    ASSERT_TRUE(tressel::IsInstanceOf(routine->get_Current(), tressel::ClassOf<MovraEngine::WaitForSeconds>()))
        << "the engine's coroutines wait for what they know";
    EXPECT_EQ(static_cast<MovraEngine::WaitForSeconds*>(routine->get_Current())->m_Seconds, 1.5f);
    EXPECT_EQ(ActionTarget::s_Calls, 0);
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(ActionTarget::s_Calls, 1);
    EXPECT_EQ(ActionTarget::s_Seen, argument);
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(ActionTarget::s_Calls, 1);
    EXPECT_THROW(routine->Reset(), tressel::ManagedException);

    // Disposed before its first step, the routine must end at once and never reach the action, so
    // the count stays at 1.
    DelayedInvokeRoutine* disposed = LuaGameLib::MakeDelayedInvoke(action, argument, 0);
    disposed->Dispose();
    EXPECT_FALSE(disposed->MoveNext());
    EXPECT_EQ(ActionTarget::s_Calls, 1);
    // The engine steps it through the run time, by its registered MoveNext.
    DelayedInvokeRoutine* stepped = LuaGameLib::MakeDelayedInvoke(action, argument, 0);
    // The result comes back as a boxed bool, hence the Unbox and the cast. A delay of 0 still
    // yields once, so the first step answers true.
    tressel::MethodHandle moveNext = tressel::FindMethod(tressel::ClassOf<DelayedInvokeRoutine>(), "MoveNext", 0);
    ASSERT_TRUE(moveNext);
    EXPECT_TRUE(*static_cast<bool*>(tressel::Unbox(tressel::CallMethod(moveNext.method, stepped, nullptr))));
}

// The return value is the number of arguments pushed for the callback, in order: true and "addr"
// arrive as ok and a.
int PushOkAndText(lua_State* L, void*)
{
    lua_pushboolean(L, 1);
    lua_pushstring(L, "addr");
    return 2;
}

// Runs the chunk and stores its one result in the registry; luaL_ref pops the value, so the stack
// ends as it began. For a nil result luaL_ref returns LUA_REFNIL and takes no slot.
int TakeRef(lua_State* L, const char* chunk)
{
    luaL_loadstring(L, chunk);
    lua_call(L, 0, 1);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

TEST_F(LuaGameLibTest, CallbacksFinishAtMostOnceAndReleaseTheirReference)
{
    int32_t ref = TakeRef(L(), "return function(ok, a) calls = (calls or 0) + 1 seen = tostring(ok) .. a end");
    // FinishWithCallback overwrites ref with NoRef, so the slot number is copied to inspect the
    // registry afterwards.
    int32_t kept = ref;
    EXPECT_TRUE(FinishWithCallback(ref, LuaCallbackTest::SkipNil, false, &PushOkAndText));
    EXPECT_EQ(ref, LuaRefs::NoRef);
    EXPECT_FALSE(FinishWithCallback(ref, LuaCallbackTest::SkipNil, false, &PushOkAndText));
    EXPECT_EQ(Eval("return calls .. ' ' .. seen"), "1 trueaddr");
    lua_rawgeti(L(), LUA_REGISTRYINDEX, kept);
    // A freed slot may hold the registry's own free-list number, so the check is that the function
    // is gone, not that the slot is nil.
    EXPECT_NE(lua_type(L(), -1), LUA_TFUNCTION);
    lua_pop(L(), 1);

    int32_t nilRef = TakeRef(L(), "return nil");
    EXPECT_FALSE(FinishWithCallback(nilRef, LuaCallbackTest::SkipNil, false, nullptr));
    int32_t tableRef = TakeRef(L(), "return {}");
    // A table is a real reference but not a function: nothing is called, yet the reference is
    // still given up.
    EXPECT_FALSE(FinishWithCallback(tableRef, LuaCallbackTest::SkipNonFunction, true, nullptr));
    EXPECT_EQ(tableRef, LuaRefs::NoRef);
    EXPECT_EQ(lua_gettop(L()), 0);

    // With or without results wanted, a callback that raises counts as called: the answer is true,
    // one log entry appears and no error text stays on the stack.
    for (bool noResults : {false, true})
    {
        int32_t failing = TakeRef(L(), "return function() error('callback broke') end");
        ClearLogs();
        EXPECT_TRUE(FinishWithCallback(failing, LuaCallbackTest::SkipNonFunction, noResults, nullptr));
        EXPECT_EQ(LogsOfType(0).size(), 1u);
        EXPECT_EQ(lua_gettop(L()), 0);
    }
}
} // namespace
