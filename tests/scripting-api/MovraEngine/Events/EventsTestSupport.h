#pragma once
// Shared fixtures of the engine-event and mouse-event tests: the run time with the
// engine image and a test image, table-driven bodies for the internal calls these
// classes reach, and engine-object stand-ins whose liveness the tests switch.
#include <functional>
#include <string>
#include <vector>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace EventsTestSupport
{
// Engine objects of the test image; alive while their native pointer is set.
struct TestAsset : MovraEngine::Object
{
};
struct OtherAsset : MovraEngine::Object
{
};

// A live engine object of the class (a fake native pointer marks it alive).
MovraEngine::Object* NewLive(tressel::Class* klass);
void Destroy(MovraEngine::Object* object);

// The messages the engine's log received: "level:text".
std::vector<std::string>& LogLines();

std::string Raised(const std::function<void()>& call);
} // namespace EventsTestSupport
