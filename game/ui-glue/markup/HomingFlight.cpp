/*
 * Flies a mover towards an object or a fixed point and reports the end of the flight to Lua. A
 * Start call fills HomingState; Update then advances it by the elapsed time until the mover
 * arrives or its lifetime runs out. Positions, movement and facing go through HomingHooks, so the
 * state holds plain values and the callback's registry reference.
 */
#include "game/ui-glue/markup/HomingFlight.h"

#include <cmath>

#include "game/lua/LuaLog.h"
#include "game/lua/LuaVm.h"

namespace Game
{
namespace
{
// The engine's vector rules: normalising a near-zero vector gives zero, and two vectors
// differ when the square of their distance reaches a tiny epsilon.
constexpr float kHomingNormalizeEpsilon = 1e-5f;
constexpr float kHomingEqualityEpsilon = 9.99999944e-11f;

float Length(const Vector3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector3f Normalized(const Vector3f& v)
{
    float m = Length(v);
    return m > kHomingNormalizeEpsilon ? Vector3f(v.x / m, v.y / m, v.z / m) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f CrossOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool Differ(const Vector3f& a, const Vector3f& b)
{
    Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z >= kHomingEqualityEpsilon;
}

void StoreStart(HomingState& state, int32_t callback, const Vector3f& launchVector, float speed, float lifetime,
                float arriveDistance)
{
    state.launchVector = launchVector;
    state.speed = speed;
    state.remainingLifetime = lifetime;
    state.finished = false;
    state.luaCallback = callback;
    state.arriveDistance = arriveDistance;
    state.started = true;
}
} // namespace

void HomingState::SetDefaults()
{
    launchVector = Vector3f(0.0f, 0.0f, 0.0f);
    hasTarget = false;
    speed = kDefaultSpeed;
    finished = false;
    remainingLifetime = kDefaultLifetime;
    arriveDistance = kDefaultArriveDistance;
    luaCallback = LuaRefs::NoRef;
    targetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    started = false;
}

void Homing::StartTowardsObject(HomingState& state, HomingHooks& hooks, bool targetGiven, int32_t callback,
                                const Vector3f& launchVector, float speed, float lifetime, float arriveDistance)
{
    StoreStart(state, callback, launchVector, speed, lifetime, arriveDistance);
    state.hasTarget = targetGiven;
    if (!targetGiven)
    {
        LuaLog::Error("HomingMover: started towards no target object; flying to the last known target position");
        return;
    }
    // Sampled at once, so there is a position to fly to even if the target is gone before the
    // first step.
    state.targetPosition = hooks.TargetPosition();
}

void Homing::StartTowardsPoint(HomingState& state, int32_t callback, const Vector3f& launchVector,
                               const Vector3f& point, float speed, float lifetime, float arriveDistance)
{
    StoreStart(state, callback, launchVector, speed, lifetime, arriveDistance);
    state.hasTarget = false;
    state.targetPosition = point;
}

Vector3f Homing::GetTargetPosition(HomingState& state, HomingHooks& hooks)
{
    // Once the target is no longer alive, the last position seen stays the goal.
    if (state.hasTarget && hooks.TargetAlive())
        state.targetPosition = hooks.TargetPosition();
    return state.targetPosition;
}

bool Homing::Step(HomingState& state, HomingHooks& hooks, float deltaTime)
{
    Vector3f p = GetTargetPosition(state, hooks);
    Vector3f d = p - hooks.MoverPosition();
    float distance = Length(d);
    hooks.MoveMoverTo(hooks.MoverPosition() + Normalized(d) * (state.speed * deltaTime));
    const Vector3f worldUp(0.0f, 1.0f, 0.0f);
    Vector3f up = worldUp;
    // The double cross product gives the part of world up at right angles to d, unnormalised: d =
    // (3, 4, 0) gives (-12, 9, 0).
    if (Differ(up, d))
        up = CrossOf(d, CrossOf(worldUp, d));
    hooks.FaceTowards(p, up);
    // The distance predates the move, so the step is taken off: 10 away at speed 5 for 0.1 seconds
    // leaves 9.5, and with an arrive distance of 1 the flight goes on.
    return distance - state.speed * deltaTime >= state.arriveDistance;
}

bool HomingHooks::StepMover(HomingState& state, float deltaTime) { return Homing::Step(state, *this, deltaTime); }

void Homing::Update(HomingState& state, HomingHooks& hooks, float deltaTime)
{
    if (!state.started || state.finished)
        return;
    state.remainingLifetime -= deltaTime;
    bool still = hooks.StepMover(state, deltaTime);
    // If arrival and the end of the lifetime fall in one update, arrival wins: Lua gets false for
    // arrived, true for timed out.
    if (still && state.remainingLifetime > 0.0f)
        return;
    state.finished = true;
    hooks.SendEndToChildren();
    if (state.luaCallback == LuaRefs::NoRef)
        return;
    LuaVm* vm = LuaVmHolder::Get();
    int32_t callback = state.luaCallback;
    // Cleared before the call, so a flight started from within the callback keeps its own new
    // reference.
    state.luaCallback = LuaRefs::NoRef;
    if (vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, callback);
    ::luaL_unref(L, LUA_REGISTRYINDEX, callback);
    // The function already on the stack stays alive after the unref. This must push exactly one
    // value, since the call below counts two arguments.
    hooks.PushMoverObject(L);
    ::lua_pushboolean(L, still ? 1 : 0);
    vm->PCallNoResults(2);
}
} // namespace Game
