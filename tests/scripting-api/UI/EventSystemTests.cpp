// The event system and the input module base: move directions, exit and enter walks,
// the current event system, module choice and processing, hit order of RaycastAll, and a
// module without an event system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;
using UITests::Calls;
using UITests::Record;
using Strings = std::vector<std::string>;

// Records enter and exit by object name.
struct HoverRecorder : MovraEngine::MovraBehaviour
{
    void OnPointerEnter(UI::PointerEventInfo*) { Calls().push_back("enter " + Name()); }
    void OnPointerExit(UI::PointerEventInfo*) { Calls().push_back("exit " + Name()); }
    std::string Name() { return tressel::StringToUtf8(get_gameObject()->get_name()); }
};
tressel::ClassDef<HoverRecorder, MovraEngine::MovraBehaviour> s_HoverRecorder(
    EngineApiTests::kGameImage, "Game", "UIHoverRecorder", [](tressel::ClassBuilder<HoverRecorder>& c) {
        c.Implements<UI::PointerEnterHandler>();
        c.Implements<UI::PointerExitHandler>();
        c.Method<&HoverRecorder::OnPointerEnter>("OnPointerEnter");
        c.Method<&HoverRecorder::OnPointerExit>("OnPointerExit");
    });

// A module whose answers are fields; it records the calls the event system makes.
struct ScriptedModule : UI::InputModuleBase
{
    tressel::String* label;
    bool supported;
    bool wants;
    bool Supported() { return supported; }
    bool Wants() { return wants; }
    void Process() { Record(label, "process"); }
    void Activate() { Record(label, "activate"); }
    void Deactivate() { Record(label, "deactivate"); }
    void Tick() { Record(label, "update"); }
};
tressel::ClassDef<ScriptedModule, UI::InputModuleBase> s_ScriptedModule(
    EngineApiTests::kGameImage, "Game", "UIScriptedModule", [](tressel::ClassBuilder<ScriptedModule>& c) {
        c.Field("label", &ScriptedModule::label);
        c.Field("supported", &ScriptedModule::supported);
        c.Field("wants", &ScriptedModule::wants);
        c.Virtual<&ScriptedModule::Process>("Process");
        c.Virtual<&ScriptedModule::Supported>("IsModuleSupported");
        c.Virtual<&ScriptedModule::Wants>("ShouldActivateModule");
        c.Virtual<&ScriptedModule::Activate>("ActivateModule");
        c.Virtual<&ScriptedModule::Deactivate>("DeactivateModule");
        c.Virtual<&ScriptedModule::Tick>("UpdateModule");
    });

// A raycaster that appends fixed hits with its own priority.
struct ListRaycaster : UI::RaycasterBase
{
    int32_t sortPriority;
    tressel::List<UI::RaycastEntry>* hits;
    MovraEngine::Camera* EventCamera() { return nullptr; }
    int32_t SortOrder() { return sortPriority; }
    void Raycast(UI::PointerEventInfo*, tressel::List<UI::RaycastEntry>* results)
    {
        for (int32_t k = 0; k < tressel::ListCount(hits); ++k)
        {
            UI::RaycastEntry entry = tressel::ListAt(hits, k);
            entry.module = this;
            entry.index = static_cast<float>(tressel::ListCount(results));
            tressel::ListAdd(results, entry);
        }
    }
};
tressel::ClassDef<ListRaycaster, UI::RaycasterBase> s_ListRaycaster(
    EngineApiTests::kGameImage, "Game", "UIListRaycaster", [](tressel::ClassBuilder<ListRaycaster>& c) {
        c.Field("sortPriority", &ListRaycaster::sortPriority);
        c.Field("hits", &ListRaycaster::hits);
        c.Virtual<&ListRaycaster::EventCamera>("get_eventCamera");
        c.Virtual<&ListRaycaster::SortOrder>("get_sortOrderPriority");
        c.Virtual<&ListRaycaster::Raycast>("Raycast");
    });

// A select handler that asks for another selection from inside the selection change.
struct GreedySelector : MovraEngine::MovraBehaviour
{
    UI::EventSystem* system;
    MovraEngine::GameObject* other;
    void OnSelect(UI::BaseEventInfo*)
    {
        Calls().push_back("greedy select");
        system->SetSelectedGameObject(other);
    }
};
tressel::ClassDef<GreedySelector, MovraEngine::MovraBehaviour> s_GreedySelector(
    EngineApiTests::kGameImage, "Game", "UIGreedySelector", [](tressel::ClassBuilder<GreedySelector>& c) {
        c.Implements<UI::SelectHandler>();
        c.Field("system", &GreedySelector::system);
        c.Field("other", &GreedySelector::other);
        c.Method<&GreedySelector::OnSelect>("OnSelect");
    });

class UIEventSystemTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        Calls().clear();
        UI::EventSystem::set_current(nullptr);
    }
    void TearDown() override
    {
        UI::EventSystem::set_current(nullptr);
        EngineApiTest::TearDown();
    }
    MovraEngine::GameObject* Child(const char* name, MovraEngine::GameObject* parent)
    {
        MovraEngine::GameObject* child = Make(name);
        child->get_transform()->SetParent(parent->get_transform());
        AddScript<HoverRecorder>(child);
        return child;
    }
    ScriptedModule* Module(MovraEngine::GameObject* owner, const char* label, bool supported, bool wants)
    {
        auto* module = AddScript<ScriptedModule>(owner);
        module->label = tressel::NewString(label);
        module->supported = supported;
        module->wants = wants;
        return module;
    }
};

TEST_F(UIEventSystemTest, MoveDirectionsUseTheDeadZoneAndTreatDiagonalsAsVertical)
{
    struct Case
    {
        float x, y;
        UI::NavigationDirection expected;
    };
    const Case cases[] = {
        {0.3f, 0.3f, UI::NavigationDirection::None},  {0.5f, -0.5f, UI::NavigationDirection::Down},
        {-0.7f, 0.2f, UI::NavigationDirection::Left}, {0.9f, 0.1f, UI::NavigationDirection::Right},
        {0.0f, 0.6f, UI::NavigationDirection::Up},    {0.0f, 0.0f, UI::NavigationDirection::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::InputModuleBase::DetermineMoveDirection(c.x, c.y), c.expected) << c.x << ", " << c.y;
    EXPECT_EQ(UI::InputModuleBase::DetermineMoveDirection(0.3f, 0.3f, 0.1f), UI::NavigationDirection::Up);
}

TEST_F(UIEventSystemTest, ExitAndEnterWalkAroundTheCommonRoot)
{
    MovraEngine::GameObject* top = Make("Top");
    AddScript<HoverRecorder>(top);
    MovraEngine::GameObject* parent = Child("Parent", top);
    MovraEngine::GameObject* a = Child("A", parent);
    MovraEngine::GameObject* b = Child("B", parent);
    MovraEngine::GameObject* aChild = Child("AChild", a);
    struct Case
    {
        MovraEngine::GameObject* from;
        MovraEngine::GameObject* to;
        Strings expected;
    };
    const Case cases[] = {
        {a, b, {"exit A", "enter B"}},
        {a, nullptr, {"exit A", "exit Parent", "exit Top"}},
        {a, aChild, {"enter AChild"}},
        {nullptr, a, {"enter A", "enter Parent", "enter Top"}},
        {aChild, b, {"exit AChild", "exit A", "enter B"}},
    };
    auto* module = AddScript<ScriptedModule>(Make("Module"));
    for (const Case& c : cases)
    {
        UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
        data->set_enterTarget(c.from);
        Calls().clear();
        module->HandlePointerExitAndEnter(data, c.to);
        EXPECT_EQ(Calls(), c.expected);
        EXPECT_EQ(data->get_enterTarget(), c.to);
        Calls().clear();
        module->HandlePointerExitAndEnter(data, c.to); // the same target again: nothing
        EXPECT_TRUE(Calls().empty());
    }
    EXPECT_EQ(UI::InputModuleBase::FindCommonRoot(aChild, b), parent);
    EXPECT_EQ(UI::InputModuleBase::FindCommonRoot(aChild, Make("Elsewhere")), nullptr);
}

TEST_F(UIEventSystemTest, OnlyTheFirstEnabledEventSystemIsCurrentAndUpdates)
{
    MovraEngine::GameObject* first = Make("First");
    auto* one = AddScript<UI::EventSystem>(first);
    Module(first, "one", true, true);
    MovraEngine::GameObject* second = Make("Second");
    auto* two = AddScript<UI::EventSystem>(second);
    Module(second, "two", true, true);
    EXPECT_EQ(UI::EventSystem::get_current(), one);
    two->Update();
    EXPECT_TRUE(Calls().empty());
    one->set_enabled(false);
    EXPECT_EQ(UI::EventSystem::get_current(), nullptr);
    two->set_enabled(false);
    two->set_enabled(true);
    EXPECT_EQ(UI::EventSystem::get_current(), two);
}

TEST_F(UIEventSystemTest, ModulesAreChosenActivatedAndProcessedFromTheNextFrame)
{
    MovraEngine::GameObject* owner = Make("Events");
    auto* system = AddScript<UI::EventSystem>(owner);
    ScriptedModule* first = Module(owner, "first", true, false);
    ScriptedModule* second = Module(owner, "second", true, true);
    system->Update();
    EXPECT_EQ(Calls(), (Strings{"first:update", "second:update", "second:activate"}));
    EXPECT_EQ(system->get_currentInputModule(), second);
    Calls().clear();
    system->Update();
    EXPECT_EQ(Calls(), (Strings{"first:update", "second:update", "second:process"}));
    // Losing interest while no other module wants activation keeps the module.
    second->wants = false;
    Calls().clear();
    system->Update();
    EXPECT_EQ(Calls(), (Strings{"first:update", "second:update", "second:process"}));
    first->wants = true;
    Calls().clear();
    system->Update();
    EXPECT_EQ(Calls(), (Strings{"first:update", "second:update", "second:deactivate", "first:activate"}));
    Calls().clear();
    system->set_enabled(false);
    EXPECT_EQ(Calls(), (Strings{"first:deactivate"}));
    EXPECT_EQ(system->get_currentInputModule(), nullptr);
}

TEST_F(UIEventSystemTest, WithoutASupportedModuleNothingIsProcessed)
{
    MovraEngine::GameObject* owner = Make("Events");
    auto* system = AddScript<UI::EventSystem>(owner);
    Module(owner, "unsupported", false, true);
    system->Update();
    system->Update();
    EXPECT_EQ(Calls(), (Strings{"unsupported:update", "unsupported:update"}));
    EXPECT_EQ(system->get_currentInputModule(), nullptr);
    // Without wishes, the first supported module is taken.
    Module(owner, "fallback", true, false);
    Calls().clear();
    system->Update();
    EXPECT_EQ(Calls(), (Strings{"unsupported:update", "fallback:update", "fallback:activate"}));
}

TEST_F(UIEventSystemTest, AModuleWithoutAnEventSystemLogsOnceAndNeverProcesses)
{
    MovraEngine::GameObject* lonely = Make("Lonely");
    ScriptedModule* module = Module(lonely, "lonely", true, true);
    EXPECT_TRUE(ConsoleContains("needs an EventSystem"));
    EXPECT_EQ(module->get_eventSystem(), nullptr);
    // An event system elsewhere does not pick it up.
    auto* system = AddScript<UI::EventSystem>(Make("Events"));
    system->Update();
    system->Update();
    EXPECT_EQ(system->get_currentInputModule(), nullptr);
    for (const std::string& call : Calls())
        EXPECT_NE(call, "lonely:process");
}

UI::RaycastEntry Hit(MovraEngine::GameObject* target, int32_t layer, int32_t order, float distance)
{
    UI::RaycastEntry entry;
    entry.m_GameObject = target;
    entry.sortingLayer = layer;
    entry.sortingOrder = order;
    entry.distance = distance;
    return entry;
}

TEST_F(UIEventSystemTest, RaycastAllOrdersByPriorityThenSortingThenDistanceThenIndex)
{
    MovraEngine::GameObject* owner = Make("Events");
    auto* system = AddScript<UI::EventSystem>(owner);
    MovraEngine::GameObject* a = Make("A");
    MovraEngine::GameObject* b = Make("B");
    MovraEngine::GameObject* c = Make("C");
    MovraEngine::GameObject* d = Make("D");
    auto* low = AddScript<ListRaycaster>(Make("Low"));
    low->sortPriority = 0;
    low->hits = tressel::NewList<UI::RaycastEntry>();
    tressel::ListAdd(low->hits, Hit(a, 0, 0, 1.0f));
    auto* high = AddScript<ListRaycaster>(Make("High"));
    high->sortPriority = 3;
    high->hits = tressel::NewList<UI::RaycastEntry>();
    tressel::ListAdd(high->hits, Hit(b, 0, 0, 9.0f)); // far, order 0
    tressel::ListAdd(high->hits, Hit(c, 0, 5, 20.0f)); // sorting order 5 first, whatever the distance
    tressel::ListAdd(high->hits, Hit(d, 0, 0, 9.0f)); // same keys as b: appended later
    auto* results = tressel::NewList<UI::RaycastEntry>();
    tressel::ListAdd(results, Hit(d, 0, 0, 0.0f)); // cleared first
    system->RaycastAll(UI::PointerEventInfo::New(system), results);
    std::vector<MovraEngine::GameObject*> order;
    for (int32_t k = 0; k < tressel::ListCount(results); ++k)
        order.push_back(tressel::ListAt(results, k).m_GameObject);
    EXPECT_EQ(order, (std::vector<MovraEngine::GameObject*>{c, b, d, a}));
    // An inactive raycaster casts nothing.
    high->set_enabled(false);
    system->RaycastAll(UI::PointerEventInfo::New(system), results);
    ASSERT_EQ(tressel::ListCount(results), 1);
    EXPECT_EQ(tressel::ListAt(results, 0).m_GameObject, a);
    low->set_enabled(false);
    EXPECT_EQ(UI::InputModuleBase::FindFirstRaycast(results).m_GameObject, a);
    DestroyNow(a);
    EXPECT_EQ(UI::InputModuleBase::FindFirstRaycast(results).m_GameObject, nullptr);
}

TEST_F(UIEventSystemTest, ANestedSelectionIsRefusedAndTheOuterOneCompletes)
{
    auto* system = AddScript<UI::EventSystem>(Make("Events"));
    MovraEngine::GameObject* greedy = Make("Greedy");
    auto* selector = AddScript<GreedySelector>(greedy);
    selector->system = system;
    selector->other = Make("Other");
    system->SetSelectedGameObject(greedy);
    EXPECT_EQ(Calls(), (Strings{"greedy select"}));
    EXPECT_EQ(system->get_currentSelectedGameObject(), greedy);
    EXPECT_FALSE(system->get_alreadySelecting());
    EXPECT_TRUE(ConsoleContains("while already selecting"));
    // Selecting the selected object again sends nothing.
    Calls().clear();
    system->SetSelectedGameObject(greedy);
    EXPECT_TRUE(Calls().empty());
    system->set_enabled(false);
}
} // namespace
