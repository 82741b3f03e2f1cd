// The kit's triangle mesh: the nearest triangle on a ray, both faces, barycentric weights that
// give back the hit point, misses and meshes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/physicskit/PhysicsKitTriangleMesh.h"

namespace
{
using physicskit::KitTriangleHit;
using physicskit::KitTriangleMesh;
using physicskit::KitVec3;

// Two unit quads facing -z: one at z = 0 (x, y in 0..1), one at z = 2 shifted in x by 0.5.
std::unique_ptr<KitTriangleMesh> TwoQuads()
{
    const std::vector<KitVec3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                            {0.5f, 0, 2}, {1.5f, 0, 2}, {1.5f, 1, 2}, {0.5f, 1, 2}};
    return KitTriangleMesh::Create(positions, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
}
} // namespace

TEST(KitTriangleMeshTest, NearestTriangleWithWeightsThatRebuildThePoint)
{
    std::unique_ptr<KitTriangleMesh> mesh = TwoQuads();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 4);
    KitTriangleHit hit;
    ASSERT_TRUE(mesh->Raycast({0.75f, 0.25f, -5}, {0, 0, 1}, 100.0f, hit));
    EXPECT_EQ(hit.triangle, 0); // the nearer quad, lower-right triangle
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 0.75f, 1e-5f);
    EXPECT_NEAR(hit.point.y, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f); // towards the origin of the ray
    // a (0,0) + u (b - a) + v (c - a) with b = (1,0), c = (1,1).
    EXPECT_NEAR(hit.u + hit.v, 0.75f, 1e-5f);
    EXPECT_NEAR(hit.v, 0.25f, 1e-5f);

    // From behind, the far quad is met first and its normal turns to face the ray.
    ASSERT_TRUE(mesh->Raycast({1.25f, 0.25f, 5}, {0, 0, -1}, 100.0f, hit));
    EXPECT_EQ(hit.triangle, 2);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(0.5f * (1.0f - hit.u - hit.v) + 1.5f * hit.u + 1.5f * hit.v, 1.25f, 1e-5f);
    EXPECT_NEAR(hit.v, 0.25f, 1e-5f);
}

TEST(KitTriangleMeshTest, MissesShortRaysAndInfiniteReach)
{
    std::unique_ptr<KitTriangleMesh> mesh = TwoQuads();
    KitTriangleHit hit;
    EXPECT_FALSE(mesh->Raycast({2.5f, 0.5f, -5}, {0, 0, 1}, 100.0f, hit)); // beside both
    EXPECT_FALSE(mesh->Raycast({0.5f, 0.5f, -5}, {0, 0, 1}, 4.0f, hit));   // too short
    EXPECT_FALSE(mesh->Raycast({0.5f, 0.5f, -5}, {0, 0, 1}, 0.0f, hit));
    EXPECT_TRUE(mesh->Raycast({0.5f, 0.5f, -5}, {0, 0, 1}, std::numeric_limits<float>::infinity(), hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
}

TEST(KitTriangleMeshTest, RefusesMeshesWithoutWholeTrianglesOrWithBadData)
{
    const std::vector<KitVec3> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(KitTriangleMesh::Create(three, {0, 1}), nullptr);
    EXPECT_EQ(KitTriangleMesh::Create(three, {0, 1, 3}), nullptr);
    EXPECT_EQ(KitTriangleMesh::Create({}, {0, 1, 2}), nullptr);
    EXPECT_EQ(KitTriangleMesh::Create({{0, 0, 0}, {1, 0, 0}, {0, std::nanf(""), 0}}, {0, 1, 2}), nullptr);
    EXPECT_NE(KitTriangleMesh::Create(three, {0, 1, 2, 0}), nullptr); // a trailing index is dropped
}
