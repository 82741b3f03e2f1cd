/*
 * Describes the network value types, the RPC attribute and BitStream to the managed run time, and
 * carries a script's Serialize calls over to the engine's state packer. The file-scope ClassDef
 * objects do the describing as they are constructed. A BitStream holds just the packer's address:
 * its properties and Serialize overloads go through Bound, which turns that address back into a
 * packer or raises. One Serialize serves both directions, because the packer itself knows whether
 * it reads or writes.
 */
#include "Runtime/Network/NetworkScriptTypes.h"

#include <cstring>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace MovraEngine
{
namespace
{
const char* const kNetworkEngineImage = "MovraEngine.dll";
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<RPC, tressel::Attribute> s_RPCAttribute(kNetworkEngineImage, "MovraEngine", "RPC",
                                                 [](ClassBuilder<RPC>& c) { c.Constructor<&RPC::Construct>(); },
                                                 tressel::kTypePublic | tressel::kTypeSealed);
// Sequential layout keeps the managed fields in declared order, so the managed and the C++ struct
// can stand for the same bytes. A field added or moved on one side needs the same change on the
// other, here and in the two structs below.
ClassDef<NetworkPlayer> s_NetworkPlayer(kNetworkEngineImage, "MovraEngine", "NetworkPlayer",
                                        [](ClassBuilder<NetworkPlayer>& c) {
    c.Field("index", &NetworkPlayer::index, tressel::kFieldPrivate);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);
ClassDef<NetworkViewID> s_NetworkViewID(kNetworkEngineImage, "MovraEngine", "NetworkViewID",
                                        [](ClassBuilder<NetworkViewID>& c) {
    c.Field("m_LevelPrefix", &NetworkViewID::m_LevelPrefix, tressel::kFieldPrivate);
    c.Field("m_ID", &NetworkViewID::m_ID, tressel::kFieldPrivate);
    c.Field("m_Type", &NetworkViewID::m_Type, tressel::kFieldPrivate);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);
ClassDef<NetworkMessageInfo> s_NetworkMessageInfo(kNetworkEngineImage, "MovraEngine", "NetworkMessageInfo",
                                                  [](ClassBuilder<NetworkMessageInfo>& c) {
    c.Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, tressel::kFieldPrivate);
    c.Field("m_Sender", &NetworkMessageInfo::m_Sender, tressel::kFieldPrivate);
    c.Field("m_ViewID", &NetworkMessageInfo::m_ViewID, tressel::kFieldPrivate);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);
ClassDef<BitStream> s_BitStream(kNetworkEngineImage, "MovraEngine", "BitStream", [](ClassBuilder<BitStream>& c) {
    c.Field("m_Ptr", &BitStream::m_Ptr, tressel::kFieldPrivate);
    c.Method<&BitStream::get_isReading>("get_isReading");
    c.Method<&BitStream::get_isWriting>("get_isWriting");
}, tressel::kTypePublic | tressel::kTypeSealed);

// NetworkView.cpp copies a native id into the message info with memcpy, which needs equal sizes.
// The check sees the size only: swapping two fields of the same width would still compile.
static_assert(sizeof(MovraEngine::NetworkViewID) == sizeof(::NetworkViewID));

StateDeltaPacker& Bound(const BitStream& stream)
{
    // PackScriptState sets the pointer before the script's call and zeroes it after, so a stream
    // kept in a script field ends here instead of reaching a packer that has left the stack.
    if (stream.m_Ptr == 0)
        tressel::RaiseException("System", "InvalidOperationException",
                                "A BitStream can only be used during the OnSerializeNetworkView call it was given to");
    return *reinterpret_cast<StateDeltaPacker*>(stream.m_Ptr);
}
}

bool BitStream::get_isReading() { return Bound(*this).IsReading(); }
bool BitStream::get_isWriting() { return !Bound(*this).IsReading(); }

void BitStream::Serialize(bool& value)
{
    uint8_t byte = value ? 1 : 0;
    Bound(*this).SerializeBool(byte);
    value = byte != 0;
}

void BitStream::Serialize(uint8_t& value) { Bound(*this).SerializeByte(value); }

void BitStream::Serialize(int16_t& value)
{
    // A short travels as a full int. Any int16_t survives the trip; a wider number from the stream
    // keeps its low 16 bits, so 70000 arrives as 4464.
    int32_t wide = value;
    Bound(*this).SerializeInt(wide);
    value = static_cast<int16_t>(wide);
}

void BitStream::Serialize(int32_t& value) { Bound(*this).SerializeInt(value); }
void BitStream::Serialize(float& value, float maxDelta) { Bound(*this).SerializeFloat(value, maxDelta); }

// The managed Vector3 and Quaternion are the engine's Vector3f and Quaternionf field for field,
// as the managed maths module asserts where it registers them: their bytes are copied whole.
void BitStream::Serialize(Vector3& value, float maxDelta)
{
    Vector3f native;
    // Vector3 is only forward declared in NetworkScriptTypes.h, so the size comes from the native
    // type.
    std::memcpy(static_cast<void*>(&native), &value, sizeof native);
    Bound(*this).SerializeVector3(native, maxDelta);
    std::memcpy(&value, &native, sizeof native);
}

void BitStream::Serialize(Quaternion& value, float maxDelta)
{
    Quaternionf native;
    std::memcpy(static_cast<void*>(&native), &value, sizeof native);
    Bound(*this).SerializeQuaternion(native, maxDelta);
    std::memcpy(&value, &native, sizeof native);
}

void BitStream::Serialize(NetworkPlayer& value) { Bound(*this).SerializeInt(value.index); }

void BitStream::Serialize(NetworkViewID& value)
{
    ::NetworkViewID native;
    native.m_LevelPrefix = value.m_LevelPrefix;
    native.m_ID = value.m_ID;
    native.m_Type = value.m_Type;
    Bound(*this).SerializeViewID(native);
    value.m_LevelPrefix = native.m_LevelPrefix;
    value.m_ID = native.m_ID;
    value.m_Type = native.m_Type;
}
}

namespace NetworkModule
{
// The empty body is enough: a reference to this function makes the linker take this object file
// from a static library, and the ClassDef objects come with it.
void RegisterScriptTypes() {}
}
