/*
 * Checks the GLES platform layer by creating real contexts and drawing with them. The
 * parameterised tests run once for each requested ES version, first with a pbuffer as the render
 * target, then without a surface. The remaining tests cover function lookup, the rule that a
 * context is current on one thread at a time, and refused requests. Each test first calls
 * RequireGlesDisplay, and a context has to be made current before any gl call.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/gles/GlesPlatform.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace
{
class GlesPlatformTest : public testing::TestWithParam<int>
{
protected:
    // Runs before each parameterised test; without a display it ends the whole process, so the
    // tests below can rely on one.
    void SetUp() override { RequireGlesDisplay(); }
};

TEST_P(GlesPlatformTest, ContextOfEachVersionRunsOnLlvmpipe)
{
    std::string error;
    gles::Context* context = gles::CreateContext(GetParam(), 16, 8, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    EXPECT_EQ(gles::GetCurrentContext(), context);
    EXPECT_EQ(gles::GetContextVersion(context), GetParam());

    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
    // Mesa answers a 2.0 request with a compatible 3.x context.
    ASSERT_EQ(version.rfind("OpenGL ES ", 0), 0u) << version;
    // "OpenGL ES " is 10 characters long, so index 10 holds the major version digit. A higher
    // version than requested is accepted.
    EXPECT_GE(version[10] - '0', GetParam()) << version;

    // The pbuffer is the default framebuffer: clear it and read a pixel back.
    glViewport(0, 0, 16, 8);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    // 0.5 * 255 is 127.5, which may be rounded either way.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 24);

    EXPECT_TRUE(gles::ReleaseCurrent());
    EXPECT_EQ(gles::GetCurrentContext(), nullptr);
    gles::DestroyContext(context);
}

TEST_P(GlesPlatformTest, SurfacelessContextRendersIntoFramebufferObjects)
{
    std::string error;
    // A size of 0 by 0 asks for a context without a surface, so there is no default framebuffer to
    // draw on and the test has to bring its own.
    gles::Context* context = gles::CreateContext(GetParam(), 0, 0, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 4, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Only 0 and 1 are used because they survive the 4 bits per channel of GL_RGBA4 exactly; full
    // green still reads back as 255.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    // Destroyed while still current, unlike in the test above: DestroyContext must also clear the
    // thread's current context.
    gles::DestroyContext(context);
    EXPECT_EQ(gles::GetCurrentContext(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, GlesPlatformTest, testing::Values(2, 3));

TEST(GlesPlatform, EntryPointsByName)
{
    RequireGlesDisplay();
    // Lookup must give the very function the program is linked to, not merely a working one.
    EXPECT_EQ(gles::GetProcAddress("glClear"), reinterpret_cast<void*>(&glClear));
    EXPECT_NE(gles::GetProcAddress("eglGetProcAddress"), nullptr);
    EXPECT_EQ(gles::GetProcAddress(""), nullptr);
    EXPECT_EQ(gles::GetProcAddress(nullptr), nullptr);
    EXPECT_EQ(gles::GetProcAddress("movraNoSuchEntryPoint"), nullptr);
}

TEST(GlesPlatform, ContextsAreCurrentPerThread)
{
    RequireGlesDisplay();
    std::string error;
    gles::Context* context = gles::CreateContext(3, 4, 4, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    // Starts as the context itself, so a null afterwards can only have been written by the other
    // thread.
    gles::Context* seenOnOtherThread = context;
    std::thread([&] { seenOnOtherThread = gles::GetCurrentContext(); }).join();
    EXPECT_EQ(seenOnOtherThread, nullptr);
    // Released here, the context can be taken by another thread.
    ASSERT_TRUE(gles::ReleaseCurrent());
    bool madeCurrent = false;
    std::thread([&] {
        madeCurrent = gles::MakeCurrent(context);
        // The thread gives the context up before it ends, so that it is current nowhere when the
        // main thread destroys it.
        gles::ReleaseCurrent();
    }).join();
    EXPECT_TRUE(madeCurrent);
    gles::DestroyContext(context);
}

TEST(GlesPlatform, RefusedRequests)
{
    RequireGlesDisplay();
    std::string error;
    // Version 1 is refused with null and a reason, and the display stays usable afterwards.
    EXPECT_EQ(gles::CreateContext(1, 4, 4, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(gles::GetDisplayDescription().empty());
}
}
