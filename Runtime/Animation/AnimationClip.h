#pragma once
// An animation clip: rotation, position and scale curves of transforms below the animated root
// (rotations kept compressed where that loses no timing, restored on load), float and object
// reference curves on properties named by path, class, attribute and script, time-ordered
// events, the wrap mode its states take over, and for the Animator a muscle clip with its
// binding table.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Meshes/CompressedRotationCurve.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/UserList.h"

namespace Kelvo
{
struct ClipMuscleConstant;
}
class AnimationState;

struct Vector3Keyframe
{
    float time = 0.0f;
    Vector3f value{0.0f, 0.0f, 0.0f};
    Vector3f inSlope{0.0f, 0.0f, 0.0f};
    Vector3f outSlope{0.0f, 0.0f, 0.0f};
};

struct Vector3AnimationCurve
{
    std::vector<Vector3Keyframe> keys;
    int preInfinity = 2;
    int postInfinity = 2;
    int cacheIndex = -1;
    mutable CurveSegmentCache<3> segment;
    void ResetCache()
    {
        cacheIndex = -1;
        segment.Reset();
    }
};

// The value at t through the segment cache (the first or last key's value outside the keys).
Vector3f EvaluateCachedSegment(const Vector3AnimationCurve& curve, float t);

// A position or scale curve and the transform it animates.
struct Vector3Curve
{
    std::string path;
    Vector3AnimationCurve curve;
};

struct PPtrKeyframe
{
    float time = 0.0f;
    int32_t value = 0; // instance ID
};

// Object-reference keys on a property.
struct PPtrCurve
{
    std::vector<PPtrKeyframe> curve;
    std::string attribute;
    std::string path;
    int classID = 0;
    int32_t script = 0;
};

struct AABBf
{
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    Vector3f m_Extent{0.0f, 0.0f, 0.0f};
};

// A float curve and what it animates.
struct FloatCurve
{
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int classID = 0;
    int32_t script = 0; // instance ID of the script asset for script fields
};

// The abstract base of what a controller state can play: a named asset.
class Motion : public NamedObject
{
public:
    static constexpr int kClassId = 207;
    static const char* GetClassStringStatic() { return "Motion"; }
    Motion(MemoryLabel label, int mode) : NamedObject(label, mode), m_Users(this) {}
    ~Motion() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    // Links a user's list (a controller's clip dependencies) with this motion's users, both
    // ways: whichever side goes first takes the link out of the other.
    void AddObjectUser(UserList& users);
    // Last user first; a user may unlink itself while being told.
    void NotifyObjectUsers(const MessageIdentifier& message) { m_Users.NotifyAll(message); }
    const UserList& GetUsers() const { return m_Users; }

private:
    UserList m_Users;
};

class AnimationClip : public Motion
{
public:
    static constexpr int kClassId = 74;
    static constexpr int kSerializedVersion = 4;
    static const char* GetClassStringStatic() { return "AnimationClip"; }
    AnimationClip(MemoryLabel label, int mode);
    ~AnimationClip() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    // Restores the compressed rotation curves and tells the playing states.
    void OnAfterLoad(int mode) override;
    // A type outside 1..3 drops the muscle clip and becomes legacy.
    void CheckConsistency() override;
    void VirtualWrite(BinaryWriteTransfer& transfer) override;
    void VirtualRead(BinaryReadTransfer& transfer) override;
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    enum
    {
        kLegacy = 1,
    };
    bool IsAnimatorMotion() const { return m_AnimationType == 2 || m_AnimationType == 3; }

    // Adds, replaces or (curve null) removes a curve: transform rotation components merge into
    // the path's rotation curve, anything else is a float curve. Errors are logged.
    void SetCurve(const std::string& path, int classID, int32_t script, const std::string& property,
                  const AnimationCurve* curve);
    void AddRotationCurve(const QuaternionCurve& curve);
    void AddPositionCurve(const Vector3Curve& curve);
    void AddScaleCurve(const Vector3Curve& curve);
    void AddPPtrCurve(const PPtrCurve& curve);
    // Empties every curve vector (events stay) and drops the muscle clip.
    void ClearCurves();
    // Makes neighbouring rotation keys lie in one hemisphere and smooths their slopes.
    void EnsureQuaternionContinuity();

    // Inserts before the first event not earlier than it (so ahead of events at its time).
    void AddEvent(const AnimationEvent& event);
    bool HasAnyEvent() const { return !m_Events.empty(); }
    std::vector<AnimationEvent>& GetEvents() { return m_Events; }
    // Fires the events passed between `from` and `to` on the target; from > to means playback
    // wrapped past the end.
    void FireEvents(Object& target, float from, float to);

    // (start, stop) over every key and event; (0, 1) without any.
    std::pair<float, float> GetRange();
    // The muscle clip's span for an Animator clip that has one, else the range's stop.
    float GetLength();

    // The muscle clip when there is one (it counts only with a stored size).
    Kelvo::ClipMuscleConstant* GetMuscleClip() const;
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // Reads a muscle clip stream into the clip; false (muscle clip dropped) when it is damaged.
    bool SetMuscleClipStream(const uint8_t* bytes, size_t size);
    std::vector<GenericBinding>& GetGenericBindings() { return m_GenericBindings; }
    std::vector<int32_t>& GetPPtrCurveMapping() { return m_PPtrCurveMapping; }

    // Tells users and playing states that curves, events or the loaded state changed.
    void ClipWasModified(bool dropMuscleClip);

    // The one callback told (clip or null, its playing states) of every change of a clip.
    using ClipChangedCallback = void (*)(AnimationClip* clip, std::vector<AnimationState*>& states);
    static void SetClipChangedCallback(ClipChangedCallback callback);
    static ClipChangedCallback GetClipChangedCallback();
    std::vector<AnimationState*>& GetPlayingStates() { return m_PlayingStates; }

    std::vector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    std::vector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    std::vector<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    std::vector<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    std::vector<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool on) { m_Compressed = on; }
    const AABBf& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABBf& bounds) { m_Bounds = bounds; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode) { m_WrapMode = wrapMode; }
    int GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int type) { m_AnimationType = type; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    // Counts changes of the curves, so that players know to bind again.
    uint32_t GetVersion() const { return m_Version; }

private:
    void DropMuscleClip();
    void EnsureMuscleClip();
    void NotifyChanged();
    void TellPlayingStates();
    // After a read: removes the transform curves that hold a key no sample can use.
    void DropCurvesWithUnusableKeys();

    Kelvo::memory::ChainedAllocator m_ClipAllocator;
    std::vector<AnimationState*> m_PlayingStates;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int m_WrapMode = 0;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    int m_AnimationType = kLegacy;
    Kelvo::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    // Set by a read whose stored muscle clip size exceeds the bytes that follow it.
    bool m_MuscleClipSizeRefused = false;
    std::vector<GenericBinding> m_GenericBindings;
    std::vector<int32_t> m_PPtrCurveMapping;
    std::pair<float, float> m_CachedRange;
    AABBf m_Bounds;
    uint32_t m_Version = 0;
};

// A vector curve's value at t (Hermite between keys, held at the ends).
Vector3f EvaluateVector3Curve(const Vector3AnimationCurve& curve, float t);

// A quaternion curve's value at t (Hermite between keys, held at the ends).
Quaternionf EvaluateRotationCurve(const QuaternionAnimationCurve& curve, float t);

void RegisterAnimationClipClass();
