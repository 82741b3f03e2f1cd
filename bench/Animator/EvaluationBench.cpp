// A controller's frame on a humanoid against the same controller on a generic avatar (the
// humanoid's clip sampling, human clip, foot speeds, pivot and pose blends against values
// alone), and a clip's curves moved into a value array against a memcpy of them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animator/Kelvo/ControllerEvaluation.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "tests/Runtime/Animator/Kelvo/HumanTestRig.h"

namespace
{
using namespace Kelvo;

// Times whole controller frames on two kinds of avatar, and the copying of clip curves into a
// typed value array. The first pair generates a walk clip, wraps it in a one-state, one-layer
// controller and runs the same three evaluation calls per frame, so only the avatar differs. The
// second pair uses a separate fixture whose index maps lay 192 curves out in groups of eight. In
// both fixtures the setup order matters, since later objects are created from earlier ones or keep
// pointers to them.
constexpr int kWalkCurves = 21 + 12;

// The walk: root, both feet goals and twelve leg and arm muscles, 30 frames a second.
ClipMuscleConstant* BenchWalkClip(memory::Allocator& arena)
{
    // 31 samples at 30 a second span exactly one second, with both ends included.
    const int frames = 31;
    // The layout is one row of 33 floats per frame, so curve c of frame f is at f * 33 + c, and
    // the whole block is 31 * 33 = 1023 floats.
    float* samples = static_cast<float*>(arena.Allocate(sizeof(float) * frames * kWalkCurves, 4));
    for (int f = 0; f < frames; ++f)
    {
        const float u = static_cast<float>(f) / (frames - 1);
        const float s = std::sin(6.2831853f * u);
        float* row = samples + f * kWalkCurves;
        // Seven floats make a transform: three for position, then a quaternion, here the identity.
        // The root bobs by 0.02 around 0.9 and moves steadily to z = 1.2, while the feet swing in
        // opposite directions.
        const float root[7] = {0, 0.9f + 0.02f * s, 1.2f * u, 0, 0, 0, 1};
        const float left[7] = {0.1f, -0.85f, 0.25f * s, 0, 0, 0, 1};
        const float right[7] = {-0.1f, -0.85f, -0.25f * s, 0, 0, 0, 1};
        memcpy(row, root, sizeof(root));
        memcpy(row + 7, left, sizeof(left));
        memcpy(row + 14, right, sizeof(right));
        // Curves 21 to 32 are the muscles. Each is shifted by its index so they do not all move
        // together, and each returns to its first value at u = 1, which lets the clip loop.
        for (int m = 0; m < 12; ++m)
            row[21 + m] = 0.4f * std::sin(6.2831853f * u + m);
    }
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(arena);
    void* storage = arena.Allocate(sizeof(Clip), alignof(Clip));
    // Zeroing leaves the clip's other parts empty, so only the dense part filled below holds
    // curves.
    memset(storage, 0, sizeof(Clip));
    Clip* clip = static_cast<Clip*>(storage);
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_CurveCount = kWalkCurves;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    clip->m_DenseClip.m_SampleArray.m_Count = frames * kWalkCurves;
    clip->m_DenseClip.m_SampleArray.m_Data.Set(samples);
    muscle->m_Clip.Set(clip);
    muscle->m_StopTime = 1.0f;
    muscle->m_LoopTime = true;
    muscle->m_KeepOriginalPositionY = false;
    // Slots 7 to 27 map to curves 0 to 20: the root takes slots 7 to 13, the left foot 14 to 20
    // and the right foot 21 to 27. This must follow the order of the memcpy calls above.
    for (int k = 0; k < 21; ++k)
        muscle->m_IndexArray[static_cast<size_t>(7 + k)] = k;
    // Slots 62 to 73 map to curves 21 to 32.
    for (int m = 0; m < 12; ++m)
        muscle->m_IndexArray[static_cast<size_t>(42 + 20 + m)] = 21 + m;
    // The start transform repeats the root of frame 0, where the sine is 0 and the height is
    // therefore 0.9.
    muscle->m_StartX = {{0, 0.9f, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    // The root goes from z = 0 to z = 1.2, and the delta holds start minus end, hence -1.2.
    // Changing the travel in the samples means changing this too.
    muscle->m_DeltaPose.m_RootX = {{0, 0, -1.2f, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    return muscle;
}

// One layer playing the walk on `humanoid` or a generic avatar.
struct BenchController
{
    memory::ChainedAllocator arena;
    // The constants come from the arena, while the runtime blocks come from this heap and are
    // given back one by one in the destructor.
    memory::KelvoAllocator heap{memory::kAnimationLabel};
    HumanTestRig::Rig body;
    ClipValueMap map;
    AnimationSetClip listed;
    ClipBindingSet set;
    AnimatorBindingConstant binding;
    ValueArrayMask* layerMask = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    AnimationSetClipMemory* clips = nullptr;

    explicit BenchController(bool humanoid)
    {
        // The rig is built for the generic case as well; only the avatar below decides whether it
        // is used.
        HumanTestRig::Build(body);
        ClipMuscleConstant* walk = BenchWalkClip(arena);
        map.m_Clip = walk;
        map.m_ClipIndex = 0;
        map.m_CurveCount = kWalkCurves;
        listed.m_Clip = walk;
        BlendTreeConstant* tree = CreateSingleClipBlendTree(0, arena);
        StateConstant* state = StateConstant::Create(nullptr, 0, true, false, &tree, 1, 1, 2, 1.0f, 0.0f, 0, true, arena);
        uint32_t* ids = static_cast<uint32_t*>(arena.Allocate(4, 4));
        // The leaf's only clip ID is 0, the index of the walk in the set's one-entry lists.
        ids[0] = 0;
        state->m_LeafInfoArray.Get()[0].m_IDArray.m_Count = 1;
        state->m_LeafInfoArray.Get()[0].m_IDArray.m_Data.Set(ids);
        StateMachineConstant* machine = StateMachineConstant::Create(&state, 1, 0, nullptr, 0, 1, arena);
        LayerConstant* layer = CreateLayerConstant(0, 0, arena);
        layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
        const uint32_t parameterTypes[] = {ValueTypeFloat};
        ValueArrayConstant* parameters = ValueArrayConstant::CreateFromTypes(parameterTypes, 1, arena);
        ValueArray* defaults = ValueArray::CreateDefault(*parameters, arena);
        ControllerConstant* controller = CreateControllerConstant(1, &layer, 1, &machine, parameters, defaults, arena);
        // The value array has no entries, so in these frames the walk's curves are reached through
        // the muscle clip's index array and not through value maps.
        ValueArrayConstant* values = ValueArrayConstant::Create(ValueTypeFloat, 0, arena);
        layerMask = ValueArrayMask::Create(*values, arena);
        set.m_BlendSlotCount = 2;
        set.m_LayerCount = 1;
        set.m_ClipCount = 1;
        // The set keeps the addresses of this object's members, and the binding keeps the address
        // of the set, so a controller must not be copied or moved once built.
        set.m_Clips = &map;
        set.m_ClipList = &listed;
        set.m_ValueConstant = values;
        set.m_LayerMasks = &layerMask;
        // The generic avatar gets no skeleton, pose or human, and that is the whole difference
        // between the two benchmarks.
        AvatarConstant* avatar =
            humanoid ? CreateAvatarConstant(body.skeleton, body.bind, body.bind, &body.human, nullptr, -1,
                                            xform::Identity(), arena)
                     : CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform::Identity(), arena);
        binding.m_ValueConstant = values;
        binding.m_DefaultValues = ValueArray::CreateDefault(*values, arena);
        binding.m_Avatar = avatar;
        binding.m_Controller = controller;
        binding.m_ClipSet = &set;
        memory = CreateAvatarMemory(*avatar, heap);
        input = CreateAvatarInput(heap);
        workspace = CreateAvatarWorkspace(*avatar, heap);
        output = CreateAvatarOutput(*avatar, true, heap);
        // Controller memory and workspace are created from the finished set, so its counts and
        // pointers must be filled in before this.
        memory->m_ControllerMemory.Set(CreateControllerMemory(*controller, *avatar, set, *values, heap));
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(*controller, *avatar, set, *values, heap);
        output->m_Values = ValueArray::CreateDefault(*values, heap);
        CreateGotoStateRequests(*input, 1, heap);
        clips = AnimationSetBindings::CreateClipMemory(set, true, heap);
        input->m_DeltaTime = 1.0f / 60.0f;
    }
    ~BenchController()
    {
        // The controller's workspace and memory are reached through the avatar's blocks, so they
        // are destroyed before the blocks that point to them.
        AnimationSetBindings::DestroyClipMemory(clips, heap);
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, heap);
        DestroyAvatarOutput(output, heap);
        DestroyAvatarInput(input, heap);
        DestroyControllerMemory(memory->m_ControllerMemory.Get(), heap);
        DestroyAvatarMemory(memory, heap);
        DestroyAvatarWorkspace(workspace, heap);
    }
    // The order is fixed: the state machines are stepped first, the controller is evaluated next,
    // and root motion is applied after it. The first-evaluation flag is cleared last, so all three
    // calls of the first frame see the same value.
    void Frame()
    {
        EvaluateStateMachines(binding, *input, *memory, *workspace);
        EvaluateController(binding, *input, *output, *memory, *workspace, *clips);
        ApplyRootMotion(*binding.m_Avatar, *input, *output, *memory, *workspace);
        memory->m_FirstEval = false;
    }
};

void RunControllerFrames(benchmark::State& state, bool humanoid)
{
    BenchController controller(humanoid);
    for (auto _ : state)
    {
        controller.Frame();
        // The walk travels along z, so this one value depends on the motion gathered over the
        // frames.
        benchmark::DoNotOptimize(controller.memory->m_AvatarX.t.z);
    }
}

void BM_EvaluateControllerDancerHumanoid(benchmark::State& state) { RunControllerFrames(state, true); }
void BM_EvaluateControllerDancerGeneric(benchmark::State& state) { RunControllerFrames(state, false); }
BENCHMARK(BM_EvaluateControllerDancerHumanoid);
BENCHMARK(BM_EvaluateControllerDancerGeneric);

// The walk's curves as generic values: a position, a rotation and a float each in turn.
struct BenchValues
{
    memory::ChainedAllocator arena;
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* target = nullptr;
    ValueArrayMask* mask = nullptr;
    ClipValueMap map;
    std::vector<int32_t> positions, rotations, floats;
    std::vector<float> curves;
    std::vector<float> copy;

    BenchValues()
    {
        const int groups = 24; // 8 curves each: 192 curves
        std::vector<uint32_t> types;
        for (int g = 0; g < groups; ++g)
        {
            types.push_back(ValueTypePosition);
            types.push_back(ValueTypeQuaternion);
            types.push_back(ValueTypeFloat);
            // Each group takes eight curves: three for the position, four for the rotation and one
            // float. Group 1 starts at curves 8, 11 and 15.
            positions.push_back(8 * g);
            rotations.push_back(8 * g + 3);
            floats.push_back(8 * g + 7);
        }
        constant = ValueArrayConstant::CreateFromTypes(types.data(), static_cast<uint32_t>(types.size()), arena);
        defaults = ValueArray::CreateDefault(*constant, arena);
        target = ValueArray::CreateDefault(*constant, arena);
        mask = ValueArrayMask::Create(*constant, arena);
        // The map points straight into the vectors, so they must not grow after this.
        map.m_PositionMap = positions.data();
        map.m_RotationMap = rotations.data();
        map.m_FloatMap = floats.data();
        // 8 * 24 = 192 curves, valued 0 to 0.191 so that each one is distinct.
        curves.resize(8 * groups);
        for (size_t i = 0; i < curves.size(); ++i)
            curves[i] = 0.001f * static_cast<float>(i);
        copy.resize(curves.size());
    }
};

void BM_ClipValuesToValueArrayWalk(benchmark::State& state)
{
    BenchValues v;
    for (auto _ : state)
    {
        ClipValuesToValueArray(*v.defaults, v.curves.data(), v.map, 4, *v.target, *v.mask);
        benchmark::DoNotOptimize(v.target->m_FloatValues.Get()[0]);
    }
}
BENCHMARK(BM_ClipValuesToValueArrayWalk);

void BM_MemcpyWalkValues(benchmark::State& state)
{
    BenchValues v;
    for (auto _ : state)
    {
        // The baseline moves the same 192 floats, 768 bytes, with no types, maps or mask to
        // follow.
        memcpy(v.copy.data(), v.curves.data(), sizeof(float) * v.curves.size());
        benchmark::DoNotOptimize(v.copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyWalkValues);
} // namespace
