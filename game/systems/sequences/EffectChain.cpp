/*
 * Runs a tree of timed effect nodes that one chain object can poll and release. Update feeds the
 * frame's delta to Step, which waits out the delay and calls the node's steps through its table of
 * function pointers. A node's Start makes the nodes found below it dormant and its Finish sets
 * them waiting again, so work passes down level by level. EffectChain keeps two separate lists:
 * topNodes, found by Start and polled by AllReady, and registered, filled by Register and emptied
 * by ReleaseAll. EffectGroup watches a second tree under subRoot and completes when that is done.
 */
#include "game/systems/sequences/EffectChain.h"

#include <string>

#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
using MovraEngine::Object;
using MovraEngine::Transform;

tressel::ClassDef<EffectChain, MovraEngine::MovraBehaviour> s_EffectChain(
    "Game.dll", "Game", "EffectChain", [](tressel::ClassBuilder<EffectChain>& c) {
        c.Field("registered", &EffectChain::registered, tressel::kFieldPrivate);
        c.Field("topNodes", &EffectChain::topNodes, tressel::kFieldPrivate);
        c.Field("table", &EffectChain::table, tressel::kFieldPrivate);
        c.Field("chainName", &EffectChain::chainName, tressel::kFieldPrivate);
        c.Field("halted", &EffectChain::halted);
        c.Method<&EffectChain::Construct>(".ctor");
        c.Method<&EffectChain::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&EffectChain::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&EffectChain::AllReady>("AllReady");
        c.Method<&EffectChain::Register>("Register");
        c.Method<&EffectChain::Unregister>("Unregister");
        c.Method<&EffectChain::TableAdd>("TableAdd");
        c.Method<&EffectChain::TableRemove>("TableRemove");
        c.Method<&EffectChain::TableGet>("TableGet");
        c.Method<&EffectChain::ReleaseAll>("ReleaseAll");
        c.Method<&EffectChain::GetName>("GetName");
        c.Method<&EffectChain::SetName>("SetName");
    });

tressel::ClassDef<EffectNode, MovraEngine::MovraBehaviour> s_EffectNode(
    "Game.dll", "Game", "EffectNode", [](tressel::ClassBuilder<EffectNode>& c) {
        c.Field("delay", &EffectNode::delay);
        // Start rebuilds this list from the transforms, so it does not need to be serialized.
        c.Field("children", &EffectNode::children, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("chain", &EffectNode::chain);
        c.Field("elapsed", &EffectNode::elapsed, tressel::kFieldPrivate);
        c.Field("state", &EffectNode::state, tressel::kFieldPrivate);
        c.Method<&EffectNode::Construct>(".ctor");
        c.Method<&EffectNode::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&EffectNode::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&EffectNode::Restart>("Restart");
        c.Method<&EffectNode::RegisterWithChain>("RegisterWithChain");
        c.Method<&EffectNode::SetChain>("SetChain");
        c.Method<&EffectNode::Finish>("Finish");
        c.Method<&EffectNode::MarkFinished>("MarkFinished");
        c.Method<&EffectNode::IsFinished>("IsFinished");
        // Goes through the node's table, so a Stop from managed code runs the node type's own
        // Complete.
        c.Method<&EffectNode::Stop>("Stop");
        c.Method<&EffectNode::IsTreeReady>("IsTreeReady");
        c.Method<&EffectNode::IsDone>("IsDone");
    });

tressel::ClassDef<EffectGroup, EffectNode> s_EffectGroup(
    "Game.dll", "Game", "EffectGroup", [](tressel::ClassBuilder<EffectGroup>& c) {
        c.Field("subRoot", &EffectGroup::subRoot);
        c.Field("subNodes", &EffectGroup::subNodes, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&EffectGroup::Construct>(".ctor");
        c.Method<&EffectGroup::CollectSubNodes>("CollectSubNodes");
        c.Method<&EffectGroup::CheckSubNodes>("CheckSubNodes");
        c.Method<&EffectGroup::get_TypeText>("get_TypeText");
    });

bool NodeAlive(Object* object) { return object != nullptr && Object::IsAlive(object); }

// Every enabled node on the active children of `parent`, in child order; a child none of
// whose nodes was taken is searched in turn.
void CollectChildNodes(Transform* parent, tressel::List<EffectNode*>* into)
{
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = parent->GetChild(i);
        MovraEngine::GameObject* object = child->get_gameObject();
        // Skips the whole subtree, not just this object: nothing below an inactive child is
        // searched.
        if (!object->get_activeSelf())
            continue;
        bool added = false;
        tressel::ArrayOf<EffectNode*>* nodes = object->GetComponents<EffectNode>();
        const int32_t n = nodes != nullptr ? static_cast<int32_t>(tressel::ArrayLength(nodes)) : 0;
        for (int32_t k = 0; k < n; ++k)
        {
            EffectNode* node = nodes->Items()[k];
            if (NodeAlive(node) && node->get_enabled())
            {
                tressel::ListAdd(into, node);
                added = true;
            }
        }
        // Stopping at an object that gave a node keeps the list to one level; what lies deeper is
        // collected by that node's own Start.
        if (!added)
            CollectChildNodes(child, into);
    }
}

// The chain's top nodes: the first node met on each branch, taken when enabled.
void CollectTopNodes(Transform* parent, tressel::List<EffectNode*>* into)
{
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = parent->GetChild(i);
        MovraEngine::GameObject* object = child->get_gameObject();
        if (!object->get_activeSelf())
            continue;
        EffectNode* node = object->GetComponent<EffectNode>();
        // A disabled node ends its branch here: it is neither taken nor searched below, while
        // CollectChildNodes passes through an object whose nodes are all disabled.
        if (!NodeAlive(node))
            CollectTopNodes(child, into);
        else if (node->get_enabled())
            tressel::ListAdd(into, node);
    }
}

// A null or empty list is ready, which ends the recursion with IsTreeReady at the leaves.
bool TreeReady(tressel::List<EffectNode*>* nodes)
{
    const int32_t count = nodes != nullptr ? tressel::ListCount(nodes) : 0;
    for (int32_t i = 0; i < count; ++i)
        if (!tressel::ListAt(nodes, i)->IsTreeReady())
            return false;
    return true;
}

void BaseNothing(EffectNode*) {}
void BaseTick(EffectNode*, float) {}
void BaseComplete(EffectNode* node) { node->Finish(); }
bool BaseIsDone(EffectNode* node) { return node->IsFinished(); }
void BaseRelease(EffectNode* node) { node->MarkFinished(); }

void GroupInit(EffectNode* node) { static_cast<EffectGroup*>(node)->CollectSubNodes(); }
void GroupTick(EffectNode* node, float) { static_cast<EffectGroup*>(node)->CheckSubNodes(); }
// The entries are matched to EffectNodeOps by position. OnInit, OnBegin, Complete and OnRelease
// share one signature, so swapping two of them still compiles. The casts in GroupInit and
// GroupTick rely on this table being set on groups only, as EffectGroup::Construct does.
const EffectNodeOps kGroupOps{&GroupInit, &BaseNothing, &GroupTick, &BaseComplete, &BaseIsDone, &BaseRelease};
} // namespace

const EffectNodeOps EffectNode::BaseOps{&BaseNothing, &BaseNothing, &BaseTick, &BaseComplete, &BaseIsDone, &BaseRelease};

void EffectChain::Construct()
{
    MovraBehaviour::Construct();
    registered = tressel::NewList<EffectNode*>();
    topNodes = tressel::NewList<EffectNode*>();
    table = tressel::Hashtable::New();
    chainName = nullptr;
    halted = false;
}

// Taken once: renaming the object later does not change chainName. Before this runs, GetName
// returns null unless SetName was called.
void EffectChain::Awake() { chainName = get_gameObject()->get_name(); }

// The check comes before the lists are touched, so a refused chain keeps them as they were. After
// it, registered is emptied, so ReleaseAll reaches only nodes that register once this has run.
void EffectChain::Start()
{
    if (NodeAlive(get_gameObject()->GetComponent<EffectNode>()))
    {
        const std::string name = tressel::StringToUtf8(get_gameObject()->get_name());
        tressel::RaiseException("System", "InvalidOperationException",
                                "An effect chain's own object must not carry an effect node: %s", name.c_str());
    }
    tressel::ListClear(registered);
    tressel::ListClear(topNodes);
    CollectTopNodes(get_transform(), topNodes);
}

// True when there are no top nodes, which is also the case before Start has filled the list.
bool EffectChain::AllReady() { return TreeReady(topNodes); }

// Duplicates are kept: a node added twice takes two Unregister calls to remove.
void EffectChain::Register(EffectNode* node) { tressel::ListAdd(registered, node); }

// Removes the first match only and ignores a node that is not listed. Taking B out of A, B, C
// moves C to index 1, clears slot 2 and leaves a size of 2.
void EffectChain::Unregister(EffectNode* node)
{
    for (int32_t i = 0; i < tressel::ListCount(registered); ++i)
        if (tressel::ListAt(registered, i) == node)
        {
            // Keep the order of the rest: releases run from the last registered.
            for (int32_t k = i + 1; k < registered->size; ++k)
                registered->items->Items()[k - 1] = registered->items->Items()[k];
            registered->items->Items()[--registered->size] = nullptr;
            // The array is edited directly here, so the list's change count has to be raised by
            // hand too.
            ++registered->version;
            return;
        }
}

void EffectChain::TableAdd(tressel::Object* key, tressel::Object* value) { table->set_Item(key, value); }

void EffectChain::TableRemove(tressel::Object* key) { table->Remove(key); }

tressel::Object* EffectChain::TableGet(tressel::Object* key) { return table->get_Item(key); }

void EffectChain::ReleaseAll()
{
    // From the last registered: a release may unregister its node.
    for (int32_t i = tressel::ListCount(registered) - 1; i >= 0; --i)
        if (i < tressel::ListCount(registered))
        {
            // The index is tested again because one release may take out several nodes. If
            // releasing index 4 of five removes three, the size is 2, so indexes 3 and 2 are
            // skipped and index 1 comes next.
            EffectNode* node = tressel::ListAt(registered, i);
            if (NodeAlive(node))
                node->OnRelease();
        }
    // Cleared only after the walk, so a release can still look things up in the table.
    tressel::ListClear(registered);
    table->Clear();
}

void EffectNode::Construct()
{
    MovraBehaviour::Construct();
    // kDormant is 0, so a node left zero-filled would switch its object off at its first step.
    state = kWaiting;
}

void EffectNode::Start()
{
    if (!NodeAlive(chain))
        chain = get_gameObject()->GetComponentInParent<EffectChain>();
    auto* found = tressel::NewList<EffectNode*>();
    CollectChildNodes(get_transform(), found);
    children = tressel::ListCount(found) > 0 ? found : nullptr;
    elapsed = 0.0f;
    for (int32_t i = 0; children != nullptr && i < tressel::ListCount(children); ++i)
        tressel::ListAt(children, i)->state = kDormant;
    // The chain has to be settled by now, because a group's OnInit passes it on to its sub-nodes.
    OnInit();
    // The parent's Start may already have made this node dormant, and that must survive. If this
    // Start runs first, the parent's overrides the waiting state later, so both orders end
    // dormant.
    if (state != kDormant)
        state = kWaiting;
}

void EffectNode::Update() { Step(MovraEngine::Time::get_deltaTime()); }

void EffectNode::Step(float delta)
{
    if (state == kFinished)
        return;
    if (state == kDormant)
    {
        // The node's own step switches the object off, which stops Update until the parent's
        // Finish switches it on again.
        get_gameObject()->SetActive(false);
        return;
    }
    elapsed += delta;
    if (elapsed < delay)
        return;
    // The overshoot is kept, and the zeroed delay lets later steps through the test above. With a
    // delay of 1 and steps of 0.4, the third step reaches 1.2, leaves about 0.2 and begins the
    // node.
    elapsed -= delay;
    delay = 0.0f;
    if (state == kWaiting)
    {
        state = kRunning;
        OnBegin();
    }
    // Also runs in the step that began the node, with the full delta and not the overshoot.
    OnTick(delta);
}

void EffectNode::Restart()
{
    elapsed = 0.0f;
    state = kWaiting;
}

void EffectNode::RegisterWithChain()
{
    if (NodeAlive(chain))
        chain->Register(this);
}

void EffectNode::Finish()
{
    // Also stops a node that MarkFinished has already ended, so a released node does not wake its
    // children later.
    if (state == kFinished)
        return;
    state = kFinished;
    for (int32_t i = 0; children != nullptr && i < tressel::ListCount(children); ++i)
    {
        EffectNode* child = tressel::ListAt(children, i);
        if (NodeAlive(child) && child->state == kDormant)
        {
            // The state goes first: a child still dormant when its object comes on would switch
            // itself off at its next step.
            child->state = kWaiting;
            child->get_gameObject()->SetActive(true);
        }
    }
}

// IsDone speaks for this node alone; TreeReady asks the same of each collected level below it.
bool EffectNode::IsTreeReady() { return IsDone() && TreeReady(children); }

void EffectGroup::Construct()
{
    EffectNode::Construct();
    ops = &kGroupOps;
}

void EffectGroup::CollectSubNodes()
{
    // Without a live subRoot the array stays null, and the group completes on its first tick.
    subNodes = nullptr;
    if (!NodeAlive(subRoot))
        return;
    // Inactive objects are included, so a dormant node whose object is already off still holds the
    // group back.
    subNodes = subRoot->GetComponentsInChildren<EffectNode>(true);
    const int32_t n = subNodes != nullptr ? static_cast<int32_t>(tressel::ArrayLength(subNodes)) : 0;
    for (int32_t i = 0; i < n; ++i)
        subNodes->Items()[i]->chain = chain;
}

void EffectGroup::CheckSubNodes()
{
    const int32_t n = subNodes != nullptr ? static_cast<int32_t>(tressel::ArrayLength(subNodes)) : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        EffectNode* node = subNodes->Items()[i];
        // A destroyed sub-node no longer holds the group up.
        if (NodeAlive(node) && !node->IsDone())
            return;
    }
    // Finishing wakes the group's own children, and Step then stops ticking it.
    Complete();
}

tressel::String* EffectGroup::get_TypeText() { return tressel::NewString("EffectGroup"); }

// Does nothing when called. A reference to it makes the linker take this object file out of a
// static library, and the static class definitions above come with it.
void LinkEffectChain() {}
} // namespace Game
