// The test server's task scenario: the task data after the login, the answers to the
// client's accept and hand-in notifications, and what it does with notifications that do
// not parse; on its own and over a real session.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/game/net/LiveNetSupport.h"
#include "tools/testserver/TaskScenario.h"

namespace NetLive
{
namespace
{
using QNET::TestServer::AnswerClientData;
using QNET::TestServer::kClientDataType;
using QNET::TestServer::kTaskDataType;
using QNET::TestServer::kTaskNoticeType;
using QNET::TestServer::kTaskNotifyMessage;
using QNET::TestServer::ParseTaskList;
using QNET::TestServer::TaskAnswer;
using QNET::TestServer::TaskDataPayload;
using QNET::TestServer::TaskScenarioState;

// The payload of a type-34 protocol: the compact length of the message, then the message.
Bytes Carrier(const Bytes& message)
{
    Bytes out;
    out.push_back(uint8_t(message.size()));
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

// Game message 22 around notification bytes, as the client's task bridge sends it: u16 type,
// i32 length, the bytes.
Bytes Wrapped(const Bytes& bytes)
{
    Bytes out = {22, 0};
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(bytes.size() >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

Bytes Notification(uint8_t kind, uint32_t task)
{
    return Wrapped({kind, uint8_t(task), uint8_t(task >> 8), uint8_t(task >> 16), uint8_t(task >> 24)});
}

uint32_t LE32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TaskScenarioState Offering(uint32_t task)
{
    TaskScenarioState state;
    state.offered.insert(task);
    return state;
}
} // namespace

TEST(TaskScenario, TheTaskDataHoldsAnEmptyActiveListAndTheServerTime)
{
    const Bytes data = TaskDataPayload(1700000000u);
    ASSERT_EQ(data.size(), 4u + 23u + 4u + 4u + 4u);
    EXPECT_EQ(LE32(data, 0), 23u);
    EXPECT_EQ(Bytes(data.begin() + 4, data.begin() + 8), (Bytes{0x54, 0x53, 0x4B, 0x0A}));
    // Version 6, big-endian, then no entries, quota or storages.
    EXPECT_EQ(Bytes(data.begin() + 8, data.begin() + 15), (Bytes{0, 0, 0, 6, 0, 0, 0}));
    // The week reset time is far ahead: the client never asks for a weekly refresh.
    EXPECT_EQ(Bytes(data.begin() + 19, data.begin() + 23), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(LE32(data, 27), 0u);
    EXPECT_EQ(LE32(data, 31), 0u);
    EXPECT_EQ(LE32(data, 35), 1700000000u);
}

TEST(TaskScenario, AcceptThenHandInAnswersWithTheDeliveryAndTheCompletion)
{
    TaskScenarioState state = Offering(1001);
    TaskAnswer accept = AnswerClientData(state, Carrier(Notification(5, 1001)), 1234);
    EXPECT_FALSE(accept.malformed);
    EXPECT_EQ(accept.log, "task 1001 accepted");
    ASSERT_EQ(accept.payloads.size(), 1u);
    const Bytes& delivery = accept.payloads[0];
    // u16 length, then kind 21, the task, the time, no related task or parent, 38 choice
    // bytes and an empty extension record.
    ASSERT_EQ(delivery.size(), 2u + 60u);
    EXPECT_EQ(delivery[0] | delivery[1] << 8, 60);
    EXPECT_EQ(delivery[2], 21);
    EXPECT_EQ(LE32(delivery, 3), 1001u);
    EXPECT_EQ(LE32(delivery, 7), 1234u);
    EXPECT_EQ(state.active.count(1001), 1u);

    TaskAnswer handIn = AnswerClientData(state, Carrier(Notification(1, 1001)), 1300);
    EXPECT_EQ(handIn.log, "task 1001 handed in");
    ASSERT_EQ(handIn.payloads.size(), 1u);
    const Bytes& completion = handIn.payloads[0];
    // Kind 2 with the finished and successful state and one choice byte: n + 15 with n = 0.
    ASSERT_EQ(completion.size(), 2u + 15u);
    EXPECT_EQ(completion[2], 2);
    EXPECT_EQ(LE32(completion, 3), 1001u);
    EXPECT_EQ(LE32(completion, 11), 3u);
    EXPECT_EQ(state.active.count(1001), 0u);
    EXPECT_EQ(state.finished.count(1001), 1u);
}

TEST(TaskScenario, NotificationsOutOfTurnAreLoggedAndUnanswered)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> before;
        Bytes message;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"an unknown task", {}, Notification(5, 4242), "task 4242 is not offered: not accepted"},
        {"a second accept", {Notification(5, 1001)}, Notification(5, 1001),
         "task 1001 was accepted before: not accepted again"},
        {"an accept after the hand-in", {Notification(5, 1001), Notification(1, 1001)}, Notification(5, 1001),
         "task 1001 was accepted before: not accepted again"},
        {"a hand-in before the accept", {}, Notification(1, 1001), "task 1001 is not active: not handed in"},
        {"another notification", {}, Notification(17, 0), "task notification 17 for task 0 left unanswered"},
        // The game's other messages (movement reports) are not the scenario's.
        {"another game message", {}, Bytes{0x01, 0x00, 0x00, 0x00, 0x80, 0x3F}, ""},
    };
    for (const Case& c : cases)
    {
        TaskScenarioState state = Offering(1001);
        for (const Bytes& earlier : c.before)
            AnswerClientData(state, Carrier(earlier), 1);
        TaskAnswer answer = AnswerClientData(state, Carrier(c.message), 2);
        EXPECT_FALSE(answer.malformed) << c.name;
        EXPECT_EQ(answer.log, c.log) << c.name;
        EXPECT_TRUE(answer.payloads.empty()) << c.name;
    }
}

TEST(TaskScenario, MalformedNotificationsAreReportedNotAnswered)
{
    Bytes declaresMore = Notification(5, 1001);
    declaresMore[2] = 9;
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"no carrier octets", Bytes{}},
        {"octets past the end", Bytes{0x10, 0x16, 0x00}},
        {"a message without a type", Carrier(Bytes{0x16})},
        {"no notification length", Carrier(Bytes{0x16, 0x00, 0x05, 0x00})},
        {"a length that disagrees", Carrier(declaresMore)},
        {"a notification without a task", Carrier(Wrapped({0x05, 0x01}))},
    };
    for (const auto& [name, payload] : cases)
    {
        TaskScenarioState state = Offering(1001);
        TaskAnswer answer = AnswerClientData(state, payload, 1);
        EXPECT_TRUE(answer.malformed) << name;
        EXPECT_EQ(answer.log.rfind("a task notification that does not parse: ", 0), 0u) << name << ": " << answer.log;
        EXPECT_TRUE(answer.payloads.empty()) << name;
        EXPECT_TRUE(state.active.empty()) << name;
    }
}

TEST(TaskScenario, TaskListsParse)
{
    std::set<uint32_t> tasks;
    std::string error;
    EXPECT_TRUE(ParseTaskList("1001", tasks, error));
    EXPECT_EQ(tasks, (std::set<uint32_t>{1001}));
    EXPECT_TRUE(ParseTaskList("1001,7,4294967295", tasks, error));
    EXPECT_EQ(tasks, (std::set<uint32_t>{7, 1001, 4294967295u}));
    for (const char* bad : {"", "0", "x", "1001,", "-5", "4294967296", "12a"})
    {
        EXPECT_FALSE(ParseTaskList(bad, tasks, error)) << bad;
        EXPECT_NE(error.find("task identifiers are numbers"), std::string::npos) << bad;
    }
}

using TaskScenarioLive = LiveFixture;

// Over a real session: the task data after the login, the delivery after an accept, a
// malformed notification that leaves the connection open, and the completion.
TEST_F(TaskScenarioLive, AnswersTheClientsTaskNotificationsOnItsSession)
{
    // The server's thread logs until the fixture stops it, after this body.
    struct ServerLog
    {
        std::mutex lock;
        std::vector<std::string> lines;
    };
    auto serverLog = std::make_shared<ServerLog>();
    QNET::TestServer::Options options;
    options.tasks = {1001};
    options.log = [serverLog](const std::string& line) {
        std::lock_guard<std::mutex> hold(serverLog->lock);
        serverLog->lines.push_back(line);
    };
    auto logged = [serverLog](const std::string& text) {
        std::lock_guard<std::mutex> hold(serverLog->lock);
        for (const std::string& line : serverLog->lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(StartServer(options));
    Game::NetGameServices services;
    services.engineTime = [this] { return now; };
    services.sendHoldOff = [] { return 0.0f; };
    Game::NetSession::SetGameServices(services);
    Game::NetSession& session = Game::NetSession::Instance();
    session.AddLuaHandledType(kTaskDataType);
    session.AddLuaHandledType(kTaskNoticeType);
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());
    auto received = [&](int32_t type) {
        std::vector<Bytes> out;
        for (const auto& [t, payload] : lua.protocols)
            if (t == type)
                out.push_back(payload);
        return out;
    };
    ASSERT_TRUE(PumpUntil([&] { return !received(kTaskDataType).empty(); }));
    EXPECT_EQ(received(kTaskDataType)[0].size(), 39u);

    struct Notify : Game::QNET::GameMessage
    {
        explicit Notify(Bytes bytes) : GameMessage(kTaskNotifyMessage), bytes(std::move(bytes)) {}
        void Write(std::vector<uint8_t>& out) const override { out.insert(out.end(), bytes.begin() + 2, bytes.end()); }
        Bytes bytes;
    };
    ASSERT_TRUE(session.SendMessage(Notify(Notification(5, 1001))));
    ASSERT_TRUE(PumpUntil([&] { return received(kTaskNoticeType).size() >= 1; }));
    EXPECT_EQ(received(kTaskNoticeType)[0][2], 21);

    // A carrier whose message is cut short: logged, and the session goes on.
    Game::QNET::OctetsStream* cut = Game::QNET::OctetsStream::New();
    cut->WriteByte(uint8_t(0x05));
    cut->WriteByte(uint8_t(0x16));
    ASSERT_TRUE(session.Send(kClientDataType, cut));
    ASSERT_TRUE(PumpUntil([&] { return logged("a task notification that does not parse"); }));

    ASSERT_TRUE(session.SendMessage(Notify(Notification(1, 1001))));
    ASSERT_TRUE(PumpUntil([&] { return received(kTaskNoticeType).size() >= 2; }));
    EXPECT_EQ(received(kTaskNoticeType)[1][2], 2);
    EXPECT_TRUE(logged("task 1001 accepted"));
    EXPECT_TRUE(logged("task 1001 handed in"));
    EXPECT_TRUE(session.IsConnected());
}
} // namespace NetLive
