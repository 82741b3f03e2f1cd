// Internal calls of the least Animator: play a state, advance it, read its normalised time,
// set and reset triggers, read the runtime controller.
#include <cstdint>
#include <string>

#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"

#include "Runtime/Animator/Animator.h"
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
    int32_t name;
    int32_t path;
    int32_t fullPath;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    int32_t tag;
    int32_t loop;
};

::Animator& ThisAnimator(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<::Animator>(self); }

void Animator_Play(ScriptingObjectPtr self, ScriptingStringPtr stateName, int32_t layer, float normalizedTime)
{
    const std::string name = stateName != nullptr ? ScriptApi::StringToUtf8(stateName) : std::string();
    ThisAnimator(self).Play(name, layer, normalizedTime);
}

void Animator_Update(ScriptingObjectPtr self, float deltaTime) { ThisAnimator(self).Update(deltaTime); }

ManagedAnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer)
{
    ::Animator& animator = ThisAnimator(self);
    ManagedAnimatorStateInfo info{};
    info.normalizedTime = animator.GetNormalizedTime(layer);
    info.length = animator.GetCurrentLength(layer);
    info.speed = 1.0f;
    info.speedMultiplier = 1.0f;
    return info;
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(ThisAnimator(self).GetRuntimeAnimatorController());
}

// A null name raises, as every string-keyed parameter call does.
std::string TriggerName(ScriptingStringPtr name)
{
    if (name == nullptr)
        ScriptApi::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: name");
    return ScriptApi::StringToUtf8(name);
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ThisAnimator(self).SetTrigger(TriggerName(name));
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ThisAnimator(self).ResetTrigger(TriggerName(name));
}

const bool s_AnimatorBodiesRegistered = [] {
    InternalCallBody("MovraEngine.Animator::Play", reinterpret_cast<const void*>(&Animator_Play));
    InternalCallBody("MovraEngine.Animator::Update", reinterpret_cast<const void*>(&Animator_Update));
    InternalCallBody("MovraEngine.Animator::get_runtimeAnimatorController",
                     reinterpret_cast<const void*>(&Animator_get_runtimeAnimatorController));
    InternalCallBody("MovraEngine.Animator::SetTriggerString", reinterpret_cast<const void*>(&Animator_SetTriggerString));
    InternalCallBody("MovraEngine.Animator::ResetTriggerString",
                     reinterpret_cast<const void*>(&Animator_ResetTriggerString));
    InternalCallBody("MovraEngine.Animator::GetCurrentAnimatorStateInfo",
                     reinterpret_cast<const void*>(&Animator_GetCurrentAnimatorStateInfo));
    return true;
}();
} // namespace

void LinkAnimatorBindings() { (void)s_AnimatorBodiesRegistered; }
} // namespace AnimationBindings
