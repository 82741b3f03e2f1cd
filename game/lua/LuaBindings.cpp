// The binding classes of this library, one line per exposed member: the engine's device
// class, the protocol client's octets, streams and protocols, the byte handle and the
// binary reader and writer.
#include "game/lua/BinaryStreams.h"
#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaEngineStandIns.h"
#include "game/net/Protocol.h"

namespace Game::LuaBindings
{
namespace
{
using Game::QNET::NetProtocol;
using Game::QNET::Protocol;
using Game::QNET::Common::Octets;
using Game::QNET::Common::OctetsStream;
using QNET::ByteArray;

// OctetsStream.Marshal: a Lua string marshals as text, anything else as octets.
int MarshalAny(lua_State* L)
{
    OctetsStream* self = LuaBind::Receiver<OctetsStream>(L);
    OctetsStream* result = ::lua_type(L, 2) == LUA_TSTRING
                               ? self->Marshal(LuaBind::Arg<tressel::String*>::Read(L, 2))
                               : self->Marshal(LuaBind::Arg<Octets*>::Read(L, 2));
    return LuaBind::Result<OctetsStream*>::Push(L, result);
}

// ByteArrayHandle.New: from a Lua string, a handle or a byte array.
int NewByteArrayHandle(lua_State* L)
{
    LuaByteArray* bytes = LuaBind::Arg<LuaByteArray*>::Read(L, 1);
    return LuaBind::Result<ByteArrayHandle*>::Push(L, ByteArrayHandle::New(bytes));
}

} // namespace

void AddEngineBindings()
{
    using EngineStandIn::iPhone;
    LuaClass<void>("iPhone")
        .Static<&iPhone::get_generation>("get_generation")
        .Static<&iPhone::get_vendorIdentifier>("get_vendorIdentifier")
        .Static<&iPhone::get_advertisingIdentifier>("get_advertisingIdentifier")
        .Static<&iPhone::get_advertisingTrackingEnabled>("get_advertisingTrackingEnabled")
        .Static<&iPhone::SetNoBackupFlag>("SetNoBackupFlag")
        .Static<&iPhone::ResetNoBackupFlag>("ResetNoBackupFlag")
        .Release()
        .Commit();
}

void AddNetBindings()
{
    LuaClass<Octets>("Octets")
        .Overloaded<static_cast<Octets* (*)()>(&Octets::New), static_cast<Octets* (*)(int32_t)>(&Octets::New)>("New")
        .Method<&Octets::get_size>("get_size")
        .Method<&Octets::get_capacity>("get_capacity")
        .Method<&Octets::get_buffer>("get_buffer")
        .Method<&Octets::ToArray>("ToArray")
        .Method<&Octets::Reserve>("Reserve")
        .Method<&Octets::Resize>("Resize")
        .Method<&Octets::Clear>("Clear")
        .Method<&Octets::Swap>("Swap")
        .Method<&Octets::PushByte>("PushByte")
        .Method<static_cast<Octets* (Octets::*)(int32_t, Octets*)>(&Octets::Insert)>("Insert")
        .Method<&Octets::Erase>("Erase")
        .Method<static_cast<Octets* (Octets::*)(Octets*)>(&Octets::Replace)>("Replace")
        .Method<&Octets::GetByte>("GetByte")
        .Method<&Octets::SetByte>("SetByte")
        .Method<&Octets::Clone>("Clone")
        .Method<static_cast<tressel::String* (Octets::*)()>(&Octets::GetString)>("GetString")
        .Method<&Octets::GetUnicodeString>("GetUnicodeString")
        .Method<&Octets::SetString>("SetString")
        .Method<&Octets::SetUnicodeString>("SetUnicodeString")
        .Method<static_cast<int32_t (Octets::*)(Octets*)>(&Octets::CompareTo)>("CompareTo")
        .Method<&Octets::Equals>("Equals")
        .Method<&Octets::GetHashCode>("GetHashCode")
        .Release()
        .Commit();

    LuaClass<OctetsStream>("OctetsStream")
        .Base("Octets")
        .Overloaded<static_cast<OctetsStream* (*)()>(&OctetsStream::New),
                    static_cast<OctetsStream* (*)(Octets*)>(&OctetsStream::New)>("New")
        .Method<&OctetsStream::get_position>("get_position")
        .Method<&OctetsStream::set_position>("set_position")
        .Method<&OctetsStream::Eos>("Eos")
        .Method<&OctetsStream::Remain>("Remain")
        .Method<&OctetsStream::Begin>("Begin")
        .Method<&OctetsStream::Rollback>("Rollback")
        .Method<&OctetsStream::Commit>("Commit")
        .Method<static_cast<OctetsStream* (OctetsStream::*)(uint8_t)>(&OctetsStream::WriteByte)>("WriteByte")
        .Method<&OctetsStream::WriteBool>("WriteBool")
        .Method<static_cast<OctetsStream* (OctetsStream::*)(int16_t)>(&OctetsStream::WriteInt16)>("WriteInt16")
        .Method<static_cast<OctetsStream* (OctetsStream::*)(int32_t)>(&OctetsStream::WriteInt32)>("WriteInt32")
        .Method<static_cast<OctetsStream* (OctetsStream::*)(int64_t)>(&OctetsStream::WriteInt64)>("WriteInt64")
        .Method<&OctetsStream::WriteFloat>("WriteFloat")
        .Method<&OctetsStream::WriteDouble>("WriteDouble")
        .Method<&OctetsStream::WriteCompactUInt>("WriteCompactUInt")
        .Method<&OctetsStream::WriteCompactSInt>("WriteCompactSInt")
        .Function("Marshal", &MarshalAny)
        .Method<&OctetsStream::ReadByte>("ReadByte")
        .Method<&OctetsStream::ReadSByte>("ReadSByte")
        .Method<&OctetsStream::ReadBool>("ReadBool")
        .Method<&OctetsStream::ReadInt16>("ReadInt16")
        .Method<&OctetsStream::ReadShort>("ReadShort")
        .Method<&OctetsStream::ReadInt32>("ReadInt32")
        .Method<&OctetsStream::ReadUInt32>("ReadUInt32")
        .Method<&OctetsStream::ReadInt64>("ReadInt64")
        .Method<&OctetsStream::ReadFloat>("ReadFloat")
        .Method<&OctetsStream::ReadDouble>("ReadDouble")
        .Method<&OctetsStream::ReadCompactUInt>("ReadCompactUInt")
        .Method<&OctetsStream::ReadCompactSInt>("ReadCompactSInt")
        .Method<&OctetsStream::ReadOctets>("ReadOctets")
        .Method<&OctetsStream::ReadBytes>("ReadBytes")
        .Method<static_cast<tressel::String* (OctetsStream::*)()>(&OctetsStream::ReadString)>("ReadString")
        .Release()
        .Commit();

    LuaClass<Protocol>("Protocol")
        .Method<&Protocol::GetType>("GetType")
        .Field<&Protocol::receiveTime>("receiveTime")
        .Field<&Protocol::priority>("priority")
        .Release()
        .Commit();

    LuaClass<NetProtocol>("NetProtocol")
        .Base("Protocol")
        .Overloaded<static_cast<NetProtocol* (*)(int32_t)>(&NetProtocol::New),
                    static_cast<NetProtocol* (*)(int32_t, OctetsStream*)>(&NetProtocol::New)>("New")
        .Method<&NetProtocol::get_payload>("get_payload")
        .Release()
        .Commit();
}

void AddGameBindings()
{
    LuaClass<BinaryReader>("BinaryReader")
        .Overloaded<static_cast<BinaryReader* (*)(LuaByteArray*)>(&BinaryReader::New),
                    static_cast<BinaryReader* (*)(LuaByteArray*, int32_t, int32_t)>(&BinaryReader::New)>("New")
        .Method<&BinaryReader::ReadBoolean>("ReadBoolean")
        .Method<&BinaryReader::ReadByte>("ReadByte")
        .Method<&BinaryReader::ReadSByte>("ReadSByte")
        .Method<&BinaryReader::ReadInt16>("ReadInt16")
        .Method<&BinaryReader::ReadUInt16>("ReadUInt16")
        .Method<&BinaryReader::ReadInt32>("ReadInt32")
        .Method<&BinaryReader::ReadUInt32>("ReadUInt32")
        .Method<&BinaryReader::ReadInt64>("ReadInt64")
        .Method<&BinaryReader::ReadUInt64>("ReadUInt64")
        .Method<&BinaryReader::ReadSingle>("ReadSingle")
        .Method<&BinaryReader::ReadDouble>("ReadDouble")
        .Method<&BinaryReader::ReadString>("ReadString")
        .Method<&BinaryReader::ReadBytes>("ReadBytes")
        .Method<&BinaryReader::get_Position>("get_Position")
        .Method<&BinaryReader::set_Position>("set_Position")
        .Method<&BinaryReader::get_Length>("get_Length")
        .Method<&BinaryReader::Close>("Close")
        .Release()
        .Commit();

    LuaClass<BinaryWriter>("BinaryWriter")
        .Static<&BinaryWriter::New>("New")
        .Method<&BinaryWriter::WriteBoolean>("WriteBoolean")
        .Method<&BinaryWriter::WriteByte>("WriteByte")
        .Method<&BinaryWriter::WriteSByte>("WriteSByte")
        .Method<&BinaryWriter::WriteInt16>("WriteInt16")
        .Method<&BinaryWriter::WriteUInt16>("WriteUInt16")
        .Method<&BinaryWriter::WriteInt32>("WriteInt32")
        .Method<&BinaryWriter::WriteUInt32>("WriteUInt32")
        .Method<&BinaryWriter::WriteInt64>("WriteInt64")
        .Method<&BinaryWriter::WriteUInt64>("WriteUInt64")
        .Method<&BinaryWriter::WriteSingle>("WriteSingle")
        .Method<&BinaryWriter::WriteDouble>("WriteDouble")
        .Method<&BinaryWriter::WriteString>("WriteString")
        .Method<&BinaryWriter::WriteBytes>("WriteBytes")
        .Method<&BinaryWriter::get_Position>("get_Position")
        .Method<&BinaryWriter::set_Position>("set_Position")
        .Method<&BinaryWriter::get_Length>("get_Length")
        .Method<&BinaryWriter::ToArray>("ToArray")
        .Method<&BinaryWriter::Flush>("Flush")
        .Method<&BinaryWriter::Close>("Close")
        .Release()
        .Commit();

    LuaClass<ByteArrayHandle>("ByteArrayHandle")
        .Function("New", &NewByteArrayHandle)
        .Method<&ByteArrayHandle::get_bytes>("get_bytes")
        .Method<&ByteArrayHandle::get_Length>("get_Length")
        .Release()
        .Commit();
}
} // namespace Game::LuaBindings
