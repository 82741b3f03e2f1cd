#include "Runtime/Meshes/MeshRenderer.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"

namespace MeshRendererUnit
{
void RegisterMeshRendererRecord()
{
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(MeshRenderer::kClassId, Renderer::kClassId, MeshRenderer::GetClassStringStatic(),
                  sizeof(MeshRenderer), &ProduceObjectOf<MeshRenderer>, false);
}
} // namespace MeshRendererUnit

void MeshRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Render(int, const ShaderChannelBindings&)
{
    // Drawing needs the mesh's vertex buffer, which this build does not make yet.
}

void MeshRenderer::SetSharedMesh(int32_t meshID)
{
    m_MeshRef.SetInstanceID(meshID);
    UpdateCachedMesh();
}

Mesh* MeshRenderer::GetCachedMesh()
{
    // Resolved by identifier at each use, so a deleted mesh reads as none.
    return m_CachedMeshID != 0 ? dynamic_cast<Mesh*>(FindObjectByInstanceId(m_CachedMeshID)) : nullptr;
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_MeshRef.Get();
    const int32_t meshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    if (meshID == m_CachedMeshID)
        return;
    // Leaving one mesh for another also leaves any static batch built from the old one.
    if (m_CachedMeshID != 0)
        ClearSubsetIndices();
    m_CachedMeshID = meshID;
    SetBoundsDirty();
}

void MeshRenderer::UpdateLocalAABB()
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
    {
        LocalAABB() = AABB();
        return;
    }
    if (!IsStaticBatched())
    {
        LocalAABB() = mesh->GetLocalAABB();
        return;
    }
    // A statically batched renderer covers the sub-meshes its material slots name.
    const std::vector<SubMesh>& subMeshes = mesh->GetSubMeshes();
    bool any = false;
    Vector3f low;
    Vector3f high;
    for (int slot = 0; slot < GetMaterialCount(); ++slot)
    {
        const int index = GetSubsetIndex(slot);
        if (index < 0 || static_cast<size_t>(index) >= subMeshes.size())
            continue;
        const AABB& box = subMeshes[static_cast<size_t>(index)].localAABB;
        const Vector3f boxLow = box.m_Center - box.m_Extent;
        const Vector3f boxHigh = box.m_Center + box.m_Extent;
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = any ? std::min(low[axis], boxLow[axis]) : boxLow[axis];
            high[axis] = any ? std::max(high[axis], boxHigh[axis]) : boxHigh[axis];
        }
        any = true;
    }
    LocalAABB() = any ? AABB((low + high) * 0.5f, (high - low) * 0.5f) : AABB();
}

void RegisterMeshRendererClass()
{
    AddClassRegistration(MeshRenderer::kClassId, &MeshRendererUnit::RegisterMeshRendererRecord);
}
