#pragma once
// Fixture of the tests that run the protocol client over real sockets: the run time,
// a thread-safe console capture, hand-driven game time, a stand-in for the Lua
// state that answers the login, and the test server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/net/NetSession.h"
#include "tools/testserver/TestServer.h"

namespace NetLive
{
using Bytes = std::vector<uint8_t>;

// Stand-in for the Lua state: records notifications and fetched protocols and
// answers the challenge and the key exchange as the scripts do.
class FakeLua : public Game::NetLuaHost
{
public:
    enum class ChallengeMode
    {
        Accept,
        Refuse,
        Raise,
    };

    bool HasState() override { return state; }
    void Notify(int32_t value) override { notifications.push_back(value); }
    ChallengeAnswer Challenge(int32_t serverValue, Game::QNET::Octets* serverInfo) override;
    void PushFetchTable(const std::vector<std::pair<int32_t, Game::QNET::NetProtocol*>>& fetched) override;

    bool state = true;
    bool answerLogin = true;
    ChallengeMode challengeMode = ChallengeMode::Accept;
    int32_t challengeCalls = 0;
    int32_t lastServerValue = 0;
    std::vector<int32_t> notifications;
    std::vector<std::pair<int32_t, Bytes>> protocols; // everything fetched but the login
    std::vector<int32_t> tableSizes;
};

class LiveFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the test server; fails the test with one line when it cannot listen.
    bool StartServer(QNET::TestServer::Options options);
    // One frame: advance game time, Tick, fetch into the stand-in.
    void Frame(double seconds = 0.0);
    // Frames (about 10 ms of real time each) until the condition holds or the limit passes.
    bool PumpUntil(const std::function<bool()>& condition, int limitMilliseconds = 5000);
    void ConnectToServer(const std::string& host = "127.0.0.1");
    bool WaitLoggedIn();

    std::string Console();
    static int32_t FreeClosedPort();

    FakeLua lua;
    std::unique_ptr<QNET::TestServer::Server> server;
    double now = 1.0;
    const std::string account = "tester";
    const std::string token = "tok-9f2c1d7e55aa";
};

// Runs the reference envelope coder in Python on the input; "" on failure.
std::string RunEnvelopeReference(const std::string& mode, const std::string& input);
std::string Hex(const Bytes& bytes);
Bytes Pattern(size_t n, uint8_t seed);
} // namespace NetLive
