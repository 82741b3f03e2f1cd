// The kit's cloth: one step of a 32 x 32 cloth pinned along its top edge (gravity, bending,
// damping, a wind) with the interleaved upload of its positions, normals and texture
// coordinates that the cloth renderer writes, against that upload of the same vertices alone
// (reported ratio).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/physicskit/PhysicsKitCloth.h"

namespace
{
using namespace physicskit;

// Builds a flat grid in plain arrays, cooks it into a kit mesh and gives the cloth pointers to
// those arrays, so a measured pass steps the scene and then interleaves the arrays into a vertex
// buffer. The second benchmark runs the same interleaving on a grid that no cloth touches, which
// separates the cost of the copy from that of the step. Grid, cooking and attachment are set up
// before the loops and stay out of the timing.
constexpr int kClothBenchSide = 32;

struct ClothBenchVertex
{
    KitVec3 position;
    KitVec3 normal;
    float uv[2];
};

struct ClothBenchGrid
{
    std::vector<KitVec3> points;
    std::vector<uint16_t> indices;
    std::vector<float> uvs;
    std::vector<KitVec3> positions, normals;
    std::vector<uint16_t> received;
    uint32_t vertexCount = 0, indexCount = 0;

    ClothBenchGrid()
    {
        // 31 gaps share 2 units, so neighbours lie about 0.065 apart and the sheet runs from x 0
        // to 2 and from y 3 down to 1.
        const float s = 2.0f / (kClothBenchSide - 1);
        for (int y = 0; y < kClothBenchSide; ++y)
            for (int x = 0; x < kClothBenchSide; ++x)
            {
                points.push_back({x * s, 3.0f - y * s, 0.0f});
                uvs.push_back(float(x) / (kClothBenchSide - 1));
                uvs.push_back(float(y) / (kClothBenchSide - 1));
            }
        for (int y = 0; y + 1 < kClothBenchSide; ++y)
            for (int x = 0; x + 1 < kClothBenchSide; ++x)
            {
                const auto i = static_cast<uint16_t>(y * kClothBenchSide + x);
                const auto right = static_cast<uint16_t>(i + 1), down = static_cast<uint16_t>(i + kClothBenchSide),
                           across = static_cast<uint16_t>(i + kClothBenchSide + 1);
                // Both triangles share the diagonal from right to down: cell 0 gives 0, 1, 32 and
                // 1, 33, 32. The highest index is 1023, well within 16 bits.
                indices.insert(indices.end(), {i, right, down, right, across, down});
            }
        positions = points;
        normals.assign(points.size(), KitVec3{0.0f, 0.0f, -1.0f});
        received.assign(indices.size(), 0);
    }

    // Writes by index without growing out, so out must already hold at least positions.size()
    // elements.
    void Upload(std::vector<ClothBenchVertex>& out) const
    {
        for (size_t i = 0; i < positions.size(); ++i)
        {
            ClothBenchVertex& v = out[i];
            std::memcpy(&v.position, &positions[i], sizeof(KitVec3));
            std::memcpy(&v.normal, &normals[i], sizeof(KitVec3));
            v.uv[0] = uvs[2 * i];
            v.uv[1] = uvs[2 * i + 1];
        }
    }
};

void BM_ClothStepAndUpload32x32(benchmark::State& state)
{
    ClothBenchGrid grid;
    PhysicsKitScene world;
    KitShapeDesc bar;
    bar.kind = KitShapeKind::Box;
    // Centred at x 1, y 3, the bar spans x -0.2 to 2.2 and y 2.98 to 3.02: it encloses the top
    // row, while the second row, near y 2.935, stays clear.
    bar.halfExtents = {1.2f, 0.02f, 0.02f};
    const KitShapeHandle top = world.CreateShape(bar, {1.0f, 3.0f, 0.0f}, {}, 1, 1);
    KitClothScene scene(&world);
    KitClothMeshDesc meshDesc;
    meshDesc.numVertices = static_cast<uint32_t>(grid.points.size());
    meshDesc.numTriangles = static_cast<uint32_t>(grid.indices.size() / 3);
    meshDesc.points = grid.points.data();
    meshDesc.triangles = grid.indices.data();
    std::vector<uint8_t> cooked;
    CookClothMesh(meshDesc, cooked);
    KitClothDesc desc;
    desc.mesh = KitClothMesh::Create(cooked.data(), cooked.size());
    // These pointers lead into the grid's vectors, which must not be resized while the cloth
    // exists. The grid is declared before the scene and so outlives it.
    desc.meshData.positions = grid.positions.data();
    desc.meshData.normals = grid.normals.data();
    desc.meshData.maxVertices = static_cast<uint32_t>(grid.positions.size());
    desc.meshData.numVertices = &grid.vertexCount;
    desc.meshData.indices = grid.received.data();
    desc.meshData.maxIndices = static_cast<uint32_t>(grid.received.size());
    desc.meshData.numIndices = &grid.indexCount;
    desc.flags = kKitClothGravity | kKitClothBending | kKitClothDamping;
    desc.bendingStiffness = 0.3f;
    desc.dampingCoefficient = 0.1f;
    desc.thickness = 0.03f;
    desc.externalAcceleration = {0.0f, 0.0f, 2.0f};
    KitCloth* cloth = scene.CreateCloth(desc);
    if (cloth == nullptr)
    {
        state.SkipWithError("cloth refused");
        return;
    }
    cloth->AttachToShape(world, top, 0);
    std::vector<ClothBenchVertex> upload(grid.positions.size());
    for (auto _ : state)
    {
        // The cloth is not reset between passes; each step carries on from the pose the last one
        // left.
        scene.Simulate(0.02f);
        grid.Upload(upload);
        benchmark::DoNotOptimize(upload.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClothStepAndUpload32x32);

void BM_ClothUploadOnly32x32(benchmark::State& state)
{
    ClothBenchGrid grid;
    std::vector<ClothBenchVertex> upload(grid.positions.size());
    for (auto _ : state)
    {
        grid.Upload(upload);
        benchmark::DoNotOptimize(upload.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClothUploadOnly32x32);
} // namespace
