/*
 * Runs one connection test over a network peer of its own, as a small state machine polled through
 * Update. Start only begins the connection; once the tester accepts it, Update sends the request,
 * and a later packet, the time-out or an outside SetReachable call ends the test. A positive kind
 * means the test is running and 0 means it is over, while the status keeps the result for later
 * polls.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/NetworkManager.h"
#include "base/Logging.h"
#include "platform/netkit/NetKitBitStream.h"

namespace
{
double TesterClockDefault()
{
    return static_cast<double>(netkit::GetTimeMS()) / 1000.0;
}

// Shared by all tests. A running test keeps the start time it took from the earlier clock, so a
// replacement should be set before the test is constructed.
ConnectionTest::Clock g_TesterClock = &TesterClockDefault;

// The status of a NAT type answer; -2 for a type the kit does not know.
int StatusOfNatType(int type)
{
    // Type 0 shares the value 2 with kReachable, and the results 5 to 8 have no name in Status.
    switch (type)
    {
    case 0:
        return 2;
    case 1:
        return 7;
    case 2:
        return 8;
    case 3:
        return 5;
    case 4:
        return 6;
    default:
        return ConnectionTest::kError;
    }
}
}

void ConnectionTest::SetClock(Clock clock)
{
    // Passing null brings the default clock back.
    g_TesterClock = clock ? clock : &TesterClockDefault;
}

ConnectionTest::Clock ConnectionTest::GetClock()
{
    return g_TesterClock;
}

// The time-out counts from construction, not from Start.
ConnectionTest::ConnectionTest(const netkit::SystemAddress& tester, int kind)
    : m_Kind(kind), m_Peer(new netkit::Peer()), m_TesterAddress(tester), m_StartTime(g_TesterClock())
{
}

ConnectionTest::~ConnectionTest()
{
    m_Peer->Shutdown(0);
}

bool ConnectionTest::Start()
{
    if (!m_Peer->IsActive() && m_Peer->Startup(1, 0) != netkit::STARTUP_OK)
        return false;
    // True means only that the attempt is under way; whether it succeeds arrives later as a packet
    // in Update.
    return m_Peer->Connect(m_TesterAddress.ToString(false), m_TesterAddress.port, "") ==
           netkit::CONNECTION_ATTEMPT_STARTED;
}

// Clearing the kind is what stops Update from reading on, so the status stored here stays the
// answer of later polls.
void ConnectionTest::Finish(int status)
{
    m_Status = status;
    m_Kind = 0;
    m_Peer->Shutdown(200);
}

void ConnectionTest::SetReachable()
{
    Finish(kReachable);
}

int ConnectionTest::Update(NetworkManager& network)
{
    // Whole seconds of the monotonic clock. The failure is stored, not only answered once: the
    // next frame would otherwise report "no result yet" for a test that has failed.
    if (m_Kind > 0 && static_cast<long long>(g_TesterClock() - m_StartTime) > kTimeoutSeconds)
    {
        // Reached from 61 seconds on: at 60.9 the cast gives 60, which is not above the limit.
        // Clearing the kind below keeps the message from being logged again on the next poll.
        ReportLogMessage("Timeout during connection test", 0, __FILE__, __LINE__, kLogModeLog, 0, 0);
        m_Kind = 0;
        m_Status = kError;
        return m_Status;
    }
    // Before Start the peer is inactive, so this answers kUndetermined; after the end it answers
    // the stored result.
    if (!m_Peer->IsActive() || m_Kind <= 0)
        return m_Status;
    while (std::unique_ptr<netkit::Packet> packet = m_Peer->Receive())
    {
        // An empty packet gets id 0 instead of a read past its data.
        const uint8_t id = packet->data.empty() ? 0 : packet->data[0];
        const std::string sender = packet->systemAddress.ToString();
        switch (id)
        {
        case netkit::ID_CONNECTION_ATTEMPT_FAILED:
            network.NetworkLog(nullptr, "Failed to connect to connection tester at %s", sender.c_str());
            Finish(kError);
            break;
        case netkit::ID_ALREADY_CONNECTED:
            network.NetworkLog(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            // The connection already stands, so the request is sent at once instead of waiting for
            // an acceptance.
            RequestTest(network);
            break;
        case netkit::ID_CONNECTION_REQUEST_ACCEPTED:
            RequestTest(network);
            break;
        case netkit::ID_NO_FREE_INCOMING_CONNECTIONS:
            network.NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
            Finish(kError);
            break;
        case netkit::ID_DISCONNECTION_NOTIFICATION:
            network.NetworkLog(nullptr, "Disconnected from connection tester.");
            Finish(kError);
            break;
        case netkit::ID_CONNECTION_LOST:
            network.NetworkError(nullptr, "Lost connection to connection tester.");
            Finish(kError);
            break;
        case netkit::ID_CONNECTION_BANNED:
            network.NetworkLog(nullptr, "The connection tester has banned this connection.");
            Finish(kError);
            break;
        case ID_NAT_TYPE_DETECTION_RESULT:
        {
            // An answer too short to hold a type is treated like an unknown type.
            const int status = packet->data.size() > 1 ? StatusOfNatType(packet->data[1]) : kError;
            if (status == kError)
                network.NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
            Finish(status);
            break;
        }
        case ID_CONNECTION_TEST_ANSWER:
            // Reachability itself is reported through SetReachable; this answer ends the test with
            // the separate status 3.
            Finish(kAnswered);
            break;
        default:
            // An unknown message does not end the test, which goes on until a known one or the
            // time-out.
            network.NetworkLog(nullptr, "Received invalid message type %d from connection tester at %s",
                               static_cast<int>(id), sender.c_str());
            break;
        }
        // A finished test reads no further packets: the tester's disconnection that follows its
        // answer would otherwise overwrite the result with an error.
        if (m_Kind <= 0 || !m_Peer->IsActive())
            break;
    }
    return m_Status;
}

// Sends the request and returns without waiting; the answer comes back through Update. The NAT
// request is the id byte alone, while the other one also carries the game port.
void ConnectionTest::RequestTest(NetworkManager& network)
{
    netkit::BitStream out;
    if (m_Kind == 1)
    {
        network.NetworkLog(nullptr, "Starting NAT connection test.");
        out.WriteUInt8(ID_NAT_TYPE_DETECTION_REQUEST);
        m_Peer->Send(out, netkit::HIGH_PRIORITY, netkit::RELIABLE, 0, m_TesterAddress, false);
        return;
    }
    out.WriteUInt8(ID_CONNECTION_TEST_REQUEST);
    out.WriteInt32(network.GetPort());
    m_Peer->Send(out, netkit::HIGH_PRIORITY, netkit::RELIABLE, 0, m_TesterAddress, false);
    network.NetworkLog(nullptr, "Connection Tester requesting test on external IP and port %d", network.GetPort());
}
