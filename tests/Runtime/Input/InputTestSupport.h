// Shared set-up of the input tests: the class registry with the scene classes, the input
// manager and the player settings, a fresh input manager and time manager in the manager
// table for every test, a clock the tests move, and console capture.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "Runtime/Core/SystemClock.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace InputTestSupport
{
class InputEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterInputManagerClass();
            RegisterPlayerSettingsClass();
        });
    }
};

inline ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new InputEnvironment);

inline double& Now()
{
    static double now = 1000.0;
    return now;
}

inline double FakeClock()
{
    return Now();
}

inline std::string& Captured()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    Captured() += VFormatString(format, args);
    return 0;
}

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Captured().clear();
        SetConsoleOutputHook(&CaptureConsole);
        Now() = 1000.0;
        SetMonotonicClock(&FakeClock);
        time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault));
        input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kTimeManager, time);
        SetManagerInTable(kInputManager, input);
        // Past the first and reset frames, game time follows the clock.
        time->Update();
        time->Update();
        CreateScreenManager();
        UpdateScreenState(640, 1136, 1);
        InitializeTouchInput();
        GetInputEventQueue().Clear();
    }
    void TearDown() override
    {
        ResetTouches();
        CleanupScreenManager();
        GetIPhoneScreenState() = IPhoneScreenState();
        SetManagerInTable(kTimeManager, nullptr);
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(time);
        DestroyObjectNoChecks(input);
        SetMonotonicClock(nullptr);
        SetConsoleOutputHook(nullptr);
    }
    // The input half of one frame after `seconds` of real time: time, axes.
    void BeginFrame(double seconds)
    {
        Now() += seconds;
        time->Update();
        input->ProcessInput();
    }
    void EndFrame()
    {
        input->EndFrame();
        GetInputEventQueue().Clear();
    }
    int Key(const char* name) { return InputManager::KeyCodeForName(name); }

    TimeManager* time = nullptr;
    InputManager* input = nullptr;
};
}
