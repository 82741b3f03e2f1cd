// The managed types of the engine image that remote procedure calls hand to scripts: the
// `RPC` attribute that marks a method callable from the network, and the value types of
// players, view identifiers and message information.
#pragma once
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"

namespace MovraEngine
{
struct RPC : tressel::Attribute
{
    void Construct() {}
};

struct NetworkPlayer
{
    int32_t index;
};

// The same layout as the native identifier: level prefix, id, kind.
struct NetworkViewID
{
    uint32_t m_LevelPrefix;
    uint32_t m_ID;
    uint32_t m_Type;
};

struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;
};

struct Vector3;
struct Quaternion;

// What a script's OnSerializeNetworkView writes its state to or reads it from. It is bound to
// the view's state packer for that call only: kept and used later, it raises
// InvalidOperationException. Each value reads when the stream is reading, writes otherwise;
// floats travel only when they moved by at least maxDelta since the last state (delta views).
struct BitStream : tressel::Object
{
    intptr_t m_Ptr; // the packer, 0 outside the call

    bool get_isReading();
    bool get_isWriting();
    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta = 1e-5f);
    void Serialize(Vector3& value, float maxDelta = 1e-5f);
    void Serialize(Quaternion& value, float maxDelta = 1e-5f);
    void Serialize(NetworkPlayer& value);
    void Serialize(NetworkViewID& value);
};
}

namespace NetworkModule
{
// Keeps the managed network types in the program; they register with the run time.
void RegisterScriptTypes();
}
