// A bound Animator's parameters and states: result kinds by parameter type, Play's checks
// (layer -1, an unknown hash, a synchronised layer, an invalid layer, -infinity for the state
// already playing) and the state a goto request leads to after one update.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "base/Logging.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
using namespace Kelvo;

// Two states (Idle, Run) in one machine with two motion sets: layer 0 owns it, layer 1 is
// synchronised to it. Parameters Speed (float), Count (int), Go (bool), Fire (trigger).
class AnimatorParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KelvoControllerTests::ControllerBuilder& b = m_Maker.b;
        b.Parameters({{AnimatorNameHash("Speed"), ValueTypeFloat},
                      {AnimatorNameHash("Count"), ValueTypeInt},
                      {AnimatorNameHash("Go"), ValueTypeBool},
                      {AnimatorNameHash("Fire"), ValueTypeTrigger}});
        std::vector<StateConstant*> states;
        for (const char* name : {"Idle", "Run"})
        {
            // One tree for each motion set. The controller is given a single clip, so both layers
            // play the same one in both states.
            BlendTreeConstant* trees[2] = {CreateSingleClipBlendTree(0, b.arena), CreateSingleClipBlendTree(0, b.arena)};
            StateConstant* state = StateConstant::Create(nullptr, 0, false, false, trees, 2, AnimatorNameHash(name),
                                                         AnimatorNameHash(std::string("Base Layer.") + name), 1.0f,
                                                         0.0f, 0, true, b.arena);
            for (uint32_t m = 0; m < 2; ++m)
            {
                state->m_LeafInfoArray.Get()[m].m_IDArray.m_Count = 1;
                state->m_LeafInfoArray.Get()[m].m_IDArray.m_Data.Set(b.Array<uint32_t>({0}));
            }
            // Idle goes in first and so has index 0; the tests rely on it being the state the
            // machine starts in.
            states.push_back(state);
        }
        StateMachineConstant* machine = StateMachineConstant::Create(states.data(), 2, 0, nullptr, 0, 2, b.arena);
        // Both layers name machine 0 but different motion sets, 0 and 1. That makes layer 1 follow
        // layer 0 instead of running states of its own.
        LayerConstant* layers[2] = {CreateLayerConstant(0, 0, b.arena), CreateLayerConstant(0, 1, b.arena)};
        for (LayerConstant* layer : layers)
        {
            layer->m_DefaultWeight = 1.0f;
            layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
        }
        // The constant is built in m_Maker's arena, so m_Maker has to outlive the controller that
        // uses it. It does: TearDown destroys the controller, and the fixture's members go only
        // after that.
        ControllerConstant* constant =
            CreateControllerConstant(2, layers, 1, &machine, b.valuesConstant, b.values, b.arena);

        AnimationClip* clip = m_Clips.Make("Still", {}, 0);
        m_Controller = dynamic_cast<AnimatorController*>(
            ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(m_Controller, nullptr);
        m_Controller->SetController(constant, 0);
        m_Controller->SetAnimationClips({clip->GetInstanceID()});

        m_Object = CreateGameObject("Player", "Transform", nullptr);
        std::string error;
        m_Animator = dynamic_cast<Animator*>(AddComponentByClassName(*m_Object, "Animator", &error));
        ASSERT_NE(m_Animator, nullptr) << error;
        m_Animator->SetRuntimeAnimatorController(m_Controller);
        // IsBound binds when needed, unlike IsBoundNoBind, so from here on the tests work with a
        // bound Animator.
        ASSERT_TRUE(m_Animator->IsBound());
        // Capture starts after the set-up, so the messages the tests search for come from their
        // own calls.
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
    }
    // Runs even when an ASSERT in SetUp stopped it halfway, hence the null checks. The game object
    // goes first, as its Animator still uses the controller.
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        if (m_Object != nullptr)
            DestroyObjectImmediately(m_Object);
        if (m_Controller != nullptr)
            DestroyObjectImmediately(m_Controller);
    }
    // Gives the current state's name hash, or 0 when the layer has no state information to give.
    uint32_t CurrentState(int layer)
    {
        AnimatorStateRecord info;
        return m_Animator->GetCurrentStateInfo(layer, info) ? static_cast<uint32_t>(info.nameHash) : 0u;
    }
    // Advances one thirtieth of a second, which is also what makes a pending Play take effect.
    void Step() { m_Animator->Update(1.0f / 30.0f); }

    AnimatorBindingTests::ControllerMaker m_Maker;
    AnimatorBindingTests::ClipMaker m_Clips;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_Object = nullptr;
    Animator* m_Animator = nullptr;
};
} // namespace

TEST_F(AnimatorParameterTest, ResultKindsFollowTheParameterTypes)
{
    const uint32_t speed = AnimatorNameHash("Speed"), count = AnimatorNameHash("Count");
    const uint32_t go = AnimatorNameHash("Go"), fire = AnimatorNameHash("Fire");
    // The calls run in the order written while this table is being filled, before any result is
    // checked. The reads further down depend on that: Speed was set to 0.5, and the later
    // mismatched calls on it must leave it so.
    const struct
    {
        const char* what;
        ParameterResult result;
        ParameterResult expected;
    } cases[] = {
        {"float on a float", m_Animator->SetFloatID(speed, 0.5f), kParameterSuccess},
        {"float on an integer", m_Animator->SetFloatID(count, 1.0f), kParameterTypeMismatch},
        {"integer on an integer", m_Animator->SetIntegerID(count, 3), kParameterSuccess},
        {"integer on a float", m_Animator->SetIntegerID(speed, 3), kParameterTypeMismatch},
        {"trigger on a bool", m_Animator->SetTriggerID(go), kParameterSuccess},
        {"bool on a trigger", m_Animator->SetBoolID(fire, true), kParameterSuccess},
        {"bool on a float", m_Animator->SetBoolID(speed, true), kParameterTypeMismatch},
        {"unknown name", m_Animator->SetFloatID(AnimatorNameHash("Nope"), 1.0f), kParameterNotFound},
        {"hash 0", m_Animator->SetFloatID(0, 1.0f), kParameterNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    // Each variable starts with a value that differs from the expected one, so a getter that
    // reports success without writing would be noticed.
    float f = -1.0f;
    EXPECT_EQ(m_Animator->GetFloatID(speed, f), kParameterSuccess);
    EXPECT_FLOAT_EQ(f, 0.5f);
    int32_t i = -1;
    EXPECT_EQ(m_Animator->GetIntegerID(count, i), kParameterSuccess);
    EXPECT_EQ(i, 3);
    // Go was set by SetTriggerID above: a trigger call on a bool parameter sets it to true, and
    // ResetTriggerID below brings it back to false.
    bool flag = false;
    EXPECT_EQ(m_Animator->GetBoolID(go, flag), kParameterSuccess);
    EXPECT_TRUE(flag);
    EXPECT_EQ(m_Animator->ResetTriggerID(go), kParameterSuccess);
    EXPECT_EQ(m_Animator->GetBoolID(go, flag), kParameterSuccess);
    EXPECT_FALSE(flag);
    // A failed read gives 0.
    f = 7.0f;
    EXPECT_EQ(m_Animator->GetFloatID(count, f), kParameterTypeMismatch);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(AnimatorParameterTest, PlayChecksItsLayerAndStateAndTakesEffectAtTheNextUpdate)
{
    const uint32_t idle = AnimatorNameHash("Idle"), run = AnimatorNameHash("Run");
    EXPECT_EQ(CurrentState(0), idle);

    // One call logs both messages: no layer has this state, so the layer is still -1 when it is
    // checked.
    m_Animator->Play(-1, AnimatorNameHash("Nowhere"), 0.0f);
    EXPECT_NE(TestConsoleText().find("Animator.GotoState: State could not be found"), std::string::npos);
    EXPECT_NE(TestConsoleText().find("Invalid Layer Index"), std::string::npos);
    // Cleared between the steps because "Invalid Layer Index" is searched for again below and must
    // not be found in old text.
    TestConsoleText().clear();
    // Run does exist, so the refusal is due to the layer alone.
    m_Animator->Play(1, run, 0.0f);
    EXPECT_NE(TestConsoleText().find("Calling Animator.GotoState on Synchronize layer"), std::string::npos);
    TestConsoleText().clear();
    AnimatorStateRecord info;
    // A marker value: a failed query must leave the caller's record as it was.
    info.length = 9.0f;
    EXPECT_FALSE(m_Animator->GetCurrentStateInfo(99, info));
    EXPECT_EQ(info.length, 9.0f);
    EXPECT_NE(TestConsoleText().find("Invalid Layer Index"), std::string::npos);

    // Layer -1 finds the state's layer by name or by full path; the state changes at the update.
    m_Animator->Play(-1, AnimatorNameHash("Base Layer.Run"), 0.5f);
    // Play only stores the request, so the old state is still reported until the update.
    EXPECT_EQ(CurrentState(0), idle);
    Step();
    EXPECT_EQ(CurrentState(0), run);
    ASSERT_TRUE(m_Animator->GetCurrentStateInfo(0, info));
    EXPECT_EQ(static_cast<uint32_t>(info.pathHash), AnimatorNameHash("Base Layer.Run"));
    // The update that enters the state also advances it, so the time is already past the requested
    // 0.5.
    EXPECT_GT(info.normalizedTime, 0.5f);
    // The synchronised layer follows its source layer's state.
    EXPECT_EQ(CurrentState(1), run);

    // -infinity for the state already playing changes nothing; for another it starts at 0.
    const float timeBefore = info.normalizedTime;
    // A restart would put the time near 0 after the step, so a time above timeBefore shows that
    // the state simply played on.
    m_Animator->Play(0, run, -std::numeric_limits<float>::infinity());
    Step();
    ASSERT_TRUE(m_Animator->GetCurrentStateInfo(0, info));
    EXPECT_GT(info.normalizedTime, timeBefore);
    m_Animator->Play(0, idle, -std::numeric_limits<float>::infinity());
    Step();
    ASSERT_TRUE(m_Animator->GetCurrentStateInfo(0, info));
    EXPECT_EQ(static_cast<uint32_t>(info.nameHash), idle);
    // The state started at 0 and had one step, so its time is small but need not be exactly 0.
    EXPECT_LT(info.normalizedTime, 0.1f);
}

TEST_F(AnimatorParameterTest, ANoticeDropsTheStateAndTheParametersBackToTheirDefaults)
{
    ASSERT_EQ(m_Animator->SetFloatID(AnimatorNameHash("Speed"), 2.0f), kParameterSuccess);
    m_Animator->Play(0, AnimatorNameHash("Run"), 0.0f);
    Step();
    EXPECT_EQ(CurrentState(0), AnimatorNameHash("Run"));
    m_Animator->ClearBindings();
    // Asked without binding, since IsBound would bind again at once and hide that the bindings
    // were gone.
    EXPECT_FALSE(m_Animator->IsBoundNoBind());
    ASSERT_TRUE(m_Animator->IsBound());
    float speed = -1.0f;
    // Rebinding starts from the controller's constant: Speed is back at its default 0 instead of
    // 2, and the machine is in Idle instead of Run.
    EXPECT_EQ(m_Animator->GetFloatID(AnimatorNameHash("Speed"), speed), kParameterSuccess);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(CurrentState(0), AnimatorNameHash("Idle"));
}
