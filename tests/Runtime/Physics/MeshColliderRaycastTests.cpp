// A mesh collider answers rays with its own triangles: the texture coordinate at the hit,
// through the object's transform, after the mesh changes, and nothing when switched off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"

namespace MeshColliderRaycastTests
{
// Objects are tracked by instance id rather than by pointer, so teardown can ask whether each one
// still exists before it destroys it.
class MeshColliderRaycastTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // An id whose object is already gone finds null and is skipped. Game objects and plain
        // objects such as meshes take different destroy calls, so the class id picks between them.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                object->GetClassID() == GameObject::kClassId ? DestroyObjectImmediately(object)
                                                             : DestroyObjectNoChecks(object);
    }
    // A quad of 2 x 2 in x, y around the origin with uv (0, 0) at its lower left.
    Mesh* MakeQuad()
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(mesh->GetInstanceID());
        const Vector3f positions[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        // Each uv is (position + 1) / 2, so any expected coordinate can be worked out by hand:
        // local (-0.5, 0.5) gives (0.25, 0.75).
        const Vector2f uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh->SetVertices(positions, 4);
        mesh->SetUV(0, uvs, 4);
        // The two triangles share the diagonal from corner 0 to corner 2, the line where x equals
        // y.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0));
        return mesh;
    }
    MeshCollider* MakeCollider(Mesh* mesh)
    {
        GameObject* gameObject = CreateGameObject("Card", "MeshFilter", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        // The filter must have its mesh before the collider is added. No test hands the collider a
        // mesh directly; it takes the one it finds on the same object.
        dynamic_cast<MeshFilter*>(gameObject->FindComponentExact(MeshFilter::kClassId))->SetMesh(mesh);
        std::string error;
        auto* collider = dynamic_cast<MeshCollider*>(
            AddComponentToGameObject(*gameObject, MeshCollider::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        // The cast yields null if the component could not be added, which is why some callers
        // assert on the result before using it.
        return collider;
    }
    static Transform& TransformOf(Component& c) { return *dynamic_cast<Transform*>(c.GetGameObject()->GetTransform()); }
    // Filled in order of creation. With MakeCollider(MakeQuad()) the mesh is made first, so index
    // 0 is the mesh and index 1 its game object.
    std::vector<int32_t> m_Made;
};

TEST_F(MeshColliderRaycastTest, HitAnswersTheInterpolatedTextureCoordinate)
{
    MeshCollider* collider = MakeCollider(MakeQuad());
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetSharedMeshReference(), m_Made[0]);
    struct Case
    {
        float x, y;
        float u, v;
    };
    // The centre lies on the shared diagonal, the second point in triangle 0, 2, 3 and the third
    // in triangle 0, 1, 2. For the third, u is (0.9 + 1) / 2 = 0.95 and v is (-0.8 + 1) / 2 = 0.1.
    const Case cases[] = {{0, 0, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.25f, 0.75f}, {0.9f, -0.8f, 0.95f, 0.1f}};
    for (const Case& c : cases)
    {
        RaycastHit hit;
        Vector2f uv;
        // The direction has length 3 on purpose: distance must still come back as 10 world units,
        // not as 10 / 3 steps of the direction.
        ASSERT_TRUE(PhysicsQueries::RaycastCollider(*collider, Vector3f(c.x, c.y, -10), Vector3f(0, 0, 3), 100.0f,
                                                    hit, uv))
            << c.x << "," << c.y;
        EXPECT_NEAR(uv.x, c.u, 1e-5f);
        EXPECT_NEAR(uv.y, c.v, 1e-5f);
        EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
        EXPECT_EQ(hit.colliderInstanceID, collider->GetInstanceID());
    }
    RaycastHit hit;
    Vector2f uv;
    // The quad ends at x = 1, so a ray at 1.5 passes beside it.
    EXPECT_FALSE(PhysicsQueries::RaycastCollider(*collider, Vector3f(1.5f, 0, -10), Vector3f(0, 0, 1), 100.0f, hit, uv));
}

TEST_F(MeshColliderRaycastTest, TransformMovesAndScalesTheTriangles)
{
    MeshCollider* collider = MakeCollider(MakeQuad());
    Transform& transform = TransformOf(*collider);
    // Both changes come after the collider was made, so the ray has to meet the moved and scaled
    // triangles and not those of creation time.
    transform.SetPosition(Vector3f(10, 0, 5));
    transform.SetLocalScale(Vector3f(4, 2, 1));
    RaycastHit hit;
    Vector2f uv;
    // World x 12 is local 0.5, world y -1 local -0.5.
    ASSERT_TRUE(PhysicsQueries::RaycastCollider(*collider, Vector3f(12, -1, -5), Vector3f(0, 0, 1), 100.0f, hit, uv));
    // Local (0.5, -0.5) gives u = 1.5 / 2 = 0.75 and v = 0.5 / 2 = 0.25.
    EXPECT_NEAR(uv.x, 0.75f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 5.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    // The distance limit is in world units.
    EXPECT_FALSE(PhysicsQueries::RaycastCollider(*collider, Vector3f(12, -1, -5), Vector3f(0, 0, 1), 9.0f, hit, uv));
}

TEST_F(MeshColliderRaycastTest, EditedMeshIsSeenAndSwitchedOffColliderHitsNothing)
{
    Mesh* mesh = MakeQuad();
    MeshCollider* collider = MakeCollider(mesh);
    RaycastHit hit;
    Vector2f uv;
    ASSERT_TRUE(PhysicsQueries::RaycastCollider(*collider, Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, hit, uv));
    // The same corners pushed to z = 4; indices and texture coordinates stay as they were. Nothing
    // is called on the collider, so it must pick up the edit by itself: from z = -10 the distance
    // grows from 10 to 14.
    const Vector3f moved[] = {{-1, -1, 4}, {1, -1, 4}, {1, 1, 4}, {-1, 1, 4}};
    mesh->SetVertices(moved, 4);
    ASSERT_TRUE(PhysicsQueries::RaycastCollider(*collider, Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, hit, uv));
    EXPECT_NEAR(hit.distance, 14.0f, 1e-4f);
    collider->SetEnabled(false);
    EXPECT_FALSE(PhysicsQueries::RaycastCollider(*collider, Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, hit, uv));
}

TEST_F(MeshColliderRaycastTest, AnEnabledColliderWithoutAShapeHitsNothing)
{
    MeshCollider* collider = MakeCollider(MakeQuad());
    RaycastHit hit;
    Vector2f uv;
    // The same ray hits first, so the later miss can be put down to the lost shape and not to a
    // badly aimed ray.
    ASSERT_TRUE(PhysicsQueries::RaycastCollider(*collider, Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, hit, uv));
    // The mesh and the enabled flag stay; only the shape is gone, as after a deleted mesh.
    collider->DestroyShape();
    ASSERT_TRUE(collider->GetEnabled());
    ASSERT_FALSE(collider->HasShape());
    EXPECT_FALSE(PhysicsQueries::RaycastCollider(*collider, Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, hit, uv));
}

TEST_F(MeshColliderRaycastTest, PrimitiveColliderAnswersOnlyItsOwnHit)
{
    GameObject* near = CreateGameObject("Near", "Transform", nullptr);
    GameObject* far = CreateGameObject("Far", "Transform", nullptr);
    m_Made.push_back(near->GetInstanceID());
    m_Made.push_back(far->GetInstanceID());
    // Near stays at the origin, straight in the ray's path to Far. A query over the whole scene
    // would meet Near first, at distance 9.5.
    dynamic_cast<Transform*>(far->GetTransform())->SetPosition(Vector3f(0, 0, 5));
    std::string error;
    AddComponentToGameObject(*near, BoxCollider::kClassId, nullptr, &error);
    auto* farBox = dynamic_cast<BoxCollider*>(AddComponentToGameObject(*far, BoxCollider::kClassId, nullptr, &error));
    far->SetLayer(4); // a layer the default queries skip still answers its own ray
    RaycastHit hit;
    // Starts at 7 so that the zero checked at the end proves the call wrote to it.
    Vector2f uv(7, 7);
    ASSERT_TRUE(PhysicsQueries::RaycastCollider(*farBox, Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, hit, uv));
    EXPECT_EQ(hit.colliderInstanceID, farBox->GetInstanceID());
    // The box reaches half a unit from its centre at z = 5, so its front face is at 4.5, which is
    // 14.5 from the start at -10.
    EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
    EXPECT_EQ(uv.x, 0.0f);
}
} // namespace MeshColliderRaycastTests

namespace MeshColliderRaycastTests
{
// A convex mesh collider answers Collider.Raycast with its hull, not its triangles: a tent of
// three sides over an open floor is hit from below on the floor's plane, where no triangle is.
TEST_F(MeshColliderRaycastTest, AConvexColliderIsHitOnItsHullNotItsTriangles)
{
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    const Vector3f positions[] = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {0, 2, 0}};
    mesh->SetVertices(positions, 4);
    // Every side uses corner 3, the peak at y = 2. The floor triangle 0, 1, 2 is left out.
    const uint16_t sides[] = {0, 3, 1, 1, 3, 2, 2, 3, 0};
    ASSERT_TRUE(mesh->SetIndices(sides, 9, 0));
    MeshCollider* collider = MakeCollider(mesh);
    ASSERT_NE(collider, nullptr);
    RaycastHit hit;
    Vector2f uv;
    // A hit and a miss are both accepted here, as the ray meets the side from within the tent. If
    // it hits, the point is on side 0, 3, 1, where y = 2 * (z + 1) = 1.6.
    const bool triangles =
        PhysicsQueries::RaycastCollider(*collider, Vector3f(0, -5, -0.2f), Vector3f(0, 1, 0), 100.0f, hit, uv);
    if (triangles)
    {
        EXPECT_GT(hit.point.y, 0.5f) << "the triangle mesh is only met on a side";
    }
    // From here on the floor is closed by the hull, so the same ray stops at y = 0, 5 units from
    // its start, on a face that looks down.
    collider->SetConvex(true);
    ASSERT_TRUE(collider->HasShape());
    ASSERT_TRUE(PhysicsQueries::RaycastCollider(*collider, Vector3f(0, -5, -0.2f), Vector3f(0, 1, 0), 100.0f, hit, uv));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << "the hull's floor";
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-3f);
    EXPECT_EQ(hit.colliderInstanceID, collider->GetInstanceID());
    // At x = 3 the ray is outside the hull, which spans -1 to 1.
    EXPECT_FALSE(PhysicsQueries::RaycastCollider(*collider, Vector3f(3, -5, 0), Vector3f(0, 1, 0), 100.0f, hit, uv));
}
} // namespace MeshColliderRaycastTests
