// Network views of the description: "NetworkView" in a gameobject's components= list makes a
// networked object observing its transform; its scene view id is settled when the level loads.
#include "Runtime/Network/NetworkManager.h"

namespace
{
const bool kNetworkClassesRegistered = (NetworkModule::Register(), true);
}
