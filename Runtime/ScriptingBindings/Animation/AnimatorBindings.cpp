// Internal calls of the Animator and AnimationInfo: state queries, playing a state by hash,
// parameters by name (a failed access logs its message with the name the script passed), a
// manual update and the name hash both sides share.
#include <cstdint>
#include <string>

#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace AnimationBindings
{
namespace
{
// The managed AnimatorStateInfo's layout.
struct ManagedAnimatorStateInfo
{
    int32_t nameHash;
    int32_t pathHash;
    float normalizedTime;
    float length;
    int32_t tagHash;
    int32_t loop;
};
// The record goes back to managed code by value, so field order and size must match the managed
// struct. Six fields of 4 bytes give 24 with no padding; adding or widening a field here alone
// stops the build.
static_assert(sizeof(ManagedAnimatorStateInfo) == 24, "the managed record is 24 bytes");

// The class-id test alone passes a placeholder built for an Animator whose class has no code
// in this program (a plain Behaviour underneath): only a real Animator is reached through.
::Animator& ThisAnimator(ScriptingObjectPtr self)
{
    ::Animator* animator = dynamic_cast<::Animator*>(ScriptApi::ObjectFromManaged<::Object>(self));
    // A dynamic_cast of null gives null, so a null object and one of another type both take this
    // branch.
    if (animator == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // The dereference relies on the raise above not returning here.
    return *animator;
}

// A null name is treated as an empty one, so StringToUtf8 is never handed null and both cases hash
// and report alike.
std::string NameOf(ScriptingStringPtr name) { return name != nullptr ? ScriptApi::StringToUtf8(name) : std::string(); }

uint32_t HashOf(ScriptingStringPtr name) { return AnimatorNameHash(NameOf(name)); }

// The cast keeps the bits and changes only the sign reading: hash 0x80000001 reaches the script as
// -2147483647, and Animator_Play casts it back to the same unsigned value.
int32_t Animator_StringToHash(ScriptingStringPtr name) { return static_cast<int32_t>(HashOf(name)); }

// The state calls never bind: an unbound Animator plays nothing and reports a zeroed state.
void Animator_Play(ScriptingObjectPtr self, int32_t stateHash, int32_t layer, float normalizedTime)
{
    // The script passes the hash before the layer, while the native call takes the layer first.
    // Both are integers, so swapping them would still compile.
    ThisAnimator(self).Play(layer, static_cast<uint32_t>(stateHash), normalizedTime);
}

void Animator_Update(ScriptingObjectPtr self, float deltaTime) { ThisAnimator(self).Update(deltaTime); }

ManagedAnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer)
{
    // Zeroed up front, because this is what the script receives when the query below returns
    // false; record is read only after it returns true.
    ManagedAnimatorStateInfo info{};
    AnimatorStateRecord record;
    // The braces fill the fields by position, so this list must follow the declaration order of
    // ManagedAnimatorStateInfo.
    if (ThisAnimator(self).GetCurrentStateInfo(layer, record))
        info = ManagedAnimatorStateInfo{record.nameHash, record.pathHash, record.normalizedTime,
                                        record.length,   record.tagHash,  record.loop};
    return info;
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(ThisAnimator(self).GetRuntimeAnimatorController());
}

// The by-name parameter calls: hash, access, and on failure the message with the name.
template <class Access>
ParameterResult ParameterCall(ScriptingObjectPtr self, ScriptingStringPtr name, Access access)
{
    ::Animator& animator = ThisAnimator(self);
    // The Animator is resolved before this point, so a bad self raises before the name is hashed
    // or the access runs.
    const ParameterResult result = access(animator, HashOf(name));
    if (result != kParameterSuccess)
        animator.ReportParameterResult(result, NameOf(name));
    // The callers here ignore the result: setters return nothing, and getters return their own
    // local value.
    return result;
}

void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    ParameterCall(self, name, [value](::Animator& a, uint32_t id) { return a.SetFloatID(id, value); });
}

float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // This is the script's answer if the access fails without writing to it.
    float value = 0.0f;
    // Capturing by reference is sound because ParameterCall runs the lambda before it returns,
    // while value is still alive.
    ParameterCall(self, name, [&value](::Animator& a, uint32_t id) { return a.GetFloatID(id, value); });
    return value;
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    ParameterCall(self, name, [value](::Animator& a, uint32_t id) { return a.SetBoolID(id, value); });
}

bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    bool value = false;
    ParameterCall(self, name, [&value](::Animator& a, uint32_t id) { return a.GetBoolID(id, value); });
    return value;
}

void Animator_SetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value)
{
    ParameterCall(self, name, [value](::Animator& a, uint32_t id) { return a.SetIntegerID(id, value); });
}

int32_t Animator_GetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    int32_t value = 0;
    ParameterCall(self, name, [&value](::Animator& a, uint32_t id) { return a.GetIntegerID(id, value); });
    return value;
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A trigger carries no value, so the lambda captures nothing and only the hashed name is
    // passed on.
    ParameterCall(self, name, [](::Animator& a, uint32_t id) { return a.SetTriggerID(id); });
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ParameterCall(self, name, [](::Animator& a, uint32_t id) { return a.ResetTriggerID(id); });
}

ScriptingObjectPtr AnimationInfo_ClipInstanceToScriptingObject(int32_t instanceID)
{
    // Zero means no clip, so the script gets null without a lookup.
    if (instanceID == 0)
        return nullptr;
    PPtr<AnimationClip> clip;
    clip.SetInstanceID(instanceID);
    // The cast turns the PPtr into a plain AnimationClip pointer, which is what the wrapper call
    // needs.
    return GetScriptingWrapper(static_cast<AnimationClip*>(clip));
}

// The lambda is called on the spot, so the bodies register once, during static initialisation.
// Each string must be paired with its own function by hand: SetTriggerString and
// ResetTriggerString share a signature, so exchanging them would compile and run the wrong one.
const bool s_AnimatorBodiesRegistered = [] {
    InternalCallBody("MovraEngine.Animator::StringToHash", tressel::InternalCallOf<&Animator_StringToHash>());
    InternalCallBody("MovraEngine.Animator::Play", tressel::InternalCallOf<&Animator_Play>());
    InternalCallBody("MovraEngine.Animator::Update", tressel::InternalCallOf<&Animator_Update>());
    InternalCallBody("MovraEngine.Animator::get_runtimeAnimatorController",
                     tressel::InternalCallOf<&Animator_get_runtimeAnimatorController>());
    InternalCallBody("MovraEngine.Animator::GetCurrentAnimatorStateInfo",
                     tressel::InternalCallOf<&Animator_GetCurrentAnimatorStateInfo>());
    InternalCallBody("MovraEngine.Animator::SetFloatString", tressel::InternalCallOf<&Animator_SetFloatString>());
    InternalCallBody("MovraEngine.Animator::GetFloatString", tressel::InternalCallOf<&Animator_GetFloatString>());
    InternalCallBody("MovraEngine.Animator::SetBoolString", tressel::InternalCallOf<&Animator_SetBoolString>());
    InternalCallBody("MovraEngine.Animator::GetBoolString", tressel::InternalCallOf<&Animator_GetBoolString>());
    InternalCallBody("MovraEngine.Animator::SetIntegerString",
                     tressel::InternalCallOf<&Animator_SetIntegerString>());
    InternalCallBody("MovraEngine.Animator::GetIntegerString",
                     tressel::InternalCallOf<&Animator_GetIntegerString>());
    InternalCallBody("MovraEngine.Animator::SetTriggerString", tressel::InternalCallOf<&Animator_SetTriggerString>());
    InternalCallBody("MovraEngine.Animator::ResetTriggerString",
                     tressel::InternalCallOf<&Animator_ResetTriggerString>());
    InternalCallBody("MovraEngine.AnimationInfo::ClipInstanceToScriptingObject",
                     tressel::InternalCallOf<&AnimationInfo_ClipInstanceToScriptingObject>());
    // The value carries no information; it gives the lambda a result to initialise the flag with.
    return true;
}();
} // namespace

// Calling this registers nothing itself. The reference from another unit makes the linker keep
// this object file when it comes from a static library, and with it the initialiser above.
void LinkAnimatorBindings() { (void)s_AnimatorBodiesRegistered; }
} // namespace AnimationBindings
