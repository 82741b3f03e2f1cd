#pragma once
// The values an animator carries through a frame: a constant lists each value's identity,
// type and slot; a value array holds the current values in six typed arrays; a mask holds
// one flag per value (never for bools and triggers). Records are created once per binding
// through an allocator; the copies, blends and mask logic work in place every frame and
// neither allocate nor check their arguments.
#include <cstdint>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"

namespace Kelvo
{
enum ValueType : uint32_t
{
    ValueTypeFloat = 1,
    ValueTypeInt = 3,
    ValueTypeBool = 4,
    ValueTypePosition = 6,
    ValueTypeQuaternion = 7,
    ValueTypeScale = 8,
    ValueTypeTrigger = 9,
    ValueTypeNone = 10,
};

struct ValueArrayMask;

struct alignas(8) ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;

    static const char* GetTypeString() { return "ValueArray"; }
    static constexpr size_t kStreamSize = 24;
    // Stored as six counted arrays; the bools are padded to 4 bytes.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferCountedArray(transfer, m_BoolCount, m_BoolValues, "m_BoolValues", kMetaFlagAlignBytes);
        transfer.Align();
        TransferCountedArray(transfer, m_IntCount, m_IntValues, "m_IntValues");
        TransferCountedArray(transfer, m_FloatCount, m_FloatValues, "m_FloatValues");
        TransferCountedArray(transfer, m_PositionCount, m_PositionValues, "m_PositionValues");
        TransferCountedArray(transfer, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
        TransferCountedArray(transfer, m_ScaleCount, m_ScaleValues, "m_ScaleValues");
    }

    static ValueArray* CreateDefault(const ValueArrayConstant& constant, memory::Allocator& allocator);
    static void Destroy(ValueArray* values, memory::Allocator& allocator);

    // Copies (the maps hold one entry per source, respectively destination, entry; -1 skips).
    static void Copy(const ValueArray& source, ValueArray& destination);
    static void CopyMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
    static void GatherMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                             const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
    static void CopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

    // Blends. `count` is at least 1; defaults may be null.
    static void Blend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                      const float* weights, uint32_t count, const ValueArrayMask& mask);
    static void BlendLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask,
                           bool additive, ValueArray& output, ValueArrayMask& untouched, float weight);
    static void SubtractReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
    static void AddDelta(const ValueArray& a, const ValueArray& b, ValueArray& target, const ValueArrayMask& mask,
                         float weight);
};

// One flag per value, in the layout of the value array of the same constant; the bool
// slot stays empty in masks this runtime makes.
struct alignas(8) ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;

    static ValueArrayMask* Create(const ValueArrayConstant& constant, memory::Allocator& allocator);
    static void Destroy(ValueArrayMask* mask, memory::Allocator& allocator);

    // Over the destination's integer, float, position, quaternion and scale flags.
    static void Fill(ValueArrayMask& mask, bool value);
    static void Copy(ValueArrayMask& destination, const ValueArrayMask& source);
    static void Or(ValueArrayMask& destination, const ValueArrayMask& source);
    static void And(ValueArrayMask& destination, const ValueArrayMask& source);
    static void Invert(ValueArrayMask& mask);
    // destination := not source, in one pass; answers whether any destination flag is set.
    static bool CopyInverted(ValueArrayMask& destination, const ValueArrayMask& source);
    // Whether every integer, float, position, quaternion and scale flag is set.
    static bool AllSet(const ValueArrayMask& mask);
};
} // namespace Kelvo
