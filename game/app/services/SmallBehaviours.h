#pragma once
// Two small script behaviours of "Game.dll", namespace Game: FollowMainCamera keeps its
// object under the main camera, AnalyticsStarter starts the analytics service.
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
struct FollowMainCamera : MovraEngine::MovraBehaviour
{
    // Every frame, while a main camera exists and is enabled, the object's world position
    // becomes (camera x, own y, camera z); otherwise it stays.
    void Update();
};

struct AnalyticsStarter : MovraEngine::MovraBehaviour
{
    inline static const char* const kApplicationId = "movra-demo-analytics";
    // Starts the analytics service with the application identifier.
    void Start();
};
} // namespace Game
