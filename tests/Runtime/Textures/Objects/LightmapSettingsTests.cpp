// Lightmap settings: the append limit, the texture ID table and the dual-lightmap query.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Returns new settings for each call, so no lightmaps carry over between cases. The caller owns
// the object and has to destroy it. The classes are started on the first call only.
LightmapSettings* MakeSettings()
{
    static bool started = false;
    if (!started)
    {
        started = true;
        StartTextureClassesForTests();
    }
    return static_cast<LightmapSettings*>(ProduceObject(LightmapSettings::kClassId, 0, 40, kCreateObjectDefault));
}

// The entries refer to no textures, which is enough where only the number of lightmaps matters.
std::vector<LightmapData> Entries(int count)
{
    return std::vector<LightmapData>(static_cast<size_t>(count));
}
} // namespace

TEST(LightmapSettings, AppendLimit)
{
    ASSERT_NE(gles3_test::Device(), nullptr);
    struct Case
    {
        int present, appended, expected;
        const char* message;
    };
    // The list holds at most 254 entries and the surplus is dropped. With 250 present there is
    // room for 254 - 250 = 4 of the 10, and a full list takes 0. 244 + 10 reaches the limit
    // exactly and must not warn.
    const Case cases[] = {
        {250, 10, 254,
         "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps."},
        {254, 1, 254,
         "Can't append 1 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps."},
        {244, 10, 254, nullptr},
        {0, 3, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        LightmapSettings* settings = MakeSettings();
        ASSERT_NE(settings, nullptr);
        settings->SetLightmaps(Entries(c.present));
        // Logging is captured only after SetLightmaps, so the messages counted come from the
        // append alone.
        gles3_test::LogLines log;
        settings->AppendLightmaps(Entries(c.appended));
        EXPECT_EQ(static_cast<int>(settings->GetLightmaps().size()), c.expected) << c.present << "+" << c.appended;
        // The ID table must grow with the list, or an accepted lightmap would have no texture IDs.
        EXPECT_EQ(settings->GetTextureIDCount(), c.expected);
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1) << c.present << "+" << c.appended;
        else
            EXPECT_TRUE(log.lines.empty()) << c.present << "+" << c.appended;
        DestroyObjectNoChecks(settings);
    }
}

TEST(LightmapSettings, TextureIDTableAndDualQuery)
{
    ASSERT_NE(gles3_test::Device(), nullptr);
    LightmapSettings* settings = MakeSettings();
    Texture2D* lightmap = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(lightmap->InitTexture(4, 4, 4, 0, 1));
    std::vector<LightmapData> entries(1);
    entries[0].m_Lightmap = PPtr<Texture2D>(lightmap);
    settings->SetLightmaps(entries);
    // Each lightmap has three consecutive IDs. Only the first texture is set here, so the other
    // two are 0.
    const TextureID* ids = settings->GetTextureIDs(0);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], lightmap->GetTextureID());
    // Without this check, two IDs of 0 would also pass the comparison above.
    EXPECT_NE(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], 0);
    // An index past the last lightmap gives null, so callers have to check the pointer before
    // reading IDs.
    EXPECT_EQ(settings->GetTextureIDs(1), nullptr);

    settings->SetLightmapsMode(kDualLightmapsMode);
    // The mode alone is not enough; the forward option must be on as well.
    EXPECT_FALSE(settings->UsesDualLightmapsInForward());
    settings->SetUseDualLightmapsInForward(true);
    EXPECT_TRUE(settings->UsesDualLightmapsInForward());
    settings->SetLightmapsMode(kDirectionalLightmapsMode);
    // The option is still set, but it counts only in dual mode, so changing the mode turns the
    // answer to false.
    EXPECT_FALSE(settings->UsesDualLightmapsInForward());
    // The settings refer to the texture, so they are destroyed first.
    DestroyObjectNoChecks(settings);
    DestroyObjectNoChecks(lightmap);
}
