#pragma once
// The legacy Animation component: it plays animation clips on its game object and the objects
// below it. Each clip of the component has a state (time, speed, wrap mode, weight with fades,
// layer, blend mode); every frame the enabled states advance and are sampled, blended by layer
// and weight, into transform rotations and bound properties.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

class AnimationClip;
class Animation;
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
    kStopAllLayers = 4,
};

// Maps a time into the range by the wrap mode.
float WrapAnimationTime(std::pair<float, float> range, int wrapMode, float t);

class AnimationState
{
public:
    void Init(const std::string& name, AnimationClip* clip, int wrapMode, double currentTime);

    void SetTime(float t);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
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
    AnimationClip* GetClip() const;
    float GetLength() const { return m_Range.second; }
    std::pair<float, float> GetRange() const { return m_Range; }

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

private:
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
        kFadingOut = 0x20,
    };

    std::vector<CurveSlot> m_Slots;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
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
    int32_t m_ClipID = 0;
    uint32_t m_ClipVersion = 0;
    int32_t m_EventCursor = -1;
    uint16_t m_CursorState = kCursorSeek;
    std::string m_Name;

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
    void SetCullingType(int type);
    // The renderers of the game object became visible or invisible: a component animated only
    // while visible joins or leaves the update list.
    void SetVisible(bool visible);
    bool IsCulled() const { return m_CullingType == 1 && !m_Visible; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on) { m_AnimatePhysics = on; }
    const std::vector<int32_t>& GetClipIDs() const { return m_Animations; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }

    // Answers true in every case; a name no state has is reported.
    bool Play(const std::string& name, int mode);
    bool PlayDefault(int mode);
    void CrossFadeState(const std::string& name, float fadeLength, int mode);
    void BlendState(const std::string& name, float targetWeight, float fadeLength);
    void Stop();
    void StopState(const std::string& name);
    void Rewind();
    void RewindState(const std::string& name);
    bool IsPlaying() const;
    bool IsPlayingState(const std::string& name) const;
    AnimationState* GetState(const std::string& name);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);

    // Adds the clip under the name (replacing a clip of that name).
    void AddClip(AnimationClip* clip, const std::string& name);
    void RemoveClip(AnimationClip* clip);
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }

    // Advances every state to the engine time and samples what plays.
    void UpdateAnimation(double currentTime);
    // Samples the states as they stand.
    void Sample();

    // The animation module's per-frame hook.
    static void UpdateAll();

private:
    void BuildAnimationStates();
    void UpdateAnimationStates(double currentTime);
    void CrossFade(AnimationState& target, int mode, float fadeLength);
    void SortStates();
    void RebuildBoundCurves();
    void SampleInternal();
    void ReleaseStates();

    // A curve bound for sampling: a transform rotation, position or scale, or a property
    // through the registry.
    struct LegacyBoundCurve
    {
        BoundCurve bound;
        int32_t targetID = 0;
        bool rotation = false;
        int vectorKind = kUnbound; // kBindLocalPosition or kBindLocalScale for vector curves
    };

    int32_t m_Animation = 0; // default clip
    std::vector<int32_t> m_Animations;
    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = 0;

    std::vector<AnimationState*> m_States;
    std::vector<LegacyBoundCurve> m_BoundCurves;
    uint32_t m_DirtyMask = 1;
    bool m_InManager = false;
    bool m_Visible = false;
    int m_UpdateDepth = 0;
    std::vector<AnimationState*> m_Retired; // states removed while an update runs
};

// Each frame's playing states (object, state, time, weight, layer), printed after the frame's
// first animation update; the frame number comes from the source (null: 0).
void SetAnimationTrace(bool enabled, unsigned (*frameSource)());
// The trace lines of every listed component's enabled states.
std::string DescribePlayingAnimationStates(unsigned frame);

void RegisterAnimationClasses();
