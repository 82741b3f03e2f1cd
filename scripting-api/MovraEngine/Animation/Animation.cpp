/*
 * Joins the script-visible animation classes to the engine calls that do their work. Call slots
 * name those calls, class definitions list the fields and methods a script can see, and the method
 * bodies tie the two together. A script call reaches a C++ method, which fetches the function from
 * its slot with Get() and passes itself as the first argument. Times, weights, wrap modes and
 * clips are not kept in C++ fields here but read and written through the slots. Logic of its own
 * is found in object creation, the straight-line curve, clip lookup by name, the event finalizer
 * and the state enumerator.
 */
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;
using tressel::TypeObject;

namespace
{
// The class prefix is joined to the call's name by literal concatenation, so the argument has to
// be a string literal: CURVE_CALL("GetKeys()") becomes "MovraEngine.AnimationCurve::GetKeys()".
// The full text is the name, including the parameter types in script spelling with commas and no
// spaces between them.
#define CURVE_CALL(name) "MovraEngine.AnimationCurve::" name
#define CLIP_CALL(name) "MovraEngine.AnimationClip::" name
#define STATE_CALL(name) "MovraEngine.AnimationState::" name
#define ANIMATION_CALL(name) "MovraEngine.Animation::" name
#define EVENT_CALL(name) "MovraEngine.AnimationEvent::" name

// A slot's template arguments are the return type, the receiver and then the parameters, while the
// string spells the same parameters with their script type names: String* is System.String, float
// is System.Single, int32_t is System.Int32. The two descriptions belong together, so a change to
// a parameter has to be made in both.
CallSlot<void, AnimationEvent*> s_EventCreate(EVENT_CALL("Create()"));
CallSlot<void, AnimationEvent*> s_EventDestroy(EVENT_CALL("Destroy()"));
CallSlot<String*, AnimationEvent*> s_EventGetData(EVENT_CALL("get_data()"));
CallSlot<void, AnimationEvent*, String*> s_EventSetData(EVENT_CALL("set_data(System.String)"));
CallSlot<String*, AnimationEvent*> s_EventGetString(EVENT_CALL("get_stringParameter()"));
CallSlot<void, AnimationEvent*, String*> s_EventSetString(EVENT_CALL("set_stringParameter(System.String)"));
CallSlot<float, AnimationEvent*> s_EventGetFloat(EVENT_CALL("get_floatParameter()"));
CallSlot<void, AnimationEvent*, float> s_EventSetFloat(EVENT_CALL("set_floatParameter(System.Single)"));
CallSlot<int32_t, AnimationEvent*> s_EventGetInt(EVENT_CALL("get_intParameter()"));
CallSlot<void, AnimationEvent*, int32_t> s_EventSetInt(EVENT_CALL("set_intParameter(System.Int32)"));
CallSlot<Object*, AnimationEvent*> s_EventGetObject(EVENT_CALL("get_objectReferenceParameter()"));
CallSlot<void, AnimationEvent*, Object*> s_EventSetObject(
    EVENT_CALL("set_objectReferenceParameter(MovraEngine.Object)"));
CallSlot<String*, AnimationEvent*> s_EventGetFunction(EVENT_CALL("get_functionName()"));
CallSlot<void, AnimationEvent*, String*> s_EventSetFunction(EVENT_CALL("set_functionName(System.String)"));
CallSlot<float, AnimationEvent*> s_EventGetTime(EVENT_CALL("get_time()"));
CallSlot<void, AnimationEvent*, float> s_EventSetTime(EVENT_CALL("set_time(System.Single)"));
// The options travel as a plain int32_t although the setter's name spells the enum type. The same
// is done with the wrap, blend, play, queue and culling modes below: the name keeps the enum, the
// C++ signature carries its integer.
CallSlot<int32_t, AnimationEvent*> s_EventGetOptions(EVENT_CALL("get_messageOptions()"));
CallSlot<void, AnimationEvent*, int32_t> s_EventSetOptions(
    EVENT_CALL("set_messageOptions(MovraEngine.SendMessageOptions)"));
// The state has a getter only; there is no slot through which a script could set it.
CallSlot<AnimationState*, AnimationEvent*> s_EventGetState(EVENT_CALL("get_animationState()"));

// An array parameter is written with the element type and brackets in the name, and as
// ArrayOf<Keyframe>* in the signature.
CallSlot<void, AnimationCurve*, tressel::ArrayOf<Keyframe>*> s_CurveInit(CURVE_CALL("Init(MovraEngine.Keyframe[])"));
CallSlot<float, AnimationCurve*, float> s_CurveEvaluate(CURVE_CALL("Evaluate(System.Single)"));
CallSlot<int32_t, AnimationCurve*> s_CurveLength(CURVE_CALL("get_length()"));
CallSlot<void, AnimationCurve*> s_CurveCleanup(CURVE_CALL("Cleanup()"));
// The key comes back by value, not through a pointer, so the C++ layout of Keyframe has to agree
// with what the called function returns.
CallSlot<Keyframe, AnimationCurve*, int32_t> s_CurveGetKey(CURVE_CALL("GetKey_Internal(System.Int32)"));
CallSlot<tressel::ArrayOf<Keyframe>*, AnimationCurve*> s_CurveGetKeys(CURVE_CALL("GetKeys()"));

// The clip is named inside the parentheses here because the call is a static one that takes the
// object as an ordinary parameter. Instance calls such as get_length() leave the receiver out of
// the name. In C++ both kinds look alike, with the object as the first argument.
CallSlot<void, AnimationClip*> s_ClipCreate(CLIP_CALL("Internal_CreateAnimationClip(MovraEngine.AnimationClip)"));
CallSlot<float, AnimationClip*> s_ClipLength(CLIP_CALL("get_length()"));
CallSlot<int32_t, AnimationClip*> s_ClipGetWrap(CLIP_CALL("get_wrapMode()"));
CallSlot<void, AnimationClip*, int32_t> s_ClipSetWrap(CLIP_CALL("set_wrapMode(MovraEngine.WrapMode)"));
CallSlot<void, AnimationClip*, String*, TypeObject*, String*, AnimationCurve*> s_ClipSetCurve(
    CLIP_CALL("SetCurve(System.String,System.Type,System.String,MovraEngine.AnimationCurve)"));
CallSlot<void, AnimationClip*> s_ClipClear(CLIP_CALL("INTERNAL_CALL_ClearCurves(MovraEngine.AnimationClip)"));
CallSlot<float, AnimationClip*> s_ClipGetRate(CLIP_CALL("get_frameRate()"));
CallSlot<void, AnimationClip*, float> s_ClipSetRate(CLIP_CALL("set_frameRate(System.Single)"));
CallSlot<void, AnimationClip*> s_ClipContinuity(
    CLIP_CALL("INTERNAL_CALL_EnsureQuaternionContinuity(MovraEngine.AnimationClip)"));
CallSlot<void, AnimationClip*, AnimationEvent*> s_ClipAddEvent(CLIP_CALL("AddEvent(MovraEngine.AnimationEvent)"));
// Bounds crosses as a pointer, spelled MovraEngine.Bounds& in the name, for reading and for
// writing alike. The getter therefore returns void and fills the caller's variable.
CallSlot<void, AnimationClip*, Bounds*> s_ClipGetBounds(CLIP_CALL("INTERNAL_get_localBounds(MovraEngine.Bounds&)"));
CallSlot<void, AnimationClip*, Bounds*> s_ClipSetBounds(CLIP_CALL("INTERNAL_set_localBounds(MovraEngine.Bounds&)"));

CallSlot<bool, AnimationState*> s_StateGetEnabled(STATE_CALL("get_enabled()"));
CallSlot<void, AnimationState*, bool> s_StateSetEnabled(STATE_CALL("set_enabled(System.Boolean)"));
CallSlot<float, AnimationState*> s_StateGetWeight(STATE_CALL("get_weight()"));
CallSlot<void, AnimationState*, float> s_StateSetWeight(STATE_CALL("set_weight(System.Single)"));
CallSlot<int32_t, AnimationState*> s_StateGetWrap(STATE_CALL("get_wrapMode()"));
CallSlot<void, AnimationState*, int32_t> s_StateSetWrap(STATE_CALL("set_wrapMode(MovraEngine.WrapMode)"));
CallSlot<float, AnimationState*> s_StateGetTime(STATE_CALL("get_time()"));
CallSlot<void, AnimationState*, float> s_StateSetTime(STATE_CALL("set_time(System.Single)"));
CallSlot<float, AnimationState*> s_StateGetSpeed(STATE_CALL("get_speed()"));
CallSlot<void, AnimationState*, float> s_StateSetSpeed(STATE_CALL("set_speed(System.Single)"));
// Length has no setter, and neither has the clip further down.
CallSlot<float, AnimationState*> s_StateLength(STATE_CALL("get_length()"));
CallSlot<int32_t, AnimationState*> s_StateGetLayer(STATE_CALL("get_layer()"));
CallSlot<void, AnimationState*, int32_t> s_StateSetLayer(STATE_CALL("set_layer(System.Int32)"));
CallSlot<int32_t, AnimationState*> s_StateGetBlend(STATE_CALL("get_blendMode()"));
CallSlot<void, AnimationState*, int32_t> s_StateSetBlend(STATE_CALL("set_blendMode(MovraEngine.AnimationBlendMode)"));
// Normalized time and speed have calls of their own; they are not worked out here from time, speed
// and length, so no division by a zero length arises on this side.
CallSlot<float, AnimationState*> s_StateGetNormTime(STATE_CALL("get_normalizedTime()"));
CallSlot<void, AnimationState*, float> s_StateSetNormTime(STATE_CALL("set_normalizedTime(System.Single)"));
CallSlot<float, AnimationState*> s_StateGetNormSpeed(STATE_CALL("get_normalizedSpeed()"));
CallSlot<void, AnimationState*, float> s_StateSetNormSpeed(STATE_CALL("set_normalizedSpeed(System.Single)"));
CallSlot<AnimationClip*, AnimationState*> s_StateClip(STATE_CALL("get_clip()"));
CallSlot<String*, AnimationState*> s_StateGetName(STATE_CALL("get_name()"));
CallSlot<void, AnimationState*, String*> s_StateSetName(STATE_CALL("set_name(System.String)"));
CallSlot<void, AnimationState*, Transform*, bool> s_StateAddMix(
    STATE_CALL("AddMixingTransform(MovraEngine.Transform,System.Boolean)"));
// Compare this name with INTERNAL_CALL_Sample(MovraEngine.Animation) below: here the one listed
// type is the argument and the state is the unlisted receiver, so the slot takes two pointers;
// there the listed type is the receiver itself, so the slot takes one.
CallSlot<void, AnimationState*, Transform*> s_StateRemoveMix(STATE_CALL("RemoveMixingTransform(MovraEngine.Transform)"));

CallSlot<AnimationClip*, Animation*> s_GetClip(ANIMATION_CALL("get_clip()"));
CallSlot<void, Animation*, AnimationClip*> s_SetClip(ANIMATION_CALL("set_clip(MovraEngine.AnimationClip)"));
CallSlot<bool, Animation*> s_GetAuto(ANIMATION_CALL("get_playAutomatically()"));
CallSlot<void, Animation*, bool> s_SetAuto(ANIMATION_CALL("set_playAutomatically(System.Boolean)"));
CallSlot<int32_t, Animation*> s_GetWrap(ANIMATION_CALL("get_wrapMode()"));
CallSlot<void, Animation*, int32_t> s_SetWrap(ANIMATION_CALL("set_wrapMode(MovraEngine.WrapMode)"));
// Two separate questions: this call takes no name and answers for the component as a whole, while
// the next one asks about a single named state.
CallSlot<bool, Animation*> s_IsPlayingAny(ANIMATION_CALL("get_isPlaying()"));
CallSlot<bool, Animation*, String*> s_IsPlaying(ANIMATION_CALL("IsPlaying(System.String)"));
CallSlot<AnimationState*, Animation*, String*> s_GetState(ANIMATION_CALL("GetState(System.String)"));
CallSlot<bool, Animation*, String*, int32_t> s_Play(ANIMATION_CALL("Play(System.String,MovraEngine.PlayMode)"));
CallSlot<void, Animation*, String*, float, int32_t> s_CrossFade(
    ANIMATION_CALL("CrossFade(System.String,System.Single,MovraEngine.PlayMode)"));
CallSlot<void, Animation*, String*, float, float> s_Blend(
    ANIMATION_CALL("Blend(System.String,System.Single,System.Single)"));
// Stopping and rewinding each have two calls under different names, one for the whole component
// and one for a single name, so the by-name forms cannot be reached by passing a null name to this
// one.
CallSlot<void, Animation*> s_Stop(ANIMATION_CALL("INTERNAL_CALL_Stop(MovraEngine.Animation)"));
CallSlot<void, Animation*, String*> s_StopByName(ANIMATION_CALL("Internal_StopByName(System.String)"));
CallSlot<void, Animation*> s_Rewind(ANIMATION_CALL("INTERNAL_CALL_Rewind(MovraEngine.Animation)"));
CallSlot<void, Animation*, String*> s_RewindByName(ANIMATION_CALL("Internal_RewindByName(System.String)"));
CallSlot<void, Animation*> s_Sample(ANIMATION_CALL("INTERNAL_CALL_Sample(MovraEngine.Animation)"));
// Only the full five-argument form has a slot. The shorter AddClip overloads registered further
// down have none of their own, and the same holds for the shorter forms of CrossFade, Blend,
// CrossFadeQueued and PlayQueued.
CallSlot<void, Animation*, AnimationClip*, String*, int32_t, int32_t, bool> s_AddClip(
    ANIMATION_CALL("AddClip(MovraEngine.AnimationClip,System.String,System.Int32,System.Int32,System.Boolean)"));
CallSlot<void, Animation*, AnimationClip*> s_RemoveClip(ANIMATION_CALL("RemoveClip(MovraEngine.AnimationClip)"));
CallSlot<int32_t, Animation*> s_ClipCount(ANIMATION_CALL("GetClipCount()"));
// Removal by name uses a differently named call from removal by clip, so the two slots differ in
// more than their parameter type.
CallSlot<void, Animation*, String*> s_RemoveClip2(ANIMATION_CALL("RemoveClip2(System.String)"));
CallSlot<AnimationState*, Animation*, String*, float, int32_t, int32_t> s_CrossFadeQueued(
    ANIMATION_CALL("CrossFadeQueued(System.String,System.Single,MovraEngine.QueueMode,MovraEngine.PlayMode)"));
CallSlot<AnimationState*, Animation*, String*, int32_t, int32_t> s_PlayQueued(
    ANIMATION_CALL("PlayQueued(System.String,MovraEngine.QueueMode,MovraEngine.PlayMode)"));
// Playing without a name is a call of its own that takes just the play mode; the Play slot above
// needs a name.
CallSlot<bool, Animation*, int32_t> s_PlayDefault(ANIMATION_CALL("PlayDefaultAnimation(MovraEngine.PlayMode)"));
CallSlot<void, Animation*, int32_t> s_SyncLayer(ANIMATION_CALL("INTERNAL_CALL_SyncLayer(MovraEngine.Animation,System.Int32)"));
// This call and the count below it are what the enumerator at the end of the file walks with:
// indices run from 0 to the count minus one.
CallSlot<AnimationState*, Animation*, int32_t> s_StateAt(ANIMATION_CALL("GetStateAtIndex(System.Int32)"));
CallSlot<int32_t, Animation*> s_StateCount(ANIMATION_CALL("GetStateCount()"));
CallSlot<bool, Animation*> s_GetPhysics(ANIMATION_CALL("get_animatePhysics()"));
CallSlot<void, Animation*, bool> s_SetPhysics(ANIMATION_CALL("set_animatePhysics(System.Boolean)"));
CallSlot<bool, Animation*> s_GetOnlyVisible(ANIMATION_CALL("get_animateOnlyIfVisible()"));
CallSlot<void, Animation*, bool> s_SetOnlyVisible(ANIMATION_CALL("set_animateOnlyIfVisible(System.Boolean)"));
CallSlot<int32_t, Animation*> s_GetCulling(ANIMATION_CALL("get_cullingType()"));
CallSlot<void, Animation*, int32_t> s_SetCulling(ANIMATION_CALL("set_cullingType(MovraEngine.AnimationCullingType)"));
CallSlot<void, Animation*, Bounds*> s_GetBounds(ANIMATION_CALL("INTERNAL_get_localBounds(MovraEngine.Bounds&)"));
CallSlot<void, Animation*, Bounds*> s_SetBounds(ANIMATION_CALL("INTERNAL_set_localBounds(MovraEngine.Bounds&)"));

// The enums are registered by image, namespace and name alone, with no callback, since they have
// no fields or methods to list here.
ClassDef<WrapMode> s_WrapMode(kEngineImageName, "MovraEngine", "WrapMode");
ClassDef<PlayMode> s_PlayMode(kEngineImageName, "MovraEngine", "PlayMode");
ClassDef<AnimationBlendMode> s_AnimationBlendMode(kEngineImageName, "MovraEngine", "AnimationBlendMode");
ClassDef<QueueMode> s_QueueMode(kEngineImageName, "MovraEngine", "QueueMode");
ClassDef<AnimationCullingType> s_AnimationCullingType(kEngineImageName, "MovraEngine", "AnimationCullingType");

// The callback lists what scripts can find on the class. Each string is the name a script uses and
// each member pointer the C++ function or field behind it, so renaming the C++ side leaves scripts
// alone while changing a string does not.
ClassDef<AnimationEvent> s_AnimationEvent(kEngineImageName, "MovraEngine", "AnimationEvent",
                                          [](ClassBuilder<AnimationEvent>& c) {
    c.Field("m_Ptr", &AnimationEvent::m_Ptr, tressel::kFieldPrivate);
    // Records who made the event: Construct writes 1, and Finalize reads it to decide whether the
    // engine side has to be destroyed.
    c.Field("m_Source", &AnimationEvent::m_Source, tressel::kFieldPrivate);
    // The constructor is registered as a method called ".ctor". That works with a plain member
    // pointer because Construct is used here without picking an overload; the classes below with
    // several Construct overloads use Constructor and a cast instead.
    c.Method<&AnimationEvent::Construct>(".ctor");
    c.Method<&AnimationEvent::Create>("Create", kPrivateMethod);
    c.Method<&AnimationEvent::Destroy>("Destroy", kPrivateMethod);
    c.Method<&AnimationEvent::get_data>("get_data");
    c.Method<&AnimationEvent::set_data>("set_data");
    c.Method<&AnimationEvent::get_stringParameter>("get_stringParameter");
    c.Method<&AnimationEvent::set_stringParameter>("set_stringParameter");
    c.Method<&AnimationEvent::get_floatParameter>("get_floatParameter");
    c.Method<&AnimationEvent::set_floatParameter>("set_floatParameter");
    c.Method<&AnimationEvent::get_intParameter>("get_intParameter");
    c.Method<&AnimationEvent::set_intParameter>("set_intParameter");
    c.Method<&AnimationEvent::get_objectReferenceParameter>("get_objectReferenceParameter");
    c.Method<&AnimationEvent::set_objectReferenceParameter>("set_objectReferenceParameter");
    c.Method<&AnimationEvent::get_functionName>("get_functionName");
    c.Method<&AnimationEvent::set_functionName>("set_functionName");
    c.Method<&AnimationEvent::get_time>("get_time");
    c.Method<&AnimationEvent::set_time>("set_time");
    c.Method<&AnimationEvent::get_messageOptions>("get_messageOptions");
    c.Method<&AnimationEvent::set_messageOptions>("set_messageOptions");
    c.Method<&AnimationEvent::get_animationState>("get_animationState");
    // Ties the release of the engine side to the collection of the script object. Events built by
    // Construct depend on it, since Destroy is registered as private.
    c.Finalizer<&AnimationEvent::Finalize>();
});

// A plain value of four floats: scripts copy it, and arrays hold the keys themselves rather than
// pointers to them. It has no engine pointer and so needs no finalizer.
ClassDef<Keyframe> s_Keyframe(kEngineImageName, "MovraEngine", "Keyframe", [](ClassBuilder<Keyframe>& c) {
    c.Field("m_Time", &Keyframe::m_Time, tressel::kFieldPrivate);
    c.Field("m_Value", &Keyframe::m_Value, tressel::kFieldPrivate);
    c.Field("m_InTangent", &Keyframe::m_InTangent, tressel::kFieldPrivate);
    c.Field("m_OutTangent", &Keyframe::m_OutTangent, tressel::kFieldPrivate);
    // Construct is overloaded, so its bare address is ambiguous as a template argument; the cast
    // selects the overload by its parameter list. This one takes two floats, the next one four.
    c.Constructor<static_cast<void (Keyframe::*)(float, float)>(&Keyframe::Construct)>();
    c.Constructor<static_cast<void (Keyframe::*)(float, float, float, float)>(&Keyframe::Construct)>();
    c.Method<&Keyframe::get_time>("get_time");
});

// The curve holds its engine side through m_Ptr, and both constructors are registered: one with an
// array of keys and one with none.
ClassDef<AnimationCurve> s_AnimationCurve(kEngineImageName, "MovraEngine", "AnimationCurve",
                                          [](ClassBuilder<AnimationCurve>& c) {
    c.Field("m_Ptr", &AnimationCurve::m_Ptr, tressel::kFieldPrivate);
    c.Constructor<static_cast<void (AnimationCurve::*)(tressel::ArrayOf<Keyframe>*)>(&AnimationCurve::Construct)>();
    c.Constructor<static_cast<void (AnimationCurve::*)()>(&AnimationCurve::Construct)>();
    c.Method<&AnimationCurve::Linear>("Linear");
    // The private flag applies to the registered method, not to C++: Init is still called directly
    // by Construct.
    c.Method<&AnimationCurve::Init>("Init", kPrivateMethod);
    c.Method<&AnimationCurve::Evaluate>("Evaluate");
    c.Method<&AnimationCurve::get_length>("get_length");
    c.Method<&AnimationCurve::get_keys>("get_keys");
    c.Method<&AnimationCurve::get_Item>("get_Item");
    c.Method<&AnimationCurve::GetKey_Internal>("GetKey_Internal", kPrivateMethod);
    c.Finalizer<&AnimationCurve::Finalize>();
});

// The second template argument names the base class. A clip derives from Object, so its Construct
// has to run Object's first, and no m_Ptr field is listed here as it is for curves, events and
// states.
ClassDef<AnimationClip, Object> s_AnimationClip(kEngineImageName, "MovraEngine", "AnimationClip",
                                                [](ClassBuilder<AnimationClip>& c) {
    c.Method<&AnimationClip::Construct>(".ctor");
    c.Method<&AnimationClip::get_length>("get_length");
    c.Method<&AnimationClip::get_wrapMode>("get_wrapMode");
    c.Method<&AnimationClip::set_wrapMode>("set_wrapMode");
    c.Method<&AnimationClip::SetCurve>("SetCurve");
    c.Method<&AnimationClip::ClearCurves>("ClearCurves");
    c.Method<&AnimationClip::get_frameRate>("get_frameRate");
    c.Method<&AnimationClip::set_frameRate>("set_frameRate");
    c.Method<&AnimationClip::EnsureQuaternionContinuity>("EnsureQuaternionContinuity");
    c.Method<&AnimationClip::AddEvent>("AddEvent");
    c.Method<&AnimationClip::get_localBounds>("get_localBounds");
    c.Method<&AnimationClip::set_localBounds>("set_localBounds");
});

// No constructor and no finalizer are registered: scripts get states from calls such as get_Item
// or PlayQueued instead of making them, and collecting a state object triggers no engine call from
// here.
ClassDef<AnimationState> s_AnimationState(kEngineImageName, "MovraEngine", "AnimationState",
                                          [](ClassBuilder<AnimationState>& c) {
    c.Field("m_Ptr", &AnimationState::m_Ptr, tressel::kFieldPrivate);
    c.Method<&AnimationState::get_enabled>("get_enabled");
    c.Method<&AnimationState::set_enabled>("set_enabled");
    c.Method<&AnimationState::get_weight>("get_weight");
    c.Method<&AnimationState::set_weight>("set_weight");
    c.Method<&AnimationState::get_wrapMode>("get_wrapMode");
    c.Method<&AnimationState::set_wrapMode>("set_wrapMode");
    c.Method<&AnimationState::get_time>("get_time");
    c.Method<&AnimationState::set_time>("set_time");
    c.Method<&AnimationState::get_speed>("get_speed");
    c.Method<&AnimationState::set_speed>("set_speed");
    c.Method<&AnimationState::get_length>("get_length");
    c.Method<&AnimationState::get_layer>("get_layer");
    c.Method<&AnimationState::set_layer>("set_layer");
    c.Method<&AnimationState::get_blendMode>("get_blendMode");
    c.Method<&AnimationState::set_blendMode>("set_blendMode");
    c.Method<&AnimationState::get_name>("get_name");
    c.Method<&AnimationState::set_name>("set_name");
    c.Method<&AnimationState::get_normalizedTime>("get_normalizedTime");
    c.Method<&AnimationState::set_normalizedTime>("set_normalizedTime");
    c.Method<&AnimationState::get_normalizedSpeed>("get_normalizedSpeed");
    c.Method<&AnimationState::set_normalizedSpeed>("set_normalizedSpeed");
    c.Method<&AnimationState::get_clip>("get_clip");
    c.Method<static_cast<void (AnimationState::*)(Transform*, bool)>(&AnimationState::AddMixingTransform)>(
        "AddMixingTransform");
    c.Method<&AnimationState::RemoveMixingTransform>("RemoveMixingTransform");
});

// The component derives from Behaviour and registers no constructor of its own. Many entries share
// one script name, such as the four called Play, and are told apart by their parameter types.
ClassDef<Animation, Behaviour> s_Animation(kEngineImageName, "MovraEngine", "Animation", [](ClassBuilder<Animation>& c) {
    c.Method<&Animation::get_clip>("get_clip");
    c.Method<&Animation::set_clip>("set_clip");
    c.Method<&Animation::get_playAutomatically>("get_playAutomatically");
    c.Method<&Animation::set_playAutomatically>("set_playAutomatically");
    c.Method<&Animation::get_wrapMode>("get_wrapMode");
    c.Method<&Animation::set_wrapMode>("set_wrapMode");
    c.Method<&Animation::get_isPlaying>("get_isPlaying");
    c.Method<&Animation::IsPlaying>("IsPlaying");
    c.Method<&Animation::get_Item>("get_Item");
    // The casts are needed for the same reason as with Keyframe's constructors. Adding another C++
    // overload leaves these lines valid, but the new overload stays unseen by scripts until it
    // gets a line of its own.
    c.Method<static_cast<bool (Animation::*)()>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(PlayMode)>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(String*)>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(String*, PlayMode)>(&Animation::Play)>("Play");
    c.Method<static_cast<void (Animation::*)(String*)>(&Animation::CrossFade)>("CrossFade");
    c.Method<static_cast<void (Animation::*)(String*, float)>(&Animation::CrossFade)>("CrossFade");
    c.Method<static_cast<void (Animation::*)(String*, float, PlayMode)>(&Animation::CrossFade)>("CrossFade");
    c.Method<static_cast<void (Animation::*)(String*)>(&Animation::Blend)>("Blend");
    c.Method<static_cast<void (Animation::*)(String*, float)>(&Animation::Blend)>("Blend");
    c.Method<static_cast<void (Animation::*)(String*, float, float)>(&Animation::Blend)>("Blend");
    c.Method<static_cast<void (Animation::*)()>(&Animation::Stop)>("Stop");
    c.Method<static_cast<void (Animation::*)(String*)>(&Animation::Stop)>("Stop");
    // The by-name helpers for stopping and rewinding are registered as private; the public way in
    // for scripts is the Stop and Rewind overload that takes a string.
    c.Method<&Animation::Internal_StopByName>("Internal_StopByName", kPrivateMethod);
    c.Method<static_cast<void (Animation::*)()>(&Animation::Rewind)>("Rewind");
    c.Method<static_cast<void (Animation::*)(String*)>(&Animation::Rewind)>("Rewind");
    c.Method<&Animation::Internal_RewindByName>("Internal_RewindByName", kPrivateMethod);
    c.Method<&Animation::Sample>("Sample");
    c.Method<static_cast<void (Animation::*)(AnimationClip*, String*)>(&Animation::AddClip)>("AddClip");
    c.Method<static_cast<void (Animation::*)(AnimationClip*, String*, int32_t, int32_t)>(&Animation::AddClip)>(
        "AddClip");
    c.Method<static_cast<void (Animation::*)(AnimationClip*, String*, int32_t, int32_t, bool)>(&Animation::AddClip)>(
        "AddClip");
    c.Method<static_cast<void (Animation::*)(AnimationClip*)>(&Animation::RemoveClip)>("RemoveClip");
    c.Method<static_cast<void (Animation::*)(String*)>(&Animation::RemoveClip)>("RemoveClip");
    c.Method<&Animation::GetClipCount>("GetClipCount");
    c.Method<&Animation::RemoveClip2>("RemoveClip2", kPrivateMethod);
    c.Method<static_cast<AnimationState* (Animation::*)(String*)>(&Animation::CrossFadeQueued)>("CrossFadeQueued");
    c.Method<static_cast<AnimationState* (Animation::*)(String*, float)>(&Animation::CrossFadeQueued)>(
        "CrossFadeQueued");
    c.Method<static_cast<AnimationState* (Animation::*)(String*, float, QueueMode)>(&Animation::CrossFadeQueued)>(
        "CrossFadeQueued");
    c.Method<static_cast<AnimationState* (Animation::*)(String*, float, QueueMode, PlayMode)>(
        &Animation::CrossFadeQueued)>("CrossFadeQueued");
    c.Method<static_cast<AnimationState* (Animation::*)(String*)>(&Animation::PlayQueued)>("PlayQueued");
    c.Method<static_cast<AnimationState* (Animation::*)(String*, QueueMode)>(&Animation::PlayQueued)>("PlayQueued");
    c.Method<static_cast<AnimationState* (Animation::*)(String*, QueueMode, PlayMode)>(&Animation::PlayQueued)>(
        "PlayQueued");
    c.Method<&Animation::PlayDefaultAnimation>("PlayDefaultAnimation", kPrivateMethod);
    c.Method<&Animation::SyncLayer>("SyncLayer");
    // Both state accessors are private to scripts, which walk the states through GetEnumerator
    // instead. The enumerator reaches them from C++, where the flag has no effect.
    c.Method<&Animation::GetStateAtIndex>("GetStateAtIndex", kPrivateMethod);
    c.Method<&Animation::GetStateCount>("GetStateCount", kPrivateMethod);
    c.Method<&Animation::get_animatePhysics>("get_animatePhysics");
    c.Method<&Animation::set_animatePhysics>("set_animatePhysics");
    c.Method<&Animation::get_animateOnlyIfVisible>("get_animateOnlyIfVisible");
    c.Method<&Animation::set_animateOnlyIfVisible>("set_animateOnlyIfVisible");
    c.Method<&Animation::get_cullingType>("get_cullingType");
    c.Method<&Animation::set_cullingType>("set_cullingType");
    c.Method<&Animation::get_localBounds>("get_localBounds");
    c.Method<&Animation::set_localBounds>("set_localBounds");
    c.Method<&Animation::GetClip>("GetClip");
    c.Method<&Animation::GetEnumerator>("GetEnumerator");
});

// A small object that keeps the component and a position. Holding the component in a registered
// field, not just in a C++ variable, makes the reference part of the script object.
ClassDef<AnimationStateEnumerator> s_AnimationStateEnumerator(kEngineImageName, "MovraEngine", "AnimationStateEnumerator",
                                                              [](ClassBuilder<AnimationStateEnumerator>& c) {
    c.Field("m_Outer", &AnimationStateEnumerator::m_Outer, tressel::kFieldPrivate);
    c.Field("m_CurrentIndex", &AnimationStateEnumerator::m_CurrentIndex, tressel::kFieldPrivate);
    c.Method<&AnimationStateEnumerator::MoveNext>("MoveNext");
    c.Method<&AnimationStateEnumerator::get_Current>("get_Current");
    c.Method<&AnimationStateEnumerator::Reset>("Reset");
});
} // namespace

// AnimationCurve

void AnimationCurve::Construct(tressel::ArrayOf<Keyframe>* keys) { Init(keys); }
// Allocation and construction are two steps: NewObject yields the object and Construct then gives
// it its keys through Init. A curve taken from NewObject alone would have skipped Init.
AnimationCurve* AnimationCurve::New(tressel::ArrayOf<Keyframe>* keys)
{
    auto* curve = static_cast<AnimationCurve*>(tressel::NewObject(tressel::ClassOf<AnimationCurve>()));
    curve->Construct(keys);
    return curve;
}
// Builds a two-key curve whose tangents all equal the slope of the line between the keys, so that
// it leaves the first key and enters the second along that line. From (0, 1) to (2, 5) the slope
// is (5 - 1) / (2 - 0) = 2, which gives the keys {0, 1, 2, 2} and {2, 5, 2, 2}.
AnimationCurve* AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Equal times would divide by zero and put an infinity or NaN into the tangents, so that case
    // gets a slope of 0. The comparison is exact: times that differ only slightly still divide and
    // can give a very steep slope.
    const float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
    auto* keys = tressel::NewArrayOf<Keyframe>(tressel::ClassOf<Keyframe>(), 2);
    // The order is time, value, then the two tangents. Here the tangents are equal, so the curve
    // has no bend at either end.
    keys->Items()[0] = Keyframe{timeStart, valueStart, slope, slope};
    keys->Items()[1] = Keyframe{timeEnd, valueEnd, slope, slope};
    return New(keys);
}
// Hands the keys over as they are: an empty or null array is not filtered out on this side.
void AnimationCurve::Init(tressel::ArrayOf<Keyframe>* keys) { s_CurveInit.Get()(this, keys); }
float AnimationCurve::Evaluate(float time) { return s_CurveEvaluate.Get()(this, time); }
int32_t AnimationCurve::get_length() { return s_CurveLength.Get()(this); }
void AnimationCurve::Cleanup() { s_CurveCleanup.Get()(this); }
// The index goes on unchecked by this method, so the range rule is the engine call's to apply.
Keyframe AnimationCurve::GetKey_Internal(int32_t index) { return s_CurveGetKey.Get()(this, index); }
tressel::ArrayOf<Keyframe>* AnimationCurve::get_keys() { return s_CurveGetKeys.Get()(this); }

// AnimationClip

void AnimationClip::Construct()
{
    // The base part is set up before the engine clip is made, because the creation call receives
    // this object and works on it.
    Object::Construct();
    Internal_CreateAnimationClip(this);
}
// Lets C++ code make a clip the way a script's constructor would: the same Construct runs in both
// cases.
AnimationClip* AnimationClip::New()
{
    auto* clip = static_cast<AnimationClip*>(tressel::NewObject(tressel::ClassOf<AnimationClip>()));
    clip->Construct();
    return clip;
}
void AnimationClip::Internal_CreateAnimationClip(AnimationClip* self) { s_ClipCreate.Get()(self); }
float AnimationClip::get_length() { return s_ClipLength.Get()(this); }
// The slot deals in int32_t, so the enum is cast on the way out here and on the way in by the
// setter. The cast does no range check; a value without a named member passes through unchanged.
WrapMode AnimationClip::get_wrapMode() { return static_cast<WrapMode>(s_ClipGetWrap.Get()(this)); }
void AnimationClip::set_wrapMode(WrapMode value) { s_ClipSetWrap.Get()(this, static_cast<int32_t>(value)); }
void AnimationClip::SetCurve(String* relativePath, TypeObject* type, String* propertyName, AnimationCurve* curve)
{
    // All four arguments are passed on untouched, a null curve or path included; what such values
    // mean is decided behind the call.
    s_ClipSetCurve.Get()(this, relativePath, type, propertyName, curve);
}
void AnimationClip::ClearCurves() { s_ClipClear.Get()(this); }
float AnimationClip::get_frameRate() { return s_ClipGetRate.Get()(this); }
void AnimationClip::set_frameRate(float value) { s_ClipSetRate.Get()(this, value); }
void AnimationClip::EnsureQuaternionContinuity() { s_ClipContinuity.Get()(this); }
void AnimationClip::AddEvent(AnimationEvent* evt) { s_ClipAddEvent.Get()(this, evt); }
Bounds AnimationClip::get_localBounds()
{
    Bounds value;
    // The call writes into the local through its address, and the filled copy is what the caller
    // gets. Changing the returned Bounds therefore does not alter the clip; set_localBounds has to
    // be called with it.
    s_ClipGetBounds.Get()(this, &value);
    return value;
}
// The pointer refers to the by-value parameter, which ends with this method. The call may use it
// only while it runs, and nothing it writes there comes back to the caller.
void AnimationClip::set_localBounds(Bounds value) { s_ClipSetBounds.Get()(this, &value); }

// AnimationEvent

void AnimationEvent::Construct()
{
    // Marks the event as one whose engine side belongs to this object. The mark is set before
    // Create, so it is already in place when the engine call runs; without it Finalize would skip
    // Destroy and the engine side would be left behind.
    m_Source = 1;
    Create();
}
// The C++ way to get an event that owns its engine side; it goes through Construct, so the source
// mark and Create are not forgotten.
AnimationEvent* AnimationEvent::New()
{
    auto* event = static_cast<AnimationEvent*>(tressel::NewObject(tressel::ClassOf<AnimationEvent>()));
    event->Construct();
    return event;
}
void AnimationEvent::Create() { s_EventCreate.Get()(this); }
void AnimationEvent::Destroy() { s_EventDestroy.Get()(this); }
String* AnimationEvent::get_data() { return s_EventGetData.Get()(this); }
void AnimationEvent::set_data(String* value) { s_EventSetData.Get()(this, value); }
String* AnimationEvent::get_stringParameter() { return s_EventGetString.Get()(this); }
void AnimationEvent::set_stringParameter(String* value) { s_EventSetString.Get()(this, value); }
float AnimationEvent::get_floatParameter() { return s_EventGetFloat.Get()(this); }
void AnimationEvent::set_floatParameter(float value) { s_EventSetFloat.Get()(this, value); }
int32_t AnimationEvent::get_intParameter() { return s_EventGetInt.Get()(this); }
void AnimationEvent::set_intParameter(int32_t value) { s_EventSetInt.Get()(this, value); }
MovraEngine::Object* AnimationEvent::get_objectReferenceParameter() { return s_EventGetObject.Get()(this); }
void AnimationEvent::set_objectReferenceParameter(MovraEngine::Object* value) { s_EventSetObject.Get()(this, value); }
String* AnimationEvent::get_functionName() { return s_EventGetFunction.Get()(this); }
void AnimationEvent::set_functionName(String* value) { s_EventSetFunction.Get()(this, value); }
float AnimationEvent::get_time() { return s_EventGetTime.Get()(this); }
void AnimationEvent::set_time(float value) { s_EventSetTime.Get()(this, value); }
int32_t AnimationEvent::get_messageOptions() { return s_EventGetOptions.Get()(this); }
void AnimationEvent::set_messageOptions(int32_t value) { s_EventSetOptions.Get()(this, value); }
AnimationState* AnimationEvent::get_animationState() { return s_EventGetState.Get()(this); }
// Runs when the script object is collected. Only an object marked by Construct destroys the engine
// event; one whose m_Source holds another value refers to an event it does not own, and destroying
// that would pull it from under its owner.
void AnimationEvent::Finalize()
{
    if (m_Source == 1)
        Destroy();
}

// AnimationState

bool AnimationState::get_enabled() { return s_StateGetEnabled.Get()(this); }
void AnimationState::set_enabled(bool value) { s_StateSetEnabled.Get()(this, value); }
float AnimationState::get_weight() { return s_StateGetWeight.Get()(this); }
void AnimationState::set_weight(float value) { s_StateSetWeight.Get()(this, value); }
// Wrap mode and blend mode are cast between enum and integer as on the clip. A state has its own
// wrap mode call, separate from those of its clip and of the component.
WrapMode AnimationState::get_wrapMode() { return static_cast<WrapMode>(s_StateGetWrap.Get()(this)); }
void AnimationState::set_wrapMode(WrapMode value) { s_StateSetWrap.Get()(this, static_cast<int32_t>(value)); }
float AnimationState::get_time() { return s_StateGetTime.Get()(this); }
void AnimationState::set_time(float value) { s_StateSetTime.Get()(this, value); }
float AnimationState::get_speed() { return s_StateGetSpeed.Get()(this); }
void AnimationState::set_speed(float value) { s_StateSetSpeed.Get()(this, value); }
float AnimationState::get_length() { return s_StateLength.Get()(this); }
int32_t AnimationState::get_layer() { return s_StateGetLayer.Get()(this); }
void AnimationState::set_layer(int32_t value) { s_StateSetLayer.Get()(this, value); }
AnimationBlendMode AnimationState::get_blendMode() { return static_cast<AnimationBlendMode>(s_StateGetBlend.Get()(this)); }
void AnimationState::set_blendMode(AnimationBlendMode value) { s_StateSetBlend.Get()(this, static_cast<int32_t>(value)); }
// Passes straight through, with no clamping to the range 0 to 1 in either the getter or the
// setter.
float AnimationState::get_normalizedTime() { return s_StateGetNormTime.Get()(this); }
void AnimationState::set_normalizedTime(float value) { s_StateSetNormTime.Get()(this, value); }
float AnimationState::get_normalizedSpeed() { return s_StateGetNormSpeed.Get()(this); }
void AnimationState::set_normalizedSpeed(float value) { s_StateSetNormSpeed.Get()(this, value); }
AnimationClip* AnimationState::get_clip() { return s_StateClip.Get()(this); }
String* AnimationState::get_name() { return s_StateGetName.Get()(this); }
void AnimationState::set_name(String* value) { s_StateSetName.Get()(this, value); }
// The recursive flag is always explicit here; RemoveMixingTransform has no such flag and takes
// just the transform.
void AnimationState::AddMixingTransform(Transform* mix, bool recursive) { s_StateAddMix.Get()(this, mix, recursive); }
void AnimationState::RemoveMixingTransform(Transform* mix) { s_StateRemoveMix.Get()(this, mix); }

// Animation

AnimationClip* Animation::get_clip() { return s_GetClip.Get()(this); }
void Animation::set_clip(AnimationClip* value) { s_SetClip.Get()(this, value); }
bool Animation::get_playAutomatically() { return s_GetAuto.Get()(this); }
void Animation::set_playAutomatically(bool value) { s_SetAuto.Get()(this, value); }
WrapMode Animation::get_wrapMode() { return static_cast<WrapMode>(s_GetWrap.Get()(this)); }
void Animation::set_wrapMode(WrapMode value) { s_SetWrap.Get()(this, static_cast<int32_t>(value)); }
bool Animation::get_isPlaying() { return s_IsPlayingAny.Get()(this); }
bool Animation::IsPlaying(String* name) { return s_IsPlaying.Get()(this, name); }
// The indexer that scripts use as animation[name]. It is the GetState call under another name, and
// GetClip below builds on it.
AnimationState* Animation::get_Item(String* name) { return s_GetState.Get()(this, name); }
// The one named Play that reaches the engine directly; the name and mode are passed on, and the
// bool is the engine's answer.
bool Animation::Play(String* name, PlayMode mode) { return s_Play.Get()(this, name, static_cast<int32_t>(mode)); }
void Animation::CrossFade(String* name, float fadeLength, PlayMode mode)
{
    s_CrossFade.Get()(this, name, fadeLength, static_cast<int32_t>(mode));
}
// Mind the order of the two floats: the target weight comes first and the fade length second,
// whereas CrossFade takes only a fade length after the name. Swapping them still compiles.
void Animation::Blend(String* name, float targetWeight, float fadeLength) { s_Blend.Get()(this, name, targetWeight, fadeLength); }
void Animation::Stop() { s_Stop.Get()(this); }
void Animation::Internal_StopByName(String* name) { s_StopByName.Get()(this, name); }
void Animation::Rewind() { s_Rewind.Get()(this); }
void Animation::Internal_RewindByName(String* name) { s_RewindByName.Get()(this, name); }
void Animation::Sample() { s_Sample.Get()(this); }
void Animation::AddClip(AnimationClip* clip, String* newName, int32_t firstFrame, int32_t lastFrame, bool addLoopFrame)
{
    // The frame numbers are passed as given; this method does not check that firstFrame comes
    // before lastFrame.
    s_AddClip.Get()(this, clip, newName, firstFrame, lastFrame, addLoopFrame);
}
void Animation::RemoveClip(AnimationClip* clip) { s_RemoveClip.Get()(this, clip); }
int32_t Animation::GetClipCount() { return s_ClipCount.Get()(this); }
void Animation::RemoveClip2(String* clipName) { s_RemoveClip2.Get()(this, clipName); }
AnimationState* Animation::CrossFadeQueued(String* name, float fadeLength, QueueMode queue, PlayMode mode)
{
    // Queue mode comes before play mode in both queued calls. Once cast, both are int32_t, so the
    // compiler would no longer notice if the two were exchanged here.
    return s_CrossFadeQueued.Get()(this, name, fadeLength, static_cast<int32_t>(queue), static_cast<int32_t>(mode));
}
AnimationState* Animation::PlayQueued(String* name, QueueMode queue, PlayMode mode)
{
    return s_PlayQueued.Get()(this, name, static_cast<int32_t>(queue), static_cast<int32_t>(mode));
}
bool Animation::PlayDefaultAnimation(PlayMode mode) { return s_PlayDefault.Get()(this, static_cast<int32_t>(mode)); }
void Animation::SyncLayer(int32_t layer) { s_SyncLayer.Get()(this, layer); }
AnimationState* Animation::GetStateAtIndex(int32_t index) { return s_StateAt.Get()(this, index); }
int32_t Animation::GetStateCount() { return s_StateCount.Get()(this); }
bool Animation::get_animatePhysics() { return s_GetPhysics.Get()(this); }
void Animation::set_animatePhysics(bool value) { s_SetPhysics.Get()(this, value); }
bool Animation::get_animateOnlyIfVisible() { return s_GetOnlyVisible.Get()(this); }
void Animation::set_animateOnlyIfVisible(bool value) { s_SetOnlyVisible.Get()(this, value); }
AnimationCullingType Animation::get_cullingType() { return static_cast<AnimationCullingType>(s_GetCulling.Get()(this)); }
void Animation::set_cullingType(AnimationCullingType value) { s_SetCulling.Get()(this, static_cast<int32_t>(value)); }
Bounds Animation::get_localBounds()
{
    Bounds value;
    // Works as on the clip: the local is filled through its address and returned as a copy, so
    // edits reach the component only through the setter.
    s_GetBounds.Get()(this, &value);
    return value;
}
void Animation::set_localBounds(Bounds value) { s_SetBounds.Get()(this, &value); }

// Finds a clip by the name of its state: the lookup goes through get_Item, and the state then
// gives its clip. The result is null when no usable state is found, so callers have to check it.
AnimationClip* Animation::GetClip(String* name)
{
    AnimationState* state = get_Item(name);
    // A state object can exist while its m_Ptr is 0, meaning it has no engine state behind it, so
    // both are tested before get_clip is called. The order matters, since m_Ptr can be read only
    // once the pointer is known not to be null.
    return state != nullptr && state->m_Ptr != 0 ? state->get_clip() : nullptr;
}

// Each call makes a new enumerator with its own position, so two loops over the same component do
// not disturb each other. No Construct is run; the two fields set here are all the setup it gets.
AnimationStateEnumerator* Animation::GetEnumerator()
{
    auto* walker = static_cast<AnimationStateEnumerator*>(tressel::NewObject(tressel::ClassOf<AnimationStateEnumerator>()));
    walker->m_Outer = this;
    // One before the first state, because MoveNext steps forward before the index is used.
    walker->m_CurrentIndex = -1;
    return walker;
}

// Steps to the next state and tells whether there is one. With two states the index goes from -1
// to 0 (true), to 1 (true) and to 2 (false), so an empty component ends the loop on the first
// call.
bool AnimationStateEnumerator::MoveNext()
{
    if (m_Outer == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // The count is asked for anew on each step rather than stored at the start, so states added or
    // removed during the loop move its end. A removal can also shift which state an index stands
    // for.
    const int32_t count = m_Outer->GetStateCount();
    // The index moves even when the answer will be false, so calling again after the end keeps
    // counting upward and goes on returning false unless the count has grown past it.
    ++m_CurrentIndex;
    return m_CurrentIndex < count;
}

// Meant to be read after a MoveNext that returned true. The index is handed on as it stands, which
// is -1 before the first step and the count or more after the end. The state is fetched again on
// each read, not remembered from MoveNext.
AnimationState* AnimationStateEnumerator::get_Current()
{
    if (m_Outer == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

// The slots and class definitions above are static objects that nothing outside names, so a linker
// taking this code from a static library could leave it out. A reference to this function pulls
// the whole object in, and the call in its body does the same for the Animator's.
void LinkAnimationApi() { LinkAnimatorApi(); }
} // namespace MovraEngine
