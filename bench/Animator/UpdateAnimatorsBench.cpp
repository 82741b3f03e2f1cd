// The batched Animator update of a crowd: 100 humanoid dancers walking (human clip, skeleton
// and writes of 18 bones each) and 100 generic two-bone cylinders swaying, each on the calling
// thread alone and on four workers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Animator/Kelvo/HumanTestRig.h"

namespace
{
using namespace Kelvo;

constexpr int kCrowd = 100;

void SetUpEngineOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartClassSystem([] {
        RegisterSceneClasses();
        RegisterAnimationClasses();
        RegisterAnimatorClass();
    });
}

uint32_t Crc(const std::string& text)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

Transform* TransformOf(GameObject* object) { return dynamic_cast<Transform*>(object->GetTransform()); }

template <class T>
T* New(memory::Allocator& arena)
{
    void* storage = arena.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    memset(storage, 0, sizeof(T));
    return new (storage) T();
}

// A dense clip of `curves` curves over `frames` frames at 30 a second, filled by `sample`.
template <class F>
ClipMuscleConstant* DenseClip(memory::ChainedAllocator& arena, int frames, int curves, F sample)
{
    auto* samples = static_cast<float*>(arena.Allocate(sizeof(float) * size_t(frames * curves), 4));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < curves; ++c)
            samples[f * curves + c] = sample(static_cast<float>(f) / static_cast<float>(frames - 1), c);
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(arena);
    Clip* clip = New<Clip>(arena);
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_CurveCount = curves;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    clip->m_DenseClip.m_SampleArray.m_Count = static_cast<uint32_t>(frames * curves);
    clip->m_DenseClip.m_SampleArray.m_Data.Set(samples);
    muscle->m_Clip.Set(clip);
    muscle->m_StopTime = static_cast<float>(frames - 1) / 30.0f;
    muscle->m_LoopTime = true;
    return muscle;
}

// The cylinders' sway: the lower bone's position and rotation, then the upper bone's.
constexpr int kSwayFrames = 31;
constexpr int kSwayCurves = 14;
float SwaySample(float u, int c)
{
    const float a = 0.5f * std::sin(6.2831853f * u);
    const float frame[kSwayCurves] = {0, 0, 0, 0, 0, std::sin(a * 0.5f), std::cos(a * 0.5f),
                                      0, 1, 0, std::sin(a * 0.5f), 0, 0, std::cos(a * 0.5f)};
    return frame[c];
}

// A crowd of Animators, one controller of one looping state, and what they were made from.
struct Crowd
{
    memory::ChainedAllocator arena;
    HumanTestRig::Rig rig;
    AnimatorController* controller = nullptr;
    AnimationClip* clip = nullptr;
    Avatar* avatar = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Animator*> animators;

    void MakeController(AnimationClip* played)
    {
        const uint32_t none[] = {ValueTypeFloat};
        ValueArrayConstant* parameters = ValueArrayConstant::CreateFromTypes(none, 0, arena);
        ValueArray* defaults = ValueArray::CreateDefault(*parameters, arena);
        BlendTreeConstant* tree = CreateSingleClipBlendTree(0, arena);
        StateConstant* state = StateConstant::Create(nullptr, 0, false, false, &tree, 1, AnimatorNameHash("Move"),
                                                     AnimatorNameHash("Base Layer.Move"), 1.0f, 0.0f, 0, true, arena);
        auto* ids = static_cast<uint32_t*>(arena.Allocate(4, 4));
        ids[0] = 0;
        state->m_LeafInfoArray.Get()[0].m_IDArray.m_Count = 1;
        state->m_LeafInfoArray.Get()[0].m_IDArray.m_Data.Set(ids);
        StateMachineConstant* machine = StateMachineConstant::Create(&state, 1, 0, nullptr, 0, 1, arena);
        LayerConstant* layer = CreateLayerConstant(0, 0, arena);
        layer->m_DefaultWeight = 1.0f;
        layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
        ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, parameters, defaults, arena);
        controller =
            dynamic_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        controller->SetController(constant, 0);
        controller->SetAnimationClips({played->GetInstanceID()});
    }
    AnimationClip* MakeClip(ClipMuscleConstant& muscle, int type, const std::vector<GenericBinding>& bindings)
    {
        const std::vector<uint8_t> bytes = WriteClipMuscleConstant(muscle, arena);
        auto* made = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        made->SetName("Move");
        made->SetAnimationType(type);
        made->GetGenericBindings() = bindings;
        made->SetMuscleClipStream(bytes.data(), bytes.size());
        return made;
    }
    void Add(GameObject* root)
    {
        std::string error;
        auto* animator = dynamic_cast<Animator*>(AddComponentByClassName(*root, "Animator", &error));
        if (avatar != nullptr)
            animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
        animator->Play(0, AnimatorNameHash("Move"), 0.01f * static_cast<float>(animators.size()));
        roots.push_back(root);
        animators.push_back(animator);
    }

    // Dancers: the humanoid rig's hierarchy, a walk of the root, the feet goals and twelve muscles.
    void MakeDancers()
    {
        HumanTestRig::Build(rig);
        Skeleton& skeleton = *rig.skeleton;
        std::vector<std::string> paths(skeleton.m_Count);
        for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        {
            const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
            paths[i] = parent <= 0 ? rig.names[i] : paths[static_cast<size_t>(parent)] + "/" + rig.names[i];
            skeleton.m_ID.Get()[i] = Crc(paths[i]);
        }
        skeleton.m_ID.Get()[0] = 0;
        AvatarConstant* constant =
            CreateAvatarConstant(rig.skeleton, rig.bind, rig.bind, &rig.human, nullptr, -1, xform::Identity(), arena);
        avatar = dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
        avatar->SetAvatarConstant(constant, 1);
        ClipMuscleConstant* walk = DenseClip(arena, 31, 33, [](float u, int c) {
            const float s = std::sin(6.2831853f * u);
            const float root[7] = {0, 0.9f + 0.02f * s, 1.2f * u, 0, 0, 0, 1};
            const float left[7] = {0.1f, -0.85f, 0.25f * s, 0, 0, 0, 1};
            const float right[7] = {-0.1f, -0.85f, -0.25f * s, 0, 0, 0, 1};
            if (c < 7)
                return root[c];
            if (c < 14)
                return left[c - 7];
            if (c < 21)
                return right[c - 14];
            return 0.4f * std::sin(6.2831853f * u + static_cast<float>(c - 21));
        });
        walk->m_KeepOriginalPositionY = false;
        for (int k = 0; k < 21; ++k)
            walk->m_IndexArray[static_cast<size_t>(7 + k)] = k;
        for (int m = 0; m < 12; ++m)
            walk->m_IndexArray[static_cast<size_t>(42 + 20 + m)] = 21 + m;
        walk->m_StartX = {{0, 0.9f, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        walk->m_DeltaPose.m_RootX = {{0, 0, -1.2f, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        clip = MakeClip(*walk, 3, {});
        MakeController(clip);
        for (int d = 0; d < kCrowd; ++d)
        {
            std::vector<GameObject*> made(skeleton.m_Count, nullptr);
            for (uint32_t i = 0; i < skeleton.m_Count; ++i)
            {
                made[i] = CreateGameObject(rig.names[i].c_str(), "Transform", nullptr);
                const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
                if (parent >= 0)
                    TransformOf(made[i])->SetParent(TransformOf(made[static_cast<size_t>(parent)]));
                const xform& x = rig.bind->m_X.Get()[i];
                TransformOf(made[i])->SetLocalPosition(Vector3f{x.t.x, x.t.y, x.t.z});
                TransformOf(made[i])->SetLocalRotation(Quaternionf{x.q.x, x.q.y, x.q.z, x.q.w});
            }
            TransformOf(made[0])->SetPosition(Vector3f{static_cast<float>(d % 10), 0.0f, static_cast<float>(d / 10)});
            Add(made[0]);
        }
    }

    // Cylinders: a root and two bones; the clip moves and turns both bones.
    void MakeCylinders()
    {
        const uint32_t lower = Crc("Bone0");
        const uint32_t upper = Crc("Bone0/Bone1");
        ClipMuscleConstant* sway = DenseClip(arena, kSwayFrames, kSwayCurves, SwaySample);
        GenericBinding p, r, q, s;
        p.path = lower;
        p.attribute = 1;
        p.classID = 4;
        r = p;
        r.attribute = 2;
        q = p;
        q.path = upper;
        s = r;
        s.path = upper;
        clip = MakeClip(*sway, 2, {p, r, q, s});
        MakeController(clip);
        for (int d = 0; d < kCrowd; ++d)
        {
            GameObject* root = CreateGameObject("Cylinder", "Transform", nullptr);
            GameObject* bone0 = CreateGameObject("Bone0", "Transform", nullptr);
            GameObject* bone1 = CreateGameObject("Bone1", "Transform", nullptr);
            TransformOf(bone0)->SetParent(TransformOf(root));
            TransformOf(bone1)->SetParent(TransformOf(bone0));
            TransformOf(root)->SetPosition(Vector3f{static_cast<float>(d % 10), 0.0f, static_cast<float>(d / 10)});
            Add(root);
        }
    }
    ~Crowd()
    {
        for (GameObject* root : roots)
            DestroyObjectImmediately(root);
        for (Object* object : {static_cast<Object*>(controller), static_cast<Object*>(clip), static_cast<Object*>(avatar)})
            if (object != nullptr)
                DestroyObjectImmediately(object);
    }
};

void RunCrowd(benchmark::State& state, bool dancers)
{
    SetUpEngineOnce();
    const int workers = static_cast<int>(state.range(0));
    Animator::SetWorkerOverride(workers);
    {
        Crowd crowd;
        if (dancers)
            crowd.MakeDancers();
        else
            crowd.MakeCylinders();
        for (auto _ : state)
            Animator::UpdateAnimators(crowd.animators.data(), kCrowd, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
        state.SetItemsProcessed(state.iterations() * kCrowd);
    }
    Animator::SetWorkerOverride(-1);
}

// The least work of the cylinders' update: the same dense samples interpolated at each
// cylinder's own time and the same two local positions and rotations written per cylinder.
void BM_PlainCylinders100(benchmark::State& state)
{
    SetUpEngineOnce();
    Crowd crowd;
    crowd.MakeCylinders();
    std::vector<float> samples(size_t(kSwayFrames * kSwayCurves));
    for (int f = 0; f < kSwayFrames; ++f)
        for (int c = 0; c < kSwayCurves; ++c)
            samples[size_t(f * kSwayCurves + c)] = SwaySample(static_cast<float>(f) / (kSwayFrames - 1), c);
    std::vector<Transform*> bones;
    std::vector<float> times;
    for (GameObject* root : crowd.roots)
    {
        Transform* lower = TransformOf(root)->GetChild(0);
        bones.push_back(lower);
        bones.push_back(lower->GetChild(0));
        times.push_back(0.01f * static_cast<float>(times.size()));
    }
    const float length = static_cast<float>(kSwayFrames - 1) / 30.0f;
    for (auto _ : state)
    {
        for (size_t d = 0; d < times.size(); ++d)
        {
            float t = times[d] + 1.0f / 30.0f;
            if (t >= length)
                t -= length;
            times[d] = t;
            const float at = t * 30.0f;
            const int frame = std::min(static_cast<int>(at), kSwayFrames - 2);
            const float w = at - static_cast<float>(frame);
            float v[kSwayCurves];
            const float* a = &samples[size_t(frame * kSwayCurves)];
            for (int c = 0; c < kSwayCurves; ++c)
                v[c] = a[c] + w * (a[c + kSwayCurves] - a[c]);
            bones[2 * d]->SetLocalPosition(Vector3f{v[0], v[1], v[2]});
            bones[2 * d]->SetLocalRotation(Quaternionf{v[3], v[4], v[5], v[6]});
            bones[2 * d + 1]->SetLocalPosition(Vector3f{v[7], v[8], v[9]});
            bones[2 * d + 1]->SetLocalRotation(Quaternionf{v[10], v[11], v[12], v[13]});
        }
        benchmark::DoNotOptimize(bones.data());
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

void BM_UpdateAnimators100Dancers(benchmark::State& state) { RunCrowd(state, true); }
void BM_UpdateAnimators100Cylinders(benchmark::State& state) { RunCrowd(state, false); }
BENCHMARK(BM_UpdateAnimators100Dancers)->ArgName("workers")->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateAnimators100Cylinders)->ArgName("workers")->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCylinders100)->Unit(benchmark::kMicrosecond);
} // namespace
