// The NavMesh asset, its height-mesh query, the project's navigation layers and the
// scene's navigation settings.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// Hook through which HeightMeshQuery::GetHeight samples terrain. While it is null, terrain records
// are ignored and only the detail mesh can give a height.
TerrainSampleHeightFunction g_TerrainSampleHeight = nullptr;
}

void SetTerrainSampleHeightFunction(TerrainSampleHeightFunction function)
{
    g_TerrainSampleHeight = function;
}

TerrainSampleHeightFunction GetTerrainSampleHeightFunction()
{
    return g_TerrainSampleHeight;
}

// Gathers the detail-mesh triangles and terrains under or over the point and returns the height
// closest to the raised point q, not to p itself. With q at height 2.0 and surfaces at 1.5 and
// 3.0, the distances are 0.5 and 1.0, so 1.5 wins.
nmResult HeightMeshQuery::GetHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* p, float* height) const
{
    const float q[3] = {p[0], p[1] + m_Offset, p[2]};
    bool meshFound = false;
    float meshHeight = 0.0f;
    // The polygon's index comes from pointer distance, so poly must point into this tile's own
    // polys array.
    const uint32_t ip = static_cast<uint32_t>(poly - tile->polys);
    // A polygon whose index is past the detail meshes has no triangles to test, so only terrain
    // can answer for it.
    if (static_cast<int>(ip) < tile->header->detailMeshCount)
    {
        const nmDetailSubMesh* pd = &tile->detailMeshes[ip];
        for (int j = 0; j < pd->triCount; ++j)
        {
            // Each detail triangle takes four entries, of which the first three are vertex
            // indices, hence the stride of 4.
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
            // The terrain is looked up by instance ID on each query instead of being held by
            // pointer, so a terrain that no longer resolves is skipped.
            Object* terrain = InstanceIdToObject(record.terrainData.GetInstanceID());
            float h;
            if (terrain == nullptr || !g_TerrainSampleHeight(terrain, record.position, point, h))
                continue;
            if (!terrainFound || std::fabs(q[1] - h) < std::fabs(q[1] - terrainHeight))
                terrainHeight = h;
            terrainFound = true;
        }
    }
    // Both sources compete by distance to q. The comparison is strict, so on a tie the terrain
    // height is taken.
    if (meshFound && terrainFound)
        *height = std::fabs(q[1] - meshHeight) < std::fabs(q[1] - terrainHeight) ? meshHeight : terrainHeight;
    else if (meshFound)
        *height = meshHeight;
    else if (terrainFound)
        *height = terrainHeight;
    else
    {
        *height = p[1];
        // The output was set to the caller's own height first, so it holds a defined value even
        // when the call fails.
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
    // The mesh data is a run of bytes of any length, so the stream is realigned before the next
    // field. Dropping this or reordering the fields changes the stored layout.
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
    // When the build was refused or failed, m_Mesh is null here and the manager is handed null,
    // just as NavMeshSettings does when it has no asset.
    if (settings != nullptr && manager != nullptr && settings->GetNavMeshAsset() == this)
        manager->LoadNavMesh(m_Mesh, m_HeightQuery);
}

// Frees whatever CreateNavMesh built and nulls each pointer, so it can run before a rebuild, after
// a half-finished build and again from the destructor.
void NavMesh::DestroyRuntimeData()
{
    // The manager is told while the mesh still exists, so that it can let go of the pointer before
    // the memory is freed.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->OnNavMeshDestroyed(m_Mesh);
    nmNavMesh::destroy(m_Mesh);
    m_Mesh = nullptr;
    nmNavMeshQuery::destroy(m_Query);
    m_Query = nullptr;
    if (m_HeightQuery != nullptr)
    {
        // The object was built with placement new in memory from nmAllocNav, so its destructor is
        // called by hand and the block goes back through nmFreeNav; a plain delete would not
        // match.
        m_HeightQuery->~HeightMeshQuery();
        nmFreeNav(m_HeightQuery);
        m_HeightQuery = nullptr;
    }
}

// Rebuilds the mesh, its query and the optional height query from the stored bytes. It may run
// twice for one load, from the asset's and the settings' OnAfterLoad, so it starts by dropping the
// earlier result, and pointers fetched before the call must not be kept.
void NavMesh::CreateNavMesh()
{
    DestroyRuntimeData();
    // Built here whichever wakes first, the asset or the scene's settings. A terrain placed at
    // no finite position cannot be sampled: its record is dropped.
    const StoredValueCheck check(*this);
    // Walks backwards so that an erase shifts only records already visited. The test reads i
    // before lowering it, so three records are visited as 2, 1, 0 and an empty list is not
    // entered.
    for (size_t i = m_Heightmaps.size(); i-- > 0;)
    {
        const Vector3f& p = std::as_const(m_Heightmaps)[i].position;
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            continue;
        // Reported before the erase, because p refers into the vector and would no longer name
        // this record afterwards.
        check.Report(FormatString("m_Heightmaps[%zu].position", i).c_str(), FormatString("(%g, %g, %g)", p.x, p.y, p.z),
                     "be finite", "the terrain's heights are not used");
        m_Heightmaps.erase(m_Heightmaps.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // An asset without data is not an error: the runtime pointers stay null and nothing is logged.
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
        else if (!CheckSetLength())
        {
            // Clearing the bytes as well makes the next CreateNavMesh stop at the empty check, so
            // the same report is not repeated.
            DestroyRuntimeData();
            m_MeshData.clear();
            return;
        }
        else if (m_Mesh->tileCount() == 0)
        {
            // A set with no tiles leaves no runtime mesh, but unlike the refusals its data is kept
            // and nothing is reported.
            DestroyRuntimeData();
            return;
        }
        else if (!CheckTileValues())
        {
            // Refused whole, and once: the settings wake the asset's mesh again.
            DestroyRuntimeData();
            m_MeshData.clear();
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
        // Tile 0 alone decides whether a height query is made and supplies the climb. If that slot
        // is empty, the mesh and query stay in use without one.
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
                // The height query gets the address of the asset's own heightmap list, so it sees
                // later changes to the list and must not outlive the asset. A walkableClimb of 0.4
                // is passed on as 0.42.
                m_HeightQuery = new (memory) HeightMeshQuery();
                m_HeightQuery->Init(&m_Heightmaps, h.walkableClimb * 1.05f);
                m_Query->setHeightQuery(m_HeightQuery);
            }
        }
    }
    if (failed)
    {
        // Shared exit for a failed allocation or load: one error is logged and partly built
        // objects are freed. The stored bytes are kept here.
        ErrorStringObject("Creating NavMesh failed", GetInstanceID());
        DestroyRuntimeData();
    }
}

// Adds up the header and every tile entry and requires the sum to equal the stored size exactly,
// so trailing bytes are refused too.
bool NavMesh::CheckSetLength() const
{
    // Read only once the set loaded: its count and every entry's size lie inside the bytes.
    nmTileSetHeader header;
    std::memcpy(&header, m_MeshData.data(), sizeof(header));
    size_t end = sizeof(header);
    for (int i = 0; i < header.tileCount; ++i)
    {
        int32_t dataSize;
        // The size is the second four bytes of an entry's 8-byte prefix, and memcpy is used
        // because entries need not be aligned. Tiles of 100 and 60 bytes advance end by 108 and
        // then 68.
        std::memcpy(&dataSize, m_MeshData.data() + end + 4, sizeof(dataSize));
        end += 8 + static_cast<size_t>(dataSize);
    }
    if (end == m_MeshData.size())
        return true;
    StoredValueCheck(*this).Report("m_MeshData", FormatString("%zu bytes", m_MeshData.size()),
                                   FormatString("end with its %d tile entries, after %zu bytes", header.tileCount, end),
                                   "the NavMesh is not made");
    return false;
}

// Looks for numbers that loaded well but would spoil later geometry, such as NaN or infinity. It
// stops at the first bad value, so one asset gives one report.
bool NavMesh::CheckTileValues() const
{
    const StoredValueCheck check(*this);
    const char* const kRefused = "the NavMesh is not made";
    const nmMeshGridParams& grid = m_Mesh->params();
    for (int k = 0; k < 3; ++k)
    {
        if (!std::isfinite(grid.orig[k]))
        {
            check.Report("m_MeshData's grid origin",
                         FormatString("(%g, %g, %g)", grid.orig[0], grid.orig[1], grid.orig[2]), "be finite", kRefused);
            return false;
        }
    }
    // Takes count points packed as three floats each and reports the first one that is not finite,
    // naming its tile and index.
    auto finitePoints = [&](const float* points, int count, int tile, const char* what) {
        for (int v = 0; v < count; ++v)
        {
            const float* p = &points[v * 3];
            if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
                continue;
            check.Report(FormatString("m_MeshData's tile %d %s %d", tile, what, v).c_str(),
                         FormatString("(%g, %g, %g)", p[0], p[1], p[2]), "be finite", kRefused);
            return false;
        }
        return true;
    };
    // Runs over slots, not over the tile count, because used slots may have empty ones between
    // them.
    for (int i = 0; i < m_Mesh->maxTiles(); ++i)
    {
        const nmMeshTile* tile = m_Mesh->tileByIndex(i);
        if (tile == nullptr || tile->header == nullptr)
            continue;
        const nmTileHeader& h = *tile->header;
        const std::pair<float, const char*> sizes[] = {{h.walkableHeight, "walkableHeight"},
                                                       {h.walkableRadius, "walkableRadius"},
                                                       {h.walkableClimb, "walkableClimb"}};
        for (const auto& [value, name] : sizes)
        {
            if (std::isfinite(value) && value >= 0.0f)
                continue;
            check.Report(FormatString("m_MeshData's tile %d %s", i, name).c_str(), StoredValueCheck::Number(value),
                         "be a finite number of at least 0", kRefused);
            return false;
        }
        if (!finitePoints(tile->verts, h.vertCount, i, "vertex") ||
            !finitePoints(tile->detailVerts, h.detailVertCount, i, "detail vertex"))
            return false;
        for (int c = 0; c < h.offMeshConCount; ++c)
        {
            const nmOffMeshEntry& con = tile->offMeshCons[c];
            // A link stores its two end points one after the other in pos, hence the count of 2.
            if (!finitePoints(con.pos, 2, i, FormatString("off-mesh link %d end", c).c_str()))
                return false;
            // The radius must be finite and not negative, while the cost is refused only when it
            // is NaN, so negative or infinite costs pass.
            if (!(std::isfinite(con.rad) && con.rad >= 0.0f) || std::isnan(con.cost))
            {
                check.Report(FormatString("m_MeshData's tile %d off-mesh link %d", i, c).c_str(),
                             FormatString("radius %g, cost %g", con.rad, con.cost),
                             "have a finite radius of at least 0 and a cost that is a number", kRefused);
                return false;
            }
        }
    }
    return true;
}

// NavMeshLayers ------------------------------------------------------------------------------

namespace
{
// Gives the serialized field name of a layer. Index must be 0 to 31: 2 gives "Built-in Layer 2", 3
// gives "User Layer 0" and 31 gives "User Layer 28". Stored data is keyed by these strings, so
// changing them loses the link to saved layers.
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

// Wraps a pointer to a layer so that its fields transfer as one nested record straight into or out
// of the layer itself.
struct LayerData
{
    NavMeshLayers::Layer* layer;
    static const char* GetTypeString() { return "NavMeshLayerData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Bit 1 of editType governs the name and bit 2 the cost; a clear bit passes 0x10 for that
        // field. With editType 2, the name gets 0x10 and the cost gets 0. The bits are read before
        // editType itself is transferred.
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

// Gives every layer cost 1 and both edit bits, then overwrites the first three. Names of the other
// 29 are left as they are.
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

// An index outside 0 to 31 logs an error and returns 0, which is lower than any default layer
// cost.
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
        // Built here because the asset may not have woken yet. If it has, this replaces its mesh,
        // so the pointers for the manager are fetched only afterwards.
        asset->CreateNavMesh();
        if (manager != nullptr)
            manager->LoadNavMesh(asset->GetRuntimeMesh(), asset->GetHeightQuery());
        return;
    }
    // Without an asset, the manager drops the previous mesh and is then loaded with null, so no
    // earlier scene's mesh stays attached.
    if (manager != nullptr)
    {
        manager->UnloadNavMesh();
        manager->LoadNavMesh(nullptr, nullptr);
    }
}

// Resolves the asset on every call, so the result is null when the asset is missing or its mesh
// was not made.
nmNavMesh* NavMeshSettings::GetRuntimeMesh() const
{
    NavMesh* asset = m_NavMesh.Get();
    return asset != nullptr ? asset->GetRuntimeMesh() : nullptr;
}

bool NavMeshSettings::SetConnectionUserId(nmPolyHandle handle, uint32_t id)
{
    nmNavMesh* mesh = GetRuntimeMesh();
    // Only a result equal to NAV_SUCCESS counts; a missing mesh gives false.
    return mesh != nullptr && mesh->setConnectionUserId(handle, id) == NAV_SUCCESS;
}

void NavMeshSettings::SetConnectionCost(nmPolyHandle handle, float cost)
{
    // Without a runtime mesh the call does nothing, and the caller is not told.
    if (nmNavMesh* mesh = GetRuntimeMesh())
        mesh->setConnectionCost(handle, cost);
}

void NavMeshSettings::SetConnectionActive(nmPolyHandle handle, bool active)
{
    if (nmNavMesh* mesh = GetRuntimeMesh())
        mesh->setConnectionActive(handle, active);
}
