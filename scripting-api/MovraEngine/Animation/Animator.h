#pragma once
// MovraEngine.Animator in its least form: play a state on a layer at a normalised time,
// advance it by a step, read the playing state's normalised time and length, set and reset
// trigger parameters by name and read the runtime controller. Every member ends in an
// internal call.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
};

struct RuntimeAnimatorController : Object
{
};

struct Animator : Behaviour
{
    void Play(tressel::String* stateName, int32_t layer, float normalizedTime);
    void Update(float deltaTime);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    RuntimeAnimatorController* get_runtimeAnimatorController();
    void SetTriggerString(tressel::String* name);
    void ResetTriggerString(tressel::String* name);
    void SetTrigger(tressel::String* name) { SetTriggerString(name); }
    void ResetTrigger(tressel::String* name) { ResetTriggerString(name); }
};

// Keeps the classes of this unit in a program that names none of them.
void LinkAnimatorApi();
} // namespace MovraEngine
