// The animation set of a controller's clips: the order of the union, constant transform
// values moved behind the animated ones, per-clip curve maps and counts, the value constant,
// layer masks, the parameter map and the gravity weight.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"
#include "Runtime/Animator/Kelvo/ValueNames.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"

using namespace AnimatorBindingTests;

namespace
{
// Builds animation sets from small hand-made clips and a controller constant, then checks the
// binding lists, curve maps, value constant, layer masks and clip memory that result. The fixture
// holds one set at a time: building another frees the previous one, and TearDown frees the last.
// Curve numbers in the expectations follow the order in which a clip lists its bindings, a
// position taking three curves, a rotation four and a float or reference one. The comparison that
// orders the bindings is tested on its own, without a set.
class AnimationSetBindingsTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the allocator, the clips and the controller still
    // exist when the set is freed.
    void TearDown() override { AnimationSetBindings::Free(m_Set, m_Allocator); }
    // The list may hold null clips, and each keeps its place in the set. The returned pointer
    // stays owned by the fixture.
    AnimationSetBindings* Build(ControllerConstant* constant, const std::vector<AnimationClip*>& clips)
    {
        // The first call in a test passes null here, so Free has to accept it.
        AnimationSetBindings::Free(m_Set, m_Allocator);
        m_Set = AnimationSetBindings::BuildFromClips(constant, clips.data(), static_cast<uint32_t>(clips.size()),
                                                     m_Allocator);
        return m_Set;
    }
    // Gives path and attribute pairs in stored order, animated transforms before constant ones.
    std::vector<std::pair<uint32_t, uint32_t>> Transforms() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint64_t i = 0; i < m_Set->m_TransformCount; ++i)
            out.emplace_back(m_Set->m_TransformBindings[i].m_Path, m_Set->m_TransformBindings[i].m_Attribute);
        return out;
    }
    memory::KelvoAllocator m_Allocator{memory::kAnimationLabel};
    AnimationSetBindings* m_Set = nullptr;
    ClipMaker m_Clips;
    ControllerMaker m_Controller;
};
} // namespace

TEST(AnimationSetBindingOrder, TransformsFirstThenByClassKindAndFields)
{
    struct Case
    {
        GenericBinding a, b;
        // Both are false for equal bindings. Sorted containers take two entries as the same key
        // when neither is less than the other.
        bool aFirst, bFirst;
    };
    // The later fields often point the other way, so that a wrong precedence shows: class 95 with
    // attribute 7 must precede class 114 with attribute 1. Path 0x80000000 sorts after path 1,
    // which a signed comparison would turn round.
    const Case cases[] = {
        // Transforms by attribute, then path; other fields do not count.
        {TransformBindingOf(9, 1), TransformBindingOf(1, 2), true, false},
        {TransformBindingOf(1, 1), TransformBindingOf(2, 1), true, false},
        {TransformBindingOf(0x80000000u, 1), TransformBindingOf(1, 1), false, true},
        // A transform comes before any class, also class 1.
        {TransformBindingOf(5, 3), FloatBindingOf(0, 1, 0), true, false},
        {FloatBindingOf(0, 95, 7), FloatBindingOf(0, 114, 1), true, false},
        // Float curves before reference curves of one class, then custom type, path, attribute.
        {FloatBindingOf(0, 25, 9), ReferenceBindingOf(0, 25, 1, 0), true, false},
        {FloatBindingOf(0, 25, 9, 20), FloatBindingOf(0, 25, 1, 22), true, false},
        {FloatBindingOf(1, 25, 9), FloatBindingOf(2, 25, 1), true, false},
        {FloatBindingOf(1, 25, 1), FloatBindingOf(1, 25, 2), true, false},
        {FloatBindingOf(1, 25, 1), FloatBindingOf(1, 25, 1), false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GenericBindingLess(c.a, c.b), c.aFirst) << c.a.classID << "/" << c.a.attribute;
        // The swapped call catches a comparison that answers true both ways, which would break
        // sorting.
        EXPECT_EQ(GenericBindingLess(c.b, c.a), c.bFirst) << c.b.classID << "/" << c.b.attribute;
    }
    GenericBinding scripted = FloatBindingOf(1, 114, 1);
    // Compared as unsigned, -5 would become a huge value and sort last.
    scripted.script = -5;
    EXPECT_TRUE(GenericBindingLess(scripted, FloatBindingOf(1, 114, 1))) << "scripts compare signed";
}

TEST_F(AnimationSetBindingsTest, ConstantTransformsGoLastAndBecomeAnimatedWhenAClipDisagrees)
{
    // Clip A: a rotation of path 2 animated; positions of paths 1 and 3 constant.
    AnimationClip* a = m_Clips.Make("A", {TransformBindingOf(2, 2), TransformBindingOf(1, 1), TransformBindingOf(3, 1)}, 4,
                                    {1, 2, 3, 4, 5, 6});
    // Clip B: the same constant for path 1, another for path 3.
    AnimationClip* b = m_Clips.Make("B", {TransformBindingOf(1, 1), TransformBindingOf(3, 1)}, 0, {1, 2, 3, 7, 8, 9});
    ControllerConstant* constant = m_Controller.Make({{}});
    ASSERT_NE(Build(constant, {a, b}), nullptr);
    // Animated in map order (position of 3 before the rotation of 2), then the constant one.
    EXPECT_EQ(Transforms(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 1}, {2, 2}, {1, 1}}));
    // Path 3 holds 4, 5, 6 in A and 7, 8, 9 in B, so one shared constant cannot stand for it. It
    // joins the rotation of path 2 among the animated transforms, while path 1 is 1, 2, 3 in both
    // clips.
    EXPECT_EQ(m_Set->m_AnimatedTransformCount, 2u);
    // One constant position remains, stored as its three floats.
    ASSERT_EQ(m_Set->m_ConstantValueCount, 3u);
    EXPECT_EQ(std::vector<float>(m_Set->m_ConstantValues, m_Set->m_ConstantValues + 3), (std::vector<float>{1, 2, 3}));

    // The value constant lists transforms by path with indices within their type.
    const ValueArrayConstant& values = *m_Set->m_ClipSet->m_ValueConstant;
    ASSERT_EQ(values.m_ValueArray.size(), 3u);
    EXPECT_EQ(values.m_ValueArray[0].m_ID, 3u);
    EXPECT_EQ(values.m_ValueArray[0].m_Type, ValueTypePosition);
    EXPECT_EQ(values.m_ValueArray[0].m_Index, 0u);
    EXPECT_EQ(values.m_ValueArray[1].m_Type, ValueTypeQuaternion);
    // The index counts within a type: the rotation starts again at 0, and the second position
    // below gets 1 although it is the third entry.
    EXPECT_EQ(values.m_ValueArray[1].m_Index, 0u);
    EXPECT_EQ(values.m_ValueArray[2].m_ID, 1u);
    EXPECT_EQ(values.m_ValueArray[2].m_Index, 1u);

    // Curve maps: A's rotation at curve 0, its positions at 4 and 7; B's at 0 and 3.
    const ClipValueMap& mapA = m_Set->m_ClipSet->m_Clips[0];
    const ClipValueMap& mapB = m_Set->m_ClipSet->m_Clips[1];
    EXPECT_EQ(mapA.m_RotationMap[0], 0);
    // Position value 0 belongs to path 3, which A lists last: four rotation curves and three for
    // path 1 come before it.
    EXPECT_EQ(mapA.m_PositionMap[0], 7);
    EXPECT_EQ(mapA.m_PositionMap[1], 4);
    EXPECT_EQ(mapB.m_PositionMap[0], 3);
    EXPECT_EQ(mapB.m_PositionMap[1], 0);
    // -1 marks a value for which the clip has no curve, as B does not rotate path 2.
    EXPECT_EQ(mapB.m_RotationMap[0], -1);
    // Sampling stops after the last animated binding.
    EXPECT_EQ(mapA.m_CurveCount, 4 + 3 + 3);
    // Path 3 ends at curve 5, so six curves are needed. They are constant within B itself, but
    // what counts as animated is decided over the whole set.
    EXPECT_EQ(mapB.m_CurveCount, 6);
    EXPECT_EQ(m_Set->m_ClipSet->m_ClipList[1].m_Clip, b->GetMuscleClip());
}

TEST_F(AnimationSetBindingsTest, ValueConstantListsFloatsReferencesThenTransforms)
{
    // Which of the two ids is smaller is not assumed. It decides their order among the class 95
    // floats, so the expectations below branch on it.
    const uint32_t gravity = KelvoGetBuiltinValueID(kBuiltinGravityWeight);
    const uint32_t speed = AnimationAttributeHash("Speed");
    // Counted in listed order, the position takes curves 0 to 2, the reference 3 and the class 1
    // float 7, because each of the three class 95 floats between them uses up a curve even if it
    // gets no value.
    AnimationClip* clip = m_Clips.Make("C",
                                       {TransformBindingOf(0, 1), ReferenceBindingOf(4, 212, 0, 23),
                                        FloatBindingOf(0, 95, gravity), FloatBindingOf(0, 95, 77, 8),
                                        FloatBindingOf(0, 95, speed), FloatBindingOf(5, 1, 9)},
                                       8);
    // Parameter 11 matches no curve of the clip, while the second one shares its id with the Speed
    // float.
    ControllerConstant* constant = m_Controller.Make({{}}, {{11, ValueTypeInt}, {speed, ValueTypeFloat}});
    ASSERT_NE(Build(constant, {clip}), nullptr);
    // Floats: the class-1 float first, then the two class-95 ones (the muscle curve has no value).
    ASSERT_EQ(m_Set->m_FloatCount, 3u);
    EXPECT_EQ(m_Set->m_FloatBindings[0].classID, 1);
    EXPECT_EQ(m_Set->m_FloatBindings[1].attribute, std::min(gravity, speed));
    ASSERT_EQ(m_Set->m_ReferenceCount, 1u);
    const ValueArrayConstant& values = *m_Set->m_ClipSet->m_ValueConstant;
    // Three floats, one reference and one transform. The reference is typed as an integer.
    ASSERT_EQ(values.m_ValueArray.size(), 5u);
    const uint32_t types[] = {ValueTypeFloat, ValueTypeFloat, ValueTypeFloat, ValueTypeInt, ValueTypePosition};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(values.m_ValueArray[i].m_Type, types[i]) << i;
    EXPECT_EQ(values.m_ValueArray[3].m_ID, 0u) << "a reference is named by its attribute";
    EXPECT_EQ(values.m_ValueArray[4].m_ID, 0u) << "a transform by its path";

    const ClipBindingSet& set = *m_Set->m_ClipSet;
    // The class 1 float holds index 0, so gravity is at 1 or 2, and Speed takes the other one.
    EXPECT_EQ(set.m_GravityWeightIndex, gravity < speed ? 1 : 2);
    ASSERT_EQ(set.m_ParameterCount, 2u);
    // A parameter that no float curve drives maps to -1.
    EXPECT_EQ(set.m_ParameterMap[0], -1);
    EXPECT_EQ(set.m_ParameterMap[1], gravity < speed ? 2 : 1);
    // The muscle curve takes curve 6 and nothing else; the float of class 1 follows at 7.
    const ClipValueMap& map = set.m_Clips[0];
    EXPECT_EQ(map.m_PositionMap[0], 0);
    EXPECT_EQ(map.m_ReferenceMap[0], 3);
    EXPECT_EQ(map.m_FloatMap[0], 7);
    EXPECT_EQ(map.m_CurveCount, 8);
    EXPECT_EQ(set.m_ReferenceStride, 4);
}

TEST_F(AnimationSetBindingsTest, LayerMasksEnableEverythingWhenEmptyAndFloatsAlways)
{
    // The float shares path 8 with the rotation, so the zero weight below would reach it if floats
    // were masked by path.
    AnimationClip* clip = m_Clips.Make("M", {TransformBindingOf(7, 1), TransformBindingOf(8, 2), FloatBindingOf(8, 1, 3)}, 8);
    // The first layer has an empty mask and the second weighs the two paths 1 and 0.
    ControllerConstant* constant = m_Controller.Make({{}, {{7, 1.0f}, {8, 0.0f}}});
    ASSERT_NE(Build(constant, {clip}), nullptr);
    const ClipBindingSet& set = *m_Set->m_ClipSet;
    ASSERT_EQ(set.m_LayerCount, 2u);
    const ValueArrayMask& all = *set.m_LayerMasks[0];
    EXPECT_TRUE(all.m_PositionValues.Get()[0]);
    EXPECT_TRUE(all.m_QuaternionValues.Get()[0]);
    EXPECT_TRUE(all.m_FloatValues.Get()[0]);
    const ValueArrayMask& masked = *set.m_LayerMasks[1];
    EXPECT_TRUE(masked.m_PositionValues.Get()[0]) << "path 7 at weight 1";
    EXPECT_FALSE(masked.m_QuaternionValues.Get()[0]) << "path 8 at weight 0";
    EXPECT_TRUE(masked.m_FloatValues.Get()[0]) << "floats are never masked";
    ASSERT_NE(set.m_LayerMaskAll, nullptr);
    EXPECT_TRUE(set.m_LayerMaskAll[0]) << "the evaluation skips the pass of a mask that lets everything through";
    // One blocked value is enough to clear the flag, even though the position and the float pass.
    EXPECT_FALSE(set.m_LayerMaskAll[1]);
    // No gravity curve and no parameters were given, so the index is -1 and the count 0.
    EXPECT_EQ(set.m_GravityWeightIndex, -1);
    EXPECT_EQ(set.m_ParameterCount, 0u);
}

TEST_F(AnimationSetBindingsTest, ClipsThatDoNotResolveContributeNothing)
{
    ControllerConstant* constant = m_Controller.Make({{}});
    const std::vector<int> ids = {0, 987654321};
    // Goes through the overload that takes instance ids. The result is put in m_Set so that
    // TearDown frees it.
    m_Set = AnimationSetBindings::Build(constant, ids, m_Allocator);
    ASSERT_NE(m_Set, nullptr);
    EXPECT_EQ(m_Set->m_TransformCount + m_Set->m_FloatCount + m_Set->m_ReferenceCount, 0u);
    EXPECT_EQ(m_Set->m_ClipSet->m_ValueConstant->m_ValueArray.size(), 0u);
    // Unresolved clips keep their slots, so the positions in the set still match the list of ids.
    ASSERT_EQ(m_Set->m_ClipSet->m_ClipCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_Set->m_ClipSet->m_Clips[i].m_Clip, nullptr);
        EXPECT_EQ(m_Set->m_ClipSet->m_Clips[i].m_ClipIndex, -1);
        EXPECT_EQ(m_Set->m_ClipSet->m_Clips[i].m_PositionMap, nullptr);
    }
    EXPECT_EQ(m_Set->m_ClipSet->m_BlendSlotCount, 2u);
    // Without a controller constant there is no set to build, and nothing to free.
    EXPECT_EQ(AnimationSetBindings::Build(nullptr, ids, m_Allocator), nullptr);
}

TEST_F(AnimationSetBindingsTest, CurveCountReachesTheLastMuscleSlotAndClipMemoryFollowsIt)
{
    // Two constant positions (all constant), and a built-in slot naming curve 4.
    AnimationClip* clip = m_Clips.Make("S", {TransformBindingOf(1, 1), TransformBindingOf(2, 1)}, 0, {}, {10, 4});
    // The first three curves are animated here, which makes path 1 animated for the whole set.
    // Path 2 stays constant in both clips.
    AnimationClip* plain = m_Clips.Make("P", {TransformBindingOf(1, 1), TransformBindingOf(2, 1)}, 3);
    ControllerConstant* constant = m_Controller.Make({{}});
    // The null in the middle keeps its slot, so the plain clip is found at index 2.
    ASSERT_NE(Build(constant, {clip, nullptr, plain}), nullptr);
    // The animated path 1 needs curves 0 to 2, but the built-in slot reads curve 4, so sampling
    // has to run through it: 4 + 1 = 5.
    EXPECT_EQ(m_Set->m_ClipSet->m_Clips[0].m_CurveCount, 5);
    EXPECT_EQ(m_Set->m_ClipSet->m_Clips[2].m_CurveCount, 3);

    AnimationSetClipMemory* stored = AnimationSetBindings::CreateClipMemory(*m_Set->m_ClipSet, true, m_Allocator);
    ASSERT_NE(stored, nullptr);
    // With the flag true the output has room for the largest stored curve count, the larger of 5
    // and 3.
    EXPECT_EQ(stored->m_OutputCount, 5u);
    EXPECT_EQ(stored->m_Memories[1], nullptr);
    EXPECT_EQ(stored->m_Memories[0]->m_ConstantCount, 5u);
    // Its three sampled curves are all animated, which leaves no constants. The first clip has no
    // animated curves, so all five of its curves are constants.
    EXPECT_EQ(stored->m_Memories[2]->m_ConstantCount, 0u);
    AnimationSetBindings::DestroyClipMemory(stored, m_Allocator);
    AnimationSetClipMemory* full = AnimationSetBindings::CreateClipMemory(*m_Set->m_ClipSet, false, m_Allocator);
    ASSERT_NE(full, nullptr);
    // With the flag false every curve counts: two positions give 6, of which the plain clip
    // animates 3 and holds 3 constant.
    EXPECT_EQ(full->m_OutputCount, 6u);
    EXPECT_EQ(full->m_Memories[2]->m_ConstantCount, 3u);
    AnimationSetBindings::DestroyClipMemory(full, m_Allocator);
    // Destroying null must be harmless.
    AnimationSetBindings::DestroyClipMemory(nullptr, m_Allocator);
}
