// Convex hull shapes: rays enter at the hull's faces, flat or too small point sets are
// refused, and a hull on a body collides as a solid.
#include <gtest/gtest.h>

#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

KitShapeDesc HullTestFloor()
{
    KitShapeDesc desc;
    desc.halfExtents = {50.0f, 0.5f, 50.0f};
    return desc;
}

// The corners of a box of the half extents, plus its centre (inside, not on the hull).
KitShapeDesc HullOfBox(float hx, float hy, float hz)
{
    KitShapeDesc desc;
    desc.kind = KitShapeKind::ConvexHull;
    for (int k = 0; k < 8; ++k)
        desc.meshVertices.push_back(
            {(k & 1) != 0 ? hx : -hx, (k & 2) != 0 ? hy : -hy, (k & 4) != 0 ? hz : -hz});
    desc.meshVertices.push_back({0.0f, 0.0f, 0.0f});
    return desc;
}

TEST(PhysicsKitHulls, RaysEnterAHullAtItsFacesLikeTheBoxItSpans)
{
    PhysicsKitScene scene;
    const KitQuat turned{0.0f, 0.38268343f, 0.0f, 0.92387953f}; // 45 degrees about y
    ASSERT_NE(scene.CreateShape(HullOfBox(1.0f, 0.5f, 2.0f), {0.0f, 0.0f, 0.0f}, turned, 0, 7), kNoKitShape);
    struct Case
    {
        KitVec3 origin;
        KitVec3 direction;
        float distance;
        KitVec3 normal;
    };
    const float r = 0.70710677f;
    const Case cases[] = {
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 4.5f, {0.0f, 1.0f, 0.0f}},
        {{0.0f, -5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 4.5f, {0.0f, -1.0f, 0.0f}},
        // Along the turned x axis: the face at 1 from the centre.
        {{5.0f * r, 0.0f, -5.0f * r}, {-r, 0.0f, r}, 4.0f, {r, 0.0f, -r}},
    };
    for (const Case& c : cases)
    {
        KitRayHit hit;
        ASSERT_TRUE(scene.RaycastClosest(c.origin, c.direction, 10.0f, ~0u, hit)) << c.origin.x;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-4f);
        EXPECT_EQ(hit.userData, 7);
    }
    KitRayHit miss;
    EXPECT_FALSE(scene.RaycastClosest({3.0f, 5.0f, 3.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, ~0u, miss));

    // A flat set of points has no inside: refused.
    KitShapeDesc flat;
    flat.kind = KitShapeKind::ConvexHull;
    flat.meshVertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    EXPECT_EQ(scene.CreateShape(flat, {}, {}, 0, 1), kNoKitShape);
    KitShapeDesc few = HullOfBox(1, 1, 1);
    few.meshVertices.resize(3);
    EXPECT_EQ(scene.CreateShape(few, {}, {}, 0, 1), kNoKitShape);
}

TEST(PhysicsKitHulls, AHullOnABodyFallsAndRestsOnItsLowestFace)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    scene.CreateShape(HullTestFloor(), {0.0f, -0.5f, 0.0f}, {}, 0, 1);
    KitBodyDesc body;
    const KitActorHandle actor = scene.CreateActor(body, {0.0f, 3.0f, 0.0f}, {}, 2);
    ASSERT_NE(scene.CreateShape(HullOfBox(0.5f, 0.25f, 0.5f), {}, {}, 0, 2, 0, 0, actor), kNoKitShape);
    scene.UpdateActorMassFromShapes(actor, 1.0f);
    for (int i = 0; i < 200; ++i)
        scene.Simulate(0.01f);
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(actor, p, q);
    EXPECT_NEAR(p.y, 0.25f, 0.02f) << "the hull collides as a solid";
}
} // namespace
