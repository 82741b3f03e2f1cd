// Render surfaces and read-back: the textures of colour and depth surfaces, screenshots with
// their rows flipped, regions clipped to both images, grabs by blit, and the frame going on
// after a read-back on a new command buffer with a pass that loads the target.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/Metal/MetalSurfaces.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
class MetalSurfacesTest : public MetalRecordingTest
{
protected:
    void SetUp() override
    {
        MetalRecordingTest::SetUp();
        MetalResetFrameState();
        queue = GetMetalSystemDevice()->newCommandQueue();
        MetalSetCommandQueue(queue);
        SetMetalFrameDevice(&device);
        device.invalidateState = [this] { ++invalidations; };
    }
    void TearDown() override
    {
        MetalResetFrameState();
        SetMetalFrameDevice(nullptr);
        queue->Drain();
        queue.reset();
        MetalClearTextureMap();
        MetalRecordingTest::TearDown();
    }
    // Row r of the texture (from the top) holds r in red, the column in green.
    static void FillRows(mtl::Texture& texture)
    {
        const uint64_t w = texture.width(), h = texture.height();
        std::vector<uint8_t> pixels(w * h * 4);
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x)
            {
                pixels[(y * w + x) * 4 + 0] = static_cast<uint8_t>(y);
                pixels[(y * w + x) * 4 + 1] = static_cast<uint8_t>(x);
                pixels[(y * w + x) * 4 + 3] = 255;
            }
        texture.replaceRegion(mtl::Region{{0, 0, 0}, {w, h, 1}}, 0, pixels.data(), w * 4);
    }

    mtl::CommandQueueRef queue;
    MetalFrameDevice device;
    int invalidations = 0;
};
} // namespace

TEST_F(MetalSurfacesTest, SurfaceTextures)
{
    MetalRenderSurface* msaa = MetalCreateColorSurface(11, 64, 32, 9, 2, 7, 0);
    ASSERT_NE(msaa->texture, nullptr);
    EXPECT_EQ(msaa->samples, 4); // clamped
    EXPECT_EQ(msaa->texture->textureType(), mtl::TextureType2DMultisample);
    EXPECT_EQ(msaa->texture->pixelFormat(), 70u);
    ASSERT_NE(msaa->secondTexture, nullptr);
    EXPECT_EQ(msaa->secondTexture->sampleCount(), 1u);
    EXPECT_EQ(MetalFindTexture(11)->texture, msaa->texture);

    MetalRenderSurface* resolved = MetalCreateColorSurface(12, 64, 32, 1, 2, 7, MetalRenderSurface::kFlagSRGB);
    EXPECT_EQ(resolved->texture->pixelFormat(), 71u);
    MetalResolveColorSurface(msaa, resolved);
    EXPECT_EQ(MetalFindTexture(12)->texture, msaa->secondTexture);

    MetalRenderSurface* mips = MetalCreateColorSurface(0, 64, 16, 0, 4, 0, MetalRenderSurface::kFlagMipmaps);
    EXPECT_EQ(mips->samples, 1);
    EXPECT_EQ(mips->texture, nullptr); // a cube must be square: refused by the descriptor check
    MetalRenderSurface* square = MetalCreateColorSurface(0, 64, 64, 1, 4, 0, MetalRenderSurface::kFlagMipmaps);
    EXPECT_EQ(square->texture->textureType(), mtl::TextureTypeCube);
    EXPECT_EQ(square->texture->mipmapLevelCount(), 7u);

    MetalRenderSurface* stencil = MetalCreateDepthSurface(0, 16, 16, 1, 2, 2, 0);
    EXPECT_EQ(stencil->texture->pixelFormat(), 252u);
    ASSERT_NE(stencil->secondTexture, nullptr);
    EXPECT_EQ(stencil->secondTexture->pixelFormat(), 253u);
    MetalRenderSurface* depthOnly = MetalCreateDepthSurface(0, 16, 16, 1, 2, 1, 0);
    EXPECT_EQ(depthOnly->secondTexture, nullptr);
    MetalRenderSurface* dummy = MetalCreateDepthSurface(0, 16, 16, 1, 2, 0, MetalRenderSurface::kFlagDummy);
    EXPECT_EQ(dummy->texture, nullptr);
    EXPECT_EQ(dummy->flags, static_cast<uint32_t>(MetalRenderSurface::kFlagDummy));

    MetalRefreshSurfaceFlags(resolved);
    EXPECT_EQ(resolved->loadMark, 2);
    for (MetalRenderSurface* s : {msaa, resolved, mips, square, stencil, depthOnly, dummy})
    {
        MetalRenderSurface* p = s;
        MetalDestroySurface(p);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(MetalFindTexture(11), nullptr);
    MetalRenderSurface backBuffer;
    backBuffer.backBuffer = 1;
    MetalRenderSurface* kept = &backBuffer;
    MetalDestroySurface(kept);
    EXPECT_EQ(kept, &backBuffer); // the shell's surfaces are never destroyed here
}

// The shell's textures: a record's own ID, or a new ID of the current device; ID 0 registers nothing.
TEST_F(MetalSurfacesTest, ExternalTexturesAreRegisteredUnderTheRecordsIdOrANewOne)
{
    mtl::TextureDescriptor d;
    d.width = d.height = 8;
    d.pixelFormat = 80;
    const mtl::TextureRef texture = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    ASSERT_NE(texture, nullptr);

    MetalRenderSurface* record = MetalCreateRenderSurface(nullptr, true, 21, MetalSurfaceSize{8, 8, 1, 1}, 0);
    EXPECT_EQ(MetalRegisterExternalTexture(record, texture), 21u);
    ASSERT_NE(MetalFindTexture(21), nullptr);
    EXPECT_EQ(MetalFindTexture(21)->texture, texture);

    MetalRenderSurface* withoutID = MetalCreateRenderSurface(nullptr, true, 0, MetalSurfaceSize{8, 8, 1, 1}, 0);
    const size_t before = MetalTextureCount();
    EXPECT_EQ(MetalRegisterExternalTexture(withoutID, texture), 0u);
    EXPECT_EQ(MetalRegisterExternalTexture(nullptr, nullptr), 0u);
    EXPECT_EQ(MetalRegisterExternalTexture(nullptr, texture), 0u) << "no current device to make an ID";
    EXPECT_EQ(MetalTextureCount(), before);

    RecordingGfxDevice gfx(kGfxRendererMetal);
    SetGfxDevice(&gfx);
    const uint64_t made = MetalRegisterExternalTexture(nullptr, texture);
    SetGfxDevice(nullptr);
    EXPECT_NE(made, 0u);
    ASSERT_NE(MetalFindTexture(made), nullptr);
    EXPECT_EQ(MetalFindTexture(made)->texture, texture);
    MetalDestroyRenderSurface(record);
    MetalDestroyRenderSurface(withoutID);
}

TEST_F(MetalSurfacesTest, ScreenshotRowsAreFlippedAndTheFrameGoesOn)
{
    MetalRenderSurface* color = MetalCreateColorSurface(0, 4, 100, 1, 2, 7, 0);
    MetalRenderSurface* depth = MetalCreateDepthSurface(0, 4, 100, 1, 2, 1, 0);
    color->backBuffer = depth->backBuffer = 1;
    FillRows(*color->texture);
    MetalBeginFrameWithBackBuffer(color, depth, 1);
    ASSERT_NE(MetalEnsureEncoder(), nullptr);
    mtl::CommandBuffer* before = MetalGetCurrentCommandBuffer();

    std::vector<uint8_t> shot(4 * 10 * 4);
    ASSERT_TRUE(MetalCaptureScreenshot(0, 0, 4, 10, shot.data()));
    // Rows 0..9 from the bottom are texture rows 90..99; row 0 of the output is row 99.
    EXPECT_EQ(shot[0], 99);
    EXPECT_EQ(shot[9 * 16], 90);
    EXPECT_EQ(shot[1 * 4 + 1], 1); // column 1
    // The frame continues on a new command buffer; the next draw loads the target.
    EXPECT_NE(MetalGetCurrentCommandBuffer(), before);
    EXPECT_EQ(GetMetalFrameState().encoderState, kMetalEncoderTargetSet);
    EXPECT_EQ(invalidations, 2); // the target change, the read-back
    ASSERT_NE(MetalEnsureEncoder(), nullptr);
    size_t loads = 0;
    for (const std::string& line : Rec().Lines())
        loads += line.find(".color 0 " + GetMetalFrameState().backBufferColor.texture->Name() +
                           " level 0 slice 0 load load") != std::string::npos;
    EXPECT_EQ(loads, 1u);
    MetalRenderSurface* c = color;
    MetalRenderSurface* d = depth;
    c->backBuffer = d->backBuffer = 0;
    MetalDestroySurface(c);
    MetalDestroySurface(d);
}

TEST_F(MetalSurfacesTest, ReadbackIsClippedToBothImages)
{
    MetalRenderSurface* color = MetalCreateColorSurface(0, 8, 8, 1, 2, 7, 0);
    FillRows(*color->texture);
    MetalAcquireCommandBuffer();
    device.SetRenderTargets(1, &color, nullptr, 0, 0);

    // A 6 x 6 request at (4, 4) of an 8 x 8 target into a 5 x 5 image at (2, 2): 3 x 3 lands.
    std::vector<uint8_t> pixels(5 * 5 * 4, 0xEE);
    ImageReference image(5, 5, 20, 4, pixels.data());
    ASSERT_TRUE(MetalReadbackImage(image, 4, 4, 6, 6, 2, 2));
    // Image row 2 is the region's bottom row, y = 4 from the bottom: texture row 3.
    EXPECT_EQ(pixels[(2 * 5 + 2) * 4 + 0], 3);
    EXPECT_EQ(pixels[(2 * 5 + 2) * 4 + 1], 4);
    EXPECT_EQ(pixels[(4 * 5 + 4) * 4 + 0], 1);
    EXPECT_EQ(pixels[(1 * 5 + 2) * 4 + 0], 0xEE); // outside the destination rectangle
    EXPECT_EQ(pixels[(2 * 5 + 1) * 4 + 0], 0xEE);

    MetalReadback readback;
    ASSERT_TRUE(MetalReadPixels(*color, -2, 6, 20, 20, readback));
    EXPECT_EQ(readback.width, 8);
    EXPECT_EQ(readback.height, 2);
    EXPECT_FALSE(MetalReadbackImage(image, 0, 0, 4, 4, 5, 0)); // nothing fits
    MetalDestroySurface(color);
}

TEST_F(MetalSurfacesTest, GrabCopiesByBlitWhenFormatsMatch)
{
    MetalRenderSurface* color = MetalCreateColorSurface(0, 8, 8, 1, 2, 7, 0);
    MetalRenderSurface* target = MetalCreateColorSurface(0, 4, 4, 1, 2, 7, 0);
    FillRows(*color->texture);
    MetalAcquireCommandBuffer();
    device.SetRenderTargets(1, &color, nullptr, 0, 0);
    MetalGrabIntoRenderTexture(target, 0, 0, 4, 4); // no open pass: nothing
    EXPECT_EQ(Rec().Count("blitEncoder"), 0u);
    ASSERT_NE(MetalEnsureEncoder(), nullptr);
    MetalGrabIntoRenderTexture(target, 6, 2, 4, 4); // clipped to 2 x 4
    uint8_t pixel[4];
    target->texture->getBytes(pixel, 4, mtl::Region{{1, 3, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(pixel[0], 5);
    EXPECT_EQ(pixel[1], 7);
    EXPECT_EQ(GetMetalFrameState().encoderState, kMetalEncoderTargetSet);
    MetalDestroySurface(color);
    MetalDestroySurface(target);
}
