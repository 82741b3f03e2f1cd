#include "Runtime/Network/NetworkScriptTypes.h"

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
}
}

namespace NetworkModule
{
void RegisterScriptTypes() {}
}
