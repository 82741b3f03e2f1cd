// The scripts' voice library over the voice room service and the kit's stand-in: credentials
// unscrambled as bytes (a result that is not UTF-8 arrives intact), a join answered through
// the handler, and a handler set again releasing the reference it replaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/engine/VoiceLuaLibrary.h"
#include "game/ui-glue/services/VoiceRoomService.h"
#include "platform/services/VoiceChatKit.h"
#include "platform/tressel/Runtime.h"

namespace
{
using namespace Game;

class VoiceLuaLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Voice Library Tests");
        VoiceRoomService::ResetForTests();
        VoiceRoomService::SetLogSink([](const std::string&) {});
        Platform::VoiceChatKit::GetEngine().Reset();
        VoiceLuaLibrary::Install();
        LuaVmHolder::Set(std::make_unique<LuaVm>());
        L = LuaVmHolder::Get()->L;
        LuaGameLib::Register(L);
    }
    void TearDown() override
    {
        LuaVmHolder::Reset();
        VoiceRoomService::ResetForTests();
        VoiceRoomService::SetLogSink(nullptr);
    }
    // The ASSERT here leaves only this helper, so a test goes on after a failing chunk, with the
    // failure recorded.
    void Run(const std::string& chunk)
    {
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    }
    // A global that is nil or not numeric reads as 0, which is why the join test starts its
    // variable at -1: an unanswered handler then shows.
    double Global(const char* name)
    {
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

TEST_F(VoiceLuaLibraryTest, CredentialsAreUnscrambledAsBytes)
{
    const std::string appId = std::string("\xff\x80id", 4); // not UTF-8
    // Unscramble undoes itself when applied twice, as the next checks confirm, so the test can use
    // it to make its scrambled input as well.
    const std::string scrambled = VoiceLuaLibrary::Unscramble(appId);
    EXPECT_NE(scrambled, appId);
    EXPECT_EQ(VoiceLuaLibrary::Unscramble(scrambled), appId);
    lua_getglobal(L, "VoiceLib");
    lua_getfield(L, -1, "Init");
    lua_pushstring(L, "player-1");
    // Pushed with an explicit length, since scrambled bytes may include a zero that would cut a C
    // string short.
    lua_pushlstring(L, scrambled.data(), scrambled.size());
    lua_pushlstring(L, "", 0);
    ASSERT_EQ(lua_pcall(L, 3, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    // The call consumed the function and its three arguments; the result and the VoiceLib table
    // remain, hence two pops to reach an empty stack.
    lua_pop(L, 2);
    EXPECT_EQ(Platform::VoiceChatKit::GetEngine().AppId(), appId);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(VoiceLuaLibraryTest, JoinsAnswerThroughTheHandlerAndHandlersReleaseTheirReferences)
{
    // The handler just stores what it is given, and the six polls give the kit enough updates to
    // deliver its answer.
    Run("joined = -1\n"
        "VoiceLib.SetJoinHandler(function(code, room, member) joined = code; joinedRoom = room end)\n"
        "init = VoiceLib.Init('p', '', '')\n"
        "join = VoiceLib.JoinTeamRoom('team-1')\n"
        "for _ = 1, 6 do VoiceLib.Poll() end\n");
    EXPECT_EQ(Global("init"), 0);
    EXPECT_EQ(Global("join"), 0);
    EXPECT_EQ(Global("joined"), 1) << "the kit's joined code, a few updates later";
    const int first = VoiceLuaLibrary::HandlerReference(0);
    ASSERT_NE(first, LUA_NOREF);
    // Set again many times: each replaces (and releases) the last, so the registry does not grow.
    Run("for i = 1, 100 do VoiceLib.SetJoinHandler(function() last = i end) end");
    // The bound leaves room for taking the new reference before the old one is released. If the
    // first is 5, the references may alternate between 6 and 5, whereas keeping all hundred would
    // climb far past 6.
    EXPECT_LE(VoiceLuaLibrary::HandlerReference(0), first + 1);
    Run("VoiceLib.SetJoinHandler(nil)");
    EXPECT_EQ(VoiceLuaLibrary::HandlerReference(0), LUA_NOREF);
    // A callable table is a handler like a function.
    Run("VoiceLib.SetQuitHandler(setmetatable({}, {__call = function(self, code) quit = code end}))\n"
        "VoiceLib.QuitRoom()\n"
        "for _ = 1, 6 do VoiceLib.Poll() end\n");
    EXPECT_EQ(Global("quit"), 6) << "the kit's left code";
    EXPECT_EQ(lua_gettop(L), 0);
}
// Compares the table's answer with that of an empty name instead of a fixed code, then looks in
// the kit's transcript for the room that was named by a number.
TEST_F(VoiceLuaLibraryTest, NumbersReadAsTheirTextAndOtherValuesAsNone)
{
    Run("VoiceLib.Init('p', '', '')\n"
        "unnamed = VoiceLib.JoinTeamRoom('')\n"
        "tabled = VoiceLib.JoinTeamRoom({})\n"
        "numbered = VoiceLib.JoinTeamRoom(7)\n");
    EXPECT_EQ(Global("tabled"), Global("unnamed")) << "a table names no room";
    EXPECT_EQ(Global("numbered"), 0);
    const std::vector<std::string>& calls = Platform::VoiceChatKit::GetEngine().Transcript();
    // Matching at position 0 makes this a prefix test, and the space after the 7 keeps a room such
    // as 70 from counting.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("JoinTeamRoom 7 ", 0) == 0; }),
              1)
        << "the room named by a number";
}
} // namespace
