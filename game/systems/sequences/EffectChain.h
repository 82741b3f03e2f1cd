#pragma once
// Effect chains: a tree of timed effect nodes under one chain object. Each node waits its
// delay, runs, and when it finishes wakes the nodes directly below it; the chain keeps the
// nodes registered with it and a keyed table for its users, and releases them at once.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Hashtable.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct EffectNode;

struct EffectChain : MovraEngine::MovraBehaviour
{
    tressel::List<EffectNode*>* registered;
    tressel::List<EffectNode*>* topNodes;
    tressel::Hashtable* table;
    tressel::String* chainName;
    bool halted;

    void Construct();
    void Awake();
    // Throws when the chain's own object carries a node.
    void Start();
    bool AllReady();
    void Register(EffectNode* node);
    void Unregister(EffectNode* node);
    void TableAdd(tressel::Object* key, tressel::Object* value);
    void TableRemove(tressel::Object* key);
    tressel::Object* TableGet(tressel::Object* key);
    void ReleaseAll();
    tressel::String* GetName() { return chainName; }
    void SetName(tressel::String* name) { chainName = name; }
};

// The node's overridable steps. Managed virtuals resolved by name would cost a lookup per
// frame per node; the node types hand the base a table of their own instead.
struct EffectNodeOps
{
    void (*OnInit)(EffectNode* node);
    void (*OnBegin)(EffectNode* node);
    void (*OnTick)(EffectNode* node, float delta);
    void (*Complete)(EffectNode* node);
    bool (*IsDone)(EffectNode* node);
    void (*OnRelease)(EffectNode* node);
};

struct EffectNode : MovraEngine::MovraBehaviour
{
    static constexpr int32_t kDormant = 0;
    static constexpr int32_t kWaiting = 1;
    static constexpr int32_t kRunning = 2;
    static constexpr int32_t kFinished = 3;

    float delay;
    tressel::List<EffectNode*>* children;
    EffectChain* chain;
    float elapsed;
    int32_t state;
    // Not a managed field: the node type's steps (the base's when none).
    const EffectNodeOps* ops;

    void Construct();
    void Start();
    void Update();
    // One frame with that delta (Update passes the engine's).
    void Step(float delta);
    void Restart();
    void RegisterWithChain();
    void SetChain(EffectChain* owner) { chain = owner; }
    void Finish();
    void MarkFinished() { state = kFinished; }
    bool IsFinished() { return state == kFinished; }
    void Stop() { Complete(); }
    bool IsTreeReady();

    void OnInit() { Ops().OnInit(this); }
    void OnBegin() { Ops().OnBegin(this); }
    void OnTick(float delta) { Ops().OnTick(this, delta); }
    void Complete() { Ops().Complete(this); }
    bool IsDone() { return Ops().IsDone(this); }
    void OnRelease() { Ops().OnRelease(this); }

    // The base's steps: nothing to set up or run; completing finishes the node; done once
    // finished; releasing finishes it without waking the children.
    static const EffectNodeOps BaseOps;
    const EffectNodeOps& Ops() const { return ops != nullptr ? *ops : BaseOps; }
};

// Waits for every node under a root object, then completes.
struct EffectGroup : EffectNode
{
    MovraEngine::GameObject* subRoot;
    tressel::ArrayOf<EffectNode*>* subNodes;

    void Construct();
    void CollectSubNodes();
    void CheckSubNodes();
    static tressel::String* get_TypeText();
};

void LinkEffectChain();
} // namespace Game
