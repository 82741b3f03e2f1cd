#pragma once
// The legacy Animation component: it plays animation clips on its game object and the objects
// below it. Each clip of the component has a state (time, speed, wrap mode, weight with fades,
// layer, blend mode, mixing transforms); plays may be queued behind others as clones. Every
// frame (or fixed step, when it animates physics) the enabled states advance, synchronised
// layers keep one normalised time, and the playing states are sampled, blended by layer and
// weight, into transforms, material values and bound properties.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

class AnimationClip;
class Animation;
class Transform;
struct QuaternionAnimationCurve;
struct Vector3AnimationCurve;
template <class T>
class AnimationCurveTpl;

enum WrapMode
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampHold = 8,
};

enum AnimationBlendMode
{
    kBlendWeighted = 0,
    kBlendAdditive = 1,
};

enum PlayMode
{
    kStopSameLayer = 0,
    kPlayQueued = 1, // accepted by Play and PlayDefault only
    kStopAllLayers = 4,
};

enum QueueMode
{
    kCompleteOthers = 0,
    kPlayImmediately = 2,
};

enum AnimationCullingType
{
    kAnimateAlways = 0,
    kAnimateWhenVisible = 1,
};

// A material value that a curve on class 21 names: "[slot].name" picks a material slot (0
// without), a bare name is a float property (kind 11), ".x"/".y"/".z"/".w" (or ".r" alone,
// ".g", ".b", ".a") a colour or vector component (kind 12), ".s..."/".o..." a texture's scale
// or offset component (kind 13, x or y by the last character). False when it names none.
bool ParseLegacyMaterialAttribute(const std::string& attribute, int& slot, std::string& property, int& kind,
                                  int& component);
// The hash under which identical curves of a component's clips meet: the ELF hash of the
// path (bytes sign-extended) xor 4 xor that of the attribute; never below 2.
uint32_t LegacyCurveKeyHash(const char* path, const char* attribute);

// Maps a time into the range by the wrap mode.
float WrapAnimationTime(std::pair<float, float> range, int wrapMode, float t);

class AnimationState
{
public:
    AnimationState() = default;
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;
    // Leaves the clip's list of playing states and releases the managed wrapper.
    ~AnimationState();

    // Sets the clip (null for none), moving the state from the old clip's list of playing
    // states to the new one's, and resets every field as a new state has it.
    void Init(const std::string& name, AnimationClip* clip, int wrapMode, double currentTime, bool isClone = false);

    void SetTime(float t);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    // The speed the time advance uses: the script speed, except on synchronised layers.
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    // Writes both speeds without the cursor rules of SetSpeed (normalised speed from scripts).
    void SetSpeedFields(float speed)
    {
        m_Speed = speed;
        m_EffectiveSpeed = speed;
    }
    void SetWrapMode(int wrapMode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetEnabled(bool on, double currentTime);
    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer);
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    // A queued clone is matched by the name of the state it was cloned from.
    const std::string& GetParentName() const { return m_ParentName; }
    bool IsClone() const { return (m_Flags & kIsClone) != 0; }
    const std::string& GetMatchName() const { return IsClone() ? m_ParentName : m_Name; }
    bool IsMarkedForDestroy() const { return (m_Flags & kMarkedForDestroy) != 0; }
    // Null once the clip was destroyed.
    AnimationClip* GetClip() const { return m_Clip; }
    float GetLength() const { return m_Range.second; }
    std::pair<float, float> GetRange() const { return m_Range; }

    // Restricts the state to a transform (and its children when recursive); an ID already
    // present keeps its entry. Both ask the component to rebind.
    void AddMixingTransform(Transform* transform, bool recursive);
    // False (and the error) when the transform was never added.
    bool RemoveMixingTransform(Transform* transform);
    bool ShouldMixTransform(Transform& transform) const;

    // The managed wrapper's GC handle (0: none) and the release hook of the scripting bridge.
    uint32_t GetManagedHandle() const { return m_ManagedHandle; }
    void SetManagedHandle(uint32_t handle) { m_ManagedHandle = handle; }
    using ReleaseManagedWrapperFunction = void (*)(AnimationState& state);
    static void SetReleaseManagedWrapperFunction(ReleaseManagedWrapperFunction function);
    static ReleaseManagedWrapperFunction GetReleaseManagedWrapperFunction();

    void SetupFade(bool stopWhenDone, float targetWeight, float length);
    void SetWeightImmediate(float weight);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    void Stop();
    // Advances time and fades, firing the clip's events passed on the way on the target's
    // script behaviours; true when a completed fade stopped the state.
    bool UpdateTime(double currentTime, Object* eventTarget = nullptr);
    // Fires events from the cursor towards `limit`; false when a handler changed the state's
    // time or direction and so ended the walk.
    bool FireEventsUpTo(bool forward, Object& component, bool reversed, float limit, float base, double baseTime);
    int GetEventCursor() const { return m_EventCursor; }

    void BeginFinalSample();
    void EndFinalSample();

    // Rebinding and re-sorting requests for the component (bits 0 and 1); taken by it.
    uint32_t TakeDirtyMask()
    {
        const uint32_t mask = m_DirtyMask;
        m_DirtyMask = 0;
        return mask;
    }
    // The clip's curves changed (or the clip went away): read the range again and rebind.
    void RefreshClip();
    // The clip calls this through its changed callback: (clip, its states) after a change,
    // (null, its states) while it is destroyed.
    static void OnClipChanged(AnimationClip* clip, std::vector<AnimationState*>& states);

    // The bound-curve slots the component gave this state: for each bound curve, the clip curve
    // of this state that drives it (or none).
    struct CurveSlot
    {
        const AnimationCurveTpl<float>* floatCurve = nullptr;
        const QuaternionAnimationCurve* rotationCurve = nullptr;
        const Vector3AnimationCurve* vectorCurve = nullptr;
        bool Drives() const { return floatCurve != nullptr || rotationCurve != nullptr || vectorCurve != nullptr; }
    };
    std::vector<CurveSlot>& GetCurveSlots() { return m_Slots; }
    // The slot of a bound curve; an empty one past the slots (a state not bound yet).
    const CurveSlot& SlotAt(size_t index) const
    {
        static const CurveSlot kNone;
        return index < m_Slots.size() ? m_Slots[index] : kNone;
    }

private:
    void LinkToClip(AnimationClip* clip);
    void UnlinkFromClip();
    // The time a non-looping state ends at, from the wrap mode, the speed's sign and the range.
    void UpdateStopTime();
    bool UpdateFade(float dt, bool complete);
    void FireEventsOfUpdate(Object& component, double previousTime, float candidate);
    void SeekEventCursor(bool forward, float wrappedTime);

    enum
    {
        kCursorValid = 0,
        kCursorSeek = 0x200,
        kCursorNotFound = 0x400,
        kCursorPaused = 0x600,
    };

    enum
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kDestroyWhenStopped = 0x8,
        kFadingOut = 0x20,
        kMarkedForDestroy = 0x40,
        kIsClone = 0x100,
    };

    std::vector<CurveSlot> m_Slots;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint16_t m_Flags = 0;
    uint32_t m_DirtyMask = 3;
    int m_WrapMode = 0;
    int m_BlendMode = kBlendWeighted;
    float m_FadeSpeed = 0.0f;
    float m_WrappedTimeAtStop = 0.0f;
    float m_SavedWeight = 0.0f;
    std::pair<float, float> m_Range{0.0f, 1.0f};
    int32_t m_EventCursor = -1;
    uint16_t m_CursorState = kCursorSeek;
    std::string m_Name;
    std::string m_ParentName;
    std::map<int32_t, bool> m_MixingTransforms; // transform instance ID -> recursive
    uint32_t m_ManagedHandle = 0;
    // Linked into this clip's list of playing states, which clears it when the clip goes.
    AnimationClip* m_Clip = nullptr;

    friend class Animation;
};

class Animation : public Behaviour
{
public:
    static constexpr int kClassId = 111;
    static const char* GetClassStringStatic() { return "Animation"; }
    Animation(MemoryLabel label, int mode);
    ~Animation() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    static constexpr int kSerializedVersion = 3;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetDefaultClip(int32_t clipInstanceID) { m_Animation = clipInstanceID; }
    AnimationClip* GetDefaultClip() const;
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    int GetCullingType() const { return m_CullingType; }
    // 2 and 3 are stored as 1.
    void SetCullingType(int type);
    // A renderer below the component became visible, or none is: a component animated only
    // while visible joins or leaves the update list (and shows its pose at once on joining).
    void SetVisible(bool visible);
    // The renderers of the game object and its descendants, depth first, watched through their
    // object events while the culling type is 1.
    void RegisterRendererCallbacks();
    void UnregisterRendererCallbacks();
    void CheckRenderersVisible();
    void UnwatchRenderer(Object* renderer);
    size_t GetWatchedRendererCount() const { return m_Renderers.size(); }
    bool IsCulled() const { return m_CullingType == kAnimateWhenVisible && !m_Visible; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    // Animating physics moves the component to the fixed-step list.
    void SetAnimatePhysics(bool on);
    const std::vector<int32_t>& GetClipIDs() const { return m_Animations; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    int GetWrapMode() const { return m_WrapMode; }
    // Also sets every existing state's wrap mode.
    void SetWrapMode(int mode);

    // Answers true in every case; a name no state has is reported. Mode 1 queues.
    bool Play(const std::string& name, int mode);
    bool PlayDefault(int mode);
    void CrossFadeState(const std::string& name, float fadeLength, int mode);
    void BlendState(const std::string& name, float targetWeight, float fadeLength);
    // A clone of the named state that plays after the others of its layer (or all layers) end,
    // or at once; null when no state has the name.
    AnimationState* QueueCrossFadeState(const std::string& name, int queueMode, int playMode, float fadeLength);
    // Stops every state and empties the queue; clones of dropped entries are destroyed.
    void Stop();
    void StopState(const std::string& name);
    void Rewind();
    void RewindState(const std::string& name);
    bool IsPlaying() const;
    bool IsPlayingState(const std::string& name) const;
    AnimationState* GetState(const std::string& name);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);
    AnimationState* GetStateByClip(AnimationClip* clip);
    int GetQueueLength() const { return static_cast<int>(m_Queue.size()); }

    // Adds the clip under the name (replacing a clip of that name); a frame range or loop frame
    // copies that part of the clip into a new clip of that name.
    void AddClip(AnimationClip* clip, const std::string& name, int firstFrame = INT32_MIN, int lastFrame = INT32_MAX,
                 bool addLoopFrame = false);
    void RemoveClip(AnimationClip* clip);
    void RemoveClipByName(const std::string& name);
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }

    // All enabled states of a synchronised layer run at one weighted normalised speed and time.
    void SyncLayer(int layer);
    const std::vector<int>& GetSyncedLayers() const { return m_SyncedLayers; }

    // Advances every state to the engine time and samples what plays.
    void UpdateAnimation(double currentTime);
    // Samples the states as they stand.
    void Sample();
    // States of the last sample's fast path (0 when more than 32 candidates took the slow one).
    int GetActiveStateCount() const { return m_ActiveCount; }
    bool IsInFrameList() const { return m_List == kFrameList; }
    bool IsInPhysicsList() const { return m_List == kPhysicsList; }

    // The animation module's hook: the physics list inside a fixed step, else the frame list.
    static void UpdateAll();

    // A curve bound for sampling: a transform rotation, position or scale, a material value, or
    // a property through the registry.
    struct LegacyBoundCurve
    {
        BoundCurve bound;
        int32_t targetID = 0;
        bool rotation = false;
        int vectorKind = kUnbound; // kBindLocalPosition or kBindLocalScale for vector curves
        int materialKind = 0;      // 11 float, 12 colour or vector component, 13 scale and offset
        int materialSlot = 0;
        int materialProperty = -1;
        int materialComponent = 0;
        uint32_t stateMask = 0; // fast path: bit k when active state k drives this curve
    };
    // What a clip curve animates, as the clips name it: the transform path below the
    // component, the class, the attribute and the script of a script component (0 otherwise).
    struct LegacyCurveKey
    {
        std::string path;
        int classID = 0;
        std::string attribute;
        int32_t script = 0;
    };
    // Which of the transform kinds were bound, as the change mask handed to the transforms.
    enum
    {
        kBoundPosition = 1,
        kBoundRotation = 2,
        kBoundScale = 8,
    };
    // Binds every key below root, one record per key (a key that does not bind stays unbound),
    // and lists the topmost transforms whose position, rotation or scale is bound: a bound
    // transform below another listed one is reached through it. Answers the kinds bound.
    static int BindCurves(const std::vector<LegacyCurveKey>& keys, Transform* root,
                          std::vector<LegacyBoundCurve>& bound, std::vector<Transform*>& animatedTransforms);
    // Writes one sampled float to a bound curve that is not a transform value: true when its
    // kind was handled, false for an unbound curve or a material slot the renderer lacks.
    static bool SetFloatValue(const LegacyBoundCurve& curve, float value);

private:
    void BuildAnimationStates();
    void UpdateAnimationStates(double currentTime);
    void CrossFade(AnimationState& target, int mode, bool dropQueued, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(AnimationState& state, int queueMode, int playMode, float fadeLength);
    AnimationState* CloneStateForQueue(AnimationState& state);
    void PlayStateWithMode(AnimationState& state, int mode);
    bool ProcessQueue();
    void SyncLayerTimes(int layer);
    bool HasState(const AnimationState* state) const;
    void DestroyState(AnimationState* state);
    void DropQueueEntry(size_t index);
    void SortStates();
    void RebuildBoundCurves();
    void SampleInternal();
    void BlendActiveStates();
    void BlendAllStates();
    void ApplyAdditiveStates();
    // Tells the topmost animated transforms (and so everything below them) that they moved;
    // with animate physics the change carries 0x10, so bodies are moved rather than placed.
    void NotifyAnimatedTransforms();
    // Writes one bound curve from the states that drive it with their weights (in order).
    void WriteBlendedCurve(size_t curve, const AnimationState* const* states, const float* weights, size_t count,
                           Object*& pendingNotify);
    void ReleaseStates();
    void ReportNotAttached(const AnimationState& state) const;
    // The engine's time, or while an update runs the time it advances to (what plays from an
    // event handler or from the queue starts there).
    double TimeNow() const;

    struct QueuedAnimation
    {
        int playMode;
        float fadeLength;
        AnimationState* state;
    };

    enum ListKind
    {
        kNoList,
        kFrameList,
        kPhysicsList,
    };

    int32_t m_Animation = 0; // default clip
    std::vector<int32_t> m_Animations;
    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = 0;

    std::vector<AnimationState*> m_States;
    std::vector<QueuedAnimation> m_Queue;
    std::vector<int> m_SyncedLayers;
    std::vector<LegacyBoundCurve> m_BoundCurves;
    std::vector<int32_t> m_AnimatedTransforms;
    int m_AnimatedTransformKinds = 0;
    AnimationState* m_ActiveStates[32] = {};
    int m_ActiveCount = 0;
    uint32_t m_DirtyMask = 1;
    ListKind m_List = kNoList;
    bool m_Visible = false;
    std::vector<Object*> m_Renderers;
    int m_UpdateDepth = 0;
    double m_UpdateTime = 0.0;
    std::vector<AnimationState*> m_Retired; // states removed while an update runs
};

// Reads and writes the states of a component for legacy networking; the count is capped at
// the component's state count.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Movra::Component& animation) override;
    void WriteStates(Movra::Component& animation, NetworkAnimationState* records, int count) override;
    void ReadStates(Movra::Component& animation, const NetworkAnimationState* records, int count) override;
};

// Each frame's playing states (object, state, time, weight, layer), printed after the frame's
// first animation update; the frame number comes from the source (null: 0).
void SetAnimationTrace(bool enabled, unsigned (*frameSource)());
// The trace lines of every listed component's enabled states.
std::string DescribePlayingAnimationStates(unsigned frame);

void RegisterAnimationClasses();
