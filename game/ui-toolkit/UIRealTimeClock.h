#pragma once
// The toolkit's real-time clock: samples the real time once per frame, so interface
// motion goes on while the game is paused or slowed. It creates itself on first use and
// survives scene loads. While a capture frame rate N is set, the sampled time steps by
// exactly 1/N per frame, so motion does not depend on load.
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIRealTimeClock : MovraEngine::MovraBehaviour
{
    static constexpr const char* kObjectName = "_RealTime";

    float time;
    float deltaTime;

    static UIRealTimeClock* instance;

    static float get_time();
    static float get_deltaTime();
    static UIRealTimeClock* Spawn();
    void Update();

private:
    static UIRealTimeClock* Instance();
};
} // namespace XUI
