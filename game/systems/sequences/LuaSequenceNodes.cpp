/*
 * Gives each scripted sequence step its own behaviour: handing its authored fields to Lua and
 * deciding when the step is over. Dispatch goes through a SequenceNodeOps table of function
 * pointers. Construct stores the type's table in ops, and the functions in that table cast the
 * base node back to the type. Fill functions write into the Lua table on top of the stack, and
 * update functions count, play or poll and then call Finish. Static ClassDef objects register the
 * types with the runtime at startup, under the same names that are reported to Lua.
 */
#include "game/systems/sequences/LuaSequenceNodes.h"

#include <string>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/systems/behaviours/ValueBehaviours.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace sequence_nodes
{
using MovraEngine::Object;
using MovraEngine::Vector3;

// Both names are looked up as Lua globals at the moment of the call, so the scripts must define
// them under exactly this spelling. LuaNodeT24 uses this one and LuaDelayNode the one below.
constexpr const char* kFinishAgainFunction = "OnSeqNodeFinishAgain";
constexpr const char* kFinishFunction = "OnSeqNodeFinish";
constexpr const char* kWatchMissing = "LuaWatchNode needs a SequenceWatchTarget on its object";

// Table keys; the same key is the same text in every node type.
constexpr const char* KA = "text";
// The Lua type under this key depends on the node: text for LuaNodeT01, an integer for
// LuaLinkNodeB, LuaTimeoutNode and LuaCountdownNode, a float for LuaDelayNode. A script has to
// know the node type before reading it.
constexpr const char* KB = "param";
constexpr const char* KC = "name";
constexpr const char* KD = "id";
constexpr const char* KE = "text2";
constexpr const char* KF = "text3";
constexpr const char* KG = "text4";
constexpr const char* KH = "flag";
constexpr const char* KI = "from";
constexpr const char* KJ = "to";
constexpr const char* KK = "number";
constexpr const char* KM = "count";
// Carries the float field `number` of the link nodes. The integer fields called `value` travel
// under other keys, such as "id", "param" or "index".
constexpr const char* KN = "value";
constexpr const char* KO = "enabled";
constexpr const char* KP = "loop";
constexpr const char* KQ = "target";
constexpr const char* KR = "index";
constexpr const char* KS = "label";
constexpr const char* KT = "visible";
constexpr const char* KU = "progress";
constexpr const char* KV = "watch";
constexpr const char* KW = "autoFinish";
constexpr const char* KX = "message";
constexpr const char* KY = "repeats";
constexpr const char* KZ1 = "x";
constexpr const char* KZ2 = "y";
constexpr const char* KZ3 = "z";
constexpr const char* KAA = "countdown";
constexpr const char* KAB = "group";
constexpr const char* KAC = "extra";
constexpr const char* KAD = "extraFlag";
constexpr const char* KAE = "color";
constexpr const char* KAH = "key";
constexpr const char* KAI = "min";
constexpr const char* KAJ = "max";
constexpr const char* KAK = "radius";
constexpr const char* KAL = "state";

const MovraEngine::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};

// A non-null pointer is not enough, since an engine object can be destroyed while references to it
// remain. Object::IsAlive tells the two cases apart.
bool Alive(Object* object) { return object != nullptr && Object::IsAlive(object); }

// Null while there is no Lua VM. DelayFinish and T24Finish test for that before they call
// CallWithTable, which uses the result unchecked.
lua_State* State()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// This and the other setters expect the table being filled on top of the stack. Pushing the value
// moves the table to index -2, and lua_setfield pops the value again, so the stack ends as it
// began and setters can be called in a row.
void SetNumber(lua_State* L, const char* key, double value)
{
    ::lua_pushnumber(L, value);
    ::lua_setfield(L, -2, key);
}

void SetInt(lua_State* L, const char* key, int32_t value)
{
    ::lua_pushinteger(L, value);
    ::lua_setfield(L, -2, key);
}

void SetBool(lua_State* L, const char* key, bool value)
{
    ::lua_pushboolean(L, value ? 1 : 0);
    ::lua_setfield(L, -2, key);
}

void SetText(lua_State* L, const char* key, tressel::String* text)
{
    // A null string is sent as empty text, so the key is present either way. Passing the length
    // keeps embedded zero bytes, and Lua makes its own copy, so the local string may go out of
    // scope.
    const std::string utf8 = text != nullptr ? tressel::StringToUtf8(text) : std::string();
    ::lua_pushlstring(L, utf8.data(), utf8.size());
    ::lua_setfield(L, -2, key);
}

void SetVector(lua_State* L, const char* key, const Vector3& v)
{
    // The marshal call has to leave exactly one value on the stack, or index -2 below would no
    // longer be the table.
    LuaMarshal::PushVector3(L, v.x, v.y, v.z);
    ::lua_setfield(L, -2, key);
}

void SetObject(lua_State* L, const char* key, Object* object, const char* className)
{
    // Nothing is pushed for a missing or destroyed object, so the key is left out and a script
    // reading it from a plain table gets nil.
    if (!Alive(object))
        return;
    LuaMarshal::PushManaged(L, object, className);
    ::lua_setfield(L, -2, key);
}

bool Finished(SequenceNodeBase* node) { return node->state == SequenceNodeBase::kFinished; }
// For nodes that never finish by their own update; something else has to call Finish on them or,
// for LuaWatchNode, make the watched component complete.
void NoUpdate(SequenceNodeBase*, float) {}
void PushNode(SequenceNodeBase* node, lua_State* L) { LuaMarshal::PushManaged(L, node, "SequenceNode"); }
// The node under its own type's name (the scripts call that type's setters on it).
void PushOwnClass(SequenceNodeBase* node, lua_State* L) { LuaMarshal::PushManaged(L, node, node->TypeName()); }

// Counts `countdown` down while positive and finishes at 0 or below (-1 never does).
void CountDown(SequenceNodeBase* node, float& countdown, float delta)
{
    // Counts in place through the reference. From 3.0 with a delta of 0.5 the sixth update reaches
    // 0 and calls Finish. After that this test fails, so later updates do not finish the node
    // again. A countdown that starts at 0 or below is left untouched.
    if (countdown > 0.0f)
    {
        countdown -= delta;
        if (countdown <= 0.0f)
            node->Finish();
    }
}

// The Lua call of a finish: (table, type, sequence name, node) to `function`.
void CallWithTable(SequenceNodeBase* base, const char* function)
{
    // The caller must have checked that tableRef is a real reference and that State() is not null.
    // The owner is checked before anything is pushed, so the exception leaves the Lua stack as it
    // was.
    auto* node = static_cast<LuaNode*>(base);
    lua_State* L = State();
    if (!Alive(node->owner))
        tressel::RaiseNullReferenceEmpty();
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, node->tableRef);
    ::lua_getglobal(L, function);
    ::lua_pushvalue(L, -2);
    ::lua_pushstring(L, node->TypeName());
    // The sequence name comes from the owner, which is why a node needs a live owner before it can
    // report its finish.
    const std::string sequence = node->owner->Name();
    ::lua_pushlstring(L, sequence.data(), sequence.size());
    // Has to push exactly one value. The stack then holds the table, the function and four
    // arguments: the table copy, the type name, the sequence name and the node. The call consumes
    // the function and its arguments, and the final pop removes the first table.
    node->PushSelf(L);
    LuaVmHolder::Get()->PCallNoResults(4);
    ::lua_pop(L, 1);
}

// Defines a function named after the type, for example LuaNodeT01Name returning "LuaNodeT01".
// DATA_OPS builds the same identifier by token pasting, so this macro must be used before the
// type's ops table. Renaming a type also changes the text that Lua receives.
#define NODE_NAME(Type) \
    const char* Type##Name(SequenceNodeBase*) { return #Type; }

// Data-only types: their table is all they do.
NODE_NAME(LuaNodeT01)
void T01Fill(SequenceNodeBase* n, lua_State* L)
{
    // The downcast holds because only LuaNodeT01::Construct installs the table that contains this
    // function. The other fill, update and finish functions rely on the same pairing of type and
    // table.
    auto* node = static_cast<LuaNodeT01*>(n);
    // The pairing is crossed: text2 goes out as "param" and text1 as "name".
    SetText(L, KB, node->text2);
    SetText(L, KC, node->text1);
    SetInt(L, KD, node->value);
}
NODE_NAME(LuaNodeT02)
void T02Fill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaNodeT02*>(n);
    SetText(L, KC, node->text1);
    SetText(L, KE, node->text2);
    SetText(L, KF, node->text3);
    SetText(L, KG, node->text4);
    SetBool(L, KH, node->flag);
    SetVector(L, KI, node->vector1);
    SetVector(L, KJ, node->vector2);
}
NODE_NAME(LuaNodeT03)
void T03Fill(SequenceNodeBase* n, lua_State* L) { SetText(L, KA, static_cast<LuaNodeT03*>(n)->text); }
NODE_NAME(LuaNodeT05)
void T05Fill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaNodeT05*>(n);
    SetInt(L, KK, node->value1);
    SetInt(L, KM, node->value2);
}
NODE_NAME(LuaLinkNode)
void LinkFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaLinkNode*>(n);
    SetText(L, KA, node->text);
    SetNumber(L, KN, node->number);
    SetBool(L, KO, node->flag1);
    SetBool(L, KP, node->flag2);
    SetObject(L, KQ, node->linked, "GameObject");
}
NODE_NAME(LuaLinkNodeB)
void LinkBFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaLinkNodeB*>(n);
    SetText(L, KA, node->text);
    SetInt(L, KB, node->value);
    SetNumber(L, KN, node->number);
    SetBool(L, KO, node->flag);
    SetObject(L, KQ, node->linked, "GameObject");
}
NODE_NAME(LuaLinkNodeC)
void LinkCFill(SequenceNodeBase* n, lua_State* L)
{
    // Works on a LuaLinkNodeC because it derives from LuaLinkNodeB. The base keys are written
    // first, and the two extra keys do not clash with them.
    LinkBFill(n, L);
    auto* node = static_cast<LuaLinkNodeC*>(n);
    SetText(L, KAC, node->extraText);
    SetBool(L, KAD, node->extraFlag);
}
NODE_NAME(LuaNodeT08)
void T08Fill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaNodeT08*>(n);
    SetInt(L, KR, node->value);
    SetText(L, KS, node->text);
}
NODE_NAME(LuaNodeT09)
void T09Fill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaNodeT09*>(n);
    SetBool(L, KO, node->flag);
    SetText(L, KA, node->text);
}
NODE_NAME(LuaNodeT10)
void T10Fill(SequenceNodeBase* n, lua_State* L) { SetBool(L, KO, static_cast<LuaNodeT10*>(n)->flag); }
NODE_NAME(LuaNodeT11)
void T11Fill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaNodeT11*>(n);
    SetBool(L, KT, node->flag);
    SetText(L, KC, node->text);
}
NODE_NAME(LuaNodeT16)
void T16Fill(SequenceNodeBase* n, lua_State* L) { SetText(L, KA, static_cast<LuaNodeT16*>(n)->text); }
NODE_NAME(LuaNodeT22)
void T22Fill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaNodeT22*>(n);
    SetText(L, KAH, node->text);
    SetInt(L, KAI, node->value1);
    SetInt(L, KAJ, node->value2);
}
NODE_NAME(LuaNodeT26)
void T26Fill(SequenceNodeBase* n, lua_State* L) { SetBool(L, KAL, static_cast<LuaNodeT26*>(n)->flag); }

// LuaWatchNode: reads the watched component each time it fills or pushes.
NODE_NAME(LuaWatchNode)
void WatchFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaWatchNode*>(n);
    // The three watch functions treat a missing component differently: filling raises a null
    // reference, pushing raises InvalidOperationException with a readable message, and the
    // completion test just answers false.
    SequenceWatchTarget* watched = node->FetchWatched();
    if (watched == nullptr)
        tressel::RaiseNullReferenceEmpty();
    SetText(L, KA, node->text1);
    // A copy of the count at the time of filling. The table does not follow later changes; a
    // script that needs the live count reads it from the component that WatchPush hands over.
    SetInt(L, KU, watched->count);
    SetText(L, KV, node->text2);
}
void WatchPush(SequenceNodeBase* n, lua_State* L)
{
    // Lua receives the watched component here, not the node, unlike with PushNode and
    // PushOwnClass.
    SequenceWatchTarget* watched = static_cast<LuaWatchNode*>(n)->FetchWatched();
    if (watched == nullptr)
        tressel::RaiseException("System", "InvalidOperationException", "%s", kWatchMissing);
    LuaMarshal::PushManaged(L, watched, "SequenceWatchTarget");
}
bool WatchComplete(SequenceNodeBase* n)
{
    // Completion follows the component's done flag and does not look at the node's own state, so
    // it can turn true without Finish having been called.
    SequenceWatchTarget* watched = static_cast<LuaWatchNode*>(n)->FetchWatched();
    return watched != nullptr && watched->IsComplete();
}

// LuaTimeoutNode.
NODE_NAME(LuaTimeoutNode)
void TimeoutFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaTimeoutNode*>(n);
    SetText(L, KA, node->text1);
    SetBool(L, KW, node->flag);
    SetInt(L, KB, node->value1);
    SetText(L, KX, node->text2);
    SetInt(L, KY, node->value2);
    SetNumber(L, KZ1, node->number1);
    SetNumber(L, KZ2, node->number2);
    SetNumber(L, KZ3, node->number3);
}
void TimeoutEnter(SequenceNodeBase* n)
{
    // Set before LuaEnter so that a SetTimeout made during the enter call is not overwritten.
    // Setting it on each enter also gives a re-entered node its full 10 seconds.
    static_cast<LuaTimeoutNode*>(n)->timeout = LuaTimeoutNode::kTimeoutSeconds;
    LuaNode::LuaEnter(n);
}
void TimeoutUpdate(SequenceNodeBase* n, float delta)
{
    auto* node = static_cast<LuaTimeoutNode*>(n);
    // From 10 with a delta of 4 the timeout goes 6, 2, -2 and the node finishes on the third
    // update. The second test stands apart from the first, unlike in CountDown, so SetTimeout(0)
    // finishes the node on its next update.
    if (node->timeout > 0.0f)
        node->timeout -= delta;
    if (node->timeout <= 0.0f)
        node->Finish();
}

// LuaCountdownNode.
NODE_NAME(LuaCountdownNode)
void CountdownFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaCountdownNode*>(n);
    SetText(L, KA, node->text);
    SetInt(L, KB, node->value);
    SetNumber(L, KAA, node->countdown);
}
void CountdownUpdate(SequenceNodeBase* n, float delta)
{
    CountDown(n, static_cast<LuaCountdownNode*>(n)->countdown, delta);
}

// LuaGroupNode.
NODE_NAME(LuaGroupNode)
void GroupFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaGroupNode*>(n);
    SetText(L, KAB, node->text);
    SetInt(L, KR, node->value);
}
void GroupUpdate(SequenceNodeBase* n, float)
{
    auto* node = static_cast<LuaGroupNode*>(n);
    // Without a group from Lua yet there is nothing to wait for, and nothing to finish on.
    if (node->children == nullptr)
        return;
    // An empty array gives a count of 0, skips the loop and finishes the node at once. That
    // differs from a null array, which keeps it waiting.
    const int32_t count = static_cast<int32_t>(tressel::ArrayLength(node->children));
    for (int32_t i = 0; i < count; ++i)
    {
        SequenceNodeBase* child = node->children->Items()[i];
        // The first live, incomplete child ends the check for this update. Destroyed children are
        // skipped, so removing one from the scene cannot hold the group up: with one complete, one
        // destroyed and one running, only the last is waited for.
        if (Alive(child) && !child->IsComplete())
            return;
    }
    node->Finish();
}

// LuaCurveNode.
NODE_NAME(LuaCurveNode)
void CurveFill(SequenceNodeBase* n, lua_State* L)
{
    // Only this vector is sent to Lua, under "color". The keys and the target stay on the native
    // side.
    const MovraEngine::Vector4& v = static_cast<LuaCurveNode*>(n)->value;
    LuaMarshal::PushVector4(L, v.x, v.y, v.z, v.w);
    ::lua_setfield(L, -2, KAE);
}
void CurveEnter(SequenceNodeBase* n)
{
    auto* node = static_cast<LuaCurveNode*>(n);
    LuaNode::LuaEnter(n);
    node->BuildCurve();
    const int32_t count = node->keys != nullptr ? static_cast<int32_t>(tressel::ArrayLength(node->keys)) : 0;
    // Takes the time of the last array element, not the largest time, so the keys need to be in
    // rising order. Keys at 0, 0.5 and 2 give an end of 2. Without keys the end is 0, and the node
    // finishes on its first update.
    node->curveEnd = count > 0 ? node->keys->Items()[count - 1].m_Time : 0.0f;
}
void CurveUpdate(SequenceNodeBase* n, float)
{
    auto* node = static_cast<LuaCurveNode*>(n);
    // The curve is not serialized, so it can be null here even though keys exist; it is then
    // rebuilt from them.
    if (node->curve == nullptr)
        node->BuildCurve();
    // An empty curve is not evaluated and counts as 0.
    const float v = node->curve->get_length() > 0 ? node->curve->Evaluate(node->elapsed) : 0.0f;
    // A missing or destroyed target only skips the write; the node still runs to its end time. The
    // value is written before the end test, so the update that finishes the node also delivers its
    // sample.
    if (Alive(node->target))
        node->target->value = v;
    if (node->elapsed >= node->curveEnd)
        node->Finish();
}

// LuaDelayNode: the base finish (successors woken), then Lua's finish with the table kept.
NODE_NAME(LuaDelayNode)
void DelayFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaDelayNode*>(n);
    SetNumber(L, KAA, node->countdown);
    SetNumber(L, KB, node->number);
}
void DelayUpdate(SequenceNodeBase* n, float delta) { CountDown(n, static_cast<LuaDelayNode*>(n)->countdown, delta); }
void DelayFinish(SequenceNodeBase* n)
{
    // Runs even when there is no Lua table or VM, so successors do not depend on scripting being
    // available. The guard below covers only the report to Lua.
    n->BaseFinish();
    if (static_cast<LuaNode*>(n)->tableRef != LuaNode::kNoRef && State() != nullptr)
        CallWithTable(n, kFinishFunction);
}

// LuaRadiusNode.
NODE_NAME(LuaRadiusNode)
void RadiusFill(SequenceNodeBase* n, lua_State* L)
{
    auto* node = static_cast<LuaRadiusNode*>(n);
    SetText(L, KA, node->text);
    SetNumber(L, KAK, node->radius);
}

// LuaNodeT24: Lua's second finish function; the node stays as it was.
NODE_NAME(LuaNodeT24)
void NoFill(SequenceNodeBase*, lua_State*) {}
void T24Finish(SequenceNodeBase* n)
{
    // BaseFinish is not called here, so the node's state does not change and a further Finish
    // reports to Lua again with the same table.
    if (static_cast<LuaNode*>(n)->tableRef != LuaNode::kNoRef && State() != nullptr)
        CallWithTable(n, kFinishAgainFunction);
}

// The initializer is positional: enter, update, finish, completion test, type name, push, fill. A
// change to the member order of SequenceNodeOps has to be carried into this macro and into the
// tables written out below.
#define DATA_OPS(Var, Type, Fill, Push)                                                                   \
    const SequenceNodeOps Var{&LuaNode::LuaEnter, &NoUpdate, &LuaNode::LuaFinish, &Finished, &Type##Name, \
                              &Push, &Fill};

DATA_OPS(kT01Ops, LuaNodeT01, T01Fill, PushNode)
DATA_OPS(kT02Ops, LuaNodeT02, T02Fill, PushNode)
DATA_OPS(kT03Ops, LuaNodeT03, T03Fill, PushNode)
DATA_OPS(kT05Ops, LuaNodeT05, T05Fill, PushNode)
DATA_OPS(kLinkOps, LuaLinkNode, LinkFill, PushNode)
DATA_OPS(kLinkBOps, LuaLinkNodeB, LinkBFill, PushNode)
DATA_OPS(kLinkCOps, LuaLinkNodeC, LinkCFill, PushNode)
DATA_OPS(kT08Ops, LuaNodeT08, T08Fill, PushNode)
DATA_OPS(kT09Ops, LuaNodeT09, T09Fill, PushNode)
DATA_OPS(kT10Ops, LuaNodeT10, T10Fill, PushNode)
DATA_OPS(kT11Ops, LuaNodeT11, T11Fill, PushNode)
DATA_OPS(kT16Ops, LuaNodeT16, T16Fill, PushNode)
DATA_OPS(kT22Ops, LuaNodeT22, T22Fill, PushNode)
DATA_OPS(kT26Ops, LuaNodeT26, T26Fill, PushNode)
DATA_OPS(kRadiusOps, LuaRadiusNode, RadiusFill, PushNode)
const SequenceNodeOps kWatchOps{&LuaNode::LuaEnter, &NoUpdate,   &LuaNode::LuaFinish, &WatchComplete,
                                &LuaWatchNodeName,  &WatchPush, &WatchFill};
// The timeout, group and curve nodes use PushOwnClass because each registers a setter for scripts:
// SetTimeout, SetGroup and SetTarget. A type that gains such a setter needs the same push
// function.
const SequenceNodeOps kTimeoutOps{&TimeoutEnter,        &TimeoutUpdate, &LuaNode::LuaFinish, &Finished,
                                  &LuaTimeoutNodeName, &PushOwnClass,  &TimeoutFill};
const SequenceNodeOps kCountdownOps{&LuaNode::LuaEnter,     &CountdownUpdate, &LuaNode::LuaFinish, &Finished,
                                    &LuaCountdownNodeName, &PushNode,        &CountdownFill};
const SequenceNodeOps kGroupOps{&LuaNode::LuaEnter, &GroupUpdate,  &LuaNode::LuaFinish, &Finished,
                                &LuaGroupNodeName,  &PushOwnClass, &GroupFill};
const SequenceNodeOps kCurveOps{&CurveEnter,       &CurveUpdate,  &LuaNode::LuaFinish, &Finished,
                                &LuaCurveNodeName, &PushOwnClass, &CurveFill};
// This table and kT24Ops are the two that replace LuaNode::LuaFinish with their own finish.
const SequenceNodeOps kDelayOps{&LuaNode::LuaEnter, &DelayUpdate, &DelayFinish, &Finished,
                                &LuaDelayNodeName,  &PushNode,    &DelayFill};
const SequenceNodeOps kT24Ops{&LuaNode::LuaEnter, &NoUpdate, &T24Finish, &Finished, &LuaNodeT24Name, &PushNode, &NoFill};

// Creates a static object whose constructor registers the class during static initialization. The
// body is a macro argument, and braces do not protect commas from the preprocessor, so a comma in
// it must stay inside parentheses. The registered name is the one PushOwnClass passes as the class
// name.
#define NODE_CLASS(Type, Base, body) \
    tressel::ClassDef<Type, Base> s_##Type("Game.dll", "Game", #Type, [](tressel::ClassBuilder<Type>& c) body);

NODE_CLASS(LuaNodeT01, LuaNode, {
    c.Field("text1", &LuaNodeT01::text1);
    c.Field("text2", &LuaNodeT01::text2);
    c.Field("value", &LuaNodeT01::value);
    c.Method<&LuaNodeT01::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT02, LuaNode, {
    c.Field("text1", &LuaNodeT02::text1);
    c.Field("text2", &LuaNodeT02::text2);
    c.Field("text3", &LuaNodeT02::text3);
    c.Field("text4", &LuaNodeT02::text4);
    c.Field("vector1", &LuaNodeT02::vector1);
    c.Field("vector2", &LuaNodeT02::vector2);
    c.Field("flag", &LuaNodeT02::flag);
    c.Method<&LuaNodeT02::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT03, LuaNode, {
    c.Field("text", &LuaNodeT03::text);
    c.Method<&LuaNodeT03::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT05, LuaNode, {
    c.Field("value1", &LuaNodeT05::value1);
    c.Field("value2", &LuaNodeT05::value2);
    c.Method<&LuaNodeT05::Construct>(".ctor");
})
NODE_CLASS(LuaLinkNode, LuaNode, {
    c.Field("text", &LuaLinkNode::text);
    c.Field("flag1", &LuaLinkNode::flag1);
    c.Field("flag2", &LuaLinkNode::flag2);
    c.Field("number", &LuaLinkNode::number);
    c.Field("linked", &LuaLinkNode::linked);
    c.Method<&LuaLinkNode::Construct>(".ctor");
    c.Method<&LuaLinkNode::OnDrawGizmos>("OnDrawGizmos", MovraEngine::kPrivateMethod);
})
NODE_CLASS(LuaLinkNodeB, LuaNode, {
    c.Field("text", &LuaLinkNodeB::text);
    c.Field("value", &LuaLinkNodeB::value);
    c.Field("linked", &LuaLinkNodeB::linked);
    c.Field("number", &LuaLinkNodeB::number);
    c.Field("flag", &LuaLinkNodeB::flag);
    c.Method<&LuaLinkNodeB::Construct>(".ctor");
    c.Method<&LuaLinkNodeB::OnDrawGizmos>("OnDrawGizmos", MovraEngine::kPrivateMethod);
})
NODE_CLASS(LuaLinkNodeC, LuaLinkNodeB, {
    c.Field("extraText", &LuaLinkNodeC::extraText);
    c.Field("extraFlag", &LuaLinkNodeC::extraFlag);
    c.Method<&LuaLinkNodeC::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT08, LuaNode, {
    c.Field("value", &LuaNodeT08::value);
    c.Field("text", &LuaNodeT08::text);
    c.Method<&LuaNodeT08::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT09, LuaNode, {
    c.Field("text", &LuaNodeT09::text);
    c.Field("flag", &LuaNodeT09::flag);
    c.Method<&LuaNodeT09::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT10, LuaNode, {
    c.Field("flag", &LuaNodeT10::flag);
    c.Method<&LuaNodeT10::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT11, LuaNode, {
    c.Field("flag", &LuaNodeT11::flag);
    c.Field("text", &LuaNodeT11::text);
    c.Method<&LuaNodeT11::Construct>(".ctor");
})
tressel::ClassDef<SequenceWatchTarget, MovraEngine::MovraBehaviour> s_SequenceWatchTarget(
    "Game.dll", "Game", "SequenceWatchTarget", [](tressel::ClassBuilder<SequenceWatchTarget>& c) {
        c.Field("count", &SequenceWatchTarget::count);
        c.Field("done", &SequenceWatchTarget::done);
        c.Method<&SequenceWatchTarget::IsComplete>("IsComplete");
    });
// `watched` is not serialized because FetchWatched looks it up again on each use. The group,
// children and curve fields of the types below carry the same flags, as they too are filled in at
// run time.
NODE_CLASS(LuaWatchNode, LuaNode, {
    c.Field("text1", &LuaWatchNode::text1);
    c.Field("text2", &LuaWatchNode::text2);
    c.Field("watched", &LuaWatchNode::watched, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Method<&LuaWatchNode::Construct>(".ctor");
})
NODE_CLASS(LuaTimeoutNode, LuaNode, {
    c.Field("text1", &LuaTimeoutNode::text1);
    c.Field("flag", &LuaTimeoutNode::flag);
    c.Field("value1", &LuaTimeoutNode::value1);
    c.Field("text2", &LuaTimeoutNode::text2);
    c.Field("value2", &LuaTimeoutNode::value2);
    c.Field("number1", &LuaTimeoutNode::number1);
    c.Field("number2", &LuaTimeoutNode::number2);
    c.Field("number3", &LuaTimeoutNode::number3);
    c.Field("timeout", &LuaTimeoutNode::timeout, tressel::kFieldPrivate);
    c.Method<&LuaTimeoutNode::Construct>(".ctor");
    c.Method<&LuaTimeoutNode::SetTimeout>("SetTimeout");
})
NODE_CLASS(LuaCountdownNode, LuaNode, {
    c.Field("text", &LuaCountdownNode::text);
    c.Field("value", &LuaCountdownNode::value);
    c.Field("countdown", &LuaCountdownNode::countdown);
    c.Method<&LuaCountdownNode::Construct>(".ctor");
})
NODE_CLASS(LuaGroupNode, LuaNode, {
    c.Field("text", &LuaGroupNode::text);
    c.Field("value", &LuaGroupNode::value);
    c.Field("group", &LuaGroupNode::group, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("children", &LuaGroupNode::children, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Method<&LuaGroupNode::Construct>(".ctor");
    c.Method<&LuaGroupNode::SetGroup>("SetGroup");
})
NODE_CLASS(LuaNodeT16, LuaNode, {
    c.Field("text", &LuaNodeT16::text);
    c.Method<&LuaNodeT16::Construct>(".ctor");
})
NODE_CLASS(LuaCurveNode, LuaNode, {
    c.Field("value", &LuaCurveNode::value);
    c.Field("keys", &LuaCurveNode::keys);
    c.Field("curve", &LuaCurveNode::curve, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("curveEnd", &LuaCurveNode::curveEnd, tressel::kFieldPrivate);
    c.Field("target", &LuaCurveNode::target);
    c.Method<&LuaCurveNode::Construct>(".ctor");
    c.Method<&LuaCurveNode::SetTarget>("SetTarget");
})
NODE_CLASS(LuaDelayNode, LuaNode, {
    c.Field("number", &LuaDelayNode::number);
    c.Field("countdown", &LuaDelayNode::countdown);
    c.Method<&LuaDelayNode::Construct>(".ctor");
})
NODE_CLASS(LuaNodeT22, LuaNode, {
    c.Field("text", &LuaNodeT22::text);
    c.Field("value1", &LuaNodeT22::value1);
    c.Field("value2", &LuaNodeT22::value2);
    c.Method<&LuaNodeT22::Construct>(".ctor");
})
NODE_CLASS(LuaRadiusNode, LuaNode, {
    c.Field("text", &LuaRadiusNode::text);
    c.Field("radius", &LuaRadiusNode::radius);
    c.Method<&LuaRadiusNode::Construct>(".ctor");
    c.Method<&LuaRadiusNode::OnDrawGizmos>("OnDrawGizmos", MovraEngine::kPrivateMethod);
})
NODE_CLASS(LuaNodeT24, LuaNode, { c.Method<&LuaNodeT24::Construct>(".ctor"); })
NODE_CLASS(LuaNodeT26, LuaNode, {
    c.Field("flag", &LuaNodeT26::flag);
    c.Method<&LuaNodeT26::Construct>(".ctor");
})

void DrawLinkLine(MovraEngine::Transform* from, MovraEngine::GameObject* to)
{
    // With no live linked object nothing is drawn. Only the far end is checked; `from` is the
    // drawing node's own transform.
    if (!Alive(to))
        return;
    // DrawLine takes no colour, so the colour has to be set first.
    MovraEngine::Gizmos::set_color(kGreen);
    MovraEngine::Gizmos::DrawLine(from->get_position(), to->get_transform()->get_position());
}
} // namespace sequence_nodes

// The Construct methods are registered as ".ctor" and share one order: the base Construct, then
// the type's own ops table, then any defaults. A new type needs its ops set here, or its own
// functions are never reached.
void LuaNodeT01::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT01Ops;
}

void LuaNodeT02::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT02Ops;
    flag = true;
}

void LuaNodeT03::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT03Ops;
}

void LuaNodeT05::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT05Ops;
}

void LuaLinkNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kLinkOps;
    text = tressel::NewString("link");
    number = 1.0f;
}

void LuaLinkNode::OnDrawGizmos() { sequence_nodes::DrawLinkLine(get_transform(), linked); }

void LuaLinkNodeB::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kLinkBOps;
    number = 1.0f;
}

void LuaLinkNodeB::OnDrawGizmos() { sequence_nodes::DrawLinkLine(get_transform(), linked); }

void LuaLinkNodeC::Construct()
{
    // The base call installs kLinkBOps and the default number of 1, so the assignment to ops must
    // come after it. In the other order the extra text and flag would not reach Lua.
    LuaLinkNodeB::Construct();
    ops = &sequence_nodes::kLinkCOps;
    extraFlag = true;
}

void LuaNodeT08::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT08Ops;
}

void LuaNodeT09::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT09Ops;
    flag = true;
}

void LuaNodeT10::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT10Ops;
    flag = true;
}

void LuaNodeT11::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT11Ops;
    text = tressel::NewString("");
}

void LuaWatchNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kWatchOps;
}

// Looks the component up afresh on each call, so one added or destroyed while the node runs is
// noticed. The member keeps the raw lookup result; callers should use the return value, which is
// null for anything not alive.
SequenceWatchTarget* LuaWatchNode::FetchWatched()
{
    watched = get_gameObject()->GetComponent<SequenceWatchTarget>();
    return sequence_nodes::Alive(watched) ? watched : nullptr;
}

void LuaTimeoutNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kTimeoutOps;
    value2 = 1;
    // The three numbers go to Lua as x, y and z, here (1, 0, 1). The timeout has no default in
    // this method because TimeoutEnter sets it.
    number1 = 1.0f;
    number2 = 0.0f;
    number3 = 1.0f;
}

void LuaCountdownNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kCountdownOps;
    // Fails the greater-than-zero test in CountDown, so updates leave the node running until a
    // positive countdown is set or something else finishes it.
    countdown = -1.0f;
}

void LuaGroupNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kGroupOps;
}

void LuaGroupNode::SetGroup(MovraEngine::GameObject* groupObject)
{
    group = groupObject;
    // Cleared first so that the nodes of an earlier group are forgotten. If the new group is null
    // or destroyed, GroupUpdate finds no array and keeps waiting until SetGroup gets a live one.
    children = nullptr;
    if (!sequence_nodes::Alive(groupObject))
        return;
    // False leaves out inactive objects. The array is a snapshot, so nodes added or activated
    // later are not waited for until SetGroup is called again. The group must not contain this
    // node, which would then wait for itself.
    children = groupObject->GetComponentsInChildren<SequenceNodeBase>(false);
    const int32_t count = children != nullptr ? static_cast<int32_t>(tressel::ArrayLength(children)) : 0;
    // The children take over this node's owner, which they need to report their own finish under
    // the sequence's name. The owner must therefore be set on this node before SetGroup is called.
    for (int32_t i = 0; i < count; ++i)
        children->Items()[i]->owner = owner;
}

void LuaNodeT16::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT16Ops;
}

void LuaCurveNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kCurveOps;
}

void LuaCurveNode::BuildCurve()
{
    // CurveEnter builds a curve on each enter, so one may be left from the previous run; it is
    // cleaned up before the pointer to it is replaced.
    if (curve != nullptr)
        curve->Cleanup();
    curve = MovraEngine::AnimationCurve::New(keys);
}

void LuaDelayNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kDelayOps;
    // Positive, so the node finishes by itself after about three seconds of updates, unlike
    // LuaCountdownNode with its default of -1.
    countdown = 3.0f;
}

void LuaNodeT22::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT22Ops;
}

void LuaRadiusNode::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kRadiusOps;
    radius = 2.0f;
}

void LuaRadiusNode::OnDrawGizmos()
{
    // The sphere uses only the node's position and its radius, so the object's scale does not
    // change the drawn size. The same radius goes to Lua, where any use of it as a distance takes
    // place.
    MovraEngine::Gizmos::set_color(sequence_nodes::kGreen);
    MovraEngine::Gizmos::DrawWireSphere(get_transform()->get_position(), radius);
}

void LuaNodeT24::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT24Ops;
}

void LuaNodeT26::Construct()
{
    LuaNode::Construct();
    ops = &sequence_nodes::kT26Ops;
}

// The empty body does no work at run time. A call to it from elsewhere makes the linker keep this
// object file when it sits in a static library, and with it the static registrations above, which
// nothing else may refer to by name.
void LinkLuaSequenceNodes() {}
} // namespace Game
