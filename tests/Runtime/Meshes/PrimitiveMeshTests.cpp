/*
 * Builds the built-in primitive shapes and checks their names, geometry, welding and stored form.
 * One table of types, names and corners drives both the name lookups and the geometry test, so a
 * new shape needs a row there to be covered by them. The geometry test works on the finished mesh,
 * not on generator internals: it reads positions, normals, UVs and triangles back and compares the
 * recalculated box with the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Meshes/WeldVertices.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

using mesh_test::MeshTest;

namespace
{
struct PrimitiveCase
{
    int type;
    const char* name;
    Vector3f min;
    Vector3f max;
};

// The corners are in the mesh's own space. The plane has no height and the quad no depth, so one
// axis has min equal to max.
const PrimitiveCase kPrimitiveCases[] = {
    {kPrimitiveSphere, "New-Sphere.fbx", Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)},
    {kPrimitiveCapsule, "New-Capsule.fbx", Vector3f(-0.5f, -1.0f, -0.5f), Vector3f(0.5f, 1.0f, 0.5f)},
    {kPrimitiveCylinder, "New-Cylinder.fbx", Vector3f(-0.5f, -1.0f, -0.5f), Vector3f(0.5f, 1.0f, 0.5f)},
    {kPrimitiveCube, "Cube.fbx", Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)},
    {kPrimitivePlane, "New-Plane.fbx", Vector3f(-5.0f, 0.0f, -5.0f), Vector3f(5.0f, 0.0f, 5.0f)},
    {kPrimitiveQuad, "Quad.fbx", Vector3f(-0.5f, -0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.0f)},
};

// Compares by component with a small tolerance, since centre and extent go through floating-point
// arithmetic; the label tells which corner failed.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}
} // namespace

TEST(PrimitiveMeshNames, MapBothWays)
{
    for (const PrimitiveCase& c : kPrimitiveCases)
    {
        EXPECT_STREQ(GetPrimitiveMeshName(c.type), c.name);
        EXPECT_EQ(FindPrimitiveMeshType(c.name), c.type);
    }
    // The types run from 0 to 5, so -1 and 6 are the nearest values outside. The name search wants
    // the full string: without its "New-" prefix the sphere is not found.
    EXPECT_EQ(GetPrimitiveMeshName(-1), nullptr);
    EXPECT_EQ(GetPrimitiveMeshName(6), nullptr);
    EXPECT_EQ(FindPrimitiveMeshType("Sphere.fbx"), -1);
}

TEST_F(MeshTest, PrimitivesHaveUnitNormalsUVsAndOneWinding)
{
    for (const PrimitiveCase& c : kPrimitiveCases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = Make();
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(BuildPrimitiveMesh(c.type, *mesh));
        const uint32_t mask = kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTexCoord0;
        // Masking first lets a shape carry further channels without failing.
        EXPECT_EQ(mesh->GetAvailableChannels() & mask, mask);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(mesh->GetSubMesh(0).topology, kTopologyTriangles);

        const std::vector<Vector3f> positions = mesh->GetVertices();
        const int count = mesh->GetVertexCount();
        ASSERT_GT(count, 0);
        // GetUV writes one entry per vertex through a bare pointer, so the vector must have its
        // full size beforehand.
        std::vector<Vector2f> uvs(static_cast<size_t>(count));
        mesh->GetUV(0, uvs.data());
        StrideIterator<Vector3f> normals = mesh->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal);
        for (int i = 0; i < count; ++i)
        {
            // This is the squared length, which is 1 exactly when the length is 1, so no square
            // root is needed.
            EXPECT_NEAR(Dot(normals[i], normals[i]), 1.0f, 1e-4f) << "vertex " << i;
            EXPECT_TRUE(uvs[i].x >= 0.0f && uvs[i].x <= 1.0f && uvs[i].y >= 0.0f && uvs[i].y <= 1.0f) << "vertex " << i;
        }

        // Every triangle is wound the same way: its face normal agrees with its vertex
        // normals (degenerate triangles at the poles aside), so culling keeps the outside.
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        // The loop below reads t + 1 and t + 2, so a partial triangle would run past the end; an
        // empty list would pass the loop without testing anything.
        ASSERT_EQ(triangles.size() % 3, 0u);
        ASSERT_FALSE(triangles.empty());
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            // The cross product of two edges flips its sign when two corners are swapped, which is
            // how a reversed triangle shows up. With a = (0, 0, 0) and edges (0, 1, 0) and (1, 0,
            // 0) it is (0, 0, -1).
            const Vector3f face = Cross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a);
            const Vector3f n = normals[triangles[t]] + normals[triangles[t + 1]] + normals[triangles[t + 2]];
            // A degenerate triangle has a zero cross product and passes; the small negative limit
            // allows for rounding.
            EXPECT_GE(Dot(face, n), -1e-6f) << "triangle " << t / 3;
        }

        mesh->RecalculateBounds();
        const AABB& bounds = mesh->GetLocalAABB();
        ExpectNear(bounds.GetCenter() - bounds.GetExtent(), c.min, "min");
        ExpectNear(bounds.GetCenter() + bounds.GetExtent(), c.max, "max");
    }
}

TEST_F(MeshTest, BuiltinCubeWeldsToEightPositions)
{
    Mesh* mesh = Make();
    ASSERT_TRUE(BuildPrimitiveMesh(kPrimitiveCube, *mesh));
    std::vector<Vector3f> vertices = mesh->GetVertices();
    std::vector<uint16_t> indices = mesh->GetIndices();
    // Six faces with four corners of their own make 24 vertices. Welding merges equal positions
    // down to 8 and rewrites the indices to match, while their number stays at 6 * 2 * 3 = 36. It
    // edits these local vectors, not the mesh.
    EXPECT_EQ(vertices.size(), 24u);
    std::vector<int> remap;
    EXPECT_TRUE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 8u);
    EXPECT_EQ(indices.size(), 36u);
    for (uint16_t index : indices)
        EXPECT_LT(index, 8u);
}

TEST_F(MeshTest, PrimitiveSurvivesTheStoredForm)
{
    Mesh* mesh = Make();
    ASSERT_TRUE(BuildPrimitiveMesh(kPrimitiveCapsule, *mesh));
    const MemoryStreamBytes bytes = mesh_test::WriteMesh(*mesh);
    Mesh* copy = Make();
    const std::vector<uint8_t> raw = mesh_test::Bytes(bytes);
    ASSERT_TRUE(mesh_test::ReadMesh(*copy, raw.data(), raw.size()));
    EXPECT_EQ(copy->GetVertices(), mesh->GetVertices());
    EXPECT_EQ(copy->GetIndices(), mesh->GetIndices());
    EXPECT_EQ(copy->GetAvailableChannels(), mesh->GetAvailableChannels());
}

TEST_F(MeshTest, UnknownPrimitiveTypeLeavesTheMesh)
{
    Mesh* mesh = Make();
    // One known vertex beforehand makes a refused build visible: had the mesh been cleared or
    // filled, the count would no longer be 1.
    const Vector3f one(1, 2, 3);
    mesh->SetVertices(&one, 1);
    EXPECT_FALSE(BuildPrimitiveMesh(6, *mesh));
    EXPECT_FALSE(BuildPrimitiveMesh(-1, *mesh));
    EXPECT_EQ(mesh->GetVertexCount(), 1);
}
