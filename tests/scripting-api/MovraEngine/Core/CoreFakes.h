// Table-driven internal-call bodies of the facade tests: what the managed side passed,
// and what the native side answers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"

namespace CoreFakes
{
// One recorded load request; the list keeps them in call order.
struct LevelLoad
{
    std::string name;
    int32_t index;
    bool additive;
    bool mustCompleteNextFrame;
};

// Mixes inputs that tests set, such as touches and platform, with records that the bodies write.
struct State
{
    std::vector<LevelLoad> levelLoads;
    std::vector<std::pair<std::string, int32_t>> screenshots;
    std::vector<MovraEngine::Touch> touches;
    std::vector<MovraEngine::AccelerationEvent> accelerations;
    int32_t gyroIndexReads = 0;
    int32_t touchCountReads = 0;
    std::vector<MovraEngine::TouchScreenKeyboard_InternalConstructorHelperArguments> keyboards;
    std::vector<std::string> placeholders;
    int32_t keyboardDestroys = 0;
    bool keyboardDestroyRaises = false;
    MovraEngine::Color movieBackground{};
    // Stays -1 until a movie call stores its control mode.
    int32_t movieControl = -1;
    // Handles in activation order, kept as plain values and not dereferenced by the fakes.
    std::vector<void*> activatedDisplays;
    // Starts as a code the tests expect to be mobile.
    int32_t platform = 8;
};

State& Fakes();
} // namespace CoreFakes
