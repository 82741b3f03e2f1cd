// Vertex buffers against the record: declarations from bindings and layouts, triple sets of
// dynamic streams, quads through transient triangle indices, 70,000 custom indices drawn in
// two draws, and chunks of the dynamic buffer.
#include <gtest/gtest.h>

#include <cstdarg>
#include <numeric>

#include "Runtime/GfxDevice/Metal/MetalSurfaces.h"
#include "Runtime/GfxDevice/Metal/MetalVertexBuffers.h"
#include "base/Logging.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Text from each console message since SetUp last ran, joined without separators, so a test can
// search it for a whole message with its newline.
std::string g_VertexPrinted;
int CaptureVertexMessages(int, const char* format, va_list args)
{
    // Messages over 511 characters are cut here; vsnprintf still ends the text with a null, so the
    // append below reads a proper string.
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    g_VertexPrinted += text;
    return 0;
}

// Brings up what a draw needs before each test: a queue, a frame device, an 8 x 8 colour target
// and an open encoder. Draws then land in the record, where Draws() finds them.
class MetalVertexBuffersTest : public MetalRecordingTest
{
protected:
    void SetUp() override
    {
        // This has to come first, because it installs the recording device that
        // GetMetalSystemDevice() returns a few lines down.
        MetalRecordingTest::SetUp();
        MetalResetFrameState();
        g_VertexPrinted.clear();
        SetConsoleOutputHook(&CaptureVertexMessages);
        queue = GetMetalSystemDevice()->newCommandQueue();
        MetalSetCommandQueue(queue);
        SetMetalFrameDevice(&device);
        // Takes the place of real draw setup: it keeps the declaration the buffer chose, so a test
        // can inspect it, and returns true so that the draw goes ahead.
        device.setupDraw = [this](const MetalVertexDeclaration* d) {
            lastDeclaration = d;
            return true;
        };
        color = MetalCreateColorSurface(0, 8, 8, 1, 2, 7, 0);
        MetalAcquireCommandBuffer();
        device.SetRenderTargets(1, &color, nullptr, 0, 0);
        MetalSelectTransientIndexRing(1);
        // The encoder is requested last, once the command buffer, the colour target and the index
        // ring are in place. A failure here is fatal, so the test body does not run and the next
        // line never dereferences a null encoder.
        ASSERT_NE(MetalEnsureEncoder(), nullptr);
        encoder = GetMetalFrameState().encoder->Name();
    }
    void TearDown() override
    {
        // The frame state is dropped while the queue and the surface still exist, and the base
        // fixture's teardown comes last because it removes the system device.
        MetalResetFrameState();
        SetMetalFrameDevice(nullptr);
        queue.reset();
        MetalDestroySurface(color);
        SetConsoleOutputHook(nullptr);
        MetalRecordingTest::TearDown();
    }
    // Picks the draw lines out of the whole record and cuts each after its first dot, so
    // "name.drawPrimitives 4 0 4" becomes "drawPrimitives 4 0 4". Nothing is cleared between
    // calls, so the counts in a test are running totals.
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> draws;
        for (const std::string& line : Rec().Lines())
            if (line.find(".draw") != std::string::npos)
                draws.push_back(line.substr(line.find('.') + 1));
        return draws;
    }
    // Describes a buffer of positions only, three floats or 12 bytes per vertex in stream 0. The
    // result points into the caller's vector, which must stay alive and unchanged until the data
    // has been uploaded.
    static VertexBufferData Positions(std::vector<uint8_t>& bytes, int vertices, int mode = 0)
    {
        (void)mode;
        VertexBufferData data;
        bytes.assign(static_cast<size_t>(vertices) * 12, 1);
        data.buffer = bytes.data();
        data.vertexCount = vertices;
        data.streams[0] = VertexStreamInfo{kShaderChannelMaskVertex, 0, 12};
        data.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kChannelFormatFloat, 3};
        return data;
    }

    mtl::CommandQueueRef queue;
    MetalFrameDevice device;
    MetalVertexDeclarationCache declarations;
    MetalRenderSurface* color = nullptr;
    // Stays null until a draw reaches setupDraw.
    const MetalVertexDeclaration* lastDeclaration = nullptr;
    std::string encoder;
};
} // namespace

TEST_F(MetalVertexBuffersTest, DeclarationsFromBindingsAndLayouts)
{
    VertexChannelInfo channels[6];
    channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kChannelFormatFloat, 3};
    channels[kShaderChannelNormal] = VertexChannelInfo{0, 12, kChannelFormatFloat, 3};
    channels[kShaderChannelColor] = VertexChannelInfo{1, 0, kChannelFormatColor, 1};
    channels[kShaderChannelTexCoord0] = VertexChannelInfo{0, 24, kChannelFormatFloat16, 2};
    ShaderChannelBindings ff;
    ff.Bind(kShaderChannelVertex, 1);
    ff.Bind(kShaderChannelColor, 2);
    ff.Bind(kShaderChannelNormal, 3);
    ff.Bind(kShaderChannelTangent, 4); // not in the buffer: the default
    ff.Bind(kShaderChannelTexCoord0, 5);
    // One byte per stream: stream 0 has 12 + 12 + 4 = 28 bytes in the low byte, and stream 1 has
    // the 4 bytes of a colour in the next.
    const uint32_t strides = 28 | (4 << 8);
    const MetalVertexDeclaration* d = declarations.Get(ff, channels, strides);
    const mtl::VertexDescriptor& v = *d->descriptor;
    // In attribute order, which is input minus 1: position, colour, normal, tangent, texture
    // coordinate. Stream n is bound at buffer n + 1, so the colour in stream 1 reads buffer 2, and
    // the missing tangent reads the default buffer at 5.
    const uint32_t formats[5] = {30, 9, 30, 31, 25};
    const uint64_t buffers[5] = {1, 2, 1, 5, 1};
    for (int a = 0; a < 5; ++a)
    {
        EXPECT_TRUE(v.attributes[a].used) << a;
        EXPECT_EQ(v.attributes[a].format, formats[a]) << a;
        EXPECT_EQ(v.attributes[a].bufferIndex, buffers[a]) << a;
    }
    EXPECT_EQ(v.attributes[4].offset, 24u);
    EXPECT_TRUE(d->readsDefaultBuffer);
    EXPECT_EQ(v.layouts[1].stride, 28u);
    EXPECT_EQ(v.layouts[2].stride, 4u);
    EXPECT_EQ(v.layouts[5].stride, 16u);
    // Step function 0 is Metal's constant one: every vertex reads the same 16 bytes, so the
    // default buffer needs just one value.
    EXPECT_EQ(v.layouts[5].stepFunction, 0u);
    EXPECT_EQ(declarations.Get(ff, channels, strides), d); // cached
    // Texgen from the position feeds unit 0's input from the vertex channel.
    const MetalVertexDeclaration* texgen = declarations.Get(ff, channels, strides, 1u, 0u);
    // The texgen mask is part of what the cache tells declarations apart by; bit 0 stands for unit
    // 0. The unit's format changes from the two half floats (25) to the position's three floats
    // (30).
    EXPECT_NE(texgen, d);
    EXPECT_EQ(texgen->descriptor->attributes[4].format, 30u);

    // No input 1..12 bound: attribute = input - 13.
    ShaderChannelBindings high;
    high.Bind(kShaderChannelVertex, 13);
    high.Bind(kShaderChannelTexCoord0, 16);
    // Inputs 13 and 16 land on attributes 0 and 3, and the gap between them stays unused.
    const mtl::VertexDescriptor& h = *declarations.Get(high, channels, strides)->descriptor;
    EXPECT_TRUE(h.attributes[0].used);
    EXPECT_FALSE(h.attributes[1].used);
    EXPECT_EQ(h.attributes[3].format, 25u);
    EXPECT_FALSE(h.layouts[2].used); // stream 1 unused
}

TEST_F(MetalVertexBuffersTest, DynamicStreamsKeepThreeSets)
{
    MetalVBO vbo(device, declarations);
    // The usage is set before the first upload, so that UpdateVertexData makes a buffer for stream
    // 0 in further sets too. GetBuffer takes the set first, then the stream.
    vbo.SetStreamUsage(0, 2);
    std::vector<uint8_t> bytes;
    vbo.UpdateVertexData(Positions(bytes, 4));
    ASSERT_NE(vbo.GetBuffer(2, 0), nullptr);
    EXPECT_NE(vbo.GetBuffer(1, 0), vbo.GetBuffer(2, 0));
    VertexStreamMapping map;
    ASSERT_TRUE(vbo.MapVertexStream(map, 0));
    // Each successful map moves on to the next set, so new data does not overwrite the buffer
    // written before. From set 0, two maps lead to 1 and then 2.
    EXPECT_EQ(vbo.GetCurrentSet(), 1);
    ASSERT_TRUE(vbo.MapVertexStream(map, 0));
    EXPECT_EQ(vbo.GetCurrentSet(), 2);
    EXPECT_EQ(map.stride, 12);
    EXPECT_EQ(map.vertexCount, 4);
    // Positions() fills stream 0 only, so stream 1 has no buffer: the map fails and prints a
    // message.
    EXPECT_FALSE(vbo.MapVertexStream(map, 1));
    EXPECT_NE(g_VertexPrinted.find("metal: attempt to map null vertex buffer\n"), std::string::npos);

    // Same sizes reuse the buffers; a different size replaces them.
    MetalVBO still(device, declarations);
    still.UpdateVertexData(Positions(bytes, 4));
    const mtl::Buffer* first = still.GetBuffer(0, 0).get();
    still.UpdateVertexData(Positions(bytes, 4));
    EXPECT_EQ(still.GetBuffer(0, 0).get(), first);
    // Without the dynamic usage a stream has a buffer in set 0 alone.
    EXPECT_EQ(still.GetBuffer(1, 0), nullptr);
    still.UpdateVertexData(Positions(bytes, 5));
    EXPECT_NE(still.GetBuffer(0, 0).get(), first);
    // Five vertices of 12 bytes each.
    EXPECT_EQ(still.BufferObjectBytes(), 60);
}

TEST_F(MetalVertexBuffersTest, QuadsAndLongCustomIndexLists)
{
    MetalVBO vbo(device, declarations);
    std::vector<uint8_t> bytes;
    vbo.UpdateVertexData(Positions(bytes, 8));
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    vbo.DrawVBO(bindings, 0, 8, 2, 0, 8); // never given indices: an index length of 0 draws nothing
    EXPECT_EQ(g_VertexPrinted, "");
    std::vector<uint16_t> quads(8);
    std::iota(quads.begin(), quads.end(), 0);
    vbo.UpdateIndexData(IndexBufferData{quads.data(), 8, 0});
    vbo.UpdateIndexData(IndexBufferData{nullptr, 0, 0}); // released; the length stays
    // The length of 8 kept from the earlier update carries this draw past the empty-length exit
    // seen above, on to the check that reports the missing buffer.
    vbo.DrawVBO(bindings, 0, 8, 2, 0, 8);
    EXPECT_NE(g_VertexPrinted.find("metal: VB or IB is null\n"), std::string::npos);
    EXPECT_TRUE(Draws().empty());
    vbo.UpdateIndexData(IndexBufferData{quads.data(), 8, 0});
    vbo.DrawVBO(bindings, 0, 8, 2, 0, 8);
    ASSERT_EQ(Draws().size(), 1u);
    // Two quads of four indices turn into 2 x 6 = 12 triangle indices. Metal's primitive type 3 is
    // a triangle list, and 4, used further down, is a strip.
    EXPECT_EQ(Draws()[0].find("drawIndexedPrimitives 3 12 0 "), 0u) << Draws()[0];
    EXPECT_EQ(device.GetPrimitives(), 4);
    ASSERT_NE(lastDeclaration, nullptr);

    std::vector<uint16_t> many(70000);
    // The values cycle through 0 to 7 to stay within the eight vertices, however long the list
    // gets.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<uint16_t>(i % 8);
    // A triangle list is split at a multiple of three: 63,999 indices go first and the other 6,000
    // follow, 23,333 triangles in all.
    vbo.DrawCustomIndexed(bindings, many.data(), 69999, 0, 0, 8, 8);
    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].find("drawIndexedPrimitives 3 63999 0 "), 0u) << draws[1];
    EXPECT_EQ(draws[2].find("drawIndexedPrimitives 3 6000 0 "), 0u) << draws[2];
    EXPECT_EQ(device.GetPrimitives(), 4 + 23333);
    // A strip overlaps two indices so that no triangle is lost.
    vbo.DrawCustomIndexed(bindings, many.data(), 70000, 1, 0, 8, 8);
    const std::vector<std::string> strips = Draws();
    ASSERT_EQ(strips.size(), 5u);
    // The second draw starts at index 63,998, two before the end of the first, so it has 70,000 -
    // 63,998 = 6,002 indices.
    EXPECT_EQ(strips[3].find("drawIndexedPrimitives 4 64000 0 "), 0u) << strips[3];
    EXPECT_EQ(strips[4].find("drawIndexedPrimitives 4 6002 0 "), 0u) << strips[4];
}

TEST_F(MetalVertexBuffersTest, DynamicChunks)
{
    DynamicMetalVBO dynamic(device, declarations);
    dynamic.StartFrame(1, 0);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    bindings.Bind(kShaderChannelColor, 2);
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    void* vertices = nullptr;
    void* indices = nullptr;
    // A request for no vertices still succeeds and gives a vertex pointer. The index pointer is
    // null because no indices were asked for.
    ASSERT_TRUE(dynamic.GetChunk(mask, 0, 0, kDrawTriangleStrip, &vertices, &indices));
    EXPECT_NE(vertices, nullptr);
    EXPECT_EQ(indices, nullptr);
    dynamic.ReleaseChunk(0, 0); // nothing written: nothing drawn
    dynamic.DrawChunk(bindings);
    EXPECT_TRUE(Draws().empty());

    // The order is GetChunk, ReleaseChunk with the counts really used, then DrawChunk. The memory
    // is left unwritten since the record holds calls, not vertex contents.
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 0, kDrawTriangleStrip, &vertices, &indices));
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(bindings);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0], "drawPrimitives 4 0 4");
    // A vertex is 12 bytes of position and 4 of colour. The total also shows that the empty chunk
    // before took no room in the ring.
    EXPECT_EQ(dynamic.CurrentVertexRing().used, 64u); // 4 x 16 bytes
    EXPECT_EQ(lastDeclaration->descriptor->layouts[1].stride, 16u);

    // No indices are requested, yet the draw is indexed: the buffer supplies the two quads' 12
    // itself.
    ASSERT_TRUE(dynamic.GetChunk(mask, 8, 0, kDrawQuads, &vertices, &indices));
    dynamic.ReleaseChunk(8, 0);
    dynamic.DrawChunk(bindings);
    EXPECT_EQ(Draws().back().find("drawIndexedPrimitives 3 12 0 "), 0u);

    ASSERT_TRUE(dynamic.GetChunk(mask, 3, 3, kDrawIndexedTriangles, &vertices, &indices));
    ASSERT_NE(indices, nullptr);
    dynamic.ReleaseChunk(3, 3);
    dynamic.DrawChunk(bindings);
    EXPECT_EQ(Draws().back().find("drawIndexedPrimitives 3 3 0 "), 0u);
    // The strip, the quads and the indexed triangles; the empty chunk is not counted.
    EXPECT_EQ(device.GetDrawCalls(), 3);
}

TEST_F(MetalVertexBuffersTest, ImmediateBatches)
{
    DynamicMetalVBO dynamic(device, declarations);
    dynamic.StartFrame(1, 0);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    bindings.Bind(kShaderChannelColor, 2);
    bindings.Bind(kShaderChannelTangent, 4);
    std::vector<MetalImmediateVertex> vertices(6);
    dynamic.DrawImmediate(2, 1, bindings, 6, vertices.data());
    // Six vertices in quad mode: one quad's six indices, three primitives counted.
    EXPECT_EQ(Draws().back().find("drawIndexedPrimitives 3 6 0 "), 0u) << Draws().back();
    EXPECT_EQ(device.GetPrimitives(), 3);
    ASSERT_NE(lastDeclaration, nullptr);
    const mtl::VertexDescriptor& d = *lastDeclaration->descriptor;
    EXPECT_EQ(d.attributes[0].format, 30u); // position
    EXPECT_EQ(d.attributes[1].offset, 24u); // colour
    EXPECT_EQ(d.attributes[2].offset, 28u); // unit 0
    EXPECT_EQ(d.attributes[3].bufferIndex, 5u); // tangent from the default (1, 1, 1, 1)
    EXPECT_TRUE(lastDeclaration->readsDefaultBuffer);
    EXPECT_EQ(d.layouts[1].stride, 76u);
    EXPECT_EQ(Rec().Count(encoder + ".setVertexBuffer"), 2u); // the vertices and the default buffer

    // Texgen from the normal reads offset 12 for that unit; unknown modes draw nothing.
    const MetalVertexDeclaration* texgen = declarations.GetImmediate(0, kShaderChannelMaskVertex, 0, 1);
    EXPECT_EQ(texgen->descriptor->attributes[1].offset, 12u);
    // Draws() covers the whole test, so the unknown mode is checked by comparing totals before and
    // after.
    const size_t before = Draws().size();
    dynamic.DrawImmediate(7, 1, bindings, 6, vertices.data());
    EXPECT_EQ(Draws().size(), before);
}
