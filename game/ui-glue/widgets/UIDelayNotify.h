#pragma once
// Scene-set helpers: a delayed notification that turns each Notify into one run of a callback
// list a fixed number of frames later, and a switch that shows or hides objects only when the
// game-wide flag set by the start-up is on.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIDelayNotify : MovraEngine::MovraBehaviour
{
    int32_t delayFrames;
    EventDelegate::List* onNotify;
    int32_t pendingCount;
    int32_t frameCounter;

    void Ctor();
    // Reached by name from scene lists and messages.
    void Notify() { ++pendingCount; }
    void Update();
};

struct GlobalFlagSwitch : MovraEngine::MovraBehaviour
{
    static bool globalFlag;

    bool showObjects;
    tressel::ArrayOf<MovraEngine::GameObject*>* objects;

    static bool get_globalFlag() { return globalFlag; }
    static void set_globalFlag(bool value) { globalFlag = value; }
    void ApplyGlobalFlag();
    // Active objects are on the UI layer (5), hidden ones on the last layer (31).
    static void SetActiveAndLayer(MovraEngine::GameObject* gameObject, bool state);
    void Start() { ApplyGlobalFlag(); }
};

namespace detail
{
void LinkUIDelayNotify();
}
} // namespace XUI
