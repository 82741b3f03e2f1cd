#pragma once
// The one-argument engine events the library's widgets publish through: a colour, a
// float, a Vector2, a bool, a text and BaseEventInfo. Each widget declares its own event
// class deriving from the event of its argument type, so that it serializes; this
// library registers the event instances (and the calls and callables of the value types
// the engine image lacks). AddListener and RemoveListener name the run-time call
// operations.
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine::UI
{
struct BaseEventInfo;

using ColorEvent = Events::EngineEvent<Color>;
using FloatEvent = Events::EngineEvent<float>;
using Vector2Event = Events::EngineEvent<Vector2>;
using BoolEvent = Events::EngineEvent<bool>;
using StringEvent = Events::EngineEvent<tressel::String*>;
using EventInfoEvent = Events::EngineEvent<BaseEventInfo*>;

// Registration of a one-argument event instance: the engine's members plus the listener names.
template <class T>
void DescribeOneArgumentEvent(tressel::ClassBuilder<Events::EngineEvent<T>>& c)
{
    using Event = Events::EngineEvent<T>;
    Events::DescribeEngineEvent<T>(c);
    c.template Method<&Event::AddAction>("AddListener");
    c.template Method<&Event::RemoveAction>("RemoveListener");
}

namespace detail
{
void LinkOneArgumentEvents();
}
} // namespace MovraEngine::UI
