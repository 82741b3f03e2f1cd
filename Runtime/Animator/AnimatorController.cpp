/*
 * Loads, saves and owns a controller constant together with its clip references and id-to-name
 * table, and builds from them the animation set that animators bind to. One templated transfer
 * serves reading, writing, id remapping and type trees, so the field order is the same in each. A
 * read drops the old set and constant, fills a new constant inside the controller's own allocator
 * and keeps it only if it validates. The set is a cache: it is built after load or on first
 * request, and dropped when a clip reports a change, after which users are notified.
 */
#include "Runtime/Animator/AnimatorController.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
template <class TransferFunction>
void TransferControllerClips(std::vector<int>& clips, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        // A type tree describes the layout once, so one dummy count and one dummy entry stand for
        // the whole array. The shape must match the binary branch below: a 32-bit count, then the
        // references.
        int32_t count = 0;
        int32_t entry = 0;
        transfer.BeginField("m_AnimationClips", "vector", &clips, 0);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        transfer.BeginField("data", "PPtr<AnimationClip>", &entry, 0);
        TransferPPtrInstanceId(entry, transfer);
        transfer.EndField();
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsRemap)
    {
        // Remapping works on the ids already in memory; the length of the list does not change.
        for (int& id : clips)
            TransferPPtrInstanceId(id, transfer);
    }
    else
    {
        int32_t count = static_cast<int32_t>(clips.size());
        transfer.TransferBasicData(count);
        if constexpr (TransferFunction::kIsReading)
        {
            // Each reference takes a file and a path id.
            if (!transfer.CheckStoredCount(count, 8))
            {
                // A refused count becomes zero, so the list is never sized from it. The mark makes
                // VirtualRead give up the constant afterwards.
                transfer.GetReader().MarkOutOfRange();
                count = 0;
            }
            clips.assign(static_cast<size_t>(count), 0);
        }
        for (int& id : clips)
            TransferPPtrInstanceId(id, transfer);
    }
}

void RegisterAnimatorControllerRecord()
{
    // The base class record has to exist before the derived one names it as its parent.
    if (FindClassRecord(RuntimeAnimatorController::kClassId) == nullptr)
        EnsureClassRegistered(RuntimeAnimatorController::kClassId);
    RegisterClass(AnimatorController::kClassId, RuntimeAnimatorController::kClassId,
                  AnimatorController::GetClassStringStatic(), sizeof(AnimatorController),
                  &ProduceObjectOf<AnimatorController>, false);
}

void OnControllerMotionModified(void* receiver, int, MessageData&)
{
    AnimatorController* controller = static_cast<AnimatorController*>(receiver);
    // The set holds the clips' muscle clips and reference tables, which the change may free.
    controller->ClearAnimationSet();
    // Sent after the set is cleared, so a user that asks for the set again gets a newly built one,
    // not the stale one.
    controller->NotifyUsers(kDidModifyAnimatorController);
}

void CleanupAnimatorControllerClass() {}
} // namespace

AnimatorController::AnimatorController(MemoryLabel label, int mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(Kelvo::memory::ChainedAllocator::kDefaultBlockSize)
{
}

AnimatorController::~AnimatorController()
{
    // Users drop their references while the constant still exists.
    NotifyUsers(kDidModifyAnimatorController);
    // The set was built from the constant, so it is freed before the allocator that holds the
    // constant is reset.
    ClearAnimationSet();
    m_TOS.clear();
    m_Controller = nullptr;
    m_Allocator.Reset();
    m_AnimationClips.clear();
}

void AnimatorController::InitializeClass()
{
    RegisterMessageHandler(kClassId, kDidModifyMotion, &OnControllerMotionModified, 0);
}

std::string AnimatorController::StringFromID(uint32_t id) const
{
    // An unknown id gives an empty string, not an error.
    const auto found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : std::string();
}

void AnimatorController::EnsureConstant(size_t reserve)
{
    // An existing constant is kept as it is, which is why VirtualRead nulls the pointer before it
    // transfers.
    if (m_Controller != nullptr)
        return;
    m_Allocator.Reserve(std::max<size_t>(1, reserve));
    // When allocation fails m_Controller stays null, and callers have to test for that.
    void* storage = m_Allocator.Allocate(sizeof(Kelvo::ControllerConstant), alignof(Kelvo::ControllerConstant));
    if (storage == nullptr)
        return;
    memset(storage, 0, sizeof(Kelvo::ControllerConstant));
    m_Controller = new (storage) Kelvo::ControllerConstant();
}

template <class TransferFunction>
void AnimatorController::TransferController(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (TransferFunction::kIsTypeTree)
    {
        Kelvo::ControllerConstant temporary;
        transfer.Transfer(temporary, "m_Controller");
    }
    else if constexpr (!TransferFunction::kIsRemap)
    {
        // With 100 bytes left the cap is 100 * 8 + 256 = 1056: a stored size of 500 reserves 500,
        // a stored size of 1000000 reserves 1056.
        if constexpr (TransferFunction::kIsReading)
            // Records take a few times their stream bytes; a larger stored size is not trusted.
            EnsureConstant(std::min<size_t>(m_ControllerSize, transfer.GetReader().BytesLeft() * 8 + 256));
        else
            EnsureConstant(m_ControllerSize);
        // Reads allocate through this wrapper, which counts mismatches; any mismatch marks the
        // reader out of range once the constant is read.
        Kelvo::memory::CheckedReadAllocator checked(m_Allocator);
        if constexpr (TransferFunction::kIsReading)
            transfer.m_UserData = static_cast<Kelvo::memory::Allocator*>(&checked);
        else
            transfer.m_UserData = static_cast<Kelvo::memory::Allocator*>(&m_Allocator);
        if (m_Controller != nullptr)
            transfer.Transfer(*m_Controller, "m_Controller");
        // The wrapper lives on this stack frame, so the pointer to it must not outlive the block.
        transfer.m_UserData = nullptr;
        if constexpr (TransferFunction::kIsReading)
            if (checked.m_CountMismatches != 0)
                transfer.GetReader().MarkOutOfRange();
    }
    // The name table holds no object references, so a remap pass skips it.
    if constexpr (!TransferFunction::kIsRemap)
        TransferTOS(m_TOS, transfer);
    TransferControllerClips(m_AnimationClips, transfer);
    if constexpr (!TransferFunction::kIsRemap)
        transfer.Align();
}

void AnimatorController::VirtualWrite(BinaryWriteTransfer& transfer) { TransferController(transfer); }

void AnimatorController::VirtualRead(BinaryReadTransfer& transfer)
{
    // A fresh read: the old constant goes with its storage, and the set built from it.
    ClearAnimationSet();
    m_Controller = nullptr;
    m_Allocator.Reset();
    TransferController(transfer);
    std::string problem;
    // The order matters: validation dereferences the constant, so it comes last, and it needs the
    // clip count that the transfer has just read.
    if (transfer.GetReader().IsOutOfRange())
        problem = "the stored data ends inside it or holds counts it cannot hold";
    else if (m_Controller == nullptr)
        problem = "there is no room for its constant";
    else
        problem = Kelvo::ValidateControllerConstant(*m_Controller, static_cast<uint32_t>(m_AnimationClips.size()));
    if (problem.empty())
        return;
    // Without a constant the controller gives its animators nothing to play.
    ErrorStringObject(FormatString("AnimatorController '%s' has no constant: %s.", GetName(), problem.c_str()),
                      GetInstanceID());
    // With a null constant GetAnimationSetBindings returns null, since the set was already cleared
    // at the start of the read.
    m_Controller = nullptr;
    m_Allocator.Reset();
    // The refused size sizes nothing later: a write reserves the size of the constant it has.
    m_ControllerSize = 0;
}

void AnimatorController::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { TransferController(transfer); }

void AnimatorController::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassNameOfInstance(), this, 0);
    transfer.SetVersion(kVersion);
    TransferController(transfer);
    transfer.EndField();
}

void AnimatorController::OnAfterLoad(int mode)
{
    RuntimeAnimatorController::OnAfterLoad(mode);
    // GetAnimationSetBindings may have built the set already; building again would overwrite the
    // only pointer to it.
    if (m_AnimationSet != nullptr || m_Controller == nullptr)
        return;
    RegisterClipDependencies();
    m_AnimationSet = Kelvo::AnimationSetBindings::Build(m_Controller, GetAnimationClips(), m_SetAllocator);
}

// The controller keeps ownership of the returned set. The pointer is good only until the next
// ClearAnimationSet, which a clip change, a new read or destruction triggers.
const Kelvo::AnimationSetBindings* AnimatorController::GetAnimationSetBindings() const
{
    if (m_AnimationSet == nullptr && m_Controller != nullptr)
    {
        // The set points into its clips: the controller hears of their changes from now on.
        const_cast<AnimatorController*>(this)->RegisterClipDependencies();
        m_AnimationSet = Kelvo::AnimationSetBindings::Build(m_Controller, m_AnimationClips, m_SetAllocator);
    }
    return m_AnimationSet;
}

void AnimatorController::ClearAnimationSet() const
{
    // Also reached when no set was ever built, so Free is then handed null. Nulling the pointer
    // afterwards lets the next request rebuild the set.
    Kelvo::AnimationSetBindings::Free(m_AnimationSet, m_SetAllocator);
    m_AnimationSet = nullptr;
}

void RegisterAnimatorControllerClass()
{
    AddClassRegistration(AnimatorController::kClassId, &RegisterAnimatorControllerRecord,
                         &AnimatorController::InitializeClass, nullptr, &CleanupAnimatorControllerClass);
}
