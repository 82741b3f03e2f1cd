#pragma once
// MovraEngine.AnimationCurve, AnimationClip, Animation and AnimationState of legacy
// animation, and the value types Keyframe, WrapMode, PlayMode and AnimationBlendMode. Every
// member ends in an internal call. A managed AnimationState names its component and state
// name, so it fails cleanly once either is gone.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    int32_t m_TangentMode;
};

enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};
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

// A float curve; owns its native curve.
struct AnimationCurve : tressel::Object
{
    intptr_t m_Ptr;

    // A curve through the keys (none: empty).
    void Construct(tressel::ArrayOf<Keyframe>* keys);
    static AnimationCurve* New(tressel::ArrayOf<Keyframe>* keys);
    // A straight line between two keys.
    static AnimationCurve* Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    void Init(tressel::ArrayOf<Keyframe>* keys);
    float Evaluate(float time);
    int32_t get_length();
    void Cleanup();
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
};

struct Animation;

struct AnimationState : tressel::Object
{
    Animation* m_Animation;
    tressel::String* m_Name;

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
    tressel::String* get_name() { return m_Name; }
};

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
    void CrossFade(tressel::String* name, float fadeLength, PlayMode mode);
    void Blend(tressel::String* name, float targetWeight, float fadeLength);
    void Stop();
    void Stop(tressel::String* name) { Internal_StopByName(name); }
    void Internal_StopByName(tressel::String* name);
    void Rewind();
    void Rewind(tressel::String* name) { Internal_RewindByName(name); }
    void Internal_RewindByName(tressel::String* name);
    void Sample();
    void AddClip(AnimationClip* clip, tressel::String* newName) { AddClip(clip, newName, INT32_MIN, INT32_MAX, false); }
    void AddClip(AnimationClip* clip, tressel::String* newName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame);
    void RemoveClip(AnimationClip* clip);
    int32_t GetClipCount();
};

// Keeps the classes of this unit in a program that names none of them.
void LinkAnimationApi();
} // namespace MovraEngine
