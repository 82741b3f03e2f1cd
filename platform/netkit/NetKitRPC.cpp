/*
 * Builds call packets, sends them through a Peer, and on the receiving side parses them and runs
 * the handler found by name. WriteCall fixes the layout that Handle reads back, so a change to one
 * needs the same change in the other. Call sends that layout alone, while CallThroughRelay puts a
 * relay header ahead of it. Handle runs a handler only once the whole packet has been parsed, and
 * reports failures as text. The string functions at the end are a separate format that call names
 * do not use.
 */
#include "platform/netkit/NetKitRPC.h"

#include <vector>

namespace netkit
{
namespace
{
const size_t kMaxRPCNameBytes = 255;

void WriteInvertedRelayTarget(BitStream& out, const SystemAddress& address)
{
    // The four bytes go out as they lie in memory, each bit flipped: 0x0100007F becomes
    // 0xFEFFFF80. The port is not inverted.
    uint32_t inverted = ~address.binaryAddress;
    out.WriteBytes(&inverted, 4);
    out.WriteUInt16(address.port);
}
}

void RPCRegistry::Register(const std::string& name, RPCFunction function, void* userData)
{
    // A refused registration is silent. The null check lets Handle call the stored pointer without
    // testing it.
    if (name.empty() || name.size() > kMaxRPCNameBytes || function == nullptr)
        return;
    // Registering a name again replaces both its function and its user data.
    m_Functions[name] = Entry{function, userData};
}

void RPCRegistry::Unregister(const std::string& name)
{
    m_Functions.erase(name);
}

void RPCRegistry::WriteCall(BitStream& out, const std::string& name, const uint8_t* data, size_t bits,
                            const uint64_t* timestamp)
{
    if (timestamp)
    {
        out.WriteUInt8(ID_TIMESTAMP);
        out.WriteUInt64(*timestamp);
    }
    out.WriteUInt8(ID_RPC);
    // The length has a single byte to travel in: uncut, 300 would be written as 44.
    const size_t nameBytes = name.size() > kMaxRPCNameBytes ? kMaxRPCNameBytes : name.size();
    out.WriteUInt8(static_cast<uint8_t>(nameBytes));
    out.WriteBytes(name.data(), nameBytes);
    out.WriteUInt32(static_cast<uint32_t>(bits));
    if (bits > 0 && data)
        out.WriteBytes(data, (bits + 7) / 8);
}

bool RPCRegistry::Call(Peer& peer, const std::string& name, const uint8_t* data, size_t bits, PacketPriority priority,
                       PacketReliability reliability, unsigned orderingChannel, const SystemAddress& address,
                       bool broadcast, const uint64_t* timestamp)
{
    BitStream out;
    WriteCall(out, name, data, bits, timestamp);
    return peer.Send(out, priority, reliability, orderingChannel, address, broadcast);
}

bool RPCRegistry::CallThroughRelay(Peer& peer, const std::string& name, const uint8_t* data, size_t bits,
                                   PacketPriority priority, PacketReliability reliability, unsigned orderingChannel,
                                   const SystemAddress& relay, uint8_t relayMessage, const SystemAddress& finalTarget,
                                   const uint64_t* timestamp)
{
    BitStream out;
    // The relay header must come first; a time-stamp marker, if any, follows it as part of the
    // call.
    out.WriteUInt8(relayMessage);
    WriteInvertedRelayTarget(out, finalTarget);
    WriteCall(out, name, data, bits, timestamp);
    return peer.Send(out, priority, reliability, orderingChannel, relay, false);
}

std::string RPCRegistry::Handle(const uint8_t* packet, size_t bytes, const SystemAddress& sender) const
{
    BitStream in(packet, bytes);
    RPCParameters parameters;
    parameters.sender = sender;
    uint8_t id = 0;
    if (!in.ReadUInt8(id))
        return "Empty remote procedure call packet";
    // The marker is optional, so the identifier is read a second time after it and the check below
    // serves both forms.
    if (id == ID_TIMESTAMP)
    {
        if (!in.ReadUInt64(parameters.remoteTimestamp) || !in.ReadUInt8(id))
            return "Remote procedure call packet cut short in its time stamp";
        parameters.hasTimestamp = true;
    }
    if (id != ID_RPC)
        return "Not a remote procedure call packet";
    uint8_t nameBytes = 0;
    if (!in.ReadUInt8(nameBytes) || nameBytes == 0)
        return "Remote procedure call packet without a name";
    std::string name(nameBytes, '\0');
    uint32_t bits = 0;
    if (!in.ReadBytes(name.data(), nameBytes) || !in.ReadUInt32(bits))
        return "Remote procedure call packet cut short in its header";
    // The byte count comes from the sender: it must fit what arrived.
    if ((static_cast<uint64_t>(bits) + 7) / 8 * 8 > in.GetNumberOfUnreadBits())
        return "Remote procedure call '" + name + "' is cut short";
    // The payload travels as whole bytes: 13 bits take 2, and the check above asked for 16 unread
    // bits accordingly.
    std::vector<uint8_t> data((bits + 7) / 8);
    if (!data.empty())
        in.ReadBytes(data.data(), data.size());
    auto found = m_Functions.find(name);
    if (found == m_Functions.end())
        return "Remote procedure call '" + name + "' is not registered";
    // The input points into a local buffer, so a handler must copy whatever it needs after
    // returning. Without data it is null.
    parameters.input = data.empty() ? nullptr : data.data();
    parameters.numberOfBitsOfData = bits;
    parameters.functionName = found->first.c_str();
    parameters.userData = found->second.userData;
    found->second.function(&parameters);
    return std::string();
}

namespace StringCompressor
{
void EncodeString(const std::string& text, size_t maxCharacters, BitStream& out, int)
{
    // The count is written in 16 bits, so no larger limit can be honoured.
    if (maxCharacters > 0xFFFF)
        maxCharacters = 0xFFFF;
    // The limit counts bytes, not characters: a two-byte letter under a limit of 1 is dropped
    // whole, leaving length 0.
    size_t length = text.size() < maxCharacters ? text.size() : maxCharacters;
    // Never cut inside a UTF-8 sequence.
    while (length < text.size() && length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
        --length;
    out.WriteUInt16(static_cast<uint16_t>(length));
    out.WriteBytes(text.data(), length);
}

bool DecodeString(std::string& text, size_t maxCharacters, BitStream& in, int)
{
    text.clear();
    uint16_t length = 0;
    // A text over the reader's limit is refused, not cut, so both sides need matching limits. The
    // check precedes the resize, so a false count allocates nothing.
    if (!in.ReadUInt16(length) || length > maxCharacters || static_cast<size_t>(length) * 8 > in.GetNumberOfUnreadBits())
        return false;
    text.resize(length);
    return in.ReadBytes(text.data(), length);
}
}
}
