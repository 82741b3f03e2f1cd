// movra-netpeer as two processes on 127.0.0.1: a server whose cube circles and a client whose
// cube follows it through the initial state and the deltas, directly, by punch-through through
// the facilitator and relayed by the proxy; and its refusals of bad input.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <chrono>
#include <string>
#include <thread>

#include "tests/ToolProcess.h"

namespace
{
const std::string kNetPeer = MOVRA_NETPEER_PATH;

// A UDP port nobody holds right now on 127.0.0.1.
int FreeUdpPort()
{
    // Binds a socket to port 0, so that the system chooses, and asks for the number it chose. Any
    // failure gives 0, which the tests that need a port check for before going on.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    // Releases the port so that the tool can bind it; from here on nothing holds it, and two calls
    // may return the same number.
    close(fd);
    return port;
}

std::string WriteScenario(const std::string& name, const std::string& text)
{
    // TempDir ends with a path separator, so the name is simply appended. The stream is a
    // temporary, closed before the path is returned.
    std::string path = testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// The server prints its first message once it listens; a client started earlier could use
// up its connection attempts on a loaded machine.
bool WaitUntilServing(const std::string& log)
{
    // The steady clock is not moved by changes to the system time, so the limit stays at 60
    // seconds. The whole log is read again on each turn, as the line may arrive in pieces.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::stringstream text;
        text << std::ifstream(log).rdbuf();
        if (text.str().find("net: OnServerInitialized") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string ReadLog(const std::string& log)
{
    // A missing log reads as empty text, so a caller may ask before the process has created it.
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    return text.str();
}

bool WaitForText(const std::string& log, const std::string& wanted)
{
    // Gives up after 60 seconds and returns false, leaving it to the caller to show the log.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (ReadLog(log).find(wanted) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One of the outside services (facilitator, proxy) in the background, stopped by its id.
class Service
{
public:
    // The role serves as the command line option, as part of the log's name and, in Serving, as
    // part of the line waited for. One string therefore has to suit all three uses.
    Service(const std::string& role, int port) : m_Log(testing::TempDir() + "netpeer-" + role + ".log")
    {
        // A serving line left by an earlier run would make Serving return true before this process
        // is ready.
        std::remove(m_Log.c_str());
        // The shell starts the tool in the background and prints its id. Tool output goes to the
        // log, so the pipe carries the id alone and pclose does not wait for the service. The
        // limit of 120 seconds ends it even if no signal is sent.
        const std::string command = "'" + kNetPeer + "' --" + role + " " + std::to_string(port) +
                                    " --seconds 120 > '" + m_Log + "' 2>&1 & echo $!";
        if (FILE* shell = popen(command.c_str(), "r"))
        {
            // If no id can be read, 0 marks the service as not started.
            if (std::fscanf(shell, "%d", &m_Pid) != 1)
                m_Pid = 0;
            pclose(shell);
        }
    }
    ~Service()
    {
        // The guard matters: kill with id 0 would signal the whole process group, this test
        // program included.
        if (m_Pid > 0)
            kill(m_Pid, SIGTERM);
    }
    // Checking the id first avoids a 60 second wait for a service that never started.
    bool Serving(const std::string& role) const { return m_Pid > 0 && WaitForText(m_Log, "net: " + role + " serving"); }
    std::string Output() const { return ReadLog(m_Log); }

private:
    std::string m_Log;
    int m_Pid = 0;
};

// A server peer in the background whose log is read once it has finished.
struct BackgroundServer
{
    std::string log;
    FILE* process = nullptr;
    // Starts the server at once, with its output going to the log. A caller has to check process,
    // which is null when the shell could not be started.
    BackgroundServer(const std::string& name, const std::string& arguments) : log(testing::TempDir() + name)
    {
        std::remove(log.c_str());
        // The command has no ampersand, unlike the one in Service, so the shell lives as long as
        // the server and pclose can return the server's status.
        process = popen(("'" + kNetPeer + "' " + arguments + " > '" + log + "' 2>&1").c_str(), "r");
    }
    int Finish()
    {
        // Blocks until the server has ended. Clearing the pointer makes a second call harmless,
        // but it returns -1, so the first result must be kept. The destructor relies on this after
        // an explicit Finish.
        int status = process ? pclose(process) : -1;
        process = nullptr;
        return status;
    }
    // When an assertion leaves a test early, this still waits for the server to end.
    ~BackgroundServer() { Finish(); }
};

bool ReadPosition(const std::string& output, float& x, float& y, float& z)
{
    // Takes the last position printed, the one from the end of the run. On false the three values
    // may be untouched or partly filled, so they are not to be used.
    std::string::size_type at = output.rfind("net: position ");
    return at != std::string::npos && std::sscanf(output.c_str() + at, "net: position %f %f %f", &x, &y, &z) == 3;
}
}

TEST(NetPeerTool, ClientCubeFollowsTheServersCube)
{
    int port = FreeUdpPort();
    ASSERT_NE(port, 0) << "cannot open a UDP port on 127.0.0.1";
    // The client prints its cube after 200 frames; without the print line there would be no
    // position to compare.
    std::string client = WriteScenario("netpeer-client.txt", "wait-connected\nframes 200\nprint\n");
    std::string serverLog = testing::TempDir() + "netpeer-server.log";
    std::remove(serverLog.c_str()); // a log of an earlier run must not count as serving
    // The server runs beside the client; its output is read once both are done.
    std::string serverCommand = "'" + kNetPeer + "' --server " + std::to_string(port) +
                                " --scenario data/demo/net/orbit.txt > '" + serverLog + "' 2>&1";
    FILE* server = popen(serverCommand.c_str(), "r");
    ASSERT_NE(server, nullptr);
    if (!WaitUntilServing(serverLog))
    {
        pclose(server);
        FAIL() << "movra-netpeer did not start serving on 127.0.0.1:" << port;
    }
    // The client's result is in hand before the server is waited for, and the server's log is read
    // after both have finished, so its last position line is there.
    movra_test::ToolRun run =
        movra_test::RunTool(kNetPeer, "--connect 127.0.0.1:" + std::to_string(port) + " --scenario '" + client + "'");
    int serverStatus = pclose(server);
    std::stringstream serverText;
    serverText << std::ifstream(serverLog).rdbuf();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(WIFEXITED(serverStatus) && WEXITSTATUS(serverStatus) == 0) << serverText.str();

    EXPECT_NE(run.output.find("net: OnConnectedToServer\n"), std::string::npos) << run.output;
    EXPECT_NE(serverText.str().find("net: OnServerInitialized 0\n"), std::string::npos) << serverText.str();
    EXPECT_NE(serverText.str().find("net: OnPlayerConnected 1\n"), std::string::npos) << serverText.str();
    // Different starting values keep unread numbers from passing as equal.
    float sx = 0, sy = 0, sz = 0, cx = 9, cy = 9, cz = 9;
    ASSERT_TRUE(ReadPosition(serverText.str(), sx, sy, sz)) << serverText.str();
    ASSERT_TRUE(ReadPosition(run.output, cx, cy, cz)) << run.output;
    // The numbers went through printed text on both sides, hence a small tolerance and not
    // equality.
    EXPECT_NEAR(cx, sx, 1e-4);
    EXPECT_NEAR(cy, sy, 1e-4);
    EXPECT_NEAR(cz, sz, 1e-4);
    // Two cubes could agree at any place; this fixed x ties them to where the scenario ends.
    // Floats near 7.5 are about 4.8e-7 apart, so the tolerance allows two steps.
    EXPECT_NEAR(sx, 7.5f, 1e-6);
}

TEST(NetPeerTool, BadInputIsRefusedWithOneLine)
{
    struct Row
    {
        std::string arguments;
        const char* text;
    };
    std::string bad = WriteScenario("netpeer-bad.txt", "frames 1\nfly away\n");
    // Ports are tried on both sides of the range, 0 and 70000, and as plain words. Some rows pair
    // options that are valid apart but not together, such as a server with --nat-target. The last
    // row takes a free port instead of 1, so that trouble opening the port cannot stand in for the
    // scenario message.
    const Row rows[] = {
        {"", "give --server, --connect, --nat-target, --master, --tester, --facilitator or --proxy"},
        {"--facilitator 70000", "--facilitator needs a port from 1 to 65535"},
        {"--proxy 0", "--proxy needs a port from 1 to 65535"},
        {"--server 1 --use-facilitator 127.0.0.1", "--use-facilitator needs HOST:PORT"},
        {"--connect 127.0.0.1:1 --use-proxy :5", "--use-proxy needs HOST:PORT"},
        {"--use-facilitator 127.0.0.1:1 --nat-target x", "--nat-target needs the server's GUID"},
        {"--nat-target 5", "--nat-target is for a client with --use-facilitator"},
        {"--server 1 --use-facilitator 127.0.0.1:1 --nat-target 5", "--nat-target is for a client"},
        {"--connect 127.0.0.1:1 --use-proxy nowhere.invalid:5", "--use-proxy needs an IPv4 host"},
        {"--master 0", "--master needs a port from 1 to 65535"},
        {"--tester x", "--tester needs a port from 1 to 65535"},
        {"--tester 1 --nat-type 6", "--nat-type needs 0 to 5"},
        {"--master 1 --seconds 0", "--seconds needs a positive whole number"},
        {"--server 1 --register nowhere", "--register needs HOST:PORT"},
        {"--server abc", "--server needs a port from 1 to 65535"},
        {"--connect 127.0.0.1", "--connect needs HOST:PORT"},
        {"--server 1 --bogus 2", "unknown option --bogus"},
        {"--server 1 --scenario /nonexistent/scenario.txt", "cannot read the scenario"},
        {"--server " + std::to_string(FreeUdpPort()) + " --scenario '" + bad + "'",
         "scenario line 2 is not understood: fly away"},
    };
    for (const Row& row : rows)
    {
        movra_test::ToolRun run = movra_test::RunTool(kNetPeer, row.arguments);
        // Status 2 marks a refusal of the input; a client that runs but fails to connect ends with
        // 1, as the facilitator test expects.
        EXPECT_EQ(run.status, 2) << row.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(row.text), std::string::npos) << row.arguments << "\n" << run.output;
    }
}

TEST(NetPeerTool, ClientPunchesThroughTheFacilitatorToTheServer)
{
    const int facilitatorPort = FreeUdpPort();
    ASSERT_NE(facilitatorPort, 0) << "cannot open a UDP port on 127.0.0.1";
    // Declared before the server, so it is destroyed after it and the facilitator outlives the
    // server on every way out. Its log is read by name further down, so that name must follow the
    // one Service builds.
    Service facilitator("facilitator", facilitatorPort);
    ASSERT_TRUE(facilitator.Serving("facilitator")) << facilitator.Output();
    // Starts with a space because it is joined directly to other arguments.
    const std::string via = " --use-facilitator 127.0.0.1:" + std::to_string(facilitatorPort);

    // A client naming a GUID nobody has is told so by the facilitator and never connects.
    std::string lonely = WriteScenario("netpeer-nat-lonely.txt", "wait-connected 2\n");
    movra_test::ToolRun missing = movra_test::RunTool(kNetPeer, via + " --nat-target 12345 --scenario '" + lonely + "'");
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("net: OnFailedToConnect 69\n"), std::string::npos) << missing.output;

    std::string serverScenario = WriteScenario("netpeer-nat-server.txt", "move 4 5 6\nwait-players 1\nframes 60\n");
    // The client is never told this port; it knows the server by its GUID alone and has to learn
    // the address through the facilitator.
    BackgroundServer server("netpeer-nat-server.log",
                            "--server " + std::to_string(FreeUdpPort()) + via + " --scenario '" + serverScenario + "'");
    ASSERT_NE(server.process, nullptr);
    ASSERT_TRUE(WaitForText(server.log, "net: guid ")) << ReadLog(server.log);
    unsigned long long guid = 0;
    // The wait above has already seen the line, so find cannot miss here. The GUID is chosen at
    // run time and has to be taken from the log.
    const std::string serverText = ReadLog(server.log);
    ASSERT_EQ(std::sscanf(serverText.c_str() + serverText.find("net: guid "), "net: guid %llu", &guid), 1);
    // The server is known to the facilitator before the client asks for it.
    ASSERT_TRUE(WaitForText(testing::TempDir() + "netpeer-facilitator.log", "facilitator knows " + std::to_string(guid)));

    std::string client = WriteScenario("netpeer-nat-client.txt", "wait-connected\nframes 40\nprint\n");
    // There is no --connect here: --nat-target takes its place.
    movra_test::ToolRun run =
        movra_test::RunTool(kNetPeer, via + " --nat-target " + std::to_string(guid) + " --scenario '" + client + "'");
    // Waits for the server to end, so that its status is known and its log complete for the checks
    // below.
    const int serverStatus = server.Finish();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(WIFEXITED(serverStatus) && WEXITSTATUS(serverStatus) == 0) << ReadLog(server.log);
    EXPECT_NE(run.output.find("net: OnConnectedToServer\n"), std::string::npos) << run.output;
    EXPECT_NE(ReadLog(server.log).find("net: OnPlayerConnected 1\n"), std::string::npos) << ReadLog(server.log);
    // Shows that the introduction took place, which the connection lines alone do not tell.
    EXPECT_NE(facilitator.Output().find("facilitator introduced"), std::string::npos) << facilitator.Output();
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(ReadPosition(run.output, x, y, z)) << run.output;
    // These are the numbers of the server's move line. Three different values would also reveal
    // swapped axes.
    EXPECT_NEAR(x, 4.0f, 1e-5);
    EXPECT_NEAR(y, 5.0f, 1e-5);
    EXPECT_NEAR(z, 6.0f, 1e-5);
}

TEST(NetPeerTool, ProxyRelaysBetweenClientAndServer)
{
    const int proxyPort = FreeUdpPort();
    ASSERT_NE(proxyPort, 0) << "cannot open a UDP port on 127.0.0.1";
    // Must be serving before the server starts, as the server asks it for a relay port.
    Service proxy("proxy", proxyPort);
    ASSERT_TRUE(proxy.Serving("proxy")) << proxy.Output();
    const std::string through = " --use-proxy 127.0.0.1:" + std::to_string(proxyPort);
    // The server's own port, distinct in purpose from the relay port that the proxy grants; the
    // client is given this one together with the proxy's address.
    const int serverPort = FreeUdpPort();

    std::string serverScenario = WriteScenario("netpeer-proxy-server.txt", "move 1 2 3\nwait-players 1\nframes 60\n");
    // The log's name differs from the proxy's own, netpeer-proxy.log, so the two processes do not
    // write over each other.
    BackgroundServer server("netpeer-proxy-server.log", "--server " + std::to_string(serverPort) + through +
                                                            " --scenario '" + serverScenario + "'");
    ASSERT_NE(server.process, nullptr);
    // The relay port granted is the proxy's answer 0x88.
    ASSERT_TRUE(WaitForText(server.log, "net: OnServerInitialized -2\n")) << ReadLog(server.log) << proxy.Output();

    std::string client = WriteScenario("netpeer-proxy-client.txt", "wait-connected\nframes 60\nprint\n");
    movra_test::ToolRun run = movra_test::RunTool(
        kNetPeer, "--connect 127.0.0.1:" + std::to_string(serverPort) + through + " --scenario '" + client + "'");
    // Collects the status once; the destructor's later call finds the process already cleared.
    const int serverStatus = server.Finish();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(WIFEXITED(serverStatus) && WEXITSTATUS(serverStatus) == 0) << ReadLog(server.log);
    EXPECT_NE(run.output.find("net: OnConnectedToServer\n"), std::string::npos) << run.output;
    EXPECT_NE(ReadLog(server.log).find("net: OnPlayerConnected 1\n"), std::string::npos) << ReadLog(server.log);
    // With both peers on one machine a direct connection would give the same position, so the
    // proxy's own line is the evidence that it relayed.
    EXPECT_NE(proxy.Output().find("proxy relays 127.0.0.1:"), std::string::npos) << proxy.Output();
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(ReadPosition(run.output, x, y, z)) << run.output;
    // The place comes from the move line in the server's scenario; the client's scenario has no
    // move, so its cube can have these values only from the server.
    EXPECT_NEAR(x, 1.0f, 1e-5);
    EXPECT_NEAR(y, 2.0f, 1e-5);
    EXPECT_NEAR(z, 3.0f, 1e-5);
}
