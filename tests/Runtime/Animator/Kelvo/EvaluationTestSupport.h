/*
 * Turns short tables of samples into a complete bound avatar and controller that a test can step
 * frame by frame. Constant data such as clips, states, layers and masks lives in the builder's
 * arena, while the mutable records made at binding come from a counting heap, so that leaks and
 * wrong frees can be observed. Clips, states and layers are collected first, binding then passes
 * pointers to them to the evaluation code, and only after that can frames run or parameters be
 * set. Teardown destroys the bound records while the heap and the arena still exist.
 */
#pragma once
// Builders for the controller evaluation suites: muscle clips from dense samples, a value
// layout with its clip maps, controllers of single-clip states, and the bound records of
// one avatar and controller, all freed through an allocator that counts what is live.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "Runtime/Animator/Kelvo/AvatarStages.h"
#include "Runtime/Animator/Kelvo/ControllerEvaluation.h"
#include "tests/Runtime/Animator/Kelvo/ControllerTestSupport.h"

namespace KelvoEvaluationTests
{
using namespace Kelvo;
using KelvoControllerTests::ControllerBuilder;

// Heap blocks of the requested alignment, counted so that a test sees whether a destroy
// gave everything back.
class EvalHeapAllocator final : public memory::Allocator
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up
    // and one more unit is added. For size 20 and alignment 8, a is 16 and the block is 32 + 16 =
    // 48 bytes; size 0 still gets 16 bytes.
    void* Allocate(size_t size, size_t alignment) override
    {
        const size_t a = alignment < 16 ? 16 : alignment;
        void* p = std::aligned_alloc(a, (size + a - 1) / a * a + a);
        m_Live[p] = size;
        ++m_Allocations;
        return p;
    }
    // Only pointers still listed as live are freed. A second free of the same pointer, a foreign
    // pointer or null is counted in m_BadFrees and never reaches std::free, so a test can report
    // it instead of crashing.
    void Deallocate(void* pointer) override
    {
        if (m_Live.erase(pointer))
            std::free(pointer);
        else
            ++m_BadFrees;
    }
    // Releases what a test left allocated; leaks therefore have to be checked through Live before
    // the allocator is destroyed.
    ~EvalHeapAllocator()
    {
        for (auto& entry : m_Live)
            std::free(entry.first);
    }
    size_t Live() const { return m_Live.size(); }

    // Live blocks by address, with the size that was requested, not the rounded one.
    std::map<void*, size_t> m_Live;
    // Total number of allocations; it does not go down when a block is freed.
    size_t m_Allocations = 0;
    size_t m_BadFrees = 0;
};

// A muscle clip of `curves` dense curves sampled at `rate` from time 0, frame-major
// samples; looping by `loop`.
inline ClipMuscleConstant* DenseMuscleClip(memory::Allocator& arena, uint32_t curves,
                                           const std::vector<std::vector<float>>& frames, float rate, bool loop)
{
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(arena);
    void* storage = arena.Allocate(sizeof(Clip), alignof(Clip));
    // Clip is used as raw zeroed storage without a constructor call, so each field not set below
    // stays at zero bytes.
    memset(storage, 0, sizeof(Clip));
    Clip* clip = static_cast<Clip*>(storage);
    const size_t count = frames.size() * curves;
    // One spare float keeps the request above zero bytes when there are no samples.
    float* samples = static_cast<float*>(arena.Allocate(sizeof(float) * (count + 1), 4));
    // Sample c of frame f goes to f * curves + c: with six curves, curve 3 of frame 1 is element
    // 9. Each frame must hold at least `curves` values.
    for (size_t f = 0; f < frames.size(); ++f)
        for (uint32_t c = 0; c < curves; ++c)
            samples[f * curves + c] = frames[f][c];
    clip->m_DenseClip.m_FrameCount = static_cast<int32_t>(frames.size());
    clip->m_DenseClip.m_CurveCount = curves;
    clip->m_DenseClip.m_SampleRate = rate;
    clip->m_DenseClip.m_BeginTime = 0.0f;
    clip->m_DenseClip.m_SampleArray.m_Count = static_cast<uint32_t>(count);
    clip->m_DenseClip.m_SampleArray.m_Data.Set(samples);
    muscle->m_Clip.Set(clip);
    muscle->m_StartTime = 0.0f;
    // N frames span N - 1 intervals, so three frames at rate 2 end at (3 - 1) / 2 = 1 second. A
    // single frame would give a length of 0 and gets 1 second instead.
    muscle->m_StopTime = frames.size() > 1 ? static_cast<float>(frames.size() - 1) / rate : 1.0f;
    muscle->m_LoopTime = loop;
    muscle->m_KeepOriginalPositionY = false;
    return muscle;
}

// Start and stop values of every curve (the first and last frame).
inline void SetValueDeltas(memory::Allocator& arena, ClipMuscleConstant& clip,
                           const std::vector<std::vector<float>>& frames)
{
    // The curve count is read from the dense clip, so that clip has to be attached already. The
    // frame list must not be empty, because its first and last entries supply the values: the
    // range 10 to 20 of a curve is stored as {10, 20}.
    const uint32_t curves = clip.m_Clip->m_DenseClip.m_CurveCount;
    ValueDelta* deltas = static_cast<ValueDelta*>(arena.Allocate(sizeof(ValueDelta) * curves, 4));
    for (uint32_t c = 0; c < curves; ++c)
        deltas[c] = {frames.front()[c], frames.back()[c]};
    clip.m_ValueArrayDelta.m_Count = curves;
    clip.m_ValueArrayDelta.m_Data.Set(deltas);
}

// Generic values: one position (curves 0-2), floats 0 and 1 (curves 3 and 4) and one
// object reference (curve 5) of every clip; a controller of one layer whose states each
// play one clip, with a bool, a trigger and a float parameter.
constexpr uint32_t kEvalGo = 21;
constexpr uint32_t kEvalFire = 22;
constexpr uint32_t kEvalSpeed = 23;
// Three position curves, two floats and one reference. The curve numbers written in AddClip rely
// on this layout.
constexpr uint32_t kEvalClipCurves = 6;

// Call order: add clips, states and layers, call Bind once, then step with Frame. The bound
// records keep raw pointers into this object and its vectors, so the rig must not be copied or
// moved after Bind, and adding clips then could reallocate storage that is still in use.
struct EvaluationRig
{
    ControllerBuilder b;
    EvalHeapAllocator heap;
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;
    // Parallel to motionClips and clips: each Add method for clips appends to all three, so one
    // index means the same clip in each.
    std::vector<ClipValueMap> maps;
    std::vector<AnimationSetClip> motionClips;
    std::vector<ClipMuscleConstant*> clips;
    std::vector<StateConstant*> states;
    std::vector<TransitionConstant*> anyState;
    std::vector<LayerConstant*> layers;
    std::vector<ValueArrayMask*> layerMasks;
    std::vector<bool> layerRootStorage;
    bool rootFlags[8] = {};
    std::vector<NodeBindingIndices> nodeMap;
    StateMachineConstant* machine = nullptr;
    ControllerConstant* controller = nullptr;
    ClipBindingSet clipSet;
    AnimatorBindingConstant binding;
    AvatarConstant* avatar = nullptr;
    int32_t referenceTable[3] = {501, 502, 503};

    // The records bound from the above.
    AvatarInput* input = nullptr;
    // Also serves as the mark that the rig is bound: Unbind does nothing while it is null.
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    AnimationSetClipMemory* clipMemory = nullptr;

    EvaluationRig()
    {
        // The order fixes the layout: two floats, one int that receives the object reference, and
        // one position. Their ids are 300 to 303.
        const uint32_t types[] = {ValueTypeFloat, ValueTypeFloat, ValueTypeInt, ValueTypePosition};
        values = ValueArrayConstant::CreateFromTypes(types, 4, b.arena);
        for (uint32_t i = 0; i < 4; ++i)
            values->m_ValueArray[i].m_ID = 300 + i;
        defaults = ValueArray::CreateDefault(*values, b.arena);
        // These defaults differ from the values the clips and the reference table supply, so a
        // value that no layer wrote can be recognised in the output.
        defaults->m_FloatValues.Get()[0] = -1.0f;
        defaults->m_FloatValues.Get()[1] = -2.0f;
        defaults->m_IntValues.Get()[0] = 77;
        defaults->m_PositionValues.Get()[0] = {9, 9, 9, 0};
        b.Parameters({{kEvalGo, ValueTypeBool}, {kEvalFire, ValueTypeTrigger}, {kEvalSpeed, ValueTypeFloat}});
    }

    // A clip whose generic curves take `frames` (6 curves a frame), rate frames a second.
    ClipMuscleConstant* AddClip(const std::vector<std::vector<float>>& frames, float rate = 1.0f, bool loop = false)
    {
        ClipMuscleConstant* clip = DenseMuscleClip(b.arena, kEvalClipCurves, frames, rate, loop);
        SetValueDeltas(b.arena, *clip, frames);
        ClipValueMap map;
        map.m_Clip = clip;
        // The index is taken before the push, so it equals the clip's position in all three lists.
        map.m_ClipIndex = static_cast<int32_t>(maps.size());
        map.m_CurveCount = kEvalClipCurves;
        // A position names only its first curve, here 0, and takes the next two for y and z.
        // Floats 0 and 1 read curves 3 and 4, and the reference reads curve 5.
        int32_t* position = b.Array<int32_t>({0});
        int32_t* floats = b.Array<int32_t>({3, 4});
        int32_t* references = b.Array<int32_t>({5});
        map.m_PositionMap = position;
        map.m_FloatMap = floats;
        map.m_ReferenceMap = references;
        // All clips share the rig's table of three entries, so keys 0, 1 and 2 give 501, 502 and
        // 503.
        map.m_ReferenceTable = referenceTable;
        map.m_ReferenceTableCount = 3;
        maps.push_back(map);
        motionClips.push_back({clip});
        clips.push_back(clip);
        return clip;
    }
    // A clip that animates no generic value (a humanoid clip's muscles, root and goals).
    void AddMuscleClip(ClipMuscleConstant* clip)
    {
        // No value maps are set, only the curve count, which is read from the clip; its m_Clip
        // must therefore be present.
        ClipValueMap map;
        map.m_Clip = clip;
        map.m_ClipIndex = static_cast<int32_t>(maps.size());
        map.m_CurveCount = static_cast<int32_t>(clip->m_Clip->CurveCount());
        maps.push_back(map);
        motionClips.push_back({clip});
        clips.push_back(clip);
    }
    // A clip slot without a muscle clip.
    void AddMissingClip()
    {
        // The slot still takes a number in every list, so clips added later keep the right index.
        ClipValueMap map;
        map.m_ClipIndex = static_cast<int32_t>(maps.size());
        maps.push_back(map);
        motionClips.push_back({nullptr});
        clips.push_back(nullptr);
    }

    // A state playing `clip` in each of its `sets` motion sets. Clips are numbered through
    // the controller: (layer, state) pairs in order, so with one layer state k plays clip k.
    StateConstant* AddState(uint32_t clip, std::vector<TransitionConstant*> transitions = {}, float speed = 1.0f,
                            uint32_t sets = 1)
    {
        std::vector<BlendTreeConstant*> trees;
        // Each motion set gets a tree of its own, all built for the same clip number.
        for (uint32_t m = 0; m < sets; ++m)
            trees.push_back(CreateSingleClipBlendTree(clip, b.arena));
        // Ids follow the order of adding: state 1 gets 901 as its first id and 1001 as the second.
        const uint32_t id = 900 + static_cast<uint32_t>(states.size());
        StateConstant* state = StateConstant::Create(transitions.data(), static_cast<uint32_t>(transitions.size()), true,
                                                     false, trees.data(), sets, id, id + 100, speed, 0.0f, 0, true, b.arena);
        // Lists the one clip of each tree in that motion set's leaf information, which is filled
        // by hand here.
        for (uint32_t m = 0; m < sets; ++m)
        {
            state->m_LeafInfoArray.Get()[m].m_IDArray.m_Count = 1;
            state->m_LeafInfoArray.Get()[m].m_IDArray.m_Data.Set(b.Array<uint32_t>({clip}));
        }
        states.push_back(state);
        return state;
    }

    // Bind adds a default layer only if none exists, so a test that wants a second layer has to
    // add the base layer itself as well.
    LayerConstant* AddLayer(uint32_t machineIndex = 0, uint32_t motionSet = 0, float weight = 1.0f)
    {
        LayerConstant* layer = CreateLayerConstant(machineIndex, motionSet, b.arena);
        layer->m_DefaultWeight = weight;
        layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
        layers.push_back(layer);
        return layer;
    }

    // Builds the machine and the controller (one layer unless some were added) and binds
    // everything to `avatarConstant` (a generic avatar without skeleton when null).
    void Bind(AvatarConstant* avatarConstant = nullptr, uint32_t motionSets = 1)
    {
        // State 0 is the default state, and the order of AddState calls gives the indices that
        // transitions use as destinations.
        machine = StateMachineConstant::Create(states.data(), static_cast<uint32_t>(states.size()), 0, anyState.data(),
                                               static_cast<uint32_t>(anyState.size()), motionSets, b.arena);
        if (layers.empty())
            AddLayer();
        controller = CreateControllerConstant(static_cast<uint32_t>(layers.size()), layers.data(), 1, &machine,
                                              b.valuesConstant, b.values, b.arena);
        avatar = avatarConstant ? avatarConstant
                                : CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                                       xform::Identity(), b.arena);
        // Every layer starts with a mask that lets all values through; a test can clear single
        // entries after Bind.
        for (size_t i = 0; i < layers.size(); ++i)
        {
            ValueArrayMask* mask = ValueArrayMask::Create(*values, b.arena);
            ValueArrayMask::Fill(*mask, true);
            layerMasks.push_back(mask);
        }
        // A fixed number of blend slots, independent of how many clips were added. A transition
        // between two single-clip states takes two of them.
        clipSet.m_BlendSlotCount = 4;
        clipSet.m_LayerCount = static_cast<uint32_t>(layers.size());
        clipSet.m_ClipCount = static_cast<uint32_t>(maps.size());
        clipSet.m_Clips = maps.data();
        clipSet.m_ClipList = motionClips.data();
        clipSet.m_ValueConstant = values;
        clipSet.m_LayerMasks = layerMasks.data();
        binding.m_ValueConstant = values;
        binding.m_DefaultValues = defaults;
        binding.m_Avatar = avatar;
        binding.m_Controller = controller;
        binding.m_ClipSet = &clipSet;
        binding.m_LayerRootFlags = rootFlags;
        binding.m_NodeCount = static_cast<uint32_t>(nodeMap.size());
        binding.m_NodeValueMap = nodeMap.empty() ? nullptr : nodeMap.data();

        // From here on records come from the counting heap, not the arena, and each needs its
        // destroy call in Unbind. The avatar memory and workspace are made before the controller
        // records that are attached to them.
        memory = CreateAvatarMemory(*avatar, heap);
        input = CreateAvatarInput(heap);
        workspace = CreateAvatarWorkspace(*avatar, heap);
        output = CreateAvatarOutput(*avatar, true, heap);
        memory->m_ControllerMemory.Set(CreateControllerMemory(*controller, *avatar, clipSet, *values, heap));
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(*controller, *avatar, clipSet, *values, heap);
        output->m_Values = ValueArray::CreateDefault(*values, heap);
        CreateGotoStateRequests(*input, controller->LayerCount(), heap);
        clipMemory = AnimationSetBindings::CreateClipMemory(clipSet, true, heap);
    }

    // The controller workspace and memory are destroyed before the avatar records through which
    // they are reached. Clearing `memory` at the end makes a second call harmless, so a test may
    // unbind early to check the heap and the destructor can still run.
    void Unbind()
    {
        if (!memory)
            return;
        AnimationSetBindings::DestroyClipMemory(clipMemory, heap);
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, heap);
        DestroyAvatarOutput(output, heap);
        DestroyAvatarInput(input, heap);
        DestroyControllerMemory(memory->m_ControllerMemory.Get(), heap);
        DestroyAvatarMemory(memory, heap);
        DestroyAvatarWorkspace(workspace, heap);
        memory = nullptr;
    }

    // The body runs before the members are destroyed, so the heap and the arena are still there
    // for the destroy calls.
    ~EvaluationRig() { Unbind(); }

    // One frame: state machines, controller, root motion.
    void Frame(float deltaTime)
    {
        input->m_DeltaTime = deltaTime;
        // The machines go first: the controller samples clips at the state times they set. Root
        // motion comes last, after the controller's evaluation.
        EvaluateStateMachines(binding, *input, *memory, *workspace);
        EvaluateController(binding, *input, *output, *memory, *workspace, *clipMemory);
        ApplyRootMotion(*avatar, *input, *output, *memory, *workspace);
        // A step of zero length leaves the flag set, so the next frame that moves time still
        // counts as the first.
        if (deltaTime != 0.0f)
            memory->m_FirstEval = false;
    }

    ControllerMemory& Controller() const { return *memory->m_ControllerMemory; }
    ControllerWorkspace& Workspace() const { return *workspace->m_ControllerWorkspace; }
    // Bind creates one machine, shared by all layers that use one, so index 0 is enough.
    StateMachineMemory& Machine() const { return *Controller().StateMachine(0); }
    // The index counts within one type, not within the whole layout: the reference is the third
    // value but is read as OutInt(0).
    float OutFloat(uint32_t i) const { return output->m_Values->m_FloatValues.Get()[i]; }
    int32_t OutInt(uint32_t i) const { return output->m_Values->m_IntValues.Get()[i]; }
    float4 OutPosition(uint32_t i) const { return output->m_Values->m_PositionValues.Get()[i]; }
    // Reads the bool array of the live controller memory, which holds triggers as well. The float
    // parameter cannot be read this way.
    bool Parameter(uint32_t id) const
    {
        const ValueConstant& entry = b.Entry(id);
        return Controller().m_Values->m_BoolValues.Get()[entry.m_Index];
    }
    // Writes to the controller's live memory and so needs a bound rig. The builder's own setters
    // change the values the controller is created from instead.
    void SetParameter(uint32_t id, bool value)
    {
        const ValueConstant& entry = b.Entry(id);
        Controller().m_Values->m_BoolValues.Get()[entry.m_Index] = value;
    }
};
} // namespace KelvoEvaluationTests
