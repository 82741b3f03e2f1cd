#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
class MeshEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterMeshClass();
        });
    }
};
::testing::Environment* const g_MeshEnvironment = ::testing::AddGlobalTestEnvironment(new MeshEnvironment);

Mesh* NewMesh()
{
    return dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
}
} // namespace

TEST(MeshTest, BoundsFollowTheVertices)
{
    Mesh* mesh = NewMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetSubMeshes().size(), 1u);
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB(), AABB());

    const Vector3f vertices[] = {Vector3f(-1, 0, 2), Vector3f(3, -4, 2), Vector3f(1, 2, 6), Vector3f(9, 9, 9)};
    mesh->SetVertices(vertices, 4);
    const uint16_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, kTopologyTriangles));
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB(), AABB(Vector3f(4, 2.5f, 5.5f), Vector3f(5, 6.5f, 3.5f)));
    // The sub-mesh covers only the vertices its indices use.
    const SubMesh& subMesh = mesh->GetSubMeshes()[0];
    EXPECT_EQ(subMesh.firstVertex, 0u);
    EXPECT_EQ(subMesh.vertexCount, 3u);
    EXPECT_EQ(subMesh.localAABB, AABB(Vector3f(1, -1, 4), Vector3f(2, 3, 2)));
    DestroyObjectNoChecks(mesh);
}

TEST(MeshTest, IndicesPastTheVerticesAreRefused)
{
    Mesh* mesh = NewMesh();
    ASSERT_NE(mesh, nullptr);
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(vertices, 2);
    const uint16_t good[] = {0, 1, 1};
    ASSERT_TRUE(mesh->SetIndices(good, 3, kTopologyTriangles));
    const uint16_t bad[] = {0, 1, 2};
    EXPECT_FALSE(mesh->SetIndices(bad, 3, kTopologyTriangles));
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{0, 1, 1}));
    DestroyObjectNoChecks(mesh);
}
