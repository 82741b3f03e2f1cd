#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

namespace ParticleSystemUnit
{
// The playing systems, in the order they started.
std::vector<ParticleSystem*> g_UpdateList;

void RegisterParticleSystemRecord()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(ParticleSystem::kClassId, Component::kClassId, ParticleSystem::GetClassStringStatic(),
                  sizeof(ParticleSystem), &ProduceObjectOf<ParticleSystem>, false);
}

void RegisterParticleSystemRendererRecord()
{
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(ParticleSystemRenderer::kClassId, Renderer::kClassId, ParticleSystemRenderer::GetClassStringStatic(),
                  sizeof(ParticleSystemRenderer), &ProduceObjectOf<ParticleSystemRenderer>, false);
}
} // namespace ParticleSystemUnit

ParticleSystem::~ParticleSystem()
{
    LeaveUpdateList();
}

void ParticleSystem::Deactivate(int operation)
{
    Component::Deactivate(operation);
    LeaveUpdateList();
}

void ParticleSystem::SyncJobs() {}

bool ParticleSystem::IsInUpdateList() const
{
    const std::vector<ParticleSystem*>& list = ParticleSystemUnit::g_UpdateList;
    return std::find(list.begin(), list.end(), this) != list.end();
}

size_t ParticleSystem::GetUpdateListSize()
{
    return ParticleSystemUnit::g_UpdateList.size();
}

void ParticleSystem::LeaveUpdateList()
{
    std::vector<ParticleSystem*>& list = ParticleSystemUnit::g_UpdateList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void ParticleSystem::ResetEmission()
{
    m_Time = 0.0f;
    m_EmittedCount = 0;
}

void ParticleSystem::Play(bool resetStartDelay)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (m_Stopped)
    {
        ResetEmission();
        // Without the module settings the start delay is 0; taking it again changes nothing.
        if (resetStartDelay)
            m_StartDelay = 0.0f;
    }
    m_Playing = true;
    m_Stopped = false;
    m_StopEmitting = false;
    if (!IsInUpdateList())
        ParticleSystemUnit::g_UpdateList.push_back(this);
}

void ParticleSystem::Stop()
{
    m_Stopped = true;
    m_StopEmitting = true;
}

void ParticleSystem::Clear(bool resetEmission)
{
    m_ParticleCount = 0;
    if (resetEmission)
        ResetEmission();
}

void ParticleSystemRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    SetMesh();
}

void ParticleSystemRenderer::SetMesh()
{
    m_CachedMeshes.clear();
    m_MeshChannels = 0;
    for (const PPtr<Mesh>& slot : m_Mesh)
    {
        Mesh* mesh = slot.Get();
        if (mesh == nullptr)
            continue;
        // Mesh particles draw with the channels every mesh has.
        m_MeshChannels = m_CachedMeshes.empty() ? mesh->GetAvailableChannels() : (m_MeshChannels & mesh->GetAvailableChannels());
        m_CachedMeshes.push_back(mesh->GetInstanceID());
    }
}

void RegisterParticleClasses()
{
    if (HasClassRegistration(ParticleSystem::kClassId))
        return;
    AddClassRegistration(ParticleSystem::kClassId, &ParticleSystemUnit::RegisterParticleSystemRecord);
    AddClassRegistration(ParticleSystemRenderer::kClassId, &ParticleSystemUnit::RegisterParticleSystemRendererRecord);
}
