// A device whose shell installs no back buffer takes the framebuffer bound at its first use
// as the back buffer, described by that framebuffer's bits. It runs with these tests because
// they start a fresh context and device for each test.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"

namespace uninstalled_back_buffer_tests
{
TEST(UninstalledBackBuffer, TheBoundFramebufferIsDescribedByItsBitsAndDrawnInto)
{
    constexpr int kSize = 16;
    if (!threaded_test::StartShell(kSize))
        return;
    GfxDevice* created = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    ASSERT_NE(created, nullptr);
    GfxDeviceGLES20* device = static_cast<GfxDeviceGLES20*>(created);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);

    // A 16-bit colour, 16-bit depth framebuffer of the shell's own, bound before the first use.
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kSize, kSize);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSize, kSize);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    device->SetViewport(0, 0, kSize, kSize);
    const float green[4] = {0, 1, 0, 1};
    device->Clear(7, green, 1.0f, 0);
    EXPECT_EQ(device->GetBackBufferColorRecord()->format, 4) << "5/6/5 colour bits";
    EXPECT_EQ(device->GetBackBufferDepthRecord()->format, 1) << "16 depth bits";
    EXPECT_EQ(device->GetFramebufferDepthFormat(), 1);

    // The back buffer is that framebuffer, also after another target was used.
    const TextureID texture = device->CreateTextureID();
    RenderSurfaceHandle other = device->CreateRenderColorSurface(texture, kSize, kSize, 1, 0, kTexDim2D, 0, 0);
    device->SetRenderTargets(1, &other, RenderSurfaceHandle(), 0, -1);
    const float red[4] = {1, 0, 0, 1};
    device->Clear(1, red, 1.0f, 0);
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
    const float blue[4] = {0, 0, 1, 1};
    device->Clear(1, blue, 1.0f, 0);
    device->FinishRendering();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    uint8_t pixel[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);

    device->DestroyRenderSurface(other);
    threaded_test::DestroyDevice(device);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, renderbuffers);
    threaded_test::StopShell();
}
}
