// The least Animator: states by name, a play on layer 0 at a normalised time, steps over the
// state's length forwards and backwards, and refused plays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "tests/Runtime/Animator/AnimatorMessageProbe.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

// The clip class, without its header's maths names next to the Kelvo suites of this batch.
void RegisterAnimationClipClass();

// The notice recorders of the avatar and controller suites.
void RegisterAvatarNoticeRecorder();
void RegisterControllerNoticeRecorder();

namespace
{
// A class slot no class uses, for the suites' own handlers.
constexpr int kTestHandlersClassSlot = 9903;

class AnimatorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterAnimatorClass();
            RegisterAvatarClass();
            RegisterAnimationClipClass();
            RegisterMeshClasses();
            AnimatorMessageTests::RegisterAnimatorMessageProbe();
            AddClassRegistration(kTestHandlersClassSlot, nullptr, [] {
                RegisterAvatarNoticeRecorder();
                RegisterControllerNoticeRecorder();
            });
        });
    }
};
::testing::Environment* const g_AnimatorEnvironment = ::testing::AddGlobalTestEnvironment(new AnimatorEnvironment);

class AnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = CreateGameObject("Animated", "Transform", nullptr);
        ASSERT_NE(m_Object, nullptr);
        std::string error;
        m_Animator = dynamic_cast<Animator*>(AddComponentByClassName(*m_Object, "Animator", &error));
        ASSERT_NE(m_Animator, nullptr) << error;
    }
    void TearDown() override { DestroyObjectImmediately(m_Object); }
    GameObject* m_Object = nullptr;
    Animator* m_Animator = nullptr;
};
} // namespace

TEST_F(AnimatorTest, AStatePlaysAtANormalisedTimeAndAdvancesOverItsLength)
{
    m_Animator->AddState("Open", 2.0f);
    m_Animator->AddState("Close", 0.5f);
    EXPECT_EQ(m_Animator->GetCurrentStateName(0), "");
    EXPECT_EQ(m_Animator->GetNormalizedTime(0), 0.0f);

    ASSERT_TRUE(m_Animator->Play("Open", 0, 0.0f));
    m_Animator->Update(0.5f);
    EXPECT_FLOAT_EQ(m_Animator->GetNormalizedTime(0), 0.25f);
    EXPECT_FLOAT_EQ(m_Animator->GetCurrentLength(0), 2.0f);

    ASSERT_TRUE(m_Animator->Play("Close", 0, 1.0f));
    m_Animator->Update(-0.25f);
    EXPECT_FLOAT_EQ(m_Animator->GetNormalizedTime(0), 0.5f);
    EXPECT_EQ(m_Animator->GetCurrentStateName(0), "Close");
}

TEST_F(AnimatorTest, UnknownStatesOtherLayersAndBadNumbersChangeNothing)
{
    m_Animator->AddState("Open", 1.0f);
    m_Animator->AddState("Zero", 0.0f); // one frame long
    ASSERT_TRUE(m_Animator->Play("Open", 0, 0.5f));
    EXPECT_FALSE(m_Animator->Play("Missing", 0, 0.0f));
    EXPECT_FALSE(m_Animator->Play("Open", 1, 0.0f));
    EXPECT_EQ(m_Animator->GetNormalizedTime(1), 0.0f);
    m_Animator->Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(m_Animator->GetNormalizedTime(0), 0.5f);
    ASSERT_TRUE(m_Animator->Play("Zero", 0, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(m_Animator->GetNormalizedTime(0), 0.0f);
    m_Animator->Update(1.0f / 30.0f);
    EXPECT_NEAR(m_Animator->GetNormalizedTime(0), 1.0f, 1e-5f);
}
