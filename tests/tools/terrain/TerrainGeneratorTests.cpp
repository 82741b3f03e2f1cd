// The terrain description reader and generator: settings and their errors, heights that
// repeat for a seed, a basin's hollow, splat weights that sum to a whole in every alphamap texel, and grass
// layers and trees placed where their lines ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Primitives.h"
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
// Registers the classes once before the first test, as ProduceObject needs them by id. The object
// is added while the program's globals are set up, ahead of any test, and GoogleTest owns and
// deletes it.
class GeneratorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
            PhysicsModule::RegisterClasses();
            RegisterTerrainClasses();
        });
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new GeneratorEnvironment);

// The two splat bands overlap from 0.4 to 0.5 of the height, so ground there can carry both
// layers. Each line ends in a newline because other tests append their own lines to this text.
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
    const char* const bad[] = {"levels=9", "size=1,2", "splat=a tile=0", "colour=1", "levels",
                               "basin=0.5,0.5,0.3,0.2,0", "basin=0.5,0.5,0.1,0.2", "basin=0.5,0.5,0.1,0.2,1.5"};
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
    // The comparison is exact, element by element: the same seed must give the same floats and not
    // just close ones.
    EXPECT_EQ(terraingen::GenerateHeights(desc), terraingen::GenerateHeights(desc));
    auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    terraingen::BuiltTerrain built;
    ASSERT_TRUE(terraingen::BuildTerrain(desc, "Test", *data, built, error)) << error;
    EXPECT_TRUE(data->GetHeightmap().IsConsistent());
    EXPECT_EQ(data->GetHeightmap().GetSize().x, 64.0f);
    // The two splat textures come first and the alphamap after them, so the alphamap is at index
    // 2.
    ASSERT_EQ(built.textures.size(), 3u);
    EXPECT_STREQ(built.textures[2]->GetName(), "Test alpha 0");
    std::vector<uint8_t> weights;
    ASSERT_EQ(data->GetSplatDatabase().GetAlphamapBytes(weights), 16);
    // Two layers for each of 16 by 16 texels, with the two weights of a texel side by side; the
    // loop therefore steps by 2.
    ASSERT_EQ(weights.size(), 2u * 16u * 16u);
    // The tolerance of 1 leaves room for rounding each weight to a byte: two halves stored as 128
    // and 128 add up to 256.
    for (size_t p = 0; p < weights.size(); p += 2)
        EXPECT_NEAR(weights[p] + weights[p + 1], 255, 1);
    data->GetSplatDatabase().RecalculateBaseMap(false);
    ASSERT_NE(data->GetSplatDatabase().GetBaseMap(), nullptr);
    // The terrain data refers to the textures, so it goes first; the textures in the list are
    // destroyed one by one after it.
    DestroyObjectNoChecks(data);
    for (Texture2D* texture : built.textures)
        DestroyObjectNoChecks(texture);
}

// A hollow keeps its share of the heights inside, rises over its rim and leaves the rest alone.
TEST(TerrainGenerator, PressesTheBasinAndLeavesTheGroundBeyondItsRim)
{
    terraingen::TerrainDescription plain;
    std::string error;
    ASSERT_TRUE(terraingen::ParseTerrainDescription(kDescription, plain, error)) << error;
    // The basin line is the only difference between the two descriptions, so these heights are the
    // reference for every sample below.
    const std::vector<float> whole = terraingen::GenerateHeights(plain);
    // One level gives 16 * 2 + 1 = 33 samples a side: 32 steps and the closing edge.
    const int side = 16 * (1 << plain.levels) + 1;
    // Keeping 0 flattens the floor completely, while 0.25 leaves a quarter of each height.
    for (const float keep : {0.0f, 0.25f})
    {
        terraingen::TerrainDescription hollow;
        // The five numbers are the centre, the reach of the floor, the reach of the rim and the
        // share of height kept.
        const std::string text = std::string(kDescription) + "basin=0.5,0.5,0.2,0.35," + std::to_string(keep) + "\n";
        ASSERT_TRUE(terraingen::ParseTerrainDescription(text, hollow, error)) << error;
        const std::vector<float> pressed = terraingen::GenerateHeights(hollow);
        ASSERT_EQ(pressed.size(), whole.size());
        int inside = 0, beyond = 0;
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
            {
                const size_t i = static_cast<size_t>(x * side + y);
                const float u = static_cast<float>(x) / static_cast<float>(side - 1);
                const float v = static_cast<float>(y) / static_cast<float>(side - 1);
                // The larger of the two offsets makes the basin square. With steps of 1/32,
                // samples up to 6 from the centre are floor (6/32 = 0.1875), 7 to 11 are rim, and
                // from 12 on (0.375) the ground is untouched.
                const float d = std::max(std::fabs(u - 0.5f), std::fabs(v - 0.5f));
                if (d <= 0.2f)
                {
                    EXPECT_NEAR(pressed[i], whole[i] * keep, 1e-6f) << x << "," << y;
                    ++inside;
                }
                else if (d >= 0.35f)
                {
                    // Exact equality, unlike the floor's tolerance: beyond the rim the height may
                    // not be recomputed even with a tiny error.
                    EXPECT_EQ(pressed[i], whole[i]) << x << "," << y;
                    ++beyond;
                }
                else
                {
                    // The rim's shape is left open; a height there only has to lie between the
                    // pressed and the plain value.
                    EXPECT_LE(pressed[i], whole[i]);
                    EXPECT_GE(pressed[i], whole[i] * keep - 1e-6f);
                }
            }
        // The counts make sure that both regions were really sampled, as the checks inside the
        // loop would pass without a single hit.
        EXPECT_GT(inside, 0);
        EXPECT_GT(beyond, 0);
    }
}

TEST(TerrainGenerator, PlacesGrassAlongItsBandAndTreesOnTheirHeights)
{
    // "details=4,8" asks for 4 by 4 patches of 8 by 8 cells, hence the 16 patches and 64 counts
    // below. The pine's height and slope ranges admit all ground, so all 40 trees can be placed.
    const std::string text = std::string(kDescription) +
                             "details=4,8\n"
                             "detail=tufts mode=0 count=2 band=0,0.25 slope=0,90\n"
                             "detail=blades mode=2 count=1 band=0.5,1 slope=0,90\n"
                             "tree=Pine kind=pine count=40 height=0,1 slope=0,90 scale=1,1.5 bend=2\n";
    terraingen::TerrainDescription desc;
    std::string error;
    ASSERT_TRUE(terraingen::ParseTerrainDescription(text, desc, error)) << error;
    ASSERT_EQ(desc.details.size(), 2u);
    EXPECT_EQ(desc.details[0].mode, 0);
    ASSERT_EQ(desc.trees.size(), 1u);
    EXPECT_EQ(desc.trees[0].prefab, "Pine");
    // In order: a detail mode that is refused, a missing second number, an unknown tree kind, an
    // empty tree name, and a count too large for the byte in which a patch keeps it.
    for (const char* bad : {"detail=a mode=1", "details=4", "tree=T kind=palm", "tree= count=3", "detail=a count=300"})
    {
        terraingen::TerrainDescription other;
        EXPECT_FALSE(terraingen::ParseTerrainDescription(bad, other, error)) << bad;
    }
    auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    terraingen::BuiltTerrain built;
    ASSERT_TRUE(terraingen::BuildTerrain(desc, "Test", *data, built, error)) << error;
    DetailDatabase& details = data->GetDetailDatabase();
    EXPECT_EQ(details.GetPatchCount(), 4);
    ASSERT_EQ(details.GetPatches().size(), 16u);
    EXPECT_TRUE(details.ValidatePatches());
    // The loading thread packs the atlas from the prototypes' textures, listed in their order.
    ASSERT_EQ(details.GetDetailPrototypes().size(), 2u);
    ASSERT_EQ(details.GetPreloadTextureAtlasData().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(details.GetPreloadTextureAtlasData()[i], details.GetDetailPrototypes()[i].prototypeTexture) << i;
    // Row 0 of patches holds the first layer only, rows 2 and 3 the second only.
    for (int px = 0; px < 4; ++px)
    {
        EXPECT_EQ(details.GetPatches()[static_cast<size_t>(px)].layerIndices, std::vector<uint8_t>{0});
        // The first layer's count=2 puts two objects in each of the patch's 64 cells.
        EXPECT_EQ(details.GetPatches()[static_cast<size_t>(px)].numberOfObjects, std::vector<uint8_t>(64, 2));
        EXPECT_TRUE(details.GetPatches()[static_cast<size_t>(px + 4)].numberOfObjects.empty());
        EXPECT_EQ(details.GetPatches()[static_cast<size_t>(px + 12)].layerIndices, std::vector<uint8_t>{1});
    }
    TreeDatabase& trees = data->GetTreeDatabase();
    ASSERT_EQ(trees.GetPrototypes().size(), 1u);
    EXPECT_EQ(trees.GetPrototypes()[0].bendFactor, 2.0f);
    ASSERT_EQ(trees.GetInstances().size(), 40u);
    for (const TreeInstance& tree : trees.GetInstances())
    {
        // A tree's y is a fraction of the terrain's height, which is 10 here: 0.5 stands for 5
        // units. The product must match the ground under the tree.
        EXPECT_NEAR(tree.position.y * 10.0f, data->GetHeightmap().GetInterpolatedHeight(tree.position.x, tree.position.z),
                    1e-3f);
        // The limits come from scale=1,1.5 in the tree's line.
        EXPECT_GE(tree.heightScale, 1.0f);
        EXPECT_LE(tree.heightScale, 1.5f);
    }
    ASSERT_EQ(built.meshes.size(), 1u);
    EXPECT_STREQ(built.meshes[0]->GetName(), "TestTree0");
    // One submesh for the bark and one for the leaves, matching the last two textures.
    EXPECT_EQ(built.meshes[0]->GetSubMeshCount(), 2);
    EXPECT_EQ(built.treePrefabs, std::vector<std::string>{"Pine"});
    // Splats, alphamap, two grass textures, bark and leaves.
    ASSERT_EQ(built.textures.size(), 7u);
    // Two splats and the alphamap fill indices 0 to 2, so the grass starts at 3, the bark is at 5
    // and the leaves are at 6.
    EXPECT_STREQ(built.textures[3]->GetName(), "TestGrass0");
    EXPECT_STREQ(built.textures[6]->GetName(), "TestLeaves0");
    // This terrain also made a tree mesh, so the meshes need destroying as well as the data and
    // the textures.
    DestroyObjectNoChecks(data);
    for (Texture2D* texture : built.textures)
        DestroyObjectNoChecks(texture);
    for (Mesh* mesh : built.meshes)
        DestroyObjectNoChecks(mesh);
}
