// Engine events: stored calls before runtime calls, argument modes and states, the
// method search with its primitive check, and re-entrant and throwing listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Events/TrackedHandle.h"
#include "tests/scripting-api/MovraEngine/Events/EventsTestSupport.h"

namespace EngineEventsTests
{
using MovraEngine::Events::ActionOf;
using MovraEngine::Events::EngineCall;
using MovraEngine::Events::EngineEvent;
using MovraEngine::Events::EngineEventBase;
using MovraEngine::Events::StoredCall;
using MovraEngine::Events::StoredCallMode;
using MovraEngine::Events::StoredCallState;
using EventsTestSupport::Raised;

// One log shared by the receivers, so it shows the order of calls across different listeners.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

struct Receiver;
// What a listener does besides recording itself.
std::function<void(Receiver*)>& Hook()
{
    static std::function<void(Receiver*)> hook;
    return hook;
}

// The listener used by these tests. Each instance handler logs the receiver's name, the handler
// kind and any value, so one comparison of the log checks who was called, with what and in which
// order.
struct Receiver : MovraEngine::Object
{
    tressel::String* m_Name;

    std::string Name() { return tressel::StringToUtf8(m_Name); }
    void OnPing()
    {
        // Logged before the hook runs, so a hook that throws or fires the event again leaves this
        // entry ahead of its own effects.
        Calls().push_back(Name() + ".ping");
        if (Hook())
            Hook()(this);
    }
    void OnInt(int32_t value) { Calls().push_back(Name() + ".int:" + std::to_string(value)); }
    // Scaled by ten and cut to an integer to keep float formatting out of the comparison: 1.5
    // becomes 15.
    void OnFloat(float value) { Calls().push_back(Name() + ".float:" + std::to_string(static_cast<int>(value * 10))); }
    void OnText(tressel::String* value) { Calls().push_back(Name() + ".text:" + tressel::StringToUtf8(value)); }
    void OnBool(bool value) { Calls().push_back(Name() + ".bool:" + (value ? "true" : "false")); }
    void OnDouble(double value) { Calls().push_back(Name() + ".double:" + std::to_string(value)); }
    void OnAsset(EventsTestSupport::TestAsset* asset)
    {
        Calls().push_back(Name() + ".asset:" + (asset ? std::to_string(asset->m_InstanceID) : "null"));
    }
    // Takes a plain object. The modes table uses it to show that an int argument does not bind to
    // an object parameter.
    void Count(tressel::Object*) { Calls().push_back(Name() + ".count"); }
    void Secret() { Calls().push_back(Name() + ".secret"); }
    static void StaticPing() { Calls().push_back("static"); }
};
// Adds nothing of its own, so a handler found on it must come from the base class.
struct DerivedReceiver : Receiver
{
};

using IntEvent = EngineEvent<int32_t>;

// The names given here are what stored calls are matched against, since they keep a method as
// text. A handler missing from this list cannot be looked up by name.
tressel::ClassDef<Receiver, MovraEngine::Object> s_Receiver("EventsTests.dll", "EventsTests", "Receiver",
                                                           [](tressel::ClassBuilder<Receiver>& c) {
    c.Field("m_Name", &Receiver::m_Name);
    c.Method<&Receiver::OnPing>("OnPing");
    c.Method<&Receiver::OnInt>("OnInt");
    c.Method<&Receiver::OnFloat>("OnFloat");
    c.Method<&Receiver::OnText>("OnText");
    c.Method<&Receiver::OnBool>("OnBool");
    c.Method<&Receiver::OnDouble>("OnDouble");
    c.Method<&Receiver::OnAsset>("OnAsset");
    c.Method<&Receiver::Count>("Count");
    c.Method<&Receiver::Secret>("Secret", 0x1);
    c.Method<&Receiver::StaticPing>("StaticPing");
});
tressel::ClassDef<DerivedReceiver, Receiver> s_DerivedReceiver("EventsTests.dll", "EventsTests", "DerivedReceiver");
// An event instance of a value type, declared as its users declare theirs.
tressel::ClassDef<IntEvent, EngineEventBase> s_IntEvent("EventsTests.dll", "EventsTests", "IntEvent",
                                                       &MovraEngine::Events::DescribeEngineEvent<int32_t>);

template <class T>
T* New()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

// A null klass means Receiver. Another class must derive from Receiver, because the cast is
// unchecked.
Receiver* NewReceiver(const char* name, tressel::Class* klass = nullptr)
{
    auto* receiver = static_cast<Receiver*>(EventsTestSupport::NewLive(klass ? klass : tressel::ClassOf<Receiver>()));
    receiver->m_Name = tressel::NewString(name);
    return receiver;
}

template <class E>
E* NewEvent()
{
    E* event = New<E>();
    // Construct follows the allocation at once, before a test can use the event; AddStored reaches
    // straight into its m_StoredCalls.
    event->Construct();
    return event;
}

// Writes to the saved list directly, as loaded data would appear, instead of going through the
// event's own methods. The event is not told of the change: an entry added after the first Invoke
// stays unseen until OnAfterDeserialize, as the last test shows.
StoredCall* AddStored(EngineEventBase* event, MovraEngine::Object* target, const char* method, StoredCallMode mode)
{
    StoredCall* call = New<StoredCall>();
    call->Construct();
    call->m_Target = target;
    call->m_MethodName = tressel::NewString(method);
    call->m_Mode = mode;
    tressel::ListAdd(event->m_StoredCalls->m_Calls, call);
    return call;
}

tressel::Method* MethodOf(const char* name, int count)
{
    return tressel::FindMethod(tressel::ClassOf<Receiver>(), name, count).method;
}

// The parameter count comes from the type list, so Action<int32_t> looks for a method with one
// parameter and Action<> for one with none.
template <class... T>
ActionOf<T...>* Action(Receiver* target, const char* name)
{
    // Makes a new delegate each time. Two calls with the same target and name give different
    // objects, which RemoveAction still has to match.
    return static_cast<ActionOf<T...>*>(
        tressel::CreateDelegate(tressel::ClassOf<ActionOf<T...>>(), target, MethodOf(name, sizeof...(T))));
}

class EngineEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logs and the hook are static and outlive a test, so each one starts by emptying
        // them.
        Calls().clear();
        Hook() = nullptr;
        EventsTestSupport::LogLines().clear();
    }
    // The hooks capture locals of the test by reference and must not survive it.
    void TearDown() override { Hook() = nullptr; }
};

TEST_F(EngineEvents, TrackedHandleIdentityIsItsPointer)
{
    using MovraEngine::TrackedHandle;
    auto* zero = New<TrackedHandle>();
    auto* bound = New<TrackedHandle>();
    // An arbitrary non-null value; the test compares and hashes it but never follows it.
    bound->m_Ptr = reinterpret_cast<void*>(0x1234);
    auto* same = New<TrackedHandle>();
    same->m_Ptr = bound->m_Ptr;
    EXPECT_TRUE(TrackedHandle::Equal(nullptr, nullptr));
    EXPECT_TRUE(TrackedHandle::Equal(nullptr, zero));
    EXPECT_TRUE(TrackedHandle::Equal(zero, nullptr));
    EXPECT_FALSE(TrackedHandle::IsAlive(zero));
    EXPECT_FALSE(TrackedHandle::IsAlive(nullptr));
    EXPECT_TRUE(TrackedHandle::IsAlive(bound));
    EXPECT_TRUE(TrackedHandle::Equal(bound, same));
    EXPECT_TRUE(TrackedHandle::NotEqual(bound, zero));
    // An argument that is not a handle counts as a null one. It therefore equals the zero handle
    // and differs from the bound one.
    EXPECT_TRUE(zero->Equals(tressel::NewString("text")));
    EXPECT_FALSE(bound->Equals(tressel::NewString("text")));
    // The hash is the pointer's own value.
    EXPECT_EQ(bound->GetHashCode(), 0x1234);
}

TEST_F(EngineEvents, StoredCallsRunBeforeRuntimeCalls)
{
    IntEvent* event = NewEvent<IntEvent>();
    Receiver* runtime = NewReceiver("runtime");
    Receiver* stored = NewReceiver("stored");
    // Added before the stored call on purpose, so the expected order cannot come from the order of
    // adding.
    event->AddAction(Action<int32_t>(runtime, "OnInt"));
    AddStored(event, stored, "OnInt", StoredCallMode::EventArguments);
    event->Invoke(7);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"stored.int:7", "runtime.int:7"}));
}

TEST_F(EngineEvents, ModesAndStatesTable)
{
    // Mode and state are plain integers so that rows can hold values such as 7 and -1, which are
    // expected to call nothing. States 1 and 2 both let the call run, while 0 suppresses it.
    struct Row
    {
        const char* method;
        int mode;
        int state;
        bool destroyed;
        std::vector<std::string> expected;
    } const rows[] = {
        {"OnPing", 1, 2, false, {"r.ping"}},
        {"OnPing", 1, 1, false, {"r.ping"}},
        {"OnInt", 3, 2, false, {"r.int:42"}},
        {"OnFloat", 4, 2, false, {"r.float:15"}},
        {"OnText", 5, 2, false, {"r.text:hello"}},
        {"OnBool", 6, 2, false, {"r.bool:true"}},
        {"OnPing", 1, 0, false, {}},
        {"OnPing", 7, 2, false, {}},
        {"OnPing", -1, 2, false, {}},
        {"OnPing", 1, 2, true, {}},
        {"", 1, 2, false, {}},
        {"Missing", 1, 2, false, {}},
        // Only a method taking an object exists: int is primitive, object is not.
        {"Count", 3, 2, false, {}},
        // Static methods are never found.
        {"StaticPing", 1, 2, false, {}},
    };
    for (const Row& row : rows)
    {
        Calls().clear();
        // A new event per row, because calls built on the first Invoke would otherwise be kept for
        // the next row.
        EngineEvent<>* event = NewEvent<EngineEvent<>>();
        Receiver* target = NewReceiver("r");
        StoredCall* call = AddStored(event, target, row.method, static_cast<StoredCallMode>(row.mode));
        call->m_CallState = static_cast<StoredCallState>(row.state);
        // Every row gets the full set of arguments, so the mode alone decides which one is passed:
        // mode 3 picks 42 and mode 4 picks 1.5, logged as 15.
        call->m_Arguments->m_IntArgument = 42;
        call->m_Arguments->m_FloatArgument = 1.5f;
        call->m_Arguments->m_StringArgument = tressel::NewString("hello");
        call->m_Arguments->m_BoolArgument = true;
        // Destroyed after the call was stored but before the event fires, so the event has to
        // notice a target that has since died.
        if (row.destroyed)
            EventsTestSupport::Destroy(target);
        event->Invoke();
        EXPECT_EQ(Calls(), row.expected) << row.method << " mode " << row.mode << " state " << row.state;
    }
}

TEST_F(EngineEvents, ObjectArgumentsResolveTheirTypeName)
{
    // Three values for the table: a live asset of the named type, a live one of another class, and
    // a destroyed one that is still referenced.
    auto* asset = static_cast<EventsTestSupport::TestAsset*>(
        EventsTestSupport::NewLive(tressel::ClassOf<EventsTestSupport::TestAsset>()));
    auto* other = EventsTestSupport::NewLive(tressel::ClassOf<EventsTestSupport::OtherAsset>());
    auto* destroyed = EventsTestSupport::NewLive(tressel::ClassOf<EventsTestSupport::OtherAsset>());
    EventsTestSupport::Destroy(destroyed);
    const std::string id = std::to_string(asset->m_InstanceID);
    // An empty raised string means that no exception is expected.
    struct Row
    {
        const char* typeName;
        MovraEngine::Object* value;
        const char* method;
        std::vector<std::string> expected;
        std::string raised;
    } const rows[] = {
        {"EventsTests.TestAsset, EventsTests, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", asset,
         "OnAsset", {"r.asset:" + id}, ""},
        {"EventsTests.TestAsset, EventsTests.dll", asset, "OnAsset", {"r.asset:" + id}, ""},
        // A live object of another class is passed as null.
        {"EventsTests.TestAsset, EventsTests", other, "OnAsset", {"r.asset:null"}, ""},
        // No such type: the engine object class, and OnAsset does not take it.
        {"EventsTests.Nothing, EventsTests", asset, "OnAsset", {}, ""},
        {"", asset, "OnAsset", {}, ""},
        // Value types have their own calls; an engine object is never one of them, so
        // the handler gets the default value.
        {"System.Single", nullptr, "OnFloat", {"r.float:0"}, ""},
        {"System.Int32", asset, "OnInt", {"r.int:0"}, ""},
        {"System.Boolean, mscorlib", nullptr, "OnBool", {"r.bool:false"}, ""},
        // A destroyed object is passed unchanged and cannot become an int.
        {"System.Int32", destroyed, "OnInt", {},
         "System.ArgumentException: Object of type 'EventsTests.OtherAsset' cannot be converted to type "
         "'System.Int32'."},
        // No call instance exists for other value types.
        {"System.Double", nullptr, "OnDouble", {}, ""},
    };
    for (const Row& row : rows)
    {
        Calls().clear();
        EngineEvent<>* event = NewEvent<EngineEvent<>>();
        StoredCall* call = AddStored(event, NewReceiver("r"), row.method, StoredCallMode::ObjectArgument);
        // The value and its type name are set independently, which lets a row pair an object with
        // a type it does not have.
        call->m_Arguments->m_ObjectArgument = row.value;
        call->m_Arguments->m_ObjectArgumentAssemblyTypeName = tressel::NewString(row.typeName);
        EXPECT_EQ(Raised([&] { event->Invoke(); }), row.raised) << row.typeName;
        // Also checked after an exception, to show that the handler was not entered.
        EXPECT_EQ(Calls(), row.expected) << row.typeName;
    }
}

TEST_F(EngineEvents, MethodsOfBaseClassesBindPublicOrNot)
{
    EngineEvent<>* event = NewEvent<EngineEvent<>>();
    // The target's class declares no methods, so both lookups must climb to Receiver.
    Receiver* derived = NewReceiver("d", tressel::ClassOf<DerivedReceiver>());
    AddStored(event, derived, "OnPing", StoredCallMode::NoArgument);
    AddStored(event, derived, "Secret", StoredCallMode::NoArgument);
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"d.ping", "d.secret"}));
    // Nothing was logged either: both names were resolved without a warning.
    EXPECT_TRUE(EventsTestSupport::LogLines().empty());
}

TEST_F(EngineEvents, PresetArgumentIgnoresTheArrayPassed)
{
    auto* call = New<MovraEngine::Events::PresetArgumentCall<int32_t>>();
    // The 3 is fixed at construction and is what each Invoke passes on.
    call->Construct(NewReceiver("p"), MethodOf("OnInt", 1), 3);
    // Two empty slots: the wrong size for a one-argument call, which EngineCall would reject. Here
    // neither this array nor null is looked at.
    auto* args = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
    call->Invoke(args);
    call->Invoke(nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"p.int:3", "p.int:3"}));
}

TEST_F(EngineEvents, RemoveActionRemovesEveryMatchingRuntimeCall)
{
    IntEvent* event = NewEvent<IntEvent>();
    Receiver* a = NewReceiver("a");
    Receiver* b = NewReceiver("b");
    event->AddAction(Action<int32_t>(a, "OnInt"));
    event->AddAction(Action<int32_t>(b, "OnInt"));
    event->AddAction(Action<int32_t>(a, "OnInt"));
    // A fresh delegate, so the match rests on target and method, not on the delegate object. Both
    // entries for a go at once and only b remains.
    event->RemoveAction(Action<int32_t>(a, "OnInt"));
    event->Invoke(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"b.int:1"}));
    EXPECT_EQ(Raised([&] { event->RemoveAction(nullptr); }), "System.NullReferenceException: ");
}

TEST_F(EngineEvents, ListenerAddedWhileFiringRunsFromTheNextInvocation)
{
    EngineEvent<>* event = NewEvent<EngineEvent<>>();
    Receiver* first = NewReceiver("first");
    Receiver* late = NewReceiver("late");
    auto* call = New<EngineCall<>>();
    call->Construct(first, MethodOf("OnPing", 0));
    event->AddCall(call);
    // Limits the hook to one addition; without it each further ping of first would add another
    // listener.
    bool added = false;
    Hook() = [&](Receiver* who) {
        if (who == first && !added)
        {
            added = true;
            auto* extra = New<EngineCall<>>();
            extra->Construct(late, MethodOf("OnPing", 0));
            // Added in the middle of an invocation. The running one keeps to the calls it started
            // with, so late is first heard in the second Invoke.
            event->AddCall(extra);
        }
    };
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first.ping"}));
    Calls().clear();
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first.ping", "late.ping"}));
}

TEST_F(EngineEvents, ReentrantInvocationNeitherSkipsNorRepeatsOuterListeners)
{
    EngineEvent<>* event = NewEvent<EngineEvent<>>();
    Receiver* a = NewReceiver("a");
    Receiver* b = NewReceiver("b");
    Receiver* c = NewReceiver("c");
    for (Receiver* r : {a, b, c})
    {
        auto* call = New<EngineCall<>>();
        call->Construct(r, MethodOf("OnPing", 0));
        event->AddCall(call);
    }
    int depth = 0;
    Hook() = [&](Receiver* who) {
        // Only the outer ping of b fires the event again; without the depth check the nested ping
        // would recurse without end.
        if (who == b && depth == 0)
        {
            ++depth;
            event->Invoke();
            --depth;
        }
    };
    event->Invoke();
    // The outer run logs a and b, the nested run logs a, b and c, and then the outer run resumes
    // with its own c. A position shared by both runs would lose or repeat one of these.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.ping", "b.ping", "a.ping", "b.ping", "c.ping", "c.ping"}));
}

TEST_F(EngineEvents, ThrowingListenerStopsThisInvocationOnly)
{
    EngineEvent<>* event = NewEvent<EngineEvent<>>();
    Receiver* a = NewReceiver("a");
    Receiver* b = NewReceiver("b");
    for (Receiver* r : {a, b})
    {
        auto* call = New<EngineCall<>>();
        call->Construct(r, MethodOf("OnPing", 0));
        event->AddCall(call);
    }
    Hook() = [&](Receiver* who) {
        if (who == a)
            tressel::RaiseArgumentException("listener failed");
    };
    // The exception leaves Invoke unchanged, and b, which comes after a, is not reached.
    EXPECT_EQ(Raised([&] { event->Invoke(); }), "System.ArgumentException: listener failed");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.ping"}));
    Hook() = nullptr;
    Calls().clear();
    // With the hook gone both listeners run, so the failed invocation left the event usable and
    // its list intact.
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.ping", "b.ping"}));
}

TEST_F(EngineEvents, TypedCallsCheckTheirArguments)
{
    auto* call = New<EngineCall<int32_t>>();
    call->Construct(NewReceiver("t"), MethodOf("OnInt", 1));
    // Builds the object array that the untyped Invoke expects, sized to the items given.
    auto args = [](std::initializer_list<tressel::Object*> items) {
        auto* array = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(),
                                                            static_cast<int32_t>(items.size()));
        int i = 0;
        for (tressel::Object* item : items)
            array->Items()[i++] = item;
        return array;
    };
    int32_t five = 5;
    tressel::Object* boxed = tressel::Box(tressel::ClassOf<int32_t>(), &five);
    EXPECT_EQ(Raised([&] { call->Invoke(nullptr); }), "System.NullReferenceException: ");
    // The length is checked before the element types: two valid integers are still refused.
    EXPECT_EQ(Raised([&] { call->Invoke(args({boxed, boxed})); }),
              "System.ArgumentException: Passed argument 'args' is invalid size. Expected size is 1");
    EXPECT_EQ(Raised([&] { call->Invoke(args({tressel::NewString("x")})); }),
              "System.ArgumentException: Passed argument 'args[0]' is of the wrong type. Type:System.String "
              "Expected:System.Int32");
    // A null element for an int parameter raises a null reference error instead of the wrong-type
    // message above.
    EXPECT_EQ(Raised([&] { call->Invoke(args({nullptr})); }), "System.NullReferenceException: ");
    call->Invoke(args({boxed}));
    // A single entry, so none of the refused calls reached the handler.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"t.int:5"}));

    auto* wrong = New<EngineCall<int32_t>>();
    // A method taking text cannot back an int call, and this shows at construction, not at the
    // first Invoke. Only the exception type is compared, not its message.
    EXPECT_NE(Raised([&] { wrong->Construct(NewReceiver("w"), MethodOf("OnText", 1)); }).find("System.ArgumentException"),
              std::string::npos);
    // A missing target and a missing function are told apart by the parameter name in the message.
    EXPECT_EQ(Raised([&] { wrong->Construct(nullptr, MethodOf("OnInt", 1)); }),
              "System.ArgumentNullException: Value cannot be null.\nParameter name: target");
    EXPECT_EQ(Raised([&] { wrong->Construct(NewReceiver("w"), nullptr); }),
              "System.ArgumentNullException: Value cannot be null.\nParameter name: function");
}

TEST_F(EngineEvents, LoadingMarksStoredCallsForRebuild)
{
    EngineEvent<>* event = NewEvent<EngineEvent<>>();
    Receiver* target = NewReceiver("s");
    AddStored(event, target, "OnPing", StoredCallMode::NoArgument);
    // The first Invoke turns the saved entries into callable ones, and these are reused
    // afterwards.
    event->Invoke();
    // Saved state changes only through a load; without one the built calls stay.
    AddStored(event, target, "OnInt", StoredCallMode::IntArgument);
    event->Invoke();
    // Marks the built calls as out of date, so the next Invoke builds them again from the saved
    // list.
    event->OnAfterDeserialize();
    event->Invoke();
    // One ping from each of the first two runs, then a ping and an int from the third. The 0 is
    // the stored int argument, which this test never sets.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"s.ping", "s.ping", "s.ping", "s.int:0"}));
    EXPECT_EQ(tressel::StringToUtf8(event->ToString()), "MovraEngine.Events.EngineEvent Event: MovraEngine.Events.EngineEvent");
}
} // namespace EngineEventsTests
