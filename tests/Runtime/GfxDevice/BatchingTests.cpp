/*
 * Feeds small hand-made meshes to RecordingGfxDevice and compares the recorded indices, vertex
 * bytes and statistics with values worked out by hand. A static batch collects index ranges
 * between its begin and end calls and draws them from the vertex buffer given at the end. A
 * dynamic batch reserves room in the device's dynamicVBO at the start, copies transformed vertices
 * and shifted indices into it, and releases and draws the chunk at the end. The remaining tests
 * cover quad conversion, immediate shapes and CPU skinning, whose results may be read only after
 * EndSkinning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Meshes/SkinMeshInfo.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
// Takes the first `count` indices of the dynamic buffer. The count must not exceed what the buffer
// holds.
std::vector<uint16_t> Chunk(const RecordingGfxDevice& device, uint32_t count)
{
    return std::vector<uint16_t>(device.dynamicVBO.indices.begin(), device.dynamicVBO.indices.begin() + count);
}

// A mesh with positions only, one stream.
struct PositionMesh
{
    std::vector<float> positions;
    VertexBufferData data;
    explicit PositionMesh(int vertexCount)
    {
        // Vertex i lies at (i, 0, 0), so the x of a copied vertex tells which source vertex it
        // came from.
        for (int i = 0; i < vertexCount; ++i)
        {
            positions.push_back(static_cast<float>(i));
            positions.push_back(0.0f);
            positions.push_back(0.0f);
        }
        data.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kChannelFormatFloat, 3};
        data.streams[0] = VertexStreamInfo{kShaderChannelMaskVertex, 0, 12};
        data.vertexCount = vertexCount;
        // Taken after the loop, because push_back may move the vector's storage. The pointer leads
        // into this object's own vector, so the mesh must outlive every batch call that uses it.
        data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    }
};

ShaderChannelBindings PositionBindings()
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    return bindings;
}
}

TEST(StaticBatching, StripsJoinWithDegenerateIndices)
{
    RecordingGfxDevice device;
    RecordingVBO vbo;
    const uint16_t indices[] = {0, 1, 2, 3, 10, 11, 12, 13, 14};
    const IndexBufferData data{indices, 9};
    device.BeginStaticBatching(PositionBindings(), kPrimitiveTriangleStrip);
    device.StaticBatchMesh(0, 4, data, 0, 4);
    // The index start is given in bytes: 8 bytes skip the first strip's four 16-bit indices. The
    // indices refer to the mesh's vertices 10 to 14 and are kept as they are.
    device.StaticBatchMesh(10, 5, data, 8, 5);
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(0, 0, 5));
    device.EndStaticBatching(vbo, matrix, 4, 1);
    // The strips are joined by repeating the last index of the first (3) and the first index of
    // the second (10), which makes only triangles without area. The second strip then starts at
    // position 6, an even one, so its winding stays the same. Its odd length of 5 is filled up
    // with another 14, which would keep the next strip even too.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 3, 10, 10, 11, 12, 13, 14, 14};
    EXPECT_EQ(vbo.drawnIndices, expected);
    EXPECT_EQ(vbo.drawTopology, kPrimitiveTriangleStrip);
    EXPECT_EQ(vbo.drawFirstVertex, 0u);
    // The vertex range runs from 0 to 10 + 5 = 15 and spans the unused vertices 4 to 9, while the
    // vertex count adds up only 4 + 5 = 9.
    EXPECT_EQ(vbo.drawEndVertex, 15u);
    EXPECT_EQ(vbo.drawVertexCount, 9u);
    EXPECT_EQ(device.world[14], 5.0f);
    EXPECT_TRUE(device.mirrored);
    const GfxDeviceStats::BatchStats& stats = device.Stats().GetBatchStats();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedCalls, 2);
    // Counted from the joined strip, 12 indices less 2, so the triangles without area are
    // included.
    EXPECT_EQ(stats.batchedTriangles, 10);
    EXPECT_EQ(stats.batchedVertices, 9);
}

TEST(StaticBatching, PrimitiveCountsByTopology)
{
    const uint16_t indices[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const IndexBufferData data{indices, 12};
    // From 12 indices: 12 / 3 triangles, 12 / 4 quads counted as two triangles each, 12 / 2 lines,
    // 12 - 1 strip segments and 12 points.
    const int expected[][2] = {{kPrimitiveTriangles, 4}, {kPrimitiveQuads, 6}, {kPrimitiveLines, 6},
                               {kPrimitiveLineStrip, 11}, {kPrimitivePoints, 12}};
    for (const auto& row : expected)
    {
        // A new device for each topology, so that the statistics start from zero.
        RecordingGfxDevice device;
        RecordingVBO vbo;
        device.BeginStaticBatching(PositionBindings(), row[0]);
        device.StaticBatchMesh(0, 12, data, 0, 12);
        device.EndStaticBatching(vbo, Matrix4x4f(), 0, 1);
        EXPECT_EQ(device.Stats().GetBatchStats().batchedTriangles, row[1]) << row[0];
        EXPECT_EQ(vbo.drawnIndices.size(), 12u);
    }
}

TEST(StaticBatching, RefusesIndicesPastTheLimitOrTheMesh)
{
    RecordingGfxDevice device;
    RecordingVBO vbo;
    LogCapture log;
    // As many indices as one batch can take, so the first mesh alone fills it.
    std::vector<uint16_t> many(GetStaticBatchIndexLimit(), 1);
    const IndexBufferData data{many.data(), static_cast<int>(many.size())};
    device.BeginStaticBatching(PositionBindings(), kPrimitiveTriangles);
    device.StaticBatchMesh(0, 3, data, 0, GetStaticBatchIndexLimit());
    device.StaticBatchMesh(0, 3, data, 0, 3);                     // no room left
    device.StaticBatchMesh(0, 3, data, 2 * (many.size() - 1), 3); // past the mesh's indices
    device.EndStaticBatching(vbo, Matrix4x4f(), 0, 1);
    EXPECT_EQ(vbo.drawnIndices.size(), GetStaticBatchIndexLimit());
    // Each refused mesh logs one message and leaves no trace in the counts; what was accepted
    // before is still drawn.
    EXPECT_EQ(log.Count("Static batch"), 2);
    EXPECT_EQ(device.Stats().GetBatchStats().batchedCalls, 1);
}

TEST(DynamicBatching, QuadsBecomeTrianglesAndCountAsTriangles)
{
    RecordingGfxDevice device;
    PositionMesh mesh(8);
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const IndexBufferData data{quads, 8};
    device.BeginDynamicBatching(PositionBindings(), kShaderChannelMaskVertex, 8, 8, kPrimitiveQuads);
    EXPECT_EQ(device.dynamicVBO.lastKind, kDrawIndexedQuads);
    // Room is reserved for the converted indices: 8 quad indices are 2 quads, and each takes 6
    // triangle indices.
    EXPECT_EQ(device.dynamicVBO.lastMaxIndices, 12u);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 4, data, 0, 4);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 4, 4, data, 8, 4);
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.dynamicVBO.releasedIndices, 12u);
    EXPECT_EQ(device.dynamicVBO.releasedVertices, 8u);
    EXPECT_EQ(device.dynamicVBO.draws, 1);
    // A quad a, b, c, d becomes a, b, c and a, c, d. The second mesh starts at vertex 4 and four
    // vertices are already written, so its indices come out unchanged.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(Chunk(device, 12), expected);
    EXPECT_EQ(device.Stats().GetBatchStats().batchedTriangles, 4);
    EXPECT_EQ(device.Stats().GetBatchStats().batchedCalls, 2);
}

TEST(DynamicBatching, IndicesAreOffsetByTheVerticesWritten)
{
    RecordingGfxDevice device;
    PositionMesh mesh(16);
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2, 10, 11, 12};
    const IndexBufferData data{indices, 9};
    Matrix4x4f move;
    move.SetTranslate(Vector3f(0.0f, 2.0f, 0.0f));
    device.BeginDynamicBatching(PositionBindings(), kShaderChannelMaskVertex, 16, 16, kPrimitiveTriangles);
    device.DynamicBatchMesh(move, mesh.data, 0, 4, data, 0, 6);
    device.DynamicBatchMesh(move, mesh.data, 10, 3, data, 12, 3);
    device.EndDynamicBatching(0);
    // An index loses its mesh's first vertex and gains the number of vertices already written: 10
    // becomes 10 - 10 + 4 = 4.
    const std::vector<uint16_t> expected = {0, 1, 2, 1, 3, 2, 4, 5, 6};
    EXPECT_EQ(Chunk(device, 9), expected);
    // Vertices are written in world space: x kept, y moved; the world matrix is the identity.
    float vertex[3];
    // Vertex 4 of the chunk, at 12 bytes each, is the first of the second mesh and so source
    // vertex 10.
    std::memcpy(vertex, device.dynamicVBO.vertices.data() + 4 * 12, 12);
    EXPECT_EQ(vertex[0], 10.0f);
    EXPECT_EQ(vertex[1], 2.0f);
    // The move is already in the vertices; setting it as the world matrix as well would apply it
    // twice.
    EXPECT_EQ(device.world[13], 0.0f);
}

TEST(DynamicBatching, NormalsStayPerpendicularUnderNonUniformScale)
{
    // One vertex of a slope: position, then the slope's unit normal (1, 1, 0) / sqrt 2.
    const float h = std::sqrt(0.5f);
    std::vector<float> vertex = {1.0f, 1.0f, 0.0f, h, h, 0.0f};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelNormal] = VertexChannelInfo{0, 12, kChannelFormatFloat, 3};
    data.streams[0] = VertexStreamInfo{kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, 24};
    data.vertexCount = 1;
    data.buffer = reinterpret_cast<uint8_t*>(vertex.data());
    // One vertex is enough to look at, so all three corners use it.
    const uint16_t indices[] = {0, 0, 0};
    const IndexBufferData index{indices, 3};
    ShaderChannelBindings bindings = PositionBindings();
    bindings.Bind(kShaderChannelNormal, 2);

    RecordingGfxDevice device;
    Matrix4x4f stretch;
    stretch.SetScale(Vector3f(4.0f, 1.0f, 1.0f));
    device.BeginDynamicBatching(bindings, kShaderChannelMaskVertex | kShaderChannelMaskNormal, 1, 3,
                                kPrimitiveTriangles);
    device.DynamicBatchMesh(stretch, data, 0, 1, index, 0, 3);
    device.EndDynamicBatching(0);
    float out[6];
    std::memcpy(out, device.dynamicVBO.vertices.data(), 24);
    // The position takes the matrix as it is, 1 * 4. The normal needs the inverse transpose, which
    // divides x by 4; using the same matrix for both would tilt it the wrong way.
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    // Stretched along x, the slope flattens: its normal leans towards y, (1/4, 1, 0) made unit.
    const float length = std::sqrt(1.0f / 16.0f + 1.0f);
    EXPECT_NEAR(out[3], 0.25f / length, 1e-6f);
    EXPECT_NEAR(out[4], 1.0f / length, 1e-6f);
    EXPECT_NEAR(out[5], 0.0f, 1e-6f);
    // Perpendicular to the stretched surface's tangent (4, -1, 0), unit as it came in.
    EXPECT_NEAR(out[3] * 4.0f - out[4], 0.0f, 1e-6f);
    EXPECT_NEAR(out[3] * out[3] + out[4] * out[4], 1.0f, 1e-6f);
}

TEST(DynamicBatching, StripsJoinWithOffsets)
{
    RecordingGfxDevice device;
    PositionMesh mesh(16);
    const uint16_t strip[] = {0, 1, 2, 3, 8, 9, 10};
    const IndexBufferData data{strip, 7};
    device.BeginDynamicBatching(PositionBindings(), kShaderChannelMaskVertex, 16, 16, kPrimitiveTriangleStrip);
    EXPECT_EQ(device.dynamicVBO.lastKind, kDrawIndexedTriangleStrip);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 4, data, 0, 4);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 8, 3, data, 8, 3);
    device.EndDynamicBatching(0);
    // Index 8 of the second mesh becomes 8 - 8 + 4 = 4. The join repeats 3 and 4, and the strip of
    // three indices gets a second 6 to reach an even length.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 3, 4, 4, 5, 6, 6};
    EXPECT_EQ(Chunk(device, 10), expected);
}

TEST(DynamicBatching, RefusedChunkFailsTheBatch)
{
    RecordingGfxDevice device;
    // The chunk is asked for when the batch begins. After a refusal the mesh, vertex and end calls
    // do nothing: no second request, no release, no draw, no statistics and no world matrix.
    device.dynamicVBO.refuse = true;
    PositionMesh mesh(4);
    const uint16_t indices[] = {0, 1, 2};
    const IndexBufferData data{indices, 3};
    const float sprite[20] = {};
    device.BeginDynamicBatching(PositionBindings(), kShaderChannelMaskVertex, 4, 3, kPrimitiveTriangles);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 3, data, 0, 3);
    device.DynamicBatchVertices(Matrix4x4f(), sprite, 1, indices, 1, 0);
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 1);
    EXPECT_EQ(device.dynamicVBO.releases, 0);
    EXPECT_EQ(device.dynamicVBO.draws, 0);
    EXPECT_EQ(device.Stats().GetBatchStats().batches, 0);
    EXPECT_EQ(device.CountCalls("SetWorldMatrix"), 0);
}

TEST(DynamicBatching, MeshesPastTheReservedRoomAreSkipped)
{
    RecordingGfxDevice device;
    LogCapture log;
    PositionMesh mesh(8);
    const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    const IndexBufferData data{indices, 6};
    device.BeginDynamicBatching(PositionBindings(), kShaderChannelMaskVertex, 4, 3, kPrimitiveTriangles);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 3, data, 0, 3);
    // Room was reserved for 4 vertices and 3 indices and the first mesh used 3 of each, so this
    // one doesn't fit. The next asks for vertices 6 to 8 of a mesh that ends at 7.
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 3, 3, data, 6, 3);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 6, 3, data, 0, 3); // past the mesh's vertices
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.dynamicVBO.releasedIndices, 3u);
    EXPECT_EQ(log.Count("Dynamic batch"), 2);
}

TEST(DynamicBatching, SpriteVertices)
{
    RecordingGfxDevice device;
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    // Each source vertex is x, y, z, u, v. The colour is not part of it; it is passed once per
    // call and written to each vertex of that call.
    const float sprite[2][5] = {{1, 2, 3, 0.25f, 0.5f}, {4, 5, 6, 0.75f, 1.0f}};
    const uint16_t indices[] = {0, 1, 0};
    device.BeginDynamicBatching(PositionBindings(), mask, 8, 8, kPrimitiveTriangles);
    device.DynamicBatchVertices(Matrix4x4f(), sprite, 2, indices, 3, 0xAABBCCDD);
    device.DynamicBatchVertices(Matrix4x4f(), sprite, 2, indices, 3, 0x11223344);
    device.EndDynamicBatching(0);
    // The second call's indices are raised by the 2 vertices of the first.
    const std::vector<uint16_t> expected = {0, 1, 0, 2, 3, 2};
    EXPECT_EQ(Chunk(device, 6), expected);
    // Layout: position, colour, coordinates: 24 bytes.
    const uint8_t* third = device.dynamicVBO.vertices.data() + 2 * 24;
    float position[3];
    uint32_t colour;
    float uv[2];
    std::memcpy(position, third, 12);
    std::memcpy(&colour, third + 12, 4);
    std::memcpy(uv, third + 16, 8);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(colour, 0x11223344u);
    EXPECT_EQ(uv[1], 0.5f);
}

TEST(DynamicBatching, TransformAndAppendAddsTheBaseVertex)
{
    const float sprite[5] = {1, 1, 1, 0, 0};
    const uint16_t indices[] = {0, 0, 0};
    std::vector<uint8_t> vertices(64);
    uint16_t out[3];
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    TransformAndAppendBatchVertices(vertices.data(), out, kShaderChannelMaskVertex | kShaderChannelMaskNormal |
                                                              kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
                                                              kShaderChannelMaskTangent,
                                    scale, sprite, 1, indices, 3, 7, 40);
    // Source index 0 plus the base vertex 40, the last argument.
    EXPECT_EQ(out[2], 40);
    float position[3];
    std::memcpy(position, vertices.data(), 12);
    EXPECT_EQ(position[0], 2.0f);
}

TEST(QuadIndices, ConversionStopsAtTheDestinationSize)
{
    const uint16_t quads[20] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t out[16] = {};
    // The destination size is in bytes. A quad becomes 6 indices of 2 bytes, so 30 bytes hold two
    // quads (24 bytes) but not a third (36), and the other three are left out. The result points
    // just past the last index written.
    uint16_t* end = QuadIndicesToTriangles(out, 30, quads, 5);
    EXPECT_EQ(end - out, 12);
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
    EXPECT_EQ(QuadIndicesToTriangles(out, 100, quads, 0), out);
}

TEST(ImmediateShapes, SphereIsADodecahedronAroundTheCentre)
{
    RecordingGfxDevice device;
    device.ImmediateShape(1, 0.0f, 0.0f, 0.0f, 1.0f);
    // Twelve pentagons, each cut into 3 triangles of 3 vertices, give 12 * 3 * 3 = 108.
    ASSERT_EQ(device.immediateVertices.size(), 108u);
    EXPECT_EQ(device.immediateBegins, std::vector<int>{kPrimitiveTriangles});
    EXPECT_EQ(device.immediateNormals, 1);
    // All corners lie at one distance from the centre, slightly more than the size of 1 that was
    // passed.
    for (const RecordingGfxDevice::Vertex& v : device.immediateVertices)
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.258408f, 2e-3f);
    EXPECT_EQ(device.CountCalls("ImmediateEnd"), 1);
}

TEST(ImmediateShapes, CubeAndUnknownShapes)
{
    RecordingGfxDevice device;
    device.ImmediateShape(0, 1.0f, 2.0f, 3.0f, 0.5f);
    // Six faces with four corners each. The size is half an edge: the first corner is the centre
    // (1, 2, 3) moved by (+0.5, -0.5, -0.5).
    ASSERT_EQ(device.immediateVertices.size(), 24u);
    EXPECT_EQ(device.immediateBegins, std::vector<int>{kPrimitiveQuads});
    EXPECT_EQ(device.immediateVertices[0].x, 1.5f);
    EXPECT_EQ(device.immediateVertices[0].y, 1.5f);
    EXPECT_EQ(device.immediateVertices[0].z, 2.5f);
    LogCapture log;
    device.ImmediateShape(2, 0, 0, 0, 1);
    EXPECT_EQ(log.Count("Unknown ImmediateShape"), 1);
    // The unknown shape adds no vertices; the 24 are still the cube's.
    EXPECT_EQ(device.immediateVertices.size(), 24u);
}

TEST(CpuSkinning, SkinsIntoMappedBuffersAndUnmapsAtTheEnd)
{
    CreateJobScheduler(4);
    RecordingGfxDevice device;
    RecordingVBO mappedVBO;
    RecordingVBO refusing;
    refusing.refuseMap = true;
    const float positions[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // One bone index per vertex: only vertex 1 follows bone 1, whose pose moves x by 10.
    const uint32_t bones[3] = {0, 1, 0};
    Matrix4x4f pose[2];
    pose[1].SetTranslate(Vector3f(10, 0, 0));
    float ownOutput[9] = {};

    SkinMeshInfo skin;
    // The mesh data and the pose are only pointed to, so the arrays must stay alive until
    // EndSkinning has returned.
    skin.inVertices = positions;
    skin.inStride = 12;
    skin.vertexCount = 3;
    skin.influences = bones;
    skin.bonesPerVertex = 1;
    skin.cachedPose = pose;
    skin.boneCount = 2;
    skin.outStride = 12;

    device.BeginSkinning(3);
    // Each call gets its own copy of the description, since the output pointer and the temporary
    // memory differ between them.
    SkinMeshInfo toBuffer = skin;
    toBuffer.AllocateTempMemory(64);
    EXPECT_TRUE(device.SkinMesh(toBuffer, &mappedVBO));
    SkinMeshInfo toSelf = skin;
    toSelf.outVertices = ownOutput;
    EXPECT_TRUE(device.SkinMesh(toSelf, nullptr));
    SkinMeshInfo refused = skin;
    refused.AllocateTempMemory(64);
    // When the buffer can't be mapped the call fails at once, gives up the temporary memory and
    // leaves no unmap for later.
    EXPECT_FALSE(device.SkinMesh(refused, &refusing));
    EXPECT_EQ(refused.tempMemory, nullptr);
    // Ends the skinning begun above. Neither output is read before this point, and the mapped
    // buffer has been unmapped once by then.
    device.EndSkinning();

    EXPECT_EQ(mappedVBO.maps, 1);
    EXPECT_EQ(mappedVBO.unmaps, 1);
    EXPECT_EQ(refusing.unmaps, 0);
    float skinned[3];
    // Bytes 12 to 23 are vertex 1: (0, 1, 0) moved by its bone to (10, 1, 0).
    std::memcpy(skinned, mappedVBO.mapped.data() + 12, 12);
    EXPECT_EQ(skinned[0], 10.0f);
    EXPECT_EQ(skinned[1], 1.0f);
    EXPECT_EQ(ownOutput[3], 10.0f);
    DestroyJobScheduler();
}
