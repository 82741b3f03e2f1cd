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
}

namespace NetworkModule
{
// Keeps the managed network types in the program; they register with the run time.
void RegisterScriptTypes();
}
