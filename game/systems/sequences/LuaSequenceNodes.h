#pragma once
// The rest of the Lua-reporting node types: most only hand Lua a table of their authored
// fields; a few wait (timeout, countdown, delay), watch another component, gather a group of
// nodes, play a curve into a value, or mark a place in the scene with a gizmo.
#include <cstdint>

#include "game/systems/sequences/LuaSequence.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace Game
{
struct ValueBehaviourA;

struct LuaNodeT01 : LuaNode
{
    tressel::String* text1;
    tressel::String* text2;
    int32_t value;
    void Construct();
};

struct LuaNodeT02 : LuaNode
{
    tressel::String* text1;
    tressel::String* text2;
    tressel::String* text3;
    tressel::String* text4;
    MovraEngine::Vector3 vector1;
    MovraEngine::Vector3 vector2;
    bool flag;
    void Construct();
};

struct LuaNodeT03 : LuaNode
{
    tressel::String* text;
    void Construct();
};

struct LuaNodeT05 : LuaNode
{
    int32_t value1;
    int32_t value2;
    void Construct();
};

// Links the node to a scene object (drawn as a green gizmo line).
struct LuaLinkNode : LuaNode
{
    tressel::String* text;
    bool flag1;
    bool flag2;
    float number;
    MovraEngine::GameObject* linked;
    void Construct();
    void OnDrawGizmos();
};

struct LuaLinkNodeB : LuaNode
{
    tressel::String* text;
    int32_t value;
    MovraEngine::GameObject* linked;
    float number;
    bool flag;
    void Construct();
    void OnDrawGizmos();
};

struct LuaLinkNodeC : LuaLinkNodeB
{
    tressel::String* extraText;
    bool extraFlag;
    void Construct();
};

struct LuaNodeT08 : LuaNode
{
    int32_t value;
    tressel::String* text;
    void Construct();
};

struct LuaNodeT09 : LuaNode
{
    tressel::String* text;
    bool flag;
    void Construct();
};

struct LuaNodeT10 : LuaNode
{
    bool flag;
    void Construct();
};

struct LuaNodeT11 : LuaNode
{
    bool flag;
    tressel::String* text;
    void Construct();
};

// What a watch node watches: a count the scene's own code raises and a done flag.
struct SequenceWatchTarget : MovraEngine::MovraBehaviour
{
    int32_t count;
    bool done;
    bool IsComplete() { return done; }
};

// Complete when the SequenceWatchTarget on its object is.
struct LuaWatchNode : LuaNode
{
    tressel::String* text1;
    tressel::String* text2;
    SequenceWatchTarget* watched;
    void Construct();
    SequenceWatchTarget* FetchWatched();
};

// Finishes after its timeout (10 s from entering; Lua may change it while it runs).
struct LuaTimeoutNode : LuaNode
{
    static constexpr float kTimeoutSeconds = 10.0f;
    tressel::String* text1;
    bool flag;
    int32_t value1;
    tressel::String* text2;
    int32_t value2;
    float number1;
    float number2;
    float number3;
    float timeout;
    void Construct();
    void SetTimeout(float seconds) { timeout = seconds; }
};

// Counts down from `countdown`; at -1 (the default) it waits for Lua.
struct LuaCountdownNode : LuaNode
{
    tressel::String* text;
    int32_t value;
    float countdown;
    void Construct();
};

// Finishes when every node of its group object (and below, active ones) is complete.
struct LuaGroupNode : LuaNode
{
    tressel::String* text;
    int32_t value;
    MovraEngine::GameObject* group;
    tressel::ArrayOf<SequenceNodeBase*>* children;
    void Construct();
    void SetGroup(MovraEngine::GameObject* groupObject);
};

struct LuaNodeT16 : LuaNode
{
    tressel::String* text;
    void Construct();
};

// Plays its curve over the elapsed time into a value behaviour; finishes at the last key.
struct LuaCurveNode : LuaNode
{
    MovraEngine::Vector4 value;
    tressel::ArrayOf<MovraEngine::Keyframe>* keys;
    MovraEngine::AnimationCurve* curve;
    float curveEnd;
    ValueBehaviourA* target;
    void Construct();
    void SetTarget(ValueBehaviourA* valueTarget) { target = valueTarget; }
    // The curve through `keys` (empty without them).
    void BuildCurve();
};

// Counts down 3 s by default; its finish wakes its successors, then tells Lua.
struct LuaDelayNode : LuaNode
{
    float number;
    float countdown;
    void Construct();
};

struct LuaNodeT22 : LuaNode
{
    tressel::String* text;
    int32_t value1;
    int32_t value2;
    void Construct();
};

// Marks a radius around itself (a wire-sphere gizmo).
struct LuaRadiusNode : LuaNode
{
    tressel::String* text;
    float radius;
    void Construct();
    void OnDrawGizmos();
};

// Its finish only tells Lua (second finish function); the state and the table stay.
struct LuaNodeT24 : LuaNode
{
    void Construct();
};

struct LuaNodeT26 : LuaNode
{
    bool flag;
    void Construct();
};

void LinkLuaSequenceNodes();
} // namespace Game
