// The network manager's system links: the Internet checksum against Python's, the interface
// addresses against `ip -4 addr`, and ICMP echo to 127.0.0.1 and, in a network namespace the
// test makes, to a loopback that ignores echo requests.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkUtility.h"

namespace
{
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// One ping of 127.0.0.1 (or address) on this thread: the time, -1 when no reply came.
int PingOnce(const std::string& address, bool& done)
{
    PingTime* request = new PingTime(address);
    request->Retain();
    PingRoutine(request); // drops the routine's reference
    const int time = request->GetTime();
    done = request->IsDone();
    request->Release();
    return time;
}

// Runs the body in a child process inside a fresh network namespace with its loopback up;
// answers the child's exit status, or -1 when no namespace could be made.
int InNetworkNamespace(const std::string& setup, int (*body)())
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (unshare(CLONE_NEWNET) != 0)
            _exit(100);
        if (std::system(("ip link set lo up" + setup).c_str()) != 0)
            _exit(101);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100 || WEXITSTATUS(status) == 101)
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

TEST(InternetChecksum, MatchesPythonOnRandomBuffers)
{
    std::mt19937 random(1234);
    std::string script = "import sys\nfor line in sys.stdin:\n    b = bytes.fromhex(line.strip())\n"
                         "    if len(b) % 2: b += b'\\0'\n    s = sum((b[i] << 8) | b[i + 1] for i in range(0, len(b), 2))\n"
                         "    s = (s >> 16) + (s & 0xffff)\n    s += s >> 16\n    print('%04x' % (~s & 0xffff))\n";
    const std::string folder = testing::TempDir();
    std::ofstream(folder + "checksum_oracle.py") << script;
    std::ofstream input(folder + "checksum_input.txt");
    std::vector<uint16_t> ours;
    for (size_t length : {1, 2, 3, 20, 63, 64, 65, 1499, 4096})
    {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        char hex[3];
        for (uint8_t b : bytes)
        {
            std::snprintf(hex, sizeof(hex), "%02x", b);
            input << hex;
        }
        input << "\n";
        ours.push_back(InternetChecksum(bytes.data(), bytes.size()));
    }
    input.close();
    std::istringstream oracle(
        RunCommand("python3 '" + folder + "checksum_oracle.py' < '" + folder + "checksum_input.txt'"));
    for (uint16_t value : ours)
    {
        std::string line;
        ASSERT_TRUE(std::getline(oracle, line)) << "python3 gave no checksum";
        // The checksum as it lies in memory, which is the order it travels in.
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&value);
        char hex[5];
        std::snprintf(hex, sizeof(hex), "%02x%02x", b[0], b[1]);
        EXPECT_EQ(line, hex);
    }
}

TEST(LocalIPv4Addresses, MatchIpAddrWithoutLoopback)
{
    std::set<std::string> expected;
    std::istringstream lines(RunCommand("ip -4 -o addr show up"));
    std::string line;
    while (std::getline(lines, line))
    {
        const std::string::size_type inet = line.find(" inet ");
        ASSERT_NE(inet, std::string::npos) << line;
        const std::string address = line.substr(inet + 6, line.find('/', inet) - inet - 6);
        if (address != "127.0.0.1")
            expected.insert(address);
    }
    char slots[10][16];
    const int count = GetLocalIPv4Addresses(slots);
    std::set<std::string> found;
    for (int n = 0; n < count; ++n)
        found.insert(slots[n]);
    EXPECT_EQ(found, expected);
}

TEST(LocalIPv4Addresses, TenOfTwelveAndNoneForLoopbackAlone)
{
    std::string setup;
    for (int n = 1; n <= 12; ++n)
        setup += " && ip addr add 10.9.0." + std::to_string(n) + "/32 dev lo";
    const int twelve = InNetworkNamespace(setup, [] {
        char slots[10][16];
        return GetLocalIPv4Addresses(slots);
    });
    ASSERT_NE(twelve, -1) << "cannot make a network namespace (needs root or CAP_SYS_ADMIN)";
    EXPECT_EQ(twelve, 10);
    EXPECT_EQ(InNetworkNamespace("", [] {
                  char slots[10][16];
                  return GetLocalIPv4Addresses(slots);
              }),
              0);
}

TEST(Ping, LoopbackAnswersAndASilentHostTimesOut)
{
    bool raw = false;
    const int fd = OpenICMPSocket(raw);
    ASSERT_GE(fd, 0) << "no ICMP socket: neither the ping group range nor CAP_NET_RAW allows one";
    close(fd);
    bool done = false;
    const int time = PingOnce("127.0.0.1", done);
    EXPECT_GE(time, 0);
    EXPECT_TRUE(done);

    // Echo requests ignored: the ping waits out its second and reports nothing.
    const int silent = InNetworkNamespace(" && echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all", [] {
        bool answered = false;
        const auto start = std::chrono::steady_clock::now();
        const int result = PingOnce("127.0.0.1", answered);
        const auto waited = std::chrono::steady_clock::now() - start;
        return (result == -1 && !answered && waited >= std::chrono::milliseconds(950)) ? 0 : 1;
    });
    ASSERT_NE(silent, -1) << "cannot make a network namespace (needs root or CAP_SYS_ADMIN)";
    EXPECT_EQ(silent, 0);

    bool none = true;
    EXPECT_EQ(PingOnce("", none), -1);
    EXPECT_FALSE(none);
}

TEST(Ping, EchoRequestHasTypeEightIdentifierAndSequenceZeroAndItsChecksum)
{
    uint8_t packet[64];
    BuildEchoRequest(packet, 0);
    std::vector<uint8_t> expected(64, 0);
    expected[0] = 8;
    for (int n = 8; n < 63; ++n)
        expected[n] = 'X';
    EXPECT_EQ(std::vector<uint8_t>(packet + 4, packet + 64), std::vector<uint8_t>(expected.begin() + 4, expected.end()));
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    // Summed with its checksum in place, a packet checks to zero.
    EXPECT_EQ(InternetChecksum(packet, sizeof(packet)), 0);
    uint16_t checksum;
    std::memcpy(&checksum, packet + 2, 2);
    std::memset(expected.data() + 2, 0, 2);
    EXPECT_EQ(checksum, InternetChecksum(expected.data(), expected.size()));
}
