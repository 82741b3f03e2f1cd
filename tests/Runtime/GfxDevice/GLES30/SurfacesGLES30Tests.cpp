/*
 * Tests render surfaces, the framebuffer cache and the paths that read or copy pixels back, all on
 * the shared OpenGL ES 3.0 device. Most tests create surfaces, bind them through SetRenderTargets
 * and then check device state, GL state, pixels, call counts or log lines. Because the device and
 * its cache outlive each test, cache counts are compared with a value taken earlier, and a test
 * that changes the default framebuffer or the back buffer restores it before it ends.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GLES30/FormatsGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/RenderSurfacesGLES30.h"
#include "Runtime/Textures/ImageReference.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

namespace surfaces_gles30_tests
{
// The cast is unchecked, so the handle must hold a surface of the OpenGL ES 3.0 device; it must
// not be used once the surface is destroyed, as that clears the handle.
RenderSurfaceGLES30* Surface(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES30*>(handle.object);
}

TEST(RenderSurfacesGLES30, SurfaceKindsBySamplesAndFlags)
{
    REQUIRE_GLES3_DEVICE();
    // The first case below gives a texture and 4 samples and expects a renderbuffer, which holds
    // just where multisampled rendering into textures is unavailable.
    ASSERT_FALSE(GetGLESCaps().multisampleToTexture);
    ASSERT_GE(GetGLESCaps().sampleCountLimit, 4);
    struct Case
    {
        TextureID texture;
        int samples;
        uint32_t flags;
        int kind;
        int expectedSamples;
        GLenum format;
    };
    const TextureID id = device->CreateTextureID();
    const int limit = GetGLESCaps().sampleCountLimit;
    // Covers a sample count above the limit, which is cut down to it (16 becomes 4 where the limit
    // is 4), and a count of 0, which becomes 1. Flag 4 selects the sRGB format, and 0x40 gives a
    // placeholder with no format at all.
    const Case cases[] = {{id, 4, 0, kSurfaceRenderBufferGLES30, 4, GL_RGBA8},
                          {0, 16, 0, kSurfaceRenderBufferGLES30, std::min(16, limit), GL_RGBA8},
                          {0, 0, 0, kSurfaceRenderBufferGLES30, 1, GL_RGBA8},
                          {id, 1, 4, kSurfaceTexture2DGLES30, 1, GL_SRGB8_ALPHA8},
                          {id, 1, 0x40, kSurfaceDummyGLES30, 1, 0}};
    for (const Case& c : cases)
    {
        RenderSurfaceHandle surface = device->CreateRenderColorSurface(c.texture, 16, 16, c.samples, 0, kTexDim2D, 0, c.flags);
        ASSERT_TRUE(surface.IsValid());
        EXPECT_EQ(Surface(surface)->kind, c.kind) << c.samples;
        EXPECT_EQ(Surface(surface)->samples, c.expectedSamples) << c.samples;
        EXPECT_EQ(Surface(surface)->internalFormat, c.format) << c.samples;
        if (c.kind == kSurfaceRenderBufferGLES30)
        {
            // Even when a texture ID was passed in, a renderbuffer surface must not claim it.
            EXPECT_EQ(surface.object->textureID, 0u);
        }
        device->DestroyRenderSurface(surface);
        EXPECT_FALSE(surface.IsValid());
    }
    // A dimension of 3 in place of kTexDim2D gives an invalid handle, which leaves no surface to
    // destroy.
    RenderSurfaceHandle volume = device->CreateRenderColorSurface(id, 16, 16, 1, 0, 3, 0, 0);
    EXPECT_FALSE(volume.IsValid());
}

TEST(RenderSurfacesGLES30, DepthSurfaces)
{
    REQUIRE_GLES3_DEVICE();
    // Depth format 0 without a texture gives a placeholder: a valid handle with no GL storage
    // behind it.
    RenderSurfaceHandle none = device->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 0, 0);
    EXPECT_EQ(Surface(none)->kind, kSurfaceDummyGLES30);
    RenderSurfaceHandle buffer = device->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 1, 0);
    EXPECT_EQ(Surface(buffer)->kind, kSurfaceRenderBufferGLES30);
    EXPECT_EQ(Surface(buffer)->internalFormat, static_cast<GLenum>(GL_DEPTH24_STENCIL8));
    const TextureID shadowID = device->CreateTextureID();
    // Flag 8 turns the same depth format into a 16-bit depth texture instead of the packed
    // renderbuffer above.
    RenderSurfaceHandle shadow = device->CreateRenderDepthSurface(shadowID, 16, 16, 1, kTexDim2D, 1, 8);
    EXPECT_EQ(Surface(shadow)->kind, kSurfaceTexture2DGLES30);
    EXPECT_EQ(Surface(shadow)->internalFormat, static_cast<GLenum>(GL_DEPTH_COMPONENT16));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(QueryNativeTexture(shadowID)));
    GLint mode = 0, func = 0;
    // Comparison mode is what lets a shadow sampler return the result of a depth test instead of
    // the stored depth.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &func);
    EXPECT_EQ(mode, GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(func, GL_LEQUAL);
    // The texture was bound by a direct GL call, so the cached binding of the device no longer
    // matches.
    device->InvalidateState();

    // A framebuffer holding the placeholder depth gets no depth attachment.
    const TextureID colorID = device->CreateTextureID();
    RenderSurfaceHandle color = device->CreateRenderColorSurface(colorID, 16, 16, 1, 0, kTexDim2D, 0, 0);
    device->SetRenderTargets(1, &color, none, 0, -1);
    // Starts at -1 because GL_NONE is 0: a query that fails and writes nothing cannot pass for an
    // empty attachment.
    GLint type = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    EXPECT_EQ(type, GL_NONE);
    for (RenderSurfaceHandle* s : {&none, &buffer, &shadow, &color})
        device->DestroyRenderSurface(*s);
    // The destroyed colour surface was still the render target, so the device has to fall back to
    // its default framebuffer.
    EXPECT_EQ(device->GetActiveFramebuffer(), device->GetDefaultFramebuffer());
}

TEST(RenderSurfacesGLES30, CurrentTargetSizeIsColourSurfaceZero)
{
    REQUIRE_GLES3_DEVICE();
    // The sizes are crossed on purpose: with 24 x 8 and 4 x 12, taking the smallest sides would
    // give 4 x 8 and the largest 24 x 12, so just the first surface yields 24 x 8.
    RenderSurfaceHandle wide =
        device->CreateRenderColorSurface(device->CreateTextureID(), 24, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle small =
        device->CreateRenderColorSurface(device->CreateTextureID(), 4, 12, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle pair[2] = {wide, small};
    device->SetRenderTargets(2, pair, RenderSurfaceHandle(), 0, -1);
    EXPECT_EQ(device->GetCurrentTargetWidth(), 24);
    EXPECT_EQ(device->GetCurrentTargetHeight(), 8);
    device->SetRenderTargets(1, &small, RenderSurfaceHandle(), 0, -1);
    EXPECT_EQ(device->GetCurrentTargetWidth(), 4);
    EXPECT_EQ(device->GetCurrentTargetHeight(), 12);
    device->DestroyRenderSurface(wide);
    device->DestroyRenderSurface(small);
}

TEST(FramebufferCacheGLES30, BindsOnceDrawBuffersAndDiscards)
{
    REQUIRE_GLES3_DEVICE();
    RenderSurfaceHandle a = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle b = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 2, 0);
    const int changes = device->GetRenderTargetChangeCount();
    device->SetRenderTargets(1, &a, depth, 0, -1);
    // Started after the first bind, so it measures the repeat alone: the same surfaces again must
    // cost no GL call and must not count as a change.
    gles3_test::CallCounter calls;
    device->SetRenderTargets(1, &a, depth, 0, -1);
    EXPECT_EQ(calls.Calls(), 0u);
    EXPECT_EQ(device->GetRenderTargetChangeCount() - changes, 1);

    // Two slots, the second empty: draw buffers are packed to attachment 0 alone.
    RenderSurfaceHandle pair[2] = {a, RenderSurfaceHandle()};
    device->SetRenderTargets(2, pair, depth, 0, -1);
    EXPECT_EQ(gles3_test::IntegerState(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(gles3_test::IntegerState(GL_DRAW_BUFFER1), GL_NONE);
    RenderSurfaceHandle two[2] = {a, b};
    device->SetRenderTargets(2, two, depth, 0, -1);
    EXPECT_EQ(gles3_test::IntegerState(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1);

    // Discarding an attached surface invalidates at once; an unbound one is marked for the
    // next bind of a framebuffer holding it, once.
    RenderSurfaceHandle refresh = b;
    // b is attached to the framebuffer bound just above, so nothing is left pending.
    device->RefreshSurfaceFlags(refresh);
    EXPECT_EQ(Surface(b)->pendingDiscard, 0u);
    // Binding b alone detaches a, which sets up the deferred case: the discard of a is recorded
    // and then used up when a is bound again.
    device->SetRenderTargets(1, &b, RenderSurfaceHandle(), 0, -1);
    device->RefreshSurfaceFlags(refresh = a);
    EXPECT_EQ(Surface(a)->pendingDiscard, 1u);
    device->SetRenderTargets(1, &a, depth, 0, -1);
    EXPECT_EQ(Surface(a)->pendingDiscard, 0u);

    // Destroying a surface removes exactly the framebuffers that use it.
    FramebufferCacheGLES30& cache = device->GetFramebufferCache();
    const size_t cached = cache.GetFramebufferCount();
    device->DestroyRenderSurface(b);
    // Two cached framebuffers hold b: the one with a, b and depth, and the one with b alone. Those
    // with a and no b have to stay.
    EXPECT_EQ(cache.GetFramebufferCount(), cached - 2);
    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(depth);
    EXPECT_EQ(device->GetActiveFramebuffer(), device->GetDefaultFramebuffer());
}

TEST(FramebufferCacheGLES30, StatusTexts)
{
    // These checks need no device, so they run before it is asked for. 0x8CDB is a status of
    // desktop OpenGL that OpenGL ES lacks, and it must get the same text as an arbitrary number.
    EXPECT_STREQ(FramebufferStatusTextGLES30(0x8CD5), "COMPLETE");
    EXPECT_STREQ(FramebufferStatusTextGLES30(0x8CD6), "INCOMPLETE_ATTACHMENT");
    EXPECT_STREQ(FramebufferStatusTextGLES30(0x8CD7), "INCOMPLETE_MISSING_ATTACHMENT");
    EXPECT_STREQ(FramebufferStatusTextGLES30(0x8CD9), "INCOMPLETE_DIMENSIONS");
    EXPECT_STREQ(FramebufferStatusTextGLES30(0x8CDD), "UNSUPPORTED");
    EXPECT_STREQ(FramebufferStatusTextGLES30(0x8CDB), "unknown error");
    EXPECT_STREQ(FramebufferStatusTextGLES30(0x1234), "unknown error");
    REQUIRE_GLES3_DEVICE();
    // Has to exist before the targets are bound, since messages reported earlier are not captured.
    gles3_test::LogLines log;
    RenderSurfaceHandle a = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle b = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle two[2] = {a, b};
    device->SetRenderTargets(2, two, RenderSurfaceHandle(), 0, -1);
    // Attachments of different sizes are complete in OpenGL ES 3.0; an integer target with
    // a float one is not reported as such either: a placeholder colour keeps it complete.
    EXPECT_EQ(log.Count("Framebuffer is not complete"), 0);
    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(b);
}

TEST(FramebufferCacheGLES30, ShellDestroyRemovesStaleFramebuffers)
{
    REQUIRE_GLES3_DEVICE();
    FramebufferCacheGLES30& cache = device->GetFramebufferCache();
    const size_t before = cache.GetFramebufferCount();
    RenderSurfaceBase* color = CreateRenderColorSurfaceGLES30(nullptr, 0, 0, 8, 8, true, 1, false);
    RenderSurfaceBase* depth = CreateRenderDepthSurfaceGLES30(nullptr, 0, 0, 8, 8, true, 1, false);
    // Resolving needs a framebuffer for this pair of surfaces, which adds one cache entry.
    ResolveRenderSurfaceGLES30(color, depth, 0);
    EXPECT_EQ(cache.GetFramebufferCount(), before + 1);
    DestroyRenderSurfaceGLES30(color);
    DestroyRenderDepthSurfaceGLES30(depth);
    // The entry must go with its surfaces; a framebuffer left behind would refer to deleted
    // renderbuffers.
    EXPECT_EQ(cache.GetFramebufferCount(), before);
    device->BindDefaultFramebuffer();
}

TEST(ReadbackGLES30, ScreenshotsFromSingleAndMultisampledTargets)
{
    REQUIRE_GLES3_DEVICE();
    ASSERT_TRUE(gles3_test::InstallBackBuffer(128, 128, 4));
    // Fetched after the reinstall, so that the handle names the new multisampled surface and not
    // the one it replaced.
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, 0);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(1, red, 1.0f, 0);
    // The shell's framebuffer bound by the fallback: a 4-sample back buffer resolves into a
    // scratch framebuffer as large as the rectangle's far corner.
    device->SetDefaultFramebuffer(nullptr);
    device->BindDefaultFramebuffer();
    // Confirms the setup: with no framebuffer object active, the capture below has to take the
    // fallback.
    ASSERT_EQ(device->GetActiveFramebuffer(), nullptr);
    std::vector<uint8_t> pixels(100 * 50 * 4, 0);
    const size_t scratch = device->GetFramebufferCache().GetScratchCount();
    // The rectangle starts at (10, 20) and measures 100 x 50, so its far corner is (110, 70), the
    // scratch size checked next.
    ASSERT_TRUE(device->CaptureScreenshot(10, 20, 100, 50, pixels.data()));
    EXPECT_EQ(device->GetFramebufferCache().GetScratchCount(), scratch + 1);
    EXPECT_TRUE(device->GetFramebufferCache().HasScratch(GL_RGBA8, 110, 70));
    EXPECT_EQ(pixels[0], 255);
    // Byte 19996 starts the last pixel, so the first and the last corner of the rectangle are both
    // seen to be filled.
    EXPECT_EQ(pixels[pixels.size() - 4], 255);
    // The default framebuffer was set to null above; binding the back buffer's own surfaces
    // through the shell call puts it back before the next capture.
    SetRenderTargetsGLES30(GetBackBufferFramebufferGLES30()->GetKey().colors[0],
                           GetBackBufferFramebufferGLES30()->GetKey().depth);
    device->BindDefaultFramebuffer();
    // Through the active (multisampled) framebuffer too.
    std::vector<uint8_t> corner(4 * 4 * 4, 0);
    // 124 + 4 = 128, so this rectangle ends exactly at the edge of the back buffer.
    ASSERT_TRUE(device->CaptureScreenshot(124, 124, 4, 4, corner.data()));
    EXPECT_EQ(corner[0], 255);
    // Later tests share the device and count on the usual size and a single sample.
    ASSERT_TRUE(gles3_test::InstallBackBuffer(gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, 1));

    // A half-float render texture is refused.
    gles3_test::LogLines log;
    RenderSurfaceHandle half = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 2, 0);
    device->SetRenderTargets(1, &half, RenderSurfaceHandle(), 0, -1);
    // Filled with 7 so that a refused capture can be seen to leave the memory alone.
    std::vector<uint8_t> none(8 * 8 * 4, 7);
    EXPECT_FALSE(device->CaptureScreenshot(0, 0, 8, 8, none.data()));
    EXPECT_EQ(log.Count("Active FBO is not compatible with screenshots"), 1);
    EXPECT_EQ(none[0], 7);
    device->DestroyRenderSurface(half);
}

TEST(ReadbackGLES30, ReadbackImageWritesOnlyInsideTheImage)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass(0.0f, 1.0f, 0.0f);
    // RGB24 goes through the temporary buffer and the image blitter.
    std::vector<uint8_t> rgb(8 * 8 * 3, 9);
    // Rows are 8 x 3 = 24 bytes with no padding.
    ImageReference image(8, 8, 24, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 4, 4, 2, 2));
    // Pixel (2, 2) starts at byte (2 x 8 + 2) x 3 = 54 and its green value is byte 55. Byte 0 lies
    // outside the written area and keeps the fill value 9.
    EXPECT_EQ(rgb[(2 * 8 + 2) * 3 + 1], 255);
    EXPECT_EQ(rgb[0], 9);
    // A rectangle reaching past the image is clipped to it.
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 16, 16, 6, 6));
    // From (6, 6) just 2 x 2 of the 16 x 16 pixels fit. Pixel (7, 7) is the last of the image, so
    // a write past it would run off the vector.
    EXPECT_EQ(rgb[(7 * 8 + 7) * 3 + 1], 255);
    // Straight into an RGBA image whose rows match.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    ImageReference direct(4, 4, 16, kTexFormatRGBA32, rgba.data());
    ASSERT_TRUE(device->ReadbackImage(direct, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(rgba[1], 255);
    // Column 4 is already outside a 4-pixel row, so clipping leaves nothing and the call reports
    // failure.
    EXPECT_FALSE(device->ReadbackImage(direct, 0, 0, 4, 4, 4, 0));
}

TEST(ReadbackGLES30, GrabPathsAndRefusals)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::LogLines log;
    RenderSurfaceHandle msaa = device->CreateRenderColorSurface(0, 8, 8, 4, 0, kTexDim2D, 0, 0);
    device->GrabIntoRenderTexture(msaa, RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(log.Count("Grabbing to MSAA RenderSurfaces is not supported"), 1);
    RenderSurfaceHandle integer = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 17, 0);
    // Makes the back buffer the source of the grab, so a normalised colour format meets the
    // integer target.
    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);
    device->GrabIntoRenderTexture(integer, RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(log.Count("Conversion between integer and non-integer RenderSurfaces is not supported"), 1);

    // From the back buffer (blit path: a framebuffer is active) into an RGB565 texture.
    const TextureID id = device->CreateTextureID();
    RenderSurfaceHandle target = device->CreateRenderColorSurface(id, 8, 8, 1, 0, kTexDim2D, 4, 0);
    device->GrabIntoRenderTexture(target, RenderSurfaceHandle(), 0, 0, 8, 8);
    // Pixel() reads the bound framebuffer, so the grabbed texture has to become the render target
    // first. Full and zero channels survive the 5 and 6 bit storage exactly, which is why 255 can
    // be expected.
    device->SetRenderTargets(1, &target, RenderSurfaceHandle(), 0, -1);
    EXPECT_EQ(gles3_test::Pixel(3, 3)[2], 255);

    // From the shell's single-sampled framebuffer with no framebuffer object active: the
    // copy path (glCopyTexSubImage2D) into a 2D texture of no more channels.
    gles3_test::BeginPlainPass(1.0f, 0.0f, 0.0f);
    device->SetDefaultFramebuffer(nullptr);
    device->BindDefaultFramebuffer();
    // Without this the device would still have a framebuffer object active and the grab would blit
    // again.
    ASSERT_EQ(device->GetActiveFramebuffer(), nullptr);
    gles3_test::CallCounter copyCalls;
    device->GrabIntoRenderTexture(target, RenderSurfaceHandle(), 0, 0, 8, 8);
    // Six queries of the source, the texture bind and the copy; a blit takes more.
    EXPECT_LE(copyCalls.Calls(), 8u);
    // Gives the device its default framebuffer back, which the final bind of this test and later
    // tests depend on.
    SetRenderTargetsGLES30(GetBackBufferFramebufferGLES30()->GetKey().colors[0],
                           GetBackBufferFramebufferGLES30()->GetKey().depth);
    device->SetRenderTargets(1, &target, RenderSurfaceHandle(), 0, -1);
    EXPECT_EQ(gles3_test::Pixel(3, 3)[0], 255);
    // The blue of the earlier grab must be gone, which proves that the copy wrote the texture and
    // the test is not reading old content.
    EXPECT_EQ(gles3_test::Pixel(3, 3)[2], 0);
    device->BindDefaultFramebuffer();

    // A depth-only framebuffer has nothing to grab from: reported, nothing copied.
    RenderSurfaceHandle depthOnly = device->CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 2, 0);
    RenderSurfaceHandle noColor;
    // Zero colour targets are passed; noColor just gives the call a valid pointer.
    device->SetRenderTargets(0, &noColor, depthOnly, 0, -1);
    device->GrabIntoRenderTexture(target, RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(log.Count("has no color surface to grab from"), 1);
    for (RenderSurfaceHandle* s : {&msaa, &integer, &target, &depthOnly})
        device->DestroyRenderSurface(*s);
}

TEST(ReadbackGLES30, ResolveColorSurfaceBlitsSamples)
{
    REQUIRE_GLES3_DEVICE();
    RenderSurfaceHandle msaa = device->CreateRenderColorSurface(0, 16, 16, 4, 0, kTexDim2D, 0, 0);
    const TextureID id = device->CreateTextureID();
    RenderSurfaceHandle resolved = device->CreateRenderColorSurface(id, 16, 16, 1, 0, kTexDim2D, 0, 0);
    // The multisampled surface is bound so that the clear fills its samples before the resolve
    // reads them.
    device->SetRenderTargets(1, &msaa, RenderSurfaceHandle(), 0, -1);
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    device->Clear(1, yellow, 1.0f, 0);
    device->ResolveColorSurface(msaa, resolved);
    // Samples cannot be read directly, as glReadPixels fails on a multisampled framebuffer, so the
    // check reads the single-sampled copy.
    device->SetRenderTargets(1, &resolved, RenderSurfaceHandle(), 0, -1);
    const std::vector<uint8_t> pixel = gles3_test::Pixel(5, 5);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    device->DestroyRenderSurface(msaa);
    device->DestroyRenderSurface(resolved);
}
}
