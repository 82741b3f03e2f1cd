/*
 * Keeps an observed component in step between peers. SendState sorts the players into those who
 * need a whole state and those who can take an update, PackState writes the message, and
 * UnpackState reads one and applies it. All three go through PackObserved, whose helpers serve
 * both directions because the packer either reads or writes the same fields in the same order.
 * Delta views depend on m_LastSentState here matching m_LastReceivedState at the other end, so a
 * player's first message must be an initial state and each base is replaced only after the state
 * built on it is packed or read.
 */
#include "Runtime/Network/NetworkView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptTypes.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

namespace
{
// Packs the local position, rotation and scale. The order of the three calls is the message
// format, and PackObserved repeats it for its trial read, so a change here must be made there as
// well.
void PackTransformState(Transform& transform, StateDeltaPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.SerializeVector3(position, 1e-5f);
    packer.SerializeQuaternion(rotation, 1e-4f);
    packer.SerializeVector3(scale, 1e-5f);
    // When writing, the work is done. When reading, one failed field leaves the transform wholly
    // untouched rather than half updated.
    if (!packer.IsReading() || !packer.NoErrors())
        return;
    float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                             rotation.w * rotation.w);
    // The negated test also catches a NaN length, which a plain less-than would let through. A
    // rotation too short to normalise becomes the identity; otherwise (0, 0, 0, 2) has length 2
    // and is set as (0, 0, 0, 1).
    if (!(length >= 1e-5f))
        rotation = Quaternionf::Identity();
    else
        rotation = Quaternionf(rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length);
    transform.SetLocalTRS(position, rotation, scale);
}

void WriteNetworkViewRelayHeader(netkit::BitStream& out, const PlayerEntry& player)
{
    out.WriteUInt8(kNetMsgRelayToClient);
    // The address is sent bitwise inverted, so the reader must invert it again: 0x0100007F goes
    // out as 0xFEFFFF80. The wrapped message follows directly after the port.
    uint32_t inverted = ~player.address.binaryAddress;
    out.WriteBytes(&inverted, 4);
    out.WriteUInt16(player.address.port);
}

// The observed kinds, tested in this order (derived classes included).
enum class ObservedKind
{
    kRigidbody,
    kTransform,
    kAnimation,
    kScript,
    kUnsupported
};

constexpr int kRigidbodyClassID = 54;
constexpr int kAnimationClassID = 111;
constexpr int kMovraBehaviourClassID = 114;

// The first match wins, so the order of the tests decides for a class that would satisfy more than
// one.
ObservedKind KindOf(const Component& observed)
{
    const int id = observed.GetClassID();
    if (IsDerivedFrom(id, kRigidbodyClassID))
        return ObservedKind::kRigidbody;
    if (IsDerivedFrom(id, Transform::kClassId))
        return ObservedKind::kTransform;
    if (IsDerivedFrom(id, kAnimationClassID))
        return ObservedKind::kAnimation;
    if (IsDerivedFrom(id, kMovraBehaviourClassID))
        return ObservedKind::kScript;
    return ObservedKind::kUnsupported;
}

// Position, rotation, velocity and angular velocity through the physics module; a read state is
// applied only when `apply` is set and every field arrived.
void PackRigidbodyState(Component& body, StateDeltaPacker& packer, bool apply)
{
    IPhysics* physics = GetPhysicsInterface();
    RigidbodyStateRecord state;
    // Without a physics module the four fields still pass through the packer, which keeps the
    // message's shape the same; a read state is then dropped below.
    if (!packer.IsReading() && physics != nullptr)
        physics->GetRigidbodyState(body, state);
    Quaternionf rotation(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]);
    packer.SerializeVector3(state.position, 1e-5f);
    packer.SerializeQuaternion(rotation, 1e-4f);
    packer.SerializeVector3(state.velocity, 1e-5f);
    packer.SerializeVector3(state.angularVelocity, 1e-5f);
    if (!apply || !packer.IsReading() || !packer.NoErrors() || physics == nullptr)
        return;
    // The packer works on a Quaternionf while the record holds four floats, so a read rotation has
    // to be copied back before the record is applied.
    state.rotation[0] = rotation.x;
    state.rotation[1] = rotation.y;
    state.rotation[2] = rotation.z;
    state.rotation[3] = rotation.w;
    physics->SetRigidbodyState(body, state);
}

// Each state's enabled flag, weight and time through the animation module; both peers use
// the count of their own component.
void PackAnimationState(Component& component, StateDeltaPacker& packer, bool apply)
{
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    if (provider == nullptr || !IsDerivedFrom(component.GetClassID(), kAnimationClassID))
        return;
    Component& animation = component;
    // A negative count would turn into a huge size in the cast below, so -1 is treated as 0 and
    // nothing is packed.
    const int count = std::max(provider->GetStateCount(animation), 0);
    std::vector<NetworkAnimationState> states(static_cast<size_t>(count), NetworkAnimationState{false, 0.0f, 0.0f});
    if (!packer.IsReading())
        provider->WriteStates(animation, states.data(), count);
    for (NetworkAnimationState& state : states)
    {
        uint8_t enabled = state.enabled ? 1 : 0;
        packer.SerializeBool(enabled);
        state.enabled = enabled != 0;
        // In a delta view a weight that moves from 0.5 to 0.505 stays below the 0.01 step and is
        // not sent as a change.
        packer.SerializeFloat(state.weight, 0.01f);
        packer.SerializeFloat(state.time, 0.01f);
    }
    if (apply && packer.IsReading() && packer.NoErrors())
        provider->ReadStates(animation, states.data(), count);
}

// The script's OnSerializeNetworkView with a stream bound to the packer for the call. False
// when the script cannot take part (inactive object, no instance, no such method).
bool PackScriptState(MovraBehaviour& script, StateDeltaPacker& packer, const MovraEngine::NetworkMessageInfo& info)
{
    GameObject* gameObject = script.GetGameObject();
    MovraScriptCache* cache = script.GetScriptCache();
    if (gameObject == nullptr || !gameObject->IsActive() || script.GetInstance() == nullptr || cache == nullptr ||
        !cache->HasMethod(kSerializeNetView))
        return false;
    static ScriptingClassPtr streamClass = ScriptApi::FindClassInEngineAssembly("BitStream", true);
    if (streamClass == nullptr)
        return false;
    auto* stream = reinterpret_cast<MovraEngine::BitStream*>(ScriptApi::NewObject(streamClass));
    if (stream == nullptr)
        return false;
    // The stream points at a packer on the caller's stack, so the binding must not outlive the
    // invocation; it is undone right after the call, before the exception is looked at.
    stream->m_Ptr = reinterpret_cast<intptr_t>(&packer);
    const ScriptingMethodHandle& method = cache->Method(kSerializeNetView);
    ScriptingArguments arguments;
    arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(stream));
    // AddStruct takes a pointer, so the script gets this local copy, which has to live until
    // InvokeMethod returns; the caller's info stays const.
    MovraEngine::NetworkMessageInfo passed = info;
    // The script may declare the method with the stream alone or with the message info as a second
    // parameter; the argument count has to match its declaration.
    if (ScriptApi::MethodParamCount(method.method) == 2)
        arguments.AddStruct(&passed);
    ScriptingExceptionPtr exception = nullptr;
    ScriptApi::InvokeMethod(method, script.GetInstance(), &arguments, &exception, false);
    stream->m_Ptr = 0;
    // A script exception is logged and the call still counts as done: whatever the script
    // serialized before it threw stays in the message.
    if (exception != nullptr)
        LogScriptingException(exception, script.GetInstanceID(), nullptr);
    return true;
}

MovraEngine::NetworkMessageInfo MakeMessageInfo(double timestamp, int sender, const NetworkViewID& viewID)
{
    MovraEngine::NetworkMessageInfo info{};
    info.m_TimeStamp = timestamp;
    info.m_Sender.index = sender;
    // The managed and native ids share one layout; NetworkScriptTypes.cpp asserts that their sizes
    // agree.
    std::memcpy(&info.m_ViewID, &viewID, sizeof(info.m_ViewID));
    return info;
}

// Packs or reads the observed object's state by its kind; false for an unsupported kind.
bool PackObserved(Component& observed, StateDeltaPacker& packer, bool apply, const MovraEngine::NetworkMessageInfo& info)
{
    switch (KindOf(observed))
    {
    case ObservedKind::kRigidbody:
        PackRigidbodyState(observed, packer, apply);
        return true;
    case ObservedKind::kTransform:
        if (apply || !packer.IsReading())
            PackTransformState(static_cast<Transform&>(observed), packer);
        else
        {
            // A trial read: it takes the same three fields with the same thresholds as
            // PackTransformState, so the packer meets the same errors, but the values end in
            // locals and the transform is not touched.
            Vector3f position, scale;
            Quaternionf rotation;
            packer.SerializeVector3(position, 1e-5f);
            packer.SerializeQuaternion(rotation, 1e-4f);
            packer.SerializeVector3(scale, 1e-5f);
        }
        return true;
    case ObservedKind::kAnimation:
        PackAnimationState(observed, packer, apply);
        return true;
    case ObservedKind::kScript:
        // The apply flag cannot reach a script, whose method acts on what it reads at once.
        // UnpackState therefore skips the trial read for scripts.
        PackScriptState(static_cast<MovraBehaviour&>(observed), packer, info);
        return true;
    case ObservedKind::kUnsupported:
        break;
    }
    return false;
}
}

NetworkView::NetworkView(MemoryLabel label, int mode) : Behaviour(label, mode)
{
    // An IPv4 address of 0 stands for an owner that is not known; SetViewID and ClearInitialState
    // use the same mark.
    m_OwnerAddress.binaryAddress = 0;
    m_OwnerAddress.port = 0xFFFF;
}

NetworkView::~NetworkView()
{
    // The manager holds plain pointers to its views, so a view must take itself out before it
    // goes. The manager may already be gone, hence the test.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->UnregisterView(this);
}

void NetworkView::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // A view made without its defaults (added by name, then stored) still observes its transform.
    if (static_cast<Component*>(m_Observed) == nullptr)
        if (GameObject* owner = GetGameObject())
            m_Observed = GetTransformOf(owner);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    manager->AddRegisteredView(this);
    GameObject* gameObject = GetGameObject();
    // Scene ids are settled while the world is not playing; a playing world keeps the stored ones.
    if (!IsWorldPlaying() && gameObject && gameObject->IsActive())
        SetupSceneViewID();
    // Runs after SetupSceneViewID, which may replace the whole id and with it the prefix set here.
    if ((mode & 1) && m_ViewID.IsSceneID())
        m_ViewID.m_LevelPrefix = static_cast<uint32_t>(manager->GetLevelPrefix());
}

void NetworkView::SetupSceneViewID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    if (m_ViewID.IsUnassigned())
    {
        if (manager->GetDebugLevel() >= 1)
            manager->NetworkLog(this, "Allocating scene view ID to new object");
        m_ViewID = manager->AllocateSceneViewID();
    }
    else
        m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
}

void NetworkView::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    if (static_cast<Component*>(m_Observed) == nullptr)
        if (GameObject* gameObject = GetGameObject())
            m_Observed = GetTransformOf(gameObject);
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    // The synchronisation mode is read at the time of this call and decides which of the two lists
    // takes the view.
    if (m_StateSynchronization != kOff)
        manager->AddSynchronisedView(this);
    else
        manager->AddUnsynchronisedView(this);
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveEnabledView(this);
}

// Takes a new id and works out the owner's address from it. Without a manager only the id is
// stored, and the owner and scope stay as they were.
void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
    {
        m_ViewID = id;
        return;
    }
    // Logged before the assignment below, while the old id can still be printed.
    manager->NetworkLogFull(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                            m_ViewID.ToString().c_str(), id.ToString().c_str());
    // Three cases: an id this peer allocated is owned by its own address; a server looks the owner
    // up among its players; a client cannot tell who owns another peer's id and leaves the address
    // 0.
    if (manager->WasViewIDAllocatedByMe(id))
        m_OwnerAddress = manager->GetOwnAddress();
    else if (manager->IsServer())
        m_OwnerAddress = manager->GetPlayerAddress(manager->GetViewIDOwner(id));
    else
        m_OwnerAddress.binaryAddress = 0;
    // Only added entries become true, flags already set are kept: {false} with a count of 3
    // becomes {false, true, true}.
    m_Scope.resize(manager->GetScopeIndexCount(), true);
    m_ViewID = id;
}

// Tells whether a player is in scope. An index without an entry counts as in scope and is recorded
// as such, so the question can change m_Scope; a negative index is out of scope and records
// nothing.
bool NetworkView::CheckScope(int index)
{
    if (index < 0)
        return false;
    if (static_cast<size_t>(index) < m_Scope.size())
        return m_Scope[static_cast<size_t>(index)];
    SetScope(index, true);
    return true;
}

void NetworkView::SetScope(int index, bool in)
{
    if (index < 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    size_t at = static_cast<size_t>(index);
    // Noted before the resize, because afterwards a new index could not be told from an old one
    // when the log text is chosen.
    bool grown = at >= m_Scope.size();
    if (grown)
        m_Scope.resize(at + 1, false);
    m_Scope[at] = in;
    if (manager)
        manager->NetworkLog(this, grown ? "New scope index %d is now %s scope for %s"
                                        : "Scope index %d is now %s scope for %s",
                            index, in ? "in" : "out of", m_ViewID.ToString().c_str());
}

void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    size_t at = static_cast<size_t>(index);
    if (at < m_InitialStateSent.size())
    {
        m_InitialStateSent[at] = sent;
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkLog(this, "Initial state being sent to index %d", index);
        return;
    }
    // Marking an index past the end as not sent needs no entry, so the list does not grow for it.
    if (!sent)
        return;
    // Entries between the old end and the new index become false, so those players still get a
    // whole state: index 2 on an empty list gives {false, false, true}.
    m_InitialStateSent.resize(at + 1, false);
    m_InitialStateSent[at] = true;
}

// Forgets who has had an initial state, so SendState starts again with a whole state for each
// player, and forgets the owner's address.
void NetworkView::ClearInitialState()
{
    m_InitialStateSent.clear();
    m_OwnerAddress.binaryAddress = 0;
}

// Builds one message: a relay byte when a client goes through a proxy, then the timestamp id and
// time, the message id, the view id and the observed state. Answers whether the state differs from
// prevState. With newState null no base for a later delta is recorded.
bool NetworkView::PackState(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* prevState,
                            int32_t prevSize, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    stream.Reset();
    if (manager && manager->IsClient() && manager->IsUsingProxy())
        stream.WriteUInt8(kNetMsgRelayToServer);
    stream.WriteUInt8(netkit::ID_TIMESTAMP);
    stream.WriteUInt64(netkit::GetTimeMS());
    stream.WriteUInt8(messageID);
    m_ViewID.Write(stream);
    Component* observed = m_Observed;
    // The header is already in the stream at this point. The answer false holds an update back,
    // but SendState sends an initial message whatever the answer.
    if (!observed)
        return false;
    StateDeltaPacker packer(stream, prevState, prevSize, newState, false);
    // The time and sender of -1 tell a script that this info belongs to no received message.
    if (PackObserved(*observed, packer, true, MakeMessageInfo(-1.0, -1, m_ViewID)))
        return packer.HasChanged();
    if (manager)
        manager->NetworkError(this, "Network View synchronization error. The observed class is not supported as a "
                                    "synchronization type");
    return false;
}

void NetworkView::SendState(const netkit::SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    // This is a copy of the player list, and the two vectors below hold pointers into it. It must
    // stay alive and unchanged until the last deliver call.
    const std::vector<PlayerEntry> players = manager->GetPlayers();
    std::vector<const PlayerEntry*> updates;
    std::vector<const PlayerEntry*> initials;
    for (const PlayerEntry& player : players)
    {
        // With broadcast the target is the one address left out; without it the target is the only
        // one served. A client skips both this and the group test and sends to each player in its
        // list.
        bool recipient = manager->IsClient() ||
                         ((broadcast ? player.address != target : player.address == target) &&
                          manager->IsSendingEnabled(player.address, m_Group));
        if (!recipient || !CheckScope(player.initIndex))
            continue;
        if (GetInitialStateSent(player.initIndex))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            // Set before the message goes out; deliver takes it back if the send fails.
            SetInitialStateSent(player.initIndex, true);
        }
    }
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // A delta makes sense only on top of the state before it, so a lost or reordered one would
    // spoil those that follow. Whole states need no such guarantee, since the next replaces a lost
    // one.
    const netkit::PacketReliability reliability = delta ? netkit::RELIABLE_ORDERED : netkit::UNRELIABLE_SEQUENCED;
    // Sends one packed message to one player, directly or wrapped in a relay header and addressed
    // to the proxy. The same packed bytes serve all recipients, so nothing in the message may
    // depend on the player.
    auto deliver = [&](const netkit::BitStream& message, const PlayerEntry& player, netkit::PacketReliability how,
                       bool initial) {
        bool sent;
        if (player.relayed)
        {
            netkit::BitStream wrapped;
            WriteNetworkViewRelayHeader(wrapped, player);
            wrapped.WriteBytes(message.GetData(), message.GetNumberOfBytesUsed());
            const std::string destination = player.address.ToString();
            if (initial)
                manager->NetworkLogFull(this, "Sending initial state relay message through proxy, destination is %s",
                                        destination.c_str());
            else
                manager->NetworkLogFull(this, "Sending state update relay message through proxy, destination is %s",
                                        destination.c_str());
            sent = manager->GetPeer().Send(wrapped, netkit::HIGH_PRIORITY, how, 0, manager->GetProxyAddress(), false);
        }
        else
            sent = manager->GetPeer().Send(message, netkit::HIGH_PRIORITY, how, 0, player.address, false);
        if (!sent)
        {
            if (initial)
                manager->NetworkError(this, player.relayed ? "Failed to send relayed initial update"
                                                           : "Failed to send initial update");
            else
                manager->NetworkError(this, player.relayed ? "Failed to send relayed state update"
                                                           : "Failed to send state update");
            // The player lacks this state, so a delta on top of it would be garbage: the next
            // state it gets is whole again.
            SetInitialStateSent(player.initIndex, false);
        }
    };
    // Updates must be packed before the initial states: they are deltas against m_LastSentState,
    // which the initial branch replaces with a state these players have not received.
    if (!updates.empty())
    {
        netkit::BitStream stream;
        std::vector<uint8_t> next;
        next.reserve(m_LastSentState.size());
        bool changed = PackState(stream, delta ? &next : nullptr, delta ? m_LastSentState.data() : nullptr,
                                 static_cast<int32_t>(m_LastSentState.size()), kNetMsgStateUpdate);
        // When nothing changed, nothing is sent and the base stays, so small movements add up
        // against the last sent state until they pass the threshold.
        if (changed)
        {
            for (const PlayerEntry* player : updates)
                deliver(stream, *player, reliability, false);
            manager->NetworkLogFull(this, "Sending generic state update, broadcast %s, view ID '%s'\n",
                                    broadcast ? "on" : "off", m_ViewID.ToString().c_str());
            // The state just sent becomes the base of the next delta. In other modes next was
            // never filled, so the base stays empty.
            m_LastSentState.swap(next);
        }
    }
    if (!initials.empty())
    {
        netkit::BitStream stream;
        std::vector<uint8_t> next;
        // Packed without a base, so the state goes out whole, and PackState's answer is ignored: a
        // new player needs it even if nothing moved.
        PackState(stream, delta ? &next : nullptr, nullptr, 0, kNetMsgInitialState);
        for (const PlayerEntry* player : initials)
            deliver(stream, *player, netkit::RELIABLE_ORDERED, true);
        manager->NetworkLogFull(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                                broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        m_LastSentState.swap(next);
    }
}

// Reads one state message. For kinds other than scripts it goes through twice, first on trial and
// then for real, so that a bad message leaves the object, the delta base and the initial-state
// flag as they were.
void NetworkView::UnpackState(netkit::BitStream& stream, double timestamp, int sender, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // Without an initial state there is no base for a delta to build on. Views in other modes get
    // whole states and may start with an update.
    if (messageID == kNetMsgStateUpdate && delta && !m_HasReceivedInitialState)
    {
        if (manager)
            manager->NetworkError(this, "Received state update for view ID %s but no initial state has ever been "
                                        "sent. Ignoring message.\n",
                                  m_ViewID.ToString().c_str());
        return;
    }
    Component* observed = m_Observed;
    const ObservedKind kind = observed ? KindOf(*observed) : ObservedKind::kUnsupported;
    if (!observed || kind == ObservedKind::kUnsupported)
    {
        if (manager && !observed)
            manager->NetworkLog(this, "Receiving state for an object whose network view exists but the observed "
                                      "object no longer exists");
        else if (manager)
            manager->NetworkError(this, "Network View synchronization error. Received packet but the observed class "
                                        "is not supported as a synchronization type");
        // Nothing is read, but the message still counts: an initial state opens the view to
        // updates, and the base becomes the (empty) state read.
        if (messageID == kNetMsgInitialState)
            m_HasReceivedInitialState = 1;
        if (manager)
            manager->NetworkLogFull(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
        m_LastReceivedState.clear();
        return;
    }
    const MovraEngine::NetworkMessageInfo info = MakeMessageInfo(timestamp, sender, m_ViewID);
    const std::vector<uint8_t> noBase;
    // An initial state was packed without a base, so the trial read must not use the old one
    // either; the real read gets the same effect by clearing m_LastReceivedState.
    const std::vector<uint8_t>& base = messageID == kNetMsgInitialState ? noBase : m_LastReceivedState;
    std::vector<uint8_t> next;
    // Read into a copy first: applied, a cut-short message would set what its failed reads left
    // (zeros: a scale of 0, a null rotation) on the object and in the delta base, so it is dropped.
    // A script reads through its own method, which is not run twice.
    if (kind != ObservedKind::kScript)
    {
        // The trial read moves the copy's read position, while stream stays at the start of the
        // state for the second read.
        netkit::BitStream probe = stream;
        StateDeltaPacker check(probe, delta ? base.data() : nullptr, static_cast<int32_t>(base.size()),
                               delta ? &next : nullptr, true);
        PackObserved(*observed, check, false, info);
        if (!check.NoErrors())
        {
            if (manager)
                manager->NetworkError(this, "Dropped a short state message for view ID %s",
                                      m_ViewID.ToString().c_str());
            return;
        }
    }
    // The trial read filled next as well; the real read has to build it from nothing.
    next.clear();
    if (messageID == kNetMsgInitialState)
    {
        // Set only now, after the trial read: a cut-short initial message returns above and does
        // not open the view to deltas.
        m_HasReceivedInitialState = 1;
        m_LastReceivedState.clear();
    }
    // The packer holds a pointer into m_LastReceivedState, so the vector must not change until
    // PackObserved returns. That is why the new state is gathered in next and swapped in at the
    // end.
    StateDeltaPacker packer(stream, delta ? m_LastReceivedState.data() : nullptr,
                            static_cast<int32_t>(m_LastReceivedState.size()), delta ? &next : nullptr, true);
    PackObserved(*observed, packer, true, info);
    if (manager)
        manager->NetworkLogFull(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    m_LastReceivedState.swap(next);
}
