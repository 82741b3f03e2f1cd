#pragma once
// MovraEngine.Animator: parameters by name, state information per layer, playing a state by
// name (hashed here, the native side never sees the string), a manual update and the name
// hash; the value types that report its state. Every member ends in an internal call.
#include <cstdint>
#include <limits>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct AnimationClip;

struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    float m_NormalizedTime;
    float m_Length;
    int32_t m_Tag;
    int32_t m_Loop;

    bool MatchesName(tressel::String* name);
    bool MatchesTag(tressel::String* tag);
    int32_t get_nameHash() const { return m_Path; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    int32_t get_tagHash() const { return m_Tag; }
    bool get_loop() const { return m_Loop != 0; }
};

struct AnimatorTransitionRecord
{
    int32_t m_Name;
    int32_t m_UserName;
    float m_NormalizedTime;

    bool MatchesName(tressel::String* name);
    bool MatchesUserName(tressel::String* name);
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
};

struct AnimationInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;

    AnimationClip* get_clip();
    float get_weight() const { return m_Weight; }
};

// Records that only cross to native code: their names go as native strings, the rest is
// copied as it is.
struct AnimatorNamedRecord
{
    tressel::String* m_Name;
    Vector3 m_Position;
    Quaternion m_Rotation;
    Vector3 m_Scale;
    int32_t m_Flags;
};

struct AnimatorNamePairRecord
{
    tressel::String* m_FirstName;
    tressel::String* m_SecondName;
    uint8_t m_Data[48];

    tressel::String* get_firstName() const { return m_FirstName; }
    void set_firstName(tressel::String* value) { m_FirstName = value; }
    tressel::String* get_secondName() const { return m_SecondName; }
    void set_secondName(tressel::String* value) { m_SecondName = value; }
};

struct RuntimeAnimatorController : Object
{
};

struct Animator : Behaviour
{
    float GetFloatString(tressel::String* name);
    void SetFloatString(tressel::String* name, float value);
    bool GetBoolString(tressel::String* name);
    void SetBoolString(tressel::String* name, bool value);
    int32_t GetIntegerString(tressel::String* name);
    void SetIntegerString(tressel::String* name, int32_t value);
    void SetTriggerString(tressel::String* name);
    void ResetTriggerString(tressel::String* name);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    // Hashes the name and plays the state by its hash.
    void Play(tressel::String* stateName, int32_t layer, float normalizedTime);
    void Play(tressel::String* stateName, int32_t layer) { Play(stateName, layer, -std::numeric_limits<float>::infinity()); }
    void Play(tressel::String* stateName) { Play(stateName, -1, -std::numeric_limits<float>::infinity()); }
    void PlayHash(int32_t stateHash, int32_t layer, float normalizedTime);
    RuntimeAnimatorController* get_runtimeAnimatorController();
    void Update(float deltaTime);
    static int32_t StringToHash(tressel::String* name);

    // The short forms.
    float GetFloat(tressel::String* name) { return GetFloatString(name); }
    void SetFloat(tressel::String* name, float value) { SetFloatString(name, value); }
    bool GetBool(tressel::String* name) { return GetBoolString(name); }
    void SetBool(tressel::String* name, bool value) { SetBoolString(name, value); }
    int32_t GetInteger(tressel::String* name) { return GetIntegerString(name); }
    void SetInteger(tressel::String* name, int32_t value) { SetIntegerString(name, value); }
    void SetTrigger(tressel::String* name) { SetTriggerString(name); }
    void ResetTrigger(tressel::String* name) { ResetTriggerString(name); }
};

// Keeps the classes of this unit in a program that names none of them.
void LinkAnimatorApi();
} // namespace MovraEngine
