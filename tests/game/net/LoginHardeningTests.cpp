// The game session against servers that break the rules: login steps out of order,
// protocol types nobody declared, a login that stalls, and more protocols than the
// scripts fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "game/net/NetStandIn.h"
#include "tests/game/net/LiveNetSupport.h"

namespace NetLive
{
namespace
{
using Game::NetSession;
using QNET::TestServer::Fault;
using QNET::TestServer::Options;

QNET::TestServer::ScenarioItem ScenarioOf(int32_t type, Bytes payload)
{
    QNET::TestServer::ScenarioItem item;
    item.type = type;
    item.payload = std::move(payload);
    return item;
}

// Looks through what FakeLua recorded; login types 1 and 2 show up there only while answerLogin is
// off.
bool Delivered(const FakeLua& lua, int32_t type)
{
    return std::any_of(lua.protocols.begin(), lua.protocols.end(), [&](const auto& p) { return p.first == type; });
}

// Polls without running frames, so nothing is fetched meanwhile.
bool WaitWithoutFetching(const std::function<bool()>& condition, int limitMilliseconds = 5000)
{
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // limit.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Each call makes a new stream, so the same challenge bytes can be presented twice, both times
// read from the start.
Game::QNET::OctetsStream* StreamOf(const Bytes& bytes)
{
    return Game::QNET::OctetsStream::New(Game::QNET::Octets::New(bytes.data(), int32_t(bytes.size())));
}
} // namespace

// The session outlives each test, so limits changed by one test are put back to the defaults here,
// before the base class closes the session and removes the hooks.
class HardenedSession : public LiveFixture
{
protected:
    void TearDown() override
    {
        NetSession::Instance().SetLoginTimeLimit(NetSession::kLoginTimeLimitSeconds);
        NetSession::Instance().SetReceivedLimit(NetSession::kReceivedLimit);
        LiveFixture::TearDown();
    }
};

// One rule-breaking server and what must follow: reason is the end of the logged message, after
// the common "login step out of order: ".
struct OutOfOrderCase
{
    const char* name;
    Fault fault;
    const char* reason;
    int32_t logins; // what the server counts before the fault
};

// GoogleTest finds this overload by argument type and prints the case name where it would
// otherwise dump the struct's bytes.
void PrintTo(const OutOfOrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoginOutOfOrder : public HardenedSession, public ::testing::WithParamInterface<OutOfOrderCase>
{
};

TEST_P(LoginOutOfOrder, EndsTheSessionWithOneErrorNamingTheStep)
{
    const OutOfOrderCase& c = GetParam();
    Options o;
    o.fault = c.fault;
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); })) << Console();
    // Comparing the whole list also fails on a second notification, so the end of the session must
    // be told exactly once.
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{1}));
    EXPECT_FALSE(NetSession::Instance().IsConnected());
    EXPECT_FALSE(NetSession::Instance().IsLoggedIn());
    const std::string reason = std::string("login step out of order: ") + c.reason;
    EXPECT_NE(Console().find("NetSession: " + reason + "; the connection is closed"), std::string::npos)
        << Console();
    // The end reason is the bare text; the console line adds the "NetSession: " prefix and the
    // closing note around it.
    EXPECT_EQ(NetSession::Instance().GetEndReason(), reason);
    EXPECT_EQ(server->LoginCount(), c.logins);
    // The server notices the closed connection in its own time, so this has to be waited for.
    EXPECT_TRUE(PumpUntil([this] { return server->ClosedCount() >= 1; }, 2000));
}

// Only the last case lets the login finish before the fault, hence its count of 1.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginOutOfOrder,
    ::testing::Values(OutOfOrderCase{"second challenge", Fault::SecondChallenge, "a second challenge arrived", 0},
                      OutOfOrderCase{"key exchange first", Fault::EarlyKeyExchange,
                                     "a key exchange arrived before the challenge was answered", 0},
                      OutOfOrderCase{"key exchange after login", Fault::KeyExchangeAfterLogin,
                                     "a key exchange arrived after the login", 1}),
    [](const ::testing::TestParamInfo<OutOfOrderCase>& info)
    {
        // GoogleTest allows only letters, digits and underscores in these names, so "second
        // challenge" becomes "second_challenge".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(HardenedSession, ScriptsAnsweringAStepThatHasNotComeFailClosed)
{
    ASSERT_TRUE(StartServer({}));
    lua.answerLogin = false;
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return Delivered(lua, 1); }));
    // Nothing else can have been recorded before the challenge, so the first entry is the one
    // wanted; it is copied for use after the connection ends.
    const Bytes challenge = lua.protocols.front().second;
    NetSession& s = NetSession::Instance();

    // The challenge has not been answered: no key exchange can be.
    EXPECT_FALSE(s.AnswerKeyExchange(StreamOf(challenge)));
    EXPECT_NE(Console().find("NetSession: login step out of order: no key exchange waits for an answer; the "
                             "connection is closed"),
              std::string::npos)
        << Console();
    // The wrong answer closes the connection within the call itself; the scripts hear of it once
    // another frame has run.
    EXPECT_FALSE(s.IsConnected());
    Frame();
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{1}));
    // Nothing was sent for it.
    EXPECT_TRUE(server->ReceivedProtocols().empty());
}

TEST_F(HardenedSession, AChallengeIsAnsweredOnceOnly)
{
    ASSERT_TRUE(StartServer({}));
    lua.answerLogin = false;
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return Delivered(lua, 1); }));
    const Bytes challenge = lua.protocols.front().second;
    NetSession& s = NetSession::Instance();
    // The first answer uses up the waiting step, so the same bytes given again find nothing to
    // answer and end the session.
    EXPECT_TRUE(s.AnswerServerProtocol(StreamOf(challenge)));
    EXPECT_FALSE(s.AnswerServerProtocol(StreamOf(challenge)));
    EXPECT_NE(Console().find("no challenge waits for an answer"), std::string::npos) << Console();
    ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); }));
    // The second answer comes before any further frame, so the key exchange is not reached and the
    // server counts no login.
    EXPECT_EQ(server->LoginCount(), 0);
}

TEST_F(HardenedSession, ProtocolTypesNobodyDeclaredAreRefusedNotDelivered)
{
    // Type -1 is logged as unsigned: 2^32 - 1 = 4294967295.
    struct Case
    {
        int32_t type;
        const char* logged;
    } cases[] = {{-1, "protocol type 4294967295 is not one the client knows"},
                 {4242, "protocol type 4242 is not one the client knows"}};
    Options o;
    // Type 15 marks the point where the login is done and delivery works; StartServer declares it
    // because it is in the scenario.
    o.scenario = {ScenarioOf(15, {1})};
    ASSERT_TRUE(StartServer(o));
    for (const Case& c : cases)
    {
        lua.notifications.clear();
        lua.protocols.clear();
        ConnectToServer();
        ASSERT_TRUE(PumpUntil([this] { return Delivered(lua, 15); })) << c.type;
        server->Send(c.type, {1, 2});
        // A known type sent right behind the refused one; had reading gone on, it would be a
        // second entry in lua.protocols.
        server->Send(15, {2});
        ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); })) << c.type;
        EXPECT_FALSE(Delivered(lua, c.type)) << c.type;
        // Nothing after the refused protocol is taken from the stream either.
        EXPECT_EQ(lua.protocols.size(), 1u) << c.type;
        EXPECT_NE(Console().find(std::string("NetSession: ") + c.logged + "; the connection is closed"),
                  std::string::npos)
            << Console();
        EXPECT_EQ(NetSession::Instance().GetEndReason(), c.logged);
        // Both cases use the same server, so the session is ended here before the next iteration
        // connects again.
        NetSession::Instance().Disconnect();
    }
}

TEST_F(HardenedSession, GarbageAfterTheLoginReachesNoScript)
{
    Options o;
    o.fault = Fault::Garbage;
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); })) << Console();
    EXPECT_EQ(server->LoginCount(), 1);
    EXPECT_TRUE(lua.protocols.empty());
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(NetSession::Instance().GetEndReason().empty());
}

TEST_F(HardenedSession, ALoginThatStallsEndsAtTheTimeLimit)
{
    // before + after reaches the limit exactly, 14.5 + 0.5 = 15 and 1.5 + 0.5 = 2, so the login
    // must end at the limit and not only beyond it. The default case has to come first, because a
    // limit set by a later case stays until TearDown.
    struct Case
    {
        float limit; // 0: the default
        double before, after;
        const char* logged;
    } cases[] = {{0, 14.5, 0.5, "login timed out after 15 s"}, {2.0f, 1.5, 0.5, "login timed out after 2 s"}};
    Options o;
    o.fault = Fault::StallLogin;
    ASSERT_TRUE(StartServer(o));
    for (const Case& c : cases)
    {
        lua.notifications.clear();
        if (c.limit > 0)
            NetSession::Instance().SetLoginTimeLimit(c.limit);
        ConnectToServer();
        // Half of the challenge's frame has come; the connect wait is over.
        ASSERT_TRUE(PumpUntil([] { return NetSession::Instance().IsConnected() && !NetSession::Instance().GetTimer().armed; }));
        // Half a second short of the limit; the extra frame gives a premature end the chance to
        // show up as a notification.
        Frame(c.before);
        Frame();
        EXPECT_TRUE(lua.notifications.empty()) << c.logged;
        EXPECT_TRUE(NetSession::Instance().IsConnected()) << c.logged;
        // The waiting frames above added no game time, so this step alone brings the stalled login
        // to its limit.
        Frame(c.after);
        EXPECT_NE(Console().find(std::string("NetSession: ") + c.logged + "; the connection is closed"),
                  std::string::npos)
            << Console();
        Frame();
        EXPECT_EQ(lua.notifications, (std::vector<int32_t>{1})) << c.logged;
        EXPECT_EQ(NetSession::Instance().GetEndReason(), c.logged);
        NetSession::Instance().Disconnect();
    }
}

TEST_F(HardenedSession, ALoggedInSessionOutlivesTheLoginTimeLimit)
{
    ASSERT_TRUE(StartServer({}));
    NetSession::Instance().SetLoginTimeLimit(1.0f);
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    // The server may count the login before the client has marked itself logged in, so both sides
    // are waited for.
    ASSERT_TRUE(PumpUntil([] { return NetSession::Instance().IsLoggedIn(); }));
    // Five times the limit in one jump; the frame after it would deliver the notification if the
    // timer were still running.
    Frame(5.0);
    Frame();
    EXPECT_TRUE(NetSession::Instance().IsConnected());
    EXPECT_TRUE(lua.notifications.empty());
}

TEST_F(HardenedSession, AFloodWaitsInTheServersSocketWhileTheQueueIsFull)
{
    const int32_t limit = 50, flood = 3000, floodType = 61;
    NetSession& s = NetSession::Instance();
    s.SetReceivedLimit(limit);
    // StartServer declares only the types in the scenario, and the flood is not part of it;
    // undeclared, its first protocol would end the session.
    s.AddLuaHandledType(floodType);
    Options o;
    o.fault = Fault::Flood;
    o.floodCount = flood;
    o.floodType = floodType;
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    // These frames fetch too, so part of the flood may already be recorded here; the total checked
    // at the end includes it.
    ASSERT_TRUE(PumpUntil([&s] { return s.IsLoggedIn(); }));

    // With nobody fetching, the queue fills to its limit and the session stops reading.
    auto current = s.Link().GetSession();
    ASSERT_TRUE(current);
    // PumpUntil would fetch on every pass and keep draining the queue, so the wait for the pause
    // must run without frames.
    ASSERT_TRUE(WaitWithoutFetching(
        [&]
        {
            // The paused state is read under the session's own lock, held for one poll only, so
            // the lock is free again during the sleeps.
            std::lock_guard<std::recursive_mutex> hold(current->Lock());
            return current->IsDecodingPaused();
        }))
        << s.ReceivedCount();
    // Reading stops at exactly 50 waiting protocols, neither before nor after.
    EXPECT_EQ(s.ReceivedCount(), size_t(limit));
    EXPECT_NE(Console().find("NetSession: 50 protocols wait to be fetched; reading from the server pauses until the "
                             "scripts fetch them (back-pressure, nothing is dropped)"),
              std::string::npos);

    // Fetching lets the rest through, in order, with nothing lost.
    ASSERT_TRUE(PumpUntil([this] { return lua.protocols.size() >= size_t(flood); }, 20000)) << lua.protocols.size();
    // The wait above accepts more than 3000, so this exact count is what catches a protocol
    // delivered twice.
    EXPECT_EQ(lua.protocols.size(), size_t(flood));
    EXPECT_TRUE(std::all_of(lua.protocols.begin(), lua.protocols.end(),
                            [&](const auto& p) { return p.first == floodType && p.second == Bytes{0x01}; }));
    // The peak covers the whole run, including the refills after each fetch, so the limit must
    // hold there as well. Draining 3000 through a queue of 50 takes at least 60 fetches.
    EXPECT_LE(s.GetReceivedPeak(), size_t(limit));
    EXPECT_TRUE(s.IsConnected());
}

TEST_F(HardenedSession, ScriptsMessagesBeforeTheLoginAreDroppedWithALineNamingTheirType)
{
    // The early protocols travel at one of two login steps; in both cases they must be dropped
    // without ending the session.
    struct Case
    {
        const char* step;
        bool withChallenge; // else just before the key exchange
    } cases[] = {{"with the challenge", true}, {"before the key exchange", false}};
    for (const Case& c : cases)
    {
        lua.notifications.clear();
        lua.protocols.clear();
        Options o;
        // Task data and a delivery notice that the server has not earned the right to send yet.
        std::vector<QNET::TestServer::ScenarioItem>& early = c.withChallenge ? o.withChallenge : o.withKeyExchange;
        early = {ScenarioOf(60, {1, 2, 3}), ScenarioOf(61, {4, 5})};
        // Type 15 comes after the login, so once it is delivered the earlier 60 and 61 have been
        // dealt with, and their absence is final.
        o.scenario = {ScenarioOf(15, {9})};
        // The early types must be declared: an undeclared one is refused and closes the
        // connection, which would hide the milder drop tested here.
        NetSession::Instance().AddLuaHandledType(60);
        NetSession::Instance().AddLuaHandledType(61);
        ASSERT_TRUE(StartServer(o)) << c.step;
        ConnectToServer();
        ASSERT_TRUE(PumpUntil([this] { return Delivered(lua, 15); })) << c.step << Console();
        EXPECT_TRUE(NetSession::Instance().IsLoggedIn()) << c.step;
        EXPECT_FALSE(Delivered(lua, 60)) << c.step;
        EXPECT_FALSE(Delivered(lua, 61)) << c.step;
        for (int type : {60, 61})
            EXPECT_NE(Console().find("NetSession: protocol type " + std::to_string(type) +
                                     " arrived before the login completed; dropped"),
                      std::string::npos)
                << c.step << Console();
        // Sent after the login, the same types reach the scripts.
        server->Send(61, {7});
        // Delivery of the same type now shows that the drop depends on the login step and not on
        // the type.
        ASSERT_TRUE(PumpUntil([this] { return Delivered(lua, 61); })) << c.step;
        // Each case needs other server options, so the session is ended and the server replaced
        // before the next one.
        NetSession::Instance().Disconnect();
        server->Stop();
        server.reset();
    }
}

TEST_F(HardenedSession, AKeyExchangeNonceOfTheWrongLengthIsRefused)
{
    // No bytes, one too few, one too many and far too many around the required 16.
    for (int32_t size : {0, 15, 17, 64})
    {
        lua.notifications.clear();
        Options o;
        o.nonceSize = size;
        ASSERT_TRUE(StartServer(o));
        ConnectToServer();
        ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); })) << size << Console();
        const std::string reason =
            "login failed: the key exchange's nonce has " + std::to_string(size) + " bytes, not 16";
        EXPECT_NE(Console().find("NetSession: " + reason + "; the connection is closed"), std::string::npos)
            << Console();
        EXPECT_EQ(NetSession::Instance().GetEndReason(), reason);
        EXPECT_FALSE(NetSession::Instance().IsLoggedIn());
        // The refusal comes before the login completes, so the server must not count one.
        EXPECT_EQ(server->LoginCount(), 0) << size;
        NetSession::Instance().Disconnect();
        server->Stop();
        server.reset();
    }
}

TEST(NetStandInSettings, ProtocolListsAndTimeLimitsAreChecked)
{
    // Commas and spaces both separate, and empty items are skipped: " 7 ,, 8 " gives 7 and 8.
    // 2147483647 is the largest int32_t, so one more is refused, as is a number too long even for
    // 64 bits. Empty text is a valid empty list.
    struct TypesCase
    {
        const char* text;
        bool ok;
        std::vector<int32_t> types;
    } typeCases[] = {{"60,61", true, {60, 61}},      {"60 61", true, {60, 61}},   {"", true, {}},
                     {" 7 ,, 8 ", true, {7, 8}},      {"2147483647", true, {0x7FFFFFFF}},
                     {"2147483648", false, {}},       {"-1", false, {}},          {"6x", false, {}},
                     {"99999999999999999999", false, {}}};
    for (const TypesCase& c : typeCases)
    {
        std::vector<int32_t> types;
        std::string error;
        EXPECT_EQ(Game::ParseProtocolTypes(c.text, types, error), c.ok) << c.text;
        // The list is compared only on success; a refusal promises an error text and nothing about
        // the list.
        if (c.ok)
        {
            EXPECT_EQ(types, c.types) << c.text;
        }
        else
        {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
    // The range excludes 0 and includes 86400, one day. "nan" and "inf" are texts that standard
    // float parsing accepts, so they need a refusal of their own, and unlike a type list an empty
    // text is an error.
    struct LimitCase
    {
        const char* text;
        bool ok;
        float seconds;
    } limitCases[] = {{"15", true, 15.0f}, {"0.25", true, 0.25f}, {"86400", true, 86400.0f}, {"0", false, 0},
                      {"-3", false, 0},    {"nan", false, 0},     {"inf", false, 0},         {"", false, 0},
                      {"2s", false, 0},    {"86401", false, 0}};
    for (const LimitCase& c : limitCases)
    {
        float seconds = 0;
        std::string error;
        EXPECT_EQ(Game::ParseTimeLimit(c.text, seconds, error), c.ok) << c.text;
        if (c.ok)
        {
            // Exact comparison works because 15, 0.25 and 86400 all have exact float values.
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}
} // namespace NetLive
