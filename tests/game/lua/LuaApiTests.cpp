// The API layer: texts both ways, 32-bit integer reads, closures of function pointers and
// managed functions, references and error raising.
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
} // namespace
