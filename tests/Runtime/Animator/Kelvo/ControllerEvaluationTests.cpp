/*
 * Runs small controllers frame by frame and compares the animated values, parameters and blend
 * buffers with numbers worked out by hand. Each test fills an EvaluationRig with clips, states and
 * sometimes layers, binds it, and then either steps whole frames or calls the state machine and
 * layer evaluation directly to see intermediate results. The machines have to be evaluated before
 * a layer, because they set the state times and transition weights from which the layer's clips
 * are sampled and blended. Clips are one second long unless a rate is given, so a state time of
 * 0.5 reads the ramp halfway.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/Runtime/Animator/Kelvo/EvaluationTestSupport.h"

using namespace Kelvo;
using namespace KelvoEvaluationTests;

namespace
{
// Position (0,0,0) -> (2,4,6), float 0 from 0 to 1, float 1 from 10 to 20, reference key 0 -> 2.
const std::vector<std::vector<float>> kRamp = {{0, 0, 0, 0, 10, 0}, {2, 4, 6, 1, 20, 2}};
// Float 0 held at 100, float 1 at 50, the position at (5, 5, 5).
const std::vector<std::vector<float>> kHeld = {{5, 5, 5, 100, 50, 1}, {5, 5, 5, 100, 50, 1}};

// One clip at full weight needs no blending, so EvaluateLayer is expected to set direct and write
// into the output array it was given. At time 0.5 the ramp gives float 1 = 10 + 0.5 * 10 = 15, and
// a position y of 0.5 * 4 = 2.
TEST(ControllerEvaluationTest, LoneFullWeightClipOfLayerZeroIsWrittenStraightOut)
{
    EvaluationRig rig;
    rig.AddClip(kRamp);
    rig.AddState(0);
    rig.Bind();
    rig.input->m_DeltaTime = 0.5f;
    EvaluateStateMachines(rig.binding, *rig.input, *rig.memory, *rig.workspace);
    bool direct = false;
    const uint32_t n = EvaluateLayer(rig.binding, *rig.input, 0, *rig.memory, *rig.workspace, rig.output->m_Values,
                                     *rig.clipMemory, direct);
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(direct);
    EXPECT_NEAR(rig.OutFloat(0), 0.5f, 1e-6f);
    EXPECT_NEAR(rig.OutFloat(1), 15.0f, 1e-5f);
    EXPECT_NEAR(rig.OutPosition(0).y, 2.0f, 1e-6f);
    EXPECT_EQ(rig.OutInt(0), 502); // key 1 selects the second reference

    // Through the controller: the same values, and one evaluated clip recorded.
    rig.memory->m_ControllerMemory->StateMachine(0)->m_CurrentStatePreviousTime = 0.0f;
    // The direct calls above already moved the state to 0.5. With its previous time put back to 0,
    // this step covers 0 to 0.5 again; without that it would start from 0.5 and the values and
    // recorded times below would not match.
    rig.Frame(0.5f);
    EXPECT_NEAR(rig.OutFloat(0), 0.5f, 1e-6f);
    EXPECT_EQ(rig.Workspace().m_EvaluatedClipCount, 1u);
    const EvaluatedClipRecord& record = rig.Workspace().m_EvaluatedClips[0];
    EXPECT_EQ(record.m_ClipIndex, 0);
    EXPECT_EQ(record.m_LayerIndex, 0);
    EXPECT_FLOAT_EQ(record.m_Weight, 1.0f);
    EXPECT_FLOAT_EQ(record.m_PreviousTime, 0.0f);
    EXPECT_FLOAT_EQ(record.m_Time, 0.5f);
}

TEST(ControllerEvaluationTest, ReferenceKeysSelectTableEntries)
{
    struct Case
    {
        float key;
        int32_t expected;
    };
    // Truncated keys pick entries; a key outside the table leaves the value as bound.
    const Case cases[] = {{0.0f, 501}, {1.9f, 502}, {2.0f, 503}, {3.0f, 77}, {-1.0f, 77}, {1e9f, 77}};
    for (const Case& c : cases)
    {
        // A new rig for each key, since clips and states accumulate in a rig and Bind creates its
        // records anew.
        EvaluationRig rig;
        // Both frames hold the same key, so the sampled reference does not depend on the state
        // time.
        rig.AddClip({{0, 0, 0, 0, 0, c.key}, {0, 0, 0, 0, 0, c.key}});
        rig.AddState(0);
        rig.Bind();
        rig.Frame(0.25f);
        EXPECT_EQ(rig.OutInt(0), c.expected) << "key " << c.key;
    }
}

TEST(ControllerEvaluationTest, StateWithoutMuscleClipsTakesNoSlot)
{
    EvaluationRig rig;
    rig.AddMissingClip();
    rig.AddState(0);
    rig.Bind();
    rig.input->m_DeltaTime = 0.1f;
    EvaluateStateMachines(rig.binding, *rig.input, *rig.memory, *rig.workspace);
    // Starts as true so that the check below proves EvaluateLayer clears it when no clip takes a
    // slot.
    bool direct = true;
    EXPECT_EQ(EvaluateLayer(rig.binding, *rig.input, 0, *rig.memory, *rig.workspace, rig.output->m_Values,
                            *rig.clipMemory, direct),
              0u);
    EXPECT_FALSE(direct);
    rig.Frame(0.1f);
    // Nothing written: every value ends as its default.
    EXPECT_EQ(rig.OutFloat(0), -1.0f);
    EXPECT_EQ(rig.OutFloat(1), -2.0f);
    EXPECT_EQ(rig.OutInt(0), 77);
    EXPECT_EQ(rig.OutPosition(0).x, 9.0f);
}

TEST(ControllerEvaluationTest, TriggerIsConsumedWhenItsTransitionCompletes)
{
    // Duration 0 has to complete within the first frame, while 0.25 spans several frames of 0.1.
    // The two runs cover both ways a transition can end.
    for (float duration : {0.0f, 0.25f})
    {
        EvaluationRig rig;
        rig.AddClip(kRamp);
        rig.AddClip(kHeld);
        TransitionConstant* fire = rig.b.Transition(1, duration, {rig.b.Condition(ConditionModeIf, kEvalFire, 0)});
        rig.AddState(0, {fire});
        rig.AddState(1);
        rig.Bind();
        rig.SetParameter(kEvalFire, true);
        // Set as a control: no condition uses this bool, so it must survive the consumption of the
        // trigger.
        rig.SetParameter(kEvalGo, true);
        rig.Frame(0.1f);
        if (duration > 0.0f)
        {
            // Still blending: the trigger waits for the end of the transition.
            EXPECT_TRUE(rig.Machine().m_InTransition);
            EXPECT_TRUE(rig.Parameter(kEvalFire));
            // At most four more frames, which brings the total to 0.5 against a duration of 0.25.
            // A transition that never ended would fail the next check instead of looping forever.
            for (int frame = 0; frame < 4 && rig.Machine().m_InTransition; ++frame)
                rig.Frame(0.1f);
        }
        EXPECT_FALSE(rig.Machine().m_InTransition) << duration;
        EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
        EXPECT_FALSE(rig.Parameter(kEvalFire)) << duration;
        // A bool no transition tests stays set.
        EXPECT_TRUE(rig.Parameter(kEvalGo));
        EXPECT_NEAR(rig.OutFloat(0), 100.0f, 1e-4f);
    }
}

TEST(ControllerEvaluationTest, TransitionBlendsBothStatesAndFreezesItsPose)
{
    EvaluationRig rig;
    rig.AddClip(kRamp);
    rig.AddClip(kHeld);
    TransitionConstant* go = rig.b.Transition(1, 0.5f, {rig.b.Condition(ConditionModeIf, kEvalGo, 0)});
    rig.AddState(0, {go});
    rig.AddState(1);
    rig.Bind();
    rig.SetParameter(kEvalGo, true);
    // A step of zero length comes first and leaves m_FirstEval set; the step of 0.25 then lands
    // inside the transition of 0.5.
    rig.Frame(0.0f);
    rig.Frame(0.25f);
    ASSERT_TRUE(rig.Machine().m_InTransition);
    const StateMachineOutput& out = *rig.Workspace().m_StateMachineOutputs[0];
    // The weight is read back, not assumed, so the expected blend holds for any weight strictly
    // between 0 and 1. For k = 0.5 and a = 0.25, float 0 would be 0.125 + 50 = 50.125.
    const float k = out.m_TransitionWeight;
    ASSERT_GT(k, 0.0f);
    ASSERT_LT(k, 1.0f);
    const float a = out.m_Current.m_Time; // the ramp's value of float 0 at its state time
    EXPECT_NEAR(rig.OutFloat(0), (1.0f - k) * a + k * 100.0f, 1e-4f);
    // The blend is kept for an interruption.
    const BlendingState& blending = rig.Controller().Blending(0);
    EXPECT_NEAR(blending.m_DynamicValuesBlending->m_FloatValues.Get()[0], rig.OutFloat(0), 1e-5f);
    EXPECT_TRUE(blending.m_DynamicValuesBlendingMask->m_FloatValues.Get()[0]);

    // Interrupted: the frozen pose takes slot 0 with 1 - blend factor and the current
    // state is not sampled.
    blending.m_DynamicValuesBlending->m_FloatValues.Get()[0] = 40.0f;
    // The stored pose now holds 40, which neither clip produces here, so finding 40 in slot 0
    // shows that the value came from the frozen pose.
    rig.Machine().m_InInterruptedTransition = true;
    bool direct = false;
    // The layer is evaluated again without stepping the machines, so k still applies to the
    // weights checked below.
    const uint32_t n = EvaluateLayer(rig.binding, *rig.input, 0, *rig.memory, *rig.workspace, rig.output->m_Values,
                                     *rig.clipMemory, direct);
    EXPECT_EQ(n, 2u);
    EXPECT_FALSE(direct);
    const ClipBlendingBuffers& buffers = *rig.Workspace().m_ClipBuffers;
    EXPECT_FLOAT_EQ(buffers.m_Weights[0], 1.0f - k);
    EXPECT_FLOAT_EQ(buffers.m_Weights[1], k);
    EXPECT_EQ(buffers.m_Values[0]->m_FloatValues.Get()[0], 40.0f);
    // The layer result mixes the frozen 40 with the destination's 100; k = 0.5 would give 20 + 50
    // = 70.
    EXPECT_NEAR(rig.Workspace().m_LayerValues->m_FloatValues.Get()[0], (1.0f - k) * 40.0f + k * 100.0f, 1e-4f);
}

TEST(ControllerEvaluationTest, SyncedLayerTimingWeight)
{
    for (bool affectsTiming : {false, true})
    {
        EvaluationRig rig;
        rig.AddClip(kRamp);
        rig.AddClip(kHeld);
        // One state with two motion sets: layer 0 plays set 0 and layer 1 set 1 of the same
        // machine. Clips are numbered by (layer, state) pairs, so layer 1 gets the second clip,
        // the held one.
        rig.AddState(0, {}, 1.0f, 2);
        rig.AddLayer(0, 0, 1.0f);
        LayerConstant* synced = rig.AddLayer(0, 1, 0.6f);
        synced->m_SyncedLayerAffectsTiming = affectsTiming;
        rig.Bind(nullptr, 2);
        rig.Frame(0.25f);
        EXPECT_FLOAT_EQ(rig.Workspace().m_MotionSetWeights[0], 1.0f);
        // The synced layer's weight reaches the motion set weights only when it affects timing.
        // The value blend checked below uses 0.6 in both runs.
        EXPECT_FLOAT_EQ(rig.Workspace().m_MotionSetWeights[1], affectsTiming ? 0.6f : 0.0f);
        // Layer 1 (held values) over layer 0 (the ramp) with weight 0.6.
        const float ramp = rig.Workspace().m_StateMachineOutputs[0]->m_Current.m_Time;
        EXPECT_NEAR(rig.OutFloat(0), ramp + 0.6f * (100.0f - ramp), 1e-4f);
    }
}

TEST(ControllerEvaluationTest, LayersByWeightModeAndMask)
{
    // Override mixes by the layer weight: 0.5 + 0.5 * (100 - 0.5) = 50.25 for float 0 and 15 + 0.5
    // * (50 - 15) = 32.5 for float 1. The additive case adds 0.5 * (100 - 100) = 0, so layer 0's
    // values remain.
    struct Case
    {
        const char* name;
        float storedWeight0;
        float weight1;
        bool additive;
        bool noMachine;
        bool maskFloat0;
        float expectedFloat0;
        float expectedFloat1;
    };
    // Layer 0 plays the ramp at time 0.5 (float 0 = 0.5, float 1 = 15); layer 1 the held
    // clip (100, 50) whose start values equal its values.
    const Case cases[] = {
        {"layer 0 has full weight whatever is stored", 0.0f, 0.0f, false, false, true, 0.5f, 15.0f},
        {"override at weight 0.5", 1.0f, 0.5f, false, false, true, 50.25f, 32.5f},
        {"override at weight 1", 1.0f, 1.0f, false, false, true, 100.0f, 50.0f},
        {"additive adds the change from the clip's start", 1.0f, 0.5f, true, false, true, 0.5f, 15.0f},
        {"a layer without machine contributes nothing", 1.0f, 1.0f, false, true, true, 0.5f, 15.0f},
        {"the layer mask keeps float 0 out", 1.0f, 1.0f, false, false, false, 0.5f, 50.0f},
    };
    for (const Case& c : cases)
    {
        EvaluationRig rig;
        rig.AddClip(kRamp);
        rig.AddClip(kHeld);
        // One state, a motion set per layer.
        rig.AddState(0, {}, 1.0f, 2);
        rig.AddLayer(0, 0, c.storedWeight0);
        LayerConstant* top = rig.AddLayer(0, 1, c.weight1);
        top->m_LayerBlendingMode = c.additive ? LayerBlendAdditive : LayerBlendOverride;
        if (c.noMachine)
            top->m_StateMachineIndex = LayerConstant::kNoStateMachine;
        rig.Bind(nullptr, 2);
        // The masks are created in Bind, so one can be changed only afterwards. The clip set
        // points at the same mask, so the edit reaches the next frame.
        if (!c.maskFloat0)
            rig.layerMasks[1]->m_FloatValues.Get()[0] = false;
        rig.Frame(0.5f);
        EXPECT_NEAR(rig.OutFloat(0), c.expectedFloat0, 1e-4f) << c.name;
        EXPECT_NEAR(rig.OutFloat(1), c.expectedFloat1, 1e-4f) << c.name;
    }
}

TEST(ControllerEvaluationTest, ValuesNoLayerWritesEndAsDefaults)
{
    EvaluationRig rig;
    rig.AddClip(kRamp);
    rig.AddState(0);
    rig.Bind();
    // The bound clip set points into maps, so the new map is used without binding again. The -1
    // leaves float 1 without a curve, and it ends at the default of -2.
    rig.maps[0].m_FloatMap = rig.b.Array<int32_t>({3, -1});
    rig.Frame(0.5f);
    EXPECT_NEAR(rig.OutFloat(0), 0.5f, 1e-6f);
    EXPECT_EQ(rig.OutFloat(1), -2.0f);
}

TEST(ControllerEvaluationTest, AnimatedParametersFollowTheOutput)
{
    EvaluationRig rig;
    rig.AddClip(kRamp);
    rig.AddState(0);
    // Parameter 2 (the float) is driven by float value 1.
    int32_t map[3] = {-1, -1, 1};
    // One entry for each of the three controller parameters, where -1 means no driving value. The
    // map is set before Bind because Bind passes the clip set to the functions that create the
    // controller's memory and workspace.
    rig.clipSet.m_ParameterCount = 3;
    rig.clipSet.m_ParameterMap = map;
    rig.Bind();
    rig.clipSet.m_ParameterMap = map;
    rig.Frame(0.5f);
    const ValueConstant& speed = rig.b.Entry(kEvalSpeed);
    // Float value 1 runs from 10 to 20, so at 0.5 the parameter must have received 15.
    EXPECT_NEAR(rig.Controller().m_Values->m_FloatValues.Get()[speed.m_Index], 15.0f, 1e-5f);
}

TEST(ControllerEvaluationTest, LoopPoseBlendMeetsAtTheSeamWithoutDrift)
{
    // Float 0 ramps 0 -> 1 over the cycle; with loop blending its start-to-stop difference
    // is spread over the cycle, so it ends where it starts and repeats every cycle.
    EvaluationRig rig;
    // Three frames at two a second make a cycle of one second, so the 40 steps of 0.1 below cover
    // four cycles and cross the seam repeatedly.
    ClipMuscleConstant* clip = rig.AddClip({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0.5f, 0, 0}, {0, 0, 0, 1, 0, 0}}, 2.0f, true);
    clip->m_LoopBlend = true;
    rig.AddState(0);
    rig.Bind();
    std::vector<float> seen;
    for (int frame = 0; frame < 40; ++frame)
    {
        rig.Frame(0.1f);
        seen.push_back(rig.OutFloat(0));
    }
    // At a cycle time of 0.3 the sample is 0.3 and the share of the difference removed is 0.3 * 1,
    // which leaves 0. The same cancellation holds at every phase, so any drift would show as a
    // value other than 0.
    for (float value : seen)
        EXPECT_NEAR(value, 0.0f, 1e-5f);
}
} // namespace
