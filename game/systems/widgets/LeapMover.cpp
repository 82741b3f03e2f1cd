/*
 * Slides an object over the ground to a point, braking evenly so that it comes to rest there.
 * StartLeap plays the animation, measures the flat distance and derives the deceleration; Update
 * then hands each frame's time to Step while moved is alive. Height plays no part in the slide:
 * the ground height found at the start is applied on arrival. Stop drops the leap where it stands.
 */
#include "game/systems/widgets/LeapMover.h"

#include <cmath>

#include "game/systems/entities/GroundProbe.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
// The probe's ray starts this high above the target.
constexpr float kProbeHeight = 500.0f;
// Keeps the landing point slightly above the ground height that the probe returns.
constexpr float kLandingLift = 0.1f;
// Measured on the ground plane; closer than this, Step places the object exactly on the target,
// which also keeps its division by distanceLeft away from zero.
constexpr float kArrivalDistance = 0.05f;

tressel::ClassDef<LeapMover, MovraEngine::MovraBehaviour> s_LeapMover(
    "Game.dll", "Game", "LeapMover", [](tressel::ClassBuilder<LeapMover>& c) {
        c.Field("distance", &LeapMover::distance);
        c.Field("spare", &LeapMover::spare);
        c.Field("distanceLeft", &LeapMover::distanceLeft, tressel::kFieldPrivate);
        c.Field("initialSpeed", &LeapMover::initialSpeed);
        c.Field("moved", &LeapMover::moved, tressel::kFieldPrivate);
        c.Field("target", &LeapMover::target, tressel::kFieldPrivate);
        c.Field("deceleration", &LeapMover::deceleration, tressel::kFieldPrivate);
        c.Field("speed", &LeapMover::speed, tressel::kFieldPrivate);
        c.Method<&LeapMover::Construct>(".ctor");
        c.Method<&LeapMover::Update>("Update", MovraEngine::kPrivateMethod);
    });

// Ignores y, so a difference in height neither lengthens the leap nor changes its braking.
float FlatDistance(const MovraEngine::Vector3& a, const MovraEngine::Vector3& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

void LeapMover::Construct()
{
    distance = 4.0f;
    spare = 10.0f;
    initialSpeed = 10.0f;
    deceleration = -5.0f;
}

// A leap under way is not affected, as initialSpeed is read when a leap starts. StartLeap replaces
// distance with the one it measures.
void LeapMover::SetSpeeds(float initial, float newDistance, float newSpare)
{
    initialSpeed = initial;
    distance = newDistance;
    spare = newSpare;
}

void LeapMover::StartLeap(tressel::String* name, float x, float y, float z)
{
    auto* animation = get_gameObject()->GetComponentInChildren<MovraEngine::Animation>();
    // Each check comes before the first change, so a leap that cannot start leaves an earlier one
    // running.
    if (animation == nullptr || name == nullptr)
        return;
    MovraEngine::AnimationState* state = animation->get_Item(name);
    if (state == nullptr)
        return;
    state->set_layer(1);
    animation->Play(name, MovraEngine::PlayMode::StopAll);
    moved = get_transform();
    target = MovraEngine::Vector3(x, y, z);
    speed = initialSpeed;
    distance = FlatDistance(moved->get_position(), target);
    // Constant deceleration that stops at the target: -v0^2 / (2 d); a leap onto the spot
    // itself arrives at once and needs none (the division would give infinity).
    deceleration = distance > 0.0f ? initialSpeed / (-2.0f * distance / initialSpeed) : 0.0f;
    // Done after the distance is taken; the given y is replaced by the ground height below x and
    // z.
    target.y = GroundProbe::CastDown(x, kProbeHeight, z, 0.0f) + kLandingLift;
}

void LeapMover::Stop()
{
    moved = nullptr;
    target = MovraEngine::Vector3(0.0f, 0.0f, 0.0f);
    speed = 0.0f;
}

void LeapMover::Update()
{
    if (MovraEngine::Object::IsAlive(moved))
        Step(MovraEngine::Time::get_deltaTime());
}

void LeapMover::Step(float delta)
{
    // The speed has run out, so the leap ends at the present position.
    if (speed <= 0.0f)
    {
        moved = nullptr;
        return;
    }
    MovraEngine::Vector3 position = moved->get_position();
    const float dx = target.x - position.x;
    const float dz = target.z - position.z;
    distanceLeft = std::sqrt(dx * dx + dz * dz);
    if (distanceLeft < kArrivalDistance)
    {
        moved->set_position(target);
        return;
    }
    // The fraction of the remaining way covered this frame, at most 1 so that a long frame cannot
    // overshoot. With speed 10, delta 0.1 and 4 left it is 0.25.
    const float step = std::fmin(speed * delta, distanceLeft) / distanceLeft;
    position.x += dx * step;
    position.z += dz * step;
    // Only x and z were changed, so the object keeps its own height while it slides.
    moved->set_position(position);
    // Lowered after the move, so a frame travels at the speed it began with.
    speed += deceleration * delta;
}

void LinkLeapMover() {}
} // namespace Game
