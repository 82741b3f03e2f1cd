#pragma once
// LuaEventBinding: forwards events of its object to a method of a Lua table, called as
// handler:Method(self value, argument) with the handler and self value held by registry
// references.
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct LuaEventBinding : MovraEngine::MovraBehaviour
{
    static constexpr int32_t kNoRef = -2;
    static constexpr const char* kEventA = "OnEvent";
    static constexpr const char* kEventB = "OnValue";

    int32_t handlerRef;
    int32_t selfRef;

    void Construct();
    void SetRefs(int32_t handler, int32_t self);
    // A text argument goes as a string, a boxed int as an integer; none (or anything else)
    // as nil.
    void Call(const char* eventName, tressel::Object* argument);
    void OnEventA(tressel::Object* argument) { Call(kEventA, argument); }
    void OnEventB(int32_t value);
    void Release();
    void OnDestroy() { Release(); }
};

void LinkLuaEventBinding();
} // namespace Game
