// movra-netpeer as two processes on 127.0.0.1: a server whose cube circles and a client whose
// cube follows it through the initial state and the deltas; and its refusals of bad input.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
    close(fd);
    return port;
}

std::string WriteScenario(const std::string& name, const std::string& text)
{
    std::string path = testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// The server prints its first message once it listens; a client started earlier could use
// up its connection attempts on a loaded machine.
bool WaitUntilServing(const std::string& log)
{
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

bool ReadPosition(const std::string& output, float& x, float& y, float& z)
{
    std::string::size_type at = output.rfind("net: position ");
    return at != std::string::npos && std::sscanf(output.c_str() + at, "net: position %f %f %f", &x, &y, &z) == 3;
}
}

TEST(NetPeerTool, ClientCubeFollowsTheServersCube)
{
    int port = FreeUdpPort();
    ASSERT_NE(port, 0) << "cannot open a UDP port on 127.0.0.1";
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
    float sx = 0, sy = 0, sz = 0, cx = 9, cy = 9, cz = 9;
    ASSERT_TRUE(ReadPosition(serverText.str(), sx, sy, sz)) << serverText.str();
    ASSERT_TRUE(ReadPosition(run.output, cx, cy, cz)) << run.output;
    EXPECT_NEAR(cx, sx, 1e-4);
    EXPECT_NEAR(cy, sy, 1e-4);
    EXPECT_NEAR(cz, sz, 1e-4);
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
    const Row rows[] = {
        {"", "give --server or --connect"},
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
        EXPECT_EQ(run.status, 2) << row.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(row.text), std::string::npos) << row.arguments << "\n" << run.output;
    }
}
