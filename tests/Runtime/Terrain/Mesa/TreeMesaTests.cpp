// Tree prototypes and their imposter pictures on Mesa: the material copies and billboard shader
// of a prefab's materials, the atlas drawn by its hidden camera, read back area by area, and
// trees near and far drawn by a camera against a stored picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/Runtime/Terrain/Mesa/TerrainMesaScene.h"

namespace TreeMesaTests
{
// Gives a test a fresh 64 x 64 scene with the tree shaders loaded, plus builders for a simple tree
// prefab and its materials. What the builders make is kept by the scene, so it lives until
// TearDown resets it.
class TreeMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene = std::make_unique<terrain_mesa::Scene>(64, 64);
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES 3.0 on Mesa: " << m_Scene->Error();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on
        // these shaders being listed with the script mapper.
        for (const char* file : {"Diffuse.shader", "TerrainTreeImposter.shader",
                                 "TerrainBillboardTree.shader"})
            ASSERT_NE(m_Scene->AddShader(file), nullptr) << file;
        // Loaded apart from the others because TreeMaterial needs the pointer.
        m_TreeShader = m_Scene->AddShader("TerrainTree.shader");
    }
    void TearDown() override { m_Scene.reset(); }

    // A prefab of two quads facing the camera: a trunk (sub-mesh 0) of width `trunk` up to y = 1
    // and a crown (sub-mesh 1) of half width `half` from y = 1 to y = top.
    Movra::GameObject* Prefab(const char* name, float trunk, float half, float top, Material* bark, Material* leaves)
    {
        // The component names end with a null pointer, which closes the variable argument list.
        Movra::GameObject* gameObject = CreateGameObject(name, "MeshFilter", "MeshRenderer", nullptr);
        m_Scene->Keep(gameObject->GetInstanceID());
        auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Scene->Keep(mesh->GetInstanceID());
        const float t = trunk / 2;
        // The corners of a quad run lower left, upper left, upper right, lower right. With trunk =
        // 0.3 the trunk spans x = -0.15 to 0.15, and with half = 0.5 the crown spans x = -0.5 to
        // 0.5.
        const std::vector<Vector3f> vertices = {Vector3f(-t, 0, 0),     Vector3f(-t, 1, 0),   Vector3f(t, 1, 0),
                                                Vector3f(t, 0, 0),      Vector3f(-half, 1, 0), Vector3f(-half, top, 0),
                                                Vector3f(half, top, 0), Vector3f(half, 1, 0)};
        // The quads face -z, so a viewer has to stand on the lower z side and look along +z to see
        // their lit front.
        const std::vector<Vector3f> normals(8, Vector3f(0, 0, -1));
        // One coordinate for all eight corners: the textures are of a single colour, so where they
        // are sampled makes no difference.
        const std::vector<Vector2f> uvs(8, Vector2f(0.5f, 0.5f));
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUV(0, uvs.data(), uvs.size());
        // The second sub-mesh has to exist before indices are stored in it.
        mesh->SetSubMeshCount(2, false);
        // Two triangles share the diagonal from corner 0 to corner 2; the crown repeats the
        // pattern with its own corners, 4 to 7.
        const uint16_t quad0[6] = {0, 1, 2, 2, 3, 0};
        const uint16_t quad1[6] = {4, 5, 6, 6, 7, 4};
        mesh->SetSubMeshIndices(quad0, 6, 0, kTopologyTriangles, kIndices16Bit);
        mesh->SetSubMeshIndices(quad1, 6, 1, kTopologyTriangles, kIndices16Bit);
        // Needs the vertices in place. The tests later expect a prototype height equal to `top`,
        // so the mesh's extent matters here.
        mesh->RecalculateBounds();
        dynamic_cast<MeshFilter*>(gameObject->FindComponentDerived(MeshFilter::kClassId))->SetMesh(mesh);
        auto* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId));
        // Material i draws sub-mesh i: bark on the trunk, leaves on the crown.
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(0, bark->GetInstanceID());
        renderer->SetMaterial(1, leaves->GetInstanceID());
        return gameObject;
    }
    Material* TreeMaterial(Texture2D* texture, float cutoff)
    {
        // Uses m_TreeShader, so it must be called after that shader was loaded into the current
        // scene.
        Material* material = Material::CreateMaterial(m_TreeShader, 0);
        m_Scene->Keep(material->GetInstanceID());
        material->SetTexture(FastPropertyName("_MainTex").index, texture);
        material->SetFloat(FastPropertyName("_Cutoff").index, cutoff);
        return material;
    }

    std::unique_ptr<terrain_mesa::Scene> m_Scene;
    Shader* m_TreeShader = nullptr;
};

// The RGBA of the texel (x, y) of a read-back image of the width.
const uint8_t* Texel(const std::vector<uint8_t>& image, int width, int x, int y)
{
    // Rows lie one after another at 4 bytes a texel: (3, 2) in an image 256 wide starts at byte (2
    // * 256 + 3) * 4 = 2060. There is no range check, so x and y must lie inside the image.
    return &image[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
}
} // namespace TreeMesaTests

using namespace TreeMesaTests;

TEST_F(TreeMesa, PrototypesCopyTheirMaterialsAndPictureThemInTheirAreas)
{
    // The two cutoffs differ so that the values derived from them below can be told apart. Bark is
    // mainly red and leaves mainly green, which is how the atlas check recognises them.
    Material* bark = TreeMaterial(m_Scene->Solid(200, 40, 30, 255), 0.25f);
    Material* leaves = TreeMaterial(m_Scene->Solid(30, 190, 40, 255), 0.5f);
    // A slim tree (width 1.9 x 0.5, height 3) and a wide one (width 1.9 x 1, height 2).
    Movra::GameObject* slim = Prefab("Slim", 0.3f, 0.5f, 3.0f, bark, leaves);
    Movra::GameObject* wide = Prefab("Wide", 0.4f, 1.0f, 2.0f, bark, leaves);
    auto* data = dynamic_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    m_Scene->Keep(data->GetInstanceID());
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetPrototypes().resize(2);
    trees.GetPrototypes()[0].prefab = PPtr<Movra::GameObject>(slim);
    trees.GetPrototypes()[1].prefab = PPtr<Movra::GameObject>(wide);
    // Set on the second prototype alone, to show that the factor reaches the render data of its
    // own prototype.
    trees.GetPrototypes()[1].bendFactor = 2.0f;
    // Builds the render data from the prototypes, so it has to follow the prefab assignments
    // above.
    trees.RefreshPrototypes();

    ASSERT_EQ(trees.GetRenderData().size(), 2u);
    const TreePrototypeRenderData& first = trees.GetRenderData()[0];
    ASSERT_EQ(first.meshMaterials.size(), 2u);
    // 0.5 divided by the material's cutoff: 0.5 / 0.25 = 2 for the bark and 0.5 / 0.5 = 1 for the
    // leaves.
    EXPECT_FLOAT_EQ(first.halfOverCutoff[0], 2.0f);
    EXPECT_FLOAT_EQ(first.halfOverCutoff[1], 1.0f);
    EXPECT_EQ(first.materialColors[0], ColorRGBAf(1, 1, 1, 1));
    // The render data must hold a copy with the same shader, so that changes to it leave the
    // prefab's own material alone.
    EXPECT_NE(first.meshMaterials[0], bark);
    EXPECT_EQ(first.meshMaterials[0]->GetShader(), m_TreeShader);
    EXPECT_EQ(first.meshMaterials[0]->GetHideFlags(), 13);
    ASSERT_NE(first.imposterMaterials[0]->GetShader(), nullptr);
    EXPECT_STREQ(first.imposterMaterials[0]->GetShader()->GetName(), "Hidden/TerrainEngine/TreeImposter");
    // The imposter material carries the same 2.0 as the bark, so its picture cuts alpha at the
    // same place as the mesh.
    EXPECT_FLOAT_EQ(first.imposterMaterials[0]->GetFloat(FastPropertyName("_HalfOverCutoff").index), 2.0f);
    EXPECT_FLOAT_EQ(first.height, 3.0f);
    // 1.9 times the crown's half width: 1.9 * 0.5 = 0.95.
    EXPECT_FLOAT_EQ(first.width, 0.95f);
    EXPECT_FLOAT_EQ(trees.GetRenderData()[1].bendFactor, 2.0f);

    ASSERT_TRUE(RenderTexture::IsEnabled());
    TreeImposterAtlas atlas(trees);
    ASSERT_TRUE(atlas.IsSupported());
    // One area for each prototype, in the same order; the loop below pairs them by index.
    ASSERT_EQ(atlas.GetAreas().size(), 2u);
    Movra::GameObject* viewer = CreateGameObject("Viewer", "Camera", nullptr);
    m_Scene->Keep(viewer->GetInstanceID());
    auto* camera = dynamic_cast<Camera*>(viewer->FindComponentDerived(Camera::kClassId));
    // The pictures are lit by the first tree light, as the tree renderer sets it.
    Prismel::GetGlobalProperties().SetVector(FastPropertyName("_TerrainTreeLightDirections0").index, 0, 0, -1, 0);
    // Half grey light along the quads' own normal, (0, 0, -1). The values go into the global
    // properties, which the scene clears when it ends.
    Prismel::GetGlobalProperties().SetVector(FastPropertyName("_TerrainTreeLightColors0").index, 0.5f, 0.5f, 0.5f, 1);
    GfxDevice& device = GetGfxDevice();
    // The atlas draws with the device, so its update stands between the begin and the end of a
    // frame.
    device.BeginFrame();
    atlas.UpdateImposters(*camera);
    device.EndFrame();
    RenderTexture* texture = atlas.GetCurrentTexture();
    ASSERT_NE(texture, nullptr);
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    EXPECT_EQ(height, 256);
    // Pixels reads whichever target is active, so the atlas is made active for the read and the
    // back buffer is put back afterwards.
    RenderTexture::SetActive(texture);
    std::vector<uint8_t> image = m_Scene->Pixels(0, 0, width, height);
    RenderTexture::SetActive(nullptr);
    // Writes the atlas out for viewing when the variable names a folder. The checks below do not
    // depend on it.
    if (const char* out = std::getenv("MOVRA_GOLDEN_OUTPUT"))
    {
        std::filesystem::create_directories(out);
        ImageReference(width, height, width * 4, kTexFormatRGBA32, image.data())
            .EncodeToPNGFile(std::string(out) + "/tree-atlas.png");
    }
    // Each area shows its tree: the trunk low in the middle, the crown above it, and the cleared
    // background (alpha 0) beside the trunk and outside the areas' insets.
    for (size_t i = 0; i < 2; ++i)
    {
        // Areas are fractions of the atlas, so x and width are scaled by its width in texels. The
        // rows below use the full height, which takes it that a picture fills the atlas from
        // bottom to top.
        const Rectf& area = atlas.GetAreas()[i];
        const TreePrototypeRenderData& prototype = trees.GetRenderData()[i];
        const int centre = static_cast<int>((area.x + area.width / 2) * static_cast<float>(width));
        // Heights measured from the picture's bottom, which is the mesh's bottom (y = 0).
        const int trunkRow = static_cast<int>(0.5f / prototype.height * static_cast<float>(height));
        // Half way up the crown, which starts at y = 1. For the slim tree that is (1 + 2 / 2) / 3
        // * 256, row 170, and its trunk row is 0.5 / 3 * 256, row 42. For the wide tree the rows
        // are 192 and 64.
        const int crownRow = static_cast<int>((1.0f + (prototype.height - 1.0f) / 2) / prototype.height * height);
        const uint8_t* trunkTexel = Texel(image, width, centre, trunkRow);
        const uint8_t* crownTexel = Texel(image, width, centre, crownRow);
        // Compares channels instead of exact values, since the light scales the colours but keeps
        // bark redder than green and leaves greener than red.
        EXPECT_GT(trunkTexel[0], trunkTexel[1]) << "area " << i;
        EXPECT_EQ(trunkTexel[3], 255) << "area " << i;
        EXPECT_GT(crownTexel[1], crownTexel[0]) << "area " << i;
        EXPECT_EQ(crownTexel[3], 255) << "area " << i;
        // A tenth of the way into the area lies left of the narrow trunk, and the trunk row is
        // below the crown, so nothing but the cleared background may show there.
        const int besideTrunk = static_cast<int>((area.x + area.width * 0.1f) * static_cast<float>(width));
        EXPECT_EQ(Texel(image, width, besideTrunk, trunkRow)[3], 0) << "area " << i;
    }
    // The last column at half height lies outside both pictures and must still be clear.
    EXPECT_EQ(Texel(image, width, width - 1, 128)[3], 0);
}

// Three trees seen through a narrow camera at 40, 52 and 56 m: a full mesh, a mesh squashed
// in the cross-fade band and a billboard of the atlas, drawn by the camera's own loop through
// the terrain manager, against the stored picture.
TEST_F(TreeMesa, TreesAtFortyFiftyTwoAndFiftySixMetresAgainstTheirPicture)
{
    // The reset must come first: a plain assignment would build the new scene before destroying
    // the old one, and both use the one process-wide device, back buffer and manager table.
    m_Scene.reset();
    m_Scene = std::make_unique<terrain_mesa::Scene>(256, 128);
    ASSERT_TRUE(m_Scene->Started()) << m_Scene->Error();
    // The shaders of the first scene were destroyed with it, and m_TreeShader pointed at one of
    // them, so they are loaded again.
    for (const char* file : {"Diffuse.shader", "TerrainTreeImposter.shader", "TerrainBillboardTree.shader"})
        ASSERT_NE(m_Scene->AddShader(file), nullptr) << file;
    m_TreeShader = m_Scene->AddShader("TerrainTree.shader");
    Material* bark = TreeMaterial(m_Scene->Solid(150, 90, 50, 255), 0.25f);
    Material* leaves = TreeMaterial(m_Scene->Solid(40, 170, 60, 255), 0.5f);
    Movra::GameObject* prefab = Prefab("Slim", 0.4f, 1.0f, 4.0f, bark, leaves);
    auto* data = dynamic_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    m_Scene->Keep(data->GetInstanceID());
    // 32 steps of 200 / 32 = 6.25 make a terrain 200 units wide, the 200 by which the tree
    // positions are divided below.
    data->GetHeightmap().SetResolution(1, Vector3f(200.0f / 32.0f, 10.0f, 200.0f / 32.0f));
    data->GetHeightmap().RecomputeAllPatches();
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetPrototypes().resize(1);
    trees.GetPrototypes()[0].prefab = PPtr<Movra::GameObject>(prefab);
    trees.RefreshPrototypes();
    // The camera stands at (100, 1.5, 10); the trees at horizontal distances 40, 52 and 56.
    const float spots[3][2] = {{-3.0f, 40.0f}, {0.0f, 52.0f}, {3.0f, 56.0f}};
    for (const auto& spot : spots)
    {
        TreeInstance tree;
        // The spot gives a sideways offset and the full horizontal distance, so the depth is the
        // other leg of the triangle. For the first tree it is sqrt(40 * 40 - 3 * 3), about 39.89,
        // which keeps the distance at exactly 40.
        const float dz = std::sqrt(spot[1] * spot[1] - spot[0] * spot[0]);
        // Tree positions are fractions of the terrain's size: the first tree gets x = 97 / 200 =
        // 0.485 and z = 49.89 / 200, about 0.249.
        tree.position = Vector3f((100.0f + spot[0]) / 200.0f, 0.0f, (10.0f + dz) / 200.0f);
        tree.widthScale = tree.heightScale = 1.0f;
        // White in both colours, so neither tints the tree.
        tree.color.rgba = tree.lightmapColor.rgba = 0xFFFFFFFFu;
        trees.GetInstances().push_back(tree);
    }
    Movra::GameObject* terrainObject = CreateGameObject("Terrain", "Transform", nullptr);
    m_Scene->Keep(terrainObject->GetInstanceID());
    TerrainRenderHost host(terrainObject);
    host.terrainData = data->GetInstanceID();
    host.editorRenderFlags = 2;
    TerrainManager* manager = GetTerrainManager();
    ASSERT_NE(manager, nullptr);
    // The manager is given the address of a local, so the host has to be unregistered before this
    // function ends.
    manager->RegisterTerrain(&host);

    Movra::GameObject* sun = CreateGameObject("Sun", "Light", nullptr);
    m_Scene->Keep(sun->GetInstanceID());
    static_cast<Transform*>(sun->GetTransform())->SetLocalEulerAngles(Vector3f(30.0f, 20.0f, 0.0f));
    auto* light = dynamic_cast<Light*>(sun->FindComponentDerived(Light::kClassId));
    light->SetType(1);
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    light->SetIntensity(0.6f);
    light->OnTransformChanged();
    Movra::GameObject* eye = CreateGameObject("Eye", "Camera", nullptr);
    m_Scene->Keep(eye->GetInstanceID());
    // The trees stand at greater z, in front of a camera that keeps its unrotated direction along
    // +z.
    static_cast<Transform*>(eye->GetTransform())->SetPosition(Vector3f(100.0f, 1.5f, 10.0f));
    auto* camera = dynamic_cast<Camera*>(eye->FindComponentDerived(Camera::kClassId));
    // At 40 units a 9 degree view is 2 * 40 * tan(4.5 degrees), about 6.3 units high, so a tree of
    // height 4 fills much of the picture. At 56 units it is about 8.8 high and, at 2 to 1, 17.6
    // wide, so the sideways offsets of 3 stay in view.
    camera->SetFov(9.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.55f, 0.65f, 0.8f, 1.0f));
    camera->ResetAspect();

    GfxDevice& device = GetGfxDevice();
    // The picture read below is that of the second frame, drawn with what the first one has
    // already set up.
    for (int frame = 0; frame < 2; ++frame)
    {
        RenderManager::UpdateAllRenderers();
        device.BeginFrame();
        // A null target selects the back buffer, which is where Pixels reads from later.
        RenderTexture::SetActive(nullptr);
        GetRenderManager().RenderCameras();
        device.EndFrame();
    }
    // Renderers are looked up by the camera's instance ID, and this one exists because the camera
    // has drawn.
    TerrainTreeRenderer* renderer = host.GetTreeRenderer(camera->GetInstanceID());
    ASSERT_NE(renderer, nullptr);
    // Indices into the instance list: the trees at 40 and 52 are drawn as meshes, while tree 2 at
    // 56 is left to the billboards.
    EXPECT_EQ(renderer->GetMeshTrees(), (std::vector<int32_t>{0, 1}));
    golden::Image image;
    image.width = 256;
    image.height = 128;
    const std::vector<uint8_t> bottomUp = m_Scene->Pixels(0, 0, 256, 128);
    image.rgba.resize(bottomUp.size());
    // The device returns the bottom row first and the stored picture starts at the top, so row 0
    // goes to row 127 and row 127 to row 0.
    for (int y = 0; y < 128; ++y)
        std::copy(bottomUp.begin() + static_cast<ptrdiff_t>(y) * 256 * 4,
                  bottomUp.begin() + static_cast<ptrdiff_t>(y + 1) * 256 * 4,
                  image.rgba.begin() + static_cast<ptrdiff_t>(127 - y) * 256 * 4);
    // Done while the scene and its device still stand, and before the host goes out of scope. The
    // pixels have already been copied out.
    manager->UnregisterTerrain(&host);
    host.ReleaseRenderers();
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(image, MOVRA_SOURCE_DIR "/tests/Runtime/Terrain/golden/tree-distances.png",
                                    golden::KeptFolder(), message))
        << message;
}
