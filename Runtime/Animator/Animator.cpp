/*
 * Animates one game object: binding turns an avatar, a controller and a transform hierarchy into a
 * set of runtime memory, workspaces and outputs, and the job methods evaluate into that set. The
 * scene steps then move the root, send messages and fire events. Almost everything shares
 * m_Bindings, which ClearBindings empties when an asset changes and IsBound builds again on
 * demand, so steps that call out to messages or events check the binding again afterwards.
 * SampleClip works on a second set with its own arena and leaves m_Bindings alone. While no
 * controller is bound, a plain list of named states with lengths only keeps track of play time.
 */
#include "Runtime/Animator/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/KelvoAnimation.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/AvatarStages.h"
#include "Runtime/Animator/Kelvo/StateMachine.h"
#include "Runtime/Animator/Kelvo/ClipSampling.h"
#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "Runtime/Animator/Kelvo/ControllerEvaluation.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Camera/Renderer.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Animator)

namespace
{
// Length that AddState puts in place of a zero, negative, infinite or NaN one. Update divides by
// the stored length, so it has to stay positive and finite.
constexpr float kShortestState = 1.0f / 30.0f;
constexpr int kRendererEventVisible = 0;
constexpr int kRendererEventInvisible = 1;
constexpr int kRendererEventDestroyed = 2;
// Sent by ClearBindings before anything is destroyed, so a listener still finds the old bindings
// in place.
constexpr int kAnimatorEventBindingsCleared = 3;

// GetCurrentStateName returns a reference, so its answer for "no state" has to be a string that
// outlives the call.
const std::string& NoState()
{
    static const std::string none;
    return none;
}

// Indexed by the low byte of the running CRC. Filled when the class is initialized, or by the
// first hash of a non-empty name if that comes earlier.
uint32_t g_CRC32Table[256];
bool g_CRC32TableBuilt = false;

// Mirrors the low `bits` bits of the value and drops the ones above: with 8 bits, 1 becomes 0x80
// and 6 (00000110) becomes 0x60.
uint32_t ReverseBits(uint32_t value, int bits)
{
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i)
        out |= ((value >> i) & 1u) << (bits - 1 - i);
    return out;
}

// Only the controllers derived from it are made.
Object* ProduceNoController(MemoryLabel, int) { return nullptr; }

void RegisterControllerRecord()
{
    // The parent comes first, so that its record is there when the derived class names it.
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(RuntimeAnimatorController::kClassId, NamedObject::kClassId,
                  RuntimeAnimatorController::GetClassStringStatic(), sizeof(RuntimeAnimatorController),
                  &ProduceNoController, true);
}

void RegisterAnimatorRecord()
{
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Animator::kClassId, Behaviour::kClassId, Animator::GetClassStringStatic(), sizeof(Animator),
                  &ProduceObjectOf<Animator>, false);
}

// The cast from void* goes through Object*, so the receiver has to have been stored as an Object*.
// An object of another class gives null, which the handlers below treat as nothing to do.
Animator* AnimatorOf(void* receiver) { return dynamic_cast<Animator*>(static_cast<Object*>(receiver)); }

void OnAnimatorTransformChanged(void* receiver, int, MessageData& data)
{
    if (Animator* animator = AnimatorOf(receiver))
        animator->OnTransformChanged(data.data.intValue);
}

// Shared by the messages for a changed controller, motion and avatar. The bindings point into
// those assets, so they are dropped at once; the next IsBound call builds new ones from the
// current data.
void OnAnimatorAssetChanged(void* receiver, int, MessageData&)
{
    if (Animator* animator = AnimatorOf(receiver))
        animator->ClearBindings();
}

// A new renderer can change what culling watches, so the renderers are collected again. Other
// component types are ignored.
void OnAnimatorDidAddComponent(void* receiver, int, MessageData& data)
{
    Animator* animator = AnimatorOf(receiver);
    Object* added = static_cast<Object*>(data.data.pointer);
    if (animator != nullptr && dynamic_cast<Renderer*>(added) != nullptr)
        animator->InitVisibilityCulling();
}

// ReleaseRenderers unregisters with this same function and user data, so both have to match what
// CollectRenderers passed. The user data was stored as an Animator*, not as an Object*, which is
// why it is cast back directly here and not through AnimatorOf.
void OnAnimatorRendererEvent(void* userData, Object* object, int event)
{
    static_cast<Animator*>(userData)->OnRendererEvent(static_cast<Renderer*>(object), event);
}

// The fourth component is filler: 0 for a position, 1 for a scale. Only for a rotation does it
// carry data.
Kelvo::float4 PositionOf(const Vector3f& p) { return Kelvo::float4{p.x, p.y, p.z, 0.0f}; }
Kelvo::float4 RotationOf(const Quaternionf& q) { return Kelvo::float4{q.x, q.y, q.z, q.w}; }
Kelvo::float4 ScaleOf(const Vector3f& s) { return Kelvo::float4{s.x, s.y, s.z, 1.0f}; }

Quaternionf QuaternionOf(const Kelvo::float4& q)
{
    Quaternionf out;
    out.x = q.x;
    out.y = q.y;
    out.z = q.z;
    out.w = q.w;
    return out;
}

// The record a body takes root motion through: what physics reads of it.
struct BuiltinRootMotion
{
    // World-space movement of this evaluation, as EvaluateJob computed it.
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight;
    // Starts false. A receiver that sets it has taken the motion over, and ApplyBuiltinRootMotion
    // then leaves the transform alone.
    bool handled;
};
} // namespace

// Builds the table of the reflected CRC-32 from the unreflected polynomial: each byte is run
// through eight left shifts, then both its index and its result are mirrored. For i = 128 the
// shifts end at 0x690CE0EE; mirrored, that is 0x77073096, stored at index 1.
void KelvoBuildCRC32Table()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        g_CRC32Table[ReverseBits(i, 8)] = ReverseBits(crc, 32);
    }
    g_CRC32TableBuilt = true;
}

// Standard CRC-32 of the bytes up to the terminating zero; "123456789" gives 0xCBF43926. States
// and clips are looked up by this number. Null and the empty string both give 0, which Play(layer,
// hash, time) takes as no particular state when it has to choose a layer.
uint32_t AnimatorNameHash(const char* name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    if (!g_CRC32TableBuilt)
        KelvoBuildCRC32Table();
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        crc = g_CRC32Table[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, int mode)
    : NamedObject(label, mode), m_Users(this), m_ClipDependencies(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Only users still linked hear it; then every link is removed on both sides.
    NotifyUsers(kDidModifyAnimatorController);
    ClearClipDependencies();
    m_Users.Clear();
}

void RuntimeAnimatorController::ClearClipDependencies() { m_ClipDependencies.Clear(); }

void RuntimeAnimatorController::RegisterClipDependencies()
{
    // The old links go first, so that registering again does not link a clip twice.
    ClearClipDependencies();
    const std::vector<int> clips = GetClipsToRegister();
    m_ClipDependencies.Reserve(static_cast<int>(clips.size()));
    for (const int id : clips)
    {
        // Assigning the pointer below resolves the ID. One that yields no motion is skipped, so
        // the reserved count is an upper limit.
        PPtr<Motion> clip;
        clip.SetInstanceID(id);
        if (Motion* resolved = clip)
            resolved->AddObjectUser(m_ClipDependencies);
    }
}

namespace
{
// Declared early because the destructor below needs it; the definition follows the functions that
// build a set.
void DestroyBindingSet(AnimatorBindingSet& b, Kelvo::memory::Allocator& allocator);
} // namespace

Animator::Animator(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_Allocator(Kelvo::memory::kAnimationLabel), m_SampleAllocator(kSampleBlockSize),
      m_AvatarUser(this), m_ControllerUser(this), m_Playback(label)
{
}

Animator::~Animator()
{
    m_ControllerUser.Clear();
    m_AvatarUser.Clear();
    // A raw delete skips the deactivation: dangling pointers in the manager and renderers, leaked records.
    RemoveFromManager();
    ReleaseRenderers();
    // Both sets are taken apart here in the body, while the allocator members that their memory
    // came from still exist.
    DestroyBindingSet(m_Bindings, m_Allocator);
    ResetSampleBindings();
}

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in a binary stream, base class first, so
    // moving a line changes the stored layout.
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    // The bool before it takes a single byte, so the stream is padded here before the next field.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
}

void Animator::SetDefaultValues()
{
    m_CullingMode = kCullAlwaysAnimate;
    m_ApplyRootMotion = true;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

// Loading can change m_UpdateMode while the animator is already listed. Normal and unscaled time
// share one list, physics has the other. An animator in the list that no longer fits leaves it
// here, and UpdateManagerMembership at the end enters it again. For example, one with a normal
// list index that loads kUpdateAnimatePhysics is removed first and then added under the new mode.
void Animator::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    const bool normal = m_UpdateMode == kUpdateNormal || m_UpdateMode == kUpdateUnscaledTime;
    const bool matches = (normal && m_NormalListIndex != -1) || (m_UpdateMode == kUpdateAnimatePhysics && m_FixedListIndex != -1);
    if (!matches)
        RemoveFromManager();
    BindController();
    InitVisibilityCulling();
    UpdateManagerMembership();
}

// Renderers are remembered by instance ID, not by pointer, because one may have been destroyed
// since it was written to; the lookup then gives null and it is skipped. ClearBindings does not
// touch this list, so renderers written under an earlier controller have their property block
// cleared here as well.
void Animator::Deactivate(int operation)
{
    Behaviour::Deactivate(operation);
    // The property overrides the controller wrote leave with it.
    for (int32_t id : m_MaterialPropertyTargets)
        if (Renderer* renderer = dynamic_cast<Renderer*>(FindObjectByInstanceId(id)))
            renderer->ClearPropertyBlock();
    m_MaterialPropertyTargets.clear();
    m_MaterialPropertyTargets.shrink_to_fit();
    ClearBindings();
    ReleaseRenderers();
}

void Animator::AddToManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->RemoveAnimator(*this);
}

// Makes the listing agree with the current state and does nothing when it already does, so it can
// be called after any change. A controller counts as soon as its ID is not zero, whether or not it
// resolves. An index of -1 means not in that list.
void Animator::UpdateManagerMembership()
{
    const bool wanted = m_Controller.GetInstanceID() != 0 && IsAddedToManager();
    const bool listed = m_NormalListIndex != -1 || m_FixedListIndex != -1;
    if (wanted && !listed)
        AddToManager();
    else if (listed && !wanted)
        RemoveFromManager();
}

// The bindings are only dropped here. The next call to IsBound builds them for the new avatar.
void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = avatar;
    ClearBindings();
}

Avatar* Animator::GetAvatar() const { return m_Avatar; }

// The membership depends on whether a controller is assigned, so it is updated after the
// assignment.
void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    m_Controller = controller;
    ClearBindings();
    UpdateManagerMembership();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const { return m_Controller; }

bool Animator::IsHuman() const
{
    const Avatar* avatar = m_Avatar;
    return avatar != nullptr && avatar->IsHuman();
}

void Animator::SetCullingMode(int mode)
{
    m_CullingMode = mode;
    InitVisibilityCulling();
}

// Leaves its list while the old mode is still set and joins again under the new one, because the
// mode decides which list is right. An animator that was not listed only stores the mode.
void Animator::SetUpdateMode(int mode)
{
    if (mode == m_UpdateMode)
        return;
    const bool listed = m_NormalListIndex != -1 || m_FixedListIndex != -1;
    RemoveFromManager();
    m_UpdateMode = mode;
    if (listed)
        AddToManager();
}

Transform* Animator::GetOwnTransform() const
{
    GameObject* gameObject = const_cast<Animator*>(this)->GetGameObject();
    return gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

// Finds the transform the bindings hang on: the one matching the root of the avatar's skeleton, or
// the game object's own when there is no avatar or no match. That fallback is cached like a real
// match, so a later change of the hierarchy does not show until ClearBindings resets m_AvatarRoot.
// Null only when there is no transform at all.
Transform* Animator::GetAnimatorRoot() const
{
    GameObject* gameObject = const_cast<Animator*>(this)->GetGameObject();
    Component* ownComponent = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (ownComponent == nullptr)
        return nullptr;
    // The search walks the hierarchy; its answer is kept until the bindings are dropped. The
    // usual answer, the game object's own transform, is known without a lookup by identifier.
    const int32_t cachedId = m_AvatarRoot.GetInstanceID();
    // The ID is only ever taken from a Transform, so a component with the same ID can be cast
    // without a check.
    if (cachedId != 0 && cachedId == ownComponent->GetInstanceID())
        return static_cast<Transform*>(ownComponent);
    // If the cached transform is gone, the reference resolves to null and the search below runs
    // again.
    if (Transform* cached = m_AvatarRoot)
        return cached;
    Transform* own = dynamic_cast<Transform*>(ownComponent);
    if (own == nullptr)
        return nullptr;
    Avatar* avatar = m_Avatar;
    const Kelvo::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    Transform* root = nullptr;
    if (constant != nullptr && !constant->m_AvatarSkeleton.IsNull())
        root = FindAvatarRootTransform(*constant->m_AvatarSkeleton, constant->m_SkeletonNameIDArray.m_Data.Get(),
                                       constant->m_SkeletonNameIDArray.m_Count, *own, m_HasTransformHierarchy);
    if (root == nullptr)
        root = own;
    m_AvatarRoot = PPtr<Transform>(root->GetInstanceID());
    return root;
}

// Bound means that the controller memory exists, which CreateControllerRuntime makes only after
// its checks have passed. An avatar without a usable controller has avatar memory but does not
// count as bound. This form has no side effects and suits code that must not start a binding.
bool Animator::IsBoundNoBind() const
{
    return m_Bindings.avatarMemory != nullptr && !m_Bindings.avatarMemory->m_ControllerMemory.IsNull();
}

// Tries to bind when needed, so a call can replace the avatar runtime, fire the bindings-cleared
// event and load data. Without a usable controller each call makes a new attempt and still returns
// false.
bool Animator::IsBound()
{
    if (!IsBoundNoBind())
        BindController();
    return IsBoundNoBind();
}

// Builds the avatar part first and the controller part on top of it. Each early return leaves a
// smaller but consistent set: an inactive object keeps what it had, a missing controller leaves
// the avatar runtime alone, which is enough for GetAvatarConstant.
void Animator::BindController()
{
    GameObject* gameObject = const_cast<Animator*>(this)->GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ClearBindings();
    const Kelvo::AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = m_Avatar)
    {
        avatarConstant = avatar->GetAvatarConstant();
        // Through this link a change to the avatar reaches OnAnimatorAssetChanged, which drops the
        // bindings that point into its constant.
        avatar->GetUsers().AddUser(m_AvatarUser);
    }
    CreateAvatarRuntime(avatarConstant, m_Bindings, m_Allocator);
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr)
        return;
    // Linked before the data is checked, so a controller that has none yet can still announce a
    // change later.
    controller->GetUsers().AddUser(m_ControllerUser);
    m_BoundController = controller;
    const Kelvo::ControllerConstant* constant = controller->GetControllerConstant();
    const Kelvo::AnimationSetBindings* set = controller->GetAnimationSetBindings();
    if (constant == nullptr || set == nullptr || set->m_ClipSet == nullptr)
        return;
    CreateControllerRuntime(constant, set, m_Bindings, m_Allocator);
    CollectMaterialPropertyTargets();
}

// Lists the renderers whose material properties are animated, for Deactivate to reset. Curves on
// renderers A, A, B, A add A and B: the second A is caught by `previous`, the last one by the
// search. `previous` only saves searches; the result would be the same without it.
void Animator::CollectMaterialPropertyTargets()
{
    const Kelvo::AnimatorGenericBindings* bindings = m_Bindings.genericBindings;
    if (bindings == nullptr)
        return;
    // Curves of one renderer follow each other; a renderer kept from an earlier binding (its
    // properties were written then) is not listed twice.
    const Object* previous = nullptr;
    for (uint64_t i = 0; i < bindings->m_FloatCount; ++i)
    {
        const BoundCurve& curve = bindings->m_FloatCurves[i];
        if (curve.targetType != kBindRendererMaterialProperty || curve.targetObject == nullptr ||
            curve.targetObject == previous)
            continue;
        previous = curve.targetObject;
        const int32_t id = previous->GetInstanceID();
        if (std::find(m_MaterialPropertyTargets.begin(), m_MaterialPropertyTargets.end(), id) ==
            m_MaterialPropertyTargets.end())
            m_MaterialPropertyTargets.push_back(id);
    }
}

// Fills the avatar half of a binding set, either the animator's own or the one for sampling, with
// memory from the given allocator. It has to run before CreateControllerRuntime, which puts its
// objects into the ones made here.
void Animator::CreateAvatarRuntime(const Kelvo::AvatarConstant* avatarConstant, AnimatorBindingSet& b,
                                   Kelvo::memory::Allocator& allocator)
{
    using namespace Kelvo;
    // Without an avatar an empty constant stands in, so the later steps need no separate path. The
    // set owns that one and frees it. A constant that belongs to an avatar is only borrowed, and
    // the const_cast below merely lets both share one field.
    if (avatarConstant == nullptr)
    {
        b.avatarConstant =
            CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform::Identity(), allocator);
        b.ownsAvatarConstant = true;
    }
    else
        b.avatarConstant = const_cast<AvatarConstant*>(avatarConstant);
    b.avatarMemory = CreateAvatarMemory(*b.avatarConstant, allocator);
    b.avatarInput = CreateAvatarInput(allocator);
    b.avatarWorkspace = CreateAvatarWorkspace(*b.avatarConstant, allocator);
    b.avatarOutput = CreateAvatarOutput(*b.avatarConstant, m_HasTransformHierarchy, allocator);
    Transform* root = GetAnimatorRoot();
    if (root != nullptr)
    {
        b.avatarBindings = m_HasTransformHierarchy
                               ? AvatarBindings::CreateSkeletonTransforms(*root, b.avatarConstant, allocator)
                               : AvatarBindings::CreateWithRenderers(*root, b.avatarConstant, allocator);
    }
    // Takes the starting pose from the scene, so the first evaluation begins where the object
    // stands. OnTransformChanged keeps it current afterwards.
    if (Transform* own = GetOwnTransform())
    {
        b.avatarMemory->m_AvatarX.t = PositionOf(own->GetPosition());
        b.avatarMemory->m_AvatarX.q = RotationOf(own->GetRotation());
        b.avatarMemory->m_AvatarX.s = ScaleOf(own->GetWorldScaleLossy());
    }
}

// Adds the controller half to a set that CreateAvatarRuntime has filled; the avatar memory,
// workspace, input and output are used here without checks. When it returns early there is no
// controller memory, so the set does not count as bound.
void Animator::CreateControllerRuntime(const Kelvo::ControllerConstant* controller, const Kelvo::AnimationSetBindings* set,
                                       AnimatorBindingSet& b, Kelvo::memory::Allocator& allocator)
{
    using namespace Kelvo;
    Transform* root = GetAnimatorRoot();
    if (root == nullptr)
        return;
    b.genericBindings =
        m_HasTransformHierarchy
            ? AnimatorGenericBindings::Create(*set, *root, b.avatarConstant, controller,
                                              m_AllowConstantClipSamplingOptimization, allocator)
            : AnimatorGenericBindings::CreateForSkeleton(*set, *root, b.avatarConstant, controller,
                                                         m_AllowConstantClipSamplingOptimization, allocator);
    if (b.genericBindings == nullptr || b.genericBindings->m_BindingConstant == nullptr)
        return;
    b.controllerConstant = controller;
    b.animationSet = set;
    // The controller memory, the workspace and the output values are all made from this one
    // layout, the one of the bindings just created, so an index into one of them fits the others.
    const ValueArrayConstant& values = *b.genericBindings->m_BindingConstant->m_ValueConstant;
    b.avatarMemory->m_ControllerMemory.Set(
        CreateControllerMemory(*controller, *b.avatarConstant, *set->m_ClipSet, values, allocator));
    // The flag selects the size of the sampling memory: the stored curve count when all constant
    // curves were dropped, all curves otherwise.
    b.clipMemory =
        AnimationSetBindings::CreateClipMemory(*set->m_ClipSet, b.genericBindings->m_AllConstantsDropped, allocator);
    b.avatarWorkspace->m_ControllerWorkspace =
        CreateControllerWorkspace(*controller, *b.avatarConstant, *set->m_ClipSet, values, allocator);
    b.avatarOutput->m_Values = ValueArray::CreateDefault(values, allocator);
    // One request slot per layer; Play writes into the slot of its layer.
    if (controller->LayerCount() > 0)
        CreateGotoStateRequests(*b.avatarInput, controller->LayerCount(), allocator);
}

namespace
{
// The controller's workspace and memory hang on avatar objects, so they are destroyed before
// those. The controller constant and the animation set are not freed, because the set only borrows
// them. The avatar constant goes only when the set made it. Resetting the whole set at the end
// leaves no stale pointer, and IsBoundNoBind answers false for it from then on.
void DestroyBindingSet(AnimatorBindingSet& b, Kelvo::memory::Allocator& allocator)
{
    using namespace Kelvo;
    AnimationSetBindings::DestroyClipMemory(b.clipMemory, allocator);
    AnimatorGenericBindings::Destroy(b.genericBindings, allocator);
    AvatarBindings::Destroy(b.avatarBindings, allocator);
    if (b.avatarWorkspace != nullptr)
        DestroyControllerWorkspace(b.avatarWorkspace->m_ControllerWorkspace, allocator);
    DestroyAvatarOutput(b.avatarOutput, allocator);
    DestroyAvatarInput(b.avatarInput, allocator);
    if (b.avatarMemory != nullptr && !b.avatarMemory->m_ControllerMemory.IsNull())
        DestroyControllerMemory(b.avatarMemory->m_ControllerMemory.Get(), allocator);
    DestroyAvatarMemory(b.avatarMemory, allocator);
    DestroyAvatarWorkspace(b.avatarWorkspace, allocator);
    if (b.ownsAvatarConstant)
        DestroyAvatarConstant(b.avatarConstant, allocator);
    b = AnimatorBindingSet();
}
} // namespace

// The set lives in the arena, so it has to be taken apart before the arena is emptied. The
// temporary controller, blend tree and clip bindings that SampleClip builds are not destroyed one
// by one; their memory goes with the reset.
void Animator::ResetSampleBindings()
{
    DestroyBindingSet(m_SampleBindings, m_SampleAllocator);
    m_SampleAllocator.Reset();
}

// Drops everything derived from the avatar and the controller, including the cached root and the
// clips remembered for events, and unlinks from both assets. It does not bind again. Pointers
// taken from m_Bindings before this call must not be used after it.
void Animator::ClearBindings()
{
    InvokeEvent(kAnimatorEventBindingsCleared);
    DestroyBindingSet(m_Bindings, m_Allocator);
    ResetSampleBindings();
    m_AvatarRoot = PPtr<Transform>();
    m_BoundController = nullptr;
    m_EventClips.clear();
    m_ControllerUser.Clear();
    m_AvatarUser.Clear();
}

// Poses the object once at the given time without running a state machine. It wraps the clip in a
// controller of its own, binds that to the sampling set, evaluates the curves directly and writes
// the result to the scene. The set and its memory stay until the next sample, ClearBindings or
// destruction, and early returns leave a half-built set for the same cleanup.
bool Animator::SampleClip(AnimationClip& clip, float time)
{
    using namespace Kelvo;
    if (!clip.IsAnimatorMotion())
        return false;
    Transform* root = GetAnimatorRoot();
    if (root == nullptr)
        return false;
    ResetSampleBindings();
    memory::ChainedAllocator& arena = m_SampleAllocator;
    AnimatorBindingSet& b = m_SampleBindings;
    Avatar* avatar = m_Avatar;
    CreateAvatarRuntime(avatar != nullptr ? avatar->GetAvatarConstant() : nullptr, b, arena);

    // One state playing the clip alone, in one layer over the whole body, without parameters.
    const uint32_t id = AnimatorNameHash(clip.GetName());
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, arena);
    StateConstant* state = StateConstant::Create(nullptr, 0, true, false, &tree, 1, id, id, 1.0f, 0.0f, 0, false, arena);
    // The state's only leaf gets an ID list with one entry, the hash of the clip's name, allocated
    // in the arena like everything else here.
    auto* leafIDs = static_cast<uint32_t*>(arena.Allocate(sizeof(uint32_t), 4));
    leafIDs[0] = id;
    state->m_LeafInfoArray.Get()[0].m_IDArray.m_Count = 1;
    state->m_LeafInfoArray.Get()[0].m_IDArray.m_Data.Set(leafIDs);
    StateMachineConstant* machine = StateMachineConstant::Create(&state, 1, 0, nullptr, 0, 1, arena);
    LayerConstant* layer = CreateLayerConstant(0, 0, arena);
    layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
    ValueArrayConstant* parameters = ValueArrayConstant::CreateFromTypes(nullptr, 0, arena);
    ValueArray* defaults = ValueArray::CreateDefault(*parameters, arena);
    ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, parameters, defaults, arena);
    // Clip index 0 is the sampled clip throughout, which is why the map and the memory are read at
    // index 0 further down.
    AnimationClip* clips[1] = {&clip};
    const AnimationSetBindings* set = AnimationSetBindings::BuildFromClips(constant, clips, 1, arena);
    if (set == nullptr || set->m_ClipSet == nullptr)
        return false;
    CreateControllerRuntime(constant, set, b, arena);
    if (b.genericBindings == nullptr || b.genericBindings->m_BindingConstant == nullptr || b.clipMemory == nullptr)
        return false;

    const bool humanoid = b.avatarConstant != nullptr && IsHumanoid(*b.avatarConstant);
    const ClipMuscleConstant* muscle = clip.GetMuscleClip();
    const ClipValueMap& map = set->m_ClipSet->m_Clips[0];
    ControllerWorkspace* workspace = b.avatarWorkspace->m_ControllerWorkspace;
    // A clip without muscle data, or one that got no sampling memory, cannot be evaluated.
    if (muscle == nullptr || muscle->m_Clip.IsNull() || b.clipMemory->m_ClipCount == 0 ||
        b.clipMemory->m_Memories[0] == nullptr || b.clipMemory->m_Output == nullptr || workspace == nullptr)
    {
        // Nothing to sample: a humanoid stands in its default pose, and the curves are tried.
        if (humanoid && b.avatarOutput->m_HumanPose != nullptr && b.avatarBindings != nullptr &&
            b.avatarWorkspace->m_BodySkeletonPose != nullptr && b.avatarWorkspace->m_BodySkeletonPoseA != nullptr)
        {
            const HumanPose identity;
            Human::RetargetPose(*b.avatarConstant->m_Human, identity, nullptr, b.avatarMemory->m_AvatarX,
                                *b.avatarOutput->m_HumanPose, *b.avatarWorkspace->m_BodySkeletonPose,
                                *b.avatarWorkspace->m_BodySkeletonPoseA);
            WriteHumanSkeletonToAvatar(*b.avatarConstant, *b.avatarInput, *b.avatarOutput, *b.avatarMemory,
                                       *b.avatarWorkspace, constant);
            if (b.avatarOutput->m_SkeletonPose != nullptr)
                SkeletonBindings::WritePositions(*b.avatarBindings, *b.avatarOutput->m_SkeletonPose);
            GenericBindings::NotifyTransformsChanged(*root, *b.genericBindings, b.avatarBindings);
        }
        // False means only that no curve was sampled; the default pose may have been written all
        // the same.
        return false;
    }
    // The curves are sampled into the output that the clip memories share, and both the generic
    // values and the human pose below are read from it.
    float* curves = b.clipMemory->m_Output->m_Values;
    KelvoEvaluateClip(*muscle->m_Clip, time, *b.clipMemory->m_Memories[0], curves);
    // Cleared first, so that nothing from before this sample counts as written.
    ValueArrayMask::Fill(*workspace->m_ClipWriteMask, false);
    ClipValuesToValueArray(*b.genericBindings->m_BindingConstant->m_DefaultValues, curves, map,
                           set->m_ClipSet->m_ReferenceStride, *b.avatarOutput->m_Values, *workspace->m_ClipWriteMask);
    // Only a humanoid with both poses allocated goes through the human stages. For everything else
    // the generic values are the whole result.
    const bool posed = humanoid && b.avatarOutput->m_RootLayersPose != nullptr && b.avatarOutput->m_HumanPose != nullptr;
    if (posed)
    {
        // With a single layer there is nothing to blend, so the sampled pose serves unchanged as
        // the root layers' pose and as the final one.
        HumanPoseFromValues(*muscle, curves, *b.avatarOutput->m_RootLayersPose);
        *b.avatarOutput->m_HumanPose = *b.avatarOutput->m_RootLayersPose;
        EvaluateHumanSkeleton(*b.avatarConstant, *b.avatarInput, *b.avatarOutput, *b.avatarMemory, *b.avatarWorkspace,
                              constant);
        WriteHumanSkeletonToAvatar(*b.avatarConstant, *b.avatarInput, *b.avatarOutput, *b.avatarMemory,
                                   *b.avatarWorkspace, constant);
    }
    const ControllerMemory* controllerMemory = b.avatarMemory->m_ControllerMemory.Get();
    if (controllerMemory != nullptr && !controllerMemory->m_Values.IsNull() && !constant->m_Values.IsNull())
        KelvoCopyAnimatedParameters(*b.genericBindings->m_BindingConstant->m_ValueConstant, *b.avatarOutput->m_Values,
                                    *constant->m_Values, *controllerMemory->m_Values, set->m_ClipSet->m_ParameterMap,
                                    set->m_ClipSet->m_ParameterCount);
    // The skeleton is written first and the generic curves after it, so where both touch one
    // transform the generic curve wins.
    if (posed && b.avatarBindings != nullptr && b.avatarOutput->m_SkeletonPose != nullptr)
        SkeletonBindings::WritePositions(*b.avatarBindings, *b.avatarOutput->m_SkeletonPose);
    // WriteJob passes the root here to have its curves left out; null writes them too, because no
    // root-motion step follows a sample.
    GenericBindings::WriteTransformValues(*b.genericBindings, *b.avatarOutput->m_Values, nullptr);
    // Sent once, after both transform writes, so that listeners see the finished pose.
    GenericBindings::NotifyTransformsChanged(*root, *b.genericBindings, b.avatarBindings);
    GenericBindings::WriteFloatValues(*b.genericBindings, *b.avatarOutput->m_Values);
    GenericBindings::WritePPtrValues(*b.genericBindings, *b.avatarOutput->m_Values);
    return true;
}

// Binds only when there is no avatar memory yet, so an avatar without a controller is enough. Null
// when nothing could be bound, for example on an inactive object.
const Kelvo::AvatarConstant* Animator::GetAvatarConstant()
{
    if (m_Bindings.avatarMemory == nullptr)
        BindController();
    return m_Bindings.avatarConstant;
}

// The pose counts as usable only once m_SkeletonPoseOutputReady is set, which WriteJob does after
// it has turned the local transforms into global ones. Until then the answer is null, not a
// half-computed pose.
const Kelvo::SkeletonPose* Animator::GetSkeletonPose() const
{
    const AnimatorBindingSet& b = m_Bindings;
    if (b.avatarConstant == nullptr || b.avatarMemory == nullptr || !b.avatarMemory->m_SkeletonPoseOutputReady ||
        b.avatarOutput == nullptr)
        return nullptr;
    return b.avatarOutput->m_SkeletonPose;
}

// Copies into the avatar's root only the parts that changed: bit 1 position, bit 2 rotation, bit 8
// scale. Flags of 3 refresh position and rotation and leave the scale; other bits are ignored.
void Animator::OnTransformChanged(int flags)
{
    if (!IsBoundNoBind())
        return;
    Transform* transform = GetOwnTransform();
    if (transform == nullptr)
        return;
    Kelvo::xform& x = m_Bindings.avatarMemory->m_AvatarX;
    if (flags & 1)
        x.t = PositionOf(transform->GetPosition());
    if (flags & 2)
        x.q = RotationOf(transform->GetRotation());
    if (flags & 8)
        x.s = ScaleOf(transform->GetWorldScaleLossy());
}

// Culling.

void Animator::ReleaseRenderers()
{
    // Each renderer holds a pointer to this animator for its events, so it has to be unregistered
    // before the list forgets it.
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&OnAnimatorRendererEvent, this);
    m_Renderers.clear();
}

// Walks the hierarchy depth first and takes one renderer per game object. Listing and registering
// go together, since ReleaseRenderers unregisters exactly what is listed.
void Animator::CollectRenderers(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObject())
        if (Renderer* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId)))
        {
            m_Renderers.push_back(renderer);
            renderer->AddEvent(&OnAnimatorRendererEvent, this);
        }
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child);
}

bool Animator::AnyRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

// Starts over from the current culling mode and hierarchy; called after loading, a mode change or
// an added renderer. An inactive object keeps its state.
void Animator::InitVisibilityCulling()
{
    GameObject* gameObject = const_cast<Animator*>(this)->GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ReleaseRenderers();
    if (m_CullingMode == kCullBasedOnRenderers)
    {
        if (Transform* transform = dynamic_cast<Transform*>(gameObject->GetTransform()))
            CollectRenderers(*transform);
        // No event could ever make it visible without a renderer, so it is hidden right away. With
        // renderers m_Visible keeps its value and their events correct it.
        if (m_Renderers.empty())
            m_Visible = false;
    }
    else
        m_Visible = true;
}

// One visible renderer is enough to show the animator. When one disappears the others decide, so
// the whole list is checked.
void Animator::OnRendererEvent(Renderer* renderer, int event)
{
    switch (event)
    {
    case kRendererEventVisible: SetVisible(true); break;
    case kRendererEventInvisible: SetVisible(AnyRendererVisible()); break;
    case kRendererEventDestroyed:
        for (size_t i = 0; i < m_Renderers.size(); ++i)
            if (m_Renderers[i] == renderer)
            {
                // The order of the list does not matter, so the last entry fills the gap. The
                // destroyed renderer has to be out of the list before the visibility check, which
                // would otherwise call into it.
                m_Renderers[i] = m_Renderers.back();
                m_Renderers.pop_back();
                break;
            }
        SetVisible(AnyRendererVisible());
        break;
    default: break;
    }
}

// Stores the flag and does more only on the change from hidden to visible while the world is
// playing.
void Animator::SetVisible(bool visible)
{
    const bool was = m_Visible;
    m_Visible = visible;
    if (was || !visible || !IsWorldPlaying())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const bool listed = m_NormalListIndex != -1 || m_FixedListIndex != -1;
    // A delta of 0 means that time stands still or that there is no time manager, and an animator
    // in no list is not being updated. Neither gets an extra evaluation.
    if (dt == 0.0f || !listed || !IsBound())
        return;
    // Shows the current pose at once instead of waiting for the next frame.
    Kelvo::AvatarMemory& memory = *m_Bindings.avatarMemory;
    // Saved because the next line overwrites it; UpdateAnimators needs the value from before.
    const bool firstPass = memory.m_FirstEval;
    memory.m_FirstEval = true;
    // The stored pose is from before the animator was hidden, so GetSkeletonPose must not return
    // it until a new one is computed.
    memory.m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    UpdateAnimators(&self, 1, firstPass, true, dt, 0.0f);
}

// Parameters.

namespace
{
// `index` is the parameter's position in the controller, which m_ParameterMap uses. The entry's
// m_Index is the position in the value array of its own type. The two are not interchangeable.
const Kelvo::ValueConstant* FindParameter(const Kelvo::ControllerConstant& constant, uint32_t id, int32_t& index)
{
    index = Kelvo::ValueArrayConstant::FindValueIndex(constant.m_Values.Get(), id);
    return index < 0 ? nullptr : &constant.m_Values->m_ValueArray[static_cast<uint32_t>(index)];
}
} // namespace

// The checks run in a fixed order: bound, known, not driven by a curve, right type. Only then is
// the value stored, so a refused call changes nothing. A setter never starts a binding. Check and
// Store are pasted into the body and rely on its local names type, entry, values and value. The
// getters further down first reset their output to zero or false, so it is defined after a failure
// too, and they also read parameters driven by a curve.
#define ANIMATOR_PARAMETER_SETTER(Name, Type, Check, Store)                                                           \
    ParameterResult Animator::Name(uint32_t id, Type value)                                                            \
    {                                                                                                                  \
        if (!IsBoundNoBind() || m_Bindings.controllerConstant == nullptr)                                              \
            return kParameterNotBound;                                                                                 \
        int32_t index = -1;                                                                                            \
        const Kelvo::ValueConstant* entry = FindParameter(*m_Bindings.controllerConstant, id, index);                  \
        if (entry == nullptr)                                                                                          \
            return kParameterNotFound;                                                                                 \
        const Kelvo::ClipBindingSet* clips = m_Bindings.animationSet ? m_Bindings.animationSet->m_ClipSet : nullptr;   \
        if (clips != nullptr && clips->m_ParameterMap != nullptr && clips->m_ParameterMap[index] != -1)                \
            return kParameterCurveDriven;                                                                              \
        const uint32_t type = entry->m_Type;                                                                           \
        if (!(Check))                                                                                                  \
            return kParameterTypeMismatch;                                                                             \
        Kelvo::ValueArray& values = *m_Bindings.avatarMemory->m_ControllerMemory->m_Values;                            \
        Store;                                                                                                         \
        return kParameterSuccess;                                                                                      \
    }

// Types are not converted: SetFloatID on an integer parameter returns kParameterTypeMismatch.
// Triggers are kept among the bools, so the bool setter and getter accept both types.
ANIMATOR_PARAMETER_SETTER(SetFloatID, float, type == Kelvo::ValueTypeFloat,
                          values.m_FloatValues.Get()[entry->m_Index] = value)
ANIMATOR_PARAMETER_SETTER(SetIntegerID, int32_t, type == Kelvo::ValueTypeInt,
                          values.m_IntValues.Get()[entry->m_Index] = value)
ANIMATOR_PARAMETER_SETTER(SetBoolID, bool, type == Kelvo::ValueTypeBool || type == Kelvo::ValueTypeTrigger,
                          values.m_BoolValues.Get()[entry->m_Index] = value)
#undef ANIMATOR_PARAMETER_SETTER

#define ANIMATOR_PARAMETER_GETTER(Name, Type, Check, Load)                                                            \
    ParameterResult Animator::Name(uint32_t id, Type& value)                                                           \
    {                                                                                                                  \
        value = Type();                                                                                                \
        if (!IsBoundNoBind() || m_Bindings.controllerConstant == nullptr)                                              \
            return kParameterNotBound;                                                                                 \
        int32_t index = -1;                                                                                            \
        const Kelvo::ValueConstant* entry = FindParameter(*m_Bindings.controllerConstant, id, index);                  \
        if (entry == nullptr)                                                                                          \
            return kParameterNotFound;                                                                                 \
        const uint32_t type = entry->m_Type;                                                                           \
        if (!(Check))                                                                                                  \
            return kParameterTypeMismatch;                                                                             \
        const Kelvo::ValueArray& values = *m_Bindings.avatarMemory->m_ControllerMemory->m_Values;                      \
        value = Load;                                                                                                  \
        return kParameterSuccess;                                                                                      \
    }

ANIMATOR_PARAMETER_GETTER(GetFloatID, float, type == Kelvo::ValueTypeFloat, values.m_FloatValues.Get()[entry->m_Index])
ANIMATOR_PARAMETER_GETTER(GetIntegerID, int32_t, type == Kelvo::ValueTypeInt, values.m_IntValues.Get()[entry->m_Index])
ANIMATOR_PARAMETER_GETTER(GetBoolID, bool, type == Kelvo::ValueTypeBool || type == Kelvo::ValueTypeTrigger,
                          values.m_BoolValues.Get()[entry->m_Index] != 0)
#undef ANIMATOR_PARAMETER_GETTER

void Animator::ReportParameterResult(ParameterResult result, const std::string& name) const
{
    const char* format = nullptr;
    switch (result)
    {
    case kParameterTypeMismatch: format = "Parameter type '%s' does not match."; break;
    case kParameterNotFound: format = "Parameter '%s' does not exist."; break;
    case kParameterCurveDriven: format = "Parameter '%s' is controlled by a curve."; break;
    // Success and an unbound animator are both passed over without a message.
    default: return;
    }
    const std::string text = FormatString(format, name.c_str());
    WarningStringObject(text, GetInstanceID());
}

// States.

bool Animator::ValidateLayer(int layer)
{
    // An unbound animator is turned down without a message; only a wrong index is logged.
    if (!IsBoundNoBind() || m_Bindings.controllerConstant == nullptr)
        return false;
    const Kelvo::ControllerConstant& constant = *m_Bindings.controllerConstant;
    if (layer < 0 || static_cast<uint32_t>(layer) >= constant.LayerCount())
    {
        ErrorStringObject("Invalid Layer Index", GetInstanceID());
        return false;
    }
    // A layer without a state machine of its own is a valid index but has no states to query or
    // play, so it is refused without an error.
    return constant.Layer(static_cast<uint32_t>(layer))->m_StateMachineIndex != Kelvo::LayerConstant::kNoStateMachine;
}

// May bind the controller, unlike the other layer queries, which answer false or 0 while unbound.
int Animator::GetLayerCount()
{
    return IsBound() && m_Bindings.controllerConstant != nullptr
               ? static_cast<int>(m_Bindings.controllerConstant->LayerCount())
               : 0;
}

namespace
{
// The first layer that contains the state wins. On failure `layer` keeps its value, which Play
// relies on: its -1 then does not pass ValidateLayer.
bool FindLayerOfState(const Kelvo::ControllerConstant& constant, uint32_t hash, int& layer)
{
    for (uint32_t l = 0; l < constant.LayerCount(); ++l)
    {
        const Kelvo::LayerConstant& entry = *constant.Layer(l);
        // A motion set other than 0 marks a synchronized layer. Play refuses those, so a hit there
        // would be of no use.
        if (entry.m_StateMachineMotionSetIndex != 0 || entry.m_StateMachineIndex >= constant.StateMachineCount())
            continue;
        if (Kelvo::StateMachine::FindState(constant.StateMachine(entry.m_StateMachineIndex), hash) >= 0)
        {
            layer = static_cast<int>(l);
            return true;
        }
    }
    return false;
}

// The hashes keep their 32 bits and only change sign: 0xCBF43926 is reported as -873187034. Play
// casts them back to unsigned before it compares.
void FillStateRecord(const Kelvo::StateConstant& state, float time, float length, AnimatorStateRecord& info)
{
    info.nameHash = static_cast<int32_t>(state.m_NameID);
    info.pathHash = static_cast<int32_t>(state.m_PathID);
    info.normalizedTime = time;
    info.length = length;
    info.tagHash = static_cast<int32_t>(state.m_TagID);
    info.loop = state.m_Loop ? 1 : 0;
}
} // namespace

bool Animator::GetCurrentStateInfo(int layer, AnimatorStateRecord& info) { return GetLayerStateInfo(layer, false, info); }

bool Animator::GetNextStateInfo(int layer, AnimatorStateRecord& info) { return GetLayerStateInfo(layer, true, info); }

// Reads the state machine's memory as the last evaluation left it. On false `info` is untouched.
bool Animator::GetLayerStateInfo(int layer, bool next, AnimatorStateRecord& info)
{
    if (!ValidateLayer(layer))
        return false;
    const Kelvo::ControllerConstant& constant = *m_Bindings.controllerConstant;
    const uint32_t sm = constant.Layer(static_cast<uint32_t>(layer))->m_StateMachineIndex;
    if (sm >= constant.StateMachineCount())
        return false;
    const Kelvo::StateMachineMemory& memory = *m_Bindings.avatarMemory->m_ControllerMemory->StateMachine(sm);
    const Kelvo::StateMachineConstant& machine = *constant.StateMachine(sm);
    // The next state's fields mean something only during a transition.
    if (next && !memory.m_InTransition)
        return false;
    const uint32_t state = next ? memory.m_NextStateIndex : memory.m_CurrentStateIndex;
    if (state >= machine.StateCount())
        return false;
    if (next)
        FillStateRecord(*machine.State(state), memory.m_NextStatePreviousTime, memory.m_NextStateDuration, info);
    else
        FillStateRecord(*machine.State(state), memory.m_CurrentStatePreviousTime, memory.m_CurrentStateDuration, info);
    return true;
}

bool Animator::IsInTransition(int layer)
{
    // A next state exists exactly while a transition runs, so the lookup itself is the answer and
    // the record is thrown away.
    AnimatorStateRecord next;
    return GetNextStateInfo(layer, next);
}

float Animator::GetTransitionWeight(int layer)
{
    if (!IsInTransition(layer))
        return 0.0f;
    // IsInTransition has already checked the binding, the layer and the state machine index, so
    // they are used here without checks.
    const Kelvo::ControllerConstant& constant = *m_Bindings.controllerConstant;
    const uint32_t sm = constant.Layer(static_cast<uint32_t>(layer))->m_StateMachineIndex;
    const Kelvo::ControllerWorkspace* workspace = m_Bindings.avatarWorkspace->m_ControllerWorkspace;
    return workspace != nullptr ? workspace->m_StateMachineOutputs[sm]->m_TransitionWeight : 0.0f;
}

// Only files a request; the current state changes when the state machines are next evaluated. A
// second call for the same layer before that replaces the first.
void Animator::Play(int layer, uint32_t hash, float normalizedTime)
{
    if (!IsBoundNoBind() || m_Bindings.controllerConstant == nullptr)
        return;
    const Kelvo::ControllerConstant& constant = *m_Bindings.controllerConstant;
    // Layer -1 means any layer: the first one that contains the state, or layer 0 when the hash is
    // 0.
    if (layer == -1)
    {
        if (hash == 0)
            layer = 0;
        else if (!FindLayerOfState(constant, hash, layer))
            ErrorStringObject("Animator.GotoState: State could not be found", GetInstanceID());
    }
    if (!ValidateLayer(layer))
        return;
    const Kelvo::LayerConstant& entry = *constant.Layer(static_cast<uint32_t>(layer));
    const uint32_t sm = entry.m_StateMachineIndex;
    if (sm >= constant.StateMachineCount())
    {
        ErrorStringObject("Animator.GotoState: Cannot find statemachine", GetInstanceID());
        return;
    }
    if (entry.m_StateMachineMotionSetIndex != 0)
    {
        ErrorStringObject("Calling Animator.GotoState on Synchronize layer", GetInstanceID());
        return;
    }
    // Negative infinity means that no time was asked for: a state that is already playing goes on
    // undisturbed, and any other starts at 0. An explicit 0 skips this branch and restarts the
    // state even when it is the current one.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateRecord current;
        if (GetCurrentStateInfo(layer, current) &&
            (static_cast<uint32_t>(current.pathHash) == hash || static_cast<uint32_t>(current.nameHash) == hash))
            return;
        normalizedTime = 0.0f;
    }
    // The flag belongs to the state machine, the request below to the layer; both have to be set
    // for the request to count.
    m_Bindings.avatarMemory->m_ControllerMemory->StateMachine(sm)->m_ActiveGotoState = true;
    Kelvo::GotoStateInfo& request = m_Bindings.avatarInput->m_GotoStateInfos[layer];
    request.m_StateID = hash;
    request.m_NormalizedTime = normalizedTime;
    // With no duration the state is entered at once, without a blend.
    request.m_TransitionDuration = 0.0f;
    request.m_TransitionTime = 0.0f;
}

std::string Animator::StateNameOfHash(uint32_t hash) const
{
    const RuntimeAnimatorController* controller = m_Controller;
    return controller != nullptr ? controller->StringFromID(hash) : std::string();
}

// The controllerless path.

void Animator::AddState(const std::string& name, float length)
{
    // Written as a negated comparison so that NaN is caught too, since any comparison with NaN is
    // false. Infinity passes the comparison and needs the second test.
    if (!(length > 0.0f) || !std::isfinite(length))
        length = kShortestState;
    for (auto& state : m_States)
        if (state.first == name)
        {
            // A known name only gets a new length and keeps its place, so m_Current still points
            // at the same state.
            state.second = length;
            return;
        }
    m_States.emplace_back(name, length);
}

bool Animator::Play(const std::string& name, int layer, float normalizedTime)
{
    // With a controller bound the request goes there, and true means only that it was passed on;
    // an unknown state is logged by the other overload. Without one only layer 0 and the names
    // given to AddState exist.
    if (IsBound())
    {
        Play(layer, AnimatorNameHash(name), normalizedTime);
        return true;
    }
    if (layer != 0)
        return false;
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i].first == name)
        {
            m_Current = static_cast<int>(i);
            // Negative infinity, which the controller path treats specially, becomes 0 here, as do
            // NaN and positive infinity.
            m_NormalizedTime = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
            return true;
        }
    return false;
}

void Animator::Update(float deltaTime)
{
    // A single NaN or infinite step would stay in m_NormalizedTime for good, since every later
    // step is added to it.
    if (!std::isfinite(deltaTime))
        return;
    if (IsBound())
    {
        Animator* self = this;
        UpdateAnimators(&self, 1, true, true, deltaTime, 0.0f);
        return;
    }
    if (m_Current < 0)
        return;
    // Time counts in passes of the state: with a length of 2 seconds, a step of 0.5 adds 0.25. It
    // is not wrapped, so it runs past 1 once the state has played through.
    m_NormalizedTime += deltaTime / m_States[static_cast<size_t>(m_Current)].second;
}

// Only names given to AddState can be found; each is hashed until one matches. Playing then goes
// by name, so a bound controller still takes precedence.
bool Animator::PlayNamedState(uint32_t hash, int layer, float normalizedTime)
{
    for (const auto& state : m_States)
        if (AnimatorNameHash(state.first) == hash)
            return Play(state.first, layer, normalizedTime);
    return false;
}

const std::string& Animator::GetCurrentStateName(int layer) const
{
    return layer == 0 && m_Current >= 0 ? m_States[static_cast<size_t>(m_Current)].first : NoState();
}

float Animator::GetNormalizedTime(int layer) const { return layer == 0 && m_Current >= 0 ? m_NormalizedTime : 0.0f; }

float Animator::GetCurrentLength(int layer) const
{
    return layer == 0 && m_Current >= 0 ? m_States[static_cast<size_t>(m_Current)].second : 0.0f;
}

// The pipeline steps of one Animator.

bool Animator::HumanoidBound() const
{
    return m_Bindings.avatarConstant != nullptr && Kelvo::IsHumanoid(*m_Bindings.avatarConstant);
}

// Runs the state machines, blends the clips they select and works out the root motion, all inside
// the binding set; the scene is not touched.
void Animator::EvaluateJob()
{
    using namespace Kelvo;
    // Reset even when nothing is bound, so that an old movement is not applied again.
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    AnimatorBindingSet& b = m_Bindings;
    if (!IsBoundNoBind() || b.genericBindings == nullptr)
        return;
    const AnimatorBindingConstant& binding = *b.genericBindings->m_BindingConstant;
    // The state machines decide which states play and with what weight, and leave that in the
    // workspace where the controller evaluation picks it up, so they run first.
    EvaluateStateMachines(binding, *b.avatarInput, *b.avatarMemory, *b.avatarWorkspace);
    EvaluateController(binding, *b.avatarInput, *b.avatarOutput, *b.avatarMemory, *b.avatarWorkspace, *b.clipMemory);
    const bool humanoid = HumanoidBound();
    const bool rootBone = HasRootMotion(*b.avatarConstant);
    // Root motion exists only for a humanoid or an avatar with a root motion bone.
    if ((humanoid || rootBone) && b.avatarOutput->m_Motion != nullptr)
    {
        const xform& x = b.avatarMemory->m_AvatarX;
        const xform& dx = b.avatarOutput->m_Motion->m_DX;
        float scale = 1.0f;
        if (humanoid && !b.avatarConstant->m_Human.IsNull())
            scale = b.avatarConstant->m_Human->m_Scale;
        // The movement is in the root's own space, so it is scaled and then turned by the current
        // rotation. A step of (0, 0, 1) with scale 1 and a human scale of 0.9 becomes (0, 0, 0.9),
        // and with the root turned a quarter about y it becomes (0.9, 0, 0). This happens before
        // ApplyRootMotion because that call is handed the same avatar memory.
        const float4 local{dx.t.x * x.s.x * scale, dx.t.y * x.s.y * scale, dx.t.z * x.s.z * scale, 0.0f};
        const float4 world = QuatRotate(Normalize(x.q), local);
        m_DeltaPosition = Vector3f(world.x, world.y, world.z);
        ApplyRootMotion(*b.avatarConstant, *b.avatarInput, *b.avatarOutput, *b.avatarMemory, *b.avatarWorkspace);
    }
}

void Animator::HumanSkeletonJob()
{
    // Nothing is checked here, so this step is only for a bound animator with a humanoid avatar.
    AnimatorBindingSet& b = m_Bindings;
    Kelvo::EvaluateHumanSkeleton(*b.avatarConstant, *b.avatarInput, *b.avatarOutput, *b.avatarMemory,
                                 *b.avatarWorkspace, b.controllerConstant);
}

void Animator::IKJob()
{
    AnimatorBindingSet& b = m_Bindings;
    // Runs only when a stage asked for IK in this evaluation.
    if (b.avatarWorkspace->m_ControllerWorkspace == nullptr || !b.avatarWorkspace->m_ControllerWorkspace->m_IKStageRequest)
        return;
    Kelvo::EvaluateHumanIK(*b.avatarConstant, *b.avatarInput, *b.avatarOutput, *b.avatarMemory, *b.avatarWorkspace,
                           b.controllerConstant);
    // IK changes the human skeleton, so the avatar's skeleton pose is derived from it again before
    // WriteJob uses it.
    Kelvo::WriteHumanSkeletonToAvatar(*b.avatarConstant, *b.avatarInput, *b.avatarOutput, *b.avatarMemory,
                                      *b.avatarWorkspace, b.controllerConstant);
}

// Brings the evaluated values to where they are used. With a transform hierarchy they go straight
// to the transforms. Without one there is nothing to write to, and the skeleton pose in the output
// becomes the result, which GetSkeletonPose hands out.
void Animator::WriteJob()
{
    using namespace Kelvo;
    AnimatorBindingSet& b = m_Bindings;
    ControllerWorkspace* workspace = b.avatarWorkspace->m_ControllerWorkspace;
    if (workspace == nullptr || !workspace->m_WriteStageRequest)
        return;
    // The request is used up here, so one evaluation is written only once.
    workspace->m_WriteStageRequest = false;
    const bool humanoid = HumanoidBound();
    if (m_HasTransformHierarchy)
    {
        if (humanoid && b.avatarBindings != nullptr && b.avatarOutput->m_SkeletonPose != nullptr)
            SkeletonBindings::WritePositions(*b.avatarBindings, *b.avatarOutput->m_SkeletonPose);
        // The root's own curves are written by the root-motion step, on the same transform.
        // The matched root takes its curves in ApplyRootMotionToScene; written here too they would apply twice.
        GenericBindings::WriteTransformValues(*b.genericBindings, *b.avatarOutput->m_Values, GetAnimatorRoot());
        return;
    }
    const Skeleton* skeleton = b.avatarConstant->m_AvatarSkeleton.Get();
    SkeletonPose* pose = b.avatarOutput->m_SkeletonPose;
    if (skeleton == nullptr || skeleton->m_Count == 0 || pose == nullptr || b.avatarConstant->m_AvatarSkeletonPose.IsNull())
        return;
    // For a humanoid the reverse index array tells which nodes the human skeleton already posed;
    // without one no node is excluded.
    WriteNonHumanNodes(*skeleton, *b.avatarConstant->m_AvatarSkeletonPose, *b.avatarOutput->m_Values,
                       b.genericBindings->m_BindingConstant->m_NodeValueMap, *pose,
                       humanoid ? b.avatarConstant->m_HumanSkeletonReverseIndexArray.data() : nullptr, 1);
    // The first node takes the avatar's place in the world, so the conversion below gives world
    // transforms: with the root at (10, 0, 0), unrotated and at scale 1, a child at local (0, 1,
    // 0) ends at (10, 1, 0).
    if (!humanoid)
        pose->m_X.Get()[0] = b.avatarMemory->m_AvatarX;
    // Converted in place. From here the pose holds global transforms, and only now may the flag go
    // up.
    SkeletonPose::LocalToGlobal(*skeleton, *pose, *pose);
    b.avatarMemory->m_SkeletonPoseOutputReady = true;
}

// Fires the events of every clip evaluated in this update, each for the stretch of time it
// covered. An event's receiver can do anything, unbinding this animator included, so nothing from
// the bindings is held across a call to FireEvents.
void Animator::FireAnimationEvents()
{
    RuntimeAnimatorController* controller =
        m_BoundController != nullptr && IsBoundNoBind() ? m_BoundController : static_cast<RuntimeAnimatorController*>(m_Controller);
    if (controller == nullptr)
        return;
    // Read in place each frame; copied before the first event fires, since an event's
    // receiver may change or destroy the controller.
    std::vector<int> copied;
    const std::vector<int>* stored = controller->GetStoredAnimationClips();
    if (stored == nullptr)
    {
        copied = controller->GetAnimationClips();
        stored = &copied;
    }
    // The binding and the number of records are checked again on every pass, because the event
    // fired before may have changed both.
    for (uint32_t i = 0;; ++i)
    {
        if (!IsBoundNoBind())
            return;
        const Kelvo::ControllerWorkspace* workspace = m_Bindings.avatarWorkspace->m_ControllerWorkspace;
        if (workspace == nullptr || i >= workspace->m_EvaluatedClipCount)
            return;
        // A copy, since the workspace it comes from may be freed while the events fire.
        const Kelvo::EvaluatedClipRecord record = workspace->m_EvaluatedClips[i];
        if (record.m_ClipIndex < 0 || static_cast<size_t>(record.m_ClipIndex) >= stored->size())
            continue;
        const size_t index = static_cast<size_t>(record.m_ClipIndex);
        const int id = (*stored)[index];
        AnimationClip* clip = nullptr;
        // The pointer is used only if the slot still belongs to the same clip ID. Slots filled in
        // by the resize hold ID 0, which never matches. ClearBindings empties the cache.
        if (index < m_EventClips.size() && id != 0 && m_EventClips[index].first == id)
            clip = m_EventClips[index].second;
        else
        {
            PPtr<AnimationClip> reference;
            reference.SetInstanceID(id);
            clip = reference;
            // Only a clip found is kept: one missing now may be loaded later.
            if (clip != nullptr)
            {
                if (m_EventClips.size() <= index)
                    m_EventClips.resize(index + 1, {0, nullptr});
                m_EventClips[index] = {id, clip};
            }
        }
        if (clip == nullptr || !clip->HasAnyEvent())
            continue;
        // The list is copied at most once per call, and only when an event is really about to
        // fire; most frames read it in place.
        if (stored != &copied)
        {
            copied = *stored;
            stored = &copied;
        }
        // For a clip played backwards the ends of the interval are swapped before they are handed
        // over.
        if (record.m_Reverse)
            clip->FireEvents(*this, record.m_Time, record.m_PreviousTime);
        else
            clip->FireEvents(*this, record.m_PreviousTime, record.m_Time);
    }
}

// Offers the motion to a receiver first and moves the transform itself only when none takes it.
void Animator::ApplyBuiltinRootMotion()
{
    Transform* transform = GetAnimatorRoot();
    if (transform == nullptr)
        return;
    const Kelvo::AvatarMemory& memory = *m_Bindings.avatarMemory;
    BuiltinRootMotion record{};
    record.deltaPosition = m_DeltaPosition;
    record.rotation = QuaternionOf(Kelvo::Normalize(memory.m_AvatarX.q));
    record.gravityWeight = m_Bindings.avatarOutput->m_Motion != nullptr ? m_Bindings.avatarOutput->m_Motion->m_GravityWeight : 0.0f;
    record.handled = false;
    MessageData data;
    // The record is on the stack, so a receiver may use the pointer only while it handles the
    // message.
    data.type = kMessageParameterNative2;
    data.data.pointer = &record;
    SendMessage(kAnimatorMoveBuiltin, data);
    // Sets the absolute pose from the avatar memory rather than adding the delta, which is meant
    // for the receiver of the message.
    if (!record.handled)
        transform->SetPositionAndRotation(
            Vector3f(memory.m_AvatarX.t.x, memory.m_AvatarX.t.y, memory.m_AvatarX.t.z), record.rotation);
}

void Animator::ApplyRootMotionToScene()
{
    // Root motion and the root's curves act on the transform the bindings hang on: with an
    // avatar matched below the game object, writing the root's curves to the game object too
    // would apply them twice.
    Transform* transform = GetAnimatorRoot();
    GameObject* gameObject = const_cast<Animator*>(this)->GetGameObject();
    if (transform == nullptr || gameObject == nullptr)
        return;
    // Without a humanoid or a root motion bone there is no motion to apply, and the root's plain
    // curves are used instead, even if m_ApplyRootMotion is set.
    const bool noRootMotion = !HumanoidBound() && !Kelvo::HasRootMotion(*m_Bindings.avatarConstant);
    // Exactly one of three ways moves the root. A handler for kAnimatorMove takes over completely:
    // neither the built-in motion nor the root's curves are applied after it. Next comes the
    // built-in motion, and last the root's own curves, if the clips have any.
    if (gameObject->WillHandleMessage(kAnimatorMove))
    {
        MessageData data = MessageData::Int(0);
        SendMessage(kAnimatorMove, data);
    }
    else if (m_ApplyRootMotion && !noRootMotion)
        ApplyBuiltinRootMotion();
    else if (m_Bindings.genericBindings != nullptr && Kelvo::GenericBindings::HasRootValues(*m_Bindings.genericBindings))
        Kelvo::GenericBindings::WriteRootValues(*m_Bindings.genericBindings, *m_Bindings.avatarOutput->m_Values,
                                                *transform);
    // The message handlers may have dropped the bindings, and m_AvatarX with them.
    if (!IsBoundNoBind())
        return;
    // Reads back where the root really ended up, whatever a handler made of the motion, so the
    // next evaluation starts from there. The scale is left as it was.
    Kelvo::xform& x = m_Bindings.avatarMemory->m_AvatarX;
    x.t = PositionOf(transform->GetPosition());
    x.q = RotationOf(transform->GetRotation());
}

// Returns whether anything on the game object handles the message, so the caller can tell whether
// IK goals may have been set.
bool Animator::SendAnimatorIK(int layer)
{
    GameObject* gameObject = const_cast<Animator*>(this)->GetGameObject();
    if (gameObject == nullptr || !gameObject->WillHandleMessage(kAnimatorIK))
        return false;
    MessageData data = MessageData::Int(layer);
    SendMessage(kAnimatorIK, data);
    return true;
}

namespace
{
// Sets up everything the class shares between its instances. CleanupAnimatorClass takes down the
// manager, KelvoAnimation and the human names again.
void InitializeAnimatorClass()
{
    RegisterMessageHandler(Animator::kClassId, kTransformChanged, &OnAnimatorTransformChanged, kMessageParameterInt);
    // These three messages come from assets, through the user links that binding makes, and all of
    // them simply drop the bindings.
    RegisterMessageHandler(Animator::kClassId, kDidModifyAnimatorController, &OnAnimatorAssetChanged, 0);
    RegisterMessageHandler(Animator::kClassId, kDidModifyMotion, &OnAnimatorAssetChanged, 0);
    RegisterMessageHandler(Animator::kClassId, kDidModifyAvatar, &OnAnimatorAssetChanged, 0);
    RegisterMessageHandler(Animator::kClassId, kDidAddComponent, &OnAnimatorDidAddComponent, 2);
    AnimatorManager::InitializeClass();
    KelvoAnimation::Create();
    Kelvo::RegisterControllerConstantRenames();
    Kelvo::RegisterAvatarConstantRenames();
    Kelvo::RegisterStateConstantRenames();
    // Built up front, so that later name hashes find the table ready.
    KelvoBuildCRC32Table();
    // The human name tables live from here to the cleanup.
    Kelvo::InitHumanClipValueNames();
    InitializeHumanNames();
}

void CleanupAnimatorClass()
{
    AnimatorManager::CleanupClass();
    KelvoAnimation::Destroy();
    CleanupHumanNames();
}
} // namespace

// Only hands over functions; the classes are set up when those are called. The common controller
// class is added before the two kinds of controller derived from it.
void RegisterAnimatorClass()
{
    AddClassRegistration(RuntimeAnimatorController::kClassId, &RegisterControllerRecord, nullptr, nullptr, nullptr);
    // Stored state machines of older controllers still load.
    AddClassRegistration(Animator::kClassId, &RegisterAnimatorRecord, &InitializeAnimatorClass, nullptr,
                         &CleanupAnimatorClass);
    RegisterAnimatorControllerClass();
    RegisterAnimatorOverrideControllerClass();
}
