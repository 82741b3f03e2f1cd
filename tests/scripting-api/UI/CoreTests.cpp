// The component base, the indexed set, the object pools and the one-argument events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/Button.h"
#include "scripting-api/UI/Core/GraphicRaycaster.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/Mask.h"
#include "scripting-api/UI/Core/RawImage.h"
#include "scripting-api/UI/Core/ScrollRect.h"
#include "scripting-api/UI/Core/Scrollbar.h"
#include "scripting-api/UI/Core/Selectable.h"
#include "scripting-api/UI/Core/Slider.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/Core/Toggle.h"
#include "scripting-api/UI/Core/VertexEffects.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/EventSystems/EventTrigger.h"
#include "scripting-api/UI/EventSystems/InputModules.h"
#include "scripting-api/UI/EventSystems/PhysicsRaycasters.h"
#include "scripting-api/UI/Layout/CanvasScaler.h"
#include "scripting-api/UI/Layout/Fitters.h"
#include "scripting-api/UI/Layout/LayoutElement.h"
#include "scripting-api/UI/Core/ObjectPool.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/Core/UniqueIndexedList.h"
#include "scripting-api/UI/Layout/LayoutGroups.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;
using EngineApiTests::Raised;
using UITests::CallTarget;
using UITests::Calls;

// Overrides nothing, so calls on it show the behaviour of the component base itself.
struct Probe : UI::UIComponentBase
{
};
tressel::ClassDef<Probe, UI::UIComponentBase> s_Probe(EngineApiTests::kGameImage, "Game", "UIProbe");

// Overrides two hooks; the engine's messages reach them by name.
struct HookProbe : UI::UIComponentBase
{
    void OnEnable() { Calls().push_back("OnEnable"); }
    void OnDisable() { Calls().push_back("OnDisable"); }
    // Answers false whatever the state of the object, which makes it easy to tell from the base's
    // answer on an enabled component.
    bool IsActive() { return false; }
};
tressel::ClassDef<HookProbe, UI::UIComponentBase> s_HookProbe(EngineApiTests::kGameImage, "Game", "UIHookProbe",
                                                              [](tressel::ClassBuilder<HookProbe>& c) {
    // Registered as overrides of the base's virtual methods; this fills the slots through which
    // the engine's messages and CallIsActive reach the hooks.
    c.Virtual<&HookProbe::OnEnable>("OnEnable");
    c.Virtual<&HookProbe::OnDisable>("OnDisable");
    c.Virtual<&HookProbe::IsActive>("IsActive");
});

// The call list is shared by the tests of the program, so it is emptied after the base fixture is
// ready.
class UICoreTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        Calls().clear();
    }
};

TEST_F(UICoreTest, AddingAComponentAddsTheComponentsItRequires)
{
    using MovraEngine::TypeOfClass;
    tressel::TypeObject* const rect = TypeOfClass<MovraEngine::RectTransform>();
    tressel::TypeObject* const canvas = TypeOfClass<MovraEngine::Canvas>();
    tressel::TypeObject* const camera = TypeOfClass<MovraEngine::Camera>();
    // One row adds a single component by type and names the types that must be on the object
    // afterwards.
    struct Case
    {
        const char* name;
        tressel::TypeObject* added;
        std::vector<tressel::TypeObject*> required;
    };
    const Case cases[] = {
        {"PhysicsRaycaster", TypeOfClass<UI::PhysicsRaycaster>(), {camera}},
        {"Physics2DRaycaster", TypeOfClass<UI::Physics2DRaycaster>(), {camera}},
        {"Image", TypeOfClass<UI::ImageGraphic>(), {rect, TypeOfClass<MovraEngine::CanvasRenderer>()}},
        {"GraphicRaycaster", TypeOfClass<UI::GraphicRaycaster>(), {canvas}},
        {"CanvasScaler", TypeOfClass<UI::CanvasScaler>(), {canvas}},
        {"Toggle", TypeOfClass<UI::Toggle>(), {rect}},
        {"Slider", TypeOfClass<UI::Slider>(), {rect}},
        {"Scrollbar", TypeOfClass<UI::Scrollbar>(), {rect}},
        {"ScrollRect", TypeOfClass<UI::ScrollRect>(), {rect}},
        {"LayoutElement", TypeOfClass<UI::LayoutElement>(), {rect}},
        {"ContentSizeFitter", TypeOfClass<UI::ContentSizeFitter>(), {rect}},
        {"AspectRatioFitter", TypeOfClass<UI::AspectRatioFitter>(), {rect}},
    };
    for (const Case& c : cases)
    {
        // A new object for each row, so a component brought in by an earlier row cannot satisfy a
        // later one.
        MovraEngine::GameObject* holder = Make(c.name);
        // op_Implicit is the engine object's conversion to bool and stands for "exists and is not
        // destroyed". Adding must succeed before looking for the requirements makes sense, hence
        // the fatal check.
        ASSERT_TRUE(MovraEngine::Object::op_Implicit(holder->AddComponent(c.added))) << c.name;
        for (size_t k = 0; k < c.required.size(); ++k)
            EXPECT_TRUE(MovraEngine::Object::op_Implicit(holder->GetComponent(c.required[k])))
                << c.name << " requirement " << k;
    }
}

TEST_F(UICoreTest, EveryComponentCarriesItsMenuLabelAndOrder)
{
    // Pairs a class with the menu path and the order number its attribute must hold. A change to a
    // label or an order in a component has to be repeated in this table.
    struct Case
    {
        tressel::Class* klass;
        const char* label;
        int32_t order;
    };
    const Case cases[] = {
        {tressel::ClassOf<UI::EventSystem>(), "Event/Event System", 0},
        {tressel::ClassOf<UI::StandaloneInputModule>(), "Event/Standalone Input Module", 0},
        {tressel::ClassOf<UI::TouchInputModule>(), "Event/Touch Input Module", 0},
        {tressel::ClassOf<UI::EventTrigger>(), "Event/Event Trigger", 0},
        {tressel::ClassOf<UI::PhysicsRaycaster>(), "Event/Physics Raycaster", 0},
        {tressel::ClassOf<UI::Physics2DRaycaster>(), "Event/Physics 2D Raycaster", 0},
        {tressel::ClassOf<UI::GraphicRaycaster>(), "Event/Graphic Raycaster", 0},
        {tressel::ClassOf<UI::LayoutElement>(), "Layout/Layout Element", 140},
        {tressel::ClassOf<UI::ImageGraphic>(), "UI/Image", 0},
        {tressel::ClassOf<UI::RawImage>(), "UI/Raw Image", 12},
        {tressel::ClassOf<UI::Text>(), "UI/Text", 11},
        {tressel::ClassOf<UI::Selectable>(), "UI/Selectable", 70},
        {tressel::ClassOf<UI::Button>(), "UI/Button", 0},
        {tressel::ClassOf<UI::Toggle>(), "UI/Toggle", 35},
        {tressel::ClassOf<UI::ToggleGroup>(), "UI/Toggle Group", 36},
        {tressel::ClassOf<UI::Slider>(), "UI/Slider", 34},
        {tressel::ClassOf<UI::Scrollbar>(), "UI/Scrollbar", 32},
        {tressel::ClassOf<UI::HorizontalLayoutGroup>(), "Layout/Horizontal Layout Group", 150},
        {tressel::ClassOf<UI::VerticalLayoutGroup>(), "Layout/Vertical Layout Group", 151},
        {tressel::ClassOf<UI::GridLayoutGroup>(), "Layout/Grid Layout Group", 152},
        {tressel::ClassOf<UI::ContentSizeFitter>(), "Layout/Content Size Fitter", 141},
        {tressel::ClassOf<UI::AspectRatioFitter>(), "Layout/Aspect Ratio Fitter", 142},
        {tressel::ClassOf<UI::CanvasScaler>(), "Layout/Canvas Scaler", 101},
        {tressel::ClassOf<UI::ScrollRect>(), "UI/Scroll Rect", 33},
        {tressel::ClassOf<UI::Mask>(), "UI/Mask", 13},
        {tressel::ClassOf<UI::Shadow>(), "UI/Effects/Shadow", 14},
        {tressel::ClassOf<UI::Outline>(), "UI/Effects/Outline", 15},
        {tressel::ClassOf<UI::PositionAsUV1>(), "UI/Effects/Position As UV1", 16},
        {tressel::ClassOf<UI::InputField>(), "UI/Input Field", 31},
    };
    tressel::Class* menuClass = tressel::ClassOf<MovraEngine::ComponentMenuPathAttribute>();
    for (const Case& c : cases)
    {
        // Checks two routes to the attribute: the general query whether the class has it, and the
        // helper that returns the instance with the path and order.
        EXPECT_TRUE(tressel::ClassHasAttribute(c.klass, menuClass)) << c.label;
        MovraEngine::ComponentMenuPathAttribute* menu = MovraEngine::GetComponentMenuAttribute(c.klass);
        // Stops the test before the null pointer would be read in the next lines.
        ASSERT_NE(menu, nullptr) << c.label;
        EXPECT_EQ(tressel::StringToUtf8(menu->m_Path), c.label);
        EXPECT_EQ(menu->m_Order, c.order) << c.label;
    }
    // The label is the class's own: a script deriving from a component offers none.
    EXPECT_EQ(MovraEngine::GetComponentMenuAttribute(tressel::ClassOf<HookProbe>()), nullptr);
    // The common base has no menu entry, so asking for one yields null instead of an empty
    // attribute.
    EXPECT_EQ(MovraEngine::GetComponentMenuAttribute(tressel::ClassOf<UI::UIComponentBase>()), nullptr);
}

TEST_F(UICoreTest, IsActiveNeedsTheFlagTheActiveAndEnabledStateAndAnActiveHierarchy)
{
    struct Case
    {
        const char* what;
        bool enabled, selfActive, parentActive, expected;
    };
    // One row has everything on, and the other three switch off a single condition each. A check
    // that forgot one of the conditions would answer true in that row.
    const Case cases[] = {
        {"all on", true, true, true, true},
        {"flag off", false, true, true, false},
        {"own object inactive, flag on", true, false, true, false},
        {"parent inactive", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        // Parent and child are made anew for each row because the row changes the active state of
        // both.
        MovraEngine::GameObject* parent = Make("Parent");
        MovraEngine::GameObject* child = Make("Child");
        child->get_transform()->SetParent(parent->get_transform());
        Probe* probe = AddScript<Probe>(child);
        probe->set_enabled(c.enabled);
        child->SetActive(c.selfActive);
        parent->SetActive(c.parentActive);
        // Asked once directly and once through the virtual slot. The probe has no override, so
        // both ways must agree.
        EXPECT_EQ(probe->IsActive(), c.expected) << c.what;
        EXPECT_EQ(probe->CallIsActive(), c.expected) << c.what;
    }
}

TEST_F(UICoreTest, EngineMessagesReachTheOverriddenHooks)
{
    HookProbe* probe = AddScript<HookProbe>(Make("Hooks"));
    // Drops whatever adding the component recorded, so the list below holds just the two changes
    // of the enabled flag.
    Calls().clear();
    probe->set_enabled(false);
    probe->set_enabled(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnDisable", "OnEnable"}));
    // Callers reach IsActive through its slot: the override answers.
    EXPECT_TRUE(probe->UIComponentBase::IsActive());
    // The base, called by its qualified name, answers true for this enabled component; the call
    // through the slot lands in the override and answers false.
    EXPECT_FALSE(probe->CallIsActive());
}

TEST_F(UICoreTest, IsDestroyedTurnsTrueWhileTheHandleLivesOn)
{
    Probe* probe = AddScript<Probe>(Make("Holder"));
    EXPECT_FALSE(probe->IsDestroyed());
    // Destroys the engine side while the script object stays usable, so the method can still be
    // called and must now report the change.
    DestroyNow(probe);
    EXPECT_TRUE(probe->IsDestroyed());
}

TEST_F(UICoreTest, IndexedSetSwapsTheLastItemIntoAHoleAndKeepsTheMapInStep)
{
    UI::UniqueIndexedList<int32_t> list;
    for (int32_t item : {10, 20, 30})
        list.Add(item); // p, q, r
    // Removing 10 from [10, 20, 30] moves the last item into its place and gives [30, 20]. The
    // order of items is therefore not kept, and the stored position of 30 must change from 2 to 0.
    ASSERT_TRUE(list.Remove(10));
    EXPECT_EQ(list.get_Count(), 2);
    EXPECT_EQ(list.get_Item(0), 30);
    EXPECT_EQ(list.get_Item(1), 20);
    EXPECT_EQ(list.IndexOf(30), 0);
    EXPECT_EQ(list.IndexOf(20), 1);
    EXPECT_EQ(list.IndexOf(10), -1);
    // Removing an item that is not there returns false and raises nothing.
    EXPECT_FALSE(list.Remove(10));
    EXPECT_FALSE(list.Contains(10));

    list.Add(20);
    EXPECT_EQ(list.get_Count(), 2) << "an item added twice is kept once";

    // Overwriting a position has to update the lookup on both sides: 20 must be forgotten and 40
    // entered at index 1. A stale entry would make Contains(20) answer true.
    list.set_Item(1, 40);
    EXPECT_FALSE(list.Contains(20));
    EXPECT_EQ(list.IndexOf(40), 1);

    // Here the removed item is the last one, so nothing moves and 30 keeps index 0.
    list.RemoveAt(1);
    EXPECT_EQ(list.get_Count(), 1);
    EXPECT_EQ(list.IndexOf(30), 0);
    EXPECT_FALSE(list.get_IsReadOnly());
}

TEST_F(UICoreTest, IndexedSetSortAndRemoveAllKeepPositionsTrue)
{
    UI::UniqueIndexedList<int32_t> list;
    for (int32_t item : {5, 1, 4, 2, 3, 6})
        list.Add(item);
    // Removing the first item moves the last (also removable) into its hole: it is tested next.
    EXPECT_EQ(list.RemoveAll([](int32_t item) { return item == 5 || item == 6 || item == 2; }), 3);
    // Traced from [5, 1, 4, 2, 3, 6]: 5 goes and 6 takes its place, 6 goes and 3 takes its place,
    // 3, 1 and 4 stay, then 2 goes. That leaves [3, 1, 4], not yet in order.
    EXPECT_EQ(list.get_Count(), 3);
    // A negative result puts a before b. The difference is fine for these small numbers; values
    // far apart could overflow it.
    list.Sort([](int32_t a, int32_t b) { return a - b; });
    const int32_t sorted[] = {1, 3, 4};
    // Sorting moves items without adding or removing any, so the lookup has to be brought up to
    // date as well. Both directions are compared, from position to item and from item to position.
    for (int32_t i = 0; i < list.get_Count(); ++i)
    {
        EXPECT_EQ(list.get_Item(i), sorted[i]);
        EXPECT_EQ(list.IndexOf(sorted[i]), i);
    }
    int32_t copy[5] = {0, 0, 0, 0, 0};
    // The arguments are the target, its length and the first position to write. Three items from
    // position 2 fill places 2, 3 and 4 exactly; starting at 3 would need a sixth place, so that
    // call raises.
    list.CopyTo(copy, 5, 2);
    EXPECT_EQ(copy[2], 1);
    EXPECT_EQ(copy[4], 4);
    EXPECT_EQ(Raised([&] { list.CopyTo(copy, 5, 3); }).rfind("ArgumentException", 0), 0u);
}

TEST_F(UICoreTest, IndexedSetRefusesInsertEnumerationAndBadIndexes)
{
    // Uses object pointers as items, while the other set tests use integers.
    UI::UniqueIndexedList<MovraEngine::GameObject*> list;
    MovraEngine::GameObject* item = Make("Item");
    list.Add(item);
    EXPECT_EQ(Raised([&] { list.Insert(0, item); }).rfind("NotSupportedException: ", 0), 0u);
    EXPECT_EQ(Raised([&] { list.GetEnumerator(); }).rfind("NotImplementedException: ", 0), 0u);
    // With one item the valid index is 0, so 1 is the first index past the end and -1 the first
    // one below the range.
    EXPECT_EQ(Raised([&] { list.get_Item(1); }).rfind("ArgumentOutOfRangeException", 0), 0u);
    EXPECT_EQ(Raised([&] { list.RemoveAt(-1); }).rfind("ArgumentOutOfRangeException", 0), 0u);
    // The refused calls must leave the set as it was, with its one item.
    EXPECT_EQ(list.get_Count(), 1);
}

TEST_F(UICoreTest, PoolCountsFollowGetAndReleaseAndReuseTheInstance)
{
    UI::ObjectPool<tressel::List<int32_t>> pool;
    // The pool starts empty, so the first Get has to create an instance. It counts as active until
    // it is released; the total counts instances created and does not fall on release.
    tressel::List<int32_t>* first = pool.Get();
    EXPECT_EQ(pool.get_countAll(), 1);
    EXPECT_EQ(pool.get_countActive(), 1);
    EXPECT_EQ(pool.get_countInactive(), 0);
    pool.Release(first);
    EXPECT_EQ(pool.get_countActive(), 0);
    EXPECT_EQ(pool.get_countInactive(), 1);
    // The released instance is handed out again, so the total stays at 1.
    EXPECT_EQ(pool.Get(), first);
    EXPECT_EQ(pool.get_countAll(), 1);
    // Nothing is waiting in the pool now, so a second instance is created and the total rises to
    // 2.
    tressel::List<int32_t>* second = pool.Get();
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.get_countAll(), 2);
    EXPECT_EQ(pool.get_countActive(), 2);
}

TEST_F(UICoreTest, PoolRunsItsActionsOnEveryGetAndRelease)
{
    // Static variables can be used by the lambdas without a capture. They keep their values
    // between runs in one process, so they are set back to zero first.
    static int gets = 0, releases = 0;
    gets = releases = 0;
    UI::ObjectPool<tressel::List<int32_t>> pool([](tressel::List<int32_t>*) { ++gets; },
                                                [](tressel::List<int32_t>*) { ++releases; });
    tressel::List<int32_t>* list = pool.Get();
    pool.Release(list);
    pool.Get();
    // Two gets and one release: the get action runs for a newly created list as well as for a
    // reused one.
    EXPECT_EQ(gets, 2);
    EXPECT_EQ(releases, 1);
}

TEST_F(UICoreTest, ListPoolHandsListsBackEmptyWithTheirCapacity)
{
    // This pool is shared by everything that uses lists of this item type, so the list must be
    // given back at the end of the test.
    tressel::List<int32_t>* list = UI::ListPool<int32_t>::Get();
    for (int32_t i = 0; i < 10; ++i)
        tressel::ListAdd(list, i);
    // Read after ten items were added, when the backing array has grown to hold them.
    const uint32_t capacity = list->items->length;
    UI::ListPool<int32_t>::Release(list);
    tressel::List<int32_t>* again = UI::ListPool<int32_t>::Get();
    // The list released last is the next one handed out. It comes back with a count of 0 but with
    // the same array length, so refilling it to the same size needs no new allocation.
    EXPECT_EQ(again, list);
    EXPECT_EQ(tressel::ListCount(again), 0);
    EXPECT_EQ(again->items->length, capacity);
    UI::ListPool<int32_t>::Release(again);
}

TEST_F(UICoreTest, ReleasingAnInstanceAlreadyInThePoolLogsAndStoresNothing)
{
    struct Case
    {
        const char* what;
        int releasedAfter; // instances released after the first one, before the repeat
    };
    // The repeated release is tried with the instance on top of the stack and again with two
    // others above it. A check that looked at the top alone would miss the second case.
    for (const Case& c : {Case{"on top of the stack", 0}, Case{"below two others", 2}})
    {
        // Otherwise the message logged by the first case would also satisfy the check in the
        // second.
        ClearConsole();
        UI::ObjectPool<tressel::List<int32_t>> pool;
        tressel::List<int32_t>* first = pool.Get();
        std::vector<tressel::List<int32_t>*> others;
        // Taken out before anything is released, so these are different instances from the first
        // one.
        for (int i = 0; i < c.releasedAfter; ++i)
            others.push_back(pool.Get());
        pool.Release(first);
        for (tressel::List<int32_t>* other : others)
            pool.Release(other);
        // The count before the repeated release, 1 in the first case and 3 in the second; it must
        // not change.
        const int32_t inactive = pool.get_countInactive();
        pool.Release(first);
        EXPECT_TRUE(ConsoleContains("already been released to the pool")) << c.what;
        EXPECT_EQ(pool.get_countInactive(), inactive) << c.what;
        // Every instance comes out once: no two users share one.
        std::vector<tressel::List<int32_t>*> handedOut;
        for (int32_t i = 0; i < inactive; ++i)
            handedOut.push_back(pool.Get());
        // After sorting, equal pointers stand next to each other, so finding no equal neighbours
        // proves that the instances differ.
        std::sort(handedOut.begin(), handedOut.end());
        EXPECT_EQ(std::adjacent_find(handedOut.begin(), handedOut.end()), handedOut.end()) << c.what;
    }
}

// --- One-argument events ---

template <class Action>
Action* ActionFor(CallTarget* target, const char* method)
{
    // Looks the method up by name and number of arguments, not by argument type. Use it with names
    // that are not overloaded, such as TakeFloat; it could not choose between the two versions of
    // "Take".
    tressel::Method* found = tressel::FindMethod(tressel::ClassOf<CallTarget>(), method, 1).method;
    return static_cast<Action*>(tressel::CreateDelegate(tressel::ClassOf<Action>(), target, found));
}

// Adds a call in the form a saved event holds it, as target object and method name instead of a
// delegate. In EventArguments mode the method receives the event's own argument, so its parameter
// type has to match the event's.
MovraEngine::Events::StoredCall* AddStoredCall(MovraEngine::Events::EngineEventBase* event, MovraEngine::Object* target,
                                               const char* method)
{
    using MovraEngine::Events::StoredCall;
    // NewObject allocates the instance and Construct is called separately; the fields are set
    // after it so the constructor cannot overwrite them.
    auto* call = static_cast<StoredCall*>(tressel::NewObject(tressel::ClassOf<StoredCall>()));
    call->Construct();
    call->m_Target = target;
    call->m_MethodName = tressel::NewString(method);
    call->m_Mode = MovraEngine::Events::StoredCallMode::EventArguments;
    call->m_CallState = MovraEngine::Events::StoredCallState::On;
    tressel::ListAdd(event->m_StoredCalls->m_Calls, call);
    // The call went straight into the list, past the event's own methods. Marking the list dirty
    // tells the event to rebuild its callable form before it is next used.
    event->MarkStoredCallsDirty();
    return call;
}

template <class Event>
Event* NewEvent()
{
    // Creates the event through its registered class and then runs its constructor, which has to
    // happen before listeners or stored calls are added.
    auto* event = static_cast<Event*>(tressel::NewObject(tressel::ClassOf<Event>()));
    event->Construct();
    return event;
}

// A widget's own event class per use, so it serializes.
struct SliderValueEvent : UI::FloatEvent
{
};
struct TintEvent : UI::ColorEvent
{
};
struct ScrollPositionEvent : UI::Vector2Event
{
};
struct ToggleEvent : UI::BoolEvent
{
};
struct SubmitTextEvent : UI::StringEvent
{
};
// Passed to the class definitions below in place of the default flags, so the event types are
// marked serializable. The null argument before it is the member callback, as these classes add no
// members.
constexpr uint32_t kEventClass = tressel::kTypePublic | tressel::kTypeSerializable;
tressel::ClassDef<SliderValueEvent, UI::FloatEvent> s_SliderValueEvent(EngineApiTests::kGameImage, "Game",
                                                                      "SliderValueEvent", nullptr, kEventClass);
tressel::ClassDef<TintEvent, UI::ColorEvent> s_TintEvent(EngineApiTests::kGameImage, "Game", "TintEvent", nullptr,
                                                         kEventClass);
tressel::ClassDef<ScrollPositionEvent, UI::Vector2Event> s_ScrollPositionEvent(EngineApiTests::kGameImage, "Game",
                                                                               "ScrollPositionEvent", nullptr,
                                                                               kEventClass);
tressel::ClassDef<ToggleEvent, UI::BoolEvent> s_ToggleEvent(EngineApiTests::kGameImage, "Game", "ToggleEvent", nullptr,
                                                            kEventClass);
tressel::ClassDef<SubmitTextEvent, UI::StringEvent> s_SubmitTextEvent(EngineApiTests::kGameImage, "Game",
                                                                     "SubmitTextEvent", nullptr, kEventClass);

TEST_F(UICoreTest, AListenerAddedTwiceRunsTwiceAndOneRemoveTakesBoth)
{
    CallTarget* target = UITests::Label(AddScript<CallTarget>(Make("Target")), "t");
    auto* event = NewEvent<SliderValueEvent>();
    auto* action = ActionFor<MovraEngine::Events::EngineActionOf<float>>(target, "TakeFloat");
    // An event without listeners can be invoked and does nothing.
    event->Invoke(1.0f);
    EXPECT_TRUE(Calls().empty()) << "no listeners, no stored calls: nothing runs";
    // The same delegate is added twice and kept twice, so one Invoke runs it two times. A single
    // RemoveAction then takes out both entries, which leaves the event silent.
    event->AddAction(action);
    event->AddAction(action);
    event->Invoke(0.25f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"t:TakeFloat", "t:TakeFloat"}));
    // The value is exact in binary floating point, so comparing with == is sound here.
    EXPECT_EQ(target->lastFloat, 0.25f);
    event->RemoveAction(action);
    Calls().clear();
    event->Invoke(0.5f);
    EXPECT_TRUE(Calls().empty());
    // The listener names reach the same operations.
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::FloatEvent>(), "AddListener", 1).method, nullptr);
    // The lookup asks the base event class for a one-argument method, the form in which scripts
    // name the operation.
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::FloatEvent>(), "RemoveListener", 1).method, nullptr);
}

TEST_F(UICoreTest, StoredCallsBindTheMethodOfTheEventsArgumentType)
{
    CallTarget* target = UITests::Label(AddScript<CallTarget>(Make("Target")), "t");
    // "Take" exists for a float and for a colour: each event binds its own.
    auto* tint = NewEvent<TintEvent>();
    AddStoredCall(tint, target, "Take");
    auto* slider = NewEvent<SliderValueEvent>();
    AddStoredCall(slider, target, "Take");
    auto* text = NewEvent<SubmitTextEvent>();
    AddStoredCall(text, target, "TakeText");
    // Two of the stored calls name the same method. The colour event must reach the colour version
    // and the float event the float version, which the different records make visible.
    tint->Invoke(MovraEngine::Color(1.0f, 0.5f, 0.0f, 1.0f));
    // The record shows six decimals, so 2.0 appears as "float 2.000000".
    slider->Invoke(2.0f);
    text->Invoke(tressel::NewString("typed"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"t:colour", "t:float 2.000000", "t:text typed"}));

    // A stored call naming a method of another argument type binds nothing.
    Calls().clear();
    // The method exists but takes a float, while this event passes a bool. Invoke raises nothing
    // and the target is not called.
    auto* toggle = NewEvent<ToggleEvent>();
    AddStoredCall(toggle, target, "TakeFloat");
    toggle->Invoke(true);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UICoreTest, ValueEventsPassTheirArgumentToRunTimeListeners)
{
    CallTarget* target = UITests::Label(AddScript<CallTarget>(Make("Target")), "t");
    auto* tint = NewEvent<TintEvent>();
    tint->AddAction(ActionFor<MovraEngine::Events::EngineActionOf<MovraEngine::Color>>(target, "TakeColor"));
    // The components differ from one another, so swapped channels would be noticed in the checks
    // below.
    tint->Invoke(MovraEngine::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(target->lastColor.g, 0.5f);
    EXPECT_EQ(target->lastColor.b, 0.75f);
    auto* scroll = NewEvent<ScrollPositionEvent>();
    scroll->Invoke(MovraEngine::Vector2(1.0f, 2.0f)); // no listeners: nothing happens
    // The single record belongs to the colour event; the scroll event had nothing to call.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"t:TakeColor"}));
}

TEST_F(UICoreTest, ACallGivenTheWrongNumberOfArgumentsRaisesAnArgumentError)
{
    using Call = MovraEngine::Events::EngineCall<float>;
    CallTarget* target = UITests::Label(AddScript<CallTarget>(Make("Target")), "t");
    // Tests the call object on its own, without an event that would always pass the right number
    // of arguments.
    auto* call = static_cast<Call*>(tressel::NewObject(tressel::ClassOf<Call>()));
    call->Construct(target, tressel::FindMethod(tressel::ClassOf<CallTarget>(), "TakeFloat", 1).method);
    // One element too many: a call for a single float expects an array of length 1. The length is
    // checked before the target runs, so the list of calls stays empty.
    auto* two = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
    EXPECT_EQ(Raised([&] { call->InvokeImpl(two); }).rfind("ArgumentException: ", 0), 0u);
    EXPECT_TRUE(Calls().empty());
    // A call cannot be built without a target and a method; the error comes at construction, not
    // at the first Invoke.
    EXPECT_EQ(Raised([&] { call->Construct(nullptr, nullptr); }).rfind("ArgumentNullException", 0), 0u);
}
} // namespace
