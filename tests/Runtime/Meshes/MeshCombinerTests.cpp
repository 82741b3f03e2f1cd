/*
 * Builds small meshes in code, combines them and reads the result back from the target's vertices,
 * sub-meshes, skin and bounds. Vertices are appended in instance order, and each instance's
 * indices are shifted by the number of vertices already placed, which most of the expected index
 * lists rest on. The first flag of CombineMeshes chooses between one merged sub-mesh and one per
 * instance, the second whether the instance matrices move the vertices. Refused or skipped input
 * is checked through the log together with what is left in the target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
class MeshCombining : public mesh_test::MeshTest
{
protected:
    // Four corners and two triangles that share the diagonal from 0 to 2. With `normals` false the
    // normals are never set, which gives the tests an input that lacks them.
    Mesh* Quad(const char* name, bool normals = true)
    {
        Mesh* mesh = Make();
        mesh->SetName(name);
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 4);
        if (normals)
        {
            const Vector3f n[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
            mesh->SetNormals(n, 4);
        }
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        mesh->SetTrianglesFromScript(triangles, 6, 0, kTopologyTriangles);
        return mesh;
    }
    static std::vector<uint32_t> SubMeshIndices(const Mesh& mesh, int subMesh)
    {
        std::vector<uint32_t> out;
        mesh.GetIndices(out, subMesh);
        return out;
    }
    static CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f())
    {
        CombineInstance instance;
        instance.mesh = mesh;
        instance.transform = transform;
        return instance;
    }
};
} // namespace

TEST_F(MeshCombining, TwoQuadsMergedOrOnePerInstance)
{
    Mesh* quad = Quad("Quad");
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    const std::vector<CombineInstance> instances = {Instance(quad), Instance(quad, moved)};
    Mesh* merged = Make();
    merged->SetName("Merged");
    Mesh::CombineMeshes(instances, *merged, true, true);
    EXPECT_EQ(merged->GetVertexCount(), 8);
    ASSERT_EQ(merged->GetSubMeshCount(), 1);
    // The second quad begins at vertex 4, so its 0, 1, 2, 0, 2, 3 becomes 4, 5, 6, 4, 6, 7.
    EXPECT_EQ(SubMeshIndices(*merged, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Vertex 5 is corner 1 of the second quad, (1, 0, 0) moved by 5. Together the quads span x
    // from 0 to 6, hence the extent of 3 checked below.
    EXPECT_EQ(merged->GetVertices()[5], Vector3f(6, 0, 0));
    EXPECT_STREQ(merged->GetName(), "Merged");
    EXPECT_FLOAT_EQ(merged->GetLocalAABB().m_Extent.x, 3.0f);

    Mesh* separate = Make();
    Mesh::CombineMeshes(instances, *separate, false, false);
    ASSERT_EQ(separate->GetSubMeshCount(), 2);
    EXPECT_EQ(SubMeshIndices(*separate, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // Separate sub-meshes still share one vertex buffer, so the second keeps its offset of 4. Only
    // the index lists are divided.
    EXPECT_EQ(SubMeshIndices(*separate, 1), (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(separate->GetVertices()[5], Vector3f(1, 0, 0));
}

// A negative scale on one axis turns the winding round, and that is decided from the matrix even
// when the vertices are not transformed. The whole list is reversed, 4, 5, 6, 4, 6, 7 into 7, 6,
// 4, 6, 5, 4, so the order of the two triangles changes as well.
TEST_F(MeshCombining, MirroredInstanceReversesItsTrianglesEvenWithoutMatrices)
{
    Mesh* quad = Quad("Quad");
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1, 1, 1));
    const std::vector<CombineInstance> instances = {Instance(quad), Instance(quad, mirror)};
    Mesh* target = Make();
    Mesh::CombineMeshes(instances, *target, false, false);
    EXPECT_EQ(SubMeshIndices(*target, 1), (std::vector<uint32_t>{7, 6, 4, 6, 5, 4}));
}

TEST_F(MeshCombining, MissingNormalsPointUpAndUniformScaleKeepsUnitLength)
{
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2, 2, 2));
    const std::vector<CombineInstance> instances = {Instance(Quad("A"), doubled), Instance(Quad("B", false))};
    Mesh* target = Make();
    Mesh::CombineMeshes(instances, *target, true, true);
    StrideIterator<Vector3f> n = target->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal);
    ASSERT_TRUE(n);
    // The first mesh brings normals, so the target has them for all vertices. Scaling by 2 must
    // not lengthen them, and the second mesh, which starts at vertex 4, is filled with (0, 1, 0).
    EXPECT_EQ(n[0], Vector3f(0, 0, -1));
    EXPECT_EQ(n[4], Vector3f(0, 1, 0));
    EXPECT_EQ(target->GetVertices()[2], Vector3f(2, 2, 0));
}

TEST_F(MeshCombining, NonUniformScaleRenormalisesNormals)
{
    Mesh* mesh = Quad("Slanted");
    const float s = std::sqrt(0.5f);
    const Vector3f n[4] = {Vector3f(s, s, 0), Vector3f(s, s, 0), Vector3f(s, s, 0), Vector3f(s, s, 0)};
    mesh->SetNormals(n, 4);
    Matrix4x4f stretch;
    // Normals go through the inverse transpose, so (s, s, 0) becomes (s, s / 3, 0). Its length is
    // then about 0.745 and must be brought back to 1, while the ratio x / y stays 3.
    stretch.SetScale(Vector3f(1, 3, 1));
    Mesh* target = Make();
    Mesh::CombineMeshes({Instance(mesh, stretch)}, *target, true, true);
    const Vector3f r = target->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal)[0];
    EXPECT_NEAR(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), 1.0f, 1e-5f);
    // The inverse transpose leans the normal towards x.
    EXPECT_NEAR(r.x / r.y, 3.0f, 1e-4f);
}

TEST_F(MeshCombining, LightmapScaleOffsetFillsUv2FromUv)
{
    Mesh* mesh = Quad("Lit");
    const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    mesh->SetUV(0, uv, 4);
    CombineInstance instance = Instance(mesh);
    // Scale comes first, then offset: uv (1, 1) gives (0.5 + 0.25, 0.5 + 0) = (0.75, 0.5), and (0,
    // 0) gives the bare offset.
    const float scaleOffset[4] = {0.5f, 0.5f, 0.25f, 0.0f};
    std::copy(scaleOffset, scaleOffset + 4, instance.lightmapScaleOffset);
    Mesh* target = Make();
    ASSERT_TRUE(StaticBatchingUtility::CombineVertices({instance}, "Lightmapped", *target, true));
    StrideIterator<Vector2f> uv2 = target->GetVertexData().GetChannelIterator<Vector2f>(kVertexChannelTexCoord1);
    ASSERT_TRUE(uv2);
    EXPECT_EQ(uv2[2], Vector2f(0.75f, 0.5f));
    EXPECT_EQ(uv2[0], Vector2f(0.25f, 0.0f));
}

TEST_F(MeshCombining, NullInstanceWarnsAndLeavesItsSubMeshEmpty)
{
    Mesh* quad = Quad("Quad");
    const std::vector<CombineInstance> instances = {Instance(quad), Instance(nullptr), Instance(quad)};
    Mesh* target = Make();
    // The null instance adds no vertices but keeps its place among the sub-meshes. The third
    // instance therefore remains sub-mesh 2, while its indices start at 4 and not at 8.
    Mesh::CombineMeshes(instances, *target, false, true);
    EXPECT_TRUE(Logged("Combine mesh instance 1 is null."));
    EXPECT_EQ(target->GetVertexCount(), 8);
    ASSERT_EQ(target->GetSubMeshCount(), 3);
    EXPECT_TRUE(SubMeshIndices(*target, 1).empty());
    EXPECT_EQ(SubMeshIndices(*target, 2), (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
}

TEST_F(MeshCombining, RefusalsLeaveTheTargetUnchanged)
{
    Mesh* quad = Quad("Quad");
    Mesh* target = Quad("Target");
    // The target is one of its own inputs, so writing to it would destroy data still to be read.
    // It must keep its 4 vertices and not end up with 8.
    Mesh::CombineMeshes({Instance(quad), Instance(target)}, *target, true, true);
    EXPECT_TRUE(Logged("Cannot combine into a mesh that is also in the CombineInstances input: Target"));
    EXPECT_EQ(target->GetVertexCount(), 4);

    Mesh* locked = Quad("Locked");
    // Access is checked on both sides: first with the locked mesh as the target, then as an input.
    locked->m_IsReadable = false;
    Mesh::CombineMeshes({Instance(quad)}, *locked, true, true);
    EXPECT_TRUE(Logged("Cannot combine into mesh that does not allow access: Locked"));
    Mesh::CombineMeshes({Instance(locked)}, *target, true, true);
    EXPECT_TRUE(Logged("Cannot combine mesh that does not allow access: Locked"));
    EXPECT_EQ(target->GetVertexCount(), 4);
}

TEST_F(MeshCombining, BadSubMeshAndVertexlessMeshesAreSkippedByBothPasses)
{
    Mesh* quad = Quad("Quad");
    Mesh* empty = Make();
    empty->SetName("Empty");
    CombineInstance badIndex = Instance(quad);
    // The quad has a single sub-mesh, so index 3 is out of range.
    badIndex.subMeshIndex = 3;
    Mesh* target = Make();
    Mesh::CombineMeshes({badIndex, Instance(empty), Instance(quad)}, *target, true, true);
    EXPECT_TRUE(Logged("Submesh index 3 is invalid for mesh Quad."));
    // A mesh without vertices has a valid sub-mesh: it is skipped without a word.
    EXPECT_FALSE(Logged("Submesh index 0 is invalid for mesh Empty."));
    EXPECT_EQ(target->GetVertexCount(), 4);
    // The indices start at 0, which shows that neither skipped instance was counted in the vertex
    // offset. Were one pass to count the bad instance and the other to skip it, they would start
    // at 4.
    EXPECT_EQ(SubMeshIndices(*target, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(MeshCombining, MoreThan65535VerticesIsRefused)
{
    Mesh* big = Make();
    std::vector<Vector3f> positions(40000);
    big->SetVertices(positions.data(), positions.size());
    const uint32_t triangle[] = {0, 1, 39999};
    big->SetTrianglesFromScript(triangle, 3, 0, kTopologyTriangles);
    Mesh* target = Quad("Target");
    // Each mesh fits alone, but together they have 80000 vertices. The target must keep its own 4
    // vertices and 6 indices, so the refusal has to come before anything is written.
    Mesh::CombineMeshes({Instance(big), Instance(big)}, *target, true, true);
    EXPECT_TRUE(Logged("more than the 65535"));
    EXPECT_EQ(target->GetVertexCount(), 4);
    EXPECT_EQ(SubMeshIndices(*target, 0).size(), 6u);
}

TEST_F(MeshCombining, SkinnedInputsOffsetTheirBoneIndices)
{
    Mesh* a = Quad("A");
    Mesh* b = Quad("B");
    std::vector<BoneInfluence> skin(4);
    for (BoneInfluence& influence : skin)
    {
        influence.weight[0] = 1.0f;
        influence.boneIndex[0] = 1;
    }
    a->SetBoneWeights(skin.data(), 4);
    b->SetBoneWeights(skin.data(), 4);
    std::vector<Matrix4x4f> two(2), three(3);
    a->SetBindposes(two.data(), 2);
    b->SetBindposes(three.data(), 3);
    // Only the first mesh gets bone names, so the target has to fill in for the second.
    a->m_BoneNameHashes = {11, 12};
    a->m_RootBoneNameHash = 77;
    Mesh* target = Make();
    Mesh::CombineMeshes({Instance(a), Instance(b)}, *target, true, true);
    ASSERT_EQ(target->GetSkin().size(), 8u);
    EXPECT_EQ(target->GetSkin()[0].boneIndex[0], 1);
    // The first mesh has two bind poses, so bone 1 of the second mesh becomes 1 + 2 = 3. The
    // combined list has 2 + 3 = 5 poses.
    EXPECT_EQ(target->GetSkin()[4].boneIndex[0], 3);
    EXPECT_EQ(target->GetBindPose().size(), 5u);
    // The hashes stay parallel to the bind poses: bones without a name get 0, so that there is one
    // entry for each of the five.
    EXPECT_EQ(target->m_BoneNameHashes, (std::vector<uint32_t>{11, 12, 0, 0, 0}));
    EXPECT_EQ(target->m_RootBoneNameHash, 77u);
    EXPECT_EQ(target->GetVertexData().GetChannel(kVertexChannelNormal).stream, 0);
}

TEST_F(MeshCombining, QuadSubMeshesGetRoomForTheirTriangles)
{
    Mesh* quads = Make();
    const Vector3f positions[8] = {};
    quads->SetVertices(positions, 8);
    const uint32_t two[] = {0, 1, 2, 3, 4, 5, 6, 7};
    quads->SetTrianglesFromScript(two, 8, 0, kTopologyQuads);
    Mesh* target = Make();
    Mesh::CombineMeshes({Instance(quads), Instance(quads)}, *target, true, false);
    // Each instance has two quads, and a quad becomes two triangles: 2 * 2 * 3 = 12 indices, 24
    // for both. Room measured by the source's 8 indices each would be only 16. The last index is 7
    // shifted by 8 vertices, which is 15.
    EXPECT_EQ(SubMeshIndices(*target, 0).size(), 24u);
    EXPECT_EQ(SubMeshIndices(*target, 0)[23], 15u);
}
