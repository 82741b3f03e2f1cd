#include "Runtime/Animator/Animator.h"

#include <cmath>

#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
constexpr float kShortestState = 1.0f / 30.0f;

const std::string& NoState()
{
    static const std::string none;
    return none;
}

void RegisterControllerRecord()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(RuntimeAnimatorController::kClassId, NamedObject::kClassId,
                  RuntimeAnimatorController::GetClassStringStatic(), sizeof(RuntimeAnimatorController),
                  &ProduceObjectOf<RuntimeAnimatorController>, false);
}

void RegisterAnimatorRecord()
{
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Animator::kClassId, Behaviour::kClassId, Animator::GetClassStringStatic(), sizeof(Animator),
                  &ProduceObjectOf<Animator>, false);
}
} // namespace

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, int mode)
    : NamedObject(label, mode), m_Users(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Only users still linked hear it; then every link is removed on both sides.
    NotifyUsers(kDidModifyAnimatorController);
    ClearClipDependencies();
    m_Users.Clear();
}

void RuntimeAnimatorController::ClearClipDependencies()
{
    for (const int id : m_ClipDependencies)
    {
        PPtr<Motion> clip;
        clip.SetInstanceID(id);
        if (Motion* resolved = clip)
            resolved->RemoveObjectUser(this);
    }
    m_ClipDependencies.clear();
}

void RuntimeAnimatorController::RegisterClipDependencies()
{
    ClearClipDependencies();
    for (const int id : GetClipsToRegister())
    {
        PPtr<Motion> clip;
        clip.SetInstanceID(id);
        if (Motion* resolved = clip)
        {
            resolved->AddObjectUser(this);
            m_ClipDependencies.push_back(id);
        }
    }
}

Animator::Animator(MemoryLabel label, int mode) : Behaviour(label, mode) {}

void Animator::AddState(const std::string& name, float length)
{
    if (!(length > 0.0f) || !std::isfinite(length))
        length = kShortestState;
    for (auto& state : m_States)
        if (state.first == name)
        {
            state.second = length;
            return;
        }
    m_States.emplace_back(name, length);
}

bool Animator::Play(const std::string& name, int layer, float normalizedTime)
{
    if (layer != 0)
        return false;
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i].first == name)
        {
            m_Current = static_cast<int>(i);
            m_NormalizedTime = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
            return true;
        }
    return false;
}

void Animator::Update(float deltaTime)
{
    if (m_Current < 0 || !std::isfinite(deltaTime))
        return;
    m_NormalizedTime += deltaTime / m_States[static_cast<size_t>(m_Current)].second;
}

const std::string& Animator::GetCurrentStateName(int layer) const
{
    return layer == 0 && m_Current >= 0 ? m_States[static_cast<size_t>(m_Current)].first : NoState();
}

float Animator::GetNormalizedTime(int layer) const { return layer == 0 && m_Current >= 0 ? m_NormalizedTime : 0.0f; }

float Animator::GetCurrentLength(int layer) const
{
    return layer == 0 && m_Current >= 0 ? m_States[static_cast<size_t>(m_Current)].second : 0.0f;
}

namespace
{
void InitializeAnimatorClass()
{
    Kelvo::RegisterStateConstantRenames();
    Kelvo::RegisterAvatarConstantRenames();
    Kelvo::RegisterControllerConstantRenames();
}
} // namespace

void RegisterAnimatorClass()
{
    AddClassRegistration(RuntimeAnimatorController::kClassId, &RegisterControllerRecord, nullptr, nullptr, nullptr);
    // Stored state machines of older controllers still load.
    AddClassRegistration(Animator::kClassId, &RegisterAnimatorRecord, &InitializeAnimatorClass, nullptr,
                         nullptr);
    RegisterAnimatorControllerClass();
    RegisterAnimatorOverrideControllerClass();
}
