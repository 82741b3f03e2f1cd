/*
 * Connects the Animator classes to the script runtime in two directions. Call slots name the
 * native functions by their managed signature, and class definitions publish fields and methods to
 * scripts under fixed names. A script call lands in a member function, which fetches the native
 * function from its slot and passes the object first. Parameter calls hand the name over as a
 * string, whereas states, tags and transitions are identified by hashes that StringToHash
 * produces. The value types keep such hashes and compare against them.
 */
#include "scripting-api/MovraEngine/Animation/Animator.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"

namespace MovraEngine
{
namespace
{
// Relies on the compiler joining adjacent literals: ANIMATOR_CALL("Update(System.Single)") becomes
// "MovraEngine.Animator::Update(System.Single)". The argument must therefore be a string literal,
// not a variable.
#define ANIMATOR_CALL(name) "MovraEngine.Animator::" name

// The template arguments give the C++ signature, return type first and then the receiver; the
// string gives the managed one, without the receiver. The compiler can't compare the two, so they
// must be kept in step by hand: System.String is tressel::String*, System.Single is float,
// System.Int32 is int32_t and System.Boolean is bool.
CallSlot<float, Animator*, tressel::String*> s_AnimatorGetFloat(ANIMATOR_CALL("GetFloatString(System.String)"));
CallSlot<void, Animator*, tressel::String*, float> s_AnimatorSetFloat(ANIMATOR_CALL("SetFloatString(System.String,System.Single)"));
CallSlot<bool, Animator*, tressel::String*> s_AnimatorGetBool(ANIMATOR_CALL("GetBoolString(System.String)"));
CallSlot<void, Animator*, tressel::String*, bool> s_AnimatorSetBool(ANIMATOR_CALL("SetBoolString(System.String,System.Boolean)"));
CallSlot<int32_t, Animator*, tressel::String*> s_GetInteger(ANIMATOR_CALL("GetIntegerString(System.String)"));
CallSlot<void, Animator*, tressel::String*, int32_t> s_SetInteger(
    ANIMATOR_CALL("SetIntegerString(System.String,System.Int32)"));
CallSlot<void, Animator*, tressel::String*> s_SetTrigger(ANIMATOR_CALL("SetTriggerString(System.String)"));
CallSlot<void, Animator*, tressel::String*> s_ResetTrigger(ANIMATOR_CALL("ResetTriggerString(System.String)"));
// Returns the whole struct by value, six fields of four bytes and so 24 bytes, which means the
// field order in AnimatorStateInfo has to agree with what the native function fills in.
CallSlot<AnimatorStateInfo, Animator*, int32_t> s_AnimatorStateInfoCall(ANIMATOR_CALL("GetCurrentAnimatorStateInfo(System.Int32)"));
// The native function takes the state as a hash, hence System.Int32 as its first parameter. The
// Play overloads and PlayHash all end in this one slot.
CallSlot<void, Animator*, int32_t, int32_t, float> s_AnimatorPlayHash(ANIMATOR_CALL("Play(System.Int32,System.Int32,System.Single)"));
CallSlot<RuntimeAnimatorController*, Animator*> s_AnimatorControllerCall(ANIMATOR_CALL("get_runtimeAnimatorController()"));
CallSlot<void, Animator*, float> s_AnimatorUpdateCall(ANIMATOR_CALL("Update(System.Single)"));
// Has no Animator* parameter because the managed method is static.
CallSlot<int32_t, tressel::String*> s_StringToHash(ANIMATOR_CALL("StringToHash(System.String)"));
// Spells out its full name since the function belongs to AnimationInfo, not Animator. It receives
// the bare instance ID and no receiver.
CallSlot<AnimationClip*, int32_t> s_ClipOfInstance(
    "MovraEngine.AnimationInfo::ClipInstanceToScriptingObject(System.Int32)");

// The fields are registered as private, so scripts read them through the getters below. The
// strings are the names scripts bind to: renaming a C++ member is harmless as long as its string
// stays the same.
tressel::ClassDef<AnimatorStateInfo> s_AnimatorStateInfo(
    kEngineImageName, "MovraEngine", "AnimatorStateInfo", [](tressel::ClassBuilder<AnimatorStateInfo>& c) {
        c.Field("m_Name", &AnimatorStateInfo::m_Name, tressel::kFieldPrivate);
        c.Field("m_Path", &AnimatorStateInfo::m_Path, tressel::kFieldPrivate);
        c.Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, tressel::kFieldPrivate);
        c.Field("m_Length", &AnimatorStateInfo::m_Length, tressel::kFieldPrivate);
        c.Field("m_Tag", &AnimatorStateInfo::m_Tag, tressel::kFieldPrivate);
        c.Field("m_Loop", &AnimatorStateInfo::m_Loop, tressel::kFieldPrivate);
        c.Method<&AnimatorStateInfo::MatchesName>("MatchesName");
        c.Method<&AnimatorStateInfo::MatchesTag>("MatchesTag");
        // Returns m_Path, not m_Name. MatchesName accepts either hash, so it can succeed where
        // comparing nameHash with the same name's hash fails.
        c.Method<&AnimatorStateInfo::get_nameHash>("get_nameHash");
        c.Method<&AnimatorStateInfo::get_normalizedTime>("get_normalizedTime");
        c.Method<&AnimatorStateInfo::get_length>("get_length");
        c.Method<&AnimatorStateInfo::get_tagHash>("get_tagHash");
        // The flag is stored as an int32_t to keep its four bytes in the struct; the getter turns
        // any nonzero value into true.
        c.Method<&AnimatorStateInfo::get_loop>("get_loop");
    });

tressel::ClassDef<AnimatorTransitionRecord> s_AnimatorTransitionRecord(
    kEngineImageName, "MovraEngine", "AnimatorTransitionRecord", [](tressel::ClassBuilder<AnimatorTransitionRecord>& c) {
        c.Field("m_Name", &AnimatorTransitionRecord::m_Name, tressel::kFieldPrivate);
        c.Field("m_UserName", &AnimatorTransitionRecord::m_UserName, tressel::kFieldPrivate);
        c.Field("m_NormalizedTime", &AnimatorTransitionRecord::m_NormalizedTime, tressel::kFieldPrivate);
        c.Method<&AnimatorTransitionRecord::MatchesName>("MatchesName");
        c.Method<&AnimatorTransitionRecord::MatchesUserName>("MatchesUserName");
        c.Method<&AnimatorTransitionRecord::get_nameHash>("get_nameHash");
        c.Method<&AnimatorTransitionRecord::get_userNameHash>("get_userNameHash");
        c.Method<&AnimatorTransitionRecord::get_normalizedTime>("get_normalizedTime");
    });

tressel::ClassDef<AnimationInfo> s_AnimationInfo(kEngineImageName, "MovraEngine", "AnimationInfo",
                                                 [](tressel::ClassBuilder<AnimationInfo>& c) {
                                                     c.Field("m_ClipInstanceID", &AnimationInfo::m_ClipInstanceID,
                                                             tressel::kFieldPrivate);
                                                     c.Field("m_Weight", &AnimationInfo::m_Weight, tressel::kFieldPrivate);
                                                     c.Method<&AnimationInfo::get_clip>("get_clip");
                                                     c.Method<&AnimationInfo::get_weight>("get_weight");
                                                 });

// Only fields are registered, so a script finds no method to call on this type.
tressel::ClassDef<AnimatorNamedRecord> s_AnimatorNamedRecord(
    kEngineImageName, "MovraEngine", "AnimatorNamedRecord", [](tressel::ClassBuilder<AnimatorNamedRecord>& c) {
        c.Field("m_Name", &AnimatorNamedRecord::m_Name, tressel::kFieldPrivate);
        c.Field("m_Position", &AnimatorNamedRecord::m_Position, tressel::kFieldPrivate);
        c.Field("m_Rotation", &AnimatorNamedRecord::m_Rotation, tressel::kFieldPrivate);
        c.Field("m_Scale", &AnimatorNamedRecord::m_Scale, tressel::kFieldPrivate);
        c.Field("m_Flags", &AnimatorNamedRecord::m_Flags, tressel::kFieldPrivate);
    });
// The 48 bytes after the names are copied unchanged; nothing reads them as fields.
tressel::ClassDef<AnimatorNamePairRecord> s_AnimatorNamePairRecord(
    kEngineImageName, "MovraEngine", "AnimatorNamePairRecord", [](tressel::ClassBuilder<AnimatorNamePairRecord>& c) {
        // m_Data gets no entry but still counts towards the size: with 8-byte pointers the struct
        // is 16 + 48 = 64 bytes.
        c.Field("m_FirstName", &AnimatorNamePairRecord::m_FirstName, tressel::kFieldPrivate);
        c.Field("m_SecondName", &AnimatorNamePairRecord::m_SecondName, tressel::kFieldPrivate);
        c.Method<&AnimatorNamePairRecord::get_firstName>("get_firstName");
        c.Method<&AnimatorNamePairRecord::set_firstName>("set_firstName");
        c.Method<&AnimatorNamePairRecord::get_secondName>("get_secondName");
        c.Method<&AnimatorNamePairRecord::set_secondName>("set_secondName");
    });
// The second template argument names the base class, here and for Animator. No builder function is
// passed because the class adds no members of its own.
tressel::ClassDef<RuntimeAnimatorController, Object> s_RuntimeAnimatorController(kEngineImageName, "MovraEngine",
                                                                                 "RuntimeAnimatorController");

using PlayFull = void (Animator::*)(tressel::String*, int32_t, float);
using PlayLayer = void (Animator::*)(tressel::String*, int32_t);
using PlayName = void (Animator::*)(tressel::String*);

tressel::ClassDef<Animator, Behaviour> s_Animator(kEngineImageName, "MovraEngine", "Animator",
                                                  [](tressel::ClassBuilder<Animator>& c) {
                                                      c.Method<&Animator::GetFloatString>("GetFloatString");
                                                      c.Method<&Animator::SetFloatString>("SetFloatString");
                                                      c.Method<&Animator::GetBoolString>("GetBoolString");
                                                      c.Method<&Animator::SetBoolString>("SetBoolString");
                                                      c.Method<&Animator::GetIntegerString>("GetIntegerString");
                                                      c.Method<&Animator::SetIntegerString>("SetIntegerString");
                                                      c.Method<&Animator::SetTriggerString>("SetTriggerString");
                                                      c.Method<&Animator::ResetTriggerString>("ResetTriggerString");
                                                      // The short forms are registered beside the String
                                                      // forms; both reach the same slot, as GetFloat
                                                      // simply calls GetFloatString.
                                                      c.Method<&Animator::GetFloat>("GetFloat");
                                                      c.Method<&Animator::SetFloat>("SetFloat");
                                                      c.Method<&Animator::GetBool>("GetBool");
                                                      c.Method<&Animator::SetBool>("SetBool");
                                                      c.Method<&Animator::GetInteger>("GetInteger");
                                                      c.Method<&Animator::SetInteger>("SetInteger");
                                                      c.Method<&Animator::SetTrigger>("SetTrigger");
                                                      c.Method<&Animator::ResetTrigger>("ResetTrigger");
                                                      c.Method<&Animator::GetCurrentAnimatorStateInfo>(
                                                          "GetCurrentAnimatorStateInfo");
                                                      // Play has three overloads, so &Animator::Play alone
                                                      // doesn't say which is meant; each cast picks one by
                                                      // its signature. All three share the script name and
                                                      // differ only in their parameters. PlayHash has no
                                                      // entry in this table.
                                                      c.Method<static_cast<PlayFull>(&Animator::Play)>("Play");
                                                      c.Method<static_cast<PlayLayer>(&Animator::Play)>("Play");
                                                      c.Method<static_cast<PlayName>(&Animator::Play)>("Play");
                                                      c.Method<&Animator::get_runtimeAnimatorController>(
                                                          "get_runtimeAnimatorController");
                                                      c.Method<&Animator::Update>("Update");
                                                      c.Method<&Animator::StringToHash>("StringToHash");
                                                  });
} // namespace

// Hashes the name once and accepts a match with either stored hash. If the name hashes to 42 while
// m_Name is 42 and m_Path is 7, the result is true although get_nameHash returns 7. Only hashes
// are compared, so two strings with the same hash can't be told apart.
bool AnimatorStateInfo::MatchesName(tressel::String* name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_Name || hash == m_Path;
}
// Every call hashes the tag again through the native function; a caller testing the same tag often
// can hash it once and compare with get_tagHash.
bool AnimatorStateInfo::MatchesTag(tressel::String* tag) { return Animator::StringToHash(tag) == m_Tag; }
// Here the tested field is also the one get_nameHash returns, unlike in AnimatorStateInfo.
bool AnimatorTransitionRecord::MatchesName(tressel::String* name) { return Animator::StringToHash(name) == m_Name; }
bool AnimatorTransitionRecord::MatchesUserName(tressel::String* name)
{
    return Animator::StringToHash(name) == m_UserName;
}
// An ID of 0 means no clip and gives null without a native call. Any other ID is looked up anew on
// each call, as the struct keeps no pointer.
AnimationClip* AnimationInfo::get_clip() { return m_ClipInstanceID == 0 ? nullptr : s_ClipOfInstance.Get()(m_ClipInstanceID); }

// The pattern for the wrappers below: the slot holds a plain function, so the object has to be
// passed explicitly as the first argument. The name goes over as a string, not as a hash.
float Animator::GetFloatString(tressel::String* name) { return s_AnimatorGetFloat.Get()(this, name); }
void Animator::SetFloatString(tressel::String* name, float value) { s_AnimatorSetFloat.Get()(this, name, value); }
bool Animator::GetBoolString(tressel::String* name) { return s_AnimatorGetBool.Get()(this, name); }
void Animator::SetBoolString(tressel::String* name, bool value) { s_AnimatorSetBool.Get()(this, name, value); }
int32_t Animator::GetIntegerString(tressel::String* name) { return s_GetInteger.Get()(this, name); }
void Animator::SetIntegerString(tressel::String* name, int32_t value) { s_SetInteger.Get()(this, name, value); }
void Animator::SetTriggerString(tressel::String* name) { s_SetTrigger.Get()(this, name); }
void Animator::ResetTriggerString(tressel::String* name) { s_ResetTrigger.Get()(this, name); }
// The result is a copy taken at the time of the call and does not follow the animator afterwards;
// ask again after an update.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex) { return s_AnimatorStateInfoCall.Get()(this, layerIndex); }
// Hashes first, because the slot takes no string. The shorter overloads arrive here with defaults
// filled in: Play(name) calls the slot with the hash, layer -1 and a time of negative infinity.
void Animator::Play(tressel::String* stateName, int32_t layer, float normalizedTime)
{
    s_AnimatorPlayHash.Get()(this, StringToHash(stateName), layer, normalizedTime);
}
// For callers that already hold a hash: Play(name, layer, time) has the same effect as
// PlayHash(StringToHash(name), layer, time), with one more native call.
void Animator::PlayHash(int32_t stateHash, int32_t layer, float normalizedTime)
{
    s_AnimatorPlayHash.Get()(this, stateHash, layer, normalizedTime);
}
RuntimeAnimatorController* Animator::get_runtimeAnimatorController() { return s_AnimatorControllerCall.Get()(this); }
void Animator::Update(float deltaTime) { s_AnimatorUpdateCall.Get()(this, deltaTime); }
// Needs no Animator, so a hash can be computed before one exists. Play and the Matches methods all
// hash through here, which keeps them on the same hash function; a second implementation would
// have to give identical values.
int32_t Animator::StringToHash(tressel::String* name) { return s_StringToHash.Get()(name); }

// A linker takes an object file out of a static library only when something refers to a symbol in
// it. Calling this function creates that reference, and with it come the static class definitions
// above. The casts to void merely use each object without a warning. A new class definition
// belongs in this list too; the call slots are already used by the methods.
void LinkAnimatorApi()
{
    (void)s_RuntimeAnimatorController;
    (void)s_AnimatorStateInfo;
    (void)s_AnimatorTransitionRecord;
    (void)s_AnimationInfo;
    (void)s_AnimatorNamedRecord;
    (void)s_AnimatorNamePairRecord;
    (void)s_Animator;
}
} // namespace MovraEngine
