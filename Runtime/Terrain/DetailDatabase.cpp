/*
 * Turns the detail counts stored per terrain patch into meshes, one for a patch and render mode at
 * a time. A refresh first copies each prototype's geometry to m_Geometry, packs the prototype
 * textures into one atlas and moves the UVs into their atlas rectangles; BuildPatchMesh then
 * counts what fits and emits the instances. m_DetailPrototypes, m_Geometry and m_AtlasRects share
 * one index, which the patch layers also use, so an unusable prototype keeps an empty entry. The
 * atlas may instead be packed on the loading thread by BuildAtlasOnLoad, and the next refresh then
 * publishes it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Runtime/Camera/Atlas/TexturePacking.h"
#include "Runtime/Camera/Noise/PerlinNoise.h"
#include "Runtime/Camera/Renderer.h"
#include "base/Logging.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/UnpublishedTexture.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr int kDetailHideFlags = 13;
constexpr MemoryLabel kDetailLabel = 40;
constexpr int kAtlasMaximumSize = 2048;

// Rows are the cell column AND 7, columns the cell row AND 7.
constexpr uint8_t kDitherMatrix[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64},  {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
    {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},  {35, 19, 47, 31, 34, 18, 46, 30},
    {11, 59, 7, 55, 10, 58, 6, 54},  {43, 27, 39, 23, 42, 26, 38, 22},
};

// The billboard quad every textured (meshless) prototype uses.
void SetBillboardQuad(DetailPrototypeGeometry& geometry)
{
    // The corners run bottom left, top left, top right, bottom right. BuildPatchMesh lists its
    // corner offsets in the same order, so the two must change together.
    geometry.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    // The bottom corners are darker and have alpha 0, the top ones are white and opaque; each
    // instance's colour is multiplied in later.
    geometry.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                       ColorRGBA32(160, 160, 160, 0)};
    geometry.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    // No normals are needed, since billboards take the terrain's normal.
    geometry.normals.clear();
    geometry.triangles = {0, 1, 2, 2, 3, 0};
}

uint8_t DetailColorByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

uint8_t Tint(uint8_t prototype, uint8_t instance)
{
    // Adding 1 to the instance value makes 255 neutral under the shift: 160 with 255 gives 160 *
    // 256 / 256 = 160, and 160 with 127 gives 80. An instance value of 0 always gives 0.
    return static_cast<uint8_t>((static_cast<uint32_t>(prototype) * (static_cast<uint32_t>(instance) + 1u)) >> 8);
}

const FastPropertyName& DetailMainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// On the loading thread: a texture published, read before this object but unpublished, or read now.
Texture2D* LoadedTexture(const PPtr<Texture2D>& texture)
{
    if (texture.IsNull())
        return nullptr;
    if (auto* published = dynamic_cast<Texture2D*>(FindObjectByInstanceIdLocked(texture.GetInstanceID())))
        return published;
    IPersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? dynamic_cast<Texture2D*>(manager->LoadObjectFromAnyThread(texture.GetInstanceID()))
                              : nullptr;
}
} // namespace

// The pattern repeats every 8 cells in both directions and yields 1 to 64. Masking with 7 keeps
// any int within the table.
int DetailDatabase::DitherEntry(int column, int row) { return kDitherMatrix[column & 7][row & 7]; }

DetailDatabase::~DetailDatabase()
{
    // The database owns the atlas and destroys it here.
    if (m_Atlas != nullptr)
        DestroyObjectNoChecks(m_Atlas);
    m_Atlas = nullptr;
}

void DetailDatabase::UpdateIfDirty()
{
    // A refresh that cannot create its atlas also clears the flag, so the attempt is not repeated
    // on every call.
    if (m_Dirty)
        RefreshPrototypesAndAtlas();
}

// Checks that the stored patches match the stated sizes before other methods index into them.
// Every patch needs one count per sample cell for each of its layers; a patch without any counts
// is valid and simply empty. On failure all details are dropped, which leaves a patch count of 0,
// so that IsPatchEmpty answers true for any coordinates.
bool DetailDatabase::ValidatePatches()
{
    // The products are formed in 64 bits: 65536 samples squared would wrap to 0 in 32 bits and
    // pass the test.
    const int64_t n = m_PatchCount;
    const int64_t s = m_PatchSamples;
    bool valid = n >= 0 && s > 0 && n <= 4096 && static_cast<int64_t>(m_Patches.size()) >= n * n;
    for (int64_t p = 0; valid && p < n * n; ++p)
    {
        const DetailPatch& patch = m_Patches[static_cast<size_t>(p)];
        if (!patch.numberOfObjects.empty() &&
            static_cast<int64_t>(patch.numberOfObjects.size()) < static_cast<int64_t>(patch.layerIndices.size()) * s * s)
            valid = false;
    }
    if (!valid)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Terrain details of %d x %d patches of %d samples do not fit their %zu stored patches; "
                      "the details are ignored.",
                      m_PatchCount, m_PatchCount, m_PatchSamples, m_Patches.size());
        ErrorStringObject(message, m_TerrainData != nullptr ? m_TerrainData->GetInstanceID() : 0);
        m_Patches.clear();
        m_PatchCount = 0;
    }
    m_PatchDirty.assign(static_cast<size_t>(std::max<int64_t>(0, m_PatchCount) * std::max<int64_t>(0, m_PatchCount)),
                        0);
    return valid;
}

bool DetailDatabase::IsPatchEmpty(int column, int row) const
{
    // A negative column or row wraps to a huge index here, but the range tests below run first and
    // end the expression before it is used.
    const size_t index = static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(m_PatchCount);
    return column < 0 || row < 0 || column >= m_PatchCount || row >= m_PatchCount || index >= m_Patches.size() ||
           m_Patches[index].numberOfObjects.empty();
}

bool DetailDatabase::IsPatchDirty(int column, int row) const
{
    // Coordinates outside the grid answer false here, while IsPatchEmpty answers true for them.
    const size_t index = static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(m_PatchCount);
    return column >= 0 && row >= 0 && column < m_PatchCount && row < m_PatchCount && index < m_PatchDirty.size() &&
           m_PatchDirty[index] != 0;
}

void DetailDatabase::SetPatchDirty(int column, int row, bool dirty)
{
    if (column < 0 || row < 0 || column >= m_PatchCount || row >= m_PatchCount)
        return;
    const size_t count = static_cast<size_t>(m_PatchCount) * static_cast<size_t>(m_PatchCount);
    // The flags may not have been sized yet; added entries start clear.
    if (m_PatchDirty.size() < count)
        m_PatchDirty.resize(count, 0);
    m_PatchDirty[static_cast<size_t>(column + row * m_PatchCount)] = dirty ? 1 : 0;
}

void DetailDatabase::RefreshPrototypes()
{
    // Every prototype gets an empty entry, which LayerPrototype treats as nothing to place until
    // RefreshPrototypesAndAtlas fills it.
    m_Geometry.assign(m_DetailPrototypes.size(), DetailPrototypeGeometry());
}

// Maps UVs from 0 to 1 into each prototype's atlas rectangle: with x 0.5 and width 0.25, a u of 1
// becomes 0.75. The UVs are changed in place, so this may run only once after the geometry has
// been rebuilt; a second pass would shrink them again.
void DetailDatabase::RemapPrototypeUVs()
{
    for (size_t i = 0; i < m_Geometry.size() && i < m_AtlasRects.size(); ++i)
    {
        const Rectf& r = m_AtlasRects[i];
        for (Vector2f& uv : m_Geometry[i].uvs)
            uv = Vector2f(r.x + r.width * uv.x, r.y + r.height * uv.y);
    }
}

void DetailDatabase::RefreshPrototypesAndAtlas()
{
    // One texture per prototype (or none): a prototype mesh's material texture or the
    // prototype's own texture for the billboard quad.
    std::vector<Texture2D*> textures(m_DetailPrototypes.size(), nullptr);
    m_Geometry.assign(m_DetailPrototypes.size(), DetailPrototypeGeometry());
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const DetailPrototype& prototype = m_DetailPrototypes[i];
        DetailPrototypeGeometry& geometry = m_Geometry[i];
        // A prototype that asks for a mesh but has no object matches neither branch below, so its
        // geometry stays empty.
        Movra::GameObject* gameObject = prototype.usePrototypeMesh != 0 ? prototype.prototype.Get() : nullptr;
        if (gameObject != nullptr)
        {
            auto* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId));
            auto* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentDerived(MeshFilter::kClassId));
            // Exactly one material is required, as each prototype has a single atlas rectangle.
            Material* material = renderer != nullptr && renderer->GetMaterialCount() == 1
                                     ? dynamic_cast<Material*>(PPtrResolve(renderer->GetMaterialID(0)))
                                     : nullptr;
            Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
            // Skipping with continue keeps the entry empty rather than removing it, so the indices
            // of later prototypes do not move.
            if (material == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0)
                continue;
            const VertexData& data = mesh->GetVertexData();
            std::vector<uint32_t> triangles;
            // All submeshes are merged into one triangle list.
            for (int sub = 0; sub < mesh->GetSubMeshCount(); ++sub)
                mesh->AppendSubMeshTriangles(triangles, sub);
            if (!data.HasChannel(kVertexChannelTexCoord0) || triangles.empty())
                continue;
            const size_t n = static_cast<size_t>(mesh->GetVertexCount());
            geometry.vertices = mesh->GetVertices();
            geometry.uvs.resize(n);
            mesh->GetUV(0, geometry.uvs.data());
            // White and an upward normal stand in for channels the mesh lacks, so the later code
            // can read both arrays for every vertex.
            geometry.colors.assign(n, ColorRGBA32(255, 255, 255, 255));
            if (data.HasChannel(kVertexChannelColor))
                mesh->GetColors32(geometry.colors.data());
            geometry.normals.assign(n, Vector3f(0, 1, 0));
            if (data.HasChannel(kVertexChannelNormal))
            {
                StrideIterator<Vector3f> normal = data.GetChannelIterator<Vector3f>(kVertexChannelNormal);
                for (size_t v = 0; v < n; ++v)
                    geometry.normals[v] = normal[v];
            }
            geometry.triangles.reserve(triangles.size());
            for (uint32_t index : triangles)
                geometry.triangles.push_back(static_cast<uint16_t>(index));
            // The result may be null; the geometry is kept all the same and the slot is passed to
            // the packer as null.
            textures[i] = dynamic_cast<Texture2D*>(material->GetTexture(DetailMainTexName().index));
        }
        else if (prototype.usePrototypeMesh == 0)
        {
            Texture2D* texture = prototype.prototypeTexture.Get();
            if (texture == nullptr)
                continue;
            SetBillboardQuad(geometry);
            textures[i] = texture;
        }
    }

    if (m_Atlas != nullptr && m_AtlasAwaitsUpload)
    {
        // Packed on the loading thread, out of the object map: register and upload it. (It holds
        // an identifier already; the flag, not the identifier, tells that it waits.)
        m_AtlasAwaitsUpload = false;
        PublishTexture(m_Atlas);
        m_Atlas->SetHideFlags(kDetailHideFlags);
        m_Atlas->SetWrapMode(1);
        // The rectangles follow the order of the preload list, and prototype i uses rectangle i.
        // Resizing gives every prototype an entry even if the two lists differ in length.
        m_AtlasRects.resize(m_DetailPrototypes.size());
        RemapPrototypeUVs();
        m_Atlas->OnAfterLoad(0);
        m_Dirty = false;
        return;
    }
    if (m_Atlas == nullptr)
    {
        m_Atlas = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, kDetailLabel, kCreateObjectDefault));
        if (m_Atlas == nullptr)
        {
            m_Dirty = false;
            return;
        }
        m_Atlas->OnAfterLoad(4);
        m_Atlas->SetHideFlags(kDetailHideFlags);
        // The small size is only a start: packing gives the atlas its real contents. With no
        // prototypes it stays 2 x 2.
        m_Atlas->InitTexture(2, 2, kTexFormatARGB32, kTextureInitMipMap, 1, 0);
        m_Atlas->SetWrapMode(1);
    }
    // The atlas has a single colour space, so one source with a nonzero stored colour space
    // decides it for all, and it is set before packing.
    bool linear = false;
    for (Texture2D* texture : textures)
        if (texture != nullptr && texture->GetStoredColorSpace() != 0)
            linear = true;
    m_Atlas->SetColorSpaceNoApply(linear ? 1 : 0);
    m_AtlasRects.assign(m_DetailPrototypes.size(), Rectf(0, 0, 0, 0));
    if (!textures.empty())
        PackTextures(m_Atlas, kAtlasMaximumSize, static_cast<int>(textures.size()), textures.data(),
                     m_AtlasRects.data(), 0, true, false);
    // Runs after the packer has filled the rectangles, on UVs copied afresh at the top of this
    // method.
    RemapPrototypeUVs();
    m_Dirty = false;
}

void DetailDatabase::BuildAtlasOnLoad()
{
    // Nothing is done without a preload list or when an atlas already exists.
    if (m_PreloadTextureAtlasData.empty() || m_Atlas != nullptr)
        return;
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& entry : m_PreloadTextureAtlasData)
    {
        Texture2D* texture = LoadedTexture(entry);
        // One missing source abandons the whole attempt, because skipping it would shift the
        // rectangles of those after it. m_Atlas stays null, so the next refresh packs an atlas
        // itself.
        if (texture == nullptr)
            return;
        textures.push_back(texture);
    }
    Texture2D* atlas = ProduceUnpublishedTexture(kDetailLabel);
    if (atlas == nullptr)
        return;
    atlas->InitTexture(2, 2, kTexFormatARGB32, kTextureInitMipMap, 1, 0);
    {
        // The sources were queued for upload when this thread read them: no upload (which may
        // drop their pixels) runs while they are packed.
        const std::unique_lock<std::mutex> hold = Texture2D::HoldPendingUploads();
        bool linear = false;
        for (Texture2D* texture : textures)
            if (texture->GetStoredColorSpace() != 0)
                linear = true;
        atlas->SetColorSpaceNoApply(linear ? 1 : 0);
        m_AtlasRects.assign(textures.size(), Rectf(0, 0, 0, 0));
        PackTextures(atlas, kAtlasMaximumSize, static_cast<int>(textures.size()), textures.data(),
                     m_AtlasRects.data(), 0, false, false);
    }
    // Queued for upload only once packed: packing replaces the atlas's pixels, which an upload
    // on the main thread would otherwise read while they are freed.
    atlas->OnAfterLoadThreaded();
    // The members are set only once the atlas is complete; the waiting flag makes the next refresh
    // publish this atlas instead of packing another.
    m_Atlas = atlas;
    m_AtlasPackedWhileLoading = true;
    m_AtlasAwaitsUpload = true;
}

// Decides whether a layer contributes to a render mode, for both the counting and the building
// pass, so that the two agree on what they visit. A returned prototype has at least one vertex,
// which both passes rely on when they divide by the vertex count. The layer must be below the size
// of layerIndices.
const DetailPrototype* DetailDatabase::LayerPrototype(const DetailPatch& patch, size_t layer, int renderMode) const
{
    const size_t index = patch.layerIndices[layer];
    // Layers naming a prototype that does not exist are skipped.
    if (index >= m_DetailPrototypes.size() || index >= m_Geometry.size())
        return nullptr;
    const DetailPrototype& prototype = m_DetailPrototypes[index];
    if (prototype.renderMode != renderMode || m_Geometry[index].vertices.empty())
        return nullptr;
    return &prototype;
}

// Works out how many vertices and indices one render mode of a patch needs, without placing
// anything. BuildPatchMesh sizes its buffers by the result and stops at the vertex count.
void DetailDatabase::CountPatchGeometry(const DetailPatch& patch, int renderMode, float density, int& vertexCount,
                                        int& indexCount) const
{
    vertexCount = 0;
    indexCount = 0;
    const int s = m_PatchSamples;
    const size_t cells = static_cast<size_t>(s) * static_cast<size_t>(s);
    // Counts lie layer after layer, and row after row within a layer; with too few of them the
    // totals stay 0 and no mesh is built.
    if (s <= 0 || patch.numberOfObjects.size() < patch.layerIndices.size() * cells)
        return;
    for (size_t p = 0; p < patch.layerIndices.size(); ++p)
    {
        const DetailPrototype* prototype = LayerPrototype(patch, p, renderMode);
        if (prototype == nullptr)
            continue;
        const DetailPrototypeGeometry& geometry = m_Geometry[patch.layerIndices[p]];
        const int n = static_cast<int>(geometry.vertices.size());
        int instances = 0;
        for (int r = 0; r < s; ++r)
            for (int c = 0; c < s; ++c)
            {
                const int e = patch.numberOfObjects[p * cells + static_cast<size_t>(r * s + c)];
                // The dither term lies between 0 and 1 and decides how the fraction is rounded.
                // For a count of 3 and density 0.5 the product is 1.5: entry 1 adds about 0.008
                // and gives 1, entry 49 adds about 0.758 and gives 2. Over a full 8 x 8 tile half
                // the cells get 2, so the average stays 1.5. At density 1 the count is unchanged.
                if (e > 0)
                    instances += static_cast<int>((static_cast<float>(DitherEntry(c, r)) - 0.5f) * 0.015625f +
                                                  static_cast<float>(e) * density);
            }
        // Instances are limited to whole ones that still fit under kMaxPatchVertices, so earlier
        // layers take their share first and later ones get what is left.
        instances = std::min(instances, (kMaxPatchVertices - vertexCount) / n);
        vertexCount += n * instances;
        indexCount += static_cast<int>(geometry.triangles.size()) * instances;
    }
}

// Builds the mesh of one patch for one render mode, or returns null when there is nothing to place
// or no mesh can be created. It repeats the walk of CountPatchGeometry, then copies the collected
// arrays into a new Mesh. The database keeps no pointer to that mesh; it goes to the caller. The
// prototype geometry must have been refreshed before, as layers with empty geometry are skipped.
Mesh* DetailDatabase::BuildPatchMesh(int column, int row, int renderMode, float sizeX, float sizeZ, float density)
{
    if (IsPatchEmpty(column, row) || m_TerrainData == nullptr)
        return nullptr;
    const DetailPatch& patch = m_Patches[static_cast<size_t>(column + row * m_PatchCount)];
    int vertexCount = 0;
    int indexCount = 0;
    CountPatchGeometry(patch, renderMode, density, vertexCount, indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;

    // Mode 0 places flat quads; the other modes place the prototype's geometry turned and scaled.
    const bool billboard = renderMode == 0;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs;
    std::vector<Vector2f> uv2s;
    std::vector<Vector4f> tangents;
    std::vector<uint16_t> indices;
    positions.reserve(static_cast<size_t>(vertexCount));
    normals.reserve(static_cast<size_t>(vertexCount));
    colors.reserve(static_cast<size_t>(vertexCount));
    uvs.reserve(static_cast<size_t>(vertexCount));
    uv2s.reserve(static_cast<size_t>(vertexCount));
    if (billboard)
        tangents.reserve(static_cast<size_t>(vertexCount));
    indices.reserve(static_cast<size_t>(indexCount));

    const Heightmap& heightmap = m_TerrainData->GetHeightmap();
    const int s = m_PatchSamples;
    const float N = static_cast<float>(m_PatchCount);
    // The size of one cell as a fraction of the whole terrain: 16 patches of 8 samples give 1/128.
    const float cellScale = 1.0f / (static_cast<float>(s) * N);
    const size_t cells = static_cast<size_t>(s) * static_cast<size_t>(s);
    // The largest half width and height placed are kept for widening the bounds at the end.
    float largestA = 0.0f;
    float largestB = 0.0f;
    DetailRandom random;
    for (size_t p = 0; p < patch.layerIndices.size(); ++p)
    {
        const DetailPrototype* prototype = LayerPrototype(patch, p, renderMode);
        if (prototype == nullptr)
            continue;
        const DetailPrototypeGeometry& geometry = m_Geometry[patch.layerIndices[p]];
        const int n = static_cast<int>(geometry.vertices.size());
        for (int r = 0; r < s; ++r)
            for (int c = 0; c < s; ++c)
            {
                const size_t cell = p * cells + static_cast<size_t>(r * s + c);
                const int e = patch.numberOfObjects[cell];
                if (e == 0)
                    continue;
                // Seeding per cell, not per patch, makes a rebuild put the same details in the
                // same places, and a changed count in one cell does not shift the others. With 16
                // patches a side, column 1 and row 2 give (2 + 16) * 1013 = 18234 plus the cell.
                // The cell includes the layer, so layers differ as well.
                random.Seed(static_cast<uint32_t>(row + m_PatchCount * column) * 1013u + static_cast<uint32_t>(cell));
                const int placed = static_cast<int>(positions.size());
                const int cap = (kMaxPatchVertices - placed) / n;
                // The rounding matches that of the count. Once no further instance fits, the cap
                // is 0 and the dither term alone stays below 1, so nothing is placed.
                const int k = static_cast<int>((static_cast<float>(DitherEntry(c, r)) - 0.5f) * 0.015625f +
                                               static_cast<float>(std::min(e, cap)) * density);
                for (int instance = 0; instance < k; ++instance)
                {
                    // The count sized the buffers: nothing is placed past it.
                    if (static_cast<int>(positions.size()) + n > vertexCount)
                        break;
                    // The order of the draws is part of the result: swapping them or adding one
                    // before them would move existing details.
                    const float f1 = random.NextFraction();
                    const float f2 = random.NextFraction();
                    // A position from 0 to 1 across the terrain, jittered within the cell. With 16
                    // patches of 8 samples, column 2, cell 4 and a fraction of 0.5 give 0.125 +
                    // 0.03125 + 0.00390625 = 0.16015625.
                    const float u = static_cast<float>(column) / N + static_cast<float>(c) * cellScale + f1 * cellScale;
                    const float v = static_cast<float>(row) / N + static_cast<float>(r) * cellScale + f2 * cellScale;
                    const Vector3f q(u * sizeX, heightmap.GetInterpolatedHeight(u, v), v * sizeZ);
                    // Noise is sampled at the world position, so neighbours get similar values.
                    // The constants map -0.69 to 0 and 0.793 to 1. The same t drives both colour
                    // and size, from dry and small at 0 to healthy and large at 1.
                    const float t =
                        (PerlinNoise2D(prototype->noiseSpread * q.x, prototype->noiseSpread * q.z) + 0.69f) / 1.483f;
                    const TerrainColor& healthy = prototype->healthyColor;
                    const TerrainColor& dry = prototype->dryColor;
                    const ColorRGBA32 color(DetailColorByte(healthy.r * t + dry.r * (1 - t)),
                                            DetailColorByte(healthy.g * t + dry.g * (1 - t)),
                                            DetailColorByte(healthy.b * t + dry.b * (1 - t)),
                                            DetailColorByte(healthy.a * t + dry.a * (1 - t)));
                    // Indices are 16 bits wide, so this relies on kMaxPatchVertices not exceeding
                    // 65536.
                    const uint16_t first = static_cast<uint16_t>(positions.size());
                    if (billboard)
                    {
                        const Vector3f normal = heightmap.GetInterpolatedNormal(u, v);
                        // Half the width but the full height, as the quad extends to both sides of
                        // its foot and only upwards. Widths of 1 to 2 at t 0.5 give 0.75.
                        const float a = (prototype->minWidth + (prototype->maxWidth - prototype->minWidth) * t) / 2;
                        const float b = prototype->minHeight + (prototype->maxHeight - prototype->minHeight) * t;
                        largestA = std::max(largestA, a);
                        largestB = std::max(largestB, b);
                        // All four vertices share the foot position, and each corner's offset
                        // travels in the tangent's x and y. The quad therefore has no area until
                        // those offsets are applied.
                        const Vector4f corners[4] = {Vector4f{-a, 0, 0, 0}, Vector4f{-a, b, 0, 0}, Vector4f{a, b, 0, 0},
                                                     Vector4f{a, 0, 0, 0}};
                        for (int i = 0; i < n; ++i)
                        {
                            positions.push_back(q);
                            normals.push_back(normal);
                            tangents.push_back(corners[i & 3]);
                        }
                    }
                    else
                    {
                        // A third draw, made only for mesh details, turns the instance by a random
                        // angle about the vertical axis.
                        const float angle = random.NextFraction() * 2.0f * 3.1415927f;
                        const float cosA = std::cos(angle);
                        const float sinA = std::sin(angle);
                        const float sw = prototype->minWidth * (1 - t) + prototype->maxWidth * t;
                        const float sh = prototype->minHeight * (1 - t) + prototype->maxHeight * t;
                        const Vector3f terrainNormal =
                            renderMode == 2 ? heightmap.GetInterpolatedNormal(u, v) : Vector3f(0, 1, 0);
                        for (int i = 0; i < n; ++i)
                        {
                            const Vector3f& local = geometry.vertices[static_cast<size_t>(i)];
                            // The width scale applies to both x and z, the height scale to y
                            // alone.
                            const Vector3f scaled(local.x * sw, local.y * sh, local.z * sw);
                            // A rotation about y: at 90 degrees the point (1, 0, 0) lands at (0,
                            // 0, -1).
                            positions.push_back(q + Vector3f(scaled.x * cosA + scaled.z * sinA, scaled.y,
                                                             -scaled.x * sinA + scaled.z * cosA));
                            // Mode 2 gives every vertex the terrain's normal at the foot; the
                            // other mesh modes turn the prototype's own normals by the same angle
                            // as its positions.
                            if (renderMode == 2)
                                normals.push_back(terrainNormal);
                            else
                            {
                                const Vector3f& pn = geometry.normals[static_cast<size_t>(i)];
                                normals.push_back(Vector3f(pn.x * cosA + pn.z * sinA, pn.y, -pn.x * sinA + pn.z * cosA));
                            }
                        }
                    }
                    for (int i = 0; i < n; ++i)
                    {
                        const ColorRGBA32& base = geometry.colors[static_cast<size_t>(i)];
                        colors.push_back(ColorRGBA32(Tint(base.r, color.r), Tint(base.g, color.g),
                                                     Tint(base.b, color.b), Tint(base.a, color.a)));
                        uvs.push_back(geometry.uvs[static_cast<size_t>(i)]);
                        // The second UV set holds the instance's place on the terrain, the same
                        // for all its vertices.
                        uv2s.push_back(Vector2f(u, v));
                    }
                    // Prototype indices start at 0 and are moved to this instance's first vertex:
                    // the third quad of a mesh starts at 8 and uses 8, 9, 10, 10, 11, 8.
                    for (uint16_t index : geometry.triangles)
                        indices.push_back(static_cast<uint16_t>(index + first));
                }
            }
    }
    if (positions.empty() || indices.empty())
        return nullptr;

    auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, kDetailLabel, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    if (mesh->GetInstanceID() == 0)
        Object::AllocateInstanceId(mesh);
    mesh->SetDefaultValues();
    mesh->OnAfterLoad(4);
    mesh->SetHideFlags(kDetailHideFlags);
    mesh->Clear(true);
    uint32_t channels = kVertexMaskVertex | kVertexMaskNormal | kVertexMaskColor | kVertexMaskTexCoord0 |
                        kVertexMaskTexCoord1;
    if (billboard)
        channels |= kVertexMaskTangent;
    const size_t count = positions.size();
    // The vertex layout is set up with its channels before the arrays are copied in; tangents are
    // included only for billboards, which alone fill them.
    mesh->ResizeVerticesDefault(static_cast<uint32_t>(count), channels);
    mesh->SetVertices(positions.data(), count);
    mesh->SetNormals(normals.data(), count);
    mesh->SetColors32(colors.data(), count);
    mesh->SetUV(0, uvs.data(), count);
    mesh->SetUV(1, uv2s.data(), count);
    if (billboard)
        mesh->SetTangents(tangents.data(), count);
    mesh->SetIndices(indices.data(), indices.size(), kTopologyTriangles);
    mesh->RecalculateBounds();
    if (billboard)
    {
        // The computed bounds cover only the foot points. With a largest half width of 0.75 and
        // height of 2, centre and extent in y each rise by 1, so the bottom stays and the top
        // moves up by 2. x and z grow by the larger of the two values, here 2, on each side.
        const AABB& bounds = mesh->GetLocalAABB();
        const float grow = std::max(largestA, largestB);
        mesh->SetBounds(Vector3f(bounds.GetCenter().x, bounds.GetCenter().y + largestB / 2, bounds.GetCenter().z),
                        Vector3f(bounds.GetExtent().x + grow, bounds.GetExtent().y + largestB / 2,
                                 bounds.GetExtent().z + grow));
    }
    return mesh;
}
