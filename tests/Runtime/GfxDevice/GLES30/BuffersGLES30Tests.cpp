/*
 * Checks the GLES3 buffer layer from the bottom up: pooled data buffers, uniform block buffers,
 * mesh VBOs, the dynamic chunk VBO and the vertex attribute records beneath them. The tests look
 * at results from outside, by asking GL for its bindings, counting GL calls, and reading
 * statistics, log lines and allocation records. Frames are simulated by calling EndFrame on a
 * local pool, which drives reuse and eviction without real presentation. Tests share the one
 * device and its GL context, so several end by purging pools, disabling arrays or restoring a
 * replaced entry point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/UniformBufferSetGLES.h"
#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"
#include "Runtime/Memory/MemoryManager.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

namespace buffers_gles30_tests
{
// Ages the pool without drawing anything; release delays and eviction are measured in these calls.
void EndFrames(DataBufferPoolGLES30& pool, int count)
{
    for (int i = 0; i < count; ++i)
        pool.EndFrame();
}

TEST(DataBufferPoolGLES30, ReleasedBuffersWaitTwoFrames)
{
    REQUIRE_GLES3_DEVICE();
    DataBufferPoolGLES30 pool;
    DataBufferGLES30* buffer = pool.Acquire(256, kDataBufferStaticVertex);
    // Marking the buffer as used is what makes Release hold it in flight instead of offering it
    // for reuse at once.
    buffer->MarkUsed();
    pool.Release(buffer);
    EXPECT_EQ(pool.GetInFlightCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(kDataBufferStaticVertex), 0u);
    // One frame is not enough: the buffer is still counted in flight here and moves to the free
    // list only at the second EndFrame.
    pool.EndFrame();
    EXPECT_EQ(pool.GetInFlightCount(), 1u);
    pool.EndFrame();
    EXPECT_EQ(pool.GetInFlightCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(kDataBufferStaticVertex), 1u);
    pool.Purge();
}

TEST(DataBufferPoolGLES30, ReuseBySizeAndBinding)
{
    REQUIRE_GLES3_DEVICE();
    struct Case
    {
        uint32_t freeSize;
        int binding;
        bool reused;
    };
    // The request is for 1000 bytes of dynamic vertex data. Free buffers of 1000 and 1999 bytes
    // are taken; 999 is too small, 2000 is already twice the request, and a static index buffer is
    // refused whatever its size.
    const Case cases[] = {{1999, kDataBufferDynamicVertex, true},
                          {1000, kDataBufferDynamicVertex, true},
                          {2000, kDataBufferDynamicVertex, false},
                          {999, kDataBufferDynamicVertex, false},
                          {1500, kDataBufferStaticIndex, false}};
    for (const Case& c : cases)
    {
        DataBufferPoolGLES30 pool;
        // With three frames already ended, a buffer that was never marked as used is free straight
        // after Release, which the ASSERT below relies on.
        EndFrames(pool, 3);
        DataBufferGLES30* freeBuffer = pool.Acquire(c.freeSize, c.binding);
        // Gives the free buffer real storage, so that HasStorage later tells a reused buffer from
        // a newly made one.
        freeBuffer->Allocate(c.freeSize);
        pool.Release(freeBuffer);
        ASSERT_TRUE(pool.IsFree(freeBuffer));
        DataBufferGLES30* got = pool.Acquire(1000, kDataBufferDynamicVertex);
        EXPECT_EQ(got == freeBuffer, c.reused) << c.freeSize;
        if (c.reused)
        {
            EXPECT_TRUE(got->HasStorage());
            EXPECT_EQ(got->GetSize(), c.freeSize);
        }
        else
        {
            EXPECT_FALSE(got->HasStorage());
        }
        pool.Release(got);
        pool.Purge();
    }
}

// Both buffers are released in the same frame, so any difference in when they disappear comes from
// their size: 600000 bytes against 100.
TEST(DataBufferPoolGLES30, EvictionAgesBySize)
{
    REQUIRE_GLES3_DEVICE();
    DataBufferPoolGLES30 pool;
    DataBufferGLES30* big = pool.Acquire(600000, kDataBufferStaticVertex);
    DataBufferGLES30* small = pool.Acquire(100, kDataBufferStaticIndex);
    big->MarkUsed();
    small->MarkUsed();
    pool.Release(big);
    pool.Release(small);
    // Frames 1..9: both wait (in flight, then free); the 10th frame evicts the big one.
    EndFrames(pool, 9);
    EXPECT_TRUE(pool.IsFree(big));
    pool.EndFrame();
    EXPECT_FALSE(pool.IsFree(big));
    EXPECT_TRUE(pool.IsFree(small));
    // 10 + 40 = 50 frames have ended by now, and the small buffer is still kept.
    EndFrames(pool, 40);
    EXPECT_TRUE(pool.IsFree(small));
    // 59 frames of age at the eviction of frame 60.
    EndFrames(pool, 10);
    EXPECT_FALSE(pool.IsFree(small));
    pool.Purge();
}

TEST(DataBufferGLES30, UploadsAndTheInvalidBinding)
{
    REQUIRE_GLES3_DEVICE();
    DataBufferPoolGLES30 pool;
    DataBufferGLES30* buffer = pool.Acquire(64, kDataBufferStaticUniform);
    const uint8_t bytes[64] = {1, 2, 3};
    // Counting starts after Acquire, so only the calls of the upload itself are included.
    gles3_test::CallCounter calls;
    buffer->UploadRange(0, 64, bytes);
    // Bind, one glBufferData, unbind.
    EXPECT_EQ(calls.Calls(), 3u);
    EXPECT_TRUE(buffer->HasStorage());
    EXPECT_EQ(buffer->GetTarget(), static_cast<GLenum>(GL_UNIFORM_BUFFER));
    pool.Release(buffer);

    gles3_test::LogLines log;
    // 7 is not a valid binding. Acquire still returns a usable buffer, with a copy-write target
    // and dynamic usage as fallbacks, and the upload below goes through it.
    DataBufferGLES30* invalid = pool.Acquire(16, 7);
    // Console lines, not reported errors.
    EXPECT_EQ(log.ConsoleCount("ERROR: Invalid DataBufferGLES30 binding: 7"), 1);
    EXPECT_EQ(log.ConsoleCount("ERROR: Invalid DataBufferGLES30 usage: 7"), 1);
    EXPECT_EQ(log.Count("Invalid DataBufferGLES30"), 0);
    EXPECT_EQ(invalid->GetTarget(), static_cast<GLenum>(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(invalid->GetUsage(), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    invalid->Upload(16, bytes);
    pool.Release(invalid);
    pool.Purge();
}

// Buffer storage is entered in the allocation records under a key made from the GL name with the
// two top bits of 32 set: name 5 gives 0xC0000005. The key exists only while the buffer has
// storage.
TEST(DataBufferGLES30, StorageIsRecordedUnderTheMarkedName)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::LogLines log;
    DataBufferPoolGLES30 pool;
    DataBufferGLES30* buffer = pool.Acquire(64, kDataBufferDynamicVertex);
    const void* key = BufferNameMemoryKey(buffer->GetName());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(key), buffer->GetName() | 0xC0000000u);
    EXPECT_FALSE(IsAllocationSiteRegistered(key));
    buffer->Allocate(64);
    EXPECT_EQ(GetAllocationSiteSize(key), 64u);
    // Uploading with a null pointer still resizes the storage. The record must be replaced, not
    // added a second time, or the "already registered" line would appear in the log.
    buffer->Upload(256, nullptr);
    EXPECT_EQ(GetAllocationSiteSize(key), 256u);
    EXPECT_EQ(log.Count("already registered"), 0);
    pool.Release(buffer);
    // No frame has ended since the release; Purge deletes the buffer and its record without
    // waiting.
    pool.Purge();
    EXPECT_FALSE(IsAllocationSiteRegistered(key));

    UniformBufferSetGLES set;
    // A uniform block has its storage recorded as soon as it is added, before any upload.
    set.Add(3, 48);
    const void* blockKey = BufferNameMemoryKey(set.GetBuffer(0));
    EXPECT_EQ(GetAllocationSiteSize(blockKey), 48u);
    set.Clear();
    EXPECT_FALSE(IsAllocationSiteRegistered(blockKey));
}

// Filled by RecordBindBufferBase. It is global because a plain function pointer in the entry-point
// table cannot carry state of its own.
std::vector<std::pair<GLuint, GLuint>> g_BaseBindings;

void GL_APIENTRY RecordBindBufferBase(GLenum target, GLuint index, GLuint buffer)
{
    if (target == GL_UNIFORM_BUFFER)
        g_BaseBindings.emplace_back(index, buffer);
    // The real call is still made, so GL state stays the same as without the recorder.
    glBindBufferBase(target, index, buffer);
}

// Binding points are set through the entry-point table, in record order, only for records that have one.
TEST(UniformBufferSetGLES, BindsThroughTheEntryPointTable)
{
    REQUIRE_GLES3_DEVICE();
    GLESEntryPointTable& table = GetGLESEntryPoints();
    // The table is shared by the whole program, so the original pointer must go back before the
    // test ends, or later tests would keep recording here.
    void* const saved = table.bindBufferBase;
    table.bindBufferBase = reinterpret_cast<void*>(&RecordBindBufferBase);
    g_BaseBindings.clear();
    UniformBufferSetGLES set;
    set.Add(1, 16);
    set.Add(2, 32);
    set.Add(3, 48);
    // The third argument of Find gives the record its binding point. The records are looked up in
    // reverse, yet the expected list starts with record 0 at point 2 and then record 2 at point 5;
    // record 1 was never given a point and is skipped.
    set.Find(3, 48, 5);
    set.Find(1, 16, 2);
    set.UploadAndBind();
    const std::vector<std::pair<GLuint, GLuint>> expected = {{2, set.GetBuffer(0)}, {5, set.GetBuffer(2)}};
    EXPECT_EQ(g_BaseBindings, expected);
    // Forgets the binding points but keeps the records, so the next pass has nothing to bind.
    set.ResetBindings();
    g_BaseBindings.clear();
    set.UploadAndBind();
    EXPECT_TRUE(g_BaseBindings.empty());
    table.bindBufferBase = saved;
    set.Clear();
}

// A record is identified by its first number and its size together. Adding (7, 64) twice gives one
// record, (7, 128) adds a second, and looking up (7, 32) finds none and returns -1.
TEST(UniformBufferSetGLES, OneBufferPerBlockAndOnlyChangedUploads)
{
    REQUIRE_GLES3_DEVICE();
    UniformBufferSetGLES set;
    set.Add(7, 64);
    set.Add(7, 64);
    EXPECT_EQ(set.GetCount(), 1u);
    set.Add(7, 128);
    EXPECT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(set.Find(7, 32, -1), -1);
    const int index = set.Find(7, 64, 3);
    ASSERT_EQ(index, 0);
    set.UploadAndBind();
    EXPECT_FALSE(set.IsDirty(index));
    GLint boundFirst = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &boundFirst);
    EXPECT_EQ(boundFirst, static_cast<GLint>(set.GetBuffer(index)));

    // Identical bytes leave the buffer clean: the next pass binds it but sends nothing.
    const float zero = 0.0f;
    // The block still holds zero at offset 16, so writing a zero there changes no byte and must
    // not mark it dirty.
    set.SetBytes(index, 16, &zero, 4);
    EXPECT_FALSE(set.IsDirty(index));
    // Clears the binding point behind the set's back, so that the query below can only succeed if
    // the pass binds the buffer again.
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, 0);
    gles3_test::CallCounter calls;
    set.UploadAndBind();
    // The single call is the binding; a clean record sends no data.
    EXPECT_EQ(calls.Calls(), 1u);
    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(set.GetBuffer(index)));

    const float one = 1.0f;
    set.SetBytes(index, 16, &one, 4);
    EXPECT_TRUE(set.IsDirty(index));
    gles3_test::CallCounter upload;
    set.UploadAndBind();
    // A changed block costs two calls more than a clean one.
    EXPECT_EQ(upload.Calls(), 3u);

    set.ResetBindings();
    gles3_test::CallCounter none;
    set.UploadAndBind();
    // A record without a binding point causes no GL call at all.
    EXPECT_EQ(none.Calls(), 0u);
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0u);
}

// 16 bytes with no padding: three floats, then the colour at offset 12. The stream layout below
// and the offset and stride checks in the tests depend on this.
struct QuadVertex
{
    float position[3];
    uint32_t color;
};

// Builds side-by-side strips 0.5 wide and of full height, starting at x = -1; two quads cover x
// from -1 to 0. New corners are appended to the caller's vector, and the returned data points into
// it, so the vector must stay alive and must not grow while that data is in use.
VertexBufferData QuadMesh(std::vector<QuadVertex>& vertices, int quads)
{
    for (int q = 0; q < quads; ++q)
    {
        const float x0 = -1.0f + q * 0.5f, x1 = x0 + 0.5f;
        // On a little-endian machine the colour is stored as the bytes FF 00 00 FF, which is
        // opaque red in RGBA order.
        const QuadVertex corners[4] = {{{x0, -1.0f, 0.0f}, 0xFF0000FFu},
                                       {{x1, -1.0f, 0.0f}, 0xFF0000FFu},
                                       {{x1, 1.0f, 0.0f}, 0xFF0000FFu},
                                       {{x0, 1.0f, 0.0f}, 0xFF0000FFu}};
        vertices.insert(vertices.end(), corners, corners + 4);
    }
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    data.streams[0].channelMask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    data.streams[0].stride = sizeof(QuadVertex);
    data.vertexCount = static_cast<int>(vertices.size());
    data.buffer = reinterpret_cast<uint8_t*>(vertices.data());
    return data;
}

TEST(GLES3VBO, AnswersQuadsStatisticsAndRotation)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    VBO* vbo = device->CreateVBO();
    EXPECT_FALSE(vbo->VertexBufferNeedsRefill());
    EXPECT_FALSE(vbo->IndexBufferNeedsRefill());
    EXPECT_FALSE(vbo->KeepsVerticesInClientMemory());
    EXPECT_TRUE(vbo->KeepsIndicesInClientMemory());
    std::vector<QuadVertex> vertices;
    const VertexBufferData data = QuadMesh(vertices, 2);
    vbo->UpdateVertexData(data);
    const uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 8;
    vbo->UpdateIndexData(indexData);
    // 8 vertices of 16 bytes plus 8 indices of 2 bytes: 128 + 16 = 144.
    EXPECT_EQ(vbo->BufferObjectBytes(), static_cast<int>(8 * sizeof(QuadVertex) + 16));

    const ShaderChannelBindings bindings = gles3_test::BindingsFor(data.streams[0].channelMask);
    GfxDeviceStats& stats = device->GetCurrentStats();
    // Copied by value, because the statistics go on accumulating; each check uses the difference
    // from this snapshot.
    const GfxDeviceStats::DrawStats before = stats.GetDrawStats();
    vbo->DrawVBO(bindings, 0, 8, kPrimitiveQuads, 0, 8);
    EXPECT_EQ(stats.GetDrawStats().calls - before.calls, 1);
    // 8 indices make 2 quads, and each quad is counted as 2 triangles.
    EXPECT_EQ(stats.GetDrawStats().primitives - before.primitives, 4);
    EXPECT_EQ(gles3_test::Pixel(16, 32)[0], 255);
    // Lines through DrawVBO count index count / 2.
    const GfxDeviceStats::DrawStats beforeLines = stats.GetDrawStats();
    vbo->DrawVBO(bindings, 0, 8, kPrimitiveLines, 0, 8);
    EXPECT_EQ(stats.GetDrawStats().primitives - beforeLines.primitives, 4);

    // A mapped stream whose buffer is in flight moves on: 0, 1, 2, 0.
    GLES3VBO* gles3 = static_cast<GLES3VBO*>(vbo);
    int seen[4];
    for (int i = 0; i < 4; ++i)
    {
        // Marking the current buffer as used puts it in flight, so mapping has to move to the next
        // of the three instead of overwriting data the GPU may still read. Starting from buffer 0,
        // four rounds give 1, 2, 0, 1.
        gles3->GetStreamBuffer(0, gles3->GetCurrentBufferIndex(0))->MarkUsed();
        VertexStreamMapping mapping;
        ASSERT_TRUE(vbo->MapVertexStream(mapping, 0));
        ASSERT_NE(mapping.pointer, nullptr);
        std::memcpy(mapping.pointer, vertices.data(), vertices.size() * sizeof(QuadVertex));
        vbo->UnmapVertexStream(0);
        seen[i] = gles3->GetCurrentBufferIndex(0);
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(seen[3], 1);
    device->DeleteVBO(vbo);
}

// A VBO keeps its draw's attribute inputs from one draw to the next: new vertex data, other
// bindings and a stream that moved to another buffer must each be pointed at afresh.
TEST(GLES3VBO, DrawsFollowNewLayoutsBindingsAndStreamBuffers)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    VBO* vbo = device->CreateVBO();
    GLES3VBO* gles3 = static_cast<GLES3VBO*>(vbo);
    std::vector<QuadVertex> vertices;
    const VertexBufferData colored = QuadMesh(vertices, 2);
    vbo->UpdateVertexData(colored);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    vbo->UpdateIndexData(indexData);
    // Asks GL itself, not the engine's own attribute records, so a wrongly skipped pointer call
    // shows up here.
    const auto attribute = [](GLuint location, GLenum what) {
        GLint value = -1;
        glGetVertexAttribiv(location, what, &value);
        return value;
    };
    // Looks the buffer up on each call, because the current index changes when the stream moves
    // on.
    const auto streamName = [gles3] {
        return static_cast<GLint>(gles3->GetStreamBuffer(0, gles3->GetCurrentBufferIndex(0))->GetName());
    };
    const ShaderChannelBindings withColor = gles3_test::BindingsFor(kShaderChannelMaskVertex | kShaderChannelMaskColor);
    const ShaderChannelBindings positionOnly = gles3_test::BindingsFor(kShaderChannelMaskVertex);

    struct Step
    {
        const char* what;
        int change; // 0 none, 1 position-only vertex data, 2 stream moved to its next buffer
        const ShaderChannelBindings* bindings;
        uint32_t enabled;
        GLint stride;
    };
    // The order matters, as each step starts from the state the previous draw left. The last two
    // build on each other: positions are uploaded tightly packed with a stride of 12, then the
    // same layout is kept while only the buffer changes.
    const Step steps[] = {
        {"position and colour", 0, &withColor, 3u, static_cast<GLint>(sizeof(QuadVertex))},
        {"the same draw again", 0, &withColor, 3u, static_cast<GLint>(sizeof(QuadVertex))},
        {"bindings without colour", 0, &positionOnly, 1u, static_cast<GLint>(sizeof(QuadVertex))},
        {"colour bound again", 0, &withColor, 3u, static_cast<GLint>(sizeof(QuadVertex))},
        {"new data of positions only", 1, &positionOnly, 1u, 12},
        {"the stream in its next buffer", 2, &positionOnly, 1u, 12},
    };
    // Lives outside the loop because the step that moves the stream copies the positions filled in
    // by the step before it.
    std::vector<float> positions;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.change == 1)
        {
            for (const QuadVertex& v : vertices)
                positions.insert(positions.end(), v.position, v.position + 3);
            VertexBufferData data;
            data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
            data.streams[0].channelMask = kShaderChannelMaskVertex;
            data.streams[0].stride = 12;
            data.vertexCount = static_cast<int>(vertices.size());
            data.buffer = reinterpret_cast<uint8_t*>(positions.data());
            vbo->UpdateVertexData(data);
        }
        else if (step.change == 2)
        {
            const GLint before = streamName();
            gles3->GetStreamBuffer(0, gles3->GetCurrentBufferIndex(0))->MarkUsed();
            VertexStreamMapping mapping;
            ASSERT_TRUE(vbo->MapVertexStream(mapping, 0));
            ASSERT_NE(mapping.pointer, nullptr);
            std::memcpy(mapping.pointer, positions.data(), positions.size() * sizeof(float));
            vbo->UnmapVertexStream(0);
            // If the stream had stayed in the same buffer, the step would pass without testing
            // anything.
            ASSERT_NE(streamName(), before);
        }
        vbo->DrawVBO(*step.bindings, 0, 6, kPrimitiveTriangles, 0, 8);
        // Bit 0 stands for location 0 (position) and bit 1 for location 1 (colour), so 3 means
        // both arrays are enabled and 1 means position only.
        EXPECT_EQ(GetEnabledAttributeMaskGLES30(), step.enabled);
        EXPECT_EQ(attribute(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE), step.stride);
        EXPECT_EQ(attribute(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), streamName());
        EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), step.enabled & 2u ? GL_TRUE : GL_FALSE);
        if (step.enabled & 2u)
        {
            void* offset = nullptr;
            glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
            // With a buffer bound, GL returns the pointer as a byte offset; colour follows the
            // three position floats, 3 * 4 = 12.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), 12u);
        }
    }
    device->DeleteVBO(vbo);
}

// A mesh leaves its index buffer bound for the next mesh; a plug-in event and a chunk drawn from
// indices in CPU memory after it bind none, so that its pointer is not taken for an offset into the mesh's.
TEST(GLES3VBO, MeshIndicesStayBoundUntilAChunkFromCpuIndices)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    VBO* vbo = device->CreateVBO();
    GLES3VBO* gles3 = static_cast<GLES3VBO*>(vbo);
    std::vector<QuadVertex> vertices;
    vbo->UpdateVertexData(QuadMesh(vertices, 2));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    vbo->UpdateIndexData(indexData);
    const ShaderChannelBindings bindings = gles3_test::BindingsFor(kShaderChannelMaskVertex | kShaderChannelMaskColor);
    const auto boundIndices = [] { return gles3_test::IntegerState(GL_ELEMENT_ARRAY_BUFFER_BINDING); };
    vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 8);
    ASSERT_NE(gles3->GetIndexBuffer(), nullptr);
    EXPECT_EQ(boundIndices(), static_cast<GLint>(gles3->GetIndexBuffer()->GetName()));
    // Native code handed the context finds no index buffer bound.
    device->PrepareForPluginEvent();
    EXPECT_EQ(boundIndices(), 0);
    device->RecoverFromPluginEvent();
    // Drawing again puts the mesh's index buffer back, so the chunk below starts with it bound and
    // has to unbind it.
    vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 8);
    EXPECT_EQ(boundIndices(), static_cast<GLint>(gles3->GetIndexBuffer()->GetName()));

    DynamicGLES3VBO& dynamic = device->GetDynamicGLES3VBO();
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, kDrawIndexedTriangles, &chunkVertices, &chunkIndices));
    std::memset(chunkVertices, 0, 4 * 16);
    std::memcpy(chunkIndices, indices, sizeof(indices));
    dynamic.ReleaseChunk(4, 6);
    // The rest of the test only has meaning when the chunk's indices are in CPU memory.
    ASSERT_FALSE(dynamic.ChunkIndicesInBuffer());
    dynamic.DrawChunk(gles3_test::BindingsFor(mask));
    EXPECT_EQ(boundIndices(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DeleteVBO(vbo);
}

// A mesh drawn again finds its index buffer and arrays as it left them and sets neither
// again. Whatever may have changed them makes the next draw set them: forgotten records (a
// frame's start), an upload of other indices (which leaves none bound) and the deletion of
// buffers, whose names new ones may get back.
TEST(GLES3VBO, ADrawRepeatedSetsNoIndicesOrArraysUntilSomethingMayHaveChangedThem)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    std::vector<QuadVertex> vertices;
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    // Each mesh appends 8 more vertices to the shared vector; the indices name only the first
    // quad, so they stay valid for any of them.
    const auto makeMesh = [&] {
        VBO* vbo = device->CreateVBO();
        vbo->UpdateVertexData(QuadMesh(vertices, 2));
        vbo->UpdateIndexData(indexData);
        return vbo;
    };
    const ShaderChannelBindings bindings = gles3_test::BindingsFor(kShaderChannelMaskVertex | kShaderChannelMaskColor);
    const auto boundIndices = [] { return gles3_test::IntegerState(GL_ELEMENT_ARRAY_BUFFER_BINDING); };
    // Returns the number of GL calls of one draw, which lets the test compare draws without fixing
    // their absolute cost.
    const auto draw = [&](VBO* vbo) {
        gles3_test::CallCounter calls;
        vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 8);
        return calls.Calls();
    };
    VBO* vbo = makeMesh();
    const GLint name = static_cast<GLint>(static_cast<GLES3VBO*>(vbo)->GetIndexBuffer()->GetName());
    draw(vbo);
    // The first draw sets everything up; this second one is the baseline with nothing left to set.
    const uint64_t again = draw(vbo);
    EXPECT_EQ(boundIndices(), name);
    // Forgotten records: the array buffer, the two pointers and the indices are set again.
    ForgetVertexAttributeRecordsGLES();
    EXPECT_EQ(draw(vbo), again + 4);
    EXPECT_EQ(boundIndices(), name);

    DataBufferPoolGLES30 pool;
    DataBufferGLES30* other = pool.Acquire(12, kDataBufferStaticIndex);
    other->Upload(12, indices);
    EXPECT_EQ(boundIndices(), 0);
    // The upload disturbed only the index binding, so one extra call restores it and the arrays
    // are left alone.
    EXPECT_EQ(draw(vbo), again + 1);
    EXPECT_EQ(boundIndices(), name);

    device->DeleteVBO(vbo);
    pool.Release(other);
    // Three ended frames and a purge make sure the pool's buffer is really deleted, which frees
    // its name before the next mesh creates its buffers.
    EndFrames(pool, 3);
    pool.Purge();
    VBO* next = makeMesh();
    draw(next);
    // If a stale record matched a name that GL had handed out again, the draw would skip the
    // binding and this check would fail.
    EXPECT_EQ(boundIndices(), static_cast<GLint>(static_cast<GLES3VBO*>(next)->GetIndexBuffer()->GetName()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DeleteVBO(next);
}

TEST(DynamicGLES3VBO, ChunkPlacementKindsAndLimits)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    DynamicGLES3VBO& dynamic = device->GetDynamicGLES3VBO();
    // Position, colour, uv0, uv1: 32 bytes per vertex.
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
                          kShaderChannelMaskTexCoord1;
    void* vertices = nullptr;
    void* indices = nullptr;
    // Small chunks stay in client memory and larger ones go to a buffer: 10 vertices take 320
    // bytes and 40 take 1280, so the limit lies between them.
    ASSERT_TRUE(dynamic.GetChunk(mask, 10, 0, kDrawTriangleStrip, &vertices, &indices));
    EXPECT_FALSE(dynamic.ChunkVerticesInBuffer());
    // A chunk has to be released before the next is requested, even when nothing was written to
    // it.
    dynamic.ReleaseChunk(0, 0);
    ASSERT_TRUE(dynamic.GetChunk(mask, 40, 0, kDrawTriangleStrip, &vertices, &indices));
    EXPECT_TRUE(dynamic.ChunkVerticesInBuffer());
    dynamic.ReleaseChunk(0, 0);

    GfxDeviceStats& stats = device->GetCurrentStats();
    struct Case
    {
        int kind;
        uint32_t vertexCount, indexCount;
        int primitives;
    };
    // Expected counts by kind: quads give half the vertex count (6 gives 3), indexed lines the
    // index count itself, indexed points twice the index count, and indexed triangles a third of
    // it. Lines therefore count differently here than through DrawVBO, where 8 indices give 4.
    const Case cases[] = {{kDrawQuads, 6, 0, 3}, {kDrawIndexedLines, 10, 10, 10}, {kDrawIndexedPoints, 4, 4, 8},
                          {kDrawIndexedTriangles, 6, 6, 2}};
    const uint32_t quadMask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(dynamic.GetChunk(quadMask, c.vertexCount, c.indexCount, c.kind, &vertices, &indices));
        std::memset(vertices, 0, c.vertexCount * 16);
        // The modulo keeps each index inside the vertices of the chunk, even when there are more
        // indices than vertices.
        for (uint32_t i = 0; i < c.indexCount; ++i)
            static_cast<uint16_t*>(indices)[i] = static_cast<uint16_t>(i % c.vertexCount);
        dynamic.ReleaseChunk(c.vertexCount, c.indexCount);
        const int before = stats.GetDrawStats().primitives;
        dynamic.DrawChunk(gles3_test::BindingsFor(quadMask));
        EXPECT_EQ(stats.GetDrawStats().primitives - before, c.primitives) << c.kind;
    }
    // Beyond 16-bit indices: 16,380 quads fit, one more does not.
    gles3_test::LogLines log;
    // 16,380 quads are 65,520 vertices; one more quad makes 65,524 and is refused.
    EXPECT_TRUE(dynamic.GetChunk(quadMask, 16380 * 4, 0, kDrawQuads, &vertices, &indices));
    dynamic.ReleaseChunk(0, 0);
    EXPECT_FALSE(dynamic.GetChunk(quadMask, 16381 * 4, 0, kDrawQuads, &vertices, &indices));
    // Only 30 indices are asked for, so it is the count of 70000 vertices that gets this request
    // refused. A refused request is not released.
    EXPECT_FALSE(dynamic.GetChunk(quadMask, 70000, 30, kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(log.Count("beyond 16-bit indices"), 2);
}

TEST(DynamicGLES3VBO, AChunkInABufferPointsItsChannelsAtTheirOffsets)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    DynamicGLES3VBO& dynamic = device->GetDynamicGLES3VBO();
    // Position, colour, uv0, uv1: 32 bytes per vertex, 40 vertices go to a mapped buffer, 10 to
    // client memory.
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
                          kShaderChannelMaskTexCoord1;
    for (const uint32_t count : {40u, 10u})
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(mask, count, 0, kDrawTriangleStrip, &vertices, &indices));
        const bool inBuffer = dynamic.ChunkVerticesInBuffer();
        EXPECT_EQ(inBuffer, count == 40u);
        std::memset(vertices, 0, count * 32);
        // For a chunk in client memory GL reports absolute addresses, so the start of the chunk is
        // subtracted below; in a buffer the pointers are already offsets. Both cases then compare
        // against the same list.
        const uintptr_t base = inBuffer ? 0 : reinterpret_cast<uintptr_t>(vertices);
        dynamic.ReleaseChunk(count, 0);
        dynamic.DrawChunk(gles3_test::BindingsFor(mask));
        std::vector<uintptr_t> offsets;
        for (GLuint location = 0; location < kAttributeLocationCountGLES30; ++location)
        {
            if (!(GetEnabledAttributeMaskGLES30() & (1u << location)))
                continue;
            void* pointer = nullptr;
            glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            GLint buffer = -1;
            glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
            EXPECT_EQ(buffer != 0, inBuffer) << location;
            offsets.push_back(reinterpret_cast<uintptr_t>(pointer) - base);
        }
        // Locations need not follow the order of the channels in memory, so the offsets are sorted
        // before comparing. Position takes 12 bytes, colour 4 and each uv set 8, which gives 0,
        // 12, 16 and 24.
        std::sort(offsets.begin(), offsets.end());
        EXPECT_EQ(offsets, (std::vector<uintptr_t>{0, 12, 16, 24})) << count << " vertices";
    }
    // The last chunk was in client memory; its arrays must not stay enabled for a later draw, when
    // that memory may hold something else.
    DisableAllVertexAttributes();
}

// The same byte format is given to both locations, so the location alone decides the result:
// location 0 gets the raw values 0 to 255, location 1 gets them scaled to 0 to 1.
TEST(VertexAttributesGLES30, ByteChannelsAreNormalisedExceptAtLocationZero)
{
    REQUIRE_GLES3_DEVICE();
    AttributeDescriptionGLES30 description;
    static const uint8_t data[64] = {};
    for (int location : {0, 1})
    {
        description.entries[location].format = kChannelFormatColor;
        description.entries[location].dimension = 4;
        description.entries[location].stride = 4;
        description.entries[location].pointer = data;
        description.mask |= 1u << location;
    }
    ApplyVertexAttributes(description);
    GLint normalized = -1;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    EXPECT_EQ(normalized, GL_FALSE);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    EXPECT_EQ(normalized, GL_TRUE);
    EXPECT_EQ(GetEnabledAttributeMaskGLES30(), 3u);
    DisableAllVertexAttributes();
    EXPECT_EQ(GetEnabledAttributeMaskGLES30(), 0u);
}

TEST(VertexAttributesGLES30, RepeatedLayoutsIssueNoCallsAndForgottenOnesArePointedAgain)
{
    REQUIRE_GLES3_DEVICE();
    DataBufferPoolGLES30 pool;
    const uint8_t bytes[64] = {};
    DataBufferGLES30* buffer = pool.Acquire(64, kDataBufferStaticVertex);
    buffer->Upload(64, bytes);
    AttributeDescriptionGLES30 description;
    description.entries[0].format = kChannelFormatFloat;
    description.entries[0].dimension = 3;
    description.entries[0].stride = 12;
    description.entries[0].buffer = buffer->GetName();
    description.mask = 1;
    // Reads the binding from GL, so the checks do not depend on the records being tested.
    auto boundBuffer = [] {
        GLint bound = -1;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &bound);
        return bound;
    };
    ApplyVertexAttributes(description);
    EXPECT_EQ(boundBuffer(), static_cast<GLint>(buffer->GetName()));
    {
        gles3_test::CallCounter calls;
        ApplyVertexAttributes(description);
        // An identical description matches the record, so neither the buffer nor the pointer is
        // set again.
        EXPECT_EQ(calls.Calls(), 0u);
    }
    // Deleting the buffer empties the array; the next buffer may come back under its name.
    pool.Release(buffer);
    EndFrames(pool, 3);
    pool.Purge();
    // Deleting a buffer makes GL detach it from the attribute arrays of the bound vertex array,
    // which is why the record for it can no longer be trusted.
    EXPECT_EQ(boundBuffer(), 0);
    DataBufferGLES30* next = pool.Acquire(64, kDataBufferStaticVertex);
    next->Upload(64, bytes);
    description.entries[0].buffer = next->GetName();
    // The description may now equal the old one in every field if GL reused the name, yet the
    // pointer has to be set again.
    ApplyVertexAttributes(description);
    EXPECT_EQ(boundBuffer(), static_cast<GLint>(next->GetName()));
    // A pointer set outside the shared path counts once the records are forgotten, as each
    // frame's start does.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    static const float quad[8] = {};
    // Uses 2 components where the description has 3, so the size query below shows which of the
    // two pointers is in force.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    ForgetVertexAttributeRecordsGLES();
    ApplyVertexAttributes(description);
    EXPECT_EQ(boundBuffer(), static_cast<GLint>(next->GetName()));
    GLint size = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    EXPECT_EQ(size, 3);
    // Disabled before the buffer is released, so no enabled array is left pointing at a deleted
    // buffer.
    DisableAllVertexAttributes();
    pool.Release(next);
    EndFrames(pool, 3);
    pool.Purge();
}
}
