#pragma once
// QNET.Protocol: the unit exchanged with the game server, its wire envelope (compact
// type, compact payload length, payload), the decoder that cuts whole protocols out
// of a session's input, and the factory from type numbers. NetProtocol carries a raw
// payload for Lua; the other classes are the ones the client itself builds or reads.
#include <cstdint>
#include <string>

#include "game/net/OctetsStream.h"

namespace Game::QNET
{
using Common::Octets;
using Common::OctetsStream;

// QNET.ProtocolException: a complete protocol that does not unmarshal, or a header
// that no protocol can have.
struct ProtocolException : tressel::Exception
{
    [[noreturn]] static void Raise();
};

// QNET.ProtocolStream: a session's input stream with the decoder's header state.
struct ProtocolStream : OctetsStream
{
    tressel::Object* session;
    bool checkPolicy;
    int32_t checkSize;

    void Ctor(tressel::Object* owner);
    void Ctor(tressel::Object* owner, int32_t capacity);
    static ProtocolStream* New(tressel::Object* owner);
    static ProtocolStream* New(tressel::Object* owner, int32_t capacity);
};

struct Protocol : tressel::Object
{
    double receiveTime;
    int32_t type;
    int32_t maxSize;
    int32_t priority;

    // No protocol class declares a payload above this; a longer declared length is corrupt input.
    static constexpr int32_t kLargestMaxSize = 65536;

    void Ctor(int32_t protocolType, int32_t protocolMaxSize, int32_t protocolPriority);
    int32_t GetType() { return type; }

    // Virtual operations, dispatched through the run time to the object's class.
    static int32_t CallGetType(Protocol* p);
    static OctetsStream* CallMarshal(Protocol* p, OctetsStream* os);
    static OctetsStream* CallUnmarshal(Protocol* p, OctetsStream* os);
    static Protocol* CallClone(Protocol* p);

    static Protocol* Create(int32_t protocolType);
    static OctetsStream* Encode(Protocol* p, OctetsStream* os);
    static OctetsStream* Encode(Protocol* p);
    static Protocol* Decode(ProtocolStream* is);
    // Asked for every header the decoder reads (the session layer asks the stream's
    // manager); false refuses the stream as corrupt.
    using CheckInputHook = bool (*)(ProtocolStream* stream, uint32_t protocolType, uint32_t length);
    static void SetCheckInputHook(CheckInputHook hook);
    static CheckInputHook GetCheckInputHook();
    // Why the last ProtocolException of Decode on this thread was raised.
    static std::string LastDecodeFailure();
    static Protocol* DecodeOctets(Octets* o);
};

struct NetProtocol : Protocol
{
    OctetsStream* payload;

    void Ctor(int32_t protocolType, OctetsStream* payloadStream);
    void Ctor(int32_t protocolType);
    static NetProtocol* New(int32_t protocolType, OctetsStream* payloadStream);
    static NetProtocol* New(int32_t protocolType);

    OctetsStream* get_payload() { return payload; }
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

struct ChallengeProtocol : Protocol
{
    Octets* data1;
    int32_t serverValue;
    Octets* serverInfo;
    Octets* data2;
    int8_t challengeFlag;
    int32_t value2;

    void Ctor();
    static ChallengeProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

struct KeyExchangeProtocol : Protocol
{
    Octets* nonce;

    void Ctor();
    static KeyExchangeProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

struct ResponseProtocol : Protocol
{
    Octets* identity;
    int32_t reservedInt;
    int8_t challengeFlag;
    Octets* token;
    Octets* deviceInfo;
    Octets* extra1;
    Octets* extra2;
    Octets* connectData;
    Octets* extra3;

    void Ctor();
    static ResponseProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

struct ClientDataProtocol : Protocol
{
    Octets* message;

    void Ctor();
    static ClientDataProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

struct ServerDataProtocol : Protocol
{
    Octets* inner;
    int32_t value;

    void Ctor();
    static ServerDataProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

// Type 0: no fields (the session's empty protocol).
struct EmptyProtocol : Protocol
{
    void Ctor();
    static EmptyProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

struct KeepAliveProtocol : Protocol
{
    int8_t code;

    void Ctor();
    static KeepAliveProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};

struct CompressedTextProtocol : Protocol
{
    Octets* compressed1;
    Octets* compressed2;
    Octets* compressed3;
    int32_t rawSize1;
    int32_t rawSize2;
    int32_t rawSize3;

    void Ctor();
    static CompressedTextProtocol* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Protocol* Clone();
};
} // namespace Game::QNET
