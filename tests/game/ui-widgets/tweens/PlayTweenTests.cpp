// The tween trigger fed with the event camera's messages: direction codes, tween groups, the
// finish report after the last counted tween and deactivation by the finishing direction; the
// play triggers' toggle listening and dual-state memory on enable.
#include <gtest/gtest.h>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/tweens/UIPlayTween.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using XUI::TweenScale;
using XUI::UIPlayTween;

// Static because the handler that raises it is found by method name and called on an object the
// tests keep no pointer to; SetUp zeroes it so that one test's reports do not count in the next.
int g_GroupFinishes = 0;

struct GroupFinishCounter : tressel::Object
{
    void Count() { ++g_GroupFinishes; }
};

// The name given to Method is the one SetUp passes to FindMethod, so the two strings must change
// together.
tressel::ClassDef<GroupFinishCounter> s_GroupFinishCounter(XUI::kToolkitImage, "TweenTests", "GroupFinishCounter",
                                                           [](tressel::ClassBuilder<GroupFinishCounter>& c)
                                                           { c.Method<&GroupFinishCounter::Count>("Count"); });

class PlayTweenTest : public WidgetTest
{
protected:
    // Puts the trigger on the very object it targets, so the tweens, a toggle added later and the
    // trigger all share one object. No tween exists yet; each test adds its own through Tween.
    void SetUp() override
    {
        WidgetTest::SetUp();
        g_GroupFinishes = 0;
        // Called for its effect, not its result: the clock instance is read straight afterwards.
        XUI::UIRealTimeClock::get_time();
        clock = XUI::UIRealTimeClock::instance;
        // With a zero delta, a step made inside the setup or by the trigger itself moves no tween;
        // only Frame hands out time.
        clock->deltaTime = 0.0f;
        target = WidgetTests::MakeObject("Target");
        trigger = target->AddComponent<UIPlayTween>();
        trigger->tweenTarget = target;
        auto* counter = static_cast<GroupFinishCounter*>(tressel::NewObject(tressel::ClassOf<GroupFinishCounter>()));
        XUI::EventDelegate::Add(trigger->onFinished,
                                XUI::EventDelegate::MakeHandler(
                                    counter, tressel::FindMethod(tressel::ClassOf<GroupFinishCounter>(), "Count", 0).method));
    }
    // A one-second scale tween of the group, its skip step taken.
    TweenScale* Tween(int32_t group, float duration = 1.0f)
    {
        // Adds to the shared target, so repeated calls build up several tweens there, told apart
        // by group.
        auto* tween = target->AddComponent<TweenScale>();
        tween->group = group;
        tween->duration = duration;
        tween->from = MovraEngine::Vector3(1.0f, 1.0f, 1.0f);
        tween->to = MovraEngine::Vector3(2.0f, 2.0f, 2.0f);
        tween->Update();
        // Left disabled so that a tween found enabled later can only have been started by the
        // trigger under test.
        tween->set_enabled(false);
        return tween;
    }
    // One frame: every enabled tween steps, then the trigger's own update.
    void Frame(float delta, std::initializer_list<TweenScale*> tweens)
    {
        // Both values move together: the start time of a tween is measured on time, its progress
        // on deltaTime.
        clock->time += delta;
        clock->deltaTime = delta;
        for (TweenScale* tween : tweens)
            if (tween->get_enabled())
                tween->Update();
        // Cleared before the trigger's update, which comes last so that it sees the tweens that
        // ended in this same frame.
        clock->deltaTime = 0.0f;
        trigger->Update();
    }

    XUI::UIRealTimeClock* clock = nullptr;
    MovraEngine::GameObject* target = nullptr;
    UIPlayTween* trigger = nullptr;
};
} // namespace

// Direction -1 inverts the trigger: hovering, normally forwards, plays at -1, and the end of the
// hover plays at 1. Code 0 then takes the current direction, 1, and turns it to -1.
TEST_F(PlayTweenTest, AReversedTriggerPlaysBackwardsOnHoverAndForwardsWhenItEnds)
{
    TweenScale* tween = Tween(0);
    trigger->trigger = XUI::kTriggerOnHover;
    trigger->playDirection = -1;
    trigger->OnHover(true);
    EXPECT_TRUE(tween->get_enabled());
    EXPECT_EQ(tween->get_direction(), -1);
    trigger->OnHover(false);
    EXPECT_EQ(tween->get_direction(), 1);
    // The toggle code flips the direction it finds.
    trigger->playDirection = 0;
    // Half-way, so the tween stands at neither end when its direction is flipped.
    tween->factor = 0.5f;
    trigger->OnHover(true);
    EXPECT_EQ(tween->get_direction(), -1);
}

TEST_F(PlayTweenTest, OnlyTheGroupPlaysAndTheReportComesAfterItsLastTween)
{
    // Two tweens in the played group with different lengths, and a shorter one in group 0 that
    // would end first if the group were ignored.
    TweenScale* shortOne = Tween(2, 0.5f);
    TweenScale* longOne = Tween(2, 1.0f);
    TweenScale* other = Tween(0, 0.25f);
    trigger->tweenGroup = 2;
    trigger->OnClick();
    EXPECT_EQ(trigger->activeCount, 2);
    EXPECT_FALSE(other->get_enabled());

    // An empty frame starts the tweens' clocks without moving them, so the next delta counts from
    // factor 0.
    Frame(0.0f, {shortOne, longOne, other});
    // 0.6 s carries the short tween to 0.6 / 0.5 = 1.2, held at 1, so it ends; the long one is at
    // 0.6 and the report has to wait for it.
    Frame(0.6f, {shortOne, longOne, other});
    EXPECT_FALSE(shortOne->get_enabled());
    EXPECT_EQ(g_GroupFinishes, 0);
    // The long tween reaches 1.2 and ends, which brings the single report for the group.
    Frame(0.6f, {shortOne, longOne, other});
    EXPECT_FALSE(longOne->get_enabled());
    EXPECT_EQ(g_GroupFinishes, 1);
}

TEST_F(PlayTweenTest, ATargetIsDeactivatedOnlyWhenItsGroupEndsInTheNamedDirection)
{
    struct Case
    {
        // 1 names a forward finish and -1 a backward one. Both cases play backwards, so only -1
        // matches.
        int32_t disableWhenFinished;
        bool stillActive;
    };
    for (const Case& c : {Case{1, true}, Case{-1, false}})
    {
        // A matching case leaves the target inactive, so each round switches it on again, whatever
        // the order of the cases.
        target->SetActive(true);
        TweenScale* tween = Tween(0);
        // Backward play starts from the far end, or there would be no way left to go.
        tween->factor = 1.0f;
        trigger->disableWhenFinished = c.disableWhenFinished;
        trigger->Play(false); // backwards
        Frame(0.0f, {tween});
        // 1 - 2 / 1 = -1, held at 0, so the tween ends at its start; the empty frame that follows
        // gives the trigger one more update.
        Frame(2.0f, {tween});
        Frame(0.0f, {tween});
        EXPECT_EQ(target->get_activeSelf(), c.stillActive) << "disable when finished " << c.disableWhenFinished;
        // Removed at once: the next round adds another group 0 tween to the same target, and a
        // leftover would be played with it.
        MovraEngine::Object::DestroyImmediate(tween);
    }
}

// Triggers 7, 8 and 9 listen to the toggle on the trigger's object from their enabling on:
// any change, a change to on, a change to off; the toggle's value gives the direction.
TEST_F(PlayTweenTest, ToggleTriggersPlayWithTheToggleOnTheirObject)
{
    TweenScale* tween = Tween(0);
    auto* toggle = target->AddComponent<XUI::UIToggle>();
    toggle->Start();
    trigger->trigger = XUI::kTriggerOnActivateTrue;
    // The toggle was added after the trigger was enabled. Switching the trigger off and on runs
    // its enabling again, this time with a toggle to listen to.
    trigger->set_enabled(false);
    trigger->set_enabled(true);
    toggle->Set(true);
    EXPECT_TRUE(tween->get_enabled()) << "turned on: plays";
    EXPECT_EQ(tween->get_direction(), 1);
    // Switched off by hand before each change, so the enabled flag shows whether that change alone
    // started the tween.
    tween->set_enabled(false);
    toggle->Set(false);
    EXPECT_FALSE(tween->get_enabled()) << "trigger 8 ignores turning off";

    // The code is changed while the trigger stays enabled: it is read when the toggle reports, so
    // no new subscription is needed.
    trigger->trigger = XUI::kTriggerOnActivateFalse;
    toggle->Set(true);
    EXPECT_FALSE(tween->get_enabled()) << "trigger 9 ignores turning on";
    toggle->Set(false);
    EXPECT_TRUE(tween->get_enabled());
    EXPECT_EQ(tween->get_direction(), -1) << "turned off: plays backwards";

    trigger->trigger = XUI::kTriggerOnActivate;
    tween->set_enabled(false);
    toggle->Set(true);
    EXPECT_EQ(tween->get_direction(), 1) << "trigger 7: any change, in the toggle's direction";
    trigger->set_enabled(false);
    tween->set_enabled(false);
    toggle->Set(false);
    EXPECT_FALSE(tween->get_enabled()) << "a disabled trigger does nothing";
    EXPECT_EQ(toggle->onChange->size, 0) << "disabling takes the trigger off the toggle's list";
    // Enabling twice with one disabling between must leave one entry; a second one would play the
    // tween twice per change.
    trigger->set_enabled(true);
    trigger->set_enabled(false);
    trigger->set_enabled(true);
    EXPECT_EQ(toggle->onChange->size, 1) << "the trigger is listed once";
}

// Both play triggers, whatever their trigger code, listen to a toggle on their object while
// enabled; enabling resets the dual-state memory only when there is a current touch.
TEST_F(PlayTweenTest, PlayTriggersListenToTheTogglesOfTheirObjectAndReadTheTouchOnlyWhenThereIsOne)
{
    struct Case
    {
        const char* kind;
        int32_t trigger;
    };
    // Click and press are not toggle codes, which shows that the subscription does not depend on
    // the code.
    for (const Case& c : {Case{"tween", XUI::kTriggerOnClick}, Case{"tween", XUI::kTriggerOnPress},
                          Case{"animation", XUI::kTriggerOnClick}, Case{"animation", XUI::kTriggerOnPress}})
    {
        const std::string name = std::string(c.kind) + " " + std::to_string(c.trigger);
        MovraEngine::GameObject* object = WidgetTests::MakeObject("Toggled");
        auto* toggle = object->AddComponent<XUI::UIToggle>();
        toggle->Start();
        MovraEngine::MovraBehaviour* component = nullptr;
        // The two components are separate classes, so a pointer to the flag lets the checks below
        // serve both.
        bool* activated = nullptr;
        if (std::string(c.kind) == "tween")
        {
            auto* play = object->AddComponent<UIPlayTween>();
            play->trigger = c.trigger;
            component = play;
            activated = &play->activated;
        }
        else
        {
            auto* play = object->AddComponent<XUI::UIPlayAnimation>();
            play->trigger = c.trigger;
            component = play;
            activated = &play->activated;
        }
        // Starts from a known unsubscribed state, as the component was added enabled with the
        // toggle already present.
        component->set_enabled(false);
        EXPECT_EQ(toggle->onChange->size, 0) << name;
        component->set_enabled(true);
        EXPECT_EQ(toggle->onChange->size, 1) << name;
        component->set_enabled(false);
        EXPECT_EQ(toggle->onChange->size, 0) << name;

        // No current touch: the memory stays as it was.
        XUI::UICamera::pointer = nullptr;
        *activated = true;
        component->set_enabled(true);
        EXPECT_TRUE(*activated) << name;
        // A touch pressing another object: a press trigger forgets its pressed state.
        component->set_enabled(false);
        // The flag is still true from the step above. Enabling now compares the pressed object
        // with this one: a press trigger turns false, a click trigger stays true.
        XUI::UICamera::pointer = XUI::UICamera::PointerState::New();
        XUI::UICamera::pointer->pressed = WidgetTests::MakeObject("Elsewhere");
        component->set_enabled(true);
        EXPECT_EQ(*activated, c.trigger != XUI::kTriggerOnPress) << name;
        // The pointer is static, so it is cleared for the next case, which begins without a touch.
        XUI::UICamera::pointer = nullptr;
    }
}
