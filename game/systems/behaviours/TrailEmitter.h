#pragma once
// TrailEmitter: a moving object (a character, a boat) disturbs every interactive surface
// registered with the frame services after each stretch of movement.
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct TrailEmitter : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* cachedTransform;
    float step;
    float amplitudeMin;
    float amplitudeMax;
    float areaSize;
    float travelled;
    MovraEngine::Vector3 lastPosition;

    void Construct();
    void Awake();
    void Update();
};

void LinkTrailEmitter();
} // namespace Game
