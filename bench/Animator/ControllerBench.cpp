// A controller layer's state machine step against the blend tree it evaluates: the base layer
// of a dancer (an idle/walk 1D blend by speed, a wave state on a trigger), stepped at 60 Hz.
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>

#include "Runtime/Animator/Kelvo/StateMachine.h"

namespace
{
// Builds by hand a two-state machine, its parameters and its blend trees, then times a step of the
// whole machine and, separately, an evaluation of the locomotion tree alone. The constants,
// memory, workspace and output all live in the arena, so they stay valid as long as the layer
// object does. Construction runs from the leaves up: parameters and clips, then trees, conditions
// and transitions, then states and the machine, and last the runtime blocks sized from it. The IDs
// and indices written along the way link these pieces, so they must agree.
struct DancerLayer
{
    Kelvo::memory::ChainedAllocator arena;
    Kelvo::ValueArrayConstant* valuesConstant = nullptr;
    Kelvo::ValueArray* values = nullptr;
    Kelvo::BlendTreeConstant* locomotion = nullptr;
    Kelvo::StateMachineConstant* machine = nullptr;
    Kelvo::StateMachineMemory* memory = nullptr;
    Kelvo::StateMachineWorkspace* workspace = nullptr;
    Kelvo::StateMachineOutput* output = nullptr;
    Kelvo::AnimationSetClip clips[3];
    bool resetFlags[1] = {};

    template <class T>
    T* New()
    {
        void* storage = arena.Allocate(sizeof(T), 8);
        memset(storage, 0, sizeof(T));
        return new (storage) T();
    }
    template <class T>
    void Set(Kelvo::OffsetPtrArray<T>& array, std::initializer_list<T> items)
    {
        // The items are copied into the arena because the initializer list's own storage ends with
        // the call.
        T* data = static_cast<T*>(arena.Allocate(sizeof(T) * items.size(), 8));
        std::copy(items.begin(), items.end(), data);
        array.m_Count = static_cast<uint32_t>(items.size());
        array.m_Data.Set(data);
    }
    template <class T>
    void Point(Kelvo::OffsetPtrArray<Kelvo::OffsetPtr<T>>& array, std::initializer_list<T*> items)
    {
        // The pointer array is created at its final place first and each slot is then set there,
        // so no OffsetPtr is filled elsewhere and copied in.
        Kelvo::OffsetPtr<T>* pointers = Kelvo::OffsetPtr<T>::NewArray(arena, static_cast<uint32_t>(items.size()), 8);
        uint32_t i = 0;
        for (T* item : items)
            pointers[i++].Set(item);
        array.m_Count = i;
        array.m_Data.Set(pointers);
    }

    DancerLayer()
    {
        const uint32_t types[] = {Kelvo::ValueTypeFloat, Kelvo::ValueTypeTrigger};
        valuesConstant = Kelvo::ValueArrayConstant::CreateFromTypes(types, 2, arena);
        // These IDs are what the rest of the layer refers to: 1 is the root's m_BlendEventID and 2
        // is the event of the condition that starts the wave.
        valuesConstant->m_ValueArray[0].m_ID = 1;
        valuesConstant->m_ValueArray[1].m_ID = 2;
        values = Kelvo::ValueArray::CreateDefault(*valuesConstant, arena);
        // With thresholds 0 and 1, a value of 0.6 lies between the two children, so both idle and
        // walk take part in the blend rather than one clip alone.
        values->m_FloatValues.Get()[0] = 0.6f;
        for (int i = 0; i < 3; ++i)
        {
            clips[i].m_Clip = Kelvo::CreateClipMuscleConstant(arena);
            // The three clips last 1, 2 and 3 seconds. The cast is needed because the list entry
            // holds its clip as const.
            const_cast<Kelvo::ClipMuscleConstant*>(clips[i].m_Clip)->m_StopTime = 1.0f + i;
        }
        Kelvo::BlendTreeNodeConstant* root = Kelvo::NewBlendTreeNodeConstant(arena, 8);
        root->m_BlendEventID = 1;
        // Child indices are positions in the node array filled below, {root, idle, walk};
        // reordering that array means changing them too.
        Set(root->m_ChildIndices, {1u, 2u});
        auto* thresholds = New<Kelvo::Blend1dDataConstant>();
        Set(thresholds->m_ChildThresholdArray, {0.0f, 1.0f});
        root->m_Blend1dData.Set(thresholds);
        Kelvo::BlendTreeNodeConstant* idle = Kelvo::NewBlendTreeNodeConstant(arena, 8);
        idle->m_ClipID = 0;
        idle->m_Duration = 1.0f;
        Kelvo::BlendTreeNodeConstant* walk = Kelvo::NewBlendTreeNodeConstant(arena, 8);
        walk->m_ClipID = 1;
        walk->m_Duration = 1.0f;
        locomotion = New<Kelvo::BlendTreeConstant>();
        Point(locomotion->m_NodeArray, {root, idle, walk});
        Kelvo::BlendTreeConstant* wave = Kelvo::CreateSingleClipBlendTree(2, arena);

        auto* trigger = New<Kelvo::ConditionConstant>();
        *trigger = {Kelvo::ConditionModeIf, 2, 0.0f, 0.0f};
        auto* toWave = New<Kelvo::TransitionConstant>();
        Point(toWave->m_ConditionConstantArray, {trigger});
        // Destinations are indices into the states array below, where locomotion is 0 and wave is
        // 1.
        toWave->m_DestinationState = 1;
        toWave->m_TransitionDuration = 0.25f;
        auto* exit = New<Kelvo::ConditionConstant>();
        *exit = {Kelvo::ConditionModeExitTime, 0, 0.0f, 0.9f};
        auto* back = New<Kelvo::TransitionConstant>();
        Point(back->m_ConditionConstantArray, {exit});
        back->m_TransitionDuration = 0.25f;
        // The array order fixes the state indices. Each state takes one transition and one tree,
        // passed as the address of a single pointer, and the two differ in their IDs (10 and 20)
        // and in the flag before the arena.
        Kelvo::StateConstant* states[] = {
            Kelvo::StateConstant::Create(&toWave, 1, true, false, &locomotion, 1, 10, 10, 1.0f, 0.0f, 0, true, arena),
            Kelvo::StateConstant::Create(&back, 1, true, false, &wave, 1, 20, 20, 1.0f, 0.0f, 0, false, arena)};
        machine = Kelvo::StateMachineConstant::Create(states, 2, 0, nullptr, 0, 1, arena);
        memory = Kelvo::StateMachineMemory::Create(*machine, arena);
        workspace = Kelvo::StateMachineWorkspace::Create(*machine, 2, arena);
        output = Kelvo::StateMachineOutput::Create(*machine, 2, arena);
        workspace->m_ValuesConstant = valuesConstant;
        // The workspace keeps a pointer to the layer's own array, so the layer must outlive it and
        // stay where it is. The count of 1 matches both the array's length and the single trigger
        // parameter.
        workspace->m_TriggerResetFlags = resetFlags;
        workspace->m_TriggerResetCount = 1;
    }
};

void BM_StateMachineEvaluateDancerBase(benchmark::State& state)
{
    DancerLayer layer;
    // The input stores the addresses of weight and gotoInfo, so both are declared outside the loop
    // and outlive each step.
    const float weight = 1.0f;
    Kelvo::GotoStateInfo gotoInfo;
    Kelvo::StateMachineInput input;
    input.m_DeltaTime = 1.0f / 60.0f;
    input.m_Values = layer.values;
    input.m_MotionSetWeights = &weight;
    input.m_GotoInfo = &gotoInfo;
    const Kelvo::AnimationSetClipList clips{layer.clips, 3};
    for (auto _ : state)
    {
        // Memory carries over from step to step, so the state time advances by 1/60 s each
        // iteration. Nothing here writes the trigger, which keeps the value CreateDefault gave it
        // unless the step itself changes it.
        Kelvo::StateMachine::Evaluate(*layer.machine, input, *layer.output, *layer.memory, *layer.workspace, clips);
        benchmark::DoNotOptimize(layer.output->m_Current.m_Time);
    }
}
BENCHMARK(BM_StateMachineEvaluateDancerBase);

void BM_BlendTreeEvaluateDancerLocomotion(benchmark::State& state)
{
    DancerLayer layer;
    Kelvo::BlendTreeInput input;
    input.m_ValuesConstant = layer.valuesConstant;
    input.m_Values = layer.values;
    Kelvo::BlendTreeOutput* output = Kelvo::BlendTreeOutput::Create(2, layer.arena);
    // The sizes follow the locomotion tree: three nodes for the workspace, and two clips for the
    // output.
    Kelvo::BlendTreeWorkspace* workspace = Kelvo::BlendTreeWorkspace::Create(3, layer.arena);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Kelvo::EvaluateBlendTree(*layer.locomotion, input, *output, *workspace, layer.clips, 3, 0));
        benchmark::DoNotOptimize(output->m_Duration);
    }
}
BENCHMARK(BM_BlendTreeEvaluateDancerLocomotion);
} // namespace
