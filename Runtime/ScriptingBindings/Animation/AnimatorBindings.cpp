// Internal calls of the least Animator: play a state, advance it, read its normalised time.
#include <cstdint>
#include <string>

#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"

#include "Runtime/Animator/Animator.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"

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

const bool s_AnimatorBodiesRegistered = [] {
    InternalCallBody("MovraEngine.Animator::Play", reinterpret_cast<const void*>(&Animator_Play));
    InternalCallBody("MovraEngine.Animator::Update", reinterpret_cast<const void*>(&Animator_Update));
    InternalCallBody("MovraEngine.Animator::GetCurrentAnimatorStateInfo",
                     reinterpret_cast<const void*>(&Animator_GetCurrentAnimatorStateInfo));
    return true;
}();
} // namespace

void LinkAnimatorBindings() { (void)s_AnimatorBodiesRegistered; }
} // namespace AnimationBindings
