#include "scripting-api/MovraEngine/Animation/Animator.h"

#include "platform/tressel/Registration.h"

namespace MovraEngine
{
namespace
{
#define ANIMATOR_CALL(name) "MovraEngine.Animator::" name

CallSlot<void, Animator*, tressel::String*, int32_t, float> s_AnimatorPlay(
    ANIMATOR_CALL("Play(System.String,System.Int32,System.Single)"));
CallSlot<void, Animator*, float> s_AnimatorUpdate(ANIMATOR_CALL("Update(System.Single)"));
CallSlot<AnimatorStateInfo, Animator*, int32_t> s_AnimatorStateInfoCall(ANIMATOR_CALL("GetCurrentAnimatorStateInfo(System.Int32)"));
CallSlot<RuntimeAnimatorController*, Animator*> s_AnimatorController(ANIMATOR_CALL("get_runtimeAnimatorController()"));
CallSlot<void, Animator*, tressel::String*> s_AnimatorSetTrigger(ANIMATOR_CALL("SetTriggerString(System.String)"));
CallSlot<void, Animator*, tressel::String*> s_AnimatorResetTrigger(ANIMATOR_CALL("ResetTriggerString(System.String)"));

tressel::ClassDef<AnimatorStateInfo> s_AnimatorStateInfo(
    kEngineImageName, "MovraEngine", "AnimatorStateInfo", [](tressel::ClassBuilder<AnimatorStateInfo>& c) {
        c.Field("m_Name", &AnimatorStateInfo::m_Name, tressel::kFieldPrivate);
        c.Field("m_Path", &AnimatorStateInfo::m_Path, tressel::kFieldPrivate);
        c.Field("m_FullPath", &AnimatorStateInfo::m_FullPath, tressel::kFieldPrivate);
        c.Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, tressel::kFieldPrivate);
        c.Field("m_Length", &AnimatorStateInfo::m_Length, tressel::kFieldPrivate);
        c.Field("m_Speed", &AnimatorStateInfo::m_Speed, tressel::kFieldPrivate);
        c.Field("m_SpeedMultiplier", &AnimatorStateInfo::m_SpeedMultiplier, tressel::kFieldPrivate);
        c.Field("m_Tag", &AnimatorStateInfo::m_Tag, tressel::kFieldPrivate);
        c.Field("m_Loop", &AnimatorStateInfo::m_Loop, tressel::kFieldPrivate);
        c.Method<&AnimatorStateInfo::get_normalizedTime>("get_normalizedTime");
        c.Method<&AnimatorStateInfo::get_length>("get_length");
    });

tressel::ClassDef<RuntimeAnimatorController, Object> s_RuntimeAnimatorController(kEngineImageName, "MovraEngine",
                                                                                 "RuntimeAnimatorController");

tressel::ClassDef<Animator, Behaviour> s_Animator(kEngineImageName, "MovraEngine", "Animator",
                                                  [](tressel::ClassBuilder<Animator>& c) {
                                                      c.Method<static_cast<void (Animator::*)(tressel::String*, int32_t,
                                                                                              float)>(&Animator::Play)>(
                                                          "Play");
                                                      c.Method<&Animator::Update>("Update");
                                                      c.Method<&Animator::GetCurrentAnimatorStateInfo>(
                                                          "GetCurrentAnimatorStateInfo");
                                                      c.Method<&Animator::get_runtimeAnimatorController>(
                                                          "get_runtimeAnimatorController");
                                                      c.Method<&Animator::SetTriggerString>("SetTriggerString");
                                                      c.Method<&Animator::ResetTriggerString>("ResetTriggerString");
                                                      c.Method<&Animator::SetTrigger>("SetTrigger");
                                                      c.Method<&Animator::ResetTrigger>("ResetTrigger");
                                                  });
} // namespace

void Animator::Play(tressel::String* stateName, int32_t layer, float normalizedTime)
{
    s_AnimatorPlay.Get()(this, stateName, layer, normalizedTime);
}
void Animator::Update(float deltaTime) { s_AnimatorUpdate.Get()(this, deltaTime); }
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    return s_AnimatorStateInfoCall.Get()(this, layerIndex);
}

RuntimeAnimatorController* Animator::get_runtimeAnimatorController() { return s_AnimatorController.Get()(this); }
void Animator::SetTriggerString(tressel::String* name) { s_AnimatorSetTrigger.Get()(this, name); }
void Animator::ResetTriggerString(tressel::String* name) { s_AnimatorResetTrigger.Get()(this, name); }

void LinkAnimatorApi()
{
    (void)s_RuntimeAnimatorController;
    (void)s_AnimatorStateInfo;
    (void)s_Animator;
}
} // namespace MovraEngine
