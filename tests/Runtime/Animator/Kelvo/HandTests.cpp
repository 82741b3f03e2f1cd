/*
 * Checks the hand's name tables, its unmapped defaults and muscle copy, and how finger muscles
 * turn into local bone rotations. The rig-based tests start from a fresh HandRig whose hand maps
 * no bone, then map entries to nodes, set muscles and let FingerMusclesToLocalPose write the pose.
 * Expected rotations come either from a formula or from a second rig written directly through
 * SetNodeAxesValues.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animator/Kelvo/Hand.h"
#include "tests/Runtime/Animator/Kelvo/PoseTestSupport.h"

using namespace Kelvo;
using namespace KelvoPoseTests;

namespace
{
// A hand of 16 nodes (a root and the 15 finger bones in order), each bone with its own
// swing-twist axes of limits -1 and +1.
struct HandRig
{
    CountingAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
    Hand hand;
    HandPose handPose;

    HandRig()
    {
        skeleton = Skeleton::Create(16, 15, allocator);
        // Starts at 1 because node 0 is the root. Every finger bone hangs directly under it, and
        // node i uses axes i - 1, so node 5 turns by axes 4.
        for (int i = 1; i < 16; ++i)
        {
            skeleton->m_Node.Get()[i] = {0, i - 1};
            Axes& axes = skeleton->m_AxesArray.Get()[i - 1];
            axes.m_Type = AxesTypeSwingTwist;
            // With limits of -1 and +1 a muscle value is also its angle in radians: 0.5 gives 0.5
            // rad.
            axes.m_Limit.m_Min = {-1, -1, -1, 0};
            axes.m_Limit.m_Max = {1, 1, 1, 0};
        }
        pose = SkeletonPose::Create(*skeleton, allocator);
        Hand::Init(hand);
        HandPose::Init(handPose);
    }
    ~HandRig()
    {
        SkeletonPose::Destroy(pose, allocator);
        Skeleton::Destroy(skeleton, allocator);
    }
};
} // namespace

TEST(Hands, NamesComeFromTheTable)
{
    const char* fingers[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(HandFingerName(i), fingers[i]);
    EXPECT_STREQ(HandPhalanxName(0), "Proximal");
    EXPECT_STREQ(HandPhalanxName(1), "Intermediate");
    EXPECT_STREQ(HandPhalanxName(2), "Distal");
    // Spread sits between the first and second stretch, so a muscle's slot is finger * 4 +
    // position in this list.
    const char* muscles[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(HandFingerMuscleName(i), muscles[i]);
}

TEST(Hands, InitialisedHandsMapNothingAndPosesHaveDefaults)
{
    HandRig rig;
    for (int32_t node : rig.hand.m_HandBoneIndex)
        EXPECT_EQ(node, -1);
    // Non-zero muscles make the identity check below meaningful: the rotations stay put because no
    // bone is mapped.
    for (float& muscle : rig.handPose.m_DoFArray)
        muscle = 0.7f;
    Hand::FingerMusclesToLocalPose(rig.hand, *rig.skeleton, rig.handPose, *rig.pose);
    for (uint32_t i = 0; i < rig.pose->m_Count; ++i)
        EXPECT_TRUE(Float4Equal(rig.pose->m_X.Get()[i].q, {0, 0, 0, 1})) << "node " << i;

    HandPose source, destination;
    HandPose::Init(source);
    for (float& muscle : source.m_DoFArray)
        muscle = 0.5f;
    source.m_GrabX.t = {1, 2, 3, 0};
    source.m_Grab = 0.9f;
    HandPose::Init(destination);
    // Differs from the source's value, so an override that was copied along would show.
    destination.m_Override = 0.25f;
    HandPose::CopyMuscles(source, destination);
    for (float muscle : destination.m_DoFArray)
        EXPECT_EQ(muscle, 0.5f);
    EXPECT_TRUE(Float4Equal(destination.m_GrabX.t, {0, 0, 0, 0})) << "the grab transform is not copied";
    EXPECT_TRUE(Float4Equal(destination.m_GrabX.q, {0, 0, 0, 1}));
    EXPECT_EQ(destination.m_Grab, 0.0f);
    EXPECT_EQ(destination.m_Override, 0.25f);
}

TEST(Hands, FingerMusclesDriveOnlyTheirMappedBones)
{
    // Only the index finger's intermediate bone (entry 4) is mapped, onto node 5.
    HandRig rig;
    // Entry 4 is finger 1 * 3 + phalanx 1; its node is one higher because the root takes node 0.
    rig.hand.m_HandBoneIndex[4] = 5;
    rig.handPose.m_DoFArray[6] = 0.5f;  // index "2 Stretched"
    Hand::FingerMusclesToLocalPose(rig.hand, *rig.skeleton, rig.handPose, *rig.pose);
    const float4 bent = rig.pose->m_X.Get()[5].q;
    // Normalising (0, 0, tan(0.25), 1) gives (0, 0, sin(0.25), cos(0.25)), a turn of 0.5 rad.
    const float4 expected = Normalize({0, 0, TanHalf(0.5f), 1});
    ExpectFloat4Near(bent, expected, 1e-6f, "a swing of 0.5 rad about the third axis");
    for (uint32_t i = 0; i < rig.pose->m_Count; ++i)
    {
        if (i != 5)
        {
            EXPECT_TRUE(Float4Equal(rig.pose->m_X.Get()[i].q, {0, 0, 0, 1})) << "node " << i;
        }
    }

    // The index finger's spread and first stretch belong to its proximal bone.
    rig.handPose.m_DoFArray[5] = 0.9f;
    // Slots 4, 5 and 7 belong to bones still unmapped here, so node 5 must come out exactly as
    // before.
    rig.handPose.m_DoFArray[4] = -0.9f;
    rig.handPose.m_DoFArray[7] = 0.3f;
    Hand::FingerMusclesToLocalPose(rig.hand, *rig.skeleton, rig.handPose, *rig.pose);
    EXPECT_TRUE(Float4Equal(rig.pose->m_X.Get()[5].q, bent));

    // Proximal bones take (0, spread, 1 stretched), distal bones the third stretch.
    rig.hand.m_HandBoneIndex[3] = 4;
    rig.hand.m_HandBoneIndex[5] = 6;
    // Set before the call to show that only the rotation is written.
    rig.pose->m_X.Get()[4].t = {1, 2, 3, 0};
    Hand::FingerMusclesToLocalPose(rig.hand, *rig.skeleton, rig.handPose, *rig.pose);
    HandRig reference;
    Skeleton::SetNodeAxesValues(*reference.skeleton, *reference.pose, {0, 0.9f, -0.9f, 0}, 4);
    Skeleton::SetNodeAxesValues(*reference.skeleton, *reference.pose, {0, 0, 0.3f, 0}, 6);
    EXPECT_TRUE(Float4Equal(rig.pose->m_X.Get()[4].q, reference.pose->m_X.Get()[4].q));
    EXPECT_TRUE(Float4Equal(rig.pose->m_X.Get()[6].q, reference.pose->m_X.Get()[6].q));
    EXPECT_TRUE(Float4Equal(rig.pose->m_X.Get()[4].t, {1, 2, 3, 0})) << "translations stay";
}
