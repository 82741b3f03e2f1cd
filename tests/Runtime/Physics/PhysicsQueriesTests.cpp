// Ray queries over the colliders of the scene: kinds, sizes through the transform's scale,
// layer masks, and colliders that are disabled, inactive, moved or destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"

namespace
{
// Fixture for ray queries: Place builds game objects that carry one collider each, and AllAlongZ
// reports which of them a ray along z meets. The tests then change a collider or its object and
// cast again.
class PhysicsQueryTest : public ::testing::Test
{
protected:
    // Destroying a game object takes its collider along, which keeps the scene free of shapes for
    // the next test.
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
    }
    // Layer and position are set before the collider is added, so the shape is created with both.
    // Only the game object's id is noted; the collider goes with it.
    template <class T>
    T* Place(const char* name, const Vector3f& position, uint32_t layer = 0)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        TransformOf(*gameObject).SetPosition(position);
        std::string error;
        auto* collider = dynamic_cast<T*>(AddComponentToGameObject(*gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return collider;
    }
    static Transform& TransformOf(GameObject& gameObject) { return *dynamic_cast<Transform*>(gameObject.GetTransform()); }
    // Instance ids of everything the ray from z = -10 along +z hits, nearest first.
    static std::vector<int32_t> AllAlongZ(uint32_t mask = 0xFFFFFFFFu, float x = 0.0f)
    {
        std::vector<RaycastHit> hits;
        // The direction has length 2, so these casts also cover one that is not normalized.
        // Callers get only ids in order, never the distances.
        PhysicsQueries::RaycastAll(Vector3f(x, 0, -10), Vector3f(0, 0, 2), 100.0f, mask, hits);
        // The order in which RaycastAll fills the vector is not relied on, so the hits are sorted
        // here.
        std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        std::vector<int32_t> ids;
        for (const RaycastHit& hit : hits)
            ids.push_back(hit.colliderInstanceID);
        return ids;
    }
    std::vector<int32_t> m_Made;
};

TEST_F(PhysicsQueryTest, BoxSphereAndCapsuleAreHitInOrderWithTheirDistances)
{
    auto* box = Place<BoxCollider>("Box", Vector3f(0, 0, 0));
    box->SetSize(Vector3f(2, 2, 2));
    auto* sphere = Place<SphereCollider>("Sphere", Vector3f(0, 0, 10));
    sphere->SetRadius(1.0f);
    auto* capsule = Place<CapsuleCollider>("Capsule", Vector3f(0, 0, 20));
    capsule->SetRadius(0.5f);
    capsule->SetHeight(3.0f);

    EXPECT_EQ(AllAlongZ(), (std::vector<int32_t>{box->GetInstanceID(), sphere->GetInstanceID(),
                                                 capsule->GetInstanceID()}));
    RaycastHit hit;
    ASSERT_TRUE(PhysicsQueries::Raycast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, 0xFFFFFFFFu, hit));
    EXPECT_EQ(hit.colliderInstanceID, box->GetInstanceID());
    // Without a Rigidbody on the object, the collider's own id stands in as the body's id.
    EXPECT_EQ(hit.bodyInstanceID, box->GetInstanceID());
    // The box is 2 deep around z 0, so its near face is at -1, which is 9 from the start at -10,
    // and its normal points back at the ray.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, -1.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    // The lens flares' interface casts through the same scene.
    ASSERT_NE(GetRaycastInterface(), nullptr);
    RaycastHit viaInterface;
    // This ray starts at z 5, already past the box, so the sphere at 10 is the nearest hit.
    ASSERT_TRUE(GetRaycastInterface()->Raycast(Vector3f(0, 0, 5), Vector3f(0, 0, 1), 100.0f, 0xFFFFFFFFu,
                                               viaInterface));
    EXPECT_EQ(viaInterface.colliderInstanceID, sphere->GetInstanceID());
    std::vector<RaycastHit> all;
    EXPECT_EQ(GetRaycastInterface()->RaycastAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, 0xFFFFFFFFu, all), 3);
    // A length of 8.5 ends half a unit short of the face at distance 9.
    EXPECT_FALSE(PhysicsQueries::Raycast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), 8.5f, 0xFFFFFFFFu, hit));
}

TEST_F(PhysicsQueryTest, LayerMasksDisabledInactiveAndDestroyedColliders)
{
    auto* onLayer3 = Place<BoxCollider>("Three", Vector3f(0, 0, 0), 3);
    onLayer3->SetSize(Vector3f(1, 1, 1));
    auto* onLayer5 = Place<BoxCollider>("Five", Vector3f(0, 0, 5), 5);
    onLayer5->SetSize(Vector3f(1, 1, 1));
    EXPECT_EQ(AllAlongZ(1u << 5), std::vector<int32_t>{onLayer5->GetInstanceID()});
    EXPECT_EQ(AllAlongZ(1u << 3), std::vector<int32_t>{onLayer3->GetInstanceID()});
    EXPECT_TRUE(AllAlongZ(1u << 4).empty());

    // Disabling the collider and deactivating its game object are separate switches; each must
    // hide the box from rays, and undoing it must bring the box back.
    onLayer3->SetEnabled(false);
    EXPECT_EQ(AllAlongZ(), std::vector<int32_t>{onLayer5->GetInstanceID()});
    onLayer3->SetEnabled(true);
    onLayer5->GetGameObject()->SetActivation(false);
    EXPECT_EQ(AllAlongZ(), std::vector<int32_t>{onLayer3->GetInstanceID()});
    onLayer5->GetGameObject()->SetActivation(true);
    // Moving the first box to layer 5 must reach its existing shape, so the mask for layer 5 now
    // finds both.
    onLayer3->GetGameObject()->SetLayer(5);
    EXPECT_EQ(AllAlongZ(1u << 5).size(), 2u);

    // The id is read before the destruction because the pointer is unusable afterwards; it is then
    // taken off the list TearDown walks.
    const int32_t gone = onLayer3->GetGameObject()->GetInstanceID();
    DestroyObjectImmediately(onLayer3->GetGameObject());
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), gone));
    EXPECT_EQ(AllAlongZ(), std::vector<int32_t>{onLayer5->GetInstanceID()});
    // Counting shapes, not just hits, shows that the destroyed collider left nothing behind in the
    // scene.
    EXPECT_EQ(PhysicsQueries::SceneShapeCount(), 1);
}

TEST_F(PhysicsQueryTest, TransformsMoveAndScaleTheShapes)
{
    auto* box = Place<BoxCollider>("Box", Vector3f(0, 0, 0));
    box->SetSize(Vector3f(1, 1, 1));
    // A unit box reaches only to x 0.5, so the ray at x 1 misses. With an x scale of 4 it reaches
    // to 2 and is hit.
    EXPECT_TRUE(AllAlongZ(0xFFFFFFFFu, 1.0f).empty());
    TransformOf(*box->GetGameObject()).SetLocalScale(Vector3f(4, 1, 1));
    EXPECT_EQ(AllAlongZ(0xFFFFFFFFu, 1.0f), std::vector<int32_t>{box->GetInstanceID()});
    // The box now spans x 28 to 32, well away from the ray.
    TransformOf(*box->GetGameObject()).SetPosition(Vector3f(30, 0, 0));
    EXPECT_TRUE(AllAlongZ(0xFFFFFFFFu, 1.0f).empty());
    box->SetCenter(Vector3f(-7.25f, 0, 0)); // local: four times that in the world
    RaycastHit hit;
    ASSERT_TRUE(PhysicsQueries::Raycast(Vector3f(1, 0, -10), Vector3f(0, 0, 1), 100.0f, 0xFFFFFFFFu, hit));
    // The centre offset of -7.25 scales to -29, which brings the shape back to x 1. The z scale is
    // 1, so the near face is at -0.5, a distance of 9.5.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    // A degenerate direction hits nothing.
    EXPECT_FALSE(PhysicsQueries::Raycast(Vector3f(1, 0, -10), Vector3f(0, 0, 0), 100.0f, 0xFFFFFFFFu, hit));
}
} // namespace
