/*
 * Checks how clip time and fades turn into weights, and how weights turn into written poses and
 * properties. Curves are put on a clip, the clip is added to an Animation component under a state
 * name, and Play with UpdateAnimation or Sample then drives the targets. Results are read from
 * transforms, from a renderer's material slots, or from the fixture's probe, which records
 * "probe." properties by transform and counts its writes. Two tests drive a bare AnimationState
 * instead, with times counted from 0. The component tests pass times as offsets from the engine
 * clock, because Play is given no time of its own.
 */
#include <cmath>
#include <limits>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"

using namespace AnimationTests;

namespace
{
// A turn by angle a about z has z = sin(a/2) and w = cos(a/2), so atan2 gives half the angle. A
// common scale on z and w cancels out, so a blend that is not of unit length still reads
// correctly.
float DegreesAboutZ(const Quaternionf& q) { return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f; }
// Falls back to 0 when there is no time manager, so the component tests also run without an engine
// clock.
double Now()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
} // namespace

TEST_F(AnimationTest, WrapModesMapTimeIntoTheRange)
{
    const std::pair<float, float> range(1.0f, 3.0f);
    struct Case
    {
        int mode;
        float t;
        // The range is 2 long and starts at 1. Loop at 4.5: 3.5 past the start leaves 1.5, giving
        // 2.5; at 0.5, the offset -0.5 wraps up to 1.5, again 2.5. Ping-pong repeats every 4: at
        // 4.5 the offset 3.5 is on the way back, 0.5 from the start, giving 1.5. The exact end 3
        // separates the modes: loop returns to 1, while clamp and ping-pong stay at 3.
        float expected;
    } cases[] = {
        {kWrapOnce, 5.0f, 3.0f},     {kWrapOnce, 0.0f, 1.0f},      {kWrapClampHold, 3.0f, 3.0f},
        {kWrapLoop, 3.0f, 1.0f},     {kWrapLoop, 4.5f, 2.5f},      {kWrapLoop, 0.5f, 2.5f},
        {kWrapPingPong, 3.0f, 3.0f}, {kWrapPingPong, 4.5f, 1.5f},  {kWrapPingPong, 5.5f, 1.5f},
        {kWrapDefault, 7.0f, 7.0f},  {kWrapLoop, 2.0f, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapAnimationTime(range, c.mode, c.t), c.expected) << c.mode << " at " << c.t;
}

TEST_F(AnimationTest, FadesMoveTheWeightAndMayStopTheState)
{
    AnimationClip* clip = MakeClip("Idle");
    AnimationCurve curve = MakeLine(0.0f, 0.0f, 10.0f, 1.0f);
    clip->SetCurve("", 4, 0, "probe.v", &curve);
    AnimationState state;
    state.Init("Idle", clip, kWrapLoop, 0.0);
    state.SetEnabled(true, 0.0);
    state.SetWeightImmediate(1.0f);
    // Going from 1 to 0 in 0.5 s loses 2 per second, so 0.25 s leaves a weight of 0.5.
    state.SetupFade(true, 0.0f, 0.5f);
    EXPECT_FALSE(state.UpdateTime(0.25));
    EXPECT_NEAR(state.GetWeight(), 0.5f, 1e-5f);
    EXPECT_TRUE(state.UpdateTime(0.75)); // reaches 0: stopped
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    // A fade that stops the state also puts its time back to the start.
    EXPECT_EQ(state.GetTime(), 0.0);

    // Fading to a weight without stopping; an instant fade completes at once.
    state.SetEnabled(true, 1.0);
    state.SetupFade(false, 0.8f, 0.0f);
    EXPECT_FALSE(state.UpdateTime(1.01));
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.8f);
    EXPECT_TRUE(state.IsEnabled());
}

TEST_F(AnimationTest, TheEndOfClipFadeOutStartsWithinAFadeShorterThanTheFloatStep)
{
    AnimationClip* clip = MakeClip("Short");
    AnimationCurve curve = MakeLine(0.0f, 0.0f, 1.0f, 1.0f);
    clip->SetCurve("", 4, 0, "probe.v", &curve);
    AnimationState state;
    state.Init("Short", clip, kWrapOnce, 0.0);
    state.SetEnabled(true, 0.0);
    state.SetWeightImmediate(1.0f);
    // The fade should start at 1 - 1e-8, but floats just below 1 are about 6e-8 apart, so in float
    // that start rounds to 1 and the fade would not have begun yet.
    state.SetFadeOutLength(1e-8f);
    // 5e-9 past the fade's start, which only double arithmetic separates from the stop time.
    EXPECT_FALSE(state.UpdateTime(0.999999995));
    // About half of the fade has run, so the weight must lie strictly between both ends.
    EXPECT_LT(state.GetWeight(), 1.0f);
    EXPECT_GT(state.GetWeight(), 0.0f);
}

TEST_F(AnimationTest, PlayingSamplesRotationAndPropertiesAndEndsAWrapOnceClip)
{
    GameObject* root = MakeObject("Limb");
    GameObject* bone = MakeChild(root, "Bone1");
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    ASSERT_NE(animation, nullptr);

    AnimationClip* clip = MakeClip("Bend");
    // The keys are the sine and cosine of 30 degrees, half of the 60 degree turn reached at 2 s.
    // Halfway, z = 0.25 and w = 0.933, which is a turn of 30 degrees even though the pair is
    // shorter than unit length.
    AnimationCurve z = MakeLine(0.0f, 0.0f, 2.0f, std::sin(3.14159265f / 6.0f));
    AnimationCurve w = MakeLine(0.0f, 1.0f, 2.0f, std::cos(3.14159265f / 6.0f));
    clip->SetCurve("Bone1", 4, 0, "m_LocalRotation.z", &z);
    clip->SetCurve("Bone1", 4, 0, "m_LocalRotation.w", &w);
    AnimationCurve bulge = MakeLine(0.0f, 0.0f, 2.0f, 100.0f);
    clip->SetCurve("Bone1", 4, 0, "probe.bulge", &bulge);
    clip->SetWrapMode(kWrapOnce);
    animation->AddClip(clip, "Bend");
    ASSERT_NE(animation->GetState("Bend"), nullptr);

    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_TRUE(animation->Play("Bend", kStopSameLayer));
    EXPECT_TRUE(animation->IsPlaying());
    EXPECT_TRUE(animation->IsPlayingState("Bend"));
    const double t0 = Now();

    animation->UpdateAnimation(t0 + 1.0);
    Transform* boneTransform = TransformOf(bone);
    EXPECT_NEAR(DegreesAboutZ(boneTransform->GetLocalRotation()), 30.0f, 0.5f);
    EXPECT_NEAR(m_Probe.values[boneTransform], 50.0f, 1e-3f);
    EXPECT_EQ(TransformOf(root)->GetLocalRotation().w, 1.0f); // the root has no curve

    // Past the end: the state stops, and that frame still shows the pose at the stop time.
    animation->UpdateAnimation(t0 + 2.5);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_NEAR(DegreesAboutZ(boneTransform->GetLocalRotation()), 60.0f, 0.5f);
    EXPECT_NEAR(m_Probe.values[boneTransform], 100.0f, 1e-3f);
    const int writes = m_Probe.setCalls;
    animation->UpdateAnimation(t0 + 3.0);
    EXPECT_EQ(m_Probe.setCalls, writes); // nothing plays: nothing written

    // Replaying after a rewind starts from the beginning again.
    animation->Play("Bend", kStopSameLayer);
    animation->Rewind();
    animation->UpdateAnimation(Now() + 0.5);
    // Half a second of the 2 s ramp to 100 gives 25; a state left at its end would give 100.
    EXPECT_NEAR(m_Probe.values[boneTransform], 25.0f, 1e-3f);

    animation->Play("Missing", kStopSameLayer);
    EXPECT_TRUE(Logged("The animation state Missing could not be played because it couldn't be found!"));
}

TEST_F(AnimationTest, HigherLayersTakeTheirWeightFirstAndPlayStopsTheSameLayer)
{
    GameObject* root = MakeObject("Mixer");
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    ASSERT_NE(animation, nullptr);
    struct Source
    {
        const char* name;
        float value;
    } sources[] = {{"Low", 10.0f}, {"LowToo", 30.0f}, {"High", 100.0f}};
    for (const Source& s : sources)
    {
        AnimationClip* clip = MakeClip(s.name);
        // A flat curve has the same value at any time, so only the weights decide the results
        // below.
        AnimationCurve flat = MakeCurve({{0.0f, s.value}, {1.0f, s.value}});
        clip->SetCurve("", 4, 0, "probe.mix", &flat);
        clip->SetWrapMode(kWrapLoop);
        animation->AddClip(clip, s.name);
    }
    Transform* target = TransformOf(root);

    // Play stops the other states of the same layer.
    animation->Play("Low", kStopSameLayer);
    animation->Play("LowToo", kStopSameLayer);
    EXPECT_FALSE(animation->IsPlayingState("Low"));
    animation->Sample();
    EXPECT_FLOAT_EQ(m_Probe.values[target], 30.0f);

    // Two states of one layer blend by weight; a lone state at weight 0.3 applies in full.
    animation->BlendState("Low", 1.0f, 0.0f);
    animation->UpdateAnimation(Now() + 0.01); // an instant fade completes at the next update
    // Both weights are 1, and the sum is divided by the total weight: (10 + 30) / 2 = 20.
    EXPECT_FLOAT_EQ(m_Probe.values[target], 20.0f);
    AnimationState* high = animation->GetState("High");
    high->SetLayer(1);
    high->SetEnabled(true, Now());
    high->SetWeight(0.25f);
    animation->Sample();
    // Layer 1 takes 0.25; layer 0 shares the remaining 0.75 between its two states.
    EXPECT_NEAR(m_Probe.values[target], 0.25f * 100.0f + 0.75f * 20.0f, 1e-3f);
    animation->StopState("Low");
    animation->StopState("LowToo");
    animation->Sample();
    // Alone, the state still has weight 0.25 but yields 100 rather than 25, because the result is
    // divided by the weight in use.
    EXPECT_NEAR(m_Probe.values[target], 100.0f, 1e-3f);

    // Additive states never write properties.
    high->SetBlendMode(kBlendAdditive);
    // The marker is a value that no clip here produces, so any write would show.
    m_Probe.values[target] = -1.0f;
    animation->Sample();
    EXPECT_EQ(m_Probe.values[target], -1.0f);

    // Stopping everything; a destroyed clip leaves its state without curves.
    animation->Stop();
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationTest, ADestroyedTargetOrClipIsDroppedNotWritten)
{
    GameObject* root = MakeObject("Holder");
    GameObject* bone = MakeChild(root, "Gone");
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    AnimationClip* clip = MakeClip("Spin");
    AnimationCurve z = MakeLine(0.0f, 0.0f, 1.0f, 0.5f);
    clip->SetCurve("Gone", 4, 0, "m_LocalRotation.z", &z);
    clip->SetCurve("Gone", 4, 0, "probe.v", &z);
    clip->SetWrapMode(kWrapLoop);
    animation->AddClip(clip, "Spin");
    animation->Play("Spin", kStopAllLayers);
    // Sampling first binds the curves to the bone, so its destruction meets a binding already in
    // use.
    animation->Sample();
    DestroyObjectImmediately(bone);
    const int writes = m_Probe.setCalls;
    animation->UpdateAnimation(Now() + 0.25);
    EXPECT_EQ(m_Probe.setCalls, writes);
    DestroyObjectNoChecks(clip);
    animation->UpdateAnimation(Now() + 0.5);
    // The state outlives its clip and can still be found by name; only its clip is gone.
    EXPECT_EQ(animation->GetState("Spin")->GetClip(), nullptr);
}

TEST_F(AnimationTest, AMaterialCurvePastTheRenderersSlotsWritesNothing)
{
    // A default material exists, so a write to a slot the renderer lacks would have one to copy.
    auto* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(shader, nullptr);
    m_Made.push_back(shader->GetInstanceID());
    Shader::InstallErrorShader(shader);
    Material* defaultMaterial = Material::GetDefault();
    ASSERT_NE(defaultMaterial, nullptr);
    m_Made.push_back(defaultMaterial->GetInstanceID());
    Material* shared = Material::CreateMaterial(shader, 0);
    ASSERT_NE(shared, nullptr);
    m_Made.push_back(shared->GetInstanceID());

    GameObject* lamp = MakeObject("Lamp", "MeshRenderer");
    auto* renderer = dynamic_cast<Renderer*>(lamp->FindComponentDerived(Renderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    // With a single slot, index 0 is the only valid one, so the "[1]" curve below points just past
    // the end.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, shared->GetInstanceID());
    auto* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*lamp, Animation::kClassId, nullptr, nullptr));
    ASSERT_NE(animation, nullptr);
    AnimationClip* clip = MakeClip("Glow");
    AnimationCurve fade = MakeLine(0.0f, 0.0f, 1.0f, 1.0f);
    clip->SetCurve("", 21, 0, "_Color.a", &fade);     // slot 0
    clip->SetCurve("", 21, 0, "[1]._Color.a", &fade); // slot 1: the renderer has one material
    clip->SetWrapMode(kWrapLoop);
    animation->AddClip(clip, "Glow");
    animation->Play("Glow", kStopAllLayers);
    animation->UpdateAnimation(Now() + 0.5);

    // Slot 0 is written through the renderer's own copy of its material; slot 1 gets nothing.
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    // The slot is read again because the update put another material in it; the shared one stays
    // as it was for other users.
    auto* own = dynamic_cast<Material*>(PPtrResolve(renderer->GetMaterialID(0)));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    // This copy was made during the update, not by the test, so it has to be listed here
    // separately.
    m_Made.push_back(own->GetInstanceID());
    // The error shader is a global setting, so it is cleared before the test's own shader goes
    // away.
    Shader::InstallErrorShader(nullptr);
}
