#include "Runtime/IMGUI/GUIReceivers.h"

#include <vector>

namespace
{
GUIReceiverCall g_Call = nullptr;
GUIReceiverLayoutFlag g_LayoutFlag = nullptr;
int g_EventType = 0;
int g_StateDepth = 0;

BehaviourListNode& Head()
{
    static BehaviourListNode head = []
    {
        BehaviourListNode node;
        node.previous = node.next = nullptr;
        return node;
    }();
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
        if (g_Call(*receiver, layout, 0))
            return true;
    }
    return false;
}

int CurrentGUIEventType() { return g_EventType; }
void SetCurrentGUIEventType(int type) { g_EventType = type; }

void BeginGUIState(Behaviour&) { ++g_StateDepth; }

void EndGUIState(bool)
{
    if (g_StateDepth > 0)
        --g_StateDepth;
}

int GUIStateDepth() { return g_StateDepth; }
