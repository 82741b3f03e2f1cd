/*
 * Keeps a circular linked list of behaviours that take GUI calls and runs passes over it through a
 * callback installed from outside. A pass walks a copy of the list and checks that a receiver is
 * still listed before calling it. Control-ID state per receiver sits in a map keyed by instance
 * ID, and BeginGUIState hands it to the global GUI state before the receiver's code runs.
 * EndGUIState must follow, so that the clip stack and the call depth return to where they were.
 */
#include "Runtime/IMGUI/GUIReceivers.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"

namespace
{
GUIReceiverCall g_Call = nullptr;
GUIReceiverLayoutFlag g_LayoutFlag = nullptr;
// Owner states of the receivers by instance ID (IDs are never reused), made on a
// receiver's first GUI call.
std::unordered_map<int, std::unique_ptr<GUIOwnerState>> g_OwnerStates;

BehaviourListNode& Head()
{
    static BehaviourListNode head = []
    {
        BehaviourListNode node;
        node.previous = node.next = nullptr;
        return node;
    }();
    // An empty list is a head linked to itself, so walks and insertions need no null test. The
    // links are made here, on the static object, because they must hold its final address.
    if (head.next == nullptr)
        head.previous = head.next = &head;
    return head;
}

// Receivers in list order; the pass works on this copy so that list changes made by a
// receiver do not disturb the walk.
std::vector<Behaviour*> Snapshot()
{
    std::vector<Behaviour*> receivers;
    BehaviourListNode& head = Head();
    for (BehaviourListNode* node = head.next; node != &head; node = node->next)
        receivers.push_back(node->owner);
    return receivers;
}

bool StillListed(Behaviour* receiver)
{
    // Only addresses are compared and the receiver is not dereferenced, so the question may be
    // asked about one that has gone since the copy was taken.
    BehaviourListNode& head = Head();
    for (BehaviourListNode* node = head.next; node != &head; node = node->next)
        if (node->owner == receiver)
            return true;
    return false;
}
} // namespace

void SetGUIReceiverCall(GUIReceiverCall call, GUIReceiverLayoutFlag layoutFlag)
{
    g_Call = call;
    g_LayoutFlag = layoutFlag;
}

void AddGUIReceiver(BehaviourListNode& node)
{
    BehaviourListNode& head = Head();
    node.RemoveFromList();
    // Linking in just before the head puts the node at the tail of the ring.
    node.next = &head;
    node.previous = head.previous;
    head.previous->next = &node;
    head.previous = &node;
}

int GetGUIReceiverCount()
{
    int count = 0;
    BehaviourListNode& head = Head();
    for (BehaviourListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

bool DoGUIPass()
{
    if (g_Call == nullptr)
        return false;
    const std::vector<Behaviour*> receivers = Snapshot();
    for (Behaviour* receiver : receivers)
    {
        if (!StillListed(receiver))
            continue;
        const int layout = g_LayoutFlag != nullptr && g_LayoutFlag(*receiver) ? 1 : 0;
        // A used event ends the pass, so receivers further down the list do not see it.
        if (g_Call(*receiver, layout, 0))
            return true;
    }
    return false;
}

int CurrentGUIEventType()
{
    const GUIState& state = GetGUIState();
    return state.currentEvent != nullptr ? static_cast<int>(state.currentEvent->type) : 0;
}

void SetCurrentGUIEventType(int type)
{
    GUIState& state = GetGUIState();
    if (state.currentEvent != nullptr)
        state.currentEvent->type = type;
}

GUIOwnerState& GetGUIOwnerStateOf(Behaviour& receiver)
{
    // An unknown ID inserts an empty pointer, filled just below. The reference returned stays good
    // while the map grows, until ForgetGUIOwnerStates.
    std::unique_ptr<GUIOwnerState>& owner = g_OwnerStates[receiver.GetInstanceID()];
    if (!owner)
        owner = std::make_unique<GUIOwnerState>();
    return *owner;
}

void ForgetGUIOwnerStates()
{
    // Not to be run inside a GUI call: the GUI state's currentOwner would point at freed memory.
    g_OwnerStates.clear();
}

void BeginGUIState(Behaviour& receiver)
{
    GUIState& state = GetGUIState();
    // The current event is dereferenced without a test, so it must be set by now.
    state.clipState.BeginOnGUI(*state.currentEvent);
    state.BeginOnGUI(GetGUIOwnerStateOf(receiver));
}

void EndGUIState(bool afterException)
{
    GUIState& state = GetGUIState();
    // An end without a begin changes nothing, which keeps the depth from going negative.
    if (state.guiCallDepth <= 0)
        return;
    state.EndOnGUI();
    // Code that raised may have left clips pushed: empty the stack rather than report
    // an imbalance it did not finish.
    if (afterException)
        state.clipState.Reset();
    else
        state.clipState.EndOnGUI(*state.currentEvent);
}

int GUIStateDepth()
{
    // Asking HasGUIState first avoids creating a state merely to read its depth.
    return HasGUIState() ? GetGUIState().guiCallDepth : 0;
}

std::vector<Behaviour*> GetGUIReceivers()
{
    return Snapshot();
}

bool IsGUIReceiverListed(Behaviour& receiver)
{
    return StillListed(&receiver);
}

bool CallGUIReceiver(Behaviour& receiver, int layout)
{
    return g_Call != nullptr && g_Call(receiver, layout, 0);
}

bool GUIReceiverUsesLayout(Behaviour& receiver)
{
    return g_LayoutFlag != nullptr && g_LayoutFlag(receiver);
}
