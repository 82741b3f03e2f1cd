/*
 * Runs one process-wide NetSession against a test server, with game time moved by hand and waiting
 * done in real time. Each frame advances the clock, ticks the session and fetches protocols into
 * FakeLua, which answers the login steps and records the rest. Console lines gather in a locked
 * buffer that the tests search. SetUp installs hooks that point into the fixture, and TearDown
 * must take them out again before the fixture is destroyed.
 */
#include "tests/game/net/LiveNetSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "base/Logging.h"
#include "platform/tressel/Runtime.h"
#include "tests/TestTempDir.h"

namespace NetLive
{
namespace
{
std::mutex g_ConsoleLock;
std::string g_Console;

// The line is formatted before the lock is taken, so the lock covers only the append to the shared
// text.
int CaptureConsole(int, const char* format, va_list args)
{
    std::string line = VFormatString(format, args);
    std::lock_guard<std::mutex> hold(g_ConsoleLock);
    g_Console += line;
    g_Console += '\n';
    return 0;
}
} // namespace

// Raise gives called = false, Refuse gives called = true with accept = false; the counters are
// updated in every mode.
FakeLua::ChallengeAnswer FakeLua::Challenge(int32_t serverValue, Game::QNET::Octets*)
{
    ++challengeCalls;
    lastServerValue = serverValue;
    ChallengeAnswer a;
    a.called = challengeMode != ChallengeMode::Raise;
    a.accept = challengeMode == ChallengeMode::Accept;
    return a;
}

void FakeLua::PushFetchTable(const std::vector<std::pair<int32_t, Game::QNET::NetProtocol*>>& fetched)
{
    // Two entries are counted for each protocol, so three fetched protocols record 6.
    tableSizes.push_back(int32_t(fetched.size() * 2));
    for (const auto& [type, p] : fetched)
    {
        // With answerLogin off, types 1 and 2 fall through to the record below, which lets a test
        // hold the challenge and answer it itself.
        if (answerLogin && type == 1)
        {
            Game::NetSession::Instance().AnswerServerProtocol(p->payload);
            continue;
        }
        if (answerLogin && type == 2)
        {
            Game::NetSession::Instance().AnswerKeyExchange(p->payload);
            continue;
        }
        // The bytes are copied, so the record does not depend on the payload's lifetime.
        protocols.emplace_back(type, Bytes(p->payload->Data(), p->payload->Data() + p->payload->count));
    }
}

namespace
{
// The session is one for the process: its game clock goes on from test to test, as the
// engine's never runs backwards.
double g_GameClock = 1.0;
}

void LiveFixture::SetUp()
{
    now = g_GameClock;
    tressel::Initialize("QNet Live Tests");
    {
        std::lock_guard<std::mutex> hold(g_ConsoleLock);
        g_Console.clear();
    }
    SetConsoleOutputHook(&CaptureConsole);
    Game::NetGameServices services;
    // The lambda reads now through this, so every change a test makes to the clock is seen at
    // once.
    services.engineTime = [this] { return now; };
    services.describeDevice = [] { return std::string("TestDevice 1.0"); };
    Game::NetSession::SetGameServices(services);
    Game::NetSession::SetLuaHost(&lua);
    Game::QNET::Connector::SetResolver(nullptr);
    Game::NetSession::Instance().SetLoginInputTransform(Game::QNET::kDecompressTransformName);
}

void LiveFixture::TearDown()
{
    // Saved for the next SetUp, so time jumps made by this test do not turn into a step back.
    g_GameClock = now;
    Game::NetSession::Instance().Close();
    // Give the poll worker a pass to close what is left before the server goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The server is null when the test did not start one or has already reset it.
    if (server)
        server->Stop();
    Game::NetSession::SetLuaHost(nullptr);
    Game::NetSession::SetGameServices({});
    Game::QNET::Connector::SetResolver(nullptr);
    SetConsoleOutputHook(nullptr);
}

bool LiveFixture::StartServer(QNET::TestServer::Options options)
{
    // The same account and token go into ConnectToServer, so the two sides agree whatever the
    // caller put in the options.
    options.account = account;
    options.token = token;
    // The scripts declare the protocol types they handle; here, whatever the scenario sends.
    for (const QNET::TestServer::ScenarioItem& item : options.scenario)
        Game::NetSession::Instance().AddLuaHandledType(item.type);
    // The options are moved away here, so the scenario has to be read before this line.
    server = std::make_unique<QNET::TestServer::Server>(std::move(options));
    std::string error;
    if (!server->Start(error))
    {
        ADD_FAILURE() << "the test server cannot listen on 127.0.0.1: " << error;
        return false;
    }
    return true;
}

// Time moves before Tick, so the session sees the new time in the same frame; the default of 0
// runs a frame with the clock standing still.
void LiveFixture::Frame(double seconds)
{
    now += seconds;
    Game::NetSession::Instance().Tick();
    Game::NetSession::Instance().FetchToLua();
}

// The limit counts real time while the frames add no game time, so a long wait cannot trip a limit
// measured on the game clock.
bool LiveFixture::PumpUntil(const std::function<bool()>& condition, int limitMilliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        Frame();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last frame and check let a condition count that became true during the final sleep.
    Frame();
    return condition();
}

// Needs a successful StartServer first, as the port is read from the server.
void LiveFixture::ConnectToServer(const std::string& host)
{
    Game::NetSession::Instance().Connect(host, server->Port(), account, token, nullptr);
}

bool LiveFixture::WaitLoggedIn()
{
    // Logged in, and the connect wait over (its timer disarmed), so game time may jump.
    return PumpUntil([this]
                     { return server->LoginCount() >= 1 && !Game::NetSession::Instance().GetTimer().armed; });
}

std::string LiveFixture::Console()
{
    std::lock_guard<std::mutex> hold(g_ConsoleLock);
    return g_Console;
}

// Binding to port 0 lets the system choose a free port, getsockname reads the number back, and
// closing the socket leaves nobody listening there.
int32_t LiveFixture::FreeClosedPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

std::string RunEnvelopeReference(const std::string& mode, const std::string& input)
{
    std::string path = (TestProcessTempDir() / "qnet_live_XXXXXX").string();
    int fd = mkstemp(path.data());
    if (fd < 0)
        return "";
    ::close(fd);
    std::ofstream(path) << input;
    std::string command = "python3 " + std::string(MOVRA_SOURCE_DIR) + "/tests/game/net/envelope_reference.py " +
                          mode + " " + path;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        // A failing exit status discards partial output, so the caller sees "" and not half a
        // result.
        if (pclose(pipe) != 0)
            output.clear();
    }
    std::remove(path.c_str());
    return output;
}

std::string Hex(const Bytes& bytes)
{
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
    {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The k >> 7 term keeps the pattern from repeating after 256 bytes: with seed 0, byte 0 is 0 but
// byte 256 is 2.
Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes out(n);
    for (size_t k = 0; k < n; ++k)
        out[k] = uint8_t(seed + k * 37 + (k >> 7));
    return out;
}
} // namespace NetLive
