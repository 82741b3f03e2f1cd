/*
 * Checks how mesh components on one game object cooperate and what a renderer keeps alive. A
 * MeshFilter hands its mesh to the MeshRenderer beside it, whichever of the two gets there first,
 * and object bounds are asked of the renderer or the filter. The renderer refers to meshes,
 * materials and transforms by instance ID, so an ID can outlive its object. For that reason the
 * tests save IDs before anything is destroyed or collected and look the objects up again
 * afterwards.
 */
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

using MeshSceneTests::MeshSceneTest;

TEST_F(MeshSceneTest, FilterGivesItsMeshToTheRenderer)
{
    Mesh* first = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The last argument is the full size, so a box of size 2 around (0, 1, 0) has the extent (1,
    // 1, 1) expected further down.
    Mesh* second = MakeBoxMesh(0, Vector3f(0, 1, 0), Vector3f(2, 2, 2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GameObject* holder = Track(CreateGameObject("Holder", "MeshFilter", "MeshRenderer", nullptr));
    auto* filter = dynamic_cast<MeshFilter*>(holder->FindComponentExact(MeshFilter::kClassId));
    auto* renderer = dynamic_cast<MeshRenderer*>(holder->FindComponentExact(MeshRenderer::kClassId));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);

    // Nothing is set on the renderer itself; the filter passes the mesh on, by pointer here and by
    // instance ID below.
    filter->SetMesh(first);
    EXPECT_EQ(renderer->GetSharedMesh(), first->GetInstanceID());
    EXPECT_EQ(renderer->GetLocalAABB(), first->GetLocalAABB());
    filter->SetSharedMesh(second->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), second);
    EXPECT_EQ(renderer->GetLocalAABB(), AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));

    // A deleted mesh reads as none.
    const int32_t secondID = second->GetInstanceID();
    DestroyObjectNoChecks(second);
    // The renderer still holds the ID after the mesh is gone, and it is the lookup that yields
    // null. Callers therefore have to test the pointer, not the ID.
    EXPECT_EQ(renderer->GetSharedMesh(), secondID);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
}

TEST_F(MeshSceneTest, RendererAddedLaterTakesTheFiltersMesh)
{
    Mesh* mesh = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_NE(mesh, nullptr);
    GameObject* holder = Track(CreateGameObject("Holder", "MeshFilter", nullptr));
    // The mesh is set while no renderer exists, so the filter has nobody to tell; the renderer
    // must pick it up when it is added.
    dynamic_cast<MeshFilter*>(holder->FindComponentExact(MeshFilter::kClassId))->SetMesh(mesh);
    std::string error;
    auto* renderer = dynamic_cast<MeshRenderer*>(AddComponentByClassName(*holder, "MeshRenderer", &error));
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_EQ(renderer->GetSharedMesh(), mesh->GetInstanceID());
}

TEST_F(MeshSceneTest, ObjectBoundsComeFromTheRendererThenTheFilter)
{
    Mesh* mesh = MakeBoxMesh(0, Vector3f(1, 2, 3), Vector3f(2, 4, 6));
    ASSERT_NE(mesh, nullptr);
    AABB bounds;
    GameObject* bare = Track(CreateGameObject("Bare", "Transform", nullptr));
    // A transform alone has no bounds: the call returns false and the box reads as the default
    // one.
    EXPECT_FALSE(GetObjectLocalBounds(*bare, bounds));
    EXPECT_EQ(bounds, AABB());

    GameObject* filtered = Track(CreateGameObject("Filtered", "MeshFilter", nullptr));
    dynamic_cast<MeshFilter*>(filtered->FindComponentExact(MeshFilter::kClassId))->SetMesh(mesh);
    ASSERT_TRUE(GetObjectLocalBounds(*filtered, bounds));
    // Centre (1, 2, 3) with size (2, 4, 6) gives half sizes of (1, 2, 3), so centre and extent
    // happen to be equal.
    EXPECT_EQ(bounds, AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)));

    // A shown renderer answers even without a mesh of its own; a hidden one does not.
    GameObject* rendered = Track(CreateGameObject("Rendered", "MeshRenderer", nullptr));
    ASSERT_TRUE(GetObjectLocalBounds(*rendered, bounds));
    // The variable still held the filter's box, so the default value proves that the call wrote
    // its answer.
    EXPECT_EQ(bounds, AABB());
    dynamic_cast<Renderer*>(rendered->FindComponentExact(MeshRenderer::kClassId))->SetVisible(false);
    EXPECT_FALSE(GetObjectLocalBounds(*rendered, bounds));
}

TEST_F(MeshSceneTest, RendererMaterialSlotsAndLightmapIndex)
{
    GameObject* holder = Track(CreateGameObject("Holder", "MeshRenderer", nullptr));
    auto* renderer = dynamic_cast<Renderer*>(holder->FindComponentExact(MeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(3);
    // Slots added by growing the count hold ID 0 until a material is set.
    EXPECT_EQ(renderer->GetMaterialID(2), 0);
    renderer->SetMaterial(2, 1234);
    EXPECT_EQ(renderer->GetMaterialID(2), 1234);
    // A slot's subset index is its own position until it is changed, and changing slot 1 leaves
    // slot 2 at 2.
    EXPECT_EQ(renderer->GetSubsetIndex(1), 1);
    renderer->SetSubsetIndex(1, 7);
    EXPECT_EQ(renderer->GetSubsetIndex(1), 7);
    EXPECT_EQ(renderer->GetSubsetIndex(2), 2);

    EXPECT_EQ(renderer->GetLightmapIndex(), -1);
    renderer->SetLightmapIndex(3);
    EXPECT_EQ(renderer->GetLightmapIndex(), 3);
    EXPECT_TRUE(renderer->IsLightmapped());
    // An index past the limit is not clamped and does not keep the earlier 3: it resets to -1, the
    // value of a renderer without a lightmap, and logs a message.
    renderer->SetLightmapIndex(300);
    EXPECT_EQ(renderer->GetLightmapIndex(), -1);
    EXPECT_NE(TestConsoleText().find("Lightmap index must be less than 256"), std::string::npos);
}

// An unused-asset collection keeps what a mesh renderer draws with (its materials and static
// batch root) but not the transform it only names as its light probe anchor.
TEST_F(MeshSceneTest, CollectionFollowsARenderersMaterialsAndBatchRootButNotItsProbeAnchor)
{
    GameObject* holder = Track(CreateGameObject("Holder", "MeshRenderer", nullptr));
    auto* renderer = dynamic_cast<MeshRenderer*>(holder->FindComponentExact(MeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    Object* material = MakeAt(ClassNameToId("Material"), 0);
    ASSERT_NE(material, nullptr);
    // Transforms from a file are the only ones a collection may unload.
    Object* batchRoot = MakeAt(Transform::kClassId, 0);
    Object* anchor = MakeAt(Transform::kClassId, 0);
    // Both transforms get the same flag, so the way the renderer refers to them is the one
    // difference that can decide which survives.
    batchRoot->SetIsPersistent(true);
    anchor->SetIsPersistent(true);
    const int32_t materialID = material->GetInstanceID();
    const int32_t batchRootID = batchRoot->GetInstanceID();
    const int32_t anchorID = anchor->GetInstanceID();
    // A new renderer already has one material slot, so slot 0 can be filled without setting a
    // count.
    renderer->SetMaterial(0, materialID);
    renderer->SetStaticBatchRootID(batchRootID);
    renderer->SetLightProbeAnchorID(anchorID);

    CollectUnusedAssets(false);
    EXPECT_NE(FindObjectByInstanceId(materialID), nullptr);
    EXPECT_NE(FindObjectByInstanceId(batchRootID), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(anchorID), nullptr);
    // Unloading the anchor does not reset the reference: the renderer keeps an ID that no longer
    // finds an object.
    EXPECT_EQ(renderer->GetLightProbeAnchorID(), anchorID);
}
