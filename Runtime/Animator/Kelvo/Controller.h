#pragma once
// The controller constant: the compiled description of an animator controller (layers, the
// state machines they run, the parameters and their defaults), a blob carved from its
// controller's allocator. It is checked once when it is read, so that evaluation can follow
// its indices without checks.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/StateMachine.h"

class TypeTreeNode;

namespace Kelvo
{
enum LayerBlendingMode : int32_t
{
    LayerBlendOverride = 0,
    LayerBlendAdditive = 1,
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static constexpr size_t kStreamSize = 8;
    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct alignas(8) SkeletonMask
{
    OffsetPtrArray<SkeletonMaskElement> m_Data;

    static constexpr size_t kStreamSize = 4;
    static const char* GetTypeString() { return "SkeletonMask"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data, "m_Data");
    }
};

struct alignas(8) LayerConstant
{
    static constexpr uint32_t kNoStateMachine = 0xFFFFFFFFu;

    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = LayerBlendOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static constexpr size_t kStreamSize = 36;
    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        // Stored type trees name the enumeration field by its cast.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming", kMetaFlagAlignBytes);
        transfer.Align();
    }
    bool IsAdditive() const { return m_LayerBlendingMode == LayerBlendAdditive; }
};

struct alignas(8) ControllerConstant
{
    OffsetPtrArray<OffsetPtr<LayerConstant>> m_LayerArray;
    OffsetPtrArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static constexpr size_t kStreamSize = 8;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LayerArray, "m_LayerArray");
        transfer.Transfer(m_StateMachineArray, "m_StateMachineArray");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }

    uint32_t LayerCount() const { return m_LayerArray.size(); }
    const LayerConstant* Layer(uint32_t index) const { return m_LayerArray[index].Get(); }
    uint32_t StateMachineCount() const { return m_StateMachineArray.size(); }
    const StateMachineConstant* StateMachine(uint32_t index) const { return m_StateMachineArray[index].Get(); }
};

// Old field names that still load.
void RegisterControllerConstantRenames();

// Empty when every index of the constant names something that exists (states, transition
// destinations, state machines of layers, blend-tree children and leaf clips below
// `clipCount`, leaf infos within the clip list, motion-set counts matching their machine),
// else what is wrong.
std::string ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount);

// Reads a constant of `size` stream bytes into `allocator` (a fresh allocator reserves one
// block of `reserve` bytes, the stored size of the records, within a bound the stream sets). A damaged stream or a constant that fails validation
// yields null, with an error naming `name`; what was read stays in the allocator, which
// frees it as a whole.
ControllerConstant* ReadControllerConstant(const uint8_t* bytes, size_t size, size_t reserve, uint32_t clipCount,
                                           memory::ChainedAllocator& allocator, const std::string& name,
                                           std::string* error, size_t* consumed = nullptr);
std::vector<uint8_t> WriteControllerConstant(ControllerConstant& constant, memory::ChainedAllocator& allocator);
void BuildControllerConstantTypeTree(TypeTreeNode& root);
} // namespace Kelvo
