#include "Runtime/Network/NetworkRPC.h"

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Memory/BlockArena.h"
#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptTypes.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// Script method names seen before a network manager existed.
std::set<std::string>& ScriptRPCNames()
{
    static std::set<std::string> names;
    return names;
}

void RPCReportError(const char* text)
{
    ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
}

// Errors of the delivery to scripts follow the network manager's debug level, as its own errors do.
void RPCDeliveryError(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkError(nullptr, "%s", text.c_str());
    else
        RPCReportError(text.c_str());
}

int ReadRPCMode(netkit::BitStream& stream, bool& ok)
{
    int mode = 0;
    for (int n = 0; n < 3; ++n)
    {
        bool bit = false;
        ok = stream.ReadBit(bit) && ok;
        mode = (mode << 1) | (bit ? 1 : 0);
    }
    return mode;
}

void WriteRPCMode(netkit::BitStream& stream, int mode)
{
    for (int n = 2; n >= 0; --n)
        stream.WriteBit(((mode >> n) & 1) != 0);
}

// The parameter kinds a call can carry.
enum RPCParameterKind
{
    kRPCParamUnsupported,
    kRPCParamBool,
    kRPCParamByte,
    kRPCParamInt,
    kRPCParamFloat,
    kRPCParamString,
    kRPCParamPlayer,
    kRPCParamViewID,
    kRPCParamVector3,
    kRPCParamQuaternion,
    kRPCParamMessageInfo,
};

RPCParameterKind RPCKindOfClass(ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    if (klass == nullptr)
        return kRPCParamUnsupported;
    if (klass == common.boolean)
        return kRPCParamBool;
    if (klass == common.byteClass)
        return kRPCParamByte;
    if (klass == common.int32)
        return kRPCParamInt;
    if (klass == common.floatSingle)
        return kRPCParamFloat;
    if (klass == common.systemString)
        return kRPCParamString;
    if (klass == common.networkPlayer)
        return kRPCParamPlayer;
    if (klass == common.networkViewID)
        return kRPCParamViewID;
    if (klass == common.vector3)
        return kRPCParamVector3;
    if (klass == common.quaternion)
        return kRPCParamQuaternion;
    if (klass == common.networkMessageInfo)
        return kRPCParamMessageInfo;
    return kRPCParamUnsupported;
}

// Bytes of one array item as it travels; 0 for kinds arrays cannot hold. String arrays are
// refused: their items are references and cannot be copied from the wire.
size_t RPCArrayItemSize(RPCParameterKind kind)
{
    switch (kind)
    {
    case kRPCParamBool:
    case kRPCParamByte:
        return 1;
    case kRPCParamInt:
    case kRPCParamFloat:
    case kRPCParamPlayer:
        return 4;
    case kRPCParamViewID:
    case kRPCParamVector3:
        return 12;
    case kRPCParamQuaternion:
        return 16;
    default:
        return 0;
    }
}
}

const std::set<std::string>& RegisteredScriptRPCNames()
{
    return ScriptRPCNames();
}

void RegisterScriptRPC(const char* methodName)
{
    NetworkManager::RegisterRPCName(methodName);
}

void NetworkManager::RegisterRPCName(const char* name)
{
    if (name == nullptr || *name == 0)
        return;
    ScriptRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name, &NetworkManager::NetworkRPCHandler);
}

void NetworkManager::RegisterRPC(const std::string& name, netkit::RPCFunction function)
{
    m_RPC.Register(name, function, this);
}

void NetworkManager::NetworkRPCHandler(netkit::RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    const char* name = parameters->functionName;
    netkit::BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    stream.TruncateBits(parameters->numberOfBitsOfData);
    NetworkViewID viewID;
    bool ok = viewID.Read(stream);
    const int mode = ReadRPCMode(stream, ok);
    const netkit::SystemAddress sender = parameters->sender;
    manager.NetworkLogFull(nullptr, "Received RPC '%s'- mode %d - sender %s", name, mode & 3,
                           sender.ToString().c_str());
    if (ok && (mode & 3) == kRPCTarget)
    {
        bool hasTarget = false;
        if (stream.ReadBit(hasTarget) && hasTarget)
        {
            uint32_t target = 0;
            // A target read as 0 would relay the call to the wrong player: a cut-short target is refused.
            if (!stream.ReadUInt32(target))
            {
                manager.NetworkError(nullptr, "Couldn't relay RPC call '%s': its target is cut short", name);
                return;
            }
            netkit::BitStream forward;
            viewID.Write(forward);
            WriteRPCMode(forward, mode);
            forward.WriteBit(false);
            bool bit = false;
            while (stream.GetNumberOfUnreadBits() > 0 && stream.ReadBit(bit))
                forward.WriteBit(bit);
            manager.RelayRPCToTarget(name, forward.GetData(), forward.GetNumberOfBitsUsed(),
                                     static_cast<int>(target));
            return;
        }
    }
    NetworkView* view = ok ? manager.FindNetworkView(viewID) : nullptr;
    if (view == nullptr)
    {
        manager.NetworkError(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                             name, viewID.ToString().c_str());
        return;
    }
    if (!manager.IsReceivingEnabled(sender, view->GetGroup()))
    {
        manager.NetworkLog(nullptr, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    const uint64_t* timestamp = parameters->hasTimestamp ? &parameters->remoteTimestamp : nullptr;
    manager.RelayRPC(name, mode, viewID, view->GetGroup(), timestamp, sender, parameters->input,
                     parameters->numberOfBitsOfData);
    GameObject* gameObject = view->GetGameObject();
    if (gameObject == nullptr)
        return;
    InvokeRPC(*gameObject, name, stream, sender, viewID,
              static_cast<double>(parameters->remoteTimestamp) / 1000.0, view);
}

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, int group,
                              const uint64_t* timestamp, const netkit::SystemAddress& sender, const uint8_t* data,
                              size_t bits)
{
    NetworkLogFull(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        BroadcastRPC(name, data, bits, netkit::HIGH_PRIORITY, sender, timestamp, group);
    if (mode & kRPCBuffered)
    {
        const int player = GetPlayerIDForAddress(sender);
        // Unbounded, a hostile peer could make the server hold any amount of buffered calls.
        if (BufferedCountOf(player) >= kMaxBufferedRPCsPerPlayer)
            NetworkError(nullptr, "RPC '%s' of player %d was not buffered: the player has %d buffered calls already",
                         name, player, kMaxBufferedRPCsPerPlayer);
        else
            AddRPCToBuffer(name, player, viewID, group, data, bits);
    }
}

int NetworkManager::BufferedCountOf(int player) const
{
    int count = 0;
    for (const BufferedRPC& call : m_RPCBuffer)
        if (call.playerIndex == player)
            ++count;
    return count;
}

bool NetworkManager::SendRPCToPlayer(const PlayerEntry& row, const char* name, const uint8_t* data, size_t bits,
                                     netkit::PacketPriority priority, const uint64_t* timestamp)
{
    if (row.relayed)
        return netkit::RPCRegistry::CallThroughRelay(*m_Peer, name, data, bits, priority, netkit::RELIABLE_ORDERED, 0,
                                                     m_ProxyAddress, kNetMsgRelayToClient, row.address, timestamp);
    return netkit::RPCRegistry::Call(*m_Peer, name, data, bits, priority, netkit::RELIABLE_ORDERED, 0, row.address,
                                     false, timestamp);
}

void NetworkManager::BroadcastRPC(const char* name, const uint8_t* data, size_t bits, netkit::PacketPriority priority,
                                  const netkit::SystemAddress& excluded, const uint64_t* timestamp, int group)
{
    // Copied: a failed send may report through scripts.
    const std::vector<PlayerEntry> players = m_Players;
    for (const PlayerEntry& row : players)
    {
        if (row.address == excluded || row.leaving || !((row.sendGroups >> (static_cast<unsigned>(group) % 32)) & 1u))
            continue;
        if (!SendRPCToPlayer(row, name, data, bits, priority, timestamp))
            NetworkError(nullptr, row.relayed ? "Couldn't send RPC function '%s' through proxy\n"
                                              : "Couldn't send RPC function '%s'\n",
                         name);
    }
}

void NetworkManager::RelayRPCToTarget(const char* name, const uint8_t* data, size_t bits, int target)
{
    const PlayerEntry* found = nullptr;
    for (const PlayerEntry& row : m_Players)
        if (row.playerIndex == target)
        {
            found = &row;
            break;
        }
    if (found == nullptr)
    {
        NetworkError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name, target);
        return;
    }
    const uint64_t now = GetTimestamp();
    if (found->relayed)
        NetworkLogFull(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name,
                       found->address.ToString().c_str());
    if (!SendRPCToPlayer(*found, name, data, bits, netkit::HIGH_PRIORITY, &now))
        NetworkError(nullptr, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddRPCToBuffer(const char* name, int player, const NetworkViewID& viewID, int group,
                                    const uint8_t* data, size_t bits)
{
    BufferedRPC call;
    call.name = name;
    call.viewID = viewID;
    call.playerIndex = player;
    call.group = group;
    call.bits = bits;
    if (data != nullptr)
        call.data.assign(data, data + (bits + 7) / 8);
    m_RPCBuffer.push_back(std::move(call));
    NetworkLog(nullptr, "Added RPC '%s' to buffer.", name);
}

void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        m_Stream.Reset();
        m_Stream.WriteUInt8(kNetMsgRemoveRPCs);
        m_Stream.WriteInt32(player);
        viewID.Write(m_Stream);
        m_Stream.WriteUInt32(groupMask);
        if (SendStream(m_ServerAddress))
            NetworkLog(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        const bool groupMatches = ((groupMask >> (static_cast<unsigned>(it->group) % 32)) & 1u) != 0;
        if (groupMatches && (viewID.IsUnassigned() || it->viewID == viewID) &&
            (player == -1 || it->playerIndex == player))
        {
            NetworkLog(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                       it->name.c_str(), it->viewID.ToString().c_str(), it->playerIndex, it->group);
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    NetworkLog(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::SendBufferedRPCs(const PlayerEntry& row)
{
    for (const BufferedRPC& call : m_RPCBuffer)
    {
        const uint64_t now = GetTimestamp();
        if (!SendRPCToPlayer(row, call.name.c_str(), call.data.data(), call.bits, netkit::HIGH_PRIORITY, &now))
            RPCReportError(row.relayed ? "Couldn't send buffered RPCs to proxied client"
                                       : "Couldn't send buffered RPCs to client");
    }
}

bool InvokeRPC(GameObject& gameObject, const char* name, netkit::BitStream& stream,
               const netkit::SystemAddress& sender, const NetworkViewID& viewID, double timestamp, NetworkView* view)
{
    const size_t start = stream.GetReadOffset();
    bool found = false;
    for (int n = 0; n < gameObject.GetComponentCount(); ++n)
    {
        Component* component = gameObject.GetComponentAtIndex(n);
        if (component == nullptr || component->GetClassID() != MovraBehaviour::kClassId)
            continue;
        ScriptingMethodHandle method;
        const int result = FindRPCMethod(*component, name, method);
        if (result == -1)
            return false;
        if (result == 0)
            continue;
        found = true;
        stream.SetReadOffset(start);
        if (UnpackAndInvokeRPCMethod(static_cast<MovraBehaviour&>(*component), method, stream, sender, viewID,
                                     timestamp, view))
            return true;
    }
    if (!found)
        RPCDeliveryError(FormatString("RPC call failed because the function '%s' does not exist in any script attached "
                                      "to'%s'",
                                      name, gameObject.GetName()));
    return false;
}

int FindRPCMethod(Component& component, const char* name, ScriptingMethodHandle& method)
{
    method = ScriptingMethodHandle();
    if (!component.IsScriptComponent())
    {
        RPCDeliveryError("RPC call failed because the observed object is not a script.");
        return -1;
    }
    MovraBehaviour& script = static_cast<MovraBehaviour&>(component);
    ScriptingClassPtr klass = script.GetScriptClass();
    if (klass != nullptr)
        method = ScriptApi::FindMethod(klass, name, -1, ScriptApi::kMethodInstanceOnly);
    if (method)
    {
        ScriptingManager* manager = GetScriptingManager();
        ScriptingClassPtr attribute = manager ? manager->GetCommonClasses().rpc : nullptr;
        if (attribute != nullptr && ScriptApi::MethodHasAttribute(method.method, attribute))
            return 1;
        RPCDeliveryError(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                      "attribute. You need to add the RPC attribute in front of the function "
                                      "declaration",
                                      name, ScriptApi::ClassName(klass)));
        return -1;
    }
    if (script.GetInstance() != nullptr)
        return 0;
    RPCDeliveryError(
        FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
    return -1;
}

bool UnpackAndInvokeRPCMethod(MovraBehaviour& script, ScriptingMethodHandle method, netkit::BitStream& stream,
                              const netkit::SystemAddress& sender, const NetworkViewID& viewID, double timestamp,
                              NetworkView* view)
{
    NetworkManager* network = GetNetworkManagerPtr();
    ScriptingManager* scripting = GetScriptingManager();
    if (scripting == nullptr || !method)
        return false;
    const CommonScriptingClasses& common = scripting->GetCommonClasses();
    const int count = ScriptApi::MethodParamCount(method.method);
    BlockArena arena(1024, MEMORY_LABEL_TEMP_THREAD);
    ScriptingArguments arguments;
    StateDeltaPacker packer(stream, true);
    MovraEngine::NetworkMessageInfo info{};
    bool matches = count <= ScriptingArguments::kMaxArguments;
    bool decoded = true;
    for (int n = 0; n < count && matches; ++n)
    {
        ScriptingTypePtr type = ScriptApi::MethodParamType(method.method, n);
        ScriptingClassPtr klass = type ? ScriptApi::ClassFromType(type) : nullptr;
        const RPCParameterKind kind = RPCKindOfClass(klass, common);
        switch (kind)
        {
        case kRPCParamBool:
        {
            uint8_t* value = static_cast<uint8_t*>(arena.Allocate(1, 4));
            *value = 0;
            packer.SerializeBool(*value);
            arguments.AddStruct(value);
            break;
        }
        case kRPCParamInt:
        case kRPCParamPlayer:
        {
            int32_t* value = static_cast<int32_t*>(arena.Allocate(4, 4));
            *value = 0;
            packer.SerializeInt(*value);
            arguments.AddStruct(value);
            break;
        }
        case kRPCParamFloat:
        {
            float* value = static_cast<float*>(arena.Allocate(4, 4));
            *value = 0;
            packer.SerializeFloat(*value, 0.0f);
            arguments.AddStruct(value);
            break;
        }
        case kRPCParamViewID:
        {
            NetworkViewID* value = new (arena.Allocate(sizeof(NetworkViewID), 4)) NetworkViewID();
            packer.SerializeViewID(*value);
            arguments.AddStruct(value);
            break;
        }
        case kRPCParamVector3:
        {
            Vector3f* value = new (arena.Allocate(sizeof(Vector3f), 4)) Vector3f(0, 0, 0);
            packer.SerializeVector3(*value, 0.0f);
            arguments.AddStruct(value);
            break;
        }
        case kRPCParamQuaternion:
        {
            Quaternionf* value = new (arena.Allocate(sizeof(Quaternionf), 4)) Quaternionf(0, 0, 0, 1);
            packer.SerializeQuaternion(*value, 0.0f);
            arguments.AddStruct(value);
            break;
        }
        case kRPCParamString:
        {
            std::string text;
            decoded = netkit::StringCompressor::DecodeString(text, netkit::StringCompressor::kMaxCharacters,
                                                             packer.GetStream()) &&
                      decoded;
            arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(
                ScriptApi::NewStringWithLength(text.data(), text.size())));
            break;
        }
        case kRPCParamMessageInfo:
            info.m_TimeStamp = timestamp;
            info.m_Sender.index = network ? network->GetPlayerIDForAddress(sender) : -1;
            std::memcpy(&info.m_ViewID, &viewID, sizeof(info.m_ViewID));
            arguments.AddStruct(&info);
            break;
        default:
        {
            // A one-dimensional array of a value kind: its count, then its items raw.
            ScriptingTypePtr itemType = klass ? ScriptApi::ElementType(klass) : nullptr;
            ScriptingClassPtr itemClass = itemType ? ScriptApi::ClassFromType(itemType) : nullptr;
            const size_t itemSize =
                itemClass && ScriptApi::ArrayClass(itemClass, 1) == klass ? RPCArrayItemSize(RPCKindOfClass(itemClass, common)) : 0;
            if (itemSize == 0)
            {
                matches = false;
                break;
            }
            int32_t length = 0;
            packer.SerializeInt(length);
            // The count comes from the sender: it must fit the bits that are left.
            if (!packer.NoErrors() || length < 0 ||
                static_cast<uint64_t>(length) * itemSize * 8 > stream.GetNumberOfUnreadBits())
            {
                decoded = false;
                break;
            }
            ScriptingArrayPtr array = ScriptApi::NewArray(itemClass, length);
            if (length > 0)
                stream.ReadBytes(ScriptApi::ArrayElementAddress(array, 0, static_cast<int>(itemSize)),
                                 static_cast<size_t>(length) * itemSize);
            arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
            break;
        }
        }
        if (!decoded)
            break;
    }
    ScriptingClassPtr klass = script.GetScriptClass();
    if (!matches || !decoded || !packer.NoErrors() || arguments.Count() != count)
    {
        const char* text = "Failed to invoke arriving RPC method because the parameters didn't match the function "
                           "declaration. '%s' of '%s'.";
        if (network)
            network->NetworkError(view, text, ScriptApi::MethodName(method.method),
                                  klass ? ScriptApi::ClassName(klass) : "");
        return false;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptApi::InvokeMethod(method, script.GetInstance(), &arguments, &exception, false);
    if (exception != nullptr)
    {
        LogScriptingException(exception, script.GetInstanceID(), nullptr);
        return false;
    }
    if (result != nullptr)
        script.InvokeCoroutineMethod(method, result);
    return true;
}
