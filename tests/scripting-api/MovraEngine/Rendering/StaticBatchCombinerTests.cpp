// The static batching combiner over a table-driven scene: candidates, order by material,
// 64,000-vertex cuts, names of the combined meshes, renderers pointed at their part, and a
// second run that changes nothing.
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/StaticBatchCombiner.h"
#include "tests/scripting-api/MovraEngine/Rendering/RenderingFakes.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace StaticBatchCombinerTests
{
using MovraEngine::Material;
using MovraEngine::StaticBatchingUtility;
using RenderingFakes::AddMeshObject;
using RenderingFakes::Fakes;
using RenderingFakes::MakeHandle;
using RenderingFakes::SceneObject;

// Keeps the root at index 0 of the fake scene, so objects added by a test start at index 1.
// m_Material is made before any material a test makes itself, which gives it the lower instance
// identifier.
class StaticBatchCombinerTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        RenderingFakes::ResetFakes();
        // The root comes first in the scene; every later object lies below it.
        SceneObject root;
        root.gameObject = MakeHandle<MovraEngine::GameObject>();
        root.transform = MakeHandle<MovraEngine::Transform>();
        Fakes().scene.push_back(root);
        m_Material = MakeHandle<Material>();
    }

    // Reads the first scene entry, so a test that trims the scene must leave that entry in place.
    MovraEngine::GameObject* Root() { return Fakes().scene.front().gameObject; }
    // The number is that of the root's transform, not of its game object. The expected mesh names
    // depend on this.
    std::string RootName() { return "object " + std::to_string(Fakes().scene.front().transform->m_InstanceID); }
    // All objects share one material, so ordering by material cannot separate them and only the
    // vertex counts decide the cuts.
    void AddMeshes(int count, int32_t vertices)
    {
        for (int i = 0; i < count; ++i)
            AddMeshObject(vertices, {m_Material});
    }

    Material* m_Material = nullptr;
};

TEST_F(StaticBatchCombinerTest, OneQualifyingChildStaysAsItIs)
{
    AddMeshes(1, 300);
    StaticBatchingUtility::Combine(Root());
    // A batch needs at least two members. A single mesh would gain nothing from being copied into
    // a combined one.
    EXPECT_TRUE(Fakes().batches.empty());
}

TEST_F(StaticBatchCombinerTest, BatchesAreCutAt64000Vertices)
{
    struct Case
    {
        std::vector<int32_t> meshes;
        std::vector<size_t> batchSizes;
    };
    // Four meshes of 30,000 make 60,000 + 60,000, as a third in one batch would reach 90,000. With
    // three, the last is left alone and gets no batch. The 65,000 mesh ends the batch of the two
    // small ones before it, and the 300 after it does not join them. 64,000 + 1 is already one too
    // many, which leaves two singles and no batch.
    const Case cases[] = {
        {{30000, 30000, 30000, 30000}, {2, 2}},
        {{30000, 30000, 30000}, {2}},
        {{300, 300, 65000, 300}, {2}},
        {{64000, 1}, {}},
    };
    for (const Case& c : cases)
    {
        Fakes().batches.clear();
        // Drops the objects of the previous case but keeps the root at index 0, which Root()
        // reads.
        Fakes().scene.resize(1);
        for (int32_t vertices : c.meshes)
            AddMeshObject(vertices, {m_Material});
        StaticBatchingUtility::Combine(Root());
        ASSERT_EQ(Fakes().batches.size(), c.batchSizes.size());
        for (size_t b = 0; b < c.batchSizes.size(); ++b)
            EXPECT_EQ(Fakes().batches[b].meshes.size(), c.batchSizes[b]);
    }
}

TEST_F(StaticBatchCombinerTest, TheSecondBatchIsNumberedAndRenderersPointAtTheirSubset)
{
    AddMeshes(4, 30000);
    StaticBatchingUtility::Combine(Root());
    ASSERT_EQ(Fakes().batches.size(), 2u);
    EXPECT_EQ(Fakes().batches[0].name, "Combined Mesh (root: " + RootName() + ")");
    EXPECT_EQ(Fakes().batches[1].name, "Combined Mesh (root: " + RootName() + ") 2");

    const RenderingFakes::CombinedBatch& first = Fakes().batches[0];
    ASSERT_EQ(first.subsets.size(), 2u);
    EXPECT_EQ(first.subsets[0].vertexOffset, 0);
    // The second part starts where the 30,000 vertices of the first one end.
    EXPECT_EQ(first.subsets[1].vertexOffset, 30000);
    EXPECT_EQ(first.subsets[1].meshInstanceID, first.meshes[1].meshInstanceID);
    EXPECT_EQ(first.meshes[0].lightmapTilingOffset.x, 1.0f);
    for (size_t i = 1; i < Fakes().scene.size(); ++i)
    {
        const SceneObject& object = Fakes().scene[i];
        // Two objects go into each batch: scene indices 1 and 2 belong to batch 0, and 3 and 4 to
        // batch 1. The remainder (i - 1) % 2 below is the place within the batch, so index 4 is
        // part 1 of batch 1.
        const size_t batch = (i - 1) / 2;
        EXPECT_EQ(Fakes().sharedMeshes[object.filter], Fakes().batches[batch].mesh);
        const RenderingFakes::RendererRecord& renderer = Fakes().renderers[object.renderer];
        ASSERT_EQ(renderer.subsets.size(), 1u);
        EXPECT_EQ(renderer.subsets[0], std::make_pair(0, static_cast<int32_t>((i - 1) % 2)));
        EXPECT_EQ(renderer.batchRoot, Fakes().scene.front().transform);
        EXPECT_TRUE(renderer.enabled);
        // Being enabled at the end is not enough: the renderer must also have been toggled twice
        // on the way.
        EXPECT_EQ(renderer.enableToggles, 2);
    }
}

TEST_F(StaticBatchCombinerTest, ASecondRunChangesNothing)
{
    AddMeshes(3, 1000);
    StaticBatchingUtility::Combine(Root());
    // 3 * 1,000 vertices fit in one batch, so any second entry after the next call could only come
    // from combining the same objects again.
    ASSERT_EQ(Fakes().batches.size(), 1u);
    StaticBatchingUtility::Combine(Root());
    EXPECT_EQ(Fakes().batches.size(), 1u);
}

TEST_F(StaticBatchCombinerTest, ObjectsAreOrderedByMaterialAndUnfitOnesSkipped)
{
    // Made after m_Material but used by the first object in the scene, so scene order and material
    // order disagree and the result shows which one was followed.
    Material* later = MakeHandle<Material>();
    const SceneObject b = AddMeshObject(10, {later});
    // The mesh identifiers are read before Combine, because Combine points the filters at the
    // combined mesh.
    const int32_t laterMesh = Fakes().sharedMeshes[b.filter]->m_InstanceID;
    const SceneObject a = AddMeshObject(10, {m_Material});
    const int32_t earlierMesh = Fakes().sharedMeshes[a.filter]->m_InstanceID;
    const SceneObject hidden = AddMeshObject(10, {m_Material});
    Fakes().renderers[hidden.renderer].enabled = false;
    const SceneObject locked = AddMeshObject(10, {m_Material});
    // A mesh whose data cannot be read is left out, just like the disabled renderer above. Of four
    // objects two remain.
    Fakes().meshes[Fakes().sharedMeshes[locked.filter]].canAccess = false;

    StaticBatchingUtility::Combine(Root());
    ASSERT_EQ(Fakes().batches.size(), 1u);
    ASSERT_EQ(Fakes().batches[0].meshes.size(), 2u);
    // The material made first has the lower instance identifier and comes first.
    EXPECT_EQ(Fakes().batches[0].meshes[0].meshInstanceID, earlierMesh);
    EXPECT_EQ(Fakes().batches[0].meshes[1].meshInstanceID, laterMesh);
}

TEST_F(StaticBatchCombinerTest, SubMeshesWithoutAMaterialWarnAndStayOut)
{
    // Two sub-meshes but only one material. The warning has to name both counts.
    const SceneObject twoParts = AddMeshObject(10, {m_Material}, 2);
    AddMeshObject(10, {m_Material});
    StaticBatchingUtility::Combine(Root());
    ASSERT_EQ(Fakes().warnings.size(), 1u);
    EXPECT_NE(Fakes().warnings[0].find("(2)"), std::string::npos);
    EXPECT_NE(Fakes().warnings[0].find("(1)"), std::string::npos);
    EXPECT_EQ(Fakes().renderers[twoParts.renderer].materials.size(), 2u);
    // The material list is filled up with null to match the sub-meshes.
    EXPECT_EQ(Fakes().renderers[twoParts.renderer].materials[1], nullptr);
    ASSERT_EQ(Fakes().batches.size(), 1u);
    // One part from each object. The sub-mesh without a material would have made it three.
    EXPECT_EQ(Fakes().batches[0].subsets.size(), 2u);
}

TEST_F(StaticBatchCombinerTest, GivenObjectsCombineWithoutARoot)
{
    AddMeshes(2, 100);
    auto* objects = tressel::NewArrayOf<MovraEngine::GameObject*>(tressel::ClassOf<MovraEngine::GameObject>(), 2);
    // The objects are handed over in the reverse of scene order, so that a reordering of this
    // array could be noticed. Index 0 of the scene, the root, is not among them.
    tressel::SetArrayElementRef(objects, 0, Fakes().scene[2].gameObject);
    tressel::SetArrayElementRef(objects, 1, Fakes().scene[1].gameObject);
    StaticBatchingUtility::Combine(objects, nullptr);
    ASSERT_EQ(Fakes().batches.size(), 1u);
    // With a null root there is no object to name, and the word "scene" takes its place.
    EXPECT_EQ(Fakes().batches[0].name, "Combined Mesh (root: scene)");
    // The caller's array keeps its order.
    EXPECT_EQ(objects->Items()[0], Fakes().scene[2].gameObject);
}
} // namespace StaticBatchCombinerTests
