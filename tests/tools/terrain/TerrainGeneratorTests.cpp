// The terrain description reader and generator: settings and their errors, heights that
// repeat for a seed, and splat weights that sum to a whole in every alphamap texel.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/terrain/TerrainGenerator.h"

namespace TerrainGeneratorTests
{
class GeneratorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterTextureClasses();
            PhysicsModule::RegisterClasses();
            RegisterTerrainClasses();
        });
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new GeneratorEnvironment);

const char* const kDescription = "# a small test terrain\n"
                                 "levels=1 size=64,10,64 seed=7 octaves=3\n"
                                 "alphamap=16 basemap=16 texture=8\n"
                                 "splat=low color=0.2,0.5,0.2 tile=8 height=0,0.5\n"
                                 "splat=high color=0.6,0.6,0.6 tile=8 height=0.4,1\n";
} // namespace TerrainGeneratorTests

using namespace TerrainGeneratorTests;

TEST(TerrainGenerator, ReadsSettingsAndRefusesBadOnes)
{
    terraingen::TerrainDescription desc;
    std::string error;
    ASSERT_TRUE(terraingen::ParseTerrainDescription(kDescription, desc, error)) << error;
    EXPECT_EQ(desc.levels, 1);
    EXPECT_EQ(desc.size[0], 64.0f);
    ASSERT_EQ(desc.splats.size(), 2u);
    EXPECT_EQ(desc.splats[1].name, "high");
    EXPECT_EQ(desc.splats[1].heightRange[0], 0.4f);
    const char* const bad[] = {"levels=9", "size=1,2", "splat=a tile=0", "colour=1", "levels"};
    for (const char* text : bad)
    {
        terraingen::TerrainDescription other;
        EXPECT_FALSE(terraingen::ParseTerrainDescription(text, other, error)) << text;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

TEST(TerrainGenerator, BuildsRepeatableHeightsAndWholeWeights)
{
    terraingen::TerrainDescription desc;
    std::string error;
    ASSERT_TRUE(terraingen::ParseTerrainDescription(kDescription, desc, error));
    EXPECT_EQ(terraingen::GenerateHeights(desc), terraingen::GenerateHeights(desc));
    auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    terraingen::BuiltTerrain built;
    ASSERT_TRUE(terraingen::BuildTerrain(desc, "Test", *data, built, error)) << error;
    EXPECT_TRUE(data->GetHeightmap().IsConsistent());
    EXPECT_EQ(data->GetHeightmap().GetSize().x, 64.0f);
    ASSERT_EQ(built.textures.size(), 3u);
    EXPECT_STREQ(built.textures[2]->GetName(), "Test alpha 0");
    std::vector<uint8_t> weights;
    ASSERT_EQ(data->GetSplatDatabase().GetAlphamapBytes(weights), 16);
    ASSERT_EQ(weights.size(), 2u * 16u * 16u);
    for (size_t p = 0; p < weights.size(); p += 2)
        EXPECT_NEAR(weights[p] + weights[p + 1], 255, 1);
    data->GetSplatDatabase().RecalculateBaseMap(false);
    ASSERT_NE(data->GetSplatDatabase().GetBaseMap(), nullptr);
    DestroyObjectNoChecks(data);
    for (Texture2D* texture : built.textures)
        DestroyObjectNoChecks(texture);
}
