// The real-time clock (capped steps, capture stepping, replacement when destroyed) and
// property references and bindings.
#include <string>

#include "game/ui-toolkit/PropertyBinding.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using XUI::PropertyBinding;
using XUI::PropertyReference;
using XUI::UIRealTimeClock;

namespace
{
// Exercises a self-creating real-time clock, then value conversion and the property references and
// bindings that move values between components. The clock tests work on engine-wide state: the
// static clock instance, the capture rate and the time scale. A read of the clock makes the
// instance when no live one exists, and Update moves it on, so the order of reads, settings and
// updates matters in those tests. The later tests go from single conversions to references that
// name a property by text, and then to a binding driven by hand through its frame methods.
class ClockBindingTest : public ToolkitTest
{
protected:
    // Capture rate and time scale outlive a test, so they go back to 0 and 1 here; left at 30 and
    // 0 they would change how time steps in whatever test runs next.
    void TearDown() override
    {
        MovraEngine::Time::set_captureFramerate(0);
        MovraEngine::Time::set_timeScale(1.0f);
        ToolkitTest::TearDown();
    }
};

tressel::Object* BoxInt(int32_t v) { return tressel::Box(tressel::ClassOf<int32_t>(), &v); }
tressel::Object* BoxFloat(float v) { return tressel::Box(tressel::ClassOf<float>(), &v); }
} // namespace

TEST_F(ClockBindingTest, TheClockCreatesItselfAndStepsPerUpdate)
{
    // This read must come before the instance is fetched, because reading the time is what makes
    // sure a clock exists.
    const float first = UIRealTimeClock::get_time();
    UIRealTimeClock* clock = UIRealTimeClock::instance;
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(clock));
    EXPECT_EQ(tressel::StringToUtf8(clock->get_gameObject()->get_name()), UIRealTimeClock::kObjectName);
    // The clock's time is a stored value that only moves on an update, so a second read can be
    // compared exactly.
    EXPECT_EQ(UIRealTimeClock::get_time(), first);
    EXPECT_EQ(UIRealTimeClock::instance, clock);

    // A long pause counts as one second.
    clock->time -= 5.0f;
    // With its stored time moved back by 5 the clock is about five seconds behind, yet the step
    // comes out as 1.0 and not 5.
    clock->Update();
    EXPECT_EQ(UIRealTimeClock::get_deltaTime(), 1.0f);

    // At time scale 0 with a capture rate, each frame steps by exactly 1/N.
    MovraEngine::Time::set_timeScale(0.0f);
    MovraEngine::Time::set_captureFramerate(30);
    const float before = UIRealTimeClock::get_time();
    // Two updates at 30 frames per second advance the clock by 2/30, about 0.0667, although the
    // time scale is 0. The tolerance allows for float rounding in the sum.
    clock->Update();
    clock->Update();
    EXPECT_NEAR(UIRealTimeClock::get_deltaTime(), 1.0f / 30.0f, 1e-5f);
    EXPECT_NEAR(UIRealTimeClock::get_time() - before, 2.0f / 30.0f, 1e-5f);

    MovraEngine::Object::DestroyImmediate(clock->get_gameObject());
    // The old clock is gone, so this read has to make another one. The old pointer is used below
    // only to compare addresses.
    UIRealTimeClock::get_time();
    EXPECT_TRUE(MovraEngine::Object::op_Implicit(UIRealTimeClock::instance));
    EXPECT_NE(UIRealTimeClock::instance, clock);
    // The replacement is destroyed as well, so this test leaves no live clock behind.
    MovraEngine::Object::DestroyImmediate(UIRealTimeClock::instance->get_gameObject());
}

TEST_F(ClockBindingTest, UnderACaptureRateTheClockStartsFromTheSteppedTimeNotTheWallTime)
{
    // Timers compare sums of 1/N steps; started from the wall time those sums round differently
    // from run to run and a timer due on a frame boundary fires a frame early or late.
    if (MovraEngine::Object::op_Implicit(UIRealTimeClock::instance))
        MovraEngine::Object::DestroyImmediate(UIRealTimeClock::instance->get_gameObject());
    // The rate has to be set before the first read, since that read creates the clock and fixes
    // its starting time.
    MovraEngine::Time::set_captureFramerate(30);
    const float start = UIRealTimeClock::get_time();
    EXPECT_EQ(start, MovraEngine::Time::get_unscaledTime());
    EXPECT_NE(start, MovraEngine::Time::get_realtimeSinceStartup());
    MovraEngine::Object::DestroyImmediate(UIRealTimeClock::instance->get_gameObject());
}

TEST_F(ClockBindingTest, ConversionsBetweenTextsIntegersAndFloats)
{
    tressel::Class* text = tressel::ClassOf<tressel::String>();
    tressel::Class* integer = tressel::ClassOf<int32_t>();
    tressel::Class* single = tressel::ClassOf<float>();
    const struct
    {
        const char* in;
        bool ok;
        int32_t value;
    } ints[] = {{"42", true, 42},  {" -7 ", true, -7},       {"4.2", false, 0},
                {"", false, 0},    {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
                {"12ab", false, 0}};
    // Blanks around a number are accepted; a fraction, an empty text and trailing letters are not.
    // 2147483648 is one above the largest 32-bit integer and fails, while -2147483648 just fits.
    for (const auto& c : ints)
    {
        tressel::Object* value = tressel::NewString(c.in);
        // Convert replaces the object in the variable passed to it, which is why the result is
        // unboxed from the same variable that held the text.
        EXPECT_EQ(PropertyReference::Convert(value, text, integer), c.ok) << c.in;
        if (c.ok)
        {
            EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(value)), c.value) << c.in;
        }
    }
    const struct
    {
        float in;
        int32_t out;
    } rounded[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {7.2f, 7}};
    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2.
    for (const auto& c : rounded)
    {
        tressel::Object* value = BoxFloat(c.in);
        ASSERT_TRUE(PropertyReference::Convert(value, integer));
        EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(value)), c.out) << c.in;
    }
    // 1e20 lies far outside the 32-bit range, so the conversion is refused.
    tressel::Object* huge = BoxFloat(1e20f);
    EXPECT_FALSE(PropertyReference::Convert(huge, integer));

    tressel::Object* absent = nullptr;
    // With a declared source type, null becomes the fixed null text when text is wanted, but null
    // text does not become an integer.
    EXPECT_TRUE(PropertyReference::Convert(absent, single, text));
    EXPECT_EQ(tressel::StringToUtf8(static_cast<tressel::String*>(absent)), XUI::kPropertyNullText);
    absent = nullptr;
    EXPECT_FALSE(PropertyReference::Convert(absent, text, integer));
    // Without a value the target type stands for the source type.
    EXPECT_TRUE(PropertyReference::Convert(absent, integer));
    tressel::Object* number = BoxInt(12);
    EXPECT_TRUE(PropertyReference::Convert(number, text));
    EXPECT_EQ(tressel::StringToUtf8(static_cast<tressel::String*>(number)), "12");
    tressel::Object* floatText = tressel::NewString("1.5");
    EXPECT_TRUE(PropertyReference::Convert(floatText, single));
    EXPECT_EQ(*static_cast<float*>(tressel::Unbox(floatText)), 1.5f);
    // Integers are not widened: a boxed 3 is refused as a float, although floats are accepted as
    // integers above.
    tressel::Object* notFloat = BoxInt(3);
    EXPECT_FALSE(PropertyReference::Convert(notFloat, single));
    // Given two classes and no value, Convert answers whether the one type can go to the other.
    EXPECT_TRUE(PropertyReference::Convert(integer, integer));
    EXPECT_FALSE(PropertyReference::Convert(integer, single));
}

TEST_F(ClockBindingTest, ReferencesAndABindingThatReportsEveryReadAndWrite)
{
    MovraEngine::GameObject* holder = ToolkitTests::MakeObject("Bound");
    PropertyBinding* binding = holder->AddComponent<PropertyBinding>();
    ASSERT_NE(binding, nullptr);
    MovraEngine::Transform* transform = holder->get_transform();
    PropertyReference* from = PropertyReference::New(transform, tressel::NewString("position"));
    PropertyReference* to = PropertyReference::New(transform, tressel::NewString("localScale"));
    EXPECT_EQ(tressel::StringToUtf8(from->ToString()), "Transform.position");
    EXPECT_EQ(PropertyReference::Describe(nullptr, nullptr), nullptr);
    // A destroyed component counts as none.
    PropertyBinding* gone = ToolkitTests::MakeObject("Gone")->AddComponent<PropertyBinding>();
    MovraEngine::Object::DestroyImmediate(gone);
    EXPECT_EQ(PropertyReference::Describe(gone, tressel::NewString("update")), nullptr);
    EXPECT_TRUE(from->IsValid());
    EXPECT_TRUE(from->IsEnabled());
    // Equality goes by component and property name, so a separately made reference to the same
    // property is equal.
    EXPECT_TRUE(PropertyReference::New(transform, tressel::NewString("position"))->Equals(from));
    EXPECT_FALSE(from->Equals(to));
    EXPECT_FALSE(from->Equals(nullptr));
    // An empty reference equals null, while one that is set, as above, does not.
    EXPECT_TRUE(PropertyReference::New()->Equals(nullptr));
    // Unequal references share one hash code, so the hash cannot tell them apart; Equals has to
    // decide.
    EXPECT_EQ(from->GetHashCode(), to->GetHashCode());
    PropertyReference* rebound = PropertyReference::New();
    rebound->Bind(transform, tressel::NewString("position"));
    EXPECT_TRUE(rebound->Equals(from));
    rebound->Clear();
    EXPECT_FALSE(rebound->IsValid());
    EXPECT_FALSE(rebound->IsEnabled());

    ToolkitTests::ClearConsole();
    // A valid and enabled reference can still fail on access. The failed read gives null, the
    // failed write gives false, and each logs one error, hence 2.
    EXPECT_EQ(from->Get(), nullptr);
    EXPECT_FALSE(to->Set(BoxInt(1)));
    EXPECT_EQ(ToolkitTests::ConsoleCount(XUI::kPropertyAccessError), 2);

    // An empty source name: nothing runs, nothing is logged.
    ToolkitTests::ClearConsole();
    binding->source = PropertyReference::New(transform, tressel::NewString(""));
    binding->bindTarget = to;
    binding->UpdateTarget();
    EXPECT_EQ(ToolkitTests::Console().size(), 0u);

    for (int32_t direction = 0; direction < 3; ++direction)
    {
        // Without clearing in each round the counts would add up, and the second direction would
        // see 20 errors where 10 are expected.
        ToolkitTests::ClearConsole();
        binding->source = from;
        binding->direction = direction;
        binding->update = 1;
        for (int frame = 0; frame < 5; ++frame)
            binding->Update();
        binding->LateUpdate();
        // Five updates, each logging its failed read and its failed write; the late update is
        // not this binding's step.
        EXPECT_EQ(ToolkitTests::ConsoleCount(XUI::kPropertyAccessError), 10) << direction;
    }

    // Update mode 0 binds once at start and then switches the binding off.
    binding->update = 0;
    binding->Start();
    EXPECT_FALSE(binding->get_enabled());
}
