// The player joins a movra-netpeer server with --legacy-net: it reports the connection, its
// World level's NetCube ends where the peer last put it, the peer's buffered "Greet" call runs
// in the NetCube's script with all its parameters, the crate the peer instantiated stands where
// it was put, and the master server (a third movra-netpeer) lists the peer as its one host. The
// last frame, with the cube and the crate where the peer left them, matches its golden image.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <string>
#include <thread>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/GoldenImage.h"

namespace
{
int FreeUdpPortForPlayer()
{
    // Port 0 in the zeroed address asks the system to pick a free port, and getsockname then tells
    // which one it picked. A result of 0 means that a step failed. The socket is closed before
    // returning, so the port is free at that moment but not reserved.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the room available and writes back the length used, so it must be
    // set beforehand.
    socklen_t size = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

std::string ReadWhole(const std::string& path)
{
    std::stringstream text;
    // A file that does not exist yet gives an empty string, which lets the loops below poll a log
    // before its process has created it.
    text << std::ifstream(path).rdbuf();
    return text.str();
}
}

TEST(NetPeerPlayerRun, NetCubeFollowsThePeer)
{
    int port = FreeUdpPortForPlayer();
    ASSERT_NE(port, 0) << "cannot open a UDP port on 127.0.0.1";
    int masterPort = FreeUdpPortForPlayer();
    // The first port has already been released, so the system may hand it out again. A failed call
    // returns 0, which ends the loop and is caught by the assertion.
    while (masterPort == port)
        masterPort = FreeUdpPortForPlayer();
    ASSERT_NE(masterPort, 0) << "cannot open a UDP port on 127.0.0.1";
    const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / "netpeer-player-home";
    // Clears the logs of an earlier run, whose lines would otherwise end the waiting too soon.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string serverLog = (home / "server.log").string();
    const std::string playerLog = (home / "player.log").string();
    const std::string masterLog = (home / "master.log").string();
    const std::string shotPath = (home / "legacy-net.png").string();
    const std::string goldenPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/legacy-net.png";
    // The shell puts the master server in the background and prints its process id. The
    // redirection keeps the server's own output out of the pipe, so the id is all that is read
    // here. The 150 seconds bound its life should the test end before the kill.
    const std::string masterCommand = std::string("'") + MOVRA_NETPEER_PATH + "' --master " +
                                      std::to_string(masterPort) + " --seconds 150 > '" + masterLog + "' 2>&1 & echo $!";
    FILE* masterStart = popen(masterCommand.c_str(), "r");
    ASSERT_NE(masterStart, nullptr);
    int masterPid = 0;
    ASSERT_EQ(std::fscanf(masterStart, "%d", &masterPid), 1);
    pclose(masterStart);
    // Running out of time is not a failure here; the test goes on, and a master that never served
    // shows up in the registration and host list checks.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         ReadWhole(masterLog).find("master server serving") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    {
    }
    // Without the ampersand the shell waits for the server, so pclose later blocks until it ends
    // and returns its exit status. The scenario path is relative: the test must run from a folder
    // that contains data/demo.
    const std::string serverCommand = std::string("'") + MOVRA_NETPEER_PATH + "' --server " + std::to_string(port) +
                                      " --register 127.0.0.1:" + std::to_string(masterPort) +
                                      " --scenario data/demo/net/orbit.txt > '" + serverLog + "' 2>&1";
    FILE* server = popen(serverCommand.c_str(), "r");
    ASSERT_NE(server, nullptr);
    // The player joins once the peer listens.
    bool serving = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !serving && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        serving = ReadWhole(serverLog).find("net: OnServerInitialized") != std::string::npos;
    if (!serving)
    {
        // FAIL leaves the test at once, so both processes are dealt with first; pclose waits for
        // the server to end by itself.
        pclose(server);
        kill(masterPid, SIGTERM);
        FAIL() << "movra-netpeer did not start serving on 127.0.0.1:" << port;
    }
    std::string error;
    // At 30 frames a second, 200 frames are about 6.7 seconds of game time. The player's path
    // appears twice, as the program to start and as its first argument.
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--level", "World",
                                           "--frames", "200", "--capture-framerate", "30", "--screenshot", shotPath,
                                           "--legacy-net",
                                           "127.0.0.1:" + std::to_string(port), "--legacy-master",
                                           "127.0.0.1:" + std::to_string(masterPort)},
                                          home, playerLog, error);
    // Both logs are read after this wait, so the last position the server printed is in them. The
    // master is stopped after the two that talk to it.
    const int serverStatus = pclose(server);
    kill(masterPid, SIGTERM);
    const std::string player = ReadWhole(playerLog);
    const std::string peer = ReadWhole(serverLog);
    // Shows at most the last 4000 characters of the player's log.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error << player.substr(player.size() > 4000 ? player.size() - 4000 : 0);
    ASSERT_TRUE(WIFEXITED(serverStatus) && WEXITSTATUS(serverStatus) == 0) << peer;

    EXPECT_NE(player.find("net: OnConnectedToServer\n"), std::string::npos);
    EXPECT_NE(peer.find("net: OnPlayerConnected 1\n"), std::string::npos) << peer;
    // The two positions start apart, at 0 and 9, so values that were never read could not agree.
    float px = 0, py = 0, pz = 0, cx = 9, cy = 9, cz = 9;
    // The last match counts, since the cube moves and earlier lines hold places it has left.
    std::string::size_type sent = peer.rfind("net: position ");
    ASSERT_NE(sent, std::string::npos) << peer;
    ASSERT_EQ(std::sscanf(peer.c_str() + sent, "net: position %f %f %f", &px, &py, &pz), 3);
    const std::string prefix = "net: view SceneID: 1 Level Prefix: 0 at ";
    std::string::size_type at = player.rfind(prefix);
    ASSERT_NE(at, std::string::npos) << "the player has no NetCube view";
    ASSERT_EQ(std::sscanf(player.c_str() + at + prefix.size(), "%f %f %f", &cx, &cy, &cz), 3);
    EXPECT_NEAR(cx, px, 1e-4);
    EXPECT_NEAR(cy, py, 1e-4);
    EXPECT_NEAR(cz, pz, 1e-4);

    EXPECT_NE(player.find("net: Greet 7 hello (1, 2, 3) [4, 5]\n"), std::string::npos);
    EXPECT_NE(peer.find("net: registered with the master server\n"), std::string::npos) << peer;
    EXPECT_NE(player.find("net: master event 4 (1 host)\n"), std::string::npos)
        << ReadWhole(masterLog);
    // The crate: the first id of the peer's own batch, where the peer put it.
    const std::string crate = "net: view AllocatedID: 1 at ";
    std::string::size_type crateAt = player.rfind(crate);
    ASSERT_NE(crateAt, std::string::npos) << "the player has no networked crate";
    // Reuses the cube's variables; a result of 3 shows that all of them were replaced.
    ASSERT_EQ(std::sscanf(player.c_str() + crateAt + crate.size(), "%f %f %f", &cx, &cy, &cz), 3);
    // The cube is compared with the peer's log, the crate with fixed numbers, so these must follow
    // any change to where the peer puts it.
    EXPECT_NEAR(cx, 5.9f, 1e-4);
    EXPECT_NEAR(cy, 0.25f, 1e-4);
    EXPECT_NEAR(cz, -5.3f, 1e-4);

    golden::Image shot;
    // Stops here if the screenshot is unreadable, as there would be nothing to compare.
    ASSERT_TRUE(golden::ReadPng(shotPath, shot, error)) << error;
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(shot, goldenPath, golden::KeptFolder(), message)) << message;
}
