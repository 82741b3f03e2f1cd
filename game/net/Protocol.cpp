/*
 * Turns protocol objects into wire bytes and back, and registers their classes with the managed
 * runtime. A message is a compact type number, a compact payload length and the payload. Encode
 * writes that shape; Decode checks the header, cuts out the payload, lets Create pick a class and
 * has the object read its own fields. Decode keeps its progress in the ProtocolStream, so it can
 * be called again once more bytes have arrived. Marshalling goes through method names, so the
 * registrations at the end are part of the path.
 */
#include "game/net/Protocol.h"

#include <atomic>
#include <cstring>

#include "base/Logging.h"

namespace Game::QNET
{
namespace
{
// Only makes the object; the caller must run a Ctor on it or, as ShallowCopy does, fill in its
// fields.
template <class T>
T* Allocate()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

// Copies every byte after the tressel::Object header, so the new object keeps its own header. The
// size comes from T, so fields of a class derived from T would be left out. Pointers are copied as
// they are: until a Clone replaces them, both objects share the same Octets.
template <class T>
T* ShallowCopy(T* source)
{
    T* copy = Allocate<T>();
    std::memcpy(reinterpret_cast<unsigned char*>(copy) + sizeof(tressel::Object),
                reinterpret_cast<unsigned char*>(source) + sizeof(tressel::Object), sizeof(T) - sizeof(tressel::Object));
    return copy;
}

// Null stays null, so a protocol whose octets were set to null can still be cloned.
Octets* CopyOf(Octets* o)
{
    return o ? o->Clone() : nullptr;
}

// Atomic because the hook may be replaced on one thread while another is decoding.
std::atomic<Protocol::CheckInputHook> s_CheckInput{nullptr};
// One text per thread, since a raised ProtocolException carries no message. Success does not clear
// it, so it describes the latest failure only right after Decode has raised on the same thread.
thread_local std::string t_DecodeFailure;

// Separates "too few bytes" from every other managed exception; the decoders handle the first and
// pass the others on.
bool IsMarshalException(const tressel::ManagedException& e)
{
    return tressel::IsInstanceOf(e.GetObject(), tressel::ClassOf<Common::MarshalException>());
}
} // namespace

void ProtocolException::Raise()
{
    tressel::Raise(tressel::NewException(tressel::ClassOf<ProtocolException>(), nullptr));
}

// checkPolicy starts true so that the first Decode examines the header. checkSize needs no value
// here: Decode stores it before it first reads it.
void ProtocolStream::Ctor(tressel::Object* owner)
{
    OctetsStream::Ctor();
    session = owner;
    checkPolicy = true;
}

void ProtocolStream::Ctor(tressel::Object* owner, int32_t capacity)
{
    OctetsStream::Ctor(capacity);
    session = owner;
    checkPolicy = true;
}

ProtocolStream* ProtocolStream::New(tressel::Object* owner)
{
    ProtocolStream* s = Allocate<ProtocolStream>();
    s->Ctor(owner);
    return s;
}

ProtocolStream* ProtocolStream::New(tressel::Object* owner, int32_t capacity)
{
    ProtocolStream* s = Allocate<ProtocolStream>();
    s->Ctor(owner, capacity);
    return s;
}

void Protocol::Ctor(int32_t protocolType, int32_t protocolMaxSize, int32_t protocolPriority)
{
    type = protocolType;
    maxSize = protocolMaxSize;
    priority = protocolPriority;
}

// The type is asked for through the registered "GetType" method, not read from the field, so an
// overriding method decides what Encode writes. The result comes back boxed and has to be unboxed
// as an int32_t.
int32_t Protocol::CallGetType(Protocol* p)
{
    tressel::Object* boxed = tressel::Call(MethodOf(p, "GetType", 0), p);
    return *static_cast<int32_t*>(tressel::Unbox(boxed));
}

// The name and the argument count must match what the class registers at the end of the file;
// renaming one side alone breaks the lookup. The same holds for CallUnmarshal and CallClone.
OctetsStream* Protocol::CallMarshal(Protocol* p, OctetsStream* os)
{
    return static_cast<OctetsStream*>(tressel::Call(MethodOf(p, "Marshal", 1), p, os));
}

OctetsStream* Protocol::CallUnmarshal(Protocol* p, OctetsStream* os)
{
    return static_cast<OctetsStream*>(tressel::Call(MethodOf(p, "Unmarshal", 1), p, os));
}

Protocol* Protocol::CallClone(Protocol* p)
{
    return static_cast<Protocol*>(tressel::Call(MethodOf(p, "Clone", 0), p));
}

// Only 7101 gets a typed object on arrival. Any other number, even one with its own class here,
// becomes a NetProtocol that keeps the raw payload: type 34 gives a NetProtocol, not a
// ClientDataProtocol. Code that casts the result of Decode depends on this.
Protocol* Protocol::Create(int32_t protocolType)
{
    if (protocolType == 7101)
        return CompressedTextProtocol::New();
    return NetProtocol::New(protocolType);
}

// Appends one whole message to os. A KeepAliveProtocol with code 5, for example, becomes type 90,
// length 1 and the byte 5.
OctetsStream* Protocol::Encode(Protocol* p, OctetsStream* os)
{
    tressel::CheckNotNull(p);
    tressel::CheckNotNull(os);
    os->WriteCompactUInt(uint32_t(CallGetType(p)));
    // The payload goes into a stream of its own first, because its length has to be written ahead
    // of its bytes.
    OctetsStream* payload = OctetsStream::New();
    CallMarshal(p, payload);
    // The cast names the overload that writes a length and then the bytes, rather than the one
    // that asks an object to marshal itself.
    return os->Marshal(static_cast<Octets*>(payload));
}

OctetsStream* Protocol::Encode(Protocol* p)
{
    return Encode(p, OctetsStream::New());
}

// Takes the next message from the stream. Null means that no complete message is there yet, and
// the position is back at its start; the caller keeps the stream, appends bytes and calls again. A
// message that is refused, or complete but unreadable, raises ProtocolException, with the reason
// in LastDecodeFailure.
Protocol* Protocol::Decode(ProtocolStream* is)
{
    tressel::CheckNotNull(is);
    if (is->Eos())
        return nullptr;
    uint32_t protocolType = 0;
    Protocol* p = nullptr;
    try
    {
        // True only at the start of a new message. While a payload is still arriving it is false,
        // so the hook is not asked again about the same message on each attempt.
        if (is->checkPolicy)
        {
            // A look ahead: both header values are read and the position is then put back, since
            // the real read below starts from the type again. If the header itself is incomplete,
            // the read raises before checkPolicy changes, and the next call repeats the check.
            is->Begin();
            protocolType = is->ReadCompactUInt();
            uint32_t declared = is->ReadCompactUInt();
            is->Rollback();
            // Checked before anything is reserved for it: the length comes from the peer.
            if (declared > uint32_t(kLargestMaxSize))
            {
                t_DecodeFailure = FormatString("protocol type %u declares %u payload bytes, above the largest "
                                               "protocol size %d",
                                               protocolType, declared, kLargestMaxSize);
                WarningStringMsg("Protocol.Decode: type %u declares %u payload bytes at position %d, above the "
                                 "largest protocol size %d; the stream is corrupt",
                                 protocolType, declared, is->pos, kLargestMaxSize);
                // Raised inside the try block, but it is no MarshalException, so the handler below
                // passes it on unchanged. The position was already restored by the Rollback above.
                ProtocolException::Raise();
            }
            // Loaded once into a local, so the null test and the call use the same pointer even if
            // the hook is replaced in between.
            CheckInputHook check = s_CheckInput.load();
            if (check != nullptr && !check(is, protocolType, declared))
            {
                t_DecodeFailure = FormatString("protocol type %u of %u bytes is refused", protocolType, declared);
                ProtocolException::Raise();
            }
            // From here on the header counts as accepted. checkSize must be stored along with the
            // flag, because a later attempt skips this block and sizes its buffer from the stored
            // value.
            is->checkPolicy = false;
            is->checkSize = int32_t(declared);
        }
        // Made anew on each attempt and given the session of the outer stream, so a protocol that
        // keeps its payload stream keeps the session with it.
        ProtocolStream* data = ProtocolStream::New(is->session, is->checkSize);
        // Needed again here because the block above is skipped on a repeated attempt; the
        // handler's Rollback must return to the start of the message in both cases.
        is->Begin();
        protocolType = is->ReadCompactUInt();
        // Raises when the payload is not complete yet, which is the usual way to the null return
        // below.
        is->ReadOctetsInto(data);
        is->Commit();
        // Setting p only after the whole payload has been read lets the handler tell the two
        // shortages apart: p null means wait for more bytes, p set means the payload itself is too
        // short for its fields.
        p = Create(int32_t(protocolType));
        CallUnmarshal(p, data);
        // The next message in the stream must have its own header checked.
        is->checkPolicy = true;
        return p;
    }
    catch (const tressel::ManagedException& e)
    {
        if (!IsMarshalException(e))
            throw;
        is->Rollback();
        if (p == nullptr)
            return nullptr; // not fully arrived; checkSize is kept for the next attempt
        // Type and sizes only: the payload may hold tokens and keys.
        LogStringMsg("Protocol.Decode: type %u with a payload of %d bytes at position %d does not unmarshal",
                     protocolType, is->checkSize, is->pos);
        t_DecodeFailure =
            FormatString("protocol type %u with a payload of %d bytes does not unmarshal", protocolType, is->checkSize);
        ProtocolException::Raise();
    }
}

// Returns a copy of the calling thread's text; asking from a thread other than the one that
// decoded gives that thread's own text.
std::string Protocol::LastDecodeFailure()
{
    return t_DecodeFailure;
}

// Null switches the check off; the largest-size test in Decode still applies.
void Protocol::SetCheckInputHook(CheckInputHook hook)
{
    s_CheckInput.store(hook);
}

Protocol::CheckInputHook Protocol::GetCheckInputHook()
{
    return s_CheckInput.load();
}

// Decodes a message held in octets that are already complete, so a shortage is a failure here and
// not a reason to wait. It returns null instead of raising, does not ask the hook and leaves
// LastDecodeFailure unchanged. The payload stream is a plain OctetsStream, so a NetProtocol from
// here must not be treated as having a ProtocolStream with a session.
Protocol* Protocol::DecodeOctets(Octets* o)
{
    OctetsStream* os = OctetsStream::New(o);
    uint32_t protocolType = 0;
    try
    {
        os->Begin();
        protocolType = os->ReadCompactUInt();
        OctetsStream* data = OctetsStream::New();
        os->ReadOctetsInto(data);
        os->Commit();
        Protocol* p = Create(int32_t(protocolType));
        CallUnmarshal(p, data);
        return p;
    }
    catch (const tressel::ManagedException& e)
    {
        if (!IsMarshalException(e))
            throw;
        // Type 0 in this line can also mean that the type number itself could not be read.
        LogStringMsg("Protocol.DecodeOctets: nested protocol of type %u does not decode", protocolType);
        return nullptr;
    }
}

// NetProtocol

void NetProtocol::Ctor(int32_t protocolType, OctetsStream* payloadStream)
{
    Protocol::Ctor(protocolType, 0x10000, 1);
    payload = payloadStream;
}

// Leaves payload unassigned; Unmarshal has to supply it before Marshal can be used.
void NetProtocol::Ctor(int32_t protocolType)
{
    Protocol::Ctor(protocolType, 0x10000, 1);
}

NetProtocol* NetProtocol::New(int32_t protocolType, OctetsStream* payloadStream)
{
    NetProtocol* p = Allocate<NetProtocol>();
    p->Ctor(protocolType, payloadStream);
    return p;
}

NetProtocol* NetProtocol::New(int32_t protocolType)
{
    NetProtocol* p = Allocate<NetProtocol>();
    p->Ctor(protocolType);
    return p;
}

// Adds no length of its own, as Encode puts one in front of the payload. A received NetProtocol
// therefore encodes to the same payload bytes that arrived.
OctetsStream* NetProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(payload);
    // All the used bytes, whatever the read position.
    return os->PushRaw(payload->Data(), payload->count);
}

// Keeps the given stream itself instead of copying it, and rewinds it so that readers start at the
// first byte. The caller must hand over a stream that holds only this payload and stop using it;
// both decoders make a fresh one. Nothing is read here, so no payload is too short for this class.
OctetsStream* NetProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    payload = os;
    payload->pos = 0;
    payload->tranpos = 0;
    return os;
}

// CallClone on a decoded protocol of any type but 7101 ends here and raises.
Protocol* NetProtocol::Clone()
{
    tressel::RaiseException("System", "Exception", "NetProtocol cannot be cloned.");
}

// ChallengeProtocol (type 1)

void ChallengeProtocol::Ctor()
{
    Protocol::Ctor(1, 64, 101);
    data1 = Octets::New();
    serverInfo = Octets::New();
    data2 = Octets::New();
}

ChallengeProtocol* ChallengeProtocol::New()
{
    ChallengeProtocol* p = Allocate<ChallengeProtocol>();
    p->Ctor();
    return p;
}

// The order of the calls is the wire format: there are no field tags, so a change here needs the
// same change in Unmarshal and at the other end.
OctetsStream* ChallengeProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    os->Marshal(data1)->WriteInt32(serverValue)->Marshal(serverInfo)->Marshal(data2);
    return os->WriteByte(challengeFlag)->WriteInt32(value2);
}

// A short payload raises part way, with the earlier fields already replaced; such an object should
// be dropped, as Decode does.
OctetsStream* ChallengeProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    data1 = os->ReadOctets();
    serverValue = os->ReadInt32();
    serverInfo = os->ReadOctets();
    data2 = os->ReadOctets();
    // Read as signed, so the byte 0xFF comes back as -1 and not 255.
    challengeFlag = os->ReadSByte();
    value2 = os->ReadInt32();
    return os;
}

// The shallow copy brings over the numbers, including those of the Protocol base; each Octets is
// then replaced by its own copy, so changing one object's bytes leaves the other alone. A new
// Octets field needs a line here too.
Protocol* ChallengeProtocol::Clone()
{
    ChallengeProtocol* c = ShallowCopy(this);
    c->data1 = CopyOf(data1);
    c->serverInfo = CopyOf(serverInfo);
    c->data2 = CopyOf(data2);
    return c;
}

// KeyExchangeProtocol (type 2)

void KeyExchangeProtocol::Ctor()
{
    Protocol::Ctor(2, 32, 101);
    nonce = Octets::New();
}

KeyExchangeProtocol* KeyExchangeProtocol::New()
{
    KeyExchangeProtocol* p = Allocate<KeyExchangeProtocol>();
    p->Ctor();
    return p;
}

OctetsStream* KeyExchangeProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    return os->Marshal(nonce);
}

OctetsStream* KeyExchangeProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    nonce = os->ReadOctets();
    return os;
}

Protocol* KeyExchangeProtocol::Clone()
{
    KeyExchangeProtocol* c = ShallowCopy(this);
    c->nonce = CopyOf(nonce);
    return c;
}

// ResponseProtocol (type 3)

void ResponseProtocol::Ctor()
{
    Protocol::Ctor(3, 1024, 101);
    identity = Octets::New();
    token = Octets::New();
    deviceInfo = Octets::New();
    extra1 = Octets::New();
    extra2 = Octets::New();
    connectData = Octets::New();
    extra3 = Octets::New();
}

ResponseProtocol* ResponseProtocol::New()
{
    ResponseProtocol* p = Allocate<ResponseProtocol>();
    p->Ctor();
    return p;
}

// Note that connectData stands between extra2 and extra3; sorting the extras together would shift
// the fields for the reader.
OctetsStream* ResponseProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    os->Marshal(identity)->WriteInt32(reservedInt)->WriteByte(challengeFlag)->Marshal(token);
    return os->Marshal(deviceInfo)->Marshal(extra1)->Marshal(extra2)->Marshal(connectData)->Marshal(extra3);
}

OctetsStream* ResponseProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    identity = os->ReadOctets();
    reservedInt = os->ReadInt32();
    challengeFlag = os->ReadSByte();
    token = os->ReadOctets();
    deviceInfo = os->ReadOctets();
    extra1 = os->ReadOctets();
    extra2 = os->ReadOctets();
    connectData = os->ReadOctets();
    extra3 = os->ReadOctets();
    return os;
}

Protocol* ResponseProtocol::Clone()
{
    ResponseProtocol* c = ShallowCopy(this);
    c->identity = CopyOf(identity);
    c->token = CopyOf(token);
    c->deviceInfo = CopyOf(deviceInfo);
    c->extra1 = CopyOf(extra1);
    c->extra2 = CopyOf(extra2);
    c->connectData = CopyOf(connectData);
    c->extra3 = CopyOf(extra3);
    return c;
}

// ClientDataProtocol (type 34)

void ClientDataProtocol::Ctor()
{
    Protocol::Ctor(34, 65535, 1);
    message = Octets::New();
}

ClientDataProtocol* ClientDataProtocol::New()
{
    ClientDataProtocol* p = Allocate<ClientDataProtocol>();
    p->Ctor();
    return p;
}

// The message has its own length inside the payload, which Encode prefixes with a second one, so
// the declared payload length is larger than the message.
OctetsStream* ClientDataProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    return os->Marshal(message);
}

OctetsStream* ClientDataProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    message = os->ReadOctets();
    return os;
}

Protocol* ClientDataProtocol::Clone()
{
    ClientDataProtocol* c = ShallowCopy(this);
    c->message = CopyOf(message);
    return c;
}

// ServerDataProtocol (type 56)

void ServerDataProtocol::Ctor()
{
    // The carrier holds a whole nested server protocol, so it declares the generic protocol's limit.
    Protocol::Ctor(56, 65536, 1);
    inner = Octets::New();
}

ServerDataProtocol* ServerDataProtocol::New()
{
    ServerDataProtocol* p = Allocate<ServerDataProtocol>();
    p->Ctor();
    return p;
}

// The number follows the nested bytes, so a reader has to get past inner before it reaches value.
OctetsStream* ServerDataProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    return os->Marshal(inner)->WriteInt32(value);
}

OctetsStream* ServerDataProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    inner = os->ReadOctets();
    value = os->ReadInt32();
    return os;
}

Protocol* ServerDataProtocol::Clone()
{
    ServerDataProtocol* c = ShallowCopy(this);
    c->inner = CopyOf(inner);
    return c;
}

// EmptyProtocol (type 0)

void EmptyProtocol::Ctor()
{
    Protocol::Ctor(0, 16, 0);
}

EmptyProtocol* EmptyProtocol::New()
{
    EmptyProtocol* p = Allocate<EmptyProtocol>();
    p->Ctor();
    return p;
}

// Writes nothing, so Encode produces just type 0 and a payload length of 0.
OctetsStream* EmptyProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    return os;
}

OctetsStream* EmptyProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    return os;
}

// No octets are added by this class, so the shallow copy needs no further step.
Protocol* EmptyProtocol::Clone()
{
    return ShallowCopy(this);
}

// KeepAliveProtocol (type 90)

void KeepAliveProtocol::Ctor()
{
    Protocol::Ctor(90, 16, 0);
}

KeepAliveProtocol* KeepAliveProtocol::New()
{
    KeepAliveProtocol* p = Allocate<KeepAliveProtocol>();
    p->Ctor();
    return p;
}

// The whole payload is this one byte.
OctetsStream* KeepAliveProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    return os->WriteByte(code);
}

OctetsStream* KeepAliveProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    code = os->ReadSByte();
    return os;
}

Protocol* KeepAliveProtocol::Clone()
{
    return ShallowCopy(this);
}

// CompressedTextProtocol (type 7101)

void CompressedTextProtocol::Ctor()
{
    Protocol::Ctor(7101, 32768, 1);
    compressed1 = Octets::New();
    compressed2 = Octets::New();
    compressed3 = Octets::New();
}

CompressedTextProtocol* CompressedTextProtocol::New()
{
    CompressedTextProtocol* p = Allocate<CompressedTextProtocol>();
    p->Ctor();
    return p;
}

// All three octets come first and then all three sizes, not in pairs. The bytes are written as
// they are; compressing them is left to the caller.
OctetsStream* CompressedTextProtocol::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    os->Marshal(compressed1)->Marshal(compressed2)->Marshal(compressed3);
    return os->WriteInt32(rawSize1)->WriteInt32(rawSize2)->WriteInt32(rawSize3);
}

// The one Unmarshal that Decode can see fail for lack of bytes, since Create builds no other typed
// class. The three sizes alone take 12 bytes after the octets. The compressed bytes are kept as
// they arrived.
OctetsStream* CompressedTextProtocol::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    compressed1 = os->ReadOctets();
    compressed2 = os->ReadOctets();
    compressed3 = os->ReadOctets();
    rawSize1 = os->ReadInt32();
    rawSize2 = os->ReadInt32();
    rawSize3 = os->ReadInt32();
    return os;
}

Protocol* CompressedTextProtocol::Clone()
{
    CompressedTextProtocol* c = ShallowCopy(this);
    c->compressed1 = CopyOf(compressed1);
    c->compressed2 = CopyOf(compressed2);
    c->compressed3 = CopyOf(compressed3);
    return c;
}

namespace
{
using OS = OctetsStream;

// The marshalling members every protocol class registers.
template <class T>
void DescribeProtocol(tressel::ClassBuilder<T>& c)
{
    c.template Constructor<static_cast<void (T::*)()>(&T::Ctor)>();
    c.template Virtual<&T::Marshal>("Marshal");
    c.template Virtual<&T::Unmarshal>("Unmarshal");
    c.template Virtual<&T::Clone>("Clone");
}

// Derives directly from the base exception and not from MarshalException; Decode's handler relies
// on that to let it through.
tressel::ClassDef<ProtocolException, tressel::Exception> s_ProtocolException(kGameImage, "QNET",
                                                                             "ProtocolException");

tressel::ClassDef<ProtocolStream, OctetsStream> s_ProtocolStream(
    kGameImage, "QNET", "ProtocolStream",
    [](tressel::ClassBuilder<ProtocolStream>& c)
    {
        c.Field("session", &ProtocolStream::session);
        c.Field("checkPolicy", &ProtocolStream::checkPolicy);
        c.Field("checkSize", &ProtocolStream::checkSize);
        c.Constructor<static_cast<void (ProtocolStream::*)(tressel::Object*)>(&ProtocolStream::Ctor)>();
        c.Constructor<static_cast<void (ProtocolStream::*)(tressel::Object*, int32_t)>(&ProtocolStream::Ctor)>();
    });

// Marshal, Unmarshal and Clone are abstract, so each concrete class has to register its own. The
// Call helpers, the hook functions and LastDecodeFailure are not registered and are reached from
// native code only.
tressel::ClassDef<Protocol> s_Protocol(
    kGameImage, "QNET", "Protocol",
    [](tressel::ClassBuilder<Protocol>& c)
    {
        c.Implements<Common::Marshal>();
        c.Field("receiveTime", &Protocol::receiveTime);
        c.Field("type", &Protocol::type);
        c.Field("maxSize", &Protocol::maxSize);
        c.Field("priority", &Protocol::priority);
        c.Virtual<&Protocol::GetType>("GetType");
        c.Abstract<OS*(OS*)>("Marshal");
        c.Abstract<OS*(OS*)>("Unmarshal");
        c.Abstract<Protocol*()>("Clone");
        c.Method<&Protocol::Create>("Create");
        // Encode has two overloads, so the casts are needed to say which one each registration
        // means.
        c.Method<static_cast<OS* (*)(Protocol*, OS*)>(&Protocol::Encode)>("Encode");
        c.Method<static_cast<OS* (*)(Protocol*)>(&Protocol::Encode)>("Encode");
        c.Method<&Protocol::Decode>("Decode");
        c.Method<&Protocol::DecodeOctets>("DecodeOctets");
    },
    tressel::kTypePublic | tressel::kTypeAbstract);

tressel::ClassDef<NetProtocol, Protocol> s_NetProtocol(
    kGameImage, "", "NetProtocol",
    [](tressel::ClassBuilder<NetProtocol>& c)
    {
        c.Field("payload", &NetProtocol::payload);
        c.Constructor<static_cast<void (NetProtocol::*)(int32_t, OS*)>(&NetProtocol::Ctor)>();
        c.Constructor<static_cast<void (NetProtocol::*)(int32_t)>(&NetProtocol::Ctor)>();
        c.Method<&NetProtocol::get_payload>("get_payload");
        c.Virtual<&NetProtocol::Marshal>("Marshal");
        c.Virtual<&NetProtocol::Unmarshal>("Unmarshal");
        c.Virtual<&NetProtocol::Clone>("Clone");
    });

tressel::ClassDef<ChallengeProtocol, Protocol> s_Challenge(
    kGameImage, "", "ChallengeProtocol",
    [](tressel::ClassBuilder<ChallengeProtocol>& c)
    {
        c.Field("data1", &ChallengeProtocol::data1);
        c.Field("serverValue", &ChallengeProtocol::serverValue);
        c.Field("serverInfo", &ChallengeProtocol::serverInfo);
        c.Field("data2", &ChallengeProtocol::data2);
        c.Field("challengeFlag", &ChallengeProtocol::challengeFlag);
        c.Field("value2", &ChallengeProtocol::value2);
        DescribeProtocol(c);
    });

tressel::ClassDef<KeyExchangeProtocol, Protocol> s_KeyExchange(
    kGameImage, "", "KeyExchangeProtocol",
    [](tressel::ClassBuilder<KeyExchangeProtocol>& c)
    {
        c.Field("nonce", &KeyExchangeProtocol::nonce);
        DescribeProtocol(c);
    });

tressel::ClassDef<ResponseProtocol, Protocol> s_Response(
    kGameImage, "", "ResponseProtocol",
    [](tressel::ClassBuilder<ResponseProtocol>& c)
    {
        c.Field("identity", &ResponseProtocol::identity);
        c.Field("reservedInt", &ResponseProtocol::reservedInt);
        c.Field("challengeFlag", &ResponseProtocol::challengeFlag);
        c.Field("token", &ResponseProtocol::token);
        c.Field("deviceInfo", &ResponseProtocol::deviceInfo);
        c.Field("extra1", &ResponseProtocol::extra1);
        c.Field("extra2", &ResponseProtocol::extra2);
        c.Field("connectData", &ResponseProtocol::connectData);
        c.Field("extra3", &ResponseProtocol::extra3);
        DescribeProtocol(c);
    });

tressel::ClassDef<ClientDataProtocol, Protocol> s_ClientData(
    kGameImage, "", "ClientDataProtocol",
    [](tressel::ClassBuilder<ClientDataProtocol>& c)
    {
        c.Field("message", &ClientDataProtocol::message);
        DescribeProtocol(c);
    });

tressel::ClassDef<ServerDataProtocol, Protocol> s_ServerData(
    kGameImage, "", "ServerDataProtocol",
    [](tressel::ClassBuilder<ServerDataProtocol>& c)
    {
        c.Field("inner", &ServerDataProtocol::inner);
        c.Field("value", &ServerDataProtocol::value);
        DescribeProtocol(c);
    });

tressel::ClassDef<EmptyProtocol, Protocol> s_Empty(kGameImage, "", "EmptyProtocol",
                                                  [](tressel::ClassBuilder<EmptyProtocol>& c) { DescribeProtocol(c); });

tressel::ClassDef<KeepAliveProtocol, Protocol> s_KeepAlive(
    kGameImage, "", "KeepAliveProtocol",
    [](tressel::ClassBuilder<KeepAliveProtocol>& c)
    {
        c.Field("code", &KeepAliveProtocol::code);
        DescribeProtocol(c);
    });

tressel::ClassDef<CompressedTextProtocol, Protocol> s_CompressedText(
    kGameImage, "", "CompressedTextProtocol",
    [](tressel::ClassBuilder<CompressedTextProtocol>& c)
    {
        c.Field("compressed1", &CompressedTextProtocol::compressed1);
        c.Field("compressed2", &CompressedTextProtocol::compressed2);
        c.Field("compressed3", &CompressedTextProtocol::compressed3);
        c.Field("rawSize1", &CompressedTextProtocol::rawSize1);
        c.Field("rawSize2", &CompressedTextProtocol::rawSize2);
        c.Field("rawSize3", &CompressedTextProtocol::rawSize3);
        DescribeProtocol(c);
    });
} // namespace
} // namespace Game::QNET
