#pragma once
// The Animator component: plays a runtime controller on its game object, optionally through
// an avatar that describes the rig. While enabled on an active object with a controller it is
// listed in the AnimatorManager, which updates all Animators in batches (a first pass that
// advances the state machines and moves the character, a second that poses and writes the
// hierarchy). Bindings to the scene and the evaluation records are built lazily and dropped on
// any change notice of the avatar, the controller or its clips. Scripts drive it by parameter
// and state name hashes.
//
// Without a controller it keeps a small list of named states with a length each, played on
// layer 0 at a normalised time its caller advances (what simple UI tweens use).
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animator/AvatarPlayback.h"
#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Serialize/UserList.h"

namespace Kelvo
{
struct ControllerConstant;
struct AnimationSetBindings;
struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;
struct AvatarWorkspace;
struct AnimatorGenericBindings;
struct AvatarBindings;
struct AnimationSetClipMemory;
struct SkeletonPose;
} // namespace Kelvo

class Avatar;
class Renderer;
class AnimationClip;

// The controller an animator runs: what it evaluates (the constant, the animation set of its
// clips, the ordered clip list and the text behind its ids), the objects that play through it
// (told when it changes or goes away) and its links to the clips it plays (through which the
// clips tell it that they changed). This base answers "nothing" to every query.
class RuntimeAnimatorController : public NamedObject
{
public:
    static constexpr int kClassId = 93;
    static const char* GetClassStringStatic() { return "RuntimeAnimatorController"; }
    RuntimeAnimatorController(MemoryLabel label, int mode);
    ~RuntimeAnimatorController() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    virtual Kelvo::ControllerConstant* GetControllerConstant() const { return nullptr; }
    virtual const Kelvo::AnimationSetBindings* GetAnimationSetBindings() const { return nullptr; }
    // Instance ids of the clips to play; a clip's position is its index in the constant.
    virtual std::vector<int> GetAnimationClips() const { return {}; }
    // The same list without a copy, where the controller keeps it as a list (else null).
    virtual const std::vector<int>* GetStoredAnimationClips() const { return nullptr; }
    virtual std::string StringFromID(uint32_t) const { return std::string(); }
    // Becomes a user of every clip of GetClipsToRegister that resolves, and of no other.
    virtual void RegisterClipDependencies();
    virtual std::vector<int> GetClipsToRegister() const { return {}; }

    // Last user first; a user may unlink itself while the walk runs.
    void NotifyUsers(const MessageIdentifier& message) { m_Users.NotifyAll(message); }
    UserList& GetUsers() { return m_Users; }
    // One two-way link per clip this controller is a user of.
    const UserList& GetClipDependencies() const { return m_ClipDependencies; }

protected:
    void ClearClipDependencies();

private:
    UserList m_Users;
    UserList m_ClipDependencies;
};

// The CRC-32 of a name's bytes (0 for an empty or null name): how parameters and states are
// addressed at run time. The table is built once at start-up.
void KelvoBuildCRC32Table();
uint32_t AnimatorNameHash(const char* name);
inline uint32_t AnimatorNameHash(const std::string& name) { return AnimatorNameHash(name.c_str()); }

// Outcome of a parameter access.
enum ParameterResult
{
    kParameterSuccess = 0,
    kParameterTypeMismatch = 1,
    kParameterNotFound = 2,
    kParameterNotBound = 3,
    kParameterCurveDriven = 4,
};

// What a script reads of a layer's current state.
struct AnimatorStateRecord
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    int32_t tagHash = 0;
    int32_t loop = 0;
};

// The records of one binding; all null when unbound.
struct AnimatorBindingSet
{
    Kelvo::AvatarConstant* avatarConstant = nullptr;
    Kelvo::AvatarInput* avatarInput = nullptr;
    Kelvo::AvatarOutput* avatarOutput = nullptr;
    Kelvo::AvatarMemory* avatarMemory = nullptr;
    Kelvo::AvatarWorkspace* avatarWorkspace = nullptr;
    const Kelvo::ControllerConstant* controllerConstant = nullptr;
    Kelvo::AnimationSetClipMemory* clipMemory = nullptr;
    Kelvo::AnimatorGenericBindings* genericBindings = nullptr;
    Kelvo::AvatarBindings* avatarBindings = nullptr;
    const Kelvo::AnimationSetBindings* animationSet = nullptr;
    bool ownsAvatarConstant = false;
};

class Transform;

class Animator : public Behaviour
{
public:
    static constexpr int kClassId = 95;
    // One block holds a clip's sampling controller and runtime.
    static constexpr size_t kSampleBlockSize = 262144;
    static const char* GetClassStringStatic() { return "Animator"; }
    enum CullingMode
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1
    };
    enum UpdateMode
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2
    };

    Animator(MemoryLabel label, int mode);
    ~Animator() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void OnTransformChanged(int flags);

    // Assets. Setting one drops the bindings; the next update binds again.
    void SetAvatar(Avatar* avatar);
    Avatar* GetAvatar() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    bool HasControllerReference() const { return m_Controller.GetInstanceID() != 0; }
    bool IsHuman() const;

    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    // Moves the Animator to the list of the new mode when it is listed.
    void SetUpdateMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; ClearBindings(); }

    // Binding.
    void BindController();
    void ClearBindings();
    bool IsBound();
    bool IsBoundNoBind() const;
    const AnimatorBindingSet& GetBindings() const { return m_Bindings; }
    const Kelvo::memory::ChainedAllocator& GetSampleAllocator() const { return m_SampleAllocator; }
    const Kelvo::AvatarConstant* GetAvatarConstant();
    const Kelvo::SkeletonPose* GetSkeletonPose() const;
    Transform* GetAnimatorRoot() const;
    // The game object's own transform, whatever avatar root the bindings hang on.
    Transform* GetOwnTransform() const;

    // Manager listing and culling.
    void UpdateManagerMembership();
    int GetNormalListIndex() const { return m_NormalListIndex; }
    int GetFixedListIndex() const { return m_FixedListIndex; }
    void SetNormalListIndex(int index) { m_NormalListIndex = index; }
    void SetFixedListIndex(int index) { m_FixedListIndex = index; }
    bool IsVisible() const { return m_Visible; }
    void InitVisibilityCulling();
    void SetVisible(bool visible);
    void OnRendererEvent(Renderer* renderer, int event);
    int GetWatchedRendererCount() const { return static_cast<int>(m_Renderers.size()); }
    // Renderers whose material properties the controller's curves write; their property blocks
    // are cleared when the Animator is deactivated.
    int GetMaterialPropertyTargetCount() const { return static_cast<int>(m_MaterialPropertyTargets.size()); }

    // Parameters by name hash.
    ParameterResult SetFloatID(uint32_t id, float value);
    ParameterResult SetIntegerID(uint32_t id, int32_t value);
    ParameterResult SetBoolID(uint32_t id, bool value);
    ParameterResult SetTriggerID(uint32_t id) { return SetBoolID(id, true); }
    ParameterResult ResetTriggerID(uint32_t id) { return SetBoolID(id, false); }
    ParameterResult GetFloatID(uint32_t id, float& value);
    ParameterResult GetIntegerID(uint32_t id, int32_t& value);
    ParameterResult GetBoolID(uint32_t id, bool& value);
    // Logs the message of a failed access with the name the script passed.
    void ReportParameterResult(ParameterResult result, const std::string& name) const;

    // States.
    bool ValidateLayer(int layer);
    bool GetCurrentStateInfo(int layer, AnimatorStateRecord& info);
    // The next state of a layer in transition, and the transition's weight; false when none.
    bool GetNextStateInfo(int layer, AnimatorStateRecord& info);
    // The current or, in a transition, the next state of a layer's state machine.
    bool GetLayerStateInfo(int layer, bool next, AnimatorStateRecord& info);
    bool IsInTransition(int layer);
    float GetTransitionWeight(int layer);
    int GetLayerCount();
    void Play(int layer, uint32_t stateHash, float normalizedTime);
    // Name of a state hash through the controller's strings ("" when unknown).
    std::string StateNameOfHash(uint32_t hash) const;

    // Poses the hierarchy with an Animator clip at a time through a one-state controller of its
    // own; false for a legacy clip or one without a muscle clip.
    bool SampleClip(AnimationClip& clip, float time);

    // The frame recorder; empty for the Animator's whole life.
    AvatarPlayback& GetPlayback() { return m_Playback; }

    // World-space root motion of the last first pass.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }

    // Both passes at once on this Animator alone.
    using Behaviour::Update;
    void Update(float deltaTime);
    // The batched update of a list.
    static void UpdateAnimators(Animator* const* animators, int count, bool firstPass, bool secondPass, float dt,
                                float unscaledDt);
    // Worker threads used by UpdateAnimators: -1 the job scheduler's, 0 the calling thread
    // alone, n > 0 a scheduler of its own with n workers.
    static void SetWorkerOverride(int workers);

    // The controllerless path: named states with a length each on layer 0.
    void AddState(const std::string& name, float length);
    int GetStateCount() const { return static_cast<int>(m_States.size()); }
    bool Play(const std::string& name, int layer, float normalizedTime);
    // The named state whose name hashes to `hash`.
    bool PlayNamedState(uint32_t hash, int layer, float normalizedTime);
    const std::string& GetCurrentStateName(int layer) const;
    float GetNormalizedTime(int layer) const;
    float GetCurrentLength(int layer) const;
    // Named triggers of the controllerless path, set until reset.
    void SetTrigger(const std::string& name) { m_Triggers.insert(name); }
    void ResetTrigger(const std::string& name) { m_Triggers.erase(name); }
    bool GetTrigger(const std::string& name) const { return m_Triggers.count(name) != 0; }

    // Pipeline steps (public for the batched update's jobs).
    void EvaluateJob();
    void HumanSkeletonJob();
    void IKJob();
    void WriteJob();
    void FireAnimationEvents();
    void ApplyRootMotionToScene();
    // True when a component of the game object was sent the message.
    bool SendAnimatorIK(int layer);
    bool HumanoidBound() const;

private:
    void CreateAvatarRuntime(const Kelvo::AvatarConstant* avatarConstant, AnimatorBindingSet& b,
                             Kelvo::memory::Allocator& allocator);
    void CreateControllerRuntime(const Kelvo::ControllerConstant* controller, const Kelvo::AnimationSetBindings* set,
                                 AnimatorBindingSet& b, Kelvo::memory::Allocator& allocator);
    void ResetSampleBindings();
    void CollectMaterialPropertyTargets();
    void ApplyBuiltinRootMotion();
    void ReleaseRenderers();
    void CollectRenderers(Transform& transform);
    bool AnyRendererVisible() const;

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    // m_Controller as resolved by the binding: the controller user link clears the bindings,
    // and this with them, before that controller goes away.
    RuntimeAnimatorController* m_BoundController = nullptr;
    // The transform the avatar matched, found on first use after the bindings were dropped.
    mutable PPtr<Transform> m_AvatarRoot;
    // The clips the events were read from, by clip index, with the identifier each was
    // resolved from. A clip going away reaches the bound controller, which clears the
    // bindings and these with them.
    std::vector<std::pair<int, AnimationClip*>> m_EventClips;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0;
    bool m_ApplyRootMotion = true;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    int m_NormalListIndex = -1;
    int m_FixedListIndex = -1;
    bool m_Visible = false;
    Kelvo::memory::KelvoAllocator m_Allocator;
    AnimatorBindingSet m_Bindings;
    // What SampleClip built (a one-state controller for the clip and its runtime), kept until
    // the next SampleClip or ClearBindings.
    Kelvo::memory::ChainedAllocator m_SampleAllocator;
    AnimatorBindingSet m_SampleBindings;
    Vector3f m_DeltaPosition{0.0f, 0.0f, 0.0f};
    std::vector<Renderer*> m_Renderers;
    // Instance ids: a renderer may go away before the Animator is deactivated.
    std::vector<int32_t> m_MaterialPropertyTargets;
    UserListNode m_AvatarUser;
    UserListNode m_ControllerUser;
    AvatarPlayback m_Playback;

    std::vector<std::pair<std::string, float>> m_States;
    std::set<std::string> m_Triggers;
    int m_Current = -1;
    float m_NormalizedTime = 0.0f;
};

void RegisterAnimatorClass();
