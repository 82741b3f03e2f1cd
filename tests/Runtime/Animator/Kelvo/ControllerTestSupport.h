/*
 * Assembles the constant records a controller is made of, without loading any asset. The leaf
 * records (conditions, clips, blend nodes) are made first, and their pointers or indices are then
 * passed to the calls that build transitions and trees. Parameters have to be declared before a
 * value is looked up or set, because the lookups go through the layout that the declaration
 * creates. Everything is allocated from the builder's arena, so records stay valid as long as the
 * builder does and are not freed one by one.
 */
#pragma once
// Builders of blend trees, states and parameter values for the controller suites: every
// record comes from one chained allocator that the fixture owns.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/Animator/Kelvo/StateMachine.h"

namespace KelvoControllerTests
{
using namespace Kelvo;

class ControllerBuilder
{
public:
    // Owns the storage of every record made here, so the builder has to outlive whatever points at
    // them.
    memory::ChainedAllocator arena;

    // Copies the items into the arena. At least one element is allocated, so an empty vector still
    // yields a block. Elements are assigned into raw storage without being constructed, which
    // suits plain value types.
    template <class T>
    T* Array(const std::vector<T>& items)
    {
        T* data = static_cast<T*>(arena.Allocate(sizeof(T) * std::max<size_t>(1, items.size()), 8));
        size_t i = 0;
        for (const T& item : items)
            data[i++] = item;
        return data;
    }
    // An empty vector gives count 0 and a null pointer, not a pointer to the spare element that
    // Array would allocate.
    template <class T, uint32_t F>
    void Fill(OffsetPtrArray<T, F>& array, const std::vector<T>& items)
    {
        array.m_Count = static_cast<uint32_t>(items.size());
        array.m_Data.Set(items.size() ? Array(items) : nullptr);
    }
    // As Fill, but for arrays of pointers: the OffsetPtr elements are created in the arena and set
    // in place, where they will stay. The pointed-to records are not copied.
    template <class T>
    void Point(OffsetPtrArray<OffsetPtr<T>>& array, const std::vector<T*>& items)
    {
        OffsetPtr<T>* pointers = OffsetPtr<T>::NewArray(arena, static_cast<uint32_t>(std::max<size_t>(1, items.size())), 8);
        for (size_t i = 0; i < items.size(); ++i)
            pointers[i].Set(items[i]);
        array.m_Count = static_cast<uint32_t>(items.size());
        array.m_Data.Set(items.empty() ? nullptr : pointers);
    }

    // Parameters: (id, type) pairs; the value slots follow the constant's layout.
    ValueArrayConstant* valuesConstant = nullptr;
    // The parameter values a controller is created with; changing them does not touch the memory
    // of a controller that is already bound.
    ValueArray* values = nullptr;
    // The ids are written after creation because CreateFromTypes takes types only. List order
    // decides the position in m_ValueArray, so entry i gets the i-th id. Calling it again replaces
    // both the layout and the values.
    void Parameters(std::initializer_list<std::pair<uint32_t, uint32_t>> parameters)
    {
        std::vector<uint32_t> types;
        for (const auto& parameter : parameters)
            types.push_back(parameter.second);
        valuesConstant = ValueArrayConstant::CreateFromTypes(types.data(), static_cast<uint32_t>(types.size()), arena);
        uint32_t i = 0;
        for (const auto& parameter : parameters)
            valuesConstant->m_ValueArray[i++].m_ID = parameter.first;
        values = ValueArray::CreateDefault(*valuesConstant, arena);
    }
    // The id must be one passed to Parameters: the result of the search is used as an index
    // without a check.
    const ValueConstant& Entry(uint32_t id) const
    {
        return valuesConstant->m_ValueArray[static_cast<uint32_t>(ValueArrayConstant::FindValueIndex(valuesConstant, id))];
    }
    // m_Index addresses the array of the parameter's own type, so the setter has to match the type
    // the id was declared with.
    void SetFloat(uint32_t id, float value) { values->m_FloatValues.Get()[Entry(id).m_Index] = value; }
    void SetInt(uint32_t id, int32_t value) { values->m_IntValues.Get()[Entry(id).m_Index] = value; }
    void SetBool(uint32_t id, bool value) { values->m_BoolValues.Get()[Entry(id).m_Index] = value; }
    bool GetBool(uint32_t id) const { return values->m_BoolValues.Get()[Entry(id).m_Index]; }

    BlendTreeNodeConstant* Leaf(uint32_t clipID, float duration = 1.0f)
    {
        BlendTreeNodeConstant* node = NewBlendTreeNodeConstant(arena, 8);
        node->m_ClipID = clipID;
        node->m_Duration = duration;
        return node;
    }
    // thresholds[i] belongs to children[i], so both lists need the same length and order. The
    // children are indices, not pointers, and have to agree with the node order later passed to
    // Tree.
    BlendTreeNodeConstant* Node1D(uint32_t eventID, const std::vector<float>& thresholds,
                                  const std::vector<uint32_t>& children)
    {
        BlendTreeNodeConstant* node = NewBlendTreeNodeConstant(arena, 8);
        node->m_BlendType = Blend1D;
        node->m_BlendEventID = eventID;
        Fill(node->m_ChildIndices, children);
        Blend1dDataConstant* data = New<Blend1dDataConstant>();
        Fill(data->m_ChildThresholdArray, thresholds);
        node->m_Blend1dData.Set(data);
        return node;
    }
    // The caller chooses the 2D blend type. As in Node1D, positions and children are paired by
    // index.
    BlendTreeNodeConstant* Node2D(uint32_t type, uint32_t xID, uint32_t yID, const std::vector<Vector2fBlob>& positions,
                                  const std::vector<uint32_t>& children)
    {
        BlendTreeNodeConstant* node = NewBlendTreeNodeConstant(arena, 8);
        node->m_BlendType = type;
        node->m_BlendEventID = xID;
        node->m_BlendEventYID = yID;
        Fill(node->m_ChildIndices, children);
        Blend2dDataConstant* data = New<Blend2dDataConstant>();
        Fill(data->m_ChildPositionArray, positions);
        node->m_Blend2dData.Set(data);
        return node;
    }
    BlendTreeConstant* Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        Point(tree->m_NodeArray, nodes);
        return tree;
    }
    // The alignment is raised to at least 8, and the storage is zeroed before T is constructed in
    // it. No destructor is run for the object.
    template <class T>
    T* New()
    {
        void* storage = arena.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
        memset(storage, 0, sizeof(T));
        return new (storage) T();
    }

    // Clips of the given lengths (start 0).
    std::vector<AnimationSetClip> clips;
    // Replaces the list from an earlier call, while the old clip records stay in the arena. Each
    // length becomes the stop time, so {1, 2} makes two clips that end at 1 and 2.
    void Clips(std::initializer_list<float> lengths)
    {
        clips.clear();
        for (float length : lengths)
        {
            ClipMuscleConstant* clip = CreateClipMuscleConstant(arena);
            clip->m_StartTime = 0.0f;
            clip->m_StopTime = length;
            clips.push_back({clip});
        }
    }

    ConditionConstant* Condition(uint32_t mode, uint32_t eventID, float threshold, float exitTime = 0.0f)
    {
        ConditionConstant* condition = New<ConditionConstant>();
        *condition = {mode, eventID, threshold, exitTime};
        return condition;
    }
    // The destination is the index of a state in the order given to the machine. An empty
    // condition list is stored as count 0 with a null pointer.
    TransitionConstant* Transition(uint32_t destination, float duration, std::vector<ConditionConstant*> conditions,
                                   bool atomic = false, float offset = 0.0f)
    {
        TransitionConstant* transition = New<TransitionConstant>();
        Point(transition->m_ConditionConstantArray, conditions);
        transition->m_DestinationState = destination;
        transition->m_TransitionDuration = duration;
        transition->m_TransitionOffset = offset;
        transition->m_Atomic = atomic;
        return transition;
    }
};
} // namespace KelvoControllerTests
