// Legacy animation's hot paths against their baselines: a frame of 32 playing states (the
// fast blend path with its cached masks) against 33 (the per-curve path), and the segment
// cache of a transform curve evaluated at slowly moving times against plain evaluation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"

namespace
{
// Times two pairs of benchmarks: whole animation frames on a generated rig, and repeated lookups
// on one long curve. The frame pair shares RunFrames, which starts the class system, builds the
// rig and then advances it at 60 steps a second, so the pair differs only in the number of states.
// The curve pair runs the same loop over the same keys and differs only in the evaluation function
// called.
constexpr int kBones = 16;

void SetUpEngineOnce()
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, so the flag keeps the class system from being started again.
    static bool done = false;
    if (done)
        return;
    done = true;
    StartClassSystem([] {
        RegisterSceneClasses();
        RegisterAnimationClasses();
    });
}

// A root with kBones children and `states` playing looped clips, each moving every bone.
Animation* MakeRig(int states)
{
    GameObject* root = CreateGameObject("Rig", "Transform", nullptr);
    Transform* rootTransform = dynamic_cast<Transform*>(root->GetTransform());
    for (int b = 0; b < kBones; ++b)
    {
        GameObject* bone = CreateGameObject(("Bone" + std::to_string(b)).c_str(), "Transform", nullptr);
        dynamic_cast<Transform*>(bone->GetTransform())->SetParent(rootTransform);
    }
    Animation* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassId, nullptr, nullptr));
    for (int s = 0; s < states; ++s)
    {
        AnimationClip* clip = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        const std::string name = "Clip" + std::to_string(100 + s);
        clip->SetName(name.c_str());
        clip->SetWrapMode(kWrapLoop);
        for (int b = 0; b < kBones; ++b)
        {
            Vector3Curve curve;
            // The path equals the name given to the child object above, which ties this curve to
            // that bone.
            curve.path = "Bone" + std::to_string(b);
            for (int k = 0; k < 5; ++k)
            {
                Vector3Keyframe key;
                // Five keys at 0, 0.25, 0.5, 0.75 and 1 make a clip one second long.
                key.time = 0.25f * k;
                // The phase mixes clip, bone and key, so the states pull a bone to different
                // places. Clip 0, bone 2, key 1 gives sin(0.9).
                key.value = Vector3f{std::sin(0.3f * (s + b + k)), 0.1f * k, 0.0f};
                curve.curve.keys.push_back(key);
            }
            clip->AddPositionCurve(curve);
        }
        animation->AddClip(clip, name);
        // The state is addressed by name, so the clip has to be added under that name first.
        animation->BlendState(name, 1.0f, 0.0f);
    }
    return animation;
}

void RunFrames(benchmark::State& state, int states)
{
    SetUpEngineOnce();
    Animation* animation = MakeRig(states);
    // UpdateAnimation receives the running total, not the step, so time is kept outside the loop
    // and only grows.
    double time = 0.0;
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        animation->UpdateAnimation(time);
    }
    // The counter is the active state count after the last frame, whichever path ran; it shows
    // whether the intended number of states was really playing.
    state.counters["fast_path_states"] = animation->GetActiveStateCount();
}

void BM_LegacyFrame32States(benchmark::State& state) { RunFrames(state, 32); }
BENCHMARK(BM_LegacyFrame32States);

void BM_LegacyFrame33States(benchmark::State& state) { RunFrames(state, 33); }
BENCHMARK(BM_LegacyFrame33States);

Vector3AnimationCurve LongCurve()
{
    Vector3AnimationCurve curve;
    for (int k = 0; k < 64; ++k)
    {
        Vector3Keyframe key;
        // 64 keys half a second apart cover 0 to 31.5 s, so the times used below lie well inside
        // the curve.
        key.time = 0.5f * k;
        key.value = Vector3f{std::sin(0.2f * k), std::cos(0.3f * k), 0.1f * k};
        key.inSlope = key.outSlope = Vector3f{0.1f, -0.2f, 0.1f};
        curve.keys.push_back(key);
    }
    return curve;
}

// A thousand evaluations 1/600 s apart walk slowly along the curve, as frames do.
void BM_CachedSegmentSlowTimes(benchmark::State& state)
{
    const Vector3AnimationCurve curve = LongCurve();
    // Times run from 10 to about 11.665 and touch four half-second segments: 300 evaluations in
    // each of the first three and 100 in the last. The next iteration jumps back to 10. Summing
    // the results keeps the calls from being optimised away.
    float sum = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            sum += EvaluateCachedSegment(curve, 10.0f + i / 600.0f).x;
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CachedSegmentSlowTimes);

void BM_UncachedSegmentSlowTimes(benchmark::State& state)
{
    const Vector3AnimationCurve curve = LongCurve();
    float sum = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            sum += EvaluateVector3Curve(curve, 10.0f + i / 600.0f).x;
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UncachedSegmentSlowTimes);
} // namespace
