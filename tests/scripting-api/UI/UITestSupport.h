// Game scripts of the UI library's tests, in the test image: handler components that
// record what reached them, one that throws, one that dispatches again from inside its
// handler, and a target for stored calls.
#pragma once
#include <string>
#include <vector>

#include "platform/tressel/Class.h"

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace UITests
{
// Lists the UI library's image with the scripting manager (as the demo's data does), so
// its serializable classes take part in field transfers. Idempotent.
void ListUIImage();

// What the scripts saw, in call order: "<label>:<what>".
std::vector<std::string>& Calls();
void Record(tressel::String* label, const char* what);

// Click, down and select handler.
struct Recorder : MovraEngine::MovraBehaviour
{
    tressel::String* label;
    void OnPointerClick(MovraEngine::UI::PointerEventInfo*) { Record(label, "click"); }
    void OnPointerDown(MovraEngine::UI::PointerEventInfo*) { Record(label, "down"); }
    void OnSelect(MovraEngine::UI::BaseEventInfo*) { Record(label, "select"); }
    void OnDeselect(MovraEngine::UI::BaseEventInfo*) { Record(label, "deselect"); }
};

// Handles all seventeen interfaces; records "<method>:null" or "<method>:data".
struct EveryHandler : MovraEngine::MovraBehaviour
{
    tressel::String* label;
#define MOVRA_UI_TEST_EVERY_METHOD(index, Interface, Name, Data)                                                       \
    void Name(MovraEngine::UI::Data* data) { Record(label, data == nullptr ? #Name ":null" : #Name ":data"); }
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_TEST_EVERY_METHOD)
#undef MOVRA_UI_TEST_EVERY_METHOD
};

// A click handler that throws.
struct Thrower : MovraEngine::MovraBehaviour
{
    tressel::String* label;
    void OnPointerClick(MovraEngine::UI::PointerEventInfo* data);
};

// A click handler that sends a press up another hierarchy from its handler.
struct Forwarder : MovraEngine::MovraBehaviour
{
    tressel::String* label;
    MovraEngine::GameObject* forwardTo;
    MovraEngine::GameObject* nestedAnswer;
    void OnPointerClick(MovraEngine::UI::PointerEventInfo* data);
};

// Target of stored and run-time calls of the one-argument events.
struct CallTarget : MovraEngine::MovraBehaviour
{
    tressel::String* label;
    float lastFloat;
    MovraEngine::Color lastColor;
    void TakeColor(MovraEngine::Color value);
    void TakeFloat(float value);
    void Take(float value) { Record(label, ("float " + std::to_string(value)).c_str()); }
    void Take(MovraEngine::Color) { Record(label, "colour"); }
    void TakeText(tressel::String* value);
    void TakeInfo(MovraEngine::UI::BaseEventInfo* data);
};

// A plain (not component) managed object used as a wrongly typed handler entry.
struct NotAHandler : tressel::Object
{
};

// Calls the managed member `name` taking that many arguments as a script does (target null for
// a static member; values by address, references by value). What it raises lands in *failure
// when given, and fails the test otherwise; a missing member fails the test.
tressel::Object* ScriptCall(tressel::Class* klass, tressel::Object* target, const char* name,
                            std::vector<void*> arguments, tressel::Object** failure = nullptr);
// The boxed answer of a member returning T.
template <class T>
T Answer(tressel::Object* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(tressel::Unbox(boxed)) : T{};
}

template <class T>
T* Label(T* script, const char* text)
{
    script->label = tressel::NewString(text);
    return script;
}
} // namespace UITests
