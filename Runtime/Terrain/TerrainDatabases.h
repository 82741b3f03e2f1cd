#pragma once
// The stored records of a terrain asset besides its heights: detail patches and prototypes,
// tree instances and prototypes, and the detail and tree databases that hold them. The detail
// database also prepares its prototypes and atlas and builds the per-patch detail meshes.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Maths/Vector4.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Textures/Objects/Texture2D.h"

class TerrainData;
class Mesh;

// A 2D vector node as terrain records store it.
struct TerrainVector2
{
    float x = 0.0f;
    float y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// A colour written as four floats.
struct TerrainColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// A colour written packed as one 32-bit value.
struct TerrainPackedColor
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

struct TerrainBounds
{
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    Vector3f m_Extent{0.0f, 0.0f, 0.0f};
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center", 0x200000);
        transfer.Transfer(m_Extent, "m_Extent", 0x200000);
    }
};

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    TerrainVector2 tileSize{15.0f, 15.0f};
    TerrainVector2 tileOffset;
    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize", 0x200000);
        transfer.Transfer(tileOffset, "tileOffset", 0x200000);
    }
};

struct DetailPatch
{
    TerrainBounds bounds;
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;
    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

struct DetailPrototype
{
    PPtr<Movra::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    TerrainColor healthyColor{67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f};
    TerrainColor dryColor{205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f};
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;
    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    }
};

// One tree: 32 bytes in the stream; the last field is memory only.
struct TreeInstance
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    TerrainPackedColor color;
    TerrainPackedColor lightmapColor;
    int32_t index = 0;
    float cachedSqrDistance = 0.0f;
    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", 0x200000);
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

struct TreePrototype
{
    PPtr<Movra::GameObject> prefab;
    float bendFactor = 1.0f;
    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

class Material;

// What the tree renderer and the imposter pictures need of one tree prototype: the prefab's
// mesh, private copies of its materials (and of each switched to its billboard shader), the
// materials' colours and cut-offs, and the measured size of the tree.
struct TreePrototypeRenderData
{
    PPtr<Movra::GameObject> prefab;
    PPtr<Mesh> mesh;
    std::vector<float> halfOverCutoff;
    std::vector<Material*> meshMaterials;
    std::vector<ColorRGBAf> materialColors;
    std::vector<Material*> imposterMaterials;
    float height = 1.0f;
    float top = 1.0f;
    float width = 1.0f;
    float aspect = 1.0f;
    AABB bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    float bendFactor = 0.0f;

    TreePrototypeRenderData() = default;
    ~TreePrototypeRenderData();
    TreePrototypeRenderData(const TreePrototypeRenderData&) = delete;
    TreePrototypeRenderData& operator=(const TreePrototypeRenderData&) = delete;
    TreePrototypeRenderData(TreePrototypeRenderData&& other) noexcept;
    TreePrototypeRenderData& operator=(TreePrototypeRenderData&&) = delete;

    void Set(const PPtr<Movra::GameObject>& prefab, TerrainData* terrainData, float bendFactor);
    // False when the material's shader has no billboard shader (the imposter copy then keeps
    // the material's own shader).
    bool SetMaterial(int slot, Material& source);
    // Size fields from the mesh's local bounds.
    void SetBounds(const AABB& meshBounds);
    void Release();
};

// Tree prototypes and instances (stored inside the detail database's record) and the
// prototypes' render data.
class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner) : m_TerrainData(owner) {}

    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    std::vector<TreePrototype>& GetPrototypes() { return m_Prototypes; }
    std::vector<TreePrototypeRenderData>& GetRenderData() { return m_PrototypeRenderData; }
    TerrainData* GetTerrainData() const { return m_TerrainData; }
    // Positions clamped to 0..1; instances of an unknown prototype removed, each such index
    // reported once with an error.
    void ValidateTrees();
    // False (with an error, nothing changed) for an instance of an unknown prototype; the tree
    // is put on the heights and users told 2.
    bool AddTree(const TreeInstance& instance);
    // The count removed: instances within the radius (inclusive) of the normalised (x, z), of
    // one prototype when the index is 0 or more; users told 2 when any was removed.
    int RemoveTrees(const Vector2f& position, int prototypeIndex, float radius);
    // Instances re-seated on the heights; users told 2.
    void RecalculateTreePositions();
    // Prototype render data rebuilt; users told 8.
    void RefreshPrototypes();

private:
    void ReseatOnHeights(TreeInstance& tree) const;

    TerrainData* m_TerrainData;
    std::vector<TreePrototype> m_Prototypes;
    std::vector<TreeInstance> m_Instances;
    std::vector<TreePrototypeRenderData> m_PrototypeRenderData;
};

// The instance generator of detail placement: xorshift128, seeded per cell.
struct DetailRandom
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float NextFraction() { return static_cast<float>(Next() & 0x7FFFFFu) * 1.192093e-7f; }
};

// A detail prototype prepared for placement: a textured quad or a prototype mesh's vertices,
// with uvs already moved into the atlas.
struct DetailPrototypeGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;
};

class DetailDatabase
{
public:
    // No patch mesh holds more vertices than this.
    static constexpr int kMaxPatchVertices = 50000;

    DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_TerrainData(owner), m_TreeDatabase(trees) {}
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;
    static const char* GetTypeString() { return "DetailDatabase"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        if constexpr (TransferFunction::kIsTypeTree)
        {
            // The element is a Vector3f node, which carries the vector-like flag of its own.
            int32_t count = static_cast<int32_t>(m_RandomRotations.size());
            Vector3f element;
            transfer.BeginField("m_RandomRotations", "vector", &m_RandomRotations, 0);
            transfer.BeginArrayField("Array", "Array", &count, 0);
            transfer.Transfer(element, "data", 0x200000);
            transfer.EndArrayField();
            transfer.EndField();
        }
        else
            transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
        transfer.Transfer(m_TreeDatabase->GetPrototypes(), "m_TreePrototypes");
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    }

    void SetDirty() { m_Dirty = true; }
    bool IsDirty() const { return m_Dirty; }
    // Prototypes and atlas refreshed when dirty; the detail renderer calls it at every draw.
    void UpdateIfDirty();
    void RefreshPrototypes();
    void RefreshPrototypesAndAtlas();
    // The loading thread's part of the atlas: packed (not uploaded) when every stored atlas
    // texture is already in memory.
    void BuildAtlasOnLoad();
    // Stored patches whose arrays are shorter than the patch count and layers need are refused
    // as a whole with one error (no details); answers whether the details were kept.
    bool ValidatePatches();

    bool IsPatchEmpty(int column, int row) const;
    bool IsPatchDirty(int column, int row) const;
    void SetPatchDirty(int column, int row, bool dirty);
    // The vertex and index counts of a patch's mesh for a render mode (never below placement).
    void CountPatchGeometry(const DetailPatch& patch, int renderMode, float density, int& vertexCount,
                            int& indexCount) const;
    // One mesh with every instance of the patch in the mode, or null when there are none.
    Mesh* BuildPatchMesh(int column, int row, int renderMode, float sizeX, float sizeZ, float density);

    TerrainData* GetTerrainData() const { return m_TerrainData; }
    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    std::vector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    const std::vector<DetailPrototypeGeometry>& GetPrototypeGeometry() const { return m_Geometry; }
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    int32_t GetPatchCount() const { return m_PatchCount; }
    int32_t GetPatchSamples() const { return m_PatchSamples; }
    void SetPatchCount(int32_t count) { m_PatchCount = count; }
    void SetPatchSamples(int32_t samples) { m_PatchSamples = samples; }
    Texture2D* GetAtlas() const { return m_Atlas; }
    // Whether the atlas was packed on the loading thread (from m_PreloadTextureAtlasData).
    bool IsAtlasPackedWhileLoading() const { return m_AtlasPackedWhileLoading; }
    const std::vector<Rectf>& GetAtlasRects() const { return m_AtlasRects; }
    const TerrainColor& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    void SetWavingGrass(const TerrainColor& tint, float strength, float amount, float speed)
    {
        m_WavingGrassTint = tint;
        m_WavingGrassStrength = strength;
        m_WavingGrassAmount = amount;
        m_WavingGrassSpeed = speed;
    }
    // The ordered-dither entry (1..64) of a cell.
    static int DitherEntry(int column, int row);

private:
    void RemapPrototypeUVs();
    // The layer's prototype when it exists and has geometry in the mode; null otherwise.
    const DetailPrototype* LayerPrototype(const DetailPatch& patch, size_t layer, int renderMode) const;

    TerrainData* m_TerrainData;
    TreeDatabase* m_TreeDatabase;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    TerrainColor m_WavingGrassTint{0.7f, 0.6f, 0.5f, 0.0f};
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    bool m_Dirty = true;
    std::vector<DetailPrototypeGeometry> m_Geometry;
    std::vector<uint8_t> m_PatchDirty;
    Texture2D* m_Atlas = nullptr;
    bool m_AtlasPackedWhileLoading = false;
    bool m_AtlasAwaitsUpload = false;
    std::vector<Rectf> m_AtlasRects;
};
