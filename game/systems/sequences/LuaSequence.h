#pragma once
// Authored scene sequences whose work the Lua scripts do: a sequence root collects the node
// behaviours below it; each node waits its delay, enters (handing Lua a table of its
// parameters with its type name, the sequence's name and itself) and, when it finishes,
// hands Lua the same table again. The root reports its start and its completion to Lua.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

struct lua_State;

namespace Game
{
struct SequenceRoot;
struct SequenceNodeBase;

// The node's overridable steps (see EffectNodeOps for why a table).
struct SequenceNodeOps
{
    void (*OnEnter)(SequenceNodeBase* node);
    void (*OnUpdate)(SequenceNodeBase* node, float delta);
    void (*Finish)(SequenceNodeBase* node);
    bool (*IsComplete)(SequenceNodeBase* node);
    const char* (*TypeName)(SequenceNodeBase* node);
    void (*PushSelf)(SequenceNodeBase* node, lua_State* L);
    void (*FillTable)(SequenceNodeBase* node, lua_State* L);
};

struct SequenceNodeBase : MovraEngine::MovraBehaviour
{
    static constexpr int32_t kInactive = 0;
    static constexpr int32_t kWaiting = 1;
    static constexpr int32_t kRunning = 2;
    static constexpr int32_t kFinished = 3;

    float delay;
    SequenceRoot* owner;
    float elapsed;
    int32_t state;
    // The nodes on the active child objects, woken by the base Finish.
    tressel::List<SequenceNodeBase*>* successors;
    const SequenceNodeOps* ops;

    void Construct();
    void Start();
    void Update();
    void Step(float delta);
    void MarkFinished() { state = kFinished; }
    // The base Finish: finished, and the inactive successors wait for their delays.
    void BaseFinish();

    void OnEnter() { Ops().OnEnter(this); }
    void OnUpdate(float delta) { Ops().OnUpdate(this, delta); }
    void Finish() { Ops().Finish(this); }
    bool IsComplete() { return Ops().IsComplete(this); }
    const char* TypeName() { return Ops().TypeName(this); }
    void PushSelf(lua_State* L) { Ops().PushSelf(this, L); }
    void FillTable(lua_State* L) { Ops().FillTable(this, L); }

    static const SequenceNodeOps BaseOps;
    const SequenceNodeOps& Ops() const { return ops != nullptr ? *ops : BaseOps; }
};

struct SequenceRoot : MovraEngine::MovraBehaviour
{
    tressel::String* sequenceName;
    tressel::List<SequenceNodeBase*>* nodes;
    tressel::List<SequenceNodeBase*>* started;

    void Construct();
    // Collects every node below the root (inactive ones too) and owns them.
    void CollectNodes();
    bool AllComplete();
    std::string Name();
};

struct SequenceRootLua : SequenceRoot
{
    bool completeReported;
    bool startReported;

    void Start();
    void Update();
    void ReportStart();
    void ReportComplete();
    void Complete();
};

// Registry-referenced table from enter to finish.
struct LuaNode : SequenceNodeBase
{
    static constexpr int32_t kNoRef = -2;
    int32_t tableRef;

    void Construct();
    // The enter and finish of every Lua node: the table to the scripts.
    static void LuaEnter(SequenceNodeBase* node);
    static void LuaFinish(SequenceNodeBase* node);
};

// Waits `duration` seconds once running.
struct LuaWaitNode : LuaNode
{
    float number;
    float duration;
    float waited;
    void Construct();
};

// Shakes a target by random offsets that shrink over `duration`; the offsets add up.
struct LuaShakeNode : LuaNode
{
    MovraEngine::Vector3 amplitude;
    float duration;
    tressel::String* text;
    MovraEngine::GameObject* reportedObject;
    float timeLeft;
    MovraEngine::Vector3 offset;
    MovraEngine::Transform* shakenTarget;

    void Construct();
    void Configure(MovraEngine::Transform* target, float ax, float ay, float az, float seconds);
    void Shake(float delta);
};

// Counts down from `countdown` once running; Lua scales objects with its static operation.
struct LuaTimedNode : LuaNode
{
    float number;
    float countdown;
    tressel::String* text;

    void Construct();
    // An empty text is refused (with the object's name) before the table is filled.
    void CheckText();
    static void ScaleTo(MovraEngine::GameObject* target, float scale, float seconds);
};

void LinkLuaSequence();
} // namespace Game
