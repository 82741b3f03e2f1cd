// Event bodies reached through the registry, as managed code finds them: owned and
// borrowed records, the handle guard, field access, the GUI filters and the queue.
#include <gtest/gtest.h>

#include <cstring>

#include "base/ThreadId.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEventQueue.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

using InternalCallTests::Call;
using InternalCallTests::Raised;

namespace
{
// Runs the event bodies by their registered names on small managed handles and checks the native
// record behind each handle. The environment registers classes, bindings and the engine assembly
// once, before the tests start. A test then makes a handle with NewHandle or NewEvent, drives it
// through Call and looks at the record with RecordOf, while Raised turns an exception into text
// that can be compared. The GUI state and the input queue are shared by the whole process, so the
// test that changes the GUI state puts it back and the queue test empties the queue first.
class EventEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineIMGUI();
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterIMGUIBindings();
        // Screen sizes bound the top level of automatic layout.
        RegisterInputBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new EventEnvironment);

// A managed object with one native pointer field, as the managed Event is.
ScriptingObjectPtr NewHandle()
{
    // AsyncOperation serves here just as a class with one native pointer field; the helpers reach
    // that field through ManagedNativePointerHolder.
    ScriptingObjectPtr holder = ScriptApi::NewObject(tressel::ClassOf<MovraEngine::AsyncOperation>());
    static_cast<ManagedNativePointerHolder*>(holder)->m_Ptr = nullptr;
    return holder;
}

// Gives null before Init and after Cleanup. The handle itself must not be null, since it is
// dereferenced here without the guard that the bodies have.
InputEvent* RecordOf(ScriptingObjectPtr handle)
{
    return static_cast<InputEvent*>(static_cast<ManagedNativePointerHolder*>(handle)->m_Ptr);
}

// Init gives the handle a record that it owns, so each test that calls this ends with Cleanup on
// the handle.
ScriptingObjectPtr NewEvent()
{
    ScriptingObjectPtr handle = NewHandle();
    Call<void>("MovraEngine.Event::Init", handle);
    return handle;
}

// The name is a new[] array with its closing zero, so "Copy" takes 5 bytes. The old name is freed
// first, and a null old name is fine for delete[].
void Name(InputEvent& event, const char* name)
{
    delete[] event.commandName;
    event.commandName = new char[strlen(name) + 1];
    memcpy(event.commandName, name, strlen(name) + 1);
}

std::string CommandName(ScriptingObjectPtr handle)
{
    return ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.Event::get_commandName", handle));
}

const char kGetRef[] = "NullReferenceException: GetRef";
} // namespace

// Only looks the bodies up and runs none of them, so a missing registration is reported by its
// name.
TEST(EventBindings, EveryCallHasABody)
{
    for (const char* name :
         {"Init", "Cleanup", "InitCopy", "InitPtr", "get_rawType", "get_type", "set_type", "GetTypeForControl",
          "INTERNAL_CALL_Internal_SetMousePosition", "Internal_GetMousePosition",
          "INTERNAL_CALL_Internal_SetMouseDelta", "Internal_GetMouseDelta", "get_button", "set_button",
          "get_modifiers", "set_modifiers", "get_pressure", "set_pressure", "get_clickCount", "set_clickCount",
          "get_character", "set_character", "get_keyCode", "set_keyCode", "get_commandName", "set_commandName",
          "Internal_SetNativeEvent", "Use", "PopEvent", "GetEventCount"})
        EXPECT_TRUE(InternalCallHasBody((std::string("MovraEngine.Event::") + name).c_str())) << name;
}

TEST(EventBindings, ANewEventIsIgnoreAtTheOriginAndUseMarksIt)
{
    ScriptingObjectPtr event = NewEvent();
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_rawType", event), kInputIgnore);
    // Starts away from the origin, so a getter that wrote nothing would fail the check.
    Vector2f position(5.0f, 5.0f);
    Call<void>("MovraEngine.Event::Internal_GetMousePosition", event, &position);
    EXPECT_EQ(position, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(CommandName(event), "");
    Call<void>("MovraEngine.Event::Use", event);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_rawType", event), kInputUsed);

    Call<void>("MovraEngine.Event::set_type", event, int32_t{-3});
    EXPECT_EQ(RecordOf(event)->type, -3); // sign-extended into the wide field
    // The key code is kept in 16 bits: 70000 - 65536 = 4464 comes back.
    Call<void>("MovraEngine.Event::set_keyCode", event, int32_t{70000});
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_keyCode", event), 70000 & 0xffff);
    Call<void>("MovraEngine.Event::set_character", event, char16_t{0x263a});
    EXPECT_EQ(Call<char16_t>("MovraEngine.Event::get_character", event), 0x263a);
    Call<void>("MovraEngine.Event::set_pressure", event, 0.5f);
    EXPECT_EQ(Call<float>("MovraEngine.Event::get_pressure", event), 0.5f);
    // The two parts differ in size and sign, so swapped or dropped parts would show.
    const Vector2f delta(3.0f, -4.0f);
    Call<void>("MovraEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta", event, &delta);
    Vector2f readDelta;
    Call<void>("MovraEngine.Event::Internal_GetMouseDelta", event, &readDelta);
    EXPECT_EQ(readDelta, delta);
    Call<void>("MovraEngine.Event::Cleanup", event);
}

TEST(EventBindings, ACopyIsIndependentAndFreeingItKeepsTheSourcesName)
{
    ScriptingObjectPtr source = NewEvent();
    Name(*RecordOf(source), "Copy");
    Call<void>("MovraEngine.Event::set_button", source, int32_t{1});
    ScriptingObjectPtr copy = NewHandle();
    Call<void>("MovraEngine.Event::InitCopy", copy, source);
    // Both the record and the name buffer must be separate. With a shared buffer, freeing the copy
    // below would take the source's name with it.
    ASSERT_NE(RecordOf(copy), RecordOf(source));
    EXPECT_NE(RecordOf(copy)->commandName, RecordOf(source)->commandName);
    Call<void>("MovraEngine.Event::set_button", copy, int32_t{2});
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_button", source), 1);

    Call<void>("MovraEngine.Event::Cleanup", copy);
    EXPECT_EQ(RecordOf(copy), nullptr);
    Call<void>("MovraEngine.Event::Cleanup", copy); // a second cleanup finds nothing to free
    EXPECT_EQ(CommandName(source), "Copy");
    Call<void>("MovraEngine.Event::Cleanup", source);
}

TEST(EventBindings, ABorrowedRecordIsNeverFreed)
{
    InputEvent guiEvent;
    guiEvent.type = kInputMouseDown;
    Name(guiEvent, "Borrowed");
    ScriptingObjectPtr handle = NewHandle();
    // InitPtr takes the record's address as an integer and stores it without taking ownership.
    // This record is on the stack, so a Cleanup that freed it would be an error.
    Call<void>("MovraEngine.Event::InitPtr", handle, reinterpret_cast<intptr_t>(&guiEvent));
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_rawType", handle), kInputMouseDown);
    EXPECT_FALSE(IsOwnedEventRecord(&guiEvent));
    Call<void>("MovraEngine.Event::Cleanup", handle);
    EXPECT_EQ(RecordOf(handle), nullptr);
    EXPECT_STREQ(guiEvent.commandName, "Borrowed");
}

// Covers a handle whose pointer is null and a null handle; both end in the same exception.
TEST(EventBindings, NullHandlesRaiseGetRef)
{
    ScriptingObjectPtr empty = NewHandle();
    EXPECT_EQ(Raised([&] { Call<int32_t>("MovraEngine.Event::get_rawType", empty); }), kGetRef);
    EXPECT_EQ(Raised([&] { Call<int32_t>("MovraEngine.Event::get_type", ScriptingObjectPtr{}); }), kGetRef);
    EXPECT_EQ(Raised([&] { Call<void>("MovraEngine.Event::Use", empty); }), kGetRef);
    EXPECT_EQ(Raised([&] { Call<bool>("MovraEngine.Event::PopEvent", empty); }), kGetRef);
    Vector2f out;
    EXPECT_EQ(Raised([&] { Call<void>("MovraEngine.Event::Internal_GetMousePosition", empty, &out); }), kGetRef);
    // The copy from nothing frees its new record (a leak would show under the sanitizer).
    ScriptingObjectPtr target = NewHandle();
    EXPECT_EQ(Raised([&] { Call<void>("MovraEngine.Event::InitCopy", target, empty); }), kGetRef);
    // A failed copy leaves the target without a record, so it needs no Cleanup.
    EXPECT_EQ(RecordOf(target), nullptr);
    Call<void>("MovraEngine.Event::Cleanup", empty); // nothing to do
}

TEST(EventBindings, TheFilteredTypeFollowsTheGUIState)
{
    ScriptingObjectPtr event = NewEvent();
    Call<void>("MovraEngine.Event::set_type", event, int32_t{kInputMouseDown});
    GUIState& state = GetGUIState();
    InputEvent root;
    // Opens the root clip, because a pointer event reads as ignored when the pointer is outside
    // it. The event's position is the origin.
    state.clipState.BeginOnGUI(root);
    state.enabled = 0;
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_type", event), kInputIgnore);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::GetTypeForControl", event, int32_t{3}), kInputIgnore);
    // The raw type skips the filter: the disabled GUI changes what is reported, not the record.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_rawType", event), kInputMouseDown);
    state.enabled = 1;
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_type", event), kInputMouseDown);

    Call<void>("MovraEngine.Event::Internal_SetNativeEvent", reinterpret_cast<intptr_t>(RecordOf(event)));
    EXPECT_EQ(state.currentEvent, RecordOf(event));
    // The state holds the record's address, so it must point back to its own event before Cleanup
    // frees the record.
    state.SetEvent(&state.privateEvent);
    state.clipState.Reset();
    Call<void>("MovraEngine.Event::Cleanup", event);
}

TEST(EventBindings, PopEventDrainsTheQueueOneEventPerCall)
{
    InputEventQueue& queue = GetInputEventQueue();
    // Events left by other tests would change the count of 2 checked below.
    queue.Clear();
    InputEvent press;
    press.type = kInputMouseDown;
    queue.Push(press);
    InputEvent release;
    release.type = kInputMouseUp;
    queue.Push(release);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::GetEventCount"), 2);

    ScriptingObjectPtr event = NewEvent();
    std::vector<int32_t> types;
    // Each successful call overwrites the same record with the oldest event, so the type is read
    // before the next call. The third call finds an empty queue and returns false.
    while (Call<bool>("MovraEngine.Event::PopEvent", event))
        types.push_back(Call<int32_t>("MovraEngine.Event::get_rawType", event));
    EXPECT_EQ(types, (std::vector<int32_t>{kInputMouseDown, kInputMouseUp}));
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::get_rawType", event), kInputMouseUp); // left as it was
    EXPECT_EQ(Call<int32_t>("MovraEngine.Event::GetEventCount"), 0);
    Call<void>("MovraEngine.Event::Cleanup", event);
}
