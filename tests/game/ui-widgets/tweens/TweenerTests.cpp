// The tween base: easing formulas, timing with delay and the three styles on the toolkit's
// clock, play control, finish lists and messages, and the generic start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using XUI::EventDelegate;
using XUI::TweenAlpha;
using XUI::UITweener;

// Call log in order of arrival, shared by the probes and the message listener; SetUp empties it.
std::vector<std::string> g_TweenCalls;
// The tween that the AddLater handler extends, and below it the entry it adds. They are globals
// because a handler without arguments has no other way to get them.
UITweener* g_AddTo = nullptr;
EventDelegate* g_Added = nullptr;

struct FinishProbe : tressel::Object
{
    void Plain() { g_TweenCalls.push_back("plain"); }
    void Once() { g_TweenCalls.push_back("once"); }
    void Later() { g_TweenCalls.push_back("later"); }
    // Adds to a finish list from inside that list's own run, the case where an unguarded loop
    // would run the new entry too early or lose it.
    void AddLater()
    {
        g_TweenCalls.push_back("adder");
        if (g_Added != nullptr)
            g_AddTo->AddOnFinished(g_Added);
        // Cleared after the first call, so the entry is added in the first finish only, though
        // this handler runs in every one.
        g_Added = nullptr;
    }
};

// A component, since the finish message is sent to a game object and must find its receiver there.
struct FinishListener : MovraEngine::MovraBehaviour
{
    void TweenDone(tressel::Object* tween)
    {
        // Tells whether the static current tween is still set to the sender while the message is
        // delivered.
        g_TweenCalls.push_back(tween == UITweener::current ? "message during finish" : "message");
    }
};

tressel::ClassDef<FinishProbe> s_FinishProbe(XUI::kToolkitImage, "TweenTests", "FinishProbe",
                                             [](tressel::ClassBuilder<FinishProbe>& c)
                                             {
                                                 c.Method<&FinishProbe::Plain>("Plain");
                                                 c.Method<&FinishProbe::Once>("Once");
                                                 c.Method<&FinishProbe::Later>("Later");
                                                 c.Method<&FinishProbe::AddLater>("AddLater");
                                             });
tressel::ClassDef<FinishListener, MovraEngine::MovraBehaviour> s_FinishListener(
    XUI::kToolkitImage, "TweenTests", "FinishListener", [](tressel::ClassBuilder<FinishListener>& c)
    { c.Method<&FinishListener::TweenDone>("TweenDone"); });

// Makes a new probe on each call, so two handlers of the same method are separate entries. The
// method must be registered on FinishProbe and take no arguments.
EventDelegate::Handler* ProbeHandler(const char* method)
{
    auto* probe = static_cast<FinishProbe*>(tressel::NewObject(tressel::ClassOf<FinishProbe>()));
    return EventDelegate::MakeHandler(probe, tressel::FindMethod(tressel::ClassOf<FinishProbe>(), method, 0).method);
}

class TweenerTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        g_TweenCalls.clear();
        XUI::UIRealTimeClock::get_time();
        clock = XUI::UIRealTimeClock::instance;
        ASSERT_NE(clock, nullptr);
        // A fixed start well away from zero, so expected start times can be written as plain
        // numbers: a delay of 1 gives 11.
        clock->time = 10.0f;
        clock->deltaTime = 0.0f;
    }
    // Moves the toolkit's clock and steps the tween once.
    void Step(UITweener* tween, float delta)
    {
        // Time decides whether a delay is over and deltaTime how far the factor moves, so both are
        // set before the update.
        clock->time += delta;
        clock->deltaTime = delta;
        tween->Update();
        // Play's own step in between moves by nothing.
        clock->deltaTime = 0.0f;
    }
    // A tween on a fresh object whose skip step has been taken.
    TweenAlpha* Tween(float duration, int32_t style = UITweener::Once)
    {
        TweenAlpha* tween = WidgetTests::MakeObject("Tweened")->AddComponent<TweenAlpha>();
        tween->duration = duration;
        tween->style = style;
        // The first update of a tween's life does nothing; spending it here lets the caller's
        // first Step count.
        tween->Update();
        return tween;
    }
    XUI::UIRealTimeClock* clock = nullptr;
};
} // namespace

TEST_F(TweenerTest, EasingFormulasMatchTheirTables)
{
    struct Case
    {
        int32_t easing;
        bool steeper;
        float in;
        float out;
        // The tolerance is absolute, and 0 asks for the exact value, used where the result is a
        // clamp or an end point.
        float tolerance;
    };
    // The steeper rows shape the plain result once more: EaseIn at 0.5 gives 0.2929, and squared
    // 0.0858; EaseOut gives 1 - (1 - 0.7071)² = 0.9142. The steep EaseInOut is symmetric, 0.0165 +
    // 0.9835 = 1. Linear at 1.7 shows that the input is held to 1.
    const Case cases[] = {
        {UITweener::EaseInOut, false, 0.25f, 0.0908f, 1e-4f},  {UITweener::EaseInOut, false, 0.5f, 0.5f, 1e-6f},
        {UITweener::EaseInOut, true, 0.25f, 0.0165f, 1e-3f},   {UITweener::EaseInOut, true, 0.75f, 0.9835f, 1e-3f},
        {UITweener::EaseIn, false, 0.5f, 0.2929f, 1e-4f},      {UITweener::EaseIn, true, 0.5f, 0.0858f, 1e-4f},
        {UITweener::EaseOut, false, 0.5f, 0.7071f, 1e-4f},     {UITweener::EaseOut, true, 0.5f, 0.9142f, 1e-4f},
        {UITweener::Linear, false, 0.3f, 0.3f, 0.0f},          {UITweener::Linear, false, 1.7f, 1.0f, 0.0f},
        {UITweener::BounceIn, false, 0.0f, 0.0f, 0.0f},        {UITweener::BounceIn, false, 1.0f, 1.0f, 1e-5f},
        {UITweener::BounceOut, false, 0.0f, 0.0f, 1e-5f},      {UITweener::BounceOut, false, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UITweener::Ease(c.easing, c.steeper, c.in), c.out, c.tolerance)
            << "easing " << c.easing << " steeper " << c.steeper << " at " << c.in;

    // The bounce's segments meet at their joints.
    EXPECT_NEAR(UITweener::BounceLogic(0.363636f), 1.0f, 1e-5f);
    // A hair below the joint, to set against the value at it: a mismatch between two segments
    // would show as a jump.
    EXPECT_NEAR(UITweener::BounceLogic(0.3636359f), 1.0f, 1e-5f);
    EXPECT_NEAR(UITweener::BounceLogic(0.545454f), 0.75f, 1e-6f);
}

// Because the default curve is the identity, the other tests can treat the factor as the tween's
// progress without allowing for a second shaping.
TEST_F(TweenerTest, TheDefaultCurveLeavesTheEasedFactorAsItIs)
{
    TweenAlpha* tween = Tween(1.0f);
    ASSERT_NE(tween->curve, nullptr);
    for (float f : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(tween->curve->Evaluate(f), f, 1e-5f);
}

TEST_F(TweenerTest, DelayHoldsTheFactorThenAOnceTweenEndsAndReportsOnce)
{
    // Built by hand rather than with Tween, since that helper would already use up the idle first
    // step checked here.
    TweenAlpha* tween = WidgetTests::MakeObject("Tweened")->AddComponent<TweenAlpha>();
    tween->duration = 2.0f;
    tween->delay = 1.0f;
    tween->AddOnFinished(ProbeHandler("Plain"));

    // The first step of the component's life does nothing, even from Play.
    tween->Play(true);
    EXPECT_FALSE(tween->started);
    Step(tween, 0.0f); // the delay starts at time 10
    EXPECT_TRUE(tween->started);
    EXPECT_FLOAT_EQ(tween->startTime, 11.0f);
    // Time 10.5 is still before 11, so the 0.5 s is dropped and not saved up for later.
    Step(tween, 0.5f);
    EXPECT_EQ(tween->factor, 0.0f);
    // Reaching the start time exactly is enough, and the whole delta of that step counts: 0.5 / 2
    // = 0.25.
    Step(tween, 0.5f); // time 11: moving
    EXPECT_FLOAT_EQ(tween->factor, 0.25f);
    Step(tween, 1.0f);
    EXPECT_FLOAT_EQ(tween->factor, 0.75f);
    EXPECT_TRUE(g_TweenCalls.empty());
    // 0.75 + 0.75 / 2 = 1.125, held at 1. Passing the end disables the tween and runs its finish
    // list once.
    Step(tween, 0.75f);
    EXPECT_EQ(tween->factor, 1.0f);
    EXPECT_FALSE(tween->get_enabled());
    EXPECT_EQ(g_TweenCalls, std::vector<std::string>{"plain"});
    // Disabling cleared the started flag, so re-enabling waits for the delay again.
    EXPECT_FALSE(tween->started);
}

TEST_F(TweenerTest, LoopAndPingPongFoldTheFactor)
{
    TweenAlpha* loop = Tween(1.0f, UITweener::Loop);
    // The empty step starts the tween, so the factor set by hand next is moved by a known amount.
    Step(loop, 0.0f);
    loop->factor = 0.95f;
    // 0.95 + 0.1 = 1.05, and the loop keeps the part past 1, so the overshoot is not lost and the
    // tween stays enabled.
    Step(loop, 0.1f);
    EXPECT_NEAR(loop->factor, 0.05f, 1e-5f);
    EXPECT_TRUE(loop->get_enabled());

    TweenAlpha* pingPong = Tween(1.0f, UITweener::PingPong);
    Step(pingPong, 0.0f);
    pingPong->factor = 0.9f;
    // 0.9 + 0.2 = 1.1 is reflected at the end to 1 - 0.1 = 0.9, and the speed changes sign.
    Step(pingPong, 0.2f);
    EXPECT_NEAR(pingPong->factor, 0.9f, 1e-5f);
    EXPECT_EQ(pingPong->amountPerSecond, -1.0f);
    pingPong->factor = 0.1f;
    // Now moving down: 0.1 - 0.3 = -0.2 is reflected at 0 to 0.2, and the speed is positive again.
    Step(pingPong, 0.3f);
    EXPECT_NEAR(pingPong->factor, 0.2f, 1e-5f);
    EXPECT_EQ(pingPong->amountPerSecond, 1.0f);
}

TEST_F(TweenerTest, ScaledTimeIsIgnoredUnlessAsked)
{
    TweenAlpha* tween = Tween(1.0f);
    Step(tween, 0.0f);
    Step(tween, 0.5f);
    EXPECT_FLOAT_EQ(tween->factor, 0.5f);

    // On the engine's scaled time the toolkit's clock does not move it: the engine's step does.
    TweenAlpha* scaled = Tween(10.0f);
    scaled->ignoreTimeScale = false;
    // Even this step with a zero toolkit delta moves the tween, by the engine's own delta, which
    // is why two deltas are expected below.
    Step(scaled, 0.0f);
    Step(scaled, 0.5f);
    EXPECT_FLOAT_EQ(scaled->factor, 2.0f * MovraEngine::Time::get_deltaTime() * 0.1f);
    // 0.05 is what the toolkit's clock would have given: 0.5 s at 0.1 per second.
    EXPECT_NE(scaled->factor, 0.05f);
}

// One tween is carried through all the steps, so each expected factor starts from the one before
// it.
TEST_F(TweenerTest, PlayReverseToggleAndAChangedDuration)
{
    TweenAlpha* tween = Tween(2.0f);
    Step(tween, 0.0f);
    Step(tween, 1.0f);
    EXPECT_FLOAT_EQ(tween->factor, 0.5f);

    tween->PlayReverse(); // runs a step of zero length
    EXPECT_EQ(tween->get_direction(), -1);
    // Backwards at half a unit per second: 0.5 - 0.5 * 0.5 = 0.25.
    Step(tween, 0.5f);
    EXPECT_FLOAT_EQ(tween->factor, 0.25f);

    // A changed duration resets the direction to forwards.
    tween->duration = 4.0f;
    // The new duration is noticed during this step. The speed becomes 1 / 4 and positive, so 0.25
    // + 0.25 = 0.5, although the tween was playing backwards.
    Step(tween, 1.0f);
    EXPECT_FLOAT_EQ(tween->factor, 0.5f);
    EXPECT_EQ(tween->get_direction(), 1);

    tween->Toggle();
    EXPECT_EQ(tween->get_direction(), -1);
    // At the start there is nothing to play backwards, and the toggle gives forwards.
    tween->factor = 0.0f;
    tween->Toggle();
    EXPECT_EQ(tween->get_direction(), 1);

    // Played backwards to its start, a Once tween ends there.
    tween->factor = 0.1f;
    tween->PlayReverse();
    // 0.1 - 0.25 = -0.15, held at 0: passing the start is an end too and disables the tween.
    Step(tween, 1.0f);
    EXPECT_EQ(tween->factor, 0.0f);
    EXPECT_FALSE(tween->get_enabled());

    // The beginning depends on the direction: with a negative speed it is factor 1, not 0.
    tween->amountPerSecond = -0.25f;
    tween->ResetToBeginning();
    EXPECT_EQ(tween->factor, 1.0f);
    EXPECT_FALSE(tween->started);
    // The setter holds the factor to the range 0 to 1, unlike the direct writes to the field
    // above.
    tween->set_tweenFactor(3.0f);
    EXPECT_EQ(tween->factor, 1.0f);
    // Speed has an upper limit of 1000 per second, the same value a zero duration gives.
    tween->set_amountPerDelta(5000.0f);
    EXPECT_EQ(tween->amountPerSecond, 1000.0f);
}

TEST_F(TweenerTest, FinishListsKeepOrDropEntriesAndTakeAdditionsAtTheNextFinish)
{
    TweenAlpha* tween = Tween(1.0f);
    g_AddTo = tween;
    g_Added = EventDelegate::New(ProbeHandler("Later"));
    tween->AddOnFinished(ProbeHandler("Plain"));
    EventDelegate* once = EventDelegate::New(ProbeHandler("Once"));
    // Dropped after its first run, so it must be missing from the second round.
    once->oneShot = true;
    tween->AddOnFinished(once);
    tween->AddOnFinished(ProbeHandler("AddLater"));
    auto* listener = WidgetTests::MakeObject("Listener")->AddComponent<FinishListener>();
    tween->finishReceiver = listener->get_gameObject();
    tween->finishMessage = tressel::NewString("TweenDone");

    // Two finishes are needed: the first shows what runs and what is added, the second what was
    // kept.
    for (int round = 0; round < 2; ++round)
    {
        // The first round leaves the factor at 1, so the tween has to be taken back before it can
        // finish again.
        tween->ResetToBeginning();
        tween->PlayForward();
        // Finishing cleared the started flag, so each round starts the clock anew before the step
        // of 1.5 that passes the end.
        Step(tween, 0.0f);
        Step(tween, 1.5f);
        EXPECT_FALSE(tween->get_enabled());
    }
    // The message follows the whole list. The entry added during the first finish waits for the
    // second, where it stands ahead of the kept ones, and the one-shot is gone.
    const std::vector<std::string> expected = {"plain",  "once",  "adder",   "message during finish",
                                               "later",  "plain", "adder",   "message during finish"};
    EXPECT_EQ(g_TweenCalls, expected);
    // The static is set only for the length of a finish; a value left behind would name a tween
    // that is no longer finishing.
    EXPECT_EQ(UITweener::current, nullptr);
}

// A duration of zero or less gives the top speed of 1000 per second instead of a division by zero
// or a backward tween, so a step of 0.01 moves by 10 and is held at 1.
TEST_F(TweenerTest, ZeroAndNegativeDurationsFinishAtOnce)
{
    for (float duration : {0.0f, -1.0f})
    {
        TweenAlpha* tween = Tween(duration);
        EXPECT_EQ(tween->get_amountPerDelta(), 1000.0f);
        tween->AddOnFinished(ProbeHandler("Plain"));
        Step(tween, 0.01f);
        EXPECT_EQ(tween->factor, 1.0f);
        EXPECT_FALSE(tween->get_enabled());
    }
    // One report for each of the two durations.
    EXPECT_EQ(g_TweenCalls.size(), 2u);
}

TEST_F(TweenerTest, StartOnReusesOnlyAGroupZeroTween)
{
    MovraEngine::GameObject* owner = WidgetTests::MakeObject("Owner");
    TweenAlpha* first = owner->AddComponent<TweenAlpha>();
    // Outside group 0, so StartOn must pass it over and add a tween of its own.
    first->group = 1;
    first->easing = UITweener::EaseIn;
    TweenAlpha* second = UITweener::StartOn<TweenAlpha>(owner, 2.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    // Each value is moved away from its default, so the checks after the second start can tell
    // what is reset from what is kept.
    second->easing = UITweener::BounceIn;
    second->delay = 0.5f;
    second->style = UITweener::PingPong;
    second->amountPerSecond = -3.0f;
    second->factor = 0.7f;
    // Style, factor and duration are set anew, while easing and delay survive. The speed only
    // loses its sign, -3 to 3; it is not yet 1 / 4 for the new duration.
    TweenAlpha* again = UITweener::StartOn<TweenAlpha>(owner, 4.0f);
    EXPECT_EQ(again, second);
    EXPECT_EQ(again->style, UITweener::Once);
    EXPECT_EQ(again->easing, UITweener::BounceIn);
    EXPECT_EQ(again->delay, 0.5f);
    EXPECT_EQ(again->factor, 0.0f);
    EXPECT_EQ(again->amountPerSecond, 3.0f);
    EXPECT_EQ(again->duration, 4.0f);
    EXPECT_TRUE(again->get_enabled());
}

// The scripts' view of a tween: play control and the value through the binding.
TEST_F(TweenerTest, ScriptsPlayTweensAndReadTheirValues)
{
    // The binding classes are registered on the machine before the tween is pushed as one of them.
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    vm->RegisterWrapClasses();
    TweenAlpha* tween = Tween(2.0f);
    lua_State* L = vm->GetState();
    Game::LuaMarshal::PushManaged(L, tween, "TweenAlpha");
    lua_setglobal(L, "tween");
    // Results go into Lua globals, so they can be read back one at a time below. The tween comes
    // from Tween, so its idle first step is already spent when the script plays it.
    ASSERT_TRUE(vm->RunChunk("tween:PlayReverse() direction = tween:get_direction() "
                             "tween:set_tweenFactor(0.25) factor = tween:get_tweenFactor() "
                             "value = tween:get_value()"));
    lua_getglobal(L, "direction");
    EXPECT_EQ(lua_tointeger(L, -1), -1);
    lua_getglobal(L, "factor");
    EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -1)), 0.25f);
    lua_getglobal(L, "value");
    EXPECT_EQ(lua_tonumber(L, -1), 0.0); // no rect on the object
    // Takes off the three values left by the reads, keeping the stack balanced.
    lua_pop(L, 3);
    // The holder is global, so the machine is removed before another test can meet it.
    Game::LuaVmHolder::Reset();
}
