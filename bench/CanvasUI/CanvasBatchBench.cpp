// The canvas item list's hot paths: rebuilding the batched mesh of 10,000 quads (gamma and
// linear colour space) against a memcpy of the same 2.4 MB of vertices, and sorting 10,000
// items that overlap nothing against std::sort of their keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CanvasUI/CanvasBatch.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Scene/SceneClasses.h"

namespace
{
constexpr int kQuads = 10000;

// The benchmark library may enter a benchmark function several times while it settles on an
// iteration count, so the flag keeps the class system from being started again.
void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystem([] {
        RegisterSceneClasses();
        RegisterMeshClass();
    });
}

// One item per 16 quads (as a UI of small images and text lines), no two overlapping.
struct QuadSet
{
    // The items hold raw pointers into this vector, so it gets its full size before the first item
    // is made and must not grow afterwards.
    std::vector<UIVertex> vertices;
    std::vector<UI::CanvasItem> items;
    QuadSet(int quadsPerItem)
    {
        vertices.resize(static_cast<size_t>(kQuads) * 4);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            vertices[i].position = Vector3f(static_cast<float>(i % 400), static_cast<float>(i / 400), 0);
            vertices[i].color = ColorRGBA32(200, 150, 100, 255);
            vertices[i].tangent = Vector4f(1, 0, 0, -1);
        }
        // 16 quads per item give 625 items and 1 gives 10,000. A count that does not divide 10,000
        // would leave the last quads without an item.
        const int itemCount = kQuads / quadsPerItem;
        for (int k = 0; k < itemCount; ++k)
        {
            UI::CanvasItem item;
            item.material = 1 + k % 3;
            item.vertices = vertices.data() + static_cast<size_t>(k) * quadsPerItem * 4;
            item.vertexCount = quadsPerItem * 4;
            // Rects of 10 by 10 on a grid of 20, a hundred to a row: item 101 lies at (20, 20),
            // with a gap of 10 to its neighbours.
            item.canvasRect = Rectf(static_cast<float>(k % 100) * 20.0f, static_cast<float>(k / 100) * 20.0f, 10, 10);
            items.push_back(item);
        }
    }
};

bool LinearQuery(int& space)
{
    space = 1;
    return true;
}
bool SRGBOn()
{
    return true;
}

// The colour space queries are process-wide, so they are installed before the timed loop and taken
// out after it; otherwise the linear answers would carry over into benchmarks that run later.
void Rebuild(benchmark::State& state, bool linear)
{
    StartOnce();
    QuadSet set(16);
    if (linear)
        SetActiveColorSpaceQueries(&LinearQuery, &SRGBOn);
    UI::CanvasBatch batch;
    for (auto _ : state)
        batch.RebuildMeshes(set.items.data(), static_cast<int>(set.items.size()), 1.0f);
    SetActiveColorSpaceQueries(nullptr, nullptr);
    // Counts the source vertices of one pass, 40,000 of them, as the memcpy benchmark does, so the
    // two throughputs share a scale.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(set.vertices.size() * sizeof(UIVertex)));
}

void BM_CanvasRebuildGamma(benchmark::State& state) { Rebuild(state, false); }
void BM_CanvasRebuildLinear(benchmark::State& state) { Rebuild(state, true); }

void BM_MemcpyCanvasVertices(benchmark::State& state)
{
    std::vector<UIVertex> source(static_cast<size_t>(kQuads) * 4), target(source.size());
    for (auto _ : state)
    {
        std::memcpy(static_cast<void*>(target.data()), source.data(), source.size() * sizeof(UIVertex));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size() * sizeof(UIVertex)));
}

void BM_CanvasSortItems(benchmark::State& state)
{
    QuadSet set(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(UI::CanvasBatch::SortItems(set.items.data(), static_cast<int>(set.items.size())));
}

struct Key
{
    int depth, material, texture, order;
};

void BM_StdSortKeys(benchmark::State& state)
{
    QuadSet set(1);
    std::vector<Key> keys;
    // The depth is 0 for all items because none overlap, which leaves the material to decide
    // first.
    for (size_t i = 0; i < set.items.size(); ++i)
        keys.push_back(Key{0, set.items[i].material, set.items[i].texture, static_cast<int>(i)});
    for (auto _ : state)
    {
        // Each pass sorts a fresh copy, since sorting the result of the pass before would time
        // already ordered input. The copy is part of the measured time.
        std::vector<Key> copy = keys;
        std::sort(copy.begin(), copy.end(), [](const Key& a, const Key& b) {
            if (a.depth != b.depth)
                return a.depth < b.depth;
            if (a.material != b.material)
                return a.material < b.material;
            if (a.texture != b.texture)
                return a.texture < b.texture;
            // The index is unique, so no two keys compare equal and the result is fixed although
            // std::sort is not stable. With materials cycling 1, 2, 3, items 0, 3 and 6 come out
            // first.
            return a.order < b.order;
        });
        benchmark::DoNotOptimize(copy.data());
    }
}
} // namespace

BENCHMARK(BM_CanvasRebuildGamma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasRebuildLinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyCanvasVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasSortItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortKeys)->Unit(benchmark::kMicrosecond);
