/*
 * Sends a facilitator the GUID to be reached, and later rewrites its answer in place as a success
 * or failure packet. OpenNAT needs an attached peer that is already connected to the facilitator;
 * OnReceive lets packets other than the meeting message through untouched.
 */
#include "platform/netkit/NetKitNatPunchthrough.h"

namespace netkit
{
bool NatPunchthroughClient::OpenNAT(const GUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr || target == UNASSIGNED_GUID || !m_Peer->IsConnected(facilitator))
        return false;
    BitStream out;
    out.WriteUInt8(ID_NAT_PUNCHTHROUGH_REQUEST);
    out.WriteUInt64(target.g);
    return m_Peer->Send(out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
}

bool NatPunchthroughClient::OnReceive(Packet& packet) const
{
    if (m_Peer == nullptr || packet.data.empty() || packet.data[0] != ID_NAT_CONNECT_AT)
        return true;
    BitStream in(packet.data.data(), packet.data.size());
    in.IgnoreBits(8);
    uint64_t other = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    bool initiator = false;
    if (!in.ReadUInt64(other) || !in.ReadUInt32(address) || !in.ReadUInt16(port) || !in.ReadBit(initiator))
        return false; // a cut meeting message names no one to report about
    packet.guid.g = other;
    packet.systemAddress.binaryAddress = address;
    packet.systemAddress.port = port;
    // With both sides' addresses known the way is open; an address nobody can reach is not.
    if (address == 0 || port == 0)
    {
        // The flag is a single bit here, so it lands at the top of the second byte: 0x49 0x80 for
        // the initiator, 0x49 0x00 otherwise. Success below carries it as a whole byte, 1 or 0.
        BitStream failed;
        failed.WriteUInt8(ID_NAT_PUNCHTHROUGH_FAILED);
        failed.WriteBit(initiator);
        packet.data.assign(failed.GetData(), failed.GetData() + failed.GetNumberOfBytesUsed());
        return true;
    }
    packet.data = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, static_cast<uint8_t>(initiator ? 1 : 0)};
    return true;
}
}
