/*
 * Registers with the managed runtime the closed one-argument event classes for six argument types,
 * plus the delegate and call classes for Color and Vector2. The work is done by the constructors
 * of static ClassDef objects, and DescribeOneArgumentEvent supplies the members of the six events,
 * so they differ in argument type and name alone.
 */
#include "scripting-api/UI/Core/OneArgumentEvents.h"

#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassDef;
using namespace MovraEngine::Events;
// The classes carry the engine's namespace although they are registered in the UI image, so a
// lookup has to combine that image with this namespace.
constexpr const char* kEventsNamespace = "MovraEngine.Events";
// Abstract, so these events serve as bases: a widget derives a concrete class, as
// ScrollPositionEvent does from Vector2Event, and creates that.
constexpr uint32_t kEventFlags = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSerializable;

// Callables and calls of the value types the engine image does not declare.
ClassDef<EngineActionOf<Color>, tressel::MulticastDelegate> s_ColorAction(kUIImageName, kEventsNamespace,
                                                                         "EngineAction`1[MovraEngine.Color]");
ClassDef<EngineActionOf<Vector2>, tressel::MulticastDelegate> s_Vector2Action(kUIImageName, kEventsNamespace,
                                                                             "EngineAction`1[MovraEngine.Vector2]");
ClassDef<EngineCall<Color>, EngineCallBase> s_ColorCall(kUIImageName, kEventsNamespace,
                                                        "EngineCall`1[MovraEngine.Color]", &DescribeEngineCall<Color>);
ClassDef<EngineCall<Vector2>, EngineCallBase> s_Vector2Call(kUIImageName, kEventsNamespace,
                                                            "EngineCall`1[MovraEngine.Vector2]",
                                                            &DescribeEngineCall<Vector2>);

ClassDef<ColorEvent, EngineEventBase> s_ColorEvent(kUIImageName, kEventsNamespace, "EngineEvent`1[MovraEngine.Color]",
                                                   &DescribeOneArgumentEvent<Color>, kEventFlags);
// The name spells the argument as its managed type, so float appears as System.Single; the number
// after the backtick is the count of type arguments.
ClassDef<FloatEvent, EngineEventBase> s_FloatEvent(kUIImageName, kEventsNamespace, "EngineEvent`1[System.Single]",
                                                   &DescribeOneArgumentEvent<float>, kEventFlags);
ClassDef<Vector2Event, EngineEventBase> s_Vector2Event(kUIImageName, kEventsNamespace,
                                                       "EngineEvent`1[MovraEngine.Vector2]",
                                                       &DescribeOneArgumentEvent<Vector2>, kEventFlags);
ClassDef<BoolEvent, EngineEventBase> s_BoolEvent(kUIImageName, kEventsNamespace, "EngineEvent`1[System.Boolean]",
                                                 &DescribeOneArgumentEvent<bool>, kEventFlags);
ClassDef<StringEvent, EngineEventBase> s_StringEvent(kUIImageName, kEventsNamespace, "EngineEvent`1[System.String]",
                                                     &DescribeOneArgumentEvent<tressel::String*>, kEventFlags);
ClassDef<EventInfoEvent, EngineEventBase> s_EventInfoEvent(kUIImageName, kEventsNamespace,
                                                           "EngineEvent`1[MovraEngine.EventSystems.BaseEventInfo]",
                                                           &DescribeOneArgumentEvent<BaseEventInfo*>, kEventFlags);
} // namespace

namespace detail
{
// Has no effect of its own; referring to it keeps this object file, and so the registrations
// above, in a statically linked program.
void LinkOneArgumentEvents() {}
} // namespace detail
} // namespace MovraEngine::UI
