/*
 * Runs sequences of timed nodes and tells the Lua scripts when each one enters and finishes.
 * SequenceRoot collects the nodes below it and becomes their owner; each node's Update then drives
 * Step, which waits out the delay and calls the node type's table of steps. LuaEnter builds a
 * parameter table, passes it to the scripts and keeps it in the Lua registry, and LuaFinish passes
 * that same table back and frees it. SequenceRootLua polls its nodes each frame and reports the
 * start and the completion. Without a Lua state the timing still runs, but no script is called.
 */
#include "game/systems/sequences/LuaSequence.h"

#include <string>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/tween/ObjectTween.h"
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
using MovraEngine::Vector3;

// The scripts' globals and the tables' keys.
constexpr const char* kEnterFunction = "OnSeqNodeEnter";
constexpr const char* kFinishFunction = "OnSeqNodeFinish";
constexpr const char* kStartFunction = "OnSeqStart";
constexpr const char* kCompleteFunction = "OnSeqComplete";
constexpr const char* kNodeClass = "SequenceNode";
constexpr const char* kRootClass = "SequenceRoot";
constexpr const char* kKeyText = "text";
constexpr const char* kKeyNumber = "number";
constexpr const char* kKeyDuration = "duration";
constexpr const char* kKeyCountdown = "countdown";
constexpr const char* kKeyValue = "value";
constexpr const char* kKeyObject = "object";
constexpr const char* kKeyAmplitude = "amplitude";

bool SeqAlive(Object* object) { return object != nullptr && Object::IsAlive(object); }

// Null while there is no VM or it has no state; callers test for that before they push anything.
lua_State* SeqState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// Expects the table on top of the stack. Pushing the value moves the table to index -2, and
// lua_setfield pops the value, so the table is on top again afterwards. SetText works the same
// way.
void SetNumber(lua_State* L, const char* key, double value)
{
    ::lua_pushnumber(L, value);
    ::lua_setfield(L, -2, key);
}

void SetText(lua_State* L, const char* key, tressel::String* text)
{
    // A null text is stored as an empty string, so the scripts find the key set either way.
    const std::string utf8 = text != nullptr ? tressel::StringToUtf8(text) : std::string();
    ::lua_pushlstring(L, utf8.data(), utf8.size());
    ::lua_setfield(L, -2, key);
}

void PushText(lua_State* L, const std::string& text) { ::lua_pushlstring(L, text.data(), text.size()); }

// Gives an empty string for a null or destroyed object, so it can be used while building an error
// message.
std::string ObjectName(Object* object)
{
    return SeqAlive(object) ? tressel::StringToUtf8(object->get_name()) : std::string();
}

// Base steps.
void SeqNothing(SequenceNodeBase*) {}
void SeqNoUpdate(SequenceNodeBase*, float) {}
bool SeqFinished(SequenceNodeBase* node) { return node->state == SequenceNodeBase::kFinished; }
const char* SeqBaseName(SequenceNodeBase*) { return "SequenceNodeBase"; }
// Nodes without a push of their own reach the scripts under the common node class. The type name
// passed beside them still tells them apart.
void SeqPushDefault(SequenceNodeBase* node, lua_State* L) { LuaMarshal::PushManaged(L, node, kNodeClass); }
void SeqFillNothing(SequenceNodeBase*, lua_State*) {}
void SeqBaseFinish(SequenceNodeBase* node) { node->BaseFinish(); }

// LuaWaitNode.
const char* WaitName(SequenceNodeBase*) { return "LuaWaitNode"; }
void WaitFill(SequenceNodeBase* node, lua_State* L)
{
    auto* wait = static_cast<LuaWaitNode*>(node);
    SetNumber(L, kKeyNumber, wait->number);
    SetNumber(L, kKeyDuration, wait->duration);
}
// Counts only time spent running, starting with the delta of the entering step. With a duration of
// 0.5 and steps of 0.2 the sums are 0.2, 0.4 and 0.6, so the third update finishes the node.
void WaitUpdate(SequenceNodeBase* node, float delta)
{
    auto* wait = static_cast<LuaWaitNode*>(node);
    wait->waited += delta;
    if (wait->waited >= wait->duration)
        wait->Finish();
}
// Matched to SequenceNodeOps by position: enter, update, finish, completion test, type name, push,
// fill. Enter and finish share a signature, so the compiler would not notice them swapped.
const SequenceNodeOps kWaitOps{&LuaNode::LuaEnter, &WaitUpdate, &LuaNode::LuaFinish, &SeqFinished,
                               &WaitName,          &SeqPushDefault, &WaitFill};

// LuaShakeNode.
const char* ShakeName(SequenceNodeBase*) { return "LuaShakeNode"; }
void ShakePushSelf(SequenceNodeBase* node, lua_State* L) { LuaMarshal::PushManaged(L, node, "LuaShakeNode"); }
void ShakeFill(SequenceNodeBase* node, lua_State* L)
{
    auto* shake = static_cast<LuaShakeNode*>(node);
    const std::string text = shake->text != nullptr ? tressel::StringToUtf8(shake->text) : std::string();
    // The table gets either a text or an object, not both. With no text, the object is
    // reportedObject while that is alive, and otherwise the node's own object.
    if (text.empty())
    {
        Object* reported = SeqAlive(shake->reportedObject) ? static_cast<Object*>(shake->reportedObject)
                                                           : static_cast<Object*>(shake->get_gameObject());
        LuaMarshal::PushManaged(L, reported, "GameObject");
        ::lua_setfield(L, -2, kKeyObject);
    }
    else
        SetText(L, kKeyText, shake->text);
    LuaMarshal::PushVector3(L, shake->amplitude.x, shake->amplitude.y, shake->amplitude.z);
    ::lua_setfield(L, -2, kKeyAmplitude);
    // The full duration goes out under the countdown key; timeLeft is only set after the table has
    // been handed over.
    SetNumber(L, kKeyCountdown, shake->duration);
}
void ShakeEnter(SequenceNodeBase* node)
{
    // The scripts are called first, so a duration they set through Configure during the call is
    // the one copied into timeLeft.
    LuaNode::LuaEnter(node);
    auto* shake = static_cast<LuaShakeNode*>(node);
    shake->timeLeft = shake->duration;
}
void ShakeUpdate(SequenceNodeBase* node, float delta) { static_cast<LuaShakeNode*>(node)->Shake(delta); }
const SequenceNodeOps kShakeOps{&ShakeEnter, &ShakeUpdate, &LuaNode::LuaFinish, &SeqFinished,
                                &ShakeName,  &ShakePushSelf, &ShakeFill};

// LuaTimedNode.
const char* TimedName(SequenceNodeBase*) { return "LuaTimedNode"; }
void TimedPushSelf(SequenceNodeBase* node, lua_State* L) { LuaMarshal::PushManaged(L, node, "LuaTimedNode"); }
void TimedFill(SequenceNodeBase* node, lua_State* L)
{
    auto* timed = static_cast<LuaTimedNode*>(node);
    // Checked before any field is written. The exception passes through LuaEnter, which puts the
    // stack back.
    timed->CheckText();
    SetText(L, kKeyText, timed->text);
    SetNumber(L, kKeyCountdown, timed->countdown);
    SetNumber(L, kKeyValue, timed->number);
}
void TimedUpdate(SequenceNodeBase* node, float delta)
{
    auto* timed = static_cast<LuaTimedNode*>(node);
    // Only a countdown above zero is counted. One that starts at zero or below leaves the node
    // running until something else calls Finish. From the default of 1 with steps of 0.4 it goes
    // 0.6, 0.2, -0.2 and finishes on the third.
    if (timed->countdown > 0.0f)
    {
        timed->countdown -= delta;
        if (timed->countdown <= 0.0f)
            timed->Finish();
    }
}
const SequenceNodeOps kTimedOps{&LuaNode::LuaEnter, &TimedUpdate, &LuaNode::LuaFinish, &SeqFinished,
                                &TimedName,         &TimedPushSelf, &TimedFill};

const char* LuaNodeName(SequenceNodeBase*) { return "LuaNode"; }
// A plain LuaNode sends an empty table and has no update, so it stays running until Finish is
// called on it.
const SequenceNodeOps kLuaNodeOps{&LuaNode::LuaEnter, &SeqNoUpdate,  &LuaNode::LuaFinish, &SeqFinished,
                                  &LuaNodeName,       &SeqPushDefault, &SeqFillNothing};

tressel::ClassDef<SequenceNodeBase, MovraEngine::MovraBehaviour> s_SequenceNodeBase(
    "Game.dll", "Game", "SequenceNodeBase", [](tressel::ClassBuilder<SequenceNodeBase>& c) {
        c.Field("delay", &SequenceNodeBase::delay);
        c.Field("owner", &SequenceNodeBase::owner, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("elapsed", &SequenceNodeBase::elapsed, tressel::kFieldPrivate);
        c.Field("state", &SequenceNodeBase::state, tressel::kFieldPrivate);
        c.Field("successors", &SequenceNodeBase::successors, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&SequenceNodeBase::Construct>(".ctor");
        c.Method<&SequenceNodeBase::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&SequenceNodeBase::Update>("Update", MovraEngine::kPrivateMethod);
        // Registered on the base alone: Finish goes through the node's table, so a call on a Lua
        // node still reaches LuaFinish.
        c.Method<&SequenceNodeBase::Finish>("Finish");
        c.Method<&SequenceNodeBase::IsComplete>("IsComplete");
    });
tressel::ClassDef<SequenceRoot, MovraEngine::MovraBehaviour> s_SequenceRoot(
    "Game.dll", "Game", "SequenceRoot", [](tressel::ClassBuilder<SequenceRoot>& c) {
        c.Field("sequenceName", &SequenceRoot::sequenceName);
        c.Field("nodes", &SequenceRoot::nodes, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("started", &SequenceRoot::started, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&SequenceRoot::Construct>(".ctor");
        c.Method<&SequenceRoot::AllComplete>("AllComplete");
    });
tressel::ClassDef<SequenceRootLua, SequenceRoot> s_SequenceRootLua(
    "Game.dll", "Game", "SequenceRootLua", [](tressel::ClassBuilder<SequenceRootLua>& c) {
        c.Field("completeReported", &SequenceRootLua::completeReported, tressel::kFieldPrivate);
        c.Field("startReported", &SequenceRootLua::startReported, tressel::kFieldPrivate);
        c.Method<&SequenceRootLua::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&SequenceRootLua::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&SequenceRootLua::Complete>("Complete");
    });
tressel::ClassDef<LuaNode, SequenceNodeBase> s_LuaNode(
    "Game.dll", "Game", "LuaNode", [](tressel::ClassBuilder<LuaNode>& c) {
        // A registry reference means something only inside the running Lua state, so it is kept
        // out of serialization.
        c.Field("tableRef", &LuaNode::tableRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&LuaNode::Construct>(".ctor");
    });
tressel::ClassDef<LuaWaitNode, LuaNode> s_LuaWaitNode(
    "Game.dll", "Game", "LuaWaitNode", [](tressel::ClassBuilder<LuaWaitNode>& c) {
        c.Field("number", &LuaWaitNode::number);
        c.Field("duration", &LuaWaitNode::duration);
        c.Field("waited", &LuaWaitNode::waited, tressel::kFieldPrivate);
        c.Method<&LuaWaitNode::Construct>(".ctor");
    });
tressel::ClassDef<LuaShakeNode, LuaNode> s_LuaShakeNode(
    "Game.dll", "Game", "LuaShakeNode", [](tressel::ClassBuilder<LuaShakeNode>& c) {
        c.Field("amplitude", &LuaShakeNode::amplitude);
        c.Field("duration", &LuaShakeNode::duration);
        c.Field("text", &LuaShakeNode::text);
        c.Field("reportedObject", &LuaShakeNode::reportedObject);
        c.Field("timeLeft", &LuaShakeNode::timeLeft, tressel::kFieldPrivate);
        c.Field("offset", &LuaShakeNode::offset, tressel::kFieldPrivate);
        c.Field("shakenTarget", &LuaShakeNode::shakenTarget);
        c.Method<&LuaShakeNode::Construct>(".ctor");
        c.Method<&LuaShakeNode::Configure>("Configure");
    });
tressel::ClassDef<LuaTimedNode, LuaNode> s_LuaTimedNode(
    "Game.dll", "Game", "LuaTimedNode", [](tressel::ClassBuilder<LuaTimedNode>& c) {
        c.Field("number", &LuaTimedNode::number);
        c.Field("countdown", &LuaTimedNode::countdown);
        c.Field("text", &LuaTimedNode::text);
        c.Method<&LuaTimedNode::Construct>(".ctor");
        c.Method<&LuaTimedNode::ScaleTo>("ScaleTo");
    });

// Looks at direct children only and takes their nodes whether or not the object is active. Deeper
// nodes are left to the Start of the nodes above them.
void CollectSuccessors(MovraEngine::Transform* parent, tressel::List<SequenceNodeBase*>* into)
{
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::GameObject* child = parent->GetChild(i)->get_gameObject();
        tressel::ArrayOf<SequenceNodeBase*>* found = child->GetComponents<SequenceNodeBase>();
        const int32_t n = found != nullptr ? static_cast<int32_t>(tressel::ArrayLength(found)) : 0;
        for (int32_t k = 0; k < n; ++k)
            tressel::ListAdd(into, found->Items()[k]);
    }
}
} // namespace

const SequenceNodeOps SequenceNodeBase::BaseOps{&SeqNothing,  &SeqNoUpdate,    &SeqBaseFinish, &SeqFinished,
                                                &SeqBaseName, &SeqPushDefault, &SeqFillNothing};

void SequenceNodeBase::Construct()
{
    MovraBehaviour::Construct();
    // kInactive is 0, so a zero-filled node would otherwise switch its object off at its first
    // step.
    state = kWaiting;
}

void SequenceNodeBase::Start()
{
    // CollectNodes may have set the owner already; the search upwards covers a node whose Start
    // runs before its root's.
    if (!SeqAlive(owner))
        owner = get_gameObject()->GetComponentInParent<SequenceRoot>();
    successors = tressel::NewList<SequenceNodeBase*>();
    CollectSuccessors(get_transform(), successors);
}

void SequenceNodeBase::Update() { Step(MovraEngine::Time::get_deltaTime()); }

void SequenceNodeBase::Step(float delta)
{
    if (state == kInactive)
    {
        get_gameObject()->SetActive(false);
        return;
    }
    // Finished nodes stop here, so neither their elapsed time nor their update moves on.
    if (state != kWaiting && state != kRunning)
        return;
    elapsed += delta;
    if (state == kWaiting)
    {
        if (elapsed < delay)
            return;
        // Keeps the overshoot. With a delay of 0.5 and steps of 0.2, the third step reaches 0.6,
        // enters the node and leaves about 0.1 in elapsed.
        elapsed -= delay;
        // Set before OnEnter, because a Finish made during the enter call must not be overwritten
        // afterwards.
        state = kRunning;
        OnEnter();
        // The enter call runs scripts, which may finish the node at once. Updating it after that
        // could finish it a second time.
        if (state != kRunning)
            return;
    }
    OnUpdate(delta);
}

void SequenceNodeBase::BaseFinish()
{
    state = kFinished;
    for (int32_t i = 0; successors != nullptr && i < tressel::ListCount(successors); ++i)
    {
        SequenceNodeBase* next = tressel::ListAt(successors, i);
        // Successors that are already waiting, running or finished are left alone, so a repeated
        // call does not restart them.
        if (SeqAlive(next) && next->state == kInactive)
        {
            // The state goes before the activation: a node still inactive at its next step would
            // switch its object off again.
            next->state = kWaiting;
            next->get_gameObject()->SetActive(true);
        }
    }
}

void SequenceRoot::Construct()
{
    MovraBehaviour::Construct();
    nodes = tressel::NewList<SequenceNodeBase*>();
    started = tressel::NewList<SequenceNodeBase*>();
}

void SequenceRoot::CollectNodes()
{
    // Emptied first, so collecting again does not list a node twice.
    tressel::ListClear(nodes);
    tressel::ArrayOf<SequenceNodeBase*>* found = get_gameObject()->GetComponentsInChildren<SequenceNodeBase>(true);
    const int32_t n = found != nullptr ? static_cast<int32_t>(tressel::ArrayLength(found)) : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        // Replaces an owner the node may have found for itself, so the nodes listed here report
        // under this root's name.
        found->Items()[i]->owner = this;
        tressel::ListAdd(nodes, found->Items()[i]);
    }
}

// Destroyed nodes are passed over, so they cannot hold the sequence up. A root without nodes is
// complete, and SequenceRootLua then reports start and completion in the same update.
bool SequenceRoot::AllComplete()
{
    for (int32_t i = 0; i < tressel::ListCount(nodes); ++i)
    {
        SequenceNodeBase* node = tressel::ListAt(nodes, i);
        if (SeqAlive(node) && !node->IsComplete())
            return false;
    }
    return true;
}

// The authored name wins; a null or empty one falls back to the object's name.
std::string SequenceRoot::Name()
{
    if (sequenceName != nullptr && sequenceName->length > 0)
        return tressel::StringToUtf8(sequenceName);
    return ObjectName(get_gameObject());
}

void SequenceRootLua::Start() { CollectNodes(); }

void SequenceRootLua::Update()
{
    // Reported from the first frame, not at start: the scripts' start-up runs in between.
    if (!completeReported)
        ReportStart();
    if (!completeReported && AllComplete())
        ReportComplete();
}

void SequenceRootLua::ReportStart()
{
    lua_State* L = SeqState();
    if (startReported || L == nullptr)
        return;
    // Set before the call, so the start is not reported again whatever the script does.
    startReported = true;
    ::lua_getglobal(L, kStartFunction);
    // The start function takes the root and then the name; the completion function takes them the
    // other way round.
    LuaMarshal::PushManaged(L, this, kRootClass);
    PushText(L, Name());
    LuaVmHolder::Get()->PCallNoResults(2);
}

void SequenceRootLua::ReportComplete()
{
    // Set before the scripts run, so a Complete call made from inside the callback does nothing.
    // It is also set when there is no Lua state, in which case the completion is not reported
    // later.
    completeReported = true;
    startReported = false;
    lua_State* L = SeqState();
    if (L == nullptr)
        return;
    ::lua_getglobal(L, kCompleteFunction);
    PushText(L, Name());
    LuaMarshal::PushManaged(L, this, kRootClass);
    LuaVmHolder::Get()->PCallNoResults(2);
}

// Reports completion early without touching the nodes, which keep running. Once reported, by this
// or by Update, further calls do nothing.
void SequenceRootLua::Complete()
{
    if (!completeReported)
        ReportComplete();
}

void LuaNode::Construct()
{
    SequenceNodeBase::Construct();
    // Zero would pass for a real reference in LuaFinish. The value -2 is also Lua's own LUA_NOREF.
    tableRef = kNoRef;
    ops = &kLuaNodeOps;
}

void LuaNode::LuaEnter(SequenceNodeBase* base)
{
    auto* node = static_cast<LuaNode*>(base);
    // Without a live owner the scripts are not told. tableRef then stays kNoRef, so LuaFinish only
    // marks the node finished.
    if (!SeqAlive(node->owner))
        return;
    // Recorded even when there is no Lua state to call.
    tressel::ListAdd(node->owner->started, base);
    lua_State* L = SeqState();
    if (L == nullptr)
        return;
    // Taken before the table is pushed, so going back to it drops the table and whatever a failed
    // fill left above it.
    const int top = ::lua_gettop(L);
    ::lua_newtable(L);
    try
    {
        node->FillTable(L);
    }
    catch (...)
    {
        // A node that refuses its fields (a missing text or watched component) leaves the
        // scripts' stack as it found it.
        ::lua_settop(L, top);
        // The node is already running and listed in started by now, but holds no table, so a later
        // finish marks it without calling the scripts.
        throw;
    }
    ::lua_getglobal(L, kEnterFunction);
    ::lua_pushvalue(L, -2);
    ::lua_pushstring(L, node->TypeName());
    PushText(L, node->owner->Name());
    node->PushSelf(L);
    // The arguments are a second reference to the table, the type name, the sequence name and the
    // node. The call has to use up the function and these four, leaving the first reference on top
    // for luaL_ref, which pops it.
    LuaVmHolder::Get()->PCallNoResults(4);
    node->tableRef = ::luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaNode::LuaFinish(SequenceNodeBase* base)
{
    auto* node = static_cast<LuaNode*>(base);
    // Comes first, so the node counts as complete for the root even when no script can be called.
    // It only sets the state: successors are not woken as BaseFinish would do.
    node->MarkFinished();
    lua_State* L = SeqState();
    // No reference means the enter call never handed over a table, or that an earlier finish has
    // already released it.
    if (node->tableRef == kNoRef || L == nullptr)
        return;
    // A node that holds a table must still have its owner for the name below. This is tested
    // before anything is pushed, so the stack is untouched when it raises.
    if (!SeqAlive(node->owner))
        tressel::RaiseNullReferenceEmpty();
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, node->tableRef);
    ::lua_getglobal(L, kFinishFunction);
    ::lua_pushvalue(L, -2);
    ::lua_pushstring(L, node->TypeName());
    PushText(L, node->owner->Name());
    node->PushSelf(L);
    LuaVmHolder::Get()->PCallNoResults(4);
    ::lua_pop(L, 1);
    ::luaL_unref(L, LUA_REGISTRYINDEX, node->tableRef);
    // luaL_unref lets Lua give the same number to another value, so keeping it could fetch a
    // foreign table on a second finish.
    node->tableRef = kNoRef;
}

void LuaWaitNode::Construct()
{
    LuaNode::Construct();
    ops = &kWaitOps;
}

void LuaShakeNode::Construct()
{
    LuaNode::Construct();
    ops = &kShakeOps;
}

// Also resets timeLeft, so calling it on a running node starts the shake over with the new
// duration.
void LuaShakeNode::Configure(MovraEngine::Transform* target, float ax, float ay, float az, float seconds)
{
    shakenTarget = target;
    amplitude = Vector3(ax, ay, az);
    duration = seconds;
    timeLeft = seconds;
}

void LuaShakeNode::Shake(float delta)
{
    // A duration of zero enters with timeLeft at 0, and the first positive delta takes it below
    // zero, so the node finishes without moving anything.
    if (timeLeft >= 0.0f)
        timeLeft -= delta;
    if (timeLeft < 0.0f)
    {
        shakenTarget = nullptr;
        Finish();
        return;
    }
    // A missing target only skips the movement. The countdown above goes on, so the node still
    // finishes on time.
    if (!SeqAlive(shakenTarget))
        return;
    // A zero duration with a zero delta would divide zero by zero.
    const float c = duration > 0.0f ? 1.0f - (duration - timeLeft) / duration : 0.0f;
    // The factor is the share of time left. With a duration of 2 and 1.5 left it is 1 - 0.5 / 2 =
    // 0.75, so an x amplitude of 4 gives a range from -3 to 3. At exactly zero left the range is
    // empty.
    offset = Vector3(MovraEngine::Random::Range(-c * amplitude.x, c * amplitude.x),
                     MovraEngine::Random::Range(-c * amplitude.y, c * amplitude.y),
                     MovraEngine::Random::Range(-c * amplitude.z, c * amplitude.z));
    // The offsets add up: the target ends where the last one leaves it.
    shakenTarget->Translate(offset, 0);
}

void LuaTimedNode::Construct()
{
    LuaNode::Construct();
    ops = &kTimedOps;
    // A node nobody has configured counts down one second.
    number = 1.0f;
    countdown = 1.0f;
}

// Null and empty are refused alike. The object's name goes into the message so the node can be
// found in the scene.
void LuaTimedNode::CheckText()
{
    if (text == nullptr || text->length == 0)
        tressel::RaiseException("System", "InvalidOperationException", "LuaTimedNode needs a text: %s",
                                ObjectName(get_gameObject()).c_str());
}

// Uses no node state and gives all three axes the same size: a scale of 2 becomes (2, 2, 2).
void LuaTimedNode::ScaleTo(MovraEngine::GameObject* target, float scale, float seconds)
{
    ObjectTween::SizeTo(target, Vector3(scale, scale, scale), seconds);
}

// Empty on purpose of linking only: a reference to it brings this object file, with its static
// class definitions, out of a static library.
void LinkLuaSequence() {}
} // namespace Game
