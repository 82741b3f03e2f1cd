// Check boxes and radio groups: the order of change reports in a group, turning the last one
// off, the separate registries of the two toggle kinds and their re-enabling rules, values
// set before start, the start state shown at once, changes made while another toggle reports,
// the cross-fade of the two-widget toggle, and the components and objects that follow a toggle.
#include <gtest/gtest.h>

#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"
#include "tests/game/ui-widgets/choice/ChoiceTestSupport.h"

namespace
{
using ChoiceTests::Log;
using Names = std::vector<std::string>;
using XUI::UIToggle;
using XUI::UIToggleEx;

// Builds toggles of both kinds with Make and drives them by calling OnClick, OnEnable, OnDisable
// and Start directly. Changes are read from the shared report log, from the toggles' values and
// from the alpha of their state widgets. Time stands still unless Step advances the interface
// clock and updates the widgets' tweens, which makes fades repeatable. Fields that Start reads
// must be set before it, so tests that need them ask Make not to start the toggle.
class ToggleTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Log().clear();
        // Asking for the time comes first, because the clock's instance is read and used on the
        // next lines.
        XUI::UIRealTimeClock::get_time();
        clock = XUI::UIRealTimeClock::instance;
        // With no elapsed time, a tween makes no progress until Step gives it some.
        clock->deltaTime = 0.0f;
    }
    // The toggle is registered, subscribed and then started, in that order, so that Start already
    // sees its group and its first report is logged.
    template <class T> T* Make(const char* name, int32_t group, bool on, bool start = true)
    {
        T* toggle = WidgetTests::MakeObject(name)->template AddComponent<T>();
        toggle->group = group;
        toggle->initiallyOn = on;
        // OnEnable is called by hand only when adding the component did not register the toggle,
        // which avoids entering it twice.
        if (!T::Registry()->Contains(toggle))
            toggle->OnEnable();
        // Each kind publishes its own current toggle, so the handler has to match the type: the
        // plain one would find no current UIToggle while a UIToggleEx reports.
        XUI::EventDelegate::Add(toggle->onChange, std::is_same_v<T, UIToggle> ? ChoiceTests::ToggleReport()
                                                                              : ChoiceTests::ToggleExReport());
        if (start)
            toggle->Start();
        return toggle;
    }
    // A widget to show a state (alpha starts at 0.5 so every change is visible).
    XUI::UIWidget* StateWidget(MovraEngine::MovraBehaviour* owner, const char* name)
    {
        auto* widget = WidgetTests::MakeObject(name, owner->get_gameObject())->AddComponent<XUI::UITexture>();
        widget->set_alpha(0.5f);
        return widget;
    }
    // One frame of the interface clock for the tweens of the widgets.
    void Step(float seconds, std::initializer_list<XUI::UIWidget*> widgets)
    {
        // The time and the frame's delta move together, as they would in a real frame.
        clock->time += seconds;
        clock->deltaTime = seconds;
        // Widgets without a TweenAlpha, or whose tween has been disabled, are skipped.
        for (XUI::UIWidget* widget : widgets)
            if (auto* tween = widget->get_gameObject()->GetComponent<XUI::TweenAlpha>();
                MovraEngine::Object::op_Implicit(tween) && tween->get_enabled())
                tween->Update();
        // Back to zero, so work done between two steps sees no elapsed time.
        clock->deltaTime = 0.0f;
    }

    XUI::UIRealTimeClock* clock = nullptr;
};
} // namespace

TEST_F(ToggleTest, AGroupReportsTheOldChoiceFirstAndIgnoresAClickOnTheActiveOne)
{
    UIToggle* first = Make<UIToggle>("First", 1, true);
    UIToggle* second = Make<UIToggle>("Second", 1, false);
    UIToggle* third = Make<UIToggle>("Third", 1, false);
    // Each start reports the start state once.
    EXPECT_EQ(Log(), (Names{"First=1", "Second=0", "Third=0"}));

    struct Click
    {
        UIToggle* target;
        Names reports;
        const char* on;
    };
    // Clicking the third turns the first off and reports that before the third's own change. The
    // repeated click expects an empty log, and the last one moves the choice on from the third.
    for (const Click& click : {Click{third, {"First=0", "Third=1"}, "Third"}, Click{third, {}, "Third"},
                               Click{second, {"Third=0", "Second=1"}, "Second"}})
    {
        Log().clear();
        click.target->OnClick();
        EXPECT_EQ(Log(), click.reports) << "click on " << tressel::StringToUtf8(click.target->get_gameObject()->get_name());
        UIToggle* active = UIToggle::GetActiveToggle(1);
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(tressel::StringToUtf8(active->get_gameObject()->get_name()), click.on);
        // The three values add up as 0 or 1 each, so a sum of 1 means exactly one toggle of the
        // group is on.
        EXPECT_EQ(first->get_value() + second->get_value() + third->get_value(), 1);
    }
}

TEST_F(ToggleTest, AllowingNoneLetsTheActiveToggleTurnOffAndAnUngroupedOneFlips)
{
    UIToggle* only = Make<UIToggle>("Only", 2, true);
    Make<UIToggle>("Other", 2, false);
    only->OnClick();
    EXPECT_TRUE(only->get_value()) << "a radio button does not turn itself off";
    // This flag alone makes the difference: the same click was ignored above and now turns the
    // toggle off, leaving the group without an active one.
    only->allowNoneInGroup = true;
    Log().clear();
    only->OnClick();
    EXPECT_FALSE(only->get_value());
    EXPECT_EQ(UIToggle::GetActiveToggle(2), nullptr);
    EXPECT_EQ(Log(), Names{"Only=0"});

    // Group 0 means no group. Two clicks take the box on and off again, so a third one that
    // wrongly counted would leave it on and be noticed.
    UIToggle* box = Make<UIToggle>("Box", 0, false);
    box->OnClick();
    box->OnClick();
    box->set_enabled(false);
    box->OnClick(); // a disabled check box ignores clicks
    EXPECT_FALSE(box->get_value());
}

TEST_F(ToggleTest, TheTwoKindsKeepSeparateGroupsAndOnlyThePlainOneChecksOnReEnabling)
{
    UIToggle* plain = Make<UIToggle>("Plain", 3, true);
    UIToggleEx* extended = Make<UIToggleEx>("Extended", 3, true);
    EXPECT_TRUE(plain->get_value());
    // Both toggles use group number 3. In a shared registry, starting the second would have turned
    // the first off.
    EXPECT_TRUE(extended->get_value());
    EXPECT_EQ(UIToggle::GetActiveToggle(3), plain);
    EXPECT_EQ(UIToggleEx::GetActiveToggle(3), extended);

    // Re-enabling an on toggle while another of its group is on.
    UIToggle* plainOther = Make<UIToggle>("PlainOther", 3, false);
    UIToggleEx* extendedOther = Make<UIToggleEx>("ExtendedOther", 3, false);
    // Once disabled, the two toggles are out of their groups, so turning the others on does not
    // switch them off. This is how two toggles of one group come to be on together.
    plain->OnDisable();
    extended->OnDisable();
    plainOther->set_value(true);
    extendedOther->set_value(true);
    Log().clear();
    // The plain toggle finds another of its group on, gives way and reports it. The extended one
    // makes no such check and keeps its value without a report.
    plain->OnEnable();
    extended->OnEnable();
    EXPECT_FALSE(plain->get_value());
    EXPECT_TRUE(plainOther->get_value());
    EXPECT_TRUE(extended->get_value()) << "two of the extended group may be on";
    EXPECT_TRUE(extendedOther->get_value());
    EXPECT_EQ(Log(), Names{"Plain=0"});
}

TEST_F(ToggleTest, AValueBeforeStartOnlySetsTheStartStateWhichShowsAtOnce)
{
    UIToggle* toggle = Make<UIToggle>("Early", 0, false, false);
    XUI::UIWidget* check = StateWidget(toggle, "Check");
    toggle->stateWidget = check;
    // Before Start the setter writes initiallyOn, and the getter answers from it. The log stays
    // empty and the widget keeps its alpha of 0.5.
    toggle->set_value(true);
    EXPECT_TRUE(toggle->initiallyOn);
    EXPECT_TRUE(toggle->get_value());
    EXPECT_TRUE(Log().empty());
    EXPECT_FLOAT_EQ(check->get_alpha(), 0.5f);

    toggle->Start();
    EXPECT_EQ(Log(), Names{"Early=1"});
    EXPECT_FLOAT_EQ(check->get_alpha(), 1.0f) << "no fade at start";
    // Start switches instantTransition on for its first display and then restores it. Left on, it
    // would cancel the fades of later changes.
    EXPECT_FALSE(toggle->instantTransition) << "the forced instant start is undone";
    // The absence of a tween shows that the alpha was set directly and not faded.
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(check->get_gameObject()->GetComponent<XUI::TweenAlpha>()));
}

TEST_F(ToggleTest, AChangeMadeWhileAnotherToggleReportsIsShownButNotReported)
{
    UIToggle* follower = Make<UIToggle>("Follower", 0, false);
    XUI::UIWidget* check = StateWidget(follower, "FollowerCheck");
    follower->stateWidget = check;
    // With instant transitions the alpha can be checked right after the click, without stepping
    // the clock.
    follower->instantTransition = true;
    UIToggle* leader = Make<UIToggle>("Leader", 0, false);
    // Added behind the report handler, so "Leader=1" is logged before the follower is switched.
    XUI::EventDelegate::Add(leader->onChange, ChoiceTests::ToggleSwitcher(follower));
    Log().clear();
    leader->OnClick();
    EXPECT_TRUE(follower->get_value());
    EXPECT_FLOAT_EQ(check->get_alpha(), 1.0f);
    // The follower has changed its value and its widget, yet "Follower=1" is absent: its change
    // list does not run while the leader is current.
    EXPECT_EQ(Log(), Names{"Leader=1"});
    EXPECT_EQ(UIToggle::current, nullptr);
}

TEST_F(ToggleTest, TheOldMessageGoesOutOnlyWithoutAValidChangeList)
{
    UIToggle* toggle = Make<UIToggle>("Messenger", 0, false, false);
    // Make has added a valid report handler, which would keep the old message from being sent.
    tressel::ListClear(toggle->onChange);
    toggle->messageReceiver = WidgetTests::MakeObject("Receiver");
    toggle->messageReceiver->AddComponent<ChoiceTests::ChoiceReceiver>();
    toggle->Start();
    toggle->OnClick();
    // Start sends the off state as 0, then the click sends 1.
    EXPECT_EQ(Log(), (Names{"message OnActivate 0", "message OnActivate 1"}));
}

TEST_F(ToggleTest, TheTwoWidgetToggleCrossFadesOverAFifteenthOfASecondPerHalf)
{
    UIToggleEx* toggle = Make<UIToggleEx>("Fading", 0, false, false);
    XUI::UIWidget* on = StateWidget(toggle, "OnWidget");
    XUI::UIWidget* off = StateWidget(toggle, "OffWidget");
    toggle->stateWidget = on;
    toggle->offWidget = off;
    toggle->Start();
    // Start shows the off state without a fade, which gives the cross-fade known end points.
    EXPECT_FLOAT_EQ(on->get_alpha(), 0.0f);
    EXPECT_FLOAT_EQ(off->get_alpha(), 1.0f);

    toggle->OnClick();
    struct Sample
    {
        float step;
        float on;
        float off;
    };
    Step(0.0f, {on, off}); // the tweens take their start time
    // The fade takes 0.15 seconds. After 0.075 it is half done, after 0.1125 it is at 0.75, and at
    // 0.15 it is complete; the extra 0.1 checks that the alphas hold their end values.
    for (const Sample& s : {Sample{0.075f, 0.5f, 0.5f}, Sample{0.0375f, 0.75f, 0.25f}, Sample{0.0375f, 1.0f, 0.0f},
                            Sample{0.1f, 1.0f, 0.0f}})
    {
        Step(s.step, {on, off});
        EXPECT_NEAR(on->get_alpha(), s.on, 1e-3f) << "at " << clock->time;
        EXPECT_NEAR(off->get_alpha(), s.off, 1e-3f) << "at " << clock->time;
    }
}

TEST_F(ToggleTest, ToggledComponentsAndObjectsFollowTheirToggle)
{
    UIToggle* toggle = Make<UIToggle>("Switch", 0, false, false);
    MovraEngine::GameObject* shown = WidgetTests::MakeObject("Shown");
    MovraEngine::GameObject* hidden = WidgetTests::MakeObject("Hidden");
    auto* objects = toggle->get_gameObject()->AddComponent<XUI::UIToggledObjects>();
    tressel::ListAdd(objects->activate, shown);
    tressel::ListAdd(objects->deactivate, hidden);
    // A null entry stands for an empty slot in the list; the follower has to pass over it when the
    // toggle changes.
    tressel::ListAdd(objects->activate, static_cast<MovraEngine::GameObject*>(nullptr));
    auto* components = toggle->get_gameObject()->AddComponent<XUI::UIToggledComponents>();
    // The receiver serves here merely as a component that can be enabled and disabled; its
    // messages play no part.
    auto* enabledWhenOn = WidgetTests::MakeObject("Helper")->AddComponent<ChoiceTests::ChoiceReceiver>();
    components->legacyTarget = enabledWhenOn;
    // The followers subscribe on wake (again here, after the fields are set: one entry each).
    objects->Awake();
    components->Awake();
    // One entry is the report handler from Make and the other two belong to the followers. A
    // repeated wake that subscribed again would raise the count.
    EXPECT_EQ(tressel::ListCount(toggle->onChange), 3);
    EXPECT_EQ(tressel::ListCount(components->activate), 1) << "the old single target joins the list";

    // The followers act through the change list, so the report at start is what brings the objects
    // and the component into the off state.
    toggle->Start();
    EXPECT_FALSE(shown->get_activeSelf());
    EXPECT_TRUE(hidden->get_activeSelf());
    EXPECT_FALSE(enabledWhenOn->get_enabled());
    toggle->OnClick();
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_FALSE(hidden->get_activeSelf());
    EXPECT_TRUE(enabledWhenOn->get_enabled());
}

TEST_F(ToggleTest, StoredChangeEntriesSurviveACopyThroughTheFieldTransfer)
{
    // Installed before Instantiate, which needs it to copy the stored entries, and removed again
    // at the end of the test.
    InstallScriptFieldTransfer();
    UIToggle* toggle = Make<UIToggle>("Saved", 0, false, false);
    // The receiver is a child of the toggle's object and so is copied with it. That lets the test
    // see whether the entry points to the copied child or still to the original.
    XUI::UIWidget* receiver = StateWidget(toggle, "Receiver");
    XUI::EventDelegate* message = XUI::EventDelegate::New(receiver, tressel::NewString("OnDone"));
    message->oneShot = true;
    message->parameters =
        tressel::NewArrayOf<XUI::EventDelegateParameter*>(tressel::ClassOf<XUI::EventDelegateParameter>(), 1);
    // The parameter refers to the toggle's own object, so in the copy it must refer to the clone.
    message->parameters->Items()[0] =
        XUI::EventDelegateParameter::New(toggle->get_gameObject(), tressel::NewString("name"));
    // Set to true so the check on the copy means something: the flag is not carried over, unlike
    // oneShot.
    message->prepared = true;
    tressel::ListAdd(toggle->onChange, message);

    auto* clone = static_cast<MovraEngine::GameObject*>(MovraEngine::Object::Instantiate(toggle->get_gameObject()));
    ASSERT_NE(clone, nullptr);
    UIToggle* copy = clone->GetComponent<UIToggle>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->onChange, toggle->onChange);
    // The handler that Make added comes first and the message entry second; the checks below rely
    // on this order.
    ASSERT_EQ(copy->onChange->size, 2);
    // The handler entry keeps its place but not its handler: code registers handlers again.
    XUI::EventDelegate* handler = copy->onChange->items->Items()[0];
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->usesHandler);
    EXPECT_EQ(handler->cachedHandler, nullptr);
    // Having lost its handler and with no target to call, the entry is not valid, although it
    // still fills its place in the list.
    EXPECT_FALSE(handler->IsValid());
    // The message entry comes back bound to the copy's own receiver, with its parameters.
    XUI::EventDelegate* entry = copy->onChange->items->Items()[1];
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry, message);
    EXPECT_FALSE(entry->prepared);
    EXPECT_TRUE(entry->oneShot);
    EXPECT_EQ(tressel::StringToUtf8(entry->get_methodName()), "OnDone");
    ASSERT_NE(entry->get_target(), nullptr);
    EXPECT_NE(entry->get_target(), receiver);
    // Being a child of the clone proves that this is the copied receiver, and not some other
    // object that merely differs from the original.
    EXPECT_EQ(entry->get_target()->get_gameObject()->get_transform()->get_parent(), clone->get_transform());
    ASSERT_NE(entry->get_parameters(), nullptr);
    ASSERT_EQ(entry->get_parameters()->length, 1u);
    XUI::EventDelegateParameter* parameter = entry->get_parameters()->Items()[0];
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->obj, clone);
    EXPECT_EQ(tressel::StringToUtf8(parameter->field), "name");
    // The copy is not one the fixture made: left alive, its widgets would count in later tests.
    MovraEngine::Object::DestroyImmediate(clone);
    UninstallScriptFieldTransfer();
}
