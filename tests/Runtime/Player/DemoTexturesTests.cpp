// The demo's textures as the player loads them from the demo data folder: their records read
// whole, with pixels, through the loading thread's upload queue, and nothing reported.
#include <gtest/gtest.h>

#include <vector>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Textures/Objects/Cubemap.h"

using namespace PlayerTestSupport;

namespace
{
Texture2D* FindDemoTexture(const std::string& name, int classId)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Texture2D::kClassId, &objects, false);
    for (Object* object : objects)
    {
        if (name == object->GetName() && object->GetClassID() == classId)
            return static_cast<Texture2D*>(object);
    }
    return nullptr;
}

void ExpectColor(const ColorRGBAf& color, float r, float g, float b, float a, const char* where)
{
    const float tolerance = 3.0f / 255.0f;
    EXPECT_NEAR(color.r, r, tolerance) << where;
    EXPECT_NEAR(color.g, g, tolerance) << where;
    EXPECT_NEAR(color.b, b, tolerance) << where;
    EXPECT_NEAR(color.a, a, tolerance) << where;
}

// The arena's shared assets load with the second scene; read here object by object.
Texture2D* ReadArenaTexture(const std::string& name, int classId)
{
    const std::string file = "sharedassets1.assets";
    PersistentManager& manager = GetPersistentManager();
    for (int32_t pathID = 1; pathID < 64; ++pathID)
    {
        if (manager.ClassIdForPathAndPathId(file, pathID) != classId)
            continue;
        Object* object = manager.ReadObject(manager.GetInstanceIdForPath(file, pathID));
        if (object != nullptr && name == object->GetName())
            return static_cast<Texture2D*>(object);
    }
    return nullptr;
}

const uint8_t* RawTexel(const Texture2D& texture, int image, int x, int y)
{
    const int bpp = GetBytesPerPixel(texture.GetTextureFormat());
    return texture.GetRawImageData() + static_cast<size_t>(image) * texture.GetCompleteImageSize() +
           (static_cast<size_t>(y) * texture.GetDataWidth() + x) * bpp;
}
}

class DemoTextures : public PlayerTest
{
};

TEST_F(DemoTextures, LoadWithTheirPixelsAndNothingReported)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);

    // The logo: a PNG with alpha, not a power of two, clamped.
    Texture2D* logo = FindDemoTexture("logo", Texture2D::kClassId);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetDataWidth(), 96);
    EXPECT_EQ(logo->GetDataHeight(), 48);
    EXPECT_EQ(logo->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_FALSE(logo->HasMipMap());
    EXPECT_EQ(logo->GetWrapMode(), 1);
    ASSERT_TRUE(logo->IsReadable());
    ExpectColor(logo->GetPixel(0, 24, 24), 0xe0 / 255.0f, 0x30 / 255.0f, 0x20 / 255.0f, 1.0f, "logo circle");
    ExpectColor(logo->GetPixel(0, 56, 24), 0x20 / 255.0f, 0x60 / 255.0f, 0xe0 / 255.0f, 1.0f, "logo square");
    ExpectColor(logo->GetPixel(0, 70, 24), 0xf0 / 255.0f, 0xf0 / 255.0f, 0xf0 / 255.0f, 1.0f, "logo inner square");
    EXPECT_NEAR(logo->GetPixel(0, 0, 0).a, 0.0f, 1e-6f);

    // The banner: a JPEG, RGB24, not readable from scripts (its CPU copy goes once uploaded;
    // without a device here it stays). A dark bar across a yellow-to-red gradient.
    Texture2D* banner = FindDemoTexture("banner", Texture2D::kClassId);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetDataWidth(), 128);
    EXPECT_EQ(banner->GetDataHeight(), 32);
    EXPECT_EQ(banner->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_FALSE(banner->IsReadable());
    ASSERT_NE(banner->GetRawImageData(), nullptr);
    const uint8_t* bar = RawTexel(*banner, 0, 64, 16);
    EXPECT_LT(bar[0], 60);
    EXPECT_LT(bar[1], 60);
    const uint8_t* edge = RawTexel(*banner, 0, 64, 1);
    EXPECT_GT(edge[0], 180);
    EXPECT_LT(edge[2], 60);

    // The floor: the checker in RGB565 with its mip chain, repeating, trilinear.
    Texture2D* floor = ReadArenaTexture("arenaFloor", Texture2D::kClassId);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->GetDataWidth(), 32);
    EXPECT_EQ(floor->GetTextureFormat(), kTexFormatRGB565);
    EXPECT_TRUE(floor->HasMipMap());
    EXPECT_EQ(floor->CountMipmaps(), 6);
    EXPECT_EQ(floor->GetWrapMode(), 0);
    EXPECT_EQ(floor->GetFilterMode(), 2);
    // Rows are stored bottom-up: row 0 is the picture's last.
    const float step5 = 1.0f / 31.0f, step6 = 1.0f / 63.0f;
    const ColorRGBAf a = floor->GetPixel(0, 0, 0), b = floor->GetPixel(0, 8, 0), c = floor->GetPixel(0, 0, 31);
    EXPECT_NEAR(a.r, 200 / 255.0f, step5);
    EXPECT_NEAR(a.g, 120 / 255.0f, step6);
    EXPECT_NEAR(a.b, 60 / 255.0f, step5);
    EXPECT_NEAR(b.r, 90 / 255.0f, step5);
    EXPECT_NEAR(b.g, 60 / 255.0f, step6);
    EXPECT_NEAR(c.r, 40 / 255.0f, step5);
    EXPECT_NEAR(c.b, 220 / 255.0f, step5);

    // The sky: a cube map of six generated faces, each a gradient from its colour to white.
    Texture2D* sky = ReadArenaTexture("DemoSky", Cubemap::kClassId);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetImageCount(), 6);
    EXPECT_EQ(sky->GetDataWidth(), 32);
    ASSERT_NE(sky->GetRawImageData(), nullptr);
    const int faceColors[6][3] = {{0xd0, 0x40, 0x40}, {0x40, 0xd0, 0x40}, {0x40, 0x40, 0xd0},
                                  {0xd0, 0xd0, 0x40}, {0x40, 0xd0, 0xd0}, {0xd0, 0x40, 0xd0}};
    for (int face = 0; face < 6; ++face)
    {
        // One end of each face is its colour, the other white.
        const uint8_t* first = RawTexel(*sky, face, 0, 0);
        const uint8_t* last = RawTexel(*sky, face, 0, 31);
        const uint8_t* coloured = first[0] + first[1] + first[2] < last[0] + last[1] + last[2] ? first : last;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(coloured[c], faceColors[face][c], 3) << "face " << face << " channel " << c;
    }

    // Nothing about textures or records was reported on the way.
    const std::string all = Output();
    for (const char* complaint : {"Texture", "texture", "record"})
        EXPECT_EQ(CountOccurrences(all, complaint), 0) << complaint << " in:\n" << all;
}
