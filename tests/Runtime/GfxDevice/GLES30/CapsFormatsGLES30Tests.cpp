/*
 * Feeds made-up driver facts into the capability code and checks the records that come out, then
 * checks the lookups that turn format numbers into OpenGL ES enums, names and byte sizes. The
 * capability tests fill a DriverFactsGLES30 and pass a lambda to one helper, which applies the
 * facts to records shared by the whole process and puts the old contents back afterwards. Tests
 * that look at the live context or its detected capabilities ask for a device first. The format
 * tests are mostly table lookups by number, where 0 stands for no matching GL format.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/FormatsGLES30.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

namespace caps_formats_gles30_tests
{
// Applies the facts, runs the check and restores the real driver's capabilities.
template <class Check>
void WithFacts(const DriverFactsGLES30& facts, Check check)
{
    DeviceCapabilities caps;
    // Copies rather than references, because ApplyCapsGLES30 changes the records behind both
    // getters and a reference would show the changed values. The DeviceCapabilities above is local
    // and needs no saving.
    const GLESCapabilities savedGL = GetGLESCaps();
    const GLES30Capabilities savedGL3 = GetGLES30Caps();
    ApplyCapsGLES30(facts, caps);
    check(caps, GetGLESCaps(), GetGLES30Caps());
    // A failed EXPECT carries on, and a failed ASSERT inside check returns from the lambda alone,
    // so by default both still reach this restore. Without it the made-up limits would stay in
    // force for later tests that draw with the real device.
    GetGLESCaps() = savedGL;
    GetGLES30Caps() = savedGL3;
}

TEST(CapsGLES30, LimitsFromTheDriver)
{
    struct Case
    {
        int attachments, units, expectedTargets, expectedUnits;
    };
    // The rows cover both ends of the limits: 8 attachments are cut to 4 and 48 units to 32, a
    // report of 0 units is raised to 1, and 4 attachments with 16 units pass through unchanged.
    const Case cases[] = {{8, 48, 4, 32}, {2, 0, 2, 1}, {4, 16, 4, 16}};
    for (const Case& c : cases)
    {
        DriverFactsGLES30 facts;
        facts.maxColorAttachments = c.attachments;
        facts.maxCombinedTextureUnits = c.units;
        WithFacts(facts, [&](const DeviceCapabilities& caps, const GLESCapabilities& gl, const GLES30Capabilities&) {
            EXPECT_EQ(gl.colorTargetLimit, c.expectedTargets) << c.attachments;
            EXPECT_EQ(gl.textureUnits, c.expectedUnits) << c.units;
            // The limited unit count is held in three fields that must agree: for 48 reported
            // units all three read 32, not the raw number.
            EXPECT_EQ(gl.boundTextureUnits, c.expectedUnits);
            EXPECT_EQ(caps.maxTextureUnits, c.expectedUnits);
            EXPECT_EQ(caps.shaderLevel, 30);
        });
    }
}

TEST(CapsGLES30, SixteenAttributesAreStoredAsEleven)
{
    REQUIRE_GLES3_DEVICE();
    // Mesa reports 16 vertex attributes; the shared detection of this device caps them.
    GLint reported = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &reported);
    // The stored limit of 11 says something about capping just when the driver offers at least
    // that many, so the test stops here otherwise.
    ASSERT_GE(reported, 11);
    EXPECT_EQ(GetGLESCaps().vertexAttributeLimit, 11);
    EXPECT_TRUE(GetGLESCaps().uniformBuffers);
    EXPECT_EQ(GetGLESCaps().halfFloatTypeEnum, GL_HALF_FLOAT);
}

TEST(CapsGLES30, RenderTextureFormatsByExtension)
{
    struct Case
    {
        const char* extensions;
        bool half, float32, r11g11b10;
    };
    // The half-float extension switches on formats 2, 13 and 15. The float extension switches on
    // those three and also 11, 12 and 14. Format 9 is expected in each row.
    const Case cases[] = {{"", false, false, true},
                          {"GL_EXT_color_buffer_half_float", true, false, true},
                          {"GL_EXT_color_buffer_float", true, true, true}};
    for (const Case& c : cases)
    {
        DriverFactsGLES30 facts;
        facts.extensions = c.extensions;
        WithFacts(facts, [&](const DeviceCapabilities&, const GLESCapabilities& gl, const GLES30Capabilities&) {
            // The array is indexed by render texture format number, the same numbering
            // RenderTextureInternalFormatGLES30 takes: 2 is GL_RGBA16F, 9 is GL_R11F_G11F_B10F and
            // 19 is GL_R32I.
            const bool* rt = gl.renderTextureFormats;
            EXPECT_EQ(rt[2], c.half) << c.extensions;
            EXPECT_EQ(rt[13], c.half);
            EXPECT_EQ(rt[15], c.half);
            EXPECT_EQ(rt[11], c.float32);
            EXPECT_EQ(rt[12], c.float32);
            EXPECT_EQ(rt[14], c.float32);
            EXPECT_EQ(rt[9], c.r11g11b10);
            EXPECT_FALSE(rt[10]);
            EXPECT_TRUE(rt[0] && rt[16] && rt[19]);
        });
    }
}

TEST(CapsGLES30, TextureFormatsAndVendorFlags)
{
    DriverFactsGLES30 facts;
    facts.extensions = "";
    facts.renderer = "Mali OpenGL ES Emulator";
    WithFacts(facts, [](const DeviceCapabilities&, const GLESCapabilities&, const GLES30Capabilities& gl3) {
        // ETC1, ETC2 and EAC need no extension; DXT, PVRTC, ATC and ASTC do.
        for (int f : {34, 41, 42, 43, 44, 45, 46, 47})
            EXPECT_TRUE(gl3.textureFormatUsable[f]) << f;
        // The numbers are texture format numbers. GetCompressedFormatFamilyName gives the family
        // of some of them in the last test: 12 is DXT and 36 is ATC.
        for (int f : {10, 11, 12, 30, 33, 35, 36, 37, 48, 59, 2})
            EXPECT_FALSE(gl3.textureFormatUsable[f]) << f;
        // The flag follows from the renderer string alone; the second run below swaps that string
        // and expects the flag to be off.
        EXPECT_TRUE(gl3.onMaliEmulator);
        EXPECT_TRUE(gl3.transformFeedbackSkinning);
        EXPECT_FALSE(gl3.srgbTextures);
        EXPECT_FALSE(gl3.renderTextureMipMaps);
    });
    // The same facts object is used again, so both strings are replaced. No ATC extension is in
    // the new list, which is why format 36 is absent from the loop below.
    facts.extensions = "GL_EXT_texture_compression_s3tc GL_IMG_texture_compression_pvrtc "
                       "GL_KHR_texture_compression_astc_ldr GL_EXT_sRGB";
    facts.renderer = "llvmpipe";
    WithFacts(facts, [](const DeviceCapabilities& caps, const GLESCapabilities&, const GLES30Capabilities& gl3) {
        for (int f : {10, 11, 12, 30, 31, 32, 33, 48, 59})
            EXPECT_TRUE(gl3.textureFormatUsable[f]) << f;
        EXPECT_FALSE(gl3.onMaliEmulator);
        // sRGB stays off whatever the driver offers, and so does the record the player reads.
        EXPECT_FALSE(gl3.srgbTextures);
        EXPECT_FALSE(caps.hasSRGBReadWrite);
    });
}

TEST(CapsGLES30, DepthAndStencilFlagsAreFixedOnWhateverTheExtensions)
{
    // OpenGL ES 3.0 has depth and packed depth-stencil textures in its core: neither a missing
    // extension nor the Adreno flag (which turns stencil in depth textures off on ES 2) does.
    for (bool adreno : {false, true})
    {
        DriverFactsGLES30 facts;
        facts.extensions = "";
        // The flag is saved here as well because WithFacts takes its copy after the flag has been
        // forced. In the pass with adreno true, that copy holds true and its restore would leave
        // the forced value in the shared record.
        const bool savedAdreno = GetGLESCaps().rendererAdreno;
        GetGLESCaps().rendererAdreno = adreno;
        WithFacts(facts, [&](const DeviceCapabilities& caps, const GLESCapabilities& gl, const GLES30Capabilities& gl3) {
            EXPECT_TRUE(gl3.depthStencilTextures) << adreno;
            EXPECT_TRUE(gl3.stencilInDepthTexture) << adreno;
            EXPECT_TRUE(gl.depthTextures) << adreno;
            EXPECT_TRUE(gl.packedDepthStencil) << adreno;
            EXPECT_TRUE(gl.shadowSamplers) << adreno;
            EXPECT_TRUE(gl.twoSidedStencil) << adreno;
            EXPECT_TRUE(gl.halfFloatVertexData) << adreno;
            EXPECT_TRUE(caps.hasNativeDepthTexture) << adreno;
            EXPECT_FALSE(caps.softShadowsUnavailable) << adreno;
        });
        GetGLESCaps().rendererAdreno = savedAdreno;
    }
}

TEST(CapsGLES30, MultisampleRenderToTextureByExtension)
{
    REQUIRE_GLES3_DEVICE();
    struct Case
    {
        const char* extensions;
        bool expected;
        int query;
    };
    // The last row lists both extensions and expects 0x9135, not the 0x8D57 of the row with the
    // EXT name alone, so the IMG name decides the query when both are present.
    const Case cases[] = {{"", false, 0},
                          {"GL_EXT_multisampled_render_to_texture", true, 0x8D57},
                          {"GL_IMG_multisampled_render_to_texture GL_EXT_multisampled_render_to_texture", true, 0x9135}};
    for (const Case& c : cases)
    {
        // Both outputs start with values the row does not expect, the opposite bool and -1. A
        // function that returned without writing them would fail the checks.
        bool renderToTexture = !c.expected;
        int query = -1;
        DetectMultisampleRenderToTextureGLES30(c.extensions, renderToTexture, query);
        EXPECT_EQ(renderToTexture, c.expected) << c.extensions;
        EXPECT_EQ(query, c.query) << c.extensions;
    }
    // Mesa has neither: the table rows stay empty and multisampling goes through renderbuffers.
    bool renderToTexture = true;
    int query = -1;
    DetectMultisampleRenderToTextureGLES30(GetGLESCaps().extensions, renderToTexture, query);
    EXPECT_FALSE(renderToTexture);
}

TEST(FormatsGLES30, RenderTextureAndDepthFormats)
{
    EXPECT_EQ(RenderTextureInternalFormatGLES30(0), static_cast<GLenum>(GL_RGBA8));
    // A format with no GL counterpart gives 0 instead of some fallback format, as do depth format
    // 3 and stencil format 3 below.
    EXPECT_EQ(RenderTextureInternalFormatGLES30(1), 0u);
    EXPECT_EQ(RenderTextureInternalFormatGLES30(2), static_cast<GLenum>(GL_RGBA16F));
    EXPECT_EQ(RenderTextureInternalFormatGLES30(9), static_cast<GLenum>(GL_R11F_G11F_B10F));
    EXPECT_EQ(RenderTextureInternalFormatGLES30(19), static_cast<GLenum>(GL_R32I));
    EXPECT_EQ(RenderTextureInternalFormatGLES30(25), static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(DepthInternalFormatGLES30(1), static_cast<GLenum>(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(DepthInternalFormatGLES30(2), static_cast<GLenum>(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(DepthInternalFormatGLES30(3), 0u);
    EXPECT_EQ(StencilInternalFormatGLES30(0), static_cast<GLenum>(GL_STENCIL_INDEX8));
    // Stencil format 0 is a stencil-only buffer, while 1 shares its storage with depth.
    EXPECT_EQ(StencilInternalFormatGLES30(1), static_cast<GLenum>(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(StencilInternalFormatGLES30(3), 0u);
}

TEST(FormatsGLES30, TransferFormats)
{
    struct Case
    {
        GLenum internal, format, type;
    };
    const Case cases[] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                          {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
                          {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
                          {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
                          {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
                          {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
                          {GL_R8_SNORM, GL_RED, GL_BYTE},
                          {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT}};
    for (const Case& c : cases)
    {
        // Two enums travel in one 64-bit value, the format in the low half and the type in the
        // high half. For GL_RGBA8 that is GL_RGBA (0x1908) and GL_UNSIGNED_BYTE (0x1401), packed
        // as 0x0000140100001908.
        const uint64_t transfer = TransferFormatGLES30(c.internal);
        EXPECT_EQ(static_cast<GLenum>(transfer & 0xFFFFFFFFu), c.format) << std::hex << c.internal;
        EXPECT_EQ(static_cast<GLenum>(transfer >> 32), c.type) << std::hex << c.internal;
    }
    // An unknown internal format clears both halves, so a caller can test the whole value against
    // 0.
    EXPECT_EQ(TransferFormatGLES30(0x1234), 0u);
}

TEST(FormatsGLES30, BackBufferBits)
{
    // The arguments are the red, green, blue and alpha bit counts. Alpha alone separates this case
    // from the next: 0 bits give GL_RGB8 and 8 bits give GL_RGBA8.
    EXPECT_EQ(InternalFormatForColorBitsGLES30(8, 8, 8, 0), static_cast<GLenum>(GL_RGB8));
    EXPECT_EQ(InternalFormatForColorBitsGLES30(8, 8, 8, 8), static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(InternalFormatForColorBitsGLES30(5, 6, 5, 0), static_cast<GLenum>(GL_RGB565));
    EXPECT_EQ(InternalFormatForColorBitsGLES30(4, 4, 4, 4), static_cast<GLenum>(GL_RGBA4));
    EXPECT_EQ(InternalFormatForColorBitsGLES30(5, 5, 5, 1), static_cast<GLenum>(GL_RGB5_A1));
    EXPECT_EQ(InternalFormatForColorBitsGLES30(10, 10, 10, 2), 0u);
    // The device is asked for this late because the lookups above work from their arguments, while
    // the next check reads the installed back buffer.
    REQUIRE_GLES3_DEVICE();
    // The installed back buffer is RGBA8.
    EXPECT_EQ(BackBufferInternalFormatGLES30(), static_cast<GLenum>(GL_RGBA8));
}

TEST(FormatsGLES30, TextureFormatTable)
{
    EXPECT_EQ(TextureFormatTableGLES30(0).kind, kTexFormatKindNone);
    EXPECT_EQ(TextureFormatTableGLES30(14).kind, kTexFormatKindNone);
    EXPECT_EQ(TextureFormatTableGLES30(5).kind, kTexFormatKindConvert);
    // A format of the convert kind names the format its pixels are turned into before upload: 5
    // becomes 4, which uploads as GL_RGBA8, and 8 becomes 3.
    EXPECT_EQ(TextureFormatTableGLES30(5).convertTo, 4);
    EXPECT_EQ(TextureFormatTableGLES30(8).convertTo, 3);
    EXPECT_EQ(TextureFormatTableGLES30(34).internalFormat, static_cast<GLenum>(GL_COMPRESSED_RGB8_ETC2));
    // The second argument selects the colour space: 0 gives the linear format, while 1 and 2 both
    // give the sRGB one.
    EXPECT_EQ(UploadInternalFormatGLES30(4, 1), static_cast<GLenum>(GL_SRGB8_ALPHA8));
    EXPECT_EQ(UploadInternalFormatGLES30(4, 2), static_cast<GLenum>(GL_SRGB8_ALPHA8));
    EXPECT_EQ(UploadInternalFormatGLES30(4, 0), static_cast<GLenum>(GL_RGBA8));
    // There is no sRGB form of GL_RGB565, so the request for one is ignored and the linear format
    // comes back.
    EXPECT_EQ(UploadInternalFormatGLES30(7, 1), static_cast<GLenum>(GL_RGB565));
    EXPECT_EQ(UploadInternalFormatGLES30(3, 1), static_cast<GLenum>(GL_SRGB8));
    EXPECT_STREQ(GetCompressedFormatFamilyName(31), "PVRTC");
    EXPECT_STREQ(GetCompressedFormatFamilyName(12), "DXT");
    EXPECT_STREQ(GetCompressedFormatFamilyName(34), "ETC1");
    EXPECT_STREQ(GetCompressedFormatFamilyName(36), "ATC");
    EXPECT_STREQ(GetCompressedFormatFamilyName(46), "ETC2");
    EXPECT_STREQ(GetCompressedFormatFamilyName(43), "EAC");
    EXPECT_STREQ(GetCompressedFormatFamilyName(50), "UNKNOWN");
    // Sizes are counted in whole blocks. An 8 x 8 image has four 4 x 4 blocks, which is 32 bytes
    // at 8 bytes a block and 64 at 16. For format 49, 64 bytes match 2 x 2 blocks of 5 x 5 pixels
    // at 16 bytes each; 4 x 4 blocks would need 3 x 3 of them, 144 bytes.
    EXPECT_EQ(ImageSizeGLES30(8, 8, 45), 32u);
    EXPECT_EQ(ImageSizeGLES30(8, 8, 47), 64u);
    EXPECT_EQ(ImageSizeGLES30(10, 10, 49), 64u);
}
}
