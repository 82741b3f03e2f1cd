// Argument tables, the registry and Launch, the defaults, the enumerations and the fields
// of ObjectTween as the run time knows them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/tween/ObjectTween.h"
#include "platform/tressel/Class.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"
#include "tests/game/tween/TweenTestSupport.h"

namespace
{
using Game::ObjectTween;
using tressel::Hashtable;
using TweenTests::Box;
using TweenTests::FloatIn;
using TweenTests::Items;
using TweenTests::RaisedClass;
using TweenTests::Text;

// The registry is static, so a table left in it by one test would still be there for the next.
// Clearing it before and after keeps the exact counts below true, such as two entries after two
// launches, in whatever order the tests run.
class TweenArgsTest : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        ObjectTween::Registry()->Clear();
    }
    void TearDown() override
    {
        ObjectTween::Registry()->Clear();
        TweenTest::TearDown();
    }
};

// Shows whether a failed launch left a component behind: the length is 0 when the target has no
// ObjectTween.
int32_t CountTweens(MovraEngine::GameObject* target)
{
    return static_cast<int32_t>(target->GetComponents<ObjectTween>()->length);
}

TEST_F(TweenArgsTest, MakeArgsPairsItemsOrGivesNothingForAnOddCount)
{
    // Zero items is an even count, so the result is an empty table. Null is the answer for an odd
    // count.
    Hashtable* empty = ObjectTween::MakeArgs(Items({}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_Count(), 0);

    // Four items make two pairs. The key at index 1 comes back as Speed with its capital, so
    // MakeArgs does not lower keys; NormalizeArgs does.
    Hashtable* pairs = ObjectTween::MakeArgs(Items({Text("time"), Box(2.0f), Text("Speed"), Box(3)}));
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs->get_Count(), 2);
    EXPECT_EQ(tressel::StringToUtf8(static_cast<tressel::String*>(pairs->KeyAt(1))), "Speed");

    // Three items leave the last key without a value. The call logs once and returns null instead
    // of raising, so a caller has to check the result. A repeated key and a null array do raise.
    EXPECT_EQ(ObjectTween::MakeArgs(Items({Text("a"), Box(1.0f), Text("b")})), nullptr);
    EXPECT_EQ(CountConsole(Game::kMakeArgsOddCount), 1);
    EXPECT_EQ(RaisedClass([] { ObjectTween::MakeArgs(Items({Text("a"), Box(1.0f), Text("a"), Box(2.0f)})); }),
              "System.ArgumentException");
    EXPECT_EQ(RaisedClass([] { ObjectTween::MakeArgs(nullptr); }), "System.NullReferenceException");
}

TEST_F(TweenArgsTest, NormalizeLowersKeysAndTurnsNumbersIntoFloats)
{
    // An int, a double, a string and a bool: the two numbers must become floats while the string
    // passes through.
    Hashtable* given = ObjectTween::MakeArgs(Items({Text("Duration"), Box(3), Text("StartDelay"), Box(0.25),
                                                    Text("EaseCurve"), Text("Linear"), Text("UseLocal"), Box(true)}));
    Hashtable* normal = ObjectTween::NormalizeArgs(given);
    EXPECT_EQ(normal->get_Count(), 4);
    EXPECT_FLOAT_EQ(FloatIn(normal, "duration"), 3.0f);
    EXPECT_FLOAT_EQ(FloatIn(normal, "startdelay"), 0.25f);
    EXPECT_EQ(tressel::StringToUtf8(static_cast<tressel::String*>(normal->get_Item(Text("easecurve")))), "Linear");
    // Lookup is by exact case, so the old spelling finds nothing in the new table.
    EXPECT_EQ(normal->get_Item(Text("Duration")), nullptr);
    // The caller's table keeps its keys but now holds floats.
    EXPECT_FLOAT_EQ(FloatIn(given, "Duration"), 3.0f);
    EXPECT_FLOAT_EQ(FloatIn(given, "StartDelay"), 0.25f);
    EXPECT_EQ(given->get_Item(Text("duration")), nullptr);

    // The two keys differ as given, so MakeArgs accepts them, but both become pace when lowered
    // and collide.
    Hashtable* clash = ObjectTween::MakeArgs(Items({Text("Pace"), Box(1.0f), Text("PACE"), Box(2.0f)}));
    EXPECT_EQ(RaisedClass([&] { ObjectTween::NormalizeArgs(clash); }), "System.ArgumentException");
}

TEST_F(TweenArgsTest, LaunchFillsIdentityAndOwnerAndRegistersNewestFirst)
{
    MovraEngine::GameObject* target = Make("target");
    // The first table has no uid and must be given one; the second brings its own.
    Hashtable* first = ObjectTween::MakeArgs(Items({Text("kind"), Text("travel")}));
    ObjectTween::Launch(target, first);
    Hashtable* second = ObjectTween::MakeArgs(Items({Text("kind"), Text("turn"), Text("uid"), Text("mine")}));
    ObjectTween::Launch(target, second);

    tressel::ArrayList* registry = ObjectTween::Registry();
    ASSERT_EQ(registry->get_Count(), 2);
    // A launch puts its table at the front, so the later one sits at index 0.
    EXPECT_EQ(registry->get_Item(0), second);
    EXPECT_EQ(registry->get_Item(1), first);
    EXPECT_EQ(first->get_Item(Text("owner")), target);
    EXPECT_EQ(tressel::StringToUtf8(second->Get("uid")), "mine") << "a given uid is kept";
    const std::string made = tressel::StringToUtf8(first->Get("uid"));
    EXPECT_EQ(made.size(), 15u);

    // Each component took the table registered for it when it awoke inside its launch.
    tressel::ArrayOf<ObjectTween*>* tweens = target->GetComponents<ObjectTween>();
    ASSERT_EQ(tweens->length, 2u) << ::testing::PrintToString(Console());
    // A set is compared so that the order of the components does not matter. Both tables must
    // appear, so two components that claimed the same one would fail here.
    std::set<Hashtable*> claimed = {tweens->Items()[0]->args, tweens->Items()[1]->args};
    EXPECT_EQ(claimed, (std::set<Hashtable*>{first, second}));
}

TEST_F(TweenArgsTest, LaunchWithoutATargetRegistersNothing)
{
    Hashtable* table = ObjectTween::MakeArgs(Items({Text("kind"), Text("size")}));
    // The null target must be noticed before the table or the registry is changed, which is why no
    // uid may appear afterwards.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::Launch(nullptr, table); }), "System.NullReferenceException");
    EXPECT_EQ(ObjectTween::Registry()->get_Count(), 0);
    EXPECT_FALSE(table->ContainsKey(Text("uid")));
    MovraEngine::GameObject* target = Make("target");
    // With a null table the failure has to come before a component is added to the target.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::Launch(target, nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(CountTweens(target), 0);
}

TEST_F(TweenArgsTest, IdentitiesAreFifteenCharactersOfTheTable)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        const std::string uid = tressel::StringToUtf8(ObjectTween::MakeUid());
        ASSERT_EQ(uid.size(), 15u);
        // The digits stop at 8: a 9 in an identity fails the test.
        for (char c : uid)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '8')) << uid;
        seen.insert(uid);
    }
    // The set drops repeats, so two equal identities would leave fewer than 50.
    EXPECT_EQ(seen.size(), 50u);
}

TEST_F(TweenArgsTest, CurveTwentyEightIsRecoilAndSelectsNoCurve)
{
    // The curve goes in as the int 28 and is read back as the float 28.0, so code that takes a
    // curve number from a normalized table has to expect a float.
    Hashtable* table = ObjectTween::NormalizeArgs(ObjectTween::MakeArgs(Items({Text("easecurve"), Box(28)})));
    EXPECT_FLOAT_EQ(FloatIn(table, "easecurve"), 28.0f);
    EXPECT_EQ(static_cast<int32_t>(Game::EaseCurve::Recoil), 28);
    // A number without a curve gives null, not a fallback curve, so the result needs a check
    // before it is invoked.
    EXPECT_EQ(ObjectTween::CurveFunction(28), nullptr);
}

TEST_F(TweenArgsTest, DefaultsHoldTheirValues)
{
    using Game::TweenDefaults;
    // The drawing and follow tests repeat some of these numbers: 999999 is the z of a fade object
    // made without a depth, and 0.05 is the smoothing time of a follow without a duration.
    EXPECT_EQ(TweenDefaults::duration, 1.0f);
    EXPECT_EQ(TweenDefaults::startDelay, 0.0f);
    EXPECT_EQ(TweenDefaults::colorProperty, 0);
    EXPECT_EQ(TweenDefaults::repeatMode, 0);
    EXPECT_EQ(TweenDefaults::easeCurve, 16);
    EXPECT_FALSE(TweenDefaults::useLocal);
    EXPECT_EQ(TweenDefaults::rotationSpace, 1);
    EXPECT_EQ(TweenDefaults::gizmoColor.r, 1.0f);
    EXPECT_EQ(TweenDefaults::gizmoColor.a, 1.0f);
    EXPECT_EQ(TweenDefaults::stepBlend, 0.05f);
    EXPECT_EQ(TweenDefaults::stepBlendSecond, 0.05f);
    EXPECT_EQ(TweenDefaults::fadeDepth, 999999);
    EXPECT_EQ(TweenDefaults::lookAhead, 0.05f);
    EXPECT_FALSE(TweenDefaults::useRealTime);
    EXPECT_EQ(TweenDefaults::upVector.y, 1.0f);
}

TEST_F(TweenArgsTest, TheRunTimeKnowsTheClassesFieldsAndDelegates)
{
    tressel::Class* tween = tressel::FindClassByTypeName("ObjectTween");
    // Lookup by name and lookup by C++ type must end at the same class object.
    ASSERT_EQ(tween, tressel::ClassOf<ObjectTween>());
    EXPECT_TRUE(tressel::IsSubclassOf(tween, tressel::ClassOf<MovraEngine::MovraBehaviour>()));
    const char* fields[] = {"uid", "kind", "mode", "easeCurve", "duration", "startDelay", "repeatMode", "isRunning",
                            "isPaused", "elapsed", "progress", "delayStartedAt", "useLocal", "isRestarting", "reversed",
                            "resumeAfterDelay", "drivenByPhysics", "args", "space", "easeFn", "applyFn", "audioSource",
                            "points3", "points2", "colorTable", "scalars", "rectangles", "splinePath", "beforeStep",
                            "afterStep", "colorProperty", "lastRealTime", "useRealTime", "registry", "screenFadeObject"};
    std::vector<tressel::Field*> declared;
    tressel::CollectFields(tween, declared);
    size_t at = 0;
    // The index moves on only when a field matches the next expected name, so extra fields in
    // between are allowed but a missing or swapped one is not. With uid, mode, kind declared in
    // that order, the walk would match uid and kind and then stop at mode.
    for (tressel::Field* field : declared)
        if (at < std::size(fields) && field->name == fields[at])
            ++at;
    EXPECT_EQ(at, std::size(fields)) << "fields in declaration order; stopped at " << (at < std::size(fields) ? fields[at] : "");

    // The curve delegate calls a curve bound as its method.
    tressel::MethodHandle curve = tressel::FindMethod(tween, "ElasticOut", 3);
    ASSERT_TRUE(curve);
    auto* ease = static_cast<Game::EaseFunction*>(
        tressel::CreateDelegate(tressel::ClassOf<Game::EaseFunction>(), nullptr, curve.method));
    // With a third argument of 1 the curve must return its second argument, 5, exactly.
    EXPECT_EQ(ease->Invoke(2.0f, 5.0f, 1.0f), 5.0f);
    // The name of a nested type is joined to its outer class with a slash.
    EXPECT_TRUE(tressel::FindClassByTypeName("ObjectTween/ApplyStep"));
    EXPECT_TRUE(tressel::FindClassByTypeName("TweenDefaults"));
    EXPECT_TRUE(tressel::FindClassByTypeName("SplinePath"));
}
} // namespace
