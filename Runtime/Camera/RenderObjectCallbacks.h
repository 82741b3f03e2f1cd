#pragma once
// The render manager's list of OnRenderObject receivers and the registry of image
// effects that behaviours put on their cameras. Kept in this header alone so that the
// behaviours that join the lists need not link the renderer.
#include <algorithm>
#include <vector>

#include "Runtime/Scene/Behaviour.h"

typedef void (*RenderImageFilterFunction)(Behaviour* behaviour, void* source, void* destination);

struct ImageEffectEntry
{
    Object* camera;
    Behaviour* behaviour;
    RenderImageFilterFunction filter;
    bool transformsToLDR;
    bool opaque;
};

struct RenderObjectCallbacks
{
    BehaviourListNode receivers;
    std::vector<ImageEffectEntry> imageEffects;
    // Calls one receiver's OnRenderObject; installed by the scripting layer.
    void (*callReceiver)(Behaviour& receiver) = nullptr;

    RenderObjectCallbacks() { receivers.previous = receivers.next = &receivers; }
};

inline RenderObjectCallbacks& GetRenderObjectCallbacks()
{
    static RenderObjectCallbacks callbacks;
    return callbacks;
}

// Links the node at the front of the list (unlinking it first when linked).
inline void AddRenderObjectReceiver(BehaviourListNode& node)
{
    BehaviourListNode& head = GetRenderObjectCallbacks().receivers;
    node.RemoveFromList();
    node.previous = &head;
    node.next = head.next;
    head.next->previous = &node;
    head.next = &node;
}

inline int GetRenderObjectReceiverCount()
{
    int count = 0;
    BehaviourListNode& head = GetRenderObjectCallbacks().receivers;
    for (BehaviourListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

// Calls every receiver in list order; receivers may leave the list from their call.
inline void InvokeRenderObjectReceivers()
{
    RenderObjectCallbacks& callbacks = GetRenderObjectCallbacks();
    if (callbacks.callReceiver == nullptr)
        return;
    std::vector<Behaviour*> receivers;
    for (BehaviourListNode* node = callbacks.receivers.next; node != &callbacks.receivers; node = node->next)
        receivers.push_back(node->owner);
    for (Behaviour* receiver : receivers)
    {
        bool listed = false;
        for (BehaviourListNode* node = callbacks.receivers.next; node != &callbacks.receivers && !listed; node = node->next)
            listed = node->owner == receiver;
        if (listed)
            callbacks.callReceiver(*receiver);
    }
}

inline void AddImageEffect(Object* camera, Behaviour* behaviour, RenderImageFilterFunction filter, bool transformsToLDR,
                           bool opaque)
{
    GetRenderObjectCallbacks().imageEffects.push_back({camera, behaviour, filter, transformsToLDR, opaque});
}

inline void RemoveImageEffect(Object* camera, Behaviour* behaviour, RenderImageFilterFunction filter)
{
    std::vector<ImageEffectEntry>& effects = GetRenderObjectCallbacks().imageEffects;
    effects.erase(std::remove_if(effects.begin(), effects.end(),
                                 [&](const ImageEffectEntry& entry)
                                 { return entry.camera == camera && entry.behaviour == behaviour && entry.filter == filter; }),
                  effects.end());
}
