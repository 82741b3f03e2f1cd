// The humanoid frame of the dancer rig (retarget from muscles, a foot goal, a hand rotation
// goal and the look-at, then the twist spread) against the plain local-to-global conversion
// of the same rig.
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "tests/Runtime/Animator/Kelvo/HumanTestRig.h"

namespace
{
// Prepares a humanoid rig with a fixed pose and goals, then times the full retargeting sequence
// and, as a baseline, a single hierarchy conversion. Each benchmark builds its own frame before
// its loop, and the pose buffers come from the rig's allocator. Inside the full sequence the steps
// depend on one another: retargeting fills the local pose, the global pose is rebuilt from it, and
// the solver and twist steps then work on the result.
struct DancerFrame
{
    HumanTestRig::Rig rig;
    Kelvo::SkeletonPose* local = nullptr;
    Kelvo::SkeletonPose* global = nullptr;
    Kelvo::SkeletonPose* work = nullptr;
    Kelvo::HumanPose pose;

    DancerFrame()
    {
        HumanTestRig::Build(rig);
        local = Kelvo::SkeletonPose::Create(*rig.skeleton, rig.allocator);
        global = Kelvo::SkeletonPose::Create(*rig.skeleton, rig.allocator);
        work = Kelvo::SkeletonPose::Create(*rig.skeleton, rig.allocator);
        Kelvo::SkeletonPose::LocalToGlobal(*rig.skeleton, *rig.bind, *global);
        // The centre of mass is read from the global bind pose, so the conversion above has to
        // come first.
        pose.m_RootX.t = Kelvo::Human::CenterOfMass(rig.human, *global);
        // The muscles cycle through -0.4, -0.2, 0, 0.2 and 0.4, which bends joints both ways
        // instead of leaving the rig at rest.
        for (size_t i = 0; i < Kelvo::HumanPose::kBodyDoFCount; ++i)
            pose.m_DoFArray[i] = 0.2f * static_cast<float>((i % 5)) - 0.4f;
        // This goal has only its translation weight set here, while goal 2 below has only its
        // rotation weight set.
        pose.m_GoalArray[0].m_X.t = {0.15f, 0.1f, 0.25f, 0};
        pose.m_GoalArray[0].m_WeightT = 1.0f;
        // The quaternion is a 45 degree turn about y: sin(22.5°) = 0.3826834 and cos(22.5°) =
        // 0.9238795.
        pose.m_GoalArray[2].m_X.q = {0, 0.3826834f, 0, 0.9238795f};
        pose.m_GoalArray[2].m_WeightR = 1.0f;
        pose.m_LookAtPosition = {1.0f, 1.5f, 1.0f, 0};
        pose.m_LookAtWeight = {0.5f, 0.3f, 1.0f, 1.0f};
    }
};

void BM_DancerRetargetIKTwist(benchmark::State& state)
{
    DancerFrame frame;
    Kelvo::HumanPose out = frame.pose;
    for (auto _ : state)
    {
        Kelvo::Human::RetargetPose(frame.rig.human, frame.pose, nullptr, Kelvo::xform::Identity(), out, *frame.local,
                                   *frame.global);
        // Retargeting has just changed the local pose, so the globals are computed again before
        // the solver reads them.
        Kelvo::SkeletonPose::LocalToGlobal(*frame.rig.skeleton, *frame.local, *frame.global);
        Kelvo::Human::SolveIK(frame.rig.human, out, *frame.local, *frame.global, *frame.work);
        Kelvo::Human::DistributeTwist(frame.rig.human, *frame.local, *frame.work);
        benchmark::DoNotOptimize(frame.local->m_X.Get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DancerRetargetIKTwist);

void BM_DancerLocalToGlobal(benchmark::State& state)
{
    DancerFrame frame;
    for (auto _ : state)
    {
        Kelvo::SkeletonPose::LocalToGlobal(*frame.rig.skeleton, *frame.rig.bind, *frame.global);
        benchmark::DoNotOptimize(frame.global->m_X.Get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DancerLocalToGlobal);
} // namespace
