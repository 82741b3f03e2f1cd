// The managed physics classes over their internal calls and the real scene: the short
// overloads' defaults (every layer but 2, no distance limit), SphereCast as a capsule of one
// point, the hit record's members and the collider's members; the managed collision a
// collision message hands a script, and a body's sleep as scripts see it.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"

namespace PhysicsManagedClassesTests
{
using MovraEngine::Physics;
using MovraEngine::RaycastHit;
using MovraEngine::Vector3;

// Boxes are made as native objects and then looked at through the managed classes. The fixture
// owns each game object made through Box and destroys it after the test, so the tests clean up
// nothing themselves.
class ManagedPhysicsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* gameObject : m_Made)
            DestroyObjectImmediately(gameObject);
    }
    // Gives a collider one unit wide, so its faces lie 0.5 from the position passed in. The layer
    // decides which masks can see it.
    BoxCollider* Box(const Vector3f& position, uint32_t layer)
    {
        GameObject* gameObject = CreateGameObject("Box", "Transform", nullptr);
        // The object is listed as soon as it exists, so TearDown destroys it even when a later
        // check ends the test early.
        m_Made.push_back(gameObject);
        gameObject->SetLayer(layer);
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(position);
        return dynamic_cast<BoxCollider*>(AddComponentByClassName(*gameObject, "BoxCollider", nullptr));
    }
    // The wrapper is the managed object itself, so its pointer can be viewed as the managed class
    // and its members called on it. Equal pointers mean the same collider.
    static MovraEngine::Collider* Managed(Collider* collider)
    {
        return reinterpret_cast<MovraEngine::Collider*>(GetScriptingWrapper(collider));
    }
    std::vector<GameObject*> m_Made;
};

TEST_F(ManagedPhysicsTest, ShortOverloadsSkipLayerTwoAndHaveNoDistanceLimit)
{
    // This box is nearer, so a ray that did not skip layer 2 would stop at it, at 4.5.
    Box(Vector3f(0, 0, 5), 2);
    BoxCollider* far = Box(Vector3f(0, 0, 1e7f), 0);
    // The front face lies at 10000000 - 500 = 9999500. Floats are a whole unit apart at that size,
    // hence the tolerance of 1 below.
    far->SetSize(Vector3f(1000, 1000, 1000));
    RaycastHit hit{};
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit));
    EXPECT_EQ(hit.get_collider(), Managed(far));
    EXPECT_NEAR(hit.get_distance(), 1e7f - 500.0f, 1.0f);
    RaycastHit viaRay{};
    // The ray is given a direction of length 3, which must not change what it finds.
    ASSERT_TRUE(Physics::Raycast(MovraEngine::Ray(Vector3(0, 0, 0), Vector3(0, 0, 3)), viaRay));
    EXPECT_EQ(viaRay.get_collider(), Managed(far));
    // The five-argument form with every layer finds the near one.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100.0f, -1));
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-5f);
    // One hit means that the default mask has left out the near box and that the infinite limit
    // still reaches the far one.
    EXPECT_EQ(Physics::RaycastAll(Vector3(0, 0, 0), Vector3(0, 0, 1), std::numeric_limits<float>::infinity(),
                                  Physics::kDefaultRaycastLayers)
                  ->length,
              1u);
}

TEST_F(ManagedPhysicsTest, SphereCastSweepsOnePointAndHitsCarryTheirMembers)
{
    BoxCollider* box = Box(Vector3f(0, 0, 10), 0);
    RaycastHit hit{};
    // The sphere has radius 0.5 and the face is at 9.5, so it travels 9.0; the direction's length
    // of 2 does not count.
    ASSERT_TRUE(Physics::SphereCast(Vector3(0, 0, 0), 0.5f, Vector3(0, 0, 2), hit, 100.0f, -1));
    EXPECT_NEAR(hit.get_distance(), 9.0f, 2e-3f);
    EXPECT_EQ(hit.get_collider(), Managed(box));
    EXPECT_EQ(hit.get_rigidbody(), nullptr) << "no rigid bodies: the collider's transform answers";
    EXPECT_EQ(hit.get_transform(), Managed(box)->get_transform());
    EXPECT_EQ(hit.get_textureCoord().x, 0.0f);
    // The uv field holds the weights of the second and third corners. The first is what remains to
    // 1: 1 - 0.25 - 0.5 = 0.25.
    hit.m_UV = MovraEngine::Vector2(0.25f, 0.5f);
    const Vector3 weights = hit.get_barycentricWeights();
    EXPECT_FLOAT_EQ(weights.x, 0.25f);
    EXPECT_FLOAT_EQ(weights.y, 0.25f);
    EXPECT_FLOAT_EQ(weights.z, 0.5f);

    // A zero direction keeps a null collider, whose transform is null.
    RaycastHit none{};
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 0), none));
    EXPECT_EQ(none.get_collider(), nullptr);
    // The members have to bear a null collider, because a script can read them after a miss.
    EXPECT_EQ(none.get_transform(), nullptr);
    EXPECT_EQ(none.get_rigidbody(), nullptr);
}

TEST_F(ManagedPhysicsTest, ColliderMembersReachTheNativeCollider)
{
    BoxCollider* box = Box(Vector3f(3, 0, 0), 0);
    MovraEngine::Collider* collider = Managed(box);
    const MovraEngine::Bounds bounds = collider->get_bounds();
    EXPECT_FLOAT_EQ(bounds.get_center().x, 3.0f);
    // Only x lies outside the box, and it is brought back from 10 to the face at 3 + 0.5.
    const Vector3 closest = collider->ClosestPointOnBounds(Vector3(10, 0, 0));
    EXPECT_FLOAT_EQ(closest.x, 3.5f);
    EXPECT_EQ(collider->get_attachedRigidbody(), nullptr);
    // The shared material is read before get_material, since that call gives the collider a
    // material which both getters then return.
    EXPECT_EQ(collider->get_sharedMaterial(), nullptr);
    MovraEngine::PhysicMaterial* own = collider->get_material();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(collider->get_sharedMaterial(), own);
    collider->set_sharedMaterial(nullptr);
    EXPECT_EQ(box->GetMaterialReference(), 0);
    RaycastHit hit{};
    // The ray starts at z = -5 and the face is at -0.5, so the hit at 4.5 is within the limit of
    // 10.
    EXPECT_TRUE(collider->Raycast(MovraEngine::Ray(Vector3(3, 0, -5), Vector3(0, 0, 1)), hit, 10.0f));
    EXPECT_EQ(hit.get_collider(), collider);
}
// One native record is turned into two managed collisions, one for each receiver. Only the side
// changes between them, so every difference seen below comes from the conversion.
TEST_F(ManagedPhysicsTest, TheManagedCollisionShowsTheOtherSideToEachReceiver)
{
    BoxCollider* bodyBox = Box(Vector3f(0, 5, 0), 0);
    auto* body = dynamic_cast<Rigidbody*>(AddComponentByClassName(*bodyBox->GetGameObject(), "Rigidbody", nullptr));
    ASSERT_NE(body, nullptr);
    BoxCollider* wall = Box(Vector3f(0, 0, 0), 0);
    Collision record;
    // Only side A has a body. Side B is left without one, which makes the wall static.
    record.rigidbodyA = body;
    record.colliderA = bodyBox;
    record.colliderB = wall;
    record.relativeVelocity = Vector3f(1, 2, 3);
    record.contacts.push_back(Collision::ContactPoint{bodyBox, wall, Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0)});
    // The second contact lacks its other collider, to check that a null is carried over on both
    // sides.
    record.contacts.push_back(Collision::ContactPoint{bodyBox, nullptr, Vector3f(1, 0.5f, 0), Vector3f(0, 1, 0)});
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);

    // The body's side: it is told of the wall, a static collider without a body.
    record.side = 0;
    auto* toBody = reinterpret_cast<MovraEngine::Collision*>(physics->MakeScriptCollision(&record));
    ASSERT_NE(toBody, nullptr);
    EXPECT_EQ(toBody->get_rigidbody(), nullptr);
    // Side 0 receives the collision as A, so the collider it is told of is B's.
    EXPECT_EQ(toBody->get_collider(), Managed(wall));
    EXPECT_EQ(toBody->get_gameObject(), Managed(wall)->get_gameObject());
    EXPECT_EQ(toBody->get_transform(), Managed(wall)->get_transform());
    const Vector3 seenByBody = toBody->get_relativeVelocity();
    // Side 0 sees the stored velocity (1, 2, 3) negated; side 1 further down sees it as stored.
    EXPECT_EQ(Vector3f(seenByBody.x, seenByBody.y, seenByBody.z), Vector3f(-1, -2, -3));
    tressel::ArrayOf<MovraEngine::ContactPoint>* points = toBody->get_contacts();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->length, 2u);
    // For side 0 the contact's colliders keep their stored order and the normal keeps its sign.
    EXPECT_EQ((*points)[0].get_thisCollider(), Managed(bodyBox));
    EXPECT_EQ((*points)[0].get_otherCollider(), Managed(wall));
    EXPECT_EQ((*points)[0].get_normal().y, 1.0f);
    EXPECT_EQ((*points)[1].get_point().x, 1.0f);
    EXPECT_EQ((*points)[1].get_otherCollider(), nullptr);

    // The wall's side: it is told of the body, normals turned and the colliders swapped.
    record.side = 1;
    auto* toWall = reinterpret_cast<MovraEngine::Collision*>(physics->MakeScriptCollision(&record));
    ASSERT_NE(toWall, nullptr);
    // The wrapper comes back as a plain object, so the managed body is viewed as one too before
    // the pointers are compared.
    EXPECT_EQ(reinterpret_cast<tressel::Object*>(toWall->get_rigidbody()), GetScriptingWrapper(body));
    EXPECT_EQ(toWall->get_collider(), Managed(bodyBox));
    EXPECT_EQ(toWall->get_transform(), Managed(bodyBox)->get_transform()) << "the body's transform";
    EXPECT_EQ(toWall->get_relativeVelocity().z, 3.0f);
    points = toWall->get_contacts();
    ASSERT_EQ(points->length, 2u);
    EXPECT_EQ((*points)[0].get_thisCollider(), Managed(wall));
    EXPECT_EQ((*points)[0].get_otherCollider(), Managed(bodyBox));
    // The stored normal (0, 1, 0) points the other way for side 1.
    EXPECT_EQ((*points)[0].get_normal().y, -1.0f);
    // The missing collider was the other one for the body and is this one for the wall.
    EXPECT_EQ((*points)[1].get_thisCollider(), nullptr);

    // A record with no bodies, colliders or contacts still makes a collision, whose members answer
    // null or an empty array.
    Collision empty;
    auto* nothing = reinterpret_cast<MovraEngine::Collision*>(physics->MakeScriptCollision(&empty));
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->get_gameObject(), nullptr);
    EXPECT_EQ(nothing->get_transform(), nullptr);
    ASSERT_NE(nothing->get_contacts(), nullptr) << "never null";
    EXPECT_EQ(nothing->get_contacts()->length, 0u);
}

// The body is put to sleep and woken through the native object and read through the managed one.
// No step runs in between, so the managed class must read the live state and not a copy of it.
TEST_F(ManagedPhysicsTest, ScriptsSeeABodySleepAndWake)
{
    BoxCollider* box = Box(Vector3f(0, 5, 0), 0);
    auto* body = dynamic_cast<Rigidbody*>(AddComponentByClassName(*box->GetGameObject(), "Rigidbody", nullptr));
    ASSERT_NE(body, nullptr);
    auto* managed = reinterpret_cast<MovraEngine::Rigidbody*>(GetScriptingWrapper(body));
    ASSERT_NE(managed, nullptr);
    EXPECT_FALSE(managed->IsSleeping());
    body->Sleep();
    EXPECT_TRUE(managed->IsSleeping());
    body->WakeUp();
    EXPECT_FALSE(managed->IsSleeping());
}
} // namespace PhysicsManagedClassesTests
