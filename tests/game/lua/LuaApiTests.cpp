// The API layer: texts both ways, 32-bit integer reads, closures of function pointers and
// managed functions, references, error raising and loading through a managed reader.
#include <cmath>
#include <limits>

#include "game/lua/LuaApi.h"
#include "platform/tressel/Exception.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace
{
class LuaApiTest : public LuaTest::Fixture
{
};

TEST_F(LuaApiTest, TextsCrossAsUtf8WithTheirByteCounts)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        size_t bytes;
    } cases[] = {
        {"ascii", u"abc", 3},
        {"embedded zero", std::u16string(u"a\0b", 3), 3},
        {"two-byte letters", u"\u00e9\u00e8\u00ea", 6},
        {"three-byte letters", u"\u4e2d\u6587\u5b57", 9},
        {"surrogate pair", u"\U0001F600", 4},
        {"empty", u"", 0},
    };
    for (const Case& c : cases)
    {
        tressel::String* s = tressel::NewStringUtf16(c.text.data(), int32_t(c.text.size()));
        LuaApi::lua_pushstring(L(), s);
        EXPECT_EQ(LuaApi::lua_objlen(L(), -1), c.bytes) << c.name;
        tressel::String* back = (LuaApi::lua_tostring)(L(), -1);
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(std::u16string(back->Chars(), size_t(back->length)), c.text) << c.name;
        lua_pop(L(), 1);
    }
}

TEST_F(LuaApiTest, InvalidUtf8DecodesToReplacementCharacters)
{
    lua_pushlstring(L(), "a\xff" "b", 3);
    tressel::String* s = (LuaApi::lua_tostring)(L(), -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::u16string(s->Chars(), size_t(s->length)), u"a\uFFFDb");
}

TEST_F(LuaApiTest, NullTextsAreNullAndPushingNullRaises)
{
    lua_newtable(L());
    EXPECT_EQ((LuaApi::lua_tostring)(L(), -1), nullptr);
    EXPECT_EQ(LuaApi::lua_tobytes(L(), -1), nullptr);
    lua_pushboolean(L(), 1);
    EXPECT_EQ((LuaApi::lua_tostring)(L(), -1), nullptr);
    EXPECT_THROW(LuaApi::lua_pushstring(L(), static_cast<tressel::String*>(nullptr)), tressel::ManagedException);
}

TEST_F(LuaApiTest, NumberToStringConvertsTheSlot)
{
    lua_pushnumber(L(), 1.5);
    tressel::String* s = (LuaApi::lua_tostring)(L(), -1);
    EXPECT_EQ(tressel::StringToUtf8(s), "1.5");
    EXPECT_EQ(lua_type(L(), -1), LUA_TSTRING);
}

TEST_F(LuaApiTest, IntegerReadsTruncateAndClampTo32Bits)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t expected;
    } cases[] = {
        {"2^31", 2147483648.0, std::numeric_limits<int32_t>::max()},
        {"-2^31", -2147483648.0, std::numeric_limits<int32_t>::min()},
        {"-2^31 - 1", -2147483649.0, std::numeric_limits<int32_t>::min()},
        {"2^32 + 5", 4294967301.0, std::numeric_limits<int32_t>::max()},
        {"NaN", std::nan(""), 0},
        {"-1.5", -1.5, -1},
        {"2.9", 2.9, 2},
    };
    for (const Case& c : cases)
    {
        lua_pushnumber(L(), c.value);
        EXPECT_EQ(LuaApi::lua_tointeger(L(), -1), c.expected) << c.name;
        lua_pop(L(), 1);
    }
    lua_pushstring(L(), "12");
    EXPECT_EQ(LuaApi::lua_tointeger(L(), -1), 12);
    lua_pushstring(L(), "x");
    EXPECT_EQ(LuaApi::lua_tointeger(L(), -1), 0);
}

TEST_F(LuaApiTest, PopZeroLeavesTheStack)
{
    lua_pushinteger(L(), 1);
    (LuaApi::lua_pop)(L(), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
}

int PushTwo(lua_State* L)
{
    lua_pushinteger(L, 7);
    lua_pushinteger(L, 8);
    return 2;
}

TEST_F(LuaApiTest, FunctionPointerClosureReturnsWhatTheFunctionReturns)
{
    LuaApi::PushFunctionPointer(L(), &PushTwo);
    lua_setglobal(L(), "two");
    EXPECT_EQ(Eval("local a, b = two() return a .. ',' .. b"), "7,8");
    // Layout: one upvalue, an 8-byte full userdata.
    lua_getglobal(L(), "two");
    ASSERT_NE(lua_getupvalue(L(), -1, 1), nullptr);
    EXPECT_EQ(lua_type(L(), -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_objlen(L(), -1), 8u);
    EXPECT_EQ(lua_getupvalue(L(), -2, 2), nullptr);
}

TEST_F(LuaApiTest, ManagedFunctionPushedTwiceGivesTwoFunctions)
{
    LuaApi::PushManagedFunction(L(), &PushTwo);
    LuaApi::PushManagedFunction(L(), &PushTwo);
    EXPECT_EQ(lua_rawequal(L(), -1, -2), 0);
    lua_setglobal(L(), "f1");
    lua_setglobal(L(), "f2");
    EXPECT_EQ(Eval("return select('#', f1()) + select('#', f2())"), "4");
    EXPECT_THROW(LuaApi::PushManagedFunction(L(), nullptr), tressel::ManagedException);
}

TEST_F(LuaApiTest, RefWithoutLockReturnsZeroAndKeepsTheValue)
{
    lua_pushinteger(L(), 5);
    EXPECT_EQ((LuaApi::lua_ref)(L(), false), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    int ref = (LuaApi::lua_ref)(L(), true);
    EXPECT_EQ(lua_gettop(L()), 0);
    (LuaApi::lua_getref)(L(), ref);
    EXPECT_EQ(lua_tointeger(L(), -1), 5);
    (LuaApi::lua_unref)(L(), ref);
}

int RaisePercent(lua_State* L) { return LuaApi::luaL_error(L, "100% done %s %d"); }

TEST_F(LuaApiTest, LuaLErrorRaisesTheMessageUnchanged)
{
    lua_pushcfunction(L(), &RaisePercent);
    ASSERT_NE(lua_pcall(L(), 0, 0, 0), 0);
    EXPECT_EQ(std::string(lua_tostring(L(), -1)), "100% done %s %d");
}

TEST_F(LuaApiTest, GlobalsGoThroughTheGlobalsTable)
{
    lua_pushinteger(L(), 3);
    (LuaApi::lua_setglobal)(L(), "three");
    EXPECT_EQ(lua_gettop(L()), 0);
    (LuaApi::lua_getglobal)(L(), "three");
    EXPECT_EQ(lua_tointeger(L(), -1), 3);
    EXPECT_EQ(LuaApi::luaL_gsub(L(), "a.b.c", ".", "/"), "a/b/c");
    EXPECT_EQ((LuaApi::luaL_dostring)(L(), "syntax error here"), LUA_ERRSYNTAX);
}
// Readers of lua_load. Each one counts its calls.
int g_ReaderCalls = 0;

std::string Utf8(tressel::String* s) { return s != nullptr ? tressel::StringToUtf8(s) : "<null>"; }

// Hands out the state's text once and marks it handed out.
tressel::String* ReadOnce(lua_State*, LuaReaderState& state)
{
    ++g_ReaderCalls;
    if (state.flag)
        return nullptr;
    state.flag = true;
    return state.text;
}

// One character per call, taken off the front of the state's text: what the reader leaves in
// the state must come back to it on the next call.
tressel::String* ReadCharacterByCharacter(lua_State*, LuaReaderState& state)
{
    ++g_ReaderCalls;
    if (state.text == nullptr || state.text->length == 0)
    {
        state.flag = true;
        return nullptr;
    }
    tressel::String* first = tressel::NewStringUtf16(state.text->Chars(), 1);
    state.text = tressel::NewStringUtf16(state.text->Chars() + 1, state.text->length - 1);
    return first;
}

// Leaves a text with an embedded zero in the state and ends the chunk.
tressel::String* LeaveEmbeddedZero(lua_State*, LuaReaderState& state)
{
    ++g_ReaderCalls;
    const std::u16string text(u"seen:\0hidden", 12);
    state.text = tressel::NewStringUtf16(text.data(), int32_t(text.size()));
    return nullptr;
}

tressel::String* FailOnSecondCall(lua_State*, LuaReaderState& state)
{
    if (++g_ReaderCalls == 2)
        tressel::RaiseException("System", "InvalidOperationException", "the reader ran dry");
    state.flag = true;
    return tressel::NewString("return ");
}

TEST_F(LuaApiTest, LoadReadsTheChunkThroughTheManagedReader)
{
    struct Case
    {
        const char* name;
        LuaChunkReader reader;
        const char* chunk;
        int calls;
        std::string textAfter;
    } cases[] = {
        {"whole text once", &ReadOnce, "return 'caf\xc3\xa9' .. 1", 2, "return 'caf\xc3\xa9' .. 1"},
        {"one character per call", &ReadCharacterByCharacter, "return 'caf\xc3\xa9' .. 1", 19, ""},
    };
    for (const Case& c : cases)
    {
        g_ReaderCalls = 0;
        LuaReaderState state;
        state.text = tressel::NewString(c.chunk);
        ASSERT_EQ(LuaApi::lua_load(L(), c.reader, state, "=reader"), 0) << c.name << ": " << lua_tostring(L(), -1);
        EXPECT_EQ(lua_gettop(L()), 1) << c.name;
        ASSERT_EQ(lua_pcall(L(), 0, 1, 0), 0) << c.name;
        EXPECT_EQ(std::string(lua_tostring(L(), -1)), "caf\xc3\xa9" "1") << c.name;
        lua_pop(L(), 1);
        EXPECT_EQ(g_ReaderCalls, c.calls) << c.name;
        // The record holds what the reader left in the native form after the last call.
        EXPECT_TRUE(state.flag) << c.name;
        EXPECT_EQ(Utf8(state.text), c.textAfter) << c.name;
    }
}

TEST_F(LuaApiTest, LoadCopiesTheStateBackInItsNativeForm)
{
    g_ReaderCalls = 0;
    // The reader sees the text as far as its first zero, and so does the record afterwards.
    LuaReaderState state;
    const std::u16string text(u"before\0after", 12);
    state.text = tressel::NewStringUtf16(text.data(), int32_t(text.size()));
    state.flag = true;
    // Lua may ask again after the end; a later call sees what the first one left, cut alike.
    LuaChunkReader seeAndLeave = [](lua_State*, LuaReaderState& s) -> tressel::String*
    {
        EXPECT_EQ(Utf8(s.text), g_ReaderCalls == 0 ? "before" : "seen:");
        EXPECT_TRUE(s.flag);
        return LeaveEmbeddedZero(nullptr, s);
    };
    EXPECT_EQ(LuaApi::lua_load(L(), seeAndLeave, state, "=empty"), 0);
    EXPECT_GE(g_ReaderCalls, 1);
    EXPECT_EQ(Utf8(state.text), "seen:");
    EXPECT_TRUE(state.flag);
    // An empty chunk loads as a function that returns nothing.
    ASSERT_EQ(lua_pcall(L(), 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(L()), 0);

    // A null text stays null both ways.
    LuaReaderState none;
    EXPECT_EQ(LuaApi::lua_load(L(), &ReadOnce, none, "=none"), 0);
    EXPECT_EQ(none.text, nullptr);
    EXPECT_TRUE(none.flag);
    lua_settop(L(), 0);
}

TEST_F(LuaApiTest, LoadFailuresLeaveOneErrorOnTheStack)
{
    lua_pushinteger(L(), 11);
    // A syntax error names the chunk.
    LuaReaderState state;
    state.text = tressel::NewString("return +");
    EXPECT_EQ(LuaApi::lua_load(L(), &ReadOnce, state, "=broken chunk"), LUA_ERRSYNTAX);
    EXPECT_NE(std::string(lua_tostring(L(), -1)).find("broken chunk"), std::string::npos) << lua_tostring(L(), -1);
    EXPECT_EQ(lua_gettop(L()), 2);
    lua_pop(L(), 1);

    // A managed failure of the reader ends the load with its text; the record keeps what the
    // last call that finished left in it.
    g_ReaderCalls = 0;
    LuaReaderState failing;
    EXPECT_EQ(LuaApi::lua_load(L(), &FailOnSecondCall, failing, "=failing"), LUA_ERRRUN);
    const std::string error = lua_tostring(L(), -1);
    EXPECT_NE(error.find("InvalidOperationException: the reader ran dry"), std::string::npos) << error;
    EXPECT_EQ(lua_gettop(L()), 2);
    EXPECT_TRUE(failing.flag);
    lua_pop(L(), 1);

    // No reader: the caller's error, before anything is loaded.
    EXPECT_THROW(LuaApi::lua_load(L(), nullptr, state, "=none"), tressel::ManagedException);
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_EQ(lua_tointeger(L(), 1), 11);
}
} // namespace
