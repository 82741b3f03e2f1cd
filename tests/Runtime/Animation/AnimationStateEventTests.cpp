// The event schedule of a playing state: cursors, wraps, turns and handlers that change the
// state's time or speed.
#include <functional>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"

using namespace AnimationTests;

namespace
{
// Drives AnimationState objects through UpdateTime and compares the names of the events they fire.
// A hook installed for each test appends every firing to a static list, then runs an optional
// handler that may change the state in the middle of an update. Reading the names also empties the
// list, so an expectation covers just what fired since the previous read. The last two tests work
// on whole Animation components instead and check the text that describes their playing states.
struct Firing
{
    std::string name;
    float time;
};

std::vector<Firing>& Fired()
{
    static std::vector<Firing> fired;
    return fired;
}

// An empty function means no handler. The static outlives a test, so SetUp and TearDown both reset
// it.
std::function<void(AnimationEvent&, AnimationState*)>& Handler()
{
    static std::function<void(AnimationEvent&, AnimationState*)> handler;
    return handler;
}

bool RecordStateFiring(AnimationEvent& event, AnimationState* state, Object&)
{
    // Recorded before the handler runs, so an event whose handler moves or stops the state still
    // appears in the list.
    Fired().push_back({event.functionName, event.time});
    if (Handler())
        Handler()(event, state);
    return true;
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const Firing& f : Fired())
        names.push_back(f.name);
    Fired().clear();
    return names;
}
} // namespace

class AnimationStateEventTest : public AnimationTest
{
protected:
    // The base set-up comes first. The list is cleared because a test may end without reading its
    // last firings.
    void SetUp() override
    {
        AnimationTest::SetUp();
        Fired().clear();
        Handler() = nullptr;
        SetFireAnimationEventFunction(&RecordStateFiring);
        m_Target = MakeObject("Target");
    }
    void TearDown() override
    {
        Handler() = nullptr;
        // The hook is taken out before the base class destroys the objects the test made.
        SetFireAnimationEventFunction(nullptr);
        AnimationTest::TearDown();
    }
    // A clip over (0, 1) with events at the given times, named by their time.
    AnimationClip* ClipWithEvents(std::initializer_list<std::pair<float, const char*>> events)
    {
        AnimationClip* clip = MakeClip("Events");
        // The keys at 0 and 1 give the clip its one second range even when the event list is
        // empty, as in the trace test.
        AnimationCurve line = MakeLine(0.0f, 0.0f, 1.0f, 1.0f);
        clip->SetCurve("", 4, 0, "probe.v", &line);
        for (const auto& e : events)
        {
            AnimationEvent event;
            event.time = e.first;
            event.functionName = e.second;
            clip->AddEvent(event);
        }
        return clip;
    }
    // Starts at time 0 with full weight at once, so at speed 1 the value passed to UpdateTime
    // equals the seconds played.
    void Start(AnimationState& state, AnimationClip* clip, int wrapMode)
    {
        state.Init("Events", clip, wrapMode, 0.0);
        state.SetEnabled(true, 0.0);
        state.SetWeightImmediate(1.0f);
    }
    // Not owned here: MakeObject notes its instance id and the base TearDown destroys it.
    GameObject* m_Target = nullptr;
};

TEST_F(AnimationStateEventTest, LoopFiresTheEndEventBeforeTheStartOneAtEveryWrap)
{
    AnimationClip* clip = ClipWithEvents({{0.0f, "start"}, {0.5f, "mid"}, {1.0f, "end"}});
    AnimationState state;
    Start(state, clip, kWrapLoop);
    state.UpdateTime(0.25, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"start"})); // the first update seeks and finds 0
    state.UpdateTime(0.75, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"mid"}));
    // From 0.75 the state reaches 1.0, fires the end event, wraps to 0, fires the start event and
    // stops at 0.1.
    state.UpdateTime(1.1, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"end", "start"}));
    state.UpdateTime(1.1, m_Target); // no time passed: nothing
    EXPECT_TRUE(Names().empty());
    // The step of 1.5 s starts at 0.1: mid at 1.5, the wrap at 2.0, mid again at 2.5, ending at a
    // wrapped 0.6.
    state.UpdateTime(2.6, m_Target); // past mid, end, start and mid again in one step
    EXPECT_EQ(Names(), (std::vector<std::string>{"mid", "end", "start", "mid"}));
}

TEST_F(AnimationStateEventTest, OnceAndPingPongFireAgainstTheirOwnTime)
{
    AnimationClip* clip = ClipWithEvents({{0.25f, "a"}, {1.0f, "b"}});
    AnimationState once;
    Start(once, clip, kWrapOnce);
    // Event b lies exactly on the stop time and must not be lost when the step runs past it.
    once.UpdateTime(3.0, m_Target); // overshoots: events up to the stop still fire
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));

    AnimationState pingPong;
    Start(pingPong, clip, kWrapPingPong);
    pingPong.UpdateTime(0.5, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    // Rises from 0.5 to 1.0 and falls back to 0.5, so a at 0.25 is not reached yet.
    pingPong.UpdateTime(1.5, m_Target); // turns at 1: b once, then back towards a
    EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
    // The wrapped time is now 2.0 - 1.8 = 0.2, so a is passed on the way down.
    pingPong.UpdateTime(1.8, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
}

TEST_F(AnimationStateEventTest, HandlersThatChangeTimeOrSpeedSteerTheWalk)
{
    AnimationClip* clip = ClipWithEvents({{0.2f, "a"}, {0.4f, "b"}, {0.6f, "c"}});
    AnimationState state;
    Start(state, clip, kWrapLoop);
    Handler() = [](AnimationEvent& event, AnimationState* firing) {
        if (event.functionName == "a")
            firing->SetTime(0.9f); // ends this update's walk
    };
    state.UpdateTime(0.7, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    // The rest of the step is dropped: the 0.5 s left after a at 0.2 is not added to the new time,
    // and b and c stay unfired.
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.9f);

    // Speed 0 at b pauses on it; speed 1 later goes on with c without firing b again.
    AnimationState paused;
    Start(paused, clip, kWrapLoop);
    Handler() = [](AnimationEvent& event, AnimationState* firing) {
        if (event.functionName == "b")
            firing->SetSpeed(0.0f);
    };
    paused.UpdateTime(0.7, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    // The walk stays at b's time although the update asked for 0.7, so c at 0.6 is not reached.
    EXPECT_FLOAT_EQ(paused.GetWrappedTime(), 0.4f);
    // Without the handler a second firing of b would not pause the state again, but it would show
    // up in the names.
    Handler() = nullptr;
    paused.SetSpeed(1.0f);
    paused.UpdateTime(0.7, m_Target); // re-based: no time passes
    // 0.3 s after the re-base the state goes from 0.4 to 0.7 and passes c.
    paused.UpdateTime(1.0, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"c"}));

    // Reversing at c walks back from c's time without firing it again.
    AnimationState reversed;
    Start(reversed, clip, kWrapLoop);
    Handler() = [](AnimationEvent& event, AnimationState* firing) {
        if (event.functionName == "c")
            firing->SetSpeed(-1.0f);
    };
    reversed.UpdateTime(0.7, m_Target);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    // c fires with 0.1 s of the step left. That remainder is not walked backwards, or the time
    // would read 0.5.
    EXPECT_FLOAT_EQ(reversed.GetWrappedTime(), 0.6f);
    Handler() = nullptr;
    reversed.UpdateTime(0.95, m_Target); // 0.6 down to 0.35
    EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
}

TEST_F(AnimationStateEventTest, OnlyASpeedMovesACursorPausedAtAnEvent)
{
    AnimationClip* clip = ClipWithEvents({{0.2f, "a"}, {0.4f, "b"}, {0.6f, "c"}});
    AnimationState state;
    Start(state, clip, kWrapLoop);
    Handler() = [](AnimationEvent& event, AnimationState* firing) {
        if (event.functionName == "b")
            firing->SetSpeed(0.0f);
    };
    state.UpdateTime(0.7, m_Target);
    Handler() = nullptr;
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    // Cursor 1 is the index of b, which has already fired. While the speed is 0 the cursor stays
    // on it.
    ASSERT_EQ(state.GetEventCursor(), 1);
    // The normalised speed writes the fields only; a wrap mode sets the stop time only.
    state.SetSpeedFields(1.0f);
    // Goes to another mode and back, so the state loops again and both changes had a chance to
    // move the cursor.
    state.SetWrapMode(kWrapOnce);
    state.SetWrapMode(kWrapLoop);
    EXPECT_EQ(state.GetEventCursor(), 1);
    // The speed fields already hold 1, yet this call must still step past the fired b to c at
    // index 2. Returning early on an equal speed would leave the cursor on b.
    state.SetSpeed(1.0f);
    EXPECT_EQ(state.GetEventCursor(), 2);
}

TEST_F(AnimationStateEventTest, TinyRangesHoldTheirStartWithoutNaN)
{
    AnimationClip* clip = MakeClip("Point");
    // A single key makes the range start and stop at 0.5, so its length is zero.
    AnimationCurve point = MakeCurve({{0.5f, 1.0f}});
    clip->SetCurve("", 4, 0, "probe.v", &point);
    // Dividing by the zero length would give NaN. The start of the range is the answer instead.
    EXPECT_FLOAT_EQ(WrapAnimationTime(std::make_pair(0.5f, 0.5f), kWrapLoop, 3.0f), 0.5f);
    // This range is not empty, just about 1.2e-7 long, and is still expected to give its start.
    EXPECT_FLOAT_EQ(WrapAnimationTime(std::make_pair(0.5f, 0.5000001f), kWrapPingPong, 3.0f), 0.5f);
    // Modes that do not wrap divide by nothing and keep their own answer.
    EXPECT_FLOAT_EQ(WrapAnimationTime(std::make_pair(0.5f, 0.5f), kWrapDefault, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(WrapAnimationTime(std::make_pair(0.5f, 0.5f), 3, -1.0f), -1.0f);
    EXPECT_FLOAT_EQ(WrapAnimationTime(std::make_pair(0.5f, 0.5f), kWrapOnce, 3.0f), 0.5f);
    AnimationState state;
    state.Init("Point", clip, kWrapLoop, 0.0);
    state.SetEnabled(true, 0.0);
    // The same zero range reached through a playing state: two seconds of looping leave it at 0.5.
    state.UpdateTime(2.0, m_Target);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
}

TEST_F(AnimationStateEventTest, LoopTimesThatRoundOntoTheStopFireEachEventOncePerCycle)
{
    // The player's two update phases: fixed steps of 0.02 s and frames of 1/30 s, merged.
    AnimationClip* clip = MakeClip("Beacon");
    // The keys at 0 and 2 make one cycle two seconds long.
    AnimationCurve line = MakeLine(0.0f, 0.0f, 2.0f, 1.0f);
    clip->SetCurve("", 4, 0, "probe.v", &line);
    for (const auto& e : {std::make_pair(0.25f, "rise"), std::make_pair(1.25f, "fall")})
    {
        AnimationEvent event;
        event.time = e.first;
        event.functionName = e.second;
        clip->AddEvent(event);
    }
    AnimationState state;
    Start(state, clip, kWrapLoop);
    // The fixed step is a float added to the double game time, as the time manager does.
    double fixed = 0.0;
    // 243 frames of 1/30 s last 8.1 s: four full cycles, ending before the fifth rise at 8.25.
    for (int frame = 1; frame <= 243; ++frame)
    {
        const double now = frame / 30.0;
        while (fixed + static_cast<double>(0.02f) <= now + 1e-6)
        {
            // As a float, 0.02 is slightly too small, so step 100 lands about 4.5e-8 before 2.0.
            // That is less than half a float step there, so the time rounds to exactly 2.0f
            // although the cycle has not ended in double precision.
            fixed += static_cast<double>(0.02f);
            state.UpdateTime(fixed, m_Target);
        }
        state.UpdateTime(now, m_Target);
        // A looping state must never report the stop itself, since the stop of one cycle is the
        // start of the next.
        EXPECT_LT(state.GetWrappedTime(), 2.0f) << "frame " << frame;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"rise", "fall", "rise", "fall", "rise", "fall", "rise", "fall"}));
}

TEST_F(AnimationStateEventTest, TheTraceListsEveryEnabledStateOfTheListedComponents)
{
    GameObject* holder = MakeObject("Spinner");
    Animation* animation = dynamic_cast<Animation*>(AddComponentByClassName(*holder, "Animation", nullptr));
    ASSERT_NE(animation, nullptr);
    animation->AddClip(ClipWithEvents({}), "Spin");
    animation->AddToManager();
    // The component is listed but no state is enabled, so it adds no line.
    EXPECT_EQ(DescribePlayingAnimationStates(3), "");
    animation->Play("Spin", kStopAllLayers);
    // Changed after Play, so the trace has to read the layer from the state when it is called.
    animation->GetState("Spin")->SetLayer(2);
    EXPECT_EQ(DescribePlayingAnimationStates(3),
              "anim frame=3 object=Spinner state=Spin time=0.000 weight=1.000 layer=2\n");
}

TEST_F(AnimationStateEventTest, AComponentAnimatedWhenVisibleRestsWhileItsRenderersAreUnseen)
{
    // The component sits on the root, which has no renderer of its own. Both renderers hang below
    // it, one of them two levels down.
    GameObject* holder = MakeObject("Lamp");
    GameObject* bulb = MakeChild(holder, "Bulb");
    GameObject* glow = MakeChild(bulb, "Glow");
    auto* bulbRenderer = dynamic_cast<Renderer*>(AddComponentByClassName(*bulb, "MeshRenderer", nullptr));
    auto* glowRenderer = dynamic_cast<Renderer*>(AddComponentByClassName(*glow, "MeshRenderer", nullptr));
    ASSERT_NE(bulbRenderer, nullptr);
    ASSERT_NE(glowRenderer, nullptr);
    Animation* animation = dynamic_cast<Animation*>(AddComponentByClassName(*holder, "Animation", nullptr));
    ASSERT_NE(animation, nullptr);
    animation->AddClip(ClipWithEvents({{0.5f, "tick"}}), "Blink");
    animation->AddToManager();
    animation->Play("Blink", kStopAllLayers);
    ASSERT_NE(DescribePlayingAnimationStates(1), "");
    animation->SetCullingType(1); // never seen yet: culled
    EXPECT_EQ(animation->GetWatchedRendererCount(), 2u) << "the renderers below the component, depth first";
    EXPECT_EQ(DescribePlayingAnimationStates(1), "");
    glowRenderer->BecameVisible();
    EXPECT_NE(DescribePlayingAnimationStates(1), "") << "a grandchild's renderer counts";
    // The bulb is shown before the glow is hidden, so at no point between are both unseen.
    bulbRenderer->BecameVisible();
    glowRenderer->BecameInvisible();
    EXPECT_NE(DescribePlayingAnimationStates(1), "") << "one renderer is still seen";
    bulbRenderer->BecameInvisible();
    EXPECT_EQ(DescribePlayingAnimationStates(1), "");
    animation->Play("Blink", kStopAllLayers); // playing does not bring it back while unseen
    EXPECT_EQ(DescribePlayingAnimationStates(1), "");
    // Seen again before the destruction, so the empty text below comes from losing the renderers
    // and not from an earlier culling.
    bulbRenderer->BecameVisible();
    // Glow is a child of the bulb and goes with it. Both renderer pointers are dead from here on,
    // and TearDown skips the two objects because it looks them up by id.
    DestroyObjectImmediately(bulb); // the watched renderers go with it
    EXPECT_EQ(animation->GetWatchedRendererCount(), 0u);
    EXPECT_EQ(DescribePlayingAnimationStates(1), "");
    // Type 0 does not depend on renderers, so Play lists the component again although none are
    // left to be seen.
    animation->SetCullingType(0);
    animation->Play("Blink", kStopAllLayers);
    EXPECT_NE(DescribePlayingAnimationStates(1), "");
}
