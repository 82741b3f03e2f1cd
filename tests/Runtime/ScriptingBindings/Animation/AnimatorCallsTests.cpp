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
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "tests/Runtime/Animator/NamedStateController.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace
{
using InternalCallTests::Call;

// Adjacent string literals are joined, so ANIMATOR_CALL("Play") becomes
// "MovraEngine.Animator::Play". The argument must itself be a literal; a const char* variable
// would not compile.
#define ANIMATOR_CALL(name) "MovraEngine.Animator::" name

ScriptingStringPtr S(const char* text) { return ScriptApi::NewString(text); }

// One layer whose machine holds Idle and Run; parameters Speed (float), Count (int), Fire (trigger).
class AnimatorCallsTest : public ::testing::Test
{
protected:
    // The console hook goes in last, after the text is cleared, so messages from building the
    // object stay out of what the tests read. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        ASSERT_NE(m_Controller.Get(), nullptr);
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
        // SetUp can stop at its first check, before the object is made, and TearDown then finds
        // the pointer still null.
        if (m_Object != nullptr)
            DestroyObjectImmediately(m_Object);
    }
    MovraEngine::AnimatorStateInfo StateInfo(int32_t layer)
    {
        return Call<MovraEngine::AnimatorStateInfo>(ANIMATOR_CALL("GetCurrentAnimatorStateInfo"), m_Self, layer);
    }
    void Play(const char* state, int32_t layer, float time)
    {
        // The hash travels as a signed 32-bit argument with its bits unchanged. The tests cast
        // m_Name and m_Path back to uint32_t before comparing them with AnimatorNameHash.
        Call<void>(ANIMATOR_CALL("Play"), m_Self, static_cast<int32_t>(AnimatorNameHash(state)), layer, time);
    }
    bool Fire() { return Call<bool>(ANIMATOR_CALL("GetBoolString"), m_Self, S("Fire")); }

    // As a member, the controller is built before SetUp and destroyed after TearDown, so it
    // outlives the Animator that refers to it.
    AnimatorBindingTests::NamedStateController m_Controller{
        {{"Idle", 1.0f, true}, {"Run", 1.0f, true}},
        {{"Speed", AnimatorBindingTests::kFloatParameter},
         {"Count", AnimatorBindingTests::kIntParameter},
         {"Fire", AnimatorBindingTests::kTriggerParameter}}};
    GameObject* m_Object = nullptr;
    Animator* m_Animator = nullptr;
    ScriptingObjectPtr m_Self = nullptr;
};
} // namespace

TEST_F(AnimatorCallsTest, ABoundAnimatorTakesTriggersPlaysAStateAndReportsIt)
{
    ASSERT_TRUE(m_Controller.Bind(*m_Animator));

    Call<void>(ANIMATOR_CALL("SetTriggerString"), m_Self, S("Fire"));
    EXPECT_TRUE(Fire());
    Call<void>(ANIMATOR_CALL("ResetTriggerString"), m_Self, S("Fire"));
    EXPECT_FALSE(Fire());
    // No parameter is called Jump. The call reports that on the console and returns, so the test
    // looks for the message rather than for an exception.
    Call<void>(ANIMATOR_CALL("SetTriggerString"), m_Self, S("Jump"));
    EXPECT_NE(TestConsoleText().find("Parameter 'Jump' does not exist."), std::string::npos) << TestConsoleText();

    // Nothing has been played yet, so this is the state the machine starts in. m_Name is the hash
    // of the bare state name, while m_Path also includes the layer name.
    const MovraEngine::AnimatorStateInfo idle = StateInfo(0);
    EXPECT_EQ(static_cast<uint32_t>(idle.m_Name), AnimatorNameHash("Idle"));
    EXPECT_EQ(static_cast<uint32_t>(idle.m_Path), AnimatorNameHash("Base Layer.Idle"));
    EXPECT_EQ(idle.m_Loop, 1);

    Play("Run", 0, 0.25f);
    Call<void>(ANIMATOR_CALL("Update"), m_Self, 1.0f / 30.0f);
    const MovraEngine::AnimatorStateInfo run = StateInfo(0);
    EXPECT_EQ(static_cast<uint32_t>(run.m_Name), AnimatorNameHash("Run"));
    // Play asked for 0.25 and one update of 1/30 s followed. A value above 0.25 shows that time
    // ran on from the requested start; how far it ran is not checked.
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
        // The order matters: the object is activated first, since the previous row may have left
        // it inactive, then the controller is set, and deactivation comes last. The assertion
        // below confirms that the row really starts unbound.
        m_Animator->SetRuntimeAnimatorController(c.controller ? m_Controller.Get() : nullptr);
        if (!c.active)
            m_Object->Deactivate(0);
        ASSERT_FALSE(m_Animator->IsBoundNoBind());
        TestConsoleText().clear();

        Call<void>(ANIMATOR_CALL("SetTriggerString"), m_Self, S("Fire"));
        Call<void>(ANIMATOR_CALL("ResetTriggerString"), m_Self, S("Fire"));
        // A bound Animator complains about an unknown parameter, as with Jump above. Here the same
        // mistake must leave the console empty.
        Call<void>(ANIMATOR_CALL("SetFloatString"), m_Self, S("Missing"), 1.0f);
        EXPECT_EQ(Call<int32_t>(ANIMATOR_CALL("GetIntegerString"), m_Self, S("Count")), 0);
        EXPECT_FALSE(Fire());
        Play("Idle", 0, 0.5f);
        Play("Idle", -1, 0.5f);
        const MovraEngine::AnimatorStateInfo info = StateInfo(0);
        const MovraEngine::AnimatorStateInfo zero{};
        // Comparing the bytes covers the whole structure at once, so a field added later is
        // checked too.
        EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);

        EXPECT_EQ(TestConsoleText(), "");
        // These checks come after all the calls, so a single call that bound the Animator, set the
        // trigger or started the Idle state added above would show up here.
        EXPECT_FALSE(m_Animator->IsBoundNoBind());
        EXPECT_FALSE(m_Animator->GetTrigger("Fire"));
        EXPECT_EQ(m_Animator->GetCurrentStateName(0), "");
    }
    m_Object->Activate();
}
