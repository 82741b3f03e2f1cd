// Network instantiation and destruction: the internal calls "__RPCNetworkInstantiate" and
// "__RPCNetworkDestroy", and the prefab index of the manager's settings.
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"

namespace
{
// An instantiation cannot carry more identifiers than its bits hold.
bool ReadInstantiateViewIDs(netkit::BitStream& stream, std::vector<NetworkViewID>& ids)
{
    int32_t count = 0;
    // Counts at least 8 bits for an identifier, so 80 unread bits allow a count of 10 at most. The
    // test stands before the resize, so a false count cannot demand a huge allocation.
    if (!stream.ReadInt32(count) || count < 0 || static_cast<uint64_t>(count) * 8 > stream.GetNumberOfUnreadBits())
        return false;
    ids.resize(static_cast<size_t>(count));
    // A failed read leaves the list partly filled, so callers must go by the return value and not
    // by the size.
    for (NetworkViewID& id : ids)
        if (!id.Read(stream))
            return false;
    return true;
}

// Hands out identifiers in a fixed order: the views of an object by component index, then each
// child's subtree in turn. The sender's list must follow the same order, or views would be paired
// with the wrong identifiers. The counters are references, so one running position serves the
// whole recursion.
void AssignViewIDsDepthFirst(Transform& transform, const NetworkViewID* ids, int count, int& next, int& missing)
{
    GameObject* gameObject = transform.GetGameObject();
    if (gameObject != nullptr)
        for (int n = 0; n < gameObject->GetComponentCount(); ++n)
        {
            Component* component = gameObject->GetComponentAtIndex(n);
            if (component == nullptr || component->GetClassID() != NetworkView::kClassId)
                continue;
            if (next < count)
                static_cast<NetworkView*>(component)->SetViewID(ids[next++]);
            else
                ++missing;
        }
    for (int c = 0; c < transform.GetChildCount(); ++c)
        if (Transform* child = transform.GetChild(c))
            AssignViewIDsDepthFirst(*child, ids, count, next, missing);
}

// Walks the hierarchy in the same order as the view assignment and calls kNetworkInstantiate on
// the scripts that have it. A script without an instance is reported and passed over, so one
// broken component does not silence the others.
void SendOnNetworkInstantiateTo(const NetworkManager& manager, Transform& transform, netkit::BitStream& empty,
                                double timestamp, const netkit::SystemAddress& sender)
{
    GameObject* gameObject = transform.GetGameObject();
    if (gameObject != nullptr)
        for (int n = 0; n < gameObject->GetComponentCount(); ++n)
        {
            Component* component = gameObject->GetComponentAtIndex(n);
            if (component == nullptr || !component->IsScriptComponent())
                continue;
            MovraBehaviour& script = static_cast<MovraBehaviour&>(*component);
            if (script.GetInstance() == nullptr)
            {
                manager.NetworkError(gameObject, "Network instantiated object, %s, has a missing script component attached",
                                     gameObject->GetName());
                continue;
            }
            MovraScriptCache* cache = script.GetScriptCache();
            if (cache == nullptr || !cache->HasMethod(kNetworkInstantiate))
                continue;
            // The same stream serves every call, so its read offset is put back afterwards and
            // each script starts from the same position.
            const size_t start = empty.GetReadOffset();
            UnpackAndInvokeRPCMethod(script, cache->Method(kNetworkInstantiate), empty, sender,
                                     NetworkViewID::GetUnassigned(), timestamp, nullptr);
            empty.SetReadOffset(start);
        }
    for (int c = 0; c < transform.GetChildCount(); ++c)
        if (Transform* child = transform.GetChild(c))
            SendOnNetworkInstantiateTo(manager, *child, empty, timestamp, sender);
}
}

// Runs in three steps: check the message, create the object here, then relay the message. The
// refusals come before the creation, so an ignored message is neither carried out nor passed on.
void NetworkManager::RPCNetworkInstantiate(netkit::RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    // The bit count is rounded up to whole bytes, then cut back: 9 bits take 2 bytes, and
    // truncating keeps the 7 padding bits from being read as data.
    netkit::BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    stream.TruncateBits(parameters->numberOfBitsOfData);
    const netkit::SystemAddress sender = parameters->sender;
    int32_t group = 0;
    // Read as zeros, a cut-short message would instantiate something the sender never named.
    if (!stream.ReadInt32(group))
    {
        manager.NetworkError(nullptr, "Network.Instantiate from %s is cut short", sender.ToString().c_str());
        return;
    }
    if (!manager.IsReceivingEnabled(sender, group))
    {
        manager.NetworkLog(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (manager.IsServer())
    {
        // A client may only name view ids of its own batches; anyone else's would take over
        // or forge their objects.
        netkit::BitStream check(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
        check.TruncateBits(parameters->numberOfBitsOfData);
        // Skips the group (32), the asset GUID (128), the component index (8), the position (96)
        // and the rotation (128), 392 bits in all. This must match the order and sizes read in
        // InstantiateFromNetwork; a field added there has to be added here, or the check would
        // examine the wrong bits.
        check.IgnoreBits(32 + 128 + 8 + 96 + 128);
        std::vector<NetworkViewID> ids;
        const int player = manager.GetPlayerIDForAddress(sender);
        // A list that cannot be read counts as not owned, while an empty list passes because it
        // claims nothing.
        bool own = ReadInstantiateViewIDs(check, ids);
        for (const NetworkViewID& id : ids)
            own = own && !id.IsSceneID() && manager.GetViewIDOwner(id) == player;
        if (!own)
        {
            manager.NetworkError(nullptr,
                                 "Network.Instantiate from %s names view ids that are not its own; it was ignored",
                                 sender.ToString().c_str());
            return;
        }
    }
    // The remote time is in milliseconds and scripts get seconds: 2500 becomes 2.5.
    const double timestamp = static_cast<double>(parameters->remoteTimestamp) / 1000.0;
    // The group has already been consumed above, and InstantiateFromNetwork reads the message from
    // its start.
    stream.ResetReadPointer();
    manager.InstantiateFromNetwork(stream, sender, timestamp);
    const uint64_t* sentAt = parameters->hasTimestamp ? &parameters->remoteTimestamp : nullptr;
    // The received bits are passed on as they came, so the next receiver parses the same layout.
    manager.RelayRPC(parameters->functionName, kRPCAll | kRPCBuffered, NetworkViewID::GetUnassigned(), group, sentAt,
                     sender, parameters->input, parameters->numberOfBitsOfData);
}

// Reads the whole message before acting on it, then finds the prefab, clones it, numbers its
// views, wakes it and informs its scripts. Null means no clone was made; a mismatch in the number
// of views is logged and the clone is kept.
Object* NetworkManager::InstantiateFromNetwork(netkit::BitStream& stream, const netkit::SystemAddress& sender,
                                               double timestamp)
{
    StateDeltaPacker packer(stream, true);
    int32_t group = 0;
    packer.SerializeInt(group);
    NetworkGUID guid;
    for (uint32_t& word : guid.data)
    {
        int32_t value = 0;
        packer.SerializeInt(value);
        // The cast keeps the bit pattern, so a word read as -1 becomes 0xFFFFFFFF.
        word = static_cast<uint32_t>(value);
    }
    uint8_t componentIndex = 0;
    packer.SerializeByte(componentIndex);
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    packer.SerializeVector3(position, 0.0f);
    packer.SerializeQuaternion(rotation, 0.0f);
    std::vector<NetworkViewID> ids;
    // Read as zeros, a cut-short message would place the object or number its views wrongly.
    if (!packer.NoErrors() || !ReadInstantiateViewIDs(stream, ids))
    {
        NetworkError(nullptr, "Network.Instantiate from %s is cut short", sender.ToString().c_str());
        return nullptr;
    }
    auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(nullptr,
                     "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // 255 stands for the game object itself; a smaller value selects the component whose clone is
    // returned.
    if (componentIndex != 255)
    {
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentAtIndex(componentIndex);
        if (source == nullptr)
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
    }
    TempRemapTable table;
    // Cloned without waking, because the views must have their identifiers before any awake code
    // can use them.
    Object* clone = InstantiateObjectNoAwake(*source, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    // The clone is of the same kind as its source, so for a component the game object is fetched
    // from it to reach the transform.
    GameObject* cloneObject = dynamic_cast<GameObject*>(clone);
    if (cloneObject == nullptr)
        if (Component* component = dynamic_cast<Component*>(clone))
            cloneObject = component->GetGameObject();
    Transform* root = cloneObject ? GetTransformOf(cloneObject) : nullptr;
    if (root != nullptr &&
        AssignViewIDsInHierarchy(*root, ids.data(), static_cast<int>(ids.size())) != 0)
        NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Order matters: identifiers first, then awake, then the network message, so scripts receive
    // that message on an object that is awake and numbered.
    AwakeClonedObjects(table);
    if (root != nullptr)
        SendOnNetworkInstantiate(*root, timestamp, sender);
    return clone;
}

// Returns 0 when the counts match, a positive number for identifiers left over and a negative one
// for views without any: 3 identifiers for 2 views give 1, and 2 for 3 views give -1.
int NetworkManager::AssignViewIDsInHierarchy(Transform& root, const NetworkViewID* ids, int count)
{
    int next = 0, missing = 0;
    AssignViewIDsDepthFirst(root, ids, count, next, missing);
    return missing > 0 ? -missing : count - next;
}

void NetworkManager::SendOnNetworkInstantiate(Transform& transform, double timestamp,
                                              const netkit::SystemAddress& sender)
{
    netkit::BitStream empty;
    SendOnNetworkInstantiateTo(*this, transform, empty, timestamp, sender);
}

// The sender's right to destroy is settled before the view is looked up, so a refused message
// changes nothing and is not relayed.
void NetworkManager::RPCNetworkDestroy(netkit::RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    netkit::BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    stream.TruncateBits(parameters->numberOfBitsOfData);
    const netkit::SystemAddress sender = parameters->sender;
    NetworkViewID viewID;
    // Read as zeros, a cut-short message would destroy whatever holds the zero id.
    if (!viewID.Read(stream))
    {
        manager.NetworkError(nullptr, "Network.Destroy from %s is cut short", sender.ToString().c_str());
        return;
    }
    manager.NetworkLogFull(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    // Only the view's owner may destroy it through the server; a client obeys only its server.
    if (manager.IsServer() ? manager.GetViewIDOwner(viewID) != manager.GetPlayerIDForAddress(sender)
                           : (manager.IsClient() && sender != manager.GetServerAddress() &&
                              sender != manager.GetProxyAddress()))
    {
        manager.NetworkError(nullptr, "Network.Destroy of view '%s' from %s, who does not own it, was ignored",
                             viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    int group = 0;
    if (NetworkView* view = manager.FindNetworkView(viewID))
    {
        // Read while the view is at hand, since the relay below needs the group after the object
        // has been handed over for destruction.
        group = view->GetGroup();
        if (GameObject* gameObject = view->GetGameObject())
            DestroyObjectDelayed(gameObject->GetInstanceID(), -1.0f);
    }
    else
    {
        manager.NetworkError(nullptr,
                             "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                             viewID.ToString().c_str());
    }
    // A server relays even when it could not find the view itself; the group is then still 0.
    if (manager.IsServer())
        manager.BroadcastRPC(parameters->functionName, parameters->input, parameters->numberOfBitsOfData,
                             netkit::HIGH_PRIORITY, sender, nullptr, group);
}

// Builds the reverse of m_AssetToPrefab, from prefab instance ID to asset GUID. It is a derived
// copy, so a change to the map calls for another rebuild. If two assets name the same prefab,
// emplace keeps the first one met.
void NetworkManager::RebuildPrefabIndex()
{
    m_PrefabIndex.clear();
    for (const auto& pair : m_AssetToPrefab)
        m_PrefabIndex.emplace(pair.second.GetInstanceID(), pair.first);
}

void NetworkManager::OnAfterLoad(int mode)
{
    (void)mode;
    // The index is built from the loaded map, so it can be filled only once loading is done.
    RebuildPrefabIndex();
}
