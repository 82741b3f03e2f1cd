// The recorded GPU interface: descriptors it refuses, texture regions, entry points found in
// source, blits and mipmaps, encoders one at a time, completion on the queue's thread, and
// the record going to a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/metal/Metal.h"

namespace
{
// Gives each test a fresh recording device and an empty record. The recorder is reached through
// one shared Get(), so it is cleared on both sides of a test; otherwise counts such as the one in
// the descriptor test could include calls made by another test.
class MetalLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::EnableRecordingDevice("");
        mtl::Recorder::Get().Clear();
        device = mtl::CreateSystemDefaultDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // The device is let go first, while recording is still on, and the record is cleared last,
        // so nothing written during teardown remains.
        device.reset();
        mtl::DisableRecordingDevice();
        mtl::Recorder::Get().Clear();
    }
    // Sets only the format, size and level count. The texture type and sample count keep their
    // defaults, and tests that need others change them on the returned copy.
    mtl::TextureDescriptor Desc(uint32_t format, uint64_t w, uint64_t h, uint64_t levels = 1)
    {
        mtl::TextureDescriptor d;
        d.pixelFormat = format;
        d.width = w;
        d.height = h;
        d.mipmapLevelCount = levels;
        return d;
    }
    mtl::DeviceRef device;
};
} // namespace

// A plain TEST without the fixture, whose SetUp would switch the recording device on.
TEST(MetalLayerDefault, NoDeviceUnlessEnabled)
{
    mtl::DisableRecordingDevice();
    EXPECT_EQ(mtl::CreateSystemDefaultDevice(), nullptr);
    EXPECT_FALSE(mtl::Recorder::Get().IsOn());
}

TEST_F(MetalLayer, RefusesInvalidTextureDescriptors)
{
    // A full mip chain halves the larger side down to 1: 256, 128, 64, 32, 16, 8, 4, 2, 1 is 9
    // levels, so 9 is accepted and 10 refused. For 512 x 512 the chain has 10. The storage budget
    // row has an allowed side length, but 16384 x 16384 pixels of 16 bytes come to 4 GiB.
    const struct
    {
        const char* what;
        mtl::TextureDescriptor desc;
        bool valid;
    } table[] = {
        {"plain", Desc(mtl::PixelFormatRGBA8Unorm, 256, 128, 9), true},
        {"pixel format 0", Desc(mtl::PixelFormatInvalid, 4, 4), false},
        {"zero width", Desc(mtl::PixelFormatRGBA8Unorm, 0, 4), false},
        {"levels beyond the chain", Desc(mtl::PixelFormatRGBA8Unorm, 256, 128, 10), false},
        {"too large", Desc(mtl::PixelFormatRGBA8Unorm, 32768, 4), false},
        {"past the storage budget", Desc(mtl::PixelFormatRGBA32Float, 16384, 16384), false},
        {"compressed (not stored)", Desc(166, 512, 512, 10), true},
    };
    for (const auto& row : table)
        EXPECT_EQ(device->newTextureWithDescriptor(row.desc) != nullptr, row.valid) << row.what;
    mtl::TextureDescriptor ms = Desc(mtl::PixelFormatBGRA8Unorm, 8, 8);
    ms.sampleCount = 4;
    EXPECT_EQ(device->newTextureWithDescriptor(ms), nullptr); // samples need the multisample type
    ms.textureType = mtl::TextureType2DMultisample;
    EXPECT_NE(device->newTextureWithDescriptor(ms), nullptr);
    mtl::TextureDescriptor cube = Desc(mtl::PixelFormatRGBA8Unorm, 8, 4);
    cube.textureType = mtl::TextureTypeCube;
    EXPECT_EQ(device->newTextureWithDescriptor(cube), nullptr); // faces must be square
    // Refused calls are recorded as well. Only the "pixel format 0" row matches this text, hence
    // exactly one entry.
    EXPECT_EQ(mtl::Recorder::Get().Count("device.newTextureWithDescriptor type 2 format 0 4x4"), 1u);
}

TEST_F(MetalLayer, TextureRegionsRoundTripAndRefuseOutsideTheLevel)
{
    mtl::TextureRef texture = device->newTextureWithDescriptor(Desc(mtl::PixelFormatRGBA8Unorm, 4, 4, 3));
    ASSERT_NE(texture, nullptr);
    uint8_t block[2 * 2 * 4];
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    // The region covers columns 2 and 3 and rows 1 and 2, so it ends exactly at the right edge of
    // the 4 x 4 level. A row of two 4-byte pixels takes 8 bytes, which is the stride passed.
    EXPECT_TRUE(texture->replaceRegion(mtl::Region{{2, 1, 0}, {2, 2, 1}}, 0, block, 8));
    uint8_t back[16] = {};
    EXPECT_TRUE(texture->getBytes(back, 8, mtl::Region{{2, 1, 0}, {2, 2, 1}}, 0));
    EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(block, block + 16));
    // Column 3 plus a width of 2 ends at 5, one past the width of 4. Such a region is refused, not
    // clipped.
    EXPECT_FALSE(texture->replaceRegion(mtl::Region{{3, 0, 0}, {2, 1, 1}}, 0, block, 8)); // past the width
    EXPECT_FALSE(texture->replaceRegion(mtl::Region{{0, 0, 0}, {2, 2, 1}}, 2, block, 8)); // level 2 is 1x1
    EXPECT_FALSE(texture->replaceRegion(mtl::Region{{0, 0, 0}, {1, 1, 1}}, 3, block, 4)); // no level 3
    // Two pixels need 8 bytes a row, but the stride given is 4.
    EXPECT_FALSE(texture->replaceRegion(mtl::Region{{0, 0, 0}, {2, 1, 1}}, 0, block, 4)); // short rows
    EXPECT_FALSE(texture->getBytes(back, 4, mtl::Region{{0, 0, 0}, {1, 1, 1}}, 0, 1));  // no slice 1
}

TEST_F(MetalLayer, BlitsAndMipmaps)
{
    mtl::TextureRef source = device->newTextureWithDescriptor(Desc(mtl::PixelFormatRGBA8Unorm, 4, 4, 3));
    mtl::TextureRef target = device->newTextureWithDescriptor(Desc(mtl::PixelFormatRGBA8Unorm, 2, 2));
    mtl::TextureRef other = device->newTextureWithDescriptor(Desc(mtl::PixelFormatR8Unorm, 2, 2));
    // 4 x 4 pixels of 4 bytes. Only the first channel of each pixel is set; with 16 bytes a row,
    // offsets below 32 are the upper two rows.
    std::vector<uint8_t> pixels(64);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = static_cast<uint8_t>(i < 32 ? 0 : 200); // top half 0, bottom half 200
    source->replaceRegion(mtl::Region{{0, 0, 0}, {4, 4, 1}}, 0, pixels.data(), 16);

    mtl::CommandQueueRef queue = device->newCommandQueue();
    mtl::CommandBufferRef buffer = queue->commandBuffer();
    mtl::BlitCommandEncoderRef blit = buffer->blitCommandEncoder();
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(buffer->blitCommandEncoder(), nullptr); // one encoder at a time
    // Level 1 averages blocks of 2 x 2 pixels, giving 0 in its upper row and 200 in its lower.
    // Level 2 averages those four: (0 + 0 + 200 + 200) / 4 = 100.
    blit->generateMipmapsForTexture(source);
    // The origin's y of 2 takes the source from its lower half, so the target must read 200.
    blit->copyFromTexture(source, 0, 0, mtl::Origin{0, 2, 0}, mtl::Size{2, 2, 1}, target, 0, 0, mtl::Origin{});
    blit->copyFromTexture(source, 0, 0, mtl::Origin{0, 0, 0}, mtl::Size{2, 2, 1}, other, 0, 0, mtl::Origin{});
    blit->endEncoding();
    uint8_t level1[2 * 2 * 4];
    // The results are read without committing the buffer: blits here take effect by the time they
    // are encoded.
    source->getBytes(level1, 8, mtl::Region{{0, 0, 0}, {2, 2, 1}}, 1);
    EXPECT_EQ(level1[0], 0);
    // Level 1 is 2 pixels wide, 8 bytes a row, so offset 8 is the first pixel of the lower row.
    EXPECT_EQ(level1[8], 200);
    uint8_t level2[4];
    source->getBytes(level2, 4, mtl::Region{{0, 0, 0}, {1, 1, 1}}, 2);
    EXPECT_EQ(level2[0], 100);
    uint8_t copied[16];
    target->getBytes(copied, 8, mtl::Region{{0, 0, 0}, {2, 2, 1}}, 0);
    EXPECT_EQ(copied[0], 200);
    uint8_t untouched[4];
    other->getBytes(untouched, 2, mtl::Region{{0, 0, 0}, {2, 2, 1}}, 0);
    EXPECT_EQ(untouched[0], 0); // formats differ: nothing copied
    // endEncoding has released the buffer's single encoder slot, so an encoder of another kind can
    // now be opened.
    EXPECT_NE(buffer->renderCommandEncoderWithDescriptor(mtl::RenderPassDescriptor{}), nullptr);
}

TEST_F(MetalLayer, LibrariesKnowTheEntryPointsTheSourceDeclares)
{
    mtl::Error error;
    mtl::LibraryRef library = device->newLibraryWithSource(
        "struct V { float4 p [[position]]; };\n"
        "vertex V vsMain(uint id [[vertex_id]]) { return V(); }\n"
        "fragment half4 fsMain(V in [[stage_in]]) { return half4(1); }\n"
        "kernel void fill(device float* out [[buffer(0)]]) {}\n"
        "float4 helper(float4 x) { return x; }\n",
        &error);
    EXPECT_TRUE(error.localizedDescription.empty());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->newFunctionWithName("vsMain")->functionType(), mtl::FunctionTypeVertex);
    EXPECT_EQ(library->newFunctionWithName("fsMain")->functionType(), mtl::FunctionTypeFragment);
    EXPECT_EQ(library->newFunctionWithName("fill")->functionType(), mtl::FunctionTypeKernel);
    // A function without a vertex, fragment or kernel qualifier is not an entry point and cannot
    // be looked up.
    EXPECT_EQ(library->newFunctionWithName("helper"), nullptr);

    // Source without entry points still yields a library, together with an error text. A non-null
    // result alone does not show that the source held something usable.
    mtl::LibraryRef empty = device->newLibraryWithSource("float4 helper();", &error);
    EXPECT_NE(empty, nullptr);
    EXPECT_FALSE(error.localizedDescription.empty());

    mtl::RenderPipelineDescriptor pipeline;
    // A fragment function in the vertex slot must be refused, with the cause in
    // localizedFailureReason. The same descriptor is then corrected and accepted.
    pipeline.vertexFunction = library->newFunctionWithName("fsMain");
    EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(pipeline, &error), nullptr);
    EXPECT_FALSE(error.localizedFailureReason.empty());
    pipeline.vertexFunction = library->newFunctionWithName("vsMain");
    pipeline.fragmentFunction = library->newFunctionWithName("fsMain");
    EXPECT_NE(device->newRenderPipelineStateWithDescriptor(pipeline, &error), nullptr);
}

TEST_F(MetalLayer, CommittedBuffersCompleteInOrderOnTheQueueThread)
{
    mtl::CommandQueueRef queue = device->newCommandQueue();
    std::vector<int> order;
    // Guards order and handlerThread, which the completion handlers write from the queue's thread.
    std::mutex mutex;
    std::thread::id handlerThread;
    for (int i = 0; i < 3; ++i)
    {
        mtl::CommandBufferRef buffer = queue->commandBuffer();
        // The loop index is captured by value because it has moved on by the time a handler runs.
        // The rest is captured by reference, so the handlers must finish before this test returns.
        buffer->addCompletedHandler([&, i](mtl::CommandBuffer&) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            handlerThread = std::this_thread::get_id();
        });
        buffer->commit();
        // If the second commit counted, the order below would hold repeated entries such as 0, 0,
        // 1, 1.
        buffer->commit(); // a second commit is ignored
        if (i == 2)
        {
            buffer->waitUntilCompleted();
            EXPECT_EQ(buffer->status(), mtl::CommandBufferStatusCompleted);
        }
    }
    // Draining comes before the checks, which read order and handlerThread without taking the
    // lock.
    queue->Drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    // A buffer never committed does not block its waiter.
    queue->commandBuffer()->waitUntilCompleted();
}

TEST_F(MetalLayer, RecordGoesToAFile)
{
    // An array rather than a pointer to a literal, because mkstemp writes the chosen name over the
    // X characters.
    char path[] = "/tmp/movra-metal-record-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The device was created in SetUp, before this path was given, yet its calls go to the file:
    // the destination belongs to the shared recorder, not to the device.
    mtl::EnableRecordingDevice(path);
    mtl::BufferRef buffer = device->newBufferWithLength(64, 0);
    buffer->setLabel("Ring");
    // Recording is ended before the file is read back.
    mtl::DisableRecordingDevice();
    std::ifstream in(path);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // A creating call records the new object's name after the arrow, and later calls on that
    // object start with the same name. That is what lets a reader follow one object through the
    // record.
    EXPECT_EQ(first, "device.newBufferWithLength 64 0 -> " + buffer->Name());
    EXPECT_EQ(second, buffer->Name() + ".setLabel Ring");
    std::remove(path);
}
