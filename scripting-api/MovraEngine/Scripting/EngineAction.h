#pragma once
// The parameterless action delegate of the engine's events and the UI libraries.
// Invoking a combined action calls its members in the order they were added.
#include "platform/tressel/Delegate.h"

namespace MovraEngine::Events
{
struct EngineAction : tressel::MulticastDelegate
{
    void Invoke();
};
} // namespace MovraEngine::Events
