// The sprite outline generator on a 2048 x 2048 alpha image against one pass thresholding its
// alpha, and PackTextures of 200 inputs against copying their pixels into an atlas-sized buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Camera/Atlas/TexturePacking.h"
#include "Runtime/Camera/Outline/OutlineGenerator.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kOutlineSide = 2048;

// Soft-edged blobs over a transparent background.
const std::vector<uint8_t>& OutlineImage()
{
    // Built on the first call, before either benchmark's timed loop, and shared so that both work
    // on the same 16 MB of RGBA pixels.
    static std::vector<uint8_t> rgba = [] {
        std::vector<uint8_t> pixels(size_t(kOutlineSide) * kOutlineSide * 4, 0);
        // Blobs 0 and 1 overlap: their centres are about 806 apart and their radii add up to 830.
        // Blob 2 touches neither, so the outline has two separate shapes to find.
        const float cx[3] = {600, 1400, 1000}, cy[3] = {700, 800, 1500}, r[3] = {450, 380, 420};
        for (int y = 0; y < kOutlineSide; ++y)
            for (int x = 0; x < kOutlineSide; ++x)
            {
                float a = 0;
                for (int i = 0; i < 3; ++i)
                {
                    const float d = std::sqrt((x - cx[i]) * (x - cx[i]) + (y - cy[i]) * (y - cy[i]));
                    // Alpha falls from 1 to 0 over the last 8 pixels of the radius. For blob 0, a
                    // distance of 446 gives (450 - 446) / 8 = 0.5, stored as 127. Taking the
                    // maximum merges overlapping blobs without a seam.
                    a = std::max(a, std::clamp((r[i] - d) / 8.0f, 0.0f, 1.0f));
                }
                pixels[(size_t(y) * kOutlineSide + x) * 4 + 3] = static_cast<uint8_t>(a * 255);
            }
        return pixels;
    }();
    return rgba;
}

void BM_OutlineBuild(benchmark::State& state)
{
    const std::vector<uint8_t>& image = OutlineImage();
    for (auto _ : state)
    {
        // A new generator for each iteration keeps results of the last build out of this one. Its
        // construction and destruction are timed too.
        OutlineGenerator generator;
        generator.Build(image.data(), kOutlineSide, kOutlineSide, 200, true, 1, 1, 0.75f, 1);
        benchmark::DoNotOptimize(generator.GetPolygonCount());
    }
}
BENCHMARK(BM_OutlineBuild)->Unit(benchmark::kMillisecond);

void BM_ThresholdAlpha(benchmark::State& state)
{
    const std::vector<uint8_t>& image = OutlineImage();
    std::vector<uint8_t> mask(size_t(kOutlineSide) * kOutlineSide);
    for (auto _ : state)
    {
        // Reads the fourth byte of each pixel, the alpha, and writes 0 or 1. The 200 matches the
        // value passed to Build above.
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = image[i * 4 + 3] > 200;
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_ThresholdAlpha)->Unit(benchmark::kMillisecond);

struct PackInputs
{
    std::vector<Texture2D*> textures;
    PackInputs()
    {
        // The texture class has to be registered before ProduceObject can make one by its id.
        StartClassSystem([] { RegisterTextureClasses(); });
        // The fixed seed gives the same sequence of sizes in each run, which keeps results
        // comparable.
        std::mt19937 random(5);
        for (int i = 0; i < 200; ++i)
        {
            auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
            // Sides are 16, 32 or 64, drawn separately for width and height.
            const int w = 16 << (random() % 3), h = 16 << (random() % 3);
            texture->InitTexture(w, h, kTexFormatARGB32, 0, 1);
            std::memset(texture->GetRawImageData(), i, size_t(texture->GetCompleteImageSize()));
            textures.push_back(texture);
        }
    }
};

// The 200 textures are made on the first call, ahead of the timed loops, and stay alive for both
// packing benchmarks.
PackInputs& Inputs()
{
    static PackInputs inputs;
    return inputs;
}

void BM_PackTextures200(benchmark::State& state)
{
    PackInputs& inputs = Inputs();
    auto* atlas = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    // PackTextures gets a bare pointer to these, so there must be one for each input.
    std::vector<Rectf> rects(inputs.textures.size());
    for (auto _ : state)
    {
        const bool packed = PackTextures(atlas, 2048, static_cast<int>(inputs.textures.size()), inputs.textures.data(),
                                         rects.data(), 0, false, false);
        benchmark::DoNotOptimize(packed);
    }
    // Shows the width the atlas ended up with, to set beside the fixed 1024 of the copy benchmark.
    state.counters["atlas_side"] = atlas->GetDataWidth();
    DestroyObjectNoChecks(atlas);
}
BENCHMARK(BM_PackTextures200)->Unit(benchmark::kMillisecond);

// The copying alone: every input's rows into an atlas-sized buffer, side by side.
void BM_CopyIntoAtlasBuffer(benchmark::State& state)
{
    PackInputs& inputs = Inputs();
    const int side = 1024;
    std::vector<uint8_t> atlas(size_t(side) * side * 4);
    for (auto _ : state)
    {
        int x = 0, y = 0, rowHeight = 0;
        for (Texture2D* texture : inputs.textures)
        {
            const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
            // Starts a new shelf when the texture would cross the right edge: at x = 1000 a width
            // of 64 reaches 1064. The comma order matters, since y needs the old shelf's height
            // before it is reset.
            if (x + w > side)
                x = 0, y += rowHeight, rowHeight = 0;
            rowHeight = std::max(rowHeight, h);
            // The bound on y keeps writes inside the buffer. With these inputs it cuts nothing: a
            // full shelf holds at least 16 textures, so 200 need at most 13 shelves of 64 rows,
            // 832 in all.
            for (int row = 0; row < h && y + row < side; ++row)
                std::memcpy(&atlas[(size_t(y + row) * side + x) * 4], texture->GetRawImageData() + size_t(row) * w * 4,
                            size_t(w) * 4);
            x += w;
        }
        benchmark::DoNotOptimize(atlas.data());
    }
}
BENCHMARK(BM_CopyIntoAtlasBuffer)->Unit(benchmark::kMillisecond);
} // namespace
