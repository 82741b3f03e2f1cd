// The grass layers and trees of a terrain description: blade textures and detail patches,
// trunk-and-crown meshes with bark and leaf textures, and seeded tree instances on the hills.
#include <algorithm>
#include <cmath>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tools/terrain/TerrainGenerator.h"

namespace terraingen
{
namespace
{
// Adds grass and trees to terrain data whose heights are already in place, since both are placed
// by sampling the heightmap. BuildVegetation drives it all: for each grass layer it makes a
// texture and a prototype and then fills the patches cell by cell, and for each kind of tree it
// makes a mesh and two textures and then scatters instances. Randomness comes from
// VegetationRandom, seeded from the description's seed with a different offset for each use, so
// the same description gives the same vegetation. Made objects are handed back through
// BuiltTerrain in the order in which the caller expects them.
constexpr float kVegetationPi = 3.14159265f;

// A small generator of its own so that trees and grass do not move when other settings change.
struct VegetationRandom
{
    // A state of 0 would stay 0 for good, because shifting and xoring 0 gives 0. The added
    // constant keeps seed 0 away from that.
    uint32_t state;
    explicit VegetationRandom(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    float Next()
    {
        // The three shifts are one xorshift step; their order and sizes decide the sequence, so
        // changing one moves every tree and blade.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Just the low 24 bits are used, as a float holds them exactly. The result runs from 0 up
        // to but not including 1.
        return static_cast<float>(state & 0xFFFFFFu) / 16777216.0f;
    }
    // Takes exactly one draw: the range 0.8 to 1.2 with a draw of 0.25 gives 0.9.
    float Range(const float* range) { return range[0] + (range[1] - range[0]) * Next(); }
};

// The texture comes back with its pixels still to be filled. Callers write level 0 and then
// rebuild the mip levels.
Texture2D* NewVegetationTexture(int width, int height, const std::string& name)
{
    auto* texture = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->InitTexture(width, height, kTexFormatARGB32, kTextureInitMipMap, 1, 0);
    texture->SetName(name.c_str());
    texture->SetWrapMode(1);
    return texture;
}

// Adding 0.5 rounds to the nearest step instead of down, so 0.5 gives 128. Clamping first keeps
// the cast within a byte.
uint8_t Byte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Format 5 keeps alpha first, then red, green and blue.
void SetTexel(ImageReference& image, int x, int y, float r, float g, float b, float a)
{
    uint8_t* texel = image.GetRowPtr(y) + x * 4;
    texel[0] = Byte(a);
    texel[1] = Byte(r);
    texel[2] = Byte(g);
    texel[3] = Byte(b);
}

// Blades rising from the bottom row: light (the instance colour tints them), opaque inside.
Texture2D* MakeGrassTexture(const std::string& name, uint32_t seed)
{
    const int size = 64;
    Texture2D* texture = NewVegetationTexture(size, size, name);
    ImageReference image;
    if (texture == nullptr || !texture->GetWriteImageReference(image, 0, 0))
        return nullptr;
    // Coverage is gathered in a mask first, so blades may cross freely: a texel hit twice is
    // simply opaque.
    std::vector<float> alpha(static_cast<size_t>(size * size), 0.0f);
    VegetationRandom random(seed);
    for (int blade = 0; blade < 14; ++blade)
    {
        // Each blade takes four draws in this order. The root falls between columns 4 and 60 and
        // the height between 30 and 62 rows, so every tip ends below the top of the 64-row
        // texture.
        const float root = 4.0f + random.Next() * 56.0f;
        const float lean = (random.Next() - 0.5f) * 24.0f;
        const float tall = 30.0f + random.Next() * 32.0f;
        const float thick = 2.0f + random.Next() * 2.0f;
        for (int y = 0; y < size; ++y)
        {
            const float t = static_cast<float>(y) / tall;
            if (t > 1.0f)
                break;
            // The lean grows with the square of the height, which bends the blade: with a lean of
            // 12 the centre has moved 3 texels halfway up and 12 at the tip.
            const float centre = root + lean * t * t;
            // Half the width shrinks towards the tip: a thickness of 3 gives 3.4 at the root and
            // 0.4 at the top.
            const float half = thick * (1.0f - t) + 0.4f;
            for (int x = 0; x < size; ++x)
                if (std::fabs(static_cast<float>(x) - centre) <= half)
                    alpha[static_cast<size_t>(y * size + x)] = 1.0f;
        }
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Shade rises from 0.75 at the root to almost 1 at the top. Texels outside the blades
            // get the same colour with alpha 0, so that filtering across a blade's edge does not
            // mix in a foreign colour.
            const float shade = 0.75f + 0.25f * static_cast<float>(y) / static_cast<float>(size);
            SetTexel(image, x, y, shade, shade, shade * 0.9f, alpha[static_cast<size_t>(y * size + x)]);
        }
    // The smaller levels are derived from level 0, so this has to wait until all its texels are
    // written.
    texture->RebuildMipMaps();
    return texture;
}

Texture2D* MakeBarkTexture(const std::string& name, uint32_t seed, bool pine)
{
    const int width = 32;
    const int height = 64;
    Texture2D* texture = NewVegetationTexture(width, height, name);
    ImageReference image;
    if (texture == nullptr || !texture->GetWriteImageReference(image, 0, 0))
        return nullptr;
    VegetationRandom random(seed);
    // One value per column is drawn before any texel, and using it for the full height makes the
    // grain run up the trunk.
    std::vector<float> stripes(width);
    for (float& stripe : stripes)
        stripe = random.Next();
    const float base[3] = {pine ? 0.42f : 0.36f, pine ? 0.28f : 0.27f, pine ? 0.18f : 0.2f};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The factor lies between 0.75 and 1.2, mostly set by the column, with a little noise
            // per texel. Even the brightest base, 0.42, stays near 0.5 and is not clamped.
            const float grain = 0.75f + 0.35f * stripes[static_cast<size_t>(x)] + 0.1f * random.Next();
            SetTexel(image, x, y, base[0] * grain, base[1] * grain, base[2] * grain, 1.0f);
        }
    texture->RebuildMipMaps();
    return texture;
}

// Foliage: patchy green, with holes near the edges of the crown's bands.
Texture2D* MakeLeafTexture(const std::string& name, uint32_t seed, bool pine)
{
    const int size = 64;
    Texture2D* texture = NewVegetationTexture(size, size, name);
    ImageReference image;
    if (texture == nullptr || !texture->GetWriteImageReference(image, 0, 0))
        return nullptr;
    VegetationRandom random(seed);
    const float base[3] = {pine ? 0.16f : 0.3f, pine ? 0.36f : 0.5f, pine ? 0.18f : 0.16f};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // One draw decides both brightness and hole: below 0.12 the texel is transparent,
            // about one in eight, spread over the whole texture. Opaque texels therefore start at
            // a brightness of 0.76.
            const float n = random.Next();
            const float light = 0.7f + 0.5f * n;
            const float alpha = n < 0.12f ? 0.0f : 1.0f;
            SetTexel(image, x, y, base[0] * light, base[1] * light, base[2] * light, alpha);
        }
    texture->RebuildMipMaps();
    return texture;
}

// Collects one tree as shared vertex arrays with two index lists, trunk and crown. Vertices,
// normals and uvs must grow together, one of each per vertex. Indices are 16 bits wide, which is
// ample here: the broadleaf tree has 328 vertices and the pine 76.
struct MeshBuilder
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> trunk;
    std::vector<uint16_t> crown;

    // A ring-to-ring band: radius r0 at y0 to r1 at y1, with `sides` faces.
    void Band(std::vector<uint16_t>& into, float y0, float r0, float y1, float r1, int sides, float v0, float v1,
              float uRepeat)
    {
        // Taken before anything is added, so the indices below count from this band's own vertices
        // whatever the builder already holds.
        const uint16_t first = static_cast<uint16_t>(vertices.size());
        // The upward part of the normal: a wall that narrows by 2.25 over a height of 2.8 leans
        // about 0.8 up for each 1 outwards. The lower bound avoids a division by zero for a flat
        // band.
        const float slope = (r0 - r1) / std::max(1e-3f, y1 - y0);
        // One more column than there are sides: the last lies on the first but carries u = uRepeat
        // instead of 0, so the texture does not run backwards across the closing face.
        for (int i = 0; i <= sides; ++i)
        {
            const float a = 2.0f * kVegetationPi * static_cast<float>(i) / static_cast<float>(sides);
            const float c = std::cos(a);
            const float s = std::sin(a);
            const Vector3f normal = Normalize(Vector3f(c, slope, s));
            // Bottom and top are pushed in turn, which the index arithmetic below depends on: even
            // offsets are the lower ring, odd ones the upper.
            vertices.push_back(Vector3f(c * r0, y0, s * r0));
            vertices.push_back(Vector3f(c * r1, y1, s * r1));
            normals.push_back(normal);
            normals.push_back(normal);
            const float u = static_cast<float>(i) / static_cast<float>(sides) * uRepeat;
            uvs.push_back(Vector2f(u, v0));
            uvs.push_back(Vector2f(u, v1));
        }
        for (int i = 0; i < sides; ++i)
        {
            // Face i uses a (bottom), a + 1 (top) and the next column's a + 2 and a + 3. The first
            // face is 0, 1, 2 and 2, 1, 3, and both triangles must keep the same turning
            // direction.
            const uint16_t a = static_cast<uint16_t>(first + 2 * i);
            into.insert(into.end(), {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                     static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 1),
                                     static_cast<uint16_t>(a + 3)});
        }
    }

    // A sphere-like blob of the radii centred at (x, y, z), latitude bands from bottom to top.
    void Blob(float cx, float cy, float cz, float radius, float squash, int sides, int bands)
    {
        for (int b = 0; b < bands; ++b)
        {
            // Latitudes run from -90 to 90 degrees: with 6 bands the first spans -90 to -60. At
            // the poles a ring shrinks to a point, so one triangle of each face there has no area.
            const float t0 = kVegetationPi * static_cast<float>(b) / static_cast<float>(bands) - kVegetationPi / 2;
            const float t1 = kVegetationPi * static_cast<float>(b + 1) / static_cast<float>(bands) - kVegetationPi / 2;
            const uint16_t first = static_cast<uint16_t>(vertices.size());
            for (int i = 0; i <= sides; ++i)
            {
                const float a = 2.0f * kVegetationPi * static_cast<float>(i) / static_cast<float>(sides);
                for (float t : {t0, t1})
                {
                    const Vector3f n(std::cos(t) * std::cos(a), std::sin(t), std::cos(t) * std::sin(a));
                    // Squash scales only the vertical radius: 2.4 with 0.85 reaches 2.04 above and
                    // below the centre. The normals stay those of the round sphere.
                    vertices.push_back(Vector3f(cx + n.x * radius, cy + n.y * radius * squash, cz + n.z * radius));
                    normals.push_back(n);
                    uvs.push_back(Vector2f(static_cast<float>(i) / static_cast<float>(sides) * 2.0f,
                                           (t + kVegetationPi / 2) / kVegetationPi * 2.0f));
                }
            }
            for (int i = 0; i < sides; ++i)
            {
                const uint16_t a = static_cast<uint16_t>(first + 2 * i);
                crown.insert(crown.end(), {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                           static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 1),
                                           static_cast<uint16_t>(a + 3)});
            }
        }
    }
};

Mesh* MakeTreeMesh(const std::string& name, bool pine)
{
    MeshBuilder builder;
    if (pine)
    {
        // The trunk is an open tube that ends at 2.6, above the base of the lowest cone at 1.4, so
        // its open top lies within the crown.
        builder.Band(builder.trunk, 0.0f, 0.28f, 2.6f, 0.18f, 7, 0.0f, 2.0f, 1.0f);
        // Three cones stacked, each overlapping the one below.
        builder.Band(builder.crown, 1.4f, 2.3f, 4.2f, 0.05f, 9, 0.0f, 1.0f, 3.0f);
        builder.Band(builder.crown, 3.1f, 1.8f, 5.7f, 0.05f, 9, 0.0f, 1.0f, 3.0f);
        builder.Band(builder.crown, 4.6f, 1.25f, 7.4f, 0.0f, 9, 0.0f, 1.0f, 2.0f);
    }
    else
    {
        builder.Band(builder.trunk, 0.0f, 0.34f, 3.4f, 0.22f, 7, 0.0f, 2.0f, 1.0f);
        // The main blob reaches down to 2.66, below the trunk's end at 3.4, which hides the open
        // top; the two smaller ones break up the round outline.
        builder.Blob(0.0f, 4.7f, 0.0f, 2.4f, 0.85f, 10, 6);
        builder.Blob(0.9f, 5.6f, 0.5f, 1.4f, 0.9f, 8, 5);
        builder.Blob(-0.8f, 5.3f, -0.6f, 1.5f, 0.9f, 8, 5);
    }
    auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName(name.c_str());
    mesh->SetVertices(builder.vertices.data(), builder.vertices.size());
    mesh->SetNormals(builder.normals.data(), builder.normals.size());
    mesh->SetUV(0, builder.uvs.data(), builder.uvs.size());
    // Sub-mesh 0 is the trunk and 1 the crown. Whoever assigns materials relies on this order,
    // with bark first and leaves second.
    mesh->SetSubMeshCount(2, false);
    mesh->SetSubMeshIndices(builder.trunk.data(), static_cast<uint32_t>(builder.trunk.size()), 0, kTopologyTriangles,
                            kIndices16Bit);
    mesh->SetSubMeshIndices(builder.crown.data(), static_cast<uint32_t>(builder.crown.size()), 1, kTopologyTriangles,
                            kIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// Red goes into the lowest byte and alpha into the highest, so opaque red is 0xFF0000FF. This is
// not the byte order SetTexel writes.
uint32_t PackColor(float r, float g, float b, float a)
{
    return static_cast<uint32_t>(Byte(r)) | (static_cast<uint32_t>(Byte(g)) << 8) |
           (static_cast<uint32_t>(Byte(b)) << 16) | (static_cast<uint32_t>(Byte(a)) << 24);
}

// The angle between the surface normal and straight up, in degrees: a normal with y = 1 gives 0
// and one with y = 0.7071 gives 45. The clamp matters because rounding can push y just over 1,
// where acos returns NaN.
float SlopeAt(const Heightmap& map, float u, float v)
{
    const Vector3f normal = map.GetInterpolatedNormal(u, v);
    return std::acos(std::clamp(normal.y, -1.0f, 1.0f)) * 57.29578f;
}
} // namespace

bool BuildVegetation(const TerrainDescription& desc, const std::string& name, TerrainData& data, BuiltTerrain& built,
                     std::string& error)
{
    const Heightmap& map = data.GetHeightmap();
    DetailDatabase& details = data.GetDetailDatabase();
    // Old layers, patches and atlas entries go first, so building again replaces the grass instead
    // of adding to it, and a description without layers leaves none.
    details.GetDetailPrototypes().clear();
    details.GetPreloadTextureAtlasData().clear();
    details.GetPatches().clear();
    details.SetPatchCount(0);
    const int layers = static_cast<int>(desc.details.size());
    if (layers > 0 && desc.detailPatches > 0)
    {
        for (int i = 0; i < layers; ++i)
        {
            const DetailDescription& d = desc.details[static_cast<size_t>(i)];
            Texture2D* texture = MakeGrassTexture(name + "Grass" + std::to_string(i), desc.seed + 17u * (i + 1));
            if (texture == nullptr)
            {
                error = "cannot make the grass texture of " + d.name;
                return false;
            }
            // Recorded as soon as it is made, so the list also holds the textures of the layers
            // before one that fails.
            built.textures.push_back(texture);
            DetailPrototype prototype;
            prototype.prototypeTexture = PPtr<Texture2D>(texture);
            prototype.usePrototypeMesh = 0;
            prototype.renderMode = d.mode;
            prototype.minWidth = d.width[0];
            prototype.maxWidth = d.width[1];
            prototype.minHeight = d.height[0];
            prototype.maxHeight = d.height[1];
            prototype.noiseSpread = d.noise;
            prototype.healthyColor = TerrainColor{d.healthy[0], d.healthy[1], d.healthy[2], 1.0f};
            prototype.dryColor = TerrainColor{d.dry[0], d.dry[1], d.dry[2], 1.0f};
            details.GetDetailPrototypes().push_back(prototype);
            // The loading thread packs the grass atlas from these, so that the first draw only uploads it.
            details.GetPreloadTextureAtlasData().push_back(prototype.prototypeTexture);
        }
        const int N = desc.detailPatches;
        const int s = desc.detailSamples;
        details.SetPatchCount(N);
        details.SetPatchSamples(s);
        // Patches lie row by row along x: with 4 patches a side, patch x = 1, z = 2 is number 9.
        // The list is sized once here, so the reference taken in the loop stays valid.
        details.GetPatches().assign(static_cast<size_t>(N * N), DetailPatch());
        for (int pz = 0; pz < N; ++pz)
            for (int px = 0; px < N; ++px)
            {
                DetailPatch& patch = details.GetPatches()[static_cast<size_t>(px + pz * N)];
                // Holds one block of s * s cells for each layer present, in the order of
                // layerIndices. With 8 samples and layers 0 and 2 present it has 128 bytes, and
                // those from 64 on belong to layer 2.
                std::vector<uint8_t> counts;
                for (int layer = 0; layer < layers; ++layer)
                {
                    const DetailDescription& d = desc.details[static_cast<size_t>(layer)];
                    std::vector<uint8_t> cells(static_cast<size_t>(s * s), 0);
                    bool any = false;
                    for (int r = 0; r < s; ++r)
                        for (int c = 0; c < s; ++c)
                        {
                            // The middle of the cell across the whole terrain: with 4 patches of 8
                            // cells, the first cell of patch 1 lies at 8.5 / 32, about 0.266.
                            const float u = (static_cast<float>(px * s + c) + 0.5f) / static_cast<float>(N * s);
                            const float v = (static_cast<float>(pz * s + r) + 0.5f) / static_cast<float>(N * s);
                            if (v < d.band[0] || v > d.band[1])
                                continue;
                            const float slope = SlopeAt(map, u, v);
                            if (slope < d.slopeRange[0] || slope > d.slopeRange[1])
                                continue;
                            cells[static_cast<size_t>(r * s + c)] = static_cast<uint8_t>(d.count);
                            any = any || d.count > 0;
                        }
                    // A layer with nothing in this patch gets neither an index nor a block; adding
                    // only one of the two would shift the blocks of the layers after it.
                    if (!any)
                        continue;
                    patch.layerIndices.push_back(static_cast<uint8_t>(layer));
                    counts.insert(counts.end(), cells.begin(), cells.end());
                }
                patch.numberOfObjects = counts;
                const Vector3f size = map.GetSize();
                // The box spans the full terrain height whatever the ground does here. On a
                // terrain 200 wide with 4 patches, patch 1 is centred at x = 75 and its extent,
                // half its width, is 25.
                patch.bounds.m_Center = Vector3f((static_cast<float>(px) + 0.5f) * size.x / static_cast<float>(N),
                                                 size.y / 2, (static_cast<float>(pz) + 0.5f) * size.z / static_cast<float>(N));
                patch.bounds.m_Extent = Vector3f(size.x / static_cast<float>(N) / 2, size.y / 2,
                                                 size.z / static_cast<float>(N) / 2);
            }
    }

    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetPrototypes().clear();
    trees.GetInstances().clear();
    for (size_t i = 0; i < desc.trees.size(); ++i)
    {
        const TreeDescription& t = desc.trees[i];
        // Every kind other than "pine" is built as a broadleaf tree.
        const bool pine = t.kind == "pine";
        const std::string index = std::to_string(i);
        Mesh* mesh = MakeTreeMesh(name + "Tree" + index, pine);
        Texture2D* bark = MakeBarkTexture(name + "Bark" + index, desc.seed + 31u * static_cast<uint32_t>(i + 1), pine);
        Texture2D* leaves =
            MakeLeafTexture(name + "Leaves" + index, desc.seed + 43u * static_cast<uint32_t>(i + 1), pine);
        if (mesh == nullptr || bark == nullptr || leaves == nullptr)
        {
            error = "cannot make the tree " + t.prefab;
            return false;
        }
        // Results are added only when all three parts exist, so meshes and prefab names keep the
        // same index as the prototypes.
        built.meshes.push_back(mesh);
        built.textures.push_back(bark);
        built.textures.push_back(leaves);
        built.treePrefabs.push_back(t.prefab);
        // The prefab reference is not set here; the caller links it by the name just put into
        // treePrefabs.
        TreePrototype prototype;
        prototype.bendFactor = t.bend;
        trees.GetPrototypes().push_back(prototype);

        // Each kind has a generator of its own, so changing the count of one does not move the
        // trees of another.
        VegetationRandom random(desc.seed * 7919u + static_cast<uint32_t>(i) * 104729u + 1u);
        int placed = 0;
        // Gives up after 200 tries per wanted tree, 20000 for a count of 100. Where few places
        // match, fewer trees stand than asked for, and that is not an error.
        for (int attempt = 0; placed < t.count && attempt < t.count * 200; ++attempt)
        {
            const float u = random.Next();
            const float v = random.Next();
            // Heights come in world units and the description's ranges are fractions, so 12 on a
            // terrain 30 high is 0.4. The lower bound avoids dividing by a zero height.
            const float h = map.GetInterpolatedHeight(u, v) / std::max(1e-6f, desc.size[1]);
            const float slope = SlopeAt(map, u, v);
            const float scale = random.Range(t.scale);
            const float shade = 0.8f + 0.2f * random.Next();
            // The test comes after all four draws, so a rejected try uses as many numbers as an
            // accepted one. Changing the height or slope limits therefore leaves the sequence of
            // candidates as it was.
            if (h < t.heightRange[0] || h > t.heightRange[1] || slope < t.slopeRange[0] || slope > t.slopeRange[1])
                continue;
            TreeInstance tree;
            // The position is normalised on all three axes, with the height fraction as y.
            tree.position = Vector3f(u, h, v);
            // Width follows the shade a little: a shade of 0.8 gives 1.06 times the scale and 1.0
            // gives 1.1 times, while the height takes the scale as drawn.
            tree.widthScale = scale * (0.9f + 0.2f * shade);
            tree.heightScale = scale;
            tree.color.rgba = PackColor(shade, shade, shade, 1.0f);
            tree.lightmapColor.rgba = PackColor(1.0f, 1.0f, 1.0f, 1.0f);
            tree.index = static_cast<int32_t>(i);
            trees.GetInstances().push_back(tree);
            ++placed;
        }
    }
    return true;
}
} // namespace terraingen
