/*
 * Compares each accelerometer event with the recent ones and reports a shake when two differ by at
 * least the threshold. A ServiceFrame object calls Update once per frame, which feeds the source's
 * events one by one to Process; a hit goes to onShake if set, otherwise to the Lua global. The
 * tuning values, event source and single instance are static, while the samples and cooldown
 * belong to the instance.
 */
#include "game/app/services/ShakeDetector.h"

#include <memory>

#include "game/app/AppLog.h"
#include "game/app/services/ServiceFrame.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaVm.h"
#include "scripting-api/MovraEngine/Core/Input.h"

namespace Game
{
float ShakeDetector::threshold = 1.0f;
float ShakeDetector::window = 0.1f;
float ShakeDetector::cooldownTime = 0.18f;

namespace
{
std::unique_ptr<ShakeDetector> g_Instance;
int32_t g_Object = 0;
// The frame's accelerometer events as the engine's input reports them.
std::vector<AccelerationSample> EngineAccelerationEvents()
{
    std::vector<AccelerationSample> samples;
    const int32_t count = MovraEngine::Input::get_accelerationEventCount();
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::AccelerationEvent event = MovraEngine::Input::GetAccelerationEvent(i);
        samples.push_back({event.m_Acceleration.x, event.m_Acceleration.y, event.m_Acceleration.z, event.m_TimeDelta});
    }
    return samples;
}

ShakeDetector::EventSource& Source()
{
    static ShakeDetector::EventSource source = &EngineAccelerationEvents;
    return source;
}
} // namespace

void ShakeDetector::SetParameters(float t, float w, float c)
{
    threshold = t;
    window = w;
    cooldownTime = c;
}

void ShakeDetector::SetEventSource(EventSource source)
{
    Source() = source ? std::move(source) : EventSource(&EngineAccelerationEvents);
}

void ShakeDetector::Create()
{
    // If only the hidden object was dropped, Exists is false and a new detector replaces the old
    // one, losing its samples and onShake.
    if (Exists())
        return;
    g_Instance = std::make_unique<ShakeDetector>();
    g_Object = ServiceFrame::CreateObject(kObjectName, [] {
        if (g_Instance)
            g_Instance->Update();
    });
}

bool ShakeDetector::Exists() { return g_Instance && ServiceFrame::Exists(g_Object); }
ShakeDetector* ShakeDetector::Instance() { return Exists() ? g_Instance.get() : nullptr; }

void ShakeDetector::Destroy()
{
    if (g_Object != 0)
        ServiceFrame::DestroyObject(g_Object);
    g_Object = 0;
    g_Instance.reset();
}

void ShakeDetector::Update()
{
    if (!Source())
        return;
    for (const AccelerationSample& sample : Source()())
        Process(sample);
}

bool ShakeDetector::Process(const AccelerationSample& event)
{
    bool shaken = false;
    float span = event.deltaTime;
    for (const AccelerationSample& s : m_Samples)
        span += s.deltaTime;
    // Drops the oldest samples until the rest, with the new event, fit the window. With a window
    // of 0.1 and three samples of 0.04 held, a fourth makes 0.16, so two go and 0.08 remains. One
    // sample is kept even if too old, so that a slow event still has something to compare with.
    while (span > window && m_Samples.size() > 1)
    {
        span -= m_Samples.front().deltaTime;
        m_Samples.pop_front();
    }
    const float limit = threshold * threshold;
    for (size_t i = 0; i < m_Samples.size(); ++i)
    {
        const AccelerationSample& s = m_Samples[i];
        const float dx = event.x - s.x, dy = event.y - s.y, dz = event.z - s.z;
        if (dx * dx + dy * dy + dz * dz >= limit)
        {
            // The matched sample and all before it go, so they cannot trigger a second shake. The
            // erase invalidates s and the index, hence the break.
            m_Samples.erase(m_Samples.begin(), m_Samples.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            m_Cooldown = cooldownTime;
            shaken = true;
            if (onShake)
                onShake();
            else
                CallLuaOnDeviceShake();
            break;
        }
    }
    m_Samples.push_back(event);
    // During a cooldown each event is stored and dropped again at once, so the next finds nothing
    // to compare with. A cooldown of 0.18 with samples of 0.04 uses up five of them.
    while (m_Cooldown > 0.0f && !m_Samples.empty())
    {
        m_Cooldown -= m_Samples.front().deltaTime;
        m_Samples.pop_front();
    }
    return shaken;
}

void ShakeDetector::CallLuaOnDeviceShake()
{
    LuaVm* vm = LuaVmHolder::Get();
    if (!vm)
        return;
    lua_State* L = vm->GetState();
    // Restored at the end, which removes whatever is left: the nil of an undefined global or an
    // error message.
    const int top = LuaApi::lua_gettop(L);
    (LuaApi::lua_getglobal)(L, "OnDeviceShake");
    if (!(LuaApi::lua_isnil)(L, -1))
    {
        try
        {
            if (!vm->PCall(0, 0))
            {
                std::string error;
                LuaApi::ToUtf8(L, -1, error);
                AppLog::Error("OnDeviceShake failed: " + error);
            }
        }
        catch (const std::exception& e)
        {
            AppLog::Error(std::string("OnDeviceShake failed: ") + e.what());
        }
    }
    LuaApi::lua_settop(L, top);
}
} // namespace Game
