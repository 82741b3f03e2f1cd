/*
 * Uploads small textures through the GLES3 device and then asks OpenGL ES itself what arrived:
 * internal format, level sizes, filters, bindings or rendered pixels. Log captures and allocation
 * records cover what GL cannot report. Each test begins with REQUIRE_GLES3_DEVICE, which brings
 * the device variable into scope. The query helpers bind textures with raw GL calls, so the
 * device's cached bindings no longer match the context afterwards. That is why the tests end with
 * InvalidateState, and why it also comes before a SetTexture call whose effect on the context is
 * checked.
 */
#include <gtest/gtest.h>


#include <GLES3/gl31.h>

#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/FormatsGLES30.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/ImageReference.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

namespace textures_gles30_tests
{
// Leaves the texture bound to the target on the active unit, without the device knowing. The value
// starts at 0 because GL writes nothing on an error, and a level without storage also reports
// width 0, so the tests read 0 as "no such level". The level query needs ES 3.1, hence the gl31
// header.
GLint LevelParameter(GLenum target, TextureID texture, int level, GLenum name)
{
    glBindTexture(target, static_cast<GLuint>(QueryNativeTexture(texture)));
    GLint value = 0;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

// Same binding side effect as LevelParameter, but reads state that belongs to the whole texture,
// such as filters and the maximum level.
GLint TextureParameter(GLenum target, TextureID texture, GLenum name)
{
    glBindTexture(target, static_cast<GLuint>(QueryNativeTexture(texture)));
    GLint value = 0;
    glGetTexParameteriv(target, name, &value);
    return value;
}

TEST(TexturesGLES30, InternalFormatsByFormatAndColorSpace)
{
    REQUIRE_GLES3_DEVICE();
    std::vector<uint8_t> data(16 * 16 * 4, 128);
    struct Case
    {
        int format;
        int colorSpace;
        GLenum internal;
    };
    // A nonzero colour space picks the sRGB form where GL has one: RGBA32 with 1 gives
    // GL_SRGB8_ALPHA8, with 0 GL_RGBA8. RGB565 has no sRGB form and keeps its format even with 1.
    // ARGB32 and BGR24 have no native form here and take the format they are converted to.
    // ETC_RGB4 maps to the ETC2 format, whose decoders also read ETC1 data.
    const Case cases[] = {{kTexFormatRGBA32, 1, GL_SRGB8_ALPHA8},
                          {kTexFormatRGBA32, 0, GL_RGBA8},
                          {kTexFormatRGB24, 2, GL_SRGB8},
                          {kTexFormatRGB565, 1, GL_RGB565},
                          {kTexFormatARGB32, 0, GL_RGBA8},
                          {kTexFormatBGR24, 0, GL_RGB8},
                          {kTexFormatETC_RGB4, 0, GL_COMPRESSED_RGB8_ETC2}};
    // Must exist before the loop, since the conversion warnings counted below are logged during
    // the uploads.
    gles3_test::LogLines log;
    for (const Case& c : cases)
    {
        const TextureID id = device->CreateTextureID();
        device->UploadTexture2D(id, kTexDim2D, data.data(), static_cast<int>(data.size()), 16, 16, c.format, 1, 0, 0,
                                0, c.colorSpace);
        EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, id, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.internal))
            << c.format;
        device->DeleteTexture(id);
    }
    EXPECT_EQ(log.ConsoleCount("WARNING: no native support for texture format 5, converting to 4!"), 1);
    EXPECT_EQ(log.ConsoleCount("WARNING: no native support for texture format 8, converting to 3!"), 1);
    device->InvalidateState();
}

TEST(TexturesGLES30, SkippedLevelsAndShortData)
{
    REQUIRE_GLES3_DEVICE();
    // 10 levels of 512 x 512 RGBA; two skipped: 8 levels from 128 x 128, max level 7.
    size_t total = 0;
    // Sums the full chain from 512 down to 1, 349525 pixels or 1398100 bytes, because the source
    // data still holds the two levels that the upload skips.
    for (int level = 0; level < 10; ++level)
        total += CalculateImageSize(std::max(512 >> level, 1), std::max(512 >> level, 1), kTexFormatRGBA32);
    std::vector<uint8_t> data(total, 200);
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, kTexDim2D, data.data(), static_cast<int>(data.size()), 512, 512, kTexFormatRGBA32, 10,
                            0, 2, 0, 0);
    // GL level 0 is source level 2: 512 >> 2 = 128. The remaining levels are renumbered from 0, so
    // the last one is 9 - 2 = 7, with width 128 >> 7 = 1. A maximum level left at 9 would make the
    // texture incomplete for mipmapped sampling.
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, id, 0, GL_TEXTURE_WIDTH), 128);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, id, GL_TEXTURE_MAX_LEVEL), 7);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, id, 7, GL_TEXTURE_WIDTH), 1);

    // Data that ends inside level 1: only level 0 is read, the rest is reported.
    gles3_test::LogLines log;
    const TextureID shortID = device->CreateTextureID();
    // Level 0 takes 64 * 64 * 4 = 16384 bytes, which leaves 10, while level 1 needs 32 * 32 * 4 =
    // 4096. Three levels are requested and two cannot be filled, yet one message is expected: the
    // upload stops at the first short level.
    device->UploadTexture2D(shortID, kTexDim2D, data.data(), 64 * 64 * 4 + 10, 64, 64, kTexFormatRGBA32, 3, 0, 0, 0, 0);
    EXPECT_EQ(log.Count("Texture data too short"), 1);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, shortID, 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, shortID, 1, GL_TEXTURE_WIDTH), 0);
    device->DeleteTexture(id);
    device->DeleteTexture(shortID);
    device->InvalidateState();
}

TEST(TexturesGLES30, UnsupportedCompressedFormatsAreDecoded)
{
    REQUIRE_GLES3_DEVICE();
    GLES30Capabilities& caps = GetGLES30Caps();
    const bool dxt5 = caps.textureFormatUsable[kTexFormatDXT5];
    // The capability table is shared by the process, so the flag is cleared just for this upload
    // and put back right after it. Clearing it forces the software path even on a driver that can
    // sample DXT5 directly.
    caps.textureFormatUsable[kTexFormatDXT5] = false;
    gles3_test::LogLines log;
    // A DXT5 block of one opaque colour: decoded through the image module, not zeros.
    uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x1F, 0xF8, 0x1F, 0xF8, 0, 0, 0, 0};
    const TextureID dxt = device->CreateTextureID();
    device->UploadTexture2D(dxt, kTexDim2D, block, 16, 4, 4, kTexFormatDXT5, 1, 0, 0, 0, 0);
    caps.textureFormatUsable[kTexFormatDXT5] = dxt5;
    EXPECT_EQ(log.ConsoleCount("WARNING: DXT compressed texture format not supported, decompressing!"), 1);
    EXPECT_EQ(log.Count("Decompressing level"), 0);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, dxt, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    RenderSurfaceHandle view = device->CreateRenderColorSurface(dxt, 4, 4, 1, 0, kTexDim2D, 0, 0x40);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // ES cannot read a texture image back directly, so the texture is attached to a temporary
    // framebuffer and a pixel is read from there. The device does not know about this framebuffer,
    // hence BindDefaultFramebuffer once it is deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(QueryNativeTexture(dxt)), 0);
    const std::vector<uint8_t> pixel = gles3_test::Pixel(1, 1);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);
    glDeleteFramebuffers(1, &framebuffer);
    device->DestroyRenderSurface(view);
    device->BindDefaultFramebuffer();

    // PVRTC has no driver support on Mesa: a 2 x 2 level is decoded in software and sent as
    // 2 x 2 RGBA. Four blocks whose colour A is opaque red, modulation 0: red everywhere.
    ASSERT_FALSE(caps.textureFormatUsable[kTexFormatPVRTC_RGBA4]);
    uint8_t pvrtc[32] = {};
    // PVRTC at 4 bits per pixel stores at least 2 x 2 blocks of 8 bytes, so even a 2 x 2 level
    // takes 32 bytes. Colours are interpolated between neighbouring blocks; four equal blocks keep
    // the result at exactly 255, 0, 0, 255.
    for (int b = 0; b < 4; ++b)
    {
        pvrtc[b * 8 + 5] = 0xFC; // colour A: opaque, red 31
        pvrtc[b * 8 + 7] = 0x80; // colour B: opaque black
    }
    const TextureID pvr = device->CreateTextureID();
    device->UploadTexture2D(pvr, kTexDim2D, pvrtc, 32, 2, 2, kTexFormatPVRTC_RGBA4, 1, 0, 0, 0, 0);
    EXPECT_EQ(log.ConsoleCount("WARNING: PVRTC compressed texture format not supported, decompressing!"), 1);
    EXPECT_EQ(log.Count("Decompressing level 0 failed!"), 0);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, pvr, 0, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, pvr, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(QueryNativeTexture(pvr)), 0);
    const std::vector<uint8_t> red = gles3_test::Pixel(1, 1);
    EXPECT_EQ(red, (std::vector<uint8_t>{255, 0, 0, 255}));
    glDeleteFramebuffers(1, &framebuffer);
    device->BindDefaultFramebuffer();
    device->DeleteTexture(dxt);
    device->DeleteTexture(pvr);
    device->InvalidateState();
}

TEST(TexturesGLES30, VolumesCubesAndDeletion)
{
    REQUIRE_GLES3_DEVICE();
    // Two levels of a volume: 2048 bytes for 8 x 8 x 8 and 256 for 4 x 4 x 4. Depth halves along
    // with width and height, unlike the layers of an array texture.
    std::vector<uint8_t> volume(8 * 8 * 8 * 4 + 4 * 4 * 4 * 4, 100);
    const TextureID id = device->CreateTextureID();
    device->UploadTexture3D(id, volume.data(), static_cast<int>(volume.size()), 8, 8, 8, kTexFormatRGBA32, 2, 0);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_3D, id, 0, GL_TEXTURE_DEPTH), 8);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_3D, id, 1, GL_TEXTURE_DEPTH), 4);
    // Bound as a 3D texture on unit 0.
    device->InvalidateState();
    device->SetTexture(kShaderFragment, 0, 0, id, 3, 0.0f);
    EXPECT_EQ(gles3_test::IntegerState(GL_TEXTURE_BINDING_3D), static_cast<GLint>(QueryNativeTexture(id)));

    gles3_test::LogLines log;
    const TextureID compressed = device->CreateTextureID();
    // The upload is refused with one message, and level 0 gets no storage.
    device->UploadTexture3D(compressed, volume.data(), 64, 4, 4, 4, kTexFormatETC_RGB4, 1, 0);
    EXPECT_EQ(log.Count("Compressed 3D textures are not supported!"), 1);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_3D, compressed, 0, GL_TEXTURE_WIDTH), 0);

    std::vector<uint8_t> faces(6 * 4 * 4 * 4, 50);
    const TextureID cube = device->CreateTextureID();
    // The 64 is the size of one face, 4 * 4 * 4 bytes; the six faces lie one after another in 384
    // bytes.
    device->UploadTextureCube(cube, faces.data(), static_cast<int>(faces.size()), 64, 4, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, cube, 0, GL_TEXTURE_WIDTH), 4);

    // Deleting a texture bound on unit 3 resets the unit, so binding again reaches the API.
    device->InvalidateState();
    device->SetTexture(kShaderFragment, 3, 3, cube, kTexDimCube, 0.0f);
    // Read before the deletion, because afterwards the ID no longer leads to the GL name.
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(cube));
    EXPECT_EQ(device->GetState().units[3].texture, static_cast<int>(name));
    device->DeleteTexture(cube);
    // GL may hand a deleted name out again. If the unit still remembered it, a new texture with
    // the same name would look bound already and its bind would be skipped.
    EXPECT_NE(device->GetState().units[3].texture, static_cast<int>(name));
    // An ID without a GL texture binds nothing: the unit keeps what it had.
    device->SetTexture(kShaderFragment, 0, 0, id, 3, 0.0f);
    device->SetTexture(kShaderFragment, 0, 0, cube, kTexDimCube, 0.0f);
    EXPECT_EQ(gles3_test::IntegerState(GL_TEXTURE_BINDING_3D), static_cast<GLint>(QueryNativeTexture(id)));
    device->DeleteTexture(id);
    device->DeleteTexture(compressed);
    device->InvalidateState();
}

TEST(TexturesGLES30, TrilinearWithoutMipmapsBecomesBilinear)
{
    REQUIRE_GLES3_DEVICE();
    const TextureID id = device->CreateTextureID();
    // Nothing is uploaded first: GL keeps filter and wrap modes in the texture object even without
    // storage. A mipmap filter on a texture without mipmaps would make it incomplete, and it would
    // sample as black.
    device->SetTextureParams(id, kTexDim2D, 2, 1, 1, false, 0);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // The same filter mode with mipmaps present keeps the blend between levels. Magnification has
    // no mipmap variants, so just the minification filter differs.
    device->SetTextureParams(id, kTexDim2D, 2, 0, 1, true, 0);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    device->DeleteTexture(id);
    device->InvalidateState();
}

TEST(TexturesGLES30, MemoryRecordsFollowUploadsAndDeletion)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::LogLines log;
    std::vector<uint8_t> data(16 * 16 * 4 + 8 * 8 * 4, 7);
    const TextureID flat = device->CreateTextureID();
    device->UploadTexture2D(flat, kTexDim2D, data.data(), static_cast<int>(data.size()), 16, 16, kTexFormatRGBA32, 2,
                            0, 0, 0, 0);
    // Both levels count: 1024 + 256 = 1280 bytes.
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(flat)), 16u * 16 * 4 + 8 * 8 * 4);
    // Uploading again replaces the record; format 5 counts the converted 32-bit bytes.
    device->UploadTexture2D(flat, kTexDim2D, data.data(), static_cast<int>(data.size()), 8, 8, kTexFormatARGB32, 1, 0,
                            0, 0, 0);
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(flat)), 8u * 8 * 4);
    // The second upload has to drop the old record before adding its own, or the registration
    // would be reported as a duplicate.
    EXPECT_EQ(log.Count("already registered"), 0);

    // A cube counts its last face; a volume all its levels.
    std::vector<uint8_t> faces(6 * 4 * 4 * 4, 50);
    const TextureID cube = device->CreateTextureID();
    device->UploadTextureCube(cube, faces.data(), static_cast<int>(faces.size()), 64, 4, kTexFormatRGBA32, 1, 0, 0);
    // One face of 4 x 4 RGBA is 64 bytes, not the 384 of the whole cube.
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(cube)), 64u);
    std::vector<uint8_t> volume(4 * 4 * 4 * 4 + 2 * 2 * 2 * 4, 9);
    const TextureID deep = device->CreateTextureID();
    device->UploadTexture3D(deep, volume.data(), static_cast<int>(volume.size()), 4, 4, 4, kTexFormatRGBA32, 2, 0);
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(deep)), volume.size());

    for (TextureID id : {flat, cube, deep})
    {
        // The key is derived from the ID and can still be formed after deletion, which lets the
        // same lookup show that the record is gone.
        EXPECT_TRUE(IsAllocationSiteRegistered(TextureMemoryKey(id)));
        device->DeleteTexture(id);
        EXPECT_FALSE(IsAllocationSiteRegistered(TextureMemoryKey(id)));
    }
    device->InvalidateState();
}

TEST(TexturesGLES30, FormatsWithoutAGLFormReachTheAPIAndGetNoStorage)
{
    REQUIRE_GLES3_DEVICE();
    std::vector<uint8_t> data(8 * 8 * 16, 1);
    gles3_test::LogLines log;
    const TextureID id = device->CreateTextureID();
    // The format has no GL equivalent, but the upload goes ahead and GL rejects it, so an API
    // error is expected instead of a message about short data.
    device->UploadTexture2D(id, kTexDim2D, data.data(), static_cast<int>(data.size()), 8, 8, 20, 2, 0, 0, 0, 0);
    EXPECT_EQ(log.Count("Texture data too short"), 0);
    EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // One glGetError call returns and clears one error, and two levels were sent. Draining the
    // rest keeps them from showing up in a later test.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, id, 0, GL_TEXTURE_WIDTH), 0);
    // The maximum level follows the requested count, 2 - 1 = 1, although neither level got
    // storage.
    EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, id, GL_TEXTURE_MAX_LEVEL), 1);
    device->DeleteTexture(id);
    device->InvalidateState();
}
}
