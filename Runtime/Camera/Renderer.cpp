#include "Runtime/Camera/Renderer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

namespace RendererUnit
{
void RegisterRendererRecord()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(Renderer::kClassId, Component::kClassId, Renderer::GetClassStringStatic(), sizeof(Renderer), nullptr,
                  true);
}
} // namespace RendererUnit

Renderer::Renderer(int rendererType, MemoryLabel label, int mode) : Component(label, mode), BaseRenderer(rendererType)
{
}

void Renderer::Reset()
{
    Component::Reset();
    SetMaterialCount(1);
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    UpdateSubsetTableToMaterialCount();
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == GetMaterialCount())
        return;
    m_Materials.resize(static_cast<size_t>(count));
    UpdateSubsetTableToMaterialCount();
    SetBoundsDirty();
}

void Renderer::UpdateSubsetTableToMaterialCount()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<uint32_t>(i);
    SetBoundsDirty();
}

int Renderer::GetSubsetIndex(int index) const
{
    if (!m_SubsetIndices.empty() && index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        return static_cast<int>(m_SubsetIndices[static_cast<size_t>(index)]);
    return index;
}

void Renderer::SetSubsetIndex(int index, uint32_t value)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        m_SubsetIndices[static_cast<size_t>(index)] = value;
    SetBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    SetBoundsDirty();
}

void Renderer::SetLightmapIndex(int index)
{
    if (index == -1)
        m_LightmapIndex = 255;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = static_cast<uint8_t>(index);
    else
    {
        m_LightmapIndex = 255;
        ErrorStringObject("Lightmap index must be less than 256", GetInstanceID());
    }
}

const AABB& Renderer::GetLocalAABB()
{
    if (m_BoundsDirty)
    {
        UpdateLocalAABB();
        m_BoundsDirty = false;
    }
    return m_LocalAABB;
}

void RegisterRendererClass()
{
    AddClassRegistration(Renderer::kClassId, &RendererUnit::RegisterRendererRecord);
}
