// The tree renderer's numbers and structure without a device: distances, fade and squash,
// sectors, the culling tree's leaves, mesh trees and their renderers, injected and reloaded
// trees, billboard quads; the imposter atlas's layout, squash factors and re-render rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace TreeRendererTests
{
class TreeRendererTest : public ::testing::Test
{
protected:
    // Objects go newest first, and ids whose object no longer exists are skipped. The tree
    // renderers are locals of the test bodies, so they are gone before the terrain data they were
    // built on is destroyed here.
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                object->GetClassID() == Movra::GameObject::kClassId ? DestroyObjectImmediately(object)
                                                                   : DestroyObjectNoChecks(object);
    }
    // A flat 64 x 64 m terrain with one prototype: a prefab of a box mesh (two sub-meshes) of
    // extent (1, 2, 1) standing on its pivot, with two materials.
    TerrainData* NewForest()
    {
        auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(data->GetInstanceID());
        data->GetHeightmap().SetResolution(1, Vector3f(2.0f, 10.0f, 2.0f));
        data->GetHeightmap().RecomputeAllPatches();
        Movra::GameObject* prefab = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Made.push_back(prefab->GetInstanceID());
        auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(mesh->GetInstanceID());
        // The corners span -1 to 1 in x and z and 0 to 4 in y, so the bounds have their centre at
        // (0, 2, 0).
        const std::vector<Vector3f> vertices = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 4, 1),
                                                Vector3f(-1, 4, 1)};
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetSubMeshCount(2, false);
        // The two triangles share the edge between corners 0 and 2 and lie in separate sub-meshes.
        // With one material for each, a tree made from this prefab needs two renderers, the factor
        // behind the counts in the tests below.
        const uint16_t a[3] = {0, 1, 2};
        const uint16_t b[3] = {2, 3, 0};
        mesh->SetSubMeshIndices(a, 3, 0, kTopologyTriangles, kIndices16Bit);
        mesh->SetSubMeshIndices(b, 3, 1, kTopologyTriangles, kIndices16Bit);
        // Must come before RefreshPrototypes, which takes the prototype's height and width from
        // these bounds.
        mesh->RecalculateBounds();
        dynamic_cast<MeshFilter*>(prefab->FindComponentDerived(MeshFilter::kClassId))->SetMesh(mesh);
        auto* renderer = dynamic_cast<Renderer*>(prefab->FindComponentDerived(Renderer::kClassId));
        renderer->SetMaterialCount(2);
        for (int i = 0; i < 2; ++i)
        {
            auto* material = static_cast<Material*>(ProduceObject(Material::kClassId, 0, 40, kCreateObjectDefault));
            m_Made.push_back(material->GetInstanceID());
            renderer->SetMaterial(i, material->GetInstanceID());
        }
        TreeDatabase& trees = data->GetTreeDatabase();
        trees.GetPrototypes().resize(1);
        trees.GetPrototypes()[0].prefab = PPtr<Movra::GameObject>(prefab);
        // Runs last because it gathers the render data from the finished prefab: its mesh, bounds
        // and materials.
        trees.RefreshPrototypes();
        return data;
    }
    // x and z are fractions of the 64 m side, so At(0.5f, 0.5f) stands at 32 m on both axes. The
    // height 0 fits the flat terrain.
    static TreeInstance At(float x, float z)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.0f, z);
        tree.widthScale = tree.heightScale = 1.0f;
        tree.color.rgba = 0xFFFFFFFFu;
        tree.lightmapColor.rgba = 0xFFFFFFFFu;
        return tree;
    }
    std::vector<int32_t> m_Made;
};

// Leaves below the node, and the largest leaf.
void VisitLeaves(const TreeCullingNode* node, const std::function<void(const TreeCullingNode&)>& visit)
{
    // This check ends the recursion: a leaf is visited and its null children are then entered as
    // well. It also allows an empty tree.
    if (node == nullptr)
        return;
    if (node->IsLeaf())
        visit(*node);
    VisitLeaves(node->front.get(), visit);
    VisitLeaves(node->back.get(), visit);
}
} // namespace TreeRendererTests

using namespace TreeRendererTests;

TEST_F(TreeRendererTest, DistancesFadeAndSquash)
{
    // The outputs are, in order, the distance where billboards begin, the length of the fade band
    // and the distance where trees end.
    float b = 0, f = 0, t = 0;
    // Tree distance below the billboard distance: meshes up to 40, nothing beyond, no fade band.
    TerrainTreeRenderer::EffectiveDistances(true, 50.0f, 40.0f, 5.0f, b, f, t);
    EXPECT_EQ(b, 40.0f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(t, 40.0f);
    TerrainTreeRenderer::EffectiveDistances(true, 50.0f, 5000.0f, 5.0f, b, f, t);
    EXPECT_EQ(b, 50.0f);
    EXPECT_EQ(f, 5.0f);
    // Without render textures, trees end at the billboard distance.
    TerrainTreeRenderer::EffectiveDistances(false, 50.0f, 5000.0f, 5.0f, b, f, t);
    EXPECT_EQ(t, 50.0f);
    EXPECT_EQ(f, 0.0f);
    // 52 m in a 50 + 5 band: (55 - 52) / 5 = 0.6 smoothed.
    const float fade = TerrainTreeRenderer::ComputeFade(52.0f * 52.0f, 50.0f, 5.0f);
    // ComputeFade takes the squared distance. Smoothing 0.6 gives 0.6 * 0.6 * (3 - 2 * 0.6) =
    // 0.648.
    EXPECT_NEAR(fade, 0.648f, 1e-5f);
    // Blends from 0.04 at fade 0 to 1 at fade 1: 0.648 + 0.352 * 0.04 = 0.66208.
    EXPECT_NEAR(fade + (1.0f - fade) * 0.04f, 0.66208f, 1e-5f);
    // A band of length 0 gives the full value even beyond 50 m, with no division by the zero
    // length.
    EXPECT_EQ(TerrainTreeRenderer::ComputeFade(52.0f * 52.0f, 50.0f, 0.0f), 1.0f);
    // Nearer than the band the ratio would be (55 - 40) / 5 = 3, so it has to be limited to 1.
    EXPECT_EQ(TerrainTreeRenderer::ComputeFade(40.0f * 40.0f, 50.0f, 5.0f), 1.0f);
}

TEST_F(TreeRendererTest, SectorsAroundABox)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        Vector3f camera;
        int sector;
    };
    // The sector is a column plus three times a row. The column is 0, 1 or 2 for a camera left of,
    // within or right of the box in x; the row is 0 beyond its largest z, 1 within and 2 below its
    // smallest z. The camera (5, 0, -5) gives 2 + 3 * 2 = 8, and 4 means inside the box.
    const Case cases[] = {{Vector3f(-5, 0, 5), 0}, {Vector3f(0, 0, 5), 1},  {Vector3f(5, 0, 5), 2},
                          {Vector3f(-5, 0, 0), 3}, {Vector3f(0, 0, 0), 4},  {Vector3f(5, 0, 0), 5},
                          {Vector3f(-5, 0, -5), 6}, {Vector3f(0, 0, -5), 7}, {Vector3f(5, 0, -5), 8}};
    for (const Case& c : cases)
        EXPECT_EQ(TerrainTreeRenderer::ComputeSector(c.camera, box), c.sector) << c.camera.x << "," << c.camera.z;
}

TEST_F(TreeRendererTest, CullingTreeLeavesMeshTreesAndChanges)
{
    TerrainData* data = NewForest();
    TreeDatabase& trees = data->GetTreeDatabase();
    // A grid of 40 columns and 30 rows, 1.6 m apart on the 64 m terrain. The half steps keep the
    // trees off the terrain's edge.
    for (int i = 0; i < 1200; ++i)
        trees.GetInstances().push_back(At((i % 40 + 0.5f) / 40.0f, (i / 40 + 0.5f) / 40.0f));
    TerrainTreeRenderer renderer(trees, Vector3f(0, 0, 0), -1);
    ASSERT_NE(renderer.GetRoot(), nullptr);
    size_t total = 0;
    VisitLeaves(renderer.GetRoot(), [&total](const TreeCullingNode& leaf) {
        // At most 500 trees a leaf means that 1200 trees need at least three leaves. The sum of
        // the leaves below shows that the splits neither lose nor repeat a tree.
        EXPECT_LE(leaf.instances.size(), 500u);
        EXPECT_EQ(leaf.prototypes, std::vector<int32_t>{0});
        total += leaf.instances.size();
    });
    EXPECT_EQ(total, 1200u);
    ASSERT_EQ(renderer.GetRendererRanges().size(), 1200u);
    // Renderers are stored tree by tree, two for each, so tree 7 starts at 7 * 2 = 14.
    EXPECT_EQ(renderer.GetRendererRanges()[7].firstRenderer, 14);
    EXPECT_EQ(renderer.GetRendererRanges()[7].count, 2);
    EXPECT_EQ(renderer.GetSceneNodes().size(), 2400u);

    // Trees within the billboard distance and the cross-fade band (10 + 5 m) of the camera are
    // meshes, each with its two renderers for culling.
    TerrainTreeRenderer::View view;
    view.position = Vector3f(32.0f, 5.0f, 32.0f);
    const std::vector<Light*> lights;
    // The arguments after the lights are the layer, the billboard distance, the tree distance and
    // the fade length. The layer 3 turns up again in the collected scene nodes.
    const TreeRenderStats stats = renderer.RenderView(view, nullptr, lights, 3, 10.0f, 5000.0f, 5.0f);
    // Without render textures there are no billboards to fade to, so trees end at the billboard
    // distance of 10 m and the band falls away.
    const float reach = renderer.GetAtlas()->IsSupported() ? 15.0f : 10.0f;
    EXPECT_EQ(renderer.GetSqrMeshDistance(), reach * reach);
    int within = 0;
    for (const TreeInstance& tree : trees.GetInstances())
    {
        // The expected count uses the horizontal distance; the camera's height of 5 m does not
        // enter into it.
        const float dx = tree.position.x * 64.0f - 32.0f;
        const float dz = tree.position.z * 64.0f - 32.0f;
        within += dx * dx + dz * dz < reach * reach ? 1 : 0;
    }
    EXPECT_EQ(stats.meshTrees, within);
    EXPECT_EQ(static_cast<int>(renderer.GetMeshTrees().size()), within);
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    // Unlike GetSceneNodes, which covers all trees, this yields the renderers of the trees that
    // the last RenderView made meshes, with one bounding box per node.
    renderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(nodes.size(), static_cast<size_t>(within) * 2);
    EXPECT_EQ(nodes[0].layer, 3);
    EXPECT_EQ(bounds.size(), nodes.size());
    const PropertyBlock* properties = nodes[0].renderer->GetCustomPropertiesForDraw();
    ASSERT_NE(properties, nullptr);
    bool hasBend = false;
    for (const PropertyBlockEntry& entry : properties->entries)
        hasBend = hasBend || entry.nameID == FastPropertyName("_TerrainEngineBendTree").index;
    EXPECT_TRUE(hasBend);

    // A tree added at run time joins its leaf; removing trees rebuilds everything.
    trees.GetInstances().push_back(At(0.5f, 0.5f));
    // InjectTree takes no argument, so the tree must already be at the end of the database's list
    // when it is called.
    renderer.InjectTree();
    EXPECT_EQ(renderer.GetRendererRanges().size(), 1201u);
    EXPECT_EQ(renderer.GetSceneNodes().size(), 2402u);
    trees.GetInstances().resize(10);
    // Ranges and scene nodes are laid out by tree index and must be rebuilt once the list has
    // shrunk. The mesh trees of the last view are dropped too and stay empty until the next
    // RenderView.
    renderer.ReloadTrees();
    EXPECT_EQ(renderer.GetRendererRanges().size(), 10u);
    EXPECT_EQ(renderer.GetSceneNodes().size(), 20u);
    EXPECT_TRUE(renderer.GetMeshTrees().empty());
}

TEST_F(TreeRendererTest, MeshTreeRenderersTakeTheTerrainsLightmapState)
{
    // Any lightmapped terrain gives its mesh trees the shared tree lightmap slot.
    struct Case
    {
        int terrainIndex;
        int expected;
    };
    // -1 stands for a terrain without a lightmap and is handed on unchanged. Index 3 checks that
    // the slot does not depend on which lightmap the terrain itself uses.
    const Case cases[] = {{-1, -1}, {0, 254}, {3, 254}};
    for (const Case& c : cases)
    {
        TerrainData* data = NewForest();
        TreeDatabase& trees = data->GetTreeDatabase();
        trees.GetInstances().push_back(At(0.5f, 0.5f));
        TerrainTreeRenderer renderer(trees, Vector3f(0, 0, 0), c.terrainIndex);
        TerrainTreeRenderer::View view;
        view.position = Vector3f(32.0f, 5.0f, 32.0f);
        const std::vector<Light*> lights;
        // The camera is right above the tree, at horizontal distance 0, so the tree becomes a
        // mesh. CollectTreeRenderers has nothing to return before a view has been rendered.
        renderer.RenderView(view, nullptr, lights, 0, 10.0f, 5000.0f, 5.0f);
        std::vector<SceneNode> nodes;
        std::vector<AABB> bounds;
        renderer.CollectTreeRenderers(nodes, bounds);
        ASSERT_EQ(nodes.size(), 2u) << c.terrainIndex;
        for (const SceneNode& node : nodes)
            EXPECT_EQ(node.renderer->GetLightmapIndex(), c.expected) << c.terrainIndex;
    }
}

TEST_F(TreeRendererTest, BillboardQuadsOfATree)
{
    TerrainData* data = NewForest();
    TreeDatabase& trees = data->GetTreeDatabase();
    TreeInstance tree = At(0.5f, 0.25f);
    tree.widthScale = 2.0f;
    tree.heightScale = 1.5f;
    trees.GetInstances().push_back(tree);
    TerrainTreeRenderer renderer(trees, Vector3f(10, 0, 0), -1);
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    // The list holds indices into the database's trees; one tree makes one quad of four vertices.
    renderer.FillBillboardMesh(*mesh, {0}, true);
    ASSERT_EQ(mesh->GetVertexCount(), 4);
    const TreePrototypeRenderData& prototype = trees.GetRenderData()[0];
    // Box of height 4 and width 1.9: the larger side is 4.
    EXPECT_FLOAT_EQ(prototype.height, 4.0f);
    // All four corners carry the tree's foot point: x is 0.5 * 64 plus the terrain's offset of 10,
    // z is 0.25 * 64. The quad's size is held in the two UV sets instead.
    for (const Vector3f& v : mesh->GetVertices())
        EXPECT_EQ(v, Vector3f(42.0f, 0.0f, 16.0f));
    std::vector<Vector2f> uv(4);
    std::vector<Vector2f> uv2(4);
    mesh->GetUV(0, uv.data());
    mesh->GetUV(1, uv2.data());
    EXPECT_FLOAT_EQ(uv[0].y, -4.0f);
    EXPECT_FLOAT_EQ(uv[3].y, 4.0f);
    // Half of the scaled width to either side: 1.9 * 2 / 2 = 1.9.
    EXPECT_FLOAT_EQ(uv2[0].x, -1.9f);
    EXPECT_FLOAT_EQ(uv2[1].x, 1.9f);
    EXPECT_FLOAT_EQ(uv2[0].y, 0.0f);
    // From the foot at 0 to the scaled height, 4 * 1.5 = 6.
    EXPECT_FLOAT_EQ(uv2[2].y, 6.0f);
    std::vector<uint32_t> indices;
    mesh->GetTriangles(indices);
    // Two triangles that share the edge between vertices 1 and 2 and run in the same direction
    // around the quad.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}

TEST_F(TreeRendererTest, AtlasLayoutSquashAndReRenders)
{
    std::vector<Rectf> areas;
    // Aspects become widths of 128, 256 and 256, since an aspect above 1 gets no more than 256.
    // With 3 added, one for each prototype, the sum is 643, which lies below 768, the midpoint
    // between 512 and 1024, so the size is 512.
    EXPECT_EQ(TreeImposterAtlas::ComputeLayout({0.5f, 1.0f, 2.0f}, areas), 512);
    ASSERT_EQ(areas.size(), 3u);
    const float texel = 1.0f / 512.0f;
    EXPECT_NEAR(areas[0].x, texel, 1e-7f);
    // The width is a share of the sum 643, drawn in by one texel on both sides, so that
    // neighbouring areas do not touch.
    EXPECT_NEAR(areas[0].width, 128.0f / 643.0f - 2 * texel, 1e-6f);
    EXPECT_NEAR(areas[1].x, 128.0f / 643.0f + texel, 1e-6f);
    EXPECT_NEAR(areas[2].width, 256.0f / 643.0f - 2 * texel, 1e-6f);
    EXPECT_EQ(areas[1].height, 1.0f);
    // A sum of exactly 768 goes up to 1024; above 2048 it stays 2048.
    EXPECT_EQ(TreeImposterAtlas::ComputeLayout({1.0f, 1.0f, 253.0f / 256.0f}, areas), 1024);
    EXPECT_EQ(TreeImposterAtlas::ComputeLayout(std::vector<float>(12, 1.0f), areas), 2048);

    auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(data->GetInstanceID());
    TreeImposterAtlas atlas(data->GetTreeDatabase());
    float s = 0, u = 0;
    atlas.SetLastPitch(30.0f * 3.1415927f / 180.0f);
    atlas.GetSquashFactors(s, u);
    // The first factor is 1 - cos(pitch); at 30 degrees that is 1 - 0.8660 = 0.1340. The second
    // grows with the pitch: 0.1 here, 0.5 at 65 degrees and 1 at 100.
    EXPECT_NEAR(s, 1.0f - std::cos(30.0f * 3.1415927f / 180.0f), 1e-5f);
    EXPECT_FLOAT_EQ(u, 0.1f);
    atlas.SetLastPitch(65.0f * 3.1415927f / 180.0f);
    atlas.GetSquashFactors(s, u);
    EXPECT_NEAR(u, 0.5f, 1e-5f);
    atlas.SetLastPitch(100.0f * 3.1415927f / 180.0f);
    atlas.GetSquashFactors(s, u);
    EXPECT_NEAR(u, 1.0f, 1e-5f);

    // Turning 0.05 degrees a frame re-renders every second frame, into the plain texture. The
    // step is 3661 / 2^22 radians (0.05001 degrees), so that its multiples are exact floats.
    const float step = 3661.0f / 4194304.0f;
    TreeImposterAtlas turning(data->GetTreeDatabase());
    bool changed = false;
    // The first update renders although the surfaces exist and both angles are 0, because nothing
    // has been rendered yet.
    EXPECT_TRUE(turning.NeedsRender(0.0f, 0.0f, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(turning.IsUsingMipTexture());
    int renders = 0;
    for (int frame = 1; frame <= 40; ++frame)
        renders += turning.NeedsRender(0.0f, static_cast<float>(frame) * step, true, changed) ? 1 : 0;
    EXPECT_EQ(renders, 20);
    EXPECT_FALSE(turning.IsUsingMipTexture());
    // At rest: the 17th update after the last turn renders once more, into the mip-mapped texture.
    const float yaw = 40.0f * step;
    for (int frame = 1; frame <= 16; ++frame)
        EXPECT_FALSE(turning.NeedsRender(0.0f, yaw, true, changed)) << frame;
    EXPECT_TRUE(turning.NeedsRender(0.0f, yaw, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(turning.IsUsingMipTexture());
    // Once the view at rest has been rendered, further updates at the same angles ask for nothing.
    EXPECT_FALSE(turning.NeedsRender(0.0f, yaw, true, changed));
    // Without surfaces yet, every update renders and the count of still frames stays.
    TreeImposterAtlas fresh(data->GetTreeDatabase());
    EXPECT_TRUE(fresh.NeedsRender(0.0f, 0.0f, false, changed));
    EXPECT_TRUE(fresh.NeedsRender(0.0f, 0.0f, false, changed));
    // Both updates had the same angles, yet neither counts as still while there are no surfaces to
    // reuse.
    EXPECT_EQ(fresh.GetStableFrames(), 0);
}

TEST_F(TreeRendererTest, ManyLooseBillboardsSplitSoThatIndicesNeverWrap)
{
    TerrainData* data = NewForest();
    TreeDatabase& trees = data->GetTreeDatabase();
    // 20,000 trees on one spot make one leaf too big for a batch: every tree is gathered.
    for (int i = 0; i < 20000; ++i)
        trees.GetInstances().push_back(At(0.5f, 0.5f));
    TerrainTreeRenderer renderer(trees, Vector3f(0, 0, 0), -1);
    // GTEST_FAIL also leaves the test body, so the checks below run just where loose billboards
    // can be drawn.
    if (!renderer.GetAtlas()->IsSupported())
        GTEST_FAIL() << "render textures are not usable here: loose billboards are not drawn";
    TerrainTreeRenderer::View view;
    // The camera is 12 m from the trees, beyond the billboard distance of 1 m, and there is no
    // fade band, so none of the trees becomes a mesh.
    view.position = Vector3f(32.0f, 2.0f, 20.0f);
    // Scaling by 0.001 takes the spot (32, 0, 32) to (0.032, 0, 0.032), well inside the clip
    // volume, so no tree is culled.
    view.worldToClip.Get(0, 0) = view.worldToClip.Get(1, 1) = view.worldToClip.Get(2, 2) = 0.001f;
    const std::vector<Light*> lights;
    const TreeRenderStats stats = renderer.RenderView(view, nullptr, lights, 0, 1.0f, 5000.0f, 0.0f);
    EXPECT_EQ(stats.looseBillboards, 20000);
    EXPECT_EQ(stats.batches, 0);
    // 20000 quads need 80000 vertices, more than 16-bit indices can address. One mesh holds at
    // most 16383 whole quads, so two are needed.
    ASSERT_EQ(renderer.GetLooseBillboardMeshes().size(), 2u);
    size_t quads = 0;
    for (Mesh* mesh : renderer.GetLooseBillboardMeshes())
    {
        ASSERT_NE(mesh, nullptr);
        ASSERT_LE(mesh->GetVertexCount(), 65535);
        std::vector<uint32_t> indices;
        mesh->GetTriangles(indices);
        ASSERT_EQ(indices.size(), static_cast<size_t>(mesh->GetVertexCount()) / 4 * 6);
        // The highest index must reach the last vertex. Had indices wrapped past 65535, the
        // largest value would fall short of it.
        EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), static_cast<uint32_t>(mesh->GetVertexCount() - 1));
        quads += static_cast<size_t>(mesh->GetVertexCount()) / 4;
    }
    // Adding up the quads of both meshes shows that no tree is lost or repeated at the split.
    EXPECT_EQ(quads, 20000u);
}
