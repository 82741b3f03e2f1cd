#pragma once
// QNET.Common.OctetsStream: octets with a read position and a saved position for
// all-or-nothing reads; writes and reads every wire value (big-endian integers,
// compact lengths, length-prefixed bytes). QNET.Common.MarshalException is raised
// by every read that needs more bytes than remain.
#include <cstdint>

#include "game/net/Octets.h"

namespace Game::QNET::Common
{
struct OctetsStream;

// QNET.Common.MarshalException.
struct MarshalException : tressel::Exception
{
    [[noreturn]] static void Raise();
};

// QNET.Common.Marshal: what can write itself into a stream and read itself back.
// Implementers register methods "Marshal" and "Unmarshal" taking the stream.
struct Marshal : tressel::Object
{
    static OctetsStream* CallMarshal(tressel::Object* object, OctetsStream* stream);
    static OctetsStream* CallUnmarshal(tressel::Object* object, OctetsStream* stream);
};

struct OctetsStream : Octets
{
    int32_t pos;
    int32_t tranpos;

    static constexpr int32_t MaxSpare = 16384;

    void Ctor();
    void Ctor(int32_t capacity);
    void Ctor(Octets* octets);
    static OctetsStream* New();
    static OctetsStream* New(int32_t capacity);
    static OctetsStream* New(Octets* octets);
    // Takes over the octets' bytes without a copy; the octets is left with a fresh empty buffer.
    static OctetsStream* Wrap(Octets* octets);
    OctetsStream* Clone();

    int32_t get_position() { return pos; }
    void set_position(int32_t value) { pos = value; }
    bool Eos() { return pos == count; }
    int32_t Remain() { return count - pos; }
    OctetsStream* Begin();
    OctetsStream* Rollback();
    OctetsStream* Commit();

    OctetsStream* WriteByte(uint8_t b);
    OctetsStream* WriteByte(int8_t b);
    OctetsStream* WriteBool(bool b);
    OctetsStream* WriteInt16(int16_t v);
    OctetsStream* WriteInt16(uint16_t v);
    OctetsStream* WriteInt32(int32_t v);
    OctetsStream* WriteInt32(uint32_t v);
    OctetsStream* WriteInt64(int64_t v);
    OctetsStream* WriteInt64(uint64_t v);
    OctetsStream* WriteFloat(float v);
    OctetsStream* WriteDouble(double v);
    OctetsStream* WriteCompactUInt(uint32_t v);
    OctetsStream* WriteCompactSInt(int32_t v);
    OctetsStream* Marshal(Octets* o);
    OctetsStream* Marshal(ByteArray* bytes);
    OctetsStream* Marshal(tressel::String* text);
    OctetsStream* Marshal(tressel::String* text, tressel::String* encodingName);
    OctetsStream* Marshal(tressel::Object* marshallable);
    OctetsStream* Push(ByteArray* bytes);
    OctetsStream* Push(ByteArray* bytes, int32_t n);
    // Native form of Push.
    OctetsStream* PushRaw(const void* data, int32_t n);

    uint8_t ReadByte();
    int8_t ReadSByte();
    bool ReadBool();
    int32_t ReadInt16();
    int16_t ReadShort();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    float ReadFloat();
    double ReadDouble();
    uint32_t ReadCompactUInt();
    int32_t ReadCompactSInt();
    Octets* ReadOctets();
    ByteArray* ReadBytes();
    OctetsStream* ReadOctetsInto(Octets* target);
    OctetsStream* ReadRaw(Octets* target, int32_t n);
    tressel::String* ReadString();
    tressel::String* ReadString(tressel::String* encodingName);
    OctetsStream* Unmarshal(tressel::Object* marshallable);

private:
    uint8_t* Reserved(int32_t n);
    void Need(int32_t n);
    uint8_t* At() { return buffer->Items() + pos; }
};
} // namespace Game::QNET::Common
