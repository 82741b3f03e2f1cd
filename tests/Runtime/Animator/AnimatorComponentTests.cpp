// The Animator component around its evaluation: the material properties it wrote leave with it,
// culling by the renderers below it and their visibility events, the messages to scripts
// ("OnAnimatorMove", "OnAnimatorIK"), the rebind after an avatar notice and whether the
// per-frame passes run while time is stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"
#include "tests/Runtime/Animator/AnimatorMessageProbe.h"
#include "tests/Runtime/Animator/SwingController.h"

namespace
{
using namespace Kelvo;
using AnimatorMessageTests::AnimatorMessagesHeard;

Transform* TransformOf(GameObject* object) { return dynamic_cast<Transform*>(object->GetTransform()); }

// "Player" with an Animator over a child "Body" that has a mesh renderer; the controller plays
// one looping state "Swing" of one clip, whose dense curves hold 0.5 throughout.
class AnimatorComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Player = Make("Player", nullptr);
        m_Body = Make("Body", m_Player, "MeshRenderer");
        m_Renderer = dynamic_cast<Renderer*>(m_Body->FindComponentDerived(Renderer::kClassId));
        ASSERT_NE(m_Renderer, nullptr);
        AnimatorMessagesHeard().clear();
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
    }
    GameObject* Make(const char* name, GameObject* parent, const char* component = "Transform")
    {
        GameObject* object = CreateGameObject(name, component, nullptr);
        m_Made.push_back(object->GetInstanceID());
        if (parent != nullptr)
            TransformOf(object)->SetParent(TransformOf(parent));
        return object;
    }
    // A controller of one layer and one state playing `clip`.
    AnimatorController* MakeController(AnimationClip* clip)
    {
        ControllerConstant* constant = AnimatorTestControllers::SwingController(m_Maker.b);
        auto* controller = dynamic_cast<AnimatorController*>(
            ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        controller->SetController(constant, 0);
        controller->SetAnimationClips({clip->GetInstanceID()});
        m_Made.push_back(controller->GetInstanceID());
        return controller;
    }
    Animator* AddAnimator(GameObject* object, AnimatorController* controller)
    {
        std::string error;
        auto* animator = dynamic_cast<Animator*>(AddComponentByClassName(*object, "Animator", &error));
        EXPECT_NE(animator, nullptr) << error;
        if (animator != nullptr)
            animator->SetRuntimeAnimatorController(controller);
        return animator;
    }
    // An Animator on the player whose clip moves the body's local position.
    Animator* BodyMover()
    {
        const GenericBinding position =
            AnimatorBindingTests::TransformBindingOf(AnimationAttributeHash("Body"), kBindLocalPosition);
        Animator* animator = AddAnimator(m_Player, MakeController(m_Clips.Make("Move", {position}, 3)));
        EXPECT_TRUE(animator != nullptr && animator->IsBound());
        return animator;
    }
    float BodyX() const { return TransformOf(m_Body)->GetLocalPosition().x; }
    float NormalizedTime(Animator& animator)
    {
        AnimatorStateRecord info;
        EXPECT_TRUE(animator.GetCurrentStateInfo(0, info));
        return info.normalizedTime;
    }

    AnimatorBindingTests::ControllerMaker m_Maker;
    AnimatorBindingTests::ClipMaker m_Clips;
    std::vector<int32_t> m_Made;
    GameObject* m_Player = nullptr;
    GameObject* m_Body = nullptr;
    Renderer* m_Renderer = nullptr;
};

// The engine clock: a TimeManager in the manager table driven by a fake monotonic clock.
double g_FakeNow = 500.0;
double FakeClock() { return g_FakeNow; }

class TestClock
{
public:
    TestClock()
    {
        g_FakeNow = 500.0;
        SetMonotonicClock(&FakeClock);
        m_Time = dynamic_cast<TimeManager*>(ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kTimeManager, m_Time);
    }
    ~TestClock()
    {
        SetManagerInTable(kTimeManager, nullptr);
        DestroyObjectNoChecks(m_Time);
        SetMonotonicClock(nullptr);
    }
    // One player-loop frame that took `seconds` of real time.
    void Frame(double seconds)
    {
        g_FakeNow += seconds;
        m_Time->Update();
        while (m_Time->StepFixedTime())
        {
        }
    }
    TimeManager& Time() { return *m_Time; }

private:
    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(AnimatorComponentTest, ADeactivatedAnimatorClearsTheMaterialPropertiesItWrote)
{
    const FastPropertyName glow("_AnimatorGlow");
    GenericBinding material;
    ASSERT_TRUE(AnimationBindingRegistry::Get().ParseCustomAttribute(Renderer::kClassId, "material._AnimatorGlow",
                                                                      false, material));
    material.path = AnimationAttributeHash("Body");
    Animator* animator = AddAnimator(m_Player, MakeController(m_Clips.Make("Glow", {material}, 1)));
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(animator->GetMaterialPropertyTargetCount(), 1);
    animator->Update(1.0f / 30.0f);
    ASSERT_NE(m_Renderer->GetCustomPropertiesForDraw(), nullptr);
    const float* written = m_Renderer->GetCustomPropertiesForDraw()->FindFloat(glow.index);
    ASSERT_NE(written, nullptr);
    EXPECT_FLOAT_EQ(*written, 0.5f);

    // A rebind after a notice finds the same renderer: it is listed once.
    animator->ClearBindings();
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(animator->GetMaterialPropertyTargetCount(), 1);

    m_Player->SetActivation(false);
    EXPECT_EQ(m_Renderer->GetCustomPropertiesForDraw(), nullptr) << "the overrides leave with the Animator";
    EXPECT_EQ(animator->GetMaterialPropertyTargetCount(), 0);
    EXPECT_FALSE(animator->IsBoundNoBind());
    animator->Deactivate(0); // a second time: nothing left to clear

    // Active again, it binds and writes again; a renderer destroyed meanwhile is skipped.
    m_Player->SetActivation(true);
    ASSERT_TRUE(animator->IsBound());
    animator->Update(1.0f / 30.0f);
    ASSERT_NE(m_Renderer->GetCustomPropertiesForDraw(), nullptr);
    DestroyObjectImmediately(m_Renderer);
    m_Player->SetActivation(false);
    EXPECT_EQ(animator->GetMaterialPropertyTargetCount(), 0);
}

TEST_F(AnimatorComponentTest, CullingByRenderersFollowsTheirVisibilityEvents)
{
    Animator* animator = BodyMover();
    EXPECT_TRUE(animator->IsVisible()) << "always animate";
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_EQ(animator->GetWatchedRendererCount(), 1);

    m_Renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    animator->Update(1.0f / 30.0f);
    EXPECT_EQ(BodyX(), 0.0f) << "an invisible Animator advances but does not pose";
    const float advanced = NormalizedTime(*animator);
    EXPECT_GT(advanced, 0.0f);
    m_Renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    animator->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(BodyX(), 0.5f);

    // A renderer added to a child is not watched until culling is set up again; one added to
    // the Animator's own game object sets it up at once.
    GameObject* hat = Make("Hat", m_Body);
    std::string error;
    ASSERT_NE(AddComponentByClassName(*hat, "MeshRenderer", &error), nullptr) << error;
    EXPECT_EQ(animator->GetWatchedRendererCount(), 1);
    ASSERT_NE(AddComponentByClassName(*m_Player, "MeshRenderer", &error), nullptr) << error;
    EXPECT_EQ(animator->GetWatchedRendererCount(), 3);
    EXPECT_TRUE(animator->IsVisible()) << "found renderers keep the flag until they report";

    // Destroying the visible renderer leaves two that have not been seen.
    DestroyObjectImmediately(m_Renderer);
    m_Renderer = nullptr;
    EXPECT_EQ(animator->GetWatchedRendererCount(), 2);
    EXPECT_FALSE(animator->IsVisible());

    // Nothing to watch: never visible.
    GameObject* lone = Make("Lone", nullptr);
    Animator* bare = AddAnimator(lone, dynamic_cast<AnimatorController*>(animator->GetRuntimeAnimatorController()));
    ASSERT_NE(bare, nullptr);
    bare->SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_EQ(bare->GetWatchedRendererCount(), 0);
    EXPECT_FALSE(bare->IsVisible());
}

TEST_F(AnimatorComponentTest, AVisibleAgainAnimatorPosesAtOnceWhileTimeRuns)
{
    Animator* animator = BodyMover();
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    m_Renderer->BecameInvisible();
    ASSERT_FALSE(animator->IsVisible());
    TestClock clock;
    clock.Frame(0.0);
    clock.Frame(0.02);
    ASSERT_GT(clock.Time().GetDeltaTime(), 0.0f);
    m_Renderer->BecameVisible();
    EXPECT_FLOAT_EQ(BodyX(), 0.5f) << "posed without waiting for the next frame";
}

TEST_F(AnimatorComponentTest, AScriptWithOnAnimatorMoveMovesTheObjectItself)
{
    // The clip moves the Animator's own transform: a root curve.
    const GenericBinding root = AnimatorBindingTests::TransformBindingOf(0, kBindLocalPosition);
    AnimatorController* controller = MakeController(m_Clips.Make("Slide", {root}, 3));
    Animator* animator = AddAnimator(m_Player, controller);
    ASSERT_TRUE(animator->IsBound());
    animator->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(TransformOf(m_Player)->GetPosition().x, 0.5f) << "without a script the root curve moves it";
    EXPECT_TRUE(AnimatorMessagesHeard().empty());

    TransformOf(m_Player)->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    std::string error;
    ASSERT_NE(AddComponentByClassName(*m_Player, "AnimatorMessageProbe", &error), nullptr) << error;
    animator->Update(1.0f / 30.0f);
    EXPECT_EQ(AnimatorMessagesHeard(), (std::vector<std::string>{"move"}));
    EXPECT_FLOAT_EQ(TransformOf(m_Player)->GetPosition().x, 3.0f) << "the script decides";

    // "OnAnimatorIK" carries the layer and reaches only a game object that handles it.
    AnimatorMessagesHeard().clear();
    EXPECT_TRUE(animator->SendAnimatorIK(2));
    EXPECT_EQ(AnimatorMessagesHeard(), (std::vector<std::string>{"ik 2"}));
    GameObject* other = Make("Other", nullptr);
    Animator* quiet = AddAnimator(other, controller);
    AnimatorMessagesHeard().clear();
    EXPECT_FALSE(quiet->SendAnimatorIK(0)) << "nobody heard it";
    EXPECT_TRUE(AnimatorMessagesHeard().empty());
}

// What the clip events of the last test reached, and the controller a receiver destroys.
std::vector<std::string> g_EventsFired;
int32_t g_ControllerToDestroy = 0;
bool RecordEvent(AnimationEvent& event, AnimationState*, Object&)
{
    g_EventsFired.push_back(event.functionName);
    if (event.functionName == "Destroy" && g_ControllerToDestroy != 0)
        if (Object* controller = FindObjectByInstanceId(g_ControllerToDestroy))
            DestroyObjectImmediately(controller);
    return true;
}

TEST_F(AnimatorComponentTest, TheUpdateFiresTheClipsEventsAsItsTimePassesThemAndAReceiverMayDestroyTheController)
{
    const GenericBinding position =
        AnimatorBindingTests::TransformBindingOf(AnimationAttributeHash("Body"), kBindLocalPosition);
    AnimationClip* clip = m_Clips.Make("Move", {position}, 3);
    for (const auto& [time, name] : {std::pair{0.05f, "Step"}, std::pair{0.09f, "Destroy"}})
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = name;
        clip->AddEvent(event);
    }
    AnimatorController* controller = MakeController(clip);
    Animator* animator = AddAnimator(m_Player, controller);
    ASSERT_TRUE(animator->IsBound());
    g_EventsFired.clear();
    g_ControllerToDestroy = controller->GetInstanceID();
    SetFireAnimationEventFunction(&RecordEvent);
    Animator* list[] = {animator};
    const float step = 1.0f / 30.0f;
    Animator::UpdateAnimators(list, 1, true, true, step, step);
    EXPECT_TRUE(g_EventsFired.empty()) << "nothing before 0.05 s";
    Animator::UpdateAnimators(list, 1, true, true, step, step);
    EXPECT_EQ(g_EventsFired, (std::vector<std::string>{"Step"}));
    Animator::UpdateAnimators(list, 1, true, true, step, step);
    EXPECT_EQ(g_EventsFired, (std::vector<std::string>{"Step", "Destroy"}));
    EXPECT_EQ(FindObjectByInstanceId(g_ControllerToDestroy), nullptr);
    Animator::UpdateAnimators(list, 1, true, true, step, step);
    EXPECT_EQ(g_EventsFired.size(), 2u) << "no controller, no more events";
    SetFireAnimationEventFunction(nullptr);
    g_ControllerToDestroy = 0;
}

// The clip the events are read from is kept between frames: events it gains later, even
// without a notice, still fire, and its notice (sent also as it goes away) drops what was kept.
TEST_F(AnimatorComponentTest, TheKeptEventClipSeesEventsAddedLaterAndItsDestruction)
{
    const GenericBinding position =
        AnimatorBindingTests::TransformBindingOf(AnimationAttributeHash("Body"), kBindLocalPosition);
    AnimationClip* clip = m_Clips.Make("Move", {position}, 3);
    Animator* animator = AddAnimator(m_Player, MakeController(clip));
    ASSERT_TRUE(animator->IsBound());
    g_EventsFired.clear();
    SetFireAnimationEventFunction(&RecordEvent);
    Animator* list[] = {animator};
    const float step = 1.0f / 30.0f;
    Animator::UpdateAnimators(list, 1, true, true, step, step);
    AnimationEvent event;
    event.time = 0.05f;
    event.functionName = "Late";
    clip->GetEvents().push_back(event);
    Animator::UpdateAnimators(list, 1, true, true, step, step);
    EXPECT_EQ(g_EventsFired, (std::vector<std::string>{"Late"}));
    // The notice a changed clip sends, as its destruction does, drops the bindings and the kept clip.
    event.time = 0.15f;
    event.functionName = "Noticed";
    clip->AddEvent(event);
    EXPECT_FALSE(animator->IsBoundNoBind()) << "the clip's notice reaches the animator through its controller";
    // Bound again, the state starts over and passes both events.
    for (int frame = 0; frame < 8; ++frame)
        Animator::UpdateAnimators(list, 1, true, true, step, step);
    EXPECT_EQ(g_EventsFired, (std::vector<std::string>{"Late", "Late", "Noticed"}));
    SetFireAnimationEventFunction(nullptr);
}

TEST_F(AnimatorComponentTest, AnAvatarNoticeDropsTheRuntimeAndTheNextUpdateStartsAgain)
{
    auto* avatar = dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(avatar, nullptr);
    m_Made.push_back(avatar->GetInstanceID());
    Animator* animator = BodyMover();
    animator->SetAvatar(avatar);
    ASSERT_TRUE(animator->IsBound()) << "an avatar without a constant works as a generic one";
    for (int frame = 0; frame < 6; ++frame)
        animator->Update(1.0f / 30.0f);
    EXPECT_NEAR(NormalizedTime(*animator), 6.0f / 30.0f, 1e-4f);

    avatar->OnAfterLoad(0); // tells its users it changed
    EXPECT_FALSE(animator->IsBoundNoBind());
    EXPECT_EQ(animator->GetBindings().avatarMemory, nullptr);
    EXPECT_NE(animator->GetNormalListIndex(), -1) << "still listed";
    Animator* list[] = {animator};
    Animator::UpdateAnimators(list, 1, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
    ASSERT_TRUE(animator->IsBoundNoBind()) << "the next update binds again";
    EXPECT_NEAR(NormalizedTime(*animator), 1.0f / 30.0f, 1e-4f) << "the state machine started again";
}

TEST_F(AnimatorComponentTest, ThePerFramePassesRunWhileOnlyUnscaledTimeMoves)
{
    TestClock clock;
    clock.Frame(0.0);
    clock.Frame(0.0);
    struct Case
    {
        float scale;
        double seconds;
        bool runs;
    } cases[] = {
        {1.0f, 0.02, true},
        {0.0f, 0.02, true}, // time stopped, real time moves: unscaled animators go on
        {0.0f, 0.0, false},
        {0.5f, 0.02, true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(clock.Time().SetTimeScale(c.scale));
        clock.Frame(c.seconds);
        EXPECT_EQ(AnimatorManager::ShouldUpdate(), c.runs) << "scale " << c.scale << " frame " << c.seconds;
    }

    // While time is stopped an unscaled-time Animator advances by the real frame time and a
    // normal one stands still.
    Animator* normal = BodyMover();
    GameObject* other = Make("Unscaled", nullptr);
    Animator* unscaled = AddAnimator(other, dynamic_cast<AnimatorController*>(normal->GetRuntimeAnimatorController()));
    unscaled->SetUpdateMode(Animator::kUpdateUnscaledTime);
    ASSERT_TRUE(unscaled->IsBound());
    ASSERT_TRUE(clock.Time().SetTimeScale(0.0f));
    clock.Frame(0.05);
    ASSERT_EQ(clock.Time().GetDeltaTime(), 0.0f);
    GetAnimatorManager()->UpdateFirstPass();
    GetAnimatorManager()->UpdateSecondPass();
    EXPECT_EQ(NormalizedTime(*normal), 0.0f);
    EXPECT_NEAR(NormalizedTime(*unscaled), 0.05f, 1e-4f);
    EXPECT_TRUE(unscaled->GetBindings().avatarMemory->m_FirstEval)
        << "the first evaluation stays set while time is stopped";
}
