// The NavMesh asset, its height-mesh query, the project's navigation layers and the
// scene's navigation settings.
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
TerrainSampleHeightFunction g_TerrainSampleHeight = nullptr;
}

void SetTerrainSampleHeightFunction(TerrainSampleHeightFunction function)
{
    g_TerrainSampleHeight = function;
}

nmResult HeightMeshQuery::GetHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* p, float* height) const
{
    const float q[3] = {p[0], p[1] + m_Offset, p[2]};
    bool meshFound = false;
    float meshHeight = 0.0f;
    const uint32_t ip = static_cast<uint32_t>(poly - tile->polys);
    if (static_cast<int>(ip) < tile->header->detailMeshCount)
    {
        const nmDetailSubMesh* pd = &tile->detailMeshes[ip];
        for (int j = 0; j < pd->triCount; ++j)
        {
            const uint16_t* t = &tile->detailTris[(pd->triBase + j) * 4];
            float h;
            if (!nmTriangleHeightAt(q, nmDetailVertex(tile, poly, pd, t[0]), nmDetailVertex(tile, poly, pd, t[1]),
                                    nmDetailVertex(tile, poly, pd, t[2]), h))
                continue;
            if (!meshFound || std::fabs(q[1] - h) < std::fabs(q[1] - meshHeight))
                meshHeight = h;
            meshFound = true;
        }
    }
    bool terrainFound = false;
    float terrainHeight = 0.0f;
    if (m_Heightmaps != nullptr && g_TerrainSampleHeight != nullptr && !m_Heightmaps->empty())
    {
        const Vector3f point(q[0], q[1], q[2]);
        for (const HeightmapData& record : *m_Heightmaps)
        {
            Object* terrain = InstanceIdToObject(record.terrainData.GetInstanceID());
            float h;
            if (terrain == nullptr || !g_TerrainSampleHeight(terrain, record.position, point, h))
                continue;
            if (!terrainFound || std::fabs(q[1] - h) < std::fabs(q[1] - terrainHeight))
                terrainHeight = h;
            terrainFound = true;
        }
    }
    if (meshFound && terrainFound)
        *height = std::fabs(q[1] - meshHeight) < std::fabs(q[1] - terrainHeight) ? meshHeight : terrainHeight;
    else if (meshFound)
        *height = meshHeight;
    else if (terrainFound)
        *height = terrainHeight;
    else
    {
        *height = p[1];
        return NAV_FAILURE;
    }
    return NAV_SUCCESS;
}

// NavMesh -----------------------------------------------------------------------------------

IMPLEMENT_OBJECT_SERIALIZE(NavMesh)

NavMesh::NavMesh(MemoryLabel label, int mode) : NamedObject(label, mode) {}

NavMesh::~NavMesh()
{
    DestroyRuntimeData();
}

template <class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
}

void NavMesh::OnAfterLoad(int)
{
    CreateNavMesh();
    // Rebuilding frees the mesh the crowd may be using (it is then unloaded); when this is the
    // current scene's asset, the crowd is attached to the new mesh, whichever woke first.
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (settings != nullptr && manager != nullptr && settings->GetNavMeshAsset() == this)
        manager->LoadNavMesh(m_Mesh, m_HeightQuery);
}

void NavMesh::DestroyRuntimeData()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->OnNavMeshDestroyed(m_Mesh);
    nmNavMesh::destroy(m_Mesh);
    m_Mesh = nullptr;
    nmNavMeshQuery::destroy(m_Query);
    m_Query = nullptr;
    if (m_HeightQuery != nullptr)
    {
        m_HeightQuery->~HeightMeshQuery();
        nmFreeNav(m_HeightQuery);
        m_HeightQuery = nullptr;
    }
}

void NavMesh::CreateNavMesh()
{
    DestroyRuntimeData();
    if (m_MeshData.empty())
        return;
    bool failed = false;
    m_Mesh = nmNavMesh::create();
    if (m_Mesh == nullptr)
        failed = true;
    else
    {
        const nmResult status = m_Mesh->InitFromData(m_MeshData.data(), m_MeshData.size());
        if (nmStatusFailed(status))
            failed = true;
        else if (m_Mesh->tileCount() == 0)
        {
            DestroyRuntimeData();
            return;
        }
    }
    if (!failed)
    {
        m_Query = nmNavMeshQuery::create(m_Mesh, 2048);
        failed = m_Query == nullptr;
    }
    if (!failed)
    {
        const nmMeshTile* first = m_Mesh->maxTiles() > 0 ? m_Mesh->tileByIndex(0) : nullptr;
        if (first == nullptr || first->header == nullptr)
            return;
        const nmTileHeader& h = *first->header;
        if ((h.flags & NAV_TILE_HEIGHT_MESH) || !m_Heightmaps.empty())
        {
            void* memory = nmAllocNav(sizeof(HeightMeshQuery));
            if (memory == nullptr)
                failed = true;
            else
            {
                m_HeightQuery = new (memory) HeightMeshQuery();
                m_HeightQuery->Init(&m_Heightmaps, h.walkableClimb * 1.05f);
                m_Query->setHeightQuery(m_HeightQuery);
            }
        }
    }
    if (failed)
    {
        ErrorStringObject("Creating NavMesh failed", GetInstanceID());
        DestroyRuntimeData();
    }
}

// NavMeshLayers ------------------------------------------------------------------------------

namespace
{
const char* LayerFieldName(int index)
{
    static char names[32][32];
    static bool made = false;
    if (!made)
    {
        for (int i = 0; i < 32; ++i)
        {
            if (i < 3)
                std::snprintf(names[i], sizeof(names[i]), "Built-in Layer %d", i);
            else
                std::snprintf(names[i], sizeof(names[i]), "User Layer %d", i - 3);
        }
        made = true;
    }
    return names[index];
}

struct LayerData
{
    NavMeshLayers::Layer* layer;
    static const char* GetTypeString() { return "NavMeshLayerData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(layer->name, "name", (layer->editType & 1) ? 0 : 0x10);
        transfer.Align();
        transfer.Transfer(layer->cost, "cost", (layer->editType & 2) ? 0 : 0x10);
        transfer.Transfer(layer->editType, "editType", 0x11);
    }
};
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshLayers)

NavMeshLayers::NavMeshLayers(MemoryLabel label, int mode) : GlobalGameManager(label, mode)
{
    SetDefaultValues();
}

void NavMeshLayers::SetDefaultValues()
{
    for (int i = 0; i < 32; ++i)
    {
        m_Layers[i].cost = 1.0f;
        m_Layers[i].editType = 3;
    }
    m_Layers[0] = {"Default", 1.0f, 2};
    m_Layers[1] = {"Not Walkable", 1.0f, 0};
    m_Layers[2] = {"Jump", 2.0f, 2};
}

template <class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    for (int i = 0; i < 32; ++i)
    {
        LayerData data = {&m_Layers[i]};
        transfer.Transfer(data, LayerFieldName(i));
    }
}

float NavMeshLayers::GetLayerCost(int index) const
{
    if (index < 0 || index >= 32)
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[index].cost;
}

// NavMeshSettings ----------------------------------------------------------------------------

IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)

NavMeshSettings::NavMeshSettings(MemoryLabel label, int mode) : LevelGameManager(label, mode) {}

NavMeshSettings::~NavMeshSettings()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->UnloadNavMesh();
}

template <class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}

void NavMeshSettings::OnAfterLoad(int)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (NavMesh* asset = m_NavMesh.Get())
    {
        asset->CreateNavMesh();
        if (manager != nullptr)
            manager->LoadNavMesh(asset->GetRuntimeMesh(), asset->GetHeightQuery());
        return;
    }
    if (manager != nullptr)
    {
        manager->UnloadNavMesh();
        manager->LoadNavMesh(nullptr, nullptr);
    }
}

nmNavMesh* NavMeshSettings::GetRuntimeMesh() const
{
    NavMesh* asset = m_NavMesh.Get();
    return asset != nullptr ? asset->GetRuntimeMesh() : nullptr;
}

bool NavMeshSettings::SetConnectionUserId(nmPolyHandle handle, uint32_t id)
{
    nmNavMesh* mesh = GetRuntimeMesh();
    return mesh != nullptr && mesh->setConnectionUserId(handle, id) == NAV_SUCCESS;
}

void NavMeshSettings::SetConnectionCost(nmPolyHandle handle, float cost)
{
    if (nmNavMesh* mesh = GetRuntimeMesh())
        mesh->setConnectionCost(handle, cost);
}

void NavMeshSettings::SetConnectionActive(nmPolyHandle handle, bool active)
{
    if (nmNavMesh* mesh = GetRuntimeMesh())
        mesh->setConnectionActive(handle, active);
}
