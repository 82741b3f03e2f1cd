#pragma once
// ContactForwarder: passes its object's trigger enter and exit messages (with the other
// collider) to one Lua function as (collider, 1) and (collider, 0).
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct ContactForwarder : MovraEngine::MovraBehaviour
{
    static constexpr int32_t kNoRef = -2;

    // Registry reference of the Lua function (kNoRef: none).
    int32_t callbackRef;

    void Construct();
    // Takes over the reference; the earlier one is released.
    void SetCallback(int32_t reference);
    void OnTriggerEnter(MovraEngine::Component* other) { Notify(other, 1); }
    void OnTriggerExit(MovraEngine::Component* other) { Notify(other, 0); }
    void OnDestroy() { SetCallback(kNoRef); }
    void Notify(MovraEngine::Object* other, int32_t code);
};

void LinkContactForwarder();
} // namespace Game
