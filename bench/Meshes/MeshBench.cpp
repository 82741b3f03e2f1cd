// Mesh records: reading a plain 20,000-vertex record against a memcpy of its bytes, and
// restoring the same mesh from its compressed form against reading it plain.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"

namespace
{
// Must stay equal to 200 * 100, the grid built below, and under 65,536, because the triangles use
// 16-bit indices.
const int kVertices = 20000;

// Three forms of one mesh: the plain record, the compressed record, and the compressed structure
// without a record around it. The benchmarks share them read-only.
struct Fixture
{
    MemoryStreamBytes plain;
    MemoryStreamBytes packed;
    CompressedMesh compressed;
};

// Works only after the classes are registered, which is why each benchmark calls GetFixture before
// this. The caller owns the object and ends it with DestroyObjectNoChecks.
Mesh* NewMesh()
{
    return dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
}

// Runs the mesh's own write path into a byte buffer. Finish has to come before the return, while
// the writer, the sink and the buffer are all still alive.
MemoryStreamBytes Write(Mesh& mesh)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    mesh.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Reads the whole record, from offset 0 to its size, over whatever the mesh already holds. The
// benchmarks reuse one mesh, so after the first iteration they time a refill and not a first fill.
void Read(Mesh& mesh, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    mesh.VirtualRead(transfer);
    transfer.GetReader().End();
}

// A 200 x 100 grid with normals, one uv set and colours, two triangles per cell.
const Fixture& GetFixture()
{
    // A static initializer, so the object system is started and the mesh built once, on the first
    // call. Class registration comes before InitializeClasses, and the first object is produced
    // after all of these steps.
    static Fixture fixture = [] {
        InitializeObjectSystem();
        RegisterMeshClass();
        RegisterAllClasses();
        InitializeClasses();
        CreateMessageRegistry();
        InitializeManagerClassIds();
        BuildMessageDispatchTables();
        Fixture f;
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> positions;
        for (int i = 0; i < kVertices; ++i)
            positions.push_back(Vector3f(static_cast<float>(i % 200), std::sin(i * 0.01f), static_cast<float>(i / 200)));
        mesh->SetVertices(positions.data(), positions.size());
        const uint32_t added =
            mesh->ResizeVerticesDefault(kVertices, kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTexCoord0 | kVertexMaskColor);
        // Fills the channels named by the mask that the resize returned. The loop below then
        // replaces normals and uvs, while colours keep their defaults.
        mesh->InitChannelsToDefault(0, kVertices, added);
        VertexData& vd = mesh->GetVertexData();
        for (int i = 0; i < kVertices; ++i)
        {
            vd.GetChannelIterator<Vector3f>(kVertexChannelNormal)[size_t(i)] = Vector3f(0.0f, 1.0f, 0.0f);
            vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0)[size_t(i)] = Vector2f((i % 200) / 200.0f, (i / 200) / 100.0f);
        }
        std::vector<uint16_t> indices;
        // Cells lie between vertices, so there are 99 rows of 199 cells, which gives 19,701 * 6 =
        // 118,206 indices.
        for (int y = 0; y + 1 < 100; ++y)
            for (int x = 0; x + 1 < 200; ++x)
            {
                // The cell's first corner. For the last cell, y = 98 and x = 198 give 19,798, and
                // a + 201 is 19,999, the last vertex.
                const uint16_t a = static_cast<uint16_t>(y * 200 + x);
                indices.insert(indices.end(), {a, uint16_t(a + 200), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 200),
                                               uint16_t(a + 201)});
            }
        mesh->SetSubMeshIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kTopologyTriangles, kIndices16Bit);
        mesh->RecalculateBounds();
        f.plain = Write(*mesh);
        // Set only after the plain record is written. The setting stays on the mesh, so the other
        // order would put it into both records.
        mesh->m_MeshCompression = 2;
        f.packed = Write(*mesh);
        // Uses the same level as the packed record, so BM_DecompressMesh and
        // BM_ReadCompressedMeshRecord differ by the reading of the record around the data.
        CompressMesh(f.compressed, *mesh, 2);
        return f;
    }();
    return fixture;
}

void BM_MemcpyMeshRecord(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    std::vector<uint8_t> copy(f.plain.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), f.plain.data(), f.plain.size());
        benchmark::DoNotOptimize(copy.data());
        // Forces the copied bytes to count as observed, so the memcpy cannot be dropped as a dead
        // store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.plain.size()));
}
BENCHMARK(BM_MemcpyMeshRecord);

void BM_ReadMeshRecord(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        Read(*mesh, f.plain);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    DestroyObjectNoChecks(mesh);
}
BENCHMARK(BM_ReadMeshRecord);

void BM_DecompressMesh(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        // Starts from the structure in memory, so no stream or transfer is part of this time.
        DecompressMesh(f.compressed, *mesh);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    DestroyObjectNoChecks(mesh);
}
BENCHMARK(BM_DecompressMesh);

void BM_ReadCompressedMeshRecord(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        Read(*mesh, f.packed);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    DestroyObjectNoChecks(mesh);
}
BENCHMARK(BM_ReadCompressedMeshRecord);
} // namespace
