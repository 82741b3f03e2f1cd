#pragma once
// The muscle clip: the blob an Animator clip carries, its curves in three encodings
// (streamed keys, dense frames, constants) with their value bindings, the clip's delta
// pose, start and stop transforms, the index of the built-in values it animates and its
// settings. Records are plain blob records; defaults are set where they are created.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/KelvoBlob.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeBuildTransfer;
class TypeTreeNode;

namespace Kelvo
{
struct ValueConstant
{
    uint32_t m_ID;
    uint32_t m_TypeID;
    uint32_t m_Type;
    uint32_t m_Index;

    static constexpr uint32_t kDefaultType = 10;
    static constexpr size_t kStreamSize = 16;
    static const char* GetTypeString() { return "ValueConstant"; }
    // count default values {0, 0, 10, 0}; null for count 0 or an exhausted allocator.
    static ValueConstant* NewArray(memory::Allocator& allocator, uint32_t count, size_t alignment);
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

ValueConstant* KelvoAllocateValueArray(memory::Allocator& allocator, uint32_t count, size_t alignment);

struct ValueDelta
{
    float m_Start;
    float m_Stop;

    static constexpr size_t kStreamSize = 8;
    static const char* GetTypeString() { return "ValueDelta"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct alignas(8) ValueArrayConstant
{
    OffsetPtrArray<ValueConstant> m_ValueArray;

    // Creation, lookup and destruction (ValueArray.cpp).
    static void Fill(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
    static ValueArrayConstant* Create(uint32_t type, uint32_t count, memory::Allocator& allocator);
    static ValueArrayConstant* CreateFromTypes(const uint32_t* types, uint32_t count, memory::Allocator& allocator);
    static ValueArrayConstant* Clone(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator);
    static void Destroy(ValueArrayConstant* constant, memory::Allocator& allocator);
    static int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ValueArray, "m_ValueArray");
    }
};

struct StreamedClip
{
    OffsetPtrArray<uint32_t> data;
    uint32_t curveCount;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

struct DenseClip
{
    int32_t m_FrameCount;
    uint32_t m_CurveCount;
    float m_SampleRate;
    float m_BeginTime;
    OffsetPtrArray<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        transfer.Transfer(m_SampleArray, "m_SampleArray");
    }
};

struct ConstantClip
{
    OffsetPtrArray<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data, "data");
    }
};

struct alignas(8) Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
    // Streamed, dense and constant curves together.
    uint32_t CurveCount() const
    {
        return m_StreamedClip.curveCount + m_DenseClip.m_CurveCount + m_ConstantClip.data.size();
    }
};

struct alignas(16) HumanGoal
{
    xform m_X;
    float m_WeightT;
    float m_WeightR;

    static constexpr size_t kStreamSize = 56;
    static const char* GetTypeString() { return "HumanGoal"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
    }
};
static_assert(sizeof(HumanGoal) == 64, "a human goal takes 64 bytes in memory");

struct alignas(16) HandPose
{
    static constexpr size_t kFingerDoFCount = 20;
    xform m_GrabX;
    staticvector<float, kFingerDoFCount> m_DoFArray;
    float m_Override;
    float m_CloseOpen;
    float m_InOut;
    float m_Grab;

    static const char* GetTypeString() { return "HandPose"; }
    void Reset();
    // The defaults (identity grab transform, every value 0) and the copy of the finger
    // muscles alone (Hand.cpp).
    static void Init(HandPose& pose);
    static void CopyMuscles(const HandPose& source, HandPose& destination);
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        transfer.Transfer(m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPoseMask;

struct alignas(16) HumanPose
{
    static constexpr size_t kGoalCount = 4;
    static constexpr size_t kBodyDoFCount = 52;
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    staticvector<HumanGoal, kGoalCount> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    staticvector<float, kBodyDoFCount> m_DoFArray;

    HumanPose() { Init(*this); }
    // Every field to its default: identity transforms, zero weights, look-at and muscles.
    static void Init(HumanPose& pose);
    // Root and goal transforms to identity, body and finger muscles to 0; goal weights,
    // look-at, grab transforms and the hand scalars keep their values.
    void Reset();

    // Pose arithmetic (Human.cpp); the destination may not alias a source.
    static void Copy(HumanPose& dst, const HumanPose& src, bool musclesOnly);
    static void CopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
    static void Add(HumanPose& dst, const HumanPose& a, const HumanPose& b);
    static void Subtract(HumanPose& dst, const HumanPose& a, const HumanPose& b);
    static void Weight(HumanPose& dst, const HumanPose& src, float w);
    static void Blend(HumanPose& dst, const HumanPose* const* poses, const float* weights, uint32_t count);
    static void BlendLayer(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
    static void AddLayer(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
    static void Mirror(HumanPose& pose);
    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        transfer.Transfer(m_GoalArray, "m_GoalArray");
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        transfer.Transfer(m_DoFArray, "m_DoFArray");
    }
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferTypeTree(TypeTreeBuildTransfer& transfer);
};

struct alignas(16) ClipMuscleConstant
{
    static constexpr size_t kIndexCount = 134;
    static constexpr int kVersion = 2;

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime;
    float m_StopTime;
    float m_OrientationOffsetY;
    float m_Level;
    float m_CycleOffset;
    float m_AverageAngularSpeed;
    staticvector<int32_t, kIndexCount> m_IndexArray;
    OffsetPtrArray<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror;
    bool m_LoopTime;
    bool m_LoopBlend;
    bool m_LoopBlendOrientation;
    bool m_LoopBlendPositionY;
    bool m_LoopBlendPositionXZ;
    bool m_KeepOriginalOrientation;
    bool m_KeepOriginalPositionY;
    bool m_KeepOriginalPositionXZ;
    bool m_HeightFromFeet;

    ClipMuscleConstant();
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.SetVersion(kVersion);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_MotionStartX, "m_MotionStartX");
        transfer.Transfer(m_MotionStopX, "m_MotionStopX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        // A missing Clip or binding table is added by the pointers' transfers, so written
        // and read muscle clips always hold both.
        transfer.Transfer(m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        transfer.Transfer(m_IndexArray, "m_IndexArray");
        transfer.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet", kMetaFlagAlignBytes);
        transfer.Align();
    }
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferTypeTree(TypeTreeBuildTransfer& transfer);

};

// A default muscle clip constructed in the allocator's memory; null when it has none.
ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator);

// The streamed keys of a clip are checked once, when it is read, so that evaluation runs
// without checks: frames within the data in ascending time, curve indices below the
// streamed curve count, every curve keyed in the first frame and a last frame at +infinity
// closing the stream. Dense frames and the binding must match their counts. Returns an
// empty text when the clip is sound, else what is wrong.
std::string ValidateClip(const Clip& clip);

// Reads a muscle clip of `size` stream bytes into `allocator` (reset first; a fresh
// allocator reserves one block of at most `reserve` bytes, never more than the stream).
// A truncated or malformed stream, a count that the bytes left cannot hold, unsound curve
// data or an index slot naming no curve of the clip loses the muscle clip: null, the allocator reset, and an error naming `name`.
ClipMuscleConstant* ReadClipMuscleConstant(const uint8_t* bytes, size_t size, size_t reserve,
                                           memory::ChainedAllocator& allocator, const std::string& name,
                                           std::string* error);
// The stream of a muscle clip; a missing Clip or binding is added from `allocator`.
std::vector<uint8_t> WriteClipMuscleConstant(ClipMuscleConstant& muscle, memory::ChainedAllocator& allocator);
// The type tree of a muscle clip, described on a default temporary.
void BuildClipMuscleConstantTypeTree(TypeTreeNode& root);
} // namespace Kelvo
