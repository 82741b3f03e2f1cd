// The batched Animator update of a crowd: 100 humanoid dancers walking (human clip, skeleton
// and writes of 18 bones each) and 100 generic two-bone cylinders swaying, each on the calling
// thread alone and on four workers, against plain loops doing the same work.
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
#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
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
    // The benchmark library may run one benchmark function several times and several of them share
    // this process, so the flag keeps the classes from being registered twice.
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
    // The hash runs over the characters without a terminator. Skeleton ids and clip bindings both
    // go through here, so paths are hashed the same way on both sides.
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

Transform* TransformOf(GameObject* object) { return dynamic_cast<Transform*>(object->GetTransform()); }

template <class T>
T* New(memory::Allocator& arena)
{
    // Alignment is at least 8 even for smaller types. The arena owns the storage and no destructor
    // is run for the object.
    void* storage = arena.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    memset(storage, 0, sizeof(T));
    return new (storage) T();
}

// A dense clip of `curves` curves over `frames` frames at 30 a second, filled by `sample`.
template <class F>
ClipMuscleConstant* DenseClip(memory::ChainedAllocator& arena, int frames, int curves, F sample)
{
    // Samples lie frame after frame: curve c of frame f is at f * curves + c. The plain loops
    // index their tables the same way.
    auto* samples = static_cast<float*>(arena.Allocate(sizeof(float) * size_t(frames * curves), 4));
    // The sampler gets time as a fraction of the clip, from 0 at the first frame to 1 at the last:
    // of 31 frames, frame 15 gives 0.5. It divides by frames - 1, so at least two frames are
    // needed.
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
    // The length counts the gaps between frames: 31 frames have 30 gaps, which is one second.
    muscle->m_StopTime = static_cast<float>(frames - 1) / 30.0f;
    muscle->m_LoopTime = true;
    return muscle;
}

// The cylinders' sway: the lower bone's position and rotation, then the upper bone's.
constexpr int kSwayFrames = 31;
// Three position values and four rotation values for each of two bones.
constexpr int kSwayCurves = 14;
float SwaySample(float u, int c)
{
    // The angle swings between -0.5 and 0.5 radians and comes back to its start at u = 1, so the
    // loop has no jump. Quaternions take half of it; the lower bone turns about z and the upper
    // about x.
    const float a = 0.5f * std::sin(6.2831853f * u);
    const float frame[kSwayCurves] = {0, 0, 0, 0, 0, std::sin(a * 0.5f), std::cos(a * 0.5f),
                                      0, 1, 0, std::sin(a * 0.5f), 0, 0, std::cos(a * 0.5f)};
    return frame[c];
}

// A crowd of Animators, one controller of one looping state, and what they were made from.
struct Crowd
{
    // Holds the constants the engine objects are built from. As members go only after the
    // destructor body has run, the arena and the rig are still there while the objects are
    // destroyed.
    memory::ChainedAllocator arena;
    HumanTestRig::Rig rig;
    AnimatorController* controller = nullptr;
    AnimationClip* clip = nullptr;
    Avatar* avatar = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Animator*> animators;

    void MakeController(AnimationClip* played)
    {
        // The array only provides a valid pointer: the count passed below is zero, so the
        // controller has no parameters.
        const uint32_t none[] = {ValueTypeFloat};
        ValueArrayConstant* parameters = ValueArrayConstant::CreateFromTypes(none, 0, arena);
        ValueArray* defaults = ValueArray::CreateDefault(*parameters, arena);
        BlendTreeConstant* tree = CreateSingleClipBlendTree(0, arena);
        StateConstant* state = StateConstant::Create(nullptr, 0, false, false, &tree, 1, AnimatorNameHash("Move"),
                                                     AnimatorNameHash("Base Layer.Move"), 1.0f, 0.0f, 0, true, arena);
        // The state's one leaf holds the single id 0, the only index that the list of one clip set
        // below has.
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
        // The clip is referred to by instance id, so it must have been produced before this is
        // called.
        controller->SetAnimationClips({played->GetInstanceID()});
    }
    AnimationClip* MakeClip(ClipMuscleConstant& muscle, int type, const std::vector<GenericBinding>& bindings)
    {
        // The muscle data goes through its serialised form: it is written to bytes and the clip
        // object is given that stream. The constant must therefore be complete before this call,
        // as later changes to it are not in the bytes.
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
        // Cylinders have no avatar and leave the pointer null. Dancers get theirs before the
        // controller is set.
        if (avatar != nullptr)
            animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
        animator->Play(0, AnimatorNameHash("Move"), 0.01f * static_cast<float>(animators.size()));
        // Both lists grow together, so index d means the same character in each. The roots listed
        // here are what the destructor destroys.
        roots.push_back(root);
        animators.push_back(animator);
    }

    // Dancers: the humanoid rig's hierarchy, a walk of the root, the feet goals and twelve muscles.
    void MakeDancers()
    {
        HumanTestRig::Build(rig);
        Skeleton& skeleton = *rig.skeleton;
        std::vector<std::string> paths(skeleton.m_Count);
        // A child of node 0 has its bare name as its path; a deeper node takes its parent's path,
        // a slash and its own name. The parent's path must be ready by then, so parents have to
        // come before children.
        for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        {
            const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
            paths[i] = parent <= 0 ? rig.names[i] : paths[static_cast<size_t>(parent)] + "/" + rig.names[i];
            skeleton.m_ID.Get()[i] = Crc(paths[i]);
        }
        // The loop above starts at node 1, so the root's id is set by itself. All ids are in place
        // before the avatar constant is made from this skeleton.
        skeleton.m_ID.Get()[0] = 0;
        AvatarConstant* constant =
            CreateAvatarConstant(rig.skeleton, rig.bind, rig.bind, &rig.human, nullptr, -1, xform::Identity(), arena);
        avatar = dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
        avatar->SetAvatarConstant(constant, 1);
        // The 33 curves are seven for the root, seven for each foot goal and twelve muscles. Over
        // the one-second loop the root advances 1.2 along z and bobs by 0.02, while the feet swing
        // against each other.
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
            // Neighbouring muscles are one radian apart in phase, so they do not all move alike.
            return 0.4f * std::sin(6.2831853f * u + static_cast<float>(c - 21));
        });
        walk->m_KeepOriginalPositionY = false;
        // Slots 7 to 27 take curves 0 to 20 in order: root, left goal, right goal.
        for (int k = 0; k < 21; ++k)
            walk->m_IndexArray[static_cast<size_t>(7 + k)] = k;
        // Slots 62 to 73 take curves 21 to 32. The plain loop puts the same curves into muscles 20
        // to 31, so the two places must change together.
        for (int m = 0; m < 12; ++m)
            walk->m_IndexArray[static_cast<size_t>(42 + 20 + m)] = 21 + m;
        // The height 0.9 is that of the root curve at the clip's start. The plain loop reads it
        // back as startY, so the two must agree.
        walk->m_StartX = {{0, 0.9f, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        // This is the root curve's start minus its end, 0 - 1.2 along z, and has to follow the
        // distance walked in the sampler above.
        walk->m_DeltaPose.m_RootX = {{0, 0, -1.2f, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        clip = MakeClip(*walk, 3, {});
        MakeController(clip);
        for (int d = 0; d < kCrowd; ++d)
        {
            std::vector<GameObject*> made(skeleton.m_Count, nullptr);
            // Nodes are made in index order and a parent must exist before its child is attached.
            // PlainCrowd::Make relies on this order to find each node again among its parent's
            // children.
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
            // The dancers stand on a grid ten wide: number 23 is at x = 3, z = 2. This comes after
            // the bind pose was written and replaces the root's position from it.
            TransformOf(made[0])->SetPosition(Vector3f{static_cast<float>(d % 10), 0.0f, static_cast<float>(d / 10)});
            // The Animator is added only once the whole hierarchy is in place.
            Add(made[0]);
        }
    }

    // Cylinders: a root and two bones; the clip moves and turns both bones.
    void MakeCylinders()
    {
        // Paths start below the object that carries the Animator, so the root's own name is not
        // part of them. They must match the names given to the bones further down.
        const uint32_t lower = Crc("Bone0");
        const uint32_t upper = Crc("Bone0/Bone1");
        ClipMuscleConstant* sway = DenseClip(arena, kSwayFrames, kSwayCurves, SwaySample);
        GenericBinding p, r, q, s;
        p.path = lower;
        p.attribute = 1;
        p.classID = 4;
        // Each binding starts as a copy and changes one field, so r and s are the rotations and p
        // and q the positions of the two bones.
        r = p;
        r.attribute = 2;
        q = p;
        q.path = upper;
        s = r;
        s.path = upper;
        // The order of the bindings is the order of the curves in SwaySample: three for p, four
        // for r, three for q, four for s. Swapping two of them would feed a bone the wrong values.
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
        // The characters go first, while the controller, clip and avatar they were given still
        // exist.
        for (GameObject* root : roots)
            DestroyObjectImmediately(root);
        // An avatar exists only for dancers, and a crowd that was never filled has none of the
        // three, hence the null test.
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
        // The crowd is built and destroyed outside the timed loop. The inner block ends its life
        // before the worker setting is put back.
        Crowd crowd;
        if (dancers)
            crowd.MakeDancers();
        else
            crowd.MakeCylinders();
        // Each iteration advances the whole crowd by one thirtieth of a second, the same step the
        // plain loops take.
        for (auto _ : state)
            Animator::UpdateAnimators(crowd.animators.data(), kCrowd, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
        // One item is one Animator update, so the reported rate is per character and not per
        // crowd.
        state.SetItemsProcessed(state.iterations() * kCrowd);
    }
    Animator::SetWorkerOverride(-1);
}

// The least work of the cylinders' update: the same dense samples interpolated at each
// cylinder's own time, the same two local positions and normalised rotations stored per
// cylinder and one change notification per cylinder, as the engine's writer does.
struct PlainCylinders
{
    std::vector<float> samples;
    // Transforms are borrowed from the crowd, which has to outlive this object. Cylinder d has its
    // lower bone at 2 * d and its upper bone at 2 * d + 1.
    std::vector<Transform*> roots, bones;
    std::vector<float> times;

    explicit PlainCylinders(Crowd& crowd)
    {
        // The table is computed from SwaySample at the same fractions that DenseClip uses, so both
        // sides interpolate between equal samples.
        samples.resize(size_t(kSwayFrames * kSwayCurves));
        for (int f = 0; f < kSwayFrames; ++f)
            for (int c = 0; c < kSwayCurves; ++c)
                samples[size_t(f * kSwayCurves + c)] = SwaySample(static_cast<float>(f) / (kSwayFrames - 1), c);
        for (GameObject* root : crowd.roots)
        {
            roots.push_back(TransformOf(root));
            Transform* lower = TransformOf(root)->GetChild(0);
            bones.push_back(lower);
            bones.push_back(lower->GetChild(0));
            // The engine's crowd starts every cylinder at the clip's start.
            times.push_back(0.0f);
        }
    }

    void Update()
    {
        const float length = static_cast<float>(kSwayFrames - 1) / 30.0f;
        for (size_t d = 0; d < times.size(); ++d)
        {
            // One subtraction is enough to wrap, as a step of 1/30 is far shorter than the
            // one-second clip.
            float t = times[d] + 1.0f / 30.0f;
            if (t >= length)
                t -= length;
            times[d] = t;
            const float at = t * 30.0f;
            // The frame is held at 29 at most so that a following frame exists to blend with. If
            // rounding brings the time up to 30 frames, the weight becomes one and the last frame
            // is read exactly.
            const int frame = std::min(static_cast<int>(at), kSwayFrames - 2);
            const float w = at - static_cast<float>(frame);
            float v[kSwayCurves];
            const float* a = &samples[size_t(frame * kSwayCurves)];
            // The same curve in the next frame lies one row of kSwayCurves values further on.
            for (int c = 0; c < kSwayCurves; ++c)
                v[c] = a[c] + w * (a[c + kSwayCurves] - a[c]);
            // Interpolated rotations are not unit: stored normalised, as the engine stores them.
            const float4 lower = Normalize(float4{v[3], v[4], v[5], v[6]});
            const float4 upper = Normalize(float4{v[10], v[11], v[12], v[13]});
            bones[2 * d]->StoreLocalPositionDeferred(Vector3f{v[0], v[1], v[2]});
            bones[2 * d]->StoreLocalRotationDeferred(Quaternionf{lower.x, lower.y, lower.z, lower.w});
            bones[2 * d + 1]->StoreLocalPositionDeferred(Vector3f{v[7], v[8], v[9]});
            bones[2 * d + 1]->StoreLocalRotationDeferred(Quaternionf{upper.x, upper.y, upper.z, upper.w});
            // The four stores above are deferred, and this one call on the root sends the changes
            // for both bones. It must come after them.
            roots[d]->SendPendingChanges();
        }
    }
};

// The largest difference between the two crowds' bones' local positions and rotations.
float CylinderDifference(Crowd& engine, PlainCylinders& plain)
{
    float worst = 0.0f;
    for (size_t d = 0; d < plain.roots.size(); ++d)
    {
        Transform* lower = TransformOf(engine.roots[d])->GetChild(0);
        const Transform* theirs[2] = {lower, lower->GetChild(0)};
        for (int b = 0; b < 2; ++b)
        {
            // Characters are matched by index, so both crowds must have been built in the same
            // order.
            const Transform* mine = plain.bones[2 * d + size_t(b)];
            const Vector3f p = theirs[b]->GetLocalPosition(), q = mine->GetLocalPosition();
            const Quaternionf r = theirs[b]->GetLocalRotation(), s = mine->GetLocalRotation();
            for (float e : {p.x - q.x, p.y - q.y, p.z - q.z, r.x - s.x, r.y - s.y, r.z - s.z, r.w - s.w})
                worst = std::max(worst, std::fabs(e));
        }
    }
    return worst;
}

void BM_PlainCylinders100(benchmark::State& state)
{
    SetUpEngineOnce();
    Animator::SetWorkerOverride(0);
    // The plain loop must pose the cylinders as the engine does, across the clip's loop.
    {
        // Two crowds are needed, as each side writes its own transforms: one is driven by the
        // engine and the other by the plain loop.
        Crowd engine, other;
        engine.MakeCylinders();
        other.MakeCylinders();
        PlainCylinders check(other);
        // 45 steps of 1/30 make 1.5 seconds, so the one-second clip wraps once on the way.
        for (int frame = 0; frame < 45; ++frame)
        {
            Animator::UpdateAnimators(engine.animators.data(), kCrowd, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
            check.Update();
        }
        const float difference = CylinderDifference(engine, check);
        if (!(difference <= 1e-5f))
        {
            const std::string message = "the plain loop's poses differ from the engine's by " + std::to_string(difference);
            // Skipping with an error before the timed loop means that no figure is reported for a
            // loop that does different work.
            state.SkipWithError(message.c_str());
            return;
        }
    }
    Animator::SetWorkerOverride(-1);
    // A fresh crowd is timed, starting from time zero, after the two used for the comparison are
    // gone.
    Crowd crowd;
    crowd.MakeCylinders();
    PlainCylinders plain(crowd);
    for (auto _ : state)
    {
        plain.Update();
        benchmark::DoNotOptimize(plain.bones.data());
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// The least work of the dancers' update, per avatar tables built once: the same dense samples
// interpolated at each dancer's time, the root's ground motion moving the dancer, the twelve
// muscles through each bone's axes and limits into its local rotation, the hips placed
// against the posed body's centre of mass and frame, the limbs' twist shared along them, and
// the bones' local transforms written with one change notification per dancer.
struct PlainAxes
{
    int node = -1;
    int muscle[3] = {-1, -1, -1}; // twist, second, first
    // The bone's two frames: a rotation is pre * (swing * twist) * conjugate of post.
    float4 pre, post;
    // Limits are in radians, in the order x (twist), y, z.
    float lo[3], hi[3];
};

// The table in MakePlainHuman fills bone and child with human bone numbers, while the entries kept
// in PlainHuman::twists hold skeleton node indices.
struct PlainTwist
{
    int bone, child;
    float factor;
};

struct PlainHuman
{
    std::vector<int> parent;
    std::vector<xform> bind;
    std::vector<PlainAxes> axes; // the mapped bones with axes, in bone order
    std::vector<int> axesOfNode; // node -> index into axes or -1
    // Negative where the rig has no such bone, and to be tested before it is used as an index.
    int boneNode[kHumanBoneCount];
    float mass[kHumanBoneCount];
    float4 rootQConj;
    // Turns the clip's root motion into distances for this body: ground motion and height are both
    // multiplied by it.
    float scale = 1.0f;
    float startY = 0.0f;
    std::vector<PlainTwist> twists;
};

float PlainInverseLimit(float value, float lo, float hi)
{
    // Maps a muscle value to an angle, with -1 at lo and 1 at hi. For lo = -0.5 and hi = 1, the
    // value -0.5 gives -0.25 and 0.5 gives 0.5. A zero limit locks that side at 0, and a limit of
    // the opposite sign passes the value through.
    if (value < 0.0f)
        return lo < 0.0f ? value * -lo : (lo > 0.0f ? value : 0.0f);
    return hi > 0.0f ? value * hi : (hi < 0.0f ? value : 0.0f);
}

float PlainForwardLimit(float angle, float lo, float hi)
{
    // Undoes PlainInverseLimit: with lo = -0.5 the angle -0.25 gives -0.5 again. A zero limit
    // returns 0 and so is never divided by.
    if (angle < 0.0f)
        return lo < 0.0f ? angle / -lo : (lo > 0.0f ? angle : 0.0f);
    return hi > 0.0f ? angle / hi : (hi < 0.0f ? angle : 0.0f);
}

// Swing after twist: the three values through the limits to half-angle tangents, then the
// rotation between the bone's two frames.
float4 PlainAxesToRotation(const PlainAxes& a, const float4& v)
{
    const float tx = TanHalf(PlainInverseLimit(v.x, a.lo[0], a.hi[0]));
    const float ty = TanHalf(PlainInverseLimit(v.y, a.lo[1], a.hi[1]));
    const float tz = TanHalf(PlainInverseLimit(v.z, a.lo[2], a.hi[2]));
    // This is the product of the swing (0, ty, tz, 1) and the twist (tx, 0, 0, 1) written out.
    // Neither factor is unit length, so the result is normalised once at the end.
    const float4 y = Normalize(float4{tx, ty + tx * tz, tz - tx * ty, 1.0f});
    return Normalize(QuatMul(QuatMul(a.pre, y), QuatConj(a.post)));
}

float4 PlainRotationToAxes(const PlainAxes& a, const float4& q)
{
    // Strips the two frames off again, leaving the swing and twist product that
    // PlainAxesToRotation built.
    const float4 x = Normalize(QuatMul(QuatMul(QuatConj(a.pre), q), a.post));
    const float inverse = Reciprocal({x.w == 0.0f ? 1e-6f : x.w, 0, 0, 0}).x;
    const float4 t = {x.x * inverse, x.y * inverse, x.z * inverse, 0.0f};
    const float k = Reciprocal({1.0f + t.x * t.x, 0, 0, 0}).x;
    // Solves the product for its three tangents. From tx = 1, ty = 0.5, tz = 0 the forward step
    // gives (1, 0.5, -0.5); here y becomes (0.5 + 0.5) / 2 = 0.5 and z (-0.5 + 0.5) / 2 = 0.
    const float v[3] = {t.x, (t.y - t.x * t.z) * k, (t.z + t.x * t.y) * k};
    float4 r = {0, 0, 0, 0};
    r.x = PlainForwardLimit(2.0f * std::atan(v[0]), a.lo[0], a.hi[0]);
    r.y = PlainForwardLimit(2.0f * std::atan(v[1]), a.lo[1], a.hi[1]);
    r.z = PlainForwardLimit(2.0f * std::atan(v[2]), a.lo[2], a.hi[2]);
    return r;
}

// These helpers put zero in w, so a fourth component never leaks into the sums.
float4 Add3(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
float4 Sub3(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float4 Scale3(const float4& a, float k) { return {a.x * k, a.y * k, a.z * k, 0.0f}; }
// Divides by the length, so the vector must not be zero.
float4 Unit3(const float4& a) { return Scale3(a, 1.0f / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z)); }

// Copies what the pose loop needs from the rig into flat tables, and returns false when the rig
// has a feature that loop does not handle. The tables are then only partly filled and must not be
// used.
bool MakePlainHuman(const Human& human, PlainHuman& plain)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const uint32_t count = skeleton.m_Count;
    plain.parent.resize(count);
    plain.bind.resize(count);
    plain.axesOfNode.assign(count, -1);
    for (uint32_t i = 0; i < count; ++i)
    {
        plain.parent[i] = skeleton.m_Node.Get()[i].m_ParentId;
        plain.bind[i] = human.m_SkeletonPose->m_X.Get()[i];
    }
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        plain.boneNode[bone] = human.m_HumanBoneIndex[static_cast<size_t>(bone)];
        plain.mass[bone] = human.m_HumanBoneMass[static_cast<size_t>(bone)];
        const int node = plain.boneNode[bone];
        // Node and mass are recorded before this skip, so they are set for every bone. Bone 0, the
        // hips, gets no axes because its rotation is worked out from the whole body.
        if (bone == 0 || node < 0)
            continue;
        const int32_t a = skeleton.m_Node.Get()[node].m_AxesId;
        if (a < 0)
            return false;
        const Axes& axes = skeleton.m_AxesArray.Get()[a];
        // PlainAxesToRotation applies no axis signs, so a rig with a negative one is refused. The
        // sign bit is tested instead of the value, which also catches negative zero.
        if (axes.m_Type != AxesTypeSwingTwist || std::signbit(axes.m_Sgn.x) || std::signbit(axes.m_Sgn.y) ||
            std::signbit(axes.m_Sgn.z))
            return false;
        PlainAxes p;
        p.node = node;
        const int32_t* muscles = HumanBoneMuscles(static_cast<unsigned>(bone));
        // The muscle list is taken in reverse, so that index 0 is the twist about x and lines up
        // with lo[0] and hi[0].
        p.muscle[0] = muscles[2];
        p.muscle[1] = muscles[1];
        p.muscle[2] = muscles[0];
        p.pre = axes.m_PreQ;
        p.post = axes.m_PostQ;
        const float lo[3] = {axes.m_Limit.m_Min.x, axes.m_Limit.m_Min.y, axes.m_Limit.m_Min.z};
        const float hi[3] = {axes.m_Limit.m_Max.x, axes.m_Limit.m_Max.y, axes.m_Limit.m_Max.z};
        std::copy(lo, lo + 3, p.lo);
        std::copy(hi, hi + 3, p.hi);
        // The size is read before the push, so it is the index the new entry is about to get.
        plain.axesOfNode[static_cast<size_t>(node)] = static_cast<int>(plain.axes.size());
        plain.axes.push_back(p);
    }
    plain.rootQConj = QuatConj(human.m_RootX.q);
    plain.scale = human.m_Scale;
    // Each lower limb comes before its upper one. The upper step rewrites the lower bone's local
    // rotation, which the lower step has already read, so another order would give another pose.
    const PlainTwist twists[8] = {
        {HumanBoneLeftLowerArm, HumanBoneLeftHand, human.m_ForeArmTwist},
        {HumanBoneLeftUpperArm, HumanBoneLeftLowerArm, human.m_ArmTwist},
        {HumanBoneRightLowerArm, HumanBoneRightHand, human.m_ForeArmTwist},
        {HumanBoneRightUpperArm, HumanBoneRightLowerArm, human.m_ArmTwist},
        {HumanBoneLeftLowerLeg, HumanBoneLeftFoot, human.m_LegTwist},
        {HumanBoneLeftUpperLeg, HumanBoneLeftLowerLeg, human.m_UpperLegTwist},
        {HumanBoneRightLowerLeg, HumanBoneRightFoot, human.m_LegTwist},
        {HumanBoneRightUpperLeg, HumanBoneRightLowerLeg, human.m_UpperLegTwist},
    };
    for (const PlainTwist& twist : twists)
    {
        const int n = plain.boneNode[twist.bone], c = plain.boneNode[twist.child];
        // The twist passes straight from a bone to its child in this rig.
        if (n < 0 || c < 0 || plain.parent[static_cast<size_t>(c)] != n)
            return false;
        plain.twists.push_back({n, c, twist.factor});
    }
    // Mass points below read these bones without checks, as the rig maps them all.
    for (int bone : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 18})
        if (plain.boneNode[bone] < 0)
            return false;
    return true;
}

// One dancer's frame: the clip values at time t into the local pose of its human skeleton.
void PlainDancerPose(const PlainHuman& h, const float* v, std::vector<xform>& local, std::vector<xform>& global)
{
    float muscles[kHumanMuscleCount] = {};
    // Muscles 20 to 31 take the clip's last twelve curves; the rest stay zero, which is the middle
    // of their range.
    for (int m = 0; m < 12; ++m)
        muscles[20 + m] = v[21 + m];
    // The rig has no shoulders: their muscles move the upper arms.
    muscles[36] += 0.15f * muscles[34];
    muscles[37] += 0.28125f * muscles[35];
    muscles[45] += 0.15f * muscles[43];
    muscles[46] += 0.28125f * muscles[44];
    // Cleared only after their share has been added above, so that a shoulder's value is not
    // counted twice.
    muscles[34] = muscles[35] = muscles[43] = muscles[44] = 0.0f;

    const size_t count = h.parent.size();
    // Each frame starts from the bind pose, since the hips and limbs are changed in place further
    // down. Bones without axes simply keep it.
    for (size_t i = 0; i < count; ++i)
        local[i] = h.bind[i];
    for (const PlainAxes& a : h.axes)
    {
        // A missing muscle is -1 and counts as zero on that axis.
        const float4 values = {a.muscle[0] >= 0 ? muscles[a.muscle[0]] : 0.0f,
                               a.muscle[1] >= 0 ? muscles[a.muscle[1]] : 0.0f,
                               a.muscle[2] >= 0 ? muscles[a.muscle[2]] : 0.0f, 0.0f};
        local[static_cast<size_t>(a.node)].q = PlainAxesToRotation(a, values);
    }
    global[0] = local[0];
    // Parents come before children, so one forward pass is enough. These global transforms serve
    // only the centre of mass and the hips, and are not updated by the later steps on the local
    // pose.
    for (size_t i = 1; i < count; ++i)
        global[i] = XformMul(global[static_cast<size_t>(h.parent[i])], local[i]);

    // Centre of mass and body frame of the posed skeleton.
    auto P = [&](int bone) { return global[static_cast<size_t>(h.boneNode[bone])].t; };
    auto mid = [&](int a, int b) { return Scale3(Add3(P(a), P(b)), 0.5f); };
    float4 sum = {0, 0, 0, 0};
    float mass = 0.0f;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Missing bones add neither position nor mass, and the division by the summed mass
        // afterwards keeps the mean correct.
        if (h.boneNode[bone] < 0)
            continue;
        float4 point;
        switch (bone)
        {
        // A bone's mass sits between the joints its segment spans, not at its own joint: here the
        // mean of the joints of bones 1, 2 and 7. Bones without a case use their own position.
        case 0: point = Scale3(Add3(Add3(P(1), P(2)), P(7)), 0.33333334f); break;
        case 1: point = mid(1, 3); break;
        case 2: point = mid(2, 4); break;
        case 3: point = mid(3, 5); break;
        case 4: point = mid(4, 6); break;
        case 7: point = mid(7, 8); break;
        case 8: point = Scale3(Add3(Add3(P(8), P(13)), P(14)), 0.33333334f); break;
        case 9: point = mid(9, 10); break;
        case 13: point = mid(13, 15); break;
        case 14: point = mid(14, 16); break;
        case 15: point = mid(13, 17); break;
        case 16: point = mid(16, 18); break;
        default: point = P(bone); break;
        }
        sum = Add3(sum, Scale3(point, h.mass[bone]));
        mass += h.mass[bone];
    }
    const float4 c = Scale3(sum, 1.0f / mass);
    // Up runs from the midpoint of bones 1 and 2 to that of bones 13 and 14. Side adds the two
    // vectors across those same pairs, so both ends of the trunk have a say in the facing.
    const float4 up = Unit3(Sub3(mid(13, 14), mid(1, 2)));
    const float4 side = Unit3(Add3(Sub3(P(2), P(1)), Sub3(P(14), P(13))));
    const float4 forward = Cross(side, up);
    // Side need not be at right angles to up, so right is rebuilt from up and forward. Up keeps
    // its direction exactly.
    const float4 right = Cross(up, forward);
    const float m00 = right.x, m10 = right.y, m20 = right.z, m01 = up.x, m11 = up.y, m21 = up.z;
    const float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    float4 frame;
    // Turns the three axes into a quaternion, picking the form whose leading component is large.
    // The identity takes the first and gives (0, 0, 0, 4), a unit quaternion once normalised. For
    // a half turn about x the first form would be all zeros; the second gives (4, 0, 0, 0).
    if (m00 >= 0.0f && m11 + m22 >= 0.0f)
        frame = {m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22};
    else if (m00 >= 0.0f)
        frame = {1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    else if (m11 - m22 >= 0.0f)
        frame = {m01 + m10, 1.0f - m00 + m11 - m22, m21 + m12, m02 - m20};
    else
        frame = {m02 + m20, m21 + m12, 1.0f - m00 - m11 + m22, m10 - m01};
    // Taken relative to the human's stored root rotation: a frame equal to that one makes the body
    // rotation the identity.
    const float4 body = Normalize(QuatMul(Normalize(frame), h.rootQConj));
    const float4 conj = QuatConj(body);
    const size_t hips = static_cast<size_t>(h.boneNode[0]);
    xform& lh = local[hips];
    // The hips are expressed relative to the body, with the centre of mass as origin. Translation
    // and rotation both read the global pose, which still holds the placement from before this
    // change.
    lh.t = QuatRotate(conj, Sub3(global[hips].t, c));
    lh.t.w = 0.0f;
    lh.q = Normalize(QuatMul(conj, global[hips].q));
    lh.s = global[hips].s;

    // The root's body placement: everything but the ground motion stays on the hips.
    xform root = {{0, (v[1] - h.startY) * h.scale, 0, 0}, Normalize(float4{v[3], v[4], v[5], v[6]}), {1, 1, 1, 1}};
    // The clip's root moves the body frame, so it is applied from the left, after the hips have
    // been made relative to it. At the clip's start the height 0.9 less startY leaves an offset of
    // zero.
    lh = XformMul(root, lh);

    // Twist shared from each limb bone into its parent, the child keeping its rotation.
    for (const PlainTwist& t : h.twists)
    {
        const PlainAxes& a = h.axes[static_cast<size_t>(h.axesOfNode[static_cast<size_t>(t.bone)])];
        xform& n = local[static_cast<size_t>(t.bone)];
        xform& child = local[static_cast<size_t>(t.child)];
        // The child's rotation as seen from the bone's parent. The last step restores it, so
        // whatever twist the bone gives up is taken over by the child.
        const float4 kept = Normalize(QuatMul(n.q, child.q));
        const float4 previous = n.q;
        float4 values = PlainRotationToAxes(a, n.q);
        // Only the twist is scaled: a twist value of 0.4 with a factor of 0.5 leaves 0.2 on the
        // bone, while both swing values stay as they were.
        values.x *= t.factor;
        n.q = PlainAxesToRotation(a, values);
        // Rebuilding the rotation can tilt the bone's x axis. The turn from the new axis to the
        // old one brings the bone back to its direction, so the limb does not move and only its
        // roll changes.
        const float4 u = QuatXAxis(Normalize(QuatMul(n.q, a.post)));
        const float4 w = QuatXAxis(Normalize(QuatMul(previous, a.post)));
        n.q = Normalize(QuatMul(QuatFromTo(u, w), n.q));
        child.q = Normalize(QuatMul(QuatConj(n.q), kept));
    }
}

struct PlainCrowd
{
    PlainHuman human;
    std::vector<float> samples;
    int frames = 0, curves = 0;
    std::vector<Transform*> roots;
    std::vector<std::vector<Transform*>> bones;
    std::vector<float> times;
    std::vector<xform> local, global;

    // Has to succeed before Update is called, as it sizes the pose buffers and fills the tables.
    // The transforms belong to the crowd, which must outlive this object.
    bool Make(Crowd& crowd)
    {
        if (!MakePlainHuman(crowd.rig.human, human))
            return false;
        const ClipMuscleConstant* muscle = crowd.clip->GetMuscleClip();
        human.startY = muscle->m_StartX.t.y;
        // The qualified name picks the Kelvo type over the function template DenseClip in this
        // file.
        const Kelvo::DenseClip& dense = muscle->m_Clip->m_DenseClip;
        frames = dense.m_FrameCount;
        curves = static_cast<int>(dense.m_CurveCount);
        samples.assign(dense.m_SampleArray.data(), dense.m_SampleArray.data() + frames * curves);
        local.resize(human.parent.size());
        global.resize(human.parent.size());
        for (GameObject* root : crowd.roots)
        {
            roots.push_back(TransformOf(root));
            std::vector<Transform*> nodes(human.parent.size(), nullptr);
            nodes[0] = TransformOf(root);
            for (size_t i = 1; i < nodes.size(); ++i)
            {
                // Children are made in node order, so a node is its parent's next child.
                Transform* parent = nodes[static_cast<size_t>(human.parent[i])];
                int index = 0;
                // Counts the earlier nodes with the same parent. With parents -1, 0, 1, 1, node 3
                // has one such sibling, node 2, and is therefore child 1 of node 1.
                for (size_t j = 1; j < i; ++j)
                    index += human.parent[j] == human.parent[i] ? 1 : 0;
                nodes[i] = parent->GetChild(index);
            }
            bones.push_back(nodes);
            // The engine's crowd starts every dancer at the clip's start.
            times.push_back(0.0f);
        }
        return true;
    }

    // Curves [first, end) at time t.
    void Values(float t, float* v, int first, int end) const
    {
        const float at = t * 30.0f;
        // Held one short of the last frame so that a following frame exists to blend with; at the
        // very end the weight is one.
        const int frame = std::min(static_cast<int>(at), frames - 2);
        const float w = at - static_cast<float>(frame);
        const float* a = &samples[size_t(frame * curves)];
        for (int c = first; c < end; ++c)
            v[c] = a[c] + w * (a[c + curves] - a[c]);
    }

    void Update()
    {
        const float length = static_cast<float>(frames - 1) / 30.0f;
        // Both buffers hold 64 values, so a clip may have at most that many curves; the walk has
        // 33.
        float before[64], v[64];
        for (size_t d = 0; d < times.size(); ++d)
        {
            const float previous = times[d];
            float t = previous + 1.0f / 30.0f;
            const bool wrapped = t >= length;
            if (wrapped)
                t -= length;
            times[d] = t;
            // Of the previous frame only the ground motion's curves are needed.
            Values(previous, before, 0, 3);
            Values(t, v, 0, curves);
            // The ground motion since the last frame, across the loop's end when it wrapped.
            float dz = v[2] - before[2];
            float dx = v[0] - before[0];
            if (wrapped)
            {
                // The wrapped difference lacks one whole loop, so the loop's length is added.
                // Going from frame 29 to frame 0 gives 0 - 1.16 + 1.2 = 0.04, the same as any
                // other step.
                dz += samples[size_t((frames - 1) * curves + 2)] - samples[2];
                dx += samples[size_t((frames - 1) * curves + 0)] - samples[0];
            }
            // The dancers are scene roots: their local position is their position.
            Transform& root = *roots[d];
            const Vector3f p = root.GetLocalPosition();
            // The height stays as it is, because the clip's vertical motion is already in the
            // hips.
            root.SetLocalPositionDeferred(Vector3f{p.x + dx * human.scale, p.y, p.z + dz * human.scale});
            PlainDancerPose(human, v, local, global);
            const std::vector<Transform*>& nodes = bones[d];
            // Node 0 is the dancer itself, moved just above, so writing starts at node 1. Scales
            // are not written.
            for (size_t i = 1; i < nodes.size(); ++i)
            {
                const xform& x = local[i];
                nodes[i]->SetLocalPositionDeferred(Vector3f{x.t.x, x.t.y, x.t.z});
                nodes[i]->SetLocalRotationDeferred(Quaternionf{x.q.x, x.q.y, x.q.z, x.q.w});
            }
            // Sent once, after the root and all its bones have been stored.
            root.SendPendingChanges();
        }
    }
};

// The largest difference between the two crowds' dancers: bones' local positions and
// rotations, and the dancers' world positions.
float CrowdDifference(Crowd& engine, PlainCrowd& plain)
{
    float worst = 0.0f;
    auto at = [&](float a, float b) { worst = std::max(worst, std::fabs(a - b)); };
    for (size_t d = 0; d < plain.roots.size(); ++d)
    {
        Transform* root = TransformOf(engine.roots[d]);
        // World positions are compared here, so an error in the summed ground motion shows up even
        // when the poses agree.
        const Vector3f p = root->GetPosition(), q = plain.roots[d]->GetPosition();
        at(p.x, q.x);
        at(p.y, q.y);
        at(p.z, q.z);
        std::vector<Transform*> mine = plain.bones[d];
        std::vector<Transform*> theirs(mine.size(), nullptr);
        theirs[0] = root;
        for (size_t i = 1; i < mine.size(); ++i)
        {
            Transform* parent = theirs[static_cast<size_t>(plain.human.parent[i])];
            int index = 0;
            for (size_t j = 1; j < i; ++j)
                index += plain.human.parent[j] == plain.human.parent[i] ? 1 : 0;
            theirs[i] = parent->GetChild(index);
            const Vector3f a = theirs[i]->GetLocalPosition(), b = mine[i]->GetLocalPosition();
            at(a.x, b.x);
            at(a.y, b.y);
            at(a.z, b.z);
            const Quaternionf r = theirs[i]->GetLocalRotation(), s = mine[i]->GetLocalRotation();
            // A quaternion and its negative are the same rotation, so the sign is matched first.
            // Without it, (0, 0, 0, 1) against (0, 0, 0, -1) would count as a difference of 2.
            const float sign = r.x * s.x + r.y * s.y + r.z * s.z + r.w * s.w < 0.0f ? -1.0f : 1.0f;
            at(r.x, sign * s.x);
            at(r.y, sign * s.y);
            at(r.z, sign * s.z);
            at(r.w, sign * s.w);
        }
    }
    return worst;
}

void BM_PlainHumanoids100(benchmark::State& state)
{
    SetUpEngineOnce();
    Animator::SetWorkerOverride(0);
    // The plain loop must pose the dancers as the engine does: both run a second and a half
    // (across the clip's loop) and the poses are compared.
    {
        Crowd engine, other;
        engine.MakeDancers();
        other.MakeDancers();
        PlainCrowd check;
        // Refusal by the rig check ends the benchmark here with an error, before any pose is
        // compared or timed.
        if (!check.Make(other))
        {
            state.SkipWithError("the dancer rig is not the one the plain loop knows");
            return;
        }
        for (int frame = 0; frame < 45; ++frame)
        {
            Animator::UpdateAnimators(engine.animators.data(), kCrowd, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
            check.Update();
        }
        const float difference = CrowdDifference(engine, check);
        // The tolerance is ten times that of the cylinders, as a pose passes through many more
        // steps here.
        if (!(difference <= 1e-4f))
        {
            const std::string message = "the plain loop's poses differ from the engine's by " + std::to_string(difference);
            state.SkipWithError(message.c_str());
            return;
        }
    }
    Animator::SetWorkerOverride(-1);
    Crowd crowd;
    crowd.MakeDancers();
    PlainCrowd plain;
    // The result needs no second test: a crowd built in the same way was accepted above.
    plain.Make(crowd);
    for (auto _ : state)
    {
        plain.Update();
        benchmark::DoNotOptimize(plain.local.data());
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

void BM_UpdateAnimators100Dancers(benchmark::State& state) { RunCrowd(state, true); }
void BM_UpdateAnimators100Cylinders(benchmark::State& state) { RunCrowd(state, false); }
// The argument becomes the worker override in RunCrowd: 0 keeps the update on the calling thread,
// 4 uses four workers.
BENCHMARK(BM_UpdateAnimators100Dancers)->ArgName("workers")->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateAnimators100Cylinders)->ArgName("workers")->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCylinders100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainHumanoids100)->Unit(benchmark::kMicrosecond);
} // namespace
