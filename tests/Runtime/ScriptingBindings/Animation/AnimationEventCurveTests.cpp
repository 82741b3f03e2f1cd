// The managed animation data classes as game code uses them: events and their record's scope,
// curves and their keys, the short forms and enumerator of Animation, and a clip sampled onto a
// game object once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animator/KelvoAnimation.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace
{
using InternalCallTests::Call;
using InternalCallTests::Raised;

// Wraps plain text as a managed string, the form in which the managed classes below take names and
// parameters.
tressel::String* S(const char* text) { return tressel::NewString(text); }

// Shared fixture. Objects made through NewObject and NewClip are noted by instance id and
// destroyed after each test, so a test must not create game objects or clips by another route if
// it wants them removed. Managed records and curves are not tracked here.
class AnimationDataTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Each id is looked up again at this point, so an object that has already gone is skipped;
        // a stored pointer could dangle instead.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
            {
                // Only game objects and clips get into the list. A game object takes the immediate
                // route, and anything else, here a clip, is destroyed directly.
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
    }
    GameObject* NewObject(const char* name)
    {
        GameObject* object = CreateGameObject(name, "Transform", nullptr);
        // The id is noted as soon as the object exists, so a failed ASSERT later in the test still
        // leaves it to TearDown.
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    AnimationClip* NewClip(const char* name)
    {
        auto* clip = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        clip->SetName(name);
        m_Made.push_back(clip->GetInstanceID());
        return clip;
    }
    // Builds a curve of two keys, (t0, v0) and (t1, v1), without setting tangents. The sampling
    // test compares with Evaluate on the same curve rather than with a straight-line value, so no
    // test depends on the shape between the keys.
    static AnimationCurve Line(float t0, float v0, float t1, float v1)
    {
        AnimationCurve line;
        line.AddKey(Keyframe(t0, v0));
        line.AddKey(Keyframe(t1, v1));
        return line;
    }
    // Instance ids in order of creation, which is also the order of destruction.
    std::vector<int32_t> m_Made;
};

TEST_F(AnimationDataTest, EventFieldsRoundTripAndADestroyedEventIsOutOfScope)
{
    // One record serves the whole test, so the order of steps matters: the fields are set first,
    // the clip copies rely on those values, and the release comes last because nothing can be read
    // after it.
    MovraEngine::AnimationEvent* event = MovraEngine::AnimationEvent::New();
    // A new record: both strings empty, everything else zero.
    EXPECT_EQ(tressel::StringToUtf8(event->get_functionName()), "");
    EXPECT_EQ(event->get_time(), 0.0f);
    EXPECT_EQ(event->get_objectReferenceParameter(), nullptr);
    EXPECT_EQ(event->get_animationState(), nullptr);

    event->set_functionName(S("OnStep"));
    // 0.75 and 2.5 are exact in binary, so the reads further down can compare with plain equality
    // and need no tolerance.
    event->set_time(0.75f);
    event->set_floatParameter(2.5f);
    event->set_intParameter(-7);
    event->set_messageOptions(1);
    event->set_stringParameter(S("left"));
    EXPECT_EQ(tressel::StringToUtf8(event->get_data()), "left"); // one field, two names
    // The other direction: written as data, read as stringParameter. The value stays in the
    // record, and the events added to the clip below carry it.
    event->set_data(S("right"));
    EXPECT_EQ(tressel::StringToUtf8(event->get_stringParameter()), "right");
    // These fields were set before the second string write, so reading them now also shows that
    // replacing one string leaves the rest of the record alone.
    EXPECT_EQ(tressel::StringToUtf8(event->get_functionName()), "OnStep");
    EXPECT_EQ(event->get_time(), 0.75f);
    EXPECT_EQ(event->get_floatParameter(), 2.5f);
    EXPECT_EQ(event->get_intParameter(), -7);
    EXPECT_EQ(event->get_messageOptions(), 1);

    // Object references are kept by instance id: a live object comes back, a null one clears it.
    AnimationClip* target = NewClip("Target");
    auto* wrapper = static_cast<MovraEngine::Object*>(static_cast<tressel::Object*>(GetScriptingWrapper(target)));
    event->set_objectReferenceParameter(wrapper);
    // This compares pointers: the getter has to give back the very wrapper that was passed in, not
    // a second one for the same clip.
    EXPECT_EQ(event->get_objectReferenceParameter(), wrapper);
    event->set_objectReferenceParameter(nullptr);
    EXPECT_EQ(event->get_objectReferenceParameter(), nullptr);

    // Added to a clip, a copy lands in time order.
    AnimationClip* clip = NewClip("Steps");
    auto* managedClip = static_cast<MovraEngine::AnimationClip*>(static_cast<tressel::Object*>(GetScriptingWrapper(clip)));
    // The same record is added twice and changed in between. The first add carries 0.75 and
    // OnStep, the second 0.25 and OnLift. If the clip held on to the record itself, both entries
    // would read OnLift.
    managedClip->AddEvent(event);
    event->set_time(0.25f);
    event->set_functionName(S("OnLift"));
    managedClip->AddEvent(event);
    // ASSERT, because the next lines index both entries. The event at 0.25 was added second but
    // must stand at index 0, before the one at 0.75.
    ASSERT_EQ(clip->GetEvents().size(), 2u);
    EXPECT_EQ(clip->GetEvents()[0].functionName, "OnLift");
    EXPECT_EQ(clip->GetEvents()[1].functionName, "OnStep");
    EXPECT_EQ(clip->GetEvents()[1].data, "right");

    // Destroyed: the handle is cleared, every accessor raises, a second release does nothing.
    event->Destroy();
    EXPECT_EQ(event->m_Ptr, 0);
    event->Destroy();
    // Raised runs the lambda and gives the exception as "type: message", so the kind and the
    // wording are both checked.
    EXPECT_EQ(Raised([&] { event->get_time(); }), "NullReferenceException: Animation Event is out of scope");
    EXPECT_EQ(Raised([&] { event->set_functionName(S("x")); }),
              "NullReferenceException: Animation Event is out of scope");
    // AddEvent reports a destroyed record exactly as it reports a null one, with "(null)" and not
    // with the out of scope text of the accessors.
    EXPECT_EQ(Raised([&] { managedClip->AddEvent(event); }), "NullReferenceException: (null)");
    EXPECT_EQ(Raised([&] { managedClip->AddEvent(nullptr); }), "NullReferenceException: (null)");
    // Both refused calls must leave the list as it was.
    EXPECT_EQ(clip->GetEvents().size(), 2u);
}

TEST_F(AnimationDataTest, CurveKeysComeBackSortedAndIndexingIsChecked)
{
    auto* keys = tressel::NewArrayOf<MovraEngine::Keyframe>(tressel::ClassOf<MovraEngine::Keyframe>(), 3);
    // The keys are given out of order on purpose, at times 2, 0 and 1, so the sorted result cannot
    // come from merely keeping the input order.
    keys->Items()[0] = MovraEngine::Keyframe::Make(2.0f, 20.0f);
    // The four values are time, value, in tangent and out tangent. The tangents 1 and 2 differ so
    // that a swap would show, and this key moves from index 1 to index 0 when sorted.
    keys->Items()[1] = MovraEngine::Keyframe::Make(0.0f, 0.0f, 1.0f, 2.0f);
    keys->Items()[2] = MovraEngine::Keyframe::Make(1.0f, 10.0f);
    MovraEngine::AnimationCurve* curve = MovraEngine::AnimationCurve::New(keys);
    ASSERT_EQ(curve->get_length(), 3);
    tressel::ArrayOf<MovraEngine::Keyframe>* back = curve->get_keys();
    ASSERT_EQ(back->length, 3u);
    const float times[] = {0.0f, 1.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        // Every value is ten times its time, so a value that did not travel with its key is
        // caught: index 1 must hold time 1 and value 10. The time is read through get_keys and the
        // value through get_Item, which ties both to the same order.
        EXPECT_EQ(back->Items()[i].get_time(), times[i]);
        EXPECT_EQ(curve->get_Item(i).m_Value, times[i] * 10.0f);
    }
    EXPECT_EQ(curve->get_Item(0).m_InTangent, 1.0f);
    EXPECT_EQ(curve->get_Item(0).m_OutTangent, 2.0f);
    // Keys of equal times are all kept; a time that is not a number is not.
    auto* steps = tressel::NewArrayOf<MovraEngine::Keyframe>(tressel::ClassOf<MovraEngine::Keyframe>(), 4);
    steps->Items()[0] = MovraEngine::Keyframe::Make(1.0f, 5.0f);
    steps->Items()[1] = MovraEngine::Keyframe::Make(0.0f, 0.0f);
    steps->Items()[2] = MovraEngine::Keyframe::Make(1.0f, 5.0f);
    // NaN compares false with every number, so such a key has no place in a sorted list. Of the
    // four keys given, three remain, at times 0, 1 and 1.
    steps->Items()[3] = MovraEngine::Keyframe::Make(std::nanf(""), 1.0f);
    MovraEngine::AnimationCurve* step = MovraEngine::AnimationCurve::New(steps);
    ASSERT_EQ(step->get_length(), 3);
    EXPECT_EQ(step->get_Item(0).get_time(), 0.0f);
    // The two keys at time 1 are identical, so this checks that both are kept and says nothing
    // about their order between themselves.
    EXPECT_EQ(step->get_Item(1).get_time(), 1.0f);
    EXPECT_EQ(step->get_Item(2).get_time(), 1.0f);

    // With three keys the valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(Raised([&] { curve->get_Item(3); }), "IndexOutOfRangeException: GetKey");
    EXPECT_EQ(Raised([&] { curve->get_Item(-1); }), "IndexOutOfRangeException: GetKey");
    // An empty curve gives an empty array.
    MovraEngine::AnimationCurve* empty = MovraEngine::AnimationCurve::New(nullptr);
    // A null key array is accepted by New, and get_keys then returns a real array of length 0, not
    // null, so callers can read its length directly.
    EXPECT_EQ(empty->get_keys()->length, 0u);
    // Released: a negative index is refused before the handle is looked at.
    curve->Cleanup();
    // The repeated release must be harmless.
    curve->Cleanup();
    EXPECT_EQ(Raised([&] { curve->get_Item(-1); }), "IndexOutOfRangeException: GetKey");
    // Index 0 passes the check for a negative index, so the released handle is what gets reported.
    // On the same curve -1 gives GetKey and 0 gives GetRef.
    EXPECT_EQ(Raised([&] { curve->get_Item(0); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { curve->get_keys(); }), "NullReferenceException: GetRef");
}

TEST_F(AnimationDataTest, AnimationShortFormsEnumeratorAndGetClip)
{
    GameObject* holder = NewObject("Player");
    std::string error;
    // The component is added on the native side, and its wrapper is fetched afterwards. The test
    // then acts through the wrapper and checks the results on the native component.
    auto* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*holder, Animation::kClassId, nullptr, &error));
    ASSERT_NE(animation, nullptr) << error;
    auto* managed = static_cast<MovraEngine::Animation*>(static_cast<tressel::Object*>(GetScriptingWrapper(animation)));
    AnimationClip* walk = NewClip("Walk");
    // The last key at 2 seconds sets the length of the clip, which the state length below is
    // compared with.
    AnimationCurve line = Line(0.0f, 0.0f, 2.0f, 1.0f);
    walk->SetCurve("", 4, 0, "m_LocalScale.x", &line);
    auto* managedWalk = static_cast<MovraEngine::AnimationClip*>(static_cast<tressel::Object*>(GetScriptingWrapper(walk)));
    // A curve needs the type it animates.
    EXPECT_EQ(Raised([&] { managedWalk->SetCurve(S(""), nullptr, S("m_LocalScale.y"), nullptr); }),
              "NullReferenceException: (null)");
    // Two arguments: the whole clip, no loop frame.
    for (const char* name : {"A", "B", "C"})
        managed->AddClip(managedWalk, S(name));
    // One clip added under three names gives three separate states; the name tells them apart, not
    // the clip.
    ASSERT_EQ(animation->GetStateCount(), 3);
    EXPECT_FLOAT_EQ(animation->GetState("B")->GetLength(), 2.0f);

    MovraEngine::AnimationStateEnumerator* walker = managed->GetEnumerator();
    // The enumerator starts before the first state, so MoveNext has to be called once before
    // get_Current has a state to give.
    EXPECT_EQ(walker->m_CurrentIndex, -1);
    std::vector<std::string> seen;
    while (walker->MoveNext())
        seen.push_back(tressel::StringToUtf8(walker->get_Current()->get_name()));
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
    walker->Reset();
    // After Reset the walk stands before the first state again, so one step leads to A.
    ASSERT_TRUE(walker->MoveNext());
    EXPECT_EQ(tressel::StringToUtf8(walker->get_Current()->get_name()), "A");
    // The count is asked at every step: a state removed during the walk ends it earlier.
    managed->RemoveClip(S("C"));
    // The walker stands on A, index 0, and two states are left. The first step reaches B at index
    // 1; the second would need index 2, which equals the count, so the walk ends.
    ASSERT_TRUE(walker->MoveNext());
    EXPECT_FALSE(walker->MoveNext());

    // An unknown name is an ordinary result and gives null; no exception is raised.
    EXPECT_EQ(managed->GetClip(S("Missing")), nullptr);
    EXPECT_NE(managed->GetClip(S("A")), nullptr);

    // CrossFade with a name only fades over 0.3 s: the state reaches full weight at 0.3 s.
    TimeManager* time = GetTimeManagerPtr();
    // UpdateAnimation is given a point on the clock and not a step, so the times below are offsets
    // from the current time. Without a time manager the clock is taken as 0.
    const double start = time != nullptr ? time->GetCurTime() : 0.0;
    managed->Play(S("A"));
    managed->CrossFade(S("B"));
    // Halfway through the fade: 0.15 / 0.3 = 0.5. The tolerance is wider here than at the end of
    // the fade, where the weight has stopped changing.
    animation->UpdateAnimation(start + 0.15);
    EXPECT_NEAR(animation->GetState("B")->GetWeight(), 0.5f, 0.02f);
    // Slightly past 0.3, so that rounding in the sum cannot leave the fade just short of its end.
    animation->UpdateAnimation(start + 0.31);
    EXPECT_NEAR(animation->GetState("B")->GetWeight(), 1.0f, 1e-4f);

}

// The members scripts call by signature: the by-name forms of Animation, the curve made
// without keys, and the constructors and time of a key.
TEST_F(AnimationDataTest, ScriptsReachTheByNameFormsAndTheKeyAndCurveConstructors)
{
    // Each row is one lookup: the class, the method name, and the parameter types joined by commas
    // without spaces. An empty string means no parameters.
    struct Row
    {
        tressel::Class* klass;
        const char* name;
        const char* parameters;
    } const rows[] = {
        {tressel::ClassOf<MovraEngine::Animation>(), "Stop", "System.String"},
        {tressel::ClassOf<MovraEngine::Animation>(), "Rewind", "System.String"},
        {tressel::ClassOf<MovraEngine::Animation>(), "RemoveClip", "System.String"},
        {tressel::ClassOf<MovraEngine::AnimationCurve>(), ".ctor", ""},
        {tressel::ClassOf<MovraEngine::Keyframe>(), ".ctor", "System.Single,System.Single"},
        {tressel::ClassOf<MovraEngine::Keyframe>(), ".ctor", "System.Single,System.Single,System.Single,System.Single"},
        {tressel::ClassOf<MovraEngine::Keyframe>(), "get_time", ""},
    };
    // EXPECT lets the loop report every missing method in one run. The code further down therefore
    // tests its own lookups for null before calling through them.
    for (const Row& row : rows)
        EXPECT_NE(tressel::MethodBySignature(row.klass, row.name, row.parameters), nullptr)
            << row.name << "(" << row.parameters << ")";
    const auto method = &tressel::MethodBySignature;

    // The curve made without keys is empty.
    tressel::Class* curveClass = tressel::ClassOf<MovraEngine::AnimationCurve>();
    if (tressel::Method* make = method(curveClass, ".ctor", ""))
    {
        // The object is allocated first and its constructor is called as a separate step, so the
        // checks that follow depend on the constructor that was found by signature.
        auto* curve = static_cast<MovraEngine::AnimationCurve*>(tressel::NewObject(curveClass));
        tressel::CallMethod(make, curve, nullptr);
        // An empty curve still owns a native one. That sets it apart from a released curve, whose
        // get_keys raises GetRef.
        EXPECT_NE(curve->m_Ptr, 0);
        EXPECT_EQ(curve->get_length(), 0);
        EXPECT_EQ(curve->get_keys()->length, 0u);
    }
    // A key made with two values has flat tangents.
    tressel::Class* keyClass = tressel::ClassOf<MovraEngine::Keyframe>();
    // All four fields start at 9, so the zero tangents found later must have been written by the
    // constructor and cannot be left over.
    MovraEngine::Keyframe seed = MovraEngine::Keyframe::Make(9.0f, 9.0f, 9.0f, 9.0f);
    // Boxing copies the value. The constructor works on the box, so the result is read back
    // through Unbox and not from seed.
    tressel::Object* boxed = tressel::Box(keyClass, &seed);
    tressel::Method* two = method(keyClass, ".ctor", "System.Single,System.Single");
    tressel::Method* time = method(keyClass, "get_time", "");
    if (two != nullptr && time != nullptr)
    {
        // Time comes first, then value: 3 is read from the field and 1.5 through get_time.
        tressel::Call(two, boxed, 1.5f, 3.0f);
        const auto* key = static_cast<MovraEngine::Keyframe*>(tressel::Unbox(boxed));
        EXPECT_EQ(key->m_Value, 3.0f);
        EXPECT_EQ(key->m_InTangent, 0.0f);
        EXPECT_EQ(key->m_OutTangent, 0.0f);
        // A float returned through CallMethod arrives boxed, hence the Unbox around the call.
        EXPECT_EQ(*static_cast<float*>(tressel::Unbox(tressel::CallMethod(time, boxed, nullptr))), 1.5f);
    }

    // The by-name forms act on the named state only.
    GameObject* holder = NewObject("Walker");
    std::string error;
    auto* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*holder, Animation::kClassId, nullptr, &error));
    ASSERT_NE(animation, nullptr) << error;
    auto* managed = static_cast<MovraEngine::Animation*>(static_cast<tressel::Object*>(GetScriptingWrapper(animation)));
    AnimationClip* walk = NewClip("Walk");
    AnimationCurve line = Line(0.0f, 0.0f, 2.0f, 1.0f);
    walk->SetCurve("", 4, 0, "m_LocalScale.x", &line);
    auto* managedWalk = static_cast<MovraEngine::AnimationClip*>(static_cast<tressel::Object*>(GetScriptingWrapper(walk)));
    for (const char* name : {"A", "B"})
        managed->AddClip(managedWalk, S(name));
    managed->Play(S("A"));
    // Blend brings B in without stopping A. Both states are enabled at this point, which the Stop
    // check below needs in order to show that only B is affected.
    managed->Blend(S("B"));
    // Both states are put at 1 second, so a rewind that touched more than the named state would
    // show on B. No update runs in between, so the times can be compared exactly.
    animation->GetState("A")->SetTime(1.0f);
    animation->GetState("B")->SetTime(1.0f);
    tressel::Class* animationClass = tressel::ClassOf<MovraEngine::Animation>();
    tressel::Method* rewind = method(animationClass, "Rewind", "System.String");
    tressel::Method* stop = method(animationClass, "Stop", "System.String");
    tressel::Method* remove = method(animationClass, "RemoveClip", "System.String");
    // ASSERT here, since all three methods are called below without a further check.
    ASSERT_TRUE(rewind != nullptr && stop != nullptr && remove != nullptr);
    tressel::Call(rewind, managed, S("A"));
    EXPECT_EQ(animation->GetState("A")->GetTime(), 0.0f);
    EXPECT_EQ(animation->GetState("B")->GetTime(), 1.0f);
    tressel::Call(stop, managed, S("B"));
    EXPECT_FALSE(animation->GetState("B")->IsEnabled());
    EXPECT_TRUE(animation->GetState("A")->IsEnabled());
    // B was already stopped, but its state still exists until this call; the count drops from 2 to
    // 1 and A stays.
    tressel::Call(remove, managed, S("B"));
    EXPECT_EQ(animation->GetStateCount(), 1);
    EXPECT_NE(animation->GetState("A"), nullptr);
}

// The two records that only cross to native code: their names first, then the plain data
// of the given sizes; the pair's names have getters and setters, its data travels unchanged.
TEST_F(AnimationDataTest, AnimatorRecordsKeepTheirNamesAndPlainData)
{
    // names counts the string references at the front of the record, whose size depends on the
    // platform; plainBytes is the fixed size of the data behind them.
    struct Row
    {
        const char* className;
        int names;
        int plainBytes;
    } const rows[] = {
        {"AnimatorNamedRecord", 1, 44},
        {"AnimatorNamePairRecord", 2, 48},
    };
    for (const Row& row : rows)
    {
        ScriptingClassPtr klass = ScriptApi::FindClassInEngineAssembly(row.className, true);
        ASSERT_NE(klass, nullptr) << row.className;
        EXPECT_TRUE(klass->valueType) << row.className;
        const int namesSize = row.names * static_cast<int>(sizeof(void*));
        // The instance size includes the object header, which is taken off first. The rest is
        // rounded up to pointer alignment. With 8-byte pointers the first record has 8 + 44 = 52
        // bytes, rounded to 56, and the second 16 + 48 = 64, which needs no rounding.
        EXPECT_EQ(klass->instanceSize - tressel::kObjectHeaderSize,
                  (namesSize + row.plainBytes + alignof(void*) - 1) / alignof(void*) * alignof(void*))
            << row.className;
    }
    ScriptingClassPtr named = ScriptApi::FindClassInEngineAssembly("AnimatorNamedRecord", true);
    ASSERT_NE(named, nullptr);
    const int position = ScriptApi::FieldOffset(ScriptApi::FieldByName(named, "m_Position"));
    const int flags = ScriptApi::FieldOffset(ScriptApi::FieldByName(named, "m_Flags"));
    // The position must follow the name reference directly, with no gap between them.
    EXPECT_EQ(ScriptApi::FieldOffset(ScriptApi::FieldByName(named, "m_Name")) + static_cast<int>(sizeof(void*)),
              position);
    // The flags are the last 4 bytes, so they must start 40 bytes after the position: 12 + 16 + 12
    // = 40, and 40 + 4 = 44.
    EXPECT_EQ(flags + 4 - position, 44) << "groups of 12, 16, 12 and 4 bytes";

    ScriptingClassPtr pair = ScriptApi::FindClassInEngineAssembly("AnimatorNamePairRecord", true);
    ASSERT_NE(pair, nullptr);
    MovraEngine::AnimatorNamePairRecord record{};
    // The bytes run from 1 to 48, all different and none zero, so a byte that was moved, swapped
    // or cleared is found at its index.
    for (int i = 0; i < 48; ++i)
        record.m_Data[i] = static_cast<uint8_t>(i + 1);
    // The box holds its own copy of the record. The setters below change the box, so the final
    // checks unbox it instead of reading record.
    tressel::Object* boxed = tressel::Box(pair, &record);
    struct Accessor
    {
        const char* getter;
        const char* setter;
        const char* value;
    } const accessors[] = {
        {"get_firstName", "set_firstName", "left"},
        {"get_secondName", "set_secondName", "right"},
    };
    // The two pairs use different values, so accessors that shared one field would be caught when
    // both names are read again after the loop.
    for (const Accessor& accessor : accessors)
    {
        tressel::Method* set = tressel::MethodBySignature(pair, accessor.setter, "System.String");
        tressel::Method* get = tressel::MethodBySignature(pair, accessor.getter, "");
        ASSERT_TRUE(set != nullptr && get != nullptr) << accessor.getter;
        tressel::Call(set, boxed, S(accessor.value));
        EXPECT_EQ(tressel::StringToUtf8(static_cast<tressel::String*>(tressel::CallMethod(get, boxed, nullptr))),
                  accessor.value);
    }
    const auto* back = static_cast<MovraEngine::AnimatorNamePairRecord*>(tressel::Unbox(boxed));
    EXPECT_EQ(tressel::StringToUtf8(back->m_FirstName), "left");
    EXPECT_EQ(tressel::StringToUtf8(back->m_SecondName), "right");
    // The data is compared after both setters have run, which also shows that writing the names
    // did not spill into the bytes behind them.
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(back->m_Data[i], static_cast<uint8_t>(i + 1)) << "byte " << i;
}

TEST_F(AnimationDataTest, SampleAnimationPosesAGameObjectThroughTheClipCurves)
{
    GameObject* object = NewObject("Posed");
    auto* transform = dynamic_cast<Transform*>(object->GetTransform());
    GameObject* child = NewObject("Arm");
    auto* arm = dynamic_cast<Transform*>(child->GetTransform());
    // The parent must be set before sampling, because the curve with the path "Arm" finds its
    // target as a child of the sampled object. An empty path means the sampled object itself.
    arm->SetParent(transform);
    AnimationClip* clip = NewClip("Pose");
    AnimationCurve x = Line(0.0f, 0.0f, 1.0f, 4.0f);
    clip->SetCurve("", 4, 0, "m_LocalPosition.x", &x);
    AnimationCurve s = Line(0.0f, 1.0f, 1.0f, 3.0f);
    clip->SetCurve("Arm", 4, 0, "m_LocalScale.y", &s);
    AnimationCurve missing = Line(0.0f, 1.0f, 1.0f, 3.0f);
    // No child has this name. The curve must be passed over, and the two curves that do have a
    // target must still be applied.
    clip->SetCurve("Nobody", 4, 0, "m_LocalPosition.y", &missing);
    clip->SetWrapMode(2); // loop: 1.25 samples 0.25

    auto* managedObject = static_cast<MovraEngine::GameObject*>(static_cast<tressel::Object*>(GetScriptingWrapper(object)));
    auto* managedClip = static_cast<MovraEngine::Object*>(static_cast<tressel::Object*>(GetScriptingWrapper(clip)));
    // The curves end at 1 second, so with looping 1.25 wraps to 0.25. Both checks below evaluate
    // the source curves at that time.
    managedObject->SampleAnimation(managedClip, 1.25f);
    EXPECT_NEAR(transform->GetLocalPosition().x, x.Evaluate(0.25f), 1e-4f);
    EXPECT_NEAR(arm->GetLocalScale().y, s.Evaluate(0.25f), 1e-4f);
    // The scale curve starts at 1, so a result above 1 shows that the sampled time lies past the
    // first key and was not held at the start.
    EXPECT_GT(arm->GetLocalScale().y, 1.0f);
    EXPECT_EQ(Raised([&] { managedObject->SampleAnimation(nullptr, 0.0f); }), "NullReferenceException: ");

    // Curves of one key each change nothing.
    GameObject* still = NewObject("Still");
    auto* stillTransform = dynamic_cast<Transform*>(still->GetTransform());
    // The starting x of 5 differs from the key value of 9, so a single-key curve that was applied
    // after all would be seen.
    stillTransform->SetLocalPosition(Vector3f{5.0f, 6.0f, 7.0f});
    AnimationClip* single = NewClip("Single");
    AnimationCurve one;
    one.AddKey(Keyframe(0.0f, 9.0f));
    single->SetCurve("", 4, 0, "m_LocalPosition.x", &one);
    SampleAnimationClip(*still, *single, 0, 0.0f);
    EXPECT_EQ(stillTransform->GetLocalPosition().x, 5.0f);

    // A rotation curve through a near-zero quaternion writes the identity.
    AnimationClip* spin = NewClip("Spin");
    // The four component curves together make one rotation. All are zero at both ends, so the
    // sampled quaternion has no length, and dividing by that length to normalise it would give no
    // usable rotation.
    for (const char* component : {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"})
    {
        AnimationCurve zero = Line(0.0f, 0.0f, 1.0f, 0.0f);
        spin->SetCurve("", 4, 0, component, &zero);
    }
    // This is a quarter turn about y, far from the identity, so the result below cannot be the old
    // rotation left in place: w must rise from about 0.707 to 1 and y must fall from 0.707 to 0.
    stillTransform->SetLocalRotation(Quaternionf{0.0f, 0.7071068f, 0.0f, 0.7071068f});
    SampleAnimationClip(*still, *spin, 0, 0.5f);
    const Quaternionf q = stillTransform->GetLocalRotation();
    EXPECT_NEAR(q.w, 1.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);
}
} // namespace
