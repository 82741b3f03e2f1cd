// Textures of the Metal device: the levels an upload skips, the stand-in for textures too
// large, short data refused, cube levels below the compressed minimum, conversions before
// upload, shared samplers, registration that keeps the sampling settings.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
class MetalTexturesTest : public MetalRecordingTest
{
protected:
    void TearDown() override
    {
        MetalClearTextureMap();
        MetalRecordingTest::TearDown();
    }
    static std::vector<uint8_t> Chain(int width, int height, int format, int levels)
    {
        return std::vector<uint8_t>(CalculateMipChainSize(width, height, format, levels), 0x40);
    }
};
} // namespace

TEST_F(MetalTexturesTest, UploadSkipsLevels)
{
    const struct
    {
        int width, height, levels, skip;
        uint64_t expectWidth, expectHeight, expectLevels;
    } table[] = {
        {1024, 1024, 11, 2, 256, 256, 9},
        {16, 16, 5, 2, 8, 8, 4},       // never below 8
        {8192, 4096, 2, 0, 4096, 2048, 1}, // too large: one level dropped
        {8192, 4096, 1, 0, 1, 1, 1},   // still too large: the 1 x 1 stand-in
        {64, 32, 1, 3, 64, 32, 1},     // a single level is never skipped
    };
    TextureID id = 100;
    for (const auto& row : table)
    {
        const std::vector<uint8_t> data = Chain(row.width, row.height, 4, row.levels);
        ASSERT_TRUE(MetalUploadTexture2D(++id, data.data(), data.size(), row.width, row.height, 4, row.levels,
                                         row.skip, 0));
        const MetalTextureRecord* record = MetalFindTexture(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->texture->width(), row.expectWidth) << row.width << " skip " << row.skip;
        EXPECT_EQ(record->texture->height(), row.expectHeight);
        EXPECT_EQ(record->texture->mipmapLevelCount(), row.expectLevels);
    }
    // The stand-in's colour, format 5 (ARGB) converted to RGBA.
    uint8_t pixel[4];
    MetalFindTexture(104)->texture->getBytes(pixel, 4, mtl::Region{{0, 0, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0x80, 0x80, 0xFF, 0xFF}));
}

TEST_F(MetalTexturesTest, ShortDataIsRefused)
{
    const std::vector<uint8_t> data = Chain(64, 64, 4, 7);
    EXPECT_FALSE(MetalUploadTexture2D(1, data.data(), data.size() - 1, 64, 64, 4, 7, 0, 0));
    EXPECT_EQ(MetalFindTexture(1), nullptr);
    EXPECT_TRUE(MetalUploadTexture2D(1, data.data(), data.size(), 64, 64, 4, 7, 0, 0));
    EXPECT_FALSE(MetalUploadTextureSubData2D(1, data.data(), 15, 0, 0, 0, 2, 2, 4, 0));
    EXPECT_FALSE(MetalUploadTextureSubData2D(2, data.data(), 16, 0, 0, 0, 2, 2, 4, 0)); // unknown ID
    EXPECT_FALSE(MetalUploadTexture3D(3, data.data(), 8 * 8 * 4 * 8 - 1, 8, 8, 8, 4, 1));
    EXPECT_TRUE(MetalUploadTexture3D(3, data.data(), 8 * 8 * 4 * 8, 8, 8, 8, 4, 1));
    EXPECT_EQ(MetalFindTexture(3)->texture->textureType(), mtl::TextureType3D);
    EXPECT_FALSE(MetalUploadTexture2D(4, data.data(), data.size(), 0, 64, 4, 1, 0, 0)); // empty
}

TEST_F(MetalTexturesTest, CubeLevelsStopAtTheCompressedMinimum)
{
    const size_t face = CalculateMipChainSize(512, 512, 33, 10);
    std::vector<uint8_t> data(face * 6, 0);
    ASSERT_TRUE(MetalUploadTextureCube(7, data.data(), data.size(), face, 512, 33, 10, 0));
    const mtl::Texture& cube = *MetalFindTexture(7)->texture;
    EXPECT_EQ(cube.textureType(), mtl::TextureTypeCube);
    EXPECT_EQ(cube.mipmapLevelCount(), 6u); // 512 down to 16
    EXPECT_EQ(cube.pixelFormat(), 166u);
    EXPECT_FALSE(MetalUploadTextureCube(8, data.data(), face * 6 - 1, face, 512, 33, 10, 0));
    // An uncompressed cube keeps every level, each face uploaded into its slice.
    const size_t rgbaFace = CalculateMipChainSize(4, 4, 4, 3);
    std::vector<uint8_t> faces(rgbaFace * 6);
    for (size_t f = 0; f < 6; ++f)
        std::fill(faces.begin() + static_cast<long>(f * rgbaFace), faces.begin() + static_cast<long>((f + 1) * rgbaFace),
                  static_cast<uint8_t>(10 + f));
    ASSERT_TRUE(MetalUploadTextureCube(9, faces.data(), faces.size(), rgbaFace, 4, 4, 3, 0));
    uint8_t pixel[4];
    MetalFindTexture(9)->texture->getBytes(pixel, 4, mtl::Region{{0, 0, 0}, {1, 1, 1}}, 2, 5);
    EXPECT_EQ(pixel[0], 15);
}

TEST_F(MetalTexturesTest, ConvertsBeforeUpload)
{
    // Format 5 is ARGB: uploads and sub-uploads arrive as RGBA.
    const uint8_t argb[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(MetalUploadTexture2D(5, argb, 4, 1, 1, 5, 1, 0, 0));
    uint8_t pixel[4];
    MetalFindTexture(5)->texture->getBytes(pixel, 4, mtl::Region{{0, 0, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0x22, 0x33, 0x44, 0x11}));
    const uint8_t other[4] = {0xAA, 0x01, 0x02, 0x03};
    ASSERT_TRUE(MetalUploadTextureSubData2D(5, other, 4, 0, 0, 0, 1, 1, 5, 0));
    MetalFindTexture(5)->texture->getBytes(pixel, 4, mtl::Region{{0, 0, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0xAA}));
    int upload = 0;
    EXPECT_EQ(MetalTextureFormatToPixelFormat(4, true, &upload), 71u);
    EXPECT_EQ(MetalTextureFormatToPixelFormat(2, false, &upload), 42u);
    EXPECT_EQ(upload, 13);
    EXPECT_EQ(MetalTextureFormatToPixelFormat(10, false, &upload), 0u); // not in the table
}

// Every texture made for an upload is tracked with its top level as uploaded (24-bit images
// as 32-bit), a third more with mipmaps, six faces for a cube and its depth for a volume; the
// record goes with the texture.
TEST_F(MetalTexturesTest, MadeTexturesAreTrackedUntilDeleted)
{
    const std::vector<uint8_t> flat = Chain(64, 64, 3, 7);
    ASSERT_TRUE(MetalUploadTexture2D(21, flat.data(), flat.size(), 64, 64, 3, 7, 0, 0));
    ASSERT_TRUE(MetalUploadTexture2D(22, flat.data(), flat.size(), 16, 16, 4, 1, 0, 0));
    const size_t face = CalculateMipChainSize(8, 8, 4, 1);
    std::vector<uint8_t> faces(face * 6);
    ASSERT_TRUE(MetalUploadTextureCube(23, faces.data(), faces.size(), face, 8, 4, 1, 0));
    ASSERT_TRUE(MetalUploadTexture3D(24, flat.data(), 4 * 4 * 4 * 4, 4, 4, 4, 4, 1));
    const struct
    {
        TextureID id;
        size_t bytes;
    } expected[] = {{21, static_cast<size_t>(64 * 64 * 4 * 1.33)}, {22, 16 * 16 * 4}, {23, 8 * 8 * 4 * 6},
                    {24, 4 * 4 * 4 * 4}};
    for (const auto& row : expected)
    {
        const void* key = MetalFindTexture(row.id)->texture.get();
        EXPECT_EQ(GetAllocationSiteSize(key), row.bytes) << row.id;
        MetalDeleteTexture(row.id);
        EXPECT_FALSE(IsAllocationSiteRegistered(key)) << row.id;
    }
    // A texture registered over an uploaded one takes its record away with it.
    ASSERT_TRUE(MetalUploadTexture2D(25, flat.data(), flat.size(), 16, 16, 4, 1, 0, 0));
    const void* uploaded = MetalFindTexture(25)->texture.get();
    MetalRegisterTexture(25, mtl::TextureRef(), true);
    EXPECT_FALSE(IsAllocationSiteRegistered(uploaded));
}

TEST_F(MetalTexturesTest, SamplersAreSharedAndRegistrationKeepsSettings)
{
    mtl::TextureDescriptor d;
    d.width = d.height = 4;
    const mtl::TextureRef a = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    const mtl::TextureRef b = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    MetalRegisterTexture(1, a, false);
    MetalRegisterTexture(2, b, true);
    EXPECT_EQ(MetalFindTexture(2)->samplerKey[7], MetalTextureRecord::kFlagOutside);
    MetalSetTextureParams(1, 2, 1, 4, true);
    MetalSetTextureParams(2, 2, 1, 4, true);
    MetalSetTextureParams(99, 1, 1, 1, false); // unknown: nothing

    // Registering again replaces the texture, keeps the settings.
    MetalRegisterTexture(1, b, false);
    EXPECT_EQ(MetalFindTexture(1)->texture, b);
    EXPECT_EQ(MetalFindTexture(1)->samplerKey[4], 2);

    MetalSamplerCache samplers;
    mtl::RenderCommandEncoder encoder(nullptr);
    EXPECT_TRUE(MetalBindTexture(samplers, encoder, 2, 0, 0, 1));
    MetalSetTextureParams(2, 2, 1, 4, true);
    MetalFindTexture(2)->samplerKey[7] = MetalTextureRecord::kFlagMipmaps; // same key as texture 1
    EXPECT_TRUE(MetalBindTexture(samplers, encoder, 1, 3, 4, 2));
    EXPECT_EQ(samplers.Size(), 1u);
    EXPECT_FALSE(MetalBindTexture(samplers, encoder, 2, 0, 0, 99));
    EXPECT_EQ(Rec().Count("device.newSamplerState Sampler_flt2_wrap1 min 1 mag 1 mip 2 aniso 4 address 0 0 0"), 1u);
    EXPECT_EQ(Rec().Count(encoder.Name() + ".setVertexTexture " + b->Name() + " 3"), 1u);
    EXPECT_EQ(Rec().Count(encoder.Name() + ".setVertexSamplerState"), 1u);

    EXPECT_TRUE(MetalUnregisterTexture(2));
    EXPECT_FALSE(MetalUnregisterTexture(2));
    MetalDeleteTexture(1);
    EXPECT_EQ(MetalTextureCount(), 0u);
}
