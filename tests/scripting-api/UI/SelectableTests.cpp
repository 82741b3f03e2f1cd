// Selectables, buttons, toggles with their groups, and sliders: states and how they are shown
// (tints on the canvas renderer, sprite swaps, animator triggers), navigation among the live
// selectables, pointer and submit handling, exclusive groups and slider values and anchors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/Button.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Core/Scrollbar.h"
#include "scripting-api/UI/Core/Slider.h"
#include "scripting-api/UI/Core/Toggle.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/Runtime/Animator/NamedStateController.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Color;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Counts the click and value callbacks of the widgets under test.
struct WidgetListener : MovraEngine::MovraBehaviour
{
    // Counts Clicked and Moved together, so a test should bind only one of the two to a listener
    // if it means to tell them apart.
    int32_t clicks;
    // When set, Clicked switches this button off from inside the button's own click callback.
    UI::Button* disableOnClick;
    // A managed list that Listener() creates. HeardA and HeardB add to it without a check, so a
    // WidgetListener made in another way needs its own list first.
    tressel::List<tressel::String*>* heard;

    void Clicked()
    {
        ++clicks;
        if (disableOnClick != nullptr)
            disableOnClick->set_interactable(false);
    }
    void Note(const std::string& text) { tressel::ListAdd(heard, tressel::NewString(text.c_str())); }
    void Moved(float) { ++clicks; }
    void HeardA(bool on) { Note(std::string("a ") + (on ? "true" : "false")); }
    void HeardB(bool on) { Note(std::string("b ") + (on ? "true" : "false")); }
    // Joins what was noted since the last call, such as "a false, b true", and empties the list,
    // so each expectation sees only the events of its own step and their order.
    std::string Heard()
    {
        std::string text;
        for (int32_t i = 0; i < heard->size; ++i)
            text += (i ? ", " : "") + EngineApiTests::Utf8(heard->items->Items()[i]);
        tressel::ListClear(heard);
        return text;
    }
};

// The tests look these methods up by name and parameter count: Clicked with none, the other three
// with one.
tressel::ClassDef<WidgetListener, MovraEngine::MovraBehaviour> s_WidgetListener(
    EngineApiTests::kGameImage, "Game", "UIWidgetListener", [](tressel::ClassBuilder<WidgetListener>& c) {
        c.Field("clicks", &WidgetListener::clicks);
        c.Field("disableOnClick", &WidgetListener::disableOnClick);
        c.Field("heard", &WidgetListener::heard);
        c.Method<&WidgetListener::Clicked>("Clicked");
        c.Method<&WidgetListener::Moved>("Moved");
        c.Method<&WidgetListener::HeardA>("HeardA");
        c.Method<&WidgetListener::HeardB>("HeardB");
    });

// Runs during static initialisation, so that the native animator classes are queued before the
// engine starts and registers its classes. The bool has no meaning of its own; it only gives the
// lambda a reason to run.
const bool s_AnimatorRegistered = [] {
    EngineApiTests::AddClassRegistrationsBeforeStart([] {
        RegisterAnimatorClass();
        AnimatorBindingTests::RegisterNamedStateClipClass();
    });
    MovraEngine::LinkAnimatorApi();
    AnimationBindings::LinkAnimatorBindings();
    return true;
}();

void ExpectColor(Color actual, Color expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Sets up the canvas, the current event system and a clock of fixed steps, then offers builders
// for widgets, pointer events and listeners. The scrollbar tests further down build on it too.
class UISelectableTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        (void)s_AnimatorRegistered;
        canvasObject = MakeCanvas("canvas");
        system = Add<UI::EventSystem>(Make("events"));
        UI::EventSystem::set_current(system);
        time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        // Twenty frames a second make one frame 0.05 s, so a fade of 0.1 s lasts two frames.
        time->SetCaptureFramerate(20);
    }
    void TearDown() override
    {
        time->SetCaptureFramerate(0);
        UI::EventSystem::set_current(nullptr);
        UIGraphicTest::TearDown();
    }

    // A widget of type T at (x, y) on the canvas with a plain graphic as its highlight graphic.
    template <class T>
    T* Widget(const char* name, float x = 0.0f, float y = 0.0f, float width = 100.0f, float height = 40.0f)
    {
        MovraEngine::GameObject* go = MakeUI(name, canvasObject, width, height);
        RectOf(go)->set_anchoredPosition(Vector2(x, y));
        // The graphic has to be there before the widget is added, since the widget takes the
        // graphic it finds on its own object as the one to tint.
        Add<UITests::PlainGraphic>(go);
        T* widget = Add<T>(go);
        return widget;
    }
    // Without a press target the event stands for a pointer that merely hovers. Tests that press
    // pass the widget's own object, as the highlight rule looks at the target.
    UI::PointerEventInfo* Pointer(UI::PointerButton button = UI::PointerButton::Left, MovraEngine::GameObject* press = nullptr)
    {
        UI::PointerEventInfo* data = UI::PointerEventInfo::New(system);
        data->set_button(button);
        data->set_pressTarget(press);
        return data;
    }
    // Reads the tint from the canvas renderer, which is what a fade writes, and not the colour set
    // on the graphic.
    Color Shown(UI::Selectable* widget) { return RendererOf(widget->get_gameObject())->GetColor(); }
    // One frame: unscaled time moves 1/20 s and coroutines step.
    void Frame()
    {
        // The clock goes first: a coroutine stepped before it would still read the time of the
        // previous frame.
        time->Update();
        EngineApiTests::RunDelayedCalls();
    }
    WidgetListener* Listener()
    {
        auto* listener = EngineApiTests::AddScript<WidgetListener>(Make("listener"));
        listener->heard = tressel::NewList<tressel::String*>();
        return listener;
    }
    void ListenForClicks(UI::Button* button, WidgetListener* listener)
    {
        tressel::Method* clicked = tressel::FindMethod(listener->klass, "Clicked", 0).method;
        button->onClick->AddCall(button->onClick->CreateCall(listener, clicked));
    }
    static ::Object* Native(MovraEngine::Object* object) { return ScriptApi::ObjectFromManaged<::Object>(object); }

    MovraEngine::GameObject* canvasObject = nullptr;
    UI::EventSystem* system = nullptr;
    TimeManager* time = nullptr;
};

TEST_F(UISelectableTest, TheDefaultColourBlockAndTriggerNamesAndAMultiplierOfTen)
{
    const UI::ColorBlock block = UI::ColorBlock::get_defaultColorBlock();
    ExpectColor(block.highlightedColor, Color(245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1.0f));
    ExpectColor(block.pressedColor, Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f));
    EXPECT_EQ(block.disabledColor.a, 128 / 255.0f);
    // 128 / 255 is about 0.502, so a default written as a plain 0.5 would not be the same value.
    EXPECT_NE(block.disabledColor.a, 0.5f);
    EXPECT_EQ(block.colorMultiplier, 1.0f);
    EXPECT_EQ(block.fadeDuration, 0.1f);

    UI::Selectable* widget = Widget<UI::Selectable>("plain");
    // A copy of the block: the changes below reach the widget only through set_colors.
    UI::ColorBlock loud = widget->get_colors();
    loud.set_colorMultiplier(10.0f);
    // No fade, so the new tint is on the renderer as soon as the colours are set and can be read
    // without running a frame.
    loud.set_fadeDuration(0.0f);
    loud.set_normalColor(Color(0.05f, 0.02f, 0.01f, 0.1f));
    widget->set_colors(loud);
    EXPECT_EQ(widget->get_colors().colorMultiplier, 10.0f);
    // The multiplier scales all four channels of the state colour.
    ExpectColor(Shown(widget), Color(0.5f, 0.2f, 0.1f, 1.0f), 1e-5f);
    EXPECT_EQ(EngineApiTests::Utf8(widget->animationTriggers->highlightedTrigger), "Highlighted");
}

TEST_F(UISelectableTest, StatesFollowThePointerAndTheDisabledLookKeepsTheRememberedState)
{
    UI::Selectable* widget = Widget<UI::Selectable>("plain");
    UI::ColorBlock block = widget->get_colors();
    // With no fade each change of state shows at once, and the test needs no frames.
    block.fadeDuration = 0.0f;
    widget->set_colors(block);
    ExpectColor(Shown(widget), block.normalColor);

    widget->OnPointerEnter(Pointer());
    EXPECT_EQ(widget->currentState, UI::VisualState::Highlighted);
    ExpectColor(Shown(widget), block.highlightedColor);

    widget->set_interactable(false);
    ExpectColor(Shown(widget), block.disabledColor);
    // Interactability only changes what is shown. The state underneath goes on, which is why the
    // highlight is back as soon as the widget is switched on again.
    EXPECT_EQ(widget->currentState, UI::VisualState::Highlighted);
    widget->set_interactable(true);
    ExpectColor(Shown(widget), block.highlightedColor);

    // A right-button press changes neither the press flag nor the selection.
    widget->OnPointerDown(Pointer(UI::PointerButton::Right));
    EXPECT_FALSE(widget->pointerDown);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);

    widget->OnPointerDown(Pointer(UI::PointerButton::Left, widget->get_gameObject()));
    EXPECT_TRUE(widget->pointerDown);
    EXPECT_TRUE(widget->IsPressed());
    EXPECT_TRUE(widget->IsPressed(Pointer())) << "the obsolete form ignores its event data";
    EXPECT_EQ(widget->currentState, UI::VisualState::Pressed);
    EXPECT_EQ(system->get_currentSelectedGameObject(), widget->get_gameObject());
    ExpectColor(Shown(widget), block.pressedColor);

    // Disabling a pressed, highlighted selectable clears its flags and snaps the tint to white.
    block.fadeDuration = 5.0f;
    widget->set_colors(block);
    widget->set_enabled(false);
    EXPECT_FALSE(widget->pointerDown);
    EXPECT_FALSE(widget->pointerInside);
    EXPECT_FALSE(widget->selected);
    ExpectColor(Shown(widget), Color(1, 1, 1, 1));
}

TEST_F(UISelectableTest, TheObsoleteIsPressedFormTakingEventDataIsReachableAndMarked)
{
    // The two forms share a name, so the parameter count is what tells them apart in the lookup.
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::Selectable>(), "IsPressed", 0).method, nullptr);
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::Selectable>(), "IsPressed", 1).method, nullptr);
    EXPECT_STREQ(UI::Selectable::kIsPressedObsoleteText, "Is Pressed no longer requires eventData");
}

TEST_F(UISelectableTest, HighlightByPointerEventsFollowsThePressTarget)
{
    UI::Selectable* widget = Widget<UI::Selectable>("plain");
    MovraEngine::GameObject* self = widget->get_gameObject();
    MovraEngine::GameObject* other = Make("other");
    struct Case
    {
        bool down, inside;
        MovraEngine::GameObject* press;
        bool highlighted;
    };
    // Exactly one of the two flags must hold. Pressed and then left still highlights; inside
    // without a press does so if the press target is the widget or nothing, but not if the press
    // began on another object. Both flags together mean pressed, which is a different look.
    for (const Case& c : {Case{true, false, self, true}, Case{false, true, self, true}, Case{false, true, nullptr, true},
                          Case{false, true, other, false}, Case{false, false, nullptr, false},
                          Case{true, true, self, false}})
    {
        // The flags are written directly, because some of the combinations are awkward to reach
        // through pointer events.
        widget->pointerDown = c.down;
        widget->pointerInside = c.inside;
        EXPECT_EQ(widget->IsHighlightedBy(Pointer(UI::PointerButton::Left, c.press)), c.highlighted)
            << c.down << c.inside << (c.press == self);
    }
    widget->pointerDown = false;
    widget->pointerInside = true;
    // A plain event carries no press target at all, so being inside is enough.
    EXPECT_TRUE(widget->IsHighlightedBy(UI::BaseEventInfo::New(system)));
    // A press target destroyed since counts as no press target.
    UI::PointerEventInfo* stale = Pointer(UI::PointerButton::Left, other);
    // The event data was made before this and goes on holding the dead object. Were it compared as
    // an ordinary pointer it would look like a press on something else, and the answer would be
    // false.
    MovraEngine::Object::DestroyImmediate(other);
    EXPECT_TRUE(widget->IsHighlightedBy(stale));
}

TEST_F(UISelectableTest, CanvasGroupsUpTheParentsForbidInteractionUnlessANearerOneIgnoresItsParents)
{
    MovraEngine::GameObject* outer = MakeUI("outer", canvasObject, 300, 300);
    MovraEngine::GameObject* middle = MakeUI("middle", outer, 300, 300);
    MovraEngine::GameObject* inner = MakeUI("inner", middle, 300, 300);
    MovraEngine::GameObject* go = MakeUI("widget", inner, 100, 40);
    Add<UITests::PlainGraphic>(go);
    auto* widget = Add<UI::Selectable>(go);
    // The component is added by its class name through the script object, then reached on the
    // native side, where the test sets its flags.
    auto* group = dynamic_cast<::UI::CanvasGroup*>(Native(outer->AddComponent(EngineApiTests::Text("CanvasGroup"))));
    ASSERT_NE(group, nullptr);
    group->SetInteractable(false);
    // Called by hand to make the widget walk its parents again; the answer is stored in
    // groupsAllowInteraction and IsInteractable reads it from there.
    widget->OnCanvasGroupChanged();
    EXPECT_FALSE(widget->groupsAllowInteraction);
    EXPECT_FALSE(widget->IsInteractable());

    auto* nearer = dynamic_cast<::UI::CanvasGroup*>(Native(middle->AddComponent(EngineApiTests::Text("CanvasGroup"))));
    ASSERT_NE(nearer, nullptr);
    // The walk goes upwards from the widget and meets middle before outer. Since middle ignores
    // its parents the walk ends there, and the refusal on outer is not reached.
    nearer->SetIgnoreParentGroups(true);
    widget->OnCanvasGroupChanged();
    EXPECT_TRUE(widget->groupsAllowInteraction);
}

TEST_F(UISelectableTest, NavigationScoresNeighboursFromTheEdgeAndSkipsWhatCannotTakeTheSelection)
{
    UI::Selectable* centre = Widget<UI::Selectable>("centre", 0, 0);
    UI::Selectable* right = Widget<UI::Selectable>("right", 200, 0);
    UI::Selectable* farRight = Widget<UI::Selectable>("far right", 400, 0);
    UI::Selectable* above = Widget<UI::Selectable>("above", 0, 100);
    // The search starts on the edge of the 100-wide rect, at x 50. From there right is 150 away
    // and farRight 350, so the nearer one wins.
    EXPECT_EQ(centre->NeighbourOnRight(), right);
    EXPECT_EQ(centre->NeighbourOnUp(), above);
    EXPECT_EQ(centre->NeighbourOnLeft(), nullptr);
    EXPECT_EQ(right->NeighbourOnLeft(), centre);

    // Not interactable, mode None and destroyed candidates are passed over.
    right->set_interactable(false);
    EXPECT_EQ(centre->NeighbourOnRight(), farRight);
    right->set_interactable(true);
    UI::SelectableNavigation none = right->get_navigation();
    none.mode = UI::NavigationMode::None;
    right->set_navigation(none);
    EXPECT_EQ(centre->NeighbourOnRight(), farRight);
    // right still has mode None, so once farRight is gone no candidate is left on that side.
    DestroyNow(farRight);
    EXPECT_EQ(centre->NeighbourOnRight(), nullptr);

    // Explicit: the configured neighbour, even when empty; no search.
    UI::SelectableNavigation exp = centre->get_navigation();
    exp.mode = UI::NavigationMode::Explicit;
    // right has mode None and would be passed over by a search, and above lies in the asked
    // direction. An explicit neighbour is returned as configured, without either being considered.
    exp.selectOnUp = right;
    centre->set_navigation(exp);
    EXPECT_EQ(centre->NeighbourOnLeft(), nullptr);
    EXPECT_EQ(centre->NeighbourOnUp(), right);
    // Horizontal only: no vertical neighbours.
    exp.mode = UI::NavigationMode::Horizontal;
    centre->set_navigation(exp);
    // selectOnUp is still filled in, but it counts in Explicit mode only; in Horizontal mode
    // neither it nor a search answers for up.
    EXPECT_EQ(centre->NeighbourOnUp(), nullptr);
}

TEST_F(UISelectableTest, EqualScoresKeepTheEarlierAndPerpendicularCandidatesAreNeverChosen)
{
    UI::Selectable* centre = Widget<UI::Selectable>("centre", 0, 0);
    UI::Selectable* first = Widget<UI::Selectable>("first", 200, 100);
    UI::Selectable* second = Widget<UI::Selectable>("second", 200, -100);
    // From the edge point (50, 0) the two lie at (150, 100) and (150, -100): same distance, same
    // angle, same score. A later candidate must be strictly better to replace an earlier one, so
    // first stays.
    EXPECT_EQ(centre->NeighbourInDirection(Vector3(1, 0, 0)), first);
    (void)second;
    // The edge point of a 100-wide rect lies at x 50: a candidate straight above it has dot 0.
    UI::Selectable* lone = Widget<UI::Selectable>("lone", 50, 300);
    // Both are taken out so that lone is the only candidate. From (50, 0) it lies at (0, 300),
    // whose dot product with (1, 0) is 0, and only a positive one counts as lying in the
    // direction.
    first->set_enabled(false);
    second->set_enabled(false);
    EXPECT_EQ(centre->NeighbourInDirection(Vector3(1, 0, 0)), nullptr);
    (void)lone;
}

TEST_F(UISelectableTest, MoveEventsSelectTheNeighbourThroughTheEventData)
{
    UI::Selectable* centre = Widget<UI::Selectable>("centre", 0, 0);
    UI::Selectable* right = Widget<UI::Selectable>("right", 200, 0);
    UI::MoveEventInfo* move = UI::MoveEventInfo::New(system);
    move->set_moveDir(UI::NavigationDirection::Right);
    centre->OnMove(move);
    // The new selection goes to the event system, which in turn tells right, so its selected flag
    // is set as well.
    EXPECT_EQ(system->get_currentSelectedGameObject(), right->get_gameObject());
    EXPECT_TRUE(right->selected);
    // An explicit neighbour that is inactive selects nothing.
    UI::SelectableNavigation exp = right->get_navigation();
    exp.mode = UI::NavigationMode::Explicit;
    exp.selectOnLeft = centre;
    right->set_navigation(exp);
    // centre is still configured as the left neighbour; it is only switched off. The move then
    // finds a neighbour it must not select, and the selection stays where it was.
    SetActive(centre->get_gameObject(), false);
    move->set_moveDir(UI::NavigationDirection::Left);
    right->OnMove(move);
    EXPECT_EQ(system->get_currentSelectedGameObject(), right->get_gameObject());
}

TEST_F(UISelectableTest, SpriteSwapsGoThroughTheImagesOverrideSprite)
{
    MovraEngine::GameObject* go = MakeUI("swapper", canvasObject, 100, 40);
    // The image comes before the selectable, which finds it as its graphic; get_image below relies
    // on that.
    auto* image = Add<UI::ImageGraphic>(go);
    MovraEngine::Sprite* own = MakeSprite(4, 4, MovraEngine::Vector4(0, 0, 0, 0));
    MovraEngine::Sprite* pressed = MakeSprite(4, 4, MovraEngine::Vector4(0, 0, 0, 0));
    image->set_sprite(own);
    auto* widget = Add<UI::Selectable>(go);
    EXPECT_EQ(widget->get_image(), image);
    widget->set_transition(UI::Transition::Sprites);
    // The sprite state is a copy like the colour block and has to be written back.
    UI::SpriteState sprites = widget->get_spriteState();
    sprites.pressedSprite = pressed;
    widget->set_spriteState(sprites);
    widget->OnPointerEnter(Pointer());
    widget->OnPointerDown(Pointer(UI::PointerButton::Left, go));
    EXPECT_EQ(image->get_overrideSprite(), pressed);
    widget->OnPointerUp(Pointer(UI::PointerButton::Left, go));
    // Highlighted has no sprite of its own: the image shows its own again.
    EXPECT_EQ(image->get_overrideSprite(), own);
}

TEST_F(UISelectableTest, AnimationTriggersAreResetThenTheStatesOneSetOnABoundAnimatorOnly)
{
    UI::Selectable* widget = Widget<UI::Selectable>("animated");
    auto* animator = dynamic_cast<::Animator*>(
        Native(widget->get_gameObject()->AddComponent(EngineApiTests::Text("Animator"))));
    ASSERT_NE(animator, nullptr);
    // All four are set beforehand, so that a reset shows as a missing trigger and not just the set
    // as an extra one.
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
        animator->SetTrigger(name);
    widget->set_transition(UI::Transition::Animation);
    widget->OnPointerEnter(Pointer());
    EXPECT_TRUE(animator->GetTrigger("Highlighted")); // no controller: nothing was reset or set
    EXPECT_TRUE(animator->GetTrigger("Pressed"));

    auto* controller = static_cast<RuntimeAnimatorController*>(
        ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
    animator->SetRuntimeAnimatorController(controller);
    // A controller without an animation set leaves the Animator unbound: the reset and set
    // calls answer "not bound" and touch nothing.
    widget->OnPointerDown(Pointer(UI::PointerButton::Left, widget->get_gameObject()));
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
        EXPECT_TRUE(animator->GetTrigger(name)) << name;
    // The script side does see a controller here, so the widget does not stop for want of one; the
    // triggers stay because the calls find the animator unbound.
    EXPECT_NE(widget->get_animator()->get_runtimeAnimatorController(), nullptr);
    // The animator lets go of the controller before it is destroyed, so it does not keep a pointer
    // to a dead object.
    animator->SetRuntimeAnimatorController(nullptr);
    DestroyObjectNoChecks(controller);

    // Bound to a controller with the four triggers: all are reset, then the state's one set.
    const AnimatorBindingTests::NamedStateController bound(
        {{"Normal", 1.0f}}, {{"Normal", AnimatorBindingTests::kTriggerParameter}, {"Highlighted", AnimatorBindingTests::kTriggerParameter},
                             {"Pressed", AnimatorBindingTests::kTriggerParameter}, {"Disabled", AnimatorBindingTests::kTriggerParameter}});
    ASSERT_TRUE(bound.Bind(*animator));
    // Set again by name hash. Each success also proves that the animator is bound now and knows
    // the four parameters, without which the checks below would mean nothing.
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
        ASSERT_EQ(animator->SetTriggerID(AnimatorNameHash(name)), kParameterSuccess) << name;
    // The widget was still pressed, so it is released first: the second press is then a real
    // change of state. The release sets Highlighted, and finding it cleared afterwards shows that
    // the press reset the others.
    widget->OnPointerUp(Pointer(UI::PointerButton::Left, widget->get_gameObject()));
    widget->OnPointerDown(Pointer(UI::PointerButton::Left, widget->get_gameObject()));
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
    {
        bool set = false;
        EXPECT_EQ(animator->GetBoolID(AnimatorNameHash(name), set), kParameterSuccess) << name;
        EXPECT_EQ(set, std::string(name) == "Pressed") << name;
    }
    // bound is a local and ends with this test, so the animator is detached before that.
    animator->SetRuntimeAnimatorController(nullptr);
}

TEST_F(UISelectableTest, ButtonsClickOnTheLeftButtonOnlyAndWhileInteractable)
{
    auto* button = Widget<UI::Button>("button");
    WidgetListener* listener = Listener();
    ListenForClicks(button, listener);
    button->OnPointerClick(Pointer(UI::PointerButton::Right));
    EXPECT_EQ(listener->clicks, 0);
    button->OnPointerClick(Pointer());
    EXPECT_EQ(listener->clicks, 1);
    button->set_interactable(false);
    // Neither a click nor a submit gets through to the listener while the button is off, so the
    // count stays at 1.
    button->OnPointerClick(Pointer());
    button->OnSubmit(UI::BaseEventInfo::New(system));
    EXPECT_EQ(listener->clicks, 1);
}

TEST_F(UISelectableTest, ASubmitFlashesThePressedLookForTheFadeInUnscaledTime)
{
    auto* button = Widget<UI::Button>("button");
    WidgetListener* listener = Listener();
    ListenForClicks(button, listener);
    UI::ColorBlock block = button->get_colors();
    block.fadeDuration = 0.1f;
    block.pressedColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
    button->set_colors(block);
    button->OnSubmit(UI::BaseEventInfo::New(system));
    EXPECT_EQ(listener->clicks, 1);
    // Four frames are 0.2 s: 0.1 s for which the pressed look is held and 0.1 s for the fade back
    // to normal.
    for (int i = 0; i < 4; ++i)
        Frame();
    // After two frames of 0.05 s the routine put the normal look back; let its fade land.
    ExpectColor(Shown(button), block.normalColor, 1e-5f);

    // With no fade the first step, run as the routine starts, already restores the state.
    block.fadeDuration = 0.0f;
    button->set_colors(block);
    button->OnSubmit(UI::BaseEventInfo::New(system));
    ExpectColor(Shown(button), block.normalColor);

    // A click callback that switches the button off suppresses the flash.
    listener->disableOnClick = button;
    button->OnSubmit(UI::BaseEventInfo::New(system));
    EXPECT_EQ(listener->clicks, 3);
    ExpectColor(Shown(button), block.disabledColor);
}

TEST_F(UISelectableTest, ToggleGroupsAreExclusiveAndKeepOneOnUnlessAllOffIsAllowed)
{
    auto* group = Add<UI::ToggleGroup>(Make("group"));
    auto* a = Widget<UI::Toggle>("a");
    auto* b = Widget<UI::Toggle>("b");
    WidgetListener* listener = Listener();
    // Adds the callback as a delegate at run time, unlike ListenForClicks, which makes a call from
    // a target and a method.
    auto listen = [&](UI::Toggle* toggle, const char* method) {
        tressel::Method* m = tressel::FindMethod(listener->klass, method, 1).method;
        toggle->stateChanged->AddAction(static_cast<MovraEngine::Events::ActionOf<bool>*>(
            tressel::CreateDelegate(tressel::ClassOf<MovraEngine::Events::ActionOf<bool>>(), listener, m)));
    };
    listen(a, "HeardA");
    listen(b, "HeardB");
    a->set_group(group);
    b->set_group(group);
    a->set_isOn(true);
    EXPECT_EQ(listener->Heard(), "a true");

    // Turning b on turns a off first.
    b->set_isOn(true);
    // One set gives two events, the old member's first, so no listener hears of two members on at
    // the same time.
    EXPECT_EQ(listener->Heard(), "a false, b true");

    // Clicking the only one on keeps it on and still reports it; a right click does nothing.
    b->OnPointerClick(Pointer());
    EXPECT_TRUE(b->isOn);
    // The click would turn b off and leave the group empty, which the group does not allow. b
    // stays on, but its event is sent all the same, so listeners must cope with a repeated value.
    EXPECT_EQ(listener->Heard(), "b true");
    a->OnPointerClick(Pointer(UI::PointerButton::Right));
    EXPECT_EQ(listener->Heard(), "");

    // Empties the group although all-off is not allowed, and the rule still stands afterwards.
    group->TurnAllOff();
    EXPECT_EQ(listener->Heard(), "b false");
    EXPECT_FALSE(group->AnyMemberOn());
    EXPECT_FALSE(group->allowAllOff);

    group->set_allowAllOff(true);
    a->set_isOn(true);
    // With all-off allowed, the submit on the only member that is on simply turns it off.
    a->OnSubmit(UI::BaseEventInfo::New(system));
    EXPECT_FALSE(a->isOn);
    EXPECT_EQ(listener->Heard(), "a true, a false");
}

// Enumerates a sequence through its bound members, stopping after at most `limit` items.
std::vector<UI::Toggle*> OnThroughBinding(tressel::Object* sequence, size_t limit)
{
    tressel::Object* failure = nullptr;
    // Called through the bound methods, as a script's own loop would do it; failure receives an
    // exception raised in a call.
    tressel::Object* enumerator = tressel::InvokeMethod(
        tressel::FindMethod(sequence->klass, "GetEnumerator", 0).method, sequence, nullptr, &failure);
    const tressel::Method* next = tressel::FindMethod(enumerator->klass, "MoveNext", 0).method;
    const tressel::Method* current = tressel::FindMethod(enumerator->klass, "get_Current", 0).method;
    std::vector<UI::Toggle*> seen;
    // The limit is tested before MoveNext, so no element past it is asked for. With a limit of 1
    // the sequence is moved on exactly once.
    while (seen.size() < limit &&
           *static_cast<bool*>(tressel::Unbox(tressel::InvokeMethod(next, enumerator, nullptr, &failure))))
        seen.push_back(static_cast<UI::Toggle*>(tressel::InvokeMethod(current, enumerator, nullptr, &failure)));
    EXPECT_EQ(failure, nullptr);
    return seen;
}

TEST_F(UISelectableTest, ADisabledToggleLeavesItsGroupAndAGroupRefusesAStranger)
{
    auto* group = Add<UI::ToggleGroup>(Make("group"));
    auto* a = Widget<UI::Toggle>("a");
    auto* stranger = Widget<UI::Toggle>("stranger");
    a->set_group(group);
    EXPECT_EQ(group->members->size, 1);
    a->set_enabled(false);
    EXPECT_EQ(group->members->size, 0);
    // The toggle leaves the member list but keeps its reference to the group, and that lets it
    // join again when it is enabled.
    EXPECT_EQ(a->get_group(), group);
    a->set_enabled(true);
    EXPECT_EQ(group->members->size, 1);

    a->set_isOn(true);
    const std::string raised = EngineApiTests::Raised([&] { group->MemberTurnedOn(stranger); });
    // rfind with position 0 tests whether the text starts with the exception's name, so the
    // wording of the message is left open.
    EXPECT_EQ(raised.rfind("ArgumentException: ", 0), 0u) << raised;
    // The stranger is refused before any member is turned off; a check made later would have left
    // the group with none on.
    EXPECT_TRUE(a->isOn);
    EXPECT_FALSE(stranger->isOn);
    EXPECT_EQ(OnThroughBinding(group->MembersOn(), 10), (std::vector<UI::Toggle*>{a}));
}

TEST_F(UISelectableTest, MembersOnIsReadFromTheGroupWhenEnumerated)
{
    auto* group = Add<UI::ToggleGroup>(Make("group"));
    auto* a = Widget<UI::Toggle>("a");
    auto* b = Widget<UI::Toggle>("b");
    auto* late = Widget<UI::Toggle>("late");
    a->set_group(group);
    b->set_group(group);
    tressel::Object* failure = nullptr;
    // Made once, while no member is on, and then read three times below. A list filled at this
    // point would stay empty.
    tressel::Object* made = tressel::InvokeMethod(
        tressel::FindMethod(tressel::ClassOf<UI::ToggleGroup>(), "MembersOn", 0).method, group, nullptr, &failure);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(OnThroughBinding(made, 10).empty());

    // A member that joins on, and one whose stored state is on, after the sequence was made.
    late->isOn = true;
    late->set_group(group);
    b->isOn = true;
    // The order is that of joining and not of turning on: late was on first, but b joined earlier.
    EXPECT_EQ(OnThroughBinding(made, 10), (std::vector<UI::Toggle*>{b, late}));
    EXPECT_EQ(OnThroughBinding(made, 1), (std::vector<UI::Toggle*>{b})) << "stopping early";
}

TEST_F(UISelectableTest, SliderValuesClampRoundHalfToEvenAndReportOnlyChanges)
{
    auto* slider = Widget<UI::Slider>("slider");
    EXPECT_EQ(slider->get_value(), 1.0f);
    slider->set_maximum(10.0f);
    slider->set_integerOnly(true);
    struct Case
    {
        float input, stored;
    };
    // The halves show the rounding: 2.5 goes down to 2 and 3.5 up to 4, each to the even
    // neighbour. The other two leave the range of 0 to 10 and land on its ends.
    for (const Case& c : {Case{2.5f, 2.0f}, Case{3.5f, 4.0f}, Case{-1.0f, 0.0f}, Case{12.0f, 10.0f}})
    {
        slider->set_value(c.input);
        EXPECT_EQ(slider->get_value(), c.stored) << c.input;
    }
    slider->set_value(4.0f);
    EXPECT_EQ(slider->get_keyStep(), 1.0f);
    slider->set_minimum(6.0f); // moves the value up once
    // The stored 4 lies below the new minimum, so it is moved to 6 without a new set_value. Its
    // fraction is (6 - 6) / (10 - 6) = 0.
    EXPECT_EQ(slider->get_value(), 6.0f);
    EXPECT_NEAR(slider->get_fraction(), 0.0f, 1e-6f);

    // Equal ends: fraction 0 and every set lands on that value.
    slider->set_integerOnly(false);
    slider->set_maximum(6.0f);
    slider->set_value(100.0f);
    EXPECT_EQ(slider->get_value(), 6.0f);
    // The range is 6 - 6 = 0, and dividing by it would give no usable number, so the fraction is
    // fixed at 0.
    EXPECT_EQ(slider->get_fraction(), 0.0f);
    // A minimum above the maximum keeps the clamp's answer (the minimum is tested first).
    slider->set_minimum(8.0f);
    slider->set_value(7.0f);
    // 7 lies below the minimum 8 and above the maximum 6. The minimum is tested first and answers
    // 8, and the maximum is then not applied.
    EXPECT_EQ(slider->get_value(), 8.0f);
    const float f = slider->get_fraction();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
}

TEST_F(UISelectableTest, SliderPartsFollowTheFractionAndAFilledImageKeepsFullAnchors)
{
    auto* slider = Widget<UI::Slider>("slider", 0, 0, 200, 20);
    MovraEngine::GameObject* area = MakeUI("fill area", slider->get_gameObject(), 200, 20);
    MovraEngine::GameObject* fill = MakeUI("fill", area, 0, 0);
    MovraEngine::GameObject* handleArea = MakeUI("handle area", slider->get_gameObject(), 200, 20);
    MovraEngine::GameObject* handle = MakeUI("handle", handleArea, 10, 20);
    // The parts are placed by their anchors inside their parents, so each one needs a container
    // with a rect; the two areas are that here.
    slider->set_fill(RectOf(fill));
    slider->set_handle(RectOf(handle));
    slider->set_value(0.25f);
    // The fill stretches from 0 to the fraction, while the handle has both anchors on it.
    EXPECT_NEAR(RectOf(fill)->get_anchorMax().x, 0.25f, 1e-6f);
    EXPECT_NEAR(RectOf(handle)->get_anchorMin().x, 0.25f, 1e-6f);
    slider->set_direction(UI::SliderDirection::RightToLeft);
    // Seen from the right, 0.25 is 1 - 0.25 = 0.75 from the left: the fill covers 0.75 to 1 and
    // the handle sits at 0.75.
    EXPECT_NEAR(RectOf(fill)->get_anchorMin().x, 0.75f, 1e-6f);
    EXPECT_NEAR(RectOf(handle)->get_anchorMax().x, 0.75f, 1e-6f);

    auto* image = Add<UI::ImageGraphic>(fill);
    image->set_type(UI::ImageType::Filled);
    // The image was added after the fill had been set. Taking the part away and giving it back
    // makes the slider look at it anew and find the image.
    slider->set_fill(nullptr);
    slider->set_fill(RectOf(fill));
    slider->set_value(0.5f);
    EXPECT_NEAR(image->get_fillAmount(), 0.5f, 1e-6f);
    // A filled image cuts itself by its fill amount. Anchors moved as well would shorten it twice,
    // so they stay at 0 and 1.
    EXPECT_EQ(RectOf(fill)->get_anchorMin().x, 0.0f);
    EXPECT_EQ(RectOf(fill)->get_anchorMax().x, 1.0f);
}

TEST_F(UISelectableTest, APartUnderAPlainTransformHasNoContainerAndIsNotPlaced)
{
    auto* slider = Widget<UI::Slider>("slider", 0, 0, 200, 20);
    MovraEngine::GameObject* area = MakeUI("area", slider->get_gameObject(), 200, 20);
    MovraEngine::GameObject* fill = MakeUI("fill", area, 0, 0);
    MovraEngine::GameObject* handle = MakeUI("handle", area, 10, 20);
    slider->set_fill(RectOf(fill));
    slider->set_handle(RectOf(handle));
    slider->set_value(0.25f);
    // The starting point for the end of the test: the parts must still stand at 0.25 after a later
    // set to 0.75.
    ASSERT_NEAR(RectOf(fill)->get_anchorMax().x, 0.25f, 1e-6f);

    // An object made without a rect transform, so a part under it has nothing to be measured
    // against.
    MovraEngine::GameObject* plain = Make("plain");
    plain->get_transform()->SetParent(slider->get_transform(), false);
    RectOf(fill)->SetParent(plain->get_transform(), false);
    RectOf(handle)->SetParent(plain->get_transform(), false);
    slider->set_enabled(false);
    slider->set_enabled(true); // caches the parts again
    slider->set_value(0.75f);
    // Had the slider kept the container from before, the anchor would have followed to 0.75.
    EXPECT_NEAR(RectOf(fill)->get_anchorMax().x, 0.25f, 1e-6f) << "the old container is gone";
    EXPECT_NEAR(RectOf(handle)->get_anchorMin().x, 0.25f, 1e-6f);
}

TEST_F(UISelectableTest, APressOnTheTrackJumpsAndAPressOnTheHandleDragsFromTheGrabPoint)
{
    // An overlay canvas: screen points are canvas points, the slider's track spans x 468..668.
    auto* slider = Widget<UI::Slider>("slider", 0, 0, 200, 20);
    MovraEngine::GameObject* handleArea = MakeUI("handle area", slider->get_gameObject(), 200, 20);
    MovraEngine::GameObject* handle = MakeUI("handle", handleArea, 10, 20);
    slider->set_handle(RectOf(handle));
    // The value starts at 1, so the handle is sent to the left end first; the press at x 618 then
    // falls on bare track.
    slider->set_value(0.0f);
    UI::PointerEventInfo* press = Pointer(UI::PointerButton::Left, slider->get_gameObject());
    press->set_position(Vector2(568.0f + 50.0f, 320.0f)); // three quarters along
    slider->OnPointerDown(press);
    // (618 - 468) / 200 = 0.75.
    EXPECT_NEAR(slider->get_value(), 0.75f, 1e-4f);

    // Grabbing the handle (now at x 618) 3 points right of its centre keeps the value.
    press->set_position(Vector2(621.0f, 320.0f));
    // The handle is 10 wide and covers 613 to 623, so x 621 is on it. The press stores the grab
    // offset of 3 and does not jump there, which would give 0.765.
    slider->OnPointerDown(press);
    EXPECT_NEAR(slider->get_value(), 0.75f, 1e-4f);
    press->set_position(Vector2(641.0f, 320.0f));
    slider->OnDrag(press);
    // The offset is taken off first: 641 - 3 = 638, and (638 - 468) / 200 = 0.85.
    EXPECT_NEAR(slider->get_value(), 0.85f, 1e-4f);
}

TEST_F(UISelectableTest, ArrowKeysStepASliderAlongItsAxisEvenAtItsEnd)
{
    auto* slider = Widget<UI::Slider>("slider", 0, 0);
    UI::Selectable* right = Widget<UI::Selectable>("right", 300, 0);
    UI::MoveEventInfo* move = UI::MoveEventInfo::New(system);
    move->set_moveDir(UI::NavigationDirection::Left);
    slider->OnMove(move);
    // The slider starts at 1 and one arrow key is a step of 0.1.
    EXPECT_NEAR(slider->get_value(), 0.9f, 1e-6f);
    slider->set_value(1.0f);
    move->set_moveDir(UI::NavigationDirection::Right);
    slider->OnMove(move);
    EXPECT_EQ(slider->get_value(), 1.0f);
    // At its end the slider still takes the key for itself: the step is clamped away, and the
    // selectable standing to the right is not selected.
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    // Across the axis the base navigation answers.
    (void)right;
    // Along its own axis the slider reports no neighbour although one is there. That missing
    // neighbour is what makes OnMove step the value.
    EXPECT_EQ(slider->NeighbourOnRight(), nullptr);
    // An explicit neighbour destroyed since counts as none: the arrow steps the value.
    UI::Selectable* gone = Widget<UI::Selectable>("gone", -300, 0);
    UI::SelectableNavigation explicitLeft{};
    explicitLeft.mode = UI::NavigationMode::Explicit;
    explicitLeft.selectOnLeft = gone;
    slider->set_navigation(explicitLeft);
    // The navigation keeps its reference to the destroyed widget. Taken for a live one, it would
    // use up the arrow key and the value would stay at 1.
    MovraEngine::Object::DestroyImmediate(gone->get_gameObject());
    move->set_moveDir(UI::NavigationDirection::Left);
    slider->OnMove(move);
    EXPECT_NEAR(slider->get_value(), 0.9f, 1e-6f);
}
} // namespace

namespace
{
TEST_F(UISelectableTest, DispatchReachesTheWidgetsThroughTheirBaseInterfaces)
{
    auto* toggle = Widget<UI::Toggle>("toggle");
    UI::PointerEventInfo* data = Pointer(UI::PointerButton::Left, toggle->get_gameObject());
    // A result other than null is the object that handled the event. The toggle gets the pointer
    // handlers by inheritance, so this shows that the dispatch finds interfaces of a base class
    // too.
    EXPECT_NE(UI::EventDispatch::ExecuteHierarchy<UI::PointerEnterHandler>(toggle->get_gameObject(), data,
                                                                          UI::EventDispatch::get_PointerEnterHandler()),
              nullptr);
    EXPECT_TRUE(toggle->pointerInside);
    EXPECT_NE(UI::EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(toggle->get_gameObject(), data,
                                                                          UI::EventDispatch::get_PointerClickHandler()),
              nullptr);
    EXPECT_TRUE(toggle->isOn);
}
} // namespace

namespace
{
using UI::Scrollbar;
using UI::ScrollbarDirection;

// Adds a builder for scrollbars to the fixture above. Bar stores the handle's object in
// handleObject, from which the tests read the anchors, so Bar has to be called first.
class UIScrollbarTest : public UISelectableTest
{
protected:
    // A 20 x 200 vertical scrollbar at the canvas centre, its handle in a container of the same size.
    Scrollbar* Bar(ScrollbarDirection direction = ScrollbarDirection::BottomToTop)
    {
        Scrollbar* bar = Widget<Scrollbar>("bar", 0, 0, 20, 200);
        MovraEngine::GameObject* area = MakeUI("sliding area", bar->get_gameObject(), 0, 0);
        // Stretched over the whole bar, so that a handle anchor of 0.2 means a fifth of the bar's
        // 200 rows.
        RectOf(area)->set_anchorMin(Vector2(0, 0));
        RectOf(area)->set_anchorMax(Vector2(1, 1));
        handleObject = MakeUI("handle", area, 0, 0);
        bar->set_direction(direction);
        bar->set_handle(RectOf(handleObject));
        return bar;
    }
    MovraEngine::GameObject* handleObject = nullptr;
};

TEST_F(UIScrollbarTest, StepsShowTheRoundedValueAndTheOldStoredValueDecidesAChange)
{
    Scrollbar* bar = Bar();
    bar->set_stepCount(5);
    struct Case
    {
        float stored, shown;
    };
    // Five steps lie at 0, 0.25, 0.5, 0.75 and 1, and a value is shown as round(value * 4) / 4.
    // For 0.3 that is round(1.2) / 4 = 0.25; 0.625 gives 2.5, which rounds to the even 2 and shows
    // 0.5.
    for (const Case& c : {Case{0.3f, 0.25f}, Case{0.625f, 0.5f}, Case{0.9f, 1.0f}, Case{-1.0f, 0.0f}})
    {
        bar->set_value(c.stored);
        EXPECT_EQ(bar->get_value(), c.shown) << c.stored;
    }
    // With steps a key moves by one of them, 1 / (5 - 1).
    EXPECT_EQ(bar->get_keyStep(), 0.25f);

    WidgetListener* listener = Listener();
    bar->valueChanged->AddCall(
        bar->valueChanged->CreateCall(listener, tressel::FindMethod(listener->klass, "Moved", 1).method));
    // The old stored value is compared with the new shown one: from 0.25 exactly, 0.3 (shown
    // 0.25) changes nothing; from 0.26 the handle is placed again and 0.25 is told.
    for (const float from : {0.25f, 0.26f})
    {
        // Set without an event, so only the second call can raise the count.
        bar->SetValue(from, false);
        const float placed = RectOf(handleObject)->get_anchorMin().y;
        bar->SetValue(0.3f, true);
        EXPECT_EQ(listener->clicks, from == 0.25f ? 0 : 1) << from;
        // Both starting values are shown as 0.25, so the handle ends where it was even in the case
        // that counts as a change.
        EXPECT_EQ(RectOf(handleObject)->get_anchorMin().y, placed) << from;
    }
    EXPECT_EQ(bar->get_value(), 0.25f);
    bar->SetValue(0.4f, true); // the step at 0.5
    EXPECT_EQ(listener->clicks, 2);
    // The handle takes 0.2 of the track and leaves 0.8 to travel. Half of that puts it at 0.4 to
    // 0.6.
    EXPECT_NEAR(RectOf(handleObject)->get_anchorMin().y, 0.5f * 0.8f, 1e-6f);
    EXPECT_NEAR(RectOf(handleObject)->get_anchorMax().y, 0.5f * 0.8f + 0.2f, 1e-6f);
}

TEST_F(UIScrollbarTest, TheHandleCoversItsSizeAlongTheAxisInEitherSense)
{
    Scrollbar* bar = Bar(ScrollbarDirection::TopToBottom);
    bar->set_handleSize(0.25f);
    bar->set_value(0.0f);
    // Top to bottom puts value 0 at the top, so a handle of 0.25 covers 0.75 to 1.
    EXPECT_NEAR(RectOf(handleObject)->get_anchorMin().y, 0.75f, 1e-6f);
    EXPECT_NEAR(RectOf(handleObject)->get_anchorMax().y, 1.0f, 1e-6f);
    EXPECT_EQ(RectOf(handleObject)->get_anchorMin().x, 0.0f);
    EXPECT_EQ(RectOf(handleObject)->get_anchorMax().x, 1.0f);
    bar->set_handleSize(3.0f);
    // Sizes are held to at most 1, the whole track.
    EXPECT_EQ(bar->get_handleSize(), 1.0f);
    // A handle as long as its container leaves nothing to drag.
    UI::PointerEventInfo* drag = Pointer(UI::PointerButton::Left, bar->get_gameObject());
    drag->set_position(Vector2(568.0f, 400.0f));
    bar->OnBeginDrag(drag);
    bar->OnDrag(drag);
    // The free length is 1 - 1 = 0. A drag that divided by it would give no usable value, so the
    // drag changes nothing.
    EXPECT_EQ(bar->get_value(), 0.0f);
}

TEST_F(UIScrollbarTest, HoldingTheTrackPagesOnceAFrameUntilTheHandleIsUnderThePointer)
{
    Scrollbar* bar = Bar();
    bar->set_value(1.0f); // the handle spans the top fifth: rows 380 ... 420 of the screen
    UI::PointerEventInfo* press = Pointer(UI::PointerButton::Left, bar->get_gameObject());
    press->set_position(Vector2(568.0f, 250.0f)); // beside the handle, below it
    bar->OnPointerDown(press);
    // The routine's first step runs as it starts; then one page a frame until the handle
    // (40 rows) covers row 250, from value 0 on.
    EXPECT_NEAR(bar->get_value(), 0.8f, 1e-5f);
    // A page is the handle's size, 0.2. At 0.2 the handle covers rows 252 to 292 and just misses
    // 250, so one more page follows. At 0 it covers 220 to 260 and the paging stops, which the
    // second 0 confirms.
    for (const float expected : {0.6f, 0.4f, 0.2f, 0.0f, 0.0f})
    {
        Frame();
        EXPECT_NEAR(bar->get_value(), expected, 1e-5f);
    }
    bar->OnPointerUp(press);
    // The release ends the hold; the flag is what tells a held press from a drag.
    EXPECT_FALSE(bar->pressedNotDragging);
}

TEST_F(UIScrollbarTest, AutomaticNavigationStepsAlongTheAxisAndNoneDirectionDoesNothing)
{
    Scrollbar* bar = Bar(ScrollbarDirection::LeftToRight);
    UI::Selectable* above = Widget<UI::Selectable>("above", 0, 150);
    bar->set_value(0.5f);
    UI::MoveEventInfo* move = UI::MoveEventInfo::New(system);
    move->set_moveDir(UI::NavigationDirection::Left);
    bar->OnMove(move);
    // Left lies along the bar's axis, so it steps by 0.1 and leaves the selection alone.
    EXPECT_NEAR(bar->get_value(), 0.4f, 1e-6f);
    move->set_moveDir(UI::NavigationDirection::None);
    bar->OnMove(move);
    EXPECT_NEAR(bar->get_value(), 0.4f, 1e-6f);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    // Up runs across the axis of a left-to-right bar, so this one is ordinary navigation and
    // selects the widget above.
    move->set_moveDir(UI::NavigationDirection::Up);
    bar->OnMove(move);
    EXPECT_EQ(system->get_currentSelectedGameObject(), above->get_gameObject());
    // An explicit neighbour destroyed since counts as none: the arrow steps the value.
    UI::Selectable* gone = Widget<UI::Selectable>("gone", -300, 0);
    UI::SelectableNavigation explicitLeft{};
    explicitLeft.mode = UI::NavigationMode::Explicit;
    explicitLeft.selectOnLeft = gone;
    bar->set_navigation(explicitLeft);
    // The reference in the navigation outlives the object. It must read as no neighbour, or the
    // arrow would be lost and the value would stay at 0.4.
    MovraEngine::Object::DestroyImmediate(gone->get_gameObject());
    move->set_moveDir(UI::NavigationDirection::Left);
    bar->OnMove(move);
    EXPECT_NEAR(bar->get_value(), 0.3f, 1e-6f);
}
} // namespace
