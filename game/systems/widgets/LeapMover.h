#pragma once
// LeapMover: slides its object to a point on the ground with constant deceleration (the
// speed reaches 0 at the target) while playing a named animation on a layer above the
// others.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Transform;
}

namespace Game
{
struct LeapMover : MovraEngine::MovraBehaviour
{
    float distance;
    float spare;
    float distanceLeft;
    float initialSpeed;
    MovraEngine::Transform* moved;
    MovraEngine::Vector3 target;
    float deceleration;
    float speed;

    void Construct();
    void SetSpeeds(float initial, float newDistance, float newSpare);
    // Without an Animation in the object or its children, or without the named state,
    // nothing happens.
    void StartLeap(tressel::String* name, float x, float y, float z);
    void Stop();
    void Update();
    // One frame's move over delta seconds.
    void Step(float delta);
};

void LinkLeapMover();
} // namespace Game
