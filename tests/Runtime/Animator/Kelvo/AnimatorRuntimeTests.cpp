/*
 * These tests build avatars, controllers and their runtime records by hand and check which parts
 * get allocated, what they start with and that all of it is given back. Constants mostly come from
 * a builder's arena, while workspaces, outputs, memories and avatar constants come from a counting
 * heap. That heap must show no live blocks once the matching destroy calls have run. Some tests go
 * through EvaluationRig, where clips, states and layers are added before Bind creates the records;
 * others call the create functions directly.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Animator/Kelvo/EvaluationTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/HumanTestRig.h"

using namespace Kelvo;
using namespace KelvoEvaluationTests;

namespace
{
// The avatar has neither a human nor root motion, so every record for motion, human poses and
// skeleton poses must stay null. What remains is the blending of plain values and its mask.
TEST(AnimatorRuntimeTest, GenericAvatarWithoutRootMotionGetsValuesOnly)
{
    EvaluationRig rig;
    rig.AddClip({{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}});
    rig.AddState(0);
    rig.Bind();
    EXPECT_EQ(rig.workspace->m_BodySkeletonPose, nullptr);
    EXPECT_EQ(rig.workspace->m_RootMotionSkeletonPoseA, nullptr);
    EXPECT_EQ(rig.workspace->m_HumanPose, nullptr);
    EXPECT_EQ(rig.output->m_Motion, nullptr);
    EXPECT_EQ(rig.output->m_HumanPose, nullptr);
    EXPECT_EQ(rig.output->m_SkeletonPose, nullptr);
    const BlendingState& blending = rig.Controller().Blending(0);
    EXPECT_NE(blending.m_DynamicValuesBlending.Get(), nullptr);
    EXPECT_NE(blending.m_DynamicValuesBlendingMask.Get(), nullptr);
    EXPECT_EQ(blending.m_MotionBlending.Get(), nullptr);
    EXPECT_EQ(blending.m_HumanPoseBlending.Get(), nullptr);
    EXPECT_EQ(rig.Workspace().m_ClipBuffers->m_Motions, nullptr);
    EXPECT_EQ(rig.Workspace().m_LayerMotion.Get(), nullptr);
    EXPECT_EQ(rig.Workspace().m_ClipBuffers->m_SlotCount, 4u);

    // Initial values of the persistent and input records.
    EXPECT_EQ(rig.memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(rig.memory->m_FirstEval);
    EXPECT_FALSE(rig.memory->m_SkeletonPoseOutputReady);
    EXPECT_EQ(rig.memory->m_AvatarX.q.w, 1.0f);
    EXPECT_EQ(rig.input->m_TargetIndex, -1);
    EXPECT_EQ(rig.input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(rig.input->m_FeetPivotActive, 1.0f);
    EXPECT_FALSE(rig.input->m_StabilizeFeet);
    EXPECT_FALSE(rig.input->m_LayersAffectRoot);
    // An unused record carries -1 for clip and layer with weight 0, so it cannot be taken for clip
    // 0 on layer 0.
    const EvaluatedClipRecord& record = rig.Workspace().m_EvaluatedClips[3];
    EXPECT_EQ(record.m_ClipIndex, -1);
    EXPECT_EQ(record.m_LayerIndex, -1);
    EXPECT_EQ(record.m_Weight, 0.0f);
}

// Runs the full cycle twice, since root motion adds records that the plain avatar does not have
// and each needs its own release.
TEST(AnimatorRuntimeTest, UnbindingFreesEveryRecord)
{
    for (bool rootMotion : {false, true})
    {
        EvaluationRig rig;
        rig.AddClip({{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}});
        rig.AddClip({{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}});
        rig.AddState(0);
        rig.AddState(1);
        rig.AddLayer();
        rig.AddLayer();
        AvatarConstant* avatar = nullptr;
        if (rootMotion)
        {
            Skeleton* skeleton = Skeleton::Create(2, 0, rig.b.arena);
            skeleton->m_Node.Get()[1].m_ParentId = 0;
            skeleton->m_ID.Get()[1] = 44;
            // One skeleton serves as both avatar and root-motion skeleton, so the map between them
            // leads each node to itself: entry 1 is 1. The skeleton stays in the arena, and only
            // what the call itself allocates is on the heap.
            avatar = CreateAvatarConstant(skeleton, SkeletonPose::Create(*skeleton, rig.b.arena), nullptr, nullptr,
                                          skeleton, 1, xform::Identity(), rig.heap);
            EXPECT_EQ(avatar->m_RootMotionSkeletonIndexArray.size(), 2u);
            EXPECT_EQ(avatar->m_RootMotionSkeletonIndexArray[1], 1);
        }
        rig.Bind(avatar);
        // Both layers run on the same state machine, hence one machine for two layers.
        EXPECT_EQ(rig.Controller().m_StateMachineCount, 1u);
        EXPECT_EQ(rig.Controller().m_LayerCount, 2u);
        EXPECT_EQ(rig.output->m_Motion != nullptr, rootMotion);
        EXPECT_EQ(rig.Controller().Blending(1).m_MotionBlending.IsNull(), !rootMotion);
        EXPECT_EQ(rig.workspace->m_RootMotionSkeletonPoseB != nullptr, rootMotion);
        // One evaluated frame brings allocations made while running into the count as well.
        rig.Frame(0.1f);
        // The rig's records are released before the avatar they were bound to.
        rig.Unbind();
        if (avatar)
            DestroyAvatarConstant(avatar, rig.heap);
        // Zero live blocks rules out a leak, and zero bad frees rules out a balance reached by
        // freeing something wrongly.
        EXPECT_EQ(rig.heap.Live(), 0u) << "root motion " << rootMotion;
        EXPECT_EQ(rig.heap.m_BadFrees, 0u);
    }
}

// Two different questions decide here. The output asks whether a human exists, so it gets motion
// and human poses; the workspace asks whether the avatar is humanoid, which needs skeleton nodes,
// so its human pose stays null.
TEST(AnimatorRuntimeTest, HumanWithEmptySkeletonIsNotHumanoidButKeepsItsOutputs)
{
    EvalHeapAllocator heap;
    ControllerBuilder b;
    Human* human = b.New<Human>();
    Human::Init(*human);
    Skeleton* empty = Skeleton::Create(0, 0, b.arena);
    human->m_Skeleton.Set(empty);
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, human, nullptr, -1, xform::Identity(), heap);
    EXPECT_FALSE(IsHumanoid(*avatar));
    AvatarOutput* output = CreateAvatarOutput(*avatar, true, heap);
    EXPECT_NE(output->m_Motion, nullptr);
    EXPECT_NE(output->m_HumanPose, nullptr);
    EXPECT_NE(output->m_RootLayersPose, nullptr);
    EXPECT_EQ(output->m_SkeletonPose, nullptr);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, heap);
    EXPECT_EQ(workspace->m_HumanPose, nullptr);
    DestroyAvatarWorkspace(workspace, heap);
    DestroyAvatarOutput(output, heap);
    DestroyAvatarConstant(avatar, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

// Checks both directions of the map on an order in which no match by position would do. With three
// nodes, human ids a, b, c meet avatar ids 7, b, a: the map is 2, 1, -1 and its reverse -1, 1, 0.
TEST(AnimatorRuntimeTest, HumanNodesMapOntoTheAvatarSkeletonById)
{
    HumanTestRig::Rig rig;
    HumanTestRig::Build(rig);
    ControllerBuilder b;
    // The avatar skeleton: the rig's nodes in reverse id order, one human id missing.
    const uint32_t count = rig.skeleton->m_Count;
    Skeleton* skeleton = Skeleton::Create(count, 0, b.arena);
    for (uint32_t i = 0; i < count; ++i)
        skeleton->m_ID.Get()[i] = rig.skeleton->m_ID.Get()[count - 1 - i];
    // Overwrites the slot that held the last human id. The two ends without a partner are
    // therefore the last human node and avatar node 0.
    skeleton->m_ID.Get()[0] = 7;
    EvalHeapAllocator heap;
    AvatarConstant* avatar =
        CreateAvatarConstant(skeleton, nullptr, nullptr, &rig.human, nullptr, -1, xform::Identity(), heap);
    ASSERT_EQ(avatar->m_HumanSkeletonIndexArray.size(), count);
    ASSERT_EQ(avatar->m_HumanSkeletonReverseIndexArray.size(), count);
    EXPECT_EQ(avatar->m_HumanSkeletonIndexArray[count - 1], -1);
    EXPECT_EQ(avatar->m_HumanSkeletonReverseIndexArray[0], -1);
    // Stops one short of the count, as the last human node has no partner and was checked above.
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        EXPECT_EQ(avatar->m_HumanSkeletonIndexArray[i], static_cast<int32_t>(count - 1 - i));
        EXPECT_EQ(avatar->m_HumanSkeletonReverseIndexArray[count - 1 - i], static_cast<int32_t>(i));
    }
    EXPECT_TRUE(avatar->m_RootMotionSkeletonIndexArray.empty());
    EXPECT_TRUE(avatar->m_SkeletonNameIDArray.empty());
    // Humanoid with an avatar skeleton: three body poses and a scratch pose.
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, heap);
    EXPECT_NE(workspace->m_BodySkeletonPoseB, nullptr);
    EXPECT_EQ(workspace->m_BodySkeletonPose->m_Count, count);
    EXPECT_NE(workspace->m_HumanPose, nullptr);
    DestroyAvatarWorkspace(workspace, heap);
    DestroyAvatarConstant(avatar, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

// Follows the numbering of clip leaves across motion sets, then the shapes of the workspace and
// memory for controllers with few or no parts.
TEST(AnimatorRuntimeTest, ControllerShapesAndLeafRanges)
{
    // Two layers on one machine with different motion sets get disjoint clip ranges.
    ControllerBuilder b;
    b.Parameters({{kEvalSpeed, ValueTypeFloat}});
    BlendTreeConstant* trees[2] = {CreateSingleClipBlendTree(0, b.arena), CreateSingleClipBlendTree(1, b.arena)};
    StateConstant* states[2];
    for (int s = 0; s < 2; ++s)
    {
        states[s] = StateConstant::Create(nullptr, 0, true, false, trees, 2, 1, 2, 1.0f, 0.0f, 0, true, b.arena);
        for (int m = 0; m < 2; ++m)
        {
            // All the leaf lists have room for two ids, but the count decides: motion set 0 has
            // one leaf per state, motion set 1 has two.
            states[s]->m_LeafInfoArray.Get()[m].m_IDArray.m_Count = 1 + static_cast<uint32_t>(m);
            states[s]->m_LeafInfoArray.Get()[m].m_IDArray.m_Data.Set(b.Array<uint32_t>({0, 1}));
        }
    }
    StateMachineConstant* machine = StateMachineConstant::Create(states, 2, 0, nullptr, 0, 2, b.arena);
    // The layers name the same machine 0 but motion sets 0 and 1, so each plays its own blend
    // trees of the shared states.
    LayerConstant* layers[2] = {CreateLayerConstant(0, 0, b.arena), CreateLayerConstant(0, 1, b.arena)};
    EXPECT_EQ(layers[1]->m_BodyMask.Bits(), 0u);
    EXPECT_TRUE(layers[1]->m_IKPass);
    EXPECT_FALSE(layers[1]->m_SyncedLayerAffectsTiming);
    // Creating the controller fills in the leaf offsets, one motion set after the other. Set 0 has
    // one leaf per state and takes 0 and 1; set 1 continues at 2 and, with two leaves per state,
    // at 4.
    ControllerConstant* controller = CreateControllerConstant(2, layers, 1, &machine, b.valuesConstant, b.values, b.arena);
    EXPECT_EQ(controller->LayerCount(), 2u);
    EXPECT_EQ(states[0]->m_LeafInfoArray.Get()[0].m_IndexOffset, 0u);
    EXPECT_EQ(states[1]->m_LeafInfoArray.Get()[0].m_IndexOffset, 1u);
    EXPECT_EQ(states[0]->m_LeafInfoArray.Get()[1].m_IndexOffset, 2u);
    EXPECT_EQ(states[1]->m_LeafInfoArray.Get()[1].m_IndexOffset, 4u);

    // No bool or trigger parameter: no consumed flags. No state machine: no machine arrays.
    EvalHeapAllocator heap;
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform::Identity(), heap);
    ClipBindingSet clipSet;
    ValueArrayConstant* values = ValueArrayConstant::Create(ValueTypeFloat, 1, b.arena);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, *avatar, clipSet, *values, heap);
    EXPECT_EQ(workspace->m_TriggerConsumed, nullptr);
    EXPECT_EQ(workspace->m_StateMachineCount, 1u);
    DestroyControllerWorkspace(workspace, heap);
    // With no machine or layer the arrays must be null, not allocated with zero length, while the
    // workspace and memory themselves still exist and report counts of 0.
    ControllerConstant* bare = CreateControllerConstant(0, nullptr, 0, nullptr, b.valuesConstant, b.values, b.arena);
    workspace = CreateControllerWorkspace(*bare, *avatar, clipSet, *values, heap);
    EXPECT_EQ(workspace->m_StateMachineOutputs, nullptr);
    EXPECT_EQ(workspace->m_MotionSetWeights, nullptr);
    EXPECT_EQ(workspace->m_EvaluatedClips, nullptr);
    ControllerMemory* memory = CreateControllerMemory(*bare, *avatar, clipSet, *values, heap);
    EXPECT_EQ(memory->m_LayerCount, 0u);
    EXPECT_EQ(memory->m_StateMachineCount, 0u);
    DestroyControllerMemory(memory, heap);
    DestroyControllerWorkspace(workspace, heap);
    DestroyAvatarConstant(avatar, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

// Sets defaults that differ from zero, so that copied values can be told from merely cleared ones.
TEST(AnimatorRuntimeTest, ControllerMemoryStartsFromTheDefaults)
{
    EvaluationRig rig;
    // Has to happen before Bind, which creates the controller memory from these defaults.
    rig.b.values->m_FloatValues.Get()[0] = 0.75f;
    rig.AddClip({{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}});
    rig.AddState(0);
    rig.AddLayer(0, 0, 0.0f);
    rig.AddLayer(0, 0, 0.25f);
    rig.Bind();
    EXPECT_EQ(rig.Controller().m_Values->m_FloatValues.Get()[0], 0.75f);
    // The second layer is the one read, as its weight of 0.25 is not zero like the first.
    EXPECT_EQ(rig.Controller().m_LayerWeights.Get()[1], 0.25f);
    EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 0u);
    // The bool and the trigger share the consumed flags.
    EXPECT_NE(rig.Workspace().m_TriggerConsumed, nullptr);
}

TEST(AnimatorRuntimeTest, FormerAvatarFieldNamesStillLoad)
{
    // Both registrations are called here, so the test does not depend on another one having filled
    // the table of renames.
    RegisterAvatarConstantRenames();
    RegisterControllerConstantRenames();
    auto holds = [](const char* type, const char* current, const char* former) {
        const std::set<std::string>* names = FindRenamedFieldFormerNames(type, current);
        // The lookup gives null for a field with no former names, so the pointer is tested before
        // the set is asked.
        return names && names->count(former) == 1;
    };
    EXPECT_TRUE(holds("AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"));
    EXPECT_TRUE(holds("AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"));
    EXPECT_TRUE(holds("ControllerConstant", "m_LayerCount", "m_HumanLayerCount"));
    EXPECT_TRUE(holds("ControllerConstant", "m_LayerArray", "m_HumanLayerArray"));
}
} // namespace
