/*
 * Presents a base controller with some of its clips exchanged: the constant and the strings come
 * from the base, while the clip list and the animation set are made here. Requests for them go
 * through ResolveBase, which refuses a chain of overrides that loops. The animation set is built
 * on first request and dropped when the base, a clip or the stored data changes, and a change
 * notice is then passed on to this controller's own users. Notices from the base arrive through
 * m_BaseNode, so LinkToBase must run after m_Controller changes.
 */
#include "Runtime/Animator/AnimatorOverrideController.h"

#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
// Longer chains of bases are taken for loops too: nothing real stacks overrides this deep.
constexpr int kMaxOverrideDepth = 64;
// Each item stores two references of a file and a path id.
constexpr size_t kStoredOverrideSize = 16;

// A type tree needs the name and type around the reference; the other transfers handle the bare
// id, so names do not reach the stored data.
template <class TransferFunction>
void TransferReferenceField(int32_t& id, const char* name, const char* typeName, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, typeName, &id, 0);
        TransferPPtrInstanceId(id, transfer);
        transfer.EndField();
    }
    else
        TransferPPtrInstanceId(id, transfer);
}

template <class TransferFunction>
void TransferOverrideItem(AnimationClipOverride& item, TransferFunction& transfer)
{
    TransferReferenceField(item.m_OriginalClip, "m_OriginalClip", "PPtr<AnimationClip>", transfer);
    TransferReferenceField(item.m_OverrideClip, "m_OverrideClip", "PPtr<AnimationClip>", transfer);
}

// The parent's class record has to exist before this class is registered under it.
void RegisterOverrideControllerRecord()
{
    if (FindClassRecord(RuntimeAnimatorController::kClassId) == nullptr)
        EnsureClassRegistered(RuntimeAnimatorController::kClassId);
    RegisterClass(AnimatorOverrideController::kClassId, RuntimeAnimatorController::kClassId,
                  AnimatorOverrideController::GetClassStringStatic(), sizeof(AnimatorOverrideController),
                  &ProduceObjectOf<AnimatorOverrideController>, false);
}

void OnOverrideSourceModified(void* receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->OnBaseOrClipModified();
}

void CleanupOverrideControllerClass() {}

// The first match wins: of two items with the same original clip, the later one has no effect.
const AnimationClipOverride* FindOverride(const std::vector<AnimationClipOverride>& items, int32_t clip)
{
    for (const AnimationClipOverride& item : items)
        if (item.m_OriginalClip == clip)
            return &item;
    return nullptr;
}
} // namespace

AnimatorOverrideController::AnimatorOverrideController(MemoryLabel label, int mode)
    : RuntimeAnimatorController(label, mode), m_SetAllocator(label), m_BaseNode(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // The set is freed while m_SetAllocator, which it was built from, still exists. Clearing the
    // node takes this object out of the base's users, so no notice reaches it once it is gone.
    ClearAnimationSetBindings();
    m_BaseNode.Clear();
    m_Clips.clear();
    m_Clips.shrink_to_fit();
}

void AnimatorOverrideController::InitializeClass()
{
    RegisterMessageHandler(kClassId, kDidModifyAnimatorController, &OnOverrideSourceModified, 0);
    RegisterMessageHandler(kClassId, kDidModifyMotion, &OnOverrideSourceModified, 0);
}

// Returns the direct base, not the end of the chain, or null when there is none or the chain is
// refused. With A based on B and B based on A, a call on A resolves B, walks on to A, meets itself
// and returns null.
RuntimeAnimatorController* AnimatorOverrideController::ResolveBase() const
{
    PPtr<RuntimeAnimatorController> base(m_Controller);
    RuntimeAnimatorController* resolved = base;
    // Follow the chain of override bases: one that comes back here would recurse forever.
    const RuntimeAnimatorController* walk = resolved;
    for (int depth = 0; walk != nullptr; ++depth)
    {
        // The depth limit also ends a loop that does not contain this object, such as A to B to C
        // and back to B, where the first test would never hold. The error appears once until
        // SetController or a read resets the flag.
        if (walk == this || depth >= kMaxOverrideDepth)
        {
            if (!m_ReportedLoop)
            {
                m_ReportedLoop = true;
                ErrorStringObject(FormatString("AnimatorOverrideController '%s' is refused: its chain of base "
                                               "controllers leads back to itself.",
                                               GetName()),
                                  GetInstanceID());
            }
            return nullptr;
        }
        // A controller that is no override has no base of its own, so the chain ends there and is
        // accepted.
        const AnimatorOverrideController* next = dynamic_cast<const AnimatorOverrideController*>(walk);
        if (next == nullptr)
            break;
        walk = PPtr<RuntimeAnimatorController>(next->m_Controller);
    }
    return resolved;
}

Kelvo::ControllerConstant* AnimatorOverrideController::GetControllerConstant() const
{
    RuntimeAnimatorController* base = ResolveBase();
    return base != nullptr ? base->GetControllerConstant() : nullptr;
}

std::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    RuntimeAnimatorController* base = ResolveBase();
    return base != nullptr ? base->StringFromID(id) : std::string();
}

// Keeps the number and order of the base's clips, since Build takes this list together with the
// base's constant. Items are matched against what the base returns: if the base is an override
// that turns clip 10 into 20, an item here must name 20 as its original, and one that names 10
// finds nothing.
std::vector<int> AnimatorOverrideController::GetAnimationClips() const
{
    RuntimeAnimatorController* base = ResolveBase();
    std::vector<int> clips = base != nullptr ? base->GetAnimationClips() : std::vector<int>();
    for (int& clip : clips)
    {
        const AnimationClipOverride* item = FindOverride(m_Clips, clip);
        if (item == nullptr)
            continue;
        // An empty or unloadable override leaves the base clip.
        PPtr<AnimationClip> replacement(item->m_OverrideClip);
        if (replacement.Get() != nullptr)
            clip = item->m_OverrideClip;
    }
    return clips;
}

// Takes the override's id as stored, without the loading test of GetAnimationClips.
std::vector<int> AnimatorOverrideController::GetClipsToRegister() const
{
    RuntimeAnimatorController* base = ResolveBase();
    std::vector<int> clips = base != nullptr ? base->GetAnimationClips() : std::vector<int>();
    for (int& clip : clips)
        if (const AnimationClipOverride* item = FindOverride(m_Clips, clip))
            clip = item->m_OverrideClip;
    return clips;
}

// A failed build leaves null, so the next request tries again and picks up a base that has become
// available meanwhile.
const Kelvo::AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings() const
{
    if (m_AnimationSet == nullptr)
        BuildAnimationSetBindings();
    return m_AnimationSet;
}

void AnimatorOverrideController::BuildAnimationSetBindings() const
{
    ClearAnimationSetBindings();
    RuntimeAnimatorController* base = ResolveBase();
    Kelvo::ControllerConstant* constant = base != nullptr ? base->GetControllerConstant() : nullptr;
    // m_Clips stays: emptying it would lose the user's overrides for good when the base is unloaded a while.
    if (constant == nullptr)
        return;
    const_cast<AnimatorOverrideController*>(this)->RegisterClipDependencies();
    m_AnimationSet = Kelvo::AnimationSetBindings::Build(constant, GetAnimationClips(), m_SetAllocator);
}

void AnimatorOverrideController::ClearAnimationSetBindings() const
{
    Kelvo::AnimationSetBindings::Free(m_AnimationSet, m_SetAllocator);
    m_AnimationSet = nullptr;
}

void AnimatorOverrideController::OnBaseOrClipModified()
{
    // Dropped before the guard, so that a notice arriving while users are being told still removes
    // a set that one of them has just had rebuilt.
    ClearAnimationSetBindings();
    // Overrides that use each other (a refused loop) would pass the notice round for ever.
    if (m_Notifying)
        return;
    m_Notifying = true;
    NotifyUsers(kDidModifyAnimatorController);
    m_Notifying = false;
}

void AnimatorOverrideController::LinkToBase()
{
    // Unlinked also when the base no longer resolves: the old base's notices are not ours.
    m_BaseNode.Clear();
    // A refused chain gives null here as well, so a controller in a loop stays unlinked.
    if (RuntimeAnimatorController* base = ResolveBase())
        base->GetUsers().AddUser(m_BaseNode);
}

// m_Controller must be set before LinkToBase, which resolves it. Clearing the flag lets a loop
// through the new base be reported again.
void AnimatorOverrideController::SetController(int32_t instanceID)
{
    ClearAnimationSetBindings();
    m_Controller = instanceID;
    m_ReportedLoop = false;
    LinkToBase();
}

void AnimatorOverrideController::OnAfterLoad(int mode)
{
    RuntimeAnimatorController::OnAfterLoad(mode);
    LinkToBase();
    // A set built before the load describes the old items: dropped along with the notice.
    OnBaseOrClipModified();
}

template <class TransferFunction>
void AnimatorOverrideController::TransferOverride(TransferFunction& transfer)
{
    // Reading, writing and the type tree share this one sequence, so the order of the fields here
    // is the stored layout and must stay the same for all of them.
    NamedObject::Transfer(transfer);
    TransferReferenceField(m_Controller, "m_Controller", "PPtr<RuntimeAnimatorController>", transfer);
    if constexpr (TransferFunction::kIsTypeTree)
    {
        // One blank item describes the element type; the controller's own items are not visited.
        int32_t count = 0;
        AnimationClipOverride item;
        transfer.BeginField("m_Clips", "vector", &m_Clips, 0);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        transfer.BeginField("data", "AnimationClipOverride", &item, 0);
        TransferOverrideItem(item, transfer);
        transfer.EndField();
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsRemap)
    {
        // Remapping changes the ids in place and handles no count, as the number of items stays
        // the same.
        for (AnimationClipOverride& item : m_Clips)
            TransferOverrideItem(item, transfer);
    }
    else
    {
        int32_t count = static_cast<int32_t>(m_Clips.size());
        transfer.TransferBasicData(count);
        if constexpr (TransferFunction::kIsReading)
        {
            // The count is tested before storage is reserved. A refused one becomes 0 and marks
            // the reader, which makes VirtualRead report the error.
            if (!transfer.CheckStoredCount(count, kStoredOverrideSize))
            {
                transfer.GetReader().MarkOutOfRange();
                count = 0;
            }
            // Storage grows to exactly the count and is kept when the count shrinks.
            if (static_cast<size_t>(count) > m_Clips.capacity())
                m_Clips.reserve(static_cast<size_t>(count));
            m_Clips.resize(static_cast<size_t>(count));
        }
        for (AnimationClipOverride& item : m_Clips)
            TransferOverrideItem(item, transfer);
    }
    if constexpr (!TransferFunction::kIsRemap)
        transfer.Align();
}

void AnimatorOverrideController::VirtualWrite(BinaryWriteTransfer& transfer) { TransferOverride(transfer); }

void AnimatorOverrideController::VirtualRead(BinaryReadTransfer& transfer)
{
    // The set was built from the items about to be overwritten. The base is not linked here but in
    // OnAfterLoad.
    ClearAnimationSetBindings();
    TransferOverride(transfer);
    m_ReportedLoop = false;
    if (transfer.GetReader().IsOutOfRange())
        ErrorStringObject(FormatString("AnimatorOverrideController '%s': the stored data ends inside it or holds "
                                       "counts it cannot hold.",
                                       GetName()),
                          GetInstanceID());
}

void AnimatorOverrideController::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { TransferOverride(transfer); }

void AnimatorOverrideController::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassNameOfInstance(), this, 0);
    transfer.SetVersion(kVersion);
    TransferOverride(transfer);
    transfer.EndField();
}

void RegisterAnimatorOverrideControllerClass()
{
    AddClassRegistration(AnimatorOverrideController::kClassId, &RegisterOverrideControllerRecord,
                         &AnimatorOverrideController::InitializeClass, nullptr, &CleanupOverrideControllerClass);
}
