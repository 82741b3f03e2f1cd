// A connection test against the outside connection tester: either whether the tester can reach
// this host's game port, or what kind of NAT this host sits behind (the kit's NAT type
// detection). The network manager owns the running test and copies its status every frame.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/netkit/NetKitPeer.h"

class NetworkManager;

// The kit's NAT type detection: its request and the tester's answer (byte 1 the NAT type).
enum NatTypeMessageID : uint8_t
{
    ID_NAT_TYPE_DETECTION_REQUEST = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    // The reachability test's request ([253][int32 game port]) and its answer.
    ID_CONNECTION_TEST_REQUEST = 253,
    ID_CONNECTION_TEST_ANSWER = 254,
};

class ConnectionTest
{
public:
    enum Status
    {
        kError = -2,
        kUndetermined = -1,
        kReachable = 2,
        kAnswered = 3,
    };
    // kind 1 tests the NAT type, any other positive kind the reachability of the game port.
    ConnectionTest(const netkit::SystemAddress& tester, int kind);
    ~ConnectionTest();
    // Opens the test's peer and connects to the tester; false when it cannot start.
    bool Start();

    int Update(NetworkManager& network);
    void RequestTest(NetworkManager& network);
    // The tester connected to the game port (the network manager saw it arrive).
    void SetReachable();

    int GetStatus() const { return m_Status; }
    int GetKind() const { return m_Kind; }
    const netkit::SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    netkit::Peer& GetPeer() { return *m_Peer; }

    // Seconds of the monotonic clock the 60 s time-out runs on; tests set their own.
    typedef double (*Clock)();
    static void SetClock(Clock clock);
    static Clock GetClock();
    static const int kTimeoutSeconds = 60;

private:
    void Finish(int status);
    int m_Status = kUndetermined;
    int m_Kind = 0;
    std::unique_ptr<netkit::Peer> m_Peer;
    netkit::SystemAddress m_TesterAddress;
    double m_StartTime = 0;
};
