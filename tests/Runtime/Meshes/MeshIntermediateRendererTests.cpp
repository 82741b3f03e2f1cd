/*
 * Tests the link between a mesh and the short-lived renderers that draw it. Adding a renderer to
 * the scene puts it in the mesh's list of users; clearing the scene's renderers takes it out
 * again, and a mesh that goes first tells its users so that they drop their pointer. The user list
 * is also tested alone with a counting user, and the renderers' memory pools are watched over two
 * frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshUsers.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

using mesh_test::MeshTest;

namespace
{
class DrawNowTest : public MeshTest
{
protected:
    void TearDown() override
    {
        // Renderers belong to the global scene and would otherwise stay for the next test. They go
        // before the base clean-up, while the meshes they refer to still exist.
        GetRendererScene().ClearIntermediateRenderers();
        MeshTest::TearDown();
    }
    // A mesh of `subMeshes` triangles over three vertices.
    Mesh* MakeMesh(int subMeshes)
    {
        Mesh* mesh = Make();
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        mesh->SetSubMeshCount(subMeshes, false);
        const uint16_t indices[] = {0, 1, 2};
        for (int i = 0; i < subMeshes; ++i)
            mesh->SetSubMeshIndices(indices, 3, i, kTopologyTriangles, kIndices16Bit);
        return mesh;
    }
    // The returned renderer belongs to the scene. ClearIntermediateRenderers destroys it, so the
    // pointer must not be used after that.
    static MeshIntermediateRenderer* Add(Mesh* mesh, int subMesh)
    {
        return AddMeshIntermediateRenderer(Matrix4x4f(), mesh, 0, 0, false, false, subMesh, nullptr);
    }
};

// Counts the two notices a mesh sends. The node links the user into a list and leads back to it,
// and leaveWhenDestroyed makes the user unlink itself from inside the notice.
struct CountingUser : MeshUser
{
    void OnMeshChanged() override { ++changed; }
    void OnMeshDestroyed() override
    {
        ++destroyed;
        if (leaveWhenDestroyed)
            node.Unlink();
    }
    MeshUserNode node{this};
    int changed = 0;
    int destroyed = 0;
    bool leaveWhenDestroyed = false;
};
} // namespace

// A number outside 0 to count - 1 becomes 0, the first sub-mesh, and not the nearest valid one.
// With two sub-meshes, 2 is just past the end and gives 0, not 1.
TEST_F(DrawNowTest, SubMeshIndicesOutsideTheMeshBecomeTheFirst)
{
    Mesh* mesh = MakeMesh(2);
    const struct
    {
        int given;
        int kept;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Add(mesh, c.given)->GetSubsetIndex(0), c.kept) << "sub-mesh " << c.given;
    // Without a mesh there is nothing to clamp against.
    EXPECT_EQ(Add(nullptr, 3)->GetSubsetIndex(0), 3);
}

TEST_F(DrawNowTest, RenderersJoinTheirMeshsUsersAndLeaveWhenTheyAreDestroyed)
{
    Mesh* mesh = MakeMesh(1);
    Mesh* other = MakeMesh(1);
    MeshIntermediateRenderer* first = Add(mesh, 0);
    MeshIntermediateRenderer* second = Add(mesh, 0);
    // The sorted kind joins the list in the same way, and a separate mesh shows that each list
    // holds just its own renderers.
    MeshIntermediateRenderer* sorted = AddMeshIntermediateRendererWithSortingOrder(
        Matrix4x4f(), other, 7, AABB(), 0, 0, false, false, 0, nullptr);
    EXPECT_TRUE(first->IsMeshUser());
    EXPECT_TRUE(second->IsMeshUser());
    EXPECT_EQ(mesh->GetMeshUsers().Count(), 2u);
    EXPECT_EQ(other->GetMeshUsers().Count(), 1u);
    EXPECT_EQ(sorted->GetDistanceSortingOrder(), 7);
    EXPECT_FALSE(Add(nullptr, 0)->IsMeshUser());

    GetRendererScene().ClearIntermediateRenderers();
    EXPECT_TRUE(mesh->GetMeshUsers().Empty());
    EXPECT_TRUE(other->GetMeshUsers().Empty());
}

TEST_F(DrawNowTest, ADestroyedMeshLeavesItsRenderersWithoutAMeshAndDrawingNothing)
{
    Mesh* mesh = MakeMesh(1);
    MeshIntermediateRenderer* renderer = Add(mesh, 0);
    ASSERT_EQ(renderer->GetMesh(), mesh);
    // The clean-up sends the destroy notice, and the renderer answers by clearing its mesh pointer
    // and leaving the list.
    mesh->CleanupBeforeDestroy();
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    EXPECT_FALSE(renderer->IsMeshUser());
    // The mesh object goes now; the renderer outlives it and is destroyed with its list.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), mesh));
    DestroyObjectNoChecks(mesh);
    renderer->Render(0, ShaderChannelBindings());
    GetRendererScene().ClearIntermediateRenderers();
}

TEST_F(DrawNowTest, EachKindReusesTheBlocksOfItsOwnPool)
{
    // Made and destroyed every frame: the second frame needs no new memory.
    const size_t plainBlocks = 65536 / sizeof(MeshIntermediateRenderer);
    int chunks[2][2] = {};
    for (int frame = 0; frame < 2; ++frame)
    {
        for (int i = 0; i < 3000; ++i)
            Add(nullptr, 0);
        for (int i = 0; i < 100; ++i)
            AddMeshIntermediateRendererWithSortingOrder(Matrix4x4f(), nullptr, 1, AABB(), 0, 0, false, false, 0,
                                                        nullptr);
        chunks[frame][0] = MeshIntermediateRenderer::GetPoolChunkCount();
        chunks[frame][1] = MeshIntermediateRendererWithDistanceSortingOrder::GetPoolChunkCount();
        GetRendererScene().ClearIntermediateRenderers();
    }
    // The sum rounds up. If a chunk held 256 blocks, 3000 renderers would need (3000 + 255) / 256
    // = 12 chunks. The check is a lower bound, as the pool may already have grown in earlier
    // tests.
    EXPECT_GE(chunks[0][0], static_cast<int>((3000 + plainBlocks - 1) / plainBlocks));
    EXPECT_GE(chunks[0][1], 1);
    EXPECT_EQ(chunks[1][0], chunks[0][0]);
    EXPECT_EQ(chunks[1][1], chunks[0][1]);
}

TEST(MeshUsers, NotifyTellsEveryUserOfChangesAndOfTheEndOnly)
{
    MeshUsers users;
    CountingUser a, b, c;
    users.AddToFront(a.node);
    users.AddToFront(b.node);
    users.AddToFront(c.node);
    users.AddToFront(b.node); // moved, not added twice
    EXPECT_EQ(users.Count(), 3u);

    MeshUsers::Notify(users, MeshUsers::kEventChanged);
    // An event number that is neither changed nor destroyed is ignored, so both counters keep
    // their values.
    MeshUsers::Notify(users, 2);
    for (CountingUser* user : {&a, &b, &c})
    {
        EXPECT_EQ(user->changed, 1);
        EXPECT_EQ(user->destroyed, 0);
    }
    // Users that leave while told do not stop the walk.
    a.leaveWhenDestroyed = b.leaveWhenDestroyed = c.leaveWhenDestroyed = true;
    MeshUsers::Notify(users, MeshUsers::kEventDestroyed);
    for (CountingUser* user : {&a, &b, &c})
        EXPECT_EQ(user->destroyed, 1);
    EXPECT_TRUE(users.Empty());

    // A list that ends first lets its users go.
    CountingUser late;
    {
        MeshUsers shortLived;
        shortLived.AddToFront(late.node);
    }
    EXPECT_FALSE(late.node.IsInList());
}

TEST_F(DrawNowTest, MeshUsersHearOfBoundsChangesAndTheDeleteButNotOfDataChanges)
{
    Mesh* mesh = MakeMesh(1);
    CountingUser user;
    mesh->GetMeshUsers().AddToFront(user.node);
    mesh->SetChannelsDirty(kVertexMaskVertex, true);
    // The no-bounds-or-notify flag suppresses the notice; the later index call without it raises
    // the count.
    mesh->SetSubMeshIndices(nullptr, 3, 0, kTopologyTriangles, kIndicesOnlyReserve | kIndicesNoBoundsOrNotify);
    EXPECT_EQ(user.changed, 0);
    mesh->RecalculateBounds();
    EXPECT_EQ(user.changed, 1);
    mesh->SetBounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(user.changed, 2);
    mesh->SetSubMeshCount(2, true);
    EXPECT_EQ(user.changed, 3);
    const uint16_t indices[] = {0, 1, 2};
    mesh->SetSubMeshIndices(indices, 3, 1, kTopologyTriangles, kIndices16Bit);
    EXPECT_EQ(user.changed, 4);
    EXPECT_EQ(user.destroyed, 0);
    mesh->CleanupBeforeDestroy();
    EXPECT_EQ(user.destroyed, 1);
    EXPECT_EQ(user.changed, 4);
    // This user stays linked after the notice because leaveWhenDestroyed is false, so it unlinks
    // before the mesh that owns the list is freed.
    user.node.Unlink();
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), mesh));
    DestroyObjectNoChecks(mesh);
}
