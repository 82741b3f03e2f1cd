// Texture2D's pixel access, read-back of the back buffer on Mesa, encoding, Resize and Apply.
#include <gtest/gtest.h>

#include <GLES3/gl31.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Owns one initialised texture. Its fixed name "pixels" is what the log messages compared below
// contain.
struct PixelTexture
{
    Texture2D* texture;
    PixelTexture(int width, int height, int format, int flags = 0, int images = 1)
    {
        static bool started = false;
        if (!started)
        {
            started = true;
            StartTextureClassesForTests();
        }
        texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        texture->SetName("pixels");
        // EXPECT is used because gtest's ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, images));
    }
    ~PixelTexture() { DestroyObjectNoChecks(texture); }
    Texture2D* operator->() const { return texture; }
};

// The four stored bytes at a position in level 0 of image 0; for ARGB32 they are alpha, red,
// green, blue. The step of 4 bytes fits four-byte formats, so with RGB24 just x = 0 falls on a
// pixel's start.
std::vector<uint8_t> ArgbAt(const Texture2D& texture, int x, int y)
{
    ImageReference view;
    EXPECT_TRUE(texture.GetWriteImageReference(view, 0, 0));
    const uint8_t* p = view.GetRowPtr(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}
}

TEST(Texture2DPixels, ChecksOfImageLevelAndReadability)
{
    REQUIRE_GLES3_DEVICE();
    PixelTexture texture(100, 60, kTexFormatARGB32, kTextureInitMipMap, 1);
    // 100 halves to 50, 25, 12, 6, 3 and 1, which makes seven levels, 0 to 6. Level 7 in the cases
    // below is therefore the first invalid one.
    ASSERT_EQ(texture->CountMipmaps(), 7); // the upload size 128 x 64 would have 8
    const ColorRGBAf red(1, 0, 0, 1);
    std::vector<ColorRGBAf> block(4, red);
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // The lambdas capture the locals by reference and run inside this test. The getters still
    // return a colour for a bad image, and its tested channel is 1.
    const Case cases[] = {
        {"SetPixel image 1", [&] { texture->SetPixel(1, 0, 0, red); },
         "SetPixel called on an undefined image (valid values are 0 - 0"},
        {"SetPixels image 1", [&] { texture->SetPixels(0, 0, 2, 2, 4, block.data(), 0, 1); },
         "SetPixels called on an undefined image (valid values are 0 - 0"},
        {"SetPixels level 7", [&] { texture->SetPixels(0, 0, 2, 2, 4, block.data(), 7, 0); }, "Invalid mip level"},
        {"GetPixels image -1", [&] { texture->GetPixels(0, 0, 2, 2, 0, block.data(), -1); },
         "GetPixels called on an undefined image (valid values are 0 - 0"},
        {"GetPixel image 1", [&] { EXPECT_EQ(texture->GetPixel(1, 0, 0).r, 1.0f); },
         "GetPixel called on an undefined image (valid values are 0 - 0"},
        {"GetPixelBilinear image 3", [&] { EXPECT_EQ(texture->GetPixelBilinear(3, 0, 0).g, 1.0f); },
         "GetPixelBilinear called on an undefined image (valid values are 0 - 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new log for each case keeps the count of 1 free of lines from the case before.
        gles3_test::LogLines log;
        c.call();
        EXPECT_EQ(log.Count(c.message), 1) << testing::PrintToString(log.lines);
    }
    // 205 is the value a new texture is filled with, so the rejected writes above left the pixel
    // alone.
    EXPECT_EQ(ArgbAt(*texture.texture, 0, 0), (std::vector<uint8_t>{205, 205, 205, 205}));

    // Wrap mode decides what a position outside the image reaches.
    texture->SetPixel(0, 0, 0, ColorRGBAf(0, 1, 0, 1));
    // Mode 0 repeats: (100, 60) in a 100 x 60 image wraps round to (0, 0), the pixel just set to
    // green.
    texture->SetWrapMode(0);
    EXPECT_EQ(texture->GetPixel(0, 100, 60).g, 1.0f);
    PixelTexture empty(0, 0, kTexFormatARGB32);
    // The second argument releases the CPU copy, so the GetPixel below has nothing to read: it
    // logs the message and returns white, whose four channels add up to 4.
    texture->Apply(false, true);
    gles3_test::LogLines log;
    const ColorRGBAf white = texture->GetPixel(0, 0, 0);
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
    EXPECT_EQ(log.Count("Texture 'pixels' is not readable, the texture memory can not be accessed from scripts. You "
                        "can make the texture readable in the Texture Import Settings."),
              1);
}

TEST(Texture2DPixels, Pixels32Blocks)
{
    REQUIRE_GLES3_DEVICE();
    // 4 x 2 needs 8 colours. RGB24 has no alpha, so the 99 written below is lost and reads back as
    // 255.
    PixelTexture texture(4, 2, kTexFormatRGB24);
    std::vector<ColorRGBA32> colors(8);
    for (int i = 0; i < 8; ++i)
        colors[i] = ColorRGBA32(static_cast<uint8_t>(i * 30), 1, 2, 99);
    texture->SetPixels32(0, colors.data(), 7); // one short: nothing happens
    // The first byte still holds the fill value 205; colour 0 would have made it 0.
    EXPECT_EQ(ArgbAt(*texture.texture, 0, 0)[0], 205);
    texture->SetPixels32(0, colors.data(), 8);
    std::vector<ColorRGBA32> back(8);
    ASSERT_TRUE(texture->GetPixels32(0, back.data()));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(back[i], ColorRGBA32(static_cast<uint8_t>(i * 30), 1, 2, 255)) << i;
}

TEST(Texture2DPixels, ReadPixelsClipsToTargetAndTexture)
{
    REQUIRE_GLES3_DEVICE();
    // The texture is wider than the 64-pixel target, so clipping against either one can be seen
    // separately.
    PixelTexture texture(80, 8, kTexFormatARGB32);
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(view, 0, 0));
    // Blue marks what was not written. The pass below paints the target red, so a red texel is one
    // that was copied.
    view.ClearImage(ColorRGBA32(0, 0, 255, 255), 3);
    gles3_test::BeginPlainPass(1.0f, 0.0f, 0.0f);
    const std::vector<uint8_t> red = {255, 255, 0, 0}, blue = {255, 0, 0, 255};

    struct Case
    {
        const char* name;
        int sourceX, sourceY, width, height, destinationX, destinationY;
        const char* message; // beside the outside-a-frame notice
    };
    // Column 80 is one past the last column 79. Source x 70 lies beyond the 64-pixel target, so
    // nothing is left after clipping and no particular message is asked for.
    const Case cases[] = {
        {"destination x at the width", 0, 0, 4, 4, 80, 0, "Trying to read pixels out of bounds"},
        {"negative height", 0, 0, 4, -1, 0, 0, "Negative read pixels rectangle width|height"},
        {"wholly right of the target", 70, 0, 10, 2, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gles3_test::LogLines log;
        texture->ReadPixels(0, c.sourceX, c.sourceY, c.width, c.height, c.destinationX, c.destinationY, false, false);
        if (c.message)
        {
            EXPECT_EQ(log.Count(c.message), 1);
        }
        // None of the rejected or empty reads may touch the image, so blue holds after each case.
        EXPECT_EQ(ArgbAt(*texture.texture, 0, 0), blue);
    }
    // Source x -10 and width 50 reads 40 pixels from source x 0.
    texture->ReadPixels(0, -10, 0, 50, 4, 0, 0, false, false);
    // Columns 0 to 39 are red and 40 is not: the ten columns cut off at the left shorten the copy
    // but do not shift its destination. Four rows were read, so row 4 is blue as well.
    EXPECT_EQ(ArgbAt(*texture.texture, 39, 3), red);
    EXPECT_EQ(ArgbAt(*texture.texture, 40, 3), blue);
    EXPECT_EQ(ArgbAt(*texture.texture, 0, 4), blue);
    // The target is 64 wide: reading 40 from x 40 stops at its edge, 24 pixels.
    texture->ReadPixels(0, 40, 0, 40, 4, 50, 4, false, false);
    // The copy starts at column 50 and is 64 - 40 = 24 wide, so 73 is the last red column and 74
    // stays blue.
    EXPECT_EQ(ArgbAt(*texture.texture, 73, 7), red);
    EXPECT_EQ(ArgbAt(*texture.texture, 74, 7), blue);

    PixelTexture rgba(4, 4, kTexFormatRGBA32);
    gles3_test::LogLines log;
    rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(log.Count("Unsupported image format - the texture needs to be ARGB32 or RGB24"), 1);
    PixelTexture alpha(4, 4, kTexFormatAlpha8);
    alpha->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    // The new texture was filled with 205, so 255 shows that Alpha8 was accepted and written.
    EXPECT_EQ(alpha->GetRawImageData()[0], 255);

    // Readability comes first: a texture without CPU data says so before any other check.
    PixelTexture sealed(4, 4, kTexFormatARGB32);
    sealed->Apply(false, true);
    gles3_test::LogLines sealedLog;
    // Destination x 4 equals the width and would be out of bounds as well, but the single log line
    // shows that the readability check ended the call.
    sealed->ReadPixels(0, 0, 0, 4, 4, 4, 0, false, false);
    EXPECT_EQ(sealedLog.Count("Texture 'pixels' is not readable, the texture memory can not be accessed from "
                              "scripts. You can make the texture readable in the Texture Import Settings."),
              1);
    EXPECT_EQ(sealedLog.lines.size(), 1u) << testing::PrintToString(sealedLog.lines);
}

// Without a render texture the source rectangle is in the window's coordinates: a window whose
// origin is not the surface's corner reads from its own corner.
TEST(Texture2DPixels, ReadPixelsFromTheBackBufferStartsAtTheWindowOrigin)
{
    REQUIRE_GLES3_DEVICE();
    PixelTexture texture(4, 4, kTexFormatARGB32);
    gles3_test::BeginPlainPass(1.0f, 0.0f, 0.0f);
    // glClear respects the scissor box, so this turns columns 8 to 15 of rows 0 to 7 green and
    // leaves the rest of the target red. The test is switched off again so that later work is not
    // cut to the box.
    glEnable(GL_SCISSOR_TEST);
    glScissor(8, 0, 8, 8);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    RenderManager& manager = GetRenderManager();
    const Rectf saved = manager.GetWindowRect();
    // With the window's origin at x 8, source (0, 0) means surface (8, 0), which is green. Reading
    // from the surface's corner would give red.
    manager.SetWindowRect(Rectf(8.0f, 0.0f, 56.0f, 64.0f));
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    manager.SetWindowRect(saved);
    EXPECT_EQ(ArgbAt(*texture.texture, 0, 0), (std::vector<uint8_t>{255, 0, 255, 0}));
    // The far corner comes from surface position (11, 3), still inside the green box.
    EXPECT_EQ(ArgbAt(*texture.texture, 3, 3), (std::vector<uint8_t>{255, 0, 255, 0}));
}

TEST(Texture2DPixels, EncodeResizeCompressAndApply)
{
    REQUIRE_GLES3_DEVICE();
    PixelTexture texture(8, 8, kTexFormatARGB32, kTextureInitMipMap);
    DynamicByteArray png, jpg;
    EXPECT_TRUE(texture->EncodeToPNG(png));
    EXPECT_TRUE(texture->EncodeToJPG(jpg, 75));
    // The second byte of a PNG signature is the letter P, and a JPEG stream begins with 0xFF.
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(jpg[0], 0xFF);

    {
        gles3_test::LogLines log;
        EXPECT_FALSE(texture->Resize(4, 4, kTexFormatDXT1, false));
        EXPECT_EQ(log.Count("Can't resize to a compressed texture format"), 1);
        // Compress adds no message of its own, so the log still holds just the line from Resize.
        texture->Compress(true);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    ASSERT_TRUE(texture->Resize(3, 5, kTexFormatARGB32, true));
    EXPECT_EQ(texture->GetDataWidth(), 3);
    // The last pixel of the 3 x 5 image holds the fill value, so a resized texture starts from
    // fresh contents rather than the old pixels.
    EXPECT_EQ(ArgbAt(*texture.texture, 2, 4), (std::vector<uint8_t>{205, 205, 205, 205}));

    ASSERT_TRUE(texture->Resize(8, 8, kTexFormatARGB32, true));
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(view, 0, 0));
    view.ClearImage(ColorRGBA32(10, 20, 30, 40), 3);
    // Rebuilds the smaller levels from the cleared top level, uploads, and then releases the CPU
    // copy. From here the pixels are on the device alone.
    texture->Apply(true, true);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_TRUE(texture->IsDataReleased());
    gles3_test::LogLines log;
    // Encoding reads the CPU copy, so it fails once that is released, although the texture is
    // still uploaded.
    EXPECT_FALSE(texture->EncodeToPNG(png));
    EXPECT_EQ(log.Count("Texture 'pixels' is not readable, the texture memory can not be accessed from scripts. You "
                        "can make the texture readable in the Texture Import Settings."),
              1);
    // A released texture is left alone by unloads without force.
    texture->UnloadFromGfxDevice(false);
    // With the CPU copy gone there is nothing in memory to upload from again.
    EXPECT_TRUE(texture->IsUploaded());
}
