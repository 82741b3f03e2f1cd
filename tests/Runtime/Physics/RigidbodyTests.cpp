#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace RigidbodyTests
{
// Stands in for a script: records every physics message its game object receives.
class PhysicsListener : public Component
{
public:
    static constexpr int kClassId = 24;
    PhysicsListener(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    // Answers "OnCollisionEnter/Exit" interest so its body reports contacts.
    uint32_t GetSupportedMessages() override { return s_Mask; }
    static uint32_t s_Mask;
    static std::vector<std::string> s_Log;
};
uint32_t PhysicsListener::s_Mask = 2;
std::vector<std::string> PhysicsListener::s_Log;

std::string NameOf(void* receiver)
{
    auto* self = static_cast<PhysicsListener*>(static_cast<Object*>(receiver));
    return self->GetGameObject() != nullptr ? self->GetGameObject()->GetName() : "?";
}

template <const char* Name>
void OnTrigger(void* receiver, int, MessageData& data)
{
    auto* other = static_cast<Collider*>(data.data.pointer);
    PhysicsListener::s_Log.push_back(NameOf(receiver) + " " + Name + " " +
                                     (other && other->GetGameObject() ? other->GetGameObject()->GetName() : "?"));
}

template <const char* Name>
void OnCollision(void* receiver, int, MessageData& data)
{
    auto* collision = static_cast<Collision*>(data.data.pointer);
    Collider* other = collision->OtherCollider();
    PhysicsListener::s_Log.push_back(NameOf(receiver) + " " + Name + " " +
                                     (other && other->GetGameObject() ? other->GetGameObject()->GetName() : "-"));
}

constexpr char kEnter[] = "TriggerEnter";
constexpr char kStay[] = "TriggerStay";
constexpr char kExit[] = "TriggerExit";
constexpr char kCEnter[] = "CollisionEnter";
constexpr char kCStay[] = "CollisionStay";
constexpr char kCExit[] = "CollisionExit";

void RegisterListener()
{
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(PhysicsListener::kClassId, Component::kClassId, "PhysicsListener", sizeof(PhysicsListener),
                  &ProduceObjectOf<PhysicsListener>, false);
}

void InitializeListener()
{
    RegisterMessageHandler(PhysicsListener::kClassId, kOnTriggerEnter, &OnTrigger<kEnter>, Collider::kClassId);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnTriggerStay, &OnTrigger<kStay>, Collider::kClassId);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnTriggerExit, &OnTrigger<kExit>, Collider::kClassId);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnCollisionEnter, &OnCollision<kCEnter>,
                           kMessageParameterCollision);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnCollisionStay, &OnCollision<kCStay>,
                           kMessageParameterCollision);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnCollisionExit, &OnCollision<kCExit>,
                           kMessageParameterCollision);
}
const bool g_ListenerAdded =
    (AddClassRegistration(PhysicsListener::kClassId, &RegisterListener, &InitializeListener), true);

class RigidbodyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        PhysicsListener::s_Log.clear();
        PhysicsListener::s_Mask = 2;
    }
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
        SetConsoleOutputHook(nullptr);
    }
    GameObject* NewObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        TransformOf(*gameObject)->SetPosition(position);
        return gameObject;
    }
    static Transform* TransformOf(GameObject& gameObject) { return dynamic_cast<Transform*>(gameObject.GetTransform()); }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    // A static floor whose top is at y = 0.
    GameObject* Floor()
    {
        GameObject* floor = NewObject("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(*floor)->SetSize(Vector3f(40, 1, 40));
        return floor;
    }
    Rigidbody* Ball(const char* name, const Vector3f& position, float radius)
    {
        GameObject* ball = NewObject(name, position);
        Add<SphereCollider>(*ball)->SetRadius(radius);
        return Add<Rigidbody>(*ball);
    }
    Rigidbody* Crate(const char* name, const Vector3f& position)
    {
        GameObject* crate = NewObject(name, position);
        Add<BoxCollider>(*crate);
        return Add<Rigidbody>(*crate);
    }
    static void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            PhysicsStep::FixedUpdate();
    }
    std::vector<int32_t> m_Made;
};

TEST_F(RigidbodyTest, ADroppedSphereComesToRestOnTheFloor)
{
    Floor();
    Rigidbody* ball = Ball("Ball", Vector3f(0, 2, 0), 0.5f);
    ASSERT_TRUE(ball->HasActor());
    EXPECT_TRUE(ball->IsInMainScene());
    Steps(100);
    const Vector3f p = TransformOf(*ball->GetGameObject())->GetPosition();
    EXPECT_NEAR(p.y, 0.5f, 0.01f) << "the transform follows the body";
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(RigidbodyTest, ABouncingSphereNeverGainsEnergy)
{
    Floor();
    Rigidbody* ball = Ball("Ball", Vector3f(0, 3, 0), 0.5f);
    const float g = 9.81f;
    const float start = g * 3.0f;
    float last = start;
    for (int i = 0; i < 200; ++i)
    {
        PhysicsStep::FixedUpdate();
        const Vector3f v = ball->GetVelocity();
        const float energy = g * ball->GetPosition().y + 0.5f * (v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_LE(energy, start + 0.05f) << "step " << i;
        last = energy;
    }
    EXPECT_LT(last, start);
}

TEST_F(RigidbodyTest, FiveStackedCratesFallAsleep)
{
    Floor();
    std::vector<Rigidbody*> crates;
    for (int i = 0; i < 5; ++i)
        crates.push_back(Crate("Crate", Vector3f(0, 0.5f + 1.0f * static_cast<float>(i), 0)));
    Steps(300);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(crates[static_cast<size_t>(i)]->IsSleeping()) << "crate " << i;
        EXPECT_NEAR(crates[static_cast<size_t>(i)]->GetPosition().y, 0.5f + static_cast<float>(i), 0.05f);
    }
}

TEST_F(RigidbodyTest, FieldSettersFollowTheirRules)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
    body->SetConstraints(0xff);
    EXPECT_EQ(body->GetConstraints(), 0x7e);
    EXPECT_TRUE(body->GetScene()->ReadActorFlag(body->GetActor(), physicskit::kKitBodyFrozenPosY));
    body->SetMass(-3.0f);
    body->CheckConsistency();
    EXPECT_EQ(body->GetMass(), 1e-7f);
    body->SetMass(NAN);
    body->CheckConsistency();
    EXPECT_EQ(body->GetMass(), 1e-7f);
    body->SetUseGravity(false);
    EXPECT_TRUE(body->GetScene()->ReadActorFlag(body->GetActor(), physicskit::kKitBodyDisableGravity));
    body->SetConstraints(0);
    body->SetMass(2.0f);
    Steps(10);
    EXPECT_NEAR(body->GetPosition().y, 5.0f, 1e-4f) << "no gravity, no fall";
}

TEST_F(RigidbodyTest, FrozenAxesHoldAndReleasingOneWakesTheBody)
{
    Floor();
    Rigidbody* body = Crate("Crate", Vector3f(0, 3, 0));
    body->SetConstraints(physicskit::kKitBodyFrozenPosY);
    Steps(20);
    EXPECT_NEAR(body->GetPosition().y, 3.0f, 1e-4f);
    body->Sleep();
    body->SetConstraints(physicskit::kKitBodyFrozenPosY | physicskit::kKitBodyFrozenPosX);
    EXPECT_TRUE(body->IsSleeping()) << "freezing more axes does not wake";
    body->SetConstraints(0);
    EXPECT_FALSE(body->IsSleeping()) << "releasing an axis wakes";
}

TEST_F(RigidbodyTest, ColliderOnAChildRidesOnTheBodysActor)
{
    GameObject* parent = NewObject("Body", Vector3f(0, 4, 0));
    Rigidbody* body = Add<Rigidbody>(*parent);
    GameObject* child = NewObject("Child", Vector3f(1, 4, 0));
    TransformOf(*child)->SetParent(TransformOf(*parent));
    SphereCollider* sphere = Add<SphereCollider>(*child);
    ASSERT_TRUE(sphere->HasShape());
    EXPECT_EQ(sphere->GetAttachedRigidbody(), body);
    EXPECT_EQ(body->GetScene()->GetShapeActor(sphere->GetShapeHandle()), body->GetActor());
    Steps(5);
    // The shape follows the falling body at its offset.
    RaycastHit hit;
    ASSERT_TRUE(GetRaycastInterface()->Raycast(Vector3f(1, 10, 0), Vector3f(0, -1, 0), 100.0f, ~0u, hit));
    EXPECT_NEAR(hit.point.y, TransformOf(*child)->GetPosition().y + 0.5f, 1e-3f);
    EXPECT_LT(TransformOf(*parent)->GetPosition().y, 4.0f);
    // Removing the body leaves the collider static.
    DestroyObjectImmediately(body);
    ASSERT_TRUE(sphere->HasShape());
    EXPECT_EQ(sphere->GetAttachedRigidbody(), nullptr);
}

TEST_F(RigidbodyTest, ABodyDeactivatedAndReactivatedKeepsItsVelocity)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 50, 0));
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(1, 2, 3));
    body->GetGameObject()->Deactivate(0);
    EXPECT_FALSE(body->IsInMainScene());
    body->GetGameObject()->Activate();
    EXPECT_TRUE(body->IsInMainScene());
    const Vector3f v = body->GetVelocity();
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 2.0f, 1e-5f);
    EXPECT_NEAR(v.z, 3.0f, 1e-5f);
}

TEST_F(RigidbodyTest, AnInterpolatingBodyOnAnInactiveObjectHasNoRecord)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
    body->SetInterpolation(1);
    EXPECT_NE(body->GetInterpolationRecord(), nullptr);
    body->GetGameObject()->Deactivate(0);
    EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
    body->GetGameObject()->Activate();
    EXPECT_NE(body->GetInterpolationRecord(), nullptr);
}

TEST_F(RigidbodyTest, ADeepHierarchyLogsOnceAndIsWrittenBackLast)
{
    GameObject* top = NewObject("Top", Vector3f(0, 0, 0));
    GameObject* parent = top;
    for (int i = 0; i < 70; ++i)
    {
        GameObject* next = CreateGameObject("Link", "Transform", nullptr);
        TransformOf(*next)->SetParent(TransformOf(*parent));
        parent = next;
    }
    TestConsoleText().clear();
    Rigidbody* body = Add<Rigidbody>(*parent);
    EXPECT_EQ(body->GetDepthBucket(), 63);
    const std::string text = TestConsoleText();
    const std::string message = "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    ASSERT_NE(text.find(message), std::string::npos);
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << "logged once";
}

TEST_F(RigidbodyTest, MessageInterestChoosesTheActorGroup)
{
    struct Case
    {
        uint32_t mask;
        int group;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{3, 2}, Case{0, 0}})
    {
        Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
        body->SetMessageInterestMask(c.mask);
        EXPECT_EQ(body->GetScene()->GetActorGroup(body->GetActor()), c.group) << c.mask;
    }
}

TEST_F(RigidbodyTest, ATriggerAndABodysChildColliderBothHear)
{
    GameObject* trigger = NewObject("Trigger", Vector3f(0, 0, 0));
    BoxCollider* box = Add<BoxCollider>(*trigger);
    box->SetSize(Vector3f(4, 4, 4));
    box->SetIsTrigger(true);
    Add<PhysicsListener>(*trigger);
    GameObject* bodyObject = NewObject("Body", Vector3f(0, 0, 0));
    Rigidbody* body = Add<Rigidbody>(*bodyObject);
    body->SetUseGravity(false);
    Add<PhysicsListener>(*bodyObject);
    GameObject* child = NewObject("Child", Vector3f(0, 0, 0));
    TransformOf(*child)->SetParent(TransformOf(*bodyObject));
    Add<SphereCollider>(*child);
    PhysicsStep::FixedUpdate();
    PhysicsStep::FixedUpdate();
    const std::vector<std::string> expected = {"Trigger TriggerEnter Child", "Body TriggerEnter Trigger",
                                               "Trigger TriggerStay Child", "Body TriggerStay Trigger"};
    EXPECT_EQ(PhysicsListener::s_Log, expected);
    PhysicsListener::s_Log.clear();
    body->SetPosition(Vector3f(0, 50, 0));
    PhysicsStep::FixedUpdate();
    const std::vector<std::string> left = {"Trigger TriggerExit Child", "Body TriggerExit Trigger"};
    EXPECT_EQ(PhysicsListener::s_Log, left);
}

TEST_F(RigidbodyTest, ContactsReachBothSidesEnterThenStayThenExit)
{
    GameObject* floor = Floor();
    Add<PhysicsListener>(*floor);
    Rigidbody* crate = Crate("Crate", Vector3f(0, 0.6f, 0));
    Add<PhysicsListener>(*crate->GetGameObject());
    crate->SetMessageInterestMask(crate->GetGameObject()->GetSupportedMessages());
    Steps(10);
    ASSERT_GE(PhysicsListener::s_Log.size(), 2u);
    EXPECT_EQ(PhysicsListener::s_Log[0], "Crate CollisionEnter Floor");
    EXPECT_EQ(PhysicsListener::s_Log[1], "Floor CollisionEnter Crate") << "the static collider hears it on its object";
    for (size_t i = 2; i < PhysicsListener::s_Log.size(); ++i)
        EXPECT_EQ(PhysicsListener::s_Log[i].find("CollisionStay"), std::string::npos) << "group 1 reports no stay";
    PhysicsListener::s_Log.clear();
    crate->SetPosition(Vector3f(0, 20, 0));
    PhysicsStep::FixedUpdate();
    const std::vector<std::string> exit = {"Crate CollisionExit Floor", "Floor CollisionExit Crate"};
    EXPECT_EQ(PhysicsListener::s_Log, exit);
}

TEST_F(RigidbodyTest, StayIsReportedForGroupTwoWithNegatedVelocityPerSide)
{
    Floor();
    Rigidbody* crate = Crate("Crate", Vector3f(0, 0.6f, 0));
    crate->SetMessageInterestMask(1);
    Steps(20);
    const auto& reports = crate->GetScene()->GetContactReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].events & physicskit::kKitTouch, physicskit::kKitTouch);
    Collision collision;
    collision.relativeVelocity = Vector3f(1, 2, 3);
    collision.contacts.push_back(Collision::ContactPoint{nullptr, nullptr, Vector3f(0, 0, 0), Vector3f(0, 1, 0)});
    collision.side = 0;
    EXPECT_EQ(collision.ReceiverRelativeVelocity(), Vector3f(-1, -2, -3));
    EXPECT_EQ(collision.ReceiverContacts()[0].normal, Vector3f(0, 1, 0));
    collision.side = 1;
    EXPECT_EQ(collision.ReceiverRelativeVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(collision.ReceiverContacts()[0].normal, Vector3f(0, -1, 0));
}

TEST_F(RigidbodyTest, StoredFormKeepsItsFieldOrder)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 0, 0));
    TypeTreeNode root;
    GenerateTypeTree(*body, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    const std::vector<std::string> expected = {"PPtr<GameObject> m_GameObject", "float m_Mass", "float m_Drag",
                                               "float m_AngularDrag", "bool m_UseGravity", "bool m_IsKinematic",
                                               "UInt8 m_Interpolate", "int m_Constraints", "int m_CollisionDetection"};
    EXPECT_EQ(names, expected);
}
} // namespace RigidbodyTests

namespace RigidbodyTests
{
TEST_F(RigidbodyTest, AConstantForcePushesItsOwnBodyAndReportsAMissingOneOnce)
{
    Rigidbody* body = Crate("Pushed", Vector3f(0, 20, 0));
    body->SetUseGravity(false);
    ConstantForce* push = Add<ConstantForce>(*body->GetGameObject());
    push->SetForce(Vector3f(2, 0, 0));
    for (int i = 0; i < 10; ++i)
    {
        push->FixedUpdate();
        PhysicsStep::FixedUpdate();
    }
    EXPECT_NEAR(body->GetVelocity().x, 2.0f * 10 * 0.02f, 1e-3f) << "F = m a with mass 1";

    GameObject* parent = NewObject("Parent", Vector3f(0, 30, 0));
    Add<Rigidbody>(*parent);
    GameObject* child = NewObject("Child", Vector3f(0, 30, 0));
    TransformOf(*child)->SetParent(TransformOf(*parent));
    ConstantForce* orphan = Add<ConstantForce>(*child);
    // Adding the force brought a body of its own along: take it away again.
    if (Object* own = child->FindComponentExact(Rigidbody::kClassId))
        DestroyObjectImmediately(own, true);
    TestConsoleText().clear();
    for (int i = 0; i < 5; ++i)
        orphan->FixedUpdate();
    const std::string text = TestConsoleText();
    const std::string message = "ConstantForce requires a Rigidbody component, but non is present.";
    ASSERT_NE(text.find(message), std::string::npos) << "the parent's body is not searched";
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << "told once";
}
} // namespace RigidbodyTests

namespace RigidbodyTests
{
// A floor quad of 4 x 4 facing up, as triangles of a mesh asset.
Mesh* MakeFloorMesh(std::vector<int32_t>& made, bool degenerate = false)
{
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    made.push_back(mesh->GetInstanceID());
    const Vector3f positions[] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    mesh->SetVertices(positions, 4);
    const uint16_t indices[] = {0, 2, 1, 0, 3, 2};
    const uint16_t flat[] = {0, 0, 1, 1, 1, 2};
    EXPECT_TRUE(mesh->SetIndices(degenerate ? flat : indices, 6, 0));
    return mesh;
}

TEST_F(RigidbodyTest, ABodyRestsOnAMeshColliderScaledAndTurned)
{
    struct Case
    {
        Vector3f scale;
        float tilt;
    };
    // (-1, 1, 1) turns the triangles' winding over; bodies rest on them all the same.
    for (const Case& c : {Case{{1, 1, 1}, 0.0f}, Case{{-1, 1, 1}, 0.0f}, Case{{2, 1, 0.5f}, 0.0f}})
    {
        GameObject* ground = NewObject("Ground", Vector3f(0, 0, 0));
        TransformOf(*ground)->SetLocalScale(c.scale);
        auto* collider = Add<MeshCollider>(*ground);
        collider->SetSharedMesh(MakeFloorMesh(m_Made)->GetInstanceID());
        collider->Create();
        ASSERT_TRUE(collider->HasShape());
        Rigidbody* ball = Ball("Ball", Vector3f(0.5f, 2, 0.5f), 0.5f);
        Steps(100);
        EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.01f) << c.scale.x << " " << c.scale.z;
        DestroyObjectImmediately(ball->GetGameObject());
        DestroyObjectImmediately(ground);
    }
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(RigidbodyTest, AFailedMeshShapeIsToldOnceUntilItsScaleChanges)
{
    GameObject* ground = NewObject("Ground", Vector3f(0, 0, 0));
    auto* collider = Add<MeshCollider>(*ground);
    Mesh* flat = MakeFloorMesh(m_Made, true);
    flat->SetName("Flat");
    collider->SetSharedMesh(flat->GetInstanceID());
    TestConsoleText().clear();
    for (int i = 0; i < 3; ++i)
        collider->Create();
    EXPECT_FALSE(collider->HasShape());
    const std::string message = "This collider has some illegal parameters";
    const std::string text = TestConsoleText();
    ASSERT_NE(text.find(message), std::string::npos) << text;
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << "told once: " << text;
    TransformOf(*ground)->SetLocalScale(Vector3f(2, 2, 2));
    collider->Create();
    EXPECT_NE(TestConsoleText().find(message, text.size()), std::string::npos) << "a new scale tries again";
}
} // namespace RigidbodyTests
