// The binding classes of this library, one line per exposed member: the engine's device
// class, the protocol client's octets, streams, protocols and game session, the byte handle and the
// binary reader and writer.
#include "game/lua/BinaryStreams.h"
#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaEngineStandIns.h"
#include "game/lua/NetSessionBindings.h"
#include "game/net/IdKind.h"
#include "game/net/Protocol.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaInt64.h"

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
    // The type test uses lua_type rather than lua_isstring because the latter also accepts
    // numbers. Only a real string takes the text overload; a number, like nil or a userdata, goes
    // to the octets reader.
    OctetsStream* self = LuaBind::Receiver<OctetsStream>(L);
    OctetsStream* result = ::lua_type(L, 2) == LUA_TSTRING
                               ? self->Marshal(LuaBind::Arg<tressel::String*>::Read(L, 2))
                               : self->Marshal(LuaBind::Arg<Octets*>::Read(L, 2));
    return LuaBind::Result<OctetsStream*>::Push(L, result);
}

// The object of a userdata argument when it is octets, else null.
Octets* OctetsArgument(lua_State* L, int i)
{
    // Answers null for a string, a number, nil or a missing argument without trying to read it, so
    // ReplaceOctets can use this call as a test and then read the same slot in another way.
    if (::lua_type(L, i) != LUA_TUSERDATA)
        return nullptr;
    // ReadValue yields an object of any class and static_cast checks nothing, so the class test
    // has to come before the cast. A byte array or a handle fails it and gives null.
    tressel::Object* object = LuaMarshal::ReadValue(L, i);
    return object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<Octets>())
               ? static_cast<Octets*>(object)
               : nullptr;
}

// Octets.New: empty, with a capacity, or a copy of bytes (a Lua string, a handle or a byte array).
int NewOctets(lua_State* L)
{
    // An empty stack is tested first, since lua_type would report LUA_TNONE for slot 1 and the
    // call would end in the byte array branch. An explicit nil counts as an argument: New(nil) has
    // a top of 1 and does reach that branch.
    if (::lua_gettop(L) == 0)
        return LuaBind::Result<Octets*>::Push(L, Octets::New());
    // The Lua type alone decides between capacity and content. New(16) passes 16 as the capacity,
    // while New("16") is a string and copies its two characters as bytes.
    if (::lua_type(L, 1) == LUA_TNUMBER)
        return LuaBind::Result<Octets*>::Push(L, Octets::New(LuaBind::Arg<int32_t>::Read(L, 1)));
    return LuaBind::Result<Octets*>::Push(L, Octets::New(LuaBind::Arg<LuaByteArray*>::Read(L, 1)));
}

// Octets.Replace: the content becomes other octets' used bytes or a whole byte array (a Lua
// string, a handle or a byte array); answers the octets itself.
int ReplaceOctets(lua_State* L)
{
    Octets* self = LuaBind::Receiver<Octets>(L);
    // Octets must be tried before the byte array reading, because the two Replace overloads take
    // different extents: the used part of an octets, but the full length of an array.
    if (Octets* other = OctetsArgument(L, 2))
        self->Replace(other);
    else
        self->Replace(LuaBind::Arg<LuaByteArray*>::Read(L, 2));
    return LuaBind::Result<Octets*>::Push(L, self);
}

// 64-bit values cross to Lua as 8-byte strings in little-endian order: a number cannot hold them.
int WriteInt64String(lua_State* L)
{
    // The scripts' 8-byte string is turned back into an integer here, and the byte order inside
    // the stream is left to the WriteInt64 member. The result is pushed as a stream, so a script
    // can chain further writes.
    OctetsStream* self = LuaBind::Receiver<OctetsStream>(L);
    size_t length = 0;
    // lua_tolstring would turn a number into its decimal text, so a value that isn't a string is
    // left as null and refused below. The length comes from Lua because the bytes may include
    // zeros, which would end a C string early.
    const char* bytes = ::lua_type(L, 2) == LUA_TSTRING ? ::lua_tolstring(L, 2, &length) : nullptr;
    // The loop below reads bytes 0 to 7 with no check of its own, so it relies on this raise not
    // returning. A string of 7 or 9 bytes is refused just like nil.
    if (bytes == nullptr || length != 8)
        LuaMarshal::RaiseWithTraceback(L, "OctetsStream.WriteInt64: the value must be an 8-byte string");
    // Unsigned, so that the repeated left shifts are well defined even when the top bit gets set.
    uint64_t bits = 0;
    // Runs from the last byte to the first, so byte 0 ends up lowest whatever the host's byte
    // order. For the bytes 1, 2 and six zeros, bits stays 0 down to k = 2, becomes 2 at k = 1 and
    // 2 * 256 + 1 = 513 at k = 0. The uint8_t cast matters where char is signed: a byte of 0xFF
    // would otherwise widen to all ones and overwrite the bits already gathered.
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | uint8_t(bytes[k]);
    return LuaBind::Result<OctetsStream*>::Push(L, self->WriteInt64(bits));
}

// The reading side of WriteInt64String. The value goes through LuaInt64_Push instead of
// lua_pushnumber, as a double is exact only up to 2^53: 9007199254740993 would arrive as
// 9007199254740992.
int ReadInt64String(lua_State* L)
{
    OctetsStream* self = LuaBind::Receiver<OctetsStream>(L);
    // The cast keeps the bit pattern: -1 becomes sixteen hex digits of F, so the sign survives the
    // trip.
    LuaInt64_Push(L, uint64_t(self->ReadInt64()));
    return 1;
}

// ByteArrayHandle.New: from a Lua string, a handle or a byte array.
int NewByteArrayHandle(lua_State* L)
{
    // The same argument reader serves NewOctets and ReplaceOctets, so the three functions accept
    // the same forms of bytes.
    LuaByteArray* bytes = LuaBind::Arg<LuaByteArray*>::Read(L, 1);
    return LuaBind::Result<ByteArrayHandle*>::Push(L, ByteArrayHandle::New(bytes));
}

using MovraEngine::Color;
using MovraEngine::Quaternion;
using MovraEngine::Vector3;

// The value types' constructors and the forms scripts call with plain numbers.
Color NewColor(float r, float g, float b, float a) { return Color(r, g, b, a); }
// A constructor has no address and can't be a template argument, hence these small functions. This
// one leaves alpha to Color's three-number constructor; NewColor takes it from the script.
Color NewOpaqueColor(float r, float g, float b) { return Color(r, g, b); }
// The components arrive as int32_t, not uint8_t, so that values out of range can still be
// recognised and clamped here.
MovraEngine::Color32 NewColor32(int32_t r, int32_t g, int32_t b, int32_t a)
{
    // Clamps before narrowing: -5 gives 0, 128 stays 128 and 300 gives 255. The cast alone would
    // wrap 300 to 44.
    auto byte = [](int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return MovraEngine::Color32(byte(r), byte(g), byte(b), byte(a));
}
Color Color32ToColor(MovraEngine::Color32 c) { return MovraEngine::Color32::ToColor(c); }
MovraEngine::Color32 ColorToColor32(Color c) { return Color::ToColor32(c); }
Quaternion NewQuaternion(float x, float y, float z, float w) { return Quaternion(x, y, z, w); }
// Each Euler overload gets a function name of its own, so both can be listed in the class binding
// without a cast to pick one.
Quaternion EulerFromNumbers(float x, float y, float z) { return Quaternion::Euler(x, y, z); }
Quaternion EulerFromVector(Vector3 euler) { return Quaternion::Euler(euler); }
// The operands are passed on in the script's order. Quaternion products don't commute, so swapping
// a and b would give a different rotation.
Quaternion MultiplyRotations(Quaternion a, Quaternion b) { return Quaternion::Multiply(a, b); }
Vector3 RotateVector(Quaternion q, Vector3 v) { return Quaternion::RotateVector(q, v); }
} // namespace

// Each chain describes one class and ends in Commit. The string literals are the names that
// scripts call: a C++ member can be renamed freely as long as its string stays, while a changed
// string breaks the scripts using it.
void AddEngineBindings()
{
    using EngineStandIn::iPhone;
    // Bound over void because there is no instance: each entry is a Static, called without a
    // receiver.
    LuaClass<void>("iPhone")
        .Static<&iPhone::get_generation>("get_generation")
        .Static<&iPhone::get_vendorIdentifier>("get_vendorIdentifier")
        .Static<&iPhone::get_advertisingIdentifier>("get_advertisingIdentifier")
        .Static<&iPhone::get_advertisingTrackingEnabled>("get_advertisingTrackingEnabled")
        .Static<&iPhone::SetNoBackupFlag>("SetNoBackupFlag")
        .Static<&iPhone::ResetNoBackupFlag>("ResetNoBackupFlag")
        .Release()
        .Commit();
    // The engine's value types: boxed in the store, read through their getters, built by New.
        LuaClass<Color>("Color")
            .Overloaded<&NewOpaqueColor, &NewColor>("New")
            .Field<&Color::r>("r", true)
            .Field<&Color::g>("g", true)
            .Field<&Color::b>("b", true)
            .Field<&Color::a>("a", true)
            .Method<&Color::get_grayscale>("get_grayscale")
            .Static<&Color::Lerp>("Lerp")
            .Static<&Color::Equal>("op_Equality")
            .Static<&ColorToColor32>("ToColor32")
            .Static<&Color::get_white>("get_white")
            .Static<&Color::get_black>("get_black")
            .Static<&Color::get_red>("get_red")
            .Static<&Color::get_green>("get_green")
            .Static<&Color::get_blue>("get_blue")
            .Static<&Color::get_yellow>("get_yellow")
            .Static<&Color::get_magenta>("get_magenta")
            .Static<&Color::get_gray>("get_gray")
            .Static<&Color::get_clear>("get_clear")
            .Commit();
        // New goes through the clamping NewColor32, so a script may pass integers outside 0 to
        // 255.
        LuaClass<MovraEngine::Color32>("Color32")
            .Static<&NewColor32>("New")
            .Field<&MovraEngine::Color32::r>("r", true)
            .Field<&MovraEngine::Color32::g>("g", true)
            .Field<&MovraEngine::Color32::b>("b", true)
            .Field<&MovraEngine::Color32::a>("a", true)
            .Static<&Color32ToColor>("ToColor")
            .Commit();
        // The arguments of New are in the order x, y, z, w, with the scalar part last. Euler takes
        // one vector or three numbers, which the two listed functions tell apart by their
        // parameters.
        LuaClass<Quaternion>("Quaternion")
            .Static<&NewQuaternion>("New")
            .Field<&Quaternion::x>("x", true)
            .Field<&Quaternion::y>("y", true)
            .Field<&Quaternion::z>("z", true)
            .Field<&Quaternion::w>("w", true)
            .Method<&Quaternion::get_eulerAngles>("get_eulerAngles")
            .Overloaded<&EulerFromVector, &EulerFromNumbers>("Euler")
            .Static<&Quaternion::get_identity>("get_identity")
            .Static<&Quaternion::Angle>("Angle")
            .Static<&MultiplyRotations>("Multiply")
            .Static<&RotateVector>("RotateVector")
            .Commit();
        // No New and no field is bound here: through this class a script can read a box but
        // neither build nor alter one.
        LuaClass<MovraEngine::Bounds>("Bounds")
            .Method<&MovraEngine::Bounds::get_center>("get_center")
            .Method<&MovraEngine::Bounds::get_size>("get_size")
            .Method<&MovraEngine::Bounds::get_min>("get_min")
            .Method<&MovraEngine::Bounds::get_max>("get_max")
            .Commit();
}

// Base classes are committed before the classes that name them in Base. That name is a string, so
// it has to match the base's own LuaClass name exactly; the compiler won't notice a difference.
void AddNetBindings()
{
    // New and Replace are raw Lua functions, as they choose their path from the argument's type at
    // run time. Insert and CompareTo have several C++ overloads, and the static_cast fixes the
    // single one that scripts get.
    LuaClass<Octets>("Octets")
        .Function("New", &NewOctets)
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
        .Function("Replace", &ReplaceOctets)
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

    // The casts on the Write members pin the width that is written, so a script picks the width by
    // name and not by the value it passes. WriteInt64 and ReadInt64 are bound to the string
    // functions above, and must stay a pair so that both use the 8-byte form.
    LuaClass<OctetsStream>("OctetsStream")
        .Base("Octets")
        .Overloaded<static_cast<OctetsStream* (*)()>(&OctetsStream::New),
                    static_cast<OctetsStream* (*)(Octets*)>(&OctetsStream::New)>("New")
        .Static<&OctetsStream::Wrap>("Wrap")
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
        .Function("WriteInt64", &WriteInt64String)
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
        .Function("ReadInt64", &ReadInt64String)
        .Method<&OctetsStream::ReadFloat>("ReadFloat")
        .Method<&OctetsStream::ReadDouble>("ReadDouble")
        .Method<&OctetsStream::ReadCompactUInt>("ReadCompactUInt")
        .Method<&OctetsStream::ReadCompactSInt>("ReadCompactSInt")
        .Method<&OctetsStream::ReadOctets>("ReadOctets")
        .Method<&OctetsStream::ReadBytes>("ReadBytes")
        .Method<static_cast<tressel::String* (OctetsStream::*)()>(&OctetsStream::ReadString)>("ReadString")
        .Release()
        .Commit();

    // No New is bound, so a script can't create a plain Protocol through this class; it creates a
    // NetProtocol, whose binding names this one as its base.
    LuaClass<Protocol>("Protocol")
        .Method<&Protocol::GetType>("GetType")
        .Field<&Protocol::receiveTime>("receiveTime")
        .Field<&Protocol::priority>("priority")
        .Release()
        .Commit();

    // The two New forms differ in argument count: a number alone, or a number and a stream. The
    // casts are needed because New names more than one function.
    LuaClass<NetProtocol>("NetProtocol")
        .Base("Protocol")
        .Overloaded<static_cast<NetProtocol* (*)(int32_t)>(&NetProtocol::New),
                    static_cast<NetProtocol* (*)(int32_t, OctetsStream*)>(&NetProtocol::New)>("New")
        .Method<&NetProtocol::get_payload>("get_payload")
        .Release()
        .Commit();

    // The server's identifiers are numbers whose bit pattern is the identifier: the scripts ask
    // for their kind.
    LuaClass<Game::IdKind>("IdKind")
        .Static<&Game::IdKind::IsKind00>("IsKind00")
        .Static<&Game::IdKind::IsKind01>("IsKind01")
        .Static<&Game::IdKind::IsKind02>("IsKind02")
        .Static<&Game::IdKind::IsKind03>("IsKind03")
        .Static<&Game::IdKind::IsKind04>("IsKind04")
        .Static<&Game::IdKind::IsKind80>("IsKind80")
        .Commit();

    // Called last, once the octets, stream and protocol classes above are committed, so that a
    // single call to AddNetBindings covers the session classes too.
    AddNetSessionBindings();
}

void AddGameBindings()
{
    // The two New forms are told apart by argument count, one or three. ReadInt64 and ReadUInt64
    // are ordinary methods here, so their Lua form comes from the binder's result conversion and
    // not from ReadInt64String.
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

    // Each Write name has a Read of the same name in BinaryReader; change such a pair together, or
    // scripts can't read back what they wrote. New has one form and so needs no Overloaded.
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

    // New is a raw function that makes a fresh handle on each call, even when its argument is
    // already a handle.
    LuaClass<ByteArrayHandle>("ByteArrayHandle")
        .Function("New", &NewByteArrayHandle)
        .Method<&ByteArrayHandle::get_bytes>("get_bytes")
        .Method<&ByteArrayHandle::get_Length>("get_Length")
        .Release()
        .Commit();
}
} // namespace Game::LuaBindings
