// Level selection of a terrain of 1025 x 1025 samples (6 levels, 5461 patches) against one
// plain distance pass over the same nodes' bounds, and the base map of 1024 x 1024 pixels from
// eight splats against the same blend written as a plain float loop (reported ratios).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
TerrainData* Hills()
{
    static TerrainData* data = [] {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterTextureClasses();
            PhysicsModule::RegisterClasses();
            RegisterTerrainClasses();
        });
        auto* made = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
        Heightmap& map = made->GetHeightmap();
        map.SetResolution(6, Vector3f(1.0f, 200.0f, 1.0f));
        for (int x = 0; x < map.GetWidth(); ++x)
            for (int y = 0; y < map.GetHeightCount(); ++y)
                map.SetSample(x, y, static_cast<int16_t>(12000 + 9000 * std::sin(x * 0.013) * std::cos(y * 0.021) +
                                                         800 * std::sin(x * 0.31 + y * 0.17)));
        map.RecomputeAllPatches();
        return made;
    }();
    return data;
}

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
        renderer.RestrictNeighbourLevels();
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
            const float dx = std::max(std::fabs(p.x - box.m_Center.x) - box.m_Extent.x, 0.0f);
            const float dy = std::max(std::fabs(p.y - box.m_Center.y) - box.m_Extent.y, 0.0f);
            const float dz = std::max(std::fabs(p.z - box.m_Center.z) - box.m_Extent.z, 0.0f);
            sum += dx * dx + dy * dy + dz * dz;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TerrainDistancePass);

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
            for (size_t k = 0; k < texels[static_cast<size_t>(s)].size(); ++k)
                texels[static_cast<size_t>(s)][k] = static_cast<uint8_t>((k * 37 + static_cast<size_t>(s) * 11) & 255);
            BaseMapSampler sampler;
            sampler.texels = texels[static_cast<size_t>(s)].data();
            sampler.width = sampler.height = kTexture;
            sampler.xMask = sampler.yMask = kTexture * 65536u - 1u;
            sampler.xStep = sampler.yStep = static_cast<uint32_t>(10.0f * kTexture / kSize * 65536.0f);
            samplers.push_back(sampler);
        }
        weights.resize(static_cast<size_t>(kAlphamap) * kAlphamap * kSplats);
        for (size_t k = 0; k < weights.size(); ++k)
            weights[k] = static_cast<uint8_t>((k * 13) % 32);
    }
};

void BM_TerrainBaseMapBlend(benchmark::State& state)
{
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
                const size_t a = (static_cast<size_t>(y * BlendInput::kAlphamap / BlendInput::kSize) * BlendInput::kAlphamap +
                                  static_cast<size_t>(x * BlendInput::kAlphamap / BlendInput::kSize)) *
                                 BlendInput::kSplats;
                float rgb[3] = {0, 0, 0};
                for (int s = 0; s < BlendInput::kSplats; ++s)
                {
                    const float u = std::fmod(static_cast<float>(x) * tiles / BlendInput::kSize, 1.0f);
                    const float v = std::fmod(static_cast<float>(y) * tiles / BlendInput::kSize, 1.0f);
                    const uint8_t* texel = input.texels[static_cast<size_t>(s)].data() +
                                           (static_cast<size_t>(v * BlendInput::kTexture) * BlendInput::kTexture +
                                            static_cast<size_t>(u * BlendInput::kTexture)) *
                                               4;
                    const float w = input.weights[a + static_cast<size_t>(s)] / 255.0f;
                    for (int c = 0; c < 3; ++c)
                        rgb[c] += texel[c] * w;
                }
                float* o = &out[(static_cast<size_t>(y) * BlendInput::kSize + static_cast<size_t>(x)) * 3];
                for (int c = 0; c < 3; ++c)
                    o[c] = std::min(rgb[c], 255.0f);
            }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TerrainBaseMapFloatLoop)->Unit(benchmark::kMillisecond);
} // namespace

