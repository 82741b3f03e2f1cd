// Running tweens on a frame-driven clock: every frame advances game time by 1/50 s (and the
// real-time clock with it), runs the fixed steps, the behaviour updates, the coroutines and
// the end-of-frame destruction, as the player loop does.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "tests/game/tween/TweenTestSupport.h"

using Game::ObjectTween;
using MovraEngine::Color;
using TweenObject = MovraEngine::GameObject;
using MovraEngine::Vector3;
using namespace TweenTests;
namespace TV = Game::TweenValues;

namespace
{
// SetUp passes this as the capture frame rate, so game time moves 0.02 s per frame and the tests
// can count frames as progress: a duration of 0.2 s is 10 steps.
constexpr int kFramesPerSecond = 50;
constexpr float kFrame = 1.0f / kFramesPerSecond;
// Time of the fake monotonic clock in seconds. SetUp restarts it, Frame moves it and RunClock
// hands it to the engine, so real time in these tests depends only on the number of frames run.
double g_ClockSeconds = 0.0;
double RunClock() { return g_ClockSeconds; }

// Messages in the order they arrived. All listeners write to this one list and SetUp empties it,
// so a test that needs to know the sender must keep to one listener.
std::vector<std::string> g_Heard;

// A script that notes the messages tweens send it, with their argument.
struct TweenListener : MovraEngine::MovraBehaviour
{
    // A float is appended with six decimals, as in "stepped 20.000000", which the tests compare as
    // text. Another non-null value adds only its class name, and null leaves the bare word.
    void Note(const char* what, tressel::Object* value)
    {
        std::string text(what);
        if (TV::Holds<float>(value))
            text += " " + std::to_string(TV::Unboxed<float>(value));
        else if (value != nullptr)
            text += std::string(" ") + tressel::ClassName(value->klass);
        g_Heard.push_back(text);
    }
    // A message without data calls the method without parameters.
    void Began() { Note("began", nullptr); }
    void Stepped(tressel::Object* value) { Note("stepped", value); }
    void Finished()
    {
        Note("finished", nullptr);
        // Counts the registered tables while the callback is still running, so a test can see
        // whether the finishing tween had already left the registry.
        g_Heard.push_back("tables " + std::to_string(ObjectTween::CountAll()));
    }
    // It notes the same word as Finished, but takes a parameter, so it can receive the value given
    // as onfinishdata.
    void FinishedWith(tressel::Object* value) { Note("finished", value); }
};
// Registers the script and its methods under their text names. AddComponent finds the class by
// "TweenListener", and callback entries such as onstep name the methods, so a renamed method must
// be changed here and in the tables.
tressel::ClassDef<TweenListener, MovraEngine::MovraBehaviour> s_TweenListener(
    "Game.dll", "TweenTests", "TweenListener", [](tressel::ClassBuilder<TweenListener>& c) {
    c.Method<&TweenListener::Began>("Began");
    c.Method<&TweenListener::Stepped>("Stepped");
    c.Method<&TweenListener::Finished>("Finished");
    c.Method<&TweenListener::FinishedWith>("FinishedWith");
});

// Builds the table of arguments for a launch. Values keep the type they were boxed with, so Box(0)
// passes an integer and Box(0.0f) a float, a difference some tests depend on.
tressel::Hashtable* Table(std::initializer_list<std::pair<const char*, tressel::Object*>> entries)
{
    tressel::Hashtable* table = tressel::Hashtable::New();
    for (const auto& entry : entries)
        table->set_Item(Text(entry.first), entry.second);
    return table;
}

// A tolerance of 0 asks for exact equality, which the tests of recoil and jitter use for the final
// scale.
void ExpectNear3(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

class TweenRunTest : public TweenTest
{
protected:
    // The script object is made once per process even when the suite is repeated. The flag is set
    // only on success, so a failed creation is tried again.
    static void SetUpTestSuite()
    {
        static bool listenerScript = false;
        if (!listenerScript)
            listenerScript = CreateMovraScriptObject(tressel::ClassOf<TweenListener>()) != nullptr;
    }

    void SetUp() override
    {
        TweenTest::SetUp();
        g_Heard.clear();
        g_ClockSeconds = 100.0;
        // The clock is replaced before the time manager is reset, so no reading after the reset
        // comes from the machine's own clock.
        SetMonotonicClock(&RunClock);
        TimeManager* time = GetTimeManagerPtr();
        time->ResetTime();
        time->SetTimeScale(1.0f);
        time->SetCaptureFramerate(kFramesPerSecond);
        // Fixed steps are as long as frames, so physics-driven and ordinary tweens advance at the
        // same rate.
        time->SetFixedDeltaTime(kFrame);
        // The registry is static and outlives a test; tables left over would spoil the counts and
        // the reads of entry 0.
        ObjectTween::Registry()->Clear();
    }

    void TearDown() override
    {
        ObjectTween::Registry()->Clear();
        // This last frame lets pending destruction happen while the fake clock and the capture
        // rate are still in force; both are restored only afterwards, and the base class tears
        // down last.
        Frame();
        GetTimeManagerPtr()->SetCaptureFramerate(0);
        SetMonotonicClock(nullptr);
        TweenTest::TearDown();
    }

    // Runs whole frames in a fixed order that the tests rely on: time first, then the fixed steps,
    // the updates, the late updates and finally the end-of-frame destruction. A component
    // destroyed during a frame is therefore gone when this returns.
    void Frame(int count = 1)
    {
        TimeManager* time = GetTimeManagerPtr();
        DelayedCallManager* calls = GetDelayedCallManagerPtr();
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before the time manager updates, so both real and game time show the
            // new frame to everything that runs in it.
            g_ClockSeconds += kFrame;
            time->Update();
            // Tweens take their step from this record, so it must be filled before any behaviour
            // ticks; tests that call FixedUpdate by hand set it themselves.
            Record().deltaTime = time->GetDeltaTime();
            calls->Update(4);
            // A frame may hold no fixed step or several, so the manager decides how often this
            // runs.
            while (time->StepFixedTime())
            {
                GetFixedBehaviourManager().Tick();
                calls->Update(1);
            }
            GetBehaviourManager().Tick();
            calls->Update(2);
            GetLateBehaviourManager().Tick();
            calls->Update(2);
            calls->Update(32);
        }
    }

    // Gives the tween at this position among the object's components, or null past the end. Newer
    // tweens come later, so the test of curve names reads the newest at length - 1.
    static ObjectTween* TweenOn(TweenObject* target, int index = 0)
    {
        tressel::ArrayOf<ObjectTween*>* tweens = target->GetComponents<ObjectTween>();
        return index < static_cast<int>(tweens->length) ? tweens->Items()[index] : nullptr;
    }

    // The component is added by its text name, which needs both the registration above and the
    // script object made in SetUpTestSuite.
    TweenObject* Listening(const char* name)
    {
        TweenObject* object = Make(name);
        object->AddComponent(Text("TweenListener"));
        return object;
    }
};

// --- per frame against the curves, ending exactly at the end ---

TEST_F(TweenRunTest, TravelToFollowsItsCurveEveryFrameAndEndsExactly)
{
    TweenObject* crate = Make("Crate");
    ObjectTween::TravelTo(crate, Table({{"location", Box(Vector3(10.0f, 0.0f, 0.0f))}, {"duration", Box(1.0f)},
                                        {"easecurve", Text("CubicIn")}}));
    Frame(); // the start routine runs before the first update; that update applies progress 0
    // After the first frame each further one adds 0.02 to the progress. Frame 25 is at 0.5, where
    // the cubic curve gives 10 * 0.125 = 1.25; the tolerance covers the rounding of the summed
    // steps.
    for (int frame = 1; frame < kFramesPerSecond; ++frame)
    {
        Frame();
        const float progress = static_cast<float>(frame) / kFramesPerSecond;
        EXPECT_NEAR(crate->get_transform()->get_position().x, ObjectTween::CubicIn(0.0f, 10.0f, progress), 1e-3f) << frame;
    }
    // One frame takes the progress to 1 and the next one finishes the tween. The finish snaps to
    // the end value, so the position can be compared exactly and the registry must be empty.
    Frame(2);
    EXPECT_EQ(crate->get_transform()->get_position().x, 10.0f);
    EXPECT_EQ(ObjectTween::Count(crate), 0);
    EXPECT_EQ(ObjectTween::CountAll(), 0);
}

TEST_F(TweenRunTest, TurnToTakesTheShortWayAndLandsOnTheEnd)
{
    TweenObject* arm = Make("Arm");
    arm->get_transform()->set_eulerAngles(Vector3(0.0f, 350.0f, 0.0f));
    ObjectTween::TurnTo(arm, Table({{"orientation", Box(Vector3(0.0f, 10.0f, 0.0f))}, {"duration", Box(0.5f)},
                                    {"easecurve", Text("linear")}}));
    // One starting frame and 12 steps make 0.24 s of 0.5 s, so the angle is 350 + 0.48 * 20 =
    // 359.6. The remainder folds this to -0.4, while the long way round would be near 187.
    Frame(1 + kFramesPerSecond / 4);
    // Half-way through a 20-degree turn across 0, never the long way round.
    EXPECT_NEAR(std::remainder(arm->get_transform()->get_eulerAngles().y, 360.0f), 0.0f, 1.0f)
        << arm->get_transform()->get_eulerAngles().y;
    Frame(kFramesPerSecond);
    EXPECT_NEAR(arm->get_transform()->get_eulerAngles().y, 10.0f, 1e-3f);
}

TEST_F(TweenRunTest, TintToDrivesTheMaterialAndCustomValuesReachOnstep)
{
    TweenObject* banner = MakeRendered("Banner");
    banner->GetComponent<MovraEngine::Renderer>()->get_material()->set_color(Color{0, 0, 0, 1});
    ObjectTween::TintTo(banner, Color{1.0f, 0.5f, 0.0f, 1.0f}, 0.4f);
    TweenObject* listener = Listening("Listener");
    // Whole numbers are accepted for origin and toward, but the callback receives floats: the
    // first message is "stepped 0.000000".
    ObjectTween::CustomValueTo(listener, Table({{"origin", Box(0)}, {"toward", Box(100)}, {"duration", Box(0.1f)},
                                                {"onstep", Text("Stepped")}, {"onfinish", Text("Finished")}}));
    // Ten steps after the starting frame are 0.2 s of the 0.4 s tint, so red is half-way to 1. The
    // listener's tween of 0.1 s has finished by then.
    Frame(1 + kFramesPerSecond / 5);
    const Color half = banner->GetComponent<MovraEngine::Renderer>()->get_material()->get_color();
    EXPECT_NEAR(half.r, 0.5f, 1e-3f); // tints default to the linear curve
    Frame(kFramesPerSecond);
    const Color end = banner->GetComponent<MovraEngine::Renderer>()->get_material()->get_color();
    EXPECT_EQ(end.r, 1.0f);
    EXPECT_EQ(end.g, 0.5f);
    // Five steps of 0, 20, ... then the snapped end twice (the last step and onstep of the finish).
    std::vector<std::string> steps(g_Heard.begin(), g_Heard.end());
    ASSERT_GE(steps.size(), 4u) << ::testing::PrintToString(steps);
    EXPECT_EQ(steps.front(), "stepped 0.000000");
    // The last messages are counted from the end because the test does not fix how many steps came
    // between. The order is the snapped value, then onfinish, then the table count noted inside
    // it.
    EXPECT_EQ(steps[steps.size() - 3], "stepped 100.000000");
    // A Once tween has left the registry before its onfinish is sent.
    EXPECT_EQ(steps[steps.size() - 2], "finished");
    EXPECT_EQ(steps.back(), "tables 1"); // only the banner's tint is still registered
}

// --- repeats and real time ---

TEST_F(TweenRunTest, RestartReturnsToTheStartAndBackAndForthReverses)
{
    TweenObject* bob = Make("Bob");
    TweenObject* swing = Make("Swing");
    // The repeat mode may be text in any case, as here, or a boxed enum value, as for the swing
    // below.
    ObjectTween::TravelTo(bob, Table({{"location", Box(Vector3(0, 2, 0))}, {"duration", Box(0.2f)},
                                      {"easecurve", Text("Linear")}, {"repeatmode", Text("restart")}}));
    ObjectTween::TravelTo(swing, Table({{"location", Box(Vector3(0, 2, 0))}, {"duration", Box(0.2f)},
                                        {"easecurve", Text("Linear")}, {"repeatmode", TV::Boxed(Game::RepeatMode::BackAndForth)}}));
    Frame(1 + 10); // 10 steps reach progress 1
    Frame();       // the finish: the restart goes back to the start, back-and-forth stays at the end
    EXPECT_EQ(bob->get_transform()->get_position().y, 0.0f) << TweenOn(bob)->progress << " " << TweenOn(bob)->isRunning;
    EXPECT_EQ(swing->get_transform()->get_position().y, 2.0f);
    // Each step moves 0.2 units, so the bounds ask for at least three steps of the new cycle,
    // upwards for the one and downwards for the other, without fixing which frame the cycle began
    // on.
    Frame(6);
    EXPECT_GT(bob->get_transform()->get_position().y, 0.5f);
    EXPECT_LT(swing->get_transform()->get_position().y, 1.5f);
    EXPECT_TRUE(TweenOn(swing)->reversed);
    // Stops in the very frame in which the reversed cycle ends, because a frame later the swing
    // would have left 0. The limit of 40 keeps a swing that never turns from hanging the test.
    for (int frame = 0; frame < 40 && TweenOn(swing)->reversed; ++frame)
        Frame();
    EXPECT_FALSE(TweenOn(swing)->reversed);
    EXPECT_EQ(swing->get_transform()->get_position().y, 0.0f); // a reversed cycle ends at 0 exactly
    // A repeating tween stays registered after its cycles, unlike one that runs once.
    EXPECT_EQ(ObjectTween::Count(bob), 1);
}

TEST_F(TweenRunTest, RealTimeAdvancesAtTimeScaleZero)
{
    TweenObject* clockwork = Make("Clockwork");
    TweenObject* frozen = Make("Frozen");
    ObjectTween::TravelTo(clockwork, Table({{"location", Box(Vector3(1, 0, 0))}, {"duration", Box(0.2f)}, {"realtime", Box(true)}}));
    ObjectTween::TravelTo(frozen, Table({{"location", Box(Vector3(1, 0, 0))}, {"duration", Box(0.2f)}}));
    // The scale is set after both launches, so only the realtime entry separates the two tweens.
    GetTimeManagerPtr()->SetTimeScale(0.0f);
    // Five frames add 0.1 s to the fake clock, at most half of the 0.2 s duration. The bound of
    // 0.3 leaves room for a starting frame that adds no progress, while the other tween gets steps
    // of zero.
    Frame(5);
    EXPECT_GT(TweenOn(clockwork)->progress, 0.3f);
    EXPECT_EQ(TweenOn(frozen)->progress, 0.0f);
}

// --- conflicts ---

TEST_F(TweenRunTest, ConflictsBetweenTweensOfOneKindAndMode)
{
    // The first tween always travels to x = 4 and second is the target of the one launched after
    // it. expectedX is checked only when no custom tween came first.
    struct Case
    {
        const char* name;
        Vector3 second;
        bool customFirst;
        int expectedTweens;
        float expectedX;
    };
    const Case cases[] = {
        {"identical second retires itself", Vector3(4, 0, 0), false, 1, 4.0f},
        {"a different second retires the first", Vector3(-4, 0, 0), false, 1, -4.0f},
        {"an earlier custom tween stops the check", Vector3(-4, 0, 0), true, 3, 0.0f},
    };
    for (const Case& c : cases)
    {
        TweenObject* cart = Listening(c.name);
        // Launched first, this tween comes before the two travels on the object; the check for
        // conflicts ends at it, so all three stay.
        if (c.customFirst)
            ObjectTween::CustomValueTo(cart, Table({{"origin", Box(0.0f)}, {"toward", Box(1.0f)}, {"duration", Box(5.0f)},
                                                    {"onstep", Text("Stepped")}}));
        ObjectTween::TravelTo(cart, Table({{"location", Box(Vector3(4, 0, 0))}, {"duration", Box(0.5f)}}));
        // The first travel must already be running when the second starts, because the conflict is
        // settled between a starting tween and running ones.
        Frame(3);
        ObjectTween::TravelTo(cart, Table({{"location", Box(c.second)}, {"duration", Box(0.5f)}}));
        Frame(3);
        EXPECT_EQ(ObjectTween::Count(cart), c.expectedTweens) << c.name;
        if (!c.customFirst)
        {
            // Forty frames are 0.8 s, longer than the 0.5 s duration, so whichever tween survived
            // has reached its end: 4 if the first stayed, -4 if the second replaced it.
            Frame(40);
            EXPECT_NEAR(cart->get_transform()->get_position().x, c.expectedX, 1e-4f) << c.name;
        }
        // Stopping and running a frame destroys what is left, so that no tween of one case steps
        // during the next.
        ObjectTween::Stop(cart);
        Frame();
    }
}

// --- table preparations and generators ---

TEST_F(TweenRunTest, TravelFromAlongWaypointsGainsTheObjectsPointOnlyWhenNeeded)
{
    TweenObject* away = Make("Away");
    away->get_transform()->set_position(Vector3(9, 0, 0));
    // The object stands at (9,0,0), which is not the last waypoint, so its position is appended
    // and the travel ends where the object was. The launch itself moves the object to the first
    // waypoint, before any frame has run.
    ObjectTween::TravelFrom(away, Table({{"waypoints", Points({Vector3(0, 0, 0), Vector3(1, 0, 0)})}}));
    // New tables are put at the front of the registry, so entry 0 belongs to the launch just made.
    auto* grown = static_cast<Game::Vector3Array*>(ObjectTween::Registry()->get_Item(0) == nullptr ? nullptr
        : static_cast<tressel::Hashtable*>(ObjectTween::Registry()->get_Item(0))->get_Item(Text("waypoints")));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->length, 3u);
    ExpectNear3(grown->Items()[2], Vector3(9, 0, 0));
    ExpectNear3(away->get_transform()->get_position(), Vector3(0, 0, 0));

    TweenObject* home = Make("Home");
    home->get_transform()->set_position(Vector3(1, 0, 0));
    // This object already stands on the last waypoint, so adding its position would only repeat
    // that point and the array keeps its two entries.
    ObjectTween::TravelFrom(home, Table({{"waypoints", Points({Vector3(0, 0, 0), Vector3(1, 0, 0)})}}));
    auto* kept = static_cast<Game::Vector3Array*>(
        static_cast<tressel::Hashtable*>(ObjectTween::Registry()->get_Item(0))->get_Item(Text("waypoints")));
    EXPECT_EQ(kept->length, 2u);
    ExpectNear3(home->get_transform()->get_position(), Vector3(0, 0, 0));
}

TEST_F(TweenRunTest, TintFromWithoutComponentAndMagnitudeOverOpacity)
{
    TweenObject* bare = Make("Bare");
    // With no light or renderer to read a colour from, the stored tint does not keep the white
    // passed in: red and alpha are 0.
    ObjectTween::TintFrom(bare, Table({{"tint", Box(Color{1, 1, 1, 1})}}));
    auto* table = static_cast<tressel::Hashtable*>(ObjectTween::Registry()->get_Item(0));
    const Color stored = TV::Read<Color>(table, "tint");
    EXPECT_EQ(stored.a, 0.0f);
    EXPECT_EQ(stored.r, 0.0f);

    TweenObject* lamp = MakeWith("Lamp", "Light");
    // When both are given, magnitude wins: the light starts at alpha 0.25, not 0.75. The launch
    // takes magnitude out of the table and leaves the opacity entry in place.
    ObjectTween::TintFrom(lamp, Table({{"magnitude", Box(0.25f)}, {"opacity", Box(0.75f)}}));
    table = static_cast<tressel::Hashtable*>(ObjectTween::Registry()->get_Item(0));
    EXPECT_FALSE(TV::Has(table, "magnitude"));
    EXPECT_TRUE(TV::Has(table, "opacity"));
    EXPECT_EQ(lamp->GetComponent<MovraEngine::Light>()->get_color().a, 0.25f);
}

TEST_F(TweenRunTest, TintToReachesATwoLevelTreeChildrenFirst)
{
    TweenObject* root = Make("Root");
    for (int i = 0; i < 2; ++i)
    {
        TweenObject* child = MakeChild(root, "Child", nullptr);
        MakeChild(child, "Grandchild", nullptr);
    }
    // Two children with one grandchild each and the root give 1 + 2 + 2 = 5 tables. The
    // descendants are launched before the root, so the root's table ends up at the front.
    ObjectTween::TintTo(root, Color{1, 0, 0, 1}, 1.0f);
    tressel::ArrayList* tables = ObjectTween::Registry();
    ASSERT_EQ(tables->get_Count(), 5);
    // Newest first: the root's own table, then the four descendants' copies.
    EXPECT_FALSE(TV::Has(static_cast<tressel::Hashtable*>(tables->get_Item(0)), "childcopy"));
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(TV::Has(static_cast<tressel::Hashtable*>(tables->get_Item(i)), "childcopy")) << i;
}

TEST_F(TweenRunTest, FaceFromOnYAxisAndIntegerOrigin)
{
    TweenObject* head = Make("Head");
    head->get_transform()->set_eulerAngles(Vector3(20, 0, 0));
    // From the origin the target lies 5 along x and 3 up. Facing it fully would also change the
    // pitch, but the single axis keeps x at 20 and turns only y, to 90 degrees.
    ObjectTween::FaceFrom(head, Table({{"facetarget", Box(Vector3(5, 3, 0))}, {"singleaxis", Text("yaxis")}}));
    const Vector3 angles = head->get_transform()->get_eulerAngles();
    EXPECT_NEAR(angles.x, 20.0f, 1e-3f);
    EXPECT_NEAR(angles.y, 90.0f, 1e-3f);
    EXPECT_NEAR(angles.z, 0.0f, 1e-3f);

    TweenObject* counter = Listening("Counter");
    // An integer origin with a double toward must still be taken as one scalar tween; the mode
    // text is checked by its length.
    ObjectTween::CustomValueTo(counter, Table({{"origin", Box(3)}, {"toward", Box(7.5)}, {"onstep", Text("Stepped")}}));
    EXPECT_EQ(TweenOn(counter)->mode->length, 6); // "scalar"
}

TEST_F(TweenRunTest, GeneratorsFillTheirSlots)
{
    TweenObject* cart = Make("Cart");
    cart->get_transform()->set_position(Vector3(5, 0, 0));
    // The current position (5,0,0) is put before the two waypoints, and the two outer controls
    // make five points. The launch below turns this off with startfromcurrent and gets four.
    ObjectTween::TravelTo(cart, Table({{"waypoints", Points({Vector3(0, 0, 0), Vector3(1, 0, 0)})}}));
    TweenObject* stay = Make("Stay");
    ObjectTween::TravelTo(stay, Table({{"waypoints", Points({Vector3(0, 0, 0), Vector3(1, 0, 0)})},
                                       {"startfromcurrent", Box(false)}}));
    TweenObject* dial = Make("Dial");
    dial->get_transform()->set_eulerAngles(Vector3(0, 10, 0));
    // From 10 to 350 degrees the short way is 20 degrees back, so the end is stored as -10 rather
    // than 350.
    ObjectTween::TurnTo(dial, Vector3(0, 350, 0), 1.0f);
    TweenObject* wheel = Make("Wheel");
    // TurnBy counts in whole turns and TurnAdd in degrees: the same 0.5 is a turn of 180 degrees
    // here and of half a degree for the knob.
    ObjectTween::TurnBy(wheel, Table({{"yaxis", Box(0.5f)}}));
    TweenObject* knob = Make("Knob");
    ObjectTween::TurnAdd(knob, Table({{"yaxis", Box(0.5f)}}));
    TweenObject* grow = Make("Grow");
    // From a scale of 1, SizeBy multiplies and ends at 1 * 2 = 2, while SizeAdd below adds and
    // ends at 1 + 2 = 3.
    ObjectTween::SizeBy(grow, Vector3(2, 2, 2), 1.0f);
    TweenObject* widen = Make("Widen");
    ObjectTween::SizeAdd(widen, Vector3(2, 2, 2), 1.0f);
    // Starting the tweens is what fills points3, with the start in entry 0 and the end in entry 1
    // for tweens that are not on a path.
    Frame();
    EXPECT_EQ(TweenOn(cart)->points3->length, 5u);
    EXPECT_EQ(TweenOn(stay)->points3->length, 4u);
    EXPECT_NEAR(TweenOn(dial)->points3->Items()[1].y, -10.0f, 1e-3f);
    EXPECT_NEAR(TweenOn(wheel)->points3->Items()[1].y - TweenOn(wheel)->points3->Items()[0].y, 180.0f, 1e-3f);
    EXPECT_NEAR(TweenOn(knob)->points3->Items()[1].y - TweenOn(knob)->points3->Items()[0].y, 0.5f, 1e-4f);
    ExpectNear3(TweenOn(grow)->points3->Items()[1], Vector3(2, 2, 2));
    ExpectNear3(TweenOn(widen)->points3->Items()[1], Vector3(3, 3, 3));
}

TEST_F(TweenRunTest, ThreeMaterialsAreThreeRowsAndMagnitudeSetsEveryAlpha)
{
    TweenObject* sign = MakeRendered("Sign");
    auto* renderer = sign->GetComponent<MovraEngine::Renderer>();
    tressel::ArrayOf<MovraEngine::Material*>* one = renderer->get_materials();
    auto* three = tressel::NewArrayOf<MovraEngine::Material*>(tressel::ClassOf<MovraEngine::Material>(), 3);
    // All three slots hold the same material, so the three rows checked below show that the table
    // has one row per slot and not one per distinct material.
    for (int i = 0; i < 3; ++i)
        three->Items()[i] = one->Items()[0];
    renderer->set_materials(three);
    ObjectTween::TintTo(sign, Table({{"magnitude", Box(0.5f)}, {"opacity", Box(0.9f)}}));
    Frame();
    ObjectTween* tween = TweenOn(sign);
    ASSERT_EQ(tween->colorTable->length, 3u);
    // Column 1 of a row is its end colour. Its alpha comes from magnitude in every row, although
    // the table also gives an opacity of 0.9.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(tween->colorTable->Items()[r]->Items()[1].a, 0.5f) << r;
}

TEST_F(TweenRunTest, RecoilAndJitterShapes)
{
    EXPECT_NEAR(ObjectTween::RecoilCurve(1.0f, 0.05f), 0.612f, 1e-3f);
    // The curve is exactly 0 at both ends whatever its amplitude, so a recoiling object returns to
    // where it began.
    EXPECT_EQ(ObjectTween::RecoilCurve(3.0f, 0.0f), 0.0f);
    EXPECT_EQ(ObjectTween::RecoilCurve(3.0f, 1.0f), 0.0f);

    TweenObject* drum = Make("Drum");
    // The easecurve given here is replaced: a recoil uses its own curve, and the table is changed
    // to say so at the launch.
    ObjectTween::RecoilSize(drum, Table({{"magnitude", Box(Vector3(0, 1, 0))}, {"duration", Box(0.2f)}, {"easecurve", Box(3)}}));
    auto* table = static_cast<tressel::Hashtable*>(ObjectTween::Registry()->get_Item(0));
    EXPECT_EQ(TV::Read<Game::EaseCurve>(table, "easecurve"), Game::EaseCurve::Recoil);
    TweenObject* barrel = Make("Barrel");
    ObjectTween::JitterSize(barrel, Vector3(0.3f, 0.3f, 0.3f), 0.2f);
    // One starting frame and ten steps cover the 0.2 s. In each of them the scale may leave 1 by
    // at most the magnitude of 0.3, apart from float rounding.
    for (int frame = 0; frame < 11; ++frame)
    {
        Frame();
        const Vector3 scale = barrel->get_transform()->get_localScale();
        EXPECT_LE(std::fabs(scale.x - 1.0f), 0.3f + 1e-5f);
    }
    // Two more frames cover the finish. The tolerance of 0 asks both objects to be back at their
    // first scale without any remainder.
    Frame(2);
    ExpectNear3(drum->get_transform()->get_localScale(), Vector3(1, 1, 1), 0.0f);
    ExpectNear3(barrel->get_transform()->get_localScale(), Vector3(1, 1, 1), 0.0f);
}

// --- settings, physics, enabling ---

TEST_F(TweenRunTest, EaseCurveNamesAndFallbacks)
{
    struct Case
    {
        tressel::Object* easecurve;
        const char* kind;
        Game::EaseCurve expected;
        bool warns;
    };
    TweenObject* target = Make("Target");
    // Names are matched without regard to case. An unknown name, a number outside the enum, or
    // Recoil chosen for a size tween falls back to ExponentialOut with a warning, so each tween
    // still gets a usable curve function.
    const Case cases[] = {
        {Text("exponentialOUT"), "size", Game::EaseCurve::ExponentialOut, false},
        {Text("NoSuchCurve"), "size", Game::EaseCurve::ExponentialOut, true},
        {TV::Boxed(Game::EaseCurve::CubicInOut), "size", Game::EaseCurve::CubicInOut, false},
        {TV::Boxed(Game::EaseCurve::Recoil), "size", Game::EaseCurve::ExponentialOut, true},
        {TV::Boxed(static_cast<Game::EaseCurve>(40)), "jitter", Game::EaseCurve::ExponentialOut, true},
    };
    for (const Case& c : cases)
    {
        // Cleared for every case, so a warning from an earlier case cannot be counted for this
        // one.
        ClearConsole();
        if (std::string(c.kind) == "size")
            ObjectTween::SizeTo(target, Table({{"size", Box(Vector3(2, 2, 2))}, {"easecurve", c.easecurve}}));
        else
            ObjectTween::JitterSize(target, Table({{"magnitude", Box(Vector3(1, 1, 1))}, {"easecurve", c.easecurve}}));
        // No frame runs in this loop and the tweens pile up on one target, so the newest has to be
        // taken from the end.
        ObjectTween* tween = TweenOn(target, static_cast<int>(target->GetComponents<ObjectTween>()->length) - 1);
        EXPECT_EQ(tween->easeCurve, c.expected);
        EXPECT_NE(tween->easeFn, nullptr);
        EXPECT_EQ(CountConsole("easecurve") > 0, c.warns);
    }
    // A launch that names no repeat mode runs once even when this default says Restart. The
    // default is static, so it is put back below, or later tests would start with it.
    Game::TweenDefaults::repeatMode = static_cast<int32_t>(Game::RepeatMode::Restart);
    ObjectTween::SizeTo(target, Vector3(1, 1, 1), 1.0f);
    EXPECT_EQ(TweenOn(target, static_cast<int>(target->GetComponents<ObjectTween>()->length) - 1)->repeatMode,
              Game::RepeatMode::Once);
    Game::TweenDefaults::repeatMode = 0;
}

TEST_F(TweenRunTest, PhysicsDrivenTweensStepOnlyInFixedUpdate)
{
    TweenObject* body = Make("Body");
    ObjectTween::SizeTo(body, Table({{"size", Box(Vector3(2, 2, 2))}, {"duration", Box(1.0f)}}));
    ObjectTween* tween = TweenOn(body);
    // No frame has started this tween, so the test sets the flags and builds the targets by hand.
    // That leaves a running tween whose progress is still 0.
    tween->drivenByPhysics = true;
    tween->isRunning = true;
    tween->BuildTargets();
    // Update must leave a physics-driven tween alone; stepping in both callbacks would move it
    // twice per frame.
    tween->Update();
    EXPECT_EQ(tween->progress, 0.0f);
    // Frame normally fills this in. One step of 0.02 s in a duration of 1 s gives a progress of
    // 0.02.
    Record().deltaTime = kFrame;
    tween->FixedUpdate();
    EXPECT_NEAR(tween->progress, kFrame, 1e-6f);
}

TEST_F(TweenRunTest, OnEnableOnlyContinuesPausedTweens)
{
    TweenObject* target = Make("Target");
    ObjectTween::SizeTo(target, Vector3(2, 2, 2), 1.0f);
    ObjectTween* tween = TweenOn(target);
    // Being enabled without having been paused, as happens when the component is first added, must
    // not mark the tween for resuming.
    tween->OnEnable();
    EXPECT_FALSE(tween->resumeAfterDelay);
    // Here the flag is set by hand, without a delay being interrupted, so enabling clears the
    // pause and leaves nothing to wait for.
    tween->isPaused = true;
    tween->OnEnable();
    EXPECT_FALSE(tween->isPaused);
    EXPECT_FALSE(tween->resumeAfterDelay);
}

TEST_F(TweenRunTest, IdentitiesHaveFifteenCharacters)
{
    // Twenty identities give 300 characters to check. Whether they differ from each other is not
    // tested.
    for (int i = 0; i < 20; ++i)
    {
        tressel::String* uid = ObjectTween::MakeUid();
        ASSERT_EQ(uid->length, 15);
        for (int k = 0; k < uid->length; ++k)
            EXPECT_TRUE(std::isalnum(static_cast<int>(uid->Chars()[k])));
    }
}

// --- control ---

TEST_F(TweenRunTest, PauseDuringTheDelayKeepsWhatIsLeft)
{
    TweenObject* late = Make("Late");
    ObjectTween::TravelTo(late, Table({{"location", Box(Vector3(1, 0, 0))}, {"startdelay", Box(5.0f)}, {"duration", Box(0.5f)}}));
    // 100 frames use up 2 s of the 5 s delay. Pausing then writes the remaining 3 s back into
    // startDelay, within two frames.
    Frame(2 * kFramesPerSecond);
    ObjectTween::Pause(late);
    ObjectTween* tween = TweenOn(late);
    EXPECT_NEAR(tween->startDelay, 3.0f, 2.0f * kFrame);
    // Ten seconds are longer than the delay that is left, so a wait that went on during the pause
    // would have started the tween here.
    Frame(10 * kFramesPerSecond);
    EXPECT_FALSE(tween->isRunning);
    ObjectTween::Resume(late);
    // About 2.9 s after resuming, the 3 s are not yet over; the next 0.2 s carry the wait past its
    // end.
    Frame(static_cast<int>(2.9f * kFramesPerSecond));
    EXPECT_FALSE(tween->isRunning);
    Frame(static_cast<int>(0.2f * kFramesPerSecond));
    EXPECT_TRUE(tween->isRunning);
}

TEST_F(TweenRunTest, PauseAndResumeKeepProgress)
{
    TweenObject* cart = Make("Cart");
    ObjectTween::TravelTo(cart, Vector3(1, 0, 0), 1.0f);
    Frame(11);
    ObjectTween::PauseAll();
    const float progress = TweenOn(cart)->progress;
    // Progress has to stand still exactly during these frames, and after resuming it grows by one
    // step only, with no catching up for the 30 frames missed.
    Frame(30);
    EXPECT_EQ(TweenOn(cart)->progress, progress);
    ObjectTween::ResumeAll();
    Frame();
    EXPECT_NEAR(TweenOn(cart)->progress, progress + kFrame, 1e-5f);
}

TEST_F(TweenRunTest, StopAllByPrefixAndResumeWithChildren)
{
    TweenObject* cart = Make("Cart");
    ObjectTween::TravelTo(cart, Vector3(1, 0, 0), 5.0f);
    ObjectTween::SizeBy(cart, Vector3(2, 2, 2), 5.0f);
    TweenObject* other = Make("Other");
    ObjectTween::SizeTo(other, Vector3(2, 2, 2), 5.0f);
    // The text is compared with the start of the kind followed by the mode, without regard to
    // case. "SIZE" matches both size tweens, while "sizerelative" matches only the one from
    // SizeBy.
    EXPECT_EQ(ObjectTween::CountAll(Text("SIZE")), 2);
    EXPECT_EQ(ObjectTween::CountAll(Text("sizerelative")), 1);
    // Longer than any kind and mode: matches nothing, and the walk goes on.
    EXPECT_EQ(ObjectTween::CountAll(Text("travelTowardAndMore")), 0);
    ObjectTween::StopAll(Text("travelTowardAndMore"));
    EXPECT_EQ(ObjectTween::CountAll(), 3);
    ObjectTween::StopAll(Text("size"));
    // Stopping takes the tables out of the registry at once, but the components go at the end of a
    // frame, so the count on the cart is read after one.
    EXPECT_EQ(ObjectTween::CountAll(), 1);
    EXPECT_EQ(ObjectTween::CountAll(Text("travel")), 1);
    Frame();
    EXPECT_EQ(ObjectTween::Count(cart), 1);

    TweenObject* parent = Make("Parent");
    TweenObject* child = MakeChild(parent, "Child", nullptr);
    ObjectTween::SizeTo(child, Vector3(2, 2, 2), 5.0f);
    // Pausing disables the component, and resuming the parent enables it again only because the
    // second argument includes the children.
    ObjectTween::Pause(child);
    EXPECT_FALSE(TweenOn(child)->get_enabled());
    ObjectTween::Resume(parent, true);
    EXPECT_TRUE(TweenOn(child)->get_enabled());
    // The cart's travel was the only tween left on it, so what remains is the child's.
    ObjectTween::Stop(cart);
    EXPECT_EQ(ObjectTween::CountAll(), 1);
    ObjectTween::StopAll();
    EXPECT_EQ(ObjectTween::CountAll(), 0);
}

// A null kind prefix is an error only once a tween is tested against it.
TEST_F(TweenRunTest, ANullKindPrefixRaisesAtTheFirstTweenTested)
{
    const char* kNull = "System.NullReferenceException";
    TweenObject* bare = Make("Bare");
    // With no tweens on the object or in the registry the prefix is never compared, so none of
    // these calls raises.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::Resume(bare, nullptr); }), "");
    EXPECT_EQ(RaisedClass([&] { ObjectTween::Pause(bare, nullptr); }), "");
    EXPECT_EQ(RaisedClass([&] { ObjectTween::Stop(bare, nullptr, true); }), "");
    EXPECT_EQ(RaisedClass([&] { EXPECT_EQ(ObjectTween::Count(bare, nullptr), 0); }), "");
    EXPECT_EQ(RaisedClass([] { ObjectTween::StopAll(nullptr); }), "");

    TweenObject* cart = Make("Cart");
    ObjectTween::TravelTo(cart, Vector3(1, 0, 0), 5.0f);
    EXPECT_EQ(RaisedClass([&] { ObjectTween::Count(cart, nullptr); }), kNull);
    EXPECT_EQ(RaisedClass([&] { ObjectTween::Pause(cart, nullptr); }), kNull);
    // The comparison fails before anything is changed: the tween is still enabled, and the failed
    // StopAll below leaves its table registered.
    EXPECT_TRUE(TweenOn(cart)->get_enabled());
    EXPECT_EQ(RaisedClass([] { ObjectTween::CountAll(nullptr); }), kNull);
    EXPECT_EQ(RaisedClass([] { ObjectTween::StopAll(nullptr); }), kNull);
    EXPECT_EQ(ObjectTween::CountAll(), 1);
}

// --- mended faults ---

TEST_F(TweenRunTest, RefusedTweensRetireAtOnce)
{
    TweenObject* listener = Listening("Listener");
    // Each of these four launches is refused for its own reason: a path of one point, a pace of
    // zero, a face without a target and a callback name that is not text.
    ObjectTween::TravelTo(listener, Table({{"waypoints", Points({Vector3(1, 0, 0)})}}));
    ObjectTween::SizeTo(Make("Paced"), Table({{"size", Box(Vector3(2, 2, 2))}, {"pace", Box(0.0f)}}));
    ObjectTween::FaceTo(Make("Blind"), Table({{"duration", Box(1.0f)}}));
    ObjectTween::SizeTo(Make("Named"), Table({{"size", Box(Vector3(2, 2, 2))}, {"onbegin", Box(4.0f)}}));
    // A launch only registers the tween. The refusal comes when it starts, so all four tables are
    // present until a frame has run.
    EXPECT_EQ(ObjectTween::CountAll(), 4);
    Frame(2);
    EXPECT_EQ(ObjectTween::CountAll(), 0);
    EXPECT_EQ(ObjectTween::Count(listener), 0);
    // Every reason is logged once, so a refused tween must not start or complain again in the
    // second frame.
    EXPECT_EQ(CountConsole(Game::kOneWaypoint), 1);
    EXPECT_EQ(CountConsole(Game::kPaceNotPositive), 1);
    EXPECT_EQ(CountConsole(Game::kFaceNoTarget), 1);
    EXPECT_EQ(CountConsole(Game::kCallbackNotText), 1);
}

// A retired tween still completes its start: destroying it disables it at once, so it never
// steps and the object is moved only by the tweens that stay.
TEST_F(TweenRunTest, ARetiredTweenCompletesItsStartButNeverMovesItsObject)
{
    TweenObject* blind = Make("Blind");
    ObjectTween::FaceTo(blind, Table({{"duration", Box(1.0f)}}));
    ObjectTween* face = TweenOn(blind);
    ASSERT_NE(face, nullptr);
    // Started by hand, because a whole frame would also destroy the tween before its state could
    // be read.
    face->BeginRun();
    EXPECT_EQ(CountConsole(Game::kFaceNoTarget), 1);
    EXPECT_NE(face->applyFn, nullptr) << "generation completed with end = start";
    // Retiring does not clear this flag; the tween stays still because its component is disabled,
    // not because it counts as stopped.
    EXPECT_TRUE(face->isRunning);
    Frame();
    EXPECT_EQ(ObjectTween::Count(blind), 0);

    TweenObject* twice = Make("Twice");
    // Both launches have the same table, so the second finds an equal tween already there and
    // retires. If both had stayed, the object would end near 6 instead of 3.
    for (int i = 0; i < 2; ++i)
        ObjectTween::TravelBy(twice, Table({{"magnitude", Box(Vector3(3, 0, 0))}, {"duration", Box(0.5f)},
                                            {"easecurve", Text("linear")}}));
    TweenObject* lone = Make("Lone");
    ObjectTween::TravelTo(lone, Table({{"waypoints", Points({Vector3(5, 0, 0)})}, {"duration", Box(0.5f)}}));
    Frame();
    EXPECT_EQ(ObjectTween::Count(twice), 1) << "the identical second tween retired itself";
    // The duration takes 25 steps, so 40 frames leave time to finish.
    Frame(40);
    // One frame's step is 0.12: the steps add up to the magnitude within float rounding.
    EXPECT_NEAR(twice->get_transform()->get_position().x, 3.0f, 0.01f) << "moved by one magnitude, not more";
    EXPECT_EQ(lone->get_transform()->get_position(), Vector3(0, 0, 0)) << "a refused path moves nothing";
}

// A refused start logs and retires; a face without a target and a path of one point then
// finish their targets, while a sound without a source fails and never runs.
TEST_F(TweenRunTest, RefusedStartsFinishOrFailAsTheirKindSays)
{
    // An empty raised means that BeginRun completes. check then looks at the state it left behind,
    // before the frame that destroys the tween.
    struct Case
    {
        const char* name;
        void (*launch)(TweenObject*);
        const char* logged;
        const char* raised;
        void (*check)(ObjectTween*);
    };
    const Case cases[] = {
        {"face without target",
         [](TweenObject* o) { ObjectTween::FaceTo(o, Table({{"duration", Box(1.0f)}, {"pace", Box(2.0f)}})); },
         Game::kFaceNoTarget, "",
         [](ObjectTween* t) {
             // ASSERT macros return from the enclosing function, here only the lambda, so the rest
             // of the loop body still runs after a failure.
             ASSERT_NE(t->points3, nullptr);
             ExpectNear3(t->points3->Items()[1], t->points3->Items()[0]);
             ExpectNear3(t->points3->Items()[0], Vector3(0, 30, 0));
             // Pace replaces the duration of 1 s with distance / pace, here 0 / 2.
             EXPECT_EQ(t->duration, 0.0f) << "pace applied to a zero turn";
         }},
        {"one waypoint",
         [](TweenObject* o) {
             ObjectTween::TravelTo(o, Table({{"waypoints", Points({Vector3(3, 0, 0)})}, {"pace", Box(1.0f)}}));
         },
         Game::kOneWaypoint, "",
         [](ObjectTween* t) {
             ASSERT_NE(t->points3, nullptr);
             // The current position, the single waypoint and the two mirrored ends give x = -3, 0,
             // 3 and 6. At a pace of 1 these 9 units take 9 s, although the waypoint is only 3
             // away.
             ASSERT_EQ(t->points3->length, 4u);
             ExpectNear3(t->points3->Items()[1], Vector3(0, 0, 0));
             ExpectNear3(t->points3->Items()[2], Vector3(3, 0, 0));
             EXPECT_NE(t->splinePath, nullptr);
             // The path runs evenly from -3 to 6: its extension points count as waypoints.
             EXPECT_NEAR(t->duration, 9.0f, 1e-3f);
         }},
        {"sound without source", [](TweenObject* o) { ObjectTween::SoundTo(o, 0.5f, 1.0f, 1.0f); },
         Game::kSoundNoSource, "System.NullReferenceException", [](ObjectTween*) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearConsole();
        TweenObject* target = Make(c.name);
        // A turned object makes the face case meaningful: its start must be this rotation and not
        // zero. The other kinds do not depend on it.
        target->get_transform()->set_eulerAngles(Vector3(0, 30, 0));
        c.launch(target);
        ObjectTween* tween = TweenOn(target);
        ASSERT_NE(tween, nullptr);
        const bool fails = *c.raised != '\0';
        // Called directly so that an exception reaches the test and the tween can be read before
        // it is destroyed.
        EXPECT_EQ(RaisedClass([&] { tween->BeginRun(); }), c.raised);
        EXPECT_EQ(CountConsole(c.logged), 1);
        EXPECT_EQ(tween->isRunning, !fails);
        EXPECT_EQ(tween->applyFn == nullptr, fails);
        c.check(tween);
        Frame();
        EXPECT_EQ(ObjectTween::Count(target), 0) << "retired";
    }
}

TEST_F(TweenRunTest, CallbacksGoToTheirOwnerWithTheirData)
{
    TweenObject* listener = Listening("Listener");
    TweenObject* mover = Make("Mover");
    // The mover has no listener of its own, so a message can only arrive through the owner
    // entries. onbegin has no data and calls a method without parameters; onfinish passes its
    // boxed 7 on.
    ObjectTween::TravelTo(mover, Table({{"location", Box(Vector3(1, 0, 0))}, {"duration", Box(0.05f)},
                                        {"onbegin", Text("Began")}, {"onbeginowner", listener},
                                        {"onfinish", Text("FinishedWith")}, {"onfinishowner", listener},
                                        {"onfinishdata", Box(7.0f)}}));
    // 0.05 s are at most three steps, so six frames cover the start and the finish.
    Frame(6);
    ASSERT_EQ(g_Heard.size(), 2u) << ::testing::PrintToString(g_Heard) << ::testing::PrintToString(Console());
    EXPECT_EQ(g_Heard[0], "began");
    EXPECT_EQ(g_Heard[1], "finished 7.000000");
}

// --- sound ---

TEST_F(TweenRunTest, OneShotsTakeTheirDurationFromClipAndPitch)
{
    // The null output lets the audio manager run without a sound device, which the test machine
    // may not have.
    AudioKit::SystemSettings settings;
    settings.outputRate = 8000;
    settings.outputChannels = 1;
    settings.output = AudioKit::OutputKind::Null;
    GetAudioManager().Init(settings);
    // 3 * 8000 samples at 8000 per second last 3 s. Played at a pitch of 2 they take 1.5 s, which
    // the tween must use as its duration.
    AudioClip* native = AudioClip::Create("ThreeSeconds", 3 * 8000, 1, 8000, false, false);
    // The table takes scripting objects, so the native clip is passed through its wrapper.
    auto* clip = static_cast<MovraEngine::Object*>(GetScriptingWrapper(native));
    ASSERT_NE(clip, nullptr);
    TweenObject* speaker = Make("Speaker");
    ObjectTween::OneShotSound(speaker, Table({{"soundclip", clip}, {"soundpitch", Box(2.0f)}}));
    Frame();
    ObjectTween* tween = TweenOn(speaker);
    ASSERT_NE(tween, nullptr);
    EXPECT_NEAR(tween->duration, 1.5f, 1e-4f);
    EXPECT_TRUE(tween->isRunning);
    ASSERT_NE(tween->audioSource, nullptr); // a source was added for it
    // The tween holds the scripting side of the source. The native one is looked up by instance ID
    // to read its play-on-awake setting.
    auto* added = dynamic_cast<AudioSource*>(FindObjectByInstanceId(tween->audioSource->GetInstanceID()));
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->GetPlayOnAwake()) << "turning the object off and on must not replay the clip";

    // A sound tween on an object without a source is refused and retired.
    ObjectTween::SoundTo(Make("Mute"), 0.5f, 1.0f, 1.0f);
    Frame(2);
    EXPECT_EQ(CountConsole(Game::kSoundNoSource), 1);
    // The tween is stopped and its frame run before the clip is destroyed and the audio manager
    // shut down, so nothing still plays the clip when it goes.
    ObjectTween::Stop(speaker);
    Frame();
    DestroyNow(clip);
    GetAudioManager().Shutdown();
}
