// The Animator's parameter and state calls reached by name, as managed code reaches them: a
// bound Animator takes triggers, plays a state and reports it; an unbound one answers every
// call silently and is never bound by it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace
{
using namespace Kelvo;
using InternalCallTests::Call;

#define ANIMATOR_CALL(name) "MovraEngine.Animator::" name

ScriptingStringPtr S(const char* text) { return ScriptApi::NewString(text); }

// One layer whose machine holds Idle and Run; parameters Speed (float), Count (int), Fire (trigger).
class AnimatorCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KelvoControllerTests::ControllerBuilder& b = m_Maker.b;
        b.Parameters({{AnimatorNameHash("Speed"), ValueTypeFloat},
                      {AnimatorNameHash("Count"), ValueTypeInt},
                      {AnimatorNameHash("Fire"), ValueTypeTrigger}});
        std::vector<StateConstant*> states;
        for (const char* name : {"Idle", "Run"})
        {
            BlendTreeConstant* trees[1] = {CreateSingleClipBlendTree(0, b.arena)};
            StateConstant* state = StateConstant::Create(nullptr, 0, false, false, trees, 1, AnimatorNameHash(name),
                                                         AnimatorNameHash(std::string("Base Layer.") + name), 1.0f,
                                                         0.0f, 0, true, b.arena);
            state->m_LeafInfoArray.Get()[0].m_IDArray.m_Count = 1;
            state->m_LeafInfoArray.Get()[0].m_IDArray.m_Data.Set(b.Array<uint32_t>({0}));
            states.push_back(state);
        }
        StateMachineConstant* machine = StateMachineConstant::Create(states.data(), 2, 0, nullptr, 0, 1, b.arena);
        LayerConstant* layer = CreateLayerConstant(0, 0, b.arena);
        layer->m_DefaultWeight = 1.0f;
        layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
        ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, b.valuesConstant, b.values, b.arena);

        AnimationClip* clip = m_Clips.Make("Still", {}, 0);
        m_Controller = dynamic_cast<AnimatorController*>(
            ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(m_Controller, nullptr);
        m_Controller->SetController(constant, 0);
        m_Controller->SetAnimationClips({clip->GetInstanceID()});

        m_Object = CreateGameObject("Runner", "Transform", nullptr);
        std::string error;
        m_Animator = dynamic_cast<Animator*>(AddComponentByClassName(*m_Object, "Animator", &error));
        ASSERT_NE(m_Animator, nullptr) << error;
        m_Self = GetScriptingWrapper(m_Animator);
        ASSERT_NE(m_Self, nullptr);
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
    }
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        if (m_Object != nullptr)
            DestroyObjectImmediately(m_Object);
        if (m_Controller != nullptr)
            DestroyObjectImmediately(m_Controller);
    }
    MovraEngine::AnimatorStateInfo StateInfo(int32_t layer)
    {
        return Call<MovraEngine::AnimatorStateInfo>(ANIMATOR_CALL("GetCurrentAnimatorStateInfo"), m_Self, layer);
    }
    void Play(const char* state, int32_t layer, float time)
    {
        Call<void>(ANIMATOR_CALL("Play"), m_Self, static_cast<int32_t>(AnimatorNameHash(state)), layer, time);
    }
    bool Fire() { return Call<bool>(ANIMATOR_CALL("GetBoolString"), m_Self, S("Fire")); }

    AnimatorBindingTests::ControllerMaker m_Maker;
    AnimatorBindingTests::ClipMaker m_Clips;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_Object = nullptr;
    Animator* m_Animator = nullptr;
    ScriptingObjectPtr m_Self = nullptr;
};
} // namespace

TEST_F(AnimatorCallsTest, ABoundAnimatorTakesTriggersPlaysAStateAndReportsIt)
{
    m_Animator->SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(m_Animator->IsBound());

    Call<void>(ANIMATOR_CALL("SetTriggerString"), m_Self, S("Fire"));
    EXPECT_TRUE(Fire());
    Call<void>(ANIMATOR_CALL("ResetTriggerString"), m_Self, S("Fire"));
    EXPECT_FALSE(Fire());
    Call<void>(ANIMATOR_CALL("SetTriggerString"), m_Self, S("Jump"));
    EXPECT_NE(TestConsoleText().find("Parameter 'Jump' does not exist."), std::string::npos) << TestConsoleText();

    const MovraEngine::AnimatorStateInfo idle = StateInfo(0);
    EXPECT_EQ(static_cast<uint32_t>(idle.m_Name), AnimatorNameHash("Idle"));
    EXPECT_EQ(static_cast<uint32_t>(idle.m_Path), AnimatorNameHash("Base Layer.Idle"));
    EXPECT_EQ(idle.m_Loop, 1);

    Play("Run", 0, 0.25f);
    Call<void>(ANIMATOR_CALL("Update"), m_Self, 1.0f / 30.0f);
    const MovraEngine::AnimatorStateInfo run = StateInfo(0);
    EXPECT_EQ(static_cast<uint32_t>(run.m_Name), AnimatorNameHash("Run"));
    EXPECT_GT(run.m_NormalizedTime, 0.25f);
}

TEST_F(AnimatorCallsTest, AnUnboundAnimatorAnswersSilentlyAndNoCallBindsIt)
{
    // Named states of the controllerless path are not reached through these calls either.
    m_Animator->AddState("Idle", 1.0f);
    const struct
    {
        const char* what;
        bool controller;
        bool active;
    } cases[] = {
        {"no controller", false, true},
        {"a controller not bound yet", true, true},
        {"an inactive game object", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Object->Activate(); // a no-op when already active
        m_Animator->SetRuntimeAnimatorController(c.controller ? m_Controller : nullptr);
        if (!c.active)
            m_Object->Deactivate(0);
        ASSERT_FALSE(m_Animator->IsBoundNoBind());
        TestConsoleText().clear();

        Call<void>(ANIMATOR_CALL("SetTriggerString"), m_Self, S("Fire"));
        Call<void>(ANIMATOR_CALL("ResetTriggerString"), m_Self, S("Fire"));
        Call<void>(ANIMATOR_CALL("SetFloatString"), m_Self, S("Missing"), 1.0f);
        EXPECT_EQ(Call<int32_t>(ANIMATOR_CALL("GetIntegerString"), m_Self, S("Count")), 0);
        EXPECT_FALSE(Fire());
        Play("Idle", 0, 0.5f);
        Play("Idle", -1, 0.5f);
        const MovraEngine::AnimatorStateInfo info = StateInfo(0);
        const MovraEngine::AnimatorStateInfo zero{};
        EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);

        EXPECT_EQ(TestConsoleText(), "");
        EXPECT_FALSE(m_Animator->IsBoundNoBind());
        EXPECT_FALSE(m_Animator->GetTrigger("Fire"));
        EXPECT_EQ(m_Animator->GetCurrentStateName(0), "");
    }
    m_Object->Activate();
}
