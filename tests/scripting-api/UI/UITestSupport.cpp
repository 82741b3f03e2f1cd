/*
 * Registers the test scripts with the tressel runtime and drives them by name. Static ClassDef
 * objects each carry a managed name and, except for the plain object, a lambda that binds
 * interfaces, fields and methods to the C++ members. The script methods write through Record into
 * one list shared by the whole process, so entries from different scripts stay in call order.
 * ScriptCall goes the other way: it finds a managed method by name and argument count, invokes it,
 * and hands any raised exception to its caller or to the test. Nothing here empties the list, so a
 * test that compares it whole has to start from a cleared one.
 */
#include "tests/scripting-api/UI/UITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Scripting/ScriptingManager.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/UILibrary.h"

namespace UITests
{
namespace
{
using MovraEngine::UI::BaseEventInfo;
using MovraEngine::UI::PointerEventInfo;
using tressel::ClassBuilder;
using tressel::ClassDef;
namespace UI = MovraEngine::UI;

// Referenced, not called: calling it during static start-up would register stand-in
// classes ahead of the real ones. The reference keeps the library's units in the program.
[[maybe_unused]] void (*const g_KeepLibrary)() = &UI::RegisterMovraEngineUI;

// The interfaces and the methods are bound separately: adding a handler takes both an Implements
// line and a Method line whose string is the managed name.
ClassDef<Recorder, MovraEngine::MovraBehaviour> s_Recorder(EngineApiTests::kGameImage, "Game", "UIRecorder",
                                                           [](ClassBuilder<Recorder>& c) {
    c.Implements<UI::PointerClickHandler>();
    c.Implements<UI::PointerDownHandler>();
    c.Implements<UI::SelectHandler>();
    c.Implements<UI::DeselectHandler>();
    c.Field("label", &Recorder::label);
    c.Method<&Recorder::OnPointerClick>("OnPointerClick");
    c.Method<&Recorder::OnPointerDown>("OnPointerDown");
    c.Method<&Recorder::OnSelect>("OnSelect");
    c.Method<&Recorder::OnDeselect>("OnDeselect");
});

ClassDef<EveryHandler, MovraEngine::MovraBehaviour> s_EveryHandler(EngineApiTests::kGameImage, "Game",
                                                                   "UIEveryHandler",
                                                                   [](ClassBuilder<EveryHandler>& c) {
    c.Field("label", &EveryHandler::label);
// Expanded once per row of the same table that declares the methods in the struct, so declarations
// and bindings cannot drift apart. #Name turns the method's identifier into its managed name;
// index and Data are not used here.
#define MOVRA_UI_TEST_EVERY_BINDING(index, Interface, Name, Data)                                                      \
    c.Implements<UI::Interface>();                                                                                     \
    c.Method<&EveryHandler::Name>(#Name);
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_TEST_EVERY_BINDING)
#undef MOVRA_UI_TEST_EVERY_BINDING
});

ClassDef<Thrower, MovraEngine::MovraBehaviour> s_Thrower(EngineApiTests::kGameImage, "Game", "UIThrower",
                                                         [](ClassBuilder<Thrower>& c) {
    c.Implements<UI::PointerClickHandler>();
    c.Field("label", &Thrower::label);
    c.Method<&Thrower::OnPointerClick>("OnPointerClick");
});

ClassDef<Forwarder, MovraEngine::MovraBehaviour> s_Forwarder(EngineApiTests::kGameImage, "Game", "UIForwarder",
                                                             [](ClassBuilder<Forwarder>& c) {
    c.Implements<UI::PointerClickHandler>();
    c.Field("label", &Forwarder::label);
    c.Field("forwardTo", &Forwarder::forwardTo);
    c.Field("nestedAnswer", &Forwarder::nestedAnswer);
    c.Method<&Forwarder::OnPointerClick>("OnPointerClick");
});

ClassDef<CallTarget, MovraEngine::MovraBehaviour> s_CallTarget(EngineApiTests::kGameImage, "Game", "UICallTarget",
                                                               [](ClassBuilder<CallTarget>& c) {
    c.Field("label", &CallTarget::label);
    c.Method<&CallTarget::TakeColor>("TakeColor");
    c.Method<&CallTarget::TakeFloat>("TakeFloat");
    // The casts pick one overload each, since the address of an overloaded member is ambiguous on
    // its own. Both are registered as "Take" with one argument, so a lookup by name and count, as
    // in ScriptCall, cannot say which of the two it wants.
    c.Method<static_cast<void (CallTarget::*)(float)>(&CallTarget::Take)>("Take");
    c.Method<static_cast<void (CallTarget::*)(MovraEngine::Color)>(&CallTarget::Take)>("Take");
    c.Method<&CallTarget::TakeText>("TakeText");
    c.Method<&CallTarget::TakeInfo>("TakeInfo");
});

// Names neither a behaviour base nor a builder, so the class is registered without handler
// interfaces.
ClassDef<NotAHandler> s_NotAHandler(EngineApiTests::kGameImage, "Game", "UINotAHandler");
} // namespace

tressel::Object* ScriptCall(tressel::Class* klass, tressel::Object* target, const char* name,
                            std::vector<void*> arguments, tressel::Object** failure)
{
    tressel::Method* method = tressel::FindMethod(klass, name, static_cast<int>(arguments.size())).method;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. Execution goes on after a failure, hence the null check before the invoke.
    EXPECT_NE(method, nullptr) << name << " taking " << arguments.size();
    tressel::Object* raised = nullptr;
    tressel::Object* answer =
        method != nullptr ? tressel::InvokeMethod(method, target, arguments.data(), &raised) : nullptr;
    // A given failure pointer is always written, with null when nothing was raised, so the caller
    // need not initialise it. Without one, the message after EXPECT_EQ is evaluated only when the
    // check fails, so ObjectClass is not reached with a null exception.
    if (failure != nullptr)
        *failure = raised;
    else
        EXPECT_EQ(raised, nullptr) << name << " raised " << tressel::ClassName(tressel::ObjectClass(raised));
    return answer;
}

void ListUIImage()
{
    MovraManager* manager = GetMovraManager();
    std::vector<std::string>& names = manager->GetAssemblyNames();
    // A repeated call ends here, which avoids both a duplicate name and a second OnAfterLoad.
    if (std::find(names.begin(), names.end(), UI::kUIImageName) != names.end())
        return;
    // names refers to the manager's own list, so the image is already listed when OnAfterLoad
    // runs.
    names.push_back(UI::kUIImageName);
    manager->OnAfterLoad(0);
}

std::vector<std::string>& Calls()
{
    // Built on first use, so it does not depend on the order of static start-up, and kept until
    // the process ends.
    static std::vector<std::string> calls;
    return calls;
}

void Record(tressel::String* label, const char* what)
{
    // Label "a" with "click" is stored as "a:click".
    Calls().push_back(tressel::StringToUtf8(label) + ":" + what);
}

void Thrower::OnPointerClick(PointerEventInfo*)
{
    // Recorded before the raise, so the list shows that the handler was reached although it does
    // not finish.
    Record(label, "throw");
    tressel::RaiseException("System", "InvalidOperationException", "handler failed on purpose");
}

void Forwarder::OnPointerClick(PointerEventInfo* data)
{
    // The own entry comes before the nested dispatch. With label "f", and a Recorder labelled "r"
    // reached by the press, the list reads "f:click", "r:down". The same event data is passed on,
    // and the returned object is kept for the test to inspect.
    Record(label, "click");
    nestedAnswer = UI::EventDispatch::ExecuteHierarchy<UI::PointerDownHandler>(
        forwardTo, data, UI::EventDispatch::get_PointerDownHandler());
}

void CallTarget::TakeColor(MovraEngine::Color value)
{
    // The entry holds just the method name; the value itself is checked through this field.
    lastColor = value;
    Record(label, "TakeColor");
}

void CallTarget::TakeFloat(float value)
{
    lastFloat = value;
    Record(label, "TakeFloat");
}

void CallTarget::TakeText(tressel::String* value)
{
    // The joined string is a temporary that lives until the end of this statement; Record copies
    // the text into the list before then.
    Record(label, ("text " + tressel::StringToUtf8(value)).c_str());
}

void CallTarget::TakeInfo(BaseEventInfo* data)
{
    Record(label, data == nullptr ? "info null" : "info");
}
} // namespace UITests
