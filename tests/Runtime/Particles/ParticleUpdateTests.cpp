// The per-frame update of particle systems: time rules, steps, start delay, cycles, emission
// counts and bursts, the particle limit, gravity, bounds, the job groups and determinism on
// any number of worker threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/GameManager.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

using ParticleTests::ParticleSceneTest;

namespace ParticleUpdateTests
{
// Tests the particle update on three levels: static functions for emission counts and step
// lengths, single systems driven by Update or Frame, and whole runs compared byte by byte. Count
// and Rate feed the emission function with hand-made state, while the fixture tests first change a
// system's settings and modules and then step it. Later checks in a test often build on the state
// that earlier steps left, so their order matters. The gravity query and the world's playing flag
// are shared by the whole process, so the tests that set them reset them at their end.
Vector3f g_TestGravity(0, -9.81f, 0);
Vector3f TestGravity()
{
    return g_TestGravity;
}

// The emission count of one step with the given state.
size_t Count(ParticleSystemEmissionState& state, const EmissionData& data, float t0, float t1, float length,
             size_t room = 1000000, size_t* rateOut = nullptr)
{
    // The state belongs to the caller and its accumulator carries over, so consecutive steps need
    // the same object and independent cases need a new one. The room argument caps the total; its
    // default of a million is far above what the small cases ask for.
    size_t total = 0, rate = 0;
    EmissionModule::ComputeEmissionCount(state, data, Vector3f(0, 0, 0), t0, t1, t1 - t0, length, room, total, rate);
    if (rateOut != nullptr)
        *rateOut = rate;
    return total;
}

EmissionData Rate(float perSecond)
{
    EmissionData data;
    data.rate.scalar = perSecond;
    // The optimized curves are derived from the scalar, so they are built after it is written; the
    // same pair of steps recurs wherever a test changes a rate.
    data.rate.BuildOptimizedCurves();
    return data;
}
} // namespace ParticleUpdateTests

using namespace ParticleUpdateTests;

TEST(ParticleEmissionCountTest, RateAccumulatesFractionsWithoutDrift)
{
    const EmissionData data = Rate(2.0f);
    ParticleSystemEmissionState state;
    // At 2 particles per second a step of 0.125 s adds 0.25. The fourth step brings the sum to 1,
    // which emits one particle and leaves 0. The interval is the inverse of the share per step, 1
    // / 0.25 = 4. These values are exact in binary, so no rounding can shift the emission to
    // another step.
    const float accumulators[] = {0.25f, 0.5f, 0.75f, 0.0f};
    const size_t counts[] = {0, 0, 0, 1};
    float t = 0.0f;
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_EQ(Count(state, data, t, t + 0.125f, 5.0f), counts[step]) << step;
        EXPECT_FLOAT_EQ(state.accumulator, accumulators[step]) << step;
        EXPECT_FLOAT_EQ(state.emissionInterval, 4.0f);
        t += 0.125f;
    }

    // With a rate of 0 there is no share to invert: the interval is 1 instead of a division by
    // zero, and the 0.3 already gathered is kept for a later step.
    ParticleSystemEmissionState none;
    none.accumulator = 0.3f;
    EXPECT_EQ(Count(none, Rate(0.0f), 0.0f, 0.5f, 5.0f), 0u);
    EXPECT_EQ(none.emissionInterval, 1.0f);
    EXPECT_FLOAT_EQ(none.accumulator, 0.3f) << "no rate leaves the accumulator";
}

TEST(ParticleEmissionCountTest, BurstsAtTheStartAndAtTheWrap)
{
    EmissionData data = Rate(0.0f);
    data.burstCount = 9; // only four bursts exist
    data.burstTime[0] = 0.0f;
    data.burstParticleCount[0] = 10;
    data.burstTime[1] = 2.0f;
    data.burstParticleCount[1] = 3;
    // Slots 2 and 3 lie far beyond the 2 second cycle, so they can't add to a total. The rate of 0
    // leaves the two early bursts as the one source of particles.
    data.burstTime[2] = data.burstTime[3] = 50.0f;
    struct Case
    {
        float t0, t1;
        size_t total;
    };
    // A burst fires when its time is at or after the start of the step and before its end. The
    // burst at 2.0 is therefore missed by the step that ends at 2.0 and caught by the one that
    // wraps, where it joins the burst at 0: 10 + 3 = 13.
    const Case cases[] = {
        {0.0f, 0.02f, 10},   // the first step of the cycle
        {0.02f, 0.04f, 0},
        {1.98f, 2.0f, 0},    // 2.0 lies beyond a
        {1.99f, 0.01f, 13},  // the step that wraps: 0 ≤ 0 < a and b ≤ 2 < D + 1e-4
    };
    for (const Case& c : cases)
    {
        // A new state for each case keeps the fraction or interval of one window out of the next.
        ParticleSystemEmissionState state;
        EXPECT_EQ(Count(state, data, c.t0, c.t1, 2.0f), c.total) << c.t0 << " to " << c.t1;
    }
}

TEST(ParticleEmissionCountTest, HugeAndNonFiniteRatesFillTheRoomAndNeverOverflow)
{
    // A rate of 1e30 over 0.1 s asks for 1e29 particles, more than size_t can hold, and converting
    // such a float or a NaN to an integer is undefined in C++. The count therefore has to be
    // limited before the conversion. The accumulator must stay finite as well, because a NaN in it
    // would spoil the sum of each later step.
    for (float rate : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        EmissionData data = Rate(rate);
        data.burstCount = 4;
        ParticleSystemEmissionState state;
        size_t rateCount = 0;
        EXPECT_EQ(Count(state, data, 0.0f, 0.1f, 5.0f, 700, &rateCount), 700u) << rate;
        EXPECT_LE(rateCount, 700u);
        EXPECT_TRUE(std::isfinite(state.accumulator));
    }
}

TEST(ParticleSubStepTest, FramesAreSplitIntoEqualStepsOfAtMost30Milliseconds)
{
    // The frame is divided by the smallest number of steps that keeps each within 0.03 s: 0.05
    // needs two of 0.025, and 0.1 needs four of 0.025 because three would be 0.033 each. A frame
    // of exactly 0.03 stays whole. With the first argument true the frame time has no influence on
    // the result, so 0.5 still gives 0.02.
    EXPECT_EQ(ParticleSystem::ComputeSubStep(false, 0.05f), 0.025f);
    EXPECT_EQ(ParticleSystem::ComputeSubStep(false, 0.03f), 0.03f);
    EXPECT_FLOAT_EQ(ParticleSystem::ComputeSubStep(false, 0.1f), 0.025f);
    EXPECT_EQ(ParticleSystem::ComputeSubStep(false, 0.00009f), 0.00009f);
    EXPECT_EQ(ParticleSystem::ComputeSubStep(true, 0.5f), 0.02f) << "the fixed step without a time manager";
}

class ParticleUpdateTest : public ParticleSceneTest
{
};

TEST_F(ParticleUpdateTest, StepsPerFrameAndTinyFrames)
{
    struct Case
    {
        float dt;
        int steps;
        float time;
    };
    const Case cases[] = {{0.05f, 2, 0.05f}, {0.03f, 1, 0.03f}, {0.00009f, 0, 0.0f}};
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSystem();
        Quiet(*system);
        system->Play(true);
        // The value -1 can't come from a real update, so finding it again after the 0.00009 s
        // frame shows that no step count was written. That frame is also dropped, not saved up:
        // both the time and the accumulated time stay 0.
        system->GetState().lastSteps = -1;
        Frame(c.dt);
        EXPECT_EQ(system->GetState().lastSteps, c.steps == 0 ? -1 : c.steps) << c.dt;
        EXPECT_FLOAT_EQ(system->GetTime(), c.time) << c.dt;
        EXPECT_EQ(system->GetState().accumulatedTime, 0.0f) << c.dt;
    }

    // Speed 0: nothing accumulates and the bounds stay as they were.
    ParticleSystem* still = MakeSystem();
    still->GetSettings().speed = 0.0f;
    // A marker no update would produce here: if the bounds were recomputed at speed 0, the 5s
    // would be overwritten.
    still->GetState().boundsMin = Vector3f(5, 5, 5);
    Frame(0.05f);
    EXPECT_EQ(still->GetState().accumulatedTime, 0.0f);
    EXPECT_EQ(still->GetState().boundsMin, Vector3f(5, 5, 5));
}

TEST_F(ParticleUpdateTest, TheStartDelayIsConsumedBeforeTheFirstStep)
{
    ParticleSystem* system = MakeSystem();
    Quiet(*system);
    system->GetSettings().startDelay = 0.05f;
    // The system has been playing since it was made, before the delay was set. Stop followed by
    // Play loads the new delay into delayRemaining.
    system->Stop();
    system->Play(true);
    // Each call brings 0.02 s. Two calls lower the delay from 0.05 to 0.01. The third uses up that
    // 0.01 and keeps the other 0.01, too little for a fixed step of 0.02. The fourth has 0.03 to
    // spend: one step moves the time to 0.02 and 0.01 is left again.
    const float delays[] = {0.03f, 0.01f, 0.0f, 0.0f};
    const float left[] = {0.0f, 0.0f, 0.01f, 0.01f};
    const float times[] = {0.0f, 0.0f, 0.0f, 0.02f};
    for (int frame = 0; frame < 4; ++frame)
    {
        system->Update(system->GetParticles(), true, false, 0, 0.02f);
        EXPECT_NEAR(system->GetState().delayRemaining, delays[frame], 1e-6f) << frame;
        EXPECT_NEAR(system->GetState().accumulatedTime, left[frame], 1e-6f) << frame;
        EXPECT_NEAR(system->GetTime(), times[frame], 1e-6f) << frame;
    }
}

TEST_F(ParticleUpdateTest, TheLimitCapsEmissionAndKillsMoveTheLastParticle)
{
    ParticleSystem* system = MakeSystem();
    Quiet(*system);
    system->GetInitialModule().maxNumParticles = 5;
    system->GetInitialModule().startLifetime.scalar = 10.0f;
    EmissionData& data = system->GetEmissionModule().data;
    data.burstCount = 1;
    data.burstTime[0] = 0.0f;
    data.burstParticleCount[0] = 10;
    system->GetParticles().Resize(3);
    // Both lifetimes are set by hand because these particles come from Resize and not from an
    // emission; 10 s keeps them alive through the first step, so they hold three of the five
    // places.
    for (size_t i = 0; i < 3; ++i)
        system->GetParticles().lifetime[i] = system->GetParticles().startLifetime[i] = 10.0f;
    // Play on a playing system returns the time to 0, so the burst at 0 falls into the step that
    // follows.
    system->Play(true);
    system->Update(system->GetParticles(), true, false, 0, 0.02f);
    EXPECT_EQ(system->GetParticleCount(), 5u) << "10 asked, 2 fit beside 3 live ones";

    // Particle 2 dies in the next step: particle 4 takes its slot and is aged in the same pass.
    ParticleSystemParticles& ps = system->GetParticles();
    // Lifetimes run from 1 to 5 s except for particle 2, whose 0.01 s is shorter than the step.
    // The seed 4444 marks the last particle so it can be recognised in its new slot. If the loop
    // moved on after the swap without visiting slot 2 again, its lifetime would still be 5 and not
    // 4.98.
    for (size_t i = 0; i < 5; ++i)
        ps.lifetime[i] = 1.0f + static_cast<float>(i);
    ps.lifetime[2] = 0.01f;
    ps.randomSeed[4] = 4444;
    system->Update(ps, true, false, 0, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 4u);
    EXPECT_EQ(ps.randomSeed[2], 4444u);
    EXPECT_FLOAT_EQ(ps.lifetime[2], 5.0f - 0.02f);
}

TEST_F(ParticleUpdateTest, AOneShotSystemStopsAtTheEndOfItsCycle)
{
    ParticleSystem* system = MakeSystem();
    system->GetSettings().looping = false;
    system->GetSettings().lengthInSec = 1.0f;
    system->GetEmissionModule().data.rate.scalar = 10.0f;
    system->GetEmissionModule().data.rate.BuildOptimizedCurves();
    system->GetInitialModule().startLifetime.scalar = 0.5f;
    system->Stop();
    system->Play(true);
    size_t before = 0;
    int frames = 0;
    // A cycle of 1 s takes about 50 frames of 0.02 s; the check below accepts 49 because the float
    // sum may reach the end a frame early or late. The limit of 80 ends the loop if the system
    // never stops.
    while (!system->IsStopped() && frames < 80)
    {
        before = system->GetParticleCount();
        Frame(0.02f);
        ++frames;
    }
    ASSERT_TRUE(system->IsStopped());
    EXPECT_GE(frames, 49);
    // Exact equality holds because the time is clamped to the cycle length rather than left at the
    // rounded sum of the steps.
    EXPECT_EQ(system->GetTime(), 1.0f);
    EXPECT_LE(system->GetParticleCount(), before) << "the step that reaches the end emits nothing";
    EXPECT_TRUE(system->IsInUpdateList());
    // Particles born just before the end live for 0.5 s, or 25 frames, so 30 are enough for the
    // last one to die.
    for (int frame = 0; frame < 30 && system->IsInUpdateList(); ++frame)
        Frame(0.02f);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_FALSE(system->IsInUpdateList()) << "it leaves the list in the frame its last particle dies";
}

TEST_F(ParticleUpdateTest, GravityActsInTheSystemsLocalSpace)
{
    SetParticleGravityQuery(&TestGravity);
    GameObject* holder = nullptr;
    ParticleSystem* system = MakeSystem("Rotated", &holder);
    Quiet(*system);
    dynamic_cast<Transform*>(holder->GetTransform())
        ->SetRotation(Quaternionf::FromEulerRad(Vector3f(1.5707964f, 0, 0)));
    system->GetInitialModule().gravityModifier = 1.0f;
    system->GetParticles().Resize(1);
    system->GetParticles().lifetime[0] = 5.0f;
    system->GetParticles().velocity[0] = Vector3f(0, 0, 0);
    system->PrepareUpdate(false, 0.02f);
    system->Update(system->GetParticles(), false, false, 0, 0.02f);
    const Vector3f v = system->GetParticles().velocity[0];
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 9.81f * 0.02f, 1e-4f);

    system->GetInitialModule().gravityModifier = 0.0f;
    system->Update(system->GetParticles(), false, false, 0, 0.02f);
    EXPECT_EQ(system->GetParticles().velocity[0], v) << "no modifier, no gravity";
    // The query is global and would otherwise stay in force for the tests that run later in this
    // process.
    SetParticleGravityQuery(nullptr);
}

TEST_F(ParticleUpdateTest, StartValuesRepeatWithAFixedSeed)
{
    ParticleSystem* system = MakeSystem();
    system->GetSettings().randomSeed = 7;
    system->GetInitialModule().startLifetime.minMaxState = kMMCTwoConstants;
    system->GetInitialModule().startLifetime.minCurve.GetKeys()[0].value = 0.5f;
    system->GetInitialModule().startSpeed.scalar = 3.0f;
    system->GetEmissionModule().data.rate.scalar = 50.0f;
    system->GetEmissionModule().data.rate.BuildOptimizedCurves();
    // Stop and Clear empty the system, and OnAfterLoad applies the seed again and restarts
    // playback. Without that call the second run would go on from the random state the first one
    // left, and the two lists would differ.
    auto run = [&] {
        system->Stop();
        system->Clear(true);
        system->OnAfterLoad(1);
        for (int frame = 0; frame < 10; ++frame)
            Frame(0.033f);
        std::vector<float> values;
        const ParticleSystemParticles& ps = system->GetParticles();
        for (size_t i = 0; i < ps.GetCount(); ++i)
        {
            values.push_back(ps.lifetime[i]);
            values.push_back(ps.position[i].z);
            values.push_back(static_cast<float>(ps.randomSeed[i]));
        }
        return values;
    };
    const std::vector<float> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

TEST_F(ParticleUpdateTest, AutomaticSeedsAreConsecutive)
{
    ParticleSystem* a = MakeSystem();
    ParticleSystem* b = MakeSystem();
    // Asking for a seed uses it up. The systems exist before this call, so whatever seeds their
    // creation took don't matter: each OnAfterLoad then takes two, first for the initial module
    // and next for the shape module, which gives +1 and +2 to a and +3 and +4 to b.
    const uint32_t next = ParticleSystem::NextAutomaticSeed();
    a->OnAfterLoad(1);
    b->OnAfterLoad(1);
    EXPECT_EQ(a->GetInitialModule().random, Rand(next + 1));
    EXPECT_EQ(a->GetShapeModule().random, Rand(next + 2));
    EXPECT_EQ(b->GetInitialModule().random, Rand(next + 3));
    EXPECT_EQ(b->GetShapeModule().random, Rand(next + 4));
}

TEST_F(ParticleUpdateTest, PlayStopAndPrewarmRules)
{
    ParticleSystem* system = MakeSystem();
    system->GetSettings().startDelay = 0.5f;
    system->GetParticles().Resize(2);
    for (size_t i = 0; i < 2; ++i)
        system->GetParticles().lifetime[i] = 10.0f;
    system->GetState().time = 1.0f;
    system->Stop();
    system->Play(true);
    EXPECT_EQ(system->GetParticleCount(), 2u) << "old particles continue";
    EXPECT_EQ(system->GetTime(), 0.0f);
    EXPECT_EQ(system->GetState().delayRemaining, 0.5f) << "the delay applies again";

    system->GetSettings().prewarm = true;
    system->GetSettings().looping = false;
    // The value differs from the startDelay of 0.5, so a reload by Play would show.
    system->GetState().delayRemaining = 0.25f;
    system->Play(true);
    EXPECT_EQ(system->GetState().delayRemaining, 0.25f) << "with prewarm Play leaves the delay";
    EXPECT_EQ(system->GetParticleCount(), 2u) << "no prewarm without looping";

    // Deactivation stops, clears and leaves the list.
    system->Deactivate(0);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsInUpdateList());
}

TEST_F(ParticleUpdateTest, ClosedFormSupportAndCulling)
{
    ParticleSystem* system = MakeSystem();
    EXPECT_TRUE(system->ComputeSupportsClosedForm());
    struct Case
    {
        const char* name;
        void (*change)(ParticleSystem&);
    };
    // The plain system above supports the closed form, so the single change made by each case is
    // what turns it off. The lambdas capture nothing, which lets them convert to the function
    // pointer in Case.
    const Case cases[] = {
        {"world space", [](ParticleSystem& s) { s.GetSettings().moveWithTransform = false; }},
        {"random lifetimes", [](ParticleSystem& s) { s.GetInitialModule().startLifetime.minMaxState = 2; }},
        {"distance emission", [](ParticleSystem& s) { s.GetEmissionModule().data.type = kEmissionDistance; }},
        {"collision", [](ParticleSystem& s) { s.GetCollisionModule().enabled = true; }},
        {"sub-emitters", [](ParticleSystem& s) { s.GetSubModule().enabled = true; }},
        {"force per frame", [](ParticleSystem& s) {
             s.GetForceModule().enabled = true;
             s.GetForceModule().randomizePerFrame = true;
         }},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* other = MakeSystem();
        c.change(*other);
        EXPECT_FALSE(other->ComputeSupportsClosedForm()) << c.name;
    }

    // A stretched renderer is never culled.
    GameObject* holder = system->GetGameObject();
    auto* renderer = dynamic_cast<ParticleSystemRenderer*>(holder->FindComponentExact(ParticleSystemRenderer::kClassId));
    ASSERT_NE(renderer, nullptr) << "a new system adds its renderer";
    renderer->SetRenderMode(kParticleRenderStretched);
    system->OnRendererBecameInvisible();
    EXPECT_FALSE(system->GetState().culled);
    EXPECT_FALSE(system->CanUseClosedForm());
}

TEST_F(ParticleUpdateTest, TheClosedFormTestReadsTheModeTheRendererDrawsNow)
{
    // The flag is read before it is changed so that the last line can restore it for later tests.
    const bool wasPlaying = IsWorldPlaying();
    SetWorldPlaying(true);
    struct Case
    {
        int mode;
        bool closedForm;
    };
    for (const Case& c : {Case{kParticleRenderBillboard, true}, Case{kParticleRenderStretched, false}})
    {
        // Culled while drawn as billboards; the mode changes after the last update.
        auto culledSystem = [&] {
            // 200 particles a second over a 0.25 s frame leave the system with live particles
            // before it is culled. The pending registrations are processed next, because the
            // renderer must already be in the scene for the invisible call to mean unseen and not
            // absent.
            ParticleSystem* system = MakeSystem();
            system->GetEmissionModule().data.rate.scalar = 200.0f;
            system->GetEmissionModule().data.rate.BuildOptimizedCurves();
            Frame(0.25f);
            Renderer::ProcessPendingSceneRegistrations();
            auto* renderer = dynamic_cast<ParticleSystemRenderer*>(
                system->GetGameObject()->FindComponentExact(ParticleSystemRenderer::kClassId));
            // EXPECT is used inside this lambda because the ASSERT macros return without a value,
            // which doesn't compile in a function that returns a pointer.
            EXPECT_TRUE(renderer->IsInScene()) << "merely not seen";
            system->OnRendererBecameInvisible();
            EXPECT_TRUE(system->GetState().culled);
            renderer->SetRenderMode(c.mode);
            return system;
        };
        ParticleSystem* played = culledSystem();
        played->Play(true);
        // Billboards allow the closed form, so Play culls the system again and it leaves the list.
        // Stretched particles don't, so the system must stay listed and be stepped.
        EXPECT_EQ(played->IsInUpdateList(), !c.closedForm) << c.mode << ": culled again by Play";

        ParticleSystem* seen = culledSystem();
        seen->OnRendererBecameVisible();
        EXPECT_FALSE(seen->GetState().culled);
        // Culling drops the particles. The billboard system gets them back from the closed form
        // when it is seen, while the stretched one starts again from a count of 0.
        EXPECT_EQ(seen->GetParticleCount() > 0, c.closedForm) << c.mode << ": caught up when seen";
    }
    SetWorldPlaying(wasPlaying);
}

TEST_F(ParticleUpdateTest, JobGroupsAndTheListDuringAFrame)
{
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 5; ++i)
        systems.push_back(MakeSystem());
    // World collision of quality 0 is granted a ray per particle: those two join the collision group.
    const size_t held[] = {3, 1};
    ParticleSystem* colliding[] = {systems[1], systems[3]};
    for (int i = 0; i < 2; ++i)
    {
        colliding[i]->GetCollisionModule().enabled = true;
        colliding[i]->GetCollisionModule().type = 1;
        colliding[i]->GetParticles().Resize(held[i]);
    }
    GameObject* inactive = systems[0]->GetGameObject();
    ParticleSystem::BeginUpdateAllWithDelta(0.02f);
    EXPECT_TRUE(ParticleSystem::IsUpdatePending());
    int collision = 0, plain = 0;
    for (ParticleSystem* s : systems)
        (s->GetState().lastJobGroup == 2 ? collision : plain) += 1;
    EXPECT_EQ(collision, 2);
    EXPECT_EQ(plain, 3);
    ParticleSystem::EndUpdateAll();
    EXPECT_FALSE(ParticleSystem::IsUpdatePending());

    // A system found inactive leaves the list; the one moved into its slot is still updated.
    inactive->SetActivation(false);
    systems[0]->Play(true); // refused: inactive
    // The last system is the one to watch, since a removal that fills the gap from the end of the
    // list would move it. Its time must still advance in this frame.
    const float before = systems.back()->GetTime();
    Frame(0.02f);
    EXPECT_FALSE(systems[0]->IsInUpdateList());
    EXPECT_GT(systems.back()->GetTime(), before);
}

TEST_F(ParticleUpdateTest, BoundsArePredictedOrMeasuredAndReachTheRenderer)
{
    ParticleSystem* system = MakeSystem();
    system->GetInitialModule().startSpeed.scalar = 3.0f;
    system->GetInitialModule().startLifetime.scalar = 1.5f;
    system->GetInitialModule().startSize.scalar = 1.0f;
    system->GetEmissionModule().data.rate.scalar = 200.0f;
    system->GetEmissionModule().data.rate.BuildOptimizedCurves();
    Frame(0.02f);
    ASSERT_GT(system->GetParticleCount(), 0u);
    const float margin = 0.71f;
    // The prediction uses the farthest a particle can get, not where it is now: 1.5 s × 3 = 4.5,
    // plus the margin of 0.71, gives 5.21 although the system is just 0.02 s old.
    EXPECT_FLOAT_EQ(system->GetState().boundsMax.z, 4.5f + margin) << "predicted: lifetime × speed along z";
    // The default shape, a 25 degree cone from a disk of radius 1, widens it sideways.
    EXPECT_NEAR(system->GetState().boundsMin.x, -(1.0f + 4.5f * std::sin(25.0f * 3.14159265f / 180.0f)) - margin,
                1e-5f);

    // Blocking the closed form makes UpdateBounds measure the live positions in place of the
    // prediction, so the top of the box falls to the highest particle plus the same margin.
    system->GetState().closedFormBlocked = true;
    system->UpdateBounds();
    const ParticleSystemParticles& ps = system->GetParticles();
    float top = -1e9f;
    for (size_t i = 0; i < ps.GetCount(); ++i)
        top = std::max(top, ps.position[i].z);
    EXPECT_FLOAT_EQ(system->GetState().boundsMax.z, top + margin) << "measured from the positions";

    // EndUpdate hands the measured bounds to the renderer, so it has to run before the box is read
    // back.
    system->EndUpdate();
    auto* renderer = dynamic_cast<ParticleSystemRenderer*>(
        system->GetGameObject()->FindComponentExact(ParticleSystemRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    EXPECT_FLOAT_EQ(renderer->GetLocalAABB().GetCenter().z, (system->GetState().boundsMax.z + system->GetState().boundsMin.z) / 2);
}

namespace ParticleUpdateTests
{
// Frame is protected in the fixture and out of reach for a free function, so its two calls are
// repeated here. For the same reason RunSixtyFrames receives a function that makes its systems.
void ParticleSceneTest_Frame(float dt)
{
    ParticleSystem::BeginUpdateAllWithDelta(dt);
    ParticleSystem::EndUpdateAll();
}

// Three seeded systems after 60 frames; every array of every particle as bytes.
std::vector<uint8_t> RunSixtyFrames(ParticleSceneTest& test, ParticleSystem* (*make)(ParticleSceneTest&))
{
    std::vector<ParticleSystem*> systems;
    for (uint32_t i = 0; i < 3; ++i)
    {
        ParticleSystem* system = make(test);
        system->GetSettings().randomSeed = 11 + i;
        system->GetInitialModule().startSpeed.minMaxState = kMMCTwoConstants;
        system->GetInitialModule().startSpeed.maxCurve.GetKeys()[0].value = 4.0f;
        system->GetInitialModule().startColor.minMaxState = 2;
        system->GetInitialModule().startColor.minColor = ColorRGBA32(0, 0, 0, 255);
        system->GetEmissionModule().data.rate.scalar = 200.0f + 100.0f * i;
        system->GetEmissionModule().data.rate.BuildOptimizedCurves();
        system->GetSettings().lengthInSec = 0.7f;
        // OnAfterLoad comes after the settings so that the seeds 11, 12 and 13 take effect before
        // the first frame.
        system->OnAfterLoad(1);
        systems.push_back(system);
    }
    // 60 frames of 0.033 s make 1.98 s, which runs past the end of the 0.7 s cycle twice.
    for (int frame = 0; frame < 60; ++frame)
        ParticleSceneTest_Frame(0.033f);
    std::vector<uint8_t> bytes;
    auto append = [&](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    for (ParticleSystem* system : systems)
    {
        const ParticleSystemParticles& ps = system->GetParticles();
        const size_t n = ps.GetCount();
        // The count goes in front of the arrays, so runs with different numbers of particles
        // differ from the first bytes on. Comparing bytes is stricter than comparing floats: even
        // 0.0 and -0.0 count as different.
        append(&n, sizeof(n));
        append(ps.position.data(), n * sizeof(Vector3f));
        append(ps.velocity.data(), n * sizeof(Vector3f));
        append(ps.animatedVelocity.data(), n * sizeof(Vector3f));
        append(ps.rotation.data(), n * sizeof(float));
        append(ps.size.data(), n * sizeof(float));
        append(ps.color.data(), n * sizeof(ColorRGBA32));
        append(ps.randomSeed.data(), n * sizeof(uint32_t));
        append(ps.lifetime.data(), n * sizeof(float));
        append(ps.startLifetime.data(), n * sizeof(float));
        // Both bounds are copied as one block, which relies on boundsMax directly following
        // boundsMin in the state.
        append(&system->GetState().boundsMin, sizeof(Vector3f) * 2);
        // Stopping and clearing takes the systems off the update list, so the next run doesn't
        // update them beside its own three.
        system->Stop();
        system->Clear(true);
    }
    return bytes;
}
} // namespace ParticleUpdateTests

class ParticleWorkerTest : public ParticleSceneTest
{
public:
    // The cast is valid only when test really is a ParticleWorkerTest, as it is for the caller
    // below, which passes *this. It gives access to MakeSystem, which is protected in the base
    // fixture.
    static ParticleSystem* Make(ParticleSceneTest& test) { return static_cast<ParticleWorkerTest&>(test).MakeSystem(); }
};

TEST_F(ParticleWorkerTest, BuffersAfterSixtyFramesAreTheSameOnZeroAndFourWorkers)
{
    DestroyJobScheduler();
    // The number passed is one more than the workers created: 1 gives none and runs the jobs
    // inline, 5 gives four. The old scheduler is destroyed before each new one is made.
    CreateJobScheduler(1);
    ASSERT_EQ(GetJobScheduler()->GetWorkerCount(), 0);
    const std::vector<uint8_t> inline0 = RunSixtyFrames(*this, &ParticleWorkerTest::Make);
    DestroyJobScheduler();
    CreateJobScheduler(5);
    ASSERT_EQ(GetJobScheduler()->GetWorkerCount(), 4);
    const std::vector<uint8_t> workers4 = RunSixtyFrames(*this, &ParticleWorkerTest::Make);
    DestroyJobScheduler();
    // Without a minimum size two empty buffers would pass as equal. A particle takes 60 bytes
    // here, three vectors and six values of 4 bytes, so 3000 bytes are about 50 particles.
    ASSERT_GT(inline0.size(), 3000u);
    EXPECT_EQ(inline0, workers4);
}

TEST_F(ParticleUpdateTest, TheTraceHasALinePerListedSystem)
{
    ParticleSystem* system = MakeSystem("Sparks");
    system->GetEmissionModule().data.burstCount = 1;
    system->GetEmissionModule().data.burstParticleCount[0] = 4;
    Frame(0.05f);
    const std::string text = DescribeParticleSystems(7);
    // The burst supplies the count of 4, and 0.05 s is split into two steps. The search text ends
    // before the numbers of the bounds, so they can change without breaking this check.
    EXPECT_NE(text.find("particle-trace frame 7 system \"Sparks\" count 4 playing 1 steps 2 group plain bounds "),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(ParticleSystem::GetUpdateListSize()));
}
