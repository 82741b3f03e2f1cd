// Level selection of a terrain of 1025 x 1025 samples (6 levels, 5461 patches) against one
// plain distance pass over the same nodes' bounds, and the base map of 1024 x 1024 pixels from
// eight splats against the same blend written as a plain float loop (reported ratios); a tree
// renderer's frame of 10,000 trees with the camera turning against the same frame held still
// (culling, batches, sorted billboards and mesh trees, without a device), and one full detail
// patch built against its placement loop without the mesh writes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/Noise/PerlinNoise.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Built on the first call and shared by the level, distance and detail benchmarks. It also starts
// the class system, which is why Forest calls it before producing its own objects.
TerrainData* Hills()
{
    static TerrainData* data = [] {
        // The classes have to be registered before the first ProduceObject below.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
            PhysicsModule::RegisterClasses();
            RegisterTerrainClasses();
        });
        auto* made = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
        Heightmap& map = made->GetHeightmap();
        // Six levels over patches of 16 steps give 16 * 64 + 1 = 1025 samples a side.
        map.SetResolution(6, Vector3f(1.0f, 200.0f, 1.0f));
        // The waves stay between 12000 - 9800 = 2200 and 12000 + 9800 = 21800, inside the range of
        // int16_t, so the cast cannot overflow.
        for (int x = 0; x < map.GetWidth(); ++x)
            for (int y = 0; y < map.GetHeightCount(); ++y)
                map.SetSample(x, y, static_cast<int16_t>(12000 + 9000 * std::sin(x * 0.013) * std::cos(y * 0.021) +
                                                         800 * std::sin(x * 0.31 + y * 0.17)));
        // Run once after the last sample is written, so the patch data describes the finished
        // heights.
        map.RecomputeAllPatches();
        return made;
    }();
    return data;
}

// A fixed view, so the level selection and the distance pass start from the same camera position.
TerrainCameraView View()
{
    TerrainCameraView view;
    view.position = Vector3f(300.0f, 150.0f, 200.0f);
    view.pixelHeight = 640.0f;
    return view;
}

void BM_TerrainSelectLevels(benchmark::State& state)
{
    TerrainData* data = Hills();
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    for (auto _ : state)
    {
        renderer.SelectLevels(View(), 0, 5.0f, 1000.0f);
        // Works on the levels just selected, so it has to follow SelectLevels. Both steps are
        // timed together.
        renderer.RestrictNeighbourLevels();
        // The top level has one node, so 0, 0 is the root of the tree.
        benchmark::DoNotOptimize(renderer.GetNode(0, 0, renderer.GetLevels()));
    }
}
BENCHMARK(BM_TerrainSelectLevels);

// One pass computing the squared distance from the camera to every node's bounds.
void BM_TerrainDistancePass(benchmark::State& state)
{
    TerrainData* data = Hills();
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    std::vector<AABB> boxes;
    // A level has 1 << (levels - level) nodes a side: 64 x 64 at level 0 down to a single one at
    // level 6, 5461 in total. The boxes are copied into a flat array, so the timed pass touches no
    // renderer nodes.
    for (int level = 0; level <= renderer.GetLevels(); ++level)
        for (int y = 0; y < (1 << (renderer.GetLevels() - level)); ++y)
            for (int x = 0; x < (1 << (renderer.GetLevels() - level)); ++x)
                boxes.push_back(renderer.GetNode(x, y, level)->worldBounds);
    const Vector3f p = View().position;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& box : boxes)
        {
            // Per axis, the distance from the point to the box is the distance to its centre less
            // the half size, and zero when the point lies within the box's span. With p.x = 300, a
            // centre of 100 and an extent of 8 it is 192; with a centre of 296 it is 0.
            const float dx = std::max(std::fabs(p.x - box.m_Center.x) - box.m_Extent.x, 0.0f);
            const float dy = std::max(std::fabs(p.y - box.m_Center.y) - box.m_Extent.y, 0.0f);
            const float dz = std::max(std::fabs(p.z - box.m_Center.z) - box.m_Extent.z, 0.0f);
            sum += dx * dx + dy * dy + dz * dz;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TerrainDistancePass);

// Input for both blends, filled by formula so that two instances hold identical data. The samplers
// keep raw pointers into texels, so the inner vectors must not be resized after construction, and
// a copied BlendInput would still point into the one it was copied from.
struct BlendInput
{
    static constexpr int kSize = 1024;
    static constexpr int kSplats = 8;
    static constexpr int kTexture = 64;
    static constexpr int kAlphamap = 512;
    std::vector<std::vector<uint8_t>> texels;
    std::vector<BaseMapSampler> samplers;
    std::vector<uint8_t> weights;
    BlendInput()
    {
        texels.resize(kSplats);
        for (int s = 0; s < kSplats; ++s)
        {
            texels[static_cast<size_t>(s)].resize(kTexture * kTexture * 4);
            // A repeating byte pattern shifted by 11 per splat, so the eight textures differ but
            // are the same in every run.
            for (size_t k = 0; k < texels[static_cast<size_t>(s)].size(); ++k)
                texels[static_cast<size_t>(s)][k] = static_cast<uint8_t>((k * 37 + static_cast<size_t>(s) * 11) & 255);
            BaseMapSampler sampler;
            sampler.texels = texels[static_cast<size_t>(s)].data();
            sampler.width = sampler.height = kTexture;
            // Coordinates are fixed point with 16 fraction bits. The mask 64 * 65536 - 1 wraps
            // them at the texture edge, which works only while kTexture is a power of two.
            sampler.xMask = sampler.yMask = kTexture * 65536u - 1u;
            // Ten tiles across the map: 10 * 64 / 1024 = 0.625 texels per pixel, stored as 40960.
            // The float loop must use the same tile count to stay comparable.
            sampler.xStep = sampler.yStep = static_cast<uint32_t>(10.0f * kTexture / kSize * 65536.0f);
            samplers.push_back(sampler);
        }
        weights.resize(static_cast<size_t>(kAlphamap) * kAlphamap * kSplats);
        // Weights run from 0 to 31, so the eight of one cell add up to at most 248 and the blended
        // colour stays below 255.
        for (size_t k = 0; k < weights.size(); ++k)
            weights[k] = static_cast<uint8_t>((k * 13) % 32);
    }
};

void BM_TerrainBaseMapBlend(benchmark::State& state)
{
    // Static, because the benchmark function may be called several times with growing iteration
    // counts; the input is then built once.
    static BlendInput input;
    std::vector<uint8_t> out(static_cast<size_t>(BlendInput::kSize) * BlendInput::kSize * 4);
    for (auto _ : state)
    {
        BlendBaseMap(BlendInput::kSize, input.samplers, input.weights.data(), BlendInput::kAlphamap, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TerrainBaseMapBlend)->Unit(benchmark::kMillisecond);

// The same blend in floats: texel coordinates and weights computed per pixel.
void BM_TerrainBaseMapFloatLoop(benchmark::State& state)
{
    static BlendInput input;
    std::vector<float> out(static_cast<size_t>(BlendInput::kSize) * BlendInput::kSize * 3);
    const float tiles = 10.0f;
    for (auto _ : state)
    {
        for (int y = 0; y < BlendInput::kSize; ++y)
            for (int x = 0; x < BlendInput::kSize; ++x)
            {
                // Index of the first of the eight weights of the nearest alphamap cell. Integer
                // division maps pixel 1023 to cell 511, so the index stays in range. The weights
                // of a cell lie next to each other, hence the factor kSplats.
                const size_t a = (static_cast<size_t>(y * BlendInput::kAlphamap / BlendInput::kSize) * BlendInput::kAlphamap +
                                  static_cast<size_t>(x * BlendInput::kAlphamap / BlendInput::kSize)) *
                                 BlendInput::kSplats;
                float rgb[3] = {0, 0, 0};
                for (int s = 0; s < BlendInput::kSplats; ++s)
                {
                    // Keeps the fraction of the tile. Pixel 103 gives 1.0059, so u is 0.0059 and
                    // the texel column is 0; the fixed-point step reaches the same column, 103 *
                    // 0.625 = 64.375 wrapped at 64.
                    const float u = std::fmod(static_cast<float>(x) * tiles / BlendInput::kSize, 1.0f);
                    const float v = std::fmod(static_cast<float>(y) * tiles / BlendInput::kSize, 1.0f);
                    const uint8_t* texel = input.texels[static_cast<size_t>(s)].data() +
                                           (static_cast<size_t>(v * BlendInput::kTexture) * BlendInput::kTexture +
                                            static_cast<size_t>(u * BlendInput::kTexture)) *
                                               4;
                    // Turns the byte into a fraction: a weight of 31 counts as about 0.12.
                    const float w = input.weights[a + static_cast<size_t>(s)] / 255.0f;
                    for (int c = 0; c < 3; ++c)
                        rgb[c] += texel[c] * w;
                }
                float* o = &out[(static_cast<size_t>(y) * BlendInput::kSize + static_cast<size_t>(x)) * 3];
                // Part of the blend being compared, though the weights above never reach the
                // limit.
                for (int c = 0; c < 3; ++c)
                    o[c] = std::min(rgb[c], 255.0f);
            }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TerrainBaseMapFloatLoop)->Unit(benchmark::kMillisecond);
// A 1,000 m terrain of 10,000 trees of one boxy prototype (two sub-meshes, two materials).
TerrainData* Forest()
{
    static TerrainData* data = [] {
        // Called for its side effect: the class system must be running before objects are produced
        // here.
        Hills();
        auto* made = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
        // Four levels give 16 * 16 = 256 steps a side, and 256 steps of 1000 / 256 make 1,000 m.
        made->GetHeightmap().SetResolution(4, Vector3f(1000.0f / 256.0f, 50.0f, 1000.0f / 256.0f));
        made->GetHeightmap().RecomputeAllPatches();
        // The list of component names ends at the null pointer.
        Movra::GameObject* prefab = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        const std::vector<Vector3f> vertices = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 6, 1),
                                                Vector3f(-1, 6, 1)};
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetSubMeshCount(2, false);
        // Two triangles that share the edge from vertex 0 to vertex 2, one for each sub-mesh.
        const uint16_t a[3] = {0, 1, 2};
        const uint16_t b[3] = {2, 3, 0};
        mesh->SetSubMeshIndices(a, 3, 0, kTopologyTriangles, kIndices16Bit);
        mesh->SetSubMeshIndices(b, 3, 1, kTopologyTriangles, kIndices16Bit);
        // Comes after the vertices and indices, since the bounds are derived from them.
        mesh->RecalculateBounds();
        dynamic_cast<MeshFilter*>(prefab->FindComponentDerived(MeshFilter::kClassId))->SetMesh(mesh);
        auto* renderer = dynamic_cast<Renderer*>(prefab->FindComponentDerived(Renderer::kClassId));
        // The slots must exist before they are filled, one for each of the two sub-meshes.
        renderer->SetMaterialCount(2);
        for (int i = 0; i < 2; ++i)
            renderer->SetMaterial(
                i, ProduceObject(Material::kClassId, 0, 40, kCreateObjectDefault)->GetInstanceID());
        TreeDatabase& trees = made->GetTreeDatabase();
        trees.GetPrototypes().resize(1);
        trees.GetPrototypes()[0].prefab = PPtr<Movra::GameObject>(prefab);
        // Called once the prefab is set, so the refreshed prototype data is taken from it.
        trees.RefreshPrototypes();
        // A shift-and-xor generator with a fixed seed, so the forest is the same in every run. The
        // seed must not be zero, because zero would stay zero.
        uint32_t state = 12345u;
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low 24 bits divided by 2^24 give a value from 0 up to but not including 1, and a
            // float holds it exactly.
            return static_cast<float>(state & 0xFFFFFFu) / 16777216.0f;
        };
        for (int i = 0; i < 10000; ++i)
        {
            TreeInstance tree;
            tree.position = Vector3f(next(), 0.0f, next());
            // Both scales take the same draw, between 0.8 and 1.2, so a tree keeps its
            // proportions.
            tree.widthScale = tree.heightScale = 0.8f + 0.4f * next();
            tree.color.rgba = tree.lightmapColor.rgba = 0xFFFFFFFFu;
            trees.GetInstances().push_back(tree);
        }
        return made;
    }();
    return data;
}

// The clip matrix of a camera at the terrain's middle, 2 m up, turned by yaw degrees.
Matrix4x4f ClipMatrix(float yaw)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 3000.0f);
    Matrix4x4f cameraToWorld;
    // The yaw is converted from degrees to radians by the factor pi / 180; the pitch of 0.1 is
    // already in radians.
    cameraToWorld.SetTRS(Vector3f(500.0f, 2.0f, 500.0f), Quaternionf::FromEulerRad(Vector3f(0.1f, yaw * 0.017453292f, 0)),
                         Vector3f(1, 1, 1));
    Matrix4x4f worldToCamera;
    cameraToWorld.Invert(worldToCamera);
    // The view looks along -z, as the engine's cameras do.
    Matrix4x4f flip;
    // Relies on a default matrix being the identity, so that this one entry makes it a mirror
    // along z.
    flip.Get(2, 2) = -1.0f;
    Matrix4x4f view = flip;
    // The product is projection * flip * worldToCamera: a world point goes to camera space first,
    // then through the flip, then through the projection.
    view.Multiply(worldToCamera);
    Matrix4x4f clip = projection;
    clip.Multiply(view);
    return clip;
}

// Both tree benchmarks run this body. The clip matrix is rebuilt in the still case too, so its
// cost is in both results and the difference comes from the turning. The renderer lives across
// frames, so it can carry state from one frame to the next.
void TreeFrames(benchmark::State& state, bool turning)
{
    TerrainData* data = Forest();
    TerrainTreeRenderer renderer(data->GetTreeDatabase(), Vector3f(0, 0, 0), -1);
    const std::vector<Light*> lights;
    TerrainTreeRenderer::View view;
    view.position = Vector3f(500.0f, 2.0f, 500.0f);
    float yaw = 0.0f;
    for (auto _ : state)
    {
        if (turning)
            yaw += 3.0f;
        view.worldToClip = ClipMatrix(yaw);
        const TreeRenderStats stats = renderer.RenderView(view, nullptr, lights, 0, 50.0f, 400.0f, 5.0f);
        benchmark::DoNotOptimize(stats.meshTrees);
    }
}

void BM_TerrainTreesCameraTurning(benchmark::State& state) { TreeFrames(state, true); }
BENCHMARK(BM_TerrainTreesCameraTurning)->Unit(benchmark::kMicrosecond);

void BM_TerrainTreesCameraStill(benchmark::State& state) { TreeFrames(state, false); }
BENCHMARK(BM_TerrainTreesCameraStill)->Unit(benchmark::kMicrosecond);

// One detail patch of 8 x 8 cells, four waving-grass instances in every cell.
TerrainData* Meadow()
{
    // Adds the grass to the terrain that Hills returns instead of making a second one, so the
    // heights and normals under the details are those hills.
    static TerrainData* data = [] {
        TerrainData* hills = Hills();
        auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        texture->InitTexture(4, 4, 4, 0, 1, 0);
        DetailDatabase& details = hills->GetDetailDatabase();
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(texture);
        prototype.renderMode = 2;
        details.GetDetailPrototypes() = {prototype};
        // 16 x 16 patches are the 256 entries assigned below, and 8 x 8 samples the 64 counts of a
        // layer. That makes 128 cells a side, the divisor the placement loop uses. If one of these
        // numbers changes, the others have to follow.
        details.SetPatchCount(16);
        details.SetPatchSamples(8);
        details.GetPatches().assign(256, DetailPatch());
        // Only patch 0 gets a layer, so it is the one to build; the index 0 refers to the single
        // prototype set above.
        details.GetPatches()[0].layerIndices = {0};
        details.GetPatches()[0].numberOfObjects.assign(64, 4);
        // Must follow the prototype and patch setup, because it works from the prototypes.
        details.RefreshPrototypesAndAtlas();
        return hills;
    }();
    return data;
}

void BM_TerrainDetailPatchBuild(benchmark::State& state)
{
    DetailDatabase& details = Meadow()->GetDetailDatabase();
    const Vector3f size = Meadow()->GetHeightmap().GetSize();
    for (auto _ : state)
    {
        Mesh* mesh = details.BuildPatchMesh(0, 0, 2, size.x, size.z, 1.0f);
        benchmark::DoNotOptimize(mesh);
        // Each pass builds a new mesh that the caller has to destroy, or meshes would pile up over
        // the iterations. The destruction is timed as well.
        DestroyObjectNoChecks(mesh);
    }
}
BENCHMARK(BM_TerrainDetailPatchBuild)->Unit(benchmark::kMicrosecond);

// The same placement (seeds, dither, fractions, heights, noise, colours) without writing vertices.
void BM_TerrainDetailPlacementLoop(benchmark::State& state)
{
    TerrainData* data = Meadow();
    const Heightmap& map = data->GetHeightmap();
    const Vector3f size = map.GetSize();
    const DetailPrototype& prototype = data->GetDetailDatabase().GetDetailPrototypes()[0];
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
            {
                DetailRandom random;
                // Seeding by cell number makes a cell's placement independent of the cells before
                // it.
                random.Seed(static_cast<uint32_t>(r * 8 + c));
                // 0.015625 is 1 / 64, so the dither shifts the count of 4 by a fraction before the
                // cast cuts it down. An entry of 0 gives 3.99 and so 3 instances; an entry of 32
                // gives 4.49 and so 4.
                const int k = static_cast<int>((DetailDatabase::DitherEntry(c, r) - 0.5f) * 0.015625f + 4.0f);
                for (int i = 0; i < k; ++i)
                {
                    // Cell plus a random fraction, over 128 cells a side. Cell 7 with a fraction
                    // of 0.5 lies at 7.5 / 128 = 0.059 of the terrain's width.
                    const float u = (static_cast<float>(c) + random.NextFraction()) / 128.0f;
                    const float v = (static_cast<float>(r) + random.NextFraction()) / 128.0f;
                    const float h = map.GetInterpolatedHeight(u, v);
                    // Moves the noise to a range from 0 to 1: -0.69 becomes 0 and 0.793 becomes 1.
                    const float t = (PerlinNoise2D(prototype.noiseSpread * u * size.x, prototype.noiseSpread * v * size.z) +
                                     0.69f) / 1.483f;
                    // Adding up the results keeps the compiler from dropping the work. The random
                    // draw here is the third of an instance, after those for u and v, and the
                    // order of draws decides the values that follow.
                    sum += h + t + random.NextFraction() + map.GetInterpolatedNormal(u, v).y;
                }
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TerrainDetailPlacementLoop)->Unit(benchmark::kMicrosecond);
} // namespace

