// Delivery of remote procedure calls to scripts: the script method found by name with the
// `RPC` attribute, its parameters decoded by their declared types from the call's bits, and
// the call run on the script's managed instance.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitPeer.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

class MovraBehaviour;
class NetworkView;

// RPCMode: the low two bits say who runs the call, 4 keeps it in the server's buffer.
enum RPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCTarget = 3,
    kRPCBuffered = 4,
};

// The scripting layer's remote-procedure-name hook.
void RegisterScriptRPC(const char* methodName);
// Every script method name the hook has reported.
const std::set<std::string>& RegisteredScriptRPCNames();

// Runs the call on the first script of the game object that has the method; false when none did.
bool InvokeRPC(GameObject& gameObject, const char* name, netkit::BitStream& stream,
               const netkit::SystemAddress& sender, const NetworkViewID& viewID, double timestamp, NetworkView* view);
// 1 with the method when the script has it with the attribute, 0 when it has no such method,
// -1 on a failure (reported).
int FindRPCMethod(Component& component, const char* name, ScriptingMethodHandle& method);
// Decodes the parameters and runs the method; false on a mismatch or a managed exception.
bool UnpackAndInvokeRPCMethod(MovraBehaviour& script, ScriptingMethodHandle method, netkit::BitStream& stream,
                              const netkit::SystemAddress& sender, const NetworkViewID& viewID, double timestamp,
                              NetworkView* view);
