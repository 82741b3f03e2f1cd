// Remote procedure calls of the networking kit: handlers registered by name, calls that carry
// the name, the caller's bits and an optional time stamp in one packet (identifier 11, after
// the time-stamp marker when there is one), and the compressed string form calls use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitPeer.h"

namespace netkit
{
enum : uint8_t
{
    ID_RPC = 11,
};

// What a handler is given: the call's bits, who sent it, when (the sender's kit clock in
// milliseconds, 0 without a time stamp) and the name it was called by.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    size_t numberOfBitsOfData = 0;
    SystemAddress sender;
    uint64_t remoteTimestamp = 0;
    bool hasTimestamp = false;
    const char* functionName = "";
    void* userData = nullptr;
};

typedef void (*RPCFunction)(RPCParameters* parameters);

class RPCRegistry
{
public:
    void Register(const std::string& name, RPCFunction function, void* userData = nullptr);
    void Unregister(const std::string& name);
    bool IsRegistered(const std::string& name) const { return m_Functions.count(name) != 0; }
    size_t Count() const { return m_Functions.size(); }

    // Writes a whole call packet.
    static void WriteCall(BitStream& out, const std::string& name, const uint8_t* data, size_t bits,
                          const uint64_t* timestamp);
    // Sends a call to address (or with broadcast to everyone but address).
    static bool Call(Peer& peer, const std::string& name, const uint8_t* data, size_t bits, PacketPriority priority,
                     PacketReliability reliability, unsigned orderingChannel, const SystemAddress& address,
                     bool broadcast, const uint64_t* timestamp);
    // Sends a call to a relay (proxy) that forwards it to finalTarget: the relay's message
    // identifier, the inverted target address and its port go ahead of the call.
    static bool CallThroughRelay(Peer& peer, const std::string& name, const uint8_t* data, size_t bits,
                                 PacketPriority priority, PacketReliability reliability, unsigned orderingChannel,
                                 const SystemAddress& relay, uint8_t relayMessage, const SystemAddress& finalTarget,
                                 const uint64_t* timestamp);
    // Runs the handler of a received call packet; answers "" or what went wrong.
    std::string Handle(const uint8_t* packet, size_t bytes, const SystemAddress& sender) const;

private:
    struct Entry
    {
        RPCFunction function = nullptr;
        void* userData = nullptr;
    };
    std::map<std::string, Entry> m_Functions;
};

// The kit's compressed strings: a 16-bit byte count and the UTF-8 bytes, at most maxCharacters
// bytes (longer texts are cut at a character boundary).
namespace StringCompressor
{
const size_t kMaxCharacters = 4096;
void EncodeString(const std::string& text, size_t maxCharacters, BitStream& out, int languageID = 0);
// False (text empty) when the stream is short or the count exceeds maxCharacters.
bool DecodeString(std::string& text, size_t maxCharacters, BitStream& in, int languageID = 0);
}
}
