// Legacy animations played forwards and backwards on the toolkit's clock, the finish list and
// the disable condition; the animation trigger's hover memory and the sound trigger's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ui-toolkit/ActiveAnimation.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

namespace
{
using LegacyAnimation = MovraEngine::Animation;
using MovraEngine::AnimationState;
using XUI::ActiveAnimation;

// Counts finish reports across all handlers. It is global because each CountingHandler call makes
// a new counter object, and SetUp sets it back to 0.
int g_Finishes = 0;

struct FinishCounter : tressel::Object
{
    void Count() { ++g_Finishes; }
};

// Registers the class under the toolkit's image when the program starts. FindMethod looks up Count
// by name, so the string here and the one in CountingHandler must agree.
tressel::ClassDef<FinishCounter> s_FinishCounter(XUI::kToolkitImage, "ToolkitTests", "FinishCounter",
                                                 [](tressel::ClassBuilder<FinishCounter>& c)
                                                 { c.Method<&FinishCounter::Count>("Count"); });

// Builds a handler around a new counter object and its Count method, which takes 0 arguments. Two
// handlers have different targets but raise the same global count.
XUI::EventDelegate::Handler* CountingHandler()
{
    auto* counter = static_cast<FinishCounter*>(tressel::NewObject(tressel::ClassOf<FinishCounter>()));
    return XUI::EventDelegate::MakeHandler(
        counter, tressel::FindMethod(tressel::ClassOf<FinishCounter>(), "Count", 0).method);
}

// Puts the toolkit's clock under the test's control. Between calls to Advance its delta is 0, so
// an animation moves only by the steps a test asks for.
class ActiveAnimationTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        g_Finishes = 0;
        // Called for its effect, not its result: the clock's instance has to exist before the next
        // line reads it.
        XUI::UIRealTimeClock::get_time();
        clock = XUI::UIRealTimeClock::instance;
        clock->deltaTime = 0.0f;
    }
    void TearDown() override
    {
        // The time scale is global and some tests set it to 0, so it goes back to 1 even when a
        // test stops at a failed ASSERT.
        MovraEngine::Time::set_timeScale(1.0f);
        ToolkitTest::TearDown();
    }

    // An object with a legacy animation holding a one-second clip "Open".
    LegacyAnimation* MakeAnimation(const char* name)
    {
        MovraEngine::GameObject* owner = ToolkitTests::MakeObject(name);
        auto* animation =
            static_cast<LegacyAnimation*>(owner->AddComponent(MovraEngine::TypeOfClass<MovraEngine::Animation>()));
        // EXPECT and not ASSERT, because the fatal form can only be used in functions that return
        // void.
        EXPECT_NE(animation, nullptr);
        MovraEngine::AnimationClip* clip = MovraEngine::AnimationClip::New();
        // The curve's last key is at 1.0, and this is what makes the clip one second long. The
        // times expected below rest on it.
        clip->SetCurve(tressel::NewString(""), MovraEngine::TypeOfClass<MovraEngine::Transform>(),
                       tressel::NewString("localRotation.z"),
                       MovraEngine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f));
        animation->AddClip(clip, tressel::NewString("Open"));
        return animation;
    }
    // The state holds the playing time and speed. Look it up by the name the clip was added under.
    AnimationState* State(LegacyAnimation* animation) { return animation->get_Item(tressel::NewString("Open")); }
    // One frame of the toolkit's clock.
    void Advance(ActiveAnimation* active, float delta)
    {
        clock->deltaTime = delta;
        active->Update();
        clock->deltaTime = 0.0f;
    }

    // Borrowed from the toolkit, not owned: SetUp fetches it for each test and nothing here frees
    // it.
    XUI::UIRealTimeClock* clock = nullptr;
};
} // namespace

TEST_F(ActiveAnimationTest, TogglePlaysAlternateAndReverseStartsFromTheEnd)
{
    LegacyAnimation* animation = MakeAnimation("Door");
    // Direction 0 means the opposite of the last one. The first play goes forwards, so three calls
    // give 1, -1 and 1.
    ActiveAnimation* active = ActiveAnimation::Play(animation, tressel::NewString("Open"), 0);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->lastDirection, 1);
    EXPECT_TRUE(active->get_enabled());
    EXPECT_FALSE(animation->get_enabled()); // advanced by hand
    EXPECT_EQ(State(animation)->get_time(), 0.0f);

    // A reverse play of a clip at time 0 starts from its end.
    EXPECT_EQ(ActiveAnimation::Play(animation, tressel::NewString("Open"), 0), active);
    EXPECT_EQ(active->lastDirection, -1);
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 1.0f);
    EXPECT_LT(State(animation)->get_speed(), 0.0f);
    EXPECT_EQ(ActiveAnimation::Play(animation, tressel::NewString("Open"), 0)->lastDirection, 1);
}

// Steps come from the toolkit's clock, so a game time scale of 0 does not stop them. The handler
// is added after Play, since starting a play can empty the handler list.
TEST_F(ActiveAnimationTest, ItAdvancesAtTimeScaleZeroAndReportsTheEndOnce)
{
    LegacyAnimation* animation = MakeAnimation("Panel");
    MovraEngine::Time::set_timeScale(0.0f);
    ActiveAnimation* active = ActiveAnimation::Play(animation, tressel::NewString("Open"), 1);
    XUI::EventDelegate::Add(active->onFinished, CountingHandler());
    Advance(active, 0.25f);
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 0.25f);
    EXPECT_TRUE(active->get_isPlaying());
    Advance(active, 0.0f); // no step: nothing happens
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 0.25f);
    // 0.25 + 1.0 would pass the end, so the time is clamped to the clip's length of 1. The
    // component then disables itself and reports the finish.
    Advance(active, 1.0f);
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 1.0f);
    EXPECT_FALSE(active->get_enabled());
    EXPECT_EQ(g_Finishes, 1);
    // Update runs once more on the disabled component, and the count must stay at 1.
    Advance(active, 0.5f);
    EXPECT_EQ(g_Finishes, 1);
}

TEST_F(ActiveAnimationTest, DisableConditionOneDeactivatesOnlyAfterAForwardPlay)
{
    LegacyAnimation* animation = MakeAnimation("Popup");
    MovraEngine::GameObject* owner = animation->get_gameObject();
    // The arguments after the clip name are the direction, the enable condition and the disable
    // condition. With disable condition 1 the backward play ends with the object still active,
    // while the forward play below switches it off. The 2-second steps run past the one-second
    // clip.
    ActiveAnimation* active = ActiveAnimation::Play(animation, tressel::NewString("Open"), -1, 0, 1);
    Advance(active, 2.0f);
    EXPECT_TRUE(owner->get_activeSelf());

    active = ActiveAnimation::Play(animation, tressel::NewString("Open"), 1, 0, 1);
    Advance(active, 2.0f);
    EXPECT_FALSE(owner->get_activeSelf());

    // Inactive: nothing unless the enable condition asks to activate it.
    EXPECT_EQ(ActiveAnimation::Play(animation, tressel::NewString("Open"), 1, 0, 0), nullptr);
    EXPECT_NE(ActiveAnimation::Play(animation, tressel::NewString("Open"), 1, 1, 0), nullptr);
    EXPECT_TRUE(owner->get_activeSelf());
}

// Both calls set the state's time at once, with no Advance between them. For this forward play
// Finish goes to 1 and Reset back to 0.
TEST_F(ActiveAnimationTest, FinishAndResetJumpWithoutSampling)
{
    LegacyAnimation* animation = MakeAnimation("Drawer");
    ActiveAnimation* active = ActiveAnimation::Play(animation, tressel::NewString("Open"), 1);
    active->Finish();
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 1.0f);
    active->Reset();
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 0.0f);
}

TEST_F(ActiveAnimationTest, AHoverTriggerPlaysOncePerHoverIn)
{
    LegacyAnimation* animation = MakeAnimation("Button");
    auto* trigger = animation->get_gameObject()->AddComponent<XUI::UIPlayAnimation>();
    trigger->target = animation;
    trigger->trigger = XUI::kTriggerOnHover;
    trigger->clipName = tressel::NewString("Open");
    // Added to the trigger and not to the animation. The trigger passes it on with each play, so
    // it counts the forward and the backward finish alike.
    XUI::EventDelegate::Add(trigger->onFinished, CountingHandler());

    trigger->OnHover(true);
    // The trigger does not hand out the component it used, so it is fetched from the animation's
    // object, where Play put it.
    ActiveAnimation* active = animation->get_gameObject()->GetComponent<ActiveAnimation>();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->lastDirection, 1);
    Advance(active, 0.5f);
    // The trigger remembers that it is hovered. A second play would have turned up as a changed
    // time, but it stays at 0.5.
    trigger->OnHover(true); // activated already: no new play
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 0.5f);
    Advance(active, 1.0f);
    EXPECT_EQ(g_Finishes, 1);

    trigger->OnHover(false);
    EXPECT_EQ(active->lastDirection, -1);
    // From 1.0 a step of 2 backwards would give -1, so the time is clamped to 0, and this end is
    // reported as well.
    Advance(active, 2.0f);
    EXPECT_EQ(g_Finishes, 2);
    EXPECT_FLOAT_EQ(State(animation)->get_time(), 0.0f);
}

// A refusal is a false result and not an error, for a null clip and for an object of another type
// alike.
TEST_F(ActiveAnimationTest, PlaySoundRefusesAbsentClipsAndQuietVolumes)
{
    EXPECT_FALSE(XUI::XUITools::PlaySound(nullptr));
    // Not a clip.
    EXPECT_FALSE(XUI::XUITools::PlaySound(ToolkitTests::MakeObject("NotAClip"), 1.0f, 1.0f));
    auto* sound = ToolkitTests::MakeObject("Sound")->AddComponent<XUI::UIPlaySound>();
    EXPECT_EQ(sound->volume, 1.0f);
    EXPECT_EQ(sound->pitch, 1.0f);
    EXPECT_TRUE(sound->get_canPlay());
    sound->OnClick(); // no clip: nothing plays and nothing fails
}

// Animator states report their progress as a fraction of the state, not in seconds: half a second
// of the two-second Open state is 0.25.
TEST_F(ActiveAnimationTest, AnAnimatorStatePlaysBothWaysAndAReplayOnlyTurnsIt)
{
    MovraEngine::GameObject* owner = ToolkitTests::MakeObject("Gate");
    auto* animator =
        static_cast<MovraEngine::Animator*>(owner->AddComponent(MovraEngine::TypeOfClass<MovraEngine::Animator>()));
    ASSERT_NE(animator, nullptr);
    const AnimatorBindingTests::NamedStateController gate({{"Open", 2.0f}});
    ToolkitTests::BindAnimator(animator, gate);

    MovraEngine::Time::set_timeScale(0.0f);
    ActiveAnimation* active = ActiveAnimation::Play(animator, tressel::NewString("Open"), 1, 0, 0);
    ASSERT_NE(active, nullptr);
    XUI::EventDelegate::Add(active->onFinished, CountingHandler());
    Advance(active, 0.5f);
    EXPECT_FLOAT_EQ(active->get_playbackTime(), 0.25f);
    // The same state while it plays: only the direction changes.
    ActiveAnimation::Play(animator, tressel::NewString("Open"), -1, 0, 0);
    EXPECT_FLOAT_EQ(active->get_playbackTime(), 0.25f);
    // One second is half of the state, so 0.25 - 0.5 falls below the start and is clamped to 0,
    // which ends the play.
    Advance(active, 1.0f);
    EXPECT_EQ(active->get_playbackTime(), 0.0f);
    EXPECT_FALSE(active->get_enabled());
    EXPECT_FALSE(animator->get_enabled());
    EXPECT_EQ(g_Finishes, 0); // the handler list was emptied by the second play

    // A reverse play starts from the end; Finish jumps back to the start.
    active = ActiveAnimation::Play(animator, tressel::NewString("Open"), -1, 0, 0);
    EXPECT_EQ(active->get_playbackTime(), 1.0f);
    active->Finish();
    animator->Update(0.0f); // the requested state is entered at the next evaluation
    EXPECT_EQ(active->get_playbackTime(), 0.0f);
}

TEST_F(ActiveAnimationTest, ASoundPlaysOnceOnTheListenersSourceAndNotWhenTooQuiet)
{
    ToolkitTests::StartMemoryAudio();
    MovraEngine::GameObject* ear = ToolkitTests::MakeObject("Ear");
    ToolkitTests::AddNativeComponent(ear, "AudioListener");
    // A tone of level 0.5 that lasts 40 samples. At volume 0.5 it is heard at 0.25, and sample 60
    // is already silence unless the clip repeats.
    MovraEngine::Object* clip = ToolkitTests::MakeToneClip(0.5f, 40);
    ASSERT_NE(clip, nullptr);

    auto* click = ToolkitTests::MakeObject("Button")->AddComponent<XUI::UIPlaySound>();
    click->audioClip = clip;
    click->volume = 0.5f;
    click->OnClick();
    std::vector<float> heard = ToolkitTests::MixAudio(80);
    ASSERT_EQ(heard.size(), 80u);
    EXPECT_NEAR(heard[0], 0.25f, 1e-4f);
    EXPECT_EQ(heard[60], 0.0f); // played once

    // The toolkit's sound volume scales it: 0.5 x 0.02 is not above 0.01.
    const float kept = XUI::XUITools::get_soundVolume();
    XUI::XUITools::set_soundVolume(0.02f);
    EXPECT_FALSE(XUI::XUITools::PlaySound(clip, 0.5f, 1.0f));
    XUI::XUITools::set_soundVolume(kept);
    // A hover trigger plays once per hover-in.
    click->trigger = XUI::kSoundOnMouseOver;
    click->OnHover(true);
    click->OnHover(true);
    // The mix also contains the 80 samples of the earlier click, so the search starts after them.
    // Two plays sounding together would add up to 0.5; a peak of 0.25 shows that the second hover
    // started nothing.
    heard = ToolkitTests::MixAudio(80);
    float loudest = 0.0f;
    for (size_t i = 80; i < heard.size(); ++i)
        loudest = std::max(loudest, heard[i]);
    EXPECT_NEAR(loudest, 0.25f, 1e-4f);
    ToolkitTests::StopAudio();
}
