// The scripts' game session: the Lua class NetSession (its argument checks and its fetch
// table), the Lua side of the session's host (NetSessionNotify and NetSessionChallenge in
// protected calls) and the --server address handed to the scripts beside a level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/lua/NetSessionBindings.h"
#include "game/net/NetStandIn.h"
#include "game/net/Protocol.h"
#include "tests/game/lua/LuaTestSupport.h"

namespace
{
class NetSessionBindingTest : public LuaTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Vm().RegisterWrapClasses();
        ClearLogs();
    }
    void TearDown() override
    {
        // The level's server and the token variable belong to the process, not to the VM. Left in
        // place, they would change what LevelServer returns in a later test.
        Game::ResetLevelServerForTests();
        unsetenv(Game::kDemoTokenVariable);
        Fixture::TearDown();
    }
    // The error text of a chunk that must fail.
    std::string ErrorOf(const std::string& chunk)
    {
        // A chunk that succeeds gives 'no error', so a missing failure shows up as a readable
        // mismatch. tostring covers error values that are not strings.
        return Eval("local ok, e = pcall(function() " + chunk + " end) return ok and 'no error' or tostring(e)");
    }
    // A part of a line is enough, so the tests do not depend on the whole wording. The type must
    // match too: the same text under another type does not count.
    bool Logged(int type, const std::string& text)
    {
        for (const LuaTest::LogLine& line : LogsOfType(type))
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(NetSessionBindingTest, InstanceAnswersTheClassAndFetchGivesAnEmptyTable)
{
    // Instance() returns the class table itself, so scripts may write NetSession.X(...) or
    // NetSession.Instance():X(...). The second form passes the table as an extra first argument,
    // which the argument checks have to allow for.
    EXPECT_EQ(Eval("return tostring(NetSession.Instance() == NetSession)"), "true");
    EXPECT_EQ(Eval("return #NetSession.Instance():Fetch()"), "0");
    EXPECT_EQ(Eval("return tostring(NetSession.IsConnected())"), "false");
    EXPECT_EQ(Eval("return tostring(NetSession.IsLoggedIn())"), "false");
    // Sends while not connected go nowhere.
    EXPECT_EQ(Eval("return tostring(NetSession.Send(60, OctetsStream.New()))"), "false");
}

TEST_F(NetSessionBindingTest, WrongArgumentsRaiseClearErrors)
{
    struct Case
    {
        const char* chunk;
        const char* error;
    };
    // The second case uses the colon form: the table in front must be skipped, or the host would
    // be reported instead of the port 'x'. Ports 0 and 70000 lie on either side of the range 1 to
    // 65535. In the sixth case the first four arguments are good, so the error comes from the
    // extra 5.
    const std::vector<Case> cases = {
        {"NetSession.Connect(nil, 4000, 'demo', 't')", "NetSession.Connect: the host must be a string"},
        {"NetSession.Instance():Connect('127.0.0.1', 'x', 'demo', 't')", "NetSession.Connect: the port must be a number"},
        {"NetSession.Connect('127.0.0.1', 0, 'demo', 't')", "the port must be from 1 to 65535, not 0"},
        {"NetSession.Connect('127.0.0.1', 70000, 'demo', 't')", "the port must be from 1 to 65535, not 70000"},
        {"NetSession.Connect('127.0.0.1', 4000, 'demo', nil)", "NetSession.Connect: the token must be a string"},
        {"NetSession.Connect('127.0.0.1', 4000, 'demo', 't', 5)", "invalid object"},
        {"NetSession.Send(60, nil)", "NetSession.Send: an octets stream is required"},
        {"NetSession.Send('x', OctetsStream.New())", "NetSession.Send: the type must be a number"},
        {"NetSession.AnswerServerProtocol(nil)", "NetSession.AnswerServerProtocol: an octets stream is required"},
        {"NetSession.AnswerKeyExchange(nil)", "NetSession.AnswerKeyExchange: an octets stream is required"},
        {"NetSession.AddLuaHandledType(-1)", "a protocol type is not negative"},
    };
    // Only a part of the message is compared, because the raised text may carry more around it.
    // The chunk runs a second time only when the check fails, to build the message.
    for (const Case& c : cases)
        EXPECT_NE(ErrorOf(c.chunk).find(c.error), std::string::npos) << c.chunk << ": " << ErrorOf(c.chunk);
}

TEST_F(NetSessionBindingTest, TheHostCallsTheGlobalsInProtectedCalls)
{
    Game::NetLuaHost& host = Game::ScriptNetLuaHost();
    EXPECT_TRUE(host.HasState());
    // The values are appended to a table, so both the order of the calls and their number can be
    // checked: 2 and then 1 give "2,1".
    ASSERT_TRUE(Run("notified = {} function NetSessionNotify(v) notified[#notified + 1] = v end"));
    host.Notify(2);
    host.Notify(1);
    EXPECT_EQ(Eval("return table.concat(notified, ',')"), "2,1");

    // The challenge sees the server's value and info; its answer decides.
    ASSERT_TRUE(Run("function NetSessionChallenge(v, info) seen = v .. ':' .. info:GetString() return v == 7 end"));
    Game::QNET::Octets* info = Game::QNET::Octets::New();
    info->SetString(tressel::NewString("hello"));
    // The answer has two parts: called says that the Lua function ran to its end, and accept holds
    // what it returned. With 7 both are true; with 8 the function still ran, but v == 7 is false.
    Game::NetLuaHost::ChallengeAnswer yes = host.Challenge(7, info);
    EXPECT_TRUE(yes.called);
    EXPECT_TRUE(yes.accept);
    EXPECT_EQ(Eval("return seen"), "7:hello");
    Game::NetLuaHost::ChallengeAnswer no = host.Challenge(8, info);
    EXPECT_TRUE(no.called);
    EXPECT_FALSE(no.accept);

    // Errors are logged, never thrown; the stack stays as it was.
    const int top = lua_gettop(L());
    ASSERT_TRUE(Run("function NetSessionChallenge() error('no such account') end"
                    " function NetSessionNotify() error('notify broke') end"));
    ClearLogs();
    // A raised error gives called == false, just like a missing function, so a caller cannot take
    // it for a refusal by the script. It leaves two log lines of different types: the session's
    // own note and the Lua error text.
    Game::NetLuaHost::ChallengeAnswer raised = host.Challenge(7, info);
    EXPECT_FALSE(raised.called);
    EXPECT_TRUE(Logged(2, "NetSession: the challenge check failed"));
    EXPECT_TRUE(Logged(0, "no such account"));
    host.Notify(1);
    EXPECT_TRUE(Logged(0, "notify broke"));
    // With both globals gone, Challenge reports that nothing was called and Notify simply returns.
    ASSERT_TRUE(Run("NetSessionChallenge = nil NetSessionNotify = nil"));
    EXPECT_FALSE(host.Challenge(7, info).called);
    host.Notify(1);
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(NetSessionBindingTest, TheFetchTableHoldsTypesAndProtocolsInOrder)
{
    std::vector<std::pair<int32_t, Game::QNET::NetProtocol*>> fetched = {
        {60, Game::QNET::NetProtocol::New(60, Game::QNET::OctetsStream::New())},
        {61, Game::QNET::NetProtocol::New(61, Game::QNET::OctetsStream::New())},
    };
    // The function leaves one table on the stack, and lua_setglobal takes it off again, so the
    // stack is level before the chunks run.
    Game::PushNetProtocolTable(L(), fetched);
    lua_setglobal(L(), "fetched");
    // The pairs are laid out flat: 2 pairs make 4 entries, with the type at odd places and its
    // protocol right after it. A script walks the table in steps of two.
    EXPECT_EQ(Eval("return #fetched"), "4");
    EXPECT_EQ(Eval("return fetched[1] .. ',' .. fetched[3]"), "60,61");
    EXPECT_EQ(Eval("return fetched[2]:GetType() .. ',' .. fetched[4]:GetType()"), "60,61");
    EXPECT_EQ(Eval("return fetched[4]:get_payload():get_size()"), "0");
}

TEST_F(NetSessionBindingTest, TheLevelServerReachesTheScriptsWithItsToken)
{
    // Before an address has been accepted, the scripts get nil rather than a table with empty
    // fields.
    EXPECT_EQ(Eval("return tostring(NetSession.LevelServer())"), "nil");
    // The token comes from the environment and not from the address, so it has to be set before
    // the check and before LevelServer is asked.
    setenv(Game::kDemoTokenVariable, "secret-token", 1);
    std::string error;
    ASSERT_TRUE(Game::CheckLevelSession("127.0.0.1:4555", error)) << error;
    EXPECT_EQ(Eval("local s = NetSession.LevelServer() return s.host .. ' ' .. s.port .. ' ' .. s.token"),
              "127.0.0.1 4555 secret-token");
    // No token: no server for the scripts either.
    unsetenv(Game::kDemoTokenVariable);
    // The address accepted above is still kept, so this nil shows that the token is looked up
    // again at the call and not stored with the address.
    EXPECT_EQ(Eval("return tostring(NetSession.LevelServer())"), "nil");
    // Once the scripts own the session the stand-in beside the level stays off.
    setenv(Game::kDemoTokenVariable, "secret-token", 1);
    ASSERT_TRUE(Game::ClaimSessionForScripts(error));
    // The address is valid and the token is set again, so the claim by the scripts is what keeps
    // this tick from connecting.
    Game::TickLevelSession("127.0.0.1:4555");
    EXPECT_FALSE(Game::NetSession::Instance().IsConnected());
    // The token may be handed to scripts but must not reach the log, so the lines of all types
    // written since SetUp are searched.
    for (const LuaTest::LogLine& line : Logs())
        EXPECT_EQ(line.text.find("secret-token"), std::string::npos) << line.text;
}
} // namespace

// Identifier kinds by the number's bit pattern: 2^-1007 and 2^-991 are the patterns
// 0x0100000000000000 and 0x0200000000000000; -0.0 is the sign bit alone.
TEST_F(NetSessionBindingTest, IdentifierKindsAreAskedByTheNumbersBitPattern)
{
    // A double's exponent is stored with 1023 added. For 2^-1007 that gives 16, or 0x010, so the
    // top byte is 0x01; for 2^-991 it gives 32, or 0x020, and the top byte is 0x02. The number 1
    // has the top byte 0x3F and matches none of the six.
    const struct
    {
        const char* number;
        const char* kinds; // the answers of IsKind00, 01, 02, 03, 04, 80
    } cases[] = {
        {"0", "true false false false false false"},
        {"0 / -1", "false false false false false true"},
        {"2 ^ -1007", "false true false false false false"},
        {"2 ^ -991", "false false true false false false"},
        {"1", "false false false false false false"},
    };
    for (const auto& c : cases)
    {
        const std::string v = std::string("(") + c.number + ")";
        EXPECT_EQ(Eval("local v = " + v +
                       " return tostring(IdKind.IsKind00(v)) .. ' ' .. tostring(IdKind.IsKind01(v)) .. ' ' .. "
                       "tostring(IdKind.IsKind02(v)) .. ' ' .. tostring(IdKind.IsKind03(v)) .. ' ' .. "
                       "tostring(IdKind.IsKind04(v)) .. ' ' .. tostring(IdKind.IsKind80(v))"),
                  c.kinds)
            << c.number;
    }
}
