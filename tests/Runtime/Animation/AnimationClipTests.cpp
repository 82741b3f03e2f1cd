/*
 * Exercises animation clips through a shared test fixture: change notifications, curve editing by
 * property name, and the packed form that rotation curves take in a compressed clip's serialized
 * data. The tests build small curves by hand, give them to a clip through SetCurve or
 * AddRotationCurve, and check its curve lists, its range, its version or the logged text. The
 * clip-changed callback and the console text outlive a single call, so the code restores the first
 * and clears the second where a leftover would spoil a result. The serialization test reads and
 * patches bytes at fixed offsets, so it depends on the exact order and padding of the written
 * fields.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Serialize/CopySerializedData.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"

using namespace AnimationTests;

namespace
{
// Keys are appended in the order given, without sorting, so callers list them by ascending time.
// Only time and value are set.
QuaternionCurve MakeRotationCurve(const char* path, std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    QuaternionCurve curve;
    curve.path = path;
    for (const auto& k : keys)
    {
        QuaternionKeyframe key;
        key.time = k.first;
        key.value = k.second;
        curve.curve.keys.push_back(key);
    }
    return curve;
}

Quaternionf AboutZ(float degrees)
{
    // A quaternion holds the sine and cosine of half the angle, hence 360 rather than 180: 60
    // degrees gives a half angle of 30, so z is 0.5 and w about 0.866.
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}

// Counts the clip-changed calls and hands each on to the module's own callback.
struct ClipChangeCounter
{
    // The callback is a plain function that gets no counter instance, so its state has to be
    // static. For the same reason only one counter may be alive at a time: a second would save
    // Count as its own chained callback, and Count would then call itself without end.
    static inline int calls = 0;
    static inline bool lastWasNull = false;
    static inline AnimationClip::ClipChangedCallback chained = nullptr;
    static void Count(AnimationClip* clip, std::vector<AnimationState*>& states)
    {
        ++calls;
        lastWasNull = clip == nullptr;
        if (chained != nullptr)
            chained(clip, states);
    }
    ClipChangeCounter()
    {
        calls = 0;
        // Must be read before Count is installed, or Count would be chained to itself.
        chained = AnimationClip::GetClipChangedCallback();
        AnimationClip::SetClipChangedCallback(&Count);
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~ClipChangeCounter() { AnimationClip::SetClipChangedCallback(chained); }
};
} // namespace

TEST_F(AnimationTest, LoadingTellsUsersAndStatesOnceAndDestructionAlwaysTellsTheStates)
{
    GameObject* holder = MakeObject("Holder");
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*holder, Animation::kClassId, nullptr, nullptr));
    ASSERT_NE(animation, nullptr);
    AnimationClip* clip = MakeClip("Once");
    UserList users(animation);
    clip->AddObjectUser(users);
    // Installed only after the clip is made and its user registered, so the count covers
    // OnAfterLoad alone.
    ClipChangeCounter counter;
    MotionChangesHeard() = 0;
    clip->OnAfterLoad(0);
    EXPECT_EQ(MotionChangesHeard(), 1);
    EXPECT_EQ(ClipChangeCounter::calls, 1);
    EXPECT_FALSE(ClipChangeCounter::lastWasNull);

    // Without playing states the callback still hears, with no clip, that the clip is gone.
    users.Clear();
    // With users cleared and no state playing, the call counted below can only come from the
    // destruction itself.
    ASSERT_TRUE(clip->GetPlayingStates().empty());
    ClipChangeCounter::calls = 0;
    DestroyObjectNoChecks(clip);
    EXPECT_EQ(ClipChangeCounter::calls, 1);
    EXPECT_TRUE(ClipChangeCounter::lastWasNull);
}

TEST_F(AnimationTest, SetCurveAddsReplacesAndRemovesFloatCurves)
{
    AnimationClip* clip = MakeClip("Pulse");
    ASSERT_NE(clip, nullptr);
    // A clip without keys reports the range 0 to 1 rather than an empty one.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f)); // no keys
    AnimationCurve line = MakeLine(0.5f, 0.0f, 2.0f, 1.0f);
    clip->SetCurve("Arm", 114, 7, "floatValue1", &line);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5f, 2.0f));
    AnimationCurve longer = MakeLine(0.0f, 0.0f, 3.0f, 1.0f);
    clip->SetCurve("Arm", 114, 7, "floatValue1", &longer); // same four identifiers: replaced
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 3.0f));
    clip->SetCurve("Arm", 114, 8, "floatValue1", &line); // another script: a second curve
    EXPECT_EQ(clip->GetFloatCurves().size(), 2u);
    clip->SetCurve("Arm", 114, 8, "floatValue1", nullptr);
    // The path differs from the stored curves, so the count goes from 2 to 1 through the call
    // before this one only.
    clip->SetCurve("Leg", 114, 8, "floatValue1", nullptr); // nothing to remove
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);

    // Taken before the two refused calls, to show that a refusal leaves the version as it was.
    // SetAnimationType falls within the same span, so it must not change the version either.
    const uint32_t version = clip->GetVersion();
    clip->SetCurve("Arm", -1, 0, "x", &line);
    EXPECT_TRUE(Logged("Can't assign curve because the type does not inherit from Component."));
    clip->SetAnimationType(2);
    clip->SetCurve("Arm", 114, 7, "floatValue2", &line);
    EXPECT_TRUE(Logged("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"));
    EXPECT_EQ(clip->GetVersion(), version);
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);
}

TEST_F(AnimationTest, RotationComponentsMergeIntoOneCurvePerPath)
{
    AnimationClip* clip = MakeClip("Bend");
    const Quaternionf half = AboutZ(60.0f);
    AnimationCurve z = MakeCurve({{0.0f, 0.0f}, {2.0f, half.z}});
    AnimationCurve w = MakeCurve({{0.0f, 1.0f}, {2.0f, half.w}});
    clip->SetCurve("Bone", 4, 0, "localRotation.z", &z);
    // The short and the m_ spelling address the same curve. Both components have keys at times 0
    // and 2, so the merged curve has two keys, each holding z and w together.
    clip->SetCurve("Bone", 4, 0, "m_LocalRotation.w", &w);
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    const QuaternionAnimationCurve& curve = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_FLOAT_EQ(curve.keys[1].value.z, half.z);
    EXPECT_FLOAT_EQ(curve.keys[1].value.w, half.w);
    // Time 5 lies past the last key at 2, so the last key's rotation is expected.
    const Quaternionf end = EvaluateRotationCurve(curve, 5.0f);
    EXPECT_NEAR(end.z, half.z, 1e-6f);

    clip->SetCurve("Bone", 4, 0, "m_LocalRotation.q", &z);
    EXPECT_TRUE(Logged("Can't assign curve because m_LocalRotation.q is not a valid Transform property."));
    // A key stores the whole quaternion, so one component can't be taken out; the request is
    // logged and the curve stays.
    clip->SetCurve("Bone", 4, 0, "m_LocalRotation.z", nullptr);
    EXPECT_TRUE(Logged("Can't remove individual animation rotation curve m_LocalRotation.z you must remove the "
                       "entire animation curve with m_LocalRotation."));
    EXPECT_EQ(clip->GetRotationCurves().size(), 1u);
    clip->SetCurve("Bone", 4, 0, "m_LocalRotation", nullptr);
    EXPECT_TRUE(clip->GetRotationCurves().empty());
}

TEST_F(AnimationTest, ComponentCurvesTakeTheFloatCurvesWrapCodes)
{
    // The float curve's wrap modes go over as the codes the other curves store (0, 1, 2).
    struct Case
    {
        int pre, post;
        int preCode, postCode;
    } cases[] = {{kCurveWrapModeClamp, kCurveWrapModeRepeat, kCurveWrapClamp, kCurveWrapRepeat},
                 {kCurveWrapModePingPong, kCurveWrapModeClamp, kCurveWrapPingPong, kCurveWrapClamp}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pre);
        // A new clip for each case keeps every list at one curve, so index 0 is the one just set.
        AnimationClip* clip = MakeClip("Wrapped");
        AnimationCurve x = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
        x.SetPreInfinity(c.pre);
        x.SetPostInfinity(c.post);
        clip->SetCurve("Arm", 4, 0, "m_LocalRotation.x", &x);
        clip->SetCurve("Arm", 4, 0, "m_LocalPosition.x", &x);
        clip->SetCurve("Arm", 4, 0, "m_LocalScale.x", &x);
        ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
        ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
        ASSERT_EQ(clip->GetScaleCurves().size(), 1u);
        // Both arrays go rotation, position, scale, so the index printed on a failure tells which
        // kind of curve is wrong.
        const int pre[3] = {clip->GetRotationCurves()[0].curve.preInfinity, clip->GetPositionCurves()[0].curve.preInfinity,
                            clip->GetScaleCurves()[0].curve.preInfinity};
        const int post[3] = {clip->GetRotationCurves()[0].curve.postInfinity,
                             clip->GetPositionCurves()[0].curve.postInfinity, clip->GetScaleCurves()[0].curve.postInfinity};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(pre[i], c.preCode) << i;
            EXPECT_EQ(post[i], c.postCode) << i;
        }
    }
}

TEST_F(AnimationTest, PositionAndScaleCurvesGoWholeByEitherOfTheirNames)
{
    AnimationClip* clip = MakeClip("Slide");
    AnimationCurve x = MakeCurve({{0.0f, 0.0f}, {1.0f, 2.0f}});
    // A name of neither spelling is a float property: it removes nothing and says nothing.
    struct Case
    {
        // Three outcomes are possible: a whole-curve name removes silently, a component name such
        // as localPosition.x is refused with a message, and an unknown spelling such as
        // LocalPosition does neither.
        const char* removal;
        bool removes;
        bool reported;
    } cases[] = {{"m_LocalPosition", true, false}, {"localPosition", true, false}, {"localPosition.x", false, true},
                 {"LocalPosition", false, false},  {"m_LocalScale", true, false},  {"localScale", true, false},
                 {"m_LocalScale.y", false, true},  {"LocalScale", false, false}};
    for (const Case& c : cases)
    {
        const bool scale = std::string(c.removal).find("Scale") != std::string::npos;
        clip->SetCurve("Arm", 4, 0, scale ? "m_LocalScale.x" : "m_LocalPosition.x", &x);
        // Has to stay a reference to the clip's own list, since the check after the removal looks
        // at it again.
        const std::vector<Vector3Curve>& curves = scale ? clip->GetScaleCurves() : clip->GetPositionCurves();
        ASSERT_EQ(curves.size(), 1u) << c.removal;
        // A message left by an earlier case would otherwise count as reported for this one.
        TestConsoleText().clear();
        clip->SetCurve("Arm", 4, 0, c.removal, nullptr);
        EXPECT_EQ(curves.empty(), c.removes) << c.removal;
        EXPECT_EQ(Logged("you must remove the entire animation curve with"), c.reported) << c.removal;
        // Clears what a refused or ignored removal left behind, so the next case starts from a new
        // curve instead of merging into the old one.
        if (!c.removes)
            clip->SetCurve("Arm", 4, 0, scale ? "m_LocalScale" : "m_LocalPosition", nullptr);
    }
}

TEST_F(AnimationTest, ACompressedClipStoresEveryRotationPackedAndRestoresThemOnReading)
{
    AnimationClip* clip = MakeClip("Swing");
    clip->AddRotationCurve(MakeRotationCurve("A", {{0.0f, AboutZ(0.0f)}, {0.5f, AboutZ(30.0f)}, {1.0f, AboutZ(60.0f)}}));
    // Starts before 0: packed from its smallest time, it comes back starting at 0.
    clip->AddRotationCurve(MakeRotationCurve("B", {{-0.25f, AboutZ(0.0f)}, {1.0f, AboutZ(90.0f)}}));
    clip->SetCompressed(true);
    MemoryStreamBytes written;
    WriteObjectToMemory(*clip, written, 0);
    // Name "Swing" (12 bytes), type, the two flags padded, then the counts of both lists.
    ASSERT_GT(written.size(), 28u);
    uint32_t plainCount = 0, packedCount = 0;
    // The name takes 4 bytes of length, 5 characters and 3 of padding; the type fills 12 to 15 and
    // the padded flags 16 to 19. The second count follows directly at 24 only because the plain
    // list is empty.
    memcpy(&plainCount, &written[20], 4);
    memcpy(&packedCount, &written[24], 4);
    EXPECT_EQ(plainCount, 0u);
    EXPECT_EQ(packedCount, 2u);

    AnimationClip* copy = MakeClip("Copy");
    ReadObjectFromMemory(*copy, written, 0);
    ASSERT_EQ(copy->GetRotationCurves().size(), 2u); // restored by the read itself
    const QuaternionCurve& restored = copy->GetRotationCurves()[0];
    EXPECT_EQ(restored.path, "A");
    ASSERT_EQ(restored.curve.keys.size(), 3u);
    // Packing loses precision, so times and rotations are compared with a tolerance.
    EXPECT_NEAR(restored.curve.keys[1].time, 0.5f, 0.005f);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored; a magnitude of 1 means equal.
    EXPECT_NEAR(std::fabs(Dot(restored.curve.keys[1].value, AboutZ(30.0f))), 1.0f, 1e-3f);
    const QuaternionCurve& shifted = copy->GetRotationCurves()[1];
    EXPECT_EQ(shifted.path, "B");
    EXPECT_FLOAT_EQ(shifted.curve.keys.front().time, 0.0f);
    // The keys at -0.25 and 1 both move by 0.25, which keeps the length of 1.25 and makes this
    // curve set the end of the clip's range.
    EXPECT_FLOAT_EQ(shifted.curve.keys.back().time, 1.25f);
    EXPECT_EQ(copy->GetRange(), std::make_pair(0.0f, 1.25f));

    // Without the flag the packed list is read and dropped; the plain one is what plays.
    MemoryStreamBytes mixed = written;
    mixed[16] = 0; // m_Compressed off: a reader takes the (empty) plain list
    AnimationClip* unflagged = MakeClip("Unflagged");
    ReadObjectFromMemory(*unflagged, mixed, 0);
    EXPECT_TRUE(unflagged->GetRotationCurves().empty());

    // A packed curve whose counts disagree is reported and dropped, the others restored.
    MemoryStreamBytes damaged = written;
    const uint32_t badCount = 4; // m_Times of "A": three keys
    // The first packed curve begins at 28, and its path "A" takes 4 bytes of length, 1 character
    // and 3 of padding, which puts this count at 36. Only the number changes, not the data after
    // it, so the rest of the stream still reads in step.
    memcpy(&damaged[36], &badCount, 4);
    AnimationClip* back = MakeClip("Back");
    ReadObjectFromMemory(*back, damaged, 0);
    EXPECT_TRUE(Logged("damaged compressed rotation curves dropped: 'A'"));
    ASSERT_EQ(back->GetRotationCurves().size(), 1u);
    EXPECT_EQ(back->GetRotationCurves()[0].path, "B");
}
