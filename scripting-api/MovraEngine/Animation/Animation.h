/*
 * Declares the script-facing side of legacy animation, where convenience overloads fill in
 * defaults and forward to one full overload. Curves, events and states each carry a native
 * record's address in m_Ptr, while clips and the Animation component build on the engine's own
 * Object and Behaviour. A script adds clips to an Animation under a name, then plays, fades or
 * queues by that name. The queueing calls, the indexer, GetStateAtIndex and the enumerator hand
 * back AnimationState objects, through which a single playback is tuned.
 */
#pragma once
// MovraEngine.AnimationCurve, AnimationClip, AnimationEvent, Animation and AnimationState of
// legacy animation, and the value types Keyframe, WrapMode, PlayMode, QueueMode,
// AnimationBlendMode and AnimationCullingType. Every member ends in an internal call. A
// managed AnimationState holds its native record, which clears it when the state goes.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
// Make fills this aggregate by position, so the field order is part of the contract: time, value,
// in tangent, out tangent. Swapping two fields would still compile, because all four are floats,
// and would silently exchange their values.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    static Keyframe Make(float time, float value) { return Keyframe{time, value, 0.0f, 0.0f}; }
    static Keyframe Make(float time, float value, float inTangent, float outTangent)
    {
        return Keyframe{time, value, inTangent, outTangent};
    }
    // The constructors scripts call: without tangents both are 0.
    void Construct(float time, float value) { *this = Make(time, value); }
    // Assigns the whole struct, so nothing of an earlier key survives a second call.
    void Construct(float time, float value, float inTangent, float outTangent)
    {
        *this = Make(time, value, inTangent, outTangent);
    }
    float get_time() const { return m_Time; }
};

// The numbers are fixed by hand and skip 3, so a WrapMode can't serve as an index into a table of
// five entries.
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};
// StopAll is 4, not 1: convert by comparing with the names, never from a bool.
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};
enum class AnimationBlendMode : int32_t
{
    Blend = 0,
    Additive = 1,
};
// PlayNow is 2 and the value 1 has no name here, so a cast from an integer must not assume the
// values are consecutive.
enum class QueueMode : int32_t
{
    CompleteOthers = 0,
    PlayNow = 2,
};
enum class AnimationCullingType : int32_t
{
    AlwaysAnimate = 0,
    BasedOnRenderers = 1,
};

// Needed ahead of its definition because AnimationEvent returns a pointer to it.
struct AnimationState;

// An event a clip calls: the native record it owns (made by its constructor) or borrows (the
// clip's own record while a handler runs).
struct AnimationEvent : tressel::Object
{
    intptr_t m_Ptr;
    int32_t m_Source; // 1: the record is this object's own

    void Construct();
    static AnimationEvent* New();
    void Create();
    // Ownership turns on m_Source: only with 1 is the record this object's to free. A borrowed
    // record still belongs to the clip once the handler returns.
    void Destroy();
    void Finalize();

    tressel::String* get_data();
    void set_data(tressel::String* value);
    tressel::String* get_stringParameter();
    void set_stringParameter(tressel::String* value);
    float get_floatParameter();
    void set_floatParameter(float value);
    int32_t get_intParameter();
    void set_intParameter(int32_t value);
    MovraEngine::Object* get_objectReferenceParameter();
    void set_objectReferenceParameter(MovraEngine::Object* value);
    tressel::String* get_functionName();
    void set_functionName(tressel::String* value);
    float get_time();
    void set_time(float value);
    int32_t get_messageOptions();
    void set_messageOptions(int32_t value);
    AnimationState* get_animationState();
};

// A float curve; owns its native curve.
struct AnimationCurve : tressel::Object
{
    intptr_t m_Ptr;

    // A curve through the keys (none: empty).
    void Construct(tressel::ArrayOf<Keyframe>* keys);
    // A null array stands for no keys, so this form gives the empty curve.
    void Construct() { Construct(nullptr); }
    static AnimationCurve* New(tressel::ArrayOf<Keyframe>* keys);
    // A straight line between two keys.
    static AnimationCurve* Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    void Init(tressel::ArrayOf<Keyframe>* keys);
    float Evaluate(float time);
    int32_t get_length();
    tressel::ArrayOf<Keyframe>* get_keys();
    // The key at an index (the indexer).
    Keyframe get_Item(int32_t index) { return GetKey_Internal(index); }
    // The key comes back by value: changing the returned Keyframe leaves the curve as it was.
    Keyframe GetKey_Internal(int32_t index);
    void Cleanup();
    // The native curve lies outside the managed heap, so collecting this object alone would not
    // release it; finalization therefore goes through Cleanup.
    void Finalize() { Cleanup(); }
};

struct AnimationClip : Object
{
    void Construct();
    static AnimationClip* New();
    static void Internal_CreateAnimationClip(AnimationClip* self);
    float get_length();
    WrapMode get_wrapMode();
    void set_wrapMode(WrapMode value);
    void SetCurve(tressel::String* relativePath, tressel::TypeObject* type, tressel::String* propertyName,
                  AnimationCurve* curve);
    void ClearCurves();
    float get_frameRate();
    void set_frameRate(float value);
    void EnsureQuaternionContinuity();
    void AddEvent(AnimationEvent* evt);
    Bounds get_localBounds();
    void set_localBounds(Bounds value);
};

struct Animation;

struct Transform;

// Unlike the curve and the event, this type declares neither Construct nor New: a state is
// obtained from an Animation. A script may keep the object longer than the native state lives, so
// m_Ptr has to be tested for 0 before it is used.
struct AnimationState : tressel::Object
{
    intptr_t m_Ptr; // the native state; 0 once it is destroyed

    bool get_enabled();
    void set_enabled(bool value);
    float get_weight();
    void set_weight(float value);
    WrapMode get_wrapMode();
    void set_wrapMode(WrapMode value);
    float get_time();
    void set_time(float value);
    float get_speed();
    void set_speed(float value);
    float get_length();
    int32_t get_layer();
    void set_layer(int32_t value);
    AnimationBlendMode get_blendMode();
    void set_blendMode(AnimationBlendMode value);
    float get_normalizedTime();
    void set_normalizedTime(float value);
    float get_normalizedSpeed();
    void set_normalizedSpeed(float value);
    AnimationClip* get_clip();
    tressel::String* get_name();
    void set_name(tressel::String* value);
    void AddMixingTransform(Transform* mix, bool recursive);
    void AddMixingTransform(Transform* mix) { AddMixingTransform(mix, true); }
    void RemoveMixingTransform(Transform* mix);
};

struct AnimationStateEnumerator;

struct Animation : Behaviour
{
    AnimationClip* get_clip();
    void set_clip(AnimationClip* value);
    bool get_playAutomatically();
    void set_playAutomatically(bool value);
    WrapMode get_wrapMode();
    void set_wrapMode(WrapMode value);
    bool get_isPlaying();
    bool IsPlaying(tressel::String* name);
    // The state of that name, or null.
    AnimationState* get_Item(tressel::String* name);
    bool Play(tressel::String* name) { return Play(name, PlayMode::StopSameLayer); }
    bool Play(tressel::String* name, PlayMode mode);
    // Chosen by argument type alone. PlayMode is a scoped enum, so an integer never converts to
    // it; Play(0) would take the name overload with a null string.
    bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
    // The default fade of 0.3 is written out separately here, in both short Blend forms and in the
    // shortest CrossFadeQueued, so a new default has to be changed in each place.
    void CrossFade(tressel::String* name) { CrossFade(name, 0.3f, PlayMode::StopSameLayer); }
    void CrossFade(tressel::String* name, float fadeLength) { CrossFade(name, fadeLength, PlayMode::StopSameLayer); }
    void CrossFade(tressel::String* name, float fadeLength, PlayMode mode);
    void Blend(tressel::String* name) { Blend(name, 1.0f, 0.3f); }
    // The second argument is the weight, not the fade: Blend(name, 0.5f) fades to weight 0.5 over
    // 0.3, while CrossFade(name, 0.5f) sets a fade length of 0.5.
    void Blend(tressel::String* name, float targetWeight) { Blend(name, targetWeight, 0.3f); }
    void Blend(tressel::String* name, float targetWeight, float fadeLength);
    void Stop();
    // A null name still comes here and does not turn into the Stop() without arguments.
    void Stop(tressel::String* name) { Internal_StopByName(name); }
    void Internal_StopByName(tressel::String* name);
    void Rewind();
    void Rewind(tressel::String* name) { Internal_RewindByName(name); }
    void Internal_RewindByName(tressel::String* name);
    void Sample();
    // The frame range runs from the lowest to the highest int32_t, so no frame number falls
    // outside it. Computing lastFrame - firstFrame in 32 bits would overflow for these defaults.
    void AddClip(AnimationClip* clip, tressel::String* newName) { AddClip(clip, newName, INT32_MIN, INT32_MAX, false); }
    void AddClip(AnimationClip* clip, tressel::String* newName, int32_t firstFrame, int32_t lastFrame)
    {
        AddClip(clip, newName, firstFrame, lastFrame, false);
    }
    void AddClip(AnimationClip* clip, tressel::String* newName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame);
    void RemoveClip(AnimationClip* clip);
    // A bare nullptr fits this overload and the clip one equally well and does not compile; the
    // caller has to pass a typed pointer.
    void RemoveClip(tressel::String* clipName) { RemoveClip2(clipName); }
    void RemoveClip2(tressel::String* clipName);
    int32_t GetClipCount();
    // The short forms go straight to the four-argument overload. By default the new state waits
    // for the others (CompleteOthers) and affects its own layer only (StopSameLayer).
    AnimationState* CrossFadeQueued(tressel::String* name)
    {
        return CrossFadeQueued(name, 0.3f, QueueMode::CompleteOthers, PlayMode::StopSameLayer);
    }
    AnimationState* CrossFadeQueued(tressel::String* name, float fadeLength)
    {
        return CrossFadeQueued(name, fadeLength, QueueMode::CompleteOthers, PlayMode::StopSameLayer);
    }
    AnimationState* CrossFadeQueued(tressel::String* name, float fadeLength, QueueMode queue)
    {
        return CrossFadeQueued(name, fadeLength, queue, PlayMode::StopSameLayer);
    }
    AnimationState* CrossFadeQueued(tressel::String* name, float fadeLength, QueueMode queue, PlayMode mode);
    AnimationState* PlayQueued(tressel::String* name) { return PlayQueued(name, QueueMode::CompleteOthers, PlayMode::StopSameLayer); }
    AnimationState* PlayQueued(tressel::String* name, QueueMode queue) { return PlayQueued(name, queue, PlayMode::StopSameLayer); }
    AnimationState* PlayQueued(tressel::String* name, QueueMode queue, PlayMode mode);
    bool PlayDefaultAnimation(PlayMode mode);
    bool Play() { return PlayDefaultAnimation(PlayMode::StopSameLayer); }
    void SyncLayer(int32_t layer);
    AnimationState* GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
    bool get_animatePhysics();
    void set_animatePhysics(bool value);
    bool get_animateOnlyIfVisible();
    void set_animateOnlyIfVisible(bool value);
    AnimationCullingType get_cullingType();
    void set_cullingType(AnimationCullingType value);
    Bounds get_localBounds();
    void set_localBounds(Bounds value);
    // The clip of the state of that name; null when there is no such live state.
    AnimationClip* GetClip(tressel::String* name);
    AnimationStateEnumerator* GetEnumerator();
};

// Walks an Animation's states by index; the count is asked again at every step.
struct AnimationStateEnumerator : tressel::Object
{
    Animation* m_Outer;
    // -1 means before the first state, so MoveNext has to be called before get_Current, also after
    // Reset.
    int32_t m_CurrentIndex;

    bool MoveNext();
    AnimationState* get_Current();
    void Reset() { m_CurrentIndex = -1; }
};

// Keeps the classes of this unit in a program that names none of them.
void LinkAnimationApi();
} // namespace MovraEngine
