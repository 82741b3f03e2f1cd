// The legacy player beyond plain play: the queue and its clones, instant and timed
// cross-fades, synchronised layers, the update lists, the fast blend path against the
// per-curve one, additive states, mixing transforms, clips added as copies and frame ranges,
// clip change notices and the networking records.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"

using namespace AnimationTests;

namespace
{
double PlayerNow()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

class AnimationPlayerTest : public AnimationTest
{
protected:
    Animation* MakeAnimated(const char* name)
    {
        GameObject* root = MakeObject(name);
        return dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    }
    // A clip whose probe curve "v" runs from `from` at 0 to `to` at `length`.
    AnimationClip* MakeLineClip(const char* name, float length, float from, float to, int wrap, const char* probe = "probe.v")
    {
        AnimationClip* clip = MakeClip(name);
        AnimationCurve curve = MakeLine(0.0f, from, length, to);
        clip->SetCurve("", 4, 0, probe, &curve);
        clip->SetWrapMode(wrap);
        return clip;
    }
    float Probe(Animation* animation) { return m_Probe.values[TransformOf(animation->GetGameObject())]; }
};
} // namespace

TEST_F(AnimationPlayerTest, PlayOfAMissingNameReportsAndStillAnswersTrue)
{
    Animation* animation = MakeAnimated("Missing");
    animation->AddClip(MakeLineClip("Walk", 1.0f, 0.0f, 1.0f, kWrapLoop), "Walk");
    EXPECT_TRUE(animation->Play("Nothing", kStopSameLayer));
    EXPECT_TRUE(animation->Play("Nothing", kPlayQueued));
    EXPECT_TRUE(Logged("The animation state Nothing could not be played because it couldn't be found!"));
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(animation->GetQueueLength(), 0);
}

TEST_F(AnimationPlayerTest, QueuedPlaysStartWhenTheirLayerIsAboutToEnd)
{
    Animation* animation = MakeAnimated("Queue");
    animation->AddClip(MakeLineClip("Swing", 1.0f, 0.0f, 10.0f, kWrapOnce), "Swing");
    animation->AddClip(MakeLineClip("Rest", 1.0f, 100.0f, 200.0f, kWrapOnce), "Rest");
    const double t0 = PlayerNow();
    animation->Play("Swing", kStopSameLayer);

    // Fade 0.3 behind a one-shot of 1 s: not at 0.6 s, at 0.7 s (remaining time 0.3).
    AnimationState* clone = animation->QueueCrossFadeState("Rest", kCompleteOthers, kStopSameLayer, 0.3f);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "Rest - Queued Clone");
    EXPECT_EQ(clone->GetParentName(), "Rest");
    EXPECT_TRUE(clone->IsClone());
    EXPECT_EQ(animation->GetStateCount(), 3);
    animation->UpdateAnimation(t0 + 0.6);
    EXPECT_FALSE(clone->IsEnabled());
    EXPECT_FALSE(animation->IsPlayingState("Rest"));
    EXPECT_FALSE(animation->IsPlayingState("Rest - Queued Clone"));
    animation->UpdateAnimation(t0 + 0.7);
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_TRUE(animation->IsPlayingState("Rest")); // through the clone's parent name
    EXPECT_TRUE(animation->IsPlayingState("Rest - Queued Clone")); // by the clone's own name
    EXPECT_EQ(animation->GetQueueLength(), 0);
    animation->UpdateAnimation(t0 + 0.85); // both half faded: the blend is half of each
    EXPECT_NEAR(animation->GetState("Swing")->GetWeight(), 0.5f, 1e-3f);
    EXPECT_NEAR(clone->GetWeight(), 0.5f, 1e-3f);
    EXPECT_NEAR(Probe(animation), 0.5f * 8.5f + 0.5f * (100.0f + 100.0f * 0.15f), 0.05f);
    // The clone ends once and is destroyed at the update after it stopped.
    animation->UpdateAnimation(t0 + 1.8);
    animation->UpdateAnimation(t0 + 1.9);
    EXPECT_EQ(animation->GetStateCount(), 2);
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationPlayerTest, AQueuedPlayWaitsForALoopAndLayersQueueApart)
{
    Animation* animation = MakeAnimated("Layers");
    animation->AddClip(MakeLineClip("Loop", 1.0f, 0.0f, 1.0f, kWrapLoop), "Loop");
    animation->AddClip(MakeLineClip("Once", 0.5f, 0.0f, 1.0f, kWrapOnce), "Once");
    animation->AddClip(MakeLineClip("Upper", 0.5f, 0.0f, 1.0f, kWrapOnce, "probe.u"), "Upper");
    animation->GetState("Upper")->SetLayer(1);
    const double t0 = PlayerNow();
    animation->Play("Loop", kStopSameLayer);
    // Mode 1 of Play queues behind the others of its layer.
    animation->Play("Once", kPlayQueued);
    AnimationState* upper = animation->QueueCrossFadeState("Upper", kCompleteOthers, kStopSameLayer, 0.0f);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetLayer(), 1);
    animation->UpdateAnimation(t0 + 0.1);
    // Layer 1 is free at once; the entry behind the loop of layer 0 stays queued.
    EXPECT_TRUE(upper->IsEnabled());
    EXPECT_EQ(animation->GetQueueLength(), 1);
    for (int i = 2; i < 30; ++i)
        animation->UpdateAnimation(t0 + 0.1 * i);
    EXPECT_EQ(animation->GetQueueLength(), 1);
    EXPECT_FALSE(animation->IsPlayingState("Once"));
    animation->StopState("Loop");
    animation->UpdateAnimation(t0 + 3.1);
    EXPECT_TRUE(animation->IsPlayingState("Once"));
}

TEST_F(AnimationPlayerTest, StopAndStopStateDestroyTheClonesOfTheEntriesTheyDrop)
{
    Animation* animation = MakeAnimated("Drop");
    animation->AddClip(MakeLineClip("Loop", 1.0f, 0.0f, 1.0f, kWrapLoop), "Loop");
    animation->AddClip(MakeLineClip("Next", 1.0f, 0.0f, 1.0f, kWrapOnce), "Next");
    animation->Play("Loop", kStopSameLayer);
    animation->QueueCrossFadeState("Next", kCompleteOthers, kStopSameLayer, 0.0f);
    animation->QueueCrossFadeState("Next", kCompleteOthers, kStopSameLayer, 0.0f);
    EXPECT_EQ(animation->GetStateCount(), 4);
    animation->StopState("Next");
    EXPECT_EQ(animation->GetQueueLength(), 0);
    EXPECT_EQ(animation->GetStateCount(), 2);
    EXPECT_TRUE(animation->IsPlayingState("Loop")); // another name's state keeps playing
    animation->QueueCrossFadeState("Next", kCompleteOthers, kStopSameLayer, 0.0f);
    animation->Stop();
    EXPECT_EQ(animation->GetStateCount(), 2);
    EXPECT_FALSE(animation->IsPlaying());
    // Playing now (not queued) makes a clone that plays at once.
    AnimationState* now = animation->QueueCrossFadeState("Next", kPlayImmediately, kStopSameLayer, 0.0f);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->IsEnabled());
    EXPECT_EQ(animation->GetQueueLength(), 0);
}

TEST_F(AnimationPlayerTest, FadesOfAThousandthAreInstantAndLongerOnesFade)
{
    struct Case
    {
        float length;
        bool instant;
    } cases[] = {{0.0f, true}, {0.001f, true}, {0.0011f, false}, {0.5f, false}};
    for (const Case& c : cases)
    {
        Animation* animation = MakeAnimated("Fade");
        animation->AddClip(MakeLineClip("A", 1.0f, 0.0f, 1.0f, kWrapLoop), "A");
        animation->AddClip(MakeLineClip("B", 1.0f, 0.0f, 1.0f, kWrapLoop), "B");
        animation->Play("A", kStopSameLayer);
        animation->CrossFadeState("B", c.length, kStopSameLayer);
        AnimationState* a = animation->GetState("A");
        AnimationState* b = animation->GetState("B");
        EXPECT_EQ(!a->IsEnabled(), c.instant) << c.length;
        EXPECT_EQ(b->GetWeight() == 1.0f, c.instant) << c.length;
        EXPECT_TRUE(b->IsEnabled());
    }
}

TEST_F(AnimationPlayerTest, TheEndOfClipFadeReachesZeroAtTheStopTime)
{
    Animation* animation = MakeAnimated("EndFade");
    animation->AddClip(MakeLineClip("Once", 1.0f, 0.0f, 1.0f, kWrapOnce), "Once");
    animation->CrossFadeState("Once", 0.0f, kStopSameLayer);
    AnimationState* state = animation->GetState("Once");
    state->SetFadeOutLength(0.3f);
    const double t0 = PlayerNow();
    animation->UpdateAnimation(t0 + 0.5);
    EXPECT_FLOAT_EQ(state->GetWeight(), 1.0f);
    // Past 0.7 s by 0.05: the fade-out has run 0.05 of its 0.3 s, no more.
    animation->UpdateAnimation(t0 + 0.75);
    EXPECT_NEAR(state->GetWeight(), 1.0f - 0.05f / 0.3f, 1e-4f);
    animation->UpdateAnimation(t0 + 0.95);
    EXPECT_NEAR(state->GetWeight(), 1.0f - 0.25f / 0.3f, 1e-4f);
    EXPECT_TRUE(state->IsEnabled());
    animation->UpdateAnimation(t0 + 1.01);
    EXPECT_FALSE(state->IsEnabled());
}

TEST_F(AnimationPlayerTest, SynchronisedLayersRunAtOneWeightedNormalisedSpeedAndTime)
{
    Animation* animation = MakeAnimated("Sync");
    animation->AddClip(MakeLineClip("Walk", 1.0f, 0.0f, 1.0f, kWrapLoop), "Walk");
    animation->AddClip(MakeLineClip("Run", 2.0f, 0.0f, 1.0f, kWrapLoop, "probe.r"), "Run");
    animation->SyncLayer(0);
    animation->SyncLayer(0);
    EXPECT_EQ(animation->GetSyncedLayers().size(), 1u);
    animation->BlendState("Walk", 1.0f, 0.0f);
    animation->BlendState("Run", 1.0f, 0.0f);
    const double t0 = PlayerNow();
    animation->UpdateAnimation(t0 + 0.01); // weights reach 1
    animation->GetState("Walk")->SetTime(0.0f);
    animation->GetState("Run")->SetTime(0.0f);
    animation->UpdateAnimation(t0 + 0.01);
    // Normalised speeds 1 and 0.5 average to 0.75: Walk runs at 0.75 s/s, Run at 1.5 s/s.
    animation->UpdateAnimation(t0 + 0.41);
    EXPECT_NEAR(animation->GetState("Walk")->GetEffectiveSpeed(), 0.75f, 1e-5f);
    EXPECT_NEAR(animation->GetState("Run")->GetEffectiveSpeed(), 1.5f, 1e-5f);
    EXPECT_NEAR(animation->GetState("Walk")->GetTime(), 0.3, 1e-4);
    EXPECT_NEAR(animation->GetState("Run")->GetTime(), 0.6, 1e-4);
    EXPECT_FLOAT_EQ(animation->GetState("Walk")->GetSpeed(), 1.0f); // the script speed stays
}

TEST_F(AnimationPlayerTest, AnimatingPhysicsMovesTheComponentToTheFixedStepList)
{
    Animation* animation = MakeAnimated("Physics");
    animation->AddClip(MakeLineClip("Walk", 1.0f, 0.0f, 1.0f, kWrapLoop), "Walk");
    animation->Play("Walk", kStopSameLayer);
    EXPECT_TRUE(animation->IsInFrameList());
    animation->SetAnimatePhysics(true);
    EXPECT_TRUE(animation->IsInPhysicsList());
    EXPECT_FALSE(animation->IsInFrameList());
    // A frame-phase update (no fixed step running) leaves the physics list alone.
    const float before = Probe(animation);
    const int writes = m_Probe.setCalls;
    Animation::UpdateAll();
    EXPECT_EQ(m_Probe.setCalls, writes);
    EXPECT_EQ(Probe(animation), before);
    animation->SetAnimatePhysics(false);
    EXPECT_TRUE(animation->IsInFrameList());
}

TEST_F(AnimationPlayerTest, FadesAndBlendsLeaveTheUpdateListOrderAlone)
{
    struct Case
    {
        const char* name;
        void (*act)(Animation&);
    };
    const Case cases[] = {
        {"cross-fade", [](Animation& a) { a.CrossFadeState("Walk", 0.2f, kStopSameLayer); }},
        {"queued cross-fade", [](Animation& a) { a.QueueCrossFadeState("Walk", kPlayImmediately, kStopSameLayer, 0.2f); }},
        {"blend", [](Animation& a) { a.BlendState("Walk", 0.5f, 0.2f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animation* first = MakeAnimated("First");
        Animation* second = MakeAnimated("Second");
        for (Animation* animation : {first, second})
        {
            animation->AddClip(MakeLineClip("Walk", 1.0f, 0.0f, 1.0f, kWrapLoop), "Walk");
            animation->Play("Walk", kStopSameLayer);
        }
        // The last to join is updated first; a fade or blend on the other does not move it ahead.
        c.act(*first);
        m_Probe.writes.clear();
        Animation::UpdateAll();
        const auto& writes = m_Probe.writes;
        const auto firstWrite = std::find(writes.begin(), writes.end(), TransformOf(first->GetGameObject()));
        const auto secondWrite = std::find(writes.begin(), writes.end(), TransformOf(second->GetGameObject()));
        ASSERT_NE(firstWrite, writes.end());
        ASSERT_NE(secondWrite, writes.end());
        EXPECT_LT(secondWrite, firstWrite);
    }
}

TEST_F(AnimationPlayerTest, ThirtyTwoCandidatesTakeTheFastPathOnlyWhenNothingFollows)
{
    for (int candidates : {32, 33})
    {
        for (bool trailing : {false, true})
        {
            Animation* animation = MakeAnimated("Many");
            std::string names[34];
            for (int i = 0; i < candidates + (trailing ? 1 : 0); ++i)
            {
                // States sort by name, greatest first: the one that does not play comes last.
                names[i] = i < candidates ? "S" + std::to_string(100 + i) : std::string("A trailing");
                animation->AddClip(MakeLineClip(names[i].c_str(), 1.0f, float(i), float(i), kWrapLoop), names[i]);
            }
            for (int i = 0; i < candidates; ++i)
                animation->BlendState(names[i], 1.0f, 0.0f);
            animation->UpdateAnimation(PlayerNow() + 0.01);
            animation->UpdateAnimation(PlayerNow() + 0.02);
            const bool fast = candidates == 32 && !trailing;
            EXPECT_EQ(animation->GetActiveStateCount(), fast ? 32 : 0) << candidates << " " << trailing;
            // Either path: every state weighs the same, the mean of 0 .. n-1.
            EXPECT_NEAR(Probe(animation), (candidates - 1) / 2.0f, 1e-3f) << candidates << " " << trailing;
        }
    }
}

TEST_F(AnimationPlayerTest, AdditiveStatesAddTheirChangeAndWeightsAboveOneCountOnce)
{
    GameObject* root = MakeObject("Additive");
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    AnimationClip* base = MakeClip("Base");
    AnimationCurve baseX = MakeLine(0.0f, 1.0f, 1.0f, 1.0f);
    AnimationCurve zero = MakeLine(0.0f, 0.0f, 1.0f, 0.0f);
    base->SetCurve("", 4, 0, "m_LocalPosition.x", &baseX);
    base->SetCurve("", 4, 0, "m_LocalPosition.y", &zero);
    base->SetCurve("", 4, 0, "m_LocalPosition.z", &zero);
    AnimationClip* nudge = MakeClip("Nudge");
    AnimationCurve nudgeX = MakeLine(0.0f, 5.0f, 1.0f, 7.0f); // +2 over the clip, from its first key
    nudge->SetCurve("", 4, 0, "m_LocalPosition.x", &nudgeX);
    nudge->SetCurve("", 4, 0, "m_LocalPosition.y", &zero);
    nudge->SetCurve("", 4, 0, "m_LocalPosition.z", &zero);
    base->SetWrapMode(kWrapClampHold);
    nudge->SetWrapMode(kWrapClampHold);
    animation->AddClip(base, "Base");
    animation->AddClip(nudge, "Nudge");
    animation->GetState("Nudge")->SetBlendMode(kBlendAdditive);
    animation->GetState("Nudge")->SetLayer(1);
    animation->Play("Base", kStopSameLayer);
    animation->BlendState("Nudge", 2.0f, 0.0f);
    const double t0 = PlayerNow();
    animation->UpdateAnimation(t0 + 0.5);
    EXPECT_NEAR(animation->GetState("Nudge")->GetWeight(), 2.0f, 1e-5f);
    // Base x = 1, plus (6 - 5) of the additive state at weight 2 taken as 1.
    EXPECT_NEAR(TransformOf(root)->GetLocalPosition().x, 2.0f, 1e-4f);
    animation->GetState("Nudge")->SetTime(0.0f); // at its first key the change is nothing
    animation->Sample();
    EXPECT_NEAR(TransformOf(root)->GetLocalPosition().x, 1.0f, 1e-4f);
}

TEST_F(AnimationPlayerTest, MixingTransformsLimitWhatAStateDrives)
{
    GameObject* root = MakeObject("Body");
    GameObject* arm = MakeChild(root, "Arm");
    GameObject* hand = MakeChild(arm, "Hand");
    GameObject* leg = MakeChild(root, "Leg");
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    AnimationClip* clip = MakeClip("Wave");
    AnimationCurve value = MakeLine(0.0f, 10.0f, 1.0f, 10.0f);
    for (const char* path : {"Arm", "Arm/Hand", "Leg"})
        clip->SetCurve(path, 4, 0, "m_LocalScale.x", &value);
    animation->AddClip(clip, "Wave");
    AnimationState* state = animation->GetState("Wave");
    state->AddMixingTransform(TransformOf(arm), true);
    state->AddMixingTransform(TransformOf(arm), false); // the recursive entry stays
    EXPECT_TRUE(state->ShouldMixTransform(*TransformOf(hand)));
    EXPECT_FALSE(state->ShouldMixTransform(*TransformOf(leg)));
    animation->Play("Wave", kStopSameLayer);
    animation->UpdateAnimation(PlayerNow() + 0.1);
    EXPECT_NEAR(TransformOf(arm)->GetLocalScale().x, 10.0f, 1e-4f);
    EXPECT_NEAR(TransformOf(hand)->GetLocalScale().x, 10.0f, 1e-4f);
    EXPECT_NEAR(TransformOf(leg)->GetLocalScale().x, 1.0f, 1e-4f);

    EXPECT_FALSE(state->RemoveMixingTransform(TransformOf(leg)));
    EXPECT_TRUE(Logged("RemoveMixingTransform couldn't find transform 'Leg' in a list of mixing transforms."));
    EXPECT_EQ(state->TakeDirtyMask() & 1u, 1u); // a rebind is asked for even so
    EXPECT_TRUE(state->RemoveMixingTransform(TransformOf(arm)));
    EXPECT_TRUE(state->ShouldMixTransform(*TransformOf(leg)));
}

TEST_F(AnimationPlayerTest, AddClipCopiesUnderANewNameAndCutsFrameRanges)
{
    Animation* animation = MakeAnimated("Adding");
    AnimationClip* clip = MakeLineClip("Long", 2.0f, 0.0f, 20.0f, kWrapLoop);
    clip->SetSampleRate(10.0f);
    animation->AddClip(clip, "Long");
    EXPECT_EQ(animation->GetClipIDs().back(), clip->GetInstanceID()); // same name: no copy
    animation->AddClip(clip, "Other");
    const int32_t otherID = animation->GetClipIDs().back();
    EXPECT_NE(otherID, clip->GetInstanceID());
    m_Made.push_back(otherID);
    // Frames 5 .. 15 at 10 per second: the curve from 0.5 s to 1.5 s, starting at 0.
    animation->AddClip(clip, "Middle", 5, 15, false);
    AnimationClip* middle = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(animation->GetClipIDs().back()));
    ASSERT_NE(middle, nullptr);
    m_Made.push_back(middle->GetInstanceID());
    EXPECT_STREQ(middle->GetName(), "Middle");
    ASSERT_EQ(middle->GetFloatCurves().size(), 1u);
    AnimationCurve& cut = middle->GetFloatCurves()[0].curve;
    ASSERT_EQ(cut.GetKeyCount(), 2);
    EXPECT_NEAR(cut.GetKey(0).time, 0.0f, 1e-6f);
    EXPECT_NEAR(cut.GetKey(0).value, 5.0f, 1e-4f);
    EXPECT_NEAR(cut.GetKey(1).time, 1.0f, 1e-6f);
    EXPECT_NEAR(cut.GetKey(1).value, 15.0f, 1e-4f);
    EXPECT_EQ(animation->GetClipCount(), 3);
    // The same name again replaces that entry.
    animation->AddClip(clip, "Middle", 0, 10, true);
    EXPECT_EQ(animation->GetClipCount(), 3);
    m_Made.push_back(animation->GetClipIDs().back());
    animation->RemoveClipByName("Other");
    EXPECT_EQ(animation->GetClipCount(), 2);
    // A clip without a usable frame rate cannot be cut by frames: refused, nothing added.
    clip->SetSampleRate(0.0f);
    animation->AddClip(clip, "Cut", 0, 5, false);
    EXPECT_TRUE(Logged("The AnimationClip 'Long' has no usable frame rate (0), so frames 0 to 5 cannot be cut"));
    EXPECT_EQ(animation->GetClipCount(), 2);
}

TEST_F(AnimationPlayerTest, ClipChangesReachPlayingStatesAndUsers)
{
    Animation* animation = MakeAnimated("Notices");
    AnimationClip* clip = MakeLineClip("Grow", 1.0f, 0.0f, 1.0f, kWrapOnce);
    animation->AddClip(clip, "Grow");
    AnimationState* state = animation->GetState("Grow");
    EXPECT_EQ(clip->GetPlayingStates().size(), 1u);
    state->TakeDirtyMask();
    AnimationCurve longer = MakeLine(0.0f, 0.0f, 3.0f, 1.0f);
    clip->SetCurve("", 4, 0, "probe.v", &longer);
    EXPECT_FLOAT_EQ(state->GetLength(), 3.0f); // the range is read again at once
    EXPECT_EQ(state->TakeDirtyMask() & 1u, 1u);

    // Each link hears of every change (a user linked twice, as a controller listing the clip
    // twice is, hears twice); a destroyed clip leaves its states without a clip.
    UserList users(animation);
    clip->AddObjectUser(users);
    clip->AddObjectUser(users);
    EXPECT_EQ(clip->GetUsers().GetCount(), 2);
    MotionChangesHeard() = 0;
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Mid";
    clip->AddEvent(event);
    clip->ClearCurves();
    EXPECT_EQ(MotionChangesHeard(), 4);
    clip->EnsureQuaternionContinuity(); // tells the playing states only
    EXPECT_EQ(MotionChangesHeard(), 4);
    users.Clear();
    EXPECT_EQ(clip->GetUsers().GetCount(), 0);
    AnimationClip* gone = MakeLineClip("Gone", 1.0f, 0.0f, 1.0f, kWrapLoop);
    animation->AddClip(gone, "Gone");
    AnimationState* orphan = animation->GetState("Gone");
    DestroyObjectNoChecks(gone);
    EXPECT_EQ(orphan->GetClip(), nullptr);
    animation->Play("Gone", kStopSameLayer);
    animation->UpdateAnimation(PlayerNow() + 0.5); // plays on, drives nothing
    EXPECT_TRUE(orphan->IsEnabled());
}

TEST_F(AnimationPlayerTest, AStateHoldsItsClipUntilTheClipIsDestroyed)
{
    // Every state on a clip hears its destruction: the component's and two standing alone.
    Animation* animation = MakeAnimated("Orphans");
    AnimationClip* shared = MakeLineClip("Shared", 1.0f, 0.0f, 10.0f, kWrapLoop);
    animation->AddClip(shared, "Shared");
    AnimationState* played = animation->GetState("Shared");
    AnimationState first, second;
    first.Init("First", shared, kWrapLoop, PlayerNow());
    second.Init("Second", shared, kWrapLoop, PlayerNow());
    EXPECT_EQ(shared->GetPlayingStates().size(), 3u);
    animation->Play("Shared", kStopSameLayer);
    animation->UpdateAnimation(PlayerNow() + 0.25);
    EXPECT_NEAR(Probe(animation), 2.5f, 1e-3f);
    for (AnimationState* state : {played, &first, &second})
        state->TakeDirtyMask();
    DestroyObjectNoChecks(shared);
    for (AnimationState* state : {played, &first, &second})
    {
        SCOPED_TRACE(state->GetName());
        EXPECT_EQ(state->GetClip(), nullptr);
        EXPECT_EQ(state->TakeDirtyMask() & 1u, 1u); // asks for a rebind
    }
    // The orphan keeps its name, time and weight and drives nothing.
    m_Probe.values[TransformOf(animation->GetGameObject())] = -1.0f;
    animation->UpdateAnimation(PlayerNow() + 0.5);
    animation->Sample();
    EXPECT_EQ(Probe(animation), -1.0f);
    EXPECT_EQ(played->GetName(), "Shared");
    EXPECT_NEAR(played->GetTime(), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(played->GetWeight(), 1.0f);
    first.SetEnabled(true, PlayerNow());
    EXPECT_FALSE(first.UpdateTime(PlayerNow() + 0.5, animation));

    // A state given another clip leaves the old clip's list: that clip's end passes it by.
    AnimationClip* before = MakeLineClip("Before", 1.0f, 0.0f, 1.0f, kWrapLoop);
    AnimationClip* after = MakeLineClip("After", 2.0f, 0.0f, 1.0f, kWrapLoop);
    AnimationState moved;
    moved.Init("Moved", before, kWrapLoop, PlayerNow());
    moved.Init("Moved", after, kWrapLoop, PlayerNow());
    EXPECT_TRUE(before->GetPlayingStates().empty());
    EXPECT_EQ(after->GetPlayingStates(), std::vector<AnimationState*>{&moved});
    DestroyObjectNoChecks(before);
    EXPECT_EQ(moved.GetClip(), after);
    EXPECT_FLOAT_EQ(moved.GetLength(), 2.0f);

    // The state holds the clip itself, not its identifier: a clip still loading, not yet
    // findable by its identifier, is the state's clip all the same.
    constexpr int32_t kLoadingId = 900301;
    auto* loading =
        dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, kLoadingId, 40, kCreateObjectNoRegistration));
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(FindObjectByInstanceId(kLoadingId), nullptr);
    {
        AnimationState pending;
        pending.Init("Pending", loading, kWrapLoop, PlayerNow());
        EXPECT_EQ(pending.GetClip(), loading);
    }
    // A state gone before its clip leaves no trace in the clip's list.
    EXPECT_TRUE(loading->GetPlayingStates().empty());
    AnimationState left;
    left.Init("Left", loading, kWrapLoop, PlayerNow());
    LockObjectMap();
    Object::DeleteUnregistered(loading);
    UnlockObjectMap();
    EXPECT_EQ(left.GetClip(), nullptr);
}

TEST_F(AnimationPlayerTest, NetworkingExchangesOneRecordPerStateAtMost)
{
    Animation* animation = MakeAnimated("Net");
    animation->AddClip(MakeLineClip("A", 2.0f, 0.0f, 1.0f, kWrapLoop), "A");
    animation->AddClip(MakeLineClip("B", 2.0f, 0.0f, 1.0f, kWrapLoop), "B");
    auto* provider = dynamic_cast<AnimationStateNetworkProvider*>(GetAnimationStateNetworkProvider());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetStateCount(*animation), 2);
    NetworkAnimationState in[3] = {{true, 0.5f, 1.25f}, {false, 0.0f, 0.5f}, {true, 1.0f, 9.0f}};
    provider->ReadStates(*animation, in, 3); // the third record has no state and is ignored
    EXPECT_TRUE(animation->GetStateAtIndex(0)->IsEnabled());
    EXPECT_FLOAT_EQ(animation->GetStateAtIndex(0)->GetWeight(), 0.5f);
    EXPECT_DOUBLE_EQ(animation->GetStateAtIndex(0)->GetTime(), 1.25);
    EXPECT_FALSE(animation->GetStateAtIndex(1)->IsEnabled());
    NetworkAnimationState out[3] = {};
    out[2].time = -7.0f;
    provider->WriteStates(*animation, out, 3);
    EXPECT_TRUE(out[0].enabled);
    EXPECT_FLOAT_EQ(out[0].weight, 0.5f);
    EXPECT_FLOAT_EQ(out[0].time, 1.25f);
    EXPECT_FLOAT_EQ(out[1].time, 0.5f);
    EXPECT_FLOAT_EQ(out[2].time, -7.0f); // untouched

    // Three operations in slots 0-2, none for a destructor; a component of another class has no states.
    EXPECT_FALSE(std::has_virtual_destructor_v<IAnimationStateNetworkProvider>);
    Movra::Component* transform = MakeObject("NotAnimated")->GetTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(provider->GetStateCount(*transform), 0);
    provider->WriteStates(*transform, out, 3);
    EXPECT_FLOAT_EQ(out[0].time, 1.25f);
}

TEST_F(AnimationPlayerTest, CullingTypesThreeAndTwoReadAsVisible)
{
    Animation* animation = MakeAnimated("Cull");
    for (int type : {2, 3, 1})
    {
        animation->SetCullingType(type);
        EXPECT_EQ(animation->GetCullingType(), 1);
    }
    animation->SetCullingType(0);
    EXPECT_EQ(animation->GetCullingType(), 0);
}

TEST_F(AnimationPlayerTest, AComponentCulledByVisibilityWatchesTheRenderersBelowItOnceItHasStates)
{
    Animation* animation = MakeAnimated("Watch");
    animation->AddClip(MakeLineClip("Blink", 1.0f, 0.0f, 1.0f, kWrapLoop), "Blink");
    animation->SetCullingType(1);
    EXPECT_EQ(animation->GetWatchedRendererCount(), 0u);
    // A renderer added after the culling type was set is watched once the states are built.
    GameObject* bulb = MakeChild(animation->GetGameObject(), "Bulb");
    ASSERT_NE(AddComponentByClassName(*bulb, "MeshRenderer", nullptr), nullptr);
    EXPECT_EQ(animation->GetStateCount(), 1);
    EXPECT_EQ(animation->GetWatchedRendererCount(), 1u);
    animation->SetCullingType(1);
    EXPECT_EQ(animation->GetWatchedRendererCount(), 1u);
}

TEST_F(AnimationPlayerTest, AfterLoadingAComponentCulledByVisibilityWithStatesWatchesItsRenderersAgain)
{
    const struct
    {
        int cullingType;
        bool clip;
        size_t watched;
    } kCases[] = {
        {1, true, 2},  // both renderers, the one added after the states too
        {1, false, 0}, // no states: nothing to cull
        {0, true, 0},  // animated always
    };
    for (const auto& c : kCases)
        for (int mode : {0, 4})
        {
            SCOPED_TRACE(testing::Message() << "culling " << c.cullingType << (c.clip ? " with" : " without")
                                            << " a clip, load mode " << mode);
            Animation* animation = MakeAnimated("Reloaded");
            animation->SetPlayAutomatically(false);
            if (c.clip)
                animation->AddClip(MakeLineClip("Blink", 1.0f, 0.0f, 1.0f, kWrapLoop), "Blink");
            GameObject* bulb = MakeChild(animation->GetGameObject(), "Bulb");
            ASSERT_NE(AddComponentByClassName(*bulb, "MeshRenderer", nullptr), nullptr);
            animation->SetCullingType(c.cullingType);
            EXPECT_EQ(animation->GetStateCount(), c.clip ? 1 : 0);
            GameObject* glow = MakeChild(animation->GetGameObject(), "Glow");
            auto* late = dynamic_cast<Renderer*>(AddComponentByClassName(*glow, "MeshRenderer", nullptr));
            ASSERT_NE(late, nullptr);
            animation->OnAfterLoad(mode);
            EXPECT_EQ(animation->GetWatchedRendererCount(), c.watched);
            if (c.watched == 0)
                continue;
            // The renderer found by the load is heard: seen, it brings the component into its list.
            animation->Play("Blink", kStopAllLayers);
            EXPECT_FALSE(animation->IsInFrameList());
            late->BecameVisible();
            EXPECT_TRUE(animation->IsInFrameList());
        }
}

namespace
{
struct ReportedLine
{
    std::string message;
    int mode;
    int instanceID;
};

std::vector<ReportedLine>& ReportedLines()
{
    static std::vector<ReportedLine> lines;
    return lines;
}

void RecordReportedLine(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode,
                        int instanceID)
{
    ReportedLines().push_back({message, mode, instanceID});
}
} // namespace

TEST_F(AnimationPlayerTest, AMissingDefaultClipIsAPlainLogLineAboutTheComponent)
{
    Animation* animation = MakeAnimated("Default");
    animation->AddClip(MakeLineClip("Walk", 1.0f, 0.0f, 1.0f, kWrapLoop), "Walk");
    animation->SetDefaultClip(MakeLineClip("Elsewhere", 1.0f, 0.0f, 1.0f, kWrapLoop)->GetInstanceID());
    ReportedLines().clear();
    SetLogPreprocessHook(&RecordReportedLine);
    const bool played = animation->PlayDefault(kStopSameLayer);
    SetLogPreprocessHook(nullptr);
    EXPECT_FALSE(played);
    ASSERT_EQ(ReportedLines().size(), 1u);
    EXPECT_EQ(ReportedLines()[0].message, "Default clip could not be found in attached animations list.");
    EXPECT_EQ(ReportedLines()[0].mode, kLogModeLog);
    EXPECT_EQ(ReportedLines()[0].instanceID, animation->GetInstanceID());
}

TEST_F(AnimationPlayerTest, AQueuedEntryWaitsOnTheLargestRemainingTimeEvenBelowZero)
{
    Animation* animation = MakeAnimated("Overdue");
    animation->AddClip(MakeLineClip("Back", 1.0f, 0.0f, 1.0f, kWrapOnce), "Back");
    animation->AddClip(MakeLineClip("Next", 1.0f, 0.0f, 1.0f, kWrapOnce), "Next");
    const double t0 = PlayerNow();
    animation->Play("Back", kStopSameLayer);
    // Played backwards from past its end: 4 s beyond the range stop, and still playing.
    AnimationState* back = animation->GetState("Back");
    back->SetSpeed(-1.0f);
    back->SetTime(5.0f);
    AnimationState* next = animation->QueueCrossFadeState("Next", kCompleteOthers, kStopSameLayer, -1.0f);
    ASSERT_NE(next, nullptr);
    animation->UpdateAnimation(t0 + 0.1);
    EXPECT_TRUE(next->IsEnabled()) << "a remaining time of -3.9 is not above the fade length -1";
    EXPECT_EQ(animation->GetQueueLength(), 0);
}

namespace
{
// The engine clock for a test: a TimeManager in the manager table, set frame by frame.
class TestClock
{
public:
    TestClock()
    {
        m_Time = dynamic_cast<TimeManager*>(ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kTimeManager, m_Time);
    }
    ~TestClock()
    {
        SetManagerInTable(kTimeManager, nullptr);
        DestroyObjectNoChecks(m_Time);
    }
    TimeManager& Time() { return *m_Time; }
    void Set(double t) { m_Time->SetTime(t); }

private:
    TimeManager* m_Time = nullptr;
};

Keyframe SlopedKey(float time, float value, float slope)
{
    Keyframe key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}
} // namespace

TEST_F(AnimationPlayerTest, AHierarchyPlaysCrossFadesAndQueuesAsScipyComputes)
{
    ASSERT_TRUE(KelvoTests::PythonHas("scipy"));
    TestClock clock;
    GameObject* root = MakeObject("Rig");
    GameObject* arm = MakeChild(root, "Arm");
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    // Three once clips on Arm's x: A over 2 s, B over 0.97 s (it ends between frames), C over 1 s.
    const struct
    {
        const char* name;
        Keyframe keys[3];
        int count;
    } clips[] = {
        {"A", {SlopedKey(0, 0, 0), SlopedKey(1, 3, 1), SlopedKey(2, 4, 0)}, 3},
        {"B", {SlopedKey(0, 10, -2), SlopedKey(0.97f, 8, 0)}, 2},
        {"C", {SlopedKey(0, -1, 0), SlopedKey(1, 1, 0)}, 2},
    };
    AnimationCurve flat = MakeLine(0.0f, 0.0f, 1.0f, 0.0f);
    for (const auto& c : clips)
    {
        AnimationClip* clip = MakeClip(c.name);
        AnimationCurve x;
        for (int k = 0; k < c.count; ++k)
            x.AddKey(c.keys[k]);
        clip->SetCurve("Arm", 4, 0, "m_LocalPosition.x", &x);
        clip->SetCurve("Arm", 4, 0, "m_LocalPosition.y", &flat);
        clip->SetCurve("Arm", 4, 0, "m_LocalPosition.z", &flat);
        clip->SetWrapMode(kWrapOnce);
        animation->AddClip(clip, c.name);
    }
    // Frames 0.1 s apart from 0.05: A plays; at 0.55 a cross-fade of 0.5 s to B, which then
    // ends at its stop time (no fade-out), and C queued behind B starts in the frame B ends.
    std::vector<std::pair<double, float>> xs;
    for (int frame = 0; frame <= 20; ++frame)
    {
        const double t = 0.05 + 0.1 * frame;
        clock.Set(t);
        if (frame == 0)
            animation->Play("A", kStopSameLayer);
        if (frame == 5)
        {
            animation->CrossFadeState("B", 0.5f, kStopSameLayer);
            animation->GetState("B")->SetFadeOutLength(0.0f);
            animation->QueueCrossFadeState("C", kCompleteOthers, kStopSameLayer, 0.0f);
        }
        Animation::UpdateAll();
        xs.emplace_back(t, TransformOf(arm)->GetLocalPosition().x);
    }
    // The fading-out state's weight runs from its previous frame (0.45), the new one's from
    // the cross-fade (0.55); the blend is normalised.
    const KelvoTests::PythonResult reference = KelvoTests::RunPython(
        "from scipy.interpolate import CubicHermiteSpline as H\n"
        "import numpy as np\n"
        "A = H([0, 1, 2], [0, 3, 4], [0, 1, 0]); B = H([0, 0.97], [10, 8], [-2, 0]); C = H([0, 1], [-1, 1], [0, 0])\n"
        "def at(s, t, end):\n"
        "    return float(s(np.clip(t, 0, end)))\n"
        "out = []\n"
        "for frame in range(21):\n"
        "    t = 0.05 + 0.1 * frame\n"
        "    if frame < 5: x = at(A, t - 0.05, 2)\n"
        "    elif frame < 15:\n"
        "        wa = max(0.0, 1 - (t - 0.45) / 0.5); wb = min(1.0, (t - 0.55) / 0.5)\n"
        "        wa = wa if wa > 1e-4 else 0.0\n"
        "        x = (wa * at(A, t - 0.05, 2) + wb * at(B, t - 0.55, 0.97)) / (wa + wb)\n"
        "    else: x = at(C, t - 1.55, 1)\n"
        "    out.append(repr(x))\n"
        "print(\" \".join(out))\n");
    ASSERT_EQ(reference.status, 0) << reference.output;
    const std::vector<double> expected = KelvoTests::ParseNumbers(reference.output);
    ASSERT_EQ(expected.size(), xs.size()) << reference.output;
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i].second, expected[i], 2e-3) << "t = " << xs[i].first;
    EXPECT_TRUE(animation->IsPlayingState("C"));

    // Animating physics: the frame-phase hook leaves it alone, a fixed step advances it.
    animation->Stop();
    animation->Play("A", kStopSameLayer);
    animation->SetAnimatePhysics(true);
    clock.Set(3.0);
    clock.Time().SetFixedDeltaTime(0.02f);
    const float before = TransformOf(arm)->GetLocalPosition().x;
    Animation::UpdateAll();
    EXPECT_EQ(TransformOf(arm)->GetLocalPosition().x, before);
    int steps = 0;
    while (clock.Time().StepFixedTime() && steps < 1000)
    {
        Animation::UpdateAll();
        ++steps;
    }
    EXPECT_GT(steps, 0);
    EXPECT_NE(TransformOf(arm)->GetLocalPosition().x, before);
}

TEST_F(AnimationPlayerTest, ASampleTellsTheTopmostAnimatedTransformsOnceAndPhysicsHearsIt)
{
    Animation* animation = MakeAnimated("Body");
    GameObject* root = animation->GetGameObject();
    GameObject* arm = MakeChild(root, "Arm");
    AnimationClip* clip = MakeClip("Swing");
    AnimationCurve x = MakeLine(0.0f, 0.0f, 1.0f, 2.0f);
    clip->SetCurve("", 4, 0, "m_LocalPosition.x", &x);
    AnimationCurve y = MakeLine(0.0f, 0.0f, 1.0f, 0.5f);
    AnimationCurve w = MakeCurve({{0.0f, 1.0f}, {1.0f, 1.0f}});
    clip->SetCurve("Arm", 4, 0, "m_LocalRotation.y", &y);
    clip->SetCurve("Arm", 4, 0, "m_LocalRotation.w", &w);
    clip->SetWrapMode(kWrapLoop);
    animation->AddClip(clip, "Swing");
    animation->Play("Swing", kStopSameLayer);
    animation->GetState("Swing")->SetTime(0.5f);

    for (bool physics : {false, true})
    {
        animation->SetAnimatePhysics(physics);
        TransformChangesHeard().clear();
        animation->Sample();
        ASSERT_EQ(TransformChangesHeard().size(), 1u) << "one change for the whole sample";
        const int mask = TransformChangesHeard()[0];
        EXPECT_EQ(mask & (kPositionChanged | kRotationChanged), kPositionChanged | kRotationChanged)
            << "the kinds bound anywhere below";
        EXPECT_EQ((mask & 0x10) != 0, physics);
    }
    EXPECT_NEAR(TransformOf(root)->GetLocalPosition().x, 1.0f, 1e-5f);
    EXPECT_GT(TransformOf(arm)->GetLocalRotation().y, 0.1f);
    // The arm was reached through the root: its world values follow at once.
    EXPECT_NEAR(TransformOf(arm)->GetPosition().x, 1.0f, 1e-5f);
}

TEST_F(AnimationPlayerTest, AFieldRewrittenWithTheSameValueIsStillAnnouncedOncePerSample)
{
    Animation* animation = MakeAnimated("Lift");
    AnimationClip* clip = MakeClip("Hold");
    // Two float curves on fields of the same transform: one run, one announcement.
    for (const char* attribute : {"m_LocalPosition.y", "m_LocalPosition.z"})
    {
        FloatCurve field;
        field.curve = MakeLine(0.0f, 2.0f, 1.0f, 2.0f);
        field.attribute = attribute;
        field.classID = 4;
        clip->GetFloatCurves().push_back(field);
    }
    clip->SetWrapMode(kWrapLoop);
    animation->AddClip(clip, "Hold");
    animation->Play("Hold", kStopSameLayer);
    // A transform told that its stored fields were loaded announces every kind of change.
    const int kLoadedMask = 0x4B;
    for (int sample = 0; sample < 2; ++sample)
    {
        TransformChangesHeard().clear();
        animation->Sample();
        EXPECT_EQ(std::count(TransformChangesHeard().begin(), TransformChangesHeard().end(), kLoadedMask), 1)
            << "sample " << sample;
    }
    EXPECT_EQ(TransformOf(animation->GetGameObject())->GetLocalPosition().y, 2.0f);
}
