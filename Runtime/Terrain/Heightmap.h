#pragma once
// Heightmap: the height samples of a terrain with their world scale, cut into 17 x 17-sample
// patches on several levels of detail. It keeps each patch's largest height error and height
// range so the patch renderer can choose levels and cull without reading samples, answers
// height and normal queries, fills patch vertices, hands out the cached stitched strips and
// the 32-bit samples of the physics height field.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"

class TerrainData;
class TerrainCollider;
class TerrainPatchRenderer;
class VBO;
struct PatchNode;
class PhysicMaterial;
struct PhysicsHeightField;

// One terrain vertex as the patch mesh lays it out (stride 32).
struct TerrainVertex
{
    Vector3f position;
    Vector3f normal;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(TerrainVertex) == 32, "patch vertices are 32 bytes");

class Heightmap
{
public:
    static constexpr int kPatchSize = 16;
    static constexpr int kPatchVertices = 17;
    static constexpr float kMaxHeight = 32766.0f;

    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "Heightmap"; }

    // Samples, errors and sizes as a test or a builder sets them; patches are recomputed.
    void SetResolution(int levels, const Vector3f& scale);
    void SetSample(int x, int y, int16_t value) { m_Heights[static_cast<size_t>(x * m_Height + y)] = value; }
    int16_t GetRawSample(int x, int y) const;
    // Every patch's error and height range from the samples.
    void RecomputeAllPatches();

    // Whether the loaded arrays and sizes fit together (width = height = 16 * 2^levels + 1,
    // every sample present, one error and two range values per patch).
    bool IsConsistent() const;
    // No sizes and no arrays at all, as a fresh terrain stores it.
    bool IsEmpty() const;
    // Drops every sample and patch (a refused load): queries answer 0, nothing is drawn.
    void Clear();

    float GetHeight(int x, int y) const;
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetSobelNormal(int x, int y) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    // As GetHeight, with indices beyond an edge read from the renderer's linked neighbours.
    float GetHeightAcrossNeighbors(int x, int y, const TerrainPatchRenderer* renderer) const;
    Vector3f GetSobelNormalAcrossNeighbors(int x, int y, const TerrainPatchRenderer* renderer) const;
    Vector3f GetSize() const;

    int GetPatchIndex(int px, int py, int level) const;
    int GetTotalPatchCount() const;
    float GetPatchError(int px, int py, int level) const;
    AABB GetPatchBounds(int px, int py, int level) const;
    float ComputePatchError(int px, int py, int level) const;
    void ComputePatchMinMax(int px, int py, int level);
    void GetPatchSamples(int px, int py, int level, float (&g)[17][17]) const;
    void RecomputeInvalidPatches(std::vector<int>& invalid);

    // The 289 vertices of a patch (terrain-local), normals across the renderer's neighbours.
    void FillPatchVertices(int px, int py, int level, const TerrainPatchRenderer* renderer,
                           TerrainVertex* vertices) const;
    // Hands the patch's vertices to the buffer; the record gets the vertex count and bounds.
    void UpdatePatchMesh(VBO& vbo, PatchNode& record, int px, int py, int level,
                         const TerrainPatchRenderer* renderer) const;
    // Hands the cached strip of the edge mask to the buffer; the record gets its index count
    // and topology.
    static void UpdatePatchIndices(VBO& vbo, PatchNode& record, int edgeMask);

    // Kit material index of the default physic material, 0 without one.
    int GetMaterialIndex() const;
    // The kit samples: height in bits 0-15, material in 16-22 and 24-30, bit 23 set.
    void BuildHeightFieldSamples(std::vector<uint32_t>& samples) const;

    // The physics height field, made on first use (null without physics).
    void* GetHeightField();
    void CreateOrUpdateHeightField();
    void ReleaseHeightField();
    // Creates or updates the height field, then rebuilds every linked collider, newest first.
    void RebuildPhysics();
    void LinkCollider(TerrainCollider* collider);
    void UnlinkCollider(TerrainCollider* collider);
    const std::vector<TerrainCollider*>& GetColliders() const { return m_Colliders; }

    int GetWidth() const { return m_Width; }
    int GetHeightCount() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    TerrainData* GetTerrainData() const { return m_TerrainData; }
    std::vector<int16_t>& GetHeights() { return m_Heights; }
    std::vector<float>& GetPrecomputedError() { return m_PrecomputedError; }
    std::vector<float>& GetMinMaxPatchHeights() { return m_MinMaxPatchHeights; }
    PPtr<PhysicMaterial>& GetDefaultPhysicMaterial() { return m_DefaultPhysicMaterial; }

private:
    TerrainData* m_TerrainData;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    // Front is the most recently linked collider.
    std::vector<TerrainCollider*> m_Colliders;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    // Made and released through the physics module.
    PhysicsHeightField* m_HeightField = nullptr;
};

// The triangles of a patch for an edge mask (low 4 bits used): bit 0 the x = 0 side, 1 x = 16,
// 2 y = 16, 3 y = 0; a clear bit stitches that side to a coarser neighbour. Vertex (x, y) is
// x * 17 + y.
void BuildPatchTriangles(int edgeMask, std::vector<uint32_t>& indices);
// The cached strip of a mask (mask modulo 16); a mask whose strip could not be built gives
// its triangle list instead, with topology 0 (triangles) rather than 1 (strip).
struct PatchIndexStrip
{
    const uint16_t* indices = nullptr;
    int count = 0;
    int topology = 1;
};
PatchIndexStrip GetPatchIndexStrip(int edgeMask);
// Frees the cached strips (shut-down).
void ReleasePatchIndexStrips();

template <class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale", 0x200000);
}
