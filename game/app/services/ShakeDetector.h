#pragma once
// ShakeDetector: turns the accelerometer stream into one call of the Lua global
// "OnDeviceShake" per shake, then drops samples for a cooldown.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace Game
{
struct AccelerationSample
{
    float x = 0.0f, y = 0.0f, z = 0.0f; // g
    float deltaTime = 0.0f;             // seconds
};

class ShakeDetector
{
public:
    inline static const char* const kObjectName = "ShakeDetector";
    static float threshold;
    static float window;
    static float cooldownTime;
    static void SetParameters(float threshold, float window, float cooldown);

    // The frame's acceleration events: the engine input's, unless a test installs its own (null
    // restores the engine's).
    typedef std::function<std::vector<AccelerationSample>()> EventSource;
    static void SetEventSource(EventSource source);

    // The hidden behaviour GameMain's start-up creates; its update reads the frame's events.
    static void Create();
    static bool Exists();
    static ShakeDetector* Instance();
    static void Destroy();

    void Update();
    // One event; true when it was taken as a shake.
    bool Process(const AccelerationSample& sample);
    size_t SampleCount() const { return m_Samples.size(); }
    float Cooldown() const { return m_Cooldown; }
    // Called on a shake; defaults to the Lua global.
    std::function<void()> onShake;

    static void CallLuaOnDeviceShake();

private:
    std::deque<AccelerationSample> m_Samples;
    float m_Cooldown = 0.0f;
};
} // namespace Game
