// The built-in textures: their texels, settings and the device's built-in properties.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/Texture3D.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Copies one texel of the top level in its stored byte order, without converting to RGBA. The
// length follows the format, so a one-byte format gives a vector of one element. It reads the CPU
// copy, so the texture must still have its pixels after upload, and x and y are not checked.
std::vector<uint8_t> Texel(Texture2D* texture, int x, int y)
{
    const int bpp = GetBytesPerPixel(texture->GetTextureFormat());
    const uint8_t* p = texture->GetRawImageData() + (y * texture->GetDataWidth() + x) * bpp;
    return std::vector<uint8_t>(p, p + bpp);
}

void StartBuiltins()
{
    // The classes are started once per process, whichever test comes first. The textures are
    // requested on each call, which relies on InitializeBuiltinTextures keeping those it has
    // already made.
    static bool started = false;
    if (!started)
    {
        started = true;
        StartTextureClassesForTests();
    }
    InitializeBuiltinTextures();
}
}

TEST(BuiltinTextures, TexelValues)
{
    REQUIRE_GLES3_DEVICE();
    StartBuiltins();
    struct Case
    {
        const char* name;
        Texture2D* texture;
        int x, y;
        std::vector<uint8_t> texel;
    };
    // The expected bytes are fixed, so the random rotation texture must come out the same on each
    // run. The ramp stores its column number in each channel and repeats it in both rows: column
    // 200 holds 200. The halo is full at its centre and has reached 0 at the middle of the top
    // edge, not just in the corner.
    const Case cases[] = {
        {"white", GetWhiteTexture(), 3, 3, {255, 255, 255, 255}},
        {"black", GetBlackTexture(), 0, 0, {0, 0, 0, 0}},
        {"bump", GetBumpTexture(), 1, 2, {127, 127, 255, 127}},
        {"red", GetRedTexture(), 0, 0, {255, 0, 0, 0}},
        {"grey", GetGreyTexture(), 2, 2, {127, 127, 127, 127}},
        {"random rotation", GetRandomRotationTexture(), 0, 0, {17, 192, 63, 17}},
        {"ramp row 0", GetGreyscaleRampTexture(), 200, 0, {200, 200, 200, 200}},
        {"ramp row 1", GetGreyscaleRampTexture(), 200, 1, {200, 200, 200, 200}},
        {"halo centre", GetHaloTexture(), 32, 32, {255}},
        {"halo corner", GetHaloTexture(), 0, 0, {0}},
        {"halo top middle", GetHaloTexture(), 32, 0, {0}},
        {"attenuation start", GetAttenuationTexture(), 0, 0, {255}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.texture, nullptr) << c.name;
        EXPECT_EQ(Texel(c.texture, c.x, c.y), c.texel) << c.name;
        EXPECT_EQ(c.texture->GetHideFlags(), 13) << c.name;
        EXPECT_TRUE(c.texture->IsUploaded()) << c.name;
    }
    // Wrap mode 1 clamps at the edge, which stops the two ends of the ramp from blending into each
    // other.
    EXPECT_EQ(GetGreyscaleRampTexture()->GetWrapMode(), 1);
    EXPECT_EQ(GetHaloTexture()->GetWrapMode(), 1);
    EXPECT_EQ(GetAttenuationTexture()->GetDataWidth(), 1024);
    EXPECT_EQ(GetWhiteTexture()->GetAnisoLevel(), 0);
    EXPECT_TRUE(GetRedTexture()->HasMipMap());
    // A second call makes nothing new.
    Texture2D* white = GetWhiteTexture();
    // The pointer must survive a repeated call, because code may hold on to a built-in texture.
    InitializeBuiltinTextures();
    EXPECT_EQ(GetWhiteTexture(), white);
}

// Each of the 16 slices is a 4x4 mask with one byte per texel, and a later slice has more opaque
// texels.
TEST(BuiltinTextures, DitherMaskSlices)
{
    REQUIRE_GLES3_DEVICE();
    StartBuiltins();
    Texture3D* dither = GetDitherMaskTexture();
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->GetFilterMode(), 0);
    for (int z = 0; z < 16; ++z)
    {
        int opaque = 0;
        for (int j = 0; j < 16; ++j)
            opaque += dither->GetImageData()[z * 16 + j] == 255 ? 1 : 0;
        // The count skips 8. Slices 0 to 7 have 0 to 7 opaque texels; slice 8 has 16 - (15 - 8) =
        // 9, and slice 15 has all 16. The first slice is therefore fully clear and the last fully
        // opaque.
        const int expected = z < 8 ? z : 16 - (15 - z);
        EXPECT_EQ(opaque, expected) << "slice " << z;
    }
}

TEST(BuiltinTextures, DefaultsAndDeviceProperties)
{
    REQUIRE_GLES3_DEVICE();
    StartBuiltins();
    EXPECT_NE(GetDefaultTextureIDForDimension(kTexDim2D), 0u);
    // Dimension 5 shares the 2D default, while dimension 1 below has no default and gives 0.
    EXPECT_EQ(GetDefaultTextureIDForDimension(5), GetDefaultTextureIDForDimension(kTexDim2D));
    EXPECT_NE(GetDefaultTextureIDForDimension(kTexDim3D), 0u);
    EXPECT_NE(GetDefaultTextureIDForDimension(kTexDimCube), 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(1), 0u);
    EXPECT_EQ(GetBlackTextureID(), GetBlackTexture()->GetTextureID());

    // The device holds the built-in values by index, so each check first turns a name into an
    // index and then compares what is stored there.
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    struct Case
    {
        const char* name;
        TextureID id;
        int dimension;
    };
    // The dimension is stored beside the ID, and the dither mask is the one entry here that must
    // be bound as a volume.
    const Case cases[] = {
        {"white", GetWhiteTexture()->GetTextureID(), kTexDim2D},
        {"movra_LightmapInd", GetBlackTexture()->GetTextureID(), kTexDim2D},
        {"greyscaleRamp", GetGreyscaleRampTexture()->GetTextureID(), kTexDim2D},
        {"_DitherMaskLOD", GetDitherMaskTexture()->GetTextureID(), kTexDim3D},
    };
    for (const Case& c : cases)
    {
        int index = -1;
        // A failed lookup ends the test here, so index -1 is not used to read the values.
        ASSERT_TRUE(BuiltinShaderParams::FindTexture(c.name, index)) << c.name;
        EXPECT_EQ(values.GetTexEnvParam(index).textureID, c.id) << c.name;
        EXPECT_EQ(values.GetTexEnvParam(index).dimension, c.dimension) << c.name;
    }
    int vector = -1;
    // This name is spelled with "gray", while the texture above uses "grey". Both spellings are
    // looked up as they stand, so changing either one breaks its lookup.
    ASSERT_TRUE(BuiltinShaderParams::Find("grayscaleRamp_TexelSize", vector));
    // Component 0 is one over the ramp's width of 256 and component 2 is the width itself.
    EXPECT_FLOAT_EQ(values.GetVectorParam(vector)[0], 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(values.GetVectorParam(vector)[2], 256.0f);
}
