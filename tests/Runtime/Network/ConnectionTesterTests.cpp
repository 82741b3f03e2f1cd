// The connection test against a stand-in connection tester on 127.0.0.1: its answers, the NAT
// types, the tester reaching the game port, and the time-out on a clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "base/Logging.h"
#include "platform/netkit/NetKitBitStream.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Seconds on the clock the tests set. It moves only when a test adds to it, so more than a minute
// can pass without any waiting.
double g_TesterNow = 0;
double TesterClock()
{
    return g_TesterNow;
}

class ConnectionTesterTest : public ::testing::Test
{
protected:
    // The tester starts on port 0 and the manager is told the port from GetListenPort, so the
    // tester must be up first. The clock goes back to 1000 because it is a global that the
    // time-out test moves on.
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        g_TesterNow = 1000;
        ConnectionTest::SetClock(&TesterClock);
        ASSERT_EQ(m_Tester.Startup(4, 0, "127.0.0.1"), netkit::STARTUP_OK) << "cannot open a UDP port on 127.0.0.1";
        m_Network = dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kNetworkManager, m_Network);
        ASSERT_EQ(m_Network->InitializeServer(0, 4, "", "127.0.0.1"), 0);
        m_Network->SetConnectionTesterAddress(netkit::SystemAddress::Make("127.0.0.1", m_Tester.GetListenPort()));
    }
    void TearDown() override
    {
        // The manager goes while the tester and the clock it uses are still there. The clock and
        // the console hook are globals and would otherwise reach into the next test.
        DestroyObjectNoChecks(m_Network);
        m_Tester.Shutdown(0);
        ConnectionTest::SetClock(nullptr);
        SetConsoleOutputHook(nullptr);
    }
    // Frames until the tester receives a request; answers it with the handler.
    bool ServeOneRequest(const std::function<void(netkit::Packet&)>& answer)
    {
        // The deadline uses the real clock: g_TesterNow stands still inside this loop and would
        // never end it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_Network->UpdateNetworking();
            // The first byte is the message id. Packets that are empty or carry another id are
            // dropped, and the first match ends the call, so the handler runs at most once.
            while (std::unique_ptr<netkit::Packet> packet = m_Tester.Receive())
                if (!packet->data.empty() && (packet->data[0] == ID_NAT_TYPE_DETECTION_REQUEST ||
                                              packet->data[0] == ID_CONNECTION_TEST_REQUEST))
                {
                    answer(*packet);
                    return true;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Runs frames until the manager shows the status, or gives false after 30 real seconds. What
    // the tester receives meanwhile is thrown away, so a request that arrives here gets no answer.
    bool PumpUntilStatus(int status)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_Network->UpdateNetworking();
            while (m_Tester.Receive())
            {
            }
            if (m_Network->GetTesterStatus() == status)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Answer(const netkit::SystemAddress& to, std::initializer_list<uint8_t> bytes)
    {
        std::vector<uint8_t> data(bytes);
        m_Tester.Send(data.data(), data.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE, 0, to, false);
    }
    netkit::Peer m_Tester;
    // Owned by the fixture: made in SetUp and destroyed by hand in TearDown.
    NetworkManager* m_Network = nullptr;
};
} // namespace

TEST_F(ConnectionTesterTest, ReachabilityAnswerAndTheTesterReachingTheGamePort)
{
    ASSERT_TRUE(m_Network->StartConnectionTest(2));
    int32_t port = 0;
    ASSERT_TRUE(ServeOneRequest([&](netkit::Packet& request) {
        netkit::BitStream in(request.data.data(), request.data.size());
        // Skips the one-byte id, so that the next 32 bits read are the game port.
        in.IgnoreBits(8);
        in.ReadInt32(port);
        Answer(request.systemAddress, {ID_CONNECTION_TEST_ANSWER});
    }));
    EXPECT_EQ(port, m_Network->GetPort());
    ASSERT_TRUE(PumpUntilStatus(3));
    EXPECT_EQ(m_Network->GetConnectionTest()->GetKind(), 0);

    // The tester connecting to the game port: status 2.
    ASSERT_TRUE(m_Network->StartConnectionTest(2));
    // No answer is sent here; the incoming connection alone has to give status 2. The ASSERT
    // leaves only the lambda, so ServeOneRequest still returns true after a failed Connect.
    ASSERT_TRUE(ServeOneRequest([&](netkit::Packet&) {
        ASSERT_EQ(m_Tester.Connect("127.0.0.1", m_Network->GetPort(), ""), netkit::CONNECTION_ATTEMPT_STARTED);
    }));
    ASSERT_TRUE(PumpUntilStatus(2));
}

TEST_F(ConnectionTesterTest, NatTypes)
{
    // Indexed by the type byte the tester sends: type 0 gives status 2 and type 3 gives status 5.
    // Type 5 is not a valid type, so it gives -2 and the console message.
    const int expected[] = {2, 7, 8, 5, 6, -2};
    for (int type = 0; type <= 5; ++type)
    {
        SCOPED_TRACE(type);
        // Cleared in each round, so that a message from one type is not counted for the next.
        TestConsoleText().clear();
        ASSERT_TRUE(m_Network->StartConnectionTest(1));
        ASSERT_TRUE(ServeOneRequest([&](netkit::Packet& request) {
            EXPECT_EQ(request.data[0], ID_NAT_TYPE_DETECTION_REQUEST);
            Answer(request.systemAddress, {ID_NAT_TYPE_DETECTION_RESULT, static_cast<uint8_t>(type)});
        }));
        ASSERT_TRUE(PumpUntilStatus(expected[type]));
        EXPECT_EQ(TestConsoleText().find("Connection Tester returned invalid NAT type.") != std::string::npos,
                  type == 5);
    }
}

TEST_F(ConnectionTesterTest, ATestStillRunningAfterSixtySecondsFailsForGood)
{
    ASSERT_TRUE(m_Network->StartConnectionTest(2));
    ASSERT_TRUE(ServeOneRequest([](netkit::Packet&) {})); // never answered
    // The test began at 1000, so this frame runs at 1060 with 60 seconds gone, and the status is
    // still -1. At 1061 the difference is 61, and that frame fails the test.
    g_TesterNow += 60;
    m_Network->UpdateNetworking();
    EXPECT_EQ(m_Network->GetTesterStatus(), -1) << "60 whole seconds are not more than 60";
    g_TesterNow += 1;
    m_Network->UpdateNetworking();
    EXPECT_EQ(m_Network->GetTesterStatus(), -2);
    EXPECT_NE(TestConsoleText().find("Timeout during connection test"), std::string::npos);
    // The failure stays: it does not fall back to "no result yet".
    for (int n = 0; n < 3; ++n)
        m_Network->UpdateNetworking();
    EXPECT_EQ(m_Network->GetTesterStatus(), -2);
}

TEST(PingQueue, OneRequestRunsOnThePingThread)
{
    bool raw = false;
    // Only a probe, closed at once. Without the right to open such a socket the test stops here,
    // before it has made objects that need cleaning up.
    const int fd = OpenICMPSocket(raw);
    ASSERT_GE(fd, 0) << "no ICMP socket: neither the ping group range nor CAP_NET_RAW allows one";
    close(fd);
    NetworkManager* network =
        dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
    PingTime* first = new PingTime("127.0.0.1");
    PingTime* second = new PingTime("127.0.0.1");
    network->QueuePing(first);
    network->QueuePing(second);
    EXPECT_EQ(network->GetQueuedPingCount(), 2u);
    // One frame takes the first ping off the queue, so the count goes from 2 to 1. The second has
    // to wait for later frames, which the loop below supplies.
    network->UpdateNetworking();
    EXPECT_EQ(network->GetQueuedPingCount(), 1u) << "one ping at a time";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((!first->IsDone() || !second->IsDone()) && std::chrono::steady_clock::now() < deadline)
    {
        network->UpdateNetworking();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    // Zero counts as a measured time; only a negative value fails.
    EXPECT_GE(first->GetTime(), 0);
    DestroyObjectNoChecks(network);
    // The test reads both pings up to this point, so it releases them last, after the manager is
    // gone.
    first->Release();
    second->Release();
}
