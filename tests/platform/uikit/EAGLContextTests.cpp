/*
 * Runs EAGLContext against a GLES display: a layer gives a renderbuffer its storage, presenting
 * copies the pixels back into the layer, and a second context shares the first one's textures. GL
 * calls act on the context that is current on the thread, so each test makes one current before
 * its first GL call. Requests with a wrong version, a context that is not current or no bound
 * renderbuffer are expected to fail by return value.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>

#include "platform/uikit/EAGLContext.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace eagl_context_tests
{
struct ContextFixture : ::testing::Test
{
    void SetUp() override { RequireGlesDisplay(); }
    // Runs even when an assertion ends a test early, so no context stays current for the next
    // test.
    void TearDown() override { EAGLContext::setCurrentContext(nullptr); }
};
}

using eagl_context_tests::ContextFixture;

TEST_F(ContextFixture, TheLayerGetsStorageOfItsSizeAndPresentingReadsTheRenderbufferBack)
{
    std::string error;
    EAGLContext* context = EAGLContext::Create(2, nullptr, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    EXPECT_EQ(EAGLContext::currentContext(), context);

    CAEAGLLayer layer;
    // The storage takes its size from the layer, so this comes first. Unequal sides would expose
    // swapped width and height.
    layer.setDrawableSize(8, 4);
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // Opaque red makes the first pixel's bytes predictable: 255 at index 0, 0 at index 1 and 255
    // at index 3.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    int presented = 0;
    layer.setPresentHandler([&](const CAEAGLLayer&) { ++presented; });
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(layer.presentCount(), 1u);
    // The sizes are asserted before the contents are indexed; 8 by 4 pixels of 4 bytes make 128
    // bytes.
    ASSERT_EQ(layer.contentsWidth(), 8);
    ASSERT_EQ(layer.contentsHeight(), 4);
    ASSERT_EQ(layer.contents().size(), 8u * 4u * 4u);
    EXPECT_EQ(layer.contents()[0], 255);
    EXPECT_EQ(layer.contents()[1], 0);
    EXPECT_EQ(layer.contents()[3], 255);
    // The application's framebuffer binding is left as it was.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);

    // Releasing the storage forgets the layer: presenting that renderbuffer does nothing.
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, nullptr));
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));
    // The GL names are deleted while their context is still current; the context is released and
    // deleted only after that.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    EAGLContext::setCurrentContext(nullptr);
    delete context;
}

TEST_F(ContextFixture, SharedContextsSeeTheSameTexturesAndBadRequestsAreRefused)
{
    std::string error;
    EXPECT_EQ(EAGLContext::Create(1, nullptr, error), nullptr);
    EXPECT_EQ(error, "only OpenGL ES 2 and 3 contexts exist");

    EAGLContext* first = EAGLContext::Create(2, nullptr, error);
    ASSERT_NE(first, nullptr) << error;
    EAGLContext* second = EAGLContext::Create(2, first, error);
    ASSERT_NE(second, nullptr) << error;
    ASSERT_TRUE(EAGLContext::setCurrentContext(first));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name. It becomes a texture at the first bind, and without that
    // glIsTexture would return false in either context.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(EAGLContext::setCurrentContext(second));
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    // Storage needs the context to be current and a renderbuffer bound.
    CAEAGLLayer layer;
    layer.setDrawableSize(2, 2);
    // The second context is current here, so the first one refuses.
    EXPECT_FALSE(first->renderbufferStorage(GL_RENDERBUFFER, &layer));
    // Unbinding leaves the missing renderbuffer as the reason for the next refusal, since the
    // second context is current.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(second->renderbufferStorage(GL_RENDERBUFFER, &layer));
    EAGLContext::setCurrentContext(nullptr);
    delete second;
    delete first;
}
