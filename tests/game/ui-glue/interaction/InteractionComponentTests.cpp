// Transform tweens, button messages, activation, legacy keys, the multi-target colour, event
// trigger lists and the legacy forwarder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UIButtonColorExt.h"
#include "game/ui-glue/interaction/UIButtonMessage.h"
#include "game/ui-glue/interaction/UIButtonTransforms.h"
#include "game/ui-glue/interaction/UIEventTrigger.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

// A named namespace: the unity build must not see these names in the files after this one.
namespace InteractionComponentTests
{
using MovraEngine::Color;
using MovraEngine::GameObject;
using MovraEngine::Vector3;
using XUI::UICamera;

// Log shared by both probes, in the order of the calls. The fixture empties it before each test,
// and a test that loops over cases must empty it itself.
std::vector<std::string> g_Received;

// A receiver of sent and forwarded messages.
struct MessageProbe : MovraEngine::MovraBehaviour
{
    // Names both ends of the message, receiver first, so a test can tell who got it as well as who
    // sent it: "On ping Root".
    void Ping(GameObject* sender)
    {
        g_Received.push_back(tressel::StringToUtf8(get_gameObject()->get_name()) + " ping " +
                             (sender != nullptr ? tressel::StringToUtf8(sender->get_name()) : "null"));
    }
    void OnHover(bool over) { g_Received.push_back(std::string("hover ") + (over ? "true" : "false")); }
    void OnClick() { g_Received.push_back("click"); }
    // Cut to a whole number, so that 3.0 is logged as "scroll 3" and not with six decimals.
    void OnScroll(float delta) { g_Received.push_back("scroll " + std::to_string(static_cast<int>(delta))); }
};
// Messages find their method by name at run time, so each probe method has to be registered under
// the name that the senders use.
tressel::ClassDef<MessageProbe, MovraEngine::MovraBehaviour> s_MessageProbe("Game.dll", "InteractionTests", "MessageProbe",
                                                                            [](tressel::ClassBuilder<MessageProbe>& c)
                                                                            {
                                                                                c.Method<&MessageProbe::Ping>("Ping");
                                                                                c.Method<&MessageProbe::OnHover>("OnHover");
                                                                                c.Method<&MessageProbe::OnClick>("OnClick");
                                                                                c.Method<&MessageProbe::OnScroll>("OnScroll");
                                                                            });

// The callee of trigger lists: records the running trigger and may raise another event.
struct TriggerProbe : tressel::Object
{
    tressel::String* label;
    // Null for a callee that only logs. Otherwise its OnClick is called from inside the running
    // list.
    XUI::UIEventTrigger* raise;
    void Ran()
    {
        const std::string by = XUI::UIEventTrigger::current != nullptr
                                   ? tressel::StringToUtf8(XUI::UIEventTrigger::current->get_gameObject()->get_name())
                                   : "none";
        // Logged before the other trigger is raised, so if that one ran too, its entry would come
        // after this one.
        g_Received.push_back(tressel::StringToUtf8(label) + " by " + by);
        if (raise != nullptr)
            raise->OnClick();
    }
};
// Registration makes "Ran" available to the lookup in AddRun.
tressel::ClassDef<TriggerProbe> s_TriggerProbe("Game.dll", "InteractionTests", "TriggerProbe",
                                               [](tressel::ClassBuilder<TriggerProbe>& c)
                                               { c.Method<&TriggerProbe::Ran>("Ran"); });

// Appends one callee to a trigger list. Each call makes a new probe, so every entry logs its own
// label even though all of them run the same method.
void AddRun(XUI::EventDelegate::List* list, const char* label, XUI::UIEventTrigger* raise = nullptr)
{
    auto* probe = static_cast<TriggerProbe*>(tressel::NewObject(tressel::ClassOf<TriggerProbe>()));
    probe->label = tressel::NewString(label);
    probe->raise = raise;
    const tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<TriggerProbe>(), "Ran", 0);
    XUI::EventDelegate::Add(list, XUI::EventDelegate::MakeHandler(probe, method.method));
}

// Compares axis by axis with a small tolerance for float rounding. Angles are not wrapped, so 0
// and 360 degrees count as different.
bool Near(Vector3 a, Vector3 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f; }
// Alpha is compared too. The tolerance is far smaller than one step of an 8-bit channel (1/255,
// about 0.004).
bool SameColor(Color a, Color b)
{
    return std::abs(a.r - b.r) < 1e-5f && std::abs(a.g - b.g) < 1e-5f && std::abs(a.b - b.b) < 1e-5f && std::abs(a.a - b.a) < 1e-5f;
}

class InteractionTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterGlueInteractionClasses();
        UICamera::ResetState();
        // The log is a global and would still hold the entries of the test before.
        g_Received.clear();
        WidgetTests::ClearConsole();
    }
    void TearDown() override
    {
        UICamera::ResetState();
        // A trigger that is still marked as current blocks events raised meanwhile, so the mark
        // must not reach the next test.
        XUI::UIEventTrigger::current = nullptr;
        WidgetTest::TearDown();
    }
};

TEST_F(InteractionTest, ThreeTransformMembersOnOneTargetEachDriveTheirOwnProperty)
{
    GameObject* control = WidgetTests::MakeObject("Control");
    GameObject* target = WidgetTests::MakeObject("Target");
    MovraEngine::Transform* transform = target->get_transform();
    transform->set_localPosition(Vector3(10.0f, 20.0f, 0.0f));
    transform->set_localScale(Vector3(2.0f, 2.0f, 1.0f));
    auto* offset = control->AddComponent<XUI::UIButtonOffset>();
    auto* scale = control->AddComponent<XUI::UIButtonScale>();
    auto* rotation = control->AddComponent<XUI::UIButtonRotation>();
    // All three share one target. This works because each one drives a tween type of its own, for
    // position, scale and rotation.
    offset->tweenTarget = scale->tweenTarget = rotation->tweenTarget = transform;
    // With no duration the end value is applied within the call itself, so the test need not step
    // any tween.
    offset->duration = scale->duration = rotation->duration = 0.0f;
    UICamera::inputMode = UICamera::Touch;
    offset->OnPress(true);
    scale->OnPress(true);
    rotation->OnPress(true);
    // The offset is added to the resting position: (10, 20) + (2, -2).
    EXPECT_TRUE(Near(transform->get_localPosition(), Vector3(12.0f, 18.0f, 0.0f)));
    // The scale multiplies the resting one on each axis: 2 * 1.05 = 2.1 and 1 * 1.05 = 1.05.
    EXPECT_TRUE(Near(transform->get_localScale(), Vector3(2.1f, 2.1f, 1.05f)));
    // The rotation's defaults never move anything.
    EXPECT_TRUE(Near(transform->get_localRotation().get_eulerAngles(), Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(target->GetComponent<XUI::TweenPosition>()->easing, XUI::UITweener::EaseInOut);
    // A tween without duration has finished by the time the call returns, so it is already
    // switched off.
    EXPECT_FALSE(target->GetComponent<XUI::TweenScale>()->get_enabled());
    // Released under touch: back to rest; under the mouse still pointed at: the hover value.
    offset->OnPress(false);
    scale->OnPress(false);
    EXPECT_TRUE(Near(transform->get_localPosition(), Vector3(10.0f, 20.0f, 0.0f)));
    EXPECT_TRUE(Near(transform->get_localScale(), Vector3(2.0f, 2.0f, 1.0f)));
    UICamera::inputMode = UICamera::Mouse;
    // What counts as pointed at is the object holding the component, not the target that it
    // tweens.
    UICamera::rayTarget = control;
    scale->OnPress(false);
    // Worked out from the resting scale, not the current one: 2 * 1.1 = 2.2 and 1 * 1.1 = 1.1.
    EXPECT_TRUE(Near(transform->get_localScale(), Vector3(2.2f, 2.2f, 1.1f)));
}

TEST_F(InteractionTest, RestingValueIsRecordedOnceAndDisablingStopsAtIt)
{
    GameObject* control = WidgetTests::MakeObject("Control");
    MovraEngine::Transform* transform = control->get_transform();
    // No tweenTarget is set, so the component tweens the transform of its own object.
    auto* offset = control->AddComponent<XUI::UIButtonOffset>();
    offset->hover = Vector3(0.0f, 5.0f, 0.0f);
    // The first event records the resting position, here the origin. The default duration is not
    // zero, so the tween is still running afterwards.
    offset->OnHover(true);
    auto* tween = control->GetComponent<XUI::TweenPosition>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(tween));
    EXPECT_TRUE(tween->get_enabled());
    EXPECT_TRUE(Near(tween->to, Vector3(0.0f, 5.0f, 0.0f)));
    // Moved elsewhere mid-tween: the resting value stays the one recorded first.
    transform->set_localPosition(Vector3(3.0f, 3.0f, 0.0f));
    offset->OnHover(false);
    // Had the resting value been read again, the tween would now head for (3, 3, 0).
    EXPECT_TRUE(Near(tween->to, Vector3(0.0f, 0.0f, 0.0f)));
    // Disabling does not wait for the tween: it puts the target at rest at once and stops the
    // tween there.
    offset->set_enabled(false);
    EXPECT_TRUE(Near(transform->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(tween->get_enabled());
    // Switched off, it ignores hovers.
    offset->OnHover(true);
    EXPECT_FALSE(tween->get_enabled());
}

// Which triggers send on which interaction, per control scheme for selection.
TEST_F(InteractionTest, ButtonMessageSendsOnItsTriggerOnly)
{
    struct Case
    {
        int32_t trigger;
        const char* event;
        bool argument;
        int32_t scheme;
        bool sends;
    };
    using M = XUI::UIButtonMessage;
    // Click and double-click take no argument, so that column has no effect in their rows. The
    // rows that send nothing guard against a trigger that answers its neighbour's event.
    const Case cases[] = {
        {M::Click, "click", false, UICamera::Touch, true},
        {M::Click, "double", false, UICamera::Touch, false},
        {M::DoubleClick, "double", false, UICamera::Touch, true},
        {M::HoverOver, "hover", true, UICamera::Mouse, true},
        {M::HoverOver, "hover", false, UICamera::Mouse, false},
        {M::HoverOut, "hover", false, UICamera::Mouse, true},
        {M::Press, "press", true, UICamera::Touch, true},
        {M::Press, "press", false, UICamera::Touch, false},
        {M::Release, "press", false, UICamera::Touch, true},
        // Deselection sends a hover-out under every scheme, selection a hover-over only under the controller.
        {M::HoverOut, "select", false, UICamera::Touch, true},
        {M::HoverOver, "select", true, UICamera::Mouse, false},
        {M::HoverOver, "select", true, UICamera::Controller, true},
    };
    GameObject* receiver = WidgetTests::MakeObject("Receiver");
    receiver->AddComponent<MessageProbe>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.event) + " trigger " + std::to_string(c.trigger));
        g_Received.clear();
        // A new sender for each case, so no state from an earlier event is carried along. The
        // receiver is shared.
        GameObject* sender = WidgetTests::MakeObject("Sender");
        auto* message = sender->AddComponent<M>();
        message->target = receiver;
        message->functionName = tressel::NewString("Ping");
        message->trigger = c.trigger;
        UICamera::inputMode = c.scheme;
        // Turned into a std::string so that the comparisons below test the text and not the
        // pointers.
        const std::string event = c.event;
        if (event == "click")
            message->OnClick();
        else if (event == "double")
            message->OnDoubleClick();
        else if (event == "hover")
            message->OnHover(c.argument);
        else if (event == "press")
            message->OnPress(c.argument);
        else
            message->OnSelect(c.argument);
        // Comparing the whole log also catches a message sent twice.
        EXPECT_EQ(g_Received, c.sends ? std::vector<std::string>{"Receiver ping Sender"} : std::vector<std::string>{});
        MovraEngine::Object::DestroyImmediate(sender);
    }
}

TEST_F(InteractionTest, ButtonMessageWithChildrenSkipsInactiveOnesAndUnreceivedNamesAreNoError)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    GameObject* on = WidgetTests::MakeObject("On", root);
    GameObject* off = WidgetTests::MakeObject("Off", root);
    for (GameObject* object : {root, on, off})
        object->AddComponent<MessageProbe>();
    // Switched off only after it got its probe, so it could answer if the message were sent to it.
    off->SetActive(false);
    auto* message = root->AddComponent<XUI::UIButtonMessage>();
    message->functionName = tressel::NewString("Ping");
    message->includeChildren = true;
    message->OnClick();
    // No target was set, so the click filled in the sender's own object.
    EXPECT_EQ(message->target, root);
    // The root comes before its child, and both are given the root as the sender.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"Root ping Root", "On ping Root"}));
    message->functionName = tressel::NewString("NobodyHasThis");
    message->OnClick();
    EXPECT_EQ(WidgetTests::ConsoleCount("error"), 0);
    EXPECT_EQ(WidgetTests::ConsoleCount("NobodyHasThis"), 0);
    // An empty name never sends and leaves the target unset.
    auto* empty = WidgetTests::MakeObject("Empty")->AddComponent<XUI::UIButtonMessage>();
    empty->functionName = tressel::NewString("");
    empty->OnClick();
    // The name is checked before the target is filled in, so an empty name returns with the field
    // untouched.
    EXPECT_EQ(empty->target, nullptr);
}

TEST_F(InteractionTest, ActivateSwitchesItsTargetTreeAndIgnoresANullTarget)
{
    auto* activate = WidgetTests::MakeObject("Switch")->AddComponent<XUI::UIButtonActivate>();
    // The target is still null here, and the click must simply do nothing.
    activate->OnClick();
    GameObject* target = WidgetTests::MakeObject("Target");
    activate->target = target;
    activate->activeState = false;
    // A click sets the target to activeState. It does not toggle, so the field has to be changed
    // before the second click.
    activate->OnClick();
    EXPECT_FALSE(target->get_activeSelf());
    activate->activeState = true;
    activate->OnClick();
    EXPECT_TRUE(target->get_activeSelf());
}

TEST_F(InteractionTest, LegacyKeysMoveOnlyIntoEmptyNavigationFields)
{
    GameObject* object = WidgetTests::MakeObject("Keys");
    // Inactive before the component is added, so that no start-up callback runs ahead of the
    // explicit Upgrade call below.
    object->SetActive(false);
    auto* keys = object->AddComponent<XUI::UIButtonKeys>();
    auto* up = WidgetTests::MakeObject("Up")->AddComponent<XUI::UIButtonKeys>();
    auto* left = WidgetTests::MakeObject("Left")->AddComponent<XUI::UIButtonKeys>();
    GameObject* existing = WidgetTests::MakeObject("Existing");
    keys->onUp = existing;
    keys->selectOnUp = up;
    keys->selectOnLeft = left;
    keys->Upgrade();
    EXPECT_EQ(keys->onUp, existing);
    // Since onUp was taken, the old value is neither moved nor cleared.
    EXPECT_EQ(keys->selectOnUp, up);
    // The old field refers to a component and the new one to an object, so the move stores the
    // component's game object and then empties the old field.
    EXPECT_EQ(keys->onLeft, left->get_gameObject());
    EXPECT_EQ(keys->selectOnLeft, nullptr);
    EXPECT_EQ(keys->onClick, nullptr);
}

TEST_F(InteractionTest, ColourExtensionTweensEveryTargetAndDropsDestroyedOnesInOnePass)
{
    GameObject* control = WidgetTests::MakeObject("Control");
    // The sprite on the control supplies the default colour, white here, which the targets return
    // to later.
    control->AddComponent<XUI::UISprite>();
    auto* ext = control->AddComponent<XUI::UIButtonColorExt>();
    ext->duration = 0.0f;
    GameObject* first = WidgetTests::MakeObject("First");
    GameObject* gone1 = WidgetTests::MakeObject("Gone1");
    GameObject* gone2 = WidgetTests::MakeObject("Gone2");
    GameObject* last = WidgetTests::MakeObject("Last");
    for (GameObject* object : {first, gone1, gone2, last})
    {
        object->AddComponent<XUI::UISprite>();
        tressel::ListAdd(ext->targets, object);
    }
    // The list still holds entries for both destroyed objects. They are neighbours, so a forward
    // loop that removes one and then steps on would miss the second.
    MovraEngine::Object::DestroyImmediate(gone1);
    MovraEngine::Object::DestroyImmediate(gone2);
    ext->OnHover(true);
    // Four targets were added and two destroyed. A single event has to drop both.
    EXPECT_EQ(ext->targets->size, 2);
    EXPECT_TRUE(SameColor(first->GetComponent<XUI::UISprite>()->get_color(), ext->hoverColor));
    EXPECT_TRUE(SameColor(last->GetComponent<XUI::UISprite>()->get_color(), ext->hoverColor));
    // A release while pointed at under the mouse goes to the hover colour, under touch to the default.
    UICamera::inputMode = UICamera::Mouse;
    UICamera::rayTarget = control;
    ext->OnPress(false);
    EXPECT_TRUE(SameColor(last->GetComponent<XUI::UISprite>()->get_color(), ext->hoverColor));
    UICamera::inputMode = UICamera::Touch;
    ext->OnPress(false);
    EXPECT_TRUE(SameColor(last->GetComponent<XUI::UISprite>()->get_color(), Color(1.0f, 1.0f, 1.0f, 1.0f)));
    // A new default recolours nothing until the next event.
    ext->set_defaultColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(SameColor(last->GetComponent<XUI::UISprite>()->get_color(), Color(1.0f, 1.0f, 1.0f, 1.0f)));
    ext->OnHover(false);
    EXPECT_TRUE(SameColor(last->GetComponent<XUI::UISprite>()->get_color(), Color(1.0f, 0.0f, 0.0f, 1.0f)));
}

TEST_F(InteractionTest, ColourExtensionWithoutSourceWarnsOnceAndSwitchesOff)
{
    // Has no widget or other component to read a starting colour from.
    GameObject* control = WidgetTests::MakeObject("Bare");
    auto* ext = control->AddComponent<XUI::UIButtonColorExt>();
    ext->OnHover(true);
    EXPECT_FALSE(ext->get_enabled());
    // The target list was empty, so the object itself was added as its only target.
    EXPECT_EQ(ext->targets->size, 1);
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kButtonColorExtNoSource), 1);
    // The call that found no source still tweened (its enabled check came first); switched off,
    // later calls leave the targets alone.
    auto* tween = control->GetComponent<XUI::TweenColor>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(tween));
    EXPECT_TRUE(SameColor(tween->to, ext->hoverColor));
    ext->OnHover(false);
    ext->OnPress(true);
    // The later calls must not warn again, so the count stays at one.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kButtonColorExtNoSource), 1);
    EXPECT_TRUE(SameColor(tween->to, ext->hoverColor));
}

TEST_F(InteractionTest, TriggerRunsTheMatchingListAndDropsEventsRaisedInside)
{
    GameObject* object = WidgetTests::MakeObject("Trigger");
    auto* trigger = object->AddComponent<XUI::UIEventTrigger>();
    auto* other = WidgetTests::MakeObject("Other")->AddComponent<XUI::UIEventTrigger>();
    AddRun(trigger->onHoverEnter, "enter");
    AddRun(trigger->onHoverExit, "exit");
    AddRun(trigger->onPress, "press");
    AddRun(trigger->onRelease, "release");
    AddRun(trigger->onSelect, "select");
    AddRun(trigger->onDeselect, "deselect");
    AddRun(trigger->onDoubleClick, "double");
    AddRun(trigger->onDragEnter, "drag enter");
    AddRun(trigger->onDragExit, "drag exit");
    // This callee clicks the second trigger while the first is still running its list. That inner
    // event is the one that must be dropped.
    AddRun(trigger->onClick, "click", other);
    AddRun(other->onClick, "other click");
    trigger->OnHover(true);
    trigger->OnHover(false);
    trigger->OnPress(true);
    trigger->OnPress(false);
    trigger->OnSelect(true);
    trigger->OnSelect(false);
    trigger->OnDoubleClick();
    // The dragged object is not used by these two handlers, so null will do.
    trigger->OnDragOver(nullptr);
    trigger->OnDragOut(nullptr);
    trigger->OnClick();
    // No "other click" entry appears, although the click callee raised it. Each entry also names
    // the trigger that was current while it ran.
    const std::vector<std::string> expected = {"enter by Trigger",  "exit by Trigger",       "press by Trigger",
                                               "release by Trigger", "select by Trigger",    "deselect by Trigger",
                                               "double by Trigger",  "drag enter by Trigger", "drag exit by Trigger",
                                               "click by Trigger"};
    EXPECT_EQ(g_Received, expected);
    // Cleared once a list has run. If it stayed set, the next event would be taken for a nested
    // one and dropped.
    EXPECT_EQ(XUI::UIEventTrigger::current, nullptr);
    // Raised outside any running list, the same event does go through, so its absence above came
    // from the nesting alone.
    other->OnClick();
    EXPECT_EQ(g_Received.back(), "other click by Other");
}

TEST_F(InteractionTest, ForwarderRelaysFlaggedMessagesAndSkipsADestroyedTarget)
{
    GameObject* receiver = WidgetTests::MakeObject("Receiver");
    receiver->AddComponent<MessageProbe>();
    auto* forward = WidgetTests::MakeObject("Forwarder")->AddComponent<XUI::UIForwardEvents>();
    // Neither a target nor a flag is set yet, so this hover leaves nothing in the log.
    forward->OnHover(true);
    forward->target = receiver;
    forward->forwardHover = true;
    forward->forwardScroll = true;
    forward->OnHover(true);
    // The probe does have an OnClick, so only the unset flag keeps this click out of the log.
    forward->OnClick();
    forward->OnScroll(3.0f);
    forward->OnSubmit();
    EXPECT_EQ(g_Received, (std::vector<std::string>{"hover true", "scroll 3"}));
    forward->forwardClick = true;
    // The flag is now set and the field still refers to the destroyed object, so only the check
    // for a live target can stop the click.
    MovraEngine::Object::DestroyImmediate(receiver);
    forward->OnClick();
    // Still the two entries from before: the click was dropped without an error.
    EXPECT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(WidgetTests::ConsoleCount("error"), 0);
}
} // namespace InteractionComponentTests
