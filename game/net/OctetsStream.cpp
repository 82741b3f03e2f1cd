/*
 * Turns the byte buffer into a serialization stream: writes append at the end of the used bytes,
 * reads take from pos at the front, and both work on the same storage. Fixed-width numbers are
 * big-endian, while lengths and compact integers take a variable number of bytes. A read checks
 * that enough bytes remain and raises MarshalException when they do not. To try a message that may
 * be incomplete, call Begin to mark the position, read, then Rollback on failure or Commit on
 * success. Other objects take part by supplying their own Marshal and Unmarshal methods, which are
 * looked up by name.
 */
#include "game/net/OctetsStream.h"

#include <bit>
#include <cstring>

#include "base/Logging.h"
#include "QuarnEngine/Quarn/Codec/ByteOrder.h"
#include "QuarnEngine/Quarn/Codec/CompactInt.h"

namespace Game::QNET::Common
{
// Does not return. ReadOctets ends with this call and has no return value after it.
void MarshalException::Raise()
{
    // Built without a message: the run time's default text.
    tressel::Raise(tressel::NewException(tressel::ClassOf<MarshalException>(), nullptr));
}

OctetsStream* Marshal::CallMarshal(tressel::Object* object, OctetsStream* stream)
{
    // The method is found by name and argument count on the object. The cast of its result is
    // unchecked, so an implementation must return an OctetsStream.
    return static_cast<OctetsStream*>(tressel::Call(MethodOf(object, "Marshal", 1), object, stream));
}

// The counterpart of CallMarshal. An implementation has to read its fields in the order in which
// its Marshal wrote them.
OctetsStream* Marshal::CallUnmarshal(tressel::Object* object, OctetsStream* stream)
{
    return static_cast<OctetsStream*>(tressel::Call(MethodOf(object, "Unmarshal", 1), object, stream));
}

namespace
{
// Allocates the derived class, as an object made by Octets::New would have no room for the
// positions. The constructors do not set pos and tranpos, so they rely on both starting at zero.
OctetsStream* AllocateStream()
{
    return static_cast<OctetsStream*>(tressel::NewObject(tressel::ClassOf<OctetsStream>()));
}
} // namespace

void OctetsStream::Ctor()
{
    Octets::Ctor();
}

void OctetsStream::Ctor(int32_t capacity)
{
    Octets::Ctor(capacity);
}

void OctetsStream::Ctor(Octets* octets)
{
    // Copies the used bytes, so later writes to the stream do not reach the source. Reading starts
    // at the first byte.
    Octets::Ctor(octets);
}

OctetsStream* OctetsStream::New()
{
    OctetsStream* s = AllocateStream();
    s->Ctor();
    return s;
}

OctetsStream* OctetsStream::New(int32_t capacity)
{
    OctetsStream* s = AllocateStream();
    s->Ctor(capacity);
    return s;
}

OctetsStream* OctetsStream::New(Octets* octets)
{
    OctetsStream* s = AllocateStream();
    s->Ctor(octets);
    return s;
}

OctetsStream* OctetsStream::Wrap(Octets* octets)
{
    OctetsStream* s = New();
    // Takes the storage over without copying. The argument is left with the new stream's empty
    // 128-byte buffer, so the caller must not expect its data to remain there.
    s->Swap(octets);
    return s;
}

OctetsStream* OctetsStream::Clone()
{
    OctetsStream* s = New(static_cast<Octets*>(this));
    // The bytes already read are copied too, so pos means the same in the copy. The mark is set to
    // pos and not to the original's mark, so a Rollback on the copy cannot go back further than
    // this point.
    s->pos = s->tranpos = pos;
    return s;
}

OctetsStream* OctetsStream::Begin()
{
    tranpos = pos;
    return this;
}

OctetsStream* OctetsStream::Rollback()
{
    // Undoes reading only. Bytes written since Begin stay in the stream.
    pos = tranpos;
    return this;
}

OctetsStream* OctetsStream::Commit()
{
    // Consumed bytes are dropped only once enough have gathered, since each Erase moves the whole
    // unread tail to the front. Below the limit they simply stay before pos.
    if (pos >= MaxSpare)
    {
        Erase(0, pos);
        // Offsets into the stream shift with the erase, and tranpos is not adjusted, so Begin must
        // set a new mark before the next Rollback.
        pos = 0;
    }
    return this;
}

// Appends n bytes and returns where they start, for the caller to fill at once. They already count
// as used, and the pointer is good only until the next growth.
uint8_t* OctetsStream::Reserved(int32_t n)
{
    Reserve(count + n);
    // Taken after Reserve, which may have replaced the array.
    uint8_t* p = buffer->Items() + count;
    count += n;
    return p;
}

OctetsStream* OctetsStream::WriteByte(uint8_t b)
{
    *Reserved(1) = b;
    return this;
}

OctetsStream* OctetsStream::WriteByte(int8_t b)
{
    // The bit pattern is kept, so -1 is written as 255 and ReadSByte turns it back.
    return WriteByte(uint8_t(b));
}

OctetsStream* OctetsStream::WriteBool(bool b)
{
    return WriteByte(uint8_t(b ? 1 : 0));
}

OctetsStream* OctetsStream::WriteInt16(int16_t v)
{
    // The cast keeps the bits and also selects the unsigned overload. Without it this method would
    // call itself.
    return WriteInt16(uint16_t(v));
}

// Writes the high byte first: 0x1234 becomes 12 34.
OctetsStream* OctetsStream::WriteInt16(uint16_t v)
{
    ::QNET::Codec::StoreBE16(Reserved(2), v);
    return this;
}

OctetsStream* OctetsStream::WriteInt32(int32_t v)
{
    return WriteInt32(uint32_t(v));
}

OctetsStream* OctetsStream::WriteInt32(uint32_t v)
{
    ::QNET::Codec::StoreBE32(Reserved(4), v);
    return this;
}

OctetsStream* OctetsStream::WriteInt64(int64_t v)
{
    return WriteInt64(uint64_t(v));
}

OctetsStream* OctetsStream::WriteInt64(uint64_t v)
{
    ::QNET::Codec::StoreBE64(Reserved(8), v);
    return this;
}

OctetsStream* OctetsStream::WriteFloat(float v)
{
    // Sends the bits of the float, not a converted number: 1.0 is 0x3F800000 and is written as 3F
    // 80 00 00.
    return WriteInt32(std::bit_cast<uint32_t>(v));
}

OctetsStream* OctetsStream::WriteDouble(double v)
{
    return WriteInt64(std::bit_cast<uint64_t>(v));
}

OctetsStream* OctetsStream::WriteCompactUInt(uint32_t v)
{
    // The size is known only after encoding, so the bytes are built in a local array and then
    // exactly n of them are appended.
    uint8_t form[::QNET::Codec::kCompactMaxBytes];
    size_t n = ::QNET::Codec::EncodeCompactUInt(v, form);
    std::memcpy(Reserved(int32_t(n)), form, n);
    return this;
}

OctetsStream* OctetsStream::WriteCompactSInt(int32_t v)
{
    uint8_t form[::QNET::Codec::kCompactMaxBytes];
    size_t n = ::QNET::Codec::EncodeCompactSInt(v, form);
    std::memcpy(Reserved(int32_t(n)), form, n);
    return this;
}

// Appends without a length prefix. The source must not lie in this stream's own buffer unless the
// room was reserved beforehand, because Reserved may swap the array. With n of zero or less
// nothing is read, so data may be null.
OctetsStream* OctetsStream::PushRaw(const void* data, int32_t n)
{
    if (n > 0)
        std::memcpy(Reserved(n), data, size_t(n));
    return this;
}

OctetsStream* OctetsStream::Marshal(Octets* o)
{
    tressel::CheckNotNull(o);
    // Read before the prefix is written. When o is this stream, the prefix raises its count, and a
    // later read would take in the prefix bytes as well.
    int32_t n = o->count;
    WriteCompactSInt(n);
    // Reserve before taking the source address: o may be this stream, whose buffer the growth replaces.
    Reserve(count + n);
    return PushRaw(o->Data(), n);
}

OctetsStream* OctetsStream::Marshal(ByteArray* bytes)
{
    tressel::CheckNotNull(bytes);
    WriteCompactSInt(int32_t(bytes->length));
    return PushRaw(bytes->Items(), int32_t(bytes->length));
}

OctetsStream* OctetsStream::Marshal(tressel::String* text)
{
    return Marshal(text, nullptr);
}

// The prefix counts encoded bytes, not characters: a single é in UTF-8 is written with length 2.
OctetsStream* OctetsStream::Marshal(tressel::String* text, tressel::String* encodingName)
{
    ByteArray* bytes;
    try
    {
        // UTF-8 is the platform's default text encoding here.
        tressel::Encoding* encoding = encodingName ? tressel::GetEncoding(encodingName) : tressel::EncodingUTF8();
        // Inside the try, so a null text leaves through RaiseSystemError like an unknown encoding
        // name.
        tressel::CheckNotNull(text);
        bytes = encoding->GetBytes(text);
    }
    catch (const tressel::ManagedException& e)
    {
        RaiseSystemError(e);
    }
    return Marshal(bytes);
}

OctetsStream* OctetsStream::Marshal(tressel::Object* marshallable)
{
    // The qualifier is needed because inside this class the plain name Marshal means the member
    // functions.
    return Common::Marshal::CallMarshal(marshallable, this);
}

OctetsStream* OctetsStream::Push(ByteArray* bytes)
{
    tressel::CheckNotNull(bytes);
    return Push(bytes, int32_t(bytes->length));
}

OctetsStream* OctetsStream::Push(ByteArray* bytes, int32_t n)
{
    // PushRaw copies from a bare pointer without looking at the array's length, so the range has
    // to be checked here. No length is written, so the reader must know n, as ReadRaw expects.
    CheckArrayRange(bytes, 0, n);
    return PushRaw(bytes->Items(), n);
}

// Checks without moving pos, so a fixed-width read that fails leaves the stream where it was. The
// sum is 64-bit because pos 10 plus a length of 2147483647 would overflow 32 bits. Need(0) tests
// the position alone.
void OctetsStream::Need(int32_t n)
{
    // A position moved outside the data reads nothing; a negative length reads nothing either.
    if (n < 0 || pos < 0 || pos > count || int64_t(count) < int64_t(pos) + n)
        MarshalException::Raise();
}

uint8_t OctetsStream::ReadByte()
{
    Need(1);
    return buffer->Items()[pos++];
}

int8_t OctetsStream::ReadSByte()
{
    return int8_t(ReadByte());
}

bool OctetsStream::ReadBool()
{
    // Only the value 1 is true. Bytes from 2 to 255 read as false, like 0.
    return ReadByte() == 1;
}

// Gives the unsigned value, from 0 to 65535: the bytes FF FE read as 65534 here and as -2 through
// ReadShort.
int32_t OctetsStream::ReadInt16()
{
    Need(2);
    int32_t v = ::QNET::Codec::LoadBE16(At());
    pos += 2;
    return v;
}

int16_t OctetsStream::ReadShort()
{
    return int16_t(ReadInt16());
}

int32_t OctetsStream::ReadInt32()
{
    return int32_t(ReadUInt32());
}

uint32_t OctetsStream::ReadUInt32()
{
    Need(4);
    uint32_t v = ::QNET::Codec::LoadBE32(At());
    pos += 4;
    return v;
}

int64_t OctetsStream::ReadInt64()
{
    Need(8);
    uint64_t v = ::QNET::Codec::LoadBE64(At());
    pos += 8;
    return int64_t(v);
}

float OctetsStream::ReadFloat()
{
    return std::bit_cast<float>(ReadUInt32());
}

double OctetsStream::ReadDouble()
{
    return std::bit_cast<double>(ReadInt64());
}

uint32_t OctetsStream::ReadCompactUInt()
{
    // Guarantees that pos lies within the data, so the remaining size passed to the decoder cannot
    // go negative and become huge as a size_t.
    Need(0);
    ::QNET::Codec::CompactRead r = ::QNET::Codec::DecodeCompactUInt(buffer ? At() : nullptr, size_t(count - pos));
    // Applied before the completeness test, so after a failure pos may no longer be at the start
    // of the number. A caller who wants to retry goes back with Rollback.
    pos += int32_t(r.consumed);
    if (!r.complete)
        MarshalException::Raise();
    return r.value;
}

int32_t OctetsStream::ReadCompactSInt()
{
    Need(0);
    ::QNET::Codec::CompactRead r = ::QNET::Codec::DecodeCompactSInt(buffer ? At() : nullptr, size_t(count - pos));
    pos += int32_t(r.consumed);
    if (!r.complete)
        MarshalException::Raise();
    return int32_t(r.value);
}

Octets* OctetsStream::ReadOctets()
{
    // A length above 2147483647 turns negative in this cast, so 0xFFFFFFFF becomes -1 and is
    // refused below.
    int32_t n = int32_t(ReadCompactUInt());
    if (n < 0)
    {
        WarningStringMsg("OctetsStream.ReadOctets: negative length %d", n);
        MarshalException::Raise();
    }
    // The same bound as in Need, written out so that the sizes are logged before raising. Data
    // that ends exactly at count is accepted: position 3, length 5, used 8. On failure pos stays
    // behind the prefix.
    if (int64_t(count) >= int64_t(pos) + n)
    {
        // The bytes are copied, so the result stays valid when the stream later grows or drops its
        // consumed part.
        Octets* o = Octets::New(At(), n);
        pos += n;
        return o;
    }
    // Positions and sizes only: the stream's bytes may hold tokens and keys.
    WarningStringMsg("OctetsStream.ReadOctets: position %d, length %d, used %d", pos, n, count);
    WarningStringMsg("OctetsStream.ReadOctets: capacity %d", get_capacity());
    MarshalException::Raise();
}

ByteArray* OctetsStream::ReadBytes()
{
    int32_t n = int32_t(ReadCompactUInt());
    // A negative length is no short read: it fails in the allocation below.
    if (n >= 0)
        Need(n);
    // The result is exactly n bytes long, where ReadOctets gives an object whose capacity is
    // rounded up.
    ByteArray* bytes = NewByteArray(n);
    std::memcpy(bytes->Items(), At(), size_t(n));
    pos += n;
    return bytes;
}

OctetsStream* OctetsStream::ReadOctetsInto(Octets* target)
{
    tressel::CheckNotNull(target);
    int32_t n = int32_t(ReadCompactUInt());
    // A negative length is no short read: it fails in the copy, which names the sizes.
    if (n >= 0)
        Need(n);
    // Overwrites what the target held and reuses its storage when that is large enough, which
    // spares the allocation ReadOctets makes. If the copy raises, pos stays just behind the
    // prefix.
    target->Replace(buffer, pos, n);
    pos += n;
    return this;
}

OctetsStream* OctetsStream::ReadRaw(Octets* target, int32_t n)
{
    tressel::CheckNotNull(target);
    // The length comes from the caller and not from the stream, so a negative one is refused here
    // as a marshal failure.
    Need(n);
    target->Replace(buffer, pos, n);
    pos += n;
    return this;
}

tressel::String* OctetsStream::ReadString()
{
    return ReadString(nullptr);
}

tressel::String* OctetsStream::ReadString(tressel::String* encodingName)
{
    // Covers the prefix and the length check as well as decoding, so even a short string leaves
    // through RaiseSystemError, unlike the other reads.
    try
    {
        int32_t n = int32_t(ReadCompactUInt());
        Need(n);
        int32_t start = pos;
        // Moved before decoding, so a string that cannot be decoded, or whose encoding name is
        // unknown, has already been passed over when the error is raised.
        pos += n;
        // Without a name this uses the encoding shared by all Octets, which SetEncoding can
        // change.
        tressel::Encoding* encoding = encodingName ? tressel::GetEncoding(encodingName) : GetTextEncoding();
        return encoding->GetString(buffer, start, n);
    }
    catch (const tressel::ManagedException& e)
    {
        RaiseSystemError(e);
    }
}

OctetsStream* OctetsStream::Unmarshal(tressel::Object* marshallable)
{
    // The object reads its fields from the current position. The stream handed back is whatever
    // its Unmarshal returns.
    return Common::Marshal::CallUnmarshal(marshallable, this);
}

namespace
{
// Gives the managed field an address. Commit compares with the constant and does not read this
// variable.
int32_t s_MaxSpare = OctetsStream::MaxSpare;

using S = OctetsStream;
tressel::ClassDef<MarshalException, tressel::Exception> s_MarshalException(kGameImage, "QNET.Common",
                                                                           "MarshalException");

tressel::ClassDef<Common::Marshal> s_Marshal(
    kGameImage, "QNET.Common", "Marshal",
    [](tressel::ClassBuilder<Common::Marshal>& c)
    {
        // CallMarshal and CallUnmarshal search for these two names with one argument, so the
        // strings here and there must change together.
        c.Abstract<S*(S*)>("Marshal");
        c.Abstract<S*(S*)>("Unmarshal");
    },
    tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract);

// Naming Octets as the base makes its registered members available on streams, so only additions
// and redefinitions such as Wrap and Clone are listed.
tressel::ClassDef<OctetsStream, Octets> s_OctetsStreamClass(
    kGameImage, "QNET.Common", "OctetsStream",
    [](tressel::ClassBuilder<OctetsStream>& c)
    {
        c.Field("pos", &S::pos);
        c.Field("tranpos", &S::tranpos);
        c.StaticField("MaxSpare", &s_MaxSpare, tressel::kFieldPublic | tressel::kFieldInitOnly);
        c.Constructor<static_cast<void (S::*)()>(&S::Ctor)>();
        c.Constructor<static_cast<void (S::*)(int32_t)>(&S::Ctor)>();
        c.Constructor<static_cast<void (S::*)(Octets*)>(&S::Ctor)>();
        c.Method<&S::Wrap>("Wrap");
        c.Method<&S::Clone>("Clone");
        c.Method<&S::get_position>("get_position");
        c.Method<&S::set_position>("set_position");
        c.Method<&S::Eos>("Eos");
        c.Method<&S::Remain>("Remain");
        c.Method<&S::Begin>("Begin");
        c.Method<&S::Rollback>("Rollback");
        c.Method<&S::Commit>("Commit");
        c.Method<static_cast<S* (S::*)(uint8_t)>(&S::WriteByte)>("WriteByte");
        c.Method<static_cast<S* (S::*)(int8_t)>(&S::WriteByte)>("WriteByte");
        c.Method<&S::WriteBool>("WriteBool");
        c.Method<static_cast<S* (S::*)(int16_t)>(&S::WriteInt16)>("WriteInt16");
        c.Method<static_cast<S* (S::*)(uint16_t)>(&S::WriteInt16)>("WriteInt16");
        c.Method<static_cast<S* (S::*)(int32_t)>(&S::WriteInt32)>("WriteInt32");
        c.Method<static_cast<S* (S::*)(uint32_t)>(&S::WriteInt32)>("WriteInt32");
        c.Method<static_cast<S* (S::*)(int64_t)>(&S::WriteInt64)>("WriteInt64");
        c.Method<static_cast<S* (S::*)(uint64_t)>(&S::WriteInt64)>("WriteInt64");
        c.Method<&S::WriteFloat>("WriteFloat");
        c.Method<&S::WriteDouble>("WriteDouble");
        c.Method<&S::WriteCompactUInt>("WriteCompactUInt");
        c.Method<&S::WriteCompactSInt>("WriteCompactSInt");
        // The overloads share one managed name and differ in their parameters, so each cast must
        // match a declared signature exactly.
        c.Method<static_cast<S* (S::*)(Octets*)>(&S::Marshal)>("Marshal");
        c.Method<static_cast<S* (S::*)(ByteArray*)>(&S::Marshal)>("Marshal");
        c.Method<static_cast<S* (S::*)(tressel::String*)>(&S::Marshal)>("Marshal");
        c.Method<static_cast<S* (S::*)(tressel::String*, tressel::String*)>(&S::Marshal)>("Marshal");
        c.Method<static_cast<S* (S::*)(tressel::Object*)>(&S::Marshal)>("Marshal");
        c.Method<static_cast<S* (S::*)(ByteArray*)>(&S::Push)>("Push");
        c.Method<static_cast<S* (S::*)(ByteArray*, int32_t)>(&S::Push)>("Push");
        c.Method<&S::ReadByte>("ReadByte");
        c.Method<&S::ReadSByte>("ReadSByte");
        c.Method<&S::ReadBool>("ReadBool");
        c.Method<&S::ReadInt16>("ReadInt16");
        c.Method<&S::ReadShort>("ReadShort");
        c.Method<&S::ReadInt32>("ReadInt32");
        c.Method<&S::ReadUInt32>("ReadUInt32");
        c.Method<&S::ReadInt64>("ReadInt64");
        c.Method<&S::ReadFloat>("ReadFloat");
        c.Method<&S::ReadDouble>("ReadDouble");
        c.Method<&S::ReadCompactUInt>("ReadCompactUInt");
        c.Method<&S::ReadCompactSInt>("ReadCompactSInt");
        c.Method<&S::ReadOctets>("ReadOctets");
        c.Method<&S::ReadBytes>("ReadBytes");
        c.Method<&S::ReadOctetsInto>("ReadOctetsInto");
        c.Method<&S::ReadRaw>("ReadRaw");
        c.Method<static_cast<tressel::String* (S::*)()>(&S::ReadString)>("ReadString");
        c.Method<static_cast<tressel::String* (S::*)(tressel::String*)>(&S::ReadString)>("ReadString");
        c.Method<&S::Unmarshal>("Unmarshal");
    });
} // namespace
} // namespace Game::QNET::Common
