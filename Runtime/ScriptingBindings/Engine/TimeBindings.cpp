// Internal calls of Time, Random and PlayerPrefs.
#include <ctime>
#include <string>

#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"

namespace EngineBindings
{
// --- Random ---

RandomState SeedRandomState(uint32_t s)
{
    return RandomState(s);
}

// The one generator behind both script calls below, so a draw by either moves the sequence on for
// the other. Callers get a reference; a copy would repeat the same draws.
RandomState& GetRandomState()
{
    // Seeded once from the calendar time; never for tokens or nonces.
    static RandomState s_State = SeedRandomState(static_cast<uint32_t>(std::time(nullptr)));
    return s_State;
}

uint32_t NextRandom(RandomState& state)
{
    return state.Get();
}

float RandomRange(RandomState& state, float first, float second)
{
    return state.Range(first, second);
}

// Draws from a half-open range that may run either way: `first` can come out, `second` cannot.
int32_t RandomRangeInt(RandomState& state, int32_t first, int32_t second)
{
    if (first < second)
    {
        // Subtracting as unsigned keeps wide ranges defined: from -2147483648 to 2147483647 the
        // span is 4294967295, which a signed subtraction could not hold.
        const uint32_t span = static_cast<uint32_t>(second) - static_cast<uint32_t>(first);
        // With first = -3, second = 2 and a draw of 12, the span is 5, 12 % 5 is 2 and the result
        // is -1. The sum is unsigned too, so it wraps where signed arithmetic would overflow.
        return static_cast<int32_t>(static_cast<uint32_t>(first) + NextRandom(state) % span);
    }
    if (first > second)
    {
        // The mirrored case counts down from `first`: for 5 and 2 the span is 3, so the results
        // are 5, 4 or 3.
        const uint32_t span = static_cast<uint32_t>(first) - static_cast<uint32_t>(second);
        return static_cast<int32_t>(static_cast<uint32_t>(first) - NextRandom(state) % span);
    }
    // Equal bounds would make the span zero and the modulo undefined; the bound is returned and no
    // draw is used up.
    return first;
}

namespace
{
// The converter takes the address of a string reference, and the by-value parameter serves as that
// location for the length of the call.
std::string TimeUtf8(ScriptingStringPtr text) { return ScriptApi::StringFieldToUtf8(&text); }

float Random_Range(float first, float second) { return RandomRange(GetRandomState(), first, second); }
int32_t Random_RandomRangeInt(int32_t first, int32_t second) { return RandomRangeInt(GetRandomState(), first, second); }

// --- Time ---

TimeManager& Time() { return GetTimeManager(); }
// Scripts get times as float. From 131072 seconds (about 36 hours) neighbouring floats lie 1/64
// second apart, so long sessions lose resolution here even where the manager keeps more.
float Time_get_time() { return static_cast<float>(Time().GetCurTime()); }
float Time_get_timeSinceLevelLoad() { return static_cast<float>(Time().GetTimeSinceLevelLoad()); }
float Time_get_deltaTime() { return Time().GetDeltaTime(); }
float Time_get_fixedTime() { return static_cast<float>(Time().GetFixedTime()); }
float Time_get_unscaledTime() { return static_cast<float>(Time().GetUnscaledTime()); }
float Time_get_unscaledDeltaTime() { return static_cast<float>(Time().GetUnscaledDeltaTime()); }
float Time_get_fixedDeltaTime() { return Time().GetFixedDeltaTime(); }
// The Time setters pass the script's value on as it is; any limit on it has to come from the
// manager.
void Time_set_fixedDeltaTime(float value) { Time().SetFixedDeltaTime(value); }
float Time_get_maximumDeltaTime() { return Time().GetMaximumDeltaTime(); }
void Time_set_maximumDeltaTime(float value) { Time().SetMaximumDeltaTime(value); }
float Time_get_smoothDeltaTime() { return Time().GetSmoothDeltaTime(); }
float Time_get_timeScale() { return Time().GetTimeScale(); }
void Time_set_timeScale(float value) { Time().SetTimeScale(value); }
int32_t Time_get_frameCount() { return Time().GetFrameCount(); }
int32_t Time_get_renderedFrameCount() { return Time().GetRenderFrameCount(); }
float Time_get_realtimeSinceStartup() { return static_cast<float>(Time().GetRealtimeSinceStartup()); }
int32_t Time_get_captureFramerate() { return Time().GetCaptureFramerate(); }
void Time_set_captureFramerate(int32_t value) { Time().SetCaptureFramerate(value); }

// --- PlayerPrefs ---

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value) { return PlayerPrefs::SetInt(TimeUtf8(key), value); }
// The doubled "Set" also stands in the registered name below, which has to equal the script side's
// name exactly; rename both or neither.
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(TimeUtf8(key), TimeUtf8(value));
}
int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue) { return PlayerPrefs::GetInt(TimeUtf8(key), defaultValue); }
ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    // The default is converted to UTF-8 and the outcome back again, so the script receives a new
    // string object even when the text equals the default it passed in.
    const std::string value = PlayerPrefs::GetString(TimeUtf8(key), TimeUtf8(defaultValue));
    return ScriptApi::NewStringWithLength(value.data(), value.size());
}
bool PlayerPrefs_HasKey(ScriptingStringPtr key) { return PlayerPrefs::HasKey(TimeUtf8(key)); }
void PlayerPrefs_DeleteKey(ScriptingStringPtr key) { PlayerPrefs::DeleteKey(TimeUtf8(key)); }

// This prefix stops at the namespace, because three classes share the table; each entry names its
// own class.
#define BODY(name, function) AddBody("MovraEngine." name, tressel::InternalCallOf<&function>())
// Runs during static initialisation, before any script can ask for these names.
const bool s_TimeBodiesRegistered = [] {
    BODY("Random::Range", Random_Range);
    BODY("Random::RandomRangeInt", Random_RandomRangeInt);
    BODY("Time::get_time", Time_get_time);
    BODY("Time::get_timeSinceLevelLoad", Time_get_timeSinceLevelLoad);
    BODY("Time::get_deltaTime", Time_get_deltaTime);
    BODY("Time::get_fixedTime", Time_get_fixedTime);
    BODY("Time::get_unscaledTime", Time_get_unscaledTime);
    BODY("Time::get_unscaledDeltaTime", Time_get_unscaledDeltaTime);
    BODY("Time::get_fixedDeltaTime", Time_get_fixedDeltaTime);
    BODY("Time::set_fixedDeltaTime", Time_set_fixedDeltaTime);
    BODY("Time::get_maximumDeltaTime", Time_get_maximumDeltaTime);
    BODY("Time::set_maximumDeltaTime", Time_set_maximumDeltaTime);
    BODY("Time::get_smoothDeltaTime", Time_get_smoothDeltaTime);
    BODY("Time::get_timeScale", Time_get_timeScale);
    BODY("Time::set_timeScale", Time_set_timeScale);
    BODY("Time::get_frameCount", Time_get_frameCount);
    BODY("Time::get_renderedFrameCount", Time_get_renderedFrameCount);
    BODY("Time::get_realtimeSinceStartup", Time_get_realtimeSinceStartup);
    BODY("Time::get_captureFramerate", Time_get_captureFramerate);
    BODY("Time::set_captureFramerate", Time_set_captureFramerate);
    BODY("PlayerPrefs::TrySetInt", PlayerPrefs_TrySetInt);
    BODY("PlayerPrefs::TrySetSetString", PlayerPrefs_TrySetSetString);
    BODY("PlayerPrefs::GetInt", PlayerPrefs_GetInt);
    BODY("PlayerPrefs::GetString", PlayerPrefs_GetString);
    BODY("PlayerPrefs::HasKey", PlayerPrefs_HasKey);
    BODY("PlayerPrefs::DeleteKey", PlayerPrefs_DeleteKey);
    return true;
}();
#undef BODY
} // namespace

// An empty anchor: referring to it links this file in, and the table's initialiser comes along.
void LinkTimeBindings() {}
} // namespace EngineBindings
