// The tree database: validation, adding on the heights, removing by radius and prototype,
// re-seating, the prototypes' measured size and the errors of broken prefabs; the Tree
// component's wind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace TreeDatabaseTests
{
// Counts "OnTerrainChanged" of one flag value on a user game object.
struct ChangeCounter
{
    static int& Count(int flags)
    {
        static int counts[512] = {};
        return counts[flags & 511];
    }
};

class TreeTest : public ::testing::Test
{
protected:
    // The console text outlives a single test, so it is emptied here. Otherwise Count and the
    // searches would also find messages logged by earlier tests.
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    // Destroys what the test made, newest first, and unhooks the console last, so messages logged
    // during destruction still reach the capture. Objects are remembered by instance id and looked
    // up here, so one that is already gone is skipped.
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                object->GetClassID() == Movra::GameObject::kClassId ? DestroyObjectImmediately(object)
                                                                   : DestroyObjectNoChecks(object);
        SetConsoleOutputHook(nullptr);
    }
    // The slope differs along the two axes, so a lookup with x and y swapped would give another
    // height: sample (8, 24) holds 400 * 8 + 100 * 24 = 5600, but sample (24, 8) holds 10400. The
    // prototypes get no prefab here; their count sets which tree indices are valid.
    TerrainData* NewTerrain(int prototypes)
    {
        auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(data->GetInstanceID());
        data->SetName("Hills");
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(1, Vector3f(2.0f, 20.0f, 2.0f));
        for (int x = 0; x < map.GetWidth(); ++x)
            for (int y = 0; y < map.GetHeightCount(); ++y)
                map.SetSample(x, y, static_cast<int16_t>(400 * x + 100 * y));
        map.RecomputeAllPatches();
        data->GetTreeDatabase().GetPrototypes().resize(static_cast<size_t>(prototypes));
        return data;
    }
    // Positions are fractions of the terrain's size. The height 0.9 lies well above the slope made
    // by NewTerrain, so a test can tell whether the database replaced it.
    static TreeInstance Tree(float x, float z, int index)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.9f, z);
        tree.widthScale = tree.heightScale = 1.0f;
        tree.index = index;
        return tree;
    }
    // An omitted second or third component name is passed on as null and ends the list early, so a
    // call with "Transform" alone makes a game object without a renderer.
    Movra::GameObject* NewGameObject(const char* name, const char* first, const char* second = nullptr,
                                     const char* third = nullptr)
    {
        Movra::GameObject* gameObject = CreateGameObject(name, first, second, third, nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        // The search resumes one character past the last match. A text also matches as a prefix:
        // "index 2" would count "index 20" too.
        for (size_t at = TestConsoleText().find(text); at != std::string::npos;
             at = TestConsoleText().find(text, at + 1))
            ++count;
        return count;
    }
    std::vector<int32_t> m_Made;
};
} // namespace TreeDatabaseTests

using namespace TreeDatabaseTests;

TEST_F(TreeTest, ValidationClampsAndErasesUnknownPrototypesOnce)
{
    TerrainData* data = NewTerrain(2);
    TreeDatabase& trees = data->GetTreeDatabase();
    // Two prototypes make 0 and 1 the valid indices. Index 2 occurs twice to show that it is
    // reported once, and -3 covers the negative side.
    trees.GetInstances() = {Tree(1.5f, 0.5f, 0), Tree(0.2f, 0.2f, 2), Tree(0.3f, 0.3f, 1), Tree(0.4f, 0.4f, 2),
                            Tree(0.5f, 0.5f, -3)};
    trees.GetInstances()[0].position.y = -0.2f;
    trees.ValidateTrees();
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    // x 1.5 is clamped to 1 and y -0.2 to 0, while z 0.5 is in range and stays.
    EXPECT_EQ(trees.GetInstances()[0].position, Vector3f(1.0f, 0.0f, 0.5f));
    // The survivors keep their order: the tree planted third moves up to second place.
    EXPECT_EQ(trees.GetInstances()[1].index, 1);
    EXPECT_EQ(Count("Tree removed: invalid prototype index 2"), 1u);
    EXPECT_EQ(Count("Tree removed: invalid prototype index -3"), 1u);
    // Reported in ascending order.
    EXPECT_LT(TestConsoleText().find("index -3"), TestConsoleText().find("index 2"));
}

TEST_F(TreeTest, AddedTreesStandOnTheHeights)
{
    TerrainData* data = NewTerrain(1);
    TreeDatabase& trees = data->GetTreeDatabase();
    // The point lies exactly on a height sample: with 32 cells a side, 0.25 * 32 = 8 and 0.75 * 32
    // = 24. The edit of sample (8, 24) further down therefore changes the height right under this
    // tree.
    EXPECT_TRUE(trees.AddTree(Tree(0.25f, 0.75f, 0)));
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    // A reference, so the second height check below reads the edited heights and not a copy taken
    // before the edit.
    const Heightmap& map = data->GetHeightmap();
    EXPECT_FLOAT_EQ(trees.GetInstances()[0].position.y,
                    map.GetInterpolatedHeight(0.25f, 0.75f) / map.GetSize().y);
    EXPECT_NE(trees.GetInstances()[0].position.y, 0.9f);
    // With one prototype, index 1 is the first invalid one. AddTree refuses such a tree with false
    // and a message, whereas ValidateTrees erases it from the list afterwards.
    EXPECT_FALSE(trees.AddTree(Tree(0.5f, 0.5f, 1)));
    EXPECT_EQ(trees.GetInstances().size(), 1u);
    EXPECT_NE(TestConsoleText().find("Cannot add tree instance: invalid prototype index 1"), std::string::npos);
    // Re-seating after a height edit.
    data->GetHeightmap().SetSample(8, 24, 30000);
    data->GetHeightmap().RecomputeAllPatches();
    // The tree's x and z stay as they are; its stored y is brought in line with the new height,
    // still as a fraction of the terrain's height.
    trees.RecalculateTreePositions();
    EXPECT_FLOAT_EQ(trees.GetInstances()[0].position.y,
                    map.GetInterpolatedHeight(0.25f, 0.75f) / map.GetSize().y);
}

TEST_F(TreeTest, RemovingByRadiusAndPrototype)
{
    TerrainData* data = NewTerrain(2);
    TreeDatabase& trees = data->GetTreeDatabase();
    // Two trees of different prototypes share one point, so the prototype filter can be told from
    // the distance test. The third is exactly 0.25 away, a value floats hold exactly, so the
    // inclusive limit does not hang on rounding. The fourth is about 0.57 away.
    const std::vector<TreeInstance> planted = {Tree(0.5f, 0.5f, 0), Tree(0.5f, 0.5f, 1), Tree(0.5f, 0.75f, 0),
                                               Tree(0.9f, 0.9f, 1)};
    struct Case
    {
        Vector2f position;
        float radius;
        int prototype;
        int removed;
    };
    const Case cases[] = {
        {Vector2f(0.5f, 0.5f), 0.0f, -1, 2}, // exactly at the point, every prototype
        {Vector2f(0.5f, 0.5f), 0.0f, 1, 1},
        {Vector2f(0.5f, 0.5f), 0.25f, 0, 2}, // at most the radius: the one at 0.75 goes too
        {Vector2f(0.1f, 0.1f), 0.05f, -1, 0},
        {Vector2f(0.5f, 0.5f), 1.0f, -1, 4},
    };
    for (const Case& c : cases)
    {
        // RemoveTrees shortens the list, so each case starts from a fresh copy of the four trees.
        trees.GetInstances() = planted;
        // The prototype comes before the radius in this call, the reverse of their order in Case.
        EXPECT_EQ(trees.RemoveTrees(c.position, c.prototype, c.radius), c.removed)
            << c.position.x << "," << c.position.y << " r " << c.radius << " p " << c.prototype;
        EXPECT_EQ(trees.GetInstances().size(), planted.size() - static_cast<size_t>(c.removed));
    }
}

TEST_F(TreeTest, PrototypeSizeFromTheMeshBounds)
{
    TreePrototypeRenderData data;
    EXPECT_EQ(data.height, 1.0f);
    EXPECT_EQ(data.aspect, 1.0f);
    EXPECT_EQ(data.bendFactor, 0.0f);
    // The box is given as centre and extent, so it reaches from y 0 to y 4; that gives the height
    // and the top.
    data.SetBounds(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 0.5f)));
    EXPECT_FLOAT_EQ(data.height, 4.0f);
    EXPECT_FLOAT_EQ(data.top, 4.0f);
    // Slightly less than the box's full x size of 2. The aspect is width over height: 1.9 / 4 =
    // 0.475.
    EXPECT_FLOAT_EQ(data.width, 1.9f);
    EXPECT_FLOAT_EQ(data.aspect, 0.475f);
}

TEST_F(TreeTest, BrokenPrefabsAreReportedAndLeaveNoMaterials)
{
    TerrainData* data = NewTerrain(3);
    TreeDatabase& trees = data->GetTreeDatabase();
    // No prefab; a prefab without a mesh renderer; a prefab with a missing material.
    Movra::GameObject* bare = NewGameObject("Bare", "Transform");
    Movra::GameObject* missing = NewGameObject("Missing", "Transform", "MeshFilter", "MeshRenderer");
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    dynamic_cast<MeshFilter*>(missing->FindComponentDerived(MeshFilter::kClassId))->SetMesh(mesh);
    auto* renderer = dynamic_cast<Renderer*>(missing->FindComponentDerived(Renderer::kClassId));
    renderer->SetMaterialCount(1);
    // No object made here has this instance id, so the renderer has a material slot whose material
    // cannot be found.
    renderer->SetMaterial(0, 987654);
    trees.GetPrototypes()[1].prefab = PPtr<Movra::GameObject>(bare);
    trees.GetPrototypes()[2].prefab = PPtr<Movra::GameObject>(missing);
    trees.RefreshPrototypes();
    // Broken prototypes keep their entry, so a tree's prototype index still addresses the matching
    // render data.
    ASSERT_EQ(trees.GetRenderData().size(), 3u);
    EXPECT_NE(TestConsoleText().find("A tree couldn't be loaded because the prefab is missing.\nPlease select any "
                                     "instance of the Hills asset"),
              std::string::npos);
    EXPECT_NE(TestConsoleText().find("The tree Bare couldn't be instanced because the prefab contains no valid mesh "
                                     "renderer"),
              std::string::npos);
    EXPECT_NE(TestConsoleText().find("The tree Missing couldn't be instanced because one of the materials is missing"),
              std::string::npos);
    for (const TreePrototypeRenderData& entry : trees.GetRenderData())
        EXPECT_TRUE(entry.meshMaterials.empty());
    EXPECT_TRUE(trees.GetRenderData()[1].mesh.IsNull());
    // The mesh is already recorded when the missing material is noticed, but the materials stay
    // empty and the height stays at its default of 1.
    EXPECT_EQ(trees.GetRenderData()[2].mesh.GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(trees.GetRenderData()[2].height, 1.0f);
}

TEST_F(TreeTest, TreeHandsItsRendererTheLocalWind)
{
    Movra::GameObject* zoneObject = NewGameObject("Wind", "Transform", "WindZone");
    auto* zone = dynamic_cast<WindZone*>(zoneObject->FindComponentDerived(WindZone::kClassId));
    ASSERT_NE(zone, nullptr);
    zone->SetMode(0);
    zone->SetWindMain(2.0f);
    // Without a pulse the wind strength stays at 2, which lets the test expect fixed numbers.
    zone->SetWindPulseMagnitude(0.0f);
    zone->SetWindTurbulence(0.5f);
    // A quarter turn about y takes the zone's forward axis from +z to +x.
    static_cast<Transform*>(zoneObject->GetTransform())->SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));

    Movra::GameObject* treeObject = NewGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer");
    std::string error;
    // The leading :: is needed because the fixture's own helper function Tree hides the component
    // class of that name.
    auto* tree = dynamic_cast<::Tree*>(AddComponentToGameObject(*treeObject, ::Tree::kClassId, nullptr, &error));
    ASSERT_NE(tree, nullptr) << error;
    EXPECT_NE(treeObject->GetSupportedMessages() & 16u, 0u);
    static_cast<Transform*>(treeObject->GetTransform())->SetLocalEulerAngles(Vector3f(0.0f, -90.0f, 0.0f));
    auto* renderer = dynamic_cast<MeshRenderer*>(treeObject->FindComponentExact(MeshRenderer::kClassId));
    // An unrelated property set beforehand. Only "_Wind" is left after the message, which shows
    // that the component replaces the block's contents and does not append to them.
    renderer->GetCustomProperties().AddFloat(FastPropertyName("_Other").index, 1.0f);
    MessageData message;
    treeObject->SendMessage(kOnWillRenderObject, message);
    const PropertyBlock& block = renderer->GetCustomProperties();
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_EQ(block.entries[0].nameID, FastPropertyName("_Wind").index);
    // World wind (2, 0, 0) seen from a tree turned -90 degrees about y: along its -z.
    EXPECT_NEAR(block.values[0], 0.0f, 1e-5f);
    EXPECT_NEAR(block.values[2], -2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(block.values[3], zone->GetWindTurbulence());
}

TEST_F(TreeTest, TreeWithoutAPlainMeshRendererDoesNothing)
{
    Movra::GameObject* treeObject = NewGameObject("Skinned", "Transform", "SkinnedMeshRenderer");
    std::string error;
    auto* tree = dynamic_cast<::Tree*>(AddComponentToGameObject(*treeObject, ::Tree::kClassId, nullptr, &error));
    ASSERT_NE(tree, nullptr) << error;
    tree->OnWillRenderObject();
    // The skinned renderer is found as a derived Renderer, but it is not a MeshRenderer, so the
    // call above must leave its property block empty.
    auto* renderer = dynamic_cast<Renderer*>(treeObject->FindComponentDerived(Renderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->GetCustomProperties().entries.empty());
}
