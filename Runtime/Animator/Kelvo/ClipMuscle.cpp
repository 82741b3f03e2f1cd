/*
 * Creates muscle clip records with their defaults, carries them to and from byte streams, and
 * checks the curve data that evaluation later reads unchecked. A read resets the allocator,
 * constructs a default record in it, fills the record from the stream and then validates the clip
 * and the index slots; any problem ends in one shared failure path that resets the allocator
 * again. Reading, writing and the type tree all run through the Transfer templates of the records,
 * so the order of fields there is the stream layout.
 */
#include "Runtime/Animator/Kelvo/ClipMuscle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace Kelvo
{
// Null alone does not tell an empty array from a failed allocation, so a caller has to look at
// count as well.
ValueConstant* KelvoAllocateValueArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* storage = allocator.Allocate(sizeof(ValueConstant) * count, alignment);
    if (!storage)
        return nullptr;
    ValueConstant* values = static_cast<ValueConstant*>(storage);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = {0, 0, ValueConstant::kDefaultType, 0};
    return values;
}

ValueConstant* ValueConstant::NewArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    return KelvoAllocateValueArray(allocator, count, alignment);
}

void HandPose::Reset()
{
    m_GrabX = xform::Identity();
    for (float& value : m_DoFArray)
        value = 0.0f;
    m_Override = m_CloseOpen = m_InOut = m_Grab = 0.0f;
}

void HumanPose::Init(HumanPose& pose)
{
    pose.m_RootX = xform::Identity();
    pose.m_LookAtPosition = {0, 0, 0, 0};
    pose.m_LookAtWeight = {0, 0, 0, 0};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = xform::Identity();
        goal.m_WeightT = goal.m_WeightR = 0.0f;
    }
    HandPose::Init(pose.m_LeftHandPose);
    HandPose::Init(pose.m_RightHandPose);
    for (float& value : pose.m_DoFArray)
        value = 0.0f;
}

void HumanPose::Reset()
{
    m_RootX = xform::Identity();
    for (HumanGoal& goal : m_GoalArray)
        goal.m_X = xform::Identity();
    // The finger arrays are cleared directly because HandPose::Reset would also wipe the grab
    // transform and the four hand scalars, which this reset leaves alone.
    for (float& value : m_LeftHandPose.m_DoFArray)
        value = 0.0f;
    for (float& value : m_RightHandPose.m_DoFArray)
        value = 0.0f;
    for (float& value : m_DoFArray)
        value = 0.0f;
}

void HumanPose::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }
void HumanPose::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
void HumanPose::TransferTypeTree(TypeTreeBuildTransfer& transfer) { Transfer(transfer); }

ClipMuscleConstant::ClipMuscleConstant()
    : m_StartX(xform::Identity()), m_LeftFootStartX(xform::Identity()), m_RightFootStartX(xform::Identity()),
      m_MotionStartX(xform::Identity()), m_MotionStopX(xform::Identity()), m_AverageSpeed{0, 0, 0, 0},
      m_StartTime(0.0f), m_StopTime(1.0f), m_OrientationOffsetY(0.0f), m_Level(0.0f), m_CycleOffset(0.0f),
      m_AverageAngularSpeed(0.0f), m_Mirror(false), m_LoopTime(false), m_LoopBlend(false),
      m_LoopBlendOrientation(false), m_LoopBlendPositionY(false), m_LoopBlendPositionXZ(false),
      m_KeepOriginalOrientation(false), m_KeepOriginalPositionY(true), m_KeepOriginalPositionXZ(false),
      m_HeightFromFeet(false)
{
    // A slot of -1 names no curve; 0 would already name the clip's first one.
    for (int32_t& index : m_IndexArray)
        index = -1;
}

void ClipMuscleConstant::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }
void ClipMuscleConstant::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
void ClipMuscleConstant::TransferTypeTree(TypeTreeBuildTransfer& transfer) { Transfer(transfer); }

ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(ClipMuscleConstant), alignof(ClipMuscleConstant));
    // Placement new runs the constructor in the raw storage, so the record holds its defaults
    // before a stream is read into it.
    return storage ? new (storage) ClipMuscleConstant() : nullptr;
}

std::string ValidateClip(const Clip& clip)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    const uint32_t curves = streamed.curveCount;
    const uint32_t* words = streamed.data.data();
    const size_t count = streamed.data.size();
    // Seek reads the first frame's time without looking at the size, so curves with no data would
    // make it read past the array.
    if (curves > 0 && count == 0)
        return FormatString("%u streamed curves without key data", curves);
    if (count > 0)
    {
        // Every streamed curve is keyed in the first frame. With k keys there, a curve of index k
        // or below is unkeyed whenever there are more curves than keys, so marks for at most
        // k + 1 curves find it: the marks are sized by the stream, never by the stored count.
        const size_t firstKeys = count >= 2 ? std::min<size_t>(words[1], (count - 2) / 5) : 0;
        // With 1000 curves and 2 keys in the first frame, 3 marks are enough: two keys cannot set
        // all three, so the check below finds an unkeyed curve without 1000 bytes being allocated.
        std::vector<uint8_t> keyed(std::min<size_t>(curves, firstKeys + 1), 0);
        size_t at = 0;
        float previous = -INFINITY;
        bool first = true;
        bool closed = false;
        while (at < count)
        {
            if (count - at < 2)
                return FormatString("streamed key frame at word %zu is cut short", at);
            float time;
            memcpy(&time, &words[at], 4);
            const uint32_t keys = words[at + 1];
            // Times must strictly rise, so equal times fail too. The first frame is exempt because
            // a time of -infinity would not be greater than the starting value of previous.
            if (std::isnan(time) || (!first && !(time > previous)))
                return FormatString("streamed key frame at word %zu is out of time order", at);
            // Dividing the words left avoids the overflow that multiplying a stored count by 5
            // could cause. With 12 words left, 2 are the frame header and the other 10 hold at
            // most 2 keys.
            if (keys > (count - at - 2) / 5)
                return FormatString("streamed key frame at word %zu holds more keys than data", at);
            for (uint32_t k = 0; k < keys; ++k)
            {
                const uint32_t curve = words[at + 2 + 5 * k];
                // Seek uses this index to pick the cache it writes, so a larger one would write
                // outside the cache array.
                if (curve >= curves)
                    return FormatString("streamed key for curve %u, past the %u streamed curves", curve, curves);
                if (first && curve < keyed.size())
                    keyed[curve] = 1;
            }
            if (first)
            {
                for (size_t c = 0; c < keyed.size(); ++c)
                    if (!keyed[c])
                        return FormatString("streamed curve %zu has no key in the first frame", c);
            }
            first = false;
            previous = time;
            at += 2 + 5 * static_cast<size_t>(keys);
            // Seek has no end test of its own: it stops at this frame because its limit never
            // exceeds FLT_MAX. The frame counts as closing only if its keys end exactly where the
            // data ends.
            if (time == INFINITY)
            {
                closed = at == count;
                break;
            }
        }
        if (!closed)
            return "streamed keys without a closing frame at +infinity at their end";
    }
    const DenseClip& dense = clip.m_DenseClip;
    // The sign is tested first, since a negative frame count would turn into a huge unsigned one.
    // The product is taken in 64 bits so that it cannot wrap to a matching size.
    if (dense.m_FrameCount < 0 ||
        static_cast<uint64_t>(dense.m_FrameCount) * dense.m_CurveCount != dense.m_SampleArray.size())
        return FormatString("dense clip of %d frames of %u curves holds %u samples", dense.m_FrameCount,
                            dense.m_CurveCount, dense.m_SampleArray.size());
    // Zero frames of any number of curves match an empty sample array above, yet a lookup would
    // still return frame 0 and read a sample that is not there.
    if (dense.m_CurveCount > 0 && (dense.m_FrameCount == 0 || !std::isfinite(dense.m_SampleRate) ||
                                   !std::isfinite(dense.m_BeginTime)))
        return "dense clip without frames or with no finite sample rate and begin time";
    const ValueArrayConstant* binding = clip.m_Binding.Get();
    const uint32_t bound = binding ? binding->m_ValueArray.size() : 0;
    if (bound != 0 && bound != clip.CurveCount())
        return FormatString("%u bound values for %u curves", bound, clip.CurveCount());
    return std::string();
}

ClipMuscleConstant* ReadClipMuscleConstant(const uint8_t* bytes, size_t size, size_t reserve,
                                           memory::ChainedAllocator& allocator, const std::string& name,
                                           std::string* error)
{
    allocator.Reset();
    // A stream of n bytes never needs more than that much of a reservation up front.
    allocator.Reserve(std::min(reserve, size));
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(allocator);
    std::string problem;
    if (muscle == nullptr)
        problem = "no memory for it";
    else
    {
        MemoryCacheReader source(bytes, size, name);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, size);
        transfer.m_UserData = static_cast<memory::Allocator*>(&allocator);
        muscle->TransferRead(transfer);
        const bool damaged = transfer.GetReader().IsOutOfRange();
        const size_t position = transfer.GetReader().GetPosition();
        transfer.GetReader().End();
        // The order matters: a position means little after a damaged read, and ValidateClip needs
        // a clip to look at.
        if (damaged)
            problem = "its stream is truncated or holds a count that does not fit in its bytes";
        else if (position != size)
            problem = FormatString("%zu bytes follow its stream", size - position);
        else if (muscle->m_Clip.IsNull())
            problem = "no memory for its clip";
        else
            problem = ValidateClip(*muscle->m_Clip);
        // The index names curves of this clip or none.
        const int64_t curves = muscle->m_Clip.IsNull() ? 0 : muscle->m_Clip->CurveCount();
        // The loop ends at the first bad slot and does not run if a problem is already known. The
        // comparison is signed, so -1 stays below 0: a clip of 7 curves accepts -1 to 6.
        for (size_t slot = 0; problem.empty() && slot < ClipMuscleConstant::kIndexCount; ++slot)
            if (muscle->m_IndexArray[slot] < -1 || muscle->m_IndexArray[slot] >= curves)
                problem = FormatString("index slot %zu names curve %d of %lld", slot, muscle->m_IndexArray[slot],
                                       static_cast<long long>(curves));
    }
    if (problem.empty())
        return muscle;
    // This gives up the partly read record; the message can still be built because problem holds
    // its own text.
    allocator.Reset();
    const std::string message = FormatString("The muscle clip of '%s' is damaged and was dropped: %s", name.c_str(),
                                             problem.c_str());
    ErrorString(message);
    if (error)
        *error = message;
    return nullptr;
}

// The muscle clip is not const because the transfer may add records to it. The allocator is not
// reset here, so what it already holds stays valid.
std::vector<uint8_t> WriteClipMuscleConstant(ClipMuscleConstant& muscle, memory::ChainedAllocator& allocator)
{
    MemoryStreamBytes bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(sink);
        transfer.m_UserData = static_cast<memory::Allocator*>(&allocator);
        muscle.TransferWrite(transfer);
        // The writer is finished, and the block closes transfer and sink, before the bytes are
        // copied out.
        transfer.GetWriter().Finish();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void BuildClipMuscleConstantTypeTree(TypeTreeNode& root)
{
    // The tree describes fields rather than values, so a default record on the stack is enough and
    // no allocator is passed.
    ClipMuscleConstant temporary;
    TypeTreeBuildTransfer transfer(0, root, nullptr, 0);
    transfer.Transfer(temporary, "Base");
}
} // namespace Kelvo
