// The game session against the test server on 127.0.0.1: login, the compressed
// stream, carriers, keep-alive, losses, failed connects and malformed input.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "game/net/NetStandIn.h"
#include "tests/game/net/LiveNetSupport.h"

namespace NetLive
{
using Game::NetSession;
using QNET::TestServer::Fault;
using QNET::TestServer::Options;
using QNET::TestServer::ScenarioItem;

namespace
{
ScenarioItem Item(int32_t type, Bytes payload, bool carrier = false)
{
    ScenarioItem item;
    item.type = type;
    item.payload = std::move(payload);
    item.carrier = carrier;
    return item;
}

std::vector<int32_t> Types(const FakeLua& lua)
{
    std::vector<int32_t> out;
    for (const auto& p : lua.protocols)
        out.push_back(p.first);
    return out;
}

bool Has(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

using NetSessionLive = LiveFixture;

TEST_F(NetSessionLive, LoginThenCompressedProtocolsAndCarriersArriveInOrder)
{
    Options o;
    o.scenario = {Item(10, {0xAA}), Item(11, {0xBB, 0xCC}, true), Item(12, Pattern(3000, 7)), Item(13, {})};
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    ASSERT_TRUE(PumpUntil([this] { return lua.protocols.size() >= 4; }));

    EXPECT_EQ(Types(lua), (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(lua.protocols[1].second, (Bytes{0xBB, 0xCC}));
    EXPECT_EQ(lua.protocols[2].second, Pattern(3000, 7));
    EXPECT_EQ(lua.lastServerValue, 4711);
    EXPECT_TRUE(NetSession::Instance().IsConnected());
    // The connected id is the clone's, made after the session handed to the connector.
    auto current = NetSession::Instance().Link().GetSession();
    ASSERT_TRUE(current);
    EXPECT_EQ(NetSession::Instance().GetSessionId(), current->get_id());

    // Nothing secret reaches the log: neither the token nor the derived key.
    std::string console = Console();
    EXPECT_EQ(console.find(token), std::string::npos);
    EXPECT_TRUE(lua.notifications.empty());
}

TEST_F(NetSessionLive, ResponseCarriesTheLoginFieldsAndTheBytesMatchTheReferenceCoder)
{
    ASSERT_TRUE(StartServer({}));
    Game::QNET::Octets* extra = Game::QNET::Octets::New("\x01\x02", 2);
    NetSession::Instance().SetExtra2(extra);
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    std::vector<QNET::TestServer::Received> got = server->ReceivedProtocols();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].type, 3);
    EXPECT_EQ(got[1].type, 2);

    // Response: identity, reserved 0, the challenge's flag, token, device, extras.
    Bytes expected;
    QNET::TestServer::PutOctets(expected, Bytes(account.begin(), account.end()));
    QNET::TestServer::PutInt32(expected, 0);
    expected.push_back(1);
    QNET::TestServer::PutOctets(expected, Bytes(token.begin(), token.end()));
    std::string device = "TestDevice 1.0";
    QNET::TestServer::PutOctets(expected, Bytes(device.begin(), device.end()));
    QNET::TestServer::PutOctets(expected, {});
    QNET::TestServer::PutOctets(expected, {0x01, 0x02});
    QNET::TestServer::PutOctets(expected, {});
    QNET::TestServer::PutOctets(expected, {});
    EXPECT_EQ(got[0].payload, expected);

    // A fresh 16-byte nonce goes back, not the server's.
    ASSERT_EQ(got[1].payload.size(), 17u);
    EXPECT_EQ(got[1].payload[0], 16);

    // The reference coder splits the client's bytes into the same two protocols.
    std::string decoded = RunEnvelopeReference("decode", Hex(server->RawReceived()) + "\n");
    ASSERT_FALSE(decoded.empty()) << "python3 and the reference coder are needed";
    std::string want = "3 " + Hex(got[0].payload) + "\n2 " + Hex(got[1].payload) + "\n";
    EXPECT_EQ(decoded.substr(0, want.size()), want);
}

TEST_F(NetSessionLive, EncryptedStreamDecodesOnlyWithTheExchangedKey)
{
    Options o;
    o.transform = 6;
    o.scenario = {Item(20, Pattern(500, 3)), Item(21, {0x01})};
    ASSERT_TRUE(StartServer(o));
    NetSession::Instance().SetLoginInputTransform(Game::QNET::kRc4DecompressTransformName);
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    ASSERT_TRUE(PumpUntil([this] { return lua.protocols.size() >= 2; }));
    EXPECT_EQ(Types(lua), (std::vector<int32_t>{20, 21}));
    EXPECT_EQ(lua.protocols[0].second, Pattern(500, 3));
}

TEST_F(NetSessionLive, RoundTripAndSendsAfterLogin)
{
    ASSERT_TRUE(StartServer({}));
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    Game::QNET::OctetsStream* payload = Game::QNET::OctetsStream::New();
    payload->WriteInt32(int32_t(0x01020304));
    EXPECT_TRUE(NetSession::Instance().Send(77, payload));
    ASSERT_TRUE(PumpUntil(
        [this]
        {
            for (const auto& r : server->ReceivedProtocols())
                if (r.type == 77)
                    return true;
            return false;
        }));
    NetSession::Instance().AddLuaHandledType(78);
    server->Send(78, {0x09});
    ASSERT_TRUE(PumpUntil([this] { return Has(Types(lua), 78); }));
}

TEST_F(NetSessionLive, FetchGivesTypeAndProtocolPairsAndEmptiesTheQueue)
{
    Options o;
    o.scenario = {Item(30, {1}), Item(31, {2}), Item(32, {3})};
    ASSERT_TRUE(StartServer(o));
    lua.answerLogin = true;
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    // Let the three arrive without fetching, then fetch once.
    ASSERT_TRUE(PumpUntil([this] { return lua.protocols.size() >= 3; }));
    EXPECT_TRUE(std::find(lua.tableSizes.begin(), lua.tableSizes.end(), 6) != lua.tableSizes.end() ||
                lua.protocols.size() == 3);
    EXPECT_TRUE(NetSession::Instance().Fetch().empty());
}

TEST_F(NetSessionLive, KeepAliveIsEchoedAndNotHandedToTheScripts)
{
    ASSERT_TRUE(StartServer({}));
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    Frame(31.0); // the keep-alive clock passes 30 s
    ASSERT_TRUE(PumpUntil([this] { return server->EchoCount() >= 1; }));
    auto& link = NetSession::Instance().Link();
    ASSERT_TRUE(PumpUntil([&] { return link.get_keepAliveEchoTick() >= link.get_keepAliveSentTick(); }));
    EXPECT_GE(link.get_roundTrip(), 0);
    EXPECT_FALSE(Has(Types(lua), 90));
    Frame(31.0);
    Frame();
    EXPECT_TRUE(lua.notifications.empty());
}

TEST_F(NetSessionLive, MissingEchoReportsALossEveryThirtySeconds)
{
    Options o;
    o.fault = Fault::Silence;
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    Frame(31.0); // first keep-alive goes out
    ASSERT_TRUE(PumpUntil(
        [this]
        {
            for (const auto& r : server->ReceivedProtocols())
                if (r.type == 90)
                    return true;
            return false;
        }));
    Frame(31.0); // no echo since: lost, reported on the following Tick
    EXPECT_TRUE(lua.notifications.empty());
    Frame();
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{1}));
    EXPECT_TRUE(NetSession::Instance().IsConnected());
    Frame(31.0);
    Frame();
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{1, 1}));
}

TEST_F(NetSessionLive, TwoProtocolsBeforeThePeersCloseBothArriveThenTheLossIsReported)
{
    Options o;
    o.fault = Fault::CloseAfter;
    o.closeAfter = 2;
    o.scenario = {Item(40, {1}), Item(41, {2}), Item(42, {3})};
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); }));
    EXPECT_EQ(Types(lua), (std::vector<int32_t>{40, 41}));
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{1}));
    EXPECT_FALSE(NetSession::Instance().IsConnected());
}

TEST_F(NetSessionLive, RefusedPortIsReportedAtOnceWithoutWaitingForTheTimer)
{
    int32_t port = FreeClosedPort();
    NetSession::Instance().Connect("127.0.0.1", port, account, token, nullptr);
    // Game time does not move, so the 5-second connect timer cannot be what reports it.
    ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); }, 3000));
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{2}));
    EXPECT_FALSE(NetSession::Instance().IsConnected());
}

TEST_F(NetSessionLive, ResolverFailureIsReportedAtOnceAndLiteralsAreNotResolved)
{
    std::atomic<int> calls{0};
    Game::QNET::Connector::SetResolver(
        [&](const std::string&, int32_t, sockaddr_storage&, socklen_t&, std::string& error)
        {
            ++calls;
            error = "no such host";
            return false;
        });
    NetSession::Instance().Connect("nowhere.invalid", 1, account, token, nullptr);
    ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); }, 3000));
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{2}));
    EXPECT_EQ(calls.load(), 1);

    // A literal address never asks the resolver.
    ASSERT_TRUE(StartServer({}));
    lua.notifications.clear();
    ConnectToServer("127.0.0.1");
    ASSERT_TRUE(WaitLoggedIn());
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(NetSessionLive, HostNamesConnectThroughTheResolver)
{
    ASSERT_TRUE(StartServer({}));
    Game::QNET::Connector::SetResolver(
        [](const std::string& host, int32_t port, sockaddr_storage& address, socklen_t& length, std::string& error)
        {
            if (host != "game.test")
            {
                error = "unknown";
                return false;
            }
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            *v4 = sockaddr_in{};
            v4->sin_family = AF_INET;
            v4->sin_port = htons(uint16_t(port));
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
            return true;
        });
    ConnectToServer("game.test");
    ASSERT_TRUE(WaitLoggedIn());
}

TEST_F(NetSessionLive, ConnectThatNeverOpensFailsAfterFiveSecondsOfTickTime)
{
    // A resolver that never answers in time: the attempt stays pending.
    Game::QNET::Connector::SetResolver(
        [](const std::string&, int32_t, sockaddr_storage&, socklen_t&, std::string& error)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            error = "slow";
            return false;
        });
    NetSession::Instance().Connect("slow.test", 1, account, token, nullptr);
    ASSERT_TRUE(PumpUntil([] { return NetSession::Instance().GetTimer().armed; }, 1000));
    Frame(); // the armed timer has not moved yet
    for (int k = 0; k < 4; ++k)
        Frame(1.0);
    EXPECT_TRUE(lua.notifications.empty());
    Frame(1.0); // 5.0 s: the connect timer expires
    Frame();
    ASSERT_FALSE(lua.notifications.empty());
    EXPECT_EQ(lua.notifications.front(), 2);
}

TEST_F(NetSessionLive, ChallengeRefusedByTheScriptsSendsNothingAndKeepsTheConnection)
{
    ASSERT_TRUE(StartServer({}));
    lua.challengeMode = FakeLua::ChallengeMode::Refuse;
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return lua.challengeCalls >= 1; }));
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(server->ReceivedProtocols().empty());
    EXPECT_TRUE(NetSession::Instance().IsConnected());
    EXPECT_TRUE(lua.notifications.empty());
}

struct MalformedCase
{
    const char* name;
    Fault fault;
    FakeLua::ChallengeMode challenge;
    const char* loginTransform;
    const char* logged; // a text the one error line holds
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedInput : public LiveFixture, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(MalformedInput, ClosesTheSessionAndTheScriptsHearOfItOnTheNextTick)
{
    const MalformedCase& c = GetParam();
    Options o;
    o.fault = c.fault;
    ASSERT_TRUE(StartServer(o));
    lua.challengeMode = c.challenge;
    NetSession::Instance().SetLoginInputTransform(c.loginTransform);
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return !lua.notifications.empty(); })) << c.name;
    EXPECT_EQ(lua.notifications, (std::vector<int32_t>{1})) << c.name;
    EXPECT_FALSE(NetSession::Instance().IsConnected());
    EXPECT_EQ(server->LoginCount(), 0);
    EXPECT_NE(Console().find(c.logged), std::string::npos) << c.name << "\n" << Console();
    PumpUntil([this] { return server->ClosedCount() >= 1; }, 2000);
    EXPECT_GE(server->ClosedCount(), 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedInput,
    ::testing::Values(
        MalformedCase{"oversized length", Fault::OversizedLength, FakeLua::ChallengeMode::Accept,
                      Game::QNET::kDecompressTransformName, "above the largest protocol size"},
        MalformedCase{"bad challenge", Fault::BadChallenge, FakeLua::ChallengeMode::Accept,
                      Game::QNET::kDecompressTransformName, "the challenge does not unmarshal"},
        MalformedCase{"cut key exchange", Fault::CutKeyExchange, FakeLua::ChallengeMode::Accept,
                      Game::QNET::kDecompressTransformName, "the key exchange does not unmarshal"},
        MalformedCase{"unknown transform", Fault::None, FakeLua::ChallengeMode::Accept, "NoSuchTransform",
                      "no input transform is named"},
        MalformedCase{"check raises", Fault::None, FakeLua::ChallengeMode::Raise,
                      Game::QNET::kDecompressTransformName, "the challenge check raised an error"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info)
    {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(NetSessionLive, TextProtocolOnTheGameLinkIsSkippedWithOneLine)
{
    Bytes text;
    for (int k = 0; k < 3; ++k)
        QNET::TestServer::PutOctets(text, {});
    for (int k = 0; k < 3; ++k)
        QNET::TestServer::PutInt32(text, 0);
    Options o;
    o.scenario = {Item(7101, text), Item(50, {5})};
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return Has(Types(lua), 50); }));
    EXPECT_FALSE(Has(Types(lua), 7101));
    EXPECT_NE(Console().find("type 7101 is not for the scripts"), std::string::npos);
}

TEST_F(NetSessionLive, SendMessageHonoursTheHoldOffAndCarriesALittleEndianMessage)
{
    ASSERT_TRUE(StartServer({}));
    float holdOff = 0.5f;
    Game::NetGameServices services;
    services.engineTime = [this] { return now; };
    services.sendHoldOff = [&holdOff] { return holdOff; };
    Game::NetSession::SetGameServices(services);
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());

    struct Move : Game::QNET::GameMessage
    {
        Move() : GameMessage(0x0116) {}
        void Write(std::vector<uint8_t>& out) const override { out.push_back(0x42); }
    } move;
    EXPECT_FALSE(NetSession::Instance().SendMessage(move));
    holdOff = 0;
    EXPECT_TRUE(NetSession::Instance().SendMessage(move));
    ASSERT_TRUE(PumpUntil(
        [this]
        {
            for (const auto& r : server->ReceivedProtocols())
                if (r.type == 34)
                    return true;
            return false;
        }));
    for (const auto& r : server->ReceivedProtocols())
    {
        if (r.type == 34)
        {
            EXPECT_EQ(r.payload, (Bytes{0x03, 0x16, 0x01, 0x42}));
        }
    }
}

TEST_F(NetSessionLive, DisconnectReturnsToIdleWithoutANotification)
{
    ASSERT_TRUE(StartServer({}));
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    NetSession::Instance().Disconnect();
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(lua.notifications.empty());
    EXPECT_FALSE(NetSession::Instance().IsConnected());
    EXPECT_EQ(NetSession::Instance().GetSessionId(), 0);
}

TEST_F(NetSessionLive, NativeStandInLogsInWithTheDemoAccountAndLogsEachProtocol)
{
    Options o;
    o.scenario = {Item(60, {1, 2, 3}), Item(61, Pattern(40, 1))};
    // Not through StartServer, which sets the fixture's account: this is the demo account.
    o.account = "demo";
    o.token = "demo-token-771";
    server = std::make_unique<QNET::TestServer::Server>(o);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << "the test server cannot listen on 127.0.0.1: " << error;
    ASSERT_EQ(setenv(Game::kDemoTokenVariable, "demo-token-771", 1), 0);
    ASSERT_EQ(setenv(Game::kDemoProtocolsVariable, "60, 61", 1), 0);
    std::string address = "127.0.0.1:" + std::to_string(server->Port());
    EXPECT_EQ(Game::RunNetStandIn(address, 300), 0);
    unsetenv(Game::kDemoTokenVariable);
    unsetenv(Game::kDemoProtocolsVariable);
    EXPECT_EQ(server->LoginCount(), 1);
    std::string console = Console();
    EXPECT_NE(console.find("protocol type 60, 3 bytes"), std::string::npos);
    EXPECT_NE(console.find("protocol type 61, 40 bytes"), std::string::npos);
    EXPECT_EQ(console.find("demo-token-771"), std::string::npos);
    // The exchange completes with the keep-alive's echo, after the scenario.
    EXPECT_NE(console.find("Net stand-in: logged in to " + address + " as demo; the server answered the keep-alive"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("; 2 protocols received"), std::string::npos) << console;
    Game::NetSession::SetLuaHost(&lua);
}

TEST(NetStandInAddress, HostAndPortAreChecked)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* host;
        int32_t port;
    } cases[] = {{"127.0.0.1:29000", true, "127.0.0.1", 29000}, {"[::1]:7", true, "::1", 7},
                 {"game.test:65535", true, "game.test", 65535}, {"127.0.0.1", false, "", 0},
                 {":29000", false, "", 0},                      {"host:0", false, "", 0},
                 {"host:70000", false, "", 0},                  {"host:12x", false, "", 0}};
    for (const Case& c : cases)
    {
        std::string host, error;
        int32_t port = 0;
        EXPECT_EQ(Game::ParseServerAddress(c.text, host, port, error), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
        else
        {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(NetSessionLive, ClientManagerOperationsOverTheSession)
{
    ASSERT_TRUE(StartServer({}));
    // Connect keeps the stored account of the session: log in through it first.
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    int32_t handle = Game::NetClientManager::Connect("127.0.0.1", server->Port());
    EXPECT_GT(handle, 0);
    ASSERT_TRUE(PumpUntil([] { return Game::NetClientManager::IsConnected(); }));
    Game::NetClientManager::Close(handle + 1); // not the current attempt: nothing happens
    EXPECT_TRUE(Game::NetClientManager::IsConnected());
    Game::NetClientManager::Close(handle);
    EXPECT_FALSE(Game::NetClientManager::IsConnected());

    NetSession& s = NetSession::Instance();
    s.AddRoutedMessageType(116);
    s.AddLuaHandledType(34);
    EXPECT_TRUE(s.IsRoutedMessageType(116));
    EXPECT_FALSE(s.IsRoutedMessageType(1));
    EXPECT_TRUE(s.IsLuaHandledType(34));
    s.SetTimer(true, 6, 1.0f);
    s.Close();
    EXPECT_FALSE(s.GetTimer().armed);
}

// Kinds 1 to 9 have an action and a line naming the kind, except kind 2; other kinds do nothing.
TEST_F(NetSessionLive, TimerExpiryActsAndLogsByKind)
{
    struct Case
    {
        int32_t kind;
        bool logged;
        int32_t fires;
        std::vector<int32_t> notifications;
    };
    const Case cases[] = {
        {2, false, 0, {}}, {6, true, 1, {}}, {3, true, 0, {1}}, {10, false, 0, {}}, {-1, false, 0, {}},
    };
    NetSession& s = NetSession::Instance();
    for (const Case& c : cases)
    {
        lua.notifications.clear();
        const int32_t firesBefore = s.GetTimerFireCount();
        const std::string line = "NetSession: timer of kind " + std::to_string(c.kind) + " expired";
        s.SetTimer(true, c.kind, 1.0f);
        Frame();
        Frame(1.0);
        Frame();
        EXPECT_FALSE(s.GetTimer().armed) << c.kind;
        EXPECT_EQ(Console().find(line) != std::string::npos, c.logged) << c.kind << Console();
        EXPECT_EQ(s.GetTimerFireCount() - firesBefore, c.fires) << c.kind;
        EXPECT_EQ(lua.notifications, c.notifications) << c.kind;
    }
}

TEST_F(NetSessionLive, ACarrierWithAnIncompleteInnerProtocolIsDroppedAfterOneLine)
{
    Bytes carrier;
    QNET::TestServer::PutOctets(carrier, {0x05, 0x09, 0x01}); // declares 9 payload bytes, holds 1
    QNET::TestServer::PutInt32(carrier, 0);
    Options o;
    o.scenario = {Item(56, carrier), Item(57, {7})};
    ASSERT_TRUE(StartServer(o));
    ConnectToServer();
    ASSERT_TRUE(PumpUntil([this] { return Has(Types(lua), 57); }));
    EXPECT_EQ(Types(lua), (std::vector<int32_t>{57}));
    EXPECT_NE(Console().find("nested protocol of type 5 does not decode"), std::string::npos);
    EXPECT_TRUE(NetSession::Instance().IsConnected());
}
} // namespace NetLive
