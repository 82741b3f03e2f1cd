// The player's --server login against movra-testserver, both run as processes the
// way a user starts them: a matching token logs in, a wrong one says why, and every
// --fault of the server ends the player cleanly with one line naming the cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/AddressSanitizer.h"
#include "tests/tools/testserver/ProcessSupport.h"

namespace NetProcess
{
namespace
{
using Clock = std::chrono::steady_clock;
using Environment = std::map<std::string, std::string>;

// Generous bounds for a loaded machine; each run needs far less.
constexpr std::chrono::seconds kStartLimit{30};
constexpr std::chrono::seconds kRunLimit{90};

const char* const kToken = "tok-3c1e9b";

bool HasSanitizerReport(const std::string& output)
{
    return output.find("AddressSanitizer") != std::string::npos ||
           output.find("LeakSanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos;
}

std::string LastLine(const ChildProcess& p)
{
    std::vector<std::string> lines = p.Lines();
    return lines.empty() ? std::string() : lines.back();
}

class TestServerProcess
{
public:
    // Starts movra-testserver on a free port; Port() is 0 when it did not come up.
    TestServerProcess(const std::vector<std::string>& arguments, const std::string& token)
    {
        std::vector<std::string> args{"--port", "0"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::string error;
        if (!m_Process.Start(MOVRA_TESTSERVER_PATH, args, {{"MOVRA_DEMO_TOKEN", token}}, error))
        {
            ADD_FAILURE() << error;
            return;
        }
        const std::string prefix = "movra-testserver listening on 127.0.0.1:";
        std::string line = m_Process.WaitForLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; },
                                                 Clock::now() + kStartLimit);
        if (line.empty())
        {
            ADD_FAILURE() << "movra-testserver did not say where it listens:\n" << m_Process.Output();
            return;
        }
        m_Port = std::stoi(line.substr(prefix.size()));
    }

    int Port() const { return m_Port; }
    // Stops the server and gives everything it printed.
    std::string StopAndCollect()
    {
        EXPECT_TRUE(m_Process.Stop(Clock::now() + kStartLimit)) << "movra-testserver did not stop on SIGTERM";
        EXPECT_EQ(m_Process.ExitStatus(), 0) << m_Process.Output();
        return m_Process.Output();
    }

private:
    ChildProcess m_Process;
    int m_Port = 0;
};

struct PlayerRun
{
    bool exited = false;
    int status = -1;
    int signal = 0;
    long maxResidentKiB = 0;
    std::string output;
    std::string lastLine;
    std::string standInLine; // the stand-in's verdict on the console: the last "Net stand-in: " line
};

PlayerRun RunPlayer(int port, const Environment& environment)
{
    PlayerRun run;
    ChildProcess player;
    std::string error;
    if (!player.Start(MOVRA_PLAYER_PATH, {"--server", "127.0.0.1:" + std::to_string(port)}, environment, error))
    {
        ADD_FAILURE() << error;
        return run;
    }
    run.exited = player.WaitForExit(Clock::now() + kRunLimit);
    run.status = player.ExitStatus();
    run.signal = player.TermSignal();
    run.maxResidentKiB = player.MaxResidentKiB();
    run.output = player.Output();
    run.lastLine = LastLine(player);
    for (const std::string& line : player.Lines())
        if (line.rfind("Net stand-in: ", 0) == 0)
            run.standInLine = line;
    return run;
}

// A failed login ends with the player's one failure line, saying what the stand-in's verdict
// on the console says.
void ExpectFailureLine(const PlayerRun& run)
{
    const std::string failed = "Net stand-in: failed: ";
    ASSERT_EQ(run.standInLine.rfind(failed, 0), 0u) << run.output;
    EXPECT_EQ(run.lastLine, "movra-player: --server: " + run.standInLine.substr(failed.size())) << run.output;
}

// No crash, no sanitizer report, an exit within the limit.
void ExpectCleanEnd(const PlayerRun& run, const std::string& what)
{
    EXPECT_TRUE(run.exited) << what << ": the player did not exit within " << kRunLimit.count() << " s";
    EXPECT_EQ(run.signal, 0) << what << ": the player ended through signal " << run.signal << "\n" << run.output;
    EXPECT_FALSE(HasSanitizerReport(run.output)) << what << "\n" << run.output;
}
} // namespace

TEST(NetLoginProcess, MatchingTokensLogInExchangeAKeepAliveAndExitZero)
{
    TestServerProcess server({}, kToken);
    ASSERT_NE(server.Port(), 0);
    PlayerRun run = RunPlayer(server.Port(), {{"MOVRA_DEMO_TOKEN", kToken}});
    std::string serverOutput = server.StopAndCollect();

    ExpectCleanEnd(run, "matching tokens");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.lastLine.rfind("Net stand-in: logged in to 127.0.0.1:" + std::to_string(server.Port()) +
                                     " as demo; the server answered the keep-alive in ",
                                 0),
              0u)
        << run.output;
    EXPECT_EQ(run.output.find(kToken), std::string::npos) << "the token reached the log";
    // One line per connection event on the server's side.
    EXPECT_NE(serverOutput.find("movra-testserver: connection 1 from 127.0.0.1:"), std::string::npos) << serverOutput;
    EXPECT_NE(serverOutput.find("movra-testserver: connection 1 logged in as demo"), std::string::npos)
        << serverOutput;
    EXPECT_NE(serverOutput.find("movra-testserver: connection 1 closed: the client closed the connection"),
              std::string::npos)
        << serverOutput;
}

TEST(NetLoginProcess, AWrongTokenEndsWithALineSayingTheServerRefusedIt)
{
    TestServerProcess server({}, kToken);
    ASSERT_NE(server.Port(), 0);
    PlayerRun run = RunPlayer(server.Port(), {{"MOVRA_DEMO_TOKEN", "not-the-token"}});
    std::string serverOutput = server.StopAndCollect();

    ExpectCleanEnd(run, "wrong token");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.standInLine.find("failed: the server refused the login token: it closed the connection after "),
              std::string::npos)
        << run.output;
    ExpectFailureLine(run);
    EXPECT_NE(serverOutput.find("connection 1 rejected: wrong token for account \"demo\""), std::string::npos)
        << serverOutput;
    EXPECT_NE(serverOutput.find("connection 1 closed: login rejected"), std::string::npos) << serverOutput;
}

TEST(NetLoginProcess, NoServerOnThePortSaysTheConnectFailed)
{
    // The server's own port, once it has gone, is free and refuses connections.
    int port = 0;
    {
        TestServerProcess server({}, kToken);
        ASSERT_NE(server.Port(), 0);
        port = server.Port();
        server.StopAndCollect();
    }
    PlayerRun run = RunPlayer(port, {{"MOVRA_DEMO_TOKEN", kToken}});
    ExpectCleanEnd(run, "no server");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.standInLine.find("failed: cannot connect to 127.0.0.1:" + std::to_string(port) +
                                   ": the connect failed: Connection refused"),
              std::string::npos)
        << run.output;
    ExpectFailureLine(run);
}

struct HostileCase
{
    const char* fault;
    Environment environment; // beyond the token
    int status;
    std::vector<const char*> verdictHolds;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.fault;
}

class HostileServer : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileServer, ThePlayerEndsCleanlyWithOneLineNamingTheCause)
{
    const HostileCase& c = GetParam();
    TestServerProcess server({"--fault", c.fault}, kToken);
    ASSERT_NE(server.Port(), 0);
    Environment environment = c.environment;
    environment["MOVRA_DEMO_TOKEN"] = kToken;
    PlayerRun run = RunPlayer(server.Port(), environment);
    std::string serverOutput = server.StopAndCollect();

    ExpectCleanEnd(run, c.fault);
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const char* text : c.verdictHolds)
        EXPECT_NE(run.standInLine.find(text), std::string::npos) << "wanted \"" << text << "\" in\n" << run.standInLine;
    if (c.status != 0)
    {
        ExpectFailureLine(run);
    }
    else
    {
        EXPECT_EQ(run.lastLine, run.standInLine) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostileServer,
    ::testing::Values(
        HostileCase{"cut-frame", {}, 1, {"failed: the server closed the connection after ", "in the middle of a protocol"}},
        HostileCase{"length-int-max", {}, 1, {"protocol type 60 declares 2147483647 payload bytes"}},
        HostileCase{"length-uint-max", {}, 1, {"protocol type 60 declares 4294967295 payload bytes"}},
        HostileCase{"garbage", {}, 1, {"failed: the stream does not decode: protocol type 2338586866 declares "}},
        HostileCase{"oversized-frame", {}, 1, {"protocol type 60 declares 65537 payload bytes"}},
        HostileCase{"key-exchange-after-login", {}, 1, {"login step out of order: a key exchange arrived after the login"}},
        HostileCase{"second-challenge", {}, 1, {"login step out of order: a second challenge arrived"}},
        HostileCase{"early-key-exchange",
                    {},
                    1,
                    {"login step out of order: a key exchange arrived before the challenge was answered"}},
        HostileCase{"stall-login", {{"MOVRA_LOGIN_TIMEOUT", "1"}}, 1, {"failed: login timed out after 1 s"}},
        HostileCase{"silence",
                    {{"MOVRA_LOGIN_TIMEOUT", "1"}},
                    1,
                    {"failed: no answer from the server within the time limit of 1 s"}}),
    [](const ::testing::TestParamInfo<HostileCase>& info)
    {
        std::string name = info.param.fault;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(HostileServerFlood, AHundredThousandProtocolsArriveUnderBackPressureInBoundedMemory)
{
    TestServerProcess server({"--fault", "flood"}, kToken);
    ASSERT_NE(server.Port(), 0);
    PlayerRun run = RunPlayer(server.Port(), {{"MOVRA_DEMO_TOKEN", kToken}, {"MOVRA_DEMO_PROTOCOLS", "60"}});
    server.StopAndCollect();

    ExpectCleanEnd(run, "flood");
    EXPECT_EQ(run.status, 0) << run.lastLine;
    // Nothing is dropped: the client stops reading while the queue is full.
    EXPECT_NE(run.lastLine.find("; 100000 protocols received, at most "), std::string::npos) << run.lastLine;
    size_t at = run.lastLine.find("at most ");
    ASSERT_NE(at, std::string::npos);
    long peak = std::stol(run.lastLine.substr(at + 8));
    size_t limitAt = run.lastLine.find("(limit ");
    ASSERT_NE(limitAt, std::string::npos);
    long limit = std::stol(run.lastLine.substr(limitAt + 7));
    EXPECT_LE(peak, limit);
    // Whether the queue fills depends on how fast this machine decodes against the frame
    // pace (the session tests fill it on purpose); when it did, the pause was announced.
    if (peak == limit)
    {
        EXPECT_NE(run.output.find("reading from the server pauses until the scripts fetch them (back-pressure"),
                  std::string::npos);
    }
    // A guard against runaway growth, over what the same program takes to start and print its
    // usage (about 25 MiB in Release; several hundred under the sanitizers, whose shadow memory
    // grows with every library). The flood adds about 11 MiB in Release; under AddressSanitizer
    // the allocator's quarantine keeps up to 256 MiB of freed blocks besides.
    ChildProcess usage;
    std::string error;
    ASSERT_TRUE(usage.Start(MOVRA_PLAYER_PATH, {"--help"}, {}, error)) << error;
    ASSERT_TRUE(usage.WaitForExit(Clock::now() + kRunLimit));
#if MOVRA_ADDRESS_SANITIZER
    const long margin = 320L * 1024L;
#else
    const long margin = 64L * 1024L;
#endif
    EXPECT_LT(run.maxResidentKiB, usage.MaxResidentKiB() + margin)
        << "KiB, against " << usage.MaxResidentKiB() << " KiB to print the usage";
}

// The task scenario as a user starts it: the player's task data after the login, seen by the
// stand-in as one protocol of its own types.
TEST(NetTaskScenarioProcess, TheTaskDataFollowsTheLogin)
{
    TestServerProcess server({"--tasks", "1001"}, kToken);
    ASSERT_NE(server.Port(), 0);
    PlayerRun run = RunPlayer(server.Port(), {{"MOVRA_DEMO_TOKEN", kToken}, {"MOVRA_DEMO_PROTOCOLS", "60,61"}});
    std::string serverOutput = server.StopAndCollect();

    ExpectCleanEnd(run, "the task scenario");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Net stand-in: protocol type 60, 39 bytes"), std::string::npos) << run.output;
    EXPECT_NE(serverOutput.find("movra-testserver: connection 1: task data sent"), std::string::npos) << serverOutput;
}

TEST(NetTaskScenarioProcess, ABadTaskListStopsTheStartWithOneLine)
{
    for (const char* list : {"", "x", "1001,0", "99999999999"})
    {
        ChildProcess server;
        std::string error;
        ASSERT_TRUE(server.Start(MOVRA_TESTSERVER_PATH, {"--port", "0", "--tasks", list}, {{"MOVRA_DEMO_TOKEN", kToken}},
                                 error))
            << error;
        ASSERT_TRUE(server.WaitForExit(Clock::now() + kStartLimit)) << list;
        EXPECT_EQ(server.ExitStatus(), 2) << list << "\n" << server.Output();
        EXPECT_NE(server.Output().find("movra-testserver: --tasks: task identifiers are numbers from 1 to 4294967295"),
                  std::string::npos)
            << list << "\n" << server.Output();
    }
}
} // namespace NetProcess
