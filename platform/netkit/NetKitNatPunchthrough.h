// The kit's NAT punch-through client: asks a facilitator both this peer and the target are
// connected to for a meeting with the target, and turns the facilitator's answer into the
// kit's punch-through results (0x49 failed, 0x4a succeeded) that the application receives.
#pragma once
#include <cstdint>

#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitPeer.h"

namespace netkit
{
enum NatPunchthroughMessageID : uint8_t
{
    // Client to facilitator: uint64 GUID of the target.
    ID_NAT_PUNCHTHROUGH_REQUEST = 0x44,
    // Facilitator to client: uint64 GUID of the target that is not connected to it.
    ID_NAT_TARGET_NOT_CONNECTED = 0x45,
    ID_NAT_TARGET_UNRESPONSIVE = 0x46,
    // Facilitator to client: uint64 GUID of the target whose connection it lost meanwhile.
    ID_NAT_CONNECTION_TO_TARGET_LOST = 0x47,
    ID_NAT_ALREADY_IN_PROGRESS = 0x48,
    // Results the client hands on: 0x49 [bit initiated by this peer], 0x4a [0 = the other side
    // initiated, 1 = this peer did], each from the other side's address and GUID.
    ID_NAT_PUNCHTHROUGH_FAILED = 0x49,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 0x4a,
    // Facilitator to both sides: uint64 GUID of the other side, its address (uint32 IPv4, uint16
    // port) as the facilitator sees it, one bit set for the side that asked.
    ID_NAT_CONNECT_AT = 0x4b,
};

class NatPunchthroughClient
{
public:
    void Attach(Peer* peer) { m_Peer = peer; }
    void Detach() { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }

    // Asks the facilitator (connected already) to open the way to the target.
    bool OpenNAT(const GUID& target, const SystemAddress& facilitator);

    // Every received packet passes here first while attached. The facilitator's meeting message
    // becomes the result packet (rewritten in place); answers false for packets it consumed.
    bool OnReceive(Packet& packet) const;

private:
    Peer* m_Peer = nullptr;
};
}
