#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/gles/GlesPlatform.h"
#include "tests/platform/gles/GlesTestDisplay.h"

// A display opened ahead on a thread of its own is the one OpenDisplay answers; closing
// waits for an opening still in progress, and the display can be opened again after.
TEST(GlesPlatform, PreparedDisplayIsTheOneOpened)
{
    RequireGlesDisplay();
    gles::CloseDisplay();
    EXPECT_FALSE(gles::IsDisplayOpen());
    gles::PrepareDisplay(3);
    gles::PrepareDisplay(2);  // already being opened: nothing more
    std::string error;
    ASSERT_TRUE(gles::OpenDisplay(error)) << error;
    EXPECT_TRUE(gles::IsDisplayOpen());
    gles::Context* context = gles::CreateContext(3, 4, 4, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    gles::DestroyContext(context);

    // Once open, preparing again does nothing.
    gles::PrepareDisplay(3);
    EXPECT_TRUE(gles::IsDisplayOpen());

    gles::CloseDisplay();
    gles::PrepareDisplay(2);
    gles::CloseDisplay();
    EXPECT_FALSE(gles::IsDisplayOpen());
    ASSERT_TRUE(gles::OpenDisplay(error)) << error;
    EXPECT_TRUE(gles::IsDisplayOpen());
}
