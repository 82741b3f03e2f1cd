/*
 * Keeps one time sample per frame on a hidden component, so every reader within a frame sees the
 * same time and step. The static getters go through Instance, which spawns the holder object when
 * needed, and Update then advances the sample.
 */
#include "game/ui-toolkit/UIRealTimeClock.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
UIRealTimeClock* UIRealTimeClock::instance = nullptr;

namespace
{
// Limits a step to between 0 and 1, so a stall of 3.5 seconds is reported as 1.
float ClampUnit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

tressel::ClassDef<UIRealTimeClock, MovraEngine::MovraBehaviour> s_Clock(
    kToolkitImage, kToolkitNamespace, "UIRealTimeClock",
    [](tressel::ClassBuilder<UIRealTimeClock>& c)
    {
        c.Field("time", &UIRealTimeClock::time, tressel::kFieldPrivate);
        c.Field("deltaTime", &UIRealTimeClock::deltaTime, tressel::kFieldPrivate);
        c.StaticField("instance", &UIRealTimeClock::instance, tressel::kFieldPrivate);
        c.Method<&UIRealTimeClock::get_time>("get_time");
        c.Method<&UIRealTimeClock::get_deltaTime>("get_deltaTime");
        c.Method<&UIRealTimeClock::Update>("Update", MovraEngine::kPrivateMethod);
    });
} // namespace

UIRealTimeClock* UIRealTimeClock::Spawn()
{
    MovraEngine::GameObject* holder = MovraEngine::GameObject::New(kObjectName);
    MovraEngine::Object::DontDestroyOnLoad(holder);
    // Seeding the time below keeps the first Update from measuring a step that reaches back to
    // startup.
    instance = holder->AddComponent<UIRealTimeClock>();
    // Mends UI timing that depends on machine speed: under a capture frame rate the clock starts from the frame clock.
    if (instance != nullptr)
        instance->time = MovraEngine::Time::get_captureFramerate() > 0 ? MovraEngine::Time::get_unscaledTime()
                                                                      : MovraEngine::Time::get_realtimeSinceStartup();
    return instance;
}

UIRealTimeClock* UIRealTimeClock::Instance()
{
    // Tests through the engine's liveness check, not for a null pointer, so a clock that was
    // destroyed is replaced as well.
    if (!MovraEngine::Object::op_Implicit(instance))
        Spawn();
    return instance;
}

float UIRealTimeClock::get_time()
{
    UIRealTimeClock* clock = Instance();
    return clock ? clock->time : MovraEngine::Time::get_realtimeSinceStartup();
}

float UIRealTimeClock::get_deltaTime()
{
    UIRealTimeClock* clock = Instance();
    return clock ? clock->deltaTime : 0.0f;
}

void UIRealTimeClock::Update()
{
    // Mends UI timing that depends on machine speed: under a capture frame rate each frame steps 1/rate.
    const int32_t captureRate = MovraEngine::Time::get_captureFramerate();
    // At a capture rate of 30, a time of 2.0 becomes about 2.033, whatever the frame really took.
    const float now = captureRate > 0 ? time + 1.0f / static_cast<float>(captureRate)
                                      : MovraEngine::Time::get_realtimeSinceStartup();
    // Must be computed before time is overwritten. If captured time ran ahead of the real clock,
    // ending the capture gives a negative difference, which is clamped to 0.
    deltaTime = ClampUnit(now - time);
    time = now;
}
void detail::LinkRealTimeClock() {}
} // namespace XUI
