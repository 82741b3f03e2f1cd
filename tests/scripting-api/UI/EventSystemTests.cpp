// The event system and the input module base: move directions, exit and enter walks,
// the current event system, module choice and processing, hit order of RaycastAll, and a
// module without an event system; stored fields loading under their older names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/TypeTreeConversion.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/FontData.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Core/GraphicRaycaster.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/Mask.h"
#include "scripting-api/UI/Core/RawImage.h"
#include "scripting-api/UI/Core/Selectable.h"
#include "scripting-api/UI/Core/Toggle.h"
#include "scripting-api/UI/Layout/LayoutGroups.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;
using EngineApiTests::ObsoleteText;
using UITests::Calls;
using UITests::Record;
using Strings = std::vector<std::string>;

// Records enter and exit by object name.
struct HoverRecorder : MovraEngine::MovraBehaviour
{
    // The name is read at the moment of the call and joined to the verb, so an object named "A"
    // leaves "enter A" in the shared Calls() list, and the order of that list is the order of the
    // walk.
    void OnPointerEnter(UI::PointerEventInfo*) { Calls().push_back("enter " + Name()); }
    void OnPointerExit(UI::PointerEventInfo*) { Calls().push_back("exit " + Name()); }
    std::string Name() { return tressel::StringToUtf8(get_gameObject()->get_name()); }
};
tressel::ClassDef<HoverRecorder, MovraEngine::MovraBehaviour> s_HoverRecorder(
    EngineApiTests::kGameImage, "Game", "UIHoverRecorder", [](tressel::ClassBuilder<HoverRecorder>& c) {
        // The methods answer events through these two handler interfaces, so an object carries
        // both entries or none, and a walk over objects with this script shows up in Calls() step
        // by step.
        c.Implements<UI::PointerEnterHandler>();
        c.Implements<UI::PointerExitHandler>();
        c.Method<&HoverRecorder::OnPointerEnter>("OnPointerEnter");
        c.Method<&HoverRecorder::OnPointerExit>("OnPointerExit");
    });

// A module whose answers are fields; it records the calls the event system makes.
struct ScriptedModule : UI::InputModuleBase
{
    // Prefix that tells several modules in one test apart: label "first" with the call "process"
    // is recorded as "first:process".
    tressel::String* label;
    bool supported;
    bool wants;
    // Read from the field on each call, so a test can change a module's answer between two updates
    // of the event system.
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
        // The first argument picks the override and the string names the slot it fills, and the
        // two often differ: Tick fills "UpdateModule" yet records "update", and Wants fills
        // "ShouldActivateModule". The strings expected by the tests come from the Record calls,
        // not from these slot names.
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
    // Must hold a list before this raycaster is asked to cast. A test that only reads priorities
    // can leave it unset.
    tressel::List<UI::RaycastEntry>* hits;
    MovraEngine::Camera* EventCamera() { return nullptr; }
    int32_t SortOrder() { return sortPriority; }
    void Raycast(UI::PointerEventInfo*, tressel::List<UI::RaycastEntry>* results)
    {
        for (int32_t k = 0; k < tressel::ListCount(hits); ++k)
        {
            // Works on a local copy, so the entries in hits keep no module or index and the same
            // list can be cast again by a later RaycastAll.
            UI::RaycastEntry entry = tressel::ListAt(hits, k);
            entry.module = this;
            // The index is the number of results already collected, by this or another raycaster,
            // before this hit is added. Hits that tie on every other key can then be put in order
            // of arrival.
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
    // Both fields must be set before the object is selected, since OnSelect uses them without a
    // check.
    UI::EventSystem* system;
    MovraEngine::GameObject* other;
    void OnSelect(UI::BaseEventInfo*)
    {
        // Recorded before the nested request, so one entry proves the handler ran once, whatever
        // becomes of that request.
        Calls().push_back("greedy select");
        // Runs while the outer SetSelectedGameObject is still on the stack, which is the only way
        // to reach the refusal of a nested selection.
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

// Shared ground for the event system tests. Calls() and the current event system outlive a single
// test, so both are reset here to keep the tests independent of their order.
class UIEventSystemTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and only then is the state shared between tests
        // cleared.
        EngineApiTest::SetUp();
        Calls().clear();
        UI::EventSystem::set_current(nullptr);
    }
    void TearDown() override
    {
        // Dropped before the base teardown, so the static reference does not carry this test's
        // event system into the next test.
        UI::EventSystem::set_current(nullptr);
        EngineApiTest::TearDown();
    }
    // Makes an object under parent, which must not be null, and gives it a hover recorder. A root
    // object gets no recorder this way, so a test that wants the root in the walk adds one itself.
    MovraEngine::GameObject* Child(const char* name, MovraEngine::GameObject* parent)
    {
        MovraEngine::GameObject* child = Make(name);
        child->get_transform()->SetParent(parent->get_transform());
        AddScript<HoverRecorder>(child);
        return child;
    }
    // The fields are filled only after the component has been added, so anything that runs during
    // the adding does not see label, supported or wants yet. They are in place by the time a test
    // calls Update.
    ScriptedModule* Module(MovraEngine::GameObject* owner, const char* label, bool supported, bool wants)
    {
        auto* module = AddScript<ScriptedModule>(owner);
        module->label = tressel::NewString(label);
        module->supported = supported;
        module->wants = wants;
        return module;
    }
};

// Two rules are checked: input inside the dead zone gives None, and otherwise the larger axis
// wins, with a tie going to the vertical one. So (-0.7, 0.2) is Left because 0.7 > 0.2, while
// (0.5, -0.5) is a tie and becomes Down.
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
    // The same (0.3, 0.3) that gave None above passes once the dead zone is narrowed to 0.1, and
    // the tie between the axes again resolves to vertical, here Up.
    EXPECT_EQ(UI::InputModuleBase::DetermineMoveDirection(0.3f, 0.3f, 0.1f), UI::NavigationDirection::Up);
}

// The tree is Top > Parent > A > AChild, with B beside A under Parent. Objects are left from the
// old target upwards and entered from the new target upwards, and both walks stop below the
// nearest common ancestor, which hears nothing.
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
    // From AChild to B the common root is Parent, so AChild and A exit and B enters. From A to
    // AChild the root is A itself, so nothing exits. With null on one side there is no common root
    // and the walk runs up to Top.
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
        // Fresh pointer data for each case, with enterTarget preset to where the pointer was, so
        // no case depends on the walk before it.
        UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
        data->set_enterTarget(c.from);
        Calls().clear();
        module->HandlePointerExitAndEnter(data, c.to);
        EXPECT_EQ(Calls(), c.expected);
        EXPECT_EQ(data->get_enterTarget(), c.to);
        Calls().clear();
        // The first call left enterTarget at c.to, so old and new target are now equal. In the
        // case that ends on null this also covers a move from null to null.
        module->HandlePointerExitAndEnter(data, c.to); // the same target again: nothing
        EXPECT_TRUE(Calls().empty());
    }
    EXPECT_EQ(UI::InputModuleBase::FindCommonRoot(aChild, b), parent);
    // Objects in separate trees share no ancestor, and the answer is null rather than either
    // object.
    EXPECT_EQ(UI::InputModuleBase::FindCommonRoot(aChild, Make("Elsewhere")), nullptr);
}

// Both modules are supported and want activation, so any update that got through would leave an
// entry in Calls().
TEST_F(UIEventSystemTest, OnlyTheFirstEnabledEventSystemIsCurrentAndUpdates)
{
    MovraEngine::GameObject* first = Make("First");
    auto* one = AddScript<UI::EventSystem>(first);
    Module(first, "one", true, true);
    MovraEngine::GameObject* second = Make("Second");
    auto* two = AddScript<UI::EventSystem>(second);
    Module(second, "two", true, true);
    EXPECT_EQ(UI::EventSystem::get_current(), one);
    // An event system that is not current returns from Update without even ticking its modules,
    // hence no "two:update".
    two->Update();
    EXPECT_TRUE(Calls().empty());
    // Disabling the current system leaves the place empty: a second system that is already enabled
    // does not move up by itself.
    one->set_enabled(false);
    EXPECT_EQ(UI::EventSystem::get_current(), nullptr);
    // Switching the second system off and on makes it claim the place, which is free by now.
    two->set_enabled(false);
    two->set_enabled(true);
    EXPECT_EQ(UI::EventSystem::get_current(), two);
}

TEST_F(UIEventSystemTest, TheObsoleteLastSelectionIsAlwaysNullAndCarriesItsText)
{
    auto* system = AddScript<UI::EventSystem>(Make("System"));
    // A real selection is made first, so the null below cannot come merely from nothing having
    // been selected.
    system->SetSelectedGameObject(Make("Chosen"));
    EXPECT_EQ(system->get_lastSelectedGameObject(), nullptr);
    EXPECT_EQ(ObsoleteText(tressel::ClassOf<UI::EventSystem>(), "lastSelectedGameObject"),
              "lastSelectedGameObject is no longer supported");
}

TEST_F(UIEventSystemTest, TheObsoleteRaycasterPriorityAnswersZeroAndCarriesItsText)
{
    auto* raycaster = AddScript<ListRaycaster>(Make("Caster"));
    // A value other than zero, so that the zero expected from the obsolete member cannot be
    // mistaken for this field.
    raycaster->sortPriority = 7;
    // The member is looked up by name on the base class with no arguments, then called on the
    // derived object, so the call goes through the virtual slot as it would for an override.
    tressel::Method* priority =
        MovraEngine::Reflection::BaseVirtual(tressel::ClassOf<UI::RaycasterBase>(), "get_priority", 0);
    ASSERT_NE(priority, nullptr);
    EXPECT_EQ(MovraEngine::Reflection::CallVirtual<int32_t>(raycaster, priority), 0);
    EXPECT_EQ(raycaster->CallSortOrderPriority(), 7) << "the later slots still reach the overrides";
    EXPECT_EQ(ObsoleteText(tressel::ClassOf<ListRaycaster>(), "get_priority"),
              "Please use sortOrderPriority and renderOrderPriority")
        << "the base's mark holds for a class that does not register the member again";
}

// Each update ticks all modules first and then settles which one is active. A frame that changes
// the active module does not process it, so "process" first appears one update after "activate".
TEST_F(UIEventSystemTest, ModulesAreChosenActivatedAndProcessedFromTheNextFrame)
{
    MovraEngine::GameObject* owner = Make("Events");
    auto* system = AddScript<UI::EventSystem>(owner);
    ScriptedModule* first = Module(owner, "first", true, false);
    ScriptedModule* second = Module(owner, "second", true, true);
    // The first module is supported but does not want activation, so the second is taken although
    // it was added later.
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
    // Now another module wants the place and the active one does not. The old module is
    // deactivated before the new one is activated, and neither is processed in this frame.
    first->wants = true;
    Calls().clear();
    system->Update();
    EXPECT_EQ(Calls(), (Strings{"first:update", "second:update", "second:deactivate", "first:activate"}));
    Calls().clear();
    // Disabling the event system deactivates the active module at once, without waiting for an
    // update, and clears the current module.
    system->set_enabled(false);
    EXPECT_EQ(Calls(), (Strings{"first:deactivate"}));
    EXPECT_EQ(system->get_currentInputModule(), nullptr);
}

// Wanting activation does not help a module that is not supported: it is still ticked on each
// update, but never activated or processed.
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
    // No event system exists on this object when the module is added, so the complaint is already
    // in the console when Module returns.
    MovraEngine::GameObject* lonely = Make("Lonely");
    ScriptedModule* module = Module(lonely, "lonely", true, true);
    EXPECT_TRUE(ConsoleContains("needs an EventSystem"));
    EXPECT_EQ(module->get_eventSystem(), nullptr);
    // An event system elsewhere does not pick it up.
    auto* system = AddScript<UI::EventSystem>(Make("Events"));
    system->Update();
    system->Update();
    EXPECT_EQ(system->get_currentInputModule(), nullptr);
    // Looks only for a process entry, so other recorded calls would not fail the test.
    for (const std::string& call : Calls())
        EXPECT_NE(call, "lonely:process");
}

// Builds a hit with the keys used for sorting. The module and index are left alone, because
// ListRaycaster fills them while casting.
UI::RaycastEntry Hit(MovraEngine::GameObject* target, int32_t layer, int32_t order, float distance)
{
    UI::RaycastEntry entry;
    entry.m_GameObject = target;
    entry.sortingLayer = layer;
    entry.sortingOrder = order;
    entry.distance = distance;
    return entry;
}

// The keys are compared in turn and a later one counts only when the earlier ones tie. A has the
// shortest distance, 1, but comes last because its raycaster has priority 0 against 3. C leads
// through sorting order 5 despite distance 20. B and D tie on everything except index.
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
    // A leftover entry for an object that is also hit: if the list were not emptied, five results
    // would come back instead of four.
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
    // FindFirstRaycast looks only at the collected list, so switching off the raycaster afterwards
    // does not change its answer.
    low->set_enabled(false);
    EXPECT_EQ(UI::InputModuleBase::FindFirstRaycast(results).m_GameObject, a);
    // The list still holds the entry, but its object is gone. The entry is passed over, and with
    // none left the result carries a null object.
    DestroyNow(a);
    EXPECT_EQ(UI::InputModuleBase::FindFirstRaycast(results).m_GameObject, nullptr);
}

// Selecting "Greedy" runs its OnSelect, which asks for "Other". That inner request is refused with
// a console message, and the outer one goes on, so "Greedy" ends up selected.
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
    // The flag is down again once the outer call has returned, so a refused inner request does not
    // block later selections.
    EXPECT_FALSE(system->get_alreadySelecting());
    EXPECT_TRUE(ConsoleContains("while already selecting"));
    // Selecting the selected object again sends nothing.
    Calls().clear();
    system->SetSelectedGameObject(greedy);
    EXPECT_TRUE(Calls().empty());
    system->set_enabled(false);
}
} // namespace

namespace
{
// Scene data written before the first selection was renamed stores it as "m_Selected".
TEST_F(UIEventSystemTest, AFirstSelectionStoredAsMSelectedLoads)
{
    // Behaviours carry their managed fields only with the field transfer installed.
    InstallScriptFieldTransfer();
    // The destructor takes the field transfer out again on every way out of the test, including
    // the early return of a failed ASSERT, so later tests do not run with it installed.
    struct Uninstall
    {
        ~Uninstall() { UninstallScriptFieldTransfer(); }
    } uninstall;
    MovraEngine::GameObject* target = Make("First");
    auto* source = AddScript<UI::EventSystem>(Make("Source"));
    source->set_firstSelectedGameObject(target);
    ::Object& sourceNative = *static_cast<::Object*>(source->m_CachedPtr);
    TypeTreeNode stored;
    GenerateTypeTree(sourceNative, stored, 0);
    // FindChildByPath hands out a const node, but the tree is a local, non-const object, so
    // casting the const away and editing the node is well defined.
    TypeTreeNode* field = const_cast<TypeTreeNode*>(stored.FindChildByPath("m_FirstSelected"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_FormerNames, std::vector<std::string>{"m_Selected"});
    // Only the description of the layout is renamed. The bytes are written from the live object,
    // so together they stand for data saved under the older name.
    field->m_Name = "m_Selected";
    MemoryStreamBytes bytes;
    WriteObjectToMemory(sourceNative, bytes, 0);

    auto* loaded = AddScript<UI::EventSystem>(Make("Loaded"));
    // Guards the final check: the field is empty before the read, so the target found afterwards
    // must have come from the stored data.
    ASSERT_EQ(loaded->get_firstSelectedGameObject(), nullptr);
    // The stored tree tells the reader what the bytes contain. Its "m_Selected" entry matches no
    // current field name and reaches m_FirstSelected only through the recorded former name.
    ASSERT_TRUE(ReadObjectFromStoredLayout(*static_cast<::Object*>(loaded->m_CachedPtr), stored, bytes.data(),
                                           bytes.size(), 0));
    EXPECT_EQ(loaded->get_firstSelectedGameObject(), target);
}

// Stored fields of the UI library keep the older names that data may still use: each names
// them in its metadata, and data under an older name loads into the field.
class UIFormerFieldNameTest : public EngineApiTest
{
};

// Checks the metadata alone, without storing or loading anything. An entry missing here would mean
// that data under the older name no longer finds its field.
TEST_F(UIFormerFieldNameTest, StoredFieldsNameTheirOlderNames)
{
    struct Case
    {
        tressel::Class* klass;
        const char* field;
        const char* older;
    };
    const std::vector<Case> cases = {
        {tressel::ClassOf<UI::EventSystem>(), "m_FirstSelected", "m_Selected"},
        {tressel::ClassOf<UI::ColorBlock>(), "highlightedColor", "m_SelectedColor"},
        {tressel::ClassOf<UI::AnimatorTriggerNames>(), "highlightedTrigger", "m_SelectedTrigger"},
        {tressel::ClassOf<UI::SpriteState>(), "highlightedSprite", "m_SelectedSprite"},
        {tressel::ClassOf<UI::Selectable>(), "highlightGraphic", "m_HighlightGraphic"},
        {tressel::ClassOf<UI::Graphic>(), "m_Material", "m_Mat"},
        {tressel::ClassOf<UI::GraphicRaycaster>(), "m_IgnoreReversedGraphics", "ignoreReversedGraphics"},
        {tressel::ClassOf<UI::GraphicRaycaster>(), "m_BlockingObjects", "blockingObjects"},
        {tressel::ClassOf<UI::ImageGraphic>(), "m_Sprite", "m_Frame"},
        {tressel::ClassOf<UI::RawImage>(), "m_Texture", "m_Tex"},
        {tressel::ClassOf<UI::Toggle>(), "isOn", "m_IsActive"},
        {tressel::ClassOf<UI::UILayoutComponent>(), "m_ChildAlignment", "m_Alignment"},
        {tressel::ClassOf<UI::Mask>(), "m_ShowMaskGraphic", "m_ShowGraphic"},
        {tressel::ClassOf<UI::FontData>(), "m_Font", "font"},
        {tressel::ClassOf<UI::FontData>(), "m_FontSize", "fontSize"},
        {tressel::ClassOf<UI::FontData>(), "m_FontStyle", "fontStyle"},
        {tressel::ClassOf<UI::FontData>(), "m_Alignment", "alignment"},
        {tressel::ClassOf<UI::FontData>(), "m_RichText", "richText"},
        {tressel::ClassOf<UI::InputField>(), "onSubmit", "m_OnSubmit"},
    };
    for (const Case& c : cases)
    {
        // Class and field are asserted before use, as the next step needs each of them. The field
        // name is printed because the failing line is the same for all cases.
        ASSERT_NE(c.klass, nullptr) << c.field;
        const tressel::Field* field = tressel::FieldByName(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        const std::vector<std::string>& older = tressel::FieldFormerNames(field);
        // Searches the list instead of comparing it whole, so a field may record further older
        // names without failing.
        EXPECT_NE(std::find(older.begin(), older.end(), c.older), older.end()) << c.field;
    }
    // A field whose older name is its current one records nothing.
    EXPECT_TRUE(tressel::FieldFormerNames(tressel::FieldByName(tressel::ClassOf<UI::ColorBlock>(), "normalColor")).empty());
}

// A toggle stored when its state was "m_IsActive" loads on.
TEST_F(UIFormerFieldNameTest, AToggleStoredUnderItsOlderStateNameLoadsOn)
{
    InstallScriptFieldTransfer();
    struct Uninstall
    {
        ~Uninstall() { UninstallScriptFieldTransfer(); }
    } uninstall;
    auto* source = AddScript<UI::Toggle>(Make("Stored toggle"));
    // Stored as true and preset to false on the loading side, so a read that skipped the renamed
    // field would leave the toggle off and be noticed.
    source->isOn = true;
    ::Object& sourceNative = *static_cast<::Object*>(source->m_CachedPtr);
    TypeTreeNode stored;
    GenerateTypeTree(sourceNative, stored, 0);
    TypeTreeNode* state = const_cast<TypeTreeNode*>(stored.FindChildByPath("isOn"));
    ASSERT_NE(state, nullptr);
    // Renames the state in the stored layout only, as in the first-selection test; the source
    // toggle and its bytes are untouched.
    state->m_Name = "m_IsActive";
    MemoryStreamBytes bytes;
    WriteObjectToMemory(sourceNative, bytes, 0);

    auto* loaded = AddScript<UI::Toggle>(Make("Loaded toggle"));
    loaded->isOn = false;
    ASSERT_TRUE(ReadObjectFromStoredLayout(*static_cast<::Object*>(loaded->m_CachedPtr), stored, bytes.data(),
                                           bytes.size(), 0));
    EXPECT_TRUE(loaded->isOn);
}
} // namespace
