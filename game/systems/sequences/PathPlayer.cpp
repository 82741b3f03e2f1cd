/*
 * Moves the main camera, or a sequence node's own object, along a path and reports the end of a
 * named run to a Lua function. Play looks the name up under root, has the path measured and resets
 * one PathFollowerNode; the sequence code drives that node through kFollowerOps, whose update
 * lands in Travel. The player's Update polls the node until it is complete and then calls Lua.
 * After a successful Play the player owns the callback reference until Update, Stop, OnDestroy or
 * the next Play releases it.
 */
#include "game/systems/sequences/PathPlayer.h"

#include <string>

#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/lua/LuaSceneLookups.h"
#include "game/lua/LuaVm.h"
#include "game/tween/ObjectTween.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace path_player
{
using MovraEngine::Object;
using MovraEngine::Transform;
using MovraEngine::Vector3;

// A share of the path rather than a distance: it is added to the 0 to 1 position handed to
// SamplePath.
constexpr float kLookAhead = 0.01f;

bool Alive(Object* object) { return object != nullptr && Object::IsAlive(object); }

// Null both without a VM and with a VM that has no state, so callers need just one test before
// touching Lua.
lua_State* State()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// Looks the component up afresh on each call, so nothing goes stale when the path object dies;
// callers must handle null.
PathComponent* PathOf(Transform* pathObject)
{
    return Alive(pathObject) ? pathObject->get_gameObject()->GetComponent<PathComponent>() : nullptr;
}

const char* FollowerName(SequenceNodeBase*) { return "PathFollowerNode"; }
void FollowerEnter(SequenceNodeBase* node)
{
    auto* follower = static_cast<PathFollowerNode*>(node);
    follower->travelled = 0.0f;
    if (PathComponent* path = PathOf(follower->pathObject))
        path->Prepare();
}
void FollowerUpdate(SequenceNodeBase* node, float delta) { static_cast<PathFollowerNode*>(node)->Travel(delta); }
bool FollowerComplete(SequenceNodeBase* node) { return node->state == SequenceNodeBase::kFinished; }
void FollowerFinish(SequenceNodeBase* node) { node->BaseFinish(); }
void FollowerPush(SequenceNodeBase*, lua_State*) {}
void FollowerFill(SequenceNodeBase*, lua_State*) {}
// The entries are positional and must follow the member order of SequenceNodeOps. Enter and finish
// share a signature, as do push and fill, so swapping either pair would still compile.
const SequenceNodeOps kFollowerOps{&FollowerEnter, &FollowerUpdate, &FollowerFinish, &FollowerComplete,
                                   &FollowerName,  &FollowerPush,   &FollowerFill};

tressel::ClassDef<PathComponent, MovraEngine::MovraBehaviour> s_PathComponent(
    "Game.dll", "Game", "PathComponent", [](tressel::ClassBuilder<PathComponent>& c) {
        c.Field("speed", &PathComponent::speed);
        // Points and length are derived data that Prepare rebuilds from the children, so they are
        // not serialized.
        c.Field("points", &PathComponent::points, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("length", &PathComponent::length, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&PathComponent::Construct>(".ctor");
        c.Method<&PathComponent::Prepare>("Prepare");
    });
tressel::ClassDef<PathFollowerNode, SequenceNodeBase> s_PathFollowerNode(
    "Game.dll", "Game", "PathFollowerNode", [](tressel::ClassBuilder<PathFollowerNode>& c) {
        c.Field("pathObject", &PathFollowerNode::pathObject);
        c.Field("ownTarget", &PathFollowerNode::ownTarget);
        c.Field("mode", &PathFollowerNode::mode);
        c.Field("travelled", &PathFollowerNode::travelled, tressel::kFieldPrivate);
        c.Method<&PathFollowerNode::Construct>(".ctor");
    });
tressel::ClassDef<PathPlayer, MovraEngine::MovraBehaviour> s_PathPlayer(
    "Game.dll", "Game", "PathPlayer", [](tressel::ClassBuilder<PathPlayer>& c) {
        c.Field("root", &PathPlayer::root);
        c.Field("follower", &PathPlayer::follower, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("waiting", &PathPlayer::waiting, tressel::kFieldPrivate);
        // A registry reference means something only in the Lua state that issued it, hence not
        // serialized.
        c.Field("callbackRef", &PathPlayer::callbackRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("pathName", &PathPlayer::pathName, tressel::kFieldPrivate);
        c.Method<&PathPlayer::Construct>(".ctor");
        c.Method<&PathPlayer::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&PathPlayer::SetRoot>("SetRoot");
        c.Method<&PathPlayer::Stop>("Stop");
        c.Method<&PathPlayer::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// The path below root as the scripts name it: each part a direct child ("." the object, ".."
// its parent), the last one anywhere below.
MovraEngine::Transform* FindPath(MovraEngine::Transform* root, const std::string& path)
{
    // An empty path is a failed lookup; it does not stand for root itself.
    if (!Alive(root) || path.empty())
        return nullptr;
    ::GameObject* from = ScriptApi::ObjectFromManaged<::GameObject>(root->get_gameObject());
    ::GameObject* found = from != nullptr ? LuaMarshal::FindChildByPath(from, path) : nullptr;
    if (found == nullptr)
        return nullptr;
    // The lookup works on native objects, so the result is turned back into its managed wrapper
    // through the instance id.
    auto* managed = static_cast<MovraEngine::GameObject*>(GetScriptingWrapperForInstanceID(found->GetInstanceID()));
    return Alive(managed) ? managed->get_transform() : nullptr;
}
} // namespace path_player

void PathComponent::Construct()
{
    MovraBehaviour::Construct();
    speed = 2.0f;
}

// Takes a snapshot: child order is path order, and children moved later have no effect until the
// next call.
void PathComponent::Prepare()
{
    MovraEngine::Transform* own = get_transform();
    const int32_t count = own->get_childCount();
    points = tressel::NewArrayOf<MovraEngine::Vector3>(tressel::ClassOf<MovraEngine::Vector3>(), count);
    for (int32_t i = 0; i < count; ++i)
        points->Items()[i] = own->GetChild(i)->get_position();
    // Fewer than two points make no segment; the zero length is what Travel tests before dividing
    // by it.
    length = count >= 2 ? ObjectTween::MeasurePath(points) : 0.0f;
}

void PathFollowerNode::Construct()
{
    SequenceNodeBase::Construct();
    ops = &path_player::kFollowerOps;
    ownTarget = true;
}

// Asks for the main camera on every call, so a change of camera during a run is followed. Null
// when there is none.
MovraEngine::Transform* PathFollowerNode::Moved()
{
    if (ownTarget)
        return get_transform();
    MovraEngine::Camera* camera = MovraEngine::Camera::get_main();
    return path_player::Alive(camera) ? camera->get_transform() : nullptr;
}

void PathFollowerNode::Travel(float delta)
{
    PathComponent* path = path_player::PathOf(pathObject);
    if (path == nullptr)
        return;
    // Covers a path that nobody has prepared yet, for instance when pathObject was changed after
    // the node entered.
    if (path->points == nullptr)
        path->Prepare();
    // A path of one point (or none) has nowhere to go: it is at its end at once.
    const int32_t count = static_cast<int32_t>(tressel::ArrayLength(path->points));
    MovraEngine::Transform* moved = Moved();
    // A zero length would divide by zero below, and a speed of zero or less would never reach the
    // end.
    if (count < 2 || path->length <= 0.0f || path->speed <= 0.0f)
    {
        // The end is the last point, or the first in mode 2, which runs backwards.
        if (count >= 1 && path_player::Alive(moved))
            moved->set_position(path->points->Items()[mode == 2 ? 0 : count - 1]);
        Finish();
        return;
    }
    // With speed 2 and length 10, two seconds give travelled 4 and t 0.4; mode 2 then samples at
    // 0.6. Travel is counted even when there is nothing alive to move, so the run still ends on
    // time.
    travelled += path->speed * delta;
    float t = travelled / path->length;
    const bool end = t >= 1.0f;
    if (end)
        t = 1.0f;
    const float along = mode == 2 ? 1.0f - t : t;
    if (path_player::Alive(moved))
    {
        moved->set_position(ObjectTween::SamplePath(path->points, along));
        // At the end there is nothing ahead to look at, so the rotation of the previous update
        // stays.
        if (mode == 1 && t < 1.0f)
            moved->LookAt(ObjectTween::SamplePath(path->points, along + path_player::kLookAhead));
    }
    if (end)
        Finish();
}

void PathPlayer::Construct()
{
    MovraBehaviour::Construct();
    callbackRef = kNoRef;
    pathName = tressel::NewString("");
}

PathPlayer* PathPlayer::AddTo(MovraEngine::Component* component)
{
    if (!path_player::Alive(component))
        return nullptr;
    MovraEngine::GameObject* object = component->get_gameObject();
    PathPlayer* player = object->GetComponent<PathPlayer>();
    return path_player::Alive(player) ? player : object->AddComponent<PathPlayer>();
}

// The field is cleared even when there is no Lua state. Lua hands freed reference numbers out
// again, so a number kept after its release could free another owner's entry.
void PathPlayer::ReleaseCallback()
{
    lua_State* L = path_player::State();
    if (callbackRef != kNoRef && L != nullptr)
        ::luaL_unref(L, LUA_REGISTRYINDEX, callbackRef);
    callbackRef = kNoRef;
}

// A null name becomes an empty path and fails like an unknown one. On failure the run in progress,
// its callback and its name are left untouched.
void PathPlayer::Play(tressel::String* name, int32_t callback)
{
    const std::string path = name != nullptr ? tressel::StringToUtf8(name) : std::string();
    MovraEngine::Transform* target = path_player::FindPath(root, path);
    if (!path_player::Alive(target))
    {
        MovraEngine::Debug::LogError(tressel::NewString(("PathPlayer: no path " + path).c_str()));
        // The earlier callback stays; the one offered here is not kept.
        lua_State* L = path_player::State();
        if (callback != kNoRef && L != nullptr)
            ::luaL_unref(L, LUA_REGISTRYINDEX, callback);
        return;
    }
    ReleaseCallback();
    callbackRef = callback;
    pathName = name;
    waiting = true;
    if (PathComponent* component = path_player::PathOf(target))
        component->Prepare();
    // The node is made once and reused by later calls; ownTarget false makes it move the main
    // camera, and mode 1 turns the camera along the path.
    if (!path_player::Alive(follower))
    {
        follower = get_gameObject()->AddComponent<PathFollowerNode>();
        follower->ownTarget = false;
        follower->mode = 1;
    }
    // A node that has finished must leave that state, or Update would see the new run as complete
    // at once.
    follower->pathObject = target;
    follower->elapsed = 0.0f;
    follower->travelled = 0.0f;
    follower->state = SequenceNodeBase::kWaiting;
}

void PathPlayer::Update()
{
    if (!waiting || !path_player::Alive(follower) || !follower->IsComplete())
        return;
    // The waiting flag and the reference are both cleared before the Lua call, so a callback that
    // calls Play again keeps the run it starts.
    waiting = false;
    lua_State* L = path_player::State();
    if (callbackRef == kNoRef || L == nullptr)
        return;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, callbackRef);
    ::luaL_unref(L, LUA_REGISTRYINDEX, callbackRef);
    callbackRef = kNoRef;
    // The function already lies on the stack, which keeps it alive after the unref; the path name
    // goes on top as its one argument.
    const std::string path = tressel::StringToUtf8(pathName);
    ::lua_pushlstring(L, path.data(), path.size());
    LuaVmHolder::Get()->PCallNoResults(1);
}

// Stops first because the current run was looked up under the old root.
void PathPlayer::SetRoot(MovraEngine::Transform* transform)
{
    Stop();
    root = transform;
}

// Drops the callback before finishing the node, so a stopped run is not reported to Lua. With
// follower forgotten, the next Play adds a new node.
void PathPlayer::Stop()
{
    ReleaseCallback();
    if (path_player::Alive(follower))
        follower->Finish();
    follower = nullptr;
    waiting = false;
    pathName = tressel::NewString("");
}

void PathPlayer::OnDestroy()
{
    ReleaseCallback();
    waiting = false;
}

void LinkPathPlayer() {}
} // namespace Game
