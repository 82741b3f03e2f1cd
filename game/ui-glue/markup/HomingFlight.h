#pragma once
// The flight of a homing mover apart from the engine objects it moves: a straight line
// towards a target object or a point, facing it, until the next step would come within
// the arrive distance or the lifetime runs out; then the end message to the children and,
// once, the Lua function handed over at the start (with true when the lifetime ran out).
#include <cstdint>

#include "Runtime/Maths/Vector3.h"
#include "game/lua/LuaApi.h"

namespace Game
{
struct HomingState
{
    Vector3f launchVector;
    bool hasTarget;
    float speed;
    bool finished;
    float remainingLifetime;
    float arriveDistance;
    int32_t luaCallback;
    Vector3f targetPosition;
    // Set by a start: a mover that was never started does nothing per frame.
    bool started;

    static constexpr float kDefaultSpeed = 3.0f;
    static constexpr float kDefaultLifetime = 4.0f;
    static constexpr float kDefaultArriveDistance = 0.2f;
    // The values before any start (a managed object is made zeroed: its owner calls this).
    void SetDefaults();
};

// What the flight asks of the engine.
class HomingHooks
{
public:
    virtual ~HomingHooks() = default;
    virtual Vector3f MoverPosition() = 0;
    virtual void MoveMoverTo(const Vector3f& position) = 0;
    virtual void FaceTowards(const Vector3f& point, const Vector3f& up) = 0;
    // The target object is set and not destroyed.
    virtual bool TargetAlive() = 0;
    virtual Vector3f TargetPosition() = 0;
    // The end message to every child of the mover's transform.
    virtual void SendEndToChildren() = 0;
    // The mover's game object onto the Lua stack (one value).
    virtual void PushMoverObject(lua_State* L) = 0;
    // The step the per-frame work takes; a mover whose step can be overridden answers through
    // its own dispatch.
    virtual bool StepMover(HomingState& state, float deltaTime);
};

namespace Homing
{
// Both starts store the values and reset `finished`; a target without an object flies
// to the point. A start with a null target object logs an error and keeps the target
// position it last knew.
void StartTowardsObject(HomingState& state, HomingHooks& hooks, bool targetGiven, int32_t callback,
                        const Vector3f& launchVector, float speed, float lifetime, float arriveDistance);
void StartTowardsPoint(HomingState& state, int32_t callback, const Vector3f& launchVector, const Vector3f& point,
                       float speed, float lifetime, float arriveDistance);
Vector3f GetTargetPosition(HomingState& state, HomingHooks& hooks);
// One step: moves and turns the mover; true while it is still farther than the arrive distance.
bool Step(HomingState& state, HomingHooks& hooks, float deltaTime);
// The per-frame work (the engine's scaled delta time).
void Update(HomingState& state, HomingHooks& hooks, float deltaTime);
} // namespace Homing
} // namespace Game
